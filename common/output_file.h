// Output files that are replaced whole or not at all.
//
// A regular output file (or one that does not exist yet) is written as a
// temporary file in the same directory and renamed over the output only when
// everything was written and closed, so a failed run leaves the old file as
// it was and never a half-written one. Standard output, devices and pipes are
// written directly, and so is a file in a directory where no temporary file
// can be made.
//
// A temporary file is also removed when the program ends by SIGINT, SIGTERM,
// SIGHUP or SIGPIPE, or calls exit() while the file is still open: the first
// temporary file installs handlers for those signals (a signal the process
// ignores stays ignored) that remove every temporary file still open and
// then end the process by the same signal, as if there were no handler.
#pragma once
#include <cstdio>
#include <string>

struct output_file {
    FILE* stream = nullptr;    // where to write; null before open and after commit
    std::string path;          // the output's name as given (for messages)
    std::string target;        // the file that is replaced (a symbolic link resolved)
    std::string temp_path;     // empty when writing directly
    int temp_slot = -1;        // where the signal handlers find temp_path; -1: not recorded
    bool standard_output = false;

    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    // An output still open when its owner goes away (an error ended the run)
    // is abandoned: the temporary file is removed.
    ~output_file();
};

// Opens `path` for writing; "-" (when `dash_is_stdout`) means standard output.
// `mode` is the fopen mode ("w" or "wb"). False when nothing could be opened;
// errno tells why.
bool output_open(output_file& out, const std::string& path, const char* mode, bool dash_is_stdout = false);
// Opens standard output as the output (written directly, never closed).
void output_open_stdout(output_file& out);
// Flushes and closes the stream and, for a temporary file, renames it over the
// output. False when any write, the close or the rename failed: the temporary
// file is then removed and the old output left untouched.
bool output_commit(output_file& out);
// Closes the stream and removes the temporary file; the old output stays.
void output_abandon(output_file& out);
