/*
 * Hands the main role of an installed system from one component to another by renumbering rows:
 * the main component goes to a free number first, then the taking one goes to "00001". The invoice
 * run enters through RBCheckComponentLive and the clerk through swap_main, and both end in
 * RBMoveComponentLinks, which carries the dependent rows along. Since the component number is part
 * of those rows' keys, each is erased and written again by move_row, inside a transaction that is
 * aborted at the first failure. Scans and moves share one slot, so rows are collected in full
 * before the first is changed. The reason of the last refusal stays in two file-wide strings for
 * the caller to log.
 */
#include "common/contracts/billing/main_component.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/contracts/billing/explosion_tree.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "common/contracts/billing/row_fields.h"
#include "common/orders/order_payments/contract_payments.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"

namespace {

// The taking row and the main row are held locked in slots of their own while scans and moves go
// on in kMoveSlot. Merging them would make a scan replace the row that a later FileErase or
// FileRewrite works on.
constexpr int kTakingSlot = 2, kMainSlot = 4, kMoveSlot = 3;
// Byte offsets in the component row: one byte of status, and the start of the asset number, read
// 14 wide.
constexpr int kComponentStatus = 133, kComponentAsset = 94;
// The link of a fixed asset to its component (famastc.m).
constexpr int kAssetLinkFile = 600, kAssetLinkRow = 98, kLinkSystem = 58, kLinkComponent = 70;
// Offsets of the component number (and the system beside it) in the rows
// that carry one.
constexpr int kEquipComponent = 43;
// Contract 15, user 8, group 10 and system 10 come first, so the component starts at 15 + 8 + 10 +
// 10 = 43, as in the covered row.
constexpr int kUsageComponent = 43;
// A charge row has ten more bytes between group and system, which puts the system at 43 and the
// component at 53. It carries a second component number at 122, outside the key.
constexpr int kChargeSystem = 43, kChargeComponent = 53, kChargeUsageComponent = 122;
// Meter rows start with the system, without contract, user or group.
constexpr int kMeterComponent = 10;
// Payment details of covered equipment: keyed by the covered row's key.
constexpr int kPaymentKey = 53, kPaymentRowKey = 57, kPaymentRow = 126;
// Compared with trimmed codes, so it stands here without padding.
constexpr const char* kMain = "00001";

// Set by fail() and read through the two accessors below. The entries clear only the key at their
// start, so the component has a meaning only while the key is not empty.
std::string failure_key, failure_component;

// Null counts as blank, and trailing blanks go, so a padded code from a row and a short one from a
// caller compare equal.
std::string code_of(const char* code) { return std::string(rtrim(code ? code : "")); }

// A code blank-padded into its width, without touching the byte after it
// (some keys run on into the next field).
void put_code(char* row, int offset, int width, const std::string& code) {
    // snprintf ends the local copy with a zero byte and memcpy leaves that byte behind. A longer
    // code is cut and a shorter one filled: "00002" in width 10 becomes "00002" and five blanks.
    // The width has to stay below 64.
    char padded[64];
    std::snprintf(padded, sizeof padded, "%-*.*s", width, width, code.c_str());
    std::memcpy(row + offset, padded, static_cast<size_t>(width));
}

std::string component_key(const char* system, const char* component) { return RBKey10_10(system, component); }

// Records the refusal and gives the caller its short code, the first three characters of the
// message text, blank-filled; error_code needs 4 bytes. A null popup skips the pop-up but still
// records the refusal.
void fail(const char* popup, const char* code_message, const std::string& component, char* error_code) {
    if (popup) fpopmsg(popup, component);
    failure_key = code_message;
    failure_component = component;
    std::snprintf(error_code, 4, "%-3.3s", fmsg(code_message, component).c_str());
}

// Reads the component with lock into row: 1; else 0 with the pop-up and
// code of a missing or locked row.
int read_locked(int slot, const char* system, const std::string& component, char* row, char* error_code) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", component_key(system, component.c_str()).c_str());
    // On success the lock stays with the slot, and the caller has to release it with FileUnlock.
    if (FileRead(RB_COMPONENT, slot, 'D', 1, key, 1, row, 0)) return 1;
    // Only a locked or a missing row is recorded as a refusal. After another error the code is
    // emptied and failure_key stays as it was.
    if (errcode == LOCKED)
        fail("record_locked", "component_locked", component, error_code);
    else if (errcode == MISSING || errcode == ENDFILE)
        fail("record_not_found", "component_not_found", component, error_code);
    else
        error_code[0] = '\0';
    return 0;
}

