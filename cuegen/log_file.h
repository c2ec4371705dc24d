// The log file: receives the trace output (-t) and the script database (-s).
#pragma once
#include <cstdio>

#include "compile_options.h"

// Open while the run lasts when trace output goes to a log; null otherwise.
extern FILE* log_file;

// Chooses where trace output goes: with -t or -s and an input file, opens
// the input's name with ".log" for its extension and diverts the trace sink
// there (ends the run with -1 when it cannot be opened); else the console.
void open_log_file(compile_options& options);
// The sink that writes to the log file, unchanged.
void log_writer(const char* text);
// Closes the log file if it is open.
void close_log_file();
