#!/bin/sh
# cuedump's memory bytes, checked against each other and against other tools:
# the C source of -C, compiled as C and as C++ (without a warning) and linked
# into a program that writes its array out, gives the bytes of -b; -b gives
# the same bytes for the svi and the HEX file of one script; those are the
# svi file's image and what srec_cat reads from the HEX file.
#
#   c_source_test.sh BIN_DIR CC CXX
set -eu
bin=$1
cc=$2
cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# A 24-bit image above 64 KiB, so that the HEX file has extended address
# records, and above 128 KiB, so that -C formats more than one block: 60,000
# PCM samples and their ADPCM, between two tone phrases.
python3 -c '
import math, struct, sys
n = 60000
data = b"".join(struct.pack("<h", int(12000 * math.sin(k * k / 5000.0))) for k in range(n))
sys.stdout.buffer.write(b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " +
    struct.pack("<IHHIIHH", 16, 1, 1, 8000, 16000, 2, 16) + b"data" + struct.pack("<I", len(data)) + data)
' > voice.wav
cat > song.svs << 'SCRIPT'
sequence tone(n)
    setvolume(n);
    setduration(100);
    playtone(1802 + n);
    stop;
end
sequence voice
    playPCM("voice.wav");
    playADPCM("voice.wav");
    stop;
end
playlist
    addrwidth = 24;
    memsize = 1000000;
    tone(1);
    voice;
    tone(2);
end
SCRIPT
"$bin/cuegen" -w song.svs song.svi > /dev/null
"$bin/cuegen" -w -x song.svs song.hex > /dev/null

"$bin/cuedump" -b song.svi svi.bin
"$bin/cuedump" -b song.hex hex.bin
cmp svi.bin hex.bin || fail "-b differs between the svi and the HEX file"
srec_cat song.hex -intel -o srec.bin -binary
cmp hex.bin srec.bin || fail "-b of the HEX file differs from what srec_cat reads"
size=$(stat -c %s srec.bin)
[ "$size" -gt 131072 ] || fail "the image is only $size bytes"
tail -c "$size" song.svi | cmp - srec.bin || fail "the svi file's image differs from the HEX file's data"

"$bin/cuedump" -C -n sound song.svi sound.c
cat > main.c << 'PROGRAM'
#include <stdio.h>
extern const unsigned char sound[];
extern const unsigned long sound_size;
int main(int argc, char** argv) {
    FILE* out = fopen(argv[argc - 1], "wb");
    return !out || fwrite(sound, 1, sound_size, out) != sound_size || fclose(out) != 0;
}
PROGRAM
# The same program as C++, where the array has C linkage.
sed 's/^extern const/extern "C" const/' main.c > main.cpp
# A program that includes the source and reads the phrase table through its constants.
cat > table.c << 'PROGRAM'
#include "sound.c"
static unsigned long table_entry(int index) {
    const unsigned char* entry = sound + 3 * index;
    return entry[0] | (unsigned long)entry[1] << 8 | (unsigned long)entry[2] << 16;
}
int main(void) {
    return !(SOUND_ADDRESS_WIDTH == 24 && SOUND_PHRASE_COUNT == 3 && SOUND_IMAGE_SIZE == sizeof sound &&
             sound_size == sizeof sound && table_entry(0) == 3 * SOUND_PHRASE_COUNT &&
             table_entry(SOUND_PHRASE_0) == SOUND_PHRASE_0_ADDRESS &&
             table_entry(SOUND_PHRASE_1) == SOUND_PHRASE_1_ADDRESS &&
             table_entry(SOUND_PHRASE_2) == SOUND_PHRASE_2_ADDRESS &&
             table_entry(SOUND_CALL_tone_L2_R) == SOUND_CALL_tone_L2_R_ADDRESS && SOUND_CALL_voice == 1);
}
PROGRAM

warnings="-Wall -Wextra -Werror"
for standard in c89 c99 c11; do
    $cc $warnings -std=$standard -pedantic -c sound.c -o sound_c.o || fail "sound.c does not compile as $standard"
done
$cc $warnings -c main.c -o main_c.o
$cc main_c.o sound_c.o -o from_c
./from_c c.bin
cmp c.bin svi.bin || fail "the C array differs from -b"

$cxx $warnings -x c++ -c sound.c -o sound_cxx.o || fail "sound.c does not compile as C++"
$cxx $warnings -c main.cpp -o main_cxx.o
$cxx main_cxx.o sound_cxx.o -o from_cxx
./from_cxx cxx.bin
cmp cxx.bin svi.bin || fail "the C++ array differs from -b"

$cc $warnings table.c -o table
./table || fail "the constants of sound.c do not describe its array"
echo "ok: $size bytes, the same from -b (svi and HEX), srec_cat, the svi file, and -C as C and C++"
