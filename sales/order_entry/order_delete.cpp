// The deletion of an order from its header form: the checks that may
// refuse it, the clerk's confirmation, the lines with the stock they hold,
// the header and every row that hangs on the order, and the log line.
//
// Where stock changes go to the deferred update list, the deletion runs
// whole in one transaction: a failure anywhere (a stock row the list
// cannot update, a stock error, a killed process) leaves the order and its
// stock as they were. Otherwise each row is changed as the deletion comes
// to it, the stock rows one at a time under their lock.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/forward_orders/forward_orders.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/transport_planning/transport_lines.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/back_orders/back_orders.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/original_orders.h"
#include "tables/stock.h"

namespace {

constexpr int OPDETTP_FILE = 632;  // asset templates of order lines
constexpr int FATEMP_FILE = 623;   // asset templates
constexpr int ASSET_SLOT = 2;
constexpr int LINE_KEY_CHARS = 14;
constexpr int TEMPLATE_KEY_CHARS = 8;

const char* row_of(const ophead_row& h) { return reinterpret_cast<const char*>(&h); }

std::string order_number_of(const opord_run& r) { return opord_text(r.o.header.order_number, 10); }

std::string padded_number(const opord_run& r) {
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", r.o.header.order_number);
    return key;
}

bool sales_order(const opord_run& r) { return (r.s.kind.mode & OPMODE_SALES_ORDER) != 0; }

bool stock_reversed(const opord_run& r) {
    return sales_order(r) && r.s.stock_installed && r.stock_installed_flag == -1;
}

// True (after "btb_delete_bad") when the order's back-to-back purchase
// orders still point at it: flag 'y' with cross references, 'c' with links.
bool back_to_back_refused(opord_run& r, const ophead_row& stored) {
    if (!r.s.btb || !sales_order(r)) return false;
    const char flag = static_cast<char>(std::tolower(static_cast<unsigned char>(stored.back_to_back[0])));
    const std::string number = padded_number(r);
    const bool linked = (flag == 'y' && xref_exists(r.s.order_dir, 1, number.c_str())) ||
                        (flag == 'c' && b2b_link_find(order_number_of(r).c_str(), 1));
    if (linked) fpopmsg("btb_delete_bad", order_number_of(r));
    return linked;
}

// True (after "part_despatched") when an order whose despatch note was
// sent has a line despatched in whole or in part.
bool despatch_refused(opord_run& r, const ophead_row& stored) {
    if (stored.status[0] != '6') return false;
    const std::string number = order_number_of(r);
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(r.h.line, number.c_str(), after, line, x); after = opdet_line_number(line)) {
        const char state = line.line_state[0];
        if (state == 'D' || state == 'P') {
            fpopmsg("part_despatched", number);
            return true;
        }
    }
    return false;
}

// The log line of the deletion on the system log form.
void log_deletion(const std::string& number) {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("deleted", "deleted_order", number, "deleted_date", std::string(sysdate));
    endprint("sys_form");
    sysclose();
}

// What the deletion of one order works with.
struct deletion {
    opord_run& r;
    const std::string number;
    const bool mark_only;   // OPMARKDEL YES: the header stays at '9', the lines stay
    const bool deferred;    // the stock changes go to the deferred update list
    const int demand_update = 0;  // -1: the lines' demand is updated (the clerk's answer)
    std::unique_ptr<line_entry_work> work = std::make_unique<line_entry_work>();
    std::unique_ptr<product_work> product = std::make_unique<product_work>();
};

// A row of the order that could not be changed: under the deferred list
// the transaction is given up by the fatal end; otherwise what was done
// stays and the program ends with the status.
[[noreturn]] void write_failed(int status) { opord_system_error(status < 0 ? status : DBI_ERROR); }

// Reads the stock row of the line into the product work area: with lock
// (the clerk paces the tries while another user holds it) unless the
// changes are deferred. Any other failure ends the program as a stock
// error.
void read_stock(deletion& d, const opdet_row& line) {
    const int handle = d.r.h.stock;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    std::snprintf(d.product->stock_key, sizeof d.product->stock_key, "%s", key);
    if (d.deferred) {
        dbi_unlock(handle, 0);
        if (ARead(handle, DBI_EQUAL, key, 1, 0, &d.product->stock, sizeof d.product->stock) < 0)
            op_stock_error_exit(errcode);
        return;
    }
    const int status = oi_stock_read_waiting(handle, key, d.product->stock, nullptr);
    if (status < 0) op_stock_error_exit(status);
}

