"""Studies: a YAML file of codes, matrices and runs, expanded into one run per
(run entry, code, matrix, replicate); each run made, executed through the
programs' options and read into a record; the records collected into runs.tsv
and per-program tables. The Snakemake workflow in workflow/ drives the steps
`bitfit study run` and `bitfit study collect`; `bitfit study plan` lists the runs.
"""
from __future__ import annotations

import contextlib
import hashlib
import io
import json
import math
import os
import shutil
import subprocess
import sys
import time
from dataclasses import dataclass, field

from bitfit import programs, results, studyfile
from bitfit.inputs import shown

HERE = os.path.dirname(os.path.abspath(__file__))


def checkout_root() -> str | None:
    root = os.path.dirname(os.path.dirname(HERE))
    return root if os.path.isdir(os.path.join(root, "programs")) else None


class StudyError(ValueError):
    """A study that cannot be planned or run: one line per problem."""

    def __init__(self, *problems: str):
        super().__init__("\n".join(problems))
        self.problems = list(problems)


# ---------------------------------------------------------------------------
# What the workflow needs to know of each program: the programs' own rows
# (bitfit/programs.py builds them from `PROGRAM --describe`).

def program_table() -> dict[str, programs.Program]:
    try:
        return programs.table(find_program)
    except (programs.DescriptionError, OSError, subprocess.TimeoutExpired) as e:
        raise StudyError(f"the programs' descriptions: {e}") from None


# Options a run entry may give (each program takes some of them); the workflow
# itself sets -C, --go, --code, --keys and --seed.
RUN_OPTIONS = studyfile.ALL_OPTIONS


# ---------------------------------------------------------------------------
# Keystroke texts with distinct draw counts.

# Characters the free-form reader takes as part of one word: no blank, comma,
# slash, apostrophe, quote or asterisk (a repeat count), in increasing code.
KEY_CHARS = studyfile.KEY_CHARS


keyseed_draws = studyfile.keyseed_draws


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



def option_value(v) -> str:
    if isinstance(v, (list, tuple)):
        return ",".join(str(x) for x in v)
    return str(v)


def load_yaml(path: str) -> dict:
    """A study file; a .json file is a study the workflow saved (faster to load).
    A file that cannot be read or is no YAML mapping is one line of StudyError."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        raise StudyError(f"{path}: cannot be read: {getattr(e, 'strerror', None) or e}") from None
    if path.endswith(".json"):
        return json.loads(text)
    import yaml
    loader = getattr(yaml, "CSafeLoader", yaml.SafeLoader)
    try:
        data = yaml.load(text, Loader=loader)
    except yaml.YAMLError as e:
        mark = getattr(e, "problem_mark", None)
        where = f"line {mark.line + 1}, column {mark.column + 1}: " if mark else ""
        what = getattr(e, "problem", None) or str(e).splitlines()[0]
        raise StudyError(f"{path}: {where}not valid YAML: {what}") from None
    if not isinstance(data, dict):
        raise StudyError(f"{path}: a study is a mapping (codes, matrices, runs), "
                         f"got {studyfile.show(data)}")
    data["_dir"] = os.path.dirname(os.path.abspath(path))
    data["_file"] = path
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


def validate(study: dict) -> None:
    """Refuses a study with any problem (StudyError: one line per problem,
    each naming the study file and the place in it)."""
    source = study.get("_file", "study") if isinstance(study, dict) else "study"
    body = {k: v for k, v in study.items() if k not in ("_dir", "_file")} \
        if isinstance(study, dict) else study
    problems = studyfile.validate(body, program_table())
    if problems:
        raise StudyError(*[f"{source}: {line}" for line in problems])


def plan(study: dict) -> dict[str, Run]:
    """The runs of a study, by run id, after the whole file has been validated."""
    validate(study)
    codes, matrices = study["codes"], study["matrices"]
    runs: dict[str, Run] = {}
    for e in study["runs"]:
        if e["program"] == NULL_PROGRAM:
            continue  # its shards: plan_shards
        prog_name = e["program"]
        prog = program_table()[prog_name]
        name = e.get("name", prog_name)
        options = dict(e.get("options") or {})
        given = e.get("keys") if "keys" in e else e.get("seeds")
        reps = e.get("replicates", len(given) if given else 1)
        keys, seeds = replicate_seeds(name, prog, e, reps)
        codings = e.get("codings")
        for c in e.get("codes", list(codes)):
            for m in e.get("matrices", list(matrices)):
                for r in range(1, reps + 1):
                    rid = f"{name}--{c}--{m}--r{r}"
                    runs[rid] = Run(rid, name, prog_name, c, m, r,
                                    keys=keys[r - 1] if keys else "",
                                    seed=seeds[r - 1] if seeds else None,
                                    options=options,
                                    codings=list(codings) if codings else None,
                                    resources=dict(e.get("resources") or {}))
    return runs


# ---------------------------------------------------------------------------
# Random-code entries: exactfit's optimum of N random codes per code x matrix,
# in shards run as separate jobs and merged into one table.

NULL_PROGRAM = "exactfit"


@dataclass
class Shard:
    id: str
    name: str
    code: str
    matrix: str
    index: int          # 1..shards
    first: int          # the first random code of the shard (1..N)
    count: int          # random codes in the shard
    form: str
    coding: str | None  # the list forms' coding; None: the form's own, or all
    all_codings: bool   # the best of every coding
    seed: int
    resources: dict = field(default_factory=dict)

    @property
    def group(self) -> str:
        """The merged table and figure of this shard's entry, code and matrix."""
        return null_group(self.name, self.code, self.matrix)


