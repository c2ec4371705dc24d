#!/bin/sh
# Builds an image with cuegen and an include file with sndarray from a
# makefile and from a build.ninja that read the dependency files of --deps.
# Touching an include, a WAV or a MIDI file rebuilds what read it; touching
# an unrelated file rebuilds nothing; an include deleted after its #include
# line was removed breaks nothing; names with blanks and other characters
# that make and ninja treat specially work.
#   deps_build_test.sh BIN_DIR
set -eu
bin="$(cd "$1" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The inputs: a script with two includes (one found through -i, one with a
# blank in its name), a WAV and a MIDI file; the WAV also becomes a C include.
make_inputs() {
    dir="$1"
    mkdir -p "$dir/inc"
    cat >"$dir/my song.svs" <<'SCRIPT'
#include "notes.inc"
#include "old part.inc"
sequence s
  playtone(N);
  playPCM("door #1.wav");
  playMIDI("tune.mid", 0);
  stop;
end
playlist
  addrwidth = 16;
  memsize = 65536;
  s;
end
SCRIPT
    echo '#define N 100' >"$dir/inc/notes.inc"
    echo '#define OLD 1' >"$dir/old part.inc"
    # 8 kHz 16-bit mono PCM, four samples.
    printf 'RIFF\054\0\0\0WAVEfmt \020\0\0\0\001\0\001\0\100\037\0\0\200\076\0\0\002\0\020\0data\010\0\0\0\0\0\144\0\234\377\0\0' \
        >"$dir/door #1.wav"
    # One track, one note.
    printf 'MThd\0\0\0\006\0\0\0\001\0\140MTrk\0\0\0\014\0\220\074\100\140\200\074\100\0\377\057\0' >"$dir/tune.mid"
    echo unrelated >"$dir/unrelated.txt"
}

# Gives a file a modification time later than the outputs built before (the
# build tools compare times to the nanosecond where the file system keeps them).
touch_later() {
    sleep 0.01
    touch "$1"
}

# check TOOL WHAT EXPECTED: runs a build and compares the outputs it rebuilt
# (in the order built.log lists them) with EXPECTED.
check() {
    rm -f built.log
    "$@" >build.out 2>&1 || { cat build.out; fail "$what: the build failed"; }
    built="$(cat built.log 2>/dev/null | sort | tr '\n' ' ')"
    [ "$built" = "$expected" ] || { cat build.out; fail "$what: rebuilt [$built], expected [$expected]"; }
}

run_steps() {
    what="first build"; expected="song.svi voice.h "; check "$@"
    [ -s song.svi ] && [ -s voice.h ] || fail "$1: no outputs"
    what="nothing changed"; expected=""; check "$@"
    touch_later inc/notes.inc
    what="an include touched"; expected="song.svi "; check "$@"
    touch_later "old part.inc"
    what="an include with a blank touched"; expected="song.svi "; check "$@"
    touch_later tune.mid
    what="the MIDI file touched"; expected="song.svi "; check "$@"
    touch_later "door #1.wav"
    what="the WAV file touched"; expected="song.svi voice.h "; check "$@"
    touch_later unrelated.txt
    what="an unrelated file touched"; expected=""; check "$@"
    grep -v 'old part' "my song.svs" >script.tmp && mv script.tmp "my song.svs"
    touch_later "my song.svs"
    rm "old part.inc"
    what="an include removed with its #include line"; expected="song.svi "; check "$@"
    what="nothing changed after the removal"; expected=""; check "$@"
}

# make: the rules name only the main input; the rest comes from the .d files.
mkdir "$work/make"
make_inputs "$work/make"
cat >"$work/make/Makefile" <<MAKE
all: song.svi voice.h
song.svi: my\ song.svs
	echo \$@ >>built.log && "$bin/cuegen" -iinc --deps=song.d "my song.svs" \$@ >/dev/null
voice.h: door\ \#1.wav
	echo \$@ >>built.log && "$bin/sndarray" --deps=voice.d "door #1.wav" \$@ 2>/dev/null
-include song.d voice.d
MAKE
cd "$work/make"
run_steps make
grep -q 'inc/notes.inc' song.d || fail "make: song.d does not name inc/notes.inc"

# ninja: deps = gcc reads each dependency file into its own log.
mkdir "$work/ninja"
make_inputs "$work/ninja"
cat >"$work/ninja/build.ninja" <<NINJA
rule cuegen
  command = echo \$out >>built.log && "$bin/cuegen" -iinc --deps=\$out.d "my song.svs" \$out >/dev/null
  depfile = \$out.d
  deps = gcc
rule sndarray
  command = echo \$out >>built.log && "$bin/sndarray" --deps=\$out.d "door #1.wav" \$out 2>/dev/null
  depfile = \$out.d
  deps = gcc
build song.svi: cuegen my\$ song.svs
build voice.h: sndarray door\$ #1.wav
NINJA
cd "$work/ninja"
run_steps ninja
ninja -t deps song.svi | grep -q 'door #1.wav' || fail "ninja: the deps log lacks door #1.wav"
echo "make and ninja rebuild from the dependency files"
