// Printing one purchase order: paper or EDI, the page headers, the matrix
// rows and the lines with their values and technical pages, comments,
// continuation trailers at page breaks and the closing trailer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/prices/price_entry.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "purchasing/order_locations/side_records.h"
#include "purchasing/print_run/print_run_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "tables/purchase_users.h"
#include "tables/purchasing_order_browses.h"
#include "tables/purchasing_print_run.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
bool blank(std::string_view text) { return trim(text).empty(); }

// A value that is not finite prints as 0. The format must take exactly one double: "%20.2f" with
// 12.5 gives "12.50" once the padding is trimmed.
std::string format_number(const char* format, double value) {
    if (!std::isfinite(value)) value = 0;
    char out[64];
    std::snprintf(out, sizeof out, format, value);
    return std::string(trim(out));
}

// Like format_number, but with the number of decimals as an argument: 3 and 1.5 give "1.500".
std::string format_dp(int decimals, double value) {
    if (!std::isfinite(value)) value = 0;
    char out[64];
    std::snprintf(out, sizeof out, "%20.*f", decimals, value);
    return std::string(trim(out));
}

// The fields of one section, bound as copies and printed together.
class section_fields {
public:
    // The text is copied, but name is kept as a pointer, so pass a literal or another string that
    // lives until the print.
    void add(const char* name, const std::string& text, int element = 0) { fields_.emplace_back(name, element, text); }
    // printout's result: 0 printed, -1 no room on the page.
    int print(const char* section) const {
        // The fields stay in the object, so the same section can be printed again after a page
        // break. Binding numbers run from 1 in the order of the add calls.
        print_clear_fields();
        int n = 0;
        for (const auto& [name, element, text] : fields_) usefield_text(++n, name, element, text);
        return printout(section, n);
    }

private:
    std::vector<std::tuple<const char*, int, std::string>> fields_;
};

// The answer follows order_edi, so it is settled only after poprint_edi_start has run for the
// order.
int spool_of(const poprint_run& run) { return run.edi.order_edi ? run.spool_edi : run.spool_paper; }

// Which of the line's sections: 0 detail, 1 bundle header, 2 bundle detail.
int section_kind(const podet_row& line) {
    // The line type is tested first: a 'B' line is a header even when it also carries a bundle
    // reference.
    if (line.line_type[0] == 'B' || line.line_type[0] == 'b') return 1;
    if (!blank(text_of(line.bundle_line_ref))) return 2;
    return 0;
}
const char* detail_section(int kind) { return kind == 1 ? "detail_bh" : kind == 2 ? "detail_bd" : "detail"; }
const char* tech_section(int kind) { return kind == 1 ? "tech_bh" : kind == 2 ? "tech_bd" : "tech"; }

// The texts of a product or service line.
struct line_texts {
    std::string quantity, original, unit, cost, value, gross, discount;
    // Says whether total_value counts towards the order total. It stays false for a line whose
    // prices are hidden.
    bool totalled = false;
    double total_value = 0;
};

bool read_stock(const poprint_run& run, const char* warehouse, const char* product, stock_row& stock) {
    char key[40];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", warehouse, product);
    // Cleared before the read, so no values of an earlier product are left in it when there is no
    // stock table.
    stock = stock_row{};
    return run.stock >= 0 && ARead(run.stock, DBI_EQUAL, key, 1, 0, &stock, sizeof stock) >= 0;
}

