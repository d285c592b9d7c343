// Ship numbers of shipping departments and the shipping history of ship
// notes.
#include "common/orders/shipping/ship_numbers.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/orders/shipping/ship_details.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/services/dir_table.h"
#include "tables/sales_document_print.h"
#include "tables/sales_orders.h"

// Rows of this table go to ARead, AWrite and ARewrite as raw memory with their sizeof, so a
// changed struct layout would shift the fields of stored rows. These checks stop the build
// instead.
static_assert(sizeof(stshist_row) == 185);
static_assert(offsetof(stshist_row, first_form) == 29 && offsetof(stshist_row, newest) == 53 &&
              offsetof(stshist_row, total_packages) == 170 && offsetof(stshist_row, department) == 182);
static_assert(offsetof(ophead_row, reserved_628) == 628);

namespace {

constexpr int SYSDIR_FILE = 0;
constexpr int SYSDIR_LOCK_SLOT = 2;
// Forms run from 0 to 9999999999, so their cycle has 10000000000 values. Ship numbers share the
// maximum but restart at 1, so opdprint_ship_number does not use this constant.
constexpr double SHIP_FORM_WRAP = SHIP_NUMBER_MAX + 1;
constexpr int HISTORY_SEQUENCES = 999;

// The system key of a department's counter ("LASTSHNO01").
std::string department_key(const char* prefix, const char* department) {
    // The department is padded or cut to two characters and the padding is trimmed off again: "1"
    // gives "LASTSHNO1", and a null or blank department gives the bare prefix.
    char key[16];
    std::snprintf(key, sizeof key, "%s%-2.2s", prefix, department ? department : "");
    return std::string(rtrim(key));
}

// The number a counter text holds: 0 for a text that is not a number or
// is below 0.
double counter_value(std::string_view text) {
    const std::string value(trim(text));
    if (value.empty()) return 0;
    char* end = nullptr;
    const double n = std::strtod(value.c_str(), &end);
    // The whole text must be the number: "12x" leaves *end on the 'x' and counts as 0, as do
    // infinities and NaN, which strtod accepts. A fraction is dropped, so "12.7" gives 12.
    if (end == value.c_str() || *end != '\0' || !std::isfinite(n) || n < 0) return 0;
    return std::floor(n);
}

// True when writing last over the stored form moves the counter forward:
// ahead of it by less than half the cycle, so that the wrap after
// 9999999999 counts as forward and an older form never does.
bool form_moves_forward(double stored, double last) {
    // The cycle is added before fmod because fmod keeps the sign of its first argument. Stored
    // 9999999999 and last 2 give 3, which is forward; stored 100 and last 90 give 9999999990, over
    // half the cycle and so backwards; equal forms give 0, which is not forward either.
    const double ahead = std::fmod(last - stored + SHIP_FORM_WRAP, SHIP_FORM_WRAP);
    return ahead > 0 && ahead < SHIP_FORM_WRAP / 2;
}

// Stores last in "LASTSHFM" + department unless that moves it backwards.
void store_last_form(const char* department, double last) {
    const std::string key = department_key("LASTSHFM", department);
    int missing = 1;
    const std::string stored(trim(syskey(key.c_str(), SYSKEY_TRIM, nullptr, &missing)));
    char text[24];
    std::snprintf(text, sizeof text, "%010.0f", last);
    // A missing or blank key is written without the comparison: counted as 0, it would refuse a
    // first form of 5000000000 or more.
    if (!missing && !stored.empty() && !form_moves_forward(counter_value(stored), last)) return;
    char code[3] = {};
    std::snprintf(code, sizeof code, "%-2.2s", department ? department : "");
    if (!shipform_write(code, text)) fpopmsg("ship_form_not_written", key, errcode);
}

}  // namespace

