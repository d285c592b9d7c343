// The deletion of a direct document from its customer screen (F5): what
// its lines did to stock is undone (an invoice's quantities received back
// into the queue as sale reversals, a credit note's issued again as credit
// note reversals), its lines and header are erased with the rows that hang
// on them, or marked deleted where the site keeps them, the credit links
// are undone and its value comes off the customer.
//
// Everything the clerk is asked comes before the first change; then the
// whole deletion is one transaction, so that stock and document never go
// out of step: a reversal or a write that fails, a receipt that takes
// nothing or a killed process leaves document and stock as they were. The
// details of a layer that a later line's receipt asks are asked with that
// transaction rolled back, and the deletion then runs again with them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/demand_log/demand_log.h"
#include "common/stock/receipt_details/receipt_details.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_receipt/stock_receipt.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/extensions/fx_switches.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry.h"
#include "sales/order_entry/order_entry_internal.h"
#include "tables/stock.h"

namespace {

constexpr int LINE_KEY_CHARS = 14;
constexpr int EC_DOCUMENT = 8;
constexpr int EC_LINE = 11;
constexpr int LEGAL_HEADER = 8;
constexpr int LEGAL_LINE = 9;
constexpr const char* CHARGE_ENTITY = "OPORD";

dord_asset_rows_fn asset_rows = nullptr;

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }

std::string key_value(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }
std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}

int switch_on(const char* name) {
    const fx_switch_fn fn = fx_switch_find(name);
    return fn ? fn() : 0;
}

// Whether the document's lines moved stock when they were entered: every
// invoice where stock is installed, credit notes only with OPCNSTOCK YES,
// reclaims never.
bool lines_move_stock(int mode) {
    if (key_value("ST_INSTAL") == "NO" || reclaim(mode)) return false;
    return !credit(mode) || key_value("OPCNSTOCK") == "YES";
}

bool value_only(const opdet_row& line) {
    return std::strncmp(line.unit, "*value", 6) == 0 || std::strncmp(line.product, "*value", 6) == 0;
}

// A credit note linked to an invoice, or the invoice made from one: such a
// document's lines moved stock only where they were marked to.
bool linked(const dord_run& r) {
    const ophead_x& x = r.d.x;
    if (r.s.mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK)) return true;
    return !text_of(x.acn_from_order).empty() || !text_of(x.from_acn).empty();
}

// The first four characters of the text of a message key: the narrative
// of a movement.
std::string narrative_of(const char* key) { return fmsg(key).substr(0, 4); }

std::string line_key_of(const opdet_row& line) { return std::string(line.line_key, LINE_KEY_CHARS); }

// One line of the document as the deletion found it, with what the clerk
// answered for it beforehand.
struct line_plan {
    opdet_row line{};
    opdet_x x{};
    bool reverse = false;        // its stock is given back
    char reservation[21] = {};  // the project its quantity returns to (invoices)
};

// How the reversal of one line ended.
enum class reversal { done, locked, nothing_received, failed };

// What the deletion works with.
struct deletion {
    deletion(dord_run& run, const std::string& n, const char* k, bool mark, bool lists)
        : r(run), number(n), key(k), mark_only(mark), deferred(lists) {}
    dord_run& r;
    const std::string number;  // trimmed
    const std::string key;     // 10 characters
    const bool mark_only;      // OPMARKDEL YES: header '9', lines kept
    const bool deferred;       // DA0651: stock changes through the deferred list
    int demand_update = 0;     // -1: the lines' demand is updated (the clerk's answer)
    int stock = -1;            // stock.m
    long period_dates[DEMAND_DATES_SIZE] = {};
    std::vector<line_plan> lines;
    ophead_row header{};  // as on file
    ophead_x header_x{};
    std::string failed_key;  // the stock key or row that stopped the deletion
};

// The document currency's rate for a foreign document: the rate of the
// customer's currency for the ledger's period. One to one when none.
struct document_rate {
    bool foreign = false;
    char op = '*';
    double rate = 1;
    rate_record record{};
};

