// IMA ADPCM encoding with the standard index and step-size tables.
#include "adpcm_encoder.h"

adpcm_state encoder_state = {0, 0, 7};

namespace {

const int32_t index_adjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

const int32_t step_table[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

}  // namespace

void adpcm_reset() {
    encoder_state = {0, 0, 7};
}

int adpcm_encode_sample(int16_t sample) {
    adpcm_state& s = encoder_state;
    int32_t difference = sample - s.predicted_sample;
    int code = 0;
    if (difference < 0) {
        code = 8;
        difference = -difference;
    }
    int32_t trial = s.step_size;
    for (int mask = 4; mask != 0; mask >>= 1) {
        if (difference >= trial) {
            code |= mask;
            difference -= trial;
        }
        trial >>= 1;
    }
    // The decoder's step, built from shifts exactly as it rebuilds it.
    int32_t delta = s.step_size >> 3;
    if (code & 4) delta += s.step_size;
    if (code & 2) delta += s.step_size >> 1;
    if (code & 1) delta += s.step_size >> 2;
    if (code & 8) delta = -delta;
    s.predicted_sample += delta;
    if (s.predicted_sample > 32767) s.predicted_sample = 32767;
    if (s.predicted_sample < -32768) s.predicted_sample = -32768;
    s.step_index += index_adjust[code];
    if (s.step_index < 0) s.step_index = 0;
    if (s.step_index > 88) s.step_index = 88;
    s.step_size = step_table[s.step_index];
    return code;
}

uint8_t adpcm_encode_pair(int16_t earlier, int16_t later) {
    int first = adpcm_encode_sample(earlier);
    int second = adpcm_encode_sample(later);
    return static_cast<uint8_t>(first + 16 * second);
}
