// Output files replaced whole or not at all.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/output_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    std::string path(const char* name) const { return (dir / name).string(); }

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
    const mode_t old_mask = umask(027);
    output_file out;
    const bool opened = output_open(out, path("new.h"), "w");
    const bool committed = opened && output_commit(out);
    umask(old_mask);
    ASSERT_TRUE(committed);
    EXPECT_EQ(mode_of(path("new.h")), 0640u);
}

TEST_F(OutputFileTest, ADirectoryWithoutWriteAccessIsWrittenDirectly) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    const std::string file = path("out.h");
    write(file, "old");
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
    EXPECT_FALSE(output_open(out, file, "w"));
    EXPECT_EQ(read(file), "old");
    EXPECT_EQ(entry_count(), 1u);
}

TEST_F(OutputFileTest, AFullDeviceFailsOnCommit) {
    output_file out;
    ASSERT_TRUE(output_open(out, "/dev/full", "w"));
    EXPECT_TRUE(out.temp_path.empty());
    std::fputs("text", out.stream);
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

}  // namespace
