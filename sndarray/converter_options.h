// Command line of the WAV to C include converter: options record and parser.
#pragma once

// The settings of one conversion. Texts point into the argument strings.
struct converter_options {
    const char* input_name = nullptr;
    const char* output_name = nullptr;  // "<stdout>" once a conversion to standard output starts
    const char* variable_name = "wavData";
    const char* element_type = "char";
    bool flag_adpcm = false;
    bool flag_pcm8 = false;
    bool flag_pcm12_command = false;
    bool flag_big_endian = false;
    bool flag_pcm12_packed = false;
    bool flag_pcm16 = false;
    const char* dependency_file = nullptr;  // --deps: the make rule written after a successful run
};

// The options of the current run.
extern converter_options conversion;

// The program's name as its banner, usage and include files show it.
inline constexpr const char* program_name = "SNDARRAY";

// Returns the options to their defaults.
void converter_options_reset();

// Fills `conversion` from the arguments (program name excluded); ends the run
// on a bad command line and after -h.
void parse_converter_options(int count, char* const* arguments);

// Writes the usage text on the message stream.
void print_converter_usage();
// Writes the long options that --help adds to the usage text.
void print_converter_long_options();
