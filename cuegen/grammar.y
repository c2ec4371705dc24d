/* The script grammar: LALR(1) productions, tree construction, error recovery. */
%code requires {
#include <cstdint>

#include "syntax_tree.h"

struct compilation;
}

%code top {
#include <cstdlib>
#include <vector>

#include "compilation.h"
#include "diagnostics.h"
#include "parser.h"
#include "scanner.h"
#include "syntax_tree.h"

// Parse-stack blocks are tracked in the compilation's parser record, so that
// a run ended from inside an action (a fatal error thrown through the
// parser) does not lose them.
static void* parser_stack_alloc(parser_state& parser, size_t size) {
    void* block = std::malloc(size);
    if (block) parser.stack_blocks.push_back(block);
    return block;
}

static void parser_stack_free(parser_state& parser, void* block) {
    std::vector<void*>& blocks = parser.stack_blocks;
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i] == block) {
            blocks[i] = blocks.back();
            blocks.pop_back();
            break;
        }
    }
    std::free(block);
}

// Used inside yyparse, where the compilation being parsed is `unit`.
#define YYMALLOC(size) parser_stack_alloc(unit.parser, size)
#define YYFREE(block) parser_stack_free(unit.parser, block)
}

%code {
static int yylex(YYSTYPE* value, compilation& unit);
static void yyerror(compilation& unit, syntax_node*&, const char*) { report_syntax_error(unit); }

// Nodes stamped with the scanner's position, in the tree of `unit`.
static syntax_node* node(compilation& unit, node_kind kind, syntax_node* operand1 = nullptr,
                         syntax_node* operand2 = nullptr, syntax_node* operand3 = nullptr) {
    return make_node(unit.tree, unit.scanner.position, kind, operand1, operand2, operand3);
}
static syntax_node* text_node(compilation& unit, node_kind kind, const char* text, syntax_node* operand1 = nullptr,
                              syntax_node* operand2 = nullptr) {
    return make_text_node(unit.tree, unit.scanner.position, kind, text, operand1, operand2);
}
static syntax_node* constant_node(compilation& unit, int32_t value) {
    return make_constant_node(unit.tree, unit.scanner.position, value);
}

// A list grows only while no error has been reported; after an error the
// tree is never used.
static node_list appends(node_list list, syntax_node* item) {
    return error_count == 0 ? extend_list(list, item) : node_list{};
}

// The top rule: runs once with the list of all definitions, the tree of the
// whole script.
static void finish_script(compilation& unit, syntax_node*& script, syntax_node* list, int lookahead) {
    if (lookahead != TOKEN_YYEMPTY && lookahead != TOKEN_YYEOF) report_syntax_error(unit);
    script = list;
}
}

/* The token enumerators are TOKEN_ and the name used in the rules. */
%define api.token.prefix {TOKEN_}

/* The parser keeps its state in yyparse's frame; the actions build the tree
   in the compilation being parsed, whose scanner gives the tokens; the top
   rule sets the script's tree. */
%define api.pure full
%parse-param {compilation& unit} {syntax_node*& parsed_script}
%lex-param {compilation& unit}

%union {
    const char* text;
    int32_t number;
    syntax_node* node;
    node_list list;
}

%token <text> IDENTIFIER 258
%token <text> STRING 259
%token <number> CONSTANT 260
%token PLAYMIDI 261 ADDRWIDTH 262 MEMSIZE 263 IMAGESIZE 264 ABORT 265 IF 266 ELSE 267
%token RESET 268 STOP 269 SETDURATION 270 PLAYTONE 271 MUTE 272 UNMUTE 273 SETVOLUME 274
%token SETOUTPUTS 275 SETCLOCK 276 PLAYADPCM 277 PLAYPCM 278 INLINE 279 PRINT 280 LENGTH 281
%token INCREMENT 282 DECREMENT 283 LESS_EQUAL 284 GREATER_EQUAL 285 EQUAL 286 NOT_EQUAL 287
%token AND 288 OR 289 SEQUENCE 290 LIST 291 PLAYLIST 292 WHILE 293 END 294

%type <list> script_items parameter_list playlist_statements sequence_statements expression_list
%type <node> script_item list_definition sequence_definition
%type <node> playlist_definition playlist_statement playlist_while playlist_if
%type <node> sequence_statement sequence_while sequence_if
%type <node> print_statement assignment sequence_call abort_statement
%type <node> expression operand prefix_update postfix_update

