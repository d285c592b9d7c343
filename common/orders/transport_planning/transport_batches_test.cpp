// Transport-plan batches on a temporary company with transport planning
// installed: which orders and lines a build takes and how it weighs them,
// the detail rows, batch record, print and log line it leaves; a line
// taken twice; the prints; removing a member and deleting a batch; the
// contents of a batch; an order chosen by hand outside the window.
#include "common/orders/transport_planning/transport_batches.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/transport_planning.h"

namespace {

using namespace common_test;

// Seeds tables of a temporary company with a few orders, lines, requirements and details, calls
// the batch functions and reads the tables, prints and log back. The small writers at the top pad
// keys the way the record layer stores them, and the readers turn a missing row into nullopt or
// '?'. Calls that may raise pop-ups go through run, which feeds ENTER answers and demands a clean
// end. SetUp empties the tables and resets the system keys before each test, so a test has to seed
// what it relies on.
const auto* env = temp_company();

// The defaults describe an order that a build may take: status '5', planned by line, not on hold,
// and due two days after the usual plan date of 10/01/24. A test names just the property that
// should disqualify the order. Level '1' means planning line by line, '0' planning the order as
// one member.
struct order_spec {
    const char* number;
    char status = '5';
    char level = '1';
    char plan_status = ' ';
    const char* required = "12/01/24";
    const char* hold = "";
};

// The defaults give a single unit of product, marked for planning and not yet allocated. A blank
// in required or plan_status leaves the extension column unset, which differs from storing 'N' or
// '0'.
struct line_spec {
    const char* order;
    int line;
    char type = 'P';
    char required = 'Y';
    double ordered = 1;
    double allocated = 0;
    char state = ' ';
    char plan_status = ' ';
};

// ASSERT_TRUE leaves just this helper when the write fails; the calling test runs on, with the
// order number and errcode in its failure text.
void add_order(const order_spec& o) {
    ophead_row h{};
    ophead_x hx{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", o.number);
    field_set(h.customer, "C001");
    h.status[0] = o.status;
    field_set(h.hold, o.hold);
    field_set(h.date_required, o.required);
    if (o.level != ' ') hx.planning_level[0] = o.level;
    if (o.plan_status != ' ') hx.planning_status[0] = o.plan_status;
    ASSERT_TRUE(ophead_write(-1, h, hx)) << o.number << " " << errcode;
}

void add_line(const line_spec& l) {
    opdet_row d{};
    opdet_x dx{};
    std::snprintf(d.line_key, sizeof d.line_key, "%-10.10s%4d", l.order, l.line);
    d.line_type[0] = l.type;
    field_set(d.warehouse, "W1");
    field_set(d.product, "BOX");
    d.ordered_qty = l.ordered;
    d.allocated_qty = l.allocated;
    d.line_state[0] = l.state;
    if (l.required != ' ') dx.planning_required[0] = l.required;
    if (l.plan_status != ' ') dx.planning_status[0] = l.plan_status;
    ASSERT_TRUE(opdet_write(-1, d, dx)) << l.order << " " << l.line << " " << errcode;
}

// Takes either kind of key: "A7" is padded with blanks to 14 characters and stands for the whole
// order, while a key that ends in a line number stands for that line.
void add_requirement(const std::string& key, int priority = 5) {
    opordtp_row r{};
    std::snprintf(r.trans_key, sizeof r.trans_key, "%-14.14s", key.c_str());
    r.priority = priority;
    put_row("op/opordtp.m", r);
}

// Builds the row in memory and stores nothing. A blank status leaves the zero byte of a batch that
// has not been built yet; tests that need a batch on file pass a status and hand the row to
// put_row.
tpexpb_row batch_of(const char* number, const char* plan_date = "10/01/24", char status = ' ') {
    tpexpb_row b{};
    field_set(b.batch_number, number);
    field_set(b.description, "Test batch");
    b.plan_date = static_cast<int32_t>(datchk(plan_date));
    if (status != ' ') b.status[0] = status;
    return b;
}

// Nullopt stands for a failed read of whatever cause; the tests take it to mean that the member
// has no detail. The key has to carry its blanks, as in "A7" followed by twelve of them.
std::optional<optrnsd_row> detail(const std::string& key) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    optrnsd_row r{};
    if (!FileRead(OPTRNSD_FILE, 1, 'D', 1, k, 0, &r, 0)) return std::nullopt;
    return r;
}

std::optional<tpexpb_row> batch_record(const char* number) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", number);
    tpexpb_row r{};
    if (!FileRead(TPBATCH_FILE, 1, 'D', 1, k, 0, &r, 0)) return std::nullopt;
    return r;
}