def null_group(name: str, code: str, matrix: str) -> str:
    return f"{name}-null-{code}--{matrix}"


def shard_sizes(total: int, shards: int) -> list[tuple[int, int]]:
    """(first, count) of each shard: the union is codes 1..total, in order, the
    counts differing by at most one."""
    out, first = [], 1
    for j in range(shards):
        count = total // shards + (1 if j < total % shards else 0)
        out.append((first, count))
        first += count
    return out


def plan_shards(study: dict) -> dict[str, Shard]:
    """The shard jobs of a (validated) study's random-code entries, by id."""
    validate(study)
    shards: dict[str, Shard] = {}
    for e in study["runs"]:
        if e["program"] != NULL_PROGRAM:
            continue
        name = e.get("name", NULL_PROGRAM)
        for c in e.get("codes", list(study["codes"])):
            for m in e.get("matrices", list(study["matrices"])):
                for j, (first, count) in enumerate(shard_sizes(e["random_codes"],
                                                               e.get("shards", 1)), 1):
                    sid = f"{name}--{c}--{m}--s{j}"
                    shards[sid] = Shard(sid, name, c, m, j, first, count, e["form"],
                                        e.get("coding"), e.get("all_codings", False),
                                        e.get("seed", 1), dict(e.get("resources") or {}))
    return shards


def shard_command(shard: Shard, exe: str, work: str) -> list[str]:
    argv = [exe, "-C", work, "--form", shard.form]
    if shard.all_codings:
        argv.append("--all-codings")
    elif shard.coding:
        argv += ["--coding", shard.coding]
    return argv + ["--random-codes", str(shard.count), "--seed", str(shard.seed),
                   "--first", str(shard.first)]


def do_shard(study: dict, shard: Shard, out: str, bin_dir: str | None = None) -> str | None:
    """Runs one shard into runs/SHARD/shard.tsv; the failure line, or None."""
    rdir = run_dir(out, shard.id)
    for name in ("work", "shard.tsv", "shard.tsv.part", "err.txt"):
        remove(out, os.path.join(rdir, name))
    os.makedirs(inside(out, rdir), exist_ok=True)
    work = os.path.join(rdir, "work")
    errors = os.path.join(rdir, "err.txt")
    try:
        exe = find_program(NULL_PROGRAM, bin_dir)
        made = made_dir(out, shard.code, shard.matrix)
        if not os.path.isdir(made):
            make_workdir(study, shard.code, shard.matrix, made, bin_dir, out)
        failed = os.path.join(made, FAILED)
        if os.path.exists(failed):
            with open(failed, encoding="utf-8") as f:
                raise StudyError(f"working directory {made} was not made: {f.read().strip()}")
        shutil.copytree(made, work, ignore=shutil.ignore_patterns(".snakemake*"))
        partial = os.path.join(rdir, "shard.tsv.part")
        status, _, _ = execute(shard_command(shard, exe, work), partial, errors)
        if status != 0:
            with open(errors, encoding="latin-1") as f:
                lines = [l.strip() for l in f.read().splitlines() if l.strip()]
            raise StudyError(f"exactfit ended with status {status}: {' | '.join(lines[:6])[:600]}")
        os.replace(partial, os.path.join(rdir, "shard.tsv"))
    except (OSError, StudyError) as e:
        return f"shard {shard.id} failed: {e}"
    return None


