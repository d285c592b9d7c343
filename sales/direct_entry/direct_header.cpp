// The header screens of a direct document: the customer screen "main" with
// the customer and its accounts, the credit check of invoices between the
// screens, the header details "header_details", and the write of the
// header with its legal-paper header and audit rows in one transaction.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_input/customer_balance.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/using.h"
#include "sales/direct_entry/direct_entry_internal.h"

namespace {

template <size_t N>
void set_text(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return std::string(rtrim(std::string(field, strnlen(field, N))));
}

bool credit(int mode) { return (mode & OPMODE_CREDIT) != 0; }

// The customer (or account) row of code; false when it is not on file.
bool read_account(const dord_run& r, const std::string& code, slcust_row& row) {
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
    return ARead(r.customer, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// A new document: today's dates, nothing of a customer yet.
void new_defaults(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    h = ophead_row{};
    d.x = ophead_x{};
    d.legal = opheadl_row{};
    set_text(h.order_number, d.number);
    gettime();
    for (char* f : {h.date_entered, h.date_received, h.date_required, h.date_despatched, h.price_date})
        std::snprintf(f, 9, "%s", sysdate);
    // Credit documents print no ship note unless legal papers go with them.
    if (credit(r.s.mode)) set_text(h.ship_note_flag, using_legal_paper_doc() ? "Y" : "N");
    set_text(h.status, "7");
    set_text(h.hold, " ");
}

// What the header takes over from its customer.
void take_from_customer(ophead_row& h, const slcust_row& c) {
    std::snprintf(h.cust_alpha, sizeof h.cust_alpha, "%.8s", c.alpha);
    char* lines[] = {h.address1, h.address2, h.address3, h.address4};
    const char* from[] = {c.address1, c.address2, c.address3, c.address4};
    for (int i = 0; i < 4; ++i) std::snprintf(lines[i], 33, "%.32s", from[i]);
    set_text(h.territory, text_of(c.territory).c_str());
    set_text(h.industry_class, text_of(c.industry_class).c_str());
    set_text(h.grid_code, text_of(c.grid_code).c_str());
    set_text(h.discount_code, text_of(c.discount_code).c_str());
    set_text(h.invoice_account, text_of(c.invoice_account).c_str());
    set_text(h.statement_account, text_of(c.statement_account).c_str());
    set_text(h.group_reference, text_of(c.group_reference).c_str());
    set_text(h.price_list, text_of(c.price_list).c_str());
    set_text(h.language, text_of(c.language).c_str());
    set_text(h.delivery_method, text_of(c.delivery_method).c_str());
    set_text(h.carrier, text_of(c.carrier).c_str());
    const auto upper1 = [](char* out, const char* in) {
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(in[0] ? in[0] : ' ')));
        out[1] = '\0';
    };
    upper1(h.consol_flag, c.consol_flag);
    upper1(h.comment_only, c.comment_only);
    upper1(h.produce_invs, c.produce_invs);
    upper1(h.direct_debit, c.direct_debit);
}

// The accounts of the header: a blank invoice account is the customer, a
// blank statement account the invoice account; the statement account's
// credit limit becomes the document's. The message key of a missing
// account, or null.
const char* accounts(dord_run& r) {
    ophead_row& h = r.d.header;
    if (text_of(h.invoice_account).empty()) set_text(h.invoice_account, text_of(h.customer).c_str());
    if (text_of(h.statement_account).empty()) set_text(h.statement_account, text_of(h.invoice_account).c_str());
    slcust_row account{};
    if (!read_account(r, text_of(h.statement_account), account)) return "stat_add_not_found";
    h.credit_limit = account.credit_limit;
    if (!read_account(r, text_of(h.invoice_account), account)) return "inv_add_not_found";
    return nullptr;
}

}  // namespace

int dord_credit_check(dord_run& r, bool stop_active) {
    dord_document& d = r.d;
    char limit[32] = "", open[32] = "", balance[32] = "";
    int stop = 0;
    double open_items = 0;
    long last_date = 0;
    // The ledger items are aged by their item date with SLCRCHECK 'I',
    // else by their due date.
    const char* dated_by = r.s.slcrcheck[0] == 'I' ? "I" : "D";
    oi_credit_check(r.customer, &d.header, &d.customer, d.value_before, &stop, &open_items, stop_active ? -1 : 0,
                    r.item, nullptr, &last_date, r.s.overdue_day, limit, open, balance, "%20.2f",
                    r.s.outstanding ? 1 : 0, d.header.net_total, nullptr, dated_by, r.s.stat_order ? 1 : 0, "");
    return stop;
}

