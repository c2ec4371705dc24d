/*
 * Turns program arguments into one classified result per call, matched against the caller's option
 * table. The reader holds the position and whether "--" has been seen, so one reader must serve
 * the whole run of calls. Mistakes come back as kinds, not messages, and option_name supplies the
 * wording for an option. Results hold views of the argument strings and pointers into the table,
 * so both must outlive them.
 */
#include "command_line.h"

namespace {

const option_row* find_short(std::span<const option_row> rows, char name) {
    for (const option_row& row : rows)
        if (row.short_name != 0 && row.short_name == name) return &row;
    return nullptr;
}

const option_row* find_long(std::span<const option_row> rows, std::string_view name) {
    for (const option_row& row : rows)
        if (row.long_name && name == row.long_name) return &row;
    return nullptr;
}

}  // namespace

bool read_argument(command_line_reader& reader, command_line_argument& argument) {
    // Clears what the previous call left, such as its row or value.
    argument = command_line_argument{};
    while (reader.next < reader.arguments.size()) {
        const std::string_view text = reader.arguments[reader.next++];
        argument.text = text;
        // Only the first "--" is swallowed; a later one is positional.
        if (!reader.options_end && text == "--") {
            reader.options_end = true;
            continue;
        }
        // The size test also guards the read of text[1] below.
        if (reader.options_end || text.size() < 2 || text[0] != '-') {
            argument.kind = ARGUMENT_POSITIONAL;
            return true;
        }
        if (text[1] == '-') {
            const size_t equals = text.find('=');
            argument.long_form = true;
            // For "--channel=2" the '=' is at 9, so 7 characters from position 2 give "channel".
            argument.row = find_long(reader.rows, text.substr(2, equals == std::string_view::npos ? equals : equals - 2));
            if (equals != std::string_view::npos) {
                argument.value = text.substr(equals + 1);
                argument.attached = true;
            }
        } else {
            argument.row = find_short(reader.rows, text[1]);
            if (text.size() > 2) {
                argument.value = text.substr(2);
                argument.attached = true;
            }
        }
        if (!argument.row) {
            argument.kind = ARGUMENT_UNKNOWN;
            argument.value = {};
            argument.attached = false;
        } else if (!argument.row->takes_value) {
            // Short options do not combine: letters after one that takes no value count as an
            // unwanted value.
            argument.kind = argument.attached ? ARGUMENT_UNWANTED_VALUE : ARGUMENT_OPTION;
        } else if (argument.attached) {
            argument.kind = ARGUMENT_OPTION;
        } else if (reader.next < reader.arguments.size()) {
            // The next argument is taken whatever it looks like, even "--" or another option.
            argument.kind = ARGUMENT_OPTION;
            argument.value = reader.arguments[reader.next++];
        } else {
            argument.kind = ARGUMENT_MISSING_VALUE;
        }
        return true;
    }
    return false;
}

std::string option_name(const command_line_argument& argument) {
    if (!argument.row) return std::string(argument.text);
    return argument.long_form ? std::string("--") + argument.row->long_name
                              : std::string("-") + argument.row->short_name;
}
