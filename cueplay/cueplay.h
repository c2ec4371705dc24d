// The image player's driver: read an image, pick phrases, render and draw them.
#pragma once

// Runs the program; returns the exit status (0 done, 1 bad image, missing
// phrase or failed write, 2 command line).
int run_cueplay(int argc, char** argv);
