// The decompiler: a script that cuegen compiles back into the same image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image_file.h"
#include "text_sink.h"

// Sample data the script plays from a WAV file beside it: PCM words of the
// image, or decoded ADPCM samples.
struct side_wav {
    std::string name;              // as the script names it (no directory)
    const uint8_t* pcm_words;      // null when `samples` holds the sound
    uint32_t pcm_count;            // words at pcm_words
    std::vector<int16_t> samples;  // 8000 Hz mono
};

struct decompiled_script {
    std::string text;
    std::vector<side_wav> wavs;
};

// Builds the script for `image` (read from `image_name`); WAV files are named
// `wav_stem`_1.wav, ... False, with `error`, when no script can give back
// the image's bytes.
bool decompile(const loaded_image& image, const std::string& image_name, const std::string& script_name,
               const std::string& wav_stem, decompiled_script& script, std::string& error);
