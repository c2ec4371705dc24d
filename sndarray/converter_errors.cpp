// Error and warning reports of the converter, and its WAV reader host.
#include "converter_errors.h"

#include <cstdarg>

// Prints the converter's errors and its warning on one shared stream and turns an error into an
// exit status. converter_error formats its text and hands the code to end_conversion, which throws
// it; convert_wav closes its files as the exception passes, and run_sndarray returns the status.
// The WAV reader's failures join this path through the callback in converter_wav_host, which picks
// the matching code.
FILE* message_stream = stderr;

namespace {

// Texts of the error codes, indexed by code; the value is printf-style.
const char* const error_texts[] = {
    nullptr,
    nullptr,
    "Can't open file \"%s\"\n",
    "Unknown command option, \"%s\"\n",
    "Too many files on command line starting at \"%s\"\n",
    "Unrecognized WAV file format, \"%s\"\n",
    "WAV file compression type not supported (must be PCM)\n",
    "WAV file sample-rate not supported (must be 8kHz, found %.1fkHz)\n",
    "WAV file bits/sample not supported (must be 16, found %ld)\n",
    "Unexpected end-of-file reading \"%s\"\n",
    "Output name missing for -n option\n",
    "Output type missing for -x option\n",
    "Found both ADPCM and PCM command-line options\n",
    "Found conflicting PCM command-line options\n",
    "Found big-endian option (-e) used with byte-wide output\n",
    "I/O Error while writing \"%s\"\n",
    "No input file specified\n",
    "Invalid array name, \"%s\"\n",
    "Output file is also the input, \"%s\"\n",
    "A dependency file (--deps) needs an output file name\n",
};

const char* const warning_texts[] = {
    "Merging %d WAV channels into a mono audio stream\n",
};

// Maps a reader failure to the converter's report; returns only for the warning.
void report_wav_failure(void*, wav_failure kind, uint32_t value, const char* name) {
    // The error cases need no break because converter_error throws; the merging warning alone
    // returns to the reader.
    switch (kind) {
    case WAV_NOT_WAVE:
    case WAV_NO_CHANNELS:
        converter_error(SND_ERR_NOT_WAVE, name);
    case WAV_NOT_PCM:
        converter_error(SND_ERR_NOT_PCM);
    case WAV_BAD_RATE:
        // The division yields the double that the text's %.1f takes: 44100 prints as 44.1kHz.
        converter_error(SND_ERR_SAMPLE_RATE, value / 1000.0);
    case WAV_BAD_BITS:
        converter_error(SND_ERR_BITS_PER_SAMPLE, static_cast<long>(value));
    case WAV_TRUNCATED:
        converter_error(SND_ERR_UNEXPECTED_EOF, name);
    case WAV_MERGING_CHANNELS:
        converter_warning(SND_WARN_MERGING_CHANNELS, static_cast<int>(value));
        return;
    }
    // Reached only by a kind that matches no case, which is reported as an unrecognized format.
    converter_error(SND_ERR_NOT_WAVE, name);
}

}  // namespace

const wav_host converter_wav_host = {report_wav_failure, nullptr, true};

void end_conversion(int status) {
    // Flushed before the throw, so the message is out before the callers unwind.
    fflush(message_stream);
    throw converter_exit{status};
}

void converter_error(int code, ...) {
    std::fputs("\nERROR: ", message_stream);
    va_list values;
    va_start(values, code);
    // The code is a direct index into the table, and the value's type must fit that text's format,
    // such as long for %ld.
    std::vfprintf(message_stream, error_texts[code], values);
    va_end(values);
    end_conversion(code);
}

void converter_warning(int code, ...) {
    std::fputs("\nWARNING: ", message_stream);
    va_list values;
    va_start(values, code);
    std::vfprintf(message_stream, warning_texts[code], values);
    va_end(values);
}
