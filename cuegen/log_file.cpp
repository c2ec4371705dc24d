// The log file and its sink.
#include "log_file.h"

FILE* log_file = nullptr;

void log_writer(const char* text) {
    if (log_file) std::fputs(text, log_file);
}

void close_log_file() {
    if (log_file) {
        std::fclose(log_file);
        log_file = nullptr;
    }
}
