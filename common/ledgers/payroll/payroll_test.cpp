// The payroll library on a temporary company: the in-use marks of
// payrolls, the change log's stamps and sequences, the tax-year checks,
// the texts and the rounding routines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/payroll/payroll_browses.h"
#include "common/ledgers/payroll/payroll_checks.h"
#include "common/ledgers/payroll/payroll_log.h"
#include "common/ledgers/payroll/payroll_marks.h"
#include "common/screens/field_checks/field_checks.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/testing/second_company.h"
#include "platform/base/dates.h"
#include "tables/payroll.h"

namespace {

using namespace common_test;

// Initialised before main runs, so the company exists before the first fixture opens a table. The
// second-company tests come back to it under the name "t1".
const auto* env = temp_company();

// Builds the key script that answers pop-ups, one key to a line. It may hold more keys than there
// are pop-ups: the granted cases of SharedAndExclusiveMarks get three, show no pop-up and must
// still end with status 0.
std::string enters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "ENTER\n";
    return s;
}

// The search resumes one character after each hit, not after the whole match, so overlapping
// matches count too: "aa" is found twice in "aaa". The texts counted here cannot overlap
// themselves.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The four decimals differ (2, 3, 4, 5) so that a format taken from the wrong field shows up in
// the set-up test. The digits are copied as two bytes, without a terminator.
void global_record() {
    pyglobal_row g{};
    field_set(g.global_key, "PAYROLL");
    std::memcpy(g.amount_dec, "02", 2);
    std::memcpy(g.quantity_dec, "03", 2);
    std::memcpy(g.unit_rate_dec, "04", 2);
    std::memcpy(g.hourly_rate_dec, "05", 2);
    put_row("py/pyglobal.m", g);
}

// The defaults describe a payroll that is not at year end: no flag, period "05". Tests call this
// again with the same code to reset a count, and so rely on put_row leaving the new values in
// place of the old row.
void payroll(const char* code, const char* in_use, char year_end = ' ', const char* period = "05") {
    pypayrol_row p{};
    field_set(p.payroll, code);
    field_set(p.description, std::string("Payroll ") + code);
    field_set(p.in_use, in_use);
    field_set(p.current_period, period);
    p.year_end = year_end;
    put_row("py/pypayrol.m", p);
}

// Both key parts are blank-padded to their full widths, because the payroll and employee code
// together form the 12-character employee key. The default status '0' is none of the statuses 'S',
// 'N' and 'L' that py_payroll_statuses_only accepts by itself.
void employee(const char* payroll_code, const char* code, char status = '0') {
    pyperson_row e{};
    field_pad(e.payroll, sizeof e.payroll, payroll_code);
    field_pad(e.employee, sizeof e.employee, code);
    field_set(e.surname, "Smith");
    e.status = status;
    put_row("py/pyperson.m", e);
}

// Reads the count from the table and not from the current payroll, so a test sees what was really
// written. A failed read gives "<missing>", which no expected count can equal; an empty text would
// look like a blank count.
std::string in_use(const char* code) {
    const dbi_handle h(dbi_open("py/pypayrol.m", 0, 0, 0));
    pypayrol_row p{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code);
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &p, sizeof p) < 0) return "<missing>";
    return std::string(trim(field_text(p.in_use)));
}

// Returns the log in key 2 order, which the tests index by position. The table is opened afresh at
// each call, so the rows are those of the company open at that moment.
std::vector<pylog_row> log_rows() {
    std::vector<pylog_row> rows;
    const dbi_handle h(dbi_open("py/pylog.m", 0, 0, 0));
    pylog_row r{};
    char key[64] = {};
    // Any negative status ends the loop, an error as well as the end of the table. A read that
    // breaks off therefore shows as too few rows, which is why the tests check the number of rows
    // or compare the whole list.
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 2, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 2, 0, &r, sizeof r))
        rows.push_back(r);
    return rows;
}

// Cuts blanks on the right only: the leading blanks of continuation lines are part of what
// RangesGroupsAndTextColumns compares.
std::string text_of(const pylog_row& r) { return std::string(rtrim(field_text(r.text))); }
// Six characters of stamp followed by six of sequence, such as "090415" and "000001" giving
// "090415000001". The widths are passed explicitly to take the fields at full length.
std::string stamp_of(const pylog_row& r) { return std::string(field_text(r.stamp, 6)) + std::string(field_text(r.sequence, 6)); }

