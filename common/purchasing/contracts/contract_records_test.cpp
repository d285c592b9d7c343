// The line records of contracts on the temporary company: writing with the
// index, numbering, deleting with renumbering of index rows, order links
// and nominal coding, and the line values.
#include "common/purchasing/contracts/contract_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_orders.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "tables/purchase_orders.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/change_faults.h"
#include "records/access/record_access.h"
#include "records/testing/second_company.h"
#include "tables/po_line_coding.h"

namespace {

using namespace common_test;
using namespace contract_test;

// The initialiser runs before any test body does, and that call is what counts: the tests do not
// read the pointer. They share the one company, so a test has to clear or set what it relies on.
TempCompanyEnvironment* const company = temp_company();

// The line tests start from the same state: no contracts but an empty K1, contract mode on and two
// decimals. They add lines through put_line, call one record service, and compare the tables as
// index_rows and line_rows read them back.
class ContractLines : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        // Mode, decimals and running total are program-wide and not part of the company, so
        // clearing the tables does not reset them. With the mode off no index rows would be kept
        // and the index comparisons would fail.
        contract_mode_set(true);
        contract_decimals_set(2, 2);
        put_header("K1", 0, 0);
    }
};

// Gives the index rows of one contract as "product@line", for example "P1@0001", in the order of
// key 2. A negative status ends the loop just as the end of the table does, so a failed read shows
// up as a shorter list.
std::vector<std::string> index_rows(const char* contract) {
    std::vector<std::string> out;
    const int h = FileOpen(POSCHDDM_FILE, 3);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", contract);
    // The contract is copied before the first read because ARead gets key as a writable buffer;
    // the comparison in the loop must not depend on what the reads leave there.
    const std::string want(key, 10);
    contract_line_index row{};
    int s = ARead(h, DBI_EQUAL, key, 2, 0, &row, sizeof row);
    // The key holds only the contract, so an exact match is not expected. After MISSING the next
    // row is the first one above that key, which belongs to this contract if it has rows at all.
    if (s == MISSING) s = ARead(h, DBI_NEXT, key, 2, 0, &row, sizeof row);
    for (; s >= 0; s = ARead(h, DBI_NEXT, key, 2, 0, &row, sizeof row)) {
        // The walk does not stop by itself at the end of a contract: the following row may be the
        // first of the next one.
        if (std::memcmp(row.contract_ref, want.data(), 10) != 0) break;
        // The product starts after two leading characters of item_key and is padded to 20. The
        // line number is four characters without a NUL, so its length must be given.
        out.push_back(std::string(rtrim(std::string_view(row.item_key + 2, 20))) + "@" +
                      std::string(row.line_number, 4));
    }
    return out;
}

// The same walk over the lines themselves by key 1. The schedule date is part of that key but not
// of the result, and a line without a product comes out as "@0002". Comparing this list with
// index_rows shows whether lines and index still agree.
std::vector<std::string> line_rows(const char* contract) {
    std::vector<std::string> out;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%-10.10s", contract);
    const std::string want(key, 10);
    contract_line row{};
    int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (s == MISSING) s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
    for (; s >= 0; s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row)) {
        if (std::memcmp(row.contract, want.data(), 10) != 0) break;
        out.push_back(std::string(rtrim(field_text(row.product))) + "@" + std::string(row.line_number, 4));
    }
    return out;
}

// Stores a link directly, without contract_actuals_update, so no header or line values change. The
// rest of the row stays zero.
void put_link(const char* contract, const char* line, const char* order, const char* order_line) {
    contract_po_link l{};
    char text[30];
    std::snprintf(text, sizeof text, "%-10.10s%-4.4s%-10.10s%-4.4s", contract, line, order, order_line);
    // The row begins with contract (10), line (4), order (10) and order line (4), together 28
    // characters, for example "K1        0002PO2       0001". The NUL of the text is not copied.
    std::memcpy(&l, text, 28);
    put_row(path_of(POCONPO_FILE, "poconpo.m").c_str(), l);
}

