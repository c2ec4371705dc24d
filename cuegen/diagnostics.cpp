// Error and warning reports, the four message formatters and the end of a run.
#include "diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

// Turns error and warning codes into text, prints them, and ends a run by throwing run_exit. A
// report looks up its code in a table built at compile time from diagnostics.def, fills in the
// values and passes the result to the printer in settings, or to the console printer when that is
// null. The printf-style message functions skip the codes and go through to_sink. error_count and
// settings are shared by the reports and keep their values until diagnostics_reset.
uint32_t error_count = 0;

namespace {

const char* const unknown_error = "Unknown error";
const char* const unknown_warning = "Unknown warning";

// The texts by code; null rows have no text of their own.
template <size_t count>
struct text_table {
    const char* texts[count] = {};
};

// Each SV_ERROR row expands to ", code", so this is the highest code plus one and that code is
// still a valid index. The leading 0 gives the list a first element.
constexpr int error_text_count = 1 + std::max({0
#define SV_ERROR(code, name, text) , code
#define SV_WARNING(code, name, text)
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
});
constexpr int warning_text_count = 1 + std::max({-1
#define SV_ERROR(code, name, text)
#define SV_WARNING(code, name, text) , code
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
});

// The lambda runs at compile time and stores each text at the index of its own code, so the rows
// may stand in any order and leave gaps. A gap stays null, which format_error tests for.
constexpr text_table<error_text_count> error_texts = [] {
    text_table<error_text_count> table;
#define SV_ERROR(code, name, text) table.texts[code] = text;
#define SV_WARNING(code, name, text)
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
    return table;
}();

constexpr text_table<warning_text_count> warning_texts = [] {
    text_table<warning_text_count> table;
#define SV_ERROR(code, name, text)
#define SV_WARNING(code, name, text) table.texts[code] = text;
#include "diagnostics.def"
#undef SV_ERROR
#undef SV_WARNING
    return table;
}();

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
        // Collects what stands between the percent sign and the conversion letter: for %.1f the
        // directive becomes "%.1" and p stops on the f.
        std::string directive = "%";
        while (*p && std::strchr("sdluf", *p) == nullptr) directive += *p++;
        // A template that ends inside a conversion ends the output here; the outer loop must not
        // step past the terminator.
        if (!*p) break;
        char conversion = *p;
        // A conversion without a value left gets null, which prints as empty text or as 0.
        const diag_arg* value = next < count ? &values[next++] : nullptr;
        char buffer[64];
        if (conversion == 's') {
            // The characters are copied here, because diag_arg only borrows its pointer. A number
            // passed for %s prints nothing.
            out += value && value->is_text ? value->text : "";
        } else if (conversion == 'f') {
            double number = value ? value->real : 0.0;
            // Only this branch uses the collected directive, so a precision such as .1 takes
            // effect for real numbers.
            std::snprintf(buffer, sizeof buffer, (directive + "f").c_str(), number);
            out += buffer;
        } else if (conversion == 'u') {
            std::snprintf(buffer, sizeof buffer, "%lu",
                          static_cast<unsigned long>(value ? static_cast<uint64_t>(value->number) : 0));
            out += buffer;
        } else {
            // %d and %ld: the value as stored (callers pass 32-bit numbers).
            if (conversion == 'l') ++p;  // the 'd' of %ld
            // For %ld the scan stopped on the l, so p has been moved to the d; otherwise the d
            // would be copied out as ordinary text.
            std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value ? value->number : 0));
            out += buffer;
        }
    }
    return out;
}

std::string format_error(int code, std::initializer_list<diag_arg> values) {
    if (code < 1 || code >= error_text_count || error_texts.texts[code] == nullptr) return unknown_error;
    return fill_template(error_texts.texts[code], values.begin(), values.size());
}

// Formats into a stack buffer first and allocates a larger string only if the text did not fit.
// vsnprintf returns the full length without the terminator, so 255 characters fit and 256 take the
// second pass.
std::string format_message(const char* format, va_list args) {
    char buffer[256];
    va_list copy;
    // The first pass uses up the list it is given, so it works on a copy and leaves args intact
    // for a second pass.
    va_copy(copy, args);
    int needed = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (needed < 0) return std::string();
    if (static_cast<size_t>(needed) < sizeof buffer) return std::string(buffer, static_cast<size_t>(needed));
    // Longer texts (long file names in trace lines) are kept whole.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    // The string has one character more than the text to hold the terminator; the resize below
    // cuts it off again.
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
    // Code 0 is accepted here, while format_error starts at 1.
    if (code < 0 || code >= warning_text_count) return unknown_warning;
    return fill_template(warning_texts.texts[code], values.begin(), values.size());
}

// Throwing unwinds the stack, so the destructors of open outputs run on the way to the program
// entry.
void end_run(int status) { throw run_exit{status}; }

namespace {

diagnostic_settings settings;

// Counts and prints one error; the last error of a run is followed by an empty line.
void print_error(int code, const char* file, long line, std::initializer_list<diag_arg> values, bool ends_run) {
    // The count goes up before the printer is called, so a printer that reads error_count sees the
    // current error included.
    ++error_count;
    std::string text = format_error(code, values);
    // The printer's own line end follows this one, which produces the empty line.
    if (ends_run) text += "\n";
    message_printer printer = settings.error_printer ? settings.error_printer : console_error_printer;
    printer(file, line, text.c_str());
}

}  // namespace

void report_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    // With the default limit of 10, syntax errors one to nine return to the caller and the tenth
    // ends the run. A limit of 0 or 1 ends it at the first error.
    uint32_t limit = settings.error_limit;
    // error_count is raised by the print: below the limit means after this error too.
    bool returns = code == ERR_SYNTAX && error_count + 1 < limit;
    // The decision is made before printing, since the text needs to know whether this is the last
    // error.
    print_error(code, file, line, values, !returns);
    if (!returns) end_run(code);
}

void fatal_error_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    print_error(code, file, line, values, true);
    end_run(code);
}

void internal_error(const char* source_file, int line) {
    // __builtin_FILE may give a path, and only the part after the last slash is reported; a name
    // without a slash is used whole.
    const char* slash = std::strrchr(source_file, '/');
    fatal_error(ERR_INTERNAL, slash ? slash + 1 : source_file, static_cast<long>(line));
}

void report_warning_values(int code, const char* file, long line, std::initializer_list<diag_arg> values) {
    // Suppressed warnings return before formatting. Warnings never change error_count, so they
    // don't count towards the error limit.
    if (settings.suppress_warnings) return;
    std::string text = warning_text(code, values);
    message_printer printer = settings.warning_printer ? settings.warning_printer : console_warning_printer;
    printer(file, line, text.c_str());
}

void console_error_printer(const char* file_name, long line, const char* text) {
    // The whole line is built first and written with one call, by its length.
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
    to_sink(settings.info_sink, format, args);
    va_end(args);
}

void print_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(settings.print_sink, format, args);
    va_end(args);
}

void context_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(settings.context_sink, format, args);
    va_end(args);
}

void trace_message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    to_sink(settings.trace_sink, format, args);
    va_end(args);
}

void console_writer(const char* text) { std::fputs(text, stdout); }

void console_line_writer(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
}

// The structure is copied, so later changes to the caller's record have no effect until it is set
// again.
void set_diagnostic_settings(const diagnostic_settings& next) { settings = next; }

void diagnostics_reset() {
    error_count = 0;
    settings = diagnostic_settings{};
}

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
