// The pages the purchase order enquiry opens about one line or the whole
// order: the full line detail, the nominal and project apportionment of a
// line, the non-recoverable VAT of the order, and the small services the
// order screen and the lists share (the quantity format of a line, a
// currency's decimals, whether a line is coded to a project).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/poenq_state.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/currencies.h"
#include "tables/po_line_coding.h"

namespace {

// Pages are built by one path: the decimals are settled from the line, the system keys or the
// currency, the values are turned into text with them, a form is opened and filled, and a key
// closes it. Tables are walked by placing the handle with an equal read on a partial key and then
// reading next until the key stops matching, so a handle passed in by the caller is left at
// another place. The pages select their own form and do not select the caller's again, so the
// caller does that on return. The decimals helpers answer with a number even when a key, table or
// row is missing.
constexpr int PODET_FILE = 47;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
// Takes the width from the array type, so a fixed-width field of a record can be passed without
// its size being repeated and getting out of step with the table.
template <size_t N>
std::string text_of(const char (&field)[N]) {
    return text_of(field, N);
}
// Builds the format first and then applies it: 3 decimals give "%20.3f".
std::string num(int decimals, double value) {
    char format[16];
    std::snprintf(format, sizeof format, "%%20.%df", decimals);
    return poenq_num(format, value);
}
// A missing or blank key, a text without a number and a value outside 0 to 9 all give 0. A key of
// "12" therefore gives 0, not 9, which keeps the precision in the formats to one digit.
int key_decimals(const char* name) {
    const char* v = syskey_get(name, "00");
    if (!v || !*v) return 0;
    const int n = std::atoi(v);
    return n < 0 || n > 9 ? 0 : n;
}
// The decimals stored on the line win over those of its unit. A line with "3" in trans_unit_dp
// gives 3 without asking for the unit; with a blank or a non-digit there, unit_decimals decides
// from the unit code, the unit mode and the default handed in.
int line_decimals(const podet_row& line, int default_decimals, int unit_mode) {
    const std::string own = text_of(line.trans_unit_dp);
    if (!own.empty() && own[0] >= '0' && own[0] <= '9') return own[0] - '0';
    char out[4] = {};
    const std::string unit = text_of(line.unit_code);
    return unit_decimals(unit_mode, unit.c_str(), out, "", default_decimals);
}

}  // namespace

// Writes up to 16 bytes, so the caller's buffer must have at least that size. The order screen and
// the print call this afresh for each product line, because two lines of one order can have
// different decimals.
void po_qty_format(int unit_mode, char* format, const podet_row& line, int default_decimals) {
    std::snprintf(format, 16, "%%20.%df", line_decimals(line, default_decimals, unit_mode));
}

// Gives 0 when the table is absent, cannot be opened or has no row for the currency, so a caller
// cannot tell these from a currency that really has no decimals.
int poenq_currency_decimals(const char* currency) {
    // The key is 10 characters in fixed places: 3 of base currency, 2 of year, 3 of currency and 2
    // of type. The padding matters, since a short code without it would shift the parts behind it.
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", syskey_get("BASECURR", "00"), syskey_get("NLYEAR", "00"),
                  currency ? currency : "", syskey_get("PLCURRTYPE", "00"));
    // Opening a missing table would make it: the enquiry makes none.
    char path[192] = {};
    buildpath(path, "CEFILESDD", "cencur.m");
    if (dbi_exists(path) != 1) return 0;
    const int handle = cencur_file(1, 0);
    if (handle < 0) return 0;
    cencur_row row{};
    const int st = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // Called before the result is judged, so that it happens whether or not the row was found.
    cencur_file(2, 0);
    return st < 0 ? 0 : static_cast<int>(row.decimals);
}

// Walks the coding rows of one line and stops at the first match. A handle that is not open counts
// as not coded, so the order screen then shows the line without highlight.
bool poenq_line_has_project(const char* project, const char* line_key) {
    const poenq_state& s = poenq_now();
    const int h = s.nominal_ext.get();
    if (h < 0) return false;
    char key[40] = {};
    // Rows of an order line start with 'O' and the line's key. With the 14 character key the order
    // screen passes, the prefix compared is 15 characters, and whatever follows it in coding_key
    // tells the line's rows apart.
    std::snprintf(key, sizeof key, "O%s", line_key);
    const size_t length = std::strlen(key);
    const std::string wanted(rtrim(project));
    ponlext_row row{};
    char at[40] = {};
    std::snprintf(at, sizeof at, "%s", key);
    // Only places the handle, so its result is not looked at; the reads below decide whether there
    // is a row. The prefix stays in its own buffer, as the reads are given the other one to work
    // on.
    ARead(h, DBI_EQUAL, at, 1, 0, nullptr, 0);
    while (ARead(h, DBI_NEXT, at, 1, 0, &row, sizeof row) >= 0) {
        // Rows come in key order, so the first one with another prefix means the line has no more.
        if (std::strncmp(row.coding_key, key, length) != 0) return false;
        if (text_of(row.project_code) == wanted) return true;
    }
    return false;
}

