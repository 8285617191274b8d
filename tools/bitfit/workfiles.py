"""The input files the programs read by fixed name in their working
directory, what each must hold and how a working directory makes it."""
from __future__ import annotations

import functools
import os
import sys
from dataclasses import dataclass

from bitfit.inputs import shown

CODE_FILE = "ugc.dat"
CODINGS_FILE = "bitcodelist.prn"


@dataclass(frozen=True)
class MatrixFile:
    name: str
    kind: str            # "similarity" or "distance"
    transform: str       # how a working directory makes it from the similarity matrix
    may_be_negative: bool = False  # 4.5 - s goes below zero where s > 4.5
    made_by: str = ""    # a program that makes it in the directory


MATRIX_FILES: tuple[MatrixFile, ...] = (
    MatrixFile("plomad74100corrected.dat", "similarity", "sim"),
    MatrixFile("plomad74100.dat", "similarity", "sim"),
    MatrixFile("plomadnewdist.dat", "distance", "4.5-s", may_be_negative=True),
    MatrixFile("plomadnewdist2.dat", "distance", "4.5-s", may_be_negative=True,
               made_by="matprep (from plomad74100corrected.dat)"),
    MatrixFile("plomadinterrowdist.dat", "distance", "rowdist"),
    MatrixFile("plomadnormnegdist.dat", "distance", "norm"),
    MatrixFile("plomadnormrecipdist.dat", "distance", "recip"),
)
MATRIX_BY_NAME = {m.name: m for m in MATRIX_FILES}


@dataclass(frozen=True)
class ListFile:
    name: str
    entries: int         # the fixed number of entries the reader takes
    reader: str


LIST_FILES: tuple[ListFile, ...] = (
    ListFile("bclist.dat", 65536, "codescore"),
    ListFile("bclist4.dat", 40000, "codeanneal"),
)


def suite_codings_table() -> str | None:
    """The suite's table of 8152 codings: the example directory's in a
    checkout, the installed copy beside the package otherwise."""
    here = os.path.dirname(os.path.abspath(__file__))
    for candidate in (os.path.join(here, "..", "..", "examples", "workdir", CODINGS_FILE),
                      os.path.join(here, "..", "..", CODINGS_FILE)):
        if os.path.isfile(candidate):
            return os.path.normpath(candidate)
    return None


def refusals(func):
    """Runs a subcommand; a faulty input ends it with one line on the error
    stream and status 2."""
    @functools.wraps(func)
    def run(args):
        try:
            return func(args)
        except (ValueError, OSError) as e:
            print(shown(f"bitfit {args.command}: {e}"), file=sys.stderr)
            return 2
    return run
