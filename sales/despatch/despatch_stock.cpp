// The stock issue and costing of despatched lines and the despatch of
// every line of an order: what leaves the stock queue when an order line
// is confirmed as despatched, what the line is then worth and what it
// cost. Each despatched line is one short transaction.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/orders/last_prices/last_prices.h"
#include "common/orders/line_codes/line_codes.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/orders/sales_tables/sales_tables.h"
#include "common/purchasing/receipt_helpers/receipt_helpers.h"
#include "common/stock/stock_issue/stock_issue.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/stock/units/units.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/env.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/ways_given.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/giving_way.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/despatch/despatch_assets.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch/despatch_lines.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// The runs without a user, and bulk confirmation, whose clerk watches a
// progress screen over many orders: no pop-up, no wait for ever.
bool unattended(const opdent_line_run& run) {
    return run.mode == OPDENT_MODE_UNATTENDED || run.mode == OPDENT_MODE_ASCII || run.mode == OPDENT_MODE_BULK;
}

// A line's text field as a string without trailing blanks.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

// A decimals digit of a row ("" or blank: the default).
int digit_or(const char* field, int fallback) {
    return field[0] >= '0' && field[0] <= '9' ? field[0] - '0' : fallback;
}

std::string qty_text(double qty, int dp) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*f", dp, qty);
    return text;
}

std::string line_key(const opdet_row& line) { return std::string(field_text(line.line_key, 14)); }

// The contract billing kind of a line (its extension's first character);
// blank without contract billing.
char line_contract_kind(const opdent_line_run& run, const opdet_row& line) {
    if (!using_rb()) return ' ';
    const errcode_kept kept;
    const std::string key = line_key(line);
    opdet_row again{};
    opdet_x x{};
    if (!opdet_read(run.line_handle, key.substr(0, 10).c_str(), std::atoi(key.substr(10, 4).c_str()), 0, again, x))
        return ' ';
    return x.contracted[0];
}

std::string line_stock_key(const opdet_row& line) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
    return key;
}

// Reports made while a line's transaction is open wait for its end: a
// clerk answering a pop-up must never hold the line's rows, nor the
// store's writer, meanwhile.
struct deferred_report {
    std::string key;
    std::vector<std::string> args;
};
std::vector<deferred_report> deferred_reports;
bool deferring = false;

// Holds back the reports of its scope and shows them when it ends.
struct reports_deferred {
    reports_deferred() { deferring = true; }
    ~reports_deferred() {
        deferring = false;
        for (const deferred_report& r : deferred_reports) fpopmsg_list(r.key, r.args);
        deferred_reports.clear();
    }
    reports_deferred(const reports_deferred&) = delete;
    reports_deferred& operator=(const reports_deferred&) = delete;
};

// A report to the clerk (held back while deferring, else until no write
// of this process is open) or, in a run without one, to the run log.
template <class... A>
void report(const opdent_line_run& run, const char* key, const A&... args) {
    if (unattended(run))
        runlog_write(fmsg(key, args...));
    else if (deferring)
        deferred_reports.push_back({key, {msg_arg(args)...}});
    else
        fpopmsg_after_end(key, {msg_arg(args)...});
}

// Reads the stock record of the line with lock into stock. At a terminal
// the pop-up "stock_locked" paces the tries while another user holds it;
// a run without a user tries about a minute, a second apart, then writes
// "stock_locked" with the key to the run log. The read's status.
int read_stock_locked(const opdent_line_run& run, const std::string& key, stock_row& stock) {
    char buffer[RECORD_KEY_MAX + 1];
    std::snprintf(buffer, sizeof buffer, "%s", key.c_str());
    row_lock_policy policy;
    if (!unattended(run)) {
        policy.popup = "stock_locked";
        policy.popup_text = buffer;
        policy.clerk_waits = true;
    }
    policy.give_up = [&key] { runlog_write(fmsg("stock_locked", key)); };
    return wait_for_row_lock(
        [&] { return ARead(run.stock_handle, DBI_EQUAL, buffer, 1, 1, &stock, sizeof stock); }, policy);
}

