#!/usr/bin/env bash
# Measures exactfit's coding-space and random-code modes, each as a ratio
# against a reference measured in the same run:
#   1. the 13,824 permutation codings of the standard code under codescore's
#      form, one by one through --list against --all-codings (one fit per
#      class of 512 codings);
#   2. --random-codes N with --all-codings as one process against two shards
#      (--first) run side by side, whose joined lines must equal the single run.
# Usage: scripts/measure_exactfit_modes.sh [BUILD_DIR] [N]   (defaults: build, 40)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
n=${2:-40}
exactfit="$build/bin/exactfit"
[[ -x $exactfit ]] || { echo "measure: no $exactfit (build the exactfit target first)" >&2; exit 2; }
[[ $n =~ ^[0-9]+$ && $n -ge 2 ]] || { echo "measure: N must be a whole number of at least 2" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/workdir/*.dat "$work"/
cd "$work"

now() { date +%s.%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# Every permutation coding as a bit-code list entry: twelve codes,
# nucleotide-major (T at positions 1, 2, 3, then C, A, G).
"$exactfit" --form codescore --all-codings --expand |
  awk -F'\t' 'NR > 1 { for (n = 0; n < 4; ++n) for (p = 0; p < 3; ++p) print " " substr($4, 8 * p + 2 * n + 1, 2) }' \
    > permutations.dat
entries=$(( $(wc -l < permutations.dat) / 12 ))

t0=$(now)
"$exactfit" --list permutations.dat > list.tsv
t1=$(now)
"$exactfit" --form codescore --all-codings > classes.tsv
t2=$(now)
list_s=$(seconds "$t0" "$t1")
classes_s=$(seconds "$t1" "$t2")
echo "codings: $entries; --list: ${list_s} s; --all-codings: ${classes_s} s; ratio $(ratio "$list_s" "$classes_s")x"

# Wall time, and each process's processor time (user + system, from the
# shell's own timing): on a machine that others share, the processor times
# show how the work divides even when the wall time cannot.
half=$(( n / 2 ))
TIMEFORMAT='%3U %3S'
cpu() { awk '{ s += $1 + $2 } END { printf "%.2f", s }' "$1"; }
t0=$(now)
{ time "$exactfit" --form codescore --all-codings --random-codes "$n" --seed 1 > one.tsv; } 2> one.cpu
t1=$(now)
{ time "$exactfit" --form codescore --all-codings --random-codes "$half" --seed 1 > shard1.tsv; } 2> shard1.cpu &
first=$!
{ time "$exactfit" --form codescore --all-codings --random-codes $(( n - half )) --seed 1 --first $(( half + 1 )) \
    > shard2.tsv; } 2> shard2.cpu
wait "$first"
t2=$(now)
one_s=$(seconds "$t0" "$t1")
two_s=$(seconds "$t1" "$t2")
codes() { awk -F'\t' '$1 ~ /^[0-9]+$/ && $1 > 0' "$@"; }
if ! cmp -s <(codes one.tsv) <(codes shard1.tsv shard2.tsv); then
  echo "measure: the joined shards differ from the single run" >&2
  exit 1
fi
one_cpu=$(cpu one.cpu)
shard_cpu=$(awk -v a="$(cpu shard1.cpu)" -v b="$(cpu shard2.cpu)" 'BEGIN { printf "%.2f", (a > b ? a : b) }')
echo "random codes: $n (x 27 classes); one process: ${one_s} s; two shards side by side: ${two_s} s;" \
  "speed-up $(ratio "$one_s" "$two_s")x"
echo "processor time: one process ${one_cpu} s; the longer shard ${shard_cpu} s;" \
  "speed-up on two free cores $(ratio "$one_cpu" "$shard_cpu")x"
echo "machine load (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg)"
