/*
 * Turns the command line into a voice_options. parse_voice_options reads arguments one by one,
 * stores the positional ones itself and hands each recognised option to apply, which checks the
 * value's range and sets the field. Options take effect in the order given, so a later one
 * overrides an earlier one. The first error ends parsing with a message in `error`; the options
 * may then be partly filled and must not be used.
 */
#include "voice_options.h"

#include "command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

const char* const cuevoice_synopsis =
    "usage: cuevoice [options] input [output.wav]\n"
    "       cuevoice --help | --version\n";

const char* const cuevoice_help =
    "Prepares a recording for the SV4120: reads any sound file, mixes it to mono,\n"
    "resamples it to 8000 Hz, removes DC, normalises, trims silence, dithers to\n"
    "the 12 bits of a PCM word and writes the 8 kHz 16-bit mono WAV that cuegen\n"
    "and sndarray take. Reports the size and quality as PCM and as ADPCM.\n"
    "  -c, --channel=N        take channel N (from 1) instead of the mix of all\n"
    "  -H, --highpass=HZ      high-pass filter at HZ, 10 to 1000 (default off)\n"
    "  -n, --normalize=DB     peak level in dBFS, -60 to 0 (default -1)\n"
    "  -k, --keep-gain        do not change the level\n"
    "  -t, --trim=DB          trim leading and trailing sound below DB dBFS,\n"
    "                         -120 to 0 (default -50)\n"
    "  -m, --margin=MS        keep MS ms before and after the sound (default 100)\n"
    "      --no-trim          keep the whole length\n"
    "  -d, --dither=MODE      tpdf (default), shaped (noise moved to high\n"
    "                         frequencies) or none (rounding only)\n"
    "  -s, --adpcm-search=N   encode ADPCM with an N-sample lookahead, 1 to 32,\n"
    "                         into an svs include for cuegen\n"
    "  -i, --include=FILE     the include's file (default: output.wav as .inc)\n"
    "  -N, --name=NAME        the include's sequence (default: play_ and the\n"
    "                         include's file name)\n"
    "  -b, --budget=BYTES     choose PCM or ADPCM (and the search level) to fit\n"
    "                         BYTES, or tell by how much the sound does not fit\n"
    "  -a, --addrwidth=16|24  the image's address width: sizes the ADPCM command\n"
    "                         (default 16)\n"
    "  -j, --json             also write the report as JSON on standard output\n"
    "  -q, --quiet            no report on standard error\n"
    "  -h, --help             this text;  -V, --version  the version\n"
    "Without output.wav nothing is written; the report shows what would be.\n";

