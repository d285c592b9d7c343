// The back-order run: the unfulfilled part of a sales order moved onto a
// back order numbered from the original, or cancelled. The run works in
// the caller's transaction; every failed write of a row it changes ends
// the program (which aborts that transaction), so that an order is never
// left half split.
#include <cmath>
#include <cstddef>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/document_numbers/order_numbering.h"
#include "common/orders/legal_paper_screens/legal_paper_totals.h"
#include "common/orders/line_codes/line_codes.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/back_order_discounts/back_order_discounts.h"
#include "sales/back_orders/back_orders.h"
#include "sales/back_orders/back_orders_internal.h"
#include "sales/line_templates/line_templates.h"
#include "tables/back_to_back.h"
#include "tables/cost_helpers.h"
#include "tables/original_orders.h"
#include "tables/purchase_orders.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_reservations.h"

namespace {

constexpr int OPDETH_FILE = 626;
constexpr int STALLOC_FILE = 283;
constexpr int SLCUST_FILE = 18;
constexpr int UPDATE_SLOT = 2;
constexpr int LEGAL_SLOT = 1;
constexpr int NUMBER_WIDTH = 10;

const char* row_of(const ophead_row& row) { return reinterpret_cast<const char*>(&row); }

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
std::string order_text(const ophead_row& h) { return text(h.order_number, NUMBER_WIDTH); }

// A table failure while the order is split: the caller's transaction is
// rolled back, then the status is shown and the program ends; the run log
// keeps the status.
[[noreturn]] void split_failed(int status) {
    while (dbi_intrans()) dbi_abortx();
    oi_system_error(status);
    aborterr(fmsg("system_error", status));
}

// The state of one run.
struct back_run {
    std::vector<op_kept_message>* kept = nullptr;  // what the clerk is told once the writes have ended
    ophead_row* header = nullptr;
    int header_handle = -1;
    int line_handle = -1;
    int decimals = 2;
    int run_type = OPBACK_ORDER_ENTRY;
    bool from_groups = false;  // run type 4 outside original-order mode
    // Run type 4 in original-order mode: the lines listed in the work
    // table of a despatch group move to the despatch order, their
    // original-order records with them.
    bool oo = false;
    int oo_handle = -1;
    int section_handle = -1;
    int work = -1;             // the work table of the listed line keys
    int pick_confirm = 0;
    opheadl_row* legal = nullptr;
    int interactive = 0;
    int mode = OPBACK_MAKE;
    const ophead_x* caller_x = nullptr;

    std::string original;      // the original order number
    char number[OP_NUMBER_SIZE] = "";  // the back order's number
    ophead_x x{};              // the original's extension as read again
    ophead_row back{};
    ophead_x back_x{};
    opheadl_row back_legal{};

    double order_value = 0;    // J: every line
    double kept_value = 0;     // the lines that stay
    double back_value = 0;     // I: the back order's lines
    double cancelled_ordered = 0;
    double cancelled_allocated = 0;
    int last_line = 0;
    int history_b_lines = 0;   // DA0619: lines marked 'B'
    int history_other_lines = 0;

    int qty_dp = 0;
    bool backord_yes = false;
    bool bckqty_yes = false;
    bool stock_installed = false;
    bool discounts = false;    // DA0514: discount schemes
    bool scheme_values = false;  // DA0514 with DA0864
    bool history = false;      // DA0514 or DA0619
    bool line_texts = false;   // DA0720
    bool australian_tax = false;  // DA0418
    bool fixed_assets = false;    // DA0476: asset templates of order lines
    bool queue_valued = false;    // STLIFOFIFO LIFO or FIFO
    bool fully_back_comments = false;
    slcust_row customer{};
    decimals_block decimals_of_order{};
};

// What a run refused while its caller's writes may be open (a number for
// the back order, a discount engine it could not use): a run with a clerk
// tells him once the outermost transaction has ended, committed or not; a
// run without one writes it to the run log, nobody being there to answer.
class kept_for_clerk {
public:
    explicit kept_for_clerk(int interactive) : interactive_(interactive) {}
    ~kept_for_clerk() {
        for (op_kept_message& m : kept_) {
            if (interactive_)
                fpopmsg_after_end(m.key, std::move(m.args));
            else
                printlog(fmsg_list(m.key, m.args));
        }
    }
    kept_for_clerk(const kept_for_clerk&) = delete;
    kept_for_clerk& operator=(const kept_for_clerk&) = delete;
    std::vector<op_kept_message>* list() { return &kept_; }

private:
    int interactive_;
    std::vector<op_kept_message> kept_;
};

// Reads the header of number with lock into row and x, the clerk pacing
// the tries with "header_locked" while another user holds it; a run
// without a clerk gives up after about a minute with a run-log line. The
// status of the read.
int read_header_locked(const back_run& run, const std::string& number, ophead_row& row, ophead_x& x) {
    row_lock_policy policy;
    policy.popup = run.interactive ? "header_locked" : nullptr;
    policy.popup_text = number.c_str();
    policy.clerk_waits = run.interactive != 0;
    policy.give_up = [&number] { printlog(fmsg("header_locked", number)); };
    return wait_for_row_lock(
        [&] {
            ophead_read(run.header_handle, number.c_str(), 1, row, x);
            return errcode;
        },
        policy);
}

// The legal-paper row of the header of number, with lock (nothing when
// legal papers are not in use).
void read_header_legal(const std::string& number, opheadl_row* legal) {
    if (!legal) return;
    char key[OPHEAD_KEY_SIZE];
    order_key(key, number.c_str());
    lp_record_read(LP_READ_EQUAL, LEGAL_SLOT, key, 1, legal, LP_ORDER_HEAD);
}

// Reads the header of number with lock (as read_header_locked), its
// legal-paper row, and keeps its before-image for the audit. A header
// that cannot be read ends the program.
void reread_header(const back_run& run, const std::string& number, ophead_row& row, ophead_x& x,
                   opheadl_row* legal) {
    const int status = read_header_locked(run, number, row, x);
    if (status < 0) split_failed(status);
    read_header_legal(number, legal);
    audit_sop_keep(0, OPHEAD_FILE, row_of(row));
}

// The stock record of the line with lock through the update slot. A clerk
// paces the tries with "stock_locked"; a run without one gives up after
// about a minute. Any failure ends the program after "stock_error".
stock_row read_stock_locked(const back_run& run, const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    const std::string shown = std::string(rtrim(field_text(line.warehouse))) + " " +
                              std::string(rtrim(field_text(line.product)));
    const int handle = FileOpen(STOCK_FILE, UPDATE_SLOT);
    stock_row stock{};
    row_lock_policy policy;
    policy.popup = run.interactive ? "stock_locked" : nullptr;
    policy.popup_text = shown.c_str();
    policy.clerk_waits = run.interactive != 0;
    policy.give_up = [&shown] { printlog(fmsg("stock_locked", shown)); };
    const int status = wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX] = {};
            std::snprintf(k, sizeof k, "%s", key);
            return ARead(handle, DBI_EQUAL, k, 1, 1, &stock, sizeof stock);
        },
        policy);
    if (status < 0) op_stock_error_exit(status);
    return stock;
}

