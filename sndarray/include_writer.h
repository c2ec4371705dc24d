// The C include text of the converter: header, declaration and array values.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "adpcm_encoder.h"
#include "converter_options.h"
#include "wav_reader.h"

// The five array encodings, in the order their flags are tested.
enum sample_encoding {
    ENCODING_PCM12_COMMAND,  // 12-bit PCM words with the play-PCM command nibble
    ENCODING_PCM8,
    ENCODING_PCM12_PACKED,
    ENCODING_PCM16,
    ENCODING_ADPCM,
};

// The encoding that the options select.
sample_encoding chosen_encoding(const converter_options& options);

// Builds the bytes of one pair of samples in `out`, with the big-endian
// exchange applied; returns how many (1 to 4). ADPCM advances `encoder`.
int sample_group(adpcm_encoder& encoder, sample_encoding encoding, bool big_endian, int16_t first, int16_t second,
                 uint8_t out[4]);

// Formats array bytes as "0xHH" values, eight to a line; `column` carries the
// values already on the current line between calls (0 before the first value).
// `out` needs room for 10 characters per byte. Returns the characters written.
size_t format_values(const uint8_t* bytes, size_t count, int& column, char* out);

// Writes the whole include text that `options` ask for, for the samples of
// `input` (standing at the first data byte; `byte_count` bytes of mono
// stream), and returns the number of array bytes written. Write failures end
// the run with error 15.
long write_include_file(const converter_options& options, wav_stream& input, uint16_t channel_count, FILE* output,
                        uint32_t byte_count);
