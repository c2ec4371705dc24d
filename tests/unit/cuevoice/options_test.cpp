// The command line: value forms, help and version, and the errors that
// leave nothing behind.
#include "tools_version.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <filesystem>

#include "fixtures.h"
#include "voice_options.h"
#include "voice_test_support.h"

namespace {

// Parses a command line without running the tool. The options come back even when parsing fails,
// so a caller that cares passes `ok`; `error` receives whatever message the parser left, on
// success too.
voice_options parse(std::vector<std::string> args, bool* ok = nullptr, std::string* error = nullptr) {
    // The insert comes before any pointer is taken: it moves the strings, and a short string keeps
    // its characters inside the object, so earlier pointers would go stale. `args` is a copy, so
    // the caller's list is untouched.
    args.insert(args.begin(), "cuevoice");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    voice_options options;
    std::string message;
    const bool parsed = parse_voice_options(static_cast<int>(argv.size()), argv.data(), options, message);
    if (ok) *ok = parsed;
    if (error) *error = message;
    return options;
}

TEST(VoiceOptions, ValuesComeAttachedOrAsTheNextArgument) {
    // The four rows are the same settings as short options with the value attached, short with the
    // value apart, long with an equals sign and long with the value apart. A separate -3 must be
    // taken as the value of -n, not as an option of its own.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-c2", "-s8", "-b4000", "-n-3", "-dshaped", "in.flac"},
             {"-c", "2", "-s", "8", "-b", "4000", "-n", "-3", "-d", "shaped", "in.flac"},
             {"--channel=2", "--adpcm-search=8", "--budget=4000", "--normalize=-3", "--dither=shaped", "in.flac"},
             {"--channel", "2", "--adpcm-search", "8", "--budget", "4000", "--normalize", "-3", "--dither", "shaped",
              "in.flac"}}) {
        bool ok = false;
        const voice_options o = parse(args, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(o.channel, 2);
        EXPECT_EQ(o.search_level, 8);
        EXPECT_EQ(o.budget, 4000);
        EXPECT_EQ(o.peak_dbfs, -3);
        EXPECT_EQ(o.dither, DITHER_SHAPED);
        EXPECT_EQ(o.input_path, "in.flac");
        // The only positional argument is the input, so the output path has to stay empty.
        EXPECT_TRUE(o.output_path.empty());
    }
}

TEST(VoiceOptions, BadCommandLinesSayWhy) {
    // Numbers just outside a range are used where possible: 0 and 33 are refused for the search
    // level, while 8 passes in the test above. The message spells the option as it was typed, -s
    // or --adpcm-search. In the last row two positional arguments are taken as input and output,
    // and the third is the one named.
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "no input file"},
        {{"-s0", "a"}, "bad value for -s"},
        {{"--adpcm-search=33", "a"}, "bad value for --adpcm-search"},
        {{"--dither=loud", "a"}, "bad value for --dither"},
        {{"--channel"}, "--channel needs a value"},
        {{"--json=1", "a"}, "--json takes no value"},
        {{"--volume=3", "a"}, "unknown option --volume=3"},
        {{"--name=stop", "a"}, "not a script name"},
        {{"--name=9lives", "a"}, "not a script name"},
        {{"-a", "20", "a"}, "bad value for -a"},
        {{"a", "b", "c"}, "too many arguments: c"},
    };
    for (const auto& c : cases) {
        // Starts true, so the check below passes only if the parser really reported a failure.
        bool ok = true;
        std::string error;
        parse(c.args, &ok, &error);
        EXPECT_FALSE(ok);
        // Only a part of the message is compared, which leaves room for further text around it;
        // the full message is printed on a mismatch.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The same kind of mistake through the whole tool: status 2 marks a bad command line, where
    // the file errors further down give 1. The usage text goes to the error stream here, but to
    // the output stream when it is asked for with --help.
    const run_result r = run_voice({"--trim"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("usage: cuevoice"), std::string::npos);
}

TEST(VoiceOptions, HelpAndVersion) {
    const run_result help = run_voice({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: cuevoice"), std::string::npos);
    EXPECT_NE(help.out.find("--adpcm-search=N"), std::string::npos);
    const run_result version = run_voice({"-V"});
    EXPECT_EQ(version.status, 0);
    // Compared whole, so the version must be one line with nothing before or after it.
    EXPECT_EQ(version.out, std::string("cuevoice ") + tools_version + "\n");
}

// Every case runs in one directory and is followed by a check of both the input and the existing
// output. Damage done by a case is therefore reported at that case and not at a later one.
TEST(VoiceErrors, UnreadableInputsAndOutputsOverTheInputWriteNothing) {
    scratch_dir dir("errors");
    ASSERT_TRUE(write_text_file(dir.file("notes.txt"), "not a sound\n"));
    // The 15 bytes stop inside the name of the first chunk: the RIFF header is recognisable, but
    // there is no format to read.
    ASSERT_TRUE(write_file(dir.file("cut.wav"), {'R', 'I', 'F', 'F', 1, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't'}));
    // 0.1 seconds at 8000 Hz is 800 samples in one channel. The loop relies on both facts: the
    // count shows that the file was not overwritten, and asking for channel 2 must fail.
    ASSERT_TRUE(write_sound(dir.file("good.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, sine(300, 0.5, 0.1, 8000)));
    // Stands in the place of the output. It need not be a sound, since the tool may only replace
    // it, and its seven bytes are easy to compare.
    ASSERT_TRUE(write_text_file(dir.file("old.wav"), "keep me"));
    // The directory must exist for sub/../good.wav to resolve. That spelling differs from the
    // input path but names the same file, so comparing the strings would not notice it.
    std::filesystem::create_directories(dir.file("sub"));
    struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{dir.file("missing.wav"), dir.file("old.wav")}, "missing.wav: cannot read: "},
        {{dir.file("notes.txt"), dir.file("old.wav")}, "notes.txt: cannot read: "},
        {{dir.file("cut.wav"), dir.file("old.wav")}, "cut.wav: cannot read: "},
        {{dir.file("good.wav"), dir.file("sub/../good.wav")}, "is the input"},
        {{"-s2", "-i", dir.file("good.wav"), dir.file("good.wav"), dir.file("old.wav")}, "refusing to write the include"},
        {{"-s2", "-i", dir.file("old.wav"), dir.file("good.wav"), dir.file("old.wav")}, "refusing to write the include"},
        {{"--channel=2", dir.file("good.wav"), dir.file("old.wav")}, "no channel 2"},
        // The include cannot be made: the WAV is not replaced either.
        {{"-s2", "-i", dir.file("nodir/x.inc"), dir.file("good.wav"), dir.file("old.wav")}, "x.inc: cannot create"},
    };
    for (const auto& c : cases) {
        const run_result r = run_voice(c.args);
        // The command line is well formed in each case, so the status is 1 and not the 2 of a
        // usage error.
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.file("old.wav")), std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
        EXPECT_EQ(read_wav_samples(dir.file("good.wav")).samples.size(), 800u);
    }
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path) != std::filesystem::directory_iterator(), true);
    size_t files = 0;
    // A bool adds 0 or 1, so the directory sub is left out. The four files are notes.txt, cut.wav,
    // good.wav and old.wav; a fifth would be something the failed runs left behind.
    for (auto& entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 4u) << "a temporary or include file was left";
}

}  // namespace
