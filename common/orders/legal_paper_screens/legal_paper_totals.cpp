/*
 * Adds up freight, insurance, other charges, ICMS and VAT over the lines of an order or of a
 * scheduled order. lp_order_tax_totals and lp_so_tax_totals each walk their own kind of line, pair
 * it with its legal-paper row and pass both to add_line, which adds just the totals asked for by
 * the flags. Freight goes on through lp_freight_split, which needs the product codes that
 * lp_freight_keys fills in beforehand. Amounts are added to what the totals already hold, so the
 * caller sets their starting values.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/legal_paper_screens/legal_paper_totals.h"
#include "common/orders/order_records/order_records.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_orders.h"

namespace {

constexpr int FILE_STATE = 84;
constexpr int PRODUCT = 21;  // a product code with its terminator

// Stops at a terminator or at width, whichever comes first; an empty field counts as blank.
bool blank_text(const char* p, size_t width) {
    for (size_t i = 0; i < width && p[i]; ++i)
        if (p[i] != ' ') return false;
    return true;
}

// The product code of a system key into product when product is blank.
void key_product(const char* name, char* product) {
    // A code that the caller has already supplied wins over the system key, and a filled buffer is
    // not looked up again on the next call.
    if (!blank_text(product, PRODUCT)) return;
    char value[33] = {};
    const errcode_kept kept;
    if (!syskey_copy(name, value)) return;
    std::snprintf(product, PRODUCT, "%s", std::string(rtrim(field_text(value))).c_str());
}

// The same product code, the padding and the terminator aside.
bool same_product(const char* a, const char* b) {
    // strnlen bounds the read to the field, so a code without a terminator can be compared too.
    return rtrim(std::string_view(a, strnlen(a, PRODUCT))) == rtrim(std::string_view(b, strnlen(b, PRODUCT)));
}

// True when either of the two type characters is 2 or 3; such a line adds nothing to the ICMS
// base. The fixed length matters because the field need not be terminated.
bool taxes_no_base(const char* type) {
    return std::memchr(type, '2', 2) != nullptr || std::memchr(type, '3', 2) != nullptr;
}

// What one line adds to the totals.
struct line_taxes {
    // The pointers refer to the caller's row buffers, so a value of this type is good only until
    // the next row is read.
    const char* warehouse;
    const char* product;
    double value;
    double vat;
    double icms_value;
    double icms_discount;
    const char* icms_type;  // 2 bytes
    double base_percent;    // of a fixed-asset sale, else 100
};

// Each amount is rounded before it is added, so a total equals the sum of the rounded line
// amounts: three lines of 0.333 at two decimals give 0.99, not 1.00.
void add_line(lp_totals* t, const lp_total_flags* f, const line_taxes& l, const char* freight_product,
              const char* insurance_product, int decimals) {
    if (f->freight)
        lp_freight_split(l.warehouse, l.product, l.value, l.vat, &t->freight, &t->insurance, &t->other,
                         freight_product, insurance_product, decimals);
    if (f->icms_value) t->icms_value += pellround(l.icms_value, decimals);
    if (f->icms_discount) t->icms_discount += pellround(l.icms_discount, decimals);
    if (f->icms_base && !taxes_no_base(l.icms_type)) {
        // The discount is added back to the net value. A value of 90 with a discount of 10 gives a
        // base of 100, or 20 when base_percent is 20.
        const double base = pellround(l.value, decimals) + pellround(l.icms_discount, decimals);
        t->icms_base += l.base_percent == 100 ? base : pellround(base * l.base_percent / 100, decimals);
    }
    if (f->vat) t->vat += pellround(l.vat, decimals);
}

}  // namespace

void lp_freight_keys(char* freight_product, char* insurance_product) {
    key_product("LPFREIGHT", freight_product);
    key_product("LPINSURE", insurance_product);
}

void lp_freight_split(const char* warehouse, const char* product, double value, double vat, double* freight,
                      double* insurance, double* other, const char* freight_product, const char* insurance_product,
                      int decimals) {
    // Only lines without a warehouse count as charges. Their amount includes VAT, and freight is
    // tested first, so it wins if both codes are the same.
    if (blank_text(warehouse, 3)) {
        const double amount = pellround(value, decimals) + pellround(vat, decimals);
        if (same_product(product, freight_product)) *freight += amount;
        else if (same_product(product, insurance_product)) *insurance += amount;
        else *other += amount;
    }
    *freight = pellround(*freight, decimals);
    *insurance = pellround(*insurance, decimals);
    *other = pellround(*other, decimals);
}

// Returns 0 only when the order head can't be read; otherwise -1, even if no line was added.
int lp_order_tax_totals(lp_totals* totals, const lp_total_flags* flags, const char* order, int opdet_handle,
                        char* freight_product, char* insurance_product, int decimals) {
    ophead_row head{};
    ophead_x head_x{};
    if (!ophead_read(-1, order, 0, head, head_x) || errcode != 0) return 0;
    double percent = 100;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", order);
    opheadl_row legal{};
    if (lp_record_read(LP_READ_EQUAL, 0, key, 0, &legal, LP_ORDER_HEAD)) {
        const std::string sale(rtrim(field_text(legal.fixed_asset_sale)));
        if (sale == "Y" || sale == "y") {
            cestate_row state{};
            std::snprintf(key, sizeof key, "%s", std::string(rtrim(field_text(legal.del_state))).c_str());
            // A fixed-asset sale whose state can't be read gets 0 percent, so its lines add
            // nothing to the ICMS base, while the other totals are unaffected.
            percent = FileRead(FILE_STATE, 1, 'D', 1, key, 0, &state, 0) && errcode == 0 ? state.fa_base_percent : 0;
        }
    }
    if (flags->freight) lp_freight_keys(freight_product, insurance_product);

    opdet_row line{};
    opdet_x line_x{};
    // The walk resumes after the number of the line last read. The step also runs on continue, so
    // a skipped comment line still moves it forward.
    for (int after = 0; opdet_next(opdet_handle, order, after, line, line_x) && errcode == 0;
         after = opdet_line_number(line)) {
        if (line.line_type[0] == 'C' || line.line_type[0] == 'c') continue;
        std::snprintf(key, sizeof key, "%-14.14s", line.line_key);
        opdetl_row lp{};
        // A line without its legal-paper row ends the walk; the totals keep what earlier lines
        // added.
        if (!lp_record_read(LP_READ_EQUAL, 0, key, 0, &lp, LP_ORDER_LINE)) break;
        add_line(totals, flags,
                 {line.warehouse, line.product, line.net_value, line.vat_amount, lp.icms_value, lp.icms_discount,
                  lp.icms_tax_type, percent},
                 freight_product, insurance_product, decimals);
    }
    return -1;
}

namespace {

// A scheduled-order line as the totals read it.
constexpr int SO_LINE = 677;
// The order key is the first 15 bytes of the 19-byte line key, which is what lets the walk notice
// the next order.
constexpr int SO_KEY = 15;
constexpr int SO_LINE_KEY = 19;
constexpr int SO_TYPE_AT = 20;
constexpr int SO_WAREHOUSE_AT = 22;
constexpr int SO_PRODUCT_AT = 26;
constexpr int SO_VALUE_AT = 256;
constexpr int SO_VAT_AT = 401;

// Copies the bytes because offsets such as 401 are not aligned for a double.
double double_at(const char* row, int at) {
    double d = 0;
    std::memcpy(&d, row + at, sizeof d);
    return d;
}

}  // namespace

int lp_so_tax_totals(lp_totals* totals, const lp_total_flags* flags, const char* so_key, int line_handle,
                     char* freight_product, char* insurance_product, int decimals) {
    if (flags->freight) lp_freight_keys(freight_product, insurance_product);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-15.15s", so_key ? so_key : "");
    // Kept apart from key, which is handed to the reads as their buffer.
    const std::string wanted(key, SO_KEY);
    char row[SO_LINE];
    if (ARead(line_handle, DBI_EQUAL, key, 1, 0, row, SO_LINE) < 0 && errcode != MISSING) return 0;
    // An exact hit has already delivered the first line, so the loop must use it before reading
    // on; after MISSING it starts with the next row instead.
    bool have = errcode == 0;
    for (;;) {
        if (!have && ARead(line_handle, DBI_NEXT, key, 1, 0, row, SO_LINE) < 0) break;
        have = false;
        if (std::memcmp(row, wanted.data(), SO_KEY) != 0) break;
        if (row[SO_TYPE_AT] == 'C' || row[SO_TYPE_AT] == 'c') continue;
        char lkey[RECORD_KEY_MAX + 1] = {};
        std::memcpy(lkey, row, SO_LINE_KEY);
        sodetl_row lp{};
        if (!lp_record_read(LP_READ_EQUAL, 0, lkey, 0, &lp, LP_SCHED_LINE)) break;
        // One byte longer than what is copied in, so both texts end in a zero even if the row's
        // fields are full.
        char warehouse[4] = {}, product[PRODUCT + 1] = {};
        std::memcpy(warehouse, row + SO_WAREHOUSE_AT, 3);
        std::memcpy(product, row + SO_PRODUCT_AT, PRODUCT);
        // The base percentage is fixed at 100 here, so the ICMS base is not reduced.
        add_line(totals, flags,
                 {warehouse, product, double_at(row, SO_VALUE_AT), double_at(row, SO_VAT_AT), lp.icms_value,
                  lp.icms_discount, lp.icms_tax_type, 100},
                 freight_product, insurance_product, decimals);
    }
    return -1;
}
