// The player's command line.
#pragma once
#include <cstdint>
#include <string>

struct cueplay_options {
    uint32_t address_width = 0;  // 16 or 24 when given, else 0: by content
    bool phrase_given = false;
    std::string phrase;          // index, name, or name without its argument list
    uint32_t rate = 8000;
    uint32_t gap_ms = 500;
    std::string timeline_path;   // the SVG picture; empty: none
    std::string image_path;
    std::string output_path;     // the WAV file; "-" for standard output; empty: none
    bool help = false;           // -h or --help
    bool version = false;        // --version
};

constexpr uint32_t lowest_rate = 8000;
constexpr uint32_t highest_rate = 192000;
constexpr uint32_t longest_gap_ms = 3600000;

// The two usage lines, and the explanation -h and --help print after them.
extern const char* const cueplay_synopsis;
extern const char* const cueplay_help;

// Reads the arguments after the program name. An option's value is attached
// (-r44100) or the next argument (-r 44100). False with `error` set when the
// command line cannot work; -h, --help and --version end the reading.
bool parse_cueplay_options(int argc, char** argv, cueplay_options& options, std::string& error);