// All tests work in the one temporary company, so a count of 999 or an employee left by an earlier
// test would change the next one's result. These three tables are emptied before each test; a test
// that uses further tables clears them itself.
class PayrollMarks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"py/pypayrol.m", "py/pyperson.m", "py/pyglobal.m"}) clear_table(t);
        global_record();
    }
};

// Each case: the count on file, the mode asked, whether it is granted, the
// pop-up and the count afterwards.
TEST_F(PayrollMarks, SharedAndExclusiveMarks) {
    struct row {
        const char* before;
        int mode;
        bool granted;
        const char* popup;
        const char* after;
    } cases[] = {
        {"0", 0, true, nullptr, "1"},
        {"3", 0, true, nullptr, "4"},
        {"999", 0, false, "POPUP no_access", "999"},
        {"0", -1, true, nullptr, "999"},
        {"1", -1, false, "POPUP no_exclusive_access", "1"},
        {"999", -1, false, "POPUP no_exclusive_access", "999"},
    };
    // The lock rewrites the count, so the payroll is put back to the starting count before each
    // case. The exclusive lock needs a count of exactly 0: a single sharer is enough to refuse it,
    // and a refusal must leave the count as it was.
    for (const row& c : cases) {
        payroll("01", c.before);
        const child_result r = in_process([&] { EXPECT_EQ(py_payroll_lock("01", c.mode), c.granted); }, enters(3));
        EXPECT_EQ(r.status, 0) << c.before << " " << c.mode << r.transcript;
        // A case without a pop-up name demands that no pop-up at all appears, so a lock that is
        // granted but also shows a message fails.
        if (c.popup) EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
        EXPECT_EQ(in_use("01"), c.after) << c.before << " " << c.mode;
    }
}

// A whole hold goes from 999 straight to 0, not to 998, while a share goes from 3 to 2. The last
// case holds the lower limit: giving back a payroll already at 0 leaves 0 and never a negative
// count.
TEST_F(PayrollMarks, UnlockGivesBackOneShareOrTheWholeHold) {
    struct row {
        const char* before;
        const char* after;
    } cases[] = {{"999", "0"}, {"3", "2"}, {"1", "0"}, {"0", "0"}};
    for (const row& c : cases) {
        payroll("01", c.before);
        const child_result r = in_process([&] {
            // The unlock takes no code and works on the current payroll, so the row must be read
            // first. A failing ASSERT leaves just the lambda, which therefore has to return void;
            // the checks after in_process still run.
            ASSERT_TRUE(py_payroll_read("01"));
            EXPECT_TRUE(py_payroll_unlock());
        }, enters(2));
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(in_use("01"), c.after) << c.before;
    }
}

