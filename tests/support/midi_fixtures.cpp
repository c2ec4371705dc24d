// The MIDI files the import tests play.
#include "midi_fixtures.h"

#include <cstdlib>

namespace midi_test {

namespace {

// Wraps one track body as a format 0 file with 480 ticks per quarter note. Without a tempo event
// MIDI assumes 500000 microseconds per quarter, so 480 ticks last 500 ms and the 4800 ticks of the
// long note last 5000 ms.
std::vector<uint8_t> one(std::vector<uint8_t> body) { return midi_file_bytes(0, 480, {midi_track(body)}); }

// Each row holds a name, the file's bytes and the track numbers to play, which count from 0:
// "track out of range" has tracks 0 to 2 and lists 3. Delta times run from the previous event of
// the same track, not from the start, so the keys of "chord" are released at ticks 480, 960 and
// 1440. In "tempo elsewhere" the tempo changes sit in track 0 while only track 1 is listed; by the
// file's tempo map its two equal notes last 250 ms and 1000 ms.
std::vector<midi_fixture> make_fixtures() {
    return {
        {"one note", one(events({note_on(0, 69), note_off(480, 69)})), {0}},
        {"a 5000 ms note", one(events({note_on(0, 69), note_off(4800, 69)})), {0}},
        {"equal lengths", one(events({note_on(0, 69), note_off(480, 69), note_on(0, 71), note_off(480, 71)})), {0}},
        {"leading rest", one(events({note_on(960, 69), note_off(480, 69)})), {0}},
        {"gap between notes", one(events({note_on(0, 69), note_off(480, 69), note_on(240, 69), note_off(480, 69)})),
         {0}},
        {"chord", one(events({note_on(0, 60), note_on(0, 64), note_on(0, 67), note_off(480, 67), note_off(480, 64),
                              note_off(480, 60)})),
         {0}},
        {"repeated key", one(events({note_on(0, 60), note_on(240, 60), note_off(240, 60), note_off(480, 60)})), {0}},
        {"final rest", one(events({note_on(0, 69), note_off(480, 69), pitch_bend(960, 0), note_on(0, 60)})), {0}},
        {"long gap", one(events({note_on(10000, 69), note_off(480, 69)})), {0}},
        {"bend up", one(events({pitch_bend(0, 16383), note_on(0, 69), note_off(480, 69)})), {0}},
        {"bend down", one(events({pitch_bend(0, 0), note_on(0, 69), note_off(480, 69)})), {0}},
        {"bend while sounding",
         one(events({note_on(0, 69), pitch_bend(240, 0), note_off(240, 69), note_on(0, 69), note_off(480, 69)})), {0}},
        {"high keys", one(events({note_on(0, 127), note_off(480, 127), note_on(0, 108), note_off(480, 108),
                                  note_on(0, 0), note_off(480, 0)})),
         {0}},
        {"track listed twice", one(events({note_on(0, 69), note_off(480, 69)})), {0, 0}},
        {"tempo elsewhere",
         midi_file_bytes(1, 480, {midi_track(events({set_tempo(0, 250000), set_tempo(480, 1000000)})),
                                  midi_track(events({note_on(0, 69), note_off(480, 69), note_on(0, 60),
                                                     note_off(480, 60)}))}),
         {1}},
        {"notes of tracks not listed",
         midi_file_bytes(1, 480, {midi_track(events({note_off(0, 50), note_on(0, 60)})),
                                  midi_track(events({note_on(0, 69), note_off(480, 69)}))}),
         {1}},
        {"first listed track first",
         midi_file_bytes(1, 480, {midi_track(events({note_on(0, 60), note_off(1440, 60)})),
                                  midi_track(events({note_on(480, 69), note_off(480, 69)}))}),
         {1, 0}},
        {"lower track while silent",
         midi_file_bytes(1, 480, {midi_track(events({note_on(0, 60), note_off(480, 60)})),
                                  midi_track(events({note_on(480, 69), note_off(480, 69)}))}),
         {0, 1}},
        {"track out of range", midi_file_bytes(1, 96, {midi_track({}), midi_track({}), midi_track({})}), {0, 3}},
        {"stray note off", midi_file_bytes(0, 96, {midi_track(events({note_on(0, 60), note_off(10, 61)}))}), {0}},
        {"melody over bass in three-four",
         midi_file_bytes(1, 480, {midi_track(events({set_tempo(0, 400000), time_signature(0, 3, 2)})),
                                  midi_track(events({note_on(0, 72), note_off(470, 72), note_on(10, 76),
                                                     note_off(470, 76), note_on(10, 79), note_off(470, 79),
                                                     note_on(10, 79), note_off(950, 79)})),
                                  midi_track(events({note_on(0, 48), note_off(1920, 48), note_on(0, 38, 9),
                                                     note_off(120, 38, 9)}))}),
         {1, 2}},
    };
}

}  // namespace

// The table is built on the first call and kept until the process ends, so references into it stay
// valid between tests. Initialization of a local static is also thread-safe.
const std::vector<midi_fixture>& import_fixtures() {
    static const std::vector<midi_fixture> fixtures = make_fixtures();
    return fixtures;
}

// Searches the table in order and returns a reference to the row itself, not a copy. The
// comparison goes by text, since one side is a std::string, and is exact in case and blanks. An
// unknown name aborts the whole test program rather than failing one test, as there is no row to
// return.
const midi_fixture& import_fixture(const std::string& name) {
    for (const midi_fixture& f : import_fixtures())
        if (name == f.name) return f;
    std::abort();  // a test names a fixture that does not exist
}

}  // namespace midi_test
