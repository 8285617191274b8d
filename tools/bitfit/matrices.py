"""Amino-acid matrices: read from Biopython's matrices, BLAST-format files,
AAindex2 records and labelled CSV/TSV tables; take the 20 amino acids by
their labels; write the suite's 400-value matrix files under an explicit
transform.

In memory a matrix is a 20 x 20 array `s` in the suite's amino-acid order,
s[x, y] = the source's row x, column y. The suite's element (x, y) is value
number y*20 + x of its file (first index fastest), so the file's line y holds
the source's column y."""
from __future__ import annotations

import csv
import math
import os
import re
from dataclasses import dataclass

import numpy as np

from bitfit.aminoacids import LETTERS, NAMES, name_of_label
from bitfit.inputs import abridged, decimal, fits_single, numbered_lines, shown
from bitfit.workfiles import refusals


class MatrixError(ValueError):
    """A matrix source that does not give the 20 x 20 values."""


@dataclass
class Matrix:
    s: np.ndarray     # 20 x 20, float64, suite order, s[x, y] = row x, column y
    source: str       # what it was read from, for messages

    def decimals(self) -> int:
        """The fewest decimals (at most 6) that write every value exactly."""
        for d in range(7):
            if np.all(np.abs(np.round(self.s, d) - self.s) < 1e-9):
                return d
        return 6


def select(rows: list[str], cols: list[str], values, source: str, where: str | None = None,
           row_lines: list[int] | None = None) -> Matrix:
    """Takes the 20 amino acids out of a labelled matrix by their labels
    (one-letter codes or three-letter names); other labels (B, Z, X, *) are
    left out. A label missing from the rows or the columns, or given twice,
    is refused, named. `where` names the file in messages (default: the
    source), `row_lines` the file line of each row."""
    where = where or source
    values = np.asarray(values, dtype=float)

    def place(k: int) -> str:
        return f"{where}: line {row_lines[k]}" if row_lines else f"{where}: row {k + 1}"

    where_row: dict[str, int] = {}
    where_col: dict[str, int] = {}
    for k, label in enumerate(rows):
        name = name_of_label(label)
        if name in NAMES:
            if name in where_row:
                first = row_lines[where_row[name]] if row_lines else where_row[name] + 1
                raise MatrixError(f"{place(k)}: a second row for {LETTERS[NAMES.index(name)]} ({name}), "
                                  f"the first at {'line' if row_lines else 'row'} {first}; "
                                  "expected one row per amino acid")
            where_row[name] = k
    for k, label in enumerate(cols):
        name = name_of_label(label)
        if name in NAMES:
            if name in where_col:
                raise MatrixError(f"{where}: a second column for {LETTERS[NAMES.index(name)]} ({name}) "
                                  f"(columns {where_col[name] + 1} and {k + 1}); expected one column per "
                                  "amino acid")
            where_col[name] = k
    for found, what in ((where_row, "row"), (where_col, "column")):
        missing = [f"{LETTERS[i]} ({n})" for i, n in enumerate(NAMES) if n not in found]
        if missing:
            raise MatrixError(f"{where}: no {what} for {', '.join(missing)}; "
                              "a matrix must name all 20 amino acids")
    ri = [where_row[n] for n in NAMES]
    ci = [where_col[n] for n in NAMES]
    s = values[np.ix_(ri, ci)]
    if not np.all(np.isfinite(s)):
        x, y = map(int, np.argwhere(~np.isfinite(s))[0])
        raise MatrixError(f"{place(ri[x])}: no value for {LETTERS[x]}/{LETTERS[y]} ({NAMES[x]}/{NAMES[y]}); "
                          "expected a number")
    return Matrix(s, source)


def biopython_names() -> list[str]:
    from Bio.Align import substitution_matrices
    return substitution_matrices.load()


def from_biopython(name: str) -> Matrix:
    from Bio.Align import substitution_matrices
    if name.upper() not in biopython_names():
        raise MatrixError(f"{name}: no such file, and no matrix of that name in Biopython "
                          f"({' '.join(biopython_names())})")
    m = substitution_matrices.load(name.upper())
    labels = list(m.alphabet)
    return select(labels, labels, np.array(m), f"{name.upper()} (Biopython)")


def _cell(text: str, where: str) -> float:
    """A value of a source: a decimal number, or a missing value (empty, '-', 'NA')."""
    return math.nan if text in ("", "-", "NA") else decimal(text, where)


