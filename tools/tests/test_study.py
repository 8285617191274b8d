"""Study planning (replicates, keystroke texts, seeds), counted pairs, and the
Snakemake workflow on a tiny study."""
import csv
import math
import os
import shutil
import subprocess

import pytest
import yaml

from conftest import REPO
from bitfit import results, study

# BITFIT_TEST_BIN: another directory of the programs for the workflow tests.
BIN = os.environ.get("BITFIT_TEST_BIN") or os.path.join(REPO, "build", "bin")
EXAMPLE_CODES = os.path.join(REPO, "tests", "data", "codes")


def plan_of(text, tmp_path):
    path = tmp_path / "study.yaml"
    path.write_text(text)
    return study.plan(study.load_yaml(str(path)))


BASE = """
codes: {standard: {ncbi: 1}, vertmito: {ncbi: 2}}
matrices: {benner: {workdir: [--similarity, BENNER74]}}
"""


# --- planning ----------------------------------------------------------------

@pytest.mark.parametrize("text, draws", [
    ("abcdefgh", 98_910_900),     # characters 1, 7, 3, 4: 97 * 103 * 99 * 100
    ("kelvo3ma", 148_633_272),    # codeanneal's fixed text
    ("abcdef", 97 * 32 * 99 * 100),  # character 7 blank
])
def test_keyseed_draw_count(text, draws):
    assert study.keyseed_draws(text) == draws


def test_replicates_get_distinct_draw_counts_and_seeds(tmp_path):
    runs = plan_of(BASE + """
runs:
  - {program: annealfit6s, replicates: 4, options: {t: 1, m: 10, eta: 0.5}}
  - {program: driftscore, replicates: 3}
  - {program: codeanneal, replicates: 2, codings: ["000110110001101100011011"]}
""", tmp_path).values()
    for program in ("annealfit6s", "codeanneal"):
        for code in ("standard", "vertmito"):
            reps = [r for r in runs if r.program == program and r.code == code]
            assert len({r.draws for r in reps}) == len(reps)
            assert all(len(r.keys) == 8 for r in reps)
    drift = [r for r in runs if r.program == "driftscore" and r.code == "standard"]
    assert sorted(r.seed for r in drift) == [1, 2, 3]
    # One replicate number means one keystroke text under every code and matrix.
    r1 = {r.keys for r in runs if r.program == "annealfit6s" and r.replicate == 1}
    assert len(r1) == 1


def test_many_replicates_keep_distinct_draw_counts():
    texts = study.keystroke_texts(2000)
    draws = [study.keyseed_draws(t) for t in texts]
    assert len(set(draws)) == 2000
    assert draws == sorted(draws)
    assert all(c not in " ,/;'\"*" for t in texts for c in t)


@pytest.mark.parametrize("runs_text, message", [
    ("- {program: annealfit6s, replicates: 2, keys: [abcdefgh, abcdefgx]}",
     "runs[1].keys: two keystroke texts make the same number of draws"),
    ("- {program: annealfit6s, replicates: 2, keys: [abcdefgh]}",
     "runs[1].keys: 2 replicates but 1 keystroke texts"),
    ("- {program: driftscore, replicates: 2, seeds: [4, 4]}", "runs[1].seeds: the seeds must be distinct"),
    ("- {program: driftscore, seeds: [0]}", "runs[1].seeds[1]: expected a whole number from 1 to 2147483646, got 0"),
    ("- {program: codescore, replicates: 2, codings: ['000110110001101100011011']}",
     "runs[1].replicates: codescore draws no random numbers; its replicates would all be the same run"),
    ("- {program: codescore}", "runs[1].codings: missing: codescore needs a list of 24-bit codings"),
    ("- {program: annealfit6s, options: {keys: abcdefgh}}",
     "runs[1].options.keys: annealfit6s takes no option keys from a study"),
    ("- {program: annealfit7}", "runs[1].program: expected one of the suite's programs, got 'annealfit7' "
                                "(did you mean 'annealfit9'?)"),
    ("- {program: annealfit6s, codes: [nuclear]}", "runs[1].codes[1]: no code named 'nuclear'"),
    ("- {program: annealfit6s}\n- {program: annealfit6s}",
     "runs[2].name: runs[1] is named 'annealfit6s' too: give each entry a 'name'"),
])
def test_faulty_study_is_refused(tmp_path, runs_text, message):
    with pytest.raises(study.StudyError) as e:
        plan_of(BASE + "runs:\n" + runs_text + "\n", tmp_path)
    [problem] = e.value.problems
    assert problem == f"{tmp_path / 'study.yaml'}: {message}" or message in problem, problem


