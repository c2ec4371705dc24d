/*
 * Builds small WAV and MIDI files in memory and moves bytes to and from disk. The WAV and MIDI
 * builders put together the body of each chunk and wrap it with make_chunk, which writes the size
 * little-endian for RIFF and big-endian for MIDI. Results are plain byte vectors, so a test can
 * join or alter them before write_file stores them.
 */
#include "fixtures.h"

#include <cstdio>

namespace {
void put16le(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}
void put32le(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, so 0x12345678 comes out as 78 56 34 12.
    put16le(out, v & 0xFFFF);
    put16le(out, v >> 16);
}
void put32be(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back((v >> 24) & 0xFF);
    out.push_back((v >> 16) & 0xFF);
    out.push_back((v >> 8) & 0xFF);
    out.push_back(v & 0xFF);
}
}  // namespace

void append_bytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

std::vector<uint8_t> make_chunk(const char id[4], const std::vector<uint8_t>& body, bool big_endian) {
    std::vector<uint8_t> out(id, id + 4);
    // The size counts the body alone, without the eight bytes of identifier and size.
    if (big_endian)
        put32be(out, static_cast<uint32_t>(body.size()));
    else
        put32le(out, static_cast<uint32_t>(body.size()));
    append_bytes(out, body);
    return out;
}

std::vector<uint8_t> make_wav(const std::vector<int16_t>& samples, const wav_layout& layout) {
    std::vector<uint8_t> fmt;
    put16le(fmt, layout.format_tag);
    put16le(fmt, layout.channels);
    put32le(fmt, layout.rate);
    // Two bytes a sample whatever layout.bits says, since the data below is 16-bit: 8000 Hz mono
    // gives 16000.
    put32le(fmt, layout.rate * layout.channels * 2);
    put16le(fmt, layout.channels * 2);
    put16le(fmt, layout.bits);
    fmt.resize(layout.fmt_size, 0);  // extension bytes are zero; a short chunk is cut

    std::vector<uint8_t> data;
    for (int16_t s : samples) put16le(data, static_cast<uint16_t>(s));

    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    append_bytes(body, make_chunk("fmt ", fmt, false));
    std::vector<uint8_t> data_chunk = make_chunk("data", data, false);
    // Overwrites just the size field, bytes 4 to 7 of the chunk, so the header can claim more or
    // less data than follows. The RIFF size around it still counts the real bytes.
    if (layout.data_length >= 0) {
        uint32_t n = static_cast<uint32_t>(layout.data_length);
        for (int i = 0; i < 4; ++i) data_chunk[4 + i] = (n >> (8 * i)) & 0xFF;
    }
    append_bytes(body, data_chunk);
    return make_chunk("RIFF", body, false);
}

std::vector<uint8_t> midi_vlq(uint32_t value) {
    std::vector<uint8_t> out;
    // Five groups of seven bits hold any 32-bit value.
    uint8_t groups[5];
    int n = 0;
    // The body runs before the test, so 0 still gives one byte.
    do {
        groups[n++] = value & 0x7F;
        value >>= 7;
    } while (value != 0);
    // Groups were gathered lowest first and go out highest first, with the top bit set on all but
    // the last: 240 splits into 0x70 and 1 and is written 0x81 0x70.
    while (n > 0) {
        --n;
        out.push_back(groups[n] | (n > 0 ? 0x80 : 0));
    }
    return out;
}

std::vector<uint8_t> midi_header(uint16_t format, uint16_t tracks, uint16_t division) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                                 static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                                 static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    return make_chunk("MThd", body, true);
}

std::vector<uint8_t> midi_track(const std::vector<uint8_t>& events, bool add_end) {
    std::vector<uint8_t> body = events;
    // The leading zero is the event's delta time.
    if (add_end) append_bytes(body, {0x00, 0xFF, 0x2F, 0x00});
    return make_chunk("MTrk", body, true);
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool write_text_file(const std::string& path, const std::string& text) {
    return write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> read_file(const std::string& path, bool* ok) {
    std::vector<uint8_t> out;
    FILE* f = std::fopen(path.c_str(), "rb");
    // Lets a caller tell a file that cannot be opened from an empty one, as both return no bytes.
    if (ok) *ok = f != nullptr;
    if (!f) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}
