// Commands as script statements, with the comments the listing and the
// decompiled script show.
#pragma once
#include <cstdint>
#include <string>

#include "chip_encoding.h"

// The statement of a decoded command: "setduration(200);", "stop;",
// "stop(1);", "setclock(1,0,1);", "inline(0x06);". Not for ADPCM.
std::string statement_text(const decoded_command& command);
// A short comment for the statement, or "": the frequency and nearest note
// of a tone, why a byte is inline.
std::string statement_comment(const decoded_command& command);
// The nearest equal-tempered note of a tone value above 0.
struct tone_pitch {
    double hz;
    const char* note;  // "C", "C#", ... "B"
    long octave;       // 4 for the octave of middle C
    long cents;        // from the note, -50..+50
};
tone_pitch nearest_pitch(int32_t tone);
// "261.72 Hz, C4 +1 cents" for a tone value above 0; "rest" for 0.
std::string tone_description(int32_t tone);
// Seconds, three decimals: "1.920 s"; a time under 10 ms in milliseconds:
// "0.250 ms".
std::string seconds_text(double seconds);
