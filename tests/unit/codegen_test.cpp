// Expression evaluation of the generator: 32-bit wrapping arithmetic.
#include "codegen.h"

#include <gtest/gtest.h>

#include <climits>

#include "capture.h"
#include "syntax_tree.h"

namespace {

TEST(Evaluate, ArithmeticWrapsAndTruncatesTowardZero) {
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
    start_captured_run();
    for (const row& r : rows) {
        syntax_node* node = make_node(r.kind, make_constant_node(r.left), make_constant_node(r.right));
        EXPECT_EQ(execute_node("0", node), r.result) << node_kind_name(r.kind) << " " << r.left << ", " << r.right;
    }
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
    for (const row& r : rows)
        EXPECT_EQ(execute_node("0", make_node(r.kind, make_constant_node(r.operand))), r.result)
            << node_kind_name(r.kind) << " " << r.operand;
}

TEST(Evaluate, DivisionByZeroIsError7AtTheNode) {
    for (node_kind kind : {NODE_DIVIDE, NODE_MODULUS}) {
        start_captured_run();
        syntax_node* node = make_node(kind, make_constant_node(7), make_constant_node(0));
        node->file_name = "s.svs";
        node->line = 4;
        EXPECT_EQ(run_status([&] { execute_node("0", node); }), ERR_DIVISION_BY_ZERO);
        EXPECT_EQ(captured.errors, "ERROR (s.svs;4): Division by zero\n\n");
    }
}

}  // namespace
