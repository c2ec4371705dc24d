// Include text writer: pairs of samples to encoded bytes to hexadecimal values,
// built in large blocks.
#include "include_writer.h"

#include <array>
#include <cstring>
#include <vector>

#include "adpcm_encoder.h"
#include "byte_order.h"
#include "chip_encoding.h"
#include "converter_errors.h"

namespace {

// Samples read per block; even, so that only the last block can end a pair early.
constexpr size_t samples_per_block = 16384;
// Longest text of one value: ",\n    0xHH".
constexpr size_t max_value_chars = 10;

// "0xHH" for every byte value.
constexpr std::array<std::array<char, 4>, 256> make_hex_tokens() {
    std::array<std::array<char, 4>, 256> tokens{};
    for (int value = 0; value < 256; ++value) tokens[value] = {'0', 'x', hex_pairs[value][0], hex_pairs[value][1]};
    return tokens;
}
constexpr auto hex_tokens = make_hex_tokens();

// "0xHH," for every byte value, padded to eight characters so that a value
// goes out in one word; the padding is overwritten by what follows.
constexpr std::array<std::array<char, 8>, 256> make_value_words() {
    std::array<std::array<char, 8>, 256> words{};
    for (int value = 0; value < 256; ++value) {
        for (int i = 0; i < 4; ++i) words[value][i] = hex_tokens[value][i];
        words[value][4] = ',';
    }
    return words;
}
constexpr auto value_words = make_value_words();

// Encoded bytes of one pair, little-endian, in `out`; returns the count.
inline int group_bytes(adpcm_encoder& encoder, sample_encoding encoding, int16_t first, int16_t second, uint8_t* out) {
    const uint16_t a = static_cast<uint16_t>(first), b = static_cast<uint16_t>(second);
    switch (encoding) {
    case ENCODING_PCM12_COMMAND:
        put_pcm_word(out, first);
        put_pcm_word(out + 2, second);
        return 4;
    case ENCODING_PCM8:
        out[0] = static_cast<uint8_t>(a >> 8);
        out[1] = static_cast<uint8_t>(b >> 8);
        return 2;
    case ENCODING_PCM12_PACKED: {
        const unsigned high = a >> 4, low = b >> 4;  // the two 12-bit values
        out[0] = static_cast<uint8_t>(high & 0xFF);
        out[1] = static_cast<uint8_t>((high >> 8) | ((low & 0x0F) << 4));
        out[2] = static_cast<uint8_t>(low >> 4);
        return 3;
    }
    case ENCODING_PCM16:
        out[0] = static_cast<uint8_t>(a & 0xFF);
        out[1] = static_cast<uint8_t>(a >> 8);
        out[2] = static_cast<uint8_t>(b & 0xFF);
        out[3] = static_cast<uint8_t>(b >> 8);
        return 4;
    case ENCODING_ADPCM:
        out[0] = adpcm_encode_pair(encoder, first, second);
        return 1;
    }
    return 0;
}

// Big-endian form of a group: each 16-bit half exchanges its bytes; the packed
// group's lone third byte keeps its place.
inline void exchange_bytes(uint8_t* group, int length) {
    std::swap(group[0], group[1]);
    if (length == 4) std::swap(group[2], group[3]);
}

// Encodes `pair_count` pairs of `samples` into `out`; returns the byte count.
template <sample_encoding encoding, bool big_endian>
size_t encode_pairs_as(adpcm_encoder& encoder, const int16_t* samples, size_t pair_count, uint8_t* out) {
    uint8_t* p = out;
    for (size_t i = 0; i < pair_count; ++i) {
        int length = group_bytes(encoder, encoding, samples[2 * i], samples[2 * i + 1], p);
        if (big_endian) exchange_bytes(p, length);
        p += length;
    }
    return static_cast<size_t>(p - out);
}

// Picks the specialised loop for the encoding and byte order.
size_t encode_pairs(adpcm_encoder& encoder, sample_encoding encoding, bool big_endian, const int16_t* samples,
                    size_t pair_count, uint8_t* out) {
    switch (encoding) {
    case ENCODING_PCM12_COMMAND:
        return big_endian ? encode_pairs_as<ENCODING_PCM12_COMMAND, true>(encoder, samples, pair_count, out)
                          : encode_pairs_as<ENCODING_PCM12_COMMAND, false>(encoder, samples, pair_count, out);
    case ENCODING_PCM8:
        return encode_pairs_as<ENCODING_PCM8, false>(encoder, samples, pair_count, out);
    case ENCODING_PCM12_PACKED:
        return big_endian ? encode_pairs_as<ENCODING_PCM12_PACKED, true>(encoder, samples, pair_count, out)
                          : encode_pairs_as<ENCODING_PCM12_PACKED, false>(encoder, samples, pair_count, out);
    case ENCODING_PCM16:
        return big_endian ? encode_pairs_as<ENCODING_PCM16, true>(encoder, samples, pair_count, out)
                          : encode_pairs_as<ENCODING_PCM16, false>(encoder, samples, pair_count, out);
    case ENCODING_ADPCM:
        return encode_pairs_as<ENCODING_ADPCM, false>(encoder, samples, pair_count, out);
    }
    return 0;
}

// Description of the encoding in the header comment.
const char* encoding_description(sample_encoding encoding) {
    switch (encoding) {
    case ENCODING_PCM12_COMMAND: return "12-bit PCM samples with embedded SV4120 Play PCM commands";
    case ENCODING_PCM8: return "8-bit PCM samples";
    case ENCODING_PCM12_PACKED: return "Packed 12-bit PCM samples";
    case ENCODING_PCM16: return "16-bit PCM samples";
    case ENCODING_ADPCM: return "ADPCM samples (two samples per byte)";
    }
    return "";
}

// Writes a block of text; a short write ends the run with error 15.
void write_text(const converter_options& options, const char* text, size_t length, FILE* output) {
    if (length != 0 && std::fwrite(text, 1, length, output) != length)
        converter_error(SND_ERR_WRITE, options.output_name);
}

// Writes the comment header and the opening of the declaration.
void write_header(const converter_options& options, sample_encoding encoding, FILE* output) {
    int written = std::fprintf(output, "//\n// Generated by %s from input \"%s\"\n// Format: %s", program_name,
                               options.input_name, encoding_description(encoding));
    if (written >= 0 && encoding != ENCODING_PCM8 && encoding != ENCODING_ADPCM)
        written = std::fprintf(output, ", %s", options.flag_big_endian ? "big-endian" : "little-endian");
    if (written >= 0)
        written = std::fprintf(output, "\n//\n%s %s[] = {\n    ", options.element_type, options.variable_name);
    if (written < 0) converter_error(SND_ERR_WRITE, options.output_name);
}

}  // namespace

