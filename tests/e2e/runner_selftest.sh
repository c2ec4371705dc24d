#!/bin/sh
# Checks the end-to-end runner itself: every line outside the format fails
# with its file and line, and --rebase brings stale expectations up to date
# (and leaves the rest of the file as it was).
# Usage: tests/e2e/runner_selftest.sh BIN_DIR
set -eu
bin="$(cd "$1" && pwd)"
cd "$(dirname "$0")/selftest"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if "$bin/e2e_runner" --bin "$bin" format_errors.case >"$work/errors.txt"; then
    echo "format_errors.case passed"
    exit 1
fi
diff -u format_errors.expected "$work/errors.txt"

cp stale.case "$work/stale.case"
# The failing cases keep their files in TMPDIR.
if TMPDIR="$work" "$bin/e2e_runner" --bin "$bin" --rebase "$work/stale.case" >"$work/rebase.txt"; then
    echo "stale.case passed before --rebase"
    exit 1
fi
diff -u stale.rebased "$work/stale.case"
"$bin/e2e_runner" --bin "$bin" "$work/stale.case"
