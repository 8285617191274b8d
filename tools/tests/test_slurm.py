"""The study workflow on a real single-node Slurm (scripts/slurm-local.sh)
through the shipped profile workflow/profiles/slurm, and its status command's
reading of Slurm's job states.

The Slurm tests need root on Debian (the script installs slurm-wlm and munge
and runs the daemons); elsewhere they are skipped with the script's reason.
Every wait is bounded; the cluster is stopped whatever the tests' outcome."""
import csv
import importlib.machinery
import os
import re
import signal
import socket
import subprocess
import time
import types

import pytest

from conftest import REPO
from test_study import BIN, programs_with_options

PROFILE = os.path.join(REPO, "workflow", "profiles", "slurm")
SNAKEFILE = os.path.join(REPO, "workflow", "Snakefile")
EXAMPLE_STUDY = os.path.join(REPO, "examples", "study", "study.yaml")
SCRIPT = os.path.join(REPO, "scripts", "slurm-local.sh")

# Bounds of the waits (seconds); generous, for a shared machine.
STUDY_SECONDS = 1200
CANCEL_SECONDS = 300
CLUSTER_SECONDS = 400     # installing the packages and starting the daemons

# Columns of runs.tsv that differ between two runs of one study: times, paths.
VARYING = {"wall_s", "cpu_s", "directory"}


def load_status_module():
    loader = importlib.machinery.SourceFileLoader("slurm_status", os.path.join(PROFILE, "status.py"))
    module = types.ModuleType(loader.name)
    loader.exec_module(module)
    return module


status = load_status_module()


# --- the status command's reading of job states --------------------------------

@pytest.mark.parametrize("state, answer", [
    ("PENDING", "running"),
    ("RUNNING", "running"),
    ("COMPLETING", "running"),
    ("REQUEUED", "running"),
    ("SUSPENDED", "running"),
    ("COMPLETED", "success"),
    ("CANCELLED", "failed"),
    ("CANCELLED by 0", "failed"),       # what sacct prints for a scancel by root
    ("CANCELLED+", "failed"),            # sacct's truncated form
    ("TIMEOUT", "failed"),
    ("OUT_OF_MEMORY", "failed"),
    ("NODE_FAIL", "failed"),
    ("PREEMPTED", "failed"),
    ("BOOT_FAIL", "failed"),
    ("DEADLINE", "failed"),
    ("FAILED", "failed"),
    ("SOME_NEW_STATE", "unknown"),
    ("", None),
])
def test_job_states_are_read(state, answer):
    assert status.classify(state) == answer


def fake_slurm(tmp_path, sacct, scontrol):
    """A folder with sacct and scontrol scripts: (status, stdout, stderr) each."""
    folder = tmp_path / "bin"
    folder.mkdir()
    for name, (code, out, err) in (("sacct", sacct), ("scontrol", scontrol)):
        path = folder / name
        path.write_text(f"#!/bin/sh\nprintf '%s' '{out}'\nprintf '%s' '{err}' >&2\nexit {code}\n")
        path.chmod(0o755)
    return folder


NO_ACCOUNTING = (1, "", "Slurm accounting storage is disabled\n")


@pytest.mark.parametrize("sacct, scontrol, answer, message", [
    # With accounting: sacct's state, even one with words after it.
    ((0, "CANCELLED by 0\n", ""), (0, "", ""), "failed", "CANCELLED by 0"),
    ((0, "COMPLETED\n", ""), (0, "", ""), "success", ""),
    # Without accounting, or before the database lists the job: scontrol.
    (NO_ACCOUNTING, (0, "JobId=7 JobName=x JobState=TIMEOUT Reason=TimeLimit\n", ""), "failed", "TIMEOUT"),
    ((0, "", ""), (0, "JobId=7 JobState=RUNNING Reason=None\n", ""), "running", ""),
    # Gone from scontrol after MinJobAge: failed, never waited for forever.
    (NO_ACCOUNTING, (1, "", "slurm_load_jobs error: Invalid job id specified\n"), "failed", "unknown to sacct and scontrol"),
    # The controller does not answer: asked again later.
    (NO_ACCOUNTING, (1, "", "slurm_load_jobs error: Unable to contact slurm controller\n"), "running", "Unable to contact"),
    (NO_ACCOUNTING, (0, "JobId=7 JobState=NEW_THING\n", ""), "failed", "NEW_THING"),
])
def test_status_command_answers_one_word_and_status_0(tmp_path, sacct, scontrol, answer, message):
    folder = fake_slurm(tmp_path, sacct, scontrol)
    env = dict(os.environ, PATH=f"{folder}:{os.environ['PATH']}")
    env.pop("USER", None)
    r = subprocess.run([os.path.join(PROFILE, "status.py"), "7"], capture_output=True, text=True,
                       env=env, timeout=60)
    assert (r.returncode, r.stdout) == (0, answer + "\n")
    assert message in r.stderr
    assert bool(message) == bool(r.stderr)