// A product line whose stock is kept in the warehouse.
bool stock_product(const opdet_row& line) {
    return line.line_type[0] == 'P' && !op_is_nonstock_wh(text(line.warehouse, 2).c_str());
}

// Whether the walk moves the stock record of line (stock_move): a back
// order of a despatch under OPBACKORD takes the allocation of each product
// line it takes onto the quantity on back order; a cancellation takes what
// is not allocated of each product line it takes off that quantity.
bool walk_moves_stock(const back_run& run, const opdet_row& line, const opdet_x& x) {
    if (!run.stock_installed || opback_comment(line) || !stock_product(line)) return false;
    if (run.mode == OPBACK_CANCEL) {
        if (line.ordered_qty - line.allocated_qty <= 0) return false;
        if (!run.oo) return true;
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        return run.work >= 0 ? opback_key_exists(run.work, key) != 0
                             : opback_line_oo_ref(run.oo_handle, line, run.run_type, nullptr) != 0;
    }
    if (run.oo || run.run_type != OPBACK_DESPATCH || run.from_groups || !run.backord_yes) return false;
    // Which product lines a despatch takes does not hang on the comments
    // or bundles around them.
    return opback_line_selected(line, run.run_type, 0, x, 0) != 0;
}

// Takes the stock records the walk will move with lock through hold, before
// the run's first write: on SQLite a wait for one another user holds (the
// clerk answering "stock_locked", as the walk's own read would ask him)
// then keeps no other clerk's writes back. The walk's reads lock them again
// through the update slot; hold keeps them until it is closed. A record
// that cannot be had ends the program after "stock_error", as the walk's
// read would.
void hold_moved_stock(const back_run& run, dbi_handle& hold) {
    std::vector<std::pair<std::string, std::string>> keys;  // key, as the clerk reads it
    int after = 0;
    for (;;) {
        opdet_row line{};
        opdet_x x{};
        if (!opdet_next(run.line_handle, run.original.c_str(), after, line, x)) break;
        after = opdet_line_number(line);
        if (!walk_moves_stock(run, line, x)) continue;
        char key[STOCK_KEY_LENGTH + 1];
        stock_key(key, field_text(line.warehouse), field_text(line.product));
        const auto held = [&key](const auto& k) { return k.first == key; };
        if (std::find_if(keys.begin(), keys.end(), held) == keys.end())
            keys.emplace_back(key, std::string(rtrim(field_text(line.warehouse))) + " " +
                                       std::string(rtrim(field_text(line.product))));
    }
    errcode = 0;
    if (keys.empty()) return;
    char path[256] = {};
    buildpath(path, "STFILESDD", "stock.m");
    hold.reset(dbi_open(path, 1, 0, 1));
    if (!hold.ok()) op_stock_error_exit(hold.get());
    for (const auto& [key, shown] : keys) {
        row_lock_policy policy;
        policy.popup = run.interactive ? "stock_locked" : nullptr;
        policy.popup_text = shown.c_str();
        policy.clerk_waits = run.interactive != 0;
        policy.give_up = [&shown] { printlog(fmsg("stock_locked", shown)); };
        // Nothing is written yet: the clerk waits in line a moment, as he
        // would for another clerk's writes, before he is asked.
        policy.first_wait_ms = lock_retry_ms();
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%s", key.c_str());
        stock_row stock{};
        const int status = wait_for_row_lock(hold.get(), DBI_EQUAL, k, 1, &stock, sizeof stock, policy);
        if (status < 0 && status != MISSING) op_stock_error_exit(status);
    }
    errcode = 0;
}

// Adds change to the allocated quantity of the line's stock record and
// takes it off the quantity on back order (both rounded to the quantity
// decimals); allocated_change 0 only moves the back-order quantity by
// back_change. A failed rewrite ends the program.
void stock_move(const back_run& run, const opdet_row& line, double allocated_change, double back_change) {
    stock_row stock = read_stock_locked(run, line);
    const double allocated_before = stock.allocated_qty;
    if (allocated_change != 0) stock.allocated_qty = pellround(stock.allocated_qty + allocated_change, run.qty_dp);
    stock.back_order_qty = pellround(stock.back_order_qty + back_change, run.qty_dp);
    if (allocated_change != 0 && alloc_diag_on())
        alloc_diag_write(stock, "opback", "op", 1, 0, allocated_before, allocated_change);
    const int handle = FileOpen(STOCK_FILE, UPDATE_SLOT);
    if (ARewrite(handle, &stock, sizeof stock, 0) < 0) op_stock_error_exit(errcode);
    dbi_unlock(handle, 0);
}

// A line-history row (opdeth.m) of key, written when the key has none.
void write_history(const char* key) {
    opdeth_row row{};
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key);
    if (FileRead(OPDETH_FILE, UPDATE_SLOT, 'D', 1, k, 0, &row, 0)) return;
    row = opdeth_row{};
    field_set(row.link_key, key);
    field_set(row.line_key, key);
    if (!FileWrite(OPDETH_FILE, UPDATE_SLOT, &row, 0)) split_failed(errcode);
}

// Moves every stock allocation of old_key (key 2: 'S' + line key) to
// new_key; a row held by another user is waited for (a clerk's run for as
// long as it takes, another about a minute, then the program ends).
void move_allocations(const back_run& run, const char* old_key, const char* new_key) {
    const int handle = FileOpen(STALLOC_FILE, UPDATE_SLOT);
    if (handle < 0) split_failed(errcode);
    char reference[RECORD_KEY_MAX] = {};
    std::snprintf(reference, sizeof reference, "S%-14.14s", old_key);
    for (;;) {
        stalloc_row row{};
        char k[RECORD_KEY_MAX] = {};
        std::snprintf(k, sizeof k, "%s", reference);
        row_lock_policy policy;
        policy.clerk_waits = run.interactive != 0;
        const int status =
            wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, k, 2, 1, &row, sizeof row); }, policy);
        if (status == MISSING) break;
        if (status < 0) split_failed(status);
        if (AErase(handle) < 0) split_failed(errcode);
        char order_ref[RECORD_KEY_MAX] = {};
        std::snprintf(order_ref, sizeof order_ref, "S%-14.14s", new_key);
        field_set(row.order_ref, order_ref);
        if (AWrite(handle, &row, sizeof row, 0) < 0) split_failed(errcode);
    }
    dbi_unlock(handle, 0);
}

// The legal-paper variant of the site: INVOICE or COMMERCIAL.
bool legal_totals_kept() { return using_legal_paper_doc() != 0; }

// Sums the legal-paper amounts of the order's lines into its legal-paper
// header row (the first switch off, the other four on).
void legal_totals(const back_run& run, const std::string& number, opheadl_row* legal) {
    if (!legal || !legal_totals_kept()) return;
    lp_totals totals{};
    lp_total_flags flags{};
    flags.icms_value = flags.icms_discount = flags.icms_base = flags.vat = 1;
    char freight[21] = "";
    char insurance[21] = "";
    lp_order_tax_totals(&totals, &flags, number.c_str(), run.line_handle, freight, insurance, run.decimals);
    legal->icms_tax_tot = totals.icms_value;
    legal->icms_disc_tot = totals.icms_discount;
    legal->icms_base_val = totals.icms_base;
    legal->ipi_tax_tot = totals.vat;
}