// Gives '?' when the line is not on file, so a missing line cannot pass for one whose status was
// never set, which reads as '\0'.
char line_status(const char* order, int line) {
    opdet_row d{};
    opdet_x dx{};
    if (!opdet_read(-1, order, line, 0, d, dx)) return '?';
    return dx.planning_status[0];
}

char order_status(const char* order) {
    ophead_row h{};
    ophead_x hx{};
    if (!ophead_read(-1, order, 0, h, hx)) return '?';
    return hx.planning_status[0];
}

// Stores a member directly, without a build, so a test can choose its action: 'A' added, 'C'
// changed, 'D' removed. The order need not exist.
void put_detail(const char* key, const char* batch, char action) {
    optrnsd_row r{};
    std::snprintf(r.trans_key, sizeof r.trans_key, "%-14.14s", key);
    char b[20];
    std::snprintf(b, sizeof b, "%-19.19s", batch);
    // The batch number fills 19 characters with blanks and is copied without a terminator, the
    // same form that the build test expects to read back.
    std::memcpy(r.batch_number, b, 19);
    r.action[0] = action;
    put_row("op/optrnsd.m", r);
}

// The first line of text that starts with prefix, "" when none.
std::string line_of(const std::string& text, const std::string& prefix) {
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Searching backwards from position 0 can match only at the start of the line, so a batch
        // number printed further along does not count.
        if (line.rfind(prefix, 0) == 0) return line;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

// The text with every run of blanks made one blank, none at the ends.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text) {
        // A blank is dropped at the start or after another blank, so "00000011   Unplanned    1"
        // becomes "00000011 Unplanned 1" and the print tests do not depend on column widths.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Runs body in a child process whose pop-ups are each answered with ENTER;
// the transcript shows them.
std::string run(const std::function<void()>& body) {
    std::string script;
    for (int i = 0; i < 40; ++i) script += "ENTER\n";
    const child_result r = in_process(body, script);
    // A body that ends with another status fails the test and shows its transcript, but the caller
    // goes on. A test that expects an abnormal end therefore cannot use this helper.
    EXPECT_EQ(r.status, 0) << r.transcript;
    return r.transcript;
}

class TransportBatches : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(env, nullptr);
        install_projects({"DA0746", "DA0820"});
    }
    void SetUp() override {
        // The record layer's handles of an earlier test go with the tables
        // cleared here: the company is opened afresh.
        dbi_shutdown();
        db_company_open("t1");
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/ophdtp.m", "op/ophdrpc.m", "op/opdttp.m", "op/optrnsd.m", "op/opordtp.m",
                              "op/tpexpb.m", "sl/slcust.m", "st/stock.m"})
            clear_table(t);
        // The first type is quantity slot 0 of a detail and the second is slot 1; the tests read
        // weight and volume back by these slots.
        set_key("OPTPLTYP01", "WEIGHT");
        set_key("OPTPLTYP02", "VOLUME");
        // With the keys set here, a plan date of 10/01/24 admits orders due up to and including
        // 17/01/24 and refuses 18/01/24; two tests check that edge.
        set_key("OPTPLLOGWD", "7");
        set_key("OPMAXORDLN", "10");
        set_key("OPSHIPDATE", "");
        set_key("OPTPLBLNKO", "");
        set_key("STWEIGHT", "");
        set_key("OPTPLVOLF", "");
        // Has to follow a change of the product type keys, otherwise the types remembered from an
        // earlier test could still be in use.
        tplan_prodtype_forget();
        msg_set_application("op", "dps_export");
        slcust_row c{};
        field_set(c.customer, "C001");
        put_row("sl/slcust.m", c);
        // High weight 3, low 1: the mean is 2 a unit; 1 x 1 x 2 a unit of volume.
        stock_row s{};
        // The warehouse and product are those that add_line writes, so the lines of these tests
        // find their weight and size here.
        stock_row_key_set(s, "W1", "BOX");
        s.weight = 3;
        s.low_weight = 1;
        s.length_ = 1;
        s.width = 1;
        s.height = 2;
        put_row("st/stock.m", s);
        // Starts the log afresh, so text found in it was written by the running test.
        std::filesystem::remove(runlog_path());
    }
};

