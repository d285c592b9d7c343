/*
 * Gives access to the payment category, payment terms, payment type, letter terms and order header
 * tables, with choosers and checks built on them. A static handle per table is opened, adopted and
 * closed through open_op, and the plain readers use it as it stands, so CM_OPEN or CM_ADOPT has to
 * come first; cm_paytype_settings and cm_paycat_flagged open a closed table for themselves.
 * using_da0417 picks between two layouts with different key widths, and must answer the same when
 * a table is opened and when it is read. Readers return 1 or 0 and leave the reason in errcode,
 * while the checks return -1 for yes and 0 for no.
 */
#include "common/orders/payment_terms/payment_tables.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "extensions/ledgers_cash.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int PLSUPP_FILE = 19;
// The slot for the letter terms calls, which bring their own open handle. The lookups that pass -1
// as handle use slot 3 instead.
constexpr int SLOT = 1;

// The table's handle, kept between calls; opened by path in the directory
// of dirkey.
int open_op(int* handle, const char* dirkey, const char* table, int operation, int value) {
    // value has two meanings: on CM_OPEN it is passed on to AOpen, on CM_ADOPT it is the handle
    // itself. Any other operation just reports the present handle.
    switch (operation) {
    case CM_OPEN: {
        // A table already open is returned as it is, so directory, table name and value count only
        // on the first open.
        if (*handle >= 0) return *handle;
        std::string path(rtrim(syskey_get(dirkey, "01")));
        // A directory of "op" and one of "op/" both give "op/ophead.m". An empty one gets no
        // slash, which would turn the name into a path from the root.
        if (!path.empty() && path.back() != '/') path += '/';
        path += table;
        int h = -1;
        AOpen(path.c_str(), nullptr, value, &h, 1, 0);
        *handle = h >= 0 ? h : -1;
        if (*handle >= 0) HandleResetOnClose(handle, nullptr);
        return *handle;
    }
    case CM_CLOSE:
        // The table stays open across calls from CM_OPEN until here.
        if (*handle >= 0) {
            // The variable is cleared before the close, so it reads as closed even when dbi_close
            // fails; that failure shows in errcode alone, since -1 is returned either way.
            const int h = *handle;
            *handle = -1;
            errcode = dbi_close(h, 0);
        }
        return -1;
    // The former handle is overwritten without being closed. A later CM_CLOSE closes the adopted
    // one.
    case CM_ADOPT:
        *handle = value;
        return *handle;
    default:
        return *handle;
    }
}

// -1 means closed. Each handle carries one read position shared by all its users: a keyed read in
// the middle of a scan on the same handle moves the place from which the scan goes on.
int paycat_handle = -1;
int payterm_handle = -1;
int paytype_handle = -1;
int oplttrm_handle = -1;
int ophead_handle = -1;

// Positions the handle before its first row (the start of a new scan)
// and keeps errcode.
void rewind_keep_status(int handle) {
    // The read below is made for its position alone, without row or lock. Its own status would
    // hide the ENDFILE by which callers tell the end of the table from a failed read.
    const int status = errcode;
    char key[RECORD_KEY_MAX + 1] = {};
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    errcode = status;
}

// The next row of the handle; at the end of the table the handle starts
// again at the first row and errcode keeps ENDFILE. 1 when read.
int next_wrapping(int handle, int lock, void* row, int length) {
    char key[RECORD_KEY_MAX + 1] = {};
    ARead(handle, DBI_NEXT, key, 1, lock, row, length);
    if (errcode == ENDFILE) rewind_keep_status(handle);
    return errcode >= 0 ? 1 : 0;
}

// The same through the extension engine.
int next_wrapping_x(int file, int handle, int lock, void* row, void* x, int length, int x_size) {
    char key[RECORD_KEY_MAX + 1] = {};
    FXMarkColumns(file, -1);
    FileReadx(file, SLOT, handle, 'N', 1, key, lock, row, x, 0, length, x_size);
    if (errcode == ENDFILE) rewind_keep_status(handle);
    return errcode >= 0 ? 1 : 0;
}

bool blank(const char* s, size_t n) { return rtrim(field_text(s, n)).empty(); }

// Callers pad the code with blanks to the full key width before they come here, because the read
// is for an equal key. A null row with length 0 finds, and if asked locks, the row without
// fetching it.
int read_key(int handle, const char* key_text, int lock, void* row, int length) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", key_text);
    ARead(handle, DBI_EQUAL, key, 1, lock, row, length);
    return errcode >= 0 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- openers

