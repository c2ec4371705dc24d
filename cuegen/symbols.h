// The symbol table: one hash table of scoped names.
#pragma once
#include <cstdint>

struct syntax_node;

struct symbol {
    char* key;              // "scope.name"
    int32_t value;          // variable value, or the macro mark (1: command line, 0: #define)
    syntax_node* definition;
    symbol* bucket_next;
};

constexpr const char* playlist_scope = "0";

symbol* lookup_symbol(const char* scope, const char* name);
symbol* insert_symbol(const char* scope, const char* name);
void declare_symbols(const char* scope, syntax_node* list);
const char* string_argument(const char* scope, syntax_node* node);

void symbols_reset();
