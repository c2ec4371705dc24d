// Syntax-tree nodes, their constructor and list operations, the database dump.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codegen_cache.h"

struct symbol;

// The kinds are numbered in the order of node_kinds.def.
enum node_kind : uint8_t {
#define SV_NODE_KIND(name, display, text, statement, format, trace) NODE_##name,
#include "node_kinds.def"
#undef SV_NODE_KIND
};
constexpr uint32_t NODE_KIND_COUNT = 0
#define SV_NODE_KIND(name, display, text, statement, format, trace) +1
#include "node_kinds.def"
#undef SV_NODE_KIND
    ;

// Where a node was read: the file's name (null for none) and the line.
struct source_position {
    const char* file_name = nullptr;
    int32_t line = 0;
};

// The elements of a list definition by index (see list_elements_of).
struct list_table {
    std::vector<syntax_node*> items;
};

// A node is 64 bytes, so that a simple statement (a command node and its
// operand) costs two of them; what only a few kinds need lives outside:
// a list definition's table of elements in the arena, a list's end with the
// parser while the list is built, the file name in the arena's table.
struct syntax_node {
    char* text;  // owned copy, or null
    syntax_node* operand1;
    syntax_node* operand2;
    syntax_node* operand3;
    syntax_node* next;
    // The generator's own memory of this node. (Placed before the numbers,
    // which then fill the end of its last word.)
    [[no_unique_address]] node_cache cache;
    node_kind kind;
    int32_t line;
    // A constant's value; on a list definition, 1 + the index of its table
    // of elements in the arena once list_elements_of has made it.
    int32_t value;
    uint32_t file;  // index into the arena's file names: see node_file_name
};
static_assert(sizeof(syntax_node) <= 64, "a node stays within 64 bytes");

// The nodes and texts of one compile (a record of the compilation), held in
// blocks until the record ends. Node blocks double from 32 KiB up to the size
// of a huge page; from there on each block is one huge page (see
// large_buffer.h), so that a long script costs one page fault per 2 MiB of nodes.
struct tree_arena {
    struct node_block {
        uint8_t* bytes;
        size_t capacity;  // in bytes
    };
    std::vector<node_block> blocks;
    syntax_node* block_nodes = nullptr;  // the nodes of the newest block
    size_t nodes_in_block = 0;
    size_t nodes_used_in_block = 0;
    std::vector<std::unique_ptr<char[]>> text_pages;
    size_t text_used_in_block = 0;  // bytes used in the newest text page
    std::vector<std::unique_ptr<char[]>> large_texts;  // one allocation each
    std::vector<std::unique_ptr<list_table>> list_tables;
    // The file names nodes refer to by index; 0 stands for none. A name is
    // added each time the scanner's file changes between two nodes.
    std::vector<const char*> file_names{nullptr};
    const char* stamped_file_name = nullptr;  // the name of file_names.back()

    tree_arena() = default;
    tree_arena(const tree_arena&) = delete;
    tree_arena& operator=(const tree_arena&) = delete;
    ~tree_arena();  // frees the node blocks
};

// A list being built by the parser: its first and last nodes.
struct node_list {
    syntax_node* first;
    syntax_node* last;
};

// Display name of a kind as the dump prints it.
const char* node_kind_name(uint32_t kind);

// Returns a node with every field empty; error 2 when memory is exhausted.
syntax_node* allocate_node(tree_arena& tree);
// Returns a copy of `text` that lives as long as `tree`.
char* duplicate_text(tree_arena& tree, const char* text);
// Makes a node stamped with the position `at` (the parser passes the
// scanner's position).
//   text kinds:     make_text_node(tree, at, kind, text, operand1, operand2)
//   constant:       make_constant_node(tree, at, value)
//   operand kinds:  make_node(tree, at, kind, operand1, operand2, operand3)
syntax_node* make_node(tree_arena& tree, const source_position& at, node_kind kind, syntax_node* operand1 = nullptr,
                       syntax_node* operand2 = nullptr, syntax_node* operand3 = nullptr);
syntax_node* make_text_node(tree_arena& tree, const source_position& at, node_kind kind, const char* text,
                            syntax_node* operand1 = nullptr, syntax_node* operand2 = nullptr);
syntax_node* make_constant_node(tree_arena& tree, const source_position& at, int32_t value);
// The name of the file a node was read from, or null.
const char* node_file_name(const tree_arena& tree, const syntax_node* node);
// Sets the file a node counts as read from.
void set_node_file_name(tree_arena& tree, syntax_node* node, const char* file_name);
// A list of one node (none when `node` is null).
inline node_list list_of(syntax_node* node) { return {node, node}; }
// Links `node` (one node, or null for nothing) after the end of `list` in
// O(1); returns the longer list.
inline node_list extend_list(node_list list, syntax_node* node) {
    if (!node) return list;
    if (!list.first) return {node, node};
    list.last->next = node;
    return {list.first, node};
}
// The elements of a list definition (the chain under operand1) by index.
struct list_elements {
    syntax_node* const* items;
    uint64_t count;
};
// The table is made on the first call for a definition (make_list_elements;
// error 2 when memory is exhausted) and kept with the tree, so later calls
// cost O(1) and stay inline.
list_elements make_list_elements(tree_arena& tree, syntax_node* definition);
inline list_elements list_elements_of(tree_arena& tree, syntax_node* definition) {
    if (definition->value <= 0) return make_list_elements(tree, definition);
    const list_table& table = *tree.list_tables[static_cast<size_t>(definition->value) - 1];
    return {table.items.data(), table.items.size()};
}
// Prints the tree through trace_message as the script database.
void dump_script_database(const tree_arena& tree, syntax_node* list);

