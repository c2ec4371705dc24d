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

namespace {

// Node blocks start at this size and double, 32 KiB, 64 KiB and so on, up to
// large_buffer_threshold.
constexpr size_t first_node_block_bytes = size_t{32} << 10;
constexpr size_t text_block_size = 65536;

// A node stamped with the position `at`.
syntax_node* stamped_node(tree_arena& tree, const source_position& at, node_kind kind) {
    syntax_node* node = allocate_node(tree);
    node->kind = kind;
    node->line = at.line;
    set_node_file_name(tree, node, at.file_name);
    return node;
}

}  // namespace

const char* node_kind_name(uint32_t kind) { return node_kind_info(kind).display_name; }

syntax_node* allocate_node(tree_arena& a) {
    if (a.nodes_used_in_block == a.nodes_in_block) {
        const size_t capacity = a.blocks.empty() ? first_node_block_bytes
                                                 : std::min(a.blocks.back().capacity * 2, large_buffer_threshold);
        // Room for the block's entry is made before its bytes are allocated, so the push_back
        // below cannot throw and lose them. The capacity goes from 0 to 8, then to 24.
        if (a.blocks.size() == a.blocks.capacity()) a.blocks.reserve(2 * a.blocks.size() + 8);
        uint8_t* bytes = resize_buffer(nullptr, 0, capacity);
        if (!bytes) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        a.blocks.push_back({bytes, capacity});
        // Full blocks stay where they are, so node pointers remain valid while the tree grows.
        a.block_nodes = reinterpret_cast<syntax_node*>(bytes);
        a.nodes_in_block = capacity / sizeof(syntax_node);
        a.nodes_used_in_block = 0;
    }
    // The node is value-initialised, so makers set only the fields they need. The arena later
    // frees the bytes without running node destructors.
    return new (&a.block_nodes[a.nodes_used_in_block++]) syntax_node{};
}

char* duplicate_text(tree_arena& a, const char* text) {
    // The size counts the terminating zero.
    size_t size = std::strlen(text) + 1;
    char* copy;
    if (size > text_block_size / 4) {
        // Large texts get a block of their own.
        copy = new (std::nothrow) char[size];
        if (!copy) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        a.large_texts.emplace_back(copy);
    } else {
        // Only the newest page is filled, and the rest of an older one is given up: with 60000
        // bytes used, a text of 6000 would reach 66000 and starts a new page. As larger texts go
        // elsewhere, less than 16384 bytes are lost per page.
        if (a.text_pages.empty() || a.text_used_in_block + size > text_block_size) {
            char* block = new (std::nothrow) char[text_block_size];
            if (!block) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
            a.text_pages.emplace_back(block);
            a.text_used_in_block = 0;
        }
        copy = a.text_pages.back().get() + a.text_used_in_block;
        a.text_used_in_block += size;
    }
    std::memcpy(copy, text, size);
    return copy;
}

// The operands are linked, not copied.
syntax_node* make_node(tree_arena& tree, const source_position& at, node_kind kind, syntax_node* operand1,
                       syntax_node* operand2, syntax_node* operand3) {
    syntax_node* node = stamped_node(tree, at, kind);
    node->operand1 = operand1;
    node->operand2 = operand2;
    node->operand3 = operand3;
    return node;
}

syntax_node* make_text_node(tree_arena& tree, const source_position& at, node_kind kind, const char* text,
                            syntax_node* operand1, syntax_node* operand2) {
    syntax_node* node = stamped_node(tree, at, kind);
    // The node gets its own copy, so the caller's text may go away afterwards; a null text stays
    // null.
    node->text = text ? duplicate_text(tree, text) : nullptr;
    node->operand1 = operand1;
    node->operand2 = operand2;
    return node;
}

syntax_node* make_constant_node(tree_arena& tree, const source_position& at, int32_t value) {
    syntax_node* node = stamped_node(tree, at, NODE_CONSTANT);
    node->value = value;
    return node;
}

