// The symbol table: scoped names in the compilation's symbol_table.
#include "symbols.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "compilation.h"
#include "diagnostics.h"
#include "syntax_tree.h"

namespace {

constexpr size_t first_bucket_count = 256;  // a power of two

symbol_table& table() { return current_compilation.symbols; }

// Builds "scope.name" into the shared key buffer.
const std::string& build_key(const char* scope, const char* name) {
    std::string& key = table().key_buffer;
    key.assign(scope ? scope : "");
    key += '.';
    key += name;
    return key;
}

// FNV-1a over the key's bytes.
uint64_t key_hash(const char* key, size_t length) {
    uint64_t hash = 14695981039346656037u;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(key[i]);
        hash *= 1099511628211u;
    }
    return hash;
}

symbol*& bucket_of(const char* key, size_t length) {
    std::vector<symbol*>& buckets = table().buckets;
    return buckets[key_hash(key, length) & (buckets.size() - 1)];
}

// Links every symbol again, oldest first, into `count` buckets, so that each
// chain keeps the newest symbol first.
void rehash(size_t count) {
    table().buckets.assign(count, nullptr);
    for (const std::unique_ptr<symbol>& entry : table().all_symbols) {
        symbol*& head = bucket_of(entry->key, std::strlen(entry->key));
        entry->bucket_next = head;
        head = entry.get();
    }
}

}  // namespace

symbol* lookup_symbol(const char* scope, const char* name) {
    if (!name || table().buckets.empty()) return nullptr;
    const std::string& key = build_key(scope, name);
    for (symbol* entry = bucket_of(key.data(), key.size()); entry; entry = entry->bucket_next)
        if (key == entry->key) return entry;
    return nullptr;
}

symbol* insert_symbol(const char* scope, const char* name) {
    if (!name) return nullptr;
    symbol* entry;
    try {
        // Up to two symbols a bucket on average; more doubles the buckets.
        symbol_table& t = table();
        if (t.buckets.empty() || t.all_symbols.size() >= 2 * t.buckets.size())
            rehash(t.buckets.empty() ? first_bucket_count : 2 * t.buckets.size());
        entry = t.all_symbols.emplace_back(std::make_unique<symbol>()).get();
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    const std::string& key = build_key(scope, name);
    entry->key = duplicate_text(key.c_str());
    entry->scope = scope;
    symbol*& head = bucket_of(key.data(), key.size());
    entry->bucket_next = head;
    head = entry;
    return entry;
}

void declare_symbols(const char* scope, syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        if (node->kind != NODE_SEQUENCE_DEFINITION && node->kind != NODE_LIST_DEFINITION) continue;
        if (lookup_symbol(scope, node->text))
            fatal_error(ERR_SYMBOL_ALREADY_DEFINED, node_file_name(node), node->line, node->text);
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

