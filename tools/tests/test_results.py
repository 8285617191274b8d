"""Readers of result files, on the pinned real output of the programs
(tests/golden) and on fresh runs of codescore and codeanneal."""
import math
import os
import shutil
import subprocess

import pytest

from conftest import REPO
from bitfit import results
from bitfit.results import write_bitcode_list

GOLDEN = os.path.join(REPO, "tests", "golden")
BIN = os.path.join(REPO, "build", "bin")


def golden(*parts):
    return os.path.join(GOLDEN, *parts)


def need_program(name):
    path = os.path.join(BIN, name)
    if not os.access(path, os.X_OK):
        pytest.skip(f"{name} is not built (scripts/build.sh makes build/bin/{name})")
    return path


# --- fit reports -------------------------------------------------------------

def test_shared_file_holds_result_and_allscores_records_of_every_vertex():
    reports, blocks = results.read_report(golden("annealfit6a", "reinject", "sa6fpnewdist.out"))
    assert len(reports) == 7 and len(blocks) == 7
    first = reports[0]
    assert first.weights == [3.25310373, 2.84732413, 4.24526072, 3.15730715, 2.40019321, 1.09930682]
    assert (first.cost, first.sigmasquared) == (1598.41675, 1.76145852)
    # Table layout: block = first base, column = second base, row = third base.
    assert first.codons["TTT"] == 0.3774 and first.codons["TCT"] == 0.2024
    assert first.codons["GTT"] == 0.1898 and first.codons["GGG"] == 0.6100
    # The all-scores block repeats the figures with fewer decimals and holds every pair.
    b = blocks[0]
    assert b.weights == [3.253, 2.847, 4.245, 3.157, 2.400, 1.099]
    assert (b.cost, b.sigmasquared) == (1598.4167, 1.7614585)
    assert len(b.pairs) == 4096
    assert b.pairs[:8] == [0.0, 3.8, 0.0, 1.1, -3.94, 0.0, 0.0, 0.0]
    for r, blk in zip(reports, blocks):
        assert round(r.cost, 4) == pytest.approx(blk.cost, abs=1e-4)


def test_nine_weight_report_and_wrapped_first_record():
    reports, blocks = results.read_report(golden("annealfit9", "short", "sapnormnegdist.out"))
    assert len(reports) == 10 and blocks == []
    assert len(reports[0].weights) == 9
    assert reports[0].weights[-1] == 0.339291453
    assert (reports[0].cost, reports[0].sigmasquared) == (5531.2998, 3.42199683)
    # Sense pair form: the stop codons' cells are zero.
    assert [reports[0].codons[c] for c in ("TAA", "TAG", "TGA")] == [0.0, 0.0, 0.0]


def test_report_tables_have_labelled_columns():
    reports, blocks = results.read_report(golden("annealfit6a", "reinject", "sa6fpnewdist.out"))
    fit = results.fit_table(reports)
    assert fit.columns == ["report", "w1", "w2", "w3", "w4", "w5", "w6", "cost", "sigmasquared"]
    codons = results.codon_table(reports)
    assert len(codons.rows) == 7 * 64
    pairs = results.pair_table(blocks[:1])
    assert len(pairs.rows) == 4096
    assert pairs.rows[4] == [1, "TTT", "TCT", -3.94]
    assert pairs.rows[-1][1:3] == ["GGG", "GGG"]


def test_label_file_of_codeanneal_reads_as_seven_reports():
    reports, blocks = results.read_report(golden("codeanneal", "000110110001101100011011"))
    assert len(reports) == 7 and blocks == []
    assert reports[0].cost == 1173.2002


# --- final simplex from the console -------------------------------------------

def test_best_vertex_is_the_lowest_cost_not_vertex_one():
    simplices = results.read_simplices(golden("codeanneal", "two_entries.out"))
    assert len(simplices) == 2
    first, second = simplices
    assert first.costs[0] == 1173.2002 and first.costs[2] == 1173.2000
    assert first.best == 2
    assert first.weights[2] == [2.96348, 2.29992, 3.99995, 3.75834, 1.97764, 0.32237]
    assert second.best == 0
    # The program's own record of the entry holds that same best point.
    records = results.read_codeanneal(golden("codeanneal", "two_entries.allbcscores.out"))
    row = records.dicts()[0]
    assert [row[f"w{i}"] for i in range(1, 7)] == first.weights[2]
    assert row["cost"] == first.costs[2]


