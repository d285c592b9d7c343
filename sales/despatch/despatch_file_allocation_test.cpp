// The serials and batches of an ASCII despatch file made the allocation of
// their lines, through runs of mode "A" on a temporary company: which
// layers a line keeps, gives back and takes, the refusals in the run log,
// bundles, and two runs at once over one free serial.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/currencies.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

const bool home_set = [] {
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    return true;
}();
const auto* env = temp_company();

using namespace despatch_test;

std::string line4(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%4d", n);
    return b;
}

// ---------------------------------------------------------------- the company

// The SERIAL and BATCH records follow the DETAIL of their line.
// A layer of product: its sequence, serial, batch, quantity, free quantity
// and whether it passed inspection.
void layer(const char* product, const char* sequence, const char* serial, const char* batch, double qty, double free,
           char passed = 'Y') {
    const std::string key = stock_test::item(product);
    stque_row q{};
    std::memcpy(q.stock_key, key.data(), 22);
    field_set(q.sequence, sequence);
    char p[21];
    std::snprintf(p, sizeof p, "%-20.20s", product);
    std::memcpy(q.product, p, 20);
    field_set(q.serial_number, serial);
    field_set(q.batch_number, batch);
    q.passed[0] = passed;
    char k[48];
    std::snprintf(k, sizeof k, "%.22s999999%s", key.c_str(), sequence);
    field_set(q.expiry_key, k);
    q.quantity = qty;
    q.free_quantity = free;
    q.unit_cost = 2;
    put_row("st/stque.m", q);
}

// An allocation of qty of the layer to line n of the order.
void allocation(const char* product, const char* sequence, const char* order, int n, double qty) {
    stalloc_row a{};
    char k[64];
    std::snprintf(k, sizeof k, "%.22s%-6.6sS%-10.10s%4d", stock_test::item(product).c_str(), sequence, order, n);
    std::memcpy(&a, k, 43);
    a.alloc_qty = qty;
    put_row("st/stalloc.m", a);
}

// The allocations of line n of the order, by layer sequence.
std::map<std::string, double> allocations(const char* order, int n) {
    char ref[32];
    std::snprintf(ref, sizeof ref, "S%-10.10s%4d", order, n);
    std::map<std::string, double> out;
    for (const stalloc_row& a : read_back::rows_of<stalloc_row>("st/stalloc.m"))
        if (std::string(a.order_ref, 15) == ref) out[std::string(a.queue_key + 22, 6)] += a.alloc_qty;
    return out;
}

// The free quantity and serial of each layer of product, by sequence.
struct layer_view {
    double quantity = 0, free = 0;
    std::string serial;
};
std::map<std::string, layer_view> layers(const char* product) {
    const std::string key = stock_test::item(product);
    std::map<std::string, layer_view> out;
    for (const stque_row& q : read_back::rows_of<stque_row>("st/stque.m"))
        if (std::string(q.stock_key, 22) == key)
            out[std::string(q.sequence, 6)] = {q.quantity, q.free_quantity, std::string(rtrim(q.serial_number))};
    return out;
}

opdet_row stored_line(const char* number, int line) {
    opdet_row row{};
    opdet_x x{};
    opdet_read(-1, number, line, 0, row, x);
    return row;
}

// A company with stock control and DA0414, the keys a case changes set
// again at its start and end, so that no case sees another's. Without issue from the queue
// (STLIFOFIFO blank) the allocation the file leaves stays to be read after
// the despatch; fifo issues the despatched lines' allocated layers.
struct allocation_company {
    explicit allocation_company(const char* lifo_fifo = "", const char* alloc_ser = "IN") {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "st/stock.m", "st/stque.m", "st/stalloc.m", "sl/slcust.m",
                              "st/sthist.m", "op/opmem.m"})
            clear_table(t);
        run_settings(true);
        set_key("STLIFOFIFO", lifo_fifo);
        set_key("STQTYDEC", "0");
        set_key("OPALLOCSER", alloc_ser);
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_projects({"DA0414"});
        see_projects();
    }
    ~allocation_company() {
        set_projects({});
        see_projects();
        set_key("STINSPECT", "NONE");
        set_key("STBATINFO", "NO");
        set_key("STLIFOFIFO", "");
    }
};

