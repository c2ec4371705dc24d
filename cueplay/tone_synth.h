// Band-limited square waves: each tone is the sum of its odd harmonics below
// half the output rate, read from a one-period table with continuous phase.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct tone_synth {
    uint32_t rate = 8000;
    double phase = 0;  // cycles, 0 <= phase < 1, carried from tone to tone
    std::map<uint32_t, std::vector<float>> tables;  // by harmonic count
};

void tone_synth_start(tone_synth& synth, uint32_t rate);
// Writes `count` samples of tone `tone` at `volume` (0..15) into `out`:
// amplitude volume ÷ 15 × 16384.
void tone_synth_render(tone_synth& synth, uint16_t tone, uint8_t volume, int16_t* out, size_t count);
