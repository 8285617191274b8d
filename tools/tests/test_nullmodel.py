"""`bitfit results null` merges hand-made shards of exactfit --random-codes and
summarises the given code's rank; `bitfit plot null` draws the histogram."""
import os
import subprocess

import pytest

from bitfit import nullmodel
from conftest import REPO
from suite_helpers import DATA

BITFIT = os.path.join(REPO, "scripts", "bitfit")
NULL = os.path.join(DATA, "null")


def shard(name):
    return os.path.join(NULL, name)


def run(*args, cwd=None):
    return subprocess.run([BITFIT, *args], capture_output=True, text=True, cwd=cwd)


def table_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().splitlines()


@pytest.mark.parametrize("given, optima, best, worst, at_or_below", [
    (5.0, [6.0, 7.0], 1, 1, 0),                    # below every random code
    (5.0, [1.0, 2.0], 3, 3, 2),                    # above every random code
    (5.0, [5.0, 5.0, 5.0], 1, 4, 3),               # ties counted both ways
    (5.0, [4.0, 5.0, 6.0, 5.0], 2, 4, 3),
    (5.0, [], 1, 1, 0),
])
def test_rank_with_ties_counted_both_ways(given, optima, best, worst, at_or_below):
    s = nullmodel.summarize(given, optima)
    assert (s.n, s.best_rank, s.worst_rank, s.at_or_below) == (len(optima), best, worst, at_or_below)
    assert s.fraction == (at_or_below / len(optima) if optima else 0.0)


def test_shards_merge_in_index_order_with_the_given_code_once(tmp_path):
    # Given in the wrong order: the merge orders by index.
    out = tmp_path / "null.tsv"
    r = run("results", "null", shard("shard-6-9.tsv"), shard("shard-1-5.tsv"), "-o", str(out))
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    lines = table_lines(out)
    one, two = table_lines(shard("shard-1-5.tsv")), table_lines(shard("shard-6-9.tsv"))
    assert lines[0] == one[0] == "index\tpermutation\tcoding\toptimum\tw1"
    assert lines[1] == one[1] == two[1] and lines[1].startswith("0\t")
    # Every random code's line as its shard had it; each shard's own summary left out.
    assert lines[2:-1] == one[2:-1] + two[2:-1]
    assert [int(line.split("\t")[0]) for line in lines[1:-1]] == list(range(10))
    # Optima 1300 1200.5 1100.25 1500 1250 1199.75 1600 1200.5 1400 against 1200.5:
    # two below, two tied.
    assert lines[-1] == "# N=9\tbest_rank=3\tworst_rank=5\tat_or_below=4\tfraction_at_or_below=0.444444"
    # The same table from the function the study calls, and on standard output.
    assert nullmodel.merge([shard("shard-1-5.tsv"), shard("shard-6-9.tsv")]).text() == out.read_text()
    assert run("results", "null", shard("shard-1-5.tsv"), shard("shard-6-9.tsv")).stdout == out.read_text()


def test_one_shard_alone_is_a_table_too(tmp_path):
    out = tmp_path / "one.tsv"
    assert run("results", "null", shard("shard-1-5.tsv"), "-o", str(out)).returncode == 0
    assert table_lines(out)[-1] == ("# N=5\tbest_rank=2\tworst_rank=3\tat_or_below=2\t"
                                    "fraction_at_or_below=0.4")


BAD = [
    (["overlapping-5-7.tsv"], "overlapping-5-7.tsv: indices 5 to 7 overlap those of {d}/shard-1-5.tsv (1 to 5); "
     "expected shards of disjoint ranges"),
    (["gap-11-12.tsv"], "gap-11-12.tsv: indices 11 to 12 leave out 10 ({d}/shard-6-9.tsv ends at 9); "
     "expected contiguous ranges"),
    (["other-given-10-11.tsv"], "other-given-10-11.tsv: its index-0 line differs from that of "
     "{d}/shard-1-5.tsv; expected shards of one code x matrix"),
    (["hole-10-12.tsv"], "hole-10-12.tsv: no line of index 11 between 10 and 12; expected one contiguous "
     "range of indices"),
    (["no-given-10-11.tsv"], "no-given-10-11.tsv: no line of index 0; expected the given code's line in "
     "every shard"),
    (["bad-optimum-10.tsv"], "bad-optimum-10.tsv: line 3, column optimum: 'n/a' is not a number; expected a "
     "decimal number"),
]


@pytest.mark.parametrize("extra, message", BAD, ids=[b[0][0] for b in BAD])
def test_bad_shards_are_refused_naming_the_file(tmp_path, extra, message):
    out = tmp_path / "null.tsv"
    r = run("results", "null", shard("shard-1-5.tsv"), shard("shard-6-9.tsv"), *[shard(e) for e in extra],
            "-o", str(out))
    assert r.returncode == 2 and r.stdout == ""
    assert r.stderr.splitlines() == [f"bitfit results: {NULL}/" + message.format(d=NULL)]
    assert not out.exists()


def test_a_missing_first_range_is_refused(tmp_path):
    r = run("results", "null", shard("shard-6-9.tsv"), "-o", str(tmp_path / "x.tsv"))
    assert r.returncode == 2
    assert r.stderr.splitlines() == [f"bitfit results: {NULL}/shard-6-9.tsv: indices 6 to 9 leave out 1 to 5 "
                                     "(random codes start at 1); expected contiguous ranges"]


def test_histogram_marks_the_given_code(tmp_path):
    merged = tmp_path / "null.tsv"
    assert run("results", "null", shard("shard-1-5.tsv"), shard("shard-6-9.tsv"), "-o", str(merged)).returncode == 0
    prefix = str(tmp_path / "fig")
    r = run("plot", "null", str(merged), "-o", prefix)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [prefix + ".png", prefix + ".svg"]
    from PIL import Image
    with Image.open(prefix + ".png") as im:
        assert min(im.info["dpi"]) >= 150
    svg = open(prefix + ".svg", encoding="utf-8").read()
    for text in ("N = 9 random codes; rank of the given code 3 to 5 of 10; percentile 44.4",
                 "optimum (exact minimum of the cost)", "random codes", "given code (1200.5)"):
        assert text in svg, text


def test_plot_of_a_bad_table_is_one_line(tmp_path):
    r = run("plot", "null", shard("no-given-10-11.tsv"), "-o", str(tmp_path / "fig"))
    assert r.returncode == 2
    assert r.stderr.splitlines() == [f"bitfit plot: {NULL}/no-given-10-11.tsv: no line of index 0; expected "
                                     "the given code's line in every shard"]
    assert os.listdir(tmp_path) == []