// Works in three steps: choose the unit and format the quantities, format the values and the
// discount, then clear whatever the line must not show. The total is taken from the line itself,
// not from the texts, so clearing texts does not alter it.
line_texts compute_texts(poprint_run& run, const podet_row& line) {
    const poprint_settings& s = run.s;
    line_texts t;
    stock_row stock{};
    bool convert = false;
    // Setting 1 converts by the stock record's purchase factor, which needs a warehouse, a stock
    // record, a purchase unit and a factor above 0. Setting 2 looks at the line's own unit factor.
    // With another setting there is no conversion.
    if (s.multi_unit == 1) {
        convert = !blank(text_of(line.warehouse)) && read_stock(run, line.warehouse, line.product, stock) &&
                  !blank(text_of(stock.purchase_units)) && stock.purchase_factor > 0;
    } else if (s.multi_unit == 2) {
        convert = line.unit_factor != 0 && line.unit_factor != 1;
    }
    if (s.multi_unit == 1 && convert) {
        const double factor = stock.purchase_factor;
        const int d = s.qty_dp;
        const double q = pellround(line.qty_ordered * factor, d);
        const double o = pellround(line.orig_qty * factor, d);
        t.unit = text_of(stock.purchase_units).substr(0, 10);
        t.quantity = format_dp(d, q);
        t.original = format_number(s.qty_format, o);
        // The cost is restated for the purchase unit. For 10 ordered at 2.00 with factor 0.5, q is
        // 5 and the cost is 2.00 / (5 / 10) = 4.00, so both ways the line is worth 20.00. If q
        // rounds to 0 the cost stays as it is, which avoids a division by zero.
        const double cost = q > 0 && line.qty_ordered != 0 ? line.foreign_exp_cost / (q / line.qty_ordered)
                                                           : line.foreign_exp_cost;
        t.cost = format_number(run.cost_format, cost);
    } else {
        t.unit = text_of(line.unit_code).substr(0, 10);
        // The unit's decimals are stored as one digit character: '3' means 3 decimals. Anything
        // that is not a digit falls back to the general quantity decimals.
        const char dp = line.trans_unit_dp[0];
        const int d = dp >= '0' && dp <= '9' ? dp - '0' : s.qty_dp;
        t.quantity = format_dp(d, pellround(line.tran_order_qty, d));
        t.original = format_dp(d, pellround(line.tran_orig_orderq, d));
        t.cost = format_number(run.cost_format,
                               s.multi_unit == 2 && convert ? line.tran_exp_fcost : line.foreign_exp_cost);
    }
    // Value and gross use the transaction quantity and costs whichever unit is shown above, so a
    // conversion to purchase units does not change them.
    t.value = format_number(run.value_format, pellround(line.tran_exp_fcost * line.tran_order_qty, run.value_dp));
    t.gross = format_number(run.value_format, pellround(line.tran_order_qty * line.list_cost_tran_u, run.value_dp));
    char text[21] = {}, list_col[21] = {}, net_col[21] = {}, alt[21] = {}, alt_list[21] = {}, alt_net[21] = {},
         text2[21] = {}, list2[21] = {}, net2[21] = {};
    // The call fills nine texts, of which only the first is used here. The discount is passed with
    // its sign reversed.
    price_disc_text(text, list_col, net_col, alt, alt_list, alt_net, text2, list2, net2, -line.discount,
                    line.cost_price_u, line.list_cost_price_u, line.foreign_exp_cost, line.list_cost_stock_u,
                    line.tran_exp_fcost, line.list_cost_tran_u, line.value_disc_flag[0], s.stock_value_format,
                    s.pl_price ? 1 : 0, convert ? 1 : 0);
    t.discount = std::string(trim(field_text(text, sizeof text)));
    const char unit0 = line.unit_code[0];
    if (s.prices_hidden || unit0 == '*') {
        // The discount text carries the prices too: it goes with them.
        t.cost.clear();
        t.value.clear();
        t.gross.clear();
        t.discount.clear();
        // Printed in the closing trailer, so a single line with hidden prices marks the whole
        // order.
        if (s.prices_yes) field_set(run.stars, "*");
    } else if (unit0 == '&') {
        // The value alone: the quantity first ordered is a quantity too.
        t.quantity.clear();
        t.original.clear();
        t.cost.clear();
        // The value is still shown, so it also counts towards the total.
        t.totalled = true;
    } else {
        t.totalled = true;
    }
    // Rounded per line in the same way as the printed value, so that the values on paper add up to
    // the total.
    if (t.totalled) t.total_value = pellround(line.tran_order_qty * line.tran_exp_fcost, run.value_dp);
    return t;
}

std::string code_description(int mode, int code_number, const char* code) {
    // The department's code takes narrative type 009, the others 052 to 054.
    if (blank(field_text(code, 11))) return "";
    // mode is the position, counted from 0, of the code that holds the department. With mode 1 the
    // three codes use types "052", "009" and "054".
    const char* type = mode == code_number - 1 ? "009" : code_number == 1 ? "052" : code_number == 2 ? "053" : "054";
    return narr_code_desc(type, text_of(code, 11).c_str());
}

