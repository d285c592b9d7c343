/*
 * Creates purchase order lines in podet.m and holds the rate and cost helpers that this needs.
 * po_line_create finds a free line number, fills a row from the stock record, converts and prices
 * it, and writes it; only then do the VAT extension, nominal coding, variance and commitment steps
 * run, as they work on a line already on file. The helpers pass one podet_row along and change it
 * in turn, so their order matters. The process keeps the last order numbered and the last row
 * created in static storage.
 */
#include "common/purchasing/po_lines/po_lines.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/prices/price_lines.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/po_numbers/po_numbers.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/transaction_defaults/transaction_defaults.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "common/tax/ec_trade/ec_party.h"
#include "extensions/ledgers.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/screen/form_defs.h"
#include "platform/screen/forms.h"
#include "po_lines_internal.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/vat.h"

namespace {

constexpr int PODET_FILE = 47;
constexpr int PODETX1_FILE = 471;
constexpr int PODETPG_FILE = 500;
constexpr int PODDRW_FILE = 592;
constexpr int POSINF_FILE = 28;
constexpr int CEVAT_FILE = 3;
constexpr int CEVATG_FILE = 202;
constexpr int CEVATRX_FILE = 473;
constexpr int POLISTV_FILE = 1210;
// The key of a line is the order number in 10 characters followed by the line number right-aligned
// in 4.
constexpr int LINE_KEY_LEN = 14;
// The largest number that fits the four characters of the line number in the key.
constexpr int MAX_LINE = 9999;

// Null until po_set_ec_line_set registers a function; po_line_create skips the call while it is
// null.
po_ec_line_set_fn ec_line_set = nullptr;

// Lines 1..taken of the cached order (in the cached table) were all on
// file when this process last numbered a line of it: the next search
// starts above them, so a run adding many lines to one order reads each
// line key once. A gap that another process opens meanwhile below them is
// only passed over.
std::string cached_order;
int cached_taken = 0;
// The tables were the company open's: one opened anew, whose handles may
// bear the same numbers, numbers its lines from its own rows.
void forget_cached_lines() {
    cached_order.clear();
    cached_taken = 0;
}
// The comma expression registers the callback while statics are initialised; the bool exists only
// to give that call a place to run.
[[maybe_unused]] const bool cached_lines_forgotten_on_open =
    (db_on_company_open("po line numbers", forget_cached_lines), true);

// The cache's name of an order in a table: the directory it was opened in,
// or the caller's handle.
std::string cache_name(const char* order_no, const char* podet_dir, int podet_handle) {
    // The "#" keeps handle names apart from directory names: handle 5 gives "#5|" and the order
    // number, a directory gives its path, "|" and the order number.
    const std::string order(field_text(order_no, PO_NUMBER_LEN));
    if (podet_handle >= 0) return "#" + std::to_string(podet_handle) + "|" + order;
    return std::string(podet_dir ? podet_dir : "") + "|" + order;
}

// Blanks a text column: blanks to its width less the closing NUL.
template <size_t N>
void blank(char (&field)[N]) {
    std::memset(field, ' ', N - 1);
    field[N - 1] = '\0';
}

// Either case counts, and a null type is not a bundle, which agrees with the 'P' that
// po_line_create stores for null.
bool bundle_line(const char* type) { return type && (type[0] == 'B' || type[0] == 'b'); }

// The unit of a stock record (up to 6 characters).
std::string stock_unit(const stock_row& stock) { return std::string(rtrim(field_text(stock.unit_code, 7))); }
std::string buying_unit(const stock_row& stock) { return std::string(rtrim(field_text(stock.purchase_units, 7))); }

// The lowest line number of the order whose key is not on file, or 0 when
// every number up to 9999 is taken.
int first_free_line(int handle, const char* order_no, const std::string& name) {
    const std::string order(field_text(order_no, PO_NUMBER_LEN));
    // With lines up to 12 cached the search starts at 13. With 9999 cached the loop does not run
    // and the result is 0.
    int n = name == cached_order ? cached_taken + 1 : 1;
    for (; n <= MAX_LINE; ++n) {
        char key[32];
        // This must stay the same layout as the key po_line_create stores, or the search would
        // test keys that no line has.
        std::snprintf(key, sizeof key, "%-10.10s%4d", order.c_str(), n);
        if (ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0) < 0) return n;
    }
    return 0;
}

}  // namespace

