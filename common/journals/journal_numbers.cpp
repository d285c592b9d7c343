#include "common/journals/journal_numbers.h"

// not built yet
int nl_hold_value(char*, int) { return 0; }
// not built yet
void nl_jrn_number_format(double, char* out) { out[0] = '\0'; }
// not built yet
int nl_jrn_next_number(char* number, int, int) { number[0] = '\0'; return 0; }
// not built yet
int nl_jrn_number_take(char* number, int) { number[0] = '\0'; return -1; }
// not built yet
int nl_jrn_exists(const char*, int) { return 0; }
// not built yet
int nl_jrn_register_set(const char*, int, char) { return -1; }
// not built yet
const char* nl_jrn_held_company() { return ""; }
