#!/usr/bin/env bash
# Builds the suite and runs the main job on the example data in a scratch
# copy of the example working directory (scratch/workdir): matprep turns the
# similarity matrix into the distance matrix "plomadnewdist2.dat".
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
rm -rf scratch/workdir
mkdir -p scratch
cp -r examples/workdir scratch/workdir
cd scratch/workdir
echo "== matprep (in $(pwd))"
../../build/bin/matprep
echo "== head of plomadnewdist2.dat"
head -n 5 plomadnewdist2.dat
