"""Faulty inputs through the real `bitfit` command: each is refused with status
2 and one line naming the file, the line or record and what was expected, and
nothing outside the working directory is created, changed or removed."""
import hashlib
import os
import resource
import shutil
import subprocess

import pytest
from Bio.Align import substitution_matrices

from bitfit import inputs
from bitfit.aminoacids import LETTERS
from conftest import REPO
from suite_helpers import DATA, EXAMPLE

BITFIT = os.path.join(REPO, "scripts", "bitfit")
CODINGS = os.path.join(EXAMPLE, "bitcodelist.prn")


# --- inputs written into the working directory --------------------------------

def labelled_csv(cell=lambda a, b: "1", extra_rows=()):
    header = "," + ",".join(LETTERS)
    rows = [a + "," + ",".join(cell(a, b) for b in LETTERS) for a in LETTERS]
    return "\n".join([header, *rows, *extra_rows]) + "\n"


def blast(drop_row=None, short_row=None):
    m = substitution_matrices.load("BLOSUM62")
    lines = ["# BLOSUM62, 20 amino acids", "   " + "  ".join(LETTERS)]
    for a in LETTERS:
        if a == drop_row:
            continue
        lines.append(f"{a} 1 2" if a == short_row else a + " " + " ".join(f"{m[a][b]:g}" for b in LETTERS))
    return "\n".join(lines) + "\n"


def aaindex_with(word):
    with open(os.path.join(DATA, "aaindex2-excerpt.txt"), encoding="latin-1") as f:
        lines = f.read().split("\n")
    # Line 9 is the first matrix row of TEST000062; its third value becomes `word`.
    cells = lines[8].split()
    cells[2] = word
    lines[8] = "   " + "   ".join(cells)
    return "\n".join(lines)


def codings_with(line):
    with open(CODINGS, encoding="latin-1") as f:
        good = f.read().splitlines()[:3]
    return "\n".join(good + [line] + good[:1]) + "\n"


def example_with(name, text):
    """The example working directory (as wd/) with one file replaced."""
    def make(work):
        shutil.copytree(EXAMPLE, work / "wd")
        (work / "wd" / name).write_text(text)
    return make


def files(**contents):
    def make(work):
        for name, text in contents.items():
            path = work / name.replace("_", ".")
            if isinstance(text, bytes):
                path.write_bytes(text)
            else:
                path.write_text(text)
    return make


NINES = "9" * 400
FIVE_THOUSAND = "1" * 5000
TRANSFORM_REFUSED = "expected finite values of size below 3.4028235e+38, which the programs read in single precision"

