// The line status screen of purchase order entry: one line's status set
// to released or complete, refused while an invoice of the line is open.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_details/line_details.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

// The handle slot of the line table that the status screen holds.
constexpr int STATUS_SLOT = 4;
constexpr int POINVD_FILE = 49;
constexpr int POINVH_FILE = 50;

// True when the order line of line_key has an invoice line whose invoice
// exists and is not at status "99".
bool open_invoice_exists(const char* line_key) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    poinvd_row inv{};
    if (!FileRead(POINVD_FILE, 1, 'D', 2, key, 0, &inv, 0)) return false;
    // Every invoice line of the order line counts, not only the first.
    for (;;) {
        if (std::memcmp(inv.order_no, line_key, 14) != 0) return false;
        char head_key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(head_key, &inv, 18);
        poinvh_row head{};
        if (FileRead(POINVH_FILE, 1, 'D', 1, head_key, 0, &head, 0) &&
            std::strncmp(head.status, "99", 2) != 0)
            return true;
        if (!FileRead(POINVD_FILE, 1, 'N', 2, key, 0, &inv, 0)) return false;
    }
}

}  // namespace

int poord_line_status(const char* line_key) {
    const app_context_scope app("po", "po_entry", 1);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-14.14s", line_key);
    dbi_transaction tx;
    podet_row line{};
    if (!FileRead(PODET_FILE, STATUS_SLOT, 'D', 1, key, 1, &line, 0)) {
        const int status = errcode;
        if (status == LOCKED) fpopmsg("file_locked", std::string(rtrim(field_text(key, 14))));
        errcode = status;
        return 0;
    }
    openform("line_status");
    char status[2] = {line.status[0] ? line.status[0] : ' ', 0};
    const char old_status = status[0];
    int changed = 0;
    for (;;) {
        usefield(1, "line_status", 0, status, "U1");
        allowkey({1, 9, 0});
        fkeys(fmsg("list_19"));
        newget(1, 0);
        if (fnkey == 1) break;
        if (fnkey != 9) continue;
        if (status[0] != 'R' && status[0] != 'C') {
            fpopmsg("invalid_status", char_text(status[0]));
            continue;
        }
        if (status[0] == 'C' && open_invoice_exists(key)) {
            fpopmsg("invoice_exists");
            break;
        }
        if (status[0] != old_status) {
            line.status[0] = status[0];
            if (!FileRewrite(PODET_FILE, STATUS_SLOT, &line)) {
                const int e = errcode;
                fpopmsg("status_write_failed", e);
                errcode = e;
                break;
            }
            changed = 1;
        }
        break;
    }
    if (changed) {
        tx.commit();
        printlog(fmsg("line_status_change", char_text(status[0])) + " " +
                 fmsg("order_no", std::string(rtrim(field_text(key, 10)))) + " " +
                 fmsg("line_no", std::string(trim(std::string_view(key + 10, 4)))));
    }
    FileUnlock(PODET_FILE, STATUS_SLOT);
    allowkey({0});
    fkeys("");
    closform("line_status");
    return changed;
}
