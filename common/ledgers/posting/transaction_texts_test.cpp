/*
 * Runs posting code against tables filled by hand in a temporary company and compares the rows,
 * pop-ups and print it leaves with fixed expectations. For the text rows, the fixture stores texts
 * and a work table, one helper numbers the work lines as transactions, and another reads back the
 * link kept in each text row. The tests without a fixture build their own balance entry or
 * supplier table. Code runs through in_process where its status or transcript is wanted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "common/ledgers/posting/balance_check.h"
#include "common/ledgers/posting/balance_lists.h"
#include "common/ledgers/posting/nl_text_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/spool.h"
#include "records/lists/linked_list.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// ---------------------------------------------------------------- text rows of nominal transactions

constexpr int kTextRow = 575;

// Pads to 46 characters (6 + 10 + 10 + 4 + 16), the width text_links reads back, so a built key
// can be looked up in its map as it stands. The caller right-aligns the line number, as in "   0"
// or "  12".
std::string text_key_of_line(const char* ref, const char* part, const char* line) {
    char key[64];
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-10.10s%-4.4s%-16.16s", ref, part, line, "");
    return key;
}

// Also 46 characters, but blank after the reference: the key of line "   0" with an empty part
// differs from it only by the 0.
std::string text_key_of_journal(const char* ref) {
    char key[64];
    std::snprintf(key, sizeof key, "NL001 %-10.10s%-30.30s", ref, "");
    return key;
}

void put_text(const std::string& key) {
    // The zeroed row leaves the link field at offset 47 an empty string until the code under test
    // fills it.
    std::array<char, kTextRow> row{};
    std::memcpy(row.data(), key.data(), key.size());
    std::snprintf(row.data() + 94, 61, "text of %s", key.c_str() + 6);
    put_row("ce/cegtext.m", row);
}

// The link key of every text row, by text key.
std::map<std::string, std::string> text_links() {
    std::map<std::string, std::string> links;
    const int h = dbi_open("ce/cegtext.m", 0, 0, 0);
    std::array<char, kTextRow> row{};
    char key[128] = {};
    // A full link takes 26 characters: 6 of prefix, 10 of reference and 10 of transaction number.
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, row.data(), kTextRow); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), kTextRow))
        links[std::string(row.data(), strnlen(row.data(), 46))] = std::string(row.data() + 47, strnlen(row.data() + 47, 26));
    dbi_close(h, 0);
    return links;
}

struct work_line {
    const char* ref;
    const char* type;
    const char* part;  // work row field at 535
    const char* line;  // at 539
};

// A work table of prepared transactions in the given order (key 2).
void put_work(const char* path, std::initializer_list<work_line> lines) {
    dbi_drop(path, 0, 0);
    ASSERT_GE(dbi_create(path, 0, NL_WORK_ROW, -1, 1, {{0, 8}, {8, 8}}), 0);
    const int h = dbi_open(path, 1, 0, 1);
    int i = 0;
    for (const auto& l : lines) {
        std::array<char, NL_WORK_ROW> row{};
        // The first key falls (50, 49, 48) while the second rises (0, 1, 2), so only reading by
        // the second gives the listed order. The fields are filled left to right because the
        // terminator of the first lands on the first byte of the second.
        std::snprintf(row.data(), 9, "%08d", 50 - i);
        std::snprintf(row.data() + 8, 9, "%08d", i);
        std::snprintf(row.data() + 72 + 109, 11, "%s", l.ref);
        std::memcpy(row.data() + 72 + 181, l.type, 2);
        std::memcpy(row.data() + 535, l.part, 4);
        std::memcpy(row.data() + 539, l.line, 4);
        ASSERT_GE(dbi_write(h, row.data(), NL_WORK_ROW, 0), 0);
        ++i;
    }
    dbi_close(h, 0);
}

void write_transactions(const char* work_path, int count) {
    const auto r = in_process([&] {
        const int w = dbi_open(work_path, 1, 0, 1);
        const int t = dbi_open("nl/nltran.m", 1, 0, 1);
        const char kinds[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        // The value before the block: the first work line becomes 0000000100, the fourth
        // 0000000103.
        char seq[11] = "0000000099";
        char grp[11] = "0000000000";
        EXPECT_EQ(nl_trans_write_list(t, w, kinds, count, seq, grp), 0);
        dbi_close(t, 0);
        dbi_close(w, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

class TransactionTexts : public ::testing::Test {
protected:
    // Both tables are emptied first, so each test starts from the same five text rows without
    // links.
    void SetUp() override {
        clear_table("nl/nltran.m");
        clear_table("ce/cegtext.m");
        put_text(text_key_of_journal("JRN1"));
        put_text(text_key_of_line("JRN1", "", "   0"));
        put_text(text_key_of_line("JRN1", "/001", "  12"));
        put_text(text_key_of_journal("JRN2"));
        put_text(text_key_of_line("PUR1", "", "   0"));
        // JRN2's line has no text row.
        put_work("nl/nlwork_texts.m", {{"JRN1", "NJ", "    ", "   0"},
                                       {"PUR1", "PI", "    ", "   0"},
                                       {"JRN1", "NJ", "/001", "  12"},
                                       {"JRN2", "NJ", "    ", "   0"}});
    }
    // Switches the project off again so that it does not carry over into the next test.
    void TearDown() override { set_projects({}); }
};

TEST_F(TransactionTexts, JournalLinesAreLinkedToTheirTransactions) {
    set_projects({"DA0583"});
    write_transactions("nl/nlwork_texts.m", 4);
    const auto links = text_links();
    // PUR1 is second in the work table and uses up number 101 without a link, which is why the
    // third line, JRN1 /001, is linked to 102.
    const std::map<std::string, std::string> expected = {
        {text_key_of_line("JRN1", "", "   0"), "NL001 JRN1      0000000100"},
        {text_key_of_line("PUR1", "", "   0"), ""},  // not a nominal transaction
        {text_key_of_line("JRN1", "/001", "  12"), "NL001 JRN1      0000000102"},
        {text_key_of_journal("JRN1"), "NL001 JRN1"},  // the first journal of the run, once
        {text_key_of_journal("JRN2"), ""},
    };
    EXPECT_EQ(links.size(), expected.size());  // a missing row is not made
    for (const auto& [key, link] : expected) {
        // Stops here on a missing key, since at() below would throw.
        ASSERT_TRUE(links.count(key)) << key;
        EXPECT_EQ(std::string(rtrim(std::string_view(links.at(key)))), link) << key;
    }
}

TEST_F(TransactionTexts, NothingIsLinkedWithoutTheProject) {
    write_transactions("nl/nlwork_texts.m", 4);
    for (const auto& [key, link] : text_links()) EXPECT_EQ(link, "") << key;
}

TEST_F(TransactionTexts, LinkingOneRowDirectly) {
    const std::string key = text_key_of_line("JRN1", "/001", "  12");
    EXPECT_EQ(in_process([&] {
                  // The expected answer is -1 for the row that exists and gets its link, and 0 for
                  // a key that has no text row.
                  EXPECT_EQ(cegtext_nl001_set(key.c_str(), "JRN1", "0000000777"), -1);
                  EXPECT_EQ(cegtext_nl001_set(text_key_of_line("NONE", "", "   0").c_str(), "NONE", "1"), 0);
              }).status,
              0);
    EXPECT_EQ(text_links().at(key), "NL001 JRN1      0000000777");
}

// ---------------------------------------------------------------- balance entry display

TEST(BalanceCheck, ShowsTheEntryInFivePopUps) {
    nl_balance_entry e{};
    e.type = 'N';
    std::snprintf(e.code, sizeof e.code, "4000");
    e.opening_year_bal = 1.5;
    e.current_balance = -150.75;
    e.open_per_bal_rep = 2;
    e.prev_adj_rep = 3.25;
    // Rising actuals and a constant future movement make the two period lists tell themselves
    // apart in the transcript.
    for (int i = 0; i < NL_PERIODS; ++i) {
        e.period_actual[i] = i + 1;
        e.futr_year_rep[i] = 0.5;
    }
    // One F9 line is fed for each of the five pop-ups.
    const auto r = in_process([&] { nl_list_check(e, "N4000"); }, "F9\nF9\nF9\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string& t = r.transcript;
    size_t lists = 0;
    for (size_t at = t.find("POPLIST"); at != std::string::npos; at = t.find("POPLIST", at + 1)) ++lists;
    EXPECT_EQ(lists, 5u) << t;
    for (const char* text : {"Balance list entry N4000", "| 1.500000", "| -150.750000", "| 2.000000 3.250000",
                             "Period actuals", "| 1.000000 2.000000 3.000000 ", "| 16.000000 17.000000 18.000000 ",
                             "Future year movements, reporting", "| 0.500000 0.500000 0.500000 "})
        EXPECT_NE(t.find(text), std::string::npos) << text << "\n" << t;
}

// ---------------------------------------------------------------- supplier errors on the run's print

TEST(SupplierAmounts, SuppliersNotUpdatedArePrinted) {
    dbi_drop("pl/suptest2.m", 0, 0);
    ASSERT_GE(dbi_create("pl/suptest2.m", 0, 919, -1, 1, {{0, 8}}), 0);
    std::array<char, 919> row{};
    // The key fills all 8 bytes with blanks after the code, while the list below is given the bare
    // "S0001".
    std::memcpy(row.data(), "S0001   ", 8);
    const int h = dbi_open("pl/suptest2.m", 1, 0, 1);
    ASSERT_GE(dbi_write(h, row.data(), 919, 0), 0);

    ll_list list{};
    supp_amount_list_create(&list);
    supp_amount_add("S0001", 100, "PAID", "OUR1", "INV1", &list);
    // S0404 has no row in the table, so it is the one supplier that cannot be updated.
    supp_amount_add("S0404", 9, "PAID", "OUR3", "INV-2024-77", &list);
    int spool = 0, job = 0;
    ASSERT_GT(spoolopn(4, "Supplier amounts", &spool, &job), 0);
    ASSERT_EQ(useprint("supp_amount_errors"), 0);
    EXPECT_EQ(supp_amount_apply(&list, h), 1);
    // The print is closed before its spool file is looked up by job number and read.
    spoolcl(spool);
    dbi_close(h, 0);
    ll_destroy(&list);

    spool_info info;
    ASSERT_TRUE(spool_find(spool_dir(), job, info));
    const std::string printed = slurp(spool_dir() + "/" + info.file);
    EXPECT_NE(printed.find("Supplier S0404"), std::string::npos) << printed;
    EXPECT_NE(printed.find("invoice INV-2024-77"), std::string::npos) << printed;
    EXPECT_NE(printed.find("our reference OUR3"), std::string::npos) << printed;
    // The supplier that was updated must leave no trace on the print.
    EXPECT_EQ(printed.find("S0001"), std::string::npos) << printed;
}

}  // namespace