// Every row of file under index keyno from the start key while the row
// keeps the fields (offset, width, code).
struct field_match {
    // The code is compared trimmed, so it is given without trailing blanks.
    int offset, width;
    std::string code;
};
// Returns copies rather than working row by row, because the callers erase and write in the same
// file and slot, which would disturb a scan still under way.
std::vector<std::string> rows_where(int file, int keyno, const std::string& start, int length,
                                    const std::vector<field_match>& match) {
    std::vector<std::string> rows;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", start.c_str());
    std::vector<char> row(static_cast<size_t>(length) + 1);
    // An equal read positions the handle where the start key stands, even
    // on a handle that has read elsewhere before; a row of exactly that
    // key comes first.
    char mode = FileRead(file, kMoveSlot, 'D', keyno, key, 0, row.data(), 0) ? 'C' : 'N';
    // Puts the start key back, whatever the equal read left in the buffer.
    std::snprintf(key, sizeof key, "%s", start.c_str());
    // With mode 'C' the row of the equal read is still in the buffer and is taken without another
    // read; from then on each pass reads the next one.
    while (mode == 'C' || FileRead(file, kMoveSlot, 'N', keyno, key, 0, row.data(), 0)) {
        mode = 'N';
        bool same = true;
        for (const field_match& m : match)
            if (rb_text(row.data(), m.offset, m.width) != m.code) same = false;
        // The first row that differs ends the scan, so the fields in match have to be the leading
        // parts of the index. A field further back would cut off rows that still belong.
        if (!same) break;
        rows.emplace_back(row.data(), static_cast<size_t>(length));
    }
    return rows;
}

// Erases a row by its first key (re-read with lock) and writes it again
// changed.
bool move_row(int file, const std::string& old_row, const std::string& new_row, int key_length) {
    // The first key is taken from the front of the old row, so key_length has to be the full key
    // length of that file. A rewrite in place would not do, as the key itself changes. If the
    // write fails the old row is already erased, and only the caller's abort brings it back.
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, old_row.data(), static_cast<size_t>(key_length));
    std::vector<char> current(old_row.size() + 1);
    if (!FileRead(file, kMoveSlot, 'D', 1, key, 1, current.data(), 0)) return false;
    if (!FileErase(file, kMoveSlot)) return false;
    return FileWrite(file, kMoveSlot, new_row.data(), 0) != 0;
}

// The scan runs over the charges of the contract, user and group; system and component are picked
// out here. The same code serves actual and proposed charges, which share one row layout.
bool move_charges(int file, const char* contract, const char* user, const char* group, const std::string& system,
                  const std::string& from, const std::string& to) {
    std::vector<std::string> rows;
    char row[RB_CHARGE_ROW_LEN + 1] = {};
    for (int first = 1; RBNextActualCharge(kMoveSlot, contract, user, group, "", "", "", "", row, &first, file);)
        if (rb_text(row, kChargeSystem, 10) == system && rb_text(row, kChargeComponent, 10) == from)
            rows.emplace_back(row, RB_CHARGE_ROW_LEN);
    for (const std::string& old_row : rows) {
        std::string moved = old_row;
        put_code(moved.data(), kChargeComponent, 10, to);
        // The second component number follows only if it names the component being moved; a charge
        // that names another one there keeps it.
        if (rb_text(moved.data(), kChargeUsageComponent, 10) == from)
            put_code(moved.data(), kChargeUsageComponent, 10, to);
        // The key is 15 + 8 + 10 + 10 + 10 + 10 + 10 + 5 = 78 bytes.
        if (!move_row(file, old_row, moved, 78)) return false;
    }
    return true;
}