# (id, inputs, arguments, stream, the lines expected there)
FAULTS = [
    ("norm of a constant matrix", files(const_csv=labelled_csv()),
     ["matrix", "csv:const.csv", "-o", "out.dat", "-t", "norm"], "stderr",
     ["bitfit matrix: const.csv: transform norm gives nan for A/A (ala/ala); the source's values are all "
      f"equal; {TRANSFORM_REFUSED}"]),
    ("A-s with a 400-digit A", files(),
     ["matrix", "BLOSUM62", "-o", "out.dat", "-t", NINES + "-s"], "stderr",
     [f"bitfit matrix: BLOSUM62 (Biopython): transform {'9' * 40}...{'9' * 6}-s (402 characters) gives inf "
      f"for A/A (ala/ala); {TRANSFORM_REFUSED}"]),
    ("similarity of 1e308", files(big_csv=labelled_csv(lambda a, b: "1e308" if a == b == "R" else "1")),
     ["matrix", "big.csv", "-o", "out.dat"], "stderr",
     [f"bitfit matrix: big.csv: transform sim gives 1e+308 for R/R (arg/arg); {TRANSFORM_REFUSED}"]),
    ("similarity that rounds to a single-precision infinity",
     files(edge_csv=labelled_csv(lambda a, b: "-3.40282357e38" if (a, b) == ("V", "Y") else "1")),
     ["matrix", "edge.csv", "-o", "out.dat", "-t", "0-s"], "stderr",
     [f"bitfit matrix: edge.csv: transform 0-s gives 3.40282e+38 for V/Y (val/tyr); {TRANSFORM_REFUSED}"]),
    ("BLAST row with 2 of its 20 values", files(short_mat=blast(short_row="K")),
     ["matrix", "short.mat", "-o", "out.dat"], "stderr",
     ["bitfit matrix: short.mat: line 14: row K holds 2 values; expected 20, one for each column of the "
      "header line"]),
    ("BLAST file missing a row", files(missing_mat=blast(drop_row="K")),
     ["matrix", "missing.mat", "-o", "out.dat"], "stderr",
     ["bitfit matrix: missing.mat: no row for K (lys); a matrix must name all 20 amino acids"]),
    ("CSV with a duplicate row label", files(dup_csv=labelled_csv(extra_rows=["A," + ",".join(["2"] * 20)])),
     ["matrix", "dup.csv", "-o", "out.dat"], "stderr",
     ["bitfit matrix: dup.csv: line 22: a second row for A (ala), the first at line 2; expected one row "
      "per amino acid"]),
    ("CSV with a header and no rows", files(header_csv="," + ",".join(LETTERS) + "\n"),
     ["matrix", "header.csv", "-o", "out.dat"], "stderr",
     ["bitfit matrix: header.csv: line 1: a header line and no rows after it; expected one line per row: "
      "its label and its values"]),
    ("CSV that is not UTF-8", files(latin_csv=labelled_csv().replace("\nA,1,", "\nA,\xff,").encode("latin-1")),
     ["matrix", "latin.csv", "-o", "out.dat"], "stderr",
     ["bitfit matrix: latin.csv: line 2: byte 0xff at column 3; expected UTF-8 text"]),
    ("AAindex value that is no number", files(aa_txt=aaindex_with("x")),
     ["matrix", "aa.txt:TEST000062", "-o", "out.dat"], "stderr",
     ["bitfit matrix: aa.txt: line 9: 'x' is not a number; expected a decimal number"]),
    ("AAindex value that is not a decimal number", files(aa_txt=aaindex_with("nan")),
     ["matrix", "aa.txt:TEST000062", "-o", "out.dat"], "stderr",
     ["bitfit matrix: aa.txt: line 9: 'nan' is not a number; expected a decimal number"]),
    ("code with a 5000-digit number", files(),
     ["code", FIVE_THOUSAND, "-o", "ugc.dat"], "stderr",
     [f"bitfit code: NCBI table {'1' * 40}...{'1' * 8} (5000 characters): no such table; expected a "
      "table id of a few digits"]),
    ("codings with a line that is not a coding", files(codes_prn=codings_with("XYZ")),
     ["workdir", "wd", "--similarity", "BLOSUM62", "--codings", "codes.prn"], "stderr",
     ["bitfit workdir: codes.prn: line 4: 'XYZ'; expected a coding of 24 bits (0 or 1), one per line"]),
    ("codings with an empty line", files(codes_prn=codings_with("")),
     ["workdir", "wd", "--similarity", "BLOSUM62", "--codings", "codes.prn"], "stderr",
     ["bitfit workdir: codes.prn: line 4: ''; expected a coding of 24 bits (0 or 1), one per line"]),
    ("check: 600,000 values on one line",
     example_with("plomadnormnegdist.dat", " ".join(["0.5"] * 600000) + "\n"),
     ["check", "wd"], "errors",
     ["error plomadnormnegdist.dat: line 1 is longer than 1048576 characters; the programs refuse a "
      "record over 1 MiB"]),
    ("check: a code table line over the bound",
     example_with("ugc.dat", " *\n" + "x" * 1048577 + "\n"),
     ["check", "wd"], "errors",
     ["error ugc.dat: line 2: longer than 1048576 characters; expected a record of at most 1048576 "
      "characters, as the programs read"]),
    ("results of /dev/zero", files(),
     ["results", "fit", "/dev/zero"], "stderr",
     ["bitfit results: /dev/zero: line 1: longer than 1048576 characters; expected a record of at most "
      "1048576 characters, as the programs read"]),
    ("plot of /dev/zero", files(),
     ["plot", "tune", "/dev/zero", "-o", "fig"], "stderr",
     ["bitfit plot: /dev/zero: line 1: longer than 1048576 characters; expected a record of at most "
      "1048576 characters, as the programs read"]),
    ("tune record with a field that is no number",
     files(tune_out="0.010000   1024.0     16.0 1.000000  9.43518 10.47222  6.77777  8.17593 10.47222 "
                    "11.08333  abcdefghijk\n"),
     ["results", "tune", "tune.out"], "stderr",
     ["bitfit results: tune.out: line 1: 'abcdefghijk' is not a number; expected a real"]),
    ("source name with control bytes", files(),
     ["matrix", "no\x1bsuch\nfile", "-o", "out.dat"], "stderr",
     ["bitfit matrix: no\\x1bsuch\\nfile: no such file, and no matrix of that name in Biopython ("
      + " ".join(substitution_matrices.load()) + ")"]),
    ("argument with control bytes", files(),
     ["matrix", "BLOSUM62", "-o", "out.dat", "a\nb\x1b"], "stderr",
     ["usage: bitfit [-h] COMMAND ...", "bitfit: error: unrecognized arguments: a\\nb\\x1b"]),
    ("argument that is not UTF-8", files(),
     ["code", b"t\xffble", "-o", "ugc.dat"], "stderr",
     ["bitfit code: t\\xffble: no such file, and not an NCBI table number"]),
    ("check of a directory named with control bytes", files(),
     ["check", "w\x1b[2Jd\nx", "--keys", "aaaaaaaa\nb"], "errors",
     ["error w\\x1b[2Jd\\nx: no such directory"]),
]


