"""bitfit's manual page (man(7) roff, section 1), made from its command line
at build time: `python3 -m bitfit.manpage VERSION bitfit.1`."""
from __future__ import annotations

import argparse
import os
import sys

from bitfit.cli import build_parser


def roff(text: str) -> str:
    lines = []
    for line in text.replace("\\", "\\e").replace("-", "\\-").splitlines():
        lines.append("\\&" + line if line.startswith((".", "'")) else line)
    return "\n".join(lines)


def page(version: str) -> str:
    os.environ["COLUMNS"] = "80"  # the help texts as an 80-column terminal shows them
    parser = build_parser()
    out = [f'.TH BITFIT 1 "" "{version}" "genetic code bit-fit suite"',
           ".SH NAME", "bitfit \\- " + roff(parser.description or "companion tool of the suite"),
           ".SH SYNOPSIS", ".nf", roff(parser.format_usage().replace("usage: ", "").strip()), ".fi",
           ".SH COMMANDS"]
    for action in parser._actions:
        if isinstance(action, argparse._SubParsersAction):
            helps = {a.dest: a.help for a in action._choices_actions}
            for name, sub in action.choices.items():
                out += [".TP", f"\\fB{roff(name)}\\fR", roff(helps.get(name) or ""),
                        ".RS", ".nf", roff(sub.format_help().strip()), ".fi", ".RE"]
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: python3 -m bitfit.manpage VERSION FILE")
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(page(sys.argv[1]))