// Reads the line of key with lock into line and x, waiting as for a stock
// record. The read's status.
int read_line_locked(const opdent_line_run& run, const std::string& key, opdet_row& line, opdet_x& x) {
    const std::string order = key.substr(0, 10);
    const int number = std::atoi(key.substr(10).c_str());
    row_lock_policy policy;
    if (!unattended(run)) {
        policy.popup = "line_locked";
        policy.popup_text = key.c_str();
        policy.clerk_waits = true;
    }
    policy.give_up = [&key] { runlog_write(fmsg("line_locked", key)); };
    return wait_for_row_lock(
        [&] {
            opdet_read(run.line_handle, order.c_str(), number, 1, line, x);
            return errcode;
        },
        policy);
}

// The automatic (true) or manual batch choice of an issue at a terminal:
// for the whole order once ("confirm_line" with the order number), on the
// line screen for every line ("over_despatched" when more than allocated
// goes, else "confirm_line" with the stock key). F9 chooses the automatic
// issue, F8 the clerk's choice of batches.
bool ask_batch_choice(opdent_line_run& run, const opdet_row& line, double qty, const std::string& key) {
    if (run.whole_order) {
        if (run.batch_asked) return run.batch_auto;
        allowkey({8, 9, 0});
        const int k = poplist({fmsg("confirm_line", rtrim(text_of(line.line_key).substr(0, 10)))});
        allowkey({0});
        run.batch_asked = true;
        run.batch_auto = k != 8;
        return run.batch_auto;
    }
    allowkey({8, 9, 0});
    // The stock key without the blanks that pad its product.
    const std::string shown(rtrim(key));
    int k;
    if (qty > line.allocated_qty)
        k = poplist({fmsg("over_despatched", shown), fmsg("auto_manual_despatch")});
    else
        k = poplist({fmsg("confirm_line", shown)});
    allowkey({0});
    return k != 8;
}

// The costs of a stock record that an issue values stock at: standard
// (with its labour, overhead, material and outwork), current (with labour,
// overhead and outwork) and expected.
struct stock_costs {
    double standard = 0;
    double current = 0;
    double expected = 0;
    double standard_parts[4] = {};
    double current_parts[3] = {};
};

stock_costs stock_costs_of(const stock_row& s) {
    return stock_costs{s.standard_cost,
                       s.current_cost,
                       s.expected_cost,
                       {s.standard_labour, s.standard_ohead, s.std_mat_cost, s.standard_subcon},
                       {s.current_labour, s.current_overhead, s.current_subcontrac}};
}

void stock_costs_set(stock_row& s, const stock_costs& c) {
    s.standard_cost = c.standard;
    s.current_cost = c.current;
    s.expected_cost = c.expected;
    s.standard_labour = c.standard_parts[0];
    s.standard_ohead = c.standard_parts[1];
    s.std_mat_cost = c.standard_parts[2];
    s.standard_subcon = c.standard_parts[3];
    s.current_labour = c.current_parts[0];
    s.current_overhead = c.current_parts[1];
    s.current_subcontrac = c.current_parts[2];
}

// The automatic or manual batch choice is the clerk's: with a stock queue,
// never in the runs without a user.
bool batch_choice_asked(const opdent_line_run& run) {
    return run.lifo_fifo && !unattended(run);
}

// Rewrites the stock record held by the issue; false after the report.
bool stock_rewrite(const opdent_line_run& run, const stock_row& stock) {
    if (ARewrite(run.stock_handle, &stock, sizeof stock, 0) >= 0) return true;
    report(run, "stock_rewrite_failed", stock_row_key(stock), errcode);
    return false;
}

}  // namespace