int cm_table_file(int* handle, const char* dirkey, const char* table, int operation, int value) {
    return open_op(handle, dirkey, table, operation, value);
}

void cm_table_rewind(int handle) { rewind_keep_status(handle); }

// As next_wrapping, but along the key the caller names. After a 0, errcode tells the end of the
// table (ENDFILE) from a failure, and after the end the next call starts a new scan.
int cm_table_next(int handle, int key_number, int lock, void* row, int length) {
    char key[RECORD_KEY_MAX + 1] = {};
    ARead(handle, DBI_NEXT, key, key_number, lock, row, length);
    if (errcode == ENDFILE) rewind_keep_status(handle);
    return errcode >= 0 ? 1 : 0;
}

// Both layouts share one handle. Which table it stands for is settled when it is opened, so a
// change in using_da0417 takes effect only after a CM_CLOSE.
int cm_paycat_file(int operation, int value) {
    return using_da0417() ? open_op(&paycat_handle, "CMFILESDD", "cmpaycat.m", operation, value)
                          : open_op(&paycat_handle, "SLFILESDD", "slpaym.m", operation, value);
}

int cm_payterm_file(int operation, int value) {
    return using_da0417() ? open_op(&payterm_handle, "CMFILESDD", "cmpayt.m", operation, value)
                          : open_op(&payterm_handle, "SLFILESDD", "slpayt.m", operation, value);
}

int cm_paytype_file(int operation, int value) {
    return open_op(&paytype_handle, "CMFILESDD", "cmpaytyp.m", operation, value);
}

int oplttrm_file(int operation, int value) {
    return open_op(&oplttrm_handle, "OPFILESDD", "oplttrm.m", operation, value);
}

int cm_ophead_file(int operation, int value) {
    return open_op(&ophead_handle, "OPFILESDD", "ophead.m", operation, value);
}

// ---------------------------------------------------------------- readers

int cm_paycat_lookup(const char* code, int lock, void* row) {
    char key[8];
    // The code is cut or padded to the key width of the layout in force: "BE01" is looked up whole
    // in cmpaycat.m, but as "BE" in slpaym.m. The caller's row must have the matching type, as its
    // length is chosen the same way.
    if (using_da0417()) std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    else std::snprintf(key, sizeof key, "%-2.2s", code ? code : "");
    const int length = using_da0417() ? static_cast<int>(sizeof(cmpaycat_row)) : static_cast<int>(sizeof(slpaym_row));
    return read_key(paycat_handle, key, lock, row, row ? length : 0);
}

// Uses the four-character layout without asking using_da0417, so the open handle has to be that of
// cmpaycat.m.
int cm_paycat_read(const char* code, int lock, cmpaycat_row* row) {
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    return read_key(paycat_handle, key, lock, row, row ? static_cast<int>(sizeof *row) : 0);
}

int cm_payterm_next(const char* code, int lock, slpayt_row* row) {
    // The code does not position the handle; it is only compared with the row that comes next. A
    // row of other terms gives 0, but by then it has been read into row and the handle has moved
    // past it.
    char want[16];
    std::snprintf(want, sizeof want, "%-12.12s", code ? code : "");
    std::memcpy(row, want, 12);
    if (!next_wrapping(payterm_handle, lock, row, sizeof *row)) return 0;
    return std::memcmp(row, want, 12) == 0 ? 1 : 0;
}

int cm_payterm_next_detail(const char* code, int lock, cmpayt_row* row) {
    // The same scan step for the longer layout, whose code is 4 characters of category, 8 of class
    // and 2 of sales type: 14 where the other has 2 + 8 + 2 = 12.
    char want[16];
    std::snprintf(want, sizeof want, "%-14.14s", code ? code : "");
    std::memcpy(row, want, 14);
    if (!next_wrapping(payterm_handle, lock, row, sizeof *row)) return 0;
    return std::memcmp(row, want, 14) == 0 ? 1 : 0;
}

// Steps through the rows of all terms in turn, with no code to compare.
int cm_payterm_scan_detail(int lock, cmpayt_row* row) { return next_wrapping(payterm_handle, lock, row, sizeof *row); }

int cm_paytype_read(const char* code, int lock, cmpaytyp_row* row) {
    char key[8];
    std::snprintf(key, sizeof key, "%-4.4s", code ? code : "");
    return read_key(paytype_handle, key, lock, row, row ? static_cast<int>(sizeof *row) : 0);
}