// ---------------------------------------------------------------- line detail

void poenq_line_detail(const podet_row& l, const podet_x& x, const char* currency, int unit_mode) {
    // Three precisions are used below: qd for quantities, vd for local values and cd for values in
    // the order's currency.
    const int qd = line_decimals(l, key_decimals("STQTYDEC"), unit_mode);
    const int vd = key_decimals("STVALDEC");
    const std::string cur = currency ? std::string(rtrim(currency)) : "";
    // The currency's own decimals count only when POCURECDEC is on and the order has a currency;
    // otherwise foreign values are shown with the decimals of local ones.
    const int cd = syskey_yes("POCURECDEC", "00") && !cur.empty() ? curr_decimals(cur.c_str()) : vd;
    openform("detail");
    useform("detail");
    // Row 0 marks a plain field; a row from 1 up is the place in an array field, as with the three
    // delivery numbers that share one field name.
    struct field_text_pair {
        const char* field;
        int row;
        std::string text;
    };
    const std::vector<field_text_pair> fields = {
        {"order_no", 0, text_of(l.order_no)},
        {"order_line_no", 0, text_of(l.order_line_no)},
        {"line_type", 0, text_of(l.line_type)},
        {"warehouse", 0, text_of(l.warehouse)},
        {"product", 0, text_of(l.product)},
        {"description", 0, text_of(l.description)},
        {"unit_code", 0, text_of(l.unit_code)},
        {"long_description", 0, text_of(l.long_description)},
        {"nl_category", 0, text_of(l.nl_category)},
        {"date_required", 0, text_of(l.date_required)},
        {"status", 0, text_of(l.status)},
        {"date_completed", 0, text_of(l.date_completed)},
        {"serial_indic", 0, text_of(l.serial_indic)},
        {"delivery_no", 1, text_of(l.delivery_no_1)},
        {"delivery_no", 2, text_of(l.delivery_no_2)},
        {"delivery_no", 3, text_of(l.delivery_no_3)},
        {"discount", 0, num(5, l.discount)},
        {"qty_ordered", 0, num(qd, l.qty_ordered)},
        {"qty_received", 0, num(qd, l.qty_received)},
        {"qty_invoiced", 0, num(qd, l.qty_invoiced)},
        {"weight", 0, num(9, l.weight)},
        {"local_expect_cost", 0, num(vd, l.local_expect_cost)},
        {"local_total_expect", 0, num(vd, l.local_total_expect)},
        {"local_total_actual", 0, num(vd, l.local_total_actual)},
        {"foreign_exp_cost", 0, num(cd, l.foreign_exp_cost)},
        {"foreign_total_exp", 0, num(cd, l.foreign_total_exp)},
        {"foreign_total_act", 0, num(cd, l.foreign_total_act)},
        {"alloc_expect_cost", 0, num(vd, l.alloc_expect_cost)},
        {"unalloc_qty", 0, num(qd, l.unalloc_qty)},
        {"qty_issued", 0, num(qd, l.qty_issued)},
        {"mrp_flag", 0, text_of(l.mrp_flag)},
        {"orig_qty", 0, num(qd, l.orig_qty)},
        {"stock_unit_dp", 0, text_of(l.stock_unit_dp)},
        {"trans_unit_dp", 0, text_of(l.trans_unit_dp)},
        {"unit_group", 0, text_of(l.unit_group)},
        {"unit_operand", 0, text_of(l.unit_operand)},
        {"unit_factor", 0, num(9, l.unit_factor)},
        {"cost_per_unit", 0, num(vd, l.cost_per_unit)},
        {"tran_orig_orderq", 0, num(qd, l.tran_orig_orderq)},
        {"tran_order_qty", 0, num(qd, l.tran_order_qty)},
        {"tran_recd_qty", 0, num(qd, l.tran_recd_qty)},
        {"tran_inv_qty", 0, num(qd, l.tran_inv_qty)},
        {"tran_exp_cost", 0, num(vd, l.tran_exp_cost)},
        {"tran_exp_fcost", 0, num(cd, l.tran_exp_fcost)},
        {"level_of_detail", 0, text_of(l.level_of_detail)},
        {"tran_code", 1, text_of(l.tran_code_1)},
        {"tran_code", 2, text_of(l.tran_code_2)},
        {"tran_code", 3, text_of(l.tran_code_3)},
        {"grn_required", 0, text_of(l.grn_required)},
        {"log_inv_by_qty", 0, text_of(l.log_inv_by_qty)},
        {"new_rec_this_run", 0, text_of(l.new_rec_this_run)},
        {"inv_value_logged", 0, num(vd, l.inv_value_logged)},
        {"inv_value_posted", 0, num(vd, l.inv_value_posted)},
        {"inv_qty_to_date", 0, num(qd, l.inv_qty_to_date)},
        {"new_vat_code", 0, text_of(l.new_vat_code)},
        {"goods_vat_ind", 0, text_of(l.goods_vat_ind)},
        {"value_disc_flag", 0, text_of(l.value_disc_flag)},
        {"discount_code", 0, text_of(l.discount_code)},
        {"pricing_unit", 0, text_of(l.pricing_unit)},
        {"pricing_unit_op", 0, text_of(l.pricing_unit_op)},
        {"pricing_unit_fact", 0, num(9, l.pricing_unit_fact)},
        {"discount_tran_u", 0, num(cd, l.discount_tran_u)},
        {"list_cost_stock_u", 0, num(cd, l.list_cost_stock_u)},
        {"list_cost_tran_u", 0, num(cd, l.list_cost_tran_u)},
        {"list_cost_price_u", 0, num(cd, l.list_cost_price_u)},
        {"cost_price_u", 0, num(cd, l.cost_price_u)},
        {"discount_price_u", 0, num(cd, l.discount_price_u)},
        {"qty_returned", 0, num(qd, l.qty_returned)},
        {"tran_qty_returned", 0, num(qd, l.tran_qty_returned)},
        {"ship_date", 0, text_of(l.ship_date)},
        {"bundle_line_ref", 0, text_of(l.bundle_line_ref)},
        {"vat_account", 0, text_of(x.vat_account)},
        {"debit_account", 0, text_of(x.debit_account)},
        {"credit_account", 0, text_of(x.credit_account)},
        {"vat_percent", 0, num(9, x.vat_percent)},
        {"non_rec_percent", 0, num(9, x.non_rec_percent)},
        {"vat_value", 0, num(vd, x.vat_value)},
        {"non_recov_value", 0, num(vd, x.non_recov_value)},
        {"analysis_a", 0, text_of(x.analysis_a)},
        {"analysis_b", 0, text_of(x.analysis_b)},
        {"analysis_c", 0, text_of(x.analysis_c)},
        {"analysis_d", 0, text_of(x.analysis_d)},
        {"analysis_e", 0, text_of(x.analysis_e)},
        {"analysis_f", 0, text_of(x.analysis_f)},
        {"delivery_qty_tol", 0, text_of(x.delivery_qty_tol)},
        {"invoice_price_tol", 0, text_of(x.invoice_price_tol)},
        {"invoice_qty_tol", 0, text_of(x.invoice_qty_tol)},
        {"invoice_value_tol", 0, text_of(x.invoice_value_tol)},
        {"drawing_number", 0, text_of(x.drawing_number)},
        {"revision_number", 0, text_of(x.revision_number)},
    };
    for (const field_text_pair& f : fields) {
        if (f.row)
            putarray("detail", f.field, f.row, f.text);
        else
            putfield("detail", f.field, f.text);
    }
    fkeys(fmsg("list_19"));
    keys_allow_only({1, 9});
    keys_apply();
    // Either allowed key closes the page and which one it was is not used. The caller's form has
    // to be selected again afterwards.
    getkey();
    closform("detail");
}