void opdent_line_settings_load(opdent_line_run& run) {
    const int kept = errcode;
    run.qty_dp = syskey_int("STQTYDEC", "01");
    run.value_dp = syskey_int("STVALDEC", "01");
    run.stock_installed = syskey_yes("ST_INSTAL", "00") != 0;
    const char* lifo_key = syskey_get("STLIFOFIFO", "00");
    const std::string lifo(rtrim(std::string_view(lifo_key ? lifo_key : "")));
    run.lifo_fifo = lifo == "LIFO" || lifo == "FIFO";
    run.unit_mode = OPDENT_UNITS_NONE;
    if (run.stock_installed && syskey_exists("OPMULTUNIT")) {
        const char* v = syskey_get("OPMULTUNIT", "00");
        const std::string units(rtrim(std::string_view(v ? v : "")));
        if (units == "SELL")
            run.unit_mode = OPDENT_UNITS_SELL;
        else if (units == "MULTIPLE" || units == "YES")
            run.unit_mode = OPDENT_UNITS_MULTIPLE;
    }
    run.weighted_cost = syskey_yes("OPWTCOST", "00") != 0;
    run.back_order_limit = syskey_yes("OPBACKORD", "00") != 0;
    run.amend_cost = syskey_yes("OPAMENDCST", "00") != 0;
    run.over_confirm = syskey_yes("OPALLCONF", "00") != 0;
    run.despatch_add = syskey_yes("OPDESPADD", "00") != 0;
    const char* brk = syskey_get("OPCOSBRK", "00");
    std::snprintf(run.cost_break, sizeof run.cost_break, "%s", brk ? brk : "");
    st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr);
    errcode = kept;
}

