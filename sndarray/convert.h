// The converter's driver: one conversion, and the whole program run.
#pragma once

#include "converter_options.h"

// Converts the input WAV file of `options` into the include text and prints
// the final report (the output name becomes "<stdout>" when none was given).
void convert_wav(converter_options& options);

// Runs the program on its command line (program name included) and returns
// the exit status.
int run_sndarray(int argc, char* const* argv);
