#!/usr/bin/env bash
# Builds the suite and runs every test twice: in the optimised build, and in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer; then the Python
# tooling tests (after filling the study report's cache from npm; without it
# the report's browser test skips), and every fuzz target for 15 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
ctest --test-dir build --output-on-failure -j2
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_SANITIZE=ON -DSUITE_BENCH=OFF >/dev/null
cmake --build build-asan
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j2
scripts/setup-report.sh || echo "test.sh: the report cache could not be filled from npm" >&2
/usr/bin/python3 -m pytest -q -rs tools/tests   # -rs: every skipped test says why
scripts/fuzz.sh 15
