// The command line of cuedump.
#include "dump_options.h"

#include <cerrno>
#include <cstdlib>

const char* const dump_usage =
    "usage: cuedump [-a 16|24] [-c] [-s] [-v] image [output]\n"
    "       cuedump [-a 16|24] [--json [-v]|-b|-C [-n name]] [--max-bytes N] image [output]\n"
    "       cuedump -h | --help | --version\n"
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
    "  --max-bytes N\n"
    "               fail (status 3) when the image is larger than N bytes\n"
    "  -a 16, -a 24 address width of an Intel HEX image (default: the width\n"
    "               whose phrase table is consistent)\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "An option's value may be attached (-a16, --max-bytes=N) or the next\n"
    "argument (-a 16, --max-bytes N).\n"
    "Without output (or with -), the result goes to standard output.\n";

namespace {

// The cursor over the arguments.
struct argument_reader {
    int count;
    char* const* arguments;
    int next;
};

// The value of option `name`, which `argument` starts with: the rest of the
// argument (-a16, --name=VALUE) or else the next argument (-a 16, --name VALUE).
bool option_value(argument_reader& reader, const std::string& argument, const std::string& name, std::string& value,
                  std::string& error) {
    std::string rest = argument.substr(name.size());
    if (name.size() > 2 && !rest.empty() && rest[0] == '=') rest.erase(0, 1);
    if (!rest.empty()) {
        value = rest;
        return true;
    }
    if (reader.next >= reader.count) {
        error = name + " needs a value";
        return false;
    }
    value = reader.arguments[reader.next++];
    return true;
}

// The option that selects a mode.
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

bool set_mode(dump_options& options, dump_mode mode, std::string& error) {
    if (options.mode != MODE_LISTING && options.mode != mode) {
        error = std::string(mode_option(options.mode)) + " and " + mode_option(mode) + " cannot be combined";
        return false;
    }
    options.mode = mode;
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

bool add_positional(dump_options& options, int& positional, const std::string& argument, std::string& error) {
    if (positional == 0) {
        options.image = argument;
    } else if (positional == 1) {
        options.output = argument == "-" ? "" : argument;
    } else {
        error = "too many arguments: " + argument;
        return false;
    }
    ++positional;
    return true;
}

}  // namespace

bool parse_dump_options(int count, char* const* arguments, dump_options& options, std::string& error) {
    options = dump_options{};
    argument_reader reader = {count, arguments, 0};
    int positional = 0;
    bool options_end = false;
    while (reader.next < reader.count) {
        const std::string argument = reader.arguments[reader.next++];
        if (options_end || argument.size() < 2 || argument[0] != '-') {
            if (!add_positional(options, positional, argument, error)) return false;
        } else if (argument == "--") {
            options_end = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument.compare(0, 2, "-a") == 0) {
            std::string value;
            if (!option_value(reader, argument, "-a", value, error)) return false;
            if (value != "16" && value != "24") {
                error = "the address width must be 16 or 24, not " + value;
                return false;
            }
            options.address_width = value == "16" ? 16 : 24;
        } else if (argument == "-c") {
            if (!set_mode(options, MODE_HEADER, error)) return false;
        } else if (argument == "-s") {
            if (!set_mode(options, MODE_SCRIPT, error)) return false;
        } else if (argument == "--json") {
            if (!set_mode(options, MODE_JSON, error)) return false;
        } else if (argument == "-b") {
            if (!set_mode(options, MODE_BYTES, error)) return false;
        } else if (argument == "-C") {
            if (!set_mode(options, MODE_C_SOURCE, error)) return false;
        } else if (argument.compare(0, 2, "-n") == 0) {
            if (!option_value(reader, argument, "-n", options.array_name, error)) return false;
            if (options.array_name.empty()) {
                error = "-n needs a name";
                return false;
            }
        } else if (argument == "--max-bytes" || argument.compare(0, 12, "--max-bytes=") == 0) {
            std::string value;
            if (!option_value(reader, argument, "--max-bytes", value, error)) return false;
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
    }
    if (!options.array_name.empty() && options.mode != MODE_C_SOURCE) {
        error = "-n names the array of -C and needs it";
        return false;
    }
    if (!options.help && !options.version && options.image.empty()) {
        error = "no image file given";
        return false;
    }
    return true;
}
