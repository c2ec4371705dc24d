#!/bin/sh
# Configures and builds into the given directory (default: build).
# Extra arguments go to CMake, e.g. -DSV_SANITIZE=ON.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build}"
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -- -k 0
