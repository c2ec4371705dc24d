// A MIDI file as a playMIDI statement reads it: the shared reader with the
// compiler's error codes, and the -m details listing.
#pragma once
#include "midi_reader.h"

// Where the reports of one statement go: its position, and the MIDI file as
// the statement names it.
struct midi_statement {
    const char* file_name;
    long line;
    const char* midi_name;
};

// The reader's hook for the statement: failures become errors 32, 44, 45 and 2.
midi_host statement_midi_host(const midi_statement& statement);
// Header and tracks of the loaded stream, with the -m header lines.
void read_statement_midi(midi_stream& stream, midi_file& file, const midi_statement& statement);
// The -m track list, marking positions not below imported_count.
void print_midi_tracks(const midi_file& file);
