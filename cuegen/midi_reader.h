// MIDI file reader: header and track chunks into note, pitch-bend and tempo
// events, and the -m details listing.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

enum midi_event_kind : uint32_t {
    EVENT_NOTE_ON = 0,
    EVENT_NOTE_OFF = 1,
    EVENT_PITCH_BEND = 2,
    EVENT_TEMPO = 3,
};

struct midi_event {
    uint32_t event_kind;
    uint32_t delta_ticks;  // ticks since the previous stored event of the track
    uint32_t event_value;  // key, 14-bit pitch bend, or microseconds per quarter note
};

// A sounding note of a track.
struct active_note {
    uint8_t note_key;
    uint32_t start_time;  // song time when the note began
    uint64_t note_id;     // unique within one import: tells two notes of the same key apart
};

struct midi_track {
    uint16_t track_number = 0;  // place among the chunks after the header; stays with the record
    std::optional<std::string> track_name;
    std::optional<std::string> instrument_name;
    uint32_t event_count = 0;
    uint32_t next_event = 0;
    uint16_t pitch_bend = 8192;
    std::vector<midi_event> track_events;
    // Sounding notes by key. Among equal keys the newest is last, so the note
    // that plays (highest key, newest first) is the last element.
    std::multimap<uint8_t, active_note> active_notes;
};

struct midi_file {
    uint16_t midi_format = 0;
    uint16_t track_count = 0;
    uint16_t division = 0;
    uint16_t imported_count = 0;
    std::vector<midi_track> tracks;
};

// The whole file in memory and the reading position. Reports go to the
// statement position and name the file as the statement names it.
struct midi_stream {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    const char* file_name = nullptr;
    long line = 0;
    const char* midi_name = "";
};

// Reads the open file whole into stream.bytes and closes it.
void load_midi_stream(FILE* file, midi_stream& stream);
// One byte; error 32 at the end of the file.
uint8_t read_midi_byte(midi_stream& stream);
// Moves forward by count bytes; error 32 when that passes the end.
void skip_midi_bytes(midi_stream& stream, uint64_t count);
// A variable-length quantity; bits above 32 are dropped.
uint32_t read_variable_quantity(midi_stream& stream);
// Header chunk: format, track count and division, with the -m header lines.
void read_midi_header(midi_stream& stream, midi_file& file);
// Every track chunk into file.tracks, in chunk order.
void read_midi_tracks(midi_stream& stream, midi_file& file);
// Appends one event to the track.
void add_midi_event(midi_track& track, uint32_t kind, uint32_t delta, uint32_t value);
// The -m track list, marking positions not below imported_count.
void print_midi_tracks(const midi_file& file);
