// Call-offs of purchase schedules on the temporary company: the limits of
// schedule lines, schedules and blanket dates, the actioned totals, the
// value rules and the copy of blanket dates, and the index keys.
#include "purchasing/schedule_action/schedule_action.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "purchasing/schedule_action/schedule_req_lines.h"
#include "purchasing/schedule_action/schedule_action_test_rows.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "records/catalogue/catalogue.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "records/access/extension_engine.h"
#include "tables/common_browses.h"
#include "tables/po_line_coding.h"
#include "tables/extensions_purchasing.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/narrative.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/units.h"
#include "tables/prices.h"
#include "tables/purchasing_order_locations.h"
#include "tables/stock.h"
#include "tables/vat.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"

namespace {

using namespace common_test;
using namespace contract_test;

// The temporary company whose tables and keys the tests here work on. The usual path of a test is
// to write keys and rows, run the screen code through in_process with a script of key presses,
// then judge it by the transcript and by the rows read back from the tables. Keys and rows live in
// the company's files and not in the test, so a test has to set, clear or put back whatever its
// result depends on.
TempCompanyEnvironment* const company = temp_company();

// Plain, case-sensitive substring match over a whole transcript. The text looked for must carry
// its own context, so the tests search for "POPUP qty_max_limit" and not for the bare name, which
// could also turn up in a form or a message. An empty part matches everything.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A schedule of kind 'C' with 1000 as its maximum and 300 as the most one call-off may be worth.
// The rest is zero, so nothing is actioned yet; the blanket test turns the same header into kind
// 'B'. The number is padded with blanks because that is how schedule keys are stored.
contract_header schedule_s1() {
    contract_header h{};
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", "S1");
    h.kind = 'C';
    h.max_value = 1000;
    h.max_value_action = 300;
    return h;
}

// Limits of 0 mean that the line has no limit. The price of 50 is not what the limit check values
// a call-off at: the case of 4 at 100 is refused for its value of 400, while 4 at this price would
// be 200 and would pass. The value comes from the requisition line.
contract_line line_of(double max_qty, double action_qty, double actioned = 0) {
    contract_line l{};
    l.max_qty = max_qty;
    l.max_qty_action = action_qty;
    l.quantity = actioned;
    l.price = 50;
    return l;
}

// A call-off as the limit check sees it: the quantity, the same quantity in stock units, and the
// value already multiplied out. For 4 at 50 total_fcost is 200, and that total is compared with
// the schedule's limits and added to its actioned value.
poreqd_row req_line(double qty, double price) {
    poreqd_row r{};
    r.quantity = qty;
    r.stock_quantity = qty;
    r.total_fcost = qty * price;
    return r;
}

// Runs the limit check once for each row of the table, with rows built afresh, so nothing actioned
// in one case is carried to the next. A refusal is recognised by two things together: the result 0
// and the pop-up that names the limit.
TEST(ScheduleLimits, QuantityAndValueLimitsOfOneCallOff) {
    // Each refused case breaks one limit and keeps within the others. 5 is above the 4 of one
    // call-off; 8 actioned and 3 more make 11, above 10; 4 at 100 is 400, above 300; 900 actioned
    // and 200 more make 1100, above 1000. The second case stands exactly on its quantity limit of
    // 4 and passes, so a limit is the highest value allowed and not the first one refused.
    struct {
        double max_qty, action_qty, actioned, qty, price, schedule_max, schedule_action, actioned_value;
        const char* refusal;
    } cases[] = {
        {10, 4, 0, 5, 50, 1000, 300, 0, "qty_action_limit"},
        {10, 4, 0, 4, 50, 1000, 300, 0, nullptr},
        {10, 0, 8, 3, 50, 1000, 300, 0, "qty_max_limit"},
        {0, 0, 50, 1000, 0.1, 0, 0, 0, nullptr},  // 0 is no limit
        {10, 4, 0, 4, 100, 1000, 300, 0, "value_action_limit"},
        {10, 4, 0, 4, 50, 1000, 300, 900, "value_max_limit"},
    };
    for (const auto& c : cases) {
        // With POACTVAL unset no running total is kept across call-offs, so the 300 is measured
        // against this one requisition line. With REQ the value of earlier cases could count as
        // well.
        set_key("POACTVAL", nullptr);
        const child_result r = in_process([&] {
            setapp("pq", "schedule_action", 10);
            contract_header s = schedule_s1();
            s.max_value = c.schedule_max;
            s.max_value_action = c.schedule_action;
            s.value = c.actioned_value;
            const contract_line l = line_of(c.max_qty, c.action_qty, c.actioned);
            // The third argument is the blanket date, null here because a schedule of kind 'C'
            // carries its value limits on the header. The script holds an ENTER only for the cases
            // that should raise a pop-up, since a case that passes has nothing to answer.
            EXPECT_EQ(posched_limits_check(req_line(c.qty, c.price), &s, nullptr, &l), c.refusal ? 0 : 1)
                << "qty " << c.qty << " price " << c.price;
        }, c.refusal ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.refusal) EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.refusal)) << r.transcript;
        else EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    }
}