// ---------------------------------------------------------------- apportionment

namespace {

// As created, an entry has empty codes and value 0, which is also what fills the rows past the end
// of the list.
struct apportionment {
    std::string account, project, exprev;
    double value = 0;
};

}  // namespace

// Gathers the coding rows of the line into a list, then pages through it until key 1 or 9. The
// list is read once, so paging does no further table reads.
void poenq_line_analysis(const char* warehouse, const char* product, const char* line_key, double line_value,
                         char kind, int nominal_handle, int extension_handle) {
    const int local_decimals = syskey_int("LOCALDEC", "00");
    // Given a name so that it lasts until the method returns; an unnamed object would end on this
    // line, before the form and its messages are used.
    const app_context_scope coding("po", "line_nl_code", 10);
    char key[40] = {};
    // The kind and the line key padded to 22 make 23 characters, the length compared in the walk
    // below. A 14 character line key is thus followed by 8 blanks, and changing one width means
    // changing the other.
    std::snprintf(key, sizeof key, "%c%-22.22s", kind, line_key);
    openform("main_pa");
    useform("main_pa");
    int vf = 0, vl = 0, af = 0, al = 0;
    const int value_rows = arraylim("values", &vf, &vl);
    const int account_rows = arraylim("accounts", &af, &al);
    // Accounts and values are filled with the same row number, so both arrays must start at 1 and
    // be equally long. The test also keeps rows above zero for the page division below.
    if (value_rows <= 0 || value_rows != account_rows || vf != 1 || af != 1) {
        fpopmsg("inval_screen1");
        closform("main_pa");
        fnkey = 0;
        return;
    }
    const int rows = value_rows;
    putfield("main_pa", "calc_type", fmsg("by_value"));
    putfield("main_pa", "fnkey_msg3", fmsg("fnkeyenq_pr"));
    putfield("main_pa", "warehouse", warehouse ? warehouse : "");
    putfield("main_pa", "product", product ? product : "");
    putfield("main_pa", "line_value", num(local_decimals, line_value));

    std::vector<apportionment> nodes;
    // Without an open nominal table the walk is left out and the fallback entry below is shown.
    if (nominal_handle >= 0) {
        char at[40] = {};
        std::snprintf(at, sizeof at, "%s", key);
        ARead(nominal_handle, DBI_EQUAL, at, 1, 0, nullptr, 0);
        ponlcode_row row{};
        while (ARead(nominal_handle, DBI_NEXT, at, 1, 0, &row, sizeof row) >= 0 &&
               std::strncmp(row.coding_key, key, 23) == 0) {
            apportionment a;
            a.account = text_of(row.account);
            a.value = row.value;
            ponlext_row ext{};
            char ek[40] = {};
            // The whole coding key is copied, not just the 23 character prefix, so that the
            // extension row found belongs to this very coding row. The zeroed buffer ends the
            // text, which the record's field need not do.
            std::memcpy(ek, row.coding_key, sizeof row.coding_key);
            // A coding row without extension row stays in the list with blank project and exprev
            // codes.
            if (extension_handle >= 0 && ARead(extension_handle, DBI_EQUAL, ek, 1, 0, &ext, sizeof ext) >= 0) {
                a.project = text_of(ext.project_code);
                a.exprev = text_of(ext.exprev_code);
            }
            nodes.push_back(a);
        }
    }
    // A line without coding rows gets one entry holding the whole line value and no account, so
    // the page is not empty and there is at least one page.
    if (nodes.empty()) {
        apportionment a;
        a.value = line_value;
        nodes.push_back(a);
    }
    // Rounds up: 25 entries on 10 rows give (25 + 9) / 10 = 3 pages, and 20 entries give 2.
    const int pages = (static_cast<int>(nodes.size()) + rows - 1) / rows;
    int page = 1;
    // Bounds the page to 1000 keys, after which it closes as if it had been left.
    for (int loops = 0; loops < 1000; ++loops) {
        for (int r = 1; r <= rows; ++r) {
            // Counts from 0 while pages and rows count from 1: row 3 of page 2 with 10 rows is
            // entry 12.
            const size_t i = static_cast<size_t>((page - 1) * rows + r - 1);
            const apportionment blank;
            // Rows past the end are written as blanks, so that a short last page does not keep
            // texts of the page before it.
            const apportionment& a = i < nodes.size() ? nodes[i] : blank;
            putarray("main_pa", "accounts", r, a.account);
            putarray("main_pa", "pa_proj_code", r, a.project);
            putarray("main_pa", "pa_exprev_code", r, a.exprev);
            // A row past the end shows nothing rather than 0.00, while the fallback entry, which
            // also has no account, still shows its value.
            putarray("main_pa", "values", r, a.account.empty() && i >= nodes.size() ? "" : poenq_num("%20.2f", a.value));
        }
        fkeys(fmsg("fnkeyenq_pr"));
        keys_allow_only({1, 3, 6, 7, 9});
        keys_apply();
        const int k = getkey();
        if (k == 1 || k == 9) break;
        if (k == 3) {
            if (page == 1) fpopmsg("first_page");
            page = 1;
        } else if (k == 6) {
            // Going on needs a full page that ends in a coded row, and a further page. With 20
            // entries on 10 rows, page 2 ends at entry 19, which exists, and the page count is
            // what stops it there.
            const size_t last = static_cast<size_t>(page * rows - 1);
            if (last >= nodes.size() || nodes[last].account.empty() || page >= pages)
                fpopmsg("finish_page");
            else
                ++page;
        } else if (k == 7) {
            // On the first page this key just draws the same page again.
            if (page > 1) --page;
        } else {
            bell();
        }
    }
    closform("main_pa");
    // Clears the key that closed the page from the shared variable, as the early way out above
    // does too.
    fnkey = 0;
}

