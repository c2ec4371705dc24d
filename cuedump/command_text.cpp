// Commands as script statements, with their comments.
#include "command_text.h"

#include <cmath>
#include <cstdio>

// Renders decoded commands as script statements and describes some of them in words. For a tone,
// statement_comment passes the first operand to tone_description, which rules out rests before
// nearest_pitch takes a logarithm. seconds_text stands apart and formats durations; no function
// here keeps state between calls.
std::string statement_text(const decoded_command& command) {
    const command_format& format = *command.format;
    char text[64];
    if (command.kind == KIND_INLINE) {
        std::snprintf(text, sizeof text, "inline(0x%02X);", static_cast<unsigned>(command.operands[0]));
        return text;
    }
    if (format.operand_count == 0 || (command.kind == KIND_STOP && command.operands[0] == 0))
        return std::string(format.name) + ";";
    std::string out = std::string(format.name) + "(";
    for (int i = 0; i < format.operand_count; ++i) {
        if (i) out += ',';
        out += std::to_string(command.operands[i]);
    }
    return out + ");";
}

tone_pitch nearest_pitch(int32_t tone) {
    static const char* const names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    const double hz = tone / tone_per_hz;
    // Keys count semitones with 440 Hz at 69, so 450 Hz gives about 69.39, reported as A4 +39
    // cents.
    const double key = 69.0 + 12.0 * std::log2(hz / 440.0);
    const long nearest = std::lround(key);
    const long cents = std::lround(100.0 * (key - static_cast<double>(nearest)));
    // Integer division truncates toward zero, so negative keys are shifted by 11 to round down.
    // Key -1 gives octave -2 and name index 11, B; without the shift the index would be -1.
    const long octave = (nearest >= 0 ? nearest / 12 : (nearest - 11) / 12) - 1;
    return {hz, names[nearest - 12 * (octave + 1)], octave, cents};
}

std::string tone_description(int32_t tone) {
    // Zero and negative tones must stop here, since log2 has no finite result for them.
    if (tone <= 0) return "rest";
    const tone_pitch pitch = nearest_pitch(tone);
    char text[80];
    std::snprintf(text, sizeof text, "%.2f Hz, %s%ld %+ld cents", pitch.hz, pitch.note, pitch.octave, pitch.cents);
    return text;
}

std::string statement_comment(const decoded_command& command) {
    switch (command.kind) {
    case KIND_PLAYTONE: return tone_description(command.operands[0]);
    case KIND_INLINE:
        if (command.reason == INLINE_CUT_OFF) return "a command cut off by the end of the phrase";
        if (command.reason == INLINE_NO_LAYOUT) return "no command has this layout";
        return "";
    default: return "";
    }
}

std::string seconds_text(double seconds) {
    char text[32];
    // Below 10 ms, milliseconds: one PCM sample (0.125 ms) must not read as 0.000 s.
    if (seconds > 0 && seconds < 0.01)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1000.0);
    else
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}
