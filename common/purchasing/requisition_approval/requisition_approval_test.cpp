// Who may act on a requisition, on the temporary company: the hierarchy
// walk with its cycles, the check by activity level, the line check and
// the next user of each status.
#include "common/purchasing/requisition_approval/requisition_approval.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"
#include "tables/stock.h"

namespace {

using namespace common_test;

// Runs when the program starts, before the tests use the company's tables.
TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// Ids are stored padded to eight characters, the form in which the code under test looks them up
// and compares them. An empty manager becomes eight blanks, which ends a walk.
void put_user(const char* id, const char* manager, const char* budget = "", const char* final_id = "",
              double limit = 0) {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.manager, sizeof u.manager, "%-8.8s", manager);
    std::snprintf(u.budget_manager, sizeof u.budget_manager, "%-8.8s", budget);
    std::snprintf(u.final_authoriser, sizeof u.final_authoriser, "%-8.8s", final_id);
    u.authorise_limit = limit;
    put_row(path_of(26, "pouser.m").c_str(), u);
}

// The line number is written as four digits, so key order is the order of n and a "later" line is
// one with a higher n. The line check looks at stock_quantity, not quantity.
void put_line(const char* req, int n, char type, const char* warehouse, const char* product, double qty, double cost) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", req);
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = type;
    field_set(r.warehouse, warehouse);
    field_set(r.product_code, product);
    r.stock_quantity = qty;
    r.quantity = qty;
    r.total_cost = cost;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

// Warehouse and product stand next to each other at the start of the row. The buyer goes to 1667,
// the offset from which the line check copies it, so the two numbers must change together.
void put_stock(const char* warehouse, const char* product, const char* buyer) {
    char s[sizeof(stock_row)] = {};
    std::snprintf(s, 23, "%s%s", warehouse, product);
    std::snprintf(s + 1667, 9, "%-8.8s", buyer);
    put_row("st/stock.m", *reinterpret_cast<stock_row*>(s));
}

