"""Genetic codes: from NCBI translation tables, NCBI gc.prt files and 64-row
codon tables to the suite's genetic code table file, and back.

A code is a dict from each of the 64 codons (upper-case T, C, A, G) to the
suite's three-letter name ("ter" for a stop codon)."""
from __future__ import annotations

import os
import re
from dataclasses import dataclass, field

from bitfit.aminoacids import NAME_OF_LETTER, NAMES, STOP, name_of_label
from bitfit.inputs import abridged, numbered_lines, read_text, shown
from bitfit.workfiles import refusals

BASES = "TCAG"
# Codons in the suite's walk: first base outermost, third innermost, each T C A G.
CODONS: tuple[str, ...] = tuple(a + b + c for a in BASES for b in BASES for c in BASES)
AMBIGUOUS_CHOICES = ("stop", "sense")


class CodeError(ValueError):
    """A code source that cannot be turned into a complete genetic code."""


@dataclass
class GeneticCode:
    names: dict[str, str]            # codon -> "ala" ... "val" or "ter"
    source: str                      # what it was made from, for messages
    ambiguous: list[str] = field(default_factory=list)  # context-dependent stops, as resolved

    @property
    def stops(self) -> list[str]:
        return [c for c in CODONS if self.names[c] == STOP]

    @property
    def sense_count(self) -> int:
        return 64 - len(self.stops)


def _resolve(source: str, sense: dict[str, str], stops: set[str], ambiguous_stops: str | None) -> GeneticCode:
    """Builds a code from sense letters and stop codons; codons in both are
    context-dependent stops and need the explicit choice."""
    both = sorted((c for c in stops if c in sense), key=CODONS.index)
    if both and ambiguous_stops not in AMBIGUOUS_CHOICES:
        listed = ", ".join(f"{c} ({NAME_OF_LETTER[sense[c]]} or stop)" for c in both)
        raise CodeError(f"{source}: codons {listed} are stops or sense depending on context; "
                        "choose with --ambiguous-stops stop or --ambiguous-stops sense")
    names = {}
    for codon in CODONS:
        if codon in both:
            names[codon] = STOP if ambiguous_stops == "stop" else NAME_OF_LETTER[sense[codon]]
        elif codon in stops:
            names[codon] = STOP
        elif codon in sense:
            letter = sense[codon].upper()
            if letter not in NAME_OF_LETTER:
                raise CodeError(f"{source}: codon {codon} encodes {letter!r}, none of the 20 amino acids")
            names[codon] = NAME_OF_LETTER[letter]
        else:
            raise CodeError(f"{source}: codon {codon} is missing")
    return GeneticCode(names, source, both if ambiguous_stops else [])


def from_ncbi(table_id: int, ambiguous_stops: str | None = None) -> GeneticCode:
    """NCBI translation table `table_id` as Biopython carries it."""
    from Bio.Data import CodonTable
    try:
        table = CodonTable.unambiguous_dna_by_id[table_id]
    except KeyError:
        known = " ".join(str(i) for i in sorted(CodonTable.unambiguous_dna_by_id))
        raise CodeError(f"NCBI table {table_id}: no such table (Biopython carries {known})") from None
    name = table.names[0] if table.names else ""
    return _resolve(f"NCBI table {table_id} ({name})", dict(table.forward_table),
                    set(table.stop_codons), ambiguous_stops)


