// The deletion of a direct document (F5 on its customer screen) driven
// through the real vestrad under the script driver, on documents whose
// lines moved stock through the real direct-entry stock service: the stock
// given back by kind of document, the lines that move none, the questions
// that come first, and the deletion that must change nothing when a line's
// reversal fails or the process is killed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/orders/direct_entry_stock/direct_entry_stock.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "records/catalogue/catalogue.h"
#include "sales/direct_entry/direct_entry_internal.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace fs = std::filesystem;

namespace {

constexpr int HISTORY_FILE = 319;  // stkhst.m
constexpr int INVOICE = OPMODE_DIRECT | OPMODE_INVOICE;
constexpr int CREDIT = OPMODE_DIRECT | OPMODE_CREDIT;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string stock_key_text(const char* product) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, "W1", product);
    return key;
}

// What the stock row of the product in W1 holds; -1 when it is missing.
double units_of(const char* product) {
    const int h = FileOpen(STOCK_FILE, 1);
    char key[64];
    std::snprintf(key, sizeof key, "%s", stock_key_text(product).c_str());
    stock_row row{};
    if (ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return -1;
    return row.units;
}

// The stock history rows of the product: movement code, reference and
// quantity, one a line.
std::string history_of(const char* product) {
    const int h = FileOpen(HISTORY_FILE, 1);
    EXPECT_GE(h, 0);
    std::string out;
    char key[64] = {};
    std::snprintf(key, sizeof key, "%s", stock_key_text(product).c_str());
    stkhst_row row{};
    char at[64] = {};
    for (int s = ARead(h, DBI_FIRST, at, 1, 0, &row, sizeof row); s >= 0; s = ARead(h, DBI_NEXT, at, 1, 0, &row, sizeof row)) {
        if (std::strncmp(row.stock_key, key, 22) != 0) continue;
        char line[96];
        std::snprintf(line, sizeof line, "%s %s %g\n", std::string(rtrim(field_text(row.movement_code))).c_str(),
                      std::string(rtrim(field_text(row.reference))).c_str(), static_cast<double>(row.quantity));
        out += line;
    }
    return out;
}

// Every log file under the company's folder, read whole: the run logs and
// the system log among them.
std::string log_text(const opord_company& co) {
    std::string all;
    for (const auto& e : fs::recursive_directory_iterator(co.dir()))
        if (e.is_regular_file() && (e.path().filename().string().find("log") != std::string::npos ||
                                    e.path().parent_path().filename() == "elog"))
            all += read_file(e.path());
    return all;
}

// Runs body in a child process on the company opened afresh, at a screen
// under an empty script (a pop-up there shows in the transcript), as the
// stock services run in a program; this process has the company open
// again afterwards.
void in_company_child(const opord_company& co, const std::function<void()>& body, const std::string& keys = "") {
    static int runs = 0;
    const std::string tag = std::to_string(++runs);
    const fs::path script = co.dir() / ("child-script-" + tag);
    const fs::path transcript = co.dir() / ("child-transcript-" + tag);
    std::ofstream(script) << keys;
    dbi_shutdown();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A failure of the test before the fork is not the child's.
        const bool failed_before = ::testing::Test::HasFailure();
        db_company_open("oe");
        screen_configure(script.string(), transcript.string());
        body();
        const int failed = ::testing::Test::HasFailure() && !failed_before ? 1 : 0;
        run_finish_handlers();
        std::fflush(nullptr);
        _exit(failed);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    db_company_open("oe");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(transcript);
}

// The system log lines of the deletion of the document: its number and
// today.
size_t deletion_lines(const opord_company& co, const std::string& number) {
    size_t n = 0;
    std::istringstream in(log_text(co));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Document " + number + " ", 0) == 0 && has(line, " deleted on 15/01/24")) ++n;
    return n;
}

// A line of the document as line entry leaves it before its movement.
struct line_spec {
    const char* product;
    double qty;
    const char* unit = "EACH";
    char type = 'P';
};

// The company of the tests: stock control without the nominal ledger,
// warehouse W1 with SHIRT, SKIRT and HAT at 50 each (no stock queue),
// customer C001 with a balance of 500, demand not updated.
struct delete_company : opord_company {
    delete_company() {
        program = "vstr_opdord";
        set_key("ST_INSTAL", "YES");
        set_key("NL_INSTAL", "NO");
        set_key("OPINDEMAND", "NOUPDATE");
        add_customer({"C001", "SMITH", "", -2, 500});
        add_warehouse("W1");
        // No stock queue: the stock row holds the quantities.
        set_key("STLIFOFIFO", "");
        for (const char* p : {"SHIRT", "SKIRT", "HAT"}) {
            add_priced_product("W1", p, 10);
            set_decimals(p, "0");
        }
    }

    // Reads the product's stock row, lets edit change it and rewrites it.
    static void change_stock(const char* product, const std::function<void(stock_row&)>& edit) {
        const int h = FileOpen(STOCK_FILE, 1);
        char key[64];
        std::snprintf(key, sizeof key, "%s", stock_key_text(product).c_str());
        stock_row row{};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
        edit(row);
        ASSERT_GE(ARewrite(h, &row, sizeof row, 0), 0);
        dbi_unlock(h, 0);
    }
    // The product's own quantity decimals.
    static void set_decimals(const char* product, const char* decimals) {
        change_stock(product, [&](stock_row& row) { field_set(row.number_of_dp, decimals); });
    }

    // The document at status '7' worth value, its lines entered one by
    // one as direct entry enters them: each product line's quantity moved
    // by the direct-entry stock service (issued for an invoice, received
    // back for a credit note that updates stock) and the line written with
    // what was moved, in one transaction per line.
    void document(const char* number, int mode, const std::vector<line_spec>& lines, bool moves = true,
                  double value = 60) {
        add_order(number, '7', "C001", "N", "15/01/24", value);
        in_company_child(*this, [&] { enter_lines(number, mode, lines, moves); });
    }

    static void enter_lines(const char* number, int mode, const std::vector<line_spec>& lines, bool moves) {
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
        int n = 0;
        for (const line_spec& l : lines) {
            order_line_test::order_line_blocks b(number, mode);
            field_set(b.header.customer, "C001");
            field_set(b.header.date_despatched, "15/01/24");
            b.decimals.value_dp = 2;
            b.handles.stock = FileOpen(STOCK_FILE, 1);
            b.handles.line = FileOpen(OPDET_FILE, 1);
            b.context.stock_update = -1;
            b.product.kind = 2;
            opdet_row& line = b.work.line;
            ASSERT_EQ(opdet_new_line(line, b.work.line_x, number, ++n, l.unit), 0);
            line.line_type[0] = l.type;
            field_set(line.warehouse, "W1");
            std::snprintf(line.product, sizeof line.product, "%-20.20s", l.product);
            field_set(line.unit, l.unit);
            line.ordered_qty = line.despatched_qty = line.sell_despatched_qty = l.qty;
            line.unit_cost = line.sell_unit_cost = 4;
            b.work.last_line = n - 1;
            dbi_transaction txn;
            if (moves && l.type == 'P') {
                ASSERT_EQ(oi_direct_entry_movement(b.context, b.work, b.product), -1) << n;
            }
            ASSERT_TRUE(opdet_write(b.handles.line, line, b.work.line_x)) << n << " " << errcode;
            ASSERT_EQ(txn.commit(), 0);
            dbi_unlock(b.handles.stock, 0);
        }
    }

    double balance() const { return customer("C001")->balance; }
};

// The keys from the number screen to the answer of the confirmation.
std::string delete_keys(const std::string& typed, const std::string& answer = "F9\n") {
    return "=" + typed + "\nF9\nF5\n" + answer;
}

class DirectDeletion : public opord_backend_test {};

}  // namespace