// Takes the line's quantities off its stock row and releases the line: the
// allocations, back and forward orders it holds, its demand and queue
// allocations. The stock row is rewritten here unless the changes are
// deferred.
void reverse_stock(deletion& d, opdet_row& line, const opdet_x& x) {
    opord_run& r = d.r;
    read_stock(d, line);
    line_entry_work& w = *d.work;
    w.line = line;
    w.line_x = x;
    w.amend = -1;
    w.read_row = -1;
    w.ask_switch = 0;
    std::snprintf(w.line_key, sizeof w.line_key, "%.14s", line.line_key);
    const std::string unit(rtrim(field_text(d.product->stock.unit_code)));
    r.decimals.unit_qty_dp = oi_line_qty_decimals(line.stock_qty_decs, unit.c_str(), r.s.multi_unit > 0 ? 1 : 0,
                                                  r.decimals.qty_dp);
    if (w.line.unit_factor == 0) {
        w.line.unit_factor = 1;
        field_set(w.line.unit_operator, "*");
    }
    const int kept_dp = r.decimals.qty_dp;
    r.decimals.qty_dp = r.decimals.unit_qty_dp;
    // The quantities leave the stock row before the line is released, as
    // the release may rewrite the row itself (demand, queue allocations).
    oi_reverse_line(r.context, w, *d.product, 5);
    if (!d.deferred && oi_stock_rewrite(r.h.stock, d.product->stock) < 0) op_stock_error_exit(errcode);
    oi_reverse_line(r.context, w, *d.product, 1);
    r.decimals.qty_dp = kept_dp;
}

int originals(opord_run& r) { return r.h.original_order > 0 ? r.h.original_order : FileOpen(OPORIGX_FILE, 1); }

// The orders split off the original order number ("number/1" ...), whose
// headers are on file, in key order.
std::vector<std::string> derived_orders(const std::string& number) {
    std::vector<std::string> orders;
    const std::string prefix = std::string(rtrim(number)) + "/";
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", prefix.c_str());
    ophead_row h{};
    const int handle = FileOpen(OPHEAD_FILE, 2);
    errcode_kept kept;
    // The equal read positions on the prefix; none has that number.
    int st = ARead(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    if (st < 0) st = ARead(handle, DBI_NEXT, key, 1, 0, &h, sizeof h);
    for (; st >= 0; st = ARead(handle, DBI_NEXT, key, 1, 0, &h, sizeof h)) {
        const std::string found(rtrim(field_text(h.order_number)));
        if (found.compare(0, prefix.size(), prefix) != 0) break;
        orders.push_back(found);
    }
    return orders;
}

// True when an order split off number has a product or service line.
bool derived_goods(const std::string& number) {
    opdet_row line{};
    opdet_x x{};
    for (const std::string& order : derived_orders(number))
        for (int after = 0; opdet_next(-1, order.c_str(), after, line, x); after = opdet_line_number(line))
            if (line.line_type[0] == 'P' || line.line_type[0] == 'S') return true;
    return false;
}

// The discount rows of an entity (a line key, or order + "~~~~") in the
// charge repository.
void erase_charges(const std::string& entity) {
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    const int erased = CGRepDeleteMatching('Y', classes, "OPORD", entity.c_str());
    CGListFree(classes);
    if (erased < 0) write_failed(errcode);
}

// Erases the line and the rows that hang on it.
void erase_line(deletion& d, const opdet_row& line) {
    const std::string key(field_text(line.line_key, LINE_KEY_CHARS));
    const std::string order(rtrim(key.substr(0, 10)));
    if (!opdet_erase(d.r.h.line, order.c_str(), opdet_line_number(line))) write_failed(errcode);
    if (using_project("DA0514", 0)) {
        if (opdsc_deth_delete(key.c_str()) < 0) write_failed(errcode);
        erase_charges(key);
    }
    if (ec_trade_in_use() && !ec_record_delete(key.c_str(), EC_SO_LINE, -1, 0, "")) write_failed(errcode);
    if (using_da0619() && opback_delete_history(key.c_str()) < 0) write_failed(errcode);
    lp_record_erase(1, key.c_str(), 9);
    if (d.r.o.original_orders) {
        const int before = errcode;
        if (!oo_erase_record(originals(d.r), key.c_str()) && errcode < 0 && errcode != MISSING) write_failed(errcode);
        errcode = before;
    }
    if (IsProjectInstalled(418)) aus_line_tax(key.c_str(), AUS_DELETE, 0);
}

// A back order ("1234/1") that goes is no longer promised on the order it
// was split from: the comment "Back order 1234/1 to follow" that its split
// left after that order's lines goes with it, so that no acknowledgement
// or despatch note of the original promises it again.
void withdraw_follow_comment(deletion& d) {
    const size_t slash = d.number.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    const std::string original = d.number.substr(0, slash);
    char reference[24];
    std::snprintf(reference, sizeof reference, "%-10.10s%-10.10s", "Back order", d.number.c_str());
    const std::string promise(rtrim(reference));
    std::vector<opdet_row> comments;
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(d.r.h.line, original.c_str(), after, line, x); after = opdet_line_number(line))
        if (line.line_type[0] == 'C' && rtrim(field_text(line.description)) == promise) comments.push_back(line);
    for (const opdet_row& comment : comments) {
        // A clerk at the original may hold the comment a moment: this clerk
        // paces the tries.
        const int number = opdet_line_number(comment);
        opdet_row held{};
        opdet_x held_x{};
        row_lock_policy policy;
        policy.popup = "promise_locked";
        policy.popup_text = original.c_str();
        const int status = wait_for_row_lock(
            [&] { return opdet_read(d.r.h.line, original.c_str(), number, 1, held, held_x) ? 0 : errcode; }, policy);
        if (status == MISSING) continue;
        if (status < 0) write_failed(status);
        erase_line(d, comment);
    }
}

