// The generator's trace lines.
#include "codegen_trace.h"

#include <string>

#include "chip_commands.h"
#include "diagnostics.h"
#include "node_kinds.h"

namespace {

// The file name of a node for trace lines (never null).
const char* where(const tree_arena& tree, const syntax_node* node) {
    // A missing file name becomes an empty string because the result is passed to a %s conversion,
    // which needs a valid pointer.
    return node_file_name(tree, node) ? node_file_name(tree, node) : "";
}

// The cast matches %ld: a printf-style argument list does not convert an argument to the type its
// format expects.
long line_of(const syntax_node* node) { return static_cast<long>(node->line); }

}  // namespace

void trace_read(const tree_arena& tree, const syntax_node* node, int32_t value) {
    trace_message("%s:%ld: %s -> %ld\n", where(tree, node), line_of(node), node->text, static_cast<long>(value));
}

// With x at 5, x++ has shown 5 and stored 6 and prints "x++ -> 5, 6 -> x"; ++x has 6 for both and
// prints "++x -> 6, 6 -> x".
void trace_update(const tree_arena& tree, const syntax_node* node, int32_t shown, int32_t stored) {
    const char* format = "";
    switch (node->kind) {
    case NODE_POST_INCREMENT: format = "%s:%ld: %s++ -> %ld, %ld -> %s\n"; break;
    case NODE_POST_DECREMENT: format = "%s:%ld: %s-- -> %ld, %ld -> %s\n"; break;
    case NODE_PRE_INCREMENT: format = "%s:%ld: ++%s -> %ld, %ld -> %s\n"; break;
    default: format = "%s:%ld: --%s -> %ld, %ld -> %s\n"; break;
    }
    // One argument list serves all four formats, so each must keep the same conversions in the
    // same order, with the name at both ends.
    trace_message(format, where(tree, node), line_of(node), node->text, static_cast<long>(shown),
                  static_cast<long>(stored), node->text);
}

void trace_unary(const tree_arena& tree, const syntax_node* node, int32_t value, int32_t result) {
    // Indexed by the kind's distance from NODE_UNARY_PLUS, so the unary kinds must stay
    // consecutive and in this order; no range check guards the lookup.
    static const char operators[] = "+-!~";
    trace_message("%s:%ld: %c%ld -> %ld\n", where(tree, node), line_of(node), operators[node->kind - NODE_UNARY_PLUS],
                  static_cast<long>(value), static_cast<long>(result));
}

void trace_binary(const tree_arena& tree, const syntax_node* node, int32_t left, int32_t right, int32_t result) {
    // The order must follow the node kinds from NODE_MULTIPLY to NODE_LOGICAL_OR, as in
    // binary_result. NODE_ADD is three past NODE_MULTIPLY, so 2 and 3 print as "(2 + 3) -> 5".
    static const char* const operators[] = {"*", "/", "%", "+", "-", "<", ">", "<=",
                                            ">=", "==", "!=", "&", "^", "|", "&&", "||"};
    trace_message("%s:%ld: (%ld %s %ld) -> %ld\n", where(tree, node), line_of(node), static_cast<long>(left),
                  operators[node->kind - NODE_MULTIPLY], static_cast<long>(right), static_cast<long>(result));
}

void trace_list_element(const tree_arena& tree, const syntax_node* node, int32_t index, int32_t value) {
    trace_message("%s:%ld: %s[%ld] -> %ld\n", where(tree, node), line_of(node), node->text, static_cast<long>(index),
                  static_cast<long>(value));
}

void trace_list_length(const tree_arena& tree, const syntax_node* node, int32_t count) {
    trace_message("%s:%ld: length(%s) -> %ld\n", where(tree, node), line_of(node), node->text,
                  static_cast<long>(count));
}

void trace_assign(const tree_arena& tree, const syntax_node* node, int32_t value) {
    trace_message("%s:%ld: %ld -> %s\n", where(tree, node), line_of(node), static_cast<long>(value), node->text);
}

void trace_condition(const tree_arena& tree, const syntax_node* node, int32_t value) {
    // Every kind other than NODE_WHILE is printed as "if".
    trace_message("%s:%ld: %s(%d)\n", where(tree, node), line_of(node), node->kind == NODE_WHILE ? "while" : "if",
                  value);
}

void trace_else(const tree_arena& tree, const syntax_node* node) {
    trace_message("%s:%ld: else\n", where(tree, node), line_of(node));
}

void trace_abort(const tree_arena& tree, const syntax_node* node) {
    trace_message("%s:%ld: abort;\n", where(tree, node), line_of(node));
}

// The text goes in as a %s argument, so a percent sign in it is printed as it stands.
void trace_call(const tree_arena& tree, const syntax_node* node, const char* call_text) {
    trace_message("%s:%ld: Calling %s\n", where(tree, node), line_of(node), call_text);
}

// The kind's row decides how many operands are read, so the array must hold at least that many; a
// row without a format reads none, and the array is then not touched. Operands 3 and 7 print as
// "(3,7)" after the trace word.
void trace_command(const char* file_name, long line, node_kind kind, const int32_t* operands) {
    const node_kind_row& row = node_kind_info(kind);
    std::string text = row.trace_word ? row.trace_word : "";
    const int count = row.format ? row.format->operand_count : 0;
    for (int i = 0; i < count; ++i) {
        text += i == 0 ? '(' : ',';
        text += std::to_string(operands[i]);
    }
    // The loop opens the parenthesis with its first operand, so a command without operands gets
    // neither.
    if (count > 0) text += ')';
    trace_message("%s:%ld: %s;\n", file_name ? file_name : "", line, text.c_str());
}

void trace_sound(const tree_arena& tree, const syntax_node* node, const char* file_name, int32_t gain) {
    trace_message("%s:%ld: %s(\"%s\",%d);\n", where(tree, node), line_of(node), node_kind_info(node->kind).trace_word,
                  file_name, gain);
}

// Leaves the line open: the tracks follow, then trace_midi_end closes it. Anything else traced in
// between lands inside this line.
void trace_midi_begin(const tree_arena& tree, const syntax_node* node, const char* file_name) {
    trace_message("%s:%ld: playMIDI(\"%s\"", where(tree, node), line_of(node), file_name);
}

void trace_midi_track(int32_t track) { trace_message(",%ld", static_cast<long>(track)); }

void trace_midi_end() { trace_message(");\n"); }
