#!/bin/bash
# Times cuegen importing a ~16 MB WAV file as PCM into a 24-bit svi image
# (Release build). Usage: bench/pcm_import.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_TESTS=OFF >/dev/null
cmake --build "$build" --target cuegen >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Prints a number as four little-endian bytes.
le32() {
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"
}

# The largest sound that fits a 16 MiB image with one phrase entry (3 bytes) and a stop.
data_length=$((16777216 - 3 - 1))
{
    printf 'RIFF'; le32 $((data_length + 36)); printf 'WAVEfmt '; le32 16
    printf '\001\000\001\000'; le32 8000; le32 16000; printf '\002\000\020\000'
    printf 'data'; le32 "$data_length"
    head -c "$data_length" /dev/urandom
} >"$work/long.wav"

cat >"$work/long.svs" <<'SCRIPT'
sequence long
  playPCM("long.wav");
  stop;
end
playlist
  addrwidth = 24;
  memsize = 16777216;
  long;
end
SCRIPT

cd "$work"
start=$(date +%s.%N)
"$build/bin/cuegen" long.svs long.svi >/dev/null
end=$(date +%s.%N)
echo "WAV: $(stat -c %s long.wav) bytes, image file: $(stat -c %s long.svi) bytes"
awk -v a="$start" -v b="$end" 'BEGIN { printf "cuegen: %.3f s\n", b - a }'