// Follows two call-offs of one requisition under POACTVAL "REQ". The first is checked and then
// added, which must count it once: 4 on the line, 200 on the schedule, 200 in the running total.
// The second is only checked, and must fail because of what the first left behind.
TEST(ScheduleLimits, ActionedTotalsAndTheRunningActionValue) {
    set_key("POACTVAL", "REQ");
    const child_result r = in_process([] {
        setapp("pq", "schedule_action", 10);
        // The running total belongs to no row passed in, so building fresh rows does not clear it.
        // It has to be set to 0 before the first call-off of a requisition.
        posched_action_total_set(0);
        contract_header s = schedule_s1();
        contract_line l = line_of(10, 4);
        const poreqd_row first = req_line(4, 50);
        ASSERT_EQ(posched_limits_check(first, &s, nullptr, &l), 1);
        posched_actioned_add(first, &s, nullptr, &l);
        EXPECT_DOUBLE_EQ(l.quantity, 4);
        EXPECT_DOUBLE_EQ(s.value, 200);
        EXPECT_DOUBLE_EQ(posched_action_total(), 200);
        // A second line passes the action value with the first.
        contract_line other = line_of(0, 0);
        // 3 at 50 is 150, below the 300 of one call-off, and 200 + 150 = 350 is below the
        // schedule's maximum of 1000. The line has no quantity limits either. What refuses it is
        // the running total: 200 from the first line and 150 from this one pass 300.
        EXPECT_EQ(posched_limits_check(req_line(3, 50), &s, nullptr, &other), 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP value_action_limit")) << r.transcript;

    set_key("POACTVAL", nullptr);
    const child_result off = in_process([] {
        posched_action_total_set(0);
        contract_header s = schedule_s1();
        // Date and line may both be null when a call-off is added: the schedule's value still
        // grows by 200. Without REQ the running total stays at 0, so the 300 then applies line by
        // line and not to the requisition as a whole.
        posched_actioned_add(req_line(4, 50), &s, nullptr, nullptr);
        EXPECT_DOUBLE_EQ(posched_action_total(), 0) << "only REQ keeps the running total";
        EXPECT_DOUBLE_EQ(s.value, 200);
    });
    EXPECT_EQ(off.status, 0) << off.transcript;
}

// For kind 'B' the value limits come from the date and not from the header. 4 at 50 is 200: the
// header's 300 would allow it, the date's 150 does not. 2 at 50 is 100 and passes, after which the
// date holds 100 and the header still 0. Growing both would count the call-off twice over.
TEST(ScheduleLimits, ABlanketCallOffGrowsOnlyItsDate) {
    const child_result r = in_process([] {
        setapp("pq", "schedule_action", 10);
        contract_header s = schedule_s1();
        s.kind = 'B';
        blanket_date_line d{};
        d.max_value = 500;
        d.max_value_action = 150;
        EXPECT_EQ(posched_limits_check(req_line(4, 50), &s, &d, nullptr), 0);
        const poreqd_row ok = req_line(2, 50);
        EXPECT_EQ(posched_limits_check(ok, &s, &d, nullptr), 1);
        posched_actioned_add(ok, &s, &d, nullptr);
        EXPECT_DOUBLE_EQ(d.value, 100);
        EXPECT_DOUBLE_EQ(s.value, 0);
    }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP value_action_limit")) << r.transcript;
}

TEST(ScheduleDates, TheValueRulesOfADate) {
    // An empty string means that the date is accepted. A maximum of 0 is no limit, so an action
    // value of 500 may stand beside it; with a maximum of 100 an action value of 150 is too high.
    // The maximum may not be negative or fall below what is already actioned, as 100 does under
    // 120. A negative action value has a refusal of its own. The last case has all three equal at
    // 100, which is allowed.
    struct {
        double max, action, value;
        const char* refusal;
    } cases[] = {
        {0, 500, 0, ""},
        {100, 150, 0, "invalid_value"},
        {-1, 0, 0, "invalid_value"},
        {100, 50, 120, "invalid_value"},
        {100, -5, 0, "invalid_value_action"},
        {100, 100, 100, ""},
    };
    for (const auto& c : cases) {
        blanket_date_line row{};
        row.max_value = c.max;
        row.max_value_action = c.action;
        row.value = c.value;
        EXPECT_STREQ(posched_date_line_refusal(row), c.refusal) << c.max << "/" << c.action << "/" << c.value;
    }
}

// Starts a test with no contracts and an empty table of blanket dates. The tests turn on whether a
// date is free or taken, so a date left over from an earlier one would change which branch is
// reached.
class ScheduleDateLines : public ::testing::Test {
protected:
    void SetUp() override {
        clear_contracts();
        clear_table(path_of(POSCHEDB_FILE, "poschedb.m").c_str());
    }
};

// Writes a blanket date straight to its table, past the rules the screen applies, so a test can
// start from a date in whatever state it needs. A value above 0 is what makes the date an actioned
// one, whose limits are then fixed and which cannot be deleted.
blanket_date_line put_date(const char* schedule, long day, double max, double action, double value) {
    blanket_date_line row{};
    const std::string key = posched_date_key(schedule, day);
    // The key is the leading part of the record, so one copy of BLANKET_DATE_KEY bytes fills the
    // key fields together. The bytes are copied without a terminator; this works only while those
    // fields stay first in the row and in the order of the key.
    std::memcpy(&row, key.data(), BLANKET_DATE_KEY);
    row.max_value = max;
    row.max_value_action = action;
    row.value = value;
    put_row(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), row);
    return row;
}

// Sends three edits through the check of a date line, which also stores what it accepts. The first
// two are refused with a pop-up each, which is why the script holds two ENTERs. The third returns
// 1 and must then be found in the table.
TEST_F(ScheduleDateLines, AnActionedDateKeepsItsLimitsAndANewDateMustBeFree) {
    put_date("B1", today(), 1000, 100, 20);
    const child_result r = in_process([] {
        setapp("pq", "schedule_dates", 10);
        contract_header s{};
        std::snprintf(s.schedule, sizeof s.schedule, "%-10.10s", "B1");
        s.kind = 'B';
        const int handle = FileOpen(POSCHEDB_FILE, 1);
        char entry[BLANKET_DATE_ENTRY] = {};
        // The entry holds the key of the line being edited, and this tells an amendment from a new
        // line: filled, it is the stored date; empty, as in fresh below, the date typed is to be
        // added. The date has 20 actioned, so raising its maximum from 1000 to 2000 is refused.
        std::snprintf(entry, sizeof entry, "%s", posched_date_key("B1", today()).c_str());
        date_line_texts t{};
        std::snprintf(t.max_value, sizeof t.max_value, "2000");
        std::snprintf(t.max_value_action, sizeof t.max_value_action, "100");
        blanket_date_line row{};
        EXPECT_EQ(posched_date_line_check(handle, s, entry, t, true, 2, row), 0);
        // A new line on a date already there.
        char fresh[BLANKET_DATE_ENTRY] = {};
        // The entry is empty but today already has a row for B1, so the line is refused as a
        // duplicate. Taking it would put a second row on the same key, or overwrite a date that
        // has value actioned.
        std::snprintf(t.date, sizeof t.date, "%s", datconv(today()).c_str());
        EXPECT_EQ(posched_date_line_check(handle, s, fresh, t, true, 2, row), 0);
        // A new date is written with no value actioned.
        std::snprintf(t.date, sizeof t.date, "%s", datconv(today() + 10).c_str());
        std::snprintf(t.max_value, sizeof t.max_value, "0");
        std::snprintf(t.max_value_action, sizeof t.max_value_action, "500");
        // A maximum of 0 is no limit, so the action value of 500 is accepted beside it. The call
        // also fills fresh with the key of the new row, so the same screen line counts as an
        // existing date from then on.
        EXPECT_EQ(posched_date_line_check(handle, s, fresh, t, true, 2, row), 1);
        EXPECT_EQ(std::string(fresh), posched_date_key("B1", today() + 10));
        blanket_date_line stored{};
        ASSERT_TRUE(posched_date_line_find(handle, s, today() + 10, stored));
        EXPECT_DOUBLE_EQ(stored.max_value_action, 500);
        EXPECT_DOUBLE_EQ(stored.value, 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_amend")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP date_exists")) << r.transcript;
}

// The target date is tested before the browse is offered: the run gets no keys at all, returns 0
// and shows no BROWSE. The clerk is thus not asked to choose a source for a copy that could not be
// stored.
TEST_F(ScheduleDateLines, CopyingOntoADateThatIsTakenCopiesNothing) {
    put_date("B1", today(), 1000, 100, 20);
    put_date("B1", today() + 5, 1000, 100, 0);
    const child_result r = in_process([] {
        const int handle = FileOpen(POSCHEDB_FILE, 1);
        EXPECT_EQ(posched_date_lines_copy("B1", datconv(today() + 5).c_str(), handle), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "BROWSE")) << "no browse is offered for a taken date: " << r.transcript;
}

// The date chosen in the browse comes to the free date with its lines, their
// coding and nothing actioned; the date it came from is as it was.
TEST_F(ScheduleDateLines, ADateIsCopiedWithItsLinesAndNothingActioned) {
    put_date("B1", today() + 10, 1000, 100, 40);
    char date6[24];
    // Inside a key a date is a number of six digits with leading zeros. It is part of the line
    // key, so lines of two dates of one schedule can both be number 1 and still have different
    // keys.
    std::snprintf(date6, sizeof date6, "%6.6ld", today() + 10);
    const std::string from = contract_line_key("B1", date6, 1);
    {
        contract_line l{};
        contract_line_terms lt{};
        contract_line_x_init(lt);
        std::memcpy(&l, from.data(), CONTRACT_LINE_KEY);
        l.line_type[0] = 'S';
        std::memcpy(l.warehouse, "  ", 2);
        field_set(l.product, "FIT");
        l.max_qty = 10;
        l.quantity = 3;
        l.price = 50;
        char slot[CONTRACT_LINE_KEY + 1] = {};
        // An empty slot makes this a new line, stored under the key held in the row. Tests that
        // change an existing line pass its key in the slot instead.
        contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt);
        ponlcode_row code{};
        // A coding record is found by the kind of document and the key of its line: 'S' for a
        // schedule line, 'O' for an order line, 'R' for a requisition line. A copied line has a
        // new key, so its coding has to be copied to that key as well or the new line would have
        // none.
        ponl_key('S', from.c_str(), 0, code.coding_key);
        field_set(code.account, "5000");
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), code);
    }
    const child_result r = in_process([] {
        setapp("pq", "schedule_dates", 10);
        const int handle = FileOpen(POSCHEDB_FILE, 1);
        // F9 takes the date under the cursor in the browse. B1 has one date, today + 10, so that
        // is the source, and the free date today + 5 is the target named in the call.
        EXPECT_EQ(posched_date_lines_copy("B1", datconv(today() + 5).c_str(), handle), 1);
    }, "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    blanket_date_line copied{};
    const int dates = dbi_open(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today() + 5).c_str());
    // Read from the table after the run, so the checks see what was stored and not what the screen
    // had in memory. A negative result means that no row was read; the ASSERT stops the test
    // there, as the comparisons below would otherwise run on a zeroed row.
    ASSERT_GE(dbi_read(dates, DBI_EQUAL, key, 1, 0, &copied, sizeof copied), 0) << r.transcript;
    blanket_date_line source{};
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today() + 10).c_str());
    ASSERT_GE(dbi_read(dates, DBI_EQUAL, key, 1, 0, &source, sizeof source), 0);
    dbi_close(dates, 0);
    EXPECT_DOUBLE_EQ(copied.max_value, 1000);
    EXPECT_DOUBLE_EQ(copied.max_value_action, 100);
    EXPECT_DOUBLE_EQ(copied.value, 0) << "a copied date has nothing actioned";
    EXPECT_DOUBLE_EQ(source.value, 40);
    std::snprintf(date6, sizeof date6, "%6.6ld", today() + 5);
    const std::string to = contract_line_key("B1", date6, 1);
    const int lines = dbi_open(path_of(POSCHEDD_FILE, "poschedd.m").c_str(), 0, 0, 0);
    contract_line line{};
    std::snprintf(key, sizeof key, "%s", to.c_str());
    ASSERT_GE(dbi_read(lines, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0);
    EXPECT_EQ(std::string(rtrim(field_text(line.product))), "FIT");
    EXPECT_DOUBLE_EQ(line.max_qty, 10);
    EXPECT_DOUBLE_EQ(line.quantity, 0) << "the copied line has nothing actioned";
    std::snprintf(key, sizeof key, "%s", from.c_str());
    // The source line must still show its 3 actioned. The copy sets the quantity of the new line
    // to 0, and doing that in the source row, or moving the row and not copying it, would lose
    // what was called off.
    ASSERT_GE(dbi_read(lines, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0);
    EXPECT_DOUBLE_EQ(line.quantity, 3);
    dbi_close(lines, 0);
    ponlcode_row code{};
    // The copied line keeps its line number 1 and changes only its date, so its coding is looked
    // for under the target key. The coding table was emptied before the one source record was put,
    // so a record found here can only have come from the copy.
    ponl_key('S', to.c_str(), 0, key);
    const int codes = dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0);
    ASSERT_GE(dbi_read(codes, DBI_EQUAL, key, 1, 0, &code, sizeof code), 0) << "the coding comes with the line";
    dbi_close(codes, 0);
    EXPECT_EQ(std::string(rtrim(field_text(code.account))), "5000");
}

TEST(ScheduleCommentLines, OnlyDescriptionTypesCarryText) {
    // Text is accepted with the types "d " and "dr" and refused with "P " and with a blank type.
    // An empty block is valid whatever stands in its type, as the fourth case shows, so a product
    // line without comments is not held up.
    struct {
        const char* type;
        const char* text;
        int valid;
    } cases[] = {{"P ", "Deliver to gate 2", 0}, {"d ", "Deliver to gate 2", 1}, {"dr", "x", 1},
                 {"P ", "", 1}, {"  ", "x", 0}};
    for (const auto& c : cases) {
        posched_comment_block block;
        std::snprintf(block.type, sizeof block.type, "%s", c.type);
        // The text goes into the fourth row of the block and leaves the first three empty. A check
        // that looked at the first row alone would take the block for an empty one.
        std::snprintf(block.text[3], sizeof block.text[3], "%s", c.text);
        EXPECT_EQ(posched_req_comment_check(block), c.valid) << "'" << c.type << "' with '" << c.text << "'";
    }
}

// The index key is 37 characters long: warehouse in 2, product padded to 20, schedule padded to
// 10, the 'P' and a line number of four digits. The last 15 of them are also the detail key, so an
// index entry leads back to its schedule line.
TEST(ScheduleIndexKeys, TheKeysOfTheLineIndex) {
    contract_line l{};
    const std::string key = contract_line_key("S1", nullptr, 7);
    std::memcpy(&l, key.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'P';
    std::memcpy(l.warehouse, "01", 2);
    field_set(l.product, "SHIRT");
    char key1[38];
    poschddm_line_key(key1, l);
    EXPECT_EQ(std::string(key1), "01SHIRT               S1        P0007");
    EXPECT_STREQ(posched_detail_key(l), "S1        P0007");
    char rebuilt[38];
    // The buffer is filled with dots so that blanks written by the split differ from bytes it left
    // alone. Its result starts at 22, after the warehouse and the product, and is compared by
    // length because nothing here promises a terminator.
    std::memset(rebuilt, '.', sizeof rebuilt);
    posched_key3_split("S1        P0007", rebuilt);
    EXPECT_EQ(std::string(rebuilt + 22, 15), "S1        P0007");
}

// The date-line screen of a blanket schedule with a full first page (12
// dates, the rows of the form) in each mode.
class ScheduleDateScreen : public ScheduleDateLines {
protected:
    void SetUp() override {
        ScheduleDateLines::SetUp();
        // Row 1 is today with 20 actioned; the other eleven dates have nothing actioned. The tests
        // can thus compare a restricted date with a free one by moving one row down.
        for (int i = 0; i < 12; ++i) put_date("B1", today() + i, 1000, 100, i == 0 ? 20 : 0);
    }
};

// Opens the date-line screen of B1 in one of three modes: enquiry, action, or maintenance when
// both flags are false. The script has to end with a key that leaves the screen, which is F1 in
// the tests here. Header and terms are built inside the run, so each call starts from the same
// schedule.
child_result date_screen(bool enquiry, bool action, const char* script) {
    return in_process(
        [=] {
            setapp("pq", "schedule_entry", 10);
            contract_header s{};
            contract_header_terms t{};
            std::snprintf(s.schedule, sizeof s.schedule, "%-10.10s", "B1");
            s.kind = 'B';
            s.suspended = 'N';
            posched_date_lines("sched_dates", s, enquiry, action, "CLERK", 0, t, "");
        },
        script);
}

TEST_F(ScheduleDateScreen, ANextPageWithoutDatesOpensOnlyInMaintenance) {
    // Maintenance: the first free row is on the next page.
    const child_result maintenance = date_screen(false, false, "F6\nF7\nF1\n");
    EXPECT_EQ(maintenance.status, 0) << maintenance.transcript;
    const size_t second = maintenance.transcript.find("page_number = \"Page 2\"");
    ASSERT_NE(second, std::string::npos) << maintenance.transcript;
    EXPECT_FALSE(has(maintenance.transcript, "BELL")) << maintenance.transcript;
    // F7 brings the first page back with its first date.
    const std::string back = maintenance.transcript.substr(second);
    EXPECT_TRUE(has(back, "page_number = \"Page 1\"")) << back;
    EXPECT_TRUE(has(back, "READ sched_dates.max_value[1] = \"1000\"")) << back;
    for (const bool action : {false, true}) {
        // The first pass is enquiry and the second is action. Neither can add a date, so an empty
        // page has no use there and F6 rings the bell on page 1. In maintenance the same key opens
        // page 2, because its rows are where the thirteenth date is typed.
        const child_result shown = date_screen(!action, action, "F6\nF1\n");
        EXPECT_EQ(shown.status, 0) << shown.transcript;
        EXPECT_TRUE(has(shown.transcript, "BELL")) << shown.transcript;
        EXPECT_FALSE(has(shown.transcript, "Page 2")) << shown.transcript;
        EXPECT_TRUE(has(shown.transcript, "MENU at 1")) << "the choice offers the dates: " << shown.transcript;
    }
}

TEST_F(ScheduleDateScreen, AnActionedDateIsNeitherAmendedNorDeleted) {
    // The first date has value actioned: its maximum may not change, and it
    // may not go.
    const child_result r = date_screen(false, false, "TAB\n=5000\nF9\nENTER\nF5\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_amend")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP cannot_delete_act")) << r.transcript;
    blanket_date_line stored{};
    const int handle = dbi_open(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today()).c_str());
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &stored, sizeof stored), 0);
    dbi_close(handle, 0);
    EXPECT_DOUBLE_EQ(stored.max_value, 1000);
}

