// The generator: runs the script at compile time and emits chip commands.
#pragma once
#include <cstdint>

struct syntax_node;

// Generates every playlist of the script and writes the output file.
void generate_output(syntax_node* list);
// Executes a statement list, or evaluates one expression, in `scope`.
int32_t execute_node(const char* scope, syntax_node* node);

void codegen_reset();