// Gives a separate order or line to each reason for taking or refusing, then checks the details,
// the statuses, the batch record, the print and the log after a single build.
TEST_F(TransportBatches, ABuildTakesOnlyQualifyingOrdersAndLines) {
    add_order({"A1"});
    add_line({"A1", 1, 'P', 'Y', 10, 4});        // allocated 4 of 10: weighed for 4
    add_line({"A1", 2, 'S', 'Y', 10, 10});       // services are never taken
    add_line({"A1", 3, 'C', 'Y', 0, 0});         // nor comments
    add_line({"A1", 4, 'P', 'y', 1, 1});         // 'y' counts as marked
    add_line({"A1", 5, 'P', 'N', 1, 1});         // not for planning
    add_order({"A2"});
    add_line({"A2", 1, 'P', 'Y', 10, 4, 'B'});   // a back order is weighed for 10
    add_order({"A3", '7'});                      // status outside 1 to 6
    add_line({"A3", 1});
    add_order({"A4", '5', '1', ' ', "12/01/24", "H"});  // on hold
    add_line({"A4", 1});
    add_order({"A5", '5', '1', ' ', "18/01/24"});  // a day after the window
    add_line({"A5", 1});
    add_order({"A6", '5', '0'});                 // level 0 without an order transport record
    add_line({"A6", 1});
    add_order({"A7", '5', '0'});                 // level 0 with one
    add_line({"A7", 1, 'P', ' ', 3, 3});         // blank planning_required: taken at level 0
    add_requirement("A7");
    // A3, A4 and A5 have a requirement although they must be refused, so what keeps them out is
    // their status, hold or date and not a missing record.
    for (const char* key : {"A1           1", "A1           4", "A2           1", "A3           1", "A4           1",
                            "A5           1"})
        add_requirement(key);

    tpexpb_row batch = batch_of("00000001");
    // The count is of orders, not members: A1 gives two details but counts once, and with A2 and
    // A7 that makes 3. The last argument is -1 for a new batch, where the amending build further
    // down passes 0.
    run([&] { EXPECT_EQ(tplan_batch_build(batch, tplan_selection{}, -1).orders, 3); });

    const auto stored = batch_record("00000001");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->status[0], '0');
    // The stored day is one higher than weekday's result, which counts from 0.
    EXPECT_EQ(static_cast<int>(stored->plan_day), weekday(datchk("10/01/24")) + 1);

    struct expected_detail {
        const char* key;
        double weight;
        double volume;
    };
    const expected_detail expected[] = {
        {"A1           1", 8, 8}, {"A1           4", 2, 2}, {"A2           1", 20, 20}, {"A7            ", 6, 6}};
    for (const expected_detail& e : expected) {
        SCOPED_TRACE(e.key);
        const auto d = detail(e.key);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(d->action[0], 'A');
        EXPECT_EQ(std::string(d->batch_number, 19), "00000001           ");
        EXPECT_DOUBLE_EQ(tplan_detail_quantity(*d, 0), e.weight);
        EXPECT_DOUBLE_EQ(tplan_detail_quantity(*d, 1), e.volume);
    }
    // The last key matters as much as the refused ones: at level 0 the order has one detail of its
    // own and its line gets none.
    for (const char* key : {"A1           2", "A1           3", "A1           5", "A3           1", "A4           1",
                            "A5           1", "A6            ", "A7           1"})
        EXPECT_FALSE(detail(key).has_value()) << key;
    EXPECT_EQ(line_status("A1", 1), '1');
    EXPECT_EQ(line_status("A1", 2), '\0');
    // A1 is planned by line, yet taking its lines marks the order header as well.
    EXPECT_EQ(order_status("A1"), '1');
    EXPECT_EQ(order_status("A7"), '1');
    EXPECT_EQ(order_status("A6"), '\0');
    EXPECT_EQ(line_status("A7", 1), '1');  // newly marked at level 0

    const std::string print = newest_spool_text();
    EXPECT_NE(print.find("Transport-plan batch 00000001"), std::string::npos) << print;
    EXPECT_NE(print.find("A2           1"), std::string::npos) << print;
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Batch 00000001"), std::string::npos) << log;
    // The log carries the batch total, 8 + 2 + 20 + 6 = 36.
    EXPECT_NE(log.find("36.00"), std::string::npos) << log;
}

