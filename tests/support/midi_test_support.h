// Shared by the MIDI reader and import tests: a captured run of the
// compiler's reporting (the event builders are in midi_fixtures.h).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture.h"
#include "compilation.h"
#include "compile_driver.h"
#include "diagnostics.h"
#include "fixtures.h"
#include "memory_image.h"
#include "midi_fixtures.h"

namespace midi_test {

// A fresh compilation with captured output and a 16-bit, 64 KiB memory
// configuration.
class captured_run : public ::testing::Test {
protected:
    compile_options* options = nullptr;
    std::unique_ptr<compilation> unit;  // a fresh one at each SetUp

    void SetUp() override {
        unit = std::make_unique<compilation>();
        options = &start_configured_run(unit->image);
        set_module_options(*unit, *options);
    }
    void TearDown() override { reset_compiler_state(); }
};

}  // namespace midi_test
