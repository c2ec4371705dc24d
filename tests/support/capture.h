// In-process test support: a compile_options record whose printers and sinks
// capture their text, and a helper that runs code expecting the run to end.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "compile_driver.h"
#include "diagnostics.h"

struct memory_image;

struct captured_output {
    std::string errors;    // error lines as the console would show them
    std::string warnings;  // warning lines
    std::string context;
    std::string print;
    std::string trace;
    std::string info;
};

extern captured_output captured;

// Resets the modules outside the compilation record, then installs capturing
// printers and sinks into a fresh options record and hands them to the
// diagnostics. Changes made to the record afterwards reach the modules
// through set_module_options (with the test's own compilation), or
// compile_script.
compile_options& start_captured_run();
// The record start_captured_run returned last.
compile_options& captured_run_options();

// start_captured_run with the memory configuration of `image` set as -z and -a would.
compile_options& start_configured_run(memory_image& image, uint32_t size = 65536, uint32_t width = 16);

// Runs `body`; returns the exit status it ended the run with, or -1000 when
// it returned normally.
int run_status(const std::function<void()>& body);
