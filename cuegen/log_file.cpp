// The log file and its sink.
#include "log_file.h"

#include "diagnostics.h"
#include "output_file.h"

// Keeps the one log of a run, from choosing its name to committing or abandoning the output.
// log_file borrows the stream owned by log_output and doubles as the open flag, so both ways of
// closing set it to null.
FILE* log_file = nullptr;

namespace {

output_file log_output;

}  // namespace

bool open_log_file_named(const std::string& path) {
    // Drops an output left from an earlier run before log_output is used again.
    abandon_log_file();
    if (!output_open(log_output, path, "w")) return false;
    log_file = log_output.stream;
    return true;
}

std::string log_file_name(const compile_options& options) {
    if (!options.input_file || !(options.trace || options.show_database)) return "";
    std::string name = options.input_file;
    size_t dot = name.rfind('.');
    // Only the last extension goes: "cue.v1.txt" becomes "cue.v1.log".
    if (dot != std::string::npos) name.erase(dot);
    return name + ".log";
}

void open_log_file(compile_options& options, const std::string& name) {
    // An empty name means no log was asked for, so trace text goes to the console.
    if (name.empty()) {
        options.diagnostics.trace_sink = console_writer;
        return;
    }
    if (!open_log_file_named(name)) {
        options.diagnostics.error_printer(nullptr, 0, "Can't open the log file");
        end_run(-1);
    }
    options.diagnostics.trace_sink = log_writer;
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
