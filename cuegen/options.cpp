// The command line of cuegen: options, -i directories, -d macros.
#include "options.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.h"
#include "tools_version.h"

namespace {

// Turns the arguments into compile_options in one pass from left to right. Arguments starting with
// two dashes are long options, those without a dash fill the input and then the output file name,
// and the others are read letter by letter, where some letters take the rest of the argument as
// their parameter. A faulty argument prints a message and ends the run at once, so later ones are
// not looked at. The output kind gets its default only after the last argument.
const char* const program_name = "CUEGEN";

// Fails the run for an option parameter that is not a decimal number.
[[noreturn]] void bad_parameter(char letter, const char* parameter) {
    std::fprintf(stderr, "ERROR: Invalid -%c option parameter found, '%s'\n", letter, parameter);
    end_run(-1);
}

// The whole parameter must be digits: -e20 gives 20, while -e, -e-1 and -e20w end the run.
uint32_t decimal_parameter(char letter, const char* parameter) {
    uint32_t number = 0;
    if (parse_decimal(parameter, &number) != 0) bad_parameter(letter, parameter);
    return number;
}

void set_output_kind(compile_options& options, uint32_t kind) {
    // OUTPUT_NONE means that neither -k nor -x has been seen, so a second one fails even when it
    // repeats the first, as in -kk.
    if (options.output_kind != OUTPUT_NONE) {
        std::fputs("ERROR: Too many project types (-k and -x options) defined on command-line", stderr);
        end_run(-1);
    }
    options.output_kind = kind;
}

// The long options, after the usage text of --help.
void print_long_options() {
    std::printf("\nLong options:\n");
    std::printf("   --deps=FILE - write the files read as a make rule for the output file\n");
    std::printf("   --help      - display this text and exit\n");
    std::printf("   --version   - display the version and exit\n");
}

// One argument starting with "--".
void parse_long_option(compile_options& options, const char* argument) {
    const std::string_view word = argument, deps = "--deps=";
    if (word == "--help") {
        print_usage();
        print_long_options();
        end_run(0);
    } else if (word == "--version") {
        std::printf("cuegen %s\n", tools_version);
        // The size test sends "--deps=" without a file name to the error branch below.
        end_run(0);
    } else if (word.size() > deps.size() && word.substr(0, deps.size()) == deps) {
        options.dependency_file = argument + deps.size();
    } else {
        std::printf("ERROR: Unknown command-line option (%s)\n", argument);
        end_run(-1);
    }
}

}  // namespace

// Returns 0 for a text of one or more decimal digits. Null, an empty text, a sign or a blank gives
// -1 and leaves the number untouched, so callers must test the result first.
int parse_decimal(const char* text, uint32_t* number) {
    if (!text || *text < '0' || *text > '9') return -1;
    uint32_t value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return -1;
        // Shifts the digits so far one place up: "407" grows as 4, 40, 407.
        value = value * 10u + static_cast<uint32_t>(*p - '0');
    }
    *number = value;
    return 0;
}

void set_search_path(compile_options& options, const char* list) {
    // An empty list keeps the directories set before.
    if (!list || !*list) return;
    std::vector<std::string> entries;
    const char* start = list;
    // The loop has no end condition because the terminator must first close the last entry. "a;b"
    // gives two entries and "a;;b" three, the middle one empty.
    for (const char* p = list;; ++p) {
        if (*p == ';' || *p == '\0') {
            entries.emplace_back(start, static_cast<size_t>(p - start));
            if (*p == '\0') break;
            start = p + 1;
        }
    }
    if (entries.size() > 255) {
        std::printf("ERROR: Too many directories in the search path (at most 255)\n");
        end_run(-1);
    }
    // Replaces the whole list, so of several -i options the last one with a list counts.
    options.search_paths = std::move(entries);
}

void add_macro_definition(compile_options& options, const char* text) {
    // Tested before the append: the 255th definition is still accepted, the 256th ends the run.
    if (options.macro_definitions.size() >= 255) {
        std::printf("ERROR: Too many macro definitions on the command line (at most 255)\n");
        end_run(-1);
    }
    options.macro_definitions.emplace_back(text);
}

