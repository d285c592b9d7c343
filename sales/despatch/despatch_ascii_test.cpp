// The ASCII despatch file on a temporary company: its lines and fields,
// the header and the records of an order read into the lists with every
// rejection in the run log, and the run of mode "A" over a whole file.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "platform/screen/test_programs.h"
#include "records/testing/read_back.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_internal.h"
#include "sales/despatch/despatch_test_support.h"
#include "tables/currencies.h"
#include "tables/purchase_orders.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"
#include "tables/stock_reservations.h"

namespace {

using namespace common_test;

// The company is made from this source tree's data, as a program run by
// the tests reads it.
const bool home_set = [] {
    if (!std::getenv("VESTRA_HOME")) setenv("VESTRA_HOME", build_source_dir(), 1);
    return true;
}();
const auto* env = temp_company();

using namespace despatch_test;

void clear_all() {
    set_key("ST_INSTAL", "YES");
    for (const char* t : {"op/ophead.m", "op/opdet.m", "st/stock.m", "sl/slcust.m"}) clear_table(t);
    std::filesystem::remove(work_file());
}

// ---------------------------------------------------------------- the reader

// A reader over a file, in the application of mode "A".
struct reader {
    app_context_scope app{"op", "despatch_confirm_A", 0};
    ascii_despatch_state st;
    explicit reader(const std::vector<std::string>& lines) {
        const std::string path = write_file(lines);
        ascii_state_clear(st, path.c_str());
        st.file = std::fopen(path.c_str(), "r");
        ascii_lists_create(st);
    }
    ~reader() {
        ascii_lists_destroy(st);
        if (st.file) std::fclose(st.file);
    }
    // Reads the first order: its header, then (when accepted) its records.
    bool first_order(bool* header_ok = nullptr) {
        opdent_skip_to_record(st, "HEADER", nullptr);
        const bool h = opdent_read_header(st);
        if (header_ok) *header_ok = h;
        if (!h) return false;
        ascii_lists_clear(st);
        return opdent_read_details(st);
    }
    std::vector<ascii_detail_entry> details() { return all<ascii_detail_entry>(st.details); }
    std::vector<ascii_batch_entry> batches() { return all<ascii_batch_entry>(st.batches); }
    std::vector<ascii_serial_entry> serials() { return all<ascii_serial_entry>(st.serials); }
    template <class E>
    std::vector<E> all(ll_list& l) {
        std::vector<E> out;
        E e{};
        for (int f = ll_read0(&l, 'F', &e); f; f = ll_read0(&l, 'N', &e)) out.push_back(e);
        return out;
    }
};

std::string line4(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "%4d", n);
    return b;
}

// A field line is cut by columns: the name is columns 1-18, the value
// columns 20-79; a line over 80 characters is read in pieces.
TEST(AsciiDespatchLines, FieldsAreCutByColumns) {
    char name[ASCII_NAME_WIDTH + 1];
    char value[ASCII_VALUE_WIDTH + 1];
    opdent_split_field_line("shipping_text_1234 value from twenty", name, value);
    EXPECT_STREQ(name, "shipping_text_1234");
    EXPECT_STREQ(value, "value from twenty");
    // A value begun in column 19 loses its first character.
    opdent_split_field_line("comment           Xyz", name, value);
    EXPECT_STREQ(name, "comment");
    EXPECT_STREQ(value, "yz");
    opdent_split_field_line("comment", name, value);
    EXPECT_STREQ(value, "");

    const std::string long_line = field("comment", std::string(61, 'a')) + std::string(20, 'b');  // 100 characters
    ASSERT_EQ(long_line.size(), 100u);
    ascii_despatch_state st;
    const std::string path = write_file({"# a note", "   ", long_line, "HEADER\r", ""}, "lines.txt");
    ascii_state_clear(st, path.c_str());
    st.file = std::fopen(path.c_str(), "r");
    char line[ASCII_LINE_MAX + 1];
    ASSERT_EQ(opdent_read_line(st, line), 0);
    EXPECT_EQ(std::string(line), long_line.substr(0, 80));
    ASSERT_EQ(opdent_read_line(st, line), 0);
    EXPECT_EQ(std::string(line), long_line.substr(80));
    ASSERT_EQ(opdent_read_line(st, line), 0);
    EXPECT_TRUE(opdent_is_record_type(line)) << line;
    EXPECT_EQ(opdent_read_line(st, line), -1);
    std::fclose(st.file);
    EXPECT_FALSE(opdent_is_record_type("HEADER "));
    EXPECT_FALSE(opdent_is_record_type("TRAILER"));
}

