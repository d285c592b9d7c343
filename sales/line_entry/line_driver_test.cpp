// The driver of line entry on a temporary company, with the real line
// screen and steps of the tests in its step tables: the steps record what
// they see and finish (or store) the line.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_screen/line_screen.h"
#include "sales/line_templates/line_templates.h"
#include "sales/testing/line_entry_test_support.h"
#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/second_clerk.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "tables/cost_helpers.h"
#include "tables/fixed_assets.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using line_entry_test::line_form_pass;

const auto* env = temp_company();

constexpr const char* ORDER = "D1";

// What the steps saw, pass by pass.
struct step_record {
    int row;
    int transaction_depth;
    std::string product;
    int caller_switch;
};
std::vector<step_record> seen;

// Records the pass and stores the line as the completion step would.
int storing_step(order_entry_context& c, line_entry_work& w, product_work&) {
    seen.push_back({w.current_row, dbi_intrans(), std::string(rtrim(field_text(w.line.product))), w.caller_switch});
    if (w.read_row == 0) {
        const int number = w.last_line + 1;
        opdet_row line = w.line;
        char key[OPDET_KEY_SIZE];
        order_line_key(key, ORDER, number);
        std::memcpy(line.line_key, key, 14);
        if (!opdet_write(c.handles->line, line, w.line_x)) return STEP_BACK_TO_DETAILS;
        w.line = line;
        w.last_line = number;
        std::snprintf(w.line_key, sizeof w.line_key, "%s", key);
        oi_row_key_slot(w.current_row, key, ROW_SLOT_PUT);
        ++c.header->net_total;
    } else if (!opdet_rewrite(c.handles->line, w.line, w.line_x)) {
        return STEP_BACK_TO_DETAILS;
    }
    return STEP_FINISHED;
}

const line_step_row scripted[] = {
    {storing_step, storing_step, storing_step, storing_step, storing_step},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const line_step_tables scripted_tables{scripted, scripted, scripted};

// Stores the line, then takes the header away under the pass.
int header_erasing_step(order_entry_context& c, line_entry_work& w, product_work& p) {
    storing_step(c, w, p);
    EXPECT_TRUE(ophead_erase(c.handles->header, ORDER)) << errcode;
    return STEP_FINISHED;
}

const line_step_row erasing[] = {
    {header_erasing_step, header_erasing_step, header_erasing_step, header_erasing_step, header_erasing_step},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
const line_step_tables erasing_tables{erasing, erasing, erasing};

void put_header(char comment_only = 'N') {
    ophead_row h{};
    ophead_x x{};
    std::snprintf(h.order_number, sizeof h.order_number, "%-10.10s", ORDER);
    std::snprintf(h.customer, sizeof h.customer, "%-8.8s", "C001");
    h.status[0] = '5';
    std::snprintf(h.comment_only, sizeof h.comment_only, "%c", comment_only);
    std::snprintf(h.warehouse, sizeof h.warehouse, "W1");
    const int handle = FileOpen(OPHEAD_FILE, 1);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(ophead_write(handle, h, x)) << errcode;
}

void put_line(int number, char type, const char* warehouse, const char* product, const char* code = "") {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, ORDER, number, "EA");
    l.line_type[0] = type;
    std::snprintf(l.warehouse, sizeof l.warehouse, "%-2.2s", warehouse);
    std::snprintf(l.product, sizeof l.product, "%-20s", product);
    std::snprintf(l.nominal_code1, sizeof l.nominal_code1, "%s", code);
    l.sell_ordered_qty = l.ordered_qty = 1;
    put_row("op/opdet.m", l);
}

std::optional<opdet_row> stored_line(int number) {
    opdet_row l{};
    opdet_x x{};
    if (!opdet_read(FileOpen(OPDET_FILE, 1), ORDER, number, 0, l, x)) return std::nullopt;
    return l;
}

std::optional<ophead_row> stored_header() {
    ophead_row h{};
    ophead_x x{};
    if (!ophead_read(FileOpen(OPHEAD_FILE, 1), ORDER, 0, h, x)) return std::nullopt;
    return h;
}

// The blocks order entry hands to line entry, the header as read from
// the table, and the first page drawn.
struct driver_pass : line_form_pass {
    int32_t sysdir = -1;
    driver_pass() : line_form_pass(ORDER, OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER) {
        handles.sysdir = &sysdir;
        ophead_read(handles.header, ORDER, 0, header, header_x);
        show_first_page();
        opdet_set_step_tables(&scripted_tables);
    }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LineDriver : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/opdet.m", "op/ophead.m"}) clear_table(t);
        set_projects({});
        seen.clear();
    }
};