// The count on file is 0, which would grant either mode, so both refusals can come from the held
// row alone. The same obstacle is named differently by mode: "no_access" for the shared lock,
// "no_exclusive_access" for the exclusive one.
TEST_F(PayrollMarks, HeldRowIsNoAccessAndMissingPayrollIsNamed) {
    payroll("01", "0");
    with_row_locked("py/pypayrol.m", "01", [&] {
        const child_result r = in_process([&] {
            EXPECT_FALSE(py_payroll_lock("01", 0));
            EXPECT_FALSE(py_payroll_lock("01", -1));
        }, enters(3));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.transcript.find("POPUP no_access"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP no_exclusive_access"), std::string::npos) << r.transcript;
    });
    // Read after the row lock has ended: neither refused attempt may have changed the count.
    EXPECT_EQ(in_use("01"), "0");
    const child_result r = in_process([&] { EXPECT_FALSE(py_payroll_lock("77", 0)); }, enters(2));
    EXPECT_NE(r.transcript.find("POPUP payroll_not_found (\"77\")"), std::string::npos) << r.transcript;
}

// Payroll 01 meets both conditions, 02 has the flag but stands in period "05", and 03 is in period
// "01" without the flag. This shows that neither condition is enough alone.
TEST_F(PayrollMarks, YearEndNeedsTheFlagAndPeriodOne) {
    payroll("01", "0", 'Y', "01");
    payroll("02", "0", 'Y', "05");
    payroll("03", "0", ' ', "01");
    const child_result r = in_process([&] {
        pypayrol_row row{};
        for (const char* code : {"01", "02", "03"}) {
            ASSERT_TRUE(py_payroll_read(code));
            // py_current_payroll returns a reference to the one row kept for the process. The copy
            // keeps the argument steady whatever the call does to the current payroll.
            row = py_current_payroll();
            EXPECT_EQ(py_payroll_lock_year_end(row), std::strcmp(code, "01") == 0) << code;
        }
    }, enters(4));
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Exactly two refusals, for 02 and 03; a third would mean that 01 was turned down as well.
    EXPECT_EQ(count_of(r.transcript, "POPUP payroll_not_year_end"), 2) << r.transcript;
    EXPECT_EQ(in_use("01"), "999");
    EXPECT_EQ(in_use("02"), "0");
}

// The payroll that must fail stands last in the list although it is second by code. By then 01 and
// 03 have each gone from 0 to 1, so finding both at 0 again proves that they were given back and
// not merely never reached.
TEST_F(PayrollMarks, ListLockGivesBackWhatItTookWhenOneFails) {
    payroll("01", "0");
    payroll("02", "999");
    payroll("03", "0");
    const child_result r = in_process([&] {
        char list[41] = {};
        // Each code fills four bytes, giving "01  03  02  ". The array has room for ten codes and
        // a terminator, and its zeroed rest ends the list after the third code.
        std::snprintf(list, sizeof list, "%-4s%-4s%-4s", "01", "03", "02");
        EXPECT_FALSE(py_payrolls_lock(list));
    }, enters(4));
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_access (\"02\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(in_use("01"), "0");
    EXPECT_EQ(in_use("03"), "0");
    // Every payroll with employees: 03 has none and is passed over.
    payroll("02", "0");
    // With employees in 01 and 02 only, the null list takes a share of those two, 0 to 1, and
    // leaves 03 at 0.
    employee("01", "E1");
    employee("02", "E2");
    const child_result all = in_process([&] { EXPECT_TRUE(py_payrolls_lock(nullptr)); }, enters(2));
    EXPECT_EQ(all.status, 0) << all.transcript;
    EXPECT_EQ(in_use("01"), "1");
    EXPECT_EQ(in_use("02"), "1");
    EXPECT_EQ(in_use("03"), "0");
}

// In key order 01 is taken (0 to 999), 02 stops the run because two programs share it, and 03 is
// never reached. Unlike py_payrolls_lock, nothing is given back: 01 stays at 999 and the caller
// has to clear it.
TEST_F(PayrollMarks, LockAllStopsAtTheFirstPayrollInUse) {
    payroll("01", "0");
    payroll("02", "2");
    payroll("03", "0");
    const child_result r = in_process([&] { EXPECT_FALSE(py_payroll_lock_all(-1)); }, enters(2));
    EXPECT_NE(r.transcript.find("POPUP cant_lock_payroll (\"02\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(in_use("01"), "999");
    EXPECT_EQ(in_use("03"), "0");
    // Mode 0 sets the counts to 0 whatever they were, here 999, 2 and 0, without regard to who
    // holds them. No keys are supplied, as no pop-up is expected.
    const child_result cleared = in_process([&] { EXPECT_TRUE(py_payroll_lock_all(0)); });
    EXPECT_EQ(cleared.status, 0);
    for (const char* c : {"01", "02", "03"}) EXPECT_EQ(in_use(c), "0") << c;
}

TEST_F(PayrollMarks, SetUpTakesTheDecimalsOfTheGlobalRecord) {
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_payroll_setup());
        EXPECT_STREQ(py_amount_format(), "%.2f");
        EXPECT_STREQ(py_quantity_format(), "%.3f");
        EXPECT_STREQ(py_unit_rate_format(), "%.4f");
        EXPECT_STREQ(py_hourly_rate_format(), "%.5f");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The same set-up with the record gone: it must refuse with a message and not go on with
    // formats it could not read.
    clear_table("py/pyglobal.m");
    const child_result missing = in_process([&] { EXPECT_FALSE(py_payroll_setup()); }, enters(1));
    EXPECT_NE(missing.transcript.find("POPUP global_not_found"), std::string::npos) << missing.transcript;
}

TEST_F(PayrollMarks, EmployeeStatusesAndStandardItems) {
    // Payroll 01 mixes 'S', which is accepted without being asked for, with 'C', which is not. It
    // therefore fails with four blanks and passes once 'C' is given, while 02 passes with blanks
    // because its one employee has 'L'.
    employee("01", "E1", 'S');
    employee("01", "E2", 'C');
    employee("02", "E3", 'L');
    clear_table("py/pystand.m");
    // The standard row is laid out by hand: payroll at 0, employee at 2, two blanks at 12 and the
    // item code at 14. The remainder of the 296 bytes stays zero.
    char stand[296] = {};
    std::snprintf(stand, sizeof stand, "%-2.2s%-10.10s  %-10.10s", "01", "E1", "BONUS");
    put_row("py/pystand.m", stand);
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_payroll_setup());
        EXPECT_TRUE(py_payroll_has_employees("01"));
        EXPECT_FALSE(py_payroll_has_employees("09"));
        EXPECT_FALSE(py_payroll_statuses_only("01", ' ', ' ', ' ', ' '));
        EXPECT_TRUE(py_payroll_statuses_only("01", 'C', ' ', ' ', ' '));
        EXPECT_TRUE(py_payroll_statuses_only("02", ' ', ' ', ' ', ' '));
        EXPECT_TRUE(py_standard_exists("BONUS", "01", "E1"));
        // Same item and payroll but another employee: the row of E1 must not be taken for E2, so
        // the match has to cover the whole employee key.
        EXPECT_FALSE(py_standard_exists("BONUS", "01", "E2"));
        EXPECT_FALSE(py_standard_exists("", "01", "E1"));
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PayrollMarks, BrowsesOfPayrollsAndTheirEmployees) {
    payroll("01", "0");
    payroll("02", "0");
    employee("01", "E1", 'L');
    employee("02", "E2");
    // F9 on the second payroll; the employees of payroll 01 alone.
    const child_result r = in_process([&] {
        char code[3] = {};
        ASSERT_TRUE(py_payroll_browse(code));
        EXPECT_STREQ(code, "02");
        // The employee browse takes no payroll code but lists the current payroll, so 01 has to be
        // read before it is opened.
        ASSERT_TRUE(py_payroll_read("01"));
        char employee_code[11] = {};
        ASSERT_TRUE(py_employee_browse(employee_code, 0));
        EXPECT_STREQ(employee_code, "E1");
        char list[41] = {};
        EXPECT_FALSE(py_payrolls_browse(list, nullptr));
    }, "DOWN\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Employees of payroll 01"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Left"), std::string::npos) << r.transcript;
    // E2 belongs to payroll 02. Its absence from everything shown proves that the browse kept to
    // payroll 01, which the returned code E1 alone would not.
    EXPECT_EQ(r.transcript.find("E2"), std::string::npos) << r.transcript;
}

TEST_F(PayrollMarks, SchemesDepartmentsPayPointsAndTheEmployeeSearch) {
    for (const char* t : {"py/pypensn.m", "py/pydept.m", "py/pypoint.m"}) clear_table(t);
    for (const char* code : {"PEN1", "PEN2"}) {
        pypensn_row p{};
        field_set(p.scheme_code, code);
        field_set(p.scheme_number, std::string("No ") + code);
        field_set(p.scheme_provider, "Mutual Provident");
        put_row("py/pypensn.m", p);
    }
    pydept_row d{};
    field_set(d.department, "SALES");
    field_set(d.description, "Sales office");
    field_set(d.manager, "A Jones");
    put_row("py/pydept.m", d);
    pypoint_row pp{};
    field_set(pp.pay_point, "NORTH");
    field_set(pp.description, "Northern depot");
    put_row("py/pypoint.m", pp);
    payroll("01", "0");
    payroll("02", "0");
    for (const char* e : {"E1", "E2", "E3"}) employee("01", e);
    // In key order this employee follows directly on those of payroll 01. It is what a move to "Z"
    // would land on if the browse did not stop at the end of its payroll.
    employee("02", "E4");
    const child_result r = in_process([&] {
        char code[11] = {};
        ASSERT_TRUE(py_pension_browse(code));
        EXPECT_STREQ(code, "PEN2");
        // The second argument decides the table: 6 offers the departments and 0 the pay points.
        // Each table has one row, so a single F9 chooses it.
        ASSERT_TRUE(py_unit_browse(code, 6));
        EXPECT_STREQ(code, "SALES");
        ASSERT_TRUE(py_unit_browse(code, 0));
        EXPECT_STREQ(code, "NORTH");
        ASSERT_TRUE(py_payroll_read("01"));
        // Moved to the typed code; past the payroll's last employee to
        // that one, never into the next payroll; F1 leaves it where it was.
        const char* wanted[] = {"E2", "E3", "E1"};
        // Each round opens the browse anew and uses up one part of the script. F3, "=E2", F9, F9
        // moves to E2 and chooses it; "=Z" lies past E3 and stops there; with "=E3" the F1 drops
        // the move, so the last F9 takes E1, where the browse opened.
        for (const char* w : wanted) {
            char employee_code[11] = {};
            ASSERT_TRUE(py_employee_browse(employee_code, 0));
            EXPECT_STREQ(employee_code, w);
        }
    }, "DOWN\nF9\nF9\nF9\nF3\n=E2\nF9\nF9\nF3\n=Z\nF9\nF9\nF3\n=E3\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Mutual Provident"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Sales office"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Northern depot"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Employee code to move to:"), std::string::npos) << r.transcript;
}

// The global record with count pay categories "Category 1" and on.
void categories(int count) {
    pyglobal_row g{};
    field_set(g.global_key, "PAYROLL");
    std::memcpy(g.amount_dec, "02", 2);
    char* row = reinterpret_cast<char*>(&g);
    // The names are written straight into the row at 474, 22 bytes apart, so the twelfth starts at
    // 474 + 22 * 11 = 716. Each slot holds at most 21 characters and a terminator; count must not
    // exceed the 20 categories of the record. Slots beyond count stay zero and are empty
    // categories.
    for (int i = 0; i < count; ++i) std::snprintf(row + 474 + 22 * i, 22, "Category %d", i + 1);
    // Emptied first, so that the record written by SetUp does not remain beside this one.
    clear_table("py/pyglobal.m");
    put_row("py/pyglobal.m", g);
}

TEST_F(PayrollMarks, PayCategoryChoice) {
    struct {
        int count;
        const char* keys;
        bool chosen;
        const char* name;
        const char* prompt;
    } cases[] = {
        {3, "DOWN\nF9\n", true, "Category 2", "F9 Choose   F1 Leave"},
        // F6 turns to the second ten and back.
        {12, "F6\nDOWN\nF9\n", true, "Category 12", "F6 Other page"},
        {12, "F6\nF6\nF9\n", true, "Category 1", "F6 Other page"},
        {3, "F1\n", false, "", "F9 Choose"},
        {0, "", false, "", ""},
    };
    // With 12 categories the first page shows ten: F6 goes to the eleventh and DOWN to the
    // twelfth, while F6 twice returns to the first. With none the choice returns false without
    // needing a key, and in both false cases the name stays empty.
    for (const auto& c : cases) {
        categories(c.count);
        const child_result r = in_process([&] {
            char name[22] = {};
            EXPECT_EQ(py_category_choice(name), c.chosen);
            EXPECT_STREQ(name, c.name);
        }, c.keys);
        EXPECT_EQ(r.status, 0) << c.count << " " << c.keys << r.transcript;
        // The case without categories has an empty prompt, which is found in any text; there the
        // result and the name carry the check.
        EXPECT_NE(r.transcript.find(c.prompt), std::string::npos) << r.transcript;
    }
}

// A program that opens a second company offers that company's pay
// categories, not those of the company it read first.
TEST_F(PayrollMarks, ASecondCompanyOffersItsOwnPayCategories) {
    // The helper leaves "py2" open, so the twelve categories go into its record. Company "t1" is
    // then opened again and given three, and the program below starts in that one.
    open_second_company("py2");
    categories(12);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    categories(3);
    const child_result r = in_process([] {
        char name[22] = {};
        // The first company's categories must be read before the switch, or there would be nothing
        // old to be offered by mistake. F1 leaves this choice; F6, DOWN and F9 then reach the
        // twelfth name, which a list of three could not supply.
        EXPECT_FALSE(py_category_choice(name));
        ASSERT_EQ(db_company_open("py2"), 0) << dbi_errmsg();
        EXPECT_TRUE(py_category_choice(name));
        EXPECT_STREQ(name, "Category 12");
    }, "F1\nF6\nDOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The day is fixed at 15 April 2009, because stamps are built from the current date and the tests
// compare them in full. The log is emptied too, since sequences continue from the entries already
// there.
class PayrollLog : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"py/pyglobal.m", "py/pylog.m"}) clear_table(t);
        global_record();
        setenv("VESTRA_TODAY", "20090415", 1);
    }
};

// An entry's heading and its detail lines share one sequence, and the next py_log_begin takes the
// next number: "Employee added" and its rate both carry 000000, the entry for E2 carries 000001.
// Two entries with one detail each make four rows, as the unchanged amount adds none.
TEST_F(PayrollLog, SequencesRunWithinTheDayFromZero) {
    const long day = daynum(2009, 4, 15);
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%06ld", day);
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_log_open());
        EXPECT_GE(py_log_begin("01", "E1", "EMPLOYEE E1", "Employee added"), 0);
        py_log_new_amount("Rate", 12.5, 2);
        EXPECT_GE(py_log_begin("01", "E2", "EMPLOYEE E2", "Employee changed"), 0);
        py_log_change_amount("Rate", 12.5, 12.5, 2);  // no change: no line
        py_log_change_amount("Rate", 12.5, 13.0, 2);
        py_log_close();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = log_rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(stamp_of(rows[0]), std::string(stamp) + "000000");
    EXPECT_EQ(stamp_of(rows[1]), std::string(stamp) + "000000");
    EXPECT_EQ(stamp_of(rows[2]), std::string(stamp) + "000001");
    EXPECT_EQ(text_of(rows[0]), "Employee added");
    EXPECT_EQ(text_of(rows[1]), "Rate        12.50");
    EXPECT_EQ(text_of(rows[3]), "Rate changed from        12.50 to        13.00");
    EXPECT_EQ(std::string(rtrim(field_text(rows[3].reference, 24))), "EMPLOYEE E2");
}

// In an empty log the stamp is a day number, but here the row on file has the form "981231", year,
// month and day. New entries must follow it with "090415". The sequence still starts at 000000:
// the 000004 on file belongs to another day.
TEST_F(PayrollLog, ALogOfTheNinetiesKeepsItsDateForm) {
    pylog_row old{};
    std::memcpy(old.code1, "01", 2);
    std::memcpy(old.code2, "E1", 2);
    field_pad(old.reference, sizeof old.reference, "OLD");
    std::memcpy(old.stamp, "981231", 6);
    std::memcpy(old.sequence, "000004", 6);
    put_row("py/pylog.m", old);
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_log_open());
        EXPECT_GE(py_log_begin("01", "E1", "NEW", "First entry of the day"), 0);
        EXPECT_GE(py_log_begin("01", "E1", "NEW", "Second entry"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto rows = log_rows();
    ASSERT_EQ(rows.size(), 3u);
    // Key 2 orders the stamps: the day's entries before the old one.
    EXPECT_EQ(stamp_of(rows[0]), "090415000000");
    EXPECT_EQ(stamp_of(rows[1]), "090415000001");
    EXPECT_EQ(stamp_of(rows[2]), "981231000004");
}

// The row on file carries today's stamp and the highest six-digit sequence. The following number,
// 1000000, would not fit the field, so py_log_begin returns a negative value after its pop-up and
// the log keeps its single row.
TEST_F(PayrollLog, ADayWhoseSequencesAreUsedUpWritesNothing) {
    const long day = daynum(2009, 4, 15);
    pylog_row full{};
    std::snprintf(full.stamp, sizeof full.stamp + 1, "%06ld", day);
    std::memcpy(full.sequence, "999999", 6);
    put_row("py/pylog.m", full);
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_log_open());
        EXPECT_LT(py_log_begin("01", "E1", "REF", "One too many"), 0);
    }, enters(2));
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP numbers_exhausted"), std::string::npos) << r.transcript;
    EXPECT_EQ(log_rows().size(), 1u);
}

