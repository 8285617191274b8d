"""Random-code entries of a study (program: exactfit): validation, shards whose
union is codes 1..N, their command lines, and the jobs the workflow plans."""
import os
import subprocess

import pytest

from conftest import REPO
from bitfit import study
from test_study import BIN, programs_with_options

SNAKEFILE = os.path.join(REPO, "workflow", "Snakefile")
BITFIT = os.path.join(REPO, "scripts", "bitfit")
CODING = "000110110001101100011011"
HEAD = """codes: {standard: {ncbi: 1}, vertmito: {ncbi: 2}}
matrices: {blosum: {workdir: [--similarity, BLOSUM62]}}
runs:
"""


def load(tmp_path, runs_text):
    path = tmp_path / "study.yaml"
    path.write_text(HEAD + runs_text)
    return study.load_yaml(str(path))


@pytest.mark.parametrize("total, shards, expected", [
    (10, 3, [(1, 4), (5, 3), (8, 3)]),
    (5, 5, [(1, 1), (2, 1), (3, 1), (4, 1), (5, 1)]),
    (7, 1, [(1, 7)]),
    (1000, 6, [(1, 167), (168, 167), (335, 167), (502, 167), (669, 166), (835, 166)]),
])
def test_shards_cover_codes_1_to_n_once(total, shards, expected):
    sizes = study.shard_sizes(total, shards)
    assert sizes == expected
    covered = [c for first, count in sizes for c in range(first, first + count)]
    assert covered == list(range(1, total + 1))


def test_each_shard_is_one_exactfit_command(tmp_path):
    s = load(tmp_path, f"""  - {{program: exactfit, name: null6s, random_codes: 10, shards: 3, form: codescore,
      coding: "{CODING}", seed: 7, codes: [vertmito]}}
  - {{program: exactfit, random_codes: 2, form: annealfit6s, all_codings: true}}
  - {{program: exactfit, name: own, random_codes: 2, form: annealfit6s, seed: 0}}
  - {{program: driftscore}}
""")
    shards = study.plan_shards(s)
    assert list(shards) == ["null6s--vertmito--blosum--s1", "null6s--vertmito--blosum--s2",
                            "null6s--vertmito--blosum--s3", "exactfit--standard--blosum--s1",
                            "exactfit--vertmito--blosum--s1", "own--standard--blosum--s1",
                            "own--vertmito--blosum--s1"]
    assert study.shard_command(shards["null6s--vertmito--blosum--s2"], "/b/exactfit", "/w") == [
        "/b/exactfit", "-C", "/w", "--form", "codescore", "--coding", CODING,
        "--random-codes", "3", "--seed", "7", "--first", "5"]
    assert study.shard_command(shards["exactfit--standard--blosum--s1"], "e", "w") == [
        "e", "-C", "w", "--form", "annealfit6s", "--all-codings", "--random-codes", "2",
        "--seed", "1", "--first", "1"]
    assert study.shard_command(shards["own--standard--blosum--s1"], "e", "w") == [
        "e", "-C", "w", "--form", "annealfit6s", "--random-codes", "2", "--seed", "0",
        "--first", "1"]
    assert {shards[k].group for k in shards} == {"null6s-null-vertmito--blosum",
                                                 "exactfit-null-standard--blosum",
                                                 "exactfit-null-vertmito--blosum",
                                                 "own-null-standard--blosum",
                                                 "own-null-vertmito--blosum"}
    # The ordinary runs are planned apart.
    assert list(study.plan(s)) == ["driftscore--standard--blosum--r1", "driftscore--vertmito--blosum--r1"]


