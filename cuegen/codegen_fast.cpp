// The generator's specialised forms for untraced runs: each binary operator
// gets code for its kind and operand shapes (constant, variable, nested
// expression), chosen once per node; statement lists get an executor per
// statement, so that loops run without dispatching on node kinds.
#include <array>
#include <cstddef>
#include <utility>

#include "codegen_internal.h"
#include "diagnostics.h"

namespace {

// ---- specialised evaluators (untraced runs) ----

using evaluator = node_evaluator;

// What a binary operator's operand is: its value is read in place for the
// first two, the third calls the operand's own evaluator.
enum operand_shape { SHAPE_CONSTANT, SHAPE_VARIABLE, SHAPE_EXPRESSION };
constexpr size_t shape_count = 3;
constexpr size_t binary_kind_count = NODE_LOGICAL_OR - NODE_MULTIPLY + 1;

template <operand_shape shape>
inline int32_t shaped_value(compilation& c, const char* scope, syntax_node* node) {
    if constexpr (shape == SHAPE_CONSTANT)
        return node->value;
    else if constexpr (shape == SHAPE_VARIABLE)
        return variable_of(c, node, scope)->value;
    else
        return run_evaluator(c, scope, node);
}

// A binary operator with both operand shapes fixed; same order, errors and
// results as evaluate_as.
template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
[[gnu::always_inline]] inline int32_t binary_value(compilation& c, const char* scope, syntax_node* node) {
    const int32_t left = shaped_value<left_shape>(c, scope, node->operand1);
    const int32_t right = shaped_value<right_shape>(c, scope, node->operand2);
    return operator_result(c, node, kind, left, right);
}

// The symbol of an operand read from its node's cache (none for a constant,
// or when the cache does not hold the variable).
template <operand_shape shape>
[[gnu::always_inline]] inline symbol* cached_operand(compilation& c, const char* scope, const syntax_node* node) {
    if constexpr (shape == SHAPE_VARIABLE)
        return cached_variable(c, node, scope);
    else
        return nullptr;
}

// An operand's value from cached_operand.
template <operand_shape shape>
[[gnu::always_inline]] inline int32_t cached_value(const symbol* entry, const syntax_node* node) {
    if constexpr (shape == SHAPE_VARIABLE)
        return entry->value;
    else
        return node->value;
}

// The code made for one binary operator and operand shapes: its evaluator,
// and (further down) an assignment and a while loop with it inlined.
// When neither operand is a nested expression, the evaluator and the
// assignment first take every symbol they need from the node caches, which
// have no effects; only when one misses do they resolve, in order, through
// the general path (a tail call). So the common case calls nothing and keeps
// nothing across a call.
template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
struct binary_form {
    static constexpr bool flat = left_shape != SHAPE_EXPRESSION && right_shape != SHAPE_EXPRESSION;

