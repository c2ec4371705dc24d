// The symbol table: one hash table of scoped names.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct syntax_node;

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

symbol* lookup_symbol(const char* scope, const char* name);
symbol* insert_symbol(const char* scope, const char* name);
void declare_symbols(const char* scope, syntax_node* list);
const char* string_argument(const char* scope, syntax_node* node);

