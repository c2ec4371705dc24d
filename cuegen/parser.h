// The script parser (generated from grammar.y).
#pragma once

// Parses the whole script: 0 accepted, 1 gave up after a syntax error,
// 2 parse stack exhausted.
int parse_script();
// Prints the context of the current token and reports error 5.
void report_syntax_error();

void parser_reset();
