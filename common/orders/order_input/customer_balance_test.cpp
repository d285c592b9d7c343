/*
 * Checks the credit check, the balance changes, the customer choice and the error pop-up against
 * the tables of a temporary company. The calls under test run in child processes, since system
 * keys are read once per process and scripted keystrokes belong to one run. Their results come
 * back through the exit status, the screen transcript or a small text file. The fixture empties
 * the tables and gives customer C1 a balance of 300, on which the expected figures build. Rows are
 * put before a child starts, and where the stored result matters the parent reads the table after
 * the child has ended.
 */
#include "common/orders/order_input/customer_balance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_input/order_input_services.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// The call runs during static initialisation, so the temporary company is there before the first
// test puts a row or starts a child process.
TempCompanyEnvironment* const company = temp_company();

slcust_row customer(const char* code, double balance, const char* alpha = "") {
    slcust_row r{};
    field_set(r.customer, code);
    field_set(r.alpha, alpha);
    r.balance = balance;
    return r;
}

// Without bill_to the statement account is the customer itself, so a test that is not about
// billing meets the same account in either field.
ophead_row header(const char* order, const char* account, double limit, const char* bill_to = nullptr) {
    ophead_row r{};
    field_set(r.order_number, order);
    field_set(r.customer, account);
    field_set(r.statement_account, bill_to ? bill_to : account);
    r.credit_limit = limit;
    return r;
}

// Writes by byte offset, for the amounts that the checks read by position in the row. The memcpy
// needs no alignment at that offset.
void put_double(void* row, int offset, double v) { std::memcpy(static_cast<char*>(row) + offset, &v, sizeof v); }

// An open invoice (or other type) of outstanding at 80 and gross at 72,
// dated days_ago days before today.
slitem_row item(const char* account, const char* reference, double outstanding, long days_ago,
                const char* type = "INV", double gross = 0, double discount = 0, const char* status = "O") {
    slitem_row r{};
    field_pad(r.account, sizeof r.account, account);
    field_pad(r.reference, sizeof r.reference, reference);
    field_set(r.item_type, type);
    field_set(r.status, status);
    // Both dates get the same day, so an item ages alike by invoice date and by due date until a
    // test blanks one of them.
    const std::string date = datconv(today() - days_ago);
    field_set(r.item_date, date);
    field_set(r.due_date, date);
    r.currency_amount = outstanding;
    put_double(&r, 72, gross);
    put_double(&r, 80, outstanding);
    put_double(&r, 88, discount);
    return r;
}

// The figures of one check as the parent sees them. The child cannot hand back memory, so
// run_check writes them to a file and parses them into this struct.
struct credit_answer {
    int stop = 0;
    double open = 0;
    std::string limit_text, open_text, balance_text;
    double saved_balance = 0, saved_open = 0;
};

// One credit check of the header in a process of its own (system keys are
// read once per process); overdue_day is today less ten days.
credit_answer run_check(const ophead_row& h, double order_value, int add_balance, double previous = 0,
                        std::string* transcript = nullptr, const char* document_type = "I") {
    credit_answer a;
    const std::string out = (temp_company()->root() / "credit_answer").string();
    const child_result r = in_process([&] {
        // The order header form the check shows the credit position on.
        setapp("op", "order_entry", 0);
        openform("main");
        const int customers = FileOpen(18, 1);
        const int items = FileOpen(76, 1);
        slcust_row buffer{};
        credit_answer got;
        char limit[21] = {}, open[21] = {}, balance[21] = {};
        long date = 0;
        double b = -1, o = -1;
        oi_saved_totals(&b, &o, 2);
        EXPECT_EQ(oi_credit_check(customers, &h, &buffer, previous, &got.stop, &got.open, -1, items, nullptr, &date,
                                  today() - 10, limit, open, balance, "%.2f", add_balance, order_value, nullptr,
                                  document_type, 0, ""),
                  0);
        oi_saved_totals(&got.saved_balance, &got.saved_open, 1);
        // Starts at -1, a value the saved totals do not take in these tests, so a call that left
        // its outputs untouched would fail the two comparisons below.
        double shown_balance = -1, shown_open = -1;
        EXPECT_EQ(oi_credit_saved_balances(nullptr, &shown_balance, &shown_open), 0);
        EXPECT_EQ(shown_balance, got.saved_balance);
        EXPECT_EQ(shown_open, got.saved_open);
        FILE* f = std::fopen(out.c_str(), "w");
        std::fprintf(f, "%d %.4f %.4f %.4f|%s|%s|%s|\n", got.stop, got.open, got.saved_balance, got.saved_open,
                     rtrim(limit).data(), rtrim(open).data(), rtrim(balance).data());
        std::fclose(f);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    if (transcript) *transcript = r.transcript;
    const std::string text = slurp(out);
    // The scan set %31[^\|] needs at least one character, so sscanf stops at the first empty text
    // and the remaining arrays keep their empty start value. After a check without credit checking
    // the line ends in "\|\|\|\|" and the three texts come out empty, as the test expects.
    char l[32] = {}, o[32] = {}, b[32] = {};
    std::sscanf(text.c_str(), "%d %lf %lf %lf|%31[^|]|%31[^|]|%31[^|]|", &a.stop, &a.open, &a.saved_balance,
                &a.saved_open, l, o, b);
    a.limit_text = l, a.open_text = o, a.balance_text = b;
    return a;
}

// Every test starts from the same state: no items, no order headers, no projects, OPSLCRED unset
// and the one customer C1 at 300. A test that needs another customer or rule adds it itself.
class CustomerBalance : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"sl/slcust.m", "sl/slitem.m", "op/ophead.m"}) clear_table(t);
        set_projects({});
        set_key("OPSLCRED", nullptr);
        put_row("sl/slcust.m", customer("C1", 300));
    }
};

