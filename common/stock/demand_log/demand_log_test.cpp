/*
 * Checks the demand step, its log and the period lookup against the tables of a temporary company,
 * and op_qty_matches beside them. The fixture stores one stock record with demand 10 in period 3,
 * sets twelve period end dates and removes the log. prompt() runs one change inside a transaction;
 * stored() then reads the record back from the table, and demand_lines() cuts the run log into
 * named fields by the columns of the print form. INTPHASE belongs to the whole process, so the
 * tests change it through intphase_as, which puts the old value back.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/demand_log/demand_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "common/orders/forward_orders/forward_orders.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/print_forms.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/calendar.h"
#include "tables/order_picking.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Warehouse 01 and the product padded with blanks to 20 places: 22 characters, the full width of
// the stock key.
const char* const ITEM = "01O'BRIEN-WIDGET      ";
// Log lines are found by this exact text, inner blanks included; the 3 at its end is what the log
// shows as line_no.
const char* const LINE_KEY = "D1           3";

// Reads through a handle of its own, so a test sees what reached the table and not the copy
// prompt() worked on.
stock_row stored() {
    stock_row r{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", ITEM);
    const int h = dbi_open("st/stock.m", 0, 0, 0);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r), 0);
    dbi_close(h, 0);
    return r;
}

// The demand-change log lines written so far, each as its fields by name.
std::vector<std::map<std::string, std::string>> demand_lines() {
    std::vector<std::map<std::string, std::string>> lines;
    app_context_scope app("op", "demand_log", 10);
    const print_form* form = print_form_find("syslog_form");
    const print_section* section = form ? form->section("sys_demand") : nullptr;
    EXPECT_NE(section, nullptr);
    if (!section) return lines;
    std::istringstream in(slurp(runlog_path()));
    std::string l;
    while (std::getline(in, l)) {
        // The run log may hold other lines; a demand line is known by its line key.
        if (l.find(LINE_KEY) == std::string::npos) continue;
        std::map<std::string, std::string> fields;
        for (const print_field& f : section->fields) {
            // Form columns count from 1 and string positions from 0, so a field at column 15
            // starts at position 14. A line that ends before the field gives an empty value, where
            // substr would throw.
            const size_t from = static_cast<size_t>(f.col - 1);
            fields[f.name] = from < l.size() ? std::string(trim(l.substr(from, static_cast<size_t>(f.width)))) : "";
        }
        lines.push_back(fields);
    }
    return lines;
}

// Gives each test the same start: demand 10 in period 3, no projects, and periods 1 to 12 ending
// on the 28th of their month in 2026. The expected demands and due periods below are worked out
// from these values.
class DemandLog : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("st/stock.m");
        stock_row r = stock_test::widget_record(ITEM, 'N', "2");
        r.period_demand03 = 10;
        put_row("st/stock.m", r);
        // The log is appended to, so lines left by an earlier run would spoil the line counts.
        std::filesystem::remove(runlog_path());
        set_projects({});
        set_key("LASTPERIOD", "12");
        for (int p = 1; p <= 12; ++p) {
            char name[16], date[16];
            std::snprintf(name, sizeof name, "PERDATE%02d", p);
            std::snprintf(date, sizeof date, "28/%02d/26", p);
            set_key(name, date);
        }
    }
};

// INTPHASE as given (unset for null) for a stretch of the test's process,
// given back at the end of the scope.
class intphase_as {
public:
    // The old value is copied at once, because the pointer from getenv may no longer hold after
    // setenv. had_ keeps an unset variable apart from an empty one.
    explicit intphase_as(const char* value) {
        if (const char* was = std::getenv("INTPHASE")) before_ = was;
        else had_ = false;
        if (value) setenv("INTPHASE", value, 1);
        else unsetenv("INTPHASE");
    }
    ~intphase_as() {
        if (had_) setenv("INTPHASE", before_.c_str(), 1);
        else unsetenv("INTPHASE");
    }
    // A copy would restore the variable a second time, at the end of its own scope.
    intphase_as(const intphase_as&) = delete;
    intphase_as& operator=(const intphase_as&) = delete;

private:
    std::string before_;
    bool had_ = true;
};

// Runs the demand step on the stored record (INTPHASE 4), with the pop-up
// keys of script; its answer, 99 for one other than -1 and 0.
int prompt(double change, char preset, int ask, int force, const char* due, int period = 3, int demand = 1,
           const std::string& script = "", std::string* transcript = nullptr) {
    // Stays 99 when the ASSERT below leaves the lambda early, so a failed read is not taken for
    // the answer 0. The lambda sets it by reference, which needs in_process to run in this very
    // process.
    int answer = 99;
    const child_result r = in_process(
        [&] {
            const intphase_as phase("4");
            long dates[DEMAND_DATES_SIZE] = {};
            op_load_period_dates(dates);
            const int h = FileOpen(STOCK_FILE, 2);
            stock_row s{};
            char key[64];
            std::snprintf(key, sizeof key, "%s", ITEM);
            // The record is read with lock through the same handle the step rewrites it with.
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
            dbi_beginx();
            // The last argument, preset_key, is 0, so a question is answered by the keys of script
            // and not by a preset one.
            answer = op_demand_change_prompt(LINE_KEY, h, s, period, ask, demand, change, 0, preset, due, force,
                                             dates, 0);
            dbi_commitx();
        },
        script);
    if (transcript) *transcript = r.transcript;
    EXPECT_EQ(r.status, 0) << r.transcript;
    return answer == -1 || answer == 0 ? answer : 99;
}

// The period passed in is 3 but the date falls in 2, and this difference is what fills
// unique_string.
TEST_F(DemandLog, PresetNoLeavesTheRecordAndLogsTheChange) {
    EXPECT_EQ(prompt(5, 'N', 1, 0, "15/03/26"), 0);
    EXPECT_DOUBLE_EQ(stored().period_demand03, 10);
    const auto lines = demand_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("qty_change"), "5.00");
    EXPECT_EQ(lines[0].at("dem_change"), "0.00");
    EXPECT_EQ(lines[0].at("order_no"), std::string(LINE_KEY));
    EXPECT_EQ(lines[0].at("line_no"), "3");
    EXPECT_EQ(lines[0].at("prod_code"), "01O'BRIEN-WIDGET");
    EXPECT_EQ(lines[0].at("actual_period"), "3");
    EXPECT_EQ(lines[0].at("due_period"), "2");  // two end dates lie before 15/03
    EXPECT_NE(lines[0].at("unique_string"), "");
}

TEST_F(DemandLog, AnswersUpdateOrLeaveTheDemand) {
    struct row {
        char preset;
        int ask, force;
        std::string script;
        int answer;
        double demand;
    };
    // The stored demand is 10, so an update by 2.5 gives 12.5 and a refusal leaves 10. The second
    // row shows that force outweighs the preset 'N'.
    const std::vector<row> cases = {
        {'U', 1, 0, "", -1, 12.5},       // preset update
        {'N', 1, 1, "F4\n", -1, 12.5},   // forced to ask: F4 updates
        {' ', 1, 0, "F8\n", 0, 10},      // asked: F8 leaves it
        {' ', 0, 0, "", 0, 12.5},        // not asked: updated, answer 0
    };
    for (const row& c : cases) {
        // Puts the demand back to 10 and removes the log, so every row starts afresh and must
        // leave exactly one line.
        SetUp();
        std::string transcript;
        EXPECT_EQ(prompt(2.5, c.preset, c.ask, c.force, "15/03/26", 3, 1, c.script, &transcript), c.answer)
            << c.preset << c.ask << c.force << transcript;
        EXPECT_DOUBLE_EQ(stored().period_demand03, c.demand) << c.preset << c.ask << c.force;
        // The product shows in the transcript only when the pop-up came up, which must be just the
        // rows that have keys to answer it.
        EXPECT_EQ(!c.script.empty(), transcript.find("O'BRIEN-WIDGET") != std::string::npos) << transcript;
        ASSERT_EQ(demand_lines().size(), 1u);
        EXPECT_EQ(demand_lines()[0].at("dem_change"), c.demand == 10 ? "0.00" : "2.50");
    }
}

TEST_F(DemandLog, NothingForNoChangeAndNoDemandOutsideThePeriods) {
    EXPECT_EQ(prompt(0, 'U', 1, 0, "15/03/26"), 0);
    EXPECT_TRUE(demand_lines().empty());
    // A period index beyond the record's demand columns changes nothing.
    EXPECT_EQ(prompt(4, 'U', 1, 0, "15/03/26", 14), 0);
    // Index 14 is one past the 13 columns: the last column and safety_days are checked too, so
    // that a write beyond the array would show.
    const stock_row s = stored();
    EXPECT_DOUBLE_EQ(s.period_demand03, 10);
    EXPECT_DOUBLE_EQ(s.period_demand13, 0);
    EXPECT_DOUBLE_EQ(s.safety_days, 0);
    // Without the demand flag the change is only logged.
    EXPECT_EQ(prompt(4, 'U', 1, 0, "15/03/26", 3, 0), 0);
    EXPECT_DOUBLE_EQ(stored().period_demand03, 10);
    // One line from the call with index 14 and one from the call without the demand flag; the
    // change of 0 wrote none.
    EXPECT_EQ(demand_lines().size(), 2u);
}

// The project silences the log alone: the demand still goes from 10 to 13 and the answer is still
// -1.
TEST_F(DemandLog, ProjectDa0729WritesNoLog) {
    set_projects({"DA0729"});
    EXPECT_EQ(prompt(3, 'U', 1, 0, "15/03/26"), -1);
    EXPECT_DOUBLE_EQ(stored().period_demand03, 13);
    EXPECT_TRUE(demand_lines().empty());
}

TEST_F(DemandLog, PeriodEndDatesFromTheSystemKeys) {
    ASSERT_EQ(in_process([] {
                  const intphase_as phase("4");
                  long dates[DEMAND_DATES_SIZE];
                  // The filler -7 shows how far the load writes: twelve dates, the end mark at
                  // index 12, and nothing from index 13 on.
                  for (long& d : dates) d = -7;
                  EXPECT_EQ(op_load_period_dates(dates), 12);
                  for (int p = 1; p <= 12; ++p) EXPECT_EQ(dates[p - 1], daynum(2026, p, 28)) << p;
                  EXPECT_EQ(dates[12], 2147483647L);
                  EXPECT_EQ(dates[13], -7);
                  struct row {
                      const char* due;
                      const char* period;
                  };
                  for (const row& c : std::vector<row>{{"01/01/26", "0"},
                                                       {"27/01/26", "0"},
                                                       {"28/01/26", "1"},
                                                       {"15/06/26", "5"},
                                                       {"27/12/26", "11"},
                                                       {"28/12/26", "??"},
                                                       {"01/02/27", "??"}})
                      EXPECT_EQ(std::string(op_due_period(c.due, dates)), c.period) << c.due;
              }).status,
              0);
    // Outside the INTPHASE 4 configuration the array is not touched.
    ASSERT_EQ(in_process([] {
                  const intphase_as phase(nullptr);
                  long dates[DEMAND_DATES_SIZE];
                  for (long& d : dates) d = -7;
                  EXPECT_EQ(op_load_period_dates(dates), 0);
                  EXPECT_EQ(dates[0], -7);
              }).status,
              0);
}

// The same two edges seen through the log: a date without a period must still write its line. The
// preset 'N' keeps the record as it is.
TEST_F(DemandLog, DueDatesAroundTheLastAndFirstPeriodEndAreLogged) {
    prompt(1, 'N', 1, 0, "28/12/26");
    prompt(1, 'N', 1, 0, "02/01/26");
    const auto lines = demand_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("due_period"), "??");
    EXPECT_EQ(lines[1].at("due_period"), "0");
}

// An empty script goes with the presets 'U' and 'N', which must answer without a key; the blank
// preset needs F4 or F8.
TEST_F(DemandLog, AskTakesThePresetOrTheKey) {
    struct row {
        char preset;
        std::string script;
        int answer;
    };
    for (const row& c : std::vector<row>{{'U', "", -1}, {'N', "", 0}, {' ', "F4\n", -1}, {' ', "F8\n", 0}}) {
        int answer = 99;
        const child_result r = in_process([&] { answer = op_demand_change_ask(c.preset); }, c.script);
        EXPECT_EQ(r.status, 0) << c.preset << r.transcript;
        EXPECT_EQ(answer, c.answer) << c.preset << r.transcript;
    }
}

TEST_F(DemandLog, QuantityMatchesThePickedQuantity) {
    clear_table("op/oppick.m");
    // The picked quantity comes to 4, the 3 and the 1; the row with status 'X' does not count.
    // With it the sum would be 9, which is why 9 is tried below.
    for (const auto& [list, status, qty] : std::vector<std::tuple<const char*, char, double>>{
             {"000001", 'O', 3}, {"000002", 'X', 5}, {"000003", 'N', 1}}) {
        oppick_row r{};
        field_pad(r.list_number, sizeof r.list_number, list);
        field_pad(r.product, sizeof r.product, "P");
        field_set(r.line_ref, LINE_KEY);
        r.pick_qty = qty;
        r.row_status[0] = status;
        put_row("op/oppick.m", r);
    }
    ASSERT_EQ(in_process([] {
                  stock_test::load_settings();
                  EXPECT_TRUE(op_qty_matches(LINE_KEY, 4));
                  EXPECT_FALSE(op_qty_matches(LINE_KEY, 3));
                  EXPECT_FALSE(op_qty_matches(LINE_KEY, 9));
                  // Switched on only after the exact checks, since 3 is refused before it and
                  // accepted after it. More than the picked 4, such as 4.5, is refused either way.
                  op_pick_allow_less(true);
                  EXPECT_TRUE(op_qty_matches(LINE_KEY, 3));
                  EXPECT_FALSE(op_qty_matches(LINE_KEY, 4.5));
              }).status,
              0);
}

// With the financial calendar a due date's period is the calendar's two
// digits ("03"): the log says the period differs only when the period of
// the change is another one.
TEST_F(DemandLog, PeriodDiffersOnlyWhenTheDuePeriodIsAnotherOne) {
    clear_table("ce/cecaldr.m");
    set_key("FINPERCAL", "FIN");
    // 15/03/26 lies between the starts of periods 03 and 04, so its calendar period is 03.
    for (const auto& [period, start] : std::vector<std::pair<const char*, const char*>>{
             {"02", "20260201"}, {"03", "20260301"}, {"04", "20260401"}}) {
        cecaldr_row r{};
        field_pad(r.calendar, sizeof r.calendar, "FIN");
        field_pad(r.year, sizeof r.year, "2026");
        field_pad(r.period, sizeof r.period, period);
        field_pad(r.calendar2, sizeof r.calendar2, "FIN");
        field_pad(r.start_date, sizeof r.start_date, start);
        put_row("ce/cecaldr.m", r);
    }
    for (const int period : {3, 4}) {
        const child_result r = in_process([&] {
            // With INTPHASE unset the period comes from the calendar, so the call below can pass a
            // null period_dates.
            const intphase_as phase(nullptr);
            const int h = FileOpen(STOCK_FILE, 2);
            stock_row s{};
            char key[64];
            std::snprintf(key, sizeof key, "%s", ITEM);
            ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
            dbi_beginx();
            op_demand_change_prompt(LINE_KEY, h, s, period, 1, 1, 2, 0, 'N', "15/03/26", 0, nullptr, 0);
            dbi_commitx();
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    const auto lines = demand_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("due_period"), "03");
    EXPECT_EQ(lines[0].at("actual_period"), "3");
    // \"03\" and 3 must count as the same period, so the comparison has to go by number and not by
    // text.
    EXPECT_EQ(lines[0].at("unique_string"), "") << "the change lies in the period it is due";
    EXPECT_EQ(lines[1].at("actual_period"), "4");
    EXPECT_NE(lines[1].at("unique_string"), "");
}

}  // namespace