TEST_F(TransportBatches, TheOrderNumberLimitAndTheEmptyBuild) {
    struct limit_case {
        const char* key;
        int length;
    };
    // Limits outside 1 to 10, and an unset key, fall back to ten characters; 9 is taken as it
    // stands.
    const limit_case cases[] = {{"0", 10}, {"11", 10}, {"9", 9}, {"", 10}};
    for (const limit_case& c : cases) {
        set_key("OPMAXORDLN", c.key);
        EXPECT_EQ(tplan_max_order_length("10"), c.length) << c.key;
    }
    // A number longer than the limit is never taken by a build.
    set_key("OPMAXORDLN", "9");
    add_order({"ABCDEFGHIJ"});
    add_line({"ABCDEFGHIJ", 1});
    // The order qualifies in its other respects, so only its ten-character number against a limit
    // of 9 keeps it out.
    add_requirement("ABCDEFGHIJ   1");
    tpexpb_row batch = batch_of("00000002");
    const std::string shown = run([&] { EXPECT_EQ(tplan_batch_build(batch, tplan_selection{}, -1).orders, 0); });
    EXPECT_NE(shown.find("No orders were selected"), std::string::npos) << shown;
    // A build that selects nothing leaves no batch record behind, just the message.
    EXPECT_FALSE(batch_record("00000002").has_value());
    EXPECT_FALSE(detail("ABCDEFGHIJ   1").has_value());
}

TEST_F(TransportBatches, TakingALineAgainRewritesItsDetailAsChanged) {
    add_order({"B1"});
    add_line({"B1", 1, 'P', 'Y', 2, 0});
    add_requirement("B1           1");
    tpexpb_row batch = batch_of("00000003");
    run([&] { tplan_batch_build(batch, tplan_selection{}, -1); });
    // The planner's load, drop and arrival; the line is unplanned again and
    // its quantity grows.
    auto d = detail("B1           1");
    ASSERT_TRUE(d.has_value());
    std::memcpy(d->load_number, "L0000007", 8);
    std::memcpy(d->drop_number, "003", 3);
    d->arrival_date = static_cast<int32_t>(datchk("11/01/24"));
    field_set(d->arrival_time, "10:00");
    put_row("op/optrnsd.m", *d);
    opdet_row l{};
    opdet_x lx{};
    ASSERT_TRUE(opdet_read(-1, "B1", 1, 1, l, lx));
    l.ordered_qty = 5;
    // Both quantities become 5, so the new weight is 5 x 2 = 10 whichever of them is used.
    l.allocated_qty = 5;
    field_set(lx.planning_status, "0");
    ASSERT_TRUE(opdet_rewrite(-1, l, lx));

    ASSERT_TRUE(batch_record("00000003").has_value());
    run([] {
        tpexpb_row held{};
        char key[RECORD_KEY_MAX + 1] = "00000003";
        // The batch is read with a lock on slot 2 first, because this build amends a record on
        // file instead of creating one.
        ASSERT_TRUE(FileRead(TPBATCH_FILE, 2, 'D', 1, key, 1, &held, 0));
        EXPECT_EQ(tplan_batch_build(held, tplan_selection{}, 0).orders, 1);
    });
    const auto again = detail("B1           1");
    ASSERT_TRUE(again.has_value());
    // The detail already existed, so the action is 'C' and not a second 'A'. The arrival date and
    // time entered for the earlier quantity are cleared.
    EXPECT_EQ(again->action[0], 'C');
    EXPECT_DOUBLE_EQ(tplan_detail_quantity(*again, 0), 10);
    EXPECT_EQ(std::string(again->batch_number, 19), "00000003           ");
    EXPECT_EQ(static_cast<int>(again->arrival_date), 0);
    EXPECT_EQ(again->arrival_time[0], '\0');
    // The amending build's print marks the rows it wrote.
    const std::string print = newest_spool_text();
    EXPECT_NE(print.find(fmsg("added_this_run")), std::string::npos) << print;
}

