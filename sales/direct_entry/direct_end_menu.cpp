// The end menu of a direct document: confirm it for the invoice run,
// suspend it, have it numbered, printed and posted at once by the invoice
// engine, or print its ship note; each pass is one transaction.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/ledgers/vat_register/register_closing.h"
#include "common/orders/last_prices/last_prices.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/order_status/order_status.h"
#include "common/stock/labels/labels.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/base/numbers.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/despatch_print/despatch_print.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/invoice_run/invoice_run_program.h"
#include "sales/order_print_fields/order_print_fields.h"

namespace {

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }
bool reclaim(int mode) { return (mode & OPMODE_CREDIT_RECLAIM) != 0; }

const char* f10_key(int mode, bool reprint) {
    if (reclaim(mode)) return reprint ? "f10_reprint_reclaim" : "f10_print_reclaim";
    if (credit(mode)) return reprint ? "f10_reprint_crednote" : "f10_print_crednote";
    return reprint ? "f10_reprint_invoice" : "f10_print_invoice";
}

// Whether the ship-note indicator lets the document be invoiced: unless
// OPSHIPINV is YES the ship note must be printed or not wanted.
bool ship_note_allows(char flag) {
    if (std::string(rtrim(syskey_get("OPSHIPINV", "00"))) == "YES") return true;
    return flag == 'P' || flag == 'N' || flag == ' ' || flag == '\0';
}

// The pass's rewrite of the header with its audit row, inside txn; false
// after the pop-up of the failure (txn is then aborted).
bool rewrite(dord_run& r, dbi_transaction& txn) {
    dord_document& d = r.d;
    char key[OPHEAD_KEY_SIZE];
    std::snprintf(key, sizeof key, "%-10.10s", d.number);
    ophead_row held{};
    ophead_x held_x{};
    ophead_read(r.header, d.number, 1, held, held_x);
    int status = errcode;
    if (status >= 0) status = FileRewritex(OPHEAD_FILE, 1, r.header, &d.header, &d.x, key, sizeof d.header, sizeof d.x);
    if (status >= 0 && using_legal_paper_doc() && !lp_record_write(LP_WRITE_REWRITE, 1, &d.legal, LP_ORDER_HEAD))
        status = errcode < 0 ? errcode : DBI_ERROR;
    if (status >= 0) audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&d.header));
    if (status < 0 || errcode < 0) {
        const int failed = status < 0 ? status : errcode;
        txn.abort();
        fpopmsg("order_error", std::to_string(failed));
        return false;
    }
    return true;
}

// The first pass of the menu: a change of the document's value that its
// customer's outstanding orders do not hold yet (the steps after the
// lines move it with the value they store) moves onto them, taken off for
// a credit document, and the last prices of its lines are kept; nothing
// for a document that came to the menu invoiced. false when the balance
// could not be changed.
bool first_pass(dord_run& r, bool invoiced) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    // An invoiced document stands on the ledger, no longer on the
    // outstanding orders.
    if (invoiced) return true;
    if (pellround(h.net_total - d.value_before, 2) != 0 || d.customer_changed) {
        slcust_row buffer{};
        int first = 0;
        const int status = oi_customer_balance_direct(&h, &buffer, r.customer, credit(r.s.mode) ? 1 : 0, &first,
                                                      h.net_total, d.value_before, r.s.stat_order ? 1 : 0);
        if (status < 0 && status != MISSING) return false;
        d.value_before = h.net_total;
    }
    if (!last_price_enabled()) return true;
    const std::string number(rtrim(std::string(d.number, strnlen(d.number, 10))));
    for (int after = 0;;) {
        opdet_row line{};
        opdet_x x{};
        if (!opdet_next(r.line, number.c_str(), after, line, x)) break;
        last_price_update(reinterpret_cast<const char*>(&h), reinterpret_cast<const char*>(&line));
        after = opdet_line_number(line);
    }
    return true;
}