// Takes the initial value of the grn_req field on the order entry form, so lines created here
// follow the same setting as the form. A missing form or field, or a value other than a single Y
// or N in either case, gives "N".
std::string po_grn_req_default() {
    const form_def* form = form_find("po", "po_entry", "line_details");
    std::string value;
    if (form) {
        const int at = form->find("grn_req");
        if (at >= 0) value = form->fields[static_cast<size_t>(at)].init;
    }
    if (value.size() == 1 && std::strchr("YyNn", value[0])) return value;
    return "N";
}

void po_set_ec_line_set(po_ec_line_set_fn fn) { hook_note("po_set_ec_line_set", fn != nullptr); ec_line_set = fn; }

namespace po_lines_detail {

// Keeps the record as it was read and derives rate and operator from a working copy, since those
// calls take a pointer they may write through. to_base and to_foreign convert with the kept
// record; rate and op are there for callers that test or show them.
po_rate po_rate_of_record(const rate_record& record, const char* currency) {
    po_rate r;
    r.found = true;
    r.through_record = true;
    r.record = record;
    rate_record effective = record;
    r.rate = curr_effective_rate(&effective);
    r.op = curr_rate_operator(&effective)[0] == '*' ? '*' : '/';
    r.decimals = curr_decimals(currency);
    return r;
}

// A blank currency or a failed lookup returns a rate with found unset, which to_base and
// to_foreign treat as one to one.
po_rate po_line_order_rate(const char* currency) {
    po_rate r;
    const std::string code(trim(field_text(currency ? currency : "", 3)));
    if (code.empty()) return r;
    const std::string year(rtrim(syskey_get("PLYEAR", "00")));
    const std::string type(rtrim(syskey_get("PLCURRTYPE", "00")));
    const std::string base(rtrim(syskey_get("BASECURR", "00")));
    const std::string period(rtrim(syskey_get("PLPERIOD", "00")));
    gettime();
    if (using_da0659()) {
        // The record converts from the supplier's currency into the base
        // currency; a failure leaves the line costed at rate 1.
        if (curr_convert_by_type(base.c_str(), code.c_str(), type.c_str(), year.c_str(), period.c_str(), sysdate, "",
                                 0, 0) != 0)
            return r;
        // The record is fetched directly after the successful conversion; another conversion in
        // between could replace it.
        return po_rate_of_record(curr_last_rate(), code.c_str());
    }
    const int found = currency_period_rate(code.c_str(), year.c_str(), base.c_str(), type.c_str(), period.c_str(),
                                           sysdate, "");
    // Both 0 and -2 count as a usable rate, which is then taken from the global curr_rate_now.
    // With other results the line is costed one to one.
    if (found == 0 || found == -2) {
        r.found = true;
        r.rate = curr_rate_now.rate;
        r.op = curr_rate_now.operator_ == '*' ? '*' : '/';
        r.decimals = curr_rate_now.decimals;
    }
    return r;
}

// With '/' the rate is a divisor: 110.00 foreign at 1.1 gives 100.00 base; with '*' it multiplies.
// A rate not found, or a plain rate of 0, only rounds the amount, which also keeps the division
// from meeting zero.
double to_base(const po_rate& r, double foreign, int decimals) {
    if (r.found && r.through_record) {
        rate_record record = r.record;
        return curr_apply_rate(foreign, &record, decimals);
    }
    if (!r.found || r.rate == 0) return pellround(foreign, decimals);
    return pellround(r.op == '/' ? foreign / r.rate : foreign * r.rate, decimals);
}

// The mirror of to_base: with '/' at 1.1, 100.00 base gives 110.00 foreign. Both directions round,
// so a value converted there and back can differ in its last decimal.
double to_foreign(const po_rate& r, double base, int decimals) {
    if (r.found && r.through_record) return curr_apply_rate_inverse(base, &r.record, decimals);
    if (!r.found || r.rate == 0) return pellround(base, decimals);
    return pellround(r.op == '/' ? base * r.rate : base / r.rate, decimals);
}

double po_line_stock_cost(const stock_row& stock, char po_cost_type, char st_cost_type) {
    char type = po_cost_type;
    // Only a purchase cost type of 'E' falls back to the stock cost type, and only when the
    // expected cost is 0. With types 'E' and 'S' and a standard cost of 4.20 the result is 4.20;
    // if both are 'E' it stays 0.
    if (type == 'E' && stock.expected_cost == 0) type = st_cost_type;
    switch (type) {
    case 'C':
    case 'L': return stock.current_cost;
    case 'S': return stock.standard_cost;
    default: return stock.expected_cost;
    }
}

// The key is the supplier in 8 characters and the stock key in 22. Use row only when the result is
// true; a blank supplier returns before any read.
bool po_supplier_info(const char* supplier, const stock_row& stock, posinf_row& row) {
    const std::string code(rtrim(field_text(supplier ? supplier : "", 9)));
    if (code.empty()) return false;
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-22.22s", code.c_str(), std::string(stock_row_key(stock)).c_str());
    return FileRead(POSINF_FILE, 1, 'D', 1, key, 0, &row, 0) != 0 && errcode >= 0;
}

bool po_copy_supplier_texts() {
    // Read once per process, so a changed setting takes effect only in a process started later.
    static const bool copy = syskey_yes("POCOPYSI", "00") != 0;
    return copy;
}

}  // namespace po_lines_detail

