// The preprocessor's own state and decisions: macros, conditional groups and
// the #define being read. The scanner (scanner.l) recognises the directive
// lines and switches its modes and input sources; it asks this module what to
// do at each directive.
#pragma once
#include <cstddef>
#include <cstdint>

struct compilation;
struct symbol_table;

// The scanner's modes; each has an exclusive start condition in scanner.l.
enum scanner_mode {
    MODE_NORMAL,
    MODE_STRING,
    MODE_DEFINE_NAME,
    MODE_DEFINE_BODY,
    MODE_IFDEF_NAME,
    MODE_IFNDEF_NAME,
    MODE_SKIP,
    MODE_INCLUDE_NAME,
    MODE_INCLUDE_END,
};

// Longest text a token, a string, a define text or a name may hold.
constexpr size_t max_text_length = 1023;

// The preprocessor's state for one compile (a record of the compilation).
struct preprocessor_state {
    // Open #ifdef/#ifndef groups, used or left out; wide enough never to wrap.
    int64_t if_depth = 0;
    // The if_depth of the group whose text is being left out.
    int64_t skip_depth = 0;
    // The name of the #define being read.
    char define_name[max_text_length + 1] = {};
    // Macro replacements and includes write trace lines (the run's -t).
    bool tracing = false;
};

// The text of the macro `name`, or null when the name is not a macro.
const char* macro_text(symbol_table& symbols, const char* name);
// Writes the trace line of one macro replacement at the scanner's position
// when tracing is on.
void trace_macro_replacement(const compilation& unit, const char* shown_name, const char* text);
// Writes the trace line of one include at the scanner's position when tracing is on.
void trace_include(const compilation& unit, const char* name);

// #ifdef (`when_defined`) or #ifndef NAME in used text: opens a group and
// returns true when its text is to be left out.
bool open_group(preprocessor_state& state, symbol_table& symbols, const char* name, bool when_defined);
// #ifdef or #ifndef inside left-out text: counts the nested group.
void open_left_out_group(preprocessor_state& state);
// #else in used text: the rest of the group is left out (error 23, at the
// scanner's position, outside any group).
void else_in_used_text(compilation& unit);
// #else in left-out text: true when the group's text is used again.
bool else_in_left_out_text(const preprocessor_state& state);
// #endif in used text: closes the group (error 24, at the scanner's
// position, outside any group).
void endif_in_used_text(compilation& unit);
// #endif in left-out text: closes the group; true when used text resumes.
bool endif_in_left_out_text(preprocessor_state& state);
// At the end of all input: error 22 while a group is still open.
void check_groups_closed(const compilation& unit);

// Remembers the name of the #define being read (at most max_text_length characters).
void begin_define(preprocessor_state& state, const char* name, size_t length);
// Cuts a define body down to the macro's text, in place; null when a quoted
// part has no closing quote.
char* define_text_of_body(char* body);
// Enters the #define being read with `text` in the symbols of `unit`, or
// warns (at the scanner's position) why it does not.
void finish_define(compilation& unit, const char* text);
