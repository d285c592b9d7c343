/*
 * Gives the cash-book tables one set of access functions over file numbers and slots, builds and
 * splits their fixed-width keys, and reads and adds period amounts in raw bank rows. The keys have
 * no length marks, so each pack function and its unpack must agree on the offsets. Walking a batch
 * takes two calls: cbbatch_range_start stores batch, lock and slot in file-level variables and
 * cbbatch_range_next works from them, so one walk can be under way at a time.
 */
#include "common/postings/cash_book/cash_book_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "extensions/ledgers_cash.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

using namespace cb_layout;

namespace {

constexpr int HANDLE_TYPE = 3;

// Any type but HANDLE_TYPE gives -1 without opening the file.
int table_handle(int file, int type, int slot) { return type == HANDLE_TYPE ? FileOpen(file, slot) : -1; }

// Gives 1 when unlocked and 0 otherwise; the result of the unlock stays in the global errcode for
// the caller.
int table_unlock(int file, int slot) {
    const int handle = FileOpen(file, slot);
    if (handle < 0) return 0;
    errcode = dbi_unlock(handle, 0);
    return errcode >= 0 ? 1 : 0;
}

char kept_batch[9] = "";
int kept_lock = 0;
int kept_slot = 0;

// "%*.*s" of text: right-aligned in width, cut to width.
std::string right(const char* text, int width) {
    // A null text gives a field of blanks. The widths used here go up to 32, well inside the
    // buffer.
    char out[64];
    std::snprintf(out, sizeof out, "%*.*s", width, width, text ? text : "");
    return out;
}
std::string left(const char* text, int width) {
    // Padding matters to the unpack functions: substr throws when its start lies past the end, so
    // a short key is first filled up to full length.
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

}  // namespace

// The wrappers take their arguments in another order than the File functions, so a change to
// either must be matched by position: lock and slot are both int and would swap unnoticed.
#define CB_TABLE_FAMILY_BODY(prefix, file)                                                            \
    int prefix##_handle(int type, int slot) { return table_handle(file, type, slot); }                \
    int prefix##_erase(int slot) { return FileErase(file, slot); }                                    \
    int prefix##_findkey(char* key, int slot, char mode, int keyno) {                                 \
        return FileFindKey(file, slot, mode, keyno, key);                                             \
    }                                                                                                 \
    int prefix##_read(void* row, int lock, int slot, char mode, int keyno, char* key) {               \
        return FileRead(file, slot, mode, keyno, key, lock, row, 0);                                  \
    }                                                                                                 \
    int prefix##_rewrite(const void* row, int slot) { return FileRewrite(file, slot, row); }          \
    int prefix##_unlock(int slot) { return table_unlock(file, slot); }                                \
    int prefix##_write(const void* row, int slot, int flag) { return FileWrite(file, slot, row, flag); }

CB_TABLE_FAMILY_BODY(cbbatch, BATCH_FILE)
CB_TABLE_FAMILY_BODY(cbtranh, HISTORY_FILE)
CB_TABLE_FAMILY_BODY(cbdisth, DIST_FILE)
CB_TABLE_FAMILY_BODY(cbchq, CHEQUE_FILE)
CB_TABLE_FAMILY_BODY(cbbank, BANK_FILE)
CB_TABLE_FAMILY_BODY(cb_slcust, CUSTOMER_FILE)

#undef CB_TABLE_FAMILY_BODY

int cbtranh_write_ext(const void* row, const cbtranh_x* x, int slot, int flag) {
    // Without a 'Y' in either extension flag, or with a null x, the row is written with no
    // extension.
    const bool currency = x && (x->trn_mc_extension[0] == 'Y' || x->stat_mc_extension[0] == 'Y');
    if (currency) FXMarkColumns(HISTORY_FILE, HISTORY_CURRENCY_FILE);
    return FileWritex(HISTORY_FILE, slot, -1, row, currency ? x : nullptr, flag, HISTORY_ROW, HISTORY_X);
}

std::string cbbatch_key_pack(const char* batch, const char* reference, const char* account, int line) {
    char number[16];
    std::snprintf(number, sizeof number, "%6d", line);
    return right(batch, 8) + right(reference, 10) + right(account, 8) + std::string(number).substr(0, 6);
}