// A comment line ("d" warehouse) typed on the row and entered with F9.
const std::string COMMENT_LINE = "=d\nTAB\n=Hello\nF9\n";

TEST_F(LineDriver, EachPassIsOneTransactionAndFOneOnTheFirstRowLeaves) {
    put_header();
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 7);
            EXPECT_EQ(dbi_intrans(), 0);
            ASSERT_EQ(seen.size(), 2u);
            for (const step_record& s : seen) {
                EXPECT_EQ(s.transaction_depth, 1);
                EXPECT_EQ(s.caller_switch, 7);
            }
            EXPECT_EQ(seen[0].row, 1);
            EXPECT_EQ(seen[1].row, 2);
        },
        COMMENT_LINE + COMMENT_LINE + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // An order without lines starts on an empty first row.
    EXPECT_TRUE(has(r.transcript, "READ line_details.warehouse[1] = \"\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ line_details.warehouse[3] = \"\"\n  KEY F1")) << r.transcript;
    // Both lines and the header the steps changed are committed.
    EXPECT_TRUE(stored_line(1));
    EXPECT_TRUE(stored_line(2));
    const auto h = stored_header();
    ASSERT_TRUE(h);
    const double total = h->net_total;
    EXPECT_EQ(total, 2);
}

TEST_F(LineDriver, LeavingAtOnceStillRewritesTheHeaderAndReleasesIt) {
    put_header();
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 0);
            EXPECT_EQ(dbi_intrans(), 0);
            EXPECT_TRUE(seen.empty());
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Another process can take the header at once.
    const child_result other = in_process([] {
        ophead_row h{};
        ophead_x x{};
        EXPECT_TRUE(ophead_read(FileOpen(OPHEAD_FILE, 1), ORDER, 1, h, x)) << errcode;
    });
    EXPECT_EQ(other.status, 0);
}

// Whether a clerk's transcript in the company folder shows the header held.
bool clerk_was_told(const std::filesystem::path& root) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root, ec))
        if (e.path().filename().string().rfind("transcript-", 0) == 0 &&
            slurp(e.path().string()).find("POPUP order_locked") != std::string::npos)
            return true;
    return false;
}

TEST_F(LineDriver, WhileAnotherProcessHoldsTheHeaderEveryTryAsksAgain) {
    put_header();
    // The holder lets the header go once the clerk has been told it is
    // held (a fixed pause may pass before a loaded machine got there); the
    // clerk's answers to the pop-ups, and the reads of the row after it,
    // take the ENTERs.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root(), ec))
        if (e.path().filename().string().rfind("transcript-", 0) == 0) std::filesystem::remove(e.path(), ec);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        db_company_open("t1");
        dbi_beginx();
        ophead_row h{};
        ophead_x x{};
        const bool held = ophead_read(FileOpen(OPHEAD_FILE, 1), ORDER, 1, h, x);
        if (write(ready[1], held ? "y" : "n", 1) != 1) _exit(2);
        const auto root = temp_company()->root();
        for (int waited = 0; waited < 600 && !clerk_was_told(root); ++waited) usleep(100 * 1000);
        dbi_commitx();
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    db_company_open("t1");
    ASSERT_EQ(c, 'y');
    std::string script;
    for (int n = 0; n < 20000; ++n) script += "ENTER\n";
    const child_result r = in_child(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 0);
            EXPECT_EQ(dbi_intrans(), 0);
        },
        script + "F1\n");
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(r.status, 0) << r.transcript.substr(0, 3000);
    EXPECT_GE(count_of(r.transcript, "POPUP order_locked (\"D1\")"), 1u);
    // After the holder's commit the pass goes on to the line screen.
    const size_t last_popup = r.transcript.rfind("POPUP order_locked");
    EXPECT_NE(r.transcript.find("READ line_details.warehouse[1]", last_popup), std::string::npos);
}

