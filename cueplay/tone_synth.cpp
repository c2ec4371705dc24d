#include "tone_synth.h"

#include <cmath>
#include <numbers>

#include "preview_model.h"

namespace {

constexpr uint32_t table_size = 4096;    // points per period
constexpr uint32_t harmonic_limit = 128; // odd harmonics at most: 16+ points per period of the highest

// How many odd harmonics of `frequency` lie below half the rate.
uint32_t harmonic_count(double frequency, uint32_t rate) {
    const double nyquist = rate / 2.0;
    uint32_t count = 0;
    while (count < harmonic_limit && (2 * count + 1) * frequency < nyquist) ++count;
    return count;
}

// One period of a square wave of amplitude 1 with `count` odd harmonics, plus
// the first point again at the end for interpolation.
std::vector<float> build_table(uint32_t count) {
    std::vector<double> sine(table_size);
    for (uint32_t i = 0; i < table_size; ++i) sine[i] = std::sin(2 * std::numbers::pi * i / table_size);
    std::vector<float> table(table_size + 1);
    for (uint32_t i = 0; i < table_size; ++i) {
        double sum = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t harmonic = 2 * k + 1;
            sum += sine[(uint64_t{harmonic} * i) % table_size] / harmonic;
        }
        table[i] = static_cast<float>(4 / std::numbers::pi * sum);
    }
    table[table_size] = table[0];
    return table;
}

}  // namespace

void tone_synth_start(tone_synth& synth, uint32_t rate) {
    synth.rate = rate;
    synth.phase = 0;
    synth.tables.clear();
}

void tone_synth_render(tone_synth& synth, uint16_t tone, uint8_t volume, int16_t* out, size_t count) {
    const double frequency = tone_frequency(tone);
    const uint32_t harmonics = harmonic_count(frequency, synth.rate);
    const double step = frequency / synth.rate;
    if (harmonics == 0) {  // above half the rate: nothing to hear, time and phase still run
        for (size_t i = 0; i < count; ++i) out[i] = 0;
        synth.phase = std::fmod(synth.phase + step * count, 1.0);
        return;
    }
    auto found = synth.tables.find(harmonics);
    if (found == synth.tables.end()) found = synth.tables.emplace(harmonics, build_table(harmonics)).first;
    const float* table = found->second.data();
    const double amplitude = volume / 15.0 * 16384;
    double phase = synth.phase;
    for (size_t i = 0; i < count; ++i) {
        const double position = phase * table_size;
        const uint32_t index = static_cast<uint32_t>(position);
        const double fraction = position - index;
        const double value = table[index] + (table[index + 1] - table[index]) * fraction;
        out[i] = static_cast<int16_t>(std::lround(value * amplitude));
        phase += step;
        if (phase >= 1) phase -= 1;
    }
    synth.phase = phase;
}