def listing(root, skip):
    """Every file and folder under root (but skip) with its size, time and digest."""
    out = []
    for folder, dirs, names in os.walk(root):
        dirs[:] = sorted(d for d in dirs if os.path.join(folder, d) != str(skip))
        for name in sorted(dirs + names):
            path = os.path.join(folder, name)
            st = os.lstat(path)
            digest = ""
            if os.path.isfile(path) and not os.path.islink(path):
                with open(path, "rb") as f:
                    digest = hashlib.sha256(f.read()).hexdigest()
            out.append((os.path.relpath(path, root), st.st_mode, st.st_size, st.st_mtime_ns, digest))
    return out


def bounded_memory():
    # A reader that grows without bound fails here instead of taking the machine.
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))


@pytest.mark.parametrize("name, make, args, stream, expected", FAULTS, ids=[f[0] for f in FAULTS])
def test_a_fault_is_one_line_and_touches_nothing_outside(tmp_path, name, make, args, stream, expected):
    work = tmp_path / "work"
    work.mkdir()
    sentinel = tmp_path / "sentinel"
    sentinel.mkdir()
    (sentinel / "ugc.dat").write_text("kept\n")
    (sentinel / "out.dat").write_text("kept\n")
    make(work)
    inside = sorted(os.listdir(work))
    before = listing(tmp_path, work)
    r = subprocess.run([BITFIT, *args], cwd=work, capture_output=True, timeout=120,
                       preexec_fn=bounded_memory)
    out, err = r.stdout.decode("utf-8"), r.stderr.decode("utf-8")
    assert r.returncode == 2, (out, err)
    if stream == "stderr":
        assert err.splitlines() == expected
        assert out == ""
    else:
        assert [line for line in out.splitlines() if line.startswith("error ")] == expected
        assert err == ""
    assert listing(tmp_path, work) == before
    assert sorted(os.listdir(work)) == inside    # a refused request writes nothing


@pytest.mark.parametrize("value, fits", [
    (3.4028234e38, True), (-3.4028234e38, True), (3.4028235e38, False), (-3.4028235e38, False),
    (3.40282357e38, False), (1e39, False), (float("inf"), False), (float("nan"), False),
    (1e-50, True), (0.0, True),
])
def test_single_precision_bound(value, fits):
    assert inputs.fits_single(value) is fits


@pytest.mark.parametrize("text, shown", [
    ("plain text, blanks", "plain text, blanks"),
    ("a\nb", "a\\nb"),
    ("\x1b[31mred\r\t", "\\x1b[31mred\\r\\t"),
    ("\x7f\x85\u2028", "\\x7f\\x85\\u2028"),
    ("t\udcffble", "t\\xffble"),       # a byte that was no UTF-8 on the command line
    ("ala/ärg", "ala/ärg"),
])
def test_control_characters_are_shown_escaped(text, shown):
    assert inputs.shown(text) == shown


def test_a_long_record_is_refused_within_one_record_of_memory(tmp_path):
    # A record exactly at the bound is read; one character more is refused, naming its line.
    path = tmp_path / "records"
    path.write_bytes(b"a\n" + b"b" * inputs.RECORD_LIMIT + b"\n" + b"c" * (inputs.RECORD_LIMIT + 1) + b"\nd\n")
    read = []
    with pytest.raises(inputs.InputError, match=rf"^{path}: line 3: longer than 1048576 characters"):
        for number, text in inputs.numbered_lines(str(path)):
            read.append((number, len(text)))
    assert read == [(1, 1), (2, inputs.RECORD_LIMIT)]


def long_line_after(name):
    def change(work):
        shutil.copytree(EXAMPLE, work)
        with open(work / name, "a", encoding="latin-1") as f:
            f.write("#" * (inputs.RECORD_LIMIT + 1) + "\n")
    return change


@pytest.mark.parametrize("change", [
    # The programs read a matrix up to its 400th value's record, a code table up to " end".
    long_line_after("plomadnormnegdist.dat"),
    long_line_after("ugc.dat"),
], ids=["after the matrix values", "after the code table's end"])
def test_a_long_record_the_programs_never_read_is_no_error(tmp_path, change):
    change(tmp_path / "wd")
    r = subprocess.run([BITFIT, "check", str(tmp_path / "wd")], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout
    assert "1048576" not in r.stdout