double opdent_issue_line(opdent_line_run& run, opdet_row& line, double qty, bool on_screen, stock_movement& move) {
    const std::string key = line_stock_key(line);
    stock_row stock{};
    const int status = read_stock_locked(run, key, stock);
    if (status == LOCKED) return -1;
    if (status < 0) {
        // Any other failure to read the stock record ends the run: the
        // line's transaction is given back by the end of the program.
        opdent_fatal("stock_error", std::to_string(status).c_str());
    }
    const int dp = digit_or(stock.number_of_dp, run.qty_dp);
    qty = pellround(qty, dp);
    run.last_asked = qty;

    // The batch choice: automatic or the clerk's, asked only at a terminal.
    stock_settings& ss = st_settings();
    // A run without a user never shows a pop-up, the issue's own included.
    ss.run_mode = unattended(run) ? 2 : 0;
    const char kept_choice = stock.traceability[0];
    bool choice_changed = false;
    if (batch_choice_asked(run) && qty > 0) {
        const bool automatic = run.batch_choice >= 0 ? run.batch_choice == 1 : ask_batch_choice(run, line, qty, key);
        if (automatic && stock.traceability[0] != 'N') {
            stock.traceability[0] = 'N';
            choice_changed = true;
        }
    }

    // More than allocated from the line screen: the product's allocation
    // grows by the excess for the issue to take it down again.
    double raised = 0;
    if (on_screen && qty > pellround(line.allocated_qty, dp)) {
        raised = qty - pellround(line.allocated_qty, dp);
        if (alloc_diag_on()) alloc_diag_write(stock, "opdent", "despatch_confirm", 2, 0, stock.allocated_qty, raised);
        fifo_alloc_adjust = raised;
    }

    if (run.back_order_limit && !run.lifo_fifo && pellround(stock.units - qty, dp) <= 0)
        qty = stock.units > 0 ? pellround(stock.units, dp) : 0;

    double issued = 0;
    if (qty != 0) {
        // With OPAMENDCST the stock leaves at the line's own cost: every
        // cost the issue may value it at (by the stock's cost type) is the
        // line's for the issue, and put back after it.
        const bool amend = run.amend_cost && !run.lifo_fifo;
        const stock_costs kept = stock_costs_of(stock);
        if (amend) stock_costs_set(stock, stock_costs{line.unit_cost, line.unit_cost, line.unit_cost, {}, {}});
        char mode[4] = "op";
        char memo[16];
        std::snprintf(memo, sizeof memo, "%010ld", run.memo_number);
        char entry_date[16];
        std::snprintf(entry_date, sizeof entry_date, "%s", std::string(field_text(run.header->date_entered, 8)).c_str());
        const std::string sale = fmsg("sale").substr(0, 4);
        std::string narrative(rtrim(std::string_view(run.narrative)));
        if (narrative.empty()) narrative = text_of(run.header->address1);
        const std::string lkey = line_key(line);
        const std::string project = oi_detpr_text(lkey.c_str());
        const std::string despatch_date(field_text(run.header->date_despatched, 8));
        const std::string customer(field_text(run.header->customer, 8));
        int failure = 0;
        const unsigned long ways = dbi_ways_given();
        issued = fifo_issue('S', mode, run.stock_handle, stock, qty, despatch_date.c_str(), customer.c_str(),
                            lkey.c_str(), sale.c_str(), narrative.c_str(), memo, entry_date, run.move_time, &failure,
                            project.c_str(), move);
        fifo_alloc_adjust = 0;
        if (issued <= 0 && dbi_ways_given() != ways) {
            // The store gave way to another writer: the line's try is taken
            // back and run again, nothing told.
            errcode = LOCKED;
            return -1;
        }
        if (issued <= 0 && errcode < 0 && errcode != MISSING && errcode != ENDFILE) {
            // A write of the issue failed: the line is not despatched.
            report(run, "stock_issue_failed", key, errcode);
            return -1;
        }
        // A bundle component goes in full or not at all.
        if (!rtrim(field_text(line.bundle_link, 5)).empty() && pellround(issued, dp) < qty) {
            report(run, "must_fully_despatch", key);
            return -1;
        }
        if (amend) {
            stock_costs_set(stock, kept);
            if (!stock_rewrite(run, stock)) return -1;
        }
        // The serials that left go into the line's asset templates; under
        // contract billing not for the lines its equipment build takes.
        const char contract_kind = line_contract_kind(run, line);
        if (using_project("DA0476", 0) && issued > 0 && contract_kind != 'E' && contract_kind != 'S') {
            const int status = opdent_asset_template_serials(*run.header, lkey.c_str(), stock);
            if (status < 0) {
                report(run, "template_write_failed", key, status);
                errcode = status;
                return -1;
            }
        }
    } else {
        fifo_alloc_adjust = 0;
    }

    if (choice_changed) {
        stock.traceability[0] = kept_choice;
        if (!stock_rewrite(run, stock)) return -1;
    }
    // An over-despatch that issued less than asked gives back what it
    // raised beyond what was issued.
    if (raised > 0) {
        const double allocated = pellround(line.allocated_qty, dp);
        const double back = qty - (issued > allocated ? issued : allocated);
        if (back > 0) {
            if (alloc_diag_on()) alloc_diag_write(stock, "opdent", "despatch_confirm", 3, 0, stock.allocated_qty, back);
            stock.allocated_qty = pellround(stock.allocated_qty - back, dp);
            if (stock.allocated_qty < 0) stock.allocated_qty = 0;
            if (alloc_diag_on()) alloc_diag_write(stock, "opdent", "despatch_confirm", 4, 0, stock.allocated_qty, 0);
            if (!stock_rewrite(run, stock)) return -1;
        }
    }
    // The ASCII run holds its stock records itself.
    if (run.mode != OPDENT_MODE_ASCII) dbi_unlock(run.stock_handle, 0);

    run.last_issued = issued;
    if (pellround(issued, dp) < pellround(qty, dp)) {
        if (run.mode == OPDENT_MODE_ASCII)
            runlog_write(fmsg("not_enough_stock_a", key));
        else
            report(run, "not_enough_stock", key, qty_text(issued, dp));
    }

    if (issued == 0) {
        if (!run.amend_cost) line.unit_cost = 0;
        return 0;
    }

    // The unit cost of the line in stock units.
    double base = run.weighted_cost ? stock.standard_cost : opdord_cost_components(run.cost_break, move) / issued;
    if (!std::isfinite(base)) base = 0;
    const bool foreign = run.currency[0] && run.currency[0] != ' ';
    if (!run.amend_cost) {
        if (foreign) {
            const double rate = run.rate == 0 ? 1 : run.rate;
            base = run.rate_operator == '/' ? base * rate : base / rate;
        }
        line.unit_cost = pellround(base, run.value_dp);
    }
    if (foreign && !run.amend_cost)
        oi_line_key_set_qty(run.rate, run.rate_operator, 9, reinterpret_cast<char*>(&line) + offsetof(opdet_row, rate_code));
    line_margin_percent(&line, run.order_dp, nullptr, nullptr);
    return issued;
}

