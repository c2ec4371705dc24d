// The text forms of cuedump's build outputs: JSON strings and C array names.
#include <gtest/gtest.h>

#include <string>

#include "json_listing.h"
#include "memory_bytes.h"

namespace {

struct quoting_case {
    std::string text;
    // The expected text includes the enclosing quotes.
    std::string json;
};

TEST(JsonListing, StringsKeepValidUtf8AndEscapeEveryOtherByteAlone) {
    // Strings that hold a zero byte are built with an explicit length, as a plain literal would
    // end there. The last byte of "\xE2\x82\x41" is written as \x41 because a letter A right after
    // \x82 would be read as another hex digit.
    const quoting_case cases[] = {
        {"intro()", "\"intro()\""},
        {"say(\"a\\b\")", "\"say(\\\"a\\\\b\\\")\""},
        {std::string("\n\t\r\x01\x1F\x7F", 6), "\"\\n\\t\\u000d\\u0001\\u001f\\u007f\""},
        {std::string("a\0b", 3), "\"a\\u0000b\""},
        // Valid sequences of every length, at the edges of their ranges.
        {"\xC2\x80\xDF\xBF", "\"\xC2\x80\xDF\xBF\""},
        {"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80", "\"\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\""},
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\""},
        // Lone bytes, overlong forms, surrogates, code points above U+10FFFF, cut sequences.
        {"\xE9", "\"\\u00e9\""},
        {"\xC0\xAF", "\"\\u00c0\\u00af\""},
        {"\xE0\x9F\xBF", "\"\\u00e0\\u009f\\u00bf\""},
        {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
        {"\xF4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},
        {"\xF5\x80", "\"\\u00f5\\u0080\""},
        {"a\xE2\x82", "\"a\\u00e2\\u0082\""},
        {"\xE2\x82\x41", "\"\\u00e2\\u0082A\""},
        {"\x80\xC3\xA9", "\"\\u0080\xC3\xA9\""},
    };
    for (const quoting_case& c : cases) EXPECT_EQ(json_quoted(c.text), c.json) << c.json;
}

TEST(MemoryBytes, ArrayNamesFromFileNamesArePlainIdentifiers) {
    // The directory goes first, then everything from the first dot of the file name. A run of
    // other bytes becomes one '_', so the two bytes of the é give "caf_". A leading '_' is
    // dropped, a leading digit or a keyword gets "image_" in front, and a name with nothing left
    // becomes "image".
    const std::pair<std::string, std::string> cases[] = {
        {"song.c", "song"},
        {"out/Song2.v1.c", "Song2"},
        {"my-song.c", "my_song"},
        {"dir.d/8-bit.c", "image_8_bit"},
        {"int.c", "image_int"},
        {"_x.c", "x"},
        {"a--b.c", "a_b"},
        {"caf\xC3\xA9.c", "caf_"},
        {"-.c", "image"},
        {"", "image"},
    };
    for (const auto& [path, name] : cases) {
        EXPECT_EQ(array_name_from_file(path), name) << path;
        EXPECT_TRUE(is_plain_c_identifier(name)) << name;
    }
    // Keywords of C++ such as "class" are refused as well as those of C.
    for (const char* name : {"", "2x", "_x", "a-b", "a__b", "while", "class", "a b"}) EXPECT_FALSE(is_plain_c_identifier(name));
}

}  // namespace
