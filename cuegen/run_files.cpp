// The files one cuegen run reads and writes.
#include "run_files.h"

#include <algorithm>

#include "diagnostics.h"

namespace {

// Error 54 naming the output that `path` is, if any.
void refuse_if_output(const run_files& files, const std::string& path) {
    // The message shows the entry found in the set, not `path` itself.
    if (const std::string* output = file_set_find(files.outputs, path))
        fatal_error(ERR_OUTPUT_IS_INPUT, nullptr, 0, *output);
}

}  // namespace

void run_files_add_output(run_files& files, const std::string& path) {
    // The lookup has to come before the add, or the path would find itself.
    if (file_set_find(files.outputs, path)) fatal_error(ERR_OUTPUT_IS_INPUT, nullptr, 0, path);
    file_set_add(files.outputs, path);
}

void run_files_check_input(const run_files& files, const std::string& path) {
    // A path that does not exist yet passes, and nothing is recorded here.
    if (file_identity_of(path).exists) refuse_if_output(files, path);
}

void run_files_note_input(run_files& files, const std::string& path) {
    refuse_if_output(files, path);
    std::vector<std::string>& inputs = files.inputs;
    // Paths are compared as text, so one file opened under two spellings is listed twice; a repeat
    // keeps its first place.
    if (std::find(inputs.begin(), inputs.end(), path) == inputs.end()) inputs.push_back(path);
}

const std::vector<std::string>& run_files_inputs(const run_files& files) { return files.inputs; }
