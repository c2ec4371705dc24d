#!/bin/sh
# Sets up, builds, and compiles the example jingle into build/jingle.svi.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
cd "$root/examples"
"$root/build/bin/cuegen" jingle.svs "$root/build/jingle.svi"
