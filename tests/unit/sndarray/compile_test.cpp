// A generated include file compiles as C and its array holds the sound's bytes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert.h"
#include "converter_errors.h"
#include "converter_options.h"
#include "fixtures.h"

namespace {

namespace fs = std::filesystem;

// Runs the converter in-process with its messages in a scratch file.
int run_converter(std::vector<std::string> args) {
    // The pointers refer to the strings in args, which is taken by value, so they stay valid and
    // writable until this function returns. No null pointer closes the list; the count passed as
    // argc is what bounds it.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* messages = std::tmpfile();
    // message_stream is shared by the whole process. It has to point back at stderr before the
    // scratch file is closed, or the next message would go to a closed stream.
    message_stream = messages;
    int status = run_sndarray(static_cast<int>(argv.size()), argv.data());
    message_stream = stderr;
    std::fclose(messages);
    return status;
}

TEST(SndarrayCompile, IncludeFileBuildsWithTheCCompilerAndHoldsTheBytes) {
    if (std::system("command -v cc > /dev/null 2>&1") != 0) GTEST_SKIP() << "no C compiler";
    fs::path dir = fs::temp_directory_path() / ("sndarray_compile_" + std::to_string(getpid()));
    fs::create_directories(dir);

    // An odd count: the last sample is written twice.
    std::vector<int16_t> samples;
    // The cast wraps values above 32767: i = 64 gives 32528, while i = 65 gives 33505, stored as
    // -32031. The samples thus cover both signs and vary in both bytes.
    for (int i = 0; i < 1001; ++i) samples.push_back(static_cast<int16_t>(i * 977 - 30000));
    ASSERT_TRUE(write_file((dir / "in.wav").string(), make_wav(samples)));
    ASSERT_EQ(run_converter({"sndarray", "-w", "-nsound", "-tunsigned char", (dir / "in.wav").string(),
                             (dir / "sound.h").string()}),
              0);

    // sizeof gives the full byte count just because sound is an array; with a pointer it would
    // give the pointer's size. A short write turns into exit status 1, which the run below checks.
    ASSERT_TRUE(write_text_file((dir / "main.c").string(),
                                "#include <stdio.h>\n"
                                "#include \"sound.h\"\n"
                                "int main(void) {\n"
                                "    return fwrite(sound, 1, sizeof sound, stdout) == sizeof sound ? 0 : 1;\n"
                                "}\n"));
    // With -Werror a mere warning about the generated array fails the build. The quoted include is
    // found because sound.h lies beside main.c.
    std::string build = "cc -std=c99 -Wall -Werror -o " + (dir / "dump").string() + " " + (dir / "main.c").string();
    ASSERT_EQ(std::system(build.c_str()), 0) << build;

    std::string dumped = (dir / "dump.bin").string();
    ASSERT_EQ(std::system(((dir / "dump").string() + " > " + dumped).c_str()), 0);
    bool ok = false;
    std::vector<uint8_t> bytes = read_file(dumped, &ok);
    ASSERT_TRUE(ok);

    // Mirrors the doubled last sample: 1001 samples become 1002, so 2004 bytes are expected.
    samples.push_back(samples.back());
    std::vector<uint8_t> expected;
    for (int16_t s : samples) {
        // Low byte first: the first sample, -30000, is 0x8AD0 and gives D0, then 8A. The
        // conversion to uint16_t keeps the sign out of the shift.
        expected.push_back(static_cast<uint8_t>(s & 0xFF));
        expected.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    EXPECT_EQ(bytes, expected);
    fs::remove_all(dir);
}

}  // namespace
