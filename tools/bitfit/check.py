"""Checking a working directory before a long run: one line per finding,
exit status 0 (all fine), 1 (warnings), 2 (unusable)."""
from __future__ import annotations

import os
from dataclasses import dataclass

import numpy as np

from bitfit import codes, suiteformat
from bitfit.aminoacids import NAMES
from bitfit.inputs import RECORD_LIMIT, InputError, fits_single, numbered_lines, read_text, shown
from bitfit.workfiles import CODE_FILE, CODINGS_FILE, LIST_FILES, MATRIX_FILES, MatrixFile

OK, NOTE, WARNING, ERROR = "ok", "note", "warning", "error"
STATUS = {OK: 0, NOTE: 0, WARNING: 1, ERROR: 2}
CODELISTER_LINES = 8152


@dataclass
class Finding:
    level: str
    subject: str
    text: str

    def __str__(self) -> str:
        return shown(f"{self.level} {self.subject}: {self.text}")


def records(path: str) -> tuple[list[str], int | None]:
    """The file's lines up to the first one longer than the programs' record
    bound, and that line's number (None when every line is within it)."""
    lines: list[str] = []
    try:
        for _, text in numbered_lines(path):
            lines.append(text)
    except InputError:
        return lines, len(lines) + 1
    return lines, None


def too_long(name: str, line: int) -> Finding:
    return Finding(ERROR, name, f"line {line} is longer than {RECORD_LIMIT} characters; the programs "
                                "refuse a record over 1 MiB")


def _names(rows) -> str:
    listed = ", ".join(NAMES[x] for x in rows[:5])
    return listed + (", ..." if len(rows) > 5 else "")


def check_code(directory: str) -> list[Finding]:
    path = os.path.join(directory, CODE_FILE)
    if not os.path.isfile(path):
        return [Finding(ERROR, CODE_FILE, "missing")]
    try:
        code = codes.read_table(path)
    except ValueError as e:
        return [Finding(ERROR, CODE_FILE, str(e).removeprefix(path + ": "))]
    diff = codes.differences(code, codes.standard_code())
    text = f"genetic code table, {code.sense_count} sense codons, stops: {' '.join(code.stops) or 'none'}"
    text += f"; differs from the standard code at {', '.join(diff)}" if diff else "; the standard code"
    return [Finding(OK, CODE_FILE, text)]


def matrix_shape(fixed: MatrixFile, s: np.ndarray) -> list[Finding]:
    """Whether the values look like the kind of matrix the file must hold.
    Element (x, y) is s[x, y]; row x holds the elements (x, 1) to (x, 20)."""
    diag = np.diag(s)
    extreme = {"maximum": [x for x in range(20) if diag[x] >= s[x].max()],
               "minimum": [x for x in range(20) if diag[x] <= s[x].min()]}
    # A distance's diagonal is its row minimum, a similarity's its row maximum.
    kind, other = ("distance", "similarity") if fixed.kind == "distance" else ("similarity", "distance")
    own_end, other_end = ("minimum", "maximum") if kind == "distance" else ("maximum", "minimum")
    own, wrong = extreme[own_end], extreme[other_end]
    found = []
    if len(wrong) > len(own):
        found.append(Finding(WARNING, fixed.name,
                             f"looks like a {other} matrix, not a {kind} matrix: the diagonal is "
                             f"the row {other_end} in {len(wrong)} of 20 rows"))
    elif len(own) < 20:
        rows = [x for x in range(20) if x not in own]
        found.append(Finding(WARNING, fixed.name, f"the diagonal is not the row {own_end} in {len(rows)} "
                             f"rows ({_names(rows)}), as a {kind}'s would be"))
    negative = int((s < 0).sum())
    if kind == "distance" and negative and not fixed.may_be_negative and len(wrong) <= len(own):
        found.append(Finding(WARNING, fixed.name, f"{negative} negative values in a distance matrix"))
    return found


def check_matrix(directory: str, fixed: MatrixFile) -> list[Finding]:
    path = os.path.join(directory, fixed.name)
    if not os.path.isfile(path):
        if fixed.made_by:
            return [Finding(NOTE, fixed.name, f"absent; {fixed.made_by} makes it")]
        return [Finding(ERROR, fixed.name, "missing")]
    lines, long_line = records(path)
    text = "".join(line + "\n" for line in lines)
    r = suiteformat.read_matrix_values(text)
    if long_line is not None and r.bad is None and not r.slash and len(r.values) < 400:
        # The read goes on into the long record, which the programs refuse.
        return [too_long(fixed.name, long_line)]
    if r.bad is not None:
        return [Finding(ERROR, fixed.name, f"{r.bad!r} is not a number")]
    defined = [v for v in r.values if v is not None]
    if len(r.values) < 400 and not r.slash:
        return [Finding(ERROR, fixed.name, f"holds only {len(r.values)} of its 400 values")]
    if len(defined) < 400:
        return [Finding(ERROR, fixed.name, f"defines only {len(defined)} of its 400 values")]
    found = []
    if r.extra:
        total = len(suiteformat.read_matrix_values(text, count=1 << 20).values)
        square = f" (a {int(total ** 0.5)} x {int(total ** 0.5)} matrix?)" if int(total ** 0.5) ** 2 == total else ""
        found.append(Finding(WARNING, fixed.name, f"holds {total} values{square}; the programs read the first 400"))
    if not all(fits_single(v) for v in defined):
        return [Finding(ERROR, fixed.name, "holds values beyond single precision")]
    f32 = np.array(defined, dtype=np.float32)
    # File value y*20 + x is element (x, y): s[x, y] after the transpose.
    s = f32.astype(float).reshape(20, 20).T
    asym = sum(1 for x in range(20) for y in range(x + 1, 20) if s[x, y] != s[y, x])
    found += matrix_shape(fixed, s)
    if fixed.name == "plomadnewdist2.dat":
        source = os.path.join(directory, "plomad74100corrected.dat")
        try:
            made = suiteformat.matprep_distances(read_text(source))
            if not np.array_equal(np.array(made, dtype=np.float32), f32):
                found.append(Finding(WARNING, fixed.name, "is not what matprep makes from "
                                     "plomad74100corrected.dat; run matprep again"))
        except (OSError, ValueError):
            pass
    if not any(f.level == WARNING for f in found):
        shape = "symmetric" if asym == 0 else f"{asym} asymmetric pairs"
        found.insert(0, Finding(OK, fixed.name, f"{fixed.kind} matrix, 400 values from {s.min():g} to "
                                f"{s.max():g}, {shape}"))
    return found


