"""The study file's schema: every key, type and range a study may hold, checked
in one pass before anything is planned or run. Each problem is one line with
its place in the file (`runs[2].replicates: expected a whole number >= 1, got
2.7`); entries of `runs` are counted from 1.

A study file is data: its names become folder names under the output
directory, so they are plain words; its file names are read, and only the
targets of a matrix's `files:` are written, inside the working directory."""
from __future__ import annotations

import difflib
import math
import re
from dataclasses import dataclass

# Names of runs, codes and matrices: folder names under the output directory.
# "--" joins them in run and working directory names, so a name holds none.
NAME = re.compile(r"[A-Za-z0-9][A-Za-z0-9._-]*")
NAME_TEXT = "a name of letters, digits, '.', '_' and '-' starting with a letter or digit, without '--'"

# Upper bound on the runs of one study (every run is one job and one folder).
MAX_RUNS = 10000

SEED_MAX = 2147483646
INT_MAX = 2147483647

# Characters the programs' free-form reader takes as part of one word.
KEY_CHARS = [chr(c) for c in range(33, 127) if chr(c) not in " ,/;'\"*"]

def keyseed_draws(text: str) -> int:
    """Draws made by the keystroke seeding: the product of the codes of
    characters 1, 7, 3 and 4 of the text cut or blank-padded to 8 characters."""
    t = (text + " " * 8)[:8].encode("latin-1")
    return t[0] * t[6] * t[2] * t[3]


# Options of `bitfit workdir` a code or a matrix may give.
CODE_WORKDIR_OPTIONS = ("--code", "--ambiguous-stops")
MATRIX_WORKDIR_OPTIONS = ("--similarity", "--matrix", "--codings")

TOP_KEYS = ("codes", "matrices", "runs", "base")
CODE_KEYS = ("ncbi", "file", "workdir")
MATRIX_KEYS = ("workdir", "files")
RUN_KEYS = ("program", "name", "options", "replicates", "keys", "seeds", "first_seed",
            "codes", "matrices", "codings", "resources")
RESOURCE_KEYS = ("mem_mb", "runtime", "disk_mb")
# A random-code entry: exactfit's optimum of random codes, in shards (jobs).
NULL_KEYS = ("program", "name", "random_codes", "shards", "form", "coding", "all_codings", "seed",
             "codes", "matrices", "resources")
MAX_RANDOM_CODES = 1_000_000
RANDOM_CODE_SEED_MAX = 4294967295


@dataclass(frozen=True)
class Option:
    kind: str          # "real >= 0", "real > 0", "whole", "reals"
    count: int = 0     # values of a "reals" option


FIT6 = {"ftol": Option("real >= 0"), "start": Option("reals", 6), "t": Option("real >= 0"),
        "m": Option("whole"), "eta": Option("real > 0")}
FIT9 = dict(FIT6, start=Option("reals", 9))
WEIGHTS6 = {"weights": Option("reals", 6)}
WEIGHTS9 = {"weights": Option("reals", 9)}

# The options each program takes from a study (the workflow itself sets -C, --go,
# --code, --keys and --seed).
PROGRAM_OPTIONS: dict[str, dict[str, Option]] = {
    **{p: FIT6 for p in ("annealfit6a", "annealfit6b", "annealfit6c", "annealfit6d",
                         "annealfit6s", "annealfit6x")},
    "annealfit9": FIT9, "annealfit9x": FIT9,
    **{p: WEIGHTS6 for p in ("weighprobe", "weighprobe2", "weighprobe3", "stepweigh6",
                             "stepweigh6p", "stepweigh6v")},
    "stepweigh9": WEIGHTS9, "stepweigh9s": WEIGHTS9,
}
ALL_OPTIONS = ("ftol", "start", "t", "m", "eta", "weights")


class Problems:
    """The problems found so far, each with its place in the file."""

    def __init__(self):
        self.lines: list[str] = []

    def add(self, place: str, message: str) -> None:
        line = f"{place}: {message}" if place else message
        # One line each, whatever the file's texts hold.
        self.lines.append("".join(c if c.isprintable() else repr(c)[1:-1] for c in line))


def key_text(key) -> str:
    """A key of a mapping as it stands in a place: plain words as they are,
    anything else quoted."""
    return f".{key}" if isinstance(key, str) and re.fullmatch(r"[A-Za-z0-9_.-]+", key) \
        else f"[{key!r}]"


def show(value) -> str:
    text = repr(value) if isinstance(value, str) else str(value)
    if isinstance(value, (dict, list)):
        text = {dict: "a mapping", list: "a list"}[type(value)]
    return text if len(text) <= 60 else text[:57] + "..."