sample_encoding chosen_encoding(const converter_options& options) {
    if (options.flag_pcm12_command) return ENCODING_PCM12_COMMAND;
    if (options.flag_pcm8) return ENCODING_PCM8;
    if (options.flag_pcm12_packed) return ENCODING_PCM12_PACKED;
    if (options.flag_pcm16) return ENCODING_PCM16;
    return ENCODING_ADPCM;
}

int sample_group(adpcm_encoder& encoder, sample_encoding encoding, bool big_endian, int16_t first, int16_t second,
                 uint8_t out[4]) {
    const int16_t pair[2] = {first, second};
    return static_cast<int>(encode_pairs(encoder, encoding, big_endian, pair, 1, out));
}

size_t format_values(const uint8_t* bytes, size_t count, int& column, char* out) {
    char* p = out;
    for (size_t i = 0; i < count; ++i) {
        if (column == 8 && count - i >= 8) {
            // A whole line at once: its break, then eight values (the last one's comma is dropped).
            std::memcpy(p, ",\n    ", 6);
            p += 6;
            for (size_t k = 0; k < 8; ++k, p += 5) std::memcpy(p, value_words[bytes[i + k]].data(), 8);
            --p;
            i += 7;
            continue;
        }
        if (column == 8) {
            std::memcpy(p, ",\n    ", 6);
            p += 6;
            column = 0;
        } else if (column != 0) {
            *p++ = ',';
        }
        std::memcpy(p, hex_tokens[bytes[i]].data(), 4);
        p += 4;
        ++column;
    }
    return static_cast<size_t>(p - out);
}

long write_include_file(const converter_options& options, wav_stream& input, uint16_t channel_count, FILE* output,
                        uint32_t byte_count) {
    const sample_encoding encoding = chosen_encoding(options);
    const bool big_endian = options.flag_big_endian;
    write_header(options, encoding, output);
    adpcm_encoder encoder;  // the sound starts from a fresh encoder

    // One spare sample slot repeats an odd last sample to complete its pair.
    std::vector<int16_t> samples(samples_per_block + 1);
    std::vector<uint8_t> bytes((samples_per_block / 2 + 1) * 4);
    std::vector<char> text(bytes.size() * max_value_chars);
    long total = 0;
    int column = 0;
    for (uint32_t remaining = byte_count / 2; remaining > 0;) {
        size_t count = remaining < samples_per_block ? remaining : samples_per_block;
        const size_t got = read_available_mono_samples(input, channel_count, samples.data(), count);
        const bool truncated = got < count;
        remaining -= static_cast<uint32_t>(count);
        if (truncated) {
            count = got - got % 2;  // the pairs completed before the failed read are still written
        } else if (count % 2 != 0) {
            samples[count] = samples[count - 1];
            ++count;
        }
        size_t length = encode_pairs(encoder, encoding, big_endian, samples.data(), count / 2, bytes.data());
        total += static_cast<long>(length);
        write_text(options, text.data(), format_values(bytes.data(), length, column, text.data()), output);
        if (truncated) report_wav_truncated(input);
    }
    write_text(options, "\n};\n", 4, output);
    return total;
}
