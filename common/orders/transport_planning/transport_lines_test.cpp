// Transport planning of orders and lines on a temporary company with
// projects DA0746 and DA0820: the requirements screen and its checks, the
// details screen's planning status, removal from planning, replanning of
// batches and loads when a planned order's date moves, the change of the
// planning level, demand records with the works-order look-up, and the
// plan update of a saved line.
#include "common/orders/transport_planning/transport_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/strings.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/narrative_codes.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/transport_planning.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "records/access/extension_engine.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

// Built while static objects are initialised, before a test starts; SetUpTestSuite checks that it
// is not null before it installs the projects.
const auto* env = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// Overlapping matches count, as the search resumes one character after the last hit: "aa" is found
// twice in "aaa". The tests use it to pin how often a popup came up, which has() cannot tell.
int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
// Trailing blanks go, so that a blank-padded field compares equal to a plain literal. The width
// passed takes in the NUL, such as 6 for a five-character vehicle type.
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The key is 13 characters, the code type in three and the code in ten, so VAN becomes "073VAN"
// and seven blanks. It is copied to the front of the row without its NUL. SetUp does not clear
// this table, so a code added by one test is still there for the next.
void vehicle(const char* code, const char* description) {
    narr_code_row r{};
    char key[14];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", "073", code);
    std::memcpy(&r, key, 13);
    std::memcpy(r.description, description, std::strlen(description));
    put_row("ce/cenacode.m", r);
}

// A customer whose transport defaults are priority, book-in 08:00,
// vehicle type VAN and zone NORTH.
void customer(const char* account, int priority) {
    // SetUp does not clear the customer table, so from the second test on the account is on file
    // already. The helper therefore has to cope with both a new and an existing customer.
    slcust_row c{};
    slcust_x cx{};
    field_set(c.customer, account);
    // The extension column is a byte array that holds a binary int, hence a copy of its bytes
    // instead of field_set.
    std::memcpy(cx.def_transport_priori, &priority, sizeof priority);
    field_set(cx.def_bookin_time, "08:00");
    field_set(cx.def_vehicle_type, "VAN");
    field_set(cx.plan_zone, "NORTH");
    FXMarkColumns(18, -1);
    // A zero result is taken to mean that the account exists. The row is then read by its
    // eight-character key and rewritten whole with the new values; what the read puts in old and
    // oldx is not used.
    if (!FileWritex(18, 4, -1, &c, &cx, 0, sizeof c, sizeof cx)) {
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-8.8s", account);
        slcust_row old{};
        slcust_x oldx{};
        FXMarkColumns(18, -1);
        FileReadx(18, 4, -1, 'D', 1, key, 1, &old, &oldx, 0, sizeof old, sizeof oldx);
        FXMarkColumns(18, -1);
        FileRewritex(18, 4, -1, &c, &cx, nullptr, sizeof c, sizeof cx);
    }
}

// Puts an order on file with its planning level and status. Being an ASSERT in a helper, a failed
// write ends the helper alone: the test that called it is marked failed but runs on.
void header(const char* order, char level, char status, const char* required = "01/03/26") {
    ophead_row h{};
    ophead_x x{};
    field_set(h.order_number, order);
    field_set(h.customer, "C001");
    field_set(h.address1, "1 High Street");
    field_set(h.date_required, required);
    // Lets the order's lines produce demand records: line_row() sets no works-order flag on a
    // line, so the flag of the order has to pass tplan_demand_applies().
    field_set(h.back_to_back, "Y");
    x.planning_level[0] = level;
    x.planning_status[0] = status;
    ASSERT_TRUE(ophead_write(-1, h, x));
}

// Builds a line in memory without writing it, so that a test can hand opdet_transport_update() an
// amended line while the one on file stays as it was. The key is ten characters of order number
// and four of line number, right-aligned: ORD3 and 1 give "ORD3", nine blanks and "1".
opdet_row line_row(const char* order, int number, double qty) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = 'P';
    field_set(r.warehouse, "W1");
    field_set(r.product, "SHIRT");
    field_set(r.unit, "EACH");
    field_set(r.description, "Shirt");
    r.ordered_qty = qty;
    return r;
}

