// The cash-book payment and receipt entry: a clerk enters a batch of
// payments from a bank account (parameter "P") or receipts into it ("R")
// that come from neither the sales nor the purchase ledger, distributes
// each item over up to ten nominal lines with VAT, prints the cheques of
// payments and posts the batch to the nominal ledger, the cash book, the
// vote and project ledgers and the VAT registers.
//
// A batch is its cbbataud.m row (kind, bank, date, period, posting state)
// and its items, one cbbatch.m row each under "%-8.8s%-10.10s%-8.8s%6d" of
// batch, reference, bank account and line 1. The fields of an item that
// cbbatch.m's columns do not name lie where cpe_layout says.
#pragma once
#include <string>
#include <vector>

#include "platform/screen/tmain.h"
#include "tables/cash_book.h"
#include "tables/cash_entry.h"

// The program entry.
int pay_receipt_entry(program_params params);

// Reads the rows of the batch (its first 8 characters), each with its VAT
// register (cbbatchg.m; handle is not used), and answers -1 at the first row
// whose register is closed for its date (vat_register_closed has shown
// "vat_reg_close"), 0 when none is.
int cb_batch_vat_closed(const char* batch, int handle);

namespace cpe_layout {
constexpr int ITEM_ACCOUNT = 828;   // payee's or payer's account (9)
constexpr int ITEM_CHEQUE = 837;    // the cheque printed for the item (11), blank before
constexpr int ITEM_CURRENCY = 848;  // the item's currency (4), blank the base
constexpr int ITEM_NAME6 = 852;     // sixth name and address line (32)
constexpr int BATCH_VAT_FILE = 201; // cbbatchg.m
}  // namespace cpe_layout

// One item of a batch in memory: its row and its VAT register.
struct cpe_item {
    cbbatch_row row{};
    char vat_register[4] = {};
    // The rate of a foreign item into the base currency at posting: base
    // is the amount times the rate ('*') or divided by it ('/').
    bool foreign = false;
    double rate = 1;
    char rate_op = '*';
};

// The state of the run: the parameter, the batch being entered and its
// settings.
struct cpe_run {
    char kind = 'P';             // 'P' payments, 'R' receipts
    bool combined = false;       // started from a combined entry: return at the end
    int decimals = 2;
    std::string cbyear;          // four digits
    std::string cbperiod;        // two digits
    cbbataud_row batch{};
    std::string bank_account;    // of the batch's bank code
    bool maintain = true, remove = true, post = true;
    int list_first = 0;          // the first item shown in the list of the batch
};

// Reads the items of the batch in key order.
std::vector<cpe_item> cpe_items(const char* batch);
// The item's account, cheque and currency texts.
std::string cpe_item_text(const cbbatch_row& row, int offset, int width);
void cpe_item_put(cbbatch_row& row, int offset, int width, const std::string& text);
// The sum of the item's distribution lines.
double cpe_item_lines_total(const cbbatch_row& row);
// The ledger type of the batch's items in the vote ledger: "CP" payments,
// "CR" receipts.
const char* cpe_vote_type(const cpe_run& run);
// The key of an item's vote entry: its batch, its reference and its payee's
// or payer's account, the account at characters 15-22 where the vote
// ledger's messages name it.
std::string cpe_vote_key(const cbbatch_row& row);
// True when the vote ledger posts the items' own vote entries: it is
// installed (VL_INSTAL "YES"), the batch's bank has its vote-ledger key
// (VLBANK + bank) and VLDETAIL is not "ENHANCED" (which posts the
// distribution lines instead). Each item is then analysed on the vote
// entry before it is saved.
bool cpe_vote_entries(const cpe_run& run);
// Posts the batch after its checks: cheques, the nominal, cash-book, vote,
// project and VAT register postings and the clear-down, all but the
// cheques in one transaction. True when the batch was posted.
bool cpe_post_batch(cpe_run& run);
