// Paths as words of a make rule, escaped the way make and ninja read them back.
#include "dependency_file.h"

#include <gtest/gtest.h>

namespace {

TEST(dependency_file, paths_are_escaped_for_make_and_ninja) {
    struct row {
        const char* path;
        const char* word;
    } rows[] = {
        {"plain/name.inc", "plain/name.inc"},
        {"a b\tc", "a\\ b\\\tc"},
        {"cost $1 #2", "cost\\ $$1\\ \\#2"},
        {"c:/dir", "c\\:/dir"},
        // Backslashes stay as they are, but before a blank they are doubled:
        // make reads 2N+1 backslashes and a blank as N backslashes and a blank.
        {"a\\b", "a\\b"},
        {"a\\ b", "a\\\\\\ b"},
        {"a\\\\ b", "a\\\\\\\\\\ b"},
    };
    for (const row& r : rows) EXPECT_EQ(make_escaped(r.path), r.word) << r.path;
}

TEST(dependency_file, rules_name_each_prerequisite_once_more_as_an_empty_rule) {
    EXPECT_EQ(dependency_rules("out put.svi", {"s.svs", "n.inc"}),
              "out\\ put.svi: \\\n  s.svs \\\n  n.inc\n\ns.svs:\n\nn.inc:\n");
    EXPECT_EQ(dependency_rules("out.svi", {}), "out.svi:\n");
}

}  // namespace
