// The order pages of the enquiry: the header with its totals and status
// texts, the line rows eight at a time, the line-detail pages and the
// function keys of the pages.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/alt_currency/alt_currency.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_payments/order_payments.h"
#include "common/orders/order_status/order_status.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/order_xref/order_xref.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/orders/legal_paper_screens/legal_paper_details.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "common/screens/edition/edition_paths.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "tables/sales_legal_paper.h"
#include "tables/cost_helpers.h"
#include "tables/stock.h"

namespace {

// The status character picks the row layout: '5' and '6' take the allocation form, '7' up to 'P'
// in character order (so '8', '9' and 'C' too) the despatch form, and the rest, such as '1', 'Q'
// or 'S', the required form. The choice is made once, when the pages open.
const char* page_form(const ophead_row& h) {
    const char c = h.status[0];
    // With project reservations the rows name each line's project.
    const bool projects = using_pr_da0558() != 0;
    if (c == '5' || c == '6') return projects ? "det_enquiry_alloc_pr" : "detail_enquiry_alloc";
    if ((c >= '7' && c <= 'P') && c != 'Q' && c != 'S') return projects ? "det_enquiry_desp_pr" : "detail_enquiry_desp";
    return projects ? "det_enquiry_reqd_pr" : "detail_enquiry_reqd";
}

// Compares characters, not numbers: statuses below '7' and from 'Q' upwards count as not yet gone,
// so '6' and 'S' give true while '7' and 'C' give false. The split agrees with the despatch form
// of page_form, so label, date and rows tell the same story.
bool before_despatch(const ophead_row& h) { return h.status[0] < '7' || h.status[0] >= 'Q'; }

// Case matters here: a small 'b' in the line type, or a capital 'B' in the line state, makes
// fill_row show zero tax amounts and a zero rate.
bool no_vat_line(const opdet_row& l) { return l.line_type[0] == 'b' || l.line_state[0] == 'B'; }

// Customs duty, assessable value and surcharge of a line, from its
// extension columns. The extension is read on its own so that the walk
// over the lines keeps its place (the read stands on the same line).
void line_extras(openq_state& s, const opdet_row& line, bool duty, bool assessable) {
    // The line is read again into a spare row because the extension columns come with it. When
    // that read fails the line adds nothing to duty, assessable value or surcharge.
    opdet_row same{};
    opdet_x x{};
    const std::string order = openq_text(s.header.order_number);
    if (!opdet_read(s.lines.get(), order.c_str(), opdet_line_number(line), 0, same, x)) return;
    if (duty) {
        // The customs value of what went, or of what was ordered; without
        // one the line's cost stands for it.
        double amount = line.unit_cost * line.ordered_qty;
        // cost_for_customs is a value per unit, so it is multiplied by the quantity that went, or
        // by the ordered quantity while nothing has gone.
        if (x.cost_for_customs > 0)
            amount = x.cost_for_customs * (line.despatched_qty > 0 ? line.despatched_qty : line.ordered_qty);
        // The rate is a percentage. A line of 20 ordered at cost 10 without a customs value gives
        // 200, and at 5 per cent adds 10 to the duty.
        s.duty += x.customs_rate / 100 * amount;
    }
    if (assessable) {
        // Both sums go by the ordered quantity at every stage of the order, unlike the customs
        // value above.
        s.assessable += x.assessable_value * line.ordered_qty;
        s.surcharge += x.surcharge * line.ordered_qty;
    }
}

// The totals of the order shown, over its lines.
void order_totals(openq_state& s) {
    // The walk below only adds, and the state belongs to the caller and may still hold the totals
    // of an order shown before, so each sum starts from zero. A zero order_charges also means that
    // line_value takes nothing off when no service supplies the charges.
    s.value = s.gross = s.vat = s.supvat = s.cost = s.weight = 0;
    s.duty = s.assessable = s.surcharge = s.excise_total = 0;
    s.order_base = s.product_base = s.order_charges = 0;
    s.line_count = 0;
    // The later services are function pointers that may be null, so each is tested before its
    // call. For the discount schemes the calls come in a fixed order: order_begin here,
    // line_entries for each line that is not a comment, and order_end when the pages close.
    if (s.discount_schemes && openq_later().order_begin) openq_later().order_begin(s.header);
    const bool duty = using_da0515() != 0;
    const bool assessable = using_da0690() != 0;
    const std::string order = openq_text(s.header.order_number);
    // Taken before the walk starts, since it is given the same lines handle: whatever it reads
    // there comes before the handle is positioned below. oi_settlement_vat needs this whole-order
    // figure from the first line on.
    const double goods = order_value_total(s.header.order_number, s.lines.get());
    oi_vat_totals t;
    char key[24] = {};
    // A line key is ten characters of order number padded with blanks, then four of line number.
    // The order part alone, read with DBI_EQUAL and no buffer, serves to place the file; the first
    // DBI_NEXT then brings the order's first line.
    std::snprintf(key, sizeof key, "%-10.10s", s.header.order_number);
    opdet_row line{};
    ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        // The file runs on into the next order, so the walk stops at the first line whose order
        // part differs. The blanks are trimmed because openq_text gave the order number without
        // them.
        if (std::string(rtrim(std::string_view(line.line_key, 10))) != order) break;
        // Comment lines are counted as well, before they are skipped below, because they take up a
        // row on the page and the page count rests on this number.
        ++s.line_count;
        if (duty || assessable) line_extras(s, line, duty, assessable);
        if (line.line_type[0] == 'C') continue;
        if (s.discount_schemes) {
            // order_base takes in the net value of each line except comments; product_base leaves
            // out lines of type 'S' too. line_value passes both to the discount service, so this
            // walk must be finished before a row is filled.
            s.order_base += line.net_value;
            if (line.line_type[0] != 'S') s.product_base += line.net_value;
            if (openq_later().line_entries) openq_later().line_entries(s.header, line);
        }
        // Two quantities, because the factors go with different units: the weight is per plain
        // unit and uses q, while sell_unit_cost is per selling unit and uses sq.
        const double q = openq_line_quantity(s.header, line, false);
        const double sq = openq_line_quantity(s.header, line, true);
        s.weight += value_unless_b_line(&line, q * line.unit_weight);
        // The tax step works on copies, so whatever it writes to header or line leaves s.header
        // and the line used for the cost below as they were read.
        ophead_row h = s.header;
        opdet_row l = line;
        opdet_x x{};
        // Without excise the extension is not read and a null goes to the tax step instead of an
        // empty row.
        if (s.excise) openq_line_extension(s, line, x);
        oi_settlement_vat(h, l, goods, t, s.money_decimals, nullptr, nullptr, s.excise ? &x : nullptr, 0);
        s.cost += value_unless_b_line(&line, sq * line.sell_unit_cost);
    }
    s.excise_total = t.excise;
    // The header's order discount is added with its own sign to both net and gross; the tax totals
    // are taken over without it.
    s.value = t.net + s.header.order_discount;
    s.gross = t.gross + s.header.order_discount;
    s.vat = t.vat;
    s.supvat = t.second_vat;
    // Gets the addresses of gross and vat and may change them, so it has to come after both have
    // been set from the line totals.
    oi_line_vat(s.header, &s.gross, &s.vat, s.money_decimals);
    // Rounds up without fractions: with 8 rows, 16 lines give 15 / 8 + 1 = 2 pages and 17 lines
    // give 16 / 8 + 1 = 3. An order without lines still has one page. s.rows must have been read
    // from the open form before this, as it is the divisor.
    s.pages = s.line_count > 0 ? (s.line_count - 1) / s.rows + 1 : 1;
}