@pytest.mark.parametrize("case, n, best_cost", [
    (("annealfit6s", "short", "console.txt"), 6, 6171.5762),
    (("annealfit9", "short", "console.txt"), 9, 5531.2998),
    (("annealfit6x", "short", "console.txt"), 6, None),
    # Running costs and summary lines stand between the vertex records of the pausing form.
    (("annealfit6b", "one_step", "console.txt"), 6, 1507.9994),
])
def test_simplex_of_each_fit_family(case, n, best_cost):
    [s] = results.read_simplices(golden(*case))
    assert len(s.weights) == n + 1
    assert all(len(w) == n for w in s.weights)
    assert s.costs[s.best] == min(s.costs)
    if best_cost is not None:
        assert s.costs[s.best] == best_cost


def test_last_best_point_reads_across_wrapped_records():
    lines = open(golden("annealfit9", "short", "console.txt")).read().split("\n")
    pb, yb = results.last_best_point(lines)
    assert len(pb) == 9 and pb[-1] == 0.339291453
    assert yb == 5531.2998


def test_tuner_transcript_has_no_vertex_records():
    with open(golden("annealtune", "eta_one", "console.txt")) as f:
        assert results.parse_simplices(f.read().split("\n")) == []


# --- annealtune records -------------------------------------------------------

def test_tuner_records_with_an_asterisk_field():
    t = results.read_tune(golden("annealtune", "eta_one", "findbestsaparams2.out"))
    rows = t.dicts()
    assert len(rows) == 4
    assert (rows[0]["ftol"], rows[0]["t"], rows[0]["m"], rows[0]["eta"]) == (0.01, 1024.0, 16.0, 1.0)
    assert rows[0]["cost"] == 85963.6172
    assert math.isnan(rows[1]["w2"]) and rows[1]["w1"] == 3.92051
    assert rows[3]["w1"] == -1.04117 and rows[3]["t"] == 2048.0


# --- driftscore ---------------------------------------------------------------

@pytest.mark.parametrize("program, name, fourth", [
    ("driftscore", "seqscoresvdiverged.out", "plomadnewdist"),
    ("driftscore2", "seqscoresvdiverged2.out", "skivet"),
])
def test_drift_blocks(program, name, fourth):
    t = results.read_drift(golden(program, name))
    assert len(t.rows) == 6 * 190
    labels = []
    for r in t.rows:
        if r[1] not in labels:
            labels.append(r[1])
    assert labels[0] == "plomad74100corrected" and labels[3] == fourth and len(labels) == 6
    assert t.rows[0] == [1, "plomad74100corrected", 1, 2, -18.5]
    assert t.rows[189][2:4] == [19, 20]
    assert t.rows[190][:4] == [2, "plomadinterrowdist", 1, 2]


# --- bit-code lists and the list programs -------------------------------------

# Two codings that differ only at the third position share a 16-character label.
CODINGS = ["000110110001101100011011",
           "000110110001101111100100",
           "010010111110000110110001"]


def test_list_reader_skips_placeholders_and_keeps_entry_numbers(tmp_path):
    path = tmp_path / "list.dat"
    write_bitcode_list(path, [CODINGS[0], None, CODINGS[2]])
    assert results.read_bitcode_list(str(path)) == [(1, CODINGS[0]), (3, CODINGS[2])]


