#!/usr/bin/env bash
# Runs every benchmark against its peer program on the same work and checks
# the speed and memory goals:
#   1. script interpreter, a 10,000,000-step loop: cuegen vs lua5.4 and python3
#   2. PCM import of a 16 MiB WAV into a 24-bit svi image: cuegen vs sox (to raw)
#   3. the same 16 MiB image as Intel HEX: cuegen -x vs srec_cat (binary to HEX)
#   4. a WAV with 50 MB of sample data: sndarray -w vs xxd -i on the raw data
#   5. peak memory (max RSS) of each of our runs: the image or file size plus 8 MiB
#   6. a generated script, 1,000,000 playtone statements in one sequence: cuegen vs lua5.4,
#      and cuegen's peak memory per statement
#   7. a generated 1,000,000-entry list walked by index with length(): cuegen vs lua5.4
#   8. linearity: the script of 6 from 10,000 to 1,000,000 statements, plain
#      and with -s -t (database dump and trace); time and peak memory per statement
#   9. listing and decompiling the 16 MiB PCM image: cuedump and cuedump -s vs cuegen writing it
#  10. the 16 MiB PCM image rendered at 44100 Hz: cueplay vs sox resampling the
#      same sound from 8000 to 44100 Hz
#  11. conditioning 10 minutes of 48 kHz stereo speech (espeak-ng) for the chip:
#      cuevoice vs sox (resample, mix, 16 bits, normalise to -1 dB)
#  12. ADPCM with lookahead 8 on the 10 minutes at 8 kHz: the time cuevoice -s8
#      adds to cuevoice, against real time; and its SNR gain on speech
#  13. a 1 MB MIDI file (4 tracks of chords): cuetune converting it vs python3
#      with mido reading it
#  14. the 16 MiB PCM image as C source: cuedump -C vs xxd -i on the image bytes
# Installs missing peers (Debian packages), builds a Release build in
# build-bench/, and prints each run, the medians, the ratios and the goals.
# Exit status 0 when every goal is met, 1 when one is missed.
# Usage: bench/run_all.sh [repetitions]     (default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
reps=${1:-5}
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [repetitions]" >&2; exit 2; }
memory_slack_kib=8192  # what a run may use beyond its image or file

# ---- peers and build ----

"$root/scripts/setup.sh" lua5.4 sox srecord xxd time python3 espeak-ng python3-mido
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSV_TESTS=OFF > /dev/null
cmake --build "$build" --target cuegen sndarray cuedump cueplay cuevoice cuetune > /dev/null
cuegen=$build/bin/cuegen
sndarray=$build/bin/sndarray
cuedump=$build/bin/cuedump
cueplay=$build/bin/cueplay
cuevoice=$build/bin/cuevoice
cuetune=$build/bin/cuetune

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# ---- inputs ----

le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)); }

# An 8 kHz 16-bit mono WAV header for `$1` data bytes.
wav_header() {
    printf "RIFF$(le32 $(($1 + 36)))WAVEfmt $(le32 16)"
    printf "$(le16 1)$(le16 1)$(le32 8000)$(le32 16000)$(le16 2)$(le16 16)"
    printf "data$(le32 "$1")"
}

loop_count=10000000
cat > loop.svs << SCRIPT
sequence loop
  i = 0;
  s = 0;
  while i < $loop_count
    s = s + (i & 7);
    i = i + 1;
  end
  stop;
end
playlist
  addrwidth = 16;
  memsize = 65536;
  loop;
end
SCRIPT
printf 'i = 0; s = 0; while i < %d do s = s + (i & 7); i = i + 1 end\n' $loop_count > loop.lua
printf 'i = 0\ns = 0\nwhile i < %d:\n    s = s + (i & 7)\n    i = i + 1\n' $loop_count > loop.py

# The largest sound that fits a 16 MiB image with one phrase address (3 bytes) and a stop.
image_bytes=16777216
pcm_bytes=$((image_bytes - 3 - 1))
{ wav_header $pcm_bytes; head -c $pcm_bytes /dev/urandom; } > long.wav
cat > long.svs << SCRIPT
sequence long
  playPCM("long.wav");
  stop;
end
playlist
  addrwidth = 24;
  memsize = $image_bytes;
  long;
end
SCRIPT
# The image bytes (the svi file without its header) for srec_cat.
"$cuegen" long.svs long.svi > /dev/null
tail -c $image_bytes long.svi > image.bin

