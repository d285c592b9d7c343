// Coverage groups and the coverage of contracts, on a temporary company
// with contract billing installed: the checks of a group's header, its
// deletion while a contract takes it on, a taken code on saving, attaching
// groups to a contract, making a shared group private (whole, or not at
// all when a write fails) and detaching a group with its live sections.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/contracts/billing/contract_coverage.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/coverage_group_entry.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "common/screens/testing/idle_check_scope.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/form_defs.h"
#include "platform/print/runlog.h"
#include "records/access/change_faults.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

std::string contract(const char* number, const char* currency = "") {
    char key[16];
    std::snprintf(key, sizeof key, "%-15.15s", number);
    std::string r = row_of(433, key);
    put_day(r, 106, 100);
    put_text(r, 404, currency);
    return r;
}
std::string group(const char* owner, const char* code, const char* currency = "", int32_t from = 100) {
    std::string r = row_of(108, RBKey15_10(owner, code));
    put_text(r, 26, "Full cover");
    put_day(r, 67, from);
    put_text(r, 83, currency);
    return r;
}
std::string link(const char* contract_number, const char* code, const char* owner) {
    std::string r = row_of(71, RBKey15_10(contract_number, code));
    char padded[16];
    std::snprintf(padded, sizeof padded, "%-15.15s", owner);
    put_text(r, 26, padded);
    put_day(r, 42, 100);
    return r;
}
std::string charge(const char* owner, const char* code) {
    std::string r = row_of(310, RBKey15_10_10(owner, code, "CH"));
    put_text(r, 36, "Monthly fee");
    r[85] = 'D';
    return r;
}
std::string price_cat(const char* owner, const char* code) {
    return row_of(125, RBKey15_10x3Seq(owner, code, "CH", "GOLD", 100));
}
std::string band(const char* owner, const char* code) {
    return row_of(79, RBKey15_10x3SeqNum(owner, code, "CH", "GOLD", 100, "1"));
}
std::string activity(const char* owner, const char* code) { return row_of(106, RBKey15_10_20(owner, code, "VISIT")); }
std::string allowed(const char* owner, const char* code) { return row_of(77, RBKey15_10_10(owner, code, "GOLD")); }
std::string user_row(const char* user) { return row_of(33, RBKey15_8("K1", user)); }
std::string section(const char* user, const char* code) { return row_of(118, RBKey15_8_10("K1", user, code)); }

std::string read_log() {
    std::ifstream in(runlog_path());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

rb_maint_context contract_context(const std::string& header, const char* code) {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.contract, sizeof c.contract, "K1");
    std::snprintf(c.coverage_group, sizeof c.coverage_group, "%s", code);
    std::memcpy(c.contract_row, header.data(), header.size());
    return c;
}

bool on_file(int file, const std::string& key, int length) {
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) != 0;
}
std::string link_owner(const char* code) {
    std::string row(72, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", RBKey15_10("K1", code));
    if (!FileRead(RB_CONTRACT_COVERAGE, 1, 'D', 1, k, 0, row.data(), 0)) return "<none>";
    return "[" + std::string(rtrim(field_text(row.data() + 26, 15))) + "]";
}

// The rows of the group's tree under owner, as one text.
std::string tree_of(const char* owner, const char* code) {
    std::string out;
    out += on_file(RB_COVERAGE_GROUP, RBKey15_10(owner, code), 108) ? "G" : "-";
    out += on_file(RB_CHARGE, RBKey15_10_10(owner, code, "CH"), 310) ? "C" : "-";
    out += on_file(RB_PRICE_CAT, RBKey15_10x3Seq(owner, code, "CH", "GOLD", 100), 125) ? "P" : "-";
    out += on_file(RB_PRICE_BAND, RBKey15_10x3SeqNum(owner, code, "CH", "GOLD", 100, "1"), 79) ? "B" : "-";
    out += on_file(RB_ACTIVITY, RBKey15_10_20(owner, code, "VISIT"), 106) ? "A" : "-";
    out += on_file(RB_ALLOWED_PRICE_CAT, RBKey15_10_10(owner, code, "GOLD"), 77) ? "L" : "-";
    return out;
}

class ContractCoverage : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
    }
    void put_tree(const char* owner, const char* code) {
        put_rows("c1", "rb/rbcharg.m", {charge(owner, code)});
        put_rows("c1", "rb/rbprcat.m", {price_cat(owner, code)});
        put_rows("c1", "rb/rbprban.m", {band(owner, code)});
        put_rows("c1", "rb/rbact.m", {activity(owner, code)});
        put_rows("c1", "rb/rballpc.m", {allowed(owner, code)});
    }
};