int cm_paytype_settings(const char* type, payment_type_settings* settings) {
    *settings = payment_type_settings{};
    // Remembers whether the caller had the table open, so that a handle in use elsewhere is not
    // closed below.
    const int was_open = paytype_handle;
    if (was_open < 0) cm_paytype_file(CM_OPEN, 0);
    cmpaytyp_row row{};
    const int found = paytype_handle >= 0 && cm_paytype_read(type, 0, &row);
    if (found) {
        field_set(settings->no_letter, field_text(row.no_letter));
        field_set(settings->acceptance, field_text(row.acceptance));
        field_set(settings->remittance, field_text(row.remittance));
        field_set(settings->no_print, field_text(row.no_print));
        settings->max_amount = row.max_amount;
        // A blank class on a row that was found counts as "D". With no row found the settings keep
        // their initial values, so this default is not applied and the result 0 has to be looked
        // at.
        field_set(settings->posting_class, blank(row.posting_class, sizeof row.posting_class)
                                                ? std::string_view("D")
                                                : field_text(row.posting_class));
    }
    if (was_open < 0) {
        // CM_CLOSE puts the status of the close into errcode; the caller needs that of the read.
        const int status = errcode;
        cm_paytype_file(CM_CLOSE, 0);
        errcode = status;
    }
    return found ? 1 : 0;
}

// ---------------------------------------------------------------- letter terms

int oplttrm_read(const char* key_text, int lock, oplttrm_row* row, oplttrm_x* ext) {
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the order number padded to 10 characters and 3 more for the line. order_text
    // shorter than 13 is padded at its end, so the caller must already have padded the order
    // number inside it.
    std::snprintf(key, sizeof key, "%-13.13s", key_text ? key_text : "");
    if (using_da0417()) {
        // Takes the extension when the caller wants none. Without using_da0417 the extension is
        // not read at all and ext keeps what it held.
        oplttrm_x scratch{};
        FXMarkColumns(OPLTTRM_FILE, OPLTTRC_FILE);
        FileReadx(OPLTTRM_FILE, SLOT, oplttrm_handle, 'D', 1, key, lock, row, ext ? ext : &scratch, 0, sizeof *row,
                  sizeof(oplttrm_x));
    } else {
        ARead(oplttrm_handle, DBI_EQUAL, key, 1, lock, row, sizeof *row);
    }
    return errcode >= 0 ? 1 : 0;
}

int oplttrm_next(const char* order_text, int lock, oplttrm_row* row, oplttrm_x* ext) {
    char order[11];
    std::snprintf(order, sizeof order, "%-10.10s", order_text ? order_text : "");
    std::memcpy(row->order_number, order, sizeof row->order_number);
    int read;
    if (using_da0417()) {
        oplttrm_x scratch{};
        read = next_wrapping_x(OPLTTRM_FILE, oplttrm_handle, 0, row, ext ? ext : &scratch, sizeof *row,
                               sizeof(oplttrm_x));
    } else {
        read = next_wrapping(oplttrm_handle, 0, row, sizeof *row);
    }
    // 0 means a failed read, the end of the table or a row of another order. In the last case
    // errcode is not negative, which lets a caller tell it from the others.
    if (!read || std::memcmp(row->order_number, order, sizeof row->order_number) != 0) return 0;
    if (lock) {
        // The scan itself reads without a lock, because the row that ends it belongs to another
        // order and should not be held. Once the order matches, the row is locked by its own
        // 13-character key.
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, row, 13);
        ARead(oplttrm_handle, DBI_EQUAL, key, 1, lock, nullptr, 0);
        if (errcode < 0) return 0;
    }
    return 1;
}

