/*
 * Runs the posting summary and the transaction key on small inputs. add() fills in the arguments
 * that no test varies, and next() unpacks an entry into a read_back, whose text buffers start as ?
 * so that one left untouched can be told from one filled with blanks. The list tests run inside
 * in_process, each with a list of its own that it destroys at the end.
 */
#include "common/ledgers/posting_file/posting_summary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/lists/linked_list.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The tests fill this by position: the texts in the order kind, currency, group, posting code,
// reference, date, field A and first code, then the two amounts and the rate.
struct summary_line {
    std::string kind, currency, group, posting_code, reference, date, field_a, code1;
    double amount1, amount2, rate;
};

void add(ll_list* list, const summary_line& l) {
    cursum_add(list, l.kind.c_str(), l.currency.c_str(), l.amount1, l.amount2, l.rate, "*", l.group.c_str(), "01",
               l.field_a.c_str(), l.posting_code.c_str(), l.reference.c_str(), l.date.c_str(), "FIELDB",
               l.code1.c_str(), "", "");
}

struct read_back {
    char kind[2] = "?", currency[4] = "?", group[5] = "?", subcode[3] = "?", field_a[9] = "?", code[17] = "?",
         reference[11] = "?", date[9] = "?", field_b[11] = "?", code1[11] = "?", code2[11] = "?", code3[11] = "?",
         op[2] = "?";
    double amount1 = 0, amount2 = 0, rate = 0;
};

bool next(ll_list* list, bool first, read_back* r, const char* mode = "") {
    return cursum_next(list, first ? 1 : 0, r->kind, r->currency, &r->amount1, &r->amount2, &r->rate, r->op,
                       r->group, r->subcode, r->field_a, r->code, r->reference, r->date, r->field_b, r->code1,
                       r->code2, r->code3, mode) == 1;
}

TEST(PostingSummary, EqualKeysAreSummedAndReadBackWithTheOppositeSign) {
    const child_result run = in_process([] {
        ll_list list{};
        cursum_init(&list);
        add(&list, {"G", "USD", "SL", "AB-123-XY", "INV1", "01/03/24", "A1", "AN1", 100, 200, 2});
        // Rate, field A and the codes are no part of the key, so this line joins the one before:
        // 100 + 50.25 and 200 + 100.5 come back as -150.25 and -300.5.
        add(&list, {"G", "USD", "SL", "AB-123-XY", "INV1", "01/03/24", "A2", "AN2", 50.25, 100.5, 2.5});
        add(&list, {"G", "USD", "SL", "AB-123-XY", "INV1", "02/03/24", "A3", "AN3", 7, 14, 2});  // another date
        read_back r;
        ASSERT_TRUE(next(&list, true, &r));
        EXPECT_STREQ(r.kind, "G");
        EXPECT_STREQ(r.currency, "USD");
        EXPECT_STREQ(r.group, "SL  ");
        EXPECT_STREQ(r.subcode, "01");
        EXPECT_STREQ(r.code, "AB-123-XY       ");
        EXPECT_STREQ(r.reference, "INV1      ");
        EXPECT_STREQ(r.date, "01/03/24");
        EXPECT_DOUBLE_EQ(r.amount1, -150.25);
        EXPECT_DOUBLE_EQ(r.amount2, -300.5);
        EXPECT_DOUBLE_EQ(r.rate, 2.5);            // the last line's rate
        EXPECT_STREQ(r.field_a, "A1");            // carried from the first line
        EXPECT_STREQ(r.field_b, "FIELDB");
        EXPECT_STREQ(r.code1, "AN1");
        // Entries come in key order and the date is the last piece of the key, so the line of
        // 02/03/24 is second.
        ASSERT_TRUE(next(&list, false, &r));
        EXPECT_STREQ(r.date, "02/03/24");
        EXPECT_DOUBLE_EQ(r.amount1, -7);
        EXPECT_FALSE(next(&list, false, &r));

        // A batch summary leaves the analysis codes alone.
        read_back batch;
        ASSERT_TRUE(next(&list, true, &batch, "BATCH"));
        EXPECT_STREQ(batch.code1, "?");
        ll_destroy(&list);
    });
    EXPECT_EQ(run.status, 0);
}

TEST(PostingSummary, TheOlderPhaseKeepsCodeReferenceAndDateOut) {
    // Set before the body runs and removed after it, so the setting does not reach other tests.
    setenv("INTPHASE", "4", 1);
    const child_result run = in_process([] {
        ll_list list{};
        cursum_init(&list);
        add(&list, {"G", "", "SL", "AB-123-XY", "INV1", "01/03/24", "A1", "AN1", 10, 10, 1});
        add(&list, {"G", "", "SL", "AB-123-XZ", "INV1", "01/03/24", "A1", "AN1", 5, 5, 1});
        read_back r;
        ASSERT_TRUE(next(&list, true, &r));
        EXPECT_STREQ(r.code, "?");
        EXPECT_STREQ(r.reference, "?");
        EXPECT_STREQ(r.date, "?");
        EXPECT_STREQ(r.field_a, "");  // not carried in the older phase
        EXPECT_DOUBLE_EQ(r.amount1, -10);
        ASSERT_TRUE(next(&list, false, &r));  // the codes still separate the entries
        EXPECT_DOUBLE_EQ(r.amount1, -5);
        ll_destroy(&list);
    });
    unsetenv("INTPHASE");
    EXPECT_EQ(run.status, 0);
}

TEST(PostingSummary, TransactionKey) {
    EXPECT_STREQ(pl_trans_key("C001", "INV123"), "C001    INV123    ");
    // CUSTOMER1 loses its ninth character and REFERENCE12 its eleventh, so the two pieces meet
    // without a blank between them.
    EXPECT_STREQ(pl_trans_key("CUSTOMER1", "REFERENCE12"), "CUSTOMERREFERENCE1");
}

}  // namespace