// Header cases: each gives its order-level messages, and those alone
// count as rejected orders.
TEST(AsciiDespatchHeader, RejectionsAreLoggedAtOrderLevel) {
    clear_all();
    put_order("H1", {{1}});
    put_stock("W1", 'N');
    struct {
        const char* what;
        std::vector<std::string> file;
        bool accepted;
        int rejected;
        std::vector<std::string> logged;
    } cases[] = {
        {"header after header", {"HEADER", field("order_number", "H1"), "HEADER", field("order_number", "H1"),
                                 "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1")},
         false, 1, {"Header not followed by a DETAIL record"}},
        {"bad hold and no detail", {"HEADER", field("order_number", "H1"), field("hold_order", "X")},
         false, 2, {"Invalid value of header field hold_order", "Header not followed by a DETAIL record"}},
        {"unknown and repeated", {"HEADER", field("order_numbr", "H1"), "DETAIL"},
         false, 1, {"Unknown header field order_numbr"}},
        {"repeated", {"HEADER", field("order_number", "H1"), field("order_number", "H1"), "DETAIL"},
         false, 1, {"Header field order_number given twice"}},
        {"no order number", {"HEADER", field("comment", "x"), "DETAIL"},
         false, 1, {"Header field order_no missing"}},
        {"negative packages", {"HEADER", field("order_number", "H1"), field("total_packages", "-1"), "DETAIL"},
         false, 1, {"Invalid value of header field total_packages"}},
        {"good", {"HEADER", field("order_number", "H1"), field("hold_order", "Y"), field("total_packages", "3"),
                  field("total_ship_weight", "2.12345"), "DETAIL"},
         true, 0, {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(work_file());
        reader r(c.file);
        bool header_ok = false;
        r.first_order(&header_ok);
        EXPECT_EQ(header_ok, c.accepted) << c.what;
        EXPECT_EQ(r.st.counters.orders_rejected, c.rejected) << c.what;
        if (!c.accepted) { EXPECT_EQ(r.st.result, -2) << c.what; }
        const std::string log = work_log();
        size_t at = 0;
        for (const std::string& m : c.logged) {
            const size_t found = log.find(m, at);
            EXPECT_NE(found, std::string::npos) << c.what << ": " << m << "\n" << log;
            if (found != std::string::npos) at = found;
        }
        if (c.accepted) {
            EXPECT_EQ(r.st.hold_order, 'Y');
            EXPECT_EQ(r.st.total_packages, 3);
            EXPECT_DOUBLE_EQ(r.st.total_ship_weight, 2.12345);
        }
    }
}

// A blank despatch date takes today's date; a date is kept as the order
// dates hold it.
TEST(AsciiDespatchHeader, DespatchDate) {
    clear_all();
    {
        reader r({"HEADER", field("order_number", "H1"), field("date_despatched", ""), "DETAIL"});
        bool ok = false;
        r.first_order(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(std::string(r.st.date_despatched), datconv(today()));
    }
    {
        reader r({"HEADER", field("order_number", "H1"), field("date_despatched", "03/04/2025"), "DETAIL"});
        bool ok = false;
        r.first_order(&ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(std::string(r.st.date_despatched), "03/04/25");
    }
    {
        reader r({"HEADER", field("order_number", "H1"), field("date_despatched", "31/02/25"), "DETAIL"});
        bool ok = true;
        r.first_order(&ok);
        EXPECT_FALSE(ok);
    }
}

// The records of an order: two batch records of one batch make one entry
// of their sum; a serial under a batch-tracked line rejects the line with
// its detail; a component under a product line is logged but the line
// stays and later components of the order are passed over silently.
TEST(AsciiDespatchDetails, RecordsOfAnOrder) {
    clear_all();
    put_order("D1", {{1, 'P', "B1"}, {2, 'P', "B2"}, {3, 'P', "N1"}, {4, 'P', "N1", 10, 'D'}, {5, 'C', ""}});
    put_stock("B1", 'B');
    put_stock("B2", 'B');
    put_stock("N1", 'N');
    reader r({"HEADER", field("order_number", "D1"),
              "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5"),
              "BATCH", field("batch_number", "LOT1"), field("despatched_qty", "2"),
              "BATCH", field("despatched_qty", "3"), field("batch_number", "LOT1"),
              "BATCH", field("batch_number", "LOT2"), field("despatched_qty", "1"),
              "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "1"),
              "BATCH", field("batch_number", "LOT9"), field("despatched_qty", "1"),
              "SERIAL", field("serial_number", "S1"),
              "DETAIL", field("order_line_no", line4(3)), field("despatched_qty", "4"), field("no_of_labels", "2"),
              "COMPONENT", field("component_number", "C1"),
              "COMPONENT", field("component_number", "C2"),
              "DETAIL", field("order_line_no", line4(4)), field("despatched_qty", "1"),
              "DETAIL", field("order_line_no", line4(5)), field("despatched_qty", "1"),
              "DETAIL", field("order_line_no", "5"), field("despatched_qty", "1"),
              "HEADER", field("order_number", "D2")});
    EXPECT_TRUE(r.first_order());
    const auto details = r.details();
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(std::string(details[0].line_no, 4), line4(1));
    EXPECT_EQ(std::string(details[1].line_no, 4), line4(3));
    EXPECT_EQ(std::string(rtrim(details[1].qty_text)), "4");
    EXPECT_TRUE(details[1].labels_given);
    const auto batches = r.batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(std::string(batches[0].batch, 10), "LOT1      ");
    EXPECT_DOUBLE_EQ(batches[0].qty, 5);
    EXPECT_DOUBLE_EQ(batches[1].qty, 1);
    EXPECT_TRUE(r.serials().empty());
    EXPECT_EQ(r.st.counters.details_processed, 6);
    EXPECT_STREQ(r.st.record_type, "HEADER");
    EXPECT_EQ(r.st.result, -2);
    EXPECT_EQ(r.st.counters.orders_rejected, 0);
    const std::string log = work_log();

    EXPECT_NE(log.find("SERIAL record for a line that is not serial tracked"), std::string::npos) << log;
    EXPECT_EQ(log.find("COMPONENT record for a line that is not an equipment line"),
              log.rfind("COMPONENT record for a line that is not an equipment line"))
        << "later components are passed over without a message\n" << log;
    EXPECT_NE(log.find("Line 4 already despatched"), std::string::npos) << log;
    EXPECT_NE(log.find("Line 5 is a comment line"), std::string::npos) << log;
    // "5" is not the line key's "   5".
    EXPECT_NE(log.find("Order line 5 not on file"), std::string::npos) << log;
}

// Detail field faults, each rejecting its line (and only its line).
TEST(AsciiDespatchDetails, FieldFaults) {
    clear_all();
    put_order("F1", {{1, 'P', "N1"}, {2, 'P', "N1"}, {3, 'P', "NOSTOCK"}, {4, 'P', "S1", 10, ' ', 'S'}});
    put_stock("N1", 'N');
    put_stock("S1", 'S');
    struct {
        const char* what;
        std::vector<std::string> records;
        const char* logged;
        size_t accepted;
    } cases[] = {
        {"quantity first", {"DETAIL", field("despatched_qty", "1"), field("order_line_no", line4(1))},
         "Field despatched_qty before order_line_no", 0},
        {"no quantity", {"DETAIL", field("order_line_no", line4(1))}, "Detail field despatched_qty missing", 0},
        {"labels", {"DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1"),
                    field("no_of_labels", "1.5")},
         "Invalid value of detail field no_of_labels", 0},
        {"unknown", {"DETAIL", field("order_line_no", line4(1)), field("despatched", "1")},
         "Unknown detail field despatched", 0},
        {"twice", {"DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1"),
                   "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1")},
         "Line 1 given twice in the file", 0},
        {"no stock", {"DETAIL", field("order_line_no", line4(3)), field("despatched_qty", "1")},
         "Stock record", 0},
        {"serials", {"DETAIL", field("order_line_no", line4(4)), field("despatched_qty", "2"),
                     "SERIAL", field("serial_number", "A"), "SERIAL", field("serial_number", "A")},
         "Serial number A given twice for the line", 0},
        {"blank serial", {"DETAIL", field("order_line_no", line4(4)), field("despatched_qty", "1"),
                          "SERIAL", field("serial_number", "")},
         "Serial number blank", 0},
        {"good serials", {"DETAIL", field("order_line_no", line4(4)), field("despatched_qty", "2"),
                          "SERIAL", field("serial_number", "A"), "SERIAL", field("serial_number", "B"),
                          "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "1")},
         nullptr, 2},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(work_file());
        std::vector<std::string> file = {"HEADER", field("order_number", "F1")};
        file.insert(file.end(), c.records.begin(), c.records.end());
        reader r(file);
        const bool any = r.first_order();
        EXPECT_EQ(r.details().size(), c.accepted) << c.what;
        EXPECT_EQ(any, c.accepted > 0) << c.what;
        if (c.logged) {
            EXPECT_NE(work_log().find(c.logged), std::string::npos) << c.what << "\n" << work_log();
        } else {
            EXPECT_EQ(r.st.result, 0) << c.what << "\n" << work_log();
            EXPECT_EQ(r.serials().size(), 2u);
        }
    }
}

