import os
import random

import numpy as np
import pytest
from Bio.Align import substitution_matrices

from bitfit import matrices
from bitfit.aminoacids import LETTERS, NAMES
from suite_helpers import DATA, EXAMPLE, bitfit, read

AAINDEX = os.path.join(DATA, "aaindex2-excerpt.txt")
ORDER_NCBI = "ARNDCQEGHILKMFPSTWYV"


def blast_file(path, name, letters):
    """Biopython's matrix `name` written in BLAST's format with the rows and
    columns in the order of `letters`."""
    m = substitution_matrices.load(name)
    lines = ["# test copy of " + name, "   " + "  ".join(f"{c:>4}" for c in letters)]
    lines += [f"{a} " + "  ".join(f"{m[a][c]:4g}" for c in letters) for a in letters]
    path.write_text("\n".join(lines) + "\n")
    return str(path)


def csv_file(path, name, delimiter=",", lower=False):
    """Biopython's matrix with three-letter labels, in reversed suite order;
    the cells above the diagonal left empty for a lower triangle."""
    m = substitution_matrices.load(name)
    order = list(range(19, -1, -1))
    lines = [delimiter.join([""] + [NAMES[i].capitalize() for i in order])]
    lines += [delimiter.join([NAMES[i].upper()] + [f"{m[LETTERS[i]][LETTERS[j]]:g}" if not lower or k <= r else ""
                                                   for k, j in enumerate(order)]) for r, i in enumerate(order)]
    path.write_text("\n".join(lines) + "\n")
    return str(path)


def test_one_matrix_through_every_input_format(tmp_path):
    shuffled = list(ORDER_NCBI)
    random.Random(7).shuffle(shuffled)
    sources = {
        "biopython": "BENNER74",
        "blast": blast_file(tmp_path / "benner74.mat", "BENNER74", "".join(shuffled)),
        "aaindex": f"{AAINDEX}:TEST000074",
        "csv": csv_file(tmp_path / "benner74.csv", "BENNER74"),
        "tsv": csv_file(tmp_path / "benner74.tsv", "BENNER74", "\t"),
        "csv lower triangle": csv_file(tmp_path / "lower.csv", "BENNER74", lower=True),
    }
    bio = substitution_matrices.load("BENNER74")
    expected = np.array([[bio[a][b] for b in LETTERS] for a in LETTERS])
    texts = set()
    for kind, source in sources.items():
        m = matrices.from_source(source)
        assert np.array_equal(m.s, expected), kind
        out = tmp_path / f"{kind}.dat"
        r = bitfit("matrix", source, "-o", str(out))
        assert r.returncode == 0, r.stderr
        texts.add(read(out))
    # The same 400 values in the same text: the example similarity matrix.
    assert texts == {read(os.path.join(EXAMPLE, "plomad74100.dat"))}


def test_square_aaindex_record_by_accession():
    bio = substitution_matrices.load("BLOSUM62")
    m = matrices.from_source(f"{AAINDEX}:TEST000062")
    assert m.s[LETTERS.index("W"), LETTERS.index("W")] == 11
    assert np.array_equal(m.s, np.array([[bio[a][b] for b in LETTERS] for a in LETTERS]))
    with pytest.raises(matrices.MatrixError, match="no AAindex record NOPE"):
        matrices.from_source(f"{AAINDEX}:NOPE")
    with pytest.raises(matrices.MatrixError, match="2 AAindex records"):
        matrices.from_source(f"aaindex:{AAINDEX}")


def test_a_24_by_24_matrix_gives_its_20_by_label(tmp_path):
    # BLOSUM62 carries B, Z, X and * too; shuffled so that no position is right by chance.
    bio = substitution_matrices.load("BLOSUM62")
    letters = list(bio.alphabet)
    assert len(letters) == 24
    random.Random(3).shuffle(letters)
    m = matrices.from_source(blast_file(tmp_path / "b62.mat", "BLOSUM62", "".join(letters)))
    for x, a in enumerate(LETTERS):
        for y, b in enumerate(LETTERS):
            assert m.s[x, y] == bio[a][b]


