// Works orders from the 'W' recommendations, through works order
// creation, with the subcontract orders of their operations.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/projects/works_projects/works_order_projects.h"
#include "common/works_orders/orders_print/orders_raised_print.h"
#include "common/works_orders/subcontract_orders/subcontract_orders.h"
#include "common/works_orders/wo_create/works_order_create.h"
#include "extensions/projects_works.h"
#include "planning/orders_run/orders_run_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/base/process.h"
#include "platform/print/print.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/works_orders.h"

namespace {

std::string text_of(std::string_view f) { return std::string(rtrim(f)); }

template <size_t N>
void put(char (&field)[N], const std::string& text) {
    // Pads with blanks to N - 1 characters, cuts longer text there and ends with a null. In a
    // char[11] field "AB" becomes AB and eight blanks, and a twelve-character text keeps its first
    // ten.
    std::snprintf(field, N, "%-*.*s", static_cast<int>(N - 1), static_cast<int>(N - 1), text.c_str());
}

// Fills the order header from the recommendation. wo_project_clear comes first, so that the values
// put afterwards stand.
void prepare(const mrmrpr_row& r, bmwoh_row& h, bmwoh_x& x) {
    const mr_run& run = mr_run_state();
    wo_project_clear(h, x);
    put(h.order_number, std::string(r.existing_order, 10));
    // Exactly two characters and no terminator, unlike the fields filled by put.
    std::memcpy(h.warehouse, mr_rec_warehouse(r).c_str(), 2);
    put(h.product, mr_rec_product(r));
    put(h.alpha_code, fmsg("mrp_flag"));
    // The release date is used only when it is still to come; for today or an earlier date,
    // date_entered stays as wo_project_clear left it.
    if (run.order_date_recommended && r.release_date > today()) put(h.date_entered, datconv(r.release_date));
    put(h.date_required, mr_rec_due_text(r));
    put(h.sales_order, std::string(r.works_ref, 10));
    h.quantity_required = r.order_qty;
    put(h.mrp_firm_planned, "N");
}

// What a code of works order creation means for the run.
enum class wo_outcome { go_on, stop, silent, undo };

// Turns a failure code into a message in text and the way the caller goes on. The run over all
// recommendations ends only on stop; go_on and undo both log the text and take the next row. The
// direct raise treats stop apart and otherwise tells any text that is not empty.
wo_outcome message_of(int code, const std::string& stock_key, const std::string& number, bool direct,
                      std::string& text) {
    const std::string c = std::to_string(code);
    // The order of the names follows the codes: -112 gives files[0], sysdir.m, -115 gives
    // files[3], bmmat.m, and -120 gives files[8], bmwoc.m. A new name needs the range test below
    // widened with it.
    static const char* const files[] = {"sysdir.m", "bmwoh.m", "bmwod.m", "bmmat.m", "bmassh.m",
                                        "bmassd.m", "stock.m", "bmassc.m", "bmwoc.m"};
    if (code <= -112 && code >= -120) {
        text = fmsg("cannot_open", files[-112 - code]);
        return wo_outcome::stop;
    }
    switch (code) {
        case WO_BAD_LEVELS: text = fmsg("key_invalid", "BMLEVELS"); return wo_outcome::stop;
        case WO_BAD_VERSIONS:
        case WO_BAD_TRIAL:
        case WO_BAD_STATUS:
        case WO_BAD_REQUIRED:
        case WO_BAD_ENTERED: text = fmsg("error_with", stock_key, number, c); return wo_outcome::go_on;
        // With using_da0651() a component failure costs only this order; without it the code falls
        // through to the file error, which stops the run.
        case WO_COMPONENT:
            if (using_da0651()) {
                text = fmsg("stock_locked", stock_key);
                return wo_outcome::undo;
            }
            [[fallthrough]];
        case WO_PRODUCT_HELD:
        case WO_NO_NUMBER:
        case -2: text = fmsg("file_error", number, stock_key, c); return wo_outcome::stop;
        case WO_NO_QUANTITY: text = fmsg("zero_requirement", number, stock_key); return wo_outcome::go_on;
        case WO_NO_STOCK: text = fmsg("stock_missing", number, stock_key); return wo_outcome::go_on;
        case WO_NO_PRODUCT: text = fmsg("blank_assembly", number, stock_key); return wo_outcome::go_on;
        case WO_PHANTOM:
            text = direct ? fmsg("phantom_assembly", stock_key) : "";
            return wo_outcome::silent;
        case -3: text = fmsg("duplicate_order", number, stock_key); return wo_outcome::go_on;
        // An unknown code gives text only to the direct raise. The full run logs nothing for it
        // but still counts a rejection, which it does not do for a phantom.
        default:
            text = direct ? fmsg("undefined_error", stock_key, number, c) : "";
            return wo_outcome::silent;
    }
}

// Creates the order; 0 with number filled, else the code.
int create(const mrmrpr_row& r, int mode, char (&number)[11], int& details) {
    const mr_run& run = mr_run_state();
    bmwoh_row h{};
    bmwoh_x x{};
    prepare(r, h, x);
    // Copies, because wo_create takes their addresses: whatever it writes there does not reach the
    // run's settings, which the next order starts from.
    int bill_choice = run.bill_choice, route_choice = run.route_choice;
    details = 0;
    std::memset(number, 0, sizeof number);
    return wo_create(h, x, &details, run.load_routes ? 1 : 0, 0, "mr_mrp_orders", number, mode, run.bom_super,
                     run.route_super, &bill_choice, run.bill_code, run.alt_bill_key, &route_choice, run.route_code,
                     run.alt_route_key);
}

// The orders-raised print of a works order the run made, once it stands:
// the order as written, with the action of the recommendation it meets.
void print_raised(const mr_run& run, const std::string& number, char action) {
    // Nothing is printed unless the run has its print open, and an order that cannot be read back
    // is passed over without a message.
    if (!run.print_open) return;
    char path[256] = {};
    buildpath(path, "BMFILESDD", "bmwoh.m");
    const errcode_kept kept;
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    bmwoh_row order{};
    if (!h.ok() || dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &order, sizeof order) < 0) return;
    mr_order_print_line('W', &order, nullptr, "mr_mrp_orders", std::string(1, action).c_str(), nullptr);
}

