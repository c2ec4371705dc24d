// Output files replaced whole or not at all.
#include "output_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Drives output_open, writes to the stream and then output_commit, output_abandon or a sudden end,
// and checks what the directory holds afterwards. While temp_path is set, the text gathers in a
// temporary file and the target changes only at the commit; an empty temp_path means the target is
// written directly. Each test works in its own fresh directory, so a count of one entry proves
// that no temporary file stayed behind.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_test.XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and is read only after the call.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // One test takes the write permission from the directory; without giving it back,
        // remove_all could not delete the entries.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    std::string path(const char* name) const { return (dir / name).string(); }

    // The unnamed stream is destroyed at the end of the statement, so the text is flushed and the
    // file closed before the caller goes on.
    static void write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }
    static std::string read(const std::string& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static unsigned mode_of(const std::string& file) {
        return static_cast<unsigned>(fs::status(file).permissions()) & 0777;
    }
    // The names in the directory: a left-over temporary file shows here.
    size_t entry_count() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }

    fs::path dir;
};

TEST_F(OutputFileTest, CommitReplacesTheFileAndKeepsItsPermissionBits) {
    const std::string file = path("out.h");
    write(file, "old");
    // chmod is not subject to the umask, so the file has exactly 0640 whatever mask the test runs
    // under.
    chmod(file.c_str(), 0640);
    output_file out;
    ASSERT_TRUE(output_open(out, file, "w"));
    EXPECT_FALSE(out.temp_path.empty());
    EXPECT_EQ(read(file), "old");  // untouched while the new text is written
    std::fputs("new", out.stream);
    ASSERT_TRUE(output_commit(out));
    EXPECT_EQ(read(file), "new");
    EXPECT_EQ(mode_of(file), 0640u);
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(OutputFileTest, AFailedRunKeepsTheOldFileAndLeavesNoTemporaryFile) {
    const std::string file = path("out.h");
    write(file, "old");
    {
        output_file abandoned;
        ASSERT_TRUE(output_open(abandoned, file, "w"));
        std::fputs("half", abandoned.stream);
        output_abandon(abandoned);
    }
    {
        output_file unwound;  // an error ended the run: the destructor abandons
        ASSERT_TRUE(output_open(unwound, file, "w"));
        std::fputs("half", unwound.stream);
    }
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(OutputFileTest, ANewFileGetsTheUsualPermissionBits) {
    // The mask decides the expected mode: 0666 without the bits of 027 is 0640.
    const mode_t old_mask = umask(027);
    output_file out;
    const bool opened = output_open(out, path("new.h"), "w");
    const bool committed = opened && output_commit(out);
    // The mask belongs to the whole process and a failed ASSERT leaves the test at once, so it is
    // restored before the results are checked.
    umask(old_mask);
    ASSERT_TRUE(committed);
    EXPECT_EQ(mode_of(path("new.h")), 0640u);
}

TEST_F(OutputFileTest, ADirectoryWithoutWriteAccessIsWrittenDirectly) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string file = path("out.h");
    write(file, "old");
    // With 0555 no new name can be created here, but the existing file can still be opened for
    // writing.
    chmod(dir.c_str(), 0555);
    output_file out;
    ASSERT_TRUE(output_open(out, file, "w"));
    EXPECT_TRUE(out.temp_path.empty());
    std::fputs("new", out.stream);
    ASSERT_TRUE(output_commit(out));
    EXPECT_EQ(read(file), "new");
}

TEST_F(OutputFileTest, AFileWithoutWriteAccessIsRefusedNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string file = path("locked.h");
    write(file, "old");
    chmod(file.c_str(), 0444);
    output_file out;
    // The writable directory alone would allow a rename over this file, so the refusal has to come
    // from the file's own mode, 0444.
    EXPECT_FALSE(output_open(out, file, "w"));
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(OutputFileTest, AFullDeviceFailsOnCommit) {
    output_file out;
    ASSERT_TRUE(output_open(out, "/dev/full", "w"));
    EXPECT_TRUE(out.temp_path.empty());
    std::fputs("text", out.stream);
    // Writes to /dev/full fail for lack of space, but four characters fit in the stream's buffer,
    // so the failure first shows when the commit flushes them.
    EXPECT_FALSE(output_commit(out));
}

TEST_F(OutputFileTest, ALinkedOutputReplacesTheFileItLeadsTo) {
    const std::string file = path("real.h");
    write(file, "old");
    fs::create_symlink(file, path("link.h"));
    output_file out;
    ASSERT_TRUE(output_open(out, path("link.h"), "w"));
    std::fputs("new", out.stream);
    ASSERT_TRUE(output_commit(out));
    EXPECT_TRUE(fs::is_symlink(path("link.h")));
    EXPECT_EQ(read(file), "new");
}

// A signal, or exit() with an output still open, ends a child process that
// holds two temporary files: both are removed, the old file stays, and a
// signal still ends the process as that signal. An ignored signal stays
// ignored.
TEST_F(OutputFileTest, AnInterruptedRunLeavesNoTemporaryFile) {
    const std::string old_file = path("old.wav"), new_file = path("new.svg");
    write(old_file, "old");
    struct ending {
        int signal_number;  // 0: exit(3)
        bool ignored;
    };
    for (ending e : {ending{SIGINT, false}, ending{SIGTERM, false}, ending{SIGHUP, false}, ending{SIGPIPE, false},
                     ending{0, false}, ending{SIGHUP, true}}) {
        SCOPED_TRACE(e.signal_number);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Set before the outputs are opened, so the signal is already ignored when they are.
            if (e.ignored) signal(e.signal_number, SIG_IGN);
            output_file first, second;
            if (!output_open(first, old_file, "w") || !output_open(second, new_file, "w")) _exit(100);
            if (first.temp_slot < 0 || second.temp_slot < 0) _exit(101);
            std::fputs("new", first.stream);
            // Moves the text out of the buffer, so an unchanged old file cannot be explained by
            // text that was never written.
            std::fflush(first.stream);
            // exit runs the registered exit handlers but not the destructors of the local outputs,
            // so the removal cannot rest on those destructors.
            if (e.signal_number == 0) std::exit(3);
            raise(e.signal_number);
            // Reached only when raise returns: 4 is right for an ignored signal, 102 tells that a
            // signal failed to end the process. _exit also keeps the child from running on into
            // the parent's tests.
            _exit(e.ignored ? 4 : 102);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (e.ignored) {
            // Ignored: the process goes on and leaves through _exit, which runs no cleanup.
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 4);
            // The temporary names start with a dot; they are removed here so that the entry count
            // below holds for this case too.
            for (const auto& entry : fs::directory_iterator(dir))
                if (entry.path().filename().string()[0] == '.') fs::remove(entry.path());
        } else if (e.signal_number == 0) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 3);
        } else {
            // A handler that cleaned up and then called exit would fail here, since the parent has
            // to see death by the signal itself.
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), e.signal_number);
        }
        EXPECT_EQ(read(old_file), "old");
        EXPECT_EQ(entry_count(), 1u);
    }
}

}  // namespace