# Generated scripts: `$1` playtone statements in one sequence, or a list of
# `$1` entries (16 to a line) walked by index; and the same programs in Lua.
tone() { printf '100 + k * 37 %% 3000'; }
tones_svs() {
    awk -v n="$1" "BEGIN { print \"sequence melody\"; for (k = 0; k < n; k++) printf \"    playtone(%d);\\n\", $(tone)
        print \"    stop;\\nend\\nplaylist\\n    addrwidth = 24;\\n    memsize = 16777216;\\n    melody;\\nend\" }"
}
tones_lua() {
    awk -v n="$1" "BEGIN { print \"local image = {}\\nlocal function playtone(tone) image[#image + 1] = tone end\"
        for (k = 0; k < n; k++) printf \"playtone(%d)\\n\", $(tone) }"
}
# The list's entries, 16 to a line, separated by commas.
list_entries() {
    awk -v n="$1" "BEGIN { for (k = 0; k < n; k++) printf \"%s%d%s\", (k % 16 ? \" \" : \"\\n    \"), $(tone), (k + 1 < n ? \",\" : \"\") }"
}
walk_svs() {
    echo "# list notes [$(list_entries "$1")"
    printf ']\nsequence walk\n    i = 0;\n    while i < length(notes)\n        playtone(notes[i]);\n        i++;\n    end\n'
    printf '    stop;\nend\nplaylist\n    addrwidth = 24;\n    memsize = 16777216;\n    walk;\nend\n'
}
walk_lua() {
    printf 'local image = {}\nlocal function playtone(tone) image[#image + 1] = tone end\n'
    echo "local notes = {$(list_entries "$1")"
    printf '}\nlocal i = 0\nwhile i < #notes do\n    playtone(notes[i + 1])\n    i = i + 1\nend\n'
}
generated_count=1000000
tones_svs $generated_count > tones.svs
tones_lua $generated_count > tones.lua
walk_svs $generated_count > walk.svs
walk_lua $generated_count > walk.lua
series_sizes="10000 20000 40000 80000 160000 320000 640000 1000000"
# The series writes logs of up to 100 MB: kept in memory where it can be, so
# that the disk's write-back does not time them.
series=$(mktemp -d -p /dev/shm 2> /dev/null || mktemp -d)
trap 'rm -rf "$work" "$series"' EXIT
for n in $series_sizes; do tones_svs "$n" > "$series/series$n.svs"; done

# Ten minutes of speech as a studio would deliver it: 48 kHz stereo.
voice_seconds=600
espeak-ng -w speech.wav "Welcome. Your call is important to us. Please hold the line, and one of our \
agents will be with you shortly. For opening hours, press one. To hear these options again, press \
nine. The quick brown fox jumps over the lazy dog, seven, eight, nine, ten." 2> /dev/null
sox speech.wav -r 48000 -c 2 -b 16 speech48k_once.wav
once=$(soxi -D speech48k_once.wav)
sox speech48k_once.wav voice48k.wav repeat "$(awk -v s="$voice_seconds" -v o="$once" 'BEGIN { print int(s / o) }')"
sox voice48k.wav voice48k_cut.wav trim 0 "$voice_seconds" && mv voice48k_cut.wav voice48k.wav
"$cuevoice" -q --no-trim voice48k.wav voice8k.wav

# A 1 MB format-1 MIDI file: 4 tracks of three-note chords with running
# status, the first with a tempo.
midi_bytes=1000000
python3 - big.mid $midi_bytes << 'PYTHON'
import sys
def vlq(v):
    out = [v & 0x7F]
    v >>= 7
    while v:
        out.insert(0, (v & 0x7F) | 0x80)
        v >>= 7
    return bytes(out)
chunks = []
for t in range(4):
    body = bytearray(vlq(0) + bytes([0xFF, 0x51, 3, 0x07, 0xA1, 0x20]) if t == 0 else b"")
    status = bytes([0x90 | t])
    step = 0
    while len(body) < int(sys.argv[2]) // 4 - 16:
        root = 36 + 12 * t + step * 5 % 24
        for i, key in enumerate((root, root + 4, root + 7)):
            body += vlq(0 if i else 30) + status + bytes([key, 64])
            status = b""
        for i, key in enumerate((root, root + 4, root + 7)):
            body += vlq(0 if i else 90) + bytes([key, 0])
        step += 1
    body += vlq(0) + bytes([0xFF, 0x2F, 0])
    chunks.append(b"MTrk" + len(body).to_bytes(4, "big") + bytes(body))
