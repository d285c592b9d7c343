// Checks of periods against the financial calendar: a period range typed
// on a selection form, and the dates dialog of a posting batch with the
// check that its new period may follow the old one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/periods/period_checks.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/effective_dates.h"
#include "records/catalogue/system_keys.h"

namespace {

bool given(const char* text) { return text && !trim(text).empty(); }

// Rewrites a number text as two digits ("0%d" below 10).
void two_digits(char* text) {
    // Text without a number becomes "00", which range_end then refuses as a period. The fixed
    // width matters because period and year are joined and compared as text.
    const int n = std::atoi(text);
    char out[16];
    std::snprintf(out, sizeof out, n < 10 ? "0%d" : "%d", n);
    field_set(text, 3, out);
}

// Checks one end of the range; writes its YYYYPP. 0, else the result of
// the fault after its pop-up.
int range_end(char* period, char* year, char* yyyypp, int bad_period, int bad_year) {
    two_digits(period);
    two_digits(year);
    char out[16];
    std::snprintf(out, sizeof out, "%4d%-2.2s", year_fix(std::atoi(year)) % 10000, period);
    field_set(yyyypp, 7, out);
    char last[3] = "";
    if (!cal_last_period_dflt(year, last)) {
        fpopmsg("invalid_per");
        return bad_period;
    }
    const int p = std::atoi(period);
    if (p <= 0 || p > std::atoi(last)) {
        fpopmsg("invalid_per");
        return bad_period;
    }
    if (std::atoi(year) < 0) {
        fpopmsg("invalid_year");
        return bad_year;
    }
    return 0;
}

// The next period of a ledger after old period and year: two-character
// texts (3 bytes each).
void period_after(const char* old_period, const char* old_year, int last, char* period, char* year) {
    // With last 12, period 07 of year 05 is followed by 08 of 05, while period 12 is followed by
    // 01 in the year given by year_mod100(y, 1).
    const int p = std::atoi(old_period);
    const int y = std::atoi(old_year);
    char text[16];
    std::snprintf(text, sizeof text, "%02d", p != last ? (p + 1) % 100 : 1);
    field_set(period, 3, text);
    std::snprintf(text, sizeof text, "%02d", p != last ? ((y % 100) + 100) % 100 : year_mod100(y, 1));
    field_set(year, 3, text);
}

bool yes(const char* text) { return text && (text[0] == 'Y' || text[0] == 'y'); }

}  // namespace

int period_range_check(char* from_period, char* from_year, char* from_out, char* to_period, char* to_year,
                       char* to_out) {
    // A period and its year are typed together or not at all. These returns come before the
    // outputs are cleared, so from_out and to_out stay as they were.
    if (given(from_period) != given(from_year)) {
        fpopmsg("err_from_year_per");
        return 1;
    }
    if (given(to_period) != given(to_year)) {
        fpopmsg("err_to_year_per");
        return 3;
    }
    field_set(from_out, 7, "");
    field_set(to_out, 7, "");
    if (given(from_period)) {
        // range_end takes the result for a bad period first: 2 is the from period and 1 its year,
        // as 4 and 3 are for the other end.
        if (const int fault = range_end(from_period, from_year, from_out, 2, 1)) return fault;
    }
    if (given(to_period)) {
        if (const int fault = range_end(to_period, to_year, to_out, 4, 3)) return fault;
    }
    // Text order equals period order because both are YYYYPP: from "200601" to "200512" is
    // refused. Equal ends pass, and a range open at either end is not compared.
    if (given(from_period) && given(to_period) && std::strcmp(from_out, to_out) > 0) {
        fpopmsg("invalid_per_range");
        return 1;
    }
    return 0;
}