// What a deletion gives back, by kind of document: an invoice's lines go
// back into stock as sale reversals, a credit note's (when credit notes
// move stock) are issued again; reclaims and credit notes that moved no
// stock give nothing back. The lines and header go (or stay, marked '9'),
// the value comes off the customer and the system log has a line.
TEST_P(DirectDeletion, StockComesBackByKindOfDocument) {
    const struct {
        const char* what;
        const char* kind;
        const char* number;
        int mode;
        const char* cn_stock;  // OPCNSTOCK
        bool mark;             // OPMARKDEL YES
        double shirt_entered, skirt_entered;  // the stock once the lines were entered
        const char* shirt_history;            // SHIRT's history afterwards
        double balance;
        const char* projects = "";            // installed for the deletion
    } cases[] = {
        {"an invoice", "I", "INV0001", INVOICE, "NO", false, 47, 48, "Sale INV0001 -3\nSale INV0001 3\n", 440},
        {"an invoice marked deleted", "I", "INV0002", INVOICE, "NO", true, 47, 48,
         "Sale INV0002 -3\nSale INV0002 3\n", 440},
        {"an invoice under deferred stock updates", "I", "INV0006", INVOICE, "NO", false, 47, 48,
         "Sale INV0006 -3\nSale INV0006 3\n", 440, "DA0651\n"},
        {"a credit note moving stock", "C", "CN0003", CREDIT, "YES", false, 53, 52, "Cust CN0003 3\nCred CN0003 -3\n",
         560},
        {"a credit note moving none", "C", "CN0004", CREDIT, "NO", false, 50, 50, "", 560},
        {"a credit reclaim", "R", "CR0005", CREDIT | OPMODE_CREDIT_RECLAIM, "YES", false, 50, 50, "", 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        co.set_key("OPCNSTOCK", c.cn_stock);
        if (c.mark) co.set_key("OPMARKDEL", "YES");
        const bool moves = (c.mode & OPMODE_CREDIT_RECLAIM) == 0 && (c.mode == INVOICE || std::string(c.cn_stock) == "YES");
        co.document(c.number, c.mode, {{"SHIRT", 3}, {"SKIRT", 2}, {"NOTE", 0, "EACH", 'C'}}, moves);
        ASSERT_DOUBLE_EQ(units_of("SHIRT"), c.shirt_entered);
        ASSERT_DOUBLE_EQ(units_of("SKIRT"), c.skirt_entered);
        std::ofstream(co.dir() / "oe" / "projects") << c.projects;
        const std::string typed = std::string(c.number).substr(c.mode == INVOICE ? 0 : 2);
        const opord_run_result r = co.run(c.kind, delete_keys(typed) + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "CONFIRM")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        // Back at the number screen, which F1 leaves.
        EXPECT_TRUE(has(r.transcript, "READ main_1.number")) << r.transcript;
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), 50) << r.err;
        EXPECT_DOUBLE_EQ(units_of("SKIRT"), 50);
        // The movement of the entry and the reversal of the deletion.
        EXPECT_EQ(history_of("SHIRT"), c.shirt_history);
        const auto header = co.order(c.number);
        if (c.mark) {
            ASSERT_TRUE(header.has_value());
            EXPECT_EQ(header->status[0], '9');
            EXPECT_EQ(co.lines(c.number).size(), 3u);
        } else {
            EXPECT_FALSE(header.has_value());
            EXPECT_TRUE(co.lines(c.number).empty());
        }
        EXPECT_DOUBLE_EQ(co.balance(), c.balance);
        EXPECT_EQ(deletion_lines(co, c.number), 1u) << log_text(co);
    }
}

