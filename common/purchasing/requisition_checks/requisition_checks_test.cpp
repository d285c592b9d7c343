// The approval moves of POJUMPAUTH, the value limits of requisition users
// and the lookups over the purchase and stock tables.
#include "common/purchasing/requisition_checks/requisition_checks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "tables/purchase_users.h"
#include "tables/receipt_helpers.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The row starts zeroed, so only the user code and the limit carry values.
void put_user(const char* code, double limit) {
    pouser_row u{};
    field_set(u.user_id, code);
    u.authorise_limit = limit;
    put_row("po/pouser.m", u);
}

// The rule is read once for the company open: every value runs on the
// company opened afresh, as a program starts.
TEST(RequisitionApproval, MovesFollowTheRuleOfPojumpauth) {
    // One move with the answer expected of po_status_move_allowed. The statuses are characters,
    // while allowed is the number 1 or 0.
    struct move {
        char from;
        char to;
        int kind;
        int allowed;
    };
    const struct {
        const char* value;  // null: the key is missing
        // What po_jump_auth_load must answer, which differs from the key's text when the value
        // names no rule: "2" and "30" both give 0.
        int rule;
        // An expected 0 here is the value zero for no next status, as for ' ' and '6', which are
        // not statuses at all.
        std::vector<std::pair<std::pair<char, int>, char>> next;  // (status, kind) -> next
        std::vector<move> moves;
    } cases[] = {
        {nullptr, 0, {{{'1', 1}, '3'}, {{'1', 0}, '2'}, {{'5', 0}, '5'}, {{' ', 0}, 0}, {{'6', 1}, 0}},
         {{'4', '2', 0, 1}, {'5', '4', 0, 0}, {'5', '0', 1, 0}, {'1', '3', 0, 0}, {'1', '3', 1, 1}, {'2', '2', 0, 1}}},
        {"4", 4, {{{'2', 0}, '4'}, {{'3', 0}, 0}, {{'0', 1}, '4'}},
         {{'2', '4', 0, 1}, {'2', '3', 0, 0}, {'4', '2', 0, 1}, {'4', '1', 0, 0}}},
        {"2", 0, {{{'1', 0}, '2'}}, {}},
        {"30", 0, {{{'1', 1}, '3'}, {{'2', 0}, '3'}}, {}},
        {"5", 5, {{{'0', 1}, '5'}, {{'4', 0}, 0}, {{'0', 2}, '2'}}, {{'0', '5', 1, 1}, {'2', '5', 0, 1}}},
    };
    for (const auto& c : cases) {
        // Set before in_process runs the checks, because the first check there loads the rule and
        // later ones use the loaded value.
        set_key("POJUMPAUTH", c.value);
        EXPECT_EQ(in_process([&] {
                      EXPECT_EQ(po_jump_auth_load(), c.rule) << (c.value ? c.value : "missing");
                      for (const auto& [at, next] : c.next)
                          EXPECT_EQ(po_jump_auth_check(at.first, at.second), next)
                              << (c.value ? c.value : "missing") << " from " << at.first << " kind " << at.second;
                      for (const auto& m : c.moves)
                          EXPECT_EQ(po_status_move_allowed(m.from, m.to, m.kind), m.allowed)
                              << (c.value ? c.value : "missing") << " " << m.from << "->" << m.to << " kind "
                              << m.kind;
                  }).status,
                  0);
    }
    // Removes the key again so that the last value of the table above does not stay behind for
    // other tests.
    set_key("POJUMPAUTH", nullptr);
    // Only the first character is tested, so "30" passes here although po_jump_auth_load turns it
    // into rule 0. The two answers are meant to be read together.
    EXPECT_EQ(po_jump_auth_valid("30"), 1);
    EXPECT_EQ(po_jump_auth_valid("2"), 0);
    EXPECT_EQ(po_jump_auth_valid(""), 0);
    EXPECT_EQ(po_status_valid('5'), 1);
    EXPECT_EQ(po_status_valid('6'), 0);
    EXPECT_EQ(po_status_is_open('P'), 1);
    EXPECT_EQ(po_status_is_open('9'), 0);
}

