// The one-voice arrangement of a tune.
#include "arranger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "chip_encoding.h"
#include "tune_time.h"

namespace {

constexpr int32_t rest = -1;
constexpr uint16_t highest_tone = 16383;

// A stretch of the voice: one note (or a rest) from start to end.
struct fragment {
    // Ticks are set when the voice is picked, the millisecond edges afterwards. Later steps move
    // the millisecond edges; a start tick moves only when a short note is merged into the one
    // after it.
    uint64_t start_tick;
    uint64_t end_tick;
    uint64_t start_ms;
    uint64_t end_ms;
    int32_t note;  // index into the score's notes, or rest
    uint64_t length() const { return end_ms - start_ms; }
};

// Orders sounding notes so that the one the rule picks comes first.
struct rule_order {
    const tune_score* score;
    polyphony_rule rule;
    // A std::set treats two notes as one when neither comes first, so every rule ends by comparing
    // indexes: notes with equal key and start stay separate entries, and erase removes exactly the
    // one that ended.
    bool operator()(uint32_t a, uint32_t b) const {
        const tune_note& x = score->notes[a];
        const tune_note& y = score->notes[b];
        switch (rule) {
        case RULE_HIGHEST:
            if (x.key != y.key) return x.key > y.key;
            break;
        case RULE_LOWEST:
            if (x.key != y.key) return x.key < y.key;
            break;
        case RULE_LAST:
            if (x.start != y.start) return x.start > y.start;
            if (x.key != y.key) return x.key > y.key;
            break;
        case RULE_FIRST:
            if (x.start != y.start) return x.start < y.start;
            if (x.key != y.key) return x.key > y.key;
            return a < b;
        }
        // Equal keys: the newer note.
        if (x.start != y.start) return x.start > y.start;
        return a > b;
    }
};

// The voice in ticks: which note sounds between consecutive changes.
std::vector<fragment> pick_voice(const tune_score& score, polyphony_rule rule, const std::vector<bool>& playable) {
    // A sweep over starts and ends: at each tick where something changes, the set is updated and
    // its first note is the one heard. A fragment is closed only when that note changes, so notes
    // that come and go underneath leave it whole.
    const std::vector<tune_note>& notes = score.notes;
    std::vector<uint32_t> by_end;
    // Notes without length must stay out: ends are handled before starts, so such a note would be
    // erased before it was inserted and then never stop.
    for (uint32_t i = 0; i < notes.size(); ++i)
        if (playable[i]) by_end.push_back(i);
    std::vector<uint32_t> by_start = by_end;  // notes are ordered by start already
    std::stable_sort(by_end.begin(), by_end.end(), [&](uint32_t a, uint32_t b) { return notes[a].end < notes[b].end; });
    std::set<uint32_t, rule_order> sounding(rule_order{&score, rule});
    std::vector<fragment> voice;
    int32_t current = rest;
    uint64_t since = 0;
    size_t s = 0, e = 0;
    while (s < by_start.size() || e < by_end.size()) {
        uint64_t now = e < by_end.size() ? notes[by_end[e]].end : UINT64_MAX;
        if (s < by_start.size()) now = std::min(now, notes[by_start[s]].start);
        // Notes that end now are gone before those that begin now sound.
        while (e < by_end.size() && notes[by_end[e]].end == now) sounding.erase(by_end[e++]);
        while (s < by_start.size() && notes[by_start[s]].start == now) sounding.insert(by_start[s++]);
        const int32_t top = sounding.empty() ? rest : static_cast<int32_t>(*sounding.begin());
        if (top == current) continue;
        if (now > since) voice.push_back({since, now, 0, 0, current});
        current = top;
        since = now;
    }
    if (current == rest && score.end_tick > since) voice.push_back({since, score.end_tick, 0, 0, rest});
    return voice;
}

// Appends a fragment, joining it to the last one when both are the same note
// or both rests.
void append(std::vector<fragment>& out, const fragment& f) {
    if (f.length() == 0) return;
    if (!out.empty() && out.back().note == f.note) {
        out.back().end_ms = f.end_ms;
        return;
    }
    out.push_back(f);
}

// A note may be split into several fragments, and its fate is the best that any of them reached:
// one that is long enough makes it FATE_SOUNDS for good, and merged outranks dropped. FATE_HIDDEN
// remains when no fragment of it is longer than 0 ms.
enum note_fate { FATE_HIDDEN, FATE_SOUNDS, FATE_MERGED, FATE_DROPPED };

// Fragments shorter than `shortest` ms: merged into the note before them,
// else into the note after them, else dropped (a rest).
std::vector<fragment> merge_short_notes(std::vector<fragment> voice, uint64_t shortest, std::vector<note_fate>& fate) {
    std::vector<fragment> out;
    for (size_t i = 0; i < voice.size(); ++i) {
        fragment f = voice[i];
        if (f.length() == 0) continue;
        if (f.note == rest || f.length() >= shortest) {
            if (f.note != rest) fate[f.note] = FATE_SOUNDS;
            append(out, f);
            continue;
        }
        if (fate[f.note] == FATE_HIDDEN) fate[f.note] = FATE_DROPPED;
        if (!out.empty() && out.back().note != rest) {
            if (fate[f.note] != FATE_SOUNDS) fate[f.note] = FATE_MERGED;
            out.back().end_ms = f.end_ms;
        } else if (i + 1 < voice.size() && voice[i + 1].note != rest && voice[i + 1].start_ms == f.end_ms) {
            if (fate[f.note] != FATE_SOUNDS) fate[f.note] = FATE_MERGED;
            // The next note gets this time before its own length is tested: with `shortest` at 30,
            // a 10 ms note followed by one of 25 ms gives 35 ms, which is long enough to stay.
            voice[i + 1].start_ms = f.start_ms;
            voice[i + 1].start_tick = f.start_tick;
        } else {
            f.note = rest;
            append(out, f);
        }
    }
    return out;
}

}  // namespace

