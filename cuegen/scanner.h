// The script scanner (generated from scanner.l): its record for one
// compilation, and the calls the parser and the preprocessor make.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "preprocessor.h"
#include "syntax_tree.h"

struct compilation;

// Value of the last token: a name or string text, or a number.
struct scanner_token_value {
    const char* text;  // IDENTIFIER, STRING: lives as long as the scanner record
    int32_t number;    // CONSTANT
};

// One suspended or current input source. The flex buffers live on flex's own
// buffer stack, one per entry here, pushed and popped together.
struct input_source {
    FILE* file;                   // the script or an included file; null for a macro text
    const char* text;             // the macro text being scanned
    size_t text_length;
    size_t text_position;
    bool included;                // an included file, closed when it ends
    const char* saved_file_name;  // included: the including file's name
    int32_t resume_line;          // included: the line after the directive
};

// A block of token texts.
struct scanner_text_block {
    scanner_text_block* next;
    size_t used;
    size_t size;
};

// The current source and at most max_stacked_sources suspended ones.
constexpr int max_stacked_sources = 10;

// The scanner's record in one compilation. It owns flex's scanner (its
// buffer stack, the current match, the start condition), made by
// scanner_open when the parse starts, and everything freed with the record:
// the included files still open, the line record and the token texts.
struct scanner_state {
    void* flex = nullptr;  // flex's scanner (a yyscan_t); null until scanner_open
    // The file and line reached, stamped on the nodes the parser makes.
    source_position position;
    scanner_token_value token_value = {};
    input_source sources[max_stacked_sources + 1] = {};
    int source_count = 0;
    scanner_mode current_mode = MODE_NORMAL;
    scanner_mode string_start_mode = MODE_NORMAL;
    // Collected characters of the string or define text being scanned.
    char value_area[max_text_length + 1] = {};
    size_t value_length = 0;
    // The current line as consumed so far. The display column reached is
    // worked out from it when a caret is shown (see caret_column), plus the
    // columns a caret was moved past the recorded text.
    char* line_record = nullptr;
    size_t record_length = 0;
    size_t record_capacity = 0;
    // The matches taken without flex's matcher that belong to the record and
    // are not yet in it: flex's buffer from here to its current position
    // (null when there are none). They are appended before flex scans again,
    // a caret is shown or the buffers are dropped.
    const char* pending_record = nullptr;
    uint32_t column_bumps = 0;
    // Token texts: blocks that live as long as the record.
    scanner_text_block* text_blocks = nullptr;
    // Set once all input has been consumed: further calls return 0 at once.
    bool input_ended = false;
    // Set by the first flex match of a run, when flex has loaded its buffer.
    bool scanner_running = false;

    scanner_state() = default;
    scanner_state(const scanner_state&) = delete;
    scanner_state& operator=(const scanner_state&) = delete;
    ~scanner_state();  // closes the included files, frees flex's scanner and the texts
};

// Makes `file` (already open, named `file_name`; null for no input) the
// input of the scanner of `unit`, read from its first line.
void scanner_open(compilation& unit, FILE* file, const char* file_name);
// Scans until a token is complete and returns its code (its value in
// unit.scanner.token_value); 0 at the end of input.
int next_token(compilation& unit);
// Prints the current line and a caret under the column reached.
void show_error_context(scanner_state& scan);