def run_list_program(tmp_path, program, list_name, count):
    exe = need_program(program)
    work = tmp_path / "w"
    shutil.copytree(os.path.join(REPO, "examples", "workdir"), work)
    shutil.copy(os.path.join(REPO, "tests", "data", "anneal", "plomadnewdist2.dat"), work)
    entries = [CODINGS[0], None, CODINGS[1], CODINGS[2]]
    write_bitcode_list(work / list_name, entries, count)
    r = subprocess.run([exe], cwd=work, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stderr
    return work


def test_codescore_records_join_back_to_the_full_coding(tmp_path):
    work = run_list_program(tmp_path, "codescore", "bclist.dat", 65536)
    t = results.read_codescore(str(work / "SCFallbcscores.out"), str(work / "bclist.dat"))
    rows = t.dicts()
    assert [r["entry"] for r in rows] == [1, 3, 4]
    assert [r["coding"] for r in rows] == CODINGS
    # The first two records carry the same 16-character label; only the join tells them apart.
    assert rows[0]["label"] == rows[1]["label"] == CODINGS[0][:16]
    assert all(r["cost"] > 0 for r in rows)
    # Without the list the label is all there is.
    bare = results.read_codescore(str(work / "SCFallbcscores.out")).dicts()
    assert [r["coding"] for r in bare] == ["", "", ""]


def test_codescore_join_refuses_a_list_that_is_not_the_one_read(tmp_path):
    work = run_list_program(tmp_path, "codescore", "bclist.dat", 65536)
    other = tmp_path / "other.dat"
    write_bitcode_list(other, [CODINGS[2], CODINGS[1], CODINGS[0]])
    with pytest.raises(ValueError, match="does not match"):
        results.read_codescore(str(work / "SCFallbcscores.out"), str(other))


def test_results_command_writes_tsv(tmp_path):
    out = tmp_path / "simplex.tsv"
    r = subprocess.run([os.path.join(REPO, "scripts", "bitfit"), "results", "simplex",
                        golden("codeanneal", "two_entries.out"), "-o", str(out)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    t = results.read_tsv(str(out))
    assert t.columns[:2] == ["simplex", "vertex"] and t.columns[-2:] == ["cost", "best"]
    best = [row for row in t.dicts() if row["best"] == 1]
    assert [(b["simplex"], b["vertex"], b["cost"]) for b in best] == [(1, 3, 1173.2), (2, 1, 1194.7998)]


@pytest.mark.parametrize("kind, parts", [
    ("fit", ("driftscore", "seqscoresvdiverged.out")),
    ("tune", ("codeanneal", "two_entries.allbcscores.out")),
    ("codescore", ("codeanneal", "two_entries.allbcscores.out")),
    ("codeanneal", ("annealtune", "eta_one", "findbestsaparams2.out")),
    ("drift", ("annealtune", "eta_one", "findbestsaparams2.out")),
    ("simplex", ("driftscore", "console.txt")),
])
def test_results_command_rejects_a_file_of_another_kind(kind, parts):
    path = golden(*parts)
    r = subprocess.run([os.path.join(REPO, "scripts", "bitfit"), "results", kind, path],
                       capture_output=True, text=True)
    assert r.returncode == 2, r.stdout[:300]
    assert r.stderr.count("\n") == 1 and path in r.stderr and r.stdout == ""


# --- a step search's closing record --------------------------------------------

@pytest.mark.parametrize("lines, nweights, point", [
    # stepweigh9's closing record wraps after six weights.
    ([" Weight  9?", "  1.1  1.2  0.8  1.7  1.7  1.6", "  0.6  0.6  0.5  5251.22021"], 9,
     ([1.1, 1.2, 0.8, 1.7, 1.7, 1.6, 0.6, 0.6, 0.5], 5251.22021)),
    # stepweigh6p after its passes: the weights on one line, the cost on the next.
    (["  2.8  1.9  3.6  3.5  1.6  0.37  870.49884  0.00999999978",
      "  2.8  1.9  3.6  3.5  1.6  0.36", "  870.419434", ""], 6,
     ([2.8, 1.9, 3.6, 3.5, 1.6, 0.36], 870.419434)),
    # Stopped within its passes: each line also carries the step, no closing record.
    (["  1.1  0.5  2.  1.5  0.25  0.75  1322.69922  0.00999999978",
      "  1.12  0.5  2.  1.5  0.25  0.75  1321.65894  0.00999999978"], 6, None),
    # Stopped at a prompt.
    ([" Weight  1?", "  1.  2."], 6, None),
    ([" Weight  6?"], 6, None),
])
def test_search_point_is_the_closing_record(lines, nweights, point):
    assert results.last_search_point(lines, nweights) == point


def test_search_point_of_a_transcript_file(tmp_path):
    """Read from the end of the file only: a long search writes megabytes first."""
    path = tmp_path / "console.txt"
    path.write_text(" Weight  6?\n" + "  1.  1.  1.  1.  1.  1.  6400.5  0.1\n" * 2000
                    + "  1.5  1.25  2.5  2.25  1.  0.75\n  6309.21973\n")
    assert results.read_search_point(str(path), 6) == ([1.5, 1.25, 2.5, 2.25, 1.0, 0.75], 6309.21973)
    short = tmp_path / "short.txt"
    short.write_text("  1.  2.  3.  4.  5.  6.  7.  8.  9.\n  5240.8\n")
    assert results.read_search_point(str(short), 9) == ([float(k) for k in range(1, 10)], 5240.8)