def from_gc_prt(path: str, table_id: int, ambiguous_stops: str | None = None) -> GeneticCode:
    """Table `table_id` of an NCBI gc.prt file (ncbieaa: the amino acids;
    sncbieaa: '*' marks a stop, which is context-dependent when ncbieaa holds
    an amino acid there)."""
    text = read_text(path)
    text = re.sub(r"^\s*--[^\n]*", "", text, flags=re.M)  # comment lines; "--" also fills sncbieaa
    for block in re.split(r"\}\s*,?", text):
        m = re.search(r"\bid\s+(\d+)", block)
        if not m or int(m.group(1)) != table_id:
            continue
        eaa = re.search(r'\bncbieaa\s+"([^"]*)"', block)
        seaa = re.search(r'\bsncbieaa\s+"([^"]*)"', block)
        if not eaa or len(eaa.group(1).strip()) != 64:
            raise CodeError(f"{path}: table {table_id} has no 64-letter ncbieaa line")
        letters = eaa.group(1).strip()
        starts = seaa.group(1).strip() if seaa else "-" * 64
        names = re.search(r'\bname\s+"([^"]*)"', block)
        sense = {c: letters[k] for k, c in enumerate(CODONS) if letters[k] != "*"}
        stops = {c for k, c in enumerate(CODONS) if letters[k] == "*" or starts[k] == "*"}
        label = f"{os.path.basename(path)} table {table_id}" + (f" ({names.group(1)})" if names else "")
        return _resolve(label, sense, stops, ambiguous_stops)
    raise CodeError(f"{path}: no table with id {table_id}")


def from_tsv(path: str) -> GeneticCode:
    """A 64-row table: codon, then its amino acid (one-letter code or
    three-letter name; '*' or "ter" for a stop), separated by a tab, a comma
    or blanks. U reads as T; lines starting with '#' are comments."""
    names: dict[str, str] = {}
    for number, line in numbered_lines(path, "utf-8"):
        fields = [x for x in re.split(r"[\t, ]+", line.strip()) if x]
        if not fields or fields[0].startswith("#"):
            continue
        codon = fields[0].upper().replace("U", "T")
        if len(fields) < 2 or len(codon) != 3 or any(b not in BASES for b in codon):
            if number == 1:
                continue  # a header line
            raise CodeError(f"{path}: line {number}: '{abridged(line.strip())}'; expected a codon and "
                            "its amino acid")
        name = name_of_label(fields[1])
        if name is None:
            raise CodeError(f"{path}: line {number}: '{abridged(fields[1])}' is none of the 20 amino "
                            "acids or a stop; expected a one-letter code, a three-letter name or *")
        if codon in names:
            raise CodeError(f"{path}: line {number}: codon {codon} is listed twice; expected each "
                            "codon once")
        names[codon] = name
    missing = [c for c in CODONS if c not in names]
    if missing:
        raise CodeError(f"{path}: codon {missing[0]} is missing ({len(missing)} of 64 missing)")
    return GeneticCode(names, os.path.basename(path))


def _table_number(digits: str, path: str = "") -> int:
    """A table id as typed; ids run from 1 to a few dozen, so a long one is refused unread."""
    if len(digits) > 6:
        where = f"{path}: table" if path else "NCBI table"
        raise CodeError(f"{where} {abridged(digits)}: no such table; expected a table id of a few digits")
    return int(digits)


def from_source(text: str, ambiguous_stops: str | None = None) -> GeneticCode:
    """A code source as typed on the command line: an NCBI table number
    ("2"), a gc.prt file and a table id ("gc.prt:2"), a 64-row codon table
    file, or a genetic code table file of the suite."""
    if re.fullmatch(r"[0-9]+", text):
        return from_ncbi(_table_number(text), ambiguous_stops)
    path, _, tail = text.rpartition(":")
    if path and re.fullmatch(r"[0-9]+", tail) and os.path.isfile(path):
        return from_gc_prt(path, _table_number(tail, path), ambiguous_stops)
    if not os.path.isfile(text):
        raise CodeError(f"{text}: no such file, and not an NCBI table number")
    with open(text, encoding="latin-1") as f:
        head = f.read(4096)
    if "Genetic-code-table" in head:
        raise CodeError(f"{text}: a gc.prt file needs a table id: {text}:ID")
    if re.search(r"^ \*\s*$", head, flags=re.M):
        return read_table(text)  # already a table of the suite
    return from_tsv(text)


