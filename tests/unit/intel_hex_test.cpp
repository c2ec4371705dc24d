// Intel HEX: the writer's records read back, and every malformed file.
#include "intel_hex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The HEX text of an image whose address table holds `addresses`.
std::string hex_of(uint32_t width, const std::vector<uint32_t>& addresses, const std::vector<uint8_t>& data) {
    char* text = nullptr;
    size_t size = 0;
    // `text` and `size` hold valid values only after a flush or close of the stream, so the string
    // is built after fclose, and the buffer must then be released with free.
    FILE* memory = open_memstream(&text, &size);
    std::vector<char> buffer(4096);
    hex_output out = {memory, buffer.data(), 0, buffer.size(), false};
    // The image is the address table followed by the data: two addresses at width 24 with 140000
    // data bytes make 2 * 3 + 140000 = 140006.
    const uint32_t image_size = static_cast<uint32_t>(addresses.size() * (width / 8) + data.size());
    write_hex_image(&out, width, addresses.data(), static_cast<uint32_t>(addresses.size()), data.data(), image_size);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(flush_hex_output(&out));
    std::fclose(memory);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(IntelHex, WritesTheWorkedExample) {
    const std::vector<uint8_t> data = {0x00, 0x07, 0x00, 0x42, 0x06, 0x01};
    // The one table entry takes two bytes, low byte first, so the data start at address 2. A
    // checksum makes the record's bytes sum to 0 modulo 256: 0x02 + 0x02 = 0x04 gives 0xFC. At
    // width 24 the data start at 3, one higher, so their checksum drops from 0xA8 to 0xA7.
    EXPECT_EQ(hex_of(16, {2}, data), ":020000000200FC\n:06000200000700420601A8\n:00000001FF\n");
    EXPECT_EQ(hex_of(24, {3}, data), ":020000040000FA\n:03000000030000FA\n:06000300000700420601A7\n:00000001FF\n");
}

TEST(IntelHex, ReadsBackWhatTheWriterWrote) {
    for (uint32_t width : {16u, 24u}) {
        SCOPED_TRACE(width);
        const uint32_t a = width / 8;
        // 140000 bytes cross two 64 KiB boundaries, more than a record's 16-bit address can reach,
        // while 60000 bytes plus the table stay below the first.
        std::vector<uint8_t> data(width == 24 ? 140000 : 60000);
        // i * 13 alone repeats every 256 bytes; adding i / 256 makes neighbouring blocks differ,
        // so a block read back at the wrong place shows up.
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + i / 256);
        const std::vector<uint32_t> addresses = {2 * a, 2 * a + 100};
        const std::string text = hex_of(width, addresses, data);
        hex_image image;
        std::string error;
        ASSERT_TRUE(hex_parse(text.data(), text.size(), image, error)) << error;
        EXPECT_EQ(image.extended_linear, width == 24);
        EXPECT_TRUE(image.warnings.empty());
        // Fatal, because the std::equal below reads data.size() bytes from the image without
        // checking its end.
        ASSERT_EQ(image.bytes.size(), 2 * a + data.size());
        EXPECT_EQ(image.bytes[0], 2 * a);
        EXPECT_EQ(image.bytes[a], 2 * a + 100);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), image.bytes.begin() + 2 * a));
    }
}

TEST(IntelHex, AcceptsCrLfLowerCaseAndBlankLines) {
    const std::string text = ":020000000200fc\r\n\r\n:06000200000700420601a8\r\n:00000001FF\r\n";
    hex_image image;
    std::string error;
    ASSERT_TRUE(hex_parse(text.data(), text.size(), image, error)) << error;
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x02, 0x00, 0x00, 0x07, 0x00, 0x42, 0x06, 0x01}));
}

TEST(IntelHex, GapsAndOverlapsAreWarnings) {
    const std::string text =
        ":020000000400FA\n"    // 0..1
        ":02000400AABB95\n"    // 4..5: a gap at 2..3
        ":0100050011E9\n"      // 5: overlaps
        ":00000001FF\n";
    hex_image image;
    std::string error;
    ASSERT_TRUE(hex_parse(text.data(), text.size(), image, error)) << error;
    // Bytes that no record supplies read as 0xFF, and the later record wins an overlap: address 5
    // holds 0x11, not 0xBB.
    EXPECT_EQ(image.bytes, (std::vector<uint8_t>{0x04, 0x00, 0xFF, 0xFF, 0xAA, 0x11}));
    EXPECT_EQ(image.warnings, (std::vector<std::string>{"line 2: gap: no data for 0x000002..0x000003",
                                                         "line 3: data overlaps earlier records at 0x000005..0x000005"}));
}

TEST(IntelHex, TextAfterTheEndRecordIsAWarning) {
    struct after_case {
        std::string rest;
        std::vector<std::string> warnings;
    } cases[] = {
        {"", {}},
        {"\r\n  \n\n", {}},
        {"\n:020000000200FC\n", {"line 4: text after the end record (line 2) is ignored"}},
        {"junk", {"line 3: text after the end record (line 2) is ignored"}},
    };
    for (const after_case& c : cases) {
        const std::string text = ":020000000200FC\n:00000001FF\n" + c.rest;
        hex_image image;
        std::string error;
        ASSERT_TRUE(hex_parse(text.data(), text.size(), image, error)) << error;
        EXPECT_EQ(image.warnings, c.warnings) << c.rest;
    }
}

TEST(IntelHex, MalformedFilesAreErrorsWithTheirLine) {
    struct error_case {
        std::string text;
        std::string what;
    } cases[] = {
        {":020000000200FD\n:00000001FF\n", "line 1: checksum error: 0xFD stored, 0xFC expected"},
        {":020000000200FC\n:0600020000070042060A8\n:00000001FF\n", "line 2: odd number of hex digits"},
        {":020000020200FA\n:00000001FF\n", "line 1: unknown record type 0x02"},
        {":020000000200FC\n", "line 1: no end record"},
        {"\n:020000000200FC\n\n", "line 3: no end record"},
        {":020000000200FC\nxyz\n", "line 2: not a record (no ':' at the start)"},
        {":0200000002G0FC\n", "line 1: not a hex digit"},
        {":0300000002FC\n", "line 1: record length 3 does not match its 1 data bytes"},
        {":00000001\n", "line 1: record too short"},
        {":0100000400FB\n", "line 1: extended linear address record with 1 bytes"},
        {":020000040100F9\n:0100000000FF\n:00000001FF\n", "line 2: data beyond 0xFFFFFF"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.text);
        hex_image image;
        std::string error;
        EXPECT_FALSE(hex_parse(c.text.data(), c.text.size(), image, error));
        EXPECT_EQ(error, c.what);
    }
}

}  // namespace