// The rows of one covered component: its usage history of every usage
// type, its actual and proposed charges, its payment details, then the
// covered row itself.
bool move_covered(const std::string& covered, const std::string& system, const std::string& from,
                  const std::string& to) {
    // The covered row's key supplies the contract, user and group under which its usage and
    // charges are found.
    const std::string contract = rb_text(covered.data(), 0, 15), user = rb_text(covered.data(), 15, 8),
                      group = rb_text(covered.data(), 23, 10);
    // Collected first: a row written under its new number while the scan runs could upset the
    // position in kMoveSlot.
    std::vector<std::string> usage;
    char row[RB_USAGE_ROW + 1] = {};
    for (int first = 1; RBNextUsageHistory(kMoveSlot, contract.c_str(), user.c_str(), group.c_str(), system.c_str(),
                                           from.c_str(), "", row, &first);)
        usage.emplace_back(row, RB_USAGE_ROW);
    for (const std::string& old_row : usage) {
        std::string moved = old_row;
        put_code(moved.data(), kUsageComponent, 10, to);
        // 69 is the 53 bytes up to and including the component, a usage type of 10 and a number of
        // 6.
        if (!move_row(RB_USAGE, old_row, moved, 69)) return false;
    }
    for (int file : {RB_ACTUAL_CHARGE, RB_PROPOSED_CHARGE})
        if (!move_charges(file, contract.c_str(), user.c_str(), group.c_str(), system, from, to)) return false;
    std::string moved = covered;
    put_code(moved.data(), kEquipComponent, 10, to);
    // Payment rows begin with the covered row's whole 53-byte key, so old and new prefix differ
    // only in the component at 43.
    const std::string old_key = covered.substr(0, kPaymentKey), new_key = moved.substr(0, kPaymentKey);
    for (const std::string& old_row :
         rows_where(RBCONP_FILE, 1, old_key, kPaymentRow, {{0, kPaymentKey, std::string(rtrim(old_key))}})) {
        std::string payment = old_row;
        // Only the prefix is replaced. The four bytes after it, which complete the 57-byte key,
        // stay and keep the payments of one covered row apart.
        std::memcpy(payment.data(), new_key.data(), kPaymentKey);
        if (!move_row(RBCONP_FILE, old_row, payment, kPaymentRowKey)) return false;
    }
    return move_row(RB_EQUIPMENT, covered, moved, 53);
}

}  // namespace

// The pointer is good only until the next refusal or the next entry changes the string, so a
// caller that needs the text longer copies it.
const char* RBComponentFailureKey() { return failure_key.c_str(); }
const char* RBComponentFailureComponent() { return failure_component.c_str(); }

// Probes each number with FileFindKey. With 99999 and 99998 on file the third probe finds 99997
// free. The number is found but not reserved: it has to be used before the next search, which
// would otherwise return it again. When none is left, number is made empty.
int RBFreeComponentNumber(char* number, const char* system) {
    for (int n = 99999; n >= 1; --n) {
        char candidate[11];
        std::snprintf(candidate, sizeof candidate, "%-10d", n);
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", component_key(system, candidate).c_str());
        if (!FileFindKey(RB_COMPONENT, kMoveSlot, 'D', 1, key)) {
            std::snprintf(number, 11, "%s", candidate);
            return 1;
        }
    }
    fpopmsg("numbers_exhausted", std::string("rbincom.m ") + code_of(system));
    number[0] = '\0';
    return 0;
}

