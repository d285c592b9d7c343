// The services of the back-order line split: which lines take part, what
// stays on the original order, the comment lines, and the companions of a
// line (texts, history rows, fixed-asset templates) that follow it.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "sales/back_orders/back_orders.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"

namespace {

constexpr int OPDETH_FILE = 626;
constexpr int HISTORY_SLOT = 2;      // rows read with lock and erased
constexpr int ORDER_NUMBER_WIDTH = 10;
constexpr int LINE_KEY_WIDTH = 14;

}  // namespace

int opback_delete_history(const char* key) {
    // A key of up to ten characters is an order number: its ten-character
    // form, so that order 6000 does not take the history of 6000/1.
    const std::string text(key ? key : "");
    char prefix[LINE_KEY_WIDTH + 1] = {};
    if (text.size() > ORDER_NUMBER_WIDTH)
        std::snprintf(prefix, sizeof prefix, "%-14.14s", text.c_str());
    else
        std::snprintf(prefix, sizeof prefix, "%-10.10s", text.c_str());
    const size_t width = std::strlen(prefix);
    const int handle = FileOpen(OPDETH_FILE, HISTORY_SLOT);
    if (handle < 0) return -1;
    int erased = 0;
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", prefix);
    opdeth_row row{};
    // The equal read positions the handle at the first key not below the
    // prefix; each row is then read again with lock before its erase.
    int status = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    while (status >= 0) {
        if (std::strncmp(row.link_key, prefix, width) != 0) break;
        char own[RECORD_KEY_MAX] = {};
        std::snprintf(own, sizeof own, "%s", row.link_key);
        status = wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, own, 1, 1, &row, sizeof row); },
                                   row_lock_policy{});
        if (status == MISSING) {
            status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
            continue;
        }
        if (status < 0) break;
        if (AErase(handle) < 0) {
            dbi_unlock(handle, 0);
            return -1;
        }
        ++erased;
        status = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row);
    }
    if (status < 0 && status != ENDFILE && status != MISSING) {
        dbi_unlock(handle, 0);
        return -1;
    }
    errcode = 0;
    return erased;
}

// not built yet
int opback_line_selected(const opdet_row&, int, int, const opdet_x&, int) { return 0; }
// not built yet
void opback_bundle_follow(const opdet_row&, int, int*) {}
// not built yet
int opback_keep_line(int, int, opdet_row&) { return 1; }
// not built yet
double opback_line_value(opdet_row&, const ophead_row&, int, int, const opdet_x*) { return 0; }
// not built yet
int opback_full_back_comment(int, const opdet_row&) { errcode = DBI_ERROR; return 0; }
// not built yet
int opback_copy_header_texts(const char*, const char*) { errcode = DBI_ERROR; return -1; }
// not built yet
int opback_copy_line_texts(const char*, const char*) { errcode = DBI_ERROR; return -1; }
// not built yet
int opback_move_templates(const char*, double, int, const char*) { return 0; }
// not built yet
int opback_line_oo_ref(int, const opdet_row&, int, char* reference) { if (reference) reference[0] = 0; return 0; }
// not built yet
int opback_key_exists(int, const char*) { return 0; }
