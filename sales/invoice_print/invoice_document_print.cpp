// The printed invoice or credit note: its texts, its two header blocks on
// every page, the continuation tail of a full page, the line blocks, and
// the tail with the VAT analysis (and the VAT table with supplementary
// VAT). Fields are bound by number to the current block and printed with
// printout; a print that finds the page full is repeated after the page
// continuation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/ledgers/batches/run_logs.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/tax/ec_trade/ec_records.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/dir_table.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/charges/charge_doc_lines.h"
#include "sales/document_print/engine_lines.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/invoice_print/invoice_print.h"
#include "sales/invoice_print/invoice_print_fields.h"
#include "sales/invoice_print/invoice_print_state.h"
#include "sales/invoice_print/print_binder.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "sales/line_price/price_support.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "tables/payment_terms.h"
#include "tables/sales_document_print.h"
#include "tables/vat.h"

namespace {

using binder = invp_binder;

constexpr int CEVAT_FILE = 3;

bool blank(std::string_view s) { return trim(s).empty(); }

// Makes the document's form current on the document's spool.
void use_form(invoice_run_context& ctx, const char* form) { useprint(form, invp_print(ctx).doc_spool); }

// Prints the block with the binder's fields; a full page is continued and
// the block printed again.
int print_block(invoice_run_context& ctx, const char* form, std::string_view block, const binder& fields) {
    int result = printout(block, fields.count());
    if (result == -1 && printerr == -1) {
        invp_page_tail(ctx);
        use_form(ctx, form);
        fields.bind_again();
        result = printout(block, fields.count());
    }
    return result;
}

// The document's page number text of its kind.
void page_texts(invoice_run_context& ctx, invp_print_state& p) {
    std::snprintf(p.pageno, sizeof p.pageno, "%-10d", ctx.is_credit_note ? p.credit_page : p.invoice_page);
    std::snprintf(p.invpage, sizeof p.invpage, "%-4d", p.doc_page);
}

// The settlement amount of the document at percent as a text ("" when
// none).
std::string settlement_text(const invoice_run_context& ctx, double percent) {
    if (!ctx.settle_disc_total || pellround(percent, 6) == 0 || !std::isfinite(percent)) return "";
    const double base = ctx.settle_calc_gross ? ctx.doc_gross_total : ctx.doc_goods_total;
    char t[40];
    std::snprintf(t, sizeof t, "%.*f", ctx.doc_decimals, pellround(base * percent / 100.0, ctx.doc_decimals));
    return t;
}

// The source order of the current line: the order a consolidated line came
// from, else the order itself.
std::string line_source_order(const invoice_run_context& ctx) {
    const std::string_view source = field_text(ctx.order_header.source_order);
    if (!blank(source)) return std::string(rtrim(source.substr(0, 10)));
    return std::string(rtrim(field_text(ctx.order_line.line_key).substr(0, 10)));
}

// A day number of the shipping history as a date text; blank for none.
void ship_date(char* out, size_t size, int32_t day) {
    std::snprintf(out, size, "%s", day > 0 ? datconv(day).c_str() : "");
}

// Loads the shipping details of the source order (from its newest print
// in stshist.m, found by the table's second key) unless they are those
// of that order already. Details of an order without such a print are
// blank.
void ship_details_load(invp_print_state& p, const std::string& source) {
    if (p.ship_loaded && source == p.ship.source_order) return;
    p.ship = invp_ship_details{};
    std::snprintf(p.ship.source_order, sizeof p.ship.source_order, "%.10s", source.c_str());
    p.ship_loaded = 1;
    dir_table table("STFILESDD", "stshist.m", 0, 0);
    if (!table.ok()) return;
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, "OP%-10.10s", source.c_str());
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", wanted);
    stshist_row row{};
    // The first print of the source, then the ones after it.
    bool have = ARead(table.handle, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0;
    for (;; have = false) {
        if (!have && ARead(table.handle, DBI_NEXT, key, 2, 0, &row, sizeof row) < 0) return;
        if (std::strncmp(row.source, wanted, 12) != 0) return;
        if (rtrim(field_text(row.newest)) == "N") break;
    }
    std::snprintf(p.ship.ship_number, sizeof p.ship.ship_number, "%.10s", row.ship_key + 2);
    // The first form follows the department's two characters.
    const std::string first_form(field_text(row.first_form));
    const std::string from = first_form.size() > 2 ? std::string(rtrim(first_form.substr(2, 10))) : "";
    std::snprintf(p.ship.from_form, sizeof p.ship.from_form, "%s", from.c_str());
    std::snprintf(p.ship.to_form, sizeof p.ship.to_form, "%s", std::string(rtrim(field_text(row.last_form))).c_str());
    ship_date(p.ship.print_date, sizeof p.ship.print_date, row.date_printed);
    ship_date(p.ship.despatch_date, sizeof p.ship.despatch_date, row.despatch_date);
}

// The shipping fields by their plain or consolidated names.
const char* const SHIP_FIELDS[] = {"shipping_no", "from_form", "OrderNo", "ship_prindate", "ship_despdate",
                                   "to_msg",      "to_form"};

std::string ship_field_name(const char* name, bool consolidated) {
    return consolidated ? std::string("consol_") + name : std::string(name);
}

void ship_fields_bind(const invp_ship_details& d, binder& b, bool consolidated) {
    const char* values[] = {d.ship_number, d.from_form, d.source_order, d.print_date, d.despatch_date};
    for (int i = 0; i < 5; ++i) b.text(ship_field_name(SHIP_FIELDS[i], consolidated), values[i]);
    const std::string to_form(trim(d.to_form));
    if (!to_form.empty() && to_form != trim(d.from_form)) {
        b.text(ship_field_name("to_msg", consolidated), fmsg("to_msg"));
        b.text(ship_field_name("to_form", consolidated), to_form);
    }
}

// Whether print_form3 defines any shipping field of the naming.
bool form_has_ship_fields(bool consolidated) {
    for (const char* name : SHIP_FIELDS)
        if (fieldenq("print_form3", ship_field_name(name, consolidated)) == 1) return true;
    return false;
}

// Consolidated names: consolidated invoicing, a consolidating run, or a
// consolidated order printed at once.
bool consolidated_naming(const invoice_run_context& ctx) {
    const auto& selection = *reinterpret_cast<const invoice_selection*>(ctx.invoice_selection);
    return ctx.consolidation_on || selection.consolidate[0] == 'Y' ||
           (invp_printed_again(ctx) && ctx.order_header.status[0] == 'C');
}

// A consolidated invoice: the shipping details of the order itself are
// left off its headers.
bool consolidated_document(const invoice_run_context& ctx) {
    if (!ctx.consolidation_on) return false;
    if (ctx.instant_mode || ctx.reprinting) return ctx.order_header.status[0] == 'C';
    const auto& selection = *reinterpret_cast<const invoice_selection*>(ctx.invoice_selection);
    return selection.consolidate[0] == 'Y';
}

const invp_letter_ops* letter_ops = nullptr;

// The letter-terms rows of the order ("none" without the letters unit).
std::vector<invp_letter_term> letter_terms(const invoice_run_context& ctx) {
    if (!letter_ops || !letter_ops->terms) return {};
    const std::string order(rtrim(field_text(ctx.order_header.order_number).substr(0, 10)));
    return letter_ops->terms(order.c_str());
}

// The texts of the letters: how many letters the document draws, or its
// due date when it draws none. Invoices only, with bills of exchange.
void letter_texts(const invoice_run_context& ctx, binder& b) {
    if (!cm_installed()) return;
    if (!ctx.is_credit_note) {
        std::string terms1, terms2;
        // Without the letters unit there are no letters to count: blank.
        const bool letters_unit = letter_ops && letter_ops->terms;
        if (ctx.letters_wanted && letters_unit) {
            const std::vector<invp_letter_term> rows = letter_terms(ctx);
            const int count = static_cast<int>(rows.size());
            char text[40];
            const std::string letters = fmsg("recibo_msg2");
            if (count > 0 && blank(rows.front().days)) {
                // A first term without days is paid on receipt.
                terms1 = fmsg("recibo_msg1").substr(0, 20);
                std::snprintf(text, sizeof text, "%d%-20.20s", count - 1, letters.c_str());
                terms2 = text;
            } else {
                std::snprintf(text, sizeof text, "%d%-20.20s", count, letters.c_str());
                terms1 = text;
            }
        } else if (!ctx.letters_wanted) {
            terms1 = fmsg("due_no_lett", rtrim(field_text(ctx.due_date))).substr(0, 20);
        }
        b.text("terms1", terms1);
        b.text("terms2", terms2);
    }
    b.text("pay_term_desc", rtrim(field_text(ctx.doc_terms_text)));
}

// The bank details of the statement account, when a form carries them.
void bank_fields(const invoice_run_context& ctx, binder& b) {
    if (!ctx.bank_fields_on_form) return;
    invp_bank_details d;
    if (!letter_ops || !letter_ops->bank_details ||
        letter_ops->bank_details(std::string(rtrim(field_text(ctx.statement_account))).c_str(), &d) != 1)
        d = invp_bank_details{};
    b.text("bank_name", rtrim(d.bank_name));
    b.text("branch_number", rtrim(d.branch_number));
    b.text("branch_address", rtrim(d.branch_address));
    b.text("bank_acc_no", rtrim(d.account_number));
    b.text("bank_sort_code", rtrim(d.sort_code));
}

// The payment category of the document, its description and its terms
// key (bills of exchange by category).
void payment_category_fields(const invoice_run_context& ctx, binder& b) {
    if (!using_da0417()) return;
    const std::string category(rtrim(field_text(ctx.order_header_x.payment_category, sizeof ctx.order_header_x.payment_category)));
    std::string description, key;
    if (!category.empty()) {
        const int was_open = cm_paycat_file(CM_HANDLE, 0);
        if (was_open < 0) cm_paycat_file(CM_OPEN, 0);
        cmpaycat_row row{};
        if (cm_paycat_file(CM_HANDLE, 0) >= 0 && cm_paycat_read(category.c_str(), 0, &row))
            description = rtrim(field_text(row.description));
        if (was_open < 0) cm_paycat_file(CM_CLOSE, 0);
        // The customer's terms code is its two-character sales type.
        char text[20];
        std::snprintf(text, sizeof text, "%-4.4s%-8.8s%-2.2s", category.c_str(),
                      std::string(field_text(ctx.order_header.statement_account)).c_str(),
                      std::string(field_text(ctx.customer.sales_type)).c_str());
        key = text;
    }
    b.text("pay_meth", category);
    b.text("pay_meth_desc", description);
    b.text("pay_term_key", key);
    b.text("pay_term_desc", rtrim(field_text(ctx.doc_terms_text)));
}

// The texts of the standard invoice fields that the order header does not
// hold.
void heading_texts(const invoice_run_context& ctx, const invp_print_state& p, invp1_heading& heading) {
    heading = invp1_heading{};
    field_set(heading.invoice_number, field_text(ctx.doc_number).substr(0, 10));
    field_set(heading.invoice_date, field_text(ctx.doc_date).substr(0, 8));
    for (int i = 0; i < 6; ++i) field_set(heading.company_address[i], field_text(ctx.company_address[i]));
    for (int i = 0; i < 5; ++i) field_set(heading.invoice_address[i], field_text(ctx.invoice_address[i]));
    field_set(heading.continuation, p.continue_text);
    field_set(heading.page_number, field_text(p.invpage));
    field_set(heading.invoice_page, field_text(p.pageno));
    field_set(heading.exes, p.exes);
    field_set(heading.credit_note_message, p.creditnote_message);
    field_set(heading.due_date, field_text(ctx.due_date).substr(0, 8));
    field_set(heading.currency, field_text(ctx.doc_currency).substr(0, 3));
    field_set(heading.message1, field_text(ctx.free_texts[0]));
    field_set(heading.message2, field_text(ctx.free_texts[1]));
    field_set(heading.settlement_amount, p.settamt[0]);
    field_set(heading.settlement_percent, p.settpc[0]);
    field_set(heading.settlement_date, field_text(p.setdate[0]).substr(0, 8));
    field_set(heading.settlement_message1, field_text(p.settmsg[0]).substr(0, 60));
    field_set(heading.settlement_message2, field_text(p.settmsg[1]).substr(0, 60));
}

// The fields both header blocks carry.
void common_header_fields(invoice_run_context& ctx, invp_print_state& p, binder& b, invp1_heading& heading) {
    heading_texts(ctx, p, heading);
    // The standard fields first; the page texts follow in their own widths
    // (a later number wins over the standard field of the same name).
    b = binder(invp1_header_fields(&ctx.order_header, &heading));
    binder& own = b;
    gettime();
    own.text("pageno", p.pageno);
    own.text("invpage", p.invpage);
    own.text("spool_date", sysdate);
    own.text("spool_time", systime);
    own.text("copy_type", p.copy_type);
    if (!consolidated_document(ctx)) {
        ship_details_load(p, std::string(rtrim(field_text(ctx.order_header.order_number).substr(0, 10))));
        ship_fields_bind(p.ship, own, false);
    }
    letter_texts(ctx, own);
    bank_fields(ctx, own);
    invp_ship_and_tax_form_fields(ctx, own);
    invp_reference_fields(ctx, own);
    if (using_da0659()) invp_currency_fields(ctx, own);
    invp_credited_invoice_field(ctx, own);
    payment_category_fields(ctx, own);
}

// The payment-type block of form once per letter-terms row of the order
// (bills of exchange by category).
void payment_type_lines(invoice_run_context& ctx, const char* form, const char* block) {
    if (!using_da0417()) return;
    const std::vector<invp_letter_term> rows = letter_terms(ctx);
    if (rows.empty()) return;
    const int was_open = cm_paytype_file(CM_HANDLE, 0);
    if (was_open < 0) cm_paytype_file(CM_OPEN, 0);
    for (const invp_letter_term& t : rows) {
        cmpaytyp_row type{};
        std::string description;
        if (cm_paytype_file(CM_HANDLE, 0) >= 0 && cm_paytype_read(t.pay_type, 0, &type))
            description = rtrim(field_text(type.description));
        use_form(ctx, form);
        binder b;
        b.text("payment_type_desc", description);
        b.text("payment_type_terms", rtrim(t.days));
        print_block(ctx, form, block, b);
    }
    if (was_open < 0) cm_paytype_file(CM_CLOSE, 0);
}

}  // namespace

