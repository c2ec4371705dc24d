// MIDI import: turns chosen tracks of a MIDI file into tone commands.
#pragma once
#include <cstdint>

// Reads the MIDI file `midi_name` and appends the setduration/playtone
// commands of the listed tracks (the first listed has the highest priority).
// Reports and commands carry the statement position `file_name`/`line`.
void import_midi(const char* file_name, long line, const char* midi_name, uint32_t count,
                 const uint16_t* tracks);

// The chip tone (0..16383) of a key under a 14-bit pitch bend (8192: none).
uint16_t tone_value(uint8_t key, uint16_t bend);
