// The log file and its sink.
#include "log_file.h"

#include "output_file.h"

FILE* log_file = nullptr;

namespace {

output_file log_output;

}  // namespace

bool open_log_file_named(const std::string& path) {
    abandon_log_file();
    if (!output_open(log_output, path, "w")) return false;
    log_file = log_output.stream;
    return true;
}

void log_writer(const char* text) {
    if (log_file) std::fputs(text, log_file);
}

void close_log_file() {
    if (log_file) output_commit(log_output);
    log_file = nullptr;
}

void abandon_log_file() {
    output_abandon(log_output);
    log_file = nullptr;
}
