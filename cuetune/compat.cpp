// playMIDI's rule: tracks replayed in time order, one event per track per
// pass; the first listed track that holds notes plays its highest (newest)
// note; a note that did not sound when it began stays silent except within
// the playing track; times round to the millisecond at every change.
#include "compat.h"

#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <set>

#include "chip_encoding.h"
#include "tune_time.h"

namespace {

// One record per note-on of a taken track, found by note id; the closing loop of compat_arrange
// turns the records into kept, dropped and fold counts.
struct note_record {
    uint64_t tick;
    int key;
    bool sounded = false;
    int octaves = 0;
};

struct playback {
    uint16_t division = 1;
    uint32_t song_time = 0;  // wraps as playMIDI's does
    uint64_t now = 0;        // the same, unwrapped
    // Microseconds per quarter note; the MIDI default of 120 a minute holds until the first tempo
    // event.
    uint32_t tempo = 500000;
    uint32_t last_output_time = 0;
    uint64_t last_output_tick = 0;
    int32_t current_track = -1;
    bool note_playing = false;
    active_note current_note{};
    uint16_t current_bend = 0;
    std::set<uint32_t> sounding_tracks;
    std::vector<note_record> notes;  // by note id
    std::vector<tune_step>* steps = nullptr;
};

// Counts how often the bent tone must be halved to fit 16383: 40000 goes to 20000, then 10000,
// giving 2. The bend is centred on 8192 and reaches a sixth of the tone either way, so 6000 with
// bend 0 becomes 5000.
int halvings(uint8_t key, uint16_t bend) {
    int64_t tone = note_tone_table[key & 0x7F];
    tone += tone * (static_cast<int64_t>(bend) - 8192) / 49152;
    int count = 0;
    for (; tone > 16383; tone /= 2) ++count;
    return count;
}

// Writes the span since the last output as one step, sounding `note`, or with the default tone and
// key when it is null. The state of `play` must still describe the old voice, so choose_voice
// calls this before storing a new one.
void flush_output(playback& play, const active_note* note) {
    // The 32-bit subtraction stays right when song_time has wrapped between the two outputs.
    const uint64_t elapsed = static_cast<uint32_t>(play.song_time - play.last_output_time);
    // Adding 500 rounds to the nearest millisecond: 48 ticks at tempo 500000 and division 96 are
    // 250000 microseconds, so 250 ms. The tempo in force now times the whole span, since a tempo
    // event does not flush.
    const uint64_t ms = (elapsed * play.tempo / play.division + 500) / 1000;
    if (ms > 0) {
        tune_step step;
        step.ms = ms;
        step.tick = play.last_output_tick;
        if (note) {
            step.tone = tone_value(note->note_key, play.current_bend);
            step.key = note->note_key - 12 * halvings(note->note_key, play.current_bend);
            note_record& record = play.notes[note->note_id];
            // Set here and not when the note is chosen: a note replaced before it fills a
            // millisecond gets no step and is reported as dropped.
            record.sounded = true;
            record.octaves = -halvings(note->note_key, play.current_bend);
        }
        play.steps->push_back(step);
    }
    // Moves on even when no step was written, so a rounded-off remainder is lost and not carried
    // into the next span.
    play.last_output_time = play.song_time;
    play.last_output_tick = play.now;
}

// Runs after every note-on and note-off of a taken track, once active_notes and sounding_tracks
// are up to date.
void choose_voice(midi_file& file, playback& play) {
    if (play.sounding_tracks.empty()) {
        flush_output(play, play.note_playing ? &play.current_note : nullptr);
        play.current_track = -1;
        play.note_playing = false;
        play.current_bend = 0;
        return;
    }
    // The set is ordered and the listed tracks stand first in file.tracks, so its smallest
    // position is the track of highest priority.
    const uint32_t position = *play.sounding_tracks.begin();
    const midi_track& track = file.tracks[position];
    const active_note& candidate = std::prev(track.active_notes.end())->second;
    // Returning without a flush lets the current step grow. Ids are compared, not keys, so a
    // repeated key starts a new step.
    if (play.note_playing && candidate.note_id == play.current_note.note_id) return;
    if (play.current_track >= 0 && position < static_cast<uint32_t>(play.current_track)) play.note_playing = false;
    flush_output(play, play.note_playing ? &play.current_note : nullptr);
    // Within the playing track an older held note may come back, but a note of another track must
    // begin at this very tick. Otherwise the voice falls silent and current_track becomes -1, so a
    // held note cannot resume later by itself.
    if (static_cast<int32_t>(position) == play.current_track || candidate.start_time == play.song_time) {
        play.current_track = static_cast<int32_t>(position);
        play.current_note = candidate;
        play.note_playing = true;
        // The bend is sampled when a note is chosen; a later bend event changes the track's value
        // but not the note already playing.
        play.current_bend = track.pitch_bend;
    } else {
        play.current_track = -1;
        play.note_playing = false;
        play.current_bend = 0;
    }
}

}  // namespace

