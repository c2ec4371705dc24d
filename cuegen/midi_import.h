// MIDI import: turns chosen tracks of a MIDI file into tone commands.
#pragma once
#include <cstdint>

#include "chip_encoding.h"  // tone_value

struct compilation;

// What an import writes besides its commands: trace lines of the commands
// (-t) and the file's header and track list (-m).
struct midi_import_listing {
    bool trace = false;
    bool show_details = false;
};

// Reads the MIDI file `midi_name` (found along the search path of `unit`) and
// appends the setduration/playtone commands of the listed tracks (the first
// listed has the highest priority) to the image of `unit`.
// Reports and commands carry the statement position `file_name`/`line`.
void import_midi(compilation& unit, const char* file_name, long line, const char* midi_name, uint32_t count,
                 const uint16_t* tracks, midi_import_listing listing);