void invp_set_letter_ops(const invp_letter_ops* ops) {
    hook_note("invp_set_letter_ops", ops != nullptr);
    letter_ops = ops;
}

// The EDI tables are kept as numbers (invp_edi_open and invp_edi_close
// walk them); the print state's end is their scope.
invp_print_state::~invp_print_state() {
    for (int* h : {&edi_static, &edi_header, &edi_detail})
        if (*h >= 0) dbi_close(*h, 0);
}

invp_print_state& invp_print(invoice_run_context& ctx) {
    if (!ctx.print) ctx.print = std::make_shared<invp_print_state>();
    return *ctx.print;
}

std::string invp_vat_code_desc(const char* code) {
    const std::string c(trim(code ? code : ""));
    if (c.empty()) return "";
    cevat_row row{};
    char key[8];
    std::snprintf(key, sizeof key, "%s", c.c_str());
    if (!FileRead(CEVAT_FILE, 1, 'D', 1, key, 0, &row, 0) || errcode < 0) return "";
    return std::string(rtrim(field_text(row.description)));
}

namespace {

// The settlement levels 2 to 4 of the phase that has them: an invoice
// shows a level's amount and its two texts when the level gives an
// amount, and so does a credit note with its own pair (a level without an
// amount allowed nothing, and its text would tell the customer of a
// discount of nothing).
void level_texts(const invoice_run_context& ctx, invp_print_state& p) {
    const double percents[3] = {ctx.order_header.settle_percent1, ctx.order_header.settle_percent2,
                                ctx.order_header.settle_percent3};
    for (int i = 0; i < 3; ++i) {
        const int level = i + 1;
        const std::string amount = settlement_text(ctx, percents[i]);
        const std::string date(field_text(ctx.settle_level_dates[i]));
        char* first = p.settmsg[2 * level];
        char* second = p.settmsg[2 * level + 1];
        if (amount.empty()) continue;
        if (ctx.is_credit_note) {
            field_set(p.cnsettmsg[2 * level], 79, fmsg("cnsett_discount1", amount).substr(0, 78));
            field_set(p.cnsettmsg[2 * level + 1], 79, fmsg("cnsett_discount2").substr(0, 78));
            field_set(p.settamt[level], amount);
        } else {
            field_set(p.settamt[level], amount);
            field_set(first, 79, fmsg("sett_discount1", amount).substr(0, 78));
            field_set(second, 79, fmsg("sett_discount2", date).substr(0, 78));
        }
        std::snprintf(p.settpc[level], sizeof p.settpc[level], "%.2f", percents[i]);
        field_set(p.setdate[level], date);
    }
}

}  // namespace

