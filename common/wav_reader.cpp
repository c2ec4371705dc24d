// WAV input: chunk search, header validation and channel averaging, read
// through the stream's block buffer.
#include "wav_reader.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "byte_order.h"

namespace {

// Hands a fatal failure to the host, which ends the run.
[[noreturn]] void fail(const wav_stream& stream, wav_failure kind, uint32_t value) {
    stream.host->report(stream.host->context, kind, value, stream.name);
    std::abort();  // a host that returns from a fatal failure is a program fault
}

// Bytes read into the buffer but not yet consumed.
size_t buffered(const wav_stream& stream) {
    return stream.length - stream.position;
}

// Keeps the unread bytes at the front of the buffer and fills the rest from the file.
void refill(wav_stream& stream) {
    size_t left = buffered(stream);
    std::memmove(stream.buffer, stream.buffer + stream.position, left);
    stream.position = 0;
    stream.length = left + std::fread(stream.buffer + left, 1, wav_block_size - left, stream.file);
}

// Makes `count` bytes (at most the block size) readable at the position, or fails.
void need(wav_stream& stream, size_t count) {
    if (buffered(stream) >= count) return;
    refill(stream);
    if (buffered(stream) < count) fail(stream, WAV_TRUNCATED, 0);
}

uint16_t take_u16(wav_stream& stream) {
    need(stream, 2);
    const unsigned char* p = stream.buffer + stream.position;
    stream.position += 2;
    return load_le16(p);
}

uint32_t take_u32(wav_stream& stream) {
    need(stream, 4);
    const unsigned char* p = stream.buffer + stream.position;
    stream.position += 4;
    return load_le32(p);
}

// Reads four bytes and tells whether they equal `identifier`.
bool take_identifier(wav_stream& stream, const char identifier[4]) {
    need(stream, 4);
    bool same = std::memcmp(stream.buffer + stream.position, identifier, 4) == 0;
    stream.position += 4;
    return same;
}

// Moves the read position by a signed distance: inside the buffer when the
// target is there, otherwise by seeking the file (past the end is allowed and
// shows up at the next read).
void move(wav_stream& stream, int64_t distance) {
    int64_t ahead = static_cast<int64_t>(buffered(stream));
    if (distance <= ahead && distance >= -static_cast<int64_t>(stream.position)) {
        stream.position = static_cast<size_t>(static_cast<int64_t>(stream.position) + distance);
        return;
    }
    // The file stands `ahead` bytes beyond the logical position.
    int64_t remaining = distance - ahead;
    stream.position = 0;
    stream.length = 0;
    while (remaining != 0) {
        long step = remaining > LONG_MAX ? LONG_MAX : remaining < -LONG_MAX ? -LONG_MAX : static_cast<long>(remaining);
        if (std::fseek(stream.file, step, SEEK_CUR) != 0) fail(stream, WAV_TRUNCATED, 0);
        remaining -= step;
    }
}

// Sums one frame value by value, refilling as needed (frames may exceed the buffer).
int16_t read_frame_slowly(wav_stream& stream, uint16_t channel_count) {
    int32_t sum = 0;  // at most 65535 values of 16 bits: fits in 32 bits
    for (uint32_t c = 0; c < channel_count; ++c) sum += static_cast<int16_t>(take_u16(stream));
    return static_cast<int16_t>(sum / channel_count);
}

// The extensible layout's format tag, and the sub-format that makes it plain PCM.
constexpr uint16_t extensible_tag = 0xFFFE;
constexpr unsigned char pcm_subformat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                             0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// With the stream just after an extensible format tag: true when the fmt
// chunk holds the whole extension and the PCM sub-format, with the valid bits
// per sample in `valid_bits`. Such a file is read as plain PCM of its own
// depth. Only looks ahead; a chunk cut short is simply not PCM.
bool extensible_pcm(wav_stream& stream, uint32_t fmt_size, uint16_t& valid_bits) {
    constexpr size_t extension_end = 40 - 2;  // bytes after the tag up to the sub-format's end
    if (fmt_size < 40) return false;
    if (buffered(stream) < extension_end) refill(stream);
    if (buffered(stream) < extension_end) return false;
    const unsigned char* after_tag = stream.buffer + stream.position;
    valid_bits = load_le16(after_tag + 16);
    return std::memcmp(after_tag + 22, pcm_subformat, 16) == 0;
}

}  // namespace

void wav_stream_open(wav_stream& stream, FILE* file, const char* name, const wav_host* host) {
    stream.file = file;
    stream.name = name;
    stream.host = host;
    stream.position = 0;
    stream.length = 0;
}

