// The values of the cost variance history: purchase rates of a currency,
// the variance computation, the receipt history browse and the mask fill.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/po_variance/po_variance_internal.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_variance.h"
#include "tables/purchase_orders.h"

namespace {

constexpr int SLOT_BROWSE = 1;
constexpr int SLOT_EXT_READ = 3;

std::string_view text_of(const char* field, size_t width) { return rtrim(field_text(field, width)); }

// The purchase currency settings of a company's sysdir.m (blank company:
// the current one).
struct purchase_settings {
    char year[32] = "";
    char type[32] = "";
    char base[32] = "";
    char period[32] = "";
    char plan_type[32] = "";
};

purchase_settings settings_of(const char* company) {
    purchase_settings s;
    dbi_handle sysdir;
    co_open_table(company ? company : "", nullptr, "sysdir.m", 0, sysdir.out(), 0, 1);
    // If the table does not open, all five settings stay empty strings and the caller goes on with
    // blanks; no error is returned.
    if (sysdir.ok()) {
        pl_currency_settings(sysdir.get(), s.year, s.type, s.base, s.period);
        t_rdsys(sysdir.get(), "POPLANTYPE", s.plan_type, 0, 1);
    }
    return s;
}

// A rate found by period or date as the divisor the history keeps: 0
// counts as 1; "/" rates stay, "*" rates are inverted (rounded to 6
// decimals unless EXCHROUND is NO).
double divisor_of(double rate, char op) {
    // A NaN or infinite rate also counts as 1. With '*', 0.8 becomes 1 / 0.8 = 1.25 and 3 becomes
    // 0.333333; with '/', 1.25 stays 1.25. Any operator other than '/' takes the inverse, a blank
    // one too.
    if (rate == 0 || !std::isfinite(rate)) rate = 1;
    if (op == '/') return rate;
    const double inverse = 1.0 / rate;
    const char* round = syskey_get("EXCHROUND", "00");
    // Rounding is the default: a null key, or any text but "NO", gives the 6 decimals.
    return round && trim(round) == "NO" ? inverse : pellround(inverse, 6);
}

// The base currency padded to 3 characters.
std::string base3(const char* base) {
    char b[8];
    std::snprintf(b, sizeof b, "%-3.3s", base);
    return b;
}

// The rate found for currency on date (DD/MM/YY) with the settings: 1 and
// the divisor in *rate; 0 after "rate_missing". With rate records the
// conversion's rate record is left as the last one.
int rate_on(const purchase_settings& s, const char* type, const char* company, const char* currency,
            const char* date, double* rate) {
    const std::string base = base3(s.base);
    if (using_da0659()) {
        // Zero means success here, while currency_period_rate below reports failure with a
        // negative result, so the two tests cannot share one form.
        if (curr_convert_by_type(base.c_str(), currency, type, s.year, s.period, date, company, 0, 0) != 0) {
            fpopmsg("rate_missing", s.year, currency, type);
            return 0;
        }
        // The conversion hands its rate over through the shared last rate, so it must be read
        // before another conversion runs. receipt_date_rate reads the same record again after this
        // function returns.
        rate_record r = curr_last_rate();
        *rate = curr_effective_rate(&r);
        return 1;
    }
    if (currency_period_rate(base.c_str(), s.year, currency, type, s.period, date, company) < 0) {
        fpopmsg("rate_missing", s.year, currency, type);
        return 0;
    }
    *rate = divisor_of(curr_rate_now.rate, curr_rate_now.operator_);
    return 1;
}

}  // namespace

// Both bytes of each operator are copied as they stand; record_of later uses just the first byte
// of each.
po_rate_group po_rate_group_of(const rate_record& r) {
    po_rate_group g{};
    g.rate = r.rate;
    g.cross_rate = r.cross_rate;
    std::memcpy(g.op, r.op, 2);
    std::memcpy(g.cross_op, r.cross_op, 2);
    return g;
}

int po_variance_rate_lookup(const char* company, const char* currency, double* rate_out) {
    const purchase_settings s = settings_of(company);
    std::string type = s.type;
    // The plan type replaces the ordinary type when it is not blank and can be loaded; otherwise
    // the type from the settings stays in force.
    if (!trim(s.plan_type).empty() && currency_type_load(s.plan_type)) type = std::string(trim(s.plan_type));
    gettime();
    double rate = 0;
    // When no rate is found, *rate_out keeps its old value, so the caller must test the result
    // before using it.
    if (!rate_on(s, type.c_str(), company ? company : "", currency, sysdate, &rate)) return 0;
    if (rate_out) *rate_out = rate;
    return 1;
}