void print_usage() {
    const char* n = program_name;
    std::printf("Usage: %s [-hkmpstwx] [-a#] [-e#] [-dNAME[=VALUE]] [-iPATHLIST] input_file output_file\n", n);
    std::printf("\nOptions:\n");
    std::printf("   a - set addrwidth = # (must be 16 or 24)\n");
    std::printf("   d - define a macro value\n");
    std::printf("   e - report up to # number of syntax errors\n");
    std::printf("   h - display command usage and exit\n");
    std::printf("   i - define the file search path\n");
    std::printf("   k - generate Quillon image output (default)\n");
    std::printf("   m - display MIDI file details\n");
    std::printf("   p - ignore print statements\n");
    std::printf("   s - display the internal script database\n");
    std::printf("   t - enable trace mode\n");
    std::printf("   w - suppress warnings\n");
    std::printf("   x - generate Intel HEX output\n");
    std::printf("   z - set memsize = # (in bytes)\n");
    std::printf("\nExamples:\n");
    std::printf("   %s -dDEBUG -kpt input.svs output.svi\n", n);
    std::printf("   %s -dSTATE=1 -wx input.svs output.hex\n", n);
    std::printf("   %s -dWAVFILE=\\\"audio.wav\\\" input.svs output.svi\n", n);
    std::printf("   %s -iC:\\Dir1;C:\\Dir2 input.svs output.svi\n", n);
}

void parse_options(int argc, char** argv, compile_options& options) {
    for (int i = 0; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] == '-' && argument[1] == '-') {
            parse_long_option(options, argument);
            continue;
        }
        if (argument[0] != '-') {
            if (!options.input_file) {
                options.input_file = argument;
            } else if (!options.output_file) {
                options.output_file = argument;
            } else {
                std::printf("ERROR: Too many filenames found on command line (starting at '%s')\n", argument);
                end_run(-1);
            }
            continue;
        }
        // Letters can be combined: -kpt sets three options, and -kdDEBUG sets the output kind and
        // then defines DEBUG. A lone dash has no letters and is passed over.
        for (const char* p = argument + 1; *p; ++p) {
            const char* parameter = p + 1;
            // Assumes a letter with a parameter; the default case clears this for letters that
            // stand alone, which the second switch then handles.
            bool rest_taken = true;
            // Upper-case letters work too. The cast is needed because tolower is undefined for
            // negative char values other than EOF.
            switch (std::tolower(static_cast<unsigned char>(*p))) {
            case 'a': {
                uint32_t width = decimal_parameter('a', parameter);
                if (width != 16 && width != 24) {
                    std::fprintf(stderr, "ERROR: Invalid -a value found (must be 16 or 24), '%d'\n",
                                 static_cast<int>(width));
                    end_run(-1);
                }
                options.addrwidth = width;
                break;
            }
            case 'd': add_macro_definition(options, parameter); break;
            case 'e': options.diagnostics.error_limit = decimal_parameter('e', parameter); break;
            case 'i': set_search_path(options, parameter); break;
            case 'z': options.memsize = decimal_parameter('z', parameter); break;
            default: rest_taken = false; break;
            }
            // Leaves the letter loop, since the rest was the parameter. Without this the digits of
            // -a24 would be read as option letters.
            if (rest_taken) break;
            switch (std::tolower(static_cast<unsigned char>(*p))) {
            // Needs no break, as end_run does not return.
            case 'h': print_usage(); end_run(0);
            case 'k': set_output_kind(options, OUTPUT_IMAGE); break;
            case 'x': set_output_kind(options, OUTPUT_HEX); break;
            case 'm': options.show_midi_details = true; break;
            case 'p': options.ignore_print = true; break;
            case 's': options.show_database = true; break;
            case 't': options.trace = true; break;
            case 'w': options.diagnostics.suppress_warnings = true; break;
            default:
                std::printf("ERROR: Unknown command-line option (%c)\n", *p);
                end_run(-1);
            }
        }
    }
    // Set last so that set_output_kind can tell a chosen kind from the default.
    if (options.output_kind == OUTPUT_NONE) options.output_kind = OUTPUT_IMAGE;
}
