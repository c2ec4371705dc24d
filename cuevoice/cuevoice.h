// The conditioner's driver: read, condition, measure, choose, write, report.
#pragma once
#include <cstdio>

// Runs the program with the report on `err` and JSON on `out`; returns the
// exit status (0 done, 1 unreadable input, failed write or a budget that the
// sound does not fit, 2 command line).
int run_cuevoice(int argc, char** argv, FILE* out, FILE* err);
