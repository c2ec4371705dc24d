#!/bin/sh
# Runs examples/Makefile on a copy of the examples folder: every script
# becomes an image with its dependency file, a second run builds nothing,
# and touching an include rebuilds the images whose scripts include it.
#   examples_make_test.sh CUEGEN EXAMPLES_DIR
set -eu
cuegen="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
cp -R "$2" "$work/examples"
cd "$work/examples"
rm -rf build

make -s CUEGEN="$cuegen" >"$work/first" 2>&1 || { cat "$work/first"; fail "make"; }
grep -q 'ERROR\|WARNING' "$work/first" && { cat "$work/first"; fail "make reported an error or warning"; }
for script in *.svs; do
    stem="${script%.svs}"
    [ -s "build/$stem.svi" ] || fail "no image for $script"
    grep -q "^build/$stem.svi:" "build/$stem.d" || fail "build/$stem.d has no rule for build/$stem.svi"
done

make -s CUEGEN="$cuegen" >"$work/second" 2>&1
grep -q 'Generating' "$work/second" && { cat "$work/second"; fail "a second make rebuilt images"; }

# Each include rebuilds exactly the images whose dependency files name it.
for include in *.inc; do
    [ -e "$include" ] || continue
    expected="$(grep -l "^$include:" build/*.d | sed 's,^build/,,; s,\.d$,,' | sort | tr '\n' ' ')"
    sleep 0.01
    touch "$include"
    make CUEGEN="$cuegen" >"$work/again" 2>&1 || { cat "$work/again"; fail "make after touching $include"; }
    rebuilt="$(sed -n 's,^Generating image file "build/\(.*\)\.svi"$,\1,p' "$work/again" | sort | tr '\n' ' ')"
    [ "$rebuilt" = "$expected" ] || fail "touching $include rebuilt [$rebuilt], expected [$expected]"
done
echo "examples/Makefile: $(ls *.svs | wc -l) images"
