// MIDI import: tone values, the commands written for notes, rests, chords
// and competing tracks, track selection and the import's errors.
#include "midi_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "chip_commands.h"
#include "compilation.h"
#include "midi_test_support.h"

using namespace midi_test;

namespace {

constexpr int ok = -1000;  // run_status when the run goes on

class MidiImport : public captured_run {
protected:
    std::string name;  // the MIDI file, found through the search path

    void SetUp() override {
        captured_run::SetUp();
        name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mid";
        options->search_paths.push_back(std::filesystem::temp_directory_path().string());
    }

    // Writes `bytes` as the MIDI file and imports the listed tracks at song.svs:7.
    int import(const std::vector<uint8_t>& bytes, std::vector<uint16_t> tracks) {
        std::string path = (std::filesystem::temp_directory_path() / name).string();
        EXPECT_TRUE(write_file(path, bytes));
        int status = run_status([&] {
            import_midi(*unit, "song.svs", 7, name.c_str(), static_cast<uint32_t>(tracks.size()), tracks.data(),
                        midi_import_listing{options->trace, options->show_midi_details});
        });
        std::filesystem::remove(path);
        return status;
    }

    // The image as commands: "D500" for setduration 500, "T1802" for playtone 1802.
    std::string commands() const {
        std::string out;
        for (uint32_t i = 0; i + 1 < unit->image.bytes.length; i += 2) {
            uint32_t word = unit->image.bytes.data[i] | (unit->image.bytes.data[i + 1] << 8);
            if (!out.empty()) out += ' ';
            // The letter and the number appended one by one: "T" + a temporary
            // draws a false -Wrestrict from GCC 12.
            if ((word & 3) == 3) {
                out += 'T';
                out += std::to_string(word >> 2);
            } else if ((word & 0xF) == CMD_SETDURATION) {
                out += 'D';
                out += std::to_string(word >> 4);
            } else {
                out += "?";
            }
        }
        return out;
    }
};

TEST(ToneValue, KeysAndPitchBends) {
    EXPECT_EQ(note_tone_table[0], 33u);
    EXPECT_EQ(note_tone_table[21], 113u);
    EXPECT_EQ(note_tone_table[60], 1072u);
    EXPECT_EQ(note_tone_table[69], 1802u);
    EXPECT_EQ(note_tone_table[108], 17146u);
    EXPECT_EQ(note_tone_table[127], 51380u);
    struct row {
        uint8_t key;
        uint16_t bend;
        uint16_t tone;
    } rows[] = {
        {69, 8192, 1802}, {69, 16383, 2102}, {69, 0, 1502},     // bends round toward zero
        {127, 8192, 12845}, {108, 8192, 8573}, {0, 8192, 33},    // folded down by octaves
        {127, 16383, 14985}, {127, 0, 10704}, {0, 0, 28},
    };
    for (const row& r : rows) EXPECT_EQ(tone_value(r.key, r.bend), r.tone) << int(r.key) << " bend " << r.bend;
}

TEST_F(MidiImport, OneNoteGivesDurationThenToneWithTraceLines) {
    options->trace = true;
    ASSERT_EQ(import(import_fixture("one note").bytes, {0}), ok);
    ASSERT_EQ(unit->image.bytes.length, 4u);
    EXPECT_EQ(std::vector<uint8_t>(unit->image.bytes.data, unit->image.bytes.data + 4),
              (std::vector<uint8_t>{0x42, 0x1F, 0x2B, 0x1C}));
    EXPECT_EQ(unit->image.imagesize, 4u);
    EXPECT_EQ(captured.trace, "song.svs:7: setduration(500);\nsong.svs:7: playtone(1802);\n");
}

TEST_F(MidiImport, NotesRestsAndVoicesBecomeCommands) {
    // The files and track lists come from the shared table (midi_fixtures.cpp).
    struct row {
        const char* fixture;
        const char* expected;
    } rows[] = {
        {"a 5000 ms note", "D4095 T1802 D905 T1802"},       // split
        {"equal lengths", "D500 T1802 T2023"},              // no second duration
        {"leading rest", "D1000 T0 D500 T1802"},
        {"gap between notes", "D500 T1802 D250 T0 D500 T1802"},
        {"chord", "D500 T1606 T1350 T1072"},                // the top note, then the next held one
        {"repeated key", "D250 T1072 T1072 D500 T1072"},    // the newest is released first
        {"final rest", "D500 T1802 D1000 T0"},              // nothing after the last note change
        {"long gap", "D4095 T0 T0 D2227 T0 D500 T1802"},    // ticks times tempo past 32 bits
        {"bend up", "D500 T2102"},
        {"bend down", "D500 T1502"},
        {"bend while sounding", "D500 T1802 T1502"},        // only later notes change
        {"high keys", "D500 T12845 T8573 T33"},             // folded down by octaves
        {"track listed twice", "D500 T1802"},               // imported once
        {"tempo elsewhere", "D250 T1802 D1000 T1072"},      // tempo from a track not imported
        {"notes of tracks not listed", "D500 T1802"},
        // B sounds alone first; A, listed first, takes over with the time so
        // far written as a rest; when A ends, B's older note stays silent.
        {"first listed track first", "D500 T0 T1802 T0"},
        {"lower track while silent", "D500 T1072 T1802"},   // a lower-priority note that starts while silent sounds
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.fixture);
        SetUp();
        const midi_fixture& f = import_fixture(r.fixture);
        ASSERT_EQ(import(f.bytes, f.tracks), ok) << captured.errors;
        EXPECT_EQ(commands(), r.expected);
    }
}

