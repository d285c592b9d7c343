/*
 * Stores each 2459-byte page as a header row and a detail row, and puts the two together again on
 * reading. Splitting and joining walk the same list of pieces, so a change to that list moves both
 * directions at once, but rows already stored keep their old places. Callers open a slot, read,
 * then rewrite: the read notes per slot whether the detail was absent, and the rewrite uses that
 * note to choose between adding and changing the detail row.
 */
#include "common/works/subcontract_audit/subcontract_audit.h"

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"

namespace {

// The last piece ends at byte 2457, so byte 2458 is not stored and comes back as 0.
constexpr int PAGE = 2459;

// A piece of the page kept in the detail row: its place there, its width
// and its place in the page.
struct detail_piece {
    int detail;
    int width;
    int page;
};

// The detail row's pieces in their order.
template <class Fn>
void each_piece(Fn fn) {
    // The page's key with the byte after it, repeated here so that the detail row can be found by
    // the same key.
    fn(detail_piece{0, 11, 0});
    // Pieces are 10 wide in steps of 11: page bytes 1902 to 1911 go to detail 12 to 21, and byte
    // 1912 is skipped. Such gap bytes are 0 after a split or a join, whatever the page held there.
    for (int i = 0; i < 10; ++i) fn(detail_piece{12 + 11 * i, 10, 1902 + 11 * i});
    fn(detail_piece{122, 1, 2012});
    fn(detail_piece{124, 10, 2014});
    for (int i = 0; i < 3; ++i) fn(detail_piece{135 + 11 * i, 10, 2025 + 11 * i});
    fn(detail_piece{168, 60, 2058});
    fn(detail_piece{229, 60, 2119});
    fn(detail_piece{290, 4, 2180});
    // Follows the 4-byte piece directly, without a gap byte, in both the row and the page.
    fn(detail_piece{294, 8, 2184});
    fn(detail_piece{302, 10, 2192});
    fn(detail_piece{313, 10, 2203});
    for (int i = 0; i < 6; ++i) fn(detail_piece{324 + 33 * i, 32, 2214 + 33 * i});
    for (int i = 0; i < 4; ++i) fn(detail_piece{522 + 11 * i, 10, 2412 + 11 * i});
    fn(detail_piece{566, 2, 2456});
}

// Ten characters from here end at 578, leaving the row's last byte 0.
constexpr int EXTRA_AT = 569;

// Whether the detail of a slot's last read was missing.
bool detail_missing[5] = {};

bool slot_ok(int slot) { return slot >= 0 && slot < 5; }

}  // namespace

void sc_audit_split(const char* page, const char* extra, char* header, char* detail) {
    std::memset(header, 0, SC_AUDIT_HEADER_ROW);
    std::memset(detail, 0, SC_AUDIT_DETAIL_ROW);
    std::memcpy(header, page, SC_AUDIT_HEADER_ROW);
    each_piece([&](const detail_piece& p) { std::memcpy(detail + p.detail, page + p.page, p.width); });
    // A shorter value is padded with the zeros set above, so "KEPT" is stored as 4 characters and
    // 6 NULs; a longer one is cut at 10.
    if (extra) std::memcpy(detail + EXTRA_AT, extra, strnlen(extra, SC_AUDIT_EXTRA));
}

void sc_audit_join(const char* header, const char* detail, char* page, char* extra) {
    std::memset(page, 0, PAGE);
    std::memcpy(page, header, SC_AUDIT_HEADER_ROW);
    each_piece([&](const detail_piece& p) {
        // Copying it would wipe the key whenever the detail is missing, since that row is then all
        // zeros.
        if (p.page == 0) return;  // the key is the header's
        std::memcpy(page + p.page, detail + p.detail, p.width);
    });
    if (extra) {
        std::memcpy(extra, detail + EXTRA_AT, SC_AUDIT_EXTRA);
        // A value of the full 10 characters is stored without a NUL.
        extra[SC_AUDIT_EXTRA] = '\0';
    }
}

int sc_audit_open(int slot, int mode, int plain) {
    if (plain) {
        const int h = FileOpen(SC_AUDIT_FILE_HEADER, slot);
        const int d = FileOpen(SC_AUDIT_FILE_DETAIL, slot);
        return h >= 0 && d >= 0 ? 0 : -1;
    }
    if (FileOpenx(SC_AUDIT_FILE_HEADER, slot, mode) < 0) return -1;
    if (FileOpenx(SC_AUDIT_FILE_DETAIL, slot, mode) < 0) return -1;
    return 0;
}