void wav_stream_detach(wav_stream& stream) {
    stream.file = nullptr;
    stream.position = 0;
    stream.length = 0;
}

void find_chunk(wav_stream& stream, const char identifier[4]) {
    // Every step consumes at least eight bytes, so the search ends at the file's end.
    while (!take_identifier(stream, identifier)) move(stream, take_u32(stream));
}

wav_header read_wav_header(wav_stream& stream) {
    find_chunk(stream, "RIFF");
    take_u32(stream);  // the RIFF size is not validated
    if (!take_identifier(stream, "WAVE")) fail(stream, WAV_NOT_WAVE, 0);
    find_chunk(stream, "fmt ");
    uint32_t fmt_size = take_u32(stream);
    uint16_t tag = take_u16(stream);
    uint16_t valid_bits = 0;  // an extensible file's valid bits per sample; 0: all
    if (tag != 1 && !(tag == extensible_tag && extensible_pcm(stream, fmt_size, valid_bits)))
        fail(stream, WAV_NOT_PCM, 0);
    wav_header header;
    header.channel_count = take_u16(stream);
    if (header.channel_count == 0) fail(stream, WAV_NO_CHANNELS, 0);
    if (header.channel_count != 1 && stream.host->warn_on_channels)
        stream.host->report(stream.host->context, WAV_MERGING_CHANNELS, header.channel_count, stream.name);
    uint32_t rate = take_u32(stream);
    if (rate != 8000) fail(stream, WAV_BAD_RATE, rate);
    take_u32(stream);  // byte rate
    take_u16(stream);  // block alignment
    uint16_t bits = take_u16(stream);
    // A 16-bit container with fewer valid bits holds sound of that depth, as
    // a plain file that says so.
    if (bits == 16 && valid_bits != 0) bits = valid_bits;
    if (bits != 16) fail(stream, WAV_BAD_BITS, bits);
    // Extension bytes are skipped; a chunk shorter than 16 bytes moves back.
    move(stream, static_cast<int64_t>(fmt_size) - 16);
    find_chunk(stream, "data");
    header.data_length = take_u32(stream);
    return header;
}

int16_t read_mono_sample(wav_stream& stream, uint16_t channel_count) {
    if (channel_count == 0) fail(stream, WAV_NO_CHANNELS, 0);
    return read_frame_slowly(stream, channel_count);
}

void read_mono_samples(wav_stream& stream, uint16_t channel_count, int16_t* out, size_t count) {
    if (read_available_mono_samples(stream, channel_count, out, count) < count) fail(stream, WAV_TRUNCATED, 0);
}

void report_wav_truncated(const wav_stream& stream) {
    fail(stream, WAV_TRUNCATED, 0);
}

size_t read_available_mono_samples(wav_stream& stream, uint16_t channel_count, int16_t* out, size_t count) {
    if (channel_count == 0) fail(stream, WAV_NO_CHANNELS, 0);
    const size_t frame_bytes = 2 * static_cast<size_t>(channel_count);
    const size_t wanted = count;
    while (count != 0) {
        size_t frames = buffered(stream) / frame_bytes;
        if (frames == 0 && frame_bytes <= wav_block_size) {
            // A frame straddles the buffer's end.
            refill(stream);
            if (buffered(stream) < frame_bytes) break;  // the file ends inside this frame
            continue;
        }
        if (frames == 0) {
            // A frame larger than the buffer is read value by value.
            *out++ = read_frame_slowly(stream, channel_count);
            --count;
            continue;
        }
        if (frames > count) frames = count;
        const unsigned char* p = stream.buffer + stream.position;
        if (channel_count == 1) {
            for (size_t i = 0; i < frames; ++i, p += 2) out[i] = load_le16_signed(p);
        } else {
            for (size_t i = 0; i < frames; ++i) {
                int32_t sum = 0;
                for (uint32_t c = 0; c < channel_count; ++c, p += 2)
                    sum += load_le16_signed(p);
                out[i] = static_cast<int16_t>(sum / channel_count);
            }
        }
        stream.position += frames * frame_bytes;
        out += frames;
        count -= frames;
    }
    return wanted - count;
}

void read_raw_bytes(wav_stream& stream, unsigned char* out, size_t count) {
    const size_t from_buffer = count < buffered(stream) ? count : buffered(stream);
    std::memcpy(out, stream.buffer + stream.position, from_buffer);
    stream.position += from_buffer;
    const size_t rest = count - from_buffer;
    if (rest == 0) return;
    // The buffer no longer precedes the file's position: empty it.
    stream.position = 0;
    stream.length = 0;
    if (std::fread(out + from_buffer, 1, rest, stream.file) != rest) fail(stream, WAV_TRUNCATED, 0);
}
