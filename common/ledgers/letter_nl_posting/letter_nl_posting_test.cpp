// The nominal posting of letter status changes on a temporary company:
// amounts collected per status, reference and account, the posting file
// with its HEADER and detail lines posted once by the nominal engine, and
// a refused posting that posts nothing.
#include "common/ledgers/letter_nl_posting/letter_nl_posting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/postings/letters/letter_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "records/testing/read_back.h"
#include "tables/currencies.h"
#include "tables/nominal.h"

namespace {

using common_test::clear_table;
using common_test::key_value;
using common_test::put_row;
using common_test::set_key;

TempCompanyEnvironment* const posting_company = temp_company();

// A nominal account open to direct posting. An account without such a row is what makes the
// refusal test fail to post.
void master(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    put_row("nl/nlmast.m", r);
}

// Puts two rows in the currency table: one for the currency and one for the currency type that
// keys such as NLCURRTYPE name.
void currency(const char* code, const char* type) {
    cencur_row c{};
    // The leading bytes are blanked before the code is copied in, so this must come first; the
    // second row does the same with the type instead.
    std::memset(&c, ' ', 11);
    std::memcpy(c.currency_b, code, 3);
    c.terminator = '\0';
    field_set(c.description, code);
    field_set(c.operator_, "*");
    c.decimals = 2;
    put_row("ce/cencur.m", c);
    cencur_row t{};
    std::memset(&t, ' ', 11);
    std::memcpy(t.currency_type, type, 2);
    t.terminator = '\0';
    field_set(t.type_description, "Daily");
    put_row("ce/cencur.m", t);
}

// Counts the rows by walking the table from its first row until a read fails; key carries the
// position from one read to the next.
int rows(const char* path) {
    const dbi_handle t(dbi_open(path, 0, 0, 0));
    int n = 0;
    char key[256] = {};
    char row[4096];
    for (int mode = DBI_FIRST; dbi_read(t.get(), mode, key, 1, 0, row, sizeof row) >= 0; mode = DBI_NEXT) ++n;
    return n;
}

// The posting files kept in the work directory.
std::vector<std::filesystem::path> kept_files() {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = std::filesystem::path(db_company_dir("t1")) / "work";
    if (!std::filesystem::exists(dir)) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        // Takes only names such as "sl000123.t": two letters, six digits and ".t" make 10
        // characters.
        if (n.size() == 10 && n.rfind("sl", 0) == 0 && n.substr(8) == ".t") out.push_back(e.path());
    }
    return out;
}

class LetterNominalPosting : public ::testing::Test {
protected:
    // Gives each test empty nominal tables and a known ledger state: period 05 of year 24, base
    // currency GBP and three accounts.
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m",
                              "nl/nltrane.m", "nl/nltrnvp.m", "nl/nljrn.m", "nl/nlintco.m", "ce/cencur.m"})
            clear_table(t);
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4"},     {"NLCCSTR", nullptr},   {"NLACSTR", nullptr},  {"NLPERIOD", "05"},
            {"NLYEAR", "24"},       {"NLBASECURR", "GBP"},  {"BASECURR", "GBP"},   {"NLCURRTYPE", "01"},
            {"NLROUNDACC", "9999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},     {"SLPERIOD", "05"},
            {"SLYEAR", "24"},       {"NLMULTI", nullptr},   {"NLAUTO", nullptr},   {"NLLASTJRN", "000000012 "},
            {"CMLETTPOST", "NO"},   {"NLSEQUENCE", "0000000100"}, {"NLSEQGROUP", "0000000500"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        for (const char* c : {"4310", "5720", "9999"}) master(c);
        currency("GBP", "01");
        // Files left by an earlier test would spoil the counts of kept files below.
        for (const auto& f : kept_files()) std::filesystem::remove(f);
        FileCloseAll();
    }
    void TearDown() override {
        // Some tests set DEBUG for their posting; it must not carry over into the next one.
        unsetenv("DEBUG");
        FileCloseAll();
    }
};

TEST_F(LetterNominalPosting, AmountsCollectPerStatusReferenceAndAccount) {
    letter_posting_list list;
    cm_nl_list_create(&list);
    cm_nl_list_add(&list, 'P', "0000010001", "4310", "5720", 100, "", 100);
    cm_nl_list_add(&list, 'P', "0000010001", "4310", "5720", 50, "", 50);
    cm_nl_list_add(&list, 'A', "0000010001", "4310", "5720", 7, "", 7);
    // Three calls make six bookings, but the first two calls share both their keys, which leaves
    // four entries.
    ASSERT_EQ(list.size(), 4u);
    // The blank currency takes three columns of the key between the status and the reference, and
    // the account is filled to 16. The amount is 100 + 50.
    EXPECT_DOUBLE_EQ(list.at("P   0000010001" + std::string("4310            ")).base, 150);
    EXPECT_DOUBLE_EQ(list.at("P   0000010001" + std::string("5720            ")).base, -150);
    EXPECT_DOUBLE_EQ(list.at("A   0000010001" + std::string("5720            ")).currency, -7);
}

