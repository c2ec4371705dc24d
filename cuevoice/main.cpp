// Entry of the recording conditioner.
#include <cstdio>

#include "cuevoice.h"

int main(int argc, char** argv) {
    return run_cuevoice(argc, argv, stdout, stderr);
}