header = b"MThd" + (6).to_bytes(4, "big") + bytes([0, 1, 0, 4, 1, 0xE0])
open(sys.argv[1], "wb").write(header + b"".join(chunks))
PYTHON
printf 'import sys\nimport mido\nmido.MidiFile(sys.argv[1])\n' > read_midi.py
# The Debian package puts mido where the system's python3 finds it.
mido_python=python3
if ! python3 -c 'import mido' 2> /dev/null && /usr/bin/python3 -c 'import mido' 2> /dev/null; then
    mido_python=/usr/bin/python3
fi

array_bytes=50000000
head -c $array_bytes /dev/urandom > array.bin
{ wav_header $array_bytes; cat array.bin; } > array.wav

# ---- measuring ----

# Runs a command once with standard output to `$2` (after removing an
# earlier output file `$1`); appends its wall time (s) and max RSS (KiB) to
# the lists named `$3`_times and `$3`_rss.
declare -A times rss
run_once() {
    local output=$1 stdout=$2 name=$3
    shift 3
    [[ $output == /dev/null ]] || rm -f "$output"
    local start end
    start=$(date +%s%N)
    if ! /usr/bin/time -f %M -o rss.txt "$@" > "$stdout" 2> stderr.txt; then
        echo "failed: $*" >&2
        cat stderr.txt >&2
        exit 2
    fi
    end=$(date +%s%N)
    times[$name]+="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }') "
    rss[$name]+="$(tail -n 1 rss.txt) "
}

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Runs a benchmark: a warm-up run of each program, then `reps` rounds of one
# run each. Programs come as "name|output file|stdout|command..." strings.
benchmark() {
    local entry name output stdout
    for round in $(seq 0 "$reps"); do
        for entry in "$@"; do
            IFS='|' read -r name output stdout command <<< "$entry"
            run_once "$output" "$stdout" "$name" $command
            if [[ $round == 0 ]]; then  # the warm-up run is not counted
                times[$name]=""
                rss[$name]=""
            fi
        done
    done
    for entry in "$@"; do
        IFS='|' read -r name _ <<< "$entry"
        # shellcheck disable=SC2086
        printf '  %-10s median %7.3f s   runs (s): %s  max RSS (KiB): %s\n' "$name" \
            "$(median ${times[$name]})" "${times[$name]}" "${rss[$name]}"
    done
}

missed=0
summary=()

# The smallest of the numbers given.
best() { printf '%s\n' "$@" | sort -g | head -n 1; }

# Checks ours ÷ peer against a goal: medians, or the best runs when `$5` is "best".
ratio_goal() {
    local ours=$1 peer=$2 goal=$3 label=$4 statistic=${5:-median}
    # shellcheck disable=SC2086
    local a b
    a=$($statistic ${times[$ours]})
    b=$($statistic ${times[$peer]})
    local line
    line=$(awk -v a="$a" -v b="$b" -v g="$goal" -v l="$label" 'BEGIN {
        r = a / b; printf "%-34s %8.3f s %8.3f s %7.3f   <= %-5s %s", l, a, b, r, g, (r <= g ? "met" : "MISSED") }')
    echo "  $line"
    summary+=("$line")
    [[ $line == *met ]] || missed=$((missed + 1))
}

# Checks the largest RSS of our runs against a size plus the slack.
memory_goal() {
    local ours=$1 size_bytes=$2 label=$3
    local peak
    peak=$(printf '%s\n' ${rss[$ours]} | sort -n | tail -n 1)
    local line
    line=$(awk -v p="$peak" -v s="$size_bytes" -v k="$memory_slack_kib" -v l="$label" 'BEGIN {
        limit = s / 1024 + k
        printf "%-34s %8.1f MiB (limit %.1f MiB = size + %d MiB) %s", l, p / 1024, limit / 1024, k / 1024,
               (p <= limit ? "met" : "MISSED") }')
    echo "  $line"
    summary+=("$line")
    [[ $line == *met ]] || missed=$((missed + 1))
}

size_of() { stat -c %s "$1"; }

echo
echo "== 1. script interpreter: $loop_count loop steps ($reps runs each)"
benchmark "cuegen|loop.svi|/dev/null|$cuegen loop.svs loop.svi" \
          "lua5.4|/dev/null|/dev/null|lua5.4 loop.lua" \
          "python3|/dev/null|/dev/null|python3 loop.py"
ratio_goal cuegen lua5.4 0.7 "1. interpreter cuegen/lua5.4"
ratio_goal cuegen python3 0.15 "1. interpreter cuegen/python3"
memory_goal cuegen "$(size_of loop.svi)" "5. memory cuegen (loop)"
unset 'times[cuegen]' 'rss[cuegen]'