// The ship note of the document through the ship-note engine; with legal
// papers whose header names a second document, printed once more with
// its details. The header is read again afterwards: the engine numbers
// the note and marks it printed.
void ship_note(dord_run& r) {
    dord_document& d = r.d;
    const std::string number(rtrim(std::string(d.number, strnlen(d.number, 10))));
    ship_print_settings settings{};
    std::snprintf(settings.ship_department, sizeof settings.ship_department, "%.2s", d.header.shipping_department);
    // The engine rewrites the header in its own transaction.
    dbi_unlock(r.header, 0);
    lp_record_unlock(1, LP_ORDER_HEAD);
    {
        const app_context_scope printing("op", "op_pick_list", 10);
        spool_tickover("printing_shipnote");
        opdprint_note("", nullptr, r.header, r.line, nullptr, -1, number.c_str(), number.c_str(), ' ', "", -1,
                      OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, &settings);
        if (using_legal_paper_doc() && !rtrim(std::string(d.legal.transit_code2, strnlen(d.legal.transit_code2, sizeof d.legal.transit_code2))).empty()) {
            char key[OPHEAD_KEY_SIZE];
            std::snprintf(key, sizeof key, "%-10.10s", number.c_str());
            opheadl_row saved{};
            if (lp_order_save(key, &saved)) {
                opdprint_note("", nullptr, r.header, r.line, nullptr, -1, number.c_str(), number.c_str(), ' ', "", -1,
                              OPDPRINT_ONE_ORDER, OPDPRINT_SHIP_NOTE, &settings);
                lp_order_restore(key, &saved);
            }
        }
        spool_tickover_close();
    }
    setapp("op", "invoice_entry", 10);
    ophead_read(r.header, number.c_str(), 1, d.header, d.x);
}

// With project DA0659, before a document at status '7' is printed: the
// rate of its customer's print currency fixed on its header. False when
// that was refused (the menu is then left without a print).
bool spool_rate_fixed(dord_run& r) {
    dord_document& d = r.d;
    gettime();
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    const std::string type(rtrim(syskey_get("SLCURRTYPE", "00")));
    if (!op_fix_spool_rate(&d.header, nullptr, base.c_str(), type.c_str(), sysdate)) return false;
    // The rate went into the header's extension on file: the program's
    // copy takes it, so that the pass's rewrite keeps it.
    ophead_row stored{};
    if (ophead_read(r.header, d.number, 1, stored, d.x) != 1) return false;
    return true;
}

// With project DA0789, before a document at status '7' is printed: its
// effective date must fall in an open period of its VAT register and in
// sequence for invoices ("012") and, for a customer paying by bills of
// exchange, for bills ("005"). False withholds the print (the checks have
// told the clerk why).
bool effective_date_allows_print(dord_run& r) {
    dord_document& d = r.d;
    ophead_row stored{};
    if (ophead_read(r.header, d.number, 1, stored, d.x) == 1) d.header = stored;
    const ophead_row& h = d.header;
    constexpr int EFFECTIVE_DATE = 976;
    const char* at = reinterpret_cast<const char*>(&h) + EFFECTIVE_DATE;
    const std::string effective(rtrim(std::string(at, strnlen(at, 8))));
    // A document without an effective date has no sequence to keep.
    if (effective.empty()) return true;
    gettime();
    const std::string today(sysdate);
    const std::string vat_register(rtrim(std::string(d.x.vat_register, strnlen(d.x.vat_register, 3))));
    if (vat_register_closed(vat_register.c_str(), effective.c_str()) == -1) return false;
    if (!effdate_check_doc(effective.c_str(), today.c_str(), "012", -1)) return false;
    char category[8] = "";
    const std::string customer(rtrim(std::string(h.customer, strnlen(h.customer, 8))));
    if (cm_paycat_flagged(category, customer.c_str(), "AR") == -1 &&
        (!effdate_check_doc(effective.c_str(), today.c_str(), "005", -1) ||
         !effdate_check_order(effective.c_str(), "005")))
        return false;
    return true;
}

}  // namespace