// Lines that moved no stock give none back: a value-only line, a line
// whose quantity rounds to nothing at the product's decimals, a comment.
TEST_P(DirectDeletion, LinesThatMovedNoStockGiveNoneBack) {
    delete_company co;
    co.document("INV0010", INVOICE, {{"SHIRT", 4, "*value"}, {"SKIRT", 0.4}, {"HAT", 1}, {"NOTE", 0, "EACH", 'C'}});
    ASSERT_DOUBLE_EQ(units_of("SHIRT"), 50);
    ASSERT_DOUBLE_EQ(units_of("SKIRT"), 50);
    ASSERT_DOUBLE_EQ(units_of("HAT"), 49);
    const opord_run_result r = co.run("I", delete_keys("INV0010") + "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("INV0010").has_value());
    EXPECT_TRUE(co.lines("INV0010").empty());
    EXPECT_DOUBLE_EQ(units_of("SHIRT"), 50);
    EXPECT_DOUBLE_EQ(units_of("SKIRT"), 50);
    EXPECT_DOUBLE_EQ(units_of("HAT"), 50);
    EXPECT_EQ(history_of("SHIRT"), "");
    EXPECT_EQ(history_of("SKIRT"), "");
}

// Nothing changes before the clerk has answered every question: declining
// the confirmation keeps document, stock and balance, and the clerk stays
// on the customer screen; the demand question of an invoice comes after
// the confirmation and before anything is changed.
TEST_P(DirectDeletion, QuestionsComeFirst) {
    delete_company co;
    co.document("INV0020", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}});
    const opord_run_result declined = co.run("I", delete_keys("INV0020", "F1\n") + "F1\nF1\n");
    EXPECT_EQ(declined.status, 0) << declined.transcript << declined.err;
    const auto confirm = declined.transcript.find("CONFIRM");
    ASSERT_NE(confirm, std::string::npos) << declined.transcript;
    EXPECT_TRUE(has(declined.transcript.substr(confirm), "READ main.")) << declined.transcript;
    ASSERT_TRUE(co.order("INV0020").has_value());
    EXPECT_EQ(co.order("INV0020")->status[0], '7');
    EXPECT_EQ(co.lines("INV0020").size(), 2u);
    EXPECT_DOUBLE_EQ(units_of("SHIRT"), 47);
    EXPECT_DOUBLE_EQ(co.balance(), 500);

    // Asked about the demand, the clerk's answer comes before the deletion.
    co.set_key("OPINDEMAND", "");
    const opord_run_result asked = co.run("I", delete_keys("INV0020") + "F8\nF1\n", false, "asked");
    EXPECT_EQ(asked.status, 0) << asked.transcript << asked.err;
    EXPECT_TRUE(has(asked.transcript, "POPLIST")) << asked.transcript;
    EXPECT_FALSE(co.order("INV0020").has_value());
    EXPECT_DOUBLE_EQ(units_of("SHIRT"), 50);
}

