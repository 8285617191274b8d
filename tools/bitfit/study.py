"""Studies: a YAML file of codes, matrices and runs, expanded into one run per
(run entry, code, matrix, replicate); each run made, executed through the
programs' options and read into a record; the records collected into runs.tsv
and per-program tables. The Snakemake workflow in workflow/ drives the steps
`bitfit study run` and `bitfit study collect`; `bitfit study plan` lists the runs.
"""
from __future__ import annotations

import json
import math
import os
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field

from bitfit import programs, results
from bitfit.inputs import shown

HERE = os.path.dirname(os.path.abspath(__file__))


def checkout_root() -> str | None:
    root = os.path.dirname(os.path.dirname(HERE))
    return root if os.path.isdir(os.path.join(root, "programs")) else None


class StudyError(ValueError):
    pass


# ---------------------------------------------------------------------------
# What the workflow needs to know of each program: the programs' own rows
# (bitfit/programs.py builds them from `PROGRAM --describe`).

def program_table() -> dict[str, programs.Program]:
    try:
        return programs.table(find_program)
    except (programs.DescriptionError, OSError, subprocess.TimeoutExpired) as e:
        raise StudyError(f"the programs' descriptions: {e}") from None


# Options a run entry may give; the workflow itself sets -C, --go, --code,
# --keys and --seed.
RUN_OPTIONS = ("ftol", "start", "t", "m", "eta", "weights")


# ---------------------------------------------------------------------------
# Keystroke texts with distinct draw counts.

# Characters the free-form reader takes as part of one word: no blank, comma,
# slash, apostrophe, quote or asterisk (a repeat count), in increasing code.
KEY_CHARS = [chr(c) for c in range(33, 127) if chr(c) not in " ,/;'\"*"]


def keyseed_draws(text: str) -> int:
    """Draws made by the keystroke seeding: the product of the codes of
    characters 1, 7, 3 and 4 of the text cut or blank-padded to 8 characters."""
    t = (text + " " * 8)[:8].encode("latin-1")
    return t[0] * t[6] * t[2] * t[3]


def keystroke_texts(count: int) -> list[str]:
    """The first `count` keystroke texts in order of increasing draw count, each
    with a draw count of its own (fewest draws first, so seeding stays short)."""
    if count <= 0:
        return []
    limit = 8
    while True:
        chars = KEY_CHARS[:limit]
        best: dict[int, tuple] = {}
        n = len(chars)
        for a in range(n):
            for b in range(a, n):
                for c in range(b, n):
                    for d in range(c, n):
                        q = (chars[a], chars[b], chars[c], chars[d])
                        p = ord(q[0]) * ord(q[1]) * ord(q[2]) * ord(q[3])
                        best.setdefault(p, q)
        products = sorted(best)
        # Products below the smallest one that a further character could give are final.
        bound = ord(KEY_CHARS[0]) ** 3 * ord(KEY_CHARS[limit]) if limit < len(KEY_CHARS) else math.inf
        final = [p for p in products if p < bound]
        if len(final) >= count or limit >= len(KEY_CHARS):
            out = []
            for p in (final if len(final) >= count else products)[:count]:
                c1, c7, c3, c4 = best[p]
                filler = KEY_CHARS[0]
                out.append(c1 + filler + c3 + c4 + filler + filler + c7 + filler)
            if len(out) < count:
                raise StudyError(f"no {count} keystroke texts with distinct draw counts")
            return out
        limit = min(len(KEY_CHARS), limit * 2)


# ---------------------------------------------------------------------------
# The study file.

@dataclass
class Run:
    id: str
    name: str
    program: str
    code: str
    matrix: str
    replicate: int
    keys: str = ""
    seed: int | None = None
    options: dict = field(default_factory=dict)
    codings: list | None = None
    resources: dict = field(default_factory=dict)

    @property
    def draws(self) -> int | None:
        return keyseed_draws(self.keys) if self.keys else None

    def parameters(self) -> str:
        return " ".join(f"{k}={option_value(v)}" for k, v in self.options.items())


def option_value(v) -> str:
    if isinstance(v, (list, tuple)):
        return ",".join(str(x) for x in v)
    return str(v)


