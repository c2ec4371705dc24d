// The 8 kHz samples of a PCM or ADPCM segment, decoded block by block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "adpcm_decoder.h"
#include "preview_model.h"

struct sample_reader {
    const segment* source;
    uint64_t position;      // samples delivered so far
    adpcm_decoder decoder;  // fresh for each ADPCM command
};

void sample_reader_start(sample_reader& reader, const segment& source);
// Delivers up to `count` further samples into `out`; returns how many.
size_t sample_reader_read(sample_reader& reader, int16_t* out, size_t count);