// With project reservations, the clerk is asked whether an invoice line's
// quantity returns to its project's reservation before anything changes.
TEST_P(DirectDeletion, ReservationQuestionComesBeforeTheDeletion) {
    delete_company co;
    co.set_key("PR_INSTAL", "YES");
    co.document("INV0080", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}});
    std::ofstream(co.dir() / "oe" / "projects") << "DA0558\n";
    in_company_child(co, [] {
        projects_forget();
        using_forget_kept();
        EXPECT_EQ(oi_detpr_write("INV0080      1", "PRJ1"), -1) << errcode;

    });
    const opord_run_result r = co.run("I", delete_keys("INV0080") + "F9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto asked = r.transcript.find("reservation of project PRJ1");
    ASSERT_NE(asked, std::string::npos) << r.transcript;
    EXPECT_LT(r.transcript.find("CONFIRM"), asked);
    EXPECT_LT(asked, r.transcript.find("Deleting the document")) << r.transcript;
    // Only the line of the project is asked about.
    EXPECT_EQ(count_of(r.transcript, "reservation of project"), 1u) << r.transcript;
    EXPECT_FALSE(co.order("INV0080").has_value());
    EXPECT_DOUBLE_EQ(units_of("SHIRT"), 50);
    EXPECT_DOUBLE_EQ(units_of("SKIRT"), 50);
}

