// A MIDI file's notes as a tune: the chosen tracks and channels merged, notes
// paired per channel and key, tempo and metre from every track.
#pragma once
#include <string>

#include "midi_reader.h"
#include "tune_options.h"
#include "tune_score.h"

// Fills `score` (not its name) from the file. False with `error` when the
// options ask for a track the file does not have.
bool midi_score(const midi_file& file, const tune_options& options, tune_score& score, std::string& error);