TEST_F(LetterNominalPosting, TheListPostsOnceThroughItsPostingFile) {
    letter_posting_list list;
    cm_nl_list_add(&list, 'P', "0000010001", "4310", "5720", 100, "", 100);
    // Set before the posting because the work file is read back afterwards.
    setenv("DEBUG", "Y", 1);
    ASSERT_EQ(cm_nl_post_letters("R", list, "LETTERS", "02/05/25"), 0) << common_test::slurp(runlog_path());
    FileCloseAll();
    // One amount gives two transactions, the debit and the credit.
    EXPECT_EQ(rows("nl/nltran.m"), 2);
    const auto files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    std::ifstream in(files[0]);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The header and one line for each of the two entries.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 6), "HEADER");
    EXPECT_EQ(lines[0].substr(24, 20), "S/L period 05       ");
    // The date falls in 2025 while NLYEAR is 24, so the year indicator is set.
    EXPECT_EQ(lines[0].substr(45, 1), "N") << "a year after the ledger's";
    // The account fills 16 columns and the reference follows at once, so the last four characters
    // here are the start of "0000010001". 4310 comes before 5720 because the list is sorted by
    // key.
    EXPECT_EQ(lines[1].substr(0, 20), "4310            0000");
    EXPECT_EQ(lines[1].substr(34, 16), "Letter presented");
    EXPECT_EQ(lines[2].substr(0, 4), "5720");
    EXPECT_EQ(cm_nl_post_letters("R", letter_posting_list{}, "LETTERS", ""), 1) << "nothing to post";
}

TEST_F(LetterNominalPosting, ARefusedPostingPostsNothing) {
    letter_posting_list list;
    // 7777 has no master row, while 4310 has one.
    cm_nl_list_add(&list, 'H', "0000010002", "4310", "7777", 80, "", 80);
    EXPECT_EQ(cm_nl_post_letters("R", list, "LETTERS", "02/05/24"), -1);
    FileCloseAll();
    // The good line for 4310 must not be posted either: the file goes in whole or not at all.
    EXPECT_EQ(rows("nl/nltran.m"), 0);
}

// Without DA0659 a line carries the rate 1 itself; with it each line is
// followed by its " EMU" line, the rate 1 for a letter in base currency.
TEST_F(LetterNominalPosting, EachLineCarriesItsRate) {
    // SetUp runs once for both rounds, so files and transactions of the first round are cleared
    // here before the second.
    for (const bool emu : {false, true}) {
        SCOPED_TRACE(emu ? "DA0659" : "no DA0659");
        for (const auto& f : kept_files()) std::filesystem::remove(f);
        clear_table("nl/nltran.m");
        letter_test::installed("t1", emu ? std::initializer_list<const char*>{"DA0659"}
                                         : std::initializer_list<const char*>{});
        FileCloseAll();
        letter_posting_list list;
        cm_nl_list_add(&list, 'P', "0000010001", "4310", "5720", 100, "", 100);
        setenv("DEBUG", "Y", 1);
        // The posting runs in a process of its own, so what it remembers about installed services
        // stays out of the other tests.
        const auto child = common_test::in_process(
            [&] {
                // Must come before the posting, so that using_da0659 answers for the services
                // installed in this round.
                using_forget_kept();
                EXPECT_EQ(cm_nl_post_letters("R", list, "LETTERS", "02/05/25"), 0);
                FileCloseAll();
            },
            "", "t1", false);
        // A failed expectation inside the child shows up here only through its status, so its
        // transcript and the run log are printed with it.
        EXPECT_EQ(child.status, 0) << child.transcript << common_test::slurp(runlog_path());
        const auto files = kept_files();
        ASSERT_EQ(files.size(), 1u);
        std::ifstream in(files[0]);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        if (emu) {
            // One header and two entries of two lines each: 1 + 2 * 2 = 5.
            ASSERT_EQ(lines.size(), 5u);
            EXPECT_EQ(lines[2].substr(0, 4), " EMU");
            // The currency is blank and DA0417 is not installed, so entry_rates returns its
            // starting values, rate 1 and "*".
            EXPECT_DOUBLE_EQ(std::atof(lines[2].substr(4, 20).c_str()), 1.0);
            EXPECT_EQ(lines[2].substr(44, 1), "*");
            EXPECT_EQ(lines[4].substr(0, 4), " EMU");
        } else {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_DOUBLE_EQ(std::atof(lines[1].substr(152, 20).c_str()), 1.0);
            // The rate indicator "O" is followed directly by the rate's operator.
            EXPECT_EQ(lines[1].substr(172, 2), "O*");
        }
    }
    // Takes DA0659 away again, so that later tests run without it.
    letter_test::installed("t1", {});
}

TEST_F(LetterNominalPosting, TheMarkerSaysLettersWait) {
    // The row holds "NO" from SetUp, so this call takes the path that rewrites it.
    EXPECT_EQ(cm_lettpost_set(), 1);
    EXPECT_EQ(key_value("CMLETTPOST"), "YES");
    // Now the row is gone, and the next call has to write a new one.
    set_key("CMLETTPOST", nullptr);
    FileCloseAll();
    EXPECT_EQ(cm_lettpost_set(), 1);
    EXPECT_EQ(key_value("CMLETTPOST"), "YES");
}

}  // namespace
