/*
 * Carries the payment terms of a sales order between the order record with its extension, a
 * payterms_header in memory and the term rows of oplttrm. Entry, invoice, create and show first
 * fill a header with op_paydet_header_get and hand it to the shared terms functions; entry and
 * invoice then store it again with op_paydet_header_put. Term rows pass through one unpack and one
 * pack function, so reading, writing, erasing and copying agree on the layout. The using_da0417
 * switch decides where the method is kept, so it must not change between a get and the matching
 * put.
 */
#include "common/orders/order_payments/order_payments.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLCUST_FILE = 18;

// The terms fields of the order record: the 37 bytes of its payment_method
// column hold method, class, sales type, description and the charge
// indicator; the due-day codes fill the 12 bytes at 628 and the minimum
// letter amount is the double at 398.
#pragma pack(push, 1)
struct order_terms_block {
    char method[3];
    char terms_class[9];
    char sales_type[3];
    char description[21];
    char charge;
};
#pragma pack(pop)
// terms_of casts the column to the block, so a change of either size has to stop the build rather
// than shift the fields.
static_assert(sizeof(order_terms_block) == sizeof(ophead_row::payment_method));
static_assert(sizeof(ophead_row::reserved_628) == sizeof(payterms_header::due_days));
static_assert(offsetof(ophead_row, payment_method) == 591 && offsetof(ophead_row, reserved_628) == 628 &&
              offsetof(ophead_row, reserved_398) == 398);

// The result points into the order itself: what is stored through it changes the order at once.
order_terms_block* terms_of(ophead_row* order) { return reinterpret_cast<order_terms_block*>(order->payment_method); }
const order_terms_block* terms_of(const ophead_row* order) {
    return reinterpret_cast<const order_terms_block*>(order->payment_method);
}

// Ten columns of order number and three of term number, blank padded, fill the 14 bytes exactly
// with the closing zero: "ORD1" and "001" give "ORD1      001". A null part becomes blanks.
void order_key(char (&key)[14], const char* order_number, const char* term_no) {
    std::snprintf(key, sizeof key, "%-10.10s%-3.3s", order_number ? order_number : "", term_no ? term_no : "");
}

// The order's date for exchange rates: the price date, else the date
// entered.
std::string rate_date(const ophead_row* order) {
    // The view still points into the order; the return below copies it, so the result outlives the
    // row.
    const std::string_view price(rtrim(field_text(order->price_date)));
    return std::string(price.empty() ? rtrim(field_text(order->date_entered)) : price);
}

}  // namespace

// With full 0 only the three parts of the terms code are set, and the other header fields keep
// what the caller had in them.
void op_paydet_header_get(payterms_header* header, const ophead_row* order, const ophead_x* order_x, int full) {
    const order_terms_block* t = terms_of(order);
    // With the switch on and an extension given, the method lives in payment_category. A null
    // order_x falls back to the order's own column, so get and put need the same order_x to meet
    // at the same place.
    if (using_da0417() && order_x) field_set(header->method, field_text(order_x->payment_category));
    else field_set(header->method, field_text(t->method, sizeof t->method));
    field_set(header->terms_class, field_text(t->terms_class, sizeof t->terms_class));
    field_set(header->sales_type, field_text(t->sales_type, sizeof t->sales_type));
    if (!full) return;
    header->minimum_amount = order->reserved_398;
    std::memcpy(header->due_days, order->reserved_628, sizeof header->due_days);
    // The codes were copied as raw bytes, so the fourth byte of each is forced to zero to end it
    // as a string.
    for (auto& d : header->due_days) d[3] = 0;
    // An empty indicator is handed on as a blank; a later put with with_charge then stores that
    // blank in the order.
    header->charge[0] = t->charge ? t->charge : ' ';
    header->charge[1] = 0;
    field_set(header->description, field_text(t->description, sizeof t->description));
}

