#!/usr/bin/env bash
# Installs what building and testing the suite needs on a Debian machine
# (run as root). Does nothing when everything is already there.
set -euo pipefail
packages=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev
          python3 python3-pytest python3-hypothesis python3-numpy python3-biopython python3-matplotlib python3-yaml snakemake
          libglpk-dev libgmp-dev clang libclang-rt-14-dev ncbi-data chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
# npm (for the study report's cache): Debian's, unless a Node.js with its own npm is there.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