// The table is emptied first so that NOBODY has no row. NOLIMIT and ZERO mark the difference
// between -1 and 0: a value of 0 is refused for the first, as 0 is above -1, and admitted for the
// second. CAPPED checks that the limit itself is still within, and one cent more is not.
TEST(RequisitionApproval, ValueLimits) {
    clear_table("po/pouser.m");
    put_user("NOLIMIT", -1);
    put_user("CAPPED", 500);
    put_user("ZERO", 0);
    const struct {
        const char* user;
        double value;
        int within;
        int no_limit;
    } cases[] = {
        {"NOLIMIT", 0, 0, -1},  {"NOLIMIT", 10, 0, -1}, {"CAPPED", 500, 1, 0}, {"CAPPED", 500.01, 0, 0},
        {"ZERO", 0, 1, 0},      {"NOBODY", 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(po_value_limit_check(c.user, c.value), c.within) << c.user << " " << c.value;
        EXPECT_EQ(po_user_no_limit(c.user), c.no_limit) << c.user;
    }
}

// Stores one row under each key layout. SUP1 is found only with its warehouse and SUP2 only
// without one, which shows that a lookup does not fall back from one layout to the other.
TEST(RequisitionLookups, SupplierInfoKeysWithOrWithoutTheWarehouse) {
    clear_table("po/posinf.m");
    posinf_row with{};
    std::snprintf(with.supplier_key, sizeof with.supplier_key, "%-8s%-2s%-20s", "SUP1", "01", "WIDGET");
    put_row("po/posinf.m", with);
    posinf_row without{};
    std::snprintf(without.supplier_key, sizeof without.supplier_key, "%-8s%-20s", "SUP2", "WIDGET");
    put_row("po/posinf.m", without);
    // Must hold a whole posinf.m row, since the read is asked for 153 bytes.
    char row[153];
    EXPECT_EQ(po_supplier_info_read("SUP1", "01", "WIDGET", row), 1);
    EXPECT_EQ(std::string(row, 8), "SUP1    ");
    // Two blanks count as no warehouse, so this asks for the short key and misses the row stored
    // with "01".
    EXPECT_EQ(po_supplier_info_read("SUP1", "  ", "WIDGET", nullptr), 0);
    EXPECT_EQ(po_supplier_info_read("SUP2", "  ", "WIDGET", nullptr), 1);
    EXPECT_EQ(po_supplier_info_read("SUP2", "", "WIDGET", nullptr), 1);
    EXPECT_EQ(po_supplier_info_read("SUP2", "01", "WIDGET", nullptr), 0);
}

TEST(RequisitionLookups, RequisitionsAndOrdersByKeyAndStatus) {
    clear_table("po/poreq.m");
    clear_table("po/pohead.m");
    struct {
        char bytes[595];
    } req{};
    // Byte 0 is the status that po_requisition_read compares.
    req.bytes[0] = '2';
    // The number sits at byte 9 in ten characters, padded with blanks as the lookup pads its key.
    // The size of 11 leaves room for the terminating zero.
    std::snprintf(req.bytes + 9, 11, "%-10.10s", "12");
    put_row("po/poreq.m", req);
    struct {
        char bytes[681];
    } order{};
    std::snprintf(order.bytes, 11, "%-10.10s", "000042");
    put_row("po/pohead.m", order);
    char row[595];
    EXPECT_EQ(po_requisition_read("12", -1, row), 1);
    EXPECT_EQ(row[0], '2');
    // With a null row the status is still checked, against the lookup's own scratch row.
    EXPECT_EQ(po_requisition_read("12", '2', nullptr), 1);
    EXPECT_EQ(po_requisition_read("12", '3', nullptr), 0);
    EXPECT_EQ(po_requisition_read("13", -1, nullptr), 0);
    EXPECT_EQ(po_order_read("000042", nullptr), 1);
    EXPECT_EQ(po_order_read("000043", nullptr), 0);
    // A kept handle survives a reset: the next read opens the table again.
    EXPECT_EQ(po_service_read("NOSUCH", nullptr), 0);
    po_validation_reset();
    EXPECT_EQ(po_service_read("NOSUCH", nullptr), 0);
}

}  // namespace