// The log kept open across calls is the open company's: after a second
// company is opened, entries go to that company's log.
TEST_F(PayrollLog, ASecondCompanyLogsInItsOwnLog) {
    open_second_company("py2");
    // SetUp prepared the tables of "t1" alone, so the second company needs its own empty log and
    // global record.
    for (const char* t : {"py/pyglobal.m", "py/pylog.m"}) clear_table(t);
    global_record();
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_log_open());
        EXPECT_GE(py_log_begin("01", "E1", "FIRST", "In the first company"), 0);
        // The company changes while the log is still open, and py_log_open is not called again.
        // The next py_log_begin has to notice the change by itself, or its entry would land in the
        // first company's log.
        ASSERT_EQ(db_company_open("py2"), 0) << dbi_errmsg();
        EXPECT_GE(py_log_begin("01", "E1", "SECOND", "In the second company"), 0);
        py_log_close();
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The company opened inside in_process does not carry over to here: this first read is still
    // of "t1", and "py2" has to be opened for the second.
    const auto first = log_rows();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(text_of(first[0]), "In the first company");
    ASSERT_EQ(db_company_open("py2"), 0) << dbi_errmsg();
    const auto second = log_rows();
    // The first company is opened again before the second log is checked, so a failing ASSERT
    // cannot leave later tests in "py2".
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(text_of(second[0]), "In the second company");
}