// ---------------------------------------------------------------- the new header

// The back order's header from the original as read again: step by step
// what changes on a copy.
void make_back_header(back_run& run, int hold) {
    ophead_row& b = run.back;
    b = *run.header;
    run.back_x = run.x;
    field_set(b.order_number, run.number);
    switch (run.run_type) {
        case OPBACK_ORDER_ENTRY:
            // The header details start "print_ack" at "y", which a back
            // order takes as blank: its acknowledgement is printed anew.
            // A despatch order keeps the original's flag, a 'y' as blank.
            if (!run.oo || b.acknowledgement[0] == 'y') field_set(b.acknowledgement, " ");
            if (run.oo) field_set(b.status, "5");
            break;
        case OPBACK_DESPATCH:
        case OPBACK_DESPATCH_DIFF:
            field_set(b.acknowledgement, "N");
            field_set(b.status, (run.run_type == OPBACK_DESPATCH_DIFF || run.backord_yes) ? "4" : "5");
            field_set(b.date_despatched, "");
            field_set(b.vehicle_reference, "");
            break;
        default:
            field_set(b.acknowledgement, "N");
    }
    field_set(b.picking_status, "");
    field_set(b.order_origin, "B");
    field_set(b.derived_order, "");
    field_set(b.source_order, run.original);
    if (b.ship_note_flag[0] == 'P') {
        field_set(b.ship_note_flag, "Y");
        field_set(b.reserved_628, "");
    }
    b.total_packages = 0;
    b.shipping_weight = 0;
    field_set(b.hold, hold ? "H" : " ");
    if (using_project("DA0820", 0) && run.caller_x) field_set(run.back_x.postcode, field_text(run.caller_x->postcode));
    // Transport planning (DA0746, DA0820) has no service in this system
    // yet: its planning status is left as copied.
    if (run.legal) {
        run.back_legal = *run.legal;
        field_set(run.back_legal.order_no, run.number);
    }
}

// Writes the back order's header under the first free back-order number.
// false when no number could be found (after the numbering's message).
bool write_back_header(back_run& run, int hold) {
    opback_numbering numbering{};
    if (opback_number_first(&numbering, run.header_handle, run.original.c_str(), run.number, run.kept) != 0)
        return false;
    for (;;) {
        make_back_header(run, hold);
        if (ophead_write(run.header_handle, run.back, run.back_x)) break;
        if (errcode != DUPLICATE) split_failed(errcode);
        if (opback_number_next(&numbering, run.number) != 0) return false;
    }
    if (run.legal) lp_record_write(LP_WRITE_ADD, LEGAL_SLOT, &run.back_legal, LP_ORDER_HEAD);
    audit_sop_create(OPHEAD_FILE, row_of(run.back));
    if (run.line_texts && opback_copy_header_texts(run.number, run.original.c_str()) < 0) split_failed(errcode);
    // The EC extension of the header has no record service in this system
    // yet: nothing to copy.
    if (run.australian_tax) {
        const std::string registration = aus_head_tax(run.header, nullptr, AUS_GET, "", 0, "");
        aus_head_tax(&run.back, nullptr, AUS_SET, registration.c_str(), 0, "");
        aus_head_tax(&run.back, nullptr, AUS_ADD, "", 0, "");
        if (aus_head_tax_failed()) split_failed(errcode);
    }
    return true;
}

// ---------------------------------------------------------------- the line walk

// The value of a line kept for the discount moves: its gross value, its
// ordered quantity, and its quantity times unit price.
struct line_gross {
    double gross = 0;
    double ordered = 0;
    double net = 0;
};

// The back-order line: key, quantities, indicator and value of the line
// that goes to the new order, from the line as it was read (original).
void make_back_line(back_run& run, opdet_row& line, opdet_x& x, opdetl_row& legal) {
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s%4.4s", run.number, line.line_key + NUMBER_WIDTH);
    field_set(line.line_key, key);
    field_set(legal.line_key, key);
    if (opback_comment(line)) return;
    const int type = run.run_type;
    if (type == OPBACK_ORDER_ENTRY || type == OPBACK_DESPATCH || type == OPBACK_DESPATCH_DIFF) {
        double before = line.ordered_qty;
        std::memcpy(reinterpret_cast<char*>(&line) + 459, &before, sizeof before);
        line.bundle_qty = line.sell_ordered_qty;
        if (type == OPBACK_DESPATCH) {
            line.ordered_qty = line.allocated_qty - line.despatched_qty;
            line.sell_ordered_qty = line.sell_allocated_qty - line.sell_despatched_qty;
            line.despatched_qty = 0;
            line.sell_despatched_qty = 0;
            if (run.backord_yes) {
                field_set(line.line_state, "B");
                line.allocated_qty = 0;
                line.sell_allocated_qty = 0;
            } else {
                field_set(line.line_state, " ");
                line.allocated_qty = line.ordered_qty;
                line.sell_allocated_qty = line.sell_ordered_qty;
            }
        } else {
            line.ordered_qty -= line.allocated_qty;
            line.sell_ordered_qty -= line.sell_allocated_qty;
            line.allocated_qty = 0;
            line.sell_allocated_qty = 0;
            field_set(line.line_state, "B");
            if (type == OPBACK_DESPATCH_DIFF) {
                line.despatched_qty = 0;
                line.sell_despatched_qty = 0;
            }
        }
        legal.qty_basis = lp_type_quote(legal.qty_basis);
        order_tax_calc(&line.net_value, line.sell_ordered_qty, line.sell_net_price, &line, run.decimals, &legal,
                       run.legal, &x);
    }
    if (type == OPBACK_DESPATCH || type == OPBACK_DESPATCH_DIFF) {
        field_set(line.pick_stamp, "");
        // Contract billing has no installation switch in this system yet:
        // the contract fields of the extension stay as copied.
    }
    run.back_value += value_unless_b_line(&line, line.net_value);
}

// Re-reads the line with lock before it is rewritten or erased (the walk
// reads without lock). A failure ends the program.
void lock_line(const back_run& run, const std::string& order, int number) {
    opdet_row row{};
    opdet_x x{};
    const std::string shown = order + " " + std::to_string(number);
    row_lock_policy policy;
    policy.popup = run.interactive ? "record_locked" : nullptr;
    policy.popup_text = shown.c_str();
    policy.clerk_waits = run.interactive != 0;
    policy.give_up = [&shown] { printlog(fmsg("record_locked", shown)); };
    const int status = wait_for_row_lock(
        [&] {
            opdet_read(run.line_handle, order.c_str(), number, 1, row, x);
            return errcode;
        },
        policy);
    if (status < 0) split_failed(status);
}

// The quantity an original line keeps: allocated for order entry and
// release, else despatched.
double kept_quantity(const back_run& run, const opdet_row& line) {
    return run.run_type == OPBACK_RELEASE || run.run_type == OPBACK_ORDER_ENTRY ? line.allocated_qty
                                                                                : line.despatched_qty;
}