int run_in_child(const std::string& file) {
    const std::filesystem::path out = company_dir() / "alloc-result.txt";
    const auto child = in_process([&] { std::ofstream(out) << opdent_run("A", "", file.c_str()); });
    EXPECT_EQ(child.status, 0) << child.transcript;
    return std::atoi(slurp(out).c_str());
}

std::vector<std::string> serial_records(int, std::initializer_list<const char*> serials) {
    std::vector<std::string> out;
    for (const char* s : serials) {
        out.push_back("SERIAL");
        out.push_back(field("serial_number", s));
    }
    return out;
}
std::vector<std::string> batch_records(int, std::initializer_list<std::pair<const char*, const char*>> batches) {
    std::vector<std::string> out;
    for (const auto& [batch, qty] : batches) {
        out.push_back("BATCH");
        out.push_back(field("batch_number", batch));
        out.push_back(field("despatched_qty", qty));
    }
    return out;
}
std::string order_file(const char* order, int line, const char* qty, const std::vector<std::string>& records,
                       const char* name = "alloc.txt") {
    std::vector<std::string> lines = {"HEADER", field("order_number", order), "DETAIL",
                                      field("order_line_no", line4(line)), field("despatched_qty", qty)};
    lines.insert(lines.end(), records.begin(), records.end());
    return write_file(lines, name);
}

// A serial line of 3 allocated S1, S2, S3, with S4 free on its own layer
// and layer 000005 free without a serial.
void serial_stock(const char* order) {
    put_stock("SER", 'S', 5, 3);
    layer("SER", "000001", "S1", "", 1, 0);
    layer("SER", "000002", "S2", "", 1, 0);
    layer("SER", "000003", "S3", "", 1, 0);
    layer("SER", "000004", "S4", "", 1, 1);
    layer("SER", "000005", "", "", 1, 1);
    for (const char* s : {"000001", "000002", "000003"}) allocation("SER", s, order, 1, 1);
    put_order(order, {{1, 'P', "SER", 3, ' ', 'S'}}, "6", "0");
}

// ---------------------------------------------------------------- serials

// The file names two allocated serials and a free one: the third
// allocated layer goes back, the free one is taken, two are kept, and the
// line is despatched. With OPALLOCSER "OUT" a serial no layer carries goes
// to the allocated layer the file does not name; under "IN" it is refused.
TEST(FileAllocation, SerialsOfTheFileBecomeTheLinesAllocation) {
    struct {
        const char* what;
        const char* alloc_ser;
        const char* third;
        bool accepted;
        std::map<std::string, double> allocated;
        std::string layer3_serial;
        const char* logged;
    } cases[] = {
        {"a free serial", "IN", "S4", true, {{"000001", 1}, {"000002", 1}, {"000004", 1}}, "S3", ""},
        {"unknown under OUT", "OUT", "NEW9", true, {{"000001", 1}, {"000002", 1}, {"000003", 1}}, "NEW9", ""},
        {"unknown under IN", "IN", "NEW9", false, {{"000001", 1}, {"000002", 1}, {"000003", 1}}, "S3",
         "Serial number NEW9 not available"},
    };
    for (const auto& c : cases) {
        allocation_company co("", c.alloc_ser);
        serial_stock("SA1");
        const std::string file = order_file("SA1", 1, "3", serial_records(1, {"S1", "S2", c.third}));
        EXPECT_EQ(run_in_child(file), c.accepted ? 0 : -2) << c.what << "\n" << work_log();
        EXPECT_EQ(allocations("SA1", 1), c.allocated) << c.what << "\n" << work_log();
        const auto l = layers("SER");
        EXPECT_EQ(l.at("000003").serial, c.layer3_serial) << c.what;
        const bool released = c.allocated.count("000003") == 0;
        EXPECT_DOUBLE_EQ(l.at("000003").free, released ? 1 : 0) << c.what;
        EXPECT_DOUBLE_EQ(l.at("000004").free, c.allocated.count("000004") ? 0 : 1) << c.what;
        EXPECT_DOUBLE_EQ(l.at("000005").free, 1) << c.what;
        EXPECT_EQ(stored_line("SA1", 1).line_state[0] == 'D', c.accepted) << c.what << "\n" << work_log();
        if (*c.logged) {
            EXPECT_NE(work_log().find(c.logged), std::string::npos) << c.what << "\n" << work_log();
        }
    }
}

