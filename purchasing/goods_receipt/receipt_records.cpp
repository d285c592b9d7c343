// The goods receipt record: the wide and narrow table forms behind one
// service, the reservation record of a new number, the receipt-number
// series, the posting flag, and the lock rows of receipts in use.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/base/messages.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "purchasing/goods_receipt/goods_receipt.h"
#include "records/access/extension_engine.h"
#include "records/access/held_rows.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"

namespace {

constexpr int PORECP2_FILE = 514;
constexpr int PORCDNQ_FILE = 515;
constexpr int PORECAUX_FILE = 602;
constexpr int PORECP_FILE = 783;
constexpr int PORECH_FILE = 915;
constexpr int RECEIPT_SLOT = 3;
constexpr int SERIES_TOP = 99999;
constexpr int SERIES_WAIT_MS = 3000;

static_assert(sizeof(porecp2_row) == 416 && sizeof(porecp_row) == 408 && sizeof(porech_row) == 35);
static_assert(sizeof(porecp2_x) == 50);
// The narrow row is the wide record from its supplier on.
constexpr int NARROW_COMMON = 408 - 20;
static_assert(offsetof(porecp2_row, supp_no) == 28 && offsetof(porecp_row, supp_no) == 20);

// The narrow row of a wide record, and back.
porecp_row narrow_of(const porecp2_row& wide) {
    porecp_row row{};
    std::snprintf(row.grn_number, sizeof row.grn_number, "%-6.6s", wide.grn_key);
    std::snprintf(row.order_no, sizeof row.order_no, "%-10.10s", wide.po_line_key);
    std::memcpy(reinterpret_cast<char*>(&row) + 20, reinterpret_cast<const char*>(&wide) + 28, NARROW_COMMON);
    return row;
}

porecp2_row wide_of(const porecp_row& row) {
    porecp2_row wide{};
    std::snprintf(wide.grn_key, sizeof wide.grn_key, "%-12.12s", row.grn_number);
    std::snprintf(wide.po_line_key, sizeof wide.po_line_key, "%-14.14s", row.order_no);
    std::memcpy(reinterpret_cast<char*>(&wide) + 28, reinterpret_cast<const char*>(&row) + 20, NARROW_COMMON);
    return wide;
}

bool same_transaction(const porecp2_row& record, const char* transaction) {
    return std::strncmp(record.grn_key, transaction, PORECP_TRANS_LENGTH) == 0;
}

// The transaction number "%-6.6s" of a key.
std::string transaction_of(const char* key) {
    char text[8];
    std::snprintf(text, sizeof text, "%-6.6s", key);
    return text;
}

// The status of an extension engine call, which answers a truth value and
// leaves its status in errcode.
int engine_status(int done) { return done ? 0 : errcode < 0 ? errcode : DBI_ERROR; }

// Reads a wide record with its extension columns. The read's status.
int wide_read(int handle, char mode, char* key, int lock, porecp2_row& record, porecp2_x* ext) {
    if (!ext) return ARead(handle, FileModeNumber(mode), key, 1, lock, &record, sizeof record);
    FXMarkColumns(PORECP2_FILE, -1);
    return engine_status(FileReadx(PORECP2_FILE, RECEIPT_SLOT, handle, mode, 1, key, lock, &record, ext, 0,
                                   sizeof record, sizeof *ext));
}

}  // namespace

std::string porecp_line_key(const char* transaction, int sequence) {
    char key[16];
    std::snprintf(key, sizeof key, "%-6.6s%6.6d", transaction, sequence);
    return key;
}

bool porecp_wide() {
    return using_project("DA0262", 0) != 0 || using_project("DA0526", 0) != 0 || using_project("DA0615", 0) != 0;
}

int porecp_open(int mode) {
    (void)mode;
    return FileOpen(porecp_wide() ? PORECP2_FILE : PORECP_FILE, RECEIPT_SLOT);
}

bool porecp_read(int handle, const char* key_text, int lock, porecp2_row& record, porecp2_x* ext) {
    if (ext) *ext = porecp2_x{};
    const std::string transaction = transaction_of(key_text);
    char key[24];
    if (!porecp_wide()) {
        std::snprintf(key, sizeof key, "%s", transaction.c_str());
        porecp_row row{};
        if (ARead(handle, DBI_EQUAL, key, 1, lock, &row, sizeof row) < 0) return false;
        record = wide_of(row);
        return true;
    }
    std::snprintf(key, sizeof key, "%s", key_text);
    if (wide_read(handle, 'D', key, lock, record, ext) >= 0) return true;
    if (errcode != MISSING || std::strlen(key_text) > PORECP_TRANS_LENGTH) return false;
    // A transaction number alone: the first record that follows it.
    if (wide_read(handle, 'N', key, 0, record, ext) >= 0 && same_transaction(record, transaction.c_str())) {
        if (!lock) return true;
        std::snprintf(key, sizeof key, "%.12s", record.grn_key);
        return wide_read(handle, 'D', key, lock, record, ext) >= 0;
    }
    errcode = MISSING;
    return false;
}

