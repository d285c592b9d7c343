// The line list of contracts under the script driver: paging, the keys
// that are refused in a mode, lines typed on a row, the detail's checks.
#include "purchasing/contracts/contract_line_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "tables/purchase_users.h"
#include "tables/purchasing_order_browses.h"
#include "tables/stock.h"

namespace {

using namespace common_test;
using namespace contract_test;

// The company is set up during static initialisation, before main runs any test, and the tests
// share it. Rows written by one test can therefore still be there for the next, which is why the
// fixture and the tests clear the tables they rely on before they put rows in.
TempCompanyEnvironment* const company = temp_company();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// From the first field of a new line's detail (its warehouse) to its
// maximum quantity: product, unit and the three analysis codes lie between.
const std::string to_max_qty = "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n";

std::vector<std::string> numbers_of(const char* contract) {
    std::vector<std::string> out;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    char key[RECORD_KEY_MAX + 1];
    // The contract code is padded with blanks to its full ten characters, because the records hold
    // it that way and it is the leading part of the key: "K1" becomes K1 and eight blanks.
    std::snprintf(key, sizeof key, "%-10.10s", contract);
    // The padded code is kept apart from the key buffer, which is handed to the reads as writable
    // memory, so the end test of the loop does not depend on what they leave in it.
    const std::string want(key, 10);
    contract_line row{};
    // The key holds the contract alone, without date or line number, so an exact match is not
    // expected. MISSING is the normal answer and the next read moves on to the first line; another
    // negative status skips the loop and gives an empty list.
    int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    if (s == MISSING) s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
    // The loop ends at the first row of another contract or at the end of the file. The comparison
    // is by ten bytes, since the field is blank padded and has no terminator to rely on.
    for (; s >= 0 && std::memcmp(row.contract, want.data(), 10) == 0; s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        out.push_back(std::string(row.line_number, 4) + std::string(1, row.line_type[0]));
    return out;
}

// The defaults describe an open contract that may be changed. The cases fill it by position:
// {false, true} is amend mode, {true, false} an enquiry and {false, false, 'Y'} a complete
// contract.
struct list_run {
    bool enquiry = false;
    bool amend = false;
    char complete = 'N';
};

// The list of contract K1 under the script; the transcript.
child_result run_list(const std::string& script, const list_run& how = {}) {
    // The script drives the screens while the lambda runs the list. Header and terms are locals of
    // the lambda, so a test that has to look at them afterwards, or at the return value, makes its
    // own call in place of this helper.
    return in_process(
        [how] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(true);
            contract_decimals_set(2, 2);
            contract_header h{};
            contract_header_terms t{};
            // A failed ASSERT returns from the lambda alone: the list is then never entered, and
            // the test goes on with whatever transcript there is.
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            // Set after the read, or the stored value would overwrite it. The change is in memory,
            // so the list sees a complete contract while the header on file stays as the fixture
            // wrote it.
            t.complete[0] = how.complete;
            contract_lines_entry("contract_lines", "contract_lines_2", h, how.enquiry, how.amend, "clerk", t);
        },
        script);
}

class ContractLineList : public ::testing::Test {
protected:
    // Runs before each test and leaves contract K1 with a header and no lines; a test adds the
    // lines it needs. Tests that loop over cases with different lines repeat the clearing and the
    // header themselves.
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        set_key("NL_INSTAL", "N");
        put_header("K1", 0, 0);
    }
};

TEST_F(ContractLineList, TheNextKeyPagesOnAndThenGoesToTheFirstFreeRow) {
    for (int i = 1; i <= 12; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 10, 2});
    // F6 on the full first page shows lines 11 and 12; F6 again puts the
    // cursor on row 3, where a comment becomes line 13.
    const child_result r = run_list("F6\nF6\n=d\nF9\n=Call before delivery\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The quotes are part of the search: they match a field whose whole value is 11, and not the
    // product P11.
    EXPECT_TRUE(has(r.transcript, "\"11\"")) << r.transcript;
    const std::vector<std::string> lines = numbers_of("K1");
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines.back(), "0013C");
}

