/*
 * Answers calendar questions by moving through cecaldr rows: an equal read places the handle, a
 * next or previous read finds the neighbouring row, and that row counts only while same_calendar
 * accepts it. The _h functions do the reading; the wrappers around them load the two system keys
 * into a static of their own, settle the calendar code, obtain a handle and delegate. cal_getper
 * chains three of these questions on one open table and ends the program where one fails.
 * cal_browse copies a calendar into a temporary work table and browses the copy. Besides the
 * static keys, only the last answer of the date lookup outlives a call.
 */
#include "records/catalogue/calendar.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/record_services.h"
#include "tables/calendar.h"

namespace {

constexpr int kCalendarFile = 296;
constexpr int kCodeWidth = 10;
// That is 6 + 1 + 14 bytes and a closing zero byte. cal_date_format finds the date at offset 7, so
// a change of this layout has to be made there too.
constexpr int kBrowseRow = 22;  // YYYYPP, NUL, start date and six more
constexpr int kYearsMax = 100;  // a period never rolls further than a century

// The keys an entry point keeps from its first successful read.
struct calendar_keys {
    char directory[32] = "";
    char calendar[32] = "";
    // Set only once both keys were read. After a failed load one of the texts may be filled
    // already, so callers must return on false before using either.
    bool loaded = false;

    bool load() {
        if (!loaded) loaded = cal_load_keys(directory, calendar) != 0;
        return loaded;
    }
};

// The calendar asked for, or the keys' default for a blank code.
std::string calendar_code(const char* calendar, const calendar_keys& keys) {
    // Null and blank both lead to the default, and blanks around a given code are cut. The result
    // is a string of its own, so it does not depend on the caller's text.
    const std::string_view given = trim(calendar ? calendar : "");
    return std::string(given.empty() ? std::string_view(keys.calendar) : given);
}

// The calendar table of the directory, opened read-only for one question.
struct calendar_table {
    dbi_handle table;
    // Adds the slash only where it is missing: "ce" and "ce/" both give "ce/cecaldrm", and a blank
    // directory gives the bare name. A failed open is not reported here; cal_getper tests handle()
    // for it.
    explicit calendar_table(const char* directory) {
        std::string path = rtrim(directory).empty() ? std::string() : std::string(rtrim(directory));
        if (!path.empty() && path.back() != '/') path += '/';
        path += "cecaldrm";
        AOpen(path.c_str(), nullptr, 0, table.out(), 0, 0);
    }
    int handle() const { return table.get(); }
};

// The row field is taken by its fixed width of ten, so it needs no terminator.
std::string_view code_of(const cecaldr_row& row) { return rtrim(std::string_view(row.calendar, kCodeWidth)); }

// Both sides lose their trailing blanks, so the padded "MAIN      " of a row equals "MAIN". This
// test is what stops a next or previous read from passing into the neighbouring calendar.
bool same_calendar(const cecaldr_row& row, std::string_view calendar) { return code_of(row) == rtrim(calendar); }

// Key 1: calendar, four-digit year, period.
void key1(char* key, size_t size, std::string_view calendar, int year, std::string_view period) {
    // MAIN, 2023 and "05" give "MAIN      202305". The year must already have its four digits, and
    // the period is padded on the right: "5" becomes "5 ", which is not the key of period 05.
    std::snprintf(key, size, "%-*.*s%4d%-2.2s", kCodeWidth, kCodeWidth, std::string(calendar).c_str(), year,
                  std::string(period).c_str());
}

int year_number(const char* year) { return std::atoi(year ? year : ""); }

// Writes exactly two characters and the terminator, padding with blanks, so out needs 3 bytes. The
// view lets unterminated row fields be passed by length.
void put2(char* out, std::string_view text) { std::snprintf(out, 3, "%-2.2s", std::string(text).c_str()); }

// Reads the row of key 1 and then the row after it; true when that row
// belongs to the calendar. found tells whether key 1 itself was there.
bool row_after(int handle, std::string_view calendar, const char* key_text, cecaldr_row& row, bool* found) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", key_text);
    // A miss here does not end the search, because the next read goes on from the place where the
    // key would lie. Period 13 of a twelve-period year thus leads to period 1 of the following
    // one. A caller that needs the period itself to exist must ask for found.
    const int status = ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (found) *found = status >= 0;
    return ARead(handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 && same_calendar(row, calendar);
}

// The last question of cal_period_of_date_h and its answer.
struct last_answer {
    // Ten characters of code, eight of date and the terminator; an empty key means that nothing is
    // remembered yet.
    char key[kCodeWidth + 9] = "";
    char period[3] = "";
    char year[3] = "";
};

last_answer& remembered() {
    static last_answer a;
    return a;
}

// cal_getper carries on after each of its checks as if it had passed, so this must not return.
[[noreturn]] void calendar_fault(const char* key) { aborterr(fmsg(key)); }

}  // namespace

