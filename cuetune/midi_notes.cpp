// MIDI notes into a tune score.
#include "midi_notes.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

namespace {

// Turns the events of a parsed MIDI file into one list of notes ordered by start tick. midi_score
// checks the requested tracks, then hands every track to read_track, which adds up delta ticks,
// asks filter about each note on and pairs note ons with note offs. Tempos and metres are
// collected even from tracks whose notes are left out. Sorting comes last because tracks are read
// one after another, each from tick 0, into the same score.
constexpr uint8_t drum_channel = 9;  // channel 10 as users count

// A note that has begun and not yet ended.
struct open_note {
    uint64_t start;
    uint8_t velocity;
    uint16_t bend;
};

// Why a note of this track and channel is left out, or DROP_REASON_COUNT when it is taken.
drop_reason filter(const tune_options& options, bool track_taken, uint8_t channel) {
    // The order of the tests decides which reason is counted: a drum note in a track not taken
    // counts as DROP_TRACK.
    if (!track_taken) return DROP_TRACK;
    // A channel mask overrules the drum default: with options.channels at 0x0200, channel 9 is
    // taken even without options.drums.
    if (options.channels != 0) return (options.channels >> channel) & 1 ? DROP_REASON_COUNT : DROP_CHANNEL;
    if (channel == drum_channel && !options.drums) return DROP_DRUMS;
    return DROP_REASON_COUNT;
}

void read_track(const midi_track& track, const tune_options& options, bool taken, tune_score& score) {
    uint16_t bends[16];
    // 8192 is the middle of MIDI's 14-bit bend range, so no bend. The array is local, so a bend in
    // one track does not reach the same channel in another.
    std::fill(std::begin(bends), std::end(bends), uint16_t{8192});
    // Notes sounding per channel and key; a note off ends the oldest.
    std::map<std::pair<uint8_t, uint8_t>, std::deque<open_note>> sounding;
    auto close = [&](uint8_t channel, uint8_t key, const open_note& note, uint64_t end) {
        tune_note out;
        out.start = note.start;
        out.end = end;
        out.key = key + options.transpose;
        out.bend = note.bend;
        out.velocity = note.velocity;
        out.channel = channel;
        out.track = track.track_number;
        score.notes.push_back(out);
    };
    uint64_t tick = 0;
    for (const midi_event& event : track.track_events) {
        tick += event.delta_ticks;
        switch (event.event_kind) {
        case EVENT_TEMPO:
            score.tempos.push_back({tick, event.event_value});
            break;
        case EVENT_PITCH_BEND:
            bends[event.channel & 15] = static_cast<uint16_t>(event.event_value);
            break;
        case EVENT_NOTE_ON: {
            score.notes_read++;
            const drop_reason why = filter(options, taken, event.channel);
            if (why != DROP_REASON_COUNT) {
                score.filtered[why]++;
                break;
            }
            // The bend is copied as the note begins; a later bend event affects only notes that
            // start after it.
            sounding[{event.channel, static_cast<uint8_t>(event.event_value)}].push_back(
                {tick, event.velocity, bends[event.channel & 15]});
            break;
        }
        case EVENT_NOTE_OFF: {
            auto found = sounding.find({event.channel, static_cast<uint8_t>(event.event_value)});
            // A note off with nothing sounding is left alone.
            if (found == sounding.end() || found->second.empty()) break;
            close(event.channel, static_cast<uint8_t>(event.event_value), found->second.front(), tick);
            found->second.pop_front();
            break;
        }
        default:
            break;
        }
    }
    // Notes never switched off end with their track.
    const uint64_t end = std::max(tick, track.end_tick);
    for (auto& [where, notes] : sounding)
        for (const open_note& note : notes) close(where.first, where.second, note, end);
}

}  // namespace

bool midi_score(const midi_file& file, const tune_options& options, tune_score& score, std::string& error) {
    for (uint16_t number : options.tracks)
        if (number >= file.tracks.size()) {
            error = "track " + std::to_string(number) + " does not exist: the file has " +
                    std::to_string(file.tracks.size()) + " track" + (file.tracks.size() == 1 ? "" : "s");
            return false;
        }
    score.division = file.division;
    for (const midi_track& track : file.tracks) {
        const bool taken = options.tracks.empty() ||
                           std::find(options.tracks.begin(), options.tracks.end(), track.track_number) !=
                               options.tracks.end();
        read_track(track, options, taken, score);
        for (const midi_meter& m : track.meters) score.meters.push_back({m.tick, m.numerator, m.denominator_power});
        // The first non-empty track name in file order wins, also from a track that is not taken.
        if (score.title.empty() && track.track_name) score.title = *track.track_name;
    }
    auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
    std::stable_sort(score.tempos.begin(), score.tempos.end(), by_tick);
    std::stable_sort(score.meters.begin(), score.meters.end(), by_tick);
    // Notes are added when they end, so even a single track needs this: a note from 0 to 960 is
    // added after one from 480 to 600.
    std::stable_sort(score.notes.begin(), score.notes.end(),
                     [](const tune_note& a, const tune_note& b) { return a.start < b.start; });
    return true;
}