// ---------------------------------------------------------------- start of mode "A"

// The results of mode "A" before any order is read: without DA0414 -3,
// with DA0398 and both cost keys -5, OPALLOCSER neither IN nor OUT -4
// (after the run log started), a file that cannot be read -1; each says
// why in the run log.
TEST(AsciiDespatchStart, ResultsBeforeTheRun) {
    clear_all();
    const std::string good = write_file({"# nothing"}, "empty.txt");
    const std::string missing = (company_dir() / "no such file.txt").string();
    // Readable files that lie outside the company's folders.
    const std::filesystem::path root = temp_company()->root();
    for (const char* f : {"outside.txt", "t2/outside.txt"}) {
        std::filesystem::create_directories((root / f).parent_path());
        std::ofstream(root / f) << "# nothing\n";
    }
    const std::string outside = (root / "outside.txt").string();
    struct {
        const char* what;
        std::vector<const char*> projects;
        const char* allocser;
        bool both_cost_keys;
        std::string path;
        int result;
        const char* script;
        const char* logged;  // in the run log
    } cases[] = {
        {"no DA0414", {}, "IN", false, good, -3, "ENTER\n", nullptr},
        {"cost keys", {"DA0414", "DA0398"}, "IN", true, good, -5, "ENTER\n", nullptr},
        {"OPALLOCSER", {"DA0414"}, "", false, good, -4, "", "System key OPALLOCSER must be IN or OUT"},
        {"unreadable", {"DA0414"}, "OUT", false, missing, -1, "", "no such file.txt cannot be opened"},
        {"empty file", {"DA0414"}, "OUT", false, good, 0, "", "ASCII despatch run ended"},
        {"relative", {"DA0414"}, "OUT", false, "empty.txt", 0, "", "ASCII despatch run ended"},
        {"absolute outside", {"DA0414"}, "OUT", false, outside, -1, "", "outside.txt lies outside the company's folders"},
        {"up and out", {"DA0414"}, "OUT", false, "../outside.txt", -1, "", "../outside.txt lies outside the company's folders"},
        {"another company", {"DA0414"}, "OUT", false, "../t2/outside.txt", -1, "", "t2/outside.txt lies outside"},
        {"up and back", {"DA0414"}, "OUT", false, "x/../empty.txt", -1, "", "x/../empty.txt lies outside"},
    };
    run_settings();
    for (const auto& c : cases) {
        set_projects({});
        if (!c.projects.empty()) {
            if (c.projects.size() == 1) set_projects({c.projects[0]});
            else set_projects({c.projects[0], c.projects[1]});
        }
        see_projects();
        set_key("OPALLOCSER", c.allocser);
        set_key("OPAMENDCST", c.both_cost_keys ? "YES" : "NO");
        set_key("OPTRCOST", c.both_cost_keys ? "YES" : "NO");
        std::filesystem::remove(work_file());
        const auto r = in_process([&] { EXPECT_EQ(opdent_run("A", "", c.path.c_str()), c.result) << c.what; }, c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        if (c.logged) { EXPECT_NE(slurp(runlog_path()).find(c.logged), std::string::npos) << c.what; }
        // The run log is started only once the mode is allowed.
        EXPECT_EQ(std::filesystem::exists(work_file()), c.result != -3 && c.result != -5) << c.what;
    }
    set_projects({});
    see_projects();
}

// ---------------------------------------------------------------- services of every mode

// The next memo number of an order is one above the highest of its memo
// rows (other orders' rows do not count); 1 without any.
TEST(DespatchServices, NextMemoNumber) {
    clear_table("op/opmem.m");
    EXPECT_EQ(opdent_next_memo_number("M1"), 1);
    struct {
        const char* line_key;
        const char* memo;
    } memos[] = {{"M1           1", "     3"}, {"M1           2", "    12"}, {"M10          1", "    40"},
                 {"M0           1", "    50"}};
    int n = 0;
    for (const auto& m : memos) {
        opmem_row row{};
        char layer[32];
        std::snprintf(layer, sizeof layer, "01LAYER%021d", ++n);
        std::memcpy(row.layer_key, layer, 28);
        field_set(row.memo_number, m.memo);
        field_set(row.document_number, m.line_key);
        put_row("op/opmem.m", row);
    }
    EXPECT_EQ(opdent_next_memo_number("M1"), 13);
    EXPECT_EQ(opdent_next_memo_number("M10"), 41);
    EXPECT_EQ(opdent_next_memo_number("M2"), 1);
}

// The customer's order balance takes the amount; a run without a clerk
// whose customer row stays held leaves the balance, after the wait, with
// a run-log line.
TEST(DespatchServices, CustomerBalance) {
    run_settings();
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%-8.8s", "CB1");
    c.balance = 100;
    put_row("sl/slcust.m", c);
    auto balance = [] { return read_back::row_of<slcust_row>("sl/slcust.m", "CB1     ").balance; };
    const auto child = in_process([] {
        static opdent_state r;
        r.s.mode = opdent_mode::ascii;
        EXPECT_EQ(opdent_customer_balance_add(r, "CB1", 25.5, false), 1);
        EXPECT_EQ(opdent_customer_balance_add(r, "CB1", -5.5, false), 1);
    });
    EXPECT_EQ(child.status, 0);
    EXPECT_DOUBLE_EQ(balance(), 120);
    std::remove(runlog_path().c_str());
    with_row_locked("sl/slcust.m", "CB1     ", [] {
        const auto held = in_process([] {
            static opdent_state r;
            r.s.mode = opdent_mode::ascii;
            EXPECT_EQ(opdent_customer_balance_add(r, "CB1", 7, false), 0);
        });
        EXPECT_EQ(held.status, 0);
    });
    EXPECT_DOUBLE_EQ(balance(), 120);
    EXPECT_NE(slurp(runlog_path()).find("CB1"), std::string::npos) << slurp(runlog_path());
}

// The stock-locked entry of the system log names the order and the stock
// record.
TEST(DespatchServices, StockLockedEntry) {
    std::remove(runlog_path().c_str());
    opdet_row line{};
    field_set(line.warehouse, "01");
    field_set(line.product, "BOLT");
    opdent_log_stock_locked(line, "SL1");
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("Order SL1"), std::string::npos) << log;
    EXPECT_NE(log.find("stock record locked 01BOLT"), std::string::npos) << log;
}

