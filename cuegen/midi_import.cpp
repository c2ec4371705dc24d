// MIDI import: replays the tracks of a MIDI file in time order, picks the one
// note the chip plays at each change and writes the time between changes as
// setduration/playtone pairs.
#include "midi_import.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <queue>
#include <set>
#include <utility>
#include <vector>

#include "chip_commands.h"
#include "codegen_trace.h"
#include "compilation.h"
#include "diagnostics.h"
#include "midi_source.h"
#include "search_path.h"

namespace {

constexpr int32_t none = -1;
constexpr uint32_t longest_duration = 4095;

// Playback state of one import.
struct midi_playback {
    memory_image* image;  // where the commands go
    const char* file_name;
    long line;
    const char* midi_name;
    uint16_t division;
    uint32_t song_time = 0;
    uint32_t tempo = 500000;
    uint32_t last_output_time = 0;
    int32_t last_duration = none;
    int32_t current_track = none;  // position in tracks
    bool tracing = false;          // the commands' trace lines
    bool note_playing = false;     // current_note is valid
    active_note current_note{};
    uint16_t current_bend = 0;
    uint64_t next_note_id = 0;
    // Imported positions whose active_notes is not empty, lowest first.
    std::set<uint32_t> sounding_tracks;
};

// Moves the listed tracks to the front in the order listed and sets
// imported_count. A track listed again keeps its first place.
void select_tracks(midi_file& file, uint32_t count, const uint16_t* numbers, const midi_playback& play) {
    std::vector<uint32_t> position_of(file.tracks.size());
    for (uint32_t p = 0; p < file.tracks.size(); p++) position_of[file.tracks[p].track_number] = p;
    uint32_t imported = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint16_t number = numbers[i];
        if (number >= file.tracks.size())
            fatal_error(ERR_MIDI_TRACK_RANGE, play.file_name, play.line, static_cast<unsigned>(number));
        uint32_t position = position_of[number];
        if (position < imported) continue;
        std::swap(file.tracks[imported], file.tracks[position]);
        position_of[file.tracks[imported].track_number] = imported;
        position_of[file.tracks[position].track_number] = position;
        imported++;
    }
    file.imported_count = static_cast<uint16_t>(imported);
}

// Appends one two-byte command at the statement position.
void emit_pair(const midi_playback& play, const int bytes[2]) {
    emit_command(*play.image, play.file_name, play.line, 2, bytes);
}

// Writes the time since the last output as the given note (none: a rest).
void flush_output(midi_playback& play, const active_note* note) {
    uint64_t elapsed = static_cast<uint32_t>(play.song_time - play.last_output_time);
    uint64_t ms = (elapsed * play.tempo / play.division + 500) / 1000;
    uint16_t tone = note ? tone_value(note->note_key, play.current_bend) : 0;
    const bool tracing = play.tracing;
    int bytes[2];
    while (ms > 0) {
        uint32_t duration = static_cast<uint32_t>(std::min<uint64_t>(ms, longest_duration));
        if (static_cast<int32_t>(duration) != play.last_duration) {
            if (tracing) {
                const int32_t operand = static_cast<int32_t>(duration);
                trace_command(play.file_name, play.line, NODE_SETDURATION, &operand);
            }
            encode_setduration(static_cast<uint16_t>(duration), bytes);
            emit_pair(play, bytes);
            play.last_duration = static_cast<int32_t>(duration);
        }
        if (tracing) {
            const int32_t operand = tone;
            trace_command(play.file_name, play.line, NODE_PLAYTONE, &operand);
        }
        encode_playtone(tone, bytes);
        emit_pair(play, bytes);
        ms -= duration;
    }
    play.last_output_time = play.song_time;
}

// Decides which note sounds now, writing out the time that has passed
// whenever the choice changes.
void choose_voice(midi_file& file, midi_playback& play) {
    if (play.sounding_tracks.empty()) {
        flush_output(play, play.note_playing ? &play.current_note : nullptr);
        play.current_track = none;
        play.note_playing = false;
        play.current_bend = 0;
        return;
    }
    uint32_t position = *play.sounding_tracks.begin();
    const midi_track& track = file.tracks[position];
    const active_note& candidate = std::prev(track.active_notes.end())->second;
    if (play.note_playing && candidate.note_id == play.current_note.note_id) return;
    // A higher-priority track taking over: the time so far is written as a rest.
    if (play.current_track != none && position < static_cast<uint32_t>(play.current_track)) play.note_playing = false;
    flush_output(play, play.note_playing ? &play.current_note : nullptr);
    // A note that did not sound when it began stays silent, except within
    // the track that is playing.
    if (static_cast<int32_t>(position) == play.current_track || candidate.start_time == play.song_time) {
        play.current_track = static_cast<int32_t>(position);
        play.current_note = candidate;
        play.note_playing = true;
        play.current_bend = track.pitch_bend;
    } else {
        play.current_track = none;
        play.note_playing = false;
        play.current_bend = 0;
    }
}

