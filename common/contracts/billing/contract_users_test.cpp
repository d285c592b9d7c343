// The authorised users and live sections of a contract, on a temporary
// company with contract billing installed: entering users one after
// another, their bill-to with its currency and the clerk's authority, the
// dates of a section against the contract and what was charged, and the
// refusals of deletion.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/contract_trees.h"
#include "common/contracts/billing/contract_users.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// The key is cut or blank-padded to exactly 8 characters, so C1 is filed as C1 and six blanks. The
// currency goes in at byte 234; an empty one leaves the customer without a currency of its own.
std::string customer(const char* code, const char* currency) {
    char key[10];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    std::string r = row_of(1302, key);
    put_text(r, 20, "Customer");
    put_text(r, 234, currency);
    return r;
}
// Start and end day sit next to each other at bytes 106 and 110, four bytes each. An end of 0
// stands for an open-ended contract.
std::string contract(const char* number, int32_t from, int32_t to, const char* currency = "") {
    char key[16];
    std::snprintf(key, sizeof key, "%-15.15s", number);
    std::string r = row_of(433, key);
    put_day(r, 106, from);
    put_day(r, 110, to);
    put_text(r, 404, currency);
    return r;
}
std::string user_row(const char* user) { return row_of(33, RBKey15_8("K1", user)); }
// The key is contract, user and group in 15, 8 and 10 characters. Both dates may be 0, which
// leaves them blank.
std::string section(const char* user, const char* group, int32_t start, int32_t end) {
    std::string r = row_of(118, RBKey15_8_10("K1", user, group));
    put_day(r, 43, start);
    put_day(r, 47, end);
    return r;
}
// An actual charge of the user and group up to the day; reversed when
// reversed_on is set.
std::string actual(const char* user, const char* group, const char* number, int32_t to, int32_t reversed_on = 0) {
    // The key takes 15 + 8 + 5 x 10 + 5 = 78 characters and its terminator, so it fits the 80
    // bytes. The number is right-aligned in its five places, "1" becoming four blanks and 1; a
    // longer one would not be cut by its own format and would widen the key.
    char key[80];
    std::snprintf(key, sizeof key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%-10.10s%5s", "K1", user, group,
                  "CH", "", "", "", number);
    std::string r = row_of(369, key);
    put_day(r, 196, to);
    put_day(r, 315, reversed_on);
    return r;
}

// A cleared context for contract K1, the number the row builders above also use. The header is
// copied in full, so it must not be longer than contract_row. User and coverage group stay unset;
// a test that needs them fills them in afterwards.
rb_maint_context contract_context(const std::string& header) {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.contract, sizeof c.contract, "K1");
    std::memcpy(c.contract_row, header.data(), header.size());
    return c;
}

// Reads one row back by its exact key and returns an empty string when it is not found. A found
// row is length + 1 bytes long even if its contents are blank, so empty() tells a missing row from
// a blank one. FileRead is given no buffer size, so length must be the full row length of the
// file.
std::string stored(int file, const std::string& key, int length) {
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}

// Gives the tests a company c1 with base currency GBP and five customers: EU1 and US1 carry a
// currency, while C1, C2 and C3 have a blank one.
class ContractUsers : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        set_key("c1", "BASECURR", "GBP");
        put_rows("c1", "sl/slcust.m",
                 {customer("C1", ""), customer("C2", ""), customer("EU1", "EUR"), customer("US1", "USD"),
                  customer("C3", "")});
    }
};

