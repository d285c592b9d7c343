// The weight and packages of a shipment, and the last ship-form number of
// each page definition.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/shipping/ship_details.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/screen_helpers/screen_helpers.h"

namespace {

constexpr double SHIPFORM_MAX = 9999999999.0;
constexpr int SYSDIR_FILE = 0;
constexpr int SYSDIR_LOCK_SLOT = 2;

// The system key of the page definition's counter; false when the name
// does not fit a key.
bool shipform_key(const char* page_def, char (&key)[sizeof(sysdir_rec::key) + 1]) {
    const std::string name = "LASTSHFM" + std::string(rtrim(page_def ? page_def : ""));
    // Trailing blanks are already gone and a null name counts as blank, so only the real length
    // matters: A1 makes the ten-character LASTSHFMA1.
    if (name.size() > sizeof(sysdir_rec::key)) return false;
    std::snprintf(key, sizeof key, "%s", name.c_str());
    return true;
}

}  // namespace

// Edits local copies and writes them back only after F9 with both values at zero or above, so F1
// leaves the caller's values alone. Either pointer may be null: that value starts at 0 and is not
// returned.
bool ship_tail(long* packages, double* weight, int f1_allowed) {
    const app_context_scope app("sy", "shipping", 0);
    openform("ship_tail");
    long count = packages ? *packages : 0;
    double mass = weight ? *weight : 0;
    char shown[32];
    std::snprintf(shown, sizeof shown, "%20ld", count);
    putfield("ship_tail", "total_packages", shown);
    std::snprintf(shown, sizeof shown, "%20.5f", mass);
    putfield("ship_tail", "ship_weight", shown);
    usefield(1, "total_packages", 0, &count, "N20.0");
    usefield(2, "ship_weight", 0, &mass, "N20.5");
    bool accepted = false;
    int start = 1;
    for (;;) {
        fkeys(f1_allowed ? fnkey_prompt({"1", "f9_accept"}) : fmsg("f9_accept"));
        if (f1_allowed) allowkey({1, 9, 0});
        else allowkey({9, 0});
        newget(start, 0);
        if (fnkey == 1 && f1_allowed) break;
        // Any other key reads the form again from start, which stays at 2 after a refused weight.
        if (fnkey != 9) continue;
        if (count < 0) {
            fpopmsg("negative_tot_packs");
            start = 1;
            continue;
        }
        if (mass < 0) {
            fpopmsg("negative_ship_weight");
            start = 2;
            continue;
        }
        if (packages) *packages = count;
        if (weight) *weight = mass;
        accepted = true;
        break;
    }
    allowkey({0});
    closform("ship_tail");
    return accepted;
}

// True when the user asks with F9 to recalculate, false when F1 keeps the present values.
bool ship_tail_keys() {
    return poplist_keys({fmsg("f9_recalc_shiptail") + "\n" + fmsg("f1_retain_shiptail")}, {1, 9}) == 9;
}

bool shipform_read(const char* page_def, double* number) {
    char key[sizeof(sysdir_rec::key) + 1] = {};
    // Starts as missing because syskey is not called when the name does not fit a key; that case
    // then gets the same popup.
    int missing = 1;
    const char* value = shipform_key(page_def, key) ? syskey(key, SYSKEY_TRIM, nullptr, &missing) : "";
    if (missing) {
        fpopmsg("shipform_missing", std::string(rtrim(page_def ? page_def : "")));
        return false;
    }
    const std::string text(trim(value));
    if (text.empty()) {
        *number = -1;
        return true;
    }
    // At 9999999999 the next number passes the limit and starts again at 0, as does a negative
    // result.
    const double next = std::atof(text.c_str()) + 1;
    *number = next > SHIPFORM_MAX || next < 0 ? 0 : next;
    return true;
}

// Stores the last number used, to which shipform_read adds one. Returns -1 when stored and 0 when
// not.
int shipform_write(const char* page_def, const char* number_text) {
    char key[sizeof(sysdir_rec::key) + 1] = {};
    if (!shipform_key(page_def, key)) {
        errcode = MISSING;
        return 0;
    }
    sysdir_rec row{};
    const int handle = FileOpen(SYSDIR_FILE, SYSDIR_LOCK_SLOT);
    row_lock_policy policy;
    policy.popup = "system_key_locked";
    policy.popup_text = key;
    policy.give_up = [&key] { runlog_write(fmsg("system_key_locked", key)); };
    char read_key[RECORD_KEY_MAX + 1] = {};
    const int status = wait_for_row_lock(
        [&] {
            // The key is copied afresh for each try, since ARead is given a writable buffer.
            std::snprintf(read_key, sizeof read_key, "%s", key);
            // Fetches the whole row, so that the rewrite changes only its value.
            return ARead(handle, 1, read_key, 1, 1, &row, sizeof row);
        },
        policy);
    if (status < 0) return 0;
    field_set(row.value, number_text ? number_text : "");
    const int written = ARewrite(handle, &row, sizeof row, 1);
    // Keeps the status of the rewrite for the caller, as unlocking may set errcode itself.
    const int saved = errcode;
    dbi_unlock(handle, 0);
    errcode = saved;
    return written >= 0 ? -1 : 0;
}