int cal_load_keys(char* directory, char* calendar) {
    const errcode_kept kept;
    dbi_handle sysdir;
    AOpen("sysdirm", nullptr, 0, sysdir.out(), 0, 0);
    const int handle = sysdir.get();
    int both = 0;
    if (handle >= 0) {
        // Assumes success until a key is missing. The loop then goes on instead of stopping, so
        // FINPERCAL is still read when CEFILESDD is absent.
        both = -1;
        for (auto [name, out] : {std::pair{"CEFILESDD", directory}, std::pair{"FINPERCAL", calendar}}) {
            char key[13] = {};
            std::snprintf(key, sizeof key, "%s", name);
            // The read fills the shared syrec, so whatever a caller had in that record is
            // overwritten.
            if (ARead(handle, DBI_EQUAL, key, 1, 0, &syrec, sizeof syrec) < 0) {
                both = 0;
                continue;
            }
            std::snprintf(out, 32, "%s", std::string(rtrim(field_text(syrec.value))).c_str());
        }
    }
    return both;
}

void cal_date_key(const char* date, char* out) {
    char d[9] = {};
    // Pads a short or null date to eight characters, which keeps the offsets 6, 3 and 0 of year,
    // month and day inside the text. 15/03/24 becomes 20240315, a form that sorts in date order as
    // key 2 requires.
    std::snprintf(d, sizeof d, "%-8.8s", date ? date : "");
    char key[32];
    std::snprintf(key, sizeof key, "%04d%-2.2s%-2.2s", year_fix(std::atoi(d + 6)), d + 3, d);
    std::snprintf(out, 9, "%.8s", key);
}

void cal_key_date(char* out, const char* key) {
    char k[9] = {};
    std::snprintf(k, sizeof k, "%-8.8s", key ? key : "");
    // Starting the year at its third digit drops the century: 20240315 gives 15/03/24.
    // cal_date_key restores it only for years inside the window of year_fix.
    std::snprintf(out, 9, "%-2.2s/%-2.2s/%-2.2s", k + 6, k + 4, k + 2);
}

int cal_date_format(char* out, size_t size, const char* row) {
    // Seven skips YYYYPP and its NUL. More bytes follow the date without a terminator, so each
    // piece is printed with a precision.
    const char* d = row + 7;
    std::snprintf(out, size, "%.2s/%.2s/%.4s", d + 6, d + 4, d);
    return 0;
}

void time_now_text(char* out) { std::snprintf(out, 9, "%s", numtim(systimn(eff_time()), ":0Y     ").c_str()); }

// ---------------------------------------------------------------- period of a date

int cal_period_of_date_h(const char* date, char* period, char* year, const char* calendar, int handle) {
    // A date that is no date lies in no period.
    if (datchk(date ? date : "") <= 0) return 0;
    char key[kCodeWidth + 9];
    char day[9];
    cal_date_key(date, day);
    std::snprintf(key, sizeof key, "%-*.*s%s", kCodeWidth, kCodeWidth, calendar ? calendar : "", day);
    last_answer& last = remembered();
    if (last.key[0] && std::strcmp(key, last.key) == 0) {
        put2(period, last.period);
        put2(year, last.year);
        return -1;
    }
    // This is a view into key, which must therefore stay as it was built; the read below gets the
    // copy k, and key is used again for the remembered answer.
    const std::string_view code = std::string_view(key, kCodeWidth);
    cecaldr_row row{};
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    // Scrolling is switched on for the backward read that may follow. No return may be placed
    // between here and the call that switches it off.
    dbi_scroll(handle, 1);
    bool found = ARead(handle, DBI_EQUAL, k, 2, 0, &row, sizeof row) >= 0;
    // 15/05/23 has no row of its own: the next read finds the start 01/06/23 and the previous one
    // steps back to 01/05/23, period 02. After the last start there is no next row, so the date is
    // refused, as nothing tells where that period ends. Before the first start, the step back
    // leaves the calendar.
    if (!found) {
        // Inside a period: a later period of the calendar follows and the
        // period is the one that started last before the date.
        found = ARead(handle, DBI_NEXT, nullptr, 2, 0, &row, sizeof row) >= 0 && same_calendar(row, code) &&
                ARead(handle, DBI_PREVIOUS, nullptr, 2, 0, &row, sizeof row) >= 0 && same_calendar(row, code);
    }
    dbi_scroll(handle, 0);
    if (!found) return 0;
    put2(period, std::string_view(row.period, 2));
    put2(year, std::string_view(row.year + 2, 2));
    // Reached only with an answer, so a date that was not found is read afresh when it is asked
    // again.
    std::snprintf(last.key, sizeof last.key, "%s", key);
    put2(last.period, period);
    put2(last.year, year);
    return -1;
}

