// What the generator's two files share: the compilation they run in, name resolution
// through the node caches, the arithmetic, and the entry points of the
// specialised (untraced) forms in codegen_fast.cpp. Internal to the generator.
#pragma once
#include <cstdint>
#include <vector>

#include "compilation.h"
#include "diagnostics.h"
#include "symbols.h"
#include "syntax_tree.h"

// Errors at a node's position (kept out of line so the recursive frames stay small).
[[noreturn, gnu::cold, gnu::noinline]] void node_error(compilation& c, int code, const syntax_node* node);
[[noreturn, gnu::cold, gnu::noinline]] void node_error(compilation& c, int code, const syntax_node* node,
                                                       const char* text);

// The symbol cached on `node` for `scope`, when it is still the right one.
// Symbols are never removed, so a hit stays valid in the scope the symbol
// belongs to. A hit found by falling back to the global scope stays valid
// only while no variable or parameter has been created under the name of a
// global (the globals, sequences and lists, are all declared before the
// first variable is made; a global variable made later ends such hits too).
inline symbol* cached_symbol(compilation& c, const syntax_node* node, const char* scope, bool global_fallback) {
    symbol* entry = node->cache.entry;
    if (!entry) return nullptr;
    if (!node->cache.from_global) return entry->scope == scope ? entry : nullptr;
    return global_fallback && !c.generator.global_hits_shadowed ? entry : nullptr;
}

// The variable cached on `node` when it was found in `scope` itself (the
// common case inside loops), or none.
inline symbol* cached_variable(compilation& c, const syntax_node* node, const char* scope) {
    symbol* entry = cached_symbol(c, node, scope, false);
    return entry && !entry->definition ? entry : nullptr;
}

// The variable a name stands for: error 3 when missing, 38 when not a variable.
[[gnu::noinline]] symbol* variable_symbol(compilation& c, syntax_node* node, const char* scope);

// The variable a name stands for, taken straight from the node's cache when
// that holds it (the common case inside loops), else as variable_symbol finds it.
inline symbol* variable_of(compilation& c, syntax_node* node, const char* scope) {
    symbol* entry = cached_variable(c, node, scope);
    return entry ? entry : variable_symbol(c, node, scope);
}

// The symbol an assignment stores into; created (as 0) when the name is new.
[[gnu::noinline]] symbol* assignment_target(compilation& c, const char* scope, syntax_node* node);

// The symbol an assignment stores into, from the node's cache when that holds it.
inline symbol* assigned_symbol(compilation& c, const char* scope, syntax_node* node) {
    symbol* entry = cached_variable(c, node, scope);
    return entry ? entry : assignment_target(c, scope, node);
}

// Wrapping 32-bit arithmetic on the two operand values. (Always inlined:
// in the specialised forms `kind` is a constant and the switch folds away.)
[[gnu::always_inline]] inline int32_t binary_result(node_kind kind, int32_t a, int32_t b) {
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    switch (kind) {
    case NODE_MULTIPLY: return static_cast<int32_t>(ua * ub);
    case NODE_DIVIDE: return b == -1 ? static_cast<int32_t>(0u - ua) : a / b;  // INT_MIN / -1 wraps
    case NODE_MODULUS: return b == -1 ? 0 : a % b;
    case NODE_ADD: return static_cast<int32_t>(ua + ub);
    case NODE_SUBTRACT: return static_cast<int32_t>(ua - ub);
    case NODE_LESS_THAN: return a < b;
    case NODE_GREATER_THAN: return a > b;
    case NODE_LESS_THAN_OR_EQUAL: return a <= b;
    case NODE_GREATER_THAN_OR_EQUAL: return a >= b;
    case NODE_EQUAL: return a == b;
    case NODE_NOT_EQUAL: return a != b;
    case NODE_BITWISE_AND: return static_cast<int32_t>(ua & ub);
    case NODE_BITWISE_XOR: return static_cast<int32_t>(ua ^ ub);
    case NODE_BITWISE_OR: return static_cast<int32_t>(ua | ub);
    case NODE_LOGICAL_AND: return a != 0 && b != 0;
    default: return a != 0 || b != 0;  // NODE_LOGICAL_OR
    }
}

// The operator's result at `node`: error 7 for a division or remainder by zero.
[[gnu::always_inline]] inline int32_t operator_result(compilation& c, const syntax_node* node, node_kind kind,
                                                      int32_t left, int32_t right) {
    if (right == 0 && (kind == NODE_DIVIDE || kind == NODE_MODULUS)) node_error(c, ERR_DIVISION_BY_ZERO, node);
    return binary_result(kind, left, right);
}

// True for the kinds of the two-operand operators (numbered from
// NODE_MULTIPLY to NODE_LOGICAL_OR, in the order of binary_result).
inline bool is_binary(node_kind kind) { return kind >= NODE_MULTIPLY && kind <= NODE_LOGICAL_OR; }

// The generic forms: an expression's value, one statement (untraced).
int32_t evaluate_generic(compilation& c, const char* scope, syntax_node* node);
void execute_statement_generic(compilation& c, const char* scope, syntax_node* node);

// The specialised forms (codegen_fast.cpp): an expression's value through
// the evaluator picked for it on first use; the executors of a statement
// list and of its nested lists, picked the first time the list runs.
int32_t fast_value(compilation& c, const char* scope, syntax_node* node);
void prepare_statements(syntax_node* list);
// The tables of forms that node caches number (entry 0 is never called).
extern const node_evaluator* const evaluator_forms;
extern const node_executor* const executor_forms;

// Evaluates an expression whose evaluator has been picked.
inline int32_t run_evaluator(compilation& c, const char* scope, syntax_node* node) {
    return evaluator_forms[node->cache.form](c, scope, node);
}

// The while loop, the one body every form of it shares: runs `body()` while
// `condition()` (which traces, in traced runs) gives a nonzero value.
template <typename Condition, typename Body>
[[gnu::always_inline]] inline void run_loop(Condition condition, Body body) {
    while (condition() != 0) body();
}

// Runs the statements of a prepared list (the caller keeps the block depth).
inline void run_prepared(compilation& c, const char* scope, syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) executor_forms[node->cache.form](c, scope, node);
}