%left AND
%left '|'
%left '^'
%left '&'
%left EQUAL NOT_EQUAL
%left '<' '>' LESS_EQUAL GREATER_EQUAL
%left '+' '-'
%left '*' '/' '%'
%precedence PREFIX

%start script
/* Known conflicts, both resolved as intended by the generator's defaults:
   2 shift/reduce: "++" / "--" after a name always continue the expression;
   12 reduce/reduce: in a playlist body "error ;" reduces as a playlist
   statement, not as a print statement (the earlier rule wins). */

%%

script
    : script_items                      { finish_script(unit, parsed_script, $1.first, yychar); }
    ;

script_items
    : script_item                       { $$ = list_of($1); }
    | script_items script_item          { $$ = appends($1, $2); }
    ;

script_item
    : list_definition
    | sequence_definition
    | playlist_definition
    ;

list_definition
    : '#' LIST IDENTIFIER '[' expression_list ']'
                                        { $$ = text_node(unit, NODE_LIST_DEFINITION, $3, $5.first); }
    ;

sequence_definition
    : SEQUENCE IDENTIFIER '(' parameter_list ')' sequence_statements END
                                        { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2, $4.first, $6.first); }
    | SEQUENCE IDENTIFIER '(' ')' sequence_statements END
                                        { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2, nullptr, $5.first); }
    | SEQUENCE IDENTIFIER sequence_statements END
                                        { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2, nullptr, $3.first); }
    | SEQUENCE IDENTIFIER '(' parameter_list ')' END
                                        { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2, $4.first, nullptr); }
    | SEQUENCE IDENTIFIER '(' ')' END   { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2); }
    | SEQUENCE IDENTIFIER END           { $$ = text_node(unit, NODE_SEQUENCE_DEFINITION, $2); }
    ;

parameter_list
    : IDENTIFIER                        { $$ = list_of(text_node(unit, NODE_IDENTIFIER, $1)); }
    | parameter_list ',' IDENTIFIER     { $$ = appends($1, text_node(unit, NODE_IDENTIFIER, $3)); }
    ;

playlist_definition
    : PLAYLIST playlist_statements END  { $$ = node(unit, NODE_PROJECT_DEFINITION, $2.first); }
    | PLAYLIST END                      { $$ = node(unit, NODE_PROJECT_DEFINITION); }
    ;

playlist_statements
    : playlist_statement                { $$ = list_of($1); }
    | playlist_statements playlist_statement
                                        { $$ = appends($1, $2); }
    ;

playlist_statement
    : assignment
    | playlist_while
    | playlist_if
    | print_statement
    | sequence_call
    | abort_statement
    | prefix_update ';'                 { $$ = node(unit, NODE_EXPRESSION_STATEMENT, $1); }
    | postfix_update ';'                { $$ = node(unit, NODE_EXPRESSION_STATEMENT, $1); }
    | error ';'                         { $$ = nullptr; }
    ;

playlist_while
    : WHILE expression playlist_statements END
                                        { $$ = node(unit, NODE_WHILE, $2, $3.first); }
    | WHILE expression END              { $$ = node(unit, NODE_WHILE, $2); }
    | error END                         { $$ = nullptr; }
    ;

playlist_if
    : IF expression playlist_statements ELSE playlist_statements END
                                        { $$ = node(unit, NODE_IF, $2, $3.first, $5.first); }
    | IF expression playlist_statements END
                                        { $$ = node(unit, NODE_IF, $2, $3.first); }
    ;

sequence_statements
    : sequence_statement                { $$ = list_of($1); }
    | sequence_statements sequence_statement
                                        { $$ = appends($1, $2); }
    ;