bool porecp_next(int handle, porecp2_row& record, porecp2_x* ext) {
    if (ext) *ext = porecp2_x{};
    char key[24] = "";
    if (!porecp_wide()) {
        porecp_row row{};
        if (ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0) return false;
        record = wide_of(row);
        return true;
    }
    return wide_read(handle, 'N', key, 0, record, ext) >= 0;
}

int porecp_write(int handle, const porecp2_row& record, const porecp2_x* ext) {
    if (!porecp_wide()) {
        const porecp_row row = narrow_of(record);
        return AWrite(handle, &row, sizeof row, 0);
    }
    porecp2_x made{};
    if (!ext) {
        gettime();
        field_set(made.rctime, systime);
        field_set(made.deb_due_date, sysdate);
        field_pad(made.supp_ret_no, sizeof made.supp_ret_no, "");
        ext = &made;
    }
    FXMarkColumns(PORECP2_FILE, PORCDNQ_FILE);
    if (using_project("DA0615", 0) && (record.qty_received < 0 || record.qty_returned > 0))
        FXMarkColumns(PORECP2_FILE, PORECAUX_FILE);
    return engine_status(FileWritex(PORECP2_FILE, RECEIPT_SLOT, handle, &record, ext, 0, sizeof record, sizeof *ext));
}

int porecp_last_seq(int handle, const char* transaction) {
    const std::string t = transaction_of(transaction);
    porecp2_row record{};
    if (!porecp_wide()) {
        int count = 0;
        for (bool found = porecp_read(handle, t.c_str(), 0, record, nullptr); found && same_transaction(record, t.c_str());
             found = porecp_next(handle, record, nullptr))
            ++count;
        return count;
    }
    char key[24];
    std::snprintf(key, sizeof key, "%-6.6s~~~~~~", t.c_str());
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (ARead(handle, DBI_PREVIOUS, key, 1, 0, &record, sizeof record) < 0) return 0;
    if (!same_transaction(record, t.c_str())) return 0;
    return std::atoi(std::string(record.grn_key + PORECP_TRANS_LENGTH, 6).c_str());
}

bool porecp_exists(int handle, const char* transaction) {
    porecp2_row record{};
    return porecp_read(handle, transaction_of(transaction).c_str(), 0, record, nullptr);
}

int porecp_reservation_write(int handle, const char* transaction) {
    porecp2_row record{};
    std::memset(&record, ' ', sizeof record);
    std::memset(reinterpret_cast<char*>(&record) + 151, 0, 50);
    const std::string key = porecp_line_key(transaction, 0);
    field_set(record.grn_key, key);
    field_set(record.po_line_key, "");
    field_set(record.supp_no, "dummy");
    // The row is packed: its figures are set where they lie, never through
    // pointers that would claim an alignment they do not have.
    record.qty_received = 0;
    record.local_cost = 0;
    record.foreign_cost = 0;
    record.unit_factor = 0;
    record.qty_returned = 0;
    record.qty_negative = 0;
    return porecp_write(handle, record, nullptr);
}

