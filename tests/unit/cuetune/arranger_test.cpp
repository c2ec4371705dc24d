// The one-voice arrangement on hand-made scores: the edges of the shortest
// note, shortest rest and release gap rules, quantisation without drift, and
// tones with bends and folding.
#include "arranger.h"

#include <gtest/gtest.h>

#include <string>

#include "chip_encoding.h"
#include "tune_time.h"

namespace {

// 96 ticks to the quarter note of 96 ms: a tick is 1 ms.
tune_score score_of(std::initializer_list<tune_note> notes) {
    tune_score score;
    score.division = 96;
    score.tempos = {{0, 96000}};
    for (tune_note n : notes) score.notes.push_back(n);
    return score;
}

tune_note note(uint64_t start, uint64_t end, int key) {
    tune_note n;
    n.start = start;
    n.end = end;
    n.key = key;
    return n;
}

// The steps as "ms:key" ("ms:-" for a rest), blank-separated.
std::string voice(const arrangement& a) {
    std::string out;
    for (const tune_step& s : a.steps)
        out += (out.empty() ? "" : " ") + std::to_string(s.ms) + ":" + (s.key < 0 ? "-" : key_name(s.key));
    return out;
}

tune_options plain() {
    tune_options o;
    o.release_gap_ms = 0;
    o.min_note_ms = 0;
    o.min_rest_ms = 0;
    return o;
}

TEST(Arranger, ShortFragmentsRestsAndGapsAtTheirEdges) {
    struct row {
        const char* what;
        tune_score score;
        uint32_t gap, shortest_note, shortest_rest;
        const char* expected;
    } rows[] = {
        {"a short first note merges into the note after it",
         score_of({note(0, 5, 72), note(5, 100, 60)}), 0, 20, 0, "100:C4"},
        {"a short note between rests is dropped",
         score_of({note(0, 50, 60), note(60, 65, 72), note(80, 130, 62)}), 0, 20, 0, "50:C4 30:- 50:D4"},
        {"a short rest between two pitches is filled by the note before",
         score_of({note(0, 50, 60), note(55, 100, 62)}), 0, 0, 10, "55:C4 45:D4"},
        {"a short rest between repeats of one pitch stays",
         score_of({note(0, 50, 60), note(55, 100, 60)}), 0, 0, 10, "50:C4 5:- 45:C4"},
        {"the release gap grows a short rest to its length",
         score_of({note(0, 50, 60), note(55, 100, 60)}), 20, 0, 0, "35:C4 20:- 45:C4"},
        {"a note shorter than the gap keeps 1 ms",
         score_of({note(0, 5, 60), note(5, 100, 60)}), 20, 0, 0, "1:C4 4:- 95:C4"},
        {"no gap between two notes of different pitch",
         score_of({note(0, 50, 60), note(50, 100, 61)}), 20, 0, 0, "50:C4 50:C#4"},
        {"a note sounding again after a higher one is one note: no gap",
         score_of({note(0, 100, 60), note(40, 60, 72)}), 20, 0, 0, "40:C4 20:C5 40:C4"},
    };
    for (row& r : rows) {
        SCOPED_TRACE(r.what);
        tune_options o = plain();
        o.release_gap_ms = r.gap;
        o.min_note_ms = r.shortest_note;
        o.min_rest_ms = r.shortest_rest;
        EXPECT_EQ(voice(arrange(r.score, o)), r.expected);
    }
}

TEST(Arranger, DurationsAddUpToTheRoundedTotalWithoutDrift) {
    // A tick is a third of a ms: 300 notes of 10 ticks, 3 1/3 ms each,
    // alternating so that none merge.
    tune_score score;
    score.division = 3;
    score.tempos = {{0, 1000}};
    for (uint64_t i = 0; i < 300; ++i) score.notes.push_back(note(i * 10, i * 10 + 10, 60 + static_cast<int>(i % 2)));
    const arrangement a = arrange(score, plain());
    uint64_t total = 0;
    for (const tune_step& s : a.steps) {
        total += s.ms;
        EXPECT_TRUE(s.ms == 3 || s.ms == 4) << s.ms;
    }
    EXPECT_EQ(total, 1000u);  // 3000 ticks of 1/3 ms
}

TEST(Arranger, TonesBendAWholeStepAndFoldIntoTheChipsRange) {
    int octaves = 0;
    // Unbent keys play the key's tone, or that of the first octave below in range.
    for (int key = 0; key < 128; ++key) {
        int in_range = key;
        while (note_tone_table[in_range] > 16383) in_range -= 12;
        EXPECT_EQ(arranged_tone(key, 8192, octaves), note_tone_table[in_range]) << key;
        EXPECT_EQ(octaves, (in_range - key) / 12) << key;
    }
    EXPECT_EQ(arranged_tone(69, 16383, octaves), 2023);  // A4 bent up to B4
    EXPECT_EQ(arranged_tone(69, 0, octaves), 1606);      // and down to G4
    EXPECT_EQ(arranged_tone(120, 8192, octaves), 8573);  // C9 down two octaves to C7
    EXPECT_EQ(octaves, -2);
    EXPECT_EQ(arranged_tone(-48, 8192, octaves), 2);     // the lowest transposition still sounds
}

}  // namespace
