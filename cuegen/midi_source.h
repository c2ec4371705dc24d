// A MIDI file as a playMIDI statement reads it: the shared reader with the
// compiler's error codes, and the -m details listing.
#pragma once
#include "midi_reader.h"

// Where the reports of one statement go: its position, the MIDI file as the
// statement names it, and whether the -m details are written.
struct midi_statement {
    const char* file_name;
    long line;
    const char* midi_name;
    bool show_details = false;
};

// The reader's hook for the statement: failures become errors 32, 44, 45 and 2.
midi_host statement_midi_host(const midi_statement& statement);
// Header and tracks of the loaded stream, with the -m header lines.
void read_statement_midi(midi_stream& stream, midi_file& file, const midi_statement& statement);
// The -m track list, marking positions not below imported_count (nothing
// without the statement's show_details).
void print_midi_tracks(const midi_file& file, const midi_statement& statement);