void put(const char* form, const char* field, const std::string& text) { putfield(form, field, text); }

// The order's own currency: the customer's, the base currency when blank.
std::string shown_own_currency(const openq_state& s) {
    const std::string own = s.customer_found ? openq_text(s.customer.currency) : "";
    return own.empty() ? std::string(rtrim(syskey_get("BASECURR", "00"))) : own;
}

// Remembers an amount field of the page (row 0 for a header field) so
// that F14 can show it in the customer's alternative currency and back.
void alt_register(const openq_state& s, const char* form, const char* field, int row, double amount) {
    if (!using_da0659()) return;
    const std::string type(rtrim(syskey_get("SLCURRTYPE", "00")));
    // Without a rate type no rate can be looked up: the field stays in
    // its own currency and F14 says the alternative is not available.
    if (type.empty()) return;
    // These strings own the text that the argument block points to through c_str(), so they must
    // stay alive until altcurr_convert has returned. Passing temporaries straight into the block
    // would leave dangling pointers.
    const std::string account = openq_text(s.header.customer);
    const std::string currency = shown_own_currency(s);
    const std::string year(rtrim(syskey_get("SLYEAR", "00")));
    const std::string period(rtrim(syskey_get("SLPERIOD", "00")));
    altcurr_args a;
    a.operation = ALTCURR_REGISTER;
    a.kind = ALTCURR_CUSTOMER;
    a.account = account.c_str();
    a.form = form;
    a.field = field;
    a.row = row;
    a.amount = amount;
    a.currency = currency.c_str();
    a.rate_args[0] = type.c_str();
    a.rate_args[1] = year.c_str();
    a.rate_args[2] = period.c_str();
    a.rate_args[3] = "";
    // Row 0 stands for a single header field and takes mode 0; rows from 1 up are elements of a
    // screen array and take mode 1.
    a.put_mode = row == 0 ? 0 : 1;
    altcurr_convert(a, nullptr);
}

// Shows the registered fields of form (field: all of them when null) in
// the state wanted (1 own, 2 alternative, 0 the other); the currency now
// shown, blank when nothing is registered.
std::string alt_show(const char* form, const char* field, int state) {
    // An empty answer means that nothing was switched. The caller compares the returned currency
    // with the order's own to learn what is on the screen.
    if (!using_da0659() || altcurr_entries() == 0) return "";
    altcurr_args a;
    a.operation = ALTCURR_SHOW;
    a.form = form;
    a.field = field;
    a.state_wanted = state;
    altcurr_out out;
    altcurr_convert(a, &out);
    return out.currency;
}

// Drops what alt_register stored, so that F14 cannot write those amounts again. openq_order_pages
// passes null for both form and field when it closes, to drop the entries of the whole order.
void alt_forget(const char* form, const char* field) {
    if (!using_da0659() || altcurr_entries() == 0) return;
    altcurr_args a;
    a.operation = ALTCURR_REMOVE;
    a.form = form;
    a.field = field;
    altcurr_convert(a, nullptr);
}

// The money fields of the line rows that follow the currency shown.
const char* const LINE_MONEY[] = {"tran_price", "tran_lprice", "price", "value",    "line_cost", "vat",
                                  "supvat",     "totvat",      "list_price", "cost", "tran_cost"};

// A blank currency is shown with the text for the local currency instead of a looked-up
// description. Callers therefore pass the customer's currency as it stands, and not the base
// currency that shown_own_currency would put in its place.
void show_currency(const char* form, const std::string& currency) {
    put(form, "currency_code", currency);
    put(form, "currency_desc", currency.empty() ? fmsg("local_currency") : std::string(curr_description(currency.c_str())));
}

