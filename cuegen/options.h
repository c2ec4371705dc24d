// The settings of one cuegen run, the command line and the compile driver.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum output_kind_value : uint32_t {
    OUTPUT_NONE = 0,   // only while the options are being parsed
    OUTPUT_HEX = 1,    // Intel HEX file
    OUTPUT_IMAGE = 2,  // svi image file
};

using message_printer = void (*)(const char* file_name, long line, const char* text);
using text_sink = void (*)(const char* text);

struct compile_options {
    uint32_t output_kind = OUTPUT_NONE;
    const char* input_file = nullptr;
    const char* output_file = nullptr;
    uint8_t search_path_count = 0;
    std::vector<std::string> search_paths;
    uint8_t macro_count = 0;
    std::vector<std::string> macro_definitions;
    bool show_midi_details = false;
    bool ignore_print = false;
    bool trace = false;
    bool show_database = false;
    bool suppress_warnings = false;
    uint32_t error_limit = 10;
    uint32_t memsize = 0;
    uint32_t addrwidth = 0;
    message_printer error_printer = nullptr;
    message_printer warning_printer = nullptr;
    text_sink context_sink = nullptr;
    text_sink print_sink = nullptr;
    text_sink trace_sink = nullptr;
    text_sink info_sink = nullptr;
};

// The run's options, read by every module once compile_script has started.
extern compile_options* run_options;
// The log file that receives trace output with -t or -s; null otherwise.
extern FILE* log_file;

// Program entry: banner, options, log file, compile. Returns the exit status
// (0..255); every way of ending the run comes back through here.
int cuegen_main(int argc, char** argv);

void parse_options(int argc, char** argv);
void set_search_path(const char* list);
void add_macro_definition(const char* text);
void print_usage();
int parse_decimal(const char* text, uint32_t* number);
int compile_script(compile_options* options);
// Opens `name` as given, else in each -i directory, else in the directory of
// the script or include file `referring_file` (as it was opened); error 12 at
// the referring position when all fail.
FILE* open_on_search_path(const char* referring_file, long referring_line, const char* name,
                          const char* mode);
// Closes a file (from open_on_search_path) owned by a std::unique_ptr.
struct file_closer {
    void operator()(FILE* file) const { std::fclose(file); }
};
void define_command_line_macros();

// Returns every process-wide module state to its start, so that a run can be
// driven more than once in one process (tests, fuzzers).
void reset_compiler_state();
