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

// Parse-stack blocks are tracked so that a run ended from inside an action
// (a fatal error thrown through the parser) does not lose them.
static std::vector<void*> live_stack_blocks;

static void* parser_stack_alloc(size_t size) {
    void* block = std::malloc(size);
    if (block) live_stack_blocks.push_back(block);
    return block;
}

static void parser_stack_free(void* block) {
    for (size_t i = 0; i < live_stack_blocks.size(); ++i) {
        if (live_stack_blocks[i] == block) {
            live_stack_blocks[i] = live_stack_blocks.back();
            live_stack_blocks.pop_back();
            break;
        }
    }
    std::free(block);
}

#define YYMALLOC parser_stack_alloc
#define YYFREE parser_stack_free
}

%code {
static int yylex();
static void yyerror(compilation&, syntax_node*&, const char*) { report_syntax_error(); }

// A list grows only while no error has been reported; after an error the
// tree is never used.
static node_list appends(node_list list, syntax_node* item) {
    return error_count == 0 ? extend_list(list, item) : node_list{};
}

// The top rule: runs once with the list of all definitions, the tree of the
// whole script.
static void finish_script(syntax_node*& script, syntax_node* list, int lookahead) {
    if (lookahead != TOKEN_YYEMPTY && lookahead != TOKEN_YYEOF) report_syntax_error();
    script = list;
}
}

/* The token enumerators are TOKEN_ and the name used in the rules. */
%define api.token.prefix {TOKEN_}

/* The actions build the tree in the compilation being parsed; the top rule
   sets the script's tree. */
%parse-param {compilation& unit} {syntax_node*& parsed_script}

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
    : script_items                      { finish_script(parsed_script, $1.first, yychar); }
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
                                        { $$ = make_text_node(unit.tree, NODE_LIST_DEFINITION, $3, $5.first); }
    ;

sequence_definition
    : SEQUENCE IDENTIFIER '(' parameter_list ')' sequence_statements END
                                        { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2, $4.first, $6.first); }
    | SEQUENCE IDENTIFIER '(' ')' sequence_statements END
                                        { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2, nullptr, $5.first); }
    | SEQUENCE IDENTIFIER sequence_statements END
                                        { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2, nullptr, $3.first); }
    | SEQUENCE IDENTIFIER '(' parameter_list ')' END
                                        { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2, $4.first, nullptr); }
    | SEQUENCE IDENTIFIER '(' ')' END   { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2); }
    | SEQUENCE IDENTIFIER END           { $$ = make_text_node(unit.tree, NODE_SEQUENCE_DEFINITION, $2); }
    ;

parameter_list
    : IDENTIFIER                        { $$ = list_of(make_text_node(unit.tree, NODE_IDENTIFIER, $1)); }
    | parameter_list ',' IDENTIFIER     { $$ = appends($1, make_text_node(unit.tree, NODE_IDENTIFIER, $3)); }
    ;

playlist_definition
    : PLAYLIST playlist_statements END  { $$ = make_node(unit.tree, NODE_PROJECT_DEFINITION, $2.first); }
    | PLAYLIST END                      { $$ = make_node(unit.tree, NODE_PROJECT_DEFINITION); }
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
    | prefix_update ';'                 { $$ = make_node(unit.tree, NODE_EXPRESSION_STATEMENT, $1); }
    | postfix_update ';'                { $$ = make_node(unit.tree, NODE_EXPRESSION_STATEMENT, $1); }
    | error ';'                         { $$ = nullptr; }
    ;

playlist_while
    : WHILE expression playlist_statements END
                                        { $$ = make_node(unit.tree, NODE_WHILE, $2, $3.first); }
    | WHILE expression END              { $$ = make_node(unit.tree, NODE_WHILE, $2); }
    | error END                         { $$ = nullptr; }
    ;

playlist_if
    : IF expression playlist_statements ELSE playlist_statements END
                                        { $$ = make_node(unit.tree, NODE_IF, $2, $3.first, $5.first); }
    | IF expression playlist_statements END
                                        { $$ = make_node(unit.tree, NODE_IF, $2, $3.first); }
    ;

sequence_statements
    : sequence_statement                { $$ = list_of($1); }
    | sequence_statements sequence_statement
                                        { $$ = appends($1, $2); }
    ;

