// Decoding one command from image bytes, and decode as the inverse of encode.
#include "chip_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One input and what decoding it must give. address_bytes is the width of the count that follows
// the first byte of a KIND_PLAYADPCM command, and operands lists just the values to compare, so an
// empty list checks none.
struct decode_case {
    std::vector<uint8_t> bytes;
    uint32_t address_bytes;
    command_kind kind;
    uint32_t length;
    std::vector<int32_t> operands;
    inline_reason reason;
};

// The ADPCM rows have a length of 1 + address_bytes + count, with the count stored low byte first:
// 0x1A, 0x02, 0x00 and two data bytes make 1 + 2 + 2 = 5. With a count of 3 and only two data
// bytes left, the command would need 6 bytes of 5, so just its first byte is taken, as an inline
// value. That single-byte fallback lets a caller go on at the next byte.
TEST(DecodeCommand, EveryLayoutAndTheBytesThatFormNone) {
    const decode_case cases[] = {
        {{0x00}, 2, KIND_RESET, 1, {}, INLINE_NONE},
        {{0x01}, 2, KIND_STOP, 1, {0}, INLINE_NONE},
        {{0x11}, 2, KIND_STOP, 1, {1}, INLINE_NONE},
        {{0x02, 0x00}, 2, KIND_SETDURATION, 2, {0}, INLINE_NONE},
        {{0xF2, 0xFF}, 2, KIND_SETDURATION, 2, {4095}, INLINE_NONE},
        {{0x02, 0x01}, 2, KIND_SETDURATION, 2, {16}, INLINE_NONE},
        {{0x07, 0x00}, 2, KIND_PLAYTONE, 2, {1}, INLINE_NONE},
        {{0xFF, 0xFF}, 2, KIND_PLAYTONE, 2, {16383}, INLINE_NONE},
        {{0x0B, 0x00}, 2, KIND_PLAYTONE, 2, {2}, INLINE_NONE},
        {{0x04}, 2, KIND_MUTE, 1, {}, INLINE_NONE},
        {{0x05}, 2, KIND_UNMUTE, 1, {}, INLINE_NONE},
        {{0xF8}, 2, KIND_SETVOLUME, 1, {15}, INLINE_NONE},
        {{0x29}, 2, KIND_SETOUTPUTS, 1, {1}, INLINE_NONE},
        {{0xE9}, 2, KIND_SETOUTPUTS, 1, {7}, INLINE_NONE},
        {{0x0C}, 2, KIND_SETCLOCK, 1, {0, 0, 0}, INLINE_NONE},
        {{0x9C}, 2, KIND_SETCLOCK, 1, {1, 0, 1}, INLINE_NONE},
        {{0xFC}, 2, KIND_SETCLOCK, 1, {3, 1, 1}, INLINE_NONE},
        {{0x0E, 0x00}, 2, KIND_PLAYPCM, 2, {0}, INLINE_NONE},
        {{0xFE, 0xFF}, 2, KIND_PLAYPCM, 2, {-1}, INLINE_NONE},
        {{0x0E, 0x80}, 2, KIND_PLAYPCM, 2, {-2048}, INLINE_NONE},
        {{0xFE, 0x7F}, 2, KIND_PLAYPCM, 2, {2047}, INLINE_NONE},
        {{0x1A, 0x02, 0x00, 0xAA, 0xBB}, 2, KIND_PLAYADPCM, 5, {}, INLINE_NONE},
        {{0x1A, 0x01, 0x00, 0x00, 0xAA}, 3, KIND_PLAYADPCM, 5, {}, INLINE_NONE},
        {{0x1A, 0x00, 0x00}, 2, KIND_PLAYADPCM, 3, {}, INLINE_NONE},
        // Fixed bits that match no layout.
        {{0x06}, 2, KIND_INLINE, 1, {0x06}, INLINE_NO_LAYOUT},
        {{0x0D}, 2, KIND_INLINE, 1, {0x0D}, INLINE_NO_LAYOUT},
        {{0xFD}, 2, KIND_INLINE, 1, {0xFD}, INLINE_NO_LAYOUT},
        {{0x10}, 2, KIND_INLINE, 1, {0x10}, INLINE_NO_LAYOUT},
        {{0x14}, 2, KIND_INLINE, 1, {0x14}, INLINE_NO_LAYOUT},
        {{0x15}, 2, KIND_INLINE, 1, {0x15}, INLINE_NO_LAYOUT},
        {{0x19}, 2, KIND_INLINE, 1, {0x19}, INLINE_NO_LAYOUT},
        {{0x21}, 2, KIND_INLINE, 1, {0x21}, INLINE_NO_LAYOUT},
        {{0x0A}, 2, KIND_INLINE, 1, {0x0A}, INLINE_NO_LAYOUT},
        {{0x2A}, 2, KIND_INLINE, 1, {0x2A}, INLINE_NO_LAYOUT},
        // Commands cut off by the end of the bytes.
        {{0x02}, 2, KIND_INLINE, 1, {0x02}, INLINE_CUT_OFF},
        {{0x03}, 2, KIND_INLINE, 1, {0x03}, INLINE_CUT_OFF},
        {{0x0E}, 2, KIND_INLINE, 1, {0x0E}, INLINE_CUT_OFF},
        {{0x1A, 0x00}, 2, KIND_INLINE, 1, {0x1A}, INLINE_CUT_OFF},
        {{0x1A, 0x00, 0x00}, 3, KIND_INLINE, 1, {0x1A}, INLINE_CUT_OFF},
        {{0x1A, 0x03, 0x00, 0x01, 0x02}, 2, KIND_INLINE, 1, {0x1A}, INLINE_CUT_OFF},
        {{0x1A, 0xFF, 0xFF, 0xFF}, 3, KIND_INLINE, 1, {0x1A}, INLINE_CUT_OFF},
    };
    for (const decode_case& c : cases) {
        // Names the row by its bytes in any failure message below.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const decoded_command d = decode_command(c.bytes.data(), c.bytes.size(), c.address_bytes);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.length, c.length);
        EXPECT_EQ(d.reason, c.reason);
        for (size_t i = 0; i < c.operands.size(); ++i) EXPECT_EQ(d.operands[i], c.operands[i]) << i;
        if (c.kind == KIND_PLAYADPCM) {
            // What remains after the first byte and the count is data.
            EXPECT_EQ(d.data_count, c.length - 1 - c.address_bytes);
        }
    }
}

