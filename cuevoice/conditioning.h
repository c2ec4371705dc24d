// Conditioning of a mono 8 kHz signal for the chip: an optional high-pass,
// the level, trimming of silence, and the 12 bits of its PCM words.
// Signals are floats with 1.0 at full scale.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A second-order Butterworth high-pass at `cutoff_hz` for a `rate` Hz signal.
void high_pass(std::vector<float>& signal, double cutoff_hz, double rate);

// Largest magnitude.
double peak_of(const std::vector<float>& signal);

// Scales the signal so that its peak is `peak_dbfs`; returns the gain in dB
// (0 for a silent signal, which is left as it is).
double normalise_peak(std::vector<float>& signal, double peak_dbfs);

struct trim_result {
    size_t first = 0;   // first sample kept
    size_t count = 0;   // samples kept
    bool all_quiet = false;  // nothing reached the threshold: nothing was cut
};

// The span from `margin` samples before the first sample above `threshold`
// (a magnitude) to `margin` samples after the last one, within the signal.
trim_result find_trim(const std::vector<float>& signal, double threshold, size_t margin);

enum dither_mode {
    DITHER_NONE,    // rounded to the nearest 12-bit level
    DITHER_TPDF,    // triangular noise of one 12-bit step, then rounded
    DITHER_SHAPED,  // as TPDF, with the error fed back so its noise rises with frequency
};

struct quantised {
    std::vector<int16_t> samples;  // multiples of 16: exactly what a PCM word plays
    uint64_t clipped = 0;          // samples limited to the 12-bit range
};

// 16-bit samples whose low four bits are 0, so that the chip's PCM words
// carry them unchanged. Deterministic: the same input gives the same output.
quantised quantise_12_bits(const std::vector<float>& signal, dither_mode mode);
