// Entry of the tune arranger.
#include "cuetune.h"

int main(int argc, char** argv) { return run_cuetune(argc, argv); }
