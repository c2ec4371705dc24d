// The command line of cuegen: options, -i directories, -D macros.
#pragma once
#include <cstdint>

#include "compile_options.h"
#include "log_file.h"

void parse_options(int argc, char** argv);
void set_search_path(const char* list);
void add_macro_definition(const char* text);
void print_usage();
int parse_decimal(const char* text, uint32_t* number);
void define_command_line_macros();
