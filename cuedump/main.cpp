// cuedump: lists, checks and decompiles SV4120 memory images.
#include "cuedump.h"

int main(int argc, char** argv) { return run_cuedump(argc, argv); }