// A new private group takes no availability dates; a group of another
// currency than its contract's is refused.
TEST_F(ContractCoverage, TheHeaderOfAGroupIsChecked) {
    struct check {
        const char* name;
        const char* contract_currency;
        const char* owner;
        int32_t available_from;
        int field;
        const char* message;
    };
    const std::vector<check> cases = {
        {"private group with availability", "", "K1", 150, RB_CG_AVAILABLE_FROM, "available_redundant"},
        {"private group without", "", "K1", 0, -1, ""},
        {"shared group in another currency", "EUR", "", 0, RB_CG_CURRENCY, "diff_contract_curr"},
    };
    for (const auto& k : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = contract_context(contract("K1", k.contract_currency), "G1");
                std::snprintf(c.coverage_contract, sizeof c.coverage_contract, "%s", k.owner);
                std::string row = group(k.owner, "G1");
                put_day(row, 75, k.available_from);
                note("field", RBValidateCoverageGroup(1, &c, row.data(), *k.owner ? "" : "S", nullptr, ""));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(child_value(run.out, "field"), std::to_string(k.field)) << k.name << run.transcript;
        if (*k.message) {
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.message), std::string::npos) << k.name;
        }
    }
}

// A shared group that a contract takes on is not deleted, and the refusal
// names the contract; a used group shows its start without taking input.
TEST_F(ContractCoverage, ASharedGroupInUseIsKept) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1")});
    put_rows("c1", "rb/rbcontc.m", {link("K7", "G1", "")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            note("deleted", RBDeleteCoverageGroupAsk(&c));
            RBEnterCoverageGroup("", &c);
            note("group", on_file(RB_COVERAGE_GROUP, RBKey15_10("", "G1"), 108) ? "kept" : "gone");
        },
        "F9\nENTER\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "deleted"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_attached (\"K7\")"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "group"), "kept");
    EXPECT_EQ(run.transcript.find("READ enter_coverage_group.effective_from"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("READ enter_coverage_group.short_description"), std::string::npos)
        << run.transcript;
}

// A new group whose code turns out taken on saving asks for another one;
// giving up there saves nothing.
TEST_F(ContractCoverage, ATakenCodeAsksForAnotherAndF1SavesNothing) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "NEWG");
            FileFailChange(RB_COVERAGE_GROUP, 1, DUPLICATE);
            RBEnterCoverageGroup("", &c);
            note("group", on_file(RB_COVERAGE_GROUP, RBKey15_10("", "NEWG"), 108) ? "saved" : "none");
            note("stop", c.stop);
        },
        "F9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("FORM another_cov_group"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "group"), "none");
    EXPECT_EQ(child_value(run.out, "stop"), "1");
}

// An unknown code leads into the entry of a new group; a shared group in
// another currency is refused and a group of the contract's own offered;
// a contract without currency takes any group.
TEST_F(ContractCoverage, AttachingGroupsToAContract) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "USD1", "USD")});
    const child_run unknown = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "");
            RBEnterContractCoverageKey(&c);
        },
        "=NEWG\nF9\nF1\nF1\n");
    ASSERT_EQ(unknown.status, 0) << unknown.transcript;
    EXPECT_NE(unknown.transcript.find("FORM enter_cg_mix"), std::string::npos) << unknown.transcript;
    const child_run other = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1", "EUR"), "");
            RBEnterContractCoverageKey(&c);
        },
        "=USD1\nF9\nENTER\nF1\nF1\n");
    ASSERT_EQ(other.status, 0) << other.transcript;
    EXPECT_NE(other.transcript.find("POPUP covgp_diff_currency (\"USD\", \"EUR\")"), std::string::npos)
        << other.transcript;
    EXPECT_NE(other.transcript.find("F9 Create a group of the contract's own"), std::string::npos) << other.transcript;
    const child_run any = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "USD1");
            note("accepted", RBCheckContractCoverageKey(&c));
        });
    ASSERT_EQ(any.status, 0) << any.transcript;
    EXPECT_EQ(child_value(any.out, "accepted"), "1");
}