// A line has a back-to-back purchase line when its first link names a
// purchase order line that exists and is marked (its field at 134).
TEST(DespatchServices, BackToBackPurchaseLine) {
    clear_table("op/optopo.m");
    clear_table("po/podet.m");
    opdet_row line{};
    std::memcpy(line.line_key, "BB1          1", 14);
    EXPECT_FALSE(opdent_line_has_b2b_po(line));
    ASSERT_GE(b2b_link_write("BB1          1", 1, "BB1          1", "PO1          1", nullptr, nullptr, nullptr), 0);
    EXPECT_FALSE(opdent_line_has_b2b_po(line)) << "the purchase line is not on file";
    podet_row po{};
    std::memcpy(po.order_no, "PO1       ", 10);
    std::memcpy(po.order_line_no, "   1", 4);
    put_row("po/podet.m", po);
    EXPECT_FALSE(opdent_line_has_b2b_po(line)) << "not marked";
    reinterpret_cast<char*>(&po)[134] = 'Y';
    put_row("po/podet.m", po);
    EXPECT_TRUE(opdent_line_has_b2b_po(line));
}

// ---------------------------------------------------------------- runs of the program

struct program_run {
    int status = -1;
    std::string transcript;
    std::string log;  // the run's work file
};

// The exit status of a run whose log rejected something: -2 as a process
// status.
constexpr int REJECTED_STATUS = static_cast<unsigned char>(-2);

// Runs "vestrad vstr_opdent A '' file" under the script driver, as the
// outside system's scheduler would start it.
program_run run_file(const std::string& file, const std::string& script = "") {
    const std::filesystem::path dir = temp_company()->root();
    const std::filesystem::path script_path = dir / "a-script.txt";
    const std::filesystem::path transcript = dir / "a-transcript.txt";
    std::filesystem::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> environment = program_environment(dir, "t1");
    environment.push_back("VESTRA_SCRIPT=" + script_path.string());
    environment.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    program_run r;
    r.status = run_program({VESTRAD_BIN, "vstr_opdent", "A", "", file}, environment, dir / "a-stderr.txt");
    r.transcript = read_file(transcript) + read_file(dir / "a-stderr.txt");
    r.log = work_log();
    return r;
}

// The count after label in the end entry of the log, -1 when missing.
int count_of(const std::string& log, const std::string& label) {
    const size_t at = log.rfind(label);
    if (at == std::string::npos) return -1;
    return std::atoi(log.c_str() + at + label.size());
}

ophead_row stored_order(const char* number) {
    ophead_row h{};
    ophead_x x{};
    ophead_read(-1, number, 0, h, x);
    return h;
}

opdet_row stored_line(const char* number, int line) {
    opdet_row row{};
    opdet_x x{};
    opdet_read(-1, number, line, 0, row, x);
    return row;
}

// Installs DA0414 and the settings of a run without stock control.
struct ascii_company {
    ascii_company() {
        clear_all();
        run_settings();
        set_key("ST_INSTAL", "NO");
        set_key("STLIFOFIFO", "");
        set_projects({"DA0414"});
        see_projects();
    }
    ~ascii_company() {
        set_projects({});
        see_projects();
    }
};

