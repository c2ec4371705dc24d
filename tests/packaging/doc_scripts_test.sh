#!/bin/sh
# Compiles every complete script shown in the documentation: each ```svs
# block that holds a playlist must compile without errors or warnings, from
# the examples folder (where the files they include live).
#   doc_scripts_test.sh CUEGEN EXAMPLES_DIR DOC.md...
set -eu
cuegen="$1" examples="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
count=0
for doc in "$@"; do
    awk -v dir="$work" -v base="$(basename "$doc" .md)" '
        /^```svs[ \t]*$/ { n++; file = dir "/" base "_" n ".svs"; inside = 1; next }
        /^```/ && inside { inside = 0; close(file); next }
        inside { print > file }
    ' "$doc"
done
for script in "$work"/*.svs; do
    [ -e "$script" ] || continue
    grep -q '^playlist' "$script" || continue
    count=$((count + 1))
    if ! (cd "$examples" && "$cuegen" "$script" "$work/out.svi") >"$work/log" 2>&1 ||
        grep -q 'ERROR\|WARNING' "$work/log"; then
        echo "FAIL: $(basename "$script")" >&2
        cat "$script" "$work/log" >&2
        exit 1
    fi
done
[ "$count" -gt 0 ] || { echo "FAIL: no complete script found in $*" >&2; exit 1; }
echo "$count documented scripts compile"