def load_yaml(path: str) -> dict:
    """A study file; a .json file is a study the workflow saved (faster to load)."""
    if path.endswith(".json"):
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    import yaml
    loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)
    with open(path, encoding="utf-8") as f:
        data = yaml.load(f, Loader=loader) or {}
    if not isinstance(data, dict):
        raise StudyError(f"{path}: a study is a mapping (codes, matrices, runs)")
    data["_dir"] = os.path.dirname(os.path.abspath(path))
    return data


def save_json(study: dict, path: str) -> None:
    """The study as the workflow's steps read it (rewritten only when it changed)."""
    text = json.dumps(study, sort_keys=True, indent=1)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def _named(study: dict, key: str) -> dict:
    items = study.get(key)
    if not isinstance(items, dict) or not items:
        raise StudyError(f"the study needs '{key}': a mapping of names to {key}")
    for name in items:
        if not str(name).replace("_", "").replace("-", "").isalnum() or "--" in str(name):
            raise StudyError(f"{key} name {name!r}: use letters, digits, - and _ (no "--")")
    return {str(k): (v or {}) for k, v in items.items()}


def plan(study: dict) -> dict[str, Run]:
    codes = _named(study, "codes")
    matrices = _named(study, "matrices")
    entries = study.get("runs")
    if not isinstance(entries, list) or not entries:
        raise StudyError("the study needs 'runs': a list of program runs")
    runs: dict[str, Run] = {}
    for k, e in enumerate(entries, 1):
        if not isinstance(e, dict) or e.get("program") not in program_table():
            raise StudyError(f"run {k}: 'program' must be one of the suite's programs")
        prog_name = e["program"]
        prog = program_table()[prog_name]
        name = str(e.get("name", prog_name))
        options = dict(e.get("options") or {})
        for o in options:
            if o not in RUN_OPTIONS:
                raise StudyError(f"run {name}: option {o!r} is not one a run sets "
                                 f"(one of {', '.join(RUN_OPTIONS)}; the workflow sets "
                                 f"the directory, --go, --code, --keys and --seed)")
        reps = int(e.get("replicates", 1))
        if reps < 1:
            raise StudyError(f"run {name}: replicates must be at least 1")
        keys, seeds = replicate_seeds(name, prog, e, reps)
        codings = e.get("codings")
        if prog.list_file:
            if not codings:
                raise StudyError(f"run {name}: {prog_name} needs 'codings' (24-bit codings)")
            for c in codings:
                if len(str(c)) != 24 or set(str(c)) - {"0", "1"}:
                    raise StudyError(f"run {name}: coding {c!r} is not 24 bits")
        use_codes = e.get("codes", list(codes))
        use_matrices = e.get("matrices", list(matrices))
        for c in use_codes:
            if c not in codes:
                raise StudyError(f"run {name}: no code named {c!r}")
        for m in use_matrices:
            if m not in matrices:
                raise StudyError(f"run {name}: no matrix named {m!r}")
        for c in use_codes:
            for m in use_matrices:
                for r in range(1, reps + 1):
                    rid = f"{name}--{c}--{m}--r{r}"
                    if rid in runs:
                        raise StudyError(f"two run entries are named {name!r}: give each a 'name'")
                    runs[rid] = Run(rid, name, prog_name, c, m, r,
                                    keys=keys[r - 1] if keys else "",
                                    seed=seeds[r - 1] if seeds else None,
                                    options=options,
                                    codings=[str(x) for x in codings] if codings else None,
                                    resources=dict(e.get("resources") or {}))
    return runs


def replicate_seeds(name: str, prog: Program, e: dict, reps: int):
    keys, seeds = None, None
    if prog.seeding == "keys":
        keys = [str(k) for k in e["keys"]] if "keys" in e else keystroke_texts(reps)
        if len(keys) != reps:
            raise StudyError(f"run {name}: {reps} replicates but {len(keys)} keystroke texts")
        draws = [keyseed_draws(k) for k in keys]
        if len(set(draws)) != len(draws):
            raise StudyError(f"run {name}: two keystroke texts make the same number of draws "
                             f"({', '.join(map(str, draws))}): the replicates would be one run")
        for k in keys:
            if len(k) < 8:
                raise StudyError(f"run {name}: keystroke text {k!r} is shorter than 8 characters")
    elif prog.seeding == "seed":
        first = int(e.get("first_seed", 1))
        seeds = [int(s) for s in e["seeds"]] if "seeds" in e else list(range(first, first + reps))
        if len(seeds) != reps or len(set(seeds)) != reps:
            raise StudyError(f"run {name}: {reps} replicates need {reps} distinct seeds")
        if any(not 1 <= s <= 2147483646 for s in seeds):
            raise StudyError(f"run {name}: seeds lie in 1 to 2147483646")
    elif reps > 1:
        raise StudyError(f"run {name}: {e['program']} draws no random numbers; "
                         f"its replicates would all be the same run")
    return keys, seeds