using namespace po_lines_detail;

namespace {

// Costs per transaction unit from the costs per stock unit.
void po_line_tran_costs(podet_row& row, int value_dec) {
    // A factor of 1 copies the costs unrounded; another factor goes through the unit conversion at
    // value_dec decimals.
    if (row.unit_factor == 1) {
        row.tran_exp_cost = row.local_expect_cost;
        row.tran_exp_fcost = row.foreign_exp_cost;
    } else {
        row.tran_exp_cost = unit_qty_apply3(row.local_expect_cost, value_dec, row.unit_factor, row.unit_operand);
        row.tran_exp_fcost = unit_qty_apply3(row.foreign_exp_cost, value_dec, row.unit_factor, row.unit_operand);
    }
    // The totals are cleared on every call, so this suits a line being created and not one that
    // already carries receipts or invoices.
    row.local_total_expect = row.local_total_actual = row.foreign_total_exp = row.foreign_total_act = 0;
    row.alloc_expect_cost = 0;
}

// The arguments of po_line_create that the costing helpers share. It holds pointers to the
// caller's objects and must not outlive the call.
struct create_args {
    char kind;
    const stock_row* stock;
    const plsupp_row* supplier;
    pohead_row* head;
    int price_lists, value_dec, po_multi, op_multi, price_option, mrp_price_option;
    const char* stock_dp;
    char po_cost_type, st_cost_type;
    double foreign_cost, local_cost;
};

// Expected costs of a back-to-back line: the supplier's price (price lists
// off and a product row of the supplier), else the stock cost.
void po_line_cost_lookup(podet_row& row, const create_args& a, const po_rate& rate) {
    const stock_row& stock = *a.stock;
    posinf_row info{};
    const bool have_info = a.supplier && po_supplier_info(a.supplier->supplier, stock, info);
    // Supplier texts and unit replace those of the row only where they are not blank. The unit has
    // to be settled here, before line_unit is read for the comparison further down.
    if (have_info) {
        if (po_copy_supplier_texts()) {
            if (!trim(field_text(info.long_description)).empty())
                field_set(row.long_description, field_text(info.long_description));
            if (!trim(field_text(info.short_description)).empty())
                field_set(row.description, field_text(info.short_description));
        }
        if (!trim(field_text(info.supplier_unit, 7)).empty())
            field_set(row.unit_code, rtrim(field_text(info.supplier_unit, 7)));
    }
    const bool supplier_price = !a.price_lists && have_info;
    double base = 0, foreign = 0;
    if (supplier_price) {
        double price = info.last_price;
        // In this mode the last price is multiplied up: 2.00 with a purchase factor of 12 becomes
        // 24.00. When po_multi is positive the unit conversion below does the work instead.
        if (a.po_multi == -1 && !buying_unit(stock).empty() && stock.purchase_factor > 0)
            price *= stock.purchase_factor;
        base = to_base(rate, price, a.value_dec);
        foreign = pellround(price, a.value_dec);
    } else {
        // Stock costs are in base currency, so here the foreign cost is derived from the base one,
        // the reverse of the supplier price case. Without a rate both are the same figure.
        const double cost = po_line_stock_cost(stock, a.po_cost_type, a.st_cost_type);
        base = cost;
        foreign = rate.found ? to_foreign(rate, cost, a.value_dec) : cost;
    }
    row.local_expect_cost = row.tran_exp_cost = base;
    row.foreign_exp_cost = row.tran_exp_fcost = foreign;

    const std::string buying = buying_unit(stock);
    const std::string line_unit(rtrim(field_text(row.unit_code, 7)));
    // In these cases the cost found is taken as a cost per stock unit, and the transaction costs
    // follow from it.
    if (!supplier_price || a.po_multi <= 0 || buying.empty() || buying == stock_unit(stock)) {
        po_line_tran_costs(row, a.value_dec);
    } else if ((a.kind != 'M' && a.op_multi <= 0) || line_unit != buying) {
        char from[7];
        std::snprintf(from, sizeof from, "%s", buying.c_str());
        double factor = 1;
        char op[2] = "*";
        if (!unit_conv_check(std::string(stock_row_key(stock)).c_str(), from, "", stock_unit(stock).c_str(), &factor,
                             op, 1, "*", &stock, UNIT_USE_PURCHASE, 0)) {
            // Without a conversion the price counts as one per stock unit; both values are set
            // again because the check was given pointers to them.
            factor = 1;
            std::strcpy(op, "*");
        }
        row.foreign_exp_cost = unit_qty_unapply2(foreign, a.value_dec, factor, op);
        // Base is worked out again from the converted foreign cost, so the two costs of the stock
        // unit agree at the line's rate.
        row.local_expect_cost = to_base(rate, row.foreign_exp_cost, a.value_dec);
        po_line_tran_costs(row, a.value_dec);
    } else {
        // The price is already per transaction unit and is stored as it is, with the stock unit
        // costs derived from it. Going through po_line_tran_costs would recompute it from a
        // rounded cost: 10.00 for a box of 3 gives 3.33 each and would come back as 9.99.
        row.tran_exp_fcost = foreign;
        row.tran_exp_cost = base;
        row.foreign_exp_cost = unit_qty_unapply2(foreign, a.value_dec, row.unit_factor, row.unit_operand);
        row.local_expect_cost = unit_qty_unapply2(base, a.value_dec, row.unit_factor, row.unit_operand);
        row.local_total_expect = row.local_total_actual = row.foreign_total_exp = row.foreign_total_act = 0;
        row.alloc_expect_cost = 0;
    }
}

// The price lists and discounts of the line; a failed lookup puts the line
// back as it was.
void po_line_price_list(podet_row& row, const create_args& a, const po_rate& rate) {
    // The whole row is copied because the price state is given a pointer to it, and a lookup that
    // ends in PRICE_NO_UNITS may already have changed several columns.
    const podet_row kept = row;
    po_price_line p;
    const int qty_decs = std::atoi(a.stock_dp ? a.stock_dp : "0");
    const std::string supplier_list = a.supplier ? std::string(rtrim(field_text(a.supplier->price_list))) : "";
    price_state_po_line(p, &row, *a.head, a.value_dec, qty_decs, 0, a.po_multi > 0 ? 1 : 0, a.price_option,
                        stock_unit(*a.stock).c_str(), supplier_list.c_str(), a.stock, 0);
    if (price_lookup_po_line(p) == PRICE_NO_UNITS) {
        row = kept;
        return;
    }
    // The base costs are brought into line with the foreign costs as they stand after the price
    // lookup.
    row.local_expect_cost = to_base(rate, row.foreign_exp_cost, a.value_dec);
    row.tran_exp_cost = to_base(rate, row.tran_exp_fcost, a.value_dec);
    if (using_da0940()) {
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-3.3s%-20.20s%-2.2s",
                      std::string(field_text(a.head->supplier_no)).c_str(),
                      std::string(field_text(a.head->price_list)).c_str(),
                      std::string(field_text(row.product)).c_str(), "");
        char listv[38] = {};
        // The VAT code is read from the last 4 bytes of the 38-byte buffer, at offset 34. It
        // replaces the code from the VAT matrix only when the row exists and the code is not
        // empty.
        if (FileRead(POLISTV_FILE, 1, 'D', 1, key, 0, listv, 0) != 0 && errcode >= 0 && listv[34] != '\0')
            field_set(row.new_vat_code, rtrim(field_text(listv + 34, 4)));
    }
}

