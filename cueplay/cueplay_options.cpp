#include "cueplay_options.h"

#include <charconv>
#include <string_view>

const char* const cueplay_synopsis =
    "usage: cueplay [-a16|-a24] [-pPHRASE] [-rRATE] [-gMS] [-sTIMELINE.svg] image [output.wav]\n"
    "       cueplay -h\n";

const char* const cueplay_help =
    "Plays the phrases of an svi or Intel HEX image into a 16-bit mono WAV file\n"
    "and draws them as a timeline.\n"
    "  -a16, -a24  address width of a HEX image (default: 24 when it has an\n"
    "              extended linear address record, else 16)\n"
    "  -pPHRASE    only this phrase: its index (from 0) or its exact name\n"
    "  -rRATE      output sample rate in Hz, 8000 to 192000 (default 8000)\n"
    "  -gMS        silence between two phrases in ms (default 500)\n"
    "  -sFILE      also write the timeline picture (SVG) to FILE\n"
    "  output.wav  the WAV file; - writes it to standard output\n";

namespace {

// A decimal number within [low, high], the whole text.
bool parse_number(std::string_view text, uint32_t low, uint32_t high, uint32_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc{} && stop == end && value >= low && value <= high;
}

}  // namespace

bool parse_cueplay_options(int argc, char** argv, cueplay_options& options, std::string& error) {
    int positional = 0;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!options_end && arg == "--") {
            options_end = true;
            continue;
        }
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            std::string& target = positional == 0 ? options.image_path : options.output_path;
            if (positional++ >= 2) {
                error = "too many arguments: " + std::string(arg);
                return false;
            }
            target = arg;
            continue;
        }
        const std::string_view value = arg.substr(2);
        switch (arg[1]) {
        case 'h':
            if (!value.empty()) break;
            options.help = true;
            return true;
        case 'a':
            if (value != "16" && value != "24") {
                error = "the address width must be -a16 or -a24: " + std::string(arg);
                return false;
            }
            options.address_width = value == "16" ? 16 : 24;
            continue;
        case 'p':
            if (value.empty()) {
                error = "-p needs a phrase index or name";
                return false;
            }
            options.phrase_given = true;
            options.phrase = value;
            continue;
        case 'r':
            if (!parse_number(value, lowest_rate, highest_rate, options.rate)) {
                error = "the sample rate must be 8000 to 192000 Hz: " + std::string(arg);
                return false;
            }
            continue;
        case 'g':
            if (!parse_number(value, 0, longest_gap_ms, options.gap_ms)) {
                error = "the gap must be 0 to 3600000 ms: " + std::string(arg);
                return false;
            }
            continue;
        case 's':
            if (value.empty()) {
                error = "-s needs a file name";
                return false;
            }
            options.timeline_path = value;
            continue;
        default:
            break;
        }
        error = "unknown option " + std::string(arg);
        return false;
    }
    if (options.image_path.empty()) {
        error = "no image file given";
        return false;
    }
    if (options.output_path.empty() && options.timeline_path.empty()) {
        error = "no output: give output.wav, - or -sFILE";
        return false;
    }
    return true;
}