# ---------------------------------------------------------------------------
# Making a run's working directory.

def find_program(name: str, bin_dir: str | None = None) -> str:
    candidates = []
    if bin_dir:
        candidates.append(os.path.join(bin_dir, name))
    root = checkout_root()
    if root:
        candidates.append(os.path.join(root, "build", "bin", name))
    for c in candidates:
        if os.access(c, os.X_OK):
            return c
    found = shutil.which(name)
    if not found:
        raise StudyError(f"program {name} not found in build/bin of the checkout nor on PATH")
    return found


def default_base() -> str:
    root = checkout_root()
    if root:
        return os.path.join(root, "examples", "workdir")
    return os.path.join(os.path.dirname(HERE), "..", "examples", "workdir")


def _path(study: dict, p: str) -> str:
    return p if os.path.isabs(p) else os.path.join(study["_dir"], p)


def workdir_arguments(study: dict, code: dict, matrix: dict) -> list[str] | None:
    """Arguments for `bitfit workdir DIR ...`, or None when the code and the
    matrix are plain files laid over the base directory."""
    code_args: list[str] = []
    if "ncbi" in code:
        code_args = ["--code", str(code["ncbi"])]
    elif "workdir" in code:
        code_args = [str(a) for a in code["workdir"]]
    matrix_args = [str(a) for a in matrix.get("workdir", [])]
    if not code_args and not matrix_args:
        return None
    if not code_args and "file" in code:
        code_args = ["--code", _path(study, code["file"])]
    return code_args + matrix_args


def made_dir(out: str, code: str, matrix: str) -> str:
    return os.path.join(out, "workdirs", f"{code}--{matrix}")


def make_workdir(study: dict, code_name: str, matrix_name: str, dest: str,
                 bin_dir: str | None = None) -> None:
    """The working directory of one code x matrix, made once by the data tool
    (`bitfit workdir`) or laid from the base directory and plain files; every
    run of that code and matrix starts from a copy of it."""
    code = study["codes"][code_name] or {}
    matrix = study["matrices"][matrix_name] or {}
    if os.path.isdir(dest):
        shutil.rmtree(dest)
    args = workdir_arguments(study, code, matrix)
    if args is not None:
        from bitfit import cli
        status = cli.main(["workdir", dest] + args)
        if status:
            raise StudyError(f"bitfit workdir {dest} {' '.join(args)} ended with status {status}")
    else:
        shutil.copytree(_path(study, study.get("base", default_base())), dest)
        if "file" in code:
            shutil.copyfile(_path(study, code["file"]), os.path.join(dest, "ugc.dat"))
    for fixed, src in (matrix.get("files") or {}).items():
        shutil.copyfile(_path(study, src), os.path.join(dest, fixed))
    if not os.path.exists(os.path.join(dest, "plomadnewdist2.dat")):
        subprocess.run([find_program("matprep", bin_dir), "-C", dest],
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)


FAILED = "WORKDIR-FAILED"
LIST_FILES = ("bclist.dat", "bclist4.dat", "bclist5.dat", "bitcodelist.prn")


def prepare(run: Run, made: str, work: str) -> None:
    """The run's own working directory: a copy of the code x matrix directory
    (without the long list files) and, for the list programs, its list."""
    failed = os.path.join(made, FAILED)
    if os.path.exists(failed):
        with open(failed, encoding="utf-8") as f:
            raise StudyError(f"working directory {made} was not made: {f.read().strip()}")
    if os.path.isdir(work):
        shutil.rmtree(work)
    os.makedirs(work)
    for name in os.listdir(made):
        if name not in LIST_FILES and not name.startswith(".snakemake"):
            shutil.copy(os.path.join(made, name), os.path.join(work, name))
    prog = program_table()[run.program]
    if prog.list_file:
        name, count = prog.list_file
        results.write_bitcode_list(os.path.join(work, name), run.codings, count)


