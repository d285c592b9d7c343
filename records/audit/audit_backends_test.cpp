// The readers of the audit trail on both back ends: a row-image table's
// joins read back, the saved images of a change, and the key rows and
// master rows of a key that holds a quote.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/audit_control.h"
#include "records/audit/audit_report.h"
#include "records/audit/audit_rows.h"
#include "records/audit/audit_services.h"
#include "records/audit/audit_switches.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/catalogue_test_support.h"
#include "records/lists/linked_list.h"
#include "records/testing/backend_company.h"

namespace {

TempCompanyEnvironment* const company = audit_company();

constexpr int kFile = 202;  // cevatg.m
// The columns lie end to end: code at 0 to 9, name at 10 to 30 and qty at 31 to 34, which makes
// the 35 bytes of kRow. make_row writes to the same offsets, so the three must change together.
const std::vector<test_column> kColumns = {{"code", 1, 0, 10, false}, {"name", 1, 10, 21}, {"qty", 3, 31, 4, false}};
constexpr int kRow = 35;

std::string make_row(const char* code, const char* name, int qty) {
    std::string row(kRow, '\0');
    // The terminator of this write lands on byte 10, the first of the name, so the code must be
    // written before the name.
    std::snprintf(&row[0], 11, "%-10.10s", code);
    std::snprintf(&row[10], 21, "%s", name);
    // Copied as bytes because offset 31 is not aligned for an int.
    std::memcpy(&row[31], &qty, sizeof qty);
    return row;
}

// The newest spool job of the company the test works on.
std::string newest_spool(const char* code) {
    std::filesystem::path newest;
    std::error_code ec;
    // With the error code given, a missing spool directory yields no entries instead of an
    // exception, and the function returns an empty string.
    for (const auto& e : std::filesystem::directory_iterator(company->root() / code / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        // Job names are compared as numbers, so 10.txt is newer than 9.txt.
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    if (newest.empty()) return "";
    std::ifstream in(newest);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AuditBackends : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that method only, so it has to be
        // looked for here before tables are made.
        if (IsSkipped() || HasFatalFailure()) return;
        test_put_key("AU_ON", "YES");
        define_test_table(kFile, "test_backend_rows", kRow, kColumns, {"code"});
        put_control("test_backend_rows", "ALL", "RRRN");
        au_row_create("test_backend_rows");
        au_row_check("test_backend_rows");
        BuildAuditableTables();
    }
};

TEST_P(AuditBackends, JoinsImagesAndQuotedKeysReadBack) {
    db_description* a = db_describe("test_backend_rowsa", 0);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->joins.size(), 2u);
    EXPECT_EQ(a->joins[0].related, "ce_audit_event");
    EXPECT_EQ(a->joins[1].columns, std::vector<std::string>{"code"});
    db_undescribe(a);

    // Taken before the first write, so that audit_events_after returns just the events this test
    // causes.
    const std::string before = last_reference();
    // The three codes are near neighbours. A reader that mishandles the quote could fail on Q'1 or
    // bring in rows of the other two.
    for (const char* code : {"Q'1", "Q'2", "Q1"}) {
        const std::string row = make_row(code, "Before", 1);
        ASSERT_EQ(FileWrite(kFile, 2, row.data(), 0), 1) << errcode;
    }
    std::string row(kRow, '\0');
    char key[RECORD_KEY_MAX + 1];
    // Padded to ten characters, as make_row stores the code.
    std::snprintf(key, sizeof key, "%-10.10s", "Q'1");
    ASSERT_EQ(FileRead(kFile, 2, 'D', 1, key, 1, &row[0], 0), 1);
    std::snprintf(&row[10], 21, "%s", "After");
    ASSERT_EQ(FileRewrite(kFile, 2, row.data()), 1);

    // The change's images give its changed column.
    const audit_event_row* change = nullptr;
    // Held in a named variable because change points into it and is used further down.
    const auto events = audit_events_after(before);
    for (const auto& e : events)
        if (e.action == 'C') change = &e;
    ASSERT_NE(change, nullptr);
    ll_list list;
    au_column_list_make(&list);
    EXPECT_EQ(au_event_columns(kFile, change, &list, "", 0), 2);
    au_column_line line{};
    char name_key[21] = "name";
    ASSERT_TRUE(ll_read(&list, 'D', 0, name_key, &line));
    EXPECT_STREQ(line.previous, "Before");
    EXPECT_STREQ(line.changed, "*");
    au_column_list_free(&list);

    // The key rows of Q'1 are its own: its add and its change.
    audit_key_record from{};
    std::snprintf(from.table, sizeof from.table, "%s", "test_backend_rows");
    std::snprintf(from.values[0], sizeof from.values[0], "%s", "Q'1");
    audit_key_record found{};
    int first = 1;
    int count = 0;
    // The same record is both ends of the range, which limits the walk to one key. first is passed
    // by address and has to keep its value between calls.
    while (ReadNextAuditKey(AuditKeyFileOf("test_backend_rows"), 1, &from, &from, &found, &first)) {
        EXPECT_STREQ(found.values[0], "Q'1");
        ++count;
    }
    EXPECT_GE(count, 2);

    // The current rows of the range Q'1 to Q'1.
    screen_scripted("", [&] { au_report_range(FileDbt(kFile), -1, "Q'1", "Q'1", 2, "", ""); });
    // company() is the fixture's method here and gives the company code; the pointer of the same
    // name at file level gives the root directory inside newest_spool.
    const std::string spool = newest_spool(this->company());
    EXPECT_NE(spool.find("After"), std::string::npos) << spool;
    // Q'2 and Q1 still hold "Before", so finding it would mean that the range let in another key
    // or that the old image of Q'1 was printed.
    EXPECT_EQ(spool.find("Before"), std::string::npos) << spool;
}

BACKEND_TESTS(AuditBackends);

}  // namespace
