// The transport-plan batch program through vestrad under the script
// driver on a temporary company: the check of OPTPLLASTB, the next batch
// number past one that exists, the range checks, the further ranges put
// back by F1, a batch built, printed, exported and deleted, and the keys
// of a planned batch.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/transport_planning/transport_batches.h"
#include "common/orders/transport_planning/transport_weights.h"
#include "common/screens/testing/common_test_support.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "tables/extensions_sales.h"
#include "tables/sales_document_print.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_groups.h"
#include "tables/transport_planning.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

struct run_result {
    int status = -1;
    std::string transcript;
};

run_result run(const std::string& script, const std::vector<std::string>& extra = {}) {
    static int runs = 0;
    const auto dir = temp_company()->root();
    const std::string tag = std::to_string(++runs);
    const auto script_path = dir / ("tplan-script-" + tag);
    const auto transcript = dir / ("tplan-transcript-" + tag);
    const auto err = dir / ("tplan-err-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> e = program_environment(dir, "t1");
    e.push_back("VESTRA_SCRIPT=" + script_path.string());
    e.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    e.insert(e.end(), extra.begin(), extra.end());
    dbi_shutdown();
    run_result r;
    r.status = run_program({VESTRAD_BIN, "tplan_export_main", ""}, e, err);
    db_company_open("t1");
    r.transcript = read_file(transcript);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string repeat(const std::string& line, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}

void set_raw(void* row, int offset, const std::string& value, int width) {
    char* at = static_cast<char*>(row) + offset;
    std::memset(at, 0, static_cast<size_t>(width));
    std::memcpy(at, value.data(), std::min(value.size(), static_cast<size_t>(width - 1)));
}

std::optional<tpexpb_row> batch_record(const char* number) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", number);
    tpexpb_row r{};
    if (!FileRead(TPBATCH_FILE, 1, 'D', 1, k, 0, &r, 0)) return std::nullopt;
    return r;
}

class TplanExportProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(env, nullptr);
        install_projects({"DA0746", "DA0820"});
    }
    void SetUp() override {
        dbi_shutdown();
        db_company_open("t1");
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/ophdtp.m", "op/ophdrpc.m", "op/opdttp.m", "op/optrnsd.m",
                              "op/opordtp.m", "op/tpexpb.m", "sl/slcust.m", "sl/slcsttp.m", "st/stock.m"})
            clear_table(t);
        set_key("OPTPLLASTB", "00000041");
        set_key("OPTPLTYP01", "WEIGHT");
        set_key("OPTPLTYP02", "VOLUME");
        set_key("OPTPLLOGWD", "7");
        set_key("OPMAXORDLN", "10");
        set_key("OPTPLNEXP", "");
        slcust_row c{};
        field_set(c.customer, "C001");
        put_row("sl/slcust.m", c);
        slcsttp_row tp{};
        set_raw(&tp, 0, "C001", 10);
        set_raw(&tp, 10, "NNNNNNN", 8);
        put_row("sl/slcsttp.m", tp);
        stock_row s{};
        stock_row_key_set(s, "W1", "BOX");
        s.weight = 2;
        s.low_weight = 2;
        put_row("st/stock.m", s);
        // An order planned as a whole, due within the window of today
        // (15/01/24 on the test clock).
        ophead_row h{};
        ophead_x hx{};
        std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", "O1");
        field_set(h.customer, "C001");
        field_set(h.status, "5");
        field_set(h.date_required, "16/01/24");
        field_set(hx.planning_level, "0");
        ASSERT_TRUE(ophead_write(-1, h, hx));
        opdet_row d{};
        opdet_x dx{};
        std::snprintf(d.line_key, sizeof d.line_key, "%-10.10s%4d", "O1", 1);
        field_set(d.line_type, "P");
        field_set(d.warehouse, "W1");
        field_set(d.product, "BOX");
        d.ordered_qty = 3;
        d.allocated_qty = 3;
        field_set(dx.planning_required, "Y");
        ASSERT_TRUE(opdet_write(-1, d, dx));
        opordtp_row r{};
        std::snprintf(r.trans_key, sizeof r.trans_key, "%-14.14s", "O1");
        r.priority = 5;
        put_row("op/opordtp.m", r);
        // Batch 42 exists already: F6 passes over it.
        tpexpb_row b{};
        field_set(b.batch_number, "00000042");
        field_set(b.status, "0");
        b.plan_date = static_cast<int32_t>(datchk("15/01/24"));
        put_row("op/tpexpb.m", b);
    }
};

TEST_F(TplanExportProgram, TheLastBatchKeyMustBeEightDigits) {
    struct key_case {
        const char* value;
        bool valid;
    };
    const key_case cases[] = {{"00001234", true}, {"1234", false}, {"-0000001", false}, {"", false}};
    for (const key_case& c : cases) {
        set_key("OPTPLLASTB", c.value);
        const run_result r = run("ENTER\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP optpllastb_invalid"), !c.valid) << c.value << "\n" << r.transcript;
    }
}

