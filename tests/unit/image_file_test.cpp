// Loading images: svi or HEX by content, the address width rule, and the
// phrase table of a HEX image.
#include "image_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "intel_hex.h"

namespace {

// What the host callback received, in order of arrival. Nothing clears it between calls, so a test
// that parses twice with one object sees the findings of both.
struct findings {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

void collect(void* context, bool is_error, const std::string& what) {
    // The context must be the `findings` whose address was put in the image_host; the cast cannot
    // check it.
    auto* f = static_cast<findings*>(context);
    (is_error ? f->errors : f->warnings).push_back(what);
}

bool parse(const std::string& text, uint32_t width, loaded_image& image, findings& f) {
    // The host holds only a pointer to `f`, so the findings must outlive the call.
    const image_host host = {collect, &f};
    return parse_image(reinterpret_cast<const uint8_t*>(text.data()), text.size(), width, host, image);
}

// Two phrases at 4 and 5 (16-bit table), each a lone stop.
const std::string two_phrases_hex = ":06000000040005000101EF\n:00000001FF\n";

// The first phrase address also tells where the table ends: address 4 means four bytes of table,
// and so two entries of 16 bits. HEX carries no names, so they are made from the index. The image
// is the four table bytes and two stops, 6 bytes in all.
TEST(ImageFile, HexPhrasesComeFromTheAddressTable) {
    loaded_image image;
    findings f;
    ASSERT_TRUE(parse(two_phrases_hex, 0, image, f));
    EXPECT_EQ(image.format, FORMAT_HEX);
    EXPECT_EQ(image.image.address_width, 16u);
    ASSERT_EQ(image.image.phrases.size(), 2u);
    EXPECT_EQ(image.image.phrases[0].name, "phrase_0()");
    EXPECT_EQ(image.image.phrases[1].name, "phrase_1()");
    EXPECT_EQ(image.image.phrases[1].address, 5u);
    EXPECT_EQ(image.image.image_size, 6u);
}

TEST(ImageFile, AddressWidthRule) {
    // The table is one 24-bit address, 3, and the single byte it points to follows in a record of
    // its own. Read as 16 bits the first address would be 3 as well, which is no multiple of 2.
    const std::string hex24 = ":020000040000FA\n:03000000030000FA\n:0100030001FB\n:00000001FF\n";
    // `requested` 0 leaves the choice of width to the loader. `phrases` 0 marks a row that must
    // fail, and its `width` is then not compared.
    struct width_case {
        std::string text;
        uint32_t requested;
        uint32_t width;
        size_t phrases;
    } cases[] = {
        {two_phrases_hex, 0, 16, 2},
        {hex24, 0, 24, 1},
        {two_phrases_hex, 24, 24, 0},  // the first address 0x000004 is not a multiple of 3: an error
        {hex24, 16, 16, 0},            // 0x0003 is odd: an error
        // A 16-bit table after an extended linear address record: as 24 bits
        // it would start at 0x050004, so 16 is taken.
        {":020000040000FA\n" + two_phrases_hex, 0, 16, 2},
        // A 24-bit table without the record: 0x0003 is odd, so 24 is taken.
        {":03000000030000FA\n:0100030001FB\n:00000001FF\n", 0, 24, 1},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(c.text + std::to_string(c.requested));
        loaded_image image;
        findings f;
        EXPECT_EQ(parse(c.text, c.requested, image, f), c.phrases != 0);
        if (c.phrases) {
            EXPECT_EQ(image.image.address_width, c.width);
            EXPECT_EQ(image.image.phrases.size(), c.phrases);
        } else {
            // One error and no more, although the message has to cover the width that was tried.
            ASSERT_EQ(f.errors.size(), 1u);
            EXPECT_NE(f.errors[0].find("inconsistent address table"), std::string::npos) << f.errors[0];
        }
    }
}

// HEX text of `bytes` from address 0, with a type-04 record when `record`.
std::string hex_text_of(const std::vector<uint8_t>& bytes, bool record) {
    char* text = nullptr;
    size_t size = 0;
    // The stream sets `text` and `size` when it is flushed or closed, so both are read only after
    // the fclose below. The memory comes from malloc and is freed by hand.
    FILE* file = open_memstream(&text, &size);
    std::vector<char> buffer(1 << 16);
    hex_output out = {file, buffer.data(), 0, buffer.size(), false};
    // The width is used here only to get the type-04 record, which is written for 24 bits and not
    // for 16. The first byte range is empty because `bytes` already begins with its table.
    write_hex_image(&out, record ? 24 : 16, nullptr, 0, bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Records may still be waiting in `buffer`, so this must come before the stream is closed.
    flush_hex_output(&out);
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}

TEST(ImageFile, HexTableThatFitsBothWidthsFollowsTheRecord) {
    // As 24 bits: phrases at 6 and 0x0707; as 16 bits: at 6, 0x0700 and 7.
    std::vector<uint8_t> bytes(0x0710, 0x01);
    // Six bytes of table in either reading, as the first address 6 demands: two entries of three
    // bytes or three of two. The image is 0x0710 bytes long so that 0x0700 and 0x0707 both lie
    // inside it, and neither width can be ruled out by its addresses.
    const uint8_t table[] = {0x06, 0x00, 0x00, 0x07, 0x07, 0x00};
    std::copy(std::begin(table), std::end(table), bytes.begin());
    for (const bool record : {true, false}) {
        loaded_image image;
        findings f;
        ASSERT_TRUE(parse(hex_text_of(bytes, record), 0, image, f));
        EXPECT_EQ(image.image.address_width, record ? 24u : 16u);
        EXPECT_EQ(image.image.phrases.size(), record ? 2u : 3u);
    }
}

TEST(ImageFile, SviCarriesItsOwnWidth) {
    svi_image value;
    value.address_width = 24;
    value.phrases = {{"a()", 3}};
    // A table of one 24-bit address, 3, and the byte at that address; image_size has to agree with
    // the four bytes.
    value.bytes = {3, 0, 0, 0x01};
    value.image_size = 4;
    const std::string file = svi_build(value);
    loaded_image image;
    findings f;
    ASSERT_TRUE(parse(file, 24, image, f));
    EXPECT_EQ(image.format, FORMAT_SVI);
    EXPECT_EQ(image.image.phrases[0].name, "a()");
    // An svi image states its width, so a different request is refused and not tried as another
    // reading. The list below has a single entry, which also proves that the first parse reported
    // nothing.
    EXPECT_FALSE(parse(file, 16, image, f));
    EXPECT_EQ(f.errors, (std::vector<std::string>{"the image's address width is 24, not 16 (-a16)"}));
}

TEST(ImageFile, ErrorsAndWarningsReachTheHost) {
    // The two-byte case gives its length explicitly because a plain literal would end at the first
    // zero. Address 16 is even but lies beyond a two-byte image, so it fails on range where 0
    // fails as an empty table. In the checksum case the bytes add up to 4, and 0x100 - 4 is 0xFC.
    struct error_case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "empty file"},
        {"RIFF", "neither an svi image (first byte 0x52, not 0x00) nor an Intel HEX file"},
        {std::string("\0\0", 2), "neither an svi image (header cut off at byte 2) nor an Intel HEX file"},
        {std::string(300, '\0'), "neither an svi image (phrase count 0) nor an Intel HEX file"},
        {":0100000001FE\n:00000001FF\n",
         "inconsistent address table for 16-bit addresses: the image is shorter than one address; -a24 does not fit "
         "either"},
        {":020000000000FE\n:00000001FF\n",
         "inconsistent address table for 16-bit addresses: the first phrase address 0 is no multiple of 2 within the "
         "image; -a24 does not fit either"},
        {":020000001000EE\n:00000001FF\n",
         "inconsistent address table for 16-bit addresses: the first phrase address 16 is no multiple of 2 within the "
         "image; -a24 does not fit either"},
        {":020000000200FD\n:00000001FF\n", "line 1: checksum error: 0xFD stored, 0xFC expected"},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.error);
        loaded_image image;
        findings f;
        EXPECT_FALSE(parse(c.text, 0, image, f));
        // Comparing the whole list shows that an input gives exactly one error, even where both
        // widths were considered.
        EXPECT_EQ(f.errors, std::vector<std::string>{c.error});
    }
    loaded_image image;
    findings f;
    // The records cover bytes 0 to 1 and 4 to 5. The hole is only a warning, with both ends of its
    // range inclusive, and the image still loads.
    EXPECT_TRUE(parse(":020000000400FA\n:02000400AABB95\n:00000001FF\n", 0, image, f));
    EXPECT_EQ(f.warnings, std::vector<std::string>{"line 2: gap: no data for 0x000002..0x000003"});
}

TEST(ImageFile, LoadsFromAFileOrSaysWhyNot) {
    const std::string path = testing::TempDir() + "image_file_test.hex";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(two_phrases_hex.c_str(), file);
    std::fclose(file);
    loaded_image image;
    findings f;
    const image_host host = {collect, &f};
    EXPECT_TRUE(load_image_file(path, 0, host, image));
    EXPECT_EQ(image.image.phrases.size(), 2u);
    std::remove(path.c_str());
    // The same path after the file is gone, so only its absence can cause the failure. The message
    // leaves the path out, and as the sole entry it shows that the first load reported no error.
    EXPECT_FALSE(load_image_file(path, 0, host, image));
    EXPECT_EQ(f.errors, std::vector<std::string>{"cannot open: No such file or directory"});
}

}  // namespace
