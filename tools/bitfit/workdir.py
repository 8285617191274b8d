"""A working directory in one command: the genetic code table and every
matrix and list file the programs read by fixed name."""
from __future__ import annotations

import os
import re

from bitfit import codes, matrices, suiteformat
from bitfit.inputs import InputError, abridged, numbered_lines, shown
from bitfit.workfiles import (CODE_FILE, CODINGS_FILE, LIST_FILES, MATRIX_BY_NAME, MATRIX_FILES,
                              refusals, suite_codings_table)


def parse_matrix_option(text: str) -> tuple[str, str, str]:
    """NAME=SOURCE[:TRANSFORM] -> (NAME, SOURCE, TRANSFORM); the transform
    defaults to the one the file is made with from the similarity matrix."""
    name, eq, rest = text.partition("=")
    if not eq or not rest:
        raise ValueError(f"--matrix {text}: expected NAME=SOURCE[:TRANSFORM]")
    if name not in MATRIX_BY_NAME:
        raise ValueError(f"--matrix {text}: {name} is none of the matrix files "
                         f"({' '.join(m.name for m in MATRIX_FILES)})")
    source, colon, transform = rest.rpartition(":")
    if not colon or not matrices.is_transform(transform):
        source, transform = rest, MATRIX_BY_NAME[name].transform
    return name, source, transform


def list_text(codings_text: str, entries: int) -> str:
    """A bit-code list as codelister and bclist-pad make it: per table line,
    the codes of T, C, A, G at positions 1, 2, 3 (pieces 1 5 9 2 6 10 3 7 11 4
    8 12 of the 24 characters), one record " cc" each; then placeholder
    entries (twelve records " **") up to the reader's count."""
    lines = codings_text.splitlines()
    if len(lines) > entries:
        raise ValueError(f"the codings table holds {len(lines)} lines, more than the {entries} entries "
                         "a list reader takes")
    out = []
    for line in lines:
        row = line.ljust(24)[:24]
        pieces = [row[2 * k: 2 * k + 2] for k in range(12)]
        out += [f" {pieces[4 * p + n]}\n" for n in range(4) for p in range(3)]
    out.append(" **\n" * (12 * (entries - len(lines))))
    return "".join(out)


def codings_table(path: str) -> str:
    """The text of a codings table whose every line is one coding: 24 bits
    (0 or 1), the twelve 2-character codes that codelister splits it into.
    A line of anything else (an empty line too) is refused, named."""
    lines = []
    for number, line in numbered_lines(path):
        coding = line.rstrip(" \r")
        if not re.fullmatch(r"[01]{24}", coding):
            raise InputError(f"{path}: line {number}: '{abridged(line)}'; expected a coding of 24 bits "
                             "(0 or 1), one per line")
        lines.append(line)
    if not lines:
        raise InputError(f"{path}: no codings; expected one coding of 24 bits per line")
    return "".join(line + "\n" for line in lines)


def plan(args) -> tuple[dict[str, str], list[str]]:
    """Every file's text and the lines that tell what was made; nothing is
    written before every input has been read and converted."""
    files: dict[str, str] = {}
    report: list[str] = []
    code = codes.from_source(args.code, args.ambiguous_stops)
    files[CODE_FILE] = codes.table_text(code)
    report.append(f"{CODE_FILE}: {codes.summary(code)}")

    chosen = {m.name: (args.similarity, m.transform) for m in MATRIX_FILES}
    explicit = set()
    for text in args.matrix or []:
        name, source, transform = parse_matrix_option(text)
        chosen[name] = (source, transform)
        explicit.add(name)
    loaded: dict[str, matrices.Matrix] = {}
    for fixed in MATRIX_FILES:
        source, transform_text = chosen[fixed.name]
        if fixed.made_by and fixed.name not in explicit:
            continue  # made below from the files it is made from
        t = matrices.parse_transform(transform_text)
        if t.kind != fixed.kind:
            raise ValueError(f"{fixed.name} holds a {fixed.kind} matrix; the transform {t.name} "
                             f"makes a {t.kind} matrix")
        if source not in loaded:
            loaded[source] = matrices.from_source(source)
        m = loaded[source]
        values = t.apply(m)
        files[fixed.name] = matrices.matrix_text(values, t.default_decimals(m))
        report.append(matrices.describe(fixed.name, m, t, values))
    if "plomadnewdist2.dat" not in explicit:
        files["plomadnewdist2.dat"] = suiteformat.freeform_reals(
            suiteformat.matprep_distances(files["plomad74100corrected.dat"]))
        report.append("plomadnewdist2.dat: as matprep makes it from plomad74100corrected.dat")

    codings = args.codings or suite_codings_table()
    if codings is None:
        raise ValueError(f"no {CODINGS_FILE} found beside the tool; give one with --codings FILE")
    codings_text = codings_table(codings)
    files[CODINGS_FILE] = codings_text
    count = len(codings_text.splitlines())
    for lf in LIST_FILES:
        files[lf.name] = list_text(codings_text, lf.entries)
    report.append(f"{CODINGS_FILE}: {count} codings from {codings}; "
                  + ", ".join(f"{lf.name}: {count} entries padded to {lf.entries} for {lf.reader}"
                              for lf in LIST_FILES))
    return files, report


@refusals
def _run(args) -> int:
    files, report = plan(args)
    os.makedirs(args.directory, exist_ok=True)
    for name, text in files.items():
        with open(os.path.join(args.directory, name), "w", encoding="latin-1", newline="\n") as f:
            f.write(text)
    for line in report:
        print(shown(line))
    return 0


def register(sub) -> None:
    p = sub.add_parser(
        "workdir", help="make a working directory with every fixed-name input",
        description="Make (or refresh) a working directory holding every input file the programs "
                    "read by fixed name: ugc.dat from --code; plomad74100corrected.dat and "
                    "plomad74100.dat (the similarity matrix as it stands), plomadnewdist.dat (4.5-s), "
                    "plomadinterrowdist.dat (rowdist), plomadnormnegdist.dat (norm) and "
                    "plomadnormrecipdist.dat (recip), all from --similarity unless --matrix names "
                    "another source; plomadnewdist2.dat as matprep makes it; bitcodelist.prn and the "
                    "padded lists bclist.dat and bclist4.dat. Files of these names are replaced, "
                    "other files are left alone. The example directory: "
                    "bitfit workdir DIR --code 1 --similarity BENNER74 "
                    "--matrix plomadnewdist.dat=GONNET1992",
        epilog="SOURCE of a matrix: " + matrices.from_source.__doc__.split("command line: ")[1]
               + " TRANSFORM: " + matrices.TRANSFORM_HELP + ".")
    p.add_argument("directory", metavar="DIR")
    p.add_argument("--code", default="1", metavar="SOURCE",
                   help="NCBI table number, gc.prt FILE:ID, or 64-row codon table file (default 1)")
    p.add_argument("--similarity", required=True, metavar="SOURCE",
                   help="the similarity matrix every matrix file is made from")
    p.add_argument("--matrix", action="append", metavar="NAME=SOURCE[:TRANSFORM]",
                   help="make the matrix file NAME from another source (transform: the file's own "
                        "by default); may be repeated")
    p.add_argument("--codings", metavar="FILE",
                   help="table of codings, one per line of 24 characters (default: the suite's 8152)")
    codes.add_code_options(p)
    p.set_defaults(func=_run)
