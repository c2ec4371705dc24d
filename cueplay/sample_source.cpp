/*
 * Delivers a segment's samples in order, block by block: each read resumes where the last stopped
 * and carries the ADPCM decoder state along, until a read returns 0 at the segment's end.
 */
#include "sample_source.h"

#include <algorithm>

#include "chip_encoding.h"

void sample_reader_start(sample_reader& reader, const segment& source) {
    reader = {&source, 0, {}};
}

size_t sample_reader_read(sample_reader& reader, int16_t* out, size_t count) {
    const segment& s = *reader.source;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, s.length - reader.position));
    if (s.kind == SEGMENT_PCM) {
        const uint8_t* word = s.data + 2 * reader.position;
        for (size_t i = 0; i < n; ++i, word += 2) out[i] = pcm_word_sample(word);
    } else {
        // Two codes per byte, the earlier sample in the low nibble.
        for (size_t i = 0; i < n; ++i) {
            // Reads may stop inside a byte: after 3 samples the next starts at p = 3, the high
            // nibble of byte 1.
            const uint64_t p = reader.position + i;
            const uint8_t byte = s.data[p / 2];
            out[i] = adpcm_decode_sample(reader.decoder, p % 2 ? byte >> 4 : byte & 0x0F);
        }
    }
    reader.position += n;
    return n;
}