TEST_F(ContractLineList, RefusalsOfTheListByMode) {
    put_line("K1", {1, 'P', "P1", 10, 2});
    put_line("K1", {2, 'P', "P2", 10, 2, 0, 4});
    struct {
        const char* name;
        list_run how;
        const char* script;
        const char* popup;
    } cases[] = {
        {"delete in amend mode", {false, true}, "F5\nENTER\nF1\n", "POPUP cannot_delete_mode"},
        {"delete in enquiry", {true, false}, "F5\nENTER\nF1\n", "POPUP cannot_delete_mode"},
        {"delete of an ordered line", {}, "F11\nF5\nENTER\nF1\n", "POPUP cannot_delete_act"},
        {"another product on a line", {}, "TAB\n=P9\nF9\nENTER\nF1\n", "POPUP invalid_amend"},
        {"a product added to a complete contract", {false, false, 'Y'}, "F6\n=01\nTAB\n=P7\nF9\nENTER\nF1\n",
         "POPUP no_add_complete"},
    };
    // The cases share the two lines without putting them back, which works because each must end
    // with the same two lines on file. In the scripts ENTER answers the refusal and the last F1
    // leaves the list.
    for (const auto& c : cases) {
        const child_result r = run_list(c.script, c.how);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.popup)) << c.name << "\n" << r.transcript;
        EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P", "0002P"})) << c.name;
    }
}

TEST_F(ContractLineList, AnEnquiryWithoutLinesSaysSoAndEnds) {
    // The one key in the script answers the popup. There is no F1 to leave a list, so the entry
    // has to end by itself after the message.
    const child_result r = run_list("ENTER\n", {true, false});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP no_schedule_lines")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST_F(ContractLineList, ACompleteContractStillTakesAComment) {
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'Y'});
    const child_result r = run_list("F6\n=d\nF9\n=Closed for stocktaking\nF9\nF1\n", {false, false, 'Y'});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P", "0002C"}));
}

TEST_F(ContractLineList, DeletingALineRenumbersTheRest) {
    for (int i = 1; i <= 3; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 10, 2});
    const child_result r = run_list("F5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P", "0002P"}));
}

TEST_F(ContractLineList, DeletingTheLastOpenLineCompletesTheContract) {
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 10, 'Y'});
    put_line("K1", {2, 'P', "P2", 10, 2});
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(true);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
            // The call is made here directly because the result and the terms are what is tested:
            // 1 says that lines changed, and the 'Y' in the terms is how the caller learns of the
            // completion. The closing ENTER of the script answers the popup that comes after F1.
            EXPECT_EQ(contract_lines_entry("contract_lines", "contract_lines_2", h, false, false, "clerk", t), 1);
            EXPECT_EQ(t.complete[0], 'Y');
        },
        "F11\nF5\nF9\nF1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP contract_complete (\"K1\")")) << r.transcript;
    EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P"}));
}

TEST_F(ContractLineList, TheDetailChecksItsTolerancesAndConfirmsACompletedLine) {
    // The detail codes a line only for a product on file.
    clear_table("st/stock.m");
    for (const char* product : {"P1", "P2"}) {
        stock_row row{};
        // Warehouse and product stand next to each other at the start of the row, so one print
        // fills both: "01" and "P1" give 01P1. The limit of 23 allows 22 characters and the
        // terminator.
        std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", product);
        put_row("st/stock.m", row);
    }
    // Fourteen TABs lead from the first field of an existing line's detail to its invoice price
    // tolerance. A field added or removed before it changes this count, and the bad value would
    // then land in another field.
    std::string tabs;
    for (int i = 0; i < 14; ++i) tabs += "TAB\n";
    // The tolerance case types two signed values where one is allowed. The other two differ in the
    // answer to the question about the fully ordered line: F9 completes it, F1 leaves it open.
    struct {
        const char* name;
        const char* script;
        const char* shown;
        int line;
        char complete;
    } cases[] = {
        {"a bad invoice price tolerance", "F9\n", "POPUP tolerance_syntax (\"+1 +2\")", 1, 'N'},
        {"ordered up to the maximum, confirmed", "F11\nF9\nF9\nF9\nF1\n", "ordered up to its call-off tolerance", 2, 'Y'},
        {"ordered up to the maximum, kept open", "F11\nF9\nF9\nF1\nF1\nF1\n", "ordered up to its call-off tolerance", 2, 'N'},
    };
    // The products are on file: the detail refuses a line whose product
    // is not.
    clear_table("st/stock.m");
    for (const char* product : {"P1", "P2"}) {
        stock_row stock{};
        std::snprintf(reinterpret_cast<char*>(&stock), 23, "%s%s", "01", product);
        put_row("st/stock.m", stock);
    }
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        // Line 1 has its dates: they are checked before the tolerances.
        put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', today() - 5, today() + 100});
        // All 100 of the maximum of 100 are ordered, so saving the detail unchanged is enough to
        // raise the question about completing the line.
        put_line("K1", {2, 'P', "P2", 100, 2, 0, 100, 'N', today() - 5, today() + 100});
        std::string script = c.script;
        if (c.line == 1) script += tabs + "=+1 +2\nF9\nENTER\nF1\nF1\n";
        const child_result r = run_list(script);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, c.shown)) << c.name << "\n" << r.transcript;
        contract_line_terms t{};
        contract_line l{};
        // The stored line is read back with its terms, since the screen could show one thing and
        // the file hold another. The key number is that of the line the case worked on.
        ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, c.line).c_str(), &l, &t));
        EXPECT_EQ(t.complete[0], c.complete) << c.name;
        EXPECT_EQ(std::string(rtrim(field_text(t.invoice_price_tol))), "") << c.name;  // nothing bad was stored
    }
}

