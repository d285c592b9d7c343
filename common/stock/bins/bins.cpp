// Bins: the check of an entered bin, the zone check, the status change
// after a movement, the browses, and the row helpers of the unit.
#include "common/stock/bins/bins.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/bins/bin_rows.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/ou_feed.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "tables/ou_feed.h"

namespace {

constexpr int ROW = static_cast<int>(sizeof(stkbin_row));
constexpr int ZONE_SLOT = 2;
constexpr int OU_SLOT = 2;
constexpr const char* ZONE_TYPE = "074";

// The fields take 13, 17, 23 and 7 bytes with their NULs, at offsets 0, 14, 32 and 56, and a spare
// byte after each makes 64. The struct goes to the table as raw bytes, so a changed width no
// longer matches the rows on file.
struct zone_row {
    char bin_key[13];
    char spare_13;
    char priority_key[17];
    char spare_31;
    char zone_key[23];
    char spare_55;
    char zone[7];
    char spare_63;
};
static_assert(sizeof(zone_row) == 64);

// A null zone fills in the bin key alone, enough for a lookup or a new row. An empty zone still
// builds both long keys, with blanks in its place. Warehouse W1, bin Z7, a blank priority and zone
// Z1 give the zone key W1, Z1 in six characters, four blanks and Z7 in ten.
void zone_row_fill(zone_row& z, const stkbin_row& row, const char* zone) {
    std::memset(&z, 0, sizeof z);
    const std::string bin = bin_row_number(row);
    bin_row_key(z.bin_key, row.warehouse, bin.c_str());
    if (!zone) return;
    const std::string priority(rtrim(field_text(row.priority)));
    std::snprintf(z.priority_key, sizeof z.priority_key, "%-2.2s%-4.4s%-10.10s", std::string(row.warehouse, 2).c_str(),
                  priority.c_str(), bin.c_str());
    std::snprintf(z.zone_key, sizeof z.zone_key, "%-2.2s%-6.6s%-4.4s%-10.10s", std::string(row.warehouse, 2).c_str(),
                  zone, priority.c_str(), bin.c_str());
    std::snprintf(z.zone, sizeof z.zone, "%-6.6s", zone);
}

// ---------------------------------------------------------------- browses

// The browse's warehouse and table while it runs.
struct browse_state {
    char warehouse[3] = {};
    int handle = -1;
};
// The browse callbacks get no context of their own, so bin_browse leaves the warehouse and the
// handle here before it starts the browse. One instance serves the whole process, so one browse
// can use it at a time.
browse_state& browsing() {
    static browse_state b;
    return b;
}

// Row filter for the orders by status and by alpha code. It compares the first two bytes of the
// raw row, so it depends on the warehouse standing first in stkbin_row.
int own_warehouse(const char* row) { return std::memcmp(row, browsing().warehouse, 2) == 0; }

int status_column(char* out, size_t size, const char* row) {
    std::snprintf(out, size, "%s", bin_status_text(reinterpret_cast<const stkbin_row*>(row)->status).c_str());
    return 0;
}

// F2 in the browse by number: positions on the typed bin, else on the
// warehouse's next bin, else on its first.
int search_bin() {
    browse_state& b = browsing();
    char code[BIN_NUMBER_SIZE] = {};
    openform("browse_search");
    putfield("browse_search", "bin_prompt", fmsg("bin_prompt"));
    usefield(1, "code", 0, code);
    allowkey({1, 9, 0});
    const int k = newget(1, 0);
    allowkey({0});
    closform("browse_search");
    if (k == 1) return 0;
    char key[BIN_KEY_LENGTH + 1];
    bin_row_key(key, b.warehouse, code);
    char found[BIN_KEY_LENGTH + 1] = {};
    std::memcpy(found, key, sizeof key);
    // With A1 and B1 on file, typing B misses the equal read, and the next read leaves the key of
    // B1 in found. Past the last bin the next read fails or lands in another warehouse, and the
    // bare warehouse code then serves as the position.
    if (dbi_read(b.handle, DBI_EQUAL, found, 1, 0, nullptr, 0) < 0 &&
        (dbi_read(b.handle, DBI_NEXT, found, 1, 0, nullptr, 0) < 0 || std::memcmp(found, b.warehouse, 2) != 0)) {
        std::snprintf(found, sizeof found, "%-2.2s", b.warehouse);
    }
    WBrRepos(found);
    return 0;
}

// The columns are bound to addresses inside row, so it must be the same buffer that browse() reads
// into and must outlive it. Status has no address, because status_column turns its letter into a
// word.
void declare_columns(stkbin_row& row) {
    BrFormat(1, fmsg("bin_number_col"), BR_TEXT, 10, 0, row.bin_number);
    BrFormat(2, fmsg("alpha_code_col"), BR_TEXT, 10, 0, row.alpha_code);
    BrFormat(3, fmsg("priority_col"), BR_TEXT, 4, 0, row.priority);
    BrFormat(4, fmsg("status_col"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(4, status_column);
    BrFormat(5, fmsg("description_col"), BR_TEXT, 20, 0, row.description);
    BrFormat(6, fmsg("analysis_a_col"), BR_TEXT, 10, 0, row.analysis_a);
    BrFormat(7, fmsg("analysis_b_col"), BR_TEXT, 10, 0, row.analysis_b);
    BrFormat(8, fmsg("analysis_c_col"), BR_TEXT, 10, 0, row.analysis_c);
    BrFormat(9, fmsg("volume_col"), BR_NUMBER, 12, 3, &row.volume, 8);
    BrFormat(10, fmsg("volume_unit_col"), BR_TEXT, 4, 0, row.volume_unit);
}

}  // namespace

// ---------------------------------------------------------------- row helpers

void bin_row_key(char* out, const char* warehouse, const char* bin) {
    // The precision stops each copy after 2 and 10 characters, so row.warehouse needs no NUL
    // behind it. Null or short texts are filled with blanks: W1 and A1 give W1, A1 and eight
    // blanks.
    std::snprintf(out, BIN_KEY_LENGTH + 1, "%-2.2s%-10.10s", warehouse ? warehouse : "", bin ? bin : "");
}

std::string bin_row_number(const stkbin_row& row) { return std::string(rtrim(field_text(row.bin_number))); }

std::string bin_status_text(char status) {
    const char* key = status == 'A' ? "active" : status == 'E' ? "empty" : status == 'F' ? "full" : nullptr;
    char out[32];
    std::snprintf(out, sizeof out, "%-*s", 9, key ? fmsg(key).c_str() : "");
    return out;
}

void bin_row_defaults(stkbin_row& row) {
    // Both key parts are copied out before the memset wipes the row that holds them.
    const std::string bin = bin_row_number(row);
    char warehouse[2];
    std::memcpy(warehouse, row.warehouse, 2);
    std::memset(&row, 0, sizeof row);
    std::memcpy(row.warehouse, warehouse, 2);
    field_set(row.bin_number, bin);
    row.status = 'E';
    field_pad(row.reserved, sizeof row.reserved - 1, "");
}

int bin_zone_row_write(const stkbin_row& row) {
    zone_row z;
    zone_row_fill(z, row, nullptr);
    FileWrite(STKBIN_ZONE_FILE, ZONE_SLOT, &z, 0);
    return errcode;
}

int bin_zone_row_save(const stkbin_row& row, const char* zone) {
    zone_row z;
    zone_row_fill(z, row, zone ? zone : "");
    zone_row old;
    char key[BIN_KEY_LENGTH + 1];
    std::memcpy(key, z.bin_key, sizeof key);
    // The read finds and locks the row; its old contents are dropped and z replaces all of it. A
    // status other than MISSING, such as a lock held elsewhere, writes nothing and is returned.
    if (FileRead(STKBIN_ZONE_FILE, ZONE_SLOT, 'D', 1, key, 1, &old, 0))
        FileRewrite(STKBIN_ZONE_FILE, ZONE_SLOT, &z);
    else if (errcode == MISSING)
        FileWrite(STKBIN_ZONE_FILE, ZONE_SLOT, &z, 0);
    return errcode;
}

int bin_zone_row_erase(const stkbin_row& row) {
    zone_row z;
    zone_row_fill(z, row, nullptr);
    // A bin without a zone row counts as erased already, so the caller gets 0.
    if (!FileRead(STKBIN_ZONE_FILE, ZONE_SLOT, 'D', 1, z.bin_key, 1, &z, 0)) return errcode == MISSING ? 0 : errcode;
    FileErase(STKBIN_ZONE_FILE, ZONE_SLOT);
    return errcode;
}

bool bin_zone_row_read(const stkbin_row& row, char* zone) {
    zone_row z;
    zone_row_fill(z, row, nullptr);
    if (!FileRead(STKBIN_ZONE_FILE, ZONE_SLOT, 'D', 1, z.bin_key, 0, &z, 0)) return false;
    std::snprintf(zone, 7, "%s", std::string(rtrim(field_text(z.zone))).c_str());
    return true;
}

namespace {

// The warehouse's interface row into row; false when it has none.
bool interface_row(const char* warehouse, int lock, oupwhb_row& row) {
    // The key holds just the warehouse, while the rows carry 12 more characters for the bin. When
    // the direct read finds nothing, the 'N' read moves on to the following row, which may belong
    // to another warehouse.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%2.2s", warehouse);
    if (!FileRead(OU_WAREHOUSE_FILE, OU_SLOT, 'D', 1, key, 0, &row, 0)) {
        if (!FileRead(OU_WAREHOUSE_FILE, OU_SLOT, 'N', 1, key, 0, &row, 0)) return false;
    }
    if (std::memcmp(row.warehouse, warehouse, 2) != 0) return false;
    if (!lock) return true;
    // The first reads take no lock, so a neighbouring warehouse's row is not held by mistake. The
    // row is now read again by its full 14 character key with lock; on failure errcode tells why.
    std::snprintf(key, sizeof key, "%.2s%-12.12s", row.warehouse, std::string(field_text(row.code, 12)).c_str());
    return FileRead(OU_WAREHOUSE_FILE, OU_SLOT, 'D', 1, key, 1, &row, 0) != 0;
}

}  // namespace

bool bin_interface_read(const char* warehouse, char* bin) {
    oupwhb_row row;
    if (!interface_row(warehouse, 0, row)) return false;
    std::snprintf(bin, BIN_NUMBER_SIZE, "%s", std::string(rtrim(field_text(row.code, 12))).c_str());
    return true;
}

int bin_interface_set(const char* warehouse, const char* bin, bool on) {
    oupwhb_row row{};
    const bool found = interface_row(warehouse, 1, row);
    if (!found && errcode == LOCKED) return errcode;
    const std::string named = found ? std::string(rtrim(field_text(row.code, 12))) : std::string();
    const std::string wanted = on ? std::string(rtrim(bin)) : std::string();
    if (found && named == wanted) {
        // interface_row took the lock, so leaving without a change has to release it.
        FileUnlock(OU_WAREHOUSE_FILE, OU_SLOT);
        return 0;
    }
    // Off only takes away this bin; on replaces no bin or this one.
    if (!on && named != std::string(rtrim(bin))) {
        FileUnlock(OU_WAREHOUSE_FILE, OU_SLOT);
        return 0;
    }
    // The names differ by now, so a name that is not blank belongs to another bin. It stays, and
    // the caller gets 0 all the same.
    if (on && found && !named.empty()) {
        FileUnlock(OU_WAREHOUSE_FILE, OU_SLOT);
        return 0;
    }
    // The copy carries the other fields, such as the unit, into the new row. The bin is part of
    // the key, so the row is erased and written anew instead of rewritten.
    oupwhb_row next = row;
    std::memcpy(next.warehouse, warehouse, 2);
    field_pad(next.code, sizeof next.code, wanted);
    if (found && !FileErase(OU_WAREHOUSE_FILE, OU_SLOT)) return errcode;
    FileWrite(OU_WAREHOUSE_FILE, OU_SLOT, &next, 0);
    return errcode;
}

// ---------------------------------------------------------------- services

int bin_check(int handle, const char* warehouse, char* bin) {
    app_context_scope app("st", "st_bin_maintenance", 10);
    // Must come before the key is built, since it may complete the bin with its check letter:
    // under the mask LDC a typed A1 becomes A1H.
    if (!bin_format_check(bin, 0)) {
        gotkey = 1;
        return 0;
    }
    char key[BIN_KEY_LENGTH + 1];
    bin_row_key(key, warehouse, bin);
    stkbin_row row;
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, ROW) >= 0) {
        gotkey = 9;
        return -1;
    }
    const stock_settings& s = st_settings();
    const bool create = s.bin_create == 'C';
    const bool blank = rtrim(bin).empty();
    const std::string number(rtrim(bin));
    int k = 1;
    // A blank bin gets its own question under every bin control, and F8 is never offered for it.
    if (blank) {
        k = poplist_keys({fmsg("bin_blank"), fmsg("list_19b")}, {1, 9});
    } else if (s.bin_control == 'W') {
        k = create ? poplist_keys({fmsg("bin_warning", number), fmsg("list_189b")}, {1, 8, 9})
                   : poplist_keys({fmsg("bin_warning", number), fmsg("list_19b")}, {1, 9});
    } else if (create) {
        k = poplist_keys({fmsg("bin_invalid", number), fmsg("list_18")}, {1, 8});
    } else {
        fpopmsg("bin_invalid", number);
        k = 1;
    }
    if (k == 8) {
        if (bin_maintain(warehouse, handle, 1, bin) && ARead(handle, DBI_EQUAL, key, 1, 0, &row, ROW) >= 0) {
            gotkey = 9;
            return -1;
        }
        gotkey = 1;
        return 0;
    }
    // F9 on a missing bin gives result 0 with gotkey 9: the caller may go on, but no row stands
    // behind the bin.
    gotkey = k == 9 ? 9 : 1;
    return 0;
}

