// Fixed-width texts of numbers and fields, written without the printf
// machinery, for the loops that format a value for every row. Each gives
// exactly the text snprintf gives for the format it names, and answers as
// snprintf does: the length of the whole text, of which at most size - 1
// bytes and a NUL are written (nothing when size is 0).
#pragma once
#include <cstddef>
#include <string_view>

// "%W.Df" of value, or "%-W.Df" when left (width 0 for none, decimals 0
// to 40).
int fixed_real(char* out, size_t size, double value, int width, int decimals, bool left = false);
// "%Wd" of n, or "%-Wd" when left.
int fixed_int(char* out, size_t size, long long n, int width, bool left = false);
// "%-W.Ws" of text: up to its first NUL and at most width bytes, padded
// with blanks to width.
int fixed_field(char* out, size_t size, std::string_view text, int width);