def test_plan_command_lists_the_runs(tmp_path):
    path = tmp_path / "s.yaml"
    path.write_text(BASE + "runs:\n- {program: driftscore, replicates: 2, codes: [standard]}\n")
    r = subprocess.run([os.path.join(REPO, "scripts", "bitfit"), "study", "plan", str(path)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    rows = list(csv.DictReader(r.stdout.splitlines(), delimiter="\t"))
    assert [(x["run"], x["seed"]) for x in rows] == [("driftscore--standard--benner--r1", "1"),
                                                     ("driftscore--standard--benner--r2", "2")]


def test_command_line_of_a_run_uses_options_only(tmp_path):
    runs = plan_of(BASE + """
runs:
  - {program: annealfit6b, options: {ftol: 1e-2, start: [1, 2, 3, 4, 5, 6], t: 1, m: 5, eta: 0.5}}
  - {program: driftscore, seeds: [7]}
""", tmp_path)
    fit = runs["annealfit6b--standard--benner--r1"]
    argv = study.command(fit, "/bin/annealfit6b", "/w")
    assert argv == ["/bin/annealfit6b", "-C", "/w", "--go", "--keys=!!!!!!!!", "--code=ugc.dat",
                    "--ftol=1e-2", "--start=1,2,3,4,5,6", "--t=1", "--m=5", "--eta=0.5"]
    drift = runs["driftscore--vertmito--benner--r1"]
    assert study.command(drift, "d", "/w") == ["d", "-C", "/w", "--seed=7", "--code=ugc.dat"]


# --- counted pairs -----------------------------------------------------------

@pytest.mark.parametrize("code, pair_set, pairs", [
    ("ugc.dat", "sense", 61 * 61),
    ("ncbi02.dat", "sense", 60 * 60),
    ("ncbi06.dat", "sense", 63 * 63),
    ("ugc.dat", "neighbour", 576),
    ("ugc.dat", "neighbour-sense", 526),
    ("ugc.dat", None, None),
])
def test_counted_pairs(code, pair_set, pairs):
    path = os.path.join(EXAMPLE_CODES, code)
    assert study.counted_pairs(pair_set, study.read_code_table(path)) == pairs


def test_pattern_pairs_count_positions_whose_codes_differ():
    names = study.read_code_table(os.path.join(REPO, "examples", "workdir", "ugc.dat"))
    # annealfit6a's coding: A and G share the code 11 at the second position, so of the
    # 16 ordered base pairs there, 6 flip no bit (4 identical, A-G, G-A) and 10 do; at
    # positions 1 and 3, 4 and 12. Exactly one position with flipped bits:
    expected = 12 * 6 * 4 + 4 * 10 * 4 + 4 * 6 * 12
    assert expected == 736
    assert study.counted_pairs("pattern", names) == expected


# --- the workflow on a tiny study ---------------------------------------------

def programs_with_options():
    exe = os.path.join(BIN, "annealfit6s")
    if not os.access(exe, os.X_OK):
        return "the programs are not built (scripts/build.sh)"
    r = subprocess.run([exe, "--version"], capture_output=True, text=True,
                       stdin=subprocess.DEVNULL, timeout=10)
    if "genetic code bit-fit suite" not in r.stdout:
        return "the programs take no command-line options in this build (branch i11-cli)"
    for p in ("driftscore", "codescore", "matprep", "stepweigh9", "exactfit"):
        if not os.access(os.path.join(BIN, p), os.X_OK):
            return f"{p} is not built"
    if shutil.which("snakemake") is None:
        return "snakemake is not installed"
    return None


TINY = """
codes:
  standard: {ncbi: 1}
  vertmito: {ncbi: 2}
matrices:
  benner: {workdir: [--similarity, BENNER74]}
  unknown: {workdir: [--similarity, NO-SUCH-MATRIX]}
  garbled: {workdir: [--similarity, BENNER74], files: {plomadnewdist2.dat: garbled.dat}}
runs:
  - program: annealfit6s
    matrices: [benner]
    options: {ftol: 0.01, start: [1, 1, 1, 1, 1, 1], t: 1, m: 40, eta: 0.5}
    replicates: 2
  - program: driftscore
    codes: [standard]
    matrices: [benner]
    replicates: 2
  - program: codescore
    codes: [standard]
    matrices: [benner]
    codings: ["000110110001101100011011", "000110110001101111100100", "010010111110000110110001"]
  - program: stepweigh9
    codes: [standard]
    matrices: [benner]
    options: {weights: [1, 1, 1, 1, 1, 1, 1, 1, 1]}
  - name: nodata
    program: driftscore
    codes: [standard]
    matrices: [unknown]
  - name: broken
    program: annealfit6s
    codes: [standard]
    matrices: [garbled]
    options: {ftol: 0.01, start: [1, 1, 1, 1, 1, 1], t: 1, m: 40, eta: 0.5}
"""


@pytest.fixture(scope="module")
def tiny_study(tmp_path_factory):
    why = programs_with_options()
    if why:
        pytest.skip(why)
    base = tmp_path_factory.mktemp("study")
    (base / "study.yaml").write_text(TINY)
    (base / "garbled.dat").write_text("1.0 abc\n")
    r = subprocess.run(["snakemake", "-s", os.path.join(REPO, "workflow", "Snakefile"),
                        "--cores", "2", "--keep-going", "--config",
                        "study=study.yaml", "out=out", f"bin={BIN}"],
                       cwd=base, capture_output=True, text=True, timeout=600)
    runs = results.read_tsv(str(base / "out" / "runs.tsv"))
    return base, r, {row["run"]: row for row in runs.dicts()}


def test_runs_table_has_one_row_per_run(tiny_study):
    base, _, rows = tiny_study
    planned = study.plan(study.load_yaml(str(base / "study.yaml")))
    assert sorted(rows) == sorted(planned)
    ok = [r for r in rows.values() if r["status"] == 0]
    assert len(ok) == len(rows) - 2
    for r in ok:
        assert r["suite_version"] and r["wall_s"] > 0 and r["cpu_s"] >= 0
    fit = rows["annealfit6s--vertmito--benner--r1"]
    assert fit["counted_pairs"] == 3600
    assert fit["cost_per_pair"] == pytest.approx(fit["best_cost"] / 3600)
    assert len(str(fit["best_weights"]).split(",")) == 6
    assert rows["annealfit6s--standard--benner--r1"]["counted_pairs"] == 3721
    assert {r["draws"] for k, r in rows.items() if k.startswith("annealfit6s--standard")} == \
        {study.keyseed_draws("!!!!!!!!"), study.keyseed_draws("!!!#!!!!")}


def test_failed_run_is_reported_and_the_others_complete(tiny_study):
    base, r, rows = tiny_study
    assert r.returncode != 0
    bad = rows["broken--standard--garbled--r1"]
    assert bad["status"] == 2 and "plomadnewdist2.dat" in bad["error"]
    line = [l for l in r.stderr.splitlines() if l.startswith("run broken--standard--garbled--r1 failed")]
    assert line, r.stderr[-3000:]
    assert "program annealfit6s" in line[0] and str(base / "out" / "runs") in line[0]
    assert "error stream: " in line[0] and "plomadnewdist2.dat" in line[0]


def test_working_directory_that_cannot_be_made_fails_its_runs_only(tiny_study):
    base, r, rows = tiny_study
    bad = rows["nodata--standard--unknown--r1"]
    assert bad["status"] == -1 and "was not made" in bad["error"]
    assert "NO-SUCH-MATRIX" in bad["error"]
    assert any(l.startswith("run nodata--standard--unknown--r1 failed") for l in r.stderr.splitlines())


def test_costs_are_those_of_the_program_run_by_hand(tiny_study):
    """The same fit typed at the dialogue, in a copy of the study's working directory."""
    base, _, rows = tiny_study
    row = rows["annealfit6s--vertmito--benner--r2"]
    hand = base / "hand"
    shutil.copytree(base / "out" / "workdirs" / "vertmito--benner", hand)
    answers = "!!!#!!!!\nugc.dat\n0.01\n1\n1\n1\n1\n1\n1\n1\n40\n0.5\n"
    r = subprocess.run([os.path.join(REPO, "build", "bin", "annealfit6s")], input=answers, cwd=hand,
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stderr
    [s] = results.parse_simplices(r.stdout.split("\n"))
    assert row["best_cost"] == s.costs[s.best]
    assert row["best_weights"] == ",".join(results.format_value(w) for w in s.weights[s.best])
    assert row["keys"] == "!!!#!!!!"


def test_driftscore_seeds_give_different_scores(tiny_study):
    base, _, rows = tiny_study
    t = results.read_tsv(str(base / "out" / "tables" / "driftscore-drift.tsv"))
    by_run = {}
    for r in t.dicts():
        by_run.setdefault(r["run"], []).append(r["score"])
    assert sorted(by_run) == ["driftscore--standard--benner--r1", "driftscore--standard--benner--r2"]
    a, b = by_run.values()
    assert len(a) == len(b) == 6 * 190 and a != b
    assert sorted(rows[k]["seed"] for k in by_run) == [1, 2]


def test_codescore_table_carries_full_codings(tiny_study):
    base, _, rows = tiny_study
    t = results.read_tsv(str(base / "out" / "tables" / "codescore-codescore.tsv")).dicts()
    assert [r["coding"] for r in t] == ["000110110001101100011011", "000110110001101111100100",
                                        "010010111110000110110001"]
    assert t[0]["label"] == t[1]["label"]
    best = rows["codescore--standard--benner--r1"]
    assert best["best_cost"] == min(r["cost"] for r in t)


def exactfit(directory, *args):
    r = subprocess.run([os.path.join(BIN, "exactfit"), "-C", str(directory), *args],
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    header, *lines = r.stdout.splitlines()
    return [dict(zip(header.split("\t"), l.split("\t"))) for l in lines]


def best_coding(base, program, run):
    t = results.read_tsv(str(base / "out" / "tables" / f"{program}-{program}.tsv")).dicts()
    return min((r for r in t if r["run"] == run), key=lambda r: r["cost"])["coding"]


@pytest.mark.parametrize("run, form", [
    ("annealfit6s--standard--benner--r1", ["--form", "annealfit6s"]),
    ("annealfit6s--vertmito--benner--r2", ["--form", "annealfit6s"]),
    ("codescore--standard--benner--r1", ["--form", "codescore", "--coding", "BEST"]),
    ("stepweigh9--standard--benner--r1", ["--form", "stepweigh9"]),
])
def test_optimum_is_that_of_exactfit_by_hand_and_gap_is_relative(tiny_study, run, form):
    """exactfit typed by hand in the run's working directory (for codescore, on
    the coding of its best record) gives the row's optimum; the gap is
    (best - optimum) / optimum, and no search ends below the proven optimum."""
    base, _, rows = tiny_study
    row = rows[run]
    if "BEST" in form:
        form = [best_coding(base, row["program"], run) if a == "BEST" else a for a in form]
    [line] = exactfit(row["directory"], *form)
    assert row["optimum"] == float(line["optimum"])
    # runs.tsv gives the gap with 4 significant digits.
    assert row["gap"] == float(f"{(row['best_cost'] - row['optimum']) / row['optimum']:.4g}")
    assert row["gap"] > -1e-5
    assert row["counted_pairs"] == int(line["pairs"])


def test_step_search_best_point_is_its_closing_record(tiny_study):
    base, _, rows = tiny_study
    row = rows["stepweigh9--standard--benner--r1"]
    console = base / "out" / "runs" / row["run"] / "console.txt"
    [point] = exactfit(row["directory"], "--form", "stepweigh9", "--gap", str(console))
    assert point["kind"] == "search"
    assert row["best_cost"] == pytest.approx(float(point["cost"]), rel=1e-7)
    assert float(point["optimum"]) == row["optimum"]
    assert len(str(row["best_weights"]).split(",")) == 9
    assert row["cost_per_pair"] == pytest.approx(row["best_cost"] / 3721)


@pytest.mark.parametrize("run", ["driftscore--standard--benner--r1",
                                 "broken--standard--garbled--r1",
                                 "nodata--standard--unknown--r1"])
def test_no_optimum_where_no_form_or_no_result(tiny_study, run):
    _, _, rows = tiny_study
    assert rows[run]["optimum"] == "" and rows[run]["gap"] == ""


@pytest.mark.parametrize("name, texts", [
    ("annealfit6s-cost-per-pair", ["median over replicates", "spread (max - min)", "standard",
                                   "vertmito", "cost per counted pair"]),
    ("annealfit6s-codons-standard--benner", ["second base", "first base . third base", "best vertex",
                                             "standard x benner", "over the 61 sense partners",
                                             ">stop<"]),
    ("annealfit6s-codons-vertmito--benner", ["vertmito x benner", "over the 60 sense partners"]),
    ("driftscore-scores", ["standard x benner", "plomad74100corrected", "(similarity)",
                           "plomadnormrecipdist", "(distance)", "seed 1", "seed 2"]),
    ("codescore-cost-per-pair", ["median over replicates"]),
    ("annealfit6s-gap", ["relative gap of the best cost to the proven optimum",
                         "median over replicates", "spread (max - min)", "standard", "vertmito",
                         "(best cost - optimum) / optimum", "(n=2)"]),
    ("codescore-gap", ["relative gap", "(n=1)"]),
    ("stepweigh9-gap", ["stepweigh9: relative gap", "(n=1)"]),
])
def test_figures_are_written_with_their_panels(tiny_study, name, texts):
    base, _, _ = tiny_study
    fig = base / "out" / "figures"
    assert (fig / f"{name}.png").stat().st_size > 1000
    svg = (fig / f"{name}.svg").read_text()
    for t in texts:
        assert t in svg, t


def test_no_gap_figure_for_a_program_without_cost_form(tiny_study):
    base, _, _ = tiny_study
    assert not list((base / "out" / "figures").glob("driftscore-gap*"))


def test_plain_files_laid_over_the_base_directory(tmp_path):
    """A code file and a matrix file in the suite's formats, without the data tool;
    matprep makes plomadnewdist2.dat when the base has none."""
    matprep = os.path.join(REPO, "build", "bin", "matprep")
    if not os.access(matprep, os.X_OK):
        pytest.skip("matprep is not built (scripts/build.sh)")
    base = tmp_path / "base"
    shutil.copytree(os.path.join(REPO, "examples", "workdir"), base)
    code = tmp_path / "mito.dat"
    shutil.copy(os.path.join(EXAMPLE_CODES, "ncbi02.dat"), code)
    (tmp_path / "s.yaml").write_text(f"""
base: base
codes: {{mito: {{file: mito.dat}}}}
matrices: {{interrow: {{files: {{plomadnewdist.dat: base/plomadinterrowdist.dat}}}}}}
runs: [{{program: codescore, codings: ["000110110001101100011011"]}}]
""")
    s = study.load_yaml(str(tmp_path / "s.yaml"))
    dest = tmp_path / "made"
    study.make_workdir(s, "mito", "interrow", str(dest))
    assert (dest / "ugc.dat").read_bytes() == code.read_bytes()
    assert (dest / "plomadnewdist.dat").read_bytes() == (base / "plomadinterrowdist.dat").read_bytes()
    assert (dest / "plomadnewdist2.dat").stat().st_size > 0
    names = study.read_code_table(str(dest / "ugc.dat"))
    assert sum(1 for v in names.values() if v != "ter") == 60


# --- reading a finished run ----------------------------------------------------

GOLDEN = os.path.join(REPO, "tests", "golden")


def test_tuner_run_reads_its_best_grid_point(tmp_path):
    shutil.copy(os.path.join(GOLDEN, "annealtune", "eta_one", "findbestsaparams2.out"), tmp_path)
    run = study.Run("t", "annealtune", "annealtune", "c", "m", 1, keys="!!!!!!!!")
    best, tables = study.read_run(run, str(tmp_path),
                                  os.path.join(GOLDEN, "annealtune", "eta_one", "console.txt"))
    assert best["cost"] == 49135.1406
    assert best["weights"][0] == 3.92051 and math.isnan(best["weights"][1])
    assert len(tables["tune"].rows) == 4


def test_list_annealer_run_joins_its_records_and_keeps_every_simplex(tmp_path):
    shutil.copy(os.path.join(GOLDEN, "codeanneal", "two_entries.allbcscores.out"),
                tmp_path / "allbcscores.out")
    codings = ["000110110001101100011011", "010010111110000110110001"]
    results.write_bitcode_list(tmp_path / "bclist4.dat", [codings[0], None, codings[1]], 40000)
    run = study.Run("a", "codeanneal", "codeanneal", "c", "m", 1, keys="!!!!!!!!",
                    codings=codings)
    best, tables = study.read_run(run, str(tmp_path),
                                  os.path.join(GOLDEN, "codeanneal", "two_entries.out"))
    assert best["cost"] == 1173.2
    assert best["coding"] == codings[0]      # its optimum is that coding's
    rows = tables["codeanneal"].dicts()
    assert [(r["entry"], r["coding"]) for r in rows] == [(1, codings[0]), (3, codings[1])]
    assert len(tables["simplex"].rows) == 14


def test_run_stands_when_its_optimum_cannot_be_found(tmp_path):
    """An exactfit that rejects the input leaves the run's status and best cost;
    the optimum and gap stay empty and the error column says why."""
    why = programs_with_options()
    if why:
        pytest.skip(why)
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    for p in ("stepweigh9", "matprep"):
        os.symlink(os.path.join(BIN, p), bin_dir / p)
    fake = bin_dir / "exactfit"
    fake.write_text("#!/bin/sh\necho 'exactfit: the matrix has an undefined value' >&2\nexit 2\n")
    fake.chmod(0o755)
    (tmp_path / "s.yaml").write_text("""
codes: {standard: {ncbi: 1}}
matrices: {benner: {workdir: [--similarity, BENNER74]}}
runs: [{program: stepweigh9, options: {weights: [1, 1, 1, 1, 1, 1, 1, 1, 1]}}]
""")
    s = study.load_yaml(str(tmp_path / "s.yaml"))
    [run] = study.plan(s).values()
    record = study.do_run(s, run, str(tmp_path / "out"), str(bin_dir))
    assert record["status"] == 0 and record["best_cost"] > 0
    assert record["optimum"] == "" and record["gap"] == ""
    assert record["error"] == "exactfit --form stepweigh9: exactfit: the matrix has an undefined value"
    assert study.failure_report(record) is None


@pytest.mark.parametrize("cost, optimum, gap", [
    (1107.37, 1106.8, (1107.37 - 1106.8) / 1106.8),
    (6166.5908, 6166.633336, (6166.5908 - 6166.633336) / 6166.633336),  # single-precision sums
    (0.0, 0.0, 0.0),              # every pair fitted exactly
    (0.25, 0.0, math.inf),
])
def test_relative_gap(cost, optimum, gap):
    assert study.relative_gap(cost, optimum) == gap


@pytest.fixture(scope="module")
def example_dir(tmp_path_factory):
    for p in ("matprep", "exactfit"):
        if not os.access(os.path.join(BIN, p), os.X_OK):
            pytest.skip(f"{p} is not built (scripts/build.sh)")
    work = tmp_path_factory.mktemp("example") / "work"
    shutil.copytree(os.path.join(REPO, "examples", "workdir"), work)
    subprocess.run([os.path.join(BIN, "matprep"), "-C", str(work)], check=True,
                   capture_output=True)
    return work


@pytest.mark.parametrize("program", sorted(study.program_table()))
def test_optimum_where_exactfit_knows_the_form(example_dir, program):
    """Every program whose form exactfit knows gets its optimum (the list programs
    on the best record's coding); the others are those exactfit refuses."""
    coding = "000110110001101100011011"
    best = {"cost": 7000.0, "weights": [1.0] * 6, "coding": coding}
    run = study.Run("r", program, program, "c", "m", 1)
    line = study.exact_optimum(run, best, str(example_dir), BIN)
    hand = subprocess.run([os.path.join(BIN, "exactfit"), "-C", str(example_dir), "--form", program]
                          + (["--coding", coding] if study.program_table()[program].list_file else []),
                          capture_output=True, text=True)
    if study.program_table()[program].exact:
        assert hand.returncode == 0, hand.stderr
        assert line == dict(zip(*(l.split("\t") for l in hand.stdout.splitlines())))
        assert float(line["optimum"]) > 0
    else:
        assert line is None
        assert hand.returncode == 2 and "has a cost form" in hand.stderr


def test_list_program_without_a_best_coding_gets_no_optimum(example_dir):
    run = study.Run("r", "codescore", "codescore", "c", "m", 1)
    assert study.exact_optimum(run, {"cost": 1.0, "weights": [1.0] * 6}, str(example_dir), BIN) is None
