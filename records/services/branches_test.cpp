// Branch restrictions on a temporary company: the answers for users with
// some, all or no branches, documents and stock records.
#include "records/services/branches.h"

#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/services/services_test_support.h"

namespace {

// Lays out a warehouse row as branch_of_wh reads it: the branch in bytes 0 and 1, the warehouse in
// bytes 3 and 4, and NULs in between and at the end.
std::string wh_branch(const char* branch, const char* wh) {
    std::string r(6, '\0');
    std::memcpy(r.data(), branch, 2);
    std::memcpy(r.data() + 3, wh, 2);
    return r;
}

// The 10 key characters and a NUL make 11 bytes, so north with N1 is stored as "north   N1" and
// matches the key that user_row builds.
std::string user_branch(const char* user, const std::string& branch) {
    char buf[16] = {};
    std::snprintf(buf, sizeof buf, "%-8.8s%-2.2s", user, branch.c_str());
    return std::string(buf, 11);
}

// Builds a sales line with just the parts that branch_doc_allowed looks at: the order number in
// the first 10 bytes, the type at 16 and the warehouse at 18. The 4 characters of seq follow the
// order number and keep the lines of one order apart and in sequence.
std::string order_line(const char* order, const char* seq, char type, const char* wh) {
    std::string r(899, '\0');
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-4.4s", order, seq);
    std::memcpy(r.data(), key, 14);
    r[16] = type;
    std::memcpy(r.data() + 18, wh, 2);
    return r;
}

class Branches : public ServicesTest {
protected:
    // The answers below rest on these rows: N1 has warehouses 01 and 02, S1 has 03, and 09 has no
    // branch. north has N1 only, boss has all branches, and nobody has no row.
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        const std::string all(2, HighChar());
        put_rows("c1", "st/stkwbr.m", {wh_branch("N1", "01"), wh_branch("N1", "02"), wh_branch("S1", "03")});
        put_rows("c1", "st/stkubr.m", {user_branch("north", "N1"), user_branch("boss", all)});
    }
};

TEST_F(Branches, WarehousesByUser) {
    struct {
        const char* user;
        const char* wh;
        int allowed;
    } cases[] = {
        {"north", "01", 1}, {"north", "02", 1}, {"north", "03", 0},
        {"north", "09", 0},  // no branch row: refused
        {"boss", "03", 1},  {"boss", "09", 1},  // all branches: even without a branch
        {"nobody", "01", 0},
    };
    for (const auto& c : cases) {
        const child_run run = in_process([&] {
            setenv("VESTRA_USER", c.user, 1);
            open_company("c1");
            note("allowed", branch_wh_allowed(c.wh));
            // The three entries are added up, so one that differed from branch_wh_allowed would
            // give a sum other than 0 or 3.
            note("ok", branch_wh_ok(c.wh) + branch_whcopy_ok(c.wh) + branch_serial_ok(c.wh));
        });
        EXPECT_EQ(child_value(run.out, "allowed"), std::to_string(c.allowed)) << c.user << " " << c.wh;
        EXPECT_EQ(child_value(run.out, "ok"), std::to_string(3 * c.allowed)) << c.user << " " << c.wh;
    }
}

TEST_F(Branches, BranchTextModesAndSwitch) {
    const child_run run = in_process([] {
        setenv("VESTRA_USER", "north", 1);
        open_company("c1");
        note("b01", branch_of_wh("01"));
        note("b09", std::string("[") + branch_of_wh("09") + "]");
        note("mode_north", branch_user_mode("north"));
        note("mode_boss", branch_user_mode("boss"));
        note("mode_none", branch_user_mode("nobody"));
        note("has_n1", branch_user_has("N1"));
        note("has_s1", branch_user_has("S1"));
        // The value 2 only asks, so this shows that the switch starts at 0 and the second question
        // shows that it was set to 1.
        note("flag0", branch_restrict_flag(2));
        branch_restrict_flag(1);
        note("flag1", branch_restrict_flag(2));
        char line[200] = {};
        std::memcpy(line + 68, "01", 2);
        // Offset 72 still holds NULs, which count as blank, so only warehouse 01 is checked.
        note("line_blank_to", branch_line_allowed(line));
        std::memcpy(line + 72, "03", 2);
        note("line_refused_to", branch_line_allowed(line));
        char col[8] = {};
        // The column shows S1 although north does not have that branch: the column routines do not
        // restrict anything.
        note("col_result", branch_col_to(col, sizeof col, line));
        note("col", col);
        char card[200] = {};
        std::memcpy(card + 138, "02", 2);
        note("card", branch_card_ok(card));
    });
    EXPECT_EQ(child_value(run.out, "b01"), "N1");
    EXPECT_EQ(child_value(run.out, "b09"), "[  ]");
    EXPECT_EQ(child_value(run.out, "mode_north"), "1");
    EXPECT_EQ(child_value(run.out, "mode_boss"), "2");
    EXPECT_EQ(child_value(run.out, "mode_none"), "0");
    EXPECT_EQ(child_value(run.out, "has_n1"), "1");
    EXPECT_EQ(child_value(run.out, "has_s1"), "0");
    EXPECT_EQ(child_value(run.out, "flag0"), "0");
    EXPECT_EQ(child_value(run.out, "flag1"), "1");
    EXPECT_EQ(child_value(run.out, "line_blank_to"), "1");
    EXPECT_EQ(child_value(run.out, "line_refused_to"), "0");
    EXPECT_EQ(child_value(run.out, "col_result"), "-1");
    EXPECT_EQ(child_value(run.out, "col"), "S1");
    EXPECT_EQ(child_value(run.out, "card"), "1");
}