// One line of the order: its stock reversed, then erased (unless the order
// is only marked deleted), its asset rows and texts removed.
void delete_line(deletion& d, opdet_row& line, const opdet_x& x) {
    const std::string key(field_text(line.line_key, LINE_KEY_CHARS));
    if (line.line_type[0] == 'P' && stock_reversed(d.r)) reverse_stock(d, line, x);
    if (!d.mark_only) erase_line(d, line);
    if (IsProjectInstalled(476) && opord_line_asset_rows_delete(key.c_str()) < 0) write_failed(errcode);
    if (IsProjectInstalled(720)) {
        const int status = xtext_delete_line(key.c_str());
        if (status < 0 && status != MISSING) write_failed(status);
    }
}

// The header: marked '9' and rewritten, or erased with what hangs on it.
void delete_header(deletion& d) {
    opord_run& r = d.r;
    ophead_row& h = r.o.header;
    const std::string key = padded_number(r);
    ophead_row stored{};
    ophead_x stored_x{};
    if (d.mark_only) {
        if (!ophead_read(r.h.header, d.number.c_str(), 1, stored, stored_x)) write_failed(errcode);
        h.status[0] = '9';
        if (!ophead_rewrite(r.h.header, h, r.o.x)) write_failed(errcode);
        lp_record_write(5, 1, &r.o.legal, 8);
        audit_sop_amend(0, OPHEAD_FILE, row_of(h));
        audit_sop_delete(0, OPHEAD_FILE);
        return;
    }
    if (!ophead_erase(r.h.header, d.number.c_str())) write_failed(errcode);
    lp_record_erase(1, key.c_str(), 8);
    audit_sop_delete(0, OPHEAD_FILE);
    if (using_project("DA0514", 0)) {
        // The order's own discount rows, and the schemes chosen on it.
        if (opdsc_deth_delete(d.number.c_str()) < 0) write_failed(errcode);
        char entity[15];
        std::snprintf(entity, sizeof entity, "%-10.10s~~~~", d.number.c_str());
        erase_charges(entity);
        if (using_da0514_da0864() && opdsc_delete_discounts(d.number.c_str(), -1) < 0) write_failed(errcode);
    }
    if (ec_trade_in_use() && !ec_record_delete(d.number.c_str(), EC_SO_HEADER, -1, 0, "")) write_failed(errcode);
    if (IsProjectInstalled(418)) aus_head_tax(&h, key.c_str(), AUS_DELETE, "", 0, "");
    if (using_da0619() && opback_delete_history(key.c_str()) < 0) write_failed(errcode);
    if (cm_installed()) {
        oplttrm_file(1, 1);
        oplttrm_delete_all(key.c_str());
        oplttrm_file(2, 0);
    }
    if (IsProjectInstalled(720)) {
        const int status = xtext_delete_header(key.c_str());
        if (status < 0 && status != MISSING) write_failed(status);
    }
}

