// Error and warning reports, the four message formatters and the end of a run.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

// The codes and their texts are listed once, in diagnostics.def.
enum error_code {
#define SV_ERROR(code, name, text) ERR_##name = code,
#define SV_WARNING(code, name, text)
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
};

enum warning_code {
#define SV_ERROR(code, name, text)
#define SV_WARNING(code, name, text) WARN_##name = code,
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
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

using message_printer = void (*)(const char* file_name, long line, const char* text);
using text_sink = void (*)(const char* text);

// Where reports go and when they end the run. Null printers and sinks mean
// standard output. The driver sets them for each run; diagnostics_reset
// returns to the defaults.
struct diagnostic_settings {
    message_printer error_printer = nullptr;
    message_printer warning_printer = nullptr;
    text_sink context_sink = nullptr;
    text_sink print_sink = nullptr;
    text_sink trace_sink = nullptr;
    text_sink info_sink = nullptr;
    uint32_t error_limit = 10;  // syntax errors that end the run
    bool suppress_warnings = false;
};

void set_diagnostic_settings(const diagnostic_settings& settings);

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

// printf-style formatters bound to the four sinks of the diagnostic settings.
void info_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void context_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace_message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The sinks the program entry installs.
void console_writer(const char* text);       // standard output, unchanged
void console_line_writer(const char* text);  // standard output, then a line end

void diagnostics_reset();