int cal_period_of_date(const char* date, char* period, char* year, const char* calendar) {
    static calendar_keys keys;
    // Both keys are required, so a missing CEFILESDD gives 0 here as well, although the table
    // comes from FileOpen and not from that directory.
    if (!keys.load()) return 0;
    const std::string code = calendar_code(calendar, keys);
    return cal_period_of_date_h(date, period, year, code.c_str(), FileOpen(kCalendarFile, 1));
}

int cal_period_of(const char* date, char* period, char* year) { return cal_period_of_date(date, period, year, ""); }

// ---------------------------------------------------------------- last and next periods

int cal_last_period_h(const char* year, char* period, const char* calendar, int handle) {
    // The high character in the period's place puts the key behind the periods of its year, and
    // the previous read then lands on the last of them: from 2023 plus that character back to
    // 202312.
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-*.*s%4d%c", kCodeWidth, kCodeWidth, calendar ? calendar : "",
                  year_fix(year_number(year)), HighChar());
    cecaldr_row row{};
    // Only places the handle. The key matches no period, so the result is ignored and no row is
    // fetched.
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    if (ARead(handle, DBI_PREVIOUS, nullptr, 1, 0, &row, sizeof row) < 0 || !same_calendar(row, calendar ? calendar : ""))
        return 0;
    put2(period, std::string_view(row.period, 2));
    return -1;
}

int cal_last_period(const char* year, char* period, const char* calendar) {
    static calendar_keys keys;
    if (!keys.load()) return 0;
    // The table owns the handle and must stay in scope until the _h call has returned.
    const calendar_table table(keys.directory);
    return cal_last_period_h(year, period, calendar_code(calendar, keys).c_str(), table.handle());
}

int cal_last_period_dflt(const char* year, char* period) { return cal_last_period(year, period, ""); }

int cal_next_period_h(const char* period, const char* year, char* next_year, char* next_period,
                      const char* calendar, int handle) {
    char key[RECORD_KEY_MAX + 1];
    const std::string_view code = calendar ? calendar : "";
    key1(key, sizeof key, code, year_fix(year_number(year)), period ? period : "");
    cecaldr_row row{};
    // Without found, the given period need not exist; a later row of the calendar is enough. 12 of
    // 23 gives 24 and 01. On 0 neither output has been written.
    if (!row_after(handle, code, key, row, nullptr)) return 0;
    put2(next_year, std::string_view(row.year + 2, 2));
    put2(next_period, std::string_view(row.period, 2));
    return -1;
}

int cal_next_period(const char* period, const char* year, char* next_year, char* next_period, const char* calendar) {
    static calendar_keys keys;
    if (!keys.load()) return 0;
    const calendar_table table(keys.directory);
    return cal_next_period_h(period, year, next_year, next_period, calendar_code(calendar, keys).c_str(),
                             table.handle());
}

int cal_next_period_dflt(const char* period, const char* year, char* next_year, char* next_period) {
    return cal_next_period(period, year, next_year, next_period, "");
}

// ---------------------------------------------------------------- start and end of a period