document_rate rate_of(const dord_run& r) {
    document_rate out;
    const std::string currency = text_of(r.d.customer.currency);
    const std::string base = key_value("BASECURR");
    if (currency.empty() || currency == base) return out;
    out.foreign = true;
    gettime();
    const int found = currency_period_rate(currency.c_str(), key_value("SLYEAR").c_str(), base.c_str(),
                                           key_value("SLCURRTYPE").c_str(), key_value("SLPERIOD").c_str(), sysdate, "");
    if (found == 0 || found == -2) {
        out.op = curr_rate_now.operator_ == '/' ? '/' : '*';
        out.rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
    }
    std::snprintf(out.record.target, sizeof out.record.target, "%s", currency.c_str());
    out.record.rate = out.rate;
    out.record.op[0] = out.op;
    return out;
}

// A unit cost of the document currency in the local currency.
double to_local(const dord_run& r, double cost) {
    document_rate rate = rate_of(r);
    if (!rate.foreign) return cost;
    if (using_project("DA0659", 0)) return curr_apply_rate(cost, &rate.record, -2);
    return rate.op == '/' ? cost / rate.rate : cost * rate.rate;
}

int quantity_decimals(const stock_row& stock) {
    const char c = stock.number_of_dp[0];
    return c >= '0' && c <= '9' ? c - '0' : st_settings().qty_dp;
}

// The controlled end of a stock row that cannot be read: the deletion is
// given up with the rest of the transaction.
[[noreturn]] void stock_error_end(int status) {
    dord_end("stock_error", std::to_string(status).c_str(), "Exit Point L7000");
}

// Reads the stock row of the line for its reversal: with lock (a clerk
// paces the tries while another user holds it; a run without one gives up
// after about a minute), without under the deferred list. A row that
// cannot be read for any other reason ends the program.
reversal read_stock(deletion& d, const opdet_row& line, stock_row& stock) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse), field_text(line.product));
    d.failed_key = std::string(rtrim(key));
    if (d.deferred) {
        if (ARead(d.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) < 0) stock_error_end(errcode);
        return reversal::done;
    }
    const int status = oi_stock_read_waiting(d.stock, key, stock, nullptr);
    if (status == LOCKED) return reversal::locked;
    if (status < 0) stock_error_end(status);
    return reversal::done;
}

void log_demand(deletion& d, const line_plan& p, stock_row& stock, double change, int dp) {
    const std::string due = text_of(d.header.date_required);
    op_demand_change_prompt(line_key_of(p.line).c_str(), d.stock, stock, st_settings().stock_period, 0,
                            d.demand_update, change, dp, ' ', due.c_str(), 0, d.period_dates, 0);
}

// How a line's movement is undone: the kind of the movement and the
// message key of its narrative. An invoice line took stock out ('V') and
// a credit note's line brought it in ('R'); a line of negative quantity
// moved it the other way.
struct undo_movement {
    char kind;
    const char* narrative;
};