echo
echo "== 2. PCM import: $(size_of long.wav)-byte WAV into a 24-bit svi image ($reps runs each)"
benchmark "cuegen|long.svi|/dev/null|$cuegen long.svs long.svi" \
          "sox|long.raw|/dev/null|sox long.wav -t raw long.raw"
ratio_goal cuegen sox 2.0 "2. PCM import cuegen/sox"
memory_goal cuegen $image_bytes "5. memory cuegen (svi)"
unset 'times[cuegen]' 'rss[cuegen]'

echo
echo "== 3. HEX output: the $image_bytes-byte image as Intel HEX, 32-byte records ($reps runs each)"
benchmark "cuegen|long.hex|/dev/null|$cuegen -x long.svs long.hex" \
          "srec_cat|image.hex|/dev/null|srec_cat image.bin -binary -o image.hex -intel -output_block_size=32"
ratio_goal cuegen srec_cat 0.25 "3. HEX output cuegen -x/srec_cat"
memory_goal cuegen $image_bytes "5. memory cuegen (HEX)"

echo
echo "== 4. C array: $array_bytes bytes of sample data ($reps runs each)"
benchmark "sndarray|array.h|/dev/null|$sndarray -w array.wav array.h" \
          "xxd|xxd.h|xxd.h|xxd -i array.bin"
ratio_goal sndarray xxd 0.05 "4. C array sndarray -w/xxd -i"
memory_goal sndarray "$(size_of array.wav)" "5. memory sndarray"

echo
echo "== 6. generated script: $generated_count playtone statements ($reps runs each)"
benchmark "cuegen|tones.svi|/dev/null|$cuegen tones.svs tones.svi" \
          "lua5.4|/dev/null|/dev/null|lua5.4 tones.lua"
ratio_goal cuegen lua5.4 0.7 "6. statements cuegen/lua5.4 (best)" best
ratio_goal cuegen lua5.4 0.7 "6. statements cuegen/lua5.4"
# shellcheck disable=SC2086
line=$(awk -v p="$(printf '%s\n' ${rss[cuegen]} | sort -n | tail -n 1)" -v n=$generated_count 'BEGIN {
    b = p * 1024 / n; printf "%-34s %8.1f bytes/statement            <= 150   %s", "6. memory cuegen (peak / statements)", b,
           (b <= 150 ? "met" : "MISSED") }')
echo "  $line"
summary+=("$line")
[[ $line == *met ]] || missed=$((missed + 1))
unset 'times[cuegen]' 'rss[cuegen]' 'times[lua5.4]' 'rss[lua5.4]'

echo
echo "== 7. generated list: $generated_count entries walked by index ($reps runs each)"
benchmark "cuegen|walk.svi|/dev/null|$cuegen walk.svs walk.svi" \
          "lua5.4|/dev/null|/dev/null|lua5.4 walk.lua"
ratio_goal cuegen lua5.4 0.7 "7. list walk cuegen/lua5.4 (best)" best
ratio_goal cuegen lua5.4 0.7 "7. list walk cuegen/lua5.4"

# The per-statement time and memory of the largest size against those of the
# middle one: doubling the script doubles both, within `$2` (noise).
series_goal() {
    local mode=$1 slack=$2 small=80000 large=1000000
    local line
    line=$(awk -v ts="$(median ${times[$mode$small]})" -v tl="$(median ${times[$mode$large]})" \
               -v ms="$(median ${rss[$mode$small]})" -v ml="$(median ${rss[$mode$large]})" \
               -v s=$small -v l=$large -v g="$slack" -v m="$mode" 'BEGIN {
        r = (tl / l) / (ts / s); q = (ml / l) / (ms / s); b = (ml - ms) * 1024 / (l - s)
        printf "8. linearity %-10s time %5.2f, memory %5.2f (%.0f bytes/statement)   <= %-5s %s", m, r, q, b, g,
               (r <= g && q <= g ? "met" : "MISSED") }')
    echo "  $line"
    summary+=("$line")
    [[ $line == *met ]] || missed=$((missed + 1))
}

