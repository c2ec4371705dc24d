// MIDI import: turns chosen tracks of a MIDI file into tone commands.
#pragma once
#include <cstdint>

void import_midi(const char* file_name, long line, const char* midi_name, uint32_t count,
                 const uint16_t* tracks);
