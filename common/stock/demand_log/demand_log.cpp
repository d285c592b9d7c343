// The demand step of changed order lines, its log and the period end dates.
#include "common/stock/demand_log/demand_log.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/stock/updates/updlist.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/stock.h"

namespace {

// The stock key (warehouse and product, 22 characters) of the record.
std::string stock_key_of(const stock_row& stock) { return std::string(reinterpret_cast<const char*>(&stock), 22); }

// The quantity decimals of the record when it has its own, else fallback.
int decimals_of(const stock_row& stock, int fallback) {
    const std::string own(rtrim(field_text(stock.number_of_dp)));
    // A "0" in the record counts as its own setting and gives no decimals; only a blank field
    // falls back.
    return own.empty() ? fallback : std::atoi(own.c_str());
}

// The demand column of a period index 1 to 13, else null.
// Whether the record keeps a demand column for the period.
bool demand_kept(int period_index) { return period_index >= 1 && period_index <= DEMAND_PERIODS; }

}  // namespace

// Answers -1 to update demand and 0 to leave it. A preset 'U' or 'N' settles it without a pop-up;
// other values ask the user.
int op_demand_change_ask(char preset_answer) {
    int key = 0;
    if (preset_answer == 'U') key = DEMAND_UPDATE_KEY;
    else if (preset_answer == 'N') key = DEMAND_NO_UPDATE_KEY;
    else key = poplist_keys({fmsg("list_48d")}, {DEMAND_UPDATE_KEY, DEMAND_NO_UPDATE_KEY});
    return key == DEMAND_UPDATE_KEY ? -1 : 0;
}

// Fills dates from the keys PERDATE01 onwards and closes them with DEMAND_DATES_END, the mark
// op_due_period searches for. The array must hold DEMAND_DATES_SIZE entries. When dates is null or
// intphase_check answers true, nothing is written and the result is 0.
int op_load_period_dates(long* dates) {
    if (!dates || intphase_check()) return 0;
    int periods = syskey_int("LASTPERIOD", "00");
    if (periods < 0) periods = 0;
    // Keeps one entry free for the end mark, so a larger LASTPERIOD is cut.
    if (periods > DEMAND_DATES_SIZE - 1) periods = DEMAND_DATES_SIZE - 1;
    for (int p = 1; p <= periods; ++p) {
        char name[16];
        std::snprintf(name, sizeof name, "PERDATE%2.2d", p);
        const long day = valdat(rtrim(syskey_get(name, "00")));
        // A date valdat refuses is stored as 0 rather than skipped, so entry p - 1 still belongs
        // to period p.
        dates[p - 1] = day < 0 ? 0 : day;
    }
    dates[periods] = DEMAND_DATES_END;
    return periods;
}

const char* op_due_period(const char* date_due, const long* period_dates) {
    static char text[16];
    if (intphase_check()) {
        char period[3] = {}, year[3] = {};
        if (!date_due || !cal_period_of(date_due, period, year)) return "??";
        std::snprintf(text, sizeof text, "%s", period);
        return text;
    }
    const long day = date_due ? datchk(date_due) : 0;
    if (!period_dates || day < 0) return "??";
    int count = 0, last = 0;
    while (last < DEMAND_DATES_SIZE && period_dates[last] != DEMAND_DATES_END) ++last;
    if (last == 0 || day >= period_dates[last - 1]) return "??";
    while (count < last && period_dates[count] <= day) ++count;
    std::snprintf(text, sizeof text, "%d", count);
    return text;
}

