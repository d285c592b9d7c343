#include "common/transaction_defaults/transaction_defaults.h"

// not built yet
char potranco_letter(int) { return 'S'; }
// not built yet
void potranco_code(pohead_row*, podet_row*, const void*) {}
// not built yet
void char_fields_join(const void*, char* output) { output[0] = '\0'; }
// not built yet
void pr_element_append(int, const void*, char*, int) {}
// not built yet
void pr_warn_route(int, const char*, int, int) {}