// ---------------------------------------------------------------- non-recoverable VAT

void poenq_nonrecov_vat(const pohead_row& header, int line_handle, const char* value_format) {
    const int local_decimals = syskey_int("LOCALDEC", "00");
    const std::string currency = poenq_text(header.currency_code);
    // An order without currency is in local money and keeps the local decimals. Otherwise the
    // source of the decimals depends on whether the currency pair tables are in use.
    int order_decimals = local_decimals;
    if (!currency.empty())
        order_decimals = using_currency_pair_tables() ? curr_decimals(currency.c_str())
                                                      : poenq_currency_decimals(currency.c_str());
    double order_value = 0, local_value = 0, nonrecov = 0, recov = 0;
    char key[32] = {};
    // The order number alone, padded to 10, sorts ahead of the order's lines, so the next reads
    // begin with the first of them.
    std::snprintf(key, sizeof key, "%-10.10s", header.order_no);
    const std::string order = poenq_text(header.order_no);
    ARead(line_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    podet_row line{};
    // The VAT columns are read by the line's key on a handle of their own,
    // so that the walk keeps its place.
    poenq_table reader;
    poenq_open_lines(poenq_now(), reader);
    for (;;) {
        if (ARead(line_handle, DBI_NEXT, key, 1, 0, &line, sizeof line) < 0) break;
        if (poenq_text(line.order_no) != order) break;
        podet_x x{};
        char lk[32] = {};
        // The read has put the key of the line it found into key, and its first 14 characters are
        // the order number and line number.
        std::snprintf(lk, sizeof lk, "%-14.14s", key);
        FXMarkColumns(PODET_FILE, -1);
        podet_row same{};
        // When the second handle is not open, x stays zero: the line still counts in the goods
        // values but adds no VAT.
        if (reader.get() >= 0)
            FileReadx(PODET_FILE, 1, reader.get(), 'D', 1, lk, 0, &same, &x, 0, sizeof same, sizeof x);
        // Takes the ordered quantity whatever the line's status, so this total can differ from the
        // order screen's, where completed lines count as received.
        order_value += line.foreign_exp_cost * line.qty_ordered;
        local_value += line.local_expect_cost * line.qty_ordered;
        nonrecov += x.non_recov_value;
        // VAT of 20 with 5 not recoverable adds 5 to the one sum and 15 to the other.
        recov += x.vat_value - x.non_recov_value;
    }
    const double with_vat = pellround(order_value + nonrecov, order_decimals, 0);
    // The rate comes from the order's own sums and not from a currency table. An order value of
    // 200 with 160 local gives 0.8, so non-recoverable VAT of 10 makes 210 with VAT, 168 local. A
    // zero order value gives rate 0 instead of a division by zero, and the derived local amounts
    // are then 0.
    const double rate = order_value == 0 ? 0 : local_value / order_value;
    const double local_with_vat = pellround(with_vat * rate, local_decimals, 0);
    const double local_nonrecov = pellround(nonrecov * rate, local_decimals, 0);
    const double local_recov = pellround(recov * rate, local_decimals, 0);
    // Rounded only now, so that the local amount above is derived from the unrounded sum.
    recov = pellround(recov, order_decimals, 0);
    openform("non_recover_vat");
    useform("non_recover_vat");
    fkeys(fnkey_prompt({"1"}));
    putfield("non_recover_vat", "total_value", poenq_num(value_format, order_value));
    putfield("non_recover_vat", "total_value_loc", poenq_num("%18.5f", local_value));
    putfield("non_recover_vat", "total_value_vat", poenq_num(value_format, with_vat));
    putfield("non_recover_vat", "total_value_loc_vat", poenq_num("%18.5f", local_with_vat));
    putfield("non_recover_vat", "total_nonrecov", poenq_num(value_format, nonrecov));
    putfield("non_recover_vat", "total_nonrecov_loc", poenq_num("%18.5f", local_nonrecov));
    putfield("non_recover_vat", "recovvat", poenq_num(value_format, recov));
    putfield("non_recover_vat", "recovvat_loc", poenq_num("%18.5f", local_recov));
    keys_allow_only({1});
    keys_apply();
    getkey();
    closform("non_recover_vat");
}