// Writes the header from the order row and from the totals in the state, so order_totals must have
// run first. It is called once for an order: page turns rewrite just the page count and, under the
// discount schemes, the order discount. Each money field is also registered so that F14 can
// convert it.
void fill_header(openq_state& s, const char* form) {
    const ophead_row& h = s.header;
    put(form, "order_no", openq_text(h.order_number));
    put(form, "order_alpha", openq_text(h.cust_alpha));
    put(form, "customer_no", openq_text(h.customer));
    // The delivery address holds no name: the customer is named as the
    // sales ledger holds him (a customer gone from it by the address's
    // first line).
    const std::string name = ophead_customer_name(h);
    put(form, "customer_name", name.empty() ? openq_text(h.address1) : name);
    put(form, "invoice_ref", openq_text(h.invoice_account));
    put(form, "system_ref", openq_text(h.statement_account));
    put(form, "group_ref", openq_text(h.group_reference));
    put(form, "date_received", openq_text(h.date_received));
    put(form, "required", openq_text(h.date_required));
    // One test decides both the label and the date beside it, so the two cannot disagree: status
    // '6' shows the required date, status '7' the despatch date.
    const bool before = before_despatch(h);
    put(form, "date_msg", fmsg(before ? "date_required" : "date_despatched"));
    put(form, "req_or_des_date", openq_text(before ? h.date_required : h.date_despatched));
    put(form, "due_date", openq_text(h.due_date));
    put(form, "customer_order", openq_text(h.customer_order));
    put(form, "territory", openq_text(h.territory));
    put(form, "ind_class", openq_text(h.industry_class));
    put(form, "region", openq_text(h.grid_code));
    put(form, "discount", openq_text(h.discount_code));
    put(form, "credit_cat", openq_text(h.cust_code3));
    put(form, "invoice_date", openq_text(h.invoice_date));
    put(form, "invoice_no", openq_text(h.reserved_354));
    put(form, "price_list", openq_text(h.price_list));
    put(form, "order_discount", openq_num(s.money_format, h.order_discount));
    alt_register(s, form, "order_discount", 0, h.order_discount);
    put(form, "credit_limit", openq_num(s.money_format, h.credit_limit));
    alt_register(s, form, "credit_limit", 0, h.credit_limit);
    put(form, "vehicle_ref", openq_text(h.vehicle_reference));
    put(form, "hd_make_wo", openq_text(h.hwo_make));
    put(form, "picking_list", openq_text(h.picking_status));
    put(form, "back_to_back", openq_text(h.back_to_back));
    put(form, "quote", openq_text(h.quote));
    put(form, "price_date", openq_text(h.price_date));
    put(form, "tranco1", openq_text(h.tran_code1));
    put(form, "tranco2", openq_text(h.tran_code2));
    put(form, "tranco3", openq_text(h.tran_code3));
    put(form, "date_promised", openq_text(h.date_promised));
    put(form, "delivery_method", openq_text(h.delivery_method));
    put(form, "carrier_code", openq_text(h.carrier));
    if (s.consolidation) {
        put(form, "consol_flag_msg", fmsg("consolidate_fld"));
        put(form, "consol_flag", openq_text(h.consol_flag));
    }
    if (!openq_text(h.consolidated_invoice).empty()) {
        put(form, "consol_ord_msg", fmsg("consol_ord_fld"));
        put(form, "consol_ord", openq_text(h.consolidated_invoice));
    }
    put(form, "comment_only_fld", fmsg("comment_only"));
    put(form, "comment_only", openq_text(h.comment_only));
    put(form, "direct_debit_fld", fmsg("direct_debit"));
    put(form, "direct_debit", openq_text(h.direct_debit));
    put(form, "produce_invs_fld", fmsg(openq_credit_note(h) ? "produce_credits" : "produce_invs"));
    put(form, "produce_invs", openq_text(h.produce_invs));
    // The acknowledgement prompt appears up to status '5'. It reads "y" while the acknowledgement
    // mark is blank or null and "n" once any other mark is there.
    if (h.status[0] < '6') {
        put(form, "ack_prompt", fmsg("print_ack"));
        put(form, "print_ack", h.acknowledgement[0] == ' ' || h.acknowledgement[0] == '\0' ? "y" : "n");
    }
    put(form, "date_entered", openq_text(h.date_entered));
    // The page shown first is 1; the F3 and F6 branch of openq_order_pages rewrites this field
    // with its own counter.
    put(form, "pages", fmsg("page_count", 1, s.pages));
    put(form, "order_value", openq_num(s.money_format, s.value));
    put(form, "order_cost", openq_num(s.money_format, s.cost));
    put(form, "gross_value", openq_num(s.money_format, s.gross));
    put(form, "order_weight", openq_num("%20.5f", s.weight));
    put(form, "vat_amount", openq_num(s.money_format, s.vat));
    put(form, "supvat_amount", openq_num(s.money_format, s.supvat));
    alt_register(s, form, "order_value", 0, s.value);
    alt_register(s, form, "order_cost", 0, s.cost);
    alt_register(s, form, "gross_value", 0, s.gross);
    alt_register(s, form, "vat_amount", 0, s.vat);
    alt_register(s, form, "supvat_amount", 0, s.supvat);
    if (using_da0515()) {
        put(form, "customs_duty_prompt", fmsg("customs_duty_prompt"));
        put(form, "customs_duty", openq_num(s.money_format, s.duty));
        alt_register(s, form, "customs_duty", 0, s.duty);
    }
    if (using_da0690()) {
        put(form, "tot_surcharge_prompt", fmsg("tot_surcharge_prompt"));
        put(form, "total_surcharge", openq_num(s.money_format, s.surcharge));
        alt_register(s, form, "total_surcharge", 0, s.surcharge);
        put(form, "tot_assessable_promp", fmsg("total_adjusted_nett_"));
        put(form, "total_assessable_val", openq_num(s.money_format, s.assessable));
        alt_register(s, form, "total_assessable_val", 0, s.assessable);
    }
    if (s.excise) {
        put(form, "excise_amount", openq_num(s.money_format, s.excise_total));
        alt_register(s, form, "excise_amount", 0, s.excise_total);
    }
    if (s.margin_shown) {
        // Under legal papers the excise in the value is no earning.
        const double base = s.legal_papers ? s.value - s.excise_total : s.value;
        put(form, "margin_prompt", fmsg("order_margin"));
        // With a value of 1000 that holds 100 of excise, and a cost of 600, the base is 900 and
        // the margin (900 - 600) * 100 / 900 = 33.33333.
        put(form, "order_margin", openq_num("%20.5f", openq_margin(base, s.cost)));
    }
    show_currency(form, s.customer_found ? openq_text(s.customer.currency) : "");
    op_status_text(form, h.status, openq_credit_note(h) ? OP_STATUS_CREDIT_NOTE : 0, h.hold);
    put(form, "picking_status", openq_picked_text(openq_text(h.picking_status).c_str(), 0));
    // Shows how the order was searched for, as letter, slash and key: key 123 under letter 'a'
    // gives "a/123". Any other letter blanks the field.
    switch (s.letter) {
        case 'a': put(form, "search_key", std::string("a/") + s.key); break;
        case 'c': put(form, "search_key", std::string("c/") + s.key); break;
        case 'p': put(form, "search_key", std::string("p/") + s.key); break;
        case 'f': put(form, "search_key", std::string("f/") + s.key); break;
        default: put(form, "search_key", ""); break;
    }
}

// The line pages: what is shown and where the next page starts.
struct pages_state {
    // Stays the order's own form even while the line-detail form lies over it; detail_page and
    // detail_open tell which of the two is in use.
    const char* form = "";
    int last_line = 0;     // number of the last line shown
    int first_line = 0;    // the line before the first of the page shown
    int detail_page = 1;   // 1 the normal rows; 2.. the line-detail pages
    bool detail_open = false;
    // The scheme discounts of the lines shown, by line number: a line
    // shown again on a later page counts once.
    std::map<int, double> discounts;
    // Adds up the lines seen so far, so the total grows as new pages are shown and stays the same
    // when a page is shown again.
    double discount_total() const {
        double total = 0;
        for (const auto& [line, discount] : discounts) total += discount;
        return total;
    }
};

// The fields that rows_clear blanks. A field that fill_row or fill_detail_row writes has to be
// listed here, or a shorter page or a comment line would leave the text of the row shown there
// before.
const char* const ROW_FIELDS[] = {
    "lineno", "warehouse", "product", "description", "description2", "section", "quantity", "price", "tran_price",
    "pricing_unit", "value", "line_cost", "list_price", "tran_lprice", "discount_pct", "margin", "cost", "tran_cost",
    "weight", "vat", "supvat", "totvat", "vat_rate", "supp_vat_code", "supp_vat_rate", "unit_factor", "orig_quantity",
    "orig_ordno", "changed_price", "crsd", "serial_ind", "back_ind", "dt_vehicle_ref", "dt_make_wo", "unit", "bin",
    "vat_code", "disc_code", "nl_cat", "analysis_a", "analysis_b", "analysis_c", "nl_sales_ac", "nl_stock_ac",
    "nl_cost_ac", "nl_disc_ac", "vat_ind", "unit_group", "unit_op", "partial_release", "proj_code", "project_code",
    "revenue_code", "tpresent", "comment", "attach_comment_to", "analysis_code", "analysis_description"};