// Each accepted code runs the user screen and the prompt comes back empty
// for the next; F1 ends. A blank bill-to is kept blank.
TEST_F(ContractUsers, UsersAreEnteredOneAfterAnother) {
    const std::string header = contract("K1", 100, 0);
    put_rows("c1", "rb/rbconth.m", {header});
    const child_run run = in_process(
        [&] {
            open_company("c1");
            rb_maint_context c = contract_context(header);
            int rounds = 0;
            // The round that ends on F1 is counted too, so two users make 3 rounds. The limit of 5
            // keeps a prompt that goes on returning 4 from looping for ever.
            do {
                RBEnterUserKey(&c);
                ++rounds;
            } while (gotkey == 4 && rounds < 5);
            note("rounds", rounds);
            note("c1", stored(RB_AUTH_USER, RBKey15_8("K1", "C1"), 33).empty() ? "missing" : "stored");
            note("c2", stored(RB_AUTH_USER, RBKey15_8("K1", "C2"), 33).empty() ? "missing" : "stored");
            const std::string r = stored(RB_AUTH_USER, RBKey15_8("K1", "C1"), 33);
            // The bill-to is the 8 characters from byte 24. The brackets make a blank one show up
            // as [] in the result.
            note("bill_to", "[" + std::string(rtrim(field_text(r.data() + 24, 8))) + "]");
        },
        "=C1\nF9\nF9\nF9\n=C2\nF9\nF9\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "rounds"), "3");
    EXPECT_EQ(child_value(run.out, "c1"), "stored");
    EXPECT_EQ(child_value(run.out, "c2"), "stored");
    EXPECT_EQ(child_value(run.out, "bill_to"), "[]");
    // Three prompts with an empty default prove that the code just entered is not offered again
    // for the next user.
    EXPECT_EQ(count_lines(run.transcript, "READ enter_user.customer = \"\""), 3) << run.transcript;
}

// A bill-to in another currency than the user's is refused; a customer
// the clerk may not use is refused whatever its currency.
TEST_F(ContractUsers, ABillToMustBeInTheUsersCurrencyAndAllowed) {
    // DA0555 switches on the check of the clerk's authority, and the slcustz row is what bars C3.
    // C2 has the same blank currency but no such row, and is accepted.
    set_projects("c1", {"DA0555"});
    put_rows("c1", "sl/slcustz.m", {row_of(10, "C3      ")});
    struct check {
        const char* bill_to;
        const char* currency;
        int accepted;
        const char* message;
    };
    // US1 bills in USD and fails against EUR. C2 has no currency and passes for GBP, the company's
    // base currency. C3 would pass on currency as C2 does, so its refusal comes from the authority
    // check alone. NOPE is not on file; an empty message means that the popup is not checked.
    const std::vector<check> cases = {
        {"US1", "EUR", 0, "bill_to_diff_curr"},
        {"EU1", "EUR", 1, ""},
        {"C2", "GBP", 1, ""},
        {"C3", "GBP", 0, "not_auth_cust"},
        {"NOPE", "GBP", 0, ""},
    };
    for (const auto& k : cases) {
        // A run of its own for each case keeps its transcript apart, so a popup found there
        // belongs to this case and not to an earlier one.
        const child_run run = in_process(
            [&] {
                open_company("c1");
                note("accepted", RBCheckBillTo(k.bill_to, k.currency));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(child_value(run.out, "accepted"), std::to_string(k.accepted)) << k.bill_to << run.transcript;
        if (*k.message) {
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.message), std::string::npos) << run.transcript;
        }
    }
    // The same on the screen: the user C1's bill-to C3 is refused and the
    // blank one that follows accepted.
    put_rows("c1", "rb/rbconth.m", {contract("K1", 100, 0)});
    const child_run screen = in_process(
        [&] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1", 100, 0));
            // Setting the user here skips the prompt for the code and goes straight to the screen.
            std::snprintf(c.user, sizeof c.user, "C1");
            RBEnterUser("", &c);
            const std::string r = stored(RB_AUTH_USER, RBKey15_8("K1", "C1"), 33);
            note("bill_to", r.empty() ? "<none>" : "[" + std::string(rtrim(field_text(r.data() + 24, 8))) + "]");
        },
        "=C3\nF9\nENTER\n=\nF9\nF9\n");
    ASSERT_EQ(screen.status, 0) << screen.transcript;
    EXPECT_NE(screen.transcript.find("POPUP not_auth_cust"), std::string::npos) << screen.transcript;
    EXPECT_EQ(child_value(screen.out, "bill_to"), "[]") << screen.transcript;
}

// A section's dates against the contract (100 to 300, or open-ended) and
// against the latest date charged (250).
TEST_F(ContractUsers, ASectionRunsWithinItsContract) {
    // The stored section and the charge share user C1 and group G1, so the charge counts against
    // the section under test. The dates being checked come from the row built in the loop, not
    // from this stored one.
    put_rows("c1", "rb/rbconts.m", {section("C1", "G1", 0, 0)});
    put_rows("c1", "rb/rbacchg.m", {actual("C1", "G1", "1", 250)});
    struct check {
        const char* name;
        int32_t contract_to;
        int is_new;
        int32_t start, end;
        int field;
        const char* message;
    };
    // A date of 0 is unset and not compared: start 0 passes although the contract begins on 100.
    // Start 50 lies before 100, and end 400 after 300, yet 400 passes once the contract end is 0.
    // For the existing section, end 200 would cut off the charge up to 250, while 260 lies between
    // 250 and 300 and is valid.
    const std::vector<check> cases = {
        {"blank dates", 300, 1, 0, 0, -1, ""},
        {"start before the contract", 300, 1, 50, 0, RB_LS_COVERAGE_START, "start_too_early"},
        {"end after the contract", 300, 1, 0, 400, RB_LS_COVERAGE_END, "end_too_late"},
        {"open contract end", 0, 1, 0, 400, -1, ""},
        {"end before the latest charge", 300, 0, 0, 200, RB_LS_COVERAGE_END, "end_before_latest"},
        {"end after the latest charge", 300, 0, 0, 260, -1, ""},
    };
    for (const auto& k : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                rb_maint_context c = contract_context(contract("K1", 100, k.contract_to));
                const std::string r = section("C1", "G1", k.start, k.end);
                note("field", RBCheckLiveSectionDates(k.is_new, &c, r.data()));
            },
            "ENTER\n");
        ASSERT_EQ(run.status, 0) << run.transcript;
        EXPECT_EQ(child_value(run.out, "field"), std::to_string(k.field)) << k.name << run.transcript;
        if (*k.message) {
            EXPECT_NE(run.transcript.find(std::string("POPUP ") + k.message), std::string::npos) << k.name;
        } else {
            // A valid section must raise no popup of any kind, not merely a different one.
            EXPECT_EQ(run.transcript.find("POPUP"), std::string::npos) << k.name << run.transcript;
        }
    }
}

