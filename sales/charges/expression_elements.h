// The front end of the charge-scheme expression language: an expression
// text cut into elements (operands, operators, brackets, blanks), the
// tokens (names standing for data values) with their condition groups and
// sub-tokens, the atomic conditions of a boolean expression, and the
// rewriting of a text by replacing one operand or condition.
//
// Element kinds: 100 token, 200 number, 300 quoted text (quotes kept),
// 401/402 brackets, 501-503 unary + - !, 601 ^, 602 @, 701 [, 702 ],
// 801-804 * / % {, 901/902 + -, 1001-1004 < > <= >=, 1101-1103 != == =,
// 1201/1202 & &&, 1301/1302 | ||, 2001-2009 the words AND OR MIN MAX DIV
// MOD ROUND TRUE FALSE, 3001/3002 blank and tab, -100 anything else.
//
// What kind of data a token names, and which table columns hold it, is
// asked of the token resolver: the token tables of the company unless a
// test sets another.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "sales/charges/cg_value.h"

constexpr int CG_KIND_TOKEN = 100;
constexpr int CG_KIND_NUMBER = 200;
constexpr int CG_KIND_STRING = 300;
constexpr int CG_KIND_OPEN = 401;
constexpr int CG_KIND_CLOSE = 402;
constexpr int CG_KIND_UNKNOWN = -100;
constexpr int CG_TOKEN_LITERALPARAM = 15;
constexpr int CG_TOKEN_CONDGRP = 16;
constexpr int CG_TOKEN_CRITGROUP = 9;
constexpr int CG_COLUMN_SLOTS = 10;

struct CGElement {
    int sequence = 0;  // from 1 in text order
    std::string text;
    int depth = 0;     // both brackets of a pair carry the depth outside them
    int kind = 0;
};
using CGElementList = std::vector<CGElement>;  // in sequence order

struct CGTokenList;

struct CGToken {
    int sequence = 0;
    char level[4] = "000";  // the condition group (criteria line) of the token
    std::string text;
    int kind = 0;           // 0 unresolved
    CGValue value;          // 'U' until solved
    char table[21] = {};
    char columns[CG_COLUMN_SLOTS][21] = {};
    std::unique_ptr<CGTokenList> sub_tokens;

    // Gives the token a text value of its own.
    void set_text_value(const std::string& text);

private:
    std::unique_ptr<std::string> owned_text_;
};

// Tokens in sequence order; tokens of one level (condition group) may be
// taken with of_level.
struct CGTokenList {
    std::vector<CGToken> tokens;
    std::vector<const CGToken*> of_level(const char* level) const;
};

struct CGCondition {
    int sequence = 0;
    char level[4] = "000";  // the level of its first token
    std::string text;
};
using CGConditionList = std::vector<CGCondition>;

// What the token tables say about tokens. kind answers a token's kind (1
// to 16) for the option (its sub-tokens already made), 0 when it cannot be
// resolved; column_info fills the table and columns of every token of the
// list, false on failure (null: nothing to fill).
struct CGTokenResolver {
    int (*kind)(const CGToken& token, const char* option);
    bool (*column_info)(CGTokenList* tokens, const char* option);
};
// Sets the resolver; null restores the token tables' own
// (CGTableTokenResolver).
void CGSetTokenResolver(const CGTokenResolver* resolver);

// Builds the lists asked for (each may be null) from text. -1 on success,
// 0 on failure with *error set: 2 a token's sub-tokens could not be built,
// 3 a token's kind could not be resolved, 4 a condition could not be
// taken out, 5 a condition could not be tokenised, 6 the token columns
// could not be read. In sub-token mode (tokens of one token's parts, where
// numbers and quoted texts count as tokens) an element or condition list
// gives 0 at once. On failure the lists given are emptied.
int CreateElementLists(const char* text, CGElementList* elements, CGTokenList* tokens, CGConditionList* conditions,
                       const char* option, bool sub_token_mode, int* error);
// Empties each list given.
void CGFreeElementLists(CGElementList* elements, CGTokenList* tokens, CGConditionList* conditions);
// The resolved kind of the text's first token; 0 when none or on failure.
int CGFirstTokenKind(const char* text, const char* option);

// Takes out of elements the operand standing before the element of
// sequence operator_key at depth, with that element, and appends its text
// to condition: leading blanks, unary operators and the brackets wrapping
// the whole are left out. -1, or 0 when nothing stands there at that depth
// or the brackets of the result do not balance.
int GetCondition(CGElementList& elements, int operator_key, int depth, std::string& condition);
// -1 when the text tokenises and holds as many "(" as ")", else 0.
int SimpleBracket(const char* text);
// Replaces pattern in the growing text (*text of *capacity) by
// replacement where it stands as a whole operand (context 1) or a whole
// condition (context 2); once stops after the first. The number replaced.
int CGReplaceOperand(char** text, size_t* capacity, const char* replacement, const char* pattern, int context,
                     bool once);
// Appends length characters of source (all when negative) to the growing
// text *buffer of *capacity characters, which grows by step; engine
// memory, and the program ends with "memory_aloc_err" when there is none.
void CGStrAppend(const char* source, int length, char** buffer, size_t* capacity, int step);
// -1 when text is exactly three decimal digits, else 0.
int CGIsLevelPrefix(const char* text);
// The level ("%03d") of a token text: up to three digits after leading
// blanks, "000" when it does not begin with a digit.
void CGTokenLevel(const char* text, char* level);
// The kind of an operator or bracket text ("&&" 1202), 0 for none.
int CGOperatorKind(const char* text);
