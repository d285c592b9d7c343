// The ten analysis slots of an slinv.m row and the fields of the
// sales-ledger item that the invoice posting writes, shared by the posting
// run and the invoice services of this folder.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"

constexpr int SL_INVOICE_SLOTS = 10;

// One analysis slot of an slinv.m row, read from the row's slot blocks.
struct slinv_slot {
    std::string nominal;   // 16 characters at most, trailing blanks removed
    std::string narrative; // the slot's line narrative, trailing blanks removed
    std::string job;
    std::string job_cost;
    char type = ' ';       // 'V' VAT, 'G' goods, 'T' withholding tax, 'Z'
    std::string vat_code;  // as stored: "" for an empty code, blanks kept
    double amount = 0;     // in the invoice's currency
    double base = 0;       // in base currency
};

// The slot (0 to 9) of the row.
slinv_slot slinv_slot_get(const slinv_row& row, int slot);
// Stores the slot's base amount.
void slinv_slot_put_base(slinv_row& row, int slot, double base);
// Stores the slot's currency amount.
void slinv_slot_put_amount(slinv_row& row, int slot, double amount);
// The invoice's analysis code i (0 to 2) of the row.
std::string slinv_tran_code(const slinv_row& row, int i);
// The 24-character invoice key of the row (batch, customer, invoice).
std::string slinv_invoice_key(const slinv_row& row);

// The sales-ledger item's fields at their places in the 443-byte row.
namespace sl_item {
constexpr int ORDER_REF = 20;        // 11
constexpr int DATE = 32;             // 10
constexpr int DUE_DATE = 42;         // 10
constexpr int TYPE = 52;             // 4
constexpr int AMOUNT = 56;           // double, base
constexpr int CURRENCY_AMOUNT = 64;  // double
constexpr int OUTSTANDING = 72;      // double, base
constexpr int OUTSTANDING_CUR = 80;  // double
constexpr int SETTLE_AMOUNT = 88;    // double
constexpr int STATUS = 96;           // 2
constexpr int STATUS2 = 98;          // 2
constexpr int CURRENCY = 100;        // 4
constexpr int VAT = 104;             // double
constexpr int SETTLE_DATE = 112;     // 9
constexpr int CODES = 172;           // 5 x 11
constexpr int ACCOUNT2 = 235;        // 8
constexpr int DAY_NUMBER = 243;      // "%8d"
constexpr int BILL_FLAG = 255;       // 1: 'H' held as a bill, 'C' its bill closed
constexpr int GROUP = 260;           // 11
constexpr int RATE_FIXED = 295;      // 1
constexpr int CONTRA = 324;          // 4
constexpr int POSTING_DATE = 328;    // 9
constexpr int PERIOD = 337;          // 3
constexpr int YEAR = 340;            // 5
constexpr int CONTROL = 415;         // 17
static_assert(AMOUNT == offsetof(slitem_row, base_amount) && CURRENCY_AMOUNT == offsetof(slitem_row, currency_amount) &&
              OUTSTANDING == offsetof(slitem_row, outstanding) &&
              OUTSTANDING_CUR == offsetof(slitem_row, outstanding_currency) &&
              SETTLE_AMOUNT == offsetof(slitem_row, discount) && STATUS == offsetof(slitem_row, status) &&
              CURRENCY == offsetof(slitem_row, currency) && GROUP == offsetof(slitem_row, batch_group) &&
              POSTING_DATE == offsetof(slitem_row, tran_date) && PERIOD == offsetof(slitem_row, period) &&
              YEAR == offsetof(slitem_row, year) && CONTROL == offsetof(slitem_row, control_account));
}  // namespace sl_item

// Reads a double of a packed row at offset.
double row_double_at(const void* row, int offset);
// Writes a double of a packed row at offset.
void row_double_put(void* row, int offset, double value);
// Writes text into a field of a packed row at offset, cut to width-1 and
// NUL-filled.
void row_text_put(void* row, int offset, int width, std::string_view text);
// The text of a field of a packed row at offset, up to its NUL or width.
std::string row_text_at(const void* row, int offset, int width);

// A ledger period as the posting files keep it: two digits ("3" is "03").
std::string two_digit_period(std::string period);
// The last two digits of a year as the keys give it ("2024" or "24" is
// "24"), trailing blanks left out.
std::string last_two(std::string_view year);