void invp_doc_texts(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    const char status = ctx.order_header.status[0];
    const bool done = status == '8' || status == 'C';
    for (auto& t : p.settmsg) t[0] = '\0';
    for (auto& t : p.cnsettmsg) t[0] = '\0';
    for (int i = 0; i < 4; ++i) p.settamt[i][0] = p.settpc[i][0] = p.setdate[i][0] = '\0';
    const std::string amount = settlement_text(ctx, ctx.order_header.settlement_percent);
    if (ctx.is_credit_note) {
        field_set(p.copy_type, fmsg(done ? "reprint_crn" : "original_crn").substr(0, 78));
        field_set(p.exes, fmsg("credit_note1").substr(0, 30));
        field_set(p.creditnote_message, fmsg("credit_note2").substr(0, 30));
        if (!amount.empty()) {
            field_set(p.settamt[0], amount);
            field_set(p.cnsettmsg[0], fmsg("cnsett_discount1", amount).substr(0, 78));
            field_set(p.cnsettmsg[1], fmsg("cnsett_discount2").substr(0, 78));
        }
    } else {
        field_set(p.copy_type, fmsg(invp_printed_again(ctx) ? "reprint_inv" : "original_inv").substr(0, 78));
        p.exes[0] = p.creditnote_message[0] = '\0';
        if (!amount.empty()) {
            field_set(p.settamt[0], amount);
            field_set(p.settmsg[0], fmsg("sett_discount1", amount).substr(0, 78));
            field_set(p.settmsg[1], fmsg("sett_discount2", field_text(ctx.settle_date)).substr(0, 78));
        }
    }
    if (!amount.empty()) {
        std::snprintf(p.settpc[0], sizeof p.settpc[0], "%.2f", ctx.order_header.settlement_percent);
        field_set(p.setdate[0], field_text(ctx.settle_date));
    }
    if (intphase_check()) level_texts(ctx, p);
    page_texts(ctx, p);
    field_set(p.continue_text, p.continued ? fmsg("continue_page").substr(0, 30) : std::string());
}

int invp_header_print(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    invp_doc_texts(ctx);
    invp1_heading heading{};
    {
        use_form(ctx, "print_form1");
        binder b;
        common_header_fields(ctx, p, b, heading);
        invp_company_registrations(ctx, b);
        printout("header1_details", b.count());
        payment_type_lines(ctx, "print_form1", "temp_pay_type");
    }
    {
        use_form(ctx, "print_form2");
        binder b;
        common_header_fields(ctx, p, b, heading);
        invp_customer_registrations(ctx, b);
        printout("header2_details", b.count());
        payment_type_lines(ctx, "print_form2", "temp_pay_type2");
        use_form(ctx, "print_form2");
    }
    return 0;
}

int invp_page_tail(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    p.continued = -1;
    page_texts(ctx, p);
    field_set(p.continue_text, fmsg("continue_page").substr(0, 30));
    use_form(ctx, "print_form4");
    binder b;
    b.text("msg1", field_text(ctx.free_texts[0]));
    b.text("msg2", field_text(ctx.free_texts[1]));
    b.text("continue", p.continue_text);
    b.text("pageno", p.pageno);
    b.text("invpage", p.invpage);
    printout("tail_details", b.count());
    // The next page of the document.
    if (ctx.is_credit_note)
        p.credit_page += 1;
    else
        p.invoice_page += 1;
    ctx.batch_print_mode = ctx.is_credit_note ? ctx.batch_info_crn : ctx.batch_info_inv;
    p.doc_page += 1;
    invp_header_print(ctx);
    use_form(ctx, "print_form3");
    return 0;
}

void invp_doc_start(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    p.doc_page = 0;
    p.continued = 0;
    p.tech_full = 0;
    if (ctx.is_credit_note)
        p.credit_page += 1;
    else
        p.invoice_page += 1;
    p.doc_page += 1;
    invp_header_print(ctx);
    use_form(ctx, "print_form3");
}

