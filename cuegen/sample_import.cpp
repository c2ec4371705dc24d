// Sample playback data: reads a WAV file, scales it and appends it to the
// image as PCM words or as an ADPCM command with its packed codes.
#include "sample_import.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "adpcm_encoder.h"
#include "byte_order.h"
#include "chip_commands.h"
#include "compilation.h"
#include "diagnostics.h"
#include "memory_image.h"
#include "search_path.h"
#include "wav_host.h"
#include "wav_reader.h"

namespace {

// Samples decoded per read from the WAV stream.
constexpr size_t sample_block = 4096;
// Bytes of mono PCM data read straight into the image per step (small
// enough to be turned into PCM words while still in the cache).
constexpr size_t raw_block = 256 * 1024;

// Appends the PCM word of each sample (low nibble replaced by the command code).
void append_pcm(uint8_t* out, const int16_t* samples, size_t count, double gain_factor) {
    for (size_t i = 0; i < count; ++i) {
        put_pcm_word(out + 2 * i, scale_sample(samples[i], gain_factor));
    }
}

// Turns little-endian samples, read into the image as stored, into PCM words
// in place. Unity gain leaves the sample value as it is, so only the low
// nibble changes then.
void convert_pcm_in_place(uint8_t* bytes, size_t count, double gain_factor) {
    if (gain_factor == 1.0) {
        for (size_t i = 0; i < count; ++i) bytes[2 * i] = static_cast<uint8_t>((bytes[2 * i] & 0xF0) | CMD_PLAYPCM);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        put_pcm_word(bytes + 2 * i, scale_sample(load_le16_signed(bytes + 2 * i), gain_factor));
    }
}

// Mono PCM: the data is read in large blocks straight into the image and converted there.
void append_mono_pcm(wav_stream& stream, uint8_t* out, uint32_t count, double gain_factor) {
    for (uint32_t done = 0; done < count;) {
        const uint32_t step = count - done < raw_block ? count - done : static_cast<uint32_t>(raw_block);
        read_raw_bytes(stream, out + done, step);
        convert_pcm_in_place(out + done, step / 2, gain_factor);
        done += step;
    }
}

// Encodes sample pairs, earlier code in the low nibble.
void append_adpcm(adpcm_encoder& encoder, uint8_t* out, const int16_t* samples, size_t pairs, double gain_factor) {
    for (size_t i = 0; i < pairs; ++i) {
        out[i] = adpcm_encode_pair(encoder, scale_sample(samples[2 * i], gain_factor),
                                   scale_sample(samples[2 * i + 1], gain_factor));
    }
}

// Emits the ADPCM command with its data byte count (two or three bytes wide).
void emit_adpcm_header(memory_image& image, const char* file_name, long line, uint32_t count) {
    int bytes[4] = {CMD_PLAYADPCM, static_cast<int>(count & 0xFF), static_cast<int>((count >> 8) & 0xFF),
                    static_cast<int>((count >> 16) & 0xFF)};
    // The configuration was checked before the WAV file was opened.
    emit_command_configured(image, file_name, line,
                            static_cast<int>(adpcm_header_length(address_bytes(image))), bytes);
}

}  // namespace

int16_t scale_sample(int32_t sample, double gain_factor) {
    double x = sample * gain_factor;
    if (x > 32767.0) return 32767;
    if (x < -32768.0) return -32768;
    if (std::isnan(x)) return 0;  // a silent sample under an infinite gain stays silent
    return static_cast<int16_t>(x);
}

void emit_samples(compilation& unit, const char* file_name, long line, const char* wav_name, int mode, int32_t gain) {
    const double gain_factor = std::pow(10.0, gain / 20.0);
    check_memory_config(unit.image, file_name, line);

    std::unique_ptr<FILE, file_closer> file(open_on_search_path(unit.search_path, unit.files, file_name, line, wav_name, "rb"));
    wav_statement_position position{file_name, line};
    const wav_host host = make_wav_host(&position);
    wav_stream stream;
    wav_stream_open(stream, file.get(), wav_name, &host);
    const wav_header header = read_wav_header(stream);
    const uint32_t mono_bytes = header.data_length / header.channel_count;  // never 0 channels

    uint32_t count;  // image bytes of the samples
    if (mode == SAMPLE_PCM) {
        count = mono_bytes & ~1u;
    } else if (mode == SAMPLE_ADPCM) {
        count = mono_bytes / 4;
        emit_adpcm_header(unit.image, file_name, line, count);
    } else {
        internal_error();
    }

    if (exceeds_budget(unit.image, 0, count)) image_too_large(unit.image, wav_name);
    uint8_t* out = append_sample_bytes(unit.image, count);

    int16_t samples[sample_block];
    adpcm_encoder encoder;  // each sound starts from a fresh encoder
    uint64_t remaining = mode == SAMPLE_PCM ? count / 2 : uint64_t{count} * 2;  // samples to read
    if (mode == SAMPLE_PCM && header.channel_count == 1) {
        append_mono_pcm(stream, out, count, gain_factor);
        remaining = 0;
    }
    while (remaining != 0) {
        size_t n = remaining < sample_block ? static_cast<size_t>(remaining) : sample_block;
        read_mono_samples(stream, header.channel_count, samples, n);
        if (mode == SAMPLE_PCM) {
            append_pcm(out, samples, n, gain_factor);
            out += 2 * n;
        } else {
            append_adpcm(encoder, out, samples, n / 2, gain_factor);
            out += n / 2;
        }
        remaining -= n;
    }
    wav_stream_detach(stream);

    if (std::fclose(file.release()) != 0)
        fatal_error(ERR_UNEXPECTED_EOF, file_name, line, wav_name);
}
