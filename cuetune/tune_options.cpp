// The command line of cuetune: short options take their value attached or
// as the next argument, long ones after '=' or as the next argument.
#include "tune_options.h"

#include "command_line.h"

#include <charconv>
#include <cstring>
#include <string_view>

// Turns the argument list into a tune_options and holds the usage text. parse_tune_options resets
// the options, then takes arguments from the command line reader one by one; a recognised option
// arrives with its row of option_table and goes to apply_option, which checks the value and stores
// it. What depends on several arguments, such as --compat beside an arrangement option or a
// missing input, is judged after the last one. A failure returns false with a message in `error`.
const char* const tune_usage =
    "usage: cuetune [options] input.mid|input.rtttl [output.svs]\n"
    "       cuetune --help | --version\n"
    "Arranges a MIDI or RTTTL tune for the one voice of the SV4120: an svs include\n"
    "with one sequence per tune (setduration, playtone, rests).\n"
    "  -n, --name NAME          the sequence's name (default: after the input file)\n"
    "  -t, --tracks LIST        MIDI tracks to take, from 0, e.g. 1,3-5 (default: all, merged)\n"
    "  -c, --channels LIST      MIDI channels to take, 1 to 16 (default: all but 10)\n"
    "  -d, --drums              take channel 10 (drums) too\n"
    "  -k, --transpose N        shift every note by N semitones (-48 to 48)\n"
    "  -T, --tempo N% | N       play at N percent of the tempo, or at N quarter notes a minute\n"
    "  -p, --polyphony RULE     which of several notes sounds: highest (default), lowest,\n"
    "                           last (started last) or first (held longest)\n"
    "  -g, --release-gap MS     silence between two notes of one pitch (default 10)\n"
    "  -m, --min-note MS        shorter notes merge into a neighbour or drop (default 20)\n"
    "  -s, --min-rest MS        shorter rests between notes are filled (default 10)\n"
    "  -e, --velocity           velocity sets the volume (setvolume 1 to 15)\n"
    "  -r, --report             what was kept, dropped and folded, on standard error\n"
    "  -C, --compat             exactly what playMIDI(\"input.mid\", tracks...) plays\n"
    "  -h, --help               this text\n"
    "  -V, --version            the version\n"
    "Without output (or with -), the include goes to standard output.\n";

namespace {

// The order matters: parse_tune_options treats the ids before OPT_REPORT, except OPT_NAME and
// OPT_TRACKS, as arrangement options that --compat excludes. A new option of that kind has to go
// before OPT_REPORT.
enum option_id {
    OPT_NAME, OPT_TRACKS, OPT_CHANNELS, OPT_DRUMS, OPT_TRANSPOSE, OPT_TEMPO, OPT_POLYPHONY,
    OPT_GAP, OPT_MIN_NOTE, OPT_MIN_REST, OPT_VELOCITY, OPT_REPORT, OPT_COMPAT, OPT_HELP, OPT_VERSION,
};

// The last field of a row says whether the option takes a value.
const option_row option_table[] = {
    {OPT_NAME, 'n', "name", true},
    {OPT_TRACKS, 't', "tracks", true},
    {OPT_CHANNELS, 'c', "channels", true},
    {OPT_DRUMS, 'd', "drums", false},
    {OPT_TRANSPOSE, 'k', "transpose", true},
    {OPT_TEMPO, 'T', "tempo", true},
    {OPT_POLYPHONY, 'p', "polyphony", true},
    {OPT_GAP, 'g', "release-gap", true},
    {OPT_MIN_NOTE, 'm', "min-note", true},
    {OPT_MIN_REST, 's', "min-rest", true},
    {OPT_VELOCITY, 'e', "velocity", false},
    {OPT_REPORT, 'r', "report", false},
    {OPT_COMPAT, 'C', "compat", false},
    {OPT_HELP, 'h', "help", false},
    {OPT_VERSION, 'V', "version", false},
};

// A decimal number within [low, high], the whole text; a sign is allowed.
bool parse_integer(std::string_view text, long low, long high, long& value) {
    // std::from_chars accepts a minus sign but no plus, so the plus is taken off first.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const char* end = text.data() + text.size();
    auto [stop, failure] = std::from_chars(text.data(), end, value);
    // Comparing `stop` with the end refuses trailing text such as "12x", and a number too large
    // for long arrives as a failure. `value` may have been changed even when the result is false.
    return !text.empty() && failure == std::errc{} && stop == end && value >= low && value <= high;
}

// A list of numbers and ranges ("1,3-5") within [low, high], in the order
// written; a number listed again is kept once, at its first place.
bool parse_list(std::string_view text, long low, long high, std::vector<long>& out) {
    out.clear();
    if (text.empty()) return false;
    while (true) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // The search starts at the second character so that a leading minus stays with its number:
        // "-3" is one number, refused by the limits, and not a range. An empty item, as in "1,,3"
        // or "1,", fails in parse_integer.
        const size_t dash = item.find('-', 1);
        long first, last;
        if (dash == std::string_view::npos) {
            if (!parse_integer(item, low, high, first)) return false;
            last = first;
        } else if (!parse_integer(item.substr(0, dash), low, high, first) ||
                   !parse_integer(item.substr(dash + 1), low, high, last) || last < first) {
            return false;
        }
        // "3,1-4" gives 3, 1, 2, 4.
        for (long n = first; n <= last; ++n) {
            bool seen = false;
            for (long m : out) seen = seen || m == n;
            if (!seen) out.push_back(n);
        }
        if (comma == std::string_view::npos) return true;
        text.remove_prefix(comma + 1);
    }
}