void op_paydet_header_put(ophead_row* order, ophead_x* order_x, const payterms_header* header, int with_code,
                          int with_charge) {
    order_terms_block* t = terms_of(order);
    order->reserved_398 = header->minimum_amount;
    std::memcpy(order->reserved_628, header->due_days, sizeof order->reserved_628);
    field_set(t->description, sizeof t->description, field_text(header->description));
    if (with_code) {
        if (using_da0417() && order_x) field_set(order_x->payment_category, field_text(header->method));
        else field_set(t->method, sizeof t->method, field_text(header->method));
        field_set(t->terms_class, sizeof t->terms_class, field_text(header->terms_class));
        field_set(t->sales_type, sizeof t->sales_type, field_text(header->sales_type));
    }
    // Left out, the order keeps the indicator it has, as op_paydet_to_invoice relies on with the
    // switch on.
    if (with_charge) t->charge = header->charge[0];
}

// The record is cleared first, so with a null ext the amount is 0 and the three indicator fields
// are empty instead of left over from the row before.
void op_paydet_row_unpack(paydet_record* record, const oplttrm_row* row, const oplttrm_x* ext) {
    *record = paydet_record{};
    field_set(record->term_no, field_text(row->sequence));
    field_set(record->terms, field_text(row->terms));
    record->apportion = row->apportion;
    if (!ext) return;
    record->amount = ext->amount;
    field_set(record->balance_ind, field_text(ext->balance_ind));
    field_set(record->payment_type, field_text(ext->payment_type));
    field_set(record->status, field_text(ext->status));
}

void op_paydet_row_pack(oplttrm_row* row, oplttrm_x* ext, const char* order_number, const paydet_record* record) {
    *row = oplttrm_row{};
    char key[14];
    order_key(key, order_number, record->term_no);
    // The key forms the first bytes of the row, so one copy sets the order number, the term number
    // and the zero after them. It has to follow the clearing of the row.
    std::memcpy(row, key, sizeof key);
    field_set(row->terms, field_text(record->terms));
    row->apportion = record->apportion;
    if (!ext) return;
    *ext = oplttrm_x{};
    ext->amount = record->amount;
    field_set(ext->balance_ind, field_text(record->balance_ind));
    field_set(ext->payment_type, field_text(record->payment_type));
    field_set(ext->status, field_text(record->status));
}

// Any mode other than 'D' or 'N' reads nothing and returns 0. The record is changed only when a
// row was found.
int op_paydet_read(char mode, const char* order_number, const char* term_no, int lock, paydet_record* record) {
    oplttrm_row row{};
    oplttrm_x ext{};
    char key[14];
    order_key(key, order_number, term_no);
    int found = 0;
    if (mode == 'D') found = oplttrm_read(key, lock, &row, &ext);
    else if (mode == 'N') found = oplttrm_next(key, lock, &row, &ext);
    if (found) op_paydet_row_unpack(record, &row, &ext);
    return found;
}

int op_paydet_write(const char* order_number, const paydet_record* record) {
    oplttrm_row row{};
    oplttrm_x ext{};
    op_paydet_row_pack(&row, &ext, order_number, record);
    return oplttrm_update(&row, &ext, '1');
}

// The whole record is packed, though the term number is what completes the key of the row to
// erase.
int op_paydet_erase(const char* order_number, const paydet_record* record) {
    oplttrm_row row{};
    oplttrm_x ext{};
    op_paydet_row_pack(&row, &ext, order_number, record);
    return oplttrm_update(&row, &ext, '3');
}

// The header shown for an order on file comes from the caller's order argument, so changes not yet
// saved appear on the screen. For a new order payterms_entry receives an empty header and on_file
// 0.
int op_paydet_entry(const char* order_number, ophead_row* order, const slcust_row* customer, ophead_x* order_x,
                    const slcust_x* customer_x) {
    // The header file is opened and closed here only when it was closed before; a handle the
    // caller has open stays open.
    const int was_open = cm_ophead_file(CM_HANDLE, 0);
    if (was_open < 0) cm_ophead_file(CM_OPEN, 1);
    const int on_file = cm_ophead_file(CM_HANDLE, 0) >= 0 && cm_ophead_read(order_number);
    if (was_open < 0) cm_ophead_file(CM_CLOSE, 0);
    payterms_header header{};
    if (on_file) op_paydet_header_get(&header, order, order_x, 1);
    const std::string date = rate_date(order);
    const int accepted = payterms_entry(PAYDET_ORDER_FILE, order_number, on_file, &header, customer, customer_x,
                                        date.c_str(), 0, order->consol_flag[0] == 'O');
    // Without acceptance the order and its extension stay untouched.
    if (accepted) op_paydet_header_put(order, order_x, &header, 1, 1);
    return accepted;
}