TEST_F(ScheduleDateScreen, DatesAreDeletedInMaintenanceOnly) {
    // The bell has to follow directly on F5 in the transcript. That ties the refusal to this key;
    // a bell rung for something else would not match.
    const child_result r = date_screen(true, false, "F5\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "KEY F5\nBELL")) << "F5 is not offered in enquiry: " << r.transcript;
    // A date never actioned goes with F5 in maintenance.
    const child_result gone = date_screen(false, false, "F11\nF5\nF9\nF1\n");
    EXPECT_EQ(gone.status, 0) << gone.transcript;
    blanket_date_line row{};
    const int handle = dbi_open(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today() + 1).c_str());
    EXPECT_LT(dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << gone.transcript;
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today()).c_str());
    EXPECT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    dbi_close(handle, 0);
}

// What the line entry of one date was handed (the test double of the
// schedule line entry).
std::string lines_entry_seen;
// Stands in for the line entry and notes how it was called: the form, the schedule without its
// padding, the six-digit date, and "shown" or "kept" for the enquiry flag. It returns 1 at once,
// so the date screen goes on as if the clerk had left the lines.
int lines_entry_double(const char* form, contract_header& schedule, bool enquiry, const char* date6, const char*,
                       contract_header_terms&) {
    lines_entry_seen = std::string(form) + " " + std::string(rtrim(field_text(schedule.schedule))) + " " + date6 +
                       (enquiry ? " shown" : " kept");
    // The file is opened for appending, so two calls leave two lines in the order they came. For
    // the same reason the test has to remove the file first, or calls of an earlier run would be
    // compared too.
    FILE* f = std::fopen((temp_company()->root() / "lines_seen").c_str(), "a");
    std::fprintf(f, "LINES %s\n", lines_entry_seen.c_str());
    std::fclose(f);
    return 1;
}

TEST_F(ScheduleDateScreen, TheLinesOfADateGoToTheLineEntry) {
    // An actioned date's lines are only shown; another date's are kept.
    std::remove((temp_company()->root() / "lines_seen").c_str());
    const child_result r = in_process(
        [] {
            // The double has to be in place before the date screen opens, so this test makes its
            // own run and does not use date_screen. The first F9 opens the lines of today, the
            // second those of the next date. The screen is in maintenance both times; today is
            // passed as enquiry because it has 20 actioned, so "shown" is decided by the date and
            // not by the mode.
            posched_set_date_lines_entry(lines_entry_double);
            setapp("pq", "schedule_entry", 10);
            contract_header s{};
            contract_header_terms t{};
            std::snprintf(s.schedule, sizeof s.schedule, "%-10.10s", "B1");
            s.kind = 'B';
            posched_date_lines("sched_dates", s, false, false, "CLERK", 0, t, "");
        },
        "F9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    char first[24], second[24];
    std::snprintf(first, sizeof first, "%6.6ld", today());
    std::snprintf(second, sizeof second, "%6.6ld", today() + 1);
    const std::string seen = slurp(temp_company()->root() / "lines_seen");
    EXPECT_EQ(seen, std::string("LINES sched_lines B1 ") + first + " shown\nLINES sched_lines B1 " + second + " kept\n")
        << r.transcript;
}

// Opens the product menu and leaves it with F1. The result 0 means that nothing was chosen, and
// the warehouse and product passed in must then be unchanged, since the caller goes on using them.
// The buffers are one character longer than the 2 and 20 the fields hold.
TEST(RequisitionLineBrowses, TheMenuOffersFourEntriesWithoutLongDescriptions) {
    set_key("ST_INSTAL", "YES");
    const child_result r = in_process(
        [] {
            setapp("pq", "requisition_entry", 10);
            char warehouse[3] = "01", product[21] = "SHIRT";
            EXPECT_EQ(poreq_product_choose(warehouse, product), 0);
            EXPECT_STREQ(warehouse, "01") << "escape leaves the fields as they were";
            EXPECT_STREQ(product, "SHIRT");
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* entry : {"Stock by product", "Stock by alpha code", "Services", "Standard comments"})
        EXPECT_TRUE(has(r.transcript, entry)) << entry << ": " << r.transcript;
    EXPECT_FALSE(has(r.transcript, "long description")) << r.transcript;
    set_key("ST_INSTAL", nullptr);
}

// ---------------------------------------------------------------- the action end to end

namespace action_test {

using namespace ::action_test;

// The full path of a call-off: 4 at 50 is taken from the only line of S1, the requisition is
// written, passes to status 5 and its order is raised. The result must agree in every place that
// holds it: 200 on the schedule and on the requisition, 4 on the schedule line, and the order's
// number on the requisition.
TEST_F(ScheduleAction, ACallOffThatReachesFiveRaisesItsOrder) {
    set_key("POSKIPAUTH", "YES");
    // The status the requisition is to jump to. With 5 the order is raised in the same action; the
    // test of the quantity limit sets 0 with the same POSKIPAUTH, and its requisition stops at 4
    // without an order.
    set_key("POJUMPAUTH", "5");
    set_key("POCOMMST", "FINAL");
    const child_result r = action((std::string(ALL_LINES_4) + "F9\n").c_str());
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The order is written without a key to press: the key line says so.
    EXPECT_TRUE(has(r.transcript, "KEYS \"Creating the purchase order of requisition 000101\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP creating_order")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Requisition 000101 created")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Purchase order 000042 created")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition);
    EXPECT_EQ(s.header.current_status, '5');
    // Six characters are compared because the field is longer than the number and is filled up
    // with blanks.
    EXPECT_EQ(std::string(s.header.purchase_order, 6), "000042");
    EXPECT_EQ(s.header.commit_year[0], ' ') << "a blank commit year is stored as a blank";
    EXPECT_EQ(std::string(s.header.requisitioner, 5), "CLERK");
    EXPECT_EQ(s.lines, 1);
    EXPECT_TRUE(s.order);
    EXPECT_DOUBLE_EQ(s.schedule_value, 200);
    EXPECT_DOUBLE_EQ(s.header.total_cost, 200) << "the requisition's total is its line's value";
    EXPECT_DOUBLE_EQ(s.line_actioned, 4);
}

// Under budget control a call-off over what is left of its account's
// budget shows the exceeded budget and the clerk commits it (WARN): the
// call-off's writes are not held while he reads the page, and the
// requisition goes on to status 5 with its order.
TEST_F(ScheduleAction, AnExceededBudgetIsAskedWithNothingHeldForWriting) {
    budget_exceeded_by_the_call_off();
    const std::string check = (company->root() / "budget_idle_check.txt").string();
    // The file is removed first because the test ends by expecting it to be empty. Text left from
    // an earlier run would look like a write held during this one.
    std::remove(check.c_str());
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const child_result r = action((std::string(ALL_LINES_4) + "F9\nENTER\n").c_str());
    // The variable and the budget control are put back before the first check. A failing ASSERT
    // leaves the test at once, and the tests after it would then run under budget control.
    unsetenv("VESTRA_IDLE_CHECK");
    budget_control_off();
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM exceeded_budgets")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Requisition 000101 created")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition) << r.transcript;
    EXPECT_EQ(s.header.current_status, '5');
    EXPECT_TRUE(s.order);
    EXPECT_EQ(s.lines, 1);
    EXPECT_DOUBLE_EQ(s.schedule_value, 200);
    EXPECT_DOUBLE_EQ(s.line_actioned, 4);
    EXPECT_EQ(slurp(check), "") << "the budget page was shown with the call-off's writes held";
}