// The original line stays with what is left of it.
void keep_line(back_run& run, opdet_row& line, opdet_x& x, opdetl_row& legal, const line_gross& gross) {
    const int type = run.run_type;
    if (run.mode == OPBACK_CANCEL && run.discounts) {
        // What is cancelled takes its discount along.
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        if (opdent_line_discounts(line, key, gross.gross, type, run.decimals) < 0) split_failed(errcode);
    }
    // What is not allocated leaves the line: cancelled, or (order entry)
    // ordered on the back order instead, so that the two lines together
    // order what this one did.
    if (run.mode == OPBACK_CANCEL || type == OPBACK_ORDER_ENTRY) {
        line.ordered_qty = line.allocated_qty;
        line.sell_ordered_qty = line.sell_allocated_qty;
    }
    if (run.mode == OPBACK_CANCEL && using_project("DA0609", 0))
        std::memset(reinterpret_cast<char*>(&x) + offsetof(opdet_x, dtpick), 0, 16);
    legal.qty_basis = type == OPBACK_ORDER_ENTRY ? lp_type_order(legal.qty_basis) : lp_type_invoice(legal.qty_basis);
    const bool allocated_basis = (type == OPBACK_RELEASE && run.mode == OPBACK_CANCEL) || type == OPBACK_ORDER_ENTRY;
    const double quantity = allocated_basis ? line.sell_allocated_qty : line.sell_despatched_qty;
    order_tax_calc(&line.net_value, quantity, line.sell_net_price, &line, run.decimals, &legal, run.legal, &x);
    if ((type == OPBACK_DESPATCH || type == OPBACK_DESPATCH_DIFF) && !legal_totals_kept()) {
        const double value = pellround(line.despatched_qty * line.net_price, run.decimals);
        line.net_value = round_min_unit(value, SLCUST_FILE, text(run.header->customer, 8).c_str());
    }
    run.kept_value += opback_line_value(line, *run.header, type, run.decimals, &x);
    // What stays keeps the templates of its units only; those above move
    // with the back-order line.
    if (run.fixed_assets && x.templates_attached[0] == 'Y') {
        const int kept = static_cast<int>(kept_quantity(run, line));
        opdet_template_count_set(x, std::min(opdet_template_count(x), kept));
    }
    lock_line(run, run.original, opdet_line_number(line));
    if (!opdet_rewrite(run.line_handle, line, x)) split_failed(errcode);
    if (run.australian_tax) {
        aus_line_tax(line.line_key, AUS_SAVE, 0);
        if (aus_line_tax_failed()) split_failed(errcode);
    }
    lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, &legal, LP_ORDER_LINE);
}

// The original line goes; with OPBCKQTY a "Fully back" comment takes its
// place.
void erase_line(back_run& run, const opdet_row& line) {
    const int number = opdet_line_number(line);
    // The erase reads the line with lock itself; the lines of an order
    // whose header this run holds are not held by anyone else.
    if (!opdet_erase(run.line_handle, run.original.c_str(), number)) split_failed(errcode);
    char key[OPDET_KEY_SIZE];
    order_line_key(key, run.original.c_str(), number);
    lp_record_erase(LEGAL_SLOT, key, LP_ORDER_LINE);
    if (run.mode == OPBACK_CANCEL && run.discounts && opdsc_release_line(key) < 0) split_failed(errcode);
    if (run.fully_back_comments && !opback_full_back_comment(run.line_handle, line)) split_failed(errcode);
}

// Back-to-back: the link of the line follows it to the back order while
// its purchase order line is under way.
void move_b2b_link(const back_run& run, const opdet_row& line, const char* old_key, const char* new_key) {
    optopo_row link{};
    if (!b2b_link_read_key(old_key, 1, &link)) return;
    if (!opback_b2b_po_set(line)) return;
    const double linked = run.run_type == OPBACK_ORDER_ENTRY ? line.allocated_qty : line.despatched_qty;
    if (!opback_differ(linked, 0)) b2b_links_delete(old_key, 1);
    const std::string po_key(field_text(link.po_line_key));
    if (b2b_link_write(new_key, 1, new_key, po_key.c_str(), nullptr, nullptr, "N") < 0) split_failed(errcode);
}

// Writes the back-order line and its companions. old is the line as it
// was read (its key the old one).
void write_back_line(back_run& run, const opdet_row& old, const opdet_x& old_x, opdet_row& line, opdet_x& x,
                     opdetl_row& legal, bool stays, const line_gross& gross) {
    char old_key[OPDET_KEY_SIZE];
    std::snprintf(old_key, sizeof old_key, "%.14s", old.line_key);
    char new_key[OPDET_KEY_SIZE];
    std::snprintf(new_key, sizeof new_key, "%.14s", line.line_key);
    const bool comment = opback_comment(line);
    if (!comment) op_line_ec_stats(old_key, &line, &run.back, &run.decimals_of_order, stays ? 0 : -1);
    // The templates above what the original line kept follow to the new
    // line.
    if (run.fixed_assets && !comment && old_x.templates_attached[0] == 'Y') {
        const double kept = stays ? kept_quantity(run, old) : 0;
        const int moved = opback_move_templates(old_key, kept, opdet_template_count(old_x), new_key);
        if (moved < 0) split_failed(errcode);
        opdet_template_count_set(x, moved);
    }
    const bool old_history = run.discounts && opdeth_exists(old_key);
    if (!old_history && !opdet_write(run.line_handle, line, x)) split_failed(errcode);
    if (run.line_texts && opback_copy_line_texts(new_key, old_key) < 0) split_failed(errcode);
    if (syskey_yes("PR_INSTAL", "00") && !comment) nljc_copy_line_codes(run.number, new_key, new_key, &run.back);
    if (run.australian_tax) {
        // A line whose value was worked out again has its taxable value
        // cached under the new key already; any other takes the old one.
        if (comment || run.run_type == OPBACK_RELEASE)
            aus_line_tax(new_key, AUS_SET, aus_line_tax(old_key, AUS_GET, 0));
        aus_line_tax(new_key, AUS_ADD, 0);
        if (aus_line_tax_failed()) split_failed(errcode);
    }
    lp_record_write(LP_WRITE_ADD, LEGAL_SLOT, &legal, LP_ORDER_LINE);
    if (run.history && !old_history) write_history(new_key);
    if (run.discounts && line.line_type[0] == 'P') {
        char last_key[OPDET_KEY_SIZE + 8] = "";
        if (opback_line_discounts(line, old_key, &run.customer, gross.gross, gross.ordered, run.run_type,
                                  run.interactive, alloc_diag_on(), run.decimals, run.line_handle, gross.net,
                                  run.x.partial_release[0] != 'D', last_key) < 0)
            split_failed(errcode);
    }
    const bool product = line.line_type[0] == 'P' && !op_is_nonstock_wh(text(line.warehouse, 2).c_str());
    if (run.run_type == OPBACK_DESPATCH && !run.from_groups && run.backord_yes && run.stock_installed && product)
        stock_move(run, line, -line.ordered_qty, line.ordered_qty);
    if (run.run_type == OPBACK_RELEASE && run.mode == OPBACK_MAKE) move_allocations(run, old_key, new_key);
}