// Stores the rate of the receipt date in the history row and, with rate records, the full rate
// group in the extension. When no rate is found, both stay as they were and the user has already
// seen the message from rate_on.
void receipt_date_rate(const pohead_row& header, const char* date, povhst_row& row, povhst_ext& ext) {
    const std::string company(text_of(header.pl_company, sizeof header.pl_company));
    const std::string currency(text_of(header.currency_code, sizeof header.currency_code));
    const purchase_settings s = settings_of(company.c_str());
    // The date goes to a day number and back, so that rate_on gets it in the text form datconv
    // writes, whatever form the caller used.
    const std::string day = datconv(datchk(date));
    double rate = 0;
    if (!rate_on(s, s.type, company.c_str(), currency.c_str(), day.c_str(), &rate)) return;
    row.receipt_rate = rate;
    if (using_da0659()) ext.receipt = po_rate_group_of(curr_last_rate());
}

int entry_ext_read(const povhst_row& row, povhst_ext* ext) {
    char key[RECORD_KEY_MAX] = {};
    // The whole key is copied in one piece starting at order_number, so the key fields must lie
    // next to each other in the row, in key order.
    std::memcpy(key, row.order_number, POVHST_KEY_LEN);
    povhst_row base{};
    FXMarkColumns(POVHST_FILE, POVHST_EXT_FILE);
    // The base row is read into a throwaway copy, which leaves the caller's row untouched. Success
    // needs both a nonzero result and errcode 0; after a failure the content of *ext should not be
    // relied on.
    return FileReadx(POVHST_FILE, SLOT_EXT_READ, -1, 'D', 1, key, 0, &base, ext, 0, 0, POVHST_EXT_SIZE) &&
           errcode == 0;
}

// ---------------------------------------------------------------- variances

namespace {

// A rate record of a rate group converting the entry's currency into the
// base currency; false when the group gives none.
bool record_of(const po_rate_group& g, const std::string& currency, const std::string& base, rate_record* out) {
    // The group holds bare operator bytes, so each is made into a one-character string for the
    // call.
    char op[2] = {g.op[0], 0};
    char cross_op[2] = {g.cross_op[0], 0};
    if (curr_convert_with_rates(base.c_str(), currency.c_str(), g.rate, op, g.cross_rate, cross_op, "", "", 0, 0) != 0)
        return false;
    *out = curr_last_rate();
    return true;
}

// The variance computation with the rate records of the extension.
double variance_with_records(int kind, int basis, povhst_row* row, double* local_value) {
    // The conversions in record_of overwrite the shared last rate. It is saved here and put back
    // before the return, so a caller that still needs its own rate record finds it unchanged; an
    // early return added in between would have to restore it too.
    const rate_record saved = curr_last_rate();
    povhst_ext ext{};
    // Without a readable extension both rate groups are zeroed, so nothing half filled reaches the
    // conversions.
    if (!entry_ext_read(*row, &ext)) ext = povhst_ext{};
    const std::string base = base3(syskey_basecurr());
    std::string currency(text_of(row->currency, sizeof row->currency));
    if (currency.empty()) currency = base;
    rate_record order{}, second{};
    const bool have_order = record_of(ext.order, currency, base, &order);
    // Basis 0 compares at the receipt's rate and order cost, any other basis at the invoice's rate
    // and invoice cost.
    const bool have_second = record_of(basis == 0 ? ext.receipt : ext.invoice, currency, base, &second);
    const double c = row->compare_cost;
    const double s = basis == 0 ? row->order_cost : row->invoice_cost;
    // Without a rate record the cost is used unconverted, as if it were already in the base
    // currency.
    const double s_q = have_order ? curr_apply_rate(s, &order, -1) : s;
    const double s_r = have_second ? curr_apply_rate(s, &second, -5) : s;
    const double q_received = row->receipt_qty;
    double v = 0;
    switch (kind) {
    // With c = 10, s_q = 10.5, s_r = 10.8 and 100 received, the price variance is 50 and the
    // exchange variance 30; together they make (s_r - c) * 100 = 80. With 105 invoiced, the
    // quantity variance is 5 * 10.8 = 54.
    case PO_VAR_PRICE: v = (s_q - c) * q_received; break;
    case PO_VAR_EXCHANGE: v = (s_r - s_q) * q_received; break;
    case PO_VAR_QUANTITY: v = (row->invoice_qty - q_received) * s_r; break;
    case PO_VAR_AT_COST: v = c * q_received; break;
    default: break;
    }
    *local_value = v;
    // The variance is turned back into the entry's currency with the receipt or invoice record,
    // not the order's; without that record both values are equal.
    const double foreign = have_second ? curr_apply_rate_inverse(v, &second, -1) : v;
    curr_set_last_rate(saved);
    return foreign;
}

}  // namespace

