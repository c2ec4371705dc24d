// Expression evaluation of the generator: 32-bit wrapping arithmetic, the
// same through the traced and the untraced (specialised) paths, whatever the
// shape of the operands.
#include "codegen.h"

#include <gtest/gtest.h>

#include <climits>

#include "capture.h"
#include "compilation.h"
#include "symbols.h"
#include "syntax_tree.h"

namespace {

// What an operand is: the untraced path picks its evaluators by this.
enum operand_shape { SHAPE_CONSTANT, SHAPE_VARIABLE, SHAPE_EXPRESSION };
const operand_shape shapes[] = {SHAPE_CONSTANT, SHAPE_VARIABLE, SHAPE_EXPRESSION};
// Indexed by operand_shape, so the names must stay in the order of the enum.
const char* const shape_names[] = {"constant", "variable", "expression"};

// An operand of the given shape whose value is `value`; a variable is made
// in the playlist scope under `name`.
syntax_node* operand(compilation& unit, operand_shape shape, int32_t value, const char* name) {
    switch (shape) {
    case SHAPE_CONSTANT: return make_constant_node(unit.tree, {}, value);
    case SHAPE_VARIABLE:
        // A table test asks for the same names again for each row, so the value set here has to be
        // the one the identifier node finds when it is evaluated.
        insert_symbol(unit.symbols, unit.tree, playlist_scope, name)->value = value;
        return make_text_node(unit.tree, {}, NODE_IDENTIFIER, name);
    // Unary plus leaves the value as it is, so only the kind of the node differs from the constant
    // case.
    default: return make_node(unit.tree, {}, NODE_UNARY_PLUS, make_constant_node(unit.tree, {}, value));
    }
}

// Runs `check` for every operand shape on each side, untraced and traced,
// each in a fresh run with a fresh compilation.
template <class F>
void for_each_shape_and_path(F check) {
    // Two paths times three shapes on each side make 18 calls of `check`.
    for (bool traced : {false, true})
        for (operand_shape left : shapes)
            for (operand_shape right : shapes) {
                start_captured_run();
                compilation unit;
                unit.generator.tracing = traced;
                // The trace lasts until the end of the loop body, so a failure inside `check`
                // names the path and both shapes.
                SCOPED_TRACE(std::string(traced ? "traced, " : "untraced, ") + shape_names[left] + " and " +
                             shape_names[right]);
                check(unit, left, right);
            }
}

TEST(Evaluate, ArithmeticWrapsAndTruncatesTowardZero) {
    // Results are those of 32-bit two's complement: 65536 * 65536 is 2^32 and wraps to 0, and
    // INT_MIN / -1 would be 2^31 and wraps back to INT_MIN. Division drops the fraction, so -7 / 2
    // is -3 and not -4, and the remainder takes the sign of the left operand. The logical rows use
    // operands whose bitwise result would differ: 4 & 2 is 0, but 4 && 2 is 1.
    struct row {
        node_kind kind;
        int32_t left, right, result;
    } rows[] = {
        {NODE_DIVIDE, 7, 2, 3},
        {NODE_DIVIDE, -7, 2, -3},
        {NODE_MODULUS, -7, 2, -1},
        {NODE_MODULUS, 7, -2, 1},
        {NODE_ADD, INT_MAX, 1, INT_MIN},
        {NODE_SUBTRACT, INT_MIN, 1, INT_MAX},
        {NODE_MULTIPLY, 65536, 65536, 0},
        {NODE_MULTIPLY, INT_MIN, -1, INT_MIN},
        {NODE_DIVIDE, INT_MIN, -1, INT_MIN},
        {NODE_MODULUS, INT_MIN, -1, 0},
        {NODE_DIVIDE, 5, -1, -5},
        {NODE_LESS_THAN, -1, 0, 1},
        {NODE_GREATER_THAN_OR_EQUAL, INT_MIN, INT_MAX, 0},
        {NODE_BITWISE_AND, -1, 0x7F, 0x7F},
        {NODE_BITWISE_XOR, -1, INT_MIN, INT_MAX},
        {NODE_BITWISE_OR, 5, 2, 7},
        {NODE_LOGICAL_AND, 4, 2, 1},
        {NODE_LOGICAL_OR, 0, -3, 1},
        {NODE_NOT_EQUAL, 3, 3, 0},
    };
    for_each_shape_and_path([&](compilation& unit, operand_shape left, operand_shape right) {
        for (const row& r : rows) {
            syntax_node* node =
                make_node(unit.tree, {}, r.kind, operand(unit, left, r.left, "a"), operand(unit, right, r.right, "b"));
            EXPECT_EQ(execute_node(unit, playlist_scope, node), r.result)
                << node_kind_name(r.kind) << " " << r.left << ", " << r.right;
        }
    });
}

TEST(Evaluate, UnaryOperatorsWrap) {
    struct row {
        node_kind kind;
        int32_t operand, result;
    } rows[] = {
        {NODE_UNARY_MINUS, INT_MIN, INT_MIN}, {NODE_UNARY_MINUS, 5, -5}, {NODE_UNARY_PLUS, -5, -5},
        {NODE_UNARY_NOT, 0, 1},               {NODE_UNARY_NOT, 9, 0},    {NODE_UNARY_COMPLEMENT, 0, -1},
    };
    start_captured_run();
    compilation unit;
    // The operands are all constants, so no symbol has to exist in the scope passed here.
    for (const row& r : rows)
        EXPECT_EQ(execute_node(unit, "0", make_node(unit.tree, {}, r.kind, make_constant_node(unit.tree, {}, r.operand))),
                  r.result)
            << node_kind_name(r.kind) << " " << r.operand;
}

TEST(Evaluate, DivisionByZeroIsError7AtTheNode) {
    for (node_kind kind : {NODE_DIVIDE, NODE_MODULUS}) {
        for_each_shape_and_path([&](compilation& unit, operand_shape left, operand_shape right) {
            // The node is built outside run_status, so even with two constant operands the error
            // has to come from executing the node, not from making it.
            syntax_node* node = make_node(unit.tree, {}, kind, operand(unit, left, 7, "a"), operand(unit, right, 0, "b"));
            set_node_file_name(unit.tree, node, "s.svs");
            // Only the division node gets a file and a line; the operands keep an empty position.
            // The "(s.svs;4)" in the message can therefore come from no other node.
            node->line = 4;
            EXPECT_EQ(run_status([&] { execute_node(unit, playlist_scope, node); }), ERR_DIVISION_BY_ZERO);
            // The whole captured text is compared, so a second message or one left from an earlier
            // combination fails the test.
            EXPECT_EQ(captured.errors, "ERROR (s.svs;4): Division by zero\n\n");
        });
    }
}

}  // namespace
