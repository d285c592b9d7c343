// The header screens of a direct document: the customer screen "main" with
// the customer and its accounts, the credit check of invoices between the
// screens, the header details "header_details", and the write of the
// header with its legal-paper header and audit rows in one transaction.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/delivery_details/delivery_details.h"
#include "common/orders/order_input/customer_balance.h"
#include "common/orders/prices/prices.h"
#include "common/orders/shipping/ship_details.h"
#include "common/projects/project_authority/project_authority.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "sales/auto_credit_notes/auto_credit_notes.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry.h"
#include "sales/line_entry/line_entry.h"
#include "sales/order_entry/order_legal_paper.h"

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

// What the header takes over from its customer; an invoice also its payer,
// its shipping codes and whether a ship note goes with it (a customer
// whose ship notes are held, 'H', has them printed: a direct invoice is
// despatched as it is raised).
void take_from_customer(ophead_row& h, const slcust_row& c, bool invoice) {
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
    if (!invoice) return;
    set_text(h.payer_reference, text_of(c.payer_reference).c_str());
    set_text(h.payer_response, text_of(c.payer_response).c_str());
    set_text(h.delivery_reason, text_of(c.delivery_reason).c_str());
    set_text(h.shipper1, text_of(c.shipper1).c_str());
    set_text(h.shipper2, text_of(c.shipper2).c_str());
    set_text(h.shipper3, text_of(c.shipper3).c_str());
    const char ship = static_cast<char>(std::toupper(static_cast<unsigned char>(c.ship_note_flag[0])));
    // A customer without a setting leaves the document's own.
    if (ship == 'H') set_text(h.ship_note_flag, "Y");
    else if (ship != ' ' && ship != '\0') upper1(h.ship_note_flag, c.ship_note_flag);
}

// Today's rate of the customer's currency against the base currency, with
// its operator and decimals; found false for the base currency or a
// currency without a rate.
struct currency_today {
    bool found = false;
    double rate = 1;
    char op = '*';
    int decimals = 2;
};
currency_today currency_of(const slcust_row& customer) {
    currency_today today_rate;
    const std::string currency = text_of(customer.currency);
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    if (currency.empty() || currency == base) return today_rate;
    gettime();
    const std::string year(rtrim(syskey_get("SLYEAR", "00"))), type(rtrim(syskey_get("SLCURRTYPE", "00"))),
        period(rtrim(syskey_get("SLPERIOD", "00")));
    const int found = currency_period_rate(currency.c_str(), year.c_str(), base.c_str(), type.c_str(), period.c_str(),
                                           sysdate, "");
    if ((found != 0 && found != -2) || curr_rate_now.rate <= 0) return today_rate;
    today_rate.found = true;
    today_rate.rate = curr_rate_now.rate;
    today_rate.op = curr_rate_now.operator_;
    today_rate.decimals = curr_rate_now.decimals;
    return today_rate;
}

// The statement account's credit limit (in the base currency) in the
// document's currency; -1 and -2 mean what they say in every currency.
double limit_in_document_currency(double limit, const slcust_row& customer) {
    if (limit == -1 || limit == -2) return limit;
    if (using_project("DA0659", 0)) {
        // The currency pair's rate record of the customer's currency, used
        // the way round it was set up.
        const std::string currency = text_of(customer.currency);
        if (currency.empty() || currency == std::string(rtrim(syskey_get("BASECURR", "00")))) return limit;
        order_decimal_formats formats{};
        oi_order_formats_load(formats, currency.c_str());
        rate_record record = curr_last_rate();
        if (!formats.currency[0] || record.rate <= 0) return limit;
        if (text_of(record.target) == currency) return curr_apply_rate(limit, &record, -2);
        return curr_apply_rate_inverse(limit, &record, -2);
    }
    const currency_today c = currency_of(customer);
    if (!c.found) return limit;
    return pellround(c.op == '/' ? limit * c.rate : limit / c.rate, c.decimals);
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
    h.credit_limit = limit_in_document_currency(account.credit_limit, r.d.customer);
    if (!read_account(r, text_of(h.invoice_account), account)) return "inv_add_not_found";
    return nullptr;
}

const dord_charge_services* charge_services = nullptr;

