// Dependency files: one make rule that names the output and every file the
// run read, and an empty rule per file read, so that make (-include) and
// ninja (depfile, deps = gcc) rebuild the output when an input changes and a
// deleted input breaks nothing. The same form C compilers write with -MD -MP.
#pragma once
#include <string>
#include <vector>

enum dependency_status {
    DEPENDENCY_WRITTEN,
    DEPENDENCY_CANNOT_OPEN,
    DEPENDENCY_WRITE_FAILED,
};

// `path` as a word of a make rule: a blank or '#' gets a backslash (and the
// backslashes before a blank are doubled), '$' is doubled, ':' gets a
// backslash. A line end cannot be written and stays as it is.
std::string make_escaped(const std::string& path);
// The rules' text: "target: prerequisites", then "prerequisite:" for each.
std::string dependency_rules(const std::string& target, const std::vector<std::string>& prerequisites);
// Writes the rules to `path`, replacing the file whole or not at all.
dependency_status write_dependency_file(const std::string& path, const std::string& target,
                                        const std::vector<std::string>& prerequisites);