namespace {

// The quantity texts of a line at the stock decimals.
struct qty_texts {
    char delv_st[24] = {}, delv_tr[24] = {}, ord_st[24] = {}, ord_tr[24] = {};
    char back_st[24] = {}, back_tr[24] = {}, orig_st[24] = {}, orig_tr[24] = {};
};

void format_qty(char* out, double value, int decimals) { std::snprintf(out, 24, "%20.*f", decimals, value); }

qty_texts line_qty_texts(const invoice_run_context& ctx) {
    const opdet_row& l = ctx.order_line;
    qty_texts q;
    const int d = ctx.stock_qty_decimals;
    const double back = l.ordered_qty - l.despatched_qty > 0 ? l.ordered_qty - l.despatched_qty : 0;
    if (l.unit_factor == 0 || l.unit_factor == 1) {
        format_qty(q.delv_tr, l.despatched_qty, d);
        format_qty(q.ord_tr, l.ordered_qty, d);
        format_qty(q.back_tr, back, d);
        if (ctx.no_unit_conv) {
            std::memcpy(q.delv_st, q.delv_tr, 24);
            std::memcpy(q.ord_st, q.ord_tr, 24);
            std::memcpy(q.back_st, q.back_tr, 24);
        }
    } else {
        format_qty(q.delv_st, l.despatched_qty, d);
        format_qty(q.ord_st, l.ordered_qty, d);
        format_qty(q.back_st, back, d);
        const double sell_back =
            l.sell_ordered_qty - l.sell_despatched_qty > 0 ? l.sell_ordered_qty - l.sell_despatched_qty : 0;
        format_qty(q.delv_tr, l.sell_despatched_qty, d);
        format_qty(q.ord_tr, l.sell_ordered_qty, d);
        format_qty(q.back_tr, sell_back, d);
    }
    return q;
}

// The block of the line by its kind: a discount scheme's kit ('b') shows
// its components' totals on a bundle head; a set priced on its own line
// ('B') prints as any priced line, its net price, value and VAT code.
const char* line_block(const opdet_row& l) {
    if (l.line_type[0] == 'b') return "line_details_bh";
    if (l.bundle_link[0] == 'B') return "line_details_bd";
    return "line_details";
}

}  // namespace

namespace {

// The technical description of the line's product under it, continued over
// as many pages as it needs. A description that fills the page as it ends
// makes the next line start on a new page.
void technical_description(invoice_run_context& ctx) {
    const opdet_row& l = ctx.order_line;
    invp_print_state& p = invp_print(ctx);
    if (trim(field_text(ctx.tech_page)).empty()) return;
    char key[24];
    std::snprintf(key, sizeof key, "%2.2s%20.20s", l.warehouse, l.product);
    const char* part = l.line_type[0] == 'B' || l.line_type[0] == 'b' ? "detail_line_bh"
                       : l.bundle_link[0] == 'B'                      ? "detail_line_bd"
                                                                      : "detail_line";
    use_form(ctx, "print_form3");
    int result = tech_print(key, ctx.tech_page, part);
    // Bounded: each round prints a page of the description.
    for (int pages = 0; result == TECH_PRINT_MORE && pages < 1000; ++pages) {
        invp_page_tail(ctx);
        use_form(ctx, "print_form3");
        result = tech_print(key, ctx.tech_page, part);
    }
    p.tech_full = result == TECH_PRINT_FULL_END ? -1 : 0;
}

}  // namespace