TEST_F(ContractLines, DeletingLineTwoOfFiveMovesTheRestDownWithIndexLinksAndCoding) {
    const char* products[] = {"P1", "P2", "P3", "P4", "P5"};
    // Each line is worth 10 x 5 = 50, which the running total below depends on.
    for (int i = 0; i < 5; ++i) put_line("K1", {i + 1, 'P', products[i], 10, 5});
    put_link("K1", "0002", "PO2", "0001");
    put_link("K1", "0004", "PO4", "0001");
    ASSERT_EQ(ponl_code_add('S', contract_line_key("K1", nullptr, 4).c_str(), "", "ACC4", 40, 0, 2), -1);
    // Set outright to the five lines' 5 x 50, whatever earlier tests left. Deleting one line must
    // take off its 50 and leave 200.
    contract_total_set(250);

    ASSERT_TRUE(contract_line_delete(contract_line_key("K1", nullptr, 2).c_str()));

    EXPECT_EQ(line_rows("K1"), (std::vector<std::string>{"P1@0001", "P3@0002", "P4@0003", "P5@0004"}));
    EXPECT_EQ(index_rows("K1"), (std::vector<std::string>{"P1@0001", "P3@0002", "P4@0003", "P5@0004"}));
    contract_po_link link{};
    char key[RECORD_KEY_MAX + 1] = "K1        0003";
    // The shared handle may stand anywhere after another test: the link of
    // line 3 is read from where its key stands.
    const int links = FileOpen(POCONPO_FILE, 3);
    ARead(links, DBI_EQUAL, key, 1, 0, nullptr, 0);
    EXPECT_GE(ARead(links, DBI_NEXT, key, 1, 0, &link, sizeof link), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&link), 24), "K1        0003PO4       ");
    // The link of the deleted line must go with it. If it stayed, it would now belong to P3, which
    // has taken number 2 and never had an order.
    char gone[30] = "K1        0002PO2       0001";
    EXPECT_EQ(ARead(FileOpen(POCONPO_FILE, 3), DBI_EQUAL, gone, 1, 0, &link, sizeof link), MISSING);
    EXPECT_EQ(std::string(ponl_line_account(contract_line_key("K1", nullptr, 3).c_str(), 'S')).substr(0, 4), "ACC4");
    // Number 4 is now P5, which had no coding. ACC4 must have been moved, not copied, or P5 would
    // inherit it.
    EXPECT_EQ(std::string(rtrim(ponl_line_account(contract_line_key("K1", nullptr, 4).c_str(), 'S'))), "");
    EXPECT_DOUBLE_EQ(contract_total(), 200);
}

TEST_F(ContractLines, DeletingTheLastLineRenumbersNothing) {
    put_line("K1", {1, 'P', "P1", 1, 1});
    put_line("K1", {2, 'P', "P2", 1, 1});
    ASSERT_TRUE(contract_line_delete(contract_line_key("K1", nullptr, 2).c_str()));
    EXPECT_EQ(line_rows("K1"), (std::vector<std::string>{"P1@0001"}));
    EXPECT_EQ(index_rows("K1"), (std::vector<std::string>{"P1@0001"}));
}

TEST_F(ContractLines, NextNumberFollowsTheLastLineOfTheContract) {
    const int h = FileOpen(POSCHEDD_FILE, 1);
    EXPECT_EQ(contract_line_next_number(h, "K1", "000000"), 1);
    for (int i = 1; i <= 7; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 1, 1});
    put_line("K2", {1, 'P', "X", 1, 1});
    // The line of K2 stands directly behind those of K1 in key order. It must not be taken for the
    // last line of K1, whose number 7 gives 8.
    EXPECT_EQ(contract_line_next_number(h, "K1", "000000"), 8);
    // K0 has no lines and sorts before K1, so the nearest row belongs to another contract. The
    // answer must still be 1.
    EXPECT_EQ(contract_line_next_number(h, "K0", "000000"), 1);
}

