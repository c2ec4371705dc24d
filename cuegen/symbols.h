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

enum symbol_kind {
    SYMBOL_VARIABLE,
    SYMBOL_STRING,
    SYMBOL_SEQUENCE,
    SYMBOL_LIST,
};

constexpr const char* playlist_scope = "0";

symbol_kind kind_of_symbol(const symbol* entry);
// The byte sum of a key modulo 256. (Names that differ only in the order of
// their characters share it, so the table spreads keys by a stronger hash.)
unsigned symbol_hash(const char* key);
symbol* lookup_symbol(const char* scope, const char* name);
symbol* insert_symbol(const char* scope, const char* name);
void declare_symbols(const char* scope, syntax_node* list);
const char* string_argument(const char* scope, syntax_node* node);

void symbols_reset();
