/*
 * Tests the posting checks, the project status at a date, the code masks, the small ledger helpers
 * and the deletion check of resource codes against tables filled by the fixture. The fixture
 * writes its rows and system keys once for the whole suite, so the tests share them and a test
 * that changes a shared key sets it back. Messages are collected as text by a handler, which lets
 * a case compare the result, the nominal code and the exact messages together. Some tests read the
 * pop-ups from a run's transcript instead.
 */
#include "common/projects/project_posting/project_posting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "records/lists/message_routing.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"

namespace {

using common_test::child_result;
using common_test::clear_table;
using common_test::in_child;
using common_test::in_process;
using common_test::put_row;
using common_test::set_key;

// Created during static initialisation, so the company exists before the fixture writes its first
// row.
TempCompanyEnvironment* const company = temp_company();

// The status is LIVE for each project, which lets the status test tell the current status from
// those in the history.
void put_project(const char* code, const char* type, std::vector<const char*> integration, const char* warn = "",
                 const char* indicator = "") {
    prpj_row r{};
    field_set(r.prpjkey_string, code);
    field_set(r.project_status, "LIVE");
    field_set(r.post_status, type);
    field_set(r.pl_balance, indicator);
    field_set(r.warn_on_code, warn);
    // Each code goes to the start of a five-byte slot; the row was zeroed, so the rest of the slot
    // stays NUL. The list must not hold more than five codes.
    for (size_t i = 0; i < integration.size(); ++i)
        std::memcpy(r.integration_code + 5 * i, integration[i], std::strlen(integration[i]));
    put_row("pr/prpj.m", r);
}

void put_expense(const char* code, const char* type, const char* first = "", const char* last = "") {
    prer_row r{};
    field_set(r.code, code);
    field_set(r.code_type, type);
    // First and last period lie at offsets 0 and 5 of one column, so they are copied in without a
    // terminator. Empty texts copy nothing and leave the code without limits.
    std::memcpy(r.active_periods, first, std::strlen(first));
    std::memcpy(r.active_periods + 5, last, std::strlen(last));
    put_row("pr/prer.m", r);
}

// An integration code whose code is its first mask taken literally.
void put_literal(const char* code, const char* mask) {
    prig_row r{};
    field_set(r.integration_code, code);
    field_set(r.mask1, mask);
    put_row("pr/prig.m", r);
}

// The defaults give a code that passes each check: an indicator other than 'D' and a status other
// than 'Y'.
void put_nominal(const char* code, char indicator = 'P', char status = ' ') {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    r.code_type[0] = indicator;
    r.status = status;
    put_row("nl/nlmast.m", r);
}

// Every message routed, with its code.
std::vector<std::string> routed;
int capture(const msg_block& m) {
    // One line holds code, key and arguments with blanks between them, for example "-9
    // per_inactive 2409 2401 2406".
    std::string line = std::to_string(m.code) + " " + m.key;
    for (int i = 0; i < m.arg_count; ++i) line += " " + m.args[static_cast<size_t>(i)];
    routed.push_back(line);
    return -1;
}

// Each project and code stands for one outcome of the checks, so a test picks a case by naming a
// pair. A new check in the code under test may need its own row here.
class ProjectPosting : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        currency_test::write_calendar("t1");
        // The structure gives nominal codes of six characters, such as "AB-123", and a blank code
        // starts as "------".
        set_key("NLCODESTR", "2-3");
        set_key("PRPERIOD", "2401");
        set_key("PRPOSTMISS", "ERROR");
        // Emptied first so that rows from elsewhere cannot satisfy a lookup that is meant to fail.
        for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "pr/prid.m", "pr/prvt.m", "pr/prsh.m"})
            clear_table(t);
        put_project("P1", "P", {"IC2"});
        put_project("PO", "o", {"IC2"});  // type in lower case
        put_project("PS", "S", {"IC2"});
        put_project("PX", "X", {"IC2"});
        put_project("PN", "O", {});
        // Two integration codes and warning level 2: the first leads to a code that is not on
        // file, so the policy decides whether the second is reached, and reaching it gives the
        // warning.
        put_project("PW", "O", {"IC1", "IC2"}, "2");
        // The indicator B differs from the 'P' of the nominal code AB-123, which must end in the
        // indicator error.
        put_project("PB", "O", {"IC2"}, "", "B");
        put_project("PM", "O", {"IC3"});
        put_project("PU", "O", {"IC9"});
        put_project("PZ", "O", {"IC4"});
        // The only code with limits: 2401 to 2406. The period cases before and after that range
        // use it.
        put_expense("EXP-1", "E", "2401", "2406");
        put_expense("EXP-2", "R");
        put_expense("EXP3", "E");
        // The one allowed pair: P1 with EXP-1 as kind 2. EXP-2 is of type R and would need a row
        // of kind 4, so P1 refuses it.
        prvt_row allowed{};
        field_set(allowed.project, "P1");
        field_set(allowed.kind, "2");
        field_set(allowed.code, "EXP-1");
        put_row("pr/prvt.m", allowed);
        put_literal("IC1", "ZZ-999");  // not a nominal code on file
        put_literal("IC2", "AB-123");
        put_literal("IC4", "SU-SPD");
        put_nominal("AB-123");
        put_nominal("SU-SPD", 'P', 'Y');
        // IC3 maps the project to the first segment and the expense code
        // to the second.
        prig_row mapped{};
        field_set(mapped.integration_code, "IC3");
        field_set(mapped.element2, "1");
        field_set(mapped.element8, "2");
        field_set(mapped.mask1, "XX----");
        field_set(mapped.mask2, "---XXX");
        put_row("pr/prig.m", mapped);
        // There is a row for PM and one for EXP-1 but none for EXP-2; that gap is what the case of
        // the missing mapping row relies on.
        for (auto [segment, value, result] : {std::tuple{"1", "PM", "CD"}, std::tuple{"2", "EXP-1", "456"}}) {
            prid_row r{};
            field_set(r.integration_code, "IC3");
            field_set(r.segment, segment);
            field_set(r.value1, value);
            field_set(r.mapped_value, result);
            put_row("pr/prid.m", r);
        }
        put_nominal("CD-456");
    }
};

