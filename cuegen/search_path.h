// Opening the files that scripts name, along the -i directories.
#pragma once
#include <cstdio>

// Opens `name` as given, else in each -i directory, else in the directory of
// the script or include file `referring_file` (as it was opened); error 12 at
// the referring position when all fail.
FILE* open_on_search_path(const char* referring_file, long referring_line, const char* name,
                          const char* mode);
// Closes a file (from open_on_search_path) owned by a std::unique_ptr.
struct file_closer {
    void operator()(FILE* file) const { std::fclose(file); }
};

// Forgets the directories of the files opened so far.
void search_path_reset();