@pytest.mark.parametrize("drop", ["W", "A", "V"])
def test_a_matrix_missing_one_amino_acid_is_refused_naming_it(tmp_path, drop):
    letters = ORDER_NCBI.replace(drop, "")
    path = blast_file(tmp_path / "m19.mat", "BLOSUM62", letters)
    name = NAMES[LETTERS.index(drop)]
    with pytest.raises(matrices.MatrixError, match=rf"{drop} \({name}\)"):
        matrices.from_source(path)
    out = tmp_path / "out.dat"
    r = bitfit("matrix", path, "-o", str(out))
    assert r.returncode == 2
    assert len(r.stderr.splitlines()) == 1 and f"{drop} ({name})" in r.stderr
    assert not out.exists()


def test_numbers_without_labels_are_refused(tmp_path):
    # A 24 x 24 BLAST matrix with its letters stripped: never taken by position.
    m = substitution_matrices.load("BLOSUM62")
    (tmp_path / "bare.txt").write_text(
        "\n".join(" ".join(f"{m[a][b]:g}" for b in m.alphabet) for a in m.alphabet) + "\n")
    r = bitfit("matrix", str(tmp_path / "bare.txt"), "-o", str(tmp_path / "x.dat"))
    assert r.returncode == 2
    assert "numbers without amino-acid labels" in r.stderr and len(r.stderr.splitlines()) == 1
    assert not (tmp_path / "x.dat").exists()


def test_asymmetric_matrix_element_and_summary(tmp_path):
    # s(arg, ala) = 2 and s(ala, arg) = 1: the row is the first amino acid.
    lines = [",".join([""] + list(LETTERS))]
    for a in LETTERS:
        lines.append(",".join([a] + ["2" if (a, b) == ("R", "A") else "1" if (a, b) == ("A", "R") else "0"
                                     for b in LETTERS]))
    (tmp_path / "asym.csv").write_text("\n".join(lines) + "\n")
    out = tmp_path / "asym.dat"
    r = bitfit("matrix", str(tmp_path / "asym.csv"), "-o", str(out), "-t", "10-s")
    assert r.returncode == 0, r.stderr
    values = [float(v) for v in read(out).split()]
    # Value number 1 of the file is element (2, 1): first codon arg, second ala.
    assert values[1] == 10 - 2 and values[20] == 10 - 1 and values[0] == 10
    assert r.stdout.count("\n") == 1
    assert "asymmetric pairs: 1 of 190 (largest difference 1, ala/arg)" in r.stdout


@pytest.mark.parametrize("transform, element", [
    ("sim", lambda s, x, y: s[x, y]),
    ("4.5-s", lambda s, x, y: 4.5 - s[x, y]),
    ("11.25-s", lambda s, x, y: 11.25 - s[x, y]),
    ("norm", lambda s, x, y: (s.max() - s[x, y]) / (s.max() - s.min())),
    ("rowdist", lambda s, x, y: np.sqrt(sum((s[x, k] - s[y, k]) ** 2 for k in range(20)))),
])
def test_transforms_element_by_element(transform, element):
    m = matrices.from_source("BLOSUM62")
    t = matrices.parse_transform(transform)
    values = t.apply(m)
    for x in range(20):
        for y in range(20):
            assert values[x, y] == pytest.approx(element(m.s, x, y), abs=1e-12)
    written = [float(v) for v in matrices.matrix_text(values, t.default_decimals(m)).split()]
    assert written == pytest.approx([element(m.s, x, y) for y in range(20) for x in range(20)],
                                    abs=0.5 * 10 ** -t.default_decimals(m))


def test_reciprocal_transform_largest_value_is_one():
    m = matrices.from_source("BLOSUM62")
    values = matrices.parse_transform("recip").apply(m)
    q = 1 / (m.s - m.s.min() + 1)
    assert values.max() == 1.0
    assert np.allclose(values, q / q.max())


def test_unknown_transform_and_source_are_refused(tmp_path):
    r = bitfit("matrix", "BLOSUM62", "-o", str(tmp_path / "x.dat"), "-t", "s-4.5")
    assert r.returncode == 2 and "unknown transform 's-4.5'" in r.stderr
    r = bitfit("matrix", "NOSUCH99", "-o", str(tmp_path / "x.dat"))
    assert r.returncode == 2 and "no matrix of that name" in r.stderr
    assert not (tmp_path / "x.dat").exists()