def replicate_seeds(name: str, prog: Program, e: dict, reps: int):
    """The keystroke texts or seeds of a (validated) run entry's replicates."""
    keys, seeds = None, None
    if prog.seeding == "keys":
        keys = list(e["keys"]) if "keys" in e else keystroke_texts(reps)
    elif prog.seeding == "seed":
        first = e.get("first_seed", 1)
        seeds = list(e["seeds"]) if "seeds" in e else list(range(first, first + reps))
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
    """A file named in the study, resolved against the study file's folder."""
    return os.path.join(study["_dir"], os.path.expanduser(str(p)))


def inside(out: str, path: str) -> str:
    """The path, after checking that it lies inside the output directory once
    resolved (symbolic links included); StudyError otherwise."""
    root = os.path.realpath(out)
    real = os.path.realpath(path)
    if os.path.commonpath([root, real]) != root or real == root:
        raise StudyError(f"{path}: refused: lies outside the study's output directory {out}")
    return path


def remove(out: str, path: str) -> None:
    """Removes a file or folder of the output directory (checked first)."""
    inside(out, path)
    if os.path.islink(path) or os.path.isfile(path):
        os.remove(path)
    elif os.path.isdir(path):
        shutil.rmtree(path)


def workdir_arguments(study: dict, code: dict, matrix: dict) -> list[str] | None:
    """Arguments for `bitfit workdir DIR ...`, or None when the code and the
    matrix are plain files laid over the base directory. File names in them
    are read relative to the study file's folder (the step runs there)."""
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


_FILE_DIGESTS: dict[str, str] = {}


def _file_digest(path: str) -> str:
    if path not in _FILE_DIGESTS:
        h = hashlib.sha256()
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
        _FILE_DIGESTS[path] = h.hexdigest()
    return _FILE_DIGESTS[path]


def _named_files(study: dict, texts) -> list[str]:
    """Files of the study's folder that a text may name (as itself, after a
    NAME= or a FORMAT: prefix, or before a :ACCESSION or :TRANSFORM suffix)."""
    found = []
    for t in texts:
        t = str(t)
        candidates = {t, t.partition("=")[2]}
        for c in list(candidates):
            candidates |= {c.partition(":")[2], c.rpartition(":")[0]}
        for c in sorted(x for x in candidates if x):
            path = _path(study, c)
            if os.path.isfile(path):
                found.append(path)
    return found


def definition_digest(study: dict, code_name: str, matrix_name: str) -> str:
    """A digest of everything a code x matrix working directory is made from:
    the two definitions, the base directory's name and the content of every
    source file they name. It changes whenever the directory must be made anew."""
    code = study["codes"][code_name] or {}
    matrix = study["matrices"][matrix_name] or {}
    h = hashlib.sha256(json.dumps([code, matrix, study.get("base")], sort_keys=True).encode())
    texts = list(code.get("workdir", [])) + list(matrix.get("workdir", []))
    texts += [code["file"]] if "file" in code else []
    texts += list((matrix.get("files") or {}).values())
    for path in _named_files(study, texts):
        h.update(f"{path}\0{_file_digest(path)}\0".encode())
    if workdir_arguments(study, code, matrix) is None:
        base = _path(study, study.get("base", default_base()))
        if os.path.isdir(base):
            for name in sorted(os.listdir(base)):
                full = os.path.join(base, name)
                if os.path.isfile(full):
                    h.update(f"{name}\0{_file_digest(full)}\0".encode())
    return h.hexdigest()[:16]


