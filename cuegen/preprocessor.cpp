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

preprocessor_state& groups() { return current_compilation.preprocessor; }

bool tracing() { return groups().tracing; }

// The symbol of `name` when it is a macro (a global symbol defined by a string).
symbol* macro_symbol(const char* name) {
    symbol* entry = lookup_symbol(nullptr, name);
    if (entry && entry->definition && entry->definition->kind == NODE_STRING) return entry;
    return nullptr;
}

// White space that a define text loses at both ends.
bool is_define_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

const char* macro_text(const char* name) {
    symbol* entry = macro_symbol(name);
    if (!entry) return nullptr;
    return entry->definition->text ? entry->definition->text : "";
}

void trace_macro_replacement(const char* shown_name, const char* text) {
    if (tracing()) trace_message("%s:%ld: %s -> %s\n", current_file_name, static_cast<long>(current_line), shown_name, text);
}

void trace_include(const char* name) {
    if (tracing()) trace_message("%s:%ld: Including file \"%s\"\n", current_file_name, static_cast<long>(current_line), name);
}

bool open_group(const char* name, bool when_defined) {
    ++groups().if_depth;
    bool left_out = (macro_symbol(name) != nullptr) != when_defined;
    if (left_out) groups().skip_depth = groups().if_depth;
    return left_out;
}

void open_left_out_group() { ++groups().if_depth; }

void else_in_used_text() {
    if (groups().if_depth == 0) {
        show_error_context();
        fatal_error(ERR_UNEXPECTED_ELSE, current_file_name, current_line);
    }
    groups().skip_depth = groups().if_depth;
}

bool else_in_left_out_text() { return groups().if_depth == groups().skip_depth; }

void endif_in_used_text() {
    if (groups().if_depth == 0) {
        show_error_context();
        fatal_error(ERR_UNEXPECTED_ENDIF, current_file_name, current_line);
    }
    --groups().if_depth;
}

bool endif_in_left_out_text() {
    bool resumes = groups().if_depth == groups().skip_depth;
    --groups().if_depth;
    return resumes;
}

void check_groups_closed() {
    if (groups().if_depth != 0) fatal_error(ERR_MISSING_ENDIF, current_file_name, current_line);
}

void begin_define(const char* name, size_t length) {
    if (length > max_text_length) length = max_text_length;
    std::memcpy(groups().define_name, name, length);
    groups().define_name[length] = '\0';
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

void finish_define(const char* text) {
    symbol* entry = lookup_symbol(nullptr, groups().define_name);
    if (!entry) {
        entry = insert_symbol(nullptr, groups().define_name);
    } else if (entry->definition && entry->definition->kind == NODE_STRING) {
        if (entry->value != 0) {
            report_warning(WARN_DEFINE_IGNORED, current_file_name, current_line, groups().define_name);
            return;
        }
        report_warning(WARN_REDEFINED_DEFINE, current_file_name, current_line, groups().define_name);
    }
    entry->definition = make_text_node(NODE_STRING, text);
    entry->value = 0;
}

