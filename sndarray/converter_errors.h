// Errors, the warning and the WAV reader host of the converter.
#pragma once
#include <cstdio>

#include "wav_reader.h"

// Error codes; each is also the exit status of the run it ends.
enum converter_error_code {
    SND_ERR_CANT_OPEN = 2,          // value: file name
    SND_ERR_UNKNOWN_OPTION = 3,     // value: the option character, as a text
    SND_ERR_TOO_MANY_FILES = 4,     // value: the extra argument
    SND_ERR_NOT_WAVE = 5,           // value: input name
    SND_ERR_NOT_PCM = 6,
    SND_ERR_SAMPLE_RATE = 7,        // value: kilohertz, double
    SND_ERR_BITS_PER_SAMPLE = 8,    // value: bits, long
    SND_ERR_UNEXPECTED_EOF = 9,     // value: input name
    SND_ERR_NAME_MISSING = 10,
    SND_ERR_TYPE_MISSING = 11,
    SND_ERR_ADPCM_AND_PCM = 12,
    SND_ERR_PCM_CONFLICT = 13,
    SND_ERR_BIG_ENDIAN_BYTES = 14,
    SND_ERR_WRITE = 15,             // value: output name
    SND_ERR_NO_INPUT = 16,
    SND_ERR_INVALID_NAME = 17,      // value: the array name
    SND_ERR_OUTPUT_IS_INPUT = 18,   // value: the output's name
    SND_ERR_DEPS_NEED_OUTPUT = 19,
};

// Warning codes.
enum converter_warning_code {
    SND_WARN_MERGING_CHANNELS = 0,  // value: channel count, int
};

// Thrown to end the run; the program entry catches it and returns the status.
struct converter_exit {
    int status;
};

// Where the banner, usage, errors, warnings and the final report go
// (standard error; tests may point it elsewhere).
extern FILE* message_stream;

// Ends the run with the given status.
[[noreturn]] void end_conversion(int status);

// Prints "ERROR: " with the code's text (printf-style value) and ends the run.
[[noreturn]] void converter_error(int code, ...);

// Prints "WARNING: " with the code's text (printf-style value) and returns.
void converter_warning(int code, ...);

// Turns WAV reader failures into the converter's errors and warning.
extern const wav_host converter_wav_host;