int opdent_batch_choice(opdent_line_run& run, const opdet_row& line, double qty) {
    if (!batch_choice_asked(run) || !run.stock_installed || line.line_type[0] != 'P' || !(qty > 0)) return -1;
    return ask_batch_choice(run, line, qty, line_stock_key(line)) ? 1 : 0;
}

namespace {

// The legal-paper rows of order lines: record type 9, in the handle slot
// 2 where the program opens the legal-paper tables (selector 1).
constexpr int LEGAL_LINE_ROW = 9;
constexpr int LEGAL_SLOT = 1;

// How one line is despatched.
struct line_despatch_how {
    bool on_screen = false;      // confirmed on the line screen
    bool basis_ordered = false;  // 'D' when the ordered quantity went (else the allocated)
    bool value_zero = true;      // value and tax also for a quantity of 0
};

// The line's quantity decimals: its own, else STQTYDEC.
int line_stock_dp(const opdent_line_run& run, const opdet_row& line) { return digit_or(line.stock_qty_decs, run.qty_dp); }
int line_unit_dp(const opdent_line_run& run, const opdet_row& line) { return digit_or(line.sell_qty_decs, run.qty_dp); }

bool is_component(const opdet_row& line) { return !rtrim(field_text(line.bundle_link, 5)).empty(); }

// One try of the despatch of one line inside its transaction. The
// OPDENT_LINE_* result; LOCKED in errcode asks for another try.
int despatch_line_once(opdent_line_run& run, opdet_row& line, opdet_x& x, double qty, double line_qty,
                       const line_despatch_how& how) {
    // The batch choice is asked before the line's rows are taken.
    run.batch_choice = opdent_batch_choice(run, line, qty);
    struct choice_reset {
        opdent_line_run& run;
        ~choice_reset() { run.batch_choice = -1; }
    } reset{run};
    const reports_deferred reports;
    dbi_transaction transaction;
    const opdet_row before = line;
    const opdet_x before_x = x;
    // Every way back out of the try leaves the line as it was.
    const auto undo = [&] {
        line = before;
        x = before_x;
    };
    // The line is read again by its key with lock before anything of it is
    // written, so that a wait for it never holds what the issue wrote.
    const std::string key = line_key(line);
    {
        opdet_row stored{};
        opdet_x stored_x{};
        const int status = read_line_locked(run, key, stored, stored_x);
        if (status < 0) {
            const bool held = status == LOCKED;
            transaction.abort();
            if (!held) report(run, "line_rewrite_failed", key, status);
            errcode = status;
            return held ? OPDENT_LINE_PASSED : OPDENT_LINE_FAILED;
        }
    }
    const double old_net = line.net_value;
    const double old_gross = line.net_value + line.vat_amount + line.second_vat_amount;
    const int stock_dp = line_stock_dp(run, line);
    line.despatched_qty = qty;
    line.sell_despatched_qty = line_qty;

    const char type = line.line_type[0];
    if (run.stock_installed && type == 'P' && qty > 0) {
        stock_movement move;
        const double issued = opdent_issue_line(run, line, qty, how.on_screen, move);
        if (issued < 0) {
            const bool held = errcode == LOCKED;
            transaction.abort();
            undo();
            if (held) errcode = LOCKED;
            return held ? OPDENT_LINE_PASSED : OPDENT_LINE_FAILED;
        }
        if (pellround(issued, stock_dp) != pellround(qty, stock_dp)) {
            line.despatched_qty = issued;
            line.sell_despatched_qty =
                issued == 0 ? 0 : unit_qty_unapply(issued, line_unit_dp(run, line), line.unit_factor, line.unit_operator);
        }
        line.sell_unit_cost = unit_qty_apply3(line.unit_cost, run.value_dp, line.unit_factor, line.unit_operator);
    }

    // The despatch indicator.
    const double basis = how.basis_ordered ? line.ordered_qty : line.allocated_qty;
    if (pellround(basis, stock_dp) <= pellround(line.despatched_qty, stock_dp))
        line.line_state[0] = 'D';
    else if (line.despatched_qty > 0)
        line.line_state[0] = 'P';

    // The line's legal-paper row, where legal papers are in use: its tax
    // follows the invoiced quantity.
    opdetl_row legal_line{};
    const bool legal = run.legal_header && using_legal_paper_doc() &&
                       lp_record_read(LP_READ_EQUAL, LEGAL_SLOT, key.c_str(), 0, &legal_line, LEGAL_LINE_ROW) != 0;
    if (line.despatched_qty > 0 || how.value_zero) {
        if (line.despatched_qty > 0 && !is_component(line)) ++run.lines_despatched;
        if (run.legal_header) run.legal_header->qty_basis = lp_type_invoice(run.legal_header->qty_basis);
        if (legal) legal_line.qty_basis = lp_type_invoice(legal_line.qty_basis);
        order_tax_calc(&line.net_value, line.sell_despatched_qty, line.sell_net_price, &line, run.order_dp,
                       legal ? &legal_line : nullptr, run.legal_header, &x);
    }
    std::memcpy(line.pick_stamp, run.header->vehicle_reference, sizeof line.pick_stamp);

    // The line, held since the start, is rewritten.
    if (!opdet_rewrite(run.line_handle, line, x)) {
        const int failed = errcode;
        transaction.abort();
        undo();
        if (failed != LOCKED) report(run, "line_rewrite_failed", key, failed);
        errcode = failed;
        return OPDENT_LINE_FAILED;
    }
    if (using_project("DA0476", 0)) {
        const int status = opdent_update_asset_templates(line, run.currency, run.rate_operator, run.rate, *run.header);
        if (status < 0) {
            transaction.abort();
            undo();
            if (status != LOCKED) report(run, "template_write_failed", key, status);
            errcode = status;
            return status == LOCKED ? OPDENT_LINE_PASSED : OPDENT_LINE_FAILED;
        }
    }
    if (legal && !lp_record_write(LP_WRITE_REWRITE, LEGAL_SLOT, &legal_line, LEGAL_LINE_ROW)) {
        const int failed = errcode;
        transaction.abort();
        undo();
        report(run, "line_rewrite_failed", key, failed);
        errcode = failed;
        return OPDENT_LINE_FAILED;
    }
    if (line.despatched_qty > 0) {
        std::string header_row(reinterpret_cast<const char*>(run.header), sizeof(ophead_row));
        last_price_update(header_row.data(), reinterpret_cast<const char*>(&line));
    }
    if (transaction.commit() < 0) {
        const int failed = errcode;
        undo();
        if (failed != LOCKED) report(run, "line_rewrite_failed", key, failed);
        errcode = failed;
        return OPDENT_LINE_FAILED;
    }
    double legal_diff = 0;
    opdent_line_value_change(line, old_net, old_gross, run.net_value, run.gross_value, legal_diff, nullptr, &x);
    return OPDENT_LINE_DESPATCHED;
}

// The despatch of one line, run again from the start when the store gave
// way to another writer (a write or the commit answered LOCKED) while the
// line's try held rows that writer waited for.
int despatch_line(opdent_line_run& run, opdet_row& line, opdet_x& x, double qty, double line_qty,
                  const line_despatch_how& how) {
    int result = OPDENT_LINE_FAILED;
    // Inside a caller's transaction (a whole order of the bulk run) the
    // line's abort gave back all of it: trying the line again there cannot
    // write, so the line is passed as held and the caller tries the whole.
    const bool enclosed = dbi_intrans() != 0;
    int last = 0;
    const int status = work_giving_way([&] {
        const int despatched_before = run.lines_despatched;
        const unsigned long ways = dbi_ways_given();
        result = despatch_line_once(run, line, x, qty, line_qty, how);
        last = errcode;
        if (result == OPDENT_LINE_DESPATCHED) return 0;
        run.lines_despatched = despatched_before;
        // A try during which the store gave way failed for that alone.
        const bool given_way = dbi_ways_given() != ways;
        if (!given_way && result == OPDENT_LINE_PASSED) return 0;  // the wait for its rows gave up
        if (!given_way && last != LOCKED) return -1;
        if (enclosed) {
            result = OPDENT_LINE_PASSED;
            last = LOCKED;
            return ROW_GIVEN_WAY;
        }
        // The rows the try read with lock go back for the other writer.
        dbi_unlock(run.stock_handle, 0);
        dbi_unlock(run.line_handle, 0);
        return ROW_GIVEN_WAY;
    });
    errcode = last;
    if (status == ROW_GIVEN_WAY && !enclosed) {
        // Still given way after about a minute: the line is passed over as
        // held, and the clerk (or the run log) is told so.
        result = OPDENT_LINE_PASSED;
        report(run, "line_locked", line_key(line));
        errcode = LOCKED;
    }
    if (result == OPDENT_LINE_PASSED && errcode == LOCKED) ++run.lines_locked;
    return result;
}

// Copies the value of a system key into out (blank when missing).
void syskey_copy_text(const char* name, char* out, size_t size) {
    const char* value = syskey_get(name, "00");
    std::snprintf(out, size, "%s", value ? std::string(rtrim(std::string_view(value))).c_str() : "");
}

// The nominal validation context of the default accounts and the codes
// step, open for the run.
nl_valid_context& cos_nominal_context() {
    static nl_valid_context context{};
    return context;
}

opdent_bundle_fn bundle_despatch = nullptr;

}  // namespace

