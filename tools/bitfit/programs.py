"""The table of the suite's programs, built from their own descriptions
(`PROGRAM --describe`): what a study needs to know to run a program and read
its files. The descriptions are cached per build, keyed on each binary's path,
modification time and size, so a rebuilt program is asked again."""
from __future__ import annotations

import json
import os
import subprocess
from dataclasses import dataclass

# The program asked first: its description names every program of the suite.
FIRST = "matprep"

# Pair sets whose count the study computes from the genetic code itself; for
# the others the count comes from exactfit.
COUNTED_HERE = ("neighbour", "pattern", "neighbour-sense", "sense")


class DescriptionError(ValueError):
    pass


@dataclass(frozen=True)
class Program:
    seeding: str | None = None        # "keys": --keys TEXT; "seed": --seed N; None
    code_prompt: bool = False         # asks for the genetic code file (--code)
    pausing: bool = False             # needs --go
    pairs: str | None = None          # counted pair set of its cost form
    report: str | None = None         # result file of the fit reports
    allscores: str | None = None      # all-scores file (may be the result file)
    simplex: bool = False             # final simplex on the console
    tune: str | None = None           # the tuner's parameter records
    list_file: tuple[str, int] | None = None   # (list file name, entries read)
    list_scores: tuple[str, str] | None = None  # (reader kind, record file)
    drift: str | None = None          # the divergence scorers' score table
    exact: bool = False               # exactfit knows its cost form
    search: int | None = None         # weights of a step search's closing record


def from_description(d: dict) -> Program:
    """The study's view of one program's row."""
    try:
        options = d["options"]
        cost = d["cost"]
        r = d["results"]
        files = cost is not None and cost["report"] == "files"
        return Program(
            seeding="keys" if "keys" in options else "seed" if "seed" in options else None,
            code_prompt="code" in options,
            pausing=bool(d["pauses"]),
            pairs=cost["pairs"] if cost is not None and cost["pairs"] in COUNTED_HERE else None,
            report=cost["result_file"] if files else None,
            allscores=cost["allscores_file"] if files else None,
            simplex=bool(r["final_simplex"]),
            tune=r["parameters"],
            list_file=(r["list_file"], int(r["list_entries"])) if r["list_file"] else None,
            list_scores=(d["name"], r["list_results"]) if r["list_results"] else None,
            drift=r["scores"],
            exact=cost is not None,
            search=int(r["closing_weights"]) or None,
        )
    except (KeyError, TypeError, ValueError) as e:
        raise DescriptionError(f"{d.get('name', '?') if isinstance(d, dict) else '?'}: "
                               f"description without {e}") from None


def _cache_path() -> str:
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "geneticcode-bitfit", "descriptions.json")


def _key(exe: str) -> str:
    st = os.stat(exe)
    return f"{os.path.realpath(exe)}:{st.st_mtime_ns}:{st.st_size}"


def describe(exe: str, cache: dict | None = None) -> dict:
    """The description of the program at `exe`, from the cache when the binary
    is the one described there."""
    key = _key(exe)
    if cache is not None and key in cache:
        return cache[key]
    r = subprocess.run([exe, "--describe"], capture_output=True, text=True, timeout=30,
                       stdin=subprocess.DEVNULL)
    if r.returncode != 0:
        raise DescriptionError(f"{exe} --describe: status {r.returncode}: {r.stderr.strip()[:200]}")
    try:
        d = json.loads(r.stdout)
    except json.JSONDecodeError as e:
        raise DescriptionError(f"{exe} --describe: not JSON ({e})") from None
    if cache is not None:
        cache[key] = d
    return d


_TABLE: dict[str, Program] | None = None


def table(find) -> dict[str, Program]:
    """Every program's row, by name; `find(name)` gives the path of a built
    program. Built once per process, from the cache file where it can."""
    global _TABLE
    if _TABLE is not None:
        return _TABLE
    path = _cache_path()
    try:
        with open(path, encoding="utf-8") as f:
            cache = json.load(f)
        if not isinstance(cache, dict):
            cache = {}
    except (OSError, ValueError):
        cache = {}
    before = len(cache)
    rows = {}
    names = describe(find(FIRST), cache).get("suite")
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise DescriptionError(f"{find(FIRST)} --describe: no list of the suite's programs")
    for name in names:
        d = describe(find(name), cache)
        if d.get("name") != name:
            raise DescriptionError(f"{find(name)} describes itself as {d.get('name')!r}, not {name}")
        rows[name] = from_description(d)
    if len(cache) != before:
        try:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            tmp = f"{path}.{os.getpid()}"
            with open(tmp, "w", encoding="utf-8") as f:
                json.dump(cache, f)
            os.replace(tmp, path)
        except OSError:
            pass  # the table stands without the cache
    _TABLE = rows
    return rows