// Stock back in at the line's cost: an invoice line's sale reversed ('V',
// "sale_reverse"), or a negative credit-note line's issue returned ('R',
// "customer_return").
reversal receive_back(deletion& d, const line_plan& p, stock_row& stock, double qty, int dp, undo_movement how) {
    const opdet_row& line = p.line;
    const ophead_row& h = d.header;
    const bool cost_types = using_project("DA0398", 0) && !using_project("DA0432", 0);
    const std::string letters = key_value("OPCOSBRK");
    stock_movement move;
    move.value = cost_types ? cost_by_cost_type(&stock, letters.c_str(), ' ') : to_local(d.r, line.unit_cost);
    op_scale_line(&stock, qty, &st_settings(), &move);
    if (using_project("DA0398", 0))
        OPStockHistoryCOS(&h, line.warehouse, "", nullptr, &stock, opc_cost_date(&h), "", 1, line.unit_cost,
                          move.cos);

    const bool batch_returns = syskey_yes("STBATCHRET", "00") != 0;
    const std::string date = text_of(h.date_despatched);
    const std::string credited = text_of(line.credited_order);
    const std::string description = text_of(h.address1);
    const std::string narrative = narrative_of(how.narrative);
    fifo_receipt_args args;
    args.receipt_date = date.c_str();
    args.source_ref = credited.c_str();
    std::snprintf(args.batch, sizeof args.batch, "%.14s", batch_returns ? line_key_of(line).c_str() : d.number.c_str());
    args.history_type = narrative.c_str();
    args.description = description.c_str();
    std::snprintf(args.bin, sizeof args.bin, "%.10s", stock.standard_bin);
    args.project = p.reservation;
    char mode[4] = "op";
    const double received = pellround(fifo_in(how.kind, mode, d.stock, stock, qty, args, move), dp, 0);
    if (args.error_flag || !dbi_intrans()) return reversal::failed;
    if (received == 0) return reversal::nothing_received;
    log_demand(d, p, stock, -received, dp);
    return reversal::done;
}

// Stock out again: a credit-note line's return issued again ('R',
// "credit_note_reverse"), or a negative invoice line's receipt issued
// ('V', "sale"). What the stock no longer holds is not issued; the clerk
// is told and the deletion goes on.
reversal issue_again(deletion& d, const line_plan& p, stock_row& stock, double qty, int dp, undo_movement how) {
    const opdet_row& line = p.line;
    const ophead_row& h = d.header;
    stock_movement move;
    if (using_project("DA0398", 0))
        OPStockHistoryCOS(&h, line.warehouse, "", nullptr, &stock, opc_cost_date(&h), "", 1, line.unit_cost,
                          move.cos);
    const std::string date = text_of(h.date_despatched);
    const std::string account = text_of(h.customer);
    const std::string description = text_of(h.address1);
    const std::string narrative = narrative_of(how.narrative);
    const std::string key = line_key_of(line);
    const std::string project = oi_detpr_text(key.c_str());
    char mode[4] = "op";
    char memo_text[16] = {};
    std::snprintf(memo_text, sizeof memo_text, "%.9s", text_of(h.date_entered).c_str());
    int failure = 0;
    const double issued = pellround(fifo_issue(how.kind, mode, d.stock, stock, qty, date.c_str(), account.c_str(),
                                               key.c_str(), narrative.c_str(), description.c_str(), "", memo_text,
                                               "", &failure, project.c_str(), move),
                                    dp, 0);
    if (failure || !dbi_intrans()) return reversal::failed;
    // The queue's issue tells the clerk of a shortfall itself; under the
    // deferred list it does not.
    if (d.deferred && issued < qty) fifo_warn_reduced(stock, issued, qty);
    log_demand(d, p, stock, issued, dp);
    return reversal::done;
}

reversal reverse_line(deletion& d, const line_plan& p) {
    stock_row stock{};
    if (const reversal read = read_stock(d, p.line, stock); read != reversal::done) return read;
    const int dp = quantity_decimals(stock);
    const double qty = pellround(p.line.despatched_qty, dp, 0);
    reversal result = reversal::done;
    if (qty != 0) {
        const bool is_credit = credit(d.r.s.mode);
        const char kind = is_credit ? 'R' : 'V';
        // The line's own movement took stock out (an invoice line, a
        // negative credit-note line) or brought it in; its undoing moves
        // the quantity back the other way.
        const bool took_out = is_credit ? qty < 0 : qty > 0;
        const double moved = qty < 0 ? -qty : qty;
        if (took_out)
            result = receive_back(d, p, stock, moved, dp, {kind, is_credit ? "customer_return" : "sale_reverse"});
        else
            result = issue_again(d, p, stock, moved, dp, {kind, is_credit ? "credit_note_reverse" : "sale"});
    }
    if (result == reversal::done) dbi_unlock(d.stock, 0);
    return result;
}