TEST_F(CustomerBalance, CreditCheckStopsByLimitMarkersOverdueItemsAndExposure) {
    struct row {
        const char* what;
        double limit;
        std::vector<slitem_row> items;
        double order_value;
        int add_balance;
        int stop;
        double open;
    };
    // Overdue is before today less ten days, so an invoice 5 days old passes and one 11 days old
    // stops. With a limit of 1000 and 500 open, an order of 400 gives 900 and passes, but adding
    // the balance of 300 gives 1200 and stops; an order of 501 gives 1001 and stops without the
    // balance.
    const std::vector<row> cases = {
        {"no credit check: no scan, no stop", -2.0, {item("C1", "I1", 500, 90)}, 1e6, 1, 0, 0},
        {"always stopped", -1.0, {}, 0, 0, -1, 0},
        {"no limit: a current invoice passes", 0, {item("C1", "I1", 500, 5)}, 1e6, 1, 0, 500},
        {"no limit: an overdue invoice stops", 0, {item("C1", "I1", 500, 11)}, 0, 0, -1, 500},
        {"an open amount below 1 counts but is not aged", 0, {item("C1", "I1", 0.5, 90)}, 0, 0, 0, 0.5},
        {"a credit note is not aged", 0, {item("C1", "N1", -50, 90, "CRN")}, 0, 0, 0, -50},
        {"closed items are filtered out", 0, {item("C1", "I1", 500, 90, "INV", 0, 0, "C")}, 0, 0, 0, 0},
        {"within the limit without the balance", 1000, {item("C1", "I1", 500, 1)}, 400, 0, 0, 500},
        {"over the limit with the balance", 1000, {item("C1", "I1", 500, 1)}, 400, 1, -1, 500},
        {"over the limit by the order alone", 1000, {item("C1", "I1", 500, 1)}, 501, 0, -1, 500},
    };
    for (const row& c : cases) {
        clear_table("sl/slitem.m");
        for (const slitem_row& i : c.items) put_row("sl/slitem.m", i);
        // An old, large invoice of another account. If the item walk ran past C1 it would raise
        // the open total by 1000 and stop the order as overdue.
        put_row("sl/slitem.m", item("C2", "I9", 1000, 90));
        std::string transcript;
        const credit_answer a = run_check(header("O1", "C1", c.limit), c.order_value, c.add_balance, 0, &transcript);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_DOUBLE_EQ(a.open, c.open) << c.what;
        if (c.limit == -2.0) {
            EXPECT_EQ(a.saved_balance, 0) << "the saved totals are cleared";
            EXPECT_EQ(a.limit_text, "");
            EXPECT_NE(transcript.find("cr_limit_prompt = \"No credit check\""), std::string::npos) << transcript;
        } else {
            EXPECT_DOUBLE_EQ(a.saved_open, c.open) << c.what;
            EXPECT_DOUBLE_EQ(a.saved_balance, 300) << c.what;
            EXPECT_EQ(a.balance_text, "300.00") << c.what;
        }
    }
}