// Making a shared group private copies the whole tree to the contract,
// leaves the shared group as it was and points the link at the copy.
TEST_F(ContractCoverage, MakingAGroupPrivateCopiesItWhole) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1")});
    put_tree("", "G1");
    put_rows("c1", "rb/rbcontc.m", {link("K1", "G1", "")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "G1");
            note("made", RBMakeCoverageGroupPrivate("", &c, 0) ? 1 : 0);
            note("private", tree_of("K1", "G1"));
            note("shared", tree_of("", "G1"));
            note("owner", link_owner("G1"));
        },
        "F1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "made"), "1");
    EXPECT_EQ(child_value(run.out, "private"), "GCPBAL");
    EXPECT_EQ(child_value(run.out, "shared"), "GCPBAL");
    EXPECT_EQ(child_value(run.out, "owner"), "[K1]");
}

// A write that fails while the link is pointed at the copy leaves neither
// the copy nor a changed link.
TEST_F(ContractCoverage, AFailedWriteMakesNothingPrivate) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1")});
    put_tree("", "G1");
    put_rows("c1", "rb/rbcontc.m", {link("K1", "G1", "")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "G1");
            FileFailChange(RB_CONTRACT_COVERAGE, 1, -1);
            note("made", RBMakeCoverageGroupPrivate("", &c, 0) ? 1 : 0);
            note("private", tree_of("K1", "G1"));
            note("owner", link_owner("G1"));
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "made"), "0");
    EXPECT_EQ(child_value(run.out, "private"), "------");
    EXPECT_EQ(child_value(run.out, "owner"), "[]");
    EXPECT_NE(run.transcript.find("POPUP rb_write_failed (\"rbcontc.m\""), std::string::npos) << run.transcript;
}

// Detaching a private group erases every user's live section of it, the
// link and the group with its tree; covered equipment of any user blocks
// it.
TEST_F(ContractCoverage, DetachingAGroupTakesItsSectionsAndPrivateGroup) {
    put_rows("c1", "rb/rbcovgp.m", {group("K1", "G1"), group("K1", "G2")});
    put_tree("K1", "G1");
    put_rows("c1", "rb/rbcontc.m", {link("K1", "G1", "K1"), link("K1", "G2", "K1")});
    put_rows("c1", "rb/rbcontu.m", {user_row("U1"), user_row("U2")});
    put_rows("c1", "rb/rbconts.m", {section("U1", "G1"), section("U2", "G1"), section("U2", "G2")});
    put_rows("c1", "rb/rbcoveq.m", {row_of(241, "K1             U2      G2        SYS1                ")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "G2");
            std::snprintf(c.coverage_contract, sizeof c.coverage_contract, "K1");
            note("g2", RBDeleteContractCoverage("", &c));
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            note("g1", RBDeleteContractCoverage("", &c));
            note("sections", std::string(on_file(RB_SECTION, RBKey15_8_10("K1", "U1", "G1"), 118) ? "U1" : "-") +
                                 (on_file(RB_SECTION, RBKey15_8_10("K1", "U2", "G1"), 118) ? "U2" : "-") +
                                 (on_file(RB_SECTION, RBKey15_8_10("K1", "U2", "G2"), 118) ? "U2/G2" : "-"));
            note("g1_link", link_owner("G1"));
            note("g1_tree", tree_of("K1", "G1"));
            note("g2_tree", tree_of("K1", "G2"));
        },
        "F9\nENTER\nF9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "g2"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_covered_equipment"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "g1"), "1");
    EXPECT_EQ(child_value(run.out, "sections"), "--U2/G2");
    EXPECT_EQ(child_value(run.out, "g1_link"), "<none>");
    EXPECT_EQ(child_value(run.out, "g1_tree"), "------");
    EXPECT_EQ(child_value(run.out, "g2_tree"), "G-----");
}

