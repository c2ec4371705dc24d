// The symbol table: 256 buckets of scoped names, newest first.
#include "symbols.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "syntax_tree.h"

namespace {

constexpr unsigned bucket_count = 256;

symbol* buckets[bucket_count];
std::vector<std::unique_ptr<symbol>> all_symbols;
std::string key_buffer;

// Builds "scope.name" into the shared key buffer.
const std::string& build_key(const char* scope, const char* name) {
    key_buffer.assign(scope ? scope : "");
    key_buffer += '.';
    key_buffer += name;
    return key_buffer;
}

}  // namespace

symbol_kind kind_of_symbol(const symbol* entry) {
    if (!entry->definition) return SYMBOL_VARIABLE;
    switch (entry->definition->kind) {
    case NODE_STRING: return SYMBOL_STRING;
    case NODE_SEQUENCE_DEFINITION: return SYMBOL_SEQUENCE;
    default: return SYMBOL_LIST;
    }
}

unsigned symbol_hash(const char* key) {
    unsigned sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p) sum += *p;
    return sum % bucket_count;
}

symbol* lookup_symbol(const char* scope, const char* name) {
    if (!name) return nullptr;
    const std::string& key = build_key(scope, name);
    for (symbol* entry = buckets[symbol_hash(key.c_str())]; entry; entry = entry->bucket_next)
        if (key == entry->key) return entry;
    return nullptr;
}

symbol* insert_symbol(const char* scope, const char* name) {
    if (!name) return nullptr;
    const std::string& key = build_key(scope, name);
    symbol* entry = new (std::nothrow) symbol{};
    if (!entry) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    all_symbols.emplace_back(entry);
    entry->key = duplicate_text(key.c_str());
    unsigned bucket = symbol_hash(entry->key);
    entry->bucket_next = buckets[bucket];
    buckets[bucket] = entry;
    return entry;
}

void declare_symbols(const char* scope, syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        if (node->kind != NODE_SEQUENCE_DEFINITION && node->kind != NODE_LIST_DEFINITION) continue;
        if (lookup_symbol(scope, node->text))
            fatal_error(ERR_SYMBOL_ALREADY_DEFINED, node->file_name, node->line, node->text);
        insert_symbol(scope, node->text)->definition = node;
    }
}

const char* string_argument(const char* scope, syntax_node* node) {
    if (!node) return nullptr;
    if (node->kind == NODE_STRING) return node->text;
    if (node->kind == NODE_IDENTIFIER) {
        symbol* entry = lookup_symbol(scope, node->text);
        if (entry && entry->definition && entry->definition->kind == NODE_STRING) return entry->definition->text;
    }
    return nullptr;
}

void symbols_reset() {
    for (symbol*& head : buckets) head = nullptr;
    all_symbols.clear();
}