// The expected messages are compared as a whole list, so one message too many or in the wrong
// order fails a case as well.
struct check_case {
    const char* what;
    const char* project;
    const char* expense;
    const char* period;
    const char* policy;
    int result;
    const char* nominal;         // the code written, "?" when none
    std::vector<std::string> messages;
};

// The checks stop at the first failure, so each case must pass all checks before the one it is
// about. The posting date plays no part in the results, since none of the integration codes here
// uses the status element.
TEST_F(ProjectPosting, ChecksInTheirOrder) {
    const check_case cases[] = {
        {"valid, allowed on a P project", "P1", "EXP-1", "2403", "ERROR", 1, "AB-123", {}},
        {"missing project", "P0", "EXP-1", "2403", "ERROR", -1, "?", {"-1 invalid_project P0"}},
        {"suspended", "PS", "EXP-1", "2403", "ERROR", -7, "?", {"-7 proj_suspended PS"}},
        {"no postings", "PX", "EXP-1", "2403", "ERROR", -7, "?", {"-7 no_posting PX"}},
        {"missing code", "PO", "EXP-9", "2403", "ERROR", -2, "?", {"-2 invalid_expense EXP-9"}},
        // Checked before any period.
        {"not a detail code", "PO", "EXP3", "9999", "ERROR", -8, "?", {"-8 exp_not_detail EXP3"}},
        {"not allowed on a P project", "P1", "EXP-2", "2403", "ERROR", -12, "?", {"-12 proj_exp_bad EXP-2 P1"}},
        // Type O: the allowed codes are not looked at.
        {"O project", "PO", "EXP-2", "2403", "ERROR", 1, "AB-123", {}},
        {"before the first active period", "PO", "EXP-1", "2312", "ERROR", -9, "?",
         {"-9 per_inactive 2312 2401 2406"}},
        {"after the last active period", "PO", "EXP-1", "2409", "ERROR", -9, "?",
         {"-9 per_inactive 2409 2401 2406"}},
        {"before the open periods", "PO", "EXP-2", "2312", "ERROR", -11, "?", {"-11 bad_period 2312 2401"}},
        {"no integration codes", "PN", "EXP-1", "2403", "ERROR", 0, "?", {"-4000 all_blank!"}},
        {"integration code missing", "PU", "EXP-1", "2403", "ERROR", -3, "?", {"-3 invalid_intg_code IC9"}},
        {"first code missing, skipped with a warning", "PW", "EXP-1", "2403", "WARNSKIP", 2, "AB-123",
         {"-4000 warn_inv_nlcode ZZ-999", "37 warn_level 2 2"}},
        {"first code missing, skipped", "PW", "EXP-1", "2403", "SKIP", 2, "AB-123", {"37 warn_level 2 2"}},
        {"first code missing, an error", "PW", "EXP-1", "2403", "ERROR", -5, "?", {"-5 invalid_nlcode ZZ-999"}},
        {"first code missing, no policy", "PW", "EXP-1", "2403", "", -6, "?", {"-6 invalid_syskey PRPOSTMISS"}},
        {"indicators differ", "PB", "EXP-1", "2403", "ERROR", -4, "?", {"-4 bad_ind"}},
        {"suspended nominal code", "PZ", "EXP-1", "2403", "ERROR", -13, "?", {"-13 code_suspended"}},
        {"mapped by elements", "PM", "EXP-1", "2403", "ERROR", 1, "CD-456", {}},
        {"a mapping row missing", "PM", "EXP-2", "2403", "ERROR", 0, "?", {"-4000 none_map_up!"}},
    };
    for (const check_case& c : cases) {
        // The policy is a system key, not an argument, so it has to be stored before the check
        // runs.
        set_key("PRPOSTMISS", c.policy);
        const child_result run = in_process([&c] {
            // Emptied for each case, or the messages of the case before would be compared too.
            routed.clear();
            msg_handler(1, capture);
            // The "?" shows whether the buffer was touched: it must still be there after each
            // failure.
            char nominal[17] = "?";
            EXPECT_EQ(pr_post_check_rec(c.project, c.expense, nominal, c.period, "01/06/24"), c.result) << c.what;
            EXPECT_STREQ(nominal, c.nominal) << c.what;
            EXPECT_EQ(routed, c.messages) << c.what;
        });
        EXPECT_EQ(run.status, 0) << c.what;
    }
    // The last case leaves its own policy behind, and later tests expect ERROR.
    set_key("PRPOSTMISS", "ERROR");
}