// Under OUT a serial no layer carries and no unnamed allocation can take
// goes to a free layer; with none free the line is refused and keeps its
// allocation. The count of serials must be the despatched quantity.
TEST(FileAllocation, SerialRefusalsLeaveTheAllocationAsItWas) {
    {
        allocation_company co("", "OUT");
        serial_stock("SB1");
        const std::string file = order_file("SB1", 1, "3", serial_records(1, {"S1", "S2"}));
        EXPECT_EQ(run_in_child(file), -2) << work_log();
        EXPECT_NE(work_log().find("Number of serial numbers differs from the despatched quantity"), std::string::npos)
            << work_log();
        EXPECT_EQ(allocations("SB1", 1).size(), 3u);
        EXPECT_NE(stored_line("SB1", 1).line_state[0], 'D');
    }
    {
        // Line of 3 allocated S1 and S2 only: the new serials take, first
        // nothing unnamed (both are named), then the free layers 000004 and
        // 000005; a fourth layer is wanted for a line of 4 and none is left.
        allocation_company co("", "OUT");
        put_stock("SER", 'S', 4, 2);
        layer("SER", "000001", "S1", "", 1, 0);
        layer("SER", "000002", "S2", "", 1, 0);
        layer("SER", "000004", "", "", 1, 1);
        allocation("SER", "000001", "SB2", 1, 1);
        allocation("SER", "000002", "SB2", 1, 1);
        put_order("SB2", {{1, 'P', "SER", 4, ' ', 'S'}}, "6", "0");
        const std::string file = order_file("SB2", 1, "4", serial_records(1, {"S1", "S2", "N1", "N2"}));
        EXPECT_EQ(run_in_child(file), -2) << work_log();
        EXPECT_NE(work_log().find("Not enough stock for the serial numbers given"), std::string::npos) << work_log();
        EXPECT_EQ(allocations("SB2", 1), (std::map<std::string, double>{{"000001", 1}, {"000002", 1}}));
        EXPECT_DOUBLE_EQ(layers("SER").at("000004").free, 1);
        EXPECT_EQ(layers("SER").at("000004").serial, "");
    }
}

// A serial on a layer not yet inspected is not taken under STINSPECT
// FORBIDDEN: the line is refused ("batch_uninspected", "cant_allocate")
// and the order skipped, its line keeping the two serials it had.
TEST(FileAllocation, AnUninspectedSerialIsNotTakenWhereInspectionIsRequired) {
    allocation_company co("FIFO");
    set_key("STINSPECT", "FORBIDDEN");
    set_key("STBATINFO", "YES");
    put_stock("SER", 'S', 3, 2);
    layer("SER", "000001", "S1", "", 1, 0);
    layer("SER", "000002", "S2", "", 1, 0);
    layer("SER", "000003", "S3", "", 1, 1, 'N');
    allocation("SER", "000001", "SU1", 1, 1);
    allocation("SER", "000002", "SU1", 1, 1);
    put_order("SU1", {{1, 'P', "SER", 3, ' ', 'S'}}, "6", "0");
    const std::string file = order_file("SU1", 1, "3", serial_records(1, {"S1", "S2", "S3"}));
    EXPECT_EQ(run_in_child(file), -2) << work_log();
    const std::string log = work_log();
    const size_t uninspected = log.find("Serial number S3 is on stock not yet inspected");
    ASSERT_NE(uninspected, std::string::npos) << log;
    EXPECT_NE(log.find("Not enough free stock of Stock record 01 SER", uninspected), std::string::npos) << log;
    EXPECT_EQ(allocations("SU1", 1), (std::map<std::string, double>{{"000001", 1}, {"000002", 1}}));
    EXPECT_DOUBLE_EQ(layers("SER").at("000003").free, 1);
    EXPECT_NE(stored_line("SU1", 1).line_state[0], 'D');
}

