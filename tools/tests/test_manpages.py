"""The man pages made at build time and the docs' option lists, against
the programs' own descriptions (`PROGRAM --describe`)."""
import glob
import json
import os
import re
import subprocess

import pytest

from conftest import REPO
from suite_helpers import program

MAN = os.path.join(REPO, "build", "man", "man1")
PROGRAMS = sorted(d for d in os.listdir(os.path.join(REPO, "programs"))
                  if os.path.exists(os.path.join(REPO, "programs", d, "main.cpp")))


def describe(name):
    r = subprocess.run([program(name), "--describe"], capture_output=True, text=True, check=True)
    return json.loads(r.stdout)


def page(name):
    path = os.path.join(MAN, f"{name}.1")
    if not os.path.exists(path):
        pytest.skip("the man pages are not built (cmake --build build --target manpages)")
    with open(path, encoding="utf-8") as f:
        return f.read()


def plain(roff):
    """The roff text as words: escapes undone, requests dropped, blanks folded."""
    text = roff.replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
    text = re.sub(r"\\f[BRI]", "", text)
    lines = [l for l in text.splitlines() if not re.match(r"^\.(TP|PP|RS|RE|nf|fi)\b", l)]
    return re.sub(r"\s+", " ", "\n".join(lines))


@pytest.mark.parametrize("name", [p for p in PROGRAMS if p != "exactfit"])
def test_man_page_is_the_described_row(name):
    d = describe(name)
    text = page(name)
    assert text.startswith(f'.TH {name} 1 "" "{d["version"]}"')
    words = plain(text)
    assert f"SYNOPSIS {d['usage']} " in words
    for p in d["dialogue"]:
        tag = "(no answer)" if p["option"] is None else f"--{p['option']} {p['label']}"
        meaning = re.sub(r"\s+", " ", p["meaning"])
        assert f'{tag} "{p["prompt"]}": {meaning}' in words, p["prompt"]
    for s in d["settings"]:
        assert f"{s['meaning']} [{s['value']}]" in words, s["name"]
    for f in d["reads"] + d["writes"]:
        assert f in words, f
    assert ("--go " in words) == d["pauses"]


def test_exactfit_page_is_its_help():
    r = subprocess.run([program("exactfit"), "--help"], capture_output=True, text=True, check=True)
    assert re.sub(r"\s+", " ", r.stdout).strip() in plain(page("exactfit"))


def test_bitfit_page_lists_every_command():
    words = plain(page("bitfit"))
    r = subprocess.run([os.path.join(REPO, "scripts", "bitfit"), "--help"], capture_output=True, text=True,
                       check=True)
    commands = re.findall(r"^    (\w+)\s", r.stdout, re.M)
    assert commands
    for c in commands:
        assert f"usage: bitfit {c} " in words, c


def test_a_page_for_every_program_and_bitfit():
    page("bitfit")
    assert sorted(os.path.basename(p)[:-2] for p in glob.glob(os.path.join(MAN, "*.1"))) == \
        sorted(PROGRAMS + ["bitfit"])


def test_docs_option_lists_are_the_described_usage():
    """Every usage line the docs give for a program is the one --describe gives."""
    usage = {name: describe(name)["usage"] for name in PROGRAMS if name != "exactfit"}
    seen = set()
    for path in glob.glob(os.path.join(REPO, "docs", "*.md")):
        with open(path, encoding="utf-8") as f:
            for n, line in enumerate(f, 1):
                m = re.match(r"^- `((\w+) \[[^`]*)`", line)
                if m and m.group(2) in usage:
                    assert m.group(1) == usage[m.group(2)], f"{os.path.basename(path)}:{n}"
                    seen.add(m.group(2))
    assert seen == set(usage)