namespace {

// These ids tie the rows of option_rows to the cases in apply: a new option needs an id, a row and
// a case.
enum option_id {
    OPT_CHANNEL, OPT_HIGHPASS, OPT_NORMALIZE, OPT_KEEP_GAIN, OPT_TRIM, OPT_MARGIN, OPT_NO_TRIM, OPT_DITHER,
    OPT_SEARCH, OPT_INCLUDE, OPT_NAME, OPT_BUDGET, OPT_ADDRWIDTH, OPT_JSON, OPT_QUIET, OPT_HELP, OPT_VERSION,
};

// Each row holds the id, the short letter, the long name and whether a value is required. A letter
// of 0 means that there is no short form.
const option_row option_rows[] = {
    {OPT_CHANNEL, 'c', "channel", true},       {OPT_HIGHPASS, 'H', "highpass", true},
    {OPT_NORMALIZE, 'n', "normalize", true},   {OPT_KEEP_GAIN, 'k', "keep-gain", false},
    {OPT_TRIM, 't', "trim", true},             {OPT_MARGIN, 'm', "margin", true},
    {OPT_NO_TRIM, 0, "no-trim", false},        {OPT_DITHER, 'd', "dither", true},
    {OPT_SEARCH, 's', "adpcm-search", true},   {OPT_INCLUDE, 'i', "include", true},
    {OPT_NAME, 'N', "name", true},             {OPT_BUDGET, 'b', "budget", true},
    {OPT_ADDRWIDTH, 'a', "addrwidth", true},   {OPT_JSON, 'j', "json", false},
    {OPT_QUIET, 'q', "quiet", false},          {OPT_HELP, 'h', "help", false},
    {OPT_VERSION, 'V', "version", false},
};

// The whole text must be a decimal number: from_chars skips no spaces and takes no plus sign, and
// `stop` must reach the end, so "16k" fails. A number too large for int64_t is reported through
// `failure`.
bool parse_integer(std::string_view text, int64_t low, int64_t high, int64_t& value) {
    const char* end = text.data() + text.size();
    auto [stop, failure] = std::from_chars(text.data(), end, value);
    return !text.empty() && failure == std::errc{} && stop == end && value >= low && value <= high;
}

// strtod needs a terminated string, which a string_view does not promise, hence the copy. It also
// accepts "nan" and "inf", which isfinite rejects. `value` is written even when the check fails,
// so the caller must then give up the run.
bool parse_real(std::string_view text, double low, double high, double& value) {
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return !copy.empty() && end == copy.c_str() + copy.size() && std::isfinite(value) && value >= low &&
           value <= high;
}

// A case that accepts its value returns true; one that rejects it breaks out of the switch to the
// common message at the end. `shown` is the option as the messages name it.
bool apply(const option_row& row, std::string_view value, const std::string& shown, voice_options& o,
           std::string& error) {
    int64_t number = 0;
    switch (static_cast<option_id>(row.id)) {
    case OPT_CHANNEL:
        if (!parse_integer(value, 1, 1024, number)) break;
        o.channel = static_cast<int>(number);
        return true;
    case OPT_HIGHPASS:
        if (!parse_real(value, 10, 1000, o.highpass_hz)) break;
        return true;
    case OPT_NORMALIZE:
        if (!parse_real(value, -60, 0, o.peak_dbfs)) break;
        // Giving a level turns normalising on again after --keep-gain; whichever comes last
        // decides.
        o.normalise = true;
        return true;
    case OPT_KEEP_GAIN: o.normalise = false; return true;
    case OPT_TRIM:
        if (!parse_real(value, -120, 0, o.trim_dbfs)) break;
        // In the same way, --no-trim followed by --trim=-40 does trim.
        o.trim = true;
        return true;
    case OPT_MARGIN:
        // The upper limit of 10000 ms keeps the margin to 80000 samples at 8000 Hz.
        if (!parse_real(value, 0, 10000, o.margin_ms)) break;
        return true;
    case OPT_NO_TRIM: o.trim = false; return true;
    case OPT_DITHER:
        if (value == "tpdf") o.dither = DITHER_TPDF;
        else if (value == "shaped") o.dither = DITHER_SHAPED;
        else if (value == "none") o.dither = DITHER_NONE;
        else break;
        return true;
    case OPT_SEARCH:
        // Level 0 is refused because run_cuevoice reads a search level of 0 as no search asked
        // for.
        if (!parse_integer(value, 1, 32, number)) break;
        o.search_level = static_cast<int>(number);
        return true;
    case OPT_INCLUDE:
        // An empty path is refused because include_path_for takes it as no path given and would
        // derive one.
        if (value.empty()) break;
        o.include_path = value;
        return true;
    case OPT_NAME:
        // Returns directly with its own message, which tells the rule for names.
        if (!is_script_name(std::string(value))) {
            error = "not a script name (a letter or _, then letters, digits, _; no keyword): " + shown;
            return false;
        }
        o.name = value;
        return true;
    case OPT_BUDGET:
        // Zero is a real budget, which no sound can meet as ADPCM, while negative values are kept
        // for no budget given. The limit of 2^40 needs the 64-bit type.
        if (!parse_integer(value, 0, int64_t{1} << 40, number)) break;
        o.budget = number;
        return true;
    case OPT_ADDRWIDTH:
        if (value != "16" && value != "24") break;
        o.address_width = value == "16" ? 16 : 24;
        return true;
    case OPT_JSON: o.json = true; return true;
    case OPT_QUIET: o.quiet = true; return true;
    case OPT_HELP: o.help = true; return true;
    case OPT_VERSION: o.version = true; return true;
    }
    error = "bad value for " + shown + " (see --help)";
    return false;
}

}  // namespace

// Accepts what can name a sequence in a script. Letters are compared as ASCII ranges, so the
// locale has no effect, and keywords match in exact case: "end" is refused but "End" passes.
bool is_script_name(const std::string& name) {
    static const char* const keywords[] = {
        "sequence", "playlist", "end", "list", "while", "if", "else", "print", "abort", "length",
        "imagesize", "memsize", "addrwidth", "reset", "stop", "setduration", "playtone", "mute", "unmute",
        "setvolume", "setoutputs", "setclock", "inline", "playPCM", "playADPCM", "playMIDI"};
    if (name.empty() || name.size() > 200) return false;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    // The first character is tested alone because digits are allowed from the second on.
    if (!letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9')) return false;
    for (const char* keyword : keywords)
        if (name == keyword) return false;
    return true;
}

bool parse_voice_options(int argc, char** argv, voice_options& options, std::string& error) {
    // Skips the program's name; with an argc of 0 the span is empty instead of having a huge size
    // from the subtraction.
    command_line_reader reader{option_rows, {argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)}};
    int positional = 0;
    command_line_argument argument;
    while (read_argument(reader, argument)) {
        const std::string shown = option_name(argument);
        switch (argument.kind) {
        case ARGUMENT_POSITIONAL:
            // The first positional argument is the input and the second the output; a third is an
            // error. They may stand between options, since they are counted separately.
            if (positional >= 2) {
                error = "too many arguments: " + std::string(argument.text);
                return false;
            }
            (positional++ == 0 ? options.input_path : options.output_path) = argument.text;
            // Goes on to the next argument, because a positional one has no row for apply to use.
            continue;
        case ARGUMENT_UNKNOWN:
            error = "unknown option " + std::string(argument.text);
            return false;
        case ARGUMENT_UNWANTED_VALUE:
            error = shown + " takes no value: " + std::string(argument.text);
            return false;
        case ARGUMENT_MISSING_VALUE:
            error = shown + " needs a value";
            return false;
        case ARGUMENT_OPTION:
            // Leaves the switch but not the loop, so just a recognised option with a proper value
            // count reaches apply.
            break;
        }
        if (!apply(*argument.row, argument.value, shown, options, error)) return false;
        // Help and version end parsing at once, so they work without an input file and later
        // arguments are not checked. An error before them is still reported.
        if (options.help || options.version) return true;
    }
    // An input given as an empty string is refused here too.
    if (options.input_path.empty()) {
        error = "no input file given";
        return false;
    }
    return true;
}