namespace {

// The name this process holds the reservation of transaction under.
std::string reservation_name(const char* transaction) { return "porecp " + transaction_of(transaction); }

// Holds the reservation row of transaction with its record lock (the
// first row of the number: sequence 0 in the wide form, the row written
// first in the narrow one), as held_row_take answers.
int reservation_hold(const char* transaction) {
    const int file = porecp_wide() ? PORECP2_FILE : PORECP_FILE;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", FilePrefix(file), FileName(file));
    const std::string key = porecp_wide() ? porecp_line_key(transaction, 0) : transaction_of(transaction);
    return held_row_take(reservation_name(transaction).c_str(), path, key.c_str());
}

enum class number_state { free, reserved, used };

// Whether transaction has no records, only its reservation, or lines.
number_state number_state_of(int handle, const char* transaction) {
    const std::string t = transaction_of(transaction);
    porecp2_row record{};
    if (!porecp_read(handle, t.c_str(), 0, record, nullptr)) return number_state::free;
    for (bool found = true; found && same_transaction(record, t.c_str()); found = porecp_next(handle, record, nullptr))
        if (std::string(rtrim(field_text(record.supp_no))) != "dummy") return number_state::used;
    return number_state::reserved;
}

// Writes the reservation of transaction and takes its record lock in one
// transaction, so that no other process ever sees the row before its lock
// is held: 0 when held; DUPLICATE when another process wrote it first;
// another negative status when it could not be written or locked.
int reservation_write_held(int handle, const char* transaction) {
    dbi_discrete_beginx();
    int status = porecp_reservation_write(handle, transaction);
    if (status < 0) {
        const errcode_kept kept;
        dbi_discrete_commitx();  // nothing was written
        return status;
    }
    status = reservation_hold(transaction);
    if (status < 0) {
        // A reservation nobody holds would be free to any clerk: it goes.
        // One held by another clerk who wrote his first (the narrow key
        // takes duplicates) makes the number his; a row of this one's
        // that cannot go is taken for his when his receipt ends.
        const errcode_kept kept;
        porecp_reservation_remove(handle, transaction);
        dbi_discrete_commitx();
        if (status == LOCKED) return DUPLICATE;
        return status == MISSING ? DBI_ERROR : status;
    }
    status = dbi_discrete_commitx();
    if (status < 0) {
        const errcode_kept kept;
        held_row_let_go(reservation_name(transaction).c_str());
    }
    return status < 0 ? status : 0;
}

// True when the reservation of transaction is held by a process that
// lives (this one included). Where that cannot be told the answer is
// yes, so that no living holder's number is ever given again.
bool reservation_held_by_a_clerk(const char* transaction) {
    const std::string name = reservation_name(transaction);
    if (held_row_is_held(name.c_str())) return true;
    const int status = reservation_hold(transaction);
    if (status == 0) held_row_let_go(name.c_str());
    return status != 0 && status != MISSING;
}

// A receipt whose clerk's program ended after some of its lines were
// saved keeps them and its reservation: nobody can carry it on, so its
// reservation goes (the run log says so) and the receipt stands complete,
// as its end would have left it. One whose clerk lives is left alone.
void left_receipt_complete(int handle, const char* transaction) {
    porecp2_row first{};
    if (!porecp_read(handle, transaction, 0, first, nullptr)) return;
    if (std::string(rtrim(field_text(first.supp_no))) != "dummy") return;
    if (!held_row_is_held(reservation_name(transaction).c_str()) && reservation_hold(transaction) != 0) return;
    dbi_discrete_beginx();
    const bool removed = porecp_reservation_remove(handle, transaction);
    if (dbi_discrete_commitx() >= 0 && removed) runlog_write(fmsg("left_receipt_completed", rtrim(transaction)));
}

// The key of the receipt-number series in use.
const char* series_key() {
    return std::string(rtrim(syskey_get("POLASTREC", "00"))) == "STOCK" ? "STLASTGRN" : "POLASTREC";
}

// Reservations are made one at a time, in the lock of the series key:
// the narrow table's key takes duplicates, so that two clerks who asked
// at the same moment would otherwise both write one and each think the
// number his. Without the key, or while it stays held, they go on
// without it (the wide table's unique key still keeps one).
class reservation_turn {
public:
    reservation_turn() : sysdir_(dbi_open("sysdir.m", 1, 0, 1)) {
        if (!sysdir_.ok()) return;
        char key[16];
        std::snprintf(key, sizeof key, "%s", series_key());
        const errcode_kept kept;
        sysdir_rec row{};
        held_ = dbi_read_wait(sysdir_.get(), DBI_EQUAL, key, 1, &row, sizeof row, SERIES_WAIT_MS) >= 0;
    }
    ~reservation_turn() {
        const errcode_kept kept;
        if (held_) dbi_unlock(sysdir_.get(), 0);
    }
    reservation_turn(const reservation_turn&) = delete;
    reservation_turn& operator=(const reservation_turn&) = delete;

private:
    dbi_handle sysdir_;
    bool held_ = false;
};

}  // namespace