// line_key is the ten-character requisition number followed by the four-digit line, and 'R' is the
// type under which the line check asks for the account.
void put_code(const char* line_key, const char* account) {
    ponlcode_row row{};
    ponl_key('R', line_key, 0, row.coding_key);
    field_set(row.account, account);
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// Everything not set here is zero, so the manager and the next user are blank until a test fills
// them in.
poreq_row header(char status, const char* requisitioner) {
    poreq_row h{};
    h.current_status = status;
    std::snprintf(h.requisitioner, sizeof h.requisitioner + 1, "%-8.8s", requisitioner);
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
    return h;
}

// The tests share tables and system keys, so both are reset before each one. A PONEGREQ or
// PQENQUVAL set to YES in one test thus does not reach the next.
class RequisitionApproval : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(path_of(26, "pouser.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table("st/stock.m");
        set_key("PQUSERHIER", nullptr);
        set_key("PQENQUVAL", nullptr);
        set_key("PONEGREQ", nullptr);
        // Without it product lines would not be looked up, and the tests of buyers and missing
        // products would find nothing.
        set_key("ST_INSTAL", "YES");
    }
};

TEST_F(RequisitionApproval, TheHierarchyWalkEndsOnCyclesAndMissingUsers) {
    put_user("CLERK", "BOSS");
    put_user("BOSS", "CHIEF");
    put_user("CHIEF", "");
    put_user("SELF", "SELF");
    put_user("A", "B");
    put_user("B", "A");
    put_user("LOST", "GHOST");
    // NOBODY has no record yet gives 0, because the superior is never read. C over A goes A, B and
    // back to A, where the walk ends with 0. CHIEF over LOST fails at GHOST, who is named as a
    // manager but not on file.
    struct {
        const char* superior;
        const char* subordinate;
        int expected;
    } cases[] = {
        {"BOSS", "CLERK", 1},   {"CHIEF", "CLERK", 1}, {"CLERK", "BOSS", 0}, {"NOBODY", "CLERK", 0},
        {"CHIEF", "SELF", 0},   {"C", "A", 0},         {"A", "B", 1},        {"CHIEF", "LOST", -1},
        {"CHIEF", "GHOST", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(po_user_activity_check(c.superior, c.subordinate, 0), c.expected)
            << c.superior << " over " << c.subordinate;
}

TEST_F(RequisitionApproval, TheWalkReportsWhatItFound) {
    put_user("CLERK", "BOSS");
    put_user("BOSS", "GHOST");
    // Each call raises one pop-up, and the two ENTER keys answer them in turn.
    const child_result r = in_process(
        [] {
            // BOSS matches as the manager of CLERK before his own record is read, so the missing
            // GHOST above him does no harm. The next call has to go past BOSS and meets GHOST.
            EXPECT_EQ(po_user_activity_check("BOSS", "CLERK", 1), 1);
            EXPECT_EQ(po_user_activity_check("CHIEF", "CLERK", 1), -1);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP below_in_hier (\"CLERK\", \"BOSS\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_user (\"GHOST\")"), std::string::npos) << r.transcript;
}

TEST_F(RequisitionApproval, WhoMayActAtEachLevel) {
    put_user("CLERK", "BOSS");
    put_user("BOSS", "CHIEF");
    put_user("CHIEF", "");
    // CLERK is the requisitioner throughout. CHIEF, two steps up, is refused at level '0' without
    // the hierarchy and accepted with it. Level '2' at status '1' fails even for BOSS, and at
    // status '2' the hierarchy turns away CLERK, who stands below the next user.
    struct {
        const char* hierarchy;
        char level;
        char status;
        const char* user;
        const char* next;
        int expected;
    } cases[] = {
        {nullptr, '0', '0', "CLERK", "", 1},  {nullptr, '0', '0', "BOSS", "", 1},
        {nullptr, '0', '0', "CHIEF", "", 0},  {"YES", '0', '0', "CHIEF", "", 1},
        {"YES", '0', '0', "OTHER", "", 0},    {nullptr, '2', '1', "BOSS", "", 0},
        {nullptr, '2', '2', "OTHER", "BOSS", 1}, {"YES", '2', '2', "CHIEF", "BOSS", 1},
        {"YES", '2', '2', "CLERK", "BOSS", 0}, {"YES", '2', '2', "BOSS", "BOSS", 1},
        {nullptr, 'E', '3', "OTHER", "", 1},  {nullptr, '5', '1', "OTHER", "", 1},
    };
    for (const auto& c : cases) {
        set_key("PQUSERHIER", c.hierarchy);
        const child_result r = in_process([&] {
            poreq_row h = header(c.status, "CLERK");
            std::snprintf(h.next_id, sizeof h.next_id, "%-8.8s", c.next);
            EXPECT_EQ(poreq_user_may_act(c.level, c.user, h), c.expected)
                << "level " << c.level << " user " << c.user << " hierarchy " << (c.hierarchy ? "YES" : "-");
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // The same call by OTHER at level 'E' was allowed above; with the key on only the
    // requisitioner himself passes.
    set_key("PQENQUVAL", "YES");
    const child_result r = in_process([] {
        EXPECT_EQ(poreq_user_may_act('E', "OTHER", header('3', "CLERK")), 0);
        EXPECT_EQ(poreq_user_may_act('E', "CLERK", header('3', "CLERK")), 1);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(RequisitionApproval, TheLineCheckGivesValueBuyerCodingAndTheLastFault) {
    put_stock("01", "WIDGET", "BUY1");
    put_line("R1", 1, 'P', "01", "WIDGET", 2, 10.125);
    // A comment line has no product on file and no account, and must cause neither a fault nor an
    // uncoded line.
    put_line("R1", 2, 'C', "dd", "", 0, 0);
    put_line("R1", 3, 'P', "01", "WIDGET", 1, 5);
    // Belongs to the next requisition in key order; its 99 would show in the value if the read ran
    // on past R1.
    put_line("R2", 1, 'P', "01", "WIDGET", 1, 99);
    put_code("R1        0001", "5000");
    const child_result r = in_process([] {
        double value = 0;
        char buyer[9] = {};
        int coded = -1;
        EXPECT_EQ(poreq_lines_check("R1", &value, buyer, &coded, nullptr), POREQ_LINES_VALID);
        EXPECT_DOUBLE_EQ(value, 15.13);
        EXPECT_STREQ(buyer, "BUY1    ");
        EXPECT_EQ(coded, 0) << "line 0003 has no account; the comment line needs none";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;

    put_code("R1        0003", "5000");
    put_line("R1", 4, 'P', "01", "NOSTOCK", 1, 1);
    put_line("R1", 5, 'P', "01", "WIDGET", 0, 0);
    put_code("R1        0004", "5000");
    put_code("R1        0005", "5000");
    const child_result zero = in_process([] {
        int coded = -1;
        EXPECT_EQ(poreq_lines_check("R1", nullptr, nullptr, &coded, nullptr), POREQ_LINES_ZERO_QTY)
            << "the zero quantity of a later line replaces the missing product";
        EXPECT_EQ(coded, 1);
    });
    EXPECT_EQ(zero.status, 0) << zero.transcript;
    set_key("PONEGREQ", "YES");
    const child_result negative = in_process(
        [] { EXPECT_EQ(poreq_lines_check("R1", nullptr, nullptr, nullptr, nullptr), POREQ_LINES_INVALID); });
    EXPECT_EQ(negative.status, 0) << negative.transcript;
}

TEST_F(RequisitionApproval, TwoBuyersLeaveNoCommonBuyer) {
    put_stock("01", "WIDGET", "BUY1");
    put_stock("01", "GADGET", "BUY2");
    put_stock("01", "NOBUYER", "");
    put_line("R1", 1, 'P', "01", "NOBUYER", 1, 1);
    put_line("R1", 2, 'P', "01", "WIDGET", 1, 1);
    put_line("R1", 3, 'P', "01", "GADGET", 1, 1);
    put_line("R1", 4, 'P', "01", "WIDGET", 1, 1);
    const child_result r = in_process([] {
        char buyer[9] = {};
        poreq_lines_check("R1", nullptr, buyer, nullptr, nullptr);
        EXPECT_STREQ(buyer, "        ");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(RequisitionApproval, TheNextUserOfEachStatus) {
    // Each role has a different id, so a status that took the wrong field would show.
    put_user("CLERK", "BOSS", "PURSE", "FINAL");
    // Status '5' and the unknown '9' both give blanks. GHOST has no record, so status '2' finds no
    // manager for him.
    struct {
        char status;
        const char* requisitioner;
        const char* expected;
    } cases[] = {
        {'0', "CLERK", "CLERK   "}, {'1', "CLERK", "BUY1    "}, {'2', "CLERK", "BOSS    "},
        {'3', "CLERK", "PURSE   "}, {'4', "CLERK", "FINAL   "}, {'5', "CLERK", "        "},
        {'9', "CLERK", "        "}, {'2', "GHOST", "        "},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(poreq_next_user_default(header(c.status, c.requisitioner), "BUY1"), c.expected)
            << "status " << c.status;
    EXPECT_STREQ(poreq_user_manager("CLERK"), "BOSS    ");
    EXPECT_STREQ(poreq_user_manager("GHOST"), "        ");
}

}  // namespace
