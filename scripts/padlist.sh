#!/usr/bin/env bash
# bclist-pad: makes a bit-code list written by codelister (8152 entries of
# twelve lines, "bclist5.dat") into the list a reader takes: the entries as
# they stand, then placeholder entries (twelve lines " **") up to the reader's
# fixed count, under the name the reader opens.
#
#   bclist-pad codescore  [INPUT]   writes bclist.dat  (65536 entries)
#   bclist-pad codeanneal [INPUT]   writes bclist4.dat (40000 entries)
#
# INPUT defaults to bclist5.dat; both files are in the current directory.
# The input must hold whole entries (a multiple of twelve lines) and no more
# entries than the reader takes. An existing output file is replaced.
set -euo pipefail

usage() {
  echo "usage: bclist-pad codescore|codeanneal [INPUT]" >&2
  exit 2
}

[ $# -ge 1 ] && [ $# -le 2 ] || usage
case "$1" in
  codescore) count=65536; output=bclist.dat ;;
  codeanneal) count=40000; output=bclist4.dat ;;
  *) usage ;;
esac
input=${2:-bclist5.dat}

[ -f "$input" ] || { echo "bclist-pad: no such file: $input" >&2; exit 2; }
lines=$(awk 'END { print NR }' "$input")
if [ $((lines % 12)) -ne 0 ]; then
  echo "bclist-pad: $input holds $lines lines, not whole entries of twelve" >&2
  exit 2
fi
entries=$((lines / 12))
if [ "$entries" -gt "$count" ]; then
  echo "bclist-pad: $input holds $entries entries, more than the $count that $1 reads" >&2
  exit 2
fi
if [ "$(cd "$(dirname "$input")" && pwd -P)/$(basename "$input")" = "$(pwd -P)/$output" ]; then
  echo "bclist-pad: $input is the output file itself" >&2
  exit 2
fi

{
  cat "$input"
  # A last line without its line end still counts as a line: end it.
  [ "$lines" -eq 0 ] || [ -z "$(tail -c 1 "$input")" ] || echo
  awk -v n=$(( (count - entries) * 12 )) 'BEGIN { for (i = 0; i < n; i++) print " **" }'
} >"$output"
echo "bclist-pad: $output: $entries entries from $input, $((count - entries)) placeholder entries"
