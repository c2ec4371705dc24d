// The log file: receives the trace output (-t) and the script database (-s).
#pragma once
#include <cstdio>
#include <string>

#include "compile_options.h"

// Open while the run lasts when trace output goes to a log; null otherwise.
// It is written as a temporary file that replaces the log only when the run
// ends, so a run that refuses to start leaves an existing file untouched.
extern FILE* log_file;

// The log's name: the input file's name with its last extension replaced by
// ".log" ("" when trace output stays on the console: no -t or -s, or no input).
std::string log_file_name(const compile_options& options);
// Chooses where trace output goes: the log named `name` (ends the run with
// -1 when it cannot be opened), or the console when `name` is empty.
void open_log_file(compile_options& options, const std::string& name);
// Opens the log named `path`; false when it cannot be opened.
bool open_log_file_named(const std::string& path);
// The sink that writes to the log file, unchanged.
void log_writer(const char* text);
// Closes the log file if it is open and puts it in place of the old one.
void close_log_file();
// Closes the log file if it is open and removes it; an old log stays.
void abandon_log_file();
