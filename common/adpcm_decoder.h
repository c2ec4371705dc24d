// IMA ADPCM decoder: 4-bit codes back to 16-bit samples.
#pragma once
#include <cstddef>
#include <cstdint>

// A decoder's state; a fresh one starts at prediction 0, step index 0.
struct adpcm_decoder {
    int32_t predicted_sample = 0;  // -32768 .. 32767
    int32_t step_index = 0;        // 0 .. 88
};

// Decodes one 4-bit code (0..15) and returns the sample.
int16_t adpcm_decode_sample(adpcm_decoder& decoder, int code);
// Decodes `count` bytes into 2 * count samples, the low nibble of each byte first.
void adpcm_decode_bytes(adpcm_decoder& decoder, const uint8_t* bytes, size_t count, int16_t* samples);
