/*
 * Waits for held location rows, erases single rows, finds an order's first row and builds a row
 * from an order line. The reads of location rows go through slot 2, so a call moves the place of a
 * caller walking that slot. The erase reads with lock through poloc_wait_popup, so a row held
 * elsewhere is waited for before the erase fails.
 */
#include "purchasing/order_locations/location_rows.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "purchasing/order_locations/order_locations.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/services/record_services.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"

namespace {
constexpr int ROW_SLOT = 2;
}

row_lock_policy po_logged_wait(const std::string& table, const std::string& key) {
    row_lock_policy policy;
    policy.give_up = [table, key] { printlog(fmsg("file_row_locked", table, key)); };
    return policy;
}

int poloc_wait_popup(const char* key_text, const std::function<int()>& read) {
    const int first = read();
    // A row that is free, missing or unreadable is answered at once; only LOCKED starts the wait,
    // which reads again through the same function.
    if (first != LOCKED) return errcode = first;
    const std::string key(key_text ? key_text : "");
    row_lock_policy policy = po_logged_wait("polocros.m", key);
    if (!user_present()) return wait_for_row_lock(read, policy);
    // The pop-up's text is the location section's.
    const std::string text = "polocros.m " + key;
    const app_context_scope app("po", "location_codes", 1);
    policy.popup = "file_row_locked";
    // The policy holds a bare pointer into text, so text must live until wait_for_row_lock
    // returns.
    policy.popup_text = text.c_str();
    return wait_for_row_lock(read, policy);
}

int poloc_erase_row(const char* key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key, 15);
    polocros_row row{};
    const int status =
        poloc_wait_popup(k, [&] { return FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 1, k, 1, &row, 0), errcode; });
    if (status == MISSING) {
        errcode = 0;
        return 0;
    }
    // The locked read has made the row the slot's current one, which is what FileErase then
    // removes.
    if (status < 0) return -1;
    return FileErase(POLOCROS_FILE, ROW_SLOT) ? 1 : -1;
}

bool poloc_first_of_order(const char* order_no, polocros_row& row) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", order_no ? order_no : "");
    const std::string order(key, POLOC_CODE_LEN);
    FileRead(POLOCROS_FILE, ROW_SLOT, 'D', 2, key, 0, &row, 0);
    // The ten-character order number is only the front of the 24-character key 2, so a direct read
    // that finds nothing is followed by a step to the next row. That row may belong to a later
    // order, hence the compare below.
    if (errcode < 0 && (!FileRead(POLOCROS_FILE, ROW_SLOT, 'N', 2, key, 0, &row, 0) || errcode < 0)) return false;
    return std::memcmp(row.order_no, order.data(), POLOC_CODE_LEN) == 0;
}

void poloc_row_of_line(polocros_row& row, const podet_row& line, const char* location) {
    row.kind = 'P';
    std::memcpy(row.doc_number, line.order_no, sizeof row.doc_number);
    std::memcpy(row.doc_line, line.order_line_no, sizeof row.doc_line);
    row.gap_15[0] = '\0';
    std::memcpy(row.order_no, line.order_no, sizeof row.order_no);
    std::memcpy(row.order_line, line.order_line_no, sizeof row.order_line);
    char code[POLOC_CODE_LEN + 1];
    std::snprintf(code, sizeof code, "%-10.10s", location ? location : "");
    std::memset(row.location, 0, sizeof row.location);
    std::memcpy(row.location, code, POLOC_CODE_LEN);
    const double qty = line.tran_order_qty;
    const double cost = line.tran_exp_fcost;
    row.ordered_qty = qty;
    row.ordered_value = qty * cost;
}
