// The command line of cuedump.
#include "dump_options.h"

const char* const dump_usage =
    "usage: cuedump [-a16|-a24] [-c] [-s] [-v] image [output]\n"
    "       cuedump -h\n"
    "Lists, checks and decompiles SV4120 memory images (svi or Intel HEX).\n"
    "  (no option)  the listing: phrases, commands, playing times\n"
    "  -v           the listing with every PCM word on its own line\n"
    "  -c           a C header with each phrase's index and address\n"
    "  -s           a script that cuegen compiles back into the same image;\n"
    "               sample data goes into WAV files beside the output\n"
    "  -a16, -a24   address width of an Intel HEX image (default: 24 when it\n"
    "               has an extended linear address record, else 16)\n"
    "  -h           this text\n"
    "Without output (or with -), the result goes to standard output.\n";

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
            } else if (argument == "-c" || argument == "-s") {
                const dump_mode mode = argument == "-c" ? MODE_HEADER : MODE_SCRIPT;
                if (options.mode != MODE_LISTING && options.mode != mode) {
                    error = "-c and -s cannot be combined";
                    return false;
                }
                options.mode = mode;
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
    if (!options.help && options.image.empty()) {
        error = "no image file given";
        return false;
    }
    return true;
}