TEST_F(LineDriver, ACustomerChangeGivesProductLinesNewCodesAndLeavesCommentLines) {
    put_header();
    put_line(1, 'C', "d ", "", "KEEP");
    put_line(2, 'P', "W1", "ITEM", "OLD");
    set_key("NL_INSTAL", "NO");
    set_key("OPNLACCESS", "YES");
    const child_result r = in_process(
        [] {
            driver_pass p;
            p.context.customer_changed = -1;
            opdet_enter_lines(p.context, 0);
        },
        // The code form of the product line only (the comment line is
        // passed over) takes the new sales account; then the clerk leaves.
        "=4000\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto comment = stored_line(1), product = stored_line(2);
    ASSERT_TRUE(comment && product);
    EXPECT_EQ(std::string(rtrim(comment->nominal_code1)), "KEEP");
    EXPECT_EQ(std::string(rtrim(product->nominal_code1)), "4000");
    set_key("OPNLACCESS", nullptr);
}

// With fixed assets, an order whose order type was changed in its header
// starts line entry without asset templates: every link goes with its
// template and each line that had some counts none. Unchanged, they stay.
TEST_F(LineDriver, AChangedOrderTypeResetsTheOrdersAssetTemplates) {
    set_projects({"DA0476"});
    set_key("FA_INSTAL", "YES");
    for (const char* t : {"op/opdetfa.m", "op/opdettp.m", "fa/fatemp.m", "fa/fatempa.m"}) clear_table(t);
    put_header();
    for (const bool changed : {false, true}) {
        // The tables stay open in this process: their rows are erased.
        for (const char* t : {"op/opdet.m", "op/opdetfa.m", "op/opdettp.m", "fa/fatemp.m", "fa/fatempa.m"}) {
            const dbi_handle h(dbi_open(t, 1, 0, 1));
            ASSERT_TRUE(h.ok()) << t;
            char k[RECORD_KEY_MAX + 1] = {};
            char row[1024];
            while (dbi_read(h.get(), DBI_FIRST, k, 1, 1, row, sizeof row) >= 0) ASSERT_GE(dbi_erase(h.get(), 0), 0) << t;
        }
        opdet_row l{};
        opdet_x x{};
        opdet_new_line(l, x, ORDER, 1, "EA");
        l.line_type[0] = 'P';
        std::snprintf(l.warehouse, sizeof l.warehouse, "W1");
        std::snprintf(l.product, sizeof l.product, "%-20s", "LATHE");
        l.ordered_qty = 2;
        opdet_template_count_set(x, 2);
        ASSERT_TRUE(opdet_write(-1, l, x));
        char key[OPDET_KEY_SIZE];
        order_line_key(key, ORDER, 1);
        for (const char* code : {"T00001", "T00002"}) {
            fatemp_row t{};
            fatemp_x tx{};
            std::snprintf(t.template_code, sizeof t.template_code, "%s", code);
            ASSERT_TRUE(fa_template_write(opdet_templates_handle(), t, &tx));
            ASSERT_EQ(opdet_template_link_write(std::string(key, 14), code), 0);
        }
        const child_result r = in_process(
            [&] {
                driver_pass p;
                p.context.order_type_changed = changed ? -1 : 0;
                opdet_enter_lines(p.context, 0);
                EXPECT_EQ(p.context.order_type_changed, 0);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(opdet_line_template_codes(key).size(), changed ? 0u : 2u) << changed;
        opdet_row stored{};
        opdet_x stored_x{};
        ASSERT_TRUE(opdet_read(FileOpen(OPDET_FILE, 1), ORDER, 1, 0, stored, stored_x));
        EXPECT_EQ(opdet_template_count(stored_x), changed ? 0 : 2) << changed;
        EXPECT_EQ(stored_x.templates_attached[0], changed ? 'N' : 'Y') << changed;
    }
    set_projects({});
}

TEST_F(LineDriver, WithoutADiLineLeavingIsRefusedOneRowHigher) {
    put_header('Y');
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 0);
        },
        // A comment line on row 1; leaving from row 2 is refused and row 1
        // comes back; its line becomes a "di" line, and then leaving is
        // taken.
        COMMENT_LINE + "F1\nENTER\n=di\nTAB\n=Direct\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ line_details.warehouse[2] = \"\"\n  KEY F1\nPOPUP must_enter_di_line\n"))
        << r.transcript;
    const size_t refused = r.transcript.find("POPUP must_enter_di_line");
    EXPECT_NE(r.transcript.find("READ line_details.warehouse[1] = \"d\"", refused), std::string::npos) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP must_enter_di_line"), 1u) << r.transcript;
    const auto line = stored_line(1);
    ASSERT_TRUE(line);
    EXPECT_EQ(std::string(line->warehouse), "di");
}

TEST_F(LineDriver, PreviousLineOnTheFirstRowOfPageOneShowsTheSameLineAgain) {
    put_header();
    put_line(1, 'P', "W1", "ITEM");
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 0);
        },
        "F14\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "READ line_details.warehouse[1] = \"W1\""), 2u) << r.transcript;
}