int porecp_reservation_take(int handle, const char* transaction) {
    const std::string t = transaction_of(transaction);
    if (held_row_is_held(reservation_name(t.c_str()).c_str())) return 0;
    const reservation_turn turn;
    // A number whose records go or come while it is looked at is looked
    // at again; each turn ends unless another process changed them.
    for (int look = 0; look < 3; ++look) {
        const number_state state = number_state_of(handle, t.c_str());
        if (state == number_state::used) {
            left_receipt_complete(handle, t.c_str());
            return 1;
        }
        if (state == number_state::reserved) {
            const int status = reservation_hold(t.c_str());
            if (status == LOCKED) return 1;
            if (status == MISSING) continue;  // its holder gave it back meanwhile
            if (status < 0) return status;
            // Its holder may have written a line before it ended.
            if (number_state_of(handle, t.c_str()) != number_state::reserved) {
                left_receipt_complete(handle, t.c_str());
                return 1;
            }
            runlog_write(fmsg("reservation_taken_over", rtrim(t)));
            return 0;
        }
        const int status = write_giving_way([&] { return reservation_write_held(handle, t.c_str()); });
        if (status == DUPLICATE) continue;  // another clerk was quicker
        return status;
    }
    return 1;
}

bool porecp_number_taken(int handle, const char* transaction) {
    switch (number_state_of(handle, transaction)) {
        case number_state::free:
            return false;
        case number_state::reserved:
            return reservation_held_by_a_clerk(transaction);
        case number_state::used:
            break;
    }
    return true;
}

bool porecp_reservation_remove(int handle, const char* transaction) {
    const std::string t = transaction_of(transaction);
    // The reservation's lock is let go once the row is erased (or found
    // gone), so that no other process takes it over in between.
    struct let_go {
        std::string name;
        ~let_go() { held_row_let_go(name.c_str()); }
    } holding{reservation_name(t.c_str())};
    porecp2_row record{};
    for (bool found = porecp_read(handle, t.c_str(), 1, record, nullptr); found && same_transaction(record, t.c_str());
         found = porecp_next(handle, record, nullptr)) {
        if (std::string(rtrim(field_text(record.supp_no))) != "dummy") continue;
        if (!porecp_wide()) return AErase(handle) >= 0;
        // The reservation's current row is the one to erase: read it with lock.
        char key[24];
        std::snprintf(key, sizeof key, "%.12s", record.grn_key);
        if (ARead(handle, DBI_EQUAL, key, 1, 1, nullptr, 0) < 0) return false;
        FXMarkColumns(PORECP2_FILE, PORCDNQ_FILE);
        return FileErasex(PORECP2_FILE, RECEIPT_SLOT, handle, key, 1) != 0;
    }
    return false;
}

namespace {

// Where the supplier of a row of the table in use lies (the browse's
// filter sees rows only).
size_t lookup_supplier_at = 0;

// Reservation rows are no receipts to choose.
int lookup_row_shown(const char* row) {
    return std::string(rtrim(field_text(row + lookup_supplier_at, 10))) != "dummy";
}

}  // namespace

bool porecp_lookup(int handle, char* number) {
    const bool wide = porecp_wide();
    // The narrow row is the wide record from its supplier on, 8 bytes on.
    const int shift = wide ? 0 : 8;
    lookup_supplier_at = offsetof(porecp2_row, supp_no) - shift;
    porecp2_row row{};
    BrTitle(fmsg("lookup_title"));
    brformat(1, fmsg("grn_number"), BR_TEXT, 6, 0);
    brformat(2, fmsg("supp_no"), BR_TEXT, 8, static_cast<int>(offsetof(porecp2_row, supp_no)) - shift);
    brformat(3, fmsg("date_received"), BR_TEXT, 8, static_cast<int>(offsetof(porecp2_row, date_received)) - shift);
    brformat(4, fmsg("delivery_number"), BR_TEXT, 20,
             static_cast<int>(offsetof(porecp2_row, delivery_number)) - shift);
    brformat(5, fmsg("comment"), BR_TEXT, 20, static_cast<int>(offsetof(porecp2_row, comment)) - shift);
    BrNodupl(PORECP_TRANS_LENGTH);
    BrSelrec(lookup_row_shown);
    char key[24] = {};
    std::snprintf(key, sizeof key, "%.6s", number);
    const int k = browse(5, handle, key, PORECP_TRANS_LENGTH, 1, &row, wide ? sizeof(porecp2_row) : sizeof(porecp_row));
    if (k != 9) return false;
    std::snprintf(number, PORECP_TRANS_LENGTH + 1, "%-6.6s", reinterpret_cast<const char*>(&row));
    return true;
}

