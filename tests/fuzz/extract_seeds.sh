#!/bin/sh
# Writes every script ("--- file NAME.svs" block) of the end-to-end case files,
# and every example script, into DIR as one seed file each. The oversized
# scripts of bad_input.case are left out: a 300000-term sum dumped with -s
# runs into the per-input timeout.
# Usage: tests/fuzz/extract_seeds.sh DIR
set -eu
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$1"
mkdir -p "$out"
for case_file in "$root"/tests/cases/*.case; do
    [ "$(basename "$case_file")" = bad_input.case ] && continue
    awk -v out="$out" -v base="$(basename "$case_file" .case)" '
        /^(---|===) / { if (file) close(file); file = "" }
        /^--- file [^ ]*\.svs$/ { count++; file = sprintf("%s/%s_%03d.svs", out, base, count); printf "" > file; next }
        file { print > file }
    ' "$case_file"
done
for script in "$root"/examples/*.svs; do
    [ -f "$script" ] && cp "$script" "$out/example_$(basename "$script")"
done
exit 0