// A reversal that fails on the third line gives up the whole deletion:
// the two lines reversed before it keep their stock issued, every line
// and the header stay, the balance too.
TEST_P(DirectDeletion, FailedReversalOfTheThirdLineChangesNothing) {
    const struct {
        const char* what;
        bool ends;           // the program ends (the stock error) rather than staying
        const char* shows;
    } cases[] = {
        // HAT's stock row goes after the lines were entered.
        {"a stock row that cannot be read", true, "stock_error"},
        // A line receipt of nothing: the receipt details of HAT, a traced
        // product of the stock queue, left by the clerk.
        {"a receipt that takes nothing", false, "Nothing was received back of W1HAT: the document was not deleted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        co.document("INV0030", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}, {"HAT", 1}}, true);
        if (!c.ends) {
            // Only HAT is traced, so only its receipt into the queue asks
            // for its details.
            co.set_key("STLIFOFIFO", "FIFO");
            co.set_key("STINSPECT", "NONE");
            co.set_key("STBATINFO", "YES");
            for (const char* p : {"SHIRT", "SKIRT", "HAT"})
                delete_company::change_stock(p, [p](stock_row& row) {
                    field_set(row.traceability, std::strcmp(p, "HAT") == 0 ? "Y" : "N");
                });
        }
        if (c.ends) {
            // The run log shows where the program ended.
            co.set_key("VXLOGGING", "YES");
            co.set_key("VXLOGDD", "elog");
            for (const auto& e : fs::directory_iterator(co.dir()))
                if (e.is_directory()) fs::create_directories(e.path() / "elog");
            const int h = FileOpen(STOCK_FILE, 1);
            char key[64];
            std::snprintf(key, sizeof key, "%s", stock_key_text("HAT").c_str());
            dbi_transaction txn;
            ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
            ASSERT_GE(dbi_erase(h, 0), 0);
            ASSERT_EQ(txn.commit(), 0);
        }
        const std::string shirt_history = history_of("SHIRT");
        const fs::path check = co.dir() / "idle_check.txt";
        co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
        // The details of HAT's receipt are left (F1), then the pop-ups.
        const opord_run_result r = co.run("I", delete_keys("INV0030") + (c.ends ? "" : "F1\n") + "ENTER\nENTER\nF1\nF1\n");
        // The stock error is told once the deletion is rolled back.
        EXPECT_FALSE(has(read_file(check), "POPUP stock_error")) << read_file(check);
        if (c.ends)
            EXPECT_NE(r.status, 0) << r.transcript << r.err;
        else
            EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript + r.err, c.shows)) << r.transcript << r.err;
        if (c.ends) {
            EXPECT_TRUE(has(log_text(co), "Exit Point L7000")) << log_text(co);
        }
        ASSERT_TRUE(co.order("INV0030").has_value());
        EXPECT_EQ(co.order("INV0030")->status[0], '7');
        EXPECT_EQ(co.lines("INV0030").size(), 3u);
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), 47);
        EXPECT_DOUBLE_EQ(units_of("SKIRT"), 48);
        EXPECT_EQ(history_of("SHIRT"), shirt_history);
        EXPECT_DOUBLE_EQ(co.balance(), 500);
        EXPECT_EQ(deletion_lines(co, "INV0030"), 0u);
    }
}

