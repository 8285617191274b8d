"""Properties of planning over random study files (Hypothesis): a valid study
plans without error and every path it leads to lies inside the output
directory; an invalid one is refused with status 2 and one line per problem,
never a traceback.

The number of examples is bounded for CI (profile "ci"); BITFIT_HYPOTHESIS=thorough
runs many more (see docs/studies.md)."""
import contextlib
import io
import json
import os

import pytest

hypothesis = pytest.importorskip("hypothesis")
from hypothesis import HealthCheck, given, settings, strategies as st  # noqa: E402

from bitfit import cli, study, studyfile  # noqa: E402

settings.register_profile("ci", max_examples=60, deadline=2000,
                          suppress_health_check=[HealthCheck.too_slow])
settings.register_profile("thorough", max_examples=3000, deadline=None,
                          suppress_health_check=[HealthCheck.too_slow])
settings.load_profile(os.environ.get("BITFIT_HYPOTHESIS", "ci"))

NAMES = st.from_regex(r"[A-Za-z0-9][A-Za-z0-9._-]{0,11}", fullmatch=True).filter(
    lambda n: "--" not in n)
REAL = st.floats(min_value=0, max_value=1e6, allow_nan=False, allow_infinity=False)


@st.composite
def code_entries(draw):
    kind = draw(st.sampled_from(["ncbi", "file", "workdir"]))
    if kind == "ncbi":
        return {"ncbi": draw(st.integers(1, 33))}
    if kind == "file":
        return {"file": draw(st.sampled_from(["mito.dat", "../codes/x.dat", "/etc/passwd"]))}
    return {"workdir": ["--code", draw(st.sampled_from(["2", "gc.prt:4", "mine.tsv"]))]}


@st.composite
def matrix_entries(draw):
    m = {}
    if draw(st.booleans()):
        m["workdir"] = ["--similarity", draw(st.sampled_from(["BLOSUM62", "PAM250", "my.csv"]))]
    if draw(st.booleans()) or not m:
        targets = draw(st.lists(NAMES, min_size=1, max_size=3, unique=True))
        m["files"] = {t: draw(st.sampled_from(["a.dat", "../b.dat", "/abs/c.dat"])) for t in targets}
    return m


@st.composite
def run_entries(draw, codes, matrices):
    program = draw(st.sampled_from(sorted(study.program_table())))
    prog = study.program_table()[program]
    e = {"program": program}
    if draw(st.booleans()):
        e["name"] = draw(NAMES)
    takes = studyfile.PROGRAM_OPTIONS.get(program, {})
    options = {}
    for key, o in takes.items():
        if draw(st.booleans()):
            if o.kind == "whole":
                options[key] = draw(st.integers(1, 10000))
            elif o.kind == "reals":
                options[key] = draw(st.lists(REAL, min_size=o.count, max_size=o.count))
            elif o.kind == "real > 0":
                options[key] = draw(REAL.filter(lambda v: v > 0))
            else:
                options[key] = draw(REAL)
    if options:
        e["options"] = options
    if prog.seeding:
        e["replicates"] = draw(st.integers(1, 4))
    if prog.seeding == "seed" and draw(st.booleans()):
        e["seeds"] = draw(st.lists(st.integers(1, studyfile.SEED_MAX), min_size=e["replicates"],
                                   max_size=e["replicates"], unique=True))
    if prog.list_file:
        e["codings"] = draw(st.lists(st.from_regex(r"[01]{24}", fullmatch=True), min_size=1,
                                     max_size=3))
    if draw(st.booleans()):
        e["codes"] = draw(st.lists(st.sampled_from(codes), min_size=1, max_size=2, unique=True))
    if draw(st.booleans()):
        e["matrices"] = draw(st.lists(st.sampled_from(matrices), min_size=1, max_size=2, unique=True))
    if draw(st.booleans()):
        e["resources"] = {"runtime": draw(st.integers(1, 100)), "mem_mb": draw(st.integers(1, 4000))}
    return e


@st.composite
def valid_studies(draw):
    codes = draw(st.dictionaries(NAMES, code_entries(), min_size=1, max_size=3))
    matrices = draw(st.dictionaries(NAMES, matrix_entries(), min_size=1, max_size=3))
    runs = draw(st.lists(run_entries(list(codes), list(matrices)), min_size=1, max_size=4))
    seen = set()
    for k, e in enumerate(runs):   # one name per entry
        name = e.get("name", e["program"])
        if name in seen:
            e["name"] = f"run{k}"
        seen.add(e.get("name", e["program"]))
    return {"codes": codes, "matrices": matrices, "runs": runs}


