// IMA ADPCM encoding with lookahead: each code is chosen by what it does to
// the error over the next samples, not only to the current one. The codes are
// ordinary IMA ADPCM codes, so every standard decoder plays them; only the
// choice differs from the plain encoder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int highest_search_level = 32;

struct adpcm_encoding {
    std::vector<uint8_t> bytes;          // two codes a byte, the earlier in bits 0..3
    std::vector<int16_t> reconstruction; // what a decoder makes of the bytes
};

// Encodes floor(count / 2) * 2 samples (an odd last one is dropped, as the
// compiler drops it) from a fresh state. `level` 0 is the plain encoder,
// which quantises each difference on its own; a level N of 1 or more tries
// every code for each sample and scores it by the squared error over that
// sample and the N - 1 after it, those encoded plainly.
adpcm_encoding adpcm_search_encode(const int16_t* target, size_t count, int level);
