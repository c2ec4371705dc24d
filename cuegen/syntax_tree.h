// Syntax-tree nodes, their constructor and list operations, the database dump.
#pragma once
#include <cstdint>

#include "codegen_cache.h"

struct symbol;

// The kinds are numbered in the order of node_kinds.def.
enum node_kind : uint32_t {
#define SV_NODE_KIND(name, display, text, statement, format, trace) NODE_##name,
#include "node_kinds.def"
#undef SV_NODE_KIND
};
constexpr uint32_t NODE_KIND_COUNT = 0
#define SV_NODE_KIND(name, display, text, statement, format, trace) +1
#include "node_kinds.def"
#undef SV_NODE_KIND
    ;

struct list_table;

struct syntax_node {
    const char* file_name;  // shared, not owned
    char* text;             // owned copy, or null
    syntax_node* operand1;
    syntax_node* operand2;
    syntax_node* operand3;
    syntax_node* next;
    // On the first node of a list built by append_node: a node of the list
    // at or before its end (the end when the list was last appended to), so
    // that appending does not walk the list again.
    syntax_node* last;
    // On a list definition: its elements by index, made by list_elements_of
    // when the list is first indexed or measured.
    list_table* elements;
    // The generator's own memory of this node. (Placed before the numbers,
    // which then fill the end of its last word: a node stays 112 bytes.)
    [[no_unique_address]] node_cache cache;
    int32_t line;
    node_kind kind;
    int32_t value;
};
static_assert(sizeof(syntax_node) <= 112, "a node stays within 112 bytes");

// Display name of a kind as the dump prints it.
const char* node_kind_name(uint32_t kind);

// Returns a node with every field empty; error 2 when memory is exhausted.
syntax_node* allocate_node();
// Returns a copy of `text` that lives until the program ends (or the state is reset).
char* duplicate_text(const char* text);
// Makes a node stamped with the scanner's current position.
//   text kinds:     make_text_node(kind, text, operand1, operand2)
//   constant:       make_constant_node(value)
//   operand kinds:  make_node(kind, operand1, operand2, operand3)
syntax_node* make_node(node_kind kind, syntax_node* operand1 = nullptr, syntax_node* operand2 = nullptr,
                       syntax_node* operand3 = nullptr);
syntax_node* make_text_node(node_kind kind, const char* text, syntax_node* operand1 = nullptr,
                            syntax_node* operand2 = nullptr);
syntax_node* make_constant_node(int32_t value);
// Links `node` (possibly a chain) after the last node of `list`; returns the
// list. Appending to the same list costs O(1) amortised: the first node
// remembers how far the list reached.
syntax_node* append_node(syntax_node* list, syntax_node* node);
// The elements of a list definition (the chain under operand1) by index.
struct list_elements {
    syntax_node* const* items;
    uint64_t count;
};
// The table is made on the first call for a definition (error 2 when memory
// is exhausted) and kept with the tree, so later calls cost O(1).
list_elements list_elements_of(syntax_node* definition);
// Prints the tree through trace_message as the script database.
void dump_script_database(syntax_node* list);

// Frees every node and text (used only when the process-wide state is reset).
void syntax_tree_reset();