void opdent_set_bundle_despatch(opdent_bundle_fn fn) {
    hook_note("opdent_set_bundle_despatch", fn != nullptr);
    bundle_despatch = fn;
}

opdent_bundle_fn opdent_bundle_despatch() { return bundle_despatch; }

int opdent_despatch_line(opdent_line_run& run, opdet_row& line, opdet_x& line_x, double qty, double line_qty) {
    line_despatch_how how;
    how.on_screen = run.mode == OPDENT_MODE_INTERACTIVE && !run.whole_order;
    return despatch_line(run, line, line_x, qty, line_qty, how);
}

int opdent_despatch_all(opdent_line_run& run) {
    if (run.stock_handle >= 0) dbi_unlock(run.stock_handle, 0);
    if (using_da0526()) time_now_format(run.move_time);
    const std::string order(field_text(run.header->order_number, 10));
    int after = 0;
    int despatched = 0;
    bool failed = false;
    bool in_bundle = false;
    opdet_row line{};
    opdet_x x{};
    while (opdet_next(run.line_handle, order.c_str(), after, line, x)) {
        after = opdet_line_number(line);
        const char type = line.line_type[0];
        if (type == 'B' || type == 'b') {
            // The bundle services despatch the bundle with its components;
            // without them both are left for a later confirmation.
            in_bundle = true;
            if (line.line_state[0] == 'D' || line.line_state[0] == 'P') continue;
            if (!bundle_despatch) {
                report(run, "bundle_not_available", line_key(line));
                continue;
            }
            const int result = bundle_despatch(run, line, x, false);
            if (result > 0) despatched += result;
            if (result < 0) failed = true;
            continue;
        }
        if (is_component(line) && in_bundle) continue;
        in_bundle = false;
        if (type == 'C') continue;
        if (line.line_state[0] == 'D' || line.line_state[0] == 'P') continue;
        const double qty = pellround(line.allocated_qty, line_stock_dp(run, line));
        // A line with nothing allocated stays for a later despatch or the
        // back order.
        if (!(qty > 0)) continue;
        const double line_qty = pellround(line.sell_allocated_qty, line_unit_dp(run, line));
        line_despatch_how how;
        how.basis_ordered = run.mode == OPDENT_MODE_UNATTENDED || run.one_order;
        how.value_zero = false;
        const int result = despatch_line(run, line, x, qty, line_qty, how);
        if (result == OPDENT_LINE_DESPATCHED && line.despatched_qty > 0) ++despatched;
        if (result == OPDENT_LINE_FAILED) failed = true;
    }
    return failed ? -1 : despatched;
}

