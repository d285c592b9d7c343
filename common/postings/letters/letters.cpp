/*
 * Opens and reads the receivable letters, their customers and the print work tables of letters,
 * each through a handle kept at file scope. An opener must succeed before the readers are called,
 * since they use the kept handle as it is and report through errcode. The letter switch picks both
 * the letter table and the way it is read, through the extension engine or directly. The three
 * kinds of print work table share one set of helpers, and the public functions only say which
 * table is meant.
 */
#include "common/postings/letters/letters.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/letters.h"
#include "tables/sales_ledger.h"

namespace {

constexpr int SLOT = 1;
constexpr int SLCUSTC_FILE = 265;
constexpr int SLCUSTEU_FILE = 891;
// The struct's size is the row length in create, read, write and compare alike, so a change to the
// struct changes the layout of the work tables too.
constexpr int PAP_ROW = static_cast<int>(sizeof(letter_print_row));
constexpr int PAP_KEY = 14;  // group, letter number, terminator, spare

int letter_handle = -1;
int customer_handle = -1;
// Letters of the invoice stepped through by cm_invoice_letter_read that
// have been returned so far.
int invoice_letters_returned = 0;

// The read calls take a key they may write to, so the caller's constant text is copied first. Null
// becomes an empty key, and a longer one is cut to RECORD_KEY_MAX.
void copy_key(char (&buffer)[RECORD_KEY_MAX + 1], const char* key) {
    std::snprintf(buffer, sizeof buffer, "%s", key ? key : "");
}

// The letter read through the extension engine, both extension tables
// marked; the definition decides which of them are installed.
int letter_readx(char mode, int key_number, char* key, int lock, cmletts_row* row, cmletts_x* ext) {
    // Gives the engine somewhere to put the extension columns when the caller passed null. The
    // sizeof on ext further down looks only at its type and does not follow the pointer.
    cmletts_x scratch{};
    FXMarkColumns(CMLETTS_FILE, CMLETTE_FILE);
    FXMarkColumns(CMLETTS_FILE, CMLETTC_FILE);
    FileReadx(CMLETTS_FILE, SLOT, letter_handle, mode, key_number, key, lock, row, ext ? ext : &scratch, 0,
              static_cast<int>(sizeof *row), static_cast<int>(sizeof *ext));
    return errcode >= 0 ? 1 : 0;
}

// Mode 'D' reads the row equal to the key, and outside the engine any other mode steps to the
// next. With the switch off ext is not touched, so the caller finds in it what was there before.
int letter_read_mode(char mode, int key_number, char* key, int lock, cmletts_row* row, cmletts_x* ext) {
    if (using_da0417()) return letter_readx(mode, key_number, key, lock, row, ext);
    ARead(letter_handle, mode == 'D' ? DBI_EQUAL : DBI_NEXT, key, key_number, lock, row,
          static_cast<int>(sizeof *row));
    return errcode >= 0 ? 1 : 0;
}

// Compares all 18 characters after padding the wanted key, so a key handed over without its
// trailing blanks still matches the stored column. Null compares as a blank invoice.
bool same_invoice(const cmletts_row& row, const char* key) {
    char want[LETTER_INVOICE_KEY_LEN + 1];
    std::snprintf(want, sizeof want, "%-18.18s", key ? key : "");
    return std::memcmp(row.account_invoice, want, LETTER_INVOICE_KEY_LEN) == 0;
}

// ---------------------------------------------------------------- print work tables

// The print work tables of one directory key: the handle of the one open.
struct pap_table {
    const char* dirkey;
    int handle = -1;
};

// Each directory key has its own handle, so one work table of each kind can be open at the same
// time.
pap_table op_pap{"OPFILESDD"};
pap_table rb_pap{"RBFILESDD"};
pap_table sb_pap{"SBFILESDD"};

// The name is appended to a directory, so nothing that could lead out of it may pass. "pap1.m" is
// accepted; "a/b" fails on the slash, ".." on its second dot, and "." on the last test.
bool plain_table_name(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    int dots = 0;
    for (const char c : name) {
        if (c == '.') {
            if (++dots > 1) return false;
        } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_')) {
            return false;
        }
    }
    return name != ".";
}

// The path of name in the directory of the table's key; "" (after the
// pop-up) when name is not a plain table name.
std::string pap_path(const pap_table& t, const char* name) {
    if (!plain_table_name(name ? name : "")) {
        fpopmsg("papfile_badname", name ? name : "");
        return {};
    }
    // Trailing blanks of the system key would otherwise end up in the middle of the path. The
    // slash is added only when missing, and an empty directory leaves the bare name.
    std::string path(rtrim(syskey_get(t.dirkey, "01")));
    if (!path.empty() && path.back() != '/') path += '/';
    return path + name;
}

