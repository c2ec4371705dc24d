// The compile driver of cuegen: program entry, the phases of one compile,
// and the reset of every module's state between runs.
#pragma once

#include "compile_options.h"

// Program entry: banner, options, log file, compile. Returns the exit status
// (0..255); every way of ending the run comes back through here.
int cuegen_main(int argc, char** argv);

// One compile: enters the -d macros and the -z/-a configuration, opens the
// script, then runs the phases in order: parse, database dump (-s), symbol
// declaration, generation and writing. Returns 0, or 1 when the parse gave
// up without a tree (which leaves the run's status 0).
int compile_script(compile_options* options);
// Enters the -d macros of the run's options into the global scope.
void define_command_line_macros();

// Returns every process-wide module state to its start, so that a run can be
// driven more than once in one process (tests, fuzzers).
void reset_compiler_state();
