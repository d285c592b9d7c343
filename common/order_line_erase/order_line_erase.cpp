#include "common/order_line_erase/order_line_erase.h"

#include "platform/base/globals.h"
#include "platform/db/dbi.h"

const char* oi_detpr_text(const char*) { return ""; }  // not built yet
int oi_detpr_write(const char*, const char*) {
    errcode = DBI_ERROR;  // not built yet
    return 0;
}
double oi_project_reserved_qty(const char*, const char*) { return 0; }  // not built yet
void oi_project_code_browse(char* code) { code[0] = '\0'; }  // not built yet
int oi_delete_line(order_entry_context&, line_entry_work&, product_work&) { return 0; }  // not built yet
int oi_erase_line(order_entry_context&, line_entry_work&, product_work&) { return 0; }  // not built yet
void oi_set_blank_row(oi_blank_row_fn) {}  // not built yet
void oi_set_header_update(oi_header_update_fn) {}  // not built yet