sequence_statement
    : RESET ';'                         { $$ = node(unit, NODE_RESET); }
    | RESET '(' ')' ';'                 { $$ = node(unit, NODE_RESET); }
    | STOP ';'                          { $$ = node(unit, NODE_STOP); }
    | STOP '(' ')' ';'                  { $$ = node(unit, NODE_STOP); }
    | STOP '(' expression ')' ';'       { $$ = node(unit, NODE_STOP, $3); }
    | SETDURATION '(' expression ')' ';'
                                        { $$ = node(unit, NODE_SETDURATION, $3); }
    | PLAYTONE '(' expression ')' ';'   { $$ = node(unit, NODE_PLAYTONE, $3); }
    | MUTE ';'                          { $$ = node(unit, NODE_MUTE); }
    | MUTE '(' ')' ';'                  { $$ = node(unit, NODE_MUTE); }
    | UNMUTE ';'                        { $$ = node(unit, NODE_UNMUTE); }
    | UNMUTE '(' ')' ';'                { $$ = node(unit, NODE_UNMUTE); }
    | SETVOLUME '(' expression ')' ';'  { $$ = node(unit, NODE_SETVOLUME, $3); }
    | SETOUTPUTS '(' expression ')' ';' { $$ = node(unit, NODE_SETOUTPUTS, $3); }
    | SETCLOCK '(' expression ',' expression ',' expression ')' ';'
                                        { $$ = node(unit, NODE_SETCLOCK, $3, $5, $7); }
    | PLAYMIDI '(' expression ',' expression ')' ';'
                                        { $$ = node(unit, NODE_PLAYMIDI, $3, $5); }
    | PLAYADPCM '(' expression ')' ';'  { $$ = node(unit, NODE_PLAYADPCM, $3); }
    | PLAYADPCM '(' expression ',' expression ')' ';'
                                        { $$ = node(unit, NODE_PLAYADPCM, $3, $5); }
    | PLAYPCM '(' expression ')' ';'    { $$ = node(unit, NODE_PLAYPCM, $3); }
    | PLAYPCM '(' expression ',' expression ')' ';'
                                        { $$ = node(unit, NODE_PLAYPCM, $3, $5); }
    | INLINE '(' expression ')' ';'     { $$ = node(unit, NODE_INLINE, $3); }
    | assignment
    | sequence_while
    | sequence_if
    | print_statement
    | sequence_call
    | abort_statement
    | prefix_update ';'                 { $$ = node(unit, NODE_EXPRESSION_STATEMENT, $1); }
    | postfix_update ';'                { $$ = node(unit, NODE_EXPRESSION_STATEMENT, $1); }
    ;

sequence_while
    : WHILE expression sequence_statements END
                                        { $$ = node(unit, NODE_WHILE, $2, $3.first); }
    | WHILE expression END              { $$ = node(unit, NODE_WHILE, $2); }
    | error END                         { $$ = nullptr; }
    ;

sequence_if
    : IF expression sequence_statements ELSE sequence_statements END
                                        { $$ = node(unit, NODE_IF, $2, $3.first, $5.first); }
    | IF expression sequence_statements END
                                        { $$ = node(unit, NODE_IF, $2, $3.first); }
    ;

print_statement
    : PRINT expression_list ';'         { $$ = node(unit, NODE_PRINT, $2.first); }
    | error ';'                         { $$ = nullptr; }
    ;

assignment
    : IDENTIFIER '=' expression ';'     { $$ = text_node(unit, NODE_ASSIGN, $1, $3); }
    | MEMSIZE '=' expression ';'        { $$ = node(unit, NODE_ASSIGN_MEMSIZE, $3); }
    | ADDRWIDTH '=' expression ';'      { $$ = node(unit, NODE_ASSIGN_ADDRWIDTH, $3); }
    ;

sequence_call
    : IDENTIFIER ';'                    { $$ = text_node(unit, NODE_SEQUENCE_CALL, $1); }
    | IDENTIFIER '(' ')' ';'            { $$ = text_node(unit, NODE_SEQUENCE_CALL, $1); }
    | IDENTIFIER '(' expression_list ')' ';'
                                        { $$ = text_node(unit, NODE_SEQUENCE_CALL, $1, $3.first); }
    ;

abort_statement
    : ABORT ';'                         { $$ = node(unit, NODE_ABORT); }
    | ABORT '(' ')' ';'                 { $$ = node(unit, NODE_ABORT); }
    ;


expression_list
    : expression                        { $$ = list_of($1); }
    | expression_list ',' expression    { $$ = appends($1, $3); }
    ;

/* An expression is an operand or an "||" chain of operands; an error in
   place of one stops at its end. The operators below "||" are resolved by
   the precedence declarations (lowest first, all left-associative; the
   prefix operators bind tightest), so that a plain operand is one reduction
   and not a step through every level. */
expression
    : operand
    | expression OR operand             { $$ = node(unit, NODE_LOGICAL_OR, $1, $3); }
    | error                             { $$ = nullptr; }
    ;