TEST_F(TransportBatches, TwoProductTypesOfOneConfigurationAreRefused) {
    set_key("OPTPLTYP02", "WEIGHT");
    // The build weighs its first line and ends there.
    add_order({"P1"});
    add_line({"P1", 1});
    add_requirement("P1           1");
    // The build is expected to end its process with a non-zero status, which the helper run would
    // count as a failure. The local variable of that name hides the helper in this test.
    const child_result run = in_child(
        [] {
            tplan_prodtype_forget();
            tpexpb_row batch = batch_of("00000004");
            tplan_batch_build(batch, tplan_selection{}, -1);
        },
        "ENTER\nENTER\n");
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(batch_record("00000004").has_value());
}

TEST_F(TransportBatches, PrintsCountLiveMembersAndShowTheConfiguredTypes) {
    put_row("op/tpexpb.m", batch_of("00000010", "10/01/24", '0'));
    put_detail("D1            ", "00000010", 'D');
    put_detail("D2            ", "00000010", 'D');
    tpexpb_row live = batch_of("00000011", "10/01/24", '0');
    put_row("op/tpexpb.m", live);
    put_detail("E1            ", "00000011", 'A');
    run([] { tplan_print_all_batches(); });
    const std::string all = newest_spool_text();
    // Both members of this batch are marked 'D', so the count is 0 although two detail rows exist.
    EXPECT_EQ(squeezed(line_of(all, "00000010")), "00000010 Unplanned 0") << all;
    EXPECT_EQ(squeezed(line_of(all, "00000011")), "00000011 Unplanned 1") << all;

    run([] { tplan_print_batch(batch_of("00000010"), 0, false, nullptr); });
    const std::string only_removed = newest_spool_text();
    EXPECT_EQ(only_removed.find("D1"), std::string::npos) << only_removed;

    // Without a second type the Volume column has to vanish from the print. The remembered types
    // are dropped again so that the blank key is seen.
    set_key("OPTPLTYP02", "");
    tplan_prodtype_forget();
    run([&] { tplan_print_batch(live, 0, false, nullptr); });
    const std::string one_type = newest_spool_text();
    EXPECT_NE(one_type.find("Weight"), std::string::npos) << one_type;
    EXPECT_EQ(one_type.find("Volume"), std::string::npos) << one_type;
    EXPECT_EQ(one_type.find(fmsg("added_this_run")), std::string::npos) << one_type;
}

// Under batch status '2' the removed member stays as a 'D' row and the batch moves to '3', the
// status for which the export writes its members again. Under status '0' the row is erased and the
// batch stays as it was.
TEST_F(TransportBatches, RemovalMarksOrErasesByTheBatchStatus) {
    struct removal_case {
        const char* order;
        const char* batch;
        char batch_status;
        bool kept;
        char new_batch_status;
    };
    const removal_case cases[] = {{"R1", "00000020", '2', true, '3'}, {"R2", "00000021", '0', false, '0'}};
    for (const removal_case& c : cases) {
        add_order({c.order, '5', '0', '2'});
        put_row("op/tpexpb.m", batch_of(c.batch, "10/01/24", c.batch_status));
        put_detail(tplan_line_key(c.order, "").c_str(), c.batch, 'A');
    }
    run([&] {
        for (const removal_case& c : cases) EXPECT_EQ(tplan_batch_remove_order(tplan_line_key(c.order, "").c_str()), -1);
    });
    for (const removal_case& c : cases) {
        SCOPED_TRACE(c.order);
        const auto d = detail(tplan_line_key(c.order, ""));
        EXPECT_EQ(d.has_value(), c.kept);
        if (d) {
            EXPECT_EQ(d->action[0], 'D');
        }
        // The order returns to unplanned in both cases, whether its detail was kept or erased.
        EXPECT_EQ(order_status(c.order), '0');
        EXPECT_EQ(batch_record(c.batch)->status[0], c.new_batch_status);
    }
}