// Writes a line that takes part in planning. The quantity matters where weights are worked out: at
// the mean weight of 2 set in SetUp, the default of 5 stands for 10.
void line(const char* order, int number, char status, double qty = 5) {
    const opdet_row r = line_row(order, number, qty);
    opdet_x x{};
    x.planning_required[0] = 'Y';
    x.planning_status[0] = status;
    ASSERT_TRUE(opdet_write(-1, r, x));
}

// Reads from file, so it shows what a call under test has stored and not what it left in the
// caller's records. The result of the read is not tested, so the line must have been written
// first.
opdet_x line_x_of(const char* order, int number) {
    opdet_row r{};
    opdet_x x{};
    opdet_read(-1, order, number, 0, r, x);
    return x;
}
// The counterpart of line_x_of() for the order header, with the same need for the order to be on
// file.
ophead_x header_x_of(const char* order) {
    ophead_row h{};
    ophead_x x{};
    ophead_read(-1, order, 0, h, x);
    return x;
}

// Transport details of a plan key in batch and load, weight figure qty.
void details(const std::string& key, const char* batch, const char* load = "00000001", double weight = 10) {
    // The key must be the full 14 characters, blanks included, since it is copied as it stands.
    // Batch and load must be at least 8 characters long, because 8 bytes are copied whatever their
    // length.
    optrnsd_row r{};
    std::memcpy(r.trans_key, key.data(), key.size());
    std::memcpy(r.batch_number, batch, 8);
    std::memcpy(r.load_number, load, 8);
    std::memcpy(r.drop_number, "001", 3);
    // 'A' marks live details. The removal tests look for its change to 'D', which is how details
    // kept for the planner are told from current ones.
    r.action[0] = 'A';
    // The name has to be one of the product types SetUp configures; WEIGHT is the first of them,
    // OPTPLTYP01.
    field_set(r.type_name_00, "WEIGHT");
    r.type_qty_00 = weight;
    put_row("op/optrnsd.m", r);
}

// False when no row has exactly this key. The key goes into a zeroed buffer, so it ends in a NUL
// although only its own characters are copied.
bool details_of(const std::string& key, optrnsd_row& r) {
    const dbi_handle t(dbi_open("op/optrnsd.m", 0, 0, 0));
    char k[64] = {};
    std::memcpy(k, key.data(), key.size());
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &r, sizeof r) >= 0;
}

// The transport requirements of key: its vehicle type, priority and the
// first two banned types.
void requirements(const std::string& key, const char* vehicle_type, int priority = 4, const char* ban1 = "",
                  const char* ban2 = "") {
    // Several tests call this again for a key already on file and count on put_row() replacing the
    // row, bans included.
    opordtp_row r{};
    std::memcpy(r.trans_key, key.data(), key.size());
    r.priority = priority;
    field_set(r.vehicle_type, vehicle_type);
    // Each banned type takes six bytes, five characters and a NUL, so the second one starts at
    // offset 6. An empty argument leaves its slot blank.
    std::snprintf(r.vehicle_bans, 6, "%s", ban1);
    std::snprintf(r.vehicle_bans + 6, 6, "%s", ban2);
    put_row("op/opordtp.m", r);
}

bool requirements_of(const std::string& key, opordtp_row& r) {
    const dbi_handle t(dbi_open("op/opordtp.m", 0, 0, 0));
    char k[64] = {};
    std::memcpy(k, key.data(), key.size());
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &r, sizeof r) >= 0;
}

// Batch and load get the same status, so a test can see both turn to '3'. The load key is batch
// and load number run together: batch 00000002 gives "0000000200000001". A second call for the
// same number gives the batch a new status.
void batch(const char* number, char status) {
    tpexpb_row b{};
    field_set(b.batch_number, number);
    field_set(b.description, "Monday round");
    b.status[0] = status;
    put_row("op/tpexpb.m", b);
    opldhd_row l{};
    std::snprintf(l.load_ref, sizeof l.load_ref, "%-8.8s%-8.8s", number, "00000001");
    l.status[0] = status;
    put_row("op/opldhd.m", l);
}

