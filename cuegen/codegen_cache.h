// What the generator remembers on each syntax node between evaluations of
// it. The tree only holds it; the generator alone reads and writes it.
#pragma once
#include <cstdint>

struct compilation;
struct symbol;
struct syntax_node;

// An expression evaluator and a statement executor of the untraced forms,
// run in the compilation that holds the node.
using node_evaluator = int32_t (*)(compilation& unit, const char* scope, syntax_node* node);
using node_executor = void (*)(compilation& unit, const char* scope, syntax_node* node);

struct node_cache {
    // The symbol this node's name resolved to. Symbols are never removed, so
    // a hit stays valid in the symbol's own scope; `from_global` marks a hit
    // found by falling back to the globals (see cached_symbol).
    symbol* entry = nullptr;
    // The number of the evaluator (on an expression) or executor (on a
    // statement) picked for this node when it first ran without tracing, in
    // the generator's tables of forms; 0 until then. (A number, not a
    // pointer, keeps a node within 64 bytes.)
    uint16_t form = 0;
    bool from_global = false;
};
