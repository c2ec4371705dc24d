// Shared by the MIDI reader and import tests: a captured run of the
// compiler's reporting, and builders for track events.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture.h"
#include "compile_driver.h"
#include "diagnostics.h"
#include "fixtures.h"
#include "memory_image.h"

namespace midi_test {

// Fresh compiler state with captured output and a 16-bit, 64 KiB memory
// configuration.
class captured_run : public ::testing::Test {
protected:
    compile_options* options = nullptr;

    void SetUp() override {
        options = &start_configured_run();
    }
    void TearDown() override { reset_compiler_state(); }
};

// Event bytes: a delta time followed by the given bytes.
inline std::vector<uint8_t> event(uint32_t delta, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> out = midi_vlq(delta);
    append_bytes(out, bytes);
    return out;
}
inline std::vector<uint8_t> note_on(uint32_t delta, uint8_t key) { return event(delta, {0x90, key, 0x40}); }
inline std::vector<uint8_t> note_off(uint32_t delta, uint8_t key) { return event(delta, {0x80, key, 0x40}); }
inline std::vector<uint8_t> pitch_bend(uint32_t delta, uint16_t value) {
    return event(delta, {0xE0, static_cast<uint8_t>(value & 0x7F), static_cast<uint8_t>(value >> 7)});
}
inline std::vector<uint8_t> set_tempo(uint32_t delta, uint32_t tempo) {
    return event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo >> 16), static_cast<uint8_t>(tempo >> 8),
                         static_cast<uint8_t>(tempo)});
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

}  // namespace midi_test
