// Turns WAV reader failures into cuegen's errors 26..29 and 32.
#include "wav_host.h"

#include "diagnostics.h"

namespace {

// Reports one reader failure at the statement's position; ends the run.
void report_wav_failure(void* context, wav_failure kind, uint32_t value, const char* name) {
    const wav_statement_position& at = *static_cast<const wav_statement_position*>(context);
    switch (kind) {
    case WAV_NOT_WAVE:
    case WAV_NO_CHANNELS:
        fatal_error(ERR_INVALID_WAV, at.file_name, at.line, name);
    case WAV_NOT_PCM:
        fatal_error(ERR_WAV_NOT_PCM, at.file_name, at.line);
    case WAV_BAD_RATE:
        fatal_error(ERR_WAV_SAMPLE_RATE, at.file_name, at.line, value / 1000.0);  // in kHz
    case WAV_BAD_BITS:
        fatal_error(ERR_WAV_BITS_PER_SAMPLE, at.file_name, at.line, value);
    case WAV_TRUNCATED:
        fatal_error(ERR_UNEXPECTED_EOF, at.file_name, at.line, name);
    case WAV_MERGING_CHANNELS:
        return;  // cuegen merges channels silently
    }
    internal_error();
}

}  // namespace

wav_host make_wav_host(wav_statement_position* position) {
    return wav_host{report_wav_failure, position, false};
}
