/*
 * Splits the text at blanks and checks term by term, remembering only which of the two limits has
 * been given.
 */
#include "common/tolerances/tolerances.h"

#include <cstdlib>
#include <sstream>
#include <string>

int tol_check_syntax(const char* text) {
    std::istringstream in(text ? text : "");
    std::string term;
    int terms = 0;
    bool upper = false, lower = false;
    while (in >> term) {
        if (++terms > 2) return 0;  // a third term
        size_t at = 0;
        const bool negative = term[0] == '-';
        if (term[0] == '+' || term[0] == '-') ++at;
        bool percent = false;
        if (at < term.size() && term[at] == '%') {
            percent = true;
            // The sign '%' becomes a leading zero, so "%10" reads as 010 and a second '%' is still
            // caught below.
            term[at] = '0';
        }
        for (size_t i = at; i < term.size(); ++i) {
            const char c = term[i];
            if (c == '%') return 0;  // a further '%'
            if ((c < '0' || c > '9') && c != '.') return 0;
        }
        const double value = std::atof(term.c_str() + at) * (negative ? -1 : 1);
        // Zero has no side of its own: it is the upper limit as first term, the lower one as
        // second.
        if (value > 0 || (value == 0 && terms == 1)) {
            if (upper) return 0;
            upper = true;
        } else {
            if (lower) return 0;
            lower = true;
            if (percent && -value > 100) return 0;
        }
    }
    return 1;
}