// Allocates stock queue layers to the line (reference 'S' and its key) for
// its ordered quantity.
void allocate_queue(const opdet_row& line) {
    char item[STOCK_KEY_LENGTH + 1];
    stock_key(item, field_text(line.warehouse), field_text(line.product));
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", item);
    stock_row stock{};
    if (!FileRead(STOCK_FILE, 1, 'D', 1, key, 0, &stock, 0)) return;
    char line_key[OPDET_KEY_SIZE];
    std::snprintf(line_key, sizeof line_key, "%.14s", line.line_key);
    char project[ALLOC_PROJECT_SIZE] = {};
    std::snprintf(project, sizeof project, "%-20.20s", "");
    char spare[2] = "";
    fifo_allocate_select('S', "op", stock, 0, line.ordered_qty, "", line_key, spare, project);
}

// One line of the walk that takes part.
void split_line(back_run& run, opdet_row& line, opdet_x& x, opdetl_row& legal, const line_gross& gross) {
    const opdet_row old = line;
    const opdet_x old_x = x;
    const opdetl_row old_legal = legal;
    const bool comment = opback_comment(line);
    bool stays = true;
    if (!comment) {
        if ((run.run_type == OPBACK_DESPATCH || run.run_type == OPBACK_DESPATCH_DIFF) && run.queue_valued &&
            stock_product(line))
            allocate_queue(line);
        const double cancelled = line.ordered_qty - line.allocated_qty;
        if (run.mode == OPBACK_CANCEL) {
            run.cancelled_allocated += line.allocated_qty;
            run.cancelled_ordered += line.ordered_qty;
        }
        stays = opback_keep_line(run.mode, run.run_type, line) != 0;
        if (stays)
            keep_line(run, line, x, legal, gross);
        else
            erase_line(run, old);
        const bool product = line.line_type[0] == 'P' && !op_is_nonstock_wh(text(line.warehouse, 2).c_str());
        if (run.mode == OPBACK_CANCEL && product && cancelled > 0 && run.stock_installed)
            stock_move(run, old, 0, -cancelled);
    }
    if (run.mode != OPBACK_MAKE) return;
    char old_key[OPDET_KEY_SIZE];
    std::snprintf(old_key, sizeof old_key, "%.14s", old.line_key);
    opdet_row back = old;
    opdet_x back_x = old_x;
    opdetl_row back_legal = old_legal;
    make_back_line(run, back, back_x, back_legal);
    char new_key[OPDET_KEY_SIZE];
    std::snprintf(new_key, sizeof new_key, "%.14s", back.line_key);
    if (!comment) move_b2b_link(run, old, old_key, new_key);
    write_back_line(run, old, old_x, back, back_x, back_legal, stays, gross);
}

// The comment line "back_order_to_follow" after the original's last line.
void write_follow_comment(back_run& run) {
    int number = run.last_line + 1;
    if (using_project("DA0619", 0) && !run.bckqty_yes) number -= run.history_b_lines + run.history_other_lines;
    if (number < 1) number = run.last_line + 1;
    opdet_row line{};
    opdet_x x{};
    if (opdet_new_line(line, x, run.original.c_str(), number, nullptr) != 0) split_failed(DBI_ERROR);
    field_set(line.line_type, "C");
    field_set(line.warehouse, "di");
    field_set(line.long_description, fmsg("back_order_to_follow", std::string(rtrim(run.number))));
    char reference[24];
    std::snprintf(reference, sizeof reference, "%-10.10s%-10.10s", "Back order", run.number);
    field_set(line.description, reference);
    if (!opdet_write(run.line_handle, line, x)) split_failed(errcode);
    opdetl_row legal{};
    std::memcpy(legal.line_key, line.line_key, sizeof legal.line_key);
    lp_record_write(LP_WRITE_ADD, LEGAL_SLOT, &legal, LP_ORDER_LINE);
    if (run.history) {
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        write_history(key);
    }
}

// The comments attached to the next line (numbers), taken with it.
void take_waiting_comments(back_run& run, const std::vector<int>& numbers) {
    for (const int number : numbers) {
        opdet_row comment{};
        opdet_x x{};
        if (!opdet_read(run.line_handle, run.original.c_str(), number, 0, comment, x)) split_failed(errcode);
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", comment.line_key);
        opdetl_row legal{};
        lp_record_read(LP_READ_EQUAL, LEGAL_SLOT, key, 0, &legal, LP_ORDER_LINE);
        split_line(run, comment, x, legal, line_gross{});
    }
}

// The quantities of a line on its derived order: what was allocated
// (despatched now, for a short despatch); after a despatch what is still
// to go (allocated unless back orders stay unallocated); the release run
// moves the line as it is.
void derived_quantities(const back_run& run, opdet_row& back) {
    switch (run.run_type) {
    case OPBACK_ORDER_ENTRY:
    case OPBACK_DESPATCH_DIFF:
        back.ordered_qty = back.allocated_qty;
        back.sell_ordered_qty = back.sell_allocated_qty;
        if (run.run_type == OPBACK_DESPATCH_DIFF) back.despatched_qty = back.sell_despatched_qty = 0;
        break;
    case OPBACK_DESPATCH:
        back.ordered_qty = back.allocated_qty - back.despatched_qty;
        back.sell_ordered_qty = back.sell_allocated_qty - back.sell_despatched_qty;
        back.despatched_qty = back.sell_despatched_qty = 0;
        back.allocated_qty = run.backord_yes ? 0 : back.ordered_qty;
        back.sell_allocated_qty = run.backord_yes ? 0 : back.sell_ordered_qty;
        break;
    default:
        break;
    }
}

