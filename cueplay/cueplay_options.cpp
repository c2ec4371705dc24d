/*
 * Turns the argument list into a cueplay_options. A command_line_reader splits the arguments by
 * the table of option rows, and the loop in parse_cueplay_options stores each value after checking
 * its range. The first mistake ends the reading with a message in `error`, and fields set before
 * it keep their new values. Whether an image and an output were named is checked only after the
 * last argument, since they may stand anywhere among the options.
 */
#include "cueplay_options.h"

#include "command_line.h"

#include <charconv>
#include <string_view>

const char* const cueplay_synopsis =
    "usage: cueplay [-a16|-a24] [-p PHRASE] [-r RATE] [-g MS] [-s TIMELINE.svg] image [output.wav]\n"
    "       cueplay -h | --help | --version\n";

// The limits and defaults in this text repeat the constants and initial values in
// cueplay_options.h and must change together with them.
const char* const cueplay_help =
    "Plays the phrases of an svi or Intel HEX image into a 16-bit mono WAV file\n"
    "and draws them as a timeline.\n"
    "  -a16, -a24  address width of a HEX image (default: 24 when it has an\n"
    "              extended linear address record, else 16)\n"
    "  -p PHRASE   only this phrase: its index (from 0), its name, or its name\n"
    "              without the argument list when one phrase alone has it\n"
    "  -r RATE     output sample rate in Hz, 8000 to 192000 (default 8000)\n"
    "  -g MS       silence between two phrases in ms (default 500)\n"
    "  -s FILE     also write the timeline picture (SVG) to FILE\n"
    "  output.wav  the WAV file; - writes it to standard output\n"
    "  --version   print the version\n"
    "A value follows its option directly (-r44100) or as the next argument.\n";

namespace {

enum option_id { OPT_WIDTH, OPT_PHRASE, OPT_RATE, OPT_GAP, OPT_TIMELINE, OPT_HELP, OPT_VERSION };

// The last field tells whether the option takes a value. --version has 0 for its letter and is
// known by its long name only.
const option_row option_rows[] = {
    {OPT_WIDTH, 'a', nullptr, true},  {OPT_PHRASE, 'p', nullptr, true},   {OPT_RATE, 'r', nullptr, true},
    {OPT_GAP, 'g', nullptr, true},    {OPT_TIMELINE, 's', nullptr, true}, {OPT_HELP, 'h', "help", false},
    {OPT_VERSION, 0, "version", false},
};

// A decimal number within [low, high], the whole text.
bool parse_number(std::string_view text, uint32_t low, uint32_t high, uint32_t& value) {
    const char* end = text.data() + text.size();
    // from_chars accepts neither blanks nor a sign for an unsigned type, and reports a number too
    // large for 32 bits as a failure. "44100x" stops before the end and is refused too. A number
    // out of range, such as 7000 for the rate, has already been stored in `value` when this
    // returns false, so the caller must not use it.
    auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc{} && stop == end && value >= low && value <= high;
}

// What each option with a value says when the value is missing.
const char* missing_value(char option) {
    switch (option) {
    case 'a': return "-a needs an address width, 16 or 24";
    case 'p': return "-p needs a phrase index or name";
    case 'r': return "-r needs a sample rate";
    case 'g': return "-g needs a gap in ms";
    default: return "-s needs a file name";
    }
}

}  // namespace

bool parse_cueplay_options(int argc, char** argv, cueplay_options& options, std::string& error) {
    // An argc of 0 gives an empty range; argc - 1 would otherwise wrap to a huge size.
    command_line_reader reader{option_rows, {argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)}};
    int positional = 0;
    command_line_argument argument;
    while (read_argument(reader, argument)) {
        const std::string_view arg = argument.text;
        if (argument.kind == ARGUMENT_POSITIONAL) {
            std::string& target = positional == 0 ? options.image_path : options.output_path;
            // The first two positional arguments are the image and the WAV file. The third finds
            // `positional` at 2 and is refused before `target` is assigned, so the output path
            // keeps its value.
            if (positional++ >= 2) {
                error = std::string("too many arguments: ").append(arg);
                return false;
            }
            target = arg;
            continue;
        }
        // A value attached to -h, --help or --version makes an option this program does not know.
        if (argument.kind == ARGUMENT_UNKNOWN || argument.kind == ARGUMENT_UNWANTED_VALUE) {
            error = std::string("unknown option ").append(arg);
            return false;
        }
        const int id = argument.row->id;
        if (id == OPT_HELP) {
            // Returning here skips the checks for an image and an output, so "cueplay -h" works
            // alone. A mistake earlier on the line is still reported instead.
            options.help = true;
            return true;
        }
        if (id == OPT_VERSION) {
            options.version = true;
            return true;
        }
        // The options left at this point all take a value and have a letter, so the letter selects
        // both the message for a missing value and the case below. Both switches treat an unlisted
        // letter as 's', so a new option needs a case in each.
        const char letter = argument.row->short_name;
        // The value, attached or the next argument; `shown` as typed, for messages.
        const std::string_view value = argument.value;
        std::string shown(arg);
        // A value from the next argument is put back behind its option: "-r" and "7000" are shown
        // as "-r 7000", while "-r7000" is already whole.
        if (!argument.attached && argument.kind == ARGUMENT_OPTION) shown.append(" ").append(value);
        // This also refuses a value given as an empty argument, as in -p "".
        if (value.empty()) {
            error = missing_value(letter);
            return false;
        }
        switch (letter) {
        case 'a':
            if (value != "16" && value != "24") {
                error = "the address width must be -a16 or -a24: " + shown;
                return false;
            }
            options.address_width = value == "16" ? 16 : 24;
            break;
        case 'p':
            options.phrase_given = true;
            options.phrase = value;
            break;
        case 'r':
            // The message spells out the bounds, so it must follow lowest_rate and highest_rate;
            // the same holds for the gap below.
            if (!parse_number(value, lowest_rate, highest_rate, options.rate)) {
                error = "the sample rate must be 8000 to 192000 Hz: " + shown;
                return false;
            }
            break;
        case 'g':
            if (!parse_number(value, 0, longest_gap_ms, options.gap_ms)) {
                error = "the gap must be 0 to 3600000 ms: " + shown;
                return false;
            }
            break;
        default:  // 's'
            options.timeline_path = value;
            break;
        }
    }
    if (options.image_path.empty()) {
        error = "no image file given";
        return false;
    }
    // A picture alone is enough: "-s tune.svg image" runs without a WAV file.
    if (options.output_path.empty() && options.timeline_path.empty()) {
        error = "no output: give output.wav, - or -s FILE";
        return false;
    }
    return true;
}
