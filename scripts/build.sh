#!/bin/sh
# Configures and builds into the given directory (default: build).
# Extra arguments go to CMake, e.g. -DSV_SANITIZE=ON.
# BUILD_TARGETS names the targets to build (default: all of them), e.g.
#   BUILD_TARGETS=programs scripts/build.sh      # the programs alone
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "${BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086 # one word per target
    cmake --build "$dir" --target $BUILD_TARGETS -- -k 0
else
    cmake --build "$dir" -- -k 0
fi
