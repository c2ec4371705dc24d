// MIDI file reader shared by cuegen and cuetune: header and track chunks into
// note, pitch-bend and tempo events. Failures go to the host program through
// a hook, as the WAV reader's do.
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
    uint8_t channel = 0;   // 0..15 for channel events
    uint8_t velocity = 0;  // of a note on
    uint32_t offset = 0;   // file offset of the event's delta time
};

// A time signature change, kept beside the events (it is not counted among them).
struct midi_meter {
    uint64_t tick;          // from the start of the track
    uint8_t numerator;
    uint8_t denominator_power;  // the beat is a 1/2^power note
};

// A sounding note of a track (playback state of cuegen's import).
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
    uint64_t end_tick = 0;  // tick of the end-of-track event
    std::vector<midi_event> track_events;
    std::vector<midi_meter> meters;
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

// Kinds of trouble the reader reports to its host program.
enum midi_failure {
    MIDI_TRUNCATED,      // the file ends inside a chunk, an event or a body; a read failed
    MIDI_INVALID,        // no "MThd" header of length 6, data before any status, a short tempo, division 0
    MIDI_BAD_FORMAT,     // format other than 0 and 1; value: the format
    MIDI_TOO_MANY_EVENTS,  // a track with more events than a 32-bit count holds
};

// How a program turns reader failures into its own reports. `report` must not
// return (it ends the run or unwinds); the reader aborts if it does. `offset`
// is the file offset at which the trouble was found.
struct midi_host {
    void (*report)(void* context, midi_failure kind, uint64_t offset, uint32_t value);
    void* context;
};

// The whole file in memory and the reading position.
struct midi_stream {
    std::vector<uint8_t> bytes;
    uint64_t position = 0;
    const midi_host* host = nullptr;
};

// Reads the open file whole into stream.bytes and closes it.
void load_midi_stream(FILE* file, midi_stream& stream);
// One byte; MIDI_TRUNCATED at the end of the file.
uint8_t read_midi_byte(midi_stream& stream);
// Moves forward by count bytes; MIDI_TRUNCATED when that passes the end.
void skip_midi_bytes(midi_stream& stream, uint64_t count);
// A variable-length quantity; bits above 32 are dropped.
uint32_t read_variable_quantity(midi_stream& stream);
// Header chunk: format, track count and division, not yet checked.
void read_midi_header(midi_stream& stream, midi_file& file);
// The header's format (0 or 1) and division (not 0).
void check_midi_header(midi_stream& stream, const midi_file& file);
// Every track chunk into file.tracks, in chunk order.
void read_midi_tracks(midi_stream& stream, midi_file& file);
// Appends one event to the track.
void add_midi_event(midi_stream& stream, midi_track& track, const midi_event& event);