# --- a real Slurm -----------------------------------------------------------------

def free_port_pair():
    """A port p with p and p + 1 free (slurmctld's and slurmd's)."""
    for _ in range(50):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port < 65535:
            with socket.socket() as s:
                try:
                    s.bind(("127.0.0.1", port + 1))
                except OSError:
                    continue
            return port
    raise RuntimeError("no two free ports in a row")


@pytest.fixture(scope="module")
def cluster(tmp_path_factory):
    """(environment with SLURM_CONF, folder) of a running single-node Slurm."""
    why = programs_with_options()
    if why:
        pytest.skip(why)
    folder = tmp_path_factory.mktemp("slurm")
    env = dict(os.environ, SLURM_LOCAL_PORT=str(free_port_pair()))
    env.pop("USER", None)     # the profile must not need it
    try:
        r = subprocess.run(["bash", SCRIPT, "start", str(folder)], capture_output=True, text=True,
                           env=env, stdin=subprocess.DEVNULL, timeout=CLUSTER_SECONDS)
        if r.returncode == 3:
            pytest.skip(f"no Slurm here: {r.stderr.strip()}")
        assert r.returncode == 0, f"slurm-local.sh start failed:\n{r.stdout}\n{r.stderr}"
        env["SLURM_CONF"] = r.stdout.strip()
        yield env, folder
    finally:
        daemons = (folder / "pids").read_text().split() if (folder / "pids").exists() else []
        subprocess.run(["bash", SCRIPT, "stop", str(folder)], env=env, stdin=subprocess.DEVNULL,
                       timeout=CLUSTER_SECONDS)
        left = [name for name, pid in zip(daemons[::2], daemons[1::2]) if alive(int(pid))]
        assert not left, f"daemons left running: {left}"


def alive(pid):
    """The process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def slurm_jobs(env):
    """Every job the controller knows: {id: (name, state)}."""
    r = subprocess.run(["squeue", "-h", "-t", "all", "-o", "%i|%j|%T"], capture_output=True,
                       text=True, env=env, timeout=60)
    assert r.returncode == 0, r.stderr
    return {i: (name, state) for i, name, state in
            (line.split("|") for line in r.stdout.splitlines() if line.strip())}


def submitted(log):
    """Slurm job ids Snakemake's log says it submitted."""
    return set(re.findall(r"with external jobid '(\d+)'", log))


def snakemake_command(study, out, *extra, profile=True):
    command = ["snakemake", "-s", SNAKEFILE, "--config", f"study={study}", f"out={out}",
               f"bin={BIN}", *extra]
    return command + (["--profile", PROFILE] if profile else ["--cores", "2", "--keep-going"])


def run_bounded(command, cwd, env, seconds):
    """Runs a command to its end or fails the test after `seconds`, stopping it."""
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               start_new_session=True)
    try:
        out, _ = process.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGINT)
        try:
            out, _ = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            out, _ = process.communicate()
        pytest.fail(f"{' '.join(command[:3])} did not end within {seconds} s:\n{out[-4000:]}")
    return process.returncode, out


def rows_of(path):
    with open(path, newline="") as f:
        return {row["run"]: row for row in csv.DictReader(f, delimiter="\t")}


@pytest.fixture(scope="module")
def example_on_slurm(cluster, tmp_path_factory):
    env, _ = cluster
    base = tmp_path_factory.mktemp("example")
    code, log = run_bounded(snakemake_command(EXAMPLE_STUDY, "slurm-out"), base, env, STUDY_SECONDS)
    jobs = slurm_jobs(env)
    local_code, local_log = run_bounded(snakemake_command(EXAMPLE_STUDY, "local-out", profile=False),
                                        base, env, STUDY_SECONDS)
    assert local_code == 0, local_log[-4000:]
    return base, code, log, jobs


def test_example_study_runs_as_slurm_jobs(example_on_slurm):
    base, code, log, jobs = example_on_slurm
    assert code == 0, log[-4000:]
    rows = rows_of(base / "slurm-out" / "runs.tsv")
    ids = submitted(log)
    # Every run and every working directory was a batch job, and each ended well.
    assert ids <= set(jobs)
    names = sorted(jobs[i][0].rsplit("-", 1)[0] for i in ids)
    assert names.count("bitfit-run") == len(rows)
    assert names.count("bitfit-workdir") == len({(r["code"], r["matrix"]) for r in rows.values()})
    assert len(names) == len(rows) + names.count("bitfit-workdir")
    assert {jobs[i][1] for i in ids} == {"COMPLETED"}
    # Each batch job's output is in its own log file.
    logs = list((base / "slurm-logs" / "run").iterdir())
    assert sorted(p.name.rsplit("-", 1)[1] for p in logs) == sorted(
        f"{i}.log" for i in ids if jobs[i][0].startswith("bitfit-run-"))