// Stores a value only after it has passed its check, so a refused one leaves the options as they
// were. An option given again replaces its earlier value; lists are not joined.
bool apply_option(const option_row& row, std::string_view value, tune_options& options, std::string& error) {
    const std::string shown = std::string("--") + row.long_name;
    long number = 0;
    std::vector<long> list;
    switch (static_cast<option_id>(row.id)) {
    case OPT_NAME:
        options.name = value;
        return true;
    case OPT_TRACKS:
        if (!parse_list(value, 0, 65535, list)) {
            error = shown + " needs track numbers 0 to 65535, e.g. 1,3-5: " + std::string(value);
            return false;
        }
        options.tracks.assign(list.begin(), list.end());
        return true;
    case OPT_CHANNELS:
        if (!parse_list(value, 1, 16, list)) {
            error = shown + " needs channels 1 to 16, e.g. 1,3-5: " + std::string(value);
            return false;
        }
        options.channels = 0;
        // Users count channels from 1 and the mask from bit 0, so "1,10" gives 0x0201. parse_list
        // never succeeds with an empty list, so the mask is not 0 here, which filter in
        // midi_notes.cpp reads as no choice of channels.
        for (long c : list) options.channels |= static_cast<uint16_t>(1u << (c - 1));
        return true;
    case OPT_DRUMS:
        options.drums = true;
        return true;
    case OPT_TRANSPOSE:
        // The limits are written out as digits in the message and in tune_usage, so a change of
        // largest_transpose has to be made there too.
        if (!parse_integer(value, -largest_transpose, largest_transpose, number)) {
            error = shown + " needs semitones from -48 to 48: " + std::string(value);
            return false;
        }
        options.transpose = static_cast<int>(number);
        return true;
    case OPT_TEMPO: {
        const bool percent = !value.empty() && value.back() == '%';
        std::string_view digits = percent ? value.substr(0, value.size() - 1) : value;
        // "120bpm" reads the same as "120". The suffix is left on when there is a percent sign, so
        // "120bpm%" is refused.
        if (!percent && digits.size() > 3 && digits.substr(digits.size() - 3) == "bpm")
            digits.remove_suffix(3);
        if (!parse_integer(digits, 1, largest_tempo, number)) {
            error = shown + " needs a percentage (1% to 1000%) or quarter notes a minute (1 to 1000): " +
                    std::string(value);
            return false;
        }
        // Both fields are set each time so that the last --tempo wins: "50%" followed by "120"
        // leaves tempo_percent at 100 and fixed_bpm at 120.
        options.tempo_percent = percent ? static_cast<uint32_t>(number) : 100;
        options.fixed_bpm = percent ? 0 : static_cast<uint32_t>(number);
        return true;
    }
    case OPT_POLYPHONY:
        // A new rule has to be added to this list as well as to rule_name, or the command line
        // will not accept it.
        for (polyphony_rule rule : {RULE_HIGHEST, RULE_LOWEST, RULE_LAST, RULE_FIRST})
            if (value == rule_name(rule)) {
                options.rule = rule;
                return true;
            }
        error = shown + " needs highest, lowest, last or first: " + std::string(value);
        return false;
    case OPT_GAP:
    case OPT_MIN_NOTE:
    case OPT_MIN_REST:
        // The three options share one range check, in which 0 is allowed; row.id then picks the
        // field to set.
        if (!parse_integer(value, 0, longest_option_ms, number)) {
            error = shown + " needs milliseconds from 0 to 10000: " + std::string(value);
            return false;
        }
        (row.id == OPT_GAP ? options.release_gap_ms : row.id == OPT_MIN_NOTE ? options.min_note_ms
                                                                              : options.min_rest_ms) =
            static_cast<uint32_t>(number);
        return true;
    case OPT_VELOCITY:
        options.velocity = true;
        return true;
    case OPT_REPORT:
        options.report = true;
        return true;
    case OPT_COMPAT:
        options.compat = true;
        return true;
    case OPT_HELP:
        options.help = true;
        return true;
    case OPT_VERSION:
        options.version = true;
        return true;
    }
    return false;
}

}  // namespace

