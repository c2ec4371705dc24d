#!/bin/sh
# Sets up, builds and runs every test twice: a normal build, then a build
# with AddressSanitizer and UndefinedBehaviorSanitizer, both with warnings as
# errors in the project's own code; then runs each fuzz
# target for a short while on its seed corpus (FUZZ_SECONDS, default 60;
# 0 skips the fuzzers).
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
jobs="$(nproc 2>/dev/null || echo 2)"

"$root/scripts/build.sh" "$root/build" -DSV_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")

"$root/scripts/build.sh" "$root/build-sanitize" -DSV_SANITIZE=ON -DSV_WERROR=ON
(cd "$root/build-sanitize" && \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs")

fuzz_seconds="${FUZZ_SECONDS:-60}"
if [ "$fuzz_seconds" -gt 0 ]; then
    "$root/scripts/run_fuzzers.sh" "$fuzz_seconds"
fi
echo "All tests passed (normal and sanitizer builds, fuzzers for $fuzz_seconds s each)."