TEST_F(MidiImport, ErrorsStopAtTheStatement) {
    EXPECT_EQ(import(import_fixture("track out of range").bytes, {0, 3}), 46);
    EXPECT_EQ(captured.errors, "ERROR (song.svs;7): MIDI track ID out of range, 3\n\n");

    SetUp();
    EXPECT_EQ(import(import_fixture("stray note off").bytes, {0}), 44);
    EXPECT_EQ(captured.errors, "ERROR (song.svs;7): Invalid MIDI file \"" + name + "\"\n\n");

    SetUp();
    EXPECT_EQ(run_status([&] {
                  const uint16_t track = 0;
                  import_midi(*unit, "song.svs", 7, "no such file.mid", 1, &track, midi_import_listing{});
              }),
              12);
    EXPECT_EQ(captured.errors, "ERROR (song.svs;7): Can't open file \"no such file.mid\"\n\n");

    // After a stop the first command is refused.
    SetUp();
    set_stop_generated(unit->image, true);
    EXPECT_EQ(import(midi_file_bytes(0, 480, {midi_track(events({note_on(0, 69), note_off(480, 69)}))}), {0}), 35);
    EXPECT_EQ(captured.errors, "ERROR (song.svs;7): A stop was generated before the end of the phrase\n\n");
    EXPECT_EQ(unit->image.bytes.length, 0u);
}

TEST_F(MidiImport, DetailsListTheSelectedTracksFirst) {
    options->show_midi_details = true;
    auto named = [](const char* text) { return midi_track(meta_text(0, 3, text)); };
    ASSERT_EQ(import(midi_file_bytes(1, 96, {named("zero"), named("one"), named("two"), named("three")}), {2}), ok);
    EXPECT_EQ(captured.trace,
              "Reading MIDI file \"" + name + "\"\n"
              "    Format Type      = 1\n"
              "    Number of Tracks = 4\n"
              "    Time Division    = 96\n\n"
              "    Track # 2:\n        Name        = \"two\"\n        Instrument  = \"(none)\"\n        Event Count = 0\n"
              "    Track # 1 (not imported):\n        Name        = \"one\"\n        Instrument  = \"(none)\"\n        Event Count = 0\n"
              "    Track # 0 (not imported):\n        Name        = \"zero\"\n        Instrument  = \"(none)\"\n        Event Count = 0\n"
              "    Track # 3 (not imported):\n        Name        = \"three\"\n        Instrument  = \"(none)\"\n        Event Count = 0\n");

    // Tracks 2 and 0 (2 listed again): imported in that order, once each.
    SetUp();
    options->show_midi_details = true;
    ASSERT_EQ(import(midi_file_bytes(1, 96, {named("zero"), named("one"), named("two")}), {2, 0, 2}), ok);
    std::string heads;
    for (size_t at = captured.trace.find("    Track #"); at != std::string::npos; at = captured.trace.find("    Track #", at + 1))
        heads += captured.trace.substr(at, captured.trace.find('\n', at) - at + 1);
    EXPECT_EQ(heads, "    Track # 2:\n    Track # 0:\n    Track # 1 (not imported):\n");
}

}  // namespace
