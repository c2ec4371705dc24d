/*
 * Filters, scales, trims and quantises a mono float signal in which 1.0 is full scale. The filter
 * and the peak scaling rewrite the vector in place, while the trim search only reports a start and
 * a length for the caller to apply. Quantising leaves its input alone and returns 16-bit samples
 * that sit on 12-bit levels. No state survives between calls, so equal input gives equal output.
 */
#include "conditioning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

void high_pass(std::vector<float>& signal, double cutoff_hz, double rate) {
    // Bilinear-transform biquad, Q = 1/sqrt(2).
    const double w = 2 * std::numbers::pi * cutoff_hz / rate;
    // The general form is sin(w) / (2Q), which for this Q becomes sin(w) / sqrt(2).
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double cw = std::cos(w);
    const double a0 = 1 + alpha;
    // The three b coefficients sum to zero, so a constant offset decays to nothing.
    const double b0 = (1 + cw) / 2 / a0, b1 = -(1 + cw) / a0, b2 = b0;
    const double a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float& s : signal) {
        const double x = s;
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        s = static_cast<float>(y);
    }
}

double peak_of(const std::vector<float>& signal) {
    float peak = 0;
    for (float x : signal) peak = std::max(peak, std::fabs(x));
    return peak;
}

double normalise_peak(std::vector<float>& signal, double peak_dbfs) {
    const double peak = peak_of(signal);
    // Silence or an empty signal stays as it is and reports 0 dB, which also avoids dividing by
    // zero.
    if (peak <= 0) return 0;
    // A peak of 0.5 with a target of 0 dBFS gives gain 2, reported as about 6.02 dB.
    const double gain = std::pow(10.0, peak_dbfs / 20) / peak;
    const float g = static_cast<float>(gain);
    for (float& x : signal) x *= g;
    return 20 * std::log10(gain);
}

trim_result find_trim(const std::vector<float>& signal, double threshold, size_t margin) {
    const size_t n = signal.size();
    size_t first = 0;
    while (first < n && std::fabs(signal[first]) <= threshold) ++first;
    if (first == n) return {0, n, true};
    // This scan needs no lower bound, because it stops at `first` at the latest.
    size_t last = n - 1;
    while (std::fabs(signal[last]) <= threshold) --last;
    const size_t start = first > margin ? first - margin : 0;
    // Capping the margin at n keeps the sum from wrapping when the margin is huge.
    const size_t end = std::min(n, last + 1 + std::min(margin, n));
    return {start, end - start, false};
}

namespace {

// A small deterministic generator (xorshift64*): uniform in [0, 1).
struct noise_source {
    // Must not be zero, or the shifts and xors would yield zero forever.
    uint64_t state = 0x9E3779B97F4A7C15u;
};

double noise_next(noise_source& noise) {
    uint64_t& state = noise.state;
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<double>((state * 0x2545F4914F6CDD1Du) >> 11) * 0x1.0p-53;
}

constexpr double step_12 = 16.0;       // one 12-bit level in 16-bit units
constexpr double lowest_level = -2048;
constexpr double highest_level = 2047;

}  // namespace

quantised quantise_12_bits(const std::vector<float>& signal, dither_mode mode) {
    quantised result;
    result.samples.resize(signal.size());
    noise_source noise;
    double error = 0;  // the last sample's quantisation error, for shaping
    for (size_t i = 0; i < signal.size(); ++i) {
        // In 12-bit levels.
        double wanted = std::isfinite(signal[i]) ? signal[i] * 32768.0 / step_12 : 0.0;
        // The error fed back is measured against this value before dither, so the dither noise is
        // shaped too.
        if (mode == DITHER_SHAPED) wanted -= error;
        double dithered = wanted;
        // The difference of two uniform values has a triangular spread within one level either
        // way, centred on zero.
        if (mode != DITHER_NONE) dithered += noise_next(noise) - noise_next(noise);
        double level = std::floor(dithered + 0.5);
        // Undithered, 1.0 becomes level 2048, which is limited to 2047 and counted; -1.0 fits
        // exactly.
        if (level > highest_level || level < lowest_level) {
            level = std::clamp(level, lowest_level, highest_level);
            ++result.clipped;
        }
        // Feeding back an error as large as a clip would ring on: limited.
        if (mode == DITHER_SHAPED) error = std::clamp(level - wanted, -1.5, 1.5);
        result.samples[i] = static_cast<int16_t>(level * step_12);
    }
    return result;
}
