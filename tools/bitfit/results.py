"""Readers of the suite's result files and console transcripts.

Every reader returns a Table: labelled columns and rows of plain values (str,
int, float; a field of asterisks reads as nan). Free-form console records wrap
at 80 columns, so records that carry a known number of values are read as a
stream of tokens, never line by line.
"""
from __future__ import annotations

import math
import os
import re
from dataclasses import dataclass, field

from bitfit.inputs import abridged, read_lines, shown

BASES = "TCAG"
PAIR_ASTERISKS = "*"


@dataclass
class Table:
    columns: list[str]
    rows: list[list] = field(default_factory=list)

    def column(self, name: str) -> list:
        i = self.columns.index(name)
        return [r[i] for r in self.rows]

    def dicts(self) -> list[dict]:
        return [dict(zip(self.columns, r)) for r in self.rows]

    def with_keys(self, keys: dict) -> "Table":
        """The table with constant key columns in front (for concatenation)."""
        names = list(keys)
        return Table(names + self.columns,
                     [[keys[k] for k in names] + r for r in self.rows])


def real(text: str) -> float:
    """A real as the suite writes it (free-form or Fw.d); asterisks read as nan."""
    t = text.strip()
    if not t or set(t) == {"*"}:
        return math.nan
    try:
        return float(t)
    except ValueError:
        raise ValueError(f"'{abridged(t)}' is not a number; expected a real") from None


def placed(e: Exception, number: int) -> ValueError:
    """The error with the line it was found at, unless it names one already."""
    text = str(e) if isinstance(e, ValueError) else "the file ends inside a record; expected the rest of it"
    return ValueError(text if text.startswith("line ") else f"line {number}: {text}")


def fixed_fields(line: str, widths: list[int]) -> list[str]:
    out, pos = [], 0
    for w in widths:
        out.append(line[pos:pos + w])
        pos += w
    return out


def weight_names(n: int) -> list[str]:
    return [f"w{i}" for i in range(1, n + 1)]


def codon_name(i1: int, j1: int, k1: int) -> str:
    return BASES[i1] + BASES[j1] + BASES[k1]


def _read_lines(path: str) -> list[str]:
    """The file's records (and an empty one after the last line end, as
    split("\\n") gives), each within the programs' record bound."""
    return read_lines(path) + [""]


# ---------------------------------------------------------------------------
# Fit reports: result-file records (weights, cost, variance figure, per-codon
# table) and all-scores records (stars, short weights line, stars, 1024 pair
# lines), in any order and any number, in one file or two.

HEADER = "           T          C          A          G"
STARS = " ************"


@dataclass
class Report:
    weights: list[float]
    cost: float
    sigmasquared: float
    codons: dict[str, float]          # codon -> per-codon figure


@dataclass
class AllScores:
    weights: list[float]              # as written with three decimals
    cost: float
    sigmasquared: float
    pair_lines: list[str]             # the 1024 pair lines, read when asked for

    @property
    def pairs(self) -> list[float]:
        """The 4096 pair differences in enumeration order."""
        return [real(f) for line in self.pair_lines for f in fixed_fields(line, [7, 7, 7, 7])]


def parse_report_text(lines: list[str]) -> tuple[list[Report], list[AllScores]]:
    reports: list[Report] = []
    allscores: list[AllScores] = []
    i, n = 0, len(lines)
    try:
        while i < n:
            line = lines[i]
            if line == STARS:
                fields = lines[i + 1]
                width = len(fields) - 20
                if width <= 0 or width % 6:
                    raise ValueError(f"line {i + 2}: not an all-scores weights line")
                nw = width // 6
                parts = fixed_fields(fields, [6] * nw + [10, 10])
                if lines[i + 2] != STARS:
                    raise ValueError(f"line {i + 3}: expected {STARS.strip()}")
                pair_lines = lines[i + 3:i + 3 + 1024]
                if len(pair_lines) < 1024:
                    raise ValueError(f"line {i + 4}: an all-scores block ends early")
                allscores.append(AllScores([real(p) for p in parts[:nw]],
                                           real(parts[nw]), real(parts[nw + 1]), pair_lines))
                i += 3 + 1024
                continue
            if line.strip() == "":
                i += 1
                continue
            # Result-file record 1 (free-form, may wrap) up to the empty record.
            tokens: list[str] = []
            start = i
            while i < n and lines[i].strip() != "":
                tokens.extend(lines[i].split())
                i += 1
            if i + 1 >= n or lines[i + 1] != HEADER:
                raise ValueError(f"line {i + 2}: expected the per-codon table header")
            try:
                values = [real(t) for t in tokens]
            except ValueError as e:
                raise placed(e, start + 1) from None
            if len(values) < 3:
                raise ValueError(f"line {start + 1}: expected the weights, the cost and the variance figure")
            i += 2
            codons: dict[str, float] = {}
            for first in range(4):
                for third in range(4):
                    row = lines[i]
                    cells = fixed_fields(row[5:], [11, 11, 11, 11])
                    for second in range(4):
                        codons[codon_name(first, second, third)] = real(cells[second][:8])
                    i += 1
                i += 1  # the empty record after each block
            reports.append(Report(values[:-2], values[-2], values[-1], codons))
    except (ValueError, IndexError) as e:
        raise placed(e, i + 1) from None
    return reports, allscores


