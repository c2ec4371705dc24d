#!/bin/sh
# cuedump refuses to write over its image under any other name (a hard link,
# a symbolic link, a path through ..), for every output: listing, header,
# script and sample files. Each refusal has status 1, names the file and
# leaves every file as it was. Also: --version gives the package version.
#   overwrite_test.sh BIN_DIR VERSION
set -eu
bin="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

# An image with PCM words after a stop: -s writes them to t_1.wav beside
# the script (and ADPCM data to t_2.wav).
printf '\000\000\003\000\007\151\156\164\162\157\050\051\013\164\165\156\145\050\063\054\042\170\042\051\005\162\141\167\050\051\040\000\000\000\006\000\023\000\035\000\370\102\006\303\020\003\000\234\021\016\020\376\357\032\002\000\253\315\076\022\056\000\001\006\002\001' > t.svi
cp t.svi original.svi
mkdir sub
ln t.svi hard.svi
ln -s t.svi soft.svi
ln t.svi sub/t_1.wav

# refused ARGS...: status 1, a message naming the file, the image unchanged.
refused() {
    status=0
    "$bin/cuedump" "$@" > out.txt 2> err.txt || status=$?
    if [ "$status" -ne 1 ] || ! grep -q "is the same file as" err.txt || ! cmp -s t.svi original.svi; then
        echo "not refused as it should be: cuedump $*"
        cat err.txt
        failed=1
        cp original.svi t.svi
    fi
}
refused t.svi hard.svi
refused -c t.svi soft.svi
refused -s t.svi sub/../hard.svi
refused -v t.svi "$work/t.svi"
# A sample file that is a hard link to the image.
refused -s t.svi sub/t.svs
[ -e sub/t.svs ] && { echo "a script was written although its sample file was refused"; failed=1; }

# --version: the version the package is built with.
[ "$("$bin/cuedump" --version)" = "cuedump $version" ] || { echo "--version: $("$bin/cuedump" --version)"; failed=1; }

[ "$failed" -eq 0 ] && echo "overwrite: ok"
exit "$failed"