int cal_period_start_h(const char* period, const char* year, char* start, const char* calendar, int handle) {
    int p = std::atoi(period ? period : "");
    int y = year_number(year);
    // Period 14 of 23 with twelve periods: 14 exceeds 12, so p becomes 2 and y 24, and the loop
    // ends there. A year past the end of the calendar does not stop the loop, since
    // cal_last_period_h answers from an earlier year; the equal read below then finds no row.
    for (int years = 0;; ++years) {
        char y_text[8], last_text[3];
        std::snprintf(y_text, sizeof y_text, "%02d", y);
        if (!cal_last_period_h(y_text, last_text, calendar, handle)) return 0;
        const int last = std::atoi(last_text);
        if (p <= last) break;
        // A year without a positive last period cannot take the rest.
        if (last <= 0 || years >= kYearsMax) return 0;
        p -= last;
        y = year_mod100(y, 1);
    }
    char key[RECORD_KEY_MAX + 1];
    char p_text[8];
    // The period is written anew from its number, so here "5" is looked up as "05".
    std::snprintf(p_text, sizeof p_text, "%02d", p);
    key1(key, sizeof key, calendar ? calendar : "", year_fix(y), p_text);
    cecaldr_row row{};
    if (ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return 0;
    cal_key_date(start, row.start_date);
    return -1;
}

int cal_period_start(const char* period, const char* year, char* start, const char* calendar) {
    static calendar_keys keys;
    if (!keys.load()) return 0;
    const calendar_table table(keys.directory);
    return cal_period_start_h(period, year, start, calendar_code(calendar, keys).c_str(), table.handle());
}

int cal_period_start_dflt(const char* period, const char* year, char* start) {
    return cal_period_start(period, year, start, "");
}

int cal_module_period_start_cal(const char* period, char* start, const char* calendar, const char* module) {
    char key[16];
    std::snprintf(key, sizeof key, "%-2.2sYEAR", module ? module : "");
    const std::string year(rtrim(syskey_get(key, "00")));
    return cal_period_start(period, year.c_str(), start, calendar);
}

int cal_module_period_start(const char* period, char* start, const char* module) {
    return cal_module_period_start_cal(period, start, "", module);
}

int cal_period_end_h(const char* period, const char* year, char* end, const char* calendar, int handle) {
    char key[RECORD_KEY_MAX + 1];
    const std::string_view code = calendar ? calendar : "";
    key1(key, sizeof key, code, year_fix(year_number(year)), period ? period : "");
    cecaldr_row row{};
    bool found = false;
    // row_after also succeeds for a period that does not exist, hence the separate test of found;
    // without it period 13 would be given an end date.
    if (!row_after(handle, code, key, row, &found) || !found) return 0;
    char next_start[9];
    cal_key_date(next_start, row.start_date);
    // Going through day numbers takes care of month and year ends: a next start of 01/04/24 less
    // one day is 31/03/24.
    const long day = datchk(next_start) - 1;
    std::snprintf(end, 9, "%s", day > 0 ? datconv(day).c_str() : "");
    return -1;
}

// ---------------------------------------------------------------- a module's current period

int cal_getper(int handle, const char* module, char* period, char* start, char* end, long* start_out,
               long* end_out) {
    if (!intphase_check()) return getper(handle, module, period, start, end, start_out, end_out);
    long start_value = 0, end_value = 0;
    // The end date is worked out through these pointers, so a null output is replaced by a local.
    long* start_day = start_out ? start_out : &start_value;
    long* end_day = end_out ? end_out : &end_value;
    char mod[3] = {};
    std::snprintf(mod, sizeof mod, "%-2.2s", module ? module : "");
    s_upcase(mod);
    char key[16];
    std::snprintf(key, sizeof key, "%sPERIOD", mod);
    char value[32] = "";
    t_rdsys(handle, key, value, 0, 1);
    put2(period, value);

    std::snprintf(key, sizeof key, "%sYEAR", mod);
    const char* fallback = std::strcmp(mod, "PO") == 0 ? "PLYEAR" : std::strcmp(mod, "OP") == 0 ? "SLYEAR" : "NLYEAR";
    char year[32] = "";
    // The order matters: the fallback is read only after the module's own key has failed, so an
    // existing OPYEAR wins over SLYEAR.
    if (t_rdsys(handle, key, year, 0, 1) < 0 && t_rdsys(handle, fallback, year, 0, 1) < 0) calendar_fault("no_year");

    char calendar[32] = "", directory[32] = "";
    t_rdsys(handle, "FINPERCAL", calendar, 0, 1);
    t_rdsys(handle, "CEFILESDD", directory, 0, 1);
    const calendar_table table(directory);
    if (table.handle() < 0) calendar_fault("calendar_file_error");

    char next_year[3], next_period[3], next_start[9];
    // For 12 of 23 the three questions give the start 01/03/24, the next period 01 of 24 and its
    // start 01/04/24. The day before that last date is the end, 31/03/24.
    if (!cal_period_start_h(period, year, start, calendar, table.handle())) calendar_fault("per_start_error");
    if (!cal_next_period_h(period, year, next_year, next_period, calendar, table.handle()))
        calendar_fault("next_per_year_error");
    if (!cal_period_start_h(next_period, next_year, next_start, calendar, table.handle()))
        calendar_fault("next_per_start_error");
    *start_day = datchk(start);
    if (*start_day < 0) calendar_fault("period_start_invalid");
    *end_day = datchk(next_start);
    if (*end_day < 0) calendar_fault("period_end_invalid");
    *end_day -= 1;
    std::snprintf(end, 9, "%s", *end_day > 0 ? datconv(*end_day).c_str() : "");
    return 0;
}

// ---------------------------------------------------------------- browse

bool cal_browse(const char* calendar, char* period) {
    // Paired with restapp before the only return; an early return added between them would leave
    // the caller in this context.
    saveapp();
    setapp("ce", "calendar", 1);
    char path[512];
    char work[32] = "";
    std::snprintf(work, sizeof work, "%s", std::string(rtrim(syskey_get("WORKDD", "00"))).c_str());
    std::snprintf(path, sizeof path, "%s%sce%06ld.t", work, work[0] ? "/" : "", uniqueno());
    // Both handles are closed before the work table is dropped.
    bool chosen = false;
    {
        dbi_handle work;
        // The single key covers the first six bytes, YYYYPP, which orders the lines and is what
        // start_key is matched against.
        if (dbi_create(path, 0, kBrowseRow, -1, 0, {{0, 6}}) >= 0) AOpen(path, nullptr, 1, work.out(), 1, 0);
        const int work_handle = work.get();

        char directory[32] = "";
        std::snprintf(directory, sizeof directory, "%s", std::string(rtrim(syskey_get("CEFILESDD", "01"))).c_str());
        std::string table_path = directory;
        if (!table_path.empty() && table_path.back() != '/') table_path += '/';
        table_path += "cecaldr.m";
        dbi_handle table;
        AOpen(table_path.c_str(), nullptr, 0, table.out(), 1, 0);
        const int handle = table.get();

        const std::string code(trim(calendar ? calendar : ""));
        if (work_handle >= 0 && handle >= 0) {
            char key[RECORD_KEY_MAX + 1];
            std::snprintf(key, sizeof key, "%s", code.c_str());
            cecaldr_row row{};
            // Places the handle at the calendar's code; the loop takes the rows that follow until
            // the code changes or the rows end.
            ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
            while (ARead(handle, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0 && same_calendar(row, code)) {
                char line[kBrowseRow] = {};
                std::snprintf(line, 7, "%-4.4s%-2.2s", std::string(row.year, 4).c_str(),
                              std::string(row.period, 2).c_str());
                // The text above ends with its NUL at offset 6, so the date starts at 7 and the
                // last byte stays zero.
                std::memcpy(line + 7, row.start_date, 14);
                AWrite(work_handle, line, kBrowseRow, 0);
            }
        }

        if (work_handle >= 0) {
            char start_key[8] = "";
            // "2305" becomes "202305": the year goes through year_fix and the period is appended.
            // A blank period leaves the key empty.
            if (period && !trim(period).empty())
                std::snprintf(start_key, sizeof start_key, "%-d%-2.2s",
                              year_fix(std::atoi(std::string(period, 2).c_str())), period + 2);
            char row[kBrowseRow] = {};
            BrFormat(1, fmsg("calendar_period"), BR_TEXT, 6, 0, row);
            BrFormat(2, fmsg("calendar_date"), BR_TEXT, 10, 0, nullptr);
            brfmtfld(2, cal_date_format);
            brmsg(1, fmsg("f1_f2") + "  " + fmsg("f3_f6_f7"));
            brmsg(2, fmsg("f9_f10"));
            BrTitle(fmsg("calendar_browse", ""));
            chosen = browse(2, work_handle, start_key, 6, 1, row, kBrowseRow) == 9;
            // Skips the century of the chosen line, so "202305" goes back to the caller as "2305".
            // With any other ending period keeps its old text.
            if (chosen && period) std::snprintf(period, 5, "%-4.4s", row + 2);
        }
    }
    dbi_drop(path, 0, 1);
    restapp();
    return chosen;
}