// Cost and price the line (no bundle line gets here).
void po_line_costing(podet_row& row, const create_args& a, const po_rate& rate) {
    // Kind 'S' looks its costs up; other kinds take the caller's two costs, which are per stock
    // unit.
    if (a.kind == 'S') {
        po_line_cost_lookup(row, a, rate);
    } else {
        row.local_expect_cost = a.local_cost;
        row.foreign_exp_cost = a.foreign_cost;
        po_line_tran_costs(row, a.value_dec);
    }
    // Starting values for a line without discount: pricing unit equal to line unit, list costs
    // equal to net costs. They come after the cost lookup, which may change unit and costs, and
    // before the price lists, which may replace them.
    field_set(row.pricing_unit, field_text(row.unit_code, 7).substr(0, 6));
    field_set(row.pricing_unit_op, "*");
    row.pricing_unit_fact = 1;
    field_set(row.value_disc_flag, "");
    field_set(row.discount_code, rtrim(field_text(a.stock->discount_code)));
    row.discount_tran_u = row.discount_price_u = 0;
    row.list_cost_stock_u = row.foreign_exp_cost;
    row.list_cost_tran_u = row.list_cost_price_u = row.cost_price_u = row.tran_exp_fcost;
    if (a.price_lists) po_line_price_list(row, a, rate);
}