// '?' stands for a batch that is not on file. No test expects that character, so a missing row
// fails the comparison and cannot pass for a status.
char batch_status(const char* number) {
    const dbi_handle t(dbi_open("op/tpexpb.m", 0, 0, 0));
    char k[64] = {};
    std::snprintf(k, sizeof k, "%s", number);
    tpexpb_row b{};
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &b, sizeof b) >= 0 ? b.status[0] : '?';
}
// Looks at load 00000001 of the batch, the one that batch() writes and details() refers to by
// default.
char load_status(const char* number) {
    const dbi_handle t(dbi_open("op/opldhd.m", 0, 0, 0));
    char k[64] = {};
    std::snprintf(k, sizeof k, "%-8.8s%-8.8s", number, "00000001");
    opldhd_row l{};
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &l, sizeof l) >= 0 ? l.status[0] : '?';
}

// Walks the whole table in key order until a read fails. Key buffer and row are shared by all the
// reads, so each row is copied out before the next one overwrites it.
std::vector<opdmsup_row> demands() {
    std::vector<opdmsup_row> out;
    const dbi_handle t(dbi_open("op/opdmsup.m", 0, 0, 0));
    char k[64] = {};
    opdmsup_row r{};
    for (int mode = DBI_FIRST; dbi_read(t.get(), mode, k, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    return out;
}

// The works-order look-up of a demand record: ORD3 line 1 is supplied.
// A works order header for a sales order line, written with its extension
// columns as works order creation writes it.
void works_order(const char* number, const char* customer, const char* sales_line, double quantity) {
    // Sets the three things the look-up compares: the stock key from warehouse and product, the
    // customer, and the sales order line. The product is fixed at SHIRT in W1, the same as in
    // line_row().
    bmwoh_row h{};
    field_set(h.order_number, number);
    std::memcpy(h.warehouse, "W1", 2);  // the stock key: warehouse and product
    field_set(h.product, "SHIRT");
    field_set(h.customer, customer);
    field_set(h.date_required, "20/03/26");
    // The look-up hands these units on as well: they come back as wo_reference in the demand
    // record.
    field_set(h.units, "EACH");
    h.quantity_required = quantity;
    bmwoh_x x{};
    // The link to the sales order line is an extension column, so it goes into x, and the header
    // is written together with x.
    field_set(x.sales_order_line, sales_line);
    FXMarkColumns(837, -1);
    ASSERT_GE(FileWritex(837, 0, -1, &h, &x, 0, sizeof h, sizeof x), 0) << number;
}

class TransportLines : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the projects stay installed from test to test while SetUp
    // renews the data.
    static void SetUpTestSuite() {
        ASSERT_NE(env, nullptr);
        install_projects({"DA0746", "DA0820"});
    }
    // Tests share order numbers such as ORD1 and batch numbers such as 00000001, so the planning,
    // order and works-order tables are emptied each time. Customers, stock and vehicle codes are
    // not emptied but written again.
    void SetUp() override {
        for (const char* t : {"op/optrnsd.m", "op/opordtp.m", "op/tpexpb.m", "op/opldhd.m", "op/opdmsup.m",
                              "op/ophead.m", "op/opdet.m", "op/ophdtp.m", "op/opdttp.m", "bm/bmwoh.m", "bm/bmwohso.m"})
            clear_table(t);
        set_key("OPTPLTYP01", "WEIGHT");
        set_key("OPTPLTYP02", "VOLUME");
        // The usual setting, under which status '1' is not locked. The test that sets it to YES
        // relies on this line to put it back for those that follow.
        set_key("OPTPLNLOCK", "NO");
        set_key("STWEIGHT", "");
        set_key("OPSHIPDATE", "NO");
        stock_row s{};
        stock_row_key_set(s, "W1", "SHIRT");
        // The expected weights rest on the mean of these two, (3 + 1) / 2 = 2 for each piece.
        // Changing either one changes the 16 expected in two tests.
        s.weight = 3;
        s.low_weight = 1;
        put_row("st/stock.m", s);
        vehicle("VAN", "Small van");
        vehicle("LORY", "Lorry");
        // Priority 0 lies outside 1 to 9, so a requirements screen filled from this customer
        // cannot be saved until a priority is typed.
        customer("C001", 0);
        // Product types and the batch last shown are remembered between calls. Without forgetting
        // the batch, a test that replans 00000001 after another has done so would miss its popup,
        // and its scripted ENTER would go elsewhere.
        tplan_prodtype_forget();
        tplan_replan_forget();
    }
};

// ---------------------------------------------------------------- requirements screen

TEST_F(TransportLines, ABlankPriorityIsRefusedUntilOneToNineIsGiven) {
    // The first F9 is refused because the customer's default priority is 0, ENTER closes the
    // popup, 5 is typed and the second F9 saves. The other three fields are never touched, so
    // their values must come from the customer's defaults.
    const auto r = in_process(
        [] {
            EXPECT_EQ(tplan_line_entry("C001", "ORD1         1"), -1);
            opordtp_row row{};
            ASSERT_TRUE(requirements_of("ORD1         1", row));
            EXPECT_EQ(static_cast<int>(row.priority), 5);
            EXPECT_EQ(text(row.vehicle_type, 6), "VAN");
            EXPECT_EQ(text(row.zone, 11), "NORTH");
            EXPECT_EQ(text(row.bookin_time, 6), "08:00");
        },
        "F9\nENTER\n=5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP inv_trans_priority"), 1) << r.transcript;
}