// The details of a traced product's new layer that a later line's
// receipt asks are asked with nothing of the deletion held: the reversals
// of the lines before it are rolled back, and the deletion runs whole
// again with the answer. Each form is asked once (the first line's, asked
// before anything was written, too), and each line's stock comes back
// once.
TEST_P(DirectDeletion, ALaterLinesReceiptDetailsAreAskedWithNothingHeld) {
    const struct {
        const char* what;
        std::vector<const char*> traced;
        const char* typed;  // the answers of the forms
        std::vector<std::pair<const char*, const char*>> lots;  // product, lot of its layer
    } cases[] = {
        {"the third line traced", {"HAT"}, "=LOT7\nF9\n", {{"HAT", "LOT7"}}},
        {"the first and the third line traced", {"SHIRT", "HAT"}, "=LOT1\nF9\n=LOT7\nF9\n",
         {{"SHIRT", "LOT1"}, {"HAT", "LOT7"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        co.document("INV0031", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}, {"HAT", 1}}, true);
        co.set_key("STLIFOFIFO", "FIFO");
        co.set_key("STINSPECT", "NONE");
        co.set_key("STBATINFO", "YES");
        for (const char* p : {"SHIRT", "SKIRT", "HAT"}) {
            bool traced = false;
            for (const char* t : c.traced) traced = traced || std::strcmp(t, p) == 0;
            delete_company::change_stock(p, [traced](stock_row& row) {
                field_set(row.traceability, traced ? "Y" : "N");
            });
        }
        const fs::path check = co.dir() / "idle_check.txt";
        co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
        const opord_run_result r = co.run("I", delete_keys("INV0031") + c.typed + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        EXPECT_EQ(read_file(check), "") << "the clerk was asked with the deletion's writes held";
        EXPECT_EQ(count_of(r.transcript, "FORM batch_inspection"), c.traced.size()) << r.transcript;
        EXPECT_FALSE(co.order("INV0031").has_value());
        EXPECT_TRUE(co.lines("INV0031").empty());
        for (const char* p : {"SHIRT", "SKIRT", "HAT"}) EXPECT_DOUBLE_EQ(units_of(p), 50) << p;
        EXPECT_EQ(history_of("SKIRT"), "Sale INV0031 -2\nSale INV0031 2\n");
        // Each traced product came back into a layer of its own with the
        // lot typed for it (the others' layers have none).
        const int queue = FileOpen(65, 1);  // stque.m
        ASSERT_GE(queue, 0);
        std::vector<std::pair<std::string, std::string>> lots;
        stque_row layer{};
        for (int mode = DBI_FIRST; ARead(queue, mode, nullptr, 1, 0, &layer, sizeof layer) >= 0; mode = DBI_NEXT)
            if (!rtrim(field_text(layer.lot_number)).empty())
                lots.emplace_back(std::string(rtrim(field_text(layer.product))),
                                  std::string(rtrim(field_text(layer.lot_number))));
        std::vector<std::pair<std::string, std::string>> expected;
        for (const auto& [p, lot] : c.lots) expected.emplace_back(p, lot);
        std::sort(lots.begin(), lots.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lots, expected);
        EXPECT_DOUBLE_EQ(co.balance(), 440);
        EXPECT_EQ(deletion_lines(co, "INV0031"), 1u) << log_text(co);
    }
}

// A line of negative quantity moved its stock the other way when it was
// entered (an invoice line brought it in, a credit-note line took it
// out): its deletion moves it back the other way too, and the document
// goes.
TEST_P(DirectDeletion, NegativeLinesComeBackTheOtherWay) {
    const struct {
        const char* what;
        const char* kind;
        const char* number;
        int mode;
        double hat_entered;
        const char* hat_history;
        double balance;
    } cases[] = {
        {"an invoice line of -1", "I", "INV0031", INVOICE, 51, "Sale INV0031 1\nSale INV0031 -1\n", 440},
        {"a credit-note line of -2", "C", "CN0032", CREDIT, 48, "Cred CN0032 -2\nCust CN0032 2\n", 560},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        co.set_key("OPCNSTOCK", "YES");
        // The negative line's receipt is no return of an earlier issue.
        co.set_key("STBATCHRET", "YES");
        co.document(c.number, c.mode, {{"SHIRT", 3}, {"HAT", c.mode == INVOICE ? -1.0 : -2.0}});
        ASSERT_DOUBLE_EQ(units_of("HAT"), c.hat_entered);
        const std::string typed = std::string(c.number).substr(c.mode == INVOICE ? 0 : 2);
        const opord_run_result r = co.run(c.kind, delete_keys(typed) + "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_FALSE(has(r.transcript, "Nothing was received back")) << r.transcript;
        EXPECT_FALSE(co.order(c.number).has_value()) << r.transcript;
        EXPECT_TRUE(co.lines(c.number).empty());
        EXPECT_DOUBLE_EQ(units_of("HAT"), 50);
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), 50);
        EXPECT_EQ(history_of("HAT"), c.hat_history);
        EXPECT_DOUBLE_EQ(co.balance(), c.balance);
        EXPECT_EQ(deletion_lines(co, c.number), 1u);
    }
}

namespace {

// Runs the deletion of invoice number in a child process without a user
// at hand (no pop-up paces a wait; tries are 10 ms apart), as dord_delete
// is called from the customer screen; its answer is expected to be
// deleted.
void delete_unattended(const delete_company& co, const char* number, bool deleted) {
    in_company_child(
        co,
        [&] {
            setenv("SLEEP", "1", 1);
            app_context_scope app("op", "invoice_entry", 10);
            // The script answers the screens; no one is there to wait.
            ASSERT_TRUE(term_available(nullptr));
            ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
            _testing = 0;
            static dord_run r;
            r = dord_run{};
            r.s.mode = INVOICE;
            r.header = FileOpen(OPHEAD_FILE, 1);
            r.line = FileOpen(OPDET_FILE, 1);
            r.customer = FileOpen(18, 1);
            std::snprintf(r.d.number, sizeof r.d.number, "%-10.10s", number);
            ASSERT_TRUE(ophead_read(r.header, number, 1, r.d.header, r.d.x));
            r.d.existed = true;
            r.d.value_before = r.d.header.net_total;
            EXPECT_EQ(dord_delete(r), deleted);
        },
        "F9\nENTER\nENTER\nENTER\n");
}

// A process that holds HAT's stock row of W1 for ms milliseconds, then
// lets go; started once it holds the row.
pid_t hold_hat_for(int ms) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        db_company_open("oe");
        const int h = FileOpen(STOCK_FILE, 1);
        char key[64];
        std::snprintf(key, sizeof key, "%s", stock_key_text("HAT").c_str());
        const char c = h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    const bool held = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
    db_company_open("oe");
    return held ? pid : -1;
}

}  // namespace