def make_workdir(study: dict, code_name: str, matrix_name: str, dest: str,
                 bin_dir: str | None = None, out: str | None = None) -> None:
    """The working directory of one code x matrix, made once by the data tool
    (`bitfit workdir`, run in the study file's folder) or laid from the base
    directory and plain files; every run of that code and matrix starts from a
    copy of it. With `out`, dest is checked to lie inside it before anything is
    removed. A source is only read; only dest is written."""
    code = study["codes"][code_name] or {}
    matrix = study["matrices"][matrix_name] or {}
    dest = os.path.abspath(dest)
    if out is not None:
        remove(out, dest)
    elif os.path.isdir(dest):
        shutil.rmtree(dest)
    args = workdir_arguments(study, code, matrix)
    if args is not None:
        from bitfit import cli
        errors = io.StringIO()
        here = os.getcwd()
        try:
            os.chdir(study["_dir"])
            with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
                try:
                    status = cli.main(["workdir", dest] + args)
                except SystemExit as e:  # argparse's refusal
                    status = e.code if isinstance(e.code, int) else 2
        finally:
            os.chdir(here)
        if status:
            why = " ".join(line.strip() for line in errors.getvalue().splitlines() if line.strip())
            raise StudyError(why or f"bitfit workdir {' '.join(args)} ended with status {status}")
    else:
        shutil.copytree(_path(study, study.get("base", default_base())), dest)
        if "file" in code:
            _copy_source(study, code["file"], os.path.join(dest, "ugc.dat"))
    for fixed, src in (matrix.get("files") or {}).items():
        if not studyfile.plain_file_name(fixed):
            raise StudyError(f"files: {fixed!r} is not a plain file name in the working directory")
        _copy_source(study, src, os.path.join(dest, fixed))
    if not os.path.exists(os.path.join(dest, "plomadnewdist2.dat")):
        r = subprocess.run([find_program("matprep", bin_dir), "-C", dest],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if r.returncode:
            raise StudyError(f"matprep: {r.stderr.strip() or f'status {r.returncode}'}")


def _copy_source(study: dict, src: str, target: str) -> None:
    """Copies a source file into the working directory: the target is replaced
    (never written through, should it be a link)."""
    path = _path(study, src)
    if not os.path.isfile(path):
        raise StudyError(f"{src}: no such file")
    if os.path.lexists(target):
        os.remove(target)
    shutil.copyfile(path, target)


FAILED = "WORKDIR-FAILED"
LIST_FILES = ("bclist.dat", "bclist4.dat", "bclist5.dat", "bitcodelist.prn")


def prepare(run: Run, made: str, work: str) -> None:
    """The run's own working directory (made anew, inside the run's folder): a
    copy of the code x matrix directory (without the long list files) and, for
    the list programs, its list."""
    failed = os.path.join(made, FAILED)
    if os.path.exists(failed):
        with open(failed, encoding="utf-8") as f:
            raise StudyError(f"working directory {made} was not made: {f.read().strip()}")
    os.makedirs(work)
    for name in os.listdir(made):
        if name not in LIST_FILES and not name.startswith(".snakemake"):
            src = os.path.join(made, name)
            if os.path.isfile(src) and not os.path.islink(src):
                shutil.copy(src, os.path.join(work, name))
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


# "OPTIONS" stands for one column per option that a run of the study sets.
RUN_COLUMNS = ["run", "program", "name", "code", "matrix", "replicate", "keys", "seed", "draws",
               "OPTIONS", "best_cost", "best_weights", "counted_pairs", "cost_per_pair",
               "optimum", "gap", "status", "wall_s", "cpu_s", "suite_version", "directory", "error"]
KEY_COLUMNS = ["run", "program", "name", "code", "matrix", "replicate"]
# Significant digits of the relative gap in runs.tsv.
GAP_DIGITS = 4


def run_columns(records: list[dict]) -> list[str]:
    """runs.tsv's columns: one per option that any of the runs sets."""
    used = {k for r in records for k in r.get("options", {})}
    i = RUN_COLUMNS.index("OPTIONS")
    return RUN_COLUMNS[:i] + [o for o in RUN_OPTIONS if o in used] + RUN_COLUMNS[i + 1:]


def own_columns(t: results.Table) -> results.Table:
    """A result table whose own columns are renamed where they share a name
    with a study key (driftscore's matrix file becomes matrix_file), so that
    the run's keys stay what the study says."""
    return results.Table([f"{c}_file" if c in KEY_COLUMNS else c for c in t.columns], t.rows)


def run_dir(out: str, run_id: str) -> str:
    return os.path.join(out, "runs", run_id)


def do_run(study: dict, run: Run, out: str, bin_dir: str | None = None) -> dict:
    """Prepares, runs and reads one run; writes record.json and the run's tables
    into its directory and returns the record. A run that fails keeps its status
    and error stream in the record."""
    rdir = run_dir(out, run.id)
    work = os.path.join(rdir, "work")
    # The run's earlier outputs go first: a run that fails now leaves no tables.
    for name in ("work", "tables", "record.json", "failure.txt", "console.txt", "err.txt"):
        remove(out, os.path.join(rdir, name))
    os.makedirs(inside(out, rdir), exist_ok=True)
    console, errors = os.path.join(rdir, "console.txt"), os.path.join(rdir, "err.txt")
    record = {"run": run.id, "program": run.program, "name": run.name, "code": run.code,
              "matrix": run.matrix, "replicate": run.replicate, "keys": run.keys,
              "seed": "" if run.seed is None else run.seed,
              "draws": "" if run.draws is None else run.draws,
              "options": {k: option_value(v) for k, v in run.options.items()}, "best_cost": "", "best_weights": "",
              "counted_pairs": "", "cost_per_pair": "", "optimum": "", "gap": "", "status": "",
              "wall_s": "", "cpu_s": "", "suite_version": "", "directory": os.path.abspath(work),
              "error": ""}
    try:
        exe = find_program(run.program, bin_dir)
        record["suite_version"] = suite_version(exe)
        made = made_dir(out, run.code, run.matrix)
        if not os.path.isdir(made):
            make_workdir(study, run.code, run.matrix, made, bin_dir, out)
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
                    results.write_tsv(own_columns(table), f)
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
        if rec["status"] != 0 or not os.path.isdir(tdir):
            continue  # a failed run contributes no rows
        keys = {k: rec[k] for k in KEY_COLUMNS}
        for name in sorted(os.listdir(tdir)):
            kind = name[:-4]
            t = results.read_tsv(os.path.join(tdir, name)).with_keys(keys)
            target = merged.setdefault(f"{rec['program']}-{kind}", results.Table(t.columns))
            if target.columns != t.columns:
                target.columns = _wider(target.columns, t.columns)
                t = _pad(t, target.columns)
            target.rows.extend(t.rows)
    columns = run_columns(records)
    runs = results.Table(columns, [[_cell(r, c) for c in columns] for r in records])
    with open(os.path.join(out, "runs.tsv"), "w", encoding="utf-8") as f:
        results.write_tsv(runs, f)
    # Tables of an earlier collection go: a kind no run has now has no table (the
    # random-code entries' merged tables are theirs).
    tables = os.path.join(out, "tables")
    if os.path.isdir(inside(out, tables)):
        for name in os.listdir(tables):
            if "-null-" not in name:
                remove(out, os.path.join(tables, name))
    os.makedirs(tables, exist_ok=True)
    for name, t in merged.items():
        with open(os.path.join(out, "tables", f"{name}.tsv"), "w", encoding="utf-8") as f:
            results.write_tsv(_pad(t, t.columns), f)
    return records


def _cell(record: dict, column: str):
    if column in RUN_OPTIONS:
        return record.get("options", {}).get(column, "")
    v = record.get(column, "")
    if column == "gap" and isinstance(v, float):
        return format(v, f".{GAP_DIGITS}g")
    return v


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
    loaded, runs = _load(args.study)
    used = [o for o in RUN_OPTIONS if any(o in r.options for r in runs.values())]
    cols = ["run", "program", "code", "matrix", "replicate", "keys", "seed", "draws"] + used
    t = results.Table(cols)
    for r in runs.values():
        t.rows.append([r.id, r.program, r.code, r.matrix, r.replicate, r.keys,
                       "" if r.seed is None else r.seed, "" if r.draws is None else r.draws]
                      + [option_value(r.options[o]) if o in r.options else "" for o in used])
    results.write_tsv(t, sys.stdout)
    shards = plan_shards(loaded)
    if shards:
        t = results.Table(["shard", "form", "code", "matrix", "coding", "seed", "first", "count"])
        for h in shards.values():
            t.rows.append([h.id, h.form, h.code, h.matrix,
                           "all" if h.all_codings else (h.coding or "own"), h.seed, h.first,
                           h.count])
        sys.stdout.write("\n")
        results.write_tsv(t, sys.stdout)
    return 0


def _cmd_shard(args) -> int:
    study = load_yaml(args.study)
    shards = plan_shards(study)
    if args.shard not in shards:
        print(f"bitfit study shard: no shard {args.shard} in {args.study}", file=sys.stderr)
        return 2
    failure = do_shard(study, shards[args.shard], args.out, args.bin)
    if failure:
        print(failure, file=sys.stderr)
        return 1
    return 0


def _cmd_run(args) -> int:
    study, runs = _load(args.study)
    if args.run not in runs:
        print(shown(f"bitfit study run: no run {args.run} in {args.study}"), file=sys.stderr)
        return 2
    record = do_run(study, runs[args.run], args.out, args.bin)
    report = failure_report(record)
    with open(inside(args.out, os.path.join(run_dir(args.out, args.run), "failure.txt")), "w",
              encoding="utf-8") as f:
        f.write(report + "\n" if report else "")
    if report:
        print(report, file=sys.stderr)
    return 0


def _cmd_workdir(args) -> int:
    study, _ = _load(args.study)
    for key, name in (("codes", args.code), ("matrices", args.matrix)):
        if name not in study[key]:
            print(shown(f"bitfit study workdir: no {key[:-1] if key == 'codes' else 'matrix'} "
                        f"named {name} in {args.study}"), file=sys.stderr)
            return 2
    dest = inside(args.out, made_dir(args.out, args.code, args.matrix))
    status = inside(args.out, dest + ".status")
    remove(args.out, status)
    try:
        make_workdir(study, args.code, args.matrix, dest, args.bin, args.out)
        why = ""
    except (StudyError, OSError, subprocess.CalledProcessError) as e:
        # Recorded, not raised: the runs of this code and matrix report it and fail,
        # the rest of the study goes on; the next start of the study makes it again.
        why = str(e)
        remove(args.out, dest)
        os.makedirs(dest)
        with open(os.path.join(dest, FAILED), "w", encoding="utf-8") as f:
            f.write(f"{why}\n")
        print(f"bitfit study workdir: {dest}: {why}", file=sys.stderr)
    with open(status, "w", encoding="utf-8") as f:
        f.write(f"failed: {why}\n" if why else "made\n")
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
        except StudyError as e:
            for line in e.problems:
                print(shown(f"bitfit study: {line}"), file=sys.stderr)
            return 2
        except (OSError, subprocess.CalledProcessError) as e:
            print(shown(f"bitfit study: {e}"), file=sys.stderr)
            return 2
    return wrapped


# The study's steps: name, help, positional arguments, whether the step runs
# programs (then it also takes the output directory and --bin), and its command.
STEPS = (
    ("plan", "list the runs of a study (keystrokes, seeds, draws)", ("study",), False, _cmd_plan),
    ("workdir", "make the working directory of one code x matrix", ("study", "code", "matrix"), True,
     _cmd_workdir),
    ("run", "make the working directory of one run, run it, read it", ("study", "run"), True, _cmd_run),
    ("shard", "run one shard of a random-code entry (exactfit)", ("study", "shard"), True, _cmd_shard),
    ("collect", "write runs.tsv and the per-program tables", ("study", "out"), False, _cmd_collect),
)


def register(sub) -> None:
    p = sub.add_parser("study", help="plan, run and collect the runs of a study file",
                       description="Steps of the study workflow (workflow/Snakefile runs them; "
                                   "see docs/studies.md).")
    s = p.add_subparsers(dest="step", metavar="STEP", required=True)
    for name, help_text, positionals, runs_programs, command in STEPS:
        a = s.add_parser(name, help=help_text)
        for positional in positionals:
            a.add_argument(positional)
        if runs_programs:
            a.add_argument("out", help="the study's output directory")
            a.add_argument("--bin", help="directory of the programs (default: build/bin, then PATH)")
        a.set_defaults(func=_guard(command))


def main(argv: list[str] | None = None) -> int:
    """`python3 -m bitfit.step STEP ...`: the study steps alone, without the
    other subcommands' imports (the workflow runs one such step per job)."""
    import argparse
    parser = argparse.ArgumentParser(prog="bitfit")
    register(parser.add_subparsers(dest="command"))
    args = parser.parse_args(["study"] + list(sys.argv[1:] if argv is None else argv))
    return int(args.func(args) or 0)

