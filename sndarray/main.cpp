// Entry of the WAV to C include converter.
#include "convert.h"

int main(int argc, char** argv) {
    return run_sndarray(argc, argv);
}