def check_codings(directory: str) -> list[Finding]:
    found = []
    path = os.path.join(directory, CODINGS_FILE)
    if not os.path.isfile(path):
        found.append(Finding(ERROR, CODINGS_FILE, "missing (codelister reads it)"))
    else:
        lines, long_line = records(path)
        if long_line is not None and long_line <= CODELISTER_LINES:
            found.append(too_long(CODINGS_FILE, long_line))
        elif len(lines) < CODELISTER_LINES:
            found.append(Finding(ERROR, CODINGS_FILE, f"{len(lines)} lines; codelister reads {CODELISTER_LINES}"))
        else:
            bad = [k + 1 for k, ln in enumerate(lines[:CODELISTER_LINES]) if not set(ln[:24].ljust(24)) <= {"0", "1"}]
            found.append(Finding(WARNING, CODINGS_FILE, f"line {bad[0]} is not 24 bits ({len(bad)} such lines)")
                         if bad else Finding(OK, CODINGS_FILE, f"{CODELISTER_LINES} codings for codelister"))
    for lf in LIST_FILES:
        path = os.path.join(directory, lf.name)
        if not os.path.isfile(path):
            found.append(Finding(NOTE, lf.name, f"absent; codelister and bclist-pad {lf.reader} make it"))
            continue
        lines, long_line = records(path)
        codes_read = sum(1 for ln in lines if ln.strip())
        if long_line is not None and codes_read < 12 * lf.entries:
            found.append(too_long(lf.name, long_line))
        elif codes_read < 12 * lf.entries:
            found.append(Finding(ERROR, lf.name, f"{codes_read // 12} entries; {lf.reader} reads {lf.entries}"))
        else:
            found.append(Finding(OK, lf.name, f"{lf.entries} entries for {lf.reader}"))
    return found


def keystroke_draws(text: str) -> int:
    """The draws the keystroke seeding makes for a typed text: the product of
    the codes of characters 1, 7, 3 and 4 of the first word, cut or padded
    with blanks to eight characters."""
    word = text
    for sep in " ,/\t":
        word = word.split(sep)[0]
    keys = word.ljust(8)[:8].encode("latin-1", "replace")
    return keys[0] * keys[6] * keys[2] * keys[3]


def check_keys(texts: list[str]) -> list[Finding]:
    """One line per text, one per group of texts that give the same draws."""
    found = []
    groups: dict[int, list[str]] = {}
    for t in texts:
        groups.setdefault(keystroke_draws(t), []).append(t)
        if len(t) < 8:
            found.append(Finding(WARNING, f"keys {t!r}", "shorter than 8 characters; blanks count in their place"))
    for draws, same in groups.items():
        subject = "keys " + ", ".join(repr(t) for t in same)
        if len(same) > 1:
            found.append(Finding(WARNING, subject, f"the same {draws} draws each: these runs start alike"))
        elif len(same[0]) >= 8:
            found.append(Finding(OK, subject, f"{draws} draws"))
    return found


def check_directory(directory: str, keys: list[str]) -> list[Finding]:
    if not os.path.isdir(directory):
        return [Finding(ERROR, directory, "no such directory")]
    found = check_code(directory)
    for fixed in MATRIX_FILES:
        found += check_matrix(directory, fixed)
    found += check_codings(directory)
    found += check_keys(list(dict.fromkeys(keys)))
    return found


def _run(args) -> int:
    found = check_directory(args.directory, args.keys or [])
    for f in found:
        print(f)
    return max((STATUS[f.level] for f in found), default=0)


def register(sub) -> None:
    p = sub.add_parser(
        "check", help="check a working directory before a run",
        description="Check that a working directory holds every input the programs read by fixed "
                    "name: the genetic code table complete (its sense codons and stops), each "
                    "matrix 400 numbers, distance matrices with the diagonal the row minimum (and "
                    "no negative values, except in the 4.5-s files), similarity matrices with the "
                    "diagonal the row maximum, the codings table and bit-code lists. One line per "
                    "finding (ok, note, warning, error). Exit status 0: all fine; 1: warnings; "
                    "2: unusable.")
    p.add_argument("directory", metavar="DIR")
    p.add_argument("--keys", action="append", metavar="TEXT",
                   help="a keystroke text to be typed at a prompt; texts that give the same number "
                        "of draws are flagged (repeat for each)")
    p.set_defaults(func=_run)