uint16_t arranged_tone(int key, uint16_t bend, int& octaves) {
    octaves = 0;
    // The bend is centred on 8192 and spans two semitones either way: key 69 with bend 12288 gives
    // 0 + 2 × 4096 ÷ 8192 = 1 semitone above 440 Hz.
    const double semitones = key - 69 + 2.0 * (static_cast<int>(bend) - 8192) / 8192.0;
    for (;;) {
        double tone;
        if (bend == 8192 && key + 12 * octaves >= 0 && key + 12 * octaves <= 127)
            tone = note_tone_table[key + 12 * octaves];
        else
            tone = std::round(tone_per_hz * 440.0 * std::pow(2.0, (semitones + 12.0 * octaves) / 12.0));
        // An octave halves or doubles the tone, so the steps cannot jump across 1..16383 and the
        // loop ends. `octaves` tells the caller how far the note moved, negative for down.
        if (tone > highest_tone)
            --octaves;
        else if (tone < 1)
            ++octaves;
        else
            return static_cast<uint16_t>(tone);
    }
}

arrangement arrange(const tune_score& score, const tune_options& options) {
    arrangement result;
    const tune_clock clock = make_clock(score);
    const std::vector<tune_note>& notes = score.notes;
    std::vector<bool> playable(notes.size());
    std::vector<note_fate> fate(notes.size(), FATE_HIDDEN);
    std::vector<uint16_t> tones(notes.size());
    std::vector<int> octaves(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        playable[i] = notes[i].end > notes[i].start;
        tones[i] = arranged_tone(notes[i].key, notes[i].bend, octaves[i]);
    }

    std::vector<fragment> voice = pick_voice(score, options.rule, playable);
    for (fragment& f : voice) {
        // Both edges come from the score's own ticks, not from summed lengths, so neighbours meet
        // at the same millisecond and rounding does not build up. A fragment may come out 0 ms
        // long.
        f.start_ms = clock_ms(clock, f.start_tick);
        f.end_ms = clock_ms(clock, f.end_tick);
    }
    voice = merge_short_notes(std::move(voice), std::max<uint32_t>(options.min_note_ms, 1), fate);

    // Short rests between two notes of different pitch are filled by the note before.
    std::vector<fragment> filled;
    auto tone_of = [&](const fragment& f) { return f.note == rest ? 0 : tones[f.note]; };
    for (size_t i = 0; i < voice.size(); ++i) {
        const fragment& f = voice[i];
        // A rest between equal pitches stays, because filling it would run the two notes together.
        if (f.note == rest && i > 0 && i + 1 < voice.size() && f.length() < options.min_rest_ms &&
            tone_of(voice[i - 1]) != tone_of(voice[i + 1])) {
            filled.back().end_ms = f.end_ms;
            continue;
        }
        append(filled, f);
    }
    voice = std::move(filled);

    // Repeats of one pitch are parted by the release gap, taken from the
    // earlier note (which keeps at least 1 ms).
    std::vector<fragment> parted;
    for (size_t i = 0; i < voice.size(); ++i) {
        fragment f = voice[i];
        if (f.note != rest && options.release_gap_ms > 0) {
            size_t next = i + 1;
            uint64_t gap = 0;
            if (next < voice.size() && voice[next].note == rest) gap = voice[next++].length();
            if (next < voice.size() && tone_of(voice[next]) == tones[f.note] && gap < options.release_gap_ms) {
                // With a release gap of 20 ms, a 100 ms note directly before its repeat becomes 80
                // ms and a 20 ms rest. If a 5 ms rest is already there, 15 ms are taken and that
                // rest grows to 20. A 10 ms note gives up only 9.
                const uint64_t take = std::min<uint64_t>(options.release_gap_ms - gap, f.length() - 1);
                f.end_ms -= take;
                parted.push_back(f);
                if (gap == 0) {
                    parted.push_back({voice[i + 1].start_tick, voice[i + 1].start_tick, f.end_ms, f.end_ms + take, rest});
                } else {
                    voice[i + 1].start_ms -= take;
                }
                continue;
            }
        }
        parted.push_back(f);
    }

    int volume = -1;
    for (const fragment& f : parted) {
        tune_step step;
        step.ms = f.length();
        step.tick = f.start_tick;
        if (f.note != rest) {
            const tune_note& n = notes[f.note];
            step.tone = tones[f.note];
            step.key = n.key + 12 * octaves[f.note];
            if (options.velocity && n.velocity > 0) {
                // Velocity 127 gives 15, 64 gives (960 + 63) ÷ 127 = 8, and 1 gives 0, which is
                // lifted to 1. The step carries a volume only when it changes; starting from -1
                // makes the first note with a velocity set one.
                const int v = std::max(1, (n.velocity * 15 + 63) / 127);
                if (v != volume) step.volume = volume = v;
            }
        }
        // A 1 ms note has nothing to give to the release gap, which leaves a rest of 0 ms to skip
        // here.
        if (step.ms > 0) result.steps.push_back(step);
    }

    std::map<std::pair<int, int>, uint64_t> folds;
    for (size_t i = 0; i < notes.size(); ++i) {
        if (!playable[i]) {
            result.dropped.push_back({notes[i].start, clock_ms(clock, notes[i].start), notes[i].key, DROP_EMPTY});
            continue;
        }
        if (fate[i] == FATE_SOUNDS) {
            result.kept++;
            // Only notes that sound are counted, grouped by original key and shift: ten notes of
            // one key moved down an octave make one entry with count 10.
            if (octaves[i] != 0) folds[{notes[i].key, octaves[i]}]++;
            continue;
        }
        const drop_reason why = fate[i] == FATE_HIDDEN ? DROP_HIDDEN : fate[i] == FATE_MERGED ? DROP_MERGED : DROP_SHORT;
        result.dropped.push_back({notes[i].start, clock_ms(clock, notes[i].start), notes[i].key, why});
    }
    for (const auto& [what, count] : folds) result.folds.push_back({what.first, what.second, count});
    return result;
}
