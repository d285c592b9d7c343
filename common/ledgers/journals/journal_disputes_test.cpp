// The text and dispute screens of journals under the scripted driver: the
// text and the dispute of one row outlive each other's deletion, a held
// row waits at "cegtext_locked", and only a known reason is saved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/journals/journal_disputes.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/audit/audit_test_support.h"
#include "tables/ledger_controls.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_child;
using common_test::in_process;
using common_test::put_row;

TempCompanyEnvironment* const company_env = temp_company();

std::string line_key() {
    char key[64];
    nljrn_text_key(key, "000000090 ", "", 1);
    return key;
}

// The row of the line's key, with found false when there is none.
struct text_row {
    bool found = false;
    std::string line1, reason;
};

text_row read_row() {
    text_row t;
    const int h = dbi_open("ce/cegtext.m", 0, 0, 0);
    cegtext_row row{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", line_key().c_str());
    if (h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0) {
        t.found = true;
        t.line1 = rtrim(field_text(row.text_line1));
        t.reason = rtrim(field_text(row.dispute_reason));
    }
    if (h >= 0) dbi_close(h, 0);
    return t;
}

void put_text_row(const char* line1, const char* reason) {
    cegtext_row row{};
    std::snprintf(row.text_key, sizeof row.text_key, "%s", line_key().c_str());
    field_set(row.text_line1, line1);
    field_set(row.dispute_reason, reason);
    if (reason[0]) field_set(row.dispute_date, "01/03/26");
    put_row("ce/cegtext.m", row);
}

class JournalTexts : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("ce/cegtext.m");
        put_narrative_code("065", "01", "Wrong amount");
    }
};

TEST_F(JournalTexts, TheTextAndTheDisputeOutliveEachOthersDeletion) {
    // Deleting the text of a disputed row keeps the row, its lines empty.
    put_text_row("Rent", "01");
    child_result r = in_process([] { EXPECT_EQ(nl_text_entry(line_key().c_str(), 1, 1), -1); }, "F5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    text_row t = read_row();
    EXPECT_TRUE(t.found);
    EXPECT_EQ(t.line1, "");
    EXPECT_EQ(t.reason, "01");
    // Deleting the dispute of a row with text keeps the text.
    put_text_row("Rent", "01");
    r = in_process([] { EXPECT_EQ(nl_dispute_entry(line_key().c_str(), 1, "nl", "journal_entry", 1), -1); }, "F5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    t = read_row();
    EXPECT_TRUE(t.found);
    EXPECT_EQ(t.line1, "Rent");
    EXPECT_EQ(t.reason, "");
    // A row left with neither goes.
    r = in_process([] { EXPECT_EQ(nl_text_entry(line_key().c_str(), 1, 1), 0); }, "F5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(read_row().found);
}

TEST_F(JournalTexts, OnlyAKnownReasonIsSavedAndViewingChangesNothing) {
    child_result r = in_process([] { EXPECT_EQ(nl_dispute_entry(line_key().c_str(), 1, "nl", "journal_entry", 1), -1); },
                              "=99\nF9\nENTER\n=01\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP miss_nacode (\"065\""), std::string::npos) << r.transcript;
    EXPECT_EQ(read_row().reason, "01");
    r = in_process([] { EXPECT_EQ(nl_text_entry(line_key().c_str(), 1, 0), 0); }, "=Changed\nENTER\nF1\n");
    EXPECT_EQ(read_row().line1, "");
}

TEST_F(JournalTexts, AHeldRowWaitsAtItsMessage) {
    put_text_row("Rent", "");
    common_test::with_row_locked("ce/cegtext.m", line_key().c_str(), [] {
        const child_result r =
            in_child([] { EXPECT_EQ(nl_text_entry(line_key().c_str(), 1, 1), 0); }, "ENTER\n", "t1");
        EXPECT_NE(r.transcript.find("POPUP cegtext_locked (\"000000090 \")"), std::string::npos) << r.transcript;
    });
}

}  // namespace