def refusal(tmp_path, data):
    """(status, stderr lines) of `bitfit study plan` on the data written as YAML (JSON is YAML)."""
    path = tmp_path / "study.yaml"
    path.write_text(json.dumps(data))
    err = io.StringIO()
    with contextlib.redirect_stderr(err), contextlib.redirect_stdout(io.StringIO()):
        status = cli.main(["study", "plan", str(path)])
    return status, err.getvalue().splitlines(), str(path)


@given(data=valid_studies())
def test_valid_study_plans_inside_the_output_directory(tmp_path_factory, data):
    tmp = tmp_path_factory.mktemp("valid")
    data = dict(data, _dir=str(tmp), _file=str(tmp / "s.yaml"))
    runs = study.plan(data)
    assert runs
    out = str(tmp / "out")
    for r in runs.values():
        for path in (study.run_dir(out, r.id), os.path.join(study.run_dir(out, r.id), "work"),
                     study.made_dir(out, r.code, r.matrix),
                     study.made_dir(out, r.code, r.matrix) + ".status"):
            study.inside(out, path)
            assert os.path.dirname(os.path.relpath(path, out)).count(os.sep) <= 2


HOSTILE = st.sampled_from(["../x", "/abs", "..", ".", "", "a b", "$(touch X)", "a;b", "a--b",
                           "-a", "a/b", "`id`", "a\nb"])
JUNK = st.recursive(st.none() | st.booleans() | st.integers() | st.text(max_size=5)
                    | st.floats(allow_nan=True, allow_infinity=True),
                    lambda c: st.lists(c, max_size=3) | st.dictionaries(st.text(max_size=5), c,
                                                                        max_size=3),
                    max_leaves=6)


@st.composite
def invalid_studies(draw):
    """A valid study with one fault put in: a hostile name, a misspelled key,
    a value of the wrong type anywhere."""
    data = draw(valid_studies())
    fault = draw(st.sampled_from(["run name", "code name", "matrix name", "files target",
                                  "unknown key", "junk value", "too many"]))
    run = data["runs"][draw(st.integers(0, len(data["runs"]) - 1))]
    if fault == "run name":
        run["name"] = draw(HOSTILE)
    elif fault == "code name":
        data["codes"][draw(HOSTILE)] = {"ncbi": 1}
    elif fault == "matrix name":
        data["matrices"][draw(HOSTILE)] = {"workdir": ["--similarity", "PAM250"]}
    elif fault == "files target":
        target = draw(st.sampled_from(["../x", "/abs", "..", ".", "", "a/b", "../../../x"]))
        data["matrices"][next(iter(data["matrices"]))] = {"files": {target: "a.dat"}}
    elif fault == "unknown key":
        key = draw(st.sampled_from(["option", "replicate", "seed", "key", "code", "matrix", "x"]))
        run[key] = 1
    elif fault == "junk value":
        key = draw(st.sampled_from(["program", "options", "replicates", "keys", "seeds", "codes",
                                    "matrices", "codings", "resources", "first_seed", "name"]))
        value = draw(JUNK)
        run[key] = value
        # Some junk is valid after all (a seed list for a seeded program...): skip those.
        try:
            study.plan(dict(data, _dir="/nonexistent", _file="s"))
            hypothesis.assume(False)
        except study.StudyError:
            pass
    else:
        run["replicates"] = studyfile.MAX_RUNS + 1
    return data


@given(data=invalid_studies())
def test_invalid_study_is_one_line_per_problem(tmp_path_factory, data):
    status, lines, path = refusal(tmp_path_factory.mktemp("invalid"), data)
    assert status == 2
    assert lines and all(l.startswith(f"bitfit study: {path}: ") for l in lines), lines
    assert not any("Traceback" in l for l in lines)


@given(data=st.dictionaries(st.sampled_from(["codes", "matrices", "runs", "base", "other"]), JUNK,
                            max_size=5) | JUNK)
def test_any_data_is_planned_or_refused_never_a_crash(tmp_path_factory, data):
    status, lines, path = refusal(tmp_path_factory.mktemp("junk"), data)
    assert status in (0, 2)
    if status == 2:
        assert lines and all(l.startswith(f"bitfit study: {path}") for l in lines), lines