def from_blast(path: str) -> Matrix:
    """A square matrix in BLAST's text format: '#' comments, a line of column
    labels, then one line per row: its label and one value per column."""
    header: list[str] | None = None
    rows: list[str] = []
    lines: list[int] = []
    values: list[list[float]] = []
    for number, line in numbered_lines(path):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if header is None:
            if all(re.fullmatch(r"[-+0-9.eE]+", w) for w in words):
                raise MatrixError(f"{path}: line {number}: numbers without amino-acid labels; the 20 are "
                                  "taken by their labels, so the file needs a line of column labels and "
                                  "a label before each row")
            header = words
            continue
        label, cells = words[0], words[1:]
        if len(cells) != len(header):
            raise MatrixError(f"{path}: line {number}: row {abridged(label)} holds {len(cells)} values; "
                              f"expected {len(header)}, one for each column of the header line")
        values.append([decimal(c, f"{path}: line {number}, column {abridged(col)}")
                       for c, col in zip(cells, header)])
        rows.append(label)
        lines.append(number)
    if header is None:
        raise MatrixError(f"{path}: no line of column labels; expected a BLAST-format matrix")
    if not rows:
        raise MatrixError(f"{path}: a line of column labels and no rows; expected one line per row")
    return select(rows, header, values, os.path.basename(path), path, lines)


def _aaindex_records(path: str) -> list[list[tuple[int, str]]]:
    """The file's records (numbered lines up to a '//' line) that have an H line."""
    records, current = [], []
    for number, line in numbered_lines(path):
        if re.fullmatch(r"//\s*", line):
            records.append(current)
            current = []
        else:
            current.append((number, line))
    records.append(current)
    return [r for r in records if any(re.match(r"H\s", line) for _, line in r)]


def from_aaindex(path: str, accession: str | None) -> Matrix:
    """The AAindex2 record with the accession (its H line) from a file of
    records: 'M rows = ..., cols = ...' and the values, one matrix row per
    line, lower-triangular (row i holds i+1 values) or full; '-' or 'NA' for a
    missing value; the record ends with '//'."""
    records = _aaindex_records(path)

    def accession_of(record) -> str:
        return next(re.match(r"H\s+(\S+)", line).group(1) for _, line in record
                    if re.match(r"H\s+\S", line))

    if accession is None:
        if len(records) != 1:
            listed = " ".join(accession_of(r) for r in records[:10])
            raise MatrixError(f"{path}: {len(records)} AAindex records; choose one with {path}:ACCESSION "
                              f"({listed} ...)")
        record = records[0]
    else:
        found = [r for r in records if any(re.fullmatch(rf"H\s+{re.escape(accession)}\s*", line)
                                           for _, line in r)]
        if not found:
            raise MatrixError(f"{path}: no AAindex record {accession}")
        record = found[0]
    acc = accession_of(record)
    source = f"{os.path.basename(path)}:{acc} (AAindex2)"
    at = next((k for k, (_, line) in enumerate(record) if re.match(r"M\s", line)), None)
    m = re.fullmatch(r"M\s+rows\s*=\s*(\S+?)\s*,\s*cols\s*=\s*(\S+)\s*", record[at][1]) \
        if at is not None else None
    if not m:
        where = f"line {record[at][0]}" if at is not None else f"record {acc}"
        raise MatrixError(f"{path}: {where}: expected an 'M rows = ..., cols = ...' line")
    rows, cols = list(m.group(1)), list(m.group(2))
    numbers, row_lines = [], []
    for number, line in record[at + 1:]:
        words = line.split()
        if words:
            row_lines.append(number)
        numbers += [_cell("" if w in ("-", "NA") else w, f"{path}: line {number}") for w in words]
    nr, nc = len(rows), len(cols)
    values = np.full((nr, nc), math.nan)
    if len(numbers) == nr * nc:
        values[:, :] = np.array(numbers).reshape(nr, nc)
    elif nr == nc and len(numbers) == nr * (nr + 1) // 2:
        k = 0
        for i in range(nr):
            for j in range(i + 1):
                values[i, j] = values[j, i] = numbers[k]
                k += 1
    else:
        raise MatrixError(f"{path}: record {acc}: {len(numbers)} values; expected a full {nr} x {nc} "
                          f"matrix ({nr * nc}) or a lower triangle ({nr * (nr + 1) // 2})")
    lines = row_lines if len(row_lines) == nr else None
    return select(rows, cols, values, source, f"{path}: record {acc}" if lines is None else path, lines)