// The header as the document came to the customer screen, while its
// customer is being changed: the balance of orders leaves that customer
// when the header is written.
struct customer_move {
    bool pending = false;
    ophead_row from{};
};
customer_move moved_customer;

}  // namespace

void dord_set_charge_services(const dord_charge_services* services) {
    hook_note("dord_set_charge_services", services != nullptr);
    charge_services = services;
}

int dord_credit_check(dord_run& r, bool stop_active) {
    dord_document& d = r.d;
    int stop = 0;
    double open_items = 0;
    long last_date = 0;
    // The ledger items are aged by their item date with SLCRCHECK 'I',
    // else by their due date.
    const char* dated_by = r.s.slcrcheck[0] == 'I' ? "I" : "D";
    oi_credit_check_direct(r.customer, &d.header, &d.customer, d.value_before, &stop, &open_items,
                           stop_active ? -1 : 0, r.item, &last_date, r.s.overdue_day, "%20.2f", r.s.outstanding ? 1 : 0,
                           d.header.net_total, dated_by, r.s.stat_order ? 1 : 0, "");
    return stop;
}

namespace {

// The settlement terms a new document takes: OPSMTPC (rate in its first
// five characters, days in the seventh and eighth), replaced by the key
// "OPSMTPC" and the customer's settlement category where that key exists.
void settlement_defaults(ophead_row& h, const slcust_row& c) {
    h.settlement_percent = 0;
    h.settlement_days = 0;
    if (std::string(rtrim(syskey_get("OPSMTDISC", "00"))) != "YES") return;
    const auto take = [&h](const std::string& terms) {
        h.settlement_percent = std::atof(terms.substr(0, 5).c_str());
        h.settlement_days = terms.size() > 6 ? std::atoi(terms.substr(6, 2).c_str()) : 0;
    };
    take(syskey_get("OPSMTPC", "00"));
    const std::string category = text_of(c.settle_category);
    char value[32] = "";
    if (!category.empty() && syskey_copy(("OPSMTPC" + category).c_str(), value)) take(value);
}

// The despatch-held check of a new document's customer: a customer (or
// its invoice customer) held for despatch, or one that cannot be read, is
// shown with F9 to go on and F1 to choose another. True when the document
// may go on.
bool despatch_held_accepted(dord_run& r) {
    const ophead_row& h = r.d.header;
    const std::string customer = text_of(h.customer);
    const int held = op_despatch_held(text_of(h.order_number).c_str(), customer.c_str(), &r.customers, 1);
    std::string warning;
    switch (held) {
        case OP_HELD_NONE: return true;
        case OP_HELD_CUSTOMER: warning = fmsg("held_warn_cust", customer); break;
        case OP_HELD_INVOICE_CUSTOMER:
            warning = fmsg("held_warn_cinv", customer, text_of(r.d.customer.invoice_account));
            break;
        default: warning = fmsg("cust_not_found", fmsg("press_any_fnkey")); break;
    }
    const int k = poplist_keys({warning}, {1, 9});
    useform("main");
    return k == 9;
}

// The EC trade record of the document taken over again from the customer
// and its statement account.
void ec_from_customer(const ophead_row& h) {
    opord_ec_delete_of(h);
    opord_ec_head_of(h, 1);
}

}  // namespace

