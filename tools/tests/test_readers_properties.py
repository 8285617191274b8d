"""Random matrices written in each input format read back to the same 400
values, whatever the order of the labels and the extra labels a source has.

Bounded for CI by the profile "readers-ci" (a fixed example count, derandomized,
a deadline); BITFIT_READERS_PROFILE=readers-deep runs many more examples."""
import os
import tempfile
from datetime import timedelta

import numpy as np
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

from bitfit import matrices, suiteformat
from bitfit.aminoacids import LETTERS, NAMES

# No example database: the tests write nothing into the checkout.
settings.register_profile("readers-ci", max_examples=30, deadline=timedelta(seconds=5), derandomize=True,
                          database=None,
                          suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
settings.register_profile("readers-deep", max_examples=2000, deadline=None, database=None,
                          suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large])
PROFILE = settings(parent=settings.get_profile(os.environ.get("BITFIT_READERS_PROFILE", "readers-ci")))
EXTRA_LABELS = ["B", "Z", "X", "*"]


@st.composite
def labelled_matrices(draw, symmetric=False):
    """(texts[x][y] of the 20 x 20 values in the suite's order, the order in
    which a source lists its labels, extra labels among them)."""
    decimals = draw(st.integers(0, 3))
    ints = draw(st.lists(st.integers(-999999, 999999), min_size=400, max_size=400))
    texts = [[f"{ints[20 * x + y] / 10 ** decimals:.{decimals}f}" for y in range(20)] for x in range(20)]
    if symmetric:
        texts = [[texts[min(x, y)][max(x, y)] for y in range(20)] for x in range(20)]
    order = draw(st.permutations(range(20)))
    extras = draw(st.lists(st.sampled_from(EXTRA_LABELS), unique=True))
    places = draw(st.lists(st.integers(0, 20), min_size=len(extras), max_size=len(extras)))
    labels = [LETTERS[i] for i in order]
    for label, place in zip(extras, places):
        labels.insert(place, label)
    return texts, labels, decimals


def value(texts, labels, a, b):
    """The text of the cell (row a, column b) of a source: its value, or a
    filler for the extra labels."""
    if a in LETTERS and b in LETTERS:
        return texts[LETTERS.index(a)][LETTERS.index(b)]
    return "-7"


def expected(texts):
    return np.array([[float(t) for t in row] for row in texts])


def read_back(name, text, source=lambda path: path):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return matrices.from_source(source(path)).s


@PROFILE
@given(labelled_matrices())
def test_blast_format(m):
    texts, labels, _ = m
    lines = ["# random matrix", "  " + " ".join(labels)]
    lines += [a + " " + " ".join(value(texts, labels, a, b) for b in labels) for a in labels]
    assert np.array_equal(read_back("m.mat", "\n".join(lines) + "\n"), expected(texts))


@PROFILE
@given(labelled_matrices(), st.sampled_from([",", "\t"]), st.booleans(), st.booleans())
def test_csv_and_tsv(m, delimiter, names, corner):
    texts, labels, _ = m
    shown = {label: NAMES[LETTERS.index(label)].capitalize() if names and label in LETTERS else label
             for label in labels}
    lines = [delimiter.join(([""] if corner else []) + [shown[b] for b in labels])]
    lines += [delimiter.join([shown[a]] + [value(texts, labels, a, b) for b in labels]) for a in labels]
    name = "m.csv" if delimiter == "," else "m.tsv"
    assert np.array_equal(read_back(name, "\n".join(lines) + "\n"), expected(texts))


def aaindex(accession, rows, cols, lines):
    return "\n".join([f"H {accession}", "D random matrix", f"M rows = {rows}, cols = {cols}", *lines, "//"]) + "\n"


@PROFILE
@given(labelled_matrices(), labelled_matrices(symmetric=True))
def test_aaindex2_square_and_lower_triangle(square, symmetric):
    texts, labels, _ = square
    letters = "".join(label for label in labels if label != "*")
    full = aaindex("RAND000001", letters, letters,
                   ["  " + " ".join(value(texts, labels, a, b) for b in letters) for a in letters])
    texts2, labels2, _ = symmetric
    letters2 = "".join(label for label in labels2 if label != "*")
    lower = aaindex("RAND000002", letters2, letters2,
                    ["  " + " ".join(value(texts2, labels2, a, b) for b in letters2[:k + 1])
                     for k, a in enumerate(letters2)])
    text = full + lower
    assert np.array_equal(read_back("aa.txt", text, lambda p: p + ":RAND000001"), expected(texts))
    assert np.array_equal(read_back("aa.txt", text, lambda p: p + ":RAND000002"), expected(texts2))


@PROFILE
@given(labelled_matrices())
def test_the_suites_own_file(m):
    texts, _, decimals = m
    s = expected(texts)
    written = matrices.matrix_text(s, decimals)
    r = suiteformat.read_matrix_values(written)
    assert r.bad is None and not r.extra
    # Value number y*20 + x of the file is element (x, y).
    assert r.values == [s[x, y] for y in range(20) for x in range(20)]
    assert max(len(line) for line in written.splitlines()) < 1048576