TEST_F(ScheduleAction, AQuantityAboveTheCallOffLimitIsAskedAgain) {
    set_key("POSKIPAUTH", "YES");
    set_key("POJUMPAUTH", "0");
    // The first four F9s pass the forms that come before the quantity. 5 is above the 4 allowed in
    // one call-off, so F9 brings the pop-up and ENTER returns to the quantity form, where 4 is
    // accepted. The line must end at 4: the refused 5 may not have been counted.
    const child_result r = action("F9\nF9\nF9\nF9\n=5\nF9\nENTER\n=4\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP qty_action_limit")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition);
    EXPECT_EQ(s.header.current_status, '4') << "a jump from 4 to 5 under POSKIPAUTH stops at 4";
    EXPECT_FALSE(s.order);
    // The field need not end in a terminator, so its length is bounded at 10 before the string is
    // built. Holding nothing but blanks is how a requisition shows that it has no order yet.
    EXPECT_TRUE(std::string(s.header.purchase_order, strnlen(s.header.purchase_order, 10)).find_first_not_of(' ') ==
                std::string::npos);
    EXPECT_DOUBLE_EQ(s.line_actioned, 4);
}

// The requisition number is taken before the lines are asked for. Leaving at the first line
// therefore writes no requisition and leaves the schedule's value at 0, but POLASTREQ has moved on
// to 000101. The numbers of stored requisitions may have gaps.
TEST_F(ScheduleAction, AllLinesAbandonedLeaveNoRequisitionAndUseTheNumber) {
    const child_result r = action("F9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(stored("000101", "000042").requisition);
    EXPECT_EQ(key_value("POLASTREQ"), "000101") << "the number taken is not given back";
    EXPECT_DOUBLE_EQ(stored("000101", "000042").schedule_value, 0);
}

TEST_F(ScheduleAction, EscapeFromAllChosenReturnsToTheHeader) {
    // F9 accepts the header and brings up the question about taking all the lines. The first F1
    // answers it by going back to the header, and the second leaves the action. With a second F9
    // in place of the first F1 the lines would be entered, as in the test before.
    const child_result r = action("F9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Take every line of schedule S1 in turn?")) << r.transcript;
    EXPECT_FALSE(stored("000101", "000042").requisition);
}

// The requisition, its lines, the order and the totals on the schedule are kept or dropped
// together. The order's coding cannot be written here, so the action fails at its last stage, when
// the requisition and the totals are already worked out. What was called off must then be 0 again,
// or the schedule would count goods that no order covers.
TEST_F(ScheduleAction, AnOrderThatCannotBeRaisedKeepsNothingOfTheCallOff) {
    set_key("POSKIPAUTH", "YES");
    set_key("POJUMPAUTH", "5");
    set_key("POCOMMST", "FINAL");
    set_key("NL_INSTAL", "YES");
    // The schedule line's coding comes with the requisition line, so that
    // the line is coded and the requisition can pass status 3.
    put_code(contract_line_key("S1", nullptr, 1).c_str(), 'S', "5000");
    // The order line's coding record is held by another clerk.
    put_code("000042       1", 'O', "OLD");
    char held[32];
    ponl_key('O', "000042       1", 0, held);
    // The lock lasts as long as the lambda runs, so the action meets it and the reads after it do
    // not. The several ENTERs answer the messages that follow from the failure.
    with_row_locked(path_of(PONL_FILE, "ponlcode.m").c_str(), held, [&] {
        const child_result r =
            action((std::string(ALL_LINES_4) + "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n").c_str());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Creating the purchase order of requisition 000101")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "order_created")) << r.transcript;
    });
    const stored_state s = stored("000101", "000042");
    EXPECT_FALSE(s.requisition);
    EXPECT_EQ(s.lines, 0);
    EXPECT_FALSE(s.order);
    EXPECT_DOUBLE_EQ(s.schedule_value, 0);
    EXPECT_DOUBLE_EQ(s.line_actioned, 0);
}

TEST_F(ScheduleAction, AScheduleAnotherClerkHoldsIsNotActioned) {
    // With no last number kept, the clerk types the number himself: the script starts with =Q1,
    // and Q1 is the requisition looked for at the end.
    set_key("POLASTREQ", nullptr);
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_header h{};
            contract_header_terms t{};
            FileOpen(POSCHED_FILE, 0);
            FXMarkColumns(POSCHED_FILE, -1);
            // The header is read before the lock is set, as the clerk's screen would have it
            // already. The pop-up must therefore come from the action taking the schedule again
            // for itself, not from this first read. The lock names the key padded to its ten
            // characters.
            ASSERT_GE(contract_header_read(0, "S1", 0, h, t), 0);
            with_row_locked(path_of(POSCHED_FILE, "posched.m").c_str(), "S1        ",
                            [&] { posched_action("CLERK", h, "", 0, t, ""); });
        },
        "=Q1\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP record_locked")) << r.transcript;
    EXPECT_FALSE(stored("Q1", "000042").requisition);
}

// Enters the action from the date screen and not from the schedule. The date line gives the date
// wanted and carries the limits and the total: 4 at 50 puts 200 on the date's value and leaves the
// header's value at 0.
TEST_F(ScheduleAction, ABlanketDateIsActionedFromItsDateLine) {
    // B1: a blanket schedule with today's date (maximum 1000, action 300)
    // and the service line of that date.
    put_header("B1", 0, 0);
    {
        contract_header h{};
        contract_header_terms t{};
        FXMarkColumns(POSCHED_FILE, -1);
        char key[RECORD_KEY_MAX + 1] = "B1        ";
        FileReadx(POSCHED_FILE, 3, -1, 'D', 1, key, 1, &h, &t, 0, sizeof h, sizeof t);
        // put_header is given no kind, so the stored schedule is read, changed to 'B' and written
        // back under the same key. The unlock comes last, so that channel 3 keeps no hold on the
        // schedule when the run starts.
        h.kind = 'B';
        FXMarkColumns(POSCHED_FILE, -1);
        FileRewritex(POSCHED_FILE, 3, -1, &h, &t, key, sizeof h, sizeof t);
        FileUnlock(POSCHED_FILE, 3);
    }
    clear_table(path_of(POSCHEDB_FILE, "poschedb.m").c_str());
    put_date("B1", today(), 1000, 300, 0);
    char date6[8];
    std::snprintf(date6, sizeof date6, "%6.6ld", today());
    contract_line l{};
    contract_line_terms lt{};
    // The terms that go with a line are initialised before a new line is written. The line and its
    // terms are two structures passed to one write, and both have to be ready.
    contract_line_x_init(lt);
    const std::string lk = contract_line_key("B1", date6, 1);
    std::memcpy(&l, lk.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'S';
    std::memcpy(l.warehouse, "  ", 2);
    field_set(l.product, "FIT");
    l.max_qty = 10;
    l.max_qty_action = 4;
    l.price = 50;
    // A factor of 1 with '*' makes one purchase unit one stock unit, so the 4 ordered is also 4 in
    // stock and the value stays 4 times 50.
    l.unit_factor = 1;
    l.unit_operator[0] = '*';
    l.unit_qty_decimals[0] = '0';
    char slot[CONTRACT_LINE_KEY + 1] = {};
    contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt);

    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_header h{};
            contract_header_terms t{};
            FileOpen(POSCHED_FILE, 0);
            FXMarkColumns(POSCHED_FILE, -1);
            ASSERT_GE(contract_header_read(0, "B1", 1, h, t), 0);
            posched_date_lines("sched_dates", h, false, true, "CLERK", 0, t, "");
            FileUnlock(POSCHED_FILE, 0);
        },
        std::string("F9\n") + ALL_LINES_4 + "ENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Requisition 000101 created")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition);
    EXPECT_EQ(s.header.buyer_date, today()) << "the date line's date is the date wanted";
    blanket_date_line date{};
    const int handle = dbi_open(path_of(POSCHEDB_FILE, "poschedb.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", posched_date_key("B1", today()).c_str());
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &date, sizeof date), 0);
    dbi_close(handle, 0);
    EXPECT_DOUBLE_EQ(date.value, 200);
    contract_header h{};
    const int schedules = dbi_open(path_of(POSCHED_FILE, "posched.m").c_str(), 0, 0, 0);
    std::snprintf(key, sizeof key, "%-10.10s", "B1");
    ASSERT_GE(dbi_read(schedules, DBI_EQUAL, key, 1, 0, &h, sizeof h), 0);
    dbi_close(schedules, 0);
    EXPECT_DOUBLE_EQ(h.value, 0) << "a blanket call-off grows only its date";
}