    static int32_t evaluate(compilation& c, const char* scope, syntax_node* node) {
        if constexpr (flat) {
            symbol* left = cached_operand<left_shape>(c, scope, node->operand1);
            symbol* right = cached_operand<right_shape>(c, scope, node->operand2);
            if ((left_shape == SHAPE_VARIABLE && !left) || (right_shape == SHAPE_VARIABLE && !right))
                return resolving_evaluate(c, scope, node);
            return operator_result(c, node, kind, cached_value<left_shape>(left, node->operand1),
                                   cached_value<right_shape>(right, node->operand2));
        } else {
            return binary_value<kind, left_shape, right_shape>(c, scope, node);
        }
    }
    [[gnu::noinline]] static int32_t resolving_evaluate(compilation& c, const char* scope, syntax_node* node) {
        return binary_value<kind, left_shape, right_shape>(c, scope, node);
    }
    static void assign(compilation& c, const char* scope, syntax_node* node);
    [[gnu::noinline]] static void resolving_assign(compilation& c, const char* scope, syntax_node* node);
    static void loop(compilation& c, const char* scope, syntax_node* node);
};

// Binary forms are numbered (kind - NODE_MULTIPLY, left shape, right shape).
constexpr size_t binary_form_count = binary_kind_count * shape_count * shape_count;
constexpr size_t no_binary_form = binary_form_count;

template <size_t index>
using numbered_binary_form = binary_form<static_cast<node_kind>(NODE_MULTIPLY + index / (shape_count * shape_count)),
                                         static_cast<operand_shape>(index / shape_count % shape_count),
                                         static_cast<operand_shape>(index % shape_count)>;

int32_t evaluate_constant(compilation&, const char*, syntax_node* node) { return node->value; }
int32_t evaluate_variable(compilation& c, const char* scope, syntax_node* node) {
    return variable_of(c, node, scope)->value;
}

// The evaluators by number: the three plain ones, then the binary forms.
enum : uint16_t { EVALUATOR_GENERIC = 1, EVALUATOR_CONSTANT, EVALUATOR_VARIABLE, EVALUATOR_FIRST_BINARY };

template <size_t... index>
constexpr std::array<evaluator, EVALUATOR_FIRST_BINARY + sizeof...(index)> make_evaluators(
    std::index_sequence<index...>) {
    return {nullptr, evaluate_generic, evaluate_constant, evaluate_variable, &numbered_binary_form<index>::evaluate...};
}
constexpr auto evaluators = make_evaluators(std::make_index_sequence<binary_form_count>{});

// True when `node` heads a chain of at least long_chain binary operators
// nested through their left operands (1 + 2 + 3 + ...). Such a chain gets no
// specialised evaluators, whose calls would nest as deep as the chain: it is
// evaluated generically, with a loop (evaluate_binary_chain).
constexpr int long_chain = 64;
bool heads_long_chain(const syntax_node* node) {
    for (int length = 0; length < long_chain; ++length) {
        if (!node || !is_binary(node->kind)) return false;
        node = node->operand1;
    }
    return true;
}

// The number of the binary form of `node`, or no_binary_form.
size_t binary_form_of(const syntax_node* node) {
    if (!node || !is_binary(node->kind) || !node->operand1 || !node->operand2)
        return no_binary_form;
    if (heads_long_chain(node)) return no_binary_form;
    size_t index = node->kind - NODE_MULTIPLY;
    for (const syntax_node* operand : {node->operand1, node->operand2}) {
        operand_shape shape = SHAPE_EXPRESSION;
        if (operand->kind == NODE_CONSTANT)
            shape = SHAPE_CONSTANT;
        else if (operand->kind == NODE_IDENTIFIER)
            shape = SHAPE_VARIABLE;
        index = index * shape_count + shape;
    }
    return index;
}

// Picks the evaluators of `node` and of the operands it evaluates through them.
evaluator prepare_evaluator(syntax_node* node) {
    uint16_t chosen = EVALUATOR_GENERIC;
    const size_t form = binary_form_of(node);
    if (node->kind == NODE_CONSTANT) {
        chosen = EVALUATOR_CONSTANT;
    } else if (node->kind == NODE_IDENTIFIER) {
        chosen = EVALUATOR_VARIABLE;
    } else if (form != no_binary_form) {
        for (syntax_node* operand : {node->operand1, node->operand2})
            if (operand->kind != NODE_CONSTANT && operand->kind != NODE_IDENTIFIER && !operand->cache.form)
                prepare_evaluator(operand);
        chosen = static_cast<uint16_t>(EVALUATOR_FIRST_BINARY + form);
    }
    node->cache.form = chosen;
    return evaluators[chosen];
}

// ---- prepared statements (untraced runs) ----
// A statement list gets, the first time it runs without tracing, an executor
// on every statement (and evaluators on their expressions), nested lists
// included; loops then run without dispatching on node kinds.

using statement_executor = node_executor;

// name = expression, with a prepared right side.
void run_assign(compilation& c, const char* scope, syntax_node* node) {
    symbol* entry = assigned_symbol(c, scope, node);
    syntax_node* value = node->operand1;
    entry->value = run_evaluator(c, scope, value);
}

template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
void binary_form<kind, left_shape, right_shape>::assign(compilation& c, const char* scope, syntax_node* node) {
    if constexpr (flat) {
        syntax_node* value = node->operand1;
        symbol* target = cached_variable(c, node, scope);
        symbol* left = cached_operand<left_shape>(c, scope, value->operand1);
        symbol* right = cached_operand<right_shape>(c, scope, value->operand2);
        if (!target || (left_shape == SHAPE_VARIABLE && !left) || (right_shape == SHAPE_VARIABLE && !right))
            return resolving_assign(c, scope, node);
        target->value = operator_result(c, value, kind, cached_value<left_shape>(left, value->operand1),
                                        cached_value<right_shape>(right, value->operand2));
    } else {
        symbol* entry = assigned_symbol(c, scope, node);
        entry->value = binary_value<kind, left_shape, right_shape>(c, scope, node->operand1);
    }
}

// The assignment in order: the target (made when new), then the value.
template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
void binary_form<kind, left_shape, right_shape>::resolving_assign(compilation& c, const char* scope,
                                                                  syntax_node* node) {
    symbol* entry = assigned_symbol(c, scope, node);
    entry->value = binary_value<kind, left_shape, right_shape>(c, scope, node->operand1);
}

// while: the body counts one block deeper, as execute_list would make it;
// conditions make no calls, so taking the depth once for the whole loop is the same.
// `value` gives the condition's value, from the compilation, the scope and
// the condition node.
template <typename Value>
[[gnu::always_inline]] inline void run_prepared_loop(compilation& c, const char* scope, syntax_node* node,
                                                     Value value) {
    syntax_node* condition = node->operand1;
    syntax_node* body = node->operand2;
    ++c.generator.block_depth;
    run_loop([&] { return value(c, scope, condition); }, [&] { run_prepared(c, scope, body); });
    --c.generator.block_depth;
}

void run_while(compilation& c, const char* scope, syntax_node* node) {
    run_prepared_loop(c, scope, node, run_evaluator);
}

template <node_kind kind, operand_shape left_shape, operand_shape right_shape>
void binary_form<kind, left_shape, right_shape>::loop(compilation& c, const char* scope, syntax_node* node) {
    run_prepared_loop(c, scope, node, [](compilation& unit, const char* where, syntax_node* condition) {
        return binary_value<kind, left_shape, right_shape>(unit, where, condition);
    });
}


// Loops get an inlined condition for the comparisons, the usual loop tests.
template <size_t index>
constexpr statement_executor binary_loop() {
    constexpr size_t kind = NODE_MULTIPLY + index / (shape_count * shape_count);
    if constexpr (kind >= NODE_LESS_THAN && kind <= NODE_NOT_EQUAL)
        return &numbered_binary_form<index>::loop;
    else
        return &run_while;
}


void run_if(compilation& c, const char* scope, syntax_node* node) {
    syntax_node* condition = node->operand1;
    syntax_node* branch = run_evaluator(c, scope, condition) != 0 ? node->operand2 : node->operand3;
    ++c.generator.block_depth;
    run_prepared(c, scope, branch);
    --c.generator.block_depth;
}

void run_expression_statement(compilation& c, const char* scope, syntax_node* node) {
    syntax_node* expression = node->operand1;
    run_evaluator(c, scope, expression);
}

// Every other statement goes through the general dispatch.
void run_other(compilation& c, const char* scope, syntax_node* node) { execute_statement_generic(c, scope, node); }

// The executors by number: the plain ones, then the binary forms of an
// assignment, then those of a while loop.
enum : uint16_t {
    EXECUTOR_OTHER = 1,
    EXECUTOR_ASSIGN,
    EXECUTOR_EXPRESSION,
    EXECUTOR_WHILE,
    EXECUTOR_IF,
    EXECUTOR_FIRST_BINARY_ASSIGN,
    EXECUTOR_FIRST_BINARY_LOOP = EXECUTOR_FIRST_BINARY_ASSIGN + binary_form_count,
};

template <size_t... index>
constexpr std::array<statement_executor, EXECUTOR_FIRST_BINARY_LOOP + sizeof...(index)> make_executors(
    std::index_sequence<index...>) {
    return {nullptr,  run_other, run_assign, run_expression_statement, run_while, run_if,
            &numbered_binary_form<index>::assign..., binary_loop<index>()...};
}
constexpr auto executors = make_executors(std::make_index_sequence<binary_form_count>{});

// Gives an expression (if any) its evaluator; true when there is one.
bool prepare_expression(syntax_node* node) {
    if (!node) return false;
    if (!node->cache.form) prepare_evaluator(node);
    return true;
}

}  // namespace