sequence_statement
    : RESET ';'                         { $$ = make_node(unit.tree, NODE_RESET); }
    | RESET '(' ')' ';'                 { $$ = make_node(unit.tree, NODE_RESET); }
    | STOP ';'                          { $$ = make_node(unit.tree, NODE_STOP); }
    | STOP '(' ')' ';'                  { $$ = make_node(unit.tree, NODE_STOP); }
    | STOP '(' expression ')' ';'       { $$ = make_node(unit.tree, NODE_STOP, $3); }
    | SETDURATION '(' expression ')' ';'
                                        { $$ = make_node(unit.tree, NODE_SETDURATION, $3); }
    | PLAYTONE '(' expression ')' ';'   { $$ = make_node(unit.tree, NODE_PLAYTONE, $3); }
    | MUTE ';'                          { $$ = make_node(unit.tree, NODE_MUTE); }
    | MUTE '(' ')' ';'                  { $$ = make_node(unit.tree, NODE_MUTE); }
    | UNMUTE ';'                        { $$ = make_node(unit.tree, NODE_UNMUTE); }
    | UNMUTE '(' ')' ';'                { $$ = make_node(unit.tree, NODE_UNMUTE); }
    | SETVOLUME '(' expression ')' ';'  { $$ = make_node(unit.tree, NODE_SETVOLUME, $3); }
    | SETOUTPUTS '(' expression ')' ';' { $$ = make_node(unit.tree, NODE_SETOUTPUTS, $3); }
    | SETCLOCK '(' expression ',' expression ',' expression ')' ';'
                                        { $$ = make_node(unit.tree, NODE_SETCLOCK, $3, $5, $7); }
    | PLAYMIDI '(' expression ',' expression ')' ';'
                                        { $$ = make_node(unit.tree, NODE_PLAYMIDI, $3, $5); }
    | PLAYADPCM '(' expression ')' ';'  { $$ = make_node(unit.tree, NODE_PLAYADPCM, $3); }
    | PLAYADPCM '(' expression ',' expression ')' ';'
                                        { $$ = make_node(unit.tree, NODE_PLAYADPCM, $3, $5); }
    | PLAYPCM '(' expression ')' ';'    { $$ = make_node(unit.tree, NODE_PLAYPCM, $3); }
    | PLAYPCM '(' expression ',' expression ')' ';'
                                        { $$ = make_node(unit.tree, NODE_PLAYPCM, $3, $5); }
    | INLINE '(' expression ')' ';'     { $$ = make_node(unit.tree, NODE_INLINE, $3); }
    | assignment
    | sequence_while
    | sequence_if
    | print_statement
    | sequence_call
    | abort_statement
    | prefix_update ';'                 { $$ = make_node(unit.tree, NODE_EXPRESSION_STATEMENT, $1); }
    | postfix_update ';'                { $$ = make_node(unit.tree, NODE_EXPRESSION_STATEMENT, $1); }
    ;

sequence_while
    : WHILE expression sequence_statements END
                                        { $$ = make_node(unit.tree, NODE_WHILE, $2, $3.first); }
    | WHILE expression END              { $$ = make_node(unit.tree, NODE_WHILE, $2); }
    | error END                         { $$ = nullptr; }
    ;

sequence_if
    : IF expression sequence_statements ELSE sequence_statements END
                                        { $$ = make_node(unit.tree, NODE_IF, $2, $3.first, $5.first); }
    | IF expression sequence_statements END
                                        { $$ = make_node(unit.tree, NODE_IF, $2, $3.first); }
    ;

print_statement
    : PRINT expression_list ';'         { $$ = make_node(unit.tree, NODE_PRINT, $2.first); }
    | error ';'                         { $$ = nullptr; }
    ;

assignment
    : IDENTIFIER '=' expression ';'     { $$ = make_text_node(unit.tree, NODE_ASSIGN, $1, $3); }
    | MEMSIZE '=' expression ';'        { $$ = make_node(unit.tree, NODE_ASSIGN_MEMSIZE, $3); }
    | ADDRWIDTH '=' expression ';'      { $$ = make_node(unit.tree, NODE_ASSIGN_ADDRWIDTH, $3); }
    ;

sequence_call
    : IDENTIFIER ';'                    { $$ = make_text_node(unit.tree, NODE_SEQUENCE_CALL, $1); }
    | IDENTIFIER '(' ')' ';'            { $$ = make_text_node(unit.tree, NODE_SEQUENCE_CALL, $1); }
    | IDENTIFIER '(' expression_list ')' ';'
                                        { $$ = make_text_node(unit.tree, NODE_SEQUENCE_CALL, $1, $3.first); }
    ;

abort_statement
    : ABORT ';'                         { $$ = make_node(unit.tree, NODE_ABORT); }
    | ABORT '(' ')' ';'                 { $$ = make_node(unit.tree, NODE_ABORT); }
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
    | expression OR operand             { $$ = make_node(unit.tree, NODE_LOGICAL_OR, $1, $3); }
    | error                             { $$ = nullptr; }
    ;