// A header of an order split off the original order: marked '9', or
// erased with its legal-paper row.
void delete_derived_header(deletion& d, const std::string& number) {
    opord_run& r = d.r;
    ophead_row h{};
    ophead_x x{};
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    if (!ophead_read(r.h.header, number.c_str(), 1, h, x)) write_failed(errcode);
    if (d.mark_only) {
        h.status[0] = '9';
        if (!ophead_rewrite(r.h.header, h, x)) write_failed(errcode);
        audit_sop_amend(0, OPHEAD_FILE, row_of(h));
    } else {
        if (!ophead_erase(r.h.header, number.c_str())) write_failed(errcode);
        lp_record_erase(1, key, 8);
    }
    audit_sop_delete(0, OPHEAD_FILE);
}

// The deletion once confirmed (the body of "L1700" after the question).
void delete_order(deletion& d) {
    opord_run& r = d.r;
    opord_order& o = r.o;
    opord_context_fill(r);
    d.work->update_switch = d.demand_update;
    putfield("main", "progress_message", fmsg("delete_in_progress"));
    // The order leaves its transport plans; one the planner holds is kept
    // for him as deleted.
    if (using_da0746_da0820()) tplan_order_delete(d.number.c_str(), o.x);
    if (d.deferred) updlist_create();

    // An original order goes with the orders split off it.
    std::vector<std::string> orders{d.number};
    if (o.original_orders)
        for (const std::string& derived : derived_orders(d.number)) orders.push_back(derived);
    opdet_row line{};
    opdet_x x{};
    for (const std::string& order : orders) {
        for (int after = 0; opdet_next(r.h.line, order.c_str(), after, line, x); after = opdet_line_number(line))
            delete_line(d, line, x);
        if (errcode != ENDFILE && errcode != MISSING && errcode < 0) write_failed(errcode);
    }
    if (o.original_orders && using_da0277() && !d.mark_only) {
        const int sections = r.h.section > 0 ? r.h.section : FileOpen(OPSECT_FILE, 1);
        for (opsect_row section : sect_rows(sections, d.number.c_str()))
            if (!sect_delete(sections, &section)) write_failed(errcode);
    }
    if (o.original_orders)
        for (size_t i = 1; i < orders.size(); ++i) delete_derived_header(d, orders[i]);

    if (d.deferred) {
        const int applied = updlist_apply();
        updlist_free();
        if (applied != 0) aborterr(fmsg("stock_update_failed"));
    }
    if (sales_order(r)) {
        const int status = oi_pick_records_cancel(d.number.c_str(), r.s.order_dir);
        if (status < 0 && status != MISSING) write_failed(status);
        withdraw_follow_comment(d);
    }
    delete_header(d);
    if (r.s.stock_installed) dbi_unlock(r.h.stock, 0);

    const double old_value = o.value_before;
    o.totals = order_totals{};
    if (sales_order(r) && old_value != 0) {
        slcust_row buffer{};
        int first = 0;
        const int status = oi_customer_balance_update(r.h.customer, &buffer, &o.header, &first, 0.0, old_value,
                                                      r.s.stat_order ? 1 : 0);
        if (status < 0 && status != MISSING) write_failed(status);
        o.value_before = 0;
    }
    if (r.s.btb) {
        if (xref_delete(r.s.order_dir, 1, padded_number(r).c_str()) < 0) write_failed(errcode);
        if (b2b_links_delete(d.number.c_str(), 1) < 0) write_failed(errcode);
    }
}

}  // namespace

