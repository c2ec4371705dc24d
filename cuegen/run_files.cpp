// The files one cuegen run reads and writes.
#include "run_files.h"

#include <algorithm>

#include "diagnostics.h"
#include "file_identity.h"

namespace {

file_set outputs;
std::vector<std::string> inputs;

// Error 54 naming the output that `path` is, if any.
void refuse_if_output(const std::string& path) {
    if (const std::string* output = file_set_find(outputs, path))
        fatal_error(ERR_OUTPUT_IS_INPUT, nullptr, 0, *output);
}

}  // namespace

void run_files_add_output(const std::string& path) {
    if (file_set_find(outputs, path)) fatal_error(ERR_OUTPUT_IS_INPUT, nullptr, 0, path);
    file_set_add(outputs, path);
}

void run_files_check_input(const std::string& path) {
    if (file_identity_of(path).exists) refuse_if_output(path);
}

void run_files_note_input(const std::string& path) {
    refuse_if_output(path);
    if (std::find(inputs.begin(), inputs.end(), path) == inputs.end()) inputs.push_back(path);
}

const std::vector<std::string>& run_files_inputs() { return inputs; }

void run_files_reset() {
    outputs = file_set{};
    inputs.clear();
}