// These words are also what --polyphony is compared with, so rewording one changes the command
// line.
const char* rule_name(polyphony_rule rule) {
    switch (rule) {
    case RULE_HIGHEST: return "highest";
    case RULE_LOWEST: return "lowest";
    case RULE_LAST: return "last";
    case RULE_FIRST: return "first";
    }
    return "?";
}

bool parse_tune_options(int count, char* const* arguments, tune_options& options, std::string& error) {
    // Starts from the defaults, so nothing from an earlier use of the same object remains.
    options = tune_options{};
    int positional = 0;
    bool arrangement_given = false;
    std::string arrangement_option;
    command_line_reader reader{option_table, {arguments, static_cast<size_t>(count > 0 ? count : 0)}};
    command_line_argument argument;
    while (read_argument(reader, argument)) {
        const option_row* const row = argument.row;
        switch (argument.kind) {
        case ARGUMENT_POSITIONAL:
            // The first positional argument is the input and the second the output; `positional`
            // counts them wherever they stand among the options.
            if (positional == 2) {
                error = "too many arguments: " + std::string(argument.text);
                return false;
            }
            (positional++ == 0 ? options.input : options.output) = argument.text;
            // What follows the switch is for options alone, so a positional argument goes straight
            // on to the next one.
            continue;
        case ARGUMENT_UNKNOWN:
            error = "unknown option " + std::string(argument.text);
            return false;
        case ARGUMENT_MISSING_VALUE:
            error = std::string("--") + row->long_name + " needs a value";
            return false;
        case ARGUMENT_UNWANTED_VALUE:
            error = std::string("--") + row->long_name + " takes no value: " + std::string(argument.text);
            return false;
        case ARGUMENT_OPTION:
            break;
        }
        if (!apply_option(*row, argument.value, options, error)) return false;
        // Only the first arrangement option is remembered, to be named in the message. The test
        // against --compat has to wait until after the loop, as --compat may come later on the
        // line.
        if (row->id != OPT_NAME && row->id != OPT_TRACKS && row->id < OPT_REPORT && !arrangement_given) {
            arrangement_given = true;
            arrangement_option = std::string("--") + row->long_name;
        }
        // Leaves at once, so the rest of the line is not read and no input is needed: "-h --bogus"
        // succeeds, while "--bogus -h" fails at the unknown option.
        if (options.help || options.version) return true;
    }
    if (options.compat && arrangement_given) {
        error = "--compat plays the tracks as playMIDI does: " + arrangement_option + " cannot be combined with it";
        return false;
    }
    if (options.input.empty()) {
        error = "no input file given";
        return false;
    }
    return true;
}
