// The svi file: the worked layout, build then parse, and every cut-off header.
#include "svi_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Makes the smallest useful image: a table with one address, then six data bytes. The phrase
// starts right behind the table, so its address equals the table size: 2 for width 16 (8 bytes in
// all) and 3 for width 24 (9 bytes).
svi_image intro_image(uint32_t width) {
    svi_image image;
    image.address_width = width;
    const uint32_t table = width / 8;
    image.phrases = {{"intro()", table}};
    image.bytes.assign(table, 0);
    // Addresses are stored low byte first, so setting the first byte of the zeroed entry is enough
    // for an address below 256.
    image.bytes[0] = static_cast<uint8_t>(table);
    for (uint8_t b : {0x00, 0x07, 0x00, 0x42, 0x06, 0x01}) image.bytes.push_back(b);
    image.image_size = static_cast<uint32_t>(image.bytes.size());
    return image;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// The expected bytes read as: 0x00, the width flag, the phrase count in two bytes, the name length
// 7 and the seven name bytes, the image size in four bytes, then the image itself from byte 16 on.
TEST(SviFormat, BuildsTheWorkedExample) {
    EXPECT_EQ(bytes_of(svi_build(intro_image(16))),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x00, 0x07, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x28, 0x29,
                                    0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x07, 0x00, 0x42, 0x06, 0x01}));
    // With 24-bit addresses the flag becomes 1, the size field 9 and the table entry three bytes,
    // so the file grows by one byte.
    EXPECT_EQ(bytes_of(svi_build(intro_image(24))),
              (std::vector<uint8_t>{0x00, 0x01, 0x01, 0x00, 0x07, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x28, 0x29, 0x09,
                                    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x42, 0x06, 0x01}));
}

TEST(SviFormat, ParseGivesBackWhatBuildWrote) {
    for (uint32_t width : {16u, 24u}) {
        svi_image image;
        image.address_width = width;
        const uint32_t a = width / 8;
        // The names cover an ordinary one, an empty one and the longest that a one-byte length can
        // describe. The addresses start just behind the three-entry table, at 6 for width 16 and 9
        // for width 24.
        image.phrases = {{"a()", 3 * a}, {"", 3 * a + 1}, {std::string(255, 'n'), 3 * a + 2}};
        image.bytes.assign(3 * a, 0);
        // 70000 data bytes push the image size past 65535 (70006 for width 16), so the upper half
        // of the four-byte size field is used too.
        for (int i = 0; i < 70000; ++i) image.bytes.push_back(static_cast<uint8_t>(i * 7));
        // The file header holds names but no addresses, so the parser can recover them just from
        // this table. Each entry is written low byte first: address 9 at width 24 becomes 09 00
        // 00.
        for (size_t i = 0; i < image.phrases.size(); ++i)
            for (uint32_t b = 0; b < a; ++b) image.bytes[i * a + b] = static_cast<uint8_t>(image.phrases[i].address >> (8 * b));
        image.image_size = static_cast<uint32_t>(image.bytes.size());
        const std::vector<uint8_t> file = bytes_of(svi_build(image));
        svi_image back;
        svi_error error;
        ASSERT_TRUE(svi_parse(file.data(), file.size(), back, error)) << error.what;
        EXPECT_EQ(back.address_width, width);
        EXPECT_EQ(back.image_size, image.image_size);
        EXPECT_EQ(back.bytes, image.bytes);
        ASSERT_EQ(back.phrases.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(back.phrases[i].name, image.phrases[i].name);
            EXPECT_EQ(back.phrases[i].address, image.phrases[i].address);
        }
    }
}

// The length field is one byte. Storing 300 there unchecked would leave 44 and make the parser
// take the remaining name bytes for the fields that follow, so build has to shorten the name and
// the length together.
TEST(SviFormat, LongNamesAreCutTo255Bytes) {
    svi_image image = intro_image(16);
    image.phrases[0].name = std::string(300, 'x');
    const std::vector<uint8_t> file = bytes_of(svi_build(image));
    svi_image back;
    svi_error error;
    ASSERT_TRUE(svi_parse(file.data(), file.size(), back, error));
    EXPECT_EQ(back.phrases[0].name, std::string(255, 'x'));
}

TEST(SviFormat, DataShorterOrLongerThanTheSizeFieldIsKept) {
    std::vector<uint8_t> file = bytes_of(svi_build(intro_image(16)));
    svi_image back;
    svi_error error;
    file.push_back(0x55);
    ASSERT_TRUE(svi_parse(file.data(), file.size(), back, error));
    // The size field still says 8 while the byte vector holds the 9 bytes found in the file; the
    // two are reported separately and need not agree.
    EXPECT_EQ(back.image_size, 8u);
    EXPECT_EQ(back.bytes.size(), 9u);
    // The file owned by the parser: its storage becomes the image bytes.
    ASSERT_TRUE(svi_parse(std::vector<uint8_t>(file.begin(), file.end() - 4), back, error));
    // The file had 25 bytes; without its last four it has 21, and the 16-byte header leaves 5.
    // back is reused from the parse before, so its old contents must be replaced, not added to.
    EXPECT_EQ(back.bytes.size(), 5u);
    EXPECT_EQ(back.bytes[3], 0x07);
}

TEST(SviFormat, CutOffOrForeignHeadersAreErrors) {
    const std::vector<uint8_t> whole = bytes_of(svi_build(intro_image(16)));
    // Gives the first n bytes of the 24-byte worked example; n must not exceed that length.
    auto cut = [&](size_t n) { return std::vector<uint8_t>(whole.begin(), whole.begin() + n); };
    // For names, the size field and the table, the offset in the message is where the damaged item
    // starts, not where the file ends: cut(14) stops inside the size field and reports byte 12. In
    // the last case the count promises 65535 phrases; the zero at byte 4 is a complete empty name
    // for phrase 0, so phrase 1 is missing at byte 5.
    struct error_case {
        std::vector<uint8_t> file;
        std::string what;
    } cases[] = {
        {cut(3), "header cut off at byte 3"},
        {{0x00, 0x02, 0x00, 0x00}, "unknown address width flag 0x02 at byte 1"},
        {{0x01, 0x00, 0x00, 0x00}, "not an svi image: no 0x00 at byte 0"},
        {cut(4), "name of phrase 0 cut off at byte 4"},
        {cut(8), "name of phrase 0 runs past the end of the file at byte 4"},
        {cut(14), "image size field cut off at byte 12"},
        {cut(17), "address table cut off at byte 16"},
        {{0x00, 0x00, 0xFF, 0xFF, 0x00}, "name of phrase 1 cut off at byte 5"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.what);
        svi_image image;
        svi_error error;
        EXPECT_FALSE(svi_parse(c.file.data(), c.file.size(), image, error));
        EXPECT_EQ(error.what, c.what);
    }
}

}  // namespace
