// The line details as line entry calls them for an accepted row: the
// product's supersession first, then the details form.
#include <cstdio>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "records/access/extension_engine.h"
#include "records/access/waiting_read.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "tables/stock.h"

int poord_line_details_entry(poord_run& r, poline_edit& e) {
    const char type = e.line.line_type[0];
    const bool product = (type == 'P' || type == 'B') && r.s.stock_installed;
    stock_row stock{};
    stock_x sx{};
    if (product) {
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, rtrim(field_text(e.line.warehouse)), rtrim(field_text(e.line.product)));
        const int lock = using_da0651() ? 0 : 1;
        const std::string shown(rtrim(key));
        row_lock_policy policy;
        policy.popup = "record_in_use";
        policy.popup_text = shown.c_str();
        policy.give_up = [&] { runlog_write(fmsg("record_in_use", shown)); };
        wait_for_row_lock(
            [&] {
                FXMarkColumns(STOCK_FILE, -1);
                FileReadx(STOCK_FILE, -1, r.t.stock, 'D', 1, key, lock, &stock, &sx, 0, sizeof stock, sizeof sx);
                return errcode;
            },
            policy);
        if (errcode < 0) {
            fpopmsg("prod_not_on_file1", std::string(rtrim(key)));
            return 0;
        }
        // F4 on the row: the product's alternatives first; none taken, the
        // row is entered again.
        bool replaced = false;
        if (e.offer_alternatives) {
            if (!poord_alternatives(r, e.line, stock, sx, e.row)) {
                dbi_unlock(r.t.stock, 0);
                return 0;
            }
            replaced = true;
        }
        // A line whose product was typed now is offered its successor; a
        // line on file keeps the product it was ordered with.
        const bool typed = !e.existing || std::string(rtrim(field_text(e.old.warehouse))) !=
                                              std::string(rtrim(field_text(e.line.warehouse))) ||
                           std::string(rtrim(field_text(e.old.product))) !=
                               std::string(rtrim(field_text(e.line.product)));
        if (type == 'P' && typed && poord_supersession(r, e.line, stock, sx, e.row) > 0) replaced = true;
        if (replaced) {
            // The product to be ordered is another one now: its branch, units and costs.
            const std::string wh(rtrim(field_text(e.line.warehouse)));
            if (r.s.da0744 && !branch_wh_allowed(wh.c_str())) {
                fpopmsg("invalid_branch", std::string(rtrim(branch_of_wh(wh.c_str()))));
                dbi_unlock(r.t.stock, 0);
                return 0;
            }
            const po_line_settings s = poord_line_settings();
            rate_record rate{};
            if (!poord_line_units(e.line, &e.ext, &stock, nullptr, true, nullptr, s, nullptr) ||
                !poord_line_costs(e.line, &e.ext, r.o.header, stock, s, nullptr, nullptr,
                                  poord_order_rate(r.o.x, r.o.header, rate))) {
                dbi_unlock(r.t.stock, 0);
                return 0;
            }
        }
    }
    const int accepted =
        poord_line_details(r, e.line, e.ext, product ? &stock : nullptr, !e.existing, &e.lp, e.update_ack);
    // The stock row is locked again by the save while its on-order changes.
    if (product) dbi_unlock(r.t.stock, 0);
    return accepted;
}
