#!/usr/bin/env bash
# Builds the three programs it runs (in build-demo/, without tests and
# benchmarks) and runs the main job on the example data, in a scratch copy of
# the example working directory (scratch/workdir):
#   1. matprep turns the similarity matrix into the distance matrix
#      "plomadnewdist2.dat" that most fitting programs read;
#   2. annealfit6a fits six bit weights to it by annealing, its answers
#      given as options (keystrokes, genetic code file, ftol, start weights,
#      t, m, eta);
#   3. exactfit gives the proven optimum of that form and the gap of each
#      vertex of the fit.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DSUITE_TESTS=OFF -DSUITE_BENCH=OFF >/dev/null
cmake --build build-demo --target matprep annealfit6a exactfit
rm -rf scratch/workdir
mkdir -p scratch
cp -r examples/workdir scratch/workdir
cd scratch/workdir
bin=../../build-demo/bin

echo "== matprep (in $(pwd))"
"$bin/matprep"
echo "== head of plomadnewdist2.dat"
head -n 5 plomadnewdist2.dat

echo "== annealfit6a: keystrokes !!!!!!!!, ugc.dat, ftol 0.001, weights 1 1 1 1 1 1, t 100, m 500, eta 0.3"
"$bin/annealfit6a" --keys '!!!!!!!!' --code ugc.dat --ftol 0.001 --start 1,1,1,1,1,1 --t 100 --m 500 --eta 0.3 |
  tail -n 20
echo "== head of sa6fpnewdist.out (the fit report of vertex 1)"
head -n 22 sa6fpnewdist.out
echo "== exactfit: the proven optimum of annealfit6a's form, and the gap of every vertex of the fit"
"$bin/exactfit" --form annealfit6a
"$bin/exactfit" --form annealfit6a --gap sa6fpnewdist.out
