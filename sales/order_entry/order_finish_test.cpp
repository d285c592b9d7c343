// Finishing an order, driven through the program under the script driver:
// the credit re-check and its override, the back-order offer, the finish
// menu with its hold, the back-to-back raise, the advance check, the
// picking list, and pick confirmation's serial step and ship note.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <fstream>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_xref/order_xref.h"
#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/pg_store.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/audit/audit_tables.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "sales/order_entry/order_entry_test_support.h"
#include "tables/extensions_sales.h"
#include "tables/order_picking.h"
#include "tables/original_orders.h"
#include "tables/sales_order_advances.h"
#include "tables/sales_orders.h"

namespace {

namespace fs = std::filesystem;

// The script that brings an existing order to the end of line entry.
std::string amend_order(const std::string& number) { return "=" + number + "\nF9\nF9\nF9\nF9\n"; }
// A new order from F6 with the customer, to the end of line entry.
std::string new_order(const std::string& customer) {
    // The four TABs step past fields of the opening form before "=" types the customer, and F9
    // accepts the form. The three further F9s pass the remaining header forms, so the script stops
    // where the first order line is to be entered.
    return "F6\nTAB\nTAB\nTAB\nTAB\n=" + customer + "\nF9\nF9\nF9\n";
}
// LEAVE_LINES and QUIT send the same key but at different places: the first F1 leaves line entry
// and starts finishing, the second leaves the empty order-number field and ends the program.
// Scripts below put the keys for finishing between the two.
const std::string LEAVE_LINES = "F1\n";
const std::string QUIT = "F1\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An environment variable set for the programs a test runs.
class env_setting {
public:
    // The pointer itself is kept, not a copy of the name, so the name must outlive the object; the
    // callers here pass string literals. A value already set is replaced, and the destructor
    // removes the variable instead of putting an earlier value back.
    env_setting(const char* name, const std::string& value) : name_(name) { setenv(name, value.c_str(), 1); }
    ~env_setting() { unsetenv(name_); }
    // Copying is ruled out because the destructor of a copy would unset the variable while the
    // first object still counts on it.
    env_setting(const env_setting&) = delete;
    env_setting& operator=(const env_setting&) = delete;

private:
    const char* name_;
};

// The calls of the picking list that the test bundle logged.
class pick_log {
public:
    // The object must exist before the program is started, since the variable is what tells the
    // program where to log. It must also live until the log has been read by text(), and must not
    // outlive its company's directory in any useful way.
    explicit pick_log(const opord_company& co)
        : path_((co.dir() / "pick.log").string()), env_("OPORD_PICK_LOG", path_) {}
    // When no picking call was logged there may be no file at all; the stream then fails to open
    // and the iterators yield an empty string. An expected value of "" therefore means that the
    // picking list was not called.
    std::string text() const {
        std::ifstream in(path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // The path is declared before the setting because members are initialised in the order of
    // declaration, and env_ takes its value from path_.
    std::string path_;
    env_setting env_;
};

// Changes the stored header of the order.
template <class F>
void change_header(const char* number, F change) {
    // The header is read, changed through the callback and rewritten on one handle, and the unlock
    // at the end leaves it free for the program the test starts next. The ASSERT returns from this
    // helper alone: the failure is recorded, but the calling test goes on.
    const int h = FileOpen(OPHEAD_FILE, 1);
    ophead_row row{};
    ophead_x x{};
    ASSERT_TRUE(ophead_read(h, number, 1, row, x)) << number;
    change(row, x);
    EXPECT_TRUE(ophead_rewrite(h, row, x)) << number;
    dbi_unlock(h, 0);
}

// A product line of 10 ordered with its back-order state and allocation.
void add_state_line(const char* number, int line, char state, double allocated, const char* warehouse = "W1",
                    double price = 0) {
    // The helpers that use ASSERT return void because the macro leaves the function with a plain
    // return. A line is built from opdet_new_line's defaults, then the fields the finish logic
    // looks at are set on top of them.
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    std::snprintf(row.warehouse, sizeof row.warehouse, "%-2.2s", warehouse);
    std::snprintf(row.product, sizeof row.product, "%-20.20s", ("PROD" + std::to_string(line)).c_str());
    row.ordered_qty = 10;
    row.allocated_qty = allocated;
    row.line_state[0] = state;
    row.sell_ordered_qty = row.ordered_qty;
    row.sell_allocated_qty = allocated;
    // With a unit factor of 1 the selling quantities and prices equal the stock ones, so the tests
    // can work out values directly: 10 ordered at 2.00 gives a net value of 20, whatever part of
    // the 10 is allocated.
    row.unit_factor = 1;
    row.list_price = row.net_price = row.sell_list_price = row.sell_net_price = price;
    row.net_value = row.ordered_qty * price;
    EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << number << " " << errcode;
}

// Turns the credit-override special event on for the audit.
void audit_credit_override(opord_company& co) {
    co.set_key("AU_ON", "YES");
    // The record is zero-filled and then set by position: the ten characters of the event code
    // take bytes 0 to 9, the terminator byte 10, and the 'E' goes into byte 11. A limit below 11
    // in snprintf would cut the code short.
    char control[38] = {};
    std::snprintf(control, 11, "%s", "OPCREDOVER");
    control[11] = 'E';
    const int h = dbi_open("au/ceaucts.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, control, sizeof control, 0), 0);
    dbi_close(h, 0);
}

// Events of other codes may be written by the same run, so rows are counted by code and not by the
// size of the table.
int credit_override_events() {
    int n = 0;
    for (const audit_event_row& e : read_back::rows_of<audit_event_row>("au/ceaueve.m"))
        if (std::string(e.event_code) == "OPCREDOVER") ++n;
    return n;
}

// Writes row to the table at path, replacing the row of its key.
template <class Row>
void put_row(const std::string& path, const Row& row) {
    // A first write is tried as an insert. On DUPLICATE the row already there is read by key,
    // which makes it the current record, and then rewritten. This lets a test set a row whether or
    // not the company was created with one.
    const int h = dbi_open(path.c_str(), 1, 0, 1);
    ASSERT_GE(h, 0) << path << ": " << dbi_errmsg();
    if (dbi_write(h, &row, sizeof row, 0) == DUPLICATE) {
        // The front of the row serves as the key, so this works for rows that begin with their
        // key. At most 63 bytes are copied, which leaves the last byte of the buffer zero as a
        // terminator.
        char key[64] = {};
        std::memcpy(key, &row, sizeof row < sizeof key - 1 ? sizeof row : sizeof key - 1);
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_rewrt(h, &row, sizeof row, 0);
    }
    dbi_close(h, 0);
}

// A customer who must pay percent of an order in advance, with one open
// advance A1 of balance.
void advance_customer(opord_company& co, const char* account, double percent, double balance) {
    // The customer must be there first as the two rows only refer to it by account: one holds the
    // percentage demanded, the other the advance that can be drawn on. With percent 50 and an
    // order of 100, the program has 50 to ask for out of the balance.
    co.add_customer({account});
    slcadv_row x{};
    std::snprintf(x.base_key, sizeof x.base_key, "%-8.8s", account);
    x.min_adv_req = percent;
    put_row(co.key("SLFILESDD") + "/slcadv.m", x);
    opadvh_row advance{};
    std::snprintf(advance.account, sizeof advance.account + 1, "%-8.8s", account);
    std::memcpy(advance.advance_number, "A1        ", 10);
    std::memcpy(advance.filler, "  ", 2);
    advance.balance = balance;
    put_row(co.key("OPFILESDD") + "/opadvh.m", advance);
}

// A result of -1 means that the advance A1 is missing, which no expected balance in these tests
// equals, so a lost row cannot pass for an empty advance. The comparison takes two characters
// because the stored number is padded with blanks.
double advance_balance(const opord_company& co) {
    for (const opadvh_row& r : read_back::rows_of<opadvh_row>((co.key("OPFILESDD") + "/opadvh.m").c_str()))
        if (std::memcmp(r.advance_number, "A1", 2) == 0) return r.balance;
    return -1;
}

// An allocated product line worth 100.
void add_valued_line(const char* number, int line) {
    // Ten at 10.00 make the net value of 100 that the advance tests count on. All ten are
    // allocated and the line has no back-order state, so no back-order offer comes between line
    // entry and the finish menu.
    opdet_row row{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(row, x, number, line, "EACH"), 0);
    row.line_type[0] = 'P';
    std::snprintf(row.warehouse, sizeof row.warehouse, "W1");
    std::snprintf(row.product, sizeof row.product, "%-20.20s", "PROD1");
    row.ordered_qty = row.allocated_qty = 10;
    row.list_price = row.net_price = 10;
    row.net_value = 100;
    EXPECT_TRUE(opdet_write(FileOpen(OPDET_FILE, 1), row, x)) << number << " " << errcode;
}

// The advance amount the order's extension row holds, 0 without one. The
// row is read from its own table: this process decides once which
// extension tables the header has, and an earlier test's company may have
// decided it without the advances project.
double order_advance(const opord_company& co, const char* number) {
    // The order number is padded to ten characters to match the stored key, and just those ten
    // bytes are compared. "E1" thus cannot match "E1/1", whose third character is a slash and not
    // a blank.
    char key[13];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    for (const ophadv_row& r : read_back::rows_of<ophadv_row>((co.key("OPFILESDD") + "/ophadv.m").c_str()))
        if (std::memcmp(r.base_key, key, 10) == 0) return r.advance_amnt;
    return 0;
}

// An order that is not on file gives '?', a value no case expects, so a missing order shows up as
// a failed comparison instead of a crash on an empty optional.
char status_of(const opord_company& co, const char* number) {
    const auto h = co.order(number);
    return h ? h->status[0] : '?';
}
char hold_of(const opord_company& co, const char* number) {
    const auto h = co.order(number);
    return h ? h->hold[0] : '?';
}

}  // namespace

// ---------------------------------------------------------------- status and credit

TEST(OrderFinishStatus, CreditRecheckAndOverrideBringTheStatusInLine) {
    struct status_case {
        const char* what;
        char before;
        bool stopped;       // the customer is over its limit
        const char* crlim;  // OPCRLIM
        bool profix;
        const char* override_key;  // at "list_4", "" when it is not shown
        char after;
        int audited;
    };
    // Credit moves the status between pairs: '5' becomes '2' and '4' becomes '3' when stopped, and
    // the release goes the other way. A despatched '6' is re-checked only in the PROFIX cases;
    // kept stopped it drops to '2', overridden it stays '6'. An audit event is expected exactly in
    // the rows that answer the override with F9.
    const status_case cases[] = {
        {"within credit stays released", '5', false, "YES", false, "", '5', 0},
        {"a stop released by the credit", '2', false, "YES", false, "", '5', 0},
        {"back orders released by the credit", '3', false, "YES", false, "", '4', 0},
        {"stopped without override", '5', true, "NO", false, "", '2', 0},
        {"back orders stopped", '4', true, "NO", false, "", '3', 0},
        {"stop overridden", '5', true, "YES", false, "F9\n", '5', 1},
        {"back orders overridden", '4', true, "YES", false, "F9\n", '4', 1},
        {"stop kept with F1", '2', true, "YES", false, "F1\n", '2', 0},
        {"despatch note sent, PROFIX, overridden", '6', true, "YES", true, "F9\n", '6', 1},
        {"despatch note sent, PROFIX, kept", '6', true, "YES", true, "F1\n", '2', 0},
        {"despatch note sent, no re-check", '6', true, "YES", false, "", '6', 0},
    };
    for (const status_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPCRLIM", c.crlim);
        co.set_key("OPAMENDORD", "YES");
        audit_credit_override(co);
        co.add_customer({"C001", "", "", c.stopped ? -1.0 : -2.0});  // -1: always stopped
        co.add_order("E1", c.before, "C001");
        co.add_line("E1", 1, 0, 0);
        // The optional lets PROFIX be set for some cases only. It is destroyed at the end of each
        // round, which unsets the variable, so the next case starts without it.
        std::optional<env_setting> profix;
        if (c.profix) profix.emplace("PROFIX", "1");
        // The override key is put in only where the question is expected, then F9 accepts at the
        // finish menu. A question that came unexpectedly would eat that F9, and the keys after it
        // would fall out of step.
        const opord_run_result r =
            co.run("", amend_order("E1") + LEAVE_LINES + c.override_key + "F9\n" + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(status_of(co, "E1"), c.after) << r.transcript;
        EXPECT_EQ(has(r.transcript, "F1 Leave the credit stop  F9 Override the credit stop"), *c.override_key != 0)
            << r.transcript;
        EXPECT_EQ(credit_override_events(), c.audited);
        // This ending is the check that the script and the program stayed in step: the last F1 was
        // read at an empty order number and nothing was left over. A form too many or too few
        // would make the transcript end elsewhere.
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

TEST(OrderFinishStatus, LedgerCreditCheckShowsThePositionItJudged) {
    struct ledger_case {
        const char* what;
        double limit;
        double balance;
        char after;
        const char* shown;  // a pattern the transcript shows
    };
    // The shown texts are regular expressions: " *" allows for the blanks that right-align an
    // amount and "\\." stands for a literal point. A limit of -2 means no check, and then the
    // prompt and the limit must both be blank, not just zero.
    const ledger_case cases[] = {
        {"always stopped", -1, 0, '2', "credit_limit = \" *-1\\.00\""},
        {"within the limit", 500, 20, '5', "sl_balance = \" *20\\.00\""},
        {"no check: the position is emptied", -2, 0, '5', "cr_limit_prompt = \"\"\n  credit_limit = \"\""},
    };
    for (const ledger_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("SLCREDGEN", "YES");
        co.add_customer({"C001", "", "", c.limit, c.balance});
        co.add_order("E1", '5', "C001");
        co.add_line("E1", 1, 0, 0);
        const opord_run_result r = co.run("", amend_order("E1") + LEAVE_LINES + "F9\n" + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(status_of(co, "E1"), c.after) << r.transcript;
        // The position as the finish menu shows it.
        const size_t menu = r.transcript.rfind("KEYS \"F1 Hold  F9 Accept\"");
        // The position may be drawn several times during a run. The search takes the last finish
        // menu and walks back to the nearest main form before it, so what is matched is the state
        // on screen when the menu was offered.
        ASSERT_NE(menu, std::string::npos) << r.transcript;
        const size_t form = r.transcript.rfind("FORM main ", menu);
        // Only the text between that form and the menu is searched, so an amount shown earlier, on
        // another form, cannot satisfy the pattern.
        EXPECT_TRUE(std::regex_search(r.transcript.substr(form, menu - form), std::regex(c.shown))) << r.transcript;
    }
}

TEST(OrderFinishStatus, AConvertedOrderTakesItsStatusFromItsBackOrders) {
    struct converted_case {
        const char* what;
        char state;  // of the quotation's second line
        double limit;
        char after;
    };
    // Two decisions combine here: a back-ordered line makes the order '4' instead of '5', and a
    // credit stop then turns that '4' into '3'. The order's own status before this is no help,
    // since it starts as a quotation, 'Q'.
    const converted_case cases[] = {
        {"no back order", ' ', -2, '5'},
        {"a back-ordered line", 'B', -2, '4'},
        {"a back-ordered line, credit stopped", 'B', -1, '3'},
    };
    for (const converted_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.add_customer({"C001", "", "", c.limit});
        // The quotation has one plain line in each case and a second whose state varies, so the
        // status must come from looking at all its lines and not just the first.
        co.add_order("000050", 'Q', "C001");
        add_state_line("000050", 1, ' ', 0);
        add_state_line("000050", 2, c.state, 0);
        // A new order, F4 converts the quotation; F1 on its header form
        // finishes it, F9 accepts it.
        const opord_run_result r =
            co.run("", "=A100\nF9\nF4\n=000050\nF9\n" "F1\n" "F9\n" + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(status_of(co, "A100"), c.after) << r.transcript;
    }
}

// ---------------------------------------------------------------- the finish menu

TEST(OrderFinishMenu, AcceptHoldAndPickChoices) {
    struct menu_case {
        const char* what;
        char status;
        const char* instant;  // OPINSTDN
        const char* keys;
        const char* key_line;
        char hold;
        const char* picked;  // the picking call logged, "" for none
    };
    // The log line shows the order number padded to ten characters, then the option: 0 for an
    // order at '5', 1 for one already at '6'. F1 asks about a hold, and there F9 confirms it while
    // F1 declines it and accepts the order, so "F1 F1" ends unheld and "F1 F9" held.
    const menu_case cases[] = {
        {"F9 accepts", '5', "NO", "F9\n", "F1 Hold  F9 Accept", ' ', ""},
        {"F1 then F1 accepts unheld", '5', "NO", "F1\nF1\n", "F1 Hold  F9 Accept", ' ', ""},
        {"F1 then F9 holds", '5', "NO", "F1\nF9\n", "F1 Hold  F9 Accept", 'H', ""},
        {"F10 accepts and picks", '5', "YES", "F10\n", "F1 Hold  F9 Accept  F10 Accept and pick", ' ',
         "caller=order_entry order=E1         option=0\n"},
        {"F10 after the despatch-note keys", '6', "YES", "F10\n", "F1 Hold  F9 Accept  F10 Accept and pick", ' ',
         "caller=order_entry order=E1         option=1\n"},
        {"a held order is not picked", '5', "YES", "F1\nF9\n", "F1 Hold  F9 Accept  F10 Accept and pick", 'H', ""},
    };
    for (const menu_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPINSTDN", c.instant);
        co.set_key("OPAMENDORD", "YES");
        co.add_customer({"C001"});
        co.add_order("E1", c.status, "C001");
        co.add_line("E1", 1, 0, 0);
        // The order starts out held on purpose of the check: a blank hold afterwards proves that
        // accepting cleared it, where an order that began unheld would pass even if the program
        // never touched the field.
        change_header("E1", [](ophead_row& h, ophead_x&) { h.hold[0] = 'H'; });
        const pick_log picks(co);
        const opord_run_result r = co.run("", amend_order("E1") + LEAVE_LINES + c.keys + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, std::string("KEYS \"") + c.key_line + "\"")) << r.transcript;
        EXPECT_EQ(hold_of(co, "E1"), c.hold) << r.transcript;
        // Neither choice at the menu may move the status; the picking call is merely logged here,
        // so a '6' must still be '6' and a '5' still '5'.
        EXPECT_EQ(status_of(co, "E1"), c.status);
        EXPECT_EQ(picks.text(), c.picked) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

TEST(OrderFinishMenu, BackToBackOrdersAreRaisedUnlessTheOrderIsOnlyHeld) {
    struct raise_case {
        const char* what;
        const char* keys;
        char hold;
        bool raised;
    };
    // Holding and raising are separate choices: F4 in the hold question does both, F9 there holds
    // without raising, and either way of accepting raises. So hold and raised together tell the
    // four paths apart.
    const raise_case cases[] = {
        {"F9 accepts and raises", "F9\n", ' ', true},
        {"F1, F1 accepts and raises", "F1\nF1\n", ' ', true},
        {"F1, F9 only holds", "F1\nF9\n", 'H', false},
        {"F1, F4 holds and raises", "F1\nF4\n", 'H', true},
    };
    for (const raise_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPPOBACK", "YES");
        co.add_customer({"C001"});
        co.add_order("E1", '5', "C001", "Y");
        co.add_priced_product("W1", "PROD1", 10);
        add_state_line("E1", 1, ' ', 0, "W1");
        // The product has no supplier: the raise says so for its line, once
        // the order's writes have ended.
        const std::filesystem::path check = co.dir() / "idle_check.txt";
        // The program is told through this variable where to report a wait for the clerk that
        // happens while writes are open. The supplier notice is such a wait, so it must come after
        // the order's transaction has ended, and the file must stay empty.
        co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
        // ENTER answers the supplier notice, which comes only when the raise runs. Left in for the
        // case that only holds, it would be read by the order-number field in place of the final
        // F1.
        const std::string answer = c.raised ? "ENTER\n" : "";
        const opord_run_result r = co.run("", amend_order("E1") + LEAVE_LINES + c.keys + answer + QUIT, true);
        EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "KEYS \"F1 Hold  F2 Back-to-back orders  F9 Accept\"")) << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP supplier_invalid (\"W1PROD1\")"), c.raised) << r.transcript;
        // rfind with position 0 can match at the start only, so this asks whether the keys begin
        // with F1. The hold question and its F4 appear in those cases alone.
        if (std::string(c.keys).rfind("F1\n", 0) == 0) {
            EXPECT_TRUE(has(r.transcript, "F1 No, accept it  F4 Hold it and raise the purchase orders  F9 Hold it"))
                << r.transcript;
        }
        EXPECT_EQ(hold_of(co, "E1"), c.hold);
        char line_key[OPDET_KEY_SIZE];
        order_line_key(line_key, "E1", 1);
        // The cross-reference is looked up from the sales line's key. It must exist exactly when
        // the raise was chosen, even though the notice says that the product has no supplier, and
        // must be absent when the order was merely held.
        EXPECT_EQ(xref_read_other(co.key("OPFILESDD").c_str(), 1, line_key) != nullptr, c.raised) << r.transcript;
    }
}

// ---------------------------------------------------------------- back orders

TEST(OrderFinishBackOrders, OfferedOnlyWhenSomeButNotAllLinesAreBackOrdered) {
    struct offer_case {
        const char* what;
        std::vector<std::pair<char, double>> lines;  // state, allocated
        bool offered;
    };
    // The rule has an exception worth noting: with every line on back order the offer still comes
    // if something is allocated. With 4 allocated on the first line there are goods to send now
    // and 6 to follow, so the order can be split; with nothing allocated there is nothing to split
    // off.
    const offer_case cases[] = {
        {"one of two lines on back order", {{'B', 0}, {' ', 10}}, true},
        {"every line on back order, nothing allocated", {{'B', 0}, {'B', 0}}, false},
        {"every line on back order, some allocated", {{'B', 4}, {'B', 0}}, true},
        {"no line on back order", {{' ', 10}, {' ', 10}}, false},
    };
    for (const offer_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPBACKORD", "YES");
        co.add_customer({"C001"});
        co.add_order("E1", '4', "C001");
        int n = 0;
        // The counter is raised before use, so the lines are numbered from 1 and get the products
        // PROD1 and PROD2.
        for (const auto& [state, allocated] : c.lines) add_state_line("E1", ++n, state, allocated);
        // F1 at the offer (when shown) declines it; F9 accepts the order.
        const opord_run_result r =
            co.run("", amend_order("E1") + LEAVE_LINES + (c.offered ? "F1\n" : "") + "F9\n" + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "KEYS \"F1 No back order  F6 Create the back order\""), c.offered)
            << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

TEST(OrderFinishBackOrders, F6AtTheOfferMovesTheBackOrderedLinesOntoABackOrderThenTheOriginalIsHeld) {
    opord_company co;
    co.set_key("OPBACKORD", "YES");
    co.add_customer({"C001"});
    co.add_order("E1", '4', "C001");
    add_state_line("E1", 1, 'B', 4, "W1", 2);
    add_state_line("E1", 2, ' ', 10, "W1", 3);
    // The run's notices are answered, then the original is held.
    const opord_run_result r =
        co.run("", amend_order("E1") + LEAVE_LINES + "F6\nENTER\nENTER\nF1\nF9\n" + QUIT, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP back_order_created (\"E1/1\")")) << r.transcript;
    const auto back = co.order("E1/1");
    ASSERT_TRUE(back) << r.transcript;
    const std::vector<opdet_row> moved = co.lines("E1/1");
    ASSERT_EQ(moved.size(), 1u);
    const double moved_qty = moved[0].ordered_qty;
    EXPECT_DOUBLE_EQ(moved_qty, 6);
    const std::vector<opdet_row> kept = co.lines("E1");
    // The size is only bounded from below because the split adds a line of its own to the
    // original. The stock line is still the first, which is what the next check reads.
    ASSERT_GE(kept.size(), 2u);  // and the note of the back order to follow
    const double kept_qty = kept[0].allocated_qty;
    EXPECT_DOUBLE_EQ(kept_qty, 4);
    EXPECT_EQ(status_of(co, "E1"), '5');
    // The hold chosen at the menu comes after the split and applies to the original alone; the new
    // back order stays unheld.
    EXPECT_EQ(hold_of(co, "E1"), 'H');
    EXPECT_EQ(hold_of(co, "E1/1"), ' ');
    EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    // Each order's total is that of its own lines: the six moved at 2.00
    // went with their value.
    for (const char* number : {"E1", "E1/1"}) {
        double lines = 0;
        for (const opdet_row& l : co.lines(number)) lines += l.net_value;
        // The unary plus turns the stored field into a plain number for the comparison. Comparing
        // with the sum of the lines catches a split that moved lines but left the header's total
        // as it was.
        EXPECT_DOUBLE_EQ(+co.order(number)->net_total, lines) << number;
    }
    EXPECT_DOUBLE_EQ(+co.order("E1/1")->net_total, 12);
}

// The original-order record of each line of order (original order base,
// original line = the line's number, section S1).
void link_lines(const char* number, const char* base, std::initializer_list<int> lines) {
    const int oh = FileOpen(1168, 1);
    ASSERT_GE(oh, 0);
    for (const int line : lines) {
        oporigx_row link{};
        std::snprintf(link.line_key, sizeof link.line_key, "%-10.10s%4d", number, line);
        std::snprintf(link.original_key, sizeof link.original_key, "%-10.10s%4d", base, line);
        std::snprintf(link.section_key, sizeof link.section_key, "%-10.10s%-10.10s", base, "");
        ASSERT_GE(AWrite(oh, &link, sizeof link, 0), 0) << number << " " << line;
    }
}

// The line keys of the original-order records, each with its original line.
std::vector<std::string> original_links() {
    std::vector<std::string> out;
    const int oh = FileOpen(1168, 1);
    oporigx_row link{};
    char k[32] = {};
    // The walk begins at the first key and stops at the first negative status, so an empty table
    // gives an empty list. Records come in key order, and the tests compare the whole list, order
    // included.
    for (int st = ARead(oh, DBI_FIRST, k, 1, 0, &link, sizeof link); st >= 0;
         st = ARead(oh, DBI_NEXT, k, 1, 0, &link, sizeof link))
        out.push_back(std::string(rtrim(field_text(link.line_key))) + ">" +
                      std::string(rtrim(field_text(link.original_key))));
    return out;
}

// A record as original_links shows it.
std::string link(const char* order, int line, const char* base, int original) {
    // The two keys are formatted just as link_lines writes them, so the expected and the stored
    // text can be compared directly. Both end in a digit, hence the trimming in original_links
    // takes nothing away from them.
    char text[64];
    std::snprintf(text, sizeof text, "%-10.10s%4d>%-10.10s%4d", order, line, base, original);
    return text;
}

// With original orders the clerk makes a derived order of what is
// allocated at the offer, holds on F3 of the finish menu's own key lines,
// and the picking list is built for the derived order; the base order
// stays open at '4'. Without the switch nothing of it shows.
TEST(OrderFinishOriginalOrders, DerivedOrderAtTheOfferHoldOnF3AndPickingByItsNumber) {
    struct finish_case {
        const char* what;
        bool original;
        bool instant;       // OPINSTDN
        std::string keys;   // after line entry
        const char* menu;   // the finish menu's key line
        bool derived;       // E1/1 made
        char hold;
        const char* picked; // the picking list's call, "" none
        bool despatch_held = false;  // the customer's despatches held: no offer
    };
    // The same key can mean different things along the way. With the switch off, the first F1
    // declines the back order, the second asks for the hold and F9 confirms it. With original
    // orders F3 does the holding. In the last case no offer appears, so a single F9 at the menu is
    // enough.
    const finish_case cases[] = {
        {"switch off: the ordinary keys", false, false, "F1\nF1\nF9\n", "F1 Hold  F9 Accept", false, 'H', ""},
        {"derived order, held on F3", true, false, "F6\nENTER\nF3\nF9\n", "F3 Hold  F9 Accept", true, 'H', ""},
        {"no derived order, accepted", true, false, "F1\nF9\n", "F3 Hold  F9 Accept", false, ' ', ""},
        {"derived order picked", true, true, "F6\nENTER\nF10\n", "F3 Hold  F9 Accept  F10 Accept and pick", true,
         ' ', "caller=order_entry order=E1/1       option=0\n"},
        {"customer's despatches held: no offer", true, false, "F9\n", "F3 Hold  F9 Accept", false, ' ', "", true},
    };
    for (const finish_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPBACKORD", "YES");
        if (c.instant) co.set_key("OPINSTDN", "YES");
        co.add_customer({"C001"});
        if (c.despatch_held) co.change_customer("C001", [](slcust_row& row) { row.despatch_held[0] = 'Y'; });
        co.add_order("E1", '4', "C001");
        add_state_line("E1", 1, ' ', 10, "W1", 2);
        add_state_line("E1", 2, 'B', 0, "W1", 3);
        if (c.original) {
            // Both the project line and the environment setting have to be in place before the
            // program starts. The line links are written too, since the derived order must carry
            // the record of its line with it.
            std::ofstream(co.dir() / "oe" / "projects") << "DA0282\n";
            co.extra_environment = {"OPORD_ORIGINAL=E1=E1"};
            link_lines("E1", "E1", {1, 2});
        }
        const pick_log picks(co);
        const opord_run_result r = co.run("", amend_order("E1") + LEAVE_LINES + c.keys + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string offer = c.original ? "F1 Keep the order whole  F6 Make an order of what is allocated"
                                             : "F1 No back order  F6 Create the back order";
        // The offer is worded by the switch and expected in every case but the one where the
        // customer's despatches are held. There the back-ordered line alone must not bring it up.
        EXPECT_EQ(has(r.transcript, "KEYS \"" + offer + "\""), !c.despatch_held) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "KEYS \"" + std::string(c.menu) + "\"")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
        EXPECT_EQ(hold_of(co, "E1"), c.hold) << r.transcript;
        EXPECT_EQ(picks.text(), c.picked) << r.transcript;
        if (!c.original) {
            EXPECT_EQ(status_of(co, "E1"), '4');
            continue;
        }
        EXPECT_EQ(status_of(co, "E1"), '4') << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP oo_desp_created (\"E1/1\")"), c.derived) << r.transcript;
        if (!c.derived) {
            EXPECT_FALSE(co.order("E1/1"));
            // Without a derived order the two records must be exactly as link_lines wrote them:
            // still under E1, each pointing to its own line.
            EXPECT_EQ(original_links(), (std::vector<std::string>{link("E1", 1, "E1", 1), link("E1", 2, "E1", 2)}));
            continue;
        }
        // The allocated line left whole, with its record and its original
        // line; the back-ordered line stays on the base, and no note of a
        // back order to follow is left there.
        const std::vector<opdet_row> derived = co.lines("E1/1");
        ASSERT_EQ(derived.size(), 1u) << r.transcript;
        EXPECT_EQ(opdet_line_number(derived[0]), 1);
        const double moved = derived[0].ordered_qty, allocated = derived[0].allocated_qty;
        EXPECT_DOUBLE_EQ(moved, 10);
        EXPECT_DOUBLE_EQ(allocated, 10);
        const std::vector<opdet_row> kept = co.lines("E1");
        ASSERT_EQ(kept.size(), 1u) << r.transcript;
        EXPECT_EQ(opdet_line_number(kept[0]), 2);
        EXPECT_EQ(original_links(), (std::vector<std::string>{link("E1", 2, "E1", 2), link("E1/1", 1, "E1", 1)}));
        const auto d = co.order("E1/1");
        ASSERT_TRUE(d);
        EXPECT_EQ(d->status[0], '5');
        // Ten at 2.00 make 20: the derived order is valued from the line it received, and the line
        // of 3.00 that stayed behind adds nothing.
        EXPECT_DOUBLE_EQ(+d->net_total, 20);
        EXPECT_EQ(std::string(rtrim(field_text(co.order("E1")->derived_order))), "E1/1");
    }
}

TEST(OrderFinishMenu, ThePickingListWorksOnTheCommittedOrder) {
    opord_company co;
    co.set_key("OPINSTDN", "YES");
    co.add_customer({"C001"});
    co.add_order("E1", '5', "C001");
    co.add_line("E1", 1, 0, 0);
    const pick_log picks(co);
    // The picking list moves the order on to its own status ('6').
    const env_setting picked("OPORD_PICK_STATUS", "6");
    // Then E1 is taken up again: its header form opens, F1 leaves it.
    const opord_run_result r =
        co.run("", amend_order("E1") + LEAVE_LINES + "F10\n" + "=E1\nF9\nF1\n" + QUIT, true);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    // The status was still '5' when picking was called, hence option 0. The '6' that picking then
    // stores must survive: a header written back by finishing after the call would return it to
    // '5'.
    EXPECT_EQ(picks.text(), "caller=order_entry order=E1         option=0\n") << r.transcript;
    // Nothing of finishing overwrote it, and the order is free: it is
    // taken up again at once.
    EXPECT_EQ(status_of(co, "E1"), '6') << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP order_locked")) << r.transcript;
    // The last typing of E1 is the second time the order is taken up. A "READ main." after it
    // shows that the header form opened; the point matters, because the order-number field is read
    // as "main_1.".
    const size_t second = r.transcript.rfind("TYPE \"E1\"");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(r.transcript.find("READ main.", second), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- advance payments

TEST(OrderFinishAdvances, AcceptedOrderPaysItsAdvanceAHeldOneIsNotAsked) {
    struct advance_case {
        const char* what;
        const char* keys;  // at the finish menu, then on "adv_alloc"
        char hold;
        double balance_after;
        bool asked;
    };
    // The order is worth 100 and the customer must pay 50 per cent, so 50 is typed and the advance
    // falls from 200 to 150. A held order skips the form altogether, and its script has no amount
    // to type.
    const advance_case cases[] = {
        {"accepted: half of 100 allocated", "F9\n=50\nF9\n", ' ', 150, true},
        {"held: no advance check", "F1\nF9\n", 'H', 200, false},
    };
    for (const advance_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        std::ofstream(co.dir() / "oe" / "projects") << "DA0688\n";
        advance_customer(co, "C001", 50, 200);
        co.add_order("E1", '5', "C001");
        add_valued_line("E1", 1);
        const opord_run_result r = co.run("", amend_order("E1") + LEAVE_LINES + c.keys + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(has(r.transcript, "FORM adv_alloc"), c.asked) << r.transcript;
        EXPECT_EQ(hold_of(co, "E1"), c.hold) << r.transcript;
        EXPECT_DOUBLE_EQ(advance_balance(co), c.balance_after) << r.transcript;
        // The amount is checked on both sides: what left the advance must also be recorded with
        // the order, and a held order must show 0.
        EXPECT_DOUBLE_EQ(order_advance(co, "E1"), c.asked ? 50 : 0);
    }
}

TEST(OrderFinishAdvances, ALockedAdvanceHoldsTheOrderAndChangesNothing) {
    opord_company co;
    std::ofstream(co.dir() / "oe" / "projects") << "DA0688\n";
    co.set_key("OPINSTDN", "YES");
    advance_customer(co, "C001", 50, 200);
    co.add_order("E1", '5', "C001");
    add_valued_line("E1", 1);
    // Another user holds the advance.
    const int h = dbi_open((co.key("OPFILESDD") + "/opadvh.m").c_str(), 1, 0, 1);
    ASSERT_GE(h, 0);
    char key[32];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C001", "A1");
    opadvh_row held{};
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &held, sizeof held), 0);
    const pick_log picks(co);
    // F10 asks to accept and pick, 50 is typed and accepted, and the two ENTERs answer the notices
    // that follow. Although the clerk chose to accept, the order ends held and the picking list is
    // not called.
    const opord_run_result r =
        co.run("", amend_order("E1") + LEAVE_LINES + "F10\n=50\nF9\nENTER\nENTER\n" + QUIT, true);
    dbi_close(h, 0);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP suspend_order")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    EXPECT_EQ(hold_of(co, "E1"), 'H');
    EXPECT_DOUBLE_EQ(advance_balance(co), 200);
    EXPECT_EQ(picks.text(), "") << r.transcript;
    // Besides the untouched balance there must be no allocation row either, so nothing half done
    // is left behind by the refused advance.
    EXPECT_TRUE(read_back::rows_of<opadvd_row>((co.key("OPFILESDD") + "/opadvd.m").c_str()).empty());
}

// ---------------------------------------------------------------- pick confirmation

TEST(OrderFinishPickConfirmation, HeldOrPartDespatchedOrdersAreNotTakenUp) {
    struct refusal_case {
        const char* what;
        char hold;
        bool despatched;  // the line went out ('D')
        const char* amend;  // OPAMENDORD
        const char* refusal;
    };
    // Each row breaks one condition and leaves the others in order: hold, despatched line, or the
    // right to amend. The notice therefore shows which check refused the order.
    const refusal_case cases[] = {
        {"held", 'H', false, "YES", "order_is_held"},
        {"a line despatched", ' ', true, "YES", "part_whole_desp"},
        {"despatch notes may not be amended", ' ', false, "NO", "despatch_note_sent"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPAMENDORD", c.amend);
        co.add_customer({"C001"});
        co.add_order("P1", '6', "C001");
        const char hold = c.hold;
        change_header("P1", [hold](ophead_row& h, ophead_x&) { h.hold[0] = hold; });
        add_state_line("P1", 1, c.despatched ? 'D' : ' ', 5);
        const opord_run_result r = co.run("P", "=P1\nF9\nF9\n" + QUIT);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.refusal + " (")) << r.transcript;
        // The header form must not have been read at all. The point after "main" keeps this from
        // matching the order-number field, which the transcript shows as "main_1." and which is
        // read in every run.
        EXPECT_FALSE(has(r.transcript, "READ main.")) << r.transcript;
    }
}

TEST(OrderFinishPickConfirmation, ShipNoteChoiceAndTheLastKey) {
    struct ship_case {
        const char* what;
        char flag;
        const char* keys;
        const char* key_line;  // "" when no key is asked
        char flag_after;
        bool picked;
        const char* back_to_back = "N";
    };
    // The flag decides which keys are offered. 'Y' and 'H' get hold, ready and print; 'P' gets
    // only abandon and reprint, and F1 leaves it 'P' instead of holding it. With 'N' no key is
    // asked unless the order is back-to-back, where F2 opens the list, one F1 closes it and the
    // next abandons.
    const ship_case cases[] = {
        {"F1 holds a ready ship note", 'Y', "F1\n", "F1 Hold the ship note, F9 Ship note ready, F10 Print the ship note",
         'H', false},
        {"F9 makes a held ship note ready", 'H', "F9\n",
         "F1 Hold the ship note, F9 Ship note ready, F10 Print the ship note", 'Y', false},
        {"F10 prints and picks", 'Y', "F10\n", "F1 Hold the ship note, F9 Ship note ready, F10 Print the ship note",
         'Y', true},
        {"F1 leaves a printed ship note printed", 'P', "F1\n", "F1 Abandon, F10 Reprint the ship note", 'P', false},
        {"F10 reprints and picks", 'P', "F10\n", "F1 Abandon, F10 Reprint the ship note", 'P', true},
        {"no ship-note key: F1 that left the lines decides", 'N', "", "", 'N', false},
        {"back-to-back without ship-note keys: F2 browses, F1 leaves", 'N', "F2\nF1\nF1\n",
         "F1 Abandon, F2 Back-to-back orders", 'N', false, "Y"},
    };
    for (const ship_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPAMENDORD", "YES");
        // The setting is on in every case, so it is the order's own back-to-back mark that decides
        // whether F2 is offered. The ship-note cases have the mark "N" and their key lines show no
        // F2.
        co.set_key("OPPOBACK", "YES");
        co.add_customer({"C001"});
        co.add_order("P1", '6', "C001", c.back_to_back);
        co.add_line("P1", 1, 0, 0);
        const char flag = c.flag;
        change_header("P1", [flag](ophead_row& h, ophead_x&) { h.ship_note_flag[0] = flag; });
        const pick_log picks(co);
        const opord_run_result r = co.run("P", amend_order("P1") + LEAVE_LINES + c.keys + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        if (*c.key_line) {
            EXPECT_TRUE(has(r.transcript, std::string("KEYS \"") + c.key_line + "\"")) << r.transcript;
        }
        const auto h = co.order("P1");
        ASSERT_TRUE(h);
        EXPECT_EQ(h->ship_note_flag[0], c.flag_after) << r.transcript;
        // Whatever is done to the ship note, the order itself stays despatched and unheld: holding
        // the note sets 'H' in ship_note_flag and not in the order's hold field.
        EXPECT_EQ(h->status[0], '6');
        EXPECT_EQ(h->hold[0], ' ');
        EXPECT_EQ(picks.text(), c.picked ? "caller=pick_confirmation order=P1         option=0\n" : "")
            << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

TEST(OrderFinishPickConfirmation, SerialStepKeysDoNotDecideTheOrder) {
    struct serial_case {
        const char* what;
        char ship_note;
        const char* keys;  // at "list_89", then at the ship note
        bool picked;
    };
    // The F9 that accepts the serial list must not count as the last key of the order. Without a
    // ship note the F1 that left the lines still decides and nothing is picked; with one, it is
    // the later F10 that brings the picking list.
    const serial_case cases[] = {
        {"F9 with serials missing, F1 left the lines: no picking list", 'N', "F9\n", false},
        {"F9 with serials missing, then F10 on the ship note", 'Y', "F9\nF10\n", true},
    };
    for (const serial_case& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OPAMENDORD", "YES");
        co.set_key("STPSERIAL", "YES");
        co.set_key("STLIFOFIFO", "FIFO");
        co.set_key("OPSNBLANK", "BLANK");
        co.add_customer({"C001"});
        co.add_order("P1", '6', "C001");
        const char flag = c.ship_note;
        change_header("P1", [flag](ophead_row& h, ophead_x&) { h.ship_note_flag[0] = flag; });
        add_state_line("P1", 1, ' ', 2);
        {
            // The stored line is changed after it was written because add_state_line has no
            // parameter for the serial mark. The unlock must come before the run, or the program
            // would meet a line still held by the test.
            const int h = FileOpen(OPDET_FILE, 1);
            opdet_row line{};
            opdet_x x{};
            ASSERT_TRUE(opdet_read(h, "P1", 1, 1, line, x));
            line.serial_indicator[0] = 'P';
            EXPECT_TRUE(opdet_rewrite(h, line, x));
            dbi_unlock(h, 0);
        }
        const pick_log picks(co);
        const opord_run_result r = co.run("P", amend_order("P1") + LEAVE_LINES + c.keys + QUIT, true);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        // The serial step must have been shown, otherwise the case would prove nothing about its
        // keys. The F9 then passes with serials missing and without the blank-serial notice.
        EXPECT_TRUE(has(r.transcript, "KEYS \"F8 Serial numbers  F9 Accept\"")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "POPUP blank_serial")) << r.transcript;
        EXPECT_EQ(picks.text(), c.picked ? "caller=pick_confirmation order=P1         option=0\n" : "")
            << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

// ---------------------------------------------------------------- whole runs

TEST(OrderFinishRun, NewOrderHeldThroughTheRealBundle) {
    opord_company co;
    co.add_customer({"C001", "SMITH"});
    co.add_dress();
    // The keys enter one dress on a new order, leave the lines, ask for the hold and confirm it.
    // No pick log is set up, and the question must name the number that the order was given,
    // 000043.
    const opord_run_result r = co.run("", new_order("C001") + OPORD_DRESS_LINE + LEAVE_LINES + "F1\nF9\n" + QUIT);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto h = co.order("000043");
    ASSERT_TRUE(h) << r.transcript;
    EXPECT_EQ(h->status[0], '5');
    EXPECT_EQ(h->hold[0], 'H');
    EXPECT_TRUE(has(r.transcript, "Hold order 000043?")) << r.transcript;
}

TEST(OrderFinishRun, AClerkHoldsAnOrderAtTheTerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    opord_company co;
    co.add_customer({"C001", "SMITH"});
    co.add_order("E1", '5', "C001");
    co.add_line("E1", 1, 0, 0);
    terminal_pane pane(tmux, co.dir());
    ASSERT_TRUE(pane.start(co.environment(), {VESTRAD_BIN, "vstr_opord", ""}));
    // Before each key the test waits for a text of the form that is to receive it. Keys sent ahead
    // could reach a form that is not yet ready, so a new step needs its own text to wait for.
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.type("E1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Customer")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Deliver to")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Territory")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Line Wh Product")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F1 Hold  F9 Accept")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Hold order E1?")) << pane.screen();
    pane.keys({"F9"});
    // The order-number form is back once the hold is confirmed, and only there does F1 end the
    // program. The stored hold is checked after the exit, when the order has been written.
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(hold_of(co, "E1"), 'H');
}

TEST(OrderFinishRun, PickConfirmationBuildsThePickingListAfterTheCommit) {
    opord_company co;
    co.set_key("OPAMENDORD", "YES");
    co.add_customer({"C001"});
    co.add_order("P1", '6', "C001");
    // The 3 allocated here is the quantity that must turn up as pick_qty on the picking list at
    // the end.
    co.add_line("P1", 1, 3, 0);
    change_header("P1", [](ophead_row& h, ophead_x&) { h.ship_note_flag[0] = 'Y'; });
    // Without a list number series the order stays as saved.
    opord_run_result r = co.run("P", amend_order("P1") + LEAVE_LINES + "F10\nENTER\n" + QUIT);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP sys_key_missing (\"OPLASTPNO\")")) << r.transcript;
    auto h = co.order("P1");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->status[0], '6');
    EXPECT_EQ(h->ship_note_flag[0], 'Y');
    EXPECT_EQ(row_text(h->picking_status), "");
    EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;

    // With the series the order's list is built and stamped into it.
    co.set_key("OPLASTPNO", "000041");
    r = co.run("P", amend_order("P1") + LEAVE_LINES + "F10\n" + QUIT);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    h = co.order("P1");
    ASSERT_TRUE(h);
    EXPECT_EQ(row_text(h->picking_status), "000042") << r.transcript;
    EXPECT_EQ(co.key("OPLASTPNO"), "000042");
    oppick_row row{};
    char key[64] = "000042";
    const int pick = FileOpen(805, 1);
    // The list number alone is only the front part of the row's key, so the exact read finds
    // nothing. It does leave the position there, and the next read returns the first row of list
    // 000042.
    ASSERT_LT(ARead(pick, DBI_EQUAL, key, 1, 0, &row, sizeof row), 0);
    ASSERT_GE(ARead(pick, DBI_NEXT, key, 1, 0, &row, sizeof row), 0);
    EXPECT_EQ(std::string(row.list_number, 6), "000042");
    // The reference is built like a line key: P1 padded to ten characters, then the line number in
    // four.
    EXPECT_EQ(std::string(row.line_ref, 14), "P1           1");
    EXPECT_EQ(+(row.pick_qty), 3);
}


// ---------------------------------------------------------------- orders left without lines

namespace {

class OrderFinishEmpty : public opord_backend_test {};

// The order's row of the partial-release side table of headers, which
// every header of a company with partial release has.
bool release_row_there(const opord_company& co, const char* number) {
    // The comparison takes the ten padded characters, so a row of another order with the same
    // beginning does not count.
    char key[13];
    std::snprintf(key, sizeof key, "%-10.10s", number);
    for (const opheadp_row& r : read_back::rows_of<opheadp_row>((co.key("OPFILESDD") + "/opheadp.m").c_str()))
        if (std::memcmp(r.base_key, key, 10) == 0) return true;
    return false;
}

// Stock, partial release (a side table of every header) and a dress at
// 40.00 in W1 for customer C001.
void dress_company(opord_company& co) {
    co.set_key("OP_INSTAL", "YES");
    co.set_key("OPPARTREL", "YES");
    co.add_customer({"C001", "SMITH"});
    co.add_dress();
}

}  // namespace

// A new order whose only line was refused (a product not on file) is not
// kept when the clerk leaves the lines: header, lines and side rows go,
// the clerk is told, and the series goes on from the number it gave out;
// the next order, of one dress, is kept as before. Sales orders,
// standard orders and quotations alike.
TEST_P(OrderFinishEmpty, AnOrderWhoseOnlyLineWasRefusedIsNotKept) {
    // The numbers follow from the series: the refused order uses one up and the next order gets
    // the following one, so the series ends at the kept number. For standard orders and quotations
    // no finish menu comes, and accept is empty so that no key is left over.
    const struct {
        const char* parameter;
        const char* series;
        const char* dropped;
        const char* kept;
        const char* accept;  // the finish menu's key, "" without a menu
        char status;
        const char* mark_deleted = "NO";  // OPMARKDEL
    } cases[] = {
        {"", "OPLASTORD", "000043", "000044", "F9\n", '5'},
        {"", "OPLASTORD", "000043", "000044", "F9\n", '5', "YES"},  // not even kept as deleted
        {"S", "OPLASTSORD", "000042", "000043", "", 'S'},
        {"Q", "OPLASTQUOT", "000042", "000043", "", 'Q'},
    };
    // The line gets its warehouse, then a product that is not on file; F9 brings the notice and
    // ENTER answers it, which leaves the clerk in line entry with nothing stored.
    const std::string refused = "=W1\nTAB\n=NOSUCH\nF9\nENTER\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("parameter \"") + c.parameter + "\", OPMARKDEL " + c.mark_deleted);
        opord_company co;
        dress_company(co);
        co.set_key("OPMARKDEL", c.mark_deleted);
        // Both orders are entered in one run. The ENTER after the first LEAVE_LINES answers the
        // notice that the order is not kept, and the second order then starts from the same
        // order-number field.
        const opord_run_result r = co.run(c.parameter, new_order("C001") + refused + LEAVE_LINES + "ENTER\n" +
                                                           new_order("C001") + OPORD_DRESS_LINE + LEAVE_LINES + c.accept + QUIT);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "POPUP prod_not_on_file")) << r.transcript;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP order_no_lines (\"") + c.dropped + "\")\n"
                                      "  | Order " + c.dropped + " has no lines and is not kept"))
            << r.transcript;
        // Header, lines and side row are checked separately because they lie in separate tables; a
        // delete that missed one would leave a row without its order.
        EXPECT_FALSE(co.order(c.dropped)) << r.transcript;
        EXPECT_TRUE(co.lines(c.dropped).empty());
        EXPECT_FALSE(release_row_there(co, c.dropped));
        EXPECT_EQ(co.key(c.series), c.kept);