// The second line has limits of 0, so only the schedule's value limits apply to it. F8 opens the
// choice of lines, DOWN and SPACE mark the second, and 3 at 10 gives 30. The first line must stay
// at 0, and the requisition must have one line, not two.
TEST_F(ScheduleAction, OnlyTheChosenLinesAreCalledOff) {
    // A second line under S1; the clerk marks it alone.
    contract_line l{};
    contract_line_terms lt{};
    contract_line_x_init(lt);
    const std::string lk = contract_line_key("S1", nullptr, 2);
    std::memcpy(&l, lk.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'S';
    std::memcpy(l.warehouse, "  ", 2);
    field_set(l.product, "FIT");
    l.max_qty = 0;
    l.max_qty_action = 0;
    l.price = 10;
    l.unit_factor = 1;
    l.unit_operator[0] = '*';
    l.unit_qty_decimals[0] = '0';
    char slot[CONTRACT_LINE_KEY + 1] = {};
    contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt);
    const child_result r = action("F8\nDOWN\nSPACE\nF9\nF9\nF9\n=3\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition) << r.transcript;
    EXPECT_EQ(s.lines, 1);
    EXPECT_DOUBLE_EQ(s.line_actioned, 0) << "line 1 was not chosen";
    EXPECT_DOUBLE_EQ(s.schedule_value, 30);
    contract_line second{};
    const int handle = dbi_open(path_of(POSCHEDD_FILE, "poschedd.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", lk.c_str());
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &second, sizeof second), 0);
    dbi_close(handle, 0);
    EXPECT_DOUBLE_EQ(second.quantity, 3);
}

// Each case tabs to one header field, types a value it does not take and presses F9. ENTER answers
// the pop-up and F1 leaves, after which no requisition may exist. The number of TABs is the
// position of the field on the header, so it has to change when fields are added before it.
TEST_F(ScheduleAction, TheHeaderRefusesWhatItCannotStore) {
    struct {
        const char* mr_instal;
        int tabs;
        const char* typed;
        const char* refusal;
    } cases[] = {
        {nullptr, 4, "Q", "commit_year_invalid"},
        {"YES", 9, "X", "include_mrp_invalid"},
        {"YES", 10, "X", "firm_planned_invalid"},
    };
    for (const auto& c : cases) {
        set_key("MR_INSTAL", c.mr_instal);
        std::string script;
        for (int i = 0; i < c.tabs; ++i) script += "TAB\n";
        script += std::string("=") + c.typed + "\nF9\nENTER\nF1\n";
        const child_result r = action(script.c_str());
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.refusal)) << c.refusal << ": " << r.transcript;
        EXPECT_FALSE(stored("000101", "000042").requisition);
    }
    set_key("MR_INSTAL", nullptr);
}

// Blanks the product of a stored schedule line, so the clerk has to type it during the call-off.
// The typed FIT must reach the requisition line, which also keeps the schedule line's type 'S'.
TEST_F(ScheduleAction, AProductTypedForALineWithoutOneReachesTheRequisition) {
    contract_line l{};
    contract_line_terms lt{};
    const std::string lk = contract_line_key("S1", nullptr, 1);
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 1), lk.c_str(), &l, &lt));
    field_set(l.product, "");
    char slot[CONTRACT_LINE_KEY + 1] = {};
    // The slot holds the key of the line, so the write replaces that line. With an empty slot, as
    // in the tests that add lines, it would be written as a new one.
    std::memcpy(slot, lk.data(), CONTRACT_LINE_KEY);
    ASSERT_GE(contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt), 0);
    const child_result r = action("F9\nF9\n=FIT\nF9\nF9\nF9\n=2\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    poreqd_row line{};
    const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    // The key of a requisition line is the number padded to ten characters, followed by the line
    // number in four digits.
    char key[RECORD_KEY_MAX + 1] = "000101    0001";
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0) << r.transcript;
    dbi_close(handle, 0);
    EXPECT_EQ(std::string(rtrim(field_text(line.product_code))), "FIT");
    EXPECT_EQ(line.line_type[0], 'S');
    EXPECT_DOUBLE_EQ(line.quantity, 2);
}

// POPRICING "P" asks for prices from lists, but the schedule line has a price of its own. It must
// hold without a complaint that no list price was found, and 4 at 50 is still 200.
TEST_F(ScheduleAction, AFixedPriceHoldsUnderPriceLists) {
    set_key("POPRICING", "P");
    const child_result r = action((std::string(ALL_LINES_4) + "ENTER\n").c_str());
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "price_invalid")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition) << r.transcript;
    EXPECT_DOUBLE_EQ(s.schedule_value, 200) << "4 at the schedule's 50.00";
}

// Under price lists a line without a schedule price is looked up once its
// quantity is known and is then shown again with that price; a line with a
// schedule price keeps it.
TEST_F(ScheduleAction, PriceListsPriceOnlyALineWithoutASchedulePrice) {
    set_key("POPRICING", "P");
    clear_table("po/polist.m");
    // The list price is tied to the supplier in two steps: the list L2 has a blank supplier and
    // applies to whoever names it, and SUP1 names L2 as its price list. FIT then costs 7 from this
    // list.
    polist_row list{};
    field_pad(list.supplier, sizeof list.supplier, "");
    field_pad(list.list_code, sizeof list.list_code, "L2");
    field_pad(list.product, sizeof list.product, "FIT");
    field_pad(list.sequence, sizeof list.sequence, "");
    list.price = 7;
    put_row("po/polist.m", list);
    plsupp_row supplier{};
    field_set(supplier.supplier, "SUP1");
    field_set(supplier.name, "First Supplier");
    field_set(supplier.price_list, "L2");
    put_row(path_of(19, "plsupp.m").c_str(), supplier);
    const struct {
        double schedule_price;
        const char* script;
        // A price of -1 stands for a line without a schedule price. Its script has one F9 more,
        // because the form is shown a second time with the price found: 4 at 7 is 28. The line at
        // 50 keeps its price and is taken at the first F9, for 200.
        double value;
    } cases[] = {
        // The quantity, then the price looked up on the second pass.
        {-1, "F9\nF9\nF9\nF9\n=4\nF9\nF9\nENTER\n", 28},
        {50, "F9\nF9\nF9\nF9\n=4\nF9\nENTER\n", 200},
    };
    for (const auto& c : cases) {
        // Both cases expect requisition 000101, so the contracts, the requisitions and the last
        // number go back to the start before each. A call-off left from the first case would also
        // count in the second one's schedule value.
        clear_contracts();
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("POLASTREQ", "000100");
        put_header("S1", 1000, 0, 300);
        {
            contract_header h{};
            contract_header_terms t{};
            FXMarkColumns(POSCHED_FILE, -1);
            char key[RECORD_KEY_MAX + 1] = "S1        ";
            FileReadx(POSCHED_FILE, 3, -1, 'D', 1, key, 1, &h, &t, 0, sizeof h, sizeof t);
            h.kind = 'C';
            FXMarkColumns(POSCHED_FILE, -1);
            FileRewritex(POSCHED_FILE, 3, -1, &h, &t, key, sizeof h, sizeof t);
            FileUnlock(POSCHED_FILE, 3);
        }
        put_schedule_line(1, c.schedule_price);
        const child_result r = action(c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        const stored_state s = stored("000101", "000042");
        ASSERT_TRUE(s.requisition) << c.schedule_price << r.transcript;
        EXPECT_DOUBLE_EQ(s.schedule_value, c.value) << c.schedule_price;
        poreqd_row line{};
        const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
        char key[RECORD_KEY_MAX + 1] = "000101    0001";
        ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0);
        dbi_close(handle, 0);
        EXPECT_DOUBLE_EQ(line.quantity, 4);
        EXPECT_DOUBLE_EQ(line.total_fcost, c.value) << c.schedule_price;
    }
}