void subcontract_orders(const char* number) {
    sc_orders_create(number, number, "", "", "", "", "", "", "MR");
}

}  // namespace

// Walks the 'W' rows in key order and raises an order for each new one, every order in a
// transaction of its own, so one failure leaves the orders already committed in place.
void mr_works_orders() {
    mr_run& run = mr_run_state();
    mr_progress_field("progress", fmsg("creating_works"));
    const int h = run.recommendations;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-35.35s", "W");
    bool first = true;
    for (;;) {
        mrmrpr_row r{};
        if (mr_rec_next(h, key, first, r) < 0 || r.rec_type != 'W') break;
        first = false;
        // The key moves on before any test can skip the row, so the next read starts from here
        // even when this row is skipped or erased.
        std::snprintf(key, sizeof key, "%s", mr_rec_key(r).c_str());
        if (r.action != 'N') continue;
        mr_progress(r);
        if (mr_rec_skipped(r)) continue;
        const std::string stock_key = text_of(mr_rec_warehouse(r) + mr_rec_product(r));
        const std::string target = text_of(std::string(r.existing_order, 10));
        if (run.reject_zero_due && r.rec_date == 0) {
            ++run.wo_rejected;
            mr_syserr(fmsg("date_due_zero_w", datconv(1), target));
            continue;
        }
        dbi_transaction t;
        mrmrpr_row locked{};
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key);
        // The walk's copy may be out of date by now, so the row is read again with lock and the
        // order is made from that copy. A row that can no longer be read is passed over uncounted.
        if (ARead(h, DBI_EQUAL, k, 1, 1, &locked, sizeof locked) < 0) continue;
        char number[11];
        int details = 0;
        // The run prints the order itself once it is committed (below).
        const int code = create(locked, WO_MODE_NO_PRINT, number, details);
        if (code != 0) {
            t.abort();
            std::string text;
            const wo_outcome o = message_of(code, stock_key, target, false, text);
            if (o == wo_outcome::silent) {
                if (code != WO_PHANTOM) ++run.wo_rejected;
                continue;
            }
            ++run.wo_rejected;
            if (o == wo_outcome::stop) {
                mr_abort_program(text);
                break;
            }
            mr_syserr(text);
            continue;
        }
        // From here on the number is the one wo_create gave back, which need not be the
        // recommended one in target.
        const std::string made = text_of(number);
        const int moved = mr_text_move(locked, "mrwotext.m", made);
        // A text that fails to move is only logged; the order still goes ahead.
        if (moved < 0) mr_syserr(fmsg("note_not_moved", made, moved));
        if (run.selection & 2 && using_project("DA0553", 0)) subcontract_orders(made.c_str());
        mr_tag_record(locked);
        const int erased = mr_rec_erase(h, locked);
        // The commit is tried only after a good erase, so the message carries the erase's own code
        // or, when the commit failed, errcode.
        if (erased < 0 || t.commit() < 0) {
            mr_syserr(fmsg("rec_not_erased", mr_rec_key(locked), erased < 0 ? erased : errcode));
            ++run.wo_rejected;
            continue;
        }
        ++run.wo_created;
        run.wo_details += details;
        // Printed after the commit, so no paper goes out for an order that was not kept.
        print_raised(run, made, locked.action);
    }
    for (const char* f : {"progress", "requirement", "order"}) mr_progress_field(f, "");
}

