// --compat with several tracks listed, which a script's playMIDI cannot ask
// for: the first listed has the highest priority, as the import tests expect
// of playMIDI's track list (tune_compat checks single tracks against cuegen).
#include "compat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "midi_fixtures.h"
#include "svs_writer.h"

namespace {

[[noreturn]] void no_failure(void*, midi_failure, uint64_t, uint32_t) { std::abort(); }

// The include's commands: "D500" for setduration(500), "T1802" for playtone(1802).
std::string commands(const std::vector<tune_step>& steps) {
    tune_score score;
    score.name = "t";
    char* text = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&text, &size);
    EXPECT_TRUE(write_sequence(score, steps, file));
    std::fclose(file);
    std::istringstream lines(std::string(text, size));
    std::free(text);
    std::string out, line;
    unsigned value;
    while (std::getline(lines, line)) {
        if (std::sscanf(line.c_str(), " setduration(%u)", &value) == 1) out += " D" + std::to_string(value);
        if (std::sscanf(line.c_str(), " playtone(%u)", &value) == 1) out += " T" + std::to_string(value);
    }
    return out.empty() ? out : out.substr(1);
}

TEST(Compat, TheFirstListedTrackHasPriority) {
    struct row {
        const char* fixture;
        const char* expected;
    } rows[] = {
        {"first listed track first", "D500 T0 T1802 T0"},
        {"lower track while silent", "D500 T1072 T1802"},
        {"track listed twice", "D500 T1802"},
    };
    const midi_host host{no_failure, nullptr};
    for (const row& r : rows) {
        SCOPED_TRACE(r.fixture);
        const midi_test::midi_fixture& f = midi_test::import_fixture(r.fixture);
        midi_stream stream;
        stream.host = &host;
        stream.bytes = f.bytes;
        midi_file file;
        read_midi_header(stream, file);
        read_midi_tracks(stream, file);
        arrangement a;
        std::string error;
        int64_t offset;
        ASSERT_TRUE(compat_arrange(file, f.tracks, a, error, offset)) << error;
        EXPECT_EQ(commands(a.steps), r.expected);
    }
}

}  // namespace
