// Memory configuration, budget, buffer growth and phrases of the image.
#include "memory_image.h"

#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "chip_commands.h"

namespace {

// A run with the given configuration; 0 leaves the item unassigned.
void start_run(memory_image& image, uint32_t width, bool width_set, uint32_t size, bool size_set) {
    start_captured_run();
    image.addrwidth = width;
    // The flags are set apart from the values, so a test can assign a size of 0 and still have it
    // differ from a size that was never assigned.
    image.addrwidth_assigned = width_set;
    image.memsize = size;
    image.memsize_assigned = size_set;
}

int emit_byte(memory_image& image, int value = 0x05) {
    // The command is a single byte, passed as an array of one. The status is -1000 when the run
    // goes on, otherwise the exit status of the error.
    return run_status([&] { emit_command(image, "s.svs", 9, 1, &value); });
}

TEST(MemoryConfig, ChecksWidthThenSize) {
    struct row {
        uint32_t width;
        bool width_set;
        uint32_t size;
        bool size_set;
        int status;
        const char* errors;
        const char* warnings;
        uint32_t final_size;
    } rows[] = {
        {0, false, 0, false, ERR_ADDRWIDTH_NOT_ASSIGNED,
         "ERROR (s.svs;9): Memory address width not assigned before data generation\n\n", "", 0},
        {20, true, 0, false, ERR_ADDRWIDTH_UNSUPPORTED,
         "ERROR (s.svs;9): Unsupported memory address width (must be 16 or 24), 20\n\n", "", 0},
        {16, true, 0, false, -1000, "", "WARNING (s.svs;9): Memory size not defined, assuming 64 Kbytes\n", 65536},
        {24, true, 0, false, -1000, "", "WARNING (s.svs;9): Memory size not defined, assuming 16384 Kbytes\n",
         16777216},
        {16, true, 70000, true, ERR_ILLEGAL_MEMSIZE, "ERROR (s.svs;9): Illegal memory size value, 70000\n\n", "",
         70000},
        {24, true, 0xFFFFFFFFu, true, ERR_ILLEGAL_MEMSIZE, "ERROR (s.svs;9): Illegal memory size value, -1\n\n",
         "", 0xFFFFFFFFu},
        {24, true, 16777216, true, -1000, "", "", 16777216},
        {16, true, 0, true, ERR_IMAGE_TOO_LARGE, "ERROR: Generated memory image > 0 Kbytes\n\n", "", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << " bits, " << r.size << " bytes");
        // A new image for each row, because an assumed size would otherwise carry over into the
        // next one.
        memory_image image;
        start_run(image, r.width, r.width_set, r.size, r.size_set);
        EXPECT_EQ(emit_byte(image), r.status);
        EXPECT_EQ(captured.errors, r.errors);
        EXPECT_EQ(captured.warnings, r.warnings);
        EXPECT_EQ(image.memsize, r.final_size);
    }
}

TEST(MemoryConfig, AssumedSizeIsWarnedOnce) {
    memory_image image;
    start_run(image, 16, true, 0, false);
    EXPECT_EQ(emit_byte(image), -1000);
    EXPECT_EQ(run_status([&] { begin_phrase(image, "s.svs", 10, "p()"); }), -1000);
    EXPECT_EQ(emit_byte(image), -1000);
    EXPECT_EQ(captured.warnings, "WARNING (s.svs;9): Memory size not defined, assuming 64 Kbytes\n");
}

TEST(MemoryBudget, ImageMayFillTheMemoryExactly) {
    memory_image image;
    start_run(image, 16, true, 65536, true);
    // 65535 bytes leave room for exactly one more, so the next byte brings the total to 65536 and
    // is accepted, and the one after it is refused.
    append_sample_bytes(image, 65535);
    EXPECT_EQ(emit_byte(image), -1000);
    EXPECT_EQ(image.imagesize, 65536u);
    EXPECT_EQ(emit_byte(image), ERR_IMAGE_TOO_LARGE);
    EXPECT_EQ(captured.errors, "ERROR: Generated memory image > 64 Kbytes\n\n");
    // The refused byte was not stored.
    EXPECT_EQ(image.bytes.length, 65536u);
}

TEST(MemoryBudget, PhraseEntriesCountAgainstTheMemory) {
    memory_image image;
    // At width 24 each phrase costs a 3-byte table entry on top of its commands. Two phrases and
    // four command bytes fill the 10 bytes exactly, so neither a third entry nor a single byte
    // fits.
    start_run(image, 24, true, 10, true);
    EXPECT_EQ(run_status([&] { begin_phrase(image, "s.svs", 1, "a()"); }), -1000);
    const int bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(run_status([&] { emit_command(image, "s.svs", 2, 4, bytes); }), -1000);  // 3 + 4
    EXPECT_EQ(image.imagesize, 7u);
    EXPECT_EQ(run_status([&] { begin_phrase(image, "s.svs", 3, "b()"); }), -1000);  // 6 + 4
    EXPECT_EQ(image.imagesize, 10u);
    EXPECT_EQ(run_status([&] { begin_phrase(image, "s.svs", 4, "c()"); }), ERR_IMAGE_TOO_LARGE);
    EXPECT_EQ(emit_byte(image), ERR_IMAGE_TOO_LARGE);
    // The refused phrase left no entry behind.
    EXPECT_EQ(image.phrases.count, 2u);
}

TEST(Phrases, At4097thPhraseError37AndOffsetsRelocate) {
    memory_image image;
    // The memory is far larger than the 4096 * 3 = 12288 bytes used here, so the phrase limit is
    // what stops the run.
    start_run(image, 16, true, 65536, true);
    const int stop = 0x01;
    for (uint32_t i = 0; i < max_phrase_count; ++i) {
        std::string name = "p";  // appended: "p" + a temporary draws a false -Wrestrict from GCC 12
        name += std::to_string(i);
        begin_phrase(image, "s.svs", 5, name.c_str());
        emit_command(image, "s.svs", 6, 1, &stop);
    }
    EXPECT_EQ(run_status([&] { begin_phrase(image, "s.svs", 7, "last()"); }), ERR_TOO_MANY_PHRASES);
    EXPECT_EQ(captured.errors, "ERROR (s.svs;7): Too many phrases generated (must be <= 4096)\n\n");
    EXPECT_EQ(image.imagesize, 4096u * 3u);
    // Until relocation an offset counts command bytes alone. Each phrase holds one byte, so phrase
    // 4095 starts at 4095.
    EXPECT_EQ(image.phrases.entries[4095].offset, 4095u);
    EXPECT_STREQ(image.phrases.entries[4095].name, "p4095");
    // Relocation adds the size of the finished table, 4096 entries * 2 bytes = 8192, to each
    // offset, so it has to wait until the number of phrases is final.
    relocate_phrases(image);
    EXPECT_EQ(image.phrases.entries[0].offset, 8192u);
    EXPECT_EQ(image.phrases.entries[4095].offset, 8192u + 4095u);
}

TEST(ImageBuffer, GrowingKeepsTheDataAndResetEmptiesIt) {
    memory_image image;
    start_run(image, 24, true, 16777216, true);
    // Values above 255 are passed on purpose: only the low byte is stored, which the loop below
    // expects as i & 0xFF.
    for (int i = 0; i < 100000; ++i) emit_byte(image, i);
    ASSERT_EQ(image.bytes.length, 100000u);
    EXPECT_GE(image.bytes.capacity, 100000u);
    EXPECT_EQ(image.bytes.capacity % 16384, 0u);
    // Gathered into one flag so that a damaged buffer gives one failure rather than up to 100000.
    bool intact = true;
    for (uint32_t i = 0; i < image.bytes.length; ++i) intact = intact && image.bytes.data[i] == (i & 0xFF);
    EXPECT_TRUE(intact);

    append_sample_bytes(image, 1000000);
    // Single bytes grow the buffer in multiples of 16384, but this append needs more than such a
    // step and gets exactly 100000 + 1000000, which is no multiple of 16384.
    EXPECT_EQ(image.bytes.capacity, 1100000u);
    EXPECT_EQ(image.bytes.length, 1100000u);
    EXPECT_EQ(image.bytes.data[99999], 99999 & 0xFF);

    reset_image(image);
    EXPECT_EQ(image.imagesize, 0u);
    EXPECT_EQ(image.bytes.length, 0u);
    EXPECT_EQ(image.phrases.count, 0u);
}

}  // namespace
