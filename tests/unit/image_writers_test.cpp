// The svi and Intel HEX writers and the size report.
#include "image_writers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture.h"
#include "chip_commands.h"
#include "fixtures.h"
#include "memory_image.h"

namespace {

// One phrase "intro()" holding reset, playtone 1, setduration 100, stop 0.
void build_intro_image(memory_image& image, uint32_t width) {
    // The memory is as large as the address width can reach: 65536 bytes for 16 bits and 16777216
    // for 24.
    start_configured_run(image, 1u << width, width);
    begin_phrase(image, "s.svs", 2, "intro()");
    const int bytes[] = {0x00, 0x07, 0x00, 0x42, 0x06, 0x01};
    // The four commands take their bytes from consecutive parts of the array, at offsets 0, 1, 3
    // and 5 with lengths 1, 2, 2 and 1, six bytes in all.
    emit_command(image, "s.svs", 3, 1, bytes);
    emit_command(image, "s.svs", 4, 2, bytes + 1);
    emit_command(image, "s.svs", 5, 2, bytes + 3);
    emit_command(image, "s.svs", 6, 1, bytes + 5);
    // Comes after the last command and before any writer: the phrase addresses have to allow for
    // the table in front of the data, and the table's size depends on how many phrases there are.
    relocate_phrases(image);
}

// The whole HEX text of the current image.
std::string hex_text(const memory_image& image) {
    char* text = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&text, &size);
    // Smaller than the text of the large image below, so that test also covers a buffer that fills
    // up and is emptied along the way.
    std::vector<char> buffer(4096);
    hex_output out = {memory, buffer.data(), 0, buffer.size(), false};
    write_hex_records(image, &out);
    // Writes out the rest of the buffer; without it the last records would be missing when the
    // stream is closed.
    EXPECT_TRUE(flush_hex_output(&out));
    std::fclose(memory);
    std::string result(text, size);
    std::free(text);
    return result;
}

