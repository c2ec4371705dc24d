// cuegen: compiles an SV4120 playback script into a memory image.
#include "compile_driver.h"

int main(int argc, char** argv) { return cuegen_main(argc, argv); }
