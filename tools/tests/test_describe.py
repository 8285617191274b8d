"""Every program's --describe against its --help and --version: the
description is the program's row, and every value that --help shows as
[VALUE] is the preset's value as --describe gives it."""
import json
import os
import re
import subprocess

import pytest

from conftest import REPO
from suite_helpers import program

PROGRAMS = sorted(d for d in os.listdir(os.path.join(REPO, "programs"))
                  if os.path.exists(os.path.join(REPO, "programs", d, "main.cpp")))


def run(name, *args):
    r = subprocess.run([program(name), *args], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""
    return r.stdout


def flat(text):
    """Help text with its line breaks and indentation folded into single blanks."""
    return re.sub(r"\s+", " ", text)


@pytest.mark.parametrize("name", PROGRAMS)
def test_description_is_the_programs_row(name):
    d = json.loads(run(name, "--describe"))
    assert d["name"] == name
    assert run(name, "--version") == f"{name} (genetic code bit-fit suite) {d['version']}\n"
    for key in ("summary", "dialogue", "options", "settings", "reads", "writes", "pauses", "cost"):
        assert key in d, key
    options = [p["option"] for p in d["dialogue"] if p["option"] is not None]
    assert d["options"][:len(options)] == options
    for p in d["dialogue"]:
        assert (p["option"] is None) == (p["kind"] == "none"), p
        assert p["reads"] >= (p["kind"] != "none"), p


@pytest.mark.parametrize("name", [p for p in PROGRAMS if p != "exactfit"])
def test_help_shows_the_described_row(name):
    d = json.loads(run(name, "--describe"))
    help_text = run(name, "--help")
    assert help_text.startswith("Usage: " + d["usage"] + "\n")
    folded = flat(help_text)
    for p in d["dialogue"]:
        assert f'"{p["prompt"]}"' in folded, p["prompt"]
        if p["option"] is not None:
            assert f'--{p["option"]} {p["label"]}' in folded, p["option"]
    # Every value shown in brackets is a setting, and every setting is shown
    # with its value beside its meaning.
    shown = re.findall(r"\[([^\]\s][^\]]*)\]", folded)
    values = [s["value"] for s in d["settings"]]
    assert sorted(v for v in shown if not v.startswith("-")) == sorted(values)
    for s in d["settings"]:
        assert f'{flat(s["meaning"])} [{s["value"]}]' in folded, s["name"]


def test_live_defaults_of_the_presets():
    """A few settings pinned to the presets' values, so a preset changed by
    mistake is seen here and in the help at once."""
    settings = {s["name"]: s["value"] for s in json.loads(run("codeanneal", "--describe"))["settings"]}
    assert settings["t"] == "250.0" and settings["m"] == "750" and settings["eta"] == "0.8"
    assert settings["keys"] == "kelvo3ma"
    tune = {s["name"]: s["value"] for s in json.loads(run("annealtune", "--describe"))["settings"]}
    assert tune["runs"] == "330" and tune["ftol"] == "0.01"
    assert {s["name"]: s["value"] for s in json.loads(run("driftscore", "--describe"))["settings"]} == {"seed": "5"}
    exact = json.loads(run("exactfit", "--describe"))
    assert exact["settings"][0]["value"] == "ugc.dat"
    assert "annealfit6a" in exact["forms"] and "codescore" in exact["forms"]
