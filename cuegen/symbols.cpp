// The symbol table: scoped names in a symbol_table.
#include "symbols.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "syntax_tree.h"

namespace {

// bucket_of masks the hash with the bucket count minus one, which reaches every bucket only for a
// power of two; insert_symbol keeps to that by doubling.
constexpr size_t first_bucket_count = 256;  // a power of two

// Builds "scope.name" into the shared key buffer.
const std::string& build_key(symbol_table& table, const char* scope, const char* name) {
    // One buffer serves every key of the table, so the returned reference holds its text only
    // until the next build_key on the same table, lookups included.
    std::string& key = table.key_buffer;
    // Scope "0" and name "a" give "0.a"; a null scope gives ".a", the same key as an empty scope.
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

// Returns the chain head itself, so that callers can relink it. The bucket array must not be
// empty, and a rehash makes the reference invalid.
symbol*& bucket_of(symbol_table& table, const char* key, size_t length) {
    std::vector<symbol*>& buckets = table.buckets;
    return buckets[key_hash(key, length) & (buckets.size() - 1)];
}

// Links every symbol again, oldest first, into `count` buckets, so that each
// chain keeps the newest symbol first.
void rehash(symbol_table& table, size_t count) {
    // Only the chain heads are dropped; the symbols stay owned by all_symbols and get a new
    // bucket_next below.
    table.buckets.assign(count, nullptr);
    for (const std::unique_ptr<symbol>& entry : table.all_symbols) {
        symbol*& head = bucket_of(table, entry->key, std::strlen(entry->key));
        entry->bucket_next = head;
        head = entry.get();
    }
}

}  // namespace

symbol* lookup_symbol(symbol_table& table, const char* scope, const char* name) {
    if (!name || table.buckets.empty()) return nullptr;
    const std::string& key = build_key(table, scope, name);
    // Insertion puts new symbols at the head, so of two symbols with the same key the newer one is
    // found.
    for (symbol* entry = bucket_of(table, key.data(), key.size()); entry; entry = entry->bucket_next)
        if (key == entry->key) return entry;
    return nullptr;
}

symbol* insert_symbol(symbol_table& t, tree_arena& texts, const char* scope, const char* name) {
    if (!name) return nullptr;
    symbol* entry;
    try {
        // Up to two symbols a bucket on average; more doubles the buckets.
        if (t.buckets.empty() || t.all_symbols.size() >= 2 * t.buckets.size())
            rehash(t, t.buckets.empty() ? first_bucket_count : 2 * t.buckets.size());
        // The rehash comes before this line because it reads the key of every entry, and the new
        // one has none yet. The symbol is held by pointer, so its address survives growth of the
        // vector.
        entry = t.all_symbols.emplace_back(std::make_unique<symbol>()).get();
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    const std::string& key = build_key(t, scope, name);
    // The key needs its own copy, since the next lookup overwrites the shared buffer; `scope` is
    // kept as a bare pointer and must outlive the symbol.
    entry->key = duplicate_text(texts, key.c_str());
    entry->scope = scope;
    symbol*& head = bucket_of(t, key.data(), key.size());
    entry->bucket_next = head;
    head = entry;
    return entry;
}

void declare_symbols(symbol_table& table, tree_arena& tree, const char* scope, syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        if (node->kind != NODE_SEQUENCE_DEFINITION && node->kind != NODE_LIST_DEFINITION) continue;
        // insert_symbol accepts a key that is already present, so duplicates have to be caught
        // here.
        if (lookup_symbol(table, scope, node->text))
            fatal_error(ERR_SYMBOL_ALREADY_DEFINED, node_file_name(tree, node), node->line, node->text);
        insert_symbol(table, tree, scope, node->text)->definition = node;
    }
}

const char* string_argument(symbol_table& table, const char* scope, syntax_node* node) {
    if (!node) return nullptr;
    if (node->kind == NODE_STRING) return node->text;
    if (node->kind == NODE_IDENTIFIER) {
        symbol* entry = lookup_symbol(table, scope, node->text);
        // Only the given scope is searched, and a name is followed one step: a definition of
        // another kind than a string gives null.
        if (entry && entry->definition && entry->definition->kind == NODE_STRING) return entry->definition->text;
    }
    return nullptr;
}

