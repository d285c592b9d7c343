// Automatic product and family numbers from the system key EPSTNEXT.
#include "stock/product_numbers/product_numbers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/stock.h"

namespace {

constexpr const char* NEXT_KEY = "EPSTNEXT";
// Callers' code buffers need one byte more, 21 in all. The "%-20.20s" formats below repeat this
// width and have to change with it.
constexpr int PICTURE_WIDTH = 20;
// Also ends the multiplication that works out the largest number, so that a long family length
// cannot overflow an int.
constexpr int FAMILY_MAX = 999999;

// The discrete transaction of one number: committed with the scope, so
// that the number is taken whatever becomes of the caller's transaction.
struct numbering {
    numbering() { ABegin(); }
    ~numbering() { ACommit(); }
    // A copy would commit a second time when it goes out of scope.
    numbering(const numbering&) = delete;
    numbering& operator=(const numbering&) = delete;
};

// The locked row of EPSTNEXT in file 0, slot 2, released with the scope.
struct locked_key {
    ~locked_key() {
        // Keeps the status of the last table call across the unlock, which may set errcode itself.
        const int kept = errcode;
        dbi_unlock(FileOpen(0, 2), 0);
        errcode = kept;
    }
};

// Stores value ("%-30.30s") in the locked row and rewrites it; false after
// the pop-up "syskey_write_failed".
bool store_next(sysdir_rec& row, const char* value) {
    std::memset(row.value, 0, sizeof row.value);
    std::snprintf(row.value, sizeof row.value, "%-30.30s", value);
    if (ARewrite(FileOpen(0, 2), &row, sizeof row, 1) >= 0) return true;
    // Saved before the pop-up, which may change errcode, and put back for the caller afterwards.
    const int status = errcode;
    fpopmsg("syskey_write_failed", NEXT_KEY, status);
    errcode = status;
    return false;
}

// True when a product code of the open stock table begins with number.
bool number_used(int stock, const char* number) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", number);
    stock_row row;
    // An exact match settles it. Otherwise the next product in key order is enough, because codes
    // that begin with number sort directly after it: for 000128 the next one may be 0001281, which
    // makes the number used.
    if (ARead(stock, DBI_EQUAL, key, 2, 0, &row, sizeof row) >= 0) return true;
    if (ARead(stock, DBI_NEXT, key, 2, 0, &row, sizeof row) < 0) return false;
    return std::strncmp(row.product, number, std::strlen(number)) == 0;
}

}  // namespace

int st_number_step(const char* picture, const char* markers, char* number) {
    char& c = *number;
    if (*picture == markers[0]) {
        // The case is decided before the step, since 'Z' + 1 is '[' and would no longer count as
        // upper case. A blank starts from '@', the character before 'A', so its step gives 'A' and
        // no carry.
        const bool upper = c == ' ' || c <= 'Z';
        c = static_cast<char>((c == ' ' ? '@' : c) + 1);
        if (upper && c > 'Z') c = 'A';
        else if (!upper && static_cast<unsigned char>(c) > 'z') c = 'a';
        else return -1;
        return 0;
    }
    if (*picture == markers[1]) {
        // A blank starts from '/', the character before '0', and becomes '0' without a carry.
        c = static_cast<char>((c == ' ' ? '/' : c) + 1);
        if (c <= '9') return -1;
        c = '0';
        return 0;
    }
    // A fixed position answers like a carry, so the step goes on to its left: under "A-99" the
    // number "A-99" becomes "B-00".
    return 0;
}

int st_number_increment(const char* picture, const char* markers, char* number) {
    const size_t n = std::min(std::strlen(picture), std::strlen(number));
    for (size_t i = n; i-- > 0;)
        if (st_number_step(picture + i, markers, number + i) != 0) break;
    return 1;
}