def command(run: Run, exe: str, work: str) -> list[str]:
    prog = program_table()[run.program]
    argv = [exe, "-C", work]
    if prog.pausing:
        argv.append("--go")
    if run.keys:
        argv.append(f"--keys={run.keys}")
    if run.seed is not None:
        argv.append(f"--seed={run.seed}")
    if prog.code_prompt:
        argv.append("--code=ugc.dat")
    for k, v in run.options.items():
        argv.append(f"--{k}={option_value(v)}")
    return argv


# ---------------------------------------------------------------------------
# Counted pairs of each cost form on a genetic code.

PATTERN_CODES = [["00", "10", "11", "01"], ["00", "01", "11", "11"], ["00", "01", "10", "11"]]


def read_code_table(path: str) -> dict[str, str]:
    """Codon -> three-letter name ("ter" for a stop) of a genetic code table file."""
    names: dict[str, str] = {}
    name, in_block, after_marker = None, False, False
    with open(path, encoding="latin-1") as f:
        for raw in f:
            line = (raw.rstrip("\n") + "    ")[:4]
            if line == " end":
                break
            if line == " *  ":
                in_block, after_marker = True, True
                continue
            if after_marker:
                name, after_marker = line[1:4], False
                continue
            if in_block and line[1:4] not in names and set(line[1:4]) <= set("TCAG"):
                names[line[1:4]] = name
    return names


def counted_pairs(pair_set: str | None, names: dict[str, str]) -> int | None:
    if pair_set is None:
        return None
    codons = [a + b + c for a in "TCAG" for b in "TCAG" for c in "TCAG"]
    sense = {c for c in codons if names.get(c, "ter") != "ter"}
    if pair_set == "sense":
        return len(sense) ** 2
    if pair_set == "neighbour":
        return 576
    n = 0
    for x in codons:
        for y in codons:
            if pair_set == "neighbour-sense":
                if sum(p != q for p, q in zip(x, y)) == 1 and x in sense and y in sense:
                    n += 1
            elif pair_set == "pattern":
                groups = [PATTERN_CODES[p]["TCAG".index(x[p])] != PATTERN_CODES[p]["TCAG".index(y[p])]
                          for p in range(3)]
                n += sum(groups) == 1
    return n


# ---------------------------------------------------------------------------
# Executing and reading one run.

def suite_version(exe: str) -> str:
    try:
        r = subprocess.run([exe, "--version"], capture_output=True, text=True, timeout=10,
                           stdin=subprocess.DEVNULL)
    except OSError:
        return ""
    words = r.stdout.split()
    return words[-1] if r.returncode == 0 and words else ""


def execute(argv: list[str], console: str, errors: str) -> tuple[int, float, float]:
    """Runs the program with no console input; (status, wall s, CPU s)."""
    with open(console, "wb") as out, open(errors, "wb") as err:
        start = time.monotonic()
        p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    return p.returncode, wall, usage.ru_utime + usage.ru_stime


def read_run(run: Run, work: str, console: str) -> tuple[dict, dict[str, results.Table]]:
    """Best result of a finished run and its program's tables."""
    prog = program_table()[run.program]
    best: dict = {}
    tables: dict[str, results.Table] = {}

    def at(name):
        return os.path.join(work, name)

    if prog.report and os.path.exists(at(prog.report)):
        reports, blocks = results.read_report(at(prog.report))
        if prog.allscores != prog.report and os.path.exists(at(prog.allscores)):
            blocks = results.read_report(at(prog.allscores))[1]
        tables["fit"] = results.fit_table(reports)
        tables["codons"] = results.codon_table(reports)
        if blocks:
            tables["allscores"] = results.allscores_table(blocks)
    if prog.simplex:
        simplices = results.read_simplices(console)
        tables["simplex"] = results.simplex_table(simplices)
        if simplices and not prog.list_scores:
            s = simplices[-1]
            best = {"cost": s.costs[s.best], "weights": s.weights[s.best]}
    if prog.tune and os.path.exists(at(prog.tune)):
        t = results.read_tune(at(prog.tune))
        tables["tune"] = t
        best = _lowest(t)
    if prog.list_scores and os.path.exists(at(prog.list_scores[1])):
        kind, name = prog.list_scores
        t = results.read_list_scores(at(name), 16 if kind == "codescore" else 24,
                                     at(prog.list_file[0]))
        tables[kind] = t
        best = _lowest(t)
    if prog.drift and os.path.exists(at(prog.drift)):
        tables["drift"] = results.read_drift(at(prog.drift))
    if prog.search:
        point = results.read_search_point(console, prog.search)
        if point:
            best = {"cost": point[1], "weights": point[0]}
    return best, tables


