// Whether two spellings name one file.
#include "file_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct scratch_dir {
    std::string path;
    scratch_dir() {
        // mkdtemp writes the final name over the X characters, so it needs a writable array, not a
        // literal.
        char name[] = "/tmp/file_identity_XXXXXX";
        path = mkdtemp(name);
    }
    ~scratch_dir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

void touch(const std::string& path) { std::fclose(std::fopen(path.c_str(), "w")); }

TEST(file_identity, spellings_of_one_file_match) {
    scratch_dir dir;
    std::string file = dir.path + "/a.svs";
    touch(file);
    // A hard link has a path of its own that no resolving turns into the other, so this spelling
    // can match only by the identity of the file on disk.
    ASSERT_EQ(link(file.c_str(), (dir.path + "/hard.svs").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), (dir.path + "/soft.svs").c_str()), 0);
    mkdir((dir.path + "/sub").c_str(), 0777);
    file_set set;
    file_set_add(set, file);
    for (const char* other : {"/hard.svs", "/soft.svs", "/./a.svs", "/sub/../a.svs"}) {
        const std::string* found = file_set_find(set, dir.path + other);
        ASSERT_NE(found, nullptr) << other;
        // The set gives back the spelling that was added, not the one asked for.
        EXPECT_EQ(*found, file);
    }
    // Both files are empty, so equal content alone must not count as a match.
    touch(dir.path + "/b.svs");
    EXPECT_EQ(file_set_find(set, dir.path + "/b.svs"), nullptr);
}

TEST(file_identity, files_not_yet_written_match_by_resolved_path) {
    scratch_dir dir;
    mkdir((dir.path + "/sub").c_str(), 0777);
    ASSERT_EQ(symlink((dir.path + "/sub").c_str(), (dir.path + "/link").c_str()), 0);
    file_set set;
    // out.svi is never created, which leaves only its path to compare; the links and dots in the
    // directory part still have to be resolved.
    file_set_add(set, dir.path + "/sub/out.svi");
    EXPECT_NE(file_set_find(set, dir.path + "/link/out.svi"), nullptr);
    EXPECT_NE(file_set_find(set, dir.path + "/sub/./out.svi"), nullptr);
    // The directory missing does not exist, so the file system cannot resolve the step back out of
    // it; the two parts have to cancel in the path itself.
    EXPECT_NE(file_set_find(set, dir.path + "/missing/../sub/out.svi"), nullptr);
    EXPECT_EQ(file_set_find(set, dir.path + "/sub/other.svi"), nullptr);
    // A dangling link names the file it would create.
    ASSERT_EQ(symlink("sub/out.svi", (dir.path + "/dangling.svi").c_str()), 0);
    // The link's target is relative and counts from the directory that holds the link, not from
    // the current one.
    EXPECT_NE(file_set_find(set, dir.path + "/dangling.svi"), nullptr);
    // A file that exists never matches one that does not.
    touch(dir.path + "/sub/there.svi");
    EXPECT_EQ(file_set_find(set, dir.path + "/sub/there.svi"), nullptr);
}

}  // namespace
