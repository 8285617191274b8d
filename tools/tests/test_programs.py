"""The program table the companion tool builds from the programs' own
descriptions, its cache, and the keystroke draw count it shares with the
suite."""
import json
import os
import shutil
import stat

import pytest

from conftest import REPO
from suite_helpers import program
from bitfit import check, programs, study


def find(name):
    return program(name)


@pytest.fixture
def fresh(monkeypatch, tmp_path):
    """No table built yet in this process, and a cache of the test's own."""
    monkeypatch.setattr(programs, "_TABLE", None)
    monkeypatch.setenv("XDG_CACHE_HOME", str(tmp_path / "cache"))
    return tmp_path


# What the study needs of a few programs, as the programs' rows give it.
@pytest.mark.parametrize("name, fields", [
    ("annealfit6a", dict(seeding="keys", code_prompt=True, pausing=False, pairs="pattern",
                         report="sa6fpnewdist.out", allscores="sa6fpnewdist.out", simplex=True, exact=True)),
    ("annealfit9", dict(report="sapnormnegdist.out", allscores="saallscorespnormnegdist.out", pairs="sense")),
    ("annealfit6b", dict(pausing=True, pairs="neighbour")),
    ("annealtune", dict(seeding="keys", code_prompt=False, tune="findbestsaparams2.out",
                        report="sasearch6fs.out", allscores="sasearchallscores6fs2.out", simplex=False)),
    ("codescore", dict(seeding=None, list_file=("bclist.dat", 65536),
                       list_scores=("codescore", "SCFallbcscores.out"), report=None, exact=True)),
    ("codeanneal", dict(seeding="keys", simplex=True, list_file=("bclist4.dat", 40000),
                        list_scores=("codeanneal", "allbcscores.out"))),
    ("driftscore2", dict(seeding="seed", code_prompt=True, drift="seqscoresvdiverged2.out", exact=False)),
    ("stepweigh9s", dict(search=9, pairs=None, exact=True, pausing=False)),
    ("stepweigh6v", dict(search=6)),
    ("weighprobe2", dict(pausing=True, search=None, pairs="neighbour")),
    ("matprep", dict(seeding=None, code_prompt=False, exact=False, report=None)),
])
def test_table_from_descriptions(fresh, name, fields):
    row = programs.table(find)[name]
    for key, value in fields.items():
        assert getattr(row, key) == value, key


def test_every_program_of_the_suite_and_only_those(fresh):
    names = set(programs.table(find))
    built = {d for d in os.listdir(os.path.join(REPO, "programs"))
             if os.path.exists(os.path.join(REPO, "programs", d, "main.cpp"))}
    assert names == built - {"exactfit"}


def test_cache_is_used_and_renewed_when_a_binary_changes(fresh):
    bin_dir = fresh / "bin"
    bin_dir.mkdir()
    for name in ("matprep", "annealfit6a"):
        shutil.copy2(find(name), bin_dir / name)

    def local(name):
        if name not in ("matprep", "annealfit6a"):
            return find(name)
        return str(bin_dir / name)

    programs.table(local)
    cache_file = fresh / "cache" / "geneticcode-bitfit" / "descriptions.json"
    cache = json.loads(cache_file.read_text())
    key = next(k for k in cache if k.startswith(os.path.realpath(bin_dir / "annealfit6a")))
    # A description in the cache stands for its binary: a changed entry is what the table gets.
    cache[key]["pauses"] = True
    cache_file.write_text(json.dumps(cache))
    programs._TABLE = None
    assert programs.table(local)["annealfit6a"].pausing is True
    # A rebuilt binary (another modification time) is asked again.
    st = os.stat(bin_dir / "annealfit6a")
    os.utime(bin_dir / "annealfit6a", ns=(st.st_atime_ns, st.st_mtime_ns + 1_000_000_000))
    programs._TABLE = None
    assert programs.table(local)["annealfit6a"].pausing is False
    renewed = json.loads(cache_file.read_text())
    assert sum(k.startswith(os.path.realpath(bin_dir / "annealfit6a")) for k in renewed) == 2


def test_a_program_that_cannot_describe_itself_is_one_line(fresh):
    fake = fresh / "matprep"
    fake.write_text("#!/bin/sh\necho 'not json'\n")
    fake.chmod(fake.stat().st_mode | stat.S_IEXEC)
    with pytest.raises(programs.DescriptionError, match="not JSON"):
        programs.table(lambda name: str(fake))
    with pytest.raises(programs.DescriptionError, match="description without"):
        programs.from_description({"name": "x", "options": []})


def cases():
    with open(os.path.join(REPO, "tests", "data", "keystroke_draws.tsv"), encoding="ascii") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                text, draws, why = line.rstrip("\n").split("\t")
                yield pytest.param(bytes.fromhex(text).decode("latin-1"), int(draws), id=why)


@pytest.mark.parametrize("text, draws", cases())
def test_keystroke_draws_as_the_suite_counts_them(text, draws):
    """One table of cases for the suite's seeding and the tool's two counts."""
    assert study.keyseed_draws(text) == draws
    if not any(c in text for c in " ,/\t"):
        assert check.keystroke_draws(text) == draws
