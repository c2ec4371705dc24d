// Builders for the small WAV and MIDI files that tests make for themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct wav_layout {
    uint16_t format_tag = 1;
    uint16_t channels = 1;
    uint32_t rate = 8000;
    uint16_t bits = 16;
    uint32_t fmt_size = 16;  // 16, 18, 40 ...: extra bytes are zero
    // data_length written in the header; -1 means the real byte count
    int64_t data_length = -1;
};

// A RIFF/WAVE file with a "fmt " chunk and a "data" chunk holding `samples`
// (interleaved frames, 16-bit little-endian).
std::vector<uint8_t> make_wav(const std::vector<int16_t>& samples, const wav_layout& layout = {});

// A chunk: 4-byte identifier, 32-bit size (little- or big-endian), body.
std::vector<uint8_t> make_chunk(const char id[4], const std::vector<uint8_t>& body, bool big_endian);

// MIDI helpers: a variable-length quantity, a header chunk and a track chunk.
std::vector<uint8_t> midi_vlq(uint32_t value);
std::vector<uint8_t> midi_header(uint16_t format, uint16_t tracks, uint16_t division);
// `events` is the raw event bytes (delta times included); an end-of-track
// event is appended when `add_end` is set.
std::vector<uint8_t> midi_track(const std::vector<uint8_t>& events, bool add_end = true);

// Appends `more` to `out`.
void append_bytes(std::vector<uint8_t>& out, const std::vector<uint8_t>& more);

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool write_text_file(const std::string& path, const std::string& text);
std::vector<uint8_t> read_file(const std::string& path, bool* ok = nullptr);