// The detail of one line (Part of the order's print); 0 printed, -1 when
// it did not fit.
int print_line(poprint_run& run, const podet_row& line, const podet_x& x, const line_texts& t, int kind) {
    const poprint_settings& s = run.s;
    section_fields f;
    stock_row stock{};
    // A line without a warehouse has no stock record, and the stock fields further down are then
    // not bound at all.
    const bool have_stock = !blank(text_of(line.warehouse)) && read_stock(run, line.warehouse, line.product, stock);
    char lno[8];
    // The four characters of the line number are cut out before the conversion, since more text
    // may follow them: "0010" prints as 10.
    std::snprintf(lno, sizeof lno, "%5d", std::atoi(std::string(line.order_line_no, 4).c_str()));
    char item[8];
    std::snprintf(item, sizeof item, "%5d", run.item);
    // The supplier's product information.
    std::string warehouse = text_of(line.warehouse), product = text_of(line.product);
    std::string short_des = text_of(line.description), long_des = text_of(line.long_description);
    {
        // Both key forms are 30 characters long. A service line has no warehouse part and gives
        // its product 22 characters; other lines use 2 for the warehouse and 20 for the product.
        char key[40];
        if (line.line_type[0] == 'S')
            std::snprintf(key, sizeof key, "%-8.8s%-22.22s", run.header.supplier_no, line.product);
        else
            std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", run.header.supplier_no, line.warehouse,
                          line.product);
        posinf_row info{};
        if (run.posinf >= 0 && ARead(run.posinf, DBI_EQUAL, key, 1, 0, &info, sizeof info) >= 0) {
            // Revisions are noted only for products that have an information record for this
            // supplier.
            if (s.da0199 && run.revisions.handle >= 0) {
                char stock_key[32];
                std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
                po_revision_note(run.revisions, run.header.supplier_no, stock_key);
            }
            std::string code = text_of(info.supplier_code);
            // When the supplier has a code of its own it is printed in place of the product, and
            // the warehouse is blanked because it belongs to our own code. Otherwise both stay.
            if (code.empty()) {
                code = product;
            } else {
                warehouse.clear();
            }
            product = code;
            const std::string info_short = blank(text_of(info.short_description)) ? short_des
                                                                                    : text_of(info.short_description);
            const std::string info_long = blank(text_of(info.long_description)) ? long_des
                                                                                 : text_of(info.long_description);
            // With copy_si set, the line's own descriptions are printed. Without it the supplier's
            // take their place, each falling back to the line's text when it is blank.
            if (!s.copy_si) {
                short_des = info_short;
                long_des = info_long;
            }
        }
    }
    f.add("warehouse", warehouse);
    f.add("product", product);
    f.add("short_des", short_des);
    // A long description that only repeats the short one is not printed twice.
    f.add("long_des", long_des == short_des ? std::string() : long_des);
    f.add("lcost_stock", format_number(s.stock_value_format, line.list_cost_stock_u));
    f.add("lcost_tran", format_number(s.stock_value_format, line.list_cost_tran_u));
    f.add("lcost_price", format_number(s.stock_value_format, line.list_cost_price_u));
    // An empty field counts as a blank, which is the level with full detail.
    const char detail = line.level_of_detail[0] == '\0' ? ' ' : line.level_of_detail[0];
    // A blank prints everything, 'T' the quantity with a notice in place of the values, 'V' the
    // values without quantity, unit or cost, and 'N' none of these. 'T' and 'N' also set run.tba,
    // which keeps the total out of the closing trailer.
    switch (detail) {
        case ' ':
            f.add("quantity", t.quantity);
            f.add("units", t.unit);
            f.add("cost", t.cost);
            f.add("value", t.value);
            f.add("gross_line_value", t.gross);
            f.add("discount", t.discount);
            break;
        case 'T':
            f.add("quantity", t.quantity);
            f.add("units", t.unit);
            f.add("cost", "");
            f.add("tba_value", fmsg("tba").substr(0, 16));
            f.add("tba_gross_line_value", fmsg("tba").substr(0, 16));
            f.add("discount", "");
            run.tba = true;
            break;
        case 'V':
            f.add("value", t.value);
            f.add("gross_line_value", t.gross);
            f.add("discount", t.discount);
            break;
        case 'N': run.tba = true; break;
        default: break;
    }
    f.add("pdalvali", format_number(s.stock_value_format, line.inv_value_logged));
    f.add("pdpoval", format_number(s.stock_value_format, line.inv_value_posted));
    f.add("pdalqty", format_number(s.qty_format, line.inv_qty_to_date));
    f.add("line", lno);
    f.add("original_qty", t.original);
    f.add("date_required", text_of(line.date_required));
    if (have_stock) {
        f.add("catalog", text_of(stock.catalogue_no));
        f.add("alpha", text_of(stock.alpha_code).substr(0, 10));
        f.add("bin", text_of(stock.standard_bin));
        f.add("traceability", text_of(stock.traceability));
        f.add("dwg_number", text_of(stock.drawing_no));
    }
    f.add("showdet", text_of(line.level_of_detail));
    f.add("trancode1", text_of(line.tran_code_1));
    f.add("trancode2", text_of(line.tran_code_2));
    f.add("trancode3", text_of(line.tran_code_3));
    if (s.da0399) {
        // The mode tells which of the three codes holds the department, and so which narrative
        // type each description needs.
        const int mode = po_dept_mode();
        f.add("trandesc1", code_description(mode, 1, line.tran_code_1));
        f.add("trandesc2", code_description(mode, 2, line.tran_code_2));
        f.add("trandesc3", code_description(mode, 3, line.tran_code_3));
        if (have_stock) {
            f.add("prodgrp_a", text_of(stock.pgroup_a));
            f.add("prodgrp_b", text_of(stock.pgroup_b));
            f.add("prodgrp_c", text_of(stock.pgroup_c));
        } else if (blank(text_of(line.warehouse)) && run.poserv >= 0) {
            // A service line: the analysis groups of its service.
            char key[24];
            // A service is found by its product code alone, padded to 20 characters.
            std::snprintf(key, sizeof key, "%-20.20s", line.product);
            char service[204] = {};
            if (dbi_read(run.poserv, DBI_EQUAL, key, 1, 0, service, sizeof service) >= 0) {
                f.add("prodgrp_a", text_of(service + 104, 11));
                f.add("prodgrp_b", text_of(service + 116, 11));
                f.add("prodgrp_c", text_of(service + 128, 11));
            }
        }
    }
    f.add("grreq", text_of(line.grn_required));
    f.add("invqty", text_of(line.log_inv_by_qty));
    f.add("newreq", text_of(line.new_rec_this_run));
    if (s.da0533) {
        po_tolerance_defaults tol{};
        // The texts come in the order receipt, price, quantity, value. Without a stock record a
        // null pointer is passed.
        if (poord_tolerance_defaults(line, have_stock ? &stock : nullptr, run.header, tol)) {
            f.add("delivery_qty_tol", text_of(tol.text[0]));
            f.add("invoice_price_tol", text_of(tol.text[1]));
            f.add("invoice_qty_tol", text_of(tol.text[2]));
            const std::string value_tol = text_of(tol.text[3]);
            // A value tolerance of "-1" prints as blank; the other three are printed as they come.
            f.add("inv_line_val_tol", value_tol == "-1" ? "" : value_tol);
        }
    }
    if (s.da0596) {
        f.add("received_qty", format_number(s.qty_format, line.qty_received));
        // Goes below zero when more was received than ordered: 10 ordered and 12 received print as
        // -2.
        f.add("outstanding_qty", format_number(s.qty_format, line.qty_ordered - line.qty_received));
        f.add("original_drawing", text_of(x.drawing_number));
        f.add("original_revision", text_of(x.revision_number));
    }
    if (s.ship_date) f.add("ssd", text_of(line.ship_date));
    f.add("item", item);
    if (s.da0199 && have_stock) {
        // The product's current drawing revision, from its extension.
        char key[40];
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line.warehouse, line.product);
        // The record is read a second time because the revision sits in its extension; the
        // separate buffer leaves the first copy untouched.
        stock_row again{};
        stock_x sx{};
        FXMarkColumns(8, -1);
        if (FileReadx(8, 1, run.stock, 'D', 1, key, 0, &again, &sx, 0, sizeof again, sizeof sx))
            f.add("revision_num", text_of(sx.revision));
    }
    // Nothing is retried here: the caller starts a new page on -1 and calls again.
    return f.print(detail_section(kind));
}

