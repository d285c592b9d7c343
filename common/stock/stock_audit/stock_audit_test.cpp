// The stock audit trail in its two forms: whole pages in stkaud.m, or
// pages split into a header and a detail once the trail is converted; the
// programs see the same 2459 bytes either way.
#include "common/stock/stock_audit/stock_audit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/catalogue/system_keys.h"
#include "records/testing/second_company.h"
#include "tables/extensions_purchasing_stock.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// A page whose every byte tells its place, with its key in front.
std::string page(const char* key, char salt) {
    // Byte i is '!' + (7i + salt) % 90, which stays between '!' and 'z'. As 7 and 90 share no
    // factor, the pattern repeats only after 90 bytes, so a half joined a few bytes off fails the
    // comparison. Different salts make pages differ beyond their keys.
    std::string row(ST_AUDIT_ROW, '\0');
    for (int i = 0; i < ST_AUDIT_ROW; ++i) row[i] = static_cast<char>('!' + (i * 7 + salt) % 90);
    // Eleven zeros leave a NUL after a key of 10 characters, the longest that fits.
    std::memset(row.data(), 0, 11);
    std::memcpy(row.data(), key, std::strlen(key));
    return row;
}

// The stored row of key in the table at path, "" when there is none.
std::string stored(const char* path, const char* key, int length) {
    // Opens the table by its path and not through st_audit_open, so the checks see what is really
    // stored. A table that can't be opened also gives "", the same as a missing row.
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return "";
    std::string row(length, '\0');
    char k[16] = {};
    std::snprintf(k, sizeof k, "%s", key);
    // The status is kept because the handle is closed before it is looked at.
    const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, row.data(), length);
    dbi_close(h, 0);
    return st >= 0 ? row : "";
}

// Puts each test at the same start: no conversion key, no projects, and empty audit tables, since
// the tests reuse keys such as "GRN0010001". A test that wants the split form sets the key itself
// before it starts its process.
class StockAudit : public ::testing::Test {
protected:
    void SetUp() override {
        set_key("STAUDITNT", nullptr);
        set_projects({});
        for (const char* t : {"st/stkaud.m", "st/stkaudh.m", "st/stkauds.m", "st/stkaudt.m"}) clear_table(t);
    }
};