// Both closes run before the results are combined, so a failure on the detail does not leave the
// header unclosed.
bool sc_audit_close(int slot) {
    const int d = FileClosex(SC_AUDIT_FILE_DETAIL, slot);
    const int h = FileClosex(SC_AUDIT_FILE_HEADER, slot);
    return d >= 0 && h >= 0;
}

// Mode and key number steer the header only. When the header read fails, page, extra and the
// slot's note stay as they were.
int sc_audit_read(int slot, char mode, int keyno, char* key, int lock, char* page, char* extra) {
    char header[SC_AUDIT_HEADER_ROW] = {};
    char detail[SC_AUDIT_DETAIL_ROW] = {};
    if (!FileRead(SC_AUDIT_FILE_HEADER, slot, mode, keyno, key, lock, header, 0)) return 0;
    char detail_key[RECORD_KEY_MAX + 1] = {};
    // Taken from the header row just read, not from the caller's key, because a mode such as 'N'
    // can land on a different row.
    std::memcpy(detail_key, header, 10);
    const bool found = FileRead(SC_AUDIT_FILE_DETAIL, slot, 'D', 1, detail_key, lock, detail, 0);
    if (slot_ok(slot)) detail_missing[slot] = !found;
    if (!found) {
        std::memset(detail, 0, sizeof detail);
        // The page still counts as read, so the failed detail read must not leave its status
        // behind for the caller.
        errcode = 0;
    }
    sc_audit_join(header, detail, page, extra);
    return -1;
}

// Moves the header table alone; the slot's note still describes the last sc_audit_read.
int sc_audit_findkey(int slot, char mode, int keyno, char* key) {
    return FileFindKey(SC_AUDIT_FILE_HEADER, slot, mode, keyno, key);
}

bool sc_audit_write(const char* page, const char* extra, int slot, int flag) {
    char header[SC_AUDIT_HEADER_ROW];
    char detail[SC_AUDIT_DETAIL_ROW];
    sc_audit_split(page, extra, header, detail);
    if (!FileWrite(SC_AUDIT_FILE_HEADER, slot, header, flag)) return false;
    return FileWrite(SC_AUDIT_FILE_DETAIL, slot, detail, flag);
}

bool sc_audit_rewrite(const char* page, const char* extra, int slot) {
    char header[SC_AUDIT_HEADER_ROW];
    char detail[SC_AUDIT_DETAIL_ROW];
    sc_audit_split(page, extra, header, detail);
    if (!FileRewrite(SC_AUDIT_FILE_HEADER, slot, header)) return false;
    if (slot_ok(slot) && detail_missing[slot]) {
        if (!FileWrite(SC_AUDIT_FILE_DETAIL, slot, detail, 0)) return false;
        // Cleared only after the row is written, so that a second rewrite changes the row and does
        // not add it again.
        detail_missing[slot] = false;
        return true;
    }
    // The detail is read with its lock just before it is changed; one
    // gone since the last read is written new.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, detail, 10);
    // Receives the stored row only to be discarded; reading into detail would overwrite the new
    // values.
    char scratch[SC_AUDIT_DETAIL_ROW];
    if (!FileRead(SC_AUDIT_FILE_DETAIL, slot, 'D', 1, key, 1, scratch, 0))
        return FileWrite(SC_AUDIT_FILE_DETAIL, slot, detail, 0);
    return FileRewrite(SC_AUDIT_FILE_DETAIL, slot, detail);
}

void sc_audit_unlock(int slot) { FileUnlock(SC_AUDIT_FILE_HEADER, slot); }

void sc_audit_drop() {
    for (const char* table : {"scaudh.m", "scauds.m"}) {
        std::string path = syskey_get("SCFILESDD", "00");
        while (!path.empty() && path.back() == ' ') path.pop_back();
        // Trailing blanks have to be gone before this test, or a value ending in "/ " would get a
        // second slash. An empty value leaves the bare table name.
        if (!path.empty() && path.back() != '/') path += '/';
        path += table;
        dbi_drop(path.c_str(), 1, 0);
    }
}
