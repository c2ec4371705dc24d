// The settings of one cuegen run. The record lives in the driver's frame;
// each module is handed the fields it needs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics.h"  // diagnostic_settings

enum output_kind_value : uint32_t {
    OUTPUT_NONE = 0,   // only while the options are being parsed
    OUTPUT_HEX = 1,    // Intel HEX file
    OUTPUT_IMAGE = 2,  // svi image file
};

struct compile_options {
    uint32_t output_kind = OUTPUT_NONE;
    const char* input_file = nullptr;
    const char* output_file = nullptr;
    std::vector<std::string> search_paths;
    std::vector<std::string> macro_definitions;
    bool show_midi_details = false;
    bool ignore_print = false;
    bool trace = false;
    bool show_database = false;
    uint32_t memsize = 0;
    uint32_t addrwidth = 0;
    diagnostic_settings diagnostics;  // -e, -w and where reports go
    const char* dependency_file = nullptr;  // --deps: the make rule written after a successful run
};