dord_next dord_header_form(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    if (!d.existed && !d.defaults_set) new_defaults(r);
    d.defaults_set = true;
    d.value_before = d.existed ? h.net_total : 0;
    const std::string customer_at_arrival = text_of(h.customer);
    const bool amend_customer = !(d.existed && std::string(rtrim(syskey_get("OPAMENDCUS", "00"))) == "NO");
    int start = 1;
    for (;;) {
        useform("main");
        int n = 0;
        auto field = [&](const char* name, const field_ref& value, bool when) {
            if (!when) return 0;
            ++n;
            fm_field_exists(n, name, 0, value, "", "main");
            return n;
        };
        field("date_received", h.date_received, true);
        field("customer_order", h.customer_order, true);
        const int f_customer = field("customer_number", h.customer, amend_customer);
        field("cust_alpha", h.cust_alpha, true);
        fkeys(fmsg(d.existed ? "list_3" : "list_2"));
        if (d.existed)
            allowkey({1, 2, 5, 9, 0});
        else
            allowkey({1, 2, 9, 0});
        const int k = newget(start, 0);
        start = 1;
        if (k == 1) return dord_next::number;
        if (k == 5 && d.existed) {
            if (dord_delete(r)) return dord_next::number;
            continue;
        }
        if (k == 2 && f_customer) {
            int result = 0;
            oi_customer_choose(&result, &h, r.header, r.customer, &d.customer, d.existed ? -1 : 0, d.number, nullptr);
            continue;
        }
        if (k != 9 && k != 0) continue;

        if (!read_account(r, text_of(h.customer), d.customer)) {
            fpopmsg("cust_not_on_file", text_of(h.customer));
            start = f_customer ? f_customer : 1;
            continue;
        }
        const bool changed = text_of(h.customer) != customer_at_arrival;
        if (!d.existed || changed) take_from_customer(h, d.customer);
        if (const char* missing = accounts(r)) {
            fpopmsg(missing, text_of(std::string(missing) == "stat_add_not_found" ? h.statement_account
                                                                                   : h.invoice_account));
            start = f_customer ? f_customer : 1;
            continue;
        }
        // Invoices are credit checked; a new one may be stopped.
        if (!credit(r.s.mode)) {
            const int stop = dord_credit_check(r, !d.existed);
            if (stop) {
                if (std::string(rtrim(syskey_get("OPCRLIMI", "00"))) == "NO") {
                    fpopmsg("credit_stopped_cust", text_of(h.customer));
                    continue;
                }
                fpopmsg("cr_limit_exceeded", text_of(h.customer));
            }
        }
        return dord_next::details;
    }
}

dord_next dord_details_form(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    openform("header_details");
    const bool foreign_credit = credit(r.s.mode) && !text_of(d.customer.currency).empty() &&
                                text_of(d.customer.currency) != std::string(rtrim(syskey_get("BASECURR", "00")));
    if (d.rate <= 0) d.rate = 1;
    int start = 1;
    for (;;) {
        useform("header_details");
        int n = 0;
        auto field = [&](const char* name, const field_ref& value, bool when) {
            if (!when) return 0;
            ++n;
            fm_field_exists(n, name, 0, value, "", "header_details");
            return n;
        };
        const int f_list = field("price_list", h.price_list, true);
        const int f_consol = field("consol_flag", h.consol_flag, r.s.consolidate);
        const int f_due = field("due_date", h.due_date, true);
        field("ex_rate_value", &d.rate, foreign_credit);
        fkeys(fmsg("list_17"));
        allowkey({1, 9, 0});
        const int k = newget(start, 0);
        start = 1;
        if (k == 1) {
            closform("header_details");
            return dord_next::header;
        }
        if (k != 9 && k != 0) continue;
        // A rate that could not convert becomes one to one.
        if (d.rate <= 0) d.rate = 1;
        if (r.s.folio && text_of(h.price_list).empty()) {
            fpopmsg("mandatory_list");
            start = f_list;
            continue;
        }
        if (r.s.consolidate && h.consol_flag[0] != 'O' && h.consol_flag[0] != ' ' && h.consol_flag[0] != '\0') {
            fpopmsg("invalid_cons_flag", text_of(h.consol_flag));
            start = f_consol;
            continue;
        }
        const std::string due = text_of(h.due_date);
        if (!due.empty()) {
            const long day = datchk(due);
            if (day <= 0 || day < today()) {
                fpopmsg("date_invalid", due);
                start = f_due;
                continue;
            }
        }
        closform("header_details");
        return dord_header_write(r) ? dord_next::lines : dord_next::number;
    }
}

bool dord_header_write(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    // The header, its legal-paper header and its audit rows go together or
    // not at all.
    dbi_transaction txn;
    int status;
    if (d.existed) {
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", d.number);
        status = FileRewritex(OPHEAD_FILE, 1, r.header, &h, &d.x, key, sizeof h, sizeof d.x);
        if (status >= 0 && using_legal_paper_doc()) status = lp_record_write(5, 1, &d.legal, LP_ORDER_HEAD);
        if (status >= 0) audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
    } else {
        status = FileWritex(OPHEAD_FILE, 1, r.header, &h, &d.x, 0, sizeof h, sizeof d.x);
        if (status >= 0 && using_legal_paper_doc()) status = lp_record_write(4, 1, &d.legal, LP_ORDER_HEAD);
        if (status >= 0) audit_sop_create(OPHEAD_FILE, reinterpret_cast<const char*>(&h));
    }
    if (status < 0 || errcode < 0) {
        const int failed = status < 0 ? status : errcode;
        txn.abort();
        if (failed == DUPLICATE) {
            fpopmsg("order_just_used", text_of(d.number));
            return false;
        }
        fpopmsg("order_error", std::to_string(failed));
        return false;
    }
    if (txn.commit() < 0) {
        fpopmsg("order_error", std::to_string(errcode));
        return false;
    }
    d.existed = true;
    dbi_unlock(r.header, 0);
    return true;
}
