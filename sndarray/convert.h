// The converter's driver: one conversion, and the whole program run.
#pragma once

// Converts the input WAV file of `conversion` into the include text and
// prints the final report.
void convert_wav();

// Runs the program on its command line (program name included) and returns
// the exit status.
int run_sndarray(int argc, char* const* argv);
