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

const char* macro_text(symbol_table& symbols, const char* name) {
    symbol* entry = macro_symbol(symbols, name);
    if (!entry) return nullptr;
    return entry->definition->text ? entry->definition->text : "";
}

void trace_macro_replacement(const preprocessor_state& state, const char* shown_name, const char* text) {
    if (state.tracing)
        trace_message("%s:%ld: %s -> %s\n", current_file_name, static_cast<long>(current_line), shown_name, text);
}

void trace_include(const preprocessor_state& state, const char* name) {
    if (state.tracing)
        trace_message("%s:%ld: Including file \"%s\"\n", current_file_name, static_cast<long>(current_line), name);
}

bool open_group(preprocessor_state& state, symbol_table& symbols, const char* name, bool when_defined) {
    ++state.if_depth;
    bool left_out = (macro_symbol(symbols, name) != nullptr) != when_defined;
    if (left_out) state.skip_depth = state.if_depth;
    return left_out;
}

void open_left_out_group(preprocessor_state& state) { ++state.if_depth; }

void else_in_used_text(preprocessor_state& state) {
    if (state.if_depth == 0) {
        show_error_context();
        fatal_error(ERR_UNEXPECTED_ELSE, current_file_name, current_line);
    }
    state.skip_depth = state.if_depth;
}

bool else_in_left_out_text(const preprocessor_state& state) { return state.if_depth == state.skip_depth; }

void endif_in_used_text(preprocessor_state& state) {
    if (state.if_depth == 0) {
        show_error_context();
        fatal_error(ERR_UNEXPECTED_ENDIF, current_file_name, current_line);
    }
    --state.if_depth;
}

bool endif_in_left_out_text(preprocessor_state& state) {
    bool resumes = state.if_depth == state.skip_depth;
    --state.if_depth;
    return resumes;
}

void check_groups_closed(const preprocessor_state& state) {
    if (state.if_depth != 0) fatal_error(ERR_MISSING_ENDIF, current_file_name, current_line);
}

void begin_define(preprocessor_state& state, const char* name, size_t length) {
    if (length > max_text_length) length = max_text_length;
    std::memcpy(state.define_name, name, length);
    state.define_name[length] = '\0';
}

char* define_text_of_body(char* body) {
    while (is_define_space(*body)) ++body;
    char* end = body;
    while (*end) {
        if (*end == '"') {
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
    symbol* entry = lookup_symbol(unit.symbols, nullptr, name);
    if (!entry) {
        entry = insert_symbol(unit.symbols, unit.tree, nullptr, name);
    } else if (entry->definition && entry->definition->kind == NODE_STRING) {
        if (entry->value != 0) {
            report_warning(WARN_DEFINE_IGNORED, current_file_name, current_line, name);
            return;
        }
        report_warning(WARN_REDEFINED_DEFINE, current_file_name, current_line, name);
    }
    entry->definition = make_text_node(unit.tree, NODE_STRING, text);
    entry->value = 0;
}

// ---- the scanner's calls, in the compilation being scanned ----

const char* macro_text(const char* name) { return macro_text(scanned_compilation->symbols, name); }
void trace_macro_replacement(const char* shown_name, const char* text) {
    trace_macro_replacement(scanned_compilation->preprocessor, shown_name, text);
}
void trace_include(const char* name) { trace_include(scanned_compilation->preprocessor, name); }
bool open_group(const char* name, bool when_defined) {
    return open_group(scanned_compilation->preprocessor, scanned_compilation->symbols, name, when_defined);
}
void open_left_out_group() { open_left_out_group(scanned_compilation->preprocessor); }
void else_in_used_text() { else_in_used_text(scanned_compilation->preprocessor); }
bool else_in_left_out_text() { return else_in_left_out_text(scanned_compilation->preprocessor); }
void endif_in_used_text() { endif_in_used_text(scanned_compilation->preprocessor); }
bool endif_in_left_out_text() { return endif_in_left_out_text(scanned_compilation->preprocessor); }
void check_groups_closed() { check_groups_closed(scanned_compilation->preprocessor); }
void begin_define(const char* name, size_t length) { begin_define(scanned_compilation->preprocessor, name, length); }
void finish_define(const char* text) { finish_define(*scanned_compilation, text); }
