#include "sample_source.h"

#include <algorithm>

namespace {

const int32_t index_adjust[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int32_t step_table[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

int16_t adpcm_decode(sample_reader& r, int code) {
    const int32_t step = step_table[r.step_index];
    int32_t delta = step >> 3;
    if (code & 4) delta += step;
    if (code & 2) delta += step >> 1;
    if (code & 1) delta += step >> 2;
    if (code & 8) delta = -delta;
    r.predicted = std::clamp(r.predicted + delta, -32768, 32767);
    r.step_index = std::clamp(r.step_index + index_adjust[code], 0, 88);
    return static_cast<int16_t>(r.predicted);
}

}  // namespace

void sample_reader_start(sample_reader& reader, const segment& source) {
    reader = {&source, 0, 0, 0};
}

size_t sample_reader_read(sample_reader& reader, int16_t* out, size_t count) {
    const segment& s = *reader.source;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, s.length - reader.position));
    if (s.kind == SEGMENT_PCM) {
        const uint8_t* word = s.data + 2 * reader.position;
        for (size_t i = 0; i < n; ++i, word += 2) out[i] = pcm_word_sample(word);
    } else {
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = reader.position + i;
            const uint8_t byte = s.data[p / 2];
            out[i] = adpcm_decode(reader, p % 2 ? byte >> 4 : byte & 0x0F);
        }
    }
    reader.position += n;
    return n;
}