namespace {

// "ship_dets" once per source order, when the lines' source changes.
void ship_details_print(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    const std::string source = line_source_order(ctx);
    ship_details_load(p, source);
    if (source == p.last_ship_source) return;
    std::snprintf(p.last_ship_source, sizeof p.last_ship_source, "%.10s", source.c_str());
    const bool consolidated = consolidated_naming(ctx);
    if (!form_has_ship_fields(consolidated)) return;
    binder b;
    ship_fields_bind(p.ship, b, consolidated);
    print_block(ctx, "print_form3", "ship_dets", b);
    use_form(ctx, "print_form3");
}

// The texts of a document (order, invoice header or line texts) whose
// print code is one of codes and whose text is not blank, each as field
// name of the current line's block.
void texts_print(invoice_run_context& ctx, int type, const char* document_key, const char* name,
                 std::initializer_list<std::string_view> codes) {
    ll_list list{};
    xtext_list_init(&list);
    if (xtext_load(type, &list, document_key, nullptr) == 0) {
        xtext_line line{};
        for (int n = 1; ll_read0_nth(&list, n, &line); ++n) {
            const std::string_view code = rtrim(field_text(line.prin));
            const std::string_view text = rtrim(field_text(line.text));
            if (text.empty() || std::find(codes.begin(), codes.end(), code) == codes.end()) continue;
            use_form(ctx, "print_form3");
            binder b;
            b.text(name, text);
            print_block(ctx, "print_form3", line_block(ctx.order_line), b);
        }
    }
    ll_destroy(&list);
}

// The order's texts once per order: its order header texts when OPDELINP
// is YES, then its invoice header texts.
void order_texts_print(invoice_run_context& ctx) {
    invp_print_state& p = invp_print(ctx);
    const std::string order(rtrim(field_text(ctx.order_header.order_number).substr(0, 10)));
    if (order == p.last_text_order) return;
    std::snprintf(p.last_text_order, sizeof p.last_text_order, "%s", order.c_str());
    // Stored blank codes load as "di".
    if (syskey_yes("OPDELINP", "00")) texts_print(ctx, XTEXT_ORDER_HEADER, order.c_str(), "header_text", {"di", "ds", "d"});
    texts_print(ctx, XTEXT_INVOICE_HEADER, order.c_str(), "header_text", {"di", "ds"});
}

// The line's surcharge: its percentage, the indicator of its surcharge
// code (blank without a code), the surcharge and the assessable value.
void surcharge_fields(const invoice_run_context& ctx, binder& b) {
    const opdet_x& x = ctx.order_line_x;
    double per_unit = 0;
    char kind = ' ';
    lp_excise_surcharge(x.excise_code, &per_unit, &kind);
    b.amount("surcharge_perc", x.surcharge_perc, 2);
    const char indicator[2] = {kind == ' ' ? '\0' : kind, '\0'};
    b.text("surcharge_ind", indicator);
    b.amount("surcharge", x.surcharge, ctx.doc_decimals);
    b.amount("assessable_value", x.assessable_value, ctx.doc_decimals);
}

// A line amount and its alternative-currency form (name + "_alt").
void amount_alt(binder& b, const std::string& name, double value, int decimals, int rule) {
    const std::string t = binder::fixed(value, decimals);
    b.text(name, t);
    b.text(name + "_alt", invp_alt(t, OP_DOC_DETAIL, rule));
}
void blank_alt(binder& b, const std::string& name) {
    b.text(name, "");
    b.text(name + "_alt", "");
}

// The line's list and discounted prices, net and gross, per stock unit,
// transaction unit and pricing unit, with the discount per unit of each
// where there is one, and the alternative-currency form of each. A line
// priced through its bundle shows no net prices; an Australian sale of
// type 'I' shows its gross prices as net ones. The transaction-unit
// prices are the stock-unit ones where the line's unit does not convert;
// the pricing-unit ones are blank where the line has no pricing unit.
void price_fields(const invoice_run_context& ctx, binder& b, bool hidden_net) {
    opdet_row l = ctx.order_line;
    const int d = ctx.doc_decimals;
    const bool converted = l.unit_factor != 0 && l.unit_factor != 1;
    const bool priced = !blank(field_text(l.price_unit));
    const bool gross_sale = invp_gross_sale(ctx);
    struct unit_prices {
        const char* suffix;
        const char* discount;
        double list, net;
        bool shown;
    } kinds[] = {
        {"_st", "discamt", l.list_price, l.net_price, true},
        {"_tr", "tr_discamt", converted ? l.sell_list_price : l.list_price, converted ? l.sell_net_price : l.net_price,
         true},
        {"_pr", "pr_discamt", l.price_list_price, l.price_net_price, priced},
    };
    line_vat_rates rates;
    for (const unit_prices& k : kinds) {
        const std::string suffix(k.suffix);
        if (!k.shown) {
            for (const char* name : {"list_nett", "dprice_nett", "list_gross", "dprice_gross"})
                blank_alt(b, name + suffix);
            blank_alt(b, k.discount);
            continue;
        }
        double list_net = 0, list_gross = 0, net = 0, gross = 0;
        {
            const errcode_kept kept;
            line_net_gross(k.list, &l, &ctx.order_header, d, &list_net, &list_gross, &ctx.order_line_x, &rates);
            line_net_gross(k.net, &l, &ctx.order_header, d, &net, &gross, &ctx.order_line_x, &rates);
        }
        if (hidden_net) {
            blank_alt(b, "list_nett" + suffix);
            blank_alt(b, "dprice_nett" + suffix);
        } else {
            amount_alt(b, "list_nett" + suffix, gross_sale ? list_gross : list_net, d, -3);
            amount_alt(b, "dprice_nett" + suffix, gross_sale ? gross : net, d, -3);
        }
        amount_alt(b, "list_gross" + suffix, list_gross, d, -3);
        amount_alt(b, "dprice_gross" + suffix, gross, d, -3);
        const double discount = pellround(k.list - k.net, d);
        if (discount != 0)
            amount_alt(b, k.discount, discount, d, -3);
        else
            blank_alt(b, k.discount);
    }
    // What the discount takes off the line as invoiced: its quantity in
    // the transaction unit at the discount per transaction unit.
    const double quantity = converted ? l.sell_despatched_qty : l.despatched_qty;
    const double line_discount = pellround(quantity * (kinds[1].list - kinds[1].net), d);
    if (line_discount != 0)
        amount_alt(b, "line_discamt", line_discount, d, -3);
    else
        blank_alt(b, "line_discamt");
}

// The line's descriptions in the customer's language, its unit's in the
// print language (the company's, else the customer's where OPCUSTLANG asks
// for it), its pricing unit, and the customer's own code and descriptions
// of the product (the line's own where the customer's are all blank).
void description_fields(const invoice_run_context& ctx, binder& b) {
    const opdet_row& l = ctx.order_line;
    const ophead_row& h = ctx.order_header;
    const std::string warehouse(rtrim(field_text(l.warehouse))), product(rtrim(field_text(l.product)));
    const std::string unit(rtrim(field_text(l.unit)));
    const errcode_kept kept;
    char language[11] = {};
    std::snprintf(language, sizeof language, "%s", std::string(rtrim(field_text(h.language))).c_str());
    char short_text[21] = {}, long_text[41] = {};
    if (language[0]) st_foreign_desc(warehouse.c_str(), product.c_str(), language, short_text, long_text, FDESC_LOOKUP, 0);
    b.text("foreign_long", long_text);
    b.text("foreign_short", short_text);
    std::string print_language(rtrim(field_text(ctx.company_language)));
    if (print_language.empty() && ctx.cust_language) print_language = language;
    char unit_short[21] = {}, unit_long[41] = {};
    if (!print_language.empty() && !unit.empty()) {
        char code[11] = {};
        std::snprintf(code, sizeof code, "%s", print_language.c_str());
        st_foreign_desc("dd", unit.c_str(), code, unit_short, unit_long, FDESC_LOOKUP, 0);
    }
    b.text("short_for_unit", unit_short);
    b.text("long_for_unit", unit_long);
    if (!blank(field_text(l.price_unit))) b.text("pricing_unit", rtrim(field_text(l.price_unit)));
    char code[21] = {}, description[21] = {}, long_description[41] = {};
    if (opcustin_read_on(ctx.opcustin_handle, product.c_str(), std::string(rtrim(field_text(h.customer))).c_str(), code,
                         description, long_description)) {
        if (blank(code) && blank(description) && blank(long_description)) {
            std::snprintf(code, sizeof code, "%s", product.c_str());
            std::snprintf(description, sizeof description, "%s", std::string(rtrim(field_text(l.description))).c_str());
            std::snprintf(long_description, sizeof long_description, "%s",
                          std::string(rtrim(field_text(l.long_description))).c_str());
        }
        b.text("cu_product", code);
        b.text("cu_description", description);
        b.text("cu_ldescription", long_description);
    }
}

// The EC trade fields of the line: its own member state and commodity
// code (from the warehouse and stock item, or the service).
void ec_line_fields(const invoice_run_context& ctx, binder& b) {
    const opdet_row& l = ctx.order_line;
    const errcode_kept kept;
    char state[4] = {}, commodity[21] = {};
    ec_print_line_fields(l.line_type, std::string(rtrim(field_text(l.warehouse))).c_str(),
                         std::string(rtrim(field_text(l.product))).c_str(), state, commodity);
    b.text("our_ssd_state", state);
    b.text("commodity_code", commodity);
}

// The line's units where the company sells in commercial units: those of
// its product, its quantity and prices per consumer unit, how its units
// relate, and its quantity in each commercial unit.
void distribution_unit_fields(const invoice_run_context& ctx, binder& b) {
    b.text("despatch_unit", rtrim(field_text(ctx.stock.despatch_units, sizeof ctx.stock.despatch_units)));
    b.text("sell_unit", rtrim(field_text(ctx.stock.selling_units, sizeof ctx.stock.selling_units)));
    b.text("consumer_unit", ctx.consumer_unit);
    b.text("cu_quantity", rtrim(ctx.cu_quantity_text));
    b.text("price_per_cu", rtrim(ctx.cu_price_text));
    b.text("lprice_per_cu", rtrim(ctx.cu_list_price_text));
    b.text("cu_per_stock_unit", rtrim(ctx.cu_per_stock_text));
    b.text("stock_unit_qty", rtrim(ctx.stock_qty_text));
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        b.text("distribution_unit_" + n, rtrim(field_text(ctx.unit_codes[i], sizeof ctx.unit_codes[i])));
        b.text("cu_per_du_" + n, rtrim(ctx.cu_per_du_texts[i]));
        b.text("distribtn_unit_qty_" + n, rtrim(ctx.unit_texts[i]));
        b.text("stock_unit_per_du_" + n, rtrim(ctx.stock_per_du_texts[i]));
    }
}

// The line's analysis, package, shipping-category, contract, excise and
// use codes as the sales documents print them; the excise texts in the
// document's amount format.
void line_code_fields(const invoice_run_context& ctx, binder& b) {
    struct line_codes {
        opdet_row line;
        opdet_x x;
        order_print_line print;
    };
    auto codes = std::make_shared<line_codes>();
    codes->line = ctx.order_line;
    codes->x = ctx.order_line_x;
    codes->print.stock = ctx.stock;
    char format[16];
    std::snprintf(format, sizeof format, "%%.%df", std::clamp(ctx.doc_decimals, 0, 9));
    {
        const errcode_kept kept;
        op_line_excise_fields(&codes->line, &codes->print, &codes->x, format);
    }
    b.service([codes](int* count) { op_put_line_fields(&codes->line, &codes->print, count, &codes->x); });
}

}  // namespace