int oplttrm_update(oplttrm_row* row, oplttrm_x* ext, char operation) {
    const bool extended = using_da0417() && ext;
    switch (operation) {
    case '1':
        if (extended) {
            FXMarkColumns(OPLTTRM_FILE, OPLTTRC_FILE);
            FileWritex(OPLTTRM_FILE, SLOT, oplttrm_handle, row, ext, 0, sizeof *row, sizeof(oplttrm_x));
        } else {
            AWrite(oplttrm_handle, row, sizeof *row, 0);
        }
        break;
    case '2': {
        // The stored row is found by the first 13 bytes of row, so these must be unchanged since
        // it was read. When it is missing, errcode stays negative and the result is 0.
        oplttrm_row stored{};
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, row, 13);
        ARead(oplttrm_handle, DBI_EQUAL, key, 1, 1, &stored, sizeof stored);
        if (errcode < 0) break;
        if (std::memcmp(&stored, row, sizeof stored) == 0) {
            // No rewrite follows on this path, so the lock taken by the read above is given back
            // here. errcode 0 then makes the result 1, as after a write.
            dbi_unlock(oplttrm_handle, 0);
            errcode = 0;
            break;
        }
        if (extended) {
            FXMarkColumns(OPLTTRM_FILE, OPLTTRC_FILE);
            FileRewritex(OPLTTRM_FILE, SLOT, oplttrm_handle, row, ext, key, sizeof *row, sizeof(oplttrm_x));
        } else {
            ARewrite(oplttrm_handle, row, sizeof *row, 0);
        }
        break;
    }
    case '3':
        // The choice goes by using_da0417 alone, not by ext, since the key is enough to erase. The
        // plain erase takes no key and acts on the handle's current row, so the caller must have
        // just read that row with a lock, as oplttrm_next does when lock is set.
        if (using_da0417()) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::memcpy(key, row, 13);
            FileErasex(OPLTTRM_FILE, SLOT, oplttrm_handle, key, 1);
        } else {
            AErase(oplttrm_handle);
        }
        break;
    default:
        errcode = DBI_ERROR;
        break;
    }
    return errcode >= 0 ? 1 : 0;
}

int oplttrm_delete_all(const char* order) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    for (;;) {
        ARead(oplttrm_handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
        oplttrm_row row{};
        oplttrm_x ext{};
        if (!oplttrm_next(key, 1, &row, &ext)) break;
        if (!oplttrm_update(&row, &ext, '3')) break;
    }
    return 0;
}

int oplttrm_rename(const char*, int) {
    errcode = DBI_ERROR;
    return 0;
}

int cm_ophead_read(const char* order, ophead_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    // A null row asks only whether the order exists; the scratch row then takes the contents.
    ophead_row scratch{};
    ARead(ophead_handle, DBI_EQUAL, key, 1, 0, row ? row : &scratch, sizeof(ophead_row));
    return errcode >= 0 ? 1 : 0;
}

// ---------------------------------------------------------------- choosers

namespace {

// The row filter of the terms chooser: the first line of each entry.
int first_line_only(const char* row) {
    const int at = using_da0417() ? 14 : 12;
    return std::memcmp(row + at, "001", 3) == 0 ? 1 : 0;
}

int terms_code_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%.*s", using_da0417() ? 14 : 12, row);
    return 0;
}

int type_ledger_column(char* out, size_t size, const char* row) {
    cmpaytyp_x x{};
    cmpaytyp_row copy{};
    // The engine reads the base row as well as the extension, so it is given a copy and the
    // browse's own row stays untouched.
    std::memcpy(&copy, row, sizeof copy);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", copy.pay_type);
    // This runs while the browse is showing rows. errcode is put back afterwards, so that a type
    // without an extension row does not pass for a failure of the browse.
    const int status = errcode;
    FXMarkColumns(CMPAYTYP_FILE, CMPTYPEX_FILE);
    const bool found = FileReadx(CMPAYTYP_FILE, 3, -1, 'D', 1, key, 0, &copy, &x, 0, sizeof copy, sizeof x) != 0;
    errcode = status;
    std::snprintf(out, size, "%.1s", found && x.ledger[0] ? x.ledger : " ");
    return 0;
}

int type_group_column(char* out, size_t size, const char* row) {
    cmpaytyp_x x{};
    cmpaytyp_row copy{};
    std::memcpy(&copy, row, sizeof copy);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", copy.pay_type);
    const int status = errcode;
    // Built as the ledger column is, but marking the columns of the second extension table, which
    // holds the payment group.
    FXMarkColumns(CMPAYTYP_FILE, CMPTYPEX2_FILE);
    const bool found = FileReadx(CMPAYTYP_FILE, 3, -1, 'D', 1, key, 0, &copy, &x, 0, sizeof copy, sizeof x) != 0;
    errcode = status;
    std::snprintf(out, size, "%.1s", found && x.payment_group[0] ? x.payment_group : " ");
    return 0;
}

}  // namespace

