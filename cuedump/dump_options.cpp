// The command line of cuedump.
#include "dump_options.h"

#include <cerrno>
#include <cstdlib>

const char* const dump_usage =
    "usage: cuedump [-a16|-a24] [-c] [-s] [-v] image [output]\n"
    "       cuedump [-a16|-a24] [--json [-v]|-b|-C [-n name]] [--max-bytes=N] image [output]\n"
    "       cuedump -h\n"
    "Lists, checks and decompiles SV4120 memory images (svi or Intel HEX).\n"
    "  (no option)  the listing: phrases, commands, playing times\n"
    "  -v           the listing with every PCM word on its own line\n"
    "  -c           a C header with each phrase's index and address\n"
    "  -s           a script that cuegen compiles back into the same image;\n"
    "               sample data goes into WAV files beside the output\n"
    "  --json       the listing as one JSON document\n"
    "  -b           the memory bytes, as a programmer burns them\n"
    "  -C           C source: the memory bytes as a const unsigned char array,\n"
    "               its length and the phrase constants of -c\n"
    "  -n name      the array's name for -C (default: from the file name)\n"
    "  --max-bytes=N\n"
    "               fail (status 3) when the image is larger than N bytes\n"
    "  -a16, -a24   address width of an Intel HEX image (default: 24 when it\n"
    "               has an extended linear address record, else 16)\n"
    "  -h           this text\n"
    "Without output (or with -), the result goes to standard output.\n";

namespace {

// The mode an option selects; MODE_LISTING for any other word.
dump_mode mode_of(const std::string& argument) {
    if (argument == "-c") return MODE_HEADER;
    if (argument == "-s") return MODE_SCRIPT;
    if (argument == "--json") return MODE_JSON;
    if (argument == "-b") return MODE_BYTES;
    if (argument == "-C") return MODE_C_SOURCE;
    return MODE_LISTING;
}

const char* mode_option(dump_mode mode) {
    switch (mode) {
    case MODE_HEADER: return "-c";
    case MODE_SCRIPT: return "-s";
    case MODE_JSON: return "--json";
    case MODE_BYTES: return "-b";
    case MODE_C_SOURCE: return "-C";
    default: return "";
    }
}

// An option's value: the rest of the word from `skip` on, or the next word.
bool option_value(const std::string& argument, size_t skip, int count, char* const* arguments, int& i,
                  std::string& value, std::string& error) {
    if (argument.size() > skip) {
        value = argument.substr(skip);
        return true;
    }
    if (i + 1 >= count) {
        error = argument + " needs a value";
        return false;
    }
    value = arguments[++i];
    return true;
}

// A decimal byte count of up to 2^64 - 1.
bool parse_byte_count(const std::string& text, uint64_t& count) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    count = value;
    return true;
}

}  // namespace

bool parse_dump_options(int count, char* const* arguments, dump_options& options, std::string& error) {
    options = dump_options{};
    int positional = 0;
    for (int i = 0; i < count; ++i) {
        const std::string argument = arguments[i];
        if (argument.size() > 1 && argument[0] == '-') {
            if (argument == "-h") {
                options.help = true;
            } else if (argument == "-a16" || argument == "-a24") {
                options.address_width = argument == "-a16" ? 16 : 24;
            } else if (const dump_mode mode = mode_of(argument); mode != MODE_LISTING) {
                if (options.mode != MODE_LISTING && options.mode != mode) {
                    error = std::string(mode_option(options.mode)) + " and " + argument + " cannot be combined";
                    return false;
                }
                options.mode = mode;
            } else if (argument.rfind("-n", 0) == 0) {
                if (!option_value(argument, 2, count, arguments, i, options.array_name, error)) return false;
            } else if (argument.rfind("--max-bytes", 0) == 0 &&
                       (argument.size() == 11 || argument[11] == '=')) {
                std::string value;
                if (!option_value(argument, argument.size() == 11 ? 11 : 12, count, arguments, i, value, error))
                    return false;
                if (!parse_byte_count(value, options.max_bytes)) {
                    error = "--max-bytes needs a number of bytes, not \"" + value + "\"";
                    return false;
                }
                options.has_max_bytes = true;
            } else if (argument == "-v") {
                options.verbose = true;
            } else {
                error = "unknown option " + argument;
                return false;
            }
        } else if (positional == 0) {
            options.image = argument;
            ++positional;
        } else if (positional == 1) {
            options.output = argument == "-" ? "" : argument;
            ++positional;
        } else {
            error = "too many arguments: " + argument;
            return false;
        }
    }
    if (!options.array_name.empty() && options.mode != MODE_C_SOURCE) {
        error = "-n names the array of -C and needs it";
        return false;
    }
    if (!options.help && options.image.empty()) {
        error = "no image file given";
        return false;
    }
    return true;
}
