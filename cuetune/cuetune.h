// cuetune: arranges MIDI and RTTTL tunes for the one voice of the SV4120.
#pragma once

// The whole program: 0 on success, 1 for an input that cannot be read or
// converted or a failed write, 2 for a command line that cannot work.
int run_cuetune(int argc, char** argv);