int invp_line_print(invoice_run_context& ctx) {
    const opdet_row& l = ctx.order_line;
    invp_print_state& p = invp_print(ctx);
    if (p.tech_full) {
        p.tech_full = 0;
        invp_page_tail(ctx);
    }
    use_form(ctx, "print_form3");
    ship_details_print(ctx);
    const bool texts = using_da0720() != 0;
    if (texts) order_texts_print(ctx);
    const char type = l.line_type[0];
    binder b;
    char source[12];
    std::snprintf(source, sizeof source, "%.10s",
                  blank(field_text(ctx.order_header.source_order)) ? l.line_key : ctx.order_header.source_order);
    if (type == 'C') {
        const std::string description(field_text(l.description));
        std::string comment;
        if (description.rfind("Back order", 0) == 0)
            comment = fmsg("back_order_to_follow", trim(description.size() > 10 ? description.substr(10, 10) : ""));
        else if (field_text(l.tran_code1).substr(0, 10) == "Fully back")
            // The back-ordering left the reference, the product, its
            // description and the quantity on the comment.
            comment = fmsg("prod_full_backord", rtrim(field_text(l.tran_code2)), rtrim(field_text(l.product)),
                           rtrim(description), trim(field_text(l.rate_code)));
        else
            comment = std::string(field_text(l.long_description));
        b.text("comment", comment.substr(0, 40));
        b.text("orig_ord_no", rtrim(source));
        print_block(ctx, "print_form3", "line_details", b);
        return 0;
    }

    const int d = ctx.doc_decimals;
    const bool hidden_net = (l.bundle_link[0] == 'B' || type == 'b') && !using_da0861();
    invp_bundle_block bundle;
    const bool bundle_header = type == 'b';
    if (bundle_header) invp_bundle_totals(ctx, 4, ctx.opdet_handle, bundle);
    const qty_texts q = line_qty_texts(ctx);

    b.text("product", field_text(l.product));
    char number[8];
    std::snprintf(number, sizeof number, "%4d", opdet_line_number(l));
    b.text("order_line_number", number);
    b.text("desc", field_text(l.description));
    // A long description that repeats the description says nothing more.
    const std::string long_text(trim(field_text(l.long_description)));
    b.text("long_description", long_text == trim(field_text(l.description)) ? std::string() : long_text);
    b.text("unit_tr", field_text(l.unit));
    b.text("qty_delv_st", q.delv_st);
    b.text("qty_delv_tr", q.delv_tr);
    b.text("qty_ord_st", q.ord_st);
    b.text("qty_ord_tr", q.ord_tr);
    b.text("back_st", q.back_st);
    b.text("back_tr", q.back_tr);
    b.text("original_st", q.orig_st);
    b.text("original_tr", q.orig_tr);
    const bool gross_sale = invp_gross_sale(ctx);
    if (bundle_header) {
        // The kit's prices per stock and transaction unit from its
        // components: list net, list gross, discounted net and gross.
        const char* names[4] = {"list_nett", "list_gross", "dprice_nett", "dprice_gross"};
        for (int i = 0; i < 4; ++i) {
            const bool net_price = i % 2 == 0;
            if (net_price && hidden_net) continue;
            const int from = net_price && gross_sale ? i + 1 : i;
            amount_alt(b, std::string(names[i]) + "_st", bundle.price_st[from], d, -3);
            amount_alt(b, std::string(names[i]) + "_tr", bundle.price_tr[from], d, -3);
        }
        if (!hidden_net) amount_alt(b, "value_nett", gross_sale ? bundle.gross : bundle.net, d, -1);
        amount_alt(b, "value_gross", bundle.gross, d, -3);
        amount_alt(b, "vatamt", bundle.vat, d, -3);
        b.text("vatpc", bundle.vat_percent);
        if (bundle.discount != 0)
            amount_alt(b, "discamt", bundle.discount, d, -3);
        else
            blank_alt(b, "discamt");
        b.amount("weight", bundle.weight, syskey_weight_decimals());
    } else {
        price_fields(ctx, b, hidden_net);
        if (!hidden_net) amount_alt(b, "value_nett", gross_sale ? ctx.line_gross : ctx.line_net, d, -1);
        amount_alt(b, "value_gross", ctx.line_gross, d, -3);
        amount_alt(b, "vatamt", ctx.line_vat + ctx.line_supp_vat, d, -3);
        char rate[16];
        std::snprintf(rate, sizeof rate, "%.2f", ctx.line_vat_rate);
        b.text("vatpc", rate);
        b.text("disc_percent", ctx.line_discount_text);
        // The percent sign goes with a percentage, not with "free of charge".
        double percent = 0;
        const std::string discount_text(trim(ctx.line_discount_text));
        b.text("disc_pc_sign", !discount_text.empty() && numchk(discount_text, -1, &percent) == 0 ? "%" : "");
        b.amount("weight", l.unit_weight * l.despatched_qty, syskey_weight_decimals());
    }
    invp_currency_fields(ctx, b);
    b.amount("unit_weight", l.unit_weight, syskey_weight_decimals());
    b.text("vatcod", field_text(l.vat_code).substr(0, 3));
    b.text("vatcod_desc", invp_vat_code_desc(l.vat_code));
    b.text("product_group_a", field_text(l.product_group1));
    b.text("product_group_b", field_text(l.product_group2));
    b.text("product_group_c", field_text(l.product_group3));
    b.text("vatind", field_text(l.vat_inclusive));
    b.text("orig_ord_no", rtrim(source));
    invp_original_customer_fields(ctx, std::string(rtrim(source)), b);
    b.text("unit_st", field_text(ctx.stock.unit_code));
    // The vehicle the line went out on, as despatch stamped it.
    b.text("dt_vehicle_ref", rtrim(field_text(l.pick_stamp)));
    description_fields(ctx, b);
    ec_line_fields(ctx, b);
    invp_ean_fields(ctx, b);
    if (using_da0743()) distribution_unit_fields(ctx, b);
    line_code_fields(ctx, b);
    if (using_da0690()) surcharge_fields(ctx, b);
    if (using_da0408()) b.text("customer_order_no", rtrim(field_text(ctx.order_line_x.customer_order_no)));
    print_block(ctx, "print_form3", line_block(l), b);
    p.doc_weight += value_unless_b_line(&l, l.unit_weight * l.despatched_qty);
    if (texts) {
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%.14s", l.line_key);
        texts_print(ctx, XTEXT_ORDER_LINE, line_key, "extra_text", {"di", "ds"});
    }
    payment_type_lines(ctx, "print_form3", "temp_pay_type3");
    if (type != 'S') technical_description(ctx);
    // A line that stands for a family in one colour shows its sizes under it.
    if (ctx.units.print_grid) {
        ctx.units.print_grid(ctx);
        use_form(ctx, "print_form3");
    }
    return invp_edi_detail_write(ctx);
}

namespace {

// The VAT amount of each slot in the document currency.
void local_vat_values(const invoice_run_context& ctx, char (*out)[31]) {
    for (int i = 0; i < INVP_VAT_SLOTS; ++i) {
        out[i][0] = '\0';
        const invp_vat_slot& s = ctx.vat_slots[i];
        if (blank(field_text(ctx.doc_currency)) || s.vat_code[0] == '}' || s.vat == 0) continue;
        const double factor = ctx.doc_rate_factor != 0 ? ctx.doc_rate_factor : 1;
        const double local = pellround(s.vat, ctx.doc_decimals) / factor;
        std::snprintf(out[i], 31, "%.*f", ctx.doc_decimals, std::isfinite(local) ? local : 0.0);
    }
}

bool slot_used(const invp_vat_slot& s) { return s.vat_code[0] != '}' && s.vat_code[0] != '\0'; }

// An amount of the document in the base currency, at the base currency's
// decimals: the amount itself for a document in the base currency, else
// converted by the document's rate.
std::string base_value(const invoice_run_context& ctx, double amount) {
    double base = amount;
    if (!blank(field_text(ctx.doc_currency)) && ctx.doc_rate_factor != 0) base = amount / ctx.doc_rate_factor;
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", std::clamp(ctx.local_decimals, 0, 9), std::isfinite(base) ? base : 0.0);
    return text;
}

// The document's total in words over "line1" and "line2" in the language
// of its currency; with OPSPLITVAL its whole and fractional parts as well.
void total_in_words(const invoice_run_context& ctx, binder& b) {
    char amount[48];
    std::snprintf(amount, sizeof amount, "%.*f", std::clamp(ctx.doc_decimals, 0, 9),
                  std::isfinite(ctx.doc_gross_total) ? ctx.doc_gross_total : 0.0);
    const std::string whole_text(amount);
    lang_lines lines{};
    {
        const errcode_kept kept;
        const std::string currency(rtrim(field_text(ctx.doc_currency)));
        cheque_amount_words(lines, currency.c_str(), "", amount, "print_form4");
    }
    b.text("line1", lines[0].data());
    b.text("line2", lines[1].data());
    if (!syskey_yes("OPSPLITVAL", "00")) return;
    const size_t point = whole_text.find('.');
    b.text("whole_part", whole_text.substr(0, point));
    b.text("fract_part", point == std::string::npos ? std::string() : whole_text.substr(point + 1));
}

}  // namespace

