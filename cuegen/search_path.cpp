// Opening the files that scripts name, along the -i directories.
#include "search_path.h"

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "diagnostics.h"
#include "run_files.h"

namespace {

// The directory part of a path ("" for a bare file name).
std::string path_directory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens `path` for reading or writing, refusing directories.
FILE* open_regular(const char* path, const char* mode) {
    FILE* file = std::fopen(path, mode);
    if (!file) return nullptr;
    struct stat info;
    if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

FILE* open_on_search_path(search_path_state& paths, run_files& files, const char* referring_file, long referring_line,
                          const char* name, const char* mode) {
    std::string path = name;
    FILE* file = open_regular(name, mode);
    size_t name_length = std::strlen(name);
    static const std::vector<std::string> no_directories;
    const std::vector<std::string>& directories = paths.directories ? *paths.directories : no_directories;
    for (size_t i = 0; !file && i < directories.size(); ++i) {
        const std::string& directory = directories[i];
        if (directory.size() + name_length > 255) fatal_error(ERR_PATH_TOO_LONG, nullptr, 0, directory, name);
        path = directory + "/" + name;
        file = open_regular(path.c_str(), mode);
    }
    if (!file && name[0] != '/' && referring_file) {
        // Last, beside the script or include file that names it.
        auto found = paths.source_directories.find(referring_file);
        if (found != paths.source_directories.end() && !found->second.empty()) {
            path = found->second + "/" + name;
            file = open_regular(path.c_str(), mode);
        }
    }
    if (!file) fatal_error(ERR_CANNOT_OPEN_FILE, referring_file, referring_line, name);
    run_files_note_input(files, path);
    // Scripts and include files may refer to files beside them.
    if (std::strcmp(mode, "r") == 0) paths.source_directories[name] = path_directory(path);
    return file;
}
