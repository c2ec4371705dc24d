// The records of an end-to-end case file and its parser; the format is
// described at the top of e2e_runner.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum block_kind {
    BLOCK_FILE,        // input: a text file written before the first run
    BLOCK_FILE_HEX,    // input: a binary file, as hex bytes
    BLOCK_WAV,         // input: a generated WAV file
    BLOCK_STDOUT,      // expected standard output, banner removed first
    BLOCK_STDOUT_RAW,  // expected standard output, whole
    BLOCK_STDOUT_HEX,  // expected bytes of standard output, as hex bytes
    BLOCK_STDERR,
    BLOCK_STDERR_RAW,
    BLOCK_OUTPUT,      // expected text of a file after the run
    BLOCK_OUTPUT_HEX,  // expected bytes of a file after the run
};

struct block {
    block_kind kind = BLOCK_FILE;
    std::string arg;  // the file name, for WAV blocks followed by the layout
    std::string text;
    bool noeol = false;
    int first_line = 0;  // the header line
    int last_line = 0;   // the "--- end" line
};

// One program run of a case and what it must give.
struct run_spec {
    std::string program;
    int line = 0;  // where the run begins: the case header or its "then:" line
    std::string args;
    int status = 0;
    int status_line = 0;  // the "status:" line, 0 when absent
    std::vector<std::string> absent;
    std::vector<block> expected;  // stdout, stderr and output blocks
    int last_line = 0;            // the run's last directive or block end
};

// A second name for an input file, made after the files: a hard link or a
// symbolic link.
struct file_link {
    bool symbolic = false;
    std::string name;    // the new name
    std::string target;  // the existing file (for a symbolic link: the link's text)
};

struct test_case {
    std::string name;
    int line = 0;
    std::vector<block> inputs;
    std::vector<file_link> links;
    std::vector<run_spec> runs;  // the first run, then each "then:" run
    std::string untraced_reason;  // set by "no-trace-rerun:"
    std::vector<std::string> errors;  // format errors: the case fails
};

struct case_file {
    std::string path;
    std::vector<std::string> lines;  // the file as read, for --rebase
    std::vector<test_case> cases;
    std::vector<std::string> errors;  // format errors outside any case
};

case_file parse_case_file(const std::string& path);

// Writes the case's input files (file, file-hex and wav blocks) into `dir`,
// then makes its links.
void write_case_inputs(const test_case& c, const std::string& dir);
// The bytes of a file-hex block or an output-hex expectation.
std::vector<uint8_t> parse_hex(const std::string& text);

// The header word of a block kind ("file", "stdout-raw", ...).
const char* block_kind_name(block_kind kind);

// The first word of a block argument: the file name.
std::string first_name(const std::string& arg);

// The lines of a case file that hold `text`: one per line end, plus the
// unterminated rest, for which `noeol` is set.
std::vector<std::string> text_lines(const std::string& text, bool* noeol);
