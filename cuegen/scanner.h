// The script scanner (generated from scanner.l) and its source position.
#pragma once
#include <cstdint>
#include <cstdio>

// Value of the last token: a name or string text, or a number.
struct scanner_token_value {
    const char* text;  // IDENTIFIER, STRING: lives until the state is reset
    int32_t number;    // CONSTANT
};

extern scanner_token_value token_value;
extern const char* current_file_name;
extern int32_t current_line;

// Makes `file` (already open) the scanner's input, read from its first line.
void scanner_set_input(FILE* file);
// Scans until a token is complete and returns its code; 0 at the end of input.
int next_token();
// Prints the current line and a caret under the column reached.
void show_error_context();

void scanner_reset();
