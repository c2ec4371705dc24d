// The log file and its sink.
#include "log_file.h"

#include <string>

#include "diagnostics.h"

FILE* log_file = nullptr;

void open_log_file(compile_options& options) {
    if (!options.input_file || !(options.trace || options.show_database)) {
        options.trace_sink = console_writer;
        return;
    }
    std::string log_name = options.input_file;
    size_t dot = log_name.rfind('.');
    if (dot != std::string::npos) log_name.erase(dot);
    log_name += ".log";
    log_file = std::fopen(log_name.c_str(), "w");
    if (!log_file) {
        options.error_printer(nullptr, 0, "Can't open the log file");
        end_run(-1);
    }
    options.trace_sink = log_writer;
}

void log_writer(const char* text) {
    if (log_file) std::fputs(text, log_file);
}

void close_log_file() {
    if (log_file) {
        std::fclose(log_file);
        log_file = nullptr;
    }
}