int bin_zone_check(const char* zone) {
    if (!zone || rtrim(zone).empty()) return -1;
    char row[sizeof(narr_code_row)];
    return narr_code_read(ZONE_TYPE, std::string(rtrim(zone)).c_str(), row) ? -1 : 0;
}

int bin_set_status(int handle, stkbin_row* row, int direction) {
    app_context_scope app("st", "st_bin_maintenance", 10);
    const char now = row->status;
    const std::string number = bin_row_number(*row);
    char status = 0;
    // Status stays 0 when nothing is to change. Stock into an 'E' bin answered with F1 gives 'A',
    // into an 'A' bin it leaves 0; a bin already 'F' is not asked about.
    if (direction > 0) {
        if (now != 'F') {
            if (poplist_keys({fmsg("set_bin", number, rtrim(bin_status_text('F')))}, {1, 4}) == 4) status = 'F';
            else if (now == 'E') status = 'A';
        }
    } else if (now != 'E') {
        if (poplist_keys({fmsg("set_bin", number, rtrim(bin_status_text('E')))}, {1, 4}) == 4) status = 'E';
    }
    if (!status) return 0;
    char key[BIN_KEY_LENGTH + 1];
    bin_row_key(key, row->warehouse, number.c_str());
    stkbin_row fresh;
    // The clerk answers F9 to try again; a run without one gives up after
    // about a minute.
    row_lock_policy policy;
    policy.pace = [&] { return poplist_keys({fmsg("bin_locked", number), fmsg("list_19c")}, {1, 9}) == 9; };
    policy.give_up = [&] { runlog_write(fmsg("bin_locked", number)); };
    if (wait_for_row_lock([&] { return ARead(handle, DBI_EQUAL, key, 1, 1, &fresh, ROW); }, policy) < 0) return 0;
    const std::string priority(field_text(fresh.priority));
    char packed[7];
    // Status and priority are packed into five characters, the priority right aligned in four: 'A'
    // and "3" give A, three blanks and 3.
    std::snprintf(packed, sizeof packed, "%-1.1s%4.4s", std::string(1, status).c_str(), priority.c_str());
    fresh.status = packed[0];
    std::memcpy(fresh.priority, packed + 1, 4);
    fresh.priority[4] = '\0';
    if (ARewrite(handle, &fresh, ROW, 0) < 0) {
        // Kept aside because the unlock and the pop-up may change errcode, which the caller reads.
        const int status_code = errcode;
        dbi_unlock(handle, 0);
        fpopmsg("bin_rewrite_failed", number, status_code);
        errcode = status_code;
        return 0;
    }
    *row = fresh;
    return -1;
}

