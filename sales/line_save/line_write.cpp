// The save of an order line with the rows that hang off it.
#include "sales/line_save/line_save.h"

#include "common/order_records/order_records.h"
#include "common/order_stock/line_work.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"

namespace {
const opdet_save_services* services = nullptr;
}

void opdet_set_save_services(const opdet_save_services* s) { services = s; }

bool opdet_write_line(order_entry_context&, line_entry_work&, product_work&) {
    // not built yet
    errcode = DBI_ERROR;
    return false;
}

void opdet_ec_stats(order_entry_context&, line_entry_work&) {
    // not built yet
}

void opdet_price_audit(const line_entry_work&, int) {
    // not built yet
    errcode = DBI_ERROR;
}

const char* opdet_next_line_key(const char*) {
    // not built yet
    return "";
}

void opdet_write_or_rewrite_line(order_entry_context&, line_entry_work&) {
    // not built yet
    errcode = DBI_ERROR;
}

void opdet_memo_erase(const char*) {
    // not built yet
}

int opdet_partrel_copy(order_entry_context&, line_entry_work&) {
    // not built yet
    return -1;
}

int opdet_transport_demand_code(const opdet_row&, const opdet_row&) {
    // not built yet
    return 0;
}