int opord_line_asset_rows_delete(const char* line_key) {
    // Without the two tables of the templates (not defined in every
    // installation) a line has no templates: nothing to erase.
    const int handle = FileOpen(OPDETTP_FILE, ASSET_SLOT);
    const int templates = handle < 0 ? -1 : FileOpen(FATEMP_FILE, ASSET_SLOT);
    if (handle < 0 || templates < 0) {
        errcode = 0;
        return 0;
    }
    char start[LINE_KEY_CHARS + 1];
    std::snprintf(start, sizeof start, "%-14.14s", line_key ? line_key : "");
    std::vector<char> row(static_cast<size_t>(FileRecLen(OPDETTP_FILE)) + 1);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", start);
    int status = ARead(handle, DBI_EQUAL, key, 1, 1, row.data(), static_cast<int>(row.size()) - 1);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, 1, 1, row.data(), static_cast<int>(row.size()) - 1);
    while (status >= 0 && std::strncmp(row.data(), start, LINE_KEY_CHARS) == 0) {
        if (AErase(handle) < 0) return errcode;
        char template_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(template_key, sizeof template_key, "%.*s", TEMPLATE_KEY_CHARS, row.data() + LINE_KEY_CHARS);
        std::vector<char> asset(static_cast<size_t>(FileRecLen(FATEMP_FILE)) + 1);
        const int found = ARead(templates, DBI_EQUAL, template_key, 1, 1, asset.data(), static_cast<int>(asset.size()) - 1);
        if (found >= 0) {
            if (!FileErasex(FATEMP_FILE, ASSET_SLOT, templates, template_key, 1)) return errcode;
        } else if (found != MISSING) {
            return found;
        }
        status = ARead(handle, DBI_NEXT, key, 1, 1, row.data(), static_cast<int>(row.size()) - 1);
    }
    dbi_unlock(handle, 0);
    // A link row held by another user is not passed over.
    if (status < 0 && status != ENDFILE && status != MISSING) return errcode = status;
    errcode = 0;
    return 0;
}

bool opord_delete(opord_run& r) {
    bool deleted = false;
    gosub(r.stack, "L1700", [&] {
        // The order is judged and deleted as it stands on file (this run
        // holds it locked): what the clerk typed on the header form before
        // F5 is neither checked nor written.
        const std::string number = order_number_of(r);
        ophead_row stored{};
        ophead_x stored_x{};
        if (!ophead_read(r.h.header, number.c_str(), 1, stored, stored_x)) write_failed(errcode);
        if (back_to_back_refused(r, stored) || despatch_refused(r, stored)) return gosub_return(r.stack);
        // An original order whose split-off orders hold goods or services
        // is not deleted.
        if (r.o.original_orders && derived_goods(number)) {
            fpopmsg("product_or_services");
            return gosub_return(r.stack);
        }
        fkeys("");
        if (!confdel(r.h.header, 0, number)) return gosub_return(r.stack);
        r.o.header = stored;
        r.o.x = stored_x;
        const int demand = sales_order(r) ? op_demand_change_ask(r.s.demand_update[0]) : 0;
        deletion d{r, number, syskey_yes("OPMARKDEL", "00") != 0, updlist_enabled() != 0, demand};
        if (d.deferred) {
            dbi_transaction txn;
            if (txn.status() < 0) opord_system_error(txn.status());
            delete_order(d);
            if (txn.commit() < 0) opord_system_error(DBI_ERROR);
        } else {
            delete_order(d);
        }
        log_deletion(number);
        putfield("main", "progress_message", "");
        deleted = true;
        return gosub_return(r.stack);
    });
    return deleted;
}

void opord_delete_empty(opord_run& r) {
    // Nothing of such an order is worth keeping, not even as a deleted
    // order: it is erased whatever OPMARKDEL says. Without lines there is
    // no demand to ask about.
    const std::string number = order_number_of(r);
    deletion d{r, number, false, updlist_enabled() != 0};
    delete_order(d);
    log_deletion(number);
    putfield("main", "progress_message", "");
}