TEST_F(TplanExportProgram, ANewBatchIsBuiltPrintedExportedAndDeleted) {
    // The directory field holds 32 characters: the test's own company
    // folder may lie deeper, so the export goes to a short folder of its
    // own, removed at the end.
    const std::filesystem::path out = "/tmp/vtp" + std::to_string(getpid());
    struct remove_at_end {
        std::filesystem::path p;
        ~remove_at_end() { std::filesystem::remove_all(p); }
    } cleanup{out};
    std::filesystem::create_directories(out);
    std::filesystem::remove(out / "00000043.csv");
    // A folder outside the company is the administrator's to name.
    set_key("OPTPLNEXP", out.string().c_str());
    // F6: 42 exists, 43 is offered; the ranges as they come; the batch is
    // built and opened for amendment; F9 exports it into the directory.
    const std::string script = "F6\n=Monday run\nF9\n"
                               "F9\n=" + out.string() + "\nF9\n"
                               "F1\n";
    const run_result r = run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    const auto b = batch_record("00000043");
    ASSERT_TRUE(b.has_value()) << r.transcript;
    EXPECT_EQ(b->status[0], '1');
    EXPECT_EQ(std::string(rtrim(field_text(b->description))), "Monday run");
    const std::string csv = slurp(out / "00000043.csv");
    EXPECT_EQ(csv.rfind("TYPE,ACTION,CALLREF,ORDREF", 0), 0u) << csv;
    EXPECT_TRUE(has(csv, ",A,C001,O1        ,")) << csv;
    EXPECT_TRUE(has(newest_spool_text(), "Transport-plan batch 00000043")) << newest_spool_text();
    EXPECT_EQ(key_value("OPTPLLASTB"), "00000043");

    // The exported batch cannot be amended; once the planner has planned
    // it, it has no export key, and it is deleted from the main screen.
    run_result again = run("=00000043\nF9\nENTER\nF1\n");
    EXPECT_TRUE(has(again.transcript, "POPUP inprogress_no_update")) << again.transcript;
    tpexpb_row planned = *b;
    field_set(planned.status, "2");
    put_row("op/tpexpb.m", planned);
    again = run("=00000043\nF9\nF1\nF1\n");
    // Neither the export key nor, with a live member, the delete key.
    EXPECT_TRUE(has(again.transcript, "KEYS \"F1 Abandon, F8 Orders, F10 Print\"")) << again.transcript;
    again = run("=00000043\nF5\nENTER\nF1\n");
    EXPECT_TRUE(has(again.transcript, "POPUP not_unplanned_no_delete")) << again.transcript;
    EXPECT_TRUE(batch_record("00000043").has_value());
}

// The export goes to the company's folders or the administrator's folder
// of OPTPLNEXP: a typed folder elsewhere, or one with "..", writes nothing.
TEST_F(TplanExportProgram, ATypedFolderOutsideTheCompanyIsRefused) {
    const std::filesystem::path allowed = "/tmp/vtp" + std::to_string(getpid());
    const std::filesystem::path other = "/tmp/vto" + std::to_string(getpid());
    struct remove_at_end {
        std::filesystem::path a, b;
        ~remove_at_end() {
            std::filesystem::remove_all(a);
            std::filesystem::remove_all(b);
        }
    } cleanup{allowed, other};
    std::filesystem::create_directories(allowed);
    std::filesystem::create_directories(other);
    set_key("OPTPLNEXP", allowed.string().c_str());
    const std::string typed[] = {other.string(), "..", allowed.string() + "/.."};
    std::string script = "F6\n=Monday run\nF9\nF9\n";
    for (const std::string& t : typed) script += "=" + t + "\nF9\nENTER\n";
    script += "F1\nF1\nF1\n";
    const run_result r = run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    size_t refused = 0;
    for (size_t at = r.transcript.find("POPUP path_outside"); at != std::string::npos;
         at = r.transcript.find("POPUP path_outside", at + 1))
        ++refused;
    EXPECT_EQ(refused, std::size(typed)) << r.transcript;
    EXPECT_FALSE(std::filesystem::exists(other / "00000043.csv"));
    EXPECT_FALSE(std::filesystem::exists(temp_company()->root() / "00000043.csv"));
    EXPECT_FALSE(std::filesystem::exists(allowed.parent_path() / "00000043.csv"));
    EXPECT_TRUE(std::filesystem::is_empty(allowed));
}

