// Sample import: WAV files emitted as PCM words or ADPCM data into the
// memory image (whose storage, budget and phrases are in memory_image).
#pragma once
#include <cstdint>

struct memory_image;
struct syntax_node;

enum sample_mode {
    SAMPLE_PCM = 0,
    SAMPLE_ADPCM = 1,
};

// Reads a WAV file and appends it, scaled by `gain` decibels, to `image`
// in the given mode; every diagnostic carries the statement's position.
void emit_samples(memory_image& image, const syntax_node* statement, const char* wav_name, int mode, int32_t gain);
// Multiplies a sample by the gain factor, clipping to 16 bits and truncating toward zero.
int16_t scale_sample(int32_t sample, double gain_factor);