// The chosen-lines browse lets the clerk mark 200 lines and no more.
TEST_F(ScheduleAction, TheChosenLinesBrowseStopsAtTwoHundred) {
    // 201 lines of S1 at 1.00 (line 1 at 50.00); 200 of them stay within
    // the schedule's action value.
    for (int n = 2; n <= 201; ++n) put_schedule_line(n, 1);
    // Opens the choice of lines, then marks and moves down 201 times. At the last mark the pop-up
    // is up, so the DOWN that follows closes it and moves nothing. The 200 marked lines are then
    // gone through one by one, with a quantity of 1 for each.
    std::string script = "F8\n";
    // The 201st mark is refused by a pop-up, which the key after it answers.
    for (int n = 1; n <= 201; ++n) script += "SPACE\nDOWN\n";
    script += "F9\n";
    for (int n = 1; n <= 200; ++n) script += "F9\nF9\n=1\nF9\n";
    script += "ENTER\n";
    const child_result r = action(script.c_str());
    EXPECT_EQ(r.status, 0) << r.transcript.substr(0, 4000);
    // Shows only the end of the transcript, which is very long here, as the pop-up would be
    // expected before the lines. The size is compared first because the subtraction is unsigned: a
    // short transcript would give a huge start, and substr throws when the start lies past the
    // end.
    EXPECT_TRUE(has(r.transcript, "POPUP browse_select_limit")) << r.transcript.substr(r.transcript.size() > 3000 ? r.transcript.size() - 3000 : 0);
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition);
    EXPECT_EQ(s.lines, 200);
    EXPECT_DOUBLE_EQ(s.schedule_value, 50 + 199) << "lines 1 to 200 were called off";
    contract_line last{};
    const int handle = dbi_open(path_of(POSCHEDD_FILE, "poschedd.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", contract_line_key("S1", nullptr, 201).c_str());
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &last, sizeof last), 0);
    dbi_close(handle, 0);
    EXPECT_DOUBLE_EQ(last.quantity, 0) << "the 201st line could not be marked";
}

// Two clerks actioning two schedules at once each get a requisition and an
// order of their own.
TEST_F(ScheduleAction, TwoClerksAtOnceGetNumbersOfTheirOwn) {
    set_key("POSKIPAUTH", "YES");
    set_key("POJUMPAUTH", "5");
    set_key("POCOMMST", "FINAL");
    put_schedule("S2");
    const auto root = company->root();
    at_once(2, [&](int p) {
        const std::string script = (root / ("two-clerks-" + std::to_string(p) + ".script")).string();
        std::ofstream(script) << ALL_LINES_4 << "ENTER\nF9\n";
        // Each clerk has a script and a transcript of his own, named by his number. With shared
        // files the keys and the output of the two would mix, and a failure could not be traced to
        // one of them.
        screen_configure(script, (root / ("two-clerks-" + std::to_string(p) + ".transcript")).string());
        action_on(p == 0 ? "S1" : "S2");
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    std::set<std::string> orders;
    // Which clerk gets which number depends on timing, so the check goes by number and not by
    // schedule. The order numbers are gathered in a set: the same number given twice would leave
    // one element and fail the comparison. POLASTREQ at 000102 shows that no further number was
    // used up.
    for (const char* number : {"000101", "000102"}) {
        const stored_state s = stored(number, "");
        ASSERT_TRUE(s.requisition) << number << "\n"
                                   << slurp(root / "two-clerks-0.transcript") << slurp(root / "two-clerks-1.transcript");
        EXPECT_EQ(s.header.current_status, '5') << number;
        orders.emplace(s.header.purchase_order, 6);
    }
    EXPECT_EQ(orders, (std::set<std::string>{"000042", "000043"}));
    EXPECT_FALSE(stored("000103", "").requisition);
    EXPECT_EQ(key_value("POLASTREQ"), "000102");
}

// The line of a service takes the service's defaults and its VAT code
// from the VAT matrix; the level of detail must be one the system knows,
// F8 shows the line again before it is taken.
TEST_F(ScheduleAction, ALineTakesTheDefaultsOfItsService) {
    poserv_row service{};
    field_set(service.service, "FIT");
    field_set(service.description, "Fitting");
    field_set(service.long_description, "Fitting of the frames on site");
    field_set(service.nl_category, "FTG");
    field_set(service.vat_class, "LABOUR");
    service.vat_ind = 'V';
    service.show_detail = 'T';
    field_set(service.discount_code, "D1");
    put_row(path_of(22, "poserv.m").c_str(), service);
    clear_table("ce/cevatmat.m");
    cevatmat_row matrix{};
    field_pad(matrix.item_class, sizeof matrix.item_class, "LABOUR");
    field_pad(matrix.party_class, sizeof matrix.party_class, "");
    field_set(matrix.vat_code, "R");
    put_row("ce/cevatmat.m", matrix);
    // After the quantity of 4, TAB and =X give a level of detail that is refused, and ENTER
    // answers the pop-up. =V is accepted; F8 shows the line again with the values so far, and F9
    // then takes it. The V must outlast that second showing and not fall back to the service's T.
    const child_result r = action("F9\nF9\nF9\nF9\n=4\nTAB\n=X\nF9\nENTER\n=V\nF8\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP show_detail_bad")) << r.transcript;
    poreqd_row line{};
    const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = "000101    0001";
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0) << r.transcript;
    dbi_close(handle, 0);
    EXPECT_EQ(std::string(rtrim(field_text(line.line_vat_code))), "R");
    EXPECT_EQ(line.goods_vat_ind[0], 'V');
    EXPECT_EQ(std::string(rtrim(field_text(line.nl_category))), "FTG");
    EXPECT_EQ(std::string(rtrim(field_text(line.long_description))), "Fitting of the frames on site");
    EXPECT_EQ(std::string(rtrim(field_text(line.discount_code))), "D1");
    EXPECT_EQ(line.show_detail[0], 'V') << "the level typed over the service's T";
    EXPECT_DOUBLE_EQ(line.total_fcost, 200);
}

// A goods line whose VAT code has no account the ledger takes is reported,
// and its nominal code is typed instead; the line is still raised.
TEST_F(ScheduleAction, AVatCodeWithoutAnAccountIsReported) {
    poserv_row service{};
    field_set(service.service, "FIT");
    field_set(service.description, "Fitting");
    service.vat_ind = 'V';
    put_row(path_of(22, "poserv.m").c_str(), service);
    set_key("NL_INSTAL", "YES");
    // The schedule line's own coding is put so that the line arrives with an account. The VAT
    // warning is then the message to be answered, which the script does with its first ENTER,
    // before the quantity is reached.
    put_code(contract_line_key("S1", nullptr, 1).c_str(), 'S', "5000");
    const child_result r = action("F9\nF9\nENTER\nF9\nF9\n=4\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP inv_vat_gl_code")) << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition) << r.transcript;
    EXPECT_EQ(s.lines, 1);
}

// Where several purchase units are bought in, the clerk may type the
// line's unit: one that is not on file is refused and the line goes on in
// its own unit.
TEST_F(ScheduleAction, AUnitThatIsNotOnFileIsRefused) {
    set_key("POMULTUNIT", "MULTIPLE");
    set_key("ST_INSTAL", "YES");
    poserv_row service{};
    field_set(service.service, "FIT");
    field_set(service.description, "Fitting");
    field_set(service.unit, "EACH");
    put_row(path_of(22, "poserv.m").c_str(), service);
    // A blank unit is the service's own.
    const child_result r = action("F9\nF9\nTAB\n=ZZZ\nF9\nENTER\n=\nF9\nF9\n=4\nF9\nENTER\n");
    // The two keys are cleared before the checks, so that a failing ASSERT cannot leave several
    // units and stock switched on for the tests that follow.
    set_key("POMULTUNIT", nullptr);
    set_key("ST_INSTAL", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP missing_unit")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "F2 Browse")) << "the unit may be browsed: " << r.transcript;
    const stored_state s = stored("000101", "000042");
    ASSERT_TRUE(s.requisition) << r.transcript;
    EXPECT_DOUBLE_EQ(s.schedule_value, 200);
    poreqd_row line{};
    const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = "000101    0001";
    ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0);
    dbi_close(handle, 0);
    EXPECT_EQ(std::string(rtrim(field_text(line.unit_code))), "EACH");
}

