// The demand of a product per period and the log of its changes: when the
// quantity of an order line that counts towards demand changes, the change
// may be added to the stock record's demand of the period the order is due
// in (asked unless preset), and every change is written as one line of the
// demand-change log ("sys_demand" on the log form "syslog_form"). The
// period of a date comes from the financial calendar, or, where INTPHASE
// is 4, from the period end dates of the system keys PERDATEnn.
#pragma once

struct stock_row;

constexpr int DEMAND_UPDATE_KEY = 4;     // answer: update the demand
constexpr int DEMAND_NO_UPDATE_KEY = 8;  // answer: leave it
constexpr int DEMAND_PERIODS = 13;       // demand columns period_demand01..13
// The period end dates: one day number per period 1..LASTPERIOD, closed by
// DEMAND_DATES_END; room for the most periods a year may have.
constexpr int DEMAND_DATES_SIZE = 64;
constexpr long DEMAND_DATES_END = 2147483647L;

// The demand step of a changed order line. qty_change 0 does nothing (0).
// decimals are used when the stock record has none of its own. Without
// demand_flag the change is only logged. Otherwise the answer is preset
// ('U' update, 'N' not) unless force_ask, else, with ask_flag, taken from
// preset_key (under a master database or DA0651, when not 0) or asked with
// "list_48" (keys 4 and 8); without ask_flag the demand is updated. An
// update adds the change to the demand of period_index (1 to 13; another
// index changes no demand) and rewrites the stock record through
// stock_handle (read again with lock afterwards), or adds it to the active
// deferred update list under DA0651. The change is logged unless DA0729 is
// installed. -1 when the demand was updated, else 0. A failed rewrite
// leaves its status in errcode and answers 0.
int op_demand_change_prompt(const char* line_key, int stock_handle, stock_row& stock, int period_index,
                            int ask_flag, int demand_flag, double qty_change, int decimals, char preset_answer,
                            const char* date_due, int force_ask, const long* period_dates, int preset_key);

// -1 for "update the demand": 'U' answers 4 at once, 'N' 8, anything else
// asks with the list pop-up "list_48d" (keys 4 and 8).
int op_demand_change_ask(char preset_answer);

// Fills dates with the period end dates when INTPHASE is 4 (intphase_check
// false): the day numbers of PERDATE01..PERDATEnn for n = LASTPERIOD, then
// DEMAND_DATES_END; a LASTPERIOD beyond the array's room is cut to fit.
// Otherwise dates is not touched. Result: the number of dates loaded.
int op_load_period_dates(long* dates);

// Writes one line of the demand-change log for the line key and stock
// record: the change, the demand change (the change when updated, else 0),
// the period index, the due date and its period (see op_due_period).
void op_demand_log(const char* line_key, const stock_row& stock, double qty_change, int decimals, int period_index,
                   const char* date_due, const long* period_dates, int updated);

// The period of a due date as the log shows it: with the calendar
// (intphase_check true) its calendar period, "??" when it has none;
// otherwise the count of period end dates not after the date ("0" before
// the first), "??" when the date is not before the last end date.
const char* op_due_period(const char* date_due, const long* period_dates);