// The stock row of the third line held by another process: held past the
// bound of the wait (about a minute of tries; here, with SLEEP, sixty tries
// 10 ms apart), the deletion gives up and changes nothing; held a moment
// (less than the wait) and let go, it waits for the row and goes through.
TEST_P(DirectDeletion, HeldStockRowIsWaitedForWithinTheBound) {
    const struct {
        const char* what;
        int held_ms;
        bool deleted;
    } cases[] = {
        {"held past the bound", 8000, false},
        {"held a moment", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        co.document("INV0035", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}, {"HAT", 1}});
        const std::string shirt_history = history_of("SHIRT");
        const pid_t holder = hold_hat_for(c.held_ms);
        ASSERT_GT(holder, 0) << "the holder could not lock HAT's row";
        delete_unattended(co, "INV0035", c.deleted);
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        EXPECT_EQ(co.order("INV0035").has_value(), !c.deleted);
        EXPECT_EQ(co.lines("INV0035").size(), c.deleted ? 0u : 3u);
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), c.deleted ? 50 : 47);
        EXPECT_DOUBLE_EQ(units_of("SKIRT"), c.deleted ? 50 : 48);
        EXPECT_DOUBLE_EQ(units_of("HAT"), c.deleted ? 50 : 49);
        if (!c.deleted) {
            EXPECT_EQ(history_of("SHIRT"), shirt_history);
        }
        EXPECT_DOUBLE_EQ(co.balance(), c.deleted ? 440 : 500);
        EXPECT_EQ(deletion_lines(co, "INV0035"), c.deleted ? 1u : 0u);
    }
}

