#!/bin/sh
# Builds the libFuzzer targets (clang, ASan and UBSan) into build-fuzz/ and
# runs each one for SECONDS (default 60), one after the other, on its corpus
# in build-fuzz/corpus/TARGET: the seeds of tests/fuzz/seeds (and, for the
# script target, every script of the end-to-end cases and the examples) plus
# whatever earlier runs have added there.
#
# Fails when a target crashes: a sanitizer report, a deadly signal, a leak or
# running out of memory. The input is kept as build-fuzz/artifacts/TARGET-*
# and the log as build-fuzz/artifacts/TARGET.log. Inputs that run longer than
# the per-input timeout (a script may loop for ever) are counted and skipped.
#
# Usage: scripts/run_fuzzers.sh [SECONDS [TARGET...]]
#   TARGET: fuzz_script fuzz_wav_cuegen fuzz_wav_sndarray fuzz_midi fuzz_image fuzz_cueplay fuzz_cuevoice fuzz_cuetune (all by default)
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets="${*:-fuzz_script fuzz_wav_cuegen fuzz_wav_sndarray fuzz_midi fuzz_image fuzz_cueplay fuzz_cuevoice fuzz_cuetune}"
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSV_FUZZ=ON -DSV_TESTS=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets e2e_runner >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=""
# Runs one target on its corpus.
run_target() {
    target="$1"
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    case "$target" in
    fuzz_script)
        cp "$root"/tests/fuzz/seeds/script/* "$corpus/"
        # Every script of the end-to-end cases and every example. The
        # oversized scripts of bad_input.case are left out: a 300000-term sum
        # dumped with -s runs into the per-input timeout.
        # shellcheck disable=SC2046
        "$build/bin/e2e_runner" --extract-scripts "$corpus" \
            $(ls "$root"/tests/cases/*.case | grep -v '/bad_input\.case$')
        for script in "$root"/examples/*.svs; do
            cp "$script" "$corpus/example_$(basename "$script")"
        done
        set -- -dict="$root/tests/fuzz/script.dict" -max_len=4096 ;;
    fuzz_midi)
        cp "$root"/tests/fuzz/seeds/midi/* "$corpus/"
        set -- -max_len=8192 ;;
    fuzz_image)
        cp "$root"/tests/fuzz/seeds/image/* "$corpus/"
        set -- -max_len=8192 ;;
    fuzz_cueplay)
        cp "$root"/tests/fuzz/seeds/cueplay/* "$corpus/"
        set -- -max_len=8192 ;;
    fuzz_cuevoice)
        cp "$root"/tests/fuzz/seeds/voice/* "$corpus/"
        set -- -max_len=8192 ;;
    fuzz_cuetune)
        cp "$root"/tests/fuzz/seeds/cuetune/* "$corpus/"
        set -- -max_len=8192 ;;
    fuzz_wav_*)
        cp "$root"/tests/fuzz/seeds/wav/* "$corpus/"
        set -- -max_len=8192 ;;
    *)
        echo "unknown fuzz target: $target" >&2
        exit 2 ;;
    esac
    log="$build/artifacts/$target.log"
    echo "Fuzzing $target for $seconds s"
    status=0
    # The targets work in a directory of their own under TMPDIR; fork mode
    # keeps going after an input that times out.
    TMPDIR="$work" ASAN_OPTIONS="abort_on_error=0:detect_leaks=1" \
        LSAN_OPTIONS="suppressions=$root/tests/fuzz/lsan.supp" \
        "$build/bin/$target" -fork=1 -ignore_timeouts=1 -ignore_crashes=0 -ignore_ooms=0 \
        -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" \
        -artifact_prefix="$build/artifacts/$target-" "$@" "$corpus" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ] ||
        grep -E -q 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer)|runtime error:|deadly signal|out-of-memory|libFuzzer: (fuzz target exited|fuzz target overwrites)' "$log"; then
        echo "FAILED: $target (status $status); log and inputs in $build/artifacts/"
        grep -E -m 5 'ERROR|runtime error|deadly signal|Test unit written' "$log" || true
        failed="$failed $target"
    else
        grep -E '^#[0-9]+: cov' "$log" | tail -n 1 || true
    fi
}

for target in $targets; do
    run_target "$target"
done

if [ -n "$failed" ]; then
    echo "Fuzzing found crashes in:$failed"
    exit 1
fi
echo "Fuzzing found no crash."