TEST_F(Branches, UserWithoutBranchesIsSentOut) {
    // The ENTER passed after the function answers the pop-up. There is only one, since the second
    // check finds a branch for north.
    const child_run run = in_process(
        [] {
            setenv("VESTRA_USER", "nobody", 1);
            open_company("c1");
            // Set to 0 first, so that the 1 noted afterwards comes from the call.
            fnkey = 0;
            note("check", branch_check_user());
            note("fnkey", fnkey);
            // The user is changed while the company stays open, and the next check already answers
            // for north, so the name is not kept from the first call.
            setenv("VESTRA_USER", "north", 1);
            note("north", branch_check_user());
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "check"), "0");
    EXPECT_EQ(child_value(run.out, "fnkey"), "1");
    EXPECT_EQ(child_value(run.out, "north"), "1");
    // The name appears in the pop-up without padding blanks.
    EXPECT_NE(run.transcript.find("POPUP no_branches (\"nobody\")"), std::string::npos) << run.transcript;
}

TEST_F(Branches, DocumentsSkipChargeAndServiceLines) {
    // Warehouse 03 is refused to north, so the line type decides. A1 has it on a 'C' line, which
    // is skipped; A2 has it on a 'P' line, which refuses the order; A3 has only an 'S' line, so
    // nothing is left to refuse.
    put_rows("c1", "op/opdet.m",
             {order_line("A1", "0001", 'P', "01"), order_line("A1", "0002", 'C', "03"),
              order_line("A2", "0001", 'P', "01"), order_line("A2", "0002", 'P', "03"),
              order_line("A3", "0001", 'S', "03")});
    const child_run run = in_process([] {
        setenv("VESTRA_USER", "north", 1);
        open_company("c1");
        // A value that the table reads would not leave by themselves, so finding it again shows
        // that errcode was put back.
        errcode = -77;
        note("a1", branch_doc_allowed("A1", "OP"));
        note("errcode", errcode);
        note("a2", branch_doc_allowed("A2", "OP"));
        note("a3", branch_doc_allowed("A3", "OP"));
        note("none", branch_doc_allowed("ZZ", "OP"));
        // A2 is refused as a sales order, but with XX no table is opened and the answer is -1.
        note("other", branch_doc_allowed("A2", "XX"));
    });
    EXPECT_EQ(child_value(run.out, "a1"), "-1");
    EXPECT_EQ(child_value(run.out, "errcode"), "-77");
    EXPECT_EQ(child_value(run.out, "a2"), "0");
    EXPECT_EQ(child_value(run.out, "a3"), "-1");
    EXPECT_EQ(child_value(run.out, "none"), "-1");
    EXPECT_EQ(child_value(run.out, "other"), "-1");
}

TEST_F(Branches, StockSupplyWarehouses) {
    std::string ok(1734, '\0'), alt(1734, '\0'), sup(1734, '\0');
    // Writes the 22 key bytes, warehouse 01 and the product padded to 20. branch_stock_supply_ok
    // pads its argument in the same way, so the short text "01P1" finds the record.
    const auto key = [](std::string& r, const char* product) {
        char k[32] = {};
        std::snprintf(k, sizeof k, "01%-20.20s", product);
        std::memcpy(r.data(), k, 22);
    };
    key(ok, "P1");
    std::memcpy(ok.data() + 58, "02", 2);
    key(alt, "P2");
    // The supplying warehouse is allowed here, so the check goes on to the alternatives. The first
    // two are NULs and count as blank, and the third, at 92 + 48 = 140, is refused.
    std::memcpy(alt.data() + 58, "01", 2);
    std::memcpy(alt.data() + 92 + 2 * 24, "03", 2);  // third alternative
    key(sup, "P3");
    std::memcpy(sup.data() + 58, "03", 2);
    put_rows("c1", "st/stock.m", {ok, alt, sup});
    const child_run run = in_process(
        [] {
            setenv("VESTRA_USER", "north", 1);
            open_company("c1");
            note("ok", branch_stock_supply_ok("01P1", 1));
            note("alt", branch_stock_supply_ok("01P2", 1));
            // Refused as well, but with show 0 there is no pop-up. This is why a single ENTER is
            // enough and why restricted_sup must not appear in the transcript.
            note("sup", branch_stock_supply_ok("01P3", 0));
            note("missing", branch_stock_supply_ok("01P9", 1));
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "ok"), "-1");
    EXPECT_EQ(child_value(run.out, "alt"), "0");
    EXPECT_EQ(child_value(run.out, "sup"), "0");
    EXPECT_EQ(child_value(run.out, "missing"), "-1");
    // The pop-up names S1, the branch of the refused warehouse 03, and not the warehouse itself.
    EXPECT_NE(run.transcript.find("POPUP restricted_alt (\"S1\")"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("restricted_sup"), std::string::npos) << run.transcript;
}

}  // namespace
