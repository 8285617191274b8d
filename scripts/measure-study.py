#!/usr/bin/python3
"""Measures the study workflow (not a test; figures for docs/cluster.md).

1. The example study (examples/study/study.yaml) with --cores 1 and then with
   --cores 2, each from an empty output directory: wall times and their ratio.
2. The workflow's own cost per run: a study of N and of 2N replicates of a fit
   of about one second (annealfit6s, m 5000) on one code and matrix, --cores 1.
   The marginal cost of a run is (wall(2N) - wall(N) - the extra runs' program
   wall time) / N: making its directory, starting the program, reading and
   collecting its results, and Snakemake's bookkeeping of the job. It is set
   against the fit's own CPU time.

usage: scripts/measure-study.py [--runs N] [--skip-cores]
Output directories go to scratch/measure/ (removed first).
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from bitfit import results  # noqa: E402

SCRATCH = os.path.join(ROOT, "scratch", "measure")
SNAKEFILE = os.path.join(ROOT, "workflow", "Snakefile")

FIT_STUDY = """
codes: {{standard: {{ncbi: 1}}}}
matrices: {{benner74: {{workdir: [--similarity, BENNER74, --matrix, plomadnewdist.dat=GONNET1992]}}}}
runs:
  - program: annealfit6s
    options: {{ftol: 0.000001, start: [1, 1, 1, 1, 1, 1], t: 10, m: 5000, eta: 0.1}}
    replicates: {n}
"""


def snakemake(study: str, out: str, cores: int) -> tuple[float, float]:
    """Wall time and CPU time (Snakemake and everything it started) of one study."""
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    start = time.monotonic()
    with open(os.path.join(out, "snakemake.log"), "w") as log:
        p = subprocess.Popen(["snakemake", "-s", SNAKEFILE, "--cores", str(cores), "--keep-going",
                              "--quiet", "--config", f"study={study}", "out=study-out"],
                             cwd=out, stdout=log, stderr=subprocess.STDOUT)
        _, status, usage = os.wait4(p.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"snakemake failed: see {out}/snakemake.log")
    return wall, usage.ru_utime + usage.ru_stime


def runs_of(out: str) -> list[dict]:
    return results.read_tsv(os.path.join(out, "study-out", "runs.tsv")).dicts()


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=12, help="N of the cost-per-run measurement")
    ap.add_argument("--skip-cores", action="store_true", help="only the cost per run")
    ap.add_argument("--skip-cost", action="store_true", help="only --cores 1 against --cores 2")
    args = ap.parse_args()
    os.makedirs(SCRATCH, exist_ok=True)

    if not args.skip_cores:
        example = os.path.join(ROOT, "examples", "study", "study.yaml")
        one, _ = snakemake(example, os.path.join(SCRATCH, "cores1"), 1)
        two, _ = snakemake(example, os.path.join(SCRATCH, "cores2"), 2)
        for label, wall in (("1", one), ("2", two)):
            rows = runs_of(os.path.join(SCRATCH, f"cores{label}"))
            cpu = sum(r["cpu_s"] for r in rows if isinstance(r["cpu_s"], float))
            busy = sum(r["wall_s"] for r in rows if isinstance(r["wall_s"], float))
            print(f"example study, --cores {label}: {len(rows)} runs in {wall:.1f} s; programs' "
                  f"CPU {cpu:.1f} s, programs' wall {busy:.1f} s (runs at once on average: "
                  f"{busy / wall:.2f})")
        print(f"speed-up of --cores 2 over --cores 1: {one / two:.2f}x")
        if args.skip_cost:
            return 0

    walls, program_walls, cpus, totals = {}, {}, {}, {}
    for n in (args.runs, 2 * args.runs):
        study = os.path.join(SCRATCH, f"fit{n}.yaml")
        with open(study, "w") as f:
            f.write(FIT_STUDY.format(n=n))
        out = os.path.join(SCRATCH, f"fit{n}")
        walls[n], totals[n] = snakemake(study, out, 1)
        rows = runs_of(out)
        program_walls[n] = sum(r["wall_s"] for r in rows)
        cpus[n] = [r["cpu_s"] for r in rows]
    n = args.runs
    marginal = (walls[2 * n] - walls[n] - (program_walls[2 * n] - program_walls[n])) / n
    fit_cpu = sum(cpus[2 * n]) / len(cpus[2 * n])
    # CPU: all that Snakemake and its jobs used, less the programs' own CPU time.
    own_cpu = ((totals[2 * n] - sum(cpus[2 * n])) - (totals[n] - sum(cpus[n]))) / n
    # The study step alone (directory, program start, reading, tables), run again
    # outside Snakemake on runs of the larger study: its wall and CPU time less the program's.
    out = os.path.join(SCRATCH, f"fit{2 * n}", "study-out")
    step_wall, step_cpu = [], []
    for rid in [r["run"] for r in runs_of(os.path.join(SCRATCH, f"fit{2 * n}"))][:5]:
        start = time.monotonic()
        p = subprocess.Popen([sys.executable, "-m", "bitfit.step", "run",
                              os.path.join(out, "study.json"), rid, out],
                             env=dict(os.environ, PYTHONPATH=os.path.join(ROOT, "tools")))
        _, _, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
        with open(os.path.join(out, "runs", rid, "record.json")) as f:
            rec = json.load(f)
        step_wall.append(wall - rec["wall_s"])
        step_cpu.append(usage.ru_utime + usage.ru_stime - rec["cpu_s"])
    sw, sc = sum(step_wall) / len(step_wall), sum(step_cpu) / len(step_cpu)
    print(f"the study step alone (5 runs): {sw:.3f} s wall, {sc:.3f} s CPU per run "
          f"besides the program ({100 * sc / fit_cpu:.1f}% of the fit's CPU time)")
    print(f"fit of {fit_cpu:.2f} s CPU (mean of {2 * n}); study of {n} runs {walls[n]:.1f} s, "
          f"of {2 * n} runs {walls[2 * n]:.1f} s wall; workflow's own cost per run: "
          f"{marginal:.3f} s wall = {100 * marginal / fit_cpu:.1f}% of the fit, "
          f"{own_cpu:.3f} s CPU = {100 * own_cpu / fit_cpu:.1f}% of the fit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
