// The standard IMA ADPCM tables, shared by the encoder and the decoder.
#pragma once
#include <cstdint>

// Change of the step index after each 4-bit code.
inline constexpr int32_t adpcm_index_adjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

// Step size at each step index 0..88.
inline constexpr int32_t adpcm_step_table[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// The signed difference a code adds to the prediction at a step size, built
// from shifts as the decoder builds it.
inline int32_t adpcm_delta(int32_t step_size, int code) {
    int32_t delta = step_size >> 3;
    if (code & 4) delta += step_size;
    if (code & 2) delta += step_size >> 1;
    if (code & 1) delta += step_size >> 2;
    return (code & 8) ? -delta : delta;
}
