// The symbol table: one hash table of scoped names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct syntax_node;
struct tree_arena;

struct symbol {
    char* key;              // "scope.name"
    const char* scope;      // the scope as given when the symbol was made
    int32_t value;          // variable value, or the macro mark (1: command line, 0: #define)
    syntax_node* definition;
    symbol* bucket_next;
};

// The symbol table of one compile (a record of the compilation): chains of
// scoped names, newest first, in a bucket array that doubles as the table
// fills so that a chain stays short however many names a script makes.
struct symbol_table {
    std::vector<symbol*> buckets;
    std::vector<std::unique_ptr<symbol>> all_symbols;  // oldest first
    std::string key_buffer;                            // the key being looked up
};

constexpr const char* playlist_scope = "0";

// The symbol of `name` in `scope` (null: the global scope), or null.
symbol* lookup_symbol(symbol_table& table, const char* scope, const char* name);
// Makes a symbol of `name` in `scope`; its key text lives in `texts`.
symbol* insert_symbol(symbol_table& table, tree_arena& texts, const char* scope, const char* name);
// Enters the sequence and list definitions of `list` (error 4 for a name defined twice).
void declare_symbols(symbol_table& table, tree_arena& tree, const char* scope, syntax_node* list);
// The text of a string node, or of the string a name stands for in `scope`; else null.
const char* string_argument(symbol_table& table, const char* scope, syntax_node* node);