// An open invoice whose date is blank has not fallen due: by its invoice
// date or by its due date, it counts towards the exposure and never stops
// the order as overdue.
TEST_F(CustomerBalance, AnInvoiceWithoutADateIsNotOverdue) {
    struct row {
        const char* what;
        const char* document_type;
        bool blank_item_date, blank_due_date;
        int stop;
    };
    // The limit of 5000 is far above the exposure of 500 open plus an order of 100, so a stop in
    // these cases can come from the overdue test alone. Document type "I" ages by the invoice
    // date, "OP" by the due date.
    const row cases[] = {
        {"by due date, none given", "OP", false, true, 0},
        {"by invoice date, none given", "I", true, false, 0},
        {"by due date, an old one given", "OP", true, false, -1},
    };
    for (const row& c : cases) {
        clear_table("sl/slitem.m");
        slitem_row open = item("C1", "I1", 500, 90);
        if (c.blank_item_date) field_set(open.item_date, "");
        if (c.blank_due_date) field_set(open.due_date, "");
        put_row("sl/slitem.m", open);
        const credit_answer a = run_check(header("O1", "C1", 5000), 100, 0, 0, nullptr, c.document_type);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_DOUBLE_EQ(a.open, 500) << c.what;
    }
}

TEST_F(CustomerBalance, GrossRuleAndPreviousValueShapeTheFigures) {
    put_row("sl/slitem.m", item("C1", "I1", 50, 1, "INV", 100, 20));
    EXPECT_DOUBLE_EQ(run_check(header("O1", "C1", 0), 0, 0).open, 50);
    // The key can change between the two checks because each run_check has its own process, which
    // reads the system keys afresh.
    set_key("OPSLCRED", "YES");
    const credit_answer a = run_check(header("O1", "C1", 0), 0, 0, 120);
    EXPECT_DOUBLE_EQ(a.open, 40) << "outstanding 50 of gross 100 less 50/100 x 20";
    EXPECT_DOUBLE_EQ(a.saved_balance, 180) << "the order's previous value is taken off the balance";
}

TEST_F(CustomerBalance, BalanceUpdatesAddOrSubtractTheChange) {
    put_row("sl/slcust.m", customer("BILL", 1000));
    const child_result r = in_process([&] {
        const int h = FileOpen(18, 1);
        slcust_row buffer{};
        const ophead_row own = header("O1", "C1", 0);
        // Set for the first pass, so the whole 100 is added: 300 becomes 400. The call clears it,
        // and the next one adds the change 130 - 100, which gives 430.
        int first = 1;
        EXPECT_GE(oi_customer_balance_update(h, &buffer, &own, &first, 100, 0, 0), 0);
        EXPECT_EQ(first, 0);
        EXPECT_DOUBLE_EQ(buffer.balance, 400);
        EXPECT_GE(oi_customer_balance_update(h, &buffer, &own, &first, 130, 100, 0), 0);
        EXPECT_DOUBLE_EQ(buffer.balance, 430);
        // The 50 goes to the statement account BILL, while the buffer is filled from C1 again.
        // That is why the buffer still shows 430 and BILL is read separately at the end of the
        // test.
        const ophead_row billed = header("O2", "C1", 0, "BILL");
        first = 1;
        EXPECT_GE(oi_customer_balance_update(h, &buffer, &billed, &first, 50, 0, -1), 0);
        EXPECT_DOUBLE_EQ(buffer.balance, 430) << "the buffer holds the order's customer again";
        // The credit note takes the whole 30 off, 430 to 400, and clears the switch. The following
        // invoice call therefore adds just the difference 50 - 30, giving 420.
        first = 1;
        EXPECT_GE(oi_customer_balance_direct(&own, &buffer, h, -1, &first, 30, 0, 0), 0);
        EXPECT_DOUBLE_EQ(buffer.balance, 400) << "a credit note subtracts";
        EXPECT_GE(oi_customer_balance_direct(&own, &buffer, h, 0, &first, 50, 30, 0), 0);
        EXPECT_DOUBLE_EQ(buffer.balance, 420);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = FileOpen(18, 1);
    slcust_row bill{};
    char key[16] = "BILL";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &bill, sizeof bill), 0);
    EXPECT_DOUBLE_EQ(bill.balance, 1050);
    dbi_close(h, 0);
}