// A product, service or matrix line with its technical pages.
void print_line_block(poprint_run& run, const podet_row& line, const podet_x& x, const line_texts& t, int kind,
                      bool matrix_row) {
    // The technical pages of the line before filled the page. The break was put off until now, so
    // that no extra page is started when no further line follows.
    if (run.overflow) {
        run.overflow = false;
        poprint_continuation(run);
        poprint_page_header(run);
    }
    // On a full page the steps are trailer, header, then the same line again. The second call
    // binds all its fields afresh.
    if (print_line(run, line, x, t, kind) == -1) {
        poprint_continuation(run);
        poprint_page_header(run);
        print_line(run, line, x, t, kind);
    }
    // The sizes come straight after their matrix row, and poprint_matrix_sizes makes its own page
    // breaks.
    if (matrix_row) poprint_matrix_sizes(run, line);
    // Counted after the print, so a line repeated on a new page keeps its item number.
    ++run.item;
    if (!blank(text_of(line.warehouse))) {
        char pages[31];
        // A copy for tech_print to work on, which keeps run.pagedef unchanged for the next line.
        std::snprintf(pages, sizeof pages, "%s", run.pagedef);
        char line_key[16];
        std::snprintf(line_key, sizeof line_key, "%-14.14s", line.order_no);
        // For an EDI order the technical print is given the detail table and the line's key, so
        // this must come before tech_print.
        tech_print_mode(run.edi.order_edi ? -1 : 0, run.edi.detail_table, line_key);
        char stock_key[32];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
        int result = TECH_PRINT_DONE;
        // Each TECH_PRINT_MORE closes the page and opens a new one before the call is repeated.
        // The bound of 1000 ends the loop even if that result keeps coming.
        for (int guard = 0; guard < 1000; ++guard) {
            result = tech_print(stock_key, pages, tech_section(kind));
            if (result != TECH_PRINT_MORE) break;
            poprint_continuation(run);
            poprint_page_header(run);
        }
        // Undoes the EDI mode, so that it does not carry over to a later paper order.
        if (run.edi.order_edi) tech_print_mode(0, -1, "");
        // Remembers the full page instead of breaking it now; the next line, comment or closing
        // trailer looks at the flag.
        run.overflow = printerr == -1 || result == TECH_PRINT_FULL_END;
    }
}

// A comment line printed in the body.
void print_comment(poprint_run& run, const podet_row& line, int kind) {
    // Takes up a page break left by the line before, in the same way as print_line_block.
    if (run.overflow) {
        run.overflow = false;
        poprint_continuation(run);
        poprint_page_header(run);
    }
    section_fields f;
    f.add("comment", text_of(line.long_description));
    // A comment gets no item number. The bound fields are still in f, so the repeat on a new page
    // needs no rebuilding.
    if (f.print(detail_section(kind)) == -1) {
        poprint_continuation(run);
        poprint_page_header(run);
        f.print(detail_section(kind));
    }
}

// The order's currency, its value format and description.
void order_currency(poprint_run& run) {
    const std::string code = text_of(run.header.currency_code);
    // Without a currency code the local decimals and format set at the start of the order stay in
    // force.
    if (code.empty()) return;
    currency_rec row{};
    bool found = false;
    char code_buffer[4];
    field_set(code_buffer, code.substr(0, 3));
    // The currency is looked up in one of three places: through the pair tables of the purchase
    // ledger company, in that company's own currency table, or in the table the run holds open. If
    // it is not found there, the local format stays and no other place is tried.
    if (using_currency_pair_tables_for(run.header.pl_company)) {
        found = curr_read_company(run.header.pl_company, code_buffer, &row) != 0;
    } else if (run.s.pl_multi) {
        dbi_handle handle;
        if (co_open_table(text_of(run.header.pl_company).c_str(), nullptr, "cencur.m", 0, handle.out(), 0, 0) >= 0 &&
            handle.ok()) {
            found = currency_read(handle.get(), code_buffer, &row) != 0;
        }
    } else if (run.currencies >= 0) {
        found = currency_read(run.currencies, code_buffer, &row) != 0;
    }
    if (!found) return;
    // Decimals outside 0 to 9 fall back to the local ones, which also keeps the format below to a
    // single digit.
    const int decimals = row.decimals >= 0 && row.decimals <= 9 ? row.decimals : run.s.local_dp;
    run.value_dp = decimals;
    // With 2 decimals this gives "%20.2f".
    std::snprintf(run.value_format, sizeof run.value_format, "%%20.%1df", decimals);
    field_set(run.currency_desc, text_of(row.description));
}