// With issue from the queue the despatch then issues exactly the layers of
// the file's serials: the serial given back stays in stock.
TEST(FileAllocation, TheDespatchIssuesTheFilesSerials) {
    allocation_company co("FIFO");
    serial_stock("SF1");
    const std::string file = order_file("SF1", 1, "3", serial_records(1, {"S1", "S4", "S2"}));
    EXPECT_EQ(run_in_child(file), 0) << work_log();
    const auto l = layers("SER");
    for (const char* s : {"000001", "000002", "000004"}) EXPECT_DOUBLE_EQ(l.at(s).quantity, 0) << s;
    EXPECT_DOUBLE_EQ(l.at("000003").quantity, 1);
    EXPECT_DOUBLE_EQ(l.at("000003").free, 1);
    EXPECT_TRUE(allocations("SF1", 1).empty());
    EXPECT_DOUBLE_EQ(stored_line("SF1", 1).despatched_qty, 3);
}

// ---------------------------------------------------------------- batches

// B1 for 5 on a line allocated 5 from B1 stays as it is; B2 for 5 moves
// the allocation to B2's layers (the B1 row is erased, not left at 0);
// batches adding up to 4 when 5 leave are refused; a batch without the
// free stock is refused and nothing moves.
TEST(FileAllocation, BatchesOfTheFileBecomeTheLinesAllocation) {
    struct {
        const char* what;
        const char* qty;
        std::vector<std::string> records;
        bool accepted;
        std::map<std::string, double> allocated;
        const char* logged;
    } cases[] = {
        {"the same batch", "5", batch_records(1, {{"B1", "5"}}), true, {{"000001", 5}}, ""},
        {"another batch over two layers", "5", batch_records(1, {{"B2", "5"}}), true,
         {{"000002", 3}, {"000003", 2}}, ""},
        {"part of each", "5", batch_records(1, {{"B1", "2"}, {"B2", "3"}}), true, {{"000001", 2}, {"000002", 3}}, ""},
        {"adding to 4", "5", batch_records(1, {{"B1", "4"}}), false, {{"000001", 5}},
         "Batch quantities do not add up to the despatched quantity"},
        {"not enough in the batch", "5", batch_records(1, {{"B3", "5"}}), false, {{"000001", 5}},
         "Not enough free stock in batch B3"},
    };
    for (const auto& c : cases) {
        allocation_company co;
        put_stock("BAT", 'B', 20, 5);
        layer("BAT", "000001", "", "B1", 5, 0);
        layer("BAT", "000002", "", "B2", 3, 3);
        layer("BAT", "000003", "", "B2", 4, 4);
        layer("BAT", "000004", "", "B3", 1, 1);
        allocation("BAT", "000001", "BA1", 1, 5);
        put_order("BA1", {{1, 'P', "BAT", 5}}, "6", "0");
        const std::string file = order_file("BA1", 1, c.qty, c.records);
        EXPECT_EQ(run_in_child(file), c.accepted ? 0 : -2) << c.what << "\n" << work_log();
        EXPECT_EQ(allocations("BA1", 1), c.allocated) << c.what << "\n" << work_log();
        // Every row of the line holds a quantity: none is left at 0.
        for (const auto& [sequence, qty] : allocations("BA1", 1)) EXPECT_GT(qty, 0) << c.what << " " << sequence;
        // Layers' free quantities agree with what is allocated of them.
        const auto l = layers("BAT");
        const auto a = allocations("BA1", 1);
        for (const auto& [sequence, v] : l) {
            const double held = a.count(sequence) ? a.at(sequence) : 0;
            EXPECT_DOUBLE_EQ(v.free + held, v.quantity) << c.what << " " << sequence;
        }
        if (*c.logged) {
            EXPECT_NE(work_log().find(c.logged), std::string::npos) << c.what << "\n" << work_log();
        }
        EXPECT_EQ(stored_line("BA1", 1).line_state[0] == 'D', c.accepted) << c.what;
    }
}