int batch_period_check(const batch_dates* record, const char* ledger, const char* old_year, const char* old_period) {
    // The caller may hold the shared sysdir.m handle open already.
    const bool opened = sysdir_handle(0, 0) < 0;
    // opened remembers whether this call got the handle itself; only then is it closed again, so a
    // handle held by the caller stays open.
    const int handle = opened ? sysdir_handle(1, 0) : sysdir_handle(0, 0);
    char last[32] = "", installed[32] = "", allowed[32] = "", key[32];
    t_rdsys(handle, "LASTPERIOD", last, 0, 1);
    t_rdsys(handle, "NL_INSTAL", installed, 0, 1);
    char group[16] = "";
    user_group_get(group);
    const std::string led = ledger ? ledger : "";
    // Ledger PO reads the same entry as PL. The group is padded or cut to four characters, so
    // ledger SL and group AB look up "SLPERSAB" followed by two blanks.
    if (led == "PO")
        std::snprintf(key, sizeof key, "PLPERS%-4.4s", group);
    else
        std::snprintf(key, sizeof key, "%-2.2sPERS%-4.4s", led.c_str(), group);
    if (t_rdsys(handle, key, allowed, 0, 1) < 0) allowed[0] = '\0';
    char period[32] = "", year[32] = "";
    char flag[32] = "";
    t_rdsys(handle, "POPLPER", flag, 0, 1);
    // PO takes PLYEAR and PLPERIOD as they stand unless POPLPER is YES; the other ledgers, and PO
    // with YES, take the period that follows the old one.
    if (led == "PO" && std::strcmp(flag, "YES") != 0) {
        t_rdsys(handle, "PLYEAR", year, 0, 1);
        t_rdsys(handle, "PLPERIOD", period, 0, 1);
    } else {
        period_after(old_period ? old_period : "", old_year ? old_year : "", std::atoi(last), period, year);
    }
    if (opened) sysdir_handle(2, 0);
    return effdate_validate(std::strcmp(installed, "YES") == 0, allowed, period, year, record->eff_period,
                            record->eff_year) != 0
               ? -1
               : 0;
}

int dates_dialog(batch_dates* record, const char* old_period, const char* old_year, const char* period_start,
                 const char* period_end, const char* ledger) {
    openform("dates");
    putfield("dates", "oldper", old_period ? old_period : "", "oldyr", old_year ? old_year : "");
    putfield("dates", "per_start", period_start ? period_start : "", "per_end", period_end ? period_end : "");
    // The fields work on the record's own buffers, so what is typed stays in the record even when
    // the dialog is left with F1.
    usefield(1, "change", 0, field_ref(record->change, sizeof record->change));
    usefield(2, "period", 0, field_ref(record->period, sizeof record->period));
    usefield(3, "year", 0, field_ref(record->year, sizeof record->year));
    usefield(4, "newdate", 0, field_ref(record->new_date, sizeof record->new_date));
    int start = 1;
    int key = 0;
    for (;;) {
        allowkey({1, 9, 0});
        key = newget(start, 0);
        if (key == 1) break;
        if (key != 9) {
            start = fieldnum > 0 ? fieldnum : 1;
            continue;
        }
        // Set on each F9 before the checks, so the numbers follow the typed text even when a fault
        // sends the clerk back.
        record->period_number = std::atoi(record->period);
        record->year_number = std::atoi(record->year);
        record->year_full = year_fix(record->year_number);
        const bool change = yes(record->change);
        int fault_field = 0;
        const char* fault = nullptr;
        // The first fault found decides the message and the field. An answer that is not blank and
        // does not begin with Y or y counts as no.
        if (trim(record->change).empty()) {
            fault = "invalid_yesno";
            fault_field = 1;
        } else if (record->period_number > 18 || (change && record->period_number < 1)) {
            // Above 18 is refused with or without a change; below 1 matters only when the dates
            // are to change.
            fault = "invalid_period";
            fault_field = 2;
        } else if (change && record->year_number == 0 && std::strcmp(record->year, "00") != 0) {
            // atoi gives 0 for "00" and for text that is no number, so only the exact "00" is
            // taken as year 0.
            fault = "invalid_year";
            fault_field = 3;
        } else if (change && (trim(record->new_date).empty() || datchk(record->new_date) <= 0 ||
                              !cal_period_of(record->new_date, record->eff_period, record->eff_year) ||
                              !batch_period_check(record, ledger, old_year, old_period))) {
            // The order of the tests above matters: cal_period_of puts the period of the new date
            // into the record, and batch_period_check then reads it from there.
            fault = "invalid_eff_date";
            fault_field = 4;
        }
        if (fault) {
            fpopmsg(fault);
            fnkey = 0;
            start = fault_field;
            continue;
        }
        if (change) {
            allowkey({1, 9, 0});
            // The answer replaces key, so F9 here is what makes the dialog return -1, while F1
            // goes back to the first field instead of leaving.
            key = poplist({fmsg("change_dates", record->eff_period, record->eff_year), fmsg("continue_abort")});
            if (key == 1) {
                start = 1;
                continue;
            }
        }
        break;
    }
    allowkey({0});
    closform("dates");
    return key == 9 ? -1 : 0;
}
