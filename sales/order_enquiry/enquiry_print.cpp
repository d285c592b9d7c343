// F10 on the order pages: the order shown, printed to a spool job (its
// header part, then a line a line, and for a consolidated invoice the
// header of each line's original order).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_status/order_status.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "extensions/sales.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/despatch_layout/despatch_layout.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "tables/extended_texts.h"

namespace {

// A consolidated invoice's line keeps the number of the order it came
// from in this place of the row.
constexpr size_t SOURCE_ORDER_AT = 483;

// The field is read by its byte offset in the raw row, ten characters from 483, so it depends on
// the layout of opdet_row staying as it is. Trailing blanks go, and a line with no source order
// gives an empty string, which print_original takes as nothing to print.
std::string source_order(const opdet_row& l) {
    const char* row = reinterpret_cast<const char*>(&l);
    return std::string(rtrim(field_text(row + SOURCE_ORDER_AT, 10)));
}

// Compares characters, not numbers: '1' to '6' and the letters from 'Q' on count as before
// despatch, while '7', '8' and 'C' do not. The answer picks the date and its prompt in the second
// header part.
bool before_despatch(const ophead_row& h) { return h.status[0] < '7' || h.status[0] >= 'Q'; }

// The quantity printed beside the ordered one: none before allocation,
// the allocated quantity of open and back-order lines, else despatched.
double printed_quantity(const ophead_row& h, const opdet_row& l) {
    // The order status is tested first and overrides the line: under '1', 'Q' or 'S' even a
    // back-order line gives 0. Only then does the line state choose; a blank or a zero byte both
    // mean an open line.
    const char c = h.status[0];
    if (c == '1' || c == 'Q' || c == 'S') return 0;
    const char b = l.line_state[0];
    if (b == ' ' || b == '\0' || b == 'B') return l.sell_allocated_qty;
    return l.sell_despatched_qty;
}

// Prints the header of the order a line was consolidated from, found by the number source_order
// takes from the line. A blank number, a negative handle or a failed read prints nothing, and the
// main loop simply goes on. Nothing remembers the orders already printed, so two lines from the
// same order print its header twice.
void print_original(const openq_state& s, int handle, const opdet_row& l) {
    const std::string order = source_order(l);
    if (order.empty() || handle < 0) return;
    char key[16] = {};
    // The key is padded with blanks and cut to exactly ten characters, the width of the order
    // number in the file: "12345" becomes "12345" and five blanks. An unpadded number would not
    // match on an equal read.
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    ophead_row o{};
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &o, sizeof o) < 0) return;
    (void)s;
    // The order number printed is the one taken from the line; the other fields come from the
    // header row just read.
    printfld_list("o_header", {{"o_address1", openq_text(o.address1)},
                               {"o_address2", openq_text(o.address2)},
                               {"o_address3", openq_text(o.address3)},
                               {"o_address4", openq_text(o.address4)},
                               {"o_address5", openq_text(o.address5)},
                               {"o_trancode1", openq_text(o.tran_code1)},
                               {"o_trancode2", openq_text(o.tran_code2)},
                               {"o_trancode3", openq_text(o.tran_code3)},
                               {"o_alpha", openq_text(o.cust_alpha)},
                               {"o_custordno", openq_text(o.customer_order)},
                               {"o_picklist", openq_text(o.picking_status)},
                               {"o_ent_date", openq_text(o.date_entered)},
                               {"o_received_date", openq_text(o.date_received)},
                               {"o_desp_date", openq_text(o.date_despatched)},
                               {"o_terr", openq_text(o.territory)},
                               {"o_class", openq_text(o.industry_class)},
                               {"o_grid", openq_text(o.grid_code)},
                               {"o_order", order}});
}

// A text table of the order directory, opened only where it exists: the
// enquiry makes no table.
bool open_texts(openq_handle& h, const char* name) {
    char path[160];
    buildpath(path, "OPFILESDD", name);
    // The existence test comes first, so the open is not tried on an absent table. Callers take
    // false as no texts and return without a message.
    return dbi_exists(path) == 1 && h.open(path);
}

