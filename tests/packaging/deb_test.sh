#!/bin/sh
# Builds the Debian package from a build tree with CPack, checks its control
# fields and file list, runs lintian on it (any error fails), unpacks it into
# a temporary root, checks that the installed documents' links resolve there
# and runs each program from there.
#   deb_test.sh CPACK BUILD_DIR PACKAGE VERSION PROGRAM...
set -eu
cpack="$1" build="$2" package="$3" version="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$(ls "$work"/out/*.deb)"
[ "$(echo "$deb" | wc -l)" -eq 1 ] || fail "expected one package, found: $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "$package" ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
field Maintainer | grep -q '@' || fail "Maintainer: $(field Maintainer)"
field Description | grep -q 'SV4120' || fail "Description: $(field Description)"
# Dependencies computed by dpkg-shlibdeps name the C and C++ runtimes.
field Depends | grep -q 'libc6' || fail "Depends: $(field Depends)"
field Depends | grep -q 'libstdc++6' || fail "Depends: $(field Depends)"

dpkg-deb -c "$deb" | awk '{ print $NF }' >"$work/files"
doc="./usr/share/doc/$package"
expect_file() { grep -qx "$1" "$work/files" || fail "the package lacks $1"; }
for program in "$@"; do
    expect_file "./usr/bin/$program"
    expect_file "./usr/share/man/man1/$program.1.gz"
done
expect_file ./usr/share/man/man5/svs.5.gz
expect_file ./usr/share/vim/vimfiles/syntax/svs.vim
expect_file ./usr/share/vim/vimfiles/ftdetect/svs.vim
expect_file "$doc/README.md"
expect_file "$doc/docs/reference.md"
expect_file "$doc/docs/timeline.svg"
expect_file "$doc/copyright"
expect_file "$doc/changelog.gz"
expect_file "$doc/examples/Makefile"
expect_file "$doc/examples/jingle.svs"
expect_file "$doc/editors/textmate/svs.tmLanguage.json"

# Errors fail; warnings and notes are shown.
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian"; fail "lintian found errors"; }
grep -v 'running with root privileges' "$work/lintian" >&2 || true

root="$work/root"
dpkg -x "$deb" "$root"

# Every relative link of the installed documents leads to an installed file.
for page in "$root/$doc/README.md" "$root/$doc/docs/reference.md"; do
    grep -o '](\([^)#]*\)[)#]' "$page" | sed 's/^](//; s/[)#]$//' | grep -v '^[a-z]*:' | sort -u |
        while read -r target; do
            [ -z "$target" ] || [ -e "$(dirname "$page")/$target" ] ||
                fail "$(basename "$page") links to $target, which is not installed"
        done
done
bin="$root/usr/bin"
for program in "$@"; do
    status=0
    "$bin/$program" -h >"$work/usage" 2>&1 || status=$?
    [ "$status" -eq 0 ] || fail "$program -h ended with status $status"
    grep -qi 'usage' "$work/usage" || fail "$program -h printed no usage: $(cat "$work/usage")"
done
# cuegen without arguments names the missing input file (error 48); sndarray
# without arguments, error 16.
status=0; "$bin/cuegen" >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 48 ] || fail "cuegen without arguments ended with status $status"
status=0; "$bin/sndarray" >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 16 ] || fail "sndarray without arguments ended with status $status"
# The installed compiler builds an installed example.
(cd "$root/$doc/examples" && "$bin/cuegen" scale.svs "$work/scale.svi") >"$work/out.txt" 2>&1 ||
    { cat "$work/out.txt"; fail "cuegen scale.svs from the package"; }
[ -s "$work/scale.svi" ] || fail "cuegen wrote no image"
# man reads the installed, compressed page.
man -l "$root/usr/share/man/man5/svs.5.gz" 2>&1 | grep -q 'playtone' || fail "man -l svs.5.gz"
echo "package $package $version: $(wc -l <"$work/files") entries, programs: $*"