// Raises the one recommendation in run.given: 2 when the order is committed, 0 when it is refused
// or fails, with the reason given through mr_tell.
int mr_direct_works_ord() {
    mr_run& run = mr_run_state();
    const mrmrpr_row& r = *run.given;
    const std::string stock_key = text_of(mr_rec_warehouse(r) + mr_rec_product(r));
    // The reply holds W and the recommended number until an order exists; the number really given
    // replaces it after creation.
    std::snprintf(run.reply, sizeof run.reply, "W%-10.10s", std::string(r.existing_order, 10).c_str());
    if (run.reject_zero_due && r.rec_date == 0) {
        mr_tell(fmsg("date_due_zero_dw", datconv(1)));
        return 0;
    }
    const int kept = _bkgflag;
    _bkgflag = -1;
    dbi_transaction t;
    char number[11];
    int details = 0;
    const int code = create(r, 99, number, details);
    // Put back straight after the creation, before any branch can tell a message or leave.
    _bkgflag = kept;
    if (code != 0) {
        t.abort();
        std::string text;
        const wo_outcome o = message_of(code, stock_key, text_of(std::string(r.existing_order, 10)), true, text);
        if (o == wo_outcome::stop) aborterr(text);
        if (!text.empty()) mr_tell(text);
        return 0;
    }
    std::snprintf(run.reply, sizeof run.reply, "W%-10.10s", number);
    const int moved = mr_text_move(r, "mrwotext.m", text_of(number));
    if (moved < 0) mr_tell(fmsg("note_not_moved", text_of(number), moved));
    if (using_project("DA0553", 0)) subcontract_orders(text_of(number).c_str());
    mr_tag_record(r);
    // AErase gets no key, so the handle must still stand on the row the caller read with lock;
    // another read on it before this point would put the wrong row at risk.
    const int erased = AErase(run.recommendations);
    if (erased < 0 || t.commit() < 0) {
        t.abort();
        mr_tell(fmsg("rec_not_erased", mr_rec_key(r), erased < 0 ? erased : errcode));
        return 0;
    }
    ++run.wo_created;
    ++run.wo_details;
    return 2;
}
