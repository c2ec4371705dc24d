// What the test drivers share.
#include "driver_support.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

std::map<std::string, std::string> driver_options(int argc, char** argv) {
    std::map<std::string, std::string> options;
    // Takes name and value together and stops when no value is left: in `--bin out --cases` the
    // last name is dropped. A repeated name keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    return options;
}

bool make_scratch_folders(const char* prefix, scratch_folders& folders) {
    std::string pattern = std::string("/tmp/") + prefix + "_XXXXXX";
    // mkdtemp replaces the six X in place, so `pattern` holds the real path afterwards.
    if (!mkdtemp(pattern.data())) return false;
    folders.root = pattern;
    folders.count = 0;
    return true;
}

std::string fresh_folder(scratch_folders& folders) {
    const std::string dir = folders.root + "/" + std::to_string(++folders.count);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the word, adds \' and opens
    // it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool simple_args(const std::string& text, std::vector<std::string>& args) {
    if (text.find_first_of("\"\\{") != std::string::npos) return false;
    std::istringstream words(text);
    std::string word;
    while (words >> word) args.push_back(word);
    return !args.empty();
}
