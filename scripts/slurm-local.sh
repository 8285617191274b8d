#!/usr/bin/env bash
# A single-node Slurm on this machine, for testing the study workflow's Slurm
# profile: Debian's slurm-wlm and munge (installed here when missing), no
# accounting daemon. Run as root on Debian.
#
#   scripts/slurm-local.sh start [DIR]   # prints the SLURM_CONF to use
#   scripts/slurm-local.sh stop [DIR]    # cancels every job, stops the daemons
#
# DIR (default /tmp/bitfit-slurm) holds the configuration, the daemons' state,
# logs and PID files; SLURM_LOCAL_PORT (default 6917) is the controller's port
# and the next one the node daemon's, so two of these clusters can run side by
# side. munged, slurmctld and slurmd run in the foreground of their own
# sessions; their PIDs are recorded in DIR/pids and `stop` ends exactly those.
#
# Status: 0 done; 3 Slurm cannot run here (not root, not Debian: one line on
# standard error says why); 1 anything else.
set -euo pipefail

command=${1:-}
dir=${2:-/tmp/bitfit-slurm}
port=${SLURM_LOCAL_PORT:-6917}

cannot() { echo "slurm-local: $*" >&2; exit 3; }
fail() { echo "slurm-local: $*" >&2; exit 1; }

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1; shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.5
  done
}

pid_alive() { kill -0 "$1" 2>/dev/null; }

# Waits up to $2 seconds for the command after them to succeed while daemon $1
# (a name in DIR/pids) is alive.
wait_daemon() {
  local name=$1 seconds=$2 pid; shift 2
  pid=$(recorded_pid "$name")
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    pid_alive "$pid" && [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.5
  done
}

install_packages() {
  local missing=()
  for p in slurm-wlm munge; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "slurm-local: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # No service starts on installation: the daemons run from DIR only.
  local policy=/usr/sbin/policy-rc.d own_policy=""
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' > "$policy" && chmod +x "$policy" && own_policy=1
  fi
  local status=0
  { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; } >&2 || status=$?
  [ -n "$own_policy" ] && rm -f "$policy"
  [ "$status" -eq 0 ] || fail "installing ${missing[*]} failed (status $status)"
}

write_config() {
  local host cpus memory munge=$1
  host=$(hostname -s)
  cpus=$(nproc)
  memory=$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.8) }' /proc/meminfo)
  cat > "$dir/slurm.conf" <<EOF
# Single-node test cluster made by scripts/slurm-local.sh.
ClusterName=bitfit-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pidfile
SlurmdPidFile=$dir/slurmd.pidfile
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
MpiDefault=none
SwitchType=switch/none
ReturnToService=2
# Finished jobs stay visible to scontrol and squeue for this many seconds
# (Slurm's default is 300): long enough for a test to list every job it ran.
MinJobAge=3600
DefMemPerCPU=500
SlurmctldTimeout=30
SlurmdTimeout=30
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
}

# Starts "$@" in its own session, its output in $dir/NAME.out, its PID in
# $dir/pids as "NAME PID".
launch() {
  local name=$1; shift
  setsid "$@" > "$dir/$name.out" 2>&1 < /dev/null &
  echo "$name $!" >> "$dir/pids"
}

recorded_pid() { awk -v n="$1" '$1 == n { print $2 }' "$dir/pids" 2>/dev/null | tail -n 1; }

start() {
  [ "$(id -u)" -eq 0 ] || cannot "needs root (it installs packages and runs the Slurm daemons)"
  [ -f /etc/debian_version ] && command -v apt-get >/dev/null || cannot "needs Debian (slurm-wlm and munge from Debian's packages)"
  if [ -s "$dir/pids" ]; then
    stop
  fi
  install_packages
  [ -r /etc/munge/munge.key ] || fail "no /etc/munge/munge.key (munge's installation makes it)"

  mkdir -p "$dir" "$dir/state" "$dir/spool"
  : > "$dir/pids"
  # munged runs as user munge and wants its socket's folder open to all: a
  # folder of its own under /tmp (DIR's parents may be closed to others).
  munge=$(mktemp -d /tmp/bitfit-munge.XXXXXX)
  echo "$munge" > "$dir/munge-folder"
  chown munge:munge "$munge"
  chmod 755 "$munge"
  write_config "$munge"
  export SLURM_CONF=$dir/slurm.conf

  launch munged setpriv --reuid=munge --regid=munge --init-groups munged --foreground \
    --socket="$munge/munge.socket" --pid-file="$munge/munged.pid" \
    --log-file="$munge/munged.log" --seed-file="$munge/munged.seed"
  wait_daemon munged 20 test -S "$munge/munge.socket" || fail "munged did not start: $(cat "$dir/munged.out")"

  launch slurmctld slurmctld -D -i -f "$SLURM_CONF"
  wait_daemon slurmctld 30 scontrol ping || fail "slurmctld did not answer: $(tail -n 5 "$dir/slurmctld.log" "$dir/slurmctld.out" 2>/dev/null)"
  launch slurmd slurmd -D -f "$SLURM_CONF" -N "$(hostname -s)"
  node_idle() { sinfo -h -o %t | grep -qx idle; }
  wait_daemon slurmd 60 node_idle || fail "the node did not become idle: $(sinfo -h -o '%t %E' 2>&1; tail -n 5 "$dir/slurmd.log" "$dir/slurmd.out" 2>/dev/null)"
  echo "$SLURM_CONF"
}

stop() {
  [ -s "$dir/pids" ] || return 0
  export SLURM_CONF=$dir/slurm.conf
  # Jobs first, so that no job step outlives its node daemon.
  local controller
  controller=$(recorded_pid slurmctld)
  if [ -n "$controller" ] && pid_alive "$controller"; then
    local jobs
    jobs=$(squeue -h -o %i 2>/dev/null || true)
    if [ -n "$jobs" ]; then
      # shellcheck disable=SC2086
      scancel $jobs 2>/dev/null || true
      no_jobs() { [ -z "$(squeue -h -o %i 2>/dev/null)" ]; }
      wait_for 30 no_jobs || echo "slurm-local: jobs still listed after 30 s: $(squeue -h 2>&1)" >&2
    fi
  fi
  local name pid
  for name in slurmd slurmctld munged; do
    pid=$(recorded_pid "$name")
    [ -n "$pid" ] || continue
    if pid_alive "$pid"; then
      kill -TERM "$pid" 2>/dev/null || true
      if ! wait_for 20 bash -c "! kill -0 $pid"; then
        echo "slurm-local: $name ($pid) did not stop in 20 s; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
      fi
    fi
  done
  : > "$dir/pids"
  if [ -s "$dir/munge-folder" ]; then
    rm -rf -- "$(cat "$dir/munge-folder")"
    rm -f "$dir/munge-folder"
  fi
}

case "$command" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: scripts/slurm-local.sh start|stop [DIR]" >&2; exit 2 ;;
esac
