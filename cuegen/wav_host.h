// cuegen's host for the WAV reader: failures become errors at a statement's position.
#pragma once
#include "wav_reader.h"

// The statement that names the WAV file.
struct wav_statement_position {
    const char* file_name;
    long line;
};

// A host that reports at `position` (which must outlive the host's use) and
// merges channels without a warning.
wav_host make_wav_host(wav_statement_position* position);
