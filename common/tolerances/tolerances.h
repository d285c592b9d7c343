// Receipt and call-off tolerances: a text of at most two signed terms,
// each an absolute amount or a percentage ('%' after the sign), for the
// upper limit (a positive term) and the lower one (a negative term), such
// as "+10 -5" or "+%10 -%2.5". A percentage lower term may not pass 100.
#pragma once

// 1 when the text parses (an empty text does, with no terms), else 0.
// errcode is not touched.
int tol_check_syntax(const char* text);