// A new contract line for a superseded product is offered its successor,
// and the next one in turn; one not on file ends the chain.
TEST_F(ContractLineList, ANewLineIsOfferedTheProductsThatSupersedeIt) {
    clear_table("st/stock.m");
    // Puts a product of warehouse 01 on file. An empty successor leaves the two superseding fields
    // at zero, which marks a product that nothing replaces.
    auto stock = [](const char* product, const char* successor) {
        stock_row row{};
        std::snprintf(reinterpret_cast<char*>(&row), 23, "%s%s", "01", product);
        field_set(row.description, std::string("Item ") + product);
        if (*successor) {
            std::memcpy(row.super_ware, "01", 2);
            field_set(row.super_prod, successor);
        }
        put_row("st/stock.m", row);
    };
    // The chain is P1, P2, P3 with no row for P3, so following it from P1 gives one successor that
    // can be taken and then one that is missing.
    stock("P1", "P2");
    stock("P2", "P3");  // P3 is not on file
    struct {
        const char* name;
        const char* answers;
        const char* stored;
    } cases[] = {
        {"the successor taken", "F9\nENTER\nENTER\nF9\n", "P2"},
        {"the product kept", "F1\n", "P1"},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        // Types 01 and P1 on the empty first row, opens the detail with F9, goes to the maximum
        // quantity for 10 and two fields on for 5, then saves. The case's answers follow from
        // there, as the offer comes on saving.
        const child_result r = run_list(std::string("=01\nTAB\n=P1\nF9\n") + to_max_qty + "=10\nTAB\nTAB\n=5\nF9\n" + c.answers + "F1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Product 01P1 is superseded by 01P2")) << c.name << "\n" << r.transcript;
        // The missing product is reported exactly when P2 was taken: its own successor is looked
        // up only then. With P1 kept the chain is not followed, so the popup must be absent.
        EXPECT_EQ(has(r.transcript, "POPUP missing_super (\"01P3\")"), std::string(c.stored) == "P2") << r.transcript;
        contract_line l{};
        contract_line_terms t{};
        ASSERT_TRUE(contract_line_read(FileOpen(POSCHEDD_FILE, 3), contract_line_key("K1", nullptr, 1).c_str(), &l, &t))
            << c.name << r.transcript;
        EXPECT_EQ(std::string(rtrim(field_text(l.product))), c.stored) << c.name;
    }
}