// The parts come back with their padding blanks. A key too short to hold a line number gives 0.
int cbbatch_key_unpack(const char* key, std::string& batch, std::string& reference, std::string& account) {
    const std::string k = left(key, 32);
    batch = k.substr(0, 8);
    reference = k.substr(8, 10);
    account = k.substr(18, 8);
    return std::atoi(k.substr(26, 6).c_str());
}

// The number is padded but not cut: 100000 would make 23 characters, and cbtran_key_number would
// read 10000 from it, so callers must stay within 99999.
std::string cbtran_key_pack(const char* bank, int number) {
    char key[40];
    std::snprintf(key, sizeof key, "%16.16s/%5d", bank ? bank : "", number);
    return key;
}

int cbtran_key_number(const char* key) {
    const std::string k = left(key, 22);
    return std::atoi(k.substr(17, 5).c_str());
}

std::string cb_transfer_key_pack(const char* from_bank, const char* to_bank) {
    return right(from_bank, 16) + right(to_bank, 16);
}

// cbtranh_key_unpack relies on the offsets this gives: bank at 0, year at 16, month at 18, number
// at 20.
std::string cbtranh_key_pack(const char* bank, const char* year, const char* month, int number) {
    char n[16];
    std::snprintf(n, sizeof n, "%5d", number);
    return right(bank, 16) + right(year, 2) + right(month, 2) + std::string(n).substr(0, 5);
}

int cbtranh_key_unpack(const char* key, std::string& bank, std::string& year, std::string& month) {
    const std::string k = left(key, 25);
    bank = k.substr(0, 16);
    year = k.substr(16, 2);
    month = k.substr(18, 2);
    return std::atoi(k.substr(20, 5).c_str());
}

// Both parts are left-aligned, unlike the bank in the other keys, so the two forms do not match
// each other.
std::string cbchq_key_pack(const char* bank, const char* cheque) { return left(bank, 16) + left(cheque, 10); }

int cbbatch_range_start(const char* key, int lock, int slot) {
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key ? key : "");
    // Padded to eight places, since cbbatch_range_next compares it byte for byte with the start of
    // each row.
    std::snprintf(kept_batch, sizeof kept_batch, "%-8.8s", k);
    kept_lock = lock;
    kept_slot = slot;
    return FileFindKey(BATCH_FILE, slot, 'D', 1, k);
}

int cbbatch_range_next(void* row) {
    char key[RECORD_KEY_MAX] = {};
    if (!FileRead(BATCH_FILE, kept_slot, 'N', 1, key, kept_lock, row, 0)) return 0;
    // The row that ends the walk has already been read into the caller's buffer, so its contents
    // count only after a 1.
    return std::memcmp(row, kept_batch, 8) == 0 ? 1 : 0;
}

int cbbank_by_code(const char* code, void* row) {
    char name[16];
    // At most two characters of the code are used: "01" looks up the key CBBANK01, whose value
    // names the bank.
    std::snprintf(name, sizeof name, "CBBANK%.2s", code ? code : "");
    char value[40] = {};
    if (!syskey_copy(name, value)) {
        fpopmsg("cbbank_not_found", code ? code : "");
        return 0;
    }
    value[31] = '\0';
    s_rspace(value);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", value);
    if (!cbbank_read(row, 0, 1, 'D', 1, key)) {
        fpopmsg("cb_acc_not_found", value);
        return 0;
    }
    // Success is -1, not the 1 other functions here give, so test for nonzero.
    return -1;
}

double cbbank_period_amount(const void* row, int table, int period) {
    if (period < 1 || period > BANK_PERIODS) return 0;
    // Periods count from 1 and take 8 bytes each: period 4 lies 24 bytes into its table.
    return field_double(static_cast<const char*>(row) + table + (period - 1) * 8);
}

// Changes the row in memory alone; the caller has to rewrite it. A period out of range adds
// nothing and is not reported.
void cbbank_period_add(void* row, int table, int period, double amount) {
    if (period < 1 || period > BANK_PERIODS) return;
    char* at = static_cast<char*>(row) + table + (period - 1) * 8;
    field_put_double(at, field_double(at) + amount);
}
