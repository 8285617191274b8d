"""One command with subcommands. Each subcommand lives in its own module, which
provides register(subparsers); the modules are listed here in help order."""
import argparse
import importlib
import sys

from bitfit.inputs import shown

# Modules that define subcommands, in the order --help lists them.
SUBCOMMAND_MODULES: list[str] = [
    "codes",
    "matrices",
    "workdir",
    "check",
    "results",
    "plots",
    "study",
]


class Parser(argparse.ArgumentParser):
    """Option errors as one line, with what was typed shown escaped."""

    def error(self, message: str):
        self.print_usage(sys.stderr)
        self.exit(2, f"{self.prog}: error: {shown(message)}\n")


def build_parser() -> argparse.ArgumentParser:
    parser = Parser(
        prog="bitfit",
        description="Companion tool of the genetic code bit-fit suite.",
    )
    sub = parser.add_subparsers(dest="command", metavar="COMMAND")
    for name in SUBCOMMAND_MODULES:
        importlib.import_module(f"bitfit.{name}").register(sub)
    return parser


def main(argv: list[str] | None = None) -> int:
    parser = build_parser()
    args = parser.parse_args(argv)
    if not getattr(args, "func", None):
        parser.print_help(sys.stderr)
        return 2
    return int(args.func(args) or 0)
