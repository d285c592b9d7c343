/*
 * Turns a formula text into two parallel strings, letters and signs, where position i of one
 * belongs to position i of the other, and evaluates them against a stock record. Evaluation does
 * no checking of its own, so it may only be given the output of a parse that returned -1: a
 * refused formula leaves the outputs without their ending NUL.
 */
#include "common/free_quantity/free_quantity.h"

#include <cstring>

#include "common/stock_allocations/stock_allocations.h"
#include "common/stock_record/stock_record.h"
#include "records/services/using.h"

namespace {

bool letter_in_force(char c) {
    switch (c) {
        case 'A': case 'B': case 'D': case 'F': case 'P': case 'R': case 'U': case 'Y': return true;
        case 'H': return using_da0545() && using_pr_da0558();
        case 'V': return using_pr_da0558() != 0;
        default: return false;
    }
}

}  // namespace

int fqty_formula_parse(const char* formula, char* letters, char* signs) {
    size_t n = 0;
    char sign = 0;        // the sign waiting for the next letter
    bool after_letter = false;
    for (int i = 0; formula && i < 30 && formula[i]; ++i) {
        const char c = formula[i];
        if (c == ' ') continue;
        if (c == '+' || c == '-') {
            // A sign is taken only as the first character or after a letter, so "P--A" is refused
            // at the second minus.
            if (i != 0 && !after_letter) return 0;
            sign = c;
            after_letter = false;
            continue;
        }
        if (!letter_in_force(c)) return 0;
        if (after_letter) return 0;
        if (i == 0) sign = '+';
        letters[n] = c;
        signs[n] = sign ? sign : ' ';
        ++n;
        sign = 0;
        after_letter = true;
    }
    letters[n] = signs[n] = '\0';
    return -1;
}

double fqty_formula_eval(const char* letters, const char* signs, const stock_row& r) {
    double free = 0;
    for (size_t i = 0; letters && letters[i]; ++i) {
        double q = 0;
        switch (letters[i]) {
            case 'A': q = spall_allocated_total(r); break;
            case 'B': q = r.back_order_qty; break;
            case 'D': q = r.on_order_qty; break;
            case 'F': q = r.forward_order_qty; break;
            case 'P': q = r.units; break;
            case 'U': q = r.uninspected; break;
            // The yield is a percentage: 10 uninspected at a yield of 90 count as 9.
            case 'Y': q = r.uninspected * r.inspection_yield / 100; break;
            default: break;
        }
        if (signs[i] == '+') free += q;
        else if (signs[i] == '-') free -= q;
    }
    return free;
}
