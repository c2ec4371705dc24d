// The command line of cuedump.
#include "dump_options.h"

#include "command_line.h"

#include <cerrno>
#include <cstdlib>

// Turns the argument list into a dump_options, or into an error text and false. A shared reader
// matches each argument against a table of options, and the row's id selects the case that stores
// the value or sets the mode. Rules that span several options are checked after the last argument,
// so options may come in any order. The usage text serves both the help option and command line
// errors, which print just its first line, so that line must make sense alone.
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

// The ids link a table row to its case in parse_dump_options; a new option needs an id, a row and
// a case.
enum option_id {
    OPT_WIDTH, OPT_HEADER, OPT_SCRIPT, OPT_JSON, OPT_BYTES, OPT_C_SOURCE, OPT_NAME, OPT_MAX_BYTES, OPT_VERBOSE,
    OPT_HELP, OPT_VERSION,
};

// Each row gives the id, the short letter, the long name and whether a value follows. A 0 or
// nullptr marks a form the option does not have, so JSON is reachable only as --json and the width
// only as -a.
const option_row option_rows[] = {
    {OPT_WIDTH, 'a', nullptr, true},       {OPT_HEADER, 'c', nullptr, false}, {OPT_SCRIPT, 's', nullptr, false},
    {OPT_JSON, 0, "json", false},          {OPT_BYTES, 'b', nullptr, false},  {OPT_C_SOURCE, 'C', nullptr, false},
    {OPT_NAME, 'n', nullptr, true},        {OPT_MAX_BYTES, 0, "max-bytes", true},
    {OPT_VERBOSE, 'v', nullptr, false},    {OPT_HELP, 'h', "help", false},    {OPT_VERSION, 0, "version", false},
};

// The option that selects a mode.
const char* mode_option(dump_mode mode) {
    switch (mode) {
    case MODE_HEADER: return "-c";
    case MODE_SCRIPT: return "-s";
    case MODE_JSON: return "--json";
    case MODE_BYTES: return "-b";
    case MODE_C_SOURCE: return "-C";
    // The listing has no option of its own; set_mode asks only for names of modes that were
    // chosen.
    default: return "";
    }
}

bool set_mode(dump_options& options, dump_mode mode, std::string& error) {
    // MODE_LISTING means that no mode has been chosen yet. Repeating a mode is accepted, so "-b
    // -b" passes, while "-c -s" fails with "-c and -s cannot be combined".
    if (options.mode != MODE_LISTING && options.mode != mode) {
        error = std::string(mode_option(options.mode)) + " and " + mode_option(mode) + " cannot be combined";
        return false;
    }
    options.mode = mode;
    return true;
}

// A decimal byte count of up to 2^64 - 1.
bool parse_byte_count(const std::string& text, uint64_t& count) {
    // Checking for digits first shuts out what strtoull would accept: leading spaces, a plus sign,
    // or "-1", which it would turn into 2^64 - 1.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    // strtoull sets errno on overflow but does not clear it on success. Its overflow result is
    // also a valid count, so only errno tells 18446744073709551616 from 18446744073709551615.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (errno == ERANGE || *end != '\0') return false;
    count = value;
    return true;
}

bool add_positional(dump_options& options, int& positional, const std::string& argument, std::string& error) {
    // Position is counted rather than read from empty fields, because "-" stores an empty output:
    // in "image - extra" the third argument is still refused.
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
    // The caller passes argc - 1, which is -1 for an empty argument vector; without the clamp the
    // cast to size_t would make a huge length.
    command_line_reader reader{option_rows, {arguments, static_cast<size_t>(count > 0 ? count : 0)}};
    int positional = 0;
    command_line_argument argument;
    while (read_argument(reader, argument)) {
        if (argument.kind == ARGUMENT_POSITIONAL) {
            if (!add_positional(options, positional, std::string(argument.text), error)) return false;
            continue;
        }
        // A value attached to an option that takes none makes an option this program does not know.
        if (argument.kind == ARGUMENT_UNKNOWN || argument.kind == ARGUMENT_UNWANTED_VALUE) {
            error = "unknown option " + std::string(argument.text);
            return false;
        }
        if (argument.kind == ARGUMENT_MISSING_VALUE) {
            error = option_name(argument) + " needs a value";
            return false;
        }
        const std::string value(argument.value);
        switch (static_cast<option_id>(argument.row->id)) {
        case OPT_WIDTH:
            // The text is compared exactly, so "016" is refused. If -a is repeated, the last value
            // counts.
            if (value != "16" && value != "24") {
                error = "the address width must be 16 or 24, not " + value;
                return false;
            }
            options.address_width = value == "16" ? 16 : 24;
            break;
        case OPT_HEADER:
            if (!set_mode(options, MODE_HEADER, error)) return false;
            break;
        case OPT_SCRIPT:
            if (!set_mode(options, MODE_SCRIPT, error)) return false;
            break;
        case OPT_JSON:
            if (!set_mode(options, MODE_JSON, error)) return false;
            break;
        case OPT_BYTES:
            if (!set_mode(options, MODE_BYTES, error)) return false;
            break;
        case OPT_C_SOURCE:
            if (!set_mode(options, MODE_C_SOURCE, error)) return false;
            break;
        case OPT_NAME:
            options.array_name = value;
            // An empty name is refused here because later checks read an empty array_name as "no
            // -n given".
            if (options.array_name.empty()) {
                error = "-n needs a name";
                return false;
            }
            break;
        case OPT_MAX_BYTES:
            if (!parse_byte_count(value, options.max_bytes)) {
                error = "--max-bytes needs a number of bytes, not \"" + value + "\"";
                return false;
            }
            // A flag of its own is needed because 0 is a usable limit: "--max-bytes 0" lets
            // through only an image without bytes.
            options.has_max_bytes = true;
            break;
        case OPT_VERBOSE:
            // Accepted with any mode, though run_cuedump passes it only to the listing and the
            // JSON output.
            options.verbose = true;
            break;
        case OPT_HELP:
            options.help = true;
            break;
        case OPT_VERSION:
            options.version = true;
            break;
        }
    }
    // This waits until the end because -n may stand before -C on the command line.
    if (!options.array_name.empty() && options.mode != MODE_C_SOURCE) {
        error = "-n names the array of -C and needs it";
        return false;
    }
    // Help and version need no image, but the rest of the line is still parsed, so "-h" with an
    // unknown option is an error. An empty image argument counts as none.
    if (!options.help && !options.version && options.image.empty()) {
        error = "no image file given";
        return false;
    }
    return true;
}