int opdent_load_cos_settings(service_add_context& context) {
    context = service_add_context{};
    context.cost_of_sales = syskey_yes("OPSERVCOS", "00") && syskey_yes("OPCOS", "00");
    if (context.cost_of_sales) {
        char path[512];
        buildpath(path, "OPFILESDD", "opcos.m");
        if (AOpen(path, nullptr, 1, &context.cos_handle, 1, 0) < 0) {
            op_files_create("opcos.m", path, 0, 0, 0);
            AOpen(path, nullptr, 1, &context.cos_handle, 1, 0);
        }
        syskey_copy_text("OPNLSTOCK", context.stock_account, sizeof context.stock_account);
        syskey_copy_text("OPNLCOST", context.cost_account, sizeof context.cost_account);
    }
    const char* post = syskey_get("OPSLPOST", "00");
    const std::string posting(rtrim(std::string_view(post ? post : "")));
    context.job_costing = posting != "YES" && posting != "DIRECT" && syskey_yes("JC_INSTAL", "00") &&
                          syskey_yes("SLJCPOST", "00");
    if (context.job_costing) {
        char path[512];
        buildpath(path, "JCFILESDD", "jcmast.m");
        if (AOpen(path, nullptr, 1, &context.jcmast_handle, 1, 0) < 0) context.jcmast_handle = -1;
        buildpath(path, "JCFILESDD", "jcexps.m");
        if (AOpen(path, nullptr, 1, &context.jcexps_handle, 1, 0) < 0) context.jcexps_handle = -1;
    }
    context.nominal_access = syskey_yes("OPNLACCESS", "00") != 0;
    syskey_copy_text("OPNLGDS", context.goods_account, sizeof context.goods_account);
    syskey_copy_text("OPNLSALES", context.sales_account, sizeof context.sales_account);

    if (!syskey_yes("NL_INSTAL", "00")) return 0;
    nl_valid_context& nl = cos_nominal_context();
    nl_open_files(-1, &nl, 0);
    struct account_check {
        char* code;
        const char* message;
        bool asked;
    };
    const account_check checks[] = {
        {context.sales_account, "opnlsales_invalid", true},
        {context.goods_account, "opnlgds_invalid", true},
        {context.stock_account, "opnlstock_invalid", context.cost_of_sales},
        {context.cost_account, "opnlcost_invalid", context.cost_of_sales},
    };
    for (const account_check& c : checks) {
        if (!c.asked) continue;
        char code[32];
        std::snprintf(code, sizeof code, "%s", c.code);
        char record[1192];
        if (nl_validate_code(code, record, &nl, nullptr) != NL_VALID) {
            fpopmsg(c.message, rtrim(std::string_view(c.code)));
            return -1;
        }
    }
    return 0;
}

