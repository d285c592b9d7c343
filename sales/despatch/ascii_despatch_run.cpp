// Placeholder: being built.
#include "sales/despatch/despatch_internal.h"

// not built yet
int opdent_ascii_start(opdent_state&, const char*) { return -1; }
// not built yet
int opdent_ascii_run(opdent_state&) { return -1; }
// not built yet
int opdent_customer_balance_add(opdent_state&, const char*, double, bool) { return 0; }
// not built yet
long opdent_next_memo_number(const char*) { return 0; }
// not built yet
void opdent_log_message(ascii_despatch_state&, int, const opdet_row*, const char*, const char*) {}