        const auto kept = co.order(c.kept);
        ASSERT_TRUE(kept) << r.transcript;
        EXPECT_EQ(kept->status[0], c.status);
        const std::vector<opdet_row> lines = co.lines(c.kept);
        ASSERT_EQ(lines.size(), 1u) << r.transcript;
        EXPECT_EQ(row_text(lines[0].product), "DRESS");
        // The kept order has its side row, which shows that the row is written for a new order at
        // all. Without this, its absence for the dropped order would prove little.
        EXPECT_TRUE(release_row_there(co, c.kept));
        EXPECT_EQ(r.transcript.find("POPUP order_no_lines (\"" + std::string(c.kept)), std::string::npos);
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

// An order on file whose every line the clerk deleted (F5 on the line,
// confirmed) goes the same way, its value off the customer's balance;
// one line kept keeps the order.
TEST_P(OrderFinishEmpty, AnOrderWhoseLinesWereAllDeletedIsNotKept) {
    const struct {
        const char* what;
        int lines;
        bool kept;
    } cases[] = {
        {"its only line deleted", 1, false},
        {"one of two lines deleted", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        opord_company co;
        co.set_key("OP_INSTAL", "YES");
        co.set_key("OPPARTREL", "YES");
        // The customer's balance starts as the value of the order, 100 for each line. Deleting one
        // line must take 100 off, leaving 0 for the one-line order and 100 for the other.
        co.add_customer({"C001", "", "", -2, 100.0 * c.lines});
        co.add_order("E1", '5', "C001", "N", "15/01/24", 100.0 * c.lines);
        for (int line = 1; line <= c.lines; ++line) co.add_line("E1", line, 0, 0, 100);
        // The side row as the program writes it with the header (this
        // process may have settled the header's side tables without it).
        opheadp_row release{};
        std::snprintf(release.base_key, sizeof release.base_key, "%-10.10s", "E1");
        // The length of 2 copies the "N" together with its terminator.
        std::memcpy(release.partial_release, "N", 2);
        put_row(co.key("OPFILESDD") + "/opheadp.m", release);
        ASSERT_TRUE(release_row_there(co, "E1"));
        // F5 on the first line and F9 to the question delete it; the
        // pop-up of an order not kept, or the finish menu's F9, follows.
        const opord_run_result r =
            co.run("", amend_order("E1") + "F5\nF9\n" + LEAVE_LINES + (c.kept ? "F9\n" : "ENTER\n") + QUIT);
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, "CONFIRM confirm_delete (\"1\")")) << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP order_no_lines (\"E1\")"), !c.kept) << r.transcript;
        EXPECT_EQ(co.order("E1").has_value(), c.kept) << r.transcript;
        // One line is deleted in both cases, so none or one is left. The second case shows that
        // deleting a line does not by itself remove the order.
        EXPECT_EQ(co.lines("E1").size(), static_cast<size_t>(c.lines - 1));
        EXPECT_EQ(release_row_there(co, "E1"), c.kept);
        // Amounts are compared to within half a cent, as the balance is the result of sums in
        // floating point.
        EXPECT_NEAR(+(co.customer("C001")->balance), 100.0 * (c.lines - 1), 0.005) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "READ main_1.order_number = \"\"\n  KEY F1\nEND")) << r.transcript;
    }
}