// The link of a shared group on which charges were raised keeps its
// start: the field is shown, not entered.
TEST_F(ContractCoverage, ALinkWithChargesKeepsItsStart) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1")});
    put_rows("c1", "rb/rbcontc.m", {link("K1", "G1", "")});
    char key[80];
    std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%-10.10s%5s", "K1", "U1", "G1", "CH",
                  "", "", "", "1");
    put_rows("c1", "rb/rbacchg.m", {row_of(369, key)});
    put_rows("c1", "rb/rbcontu.m", {user_row("U1")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "G1");
            RBEnterContractCoverage("", &c);
        },
        "F1\n");
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(run.transcript.find("READ enter_contract_cg.effective_from"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("READ enter_contract_cg.effective_to"), std::string::npos) << run.transcript;
}

// A shared group that no contract takes on goes with its whole tree and
// leaves a line on the system log; an erase that fails half way keeps
// every row.
TEST_F(ContractCoverage, DeletingAGroupTakesItsTreeOrNothing) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1"), group("", "G2")});
    put_tree("", "G1");
    put_tree("", "G2");
    // The failure is told with the writes around it ended: the clerk who
    // reads it keeps no other clerk of the company from writing.
    const std::string check = common_test::idle_check_file("rb-idle");
    child_run run;
    {
        const common_test::idle_check_scope listed(check);
        run = in_process(
            [] {
                open_company("c1");
                rb_maint_context c;
                RBClearMaintContext(&c);
                std::snprintf(c.coverage_group, sizeof c.coverage_group, "G2");
                FileFailChange(RB_ACTIVITY, 1, -1);
                note("failed", RBDeleteCoverageGroupAsk(&c));
                note("g2", tree_of("", "G2"));
                std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
                note("deleted", RBDeleteCoverageGroupAsk(&c));
                note("g1", tree_of("", "G1"));
                note("log", count_lines(read_log(), "Coverage group deleted"));
            },
            "F9\nENTER\nENTER\nF9\nENTER\n");
    }
    std::stringstream waits;
    waits << std::ifstream(check).rdbuf();
    EXPECT_EQ(waits.str(), "") << "told with a write open";
    std::remove(check.c_str());
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "failed"), "0");
    EXPECT_EQ(child_value(run.out, "g2"), "GCPBAL");
    EXPECT_NE(run.transcript.find("POPUP rb_delete_failed (\"rbact.m\""), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "deleted"), "1");
    EXPECT_EQ(child_value(run.out, "g1"), "------");
    EXPECT_EQ(child_value(run.out, "log"), "1");
}

// A new link of a shared group starts with the group's effective dates,
// not its availability.
TEST_F(ContractCoverage, ANewLinkTakesTheGroupsEffectiveDates) {
    // Dates of this century, which the screen shows and reads back as
    // they are.
    const int32_t from = static_cast<int32_t>(daynum(2024, 1, 1)), to = static_cast<int32_t>(daynum(2024, 12, 31));
    std::string shared = group("", "G1", "", from);
    put_day(shared, 71, to);
    put_day(shared, 75, from + 30);
    put_day(shared, 79, from + 60);
    put_rows("c1", "rb/rbcovgp.m", {shared});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "G1");
            RBEnterContractCoverage("", &c);
            std::string row(72, '\0');
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", RBKey15_10("K1", "G1"));
            if (FileRead(RB_CONTRACT_COVERAGE, 1, 'D', 1, k, 0, row.data(), 0)) {
                int32_t from = 0, to = 0;
                std::memcpy(&from, row.data() + 42, 4);
                std::memcpy(&to, row.data() + 46, 4);
                note("dates", std::to_string(from) + "-" + std::to_string(to));
            }
            note("owner", link_owner("G1"));
        },
        "F9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "dates"), std::to_string(from) + "-" + std::to_string(to)) << run.transcript;
    EXPECT_EQ(child_value(run.out, "owner"), "[]");
}

