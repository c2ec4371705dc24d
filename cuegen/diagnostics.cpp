// Error and warning reports, the four message formatters and the end of a run.
#include "diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "compile_options.h"

uint32_t error_count = 0;

namespace {

const char* const unknown_error = "Unknown error";
const char* const unknown_warning = "Unknown warning";

// Texts of error codes 1..54; null rows have no text of their own.
const char* const error_texts[] = {
    nullptr,
    "Internal error",
    "Out of memory",
    "Undefined symbol, \"%s\"",
    "Symbol already defined, \"%s\"",
    "Syntax error",
    "List index out of range, %s[%ld]",
    "Division by zero",
    "Incorrect number of parameters passed to \"%s\"",
    "Parameter #%d out of range, %d",
    "Generated memory image > %ld Kbytes",
    "Too many nested includes or defines",
    "Can't open file \"%s\"",
    "Unexpected character",
    "Undefined sequence, \"%s\"",
    "Unrecognized command option, \"%s\"",
    "Too many files on the command-line starting at \"%s\"",
    "Unsupported memory address width (must be 16 or 24), %d",
    "Memory address width not assigned before data generation",
    "Macro defined multiple times on the command-line, \"%s\"",
    "Illegal macro name on command line, \"%s\"",
    "Memory address width or memory size assigned after data generation",
    "End-of-input reached when expecting a #endif",
    "Unexpected #else",
    "Unexpected #endif",
    "Missing end quote",
    "Invalid WAV file, \"%s\"",
    "WAV file compression type not supported (must be PCM)",
    "WAV file sample-rate not supported (must be 8kHz, found %.1fkHz)",
    "WAV file bits/sample not supported (must be 16, found %ld)",
    nullptr,
    "I/O error while writing \"%s\"",
    "Unexpected end-of-file while reading \"%s\"",
    nullptr,
    "Input line too long",
    "A stop was generated before the end of the phrase",
    "The phrase did not end in a stop",
    "Too many phrases generated (must be <= 4096)",
    "Encountered a list, sequence, or string symbol in an expression, \"%s\"",
    "Encountered a string, sequence or variable symbol as a list reference, \"%s\"",
    "Encountered a string, list or variable symbol as a sequence call, \"%s\"",
    "Assignment attempted to a sequence or list, \"%s\"",
    "Illegal memory size value, %ld",
    "More than one playlist found",
    "Invalid MIDI file \"%s\"",
    "Unsupported MIDI format (format ID must be 0 or 1, found %d)",
    "MIDI track ID out of range, %u",
    nullptr,
    "No input file found on the command-line",
    "No output file found on the command-line",
    "More than one output type found on the command-line",
    "Invalid command-line search path list, \"%s\"",
    "File path > 255 characters long, \"%s/%s\"",
    "Sequence calls nested too deeply, \"%s\"",
    "Output file is also an input, \"%s\"",
};
constexpr int error_text_count = sizeof error_texts / sizeof error_texts[0];

const char* const warning_texts[] = {
    "Redefined #define, \"%s\"",
    "Define statement ignored due to command-line definition, \"%s\"",
    "Memory size not defined, assuming %ld Kbytes",
    "Playlist generated no data",
    "Merging %d WAV channels into a mono channel",
};
constexpr int warning_text_count = sizeof warning_texts / sizeof warning_texts[0];

// Fills a template's conversions (%s, %d, %ld, %u, %.1f, %%) with the values in order.
std::string fill_template(const char* format, const diag_arg* values, size_t count) {
    std::string out;
    size_t next = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
            continue;
        }
        std::string directive = "%";
        while (*p && std::strchr("sdluf", *p) == nullptr) directive += *p++;
        if (!*p) break;
        char conversion = *p;
        const diag_arg* value = next < count ? &values[next++] : nullptr;
        char buffer[64];
        if (conversion == 's') {
            out += value && value->is_text ? value->text : "";
        } else if (conversion == 'f') {
            double number = value ? value->real : 0.0;
            std::snprintf(buffer, sizeof buffer, (directive + "f").c_str(), number);
            out += buffer;
        } else if (conversion == 'u') {
            std::snprintf(buffer, sizeof buffer, "%lu",
                          static_cast<unsigned long>(value ? static_cast<uint64_t>(value->number) : 0));
            out += buffer;
        } else {
            // %d and %ld: the value as stored (callers pass 32-bit numbers).
            if (conversion == 'l') ++p;  // the 'd' of %ld
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value ? value->number : 0));
            out += buffer;
        }
    }
    return out;
}