// The class adds nothing to the base; it gives these tests a suite name of their own, under which
// they are run once for each storage backend.
class OrderFinishBackOrderClerks : public opord_backend_test {};

// While the first clerk reads that his back order was created, the back
// order and his order are stored: a second clerk saves another order at
// once, and the first clerk's order and back order stand as they would
// alone.
TEST_P(OrderFinishBackOrderClerks, ASecondClerkSavesWhileTheFirstReadsOfHisBackOrder) {
    opord_company co;
    co.set_key("OPBACKORD", "YES");
    co.add_customer({"C001"});
    co.add_customer({"C002"});
    co.add_order("E1", '4', "C001");
    add_state_line("E1", 1, 'B', 4, "W1", 2);
    add_state_line("E1", 2, ' ', 10, "W1", 3);
    co.add_order("E2", '5', "C002");
    add_state_line("E2", 1, ' ', 10, "W1", 5);
    const fs::path check = co.dir() / "idle_check.txt";
    co.extra_environment.push_back("VESTRA_IDLE_CHECK=" + check.string());
    // The first clerk runs in the background. His script makes the back order, then stops at WAIT
    // until a file named "go" appears, so he is kept at the notice while the second clerk works.
    const int first =
        co.start("", amend_order("E1") + LEAVE_LINES + "F6\nWAIT go\nENTER\nENTER\nF9\n" + QUIT, true,
                 "first-");
    // The test goes on only once the first clerk has reached the wait; otherwise the second could
    // be done before the back order exists. The finished() call in the message is evaluated only
    // on failure, so it does not disturb a good run.
    ASSERT_TRUE(co.shows("first-", "WAIT \"go\"")) << co.finished(first, "first-").transcript;
    EXPECT_TRUE(has(read_file(co.dir() / "first-transcript.txt"), "POPUP back_order_created (\"E1/1\")"))
        << read_file(co.dir() / "first-transcript.txt");

    // The second clerk amends and holds another order of another customer. The call returns when
    // he is done, and his exit status of 0 and the hold on E2 show that the first clerk's open
    // notice did not stand in his way.
    const int second = run_second_clerk({std::string(OPORD_TEST_BUNDLE), "vstr_opord", ""}, co.environment(),
                                        co.dir(), amend_order("E2") + LEAVE_LINES + "F1\nF9\n" + QUIT, 20);
    EXPECT_EQ(second, 0) << read_file(co.dir() / "second_transcript.txt") << read_file(co.dir() / "second_stderr.txt");
    EXPECT_EQ(hold_of(co, "E2"), 'H') << read_file(co.dir() / "second_transcript.txt");

    // The file lets the first script go on: two ENTERs answer the notices and F9 accepts the
    // order. His results are read only after finished() has returned.
    std::ofstream(co.dir() / "go") << "go\n";
    const opord_run_result done = co.finished(first, "first-");
    EXPECT_EQ(done.status, 0) << done.transcript << done.err;
    ASSERT_TRUE(co.order("E1/1")) << done.transcript;
    EXPECT_EQ(co.lines("E1/1").size(), 1u);
    EXPECT_EQ(status_of(co, "E1"), '5');
    EXPECT_EQ(hold_of(co, "E1"), ' ');
    EXPECT_EQ(read_file(check), "") << "a clerk's wait held the company's writes";
}

// Each test of the suite runs once on "sqlite" and once on "pg", and the parameter becomes the end
// of the test's name. Both are needed here, since locking between two clerks is the backend's
// work.
INSTANTIATE_TEST_SUITE_P(Backends, OrderFinishBackOrderClerks, ::testing::Values("sqlite", "pg"),
                         [](const auto& info) { return info.param; });

INSTANTIATE_TEST_SUITE_P(Backends, OrderFinishEmpty, ::testing::Values("sqlite", "pg"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });
