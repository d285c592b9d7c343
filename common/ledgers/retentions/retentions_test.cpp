// Retentions on a temporary company, on both back ends: the retentions of
// a document's source slots posted into free slots and continuation rows,
// checked against their sources, and audited under PLLASTRET.
#include "common/ledgers/retentions/retentions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/retentions.h"

namespace {

using common_test::key_value;
using common_test::put_row;
using common_test::set_key;
using read_back::rows_of;

TempCompanyEnvironment* const retentions_company = temp_company();

std::string trimmed(std::string_view s) { return std::string(rtrim(s)); }

// Fixture whose tests share one retention code, RC1, holding back 5 % as type A and 2 % as type B,
// and one work file of ret_row rows. SetUp fills the tables before it opens the file; the tests
// write a document with put_document, run the engine on handle and read the result back with rows.
class Retentions : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // The base SetUp may skip the test or fail; googletest still calls TearDown then, which is
        // why handle starts at -1 and is tested there before it is closed.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"ce/cercode.m", "ce/certype.m", "ce/ceretaud.m"}) common_test::clear_table(t);
        // The number last given is 7, so the first audit of a test must take 8.
        set_key("PLLASTRET", "0000000007");
        // With "YES" a settlement discount leaves the base alone; the test that needs the discount
        // share sets "NO" itself.
        set_key("CESETTDISC", "YES");
        cercode_row c{};
        field_set(c.ret_code, "RC1");
        field_set(c.description, "Works retentions");
        field_set(c.type1, "A");
        c.percent1 = 5;
        field_set(c.type2, "B");
        c.percent2 = 2;
        put_row("ce/cercode.m", c);
        for (const char* t : {"A", "B"}) {
            certype_row r{};
            field_set(r.ret_type, t);
            field_set(r.description, std::string("Type ") + t);
            // The X in front is what a default_char replaces: XRET-A becomes ZRET-A with 'Z'.
            field_set(r.slot_text, std::string("XRET-") + t);
            put_row("ce/certype.m", r);
        }
        // The key is 28 characters long: 6 + 8 + 10, the slash and three digits. The 29th byte of
        // ret_row::key is its terminating zero and no part of the key.
        ASSERT_GE(wk_create(path, sizeof path, sizeof(ret_row), 28), 0);
        handle = dbi_open(path, 1, 0, 1);
        ASSERT_GE(handle, 0);
        FileCloseAll();
        handle = dbi_open(path, 1, 0, 1);
    }
    void TearDown() override {
        // The engine keeps tables cached between calls; without this the next test could work with
        // the codes of a company that is gone.
        ret_forget();
        if (handle >= 0) dbi_close(handle, 0);
        wk_remove(path);
        FileCloseAll();
        BackendCompanyTest::TearDown();
    }
    char path[256] = {};
    int handle = -1;

    // A row of supplier S0000001's document INV0000001 with source slots.
    void put_document(int continuation, const std::vector<double>& sources, const char* code = "RC1") {
        ret_row r{};
        char key[40];
        // The precisions cut as well as pad, so each part keeps its place: the supplier at 6, the
        // reference at 14, the slash at 24. Continuation 1 gives PI0001S0000001INV0000001/001.
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/%03d", "PI0001", "S0000001", "INV0000001", continuation);
        std::memcpy(r.key, key, 28);
        // The row total stays 1000 whatever the sources add up to. The row has no settlement
        // discount, so the difference does not reach the retentions.
        r.total = 1000;
        field_set(r.ret_code, code);
        // Sources take the slots from 0 up and may number at most RET_SLOTS; the slots after them
        // stay zeroed, which makes their slot_ref blank and so free for retentions.
        for (size_t s = 0; s < sources.size(); ++s) {
            char ref[24];
            std::snprintf(ref, sizeof ref, "LINE%02zu", s + 1);
            field_set(r.slot_ref[s], ref);
            // Only 'G' slots form the base; the engine adds the 'R' slots itself.
            field_set(r.status[s], "G");
            r.amount[s] = sources[s];
            r.currency_amount[s] = sources[s];
        }
        // An ASSERT in a helper leaves the helper only, so the calling test would still run on
        // after a failed write.
        ASSERT_GE(dbi_write(handle, &r, sizeof r, 0), 0);
    }
    // Returns the whole file in key order, which puts continuation 001 before 002. The loop ends
    // at the first negative status, be it the end of the file or an error.
    std::vector<ret_row> rows() const {
        std::vector<ret_row> out;
        ret_row r{};
        char key[64] = {};
        for (int mode = DBI_FIRST; dbi_read(handle, mode, key, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT)
            out.push_back(r);
        return out;
    }
    // Start key of the engine's calls: the first row of the document, from which the continuation
    // rows follow.
    static constexpr const char* first = "PI0001S0000001INV0000001/001";
};

