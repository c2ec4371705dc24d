// A MIDI file as a playMIDI statement reads it.
#include "midi_source.h"

#include "diagnostics.h"

namespace {

// Ties the shared MIDI reader to one playMIDI statement. The hook made by statement_midi_host
// carries the statement as its context, and this callback turns each failure kind of the reader
// into a compiler error at that statement's position. The details listing has two halves: the
// header lines come out while the file is read, the track list in a separate call once the
// imported tracks have been chosen. The cases have no break because fatal_error does not return.
void report_midi_failure(void* context, midi_failure kind, uint64_t, uint32_t value) {
    const midi_statement& where = *static_cast<const midi_statement*>(context);
    switch (kind) {
    case MIDI_TRUNCATED:
        fatal_error(ERR_UNEXPECTED_EOF, where.file_name, where.line, where.midi_name);
    case MIDI_INVALID:
        fatal_error(ERR_INVALID_MIDI, where.file_name, where.line, where.midi_name);
    case MIDI_BAD_FORMAT:
        fatal_error(ERR_MIDI_FORMAT, where.file_name, where.line, static_cast<int>(value));
    case MIDI_TOO_MANY_EVENTS:
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    internal_error();
}

}  // namespace

// The host keeps only a pointer, so the statement must outlive it. The const_cast merely fits the
// context type; the callback casts back to const.
midi_host statement_midi_host(const midi_statement& statement) {
    return midi_host{report_midi_failure, const_cast<midi_statement*>(&statement)};
}

void read_statement_midi(midi_stream& stream, midi_file& file, const midi_statement& statement) {
    if (statement.show_details) trace_message("Reading MIDI file \"%s\"\n", statement.midi_name);
    read_midi_header(stream, file);
    if (statement.show_details) {
        trace_message("    Format Type      = %d\n", file.midi_format);
        trace_message("    Number of Tracks = %d\n", file.track_count);
        trace_message("    Time Division    = %d\n\n", file.division);
    }
    // Runs after the header lines, so they are already printed if the check ends the run.
    check_midi_header(stream, file);
    read_midi_tracks(stream, file);
}

void print_midi_tracks(const midi_file& file, const midi_statement& statement) {
    if (!statement.show_details) return;
    for (size_t position = 0; position < file.tracks.size(); position++) {
        const midi_track& track = file.tracks[position];
        trace_message("    Track #%2d", track.track_number);
        // Relies on the imported tracks having been moved to the front, so the position decides
        // here and not the track number.
        if (position >= file.imported_count) trace_message(" (not imported)");
        trace_message(":\n        Name        = \"%s\"\n        Instrument  = \"%s\"\n"
                      "        Event Count = %ld\n",
                      track.track_name ? track.track_name->c_str() : "(none)",
                      track.instrument_name ? track.instrument_name->c_str() : "(none)",
                      static_cast<long>(track.event_count));
    }
}
