// IMA ADPCM encoder: 16-bit samples to 4-bit codes, two codes per byte.
#pragma once
#include <cstdint>

// An encoder's state; a fresh one starts at prediction 0, step index 0.
struct adpcm_encoder {
    int32_t predicted_sample = 0;  // -32768 .. 32767
    int32_t step_index = 0;        // 0 .. 88
    int32_t step_size = 7;         // step-size table entry at step_index
};

// Encodes one sample and returns its 4-bit code (0..15).
int adpcm_encode_sample(adpcm_encoder& encoder, int16_t sample);
// Encodes two consecutive samples and packs them: earlier code in bits 0..3.
uint8_t adpcm_encode_pair(adpcm_encoder& encoder, int16_t earlier, int16_t later);
