"""The null model of one code x matrix: the optimum of the given code against
the optima of random codes, from the tables `exactfit --random-codes` writes.

A shard is a TSV: `#` lines (a summary, recomputed here), a header line whose
columns include index, permutation, optimum and coding, the given code's line
(index 0, in every shard) and the lines of random codes 1, 2, ... in one
contiguous range. Shards of one code x matrix merge into one table with the
index-0 line once, every random code in index order, and the summary over all
of them as a final `#` line."""
from __future__ import annotations

import os
from dataclasses import dataclass, field

from bitfit.inputs import InputError, abridged, decimal, numbered_lines

REQUIRED = ("index", "permutation", "optimum", "coding")


@dataclass(frozen=True)
class Summary:
    n: int                 # random codes
    best_rank: int         # the given code's rank with ties counted in its favour (1: lowest optimum)
    worst_rank: int        # ... and against it
    at_or_below: int       # random codes whose optimum is at or below the given code's

    @property
    def fraction(self) -> float:
        """The fraction of random codes at or below the given code (0 when there are none)."""
        return self.at_or_below / self.n if self.n else 0.0

    def line(self) -> str:
        return (f"# N={self.n}\tbest_rank={self.best_rank}\tworst_rank={self.worst_rank}\t"
                f"at_or_below={self.at_or_below}\tfraction_at_or_below={self.fraction:.6g}")


def summarize(given: float, optima: list[float]) -> Summary:
    """The given code's place among the random codes' optima (lower is better):
    best rank 1 + the number strictly below it, worst rank 1 + the number at
    or below it, among the N random codes and the given code."""
    below = sum(1 for v in optima if v < given)
    at_or_below = sum(1 for v in optima if v <= given)
    return Summary(len(optima), 1 + below, 1 + at_or_below, at_or_below)


@dataclass
class Shard:
    path: str
    columns: list[str]
    given: list[str]                                              # the index-0 line's cells
    rows: dict[int, list[str]] = field(default_factory=dict)      # index -> cells
    lines: dict[int, int] = field(default_factory=dict)           # index -> file line


@dataclass
class NullTable:
    columns: list[str]
    given: list[str]
    rows: list[list[str]]          # random codes in index order
    summary: Summary

    def optimum(self, cells: list[str]) -> float:
        return float(cells[self.columns.index("optimum")])

    @property
    def optima(self) -> list[float]:
        return [self.optimum(r) for r in self.rows]

    def text(self) -> str:
        lines = ["\t".join(self.columns), "\t".join(self.given)]
        lines += ["\t".join(r) for r in self.rows]
        return "\n".join(lines + [self.summary.line()]) + "\n"


def read_shard(path: str) -> Shard:
    shard: Shard | None = None
    for number, line in numbered_lines(path, "utf-8"):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if shard is None:
            missing = [c for c in REQUIRED if c not in cells]
            if missing:
                raise InputError(f"{path}: line {number}: no column {', '.join(missing)}; expected a header "
                                 f"line with the columns {', '.join(REQUIRED)}")
            shard = Shard(path, cells, [])
            continue
        if len(cells) != len(shard.columns):
            raise InputError(f"{path}: line {number}: {len(cells)} cells; expected {len(shard.columns)}, one "
                             "for each column of the header line")
        text = cells[shard.columns.index("index")]
        if not text.isascii() or not text.isdigit() or len(text) > 12:
            raise InputError(f"{path}: line {number}: index '{abridged(text)}'; expected a whole number")
        decimal(cells[shard.columns.index("optimum")], f"{path}: line {number}, column optimum")
        index = int(text)
        if index == 0:
            if shard.given:
                raise InputError(f"{path}: line {number}: a second line of index 0; expected the given "
                                 "code's line once")
            shard.given = cells
            continue
        if index in shard.rows:
            raise InputError(f"{path}: line {number}: index {index} again (first at line "
                             f"{shard.lines[index]}); expected each random code once")
        shard.rows[index] = cells
        shard.lines[index] = number
    if shard is None:
        raise InputError(f"{path}: no header line; expected a table of exactfit --random-codes")
    if not shard.given:
        raise InputError(f"{path}: no line of index 0; expected the given code's line in every shard")
    if shard.rows:
        low, high = min(shard.rows), max(shard.rows)
        if high - low + 1 != len(shard.rows):
            gap = next(i for i in range(low, high + 1) if i not in shard.rows)
            raise InputError(f"{path}: no line of index {gap} between {low} and {high}; expected one "
                             "contiguous range of indices")
    return shard


def _span(shard: Shard) -> str:
    return f"{min(shard.rows)} to {max(shard.rows)}" if shard.rows else "none"


def merge(paths: list[str]) -> NullTable:
    """The shards of one code x matrix as one table, with the summary over
    every random code. Refused, naming the file: shards of other columns, an
    index-0 line that differs from the first shard's, index ranges that
    overlap or leave a gap (random codes are numbered from 1)."""
    shards = [read_shard(p) for p in paths]
    first = shards[0]
    for s in shards[1:]:
        if s.columns != first.columns:
            raise InputError(f"{s.path}: its columns differ from those of {first.path}; expected shards "
                             "of one table")
        if s.given != first.given:
            raise InputError(f"{s.path}: its index-0 line differs from that of {first.path}; expected "
                             "shards of one code x matrix")
    ranged = sorted((s for s in shards if s.rows), key=lambda s: min(s.rows))
    expected = 1
    for k, s in enumerate(ranged):
        low = min(s.rows)
        if low < expected:
            other = next(o for o in ranged[:k] if max(o.rows) >= low)
            raise InputError(f"{s.path}: indices {_span(s)} overlap those of {other.path} ({_span(other)}); "
                             "expected shards of disjoint ranges")
        if low > expected:
            before = f"{ranged[k - 1].path} ends at {expected - 1}" if k else "random codes start at 1"
            missing = f"{expected}" if low - 1 == expected else f"{expected} to {low - 1}"
            raise InputError(f"{s.path}: indices {_span(s)} leave out {missing} ({before}); "
                             "expected contiguous ranges")
        expected = max(s.rows) + 1
    rows = [s.rows[i] for s in ranged for i in sorted(s.rows)]
    at = first.columns.index("optimum")
    summary = summarize(float(first.given[at]), [float(r[at]) for r in rows])
    return NullTable(first.columns, first.given, rows, summary)


def write(table: NullTable, path: str) -> None:
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(table.text())
