// Error and warning reports, the four message formatters and the end of a run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

enum error_code {
    ERR_INTERNAL = 1,
    ERR_OUT_OF_MEMORY = 2,
    ERR_UNDEFINED_SYMBOL = 3,
    ERR_SYMBOL_ALREADY_DEFINED = 4,
    ERR_SYNTAX = 5,
    ERR_LIST_INDEX_RANGE = 6,
    ERR_DIVISION_BY_ZERO = 7,
    ERR_PARAMETER_COUNT = 8,
    ERR_PARAMETER_RANGE = 9,
    ERR_IMAGE_TOO_LARGE = 10,
    ERR_NESTING_TOO_DEEP = 11,
    ERR_CANNOT_OPEN_FILE = 12,
    ERR_UNEXPECTED_CHARACTER = 13,
    ERR_UNDEFINED_SEQUENCE = 14,
    ERR_UNRECOGNIZED_OPTION = 15,
    ERR_TOO_MANY_FILES = 16,
    ERR_ADDRWIDTH_UNSUPPORTED = 17,
    ERR_ADDRWIDTH_NOT_ASSIGNED = 18,
    ERR_MACRO_DEFINED_TWICE = 19,
    ERR_ILLEGAL_MACRO_NAME = 20,
    ERR_MEMORY_ASSIGNED_LATE = 21,
    ERR_MISSING_ENDIF = 22,
    ERR_UNEXPECTED_ELSE = 23,
    ERR_UNEXPECTED_ENDIF = 24,
    ERR_MISSING_END_QUOTE = 25,
    ERR_INVALID_WAV = 26,
    ERR_WAV_NOT_PCM = 27,
    ERR_WAV_SAMPLE_RATE = 28,
    ERR_WAV_BITS_PER_SAMPLE = 29,
    ERR_WRITE_FAILED = 31,
    ERR_UNEXPECTED_EOF = 32,
    ERR_LINE_TOO_LONG = 34,
    ERR_STOP_INSIDE_PHRASE = 35,
    ERR_PHRASE_WITHOUT_STOP = 36,
    ERR_TOO_MANY_PHRASES = 37,
    ERR_NOT_A_VARIABLE = 38,
    ERR_NOT_A_LIST = 39,
    ERR_NOT_A_SEQUENCE = 40,
    ERR_ASSIGN_TO_SEQUENCE_OR_LIST = 41,
    ERR_ILLEGAL_MEMSIZE = 42,
    ERR_MULTIPLE_PLAYLISTS = 43,
    ERR_INVALID_MIDI = 44,
    ERR_MIDI_FORMAT = 45,
    ERR_MIDI_TRACK_RANGE = 46,
    ERR_FILE_NAME_NOT_STRING = 47,
    ERR_NO_INPUT_FILE = 48,
    ERR_NO_OUTPUT_FILE = 49,
    ERR_MULTIPLE_OUTPUT_TYPES = 50,
    ERR_INVALID_SEARCH_PATH = 51,
    ERR_PATH_TOO_LONG = 52,
    // Codes past the table: a sequence call nested too deeply, an output
    // that would replace a file the run reads or another output.
    ERR_CALL_NESTING_TOO_DEEP = 53,
    ERR_OUTPUT_IS_INPUT = 54,
};

enum warning_code {
    WARN_REDEFINED_DEFINE = 0,
    WARN_DEFINE_IGNORED = 1,
    WARN_MEMSIZE_ASSUMED = 2,
    WARN_PLAYLIST_EMPTY = 3,
    WARN_MERGING_CHANNELS = 4,
};

// One value of an error or warning text, as the text shows it: a number
// (%d, %ld, %u), a real number (%f) or a text (%s).
struct diag_arg {
    bool is_text;
    int64_t number;
    double real;
    const char* text;
    diag_arg(const char* t) : is_text(true), number(0), real(0), text(t ? t : "") {}
    diag_arg(char* t) : is_text(true), number(0), real(0), text(t ? t : "") {}
    diag_arg(const std::string& t) : is_text(true), number(0), real(0), text(t.c_str()) {}
    diag_arg(int n) : is_text(false), number(n), real(n), text(nullptr) {}
    diag_arg(long n) : is_text(false), number(n), real(static_cast<double>(n)), text(nullptr) {}
    diag_arg(long long n) : is_text(false), number(n), real(static_cast<double>(n)), text(nullptr) {}
    diag_arg(unsigned n) : is_text(false), number(n), real(n), text(nullptr) {}
    diag_arg(unsigned long n)
        : is_text(false), number(static_cast<int64_t>(n)), real(static_cast<double>(n)), text(nullptr) {}
    diag_arg(unsigned long long n)
        : is_text(false), number(static_cast<int64_t>(n)), real(static_cast<double>(n)), text(nullptr) {}
    diag_arg(double r) : is_text(false), number(static_cast<int64_t>(r)), real(r), text(nullptr) {}
};

// Thrown to end the run; caught by the program entry, which closes every
// file and returns the status. Nothing else may catch it.
struct run_exit {
    int status;
};

extern uint32_t error_count;

// Ends the run with the given status (-1 shows as 255).
[[noreturn]] void end_run(int status);

// Reports an error. Returns only for ERR_SYNTAX while error_count is below the
// error limit; every other code ends the run with the code as exit status.
// `file` may be null (no position); `line` 0 means no line.
void report_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values);
template <class... A>
void report_error(int code, const char* file, long line, A... values) {
    report_error_values(code, file, line, {diag_arg(values)...});
}
// Reports an error that ends the run whatever its code (a syntax error found
// while generating is fatal too).
[[noreturn]] void fatal_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values);
template <class... A>
[[noreturn]] void fatal_error(int code, const char* file, long line, A... values) {
    fatal_error_values(code, file, line, {diag_arg(values)...});
}
// ERR_INTERNAL positioned at the calling source module (its file name without
// the directory it was built in) and line.
[[noreturn, gnu::cold]] void internal_error(const char* source_file = __builtin_FILE(), int line = __builtin_LINE());

void report_warning_values(int code, const char* file, long line, std::initializer_list<diag_arg> values);
template <class... A>
void report_warning(int code, const char* file, long line, A... values) {
    report_warning_values(code, file, line, {diag_arg(values)...});
}

// The text an error or warning code formats to (without the final line end).
std::string error_text(int code, std::initializer_list<diag_arg> values);
std::string warning_text(int code, std::initializer_list<diag_arg> values);

// "WORD (file;line): text" and a line end; the position is left out without
// a file name, the line when it is 0.
std::string positioned_line(const char* word, const char* file_name, long line, const char* text);
void console_error_printer(const char* file_name, long line, const char* text);
void console_warning_printer(const char* file_name, long line, const char* text);

// printf-style formatters bound to the four sinks of the run's options.
void info_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void context_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sinks the program entry installs.
void console_writer(const char* text);       // standard output, unchanged
void console_line_writer(const char* text);  // standard output, then a line end

void diagnostics_reset();