// A note of an imported track begins.
void note_on(midi_file& file, midi_playback& play, uint32_t position, uint8_t key) {
    // A multimap inserts after equal keys: the newest of a key is last.
    file.tracks[position].active_notes.emplace(key, active_note{key, play.song_time, play.next_note_id++});
    play.sounding_tracks.insert(position);
    choose_voice(file, play);
}

// A note of an imported track ends; error 44 when the key is not sounding.
void note_off(midi_file& file, midi_playback& play, uint32_t position, uint8_t key) {
    auto& notes = file.tracks[position].active_notes;
    auto range = notes.equal_range(key);
    if (range.first == range.second) fatal_error(ERR_INVALID_MIDI, play.file_name, play.line, play.midi_name);
    notes.erase(std::prev(range.second));
    if (notes.empty()) play.sounding_tracks.erase(position);
    choose_voice(file, play);
}

// Handles one event of the track at `position`.
void handle_event(midi_file& file, midi_playback& play, uint32_t position, const midi_event& event) {
    bool imported = position < file.imported_count;
    uint8_t key = static_cast<uint8_t>(event.event_value & 0x7F);
    switch (event.event_kind) {
    case EVENT_NOTE_ON:
        if (imported) note_on(file, play, position, key);
        break;
    case EVENT_NOTE_OFF:
        if (imported) note_off(file, play, position, key);
        break;
    case EVENT_PITCH_BEND:
        if (imported) file.tracks[position].pitch_bend = static_cast<uint16_t>(event.event_value);
        break;
    case EVENT_TEMPO:
        play.tempo = event.event_value;
        break;
    default:
        break;
    }
}

// Replays every track in time order. Events due at the same tick are handled
// in passes of at most one event per track, each pass in position order.
void play_midi_events(midi_file& file, midi_playback& play) {
    // (tick at which the track's next event is due, position), earliest first.
    // The tick is kept in 64 bits so the order never wraps; song_time does.
    using due_event = std::pair<uint64_t, uint32_t>;
    std::priority_queue<due_event, std::vector<due_event>, std::greater<due_event>> queue;
    for (uint32_t p = 0; p < file.tracks.size(); p++)
        if (file.tracks[p].event_count > 0) queue.push({file.tracks[p].track_events[0].delta_ticks, p});
    std::vector<uint32_t> pass;
    while (!queue.empty()) {
        uint64_t now = queue.top().first;
        play.song_time = static_cast<uint32_t>(now);
        pass.clear();
        while (!queue.empty() && queue.top().first == now) {
            pass.push_back(queue.top().second);
            queue.pop();
        }
        for (uint32_t position : pass) {
            midi_track& track = file.tracks[position];
            handle_event(file, play, position, track.track_events[track.next_event++]);
            if (track.next_event < track.event_count)
                queue.push({now + track.track_events[track.next_event].delta_ticks, position});
        }
    }
}

// The whole import; allocation failures surface as std::bad_alloc.
void run_import(compilation& unit, const char* file_name, long line, const char* midi_name, uint32_t count,
                const uint16_t* numbers, midi_import_listing listing) {
    const midi_statement where{file_name, line, midi_name, listing.show_details};
    const midi_host host = statement_midi_host(where);
    midi_stream stream;
    stream.host = &host;
    load_midi_stream(open_on_search_path(unit.search_path, unit.files, file_name, line, midi_name, "rb"), stream);
    midi_file file;
    read_statement_midi(stream, file, where);
    std::vector<uint8_t>().swap(stream.bytes);
    midi_playback play{};
    play.image = &unit.image;
    play.file_name = file_name;
    play.line = line;
    play.midi_name = midi_name;
    play.division = file.division;
    play.tracing = listing.trace;
    select_tracks(file, count, numbers, play);
    print_midi_tracks(file, where);
    play_midi_events(file, play);
}

}  // namespace

// Reads the MIDI file and appends the commands of the listed tracks.
void import_midi(compilation& unit, const char* file_name, long line, const char* midi_name, uint32_t count,
                 const uint16_t* tracks, midi_import_listing listing) {
    try {
        run_import(unit, file_name, line, midi_name, count, tracks, listing);
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, file_name, line);
    }
}
