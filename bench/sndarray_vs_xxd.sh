#!/usr/bin/env bash
# Times sndarray against `xxd -i` on the same number of array bytes (about
# 50 MB): a 16-bit mono WAV for sndarray -w, its raw sample data for xxd.
# Usage: bench/sndarray_vs_xxd.sh [path/to/sndarray]
# Without an argument a Release build is made in build-bench/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sndarray=${1:-}
if [[ -z $sndarray ]]; then
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_TESTS=OFF > /dev/null
    cmake --build "$root/build-bench" --target sndarray > /dev/null
    sndarray=$root/build-bench/bin/sndarray
fi
command -v xxd > /dev/null || { echo "xxd is missing (apt-get install xxd)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bytes=50000000

# Little-endian 32- and 16-bit fields as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }

head -c $bytes /dev/urandom > "$work/data.bin"
{
    printf "RIFF$(le32 $((bytes + 36)))WAVEfmt $(le32 16)"
    printf "$(le16 1)$(le16 1)$(le32 8000)$(le32 16000)$(le16 2)$(le16 16)"
    printf "data$(le32 $bytes)"
    cat "$work/data.bin"
} > "$work/in.wav"

# Best wall time in seconds of three runs of a command writing to the file
# given last; an earlier output file is removed before each run.
best_of_three() {
    local best=""
    for _ in 1 2 3; do
        local start end
        [[ ${!#} == /dev/null ]] || rm -f "${!#}"
        start=$(date +%s.%N)
        "$@"
        end=$(date +%s.%N)
        best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
    done
    echo "$best"
}

run_sndarray() { "$sndarray" -w "$work/in.wav" "$1" 2> /dev/null; }
run_xxd() { xxd -i "$work/data.bin" > "$1"; }

sndarray_null=$(best_of_three run_sndarray /dev/null)
sndarray_file=$(best_of_three run_sndarray "$work/out.h")
xxd_null=$(best_of_three run_xxd /dev/null)
xxd_file=$(best_of_three run_xxd "$work/xxd.h")

echo "array bytes:          $bytes"
printf 'to /dev/null:  sndarray %6.3f s   xxd -i %6.3f s   ratio %5.1fx\n' "$sndarray_null" "$xxd_null" \
    "$(awk -v a="$xxd_null" -v b="$sndarray_null" 'BEGIN { print a / b }')"
printf 'to a file:     sndarray %6.3f s   xxd -i %6.3f s   ratio %5.1fx\n' "$sndarray_file" "$xxd_file" \
    "$(awk -v a="$xxd_file" -v b="$sndarray_file" 'BEGIN { print a / b }')"