// A buyer's contract limit against what the contract was when the entry
// took it up: the list suspends a contract grown past it.
TEST_F(ContractLineList, AContractGrownPastTheUsersLimitIsSuspended) {
    put_line("K1", {1, 'P', "P1", 120, 10});  // lines worth 1200
    // The line total of 1200 is the same throughout. Against a limit of 1000 it suspends the
    // contract when the total at load was 500, but not when it was 1200 already. In the raised
    // case the total has not grown, so the maximum going from 1000 to 1500 is the sole cause.
    struct {
        const char* name;
        double limit, max_value, old_max_value, total_at_load;
        char suspended;
        bool enquiry;
        char expect;
    } cases[] = {
        {"total grown past the limit", 1000, 0, 0, 500, 'N', false, 'Y'},
        {"total grown within the limit", 2000, 0, 0, 500, 'N', false, 'N'},
        {"over the limit but not grown", 1000, 0, 0, 1200, 'N', false, 'N'},
        {"a new contract's total at load is 0", 1000, 0, 0, 0, 'N', false, 'N'},
        {"maximum raised past the limit", 1000, 1500, 1000, 1200, 'N', false, 'Y'},
        {"maximum over the limit, not raised", 1000, 1500, 1500, 1200, 'N', false, 'N'},
        {"already suspended", 1000, 0, 0, 500, 'Y', false, 'Y'},
        {"enquiry changes nothing", 1000, 0, 0, 500, 'N', true, 'N'},
    };
    for (const auto& c : cases) {
        // An already suspended contract stays suspended without a second message. The script needs
        // its leading ENTER just for the cases with a popup, which comes up before the list takes
        // its F1.
        const bool popup = c.expect == 'Y' && c.suspended == 'N';
        // The user's files are emptied for each case, so that the clerk has one row and it carries
        // the limit of this case.
        for (const char* table : {"pouser.m", "pouserx1.m", "pouserx2.m", "pousert.m"})
            clear_table(path_of(26, table).c_str());
        const child_result r = in_process(
            [&c] {
                pouser_row user{};
                field_set(user.user_id, "clerk");
                pouser_x x{};
                x.contract_limit = c.limit;
                FXMarkColumns(26, -1);
                // The limit is a column of the extension record, not of the user row, so both are
                // written together in one call.
                ASSERT_GE(FileWritex(26, 1, -1, &user, &x, 0, sizeof user, sizeof x), 0);
                setapp("pq", "schedule_entry", 10);
                contract_mode_set(true);
                contract_decimals_set(2, 2);
                contract_header h{};
                contract_header_terms t{};
                ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
                // Maximum and suspension are changed in the header in memory after the read; the
                // list judges the header it is given, and its verdict is read from the same
                // variable below.
                h.max_value = c.max_value;
                h.suspended = c.suspended;
                // The total comes first and the old maximum second, the reverse of their order in
                // the case table. Both are doubles, so the compiler would not notice a swap.
                posched_load_values_set(c.total_at_load, c.old_max_value);
                contract_lines_entry("contract_lines", "contract_lines_2", h, c.enquiry, false, "clerk", t);
                EXPECT_EQ(h.suspended, c.expect) << c.name;
            },
            popup ? "ENTER\nF1\n" : "F1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_EQ(has(r.transcript, "POPUP suspending_contract"), popup) << c.name << "\n" << r.transcript;
    }
}

TEST_F(ContractLineList, AHeadersLocationIsItsOwnOrTheNewOnesUsers) {
    set_projects({"DA0534", "DA0361"});
    see_projects();
    for (const char* table : {"pouser.m", "pouserx1.m", "pouserx2.m", "pousert.m"})
        clear_table(path_of(26, table).c_str());
    // The locations come back through a file under the company's root, which works whether or not
    // the lambda shares its memory with the test.
    const std::string out = (company->root() / "locations").string();
    in_process([&] {
        pouser_row user{};
        field_set(user.user_id, "clerk");
        pouser_x x{};
        field_set(x.location, "NORTH");
        FXMarkColumns(26, -1);
        ASSERT_GE(FileWritex(26, 1, -1, &user, &x, 0, sizeof user, sizeof x), 0);
        contract_header h{};
        contract_header_terms t{};
        field_set(t.location, "SOUTH");
        std::string seen;
        // The function is given no size, so the buffer itself must have room for the longest
        // location and its terminator.
        char location[11];
        posched_location_default(location, h, t, true, "clerk");
        seen += std::string(location) + "|";
        // The same header terms with existing set to false: SOUTH in the terms is now passed over
        // for the location of the clerk's own row.
        posched_location_default(location, h, t, false, "clerk");
        seen += std::string(location) + "|";
        posched_location_default(location, h, t, false, "nobody");
        seen += std::string(location) + "|";
        FILE* f = std::fopen(out.c_str(), "w");
        std::fputs(seen.c_str(), f);
        std::fclose(f);
    });
    // The bars make an empty answer visible: the third call, for a user without a row, adds
    // nothing between the last two.
    EXPECT_EQ(slurp(out), "SOUTH|NORTH||");
    set_projects({"DA0534"});
    see_projects();
}

TEST_F(ContractLineList, TheLinesOfABlanketScheduleDateStandUnderThatDate) {
    put_header("B1", 0, 0);
    {
        // The kind is set by reading the header, changing it and writing it back with the terms as
        // read, so the rest of the header stays what put_header made it.
        contract_header h{};
        contract_header_terms t{};
        contract_header_read(3, "B1", 0, h, t);
        h.kind = 'B';
        contract_header_rewrite(3, h, t);
    }
    clear_table("st/stock.m");
    stock_row stock{};
    std::snprintf(reinterpret_cast<char*>(&stock), 23, "%s%s", "01", "P1");
    field_set(stock.description, "Widget");
    put_row("st/stock.m", stock);
    const child_result r = in_process(
        [] {
            // The date-line screen's own application is current.
            setapp("pq", "schedule_dates", 10);
            // The mode is off here, where the contract tests switch it on: these are the lines of
            // a blanket schedule's date, not of a contract.
            contract_mode_set(false);
            contract_header h{};
            contract_header_terms t{};
            ASSERT_GE(contract_header_read(3, "B1", 0, h, t), 0);
            EXPECT_EQ(contract_date_lines_entry("sched_lines", h, false, "123456", "clerk", t), 1);
        },
        std::string("=01\nTAB\n=P1\nF9\n") + to_max_qty + "=5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP open_failed")) << r.transcript;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    // The key is spelled out to pin its layout: the contract in ten characters, the date 123456 in
    // six and the line number 0001 in four. A line filed under another date would not be found.
    char key[RECORD_KEY_MAX + 1] = "B1        1234560001";
    contract_line line{};
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 0, &line, sizeof line), 0) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(line.product))), "P1");
    EXPECT_DOUBLE_EQ(line.max_qty, 5);
}