// With ABC analysis the codes of the requisition header and of each line
// must be codes of their analysis types.
TEST_F(ScheduleAction, AbcAnalysisCodesAreCheckedOnTheHeaderAndTheLine) {
    set_key("PLABCANAL", "YES");
    clear_table("ce/cenatype.m");
    clear_table("ce/cenacode.m");
    cenatype_row type{};
    field_set(type.type, "052");
    field_set(type.validate, " ");
    put_row("ce/cenatype.m", type);
    cenacode_row code{};
    // The code carries the same type as the row above, and this pairing is what makes X1 valid. ZZ
    // is on file under no type, so it is refused on the header and on the line alike.
    std::memcpy(code.type, "052", 3);
    field_pad(code.code, sizeof code.code, "X1");
    field_set(code.description, "Region one");
    put_row("ce/cenacode.m", code);
    const struct {
        const char* what;
        const char* script;
        bool raised;
    } cases[] = {
        {"a header code not of its type", "TAB\n=ZZ\nF9\nENTER\nF1\n", false},
        {"a line code not of its type, then one that is",
         "TAB\n=X1\nF9\nF9\nF9\n=ZZ\nF9\nENTER\n=X1\nF9\n=4\nF9\nENTER\n", true},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("POLASTREQ", "000100");
        const child_result r = action(c.script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPUP miss_nacode")) << c.what << r.transcript;
        const stored_state s = stored("000101", "000042");
        EXPECT_EQ(s.requisition, c.raised) << c.what << r.transcript;
        if (c.raised) {
            EXPECT_EQ(std::string(rtrim(field_text(s.header.analysis_code_1))), "X1");
        }
    }
    set_key("PLABCANAL", nullptr);
}

// Under DA0361 a clerk who may amend locations types the requisition's on
// its header: the schedule keeps it, though the clerk then leaves.
TEST_F(ScheduleAction, ALocationTypedOnTheHeaderIsTheSchedulesFromThenOn) {
    install_projects({"DA0361"});
    // The location columns of schedules are used from now on.
    FileExtensionsForget();
    for (const char* t : {"po/pouserx1.m", "po/polocs.m"}) clear_table(t);
    clear_table(path_of(454, "poschx1.m").c_str());
    pouserx1_row rights{};
    field_pad(rights.base_key, sizeof rights.base_key, "CLERK");
    field_set(rights.location_use, "A");
    put_row("po/pouserx1.m", rights);
    polocs_row location{};
    field_set(location.location_code, "LOC2");
    field_set(location.location_desc, "Second store");
    put_row("po/polocs.m", location);
    const struct {
        const char* typed;
        const char* refusal;
        const char* kept;
    } cases[] = {
        {"LOC9", "POPUP invalid_loc_code", ""},
        {"LOC2", nullptr, "LOC2"},
    };
    for (const auto& c : cases) {
        std::string script;
        for (int i = 0; i < 9; ++i) script += "TAB\n";
        script += std::string("=") + c.typed + "\nF9\n";
        // A refused location keeps the clerk on the header: ENTER answers the pop-up and one F1
        // leaves. An accepted one takes him on past the header, so he needs a first F1 to come
        // back and a second to leave.
        script += c.refusal ? "ENTER\nF1\n" : "F1\nF1\n";
        const child_result r = action(script.c_str());
        EXPECT_EQ(r.status, 0) << c.typed << r.transcript;
        if (c.refusal) {
            EXPECT_TRUE(has(r.transcript, c.refusal)) << r.transcript;
        }
        EXPECT_FALSE(stored("000101", "000042").requisition) << c.typed;
        poschx1_row kept{};
        const int handle = dbi_open(path_of(454, "poschx1.m").c_str(), 0, 0, 0);
        char key[RECORD_KEY_MAX + 1] = "S1        ";
        // Not finding a row is a proper result here: after the refused LOC9 the schedule may have
        // no record of extra columns at all. Both that and a blank location are read as "nothing
        // kept". LOC2 must be there although no requisition was raised, so it is stored when the
        // header is accepted and not with the call-off.
        const bool found = dbi_read(handle, DBI_EQUAL, key, 1, 0, &kept, sizeof kept) >= 0;
        dbi_close(handle, 0);
        EXPECT_EQ(found ? std::string(rtrim(field_text(kept.location))) : std::string(), c.kept) << c.typed << r.transcript;
    }
    install_projects({});
    FileExtensionsForget();
}

// The line of a stock product takes the product's defaults: its first
// nominal category under PONLCAT "YES", else its second, the VAT code of
// the matrix as a goods line, its weight, level of detail and purchase
// discount code.
TEST_F(ScheduleAction, ALineTakesTheDefaultsOfItsProduct) {
    set_key("ST_INSTAL", "YES");
    clear_table("st/stock.m");
    stock_row product{};
    std::memcpy(product.warehouse, "01", 2);
    field_set(product.product, "LAMP");
    field_set(product.description, "Desk lamp");
    field_set(product.unit_code, "EACH");
    field_set(product.sales_cat, "SAL");
    field_set(product.purch_cat, "PUR");
    field_set(product.vat_type, "GOODS");
    field_set(product.showdet, "N");
    field_set(product.pop_discount_code, "PD");
    product.weight = 2.5;
    put_row("st/stock.m", product);
    clear_table("ce/cevatmat.m");
    cevatmat_row matrix{};
    field_pad(matrix.item_class, sizeof matrix.item_class, "GOODS");
    field_pad(matrix.party_class, sizeof matrix.party_class, "");
    field_set(matrix.vat_code, "G");
    put_row("ce/cevatmat.m", matrix);
    contract_line l{};
    contract_line_terms lt{};
    const std::string lk = contract_line_key("S1", nullptr, 1);
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 1), lk.c_str(), &l, &lt));
    l.line_type[0] = 'P';
    std::memcpy(l.warehouse, "01", 2);
    field_set(l.product, "LAMP");
    char slot[CONTRACT_LINE_KEY + 1] = {};
    std::memcpy(slot, lk.data(), CONTRACT_LINE_KEY);
    ASSERT_GE(contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt), 0);
    const struct {
        const char* ponlcat;
        const char* category;
    } cases[] = {{"YES", "SAL"}, {"NO", "PUR"}};
    for (const auto& c : cases) {
        set_key("PONLCAT", c.ponlcat);
        // The second pass expects requisition 000101 again, so the tables and the last number are
        // put back. Without this first lookup would still find the line of the first pass, with
        // the category SAL.
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("POLASTREQ", "000100");
        const child_result r = action("F9\nF9\nF9\nF9\n=2\nF9\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        poreqd_row line{};
        const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
        char key[RECORD_KEY_MAX + 1] = "000101    0001";
        ASSERT_GE(dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0) << r.transcript;
        dbi_close(handle, 0);
        EXPECT_EQ(std::string(rtrim(field_text(line.nl_category))), c.category) << c.ponlcat;
        EXPECT_EQ(std::string(rtrim(field_text(line.description))), "Desk lamp");
        EXPECT_EQ(std::string(rtrim(field_text(line.line_vat_code))), "G");
        EXPECT_EQ(line.goods_vat_ind[0], 'V');
        EXPECT_EQ(line.show_detail[0], 'N');
        EXPECT_EQ(std::string(rtrim(field_text(line.discount_code))), "PD");
        EXPECT_DOUBLE_EQ(line.weight, 2.5);
        EXPECT_DOUBLE_EQ(line.total_fcost, 100) << "2 at the schedule's 50.00";
    }
    set_key("PONLCAT", nullptr);
    set_key("ST_INSTAL", nullptr);
}

poreqd_row first_line() {
    poreqd_row line{};
    const int handle = dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0);
    char key[RECORD_KEY_MAX + 1] = "000101    0001";
    dbi_read(handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    dbi_close(handle, 0);
    return line;
}

// The project and expense code typed for a line are checked against the
// project: a posting account the project gives replaces the typed code
// after a warning and the line keeps its project; a project that does not
// exist keeps the clerk on the form, and a line then given up leaves no
// requisition and no coding.
TEST_F(ScheduleAction, TheProjectAndExpenseOfALineAreChecked) {
    set_key("PR_INSTAL", "YES");
    set_key("PRFILESDD", "pr");
    set_key("NLCODESTR", "2-3");
    set_key("PRPERIOD", "2401");
    set_key("PRPOSTMISS", "ERROR");
    for (const char* t : {"ce/cecaldr.m", "ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_calendar("t1");
    for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "pr/prvt.m"}) clear_table(t);
    prpj_row project{};
    field_set(project.prpjkey_string, "P1");
    field_set(project.project_status, "LIVE");
    field_set(project.post_status, "P");
    std::memcpy(project.integration_code, "IC2", 3);
    put_row("pr/prpj.m", project);
    prer_row expense{};
    field_set(expense.code, "EXP-1");
    field_set(expense.code_type, "E");
    put_row("pr/prer.m", expense);
    // The expense code has to exist and also be allowed for the project. This row allows EXP-1 for
    // P1; the expense row above only makes the code known.
    prvt_row allowed{};
    field_set(allowed.project, "P1");
    field_set(allowed.kind, "2");
    field_set(allowed.code, "EXP-1");
    put_row("pr/prvt.m", allowed);
    prig_row integration{};
    field_set(integration.integration_code, "IC2");
    field_set(integration.mask1, "AB-123");
    put_row("pr/prig.m", integration);
    // The account that the integration code leads to must itself be on the nominal file, as a
    // posting account. The typed 4000 has no such row here.
    nlmast_row posting{};
    field_set(posting.nominal_code, "AB-123");
    posting.code_type[0] = 'P';
    put_row("nl/nlmast.m", posting);

    // Quantity, detail, nominal code, project, expense.
    const child_result r = action("F9\nF9\nF9\nF9\n=4\nTAB\nTAB\n=4000\nTAB\n=P1\nTAB\n=EXP-1\nF9\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP warn_diff_code (\"4000\", \"AB-123\")")) << r.transcript;
    ASSERT_TRUE(stored("000101", "000042").requisition) << r.transcript;
    const child_result coded = in_process([] {
        const poreqd_row line = first_line();
        // Fourteen characters are taken from the start of the requisition number, so the string
        // runs on into the line number that follows it in the record: ten for the number and four
        // for the line. That is the key under which the coding of the line is filed with 'R'.
        const std::string key(line.requisition_number, 14);
        EXPECT_EQ(std::string(rtrim(ponl_line_account(key.c_str(), 'R'))), "AB-123");
        EXPECT_EQ(std::string(rtrim(ponl_line_project(key.c_str(), 'R'))), "P1");
        EXPECT_EQ(std::string(rtrim(ponl_line_expense(key.c_str(), 'R'))), "EXP-1");
    });
    EXPECT_EQ(coded.status, 0) << coded.transcript;

    // The second half needs a clean start: no requisition, no coding in either file, the last
    // number back at 000100 and the schedule line written anew with nothing actioned. The coding
    // of the first half would otherwise be found by the last check.
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
    clear_table(path_of(PONL_EXT_FILE, "ponlext.m").c_str());
    set_key("POLASTREQ", "000100");
    contract_mode_set(false);
    clear_table(path_of(POSCHEDD_FILE, "poschedd.m").c_str());
    put_schedule_line(1, 50);
    const child_result refused =
        action("F9\nF9\nF9\nF9\n=4\nTAB\nTAB\n=4000\nTAB\n=NOPE\nTAB\n=EXP-1\nF9\nENTER\nF1\nF1\nENTER\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_FALSE(has(refused.transcript, "warn_diff_code")) << refused.transcript;
    EXPECT_FALSE(stored("000101", "000042").requisition) << refused.transcript;
    const int codes = dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0);
    // With an empty key and DBI_FIRST the read finds whatever record comes first, so a negative
    // result shows that the whole table is empty, not merely that one key is absent. The project
    // was refused before any account was exchanged, which is why the warning must not appear
    // either.
    char first[RECORD_KEY_MAX + 1] = {};
    ponlcode_row any{};
    EXPECT_LT(dbi_read(codes, DBI_FIRST, first, 1, 0, &any, sizeof any), 0) << "a line given up keeps no coding";
    dbi_close(codes, 0);
    set_key("PR_INSTAL", nullptr);
}