TEST_F(PayrollLog, RangesGroupsAndTextColumns) {
    const child_result r = in_process([&] {
        ASSERT_TRUE(py_log_open());
        ASSERT_GE(py_log_begin("01", "", "RUN", "Payslips printed"), 0);
        // An empty start with an end of nothing but tildes means the whole range, whether three or
        // twenty of them. Once a start is given the tildes are printed as typed, and an empty
        // start before "M" leaves two blanks in "from  to M".
        py_log_range("payroll", "", "~~~~~~~~~~~~~~~~~~~~");
        py_log_range("payroll", "", "~~~");
        py_log_range("payroll", "A", "~~~");
        py_log_range("payroll", "", "M");
        py_log_group("payroll", "");
        py_log_group("payroll", "G1");
        char olds[3][10] = {"ONE", "TWO", ""};
        char news[3][10] = {"ONE", "2", "THREE"};
        // The arrays go in as the address of the first text, the number of texts and their width.
        // One difference is enough to log all three pairs, so the unchanged ONE appears as well;
        // "Same" has no difference and writes nothing.
        py_log_change_texts("Names", &olds[0][0], &news[0][0], 3, 10);
        py_log_change_texts("Same", &olds[0][0], &olds[0][0], 3, 10);
        char values[3][10] = {"A", "", "C"};
        // The empty second value is passed over, and C is indented to stand under A.
        py_log_new_texts("List", &values[0][0], 3, 10);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::vector<std::string> texts;
    // All these lines belong to one entry and so share a stamp and sequence. The comparison relies
    // on such rows coming back in the order in which they were written.
    for (const auto& row : log_rows()) texts.push_back(text_of(row));
    const std::vector<std::string> expected = {
        "Payslips printed",
        "Payroll: all",
        "Payroll: all",
        "Payroll from A to ~~~",
        "Payroll from  to M",
        "Payroll: every group",
        "Payroll group G1",
        "Names changed from ONE        to ONE",
        "                   TWO           2",
        "                                 THREE",
        "List A",
        "     C",
    };
    EXPECT_EQ(texts, expected);
}

TEST(PayrollChecks, TaxYears) {
    struct row {
        const char* typed;
        int result;
        const char* after;
    } cases[] = {
        {"2009", 0, "2009/10"}, {"1999", 0, "1999/00"}, {"1999/00", 0, "1999/00"}, {"2009/10", 0, "2009/10"},
        {"2009/11", 1, "2009/11"}, {"2009-10", 1, "2009-10"}, {"20x9", 1, "20x9"},    {"", 1, ""},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases) {
            // The check completes a bare year in place, so it needs a writable buffer with room
            // for "2009/10" and its terminator. For 1999 the second part wraps to "00". A rejected
            // text stays as typed, including "2009/11", whose second part is not the following
            // year.
            char year[16];
            std::snprintf(year, sizeof year, "%s", c.typed);
            EXPECT_EQ(py_tax_year_check(year), c.result) << c.typed;
            EXPECT_STREQ(year, c.after) << c.typed;
        }
        // The dates are day, month, year and test both ends of the tax year: 6 April 2009 is its
        // first day and 5 April 2010 its last, both inclusive. One day outside either end fails,
        // and so does an empty date.
        EXPECT_TRUE(py_date_in_tax_year("06/04/09", "2009/10"));
        EXPECT_TRUE(py_date_in_tax_year("05/04/10", "2009/10"));
        EXPECT_FALSE(py_date_in_tax_year("06/04/10", "2009/10"));
        EXPECT_FALSE(py_date_in_tax_year("05/04/09", "2009/10"));
        EXPECT_FALSE(py_date_in_tax_year("", "2009/10"));
    }, enters(8));
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Four of the eight texts are refused, with one pop-up for each; the date checks add none.
    EXPECT_EQ(count_of(r.transcript, "POPUP invalid_year"), 4) << r.transcript;
}

