// The files one cuegen run reads and the files it will write: no output may
// name a file that the run reads or another of its outputs, and the
// dependency file lists what was read.
#pragma once
#include <string>
#include <vector>

#include "file_identity.h"

// The files of one compile (a record of the compilation).
struct run_files {
    file_set outputs;                 // registered before anything is opened
    std::vector<std::string> inputs;  // in the order first opened, each path once
};

// Registers a file the run will write (the image, the log, the dependency
// file) before anything is opened; error 54 when it names an output
// registered before.
void run_files_add_output(run_files& files, const std::string& path);
// Error 54 when `path` exists and is one of the outputs; for a file that the
// run will read, checked before the first output is opened.
void run_files_check_input(const run_files& files, const std::string& path);
// Records a file that the run has opened for reading, by the path it was
// opened under, and checks it against the outputs (error 54).
void run_files_note_input(run_files& files, const std::string& path);
// The files read so far, in the order first opened, each path once.
const std::vector<std::string>& run_files_inputs(const run_files& files);

