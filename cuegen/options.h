// The command line and the compile driver of cuegen.
#pragma once
#include <cstdint>
#include <cstdio>

#include "compile_options.h"
#include "log_file.h"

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
