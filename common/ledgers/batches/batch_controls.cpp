/*
 * Answers yes or no questions for ledger postings, with -1 as yes and 0 as no, apart from the
 * check digit and the two cached switches. The authoriser check reads the user and tests
 * existence, right and limit in that order, so the first failure names the message. The interest
 * list functions share one reader, which finds a list by its 3-character prefix and locks the row
 * on request. Only the locking one has to release something afterwards.
 */
#include "common/ledgers/batches/batch_controls.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/purchase_users.h"

namespace {

constexpr int kPouserFile = 26;
constexpr int kInterestRow = 150;
constexpr int kListCode = 3;

bool blank(const char* text) { return !text || rtrim(std::string_view(text)).empty(); }

// The key is missing or blank; asked once and kept in *cache.
int key_unset_once(int* cache, const char* name) {
    // A negative cache means not asked yet; 0 and 1 are both answers, so the caller must start it
    // at -1.
    if (*cache < 0) *cache = blank(syskey_get(name, "00")) ? 1 : 0;
    return *cache;
}

// Reads the first row of the list (rows keyed from the 3-character list
// code), with lock when asked; true when it belongs to the list.
bool read_first_of_list(const char* code, int handle, int lock, char (&row)[kInterestRow]) {
    char key[kListCode + 1];
    std::snprintf(key, sizeof key, "%-3.3s", code);
    char found[256] = {};
    std::snprintf(found, sizeof found, "%s", key);
    int status = dbi_read(handle, DBI_EQUAL, found, 1, lock, row, sizeof row);
    // The exact read misses when row keys are longer than the list code, and the next row in order
    // is then the first candidate. A locked row ends the search: stepping past it would test a
    // different row.
    if (status < 0 && status != LOCKED) status = dbi_read(handle, DBI_NEXT, found, 1, lock, row, sizeof row);
    // The status comes first because row is unset after a failed read. The prefix test rejects a
    // neighbour: "AB" is padded to "AB " and does not match a row of "AB1".
    return status >= 0 && std::strncmp(row, key, kListCode) == 0;
}

}  // namespace

int batch_number_next(char* batch, int mode) {
    const char prefix = batch[0];
    const bool digits = std::isdigit(static_cast<unsigned char>(batch[1])) &&
                        std::isdigit(static_cast<unsigned char>(batch[2])) &&
                        std::isdigit(static_cast<unsigned char>(batch[3]));
    // -1 stands for a number that is not three digits; it fails every branch below, so next stays
    // 0.
    const int n = digits ? (batch[1] - '0') * 100 + (batch[2] - '0') * 10 + (batch[3] - '0') : -1;
    char next = 0;
    int number = 0;
    if (n >= 0 && n < 999 && (std::isdigit(static_cast<unsigned char>(prefix)) || (prefix >= 'A' && prefix <= 'Z'))) {
        next = prefix;
        number = n + 1;
    } else if (n == 999 && prefix >= '0' && prefix <= '8') {
        next = static_cast<char>(prefix + 1);
        number = 0;
    } else if (n == 999 && prefix == '9') {
        next = 'A';
        // Letter series start at 001 where digit series start at 000: "8999" gives "9000", but
        // "9999" gives "A001" and "A999" gives "B001".
        number = 1;
    } else if (n == 999 && prefix >= 'A' && prefix <= 'Y') {
        next = static_cast<char>(prefix + 1);
        number = 1;
    }
    if (!next) {
        if (mode == -1) fpopmsg("cant_get_next_batch", std::string(batch, BATCH_NUMBER));
        return 0;
    }
    char text[BATCH_NUMBER + 1];
    std::snprintf(text, sizeof text, "%c%03d", next, number);
    // Exactly four bytes are copied, without the terminator, so batch may be a field inside a
    // record.
    std::memcpy(batch, text, BATCH_NUMBER);
    return -1;
}

int po_ledger_or_installed(const char* ledger) {
    if (ledger && std::strcmp(ledger, "po") == 0) return -1;
    return syskey_yes("PO_INSTAL", "00") ? -1 : 0;
}

int authoriser_check(const char* ledger, const char* authoriser, double value, int checking_on, int quiet) {
    if (!po_ledger_or_installed(ledger) || !checking_on) return -1;
    pouser_row user{};
    char key[sizeof user.user_id + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", authoriser ? authoriser : "");
    const char* message = nullptr;
    if (FileRead(kPouserFile, 0, 'D', 1, key, 0, &user, 0) < 0 || errcode < 0) {
        message = "auth_not_on_file";
    } else if (user.invoice_authorise != 'Y' && user.invoice_authorise != 'y') {
        message = "not_allowed_invs";
    } else if (pellround(value, 9) <= pellround(user.invoice_limit, 9)) {
        return -1;
    } else {
        message = "inv_limit_exceeded";
    }
    // Kept across the pop-up, so the caller sees the status of the user's read.
    const int status = errcode;
    if (!quiet) fpopmsg(message, std::string(rtrim(std::string_view(authoriser ? authoriser : ""))));
    errcode = status;
    return 0;
}

int interest_list_exists(const char* code, int handle) {
    char row[kInterestRow];
    return read_first_of_list(code, handle, 0, row) ? -1 : 0;
}

int interest_list_lock(const char* code, int handle, int fatal) {
    char key[kListCode + 1];
    std::snprintf(key, sizeof key, "%-3.3s", code);
    char row[kInterestRow];
    if (read_first_of_list(code, handle, 1, row)) return -1;
    // Another list's row (or none, or one held by another user): what was
    // locked here is let go again.
    dbi_unlock(handle, 0);
    const std::string list = std::string(rtrim(std::string_view(key)));
    if (fatal) {
        printlog(fmsg("not_exclusive", list));
        // Ends the program, so the pop-up below belongs to the non-fatal case alone.
        aborterr(fmsg("list_not_locked", list));
    }
    fpopmsg("not_exclusive", list);
    return 0;
}

// A blank end counts as open. The comparison is by character, so "10" sorts before "9" and numbers
// need equal widths.
int range_in_order(const char* from, const char* to) {
    if (blank(from) || blank(to)) return -1;
    return std::strcmp(from, to) <= 0 ? -1 : 0;
}

// For 123456 the products are 7, 6, 3, 28, 15 and 6, together 65, which gives 5. For 1234567 the
// last six digits 234567 sum to 87, which gives 7.
int check_digit_731(long n) {
    long v = std::labs(n) % 1000000;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06ld", v);
    static constexpr int weights[6] = {7, 3, 1, 7, 3, 1};
    int sum = 0;
    for (int i = 0; i < 6; ++i) sum += (digits[i] - '0') * weights[i];
    return sum % 10;
}

int pl_last_inv_a_unset() {
    // Static and private to this function, so the two switches never share an answer; a key
    // changed later in the process goes unnoticed.
    static int cache = -1;
    return key_unset_once(&cache, "PLLASTINVA");
}

int sl_last_csh_a_unset() {
    static int cache = -1;
    return key_unset_once(&cache, "SLLASTCSHA");
}
