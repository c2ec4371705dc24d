// Phrase names as call texts: NAME(arguments), read back into a call that
// gives the same text.
#pragma once
#include <bitset>
#include <string>
#include <vector>

// The longest name an svi file stores; longer names are cut to it.
constexpr size_t stored_name_limit = 255;

enum argument_kind {
    ARG_NUMBER,  // a 32-bit number in its decimal form
    ARG_LIST,    // the name of a list
    ARG_STRING,  // a quoted string; the text is its content
};

struct call_argument {
    argument_kind kind;
    std::string text;
};

// The calls whose text a stored name can be: the sequence name and, for
// each argument count that can give the text, a way to split it.
struct call_shape {
    std::string sequence;
    std::string rest;                // the text between the parentheses, as stored
    bool cut = false;                // the name was cut: anything may follow `rest`
    std::bitset<256> counts;         // argument counts that give the text
};

// False when no call gives the name (as stored).
bool parse_call_name(const std::string& name, call_shape& shape);
// The arguments of a call of `count` arguments that gives the shape's text
// (`count` must be in `counts`).
std::vector<call_argument> call_arguments(const call_shape& shape, size_t count);
// The call text cuegen makes for a call: NAME(1,list,"text").
std::string call_text(const std::string& sequence, const std::vector<call_argument>& arguments);
// An argument as script source: a number, a list name or a string literal.
std::string argument_source(const call_argument& argument);
// True for the words the script language reserves.
bool is_keyword(const std::string& word);