// A delete that cannot renumber every line after it (a later line held by
// another clerk) changes nothing: the lines, their index rows and their
// coding stay where they were.
TEST_F(ContractLineList, ADeleteThatFailsHalfWayLeavesTheLinesAsTheyWere) {
    for (int i = 1; i <= 3; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 10, 2});
    // Each line gets an account of its own, ACC1 to ACC3, for its value of 10 times 2, so coding
    // that moved to a neighbouring line would show. The test expects -1 as the answer of a coding
    // that was added.
    const child_result coded = in_process([] {
        for (int n = 1; n <= 3; ++n)
            ASSERT_EQ(ponl_code_add('S', contract_line_key("K1", nullptr, n).c_str(), "",
                                    ("ACC" + std::to_string(n)).c_str(), 20, 0, 2),
                      -1);
    });
    ASSERT_EQ(coded.status, 0) << coded.transcript;
    // Gives one string per line that joins the line, its coding and its index row, such as
    // 0001:P1:ACC1:indexed. A line that was moved without the other two therefore no longer
    // matches.
    const auto state = [] {
        std::vector<std::string> out;
        const int h = FileOpen(POSCHEDD_FILE, 3);
        const int index = FileOpen(POSCHDDM_FILE, 3);
        for (int n = 1; n <= 4; ++n) {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%s", contract_line_key("K1", nullptr, n).c_str());
            contract_line l{};
            if (ARead(h, DBI_EQUAL, key, 1, 0, &l, sizeof l) < 0) break;
            char by_line[RECORD_KEY_MAX + 1];
            std::snprintf(by_line, sizeof by_line, "%-10.10sP%04d", "K1", n);
            contract_line_index row{};
            const bool indexed = ARead(index, DBI_EQUAL, by_line, 2, 0, &row, sizeof row) >= 0;
            out.push_back(std::string(l.line_number, 4) + ":" + std::string(rtrim(field_text(l.product))) + ":" +
                          std::string(rtrim(ponl_line_account(key, 'S'))) + (indexed ? ":indexed" : ":-"));
        }
        return out;
    };
    const std::vector<std::string> before = state();
    // Guards the comparison at the end, which would also hold if both snapshots were empty.
    ASSERT_EQ(before.size(), 3u);
    std::string transcript;
    with_row_locked(path_of(POSCHEDD_FILE, "poschedd.m").c_str(), contract_line_key("K1", nullptr, 3).c_str(), [&] {
        const child_result r = run_list("F5\nF9\nENTER\nENTER\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        transcript = r.transcript;
    });
    EXPECT_TRUE(has(transcript, "POPUP delete_failed")) << transcript;
    EXPECT_EQ(state(), before) << transcript;
}