const node_evaluator* const evaluator_forms = evaluators.data();
const node_executor* const executor_forms = executors.data();

// Evaluates an expression through its specialised evaluator (picked on first use).
[[gnu::hot]] int32_t fast_value(compilation& c, const char* scope, syntax_node* node) {
    if (!node) return 0;
    if (!node->cache.form) return prepare_evaluator(node)(c, scope, node);
    return run_evaluator(c, scope, node);
}

void prepare_statements(syntax_node* list) {
    for (syntax_node* node = list; node; node = node->next) {
        uint16_t chosen = EXECUTOR_OTHER;
        switch (node->kind) {
        case NODE_ASSIGN:
            if (prepare_expression(node->operand1)) {
                const size_t form = binary_form_of(node->operand1);
                chosen = form != no_binary_form ? static_cast<uint16_t>(EXECUTOR_FIRST_BINARY_ASSIGN + form)
                                                : uint16_t{EXECUTOR_ASSIGN};
            }
            break;
        case NODE_EXPRESSION_STATEMENT:
            if (prepare_expression(node->operand1)) chosen = EXECUTOR_EXPRESSION;
            break;
        case NODE_WHILE:
            if (prepare_expression(node->operand1)) {
                prepare_statements(node->operand2);
                const size_t form = binary_form_of(node->operand1);
                chosen = form != no_binary_form ? static_cast<uint16_t>(EXECUTOR_FIRST_BINARY_LOOP + form)
                                                : uint16_t{EXECUTOR_WHILE};
            }
            break;
        case NODE_IF:
            if (prepare_expression(node->operand1)) {
                prepare_statements(node->operand2);
                prepare_statements(node->operand3);
                chosen = EXECUTOR_IF;
            }
            break;
        default: break;
        }
        node->cache.form = chosen;
    }
}
