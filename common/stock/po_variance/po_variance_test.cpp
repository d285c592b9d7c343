/*
 * Checks the cost variance history of purchase order lines by writing entries through the
 * po_variance functions in a temporary company and comparing what is stored. Small builders make
 * order lines, headers and keys; receive() records a receipt, and entries() reads a line back in
 * key order, which summary() shortens to text such as "ORD1 REC2". The order entry has to be added
 * first, because receipt and invoice entries are copied from it and are not written without it.
 * Rates and settings are set once and shared by the PoVariance tests, while the history table is
 * emptied before each of them. Bodies run through in_process give back a status and a transcript,
 * which the test checks afterwards.
 */
#include "common/stock/po_variance/po_variance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_records.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "tables/po_variance.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"

namespace {

using namespace common_test;

// Initialised before main, so the temporary company is set up before the first test starts.
TempCompanyEnvironment* const company = temp_company();

// Line numbers are four characters, right aligned. "1" would be padded to "1   " by line_key and
// name a different line.
const char* const LINE = "   1";

// The blank type is an ordinary line; type 'C' is a comment line, which gets no history. The cost
// of 20 is in the order's currency and is the basis of the worked variances further down.
podet_row order_line(const char* order, const char* line, char type = ' ', double cost = 20) {
    podet_row l{};
    field_pad(l.order_no, sizeof l.order_no, order);
    field_pad(l.order_line_no, sizeof l.order_line_no, line);
    l.line_type[0] = type;
    field_set(l.warehouse, "W1");
    field_set(l.product, "P100");
    field_set(l.unit_code, "BOX");
    field_set(l.trans_unit_dp, "2");
    l.tran_exp_fcost = cost;
    return l;
}

// The header rate of 4 differs on purpose of the checks from today's USD rate, which the history
// keeps as 0.8, so a test can tell which of the two was stored.
pohead_row order_header(const char* order, const char* currency = "USD", double rate = 4) {
    pohead_row h{};
    field_set(h.order_no, order);
    field_set(h.supplier_no, "S1");
    field_set(h.currency_code, currency);
    field_set(h.order_date, "01/03/24");
    h.exchange_rate = rate;
    return h;
}

// Order padded or cut to 10 characters, then the line in 4: "PO1" and "   1" give "PO1", ten
// blanks and "1". The 14 characters and the terminator fit the 16 bytes. Without the padding the
// line would slide into the order's place.
std::string line_key(const char* order, const char* line = LINE) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%-4.4s", order, line);
    return k;
}

// Every entry of a line, in key order.
std::vector<povhst_row> entries(const char* order, const char* line = LINE) {
    std::vector<povhst_row> rows;
    povhst_row row{};
    // The flag starts the walk at the line's first entry. Flag and row are handed back on each
    // call, so both live outside the loop and must not be changed between calls.
    int restart = 1;
    while (po_variance_line_next(2, order, line, &row, &restart)) rows.push_back(row);
    return rows;
}

// Returns a copy, which outlives the row. A zeroed row gives "", which the browse test uses to see
// that nothing was chosen.
std::string type_of(const povhst_row& r) { return std::string(field_text(r.entry_type)); }
// The sequence is right aligned in the key, as "  35"; atoi skips the blanks and gives 35.
int seq_of(const povhst_row& r) { return std::atoi(po_variance_key_seq(r)); }

// The entries' types and sequences, as "ORD1 REC2 ...".
std::string summary(const char* order, const char* line = LINE) {
    // Stays empty for a line without entries, so comparing with "" checks that nothing was written
    // or that everything was erased.
    std::string s;
    for (const auto& r : entries(order, line)) s += (s.empty() ? "" : " ") + type_of(r) + std::to_string(seq_of(r));
    return s;
}

// A receipt of qty at rate against the line.
int receive(const char* order, const char* grn, double qty, double rate, const pohead_row* header = nullptr) {
    const pohead_row h = header ? *header : order_header(order);
    char ref[16];
    // Six characters of the receipt number and a six-digit sequence: "G00001" becomes
    // "G00001000001". The sequence is fixed at 1, so repeated calls with one number differ only in
    // the history's own sequence.
    std::snprintf(ref, sizeof ref, "%-6.6s%06d", grn, 1);
    double cost = 20;
    // Gives 1 when the entry was written and 0 when the line has no order entry. A negative rate
    // means "not given"; the null extension then leads to the header's rate.
    return po_variance_receipt_record(h, line_key(order).c_str(), ref, "05/03/24", &qty, nullptr, &cost, &rate,
                                      nullptr);
}

