import os
import shutil

import pytest

from suite_helpers import EXAMPLE, bitfit


@pytest.fixture
def workdir(tmp_path):
    d = tmp_path / "wd"
    shutil.copytree(EXAMPLE, d)
    return d


def findings(r, level):
    return [line for line in r.stdout.splitlines() if line.startswith(level + " ")]


def test_example_directory_is_clean(workdir):
    r = bitfit("check", str(workdir))
    assert r.returncode == 0, r.stdout
    assert findings(r, "warning") == [] and findings(r, "error") == []
    assert "ok ugc.dat: genetic code table, 61 sense codons, stops: TAA TAG TGA; the standard code" in r.stdout
    assert "note plomadnewdist2.dat: absent; matprep (from plomad74100corrected.dat) makes it" in r.stdout


def replace_with(src):
    def change(d):
        shutil.copy(d / src[0], d / src[1])
    return change


def write(name, text):
    def change(d):
        (d / name).write_text(text)
    return change


def remove(name):
    def change(d):
        os.remove(d / name)
    return change


def short_matrix(d):
    values = (d / "plomadnormnegdist.dat").read_text().split()
    (d / "plomadnormnegdist.dat").write_text(" ".join(values[:399]) + "\n")


def slash_matrix(d):
    values = (d / "plomadnewdist.dat").read_text().split()
    (d / "plomadnewdist.dat").write_text(" ".join(values[:399]) + " /\n")


def code_of_table(table_id):
    def change(d):
        from bitfit import codes
        codes.write_table(codes.from_ncbi(table_id), str(d / "ugc.dat"))
    return change


CASES = [
    # change, status, the one finding that is not ok
    (replace_with(("plomad74100.dat", "plomadnormnegdist.dat")), 1,
     "warning plomadnormnegdist.dat: looks like a similarity matrix, not a distance matrix: the diagonal is "
     "the row maximum in 20 of 20 rows"),
    (replace_with(("plomadinterrowdist.dat", "plomad74100corrected.dat")), 1,
     "warning plomad74100corrected.dat: looks like a distance matrix, not a similarity matrix: the diagonal "
     "is the row minimum in 20 of 20 rows"),
    (remove("plomadinterrowdist.dat"), 2, "error plomadinterrowdist.dat: missing"),
    (remove("ugc.dat"), 2, "error ugc.dat: missing"),
    (short_matrix, 2, "error plomadnormnegdist.dat: holds only 399 of its 400 values"),
    (slash_matrix, 2, "error plomadnewdist.dat: defines only 399 of its 400 values"),
    (write("plomadnormrecipdist.dat", "0.5 x\n"), 2, "error plomadnormrecipdist.dat: 'x' is not a number"),
    (write("plomadnewdist2.dat", "1.0 " * 400), 1,
     "warning plomadnewdist2.dat: is not what matprep makes from plomad74100corrected.dat; run matprep again"),
    (write("ugc.dat", " *\n phe\n TTT\n end\n"), 2, "error ugc.dat: codon TTC is missing"),
    (write("plomadnormnegdist.dat", "0.5 " * 575 + "0.0\n"), 1,
     "warning plomadnormnegdist.dat: holds 576 values (a 24 x 24 matrix?); the programs read the first 400"),
]


@pytest.mark.parametrize("change, status, finding", CASES, ids=[c[2].split(":")[0] + "-" + str(c[1]) for c in CASES])
def test_one_fault_one_line(workdir, change, status, finding):
    change(workdir)
    r = bitfit("check", str(workdir))
    assert r.returncode == status, r.stdout
    assert findings(r, "warning") + findings(r, "error") == [finding]


def test_negative_values_in_a_derived_distance_file(workdir):
    text = (workdir / "plomadinterrowdist.dat").read_text().replace("9.5000", "-9.5000", 1)
    (workdir / "plomadinterrowdist.dat").write_text(text)
    r = bitfit("check", str(workdir))
    assert r.returncode == 1
    assert findings(r, "warning") == [
        "warning plomadinterrowdist.dat: the diagonal is not the row minimum in 1 rows (arg), as a distance's would be",
        "warning plomadinterrowdist.dat: 1 negative values in a distance matrix"]


def test_other_code_is_counted(workdir):
    code_of_table(2)(workdir)
    r = bitfit("check", str(workdir))
    assert r.returncode == 0
    assert ("ok ugc.dat: genetic code table, 60 sense codons, stops: TAA TAG AGA AGG; differs from the "
            "standard code at TGA ter>trp, ATA ile>met, AGA arg>ter, AGG arg>ter") in r.stdout


def test_keystroke_texts_with_the_same_draws_are_flagged(workdir):
    # Only characters 1, 7, 3 and 4 count: "abcdefgh" and "abcdXYgZ" make the same draws.
    r = bitfit("check", str(workdir), "--keys", "abcdefgh", "--keys", "abcdXYgZ", "--keys", "kelvo3ma")
    assert r.returncode == 1
    assert findings(r, "warning") == [
        "warning keys 'abcdefgh', 'abcdXYgZ': the same 98910900 draws each: these runs start alike"]
    assert f"ok keys 'kelvo3ma': {107 * 109 * 108 * 118} draws" in r.stdout
    r = bitfit("check", str(workdir), "--keys", "abc")
    assert r.returncode == 1
    assert findings(r, "warning") == ["warning keys 'abc': shorter than 8 characters; blanks count in their place"]