// S1 is an order planned as a whole, S2 a planned line, S9 an already removed member whose order
// is not on file, and T1 belongs to another batch. S9 must not stop the deletion, and T1 must
// survive it.
TEST_F(TransportBatches, DeletionResetsLiveMembersAndErasesEveryDetail) {
    add_order({"S1", '5', '0', '1'});
    add_order({"S2", '5', '1', '1'});
    add_line({"S2", 1, 'P', 'Y', 1, 0, ' ', '1'});
    put_row("op/tpexpb.m", batch_of("00000030", "10/01/24", '1'));
    put_detail("S1            ", "00000030", 'A');
    put_detail("S2           1", "00000030", 'C');
    put_detail("S9            ", "00000030", 'D');
    put_detail("T1            ", "00000031", 'A');
    // The contents are told by number: 0 when a live member exists, 1 when there are just removed
    // ones, 2 when there are no details.
    EXPECT_EQ(tplan_batch_contents("00000030"), 0);
    run([] { EXPECT_EQ(tplan_batch_delete("00000030"), -1); });
    EXPECT_FALSE(batch_record("00000030").has_value());
    for (const char* key : {"S1            ", "S2           1", "S9            "}) EXPECT_FALSE(detail(key)) << key;
    EXPECT_TRUE(detail("T1            ").has_value());
    EXPECT_EQ(order_status("S1"), '0');
    EXPECT_EQ(line_status("S2", 1), '0');
    EXPECT_EQ(tplan_batch_contents("00000030"), 2);
}

// K1 is reset and its detail erased before K2 fails, and that work stands. The batch record and
// K2's detail remain, so the batch still shows what could not be released.
TEST_F(TransportBatches, AMemberWhoseOrderCannotBeResetKeepsTheBatch) {
    add_order({"K1", '5', '0', '1'});
    put_row("op/tpexpb.m", batch_of("00000032", "10/01/24", '1'));
    put_detail("K1            ", "00000032", 'A');
    put_detail("K2            ", "00000032", 'A');  // its order is not on file
    const std::string shown = run([] { EXPECT_EQ(tplan_batch_delete("00000032"), 0); });
    EXPECT_NE(shown.find("was not deleted"), std::string::npos) << shown;
    EXPECT_TRUE(batch_record("00000032").has_value());
    EXPECT_TRUE(detail("K2            ").has_value());
    EXPECT_FALSE(detail("K1            ").has_value());
}

TEST_F(TransportBatches, ContentsOfOnlyRemovedMembers) {
    put_detail("D1            ", "00000040", 'D');
    put_detail("D2            ", "00000040", 'D');
    EXPECT_EQ(tplan_batch_contents("00000040"), 1);
    EXPECT_EQ(tplan_batch_contents("00000041"), 2);
}

TEST_F(TransportBatches, AChosenOrderDueADayAfterTheWindowIsRefused) {
    add_order({"W1", '5', '0', ' ', "18/01/24"});
    add_line({"W1", 1});
    add_order({"W2", '5', '0', ' ', "17/01/24"});  // no order transport record: taken by hand
    add_line({"W2", 1, 'P', 'Y', 1, 0});
    const tpexpb_row batch = batch_of("00000050");
    const std::string shown = run([&] {
        // Adding by hand answers 0 for a refusal and -1 when the order is taken. W1 is due
        // 18/01/24, one day past the window, and W2 on its last day.
        EXPECT_EQ(tplan_batch_add_order(batch, "W1", nullptr), 0);
        EXPECT_EQ(tplan_batch_add_order(batch, "W2", nullptr), -1);
    });
    EXPECT_NE(shown.find("Order W1 is not required within the planning window"), std::string::npos) << shown;
    EXPECT_FALSE(detail("W1            ").has_value());
    EXPECT_TRUE(detail("W2            ").has_value());
    EXPECT_EQ(order_status("W2"), '1');
}

}  // namespace
