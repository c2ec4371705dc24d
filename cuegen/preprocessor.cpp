// Macros, conditional groups and #define handling for the scanner.
#include "preprocessor.h"

#include <cstdint>
#include <cstring>

#include "compilation.h"
#include "diagnostics.h"
#include "scanner.h"
#include "symbols.h"
#include "syntax_tree.h"

namespace {

// The symbol of `name` when it is a macro (a global symbol defined by a string).
symbol* macro_symbol(symbol_table& symbols, const char* name) {
    symbol* entry = lookup_symbol(symbols, nullptr, name);
    if (entry && entry->definition && entry->definition->kind == NODE_STRING) return entry;
    return nullptr;
}

// White space that a define text loses at both ends.
bool is_define_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// Null means that the name is no macro, while a macro without text gives an empty string, so
// callers can tell the two apart.
const char* macro_text(symbol_table& symbols, const char* name) {
    symbol* entry = macro_symbol(symbols, name);
    if (!entry) return nullptr;
    return entry->definition->text ? entry->definition->text : "";
}

void trace_macro_replacement(const compilation& unit, const char* shown_name, const char* text) {
    const source_position& at = unit.scanner.position;
    if (unit.preprocessor.tracing)
        trace_message("%s:%ld: %s -> %s\n", at.file_name, static_cast<long>(at.line), shown_name, text);
}

void trace_include(const compilation& unit, const char* name) {
    const source_position& at = unit.scanner.position;
    if (unit.preprocessor.tracing)
        trace_message("%s:%ld: Including file \"%s\"\n", at.file_name, static_cast<long>(at.line), name);
}

// Returns true when the group's text is to be left out. skip_depth then records the depth of this
// group, so that only its own else or endif ends the skipping: a failing group inside one open
// group sets both depths to 2.
bool open_group(preprocessor_state& state, symbol_table& symbols, const char* name, bool when_defined) {
    ++state.if_depth;
    bool left_out = (macro_symbol(symbols, name) != nullptr) != when_defined;
    if (left_out) state.skip_depth = state.if_depth;
    return left_out;
}

// Groups nested in left-out text are only counted. Their condition is not looked up and skip_depth
// stays with the outer group.
void open_left_out_group(preprocessor_state& state) { ++state.if_depth; }

void else_in_used_text(compilation& unit) {
    preprocessor_state& state = unit.preprocessor;
    if (state.if_depth == 0) {
        show_error_context(unit.scanner);
        fatal_error(ERR_UNEXPECTED_ELSE, unit.scanner.position.file_name, unit.scanner.position.line);
    }
    // The part before the else was used, so the rest of this group is left out up to its endif.
    state.skip_depth = state.if_depth;
}

// An else of a nested group has a greater depth and does not resume the text.
bool else_in_left_out_text(const preprocessor_state& state) { return state.if_depth == state.skip_depth; }

void endif_in_used_text(compilation& unit) {
    preprocessor_state& state = unit.preprocessor;
    if (state.if_depth == 0) {
        show_error_context(unit.scanner);
        fatal_error(ERR_UNEXPECTED_ENDIF, unit.scanner.position.file_name, unit.scanner.position.line);
    }
    --state.if_depth;
}

bool endif_in_left_out_text(preprocessor_state& state) {
    // Compared before the depth drops. With skip_depth 2 and if_depth 3, the first endif returns
    // false and leaves 2, the next returns true and leaves 1.
    bool resumes = state.if_depth == state.skip_depth;
    --state.if_depth;
    return resumes;
}

void check_groups_closed(const compilation& unit) {
    if (unit.preprocessor.if_depth != 0)
        fatal_error(ERR_MISSING_ENDIF, unit.scanner.position.file_name, unit.scanner.position.line);
}

// Keeps the name until finish_define uses it. The source needs no terminator, longer names are cut
// to max_text_length, and the buffer needs one byte more than that.
void begin_define(preprocessor_state& state, const char* name, size_t length) {
    if (length > max_text_length) length = max_text_length;
    std::memcpy(state.define_name, name, length);
    state.define_name[length] = '\0';
}

// Trims the body in place and returns a pointer into it, so the buffer must be writable and
// outlive the result. Null means a quote was not closed.
char* define_text_of_body(char* body) {
    while (is_define_space(*body)) ++body;
    char* end = body;
    while (*end) {
        if (*end == '"') {
            // Jumps over quoted text so that slashes inside it do not start a comment: "a//b" x //
            // note becomes "a//b" x.
            char* close = std::strchr(end + 1, '"');
            if (!close) return nullptr;
            end = close + 1;
        } else if (end[0] == '/' && end[1] == '/') {
            break;
        } else {
            ++end;
        }
    }
    while (end > body && is_define_space(end[-1])) --end;
    *end = '\0';
    return body;
}

void finish_define(compilation& unit, const char* text) {
    const char* name = unit.preprocessor.define_name;
    const source_position& at = unit.scanner.position;
    symbol* entry = lookup_symbol(unit.symbols, nullptr, name);
    if (!entry) {
        entry = insert_symbol(unit.symbols, unit.tree, nullptr, name);
    } else if (entry->definition && entry->definition->kind == NODE_STRING) {
        // A nonzero value marks a macro that a define in the script cannot replace: the old text
        // stays and only a warning is given.
        if (entry->value != 0) {
            report_warning(WARN_DEFINE_IGNORED, at.file_name, at.line, name);
            return;
        }
        report_warning(WARN_REDEFINED_DEFINE, at.file_name, at.line, name);
    }
    entry->definition = make_text_node(unit.tree, at, NODE_STRING, text);
    // Zero keeps the macro open to a later redefinition, which replaces the text with a warning.
    entry->value = 0;
}
