"""The suite's amino-acid order and the labels by which matrices name amino acids.

Every matrix file of the suite is indexed by the numbers 1 to 20 of the
alphabetical order of the three-letter names (ala arg ... val); the genetic
code table names codons with the same lower-case names and "ter" for stops.
"""

# (three-letter name, one-letter code) in the suite's order: number = index + 1.
AMINO_ACIDS: tuple[tuple[str, str], ...] = (
    ("ala", "A"), ("arg", "R"), ("asn", "N"), ("asp", "D"), ("cys", "C"),
    ("gln", "Q"), ("glu", "E"), ("gly", "G"), ("his", "H"), ("ile", "I"),
    ("leu", "L"), ("lys", "K"), ("met", "M"), ("phe", "F"), ("pro", "P"),
    ("ser", "S"), ("thr", "T"), ("trp", "W"), ("tyr", "Y"), ("val", "V"),
)
NAMES: tuple[str, ...] = tuple(name for name, _ in AMINO_ACIDS)
LETTERS: str = "".join(letter for _, letter in AMINO_ACIDS)
STOP = "ter"

NAME_OF_LETTER: dict[str, str] = {letter: name for name, letter in AMINO_ACIDS}
NAME_OF_LETTER["*"] = STOP


def name_of_label(label: str) -> str | None:
    """The suite's name for a matrix or table label ("A", "ala", "Ala", "ALA",
    "*", "ter", "stop"), or None for a label that names no amino acid of the 20
    (B, Z, X, U, O and the like)."""
    text = label.strip()
    if len(text) == 1:
        return NAME_OF_LETTER.get(text.upper())
    lower = text.lower()
    if lower in NAMES or lower == STOP:
        return lower
    if lower == "stop":
        return STOP
    return None