TEST_F(CustomerBalance, TwoProcessesAddingAtOnceLoseNoAddition) {
    constexpr int ADDITIONS = 40;
    const std::string script_path = (temp_company()->root() / "balance-script").string();
    {
        std::string keys;
        // The scripted clerk answers the lock pop-up at once, far faster than
        // a clerk; enough answers for the other process to finish under load.
        for (int i = 0; i < 200000; ++i) keys += "ENTER\n";
        std::ofstream(script_path) << keys;
    }
    // The database is shut before the fork so that the children do not share the parent's open
    // state, and stdio is flushed so that buffered output is not written once by each process.
    dbi_shutdown();
    std::fflush(nullptr);
    std::vector<pid_t> pids;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Each child opens the company and configures the screen for itself. The script is
            // shared, but the transcripts have separate names so that they do not overwrite each
            // other.
            db_company_open("t1");
            screen_configure(script_path, (temp_company()->root() / ("balance-transcript-" + std::to_string(p))).string());
            const int h = FileOpen(18, 1);
            slcust_row buffer{};
            const ophead_row own = header("O1", "C1", 0);
            int failures = 0;
            for (int i = 0; i < ADDITIONS; ++i) {
                // Set again for each addition, so that each call adds its full amount, 1 in the
                // first child and 2 in the second, rather than a difference.
                int first = 1;
                if (oi_customer_balance_update(h, &buffer, &own, &first, 1 + p, 0, 0) < 0 || first != 0) ++failures;
            }
            // _exit runs neither exit handlers nor stdio flushing, so both are done by hand here.
            // Leaving by _exit also keeps the child from running on into the parent's remaining
            // tests.
            run_finish_handlers();
            std::fflush(nullptr);
            _exit(failures ? 1 : 0);
        }
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    const int h = FileOpen(18, 1);
    slcust_row row{};
    char key[16] = "C1";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    // 300 + 40 + 80 = 420. A lower balance would mean that one process had rewritten the row from
    // a value read before the other's addition.
    EXPECT_DOUBLE_EQ(row.balance, 300 + ADDITIONS * 1 + ADDITIONS * 2);
}

TEST_F(CustomerBalance, CustomerChoiceFillsRestoresOrEmptiesTheHeader) {
    put_row("sl/slcust.m", customer("C1", 0, "ALPHA1"));
    // The header on file differs from the one in memory in account, alpha code and address, so the
    // table below can tell a header read back from file from one left as typed or emptied.
    ophead_row stored = header("O1", "OLD", 0);
    field_set(stored.cust_alpha, "KEPT");
    field_set(stored.address1, "1 Old Road");
    put_row("op/ophead.m", stored);
    struct row {
        const char* what;
        const char* keys;
        const char* alpha;
        int restore;
        int expected;
        const char* account;
        const char* alpha_after;
        const char* address;
    };
    // A choice changes the account and fills the alpha code if none was typed, but leaves the
    // address as typed. Giving up with restore -1 brings back the stored header; with 0 it leaves
    // account, alpha code and address empty.
    const std::vector<row> cases = {
        {"chosen, alpha from the customer", "F9\nF9\n", "", 0, 1, "C1", "ALPHA1", "typed"},
        {"chosen, the typed alpha stays", "F9\nF9\n", "MINE", 0, 1, "C1", "MINE", "typed"},
        {"abandoned and restored", "F9\nF1\n", "", -1, 0, "OLD", "KEPT", "1 Old Road"},
        {"abandoned and emptied", "F9\nF1\n", "", 0, 0, "", "", ""},
    };
    for (const row& c : cases) {
        const child_result r = in_process([&] {
            ophead_row h = header("O1", "", 0);
            field_set(h.cust_alpha, c.alpha);
            field_set(h.address1, "typed");
            slcust_row chosen{};
            int result = 0;
            EXPECT_EQ(oi_customer_choose(&result, &h, FileOpen(44, 1), FileOpen(18, 1), &chosen, c.restore, "O1",
                                         nullptr),
                      c.expected)
                << c.what;
            // The result argument is -1 in each case, so the return value is what tells a choice
            // from an abandoned browse.
            EXPECT_EQ(result, -1);
            EXPECT_EQ(rtrim(field_text(h.customer, 8)), c.account) << c.what;
            EXPECT_EQ(rtrim(field_text(h.cust_alpha)), c.alpha_after) << c.what;
            EXPECT_EQ(rtrim(field_text(h.address1)), c.address) << c.what;
        }, c.keys);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    }
}

TEST_F(CustomerBalance, SystemErrorShowsTheStatus) {
    const child_result r = in_process([] { oi_system_error(-5); }, "ENTER\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("POPUP system_error"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("-5"), std::string::npos) << r.transcript;
}

}  // namespace
