// The script parser (generated from grammar.y).
#pragma once

struct compilation;
struct syntax_node;

// Parses the whole script into the tree of `unit` and returns its list of definitions; null when a
// syntax error was reported (or the parse stack was exhausted).
syntax_node* parse_script(compilation& unit);
// Prints the context of the current token and reports error 5.
void report_syntax_error();

void parser_reset();