@pytest.mark.parametrize("entry, problems", [
    ("{program: exactfit, form: codescore, coding: '%s'}" % CODING,
     ["runs[1].random_codes: missing: the number of random codes"]),
    ("{program: exactfit, random_codes: 4, shards: 5, form: annealfit6s, all_codings: true}",
     ["runs[1].shards: 5 shards for 4 random codes: at most one shard per code"]),
    ("{program: exactfit, random_codes: 2000000, form: annealfit6s, all_codings: true}",
     ["runs[1].random_codes: expected a whole number from 1 to 1000000, got 2000000"]),
    ("{program: exactfit, random_codes: 4, form: annealfit6z, all_codings: true}",
     ["runs[1].form: expected the cost form of one of annealfit6a, annealfit6s, annealfit6b, "
      "annealfit6c, annealfit6d, annealfit6x, annealfit9, annealfit9x, annealtune, codescore, "
      "codeanneal, weighprobe, weighprobe2, weighprobe3, stepweigh6, stepweigh6p, stepweigh9, "
      "stepweigh9s, stepweigh6v, got 'annealfit6z' (did you mean 'annealfit6x'?)"]),
    ("{program: exactfit, random_codes: 4, form: codescore}",
     ["runs[1]: missing: codescore needs coding (24 bits) or all_codings: true"]),
    ("{program: exactfit, random_codes: 4, form: annealfit6s, coding: '%s'}" % CODING,
     ["runs[1].coding: annealfit6s has its own coding (all_codings: true takes the best of "
      "every coding instead)"]),
    ("{program: exactfit, random_codes: 4, form: annealfit6s, all_codings: true, coding: '%s'}"
     % CODING, ["runs[1]: give either coding or all_codings: true, not both"]),
    ("{program: exactfit, random_codes: 4, form: annealfit6s, all_codings: yes please}",
     ["runs[1].all_codings: expected true or false, got 'yes please'"]),
    ("{program: exactfit, random_codes: 4.5, form: codeanneal, coding: 101, seed: -1, replicates: 2}",
     ["runs[1].replicates: unknown key of a random-code entry; known: program, name, random_codes, "
      "shards, form, coding, all_codings, seed, codes, matrices, resources",
      "runs[1].random_codes: expected a whole number from 1 to 1000000, got 4.5",
      "runs[1].coding: expected a quoted text of 24 zeros and ones, got 101",
      "runs[1].seed: expected a whole number from 0 to 4294967295, got -1"]),
    ("{program: exactfit, random_codes: 10000, shards: 5001, form: annealfit6s, all_codings: true}",
     ["runs: 10002 runs, more than the 10000 one study may hold: split the study into several "
      "study files (for example by code or by matrix), each with its own output directory"]),
])
def test_faulty_random_code_entry_is_refused(tmp_path, entry, problems):
    path = tmp_path / "study.yaml"
    path.write_text(HEAD + "  - " + entry + "\n")
    r = subprocess.run([BITFIT, "study", "plan", str(path)], capture_output=True, text=True)
    assert r.returncode == 2
    assert r.stderr.splitlines() == [f"bitfit study: {path}: {p}" for p in problems]


