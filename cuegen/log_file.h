// The log file: receives the trace output (-t) and the script database (-s).
#pragma once
#include <cstdio>

// Open while the run lasts when trace output goes to a log; null otherwise.
extern FILE* log_file;

// The sink that writes to the log file, unchanged.
void log_writer(const char* text);
// Closes the log file if it is open.
void close_log_file();
