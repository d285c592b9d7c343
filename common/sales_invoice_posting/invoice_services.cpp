#include "common/sales_invoice_posting/invoice_services.h"

#include "platform/base/globals.h"

// not built yet
int sl_invoice_reconcile(int, rate_record*, const char*, const char*, const char*, int, int) { return 0; }
// not built yet
const char* cust_credit_ref(int, const void*) { return ""; }
// not built yet
int slinvh_write(const void*, int) { return -1; }
// not built yet
int sl_next_invoice_no(int, char* out) {
    if (out) out[0] = '\0';
    return 0;
}
