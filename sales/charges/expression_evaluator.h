// The evaluator of the charge-scheme expression language: criteria after
// their conditions became TRUE or FALSE, single conditions, and base
// calculations. Eight left-associative binary levels, lowest first:
// or (| || OR), and (& && AND), equality (!= == =), relational
// (< > <= >=), additive (+ -), multiplicative (* / % { DIV MOD), maximum
// and minimum ([ ] MAX MIN), power and round (^ @ ROUND); then the
// primaries. Every number is rounded to 9 decimals.
//
// Error values: -1 elements left over, -2 nothing to evaluate, -4 unary
// sign on a non-number, -6 the result is a text or a date, -8 an operand
// missing or of types the operator does not take, -9 a text compared with
// a date is no date, -10 a number compared with a date is not a positive
// whole number, -12 ")" missing, -13 unbalanced brackets in a skipped
// operand, -14 a token without a value, -16 "!" on a non-boolean, -18 the
// result is unknown.
#pragma once
#include "sales/charges/cg_value.h"

struct CGTokenList;

// The value of text; the tokens take their values from tokens (null: every
// token is error -14). The result is 'B', 'N' or 'E'. One evaluation at a
// time.
CGValue CGEvaluate(const char* text, const CGTokenList* tokens);
