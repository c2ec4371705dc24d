// What the test drivers share: the programs that run the built tools on many
// inputs (round_trip, repeat_compile, tune_compat) and compare what they do.
#pragma once
#include <map>
#include <string>
#include <vector>

// The `--name value` pairs of a driver's command line, by name ("--bin").
std::map<std::string, std::string> driver_options(int argc, char** argv);

// Numbered folders under one fresh temporary folder.
struct scratch_folders {
    std::string root;
    int count = 0;
};
// Makes the root, /tmp/`prefix`_XXXXXX; false when it cannot be made.
bool make_scratch_folders(const char* prefix, scratch_folders& folders);
// Makes and returns the next empty folder under the root.
std::string fresh_folder(scratch_folders& folders);

// `text` as one word for the shell.
std::string shell_quoted(const std::string& text);

// The whitespace-separated words of a case's arguments, added to `args`; false
// when they need quoting or a folder of their own (or there are none).
bool simple_args(const std::string& text, std::vector<std::string>& args);
