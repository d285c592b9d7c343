// The cash-book tables reached by file number: one family of access
// routines per table (cbbatch.m, cbtranh.m, cbdisth.m, cbchq.m, cbbank.m,
// and the customer table for the payees of refund cheques), the builders
// and splitters of their keys, the batch iterator of cbbatch.m and the
// bank of a two-character bank code. The rows are those of
// data/tables/cash_book.tbl and of cbbank.m in data/tables/letters.tbl; the
// fields those definitions leave as gaps lie where the constants below say.
//
// Every routine leaves the runtime's status in errcode; unless said
// otherwise it returns 1 when errcode is 0 or more, else 0.
#pragma once
#include <string>

namespace cb_layout {

constexpr int BATCH_FILE = 200;
constexpr int TRAN_FILE = 229;
constexpr int BANK_FILE = 233;
constexpr int HISTORY_FILE = 406;
constexpr int DIST_FILE = 407;
constexpr int CHEQUE_FILE = 408;
constexpr int CUSTOMER_FILE = 18;
constexpr int PROJECT_CB_FILE = 382;

constexpr int TRAN_ROW = 194;
constexpr int TRAN_X = 72;
constexpr int HISTORY_ROW = 225;
constexpr int HISTORY_X = 28;
constexpr int HISTORY_CURRENCY_FILE = 989;  // cbtrnhmc.m
constexpr int BANK_ROW = 842;

// cbbank.m: three tables of 17 period amounts (doubles, period 1 in the
// first place) and the last transaction number.
constexpr int BANK_PERIODS = 17;
constexpr int BANK_CURRENT_YEAR = 92;
constexpr int BANK_PREVIOUS_YEAR = 228;
constexpr int BANK_LAST_TRAN = 364;
constexpr int BANK_NEXT_YEAR = 368;

// cbbatch.m: the ten distribution lines, as parallel tables.
constexpr int BATCH_LINES = 10;
constexpr int BATCH_NLCODES = 208;  // 18 characters each
constexpr int BATCH_NLCODE_WIDTH = 18;
constexpr int BATCH_NARRATIVES = 388;  // 22 each
constexpr int BATCH_NARRATIVE_WIDTH = 22;
constexpr int BATCH_VAT_CODES = 608;  // 4 each
constexpr int BATCH_VAT_WIDTH = 4;
constexpr int BATCH_GORV = 648;  // 2 each
constexpr int BATCH_GORV_WIDTH = 2;
constexpr int BATCH_AMOUNTS = 668;         // doubles
constexpr int BATCH_SECOND_AMOUNTS = 748;  // doubles

// The largest transaction, history and cheque-history number.
constexpr int NUMBER_MAX = 99999;

}  // namespace cb_layout

// The seven routines of one table's family. handle answers the table's
// handle in the slot (opened on first use) for type 3 and -1 for any other
// type; read's key is in and out (the key found for modes other than 'D');
// unlock answers true when the release left a status that is not negative.
#define CB_TABLE_FAMILY(prefix)                                                         \
    int prefix##_handle(int type, int slot);                                            \
    int prefix##_erase(int slot);                                                       \
    int prefix##_findkey(char* key, int slot, char mode, int keyno);                    \
    int prefix##_read(void* row, int lock, int slot, char mode, int keyno, char* key); \
    int prefix##_rewrite(const void* row, int slot);                                    \
    int prefix##_unlock(int slot);                                                      \
    int prefix##_write(const void* row, int slot, int flag);

CB_TABLE_FAMILY(cbbatch)
CB_TABLE_FAMILY(cbtranh)
CB_TABLE_FAMILY(cbdisth)
CB_TABLE_FAMILY(cbchq)
CB_TABLE_FAMILY(cbbank)
CB_TABLE_FAMILY(cb_slcust)

#undef CB_TABLE_FAMILY

struct cbtranh_x;
// Writes a history row (cbtranh.m) with its 28-byte currency extension in
// the slot: the extension row (cbtrnhmc.m) is written only when the
// transaction or the statement amount carries a currency ('Y'); a null
// extension writes the row alone. flag as for cbtranh_write.
int cbtranh_write_ext(const void* row, const cbtranh_x* x, int slot, int flag);

// Keys. A part of "%*.*s" is padded on the left, of "%-*.*s" on the right.
// cbbatch.m: batch (8), document reference (10), account (8), "%6d".
std::string cbbatch_key_pack(const char* batch, const char* reference, const char* account, int line);
int cbbatch_key_unpack(const char* key, std::string& batch, std::string& reference, std::string& account);
// cbtran.m: "%16.16s/%5d" of the bank account code and the number.
std::string cbtran_key_pack(const char* bank, int number);
// The number of a cbtran.m key (the five characters after the '/').
int cbtran_key_number(const char* key);
// A transfer entry: two bank account codes of 16.
std::string cb_transfer_key_pack(const char* from_bank, const char* to_bank);
// cbtranh.m and cbdisth.m: bank (16), year (2), month (2), number "%5d".
std::string cbtranh_key_pack(const char* bank, const char* year, const char* month, int number);
// The four parts; answers the number.
int cbtranh_key_unpack(const char* key, std::string& bank, std::string& year, std::string& month);
// cbchq.m: bank (16) and cheque number (10), both left-aligned.
std::string cbchq_key_pack(const char* bank, const char* cheque);

// Positions cbbatch.m on key (mode 'D', key 1) in the slot and keeps the
// batch (its first 8 characters), the lock flag and the slot for
// cbbatch_range_next. Answers the find's truth value.
int cbbatch_range_start(const char* key, int lock, int slot);
// Reads the next row (key 1) into row: 1 while it belongs to the kept
// batch, else 0 (the row read stays in row).
int cbbatch_range_next(void* row);

// The bank of a two-character bank code: the system key CBBANK<code> names
// the bank account, whose cbbank.m row (slot 1) is read into row (842
// bytes). -1 found; 0 after the pop-up "cbbank_not_found" (no key) or
// "cb_acc_not_found" (no bank row).
int cbbank_by_code(const char* code, void* row);

// Period amount p (1 to 17) of one of the bank's period tables (offset
// cb_layout::BANK_CURRENT_YEAR, _PREVIOUS_YEAR or _NEXT_YEAR).
double cbbank_period_amount(const void* row, int table, int period);
void cbbank_period_add(void* row, int table, int period, double amount);