// Each case starts from a stored row with the faulty bans. F9 is refused with the popup, ENTER
// closes it, and F1 leaves with 0 and nothing saved.
TEST_F(TransportLines, BannedTypesMayNeitherBeTheVehicleTypeNorRepeat) {
    struct ban_case {
        const char* first;
        const char* second;
        const char* popup;
    };
    // The vehicle type is VAN, so banning VAN clashes with it, while LORY twice is a plain repeat.
    // BIKE must stay out of the vehicle codes in this whole program, as that table is not cleared
    // between tests.
    const ban_case cases[] = {{"VAN", "", "ban_same_default"},
                              {"LORY", "LORY", "duplicate"},
                              {"BIKE", "", "invalid_vehicle_type"}};
    for (const ban_case& c : cases) {
        SCOPED_TRACE(c.popup);
        // Priority 3 is valid, so that F9 gets past the priority check and it is the bans that
        // stop the save.
        requirements("ORD1         1", "VAN", 3, c.first, c.second);
        const auto r = in_process([] { EXPECT_EQ(tplan_line_entry("C001", "ORD1         1"), 0); },
                                // An unknown banned type is named once as the screen opens.
                                std::string(std::string(c.popup) == "invalid_vehicle_type" ? "ENTER\n" : "") +
                                    "F9\nENTER\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.popup)) << r.transcript;
    }
}

// A code of five letters fills the field: typed or chosen from the list of
// vehicle types it is known, and a banned type is kept as it is.
TEST_F(TransportLines, AVehicleTypeOfFiveLettersIsKnownTypedOrChosen) {
    // Five letters leave just the NUL in a six-byte slot, the longest code that fits. In the
    // browse the codes stand as LORY, RIGID, VAN, so one DOWN reaches RIGID; the first F9 chooses
    // it and the second saves the screen. A new code sorting before RIGID would shift this.
    vehicle("RIGID", "Rigid lorry");
    struct entry_case {
        const char* what;
        const char* keys;
        bool described;  // the choice puts its description beside it
    };
    // The fifth field is the first banned type; the list of codes starts
    // at LORY, RIGID comes next.
    const entry_case cases[] = {{"typed", "TAB\nTAB\nTAB\nTAB\n=RIGID\nF9\n", false},
                                {"chosen with F2", "TAB\nTAB\nTAB\nTAB\nF2\nDOWN\nF9\nF9\n", true}};
    for (const entry_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, which also wipes the RIGID that the case before has saved as
        // a ban.
        requirements("ORD1         1", "VAN", 3);
        const auto r = in_process(
            [] {
                EXPECT_EQ(tplan_line_entry("C001", "ORD1         1"), -1);
                opordtp_row stored{};
                ASSERT_TRUE(requirements_of("ORD1         1", stored));
                EXPECT_EQ(text(stored.vehicle_bans, 6), "RIGID");
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP invalid_vehicle_type")) << r.transcript;
        // The typed case goes straight from the code to F9, so no description is expected in its
        // transcript.
        EXPECT_EQ(has(r.transcript, "banned_v_type_desc[1] = \"Rigid lorry"), c.described) << r.transcript;
    }
    // The function needs 31 bytes here: 30 characters padded with blanks and a NUL, hence the
    // rtrim() before comparing.
    char description[32];
    EXPECT_EQ(tplan_vehicle_desc("RIGID", description), -1);
    EXPECT_EQ(std::string(rtrim(description)), "Rigid lorry");
}

// ---------------------------------------------------------------- details screen

TEST_F(TransportLines, APlannedStatusMayOnlyBecomeReplan) {
    // Status '2' is tried with '0' first, which is refused with a popup, and then with '3', which
    // is accepted. The batch is put on file because the screen shows its description, checked
    // below as "Monday round".
    details("ORD1         1", "00000007");
    batch("00000007", '2');
    const auto r = in_process(
        [] {
            char status[2] = "2";
            tplan_details_screen("C001", status, "ORD1         1", 0);
            EXPECT_EQ(status[0], '3');
        },
        "=0\nF9\nENTER\n=3\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP only_changeto_replan")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Monday round")) << r.transcript;
}

// ---------------------------------------------------------------- removal and replanning

TEST_F(TransportLines, RemovingAPlannedLineKeepsItsDetailsAsDeleted) {
    struct removal_case {
        char status;
        bool kept;
        char after;
    };
    // '1' is dropped like '0' because OPTPLNLOCK is NO here; with YES it would turn to '3'. The
    // details are put back for each case, so a row left as 'D' by the one before is live again.
    const removal_case cases[] = {{'2', true, '3'}, {'3', true, '3'}, {'0', false, '0'}, {'1', false, '1'}};
    for (const removal_case& c : cases) {
        SCOPED_TRACE(c.status);
        details("ORD1         1", "00000007");
        requirements("ORD1         1", "VAN");
        char status[2] = {c.status, '\0'};
        EXPECT_EQ(tplan_line_delete("ORD1         1", status), -1);
        EXPECT_EQ(status[0], c.after);
        optrnsd_row d{};
        EXPECT_EQ(details_of("ORD1         1", d), c.kept);
        if (c.kept) {
            EXPECT_EQ(d.action[0], 'D');
        }
        opordtp_row q{};
        EXPECT_FALSE(requirements_of("ORD1         1", q));
    }
}

TEST_F(TransportLines, ANewDateReplansEveryPlannedLineAndEachBatchOnce) {
    header("ORD3", '1', '2');
    line("ORD3", 1, '2');
    line("ORD3", 2, '2');
    line("ORD3", 3, '2');
    details("ORD3         1", "00000001");
    details("ORD3         2", "00000001");
    details("ORD3         3", "00000002");
    batch("00000001", '2');
    batch("00000002", '2');
    const auto r = in_process(
        [] {
            // Only the first matches the line's product, line and customer.
            works_order("WO-70", "C999", "ORD3         1", 40);
            works_order("WO-71", "C001", "ORD3         9", 30);
            works_order("WO-77", "C001", "ORD3         1", 12);
            ophead_row old{};
            ophead_x old_x{};
            ASSERT_TRUE(ophead_read(-1, "ORD3", 0, old, old_x));
            // Both pairs start as copies of what is on file, so the required date, moved from
            // 01/03/26 to 08/03/26, is the one difference the call can find.
            ophead_row now = old;
            ophead_x now_x = old_x;
            field_set(now.date_required, "08/03/26");
            tplan_order_changed(old, old_x, now, now_x);
            EXPECT_EQ(now_x.planning_status[0], '3');
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP replan_batch"), 2) << r.transcript;
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(line_x_of("ORD3", n).planning_status[0], '3') << n;
    EXPECT_EQ(batch_status("00000001"), '3');
    EXPECT_EQ(batch_status("00000002"), '3');
    EXPECT_EQ(load_status("00000001"), '3');

    // The date was put back: one demand record a line, code 4; the line a
    // works order supplies names it.
    const std::vector<opdmsup_row> d = demands();
    ASSERT_EQ(d.size(), 3u);
    for (const opdmsup_row& row : d) {
        EXPECT_EQ(static_cast<int>(row.change_code), 4);
        EXPECT_EQ(text(row.stock_key, 23), "W1SHIRT");
        EXPECT_EQ(static_cast<int>(row.quantity), 5);
        // The records are told apart by their line key and not by position, so the order in which
        // demands() returns them does not matter.
        const bool supplied = text(row.line_key, 31) == "ORD3         1";
        EXPECT_EQ(text(row.no_works_order, 2), supplied ? "N" : "Y");
        if (supplied) {
            EXPECT_EQ(text(row.works_order, 32).substr(0, 5), "WO-77");
            EXPECT_EQ(static_cast<int>(row.wo_quantity), 12);
            // The date is kept as a day number, so the text given to works_order() is converted
            // with datchk() before comparing.
            EXPECT_EQ(static_cast<long>(row.wo_date), datchk("20/03/26"));
            EXPECT_EQ(text(row.wo_reference, 14), "EACH");
        }
    }
}

// ---------------------------------------------------------------- planning level

TEST_F(TransportLines, LinesInTwoBatchesCannotBePlannedAsAWholeOrder) {
    header("ORD4", '0', '2');
    line("ORD4", 1, '2');
    line("ORD4", 2, '2');
    details("ORD4         1", "00000001");
    details("ORD4         2", "00000002");
    const auto r = in_process(
        [] {
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(-1, "ORD4", 0, h, x));
            EXPECT_EQ(tplan_order_update("ORD4", h, x, "C001", '1'), 0);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP mix_of_lines")) << r.transcript;
    EXPECT_EQ(line_x_of("ORD4", 1).planning_status[0], '2');
    optrnsd_row d{};
    ASSERT_TRUE(details_of("ORD4         1", d));
    EXPECT_EQ(d.action[0], 'A');
}

TEST_F(TransportLines, LinesOfOneBatchBecomeOneOrderPlan) {
    // As above, but with both lines in one batch, so their plans can be merged under the order's
    // own key, the number and ten blanks for ORD5.
    header("ORD5", '0', '2');
    line("ORD5", 1, '2', 5);
    line("ORD5", 2, '2', 3);
    details("ORD5         1", "00000001");
    details("ORD5         2", "00000001");
    batch("00000001", '2');
    const auto r = in_process(
        [] {
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(-1, "ORD5", 0, h, x));
            EXPECT_EQ(tplan_order_update("ORD5", h, x, "C001", '1'), -1);
            EXPECT_EQ(x.planning_status[0], '3');
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    optrnsd_row d{};
    ASSERT_TRUE(details_of("ORD5          ", d));
    EXPECT_EQ(std::string(d.batch_number, 8), "00000001");
    // The figure is worked out from the quantities of the lines. Adding up the weight of 10 that
    // each line's details hold would give 20.
    EXPECT_DOUBLE_EQ(static_cast<double>(d.type_qty_00), 16);  // (5 + 3) x mean 2
    ASSERT_TRUE(details_of("ORD5         1", d));
    EXPECT_EQ(d.action[0], 'D');
    opordtp_row q{};
    ASSERT_TRUE(requirements_of("ORD5          ", q));
    // Neither line had requirements of its own, so VAN can only be the customer's default vehicle
    // type.
    EXPECT_EQ(text(q.vehicle_type, 6), "VAN");
    EXPECT_EQ(batch_status("00000001"), '3');
}

// ---------------------------------------------------------------- plan update of a saved line

TEST_F(TransportLines, ARaisedQuantityMovesTheOrderFiguresAndReplansAPlannedOrder) {
    // The weight must follow the quantity in all three cases; what differs is whether the order is
    // replanned. A planned order is, and one at status '1' only while the lock is YES.
    struct raise_case {
        char status;
        const char* lock;
        char after;
    };
    const raise_case cases[] = {{'2', "NO", '3'}, {'1', "NO", '1'}, {'1', "YES", '3'}};
    for (const raise_case& c : cases) {
        SCOPED_TRACE(std::string(1, c.status) + c.lock);
        set_key("OPTPLNLOCK", c.lock);
        // Gives each case its own order, ORD62N, ORD61N and ORD61Y, since the tables are not
        // cleared between cases and header() writes a new row.
        const std::string order = std::string("ORD6") + c.status + c.lock[0];
        header(order.c_str(), '0', c.status);
        line(order.c_str(), 1, '0', 5);
        details(tplan_order_key(order.c_str()), "00000001", "00000001", 10);
        const auto r = in_process(
            [&] {
                ophead_x hx = header_x_of(order.c_str());
                // The line on file still has 5 pieces; the amended one with 8 exists in memory
                // alone.
                opdet_row l = line_row(order.c_str(), 1, 8);
                opdet_x lx = line_x_of(order.c_str(), 1);
                // The line as it was loaded: 5 of SHIRT in W1. Its weight, 5 x 2, is taken off the
                // order's 10 before the 8 x 2 of the amended line is added. The stock key is two
                // characters of warehouse and twenty of product.
                line_image image{};
                image.ordered_qty = 5;
                std::snprintf(image.stock_key, sizeof image.stock_key, "%-2.2s%-20.20s", "W1", "SHIRT");
                opdet_transport_update(order.c_str(), hx, l, lx, image, -1);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        optrnsd_row d{};
        ASSERT_TRUE(details_of(tplan_order_key(order.c_str()), d));
        EXPECT_DOUBLE_EQ(static_cast<double>(d.type_qty_00), 16);  // 10 - 5 x 2 + 8 x 2
        // Read back from file. The test itself does not rewrite the header, so the new status must
        // have been stored by opdet_transport_update().
        EXPECT_EQ(header_x_of(order.c_str()).planning_status[0], c.after);
    }
}

TEST_F(TransportLines, ALineLeavingPlanningKeepsOrDropsItsDetails) {
    header("ORD7", '1', '0');
    line("ORD7", 1, '2');
    line("ORD7", 2, '0');
    details("ORD7         1", "00000001");
    details("ORD7         2", "00000001");
    requirements("ORD7         2", "VAN");
    batch("00000001", '2');
    const auto r = in_process(
        [] {
            ophead_x hx = header_x_of("ORD7");
            line_image image{};
            image.planning_required[0] = 'Y';
            image.ordered_qty = 5;
            // A planned line deleted.
            opdet_row deleted = line_row("ORD7", 1, 5);
            deleted.line_type[0] = 'D';
            opdet_x dx = line_x_of("ORD7", 1);
            opdet_transport_update("ORD7", hx, deleted, dx, image, -1);
            // Checks the caller's record, in which the call has changed the status from '2' to
            // '3'.
            EXPECT_EQ(dx.planning_status[0], '3');
            // An unplanned line whose planning was switched off.
            opdet_row off = line_row("ORD7", 2, 5);
            opdet_x ox = line_x_of("ORD7", 2);
            ox.planning_required[0] = 'N';
            opdet_transport_update("ORD7", hx, off, ox, image, -1);
            EXPECT_EQ(ox.planning_status[0], '0');
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    optrnsd_row d{};
    ASSERT_TRUE(details_of("ORD7         1", d));
    EXPECT_EQ(d.action[0], 'D');
    EXPECT_FALSE(details_of("ORD7         2", d));
    opordtp_row q{};
    EXPECT_FALSE(requirements_of("ORD7         2", q));
}

// ---------------------------------------------------------------- deleted and converted orders

TEST_F(TransportLines, ADeletedOrderLeavesItsPlansAndTheHeldOnesAreReplanned) {
    header("ORD8", '1', '0');
    line("ORD8", 1, '2');
    line("ORD8", 2, '0');
    details("ORD8         1", "00000001");
    details("ORD8         2", "00000001");
    requirements("ORD8         1", "VAN");
    batch("00000001", '2');
    header("ORD9", '0', '2');
    details("ORD9          ", "00000002");
    batch("00000002", '2');
    const auto r = in_process(
        [] {
            for (const char* order : {"ORD8", "ORD9"}) {
                ophead_x x = header_x_of(order);
                tplan_order_delete(order, x);
            }
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    optrnsd_row d{};
    ASSERT_TRUE(details_of("ORD8         1", d));
    EXPECT_EQ(d.action[0], 'D');
    EXPECT_FALSE(details_of("ORD8         2", d));
    opordtp_row q{};
    EXPECT_FALSE(requirements_of("ORD8         1", q));
    ASSERT_TRUE(details_of("ORD9          ", d));
    EXPECT_EQ(d.action[0], 'D');
    EXPECT_EQ(batch_status("00000001"), '3');
    EXPECT_EQ(batch_status("00000002"), '3');
}

// Keys of whole orders, padded to 14 characters. When STD2 is moved, ORD10 already has the row it
// got from STD1, so it must still say VAN and not LORY. A key without requirements also gives -1.
TEST_F(TransportLines, RequirementsMoveToAConvertedOrderUnlessItHasItsOwn) {
    requirements("STD1          ", "VAN");
    EXPECT_EQ(tplan_requirements_move("STD1          ", "ORD10         "), -1);
    opordtp_row q{};
    EXPECT_FALSE(requirements_of("STD1          ", q));
    ASSERT_TRUE(requirements_of("ORD10         ", q));
    EXPECT_EQ(text(q.vehicle_type, 6), "VAN");
    // The new key keeps a row it has; nothing to move is no failure.
    requirements("STD2          ", "LORY");
    EXPECT_EQ(tplan_requirements_move("STD2          ", "ORD10         "), -1);
    ASSERT_TRUE(requirements_of("ORD10         ", q));
    EXPECT_EQ(text(q.vehicle_type, 6), "VAN");
    EXPECT_EQ(tplan_requirements_move("NONE          ", "ORD11         "), -1);
}

TEST_F(TransportLines, APlanIsInProgressWhileItsBatchIsOutWithThePlanner) {
    header("OR12", '0', '1');
    details("OR12          ", "00000005");
    header("OR13", '1', '1');
    line("OR13", 1, '1');
    line("OR13", 2, '1');
    details("OR13         2", "00000005");
    struct progress_case {
        char batch;
        bool busy;
    };
    for (const progress_case c : {progress_case{'1', true}, progress_case{'2', false}, progress_case{'3', false}}) {
        SCOPED_TRACE(c.batch);
        batch("00000005", c.batch);
        EXPECT_EQ(tplan_in_progress("OR12", '0', 0), c.busy);
        EXPECT_EQ(tplan_in_progress("OR13", '1', 1), c.busy);
        // With lines at 0 the plans of the lines are not looked at, so the answer is false even
        // while the batch is at '1'.
        EXPECT_FALSE(tplan_in_progress("OR13", '1', 0));
    }
}

TEST_F(TransportLines, OutsideOrderEntryTheMenuOnlyShowsThePlan) {
    requirements("OR14         1", "VAN");
    header("OR15", '2', '0');
    const auto r = in_process(
        [] {
            char status[2] = "2";
            tplan_line_menu(0, "C001", "OR14         1", status);
            // Outside order entry the menu must leave the caller's status as it was.
            EXPECT_EQ(status[0], '2');
            tplan_plan_view("OR14         2");
            ophead_row h{};
            ophead_x x{};
            ASSERT_TRUE(ophead_read(-1, "OR15", 0, h, x));
            tplan_order_menu("OR15", h, x);
        },
        "F9\nENTER\nF1\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "FORM transport_browse")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "vehicle_type = \"VAN\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_plan_details")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_planning")) << r.transcript;
}

}  // namespace