// A comment line stands on either list form with its words, where a
// product line has its columns.
TEST_F(ContractLineList, ACommentLineShowsItsWordsOnEitherListForm) {
    struct {
        const char* name;
        const char* form;   // the list form the clerk sees last
        const char* after;  // keys after the comment is written
    } cases[] = {
        {"the first list form", "FORM contract_lines ", "F1\n"},
        {"the second list form", "FORM contract_lines_2 ", "F8\nF1\n"},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        put_line("K1", {1, 'P', "P1", 10, 2});
        const child_result r = run_list(std::string("F6\n=d\nF9\n=Call before delivery\nF9\n") + c.after);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        // The last drawing of the form counts, as earlier ones precede the comment. The blank that
        // ends the searched name keeps contract_lines from matching contract_lines_2.
        const size_t at = r.transcript.rfind(c.form);
        ASSERT_NE(at, std::string::npos) << c.name << r.transcript;
        const size_t end = r.transcript.find("\nKEYS", at);
        const std::string shown = r.transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Rows are numbered from 1 on the form: the product line is row 1 and the new comment row
        // 2. The comment text must stand in its own row and not spill into the product's.
        EXPECT_TRUE(has(shown, "comment_text[2] = \"Call before delivery\"")) << c.name << "\n" << shown;
        EXPECT_TRUE(has(shown, "product[1] = \"P1\"")) << c.name << "\n" << shown;
        EXPECT_FALSE(has(shown, "comment_text[1]")) << c.name << "\n" << shown;
    }
}

// The second list form gives each line its unit, dates, flags, what is
// left to order and its value; a comment line has none of them.
TEST_F(ContractLineList, TheSecondListShowsEachLinesTermsAndValue) {
    const long start = today() - 5;
    const long end = today() + 30;
    // Gives the figures checked below: 10 at 2.50 is 25.00, less the 10 per cent discount is
    // 22.50, and 10 less the 4 ordered leaves 6. The dates are relative to today, so the line is
    // current whenever the test runs.
    put_line("K1", {1, 'P', "P1", 10, 2.5, 10, 4, 'N', start, end, 'Y', "", "EA"});
    put_line("K1", {2, 'C', "", 0, 0});
    const child_result r = run_list("F8\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t at = r.transcript.rfind("FORM contract_lines_2 ");
    ASSERT_NE(at, std::string::npos) << r.transcript;
    const size_t stop = r.transcript.find("\nKEYS", at);
    const std::string shown = r.transcript.substr(at, stop == std::string::npos ? std::string::npos : stop - at);
    for (const std::string& field :
         {std::string("unit_code[1] = \"EA\""), "line_start_date[1] = \"" + datconv(start) + "\"",
          "line_end_date[1] = \"" + datconv(end) + "\"", std::string("complete[1] = \"N\""),
          std::string("suspended[1] = \"Y\""), std::string("remaining[1] = \"6\""),
          std::string("value[1] = \"22.50\"")})
        EXPECT_TRUE(has(shown, field)) << field << "\n" << shown;
    // The names are searched without a value, so even an empty element on the comment's row fails
    // the test.
    for (const char* field : {"unit_code[2]", "value[2]", "remaining[2]", "line_start_date[2]"})
        EXPECT_FALSE(has(shown, field)) << field << "\n" << shown;
}

// F2 browses only on a new row: its label stands there once, and not on a
// row that holds a line.
TEST_F(ContractLineList, TheBrowseKeyIsLabelledOnceOnANewRowOnly) {
    put_line("K1", {1, 'P', "P1", 10, 2});
    const child_result r = run_list("F6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    std::vector<std::string> key_lines;
    // Collects the key line of each screen in the order drawn. The first belongs to row 1, which
    // holds a line, and the second to the free row 2 that F6 moved to.
    for (size_t at = r.transcript.find("KEYS "); at != std::string::npos; at = r.transcript.find("KEYS ", at + 1))
        key_lines.push_back(r.transcript.substr(at, r.transcript.find('\n', at) - at));
    ASSERT_GE(key_lines.size(), 2u) << r.transcript;
    EXPECT_EQ(count(key_lines[0], "F2 Browse"), 0) << key_lines[0];
    EXPECT_EQ(count(key_lines[1], "F2 Browse"), 1) << key_lines[1];
}

}  // namespace

// The list as the clerk last saw it: the last FORM block of the list form.
std::string last_list_form(const std::string& transcript) {
    const size_t at = transcript.rfind("FORM contract_lines ");
    // An empty result means the form was never drawn. The caller asserts on that first, because
    // its search for leftover values would find nothing in an empty text and pass.
    if (at == std::string::npos) return "";
    const size_t end = transcript.find("\nKEYS", at);
    return transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(ContractLineList, ARowLeftEmptyShowsNothingOfTheLineShownThereBefore) {
    struct {
        const char* name;
        int lines;
        const char* script;
        // Row numbers on the form, from 1. Deleting one of three lines frees row 3, since the
        // others move up; after ten lines F6 opens an empty second page, checked at its first
        // three rows and its last.
        std::vector<int> empty_rows;
    } cases[] = {
        {"the row freed by a deletion", 3, "F5\nF9\nF1\n", {3}},
        {"the empty page after a full one", 10, "F6\nF1\n", {1, 2, 3, 10}},
    };
    for (const auto& c : cases) {
        clear_contracts();
        put_header("K1", 0, 0);
        for (int i = 1; i <= c.lines; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 10, 2});
        const child_result r = run_list(c.script);
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        const std::string shown = last_list_form(r.transcript);
        ASSERT_FALSE(shown.empty()) << c.name << r.transcript;
        for (int row : c.empty_rows)
            for (const char* field : {"line", "product", "max_qty", "price"}) {
                // The searched text ends with the opening quote of the value, so the character
                // after it must be the closing quote. An element that is not drawn at all also
                // counts as empty.
                const std::string element = std::string(field) + "[" + std::to_string(row) + "] = \"";
                const size_t at = shown.find(element);
                if (at == std::string::npos) continue;
                EXPECT_EQ(shown.substr(at + element.size(), 1), "\"") << c.name << ": " << element << "\n" << shown;
            }
    }
}

TEST_F(ContractLineList, TheDeletionAsksAboutTheLineNotTheContract) {
    for (int i = 1; i <= 2; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 10, 2});
    const child_result r = run_list("F11\nF5\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Delete line 2?")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "with all its lines")) << r.transcript;
    EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P", "0002P"})) << "F1 keeps the line";
}