// A lower-case answer is accepted and turned into a capital in the caller's buffer. A blank one is
// refused with 1 and a pop-up; it does not count as "N".
TEST(PayrollChecks, YesNoFieldIsTheOneCheck) {
    const child_result r = in_process([&] {
        char y[4] = "y", blank[4] = "";
        EXPECT_EQ(check_yes_no(y), 0);
        EXPECT_STREQ(y, "Y");
        EXPECT_EQ(check_yes_no(blank), 1);
    }, enters(1));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP invalid_yes_no"), std::string::npos) << r.transcript;
}

TEST(PayrollChecks, NumbersAndWindows) {
    const child_result r = in_process([&] {
        // With a last argument of 0 a half moves away from zero on both sides, so 2.345 gives 2.35
        // and -2.345 gives -2.35. With 1 the same half stays at 2.34.
        EXPECT_DOUBLE_EQ(py_round(2.345, 2, 0), 2.35);
        EXPECT_DOUBLE_EQ(py_round(-2.345, 2, 0), -2.35);
        EXPECT_DOUBLE_EQ(py_round(2.345, 2, 1), 2.34);
        // Here the last argument sets the direction whatever the size of the remainder: 1 cuts
        // 2.349 down to 2.34, 0 takes 2.341 up to 2.35.
        EXPECT_DOUBLE_EQ(py_round_cut(2.349, 2, 1), 2.34);
        EXPECT_DOUBLE_EQ(py_round_cut(2.341, 2, 0), 2.35);
        EXPECT_DOUBLE_EQ(py_divide(10, 4), 2.5);
        // A zero divisor gives 0 after a pop-up, so the caller goes on with a finite number.
        EXPECT_DOUBLE_EQ(py_divide(10, 0), 0.0);
        // With 'D' a positive amount gets a plus and a negative one loses its minus; with a blank
        // the minus is kept. An amount that rounds to zero, such as 1e-9, gets no sign.
        EXPECT_EQ(py_signed_text(5, 2, 'D'), "+5.00");
        EXPECT_EQ(py_signed_text(-5, 2, 'D'), "5.00");
        EXPECT_EQ(py_signed_text(1e-9, 2, 'D'), "0.00");
        EXPECT_EQ(py_signed_text(-5, 2, ' '), "-5.00");
        EXPECT_EQ(py_range_check("", "A"), 0);
        EXPECT_EQ(py_range_check("A", "B"), 0);
        EXPECT_EQ(py_range_check("B", "A"), 1);
        // The two windows place a two-digit year differently. From 2009 the first puts 85 in 1985
        // and the second puts 50 in 2050 but 95 in 1995. The second moves with the year given:
        // from 2030, 05 becomes 2105.
        EXPECT_EQ(py_year_window1(2009, "01/01/05"), "01/01/2005");
        EXPECT_EQ(py_year_window1(2009, "01/01/85"), "01/01/1985");
        EXPECT_EQ(py_year_window2(2009, "01/01/95"), "01/01/1995");
        EXPECT_EQ(py_year_window2(2009, "01/01/50"), "01/01/2050");
        EXPECT_EQ(py_year_window2(2030, "01/01/05"), "01/01/2105");
        EXPECT_EQ(py_frequency_text('M'), "Monthly");
        EXPECT_EQ(py_status_text('L'), "Left");
        EXPECT_EQ(py_method_text_code('P'), "% of previous item");
        EXPECT_EQ(py_element_text_code('E'), "Employer's cost");
        // An unknown code gives an empty text and not an error, so callers can print the result as
        // it is.
        EXPECT_EQ(py_method_text_code('Z'), "");
    }, enters(4));
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP division_by_0"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_range"), std::string::npos) << r.transcript;
}

}  // namespace