def read_report(path: str) -> tuple[list[Report], list[AllScores]]:
    return parse_report_text(_read_lines(path))


def _weights_cost_table(items: list[Report] | list[AllScores]) -> Table:
    """One row per report or block, numbered from 1: its weights, cost and sigma squared."""
    nw = max((len(x.weights) for x in items), default=6)
    t = Table(["report"] + weight_names(nw) + ["cost", "sigmasquared"])
    for k, x in enumerate(items, 1):
        t.rows.append([k] + x.weights + [x.cost, x.sigmasquared])
    return t


def fit_table(reports: list[Report]) -> Table:
    return _weights_cost_table(reports)


def codon_table(reports: list[Report]) -> Table:
    t = Table(["report", "first", "second", "third", "codon", "value"])
    for k, r in enumerate(reports, 1):
        for codon, v in r.codons.items():
            t.rows.append([k, codon[0], codon[1], codon[2], codon, v])
    return t


def allscores_table(blocks: list[AllScores]) -> Table:
    return _weights_cost_table(blocks)


def pair_table(blocks: list[AllScores]) -> Table:
    t = Table(["report", "codon1", "codon2", "difference"])
    for k, b in enumerate(blocks, 1):
        pairs = b.pairs
        idx = 0
        for i1 in range(4):
            for j1 in range(4):
                for k1 in range(4):
                    c1 = codon_name(i1, j1, k1)
                    for i2 in range(4):
                        for j2 in range(4):
                            for k2 in range(4):
                                t.rows.append([k, c1, codon_name(i2, j2, k2), pairs[idx]])
                                idx += 1
    return t


# ---------------------------------------------------------------------------
# Console transcripts: final simplices and the last best point.

FINAL = " ******final output********"


@dataclass
class Simplex:
    weights: list[list[float]]
    costs: list[float]

    @property
    def best(self) -> int:
        """Index (0-based) of the vertex of lowest cost; the first on ties."""
        best = 0
        for i, c in enumerate(self.costs):
            if c < self.costs[best] or (math.isnan(self.costs[best]) and not math.isnan(c)):
                best = i
        return best


