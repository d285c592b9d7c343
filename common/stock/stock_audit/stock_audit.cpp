/*
 * Gives callers one page of 2459 bytes whether it is stored as one row or as two. Opening and
 * accessing a page each ask split_form again, so a handle has to be used under the form it was
 * opened in. st_audit_write checks the type and passes the call to whole_page or split_page; the
 * latter works on the header first and goes on to the detail only when that succeeded. Outcomes
 * travel through the global errcode, which both return, so the last table call decides the status.
 * st_audit_convert creates the split tables and then sets the key that switches the form.
 */
#include "common/stock/stock_audit/stock_audit.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/extensions/stock_services.h"

namespace {

// The extension calls take this catalogue number besides the handle, so number and handle must
// belong to the same form.
constexpr int AUDIT_FILE = 64;          // stkaud.m
constexpr int AUDIT_HEAD_FILE = 648;    // stkaudh.m
constexpr int AUDIT_DETAIL_FILE = 649;  // stkauds.m
constexpr int AUDIT_TIME_EXT = 518;     // stkaudt.m
constexpr int DETAIL_SLOT = 2;

constexpr int HEAD_LENGTH = 1902;
constexpr int DETAIL_KEY = 12;
constexpr int DETAIL_BODY = ST_AUDIT_ROW - HEAD_LENGTH;  // 557
constexpr int DETAIL_LENGTH = DETAIL_KEY + DETAIL_BODY;  // 569

using detail_row = std::array<char, DETAIL_LENGTH>;

bool split_form() { return st_audit_converted() != 0; }

// The detail of a page: its key text up to the NUL, zero-filled, then the
// page's last 557 bytes.
detail_row detail_of(const char* row) {
    // Starting from zeros matters because the key copy stops at the text's end: "GRN0010001" fills
    // bytes 0 to 9 and leaves 10 and 11 zero. Page byte 2000 lands in detail byte 2000 - 1902 + 12
    // = 110.
    detail_row d{};
    const size_t n = strnlen(row, ST_AUDIT_KEY);
    std::memcpy(d.data(), row, n);
    std::memcpy(d.data() + DETAIL_KEY, row + HEAD_LENGTH, DETAIL_BODY);
    return d;
}

int detail_handle() { return FileOpen(AUDIT_DETAIL_FILE, DETAIL_SLOT); }

// Reads the detail of the header in head (without lock) and, when both
// are there, joins them into row. The status of the detail read.
int join_detail(const char* head, char* row) {
    // The extra byte keeps the key NUL-terminated when all 10 characters are in use.
    char key[ST_AUDIT_KEY + 1] = {};
    std::memcpy(key, head, ST_AUDIT_KEY);
    detail_row d{};
    if (ARead(detail_handle(), DBI_EQUAL, key, 1, 0, d.data(), DETAIL_LENGTH) < 0) return errcode;
    std::memcpy(row, head, HEAD_LENGTH);
    std::memcpy(row + HEAD_LENGTH, d.data() + DETAIL_KEY, DETAIL_BODY);
    return errcode;
}

// Writes or rewrites the page's detail right after its header.
int put_detail(const char* row, bool rewrite) {
    const detail_row d = detail_of(row);
    const int h = detail_handle();
    if (!rewrite) return AWrite(h, d.data(), DETAIL_LENGTH, 0);
    char key[ST_AUDIT_KEY + 1] = {};
    // ARewrite takes no key, so the read with lock 1 has to pick the row first; it wants no data,
    // hence the null buffer of length 0.
    std::memcpy(key, d.data(), ST_AUDIT_KEY);
    // A header whose detail is missing gets it back.
    if (ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) == MISSING) return AWrite(h, d.data(), DETAIL_LENGTH, 0);
    if (errcode < 0) return errcode;
    return ARewrite(h, d.data(), DETAIL_LENGTH, 0);
}

