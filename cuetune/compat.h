// The tracks of a MIDI file played exactly as playMIDI plays them, as steps
// for the include writer: compiled, they give the very bytes of playMIDI.
#pragma once
#include <string>
#include <vector>

#include "midi_reader.h"
#include "tune_score.h"

// `tracks` in priority order; empty: every track in file order. False with
// `error` (and `offset`, the file offset, or -1) where playMIDI stops.
bool compat_arrange(midi_file& file, const std::vector<uint16_t>& tracks, arrangement& result, std::string& error,
                    int64_t& offset);