bool opdent_service_nominal_step(service_add_context& context) {
    if (!context.line) return false;
    const bool nominal = syskey_yes("NL_INSTAL", "00") != 0;
    const int mode = !context.nominal_access ? 0 : context.codes_not_asked ? -2 : -1;
    const ophead_row* header = context.header;
    const std::string order_number = header ? std::string(field_text(header->order_number, 10)) : std::string();
    const std::string source_order = header ? std::string(field_text(header->source_order, 10)) : std::string();
    const int project_editable = syskey_yes("PR_INSTAL", "00") && using_pr_da0558() ? -1 : 0;
    const int answer = nljc_code_screen(
        sysdir_handle(0, 0), context.cos_handle, nominal ? -1 : 0, syskey_yes("OPCOS", "00") ? -1 : 0, mode,
        context.sales_account, context.goods_account, context.cost_account, context.stock_account, 0, context.line,
        context.line_x, &cos_nominal_context(), context.cost_of_sales ? -1 : 0, context.job_costing ? -1 : 0,
        context.jcmast_handle, context.jcexps_handle, order_number.c_str(), opdet_line_number(*context.line),
        source_order.c_str(), nullptr, project_editable, "");
    if (answer == 1) return true;
    // No codes screen was shown: without nominal access the line simply
    // takes the default codes; a line whose codes were only checked goes
    // on when they are valid (the screen is shown only for invalid ones,
    // and leaving it goes back).
    if (mode == 0) return true;
    if (mode == -2) {
        if (!nominal) return true;
        char code[32];
        std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(context.line->nominal_code1, 17))).c_str());
        char record[1192];
        return nl_validate_code(code, record, &cos_nominal_context(), nullptr) == NL_VALID;
    }
    return false;
}