dord_next dord_header_form(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    if (!d.existed && !d.defaults_set) new_defaults(r);
    d.defaults_set = true;
    d.value_before = d.existed ? h.net_total : 0;
    // The customer the document is stored with, kept while the clerk goes
    // between the screens.
    if (!d.existed || text_of(moved_customer.from.order_number) != text_of(h.order_number)) moved_customer.from = h;
    moved_customer.pending = false;
    const std::string customer_at_arrival = text_of(moved_customer.from.customer);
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
        const bool link_offered = dord_link_offered(r);
        fkeys(fmsg(d.existed ? "list_3" : link_offered ? "list_2a" : "list_2"));
        if (d.existed)
            allowkey({1, 2, 5, 9, 0});
        else if (link_offered)
            allowkey({1, 2, 4, 9, 0});
        else
            allowkey({1, 2, 9, 0});
        const int k = newget(start, 0);
        start = 1;
        if (k == 1) {
            // A credit note linked but never written sets its invoice free.
            dord_link_release(r);
            return dord_next::number;
        }
        if (k == 5 && d.existed) {
            if (dord_delete(r)) return dord_next::number;
            continue;
        }
        if (k == 2 && f_customer) {
            int result = 0;
            oi_customer_choose(&result, &h, r.header, r.customer, &d.customer, d.existed ? -1 : 0, d.number, nullptr);
            continue;
        }
        if (k == 4 && link_offered) {
            // The copied header stands as accepted.
            if (!dord_link_to_invoice(r)) continue;
            newput();
        } else if (k != 9 && k != 0) {
            continue;
        }
        const bool linked = (r.s.mode & OPMODE_CREDIT_STOCK) != 0;

        if (text_of(h.customer).empty()) {
            fpopmsg("customer_required");
            start = f_customer ? f_customer : 1;
            continue;
        }
        if (!read_account(r, text_of(h.customer), d.customer)) {
            fpopmsg("cust_not_on_file", text_of(h.customer));
            start = f_customer ? f_customer : 1;
            continue;
        }
        // Under customer authorisation a customer still awaiting it takes
        // no document.
        if (using_da0555() && !cust_user_authorised(text_of(h.customer).c_str())) {
            fpopmsg("not_auth_cust", text_of(h.customer));
            start = f_customer ? f_customer : 1;
            continue;
        }
        // A new document of a customer held for despatch is raised only
        // when the clerk goes on past the warning.
        if (!d.existed && !linked && !despatch_held_accepted(r)) {
            start = f_customer ? f_customer : 1;
            continue;
        }
        const bool changed = text_of(h.customer) != customer_at_arrival;
        moved_customer.pending = d.existed && changed;
        // A linked credit note keeps what it copied from the invoice.
        const bool take_over = !linked && (!d.existed || changed);
        if (take_over) {
            take_from_customer(h, d.customer, !credit(r.s.mode));
            if (!d.existed) settlement_defaults(h, d.customer);
        }
        // Under legal papers the customer's tax operations must be on file
        // before anything is taxed.
        if (using_legal_paper_doc() && !opord_legal_customer_taxes(text_of(h.customer).c_str(), d.legal)) {
            start = 1;
            continue;
        }
        if (const char* missing = accounts(r)) {
            fpopmsg(missing, text_of(std::string(missing) == "stat_add_not_found" ? h.statement_account
                                                                                   : h.invoice_account));
            start = f_customer ? f_customer : 1;
            continue;
        }
        if (take_over) ec_from_customer(h);
        // A foreign credit note starts with today's rate of its currency.
        if (credit(r.s.mode)) d.rate = currency_of(d.customer).rate;
        if (!d.existed) {
            set_text(h.status, "7");
            if (!linked) set_text(h.hold, " ");
        }
        // Invoices are credit checked; a new one may be stopped.
        if (!credit(r.s.mode)) {
            // A customer new to the document has none of its value yet.
            const double kept_before = d.value_before;
            if (moved_customer.pending) d.value_before = 0;
            const int stop = dord_credit_check(r, !d.existed);
            d.value_before = kept_before;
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

namespace {

constexpr int PRICE_LIST_FILE = 12;

// The price list checks; the pop-up key of a refusal, or null. A blank
// currency on either side is the base currency.
const char* check_price_list(const dord_run& r) {
    const ophead_row& h = r.d.header;
    const std::string list = text_of(h.price_list);
    if (list.empty()) return r.s.folio ? "mandatory_list" : nullptr;
    const int handle = FileOpen(PRICE_LIST_FILE, 1);
    std::string list_currency;
    if (handle < 0 || !price_list_currency(0, list.c_str(), "", handle, &list_currency)) return "list_not_on_file";
    std::string document_currency = text_of(r.d.customer.currency);
    if (document_currency.empty()) document_currency = std::string(rtrim(syskey_get("BASECURR", "00")));
    return list_currency == document_currency ? nullptr : "different_currency";
}

// The settlement terms as the clerk types them.
struct settlement_text {
    char rate[21] = "";
    char days[11] = "";
};

// The fields of the details, numbered in the order they are read.
struct details_fields {
    int due_date = 0, smt_disc = 0, smt_days = 0, consol = 0, rate = 0, price_list = 0;
    int comment_only = 0, produce_invs = 0, direct_debit = 0, language = 0, delmeth = 0, carrier = 0;
    int return_code = 0, match_items = 0, order_type = 0, channel = 0;
};

// The order type (project DA0476, on invoices) and its channel: the type
// blank or a narrative code of type "064"; on an existing or linked
// document a changed type or channel is kept only when the clerk accepts
// the change ("accept_changes"), else both are put back. The field to go
// back to (after the pop-up), or 0.
int check_order_type(dord_run& r, const details_fields& g) {
    dord_document& d = r.d;
    if (!g.order_type) return 0;
    const std::string type = text_of(d.x.order_type);
    if (!type.empty() && !narr_code_check("064", type.c_str(), 0, 0)) {
        fpopmsg("invalid_ordertype", type);
        return g.order_type;
    }
    const bool linked = (r.s.mode & (OPMODE_CREDIT_STOCK | OPMODE_INVOICE_STOCK)) != 0;
    if (!d.existed && !linked) return 0;
    const std::string channel = text_of(d.x.channel_number);
    if (type == d.type_at_arrival && channel == d.channel_at_arrival) return 0;
    if (opord_accept_changes()) {
        set_text(d.type_at_arrival, type.c_str());
        set_text(d.channel_at_arrival, channel.c_str());
        d.order_type_changed = true;
        return 0;
    }
    set_text(d.x.order_type, d.type_at_arrival);
    set_text(d.x.channel_number, d.channel_at_arrival);
    return g.order_type;
}

// The checks of F9 in their order; the field to go back to after the
// pop-up, or 0 when all pass.
int check_details(dord_run& r, const details_fields& g, settlement_text& smt, ship_details* ship, bool links,
                  bool match_open) {
    ophead_row& h = r.d.header;
    const int mode = r.s.mode;
    const std::string due = text_of(h.due_date);
    if (!due.empty()) {
        const long day = datchk(due);
        if (day <= 0 || day < today()) {
            fpopmsg("date_invalid", due);
            return g.due_date;
        }
    }
    if (const char* refusal = check_price_list(r)) {
        fpopmsg(refusal, text_of(h.price_list));
        return g.price_list;
    }
    // A rate that could not convert becomes one to one.
    if (r.d.rate <= 0) r.d.rate = 1;
    if (g.consol && h.consol_flag[0] != 'O' && h.consol_flag[0] != ' ' && h.consol_flag[0] != '\0') {
        fpopmsg("invalid_cons_flag", text_of(h.consol_flag));
        return g.consol;
    }
    if (g.smt_disc) {
        const std::string rate(trim(smt.rate));
        char* end = nullptr;
        std::strtod(rate.c_str(), &end);
        const char* point = std::strchr(rate.c_str(), '.');
        if (!rate.empty() && (*end != '\0' || (point && std::strlen(point + 1) > 5))) {
            fpopmsg("invalid_discount", rate);
            return g.smt_disc;
        }
        const std::string days(trim(smt.days));
        const long n = std::strtol(days.c_str(), &end, 10);
        if (!days.empty() && (*end != '\0' || n < 0)) {
            fpopmsg("invalid_days", days);
            return g.smt_days;
        }
    }
    const auto yn = [](const char* f) { return f[0] == 'N' || f[0] == 'Y'; };
    if (!yn(h.comment_only)) {
        fpopmsg("inval_comonly", text_of(h.comment_only));
        return g.comment_only;
    }
    if (!yn(h.produce_invs)) {
        fpopmsg(credit(mode) ? "inval_prod_credits" : "inval_prod_invs", text_of(h.produce_invs));
        return g.produce_invs;
    }
    if (h.direct_debit[0] != ' ' && h.direct_debit[0] != '\0' && h.direct_debit[0] != 'D') {
        fpopmsg("inval_direct_deb", text_of(h.direct_debit));
        return g.direct_debit;
    }
    const struct {
        const char* type;
        std::string code;
        int field;
    } codes[] = {{"001", text_of(h.language), g.language},
                 {"002", text_of(h.delivery_method), g.delmeth},
                 {"003", text_of(h.carrier), g.carrier},
                 {"070", text_of(r.d.x.return_reason), links ? g.return_code : -1}};
    for (const auto& c : codes)
        if (c.field >= 0 && !narr_code_check(c.type, c.code.c_str(), -1, -1)) return c.field ? c.field : 1;
    if ((mode & OPMODE_CREDIT_STOCK) && r.d.x.match_items[0] != 'y' && r.d.x.match_items[0] != 'n') {
        fpopmsg("blank_match_items");
        return match_open ? g.match_items : 1;
    }
    if (ship) {
        if (!ship_validate(ship)) return ship->failed_field ? ship->failed_field : 1;
        op_put_delivery_details(&h, ship);
    }
    return check_order_type(r, g);
}

// An existing document whose legal-paper tax inputs changed on the
// details: its lines are taxed again and its tax totals and totals
// worked out anew before the header is written.
void legal_lines_again(dord_run& r) {
    dord_document& d = r.d;
    if (!using_legal_paper_doc() || !d.existed || !opord_legal_tax_keys_changed(d.legal, d.legal_memo)) return;
    opord_lines_legal_tax(d.header, d.legal, r.line, r.decimals);
    opord_legal_totals_of(text_of(d.number).c_str(), r.line, r.decimals.currency_dp, d.legal);
    double value = 0;
    oi_calc_order_totals(r.s.mode, d.header, d.totals, r.formats, r.line, d.counts, r.s.margins ? -1 : 0,
                         r.s.order_discount ? -1 : 0, &value);
}

}  // namespace

int dord_charge_filter(const dord_run& r) {
    if (!using_project("DA0514", 0)) return 0;
    const std::string customer = text_of(r.d.header.customer);
    if (!charge_services || !charge_services->filter_customer) {
        fpopmsg("charge_filter_not_available", customer);
        return 0;
    }
    return charge_services->filter_customer(customer.c_str(), text_of(r.d.header.price_date).c_str());
}

int dord_charge_recalc(dord_run& r) {
    if (!using_project("DA0514", 0)) return 0;
    r.context.free_qty_recalc = 0;
    if (!charge_services || !charge_services->recalc_discounts) {
        fpopmsg("charge_recalc_not_available", text_of(r.d.number));
        return 0;
    }
    const int status = charge_services->recalc_discounts(r.context);
    opdet_show_first_page(r.context);
    useform("main");
    return status;
}

dord_next dord_details_form(dord_run& r) {
    dord_document& d = r.d;
    ophead_row& h = d.header;
    const int mode = r.s.mode;
    const bool linked = (mode & OPMODE_CREDIT_STOCK) != 0;
    const bool links = credit(mode) && dord_links_in_use();
    const bool settlement = std::string(rtrim(syskey_get("OPSMTDISC", "00"))) == "YES";
    openform("header_details");
    const bool foreign_credit = credit(mode) && !text_of(d.customer.currency).empty() &&
                                text_of(d.customer.currency) != std::string(rtrim(syskey_get("BASECURR", "00")));
    if (d.rate <= 0) d.rate = 1;

    // What the screen shows beside its fields.
    putfield("header_details", "number", d.number);
    const std::string currency = text_of(d.customer.currency);
    putfield("header_details", "currency_code", currency);
    putfield("header_details", "currency_desc", currency.empty() ? fmsg("local_currency") : currency);
    for (const char* p : {"territory", "ind_class", "price_list", "region", "due_date", "language", "delmeth", "carrier"})
        putfield("header_details", std::string(p) + "_prompt", fmsg(p));
    putfield("header_details", "comment_only_fld", fmsg("comment_only"));
    putfield("header_details", "direct_debit_fld", fmsg("direct_debit"));
    putfield("header_details", "produce_invs_fld", fmsg(credit(mode) ? "produce_credits" : "produce_invs"));
    if (r.s.consolidate && !linked) putfield("header_details", "consol_flag_msg", fmsg("consol_flag"));
    if (settlement) {
        putfield("header_details", "smt_disc_prompt", fmsg("smt_disc"));
        putfield("header_details", "smt_days_prompt", fmsg("smt_days"));
    }
    if (foreign_credit) putfield("header_details", "ex_rate", fmsg("ex_rate"));
    if (links) putfield("header_details", "cust_return_prompt", fmsg("cust_return_prompt"));
    // Invoices carry an order type and channel with fixed assets.
    const bool order_type = using_project("DA0476", 0) && !credit(mode);
    if (order_type) {
        putfield("header_details", "ord_type_prompt", fmsg("order_type_p"));
        putfield("header_details", "channel_prompt", fmsg("channel_number_p"));
        if (!d.type_kept) {
            set_text(d.type_at_arrival, text_of(d.x.order_type).c_str());
            set_text(d.channel_at_arrival, text_of(d.x.channel_number).c_str());
            d.type_kept = true;
        }
    }

    // Flags left blank (by a customer without them) start as "no comment
    // only" and "produce"; a linked credit note is matched with the
    // invoice's ledger item only while that item is open and the customer
    // is not kept by open items.
    if (h.comment_only[0] == ' ' || !h.comment_only[0]) set_text(h.comment_only, "N");
    if (h.produce_invs[0] == ' ' || !h.produce_invs[0]) set_text(h.produce_invs, "Y");
    bool match_open = false;
    if (linked) {
        char invoice[11] = "";
        match_open = std::string(rtrim(syskey_get("OPSLPOST", "00"))) != "NO" && d.customer.letter_flag[0] != 'Y' &&
                     acn_invoice_open_item(text_of(d.x.acn_from_order).c_str(), invoice) == -1;
        putfield("header_details", "match_items_prompt",
                 match_open ? fmsg("match_items_prompt") : fmsg("match_items_prompt") + " " + text_of(d.x.match_items));
    }
    settlement_text smt;
    std::snprintf(smt.rate, sizeof smt.rate, "%-20.5f", static_cast<double>(h.settlement_percent));
    std::snprintf(smt.days, sizeof smt.days, "%10d", static_cast<int>(h.settlement_days));
    // Invoices carry their shipping details.
    ship_details ship{};
    ship_details* shipping = credit(mode) ? nullptr : &ship;
    if (shipping) {
        putfield("header_details", "payer_prompt", fmsg("payer_ref"));
        putfield("header_details", "response_prompt", fmsg("payer_resp"));
        for (const char* p : {"shipnote_prompt", "delreason_prompt", "shipper_prompt", "shiptext_prompt",
                              "appear_prompt", "shipdept_prompt"})
            putfield("header_details", p, fmsg(p));
        std::snprintf(ship.form, sizeof ship.form, "header_details");
        op_get_delivery_details(&ship, &h, &d.x);
        if (!d.existed) ship_defaults(&ship);
        ship_show_descs(&ship);
    }

    // Legal papers: the delivery state and the tax flags come first, a new
    // document's flags from the form; an existing document keeps the tax
    // inputs its lines were taxed with, to see whether they change.
    const bool legal = using_legal_paper_doc() != 0;
    if (legal) {
        opord_legal_prompts("header_details", d.legal, !d.existed);
        if (d.existed && !d.legal_memo_taken) opord_legal_tax_keys_changed(d.legal, d.legal_memo);
        d.legal_memo_taken = d.legal_memo_taken || d.existed;
    }

    int start = 1;
    for (;;) {
        useform("header_details");
        details_fields g;
        int n = 0;
        auto field = [&](const char* name, const field_ref& value, const char* format, bool when) {
            if (!when) return 0;
            ++n;
            fm_field_exists(n, name, 0, value, format, "header_details");
            return n;
        };
        opord_legal_fields lf;
        lf.icms_on_ipi = field("icms_on_ipi", d.legal.icms_on_ipi, "", legal);
        lf.state = field("del_state", d.legal.del_state, "", legal);
        lf.full_posting = field("full_posting", d.legal.full_posting, "", legal);
        lf.fixed_asset = field("fixed_asset_sale", d.legal.fixed_asset_sale, "", legal);
        field("territory", h.territory, "", true);
        field("ind_class", h.industry_class, "", true);
        field("grid", h.grid_code, "", true);
        g.due_date = field("due_date", h.due_date, "", true);
        g.smt_disc = field("smt_disc", smt.rate, "", settlement);
        g.smt_days = field("smt_days", smt.days, "", settlement);
        g.consol = field("consol_flag", h.consol_flag, "", r.s.consolidate && !linked);
        g.rate = field("ex_rate_value", &d.rate, "", foreign_credit);
        g.price_list = field("price_list", h.price_list, "", true);
        g.comment_only = field("comment_only", h.comment_only, "", true);
        g.produce_invs = field("produce_invs", h.produce_invs, "", true);
        g.direct_debit = field("direct_debit", h.direct_debit, "", true);
        g.language = field("language", h.language, narr_code_fmt("001"), true);
        g.delmeth = field("delmeth", h.delivery_method, narr_code_fmt("002"), true);
        g.carrier = field("carrier", h.carrier, narr_code_fmt("003"), true);
        g.return_code = field("cust_return_code", d.x.return_reason, narr_code_fmt("070"), links);
        g.match_items = field("match_items_flag", d.x.match_items, "", linked && match_open);
        if (shipping) n = ship_fields(shipping, n);
        g.order_type = field("order_type", d.x.order_type, "", order_type);
        g.channel = field("channel_number", d.x.channel_number, "", order_type);
        fkeys(fmsg("list_17_14") + (legal ? std::string("  ") + fnkey_prompt({"2"}) : std::string()));
        if (legal)
            allowkey({1, 2, 9, 14, 0});
        else
            allowkey({1, 9, 14, 0});
        const int k = newget(start, 0);
        start = 1;
        if (k == 2 && legal) {
            if (lf.state && fieldnum == lf.state) {
                opord_legal_state_browse(d.legal);
                useform("header_details");
            }
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        if (k == 14) {
            opord_ec_head_of(h, 0);
            continue;
        }
        if (k == 1) {
            // A document never written keeps no EC trade record.
            if (!d.existed) opord_ec_delete_of(h);
            closform("header_details");
            return dord_next::header;
        }
        if (k != 9 && k != 0) continue;
        if (legal) {
            if (const int back = opord_legal_first_check(text_of(h.customer).c_str(), d.legal, lf)) {
                start = back;
                continue;
            }
        }
        if (const int back = check_details(r, g, smt, shipping, links, match_open)) {
            start = back;
            continue;
        }
        if (settlement) {
            h.settlement_percent = std::atof(smt.rate);
            h.settlement_days = std::atoi(smt.days);
        }
        opord_ec_head_of(h, 1);
        legal_lines_again(r);
        dord_charge_filter(r);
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
    // Every installed extension table goes with the header (the links of a
    // credit note among them).
    FXMarkColumns(OPHEAD_FILE, -1);
    // The legal-paper header is keyed by the document's number.
    if (using_legal_paper_doc()) std::snprintf(d.legal.order_no, sizeof d.legal.order_no, "%-10.10s", d.number);
    // From here until the clerk confirms it on the end menu the document
    // is held: a session that ends on the way (a kill, a closed terminal)
    // leaves it out of the invoice run, as a suspended one.
    set_text(h.hold, "H");
    if (d.existed) {
        char key[OPHEAD_KEY_SIZE];
        std::snprintf(key, sizeof key, "%-10.10s", d.number);
        status = FileRewritex(OPHEAD_FILE, 1, r.header, &h, &d.x, key, sizeof h, sizeof d.x);
        if (status >= 0 && using_legal_paper_doc() && !lp_record_write(5, 1, &d.legal, LP_ORDER_HEAD))
            status = errcode < 0 ? errcode : DBI_ERROR;
        if (status >= 0) audit_sop_amend(0, OPHEAD_FILE, reinterpret_cast<const char*>(&h));
        // The document's value leaves the customer it came with.
        if (status >= 0 && errcode >= 0 && moved_customer.pending && d.value_before != 0) {
            slcust_row buffer{};
            int first = 0;
            status = oi_customer_balance_direct(&moved_customer.from, &buffer, r.customer, credit(r.s.mode) ? 1 : 0,
                                                &first, 0.0, d.value_before, r.s.stat_order ? 1 : 0);
            if (status == MISSING) status = 0;
        }
    } else {
        status = FileWritex(OPHEAD_FILE, 1, r.header, &h, &d.x, 0, sizeof h, sizeof d.x);
        if (status >= 0 && using_legal_paper_doc() && !lp_record_write(4, 1, &d.legal, LP_ORDER_HEAD))
            status = errcode < 0 ? errcode : DBI_ERROR;
        if (status >= 0) audit_sop_create(OPHEAD_FILE, reinterpret_cast<const char*>(&h));
        // A linked credit note takes the invoice's lines with its header.
        if (status >= 0 && errcode >= 0) status = dord_link_copy_lines(r);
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
    // From here the new customer holds none of the document's value: the
    // end menu gives it the whole.
    if (moved_customer.pending) d.value_before = 0;
    moved_customer.pending = false;
    moved_customer.from = h;
    dbi_unlock(r.header, 0);
    return true;
}