def from_table(path: str) -> Matrix:
    """A labelled CSV or TSV table: a header line of column labels (its first
    cell, above the row labels, may be empty), then one line per row: its
    label and its values (a lower triangle may leave the cells above the
    diagonal out)."""
    lines = [(n, text) for n, text in numbered_lines(path, "utf-8")
             if text.strip() and not text.lstrip().startswith("#")]
    if not lines:
        raise MatrixError(f"{path}: no header line; expected a line of column labels, then one line per row")
    dialect = "excel-tab" if "\t" in lines[0][1] else "excel"
    table = [[c.strip() for c in next(csv.reader([text], dialect), [])] for _, text in lines]
    header, body = table[0], table[1:]
    if not body:
        raise MatrixError(f"{path}: line {lines[0][0]}: a header line and no rows after it; expected "
                          "one line per row: its label and its values")
    width = max(len(r) for r in body)
    if len(header) == width:
        cols = header[1:]
    elif len(header) == width - 1:
        cols = header
    else:
        raise MatrixError(f"{path}: line {lines[0][0]}: the header names {len(header)} columns and the "
                          f"longest row holds {width - 1} values; expected a label for each column")
    rows = [r[0] for r in body]
    same_labels = [name_of_label(x) for x in rows] == [name_of_label(x) for x in cols]
    grid = np.full((len(rows), len(cols)), math.nan)
    for i, (r, (number, _)) in enumerate(zip(body, lines[1:])):
        cells = r[1:]
        if len(cells) != len(cols) and not (same_labels and len(cells) == i + 1):
            raise MatrixError(f"{path}: line {number}: row {abridged(r[0])} holds {len(cells)} values; "
                              f"expected {len(cols)}, one for each column label")
        grid[i, :len(cells)] = [_cell(c, f"{path}: line {number}, column {abridged(col)}")
                                for c, col in zip(cells, cols)]
    # A lower triangle (cells above the diagonal empty, same labels both ways) stands for its mirror.
    if same_labels and np.all(np.isfinite(np.tril(grid, 0) + np.triu(np.zeros_like(grid), 1))) \
            and np.all(np.isnan(np.triu(grid, 1)[np.triu_indices(len(rows), 1)])):
        grid = np.where(np.isnan(grid), grid.T, grid)
    return select(rows, cols, grid, os.path.basename(path), path, [n for n, _ in lines[1:]])


def from_source(text: str) -> Matrix:
    """A matrix source as typed on the command line: a Biopython matrix name
    (BLOSUM62), a BLAST-format, CSV or TSV file, or an AAindex2 file with the
    record's accession (FILE:ACCESSION). A prefix forces the format:
    biopython:NAME, blast:FILE, aaindex:FILE[:ACCESSION], csv:FILE, tsv:FILE."""
    kind, _, rest = text.partition(":")
    if kind in ("biopython", "blast", "aaindex", "csv", "tsv") and rest:
        if kind == "biopython":
            return from_biopython(rest)
        if kind == "aaindex":
            path, _, acc = rest.partition(":") if not os.path.isfile(rest) else (rest, "", "")
            return from_aaindex(path, acc or None)
        return from_blast(rest) if kind == "blast" else from_table(rest)
    path, _, acc = text.rpartition(":")
    if path and os.path.isfile(path) and not os.path.isfile(text):
        return from_aaindex(path, acc)
    if not os.path.isfile(text):
        return from_biopython(text)
    with open(text, encoding="latin-1") as f:
        head = f.read(65536)
    if re.search(r"^H\s+\S+", head, flags=re.M) and re.search(r"^M\s+rows", head, flags=re.M):
        return from_aaindex(text, None)
    first = next((ln for ln in head.splitlines() if ln.strip() and not ln.lstrip().startswith("#")), "")
    if "," in first or "\t" in first:
        return from_table(text)
    return from_blast(text)


# ------------------------------------------------------------- transforms --
@dataclass(frozen=True)
class Transform:
    """What is written: the similarity as it stands ("sim"), or a distance."""
    name: str           # as typed
    kind: str           # "similarity" or "distance"
    decimals: int | None  # default decimals written; None: as the source needs

    def apply(self, m: Matrix) -> np.ndarray:
        """The values written; refused (naming the source and the transform)
        where one is not finite or does not fit the programs' single precision."""
        with np.errstate(all="ignore"):
            values = self._values(m.s)
        for y in range(20):
            for x in range(20):
                if not fits_single(float(values[x, y])):
                    why = "; the source's values are all equal" if self.name in ("norm", "recip") \
                        and m.s.max() == m.s.min() else ""
                    raise MatrixError(
                        f"{m.source}: transform {abridged(self.name)} gives {values[x, y]:g} for "
                        f"{LETTERS[x]}/{LETTERS[y]} ({NAMES[x]}/{NAMES[y]}){why}; expected finite values "
                        "of size below 3.4028235e+38, which the programs read in single precision")
        return values

    def _values(self, s: np.ndarray) -> np.ndarray:
        if self.name == "sim":
            return s.copy()
        if self.name.endswith("-s"):
            return float(self.name[:-2]) - s
        if self.name == "norm":
            return (s.max() - s) / (s.max() - s.min())
        if self.name == "rowdist":
            return np.sqrt(((s[:, None, :] - s[None, :, :]) ** 2).sum(axis=2))
        if self.name == "recip":
            q = 1.0 / (s - s.min() + 1.0)
            return q / q.max()
        raise AssertionError(self.name)

    def default_decimals(self, m: Matrix) -> int:
        if self.decimals is not None:
            return self.decimals
        extra = 0
        if self.name.endswith("-s"):
            a = self.name[:-2]
            extra = len(a.partition(".")[2])
        return min(max(m.decimals(), extra), 6)


