#include "common/po_variance/po_variance.h"

#include "platform/base/globals.h"
#include "tables/po_variance.h"

const char* po_variance_key(const char*, const char*, int) { return ""; }  // not built yet
const char* po_variance_key_order(const povhst_row&) { return ""; }  // not built yet
const char* po_variance_key_line(const povhst_row&) { return ""; }  // not built yet
const char* po_variance_key_seq(const povhst_row&) { return ""; }  // not built yet
int po_variance_line_next(int, const char*, const char*, povhst_row*, int* restart) {  // not built yet
    *restart = 1;
    errcode = -1;
    return 0;
}
int po_variance_next_seq(const char*) { return 0; }  // not built yet
void po_variance_order_add(const podet_row&, const pohead_row&, int, double, const void*) { errcode = -1; }  // not built yet
void po_variance_order_sync(const podet_row&, const pohead_row&, int, double) { errcode = -1; }  // not built yet
int po_variance_line_delete(const char*) { errcode = -1; return 0; }  // not built yet
int po_variance_receipt_record(const pohead_row&, const char*, const char*, const char*, double*, const void*,
                               double*, double*, const rate_record*) {  // not built yet
    errcode = -1;
    return 0;
}
int po_variance_receipt_scale(const char*, const char*, double, double) { errcode = -1; return 0; }  // not built yet
int po_variance_receipt_add(const char*, const char*, double, double) { errcode = -1; return 0; }  // not built yet
int po_variance_receipt_rate(const char*, const char*, double*, int* ord, void*) {  // not built yet
    *ord = 0;
    return 0;
}
int po_variance_invoice_add(const poinvd_row&, const poinvh_row&) { errcode = -1; return 0; }  // not built yet
int po_variance_invoice_update(const poinvd_row&, const poinvh_row&) { errcode = -1; return 0; }  // not built yet
int po_variance_invoice_remove(const poinvd_row&) { errcode = -1; return 0; }  // not built yet
int po_variance_entry_append(const povhst_row&, const void*) { errcode = -1; return 0; }  // not built yet
double po_variance_post(int, int, int, povhst_row*, double* local_out) {  // not built yet
    *local_out = 0;
    return 0;
}
int po_variance_browse(const char*, const char*, const char*, const char*, povhst_row*) { return 0; }  // not built yet
char* po_mask_fill(char* mask, const char*) { return mask; }  // not built yet
int po_variance_rate_lookup(const char*, const char*, double*) { return 0; }  // not built yet