// PO with EXP-1 in 2403 passes each check before the one for the key, so the empty PRPERIOD is
// what stops it. The route is set to pop-ups only, and the message is looked for both in msg_last
// and in the transcript.
TEST_F(ProjectPosting, APeriodKeyIsNeeded) {
    set_key("PRPERIOD", "");
    const child_result run = in_process(
        [] {
            char nominal[17] = "?";
            EXPECT_EQ(pr_post_check("PO", "EXP-1", nominal, 0, 1, "2403", nullptr), -10);
            EXPECT_STREQ(msg_last().key, "invalid_syskey");
            EXPECT_EQ(msg_last().args[0], "PRPERIOD");
        },
        "ENTER\n");
    set_key("PRPERIOD", "2401");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP invalid_syskey (\"PRPERIOD\")"), std::string::npos) << run.transcript;
}

// A result equal to the level already warns. Level 2 therefore stays silent for the first
// integration code and speaks for the second and third.
TEST_F(ProjectPosting, WarningLevelsOfLateIntegrationCodes) {
    const child_result run = in_process([] {
        routed.clear();
        msg_handler(1, capture);
        pr_warn_level(1, "2");
        EXPECT_TRUE(routed.empty());
        pr_warn_level(2, "2");
        pr_warn_level(3, "2");
        EXPECT_EQ(routed, (std::vector<std::string>{"37 warn_level 2 2", "37 warn_level 3 2"}));
    });
    EXPECT_EQ(run.status, 0);
}