// The charge repository rows of an entity (a line key, or the number and
// "~~~~" for the document's own): -1 after a failed erase.
int charges_delete(const std::string& entity) {
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    const int status = CGRepDeleteMatching('Y', classes, CHARGE_ENTITY, entity.c_str());
    CGListFree(classes);
    return status < 0 ? -1 : 0;
}

// The line's rows: the line with its extension rows (unless only marked),
// its discount and charge rows, legal-paper and EC rows, the fixed-asset
// work rows of an invoice line and its texts. 0, or the failed status.
int erase_line(deletion& d, const line_plan& p) {
    const std::string key = line_key_of(p.line);
    if (!d.mark_only) {
        if (!opdet_erase(d.r.line, d.number.c_str(), opdet_line_number(p.line))) return errcode < 0 ? errcode : DBI_ERROR;
        if (IsProjectInstalled(514)) {
            if (opdsc_delete_discounts(key.c_str(), 0) < 0) return errcode < 0 ? errcode : DBI_ERROR;
            if (charges_delete(key) < 0) return errcode < 0 ? errcode : DBI_ERROR;
        }
        lp_record_erase(1, key.c_str(), LEGAL_LINE);
        opord_ec_record_delete(key.c_str(), EC_LINE);
    }
    if (IsProjectInstalled(476) && !credit(d.r.s.mode)) {
        const int status = asset_rows ? asset_rows(key.c_str()) : opord_line_asset_rows_delete(key.c_str());
        if (status < 0) return status;
    }
    if (IsProjectInstalled(720)) {
        const int status = xtext_delete_line(key.c_str());
        if (status < 0 && status != MISSING) return status;
    }
    return 0;
}