// The header texts (or the invoice texts) of the order that are printed
// on documents: their type blank, "d", "di" or "ds".
void header_texts(const std::string& order, const char* table) {
    openq_handle h;
    if (!open_texts(h, table)) return;
    char key[24] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    // This read has no row buffer and its result is not tested: it only sets the position from
    // which the NEXT reads below go on. Whether a row belongs to the order is decided in the loop.
    ARead(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    ophtxt_row row{};
    while (ARead(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // The rows come in key order, so the first one with another order number ends the texts of
        // this order. Both sides must be without trailing blanks for the comparison to hold.
        if (std::string(rtrim(std::string_view(row.text_key, 10))) != order) break;
        // A row of another type or with an empty text is passed over without ending the loop, as
        // later rows of the same order may still print.
        const std::string type = openq_text(row.prin, 2);
        const std::string text = openq_text(row.text);
        if ((type.empty() || type == "d" || type == "di" || type == "ds") && !text.empty())
            printfld_list("header_text", {{"header_text", text}});
    }
}

// The lots of a line as the delivery notes print them: through the lot
// service once it is registered; until then no lot prints.
void line_lots(const opdet_row& l) {
    const dl_services* services = dl_services_registered();
    if (!services || !services->lot_rows) return;
    std::vector<dl_lot_row> lots;
    // The service fills the vector; if it leaves it empty, the loop below prints nothing.
    services->lot_rows(&l, &lots);
    for (const dl_lot_row& lot : lots) {
        char quantity[32];
        // Quantities are rounded to whole units and set right in ten places, so 12.6 prints as 13
        // with eight blanks before it.
        std::snprintf(quantity, sizeof quantity, "%10.0f", lot.quantity);
        printfld_list("line_lot", {{"lot_num", lot.lot}, {"lot_unit", quantity}, {"cal_date", lot.date}});
    }
}

// Works like header_texts, but for one line: the key is the full 14 characters of the line key,
// whose first ten are the order number. Texts of the order's other lines therefore end the loop.
// There is no type to test here, so every text that is not empty prints.
void line_texts(const opdet_row& l) {
    openq_handle h;
    if (!open_texts(h, "opxtxt.m")) return;
    const std::string line_key(l.line_key, 14);
    char key[24] = {};
    std::snprintf(key, sizeof key, "%s", line_key.c_str());
    ARead(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    opxtxt_row row{};
    while (ARead(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        // Compared at full width with no trimming, since line_key was also taken as exactly 14
        // characters.
        if (std::string(row.text_key, 14) != line_key) break;
        const std::string text = openq_text(row.text);
        if (!text.empty()) printfld_list("line_text", {{"extra_text", text}});
    }
}

// The excise of a line under Indian legal papers, beneath it.
void line_excise(const opdet_row& l, const openq_state& s) {
    // Zeroed first, so that whatever the lookup does not fill in prints as blank or zero and not
    // as stray memory.
    opdet_x x{};
    openq_line_extension(s, l, x);
    printfld_list("line_excise", {{"excise_code", openq_text(x.excise_code)},
                                  {"excise_included", openq_text(x.excise_included)},
                                  {"excise_amount", openq_num(s.money_format, x.excise_amount)},
                                  {"excise_rate", openq_num("%.6f", x.excise_rate)},
                                  {"excise_exempt", openq_text(x.excise_exempt)}});
}

// The order's discount as printed: with the discount schemes the header's
// discount and the line discounts found on the pages; with project DA0514
// alone the header's discount less the order's discount charges.
double printed_discount(const openq_state& s) {
    // The schemes are tested first and win when both switches are on. With a header discount of 50
    // and 12 of page discounts, 62 prints; under the project alone, with 12 of order charges, 38
    // prints.
    if (s.discount_schemes) return s.header.order_discount + s.page_discounts;
    if (s.discount_project) return s.header.order_discount - s.order_charges;
    return s.header.order_discount;
}

}  // namespace

// Prints the order held in the state as two print forms, "print_form" for the header parts and
// "print_details" for the texts and lines, within one spool job. Value, cost, tax, weight and
// discounts are taken ready from the state and not added up here, so they must be worked out
// before the call. The lines themselves are read again from the file.
void openq_print_order(openq_state& s) {
    int job = 0;
    // On failure no job is open and no form has begun, so a message and a plain return are enough.
    // On success the job number is kept for spoolcl at the end.
    if (spoolopn(2, fmsg("print_title"), nullptr, &job) < 0) {
        fpopmsg("no_spool");
        return;
    }
    // The notice replaces the function key line, and the flush sends it to the screen before the
    // printing starts. It is cleared at the end of the function.
    fkeys(fmsg("print_in_progress"));
    flushscr();
    const ophead_row& h = s.header;
    // Called before the first header part, which prints sysdate and systime.
    gettime();
    const bool before = before_despatch(h);
    useprint("print_form");
    printfld_list("header_1", {{"date", sysdate},
                               {"time", systime},
                               {"order_number", openq_text(h.order_number)},
                               {"address_1", openq_text(h.address1)},
                               {"date_received", openq_text(h.date_received)},
                               {"address_2", openq_text(h.address2)},
                               {"tranco1", openq_text(h.tran_code1)},
                               {"tranco2", openq_text(h.tran_code2)}});
    // The prompt and the date hang on the same flag, so they cannot disagree: status '6' prints
    // the required date under its prompt, '7' the despatched date.
    printfld_list("header_2", {{"date_prompt", fmsg(before ? "date_required" : "date_despatched")},
                               {"date_req_desp", openq_text(before ? h.date_required : h.date_despatched)},
                               {"address_3", openq_text(h.address3)},
                               {"date_promised", openq_text(h.date_promised)},
                               {"tranco3", openq_text(h.tran_code3)}});
    const char* m = s.money_format;
    // The hold message is sent as an empty string unless the hold field starts with 'H'. The
    // picking status goes out twice, once as stored and once as the wording from
    // openq_picked_text. The invoice number is kept in the field reserved_354.
    printfld_list("header_3", {{"customer_order", openq_text(h.customer_order)},
                               {"address_4", openq_text(h.address4)},
                               {"customer_number", openq_text(h.customer)},
                               {"address_5", openq_text(h.address5)},
                               {"order_discount", openq_num(m, printed_discount(s))},
                               {"date_entered", openq_text(h.date_entered)},
                               {"territory", openq_text(h.territory)},
                               {"ind_class", openq_text(h.industry_class)},
                               {"order_value", openq_num(m, s.value)},
                               {"order_cost", openq_num(m, s.cost)},
                               {"gross_value", openq_num(m, s.gross)},
                               {"vat_amount", openq_num(m, s.vat)},
                               {"supvat_amount", openq_num(m, s.supvat)},
                               {"order_weight", openq_num("%20.5f", s.weight)},
                               {"consol_ord", openq_text(h.consolidated_invoice)},
                               {"hold_message", h.hold[0] == 'H' ? fmsg("order_held") : std::string()},
                               {"credit_cat", openq_text(h.cust_code3)},
                               {"invoice_date", openq_text(h.invoice_date)},
                               {"invoice_no", openq_text(h.reserved_354)},
                               {"credit_limit", openq_num(m, h.credit_limit)},
                               {"warehouse", openq_text(h.warehouse)},
                               {"picking_list", openq_text(h.picking_status)},
                               {"back_to_back", openq_text(h.back_to_back)},
                               {"picking_status", openq_picked_text(openq_text(h.picking_status).c_str(), 0)}});
    // The settlement terms: the first always, the further three where the
    // ledgers keep them (INTPHASE).
    std::vector<print_pair> terms = {{"smt_discount", openq_num("%.2f", h.settlement_percent)},
                                     {"smt_days", std::to_string(h.settlement_days)}};
    if (intphase_check()) {
        const double percents[] = {h.settle_percent1, h.settle_percent2, h.settle_percent3};
        const int32_t days[] = {h.settle_days1, h.settle_days2, h.settle_days3};
        for (int i = 0; i < 3; ++i) {
            // The first terms carry no number in their field names, so the further ones start at
            // 2: i = 0 gives smt_discount2 and smt_days2, i = 2 gives smt_discount4 and smt_days4.
            const std::string n = std::to_string(i + 2);
            terms.push_back({"smt_discount" + n, openq_num("%.2f", percents[i])});
            terms.push_back({"smt_days" + n, std::to_string(days[i])});
        }
    }
    printfld_list("settlement", terms);
    // Without a customer record the currency prints blank, as s.customer then holds nothing to
    // rely on.
    const std::string currency = s.customer_found ? openq_text(s.customer.currency) : "";
    // Margin and consolidation fields that do not apply are still sent, as empty strings, prompt
    // and value together.
    printfld_list("header_4", {{"margin_prompt", s.margin_shown ? fmsg("order_margin") : std::string()},
                               {"order_margin", s.margin_shown ? openq_num("%20.5f", openq_margin(s.value, s.cost))
                                                               : std::string()},
                               {"due_date", openq_text(h.due_date)},
                               {"currency_code", currency},
                               {"consol_flag_msg", s.consolidation ? fmsg("consolidate_fld") : std::string()},
                               {"consol_flag", s.consolidation ? openq_text(h.consol_flag) : std::string()}});
    const char c = h.status[0];
    // Only the heading changes with the status: '6' has its own, lower ones and the letters from
    // 'Q' on show the allocated quantity, and '7', '8' and 'C' the despatched one. The figure in
    // the lines goes out in the field all_desp_qty whatever the heading.
    const char* qty_head = c == '6' ? "all_desp_qty" : (c < '6' || c >= 'Q') ? "alloc_qty" : "desp_qty";
    printfld_list("column_heads", {{"qty_head", fmsg(qty_head)}, {"margin_head", s.margin_shown ? "%" : ""}});
    endprint("print_form");

    useprint("print_details");
    // Prices in the order currency's decimals where the company wants
    // them so, else in the decimals of stock values.
    const char* price_format = s.price_currency_decs ? s.money_format : s.value_format;
    const std::string order = openq_text(h.order_number);
    // The order's texts: a despatched or invoiced order prints its header
    // texts where the company wants them on delivery (OPDELINP), then its
    // invoice texts.
    const bool texts = using_da0720() != 0;
    const bool lots = using_da0740() != 0;
    if (texts) {
        if (h.status[0] == '7' || h.status[0] == '8') {
            if (syskey_yes("OPDELINP", "00")) header_texts(order, "ophtxt.m");
            header_texts(order, "opihtxt.m");
        } else {
            // Any status other than '7' and '8', 'C' included, prints the header texts without
            // asking OPDELINP, and no invoice texts.
            header_texts(order, "ophtxt.m");
        }
    }
    openq_handle originals;
    // Opened only for status 'C', the one case where the loop uses it. It is a handle of its own
    // on the header file, so looking up the originals does not move another handle's place.
    if (c == 'C') originals.open(s.header_path.c_str(), false, s.archive ? "sop_order_header" : nullptr);
    char key[24] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    // Sets the place before the order's first line; the loop then steps on with NEXT. The handle
    // belongs to the state and its place is not put back afterwards. The calls in the loop that
    // take s must leave that place alone, or lines would be skipped or repeated.
    ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row l{};
    char st_dir[64] = {};
    std::snprintf(st_dir, sizeof st_dir, "%s", s.config.st_directory);
    while (ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0) {
        // The first ten characters of the line key are the order number, so the first line of
        // another order ends the loop.
        if (std::string(rtrim(std::string_view(l.line_key, 10))) != order) break;
        // This 'C' is the line type of a comment, not the order status 'C' tested at the end of
        // the loop. A comment prints only its type and text, without quantities or amounts.
        if (l.line_type[0] == 'C') {
            printfld_list("comment_line", {{"type", openq_text(l.line_type)}, {"comment", openq_text(l.long_description)}});
        } else {
            // The number of decimals is worked out afresh for each line, as it depends on the
            // line's warehouse, product and unit. Both quantities of the detail line use it.
            const int qd = openq_qty_decimals(l.warehouse, l.product, l.unit, l.sell_qty_decs, s.qty_decimals,
                                              s.stock_installed, st_dir);
            // The price starts from one of two net prices of the line, chosen for the whole order
            // by s.pl_price.
            double price = s.pl_price ? l.price_net_price : l.sell_net_price;
            if (l.vat_inclusive[0] == 'Y') price -= l.vat_amount + l.second_vat_amount;
            opdet_x x{};
            // The extension is read only when excise is on; otherwise x stays zeroed and the price
            // is left as it is.
            if (s.excise) {
                openq_line_extension(s, l, x);
                if (x.excise_included[0] == 'Y' || x.excise_included[0] == 'y') price -= x.excise_amount;
            }
            // True for line type 'b', a small letter, or line state 'B', a capital. Such a line
            // still prints its tax columns and rate, but as zero.
            const bool vatless = l.line_type[0] == 'b' || l.line_state[0] == 'B';
            const openq_original original = openq_original_of(s, l);
            printfld_list("detail_line",
                          {{"warehouse", openq_text(l.warehouse)},
                           {"product", openq_text(l.product)},
                           {"unit", openq_text(l.unit)},
                           {"description", openq_text(l.description)},
                           {"description2", openq_text(l.long_description)},
                           {"order_quantity", openq_num(qd, l.sell_ordered_qty)},
                           {"all_desp_qty", openq_num(qd, printed_quantity(h, l))},
                           {"price", openq_num(price_format, price)},
                           {"value", openq_num(m, l.net_value)},
                           {"line_cost", openq_num(s.value_format, l.unit_cost * l.ordered_qty)},
                           {"margin", s.margin_shown ? openq_num("%20.5f", l.margin_percent) : std::string()},
                           {"vat", openq_num(m, vatless ? 0 : l.vat_amount)},
                           {"supvat", openq_num(m, vatless ? 0 : l.second_vat_amount)},
                           {"totvat", openq_num(m, vatless ? 0 : l.vat_amount + l.second_vat_amount)},
                           {"back_ind", openq_text(l.line_state)},
                           {"serial_ind", openq_text(l.serial_indicator)},
                           {"vat_code", openq_text(l.vat_code)},
                           {"list_price", openq_num(s.value_format, l.list_price)},
                           {"cost", openq_num(s.value_format, l.unit_cost)},
                           {"vat_rate", openq_num("%.3f", vatless ? 0 : l.vat_rate)},
                           {"orig_ordno", original.order},
                           {"orig_quantity", original.quantity}});
        }
        // Excise, lots and texts follow the detail line they belong to, in that order, and are
        // left out for comment lines.
        if (s.excise && l.line_type[0] != 'C') line_excise(l, s);
        if (lots && l.line_type[0] != 'C') line_lots(l);
        if (texts && l.line_type[0] != 'C') line_texts(l);
        // Not limited by line type: a comment line of a consolidated invoice also prints an
        // original header if its row holds a source order number.
        if (c == 'C') print_original(s, originals.get(), l);
    }
    // The details form is ended before the job is closed, and only then is the notice taken off
    // the key line.
    endprint("print_details");
    spoolcl(job);
    fkeys("");
}