TEST_F(ContractLines, RewritingALineMovesItsIndexRow) {
    put_line("K1", {1, 'P', "OLD", 1, 1});
    const int h = FileOpen(POSCHEDD_FILE, 1);
    contract_line l{};
    contract_line_terms t{};
    ASSERT_TRUE(contract_line_read(h, contract_line_key("K1", nullptr, 1).c_str(), &l, &t));
    EXPECT_EQ(t.complete[0], 'N');
    field_set(l.product, "NEW");
    // The slot is writable and holds the 20 characters of the key and a NUL. Filled in, it makes
    // the call a rewrite of that line.
    char slot[CONTRACT_LINE_KEY + 1];
    std::snprintf(slot, sizeof slot, "%s", contract_line_key("K1", nullptr, 1).c_str());
    EXPECT_GE(contract_line_write(h, slot, l, t), 0);
    EXPECT_EQ(index_rows("K1"), (std::vector<std::string>{"NEW@0001"}));
}

// A line whose index row cannot follow it (the old row's erase, the new
// row's write) fails as its own write would: its caller then drops it.
TEST_F(ContractLines, AnIndexRowThatCannotBeChangedFailsTheLine) {
    // A new line makes one change to the index, the write of its row. A rewrite with another
    // product makes two, first the erase and then the write, so nth 1 and 2 pick out each step.
    const struct {
        const char* name;
        bool existing;  // a rewrite of line 1, else a new line 2
        int nth;        // the failing change of the index table
    } cases[] = {{"new line", false, 1}, {"old row erased", true, 1}, {"new row written", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh tables, because a failed call may leave the line or its
        // index half changed.
        clear_contracts();
        put_header("K1", 0, 0);
        put_line("K1", {1, 'P', "OLD", 1, 1});
        const int h = FileOpen(POSCHEDD_FILE, 1);
        contract_line l{};
        contract_line_terms t{};
        ASSERT_TRUE(contract_line_read(h, contract_line_key("K1", nullptr, 1).c_str(), &l, &t));
        field_set(l.product, "NEW");
        char slot[CONTRACT_LINE_KEY + 1] = {};
        if (c.existing)
            std::snprintf(slot, sizeof slot, "%s", contract_line_key("K1", nullptr, 1).c_str());
        else
            std::memcpy(l.line_number, "0002", 4);
        // Held by the catalogue (as when the table is audited), so that the
        // file's fault switch sees the index's changes.
        FileAssociate(POSCHDDM_FILE, 2, FileOpen(POSCHDDM_FILE, 2), 1);
        // Set only after the header and line are stored and read, so the count begins with the
        // changes contract_line_write makes itself.
        FileFailChange(POSCHDDM_FILE, c.nth, DBI_ERROR);
        EXPECT_EQ(contract_line_write(h, slot, l, t), DBI_ERROR);
        EXPECT_EQ(errcode, DBI_ERROR);
        // The switch must be off before the next case clears and refills the same tables.
        FileFailChangesClear();
    }
}

// Needs no fixture: the values are worked out from rows in memory, with the decimals and total set
// here. Line a gives 5 x 10 = 50, line b 2.5 x 4 = 10 less 10 percent = 9, together 59.
TEST(ContractLineValues, TotalPriceDecimalsAndText) {
    contract_decimals_set(2, 2);
    contract_line a{};
    a.price = 5;
    a.max_qty = 10;
    contract_line b{};
    b.price = 2.5;
    b.max_qty = 4;
    b.discount = 10;
    contract_total_set(0);
    contract_total_add(contract_line_value(a));
    contract_total_add(contract_line_value(b));
    EXPECT_DOUBLE_EQ(contract_total(), 59.00);

    // Two decimals are set. Multiplying by 12 leaves one and by 1000 none, while a factor of 0.5
    // or a division by 12 keeps both.
    struct {
        char op;
        double factor;
        int decimals;
    } cases[] = {{'*', 12, 1}, {'*', 0.5, 2}, {'/', 12, 2}, {'*', 1000, 0}};
    for (const auto& c : cases) {
        contract_line l{};
        l.unit_operator[0] = c.op;
        l.unit_factor = c.factor;
        l.price = 1;
        EXPECT_EQ(contract_price_decimals(l), c.decimals) << c.op << c.factor;
    }
    contract_line none{};
    // A price of -1 stands for no fixed price, so the text is empty and not "-1.00".
    none.price = -1;
    EXPECT_EQ(contract_price_text(none), "");
    a.unit_factor = 1;
    // The text is padded to 20 characters, so only its beginning is compared.
    EXPECT_EQ(contract_price_text(a).substr(0, 4), "5.00");
}

}  // namespace

