"""`bitfit plot` draws each figure from one results file: the programs' own
files (tests/golden) and the tool's tables."""
import os
import subprocess

import pytest

from conftest import REPO
from bitfit import plots, results

GOLDEN = os.path.join(REPO, "tests", "golden")
BITFIT = os.path.join(REPO, "scripts", "bitfit")


def plot(tmp_path, kind, path, *extra):
    prefix = str(tmp_path / kind)
    r = subprocess.run([BITFIT, "plot", kind, path, "-o", prefix, *extra],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [prefix + ".png", prefix + ".svg"]
    assert os.path.getsize(prefix + ".png") > 1000
    with open(prefix + ".svg") as f:
        return f.read()


@pytest.mark.parametrize("kind, parts, extra, texts", [
    ("codons", ("annealfit6a", "reinject", "sa6fpnewdist.out"), ["--report", "2"],
     ["second base", "first base . third base", "report 2", "G . G", "0.6105"]),
    ("drift", ("driftscore", "seqscoresvdiverged.out"), [],
     ["plomad74100corrected", "plomadinterrowdist", "plomadnormnegdist", "plomadnewdist",
      "plomadnewdist2", "plomadnormrecipdist"]),
    ("drift", ("driftscore2", "seqscoresvdiverged2.out"), [], ["skivet"]),
    ("tune", ("annealtune", "eta_one", "findbestsaparams2.out"), [],
     ["eta = 1", "initial temperature t", "step budget m", "best cost yb", "1024", "2048"]),
])
def test_figure_from_a_result_file(tmp_path, kind, parts, extra, texts):
    svg = plot(tmp_path, kind, os.path.join(GOLDEN, *parts), *extra)
    for t in texts:
        assert t in svg, t


def test_codon_heat_map_is_laid_out_like_the_report(tmp_path):
    """Rows: first base blocks then third base; columns: second base."""
    reports, _ = results.read_report(os.path.join(GOLDEN, "annealfit6a", "reinject",
                                                  "sa6fpnewdist.out"))
    svg = plot(tmp_path, "codons", os.path.join(GOLDEN, "annealfit6a", "reinject",
                                                 "sa6fpnewdist.out"))
    labels = [f"{f} . {t}" for f in "TCAG" for t in "TCAG"]
    positions = [svg.index(f">{label}<") for label in labels]
    assert positions == sorted(positions)
    # The report's first row, T block and third base T: TTT TCT TAT TGT.
    for codon in ("TTT", "TCT", "TAT", "TGT"):
        assert f"{reports[0].codons[codon]:.4f}" in svg


def test_cost_figure_from_runs_table(tmp_path):
    runs = results.Table(["run", "program", "code", "matrix", "replicate", "cost_per_pair"], [
        ["a", "annealfit6s", "standard", "m1", 1, 1.5],
        ["b", "annealfit6s", "standard", "m1", 2, 1.7],
        ["c", "annealfit6s", "vertmito", "m1", 1, 2.0],
        ["d", "driftscore", "standard", "m1", 1, ""],
        ["e", "annealfit6s", "vertmito", "m2", 1, "nan"],
    ])
    path = tmp_path / "runs.tsv"
    with open(path, "w") as f:
        results.write_tsv(runs, f)
    r = subprocess.run([BITFIT, "plot", "cost", str(path), "-o", str(tmp_path / "s")],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    # One figure per program that has costs.
    assert r.stdout.split() == [str(tmp_path / "s-annealfit6s-cost-per-pair.png"),
                                str(tmp_path / "s-annealfit6s-cost-per-pair.svg")]
    svg = (tmp_path / "s-annealfit6s-cost-per-pair.svg").read_text()
    # Median 1.6 of the two replicates, their spread 0.2, and the single run 2.
    for t in ("1.6", "0.2", "(n=2)", "(n=1)", "median over replicates", "vertmito", "m2"):
        assert t in svg, t


def test_plot_refuses_a_file_of_another_kind(tmp_path):
    r = subprocess.run([BITFIT, "plot", "tune", os.path.join(GOLDEN, "driftscore",
                                                            "seqscoresvdiverged.out"),
                        "-o", str(tmp_path / "x")], capture_output=True, text=True)
    assert r.returncode == 2 and r.stderr.count("\n") == 1


def test_gap_figure_from_runs_table_alone(tmp_path):
    """Median and spread of the replicates' relative gaps per code x matrix; a
    program without gaps (driftscore) gets no figure, a gap of inf (optimum 0)
    is left out of its cell."""
    runs = results.Table(["run", "program", "code", "matrix", "replicate", "cost_per_pair", "gap"], [
        ["a", "annealfit6s", "standard", "m1", 1, 1.5, 0.002],
        ["b", "annealfit6s", "standard", "m1", 2, 1.7, 0.008],
        ["c", "annealfit6s", "vertmito", "m1", 1, 2.0, 0.0005],
        ["d", "driftscore", "standard", "m1", 1, "", ""],
        ["e", "stepweigh9", "standard", "m2", 1, 1.4, 0.00025],
        ["f", "stepweigh9", "standard", "m1", 1, 0.0, float("inf")],
    ])
    path = tmp_path / "runs.tsv"
    with open(path, "w") as f:
        results.write_tsv(runs, f)
    r = subprocess.run([BITFIT, "plot", "gap", str(path), "-o", str(tmp_path / "s")],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [str(tmp_path / f"s-{p}-gap.{ext}")
                                for p in ("annealfit6s", "stepweigh9") for ext in ("png", "svg")]
    svg = (tmp_path / "s-annealfit6s-gap.svg").read_text()
    # Median 0.005 and spread 0.006 of the two replicates; the single run 0.0005.
    for t in ("annealfit6s: relative gap of the best cost to the proven optimum", "0.005",
              "0.006", "(n=2)", "0.0005", "(n=1)", "median over replicates",
              "spread (max - min) over replicates", "(best cost - optimum) / optimum", "vertmito"):
        assert t in svg, t
    step = (tmp_path / "s-stepweigh9-gap.svg").read_text()
    assert "0.00025" in step and "inf" not in step


@pytest.mark.parametrize("pair_set, code, scale, label", [
    # The sense forms divide by 61 whatever the code: rescaled to the code's own
    # sense codons. The other forms' figure is a sum over counted partners / 64.
    ("sense", "ugc.dat", 1.0, "over the 61 sense partners"),
    ("sense", "ncbi02.dat", 61 / 60, "over the 60 sense partners"),
    ("sense", "ncbi06.dat", 61 / 63, "over the 63 sense partners"),
    ("neighbour", "ncbi02.dat", 1.0, "/ 64 (all partner codons)"),
    ("pattern", "ncbi06.dat", 1.0, "/ 64 (all partner codons)"),
    ("neighbour-sense", "ncbi02.dat", 1.0, "/ 64 (all partner codons)"),
])
def test_per_codon_divisor_follows_the_code(pair_set, code, scale, label):
    from bitfit.study import read_code_table
    names = read_code_table(os.path.join(REPO, "tests", "data", "codes", code))
    stops = {a + b + c for a in "TCAG" for b in "TCAG" for c in "TCAG"
             if names.get(a + b + c, "ter") == "ter"}
    got_scale, got_label = plots.codon_measure(pair_set, stops)
    assert got_scale == scale and got_label.endswith(label)


def test_stop_codons_are_masked_and_sense_values_scaled(tmp_path):
    reports, _ = results.read_report(os.path.join(GOLDEN, "annealfit6a", "reinject",
                                                  "sa6fpnewdist.out"))
    table = results.codon_table(reports)
    stops = {"TAA", "TAG", "AGA", "AGG"}
    plots.codon_heatmap(table, str(tmp_path / "c"), 1, "t", stops, 61 / 60, "label")
    svg = (tmp_path / "c.svg").read_text()
    assert svg.count(">stop<") == 4
    assert f">{reports[0].codons['TTT'] * 61 / 60:.4f}<" in svg


def png_size(path):
    import struct
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def test_figures_are_drawn_at_150_dpi(tmp_path):
    plot(tmp_path, "drift", os.path.join(GOLDEN, "driftscore", "seqscoresvdiverged.out"))
    width, height = png_size(tmp_path / "drift.png")
    assert width >= 900 and height >= 600   # 6 x 4.2 inches at 150 dpi, less the margins