TEST_F(ProjectPosting, StatusOfAProjectAtADate) {
    // The table is filled anew so that only the rows below make up the history.
    clear_table("pr/prsh.m");
    struct {
        const char* project;
        const char* status;
        const char* by;
        const char* date;
    } rows[] = {
        {"P1", "OPEN", "ADMIN", "01/01/24"},  {"P1", "HELD", "ADMIN", "01/03/24"},
        {"P1", "NOTE", "", "02/03/24"},       {"P1", "AGAIN", "ADMIN", "01/03/24"},
        {"P1", "LATER", "ADMIN", "01/09/24"}, {"P2", "FUTURE", "ADMIN", "01/09/24"},
    };
    // NOTE is dated later than HELD and AGAIN but has no name in changed_by. Were such rows
    // counted, the case of 15/03/24 would give NOTE instead of AGAIN.
    for (const auto& r : rows) {
        prsh_row row{};
        field_set(row.project, r.project);
        field_set(row.status, r.status);
        field_set(row.changed_by, r.by);
        field_set(row.status_date, r.date);
        put_row("pr/prsh.m", row);
    }
    struct {
        const char* project;
        const char* date;
        const char* status;
    } cases[] = {
        {"P1", "15/03/24", "AGAIN"},  // equal dates: the later row in key order
        {"P1", "15/02/24", "OPEN"},
        {"P1", "31/12/23", ""},
        {"P2", "01/06/24", ""},       // only later rows
        {"P3", "01/06/24", ""},       // no history
    };
    for (const auto& c : cases) {
        // Starts as "?" so that an empty expected status proves that the function cleared the
        // buffer.
        char status[11] = "?";
        pr_status_at_date(c.project, c.date, status);
        EXPECT_STREQ(status, c.status) << c.project << " " << c.date;
    }
    // The posting record takes the status at the posting date unless
    // PRCURRSTAT asks for the current one.
    pr_posting_record record;
    pr_post_record_build("P1", "EXP-1", "15/02/24", &record);
    EXPECT_STREQ(record.status, "OPEN");
    EXPECT_STREQ(record.expense_parent, "EXP");
    pr_post_record_build("P1", "EXP", "15/02/24", &record);
    EXPECT_STREQ(record.expense_parent, "");  // a first-level code has no parent
    // P1 has the status OPEN in the history at this date and LIVE on its own row, so the answer
    // shows which source was used.
    set_key("PRCURRSTAT", "YES");
    EXPECT_EQ(in_child([] {
                  pr_posting_record r;
                  pr_post_record_build("P1", "EXP-1", "15/02/24", &r);
                  EXPECT_STREQ(r.status, "LIVE");
              }).status,
              0);
    set_key("PRCURRSTAT", nullptr);
    // The pair is on file for kind 2 only, so kind 4 must fail. A quote in the code is an ordinary
    // character that matches no row.
    EXPECT_EQ(pr_code_allowed("P1", "EXP-1", 2), 1);
    EXPECT_EQ(pr_code_allowed("P1", "EXP-1", 4), 0);
    EXPECT_EQ(pr_code_allowed("P1", "EXP'1", 2), 0);
}

