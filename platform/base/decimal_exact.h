// Exact decimal rounding of products and quotients of typed numbers, the
// companion of pellround (numbers.h) for a value that is worked out from
// several decimals rather than held as one.
#pragma once

// One step of a chain of decimal operations: multiply ('*') or divide
// (any other op) by a number.
struct decimal_step {
    char op;
    double by;
};

// The exact decimal value of value, multiplied and divided in turn by the
// steps' numbers, rounded to decimals (-15 to 15) in the modes of
// pellround. Each number is taken as the decimal pellround reads it as
// (the decimal it was typed as), and the product or quotient is worked
// out exactly, so that 0.018 / 0.4 is the tie 0.045 and 8225.9 x 1.15 the
// tie 9459.785, which binary floating point lands just below. A zero
// divisor, NaN or infinity gives 0; the result is never -0.
double pellround_exact(double value, const decimal_step* steps, int count, int decimals, int mode = 0);