TEST(DecodeCommand, InvertsEncodeOverEveryOperandRange) {
    // format_inline is left out because its bytes do not decode back to it: inline 0 is stored as
    // 0x00, which reads as a reset.
    const command_format* formats[] = {&format_reset,    &format_stop,      &format_setduration, &format_playtone,
                                       &format_mute,     &format_unmute,    &format_setvolume,   &format_setoutputs,
                                       &format_setclock, &format_playpcm};
    for (const command_format* format : formats) {
        SCOPED_TRACE(format->name);
        // Start with every operand at its lowest value.
        int32_t operands[3] = {format->low[0], format->low[1], format->low[2]};
        // Walks every combination of the operands (the widest range has 16384 values).
        for (;;) {
            int bytes[2];
            const int size = encode_command(*format, operands, bytes);
            const uint8_t raw[2] = {static_cast<uint8_t>(bytes[0]), static_cast<uint8_t>(bytes[1])};
            const decoded_command d = decode_command(raw, 2, 2);
            // Compares pointers: the decoder must return the very format object that was encoded.
            // ASSERT stops at the first mismatch instead of reporting thousands.
            ASSERT_EQ(d.format, format);
            ASSERT_EQ(d.length, static_cast<uint32_t>(size));
            for (int i = 0; i < format->operand_count; ++i) ASSERT_EQ(d.operands[i], operands[i]);
            // Counts like an odometer with the first operand fastest: an operand at its highest
            // value goes back to its lowest and carries into the next. For setclock this runs
            // {0,0,0} to {3,0,0}, then {0,1,0}, 16 combinations in all. A carry past the last
            // operand ends the walk, so a format without operands is tried once.
            int i = 0;
            while (i < format->operand_count && operands[i] == format->high[i]) {
                operands[i] = format->low[i];
                ++i;
            }
            if (i == format->operand_count) break;
            ++operands[i];
        }
    }
}

TEST(DecodeCommand, EveryFirstByteDecodesWithinItsBytes) {
    // No first byte reads past what is available, and each decodes to some kind.
    for (int first = 0; first < 256; ++first) {
        const uint8_t byte = static_cast<uint8_t>(first);
        // With one byte available, a longer command cannot be complete and must come back as
        // inline with length 1: 0x02 is cut off, while 0x04 is a whole mute.
        const decoded_command d = decode_command(&byte, 1, 3);
        EXPECT_EQ(d.length, 1u) << first;
        // d.format is read only when the kind is not inline, and the names are compared as text.
        EXPECT_STREQ(command_name(d), d.kind == KIND_INLINE ? "inline" : d.format->name);
    }
}

TEST(PcmWord, SampleOfTheWord) {
    const int16_t samples[] = {0x1234, -1, -32768, 32767, 0};
    for (int16_t s : samples) {
        uint8_t word[2];
        put_pcm_word(word, s);
        EXPECT_TRUE(is_pcm_word_start(word[0]));
        // The word keeps 12 of the 16 bits, so the sample returns with its low four bits cleared:
        // 0x1234 gives 0x1230, -1 gives -16 and 32767 gives 32752, while -32768 and 0 are
        // unchanged.
        EXPECT_EQ(pcm_word_sample(word), static_cast<int16_t>(s & ~0xF)) << s;
    }
}

}  // namespace