// Usage without charges keeps a live section; a reversed charge keeps its
// user; a user without either goes with its sections.
TEST_F(ContractUsers, DeletionsAreRefusedWhileSomethingHangsOnThem) {
    // Contract, user, four fields of 10 and a six-digit number make 69 characters. The usage is
    // for C1 and G1, the very section whose deletion is tried first.
    char usage_key[80];
    std::snprintf(usage_key, sizeof usage_key, "%-15.15s%-8.8s%-10.10s%-10.10s%-10.10s%-10.10s%6s", "K1", "C1", "G1",
                  "", "", "HOURS", "000001");
    std::string usage = row_of(240, usage_key);
    put_rows("c1", "rb/rbcontu.m", {user_row("C1"), user_row("C2")});
    put_rows("c1", "rb/rbconts.m", {section("C1", "G1", 0, 0), section("C2", "G1", 0, 0)});
    put_rows("c1", "rb/rbuhist.m", {usage});
    // The charge is on G2, not G1, so the section of G1 is held by its usage alone and the user by
    // this charge. It was reversed on day 260 and must still block the deletion.
    put_rows("c1", "rb/rbacchg.m", {actual("C1", "G2", "1", 250, 260)});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1", 100, 0));
            std::snprintf(c.user, sizeof c.user, "C1");
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            note("section", RBDeleteLiveSection(&c));
            note("user", RBDeleteUser("", &c));
            // Just the user changes; the context keeps G1 and whatever the two refused deletions
            // left in it.
            std::snprintf(c.user, sizeof c.user, "C2");
            note("other", RBDeleteUser("delete_live_section", &c));
            note("c2_section", stored(RB_SECTION, RBKey15_8_10("K1", "C2", "G1"), 118).empty() ? "gone" : "kept");
            // C1's section has the same group as the one erased with C2, so finding it shows that
            // the erasing keeps to one user.
            note("c1_section", stored(RB_SECTION, RBKey15_8_10("K1", "C1", "G1"), 118).empty() ? "gone" : "kept");
        },
        "F9\nENTER\nF9\nENTER\nF9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "section"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_usage"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "user"), "0");
    EXPECT_NE(run.transcript.find("POPUP nd_actual_charges"), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "other"), "1");
    EXPECT_EQ(child_value(run.out, "c2_section"), "gone");
    EXPECT_EQ(child_value(run.out, "c1_section"), "kept");
}

// A new live section with blank dates runs with the contract: F9 and the
// confirmation write it.
TEST_F(ContractUsers, ANewSectionIsWrittenOnF9) {
    // No section is on file beforehand, so the screen has to create the row. The contract with its
    // dates 100 to 300 is supplied through the context alone.
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = contract_context(contract("K1", 100, 300));
            std::snprintf(c.user, sizeof c.user, "C1");
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            RBEnterLiveSection("", &c);
            const std::string r = stored(RB_SECTION, RBKey15_8_10("K1", "C1", "G1"), 118);
            // Byte 59 is the flag for a blank discount. It must be Y when no discount was typed,
            // which keeps a blank discount distinct from one of zero.
            note("section", r.empty() ? "<none>" : "stored, discount blank " + std::string(1, r[59]));
        },
        "F9\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("FORM enter_live_section ("), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "section"), "stored, discount blank Y") << run.transcript;
}

// F8 on a group line of the sections tree opens the group's live section,
// which F9 writes; the tree then stands again and F1 leaves it.
TEST_F(ContractUsers, F8OnAGroupLineOfTheSectionsTreeMakesItsLiveSection) {
    // User C1 and group G1 are on file but no section joins them, so a section found afterwards
    // can come only from the F8 on the tree.
    put_rows("c1", "rb/rbcontu.m", {user_row("C1")});
    put_rows("c1", "rb/rbcovgp.m", {row_of(108, RBKey15_10("K1", "G1"))});
    put_rows("c1", "rb/rbcontc.m", {row_of(71, RBKey15_10("K1", "G1"))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The scope is a named variable so that it lasts until the end of the lambda, covering
            // the tree and the screen opened from it.
            const app_context_scope app("rb", "system", 0);
            // User and group are left unset on purpose: the section stored under C1 and G1 shows
            // that the tree took both from the line chosen with DOWN.
            rb_maint_context c = contract_context(contract("K1", 100, 300));
            RBContractSections("enter_contract_head", &c);
            const std::string r = stored(RB_SECTION, RBKey15_8_10("K1", "C1", "G1"), 118);
            note("section", r.empty() ? "<none>" : "stored");
        },
        "DOWN\nF8\nF9\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_NE(run.transcript.find("FORM enter_live_section ("), std::string::npos) << run.transcript;
    EXPECT_EQ(child_value(run.out, "section"), "stored") << run.transcript;
}

}  // namespace
