#!/bin/sh
# What cueplay's case files cannot say: outputs reached through hard and
# symbolic links are refused, an interrupted run leaves no temporary file and
# ends by its signal, and --version gives the package's version.
# Usage: tests/scripts/cueplay_files_test.sh BIN_DIR VERSION
set -eu
cueplay="$(cd "$1" && pwd)/cueplay"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

# Two phrases of two PCM samples each (a() and b()); long runs come from -g.
printf '\000\000\002\000\003a()\003b()\015\000\000\000\004\000\010\000\076\022\001\000\076\022\001' >img.svi
cp img.svi img.orig

# --- links
ln img.svi hard.svi
ln -s img.svi link.svi
for args in "img.svi hard.svi" "-shard.svi img.svi out.wav" "-s link.svi img.svi out.wav" "link.svi img.svi" \
            "-s out.wav img.svi ../$(basename "$work")/out.wav"; do
    # shellcheck disable=SC2086
    if "$cueplay" $args 2>err.txt; then fail "cueplay $args: status 0"; fi
    grep -q "would overwrite the image\|are one file" err.txt || fail "cueplay $args: $(cat err.txt)"
    cmp -s img.svi img.orig || fail "cueplay $args changed the image"
    [ ! -e out.wav ] || fail "cueplay $args wrote out.wav"
done

# --- interruptions: each signal ends a long run, which leaves no temporary
# file and the old output as it was. Background jobs of a shell ignore
# SIGINT, which cueplay respects, so the signals are set to their defaults.
echo old >out.wav
for signal in 2 15 1; do  # SIGINT, SIGTERM, SIGHUP
    env --default-signal=INT,TERM,HUP "$cueplay" -g3600000 -r192000 img.svi out.wav &
    pid=$!
    tries=0
    until ls -a | grep -q '^\.out\.wav\.'; do
        tries=$((tries + 1))
        [ $tries -lt 500 ] || fail "signal $signal: no temporary file appeared"
        sleep 0.01
    done
    kill -"$signal" "$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq $((128 + signal)) ] || fail "signal $signal: status $status"
    leftover="$(ls -a | grep '^\.out\.wav\.' || true)"
    [ -z "$leftover" ] || fail "signal $signal left $leftover"
    [ "$(cat out.wav)" = old ] || fail "signal $signal changed out.wav"
done

# --- --help and --version
[ "$("$cueplay" --version)" = "cueplay $version" ] || fail "--version: $("$cueplay" --version)"
"$cueplay" -h >h.txt
"$cueplay" --help >help.txt
cmp -s h.txt help.txt || fail "--help differs from -h"
echo "cueplay files: all passed"
