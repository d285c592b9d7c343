/*
 * Exercises journal numbering, the journal register, the held company and the creation of journals
 * from posting files against the tables of a temporary company. Tests normally start with
 * fresh_journals, which empties the tables and sets the last number used, so the numbers expected
 * afterwards are exact. The creation tests build posting lines in memory, write them to a text
 * file, pass that file to nl_create_journal and read the stored records back. Slot positions and
 * record capacity depend on the back end, so expectations are worked out from nljrn_native_layout
 * and nljrn_max_lines. Keys, projects and hooks outlive a single test, so a test that sets them
 * has to put them back if later ones could notice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/journals/journal_create.h"
#include "common/ledgers/journals/journal_numbers.h"
#include "common/ledgers/journals/user_activity.h"
#include "common/ledgers/ledger_analysis/ledger_analysis.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/ledgers.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/tables/journal_io.h"
#include "tables/common_journals.h"
#include "tables/nominal.h"
#include "tables/user_activity.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string company_path(const char* name) { return (company->root() / "t1" / name).string(); }

// A table of the nominal directory.
std::string nl(const char* table) {
    // The directory comes from a key of the company, and key_value answers "<missing>" when there
    // is no such key. A value of "nl" gives "nl/nljrn.m", and a missing or empty one gives the
    // bare table name.
    std::string dir = key_value("NLFILESDD");
    if (dir == "<missing>") dir.clear();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}

// Empties the journal tables and sets the numbering keys.
void fresh_journals(const char* last = "000000012 ", const char* seq = nullptr) {
    // The register is emptied along with the journals because a number found in either table is
    // skipped when the next one is issued. Leftover rows would shift the numbers the tests expect.
    clear_table(nl("nljrn.m").c_str());
    clear_table(nl("nljreg.m").c_str());
    clear_table(nl("nlanal.m").c_str());
    clear_table(nl("nljrne.m").c_str());
    // A null value removes the key. By default the last number is 000000012, so the next journal
    // is 000000013, and NLSEQJRN is absent.
    set_key("NLLASTJRN", last);
    set_key("NLSEQJRN", seq);
}

// The function returns a value, so it can only record a failed open and carry on: the caller then
// works with a negative handle.
int open_table(const char* path) {
    const int h = dbi_open(path, 1, 0, 1);
    EXPECT_GE(h, 0) << path << ": " << dbi_errmsg();
    return h;
}

// The register row of number, or a row with status '?' when there is none.
nljreg_row register_row(const char* number) {
    nljreg_row row{};
    // The mark is set before the read and survives when no row is found. It differs from '\0',
    // which a row that does exist can hold as its status.
    row.status[0] = '?';
    const int h = open_table(nl("nljreg.m").c_str());
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    return row;
}

// A journal header record keyed by number, written straight to the table.
void put_journal(const char* number) {
    // Only the key is filled. That is enough to occupy a number, since the numbering looks for the
    // key and not for the content of the record.
    nljrn_record r{};
    std::snprintf(r.key, sizeof r.key, "%-14.14s", number);
    const int h = dbi_open(nl("nljrn.m").c_str(), 1, 0, 1);
    ASSERT_GE(h, 0);
    nljrn_awrite0(h, &r);
    EXPECT_GE(errcode, 0) << dbi_errmsg();
    dbi_close(h, 0);
}

std::string next_number(int generated = 0) {
    const int h = open_table(nl("nljrn.m").c_str());
    char number[NLJRN_NUMBER_SIZE] = {};
    // For this call -1 means that a number was issued. Other results become "<failed>", which can
    // equal no expected number.
    const int got = nl_jrn_next_number(number, h, generated);
    dbi_close(h, 0);
    return got == -1 ? std::string(number) : "<failed>";
}

// Another writer, holding the store, waits for the series row the clerk
// holds: the clerk's store gives way, reads the series again after the
// other's commit and numbers after it. Before, the clerk got no number.
TEST(JournalNumbers, AStoreAnotherWriterWaitsForGivesWayAndNumbersAfterIt) {
    fresh_journals("000000200 ");
    // While the other writer holds the series the clerk is asked to wait.
    std::string answers;
    // The clerk may be asked again and again while the other writer holds the series, so there are
    // far more answers than one prompt needs. Running out of them would end the wait for the wrong
    // reason.
    for (int i = 0; i < 200000; ++i) answers += "ENTER\n";
    child_result r;
    with_writer_waiting_for_key("OPLASTQUOT", "NLLASTJRN", "000000500 ", [&] {
        r = in_process([] { EXPECT_EQ(next_number(), stores_on_server() ? "000000201 " : "000000501 "); }, answers);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The final key shows who went first. With stores on the server the clerk takes 201 and the
    // other writer's 500 lands afterwards. Otherwise the 500 is committed first, and the clerk
    // reads it and stores 501.
    EXPECT_EQ(key_value("NLLASTJRN"), stores_on_server() ? "000000500" : "000000501");
}

TEST(JournalNumbers, TheSeriesStepsAndWrapsInItsTenCharacterForm) {
    struct Case {
        const char* last;
        const char* next;
    };
    // A number is nine digits and a blank. The series wraps from 999999999 to 1, never to 0, and a
    // stored 0 also leads to 1. The last case carries over five digits to show that the leading
    // zeros are kept.
    const Case cases[] = {
        {"000000012 ", "000000013 "},
        {"999999999 ", "000000001 "},
        {"000000000 ", "000000001 "},
        {"000099999 ", "000100000 "},
    };
    for (const Case& c : cases) {
        fresh_journals(c.last);
        EXPECT_EQ(next_number(), c.next) << c.last;
        // The key must move along with the number handed out, or the next caller would start from
        // the old value. Its value reads back without the trailing blank, hence the trim.
        EXPECT_EQ(key_value("NLLASTJRN"), rtrim(c.next)) << c.last;
    }
}

TEST(JournalNumbers, NumbersHeldByAJournalOrTheRegisterAreSkipped) {
    fresh_journals("000000012 ");
    put_journal("000000013 ");
    put_journal("000000014 ");
    const int reg = open_table(nl("nljreg.m").c_str());
    // A register row blocks its number whatever its status, here 'P' and 'D', even though no
    // journal record exists. From 12 the search passes 13 and 14 in the journal table and 15 and
    // 16 in the register, and stops at 17.
    nl_jrn_register_set("000000015 ", reg, 'P');
    nl_jrn_register_set("000000016 ", reg, 'D');
    dbi_close(reg, 0);
    EXPECT_EQ(next_number(), "000000017 ");
    // The wrap skips in the same way.
    fresh_journals("999999999 ");
    put_journal("000000001 ");
    EXPECT_EQ(next_number(1), "000000002 ");
    // A number asked for with generated set to 1 is registered as 'G' although fresh_journals
    // removed NLSEQJRN. The wrap from 999999999 reached 1, found it taken and went on to 2.
    EXPECT_EQ(register_row("000000002 ").status[0], 'G');
}

TEST(JournalNumbers, AMissingLastNumberKeyIssuesNothing) {
    fresh_journals(nullptr);
    const child_result r = in_process(
        [] {
            const int h = dbi_open(nl("nljrn.m").c_str(), 1, 0, 1);
            char number[NLJRN_NUMBER_SIZE] = "unchanged";
            // The two calls answer differently. nl_jrn_next_number gives 0 when it issues nothing
            // and leaves the buffer alone, while nl_jrn_number_take gives -1 in the same
            // situation. A caller cannot test both results in the same way.
            EXPECT_EQ(nl_jrn_next_number(number, h, 0), 0);
            EXPECT_STREQ(number, "unchanged");
            EXPECT_EQ(nl_jrn_number_take(number, h), -1);
            dbi_close(h, 0);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP key_not_found (\"NLLASTJRN\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("NLLASTJRN"), "<missing>");
    // A missing key must not count as zero, which would have issued 000000001. Neither the key nor
    // a register row for that number may appear.
    EXPECT_EQ(register_row("000000001 ").status[0], '?');
}

TEST(JournalRegister, UnpostedNumbersAreRecordedOnlyWhenTheRegisterKeepsThem) {
    // The number is issued either way. NLSEQJRN only decides whether an ordinary one also leaves a
    // 'U' row in the register.
    fresh_journals("000000012 ", "NO");
    EXPECT_EQ(next_number(0), "000000013 ");
    EXPECT_EQ(register_row("000000013 ").status[0], '?');

    fresh_journals("000000012 ", "YES");
    EXPECT_EQ(next_number(0), "000000013 ");
    const nljreg_row row = register_row("000000013 ");
    EXPECT_EQ(row.status[0], 'U');
    EXPECT_EQ(rtrim(row.status_text), "Unposted");
}

TEST(JournalRegister, StatusesAreWrittenOrReplaced) {
    fresh_journals();
    const int reg = open_table(nl("nljreg.m").c_str());
    nl_jrn_register_set("000000020 ", reg, 'P');
    EXPECT_EQ(nl_jrn_exists("000000020 ", reg), -1);
    EXPECT_EQ(nl_jrn_exists("000000021 ", reg), 0);
    // Setting a status again replaces the row of that number, so 000000020 ends as 'A' and no
    // longer as 'P'. An unknown letter such as 'X' still writes a row, with its status and text
    // empty.
    nl_jrn_register_set("000000020 ", reg, 'A');
    nl_jrn_register_set("000000022 ", reg, 'X');
    dbi_close(reg, 0);
    const nljreg_row replaced = register_row("000000020 ");
    EXPECT_EQ(replaced.status[0], 'A');
    EXPECT_EQ(rtrim(replaced.status_text), "Abandoned");
    const nljreg_row odd = register_row("000000022 ");
    EXPECT_EQ(odd.status[0], '\0');
    EXPECT_EQ(odd.status_text[0], '\0');
    // The length is given because the number fills ten characters of the row and need not be
    // followed by a NUL.
    EXPECT_EQ(rtrim(std::string_view(odd.journal_no, 10)), "000000022");
}

TEST(JournalHold, HoldReleaseAndAsk) {
    char value[9] = "keep";
    // Mode 3 asks for the held company, 1 holds one and 2 releases it. Asking while nothing is
    // held answers 0 and leaves the caller's buffer as it was.
    EXPECT_EQ(nl_hold_value(value, 3), 0);
    EXPECT_STREQ(value, "keep");
    char company_code[] = "COMPANY2LONGER";
    // Only eight characters are held, so "COMPANY2LONGER" comes back as "COMPANY2". That fills the
    // nine-byte buffer exactly, terminator included.
    EXPECT_EQ(nl_hold_value(company_code, 1), -1);
    EXPECT_EQ(nl_hold_value(value, 3), -1);
    EXPECT_STREQ(value, "COMPANY2");
    EXPECT_EQ(nl_hold_value(nullptr, 2), -1);
    EXPECT_STREQ(nl_jrn_held_company(), "");
}

TEST(JournalNumbers, ProcessesAtOnceTakeDistinctNumbers) {
    // With NLSEQJRN at YES every number issued leaves a register row. The rows are how the parent
    // sees what the other processes took.
    fresh_journals("000000100 ", "YES");
    constexpr int kProcesses = 4;
    constexpr int kEach = 5;
    at_once(kProcesses, [&](int) {
        // Each process opens its own handle, so the processes meet only in the stored tables.
        const int h = dbi_open(nl("nljrn.m").c_str(), 1, 0, 1);
        for (int i = 0; i < kEach; ++i) {
            char number[NLJRN_NUMBER_SIZE] = {};
            if (nl_jrn_next_number(number, h, 0) != -1) return 1;
        }
        dbi_close(h, 0);
        return 0;
    });
    std::set<std::string> numbers;
    const int h = open_table(nl("nljreg.m").c_str());
    nljreg_row row{};
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        numbers.insert(std::string(row.journal_no, 10));
    dbi_close(h, 0);
    // Four processes taking five numbers each make 20. A number given twice would leave fewer
    // distinct rows, and the first and last, 101 and 120, show that none was passed over either.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kProcesses * kEach));
    EXPECT_EQ(*numbers.begin(), "000000101 ");
    EXPECT_EQ(*numbers.rbegin(), "000000120 ");
    EXPECT_EQ(key_value("NLLASTJRN"), "000000120");
}

// ---------------------------------------------------------------- journals from posting data

nl_posting_line posting(const char* code, double amount, const char* origin = "NJ", const char* period = "05") {
    // Gives a balanced-looking default line that tests then alter. The amount is positive for a
    // debit and negative for a credit, and it goes into both the journal value and the transaction
    // value, so a test that needs the two to differ has to change one afterwards.
    nl_posting_line l{};
    field_set(l.nlcode, code);
    field_set(l.journal_no, "REF0001");
    field_set(l.journal_date, "01/05/24");
    field_set(l.journal_desc, "Posting text");
    l.journal_value = amount;
    field_set(l.direct, "N");
    field_set(l.origin, origin);
    field_set(l.period_to, period);
    field_set(l.period_from, "05");
    l.journal_tran = amount;
    field_set(l.transaction_date, "02/05/24");
    field_set(l.currency_type, "01");
    l.rate = 1.5;
    field_set(l.rate_indicator, "O");
    field_set(l.rate_operator, "*");
    // The short form carries no analysis or project codes. Tests that fill those fields must also
    // switch the line to NLPF_LONG.
    l.form = NLPF_SHORT;
    return l;
}

std::string header_line(char year_kind, const char* batch) {
    nl_posting_header h{};
    // The defaults are set first because they fill the whole header. Applied later they could
    // overwrite the year kind and the batch.
    nlpf_header_defaults(&h);
    h.year_indicator[0] = year_kind;
    field_set(h.batch_reference, batch);
    std::string t;
    EXPECT_EQ(nlpf_header_text(h, &t), 0);
    return t;
}

std::string line_text(const nl_posting_line& l) {
    std::string t;
    EXPECT_EQ(nlpf_detail_text(l, &t), 0);
    return t;
}

std::string write_posting_file(const std::string& header, const std::vector<nl_posting_line>& lines) {
    // The same file is overwritten on each call, so a journal has to be created before the next
    // file is written. The stream closes as the function returns, which puts the full text on disk
    // before the path is used. An empty header gives a file that begins with its first line.
    const std::string path = company_path("jrnpost.t");
    std::ofstream out(path);
    out << header;
    for (const auto& l : lines) out << line_text(l);
    return path;
}

// The journal's records in key order, read through the record I/O.
std::vector<nljrn_record> journal_records(const char* number) {
    std::vector<nljrn_record> records;
    const int h = open_table(nl("nljrn.m").c_str());
    nljrn_record r{};
    char key[16] = {};
    for (int mode = DBI_FIRST;; mode = DBI_NEXT) {
        if (mode == DBI_FIRST) nljrn_aread_first(h, key, 0, &r);
        else nljrn_aread_next(h, key, 0, &r);
        if (errcode < 0) break;
        // Comparing only the ten characters of the number takes in the continuation records as
        // well, whose keys go on with "/001" and so forth. The walk covers the whole table and
        // skips other journals.
        if (std::strncmp(r.key, number, 10) == 0) records.push_back(r);
    }
    dbi_close(h, 0);
    return records;
}

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

TEST(JournalCreate, LinesFillTheHeaderRecordThenContinuationRecords) {
    const int per_record = nljrn_max_lines();  // 30 natively, 10 on the SQL back end
    // The native layout puts the first line in slot 1, the SQL layout in slot 0. Later tests work
    // out their slot in the same way.
    const int first_slot = nljrn_native_layout() ? 1 : 0;
    struct Case {
        int lines;
        std::vector<int> per_record_lines;
    };
    // A record that is exactly full already brings a continuation record with no lines in it. With
    // room for 10, ten lines give records of 10 and 0, eleven give 10 and 1, and three stay in one
    // record.
    const Case cases[] = {
        {per_record, {per_record, 0}},
        {per_record + 1, {per_record, 1}},
        {3, {3}},
    };
    for (const Case& c : cases) {
        fresh_journals("000000012 ");
        std::vector<nl_posting_line> lines;
        // Lines alternate between a debit of 10 to 1000-100 and a credit of 10 to 2000-100, so the
        // code found in a slot tells which line landed there.
        for (int i = 0; i < c.lines; ++i) lines.push_back(posting(i % 2 ? "2000-100" : "1000-100", i % 2 ? -10 : 10));
        const std::string path = write_posting_file(header_line(' ', "GRP0000001"), lines);
        char number[NLJRN_NUMBER_SIZE] = {};
        ASSERT_EQ(nl_create_journal(path.c_str(), number), 0) << c.lines;
        EXPECT_STREQ(number, "000000013 ");
        const std::vector<nljrn_record> records = journal_records(number);
        ASSERT_EQ(records.size(), c.per_record_lines.size()) << c.lines;
        for (size_t i = 0; i < records.size(); ++i) {
            const nljrn_record& r = records[i];
            char key[32] = {};
            if (i == 0) std::snprintf(key, sizeof key, "%s", "000000013");
            else std::snprintf(key, sizeof key, "000000013 /%03zu", i);
            EXPECT_EQ(text(r.key, sizeof r.key), key);
            EXPECT_EQ(std::atoi(r.record_lines), c.per_record_lines[i]) << c.lines << " record " << i;
            EXPECT_EQ(text(r.hold, 2), "H");
            EXPECT_EQ(text(r.batch_ref, sizeof r.batch_ref), "GRP0000001");
            // The empty continuation record after a full one has no line to fill these fields
            // from, so they are checked only on records that hold lines.
            if (c.per_record_lines[i] > 0) {
                // The second record starts with line number per_record, counted from 0. When that
                // is even, as with 30 or 10, the line is a debit to 1000-100.
                EXPECT_EQ(text(r.code[first_slot], 18), i == 0 ? "1000-100" : (per_record % 2 ? "2000-100" : "1000-100"));
                EXPECT_EQ(text(r.line_kind[first_slot], 2), "B");
                EXPECT_EQ(text(r.posting_period, 4), "05");
                EXPECT_EQ(text(r.header_fields[0], 12), "NJ");
                EXPECT_EQ(text(r.currency[first_slot], 4), key_value("NLBASECURR"));  // a journal line: the nominal base
            }
        }
        // The header record ends with the totals of all lines and their count.
        const int debits = (c.lines + 1) / 2;
        // Eleven lines give 6 debits and 5 credits, so the totals are 60 and 50. The credit total
        // is kept positive although the lines themselves carry -10.
        const int credits = c.lines / 2;
        EXPECT_DOUBLE_EQ(records[0].debit_total, 10.0 * debits);
        EXPECT_DOUBLE_EQ(records[0].credit_total, 10.0 * credits);
        EXPECT_EQ(std::atoi(records[0].journal_lines), c.lines);
        EXPECT_EQ(std::atoi(records.back().journal_lines), c.lines);
    }
}

TEST(JournalCreate, TheAdjustmentPeriodAndTheYearKinds) {
    set_key("NLPERIOD", "05");
    set_key("NLYEAR", "24");
    struct Case {
        char year_kind;
        const char* period;
        const char* stored_period;
        const char* indicator;
    };
    // The current period is 05. Period 19 is stored as blank with the indicator 'A'. Under year
    // kind 'F', period 03 lies before the current one and is marked 'N', while 07 lies after it
    // and gets no mark. Kind 'O' is passed through.
    const Case cases[] = {
        {' ', "19", "", "A"},
        {'F', "03", "03", "N"},
        {'F', "07", "07", ""},
        {'O', "05", "05", "O"},
    };
    for (const Case& c : cases) {
        fresh_journals();
        const std::string path =
            write_posting_file(header_line(c.year_kind, "B1"), {posting("1000-100", 5, "NJ", c.period),
                                                                 posting("2000-100", -5, "NJ", c.period)});
        char number[NLJRN_NUMBER_SIZE] = {};
        ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);
        const std::vector<nljrn_record> records = journal_records(number);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(text(records[0].posting_period, 4), c.stored_period) << c.period;
        EXPECT_EQ(text(records[0].year_indicator, 4), c.indicator) << c.year_kind << c.period;
        // The creation period is the current one from NLPERIOD, whatever period the lines carry.
        EXPECT_EQ(text(records[0].creation_period, 4), "05");
    }
    // Both keys are removed again so that later tests do not run with this period and year.
    set_key("NLPERIOD", nullptr);
    set_key("NLYEAR", nullptr);
}

TEST(JournalCreate, AFileWithoutHeaderStartsWithItsFirstLine) {
    fresh_journals();
    const std::string path = write_posting_file("", {posting("1000-100", 7.25), posting("2000-100", -7.25)});
    char number[NLJRN_NUMBER_SIZE] = {};
    ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);
    const std::vector<nljrn_record> records = journal_records(number);
    ASSERT_EQ(records.size(), 1u);
    const int slot = nljrn_native_layout() ? 1 : 0;
    EXPECT_EQ(text(records[0].code[slot], 18), "1000-100");
    EXPECT_EQ(text(records[0].code[slot + 1], 18), "2000-100");
    EXPECT_DOUBLE_EQ(records[0].base_amount[slot + 1], -7.25);
    // The batch and the year indicator come from the header, so they stay blank without one. The
    // first line must not be swallowed in its place, which the two codes above confirm.
    EXPECT_EQ(text(records[0].batch_ref, 11), "");
    EXPECT_EQ(text(records[0].year_indicator, 4), "");
    // No rate for the line: the posting line's own is kept.
    EXPECT_DOUBLE_EQ(records[0].rate[slot], 1.5);
}

TEST(JournalCreate, LedgerLinesInTheNominalBaseCurrencyTakeTheirCurrencyAmount) {
    fresh_journals();
    const std::string base = key_value("NLBASECURR");
    nl_posting_line sales = posting("1000-100", 49.99, "SI");
    // The two amounts are made to differ so that the one used can be told apart: the line is in
    // the nominal base currency, and 50 is stored instead of 49.99. The debit total follows the
    // stored amount.
    sales.journal_tran = 50;
    field_set(sales.currency, base);
    nl_posting_line blank_currency = posting("2000-100", -50, "SI");
    blank_currency.journal_tran = -50;
    const std::string path = write_posting_file(header_line(' ', "B5"), {sales, blank_currency});
    char number[NLJRN_NUMBER_SIZE] = {};
    ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);
    const std::vector<nljrn_record> records = journal_records(number);
    ASSERT_EQ(records.size(), 1u);
    const nljrn_record& r = records[0];
    const int s = nljrn_native_layout() ? 1 : 0;
    EXPECT_DOUBLE_EQ(r.base_amount[s], 50);
    EXPECT_EQ(text(r.rate_operator[s], 2), "*");
    // The rate kept is the period rate; this company has no rate tables, so
    // the posting line's own.
    EXPECT_DOUBLE_EQ(r.rate[s], 1.5);
    // A ledger line without a currency is in the company's base currency.
    const std::string company_base = key_value("BASECURR");
    EXPECT_EQ(text(r.currency[s + 1], 4), company_base == "<missing>" || company_base.empty() ? base : company_base);
    EXPECT_DOUBLE_EQ(r.debit_total, 50);
    EXPECT_DOUBLE_EQ(r.credit_total, 50);
}

TEST(JournalCreate, AnalysisCodesOfLongLinesGoToTheNominalAnalysisTable) {
    fresh_journals();
    nl_posting_line l = posting("1000-100", 3);
    l.form = NLPF_LONG;
    field_set(l.analysis[0], "DEPT1");
    field_set(l.analysis[2], "AREA3");
    const std::string path = write_posting_file(header_line(' ', "B2"), {l, posting("2000-100", -3)});
    char number[NLJRN_NUMBER_SIZE] = {};
    ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);
    // The analysis table has to be open before analysis_read_codes can look up a row, and it is
    // closed again at the end of the test.
    analysis_file('n', ANAL_OPEN, 0);
    char key[ANALYSIS_KEY + 1] = {};
    char c1[ANALYSIS_CODE], c2[ANALYSIS_CODE], c3[ANALYSIS_CODE];
    // Analysis keys count the lines from 1 on both layouts, unlike the slots, which start at 0 on
    // the SQL back end.
    const int line_no = nljrn_native_layout() ? 1 : 1;
    ASSERT_TRUE(analysis_read_codes(analysis_key(key, number, "", line_no), c1, c2, c3));
    EXPECT_STREQ(c1, "DEPT1");
    EXPECT_STREQ(c2, "");
    EXPECT_STREQ(c3, "AREA3");
    // The short line has no analysis row.
    EXPECT_FALSE(analysis_read_codes(analysis_key(key, number, "", line_no + 1), c1, c2, c3));
    analysis_file('n', ANAL_CLOSE, 0);
}

TEST(JournalCreate, AFailedRecordWriteLeavesNoJournal) {
    fresh_journals();
    // A stray continuation record takes the key the journal's second record
    // would need.
    nljrn_record stray{};
    std::snprintf(stray.key, sizeof stray.key, "%-14.14s", "000000013 /001");
    const int h = open_table(nl("nljrn.m").c_str());
    nljrn_awrite0(h, &stray);
    ASSERT_GE(errcode, 0) << dbi_errmsg();
    dbi_close(h, 0);
    std::vector<nl_posting_line> lines;
    // Two lines more than one record holds force a second record, whose key is already taken by
    // the stray one.
    for (int i = 0; i < nljrn_max_lines() + 2; ++i) lines.push_back(posting("1000-100", i % 2 ? -1 : 1));
    const std::string path = write_posting_file(header_line(' ', "B3"), lines);
    char number[NLJRN_NUMBER_SIZE] = "x";
    EXPECT_EQ(nl_create_journal(path.c_str(), number), -1);
    // The buffer starts as "x" to show that a failure clears it, so a caller is not left with the
    // number of a journal that does not exist.
    EXPECT_STREQ(number, "");
    const std::vector<nljrn_record> records = journal_records("000000013 ");
    ASSERT_EQ(records.size(), 1u);  // only the stray record
    EXPECT_EQ(text(records[0].key, 16), "000000013 /001");
}

TEST(JournalCreate, AMissingPostingFileCreatesNothing) {
    fresh_journals();
    char number[NLJRN_NUMBER_SIZE] = {};
    EXPECT_EQ(nl_create_journal(company_path("no-such-file.t").c_str(), number), -1);
    // The series has not moved, so a file that cannot be read costs no number.
    EXPECT_EQ(key_value("NLLASTJRN"), "000000012");
}


TEST(JournalCreate, EuroLinesAreTakenWithTheirDetailLinesAndProjectCodesKept) {
    // Which extension tables a journal has is settled when a process first
    // opens it: the story runs in a program of its own.
    if (!getenv("NLJRN_EURO_STORY")) {
        // Without the variable the test only starts itself again in a fresh program and reports
        // how that went. The story below runs where the variable is set.
        EXPECT_TRUE(passes_in_fresh_program("JournalCreate.EuroLines*", "NLJRN_EURO_STORY"));
        return;
    }
    fresh_journals();
    // The project has to be installed before the journal table is first opened in this program,
    // because that open settles which extension tables exist.
    install_projects({"DA0659"});
    set_key("PR_INSTAL", "YES");
    nl_posting_line a = posting("1000-100", 4);
    a.form = NLPF_LONG;
    field_set(a.project, "PRJ-A");
    field_set(a.project2, "SUB-A");
    nl_posting_emu emu{};
    emu.txn_rate1 = 1.25;
    emu.txn_rate2 = 0.5;
    field_set(emu.txn_op1, "/");
    field_set(emu.txn_op2, "*");
    emu.rep_rate1 = 2;
    std::string emu_text;
    ASSERT_EQ(nlpf_emu_text(emu, &emu_text), 0);
    // The second line comes without its euro line: the third is not taken
    // for one.
    const std::string path = company_path("jrnpost.t");
    {
        std::ofstream out(path);
        out << header_line(' ', "B4") << line_text(a) << emu_text << line_text(posting("2000-100", -1))
            << line_text(posting("3000-100", -3)) << emu_text;
    }
    char number[NLJRN_NUMBER_SIZE] = {};
    ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);

    const int h = open_table(nl("nljrn.m").c_str());
    nljrn_record r{};
    nljrn_x x{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-14.14s", number);
    nljrn_readx(h, key, 0, &r, &x);
    ASSERT_GE(errcode, 0) << dbi_errmsg();
    dbi_close(h, 0);
    const int s = nljrn_native_layout() ? 1 : 0;
    // Euro lines add to the line before them and are not counted, so five detail texts make three
    // journal lines.
    EXPECT_EQ(std::atoi(r.record_lines), 3);
    EXPECT_EQ(text(r.code[s + 1], 18), "2000-100");
    EXPECT_EQ(text(r.code[s + 2], 18), "3000-100");
    // The extension keeps its numbers as raw bytes, eight to a slot, and its operators two to a
    // slot. With s at 1 the first rate starts at byte 8 and the operator at byte 2. The second
    // line, without a euro line, reads as 0.
    EXPECT_DOUBLE_EQ(field_double(x.txn_rate1 + 8 * s), 1.25);
    EXPECT_DOUBLE_EQ(field_double(x.txn_rate2 + 8 * s), 0.5);
    EXPECT_EQ(x.txn_op1[2 * s], '/');
    EXPECT_DOUBLE_EQ(field_double(x.rep_rate1 + 8 * s), 2);
    EXPECT_DOUBLE_EQ(field_double(x.txn_rate1 + 8 * (s + 1)), 0);
    EXPECT_DOUBLE_EQ(field_double(x.txn_rate1 + 8 * (s + 2)), 1.25);

    const int p = open_table(nl("prjx.m").c_str());
    char row[1317] = {};
    char pkey[16] = {};
    std::snprintf(pkey, sizeof pkey, "%-14.14s", number);
    ASSERT_GE(dbi_read(p, DBI_EQUAL, pkey, 1, 0, row, sizeof row), 0) << dbi_errmsg();
    dbi_close(p, 0);
    // Each of the 31 slots takes 21 bytes, so the second block starts at 15 + 31 * 21 = 666 and
    // the row ends at 666 + 651 = 1317. In slot 1 the first code is at 36 and the second at 687.
    EXPECT_EQ(rtrim(std::string_view(row + 15 + 21 * s, 20)), "PRJ-A");
    EXPECT_EQ(rtrim(std::string_view(row + 666 + 21 * s, 20)), "SUB-A");
}

TEST(JournalNumbers, ARunWithoutAUserGivesUpOnAHeldLastNumber) {
    fresh_journals("000000012 ");
    with_row_locked("sysdir.m", "NLLASTJRN", [] {
        const child_result r = in_process([] {
            // With testing off and the input empty nobody can answer a prompt, so the call has to
            // give up on the held row by itself. It answers 0, leaves LOCKED in errcode and does
            // not touch the buffer.
            _testing = 0;
            if (!std::freopen("/dev/null", "r", stdin)) return;
            const int h = dbi_open(nl("nljrn.m").c_str(), 1, 0, 1);
            char number[NLJRN_NUMBER_SIZE] = "unchanged";
            EXPECT_EQ(nl_jrn_next_number(number, h, 0), 0);
            EXPECT_STREQ(number, "unchanged");
            EXPECT_EQ(errcode, LOCKED);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    EXPECT_EQ(key_value("NLLASTJRN"), "000000012");
    // Once the row is free the series goes on at 13, so the attempt that gave up used no number.
    EXPECT_EQ(next_number(), "000000013 ");
}

// Under DA0594 a journal the posting engine refused from a sales-ledger
// batch names the sales ledger's default authoriser, his name, the clerk
// who made it and the day; without the project the fields stay blank.
TEST(JournalCreate, AHeldJournalNamesItsLedgersDefaultAuthoriser) {
    fresh_journals();
    clear_table(nl("nluact.m").c_str());
    nluact_row b{};
    field_set(b.user, "B");
    field_set(b.name, "Bernard Baker");
    field_set(b.allow_authorise, "y");
    b.authorise_limit = 500;
    put_row(nl("nluact.m").c_str(), b);
    set_key("SLDEFAUTH", "B");
    // The hook stays in place for the whole process. It is set back to null at the end, or
    // journals created by later tests would be filled in as well.
    nljrn_set_authoriser_fill(nljrn_authoriser_default);
    for (const bool installed : {true, false}) {
        // The tables are not emptied between the two passes. Each pass creates a journal under a
        // new number and reads that one back, so the first journal's fields cannot be mistaken for
        // the second's.
        install_projects(installed ? std::initializer_list<const char*>{"DA0594"} : std::initializer_list<const char*>{});
        const std::string path =
            write_posting_file(header_line(' ', "SL1"), {posting("1000-100", 9, "SI"), posting("2000-100", -9, "SI")});
        char number[NLJRN_NUMBER_SIZE] = {};
        ASSERT_EQ(nl_create_journal(path.c_str(), number), 0);
        const int h = open_table(nl("nljrn.m").c_str());
        nljrn_record r{};
        nljrn_x x{};
        char key[16] = {};
        std::snprintf(key, sizeof key, "%-14.14s", number);
        // The authoriser fields belong to the extension and not to the journal record, so the read
        // has to be the one that also fills x.
        nljrn_readx(h, key, 0, &r, &x);
        ASSERT_GE(errcode, 0) << dbi_errmsg();
        dbi_close(h, 0);
        EXPECT_EQ(text(x.authoriser, sizeof x.authoriser), installed ? "B" : "");
        EXPECT_EQ(text(x.authoriser_name, sizeof x.authoriser_name), installed ? "Bernard Baker" : "");
        EXPECT_EQ(text(x.creator, sizeof x.creator), installed ? ch_getuser() : "");
        EXPECT_EQ(text(x.create_date, sizeof x.create_date), installed ? datconv(today()) : "");
    }
    nljrn_set_authoriser_fill(nullptr);
    set_key("SLDEFAUTH", nullptr);
}

}  // namespace