dord_next dord_end_menu(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    const bool reprint_entry = r.s.instant && (h.status[0] == '8' || h.status[0] == 'C');
    const bool invoiced_at_entry = h.status[0] != '7';
    bool first = true;
    for (;;) {
        const char status = h.status[0];
        const bool consolidated = !rtrim(std::string(h.consolidated_invoice, 10)).empty();
        const bool f10 = r.s.instant && !(status == '8' && consolidated) &&
                         (status == '8' || status == 'C' || ship_note_allows(h.ship_note_flag[0]));
        const char ship = h.ship_note_flag[0];
        const bool f11 = !credit(r.s.mode) && status != 'C' && (ship == 'Y' || ship == 'P');
        keys_allow_only({1});
        if (status == '7') keys_allow_more({9});
        if (f10) keys_allow_more({10});
        if (f11) keys_allow_more({11});
        const bool f4 = dord_auto_invoice_offered(r);
        if (f4) keys_allow_more({4});
        keys_apply();
        fkeys(fnkey_prompt({status == '7' ? "f9_confirm" : "", f10 ? f10_key(r.s.mode, status != '7') : "",
                            f11 ? (ship == 'Y' ? "f11_print_shipnote" : "f11_reprint_shipnote") : "",
                            f4 ? "f4_auto_invoice" : "", status == '7' ? "f1_suspend" : "f1_continue"}));
        const int k = getkey();
        if (k == 4 && f4) {
            dord_auto_invoice(r);
            continue;
        }
        if (k != 1 && k != 9 && !(k == 10 && f10) && !(k == 11 && f11)) continue;
        // A print whose currency rate cannot be fixed is not made.
        bool print = k == 10;
        if (print && status == '7' && using_project("DA0659", 0)) print = spool_rate_fixed(r);

        // The pass: the hold, the header with its audit and, on the first
        // pass, the customer's balance and last prices commit together.
        const ophead_row kept = h;
        const double value_kept = d.value_before;
        dbi_transaction txn;
        if (status == '7' && k != 11) {
            h.hold[0] = k == 1 ? 'H' : ' ';
            h.hold[1] = '\0';
            if (!rewrite(r, txn)) {
                h = kept;
                continue;
            }
        }
        if (first && !first_pass(r, invoiced_at_entry)) {
            const int failed = errcode;
            txn.abort();
            h = kept;
            d.value_before = value_kept;
            fpopmsg("order_error", std::to_string(failed));
            continue;
        }
        dbi_unlock(r.header, 0);
        lp_record_unlock(1, LP_ORDER_HEAD);
        if (txn.commit() < 0) {
            fpopmsg("order_error", std::to_string(errcode));
            h = kept;
            d.value_before = value_kept;
            continue;
        }
        first = false;
        char line[96];
        std::snprintf(line, sizeof line, "Version: %-18.18s  order: %-s  %-s", DORD_VERSION,
                      std::string(rtrim(std::string(d.number, 10))).c_str(), std::string(1, h.status[0]).c_str());
        dord_log(line);
        {
            // The header stays this clerk's while the menu is on it.
            ophead_row held{};
            ophead_x held_x{};
            ophead_read(r.header, d.number, 1, held, held_x);
        }
        if (k == 11) {
            ship_note(r);
            continue;
        }
        if (print && status == '7' && using_project("DA0789", 0)) print = effective_date_allows_print(r);
        if (!print) break;

        // Print and post through the invoice engine.
        char batch[16];
        std::snprintf(batch, sizeof batch, "%s", r.s.batch);
        if (std::string(rtrim(syskey_get("SLMULTCOMP", "00"))) == "YES" && std::strlen(batch) >= 3 &&
            h.statement_account[0] != ' ' && h.statement_account[0] != '\0')
            batch[2] = h.statement_account[0];
        if (rtrim(std::string(h.invoice_date, 8)).empty()) {
            gettime();
            std::snprintf(h.invoice_date, sizeof h.invoice_date, "%s", sysdate);
        }
        fkeys("");
        fpopmsg(reclaim(r.s.mode) ? "prepare_print_cr" : credit(r.s.mode) ? "prepare_print_cn" : "preparing_to_print");
        dord_log("opinvp before1");
        // Direct entry is not the invoice run: the engine gets its document
        // steps and later services here.
        opinv_engine_ready();
        setapp("op", "spool_invoices", 10);
        const int result = opinv_call_engine(batch, h.invoice_date, "INSTANT", std::string(d.number, 10).c_str(),
                                             credit(r.s.mode) ? d.rate : 0, r.header, r.s.kind,
                                             r.s.vpn_checks ? "" : "NO_VPN");
        setapp("op", "invoice_entry", 10);
        dord_log("opinvp after1");
        dord_tables_reopen(r);
        if (result != 0) continue;
        if (h.status[0] != 'C') h.status[0] = '8';
        op_status_text("main", h.status, r.s.mode, h.hold);
        continue;
    }
    dbi_unlock(r.header, 0);
    return reprint_entry ? dord_next::number : dord_next::restart;
}