// The source of 1000.00 sits in slot 0, so type A goes to slot 1 with 1000 x 5 / 100 = 50 and type
// B to slot 2 with 20, both stored negative.
TEST_P(Retentions, EachTypeOfTheCodeRetainsItsShare) {
    put_document(1, {1000.00});
    EXPECT_EQ(ret_apply(handle, 2, first, ' ', 1000.00), -1);
    const auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(trimmed(field_text(r[0].slot_ref[1])), "XRET-A");
    EXPECT_EQ(trimmed(field_text(r[0].status[1])), "R");
    EXPECT_DOUBLE_EQ(r[0].amount[1], -50.00);
    EXPECT_EQ(trimmed(field_text(r[0].ret_type[2])), "B");
    EXPECT_DOUBLE_EQ(r[0].amount[2], -20.00);
    EXPECT_EQ(ret_check(handle, 2, first, 1000.00, false), -1);

    // Applied again, the retentions are recomputed, not added twice.
    EXPECT_EQ(ret_apply(handle, 2, first, 'Z', 1000.00), -1);
    const auto again = rows();
    int retained = 0;
    for (int s = 0; s < RET_SLOTS; ++s)
        if (again[0].status[s][0] == 'R') ++retained;
    // Counting over the slots shows that the old 'R' slots were cleared first; a second run that
    // only added would leave four.
    EXPECT_EQ(retained, 2);
    EXPECT_EQ(trimmed(field_text(again[0].slot_ref[1])), "ZRET-A");

    // Starting from 0 makes this the first audit of a chain: PLLASTRET goes from 7 to 8 and
    // numbered becomes 1. A further call with the same variable would stay on number 8.
    int numbered = 0;
    EXPECT_EQ(ret_audit_write(again[0], 2, &numbered, 0), -1);
    EXPECT_EQ(numbered, 1);
    EXPECT_EQ(key_value("PLLASTRET"), "0000000008");
    FileCloseAll();
    const auto audit = rows_of<ceretaud_row>("ce/ceretaud.m");
    ASSERT_EQ(audit.size(), 2u);
    EXPECT_EQ(std::string(audit[0].supplier, 8), "S0000001");
    EXPECT_EQ(std::string(audit[0].audit_no, 10), "0000000008");
    // The audit shows the retention as a positive amount, although the slot holds -50.00; the
    // source slot has no audit row of its own.
    EXPECT_DOUBLE_EQ(audit[0].retained, 50.00);
    EXPECT_DOUBLE_EQ(audit[0].percentage, 5);
    EXPECT_DOUBLE_EQ(audit[0].base, 1000.00);
    EXPECT_DOUBLE_EQ(audit[1].retained, 20.00);
}

// Nine sources leave one slot free. Type A takes it with 900 x 5 / 100 = 45, and type B with 18
// finds the row full, so the engine has to write row 002 and start there at slot 0.
TEST_P(Retentions, FullRowsGoOnInAContinuationRow) {
    put_document(1, std::vector<double>(9, 100.00));
    EXPECT_EQ(ret_apply(handle, 2, first, ' ', 900.00), -1);
    const auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(std::string(r[1].key, 28), "PI0001S0000001INV0000001/002");
    EXPECT_DOUBLE_EQ(r[0].amount[9], -45.00);
    EXPECT_DOUBLE_EQ(r[1].amount[0], -18.00);
    EXPECT_EQ(ret_check(handle, 2, first, 900.00, false), -1);
}