echo
echo "== 8. linearity: $series_sizes playtone statements ($reps runs each)"
for mode in plain dump+trace; do
    options=""
    [[ $mode == plain ]] || options="-s -t"
    echo "  cuegen $options"
    for n in $series_sizes; do
        for round in $(seq 1 "$reps"); do
            # shellcheck disable=SC2086
            run_once "$series/series$n.svi" /dev/null "$mode$n" "$cuegen" $options "$series/series$n.svs" \
                "$series/series$n.svi"
        done
        # shellcheck disable=SC2086
        awk -v n="$n" -v t="$(median ${times[$mode$n]})" -v m="$(median ${rss[$mode$n]})" 'BEGIN {
            printf "    %8d statements  median %7.3f s  %6.2f us/statement  max RSS %7.1f MiB  %5.0f bytes/statement\n",
                   n, t, t * 1e6 / n, m / 1024, m * 1024 / n }'
    done
    series_goal "$mode" 1.25
    rm -f "$series"/*.log
done

echo
echo "== 9. cuedump: listing and decompiling the $image_bytes-byte PCM image ($reps runs each)"
benchmark "cuegen|long.svi|/dev/null|$cuegen long.svs long.svi" \
          "cuedump|/dev/null|listing.txt|$cuedump long.svi" \
          "cuedump-s|back.svs|/dev/null|$cuedump -s long.svi back.svs"
ratio_goal cuedump cuegen 2.0 "9. listing cuedump/cuegen"
ratio_goal cuedump-s cuegen 2.0 "9. decompiling cuedump -s/cuegen"

echo
echo "== 10. preview: the $image_bytes-byte PCM image rendered at 44100 Hz ($reps runs each)"
benchmark "cueplay|play.wav|/dev/null|$cueplay -r44100 long.svi play.wav" \
          "sox|resampled.wav|/dev/null|sox long.wav -r 44100 resampled.wav"
ratio_goal cueplay sox 1.5 "10. preview cueplay/sox"
memory_goal cueplay $image_bytes "5. memory cueplay"

echo
echo "== 11. conditioning: $voice_seconds s of 48 kHz stereo speech to 8 kHz mono ($reps runs each)"
benchmark "cuevoice|voice_out.wav|/dev/null|$cuevoice -q voice48k.wav voice_out.wav" \
          "sox|voice_sox.wav|/dev/null|sox voice48k.wav -r 8000 -c 1 -b 16 voice_sox.wav norm -1"
ratio_goal cuevoice sox 1.0 "11. conditioning cuevoice/sox"

echo
echo "== 12. ADPCM lookahead 8: $voice_seconds s of speech at 8 kHz ($reps runs each)"
benchmark "plain|/dev/null|/dev/null|$cuevoice -q voice8k.wav" \
          "search8|/dev/null|/dev/null|$cuevoice -q -s8 voice8k.wav"
# shellcheck disable=SC2086
line=$(awk -v a="$(median ${times[search8]})" -v b="$(median ${times[plain]})" -v d="$voice_seconds" 'BEGIN {
    t = a - b; r = t / d
    printf "%-34s %8.3f s %8.3f s %7.4f   <= %-5s %s", "12. lookahead 8 / real time", t, d, r, 0.01,
           (r <= 0.01 ? "met" : "MISSED") }')
echo "  $line"
summary+=("$line")
[[ $line == *met ]] || missed=$((missed + 1))
for level in 2 4 8 16; do
    "$cuevoice" -q --json -s$level voice8k.wav |
        awk -v l=$level '/"adpcm":/ { match($0, /"snr_db": [-0-9.]+/); p = substr($0, RSTART + 10, RLENGTH - 10) }
            /"adpcm_search":/ { match($0, /"snr_db": [-0-9.]+/); s = substr($0, RSTART + 10, RLENGTH - 10) }
            END { printf "  lookahead %2d: SNR %.2f dB, plain %.2f dB, gain %.2f dB\n", l, s, p, s - p }'
done

echo
echo "== 13. MIDI: a $(size_of big.mid)-byte MIDI file ($reps runs each)"
benchmark "cuetune|big.svs|/dev/null|$cuetune big.mid big.svs" \
          "mido|/dev/null|/dev/null|$mido_python read_midi.py big.mid"
ratio_goal cuetune mido 0.5 "13. MIDI cuetune/python3 mido"

echo
echo "== 14. C source: the $image_bytes-byte PCM image as a C array ($reps runs each)"
benchmark "cuedump-C|long.c|/dev/null|$cuedump -C long.svi long.c" \
          "xxd-i|image.c|image.c|xxd -i image.bin"
ratio_goal cuedump-C xxd-i 0.15 "14. C source cuedump -C/xxd -i"
memory_goal cuedump-C $image_bytes "5. memory cuedump -C"

echo
echo "== summary                          ours       peer      ratio    goal"
printf '  %s\n' "${summary[@]}"
if [[ $missed -eq 0 ]]; then
    echo "all goals met"
else
    echo "$missed goal(s) missed"
    exit 1
fi