// Computes one variance of an entry in base currency, stores it in the matching field of the row
// and returns either that value or its foreign equivalent. An unknown kind gives 0 and stores
// nothing.
double po_variance_post(int kind, int basis, int local_only, povhst_row* row, double* local_out) {
    const int cost_decimals = std::atoi(std::string(field_text(row->cost_decimals)).c_str());
    double v = 0;
    double foreign = 0;
    if (using_da0659()) {
        foreign = variance_with_records(kind, basis, row, &v);
    } else {
        const double c = row->compare_cost;
        // The formulas below divide by the rates. A rate of 1.25 turns a cost of 12.50 into 10;
        // under operator "*" the same rate is held as 0.8 and is inverted to 1.25 first.
        double q = row->order_rate;
        double r = basis == 0 ? row->receipt_rate : row->invoice_rate;
        const double s = basis == 0 ? row->order_cost : row->invoice_cost;
        if (text_of(row->currency, sizeof row->currency).empty()) {
            // An entry without a currency is already in base currency; equal rates also make its
            // exchange variance 0.
            q = r = 1;
        } else if (field_text(row->rate_operator) == "*") {
            q = q != 0 ? 1.0 / q : 0;
            r = r != 0 ? 1.0 / r : 0;
        }
        // A rate of 0 (never found) counts as 1.
        if (q == 0 || !std::isfinite(q)) q = 1;
        if (r == 0 || !std::isfinite(r)) r = 1;
        const double Q = row->receipt_qty;
        switch (kind) {
        // With s = 12, q = 1.5, r = 1.25, c = 7 and Q = 100, the cost is 8 at the order rate and
        // 9.6 at the later one. Price gives 100, exchange 160, and 105 invoiced gives a quantity
        // variance of 48. The price variance in foreign currency is then 100 * 1.25 = 125.
        case PO_VAR_PRICE: v = (s / q - c) * Q; break;
        case PO_VAR_EXCHANGE: v = (s / r - s / q) * Q; break;
        case PO_VAR_QUANTITY: v = (row->invoice_qty - Q) * (s / r); break;
        case PO_VAR_AT_COST: v = c * Q; break;
        default: break;
        }
        foreign = v * r;
    }
    // A NaN or infinity from the arithmetic ends here as 0, so it cannot reach the stored row or
    // the caller.
    if (!std::isfinite(v)) v = 0;
    if (!std::isfinite(foreign)) foreign = 0;
    // The local value is rounded to the base currency's decimals, the foreign one to the row's
    // cost decimals. The foreign value comes from the unrounded variance, so one rounding does not
    // feed the other.
    const double local = pellround(v, syskey_localdec());
    if (local_out) *local_out = local;
    if (kind == PO_VAR_PRICE && basis == 1) row->invoice_price_var = local;
    if (kind == PO_VAR_PRICE && basis != 1) row->receipt_price_var = local;
    if (kind == PO_VAR_EXCHANGE && basis == 1) row->invoice_exch_var = local;
    if (kind == PO_VAR_EXCHANGE && basis != 1) row->receipt_exch_var = local;
    // The quantity variance is stored for basis 1 alone, and PO_VAR_AT_COST has no field: it is
    // just returned.
    if (kind == PO_VAR_QUANTITY && basis == 1) row->invoice_qty_var = local;
    return local_only ? local : pellround(foreign, cost_decimals);
}

// ---------------------------------------------------------------- browse