def is_whole(v) -> bool:
    return isinstance(v, int) and not isinstance(v, bool)


def is_real(v) -> bool:
    return real_value(v) is not None


def real_value(v) -> float | None:
    """A finite number, or a text that is one: YAML reads 1e-6 (no point) as a text."""
    if isinstance(v, bool):
        return None
    if isinstance(v, str) and re.fullmatch(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?", v.strip()):
        v = float(v)
    if isinstance(v, (int, float)) and math.isfinite(v):
        return float(v)
    return None


def unknown_keys(p: Problems, place: str, mapping: dict, known, what: str) -> None:
    for key in mapping:
        if key in known:
            continue
        close = difflib.get_close_matches(str(key), known, n=1, cutoff=0.6)
        hint = f" (did you mean '{close[0]}'?)" if close else ""
        p.add(f"{place}{key_text(key)}".lstrip("."),
              f"unknown key of {what}{hint}; known: {', '.join(map(str, known))}")


def check_name(p: Problems, place: str, name) -> bool:
    if not isinstance(name, str) or not NAME.fullmatch(name) or "--" in name:
        p.add(place, f"expected {NAME_TEXT}, got {show(name)}")
        return False
    return True


def whole(p: Problems, place: str, v, low: int, high: int) -> bool:
    if not is_whole(v) or not low <= v <= high:
        p.add(place, f"expected a whole number {range_text(low, high)}, got {show(v)}")
        return False
    return True


def range_text(low, high) -> str:
    return f">= {low}" if high == INT_MAX or high == math.inf else f"from {low} to {high}"


def text_list(p: Problems, place: str, v, what: str) -> bool:
    if not isinstance(v, list) or not v:
        p.add(place, f"expected a list of {what}, got {show(v)}")
        return False
    ok = True
    for i, x in enumerate(v):
        if not isinstance(x, str) or not x:
            p.add(f"{place}[{i + 1}]", f"expected {what[:-1] if what.endswith('s') else what}, "
                                        f"got {show(x)}")
            ok = False
    return ok


def workdir_args(p: Problems, place: str, v, options) -> None:
    """Arguments of `bitfit workdir` after DIR: options of the code (or the
    matrix) and their values, as texts or numbers."""
    if not isinstance(v, list) or not v:
        p.add(place, f"expected a list of `bitfit workdir` arguments ({', '.join(options)} "
                     f"and their values), got {show(v)}")
        return
    expect_value = False
    for i, a in enumerate(v):
        where = f"{place}[{i + 1}]"
        if isinstance(a, bool) or not isinstance(a, (str, int, float)):
            p.add(where, f"expected a text or a number, got {show(a)}")
            expect_value = False
            continue
        a = str(a)
        if expect_value:
            expect_value = False
            if a.startswith("-"):
                p.add(where, f"expected the value of {v[i - 1]}, got {show(a)}")
            continue
        name = a.split("=", 1)[0]
        if name not in options:
            close = difflib.get_close_matches(name, options, n=1, cutoff=0.6)
            hint = f" (did you mean '{close[0]}'?)" if close else ""
            p.add(where, f"expected one of {', '.join(options)}, got {show(a)}{hint}")
            continue
        expect_value = "=" not in a
    if expect_value:
        p.add(f"{place}[{len(v)}]", f"{v[-1]} needs a value")


def plain_file_name(name) -> bool:
    return (isinstance(name, str) and name not in ("", ".", "..") and "/" not in name
            and "\\" not in name and "\0" not in name)


def check_code(p: Problems, place: str, code) -> None:
    if not isinstance(code, dict) or not code:
        p.add(place, f"expected a mapping with one of {', '.join(CODE_KEYS)}, got {show(code)}")
        return
    unknown_keys(p, place, code, CODE_KEYS, "a code")
    given = [k for k in CODE_KEYS if k in code]
    if len(given) > 1:
        p.add(place, f"give one of {', '.join(CODE_KEYS)}, not {' and '.join(given)}")
    if "ncbi" in code:
        whole(p, f"{place}.ncbi", code["ncbi"], 1, 99)
    if "file" in code and (not isinstance(code["file"], str) or not code["file"]):
        p.add(f"{place}.file", f"expected a file name, got {show(code['file'])}")
    if "workdir" in code:
        workdir_args(p, f"{place}.workdir", code["workdir"], CODE_WORKDIR_OPTIONS)


def check_matrix(p: Problems, place: str, matrix) -> None:
    if matrix is None:
        return  # the base directory's own matrix files
    if not isinstance(matrix, dict):
        p.add(place, f"expected a mapping with {' or '.join(MATRIX_KEYS)}, got {show(matrix)}")
        return
    unknown_keys(p, place, matrix, MATRIX_KEYS, "a matrix")
    if "workdir" in matrix:
        workdir_args(p, f"{place}.workdir", matrix["workdir"], MATRIX_WORKDIR_OPTIONS)
    if "files" in matrix:
        files = matrix["files"]
        if not isinstance(files, dict) or not files:
            p.add(f"{place}.files", f"expected a mapping of file names in the working directory "
                                    f"to source files, got {show(files)}")
            return
        for target, source in files.items():
            where = f"{place}.files[{show(target)}]"
            if not plain_file_name(target):
                p.add(where, "the target must be a plain file name inside the working directory "
                             "(no '/', not '.' or '..', not empty)")
            if not isinstance(source, str) or not source:
                p.add(where, f"expected a source file name, got {show(source)}")


def named(p: Problems, study: dict, key: str, check) -> dict:
    items = study.get(key)
    if items is None:
        p.add(key, f"missing: the study needs '{key}', a mapping of names to {key}")
        return {}
    if not isinstance(items, dict) or not items:
        p.add(key, f"expected a mapping of names to {key}, got {show(items)}")
        return {}
    good = {}
    for name, v in items.items():
        if check_name(p, f"{key}{key_text(name)}", name):
            good[name] = v
        check(p, f"{key}{key_text(name)}", v)
    return good


def check_options(p: Problems, place: str, program: str, options) -> None:
    if not isinstance(options, dict):
        p.add(place, f"expected a mapping of option names to values, got {show(options)}")
        return
    takes = PROGRAM_OPTIONS.get(program, {})
    for key, v in options.items():
        where = f"{place}{key_text(key)}"
        if key not in takes:
            known = list(takes) or ["none"]
            close = difflib.get_close_matches(str(key), list(takes), n=1, cutoff=0.6)
            hint = f" (did you mean '{close[0]}'?)" if close else ""
            p.add(where, f"{program} takes no option {key} from a study{hint}; its options: "
                         f"{', '.join(known)} (the workflow sets the directory, --go, --code, "
                         f"--keys and --seed)")
            continue
        o = takes[key]
        if o.kind == "whole":
            whole(p, where, v, 1, INT_MAX)
        elif o.kind == "reals":
            if (not isinstance(v, list) or len(v) != o.count
                    or not all(is_real(x) for x in v)):
                p.add(where, f"expected a list of {o.count} finite numbers, got {show(v)}")
        elif real_value(v) is None or (real_value(v) <= 0 if o.kind == "real > 0" else real_value(v) < 0):
            p.add(where, f"expected a finite number {o.kind[5:]}, got {show(v)}")


def check_run(p: Problems, place: str, e, programs, codes: dict, matrices: dict) -> int:
    """Problems of one run entry; the number of runs it makes (0 when faulty)."""
    if not isinstance(e, dict):
        p.add(place, f"expected a mapping (program, options, ...), got {show(e)}")
        return 0
    before = len(p.lines)
    program = e.get("program")
    unknown_keys(p, place, e, NULL_KEYS if program == "exactfit" else RUN_KEYS,
                 "a random-code entry" if program == "exactfit" else "a run")
    if program is None:
        p.add(f"{place}.program", "missing: the program to run")
        return 0
    if not isinstance(program, str) or (program not in programs and program != "exactfit"):
        close = difflib.get_close_matches(str(program), list(programs), n=1, cutoff=0.6)
        hint = f" (did you mean '{close[0]}'?)" if close else ""
        p.add(f"{place}.program", f"expected one of the suite's programs, got {show(program)}{hint}")
        return 0
    if program == "exactfit":
        return check_null(p, place, e, programs, codes, matrices, before)
    prog = programs[program]
    if "name" in e:
        check_name(p, f"{place}.name", e["name"])
    if "options" in e:
        check_options(p, f"{place}.options", program, e["options"])
    reps = e.get("replicates")
    if "replicates" in e and not whole(p, f"{place}.replicates", reps, 1, INT_MAX):
        reps = None
    given = e.get("keys") if "keys" in e else e.get("seeds")
    if reps is None and "replicates" not in e:
        reps = len(given) if isinstance(given, list) and given else 1
    if prog.seeding != "keys" and "keys" in e:
        p.add(f"{place}.keys", f"{program} takes no keystroke text"
              + (" (it takes seeds)" if prog.seeding == "seed" else ""))
    if prog.seeding != "seed":
        for k in ("seeds", "first_seed"):
            if k in e:
                p.add(f"{place}.{k}", f"{program} takes no seed"
                      + (" (it takes keystroke texts: keys)" if prog.seeding == "keys" else ""))
    if prog.seeding is None and reps is not None and reps > 1:
        p.add(f"{place}.replicates", f"{program} draws no random numbers; its replicates "
                                     f"would all be the same run")
    if prog.seeding == "keys" and "keys" in e:
        check_keys(p, f"{place}.keys", e["keys"], reps)
    if prog.seeding == "seed":
        if "seeds" in e:
            check_seeds(p, f"{place}.seeds", e["seeds"], reps)
        if "first_seed" in e and whole(p, f"{place}.first_seed", e["first_seed"], 1, SEED_MAX):
            if reps is not None and e["first_seed"] + reps - 1 > SEED_MAX:
                p.add(f"{place}.first_seed", f"the last of {reps} seeds would pass {SEED_MAX}")
    if prog.list_file:
        if "codings" not in e:
            p.add(f"{place}.codings", f"missing: {program} needs a list of 24-bit codings")
        else:
            check_codings(p, f"{place}.codings", e["codings"], prog.list_file[1])
    elif "codings" in e:
        p.add(f"{place}.codings", f"{program} reads no list of codings")
    counts = subsets(p, place, e, codes, matrices)
    if len(p.lines) > before or reps is None:
        return 0
    return counts[0] * counts[1] * reps


def subsets(p: Problems, place: str, e: dict, codes: dict, matrices: dict) -> list[int]:
    """Checks an entry's codes, matrices and resources; the numbers of codes
    and matrices it runs on."""
    counts = []
    for key, names in (("codes", codes), ("matrices", matrices)):
        chosen = e.get(key, list(names))
        if key in e and text_list(p, f"{place}.{key}", chosen, f"{key[:-1] if key == 'codes' else 'matrix'} names"):
            for i, c in enumerate(chosen):
                if c not in names:
                    close = difflib.get_close_matches(c, list(names), n=1, cutoff=0.6)
                    hint = f" (did you mean '{close[0]}'?)" if close else ""
                    p.add(f"{place}.{key}[{i + 1}]", f"no {key[:-1] if key == 'codes' else 'matrix'} "
                                                     f"named {show(c)} in '{key}'{hint}")
        counts.append(len(chosen) if isinstance(chosen, list) else 0)
    if "resources" in e:
        r = e["resources"]
        if not isinstance(r, dict):
            p.add(f"{place}.resources", f"expected a mapping of {', '.join(RESOURCE_KEYS)} to "
                                        f"whole numbers, got {show(r)}")
        else:
            unknown_keys(p, f"{place}.resources", r, RESOURCE_KEYS, "resources")
            for k, v in r.items():
                if k in RESOURCE_KEYS:
                    whole(p, f"{place}.resources.{k}", v, 1, INT_MAX)
    return counts


def check_null(p: Problems, place: str, e: dict, programs, codes: dict, matrices: dict,
               before: int) -> int:
    """A random-code entry (program: exactfit); the number of shard jobs it makes."""
    if "name" in e:
        check_name(p, f"{place}.name", e["name"])
    n = e.get("random_codes")
    if n is None:
        p.add(f"{place}.random_codes", "missing: the number of random codes")
    elif not whole(p, f"{place}.random_codes", n, 1, MAX_RANDOM_CODES):
        n = None
    k = e.get("shards", 1)
    if not whole(p, f"{place}.shards", k, 1, MAX_RUNS):
        k = None
    elif n is not None and k > n:
        p.add(f"{place}.shards", f"{k} shards for {n} random codes: at most one shard per code")
    forms = [name for name, prog in programs.items() if prog.exact]
    form = e.get("form")
    if form is None:
        p.add(f"{place}.form", "missing: the cost form (a program's name) to fit")
    elif not isinstance(form, str) or form not in forms:
        close = difflib.get_close_matches(str(form), forms, n=1, cutoff=0.6)
        hint = f" (did you mean '{close[0]}'?)" if close else ""
        p.add(f"{place}.form", f"expected the cost form of one of {', '.join(forms)}, "
                               f"got {show(form)}{hint}")
    all_codings = e.get("all_codings", False)
    # The list programs' forms fit a coding given to them; the others have their
    # own coding, which all_codings replaces by the best of every coding.
    list_form = isinstance(form, str) and form in programs and bool(programs[form].list_file)
    if not isinstance(all_codings, bool):
        p.add(f"{place}.all_codings", f"expected true or false, got {show(all_codings)}")
    elif "coding" in e and all_codings:
        p.add(place, "give either coding or all_codings: true, not both")
    elif "coding" in e:
        c = e["coding"]
        if form in forms and not list_form:
            p.add(f"{place}.coding", f"{form} has its own coding (all_codings: true takes the "
                                     f"best of every coding instead)")
        elif not isinstance(c, str) or len(c) != 24 or set(c) - {"0", "1"}:
            p.add(f"{place}.coding", f"expected a quoted text of 24 zeros and ones, got {show(c)}")
    elif not all_codings and list_form:
        p.add(place, f"missing: {form} needs coding (24 bits) or all_codings: true")
    if "seed" in e:
        whole(p, f"{place}.seed", e["seed"], 0, RANDOM_CODE_SEED_MAX)
    counts = subsets(p, place, e, codes, matrices)
    if len(p.lines) > before or k is None:
        return 0
    return counts[0] * counts[1] * k


def check_keys(p: Problems, place: str, keys, reps) -> None:
    if not text_list(p, place, keys, "keystroke texts"):
        return
    for i, k in enumerate(keys):
        bad = sorted({c for c in k if c not in KEY_CHARS})
        if len(k) < 8 or bad:
            p.add(f"{place}[{i + 1}]", f"expected a keystroke text of at least 8 characters without "
                                       f"blanks, commas, slashes, semicolons, quotes or asterisks, "
                                       f"got {show(k)}")
    if reps is not None and len(keys) != reps:
        p.add(place, f"{reps} replicates but {len(keys)} keystroke texts")
    draws = [keyseed_draws(k) for k in keys if all(c in KEY_CHARS for c in k)]
    if len(set(draws)) != len(draws):
        p.add(place, f"two keystroke texts make the same number of draws "
                     f"({', '.join(map(str, draws))}): the replicates would be one run")


def check_seeds(p: Problems, place: str, seeds, reps) -> None:
    if not isinstance(seeds, list) or not seeds:
        p.add(place, f"expected a list of whole numbers from 1 to {SEED_MAX}, got {show(seeds)}")
        return
    ok = all([whole(p, f"{place}[{i + 1}]", s, 1, SEED_MAX) for i, s in enumerate(seeds)])
    if ok and len(set(seeds)) != len(seeds):
        p.add(place, "the seeds must be distinct: two replicates with one seed are one run")
    if reps is not None and len(seeds) != reps:
        p.add(place, f"{reps} replicates need {reps} seeds, got {len(seeds)}")


def check_codings(p: Problems, place: str, codings, limit: int) -> None:
    if not isinstance(codings, list) or not codings:
        p.add(place, f"expected a list of 24-bit codings (quoted texts of 24 zeros and ones), "
                     f"got {show(codings)}")
        return
    if len(codings) > limit:
        p.add(place, f"{len(codings)} codings, more than the {limit} entries the list holds")
    for i, c in enumerate(codings):
        if not isinstance(c, str) or len(c) != 24 or set(c) - {"0", "1"}:
            p.add(f"{place}[{i + 1}]", f"expected a quoted text of 24 zeros and ones, got {show(c)}")


def validate(study, programs) -> list[str]:
    """Every problem of a study file, one line each; an empty list when it is sound."""
    p = Problems()
    if not isinstance(study, dict):
        p.add("", f"a study is a mapping (codes, matrices, runs), got {show(study)}")
        return p.lines
    unknown_keys(p, "", {k: v for k, v in study.items() if k != "_dir"}, TOP_KEYS, "a study")
    if "base" in study and (not isinstance(study["base"], str) or not study["base"]):
        p.add("base", f"expected a directory name, got {show(study['base'])}")
    codes = named(p, study, "codes", check_code)
    matrices = named(p, study, "matrices", check_matrix)
    entries = study.get("runs")
    if not isinstance(entries, list) or not entries:
        p.add("runs", f"expected a list of program runs, got {show(entries)}"
              if entries is not None else "missing: the study needs 'runs', a list of program runs")
        return p.lines
    total = 0
    names: dict[str, int] = {}
    for k, e in enumerate(entries, 1):
        total += check_run(p, f"runs[{k}]", e, programs, codes, matrices)
        if isinstance(e, dict) and isinstance(e.get("program"), str):
            name = e.get("name", e["program"])
            if isinstance(name, str):
                if name in names:
                    p.add(f"runs[{k}].name", f"runs[{names[name]}] is named {show(name)} too: "
                                             f"give each entry a 'name' of its own")
                names.setdefault(name, k)
    if total > MAX_RUNS:
        p.add("runs", f"{total} runs, more than the {MAX_RUNS} one study may hold: split the "
                      f"study into several study files (for example by code or by matrix), "
                      f"each with its own output directory")
    return p.lines