// Any status other than "T" counts as live, a blank one too. A system without components gives 0.
int RBCountLiveComponents(const char* system) {
    int live = 0;
    char row[RB_COMPONENT_ROW + 1] = {};
    for (int first = 1; RBNextComponent(kMoveSlot, system, row, &first);)
        if (rb_text(row, kComponentStatus, 1) != "T") ++live;
    return live;
}

// The component row has to stand under new_number already, because the asset link is found through
// it. Rows are changed one after another, so false can leave part of them moved and the caller has
// to abort. Having nothing to move counts as success.
bool RBMoveComponentLinks(const char* old_number, const char* new_number, const char* system) {
    const std::string sys = code_of(system), from = code_of(old_number), to = code_of(new_number);
    std::vector<std::string> covered;
    char row[RB_EQUIPMENT_ROW + 1] = {};
    // Equipment covered as a whole system has a blank component, so it does not match and stays as
    // it is.
    for (int first = 1; RBNextSystemCoverage(kMoveSlot, sys.c_str(), row, &first);)
        if (rb_text(row, kEquipComponent, 10) == from) covered.emplace_back(row, RB_EQUIPMENT_ROW);
    for (const std::string& c : covered)
        if (!move_covered(c, sys, from, to)) return false;
    // Its history and the link of its fixed asset name it too.
    char hist[RB_COMPONENT_HISTORY_ROW + 1] = {};
    std::vector<std::string> history;
    for (int first = 1; RBNextComponentHistory(kMoveSlot, sys.c_str(), from.c_str(), hist, &first);)
        history.emplace_back(hist, RB_COMPONENT_HISTORY_ROW);
    for (const std::string& old_row : history) {
        std::string moved = old_row;
        put_code(moved.data(), 10, 10, to);
        // The component history has a first key of 32 bytes, with the component at 10.
        if (!move_row(RB_COMPONENT_HISTORY, old_row, moved, 32)) return false;
    }
    char component_row[RB_COMPONENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", component_key(sys.c_str(), to.c_str()).c_str());
    // The row is read under the new number to learn its asset. Without a row or an asset number
    // there is no link to change.
    if (FileRead(RB_COMPONENT, kMoveSlot, 'D', 1, key, 0, component_row, 0)) {
        const std::string asset = rb_text(component_row, kComponentAsset, 14);
        char link[kAssetLinkRow + 1] = {};
        std::snprintf(key, sizeof key, "%-14.14s", asset.c_str());
        if (!asset.empty() && FileRead(kAssetLinkFile, kMoveSlot, 'D', 1, key, 1, link, 0)) {
            // The link row is keyed by the asset number, which does not change, so it can be
            // rewritten in place instead of erased and written anew.
            put_code(link, kLinkSystem, 10, sys);
            put_code(link, kLinkComponent, 10, to);
            const int ok = FileRewrite(kAssetLinkFile, kMoveSlot, link);
            // Released before the result is looked at, so that a failed rewrite does not keep the
            // lock.
            FileUnlock(kAssetLinkFile, kMoveSlot);
            if (!ok) return false;
        }
    }
    // The meter rows of the component, whatever their start and usage type.
    char start[21];
    // The 20 bytes of system and component are the front of the meter key; the whole key, 36
    // bytes, goes on with the start and the usage type.
    std::snprintf(start, sizeof start, "%-10.10s%-10.10s", sys.c_str(), from.c_str());
    for (const std::string& old_row :
         rows_where(RB_METER, 1, start, 529, {{0, 10, sys}, {kMeterComponent, 10, from}})) {
        std::string moved = old_row;
        put_code(moved.data(), kMeterComponent, 10, to);
        if (!move_row(RB_METER, old_row, moved, 36)) return false;
    }
    return true;
}

// Sets the status in place. The number stays, so no dependent row has to move and a single rewrite
// is enough without a transaction. When the rewrite itself fails the result is 0 with the code
// still blank.
int RBReadComponentLocked(const char* component, const char* system, char* error_code) {
    std::snprintf(error_code, 4, "   ");
    failure_key.clear();
    char row[RB_COMPONENT_ROW + 1] = {};
    if (!read_locked(kTakingSlot, system, code_of(component), row, error_code)) return 0;
    put_code(row, kComponentStatus, 1, "T");
    const int ok = FileRewrite(RB_COMPONENT, kTakingSlot, row);
    FileUnlock(RB_COMPONENT, kTakingSlot);
    return ok ? -1 : 0;
}

// Checks come before changes: both rows are locked, the taking one is seen to be live and a free
// number is known before the transaction opens. The early returns therefore only have locks to
// release.
int RBCheckComponentLive(const char* component, const char* system, char* error_code) {
    std::snprintf(error_code, 4, "   ");
    failure_key.clear();
    const std::string taking = code_of(component), sys = code_of(system);
    // The main component cannot take its own place.
    if (taking == kMain) return -1;
    char taking_row[RB_COMPONENT_ROW + 1] = {}, main_row[RB_COMPONENT_ROW + 1] = {};
    if (!read_locked(kTakingSlot, sys.c_str(), taking, taking_row, error_code)) return 0;
    // Also called when only the taking row has been locked so far.
    auto release = [] {
        FileUnlock(RB_COMPONENT, kTakingSlot);
        FileUnlock(RB_COMPONENT, kMainSlot);
    };
    if (rb_text(taking_row, kComponentStatus, 1) == "T") {
        fail("is_terminated", "component_terminated", taking, error_code);
        release();
        return 0;
    }
    // If no number is free, the pop-up has been shown by the search itself, and error_code stays
    // blank.
    char temporary[11] = {};
    if (!RBFreeComponentNumber(temporary, sys.c_str())) {
        release();
        return 0;
    }
    if (!read_locked(kMainSlot, sys.c_str(), kMain, main_row, error_code)) {
        release();
        return 0;
    }
    dbi_transaction transaction;
    // Built with an explicit length, since a row may hold zero bytes at which a plain string copy
    // would stop.
    std::string new_main(taking_row, RB_COMPONENT_ROW), old_main(main_row, RB_COMPONENT_ROW);
    put_code(new_main.data(), 10, 10, kMain);
    put_code(old_main.data(), 10, 10, temporary);
    // Both rows are erased before either is written, because the new main row takes the key
    // "00001" that the old one still holds.
    bool ok = FileErase(RB_COMPONENT, kTakingSlot) && FileErase(RB_COMPONENT, kMainSlot) &&
              FileWrite(RB_COMPONENT, kTakingSlot, new_main.data(), 0) &&
              FileWrite(RB_COMPONENT, kMainSlot, old_main.data(), 0);
    // The order matters. For "00002" the rows of "00001" go to "99999" first, then those of
    // "00002" go to "00001". The other way round both sets would meet under "00001" and could no
    // longer be told apart.
    ok = ok && RBMoveComponentLinks(kMain, temporary, sys.c_str()) &&
         RBMoveComponentLinks(taking.c_str(), kMain, sys.c_str());
    if (!ok || transaction.commit() < 0) {
        transaction.abort();
        release();
        return 0;
    }
    // The locks are held until the commit is through, so both rows stay reserved for the whole
    // exchange.
    release();
    return -1;
}

namespace {

// The live components other than the main one, for the choice of a new
// main component.
struct candidate_list {
    // Copies of the rows, so the browse does not depend on the file's position. The index at
    // starts before the first row, so that a "next" read gives row 0.
    std::vector<std::string> rows;
    int at = -1;
};

// The read function handed to browse_records, serving rows from the list as if it were a file:
// mode 1 looks up a key, 2 and 3 step forward and back, 4 and 5 go to the first and last row. The
// result is 0 or an error code such as MISSING or ENDFILE.
int read_candidate(int mode, char* key, int key_length, void* row, int row_length, void* data) {
    auto* list = static_cast<candidate_list*>(data);
    const int count = static_cast<int>(list->rows.size());
    auto key_of = [&](int i) { return list->rows[static_cast<size_t>(i)].substr(0, 20); };
    int next = -1;
    if (mode == 1) {
        // System and component, the first 20 bytes of a row, are its key. The search relies on the
        // rows being in key order.
        const std::string wanted(key, static_cast<size_t>(std::min<int>(key_length, 20)));
        int i = 0;
        while (i < count && key_of(i) < wanted) ++i;
        list->at = i;
        if (i >= count || key_of(i) != wanted) return MISSING;
        next = i;
    } else if (mode == 2) {
        next = list->at + 1;
    } else if (mode == 3) {
        next = list->at - 1;
    } else if (mode == 4) {
        next = 0;
    } else if (mode == 5) {
        next = count - 1;
    }
    // Stepping past either end leaves the position alone, so the opposite step still works from
    // the last row given. An empty list ends here in modes 2 to 5.
    if (next < 0 || next >= count) return ENDFILE;
    list->at = next;
    const std::string& r = list->rows[static_cast<size_t>(next)];
    std::memcpy(row, r.data(), std::min<size_t>(r.size(), static_cast<size_t>(row_length)));
    std::snprintf(key, static_cast<size_t>(key_length) + 1, "%s", key_of(next).c_str());
    return 0;
}

// The two moves of the main role in one transaction: the main component
// to a free number (status main_status, blank keeps its own), then the
// taking one to "00001" (status new_status, blank keeps its own). The
// new main row into row. false with nothing changed.
bool swap_main(const std::string& system, const std::string& taking, const char* main_status, const char* new_status,
               char* row) {
    // Looked up before the transaction opens, so that a system with no number left returns without
    // anything to abort.
    char temporary[11] = {};
    if (!RBFreeComponentNumber(temporary, system.c_str())) return false;
    char main_row[RB_COMPONENT_ROW + 1] = {}, taking_row[RB_COMPONENT_ROW + 1] = {};
    // Each row is read with lock by its renumbering; here only for its
    // status.
    auto read = [&](const char* component, char* out) {
        // Read without lock, through kMainSlot, while the renumbering works in kMoveSlot.
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%s", component_key(system.c_str(), component).c_str());
        return FileRead(RB_COMPONENT, kMainSlot, 'D', 1, key, 0, out, 0) != 0;
    };
    dbi_transaction transaction;
    // The status is taken from the row just read when main_status is blank. RBRenumberComponent
    // also writes the new number and status into main_row.
    bool ok = read(kMain, main_row) &&
              RBRenumberComponent(temporary, kMain, system.c_str(),
                                  *main_status ? main_status : rb_text(main_row, kComponentStatus, 1).c_str(), main_row);
    // Reached only when "00001" has been vacated; the taking row then moves into it.
    ok = ok && read(taking.c_str(), taking_row) &&
         RBRenumberComponent(kMain, taking.c_str(), system.c_str(),
                             *new_status ? new_status : rb_text(taking_row, kComponentStatus, 1).c_str(), taking_row);
    if (!ok || transaction.commit() < 0) {
        transaction.abort();
        return false;
    }
    // row is filled only after the commit. By then taking_row carries "00001" and its final
    // status.
    std::memcpy(row, taking_row, RB_COMPONENT_ROW);
    return true;
}

}  // namespace

// What is written is the caller's row, changed in place to the new number and status; the locked
// read only gives FileErase its row. Dependent rows follow last, since their move looks the
// component up under its new number.
bool RBRenumberComponent(const char* new_number, const char* old_number, const char* system, const char* status,
                         char* row) {
    const std::string sys = code_of(system), from = code_of(old_number), to = code_of(new_number);
    char key[RECORD_KEY_MAX + 1], current[RB_COMPONENT_ROW + 1] = {};
    std::snprintf(key, sizeof key, "%s", component_key(sys.c_str(), from.c_str()).c_str());
    if (!FileRead(RB_COMPONENT, kMoveSlot, 'D', 1, key, 1, current, 0)) return false;
    if (!FileErase(RB_COMPONENT, kMoveSlot)) return false;
    put_code(row, kComponentStatus, 1, code_of(status));
    put_code(row, 10, 10, to);
    if (!FileWrite(RB_COMPONENT, kMoveSlot, row, 0)) return false;
    return RBMoveComponentLinks(from.c_str(), to.c_str(), sys.c_str());
}

int RBChooseNewMainComponent(char* row, rb_maint_context* c) {
    const std::string system = code_of(c->system);
    candidate_list list;
    char candidate[RB_COMPONENT_ROW + 1] = {};
    // Terminated components and the main one are left out, so the clerk can only pick a row that
    // may take the role.
    for (int first = 1; RBNextComponent(kMoveSlot, system.c_str(), candidate, &first);)
        if (rb_text(candidate, 10, 10) != kMain && rb_text(candidate, kComponentStatus, 1) != "T")
            list.rows.emplace_back(candidate, RB_COMPONENT_ROW);
    brformat(1, fmsg("system_number"), BR_TEXT, 21, 0);
    brformat(2, fmsg("product_number"), BR_TEXT, 20, 112);
    char key[RECORD_KEY_MAX + 1] = {};
    char chosen[RB_COMPONENT_ROW + 1] = {};
    const int got = browse_records(2, read_candidate, &list, key, 20, chosen, RB_COMPONENT_ROW);
    if (got == 1) {
        // F1 restores the main component in row from the file. The lock that comes with the read
        // is not needed and is let go at once.
        char code[4] = {};
        read_locked(kMainSlot, system.c_str(), kMain, row, code);
        FileUnlock(RB_COMPONENT, kMainSlot);
        return 1;
    }
    // Any key other than F9 changes nothing, and neither does F9 with an empty list.
    if (got != 9 || list.rows.empty()) return 0;
    // The old main component ends terminated under its free number and the chosen one active as
    // "00001". Only after a completed swap does the context point to "00001".
    if (!swap_main(system, rb_text(chosen, 10, 10), "T", "A", row)) return 0;
    std::snprintf(c->component, sizeof c->component, "%s", kMain);
    return 0;
}

// confirm gives -1 for yes; any other answer leaves before the context is touched.
void RBAssignMainComponent(rb_maint_context* c, explosion_tree* tree, int ask) {
    if (ask && confirm(fmsg("reassign_main_comp")) != -1) return;
    const std::string system = code_of(c->system);
    const std::string chosen(rtrim(tree->codes[tree->cursor_line][0]));
    std::snprintf(c->component, sizeof c->component, "%s", chosen.c_str());
    char row[RB_COMPONENT_ROW + 1] = {};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", component_key(system.c_str(), chosen.c_str()).c_str());
    // A cursor line without a component, or one no longer on file, is passed over without a
    // message.
    if (chosen.empty() || !FileRead(RB_COMPONENT, kTakingSlot, 'D', 1, key, 0, row, 0)) return;
    if (chosen == kMain) {
        fpopmsg("is_main_component");
        return;
    }
    if (rb_text(row, kComponentStatus, 1) == "T") {
        fpopmsg("is_terminated", chosen);
        return;
    }
    // The exchange needs a main component to move away. Without one on file nothing is done.
    std::snprintf(key, sizeof key, "%s", component_key(system.c_str(), kMain).c_str());
    if (!FileFindKey(RB_COMPONENT, kMoveSlot, 'D', 1, key)) return;
    // Blank statuses let both components keep their own. swap_main aborts by itself when a change
    // fails, so nothing is left to undo here.
    swap_main(system, chosen, "", "", row);
}