// Three orders: one rejected at its header, one whose only detail is
// rejected, one despatched in full: three processed, two rejected, one
// fully despatched, and the run answers -2.
TEST(AsciiDespatchRun, ThreeOrdersCountedAndLogged) {
    ascii_company co;
    put_order("R1", {{1}});
    put_order("R2", {{1}});
    put_order("R3", {{1, 'P', "W1", 10}, {2, 'C', ""}});
    const std::string file = write_file({
        "# three orders",
        "HEADER", field("order_number", "R1"), field("hold_order", "Q"),
        "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1"),
        "HEADER", field("order_number", "R2"),
        "DETAIL", field("order_line_no", line4(7)), field("despatched_qty", "1"),
        "HEADER", field("order_number", "R3"), field("vehicle_reference", "VAN 7"),
        field("date_despatched", "14/01/24"),
        "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "10"), field("no_of_labels", "3"),
    });
    const auto child = in_process([&] {
        const int answer = opdent_run("A", "", file.c_str());
        EXPECT_EQ(answer, -2);
    });
    EXPECT_EQ(child.status, 0) << child.transcript;
    program_run r;
    r.log = work_log();
    EXPECT_EQ(count_of(r.log, "Orders processed"), 3) << r.log;
    EXPECT_EQ(count_of(r.log, "Details processed"), 2) << r.log;
    EXPECT_EQ(count_of(r.log, "Orders rejected"), 2) << r.log;
    EXPECT_EQ(count_of(r.log, "Fully despatched"), 1) << r.log;
    EXPECT_EQ(count_of(r.log, "Part despatched"), 0) << r.log;
    EXPECT_NE(r.log.find("Order R3"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Order fully despatched"), std::string::npos) << r.log;
    EXPECT_EQ(stored_order("R1").status[0], '6');
    EXPECT_EQ(stored_order("R2").status[0], '6');
    EXPECT_EQ(stored_line("R1", 1).line_state[0], ' ');
    const ophead_row r3 = stored_order("R3");
    EXPECT_EQ(r3.status[0], '7') << r.log;
    EXPECT_EQ(std::string(rtrim(r3.vehicle_reference)), "VAN 7");
    EXPECT_EQ(std::string(rtrim(r3.date_despatched)), "14/01/24");
    const opdet_row line = stored_line("R3", 1);
    EXPECT_EQ(line.line_state[0], 'D');
    EXPECT_DOUBLE_EQ(line.despatched_qty, 10);
    EXPECT_EQ(std::string(rtrim(line.no_of_labels)), "3");
}

// Runs the file in mode "A" in a child process; the run's result.
int run_in_child(const std::string& file, const std::string& script = "") {
    const std::filesystem::path out = company_dir() / "result.txt";
    const auto child = in_process([&] { std::ofstream(out) << opdent_run("A", "", file.c_str()); }, script);
    EXPECT_EQ(child.status, 0) << child.transcript;
    return std::atoi(slurp(out).c_str());
}

// The link a component of bundle line number (of type 'B') carries, as
// order entry writes it.
std::string link_to(int number, char type = 'B') {
    opdet_row bundle{};
    opdet_x x{};
    opdet_new_line(bundle, x, "ANY", number, "EACH");
    bundle.line_type[0] = type;
    char link[OPDET_BUNDLE_LINK_SIZE];
    opdet_bundle_link(link, bundle);
    return link;
}

// A bundle of 10 whose components take 2 and 1 per bundle: despatched 4
// and 2 the bundle goes (2 bundles); 4 and 1, or 3 (1.5 bundles) for the
// first, are refused with "bundle_imbalance" and nothing of it goes.
TEST(AsciiDespatchRun, BundlesKeepTheirProportions) {
    struct {
        const char* first;
        const char* second;
        bool accepted;
    } cases[] = {{"4", "2", true}, {"4", "1", false}, {"3", "2", false}};
    const std::string link = link_to(1);
    for (const auto& c : cases) {
        ascii_company co;
        put_order("B1", {{1, 'B', "KIT", 10},
                         {2, 'P', "W1", 20, ' ', ' ', link.c_str()},
                         {3, 'P', "W2", 10, ' ', ' ', link.c_str()}});
        const std::string file = write_file({
            "HEADER", field("order_number", "B1"),
            "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", c.first),
            "DETAIL", field("order_line_no", line4(3)), field("despatched_qty", c.second),
        });
        EXPECT_EQ(run_in_child(file), c.accepted ? 0 : -2) << c.first << " " << c.second << "\n" << work_log();
        const std::string log = work_log();
        EXPECT_EQ(log.find("Bundle components not despatched in the bundle's proportions") != std::string::npos,
                  !c.accepted)
            << log;
        const char want = c.accepted ? 'P' : ' ';
        for (int n : {1, 2, 3}) EXPECT_EQ(stored_line("B1", n).line_state[0], want) << c.first << " line " << n;
        if (c.accepted) {
            EXPECT_DOUBLE_EQ(stored_line("B1", 1).despatched_qty, 2);
            EXPECT_DOUBLE_EQ(stored_line("B1", 2).despatched_qty, 4);
            EXPECT_DOUBLE_EQ(stored_line("B1", 3).despatched_qty, 2);
        }
    }
}

// Two bundles of one order, of both bundle types, with an ordinary line
// between them: each bundle goes with its own components only, and a
// bundle the file does not name stays as it was.
TEST(AsciiDespatchRun, EachBundleGoesWithItsOwnComponents) {
    ascii_company co;
    const std::string first = link_to(1), second = link_to(5, 'b'), third = link_to(8);
    put_order("B2", {{1, 'B', "KIT", 2},
                     {2, 'P', "W1", 4, ' ', ' ', first.c_str()},
                     {3, 'S', "FIT", 2, ' ', ' ', first.c_str()},
                     {4, 'P', "W3", 6},
                     {5, 'b', "KIT2", 3},
                     {6, 'P', "W1", 3, ' ', ' ', second.c_str()},
                     {7, 'P', "W2", 6, ' ', ' ', second.c_str()},
                     {8, 'B', "KIT3", 1},
                     {9, 'P', "W2", 1, ' ', ' ', third.c_str()}});
    const std::string file = write_file({
        "HEADER", field("order_number", "B2"),
        "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "4"),
        "DETAIL", field("order_line_no", line4(3)), field("despatched_qty", "2"),
        "DETAIL", field("order_line_no", line4(4)), field("despatched_qty", "6"),
        "DETAIL", field("order_line_no", line4(6)), field("despatched_qty", "1"),
        "DETAIL", field("order_line_no", line4(7)), field("despatched_qty", "2"),
    });
    EXPECT_EQ(run_in_child(file), 0) << work_log();
    const struct {
        int line;
        char state;
        double despatched;
    } want[] = {{1, 'D', 2}, {2, 'D', 4}, {3, 'D', 2}, {4, 'D', 6}, {5, 'P', 1},
                {6, 'P', 1}, {7, 'P', 2}, {8, ' ', 0}, {9, ' ', 0}};
    for (const auto& w : want) {
        const opdet_row l = stored_line("B2", w.line);
        EXPECT_EQ(l.line_state[0], w.state) << "line " << w.line << "\n" << work_log();
        EXPECT_DOUBLE_EQ(l.despatched_qty, w.despatched) << "line " << w.line;
    }
}

