// The compile driver of cuegen: program entry, one compile run, and the
// reset of every module's state between runs.
#pragma once

#include "compile_options.h"

// Program entry: banner, options, log file, compile. Returns the exit status
// (0..255); every way of ending the run comes back through here.
int cuegen_main(int argc, char** argv);

int compile_script(compile_options* options);

// Returns every process-wide module state to its start, so that a run can be
// driven more than once in one process (tests, fuzzers).
void reset_compiler_state();