// The key is read under a row lock and rewritten before the unlock, so two runs for the same
// department cannot read one value and both give out its successor.
int opdprint_ship_number(char* ship_number, const char* department) {
    const std::string key = department_key("LASTSHNO", department);
    const int handle = FileOpen(SYSDIR_FILE, SYSDIR_LOCK_SLOT);
    sysdir_rec row{};
    row_lock_policy policy;
    policy.popup = "ship_key_locked";
    policy.popup_text = key.c_str();
    policy.give_up = [&key] { runlog_write(fmsg("ship_key_locked", key)); };
    char read_key[RECORD_KEY_MAX + 1] = {};
    const int status = wait_for_row_lock(
        [&] {
            // The key buffer is filled again for every try, so a retry looks for the same key
            // whatever the read before it left there.
            std::snprintf(read_key, sizeof read_key, "%s", key.c_str());
            return ARead(handle, DBI_EQUAL, read_key, 1, 1, &row, sizeof row);
        },
        policy);
    if (ship_number) ship_number[0] = '\0';
    if (status < 0) {
        const int saved = errcode;
        if (saved != LOCKED) fpopmsg("ship_key_missing", key);
        errcode = saved;
        return 0;
    }
    // One byte longer than the field and zeroed, so the copy is terminated even when the value
    // fills the field to its last byte.
    char value[sizeof row.value + 1] = {};
    std::memcpy(value, row.value, sizeof row.value);
    const double last = counter_value(value);
    const double next = last < SHIP_NUMBER_MAX ? last + 1 : 1;
    char text[24];
    std::snprintf(text, sizeof text, "%010.0f", next);
    field_set(row.value, text);
    const int written = ARewrite(handle, &row, sizeof row, 1);
    // errcode is kept across the unlock and the pop-up, either of which may set it, so the caller
    // finds the status of the rewrite.
    const int saved = errcode;
    dbi_unlock(handle, 0);
    errcode = saved;
    if (written < 0) {
        fpopmsg("ship_key_not_written", key, saved);
        errcode = saved;
        return 0;
    }
    if (ship_number) std::snprintf(ship_number, 11, "%s", text);
    return -1;
}

int opdprint_ship_history(const ophead_row* header, const char* department, double* next_form, int pages) {
    if (!header) return 0;
    ship_history_entry entry;
    // Here and below the precision limits how much is read as well as written, so a header field
    // filled to its full width without a terminator is not read past that width.
    std::snprintf(entry.ship_number, sizeof entry.ship_number, "%.10s", header->reserved_628);
    std::snprintf(entry.source, sizeof entry.source, "OP%-10.10s", header->order_number);
    std::snprintf(entry.client, sizeof entry.client, "%.10s", header->customer);
    std::snprintf(entry.address1, sizeof entry.address1, "%.32s", header->address1);
    std::snprintf(entry.shipper[0], sizeof entry.shipper[0], "%.10s", header->shipper1);
    std::snprintf(entry.shipper[1], sizeof entry.shipper[1], "%.10s", header->shipper2);
    std::snprintf(entry.shipper[2], sizeof entry.shipper[2], "%.10s", header->shipper3);
    std::snprintf(entry.delivery_method, sizeof entry.delivery_method, "%.10s", header->delivery_method);
    std::snprintf(entry.delivery_reason, sizeof entry.delivery_reason, "%.10s", header->delivery_reason);
    entry.total_packages = header->total_packages;
    entry.total_weight = header->shipping_weight;
    const long despatched = datchk(header->date_despatched);
    entry.despatch_date = static_cast<int32_t>(despatched > 0 ? despatched : 0);
    return opdprint_ship_history(entry, department, next_form, pages);
}

