// Order choice and the header form of despatch confirmation.
#include "sales/despatch/despatch_internal.h"

// not built yet
bool opdent_choose_order(opdent_state&) { return false; }
// not built yet
int opdent_read_order(opdent_state&, const char*) { return 0; }
// not built yet
int opdent_has_purchase_serials(opdent_state&, const char*) { return 0; }
// not built yet
void opdent_customer_setup(opdent_state&) {}
// not built yet
void opdent_count_lines(opdent_state&, bool) {}
// not built yet
void opdent_status_line(opdent_state&) {}
// not built yet
bool opdent_order_acceptable(opdent_state&) { return false; }
// not built yet
opdent_decision opdent_header_screen(opdent_state&) { return opdent_decision::abandon; }
// not built yet
void opdent_release(opdent_state&) {}
// not built yet
bool opdent_confirm_order(opdent_state&) { return false; }