def parse_simplices(lines: list[str]) -> list[Simplex]:
    """Every final simplex of a transcript. The "y:" record tells how many vertices
    follow; the vertex records are the next that many lines holding "diff:" (the
    pausing programs write their running costs and summary lines between them)."""
    out: list[Simplex] = []
    i, n = 0, len(lines)
    while i < n:
        if lines[i] != FINAL:
            i += 1
            continue
        i += 1
        tokens: list[str] = []
        while i < n and lines[i] != " p:":
            tokens.extend(lines[i].split())
            i += 1
        vertices = len(tokens) - 1 if tokens[:1] == ["y:"] else 0
        weights, costs = [], []
        while i < n and len(weights) < vertices:
            line = lines[i]
            if line == FINAL or line.startswith(" Enter"):
                break
            if "diff:" in line:
                head, tail = line.split("diff:", 1)
                weights.append([real(f) for f in fixed_fields(head, [9] * (len(head) // 9))])
                costs.append(real(tail))
            i += 1
        if weights:
            out.append(Simplex(weights, costs))
    return out


def read_simplices(path: str) -> list[Simplex]:
    return parse_simplices(_read_lines(path))


def simplex_table(simplices: list[Simplex]) -> Table:
    nw = max((len(w) for s in simplices for w in s.weights), default=6)
    t = Table(["simplex", "vertex"] + weight_names(nw) + ["cost", "best"])
    for s_idx, s in enumerate(simplices, 1):
        b = s.best
        for v, (w, c) in enumerate(zip(s.weights, s.costs)):
            t.rows.append([s_idx, v + 1] + w + [c, int(v == b)])
    return t


def last_best_point(lines: list[str]) -> tuple[list[float], float] | None:
    """The last "pb: ... yb: ..." record of a transcript (pb, yb)."""
    tokens = " ".join(lines).split()
    for k in range(len(tokens) - 1, -1, -1):
        if tokens[k] == "pb:":
            j = tokens.index("yb:", k)
            return [real(x) for x in tokens[k + 1:j]], real(tokens[j + 1])
    return None


def last_search_point(lines: list[str], nweights: int) -> tuple[list[float], float] | None:
    """A step search's closing record: the weights and the cost, the last lines
    of its transcript that hold only numbers, nweights + 1 of them (the record
    may wrap). None when the transcript does not end so, e.g. a search stopped
    within its passes (whose lines also carry the step)."""
    numbers: list[float] = []
    for line in reversed(lines):
        if len(numbers) >= nweights + 1:
            break
        if not line.strip():
            continue
        try:
            numbers[:0] = [real(t) for t in line.split()]
        except ValueError:
            break
    if len(numbers) != nweights + 1:
        return None
    return numbers[:-1], numbers[-1]


def read_search_point(path: str, nweights: int) -> tuple[list[float], float] | None:
    """The closing record of a transcript file (read from its last lines only:
    a long search writes megabytes before it)."""
    with open(path, "rb") as f:
        f.seek(0, os.SEEK_END)
        start = max(0, f.tell() - 4096)
        f.seek(start)
        tail = f.read(4096).decode("latin-1").split("\n")  # at most that, also from a device
    # A line cut by the seek is left out.
    return last_search_point(tail[1:] if start else tail, nweights)


# ---------------------------------------------------------------------------
# annealtune's parameter records.

PARAM_WIDTHS = [8, 1, 8, 1, 8, 1, 8, 1] + [8, 1] * 6 + [12]


def read_tune(path: str) -> Table:
    t = Table(["run", "ftol", "t", "m", "eta"] + weight_names(6) + ["cost"])
    records = [(number, line) for number, line in enumerate(_read_lines(path), 1) if line.strip()]
    for k, (number, line) in enumerate(records, 1):
        if len(line) != sum(PARAM_WIDTHS):
            raise ValueError(f"line {number}: record {k} is not a parameter record ({len(line)} characters; "
                             f"expected {sum(PARAM_WIDTHS)})")
        f = fixed_fields(line, PARAM_WIDTHS)
        try:
            values = [real(x) for x in f[0:8:2]] + [real(x) for x in f[8:20:2]] + [real(f[20])]
        except ValueError as e:
            raise placed(e, number) from None
        t.rows.append([k] + values)
    return t


# ---------------------------------------------------------------------------
# Bit-code lists and the two list programs' records.

def read_bitcode_list(path: str) -> list[tuple[int, str]]:
    """(entry number, 24-character coding) of every entry that is not a placeholder."""
    codes: list[str] = []
    for line in _read_lines(path):
        s = line.strip()
        if not s:
            continue
        tok = s.split()[0].split(",")[0]
        if tok.startswith("'"):
            tok = tok[1:].split("'")[0]
        codes.append((tok + "  ")[:2])
    out = []
    for e in range(len(codes) // 12):
        entry = codes[12 * e:12 * e + 12]
        if entry[0] == "**":
            continue
        # Lines are nucleotide-major (T at positions 1..3, then C...), the label position-major.
        coding = "".join(entry[nuc * 3 + pos] for pos in range(3) for nuc in range(4))
        out.append((e + 1, coding))
    return out


def write_bitcode_list(path, codings, count: int | None = None) -> None:
    """Writes codings (24 characters, position-major; None for a placeholder) as a
    bit-code list, padded with placeholders to count entries when count is given."""
    entries = list(codings)
    if count is not None:
        entries += [None] * (count - len(entries))
    with open(path, "w", encoding="latin-1") as f:
        for coding in entries:
            if coding is None:
                f.write(" **\n" * 12)
                continue
            if len(coding) != 24 or set(coding) - {"0", "1"}:
                raise ValueError(f"coding {coding!r} is not 24 bits")
            for nuc in range(4):
                for pos in range(3):
                    k = 8 * pos + 2 * nuc
                    f.write(" " + coding[k:k + 2] + "\n")


def _label_records(path: str, label_width: int) -> list[list]:
    widths = [label_width, 1] + [8, 1] * 6 + [12]
    rows = []
    for number, line in enumerate(_read_lines(path), 1):
        if not line.strip():
            continue
        if len(line) != sum(widths):
            raise ValueError(f"line {number}: {len(line)} characters where a {sum(widths)}-character "
                             f"result record stands")
        f = fixed_fields(line, widths)
        try:
            rows.append([f[0]] + [real(x) for x in f[2:14:2]] + [real(f[14])])
        except ValueError as e:
            raise placed(e, number) from None
    return rows


def read_list_scores(path: str, label_width: int, list_path: str | None) -> Table:
    """codescore (16-character labels) or codeanneal (24) records; with the list, each
    record is joined to its entry by order and carries the entry's full coding."""
    rows = _label_records(path, label_width)
    t = Table(["record", "entry", "label", "coding"] + weight_names(6) + ["cost"])
    entries = read_bitcode_list(list_path) if list_path else None
    if entries is not None and len(entries) < len(rows):
        raise ValueError(f"{path}: {len(rows)} records but the list holds {len(entries)} entries")
    for k, r in enumerate(rows):
        entry, coding = (entries[k] if entries is not None else ("", ""))
        if entries is not None and coding[:label_width] != r[0]:
            raise ValueError(f"{path}: record {k + 1} label {r[0]} does not match entry "
                             f"{entry} ({coding})")
        t.rows.append([k + 1, entry, r[0], coding or (r[0] if label_width == 24 else "")] + r[1:])
    return t


def read_codescore(path: str, list_path: str | None = None) -> Table:
    return read_list_scores(path, 16, list_path)


def read_codeanneal(path: str, list_path: str | None = None) -> Table:
    return read_list_scores(path, 24, list_path)


# ---------------------------------------------------------------------------
# driftscore blocks.

def read_drift(path: str) -> Table:
    t = Table(["block", "matrix", "copy1", "copy2", "score"])
    block, label = 0, ""
    for number, line in enumerate(_read_lines(path), 1):
        if not line.strip():
            continue
        f = fixed_fields(line, [2, 1, 2, 1, 12])
        if re.fullmatch(r" ?[0-9]+", f[0]) and re.fullmatch(r" ?[0-9]+", f[2]) and len(line) == 18:
            try:
                t.rows.append([block, label, int(f[0]), int(f[2]), real(f[4])])
            except ValueError as e:
                raise placed(e, number) from None
        else:
            block += 1
            label = line.strip()
    return t


# ---------------------------------------------------------------------------
# Writing tables.

def format_value(v) -> str:
    if isinstance(v, float):
        if math.isnan(v):
            return "nan"
        return repr(v)
    return str(v)


def write_tsv(table: Table, out) -> None:
    out.write("\t".join(table.columns) + "\n")
    for r in table.rows:
        out.write("\t".join(format_value(v) for v in r) + "\n")


# Columns that hold text even when it looks like a number (codings, labels, keys).
TEXT_COLUMNS = {"run", "program", "name", "code", "matrix", "keys", "parameters",
                "best_weights", "directory", "error", "suite_version", "label", "coding",
                "codon", "codon1", "codon2", "first", "second", "third"}


def read_tsv(path: str) -> Table:
    lines = [line for line in read_lines(path, "utf-8") if line.strip()]
    if not lines:
        raise ValueError("no header line; expected a table: a line of column names, then its rows")
    t = Table(lines[0].split("\t"))
    text = [c in TEXT_COLUMNS for c in t.columns]
    for l in lines[1:]:
        t.rows.append([c if is_text else _parse_cell(c)
                       for c, is_text in zip(l.split("\t"), text)])
    return t


def _parse_cell(c: str):
    try:
        return int(c)
    except ValueError:
        pass
    try:
        return float(c)
    except ValueError:
        return c


# ---------------------------------------------------------------------------
# The `bitfit results` subcommand.

KINDS = {
    "fit": "fit reports: weights, cost and variance figure of every report",
    "codons": "fit reports: the per-codon table of every report (64 rows each)",
    "allscores": "all-scores blocks: weights, cost and variance figure",
    "pairs": "all-scores blocks: the difference of every codon pair (4096 rows each)",
    "simplex": "console transcript: every vertex of each final simplex, best vertex marked",
    "tune": "annealtune's parameter records (findbestsaparams2.out)",
    "codescore": "codescore's records (SCFallbcscores.out), joined to the list with --list",
    "codeanneal": "codeanneal's records (allbcscores.out), joined to the list with --list",
    "drift": "driftscore's blocks (seqscoresvdiverged.out, seqscoresvdiverged2.out)",
    "null": "shards of exactfit --random-codes (one code x matrix) merged, with the given code's "
            "rank as a final # line",
}


def read_kind(kind: str, path: str, list_path: str | None = None) -> Table:
    if kind in ("fit", "codons"):
        reports, _ = read_report(path)
        return fit_table(reports) if kind == "fit" else codon_table(reports)
    if kind in ("allscores", "pairs"):
        _, blocks = read_report(path)
        return allscores_table(blocks) if kind == "allscores" else pair_table(blocks)
    if kind == "simplex":
        return simplex_table(read_simplices(path))
    if kind == "tune":
        return read_tune(path)
    if kind == "codescore":
        return read_codescore(path, list_path)
    if kind == "codeanneal":
        return read_codeanneal(path, list_path)
    if kind == "drift":
        return read_drift(path)
    raise ValueError(f"unknown kind {kind}")


def error_text(e: Exception, path: str) -> str:
    """The error's text without the file name a reader put in front (the
    message names the file once)."""
    text = str(e) if not isinstance(e, IndexError) else "the file ends inside a record"
    return text.removeprefix(f"{path}: ")


def _run(args) -> int:
    import sys
    if args.kind == "null":
        return _run_null(args)
    if len(args.file) > 1:
        print(shown(f"bitfit results: {args.kind} reads one file; {len(args.file)} given ({' '.join(args.file)})"),
              file=sys.stderr)
        return 2
    path = args.file[0]
    try:
        table = read_kind(args.kind, path, args.list)
        if not table.rows:
            raise ValueError(f"no records of kind {args.kind}")
    except (OSError, ValueError, IndexError) as e:
        print(shown(f"bitfit results: {path}: {error_text(e, path)}"), file=sys.stderr)
        return 2
    if args.output and args.output != "-":
        with open(args.output, "w", encoding="utf-8") as f:
            write_tsv(table, f)
    else:
        write_tsv(table, sys.stdout)
    return 0


def _run_null(args) -> int:
    """Shards of exactfit --random-codes merged into one table with its summary."""
    import sys
    from bitfit import nullmodel
    try:
        table = nullmodel.merge(args.file)
        if args.output and args.output != "-":
            nullmodel.write(table, args.output)
        else:
            sys.stdout.write(table.text())
    except (OSError, ValueError) as e:
        print(shown(f"bitfit results: {e}"), file=sys.stderr)
        return 2
    return 0


def register(sub) -> None:
    kinds = "\n".join(f"  {k:<11}{v}" for k, v in KINDS.items())
    import argparse
    p = sub.add_parser(
        "results", help="read a result file or transcript of the suite as a TSV table",
        formatter_class=argparse.RawDescriptionHelpFormatter,
        description="Reads one result file (or console transcript) and writes it as a "
                    "table with labelled columns (TSV).\n\nKinds:\n" + kinds,
        epilog="examples: bitfit results simplex console.txt -o simplex.tsv\n"
               "          bitfit results null shard-*.tsv -o null.tsv")
    p.add_argument("kind", choices=list(KINDS), metavar="KIND", help="what the file holds")
    p.add_argument("file", nargs="+", metavar="FILE",
                   help="the result file or console transcript (null: every shard)")
    p.add_argument("--list", help="the bit-code list the program read (codescore, codeanneal)")
    p.add_argument("-o", "--output", help="write the table here (default: standard output)")
    p.set_defaults(func=_run)
