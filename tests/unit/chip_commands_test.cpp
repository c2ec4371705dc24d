// Chip command encodings, operand ranges and the checks of emit_command.
#include "chip_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "capture.h"
#include "memory_image.h"

namespace {

// Copies the stored bytes into a vector, so that gtest compares them by value and prints them on
// failure. The braces select the constructor from two iterators, as pointers do not convert to
// uint8_t.
std::vector<uint8_t> image_bytes(const memory_image& image) {
    return {image.bytes.data, image.bytes.data + image.bytes.length};
}

// Operands sit above the fixed low bits, lowest part first. A duration of 100 is 0x064: its low
// digit 4 joins the fixed 2 as 0x42, and 0x06 follows. A tone of 1 is shifted past two fixed bits,
// 1 << 2 | 3 = 0x07. The clock operands {1, 0, 1} take bits 4-5, 6 and 7, which makes 0x9C.
TEST(ChipCommands, StatementsEncodeAsTheChipExpects) {
    struct row {
        const command_format* format;
        // Operands left out of a row are zero.
        int32_t operands[3];
        std::vector<uint8_t> bytes;
    } rows[] = {
        {&format_reset, {}, {0x00}},
        {&format_stop, {0}, {0x01}},
        {&format_stop, {1}, {0x11}},
        {&format_setduration, {0}, {0x02, 0x00}},
        {&format_setduration, {100}, {0x42, 0x06}},
        {&format_setduration, {4095}, {0xF2, 0xFF}},
        {&format_playtone, {1}, {0x07, 0x00}},
        {&format_playtone, {16383}, {0xFF, 0xFF}},
        {&format_mute, {}, {0x04}},
        {&format_unmute, {}, {0x05}},
        {&format_setvolume, {15}, {0xF8}},
        {&format_setoutputs, {1}, {0x29}},
        {&format_setoutputs, {7}, {0xE9}},
        {&format_setclock, {0, 0, 0}, {0x0C}},
        {&format_setclock, {1, 0, 1}, {0x9C}},
        {&format_setclock, {3, 1, 1}, {0xFC}},
        {&format_playpcm, {0}, {0x0E, 0x00}},
        {&format_playpcm, {-1}, {0xFE, 0xFF}},
        {&format_playpcm, {-2048}, {0x0E, 0x80}},
        {&format_playpcm, {2047}, {0xFE, 0x7F}},
        {&format_inline, {0}, {0x00}},
        {&format_inline, {255}, {0xFF}},
    };
    for (const row& r : rows) {
        // Each row needs its own image: commands are appended, and the stop rows would make the
        // following ones fail.
        memory_image image;
        start_configured_run(image);
        SCOPED_TRACE(testing::Message() << "opcode " << int(r.format->opcode) << " operand " << r.operands[0]);
        // run_status gives -1000 when the call returns normally, and otherwise the exit status of
        // the ended run.
        ASSERT_EQ(run_status([&] { emit_statement_command(image, *r.format, "s.svs", 3, r.operands); }), -1000)
            << captured.errors;
        EXPECT_EQ(image_bytes(image), r.bytes);
        EXPECT_EQ(image.imagesize, r.bytes.size());
    }
}

// The values lie just outside the limits that the encoding test accepts. Operands are checked in
// order and the first bad one ends the run, so {4, 2, 2} reports only parameter 1 although all
// three are out of range.
TEST(ChipCommands, FirstOperandOutOfRangeIsError9WithItsNumber) {
    struct row {
        const command_format* format;
        int32_t operands[3];
        const char* error;
    } rows[] = {
        {&format_setduration, {4096}, "ERROR (s.svs;7): Parameter #1 out of range, 4096\n\n"},
        {&format_setduration, {-1}, "ERROR (s.svs;7): Parameter #1 out of range, -1\n\n"},
        {&format_playtone, {16384}, "ERROR (s.svs;7): Parameter #1 out of range, 16384\n\n"},
        {&format_playpcm, {2048}, "ERROR (s.svs;7): Parameter #1 out of range, 2048\n\n"},
        {&format_playpcm, {-2049}, "ERROR (s.svs;7): Parameter #1 out of range, -2049\n\n"},
        {&format_stop, {2}, "ERROR (s.svs;7): Parameter #1 out of range, 2\n\n"},
        {&format_setvolume, {16}, "ERROR (s.svs;7): Parameter #1 out of range, 16\n\n"},
        {&format_setoutputs, {8}, "ERROR (s.svs;7): Parameter #1 out of range, 8\n\n"},
        {&format_setclock, {0, 2, 0}, "ERROR (s.svs;7): Parameter #2 out of range, 2\n\n"},
        {&format_setclock, {4, 2, 2}, "ERROR (s.svs;7): Parameter #1 out of range, 4\n\n"},
        {&format_setclock, {3, 1, -1}, "ERROR (s.svs;7): Parameter #3 out of range, -1\n\n"},
        {&format_inline, {256}, "ERROR (s.svs;7): Parameter #1 out of range, 256\n\n"},
    };
    for (const row& r : rows) {
        memory_image image;
        start_configured_run(image);
        EXPECT_EQ(run_status([&] { emit_statement_command(image, *r.format, "s.svs", 7, r.operands); }),
                  ERR_PARAMETER_RANGE);
        EXPECT_EQ(captured.errors, r.error);
        // The range check comes before storing, so a refused command leaves no partial bytes
        // behind.
        EXPECT_EQ(image.bytes.length, 0u);
    }
}

// The low four bits of the sample are dropped and their place holds the fixed 0xE: 0x1234 becomes
// 0x3E, 0x12.
TEST(ChipCommands, PcmWordKeepsTheTopTwelveBitsOfASample) {
    struct row {
        int16_t sample;
        int bytes[2];
    } rows[] = {{0x1234, {0x3E, 0x12}}, {-1, {0xFE, 0xFF}}, {-32768, {0x0E, 0x80}}, {32767, {0xFE, 0x7F}}};
    for (const row& r : rows) {
        uint8_t word[2];
        put_pcm_word(word, r.sample);
        EXPECT_EQ(word[0], r.bytes[0]) << r.sample;
        EXPECT_EQ(word[1], r.bytes[1]) << r.sample;
    }
    int bytes[2];
    encode_setduration(4095, bytes);
    // Built as vectors because comparing two arrays with EXPECT_EQ would compare their addresses.
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1]}), (std::vector<int>{0xF2, 0xFF}));
    encode_playtone(1, bytes);
    EXPECT_EQ((std::vector<int>{bytes[0], bytes[1]}), (std::vector<int>{0x07, 0x00}));
}

