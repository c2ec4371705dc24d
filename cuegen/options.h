// The command line of cuegen: options, -i directories, -d macros.
#pragma once
#include <cstdint>

#include "compile_options.h"

// Fills `options` from the arguments (without the program name); ends the
// run with -1 on a faulty command line and with 0 after -h.
void parse_options(int argc, char** argv, compile_options& options);
void set_search_path(compile_options& options, const char* list);
void add_macro_definition(compile_options& options, const char* text);
void print_usage();
int parse_decimal(const char* text, uint32_t* number);