// The header: marked '9' and rewritten, or erased with what hangs on it.
// 0, or the failed status.
int delete_header(deletion& d) {
    dord_run& r = d.r;
    ophead_row& h = d.header;
    if (credit(r.s.mode)) {
        if (acn_unlink_orders(d.header_x) < 0) return errcode < 0 ? errcode : DBI_ERROR;
    } else if (!text_of(d.header_x.from_acn).empty()) {
        if (acn_clear_link(d.header_x) < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    if (d.mark_only) {
        h.status[0] = '9';
        if (!ophead_rewrite(r.header, h, d.header_x)) return errcode < 0 ? errcode : DBI_ERROR;
        lp_record_write(LP_WRITE_REWRITE, 1, &r.d.legal, LEGAL_HEADER);
        audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
        audit_sop_delete(0, OPHEAD_FILE);
        return 0;
    }
    if (!ophead_erase(r.header, d.number.c_str())) return errcode < 0 ? errcode : DBI_ERROR;
    lp_record_erase(1, d.key.c_str(), LEGAL_HEADER);
    audit_sop_delete(0, OPHEAD_FILE);
    if (IsProjectInstalled(514)) {
        char entity[LINE_KEY_CHARS + 1];
        std::snprintf(entity, sizeof entity, "%-10.10s~~~~", d.number.c_str());
        if (charges_delete(entity) < 0) return errcode < 0 ? errcode : DBI_ERROR;
        if (using_da0514_da0864() && opdsc_delete_discounts(d.key.c_str(), 1) < 0)
            return errcode < 0 ? errcode : DBI_ERROR;
    }
    if (IsProjectInstalled(418)) aus_head_tax(&h, d.key.c_str(), AUS_DELETE, "", 0, "");
    opord_ec_record_delete(d.number.c_str(), EC_DOCUMENT);
    if (cm_installed()) {
        oplttrm_file(1, 1);
        const int status = oplttrm_delete_all(d.key.c_str());
        oplttrm_file(2, 0);
        if (status < 0) return errcode < 0 ? errcode : DBI_ERROR;
    }
    if (IsProjectInstalled(720)) {
        const int status = xtext_delete_invoice_header(d.key.c_str());
        if (status < 0 && status != MISSING) return status;
    }
    return 0;
}

// The lines of the document in line order; false (errcode the status)
// when they cannot be read to the end.
bool read_lines(deletion& d) {
    opdet_row line{};
    opdet_x x{};
    for (int after = 0; opdet_next(d.r.line, d.number.c_str(), after, line, x); after = opdet_line_number(line)) {
        line_plan p;
        p.line = line;
        p.x = x;
        d.lines.push_back(p);
    }
    return errcode == ENDFILE || errcode == MISSING || errcode >= 0;
}

// Which lines give their stock back: product lines, not by value, of a
// document whose lines moved stock; of a linked document only the lines
// that moved it when they were entered.
void plan_reversals(deletion& d) {
    const int mode = d.r.s.mode;
    if (!lines_move_stock(mode)) return;
    const bool coded = (IsProjectInstalled(611) || switch_on("using_da0263")) && linked(d.r);
    for (line_plan& p : d.lines) {
        p.reverse = p.line.line_type[0] == 'P' && !value_only(p.line);
        if (coded && p.x.update_stk[0] == 'n') p.reverse = false;
    }
}

// The questions of the reversal, all before the first change: for an
// invoice line whose quantity a project had reserved, whether it returns
// to the reservation (F9) or to free stock (F1).
void ask_reservations(deletion& d) {
    if (credit(d.r.s.mode) || !using_pr_da0558()) return;
    for (line_plan& p : d.lines) {
        if (!p.reverse) continue;
        const std::string project(oi_detpr_text(line_key_of(p.line).c_str()));
        if (project.empty()) continue;
        if (poplist_keys({fmsg("return_to_res", project)}, {1, 9}) == 9)
            std::snprintf(p.reservation, sizeof p.reservation, "%s", project.c_str());
    }
}

// The deletion's log line on the system log form.
void log_deletion(const std::string& number) {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("deleted", "deleted_order", number, "deleted_date", std::string(sysdate));
    endprint("sys_form");
    sysclose();
}

// The work of the transaction: every line, then the header, the balance.
// 0 when all was done; otherwise what stopped it, for the clerk.
struct stop {
    const char* message = nullptr;
    std::string argument;
    int status = 0;
};

stop delete_all(deletion& d) {
    dord_run& r = d.r;
    if (!ophead_read(r.header, d.number.c_str(), 1, d.header, d.header_x))
        return {"delete_failed", d.number, errcode < 0 ? errcode : DBI_ERROR};
    if (d.deferred) updlist_create();
    for (const line_plan& p : d.lines) {
        if (p.reverse) {
            switch (reverse_line(d, p)) {
                case reversal::done: break;
                case reversal::locked: return {"delete_stock_held", d.failed_key, LOCKED};
                case reversal::nothing_received: return {"must_ent_bin", d.failed_key, 0};
                case reversal::failed: return {"delete_failed", d.failed_key, errcode < 0 ? errcode : DBI_ERROR};
            }
        }
        if (const int status = erase_line(d, p); status < 0) return {"delete_failed", line_key_of(p.line), status};
    }
    if (d.deferred) {
        // The receipts and issues change quantities in stock: they are
        // applied with the issues' apply, which carries them.
        const int applied = updlist_apply_issues(0);
        updlist_free();
        if (applied == UPDLIST_LOCKED) return {"delete_stock_held", d.failed_key, LOCKED};
        if (applied != 0) return {"delete_failed", d.number, applied < 0 ? applied : DBI_ERROR};
    }
    if (const int status = delete_header(d); status < 0) return {"delete_failed", d.number, status};
    if (r.d.value_before != 0) {
        slcust_row buffer{};
        int first = 0;
        const int status = oi_customer_balance_direct(&d.header, &buffer, r.customer, credit(r.s.mode) ? 1 : 0, &first,
                                                      0.0, r.d.value_before, r.s.stat_order ? 1 : 0);
        if (status < 0 && status != MISSING) return {"delete_failed", text_of(d.header.customer), status};
    }
    return {};
}

// The deletion's one transaction, committed whole, or rolled back with
// what stopped it. A receipt that gave the transaction back to ask its
// clerk the details of its layer (fifo_details_ahead) has the deletion run
// again from its start, where that receipt takes the answer: the clerk
// answers with none of the deletion's writes held.
stop delete_committed(deletion& d, fifo_details_ahead& ahead) {
    for (;;) {
        dbi_transaction txn;
        stop stopped = txn.status() < 0 ? stop{"delete_failed", d.number, txn.status()} : delete_all(d);
        if (ahead.gave_back()) {
            txn.abort();
            if (d.deferred) updlist_free();
            if (d.stock >= 0) dbi_unlock(d.stock, 0);
            continue;
        }
        if (!stopped.message && txn.commit() < 0)
            stopped = {"delete_failed", d.number, errcode < 0 ? errcode : DBI_ERROR};
        if (stopped.message) txn.abort();
        return stopped;
    }
}

}  // namespace

void dord_set_asset_rows_delete(dord_asset_rows_fn fn) {
    hook_note("dord_set_asset_rows_delete", fn != nullptr);
    asset_rows = fn;
}

bool dord_delete_empty(dord_run& r) {
    const std::string number(rtrim(std::string(r.d.number, 10)));
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    deletion d(r, number, key, false, false);
    dbi_transaction txn;
    stop stopped = txn.status() < 0 ? stop{"delete_failed", d.number, txn.status()} : delete_all(d);
    if (!stopped.message && txn.commit() < 0) stopped = {"delete_failed", d.number, errcode < 0 ? errcode : DBI_ERROR};
    dbi_unlock(r.header, 0);
    if (stopped.message) {
        txn.abort();
        const app_context_scope texts("op", "invoice_delete", 10);
        fpopmsg(stopped.message, d.number, stopped.argument, std::to_string(stopped.status));
        return false;
    }
    r.d.value_before = 0;
    log_deletion(d.number);
    fpopmsg("doc_no_lines", d.number);
    return true;
}

bool dord_delete(dord_run& r) {
    const std::string number(rtrim(std::string(r.d.number, 10)));
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
    deletion d(r, number, key, key_value("OPMARKDEL") == "YES", using_da0651() != 0);
    if (!read_lines(d)) {
        fpopmsg("order_error", std::to_string(errcode));
        return false;
    }
    plan_reversals(d);

    // The questions, before anything changes.
    if (!confdel(r.header, 0, d.number)) return false;
    if (!credit(r.s.mode)) d.demand_update = op_demand_change_ask(key_value("OPINDEMAND")[0]);
    ask_reservations(d);

    bool stock_moves = false;
    for (const line_plan& p : d.lines) stock_moves = stock_moves || p.reverse;
    if (stock_moves) {
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
        op_load_period_dates(d.period_dates);
        d.stock = FileOpen(STOCK_FILE, 1);
        if (d.stock < 0) {
            fpopmsg("file_open_failed", "stock.m");
            return false;
        }
    }
    header(fmsg("title"), DORD_VERSION, fmsg("delete_in_progress"));
    flushscr();

    // The details a later line's receipt asks are asked with the
    // transaction given back, and the deletion then runs again whole.
    fifo_details_ahead ahead(static_cast<int>(d.lines.size()));
    const stop stopped = delete_committed(d, ahead);
    if (stopped.message) {
        if (d.deferred) updlist_free();
        if (d.stock >= 0) dbi_unlock(d.stock, 0);
        header(fmsg("title"), DORD_VERSION);
        // The texts of a deletion given up are its own: the same keys mean
        // a try again elsewhere in this program.
        const app_context_scope texts("op", "invoice_delete", 10);
        if (std::strcmp(stopped.message, "delete_failed") == 0)
            fpopmsg(stopped.message, d.number, stopped.argument, std::to_string(stopped.status));
        else
            fpopmsg(stopped.message, stopped.argument);
        return false;
    }
    dbi_unlock(r.header, 0);
    log_deletion(d.number);
    header(fmsg("title"), DORD_VERSION);
    return true;
}