void op_demand_log(const char* line_key, const stock_row& stock, double qty_change, int decimals, int period_index,
                   const char* date_due, const long* period_dates, int updated) {
    char format[16], quantity[48], demand[48], period[16];
    // Builds a format such as "%20.2f" for 2 decimals; the limits 0 to 9 keep the precision a
    // single digit. The padding to 20 is trimmed off when printed.
    std::snprintf(format, sizeof format, "%%20.%df", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals);
    std::snprintf(quantity, sizeof quantity, format, qty_change);
    std::snprintf(demand, sizeof demand, format, updated ? qty_change : 0.0);
    std::snprintf(period, sizeof period, "%d", period_index);
    const std::string key = line_key ? std::string(field_text(line_key, 15)) : std::string();
    const std::string due_period = op_due_period(date_due, period_dates);
    // The calendar gives its period as two digits ("03"), the period end
    // dates as a count ("3"): the two are the same period by their number.
    const bool due_numbered = !due_period.empty() && due_period.find_first_not_of("0123456789") == std::string::npos;
    const bool same_period = due_numbered && std::atoi(due_period.c_str()) == period_index;
    app_context_scope app("op", "demand_log", 10);
    gettime();
    sysopen();
    useprint("syslog_form");
    // The line number is characters 11 to 14 of the key; a shorter key leaves it blank, as substr
    // would throw when starting past the end.
    printfld("sys_demand", "date", sysdate, "time", systime, "order_no", key, "line_no",
             key.size() > 10 ? key.substr(10, 4) : std::string(), "prod_code", stock_key_of(stock), "qty_change",
             std::string(trim(quantity)), "dem_change", std::string(trim(demand)), "actual_period", period,
             "due_date", date_due ? date_due : "", "due_period", due_period, "unique_string",
             same_period ? std::string() : fmsg("unique_string"));
    endprint("syslog_form");
    sysclose();
}

// Settles the answer, applies the change to the period's demand and logs it, whether demand was
// updated or not. The result is -1 only when the update key was the answer and demand was really
// updated.
int op_demand_change_prompt(const char* line_key, int stock_handle, stock_row& stock, int period_index,
                            int ask_flag, int demand_flag, double qty_change, int decimals, char preset_answer,
                            const char* date_due, int force_ask, const long* period_dates, int preset_key) {
    if (std::fabs(qty_change) < 1e-12) return 0;
    const int dp = decimals_of(stock, decimals);
    int answer = 0;
    if (!demand_flag) {
        answer = DEMAND_NO_UPDATE_KEY;
    } else if (!force_ask && (preset_answer == 'U' || preset_answer == 'N')) {
        // force_ask only sets the preset letter aside; the pop-up below still depends on ask_flag.
        answer = preset_answer == 'U' ? DEMAND_UPDATE_KEY : DEMAND_NO_UPDATE_KEY;
    } else if (ask_flag) {
        if ((using_master_db() || using_da0651()) && preset_key) {
            answer = preset_key;
        } else {
            answer = poplist_keys({fmsg("list_48", std::string(rtrim(stock_key_of(stock))))},
                                  {DEMAND_UPDATE_KEY, DEMAND_NO_UPDATE_KEY});
        }
    }
    int updated = 0;
    // An answer of 0, when nobody was asked, passes this test too: demand is updated, but the
    // function returns 0.
    if (answer != DEMAND_NO_UPDATE_KEY) {
        if (!demand_kept(period_index)) {
            // A period outside the record's demand columns changes no demand.
        } else if (using_da0651() && updlist_active()) {
            // The change is handed to the active update list, so the record is neither altered nor
            // rewritten here.
            updlist_add_totals(&stock, 0, 0, qty_change, period_index, dp);
            updated = 1;
        } else {
            const double demand = stock_series_get(stock, stock_series::period_demand, period_index);
            // Rounded to the record's decimals so that repeated changes do not pile up binary
            // fractions: 10.25 plus 0.5 at 2 decimals is stored as 10.75.
            stock_series_set(stock, stock_series::period_demand, period_index, pellround(demand + qty_change, dp, 0));
            // A failed rewrite leaves at once, so no log entry claims a change that was not
            // stored.
            if (ARewrite(stock_handle, &stock, sizeof stock, 1) < 0) return 0;
            updated = 1;
            char key[32];
            std::snprintf(key, sizeof key, "%s", stock_key_of(stock).c_str());
            // Reads the record back by its key, so the caller's stock reflects the file after the
            // rewrite.
            ARead(stock_handle, DBI_EQUAL, key, 1, 1, &stock, sizeof stock);
        }
    }
    // Project 729 switches off the log only; demand has been dealt with by now.
    if (!IsProjectInstalled(729))
        op_demand_log(line_key, stock, qty_change, dp, period_index, date_due, period_dates, updated);
    return answer == DEMAND_UPDATE_KEY && updated ? -1 : 0;
}
