// Opening the files that scripts name, along the -i directories.
#pragma once
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

struct run_files;

// What the opener remembers in one compile (a record of the compilation).
struct search_path_state {
    // The directory of the path each script or include file was opened by,
    // keyed by the name text that nodes and the scanner carry as their file name.
    std::unordered_map<const char*, std::string> source_directories;
    // The -i directories, in order (the driver's options; none when null).
    const std::vector<std::string>* directories = nullptr;
};

// Opens `name` as given, else in each -i directory, else in the directory of
// the script or include file `referring_file` (as it was opened); error 12 at
// the referring position when all fail. The file is noted as read in `files`.
FILE* open_on_search_path(search_path_state& paths, run_files& files, const char* referring_file, long referring_line,
                          const char* name, const char* mode);
// Closes a file (from open_on_search_path) owned by a std::unique_ptr.
struct file_closer {
    void operator()(FILE* file) const { std::fclose(file); }
};