bool compat_arrange(midi_file& file, const std::vector<uint16_t>& tracks, arrangement& result, std::string& error,
                    int64_t& offset) {
    offset = -1;
    std::vector<uint16_t> listed = tracks;
    if (listed.empty())
        for (uint32_t k = 0; k < file.tracks.size(); ++k) listed.push_back(static_cast<uint16_t>(k));
    // The listed tracks move to the front, in the order listed.
    std::vector<uint32_t> position_of(file.tracks.size());
    // Maps a track number to its present place in file.tracks; both entries are renewed after each
    // swap below. With three tracks and the list 2,0 the order becomes 2,1,0 and then 2,0,1.
    for (uint32_t p = 0; p < file.tracks.size(); p++) position_of[file.tracks[p].track_number] = p;
    uint32_t imported = 0;
    for (uint16_t number : listed) {
        if (number >= file.tracks.size()) {
            error = "track " + std::to_string(number) + " does not exist: the file has " +
                    std::to_string(file.tracks.size()) + " track" + (file.tracks.size() == 1 ? "" : "s");
            return false;
        }
        const uint32_t position = position_of[number];
        // A number listed twice is already in the front part, and moving it again would upset the
        // priority order.
        if (position < imported) continue;
        std::swap(file.tracks[imported], file.tracks[position]);
        position_of[file.tracks[imported].track_number] = imported;
        position_of[file.tracks[position].track_number] = position;
        imported++;
    }

    playback play;
    play.division = file.division;
    play.steps = &result.steps;
    using due_event = std::pair<uint64_t, uint32_t>;
    // Smallest pair first: the earliest tick, then the lowest position, which is the highest
    // priority.
    std::priority_queue<due_event, std::vector<due_event>, std::greater<due_event>> queue;
    for (uint32_t p = 0; p < file.tracks.size(); p++)
        if (file.tracks[p].event_count > 0) queue.push({file.tracks[p].track_events[0].delta_ticks, p});
    std::vector<uint32_t> pass;
    while (!queue.empty()) {
        const uint64_t now = queue.top().first;
        play.now = now;
        play.song_time = static_cast<uint32_t>(now);
        pass.clear();
        // All tracks due now are taken out before any is handled. An event with delta 0 is queued
        // again at the same tick and waits for the next pass, so two tracks with two events each
        // alternate.
        while (!queue.empty() && queue.top().first == now) {
            pass.push_back(queue.top().second);
            queue.pop();
        }
        for (uint32_t position : pass) {
            midi_track& track = file.tracks[position];
            const midi_event& event = track.track_events[track.next_event++];
            // Tracks not taken are still stepped through, because their tempo events apply to the
            // whole tune.
            const bool taken = position < imported;
            const uint8_t key = static_cast<uint8_t>(event.event_value & 0x7F);
            if (event.event_kind == EVENT_TEMPO) {
                play.tempo = event.event_value;
            } else if (event.event_kind == EVENT_PITCH_BEND && taken) {
                track.pitch_bend = static_cast<uint16_t>(event.event_value);
            } else if (event.event_kind == EVENT_NOTE_ON && taken) {
                // The id is the index the record is about to get, so records must never be removed
                // or reordered during playback.
                const uint64_t id = play.notes.size();
                play.notes.push_back({now, key});
                track.active_notes.emplace(key, active_note{key, play.song_time, id});
                play.sounding_tracks.insert(position);
                choose_voice(file, play);
            } else if (event.event_kind == EVENT_NOTE_OFF && taken) {
                auto range = track.active_notes.equal_range(key);
                if (range.first == range.second) {
                    error = "note off for key " + std::to_string(key) + " (" + key_name(key) + ")" +
                            ", which is not sounding in its track (playMIDI stops here with error 44)";
                    offset = event.offset;
                    return false;
                }
                // Among notes on the same key the last one in the range ends first.
                track.active_notes.erase(std::prev(range.second));
                // Keeps sounding_tracks to tracks with at least one active note; choose_voice
                // takes the last active note without checking for an empty map.
                if (track.active_notes.empty()) play.sounding_tracks.erase(position);
                choose_voice(file, play);
            }
            if (track.next_event < track.event_count)
                queue.push({now + track.track_events[track.next_event].delta_ticks, position});
        }
    }

    std::map<std::pair<int, int>, uint64_t> folds;
    for (const note_record& n : play.notes) {
        if (n.sounded) {
            result.kept++;
            if (n.octaves != 0) folds[{n.key, n.octaves}]++;
        } else {
            // The time is left at 0 here; convert_midi fills it in from the tick.
            result.dropped.push_back({n.tick, 0, n.key, DROP_HIDDEN});
        }
    }
    for (const auto& [what, count] : folds) result.folds.push_back({what.first, what.second, count});
    return true;
}