def _lowest(t: results.Table) -> dict:
    rows = [r for r in t.dicts() if not math.isnan(r["cost"])]
    if not rows:
        return {}
    r = min(rows, key=lambda r: r["cost"])
    best = {"cost": r["cost"], "weights": [r[f"w{i}"] for i in range(1, 7)]}
    if r.get("coding"):
        best["coding"] = r["coding"]
    return best


# ---------------------------------------------------------------------------
# The proven optimum of a run's cost form (exactfit) and the gap of its best cost.

def exact_optimum(run: Run, best: dict, work: str, bin_dir: str | None = None) -> dict | None:
    """exactfit's line for the run's form on its working directory's code and
    matrix (for the list programs: the coding of the best record), as a dict;
    None where exactfit does not know the form or there is no coding to fit."""
    prog = program_table()[run.program]
    if not prog.exact:
        return None
    argv = [find_program("exactfit", bin_dir), "-C", work, "--form", run.program]
    if prog.list_file:
        if "coding" not in best:
            return None
        argv += ["--coding", best["coding"]]
    r = subprocess.run(argv, capture_output=True, text=True, stdin=subprocess.DEVNULL, timeout=120)
    lines = r.stdout.splitlines()
    if r.returncode != 0 or len(lines) != 2:
        raise StudyError(f"exactfit --form {run.program}: {r.stderr.strip() or 'no result'}")
    return dict(zip(lines[0].split("\t"), lines[1].split("\t")))


def relative_gap(cost: float, optimum: float) -> float:
    """(cost - optimum) / optimum; 0 or inf where the optimum is 0."""
    if optimum == 0:
        return 0.0 if cost == 0 else math.inf
    return (cost - optimum) / optimum


RUN_COLUMNS = ["run", "program", "name", "code", "matrix", "replicate", "keys", "seed", "draws",
               "parameters", "best_cost", "best_weights", "counted_pairs", "cost_per_pair",
               "optimum", "gap", "status", "wall_s", "cpu_s", "suite_version", "directory", "error"]
KEY_COLUMNS = ["run", "program", "name", "code", "matrix", "replicate"]


def run_dir(out: str, run_id: str) -> str:
    return os.path.join(out, "runs", run_id)