// A listed line of a despatch group's source order: what is allocated of
// it moves to the despatch order under the same line number, with its
// original-order record (moved when the whole line goes, a new one for
// the part when the rest stays behind as a back-ordered line) and its
// stock allocations. A line with nothing allocated has nothing to leave
// with and stays as it is.
void split_line_oo(back_run& run, opdet_row& line, opdet_x& x, opdetl_row& legal) {
    const bool comment = opback_comment(line);
    if (!comment && run.run_type == OPBACK_ORDER_ENTRY && !opback_differ(line.allocated_qty, 0)) return;
    const opdet_row old = line;
    char old_key[OPDET_KEY_SIZE];
    std::snprintf(old_key, sizeof old_key, "%.14s", old.line_key);
    char section[OO_KEY_BUFFER] = {};
    {
        const auto records = oo_rows_with_key(run.oo_handle, 1, old_key);
        if (!records.empty()) std::snprintf(section, sizeof section, "%.10s", records.front().section_key + 10);
    }
    const bool stays =
        !comment && oo_qty_counts(1, run.run_type, line.ordered_qty, line.allocated_qty, line.despatched_qty) != 0;
    opdet_row back = old;
    opdet_x back_x = x;
    opdetl_row back_legal = legal;
    if (stays) {
        line.ordered_qty -= line.allocated_qty;
        line.sell_ordered_qty -= line.sell_allocated_qty;
        line.allocated_qty = 0;
        line.sell_allocated_qty = 0;
        field_set(line.line_state, "B");
        legal.qty_basis = lp_type_order(legal.qty_basis);
        order_tax_calc(&line.net_value, line.sell_ordered_qty, line.sell_net_price, &line, run.decimals, &legal,
                       run.legal, &x);
        run.kept_value += opback_line_value(line, *run.header, run.run_type, run.decimals, &x);
        lock_line(run, run.original, opdet_line_number(line));
        if (!opdet_rewrite(run.line_handle, line, x)) split_failed(errcode);
        lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, &legal, LP_ORDER_LINE);
    } else {
        erase_line(run, old);
    }
    char new_key[OPDET_KEY_SIZE];
    std::snprintf(new_key, sizeof new_key, "%-10.10s%4.4s", run.number, old.line_key + NUMBER_WIDTH);
    field_set(back.line_key, new_key);
    field_set(back_legal.line_key, new_key);
    if (!comment) {
        derived_quantities(run, back);
        field_set(back.line_state, " ");
        back_legal.qty_basis = lp_type_quote(back_legal.qty_basis);
        order_tax_calc(&back.net_value, back.sell_ordered_qty, back.sell_net_price, &back, run.decimals,
                       &back_legal, run.legal, &back_x);
        move_b2b_link(run, old, old_key, new_key);
    }
    run.back_value += value_unless_b_line(&back, back.net_value);
    if (!opdet_write(run.line_handle, back, back_x)) split_failed(errcode);
    if (run.line_texts && opback_copy_line_texts(new_key, old_key) < 0) split_failed(errcode);
    lp_record_write(LP_WRITE_ADD, LEGAL_SLOT, &back_legal, LP_ORDER_LINE);
    const bool linked = stays ? oo_link_write(4, run.oo_handle, back, run.original.c_str(), "", run.section_handle,
                                              section, 1) != 0
                              : oo_link_write(5, run.oo_handle, back, run.original.c_str(), old_key,
                                              run.section_handle, section, 1) != 0 ||
                                    oo_link_write(4, run.oo_handle, back, run.original.c_str(), "",
                                                  run.section_handle, section, 1) != 0;
    if (!linked) split_failed(errcode ? errcode : DBI_ERROR);
    if (!comment) oo_allocations_rekey(old_key, new_key);
}

// A line still open on its original order whose unallocated part is
// cancelled: what is allocated stays as the line orders it. A line with
// nothing allocated goes with its original-order record; while no order
// line is left of its original line the comment "oo_deleted" keeps that
// line's number taken.
void cancel_line_oo(back_run& run, opdet_row& line, opdet_x& x, opdetl_row& legal, const line_gross& gross) {
    if (opback_comment(line)) return;
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    const bool stays = opback_keep_line(run.mode, run.run_type, line) != 0;
    std::string original;
    if (!stays) {
        const auto records = oo_rows_with_key(run.oo_handle, 1, key);
        if (!records.empty()) original = std::string(field_text(records.front().original_key));
    }
    split_line(run, line, x, legal, gross);
    if (stays) return;
    // A line without its record has none to erase.
    oo_erase_record(run.oo_handle, key);
    if (original.empty() || !oo_rows_with_key(run.oo_handle, 2, original).empty()) return;
    opdet_row comment{};
    if (!oo_write_deleted_line(key, run.oo_handle, run.line_handle, run.section_handle, comment))
        split_failed(errcode ? errcode : DBI_ERROR);
}

// Walks the lines of the original order.
void walk_lines(back_run& run) {
    const bool count_history = using_project("DA0619", 0) && !run.bckqty_yes;
    int bundle_follows = 0;
    int after = 0;
    bool last_taken = false;  // the last line that is not a comment was taken
    char previous_attached = ' ';
    std::vector<int> waiting;  // comments attached to the next line, by number
    for (;;) {
        opdet_row line{};
        opdet_x x{};
        if (!opdet_next(run.line_handle, run.original.c_str(), after, line, x)) {
            if (errcode == ENDFILE || errcode == MISSING) break;
            split_failed(errcode);
        }
        after = opdet_line_number(line);
        char key[OPDET_KEY_SIZE];
        std::snprintf(key, sizeof key, "%.14s", line.line_key);
        opdetl_row legal{};
        lp_record_read(LP_READ_EQUAL, LEGAL_SLOT, key, 0, &legal, LP_ORDER_LINE);
        if (count_history) {
            if (line.line_state[0] == 'B') {
                if (++run.history_b_lines > 1 && opback_delete_history(key) < 0) split_failed(errcode);
            } else if (run.history_b_lines > 0) {
                ++run.history_other_lines;
            }
        }
        line_gross gross;
        if (run.discounts) {
            gross.gross = pellround(line.sell_ordered_qty * line.sell_net_price, run.decimals);
            gross.ordered = line.ordered_qty;
            const bool despatch = run.run_type == OPBACK_DESPATCH || run.run_type == OPBACK_DESPATCH_DIFF;
            const double quantity =
                despatch ? line.despatched_qty : (opback_differ(line.allocated_qty, 0) ? line.allocated_qty : line.ordered_qty);
            gross.net = quantity * line.list_price;
        }
        run.last_line = after;
        if (run.run_type == OPBACK_DESPATCH && !trim(field_text(line.stock_qty_decs)).empty())
            run.qty_dp = std::atoi(std::string(trim(field_text(line.stock_qty_decs))).c_str());
        run.order_value += opback_line_value(line, *run.header, run.run_type, run.decimals, &x);
        if (run.oo) {
            // Order entry takes the product lines still open on their
            // original order; a despatch group the lines it listed.
            const bool take = run.work >= 0 ? opback_key_exists(run.work, key) != 0
                                            : opback_line_oo_ref(run.oo_handle, line, run.run_type, nullptr) != 0;
            if (take && run.mode == OPBACK_CANCEL) cancel_line_oo(run, line, x, legal, gross);
            else if (take) split_line_oo(run, line, x, legal);
            continue;
        }
        opback_bundle_follow(line, run.run_type, &bundle_follows);
        if (run.scheme_values && !opback_comment(line) &&
            opback_scheme_lines(key, run.number, gross.gross, true, false) < 0)
            split_failed(errcode);
        const bool comment = opback_comment(line);
        const char attached = opback_attached_comment(line, x) ? x.attach_comment_to[0] : ' ';
        const bool after_next = previous_attached == 'n';
        previous_attached = attached;
        if (attached == 'p' && after_next) continue;  // it belongs to the comments before it
        if (attached == 'n') {
            // Comments for the next line wait for that line's decision.
            if (run.mode == OPBACK_MAKE) waiting.push_back(after);
            continue;
        }
        bool take = run.mode == OPBACK_CANCEL ||
                    opback_line_selected(line, run.run_type, bundle_follows, x, last_taken ? 1 : 0) != 0;
        if (!comment) last_taken = take;
        if (run.mode == OPBACK_CANCEL && comment) take = false;  // comments stay as they are
        if (!comment) {
            if (take) take_waiting_comments(run, waiting);
            waiting.clear();
        }
        if (!take) continue;
        split_line(run, line, x, legal, gross);
    }
}