def table_text(code: GeneticCode) -> str:
    """The suite's genetic code table file: one block per name (" *", the name,
    its codons in codon order), then " end". Blocks stand in the order in which
    their names first appear in the codon walk, the stop block last: the
    standard code comes out in the standard file's block order."""
    order = list(dict.fromkeys(code.names[c] for c in CODONS if code.names[c] != STOP)) + [STOP]
    lines = []
    for name in order:
        codons = [c for c in CODONS if code.names[c] == name]
        if codons:
            lines += [" *", f" {name}"] + [f" {c}" for c in codons]
    lines.append(" end")
    return "\n".join(lines) + "\n"


def write_table(code: GeneticCode, path: str) -> None:
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(table_text(code))


def read_table(path: str) -> GeneticCode:
    """Reads a genetic code table file as the programs do: a block marker " *"
    makes the next line's characters 2 to 4 the current name; a line whose
    characters 2 to 4 are a codon gives it the current name (its first listing
    counts); " end" ends the table. Raises CodeError where the programs refuse
    the file or end with a read failure."""
    names: dict[str, str] = {}
    current: str | None = None
    ended = False
    marker = False
    # Read record by record up to the end marker, as the programs read it: a
    # record past their bound is refused, records after " end" are never read.
    for _, text in numbered_lines(path):
        line = text.rstrip("\r").ljust(4)[:4]
        if marker:
            current = line[1:4]
            marker = False
        elif line == " end":
            ended = True
            break
        elif line == " *  ":
            marker = True
            continue
        codon = line[1:4]
        if codon in CODONS and codon not in names:
            if current is None:
                raise CodeError(f"{path}: codon {codon} stands before the first block marker")
            names[codon] = current
    for codon in CODONS:
        if codon not in names:
            how = "missing" if ended else "missing and the table has no end marker"
            raise CodeError(f"{path}: codon {codon} is {how}")
        if names[codon] not in NAMES and names[codon] != STOP:
            raise CodeError(f'{path}: codon {codon} has the name "{names[codon]}", which is no amino-acid name')
    return GeneticCode(names, os.path.basename(path))


def standard_code() -> GeneticCode:
    return from_ncbi(1)


def differences(code: GeneticCode, reference: GeneticCode) -> list[str]:
    """Codons whose name differs from the reference, as "AGA arg>ter"."""
    return [f"{c} {reference.names[c]}>{code.names[c]}" for c in CODONS if code.names[c] != reference.names[c]]


def summary(code: GeneticCode) -> str:
    """One line: the sense-codon count, the stops and the codons that differ
    from the standard code."""
    stops = " ".join(code.stops) or "none"
    diff = differences(code, standard_code())
    text = f"{code.source}: {code.sense_count} sense codons; stops: {stops}; "
    text += f"differs from the standard code at {', '.join(diff)}" if diff \
        else "same as the standard code"
    if code.ambiguous:
        text += f"; context-dependent {' '.join(code.ambiguous)} read as " + \
            ("stop" if all(code.names[c] == STOP for c in code.ambiguous) else "sense")
    return text


def add_code_options(parser) -> None:
    parser.add_argument("--ambiguous-stops", choices=AMBIGUOUS_CHOICES,
                        help="how to read stop codons that depend on context (tables 27, 28, 31)")


@refusals
def _run(args) -> int:
    code = from_source(args.source, args.ambiguous_stops)
    write_table(code, args.output)
    print(shown(f"{args.output}: {summary(code)}"))
    return 0


def register(sub) -> None:
    p = sub.add_parser(
        "code", help="write a genetic code table file",
        description="Write the suite's genetic code table file from an NCBI translation table "
                    "number (1 to 33, as Biopython carries them), from an NCBI gc.prt file and a "
                    "table id (FILE:ID), or from a 64-row table of codon and amino acid "
                    "(one-letter code or three-letter name, * for a stop).")
    p.add_argument("source", metavar="SOURCE", help="NCBI table number, gc.prt FILE:ID, or codon table file")
    p.add_argument("-o", "--output", required=True, metavar="FILE", help="the table file to write (e.g. ugc.dat)")
    add_code_options(p)
    p.set_defaults(func=_run)
