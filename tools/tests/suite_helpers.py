"""Running the companion tool and the suite's programs from the tests."""
import os
import subprocess

import pytest

from conftest import REPO

EXAMPLE = os.path.join(REPO, "examples", "workdir")
DATA = os.path.join(os.path.dirname(__file__), "data")
CODES = os.path.join(REPO, "tests", "data", "codes")
# The example directory from its published sources.
EXAMPLE_SOURCES = ["--code", "1", "--similarity", "BENNER74", "--matrix", "plomadnewdist.dat=GONNET1992"]


def bitfit(*args, cwd=None):
    return subprocess.run([os.path.join(REPO, "scripts", "bitfit"), *args], capture_output=True,
                          text=True, cwd=cwd)


def program(name):
    """The built program, or a skip naming what to build."""
    path = os.path.join(REPO, "build", "bin", name)
    if not os.path.exists(path):
        pytest.skip(f"{name} is not built (scripts/build.sh builds it into build/bin)")
    return path


def read(path):
    with open(path, encoding="latin-1") as f:
        return f.read()