int erase_detail(const char* key_text) {
    char key[ST_AUDIT_KEY + 1] = {};
    std::memcpy(key, key_text, strnlen(key_text, ST_AUDIT_KEY));
    const int h = detail_handle();
    // AErase works on the row this read finds. When there is none, its status goes back to the
    // caller although the header has been erased by then.
    if (ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0) return errcode;
    return AErase(h);
}

// The older form: one access of the whole page.
int whole_page(int type, int handle, char* key, int lock, char* row, void* x) {
    // No default case: st_audit_write lets only types 1 to 10 through. The results of the calls
    // are dropped because errcode holds the outcome.
    switch (type) {
        case ST_AUDIT_WRITE_X:
            FXMarkColumns(AUDIT_FILE, -1);
            writex(AUDIT_FILE, handle, row, x, 0, ST_AUDIT_ROW, ST_AUDIT_X);
            break;
        case ST_AUDIT_WRITE: AWrite(handle, row, ST_AUDIT_ROW, 0); break;
        case ST_AUDIT_READ_X:
        case ST_AUDIT_NEXT_X:
        case ST_AUDIT_PREVIOUS_X: {
            const char mode = type == ST_AUDIT_READ_X ? 'D' : type == ST_AUDIT_NEXT_X ? 'N' : 'P';
            FXMarkColumns(AUDIT_FILE, -1);
            readx(AUDIT_FILE, handle, mode, 1, key, lock, row, x, 0, ST_AUDIT_ROW, ST_AUDIT_X);
            break;
        }
        case ST_AUDIT_READ: ARead(handle, DBI_EQUAL, key, 1, lock, row, ST_AUDIT_ROW); break;
        case ST_AUDIT_NEXT: ARead(handle, DBI_NEXT, key, 1, lock, row, ST_AUDIT_ROW); break;
        case ST_AUDIT_REWRITE: ARewrite(handle, row, ST_AUDIT_ROW, 0); break;
        case ST_AUDIT_REWRITE_X:
            FXMarkColumns(AUDIT_FILE, -1);
            rewritex(AUDIT_FILE, handle, row, x, nullptr, ST_AUDIT_ROW, ST_AUDIT_X);
            break;
        case ST_AUDIT_ERASE_X:
            FXMarkColumns(AUDIT_FILE, AUDIT_TIME_EXT);
            FileErasex(AUDIT_FILE, 0, handle, row, 1);
            break;
    }
    return errcode;
}

// The split form: the header through the handle, the detail after it.
int split_page(int type, int handle, char* key, int lock, char* row, void* x) {
    // Header reads land here and not in row, so that row changes only once the detail has been
    // found too. key and x go straight to the header read and may already have changed when the
    // detail fails.
    std::array<char, HEAD_LENGTH> head{};
    switch (type) {
        case ST_AUDIT_WRITE_X:
            FXMarkColumns(AUDIT_HEAD_FILE, -1);
            // The extension calls count as done when they return nonzero, the plain ones at 0 or
            // more. Testing a plain status for truth would let a negative one through to the
            // detail.
            if (writex(AUDIT_HEAD_FILE, handle, row, x, 0, HEAD_LENGTH, ST_AUDIT_X)) put_detail(row, false);
            break;
        case ST_AUDIT_WRITE:
            if (AWrite(handle, row, HEAD_LENGTH, 0) >= 0) put_detail(row, false);
            break;
        case ST_AUDIT_READ_X:
        case ST_AUDIT_NEXT_X:
        case ST_AUDIT_PREVIOUS_X: {
            const char mode = type == ST_AUDIT_READ_X ? 'D' : type == ST_AUDIT_NEXT_X ? 'N' : 'P';
            FXMarkColumns(AUDIT_HEAD_FILE, -1);
            if (readx(AUDIT_HEAD_FILE, handle, mode, 1, key, lock, head.data(), x, 0, HEAD_LENGTH, ST_AUDIT_X))
                join_detail(head.data(), row);
            break;
        }
        case ST_AUDIT_READ:
        case ST_AUDIT_NEXT:
            if (ARead(handle, type == ST_AUDIT_READ ? DBI_EQUAL : DBI_NEXT, key, 1, lock, head.data(), HEAD_LENGTH) >= 0)
                join_detail(head.data(), row);
            break;
        case ST_AUDIT_REWRITE:
            if (ARewrite(handle, row, HEAD_LENGTH, 0) >= 0) put_detail(row, true);
            break;
        case ST_AUDIT_REWRITE_X:
            FXMarkColumns(AUDIT_HEAD_FILE, -1);
            if (rewritex(AUDIT_HEAD_FILE, handle, row, x, nullptr, HEAD_LENGTH, ST_AUDIT_X)) put_detail(row, true);
            break;
        case ST_AUDIT_ERASE_X:
            FXMarkColumns(AUDIT_HEAD_FILE, AUDIT_TIME_EXT);
            // The detail's key is taken from row, so for an erase row must hold the page's key;
            // the key argument is not used.
            if (FileErasex(AUDIT_HEAD_FILE, 0, handle, row, 1)) erase_detail(row);
            break;
    }
    return errcode;
}