int bin_browse(int handle, const char* warehouse, char* bin, stkbin_row* out) {
    app_context_scope app("st", "st_bin_maintenance", 10);
    const int order = poplist_keys({fmsg("bin_browse"), fmsg("priority_browse"), fmsg("alpha_browse")}, {1, 2, 3, 4});
    if (order == 1) return 0;
    browse_state& b = browsing();
    std::snprintf(b.warehouse, sizeof b.warehouse, "%-2.2s", warehouse ? warehouse : "");
    b.handle = handle;
    stkbin_row row{};
    declare_columns(row);
    BrTitle(fmsg("bin_browse_title", b.warehouse));
    char key[RECORD_KEY_MAX + 1] = {};
    int k = 1;
    if (order == 2) {
        bin_row_key(key, b.warehouse, bin ? bin : "");
        // The number key starts with the warehouse, so a range is enough; the other two orders use
        // own_warehouse instead.
        brrange(b.warehouse, b.warehouse);
        brfunc(2, search_bin);
        k = browse(10, handle, key, BIN_KEY_LENGTH, 1, &row, ROW);
    } else {
        BrSelrec(own_warehouse);
        // Order 3 reads by table key 2, five characters for status and priority; order 4 by key 3,
        // ten for the alpha code.
        k = browse(10, handle, key, order == 3 ? 5 : 10, order == 3 ? 2 : 3, &row, ROW);
    }
    b.handle = -1;
    if (k != 9) return 0;
    if (bin) std::snprintf(bin, BIN_NUMBER_SIZE, "%s", bin_row_number(row).c_str());
    if (out) *out = row;
    return -1;
}
