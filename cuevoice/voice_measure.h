// What the chip makes of a conditioned sound: its bytes as PCM and as ADPCM,
// and the signal-to-noise ratio of each against the conditioned signal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adpcm_search.h"

// 10 log10 of the reference's energy over the energy of the difference,
// with the reference at 1.0 = 32768. Infinite when they are equal, NaN when
// the reference is silent or empty.
double snr_db(const float* reference, const int16_t* decoded, size_t count);

// The bytes of a sound of `samples` samples: one PCM word (2 bytes) each;
// or one ADPCM command (code and a count of 2 or 3 bytes) and one byte per
// two samples, an odd last sample dropped.
inline uint64_t pcm_bytes(uint64_t samples) { return 2 * samples; }
inline uint64_t adpcm_bytes(uint64_t samples, int address_width) {
    return 1 + static_cast<uint64_t>(address_width / 8) + samples / 2;
}

struct adpcm_result {
    int level = 0;
    adpcm_encoding encoding;
    double snr_db = 0;  // of the bytes decoded by the standard decoder
};

// Encodes `input` at `level` and measures the standard decoder's output
// against `reference`.
adpcm_result measure_adpcm(const int16_t* input, const float* reference, size_t count, int level);

// The search levels tried when the budget leaves the level open.
inline constexpr int budget_levels[] = {0, 2, 4, 8, 16};

enum budget_kind { BUDGET_PCM, BUDGET_ADPCM, BUDGET_TOO_SMALL };

struct budget_choice {
    budget_kind kind = BUDGET_TOO_SMALL;
    uint64_t needed = 0;  // bytes of the choice, or of ADPCM when nothing fits
    uint64_t over = 0;    // bytes beyond the budget when nothing fits
};

// PCM when it fits (the better sound), else ADPCM when it fits.
budget_choice choose_for_budget(uint64_t budget, uint64_t pcm, uint64_t adpcm);
