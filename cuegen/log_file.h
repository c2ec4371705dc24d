// The log file: receives the trace output (-t) and the script database (-s).
#pragma once
#include <cstdio>
#include <string>

// Open while the run lasts when trace output goes to a log; null otherwise.
// It is written as a temporary file that replaces the log only when the run
// ends, so a run that refuses to start leaves an existing file untouched.
extern FILE* log_file;

// Opens the log named `path`; false when it cannot be opened.
bool open_log_file_named(const std::string& path);
// The sink that writes to the log file, unchanged.
void log_writer(const char* text);
// Closes the log file if it is open and puts it in place of the old one.
void close_log_file();
// Closes the log file if it is open and removes it; an old log stays.
void abandon_log_file();