// The notice of the new order in the system log for the release run; a
// clerk is told by the caller after its commit (opback_tell_made).
void notice(const back_run& run) {
    const std::string number(rtrim(run.number));
    if (run.run_type == OPBACK_RELEASE) {
        app_context_scope scope("op", "back_orders", app_number());
        sysopen();
        useprint("sys_form");
        printfld("backorder", "backorder_number", number);
        endprint("sys_form");
        sysclose();
    }
}

}  // namespace

void opback_tell_made(const char* number, int oo_mode) {
    const std::string made(rtrim(number ? number : ""));
    if (!made.empty()) fpopmsg(oo_mode ? "oo_desp_created" : "back_order_created", made);
}

bool opback_b2b_po_set(const opdet_row& line) {
    errcode_kept kept;
    char key[OPDET_KEY_SIZE];
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    optopo_row link{};
    if (!b2b_link_read_key(key, 1, &link)) return false;
    char po_key[RECORD_KEY_MAX] = {};
    std::snprintf(po_key, sizeof po_key, "%.14s", link.po_line_key);
    if (trim(po_key).empty()) return false;
    podet_row po{};
    if (!FileRead(PODET_FILE, 1, 'D', 1, po_key, 0, &po, 0)) return false;
    return !trim(field_text(po.status)).empty();
}

namespace {

// The lines the work table lists for a despatch order, read through work:
// false (after telling it) when none of them has anything allocated.
bool take_listed_lines(back_run& run, char* work_table, int oo_handle, int section_handle, dbi_handle& work) {
    char path[512] = "";
    char name[64] = "";
    std::snprintf(name, sizeof name, "%s", work_table);
    if (buildpath(path, "WORKDD", name) && path[0]) AOpen(path, nullptr, 2, work.out(), 0, 0);
    bool listed = false;
    if (work.ok()) {
        opdet_row line{};
        opdet_x x{};
        int after = 0;
        while (!listed && opdet_next(run.line_handle, run.original.c_str(), after, line, x)) {
            after = opdet_line_number(line);
            char key[OPDET_KEY_SIZE];
            std::snprintf(key, sizeof key, "%.14s", line.line_key);
            // A despatch order is made only for a listed line with
            // something allocated; comments go with such lines.
            listed = opback_key_exists(work.get(), key) != 0 && !opback_comment(line) &&
                     opback_differ(line.allocated_qty, 0);
        }
    }
    if (!listed) {
        if (run.interactive) fpopmsg("no_ood_lines", run.original);
        else printlog(fmsg("no_ood_lines", run.original));
        work_table[0] = 0;
        errcode = 0;
        return false;
    }
    run.oo = true;
    run.oo_handle = oo_handle;
    run.section_handle = section_handle;
    run.work = work.get();
    run.run_type = OPBACK_ORDER_ENTRY;
    return true;
}

// Where the run's lines come from: the lines a work table lists, the lines
// still open on their original order, or the order's own. False (after
// telling it) when there is nothing to take.
bool take_lines_source(back_run& run, int oo_mode, int oo_handle, int section_handle, char* work_table,
                       dbi_handle& work) {
    const bool group_lines = oo_mode && run.run_type == OPBACK_DESPATCH_GROUP && work_table && work_table[0];
    // Without a work table the run takes the lines still open on their
    // original order: the allocated part leaves as a derived order, or
    // (cancel) what is not allocated is cancelled.
    const bool entry_lines = oo_mode && !group_lines;
    if (group_lines) return take_listed_lines(run, work_table, oo_handle, section_handle, work);
    if (entry_lines) {
        if (!oo_order_has_open_lines(run.line_handle, oo_handle, run.original.c_str())) {
            if (run.interactive) fpopmsg("no_ood_lines", run.original);
            else printlog(fmsg("no_ood_lines", run.original));
            if (work_table) work_table[0] = 0;
            errcode = 0;
            return false;
        }
        run.oo = true;
        run.oo_handle = oo_handle;
        run.section_handle = section_handle;
    } else if (run.run_type == OPBACK_DESPATCH_GROUP) {
        run.run_type = OPBACK_DESPATCH;
        run.from_groups = true;
    }
    return true;
}

// The settings the run reads once: quantity decimals, back order keys,
// stock, the projects it follows and how stock is valued.
void load_run_settings(back_run& run) {
    run.qty_dp = std::atoi(syskey_get("STQTYDEC", "00"));
    run.backord_yes = syskey_yes("OPBACKORD", "00");
    run.bckqty_yes = syskey_yes("OPBCKQTY", "00");
    run.stock_installed = syskey_yes("ST_INSTAL", "00");
    run.discounts = using_project("DA0514", 0) != 0;
    run.scheme_values = run.discounts && using_project("DA0864", 0);
    run.history = run.discounts || using_project("DA0619", 0);
    run.line_texts = using_project("DA0720", 0) != 0;
    run.australian_tax = using_project("DA0418", 0) != 0;
    run.fixed_assets = using_project("DA0476", 0) != 0;
    {
        const std::string valuation(rtrim(syskey_get("STLIFOFIFO", "00")));
        run.queue_valued = valuation == "LIFO" || valuation == "FIFO";
    }
    decimals_block_load(run.decimals_of_order, "", run.decimals);
}

// The caller's header as it stands, then read again with lock. The stored
// row is read first so that the rewrite lands on this order's row whatever
// the caller read through the handle since.
void rewrite_header_locked(back_run& run) {
    {
        ophead_row stored{};
        ophead_x stored_x{};
        if (read_header_locked(run, run.original, stored, stored_x) < 0) split_failed(errcode);
    }
    if (ARewrite(run.header_handle, run.header, sizeof *run.header, 0) < 0) split_failed(errcode);
    if (run.legal) lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, run.legal, LP_ORDER_HEAD);
    audit_sop_amend(0, OPHEAD_FILE, row_of(*run.header));
    reread_header(run, run.original, *run.header, run.x, run.legal);
    run.fully_back_comments = !run.oo && run.bckqty_yes && run.x.partial_release[0] != 'D';
    if (run.discounts) {
        char key[RECORD_KEY_MAX] = {};
        std::snprintf(key, sizeof key, "%s", text(run.header->customer, 8).c_str());
        FileRead(SLCUST_FILE, 1, 'D', 1, key, 0, &run.customer, 0);
    }
}

// The order discount: the back order takes its share of the value moved,
// the order keeps the rest (kept_discount, back_discount).
void split_order_discount(back_run& run, double& kept_discount, double& back_discount) {
    const double discount = run.header->order_discount;
    const double value = pellround(run.order_value, 6);
    kept_discount = discount;
    back_discount = 0;
    if (run.mode == OPBACK_MAKE) {
        const double share = value == 0 ? 0 : discount * 100 / run.order_value;
        back_discount = run.discounts ? -opback_order_discounts(run.order_value, run.back_value, run.original.c_str(),
                                                                run.number, run.mode, run.line_handle, run.run_type,
                                                                run.interactive, run.decimals, &run.customer)
                                      : run.back_value * share / 100;
        back_discount = round_min_unit(back_discount, SLCUST_FILE, text(run.header->customer, 8).c_str());
        kept_discount = discount - back_discount;
    } else {
        if (run.discounts)
            opback_order_discounts(run.order_value, run.order_value - run.kept_value, run.original.c_str(), "",
                                   run.mode, run.line_handle, run.run_type, run.interactive, run.decimals,
                                   &run.customer);
        if (run.cancelled_ordered != 0 && value != 0) kept_discount = run.kept_value / run.order_value * discount;
    }
}

