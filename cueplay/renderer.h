// Phrases to sound: tones synthesised and sample data resampled at the output
// rate, each phrase's segments placed at round(ticks × rate ÷ 8000).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "preview_model.h"

// Where rendered samples go, a block at a time.
struct sample_sink {
    // False stops the rendering (the sink keeps its own reason).
    bool (*write)(void* context, const int16_t* samples, size_t count);
    void* context;
};

struct render_settings {
    uint32_t rate = chip_rate;  // output samples per second
    uint32_t gap_ms = 500;      // silence between two phrases
};

// The number of samples render_phrases delivers.
uint64_t rendered_length(const std::vector<phrase_timeline>& phrases, const render_settings& settings);

// Renders the phrases in order with the gap between two of them. False when
// the sink refused a block or the resampler failed (then `error` says why,
// empty for the sink).
bool render_phrases(const std::vector<phrase_timeline>& phrases, const render_settings& settings,
                    const sample_sink& sink, std::string& error);
