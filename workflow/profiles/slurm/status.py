#!/usr/bin/python3
"""Snakemake's cluster status command for Slurm: `status.py JOBID` prints one
line, `running`, `success` or `failed`, and always ends with status 0 (any
other status stops Snakemake).

The state comes from `sacct` where Slurm keeps accounting, else from
`scontrol show job`. Without accounting a finished job stays known to
`scontrol` for the controller's MinJobAge only (300 s by default): a job that
ended longer ago than that is unknown and reported `failed` (Snakemake then
removes its outputs and a rerun makes them again), with a line on standard
error. A query that fails for another reason (the controller does not answer)
reports `running`, so the next check asks again.
"""
import subprocess
import sys

# Every job state Slurm reports, by what it means for the job's outputs.
RUNNING = {"PENDING", "CONFIGURING", "RUNNING", "COMPLETING", "SUSPENDED", "REQUEUED",
           "REQUEUE_FED", "REQUEUE_HOLD", "RESIZING", "SIGNALING", "STAGE_OUT", "STOPPED",
           "RESV_DEL_HOLD", "POWER_UP_NODE", "UPDATE_DB"}
SUCCESS = {"COMPLETED"}
FAILED = {"BOOT_FAIL", "CANCELLED", "DEADLINE", "FAILED", "NODE_FAIL", "OUT_OF_MEMORY",
          "PREEMPTED", "REVOKED", "SPECIAL_EXIT", "TIMEOUT", "LAUNCH_FAILED"}

QUERY_SECONDS = 30


def classify(state: str) -> str | None:
    """running, success or failed for a state as sacct or scontrol print it
    ("CANCELLED by 0", "CANCELLED+", "OUT_OF_MEMORY"); None for an empty one."""
    words = state.split()
    if not words:
        return None
    word = words[0].rstrip("+")
    if word in RUNNING:
        return "running"
    if word in SUCCESS:
        return "success"
    if word in FAILED:
        return "failed"
    return "unknown"


def query(command: list[str]) -> subprocess.CompletedProcess | None:
    try:
        return subprocess.run(command, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=QUERY_SECONDS)
    except (OSError, subprocess.TimeoutExpired):
        return None


def sacct_state(jobid: str) -> str | None:
    """The allocation's state by sacct; None without accounting or while the
    database does not list the job yet."""
    r = query(["sacct", "-j", jobid, "-X", "-n", "-P", "-o", "State"])
    if r is None or r.returncode != 0:
        return None
    lines = [line for line in r.stdout.splitlines() if line.strip()]
    return lines[-1] if lines else None


def scontrol_state(jobid: str) -> tuple[str | None, str]:
    """(state, "") from scontrol; (None, "unknown") for a job the controller
    does not know; (None, reason) when the query failed."""
    r = query(["scontrol", "show", "job", "-o", jobid])
    if r is None:
        return None, "scontrol did not answer"
    if r.returncode != 0:
        if "Invalid job id" in r.stderr:
            return None, "unknown"
        return None, (r.stderr.strip().splitlines() or ["scontrol failed"])[0]
    for field in r.stdout.split():
        if field.startswith("JobState="):
            return field[len("JobState="):], ""
    return None, "scontrol printed no JobState"


def status(jobid: str) -> tuple[str, str]:
    """(answer, message for standard error or "")."""
    state = sacct_state(jobid)
    where = "sacct"
    if state is None:
        state, why = scontrol_state(jobid)
        where = "scontrol"
        if state is None:
            if why == "unknown":
                return "failed", (f"Slurm job {jobid} is unknown to sacct and scontrol "
                                  "(ended before MinJobAge without accounting, or never ran)")
            return "running", f"Slurm job {jobid}: {why}; asking again later"
    answer = classify(state)
    if answer == "unknown":
        return "failed", f"Slurm job {jobid}: state {state!r} from {where} is not known here"
    if answer == "failed":
        return answer, f"Slurm job {jobid}: {state}"
    return answer, ""


def main(argv: list[str]) -> int:
    if len(argv) != 2 or not argv[1].strip():
        print("usage: status.py JOBID", file=sys.stderr)
        print("failed")
        return 0
    answer, message = status(argv[1].strip())
    if message:
        print(message, file=sys.stderr)
    print(answer)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