const char* node_file_name(const tree_arena& tree, const syntax_node* node) { return tree.file_names[node->file]; }

void set_node_file_name(tree_arena& a, syntax_node* node, const char* file_name) {
    // Names are compared by pointer, and only with the last one stamped. Nodes from A, A, B, A
    // make the entries A, B, A and get the indices 0, 0, 1, 2. The pointer is stored as it is, so
    // the name must live as long as the tree's nodes are asked for it.
    if (file_name != a.stamped_file_name) {
        if (a.file_names.size() > UINT32_MAX) fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        try {
            a.file_names.push_back(file_name);
        } catch (const std::bad_alloc&) {
            fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
        }
        a.stamped_file_name = file_name;
    }
    // The last entry is the current name whether or not it was just added, and the check above
    // keeps its index within 32 bits.
    node->file = static_cast<uint32_t>(a.file_names.size() - 1);
}

list_elements make_list_elements(tree_arena& a, syntax_node* definition) {
    try {
        auto made = std::make_unique<list_table>();
        size_t count = 0;
        // Counting first lets the table be reserved once at its final size.
        for (syntax_node* element = definition->operand1; element; element = element->next) ++count;
        made->items.reserve(count);
        for (syntax_node* element = definition->operand1; element; element = element->next)
            made->items.push_back(element);
        // Keeps the number stored in the definition within int32_t; the throw leads to the same
        // out-of-memory error as a failed allocation.
        if (a.list_tables.size() >= INT32_MAX) throw std::bad_alloc();
        a.list_tables.push_back(std::move(made));
    } catch (const std::bad_alloc&) {
        fatal_error(ERR_OUT_OF_MEMORY, nullptr, 0);
    }
    // The definition keeps the table's position plus one: the first table gives 1, so 0 never
    // stands for a table.
    definition->value = static_cast<int32_t>(a.list_tables.size());
    const list_table& table = *a.list_tables.back();
    // The pointer stays good when more tables are added, because each table is held by its own
    // pointer. Elements linked to the definition later do not appear in it.
    return {table.items.data(), table.items.size()};
}

void dump_script_database(const tree_arena& tree, syntax_node* list) {
    if (!list) return;
    trace_message("\nInternal Script Database:\n");
    // Pre-order walk with a stack of its own: a chain such as 1 + 2 + 3 + ...
    // nests as deep as it is long. A node's operands are shown one level
    // deeper, before the node's successor in its list.
    std::vector<std::pair<syntax_node*, int>> pending{{list, 0}};
    while (!pending.empty()) {
        // The entry is copied out, as pop_back destroys the original.
        const auto [node, depth] = pending.back();
        pending.pop_back();
        // The empty string padded to `depth * 3` makes the indent, six spaces at depth 2.
        trace_message("\n%*s%s (%s:%d)", depth * 3, "", node_kind_name(node->kind),
                      node_file_name(tree, node) ? node_file_name(tree, node) : "(null)", node->line);
        if (node_kind_info(node->kind).dump_shows_text)
            trace_message(" \"%s\"", node->text ? node->text : "");
        else if (node->kind == NODE_CONSTANT)
            trace_message(" %ld", static_cast<long>(node->value));
        // What is pushed last is shown first, so the successor goes in before the operands, and
        // those in reverse. A node with operands A and B and successor N pushes N, B, A and is
        // followed by A, B, N, each operand with its whole subtree.
        if (node->next) pending.emplace_back(node->next, depth);
        for (syntax_node* operand : {node->operand3, node->operand2, node->operand1})
            if (operand) pending.emplace_back(operand, depth + 1);
    }
    trace_message("\n\n");
}

tree_arena::~tree_arena() {
    // Node blocks are raw buffers and have to be freed by hand, with the capacity they were
    // allocated with; the text pages and list tables are released by their owning pointers.
    for (const node_block& block : blocks) free_buffer(block.bytes, block.capacity);
}