// Whether the discounts of both orders are worked out again after the
// split: under discount schemes, in order entry, where OPCALSPLIT says so
// (MANUAL asks the clerk, before the run writes anything).
bool split_recalculated(const back_run& run) {
    if (!run.discounts || run.run_type != OPBACK_ORDER_ENTRY) return false;
    const std::string split(rtrim(syskey_get("OPCALSPLIT", "00")));
    if (split == "MANUAL" && run.interactive) return op_ask_f1_f9("recalculate_discount") == 1;
    return split == "YES";
}

// The discounts of both orders worked out again (split_recalculated).
void recalculate_split_discounts(back_run& run, const char** current_order, order_entry_context* entry,
                                 double& kept_discount, double& back_discount) {
    // A recalculation the engine could not make keeps the split
    // discounts: an order never loses its discount to a failure.
    const std::string customer = text(run.header->customer, 8);
    const int batch = run.interactive ? 0 : 1;
    bool ok = false;
    const double kept = -opback_recalc_discounts(run.original.c_str(), customer.c_str(), &run.customer,
                                                 run.decimals, run.header->warehouse, 0, &ok, entry, batch,
                                                 run.kept);
    if (ok) kept_discount = kept;
    if (ok && run.mode == OPBACK_MAKE) {
        const char* kept_order = current_order ? *current_order : nullptr;
        if (current_order) *current_order = run.number;
        // The back order's free lines are made on its own header
        // and counted apart from the order the clerk is on.
        order_entry_context back_entry{};
        int32_t back_lines = 0, back_back_orders = 0;
        if (entry) {
            back_entry = *entry;
            back_entry.header = &run.back;
            back_entry.header_x = &run.back_x;
            back_entry.line_count = &back_lines;
            back_entry.back_order_count = &back_back_orders;
        }
        const double back =
            -opback_recalc_discounts(run.number, customer.c_str(), &run.customer, run.decimals,
                                     run.header->warehouse, 0, &ok, entry ? &back_entry : nullptr, batch,
                                     run.kept);
        if (current_order) *current_order = kept_order;
        if (ok) back_discount = back;
    }
}

// The back order's header read again with its totals and discount, and
// rewritten; the order's legal totals kept.
void rewrite_back_header(back_run& run, double back_discount) {
    if (run.mode == OPBACK_MAKE) {
        const std::string number(rtrim(run.number));
        opheadl_row* back_legal = run.legal ? &run.back_legal : nullptr;
        reread_header(run, number, run.back, run.back_x, back_legal);
        legal_totals(run, number, back_legal);
        run.back.order_discount = back_discount;
        if (!ophead_rewrite(run.header_handle, run.back, run.back_x)) split_failed(errcode);
        if (back_legal) lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, back_legal, LP_ORDER_HEAD);
        // The totals of the back order from its own lines.
        order_decimal_formats formats{};
        oi_decimal_formats(run.back, formats);
        reread_header(run, number, run.back, run.back_x, nullptr);
        audit_sop_amend(0, OPHEAD_FILE, row_of(run.back));
    }
    if (run.legal && legal_totals_kept()) {
        legal_totals(run, run.original, run.legal);
        lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, run.legal, LP_ORDER_HEAD);
    }
    dbi_unlock(run.header_handle, 0);
    lp_record_unlock(LEGAL_SLOT, LP_ORDER_HEAD);
}

}  // namespace

int opback_create(ophead_row* header, int header_handle, int line_handle, int decimals, int run_type,
                  double* back_value, int pick_confirm, opheadl_row* legal, int hold, int interactive, char* new_number,
                  int mode, const char** current_order, const ophead_x* header_x, int oo_mode, int oo_handle,
                  int section_handle, char* work_table, order_entry_context* entry) {
    if (back_value) *back_value = 0;
    if (new_number) new_number[0] = 0;
    if (!header) return errcode = DBI_ERROR, 0;
    back_run run;
    kept_for_clerk kept(interactive);
    run.kept = kept.list();
    run.header = header;
    run.header_handle = header_handle;
    run.line_handle = line_handle;
    run.decimals = decimals;
    run.run_type = run_type;
    run.pick_confirm = pick_confirm;
    run.legal = legal;
    run.interactive = interactive;
    run.mode = mode == OPBACK_CANCEL ? OPBACK_CANCEL : OPBACK_MAKE;
    run.caller_x = header_x;
    run.original = order_text(*header);
    dbi_handle work;
    if (!take_lines_source(run, oo_mode, oo_handle, section_handle, work_table, work)) return 0;
    load_run_settings(run);
    const bool recalculate = split_recalculated(run);
    dbi_handle stock_hold;
    hold_moved_stock(run, stock_hold);
    rewrite_header_locked(run);

    if (run.mode == OPBACK_MAKE && !write_back_header(run, hold)) {
        if (new_number) new_number[0] = 0;
        return 0;
    }
    walk_lines(run);
    if (run.mode == OPBACK_MAKE && !run.oo) write_follow_comment(run);
    dbi_unlock(line_handle, 0);
    lp_record_unlock(LEGAL_SLOT, LP_ORDER_LINE);

    double kept_discount = 0;
    double back_discount = 0;
    split_order_discount(run, kept_discount, back_discount);
    if (recalculate) recalculate_split_discounts(run, current_order, entry, kept_discount, back_discount);
    dbi_unlock(header_handle, 0);
    lp_record_unlock(LEGAL_SLOT, LP_ORDER_HEAD);

    rewrite_back_header(run, back_discount);
    if (run.mode == OPBACK_MAKE && syskey_yes("CM_INSTAL", "00")) op_paydet_copy(run.original.c_str(), run.number);

    reread_header(run, run.original, *header, run.x, legal);
    header->order_discount = kept_discount;
    if (run.mode == OPBACK_MAKE) field_set(header->derived_order, run.number);

    if (run.mode == OPBACK_MAKE) notice(run);
    if (new_number) std::snprintf(new_number, OP_NUMBER_SIZE, "%s", run.mode == OPBACK_MAKE ? run.number : "");

    if (run.oo) {
        // The source order keeps its status.
        if (work_table) std::snprintf(work_table, OP_NUMBER_SIZE, "%s", run.number);
    } else if (run.run_type == OPBACK_DESPATCH || run.run_type == OPBACK_DESPATCH_DIFF || pick_confirm)
        field_set(header->status, "6");
    else if (header->status[0] == '3') field_set(header->status, "2");
    else field_set(header->status, "5");
    // Transport planning (DA0746, DA0820) has no service in this system
    // yet: there is no plan row to reduce.
    if (back_value) *back_value = run.back_value;
    errcode = 0;
    return -1;
}