// A base of zero must not use up slots with retentions of 0.00, hence the test that no slot has
// status 'R'.
TEST_P(Retentions, ZeroBasesAndIgnoredSlotsRetainNothing) {
    put_document(1, {0.00});
    EXPECT_EQ(ret_apply(handle, 2, first, ' ', 0.00), -1);
    auto r = rows();
    for (int s = 0; s < RET_SLOTS; ++s) EXPECT_NE(r[0].status[s][0], 'R');
    // A settlement discount with a zero document total gives no share.
    set_key("CESETTDISC", "NO");
    ret_row row{};
    row.amount[0] = 500;
    row.total = 0;
    row.settlement_discount = 10;
    // The share divides by the total, so a zero total has to be caught first; the base then stays
    // 500, and 5 % of it is 25.00.
    EXPECT_DOUBLE_EQ(ret_calc(row, 0, 5, 2, 0), -25.00);
    row.total = 1000;
    EXPECT_DOUBLE_EQ(ret_calc(row, 0, 5, 2, 1000), -pellround((500 - 0.5 * 5) * 0.05, 2, 0));
}

TEST_P(Retentions, ACheckFindsARetentionThatDiffers) {
    put_document(1, {1000.00});
    ASSERT_EQ(ret_apply(handle, 2, first, ' ', 1000.00), -1);
    auto r = rows();
    // Alters the posted retention of type A behind the engine's back; its source still computes to
    // 50.00, so the two differ by one unit.
    r[0].amount[1] = -49.00;
    char key[64];
    std::snprintf(key, sizeof key, "%s", first);
    // dbi_rewrt is given no key, so the handle is first placed on the row by this read; the null
    // buffer leaves the changed copy in r untouched.
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
    ASSERT_GE(dbi_rewrt(handle, &r[0], sizeof r[0], 0), 0);
    // Asking for the success message does not matter here: one difference is enough for the result
    // 0, and both amounts go to the run log.
    EXPECT_EQ(ret_check(handle, 2, first, 1000.00, true), 0);
    EXPECT_NE(common_test::slurp(runlog_path()).find("Posted     -49.00, computed     -50.00"), std::string::npos)
        << common_test::slurp(runlog_path());
}

TEST_P(Retentions, CodesAreValidWhenBlankOrOnFile) {
    EXPECT_TRUE(ret_code_valid(""));
    EXPECT_TRUE(ret_code_valid("RC1"));
    EXPECT_FALSE(ret_code_valid("ZZ9"));
}

// The clerk chooses a retention code from the browse with F9; F1 leaves
// the code as it was. Without a nominal ledger the posting codes cannot
// be browsed.
TEST_P(Retentions, TheClerkPicksACode) {
    cercode_row c{};
    field_set(c.ret_code, "RC2");
    field_set(c.description, "Second code");
    put_row("ce/cercode.m", c);
    FileCloseAll();
    const auto picked = common_test::in_process(
        [] {
            // Starts the browse on the second code, so F9 at once must bring back RC2; a browse
            // that began at the top of the file would give RC1.
            char code[4] = "RC2";
            EXPECT_EQ(ret_code_pick(code), -1);
            EXPECT_STREQ(code, "RC2");
            // A blank type starts at the first record, which is A.
            char type[11] = "";
            ret_type_pick(type);
            EXPECT_STREQ(type, "A");
            char left[4] = "ZZ";
            // The third script line, F1, ends this browse. The pick answers -1 here too, so a
            // caller can tell a choice only by looking at the code.
            ret_code_pick(left);
            EXPECT_STREQ(left, "ZZ");
        },
        "F9\nF9\nF1\n", company());
    EXPECT_EQ(picked.status, 0) << picked.transcript;
    EXPECT_NE(picked.transcript.find("Second code"), std::string::npos) << picked.transcript;

    set_key("NL_INSTAL", "NO");
    FileCloseAll();
    const auto refused = common_test::in_process(
        [] {
            char code[17] = "4310";
            // The refusal comes before a browse, so the result is 0 and the code keeps its value.
            EXPECT_EQ(nl_code_pick(code), 0);
            EXPECT_STREQ(code, "4310");
        },
        "F9\n", company());
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("The nominal ledger is not installed"), std::string::npos) << refused.transcript;
}

BACKEND_TESTS(Retentions);

}  // namespace
