// The chip's PCM word: how a 16-bit sample is stored for playback as PCM.
#pragma once

#include <cstdint>

// The sample's top 12 bits with the play-PCM command code (0xE) in the low
// nibble, low byte first.
inline void put_pcm_word(uint8_t* out, int16_t sample) {
    const uint16_t bits = static_cast<uint16_t>(sample);
    out[0] = static_cast<uint8_t>((bits & 0xF0) | 0x0E);
    out[1] = static_cast<uint8_t>(bits >> 8);
}