bool porecp_next_number(int handle, char* transaction) {
    const char* series = series_key();
    const char letter = std::strcmp(series, "STLASTGRN") == 0 ? 'G' : 'Q';
    dbi_handle sysdir(dbi_open("sysdir.m", 1, 0, 1));
    // A store that gives way to another writer reads the series again.
    const int taken = take_giving_way([&] {
        char key[16];
        std::snprintf(key, sizeof key, "%s", series);
        sysdir_rec row{};
        // Another clerk taking a number holds the key a moment: wait in line
        // for it before saying so.
        const int status = sysdir.ok()
                               ? dbi_read_wait(sysdir.get(), DBI_EQUAL, key, 1, &row, sizeof row, SERIES_WAIT_MS)
                               : DBI_ERROR;
        if (status < 0) {
            fpopmsg(status == LOCKED ? "polastrec_locked" : "polastrec_missing", series);
            return 0;
        }
        const int lock_rows = using_da0651() ? porech_open() : -1;
        long n = std::atol(std::string(field_text(row.value)).c_str());
        char candidate[8] = "";
        bool found = false;
        // One full cycle of the series at most.
        for (int tries = 0; tries < SERIES_TOP && !found; ++tries) {
            n = n >= 0 && n < SERIES_TOP ? n + 1 : 1;
            std::snprintf(candidate, sizeof candidate, "%c%05ld", letter, n);
            if (lock_rows >= 0 && porech_in_use(lock_rows, candidate)) continue;
            if (porecp_number_taken(handle, candidate)) continue;
            found = true;
        }
        if (!found) {
            dbi_unlock(sysdir.get(), 0);
            fpopmsg("numbers_exhausted", series);
            return 0;
        }
        char value[8];
        std::snprintf(value, sizeof value, "%05ld", n);
        field_set(row.value, value);
        const int written = give_way_when_locked(sysdir.get(), dbi_rewrt(sysdir.get(), &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir.get(), 0);
        if (written < 0) {
            fpopmsg("polastrec_missing", series);
            return 0;
        }
        std::snprintf(transaction, PORECP_TRANS_LENGTH + 1, "%s", candidate);
        return 1;
    });
    if (taken == ROW_GIVEN_WAY) fpopmsg("polastrec_missing", series);
    return taken == 1;
}

void porecp_post_flag() {
    if (!syskey_exists("PORECPOST")) return;
    if (std::string(rtrim(syskey_get("PORECPOST", "00"))) == "NONE") return;
    dbi_handle sysdir(dbi_open("sysdir.m", 1, 0, 1));
    if (!sysdir.ok()) return;
    char key[16] = "PORECPOST";
    sysdir_rec row{};
    dbi_discrete_beginx();
    // A clerk answers "porecpost_locked" for each new try; a run without one
    // waits a second between tries and gives up after about a minute.
    row_lock_policy policy;
    policy.popup = "porecpost_locked";
    policy.give_up = [] { runlog_write(fmsg("porecpost_locked")); };
    const int status =
        wait_for_row_lock([&] { return dbi_read(sysdir.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
    if (status >= 0 && std::string(rtrim(field_text(row.value))) != "NONE") {
        field_set(row.value, "YES");
        dbi_rewrt(sysdir.get(), &row, sizeof row, 0);
    }
    dbi_unlock(sysdir.get(), 0);
    dbi_discrete_commitx();
}

// ---------------------------------------------------------------- porech.m

int porech_open() { return FileOpen(PORECH_FILE, RECEIPT_SLOT); }

namespace {
void porech_key(char* key, size_t size, const char* transaction) { std::snprintf(key, size, "%-7.7s", transaction); }
}  // namespace

int porech_claim(int handle, const char* transaction) {
    porech_row row{};
    std::memset(&row, ' ', sizeof row);
    gettime();
    std::snprintf(row.transaction_no, sizeof row.transaction_no, "%-7.7s", transaction);
    std::snprintf(row.user_id, sizeof row.user_id, "%-8.8s", ch_getuser().c_str());
    std::snprintf(row.date_claimed, sizeof row.date_claimed, "%-8.8s", sysdate);
    std::snprintf(row.time_claimed, sizeof row.time_claimed, "%-8.8s", systime);
    return dbi_write(handle, &row, sizeof row, 0);
}

bool porech_lock(int handle, const char* transaction) {
    char key[16];
    porech_key(key, sizeof key, transaction);
    dbi_beginx();
    if (dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) return true;
    dbi_commitx();  // a read only
    return false;
}

bool porech_in_use(int handle, const char* transaction) {
    char key[16];
    porech_key(key, sizeof key, transaction);
    const int status = dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0);
    if (status >= 0) dbi_unlock(handle, 0);
    return status == LOCKED;
}

void porech_unlock(int handle) {
    if (handle >= 0) dbi_unlock(handle, 0);
}

void porech_release(int handle, const char* transaction) {
    if (handle < 0) return;
    char key[16];
    porech_key(key, sizeof key, transaction);
    if (dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(handle, 0);
    dbi_unlock(handle, 0);
}