// A credit note whose goods were sold again since it was entered: its
// deletion issues what the stock queue still holds of them, tells the
// clerk, and goes on.
TEST_P(DirectDeletion, CreditNoteTheStockNoLongerCoversIsIssuedShort) {
    delete_company co;
    co.set_key("OPCNSTOCK", "YES");
    co.set_key("STLIFOFIFO", "FIFO");
    co.set_key("STINSPECT", "NONE");
    co.set_key("STBATINFO", "NO");
    delete_company::change_stock("SHIRT", [](stock_row& row) { row.units = 0; });
    co.document("CN0050", CREDIT, {{"SHIRT", 3}});
    co.document("INV0051", INVOICE, {{"SHIRT", 2}});
    ASSERT_DOUBLE_EQ(units_of("SHIRT"), 1);
    const opord_run_result r = co.run("C", delete_keys("0050") + "ENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "Not enough stock of W1SHIRT")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_FALSE(co.order("CN0050").has_value());
    EXPECT_TRUE(co.lines("CN0050").empty());
    EXPECT_DOUBLE_EQ(units_of("SHIRT"), 0);
    EXPECT_TRUE(has(history_of("SHIRT"), "Cred CN0050 -1\n")) << history_of("SHIRT");
    EXPECT_EQ(deletion_lines(co, "CN0050"), 1u);
}

// The EC trade rows of the document and of its lines go with it, through
// the EC trade calls that the EC area registers (here the test bundle's,
// which log each call).
TEST_P(DirectDeletion, ECRowsGoWithTheDocument) {
    delete_company co;
    co.document("INV0070", INVOICE, {{"SHIRT", 3}, {"SKIRT", 2}});
    const opord_run_result r = co.run("I", delete_keys("INV0070") + "F1\n", true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(co.order("INV0070").has_value());
    EXPECT_EQ(r.ec_log,
              "delete order=INV0070      1 kind=11\ndelete order=INV0070      2 kind=11\ndelete order=INV0070 kind=8\n");
}

namespace {

// The fixed-asset step of the tests: the line keys it was handed; it
// fails on the line numbered fail_at.
std::vector<std::string> asset_keys;
int asset_fail_at = 0;
int asset_rows_double(const char* line_key) {
    asset_keys.emplace_back(line_key);
    return std::atoi(line_key + 10) == asset_fail_at ? DBI_ERROR : 0;
}

}  // namespace

// With fixed assets installed, the work rows of an invoice's lines go
// through the step the fixed-asset area registers (credit notes have
// none); a failure there gives the whole deletion up.
TEST_P(DirectDeletion, AssetRowsOfInvoiceLines) {
    const struct {
        const char* what;
        const char* number;
        int mode;
        int fail_at;
        bool deleted;
        std::vector<std::string> keys;
    } cases[] = {
        {"an invoice", "INV0060", INVOICE, 0, true, {"INV0060      1", "INV0060      2"}},
        {"the second line's rows fail", "INV0061", INVOICE, 2, false, {"INV0061      1", "INV0061      2"}},
        {"a credit note", "CN0062", CREDIT, 0, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delete_company co;
        std::ofstream(co.dir() / "oe" / "projects") << "DA0476\n";
        co.document(c.number, c.mode, {{"SHIRT", 3}, {"SKIRT", 2}}, c.mode == INVOICE);
        in_company_child(
            co,
            [&] {
                // The project list is read again at the next question.
                projects_forget();
                app_context_scope app("op", "invoice_entry", 10);
                static dord_run r;
                r = dord_run{};
                r.s.mode = c.mode;
                r.header = FileOpen(OPHEAD_FILE, 1);
                r.line = FileOpen(OPDET_FILE, 1);
                r.customer = FileOpen(18, 1);
                std::snprintf(r.d.number, sizeof r.d.number, "%-10.10s", c.number);
                ASSERT_TRUE(ophead_read(r.header, c.number, 1, r.d.header, r.d.x));
                r.d.existed = true;
                r.d.value_before = r.d.header.net_total;
                asset_fail_at = c.fail_at;
                dord_set_asset_rows_delete(asset_rows_double);
                EXPECT_EQ(dord_delete(r), c.deleted);
                dord_set_asset_rows_delete(nullptr);
                EXPECT_EQ(asset_keys, c.keys);
            },
            c.deleted ? "F9\n" : "F9\nENTER\n");
        EXPECT_EQ(co.order(c.number).has_value(), !c.deleted);
        EXPECT_EQ(co.lines(c.number).size(), c.deleted ? 0u : 2u);
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), c.deleted || c.mode != INVOICE ? 50 : 47);
        EXPECT_DOUBLE_EQ(co.balance(), c.deleted ? (c.mode == INVOICE ? 440 : 560) : 500);
    }
}

// A deletion killed while it works through the lines leaves the document
// and the stock wholly as before (or wholly deleted); run again, it
// completes.
TEST_P(DirectDeletion, KilledDeletionIsAllOrNothing) {
    constexpr int LINES = 200;
    delete_company co;
    std::vector<line_spec> lines(LINES, line_spec{"SHIRT", 0.25});
    delete_company::set_decimals("SHIRT", "2");
    co.document("INV0040", INVOICE, lines);
    ASSERT_DOUBLE_EQ(units_of("SHIRT"), 0);

    // The run, started apart so that it can be killed: each line reversed
    // writes its demand-log line, which tells how far the deletion is.
    const fs::path script = co.dir() / "kill-script.txt";
    std::ofstream(script) << delete_keys("INV0040") << "F1\n";
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + script.string());
    env.push_back("VESTRA_TRANSCRIPT=" + (co.dir() / "kill-transcript.txt").string());
    const size_t entered = count_of(log_text(co), "INV0040   ");
    const int pid = start_program({VESTRAD_BIN, "vstr_opdord", "I"}, env, co.dir() / "kill-err.txt");
    ASSERT_GT(pid, 0);
    bool killed = false;
    int status = 0;
    for (int i = 0; i < 60000; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (count_of(log_text(co), "INV0040   ") >= entered + LINES / 3) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(killed) << "the deletion ended before it was killed: " << read_file(co.dir() / "kill-transcript.txt");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_LT(count_of(log_text(co), "INV0040   "), entered + LINES) << "killed midway";
    const auto header = co.order("INV0040");
    if (header) {
        EXPECT_EQ(co.lines("INV0040").size(), static_cast<size_t>(LINES)) << "part of the lines erased";
        EXPECT_DOUBLE_EQ(units_of("SHIRT"), 0) << "part of the stock given back";
        const opord_run_result again = co.run("I", delete_keys("INV0040") + "F1\n", false, "again");
        EXPECT_EQ(again.status, 0) << again.transcript << again.err;
    }
    EXPECT_FALSE(co.order("INV0040").has_value());
    EXPECT_TRUE(co.lines("INV0040").empty());
    EXPECT_NEAR(units_of("SHIRT"), 50, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Backends, DirectDeletion, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