int pap_file(pap_table& t, const char* name, int operation, int mode) {
    switch (operation) {
    case CM_OPEN: {
        const std::string path = pap_path(t, name);
        if (path.empty()) {
            errcode = DBI_ERROR;
            return -1;
        }
        // An open while the table is open reopens it in the mode asked
        // (a probe in mode 0, then held in mode 2) without losing the old
        // handle.
        if (t.handle >= 0) {
            const int old = t.handle;
            t.handle = -1;
            dbi_close(old, 0);
        }
        int h = -1;
        if (mode == 2) {
            // A table held by another run's letters: a clerk waits for it by
            // answering the pop-up as often as it takes; a run without one
            // tries a second apart and gives up after about a minute.
            row_lock_policy policy;
            policy.clerk_waits = true;
            policy.popup = "papfile_locked";
            policy.popup_text = name;
            policy.give_up = [name] { runlog_write(fmsg("papfile_locked", name)); };
            wait_for_row_lock(
                [&] {
                    h = -1;
                    AOpen(path.c_str(), nullptr, mode, &h, 1, 0);
                    // The wait works with the status of a locked row, so a locked table is
                    // reported to it as one. After the wait the status is turned back, and callers
                    // still see FLOCKED.
                    return errcode == FLOCKED ? LOCKED : errcode;
                },
                policy);
            if (errcode == LOCKED) errcode = FLOCKED;
        } else {
            AOpen(path.c_str(), nullptr, mode, &h, 1, 0);
        }
        t.handle = errcode >= 0 && h >= 0 ? h : -1;
        // Ties the kept handle to the open table, so that a close made elsewhere, like the one
        // inside pap_drop, sets it back instead of leaving a dead number here.
        if (t.handle >= 0) HandleResetOnClose(&t.handle, nullptr);
        return t.handle;
    }
    case CM_CLOSE:
        // The table stays open across calls from CM_OPEN until here.
        if (t.handle >= 0) {
            const int h = t.handle;
            t.handle = -1;
            // errcode changes only when there was a table to close; closing twice leaves the
            // earlier status standing. The answer is -1 in both cases.
            errcode = dbi_close(h, 0);
        }
        return -1;
    case CM_ADOPT:
        // For this operation mode carries an open handle to be kept, not an open mode.
        t.handle = mode;
        return t.handle;
    default:
        return t.handle;
    }
}

int pap_create(const pap_table& t, const char* name) {
    const std::string path = pap_path(t, name);
    if (path.empty()) {
        errcode = DBI_ERROR;
        return 0;
    }
    // The only key covers the first PAP_KEY bytes, group before letter number, which keeps the
    // rows of a group together for pap_next. The table is created but not opened for use here.
    errcode = dbi_create(path.c_str(), 0, PAP_ROW, 0, 1, {{0, PAP_KEY}});
    return errcode >= 0 ? 1 : 0;
}

int pap_drop(pap_table& t, const char* name) {
    const std::string path = pap_path(t, name);
    if (path.empty()) {
        errcode = DBI_ERROR;
        return 0;
    }
    // The drop closes this process's handles on the table: the cached one
    // is among them.
    errcode = dbi_drop(path.c_str(), 0, 0);
    return errcode >= 0 ? 1 : 0;
}

// Only the first PAP_KEY bytes of key matter, so a row made by cm_pap_row is enough. They are
// copied before the read, so key and row may be the same struct.
int pap_read(const pap_table& t, const letter_print_row* key, int lock, letter_print_row* row) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key, PAP_KEY);
    ARead(t.handle, DBI_EQUAL, k, 1, lock, row, PAP_ROW);
    return errcode >= 0 ? 1 : 0;
}

int pap_next(const pap_table& t, const char* group, int lock, letter_print_row* row) {
    char want[3];
    std::snprintf(want, sizeof want, "%-2.2s", group ? group : "");
    std::memcpy(row->group, want, 2);
    if (!cm_table_next(t.handle, 1, lock, row, PAP_ROW)) return 0;
    // Rows come in key order, so the first row of another group ends this one. The answer is then
    // 0 although row already holds that other row; at the end of the table it is 0 as well, and
    // errcode tells the two apart.
    return std::memcmp(row->group, want, 2) == 0 ? 1 : 0;
}