// A line typed in on a schedule without lines counts its stock quantity in
// the decimals of its unit, or in STQTYDEC when the unit keeps none.
TEST_F(ScheduleAction, AFreeLineTakesTheDecimalsOfItsUnit) {
    clear_table(path_of(POSCHEDD_FILE, "poschedd.m").c_str());
    clear_table("st/stunitd.m");
    stunitd_row kg{};
    field_set(kg.unit_code, "KG");
    field_set(kg.description, "Kilogram");
    kg.no_of_decs[0] = '3';
    put_row("st/stunitd.m", kg);
    set_key("STQTYDEC", "1");
    const struct {
        const char* unit;
        char decimals;
    } cases[] = {{"KG", '3'}, {"BOX", '1'}};
    // KG is on the unit file with 3 decimals. BOX is not, so the line falls back to the 1 of
    // STQTYDEC. The service is written again with the unit of the case, and the free line takes
    // its unit from there.
    for (const auto& c : cases) {
        poserv_row service{};
        field_set(service.service, "FIT");
        field_set(service.description, "Fitting");
        field_set(service.unit, c.unit);
        put_row(path_of(22, "poserv.m").c_str(), service);
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("POLASTREQ", "000100");
        // The product, its details and analysis, quantity 2 at 10.00.
        const child_result r = action("F9\nF9\n=FIT\nF9\nF9\nF9\n=2\nTAB\n=10\nF9\nF1\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        const poreqd_row line = first_line();
        EXPECT_EQ(line.stqtydp[0], c.decimals) << c.unit << r.transcript;
        EXPECT_DOUBLE_EQ(line.total_fcost, 20) << r.transcript;
    }
    set_key("STQTYDEC", nullptr);
}

// Under DA0659 a line of a euro supplier's schedule is costed in local
// currency through the rates the requisition keeps, as the requisition's
// own costing converts: not at the header's rate of 1 as it stands.
TEST_F(ScheduleAction, AForeignLineIsCostedThroughTheRequisitionsRates) {
    install_projects({"DA0659"});
    set_key("BASECURR", "GBP");
    set_key("PLYEAR", "24");
    set_key("PLCURRTYPE", "SP");
    for (const char* t : {"ce/cecaldr.m", "ce/cencur.m", "ce/cencure.m", "ce/cerate.m"}) clear_table(t);
    currency_test::write_classic("t1");
    currency_test::write_calendar("t1");
    plsupp_row s{};
    field_set(s.supplier, "SUP1");
    field_set(s.name, "First Supplier");
    field_set(s.currency, "EUR");
    put_row(path_of(19, "plsupp.m").c_str(), s);
    const child_result r = action("F9\nF9\nF9\nF9\n=4\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const stored_state state = stored("000101", "000042");
    ASSERT_TRUE(state.requisition) << r.transcript;
    EXPECT_EQ(std::string(state.header.currency_code, 3), "EUR");
    const poreqd_row line = first_line();
    EXPECT_DOUBLE_EQ(line.total_fcost, 200) << "4 at the schedule's 50.00 euros";
    // The requisition's costing of 200 euros at its kept rates.
    const child_result costing = in_process([&] {
        rate_record kept{};
        ASSERT_TRUE(currency_rate_for_company("", "EUR", &kept, nullptr));
        poreq_x x{};
        x.exrate1 = kept.rate;
        field_set(x.exop1, kept.op);
        // The conversion works from rates set up beforehand, so the header and the kept rate have
        // to be handed over before poreq_local_of is called. The rate and its operator go in
        // together, since the operator decides whether to multiply or divide.
        poreq_rates_setup(state.header, x);
        const double local = pellround(poreq_local_of(200, 1), 2);
        EXPECT_NE(local, 200) << "a rate of 1.20 was kept";
        // The kept rate gives euros for a pound: 200 euros are 166.67 pounds,
        // each of the 4 costed on its own at the cost decimals.
        ASSERT_EQ(kept.op[0], '*');
        EXPECT_NEAR(local, 200 / kept.rate, 0.005);
        // The unit is converted first and multiplied afterwards: 50 euros are about 41.67 pounds,
        // and 4 of them, rounded to 2 decimals, are 166.67. The margins of 0.005 leave room for
        // the cost decimals.
        const double unit = poreq_local_of(50, 1);
        EXPECT_NEAR(line.stock_unit_cost, unit, 0.005);
        EXPECT_NEAR(line.total_cost, pellround(unit * 4, 2), 0.005);
    });
    install_projects({});
    for (const char* k : {"BASECURR", "PLYEAR", "PLCURRTYPE"}) set_key(k, nullptr);
    EXPECT_EQ(costing.status, 0) << r.transcript;
}

// The quantity form shows the product groups of the line's product: A to
// C always, D to F with their letters only where the extended groups are
// in use; the written line keeps all six there.
TEST_F(ScheduleAction, TheQuantityFormShowsTheProductsGroups) {
    set_key("ST_INSTAL", "YES");
    const std::string lk = contract_line_key("S1", nullptr, 1);
    contract_line l{};
    contract_line_terms lt{};
    ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 1), lk.c_str(), &l, &lt));
    l.line_type[0] = 'P';
    std::memcpy(l.warehouse, "01", 2);
    field_set(l.product, "LAMP");
    char slot[CONTRACT_LINE_KEY + 1] = {};
    std::memcpy(slot, lk.data(), CONTRACT_LINE_KEY);
    ASSERT_GE(contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt), 0);
    const struct {
        bool extended;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        if (c.extended) install_projects({"DA0512"});
        clear_table("st/stock.m");
        clear_table("st/stockxpg.m");
        // The product is written through the file layer and not with put_row, because its row and
        // its extension have to be stored together. The write is given D to F in both cases;
        // without DA0512 they are not stored, and group F reads back empty.
        const child_result put = in_process([&] {
            // Confirms that the switch took effect inside the run. Without this check a setting
            // that did not reach it would make the second pass repeat the first.
            EXPECT_EQ(using_da0512() != 0, c.extended);
            stock_row product{};
            stock_x px{};
            std::memcpy(product.warehouse, "01", 2);
            field_set(product.product, "LAMP");
            field_set(product.description, "Desk lamp");
            field_set(product.unit_code, "EACH");
            field_set(product.pgroup_a, "LIGHT");
            field_set(product.pgroup_b, "DESK");
            field_set(product.pgroup_c, "BRASS");
            field_set(px.stanald, "GRP-D");
            field_set(px.stanale, "GRP-E");
            field_set(px.stanalf, "GRP-F");
            FXMarkColumns(STOCK_FILE, -1);
            ASSERT_GE(FileWritex(STOCK_FILE, 1, -1, &product, &px, 0, sizeof product, sizeof px), 0) << dbi_errmsg();
            stock_row back{};
            stock_x bx{};
            EXPECT_GE(po_stock_record_read("01", "LAMP", &back, &bx), 0);
            EXPECT_EQ(std::string(rtrim(field_text(bx.stanalf))), c.extended ? "GRP-F" : "");
        });
        ASSERT_EQ(put.status, 0) << put.transcript;
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        set_key("POLASTREQ", "000100");
        const child_result r = action("F9\nF9\nF9\nF9\n=2\nF9\nENTER\n");
        if (c.extended) install_projects({});
        EXPECT_EQ(r.status, 0) << r.transcript;
        const size_t form = r.transcript.find("FORM quantity_details");
        // Stops the test when the form was not shown, since substr would throw on the position
        // npos.
        ASSERT_NE(form, std::string::npos) << r.transcript;
        // Cuts the transcript down to the fields of this one form, up to its key line. A group
        // shown on some other form could otherwise satisfy the check, or spoil the one that
        // expects D to F to be absent.
        const std::string shown = r.transcript.substr(form, r.transcript.find("KEYS", form) - form);
        EXPECT_TRUE(has(shown, "product_group_a = \"LIGHT\"")) << shown;
        EXPECT_TRUE(has(shown, "product_group_c = \"BRASS\"")) << shown;
        EXPECT_EQ(has(shown, "product_group_f = \"GRP-F\""), c.extended) << shown;
        EXPECT_EQ(has(shown, "D_msg = \"D\""), c.extended) << shown;
        EXPECT_EQ(first_line().total_fcost, 100) << r.transcript;
        if (!c.extended) continue;
        // The extension was switched off straight after the action, so it has to be switched on
        // again to read the groups back: with it off the extension part of the line would not be
        // read. It is switched off once more before the status is checked, so the next test starts
        // without it.
        install_projects({"DA0512"});
        const child_result kept = in_process([] {
            poreqd_row line{};
            poreqd_x x{};
            char key[RECORD_KEY_MAX + 1] = "000101    0001";
            FXMarkColumns(POREQD_FILE, -1);
            ASSERT_GE(FileReadx(POREQD_FILE, 1, -1, 'N', 1, key, 1, &line, &x, 0, sizeof line, sizeof x), 0);
            EXPECT_EQ(std::string(rtrim(field_text(x.product_group_a))), "LIGHT");
            EXPECT_EQ(std::string(rtrim(field_text(x.product_group_f))), "GRP-F");
        });
        install_projects({});
        EXPECT_EQ(kept.status, 0) << kept.transcript;
    }
    set_key("ST_INSTAL", nullptr);
}

}  // namespace action_test

}  // namespace
