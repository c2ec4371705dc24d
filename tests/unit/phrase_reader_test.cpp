// Reading a phrase as the chip plays it.
#include "phrase_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An image with a 16-bit table for phrases at the given offsets into `data`.
svi_image image_of(const std::vector<uint32_t>& offsets, const std::vector<uint8_t>& data, uint32_t width = 16) {
    svi_image image;
    image.address_width = width;
    const uint32_t a = width / 8;
    const uint32_t table = a * static_cast<uint32_t>(offsets.size());
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::string name = "p";  // appended: "p" + a temporary draws a false -Wrestrict from GCC 12
        name += std::to_string(i);
        name += "()";
        image.phrases.push_back({name, table + offsets[i]});
        for (uint32_t b = 0; b < a; ++b) image.bytes.push_back(static_cast<uint8_t>((table + offsets[i]) >> (8 * b)));
    }
    image.bytes.insert(image.bytes.end(), data.begin(), data.end());
    image.image_size = static_cast<uint32_t>(image.bytes.size());
    return image;
}

std::vector<command_kind> kinds(const phrase_reading& r) {
    std::vector<command_kind> out;
    for (const phrase_item& item : r.items) out.push_back(item.kind == ITEM_PCM_RUN ? KIND_PLAYPCM : item.command.kind);
    return out;
}

TEST(PhraseReader, EndsAtTheFirstStopAndLeavesTheRestUnplayed) {
    // setvolume 15, playtone 1, stop 1, then two PCM words; a second phrase.
    const svi_image image = image_of({0, 10}, {0xF8, 0x07, 0x00, 0x11, 0x0E, 0x10, 0xFE, 0xEF, 0x04, 0x04, 0x01});
    const phrase_reading r = read_phrase(image, 0);
    EXPECT_EQ(r.start, 4u);
    EXPECT_EQ(r.limit, 14u);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.played_end, 8u);
    EXPECT_EQ(kinds(r), (std::vector<command_kind>{KIND_SETVOLUME, KIND_PLAYTONE, KIND_STOP}));
    EXPECT_EQ(r.items[1].address, 5u);
    EXPECT_EQ(r.items[2].command.operands[0], 1);

    std::vector<phrase_item> rest;
    EXPECT_EQ(read_commands(image, r.played_end, r.limit, false, rest), 14u);
    ASSERT_EQ(rest.size(), 3u);
    EXPECT_EQ(rest[0].kind, ITEM_PCM_RUN);
    EXPECT_EQ(rest[0].sample_count, 2u);
    int16_t smallest = 0, largest = 0;
    pcm_range(image.bytes.data() + rest[0].address, rest[0].sample_count, smallest, largest);
    EXPECT_EQ(smallest, -4112);
    EXPECT_EQ(largest, 0x1000);

    const phrase_reading second = read_phrase(image, 1);
    EXPECT_EQ(second.limit, 15u);
    EXPECT_EQ(kinds(second), (std::vector<command_kind>{KIND_STOP}));
}

TEST(PhraseReader, AStopHiddenInAnotherCommandIsNoStop) {
    // inline(0x02); stop; reads as setduration(16), and the phrase has no stop.
    const phrase_reading r = read_phrase(image_of({0}, {0x02, 0x01}), 0);
    EXPECT_FALSE(r.stopped);
    EXPECT_EQ(r.played_end, 4u);
    ASSERT_EQ(kinds(r), std::vector<command_kind>{KIND_SETDURATION});
    EXPECT_EQ(r.items[0].command.operands[0], 16);
}

TEST(PhraseReader, CommandsCutByThePhraseEndAreInline) {
    // The first phrase ends inside a playtone; the second starts at its high byte.
    const phrase_reading r = read_phrase(image_of({0, 2}, {0x06, 0x03, 0x00, 0x01}), 0);
    ASSERT_EQ(kinds(r), (std::vector<command_kind>{KIND_INLINE, KIND_INLINE}));
    EXPECT_EQ(r.items[0].command.reason, INLINE_NO_LAYOUT);
    EXPECT_EQ(r.items[1].command.reason, INLINE_CUT_OFF);
    EXPECT_FALSE(r.stopped);
}

TEST(PhraseReader, AdpcmBlocksAndPcmRuns) {
    const phrase_reading r =
        read_phrase(image_of({0}, {0x1A, 0x02, 0x00, 0x00, 0xAB, 0xCD, 0x3E, 0x12, 0x2E, 0x00, 0x01}, 24), 0);
    ASSERT_EQ(kinds(r), (std::vector<command_kind>{KIND_PLAYADPCM, KIND_PLAYPCM, KIND_STOP}));
    EXPECT_EQ(r.items[0].length, 6u);
    EXPECT_EQ(r.items[0].sample_count, 4u);
    EXPECT_EQ(r.items[1].sample_count, 2u);
    EXPECT_EQ(r.items[1].length, 4u);

}

TEST(PhraseReader, PcmRunsOfEveryLengthEndAtTheFirstOtherByte) {
    // Runs read four words at a time and then one by one: every length and stop position.
    for (uint32_t words = 1; words < 12; ++words) {
        for (uint32_t other = 0; other <= words; ++other) {
            std::vector<uint8_t> data;
            for (uint32_t i = 0; i < words; ++i) {
                data.push_back(i == other ? 0x01 : static_cast<uint8_t>(0x0E | (i << 4)));
                data.push_back(static_cast<uint8_t>(0x80 + i));
            }
            const uint32_t expected = other < words ? other : words;
            EXPECT_EQ(pcm_run_length(data.data(), words), expected) << words << " " << other;
        }
    }
}

TEST(PhraseReader, AddressesOutsideTheImageGiveEmptyReadings) {
    svi_image image = image_of({0}, {0x01});
    image.phrases[0].address = 1000;
    const phrase_reading r = read_phrase(image, 0);
    EXPECT_TRUE(r.items.empty());
    EXPECT_EQ(r.start, 3u);
    EXPECT_EQ(r.limit, 3u);
}

}  // namespace
