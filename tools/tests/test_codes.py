import os

import pytest
from Bio.Data import CodonTable

from bitfit import codes
from suite_helpers import CODES, DATA, bitfit, read

CONTEXT_STOPS = {27: ["TGA"], 28: ["TAA", "TAG", "TGA"], 31: ["TAA", "TAG"]}
STANDARD = "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"


def letters(code):
    """The code as 64 one-letter codes in NCBI's order (first base slowest)."""
    one = {"ala": "A", "arg": "R", "asn": "N", "asp": "D", "cys": "C", "gln": "Q", "glu": "E", "gly": "G",
           "his": "H", "ile": "I", "leu": "L", "lys": "K", "met": "M", "phe": "F", "pro": "P", "ser": "S",
           "thr": "T", "trp": "W", "tyr": "Y", "val": "V", "ter": "*"}
    return "".join(one[code.names[c]] for c in codes.CODONS)


@pytest.mark.parametrize("table_id", sorted(CodonTable.unambiguous_dna_by_id))
def test_every_ncbi_table_converts_and_reads_back(table_id, tmp_path):
    bio = CodonTable.unambiguous_dna_by_id[table_id]
    choices = ["stop", "sense"] if table_id in CONTEXT_STOPS else [None]
    for choice in choices:
        code = codes.from_ncbi(table_id, choice)
        path = tmp_path / f"{table_id}-{choice}.dat"
        codes.write_table(code, str(path))
        back = codes.read_table(str(path))
        assert back.names == code.names
        for codon in codes.CODONS:
            is_stop = codon in bio.stop_codons and (choice != "sense" or codon not in bio.forward_table)
            expected = "ter" if is_stop else codes.NAME_OF_LETTER[bio.forward_table[codon]]
            assert code.names[codon] == expected, (table_id, choice, codon)
        assert code.sense_count == 64 - len(code.stops)


@pytest.mark.parametrize("table_id", sorted(CONTEXT_STOPS))
def test_context_dependent_stops_need_a_choice(table_id, tmp_path):
    with pytest.raises(codes.CodeError) as e:
        codes.from_ncbi(table_id)
    for codon in CONTEXT_STOPS[table_id]:
        assert codon in str(e.value)
    assert "--ambiguous-stops" in str(e.value)
    r = bitfit("code", str(table_id), "-o", str(tmp_path / "x.dat"))
    assert r.returncode == 2
    assert r.stdout == ""
    assert len(r.stderr.splitlines()) == 1 and "--ambiguous-stops" in r.stderr
    assert not (tmp_path / "x.dat").exists()
    stop = codes.from_ncbi(table_id, "stop")
    sense = codes.from_ncbi(table_id, "sense")
    assert stop.stops == CONTEXT_STOPS[table_id]
    assert sense.sense_count == 64


@pytest.mark.parametrize("table_id, example", [(1, "ugc.dat"), (2, "ncbi02.dat"), (6, "ncbi06.dat")])
def test_tables_match_the_example_code_files(table_id, example):
    code = codes.from_ncbi(table_id)
    # As the programs read them: the same name for every codon ...
    assert codes.read_table(os.path.join(CODES, example)).names == code.names
    # ... and in the same layout, byte for byte.
    assert codes.table_text(code) == read(os.path.join(CODES, example))


def test_code_command_prints_what_was_made(tmp_path):
    r = bitfit("code", "2", "-o", str(tmp_path / "mito.dat"))
    assert r.returncode == 0, r.stderr
    assert r.stdout == (f"{tmp_path / 'mito.dat'}: NCBI table 2 (Vertebrate Mitochondrial): 60 sense codons; "
                        "stops: TAA TAG AGA AGG; differs from the standard code at TGA ter>trp, ATA ile>met, "
                        "AGA arg>ter, AGG arg>ter\n")
    assert read(tmp_path / "mito.dat") == read(os.path.join(CODES, "ncbi02.dat"))


GC_PRT = os.path.join(DATA, "gc-excerpt.prt")


@pytest.mark.parametrize("table_id", [1, 2])
def test_gc_prt_tables_read_as_biopython_has_them(table_id):
    assert codes.from_gc_prt(GC_PRT, table_id).names == codes.from_ncbi(table_id).names


def test_gc_prt_context_dependent_stop_and_missing_id():
    with pytest.raises(codes.CodeError, match="TGA"):
        codes.from_gc_prt(GC_PRT, 27)
    assert codes.from_gc_prt(GC_PRT, 27, "stop").stops == ["TGA"]
    assert letters(codes.from_gc_prt(GC_PRT, 27, "sense")) == \
        "FFLLSSSSYYQQCCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"
    with pytest.raises(codes.CodeError, match="no table with id 5"):
        codes.from_gc_prt(GC_PRT, 5)


DEBIAN_GC_PRT = "/usr/share/ncbi/data/gc.prt"


@pytest.mark.skipif(not os.path.exists(DEBIAN_GC_PRT), reason="Debian's ncbi-data is not installed")
def test_debian_gc_prt_agrees_with_biopython():
    # The Debian file is an older release: from table 27 on it reads CTG as ala.
    for table_id in [i for i in CodonTable.unambiguous_dna_by_id if i < 27]:
        assert codes.from_source(f"{DEBIAN_GC_PRT}:{table_id}").names == codes.from_ncbi(table_id).names


def write_tsv(path, code, header=True, skip=None):
    rows = ["codon\taa"] if header else []
    rows += [f"{c}\t{letters(code)[k]}" for k, c in enumerate(codes.CODONS) if c != skip]
    path.write_text("\n".join(rows) + "\n")


def test_tsv_codon_table(tmp_path):
    mito = codes.from_ncbi(2)
    write_tsv(tmp_path / "mito.tsv", mito)
    assert codes.from_source(str(tmp_path / "mito.tsv")).names == mito.names
    write_tsv(tmp_path / "short.tsv", mito, skip="GGA")
    with pytest.raises(codes.CodeError, match="codon GGA is missing"):
        codes.from_source(str(tmp_path / "short.tsv"))
    (tmp_path / "bad.tsv").write_text("TTT\tB\n")
    with pytest.raises(codes.CodeError, match="'B' is none of the 20"):
        codes.from_source(str(tmp_path / "bad.tsv"))


# The programs' own fixtures of faulty and odd tables: the checker reads them as the programs do.
@pytest.mark.parametrize("fixture, fault", [
    ("missing-codon.dat", "is missing"),
    ("unknown-name.dat", "which is no amino-acid name"),
    ("before-first-block.dat", "before the first block marker"),
    ("no-end.dat", "no end marker"),
    ("ends-after-marker.dat", "no end marker"),
])
def test_faulty_tables_are_refused(fixture, fault):
    with pytest.raises(codes.CodeError, match=fault):
        codes.read_table(os.path.join(os.path.dirname(CODES), "gc", fixture))


@pytest.mark.parametrize("fixture", ["crlf.dat", "marker-forms.dat", "ugc-reversed.dat"])
def test_odd_layouts_read_as_the_standard_code(fixture):
    folder = "codes" if fixture.startswith("ugc") else "gc"
    path = os.path.join(os.path.dirname(CODES), folder, fixture)
    assert codes.read_table(path).names == codes.from_ncbi(1).names