def do_run(study: dict, run: Run, out: str, bin_dir: str | None = None) -> dict:
    """Prepares, runs and reads one run; writes record.json and the run's tables
    into its directory and returns the record. A run that fails keeps its status
    and error stream in the record."""
    rdir = run_dir(out, run.id)
    work = os.path.join(rdir, "work")
    os.makedirs(rdir, exist_ok=True)
    console, errors = os.path.join(rdir, "console.txt"), os.path.join(rdir, "err.txt")
    record = {"run": run.id, "program": run.program, "name": run.name, "code": run.code,
              "matrix": run.matrix, "replicate": run.replicate, "keys": run.keys,
              "seed": "" if run.seed is None else run.seed,
              "draws": "" if run.draws is None else run.draws,
              "parameters": run.parameters(), "best_cost": "", "best_weights": "",
              "counted_pairs": "", "cost_per_pair": "", "optimum": "", "gap": "", "status": "",
              "wall_s": "", "cpu_s": "", "suite_version": "", "directory": os.path.abspath(work),
              "error": ""}
    try:
        exe = find_program(run.program, bin_dir)
        record["suite_version"] = suite_version(exe)
        made = made_dir(out, run.code, run.matrix)
        if not os.path.isdir(made):
            make_workdir(study, run.code, run.matrix, made, bin_dir)
        prepare(run, made, work)
        status, wall, cpu = execute(command(run, exe, work), console, errors)
        record.update(status=status, wall_s=round(wall, 4), cpu_s=round(cpu, 4))
        if status != 0:
            with open(errors, encoding="latin-1") as f:
                lines = [l.strip() for l in f.read().splitlines() if l.strip()]
            record["error"] = " | ".join(lines[:6])[:600]
        if status == 0:
            best, tables = read_run(run, work, console)
            pairs = counted_pairs(program_table()[run.program].pairs,
                                  read_code_table(os.path.join(work, "ugc.dat")))
            exact = None
            try:
                exact = exact_optimum(run, best, work, bin_dir) if best else None
            except (StudyError, OSError, subprocess.TimeoutExpired) as e:
                # The run stands; only its optimum is missing, and the error says why.
                record["error"] = str(e)[:600]
            if pairs is None and exact:
                pairs = int(exact["pairs"])
            record["counted_pairs"] = "" if pairs is None else pairs
            if best:
                record["best_cost"] = best["cost"]
                record["best_weights"] = ",".join(results.format_value(w) for w in best["weights"])
                if pairs:
                    record["cost_per_pair"] = best["cost"] / pairs
            if exact:
                record["optimum"] = float(exact["optimum"])
                record["gap"] = relative_gap(best["cost"], record["optimum"])
            tdir = os.path.join(rdir, "tables")
            os.makedirs(tdir, exist_ok=True)
            for kind, table in tables.items():
                with open(os.path.join(tdir, f"{kind}.tsv"), "w", encoding="utf-8") as f:
                    results.write_tsv(table, f)
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        if record["status"] in ("", 0):
            record["status"] = -1
        record["error"] = (record["error"] + " | " if record["error"] else "") + str(e)
    with open(os.path.join(rdir, "record.json"), "w", encoding="utf-8") as f:
        json.dump(record, f, indent=1)
    return record


def failure_report(record: dict) -> str | None:
    if record["status"] == 0:
        return None
    return (f"run {record['run']} failed: program {record['program']} in directory "
            f"{record['directory']} ended with status {record['status']}; "
            f"error stream: {record['error'] or '(empty)'}")


def collect(out: str, run_ids: list[str]) -> list[dict]:
    """Writes runs.tsv (one row per run) and tables/PROGRAM-KIND.tsv (the runs'
    tables with the run's keys in front) under out; returns the records."""
    records = []
    merged: dict[str, results.Table] = {}
    for rid in run_ids:
        rdir = run_dir(out, rid)
        with open(os.path.join(rdir, "record.json"), encoding="utf-8") as f:
            rec = json.load(f)
        records.append(rec)
        tdir = os.path.join(rdir, "tables")
        if not os.path.isdir(tdir):
            continue
        keys = {k: rec[k] for k in KEY_COLUMNS}
        for name in sorted(os.listdir(tdir)):
            kind = name[:-4]
            t = results.read_tsv(os.path.join(tdir, name)).with_keys(keys)
            target = merged.setdefault(f"{rec['program']}-{kind}", results.Table(t.columns))
            if target.columns != t.columns:
                target.columns = _wider(target.columns, t.columns)
                t = _pad(t, target.columns)
            target.rows.extend(t.rows)
    runs = results.Table(RUN_COLUMNS, [[r[c] for c in RUN_COLUMNS] for r in records])
    with open(os.path.join(out, "runs.tsv"), "w", encoding="utf-8") as f:
        results.write_tsv(runs, f)
    os.makedirs(os.path.join(out, "tables"), exist_ok=True)
    for name, t in merged.items():
        with open(os.path.join(out, "tables", f"{name}.tsv"), "w", encoding="utf-8") as f:
            results.write_tsv(_pad(t, t.columns), f)
    return records


def _wider(a: list[str], b: list[str]) -> list[str]:
    return a if len(a) >= len(b) else b


def _pad(t: results.Table, columns: list[str]) -> results.Table:
    out = results.Table(columns)
    for r in t.rows:
        d = dict(zip(t.columns, r))
        out.rows.append([d.get(c, "") for c in columns])
    return out


# ---------------------------------------------------------------------------
# The `bitfit study` subcommand.

def _load(path: str) -> tuple[dict, dict[str, Run]]:
    study = load_yaml(path)
    return study, plan(study)