// Operation '1' adds the row, '2' replaces the stored row of the same key, '3' erases. Since '2'
// finds its row by the key in row, it cannot change a key, and it answers 0 when no such row
// exists.
int pap_update(const pap_table& t, letter_print_row* row, char operation) {
    switch (operation) {
    case '1':
        AWrite(t.handle, row, PAP_ROW, 0);
        break;
    case '2': {
        letter_print_row stored{};
        if (!pap_read(t, row, 1, &stored)) return 0;
        if (std::memcmp(&stored, row, PAP_ROW) != 0) {
            ARewrite(t.handle, row, PAP_ROW, 1);
        } else {
            // Nothing to write: the lock taken for the comparison goes.
            dbi_unlock(t.handle, 0);
            errcode = 0;
        }
        break;
    }
    case '3':
        // Works on the row the handle stands on and ignores the contents of row, so the caller
        // must have read the row to be erased just before.
        AErase(t.handle);
        break;
    default:
        errcode = DBI_ERROR;
        break;
    }
    return errcode >= 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- the record

std::string cm_letter_number(long number) {
    char text[32];
    // Gives six digits with leading zeros and four blanks: 1 becomes "000001    ". A longer number
    // is not cut, so 12345678 gives 12 characters, of which a ten-character column keeps "12345678
    // ".
    std::snprintf(text, sizeof text, "%06ld%4s", number, "");
    return text;
}

// Builds the start of key 2 in fixed columns, eight for the account and ten for the invoice:
// "CUST1" and "INV1" give "CUST1   INV1      ". Longer parts are cut so that neither runs into the
// other.
std::string cm_letter_invoice_key(const char* account, const char* invoice) {
    char text[LETTER_INVOICE_KEY_LEN + 1];
    std::snprintf(text, sizeof text, "%-8.8s%-10.10s", account ? account : "", invoice ? invoice : "");
    return text;
}

std::string cm_letter_trans_code(const cmletts_row& letter) {
    return std::string(field_text(letter.trans_code, sizeof letter.trans_code));
}

char cm_letter_status(const cmletts_row& letter) { return letter.status[0]; }

// The code is padded to two characters and copied without a terminator, so a null or short code
// leaves blanks and nothing of the old one.
void cm_letter_set_trans(cmletts_row& letter, const char* trans_code, char status) {
    char code[3];
    std::snprintf(code, sizeof code, "%-2.2s", trans_code ? trans_code : "");
    std::memcpy(letter.trans_code, code, 2);
    letter.status[0] = status;
    letter.status[1] = '\0';
}

// ---------------------------------------------------------------- openers

int cm_letter_file(int operation, int value) {
    // One handle serves either table, and letter_read_mode asks the same switch again for each
    // read. The switch must therefore give the same answer for as long as the table is open.
    return using_da0417() ? cm_table_file(&letter_handle, "CMFILESDD", "cmletts.m", operation, value)
                          : cm_table_file(&letter_handle, "SLFILESDD", "sllett.m", operation, value);
}

int slcust_file(int operation, int value) {
    return cm_table_file(&customer_handle, "SLFILESDD", "slcust.m", operation, value);
}

// ---------------------------------------------------------------- letter readers

int cm_letter_read(const char* key, int key_number, int lock, cmletts_row* row, cmletts_x* ext) {
    char k[RECORD_KEY_MAX + 1];
    copy_key(k, key);
    return letter_read_mode('D', key_number, k, lock, row, ext);
}

int cm_letter_next_key(const char* key, int key_number, int lock, cmletts_row* row, cmletts_x* ext) {
    char k[RECORD_KEY_MAX + 1] = {};
    // By key 2 the search key stays empty, and key serves only for the comparison at the end,
    // which answers 0 once the next letter belongs to another invoice.
    if (key_number == 1) copy_key(k, key);
    letter_read_mode('N', key_number, k, lock, row, ext);
    // Puts the handle back to the start so that a later step begins with the first row. The test
    // that follows relies on errcode still holding the end status.
    if (errcode == ENDFILE) cm_table_rewind(letter_handle);
    if (errcode < 0) return 0;
    return key_number == 1 || same_invoice(*row, key) ? 1 : 0;
}

int cm_invoice_letter_read(const char* key, int lock, cmletts_row* row, cmletts_x* ext, int first) {
    char want[LETTER_INVOICE_KEY_LEN + 1];
    std::snprintf(want, sizeof want, "%-18.18s", key ? key : "");
    field_set(row->account_invoice, want);
    char k[RECORD_KEY_MAX + 1];
    copy_key(k, want);
    if (first) {
        invoice_letters_returned = 0;
        letter_read_mode('D', 2, k, lock, row, ext);
    } else {
        // From the invoice's first letter again, past those returned.
        ARead(letter_handle, DBI_EQUAL, k, 2, 0, nullptr, 0);
        // Steps from the invoice's first letter again, so other reads between two calls may move
        // the handle. With two letters returned the loop runs twice and stops on the third.
        for (int i = 0; i < invoice_letters_returned && errcode >= 0; ++i) {
            char next[RECORD_KEY_MAX + 1] = {};
            const bool last = i + 1 == invoice_letters_returned;
            // Only the letter to be returned is read with the caller's lock; those passed on the
            // way are read without one.
            letter_read_mode('N', 2, next, last ? lock : 0, row, ext);
        }
    }
    if (errcode == ENDFILE) cm_table_rewind(letter_handle);
    if (errcode < 0) return 0;
    ++invoice_letters_returned;
    return same_invoice(*row, want) ? 1 : 0;
}

// ---------------------------------------------------------------- customer reader

int slcust_read(const char* key, int key_number, int lock, slcust_row* row, slcust_x* ext) {
    char k[RECORD_KEY_MAX + 1];
    copy_key(k, key);
    // Either project is enough to need the engine, and each marks only its own extension table.
    // With neither, the plain read leaves ext as it was.
    if (using_da0417() || using_da0659()) {
        slcust_x scratch{};
        if (using_da0659()) FXMarkColumns(SLCUST_LETTER_FILE, SLCUSTEU_FILE);
        if (using_da0417()) FXMarkColumns(SLCUST_LETTER_FILE, SLCUSTC_FILE);
        FileReadx(SLCUST_LETTER_FILE, SLOT, customer_handle, 'D', key_number, k, lock, row, ext ? ext : &scratch, 0,
                  static_cast<int>(sizeof *row), static_cast<int>(sizeof scratch));
    } else {
        ARead(customer_handle, DBI_EQUAL, k, key_number, lock, row, static_cast<int>(sizeof *row));
    }
    return errcode >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- print work table

void cm_pap_row(letter_print_row* row, const char* group, const char* letter_no, char remittance) {
    char text[16];
    // Zeroes the terminator and the spare byte as well. Both are part of the 14-byte key, so stray
    // bytes there would make equal letters look different.
    std::memset(row, 0, sizeof *row);
    std::snprintf(text, sizeof text, "%-2.2s%-10.10s", group ? group : "", letter_no ? letter_no : "");
    // The 12 bytes run on from group into the letter number behind it: "A" and "000001" are stored
    // as "A 000001    ".
    std::memcpy(row->group, text, 12);
    row->remittance = remittance;
}

int cm_pap_file(const char* name, int operation, int mode) { return pap_file(op_pap, name, operation, mode); }
int cm_pap_create(const char* name) { return pap_create(op_pap, name); }
int cm_pap_drop(const char* name) { return pap_drop(op_pap, name); }
int cm_pap_read(const letter_print_row* key, int lock, letter_print_row* row) {
    return pap_read(op_pap, key, lock, row);
}
int cm_pap_next(const char* group, int lock, letter_print_row* row) { return pap_next(op_pap, group, lock, row); }
int cm_pap_update(letter_print_row* row, char operation) { return pap_update(op_pap, row, operation); }

int cm_rbpap_file(const char* name, int operation, int mode) { return pap_file(rb_pap, name, operation, mode); }
int cm_rbpap_create(const char* name) { return pap_create(rb_pap, name); }
int cm_rbpap_drop(const char* name) { return pap_drop(rb_pap, name); }
int cm_rbpap_read(const letter_print_row* key, int lock, letter_print_row* row) {
    return pap_read(rb_pap, key, lock, row);
}
int cm_rbpap_next(const char* group, int lock, letter_print_row* row) { return pap_next(rb_pap, group, lock, row); }
int cm_rbpap_update(letter_print_row* row, char operation) { return pap_update(rb_pap, row, operation); }

int cm_sbpap_file(const char* name, int operation, int mode) { return pap_file(sb_pap, name, operation, mode); }
int cm_sbpap_create(const char* name) { return pap_create(sb_pap, name); }
int cm_sbpap_drop(const char* name) { return pap_drop(sb_pap, name); }
int cm_sbpap_read(const letter_print_row* key, int lock, letter_print_row* row) {
    return pap_read(sb_pap, key, lock, row);
}
int cm_sbpap_next(const char* group, int lock, letter_print_row* row) { return pap_next(sb_pap, group, lock, row); }
int cm_sbpap_update(letter_print_row* row, char operation) { return pap_update(sb_pap, row, operation); }

void cm_letters_forget() {
    // Holds on to the caller's errcode, which the closes below would otherwise overwrite.
    const errcode_kept kept;
    cm_letter_file(CM_CLOSE, 0);
    slcust_file(CM_CLOSE, 0);
    // The empty name does no harm here, since a close never builds a path from it.
    for (pap_table* t : {&op_pap, &rb_pap, &sb_pap}) pap_file(*t, "", CM_CLOSE, 0);
    invoice_letters_returned = 0;
}
