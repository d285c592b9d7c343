/*
 * Draws schedule numbers from the system key PGNEXTSCHD and writes payment orders under them as
 * fixed-layout rows. The number is taken under the key's row lock and counted on before the header
 * is written, so a number that turns out to be in use costs another turn rather than an overwrite.
 * pmgo_add_from_table runs header and details as one transaction, and the details depend on the
 * number the header insert returned. Zero means failure to the callers. The cached answer about
 * the module is separate from all this and lasts until it is forgotten.
 */
#include "common/ledgers/payment_orders/payment_orders.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"

namespace {

constexpr int SLOT = 2;
constexpr int SCHEDULES = 1000000;  // six digits
// The amount is the last field: offset 101 plus the 8 bytes of a double.
constexpr int WORK_ROW = 109;

// 3 cannot be mistaken for an answer, since pg_installed stores only -1 or 0.
int installed = 3;  // not read yet

// The schedules are taken inside the postings' transactions: the clerk is
// told once their writes have ended, so that no other clerk waits for them.
template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg_after_end(key, {msg_arg(args)...});
    else runlog_write(fmsg(key, args...));
}

// Takes the number of PGNEXTSCHD into *number and stores the one after
// it; false when the key is missing or its row could not be had.
bool take_schedule(int* number) {
    char row[sizeof(sysdir_rec)];
    int missing = 0;
    const char* value = sysdir_read_locked("PGNEXTSCHD", row, &missing);
    if (missing) {
        tell("syskey_not_found", "PGNEXTSCHD");
        return false;
    }
    // A key that is there but could not be read or locked ends here without a message, unlike the
    // missing key.
    if (errcode < 0) return false;
    *number = std::atoi(value);
    sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
    // Cleared first so that no digits of a longer old value stay behind the new one. A value of 41
    // is stored as 42, and 999999 wraps to 0.
    std::memset(r->value, 0, sizeof r->value);
    std::snprintf(r->value, sizeof r->value, "%d", (*number + 1) % SCHEDULES);
    const int status = ARewrite(FileOpen(0, 2), row, static_cast<int>(sizeof row), 1);
    dbi_unlock(FileOpen(0, 2), 0);
    return status >= 0;
}

}  // namespace

// No header is written or looked for here, so unlike pmgo_head_add this may hand out a number that
// already has one.
int pg_next_schedule() {
    int number = 0;
    return take_schedule(&number) ? number : 0;
}

int pmgo_head_add(const char* source_ref, const char* description, const char* ledger) {
    char row[43] = {};
    const int h = FileOpen(PMGOHEAD_FILE, SLOT);
    if (h < 0) return 0;
    // Only a duplicate goes round again, and each turn has already moved the key on: with 42 in
    // use, 42 is refused, 43 is written and the key is left at 44.
    for (int tries = 0; tries < SCHEDULES; ++tries) {
        int number = 0;
        if (!take_schedule(&number)) return 0;
        std::memset(row, 0, sizeof row);
        char number_text[16];
        std::snprintf(number_text, sizeof number_text, "%06d", number % SCHEDULES);
        // The six digits go in without their terminator; byte 6 stays zero from the memset. The
        // later fields each end in their own zero byte: 7 to 25, 26 to 37, 38 to 39 and 40 to 42.
        std::memcpy(row, number_text, 6);
        std::snprintf(row + 7, 19, "%-*.*s", 18, 18, description ? description : "");
        std::snprintf(row + 26, 12, "%.11s", source_ref ? source_ref : "");
        std::snprintf(row + 38, 2, "N");
        std::snprintf(row + 40, 3, "%.2s", ledger ? ledger : "");
        const int status = AWrite(h, row, static_cast<int>(sizeof row), 0);
        if (status >= 0) return number % SCHEDULES;
        if (status != DUPLICATE) return 0;
    }
    tell("numbers_exhausted", "PGNEXTSCHD");
    return 0;
}

int pmgo_detail_add(int schedule, const char* account, const char* item_ref, const char* payee_name, double amount,
                    const char* ledger) {
    char row[90] = {};
    char lead[64];
    // Schedule, account and reference stand side by side with no separators, 6 + 7 + 32 = 45
    // bytes, so each must be padded to its full width or the next one shifts.
    std::snprintf(lead, sizeof lead, "%06d%-*.*s%-*.*s", schedule % SCHEDULES, 7, 7, account ? account : "", 32, 32,
                  item_ref ? item_ref : "");
    std::memcpy(row, lead, 45);
    std::snprintf(row + 46, 33, "%-*.*s", 32, 32, payee_name ? payee_name : "");
    // Copied bytewise because offset 79 is not aligned for a double.
    std::memcpy(row + 79, &amount, sizeof amount);
    std::snprintf(row + 87, 3, "%.2s", ledger ? ledger : "");
    const int h = FileOpen(PMGODET_FILE, SLOT);
    if (h < 0) return 0;
    return AWrite(h, row, static_cast<int>(sizeof row), 1) >= 0 ? 1 : 0;
}

int pmgo_add_from_table(const char* source_ref, int handle, const char* description, const char* ledger) {
    dbi_beginx();
    const int schedule = pmgo_head_add(source_ref, description, ledger);
    if (schedule <= 0) {
        dbi_abortx();
        return 0;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    // Only sets the position for the NEXT reads below; no row is wanted, and the result is not
    // looked at.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    char row[WORK_ROW];
    while (ARead(handle, DBI_NEXT, key, 1, 0, row, WORK_ROW) >= 0) {
        char text[33];
        char account[8];
        char name[33];
        std::snprintf(text, sizeof text, "%.32s", row);
        std::snprintf(account, sizeof account, "%.7s", row + 48);
        std::snprintf(name, sizeof name, "%.32s", row + 68);
        double amount = 0;
        std::memcpy(&amount, row + 101, sizeof amount);
        if (!pmgo_detail_add(schedule, account, text, name, amount, ledger)) {
            // Told before the abort, so that errcode is still that of the failed write.
            tell("payment_order_not_written", schedule, errcode);
            dbi_abortx();
            return 0;
        }
    }
    if (dbi_commitx() < 0) return 0;
    return schedule;
}

int pg_installed() {
    // Keeps the caller's errcode from being changed by reading the key.
    const errcode_kept kept;
    if (installed == 3) installed = syskey_yes("PG_INSTAL", "00") ? -1 : 0;
    return installed;
}

void pg_installed_forget() { installed = 3; }