// The comments of a contract's own words, from the browse of a new row:
// a standard comment chosen there becomes its standard texts even where
// the supplier and buyer keep a comment of the same code.
TEST_F(ContractLineList, AStandardCommentChosenFromTheBrowseOfANewRow) {
    clear_table(path_of(24, "pocomm.m").c_str());
    clear_table(path_of(559, "pousc.m").c_str());
    pocomm_row c{};
    // The rows are filled with blanks first because their text fields are blank padded; the code
    // and the words are then laid over them.
    std::memset(&c, ' ', sizeof c);
    std::snprintf(c.comment, sizeof c.comment, "%-6.6s", "STD1");
    std::memcpy(reinterpret_cast<char*>(&c) + 40, "standard words", 14);
    put_row(path_of(24, "pocomm.m").c_str(), c);
    pousc_row u{};
    std::memset(&u, ' ', sizeof u);
    char key[24];
    // Builds the supplier's comment under the same code STD1 with different words, so the text
    // stored at the end tells which of the two files it was taken from.
    supp_comm_key(key, "SUP1", "", "STD1");
    std::memcpy(u.comm_key, key, 22);
    u.comm_key[22] = '\0';
    std::memcpy(reinterpret_cast<char*>(&u) + 54, "own words", 9);
    put_row(path_of(559, "pousc.m").c_str(), u);
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'Y'});
    // A complete contract: the browse offers the comments alone, the
    // standard ones first.
    const child_result r = run_list("F6\nF2\nENTER\nENTER\nF9\nF1\n", {false, false, 'Y'});
    EXPECT_EQ(r.status, 0) << r.transcript;
    // On a complete contract no product may be added, so the browse must go straight to the
    // comments without showing products.
    EXPECT_FALSE(has(r.transcript, "product_browse")) << r.transcript;
    EXPECT_EQ(numbers_of("K1"), (std::vector<std::string>{"0001P", "0002C"})) << r.transcript;
    contract_line l{};
    contract_line_terms t{};
    // The terms are initialised and the columns of both files marked before the read, which
    // fetches the line and its extension together. The words of the comment are in the extension's
    // description.
    contract_line_x_init(t);
    FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", contract_line_key("K1", nullptr, 2).c_str());
    FileReadx(POSCHEDD_FILE, 0, FileOpen(POSCHEDD_FILE, 3), 'D', 1, k, 0, &l, &t, 0, sizeof l, sizeof t);
    EXPECT_EQ(std::string(rtrim(field_text(t.description))), "standard words") << r.transcript;
}