// Must run before the rows are filled: fill_row returns early for comment lines and leaves several
// fields out depending on switches, relying on them being blank already. Screen rows count from 1.
void rows_clear(const char* form, int rows) {
    for (const char* f : ROW_FIELDS)
        for (int r = 1; r <= rows; ++r) putarray(form, f, r, "");
}

// A line counts as changed when the audit file holds a record under its 14-character key of order
// and line number. With the audit file not open the answer is no.
bool price_changed(const openq_state& s, const opdet_row& line) {
    if (s.price_audit.get() < 0) return false;
    char key[24] = {};
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    return ARead(s.price_audit.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
}

// The value a row shows: the line's value less its scheme discount (which
// adds to the order's discount charges found on the pages), or less its
// share of the order's discount charges.
double line_value(const openq_state& s, pages_state& p, const opdet_row& l) {
    const openq_later_services& later = openq_later();
    double value = l.net_value;
    if (s.discount_schemes) {
        // The scheme discount needs both services and two bases that are not zero; failing any of
        // these the line keeps its full net value and nothing is remembered for the header.
        if (later.line_discountable && later.line_discount && s.order_base != 0 && s.product_base != 0 &&
            later.line_discountable(s.header, l)) {
            const double discount = later.line_discount(s.header, l, s.order_base, s.product_base);
            value -= discount;
            p.discounts[opdet_line_number(l)] = discount;
        }
    } else if (s.discount_project && s.value != 0) {
        // The line bears the charges in proportion to its value: a line of 200 in an order of 1000
        // with charges of 50 shows 200 - 200 / 1000 * 50 = 190. The test for a zero order value
        // above keeps the division possible.
        value -= value / s.value * s.order_charges;
    }
    return value;
}

// Fills row r of the normal page from one line and expects the row to be blank already. The totals
// and discount charges of the order must be known, because line_value uses them.
void fill_row(openq_state& s, pages_state& p, int r, const opdet_row& l) {
    const char* f = p.form;
    auto a = [&](const char* field, const std::string& text) { putarray(f, field, r, text); };
    // A money field: shown, and remembered for F14.
    auto m = [&](const char* field, const char* format, double amount) {
        // A field written through this helper must also be in LINE_MONEY. show_lines uses that
        // list to forget the amounts of the page before and to switch new rows to the alternative
        // currency.
        a(field, openq_num(format, amount));
        alt_register(s, f, field, r, amount);
    };
    char number[8];
    // The line number is the four characters after the order number, padded with blanks in front.
    // They have no terminator of their own, hence the string of exactly four; "  12" is shown as
    // 12.
    std::snprintf(number, sizeof number, "%d", std::atoi(std::string(l.line_key + 10, 4).c_str()));
    a("lineno", number);
    a("warehouse", openq_text(l.warehouse));
    const std::string section = openq_later().section_text ? openq_later().section_text(l, s.origins.get()) : "";
    a("section", section);
    // A comment line shows its text, with the number, warehouse and section set above, and nothing
    // else; the price and quantity fields stay blank.
    if (l.line_type[0] == 'C') {
        a("comment", openq_text(l.long_description));
        return;
    }
    a("product", openq_text(l.product));
    a("description", openq_text(l.description));
    a("description2", openq_text(l.long_description));
    char st_dir[64] = {};
    std::snprintf(st_dir, sizeof st_dir, "%s", s.config.st_directory);
    // The decimals are settled line by line: the line's own digit first, then the stock record's,
    // then the order's default. The quantity below is the one in selling units.
    const int qd = openq_qty_decimals(l.warehouse, l.product, l.unit, l.sell_qty_decs, s.qty_decimals,
                                      s.stock_installed, st_dir);
    a("quantity", openq_num(qd, openq_line_quantity(s.header, l, true)));
    const bool vatless = no_vat_line(l);
    double price = s.pl_price ? l.price_net_price : l.sell_net_price;
    if (l.vat_inclusive[0] == 'Y') price -= l.vat_amount + l.second_vat_amount;
    m("price", s.value_format, price);
    // Without pl_price these two fields are not written and stay as blank as rows_clear left them.
    if (s.pl_price) {
        m("tran_price", s.value_format, l.sell_list_price);
        a("pricing_unit", openq_text(l.price_unit));
    }
    // This call does more than return a figure: under the discount schemes it records the line's
    // discount in p, which show_order_discount adds up after the page is filled.
    const double value = line_value(s, p, l);
    m("value", s.money_format, value);
    m("line_cost", s.value_format, l.unit_cost * l.ordered_qty);
    m("list_price", s.value_format, l.list_price);
    m("tran_lprice", s.value_format, s.pl_price ? l.price_list_price : l.sell_list_price);
    // Type 'Y' marks the discount as an amount of money, shown in the money format; otherwise it
    // is a percentage, so 12.5 appears as "12.50 %".
    a("discount_pct", l.discount_type[0] == 'Y' ? openq_num(s.money_format, l.discount)
                                                 : openq_num("%.2f", l.discount) + " %");
    a("margin", openq_num("%.5f", l.margin_percent));
    m("cost", s.value_format, l.unit_cost);
    m("tran_cost", s.value_format, l.sell_unit_cost);
    a("weight", openq_num("%.5f", l.unit_weight));
    m("vat", s.money_format, vatless ? 0 : l.vat_amount);
    m("supvat", s.money_format, vatless ? 0 : l.second_vat_amount);
    m("totvat", s.money_format, vatless ? 0 : l.vat_amount + l.second_vat_amount);
    // Right-aligned in its column: the description before it is not cut
    // on the screen, and the blank in front keeps the two apart.
    char rate[24];
    // The choice between 0 and the rate has type double, as the format needs, so a line without
    // tax prints "  0.00" and a rate of 17.5 prints " 17.50".
    std::snprintf(rate, sizeof rate, "%6.2f", vatless ? 0 : l.vat_rate);
    a("vat_rate", rate);
    a("supp_vat_code", openq_text(l.second_vat_code));
    a("supp_vat_rate", openq_num("%.3f", l.second_vat_rate));
    a("unit_factor", openq_num("%.6f", l.unit_factor));
    a("changed_price", price_changed(s, l) ? "C" : " ");
    // Both texts are empty when no service knows an original for the line, which leaves the two
    // fields blank.
    const openq_original original = openq_original_of(s, l);
    a("orig_quantity", original.quantity);
    a("orig_ordno", original.order);
    if (s.ship_date) a("crsd", openq_text(l.ship_date));
    a("serial_ind", openq_text(l.serial_indicator));
    a("back_ind", openq_text(l.line_state));
    a("dt_vehicle_ref", openq_text(l.pick_stamp));
    a("dt_make_wo", openq_text(l.works_order_flag));
    a("unit", openq_text(l.unit));
    a("bin", openq_text(l.stock_reference));
    a("vat_code", openq_text(l.vat_code));
    a("disc_code", openq_text(l.discount_group));
    a("nl_cat", openq_text(l.category_code));
    a("analysis_a", openq_text(l.product_group1));
    a("analysis_b", openq_text(l.product_group2));
    a("analysis_c", openq_text(l.product_group3));
    a("nl_sales_ac", openq_text(l.nominal_code1));
    a("nl_stock_ac", openq_text(l.nominal_code2));
    a("nl_cost_ac", openq_text(l.nominal_code3));
    a("nl_disc_ac", openq_text(l.nominal_code4));
    a("vat_ind", openq_text(l.vat_inclusive));
    a("unit_group", openq_text(l.new_product_mark));
    a("unit_op", openq_text(l.unit_operator));
    if (using_pr_da0558()) {
        // The project text is looked up by the line's full key. The buffer is zeroed and longer
        // than the 14 characters, so the key ends properly.
        char key[16] = {};
        field_set(key, std::string(l.line_key, 14));
        a("proj_code", oi_detpr_text(key));
    }
}

// The analysis code of a line on line-detail page n (2 to 4).
std::string analysis_code(const opdet_row& l, int n) {
    // Page 2 shows the first code, page 3 the second, page 4 the third. Page 1 is the normal rows
    // and does not come here, as fill_detail_row asks for page 2 or higher.
    return n == 2 ? openq_text(l.tran_code1) : n == 3 ? openq_text(l.tran_code2) : openq_text(l.tran_code3);
}

// "Y" when the line has an extended text.
std::string text_present(const openq_state& s, const opdet_row& l) {
    if (s.line_texts.get() < 0) return "";
    char key[24] = {};
    std::snprintf(key, sizeof key, "%.14s", l.line_key);
    char row[96] = {};
    ARead(s.line_texts.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (ARead(s.line_texts.get(), DBI_NEXT, key, 1, 0, row, sizeof row) < 0) return "";
    // DBI_NEXT brings whatever text record follows the position, possibly that of a later line.
    // Only a record that begins with this line's 14 characters proves that the line has a text.
    return std::memcmp(row, l.line_key, 14) == 0 ? "Y" : "";
}

// The short row of the line-detail form. It goes by the same lines as the normal page, and what it
// adds depends on the switches: the analysis code of the page chosen, the mark for an extended
// text, or both. Comment lines show their text in description2.
void fill_detail_row(openq_state& s, pages_state& p, int r, const opdet_row& l) {
    const char* f = "toggle_line_details";
    auto a = [&](const char* field, const std::string& text) { putarray(f, field, r, text); };
    a("warehouse", openq_text(l.warehouse));
    if (l.line_type[0] == 'C') {
        a("description2", openq_text(l.long_description));
        return;
    }
    a("product", openq_text(l.product));
    if (s.line_pages_431 && p.detail_page >= 2) a("analysis_code", analysis_code(l, p.detail_page));
    if (s.line_pages_730) a("tpresent", text_present(s, l));
}

// Orders whose lines can be inserted between others keep their sequence
// in the line links (opdeth.m): key 1 the line's own key, key 2 its place
// in the order. The links are positioned after the link of line `after`
// (at the order's first link for 0).
void links_position(const openq_state& s, const std::string& order, int after) {
    char key[40] = {};
    opdeth_row link{};
    std::snprintf(key, sizeof key, "%-10s%4d", order.c_str(), after);
    if (after > 0 && ARead(s.line_links.get(), DBI_EQUAL, key, 1, 0, &link, sizeof link) >= 0) {
        // In a link row, line_key holds the place in the order (key 2) and link_key the key of the
        // line itself. The link found by the line's own key thus gives the place, and the file is
        // then positioned there, so that the next read brings the link after it.
        std::snprintf(key, sizeof key, "%s", std::string(field_text(link.line_key)).c_str());
        ARead(s.line_links.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
        return;
    }
    std::snprintf(key, sizeof key, "%-10s", order.c_str());
    ARead(s.line_links.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
}

// True when the order's lines have links. An order without any (made
// before lines could be inserted) is shown in the order of its lines.
bool order_has_links(const openq_state& s, const std::string& order) {
    char key[40] = {};
    std::snprintf(key, sizeof key, "%-10s", order.c_str());
    opdeth_row link{};
    // This moves the same links handle that the page walk uses, so show_lines asks this question
    // before it calls links_position. The other way round the page would start at the wrong link.
    ARead(s.line_links.get(), DBI_EQUAL, key, 2, 0, nullptr, 0);
    return ARead(s.line_links.get(), DBI_NEXT, key, 2, 0, &link, sizeof link) >= 0 &&
           std::string(rtrim(std::string_view(link.line_key, 10))) == order;
}

// The line of the next link of the order; false at the end of its links.
// A link whose line is gone is passed over.
bool next_linked_line(const openq_state& s, const std::string& order, opdet_row& line) {
    char key[40] = {};
    opdeth_row link{};
    // Each turn passes over one link whose line cannot be read. The bound ends the search after
    // 100000 such links in one call, and the page then stops as at the end of the order.
    for (int guard = 0; guard < 100000; ++guard) {
        if (ARead(s.line_links.get(), DBI_NEXT, key, 2, 0, &link, sizeof link) < 0) return false;
        if (std::string(rtrim(std::string_view(link.line_key, 10))) != order) return false;
        char line_key[24] = {};
        // link_key names the line to show. Lines are fetched one by one by full key here, so the
        // position in the lines file does not matter while the links lead.
        std::snprintf(line_key, sizeof line_key, "%.14s", link.link_key);
        if (ARead(s.lines.get(), DBI_EQUAL, line_key, 1, 0, &line, sizeof line) >= 0) return true;
    }
    return false;
}

// The order's discount charges once its lines are totalled: listed for
// the discount schemes, or summed from the charge repository. Where the
// switch asks for them and no service gives them, the clerk is told once
// a run that the values stand without them.
void order_discount_charges(openq_state& s) {
    // Starts the order's page discounts afresh; show_order_discount fills them in as rows are
    // shown.
    s.page_discounts = 0;
    const openq_later_services& later = openq_later();
    // Each way of charging needs its own services: the schemes need both the list of charges and
    // the line discount, the charge repository just the one sum.
    const bool served = s.discount_schemes ? later.order_charges && later.line_discount
                                           : later.order_discount_charges != nullptr;
    if (!s.discount_schemes && !s.discount_project) return;
    if (!served) {
        // The flag lives in the enquiry's state and not in the page's, so going on to another
        // order does not bring the message up again.
        if (!s.discounts_told) fpopmsg("discount_charges_not_shown");
        s.discounts_told = true;
        return;
    }
    // The schemes are handed the two bases, so order_totals must have run. The other way leaves
    // its sum in order_charges, which line_value spreads over the rows.
    if (s.discount_schemes)
        later.order_charges(s.header, s.order_base, s.product_base);
    else
        s.order_charges = later.order_discount_charges(s.header);
}

// Shows one page of lines from the line after p.last_line on.
void show_lines(openq_state& s, pages_state& p) {
    // Remembers where this page starts. F12 sets last_line back to first_line before it calls
    // again, and so shows the same lines in the other layout.
    p.first_line = p.last_line;
    const bool detail = p.detail_page > 1;
    const char* form = detail ? "toggle_line_details" : p.form;
    rows_clear(form, s.rows);
    // The rows of the page before go: a shorter page must not bring them
    // back on F14.
    if (!detail)
        for (const char* field : LINE_MONEY) alt_forget(form, field);
    const std::string order = openq_text(s.header.order_number);
    char key[24] = {};
    std::snprintf(key, sizeof key, "%-10s%4d", order.c_str(), p.last_line);
    // The link order is used when all three hold: the discount project is on, the links file is
    // open, and this order has links. Otherwise the lines come in the order of their numbers.
    const bool links = s.discount_project && s.line_links.get() >= 0 && order_has_links(s, order);
    if (links)
        links_position(s, order, p.last_line);
    else
        ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row line{};
    for (int r = 1; r <= s.rows; ++r) {
        if (links ? !next_linked_line(s, order, line)
                  : ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) < 0)
            break;
        // Ends the page at the order's last line. Rows not reached stay blank, since rows_clear
        // has run over the whole page.
        if (std::string(rtrim(std::string_view(line.line_key, 10))) != order) break;
        if (detail)
            fill_detail_row(s, p, r, line);
        else
            fill_row(s, p, r, line);
        // Records the line just shown as the point to go on from. In link order this need not be
        // the highest number on the page; links_position finds the line's place from it.
        p.last_line = std::atoi(std::string(line.line_key + 10, 4).c_str());
    }
    // A page shown while the header is in the alternative currency
    // follows it.
    if (!detail && s.alt_shown)
        for (const char* field : LINE_MONEY) alt_show(form, field, 2);
}

// With the discount schemes the header's discount takes in the line
// discounts found on the pages so far (the print takes the same).
void show_order_discount(openq_state& s, const pages_state& p) {
    if (!s.discount_schemes) return;
    // Taken from the whole map each time instead of adding the new page: with 10 in the header and
    // lines of 4 and 6 seen, the field shows 20, and still 20 after going back to a page.
    s.page_discounts = p.discount_total();
    const double discount = s.header.order_discount + s.page_discounts;
    putfield(p.form, "order_discount", openq_num(s.money_format, discount));
    // Registered again under the same field and row, so that F14 converts the new sum and not the
    // header's discount alone.
    alt_register(s, p.form, "order_discount", 0, discount);
}

void delivery_address(const ophead_row& h) {
    openform("del_address");
    const char* lines[] = {h.address1, h.address2, h.address3, h.address4, h.address5};
    // The array holds bare pointers, which carry no field width, so the 34 characters of an
    // address line are given explicitly.
    for (int i = 0; i < 5; ++i) putarray("del_address", "address", i + 1, openq_text(lines[i], 34));
    putfield("del_address", "postcode", "");
    fpopmsg("press_return");
    closform("del_address");
}

// Tells the clerk when the order's payment method is no longer on file:
// the terms are still shown, as they stand on the order.
void method_on_file(const ophead_row& h) {
    char code[5] = {};
    // The code has four characters under the da0417 switch and two without it; the buffer has room
    // for the longer one and its terminator.
    field_set(code, openq_text(h.payment_method, using_da0417() ? 4 : 2));
    // The payment table may already be open for someone else. It is opened here just when it was
    // not, and closed again below under the same condition, so that the table is left as it was
    // found.
    const bool was_open = cm_paycat_file(CM_HANDLE, 0) >= 0;
    if (!was_open && cm_paycat_file(CM_OPEN, 0) < 0) {
        fpopmsg("method_not_on_file");
        return;
    }
    char row[64] = {};
    const bool found = cm_paycat_lookup(code, 0, row) != 0;
    if (!was_open) cm_paycat_file(CM_CLOSE, 0);
    if (!found) fpopmsg("method_not_on_file");
}

// The order's payment terms as their entry shows them, only shown: F6
// the next page while there is one, F3 the first, F1 back.
void terms_window(openq_state& s) {
    // Both key lines are fetched before the scope below changes the application context to
    // order_terms, while the enquiry's own texts are still the ones in force.
    const std::string keys_more = fmsg("terms_keys_more");
    const std::string keys = fmsg("terms_keys");
    const app_context_scope terms("op", "order_terms", 10);
    const char* form = using_da0417() ? "pay_dets_417" : "payment_details";
    openform(form);
    if (cm_charge_on()) putfield(form, "charge_field", fmsg("charge_msg"));
    ophead_x x{};
    method_on_file(s.header);
    int page = 1;
    for (;;) {
        // Shows the page and also tells whether another follows, so the keys can be settled only
        // after this call. F6 is allowed just while there is more, which keeps page from running
        // past the end.
        const bool more = op_paydet_show(s.header.order_number, &s.header, page, &x) != 0;
        fkeys(more ? keys_more : keys);
        if (more)
            keys_allow_only({1, 3, 6});
        else
            keys_allow_only({1, 3});
        keys_apply();
        const int k = getkey();
        if (k == 1) break;
        // With F1 dealt with, the key is F6 for the next page or F3 for the first.
        page = k == 6 ? page + 1 : 1;
    }
    closform(form);
}

// Needs both the system setting and a payment method on the order; the key line and the list of
// allowed keys use the same answer.
bool terms_offered(const openq_state& s) {
    return syskey_yes("CM_INSTAL", "00") && !openq_text(s.header.payment_method, 3).empty();
}

// Mark 'c' offers the key at any status, mark 'y' only below status '5' and not for an archived
// order. The F2 branch below relies on this: whatever is not 'c' is taken as 'y'.
bool f2_offered(const openq_state& s) {
    const char b = s.header.back_to_back[0];
    return b == 'c' || (b == 'y' && s.header.status[0] < '5' && !s.archive);
}

}  // namespace

// Shows one order until the clerk leaves it. F9 returns next; F1, or reaching the bound on key
// strokes, returns leave. The steps before the loop depend on each other: totals give the bases
// for the charges, the header shows the totals, the rows need totals and charges, and the order
// discount is added up from the rows.
openq_exit openq_order_pages(openq_state& s) {
    pages_state p;
    p.form = page_form(s.header);
    openform(p.form);
    // Asks the open form how many rows it has, with 8 as the default, so it must follow openform
    // and come before order_totals, which divides by it.
    s.rows = openq_array_rows("product", 8);
    order_totals(s);
    order_discount_charges(s);
    fill_header(s, p.form);
    show_lines(s, p);
    show_order_discount(s, p);
    // The number of the page that the next F6 will show; page 1 is already on the screen.
    int counter = 2;
    // The extended-text page gives its F12 to nothing else but gives way
    // to the currency switch's key line.
    const bool details = s.line_pages_431 || (s.line_pages_730 && !using_da0659());
    const bool tax_window = using_da0460() != 0;
    const bool transport = using_da0746_da0820() != 0;
    int exit_key = 1;
    for (int loops = 0; loops < 1000; ++loops) {
        // The key list and its texts are built anew for each key stroke, because F2 depends on the
        // header's status, which an instant invoice under F10 can change.
        std::vector<int> keys = {1, 3, 5, 6, 7, 8, 10};
        std::string line1, line2;
        const bool f9 = !(s.called && using_da0924());
        if (f9) {
            keys.push_back(9);
            line1 = fmsg("f9_next_order") + "  ";
        }
        if (f2_offered(s)) {
            keys.push_back(2);
            line1 += fmsg("f2_purchase_order") + "  ";
        }
        const bool terms = terms_offered(s);
        if (terms) {
            keys.push_back(4);
            line1 += fmsg("f4_pay_terms") + "  ";
        }
        line1 += fmsg("f3_f6") + "  " + fmsg("f8_del_add") + "  " + fmsg("f10") + "  " + fmsg("f1");
        if (tax_window) {
            keys.push_back(11);
            line2 += fmsg("at_F11_view_tax") + "  ";
        } else if (s.legal_papers) {
            // F11 has two uses and the tax window comes first; the F11 branch below tests in the
            // same order, so key line and action agree.
            keys.push_back(11);
            line2 += fmsg("F11_leg_pap_dets") + "  ";
        }
        if (details) {
            keys.push_back(12);
            line2 += fmsg(s.line_pages_431 ? "toggle_keys" : "list_f12") + "  ";
            if (s.line_pages_431) {
                // These two keys move through the line-detail pages in both directions; they are
                // turned into F12 after the key is read.
                keys.push_back(33);
                keys.push_back(34);
            }
        }
        if (using_da0659()) {
            keys.push_back(14);
            line2 += fmsg("f14_currtoggle") + "  ";
        }
        if (transport) {
            keys.push_back(13);
            line2 += fmsg("f13_transport") + "  ";
        }
        line2 += fmsg("f5_family_browse");
        fkeys(line1, line2);
        // Empties the list of allowed keys first, then adds those offered now, so that nothing
        // stays allowed from the turn before or from another window.
        keys_allow_only({});
        for (int k : keys) keys_allow_more({k});
        keys_apply();
        int k = getkey();
        if (k == 34) k = 12;
        // Must be noted before the next line turns 33 into 12, or the direction would be lost.
        const bool backwards = k == 33;
        if (k == 33) k = 12;
        // Leaves the loop instead of returning, so that the forms are closed and the services
        // ended below.
        if (k == 1 || k == 9) {
            exit_key = k;
            break;
        }
        switch (k) {
            case 2:
                if (s.header.back_to_back[0] == 'c')
                    b2b_browse(openq_text(s.header.order_number).c_str(), 1, 0);
                else
                    xref_browse(s.lines.get(), openq_text(s.header.order_number).c_str());
                break;
            case 3:
            case 6:
                if (k == 3) counter = 1;
                // F6 after the last page starts again at the first. With 3 pages the counter
                // stands at 4 after page 3, becomes 1 here, and last_line goes back to 0 with it.
                if (counter > s.pages) counter = 1;
                if (counter == 1) p.last_line = 0;
                putfield(p.form, "pages", fmsg("page_count", counter, s.pages));
                show_lines(s, p);
                show_order_discount(s, p);
                ++counter;
                break;
            case 4:
                terms_window(s);
                useform(p.form);
                break;
            case 5:
                openq_family_matrix(s);
                // The grid stood where the page was: the page comes back.
                openq_show_heading(s);
                putfield(p.form, "*", "");
                break;
            case 8: delivery_address(s.header); break;
            case 10:
                // Called from another program, F10 first asks what to print: 11 invoices the order
                // at once, 10 goes on to print it, and any other answer drops out without doing
                // either.
                if (s.called) {
                    const int choice = poplist_keys({fmsg("what_print")}, {1, 10, 11});
                    if (choice == 11) {
                        openq_instant_invoice(s);
                        // The order has moved on: its status as it stands now.
                        if (openq_read_header(s, openq_text(s.header.order_number).c_str()))
                            op_status_text(p.form, s.header.status,
                                           openq_credit_note(s.header) ? OP_STATUS_CREDIT_NOTE : 0, s.header.hold);
                        break;
                    }
                    if (choice != 10) break;
                }
                openq_print_order(s);
                break;
            case 11:
                if (tax_window) {
                    ophead_x x{};
                    tax_details_window(&s.header, &x, using_da0460_da0525() ? 2 : 1);
                } else {
                    // The window takes the header by writable pointer, so it gets a copy and the
                    // order shown in the enquiry keeps its values.
                    ophead_row h = s.header;
                    opheadl_row lp{};
                    lp_record_read(1, 1, h.order_number, 0, &lp, 8);
                    lp_details_entry("DISPLAY", &h, &lp, s.money_decimals, s.lines.get(), nullptr, nullptr, 0);
                }
                break;
            case 12: {
                // With line_pages_431 there are three detail pages after the normal rows,
                // otherwise one.
                const int last = s.line_pages_431 ? 4 : 2;
                int next = backwards ? p.detail_page - 1 : p.detail_page + 1;
                // Forwards the pages go round: from 4 the next is 5, past the last, so 1.
                // Backwards they stop: from 1 the next is 0, set to 1 again, and the test below
                // then leaves the screen alone.
                if (next > last) next = 1;
                if (next < 1) next = 1;
                if (next == p.detail_page) break;
                if (next > 1 && !p.detail_open) {
                    openform("toggle_line_details");
                    p.detail_open = true;
                }
                p.detail_page = next;
                // The change of layout stays on the same lines, and the page counter is left
                // alone, so F6 goes on from where the clerk was.
                p.last_line = p.first_line;
                if (next == 1) {
                    if (p.detail_open) closform("toggle_line_details");
                    p.detail_open = false;
                    useform(p.form);
                } else {
                    // The headings number the detail pages alone, so page 2 is the first of them.
                    putfield("toggle_line_details", "heading", fmsg("toggle_heading", next - 1));
                }
                show_lines(s, p);
                break;
            }
            case 14: {
                if (altcurr_entries() == 0) {
                    fpopmsg("alt_curr_not_avail");
                    break;
                }
                // A null field means the whole form, header and rows together. State 1 asks for
                // the order's own currency, 2 for the alternative.
                const std::string shown = alt_show(p.form, nullptr, s.alt_shown ? 1 : 2);
                // The alternative counts as shown only if the currency that came back differs from
                // the order's own. When the same one comes back, the flag stays off and the next
                // F14 asks for the alternative again.
                s.alt_shown = !s.alt_shown && shown != shown_own_currency(s);
                show_currency(p.form, s.alt_shown ? shown : s.customer_found ? openq_text(s.customer.currency) : "");
                break;
            }
            case 13:
                if (openq_later().transport_menu)
                    openq_later().transport_menu(s.header);
                else
                    fpopmsg("transport_not_in_use");
                break;
            default: break;
        }
        // The branches above may have opened other windows. The form in use is set again after
        // each key: the detail form while it is open, otherwise the order's page.
        useform(p.detail_open ? "toggle_line_details" : p.form);
    }
    // Closes what lies on top first, then ends the scheme services begun in order_totals. The
    // amounts remembered for F14 are dropped and the flag cleared, so the next order starts in its
    // own currency.
    if (p.detail_open) closform("toggle_line_details");
    if (s.discount_schemes && openq_later().order_end) openq_later().order_end();
    alt_forget(nullptr, nullptr);
    s.alt_shown = false;
    closform(p.form);
    return exit_key == 9 ? openq_exit::next : openq_exit::leave;
}

// ---------------------------------------------------------------- helpers

openq_original openq_original_of(const openq_state& s, const opdet_row& line) {
    openq_original out;
    double quantity = 0;
    std::string order;
    // With no service, or none that knows the line, both texts stay at their defaults. A quantity
    // of zero or less is left out while the order number is still given.
    if (!openq_later().original_of || !openq_later().original_of(line, &quantity, &order)) return out;
    if (quantity > 0) out.quantity = openq_num(s.qty_decimals, quantity);
    out.order = order;
    return out;
}

// Chooses which quantity stands for the line at this stage. With 10 ordered, 6 allocated and 4
// despatched, header status '1', 'Q' or 'S' or line state 'B' gives 10; failing that, a blank line
// state gives 6 and any other state 4. The header's status is looked at first, so it outweighs a
// blank state.
double openq_line_quantity(const ophead_row& header, const opdet_row& line, bool selling) {
    const char c = header.status[0];
    const double ordered = selling ? line.sell_ordered_qty : line.ordered_qty;
    const double allocated = selling ? line.sell_allocated_qty : line.allocated_qty;
    const double despatched = selling ? line.sell_despatched_qty : line.despatched_qty;
    if (c == '1' || c == 'Q' || c == 'S' || line.line_state[0] == 'B') return ordered;
    if (line.line_state[0] == ' ' || line.line_state[0] == '\0') return allocated;
    return despatched;
}

// The profit as a percentage of the sale, not of the cost: 200 sold at a cost of 150 gives 25. The
// negated test sends zero, negative and not-a-number bases to 0, so nothing is divided by them.
double openq_margin(double base, double cost) {
    if (!(base > 0)) return 0;
    return (base - cost) * 100.0 / base;
}

// Credit notes, known by "CN" at the start of the number, have places of their own for '7' and '8'
// (9 and 10), so they are tested before the plain rule that takes '1' to '8' to 0 to 7. A status
// without a place gives -1, which callers must test before using it as an index.
int openq_status_index(const char* order_number, char status) {
    const bool cn = std::strncmp(order_number, "CN", 2) == 0;
    if (cn && status == '7') return 9;
    if (cn && status == '8') return 10;
    if (status >= '1' && status <= '8') return status - '1';
    switch (status) {
        case '9': return 8;
        case 'S': return 11;
        case 'Q': return 12;
        case 'C': return 13;
        default: return -1;
    }
}

namespace {
// Reads the stock record of warehouse and product in the stock directory.
bool stock_record(const char* warehouse, const char* product, const char* stock_dir, stock_row& row) {
    // The stock file is opened through a handle of its own on each call, and a failure to open it
    // is reported like a missing record: false, with the caller's row not filled.
    char path[160];
    edition_path(path, sizeof path, stock_dir, "stock.m");
    openq_handle h;
    if (!h.open(path)) return false;
    char key[32];
    // The key is two characters of warehouse and twenty of product, both padded with blanks; the
    // precision also stops the read at the field's width where there is no terminator.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    return ARead(h.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}
}  // namespace

int openq_qty_decimals(const char* warehouse, const char* product, const char* line_unit, const char* line_decimals,
                       int default_decimals, bool stock_installed, const char* stock_dir) {
    // A digit on the line itself settles the matter without touching the stock file: '3' gives 3.
    // A null, blank or other character goes on to the stock record.
    if (line_decimals && line_decimals[0] >= '0' && line_decimals[0] <= '9') return line_decimals[0] - '0';
    if (!stock_installed) return default_decimals;
    stock_row row{};
    if (!stock_record(warehouse, product, stock_dir, row)) return default_decimals;
    // The stock record's decimals belong to its own unit, so they count only when the line is in
    // that same unit and the field holds a digit. A line sold in another unit takes the default.
    if (openq_text(row.unit_code) == std::string(rtrim(field_text(line_unit, 12))) && row.number_of_dp[0] >= '0' &&
        row.number_of_dp[0] <= '9')
        return row.number_of_dp[0] - '0';
    return default_decimals;
}

// The same search without a line: no unit is compared, so the stock record's digit is taken as it
// stands, and the default serves when stock is not installed, the record is not found or the field
// holds no digit.
int openq_stock_qty_decimals(const char* warehouse, const char* product, int default_decimals, bool stock_installed,
                             const char* stock_dir) {
    if (!stock_installed) return default_decimals;
    stock_row row{};
    if (!stock_record(warehouse, product, stock_dir, row)) return default_decimals;
    if (row.number_of_dp[0] >= '0' && row.number_of_dp[0] <= '9') return row.number_of_dp[0] - '0';
    return default_decimals;
}
