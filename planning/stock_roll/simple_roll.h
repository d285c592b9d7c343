// The simple stock roll of the planning versions other than "1".
#pragma once

// A blank module runs the roll as a program of its own (product choice,
// options, under a test of the planning lock); otherwise the roll of the
// stock key (warehouse 2, product 20) for the caller, orders only, and the
// caller's application is kept.
void mr_stock_roll_simple(const char* module, const char* application, const char* stock_key);