// Built from iterators, so zero bytes are kept and the result can be compared with ==.
std::string bytes_of(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The svi file that write_image_file makes of the current image (its size
// report dropped from the captured output).
std::string written_image_file(const memory_image& image) {
    char dir[] = "/tmp/image_writers_XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/out.svi";
    write_image_file(image, nullptr, 0, path.c_str());
    const std::string file = bytes_of(read_file(path));
    // The file goes first because rmdir removes only an empty directory.
    unlink(path.c_str());
    rmdir(dir);
    // Lets a caller compare later messages without the report of this write.
    captured.info.clear();
    return file;
}

// The svi file of build_intro_image(16).
const std::string intro_image_16 = bytes_of({0x00, 0x00, 0x01, 0x00, 0x07, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x28, 0x29,
                                             0x08, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x07, 0x00, 0x42, 0x06, 0x01});

// Reads HEX text back into memory, checking every checksum; fails on a malformed line.
std::vector<uint8_t> load_hex(const std::string& text, std::vector<std::string>* lines) {
    std::vector<uint8_t> memory;
    // The upper half of the address, taken from the latest type-04 record. It starts at 0, so data
    // before any such record lands in the first 64 KiB.
    uint32_t upper = 0;
    size_t start = 0;
    while (start < text.size()) {
        // Each line, the last one included, is expected to end in a newline, since the next start
        // is taken from its position.
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        start = end + 1;
        lines->push_back(line);
        std::vector<uint8_t> record;
        // Starts at 1 to skip the colon and takes two digits per byte.
        for (size_t i = 1; i + 1 < line.size(); i += 2) record.push_back(std::stoi(line.substr(i, 2), nullptr, 16));
        uint8_t sum = 0;
        for (uint8_t b : record) sum = static_cast<uint8_t>(sum + b);
        // The checksum is chosen so that all bytes of the record add up to 0 modulo 256: 02 00 00
        // 00 02 00 FC add up to 0x100.
        EXPECT_EQ(sum, 0) << line;
        // Besides the data a record has five bytes: the length, two of address, the type and the
        // checksum.
        EXPECT_EQ(record.size(), record[0] + 5u) << line;
        const uint32_t address = upper + (record[1] << 8 | record[2]);
        if (record[3] == 0x04) upper = (record[4] << 24) | (record[5] << 16);
        if (record[3] != 0x00) continue;
        // Grows to the highest address seen. A hole is filled with zeros, so the caller's
        // comparison with the image would show it.
        if (memory.size() < address + record[0]) memory.resize(address + record[0]);
        for (uint8_t i = 0; i < record[0]; ++i) memory[address + i] = record[4 + i];
    }
    return memory;
}

TEST(ImageFile, WorkedExamplesByteForByte) {
    memory_image image;
    build_intro_image(image, 16);
    // A 16-bit table entry of two bytes and six bytes of commands make 8. With 24 bits the entry
    // takes three bytes, so the image is 9 and the phrase starts at 3 instead of 2.
    EXPECT_EQ(image.imagesize, 8u);
    EXPECT_EQ(written_image_file(image), intro_image_16);
    memory_image wide_image;
    build_intro_image(wide_image, 24);
    EXPECT_EQ(wide_image.imagesize, 9u);
    EXPECT_EQ(written_image_file(wide_image),
              bytes_of({0x00, 0x01, 0x01, 0x00, 0x07, 0x69, 0x6E, 0x74, 0x72, 0x6F, 0x28, 0x29, 0x09,
                        0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x07, 0x00, 0x42, 0x06, 0x01}));
}

TEST(ImageFile, LongPhraseNamesAreCutTo255Bytes) {
    memory_image image;
    start_captured_run();
    image.addrwidth = 16;
    // The width and the memory size are set by hand here, so they are marked as assigned too, as a
    // configured run would have them.
    image.addrwidth_assigned = image.memsize_assigned = true;
    image.memsize = 65536;
    // 305 characters with the call around the 300, well over the 255 that a one-byte length can
    // express.
    const std::string name = "s(\"" + std::string(300, 'x') + "\")";
    begin_phrase(image, "s.svs", 1, name.c_str());
    const int stop = 0x01;
    emit_command(image, "s.svs", 2, 1, &stop);
    relocate_phrases(image);
    const std::string file = written_image_file(image);
    // Four bytes of header, the length byte, the 255 bytes kept, four bytes of image size, a
    // 16-bit table entry and the stop.
    ASSERT_EQ(file.size(), 4u + 1 + 255 + 4 + 2 + 1);
    EXPECT_EQ(static_cast<uint8_t>(file[4]), 255);
    EXPECT_EQ(file.substr(5, 255), name.substr(0, 255));
    // The image size follows the shortened name directly, low byte first: two bytes of table and
    // one of data are 3.
    EXPECT_EQ(file.substr(260, 4), bytes_of({0x03, 0x00, 0x00, 0x00}));
}

TEST(HexFile, WorkedExamplesByteForByte) {
    memory_image image;
    build_intro_image(image, 16);
    // The table and the phrase data get separate records although all 8 bytes would fit in one.
    // The wide image below has the type-04 record in front of both, even with an upper half of 0.
    EXPECT_EQ(hex_text(image), ":020000000200FC\n:06000200000700420601A8\n:00000001FF\n");
    memory_image wide_image;
    build_intro_image(wide_image, 24);
    EXPECT_EQ(hex_text(wide_image), ":020000040000FA\n:03000000030000FA\n:06000300000700420601A7\n:00000001FF\n");
}

TEST(HexFile, DataRecordsStopAtEach64KiBoundary) {
    memory_image image;
    start_captured_run();
    image.addrwidth = 24;
    image.addrwidth_assigned = image.memsize_assigned = true;
    image.memsize = 16777216;
    begin_phrase(image, "s.svs", 1, "a()");
    begin_phrase(image, "s.svs", 1, "b()");
    // With the table this passes 0x10000 and 0x20000, so the upper half of the address changes
    // twice.
    const uint32_t length = 140000;
    uint8_t* data = append_sample_bytes(image, length);
    // Multiplying by 7 gives 256 different values before the pattern repeats, so misplaced or
    // swapped bytes are noticed.
    for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7);
    relocate_phrases(image);

    std::vector<std::string> lines;
    const std::vector<uint8_t> memory = load_hex(hex_text(image), &lines);
    // The image read back is the address table followed by the data.
    ASSERT_EQ(memory.size(), image.imagesize);
    // Phrase a() has no bytes of its own, so it shares its address with b(). Two entries of three
    // bytes put that address at 6.
    EXPECT_EQ(memory[0], 6);
    EXPECT_EQ(memory[3], 6);
    EXPECT_TRUE(std::equal(memory.begin() + 6, memory.end(), image.bytes.data));
    // The record ending at 0x10000 is shortened: 6 + 2047 * 32 = 65510, so 26 bytes remain.
    size_t at = 0;
    while (at < lines.size() && lines[at] != ":020000040001F9") ++at;
    // Checked before the neighbours of the line are used, in case the record was never written.
    ASSERT_LT(at, lines.size());
    // 26 is 0x1A and 65510 is 0xFFE6. The next data record is again a full 32 bytes and starts at
    // offset 0 of the new 64 KiB.
    EXPECT_EQ(lines[at - 1].substr(0, 7), ":1AFFE6");
    EXPECT_EQ(lines[at + 1].substr(0, 7), ":200000");
    EXPECT_EQ(lines.back(), ":00000001FF");
    for (const std::string& line : lines) {
        if (line.substr(7, 2) == "00") {
            // 11 characters of colon, length, address, type and checksum, and two digits for each
            // of at most 32 data bytes.
            EXPECT_LE(line.size(), 11u + 64u) << line;
        }
    }
}

// /dev/full can be opened but refuses every write, which separates the write error from the
// failure to open. The output is small enough to stay in a buffer for a while, so the error may
// appear only when that is flushed, and it must still be reported.
TEST(Writers, FileFailuresAreErrors12And31) {
    struct row {
        bool hex;
        const char* path;
        int status;
        const char* error;
    } rows[] = {
        {false, "/dev/full", ERR_WRITE_FAILED, "ERROR (s.svs;9): I/O error while writing \"/dev/full\"\n\n"},
        {true, "/dev/full", ERR_WRITE_FAILED, "ERROR (s.svs;9): I/O error while writing \"/dev/full\"\n\n"},
        {false, "/no/such/dir/x.svi", ERR_CANNOT_OPEN_FILE,
         "ERROR (s.svs;9): Can't open file \"/no/such/dir/x.svi\"\n\n"},
        {true, "/no/such/dir/x.hex", ERR_CANNOT_OPEN_FILE,
         "ERROR (s.svs;9): Can't open file \"/no/such/dir/x.hex\"\n\n"},
    };
    for (const row& r : rows) {
        memory_image image;
        // Builds the image anew and starts a new captured run, so the messages of the previous row
        // are gone.
        build_intro_image(image, 16);
        EXPECT_EQ(run_status([&] {
                      r.hex ? write_hex_file(image, "s.svs", 9, r.path) : write_image_file(image, "s.svs", 9, r.path);
                  }),
                  r.status);
        EXPECT_EQ(captured.errors, r.error);
        // The size is reported only after a successful write.
        EXPECT_EQ(captured.info, "");
    }
}

TEST(Writers, WriteTheFileAndReportTheSize) {
    memory_image image;
    char dir[] = "/tmp/image_writers_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string svi = std::string(dir) + "/out.svi", hex = std::string(dir) + "/out.hex";

    build_intro_image(image, 16);
    write_image_file(image, nullptr, 0, svi.c_str());
    EXPECT_EQ(bytes_of(read_file(svi)), intro_image_16);
    write_hex_file(image, nullptr, 0, hex.c_str());
    EXPECT_EQ(bytes_of(read_file(hex)), ":020000000200FC\n:06000200000700420601A8\n:00000001FF\n");
    // Two identical lines, one from each writer, because the captured text is not cleared between
    // them.
    EXPECT_EQ(captured.info, "Generated 1 Kbytes of data (1.6% of available memory)\n"
                             "Generated 1 Kbytes of data (1.6% of available memory)\n");
    unlink(svi.c_str());
    unlink(hex.c_str());
    rmdir(dir);
}

TEST(Writers, SizeReportRoundsStartedKilobytesUp) {
    // The percentage is taken from the rounded kilobytes, not from the bytes: 1025 bytes count as
    // 2 of 64 Kbytes, which is 3.1%, and a single byte already shows 1.6%. An exact multiple such
    // as 1024 is not rounded further.
    struct row {
        uint32_t size, memory;
        const char* text;
    } rows[] = {
        {1, 65536, "Generated 1 Kbytes of data (1.6% of available memory)\n"},
        {1024, 65536, "Generated 1 Kbytes of data (1.6% of available memory)\n"},
        {1025, 65536, "Generated 2 Kbytes of data (3.1% of available memory)\n"},
        {65536, 65536, "Generated 64 Kbytes of data (100.0% of available memory)\n"},
        {16777216, 16777216, "Generated 16384 Kbytes of data (100.0% of available memory)\n"},
    };
    for (const row& r : rows) {
        memory_image image;
        start_captured_run();
        // The report needs only these two numbers, so no phrases are built.
        image.imagesize = r.size;
        image.memsize = r.memory;
        report_image_size(image);
        EXPECT_EQ(captured.info, r.text);
    }
}

}  // namespace
