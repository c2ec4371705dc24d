// The 8 kHz samples of a PCM or ADPCM segment, decoded block by block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "preview_model.h"

struct sample_reader {
    const segment* source;
    uint64_t position;  // samples delivered so far
    int32_t predicted;  // ADPCM decoder state
    int32_t step_index;
};

void sample_reader_start(sample_reader& reader, const segment& source);
// Delivers up to `count` further samples into `out`; returns how many.
size_t sample_reader_read(sample_reader& reader, int16_t* out, size_t count);

// The sample a PCM word plays: its 12 bits as a 16-bit value, low nibble 0.
inline int16_t pcm_word_sample(const uint8_t* word) {
    return static_cast<int16_t>(static_cast<uint16_t>((word[1] << 8) | (word[0] & 0xF0)));
}
