#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for a
# bounded time: scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
# (default 15 seconds, every target). Each target starts from its seed corpus
# in fuzz/corpus/<target>/ and keeps what it finds new in
# build-fuzz/corpus/<target>/, so longer runs build on earlier ones. A crash,
# a sanitizer report, an input that runs longer than 10 s or a process above
# 2 GiB fails the run; the input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(freeform matrix genetic_code bitcode_list)

scripts/setup.sh
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz

root=$(pwd)
mkdir -p build-fuzz/artifacts
status=0
failures=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "== fuzz_$t for ${seconds} s"
  # The targets run in a temporary directory of their own: every path is absolute.
  if ! build-fuzz/"fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$root/build-fuzz/artifacts/$t-" \
      "$root/build-fuzz/corpus/$t" "$root/fuzz/corpus/$t" >"build-fuzz/fuzz_$t.log" 2>&1; then
    echo "fuzz_$t FAILED (log: build-fuzz/fuzz_$t.log):"
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "build-fuzz/fuzz_$t.log" | head -n 20 || true
    status=1
    failures+=("$t")
  else
    grep -E "DONE" "build-fuzz/fuzz_$t.log" || true
  fi
done
failed=${#failures[@]}
echo "fuzz: $(( ${#targets[@]} - failed )) passed, $failed failed"
exit $status
