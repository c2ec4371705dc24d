#include "cueplay.h"
int run_cueplay(int, char**) { return 0; }
