#!/usr/bin/python3
"""Measures what Slurm costs a study: the example study (or STUDY) run locally
with --cores 2, then through workflow/profiles/slurm on the single-node test
Slurm of scripts/slurm-local.sh, one batch job per run and then with the runs
grouped N to a batch job of C CPUs (--cores C: Snakemake runs C of a group's
runs at a time). Needs root on Debian (for the test Slurm).

    scripts/measure-slurm.py [--study STUDY] [--group N] [--group-cores C] [--ci]

Prints, per way of running: the study's wall time, the batch jobs submitted,
and for the one-job-per-run way the median Slurm time of a `run` job (its end
less its start, whole seconds) against the median wall time of its program.
--ci sets CI=true, under which Snakemake checks job states every second
instead of every 10 s."""
import argparse
import csv
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, cwd, env):
    start = time.monotonic()
    r = subprocess.run(command, cwd=cwd, env=env, capture_output=True, text=True,
                       stdin=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    if r.returncode != 0:
        sys.exit(f"{' '.join(command)} failed:\n{r.stderr[-3000:]}")
    return seconds, r.stdout + r.stderr


def job_times(ids, env):
    """{job id: Slurm seconds (end - start)} from scontrol."""
    times = {}
    for i in ids:
        out = subprocess.run(["scontrol", "show", "job", "-o", i], env=env, capture_output=True,
                             text=True, check=True).stdout
        fields = dict(f.split("=", 1) for f in out.split() if "=" in f)
        if fields.get("JobName", "").startswith("bitfit-run-"):
            h, m, s = fields["RunTime"].split(":")
            times[i] = int(h) * 3600 + int(m) * 60 + int(s)
    return times


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--study", default=os.path.join(REPO, "examples", "study", "study.yaml"))
    parser.add_argument("--group", type=int, default=17)
    parser.add_argument("--group-cores", type=int, default=1)
    parser.add_argument("--ci", action="store_true")
    args = parser.parse_args()
    study = os.path.abspath(args.study)
    base = tempfile.mkdtemp(prefix="measure-slurm.")
    cluster = os.path.join(base, "cluster")
    env = dict(os.environ)
    if args.ci:
        env["CI"] = "true"
    r = subprocess.run(["bash", os.path.join(REPO, "scripts", "slurm-local.sh"), "start", cluster],
                       capture_output=True, text=True, stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        sys.exit(r.stderr.strip())
    env["SLURM_CONF"] = r.stdout.strip()
    snakemake = ["snakemake", "-s", os.path.join(REPO, "workflow", "Snakefile")]
    profile = ["--profile", os.path.join(REPO, "workflow", "profiles", "slurm")]
    try:
        seconds, _ = run(snakemake + ["--cores", "2", "--config", f"study={study}", "out=local"],
                         base, env)
        print(f"local, --cores 2: {seconds:.1f} s")
        seconds, log = run(snakemake + profile + ["--config", f"study={study}", "out=slurm"],
                           base, env)
        ids = re.findall(r"with external jobid '(\d+)'", log)
        times = job_times(ids, env)
        with open(os.path.join(base, "slurm", "runs.tsv"), newline="") as f:
            walls = [float(row["wall_s"]) for row in csv.DictReader(f, delimiter="\t")]
        print(f"Slurm, one job per run: {seconds:.1f} s, {len(ids)} batch jobs; "
              f"a run job's Slurm time: median {statistics.median(times.values())} s "
              f"(min {min(times.values())}, max {max(times.values())}); "
              f"its program: median {statistics.median(walls):.2f} s")
        seconds, log = run(snakemake + profile + [
            "--groups", "run=runs", "--group-components", f"runs={args.group}",
            "--cores", str(args.group_cores),
            "--config", f"study={study}", "out=grouped"], base, env)
        ids = re.findall(r"with external jobid '(\d+)'", log)
        print(f"Slurm, runs grouped {args.group} to a job of {args.group_cores} CPUs: "
              f"{seconds:.1f} s, {len(ids)} batch jobs")
    finally:
        subprocess.run(["bash", os.path.join(REPO, "scripts", "slurm-local.sh"), "stop", cluster],
                       stdin=subprocess.DEVNULL)
    return 0


if __name__ == "__main__":
    sys.exit(main())
