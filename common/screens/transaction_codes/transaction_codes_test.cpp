// Transaction codes of a directory's table on a temporary company: the
// check, and the browse that offers only the open codes.
#include "common/screens/testing/same_process.h"
#include "common/screens/transaction_codes/transaction_codes.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/transaction_codes.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Builds a row whose status is the one character given; type and date are the same in every row,
// as no test here depends on them.
bsexhib_row code(const char* c, const char* description, char status) {
    bsexhib_row r{};
    field_set(r.code, c);
    field_set(r.description, description);
    field_set(r.type, "EXP");
    r.status[0] = status;
    field_set(r.last_open_date, "01/01/27");
    return r;
}

class TransactionCodes : public ::testing::Test {
protected:
    // Each test starts from the same three rows. The two open ones differ in status, blank and
    // 'O', because only 'C' counts as closed.
    void SetUp() override {
        clear_table("op/bsexhib.m");
        put_row("op/bsexhib.m", code("OPEN1", "First open code", ' '));
        put_row("op/bsexhib.m", code("SHUT", "Closed code", 'C'));
        put_row("op/bsexhib.m", code("OPEN2", "Second open code", 'O'));
    }
};

TEST_F(TransactionCodes, OnlyOpenCodesOnFilePass) {
    // SHUT is on file but closed and NONE is not on file; both give 0, as do the empty and the
    // blank code.
    const struct {
        const char* code;
        int result;
    } cases[] = {{"OPEN1", -1}, {"OPEN2", -1}, {"SHUT", 0}, {"NONE", 0}, {"", 0}, {"   ", 0}};
    const child_result r = in_process([&cases] {
        for (const auto& c : cases) EXPECT_EQ(tranco_check("op", c.code), c.result) << '"' << c.code << '"';
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;  // blank fails silently
}

TEST_F(TransactionCodes, TheBrowseOffersOpenCodesAndHandsBackTheChoice) {
    const child_result r = in_process(
        [] {
            // The empty code starts the browse at the front, on OPEN1; DOWN moves to OPEN2 and F9
            // takes it.
            char c[11] = "";
            EXPECT_EQ(tranco_browse("op", c, "Transaction codes"), -1);
            EXPECT_STREQ(c, "OPEN2");
            // This second browse gets the script's F1: it returns 0 before anything is copied, so
            // the earlier choice stays in c.
            EXPECT_EQ(tranco_browse("op", c, "Transaction codes"), 0);
            EXPECT_STREQ(c, "OPEN2");
        },
        "DOWN\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("First open code"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Closed code"), std::string::npos) << r.transcript;
}

TEST_F(TransactionCodes, ATableThatCannotBeOpenedIsSaid) {
    // The table is held for the whole run, so both calls fail to open it; each shows its own
    // pop-up, hence the two ENTERs in the script.
    with_table_held("op/bsexhib.m", [] {
        const child_result r = in_process(
            [] {
                EXPECT_EQ(tranco_check("op", "OPEN1"), 0);
                // The code is filled in beforehand to show that a failed browse leaves it as it
                // was.
                char c[11] = "OPEN1";
                EXPECT_EQ(tranco_browse("op", c, "Transaction codes"), 0);
                EXPECT_EQ(fnkey, 1);
                EXPECT_STREQ(c, "OPEN1");
            },
            "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP tranco_file"), std::string::npos) << r.transcript;
    });
}

}  // namespace
