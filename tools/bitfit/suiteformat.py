"""The suite's own text layouts that the tool must match exactly: the
free-form read of a matrix file's 400 values, the free-form write of reals,
and matprep's single-precision conversion."""
from __future__ import annotations

import math
import re
from decimal import ROUND_HALF_UP, Decimal

import numpy as np

MATRIX_VALUES = 400
_REAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([EeDdQq][+-]?\d+|[+-]\d+)?")


class ReadResult:
    """The values a free-form read of 400 reals takes from a matrix file."""

    def __init__(self) -> None:
        self.values: list[float | None] = []   # None: a null value (keeps 0 or blank)
        self.slash = False                      # the read ended at a slash
        self.bad: str | None = None             # text that is not a number
        self.extra = False                      # numbers after the 400th


def _real(text: str) -> float | None:
    """A real as the suite reads it (decimal text, D or Q exponents), or None."""
    if not _REAL.fullmatch(text):
        return None
    t = re.sub(r"[DdQq]", "E", text)
    t = re.sub(r"(\d|\.)([+-]\d+)$", r"\1E\2", t)
    return float(t)


def read_matrix_values(text: str, count: int = MATRIX_VALUES) -> ReadResult:
    """Takes up to `count` values the way the programs' free-form read does:
    blanks, tabs and line ends separate, one comma after a value separates, a
    comma where a value is due is a null value, r*v repeats v and r* repeats
    a null, a slash ends the read."""
    r = ReadResult()
    i, n = 0, len(text)
    after_value = False
    while len(r.values) < count:
        while i < n and text[i] in " \t\r\n":
            i += 1
        if after_value and i < n and text[i] == ",":
            i += 1
            while i < n and text[i] in " \t\r\n":
                i += 1
        after_value = False
        if i >= n:
            return r
        if text[i] == "/":
            r.slash = True
            return r
        if text[i] == ",":
            r.values.append(None)
            i += 1
            continue
        j = i
        while j < n and text[j] not in " \t\r\n,/":
            j += 1
        raw, i = text[i:j], j
        after_value = True
        repeat = 1
        if "*" in raw:
            prefix, _, raw = raw.partition("*")
            if not prefix.isdigit() or int(prefix) == 0:
                r.bad = prefix + "*" + raw
                return r
            repeat = int(prefix)
        value = None if raw == "" else _real(raw)
        if raw != "" and value is None:
            r.bad = raw
            return r
        r.values.extend([value] * min(repeat, count - len(r.values)))
    r.extra = bool(re.search(r"[^\s,]", text[i:]))
    return r


def _real_text(v: np.float32) -> str:
    """The free-form text of a real: a blank, the sign position, nine
    significant digits of the exact value rounded half away from zero."""
    sign = "-" if v < 0 else " "
    if v == 0:
        return " " + sign + "0."
    if not math.isfinite(float(v)):
        return " " + (" NaN" if math.isnan(float(v)) else sign + "Infinity")
    d = abs(Decimal(float(v)))
    exponent = d.adjusted()
    digits = d.scaleb(8 - exponent).quantize(Decimal(1), rounding=ROUND_HALF_UP)
    if digits >= 10 ** 9:
        digits = (digits / 10).quantize(Decimal(1), rounding=ROUND_HALF_UP)
        exponent += 1
    s = str(int(digits)).rstrip("0")
    if -4 <= exponent < 9:
        if exponent >= 0:
            body = s.ljust(exponent + 1, "0")[: exponent + 1] + "." + s[exponent + 1:]
        else:
            body = "0." + "0" * (-exponent - 1) + s
    else:
        body = s[0] + "." + s[1:] + "E" + ("-" if exponent < 0 else "+") + f"{abs(exponent):03d}"
    return " " + sign + body


def freeform_reals(values) -> str:
    """One free-form write of single-precision reals: records wrapped before
    an item would reach column 80, each ended by a line end."""
    out, pos = [], 0
    for v in values:
        t = _real_text(np.float32(v))
        if pos + len(t) >= 80:
            out.append("\n")
            pos = 0
        out.append(t)
        pos += len(t)
    out.append("\n")
    return "".join(out)


def matprep_distances(similarity_text: str) -> list[np.float32]:
    """The 400 distances matprep writes for a similarity matrix file: each
    value read to single precision, raised by 7.5, then taken from 12.0, each
    step rounded to single precision."""
    r = read_matrix_values(similarity_text)
    if len(r.values) < MATRIX_VALUES or None in r.values or r.bad:
        raise ValueError("the similarity matrix does not hold 400 values")
    out = []
    for v in r.values:
        shifted = np.float32(np.float32(v) + np.float32(7.5))
        out.append(np.float32(np.float32(12.0) - shifted))
    return out
