// MIDI reader: header checks, event decoding with running status, skipped
// chunks and bodies, the -m listing, and every way a file can be cut short.
#include "midi_source.h"

#include <gtest/gtest.h>

#include "midi_test_support.h"

using namespace midi_test;

namespace {

class MidiReader : public captured_run {
protected:
    midi_statement where{"song.svs", 4, "tune.mid"};
    // Members are initialised in the order of their declaration, so `where` must stay above
    // `host`, which is built from it.
    const midi_host host = statement_midi_host(where);
    midi_stream stream;
    midi_file file;

    // Reads header and tracks from `bytes`; returns the exit status, or ok.
    int read(const std::vector<uint8_t>& bytes) {
        // The stream is rewound on each call so that one test can read several files in turn.
        // `file` is not cleared here; a test that reads more than once resets it itself.
        stream.bytes = bytes;
        stream.position = 0;
        stream.host = &host;
        return run_status([&] { read_statement_midi(stream, file, where); });
    }
};

constexpr int ok = -1000;  // run_status when the run goes on

// The three fields of an event that the tests compare; the defaulted operator== lets whole vectors
// be checked in one expectation.
struct stored {
    uint32_t kind, delta, value;
    bool operator==(const stored&) const = default;
};

// The `struct` keyword is needed because midi_test also has a function named midi_track, which the
// plain name would find.
std::vector<stored> events_of(const struct midi_track& track) {
    std::vector<stored> out;
    for (uint32_t i = 0; i < track.event_count; i++)
        out.push_back({track.track_events[i].event_kind, track.track_events[i].delta_ticks,
                       track.track_events[i].event_value});
    return out;
}

TEST_F(MidiReader, FormatOneFileReadsTempoMelodyAndBassTracks) {
    // 0x07A120 is 500000 microseconds per quarter note, the value expected below in decimal.
    auto tempo_track = midi_track(events({meta_text(0, 3, "Tempo"), set_tempo(0, 0x07A120), set_tempo(960, 250000)}));
    auto melody = midi_track(events({meta_text(0, 3, "first"), meta_text(0, 3, "Melody"), meta_text(0, 4, "Flute"),
                                     note_on(0, 69), note_off(480, 69)}));
    auto bass = midi_track(events({pitch_bend(10, 16383), note_on(0, 40), note_off(96, 40), pitch_bend(0, 0)}));
    ASSERT_EQ(read(midi_file_bytes(1, 480, {tempo_track, melody, bass})), ok);
    EXPECT_EQ(file.midi_format, 1);
    EXPECT_EQ(file.division, 480);
    ASSERT_EQ(file.tracks.size(), 3u);
    for (uint16_t k = 0; k < 3; k++) EXPECT_EQ(file.tracks[k].track_number, k);
    EXPECT_EQ(file.tracks[0].track_name, "Tempo");
    EXPECT_FALSE(file.tracks[0].instrument_name);
    // Name and instrument texts are kept with the track and do not become events; tempo changes
    // do, with their value in microseconds.
    EXPECT_EQ(events_of(file.tracks[0]), (std::vector<stored>{{EVENT_TEMPO, 0, 500000}, {EVENT_TEMPO, 960, 250000}}));
    EXPECT_EQ(file.tracks[1].track_name, "Melody");  // the later name wins
    EXPECT_EQ(file.tracks[1].instrument_name, "Flute");
    EXPECT_EQ(events_of(file.tracks[1]), (std::vector<stored>{{EVENT_NOTE_ON, 0, 69}, {EVENT_NOTE_OFF, 480, 69}}));
    EXPECT_EQ(events_of(file.tracks[2]), (std::vector<stored>{{EVENT_PITCH_BEND, 10, 16383},
                                                               {EVENT_NOTE_ON, 0, 40},
                                                               {EVENT_NOTE_OFF, 96, 40},
                                                               {EVENT_PITCH_BEND, 0, 0}}));
    // 8192 is the centre position. Reading only stores the bends as events, so the track's own
    // bend and its next_event are still at their starting values although the track holds two bend
    // events.
    EXPECT_EQ(file.tracks[2].pitch_bend, 8192);
    EXPECT_EQ(file.tracks[2].next_event, 0u);
}

TEST_F(MidiReader, RunningStatusAndSkippedEventsAddTheirDeltas) {
    std::string long_text(200, 'x');
    // The key and velocity pair {60, 0} under a running note-on status is a note off, while {64,
    // 0} after the controller belongs to the controller and gives no event. The deltas of skipped
    // events are carried to the next stored one: 100 + 100 + 3 + 4 + 6 + 1 = 214 for the note off
    // of key 64. In the last event 0xC5 counts as 0x45, and 0xFF as 0x7F, which is not 0, so it
    // stays a note on.
    auto body = events({
        event(5, {0x91, 60, 100}),      // note on, channel ignored
        event(7, {64, 90}),             // running status
        event(0, {60, 0}),              // velocity 0: note off
        event(100, {0xB0, 7, 100}),     // controller: skipped, delta kept
        event(100, {64, 0}),            // running status: another controller
        event(3, {0xC0, 5}),            // program change
        event(4, {0xF0, 0x02, 1, 2}),   // system event skipped by its length
        meta_text(6, 0x01, long_text),  // 200-byte text, two-byte length
        event(1, {0x80, 64, 0}),        // note off
        event(2, {0x90, 0xC5, 0xFF}),   // data bytes with bit 7 set count by their low 7 bits
    });
    ASSERT_EQ(read(midi_file_bytes(0, 96, {midi_track(body)})), ok);
    EXPECT_EQ(events_of(file.tracks[0]), (std::vector<stored>{{EVENT_NOTE_ON, 5, 60},
                                                               {EVENT_NOTE_ON, 7, 64},
                                                               {EVENT_NOTE_OFF, 0, 60},
                                                               {EVENT_NOTE_OFF, 214, 64},
                                                               {EVENT_NOTE_ON, 2, 0x45}}));
}

TEST_F(MidiReader, ControllerBetweenNoteOnAndOffAddsItsDelta) {
    auto body = events({note_on(0, 60), event(100, {0xB0, 1, 2}), note_off(100, 60)});
    ASSERT_EQ(read(midi_file_bytes(0, 96, {midi_track(body)})), ok);
    // The controller leaves no event, but its 100 ticks are added to the 100 of the note off;
    // losing them would halve the note.
    EXPECT_EQ(events_of(file.tracks[0]), (std::vector<stored>{{EVENT_NOTE_ON, 0, 60}, {EVENT_NOTE_OFF, 200, 60}}));
}

TEST_F(MidiReader, OtherChunksCountAsEmptyTracksAndTracksEndAtEndOfTrack) {
    // The "MTrk" length is not used: reading goes on right after end of track.
    auto first = make_chunk("MTrk", events({note_on(0, 60), event(0, {0xFF, 0x2F, 0x00})}), true);
    // Offset 7 is the low byte of the big-endian length, which now claims 64 bytes. A reader that
    // jumped by it would miss the chunk that follows.
    first[7] = 0x40;  // a wrong length
    auto other = make_chunk("XFIH", {1, 2, 3, 4, 5}, true);
    auto last = midi_track(note_off(9, 60));
    // The header counts three chunks, the unknown one included, so that one takes up a track
    // number. Its length does matter: its five bytes must be stepped over to find the last track.
    std::vector<uint8_t> bytes = midi_header(1, 3, 96);
    append_bytes(bytes, first);
    append_bytes(bytes, other);
    append_bytes(bytes, last);
    ASSERT_EQ(read(bytes), ok);
    ASSERT_EQ(file.tracks.size(), 3u);
    EXPECT_EQ(file.tracks[0].event_count, 1u);
    EXPECT_EQ(file.tracks[1].track_number, 1);
    EXPECT_EQ(file.tracks[1].event_count, 0u);
    EXPECT_FALSE(file.tracks[1].track_name);
    EXPECT_EQ(events_of(file.tracks[2]), (std::vector<stored>{{EVENT_NOTE_OFF, 9, 60}}));
}

TEST_F(MidiReader, RunningStatusCarriesIntoTheNextTrackAsMeta) {
    // The second track starts with a data byte: the end-of-track status 0xFF
    // of the first track makes it a meta event (here: end of track).
    auto second = make_chunk("MTrk", {0x00, 0x2F, 0x00}, true);
    // After the delta 0x00 comes 0x2F, below 0x80 and so not a status. With 0xFF carried over it
    // is read as the meta type and the next 0x00 as its length. The status therefore must not be
    // cleared between tracks.
    ASSERT_EQ(read(midi_file_bytes(1, 96, {midi_track(note_on(0, 1)), second})), ok);
    EXPECT_EQ(file.tracks[1].event_count, 0u);
    // Both tracks were consumed to the last byte, with nothing left over or read twice.
    EXPECT_EQ(stream.position, stream.bytes.size());
}

TEST_F(MidiReader, ZeroTracksReadsNoChunks) {
    // With a track count of 0 the end of the bytes is no error; a header that promises more tracks
    // than follow stops with status 32.
    ASSERT_EQ(read(midi_header(0, 0, 96)), ok);
    EXPECT_TRUE(file.tracks.empty());
}

TEST_F(MidiReader, LongTracksKeepEveryEvent) {
    std::vector<uint8_t> body;
    for (int i = 0; i < 1000; i++) append_bytes(body, events({note_on(1, 60), note_off(1, 60)}));
    ASSERT_EQ(read(midi_file_bytes(0, 96, {midi_track(body)})), ok);
    // Two events per round make 2000. Fatal, because the next line indexes the last of them.
    ASSERT_EQ(file.tracks[0].event_count, 2000u);
    EXPECT_EQ(file.tracks[0].track_events[1999].event_kind, EVENT_NOTE_OFF);
}

TEST_F(MidiReader, VariableQuantitiesTakeSevenBitsPerByteMostSignificantFirst) {
    // Bit 7 marks that another byte follows: 0x83 0xFF 0x7F is 3 * 16384 + 127 * 128 + 127 =
    // 65535. In the last row the leading 1 is shifted up by 35 bits and drops out, leaving the
    // final 1.
    struct row {
        std::vector<uint8_t> bytes;
        uint32_t value;
    } rows[] = {
        {{0x00}, 0},
        {{0x7F}, 127},
        {{0x81, 0x00}, 128},
        {{0x83, 0xFF, 0x7F}, 0xFFFF},
        {{0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF},
        {{0x81, 0x80, 0x80, 0x80, 0x80, 0x01}, 1},  // bits above 32 drop out
    };
    for (const row& r : rows) {
        // No host is set: each quantity is complete, so the read has no error to report.
        midi_stream s;
        s.bytes = r.bytes;
        EXPECT_EQ(read_variable_quantity(s), r.value);
        // Reading stops right after the first byte with bit 7 clear.
        EXPECT_EQ(s.position, r.bytes.size());
    }
}

TEST_F(MidiReader, BrokenFilesStopWithTheirError) {
    // The length byte matches the body, so a body of two bytes is wrong only in not being the
    // three that a tempo takes.
    auto tempo_body = [](std::vector<uint8_t> body) {
        std::vector<uint8_t> out = {0x00, 0xFF, 0x51, static_cast<uint8_t>(body.size())};
        append_bytes(out, body);
        return out;
    };
    auto truncated = midi_file_bytes(0, 96, {midi_track(events({note_on(0, 60), note_off(10, 60)}))});
    // The last three bytes are those of the end-of-track event, 0xFF 0x2F 0x00, so the notes are
    // complete but the track never ends.
    truncated.resize(truncated.size() - 3);
    auto junk_cut = midi_file_bytes(0, 96, {make_chunk("JUNK", {1, 2}, true)});
    // The chunk still declares two bytes but holds one.
    junk_cut.pop_back();
    auto header_only_id = std::vector<uint8_t>{'M', 'T', 'h'};
    auto thd_length_8 = make_chunk("MThd", {0, 0, 0, 0, 0, 96, 0, 0}, true);
    // Status 32 stands for bytes that run out, 44 for content that is not valid and 45 for a
    // format other than 0 or 1. "meta body past end" declares 0xFFFFFFFF bytes, a length that
    // would wrap around if added to a position in 32 bits.
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
        int status;
        const char* message;
    } rows[] = {
        {"empty file", {}, 32, "Unexpected end-of-file while reading \"tune.mid\""},
        {"short identifier", header_only_id, 32, "Unexpected end-of-file while reading \"tune.mid\""},
        {"not a header", make_chunk("MTrk", {0, 0, 0, 1, 0, 96}, true), 44, "Invalid MIDI file \"tune.mid\""},
        {"header length 8", thd_length_8, 44, "Invalid MIDI file \"tune.mid\""},
        {"format 2", midi_header(2, 1, 96), 45, "Unsupported MIDI format (format ID must be 0 or 1, found 2)"},
        {"division 0", midi_header(0, 1, 0), 44, "Invalid MIDI file \"tune.mid\""},
        {"track cut short", truncated, 32, "Unexpected end-of-file while reading \"tune.mid\""},
        {"track missing", midi_header(1, 2, 96), 32, "Unexpected end-of-file while reading \"tune.mid\""},
        {"no status yet", midi_file_bytes(0, 96, {midi_track({0x00, 60, 64})}), 44, "Invalid MIDI file \"tune.mid\""},
        {"tempo body of 2", midi_file_bytes(0, 96, {midi_track(tempo_body({7, 0xA1}))}), 44,
         "Invalid MIDI file \"tune.mid\""},
        {"meta body past end", midi_file_bytes(0, 96, {midi_track({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, false)}),
         32, "Unexpected end-of-file while reading \"tune.mid\""},
        {"other chunk past end", junk_cut, 32, "Unexpected end-of-file while reading \"tune.mid\""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Errors accumulate over the rows and `file` is shared by them, so both start afresh for
        // each one.
        captured.errors.clear();
        file = midi_file{};
        EXPECT_EQ(read(r.bytes), r.status);
        EXPECT_EQ(captured.errors, std::string("ERROR (song.svs;4): ") + r.message + "\n\n");
    }
}

TEST_F(MidiReader, DetailsShowTheHeaderBeforeAFormatError) {
    where.show_details = true;
    // The header values are printed before the format is judged, so the listing shows the format
    // that was refused; no track follows it.
    EXPECT_EQ(read(midi_header(2, 3, 480)), 45);
    EXPECT_EQ(captured.trace,
              "Reading MIDI file \"tune.mid\"\n"
              "    Format Type      = 2\n"
              "    Number of Tracks = 3\n"
              "    Time Division    = 480\n\n");
}

TEST_F(MidiReader, TrackListMarksTracksNotImportedAndMissingTexts) {
    where.show_details = true;
    auto named = midi_track(events({meta_text(0, 3, "Lead"), meta_text(0, 4, "Organ"), note_on(0, 60)}));
    ASSERT_EQ(read(midi_file_bytes(1, 96, {named, make_chunk("JUNK", {}, true)})), ok);
    // Reading with details on has already printed the header, which is not part of this check.
    captured.trace.clear();
    // Tracks from this position on are marked as not imported, so imported tracks have to stand
    // first in file.tracks.
    file.imported_count = 1;
    print_midi_tracks(file, where);
    EXPECT_EQ(captured.trace,
              "    Track # 0:\n"
              "        Name        = \"Lead\"\n"
              "        Instrument  = \"Organ\"\n"
              "        Event Count = 1\n"
              "    Track # 1 (not imported):\n"
              "        Name        = \"(none)\"\n"
              "        Instrument  = \"(none)\"\n"
              "        Event Count = 0\n");
    where.show_details = false;
    captured.trace.clear();
    print_midi_tracks(file, where);
    EXPECT_EQ(captured.trace, "");
}

}  // namespace