namespace entry_tests {

using namespace common_test;
using namespace contract_test;

// Like the line fixture but without a header, since these tests need headers of their own and some
// check that one is absent.
class ContractEntryServices : public ::testing::Test {
protected:
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        contract_mode_set(true);
        contract_decimals_set(2, 2);
    }
};

TEST_F(ContractEntryServices, HeaderChecks) {
    // The rows sit on the limits: an expiry date of today still passes, and a value of 501 is
    // refused against a ceiling of 500. A ceiling of 0 means there is none, so an action value of
    // 600 passes beside it.
    struct {
        const char* name;
        long expiry;
        double max_value, action, value;
        const char* message;
    } cases[] = {
        {"expiry today", today(), 0, 0, 0, ""},
        {"expiry yesterday", today() - 1, 0, 0, 0, "invalid_expiry"},
        {"ceiling below its action value", 0, 500, 600, 0, "invalid_value"},
        {"no ceiling with an action value", 0, 0, 600, 0, ""},
        {"ceiling below the value ordered", 0, 500, 0, 501, "invalid_value"},
        {"negative action value", 0, 0, -1, 0, "invalid_value_action"},
    };
    for (const auto& c : cases) {
        contract_header h{};
        contract_header_terms t{};
        contract_terms_init(t);
        h.kind = 'A';
        h.suspended = 'N';
        h.expiry_date = static_cast<int32_t>(c.expiry);
        h.max_value = c.max_value;
        h.max_value_action = c.action;
        h.value = c.value;
        // The contract is not suspended, so the reason has no meaning. The check changes the terms
        // it is given: when it passes, the reason must come back blank.
        field_set(t.suspended_reason, "DAMAGED");
        const char* field = nullptr;
        EXPECT_EQ(posched_header_check(h, t, false, false, &field), c.message) << c.name;
        if (!c.message[0]) {
            EXPECT_EQ(std::string(rtrim(field_text(t.suspended_reason))), "") << c.name;
        }
    }
}

TEST_F(ContractEntryServices, DeletingTakesLinesIndexLinksAndHeaderTogether) {
    put_header("K1", 0, 0);
    put_line("K1", {1, 'P', "P1", 1, 1});
    put_line("K1", {2, 'C', "", 0, 0});
    put_header("K2", 0, 0);
    // K2 has a line with the same product and number as K1, so a deletion that went by either
    // alone would show in the last check.
    put_line("K2", {1, 'P', "P1", 1, 1});
    contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, 1);
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
    ASSERT_TRUE(posched_delete(h));
    EXPECT_EQ(contract_header_read(3, "K1", 0, h, t), MISSING);
    EXPECT_TRUE(line_rows("K1").empty());
    EXPECT_TRUE(index_rows("K1").empty());
    contract_po_link link{};
    EXPECT_FALSE(contract_link_of_order_line("PO1       0001", link));
    EXPECT_EQ(line_rows("K2"), (std::vector<std::string>{"P1@0001"}));
}

// Walks one contract through the conditions in turn: without value it may go at once; with value
// it must be complete, and then its linked order line must have status 'C' as well.
TEST_F(ContractEntryServices, AContractWithValueGoesOnlyWhenCompleteAndItsOrdersAreDone) {
    put_header("K1", 0, 0);
    put_line("K1", {1, 'P', "P1", 0, 1});
    contract_header h{};
    contract_header_terms t{};
    contract_header_read(3, "K1", 0, h, t);
    EXPECT_TRUE(contract_deletable(h, t));
    contract_actuals_update("K1", "0001", "PO1       0001", 0, 1, 10);
    // The update changes the stored contract, not these copies, so they are read again. The
    // complete flag is set afterwards, and only in memory, because this read would overwrite it.
    contract_header_read(3, "K1", 0, h, t);
    t.complete[0] = 'N';
    EXPECT_FALSE(contract_deletable(h, t));
    t.complete[0] = 'Y';
    podet_row po{};
    std::memcpy(po.order_no, "PO1       0001", 14);
    po.status[0] = ' ';
    put_row(path_of(47, "podet.m").c_str(), po);
    EXPECT_FALSE(contract_deletable(h, t));
    po.status[0] = 'C';
    put_row(path_of(47, "podet.m").c_str(), po);
    EXPECT_TRUE(contract_deletable(h, t));
}