// With OPDESPSERV YES a service line goes in full whether the file names
// it or not and whatever quantity it gives; a detail only brings its
// labels.
TEST(AsciiDespatchRun, ServicesGoInFull) {
    struct {
        const char* what;
        std::vector<std::string> service_detail;
    } cases[] = {
        {"no detail", {}},
        {"a detail of 1", {"DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "1"),
                           field("no_of_labels", "4")}},
    };
    for (const auto& c : cases) {
        ascii_company co;
        set_key("OPDESPSERV", "YES");
        put_order("S1", {{1, 'P', "W1", 5}, {2, 'S', "FITTING", 3}});
        std::vector<std::string> file = {"HEADER", field("order_number", "S1"),
                                         "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")};
        file.insert(file.end(), c.service_detail.begin(), c.service_detail.end());
        EXPECT_EQ(run_in_child(write_file(file)), 0) << c.what << "\n" << work_log();
        const opdet_row service = stored_line("S1", 2);
        EXPECT_EQ(service.line_state[0], 'D') << c.what;
        EXPECT_DOUBLE_EQ(service.despatched_qty, 3) << c.what;
        EXPECT_EQ(stored_order("S1").status[0], '7') << c.what << "\n" << work_log();
        set_key("OPDESPSERV", "NO");
    }
}

// Orders the run may not touch are passed over with their reason, the
// rest of the file is still read, and nothing of them changes.
TEST(AsciiDespatchRun, OrdersThatMayNotBeConfirmed) {
    ascii_company co;
    struct {
        const char* order;
        char status, hold, ship_note;
        const char* locked;  // a row another process holds: "order" or "customer"
        const char* logged;
    } cases[] = {
        {"Q1", '6', 'H', 'N', "", "Order Q1 on hold"},
        {"Q2", '5', ' ', 'N', "", "Order Q2 is not awaiting despatch confirmation"},
        {"Q3", '6', ' ', 'H', "", "Ship note of order Q3 on hold"},
        {"Q4", '6', ' ', 'N', "order", "Order Q4 in use by another user"},
        {"Q5", '6', ' ', 'N', "customer", "Customer C1 in use by another user"},
        {"Q6", '6', ' ', 'N', "", "Order Q6 not on file"},
    };
    for (const auto& c : cases) {
        clear_table("op/ophead.m");
        clear_table("op/opdet.m");
        if (std::strcmp(c.order, "Q6") != 0) {
            put_order(c.order, {{1}}, std::string(1, c.status).c_str());
            ophead_row h = stored_order(c.order);
            h.hold[0] = c.hold;
            h.ship_note_flag[0] = c.ship_note;
            put_row("op/ophead.m", h);
        }
        // The order after it, of another customer, is still confirmed.
        put_order("Q9", {{1}});
        ophead_row q9 = stored_order("Q9");
        field_set(q9.customer, "C2");
        put_row("op/ophead.m", q9);
        slcust_row c2{};
        std::snprintf(c2.customer, sizeof c2.customer, "%-8.8s", "C2");
        std::snprintf(c2.name, sizeof c2.name, "Customer C2");
        put_row("sl/slcust.m", c2);
        const std::string file = write_file({"HEADER", field("order_number", c.order),
                                             "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "1"),
                                             "HEADER", field("order_number", "Q9"),
                                             "DETAIL", field("order_line_no", line4(1)),
                                             field("despatched_qty", "10")});
        auto run = [&] { EXPECT_EQ(run_in_child(file), -2) << c.order; };
        if (std::strcmp(c.locked, "order") == 0) {
            char key[16];
            std::snprintf(key, sizeof key, "%-10.10s", c.order);
            with_row_locked("op/ophead.m", key, run);
        } else if (std::strcmp(c.locked, "customer") == 0) {
            with_row_locked("sl/slcust.m", "C1      ", run);
        } else {
            run();
        }
        const std::string log = work_log();
        EXPECT_NE(log.find(c.logged), std::string::npos) << c.order << "\n" << log;
        EXPECT_EQ(count_of(log, "Orders rejected"), 1) << log;
        if (std::strcmp(c.order, "Q6") != 0) { EXPECT_EQ(stored_line(c.order, 1).line_state[0], ' ') << c.order; }
        EXPECT_EQ(stored_order("Q9").status[0], '7') << c.order << log;
    }
}

// The file's header fields reach the order; a printed ship note keeps its
// indicator ("ship_note_printed"); a split order's rest goes to a back
// order and the order is held when the file asks.
TEST(AsciiDespatchRun, TheFilesHeaderFields) {
    ascii_company co;
    put_order("F1", {{1, 'P', "W1", 10}, {2, 'P', "W2", 4}});
    ophead_row h = stored_order("F1");
    h.ship_note_flag[0] = 'P';
    field_set(h.address1, "Old street");
    field_set(h.address2, "Old town");
    put_row("op/ophead.m", h);
    const std::string file = write_file({
        "HEADER", field("order_number", "F1"), field("split_order", "S"), field("hold_order", "Y"),
        field("address1", "1 New Road"), field("total_packages", "7"), field("total_ship_weight", "12.5"),
        field("shipping_note_ind", "Y"), field("shipping_text", "Fragile"),
        "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "6"),
    });
    // The back order's trade statistics are not part of this system yet:
    // the back-order run says so once.
    EXPECT_EQ(run_in_child(file, "ENTER\n"), -2) << work_log();
    const std::string log = work_log();
    EXPECT_NE(log.find("Ship note already printed"), std::string::npos) << log;
    const ophead_row after = stored_order("F1");
    EXPECT_EQ(after.ship_note_flag[0], 'P');
    EXPECT_EQ(std::string(rtrim(after.address1)), "1 New Road");
    EXPECT_EQ(std::string(rtrim(after.address2)), "Old town");
    EXPECT_EQ(+(after.total_packages), 7);
    EXPECT_DOUBLE_EQ(after.shipping_weight, 12.5);
    EXPECT_EQ(std::string(rtrim(after.shipping_text)), "Fragile");
    EXPECT_EQ(std::string(rtrim(after.date_despatched)), datconv(today()));
    EXPECT_NE(log.find("Order part despatched"), std::string::npos) << log;
    EXPECT_EQ(count_of(log, "Back orders created"), 1) << log;
    EXPECT_NE(log.find("Back order 000001 created"), std::string::npos) << log;
    EXPECT_EQ(after.status[0], '7') << log;
    EXPECT_EQ(after.hold[0], 'H') << log;
}

