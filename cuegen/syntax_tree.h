// Syntax-tree nodes, their constructor and list operations, the database dump.
#pragma once
#include <cstdint>

#include "codegen_cache.h"

struct symbol;

enum node_kind : uint32_t {
    NODE_STRING = 0,
    NODE_IDENTIFIER = 1,
    NODE_CONSTANT = 2,
    NODE_LIST_REFERENCE = 3,
    NODE_POST_INCREMENT = 4,
    NODE_POST_DECREMENT = 5,
    NODE_UNARY_PLUS = 6,
    NODE_UNARY_MINUS = 7,
    NODE_UNARY_NOT = 8,
    NODE_UNARY_COMPLEMENT = 9,
    NODE_MULTIPLY = 10,
    NODE_DIVIDE = 11,
    NODE_MODULUS = 12,
    NODE_ADD = 13,
    NODE_SUBTRACT = 14,
    NODE_LESS_THAN = 15,
    NODE_GREATER_THAN = 16,
    NODE_LESS_THAN_OR_EQUAL = 17,
    NODE_GREATER_THAN_OR_EQUAL = 18,
    NODE_EQUAL = 19,
    NODE_NOT_EQUAL = 20,
    NODE_BITWISE_AND = 21,
    NODE_BITWISE_XOR = 22,
    NODE_BITWISE_OR = 23,
    NODE_LOGICAL_AND = 24,
    NODE_LOGICAL_OR = 25,
    NODE_PROJECT_DEFINITION = 26,
    NODE_WHILE = 27,
    NODE_ASSIGN = 28,
    NODE_RESET = 29,
    NODE_STOP = 30,
    NODE_SETDURATION = 31,
    NODE_PLAYTONE = 32,
    NODE_MUTE = 33,
    NODE_UNMUTE = 34,
    NODE_SETVOLUME = 35,
    NODE_SETOUTPUTS = 36,
    NODE_SETCLOCK = 37,
    NODE_PLAYADPCM = 38,
    NODE_PLAYPCM = 39,
    NODE_INLINE = 40,
    NODE_SEQUENCE_DEFINITION = 41,
    NODE_SEQUENCE_CALL = 42,
    NODE_LIST_DEFINITION = 43,
    NODE_PRINT = 44,
    NODE_IF = 45,
    NODE_LENGTH = 46,
    NODE_PRE_INCREMENT = 47,
    NODE_PRE_DECREMENT = 48,
    NODE_IMAGESIZE = 49,
    NODE_MEMSIZE = 50,
    NODE_ADDRWIDTH = 51,
    NODE_ASSIGN_MEMSIZE = 52,
    NODE_ASSIGN_ADDRWIDTH = 53,
    NODE_EXPRESSION_STATEMENT = 54,
    NODE_PLAYMIDI = 55,
    NODE_ABORT = 56,
};
constexpr uint32_t NODE_KIND_COUNT = 57;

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