int cm_paymeth_choose(int handle, char* code) {
    const bool cm = using_da0417() != 0;
    // One buffer serves both layouts, so slpaym_row has to stay at least as long as cmpaycat_row.
    char row[sizeof(slpaym_row)] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, cm ? "%-4.4s" : "%-2.2s", code ? code : "");
    BrTitle(fmsg("choose_paymeth"));
    if (cm) {
        BrFormat(1, fmsg("paycat"), BR_TEXT, 4, 0, row + offsetof(cmpaycat_row, category));
        BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row + offsetof(cmpaycat_row, description));
    } else {
        BrFormat(1, fmsg("paymeth_code"), BR_TEXT, 2, 0, row + offsetof(slpaym_row, method));
        BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, row + offsetof(slpaym_row, description));
    }
    const int length = cm ? static_cast<int>(sizeof(cmpaycat_row)) : static_cast<int>(sizeof(slpaym_row));
    // Any key but F9 leaves code as it was. On F9 up to 5 bytes are written to it, so code may not
    // be null and needs room for the ending NUL.
    if (browse(2, handle, key, cm ? 4 : 2, 1, row, length) != KEY_F9) return 0;
    std::snprintf(code, 5, cm ? "%-4.4s" : "%-2.2s", row);
    return 1;
}

int cm_payterm_choose(int handle, char* category, char* terms_class, char* sales_type) {
    const bool cm = using_da0417() != 0;
    const int code_len = cm ? 14 : 12;
    const int cat_len = cm ? 4 : 2;
    char row[sizeof(cmpayt_row)] = {};
    char key[RECORD_KEY_MAX + 1] = {};
    // The browse starts from the values the caller holds now, joined in key order with the
    // category 4 or 2 characters wide.
    std::snprintf(key, sizeof key, cm ? "%-4.4s%-8.8s%-2.2s" : "%-2.2s%-8.8s%-2.2s", category, terms_class,
                  sales_type);
    BrTitle(fmsg("choose_payterm"));
    BrFormat(1, fmsg("pay_term"), BR_TEXT, code_len, 0, nullptr);
    brfmtfld(1, terms_code_column);
    const size_t desc_at = cm ? offsetof(cmpayt_row, description) : offsetof(slpayt_row, description);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row + desc_at);
    BrSelrec(first_line_only);
    const int length = cm ? static_cast<int>(sizeof(cmpayt_row)) : static_cast<int>(sizeof(slpayt_row));
    // The key is 3 longer than the code because the line number belongs to it: 17 characters, or
    // 15 in the shorter layout.
    if (browse(2, handle, key, code_len + 3, 1, row, length) != KEY_F9) return 0;
    // The chosen key is split back into its parts. With cat_len 4 the class starts at byte 4 and
    // the sales type at 12; with 2 they start at 2 and 10. The buffers need 5, 9 and 3 bytes.
    std::snprintf(category, 5, "%.*s", cat_len, row);
    std::snprintf(terms_class, 9, "%.8s", row + cat_len);
    std::snprintf(sales_type, 3, "%.2s", row + cat_len + 8);
    return 1;
}

int cm_paytype_browse(int handle, char* type, char* description) {
    cmpaytyp_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", type ? type : "");
    const bool groups = using_da0995() != 0;
    BrFormat(1, fmsg("pay_type"), BR_TEXT, 4, 0, row.pay_type);
    BrFormat(2, fmsg("description"), BR_TEXT, 20, 0, row.description);
    if (groups) {
        BrFormat(3, fmsg("ledger"), BR_TEXT, 1, 0, nullptr);
        brfmtfld(3, type_ledger_column);
        BrFormat(4, fmsg("payment_group"), BR_TEXT, 1, 0, nullptr);
        brfmtfld(4, type_group_column);
    }
    // The column count has to agree with the formats set above: 4 with the ledger and group
    // columns, otherwise 2.
    if (browse(groups ? 4 : 2, handle, key, 4, 1, &row, sizeof row) != KEY_F9) return 0;
    std::snprintf(type, 5, "%-4.4s", row.pay_type);
    std::snprintf(description, 21, "%20.20s", row.description);
    return 1;
}

// ---------------------------------------------------------------- checks