// The fourth case, step by step: 'X' takes the 1, '-' is passed over, 'A' uses up the A of the
// value, and the next two 'X' take 4 and 5. That gives "1--45-", with the last hyphen left from
// the blank code.
TEST_F(ProjectPosting, CodesFromMasks) {
    struct {
        const char* code;
        const char* value;
        const char* mask;
        const char* result;
    } cases[] = {
        {"", "12345", "XX-XXX", "12-345"},
        {"", "12-345", "XX-XXX", "12-345"},   // the value's hyphens are dropped
        {"AB-CDE", "9", "-X----", "A9-CDE"},  // a code given is filled in place
        {"", "1A45", "X-AXX", "1--45-"},      // a mask character equal to the value's is used up
        {"", "123456789", "XXXXXXXXXX", "123456"},  // never past the code
    };
    for (const auto& c : cases) {
        char code[17] = {};
        std::snprintf(code, sizeof code, "%s", c.code);
        nl_code_from_mask(code, sizeof code, c.value, c.mask);
        EXPECT_STREQ(code, c.result) << c.value << " " << c.mask;
    }
    // Four bytes leave room for three characters and the NUL, so the size of the buffer limits the
    // result before the code structure does.
    char small[4] = "";
    nl_code_from_mask(small, sizeof small, "12345", "XXXXXX");
    EXPECT_STREQ(small, "123");

    // The first 0 ends the list, which leaves segments of 2 and 3, five characters in all. "XX*XX"
    // has five and gets its hyphen, "XX*X" has four and fails, and "*****" fails for want of an
    // 'X'.
    const int lengths[5] = {2, 3, 0, 0, 0};
    struct {
        const char* mask;
        int any;
        int result;
        const char* after;
    } masks[] = {
        {"XX*XX", 0, 0, "XX-*XX"}, {"XX-*XX", 0, 0, "XX-*XX"}, {"XX*X", 0, -1, "XX*X"},
        {"*****", 0, -1, "*****"}, {"AB1XX", 0, -1, "AB1XX"},  {"AB1XX", 1, 0, "AB-1XX"},
    };
    for (const auto& m : masks) {
        // The buffer is longer than the mask because a valid one grows by the hyphen put in.
        char mask[24] = {};
        std::snprintf(mask, sizeof mask, "%s", m.mask);
        EXPECT_EQ(nl_mask_valid(mask, sizeof mask, lengths, m.any), m.result) << m.mask;
        EXPECT_STREQ(mask, m.after) << m.mask;
    }
    char out[24];
    nl_mask_x(lengths, out, sizeof out);
    EXPECT_STREQ(out, "XX-XXX");
    nl_mask_star(lengths, out, sizeof out);
    EXPECT_STREQ(out, "**-***");
}

// period_later is checked by pointer, not by text: it must hand back one of its two arguments, not
// a copy.
TEST_F(ProjectPosting, SmallHelpers) {
    const char* a = "0801";
    const char* b = "0801";
    EXPECT_EQ(period_later(a, b), b);
    const char* earlier = "2402";
    const char* later = "2405";
    EXPECT_EQ(period_later(later, earlier), later);
    EXPECT_EQ(period_later(earlier, later), later);
    EXPECT_EQ(date_diff_days("10/03/24", "01/03/24"), 9);
    // The span crosses 29 February 2024, so the difference is 2 and not 1.
    EXPECT_EQ(date_diff_days("01/03/24", "28/02/24"), 2);

    set_key("NLCCSTR", "2");
    set_key("NLACSTR", "3");
    char account[17], cost[17];
    nl_code_split("AB-123", account, cost);
    EXPECT_STREQ(cost, "AB");
    EXPECT_STREQ(account, "123");

    // The number comes back in a static buffer, so each text is compared before the next call
    // overwrites it.
    EXPECT_STREQ(seq_text_next(1), "1");
    EXPECT_STREQ(seq_text_next(0), "2");
    EXPECT_STREQ(seq_text_next(1), "1");
}

bool used_in_rates(const char* code, int) { return std::string(code) == "R1"; }
bool never_used(const char*, int) { return false; }

TEST_F(ProjectPosting, ResourceCodesInUseAreKept) {
    EXPECT_EQ(rl_delete_allowed("R1", 1), 1);  // RLCHECKDEL not set: not searched
    set_key("RLCHECKDEL", "YES");
    const child_result run = in_process(
        [] {
            // Without registered checks the code counts as used, so the answer is 0 and the pop-up
            // sought below appears. This call must come before the checks are set.
            EXPECT_EQ(rl_delete_allowed("R1", 1), 0);  // no checks registered: kept
            // The fourth place is the rlrt check, the one that is left out for kind 5. The same
            // code R1 is therefore kept for kind 1 and may be deleted for kind 5.
            rl_set_code_checks({never_used, never_used, never_used, used_in_rates, never_used});
            EXPECT_EQ(rl_delete_allowed("R1", 1), 0);
            EXPECT_EQ(rl_delete_allowed("R1", 5), 1);  // the rates are not searched for kind 5
            EXPECT_EQ(rl_delete_allowed("R2", 6), 1);
        },
        "ENTER\n");
    set_key("RLCHECKDEL", nullptr);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP rl_check_unavailable"), std::string::npos) << run.transcript;
}

}  // namespace