TRANSFORM_HELP = ("sim: the similarity as it stands; A-s: A minus the similarity (4.5-s is "
                  "matprep's); norm: (max - s)/(max - min); rowdist: Euclidean distance between "
                  "rows; recip: 1/(s - min + 1) scaled to a largest value of 1")


def parse_transform(text: str) -> Transform:
    t = text.strip().replace(" ", "")
    if t in ("sim", "similarity"):
        return Transform("sim", "similarity", None)
    if t == "norm":
        return Transform("norm", "distance", 5)
    if t == "rowdist":
        return Transform("rowdist", "distance", 4)
    if t == "recip":
        return Transform("recip", "distance", 5)
    m = re.fullmatch(r"(\d+(\.\d+)?)-s", t)
    if m:
        return Transform(t, "distance", None)
    raise ValueError(f"unknown transform {text!r} ({TRANSFORM_HELP})")


def is_transform(text: str) -> bool:
    try:
        parse_transform(text)
        return True
    except ValueError:
        return False


# ---------------------------------------------------------------- writing --
def _number(v: float, decimals: int) -> str:
    t = f"{v:.{decimals}f}"
    return t[1:] if t.startswith("-") and float(t) == 0 else t


def matrix_text(values: np.ndarray, decimals: int) -> str:
    """The suite's matrix file: 20 lines of 20 values, line y holding the
    elements (1, y) to (20, y), with a fixed number of decimals."""
    return "".join(" ".join(_number(values[x, y], decimals) for x in range(20)) + "\n" for y in range(20))


def write_matrix(path: str, values: np.ndarray, decimals: int) -> None:
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(matrix_text(values, decimals))


def asymmetry(s: np.ndarray) -> str:
    """One line on the pairs (x, y) with s(x, y) != s(y, x)."""
    pairs = [(abs(s[x, y] - s[y, x]), x, y) for x in range(20) for y in range(x + 1, 20) if s[x, y] != s[y, x]]
    if not pairs:
        return "symmetric"
    d, x, y = max(pairs)
    return (f"asymmetric pairs: {len(pairs)} of 190 (largest difference {d:g}, "
            f"{NAMES[x]}/{NAMES[y]})")


def describe(path: str, m: Matrix, t: Transform, values: np.ndarray) -> str:
    what = "similarity" if t.kind == "similarity" else f"distance {t.name}"
    return (f"{path}: {m.source} as {what}, 400 values from {values.min():g} to {values.max():g}; "
            f"source {asymmetry(m.s)}")


@refusals
def _run(args) -> int:
    m = from_source(args.source)
    t = parse_transform(args.transform)
    values = t.apply(m)
    write_matrix(args.output, values, args.decimals if args.decimals is not None else t.default_decimals(m))
    print(shown(describe(args.output, m, t, values)))
    return 0


def register(sub) -> None:
    p = sub.add_parser(
        "matrix", help="write a 400-value matrix file",
        description="Write a matrix file of the suite (20 x 20 values, amino acids in the "
                    "alphabetical order of their three-letter names, ala arg asn asp cys gln glu gly "
                    "his ile leu lys met phe pro ser thr trp tyr val) from a labelled source. The 20 "
                    "amino acids are taken by their labels; a source that lacks one is refused.")
    p.add_argument("source", metavar="SOURCE",
                   help="Biopython matrix name (BLOSUM62, PAM250, BENNER74, GONNET1992, ...), a "
                        "BLAST-format, CSV or TSV file, or an AAindex2 file with an accession "
                        "(FILE:ACCESSION)")
    p.add_argument("-o", "--output", required=True, metavar="FILE")
    p.add_argument("-t", "--transform", default="sim", metavar="T", help=TRANSFORM_HELP + " (default sim)")
    p.add_argument("--decimals", type=int, choices=range(0, 10), metavar="N",
                   help="decimals written (default: as the source needs for sim and A-s, 4 for "
                        "rowdist, 5 for norm and recip)")
    p.set_defaults(func=_run)