namespace {

// The warehouse and product the browse shows ("" for any).
std::string browse_warehouse;
std::string browse_product;

int receipt_row_shown(const char* bytes) {
    const auto* row = reinterpret_cast<const povhst_row*>(bytes);
    if (field_text(row->entry_type) != "REC") return 0;
    if (!browse_warehouse.empty() && text_of(row->warehouse, sizeof row->warehouse) != browse_warehouse) return 0;
    if (!browse_product.empty() && text_of(row->product, sizeof row->product) != browse_product) return 0;
    return 1;
}

// Each row is shown with its own number of decimals; a blank decimals field reads as 0 and shows
// whole units.
int quantity_column(char* out, size_t size, const char* bytes) {
    const auto* row = reinterpret_cast<const povhst_row*>(bytes);
    const int decimals = std::atoi(std::string(field_text(row->qty_decimals)).c_str());
    double qty = 0;
    // The row is a cast over raw bytes that may not be aligned for a double, so the value is
    // copied out instead of read in place.
    std::memcpy(&qty, &row->receipt_qty, sizeof qty);
    std::snprintf(out, size, "%17.*f", decimals, qty);
    return 0;
}

int date_column(char* out, size_t size, const char* bytes) {
    const auto* row = reinterpret_cast<const povhst_row*>(bytes);
    int32_t day = 0;
    std::memcpy(&day, &row->entry_date, sizeof day);
    std::snprintf(out, size, "%s", datconv(day).c_str());
    return 0;
}

}  // namespace

// Lets the user pick a receipt and returns 9 with the row copied to row_buffer. Any other key, or
// a history file that does not open, gives 0 and leaves row_buffer alone.
int po_variance_browse(const char* order, const char* line, const char* warehouse, const char* product,
                       povhst_row* row_buffer) {
    app_context_scope context("po", "po_variance_history", 0);
    const std::string order_text(text_of(order ? order : "", 10));
    const std::string line_text(text_of(line ? line : "", 4));
    // The row filter receives nothing but the row's bytes, so the wanted warehouse and product
    // reach it through these two shared variables. They must be set before the browse starts, and
    // a second browse would replace them.
    browse_warehouse = std::string(text_of(warehouse ? warehouse : "", 2));
    browse_product = std::string(text_of(product ? product : "", 20));

    // Columns are numbered as they are added, so a skipped one leaves no gap, and the final number
    // is the count given to browse. With an order and a product but no warehouse there are 8
    // columns.
    int column = 0;
    brformat(++column, fmsg("order_number"), BR_TEXT, 10, offsetof(povhst_row, order_number));
    brformat(++column, fmsg("line_number"), BR_TEXT, 4, offsetof(povhst_row, line_number));
    if (!order_text.empty()) brformat(++column, fmsg("supplier_code"), BR_TEXT, 8, offsetof(povhst_row, supplier_code));
    if (browse_warehouse.empty()) brformat(++column, fmsg("warehouse"), BR_TEXT, 2, offsetof(povhst_row, warehouse));
    if (browse_product.empty()) brformat(++column, fmsg("product"), BR_TEXT, 20, offsetof(povhst_row, product));
    brformat(++column, fmsg("receipt"), BR_TEXT, 6, offsetof(povhst_row, grn_number));
    brformat(++column, fmsg("quantity"), BR_TEXT, 17, offsetof(povhst_row, receipt_qty));
    brfmtfld(column, quantity_column);
    brformat(++column, fmsg("unit"), BR_TEXT, 10, offsetof(povhst_row, unit));
    brformat(++column, fmsg("date"), BR_TEXT, 8, offsetof(povhst_row, entry_date));
    brfmtfld(column, date_column);

    char key[RECORD_KEY_MAX] = {};
    // A line number without an order is ignored: no range is set and the browse starts from an
    // empty key.
    if (!order_text.empty()) {
        std::string from = po_variance_key(order_text.c_str(), line_text.c_str(), 0);
        // Without a line the range runs to line "9999"; with one, both ends carry that line and
        // just the last key part spans 0 to 9999.
        std::string to = po_variance_key(order_text.c_str(), line_text.empty() ? "9999" : line_text.c_str(), 9999);
        brrange(from.c_str(), to.c_str());
        std::snprintf(key, sizeof key, "%s", from.c_str());
    }
    BrSelrec(receipt_row_shown);
    BrTitle(fmsg("receipt_history", order_text, browse_warehouse, browse_product));
    const int handle = FileOpen(POVHST_FILE, SLOT_BROWSE);
    if (handle < 0) return 0;
    povhst_row row{};
    const int key_pressed = browse(column, handle, key, POVHST_KEY_LEN, 1, &row, sizeof row);
    if (key_pressed != 9) return 0;
    if (row_buffer) std::memcpy(row_buffer, &row, sizeof row);
    return 9;
}

char* po_mask_fill(char* mask, const char* text) {
    if (!mask || !text) return mask;
    for (char *m = mask; *m && *m != '-' && *text; ++m, ++text)
        if (*m == '?' && *text != ' ') *m = *text;
    return mask;
}
