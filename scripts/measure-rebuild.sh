#!/usr/bin/env bash
# What a change of one source file rebuilds: builds everything, touches the
# files named, builds the programs, then the rest, and prints for each step
# the objects compiled and the executables linked (the rest split into the
# tests and the others: test drivers, benchmarks, make_manpages).
# Usage: scripts/measure-rebuild.sh BUILD_DIR FILE...
set -euo pipefail
build=$1
shift
cd "$(dirname "$0")/.."
programs=()
for dir in programs/*/; do programs+=("$(basename "$dir")"); done
cmake --build "$build" -j2 >/dev/null
touch "$@"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cmake --build "$build" -j2 --target "${programs[@]}" >"$log"
printf 'programs: %s objects compiled, %s programs linked\n' \
  "$(grep -c 'Building CXX' "$log" || true)" "$(grep -c 'Linking CXX executable' "$log" || true)"
cmake --build "$build" -j2 >"$log"
printf 'the rest: %s objects compiled (%s of tests), %s tests linked, %s other executables linked\n' \
  "$(grep -c 'Building CXX' "$log" || true)" "$(grep 'Building CXX' "$log" | grep -c '/test_' || true)" \
  "$(grep 'Linking CXX executable' "$log" | grep -c 'bin/test_' || true)" \
  "$(grep 'Linking CXX executable' "$log" | grep -vc 'bin/test_' || true)"
