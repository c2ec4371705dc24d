// Command-line parsing and usage text of the converter.
#include "converter_options.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "converter_errors.h"
#include "tools_version.h"

// Turns the command line into the shared `conversion` record that the rest of the run reads.
// run_sndarray resets the record and then parses; each argument goes to the long options, to a
// group of option letters, or to the input and output names in that order. Checks that depend on
// several arguments wait until all have been read. Errors and the help and version options leave
// by the exception that end_conversion throws, so parsing returns only with a usable record.
converter_options conversion;

namespace {

// Lower-cases an ASCII letter; other characters are returned unchanged.
char lower_letter(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

// Reads one group of option letters (the argument after its '-').
void parse_option_group(const char* letters) {
    // Letters may share one argument and either case is accepted: "-pe" sets packed 12-bit and
    // big-endian. A lone "-" has no letters and changes nothing.
    for (const char* p = letters; *p != '\0'; ++p) {
        switch (lower_letter(*p)) {
        case 'a': conversion.flag_adpcm = true; break;
        case 'b': conversion.flag_pcm8 = true; break;
        case 'c': conversion.flag_pcm12_command = true; break;
        case 'e': conversion.flag_big_endian = true; break;
        case 'p': conversion.flag_pcm12_packed = true; break;
        case 'w': conversion.flag_pcm16 = true; break;
        case 'n':
            if (p[1] == '\0') converter_error(SND_ERR_NAME_MISSING);
            // The rest of the argument is the name, so no option letter can follow it: "-bnDATA"
            // selects 8-bit output and the name DATA. The pointer refers to the argument itself,
            // which must outlive the conversion.
            conversion.variable_name = p + 1;
            return;
        case 't':
            if (p[1] == '\0') converter_error(SND_ERR_TYPE_MISSING);
            conversion.element_type = p + 1;
            return;
        case 'h':
            print_converter_usage();
            end_conversion(0);
        default: {
            // Makes a one-character text for the %s of the message, with the letter in the case
            // the user typed.
            const char shown[2] = {*p, '\0'};
            converter_error(SND_ERR_UNKNOWN_OPTION, shown);
        }
        }
    }
}

// One argument starting with "--".
void parse_long_option(const char* argument) {
    const std::string_view word = argument, deps = "--deps=";
    if (word == "--help") {
        print_converter_usage();
        print_converter_long_options();
        end_conversion(0);
    } else if (word == "--version") {
        std::fprintf(message_stream, "sndarray %s\n", tools_version);
        end_conversion(0);
    } else if (word.size() > deps.size() && word.substr(0, deps.size()) == deps) {
        // The size test above requires at least one character after the '=', so a bare "--deps="
        // is reported as an unknown option. The pointer is taken from `argument`, not from the
        // view, to keep a null-terminated text.
        conversion.dependency_file = argument + deps.size();
    } else {
        converter_error(SND_ERR_UNKNOWN_OPTION, argument);
    }
}

// Checks the chosen encodings against each other and picks the default one.
void check_encoding_flags() {
    // Each flag adds 0 or 1, so repeating a letter does no harm: "-bb" counts 1, while "-bw"
    // counts 2 and is refused below.
    int pcm_count = conversion.flag_pcm8 + conversion.flag_pcm12_command + conversion.flag_pcm12_packed +
                    conversion.flag_pcm16;
    if (conversion.flag_adpcm && pcm_count != 0) converter_error(SND_ERR_ADPCM_AND_PCM);
    if (pcm_count > 1) converter_error(SND_ERR_PCM_CONFLICT);
    // Big-endian output exchanges bytes within a group, which has no meaning where each value is a
    // single byte.
    if (conversion.flag_big_endian && (conversion.flag_adpcm || conversion.flag_pcm8))
        converter_error(SND_ERR_BIG_ENDIAN_BYTES);
    // From here on exactly one encoding flag is set. The default comes after the checks, so "-e"
    // alone gives big-endian 12-bit PCM with commands.
    if (pcm_count == 0 && !conversion.flag_adpcm) conversion.flag_pcm12_command = true;
}

// The words of C that cannot name an array.
constexpr std::string_view c_keywords[] = {
    "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex", "_Decimal128", "_Decimal32", "_Decimal64",
    "_Generic", "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local", "alignas", "alignof", "auto", "bool",
    "break", "case", "char", "const", "constexpr", "continue", "default", "do", "double", "else", "enum", "extern",
    "false", "float", "for", "goto", "if", "inline", "int", "long", "nullptr", "register", "restrict", "return",
    "short", "signed", "sizeof", "static", "static_assert", "struct", "switch", "thread_local", "true", "typedef",
    "typeof", "typeof_unqual", "union", "unsigned", "void", "volatile", "while",
};

// True when `name` is a C identifier that is not a keyword.
bool is_c_identifier(std::string_view name) {
    // Compares with ASCII ranges rather than the C library's tests, so the result does not depend
    // on the locale.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    // The match is exact and case-sensitive: "int" is refused, "Int" passes.
    return std::find(std::begin(c_keywords), std::end(c_keywords), name) == std::end(c_keywords);
}

}  // namespace

void converter_options_reset() {
    // Also drops the file names of an earlier run; if they stayed, the next run's first file would
    // count as one too many.
    conversion = converter_options{};
}

void parse_converter_options(int count, char* const* arguments) {
    for (int i = 0; i < count; ++i) {
        const char* argument = arguments[i];
        // The second character is read only after a '-', so an empty argument is not read past its
        // end; it is taken as a file name.
        if (argument[0] == '-' && argument[1] == '-') parse_long_option(argument);
        else if (argument[0] == '-') parse_option_group(argument + 1);
        else if (conversion.input_name == nullptr) conversion.input_name = argument;
        else if (conversion.output_name == nullptr) conversion.output_name = argument;
        else converter_error(SND_ERR_TOO_MANY_FILES, argument);
    }
    // These checks follow the loop because options may come after the file names. The first one
    // that fails decides the exit status.
    if (conversion.input_name == nullptr) converter_error(SND_ERR_NO_INPUT);
    check_encoding_flags();
    // A make rule needs the output's name as its target.
    if (conversion.dependency_file && !conversion.output_name) converter_error(SND_ERR_DEPS_NEED_OUTPUT);
    // The name goes into C source as it stands.
    if (!is_c_identifier(conversion.variable_name)) converter_error(SND_ERR_INVALID_NAME, conversion.variable_name);
}

// Only prints; the caller ends the run. Option -h shows this text alone, and --help adds the long
// options.
void print_converter_usage() {
    static const char* const lines[] = {
        "\nGeneral Options:\n",
        "   n - use NAME as the output variable name (defaults to 'wavData')\n",
        "   t - use TYPE as the output 'C' type (defaults to 'char')\n",
        "   h - display command-line help and exit\n",
        "\n   input_filename  - input WAV filename\n",
        "   output_filename - output include filename (stdout if not specified)\n",
        "\nOptions for ADPCM output:\n",
        "   a - generate ADPCM encoded output\n",
        "\nOptions for PCM output:\n",
        "   b - generate 8-bit PCM output\n",
        "   p - generate packed 12-bit PCM output\n",
        "   c - generate 12-bit PCM w/i SV4120 PCM Command output (default)\n",
        "   w - generate 16-bit PCM output\n",
        "   e - generate big-endian output (not valid with -b)\n",
        "\nExamples:\n\n",
    };
    std::fprintf(message_stream, "Usage: %s [-abcehpw] [-nNAME] [-tTYPE] input_filename [output_filename]\n",
                 program_name);
    for (const char* line : lines) std::fputs(line, message_stream);
    std::fprintf(message_stream, "   %s -nDATA \"-tunsigned char\" MySong.wav MySong.h\n", program_name);
    std::fprintf(message_stream, "   %s -pe MySong.wav > MySong.h\n", program_name);
}

void print_converter_long_options() {
    std::fputs("\nLong options:\n", message_stream);
    std::fputs("   --deps=FILE - write the input as a make rule for the output file\n", message_stream);
    std::fputs("   --help      - display this text and exit\n", message_stream);
    std::fputs("   --version   - display the version and exit\n", message_stream);
}