std::string in_directory(const char* directory, const char* name) {
    char path[256] = {};
    // A null directory counts as empty, and one longer than 255 characters is cut.
    std::snprintf(path, sizeof path, "%s", directory ? directory : "");
    PathEndSlash(path);
    return std::string(path) + name;
}

}  // namespace

int st_audit_open(const char* directory, int mode) {
    const std::string path = in_directory(directory, split_form() ? "stkaudhm" : "stkaudm");
    // Starts negative so that an open that sets no handle still returns a failure.
    int handle = -1;
    AOpen(path.c_str(), nullptr, mode == 2 ? 0 : 1, &handle, mode == 2 ? 0 : 1, 0);
    return handle;
}

int st_audit_write(int type, int handle, char* key, int lock, char* row, void* x) {
    if (type < ST_AUDIT_WRITE_X || type > ST_AUDIT_ERASE_X) aborterr(fmsg("invalid_audit_type", type));
    return split_form() ? split_page(type, handle, key, lock, row, x) : whole_page(type, handle, key, lock, row, x);
}

int st_audit_convert(const char* directory) {
    const std::string head = in_directory(directory, "stkaudh.m");
    const std::string detail = in_directory(directory, "stkauds.m");
    // Both tables are created before the key is written; the other order could send pages to
    // tables that are not there yet.
    int status = dbi_gencreate(head.c_str(), "st_audit_trail_h", 0, HEAD_LENGTH, 0, 1, {{0, ST_AUDIT_KEY}});
    // DUPLICATE is accepted so that a conversion that stopped halfway can be run again.
    if (status < 0 && status != DUPLICATE) return errcode = status;
    status = dbi_gencreate(detail.c_str(), "st_audit_trail_s", 0, DETAIL_LENGTH, 0, 1, {{0, ST_AUDIT_KEY}});
    if (status < 0 && status != DUPLICATE) return errcode = status;

    const int sysdir = FileOpen(0, 2);
    sysdir_rec row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", "STAUDITNT");
    const bool found = ARead(sysdir, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0;
    if (!found && errcode != MISSING) return errcode;
    // Clears what the read brought in, so a rewritten row carries nothing over from the old one.
    std::memset(&row, 0, sizeof row);
    std::snprintf(row.key, sizeof row.key, "%s", "STAUDITNT");
    // Blank-padded to the full width: 9 characters of CONVERTED and 21 blanks.
    std::snprintf(row.value, sizeof row.value, "%-30.30s", "CONVERTED");
    std::snprintf(row.descr, sizeof row.descr, "%-50.50s", fmsg("audit_key_desc").c_str());
    status = found ? ARewrite(sysdir, &row, sizeof row, 0) : AWrite(sysdir, &row, sizeof row, 0);
    dbi_unlock(sysdir, 0);
    // Set after the unlock, so that errcode tells the outcome of the write whatever the unlock
    // left there.
    errcode = status;
    return status < 0 ? status : 0;
}