def _cmd_plan(args) -> int:
    _, runs = _load(args.study)
    cols = ["run", "program", "code", "matrix", "replicate", "keys", "seed", "draws", "parameters"]
    t = results.Table(cols)
    for r in runs.values():
        t.rows.append([r.id, r.program, r.code, r.matrix, r.replicate, r.keys,
                       "" if r.seed is None else r.seed, "" if r.draws is None else r.draws,
                       r.parameters()])
    results.write_tsv(t, sys.stdout)
    return 0


def _cmd_run(args) -> int:
    study, runs = _load(args.study)
    if args.run not in runs:
        print(shown(f"bitfit study run: no run {args.run} in {args.study}"), file=sys.stderr)
        return 2
    record = do_run(study, runs[args.run], args.out, args.bin)
    report = failure_report(record)
    with open(os.path.join(run_dir(args.out, args.run), "failure.txt"), "w", encoding="utf-8") as f:
        f.write(report + "\n" if report else "")
    if report:
        print(report, file=sys.stderr)
    return 0


def _cmd_workdir(args) -> int:
    study = load_yaml(args.study)
    for key, name in (("codes", args.code), ("matrices", args.matrix)):
        if name not in _named(study, key):
            print(shown(f"bitfit study workdir: no {key[:-1] if key == 'codes' else 'matrix'} "
                        f"named {name} in {args.study}"), file=sys.stderr)
            return 2
    dest = made_dir(args.out, args.code, args.matrix)
    try:
        make_workdir(study, args.code, args.matrix, dest, args.bin)
    except (StudyError, OSError, subprocess.CalledProcessError) as e:
        # Recorded, not raised: the runs of this code and matrix report it and fail,
        # the rest of the study goes on.
        os.makedirs(dest, exist_ok=True)
        with open(os.path.join(dest, FAILED), "w", encoding="utf-8") as f:
            f.write(f"{e}\n")
        print(f"bitfit study workdir: {dest}: {e}", file=sys.stderr)
    return 0


def _cmd_collect(args) -> int:
    _, runs = _load(args.study)
    records = collect(args.out, list(runs))
    failed = [r for r in records if r["status"] != 0]
    print(f"{len(records)} runs collected into {os.path.join(args.out, 'runs.tsv')}, "
          f"{len(failed)} failed", file=sys.stderr)
    for r in failed:
        print(failure_report(r), file=sys.stderr)
    return 0


def _guard(func):
    def wrapped(args):
        try:
            return func(args)
        except (StudyError, OSError, subprocess.CalledProcessError) as e:
            print(shown(f"bitfit study: {e}"), file=sys.stderr)
            return 2
    return wrapped


def register(sub) -> None:
    p = sub.add_parser("study", help="plan, run and collect the runs of a study file",
                       description="Steps of the study workflow (workflow/Snakefile runs them; "
                                   "see docs/studies.md).")
    s = p.add_subparsers(dest="step", metavar="STEP", required=True)
    a = s.add_parser("plan", help="list the runs of a study (keystrokes, seeds, draws)")
    a.add_argument("study")
    a.set_defaults(func=_guard(_cmd_plan))
    a = s.add_parser("workdir", help="make the working directory of one code x matrix")
    a.add_argument("study")
    a.add_argument("code")
    a.add_argument("matrix")
    a.add_argument("out", help="the study's output directory")
    a.add_argument("--bin", help="directory of the programs (default: build/bin, then PATH)")
    a.set_defaults(func=_guard(_cmd_workdir))
    a = s.add_parser("run", help="make the working directory of one run, run it, read it")
    a.add_argument("study")
    a.add_argument("run")
    a.add_argument("out", help="the study's output directory")
    a.add_argument("--bin", help="directory of the programs (default: build/bin, then PATH)")
    a.set_defaults(func=_guard(_cmd_run))
    a = s.add_parser("collect", help="write runs.tsv and the per-program tables")
    a.add_argument("study")
    a.add_argument("out")
    a.set_defaults(func=_guard(_cmd_collect))


def main(argv: list[str] | None = None) -> int:
    """`python3 -m bitfit.step STEP ...`: the study steps alone, without the
    other subcommands' imports (the workflow runs one such step per job)."""
    import argparse
    parser = argparse.ArgumentParser(prog="bitfit")
    register(parser.add_subparsers(dest="command"))
    args = parser.parse_args(["study"] + list(sys.argv[1:] if argv is None else argv))
    return int(args.func(args) or 0)