namespace {

// The tail of one document while it is printed: its print state, the
// local values of its VAT slots, its decimals, and the heading its
// standard fields are bound from (read when the block is printed).
struct tail_print {
    invoice_run_context& ctx;
    invp_print_state& p;
    char local[INVP_VAT_SLOTS][31] = {};
    int d = 0;
    bool ten_codes = false;
    invp1_heading heading{};
    // An amount of the document as its text.
    std::string text_of(double value) const {
        char t[40];
        std::snprintf(t, sizeof t, "%.*f", d, std::isfinite(value) ? value : 0.0);
        return std::string(t);
    }
};

// The VAT table, on a page of its own, a block per VAT code used.
void print_vat_table(tail_print& t) {
    // The table starts on a page of its own.
    invp_page_tail(t.ctx);
    use_form(t.ctx, "print_form4b");
    for (int i = 0; i < INVP_VAT_SLOTS; ++i) {
        const invp_vat_slot& s = t.ctx.vat_slots[i];
        if (!slot_used(s) || blank(field_text(s.vat_code))) continue;
        binder b;
        char rate[16];
        std::snprintf(rate, sizeof rate, "%.2f", s.rate);
        const bool pair = vat_code_has_pair(s.vat_code) != 0;
        b.text("vat_type", fmsg(pair ? "svat_type_message" : "vat_type_message"));
        b.text(pair ? "svat_rate" : "vat_rate", rate);
        b.text(pair ? "vat_rate" : "svat_rate", " ");
        b.text("vatcode", field_text(s.vat_code).substr(0, 3));
        b.text("vatcode_desc", invp_vat_code_desc(s.vat_code));
        const std::string vat = t.text_of(s.vat), goods = t.text_of(s.goods), total = t.text_of(s.vat + s.goods);
        b.text("vat_amount", vat);
        b.text("vat_value", goods);
        b.text("local_vat", t.local[i]);
        b.text("vat_amount_alt", invp_alt(vat, OP_DOC_TOTAL, t.d));
        b.text("vat_value_alt", invp_alt(goods, OP_DOC_TOTAL, t.d));
        b.text("vat_amount_base", base_value(t.ctx, s.vat));
        b.text("vat_value_base", base_value(t.ctx, s.goods));
        if (t.ten_codes) {
            b.text("totval", total);
            b.text("totval_alt", invp_alt(total, OP_DOC_TOTAL, t.d));
            b.text("totval_base", base_value(t.ctx, s.vat + s.goods));
        }
        print_block(t.ctx, "print_form4b", "vat_tables", b);
        use_form(t.ctx, "print_form4b");
    }
    scrollcr("vat_tables");
}

// The document's standard fields (order, dates, references, addresses,
// territory, class and region), its free texts and its settlement terms.
void bind_tail_texts(tail_print& t, binder& b) {
    heading_texts(t.ctx, t.p, t.heading);
    t.heading.continuation[0] = '\0';
    b.service(
        [&doc = t.ctx, &head = t.heading](int* count) { *count = invp1_header_fields(&doc.order_header, &head); });
    b.text("msg1", field_text(t.ctx.free_texts[0]));
    b.text("msg2", field_text(t.ctx.free_texts[1]));
    b.text("end_msg1", field_text(t.ctx.free_texts[2]));
    b.text("end_msg2", field_text(t.ctx.free_texts[3]));
    b.text("settamt", t.p.settamt[0]);
    b.text("settamt_alt", invp_alt(t.p.settamt[0], OP_DOC_TOTAL, t.d));
    b.text("settpc", t.p.settpc[0]);
    b.text("setdate", t.p.setdate[0]);
    b.text("duedate", field_text(t.ctx.due_date));
    b.text("settmsg1", t.p.settmsg[0]);
    b.text("settmsg2", t.p.settmsg[1]);
    b.text("cnsettmsg1", t.p.cnsettmsg[0]);
    b.text("cnsettmsg2", t.p.cnsettmsg[1]);
    if (intphase_check()) {
        for (int level = 1; level < 4; ++level) {
            const std::string n = std::to_string(level + 1);
            b.text(("settamt" + n).c_str(), t.p.settamt[level]);
            b.text(("settpc" + n).c_str(), t.p.settpc[level]);
            b.text(("setdate" + std::to_string(level)).c_str(), t.p.setdate[level]);
        }
        for (int i = 2; i < 8; ++i) {
            const std::string n = std::to_string(i + 1);
            b.text(("settmsg" + n).c_str(), t.p.settmsg[i]);
            b.text(("cnsettmsg" + n).c_str(), t.p.cnsettmsg[i]);
        }
    }
}

// The totals; an Australian sale of type 'I' (gross_sale) shows its goods
// inclusive of the tax, and no tax of its own.
void bind_totals(tail_print& t, binder& b, bool gross_sale) {
    const std::string goods = t.text_of(gross_sale ? t.ctx.doc_gross_total : t.ctx.doc_goods_total);
    const std::string total = t.text_of(t.ctx.doc_gross_total);
    b.text("totamt", goods);
    b.text("totamt_alt", invp_alt(goods, OP_DOC_TOTAL, t.d));
    if (gross_sale) {
        b.text("sales_tax_inc", fmsg("inclusive"));
    } else {
        const std::string vat = t.text_of(t.ctx.doc_vat_total);
        b.text("totvat", vat);
        b.text("totvat_alt", invp_alt(vat, OP_DOC_TOTAL, t.d));
    }
    b.text("totval", total);
    b.text("totval_alt", invp_alt(total, OP_DOC_TOTAL, t.d));
    if (!gross_sale) {
        b.amount("totamt_base", t.ctx.print_goods, t.ctx.local_decimals);
        b.amount("totvat_base", t.ctx.print_vat, t.ctx.local_decimals);
        b.amount("totval_base", t.ctx.print_goods + t.ctx.print_vat, t.ctx.local_decimals);
        if (using_da0688()) {
            b.text("advval", rtrim(t.ctx.advance_text));
            b.text("netval", rtrim(t.ctx.balance_text));
        }
    }
    if (using_da0690()) {
        b.text("tot_surcharge_pr", fmsg("tot_surcharge_pr"));
        b.amount("totsur", t.ctx.doc_surcharge_total, t.d);
    }
    b.amount("totwt", t.p.doc_weight, syskey_weight_decimals());
}

// The VAT codes by number: four, ten with the ten-code tail (whose local
// values stay at four); then the sales and withholding taxes.
void bind_vat_codes(tail_print& t, binder& b) {
    int n = 0;
    for (int i = 0; i < INVP_VAT_SLOTS; ++i) {
        const invp_vat_slot& s = t.ctx.vat_slots[i];
        if (!slot_used(s)) continue;
        if (++n > (t.ten_codes ? 10 : 4)) break;
        char rate[16];
        std::snprintf(rate, sizeof rate, "%.2f", s.rate);
        const std::string k = std::to_string(n);
        if (n <= 4) b.text("lvat_value" + k, t.local[i]);
        b.text("vatcod" + k, field_text(s.vat_code).substr(0, 3));
        b.text("vatcod_desc", invp_vat_code_desc(s.vat_code), n);
        b.text("vat_rate" + k, rate);
        b.text("vat_amount" + k, t.text_of(s.vat));
        b.text("vat_value" + k, t.text_of(s.goods));
        if (t.ten_codes) b.text("totval_cd" + k, t.text_of(s.vat + s.goods));
    }
    invp_sales_tax_fields(t.ctx, b);
}

// The document's numbers, company and customer, pages, currency, bank,
// shipping and order discount.
void bind_document_fields(tail_print& t, binder& b) {
    b.text("order", field_text(t.ctx.order_header.order_number));
    b.text("custord", field_text(t.ctx.order_header.customer_order));
    b.text("invoice_number", field_text(t.ctx.doc_number));
    b.text("invoice_date", field_text(t.ctx.doc_date));
    for (int i = 0; i < 6; ++i) b.text("company_address" + std::to_string(i + 1), field_text(t.ctx.company_address[i]));
    invp_company_registrations(t.ctx, b);
    invp_customer_registrations(t.ctx, b);
    b.text("pageno", t.p.pageno);
    b.text("invpage", t.p.invpage);
    b.text("exes", t.p.exes);
    b.text("creditnote_message", t.p.creditnote_message);
    invp_currency_fields(t.ctx, b);
    gettime();
    b.text("spool_date", sysdate);
    b.text("spool_time", systime);
    if (cm_installed()) b.text("pay_term_desc", rtrim(field_text(t.ctx.doc_terms_text)));
    b.text("shipno", rtrim(field_text(t.ctx.order_header.reserved_628)));
    bank_fields(t.ctx, b);
    b.text("copy_type", t.p.copy_type);
    invp_ship_and_tax_form_fields(t.ctx, b);
    if (!consolidated_document(t.ctx)) {
        ship_details_load(t.p, std::string(rtrim(field_text(t.ctx.order_header.order_number).substr(0, 10))));
        ship_fields_bind(t.p.ship, b, false);
    }
    if (t.ctx.order_header.order_discount != 0) {
        b.text("discdesc", fmsg("discount_msg"));
        const std::string discount = t.text_of(t.ctx.order_header.order_discount);
        b.text("orddisc", discount);
        b.text("orddisc_alt", invp_alt(discount, OP_DOC_TOTAL, t.d));
    }
}

// The document's totals per commercial unit, from the totals themselves:
// a document none of whose lines counted in the units prints zero, not the
// texts of the document before.
void bind_unit_totals(tail_print& t, binder& b) {
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string unit(rtrim(field_text(t.ctx.unit_codes[i], sizeof t.ctx.unit_codes[i])));
        char quantity[32] = "";
        const int decimals = std::clamp(t.ctx.unit_decimals[i], 0, 9);
        if (!unit.empty())
            std::snprintf(quantity, sizeof quantity, "%.*f", decimals, pellround(t.ctx.unit_totals[i], decimals));
        b.text("distribution_unit_" + n, unit);
        b.text("distribtn_unit_qty_" + n, quantity);
    }
}