// The settings and rates made for the suite survive from test to test, so a test that changes a
// setting has to put it back itself. Only the history table starts empty each time.
class PoVariance : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Fixes today at 15/03/24, after the 01/03/24 of the rates below, so that looking up
        // today's rate does not depend on the day the tests run.
        setenv("VESTRA_TODAY", "20240315", 1);
        currency_test::write_classic("t1");
        // Purchase rates of the pound against the order currencies.
        const struct {
            const char* second;
            const char* op;
            double rate;
        } pairs[] = {{"USD", "*", 1.25}, {"SEK", "/", 10.5}, {"CHF", "*", 0}, {"EUR", "*", 3}};
        // NOK has no pair here, and the rate_missing cases depend on that. CHF has one with a rate
        // of 0, so it is found and then counted as 1.
        for (const auto& p : pairs) {
            currency_rec def{};
            const std::string key = currency_test::def_key("GBP", 24, p.second, "SP");
            // The row begins with its key, so one copy of 10 bytes fills the key fields together;
            // the rate row below does the same with 20. The other fields are set after it.
            std::memcpy(&def, key.data(), 10);
            field_set(def.operator_, p.op);
            field_set(def.frequency, "S");
            def.decimals = 4;
            currency_test::write_row("t1", "cencur.m", &def, sizeof def);
            cerate_row rate{};
            const std::string rk = currency_test::rate_key({"GBP", p.second, "SP", 24, "01/03/24", "", p.rate});
            std::memcpy(&rate, rk.data(), 20);
            rate.rate = p.rate;
            currency_test::write_row("t1", "cerate.m", &rate, sizeof rate);
        }
        // Year 24, type SP and base currency GBP must agree with the keys written above, or the
        // lookups would miss the rates. The first element names std::pair, which fixes the type
        // for the bare braces that follow.
        for (const auto& [k, v] : {std::pair{"PLYEAR", "24"}, {"PLCURRTYPE", "SP"}, {"BASECURR", "GBP"},
                                    {"PLPERIOD", "03"}, {"LOCALDEC", "2"}})
            set_key(k, v);
    }
    // An empty table also makes the sequences of each line start at 1 again, which the expected
    // summaries rely on.
    void SetUp() override { clear_table("po/povhst.m"); }
};

TEST_F(PoVariance, KeysPutOrderLineAndSequenceInTheirPlaces) {
    EXPECT_STREQ(po_variance_key("PO1", LINE, 1), "PO1          1   1");
    // The 12 characters of the order are cut to the 10 the key holds, and 9999 fills all four
    // places of the sequence.
    EXPECT_STREQ(po_variance_key("PO1234567890", "  12", 9999), "PO12345678  129999");
    EXPECT_STREQ(po_variance_key("PO1", LINE, 0), "PO1          1   0");
    povhst_row row{};
    // The copy starts at the order number and runs on over line and sequence, so these fields must
    // stay next to each other in the row.
    std::memcpy(row.order_number, po_variance_key("PO7", "  22", 35), POVHST_KEY_LEN);
    EXPECT_STREQ(po_variance_key_order(row), "PO7       ");
    EXPECT_STREQ(po_variance_key_line(row), "  22");
    EXPECT_STREQ(po_variance_key_seq(row), "  35");
}

