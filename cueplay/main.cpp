// Entry of the image player.
#include "cueplay.h"

int main(int argc, char** argv) {
    return run_cueplay(argc, argv);
}
