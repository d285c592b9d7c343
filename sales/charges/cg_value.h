// The operand value of the charge-scheme language: a type letter and its
// payload. 'B' boolean (nonzero true; TRUE is -1), 'D' date (day number),
// 'E' error (negative code), 'N' number, 'S' text (not owned by the value),
// 'U' undefined.
#pragma once
#include <cstdint>

struct CGValue {
    char type = 'U';
    union {
        int32_t i;
        double n;
        const char* s;
    } v{};
};

inline CGValue cg_bool(int truth) {
    CGValue r;
    r.type = 'B';
    r.v.i = truth;
    return r;
}
inline CGValue cg_error(int code) {
    CGValue r;
    r.type = 'E';
    r.v.i = code;
    return r;
}
inline CGValue cg_number(double n) {
    CGValue r;
    r.type = 'N';
    r.v.n = n;
    return r;
}
inline CGValue cg_date(int32_t day) {
    CGValue r;
    r.type = 'D';
    r.v.i = day;
    return r;
}
inline CGValue cg_text(const char* s) {
    CGValue r;
    r.type = 'S';
    r.v.s = s;
    return r;
}