// Writes two pages, then reads the first by key and the second as its successor. The last checks
// go to the tables directly: the page must be in stkaud.m and nothing in the header table.
TEST_F(StockAudit, WholePagesInTheOlderForm) {
    const std::string a = page("GRN0010001", 1);
    const std::string b = page("GRN0010002", 2);
    const child_result r = in_process([&] {
        const int h = st_audit_open("st", 0);
        ASSERT_GE(h, 0);
        std::string row = a;
        EXPECT_GE(st_audit_write(ST_AUDIT_WRITE, h, nullptr, 0, row.data(), nullptr), 0);
        row = b;
        EXPECT_GE(st_audit_write(ST_AUDIT_WRITE, h, nullptr, 0, row.data(), nullptr), 0);
        // Read back by key, then the next page.
        std::string back(ST_AUDIT_ROW, 'x');
        // Larger than the key because ST_AUDIT_NEXT writes the key it found back here, 11 bytes
        // with the NUL.
        char key[16] = "GRN0010001";
        EXPECT_GE(st_audit_write(ST_AUDIT_READ, h, key, 0, back.data(), nullptr), 0);
        EXPECT_TRUE(back == a);
        EXPECT_GE(st_audit_write(ST_AUDIT_NEXT, h, key, 0, back.data(), nullptr), 0);
        EXPECT_TRUE(back == b);
        EXPECT_STREQ(key, "GRN0010002");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(stored("st/stkaud.m", "GRN0010001", ST_AUDIT_ROW) == a);
    EXPECT_EQ(stored("st/stkaudh.m", "GRN0010001", 1902), "");
}

// Follows one page through write, read and rewrite in the split form, then takes the two stored
// rows apart to check where each byte went.
TEST_F(StockAudit, SplitPagesReadBackWhole) {
    set_key("STAUDITNT", "CONVERTED");
    const std::string a = page("GRN0010001", 3);
    std::string changed = a;
    changed[5] = '9';
    changed[2000] = '#';
    changed[100] = '#';
    const child_result r = in_process([&] {
        // The trailing slash is given here and left out in the other tests, so both spellings of
        // the directory are covered.
        const int h = st_audit_open("st/", 0);
        ASSERT_GE(h, 0);
        std::string row = a;
        EXPECT_GE(st_audit_write(ST_AUDIT_WRITE, h, nullptr, 0, row.data(), nullptr), 0);
        std::string back(ST_AUDIT_ROW, 'x');
        char key[16] = "GRN0010001";
        // Read with lock 1 because the rewrite below gets no key and works on the page read last.
        EXPECT_GE(st_audit_write(ST_AUDIT_READ, h, key, 1, back.data(), nullptr), 0);
        EXPECT_TRUE(back == a);
        // A rewrite changes both halves.
        row = a;
        // One byte on each side of the cut at 1902. With salt 3 the page has 'V' at 2000 and 'j'
        // at 100, so '#' is a real change in both; byte 2000 is byte 110 of the detail.
        row[2000] = '#';
        row[100] = '#';
        EXPECT_GE(st_audit_write(ST_AUDIT_REWRITE, h, nullptr, 0, row.data(), nullptr), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const std::string head = stored("st/stkaudh.m", "GRN0010001", 1902);
    const std::string detail = stored("st/stkauds.m", "GRN0010001", 569);
    ASSERT_EQ(head.size(), 1902u);
    ASSERT_EQ(detail.size(), 569u);
    std::string rewritten = a;
    rewritten[2000] = '#';
    rewritten[100] = '#';
    EXPECT_TRUE(head == rewritten.substr(0, 1902));
    // The length 12 is given because the text holds NULs: 10 key characters and the two zeros that
    // fill the key up.
    EXPECT_EQ(detail.substr(0, 12), std::string("GRN0010001\0\0", 12));
    EXPECT_TRUE(detail.substr(12) == rewritten.substr(1902));
    EXPECT_EQ(stored("st/stkaud.m", "GRN0010001", ST_AUDIT_ROW), "");
}

// Puts a header straight into its table with no detail beside it. The read must report MISSING and
// leave the buffer alone, both with and without the extension struct.
TEST_F(StockAudit, AHeaderWithoutItsDetailLeavesThePage) {
    set_key("STAUDITNT", "CONVERTED");
    std::string head = page("GRN0020001", 4).substr(0, 1902);
    // The cast gives put_row an array type of 1902 bytes, the exact length of a header row.
    put_row("st/stkaudh.m", *reinterpret_cast<const char(*)[1902]>(head.data()));
    const child_result r = in_process([&] {
        const int h = st_audit_open("st", 0);
        // A fill of 'x' shows up any byte that a failed read copies into the page.
        std::string back(ST_AUDIT_ROW, 'x');
        char key[16] = "GRN0020001";
        EXPECT_EQ(st_audit_write(ST_AUDIT_READ, h, key, 0, back.data(), nullptr), MISSING);
        EXPECT_EQ(errcode, MISSING);
        EXPECT_EQ(back, std::string(ST_AUDIT_ROW, 'x'));
        char x[ST_AUDIT_X] = {};
        EXPECT_EQ(st_audit_write(ST_AUDIT_READ_X, h, key, 0, back.data(), x), MISSING);
        EXPECT_EQ(back, std::string(ST_AUDIT_ROW, 'x'));
        // A missing header fails the same way.
        char other[16] = "GRN0099999";
        // Here the header read itself fails, so the detail is not looked for.
        EXPECT_EQ(st_audit_write(ST_AUDIT_READ, h, other, 0, back.data(), nullptr), MISSING);
        EXPECT_EQ(back, std::string(ST_AUDIT_ROW, 'x'));
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// With the project on, the time given in the extension struct must come back with the page, though
// only the header access handles the struct; the detail has no part in it.
TEST_F(StockAudit, ExtensionColumnsTravelWithTheHeader) {
    set_key("STAUDITNT", "CONVERTED");
    set_projects({"DA0526"});
    const std::string a = page("GRN0030001", 5);
    const child_result r = in_process([&] {
        const int h = st_audit_open("st", 0);
        std::string row = a;
        char x[ST_AUDIT_X] = {};
        // Nine bytes are the eight characters and their NUL, put at the very start of the struct.
        std::memcpy(x, "10:11:12", 9);  // the transaction time
        EXPECT_GE(st_audit_write(ST_AUDIT_WRITE_X, h, nullptr, 0, row.data(), x), 0);
        std::string back(ST_AUDIT_ROW, 'x');
        char y[ST_AUDIT_X] = {};
        char key[16] = "GRN0030001";
        EXPECT_GE(st_audit_write(ST_AUDIT_READ_X, h, key, 0, back.data(), y), 0);
        EXPECT_TRUE(back == a);
        EXPECT_STREQ(y, "10:11:12");
        // Erasing takes header, detail and the time row.
        EXPECT_GE(st_audit_write(ST_AUDIT_READ, h, key, 1, back.data(), nullptr), 0);
        // The page just read supplies the key for the erase in both tables, and no extension
        // struct is needed.
        EXPECT_GE(st_audit_write(ST_AUDIT_ERASE_X, h, key, 0, back.data(), nullptr), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stored("st/stkaudh.m", "GRN0030001", 1902), "");
    EXPECT_EQ(stored("st/stkauds.m", "GRN0030001", 569), "");
    EXPECT_EQ(stored("st/stkaudt.m", "GRN0030001", 23), "");
}

// Uses in_child because the call is meant to end the process; the test looks at the exit status
// and at the table, which must have no new page.
TEST_F(StockAudit, AnUnknownTypeEndsTheProgram) {
    const child_result r = in_child([] {
        const int h = st_audit_open("st", 0);
        std::string row = page("GRN0040001", 6);
        // 11 is one past ST_AUDIT_ERASE_X, the highest type accepted.
        st_audit_write(11, h, nullptr, 0, row.data(), nullptr);
    });
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(stored("st/stkaud.m", "GRN0040001", ST_AUDIT_ROW), "");
}

TEST_F(StockAudit, ConvertingSetsUpTheSplitForm) {
    const child_result r = in_process([] {
        EXPECT_EQ(st_audit_convert("st"), 0);
        // syskey_get gives the value without its padding, while the stored row checked below keeps
        // all 30 characters.
        EXPECT_STREQ(syskey_get("STAUDITNT", "10"), "CONVERTED");
        // The second call goes the other way through the code: both creates report DUPLICATE and
        // the key row is rewritten, not added.
        EXPECT_EQ(st_audit_convert("st"), 0);  // again: the tables are there already
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[16] = "STAUDITNT";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(row.value, 30), "CONVERTED                     ");
    EXPECT_EQ(std::string(row.descr, 50).substr(0, 9), "Stock aud");
    // The next run keeps its pages split.
    const child_result next = in_process([] {
        const int h2 = st_audit_open("st", 0);
        std::string row2 = page("GRN0050001", 7);
        EXPECT_GE(st_audit_write(ST_AUDIT_WRITE, h2, nullptr, 0, row2.data(), nullptr), 0);
    });
    ASSERT_EQ(next.status, 0) << next.transcript;
    EXPECT_EQ(stored("st/stkauds.m", "GRN0050001", 569).size(), 569u);
}

// Whether the trail is split is the company's: a process that opens
// another company writes its pages in the form of that company, whichever
// it opened first.
TEST_F(StockAudit, PagesTakeTheFormOfTheCompanyOpen) {
    // The key and the tables that follow belong to the second company; t1 stays in the older form.
    open_second_company("t2");
    set_key("STAUDITNT", "CONVERTED");
    ASSERT_EQ(st_audit_convert("st"), 0);
    // Both orders are run because a form remembered from the first company would go wrong
    // differently: t1 first would store t2's page whole, t2 first would split t1's.
    for (const char* first : {"t1", "t2"}) {
        SCOPED_TRACE(first);
        for (const char* c : {"t1", "t2"}) {
            ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
            // The same key is written in each round, so the pages of the round before have to go
            // from both companies.
            for (const char* t : {"st/stkaud.m", "st/stkaudh.m", "st/stkauds.m"}) clear_table(t);
        }
        const child_result r = in_process([&] {
            for (const char* c : {first, std::string(first) == "t1" ? "t2" : "t1"}) {
                ASSERT_EQ(db_company_open(c), 0) << dbi_errmsg();
                const int h = st_audit_open("st", 0);
                std::string row = page("GRN0060001", 8);
                EXPECT_GE(st_audit_write(ST_AUDIT_WRITE, h, nullptr, 0, row.data(), nullptr), 0) << c;
                const bool split = std::string(c) == "t2";
                // stored gives "" for an absent row, so size 0 proves that the page did not go to
                // the table of the other form.
                EXPECT_EQ(stored("st/stkaudh.m", "GRN0060001", 1902).size(), split ? 1902u : 0u) << c;
                EXPECT_EQ(stored("st/stkaud.m", "GRN0060001", ST_AUDIT_ROW).size(), split ? 0u : size_t(ST_AUDIT_ROW))
                    << c;
            }
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
}

}  // namespace
