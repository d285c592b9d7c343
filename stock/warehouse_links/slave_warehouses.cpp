// Master and slave warehouse links.
#include "stock/warehouse_links/slave_warehouses.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/stock_warehouse_links.h"

namespace {

constexpr int WAREHOUSE_FILE = 15;

// Brings a code from a caller, a screen field or a row to one form: at most two characters, no
// trailing blanks, null as an empty text. Codes are compared in this form, so "W " and "W" count
// as the same warehouse.
std::string wh_text(const char* warehouse) {
    return std::string(rtrim(field_text(warehouse ? warehouse : "", 2)));
}

// Pads the code back to the two characters of the key, so "W" is looked up as "W ". The size of
// key is not passed: it must have RECORD_KEY_MAX + 1 bytes.
void wh_key(char* key, const char* warehouse) {
    std::snprintf(key, RECORD_KEY_MAX + 1, "%-2.2s", wh_text(warehouse).c_str());
}

// True when the master updates by the flag ("N" in either case: it does
// not).
bool updates(const char* flag) { return std::toupper(static_cast<unsigned char>(flag[0])) != 'N'; }

// Reads the link of slave with lock into row (slot 2), asking the clerk
// with message while another user holds it. The read's status.
int read_link_locked(const std::string& slave, stslave_row& row, const char* message) {
    row_lock_policy policy;
    policy.popup = message;
    // This points into slave's own text, so slave must stay unchanged until the wait returns.
    policy.popup_text = slave.c_str();
    policy.give_up = [&] { runlog_write(fmsg(message, slave)); };
    return wait_for_row_lock(
        [&] {
            // The key is built inside the attempt, so a retry starts from the slave's code
            // whatever the read before it left in the buffer.
            char key[RECORD_KEY_MAX + 1];
            wh_key(key, slave.c_str());
            FileRead(SLAVE_LINK_FILE, 2, 'D', 1, key, 1, &row, 0);
            return errcode;
        },
        policy);
}

// Erases the link read with lock in slot 2; false after the pop-up.
bool erase_link(const std::string& slave) {
    const bool erased = FileErase(SLAVE_LINK_FILE, 2) != 0;
    // The status is kept before the unlock and the pop-up, which may set errcode themselves, and
    // put back at the end for the caller.
    const int status = errcode;
    // The lock goes whether or not the erasure worked, and before the pop-up, so the row is not
    // held while the clerk reads the message.
    FileUnlock(SLAVE_LINK_FILE, 2);
    if (!erased) fpopmsg("slave_erase_failed", slave, status);
    errcode = status;
    return erased;
}

}  // namespace

int slave_wh_warn(const char* warehouse, int type) {
    char key[RECORD_KEY_MAX + 1];
    wh_key(key, warehouse);
    stslave_row row;
    // Without a link the type is not looked at: type 9 gives 0 for an unlinked warehouse but -1
    // for a linked one.
    if (!FileRead(SLAVE_LINK_FILE, 1, 'D', 1, key, 0, &row, 0)) return 0;
    const std::string master = wh_text(row.master);
    int warning = 0;
    switch (type) {
        case 1: warning = updates(row.stock_update) ? 1 : 0; break;
        case 2: warning = updates(row.bom_update) ? 2 : 0; break;
        case 3: warning = updates(row.route_update) ? 3 : 0; break;
        case 4: warning = 1; break;
        default: return -1;
    }
    if (warning) fpopmsg("warn_slave", master);
    return warning;
}

int slave_wh_is_master(const char* warehouse) {
    char key[RECORD_KEY_MAX + 1];
    wh_key(key, warehouse);
    stslave_row row;
    // Key 2 of the link table is the master's code. Several links may match; that one is found is
    // enough, and its contents are not used.
    return FileRead(SLAVE_LINK_FILE, 1, 'D', 2, key, 0, &row, 0) ? 1 : 0;
}

int slave_wh_exists(const char* warehouse) {
    char key[RECORD_KEY_MAX + 1];
    wh_key(key, warehouse);
    return FileFindKey(WAREHOUSE_FILE, 1, 'D', 1, key) ? 1 : 0;
}

const char* slave_wh_desc(const char* warehouse) {
    static char description[21];
    char key[RECORD_KEY_MAX + 1];
    wh_key(key, warehouse);
    stkwh_row row;
    const bool found = FileRead(WAREHOUSE_FILE, 1, 'D', 1, key, 0, &row, 0) != 0;
    std::snprintf(description, sizeof description, "%-20.20s",
                  found ? std::string(field_text(row.description)).c_str() : "");
    return description;
}

// Either browse may run, so field must hold the larger result: 15 bytes for a link row, against 3
// for a warehouse code.
int slave_wh_lookup(char* field) {
    // The answers for the two entries start at 2: 2 is the first text, 3 the second. Another
    // answer leaves field as it was.
    switch (pcselbrw({"standard_wh", "slave_wh"})) {
        case 2: return slave_wh_browse_std(field);
        case 3: return slave_wh_browse(field);
        default: return 0;
    }
}

int slave_wh_browse_std(char* field) {
    stkwh_row row;
    std::memset(&row, 0, sizeof row);
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string start = wh_text(field);
    // At most two bytes go into a zeroed buffer, so the key stays terminated; an empty field
    // starts the browse with an empty key.
    std::memcpy(key, start.data(), start.size());
    BrTitle(fmsg("standard_wh"));
    // The columns point into row, the same buffer that browse is given below, so row must live
    // until browse returns.
    BrFormat(1, fmsg("warehouse"), BR_TEXT, 3, 0, row.warehouse);
    BrFormat(2, fmsg("desc"), BR_TEXT, 21, 0, row.description);
    if (browse(2, FileOpen(WAREHOUSE_FILE, 1), key, 2, 1, &row, sizeof row) != KEY_F9) return 0;
    std::snprintf(field, 3, "%s", wh_text(row.warehouse).c_str());
    return 1;
}

