"""Untrusted input as the programs take it: files read record by record up to
the programs' record bound, numbers that must fit single precision, and text
from files or the command line shown in messages without control bytes.

Every refusal is one line naming the file, the line or record, and what was
expected (InputError, a ValueError, which the subcommands print with status 2)."""
from __future__ import annotations

import math
import re
from collections.abc import Iterator

# The programs refuse a record (line) longer than this many characters.
RECORD_LIMIT = 1048576
# The programs read reals into single precision: a value of this size or
# more (or one that rounds to an infinity there) is refused.
SINGLE_LIMIT = 3.4028235e38

_NAMED_ESCAPES = {"\n": "\\n", "\r": "\\r", "\t": "\\t"}
# Decimal reals as the tool takes them from a source (no "nan", "inf", "1_0").
_DECIMAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?")


class InputError(ValueError):
    """A file or value that is not what the tool (or a program) takes."""


def shown(text: str) -> str:
    """Text with every control or unprintable character escaped (\\n, \\x1b,
    \\u2028; a byte that was no UTF-8 on the command line as \\xff), so that
    a message stays one line and sends nothing to the terminal."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == " " or ch.isprintable():
            out.append(ch)
        elif ch in _NAMED_ESCAPES:
            out.append(_NAMED_ESCAPES[ch])
        elif 0xDC80 <= code <= 0xDCFF:   # an undecodable byte of a command-line argument
            out.append(f"\\x{code - 0xDC00:02x}")
        elif code < 0x100:
            out.append(f"\\x{code:02x}")
        else:
            out.append(f"\\u{code:04x}")
    return "".join(out)


def abridged(text: str, keep: int = 40) -> str:
    """A value for a message: shown, and cut in the middle when long."""
    if len(text) <= 2 * keep:
        return shown(text)
    return f"{shown(text[:keep])}...{shown(text[-8:])} ({len(text)} characters)"


def numbered_lines(path: str, encoding: str = "latin-1") -> Iterator[tuple[int, str]]:
    """(line number, text without the line end) of every record of the file,
    read one record at a time: a record longer than the programs take ends
    the reading with an InputError naming its line, so a file without line
    ends (/dev/zero) costs at most one record of memory."""
    with open(path, "rb") as f:
        number = 0
        while True:
            raw = f.readline(RECORD_LIMIT + 2)
            if not raw:
                return
            number += 1
            body = raw[:-1] if raw.endswith(b"\n") else raw
            if len(body) > RECORD_LIMIT:
                raise InputError(f"{path}: line {number}: longer than {RECORD_LIMIT} characters; "
                                 f"expected a record of at most {RECORD_LIMIT} characters, as the "
                                 "programs read")
            try:
                text = body.decode(encoding)
            except UnicodeDecodeError as e:
                raise InputError(f"{path}: line {number}: byte 0x{body[e.start]:02x} at column "
                                 f"{e.start + 1}; expected {encoding.upper()} text") from None
            if number == 1 and text.startswith("\ufeff"):
                text = text[1:]
            yield number, text


def read_lines(path: str, encoding: str = "latin-1") -> list[str]:
    """Every record of the file (see numbered_lines)."""
    return [text for _, text in numbered_lines(path, encoding)]


def read_text(path: str, encoding: str = "latin-1") -> str:
    """The file's text, each record within the programs' bound."""
    return "".join(text + "\n" for text in read_lines(path, encoding))


def decimal(text: str, where: str) -> float:
    """A decimal real (12, -0.5, 1.5e3), refused with the place otherwise;
    a value that is no finite double (1e400) is refused too."""
    if not _DECIMAL.fullmatch(text):
        raise InputError(f"{where}: '{abridged(text)}' is not a number; expected a decimal number")
    value = float(text)
    if not math.isfinite(value):
        raise InputError(f"{where}: {abridged(text)} is too large; expected a number below "
                         f"{SINGLE_LIMIT:g} in size")
    return value


def fits_single(value: float) -> bool:
    """Whether the programs read the value into single precision: finite, of
    size below 3.4028235e38, and not rounding to an infinity there."""
    if not math.isfinite(value) or abs(value) >= SINGLE_LIMIT:
        return False
    import numpy as np
    with np.errstate(over="ignore"):
        return bool(np.isfinite(np.float32(value)))
