// IMA ADPCM encoder: 16-bit samples to 4-bit codes, two codes per byte.
#pragma once
#include <cstdint>

struct adpcm_state {
    int32_t predicted_sample;  // -32768 .. 32767
    int32_t step_index;        // 0 .. 88
    int32_t step_size;         // step-size table entry at step_index
};

// The program's one encoder state.
extern adpcm_state encoder_state;

// Sets the state to its start values (0, 0, 7).
void adpcm_reset();
// Encodes one sample and returns its 4-bit code (0..15).
int adpcm_encode_sample(int16_t sample);
// Encodes two consecutive samples and packs them: earlier code in bits 0..3.
uint8_t adpcm_encode_pair(int16_t earlier, int16_t later);