// The currency code and description of the header and trailer.
void currency_fields(const poprint_run& run, std::string& code, std::string& desc) {
    code = text_of(run.header.currency_code);
    desc = text_of(run.currency_desc);
    // An order without a currency shows the base currency under this setting. If that code cannot
    // be read, the code is printed with the description left as it was.
    if (run.s.da0659 && code.empty()) {
        code = text_of(run.s.base_currency);
        char buffer[4];
        field_set(buffer, code.substr(0, 3));
        currency_rec row{};
        if (run.currencies >= 0 && currency_read(run.currencies, buffer, &row)) desc = text_of(row.description);
    }
}

void open_spool(poprint_run& run) {
    const bool edi = run.edi.order_edi;
    const char* title = edi ? (run.instant ? "po_edi_inst" : "po_edi")
                            : run.instant ? (run.printed_before ? "po_std_reprint" : "po_std_inst")
                                          : "po_std";
    // Refers to one of the two spools of the run. An open spool is used again for later orders, so
    // the title is that of the order that opened it.
    int& spool = edi ? run.spool_edi : run.spool_paper;
    if (spool < 0) {
        spool = spoolopn(8, fmsg(title).substr(0, 81));
        // Any failure is stored as -1, so the next order of this kind tries to open the spool
        // again.
        if (spool < 0) spool = -1;
    }
}

// The six lines of the user's standard purchase comment (PR_INSTAL).
void standard_comments(const poprint_run& run, std::string (&lines)[6]) {
    // Each early return leaves the six lines empty, and the trailer then prints them blank; a
    // missing user or comment does not stop the order.
    if (!run.s.pr_instal) return;
    char path[512];
    buildpath(path, "POFILESDD", "pousere.m");
    dbi_handle users(dbi_open(path, 0, 0, 0));
    if (!users.ok()) return;
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", user_id8());
    pousere_row user{};
    if (dbi_read(users.get(), DBI_EQUAL, key, 1, 0, &user, sizeof user) < 0) return;
    // Only users whose setting is 'P' or 'B' get the comment on purchase orders.
    if (user.documents[0] != 'P' && user.documents[0] != 'B') return;
    buildpath(path, "POFILESDD", "pocomm.m");
    dbi_handle comments(dbi_open(path, 0, 0, 0));
    if (!comments.ok()) return;
    std::snprintf(key, sizeof key, "%s", text_of(user.comment_code).c_str());
    pocomm_row comment{};
    if (dbi_read(comments.get(), DBI_EQUAL, key, 1, 0, &comment, sizeof comment) < 0) return;
    const char* text[6] = {comment.line1, comment.line2, comment.line3, comment.line4, comment.line5, comment.line6};
    // All six are read with the width of the first line, so the fields must stay equally long.
    for (int i = 0; i < 6; ++i) lines[i] = text_of(text[i], sizeof comment.line1);
}

void closing_trailer(poprint_run& run) {
    // The last line has been printed, so the work tables are no longer needed. The failure exits
    // of the order drop them too.
    poprint_matrix_drop(run);
    // Left out when the technical pages have already filled the page.
    if (!run.overflow) scrollcr("detail");
    // Stays empty when prices are hidden. Otherwise it takes the EDI or the paper total, whichever
    // product_line added to for this order.
    std::string total;
    if (!run.s.prices_hidden)
        total = format_number(run.value_format, run.edi.order_edi ? run.edi.total : run.paper_total);
    std::string std_comm[6];
    standard_comments(run, std_comm);
    char page[8];
    // run_page counts on through the orders of a run, while order_page, bound further down, starts
    // again with each order.
    std::snprintf(page, sizeof page, "%4d", run.run_page);
    std::string code, desc;
    currency_fields(run, code, desc);
    section_fields f;
    f.add("stars", text_of(run.stars));
    // A line still to be priced makes the sum incomplete, so no total is shown.
    f.add("total_value", run.tba ? std::string() : total);
    f.add("order_number", text_of(run.header.order_no));
    f.add("memo_1", text_of(run.header.memo_1));
    f.add("memo_2", text_of(run.header.memo_2));
    f.add("tran_code_1", text_of(run.header.tran_code_1));
    f.add("tran_code_2", text_of(run.header.tran_code_2));
    f.add("tran_code_3", text_of(run.header.tran_code_3));
    // The tax line's caption stands only beside a tax value: an order
    // without one shows neither.
    const std::string icms = text_of(run.icms_value);
    f.add("icms_value_prompt", rtrim(icms).empty() ? std::string() : fmsg("icms_value_prompt"));
    f.add("icms_value", icms);
    f.add("buyer_id", text_of(run.header.buyer_id));
    f.add("buyer_name", text_of(run.buyer_name));
    f.add("buyer_tel", text_of(run.buyer_tel));
    f.add("dept_code", text_of(run.dept_code));
    f.add("dept_name", text_of(run.dept_name));
    f.add("currency_code", code);
    f.add("currency_desc", desc);
    static const char* const special_names[6] = {"special_comm_1", "special_comm_2", "special_comm_3",
                                                 "special_comm_4", "special_comm_5", "special_comm_6"};
    // Texts collected from the "dd" comment lines; places that were not filled are blank.
    for (int i = 0; i < 6; ++i) f.add(special_names[i], text_of(run.special[i]));
    f.add("page_number", page);
    f.add("order_page", std::to_string(run.order_page));
    static const char* const std_names[6] = {"std_comm_1", "std_comm_2", "std_comm_3",
                                             "std_comm_4", "std_comm_5", "std_comm_6"};
    for (int i = 0; i < 6; ++i) f.add(std_names[i], std_comm[i]);
    if (run.s.da0569) {
        f.add("po_type", text_of(run.header_x.typenum).substr(0, 10));
        f.add("po_type_desc", text_of(run.header_x.type_description));
    }
    f.print("trailer");
    run.tba = false;
    // Closes the body form that the last page header left open.
    endprint("print_form_2");
}