def test_example_study_on_slurm_equals_a_local_run(example_on_slurm):
    base, code, log, _ = example_on_slurm
    assert code == 0, log[-4000:]
    on_slurm = rows_of(base / "slurm-out" / "runs.tsv")
    local = rows_of(base / "local-out" / "runs.tsv")
    assert sorted(on_slurm) == sorted(local)
    columns = set(next(iter(local.values())))
    assert VARYING <= columns
    for run, row in local.items():
        assert {k: v for k, v in on_slurm[run].items() if k not in VARYING} == \
            {k: v for k, v in row.items() if k not in VARYING}, run
        assert row["status"] == "0"


# Three fits of a few seconds each, so that one can be cancelled while it runs.
CANCEL_STUDY = """
codes: {standard: {ncbi: 1}}
matrices: {benner: {workdir: [--similarity, BENNER74]}}
runs:
  - program: annealfit6s
    options: {ftol: 0.000001, start: [1, 1, 1, 1, 1, 1], t: 10, m: 20000, eta: 0.1}
    replicates: 3
"""


def running_run_job(env, seconds):
    """The id of a `run` batch job seen RUNNING within `seconds`, else None."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        for i, (name, state) in slurm_jobs(env).items():
            if name.startswith("bitfit-run-") and state == "RUNNING":
                return i
        time.sleep(0.2)
    return None


def test_cancelled_job_is_reported_and_a_rerun_completes_it(cluster, tmp_path):
    env, _ = cluster
    (tmp_path / "study.yaml").write_text(CANCEL_STUDY)
    command = snakemake_command("study.yaml", "out")
    process = subprocess.Popen(command, cwd=tmp_path, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               start_new_session=True)
    try:
        victim = running_run_job(env, CANCEL_SECONDS)
        assert victim, "no run job was seen running"
        subprocess.run(["scancel", victim], env=env, check=True, timeout=60)
        log, _ = process.communicate(timeout=CANCEL_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        log, _ = process.communicate()
        pytest.fail(f"the study did not end within {CANCEL_SECONDS} s of the cancel:\n{log[-4000:]}")
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
    assert process.returncode != 0
    assert slurm_jobs(env)[victim][1] == "CANCELLED"
    # Snakemake names the cancelled job; the other runs completed.
    assert re.search(rf"Error in rule run:(.|\n)*?cluster_jobid: {victim}\b", log), log[-4000:]
    made = sorted(p.parent.name for p in (tmp_path / "out" / "runs").glob("*/record.json"))
    assert len(made) == 2, log[-4000:]
    assert not (tmp_path / "out" / "runs.tsv").exists()

    # The rerun submits the missing run only, and the study completes.
    code, relog = run_bounded(command, tmp_path, env, STUDY_SECONDS)
    assert code == 0, relog[-4000:]
    assert len(submitted(relog)) == 1
    rows = rows_of(tmp_path / "out" / "runs.tsv")
    assert len(rows) == 3 and {r["status"] for r in rows.values()} == {"0"}
    missing = set(rows) - set(made)
    assert len(missing) == 1 and (tmp_path / "out" / "runs" / missing.pop() / "record.json").exists()


def test_runs_grouped_into_one_batch_job(cluster, tmp_path):
    env, _ = cluster
    (tmp_path / "study.yaml").write_text(CANCEL_STUDY)
    code, log = run_bounded(snakemake_command("study.yaml", "out", "--groups", "run=runs",
                                              "--group-components", "runs=3", "--cores", "1"),
                            tmp_path, env, STUDY_SECONDS)
    assert code == 0, log[-4000:]
    jobs = slurm_jobs(env)
    names = sorted(jobs[i][0].split("-")[1] for i in submitted(log))
    assert names == ["GROUP", "workdir"]
    assert {jobs[i][1] for i in submitted(log)} == {"COMPLETED"}
    rows = rows_of(tmp_path / "out" / "runs.tsv")
    assert len(rows) == 3 and {r["status"] for r in rows.values()} == {"0"}
    group_logs = list((tmp_path / "slurm-logs" / "GROUP").iterdir())
    assert len(group_logs) == 1
