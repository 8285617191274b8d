"""Hostile and faulty study files through the real commands (snakemake with the
study workflow, `bitfit study plan`): the status, the one line per problem,
and that nothing outside the study's folder was created, changed or removed
(a sentinel folder beside it is listed before and after)."""
import fcntl
import hashlib
import os
import shutil
import subprocess

import pytest

from conftest import REPO
from bitfit import results
from test_study import BIN, programs_with_options

SNAKEFILE = os.path.join(REPO, "workflow", "Snakefile")
BITFIT = os.path.join(REPO, "scripts", "bitfit")

CODES = "codes: {standard: {ncbi: 1}}\n"
MATRICES = "matrices: {blosum: {workdir: [--similarity, BLOSUM62]}}\n"
DRIFT = "runs: [{program: driftscore}]\n"


def listing(folder) -> dict:
    """Every file under folder (outside the folder itself too: links are not
    followed) with a digest of its content."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            rel = os.path.relpath(path, folder)
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    out[rel] = hashlib.sha256(f.read()).hexdigest()
            else:
                out[rel] = "dir" if os.path.isdir(path) else "other"
    return out


@pytest.fixture
def place(tmp_path):
    """tmp/study (the study's folder, the current directory of the commands)
    and tmp/sentinel/victim (must stay as it is)."""
    (tmp_path / "study").mkdir()
    (tmp_path / "sentinel").mkdir()
    (tmp_path / "sentinel" / "victim").write_text("untouched\n")
    return tmp_path


def snakemake(folder, *config, extra=()):
    return subprocess.run(["snakemake", "-s", SNAKEFILE, "--cores", "2", "--keep-going", "--quiet",
                           *extra, "--config", *config, f"bin={BIN}"],
                          cwd=folder, capture_output=True, text=True, timeout=600)


def problem_lines(stderr: str) -> list[str]:
    return [l for l in stderr.splitlines() if l.startswith("bitfit study: ")]


# --- refused before anything runs -------------------------------------------

# Through snakemake as well (a start costs seconds): the hostile ones and a
# syntax error; the rest through bitfit alone.
WORKFLOW_TOO = {"a name that is shell text", "a code name that is shell text",
                "a name that climbs out of the output directory",
                "files: targets outside the working directory", "a YAML syntax error"}

REFUSED = [
    # (what, study text, lines of the refusal after "bitfit study: STUDY: ")
    ("a name that is shell text", CODES + MATRICES
     + 'runs: [{program: driftscore, name: "$(touch PWNED)"}]\n',
     ["runs[1].name: expected a name of letters, digits, '.', '_' and '-' starting with a letter "
      "or digit, without '--', got '$(touch PWNED)'"]),
    ("a code name that is shell text", 'codes: {"a;touch PWNED": {ncbi: 1}}\n' + MATRICES + DRIFT,
     ["codes['a;touch PWNED']: expected a name of letters, digits, '.', '_' and '-' starting with a "
      "letter or digit, without '--', got 'a;touch PWNED'"]),
    ("a name that climbs out of the output directory", CODES + MATRICES
     + 'runs: [{program: driftscore, name: "../../sentinel"}]\n',
     ["runs[1].name: expected a name of letters, digits, '.', '_' and '-' starting with a letter "
      "or digit, without '--', got '../../sentinel'"]),
    ("files: targets outside the working directory", CODES
     + 'matrices: {ex: {files: {"/abs/victim": my.dat, "../../../x": my.dat, "": my.dat}}}\n' + DRIFT,
     ["matrices.ex.files['/abs/victim']: the target must be a plain file name inside the working "
      "directory (no '/', not '.' or '..', not empty)",
      "matrices.ex.files['../../../x']: the target must be a plain file name inside the working "
      "directory (no '/', not '.' or '..', not empty)",
      "matrices.ex.files['']: the target must be a plain file name inside the working "
      "directory (no '/', not '.' or '..', not empty)"]),
    ("wrong types, one line each", CODES + MATRICES + """runs:
  - {program: driftscore, replicates: abc}
  - {program: driftscore, name: d2, seeds: [a]}
  - {program: annealfit6s, options: [1, 2]}
  - {program: driftscore, name: d3, resources: [1]}
  - {program: [x]}
  - {program: codescore, codings: 5}
  - {program: driftscore, name: d4, replicates: 2.7}
  - {program: driftscore, name: d5, seeds: [1.5, 2.5]}
  - {program: driftscore, name: d6, codes: standard}
  - {program: annealfit6s, name: f2, keys: ['abc,defgh']}
  - {program: annealfit6s, name: f3, options: {ftol: abc, m: 0, start: [1, 1]}}
  - {program: driftscore, name: d7, replicates: null}
""", ["runs[1].replicates: expected a whole number >= 1, got 'abc'",
      "runs[2].seeds[1]: expected a whole number from 1 to 2147483646, got 'a'",
      "runs[3].options: expected a mapping of option names to values, got a list",
      "runs[4].resources: expected a mapping of mem_mb, runtime, disk_mb to whole numbers, got a list",
      "runs[5].program: expected one of the suite's programs, got a list",
      "runs[6].codings: expected a list of 24-bit codings (quoted texts of 24 zeros and ones), got 5",
      "runs[7].replicates: expected a whole number >= 1, got 2.7",
      "runs[8].seeds[1]: expected a whole number from 1 to 2147483646, got 1.5",
      "runs[8].seeds[2]: expected a whole number from 1 to 2147483646, got 2.5",
      "runs[9].codes: expected a list of code names, got 'standard'",
      "runs[10].keys[1]: expected a keystroke text of at least 8 characters without blanks, commas, "
      "slashes, semicolons, quotes or asterisks, got 'abc,defgh'",
      "runs[11].options.ftol: expected a finite number >= 0, got 'abc'",
      "runs[11].options.m: expected a whole number >= 1, got 0",
      "runs[11].options.start: expected a list of 6 finite numbers, got a list",
      "runs[12].replicates: expected a whole number >= 1, got None"]),
    ("misspelled keys", CODES + MATRICES + """runs:
  - {program: annealfit6s, option: {t: 1}, replicate: 2, key: [abcdefgh]}
  - {program: driftscore, seed: [3]}
""", ["runs[1].option: unknown key of a run (did you mean 'options'?); known: program, name, options, "
      "replicates, keys, seeds, first_seed, codes, matrices, codings, resources",
      "runs[1].replicate: unknown key of a run (did you mean 'replicates'?); known: program, name, "
      "options, replicates, keys, seeds, first_seed, codes, matrices, codings, resources",
      "runs[1].key: unknown key of a run (did you mean 'keys'?); known: program, name, options, "
      "replicates, keys, seeds, first_seed, codes, matrices, codings, resources",
      "runs[2].seed: unknown key of a run (did you mean 'seeds'?); known: program, name, options, "
      "replicates, keys, seeds, first_seed, codes, matrices, codings, resources"]),
    ("too many runs", CODES + MATRICES + "runs: [{program: driftscore, replicates: 5000}, "
                                         "{program: driftscore, name: more, replicates: 5001}]\n",
     ["runs: 10001 runs, more than the 10000 one study may hold: split the study into several "
      "study files (for example by code or by matrix), each with its own output directory"]),
    ("a hundred million replicates", CODES + MATRICES + "runs: [{program: driftscore, "
                                                        "replicates: 100000000}]\n",
     ["runs: 100000000 runs, more than the 10000 one study may hold: split the study into several "
      "study files (for example by code or by matrix), each with its own output directory"]),
    ("a YAML syntax error", "codes: {standard: {ncbi: 1}\nruns: [\n",
     None),  # one line naming the place; its wording is the YAML reader's
]


@pytest.mark.parametrize("what, text, lines", REFUSED, ids=[c[0] for c in REFUSED])
def test_refused_at_planning(place, what, text, lines):
    """`bitfit study plan`, `bitfit study run` and the workflow all refuse, one
    line per problem, status 2, and create nothing: no output directory, no
    PWNED file."""
    study = place / "study" / "study.yaml"
    study.write_text(text)
    before = listing(place)
    plan = subprocess.run([BITFIT, "study", "plan", str(study)], capture_output=True, text=True)
    assert plan.returncode == 2 and plan.stdout == ""
    assert "Traceback" not in plan.stderr
    got = plan.stderr.splitlines()
    if lines is None:
        [line] = got
        assert line.startswith(f"bitfit study: {study}: line ") and "not valid YAML" in line
    else:
        assert got == [f"bitfit study: {study}: {l}" for l in lines]
    # A step started by hand refuses the same study the same way.
    step = subprocess.run([BITFIT, "study", "run", str(study), "x--standard--blosum--r1",
                           str(place / "study" / "out")], capture_output=True, text=True)
    assert step.returncode == 2 and step.stderr.splitlines() == got
    if what in WORKFLOW_TOO and shutil.which("snakemake"):
        r = snakemake(place / "study", "study=study.yaml", "out=out")
        assert r.returncode == 2 and "Traceback" not in r.stderr
        assert problem_lines(r.stderr) == [l.replace(str(study), str(study)) for l in got]
    after = listing(place)
    assert {k: v for k, v in after.items() if not k.startswith("study/.snakemake")} == before


def test_workflow_without_a_study_file_says_so(place):
    r = snakemake(place / "study", "out=out")
    assert r.returncode == 2
    assert problem_lines(r.stderr) == ["bitfit study: no study file: give one with --config "
                                       "study=STUDY.yaml [out=DIR]"]
    assert "Traceback" not in r.stderr and "KeyError" not in r.stderr


def test_missing_study_file_is_one_line(place):
    r = subprocess.run([BITFIT, "study", "plan", str(place / "nothing.yaml")], capture_output=True,
                       text=True)
    assert r.returncode == 2
    [line] = r.stderr.splitlines()
    assert line == f"bitfit study: {place / 'nothing.yaml'}: cannot be read: No such file or directory"


# --- the workflow on small studies -----------------------------------------------

@pytest.fixture
def runnable(place):
    why = programs_with_options()
    if why:
        pytest.skip(why)
    return place


def drift_rows(out):
    path = out / "tables" / "driftscore-drift.tsv"
    return results.read_tsv(str(path)).dicts() if path.exists() else []


def test_rerun_after_a_change_that_fails_the_run_leaves_no_old_tables(runnable):
    """A run that succeeded, then fails after its matrix changed: runs.tsv
    shows the failure and no table keeps its old rows; a changed definition
    is made again (not "Nothing to be done")."""
    folder = runnable / "study"
    (folder / "garbled.dat").write_text("1.0 abc\n")
    study = folder / "study.yaml"
    study.write_text(CODES + MATRICES + DRIFT)
    before = listing(runnable / "sentinel")
    r = snakemake(folder, "study=study.yaml", "out=out")
    assert r.returncode == 0, r.stderr
    assert {x["matrix"] for x in drift_rows(folder / "out")} == {"blosum"}
    study.write_text(CODES + "matrices: {blosum: {workdir: [--similarity, BLOSUM62], "
                             "files: {plomadnewdist2.dat: garbled.dat}}}\n" + DRIFT)
    r = snakemake(folder, "study=study.yaml", "out=out")
    assert r.returncode != 0
    [row] = results.read_tsv(str(folder / "out" / "runs.tsv")).dicts()
    assert row["status"] == 2 and "plomadnewdist2.dat" in row["error"]
    assert drift_rows(folder / "out") == []
    assert not (folder / "out" / "runs" / row["run"] / "tables").exists()
    assert listing(runnable / "sentinel") == before


def test_changed_definition_reruns_with_the_new_matrix(runnable):
    folder = runnable / "study"
    study = folder / "study.yaml"
    study.write_text(CODES + MATRICES + DRIFT)
    assert snakemake(folder, "study=study.yaml", "out=out").returncode == 0
    first = [x["score"] for x in drift_rows(folder / "out")]
    study.write_text(CODES + MATRICES.replace("BLOSUM62", "PAM250") + DRIFT)
    r = snakemake(folder, "study=study.yaml", "out=out")
    assert r.returncode == 0, r.stderr
    again = drift_rows(folder / "out")
    assert [x["score"] for x in again] != first and len(again) == len(first)
    # The result file's own matrix column is kept apart from the study's key.
    assert {x["matrix"] for x in again} == {"blosum"}
    assert "plomad74100corrected" in {x["matrix_file"] for x in again}


def test_failed_working_directory_is_retried_and_names_its_cause(runnable):
    """Sources are read relative to the study file, whatever the current
    directory; the cause of a failure reaches each run's error column, and
    the next start of the study tries the working directory again."""
    folder = runnable / "study"
    (folder / "study.yaml").write_text(
        CODES + "matrices: {hydro: {workdir: [--similarity, hydro.csv]}}\n" + DRIFT)
    before = listing(runnable / "sentinel")
    r = snakemake(runnable, "study=study/study.yaml", "out=study/out")
    assert r.returncode != 0
    [row] = results.read_tsv(str(folder / "out" / "runs.tsv")).dicts()
    assert "hydro.csv: no such file" in row["error"]
    status = folder / "out" / "workdirs" / "standard--hydro.status"
    assert status.read_text().startswith("failed: ")
    # The same file, now in the study's folder (BLOSUM62 as a table).
    from bitfit import matrices
    from bitfit.aminoacids import LETTERS
    m = matrices.from_source("BLOSUM62")
    with open(folder / "hydro.csv", "w") as f:
        f.write("," + ",".join(LETTERS) + "\n")
        for a, row_values in zip(LETTERS, m.s):
            f.write(a + "," + ",".join(f"{v:g}" for v in row_values) + "\n")
    r = snakemake(runnable, "study=study/study.yaml", "out=study/out")
    assert r.returncode == 0, r.stderr
    assert status.read_text() == "made\n"
    [row] = results.read_tsv(str(folder / "out" / "runs.tsv")).dicts()
    assert row["status"] == 0
    assert listing(runnable / "sentinel") == before


def test_failed_working_directory_is_retried_unchanged(runnable):
    folder = runnable / "study"
    (folder / "study.yaml").write_text(
        CODES + "matrices: {nothing: {workdir: [--similarity, NO-SUCH-MATRIX]}}\n" + DRIFT)
    snakemake(folder, "study=study.yaml", "out=out")
    failed = folder / "out" / "workdirs" / "standard--nothing" / "WORKDIR-FAILED"
    os.utime(failed, (1, 1))
    r = snakemake(folder, "study=study.yaml", "out=out", extra=["--printshellcmds"])
    assert r.returncode != 0
    assert failed.stat().st_mtime > 1   # made (and failed) again


def test_second_study_on_one_output_directory_is_refused(runnable):
    folder = runnable / "study"
    (folder / "study.yaml").write_text(CODES + MATRICES + DRIFT)
    (folder / "out").mkdir()
    fd = os.open(folder / "out", os.O_RDONLY)
    try:
        fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)   # as a running study holds it
        r = snakemake(folder, "study=study.yaml", "out=out")
    finally:
        os.close(fd)
    assert r.returncode == 2
    assert problem_lines(r.stderr) == ["bitfit study: out: another study is running on this output "
                                       "directory; wait for it to end or give another out=DIR"]
    assert os.listdir(folder / "out") == []


def test_dry_run_writes_nothing(runnable):
    folder = runnable / "study"
    (folder / "study.yaml").write_text(CODES + MATRICES + DRIFT)
    assert snakemake(folder, "study=study.yaml", "out=out").returncode == 0
    saved = folder / "out" / "study.json"
    text, mtime = saved.read_text(), saved.stat().st_mtime
    (folder / "study.yaml").write_text(CODES + MATRICES + DRIFT.replace("}", ", replicates: 2}"))
    r = snakemake(folder, "study=study.yaml", "out=out", extra=["-n"])
    assert r.returncode == 0, r.stderr
    assert saved.read_text() == text and saved.stat().st_mtime == mtime


def test_runs_table_gives_each_option_a_column(runnable):
    folder = runnable / "study"
    (folder / "study.yaml").write_text(CODES + MATRICES + """runs:
  - {program: annealfit6s, options: {ftol: 0.01, start: [1, 1, 1, 1, 1, 1], t: 1, m: 40, eta: 0.5}}
""")
    r = snakemake(folder, "study=study.yaml", "out=out")
    assert r.returncode == 0, r.stderr
    with open(folder / "out" / "runs.tsv") as f:
        header, line = f.read().splitlines()
    row = dict(zip(header.split("\t"), line.split("\t")))
    assert (row["ftol"], row["start"], row["t"], row["m"], row["eta"]) == \
        ("0.01", "1,1,1,1,1,1", "1", "40", "0.5")
    assert "parameters" not in row
    assert len(row["gap"].replace("-", "").replace(".", "").split("e")[0].lstrip("0")) <= 4


@pytest.mark.parametrize("planted, outcome", [
    ("runs/driftscore--standard--blosum--r1", "refused"),
    ("runs/driftscore--standard--blosum--r1/work", "refused"),
    ("tables", "refused"),
    # A declared folder output: Snakemake removes the link itself (not its
    # target) before the job, which then makes a folder of its own.
    ("workdirs/standard--blosum", "replaced"),
])
def test_link_planted_in_the_output_directory_is_not_followed(runnable, planted, outcome):
    """A folder of the output directory replaced by a link to a folder outside:
    the step refuses before it removes or writes anything there."""
    folder = runnable / "study"
    (folder / "study.yaml").write_text(CODES + MATRICES + DRIFT)
    assert snakemake(folder, "study=study.yaml", "out=out").returncode == 0
    link = folder / "out" / planted
    shutil.rmtree(link)
    (runnable / "sentinel" / "inner").mkdir()
    (runnable / "sentinel" / "inner" / "keep.txt").write_text("keep\n")
    os.symlink(runnable / "sentinel" / "inner", link)
    before = listing(runnable / "sentinel")
    r = snakemake(folder, "study=study.yaml", "out=out", extra=["--forceall"])
    if outcome == "refused":
        assert r.returncode != 0
        assert "lies outside the study's output directory" in r.stderr
    else:
        assert r.returncode == 0, r.stderr
        assert link.is_dir() and not link.is_symlink()
    assert listing(runnable / "sentinel") == before