TEST_F(LineDriver, AHeaderThatCannotBeRewrittenUndoesThePass) {
    put_header();
    // The pass goes back before the clerk is told: a second clerk stores an
    // order while the first reads why.
    second_clerk other("t1", [] {
        ophead_row header{};
        field_set(header.order_number, "D2");
        return AWrite(FileOpen(OPHEAD_FILE, 2), &header, sizeof header, 0) >= 0;
    });
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_set_step_tables(&erasing_tables);
            opdet_enter_lines(p.context, 0);
            EXPECT_EQ(dbi_intrans(), 0);
        },
        COMMENT_LINE + "WAIT go\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(other.status(), 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP header_not_saved (\"D1\"")) << r.transcript;
    // The pass's line and the erase went with it; the next pass goes on.
    EXPECT_FALSE(stored_line(1));
    EXPECT_TRUE(stored_header());
    EXPECT_TRUE(has(r.transcript, "READ line_details.warehouse[2] = \"\"\n  KEY F1")) << r.transcript;
}

TEST_F(LineDriver, AnOrderWhoseHeaderCannotBeReadEndsTheProgram) {
    const child_result r = in_child(
        [] {
            driver_pass p;
            std::snprintf(p.header.order_number, sizeof p.header.order_number, "%-10.10s", ORDER);
            opdet_enter_lines(p.context, 0);
            ADD_FAILURE() << "line entry went on";
        },
        "F1\n");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "READ line_details.warehouse")) << r.transcript;
}

TEST_F(LineDriver, PreviousPageFromPageTwoStandsOnTheLastRowOfPageOne) {
    put_header();
    for (int line = 1; line <= 9; ++line) put_line(line, 'P', "W1", "ITEM");
    std::string script;
    for (int n = 0; n < 9; ++n) script += "F7\n";  // to the free row 2 of page 2
    const child_result r = in_process(
        [] {
            driver_pass p;
            opdet_enter_lines(p.context, 0);
        },
        script + "F13\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t back = r.transcript.find("READ line_details.warehouse[2] = \"\"\n  KEY F13");
    ASSERT_NE(back, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("page_count = \"Page 1 of 2\"", back), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ line_details.warehouse[8] = \"W1\"\n  KEY F1", back), std::string::npos)
        << r.transcript;
}

// The display sequence row of a line that is its own anchor.
void put_own_sequence(int line) {
    opdeth_row row{};
    std::snprintf(row.link_key, sizeof row.link_key, "%-10.10s%4d", ORDER, line);
    std::snprintf(row.line_key, sizeof row.line_key, "%-10.10s%4d    ", ORDER, line);
    put_row("op/opdeth.m", row);
}

bool sequence_there(int line) {
    opdeth_row row{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", ORDER, line);
    const int h = dbi_open("op/opdeth.m", 0, 0, 0);
    const bool found = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    if (h >= 0) dbi_close(h, 0);
    return found;
}

// F5 on the second of three lines, confirmed: line entry's own steps save
// the deleted line, so its row leaves the order and the row shows nothing
// of it; with line insertion its sequence row goes with it and the third
// line moves up to its row.
TEST_F(LineDriver, ADeletedLineLeavesTheOrderThroughItsSave) {
    for (const bool insertion : {false, true}) {
        clear_table("op/opdet.m");
        clear_table("op/ophead.m");
        clear_table("op/opdeth.m");
        if (insertion)
            set_projects({"DA0619"});
        else
            set_projects({});
        put_header();
        for (int line = 1; line <= 3; ++line) {
            put_line(line, 'C', "d", "");
            if (insertion) put_own_sequence(line);
        }
        const child_result r = in_process(
            [] {
                see_projects();
                driver_pass p;
                opdet_enter_lines(p.context, 0);
            },
            "F7\nF5\nF9\nF1\n");
        ASSERT_EQ(r.status, 0) << insertion << r.transcript;
        const size_t deleted = r.transcript.find("CONFIRM confirm_delete (\"2\")");
        ASSERT_NE(deleted, std::string::npos) << insertion << r.transcript;
        EXPECT_TRUE(stored_line(1)) << insertion;
        EXPECT_FALSE(stored_line(2)) << insertion;
        EXPECT_TRUE(stored_line(3)) << insertion;
        EXPECT_FALSE(sequence_there(2)) << insertion;
        if (insertion) {
            EXPECT_TRUE(sequence_there(3));
            EXPECT_NE(r.transcript.find("lineno[2] = \"3\"", deleted), std::string::npos) << r.transcript;
        }
    }
}

}  // namespace
