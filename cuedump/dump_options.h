// The command line of cuedump.
#pragma once
#include <cstdint>
#include <string>

enum dump_mode {
    MODE_LISTING,
    MODE_HEADER,   // -c
    MODE_SCRIPT,   // -s
    MODE_JSON,     // --json
    MODE_BYTES,    // -b
    MODE_C_SOURCE, // -C
};

struct dump_options {
    dump_mode mode = MODE_LISTING;
    bool verbose = false;          // -v
    uint32_t address_width = 0;    // -a 16 / -a 24; 0 when not given
    bool help = false;             // -h, --help
    bool version = false;          // --version
    std::string array_name;        // -n: the C array's name for -C; empty: from the file name
    bool has_max_bytes = false;    // --max-bytes given
    uint64_t max_bytes = 0;        // --max-bytes: the largest image accepted
    std::string image;
    std::string output;            // empty: standard output
};

// Reads the arguments (program name excluded). An option's value may be
// attached or the next argument; "--" ends the options. False, with `error`,
// for a command line that cannot work.
bool parse_dump_options(int count, char* const* arguments, dump_options& options, std::string& error);

// The usage text.
extern const char* const dump_usage;