operand
    : operand AND operand               { $$ = make_node(unit.tree, NODE_LOGICAL_AND, $1, $3); }
    | operand '|' operand               { $$ = make_node(unit.tree, NODE_BITWISE_OR, $1, $3); }
    | operand '^' operand               { $$ = make_node(unit.tree, NODE_BITWISE_XOR, $1, $3); }
    | operand '&' operand               { $$ = make_node(unit.tree, NODE_BITWISE_AND, $1, $3); }
    | operand EQUAL operand             { $$ = make_node(unit.tree, NODE_EQUAL, $1, $3); }
    | operand NOT_EQUAL operand         { $$ = make_node(unit.tree, NODE_NOT_EQUAL, $1, $3); }
    | operand '<' operand               { $$ = make_node(unit.tree, NODE_LESS_THAN, $1, $3); }
    | operand '>' operand               { $$ = make_node(unit.tree, NODE_GREATER_THAN, $1, $3); }
    | operand LESS_EQUAL operand        { $$ = make_node(unit.tree, NODE_LESS_THAN_OR_EQUAL, $1, $3); }
    | operand GREATER_EQUAL operand     { $$ = make_node(unit.tree, NODE_GREATER_THAN_OR_EQUAL, $1, $3); }
    | operand '+' operand               { $$ = make_node(unit.tree, NODE_ADD, $1, $3); }
    | operand '-' operand               { $$ = make_node(unit.tree, NODE_SUBTRACT, $1, $3); }
    | operand '*' operand               { $$ = make_node(unit.tree, NODE_MULTIPLY, $1, $3); }
    | operand '/' operand               { $$ = make_node(unit.tree, NODE_DIVIDE, $1, $3); }
    | operand '%' operand               { $$ = make_node(unit.tree, NODE_MODULUS, $1, $3); }
    | '+' operand %prec PREFIX          { $$ = make_node(unit.tree, NODE_UNARY_PLUS, $2); }
    | '-' operand %prec PREFIX          { $$ = make_node(unit.tree, NODE_UNARY_MINUS, $2); }
    | '!' operand %prec PREFIX          { $$ = make_node(unit.tree, NODE_UNARY_NOT, $2); }
    | '~' operand %prec PREFIX          { $$ = make_node(unit.tree, NODE_UNARY_COMPLEMENT, $2); }
    | prefix_update
    | postfix_update
    | IDENTIFIER                        { $$ = make_text_node(unit.tree, NODE_IDENTIFIER, $1); }
    | CONSTANT                          { $$ = make_constant_node(unit.tree, $1); }
    | STRING                            { $$ = make_text_node(unit.tree, NODE_STRING, $1); }
    | IMAGESIZE                         { $$ = make_node(unit.tree, NODE_IMAGESIZE); }
    | MEMSIZE                           { $$ = make_node(unit.tree, NODE_MEMSIZE); }
    | ADDRWIDTH                         { $$ = make_node(unit.tree, NODE_ADDRWIDTH); }
    | LENGTH '(' IDENTIFIER ')'         { $$ = make_text_node(unit.tree, NODE_LENGTH, $3); }
    | IDENTIFIER '[' expression ']'     { $$ = make_text_node(unit.tree, NODE_LIST_REFERENCE, $1, $3); }
    | '(' expression ')'                { $$ = $2; }
    ;

prefix_update
    : INCREMENT IDENTIFIER              { $$ = make_text_node(unit.tree, NODE_PRE_INCREMENT, $2); }
    | DECREMENT IDENTIFIER              { $$ = make_text_node(unit.tree, NODE_PRE_DECREMENT, $2); }
    ;

postfix_update
    : IDENTIFIER INCREMENT              { $$ = make_text_node(unit.tree, NODE_POST_INCREMENT, $1); }
    | IDENTIFIER DECREMENT              { $$ = make_text_node(unit.tree, NODE_POST_DECREMENT, $1); }
    ;

%%

// Feeds the scanner's tokens and values to the parser.
static int yylex() {
    int token = next_token();
    if (token == TOKEN_IDENTIFIER || token == TOKEN_STRING)
        yylval.text = token_value.text;
    else if (token == TOKEN_CONSTANT)
        yylval.number = token_value.number;
    return token;
}

syntax_node* parse_script(compilation& unit) {
    syntax_node* parsed_script = nullptr;
    int result = yyparse(unit, parsed_script);
    return result == 0 && error_count == 0 ? parsed_script : nullptr;
}

void report_syntax_error() {
    context_message("\n");
    show_error_context();
    report_error(ERR_SYNTAX, current_file_name, current_line);
}

void parser_reset() {
    for (void* block : live_stack_blocks) std::free(block);
    live_stack_blocks.clear();
    yychar = TOKEN_YYEMPTY;
    yynerrs = 0;
}