// The buyer's name, telephone and department.
void buyer_details(poprint_run& run) {
    // When buyers are not in use, or the buyer has no record, the fields stay blank as cleared at
    // the start of the order.
    if (run.s.buyer_auth == 0) return;
    pouser_row user{};
    if (!pouser_read(text_of(run.header.buyer_id).c_str(), &user)) return;
    field_set(run.buyer_name, text_of(user.users_name).substr(0, 20));
    field_set(run.buyer_tel, text_of(user.phone_number).substr(0, 20));
    field_set(run.dept_code, text_of(user.department).substr(0, 10));
    // Looked up under the department's narrative type, from the code just stored.
    if (!blank(run.dept_code)) field_set(run.dept_name, narr_code_desc("009", run.dept_code));
}

// The next line of the order after key, read again with lock (waiting
// while another process holds it). 1 read, 0 at the end of the order, -1
// when it stayed held or could not be read.
int next_line(poprint_run& run, char* key, podet_row& line, podet_x& x) {
    // The first read takes no lock and only finds out which line is next, so a line of the
    // following order is never locked.
    podet_row peek{};
    if (dbi_read(run.lines, DBI_NEXT, key, 1, 0, &peek, sizeof peek) < 0) return 0;
    if (std::strncmp(peek.order_no, run.header.order_no, 10) != 0) return 0;
    char line_key[24];
    // The key is 14 characters: 10 for the order number and 4 for the line.
    std::memcpy(line_key, peek.order_no, 14);
    line_key[14] = '\0';
    const int status = poprint_wait_row([&] {
        FXMarkColumns(POPRINT_PODET_FILE, -1);
        FileReadx(POPRINT_PODET_FILE, 1, run.lines, 'D', 1, line_key, 1, &line, &x, 0, sizeof line, sizeof x);
        // FileReadx reports through errcode, so that is what the waiting loop gets to see; it must
        // learn of LOCKED to try again.
        return errcode;
    });
    // The log gets the message in every case, the pop-up only an instant print, where somebody is
    // at the screen.
    if (status == LOCKED) {
        printlog(fmsg("po_locked", text_of(run.header.order_no)));
        if (run.instant) fpopmsg("po_locked", text_of(run.header.order_no));
        return -1;
    }
    return status < 0 ? -1 : 1;
}

// A product or service line: texts, EDI row, print, total.
void product_line(poprint_run& run, const podet_row& line, const podet_x& x, int kind, bool matrix_row) {
    if (!run.instant) {
        putfield("progress", "detail_line", std::string(line.order_no, 14));
        flushscr();
    }
    // Computed once before printing, because the line may have to be printed twice when the page
    // is full.
    const line_texts t = compute_texts(run, line);
    // Written before the print, since the technical pages printed next are given the same detail
    // table for this line.
    if (run.edi.order_edi) poprint_edi_detail(run, line, false);
    print_line_block(run, line, x, t, kind, matrix_row);
    // The total grows after the print and once per line, so a repeat on a new page does not count
    // twice.
    if (t.totalled) {
        if (run.edi.order_edi)
            run.edi.total += t.total_value;
        else
            run.paper_total += t.total_value;
    }
}

}  // namespace

// ---------------------------------------------------------------- page header