// The lists of a group: the charges come first, F9 on a charge opens its
// screen, F2 goes to the activities and F8 back; F1 ends.
TEST_F(ContractCoverage, TheActionLoopMovesBetweenTheLists) {
    put_rows("c1", "rb/rbcovgp.m", {group("", "G1")});
    put_tree("", "G1");
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            note("result", RBCoverageGroupActions(&c, "explode_charges3"));
        },
        "F9\nF1\nF2\nF8\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "result"), "1");
    const size_t charges = run.transcript.find("FORM explode_charges3 (");
    const size_t charge = run.transcript.find("FORM enter_charge (");
    const size_t activities = run.transcript.find("FORM explode_activities (");
    ASSERT_NE(charges, std::string::npos) << run.transcript;
    ASSERT_NE(charge, std::string::npos) << run.transcript;
    ASSERT_NE(activities, std::string::npos) << run.transcript;
    EXPECT_LT(charges, charge);
    EXPECT_LT(charge, activities);
    EXPECT_NE(run.transcript.find("F2 Activities", activities), std::string::npos) << run.transcript;
}

}  // namespace

// The values a form block of the transcript shows, from its last "FORM
// name" line before the READ of field asked.
std::vector<std::pair<std::string, std::string>> shown_before(const std::string& transcript, const std::string& form,
                                                              const std::string& asked) {
    const size_t read = transcript.find("READ " + form + "." + asked);
    const size_t block = read == std::string::npos ? read : transcript.rfind("FORM " + form + " ", read);
    std::vector<std::pair<std::string, std::string>> values;
    if (block == std::string::npos) return values;
    std::istringstream lines(transcript.substr(block, read - block));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        const size_t eq = line.find(" = \"");
        if (line.rfind("  ", 0) != 0 || eq == std::string::npos) break;
        values.emplace_back(line.substr(2, eq - 2), line.substr(eq + 4, line.size() - eq - 5));
    }
    return values;
}

// What else the screen draws over the columns of field asked: the labels
// and the shown fields of its line, each as wide as its slot or its text.
std::vector<std::string> drawn_over(const form_def& form, const std::string& asked,
                                    const std::vector<std::pair<std::string, std::string>>& shown) {
    const form_field_def& field = form.fields[static_cast<size_t>(form.find(asked))];
    const int from = field.col, to = field.col + field.width;
    std::vector<std::string> over;
    auto check = [&](const std::string& what, int row, int col, int width) {
        if (row == field.row && col < to && col + width > from) over.push_back(what);
    };
    for (const form_text_def& t : form.texts) check(t.text, t.row, t.col, static_cast<int>(t.text.size()));
    for (const auto& [name, value] : shown) {
        if (name == asked || value.empty()) continue;
        const form_field_def& d = form.fields[static_cast<size_t>(form.find(name))];
        check(name + " \"" + value + "\"", d.row, d.col, std::max(d.width, static_cast<int>(value.size())));
    }
    return over;
}

// A new group in a contract asks private or shared in a place of its own:
// neither the contract's number nor the prompt lies over it, so the clerk
// sees what is typed there, puts a refused text right and goes on.
TEST_F(ContractCoverage, ANewGroupAsksPrivateOrSharedWhereTheClerkSeesIt) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1"), "");
            RBEnterContractCoverageKey(&c);
        },
        "=NEWG\nF9\nTAB\n=X\nF9\nENTER\n=S\nF9\nF1\nF1\nF1\n");
    const auto shown = shown_before(run.transcript, "enter_cg_mix", "private_shared");
    ASSERT_FALSE(shown.empty()) << run.transcript;
    const form_def* form = form_find("rb", "system", "enter_cg_mix");
    ASSERT_NE(form, nullptr);
    const std::vector<std::string> over = drawn_over(*form, "private_shared", shown);
    EXPECT_TRUE(over.empty()) << over.front();
    EXPECT_NE(std::find(shown.begin(), shown.end(), std::pair<std::string, std::string>("contract_number", "K1")),
              shown.end());
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_char"), 1) << run.transcript;
    const size_t accepted = run.transcript.find("  TYPE \"S\"\n  KEY F9");
    ASSERT_NE(accepted, std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("READ enter_cg_mix.private_shared", accepted), std::string::npos) << run.transcript;
}