// A line whose stock record another user holds is passed over after the
// wait with "stock_locked" (the order goes on with its other lines); a
// work file that cannot be made leaves the run log on the system log.
TEST(AsciiDespatchRun, HeldStockAndAnUnwritableWorkFile) {
    ascii_company co;
    set_key("ST_INSTAL", "YES");
    put_order("L1", {{1, 'P', "HELD", 5}, {2, 'P', "FREE", 5}});
    put_stock("HELD", 'N', 10);
    put_stock("FREE", 'N', 10);
    set_key("WORKDD", "/nonexistent-folder/work");
    const std::string file = write_file({"HEADER", field("order_number", "L1"),
                                         "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5"),
                                         "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "5")});
    std::remove(runlog_path().c_str());
    with_row_locked("st/stock.m", stock_test::item("HELD").c_str(), [&] { EXPECT_EQ(run_in_child(file), -2); });
    set_key("WORKDD", "work");
    const std::string log = slurp(runlog_path());
    EXPECT_NE(log.find("opdent.tmp cannot be written"), std::string::npos) << log;
    EXPECT_NE(log.find("Stock record 01 HELD in use by another user"), std::string::npos) << log;
    EXPECT_NE(log.find("Order part despatched"), std::string::npos) << log;
    EXPECT_EQ(stored_line("L1", 1).line_state[0], ' ');
    EXPECT_EQ(stored_line("L1", 2).line_state[0], 'D');
}

// ---------------------------------------------------------------- crash safety

constexpr int CRASH_LINES = 40;

std::string product_of(int n) { return "CR" + std::to_string(n); }

// Product n: 10 in stock in one passed layer, 5 of it allocated to line n
// of order K1.
void crash_stock(int n) {
    const std::string code = product_of(n);
    const std::string key = stock_test::item(code.c_str());
    stock_row r{};
    stock_record_clear(r);
    stock_row_key_set(r, key);
    field_set(r.description, "Widget");
    field_set(r.number_of_dp, "2");
    r.units = 10;
    r.allocated_qty = 5;
    r.standard_cost = r.current_cost = 2;
    put_row("st/stock.m", r);
    stque_row q{};
    std::memcpy(q.stock_key, key.data(), 22);
    field_set(q.sequence, "000001");
    q.passed[0] = 'Y';
    char k[48];
    std::snprintf(k, sizeof k, "%.22s999999%s", key.c_str(), "000001");
    field_set(q.expiry_key, k);
    q.quantity = 10;
    q.free_quantity = 5;
    q.unit_cost = 2;
    put_row("st/stque.m", q);
    stalloc_row a{};
    std::snprintf(k, sizeof k, "%.22s%-6.6sS%-10.10s%4d", key.c_str(), "000001", "K1", n);
    std::memcpy(&a, k, 43);
    a.alloc_qty = 5;
    put_row("st/stalloc.m", a);
}

// What the stock of product n shows: units on hand, units in its layers,
// allocated units on the record and in allocation rows.
struct stock_view {
    double units = 0, layers = 0, allocated = 0, allocation_rows = 0;
};
stock_view stock_view_of(int n) {
    const std::string key = stock_test::item(product_of(n).c_str());
    stock_view v;
    v.units = read_back::row_of<stock_row>("st/stock.m", key.c_str()).units;
    v.allocated = read_back::row_of<stock_row>("st/stock.m", key.c_str()).allocated_qty;
    for (const stque_row& q : read_back::rows_of<stque_row>("st/stque.m"))
        if (std::string(q.stock_key, 22) == key) v.layers += q.quantity;
    for (const stalloc_row& a : read_back::rows_of<stalloc_row>("st/stalloc.m"))
        if (std::string(a.queue_key, 22) == key) v.allocation_rows += a.alloc_qty;
    return v;
}

// A run killed at any moment and run again on the same file refuses the
// lines it confirmed before ("already despatched") and confirms the rest:
// every line leaves once, and stock record, layers, allocations and lines
// agree.
TEST(AsciiDespatchCrash, ARunKilledAndRunAgainIssuesEveryLineOnce) {
    // Killed at once, once the first line is confirmed, and half way.
    const int kill_after_lines[] = {0, 1, CRASH_LINES / 2};
    for (const int delay : kill_after_lines) {
        ascii_company co;
        set_key("ST_INSTAL", "YES");
        set_key("STLIFOFIFO", "FIFO");
        for (const char* t : {"st/stque.m", "st/stalloc.m", "st/sthist.m", "op/opmem.m"}) clear_table(t);
        std::vector<line_spec> lines;
        std::vector<std::string> file = {"HEADER", field("order_number", "K1")};
        for (int n = 1; n <= CRASH_LINES; ++n) {
            crash_stock(n);
            line_spec l{n, 'P', "", 5};
            lines.push_back(l);
            file.insert(file.end(), {"DETAIL", field("order_line_no", line4(n)), field("despatched_qty", "5")});
        }
        put_order("K1", lines);
        // The products of the lines.
        for (int n = 1; n <= CRASH_LINES; ++n) {
            opdet_row row = stored_line("K1", n);
            field_set(row.product, product_of(n));
            field_set(row.stock_qty_decs, "2");
            put_row("op/opdet.m", row);
        }
        const std::string path = write_file(file, "crash.txt");

        const std::filesystem::path dir = temp_company()->root();
        const int pid = start_program({VESTRAD_BIN, "vstr_opdent", "A", "", path}, program_environment(dir, "t1"),
                                      dir / "crash-stderr.txt");
        ASSERT_GT(pid, 0);
        for (int tries = 0; delay > 0 && tries < 5000; ++tries) {
            int done = 0;
            for (int n = 1; n <= CRASH_LINES; ++n) done += stored_line("K1", n).line_state[0] == 'D';
            if (done >= delay || waitpid(pid, nullptr, WNOHANG) == pid) break;
            usleep(1000);
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        int confirmed_before = 0;
        for (int n = 1; n <= CRASH_LINES; ++n) {
            const opdet_row l = stored_line("K1", n);
            const stock_view v = stock_view_of(n);
            // Each line is wholly confirmed or untouched.
            if (l.line_state[0] == 'D') {
                ++confirmed_before;
                EXPECT_DOUBLE_EQ(v.units, 5) << delay << " line " << n;
            } else {
                EXPECT_EQ(l.line_state[0], ' ') << delay << " line " << n;
                EXPECT_DOUBLE_EQ(v.units, 10) << delay << " line " << n;
            }
            EXPECT_DOUBLE_EQ(v.units, v.layers) << delay << " line " << n;
        }

        const bool completed = stored_order("K1").status[0] == '7';
        const program_run again = run_file(path);
        // What the first run confirmed is refused the second time, and
        // the status says so.
        EXPECT_EQ(again.status, completed || confirmed_before > 0 ? REJECTED_STATUS : 0) << again.transcript;
        if (completed) {
            EXPECT_NE(again.log.find("not awaiting despatch confirmation"), std::string::npos) << again.log;
        } else {
            EXPECT_EQ(again.log.find("already despatched") != std::string::npos, confirmed_before > 0)
                << delay << ": " << confirmed_before << " confirmed before\n" << again.log;
        }
        std::fprintf(stderr, "killed after line %d: %d of %d lines confirmed%s\n", delay, confirmed_before,
                     CRASH_LINES, completed ? ", order completed" : "");
        for (int n = 1; n <= CRASH_LINES; ++n) {
            const opdet_row l = stored_line("K1", n);
            const stock_view v = stock_view_of(n);
            EXPECT_EQ(l.line_state[0], 'D') << delay << " line " << n;
            EXPECT_DOUBLE_EQ(l.despatched_qty, 5) << delay << " line " << n;
            EXPECT_DOUBLE_EQ(v.units, 5) << delay << " line " << n;
            EXPECT_DOUBLE_EQ(v.layers, 5) << delay << " line " << n;
            EXPECT_DOUBLE_EQ(v.allocated, v.allocation_rows) << delay << " line " << n;
        }
        EXPECT_EQ(stored_order("K1").status[0], '7') << delay << "\n" << again.log;
        if (HasFailure()) break;
    }
}

// A run stopped after its last line and before it completed the order
// leaves every line despatched and the order awaiting confirmation: the
// file run again refuses each line, issues nothing, and completes the order.
TEST(AsciiDespatchCrash, AnOrderLeftWithEveryLineDespatchedIsCompletedByTheNextRun) {
    ascii_company co;
    put_order("K2", {{1, 'P', "W1", 5, 'D'}, {2, 'P', "W2", 5, 'D'}, {3, 'C', ""}});
    ASSERT_EQ(stored_order("K2").status[0], '6');
    const program_run r = run_file(write_file({"HEADER", field("order_number", "K2"),
                                               "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5"),
                                               "DETAIL", field("order_line_no", line4(2)), field("despatched_qty", "5")}));
    EXPECT_EQ(r.status, REJECTED_STATUS) << r.transcript << r.log;
    EXPECT_NE(r.log.find("Line 2 already despatched"), std::string::npos) << r.log;
    EXPECT_EQ(stored_order("K2").status[0], '7') << r.log;
    for (int n = 1; n <= 2; ++n) EXPECT_DOUBLE_EQ(static_cast<double>(stored_line("K2", n).despatched_qty), 0) << n;
}

// The program started by an outside scheduler with mode "A": no screen,
// no pop-up, a normal end, and the run log of what it did.
TEST(AsciiDespatchRun, TheProgramRunsAFileWithoutAClerk) {
    ascii_company co;
    put_order("P1", {{1, 'P', "W1", 5}, {2, 'P', "W2", 5}});
    const std::string file = write_file({
        "HEADER", field("order_number", "P1"), field("split_order", "M"),
        "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "2"),
    });
    const program_run r = run_file(file);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("FORM"), std::string::npos) << r.transcript;
    EXPECT_NE(r.log.find("Order part despatched"), std::string::npos) << r.log;
    EXPECT_EQ(count_of(r.log, "Part despatched"), 1) << r.log;
    const opdet_row first = stored_line("P1", 1);
    EXPECT_EQ(first.line_state[0], 'P');
    EXPECT_DOUBLE_EQ(first.despatched_qty, 2);
    EXPECT_EQ(stored_line("P1", 2).line_state[0], ' ');
    // Without a split the order keeps its status and its rest.
    EXPECT_EQ(stored_order("P1").status[0], '6');
    EXPECT_NE(slurp(runlog_path()).find("ASCII despatch run ended"), std::string::npos);
}