TEST(ChipCommands, NothingFollowsAStopUntilTheNextPhrase) {
    memory_image image;
    start_configured_run(image);
    // A stop has one operand, so the address of a single value serves as its operand array; mute
    // has none and takes nullptr.
    const int32_t zero = 0;
    EXPECT_EQ(run_status([&] { emit_statement_command(image, format_stop, "s.svs", 4, &zero); }), -1000);
    EXPECT_TRUE(stop_was_generated(image));
    EXPECT_EQ(run_status([&] { emit_statement_command(image, format_mute, "s.svs", 5, nullptr); }),
              ERR_STOP_INSIDE_PHRASE);
    EXPECT_EQ(captured.errors, "ERROR (s.svs;5): A stop was generated before the end of the phrase\n\n");
    // Only the stop itself was stored; the refused mute added nothing.
    EXPECT_EQ(image_bytes(image), std::vector<uint8_t>{0x01});
}

TEST(ChipCommands, EmitChecksTheConfigurationBeforeTheStopRule) {
    memory_image image;
    // Unlike start_configured_run, this leaves the address width unset. With the stop flag set as
    // well, both checks would fail, so the error that is reported shows which comes first.
    start_captured_run();
    set_stop_generated(image, true);
    const int bytes[1] = {0x04};
    EXPECT_EQ(run_status([&] { emit_command(image, "s.svs", 2, 1, bytes); }), ERR_ADDRWIDTH_NOT_ASSIGNED);
    EXPECT_EQ(captured.errors, "ERROR (s.svs;2): Memory address width not assigned before data generation\n\n");
}

TEST(ChipCommands, EmitStoresTheLowByteOfEachValueAndCountsTheTable) {
    memory_image image;
    start_configured_run(image);
    begin_phrase(image, "s.svs", 1, "p()");
    // The second and third values are the low and high byte of 1000 (0x3E8). The last, 0x1FF, does
    // not fit a byte and is stored as 0xFF.
    const int bytes[4] = {0x1A, 0x3E8 & 0xFF, 0x3E8 >> 8, 0x1FF};
    EXPECT_EQ(run_status([&] { emit_command(image, "s.svs", 2, 4, bytes); }), -1000);
    EXPECT_EQ(image_bytes(image), (std::vector<uint8_t>{0x1A, 0xE8, 0x03, 0xFF}));
    // The two extra bytes are the table entry of the phrase begun above, one address of 16 bits.
    EXPECT_EQ(image.imagesize, 2u + 4u);
}

}  // namespace