// ---------------------------------------------------------------- bundles

// A bundle's tracked component is matched with the bundle: its serials
// become its allocation; a wrong count is refused on the bundle header
// with the "B" message and the component's stock record.
TEST(FileAllocation, BundleComponentsAreMatchedWithTheirBundle) {
    opdet_row bundle{};
    opdet_x bx{};
    opdet_new_line(bundle, bx, "ANY", 1, "EACH");
    bundle.line_type[0] = 'B';
    char link[OPDET_BUNDLE_LINK_SIZE];
    opdet_bundle_link(link, bundle);
    struct {
        std::initializer_list<const char*> serials;
        bool accepted;
    } cases[] = {{{"S1", "S4"}, true}, {{"S1"}, false}};
    for (const auto& c : cases) {
        allocation_company co;
        put_stock("SER", 'S', 5, 2);
        put_stock("KIT", 'N', 0, 0);
        layer("SER", "000001", "S1", "", 1, 0);
        layer("SER", "000002", "S2", "", 1, 0);
        layer("SER", "000004", "S4", "", 1, 1);
        allocation("SER", "000001", "BU1", 2, 1);
        allocation("SER", "000002", "BU1", 2, 1);
        put_order("BU1", {{1, 'B', "KIT", 1}, {2, 'P', "SER", 2, ' ', 'S', link}}, "6", "0");
        std::vector<std::string> lines = {"HEADER", field("order_number", "BU1"), "DETAIL",
                                          field("order_line_no", line4(2)), field("despatched_qty", "2")};
        std::vector<std::string> records = serial_records(2, c.serials);
        lines.insert(lines.end(), records.begin(), records.end());
        EXPECT_EQ(run_in_child(write_file(lines)), c.accepted ? 0 : -2) << work_log();
        const std::string log = work_log();
        if (c.accepted) {
            EXPECT_EQ(allocations("BU1", 2), (std::map<std::string, double>{{"000001", 1}, {"000004", 1}})) << log;
            EXPECT_EQ(stored_line("BU1", 2).line_state[0], 'D') << log;
        } else {
            EXPECT_NE(log.find("Number of serial numbers of a bundle component differs"), std::string::npos) << log;
            EXPECT_NE(log.find("Stock record 01 SER"), std::string::npos) << log;
            EXPECT_EQ(allocations("BU1", 2), (std::map<std::string, double>{{"000001", 1}, {"000002", 1}})) << log;
            EXPECT_NE(stored_line("BU1", 2).line_state[0], 'D') << log;
        }
    }
}

// ---------------------------------------------------------------- two runs at once

// Two processes run files of two orders that both name the one free
// serial: one order's line gets it and is despatched, the other is refused;
// the layer is allocated (and free) once.
TEST(FileAllocation, TwoRunsNeverAllocateOneSerialTwice) {
    allocation_company co;
    put_stock("SER", 'S', 3, 2);
    layer("SER", "000001", "S1", "", 1, 0);
    layer("SER", "000002", "S2", "", 1, 0);
    layer("SER", "000009", "S9", "", 1, 1);
    allocation("SER", "000001", "TA1", 1, 1);
    allocation("SER", "000002", "TB1", 1, 1);
    put_order("TA1", {{1, 'P', "SER", 2, ' ', 'S'}}, "6", "0");
    put_order("TB1", {{1, 'P', "SER", 2, ' ', 'S'}}, "6", "0");
    const std::string a = order_file("TA1", 1, "2", serial_records(1, {"S1", "S9"}), "ta.txt");
    const std::string b = order_file("TB1", 1, "2", serial_records(1, {"S2", "S9"}), "tb.txt");
    for (int round = 0; round < 3; ++round) {
        std::vector<pid_t> children;
        for (const std::string& file : {a, b}) {
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                opdent_run("A", "", file.c_str());
                _exit(0);
            }
            children.push_back(pid);
        }
        for (const pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << status;
        }
        const bool a_took = allocations("TA1", 1).count("000009") == 1;
        const bool b_took = allocations("TB1", 1).count("000009") == 1;
        EXPECT_NE(a_took, b_took) << "round " << round;
        EXPECT_DOUBLE_EQ(layers("SER").at("000009").free, 0) << "round " << round;
        EXPECT_EQ(stored_line("TA1", 1).line_state[0] == 'D', a_took);
        EXPECT_EQ(stored_line("TB1", 1).line_state[0] == 'D', b_took);
        // Put the two orders back for the next round.
        clear_table("st/stalloc.m");
        layer("SER", "000009", "S9", "", 1, 1);
        allocation("SER", "000001", "TA1", 1, 1);
        allocation("SER", "000002", "TB1", 1, 1);
        put_order("TA1", {{1, 'P', "SER", 2, ' ', 'S'}}, "6", "0");
        put_order("TB1", {{1, 'P', "SER", 2, ' ', 'S'}}, "6", "0");
    }
}