def test_plan_lists_the_shards(tmp_path):
    path = tmp_path / "study.yaml"
    path.write_text(HEAD + f"  - {{program: exactfit, random_codes: 5, shards: 2, form: codescore, "
                           f"coding: '{CODING}', codes: [standard]}}\n")
    r = subprocess.run([BITFIT, "study", "plan", str(path)], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    runs, shards = r.stdout.split("\n\n")
    assert runs.splitlines()[1:] == []
    assert shards.splitlines() == [
        "shard\tform\tcode\tmatrix\tcoding\tseed\tfirst\tcount",
        f"exactfit--standard--blosum--s1\tcodescore\tstandard\tblosum\t{CODING}\t1\t1\t3",
        f"exactfit--standard--blosum--s2\tcodescore\tstandard\tblosum\t{CODING}\t1\t4\t2"]


def test_workflow_plans_shards_merge_and_figure(tmp_path):
    """A dry run: one job per shard, one merge and one figure per entry x code x matrix."""
    (tmp_path / "study.yaml").write_text(HEAD + f"""  - {{program: exactfit, random_codes: 6, shards: 3,
      form: codescore, coding: '{CODING}'}}
""")
    r = subprocess.run(["snakemake", "-s", SNAKEFILE, "-n", "--config", "study=study.yaml",
                        "out=out"], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    stats = {}
    for line in r.stdout.splitlines():
        words = line.split()
        if len(words) == 4 and words[1].isdigit():
            stats[words[0]] = int(words[1])
    assert stats["shard"] == 6 and stats["null_merge"] == 2 and stats["null_figure"] == 2
    assert stats["workdir"] == 2


def exactfit_draws_random_codes():
    why = programs_with_options()
    if why:
        return why
    r = subprocess.run([os.path.join(BIN, "exactfit"), "--help"], capture_output=True, text=True)
    if "--random-codes" not in r.stdout + r.stderr:
        return "exactfit of this build has no --random-codes"
    r = subprocess.run([BITFIT, "results", "--help"], capture_output=True, text=True)
    if " null" not in r.stdout:
        return "bitfit results of this checkout has no null kind"
    return None


def test_random_code_entry_end_to_end(tmp_path):
    why = exactfit_draws_random_codes()
    if why:
        pytest.skip(why)
    (tmp_path / "study.yaml").write_text(HEAD + f"""  - {{program: exactfit, random_codes: 5, shards: 2,
      form: codescore, coding: '{CODING}', seed: 3, codes: [standard]}}
""")
    r = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", "--config", "study=study.yaml",
                        "out=out", f"bin={BIN}"], cwd=tmp_path, capture_output=True, text=True,
                       timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    text = (tmp_path / "out" / "tables" / "exactfit-null-standard--blosum.tsv").read_text()
    header, *lines = [l for l in text.splitlines() if l and not l.startswith("#")]
    index = header.split("\t").index("index")
    assert sorted(int(l.split("\t")[index]) for l in lines) == [0, 1, 2, 3, 4, 5]
    assert (tmp_path / "out" / "figures" / "exactfit-null-standard--blosum.png").stat().st_size > 1000


STAND_IN = """#!/usr/bin/python3
# exactfit --random-codes as its table looks: a summary line, the header, the
# given code (index 0) and random codes FIRST .. FIRST+N-1. Keeps its argv.
import sys
args = sys.argv[1:]
def value(name):
    return args[args.index(name) + 1]
with open(value("-C") + "/argv.txt", "w") as f:
    f.write(" ".join(args[2:]) + "\\n")
n, first = int(value("--random-codes")), int(value("--first"))
print("# stand-in")
print("index\\tpermutation\\toptimum\\tcoding")
print("0\\tFLSYCWPHQRIMTNKVADEG\\t100.5\\t000110110001101100011011")
for i in range(first, first + n):
    print(f"{i}\\tFLSYCWPHQRIMTNKVADEG\\t{100 + (i * 7) % 11}.25\\t000110110001101100011011")
"""


def test_shards_merge_and_draw_through_the_workflow(tmp_path):
    """The workflow's shard, merge and figure jobs with a stand-in for exactfit
    (this build's exactfit has no --random-codes): every shard runs in its own
    copy of the working directory with its own range, and the merged table
    holds the given code once and codes 1..N each once."""
    import shutil
    if shutil.which("snakemake") is None:
        pytest.skip("snakemake is not installed")
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "exactfit").write_text(STAND_IN)
    (bin_dir / "exactfit").chmod(0o755)
    (tmp_path / "study.yaml").write_text(HEAD + f"""  - {{program: exactfit, name: rc, random_codes: 7,
      shards: 3, form: codescore, coding: '{CODING}', seed: 3, codes: [standard]}}
""")
    r = subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", "--quiet", "--config",
                        "study=study.yaml", "out=out", f"bin={bin_dir}"], cwd=tmp_path,
                       capture_output=True, text=True, timeout=600)
    assert r.returncode == 0, r.stderr[-3000:]
    runs = tmp_path / "out" / "runs"
    argv = {d.name: (d / "work" / "argv.txt").read_text().split() for d in sorted(runs.iterdir())}
    assert argv == {f"rc--standard--blosum--s{j}": [
        "--form", "codescore", "--coding", CODING, "--random-codes", str(n), "--seed", "3",
        "--first", str(first)] for j, (first, n) in enumerate([(1, 3), (4, 2), (6, 2)], 1)}
    text = (tmp_path / "out" / "tables" / "rc-null-standard--blosum.tsv").read_text()
    header, *lines = [l for l in text.splitlines() if l and not l.startswith("#")]
    index = header.split("\t").index("index")
    assert [int(l.split("\t")[index]) for l in lines] == list(range(8))
    assert text.splitlines()[-1].startswith("# N=7\t")
    assert (tmp_path / "out" / "figures" / "rc-null-standard--blosum.png").stat().st_size > 1000
