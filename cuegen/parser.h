// The script parser (generated from grammar.y).
#pragma once
#include <vector>

struct compilation;
struct syntax_node;

// The parser's record in one compilation: the parse-stack blocks in use,
// freed with the record when a run ends inside the parse.
struct parser_state {
    std::vector<void*> stack_blocks;

    parser_state() = default;
    parser_state(const parser_state&) = delete;
    parser_state& operator=(const parser_state&) = delete;
    ~parser_state();
};

// Parses the whole script into the tree of `unit` and returns its list of definitions; null when a
// syntax error was reported (or the parse stack was exhausted).
syntax_node* parse_script(compilation& unit);
// Prints the context of the current token and reports error 5.
void report_syntax_error(compilation& unit);