// The VAT analysis by element, slot by slot, with the alternative and
// base-currency forms of each amount a slot holds.
void bind_vat_analysis(tail_print& t, binder& b) {
    int n = 0;
    for (int i = 0; i < INVP_VAT_SLOTS; ++i) {
        const invp_vat_slot& s = t.ctx.vat_slots[i];
        if (!slot_used(s)) continue;
        ++n;
        char rate[16];
        std::snprintf(rate, sizeof rate, "%.2f", s.rate);
        const std::string vat = t.text_of(s.vat), goods_value = t.text_of(s.goods),
                          code_total = t.text_of(s.vat + s.goods);
        b.text("lvat_value", t.local[i], n);
        b.text("vatcod", field_text(s.vat_code).substr(0, 3), n);
        b.text("vatcode_desc", invp_vat_code_desc(s.vat_code), n);
        b.text("vat_rate", rate, n);
        b.text("vat_amount", vat, n);
        b.text("vat_value", goods_value, n);
        b.text("totval_cd", code_total, n);
        b.text("vat_amount_alt", invp_alt(vat, OP_DOC_TOTAL, t.d), n);
        b.text("vat_amount_base", base_value(t.ctx, s.vat), n);
        b.text("vat_value_alt", invp_alt(goods_value, OP_DOC_TOTAL, t.d), n);
        b.text("vat_value_base", base_value(t.ctx, s.goods), n);
        b.text("totval_cd_alt", invp_alt(code_total, OP_DOC_TOTAL, t.d), n);
        b.text("totval_cd_base", base_value(t.ctx, s.vat + s.goods), n);
    }
}

}  // namespace

int invp_tail_print(invoice_run_context& ctx) {
    tail_print t{.ctx = ctx, .p = invp_print(ctx)};
    local_vat_values(ctx, t.local);
    invp_doc_texts(ctx);
    t.d = ctx.doc_decimals;
    t.ten_codes = using_da0464() != 0;
    const bool vat_table = t.p.supp_vat && !syskey_yes("OPSVATTAIL", "00");
    if (vat_table) print_vat_table(t);

    use_form(ctx, "print_form4");
    binder b;
    bind_tail_texts(t, b);
    total_in_words(ctx, b);
    const bool gross_sale = invp_gross_sale(ctx);
    bind_totals(t, b, gross_sale);
    if (!vat_table && !gross_sale) bind_vat_codes(t, b);
    bind_document_fields(t, b);
    if (using_da0743()) bind_unit_totals(t, b);
    bind_vat_analysis(t, b);
    print_block(ctx, "print_form4", "tail_details", b);
    payment_type_lines(ctx, "print_form4", "temp_pay_type4");
    t.p.doc_weight = 0;
    return 0;
}

int invp_charge_lines(invoice_run_context& ctx) {
    // The order's charges on print_form3 where the discount line would
    // stand: discounts, and the sales taxes of the tax library.
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    if (using_da0263()) CGListAdd(classes, "SAUT");
    char entity[41];
    std::snprintf(entity, sizeof entity, "%-10.10s~~~~", ctx.order_header.order_number);
    cg_doc_resume resume;
    for (int page = 0; page < 100; ++page) {
        use_form(ctx, "print_form3");
        printerr = 0;
        cg_doc_lines(c_appid, "print_form3", "S", classes, entity, "OPORD", &resume, 0);
        if (printerr != -1) break;
        invp_page_tail(ctx);
    }
    printerr = 0;
    cg_doc_lines("FREE_CHARGE", "", "", nullptr, "", "", nullptr, 0);
    CGListFree(classes);
    return 0;
}