// ---------------------------------------------------------------- over-despatch

// Where DA0812 is installed (with OPALLCONF) a line may leave above what
// is allocated to it: its allocation is topped up from free stock to what
// leaves, the line's quantity to despatch and the stock record's
// allocated quantity grow by the excess; short of free stock nothing of
// the top-up is kept and the line is refused. Batches of the file that
// already cover the quantity take nothing more. Another order holds 4 of
// the product: the despatch leaves the record's allocated quantity at
// those 4 only when the excess was raised before it was issued. Every
// over-despatch is a line message of the run (result -2).
TEST(FileAllocation, AnOverDespatchedLineIsToppedUp) {
    struct {
        const char* what;
        char tracking;
        double free;  // free stock of layer 000002 (batch B1)
        std::vector<std::string> records;
        bool accepted;
        std::map<std::string, double> allocated;
        double stock_allocated;
        const char* logged;
    } cases[] = {
        {"untracked, free stock", 'N', 4, {}, true, {{"000001", 3}, {"000002", 2}}, 4,
         "despatched    2.00000 above"},
        {"untracked, short of stock", 'N', 1, {}, false, {{"000001", 3}}, 7, "Not enough free stock of"},
        {"batches cover it", 'B', 4, batch_records(1, {{"B1", "5"}}), true, {{"000001", 3}, {"000002", 2}}, 4,
         "despatched    2.00000 above"},
        {"batches short", 'B', 1, batch_records(1, {{"B1", "5"}}), false, {{"000001", 3}}, 7,
         "Not enough free stock in batch B1"},
    };
    for (const auto& c : cases) {
        allocation_company co;
        set_key("OPALLCONF", "YES");
        set_projects({"DA0414", "DA0812"});
        see_projects();
        put_stock("OVR", c.tracking, 10, 7);
        layer("OVR", "000001", "", "B1", 3, 0);
        layer("OVR", "000002", "", "B1", c.free, c.free);
        allocation("OVR", "000001", "OV1", 1, 3);
        put_order("OV1", {{1, 'P', "OVR", 3}}, "6", "0");
        const std::string file = order_file("OV1", 1, "5", c.records);
        EXPECT_EQ(run_in_child(file), -2) << c.what << "\n" << work_log();
        EXPECT_EQ(allocations("OV1", 1), c.allocated) << c.what << "\n" << work_log();
        const opdet_row line = stored_line("OV1", 1);
        EXPECT_EQ(line.line_state[0] == 'D', c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(static_cast<double>(line.despatched_qty), 5) << c.what;
        } else {
            EXPECT_DOUBLE_EQ(static_cast<double>(line.allocated_qty), 3) << c.what;
        }
        const auto l = layers("OVR");
        EXPECT_DOUBLE_EQ(l.at("000002").free, c.free - (c.accepted ? 2 : 0)) << c.what;
        const stock_row stock = read_back::row_of<stock_row>("st/stock.m", stock_test::item("OVR"));
        EXPECT_DOUBLE_EQ(static_cast<double>(stock.allocated_qty), c.stock_allocated) << c.what;
        EXPECT_NE(work_log().find(c.logged), std::string::npos) << c.what << "\n" << work_log();
        set_key("OPALLCONF", "NO");
    }
}

}  // namespace