// A blank number steps through the headers from the last one shown; a
// second company opened in the same program steps through its own from
// its first, not on from where the first company's stepping stood.
TEST_F(ContractEntryServices, ASecondCompanyOpenedStepsFromItsFirstContract) {
    // The numbers are chosen so that K5 of the first company lies between K3 and K7 of the second.
    // Stepping on from K5 would show K7, while a fresh start shows K3.
    open_second_company("pc2");
    set_projects({"DA0534"}, "pc2");
    clear_contracts();
    put_header("K3", 0, 0);
    put_header("K7", 0, 0);
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    see_projects();
    put_header("K5", 0, 0);
    // The enquiry of a number not on file, then a blank number and F9.
    const std::string step = "ENTER\n=\nF9\nF1\n";
    // The keys are given twice because the function opens the entry program twice, once for each
    // company, within one process. Only so could a position kept in memory pass from the first run
    // to the second.
    const child_result r = in_process(
        [] {
            posched_entry("E", "C", "NONE", "");
            // A failing ASSERT leaves only this function, not the test; the checks on the
            // transcript still run.
            ASSERT_EQ(db_company_open("pc2"), 0) << dbi_errmsg();
            see_projects();
            posched_entry("E", "C", "NONE", "");
            // Goes back to the first company, which the tests that follow expect to be open.
            ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
        },
        step + step);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Each run begins with the number not on file.
    const size_t second = r.transcript.find("POPUP record_missing", r.transcript.find("POPUP record_missing") + 1);
    // Without a second pop-up the transcript cannot be split between the two runs, and the
    // searches below would say nothing.
    ASSERT_NE(second, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.substr(0, second).find("schedule = \"K5\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("schedule = \"K3\"", second), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("schedule = \"K7\"", second), std::string::npos) << r.transcript;
}

TEST_F(ContractEntryServices, CopyRefusalsAndTheFreshCopy) {
    put_header("K1", 0, 250);
    {
        // Makes K1 a contract of buyer ann that is complete and printed, so that the copy's own
        // flags can be told from the source's.
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, "K1", 0, h, t);
        field_set(h.buyer, "ann");
        t.complete[0] = 'Y';
        t.print_status[0] = 'Y';
        contract_header_rewrite(3, h, t);
    }
    put_header("K2", 0, 0);
    // Each refused row breaks one condition. The last two differ only in the user: bob is refused
    // and ann, the buyer of K1, is not. The check writes nothing, so K9 is still free for the copy
    // below.
    struct {
        const char* source;
        const char* target;
        const char* user;
        const char* message;
    } cases[] = {
        {"K1", "K1", "ann", "no_copy_self"}, {"", "K9", "ann", "contract_blank"},
        {"K1", "", "ann", "to_contract_blank"}, {"K1", "K2", "ann", "to_contract_exists"},
        {"K8", "K9", "ann", "contract_not_found"}, {"K1", "K9", "bob", "not_owner"},
        {"K1", "K9", "ann", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(contract_copy_check(c.source, c.target, c.user), c.message) << c.message;
    // The line copy belongs to the line entry: a double records the call.
    static std::string copied;
    posched_line_services lines{};
    lines.lines_copy = [](const char* source, const char* target) {
        copied = std::string(source) + ">" + target;
        return 0;
    };
    posched_set_line_services(lines);
    ASSERT_TRUE(contract_copy_write("K1", "K9"));
    // The services are program-wide, so the double is taken out again before later tests can reach
    // it.
    posched_set_line_services({});
    EXPECT_EQ(copied, "K1>K9");
    contract_header h{};
    contract_header_terms t{};
    ASSERT_GE(contract_header_read(3, "K9", 0, h, t), 0);
    // The copy starts afresh: value 0, neither complete nor printed, and created today, although
    // K1 was stored with both flags at 'Y'.
    EXPECT_DOUBLE_EQ(h.value, 0);
    EXPECT_EQ(t.complete[0], 'N');
    EXPECT_EQ(t.print_status[0], 'N');
    EXPECT_EQ(static_cast<long>(h.create_date), static_cast<long>(today()));
}

}  // namespace entry_tests
