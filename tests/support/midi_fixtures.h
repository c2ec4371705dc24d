// Small MIDI files for the tests: builders for track events, and the table of
// files that the import tests play, which the cuetune --compat check plays too.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures.h"

namespace midi_test {

// Event bytes: a delta time followed by the given bytes.
inline std::vector<uint8_t> event(uint32_t delta, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = midi_vlq(delta);
    append_bytes(out, bytes);
    return out;
}
inline std::vector<uint8_t> note_on(uint32_t delta, uint8_t key, uint8_t channel = 0, uint8_t velocity = 0x40) {
    return event(delta, {static_cast<uint8_t>(0x90 | channel), key, velocity});
}
inline std::vector<uint8_t> note_off(uint32_t delta, uint8_t key, uint8_t channel = 0) {
    return event(delta, {static_cast<uint8_t>(0x80 | channel), key, 0x40});
}
inline std::vector<uint8_t> pitch_bend(uint32_t delta, uint16_t value) {
    return event(delta, {0xE0, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)});
}
inline std::vector<uint8_t> set_tempo(uint32_t delta, uint32_t tempo) {
    return event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                         static_cast<uint8_t>(tempo)});
}
inline std::vector<uint8_t> time_signature(uint32_t delta, uint8_t numerator, uint8_t denominator_power) {
    return event(delta, {0xFF, 0x58, 0x04, numerator, denominator_power, 24, 8});
}
inline std::vector<uint8_t> meta_text(uint32_t delta, uint8_t type, const std::string& text) {
    std::vector<uint8_t> out = event(delta, {0xFF, type});
    append_bytes(out, midi_vlq(static_cast<uint32_t>(text.size())));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// The concatenation of event byte runs.
inline std::vector<uint8_t> events(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& part : parts) append_bytes(out, part);
    return out;
}

// A whole file: header plus the given track chunks.
inline std::vector<uint8_t> midi_file_bytes(uint16_t format, uint16_t division,
                                            std::initializer_list<std::vector<uint8_t>> chunks) {
    std::vector<uint8_t> out = midi_header(format, static_cast<uint16_t>(chunks.size()), division);
    for (const auto& chunk : chunks) append_bytes(out, chunk);
    return out;
}

// A file that the import tests play, with the tracks they list.
struct midi_fixture {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> tracks;
};

// Every playable file of the import tests, and the ones on which playMIDI
// stops (a track that does not exist, a note off for a silent key).
const std::vector<midi_fixture>& import_fixtures();
// The fixture of that name.
const midi_fixture& import_fixture(const std::string& name);

}  // namespace midi_test
