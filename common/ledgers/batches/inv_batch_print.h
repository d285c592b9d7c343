// The list of a batch of sales ledger invoices: one line per invoice and
// one per analysis line of its rows.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// A row of the sales ledger invoices (slinv.m) as far as the batch list
// reads it. Texts end with a NUL inside their width.
#pragma pack(push, 1)
struct sl_invoice_row {
    char batch[6];               // the key: batch, statement account,
    char customer[8];            //   invoice number (right-aligned) and
    char invoice_no[10];         //   the part "/001", "/002" ...
    char part[4];
    char key_end[2];
    char ref_no[11];             // 30: the order number
    char filler_41[1];
    char invoice_date[10];       // 42
    char due_date[10];           // 52
    char customer_name[34];      // 62
    char alpha[10];              // 96
    char currency[4];            // 106: blank for the base currency
    double exchange_rate;        // 110
    double foreign_amount;       // 118: gross in the invoice's currency
    double amount;               // 126: gross in base currency
    double vat_amount;           // 134
    char nl_code[10][18];        // 142: blank for an empty analysis line
    char nl_desc[10][32];        // 322
    char letter_flags[16];       // 642
    char source[2];              // 658
    char filler_660[2];
    char expense_code[10][12];   // 662
    char job_code[10][12];       // 782
    double foreign_value[10];    // 902: in the invoice's currency
    double value[10];            // 982: in base currency
    double discount;             // 1062: settlement discount
    char sett_disc_date[10];     // 1070
    char posted[2];              // 1080
    char tran_code[3][11];       // 1082
    char created_by[11];         // 1115
    char created_date[9];        // 1126
    char created_time[9];        // 1135
    char direct_debit;           // 1144
    char goods_vat[10][2];       // 1145: analysis line type
    char vat_code[10][4];        // 1165
    char rest[171];              // 1205
};
#pragma pack(pop)
static_assert(sizeof(sl_invoice_row) == 1376);
static_assert(offsetof(sl_invoice_row, nl_code) == 142 && offsetof(sl_invoice_row, foreign_value) == 902 &&
              offsetof(sl_invoice_row, vat_code) == 1165);

// Prints on a new spool job (type 4) form "batch_print" of
// sl/sl_inv_batch_print: its "header_1" with the batch, then the rows of
// the open slinv.m (invoices) whose key starts with batch (6 characters)
// in key order. Base amounts have `decimals` decimals; foreign ones those
// of the row's currency (read from the open currency table `currencies`),
// the base decimals for a blank currency. The application context is the
// caller's again afterwards. The number of rows printed; -1 when no spool
// job could be opened.
int sl_inv_batch_print(int invoices, int currencies, const char* batch, int decimals);

// The line of an invoice ("detail_line1") and the lines of a row's
// analysis lines with a nominal code ("detail_line2"), on the current
// spool and form.
void sl_inv_batch_line1(const sl_invoice_row& invoice, int decimals, int currency_decimals);
void sl_inv_batch_line2(const sl_invoice_row& invoice, int decimals, int currency_decimals);