std::string format_error(int code, std::initializer_list<diag_arg> values) {
    if (code < 1 || code >= error_text_count || error_texts[code] == nullptr) return unknown_error;
    return fill_template(error_texts[code], values.begin(), values.size());
}

std::string format_message(const char* format, va_list args) {
    char buffer[256];
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<size_t>(needed) < sizeof buffer) return std::string(buffer, static_cast<size_t>(needed));
    // Longer texts (long file names in trace lines) are kept whole.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    return out;
}

void to_sink(text_sink sink, const char* format, va_list args) {
    std::string text = format_message(format, args);
    if (sink)
        sink(text.c_str());
    else
        std::fputs(text.c_str(), stdout);
}

}  // namespace

std::string error_text(int code, std::initializer_list<diag_arg> values) { return format_error(code, values); }

std::string warning_text(int code, std::initializer_list<diag_arg> values) {
    if (code < 0 || code >= warning_text_count) return unknown_warning;
    return fill_template(warning_texts[code], values.begin(), values.size());
}

void end_run(int status) { throw run_exit{status}; }

namespace {

// Counts and prints one error; the last error of a run is followed by an empty line.
void print_error(int code, const char* file, long line, std::initializer_list<diag_arg> values, bool ends_run) {
    ++error_count;
    std::string text = format_error(code, values);
    if (ends_run) text += "\n";
    message_printer printer = run_options && run_options->error_printer ? run_options->error_printer
                                                                        : console_error_printer;
    printer(file, line, text.c_str());
}

}  // namespace

void report_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    uint32_t limit = run_options ? run_options->error_limit : 10;
    // error_count is raised by the print: below the limit means after this error too.
    bool returns = code == ERR_SYNTAX && error_count + 1 < limit;
    print_error(code, file, line, values, !returns);
    if (!returns) end_run(code);
}

void fatal_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    print_error(code, file, line, values, true);
    end_run(code);
}

void internal_error(const char* source_file, int line) {
    const char* slash = std::strrchr(source_file, '/');
    fatal_error(ERR_INTERNAL, slash ? slash + 1 : source_file, static_cast<long>(line));
}

void report_warning_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    if (run_options && run_options->suppress_warnings) return;
    std::string text = warning_text(code, values);
    message_printer printer = run_options && run_options->warning_printer ? run_options->warning_printer
                                                                          : console_warning_printer;
    printer(file, line, text.c_str());
}

void console_error_printer(const char* file_name, long line, const char* text) {
    const std::string out = positioned_line("ERROR", file_name, line, text);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void console_warning_printer(const char* file_name, long line, const char* text) {
    const std::string out = positioned_line("WARNING", file_name, line, text);
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void info_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(run_options ? run_options->info_sink : nullptr, format, args);
    va_end(args);
}

void print_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(run_options ? run_options->print_sink : nullptr, format, args);
    va_end(args);
}

void context_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(run_options ? run_options->context_sink : nullptr, format, args);
    va_end(args);
}

void trace_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(run_options ? run_options->trace_sink : nullptr, format, args);
    va_end(args);
}

void console_writer(const char* text) { std::fputs(text, stdout); }

void console_line_writer(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

void diagnostics_reset() { error_count = 0; }

std::string positioned_line(const char* word, const char* file_name, long line, const char* text) {
    std::string out = word;
    if (file_name) {
        out += " (";
        out += file_name;
        if (line != 0) {
            out += ';';
            out += std::to_string(line);
        }
        out += ")";
    }
    out += ": ";
    out += text;
    out += "\n";
    return out;
}