TEST_F(TplanExportProgram, RangesAreCheckedInTheirOrder) {
    // status 7 to blank; then priority 5 to 3 (field 20 from the first).
    const std::string script = "F6\n" + repeat("TAB\n", 5) + "=7\nTAB\n=\nF9\nENTER\n=1\nF1\n"
                               "F6\n" + repeat("TAB\n", 19) + "=5\nTAB\n=3\nF9\nENTER\nF1\nF1\n";
    const run_result r = run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP status_in_1to6_range")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP start_after_end_rng")) << r.transcript;
    EXPECT_FALSE(batch_record("00000043").has_value());
}

TEST_F(TplanExportProgram, FurtherRangesComeBackAsTheyWereAfterF1) {
    const std::string script = "F6\nF6\n=01/01/24\nF1\nF6\nF1\nF1\nF1\n";  // F6 on main, then on the ranges
    const run_result r = run(script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t first = r.transcript.find("READ more_create_ranges.req_date_from");
    ASSERT_NE(first, std::string::npos) << r.transcript;
    const size_t second = r.transcript.find("READ more_create_ranges.req_date_from", first + 1);
    ASSERT_NE(second, std::string::npos) << r.transcript;
    const std::string restored = "READ more_create_ranges.req_date_from = \"\"\n  KEY";
    EXPECT_EQ(r.transcript.compare(second, restored.size(), restored), 0) << r.transcript;
}

TEST_F(TplanExportProgram, AMemberIsRemovedAndTheBatchDeletedFromTheScreens) {
    optrnsd_row d{};
    std::snprintf(d.trans_key, sizeof d.trans_key, "%-14.14s", "O1");
    std::memcpy(d.batch_number, "00000042           ", 19);
    d.action[0] = 'A';
    put_row("op/optrnsd.m", d);
    // F8: the batch's orders; F5 takes O1 out (the batch is unplanned: its
    // row goes); F1 leaves. Then F5 on the main screen deletes the batch.
    // Each is told once stored, with nothing held for writing.
    const auto check = temp_company()->root() / "tplan-delete-idle-check";
    std::filesystem::remove(check);
    const run_result r = run("=00000042\nF9\nF8\nF5\nENTER\nF1\n=00000042\nF5\nF9\nENTER\nF1\n",
                             {"VESTRA_IDLE_CHECK=" + check.string()});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_file(check), "");
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Orders of the batch\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_removed")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP batch_deleted")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    char k[RECORD_KEY_MAX + 1] = "O1";
    optrnsd_row left{};
    EXPECT_FALSE(FileRead(OPTRNSD_FILE, 1, 'D', 1, k, 0, &left, 0));
    EXPECT_FALSE(batch_record("00000042").has_value());
}

TEST_F(TplanExportProgram, F2OnTheOrderRangeBrowsesTheOrders) {
    const run_result r = run("F6\nTAB\nF2\nENTER\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ create_new_batch.order_no_from = \"O1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(TplanExportProgram, F2OnAProductGroupRangeBrowsesTheGroups) {
    clear_table("st/stkpg.m");
    stkpg_row g{};
    field_set(g.code, "PG1");
    field_set(g.description, "Boxes");
    put_row("st/stkpg.m", g);
    const run_result r = run("F6\nF6\n" + repeat("TAB\n", 12) + "F2\nENTER\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Product groups\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "= \"PG1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(TplanExportProgram, ChosenOrdersAreAddedToTheBatch) {
    // F8, then F6 and F2: the orders that may be added; O1 is chosen. The
    // clerk is told once the order is stored, with nothing held for
    // writing while he reads it.
    const auto check = temp_company()->root() / "tplan-idle-check";
    std::filesystem::remove(check);
    const run_result r = run("=00000042\nF9\nF8\nF6\nF2\nF9\nENTER\nF1\n", {"VESTRA_IDLE_CHECK=" + check.string()});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(read_file(check), "");
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Orders to add\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP order_added_to_batch (\"O1\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    char k[RECORD_KEY_MAX + 1] = "O1";
    optrnsd_row added{};
    ASSERT_TRUE(FileRead(OPTRNSD_FILE, 1, 'D', 1, k, 0, &added, 0));
    EXPECT_EQ(std::string(added.batch_number, 8), "00000042");
    EXPECT_DOUBLE_EQ(tplan_detail_quantity(added, 0), 6);
}

// F2 on the batch number browses the batches chosen by status: every
// column's title stands whole over its column.
TEST_F(TplanExportProgram, TheBatchBrowseHeadsEachColumnWhole) {
    const run_result r = run("F2\nENTER\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t browse = r.transcript.find("BROWSE \"Transport-plan batches\"\n");
    ASSERT_NE(browse, std::string::npos) << r.transcript;
    const size_t from = r.transcript.find('\n', browse) + 1;
    const std::string heading = r.transcript.substr(from, r.transcript.find('\n', from) - from);
    EXPECT_TRUE(std::regex_search(heading, std::regex("Batch +Status +Description +Plan date$"))) << heading;
    EXPECT_TRUE(has(r.transcript, "00000042")) << r.transcript;
}

}  // namespace