int opdprint_ship_history(const ship_history_entry& entry, const char* department, double* next_form, int pages) {
    const char* dept = department ? department : "";
    stshist_row row{};
    std::snprintf(row.source, sizeof row.source, "%.12s", entry.source);
    const bool numbered = next_form && *next_form != -1;
    double last = 0;
    if (numbered) {
        const double first = *next_form;
        // The range includes its first form, hence the - 1, and a page count below 1 uses one
        // form. From 9999999998 with 4 pages the sum is 10000000001, which wraps to 1: the forms
        // are 9999999998, 9999999999, 0 and 1, and *next_form ends at 2.
        last = first + (pages > 0 ? pages : 1) - 1;
        if (last > SHIP_NUMBER_MAX) last -= SHIP_FORM_WRAP;
        // first_form carries the department in front of its number, last_form the number alone.
        // Without numbered forms first_form holds just the padded department and last_form stays
        // zeroed.
        std::snprintf(row.first_form, sizeof row.first_form, "%-2.2s%010.0f", dept, first);
        std::snprintf(row.last_form, sizeof row.last_form, "%010.0f", last);
    } else {
        std::snprintf(row.first_form, sizeof row.first_form, "%-12.12s", dept);
    }
    field_set(row.newest, "N");
    row.date_printed = static_cast<int32_t>(today());
    row.despatch_date = entry.despatch_date;
    field_set(row.customer, entry.client);
    std::snprintf(row.address1, sizeof row.address1, "%.32s", entry.address1);
    field_set(row.shipper1, entry.shipper[0]);
    field_set(row.shipper2, entry.shipper[1]);
    field_set(row.shipper3, entry.shipper[2]);
    field_set(row.delivery_method, entry.delivery_method);
    field_set(row.delivery_reason, entry.delivery_reason);
    row.total_packages = entry.total_packages;
    row.shipping_weight = entry.total_weight;
    std::snprintf(row.department, sizeof row.department, "%-2.2s", dept);

    dir_table table("STFILESDD", "stshist.m", 0, 1);
    if (!table.ok()) {
        const int saved = errcode;
        fpopmsg("shiphist_not_written", entry.source, saved);
        errcode = saved;
        return 0;
    }
    bool written = false;
    // The insert itself tests whether a sequence is free. A duplicate key means an earlier print
    // holds it, so that row is locked, marked and unlocked before the next sequence is tried. With
    // two earlier prints, sequences 1 and 2 are set to "Y" and the new row goes in as 3.
    for (int sequence = 1; sequence <= HISTORY_SEQUENCES && !written; ++sequence) {
        // Two characters of department, ten of ship number and three of right-aligned sequence:
        // department "01", number "0000000042" and sequence 3 give "010000000042  3".
        std::snprintf(row.ship_key, sizeof row.ship_key, "%-2.2s%10.10s%3d", dept, entry.ship_number, sequence);
        if (AWrite(table.handle, &row, sizeof row, 1) >= 0) {
            written = true;
            break;
        }
        if (errcode != DUPLICATE) {
            const int saved = errcode;
            fpopmsg("shiphist_not_written", row.ship_key, saved);
            errcode = saved;
            return 0;
        }
        // An earlier print of the number: it is no longer the newest.
        stshist_row earlier{};
        char key[sizeof row.ship_key + 1] = {};
        row_lock_policy policy;
        policy.popup = "shiphist_rec_lock";
        policy.popup_text = row.ship_key;
        policy.give_up = [&row] { runlog_write(fmsg("shiphist_rec_lock", row.ship_key)); };
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(key, sizeof key, "%s", row.ship_key);
                return ARead(table.handle, DBI_EQUAL, key, 1, 1, &earlier, sizeof earlier);
            },
            policy);
        // Giving up here does not undo the rows already set to "Y" in this loop; that is left to
        // the caller's transaction.
        if (status < 0) {
            const int saved = errcode;
            fpopmsg("shiphist_not_written", row.ship_key, saved);
            errcode = saved;
            return 0;
        }
        field_set(earlier.newest, "Y");
        const int rewritten = ARewrite(table.handle, &earlier, sizeof earlier, 1);
        const int saved = errcode;
        dbi_unlock(table.handle, 0);
        if (rewritten < 0) {
            fpopmsg("shiphist_not_written", row.ship_key, saved);
            errcode = saved;
            return 0;
        }
    }
    // Reached whether or not a sequence was free, so the forms count on even when the result is 0
    // because all 999 are taken. The error returns above leave the stored form and *next_form as
    // they were.
    if (numbered) {
        store_last_form(dept, last);
        *next_form = last + 1 > SHIP_NUMBER_MAX ? 0 : last + 1;
    }
    return written ? -1 : 0;
}