// Rewrites the line with its VAT extension: the VAT code's rate, accounts,
// the VAT of the value and the non-recoverable VAT given.
void po_line_vat_extension(podet_row& row, podet_x& x, double value, double non_recoverable, int decimals) {
    char code[4];
    std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(row.new_vat_code))).c_str());
    // Applies the same default as ponl_vat_amount, so the rate stored here and the non-recoverable
    // amount passed in belong to one code.
    if (trim(code).empty()) std::snprintf(code, sizeof code, "%.3s", syskey_get("POVATCODE", "00"));
    cevat_row vat{};
    cevat_x vx{};
    char key[5];
    std::snprintf(key, sizeof key, "%s", code);
    // The marks name the extension tables whose columns the next read is to fill in vx.
    FXMarkColumns(CEVAT_FILE, CEVATG_FILE);
    FXMarkColumns(CEVAT_FILE, CEVATRX_FILE);
    const bool found = FileReadx(CEVAT_FILE, 1, -1, 'D', 1, key, 0, &vat, &vx, 0, sizeof vat, sizeof vx) != 0 &&
                       errcode >= 0;
    // An unknown code leaves the percentages, VAT value and accounts as they were; the
    // non-recoverable value below is stored either way.
    if (found) {
        x.vat_percent = vat.rate;
        x.non_rec_percent = vx.non_recov_rate;
        // At a rate of 20 a value of 250.00 gives 50.00.
        x.vat_value = pellround(vat.rate / 100 * value, decimals);
        field_set(x.vat_account, rtrim(field_text(vat.nominal_account)));
        field_set(x.debit_account, rtrim(field_text(vx.podebit)));
        field_set(x.credit_account, rtrim(field_text(vx.pocredit)));
    }
    x.non_recov_value = pellround(non_recoverable, decimals);
    char line_key[LINE_KEY_LEN + 1];
    // The 14 key bytes start at order_no, where po_line_create copied them in one piece.
    std::memcpy(line_key, row.order_no, LINE_KEY_LEN);
    line_key[LINE_KEY_LEN] = '\0';
    podet_row current{};
    podet_x ignored{};
    FileClearExtensionMarks(PODET_FILE);
    // Read again to make the line current on slot 2 for the rewrite; the contents are thrown away,
    // as row already holds the newer values. A failed read leaves the line as it was first
    // written.
    FileReadx(PODET_FILE, 2, -1, 'D', 1, line_key, 1, &current, &ignored, 0, sizeof current, sizeof ignored);
    if (errcode < 0) return;
    // Marks from the earlier write are dropped, so this rewrite names only the one extension
    // table.
    FileClearExtensionMarks(PODET_FILE);
    FXMarkColumns(PODET_FILE, PODETX1_FILE);
    FileRewritex(PODET_FILE, 2, -1, &row, &x, nullptr, sizeof row, sizeof x);
    FileUnlock(PODET_FILE, 2);
}

}  // namespace

