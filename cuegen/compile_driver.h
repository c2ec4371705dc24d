// The compile driver of cuegen: program entry, the phases of one compile,
// and the reset of every module's state between runs.
#pragma once

#include <string>
#include <vector>

#include "compile_options.h"

struct compilation;

// Program entry: banner, options, log file, compile. Returns the exit status
// (0..255); every way of ending the run comes back through here.
int cuegen_main(int argc, char** argv);

// One compile: enters the -d macros and the -z/-a configuration, opens the
// script, then runs the phases in order: parse, database dump (-s), symbol
// declaration, generation and writing. Returns 0, or 1 when the parse gave
// up without a tree (which leaves the run's status 0). Every phase works in
// `unit`, a fresh compilation (value-initialised) that the caller owns.
int compile_script(compilation& unit, compile_options* options);
// Hands each module the options it reads: the diagnostics their printers,
// sinks and limits, the opener of `unit` its -i directories (kept by
// reference: the options must outlive the compile), the preprocessor of
// `unit` its trace flag. compile_script starts with it.
void set_module_options(compilation& unit, const compile_options& options);
// Enters the -d macro definitions ("NAME" or "NAME=text") into the global scope of `unit`.
void define_command_line_macros(compilation& unit, const std::vector<std::string>& definitions);

// Returns the state of the modules outside the compilation record (the
// diagnostics' counts, the driver's open files) to its start, so that a run can be driven more than once in one
// process (tests, fuzzers).
void reset_compiler_state();
