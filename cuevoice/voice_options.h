// The conditioner's command line.
#pragma once
#include <cstdint>
#include <string>

#include "conditioning.h"

struct voice_options {
    std::string input_path;
    std::string output_path;       // the WAV file; empty: only the report
    int channel = 0;               // 1..: take that channel; 0: mix to mono
    double highpass_hz = 0;        // 0: off
    bool normalise = true;
    double peak_dbfs = -1;
    bool trim = true;
    double trim_dbfs = -50;
    double margin_ms = 100;
    dither_mode dither = DITHER_TPDF;
    int search_level = -1;         // -1: no search unless the budget asks for it
    std::string include_path;      // the svs include; empty: beside the output
    std::string name;              // the include's sequence; empty: from the file name
    int64_t budget = -1;           // bytes; -1: none
    int address_width = 16;        // sizes the ADPCM command's count
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

extern const char* const cuevoice_synopsis;
extern const char* const cuevoice_help;

// Reads the arguments after the program name; values are attached
// (-c2, --channel=2) or the next argument (-c 2, --channel 2). False with
// `error` set when the command line cannot work.
bool parse_voice_options(int argc, char** argv, voice_options& options, std::string& error);

// Whether `name` can name a sequence of a script (a name, not a keyword).
bool is_script_name(const std::string& name);