TEST_F(PoVariance, TheOrderEntryFollowsTheLineAndACommentLineHasNoHistory) {
    const auto r = in_process([] {
        const pohead_row header = order_header("PO1");
        // The 4.0 comes back as compare_cost. The last argument is the line's extension, from
        // which product groups are taken when it is given.
        po_variance_order_add(order_line("PO1", LINE), header, 2, 4.0, nullptr);
        po_variance_order_add(order_line("PO2", LINE, 'C'), header, 2, 4.0, nullptr);
        ASSERT_EQ(summary("PO1"), "ORD1");
        EXPECT_EQ(summary("PO2"), "");
        povhst_row ord = entries("PO1")[0];
        EXPECT_EQ(field_text(ord.supplier_code), "S1");
        EXPECT_EQ(field_text(ord.currency), "USD");
        // The stored USD rate is 1.25 with "*", but the history keeps a divisor: 1 / 1.25 = 0.8
        // with "/".
        EXPECT_EQ(field_text(ord.rate_operator), "/");
        EXPECT_EQ(field_text(ord.warehouse), "W1");
        EXPECT_EQ(field_text(ord.product), "P100");
        EXPECT_EQ(field_text(ord.unit), "BOX");
        EXPECT_EQ(field_text(ord.qty_decimals), "2");
        EXPECT_EQ(field_text(ord.cost_decimals), "2");
        // The unary plus hands the macro a plain value instead of the field itself. The date is
        // stored in the form datchk gives, not as the header's text.
        EXPECT_EQ(+ord.entry_date, datchk("01/03/24"));
        EXPECT_DOUBLE_EQ(+ord.header_rate, 4);
        EXPECT_DOUBLE_EQ(+ord.order_rate, 0.8);  // today's rate replaces the header's
        EXPECT_DOUBLE_EQ(+ord.order_cost, 20);
        EXPECT_DOUBLE_EQ(+ord.compare_cost, 4);

        // A changed cost is taken over; a receipt keeps its own copy.
        ASSERT_EQ(receive("PO1", "G00001", 10, 5), 1);
        po_variance_order_sync(order_line("PO1", LINE, ' ', 25), header, 2, 4.5);
        auto rows = entries("PO1");
        // Still two rows: the sync changed the order entry in place. The receipt holds the cost of
        // 20 that was valid when it was recorded.
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_DOUBLE_EQ(+rows[0].order_cost, 25);
        EXPECT_DOUBLE_EQ(+rows[0].compare_cost, 4.5);
        EXPECT_DOUBLE_EQ(+rows[1].order_cost, 20);

        // A line saved without its entry gets one; a comment line loses all.
        po_variance_order_sync(order_line("PO3", LINE), header, 2, 4.0);
        EXPECT_EQ(summary("PO3"), "ORD1");
        po_variance_order_sync(order_line("PO1", LINE, 'C'), header, 2, 4.0);
        EXPECT_EQ(summary("PO1"), "");
        EXPECT_EQ(summary("PO3"), "ORD1");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, ALocalOrderKeepsTheHeaderRateAndAMissingRateIsReported) {
    // The script after the lambda answers the rate_missing popups: NOK is looked up when the entry
    // is added and again when it is synced, so there are two ENTER lines.
    const auto r = in_process(
        [] {
            po_variance_order_add(order_line("PL", LINE), order_header("PL", "", 1), 2, 4.0, nullptr);
            // A blank currency is the local one: no rate is looked up, and the header's 1 is kept.
            EXPECT_DOUBLE_EQ(+entries("PL")[0].order_rate, 1);
            po_variance_order_add(order_line("PJ", LINE), order_header("PJ", "NOK", 150), 2, 4.0, nullptr);
            ASSERT_EQ(summary("PJ"), "ORD1");
            // With no rate found, the header's 150 stands in as the order rate, so the entry is
            // still written after the popup.
            EXPECT_DOUBLE_EQ(+entries("PJ")[0].order_rate, 150);
            // Saved again with a new header rate and still no rate today: the
            // header rate follows, the order rate is kept.
            po_variance_order_sync(order_line("PJ", LINE), order_header("PJ", "NOK", 160), 2, 4.0);
            EXPECT_DOUBLE_EQ(+entries("PJ")[0].header_rate, 160);
            EXPECT_DOUBLE_EQ(+entries("PJ")[0].order_rate, 150);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP rate_missing (\"24\", \"NOK\", \"SP\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP rate_missing (\"24\", \"USD\""), std::string::npos) << r.transcript;
}

TEST_F(PoVariance, TodaysRateBecomesTheDivisorTheHistoryKeeps) {
    struct rate_case {
        const char* currency;
        const char* exchround;
        int found;
        double rate;
    };
    const std::vector<rate_case> cases = {
        {"USD", nullptr, 1, 0.8},          // "*" 1.25 is inverted
        {"SEK", nullptr, 1, 10.5},         // "/" stays
        {"CHF", nullptr, 1, 1},            // 0 counts as 1
        {"EUR", nullptr, 1, 0.333333},     // rounded to 6 decimals
        {"EUR", "NO", 1, 1.0 / 3},
        {"NOK", nullptr, 0, -1},           // no such currency
    };
    for (const auto& c : cases) {
        // Set for each case, because the setting outlives the round: the "NO" that leaves 1/3
        // unrounded must not stay in force for the cases after it.
        set_key("EXCHROUND", c.exchround);
        const auto r = in_process(
            [&c] {
                // Starting at -1 shows that a failed lookup leaves the caller's value alone; the
                // NOK case expects -1 back.
                double rate = -1;
                EXPECT_EQ(po_variance_rate_lookup("", c.currency, &rate), c.found) << c.currency;
                EXPECT_DOUBLE_EQ(rate, c.rate) << c.currency;
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // Compares two truths: the popup has to appear exactly in the cases where nothing is
        // found.
        EXPECT_EQ(r.transcript.find("POPUP rate_missing") != std::string::npos, c.found == 0) << r.transcript;
    }
    set_key("EXCHROUND", nullptr);
}

TEST_F(PoVariance, AReceiptEntryCopiesTheOrderEntryWithItsRate) {
    const auto r = in_process([] {
        // Without an order entry nothing is written.
        EXPECT_EQ(receive("PO9", "G00009", 10, 5), 0);
        EXPECT_EQ(summary("PO9"), "");

        po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
        struct receipt_case {
            const char* grn;
            double rate;     // given; negative: to be found
            double stored;
        };
        const std::vector<receipt_case> cases = {
            {"G00001", 5, 5},
            {"G00002", 0, 1},   // a rate of 0 counts as 1
            {"G00003", -1, 4},  // not given: the header's rate
        };
        for (const auto& c : cases) ASSERT_EQ(receive("PO1", c.grn, 10, c.rate), 1) << c.grn;
        const auto rows = entries("PO1");
        ASSERT_EQ(rows.size(), 4u);
        for (size_t i = 0; i < cases.size(); ++i) {
            // Row 0 is the order entry, so case i is found at i + 1 with sequence i + 2: the first
            // receipt is rows[1] with sequence 2.
            const povhst_row& rec = rows[i + 1];
            EXPECT_EQ(type_of(rec), "REC");
            EXPECT_EQ(seq_of(rec), static_cast<int>(i + 2));
            // The 12-character reference is split again into receipt number and receipt sequence.
            EXPECT_EQ(field_text(rec.grn_number), cases[i].grn);
            EXPECT_EQ(field_text(rec.receipt_seq), "000001");
            EXPECT_DOUBLE_EQ(+rec.receipt_qty, 10);
            EXPECT_DOUBLE_EQ(+rec.receipt_cost, 20);
            EXPECT_DOUBLE_EQ(+rec.receipt_rate, cases[i].stored) << cases[i].grn;
            EXPECT_EQ(+rec.entry_date, datchk("05/03/24"));
            EXPECT_DOUBLE_EQ(+rec.order_rate, 0.8);  // the order fields come along
        }

        double rate = 0;
        int ord = 0;
        // -1 means found, both as the result and in ord, which tells whether the line has an order
        // entry. The rate is the stored one, so the 0 given for G00002 comes back as 1.
        EXPECT_EQ(po_variance_receipt_rate("G00002", line_key("PO1").c_str(), &rate, &ord, nullptr), -1);
        EXPECT_DOUBLE_EQ(rate, 1);
        EXPECT_EQ(ord, -1);
        EXPECT_EQ(po_variance_receipt_rate("G00077", line_key("PO1").c_str(), &rate, &ord, nullptr), 0);
        // PO9 has no entries at all, so ord becomes 0 too. For G00077 above only the receipt is
        // missing.
        EXPECT_EQ(po_variance_receipt_rate("G00001", line_key("PO9").c_str(), &rate, &ord, nullptr), 0);
        EXPECT_EQ(ord, 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, TheReceiptDateRateIsUsedWhenTheOrderAsksForIt) {
    set_key("POCURRRAT", "YES");
    const auto r = in_process(
        [] {
            po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
            po_variance_order_add(order_line("PJ", LINE), order_header("PJ", "NOK", 150), 2, 4.0, nullptr);
            char header_ext[144] = {};
            // Byte 53 of the header extension is the order's own switch. With POCURRRAT at YES,
            // '1' takes the rate of the receipt date; '0' falls back to the header's 4, although
            // the setting is still on.
            header_ext[53] = '1';
            const pohead_row h = order_header("PO1");
            const pohead_row hj = order_header("PJ", "NOK", 150);
            double qty = 10, cost = 20, rate = -1;
            ASSERT_EQ(po_variance_receipt_record(h, line_key("PO1").c_str(), "G00001000001", "05/03/24", &qty,
                                                 header_ext, &cost, &rate, nullptr), 1);
            // Set back to -1 before each call, because the rate is passed by address and any value
            // of 0 or more would count as given.
            rate = -1;
            ASSERT_EQ(po_variance_receipt_record(hj, line_key("PJ").c_str(), "G00002000001", "05/03/24", &qty,
                                                 header_ext, &cost, &rate, nullptr), 1);
            header_ext[53] = '0';
            rate = -1;
            ASSERT_EQ(po_variance_receipt_record(h, line_key("PO1").c_str(), "G00003000001", "05/03/24", &qty,
                                                 header_ext, &cost, &rate, nullptr), 1);
            // On 05/03/24 the USD rate of 01/03/24 applies: 1.25 with "*", kept as the divisor
            // 0.8.
            EXPECT_DOUBLE_EQ(+entries("PO1")[1].receipt_rate, 0.8);
            // The missing NOK rate does not fall back to the header's 150 either; the entry ends
            // with 1, so later divisions by it stay possible.
            EXPECT_DOUBLE_EQ(+entries("PJ")[1].receipt_rate, 1);  // not found: never 0
            EXPECT_DOUBLE_EQ(+entries("PO1")[2].receipt_rate, 4);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Reached even when an ASSERT in the lambda fails, since that leaves the lambda only. The
    // setting would otherwise change the rates of later tests.
    set_key("POCURRRAT", nullptr);
}

TEST_F(PoVariance, AReversedReceiptScalesOrErasesOnlyTheLastReceiptEntry) {
    const auto r = in_process([] {
        po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
        // Only the order entry: nothing to scale, the entry stays.
        EXPECT_EQ(po_variance_receipt_scale("PO1", LINE, 0, 10), 0);
        EXPECT_EQ(summary("PO1"), "ORD1");

        ASSERT_EQ(receive("PO1", "G00001", 10, 5), 1);
        ASSERT_EQ(receive("PO1", "G00002", 10, 5), 1);
        // The last receipt's quantity is multiplied by new / old: 10 * 4 / 10 = 4. The earlier
        // receipt keeps its 10.
        EXPECT_EQ(po_variance_receipt_scale("PO1", LINE, 4, 10), 1);
        EXPECT_DOUBLE_EQ(+entries("PO1")[2].receipt_qty, 4);
        EXPECT_DOUBLE_EQ(+entries("PO1")[1].receipt_qty, 10);
        // 4 * 1 / 3 = 1.3333, stored as 1.33.
        EXPECT_EQ(po_variance_receipt_scale("PO1", LINE, 1, 3), 1);  // rounded to the line's decimals
        EXPECT_DOUBLE_EQ(+entries("PO1")[2].receipt_qty, 1.33);
        EXPECT_EQ(po_variance_receipt_scale("PO1", LINE, 5, 0), 0);  // old 0 scales nothing
        EXPECT_DOUBLE_EQ(+entries("PO1")[2].receipt_qty, 1.33);

        // A matched invoice after the receipt does not hide it.
        poinvd_row inv{};
        field_pad(inv.invoice_no, sizeof inv.invoice_no, "INV1");
        field_pad(inv.line_no, sizeof inv.line_no, "   1");
        // The 14 characters are the order in 10 and the line in 4, the same form as line_key gives
        // the receipt functions.
        std::memcpy(inv.order_no, line_key("PO1").data(), 14);
        inv.qty_invoiced = 4;
        inv.foreign_price = 21;
        poinvh_row invh{};
        field_set(invh.invoice_date, "10/03/24");
        invh.exchange_rate = 5;
        ASSERT_EQ(po_variance_invoice_add(inv, invh), 1);
        EXPECT_EQ(summary("PO1"), "ORD1 REC2 REC3 INV4");
        // Nothing is left of the 1.33, so REC3 is erased although INV4 comes after it. The next
        // call does the same to REC2, and the third finds no receipt and gives 0.
        EXPECT_EQ(po_variance_receipt_add("PO1", LINE, 0, 1.33), 1);
        EXPECT_EQ(summary("PO1"), "ORD1 REC2 INV4");
        EXPECT_EQ(po_variance_receipt_add("PO1", LINE, 0, 10), 1);
        EXPECT_EQ(po_variance_receipt_add("PO1", LINE, 0, 10), 0);
        EXPECT_EQ(summary("PO1"), "ORD1 INV4");
        // Sequences only grow.
        ASSERT_EQ(receive("PO1", "G00003", 10, 5), 1);
        // Two entries are left, yet the new one gets 5, one past the highest sequence and not one
        // past the count. A gap left by an erased receipt is not filled.
        EXPECT_EQ(summary("PO1"), "ORD1 INV4 REC5");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, AReceiptHeldByAnotherProcessIsLeftAsItIs) {
    // The entries are written before the lock is taken, so that the receipt with sequence 2 exists
    // for the other process to hold.
    ASSERT_EQ(in_process([] {
                  po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
                  ASSERT_EQ(receive("PO1", "G00001", 10, 5), 1);
              }).status,
              0);
    with_row_locked("po/povhst.m", po_variance_key("PO1", LINE, 2), [] {
        // -1 stands for a held entry and is not the same as 0, which means there was nothing to
        // scale. errcode is looked at right after the call, before another access can change it.
        EXPECT_EQ(po_variance_receipt_scale("PO1", LINE, 0, 10), -1);
        EXPECT_EQ(errcode, LOCKED);
        EXPECT_EQ(po_variance_line_delete(line_key("PO1").c_str()), 0);
    });
    // The order entry was not locked, but it is still there: one held entry keeps the whole line
    // from being deleted.
    EXPECT_EQ(summary("PO1"), "ORD1 REC2");
    EXPECT_DOUBLE_EQ(+entries("PO1")[1].receipt_qty, 10);
}

TEST_F(PoVariance, ScalingALineWithoutEntriesIsReported) {
    const auto r = in_process(
        [] {
            po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
            EXPECT_EQ(po_variance_receipt_scale("PO2", LINE, 0, 10), 0);
            EXPECT_EQ(summary("PO1"), "ORD1");
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The key in the message is PO1's, the one entry in the table, not PO2's. The search for PO2
    // ended at an entry of another line, which has to be recognised by its key and left as it is.
    EXPECT_NE(r.transcript.find("POPUP receipt_error (\"PO1          1   1\")"), std::string::npos) << r.transcript;
}

TEST_F(PoVariance, InvoiceEntriesAreAddedUpdatedAndRemoved) {
    const auto r = in_process([] {
        poinvd_row inv{};
        field_pad(inv.invoice_no, sizeof inv.invoice_no, "INV1");
        field_pad(inv.line_no, sizeof inv.line_no, "   1");
        std::memcpy(inv.order_no, line_key("PO1").data(), 14);
        inv.qty_invoiced = 10;
        inv.foreign_price = 22;
        poinvh_row invh{};
        field_set(invh.invoice_date, "10/03/24");
        invh.exchange_rate = 5;
        // Without an order entry nothing is written.
        EXPECT_EQ(po_variance_invoice_add(inv, invh), 1);
        EXPECT_EQ(summary("PO1"), "");

        po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr);
        ASSERT_EQ(receive("PO1", "G00001", 10, 5), 1);
        ASSERT_EQ(po_variance_invoice_add(inv, invh), 1);
        povhst_row entry = entries("PO1")[2];
        EXPECT_EQ(type_of(entry), "INV");
        EXPECT_EQ(field_text(entry.invoice_number), "INV1");
        EXPECT_EQ(field_text(entry.invoice_line), "   1");
        EXPECT_DOUBLE_EQ(+entry.invoice_qty, 10);
        EXPECT_DOUBLE_EQ(+entry.invoice_cost, 22);
        EXPECT_DOUBLE_EQ(+entry.invoice_rate, 5);
        EXPECT_EQ(+entry.entry_date, datchk("10/03/24"));

        inv.qty_invoiced = 8;
        invh.exchange_rate = 5.5;
        // The entry is found by the invoice and its line, so these must be the same as when it was
        // added; quantity and rate are then replaced in the same row.
        ASSERT_EQ(po_variance_invoice_update(inv, invh), 1);
        entry = entries("PO1")[2];
        EXPECT_DOUBLE_EQ(+entry.invoice_qty, 8);
        EXPECT_DOUBLE_EQ(+entry.invoice_rate, 5.5);

        // The receipt entry that names the invoice is blanked, the invoice
        // entry erased.
        povhst_row rec = entries("PO1")[1];
        // In this test no call puts the invoice on the receipt entry, so it is written there by
        // hand to give the removal something to blank.
        field_set(rec.invoice_number, "INV1");
        field_set(rec.invoice_line, "   1");
        rec.invoice_qty = 8;
        char key[RECORD_KEY_MAX] = {};
        std::memcpy(key, rec.order_number, POVHST_KEY_LEN);
        povhst_row held{};
        // The rewrite goes to the row just read on the same slot, so the read must come first and
        // the unlock last. The old contents land in held, so the changed rec is not overwritten.
        ASSERT_TRUE(FileRead(459, 2, 'D', 1, key, 1, &held, 0));
        ASSERT_TRUE(FileRewrite(459, 2, &rec));
        FileUnlock(459, 2);
        ASSERT_EQ(po_variance_invoice_remove(inv), 1);
        EXPECT_EQ(summary("PO1"), "ORD1 REC2");
        rec = entries("PO1")[1];
        EXPECT_EQ(field_text(rec.invoice_number), "");
        EXPECT_EQ(field_text(rec.invoice_line), "");
        EXPECT_DOUBLE_EQ(+rec.invoice_qty, 0);
        // Only the invoice part is blanked; the receipt's own quantity must survive the removal.
        EXPECT_DOUBLE_EQ(+rec.receipt_qty, 10);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, TheVarianceOfAnEntryByKindAndBasis) {
    struct variance_case {
        const char* currency;
        const char* op;
        double order_rate;
        double second_rate;  // receipt or invoice rate
        int kind;
        int basis;
        int local_only;
        double result;
        double local;
    };
    // With order cost 20, compare cost 4 and 10 received, rates 4 and 5: receipt price (20/4 - 4)
    // * 10 = 10, exchange (20/5 - 20/4) * 10 = -10. Invoice price is (22/4 - 4) * 10 = 15, at the
    // order's rate and the received quantity; quantity is (12 - 10) * 22/5 = 8.8. With "*" the
    // rates multiply: 20 * 0.25 is again 5. Rounding comes last: (20/3 - 4) * 10 = 26.67, where
    // rounding the unit cost first would give 26.70.
    const std::vector<variance_case> cases = {
        {"USD", "/", 4, 5, PO_VAR_PRICE, PO_VAR_RECEIPT, 1, 10, 10},
        {"USD", "/", 4, 5, PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, -10, -10},
        {"USD", "/", 4, 5, PO_VAR_PRICE, PO_VAR_RECEIPT, 0, 50, 10},      // in the order currency
        {"USD", "/", 4, 5, PO_VAR_AT_COST, PO_VAR_RECEIPT, 1, 40, 40},
        {"USD", "*", 0.25, 0.2, PO_VAR_PRICE, PO_VAR_RECEIPT, 1, 10, 10},
        {"USD", "*", 0.25, 0.2, PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, -10, -10},
        {"", "/", 4, 5, PO_VAR_PRICE, PO_VAR_RECEIPT, 1, 160, 160},       // local: rates of 1
        {"", "/", 4, 5, PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, 0, 0},
        {"USD", "/", 4, 0, PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, 150, 150}, // a rate of 0 counts as 1
        {"USD", "/", 0, 0, PO_VAR_PRICE, PO_VAR_RECEIPT, 1, 160, 160},
        {"USD", "/", 4, 5, PO_VAR_PRICE, PO_VAR_INVOICE, 1, 15, 15},
        {"USD", "/", 4, 5, PO_VAR_QUANTITY, PO_VAR_INVOICE, 1, 8.8, 8.8},
        {"USD", "/", 3, 5, PO_VAR_PRICE, PO_VAR_RECEIPT, 1, 26.67, 26.67},
    };
    const auto r = in_process([&] {
        for (const auto& c : cases) {
            povhst_row row{};
            field_set(row.currency, c.currency);
            field_set(row.rate_operator, c.op);
            field_set(row.cost_decimals, "2");
            row.order_cost = 20;
            row.order_rate = c.order_rate;
            row.compare_cost = 4;
            row.receipt_qty = 10;
            row.receipt_rate = c.second_rate;
            row.invoice_rate = c.second_rate;
            row.invoice_cost = 22;
            row.invoice_qty = 12;
            double local = -99;
            // With local_only 0 the result is in the order's currency, 10 * 5 = 50 at the receipt
            // rate, while local still receives 10.
            const double result = po_variance_post(c.kind, c.basis, c.local_only, &row, &local);
            const std::string what = std::string(c.currency) + c.op + " kind " + std::to_string(c.kind) +
                                     " basis " + std::to_string(c.basis) + " rates " +
                                     std::to_string(c.order_rate) + "/" + std::to_string(c.second_rate);
            EXPECT_DOUBLE_EQ(result, c.result) << what;
            EXPECT_DOUBLE_EQ(local, c.local) << what;
            const double stored[] = {row.receipt_price_var, row.receipt_exch_var, row.invoice_price_var,
                                     row.invoice_exch_var, row.invoice_qty_var};
            // Turns basis and kind into a place in stored[]. This needs price 0 and exchange 1 as
            // kinds, receipt 0 and invoice 1 as bases, and the array in that order. PO_VAR_AT_COST
            // gets -1, which matches no place, because it is stored nowhere.
            const int slot = c.kind == PO_VAR_AT_COST ? -1
                             : c.kind == PO_VAR_QUANTITY ? 4
                                                         : c.basis * 2 + c.kind;
            // The row keeps the local amount even when the result is in the order's currency, and
            // the four other fields must stay 0.
            for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(stored[i], i == slot ? c.local : 0) << what << " field " << i;
        }
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, DeletingALineErasesItsEntriesOnly) {
    const auto r = in_process([] {
        for (const char* line : {"   1", "   2"})
            po_variance_order_add(order_line("PO1", line), order_header("PO1"), 2, 4.0, nullptr);
        po_variance_order_add(order_line("PO2", LINE), order_header("PO2"), 2, 4.0, nullptr);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(receive("PO1", "G00001", 10, 5), 1);
        EXPECT_EQ(po_variance_line_delete(line_key("PO1").c_str()), 1);
        EXPECT_EQ(summary("PO1"), "");
        EXPECT_EQ(summary("PO1", "   2"), "ORD1");
        EXPECT_EQ(summary("PO2"), "ORD1");
        // A line without entries gives 0, not 1; the other line, holding just its order entry,
        // gives 2.
        EXPECT_EQ(po_variance_next_seq(line_key("PO1").c_str()), 0);
        EXPECT_EQ(po_variance_next_seq(line_key("PO1", "   2").c_str()), 2);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(PoVariance, TwoProcessesAppendingToOneLineBothKeepTheirEntries) {
    ASSERT_EQ(in_process([] { po_variance_order_add(order_line("PO1", LINE), order_header("PO1"), 2, 4.0, nullptr); })
                  .status,
              0);
    constexpr int each = 15;
    // An open database connection must not be shared across fork, so the parent closes its own
    // first. Each child opens one for itself, and the parent opens again after both have ended.
    dbi_shutdown();
    std::vector<pid_t> pids;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            int written = 0;
            for (int i = 0; i < each; ++i) written += receive("PO1", p ? "B00001" : "A00001", 1, 5);
            dbi_shutdown();
            // The exit status carries the outcome, because a failed check inside the child would
            // not be counted in the parent. _exit skips the exit handlers and buffers inherited
            // from the parent.
            _exit(written == each ? 0 : 1);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    const auto rows = entries("PO1");
    // One order entry and 2 * 15 receipts make 31. The sequences must run from 1 to 31 without a
    // gap, so neither process took a number the other had used.
    ASSERT_EQ(rows.size(), 1u + 2 * each);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(seq_of(rows[i]), static_cast<int>(i + 1));
}

TEST_F(PoVariance, TheBrowseShowsTheReceiptsOfTheRangeAndGivesTheChosenOne) {
    ASSERT_EQ(in_process([] {
                  for (const char* order : {"PO1", "PO2"}) {
                      po_variance_order_add(order_line(order, LINE), order_header(order), 2, 4.0, nullptr);
                      // The digit of the order picks the receipt number: PO1 gets G00001 and PO2
                      // gets G00002, so the transcript shows whose receipts are listed.
                      ASSERT_EQ(receive(order, order[2] == '1' ? "G00001" : "G00002", 10, 5), 1);
                  }
                  po_variance_order_add(order_line("PO1", "   2"), order_header("PO1"), 2, 4.0, nullptr);
                  pohead_row h = order_header("PO1");
                  double qty = 2.5, cost = 20, rate = 5;
                  ASSERT_EQ(po_variance_receipt_record(h, line_key("PO1", "   2").c_str(), "G00003000001", "06/03/24",
                                                       &qty, nullptr, &cost, &rate, nullptr),
                            1);
              }).status,
              0);
    struct browse_case {
        const char* order;
        const char* line;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    };
    // A blank line widens the range to the whole order, a blank order to all of them. The first
    // case also makes sure that order entries are not listed; the 2.5 received shows as "2.50".
    const std::vector<browse_case> cases = {
        {"PO1", LINE, {"G00001"}, {"G00002", "G00003", "ORD"}},
        {"PO1", "", {"G00001", "G00003", "2.50"}, {"G00002"}},
        {"", "", {"G00001", "G00002", "G00003", "05/03/24", "06/03/24"}, {}},
    };
    for (const auto& c : cases) {
        const auto r = in_process(
            [&c] {
                povhst_row chosen{};
                // F9 ends the browse with 9 and fills chosen with the selected entry. F1 further
                // down gives 0 and leaves it empty.
                EXPECT_EQ(po_variance_browse(c.order, c.line, "", "", &chosen), 9);
                EXPECT_EQ(type_of(chosen), "REC");
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
        for (const char* s : c.shown) EXPECT_NE(r.transcript.find(s), std::string::npos) << s << "\n" << r.transcript;
        for (const char* s : c.hidden) EXPECT_EQ(r.transcript.find(s), std::string::npos) << s << "\n" << r.transcript;
    }
    // Leaving with F1 gives nothing.
    const auto r = in_process(
        [] {
            povhst_row chosen{};
            EXPECT_EQ(po_variance_browse("PO1", "", "W1", "P100", &chosen), 0);
            EXPECT_EQ(type_of(chosen), "");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST(PoMaskFill, TextGoesIntoTheQuestionMarksOfTheFirstSegment) {
    const struct {
        const char* mask;
        const char* text;
        const char* expected;
    } cases[] = {
        {"4??\?-??", "ABC", "4BC?-??"},
        {"????", "A B", "A?B?"},
        {"?\?-??", "ABCDE", "AB-??"},
        {"", "AB", ""},
        {"??", "", "??"},
    };
    for (const auto& c : cases) {
        // The masks in the table are literals, so the function gets a writable copy.
        char mask[32];
        std::snprintf(mask, sizeof mask, "%s", c.mask);
        EXPECT_STREQ(po_mask_fill(mask, c.text), c.expected) << c.mask << " " << c.text;
    }
}

}  // namespace

namespace {

using namespace common_test;

// The extension of the entry with key (rate groups).
povhst_ext ext_of(const povhst_row& row) {
    char key[RECORD_KEY_MAX] = {};
    std::memcpy(key, row.order_number, POVHST_KEY_LEN);
    povhst_row base{};
    povhst_ext ext{};
    // The columns are marked again before each extended read or rewrite, also between the two
    // further down.
    FXMarkColumns(459, 919);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After
    // a failed read the caller would normally get the zeroed extension.
    EXPECT_TRUE(FileReadx(459, 1, -1, 'D', 1, key, 0, &base, &ext, 0, 0, POVHST_EXT_SIZE));
    return ext;
}

// A blank cross operator with a cross rate of 0 describes a direct rate, without a second currency
// in between.
po_rate_group group(double rate, const char* op) {
    po_rate_group g{};
    g.rate = rate;
    g.op[0] = op[0];
    g.cross_op[0] = ' ';
    return g;
}

TEST_F(PoVariance, WithRateRecordsTheEntriesKeepRateGroupsAndTheVarianceUsesThem) {
    set_projects({"DA0659", "DA0512"});
    const auto r = in_process([] {
        // An order in the local currency: groups of rate 1.
        po_variance_order_add(order_line("PL", LINE), order_header("PL", "", 1), 2, 4.0, nullptr);
        const povhst_ext local_ext = ext_of(entries("PL")[0]);
        EXPECT_DOUBLE_EQ(local_ext.order.rate, 1);
        EXPECT_EQ(local_ext.order.op[0], '*');
        EXPECT_DOUBLE_EQ(local_ext.header.rate, 1);

        // A euro order: the header group from the order's rate record, the
        // order group from today's rate; the product groups of the line.
        ASSERT_EQ(curr_convert_with_rates("GBP", "EUR", 1.1, "/", 0, " ", "15/03/24", "", 0, 0), 0);
        std::vector<char> line_ext(309, 0);
        // The product groups lie in the line extension from byte 83, 11 bytes each, so the sixth
        // starts at 83 + 5 * 11 = 138. The zeroed rest leaves the other groups empty.
        std::snprintf(line_ext.data() + 83, 11, "%s", "GRP-A");
        std::snprintf(line_ext.data() + 83 + 5 * 11, 11, "%s", "GRP-F");
        po_variance_order_add(order_line("PE", LINE), order_header("PE", "EUR", 1.1), 2, 4.0, line_ext.data());
        const povhst_row ord = entries("PE")[0];
        EXPECT_EQ(field_text(ord.product_group_1), "GRP-A");
        EXPECT_EQ(field_text(ord.product_group_6), "GRP-F");
        const povhst_ext euro = ext_of(ord);
        EXPECT_DOUBLE_EQ(euro.header.rate, 1.1);
        EXPECT_EQ(euro.header.op[0], '/');
        // The group keeps rate and operator as they are on file, 3 with "*"; the plain order rate
        // would be inverted to 0.333333 with "/".
        EXPECT_DOUBLE_EQ(euro.order.rate, 3);  // the purchase rate of the pound against the euro
        EXPECT_EQ(euro.order.op[0], '*');

        // The receipt's rate record becomes its receipt group.
        ASSERT_EQ(curr_convert_with_rates("GBP", "EUR", 5, "/", 0, " ", "15/03/24", "", 0, 0), 0);
        // Takes a copy of the record left by the conversion just made, so it has to follow that
        // call before any other conversion.
        const rate_record receipt_rate = curr_last_rate();
        double qty = 10, cost = 20, rate = -1;
        ASSERT_EQ(po_variance_receipt_record(order_header("PE", "EUR", 1.1), line_key("PE").c_str(), "G00001000001",
                                             "15/03/24", &qty, nullptr, &cost, &rate, &receipt_rate),
                  1);
        povhst_row rec = entries("PE")[1];
        povhst_ext rec_ext = ext_of(rec);
        EXPECT_DOUBLE_EQ(rec_ext.receipt.rate, 5);
        po_rate_group found{};
        double found_rate = 0;
        int ord_exists = 0;
        EXPECT_EQ(po_variance_receipt_rate("G00001", line_key("PE").c_str(), &found_rate, &ord_exists, &found), -1);
        EXPECT_DOUBLE_EQ(+found.rate, 5);
        EXPECT_EQ(found.op[0], '/');

        // With an order group of 4 "/" and the receipt group of 5 "/" the
        // variances are those of the plain rates.
        rec_ext.order = group(4, "/");
        char key[RECORD_KEY_MAX] = {};
        std::memcpy(key, rec.order_number, POVHST_KEY_LEN);
        povhst_row held{};
        povhst_ext held_ext{};
        FXMarkColumns(459, 919);
        ASSERT_TRUE(FileReadx(459, 2, -1, 'D', 1, key, 1, &held, &held_ext, 0, 0, POVHST_EXT_SIZE));
        FXMarkColumns(459, 919);
        // po_variance_post is given the row alone and gets the groups from the stored extension,
        // so the new order group must be written to the table; changing rec_ext in memory would
        // have no effect.
        ASSERT_TRUE(FileRewritex(459, 2, -1, &held, &rec_ext, key, 0, POVHST_EXT_SIZE));
        FileUnlock(459, 2);
        rec.compare_cost = 4;
        double local = 0;
        EXPECT_DOUBLE_EQ(po_variance_post(PO_VAR_PRICE, PO_VAR_RECEIPT, 1, &rec, &local), 10);
        EXPECT_DOUBLE_EQ(po_variance_post(PO_VAR_EXCHANGE, PO_VAR_RECEIPT, 1, &rec, &local), -10);
        EXPECT_DOUBLE_EQ(+rec.receipt_exch_var, -10);
        // The local 10 turned into the order's currency with the receipt group: 10 * 5 = 50.
        EXPECT_DOUBLE_EQ(po_variance_post(PO_VAR_PRICE, PO_VAR_RECEIPT, 0, &rec, &local), 50);
        EXPECT_DOUBLE_EQ(local, 10);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The projects are shared by the whole run, so they are cleared again for tests that expect
    // plain rates.
    set_projects({});
}

}  // namespace
