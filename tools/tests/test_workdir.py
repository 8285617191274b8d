import os
import shutil
import subprocess

import pytest

from conftest import REPO
from suite_helpers import EXAMPLE, EXAMPLE_SOURCES, bitfit, program, read

FIXED_INPUTS = sorted(os.listdir(EXAMPLE))


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    """The working directory made from the example's sources."""
    d = tmp_path_factory.mktemp("made") / "wd"
    r = bitfit("workdir", str(d), *EXAMPLE_SOURCES)
    assert r.returncode == 0, r.stderr
    return d, r


def test_example_directory_is_reproduced(made):
    d, _ = made
    for name in FIXED_INPUTS:
        assert read(d / name) == read(os.path.join(EXAMPLE, name)), name


def test_matprep_output_is_the_programs_own(made, tmp_path):
    d, _ = made
    golden = os.path.join(REPO, "tests", "golden", "matprep", "example", "plomadnewdist2.dat")
    assert read(d / "plomadnewdist2.dat") == read(golden)


def test_lists_are_what_codelister_and_padding_make(made, tmp_path):
    d, _ = made
    lines = read(d / "bclist.dat").splitlines()
    assert len(lines) == 65536 * 12
    # Line 1 of the table: 00 01 10 11 at position 1, ... ; records T1 T2 T3 C1 ...
    first = read(d / "bitcodelist.prn").splitlines()[0]
    pieces = [first[k:k + 2] for k in range(0, 24, 2)]
    assert lines[:12] == [" " + pieces[4 * p + n] for n in range(4) for p in range(3)]
    assert lines[8152 * 12:] == [" **"] * ((65536 - 8152) * 12)
    assert len(read(d / "bclist4.dat").splitlines()) == 40000 * 12
    # The programs themselves, where built.
    codelister = program("codelister")
    work = tmp_path / "lists"
    shutil.copytree(EXAMPLE, work)
    subprocess.run([codelister], cwd=work, stdout=subprocess.DEVNULL, check=True)
    for reader, name in (("codescore", "bclist.dat"), ("codeanneal", "bclist4.dat")):
        subprocess.run([os.path.join(REPO, "scripts", "padlist.sh"), reader], cwd=work,
                       stdout=subprocess.DEVNULL, check=True)
        assert read(work / name) == read(d / name), name


def test_report_names_every_file_once(made):
    _, r = made
    named = [line.split(":")[0] for line in r.stdout.splitlines()]
    assert named[:8] == ["ugc.dat", "plomad74100corrected.dat", "plomad74100.dat", "plomadnewdist.dat",
                         "plomadinterrowdist.dat", "plomadnormnegdist.dat", "plomadnormrecipdist.dat",
                         "plomadnewdist2.dat"]
    assert "GONNET1992 (Biopython) as distance 4.5-s" in r.stdout


@pytest.mark.parametrize("args, message", [
    (["--matrix", "plomadnewdist.dat=BLOSUM62:sim"], "plomadnewdist.dat holds a distance matrix"),
    (["--matrix", "plomad74100.dat=BLOSUM62:norm"], "plomad74100.dat holds a similarity matrix"),
    (["--matrix", "other.dat=BLOSUM62"], "other.dat is none of the matrix files"),
    (["--code", "28"], "--ambiguous-stops"),
    (["--code", "99"], "no such table"),
])
def test_faulty_requests_write_nothing(tmp_path, args, message):
    d = tmp_path / "wd"
    r = bitfit("workdir", str(d), "--similarity", "BENNER74", *args)
    assert r.returncode == 2
    assert len(r.stderr.splitlines()) == 1 and message in r.stderr
    assert not d.exists()


def test_driftscore_runs_at_once_in_a_directory_of_another_code(tmp_path):
    driftscore = program("driftscore")
    d = tmp_path / "mito"
    r = bitfit("workdir", str(d), "--code", "2", "--similarity", "BLOSUM62")
    assert r.returncode == 0, r.stderr
    assert "60 sense codons" in r.stdout
    run = subprocess.run([driftscore], cwd=d, input="ugc.dat\n", capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert len(read(d / "seqscoresvdiverged.out").splitlines()) == 6 * 191


def test_matprep_makes_the_same_distance_file(tmp_path):
    matprep = program("matprep")
    d = tmp_path / "b62"
    assert bitfit("workdir", str(d), "--similarity", "BLOSUM62").returncode == 0
    made = read(d / "plomadnewdist2.dat")
    os.remove(d / "plomadnewdist2.dat")
    subprocess.run([matprep], cwd=d, capture_output=True, check=True)
    assert read(d / "plomadnewdist2.dat") == made


@pytest.mark.parametrize("source", ["2", "gc.prt", "tsv", "suite"])
def test_every_kind_of_code_source_gives_the_same_table(tmp_path, source):
    from suite_helpers import CODES, DATA
    if source == "gc.prt":
        source = os.path.join(DATA, "gc-excerpt.prt") + ":2"
    elif source == "tsv":
        rows = [line.split() for line in read(os.path.join(REPO, "tests", "data", "codes", "ncbi02.dat")).splitlines()]
        names, current = [], None
        for (word,) in rows:
            if word in ("*", "end"):
                continue
            if word.islower():
                current = word
            else:
                names.append(f"{word}\t{'*' if current == 'ter' else current}")
        (tmp_path / "mito.tsv").write_text("\n".join(names) + "\n")
        source = str(tmp_path / "mito.tsv")
    elif source == "suite":
        source = os.path.join(CODES, "ncbi02.dat")
    d = tmp_path / "wd"
    r = bitfit("workdir", str(d), "--code", source, "--similarity", "BENNER74")
    assert r.returncode == 0, r.stderr
    assert read(d / "ugc.dat") == read(os.path.join(CODES, "ncbi02.dat"))
