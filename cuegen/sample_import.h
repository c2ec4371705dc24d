// Sample import: WAV files emitted as PCM words or ADPCM data into the
// memory image (whose storage, budget and phrases are in memory_image).
#pragma once
#include <cstdint>

struct compilation;

enum sample_mode {
    SAMPLE_PCM = 0,
    SAMPLE_ADPCM = 1,
};

// Reads a WAV file (found along the search path of `unit`) and appends it,
// scaled by `gain` decibels, to the image of `unit`
// in the given mode; every diagnostic carries the statement's
// position `file_name`/`line`.
void emit_samples(compilation& unit, const char* file_name, long line, const char* wav_name, int mode, int32_t gain);
// Multiplies a sample by the gain factor, clipping to 16 bits and truncating toward zero.
int16_t scale_sample(int32_t sample, double gain_factor);
