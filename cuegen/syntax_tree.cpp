// Syntax-tree nodes, their constructor and list operations, the database dump.
#include "syntax_tree.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "diagnostics.h"
#include "large_buffer.h"
#include "node_kinds.h"
#include "scanner.h"

struct list_table {
    std::vector<syntax_node*> items;
};

namespace {

// Nodes and texts live in blocks that are held until the state is reset.
// Node blocks double from first_node_block_bytes up to the size of a huge
// page; from there on each block is one huge page (see large_buffer.h), so
// that a long script costs one page fault per 2 MiB of nodes.
constexpr size_t first_node_block_bytes = size_t{32} << 10;
constexpr size_t text_block_size = 65536;

struct node_block {
    uint8_t* bytes;
    size_t capacity;  // in bytes
};
// The node blocks, released on reset and when the program ends.
struct node_block_list {
    std::vector<node_block> blocks;
    void release() {
        for (const node_block& block : blocks) free_buffer(block.bytes, block.capacity);
        blocks.clear();
    }
    ~node_block_list() { release(); }
};
node_block_list node_store;
syntax_node* block_nodes = nullptr;  // the nodes of the newest block
size_t nodes_in_block = 0;
size_t nodes_used_in_block = 0;
std::vector<std::unique_ptr<char[]>> text_pages;
size_t text_used_in_block = text_block_size;
std::vector<std::unique_ptr<char[]>> large_texts;  // one allocation each
std::vector<std::unique_ptr<list_table>> list_tables;

syntax_node* stamped_node(node_kind kind) {
    syntax_node* node = allocate_node();
    node->kind = kind;
    node->line = current_line;
    node->file_name = current_file_name;
    return node;
}

}  // namespace

const char* node_kind_name(uint32_t kind) { return node_kind_info(kind).display_name; }

syntax_node* allocate_node() {
    if (nodes_used_in_block == nodes_in_block) {
        const size_t capacity = node_store.blocks.empty() ? first_node_block_bytes
                                : std::min(node_store.blocks.back().capacity * 2, large_buffer_threshold);
        if (node_store.blocks.size() == node_store.blocks.capacity()) node_store.blocks.reserve(2 * node_store.blocks.size() + 8);
        uint8_t* bytes = resize_buffer(nullptr, 0, capacity);
        if (!bytes) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        node_store.blocks.push_back({bytes, capacity});
        block_nodes = reinterpret_cast<syntax_node*>(bytes);
        nodes_in_block = capacity / sizeof(syntax_node);
        nodes_used_in_block = 0;
    }
    return new (&block_nodes[nodes_used_in_block++]) syntax_node{};
}

char* duplicate_text(const char* text) {
    size_t size = std::strlen(text) + 1;
    char* copy;
    if (size > text_block_size / 4) {
        // Large texts get a block of their own.
        copy = new (std::nothrow) char[size];
        if (!copy) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        large_texts.emplace_back(copy);
    } else {
        if (text_used_in_block + size > text_block_size) {
            char* block = new (std::nothrow) char[text_block_size];
            if (!block) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
            text_pages.emplace_back(block);
            text_used_in_block = 0;
        }
        copy = text_pages.back().get() + text_used_in_block;
        text_used_in_block += size;
    }
    std::memcpy(copy, text, size);
    return copy;
}

syntax_node* make_node(node_kind kind, syntax_node* operand1, syntax_node* operand2, syntax_node* operand3) {
    syntax_node* node = stamped_node(kind);
    node->operand1 = operand1;
    node->operand2 = operand2;
    node->operand3 = operand3;
    return node;
}

syntax_node* make_text_node(node_kind kind, const char* text, syntax_node* operand1, syntax_node* operand2) {
    syntax_node* node = stamped_node(kind);
    node->text = text ? duplicate_text(text) : nullptr;
    node->operand1 = operand1;
    node->operand2 = operand2;
    return node;
}

syntax_node* make_constant_node(int32_t value) {
    syntax_node* node = stamped_node(NODE_CONSTANT);
    node->value = value;
    return node;
}

syntax_node* append_node(syntax_node* list, syntax_node* node) {
    if (!list) return node;
    // The remembered node lies on the list (links are only ever added at its
    // end), so walking on from it finds the end; each node is walked past once.
    syntax_node* last = list->last ? list->last : list;
    while (last->next) last = last->next;
    last->next = node;
    if (node) list->last = node->last ? node->last : node;
    return list;
}

list_elements list_elements_of(syntax_node* definition) {
    list_table* table = definition->elements;
    if (!table) {
        try {
            auto made = std::make_unique<list_table>();
            size_t count = 0;
            for (syntax_node* element = definition->operand1; element; element = element->next) ++count;
            made->items.reserve(count);
            for (syntax_node* element = definition->operand1; element; element = element->next)
                made->items.push_back(element);
            list_tables.push_back(std::move(made));
        } catch (const std::bad_alloc&) {
            fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        }
        table = list_tables.back().get();
        definition->elements = table;
    }
    return {table->items.data(), table->items.size()};
}

void dump_script_database(syntax_node* list) {
    if (!list) return;
    trace_message("\nInternal Script Database:\n");
    // Pre-order walk with a stack of its own: a chain such as 1 + 2 + 3 + ...
    // nests as deep as it is long. A node's operands are shown one level
    // deeper, before the node's successor in its list.
    std::vector<std::pair<syntax_node*, int>> pending{{list, 0}};
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        trace_message("\n%*s%s (%s:%d)", depth * 3, "", node_kind_name(node->kind),
                      node->file_name ? node->file_name : "(null)", node->line);
        if (node_kind_info(node->kind).dump_shows_text)
            trace_message(" \"%s\"", node->text ? node->text : "");
        else if (node->kind == NODE_CONSTANT)
            trace_message(" %ld", static_cast<long>(node->value));
        if (node->next) pending.emplace_back(node->next, depth);
        for (syntax_node* operand : {node->operand3, node->operand2, node->operand1})
            if (operand) pending.emplace_back(operand, depth + 1);
    }
    trace_message("\n\n");
}

void syntax_tree_reset() {
    node_store.release();
    block_nodes = nullptr;
    nodes_in_block = 0;
    nodes_used_in_block = 0;
    text_pages.clear();
    large_texts.clear();
    list_tables.clear();
    text_used_in_block = text_block_size;
}