operand
    : operand AND operand               { $$ = node(unit, NODE_LOGICAL_AND, $1, $3); }
    | operand '|' operand               { $$ = node(unit, NODE_BITWISE_OR, $1, $3); }
    | operand '^' operand               { $$ = node(unit, NODE_BITWISE_XOR, $1, $3); }
    | operand '&' operand               { $$ = node(unit, NODE_BITWISE_AND, $1, $3); }
    | operand EQUAL operand             { $$ = node(unit, NODE_EQUAL, $1, $3); }
    | operand NOT_EQUAL operand         { $$ = node(unit, NODE_NOT_EQUAL, $1, $3); }
    | operand '<' operand               { $$ = node(unit, NODE_LESS_THAN, $1, $3); }
    | operand '>' operand               { $$ = node(unit, NODE_GREATER_THAN, $1, $3); }
    | operand LESS_EQUAL operand        { $$ = node(unit, NODE_LESS_THAN_OR_EQUAL, $1, $3); }
    | operand GREATER_EQUAL operand     { $$ = node(unit, NODE_GREATER_THAN_OR_EQUAL, $1, $3); }
    | operand '+' operand               { $$ = node(unit, NODE_ADD, $1, $3); }
    | operand '-' operand               { $$ = node(unit, NODE_SUBTRACT, $1, $3); }
    | operand '*' operand               { $$ = node(unit, NODE_MULTIPLY, $1, $3); }
    | operand '/' operand               { $$ = node(unit, NODE_DIVIDE, $1, $3); }
    | operand '%' operand               { $$ = node(unit, NODE_MODULUS, $1, $3); }
    | '+' operand %prec PREFIX          { $$ = node(unit, NODE_UNARY_PLUS, $2); }
    | '-' operand %prec PREFIX          { $$ = node(unit, NODE_UNARY_MINUS, $2); }
    | '!' operand %prec PREFIX          { $$ = node(unit, NODE_UNARY_NOT, $2); }
    | '~' operand %prec PREFIX          { $$ = node(unit, NODE_UNARY_COMPLEMENT, $2); }
    | prefix_update
    | postfix_update
    | IDENTIFIER                        { $$ = text_node(unit, NODE_IDENTIFIER, $1); }
    | CONSTANT                          { $$ = constant_node(unit, $1); }
    | STRING                            { $$ = text_node(unit, NODE_STRING, $1); }
    | IMAGESIZE                         { $$ = node(unit, NODE_IMAGESIZE); }
    | MEMSIZE                           { $$ = node(unit, NODE_MEMSIZE); }
    | ADDRWIDTH                         { $$ = node(unit, NODE_ADDRWIDTH); }
    | LENGTH '(' IDENTIFIER ')'         { $$ = text_node(unit, NODE_LENGTH, $3); }
    | IDENTIFIER '[' expression ']'     { $$ = text_node(unit, NODE_LIST_REFERENCE, $1, $3); }
    | '(' expression ')'                { $$ = $2; }
    ;

prefix_update
    : INCREMENT IDENTIFIER              { $$ = text_node(unit, NODE_PRE_INCREMENT, $2); }
    | DECREMENT IDENTIFIER              { $$ = text_node(unit, NODE_PRE_DECREMENT, $2); }
    ;

postfix_update
    : IDENTIFIER INCREMENT              { $$ = text_node(unit, NODE_POST_INCREMENT, $1); }
    | IDENTIFIER DECREMENT              { $$ = text_node(unit, NODE_POST_DECREMENT, $1); }
    ;

%%

// Feeds the scanner's tokens and values to the parser.
static int yylex(YYSTYPE* value, compilation& unit) {
    int token = next_token(unit);
    if (token == TOKEN_IDENTIFIER || token == TOKEN_STRING)
        value->text = unit.scanner.token_value.text;
    else if (token == TOKEN_CONSTANT)
        value->number = unit.scanner.token_value.number;
    return token;
}

syntax_node* parse_script(compilation& unit) {
    syntax_node* parsed_script = nullptr;
    int result = yyparse(unit, parsed_script);
    return result == 0 && error_count == 0 ? parsed_script : nullptr;
}

void report_syntax_error(compilation& unit) {
    context_message("\n");
    show_error_context(unit.scanner);
    report_error(ERR_SYNTAX, unit.scanner.position.file_name, unit.scanner.position.line);
}

parser_state::~parser_state() {
    for (void* block : stack_blocks) std::free(block);
}