int slave_wh_browse(char* field) {
    stslave_row row;
    std::memset(&row, 0, sizeof row);
    char key[RECORD_KEY_MAX + 1] = {};
    const std::string start = wh_text(field);
    std::memcpy(key, start.data(), start.size());
    BrTitle(fmsg("slave_links"));
    BrFormat(1, fmsg("slave_wh"), BR_TEXT, 3, 0, row.slave);
    BrFormat(2, fmsg("master_wh"), BR_TEXT, 3, 0, row.master);
    BrFormat(3, fmsg("stock_update"), BR_TEXT, 1, 0, row.stock_update);
    BrFormat(4, fmsg("bom_update"), BR_TEXT, 1, 0, row.bom_update);
    BrFormat(5, fmsg("route_update"), BR_TEXT, 1, 0, row.route_update);
    if (browse(5, FileOpen(SLAVE_LINK_FILE, 2), key, 2, 1, &row, sizeof row) != KEY_F9) return 0;
    // The whole link row is handed over, not just a code, so that the caller can read field as a
    // stslave_row. The NUL goes behind it at byte 14.
    std::memcpy(field, &row, sizeof row);
    field[sizeof row] = '\0';
    return 1;
}

int slave_wh_unlink(const char* warehouse) {
    const std::string wh = wh_text(warehouse);
    stslave_row row;
    // A negative status passes over this step: a warehouse that is a master but no slave has no
    // link of its own.
    if (read_link_locked(wh, row, "slave_locked_retry") >= 0) {
        if (!erase_link(wh) || !slave_wh_fields_erase(wh.c_str())) return 0;
    }
    // Each slave once: a link that cannot be taken away ends the walk.
    std::set<std::string> done;
    // Each pass looks up the first link of the master afresh, since the pass before erased the one
    // it found. With S4 and S5 under W1, the passes erase S4, then S5, and the third finds none
    // and returns 1.
    for (;;) {
        char key[RECORD_KEY_MAX + 1];
        wh_key(key, wh.c_str());
        if (!FileRead(SLAVE_LINK_FILE, 2, 'D', 2, key, 0, &row, 0)) return 1;
        const std::string slave = wh_text(row.slave);
        // A slave met a second time means that its link is still there; going on would repeat the
        // same pass without end.
        if (!done.insert(slave).second) return 0;
        if (read_link_locked(slave, row, "master_locked_retry") < 0) continue;  // gone meanwhile
        // The link was found without a lock, so another user may have given the slave a new master
        // before the lock was taken. Such a link is no longer this warehouse's to erase and is
        // released.
        if (wh_text(row.master) != wh) {
            FileUnlock(SLAVE_LINK_FILE, 2);
            continue;
        }
        if (!erase_link(slave) || !slave_wh_fields_erase(slave.c_str())) return 0;
    }
}

int slave_wh_fields_erase(const char* warehouse) {
    const std::string wh = wh_text(warehouse);
    row_lock_policy policy;
    // No pop-up is set, unlike for links: the clerk is not asked, and giving up leaves a line in
    // the run log.
    policy.give_up = [&] { runlog_write(fmsg("slave_fields_locked", wh)); };
    for (;;) {
        // The warehouse's first row, from the start each time, then read
        // again with lock: a row of another warehouse is never waited for.
        char key[RECORD_KEY_MAX + 1];
        // The code and 22 blanks make the lowest key that a row of this warehouse can have with a
        // printable field name.
        std::snprintf(key, sizeof key, "%-2.2s%-22.22s", wh.c_str(), "");
        char row[28];
        bool found = FileRead(SLAVE_FIELD_FILE, 2, 'D', 1, key, 0, row, 0) != 0;
        // The exact read hits a row with a blank name; otherwise the next row in key order is the
        // warehouse's first, if it has one left.
        if (!found) found = FileRead(SLAVE_FIELD_FILE, 2, 'N', 1, key, 0, row, 0) != 0;
        // This is the way out on success: the table's end or a row of another warehouse shows that
        // none is left.
        if (!found || wh_text(row) != wh) return 1;
        std::snprintf(key, sizeof key, "%.2s%s", row, std::string(field_text(row + 2, 23)).c_str());
        // The row is waited for in line while another user holds it (about
        // a minute), then read with its lock through its table.
        if (wait_for_row_lock(FileOpen(SLAVE_FIELD_FILE, 2), DBI_EQUAL, key, 1, nullptr, 0, policy) == LOCKED) return 0;
        if (errcode >= 0) FileRead(SLAVE_FIELD_FILE, 2, 'D', 1, key, 1, row, 0);
        // errcode comes from the wait or, when that found the row, from the locked read. Either
        // may find the row erased by someone else, which is no failure here.
        if (errcode == MISSING) continue;  // gone meanwhile
        if (errcode < 0 || !FileErase(SLAVE_FIELD_FILE, 2)) {
            const int status = errcode;
            FileUnlock(SLAVE_FIELD_FILE, 2);
            fpopmsg("slave_erase_failed", wh, status);
            errcode = status;
            return 0;
        }
    }
}