void poprint_page_header(poprint_run& run) {
    // Both counters move on first, so the header and the trailer of a page show the same numbers.
    ++run.run_page;
    ++run.order_page;
    const int spool = spool_of(run);
    // The body form has to be closed before the header form can be used. At the end the forms
    // change places again, and everything printed after this call goes to the body form on the
    // same spool.
    endprint("print_form_2");
    useprint("print_form", spool);
    const pohead_row& h = run.header;
    section_fields f;
    const char* del[6] = {h.del_address_1, h.del_address_2, h.del_address_3,
                          h.del_address_4, h.del_address_5, h.del_address_6};
    static const char* const del_names[6] = {"del_addr_1", "del_addr_2", "del_addr_3",
                                             "del_addr_4", "del_addr_5", "del_addr_6"};
    static const char* const company_names[6] = {"company_1", "company_2", "company_3",
                                                 "company_4", "company_5", "company_6"};
    // With addresses switched off the delivery fields are still bound, but blank.
    for (int i = 0; i < 6; ++i) f.add(del_names[i], run.s.addresses ? text_of(del[i], 34) : std::string());
    for (int i = 0; i < 6; ++i) f.add(company_names[i], text_of(run.s.company[i]));
    f.add("order_number", text_of(h.order_no));
    f.add("order_page", std::to_string(run.order_page));
    f.add("date", text_of(h.order_date));
    f.add("supplier", text_of(h.supplier_no));
    if (run.s.da0417) {
        char path[512];
        buildpath(path, "PLFILESDD", "plsupp.m");
        dbi_handle suppliers(dbi_open(path, 0, 0, 0));
        char row[919] = {};
        char key[16];
        std::snprintf(key, sizeof key, "%-8.8s", h.supplier_no);
        if (suppliers.ok() && dbi_read(suppliers.get(), DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0) {
            // The payment category is the two characters at offset 234 of the supplier record.
            const std::string category = text_of(row + 234, 2);
            f.add("pay_cat", category);
            cmpaycat_row cat{};
            // This call and the one with 2 enclose the reading of the category; keep them as a
            // pair.
            cm_paycat_file(1, 0);
            if (!category.empty() && cm_paycat_read(category.c_str(), 0, &cat))
                f.add("pay_cat_desc", text_of(cat.description));
            cm_paycat_file(2, 0);
        }
    }
    f.add("reference", text_of(h.reference));
    const char* address[5] = {h.address_1, h.address_2, h.address_3, h.address_4, h.address_5};
    static const char* const address_names[5] = {"address_1", "address_2", "address_3", "address_4", "address_5"};
    for (int i = 0; i < 5; ++i) f.add(address_names[i], text_of(address[i], 34));
    f.add("fax", text_of(run.header_x.fax));
    if (run.s.da0569) {
        f.add("po_type", text_of(run.header_x.typenum).substr(0, 10));
        f.add("po_type_desc", text_of(run.header_x.type_description));
    }
    std::string code, desc;
    currency_fields(run, code, desc);
    f.add("currency_code", code);
    f.add("currency_desc", desc);
    // The status is that of the order before this run, so a first print carries no reprint
    // caption.
    f.add("reprint", h.status[0] == 'P' ? fmsg("po_reprint") : std::string());
    f.add("nl_company", text_of(h.nl_company));
    f.add("pl_company", text_of(h.pl_company));
    f.add("committed", text_of(h.committed));
    f.add("comm_year", text_of(h.comm_year));
    f.add("req_number", text_of(h.req_number));
    f.add("last_amend_req", text_of(h.last_amend_req));
    f.add("last_req_id", text_of(h.req_id));
    f.add("paper_ref_no", text_of(h.paper_no));
    f.add("buyer_id", text_of(h.buyer_id));
    f.add("buyer_name", text_of(run.buyer_name));
    f.add("buyer_tel", text_of(run.buyer_tel));
    f.add("dept_code", text_of(run.dept_code));
    f.add("dept_name", text_of(run.dept_name));
    char state[4] = {}, regno[21] = {};
    poprint_ec_fields(h.order_no, state, regno);
    f.add("EC_our_state", state);
    f.add("vat_reg_no", regno);
    if (run.s.da0399) {
        const int mode = po_dept_mode();
        f.add("alpha_code_1", text_of(h.order_alpha));
        f.add("tran_code_1", text_of(h.tran_code_1));
        f.add("tran_code_2", text_of(h.tran_code_2));
        f.add("tran_code_3", text_of(h.tran_code_3));
        f.add("tran_1_desc", code_description(mode, 1, h.tran_code_1));
        f.add("tran_2_desc", code_description(mode, 2, h.tran_code_2));
        f.add("tran_3_desc", code_description(mode, 3, h.tran_code_3));
        f.add("memo_1", text_of(h.memo_1));
        f.add("memo_2", text_of(h.memo_2));
    }
    // Both codes are tested because currency_fields may have filled in the base currency: an order
    // with no currency of its own shows no rate.
    if (run.s.da0533 && !code.empty() && !blank(text_of(h.currency_code)) && run.header_x.rate_source[0] == '1') {
        if (run.s.da0659)
            f.add("exch_rate", std::string(trim(curr_variable_rate_text(&curr_last_rate()))));
        else
            f.add("exch_rate", format_dp(run.s.exch_round_no ? 9 : 6, h.exchange_rate));
    }
    f.add("contract", text_of(run.header_x.contract_no));
    f.add("delivery_terms", text_of(run.header_x.del_terms));
    if (!blank(text_of(run.header_x.del_terms)))
        f.add("delivery_terms_desc", narr_code_desc("059", text_of(run.header_x.del_terms).c_str()));
    // The header goes out on its own form, which is closed before the body form is opened for the
    // lines.
    f.print("header");
    endprint("print_form");
    useprint("print_form_2", spool);
}

// Prints the trailer section with the continued message and page numbers only, without totals. It
// does not start a page: call poprint_page_header next, as the callers here do.
void poprint_continuation(poprint_run& run) {
    char page[8];
    std::snprintf(page, sizeof page, "%6d", run.run_page);
    section_fields f;
    f.add("continued_message", fmsg("continued"));
    f.add("page_number", page);
    f.add("order_page", std::to_string(run.order_page));
    f.add("order_number", text_of(run.header.order_no));
    f.print("trailer");
}

// ---------------------------------------------------------------- one order

bool poprint_print_order(poprint_run& run) {
    // Must be known before open_spool, which picks the reprint title by it.
    run.printed_before = run.header.status[0] == 'P';
    // run is shared by the orders of a print run, so everything that belongs to one order is reset
    // here. A new per-order field needs its reset here too, or it carries over to the next order.
    run.value_dp = run.s.local_dp;
    std::snprintf(run.value_format, sizeof run.value_format, "%s", run.s.local_format);
    run.paper_total = 0;
    run.edi.total = run.edi.rows = 0;
    run.stars[0] = '\0';
    run.tba = false;
    run.icms_value[0] = '\0';
    run.item = 1;
    run.order_page = 0;
    run.overflow = false;
    std::memset(run.special, 0, sizeof run.special);
    run.specials = 0;
    run.buyer_name[0] = run.buyer_tel[0] = run.dept_code[0] = run.dept_name[0] = '\0';
    run.currency_desc[0] = '\0';
    run.edi.order_edi = false;
    run.edi.answer = 0;
    // Comes first because it settles order_edi, on which the spool and the choice of total depend.
    // On false nothing has been printed yet.
    if (run.s.edi_on && !poprint_edi_start(run)) return false;
    // Must come before cost_format, which may copy the currency's value format, and before the
    // matrix keys, which use its decimals.
    order_currency(run);
    std::snprintf(run.cost_format, sizeof run.cost_format, "%s",
                  run.s.cost_in_currency ? run.value_format : run.s.stock_value_format);
    buyer_details(run);
    open_spool(run);
    if (spool_of(run) < 0) return false;
    // Opens the body form. From here on, each failure exit has to end "print_form_2".
    poprint_page_header(run);
    if (!poprint_matrix_build(run)) {
        endprint("print_form_2");
        return false;
    }
    // The order's lines in line order; a matrix row stands where its first
    // line stands, with the sums of its lines, which are not printed again.
    podet_row line{};
    char key[24];
    std::snprintf(key, sizeof key, "%-10.10s", run.header.order_no);
    // Positioned only now, because building the matrix reads and rewrites lines through this same
    // handle.
    dbi_read(run.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        podet_x x{};
        const int got = next_line(run, key, line, x);
        if (got == 0) break;
        if (got < 0) {
            poprint_matrix_drop(run);
            endprint("print_form_2");
            return false;
        }
        // Sets key to the full 14 characters of the line just read, from which the loop goes on.
        std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
        // This test has to stand before the one for amended lines: members had their flag cleared
        // when they were gathered and would be skipped there.
        if (poprint_line_in_matrix(run, line)) {
            podet_row row_line{};
            // True only for the line that started the row; the other members print nothing, as
            // their quantities are already in the sums. A matrix row has no extension of its own,
            // so an empty one is passed.
            if (poprint_matrix_row_of(run, line, row_line))
                product_line(run, row_line, podet_x{}, section_kind(row_line), true);
            continue;
        }
        char legal[160] = {};
        if (run.s.legal_paper) {
            char lkey[24];
            std::snprintf(lkey, sizeof lkey, "%-14.14s", line.order_no);
            // A failed read clears the buffer, so the test below sees an ordinary line.
            if (!lp_record_read(LP_READ_EQUAL, 0, lkey, 0, legal, LP_PO_LINE)) std::memset(legal, 0, sizeof legal);
            // Such a line is not printed and does not enter the total. Its value is kept for the
            // closing trailer, and with several of them the last one stands.
            if (legal[16] == '1') {
                field_set(run.icms_value,
                          format_number(run.value_format, pellround(line.tran_exp_fcost, run.value_dp)));
                continue;
            }
        }
        if (run.amended[0] == 'Y' && line.new_rec_this_run[0] != 'Y') continue;
        // The cleared flag is stored before the line is printed. If that fails, the order stops
        // here, with the work tables dropped and the form closed.
        field_set(line.new_rec_this_run, "N");
        FXMarkColumns(POPRINT_PODET_FILE, -1);
        if (!FileRewritex(POPRINT_PODET_FILE, 1, run.lines, &line, &x, nullptr, sizeof line, sizeof x) ||
            errcode < 0) {
            printlog(fmsg("header_write_failed", std::string(line.order_no, 14), errcode));
            poprint_matrix_drop(run);
            endprint("print_form_2");
            return false;
        }
        const int kind = section_kind(line);
        if (line.line_type[0] != 'C') {
            product_line(run, line, x, kind, false);
            continue;
        }
        // On a comment line the warehouse field holds the kind of comment.
        const std::string comment_kind = text_of(line.warehouse).substr(0, 2);
        // This kind goes neither to paper nor to EDI.
        if (comment_kind == "dx") continue;
        // A "dd" comment also gets its EDI row, because this stands before the test for the
        // trailer.
        if (run.edi.order_edi) poprint_edi_detail(run, line, true);
        // The first six "dd" comments move to the trailer, cut to 41 characters; a seventh is
        // printed in the body like any other comment.
        if (comment_kind == "dd" && run.specials < 6) {
            field_set(run.special[run.specials++], text_of(line.long_description).substr(0, 41));
            continue;
        }
        print_comment(run, line, kind);
    }
    closing_trailer(run);
    // Comes last, because the EDI header row takes the final total and the number of detail rows.
    if (run.edi.order_edi) poprint_edi_finish(run);
    return true;
}
