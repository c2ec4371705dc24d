// The command-line reader of our own programs: positional arguments, "--"
// ending the options, short options (-c) with their value attached (-c2) or
// the next argument (-c 2), long ones (--channel) with theirs after '='
// (--channel=2) or the next argument. Each program words its own messages
// from what the reader reports.
#pragma once
#include <span>
#include <string>
#include <string_view>

struct option_row {
    int id;                 // the program's name for the option
    char short_name;        // 0: long form only
    const char* long_name;  // nullptr: short form only
    bool takes_value;
};

enum argument_kind {
    ARGUMENT_POSITIONAL,      // `text` is not an option
    ARGUMENT_OPTION,          // `row`, with `value` when it takes one
    ARGUMENT_UNKNOWN,         // `text` names no option of the table
    ARGUMENT_UNWANTED_VALUE,  // `text` attaches a value to `row`, which takes none
    ARGUMENT_MISSING_VALUE,   // `row` takes a value and no argument follows
};

struct command_line_argument {
    argument_kind kind = ARGUMENT_POSITIONAL;
    std::string_view text;            // the argument as typed (the option's own, not its value's)
    const option_row* row = nullptr;  // the option, for every kind but POSITIONAL and UNKNOWN
    bool long_form = false;           // the option was named by its long name
    std::string_view value;           // the option's value; empty when it takes none
    bool attached = false;            // the value was part of `text`
};

// The cursor over the arguments after the program name.
struct command_line_reader {
    std::span<const option_row> rows;
    std::span<char* const> arguments;
    size_t next = 0;
    bool options_end = false;  // "--" was read: the rest are positional
};

// Reads the next argument (and the value that follows an option); false
// when none is left. "--" is consumed, not reported; "-" is positional.
bool read_argument(command_line_reader& reader, command_line_argument& argument);

// The option as named: "--long" or "-c".
std::string option_name(const command_line_argument& argument);
