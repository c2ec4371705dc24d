#!/bin/sh
# Sets up, builds the programs and their manual pages (not the tests), and
# shows the whole chain on the example jingle: compiles examples/jingle.svs
# into build/jingle.svi, lists the image, and renders what it plays into
# build/jingle.wav with its timeline picture build/jingle.svg.
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
BUILD_TARGETS="programs man_pages" "$root/scripts/build.sh" "$root/build"
cd "$root"
# Shows each command as it runs, so that it can be typed again.
run() {
    echo
    echo "\$ $*"
    "$@"
}
run build/bin/cuegen examples/jingle.svs build/jingle.svi
run build/bin/cuedump build/jingle.svi
run build/bin/cueplay -sbuild/jingle.svg build/jingle.svi build/jingle.wav
echo
echo "Made build/jingle.svi (the image), build/jingle.wav (what it plays) and build/jingle.svg (its timeline)."
echo "The programs are in build/bin; the README's tour shows the other examples."