// The status of the program says what its log says: a file each of whose
// orders is refused, for any reason, ends with -2, as does a file where
// one order of two is refused; only a file accepted throughout ends with 0.
TEST(AsciiDespatchRun, TheStatusSaysWhatTheLogSays) {
    struct {
        const char* what;
        std::vector<std::string> file;
        const char* logged;
        int status;
    } cases[] = {
        {"a date that does not exist",
         {"HEADER", field("order_number", "T1"), field("date_despatched", "31/02/24"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")},
         "Invalid value of header field date_despatched", REJECTED_STATUS},
        {"an unknown order",
         {"HEADER", field("order_number", "NOSUCH"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")},
         "Order NOSUCH not on file", REJECTED_STATUS},
        {"a quantity of -1",
         {"HEADER", field("order_number", "T1"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "-1")},
         "Invalid value of detail field despatched_qty", REJECTED_STATUS},
        {"a file already despatched",
         {"HEADER", field("order_number", "T2"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")},
         "Line 1 already despatched", REJECTED_STATUS},
        {"one order accepted, one refused",
         {"HEADER", field("order_number", "T1"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5"),
          "HEADER", field("order_number", "NOSUCH"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")},
         "Order NOSUCH not on file", REJECTED_STATUS},
        {"everything accepted",
         {"HEADER", field("order_number", "T1"),
          "DETAIL", field("order_line_no", line4(1)), field("despatched_qty", "5")},
         "Order fully despatched", 0},
    };
    for (const auto& c : cases) {
        ascii_company co;
        put_order("T1", {{1, 'P', "W1", 5}});
        put_order("T2", {{1, 'P', "W1", 5, 'D'}, {2, 'P', "W2", 5, 'D'}});
        const program_run r = run_file(write_file(c.file));
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.transcript << r.log;
        EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.what << "\n" << r.log;
        EXPECT_EQ(r.log.find("Orders rejected") != std::string::npos, true) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(count_of(r.log, "Orders rejected"), 0) << c.what << "\n" << r.log;
        }
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.what << "\n" << r.transcript;
    }
}

}  // namespace