int op_paydet_create(const ophead_row* order, const char* order_number, const ophead_x* order_x) {
    payterms_header header{};
    op_paydet_header_get(&header, order, order_x, 0);
    char currency[5] = {};
    // The currency stays empty unless all three switches are on and the customer is found;
    // paydet_from_terms is then called with an empty string.
    if (using_da0417() && using_da0659() && using_da0766()) {
        slcust_row customer{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", order->customer);
        if (FileOpen(SLCUST_FILE, 1) >= 0 && FileRead(SLCUST_FILE, 1, 'D', 1, key, 0, &customer, 0))
            field_set(currency, field_text(customer.currency));
    }
    const std::string date = rate_date(order);
    return paydet_from_terms(PAYDET_ORDER_FILE, order_number, &header, currency, date.c_str(), 0);
}

int op_paydet_to_invoice(ophead_row* order, const slcust_row* customer, ophead_x* order_x,
                         const slcust_x* customer_x, int with_code) {
    payterms_header header{};
    op_paydet_header_get(&header, order, order_x, 1);
    payterms_header_defaults(&header, customer, customer_x, with_code);
    // The code goes back only when the defaults could replace it, by the same with_code.
    op_paydet_header_put(order, order_x, &header, with_code, using_da0417() ? 0 : 1);
    return -1;
}

int op_paydet_show(const char* order_number, const ophead_row* order, int page, const ophead_x* order_x) {
    payterms_header header{};
    op_paydet_header_get(&header, order, order_x, 1);
    return paydet_page_show(PAYDET_ORDER_FILE, order_number, &header, page);
}

int op_paydet_copy(const char* from_order, const char* to_order) {
    const int was_open = oplttrm_file(CM_HANDLE, 0);
    if (was_open < 0 && oplttrm_file(CM_OPEN, 1) < 0) return -1;
    const int h = oplttrm_file(CM_HANDLE, 0);
    char from[11];
    std::snprintf(from, sizeof from, "%-10.10s", from_order ? from_order : "");
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, from, 10);
    // The order number alone serves to position the file before the order's first term; no row is
    // taken from this read, so its status is not looked at.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    int status = 0;
    for (;;) {
        oplttrm_row row{};
        oplttrm_x ext{};
        // The written rows carry to_order's number, so the loop, which ends with from_order's
        // rows, does not copy them again. The two numbers must differ.
        if (!oplttrm_next(from, 0, &row, &ext)) break;
        paydet_record record{};
        op_paydet_row_unpack(&record, &row, &ext);
        // Only the first failure is remembered, and the remaining rows are still tried.
        if (!op_paydet_write(to_order, &record) && status >= 0) status = errcode;
    }
    // ENDFILE is the normal end of the loop and becomes 0. A first failed write takes precedence,
    // and another error of the last read stays in errcode.
    if (status < 0 || errcode == ENDFILE) errcode = status;
    if (was_open < 0) {
        // The close may set errcode itself, so the result of the copy is held across it.
        const int kept = errcode;
        oplttrm_file(CM_CLOSE, 0);
        errcode = kept;
    }
    return -1;
}

int op_paydet_term_field(const slpaym_row* method, char* out) {
    if (using_da0417()) return 1;
    // Both branches fill three columns and the closing zero: 3 gives "003", 0 gives three blanks.
    if (method->instalments == 0) std::snprintf(out, 4, "   ");
    else std::snprintf(out, 4, "%3.3d", method->instalments);
    return 1;
}
