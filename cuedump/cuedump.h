// cuedump: lists, checks and decompiles memory images.
#pragma once

// Runs the program on its arguments; returns the exit status: 0, 1 for a
// bad image or a failed write, 2 for a command line that cannot work.
int run_cuedump(int argc, char** argv);