// Null means that no line was written. Once the write succeeds the row is returned whatever the
// later steps report. It is static, so a caller must copy what it needs before creating the next
// line. The header is changed too: its currency and, in most cases, its exchange rate.
const podet_row* po_line_create(char kind, const char* order_no, const char* date_required, const stock_row& stock,
                                const plsupp_row* supplier, pohead_row& head, const char* req_unit, double qty_stock,
                                const char* stock_dp, double qty_req, const char* req_dp, double unit_factor,
                                const char* unit_operand, const char* podet_dir, int price_lists, int value_dec,
                                int po_multi_unit, int op_multi_unit, int price_option, int first_nl_category,
                                char po_cost_type, char st_cost_type, double foreign_cost, double local_cost,
                                int podet_handle, const char* form, int no_display, int mrp_price_option,
                                const char* bundle_ref, const char* line_type, const void* source_line,
                                const char* groups_def, const char* contract_ref, const void* /*unused*/,
                                const char* contract_line, const char* contract_tol) {
    static podet_row row;
    podet_x x{};
    std::memset(&row, 0, sizeof row);

    // Stays empty when the caller passes a handle, so a caller's handle is never closed here; one
    // opened here is closed on every early return.
    dbi_handle own;
    int handle = podet_handle;
    if (handle < 0) {
        const std::string path = std::string(podet_dir ? podet_dir : "") + "podet.m";
        AOpen(path.c_str(), nullptr, 1, own.out(), 1, 0);
        if (!own.ok()) return nullptr;
        handle = own.get();
    }

    const std::string cached = cache_name(order_no, podet_dir, podet_handle);
    const int number = first_free_line(handle, order_no, cached);
    if (number == 0) {
        // All 9999 numbers are taken; the caller sees this as a duplicate key.
        errcode = DUPLICATE;
        return nullptr;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order_no, number);
    std::memcpy(row.order_no, key, LINE_KEY_LEN);
    if (kind == 'M' && !no_display && form && *form) {
        putfield(form, "detail", key);
        flushscr();
    }

    const bool bundle = bundle_line(line_type);
    const std::string stock_key(stock_row_key(stock));
    field_set(row.line_type, std::string_view(line_type ? line_type : "P").substr(0, 1));
    // The stock key is the warehouse in 2 characters followed by the product in 20.
    field_set(row.warehouse, std::string_view(stock_key).substr(0, 2));
    field_set(row.product, std::string_view(stock_key).substr(2, 20));
    field_set(row.description, field_text(stock.description));
    field_set(row.long_description, field_text(stock.long_description));
    field_set(row.nl_category, field_text(first_nl_category ? stock.sales_cat : stock.purch_cat));
    field_set(row.serial_indic, field_text(stock.serial_numbered));
    field_set(row.date_required, field_text(date_required ? date_required : "", sizeof row.date_required));
    field_set(row.status, " ");
    field_set(row.date_completed, "        ");
    blank(row.delivery_no_1);
    blank(row.delivery_no_2);
    blank(row.delivery_no_3);
    blank(row.requisition_ref);
    field_set(row.level_of_detail, " ");
    field_set(row.unit_group, " ");
    field_set(row.mrp_flag, kind == 'M' ? "Y" : "N");
    field_set(row.goods_vat_ind, "G");
    field_set(row.log_inv_by_qty, "Y");
    field_set(row.new_rec_this_run, "Y");
    field_set(row.grn_required, po_grn_req_default());
    char vat_code[4] = "";
    vat_matrix_lookup(vat_code, std::string(rtrim(field_text(head.supp_vat_code))).c_str(),
                      std::string(rtrim(field_text(stock.vat_type))).c_str(), "");
    field_set(row.new_vat_code, rtrim(field_text(vat_code, sizeof vat_code)));
    if (using_da0534()) {
        potranco_code(&head, &row, supplier);
    } else {
        blank(row.tran_code_1);
        blank(row.tran_code_2);
        blank(row.tran_code_3);
    }
    row.discount = 0;
    row.weight = bundle ? 0 : stock.weight;
    row.qty_ordered = row.orig_qty = qty_stock;
    row.cost_per_unit = 1;
    field_set(row.stock_unit_dp, std::string_view(stock_dp ? stock_dp : "0").substr(0, 1));

    const std::string own_unit = stock_unit(stock);
    field_set(row.unit_code, std::string_view(req_unit ? req_unit : "").substr(0, 6));
    // Here the line is kept in stock units, so a different requested unit must not remain on it
    // beside a factor of 1.
    if (po_multi_unit > 0 && kind != 'M' && op_multi_unit <= 0) field_set(row.unit_code, own_unit);
    const std::string line_unit(rtrim(field_text(row.unit_code)));
    // For 5 boxes of 12, qty_ordered is 60 while the transaction quantity is 5 and the factor 12.
    // A factor of 0 takes the other branch, so the conversions later on always have a usable
    // factor.
    if (po_multi_unit > 0 && (kind == 'M' || op_multi_unit > 0) && line_unit != own_unit && unit_factor != 0) {
        row.tran_orig_orderq = qty_req;
        field_set(row.unit_operand, std::string_view(unit_operand ? unit_operand : "*").substr(0, 1));
        row.unit_factor = unit_factor;
        field_set(row.trans_unit_dp, std::string_view(req_dp ? req_dp : "0").substr(0, 1));
    } else {
        row.tran_orig_orderq = qty_stock;
        field_set(row.unit_operand, "*");
        row.unit_factor = 1;
        field_set(row.trans_unit_dp, std::string_view(stock_dp ? stock_dp : "0").substr(0, 1));
    }
    row.tran_order_qty = row.tran_orig_orderq;
    field_set(row.bundle_line_ref, std::string_view(bundle_ref ? bundle_ref : "").substr(0, 5));

    create_args a{kind,          &stock,        supplier,     &head,       price_lists, value_dec, po_multi_unit,
                  op_multi_unit, price_option,  mrp_price_option, stock_dp, po_cost_type, st_cost_type,
                  foreign_cost,  local_cost};
    po_rate rate;
    // A bundle line keeps the zero costs of the cleared row and leaves the header's currency and
    // rate alone.
    if (!bundle) {
        rate = po_line_order_rate(supplier ? supplier->currency : "");
        if (supplier) field_set(head.currency_code, rtrim(field_text(supplier->currency)));
        // Under DA0659 the order's rates are kept in the header's extension
        // by its caller; its plain rate is not set from the record.
        if (!rate.found || rate.rate == 0)
            head.exchange_rate = 1;
        else if (!rate.through_record)
            head.exchange_rate = rate.op == '/' ? rate.rate : pellround(1 / rate.rate, 6);
        // Costing follows the header changes because the price lookup is given the header as well.
        po_line_costing(row, a, rate);
    }
    row.qty_returned = row.tran_qty_returned = 0;

    if (using_da0512()) {
        field_set(x.analysis_a, rtrim(field_text(stock.pgroup_a)));
        field_set(x.analysis_b, rtrim(field_text(stock.pgroup_b)));
        field_set(x.analysis_c, rtrim(field_text(stock.pgroup_c)));
        if (groups_def) {
            // Three neighbouring 11-byte columns, starting at offset 35.
            field_set(x.analysis_d, rtrim(field_text(groups_def + 35, 11)));
            field_set(x.analysis_e, rtrim(field_text(groups_def + 46, 11)));
            field_set(x.analysis_f, rtrim(field_text(groups_def + 57, 11)));
        }
    }
    const bool contract = using_da0534() && contract_ref && !trim(contract_ref).empty() && contract_line;
    if (contract) {
        // The contract percentage is stored as a negative discount: 5 gives -5 and a scale of
        // 0.95, so a cost of 100.00 becomes 95.00. This runs after costing, so it replaces a
        // discount from the price lists but applies to the costs they left.
        const double percent = field_double(contract_line + 117);
        row.discount = row.discount_price_u = row.discount_tran_u = -percent;
        field_set(row.value_disc_flag, "");
        field_set(row.discount_code, "");
        const double scale = 1 + row.discount / 100;
        row.local_expect_cost *= scale;
        row.foreign_exp_cost *= scale;
        row.tran_exp_cost *= scale;
        row.tran_exp_fcost *= scale;
        if (contract_tol) {
            // Four neighbouring 31-byte columns, starting at offset 39.
            field_set(x.delivery_qty_tol, rtrim(field_text(contract_tol + 39, 31)));
            field_set(x.invoice_price_tol, rtrim(field_text(contract_tol + 70, 31)));
            field_set(x.invoice_qty_tol, rtrim(field_text(contract_tol + 101, 31)));
            field_set(x.invoice_value_tol, rtrim(field_text(contract_tol + 132, 31)));
        }
    }
    if (using_project("DA0596", 0)) field_set(x.drawing_number, rtrim(field_text(stock.drawing_no)));

    // Marks are cleared first so that none left by an earlier operation on podet.m takes part in
    // this write.
    FileClearExtensionMarks(PODET_FILE);
    FXMarkColumns(PODET_FILE, PODDRW_FILE);
    FXMarkColumns(PODET_FILE, PODETPG_FILE);
    const int written = FileWritex(PODET_FILE, -1, handle, &row, &x, 0, sizeof row, sizeof x);
    if (written < 0 || errcode < 0) {
        // errcode is preferred over the returned status. Leaving before the cache is updated means
        // the same number is tried again next time.
        const int status = errcode < 0 ? errcode : written;
        errcode = status;
        return nullptr;
    }
    // Every number below this one was found taken, from 1 or from the
    // cached ones up.
    cached_order = cached;
    cached_taken = number;
    // The contract's coding is copied before the line's own is entered below. Several copied
    // records make ponl_enter_code leave them alone; a single one supplies the account and is
    // rewritten with this line's value.
    if (contract) {
        char from[24], to[24];
        std::snprintf(from, sizeof from, "%-20.20s", contract_line);
        std::snprintf(to, sizeof to, "%-14.14s%8s", key, "");
        ponl_codes_copy('S', from, 'O', to);
    }

    const double value = row.tran_orig_orderq * row.foreign_exp_cost;
    if (using_da0361_da0370()) {
        char code[4];
        // A copy, because ponl_vat_amount writes the default into a blank code and the row should
        // keep its own.
        std::snprintf(code, sizeof code, "%s", std::string(rtrim(field_text(row.new_vat_code))).c_str());
        const double non_recoverable = ponl_vat_amount(code, value, nullptr);
        po_line_vat_extension(row, x, value, non_recoverable, value_dec);
    }

    {
        // The coding needs a divisor, so a header rate of 0, possible when a bundle line skipped
        // the rate step, counts as 1.
        const double rate_value = head.exchange_rate == 0 ? 1 : head.exchange_rate;
        char line_key[24];
        std::snprintf(line_key, sizeof line_key, "%-14.14s%8s", key, "");
        ponl_setup(std::string(rtrim(field_text(head.pl_company))).c_str(), rate_value);
        char account[17] = "";
        // tran_code_1 is passed as the start of all three analysis codes, 11 bytes each, so the
        // three columns must stay next to each other in the row.
        ponl_code_find(line_key, std::string(rtrim(field_text(row.nl_category))).c_str(), row.tran_code_1,
                       std::string(rtrim(field_text(head.nl_company))).c_str(), account, 'O', nullptr, nullptr);
        // Validation is skipped and the result is not tested: the line stays on file even when its
        // coding is refused.
        ponl_enter_code(line_key, account, value, row.tran_code_1,
                        std::string(rtrim(field_text(head.nl_company))).c_str(), value_dec, 1, 'O', 0, nullptr,
                        nullptr, vat_code);
        ponl_close();
    }

    // The currency's decimals apply when a rate was found; bundle lines and lines without a rate
    // use the local setting.
    int cost_decimals = syskey_localdec();
    if (!bundle && rate.found) cost_decimals = rate.decimals;
    if (using_any_da0403_da0533_da0534() && !bundle) {
        // The standard cost is per stock unit and is brought to the line's transaction unit before
        // it is compared.
        const double compare =
            unit_qty_apply3(stock.standard_cost, value_dec, row.unit_factor, row.unit_operand);
        po_variance_order_add(row, head, cost_decimals, compare, &x);
    }

    // Closes the handle opened here, if there is one; handle must not be used after this. The
    // commitment update is given the directory instead.
    own.reset();
    if (using_da0269()) {
        const std::string dir = podet_dir ? podet_dir : "";
        po_commit_update(dir.c_str(), row, cost_decimals);
    }
    if (!bundle && ec_line_set && ec_trade_in_use()) ec_line_set(row, source_line, row.weight);
    return &row;
}