int st_next_product_number(char* code) {
    char markers[3];
    // A missing EPSTCHAR gives the default "00", two equal markers, and is refused below. A single
    // character is padded with a blank and refused as well.
    std::snprintf(markers, sizeof markers, "%-2.2s", syskey_get("EPSTCHAR", "00"));
    if (!syskey_exists("EPSTFORMAT")) return 0;
    // Blank markers would take the picture's padding for positions.
    if (markers[0] == ' ' || markers[1] == ' ' || markers[0] == markers[1]) {
        fpopmsg("syskey_invalid", "EPSTCHAR");
        return 0;
    }
    char picture[PICTURE_WIDTH + 1];
    std::snprintf(picture, sizeof picture, "%-20.20s", syskey_get("EPSTFORMAT", "00"));

    // From here on every return commits the discrete transaction through the destructor.
    numbering tx;
    sysdir_rec row;
    int missing = 0;
    sysdir_read_locked(NEXT_KEY, reinterpret_cast<char*>(&row), &missing);
    if (missing || errcode < 0) return 0;
    // Created after the read has succeeded, so the early return above does not unlock a row that
    // was never locked.
    locked_key lock;
    char number[PICTURE_WIDTH + 1];
    // Padded to the width of the picture so that the positions line up. An empty value becomes
    // blanks, and under "AA9999" the step then gives "     0".
    std::snprintf(number, sizeof number, "%-20.20s", std::string(field_text(row.value)).c_str());
    st_number_increment(picture, markers, number);
    // code is written after the rewrite has succeeded, so a failure leaves the caller's text
    // alone.
    if (!store_next(row, number)) return 0;
    std::snprintf(code, PICTURE_WIDTH + 1, "%s", std::string(rtrim(number)).c_str());
    return -1;
}

int st_next_family_number(const vestra_code_config* config, char* family) {
    if (!config) return 0;
    char directory[64] = {};
    t_rdsys(-1, "STFILESDD", directory, 0, 1);
    // The file name is appended directly to this directory further down.
    PathEndSlash(directory);

    numbering tx;
    sysdir_rec row;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", NEXT_KEY);
    // The clerk is told before each new try; a run without one gives up
    // after about a minute.
    row_lock_policy policy;
    policy.popup = "syskey_locked";
    policy.popup_text = NEXT_KEY;
    policy.give_up = [] { runlog_write(fmsg("syskey_locked", NEXT_KEY)); };
    wait_for_row_lock([&] { return ARead(FileOpen(0, 2), DBI_EQUAL, key, 1, 1, &row, sizeof row); }, policy);
    if (errcode < 0) {
        fpopmsg("syskey_not_found", NEXT_KEY);
        return 0;
    }
    locked_key lock;
    const std::string value(rtrim(field_text(row.value)));
    const int length = config->family_length;
    int largest = 1;
    // For length 4 this gives 10000, so the largest number is 9999. For length 9 it stops at
    // 1000000 and the limit is 999999.
    for (int i = 0; i < length && largest <= FAMILY_MAX; ++i) largest *= 10;
    largest = std::min(largest - 1, FAMILY_MAX);
    // Nine digits at most keep std::stoi within the range of an int.
    bool digits = !value.empty() && value.size() <= 9;
    for (char c : value) digits = digits && std::isdigit(static_cast<unsigned char>(c));
    const int last = digits ? std::stoi(value) : 0;
    // The value must be as long as the family code, so "00123" is refused for length 6. "999999"
    // passes here, but the search below then has no number left to try.
    if (static_cast<int>(value.size()) != length || !digits || last < 1 || last > largest) {
        fpopmsg("syskey_invalid", NEXT_KEY);
        return 0;
    }

    char number[16] = {};
    bool found = false;
    {
        dbi_handle stock;
        const std::string path = std::string(directory) + "stock.m";
        AOpen(path.c_str(), nullptr, 0, stock.out(), 0, 0);
        // If stock.m does not open, the loop does not run and the call ends as if no number were
        // free.
        for (int n = last + 1; n <= largest && stock.ok(); ++n) {
            std::snprintf(number, sizeof number, "%0*d", length, n);
            if (!number_used(stock.get(), number)) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        fpopmsg("syskey_invalid", NEXT_KEY);
        return 0;
    }
    if (!store_next(row, number)) return 0;
    std::snprintf(family, 21, "%s", number);
    return -1;
}