int cm_paytype_ledger_ok(const char* type, const char* ledger) {
    cmpaytyp_row row{};
    cmpaytyp_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s", type ? type : "");
    FXMarkColumns(CMPAYTYP_FILE, CMPTYPEX_FILE);
    // A type is refused only when it names another ledger. One that is not on file, or whose
    // ledger is blank, passes with -1: a type of ledger "P" asked about "S" gives 0, a blank one
    // gives -1 for both.
    if (!FileReadx(CMPAYTYP_FILE, 3, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return -1;
    const std::string_view own = rtrim(field_text(x.ledger));
    if (own.empty() || own == rtrim(ledger ? ledger : "")) return -1;
    return 0;
}

int cm_payterm_ledger_check(const char* ledger, const char* category, const char* terms_class,
                            const char* sales_type, int count) {
    const int h = FileOpen(CMPAYT_FILE, 3);
    if (h < 0) return -1;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-4.4s%-8.8s%-2.2s", category, terms_class, sales_type);
    // Places the handle ahead of the terms' first line; the key leaves out the line number.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The rows are not compared with the terms, so count must not exceed the number of lines they
    // have, or lines of the next terms are checked too. A line without a payment type is skipped
    // but still counted: with count 3 and a blank second line, the first and third are checked.
    for (int i = 0; i < count; ++i) {
        cmpayt_row row{};
        char next[RECORD_KEY_MAX + 1] = {};
        if (ARead(h, DBI_NEXT, next, 1, 0, &row, sizeof row) < 0) break;
        if (blank(row.payment_type, sizeof row.payment_type)) continue;
        if (!cm_paytype_ledger_ok(row.payment_type, ledger)) {
            fpopmsg("invalid_term_ledger", ledger ? ledger : "");
            return 0;
        }
    }
    return -1;
}

int cm_paycat_flagged(char* category, const char* account, const char* ledger_code) {
    // A category found here stays in the caller's buffer, which needs 5 bytes. Any ledger code but
    // "AR", a null one included, looks for a supplier; when no row is found the category stays
    // blank.
    if (blank(category, 4)) {
        // A letters category is 4 characters ("BE01"): the customer's
        // extension holds it with its NUL, the supplier's row may fill its
        // 4 bytes with it. It is taken whole, or it is not found on file.
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", account ? account : "");
        if (rtrim(ledger_code ? ledger_code : "") == "AR") {
            slcust_row row{};
            slcust_x x{};
            FXMarkColumns(SLCUST_FILE, -1);
            if (FileReadx(SLCUST_FILE, 3, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x))
                std::snprintf(category, 5, "%.4s", x.payment_category);
        } else {
            plsupp_row row{};
            if (FileRead(PLSUPP_FILE, 3, 'D', 1, key, 0, &row, 0))
                std::snprintf(category, 5, "%.4s", row.payment_category);
        }
    }
    // The table is opened and closed here only if it was closed before, and errcode keeps the
    // status of the read.
    const int was_open = paycat_handle;
    if (was_open < 0) cm_paycat_file(CM_OPEN, 0);
    cmpaycat_row row{};
    const bool found = paycat_handle >= 0 && cm_paycat_read(category, 0, &row);
    if (was_open < 0) {
        const int status = errcode;
        cm_paycat_file(CM_CLOSE, 0);
        errcode = status;
    }
    return found && rtrim(field_text(row.uses_terms)) == "Y" ? -1 : 0;
}

int cm_installed() { return syskey_yes("CM_INSTAL", "00") ? -1 : 0; }

std::string cm_supplier_paytype(const char* supplier) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", supplier ? supplier : "");
    plsupp_row row{};
    if (!FileRead(PLSUPP_FILE, 3, 'D', 1, key, 0, &row, 0)) return "";
    // The supplier's pay_type is used as a payment group here, not as a type; the type is the
    // group's default, found below.
    const std::string group(rtrim(field_text(row.pay_type)));
    const int h = FileOpen(CMPTYPEX2_FILE, 3);
    if (h < 0) return "";
    char gkey[RECORD_KEY_MAX + 1] = {};
    std::snprintf(gkey, sizeof gkey, "%s", group.c_str());
    // Key 2 runs by payment group, so this read puts the scan at the start of the group.
    ARead(h, DBI_EQUAL, gkey, 2, 0, nullptr, 0);
    for (;;) {
        cmptypex2_row ext{};
        char next[RECORD_KEY_MAX + 1] = {};
        if (ARead(h, DBI_NEXT, next, 2, 0, &ext, sizeof ext) < 0) break;
        // Rows of a group lie together along this key, so the first row of another group ends the
        // search. If T1 and T2 share the group and T2 alone has 'y' in group_default, the result
        // is "T2"; with no such row it is empty.
        if (rtrim(field_text(ext.payment_group)) != group) break;
        if (ext.group_default[0] == 'y') return std::string(rtrim(field_text(ext.base_key)));
    }
    return "";
}
