/*
 * Checks what the feature switches answer, when they ask the open company again and when they keep
 * an earlier answer. Apart from the test of the list itself, a test makes companies, gives them
 * projects, system keys or table rows, and starts a run whose body opens a company, calls switches
 * and reports with note. The test then reads the run's status, output or transcript. Some switches
 * keep an answer for the rest of a run, so scenarios that must not influence one another get
 * separate runs. Bodies that may end the program go through in_child with checked_by_caller.
 */
#include "records/services/using.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "records/services/services_test_support.h"

namespace {

// One entry of the project list. cache_class holds the class word of the list as plain text, so a
// misspelt class compiles and shows up as a wrong count in the first test.
struct project_switch {
    const char* code;
    int (*ask)();
    std::string cache_class;
};

// An entry PROJECT_SWITCH(0388, every_call) becomes {"DA0388", using_da0388, "every_call"}. The
// number is pasted and quoted as written, so its leading zero stays and it is never read as an
// octal number. The comma at the end lets the included list fill the array as it stands.
#define PROJECT_SWITCH(number, cache_class) {"DA" #number, using_da##number, #cache_class},
const project_switch PROJECT_SWITCHES[] = {
#include "data/switches/projects.def"
};
#undef PROJECT_SWITCH

// A cenatype.m row and a cenacode.m row as the tables hold them.
std::string type_row(const char* type, char validate, const char* code_fmt = "S10", const char* desc_fmt = "S60") {
    // The row is 20 NUL bytes with the type in 0 to 2, the validate letter at 4, the code format
    // from 6 and the description format from 13. The texts get their NUL from the fill, so either
    // format may have at most six characters; a seventh in code_fmt would join it to desc_fmt.
    std::string r(20, '\0');
    std::memcpy(&r[0], type, 3);
    r[4] = validate;
    std::memcpy(&r[6], code_fmt, std::strlen(code_fmt));
    std::memcpy(&r[13], desc_fmt, std::strlen(desc_fmt));
    return r;
}

std::string code_row(const char* type, const char* code, const char* description) {
    // 75 bytes: a 13-character key, a NUL at 13 and the description from 14, which may have up to
    // 60 characters and still end in a NUL.
    std::string r(75, '\0');
    char key[14];
    // Type and code are padded with spaces to their full widths, so "079" and "A1" give "079A1"
    // and eight spaces. The buffer has one byte more for snprintf's NUL, which is not copied to
    // the row.
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    std::memcpy(&r[0], key, 13);
    std::memcpy(&r[14], description, std::strlen(description));
    return r;
}

class FeatureSwitches : public ServicesTest {};

// ---------------------------------------------------------------- the list

TEST_F(FeatureSwitches, ProjectListHoldsEveryOwnSwitchOnceWithItsClass) {
    std::map<std::string, int> per_class;
    std::set<std::string> codes;
    for (const project_switch& s : PROJECT_SWITCHES) {
        EXPECT_TRUE(codes.insert(s.code).second) << "twice: " << s.code;
        ++per_class[s.cache_class];
    }
    // The five class counts below add up to this total: 346 + 37 + 5 + 3 + 2 = 393. Adding a
    // switch therefore means raising two numbers; an entry with an unknown class would raise this
    // one alone.
    EXPECT_EQ(codes.size(), 393u);
    EXPECT_EQ(per_class["every_call"], 346);
    EXPECT_EQ(per_class["kept_unless_positive"], 37);
    EXPECT_EQ(per_class["first_call_m99"], 5);
    EXPECT_EQ(per_class["first_call_m3"], 3);
    EXPECT_EQ(per_class["first_call_m1"], 2);
    // Asked only inside the combined switches: no own switch.
    for (const char* code : {"DA0246", "DA0262", "DA0277", "DA0282", "DA0331", "DA0459", "DA0460", "DA0477",
                             "DA0525", "DA0550", "DA0554", "DA0558", "DA0582", "DA0619", "DA0651", "DA0746",
                             "DA0813", "DA0814", "DA0838", "DA0864", "DA0938", "DA0912"})
        EXPECT_EQ(codes.count(code), 0u) << code;
    for (const char* code : {"DA0167", "DA0675", "DA0682", "DA0911", "DA0913", "DA1000", "DA1046"})
        EXPECT_EQ(codes.count(code), 1u) << code;
}

// Every project switch, through the real runtime: the projects of even
// places in the list are installed in "evens", the others in "odds". The
// child asks every switch in evens, then in odds, then in evens again.
TEST_F(FeatureSwitches, EveryProjectSwitchAsksOrKeepsAsItsClassSays) {
    make_company("evens");
    make_company("odds");
    std::vector<std::string> evens, odds;
    const size_t count = std::size(PROJECT_SWITCHES);
    // Neighbours in the list go to different companies. A switch that asked for its neighbour's
    // project would so answer the opposite in the first pass, whatever its class.
    for (size_t i = 0; i < count; ++i) (i % 2 == 0 ? evens : odds).push_back(PROJECT_SWITCHES[i].code);
    set_projects("evens", evens);
    set_projects("odds", odds);

    const child_run run = in_process([] {
        for (const char* company : {"evens", "odds", "evens"}) {
            open_company(company);
            std::string answers;
            // One character per switch in list order, so character i of a line belongs to
            // PROJECT_SWITCHES[i]. Any nonzero answer counts as on, because switches differ in
            // whether they say 1 or -1.
            for (const project_switch& s : PROJECT_SWITCHES) answers += s.ask() ? '1' : '0';
            note(answers);
        }
    });
    ASSERT_EQ(run.status, 0) << run.out;
    const auto lines = child_lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;

    for (size_t i = 0; i < count; ++i) {
        const project_switch& s = PROJECT_SWITCHES[i];
        const bool even = i % 2 == 0;
        std::string expected;
        // The three characters are the answers in evens, odds and evens again. For a switch
        // installed in evens, asking at every call gives 1, 0, 1. With kept_unless_positive the on
        // is asked again, the off found in odds is then kept, and the third answer is 0. One
        // installed in odds keeps the off of the first pass and never sees its project.
        if (s.cache_class == "every_call") expected = even ? "101" : "010";
        else if (s.cache_class == "kept_unless_positive") expected = even ? "100" : "000";
        else expected = even ? "111" : "000";  // kept after the first call
        const std::string got{lines[0].first[i], lines[1].first[i], lines[2].first[i]};
        EXPECT_EQ(got, expected) << s.code << " (" << s.cache_class << ")";
    }
}

// ---------------------------------------------------------------- using_project

TEST_F(FeatureSwitches, UsingProjectAsksTheNumberAfterTheLettersAndKeepsErrcode) {
    make_company("c1");
    set_projects("c1", {"DA0388", "DA0005"});
    const child_run run = in_process([] {
        open_company("c1");
        struct {
            const char* code;
            int unused;
        } cases[] = {{"DA0388", 0}, {"DA0388", -1}, {"DA0389", 0}, {"DA0005", 0}, {"XX0388", 0},
                     {"DA038", 0},  {"DA", 0},      {"DAxy12", 0}, {"DA0388junk", 0}};
        for (const auto& c : cases) {
            errcode = -77;
            // The call stands on its own because the operands of + have no fixed order: inside the
            // note text, errcode could be read before the switch had run.
            const int answer = using_project(c.code, c.unused);
            note(std::string(c.code) + "/" + std::to_string(c.unused) + "=" + std::to_string(answer != 0) +
                 (errcode == -77 ? "" : " errcode changed"));
        }
        errcode = -77;
        note("da0388", using_da0388());
        note("errcode", errcode);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(child_value(run.out, "DA0388/0"), "1");
    EXPECT_EQ(child_value(run.out, "DA0388/-1"), "1");
    EXPECT_EQ(child_value(run.out, "DA0389/0"), "0");
    EXPECT_EQ(child_value(run.out, "DA0005/0"), "1");
    EXPECT_EQ(child_value(run.out, "XX0388/0"), "1");  // the letters are not looked at
    EXPECT_EQ(child_value(run.out, "DA038/0"), "0");   // project 38
    EXPECT_EQ(child_value(run.out, "DA/0"), "0");
    EXPECT_EQ(child_value(run.out, "DAxy12/0"), "0");
    EXPECT_EQ(child_value(run.out, "DA0388junk/0"), "1");  // four characters only
    EXPECT_EQ(child_value(run.out, "da0388"), "1");
    EXPECT_EQ(child_value(run.out, "errcode"), "-77");
}

// ---------------------------------------------------------------- projects that exclude each other

TEST_F(FeatureSwitches, Da0619WithDa0514EndsTheProgramAtTheFirstCall) {
    make_company("both");
    set_projects("both", {"DA0619", "DA0514"});
    // using_da0619 is expected not to return. The status is therefore left to the checks below,
    // and "after" would show that the program went on.
    const child_run run = in_child([] {
        open_company("both");
        note("before");
        using_da0619();
        note("after");
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(count_lines(run.out, "before"), 1);
    EXPECT_EQ(count_lines(run.out, "after"), 0);
    EXPECT_EQ(count_lines(run.out, "DA0514 and DA0619"), 1) << run.out;
}

TEST_F(FeatureSwitches, Da0514AloneLeavesDa0619OffAtEveryCall) {
    make_company("c1");
    set_projects("c1", {"DA0514"});
    const child_run run = in_process([] {
        open_company("c1");
        for (int i = 0; i < 3; ++i) note("call" + std::to_string(i), using_da0619());
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "call0=0\ncall1=0\ncall2=0\n");
}

// The on found in alone must not be kept, or the call in both would answer 1 instead of ending the
// program with status 1.
TEST_F(FeatureSwitches, Da0619IsOnWithoutDa0514AndTheCheckRunsAtEveryCall) {
    make_company("alone");
    make_company("both");
    set_projects("alone", {"DA0619"});
    set_projects("both", {"DA0619", "DA0514"});
    const child_run run = in_child([] {
        open_company("alone");
        note("alone", using_da0619() != 0);
        open_company("both");
        note("both", using_da0619());
    }, "", child_end::checked_by_caller);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(child_value(run.out, "alone"), "1");
    EXPECT_EQ(count_lines(run.out, "both="), 0);
}

// DA0421 without DA0383 ends the program with status 1 and a message; the other three combinations
// answer, and only both together are on, as -1.
TEST_F(FeatureSwitches, Da0421NeedsDa0383) {
    struct scenario {
        std::vector<std::string> projects;
        int status;
        std::string answer;
    } scenarios[] = {
        {{"DA0383", "DA0421"}, 0, "-1"},
        {{"DA0383"}, 0, "0"},
        {{}, 0, "0"},
        {{"DA0421"}, 1, ""},
    };
    make_company("c1");
    for (const scenario& s : scenarios) {
        set_projects("c1", s.projects);
        const child_run run = in_child([] {
            open_company("c1");
            note("answer", using_da0383_da0421());
        }, "", child_end::checked_by_caller);
        EXPECT_EQ(run.status, s.status) << ::testing::PrintToString(s.projects);
        EXPECT_EQ(child_value(run.out, "answer"), s.answer) << ::testing::PrintToString(s.projects);
        if (s.status == 1) {
            EXPECT_EQ(count_lines(run.out, "DA0421 needs"), 1) << run.out;
        }
    }
}

// A conflict here is shown in a pop-up and answered with 0, where using_da0619 ends the program.
// With DA0282, DA0514 and DA0619 together just the clash with DA0514 is shown, and DA0514 with
// DA0619 shows nothing as long as DA0282 is not installed.
TEST_F(FeatureSwitches, Da0277AndDa0282ShowTheirConflictAtEveryCall) {
    struct scenario {
        std::vector<std::string> projects;
        int (*ask)();
        const char* answer;
        const char* popup;  // message key shown at each call, or ""
    } scenarios[] = {
        {{"DA0277", "DA0282"}, using_da0277, "-1", ""},
        {{"DA0277"}, using_da0277, "0", "need_282_for_277"},
        {{}, using_da0277, "0", ""},
        {{"DA0282"}, using_da0282, "-1", ""},
        {{"DA0282", "DA0514"}, using_da0282, "0", "not_282_and_514"},
        {{"DA0282", "DA0619"}, using_da0282, "0", "not_282_and_619"},
        {{"DA0282", "DA0514", "DA0619"}, using_da0282, "0", "not_282_and_514"},
        {{"DA0514", "DA0619"}, using_da0282, "0", ""},
    };
    make_company("c1");
    for (const scenario& s : scenarios) {
        set_projects("c1", s.projects);
        int (*ask)() = s.ask;
        // The two ENTER lines are the keys typed during the run, one for the pop-up of each call.
        // They go unused when the scenario shows none.
        const child_run run = in_process(
            [ask] {
                open_company("c1");
                note("first", ask());
                note("second", ask());
            },
            "ENTER\nENTER\n");
        const std::string what = ::testing::PrintToString(s.projects);
        ASSERT_EQ(run.status, 0) << what << run.out;
        EXPECT_EQ(child_value(run.out, "first"), s.answer) << what;
        EXPECT_EQ(child_value(run.out, "second"), s.answer) << what;
        // Two calls must give two pop-ups, so the conflict is not remembered. This counts pop-ups
        // of any kind; the check inside the if then ties both to the expected message.
        EXPECT_EQ(count_lines(run.transcript, "POPUP"), *s.popup ? 2 : 0) << what << run.transcript;
        if (*s.popup) {
            EXPECT_EQ(count_lines(run.transcript, std::string("POPUP ") + s.popup), 2) << run.transcript;
        }
    }
}

// ---------------------------------------------------------------- combined switches

TEST_F(FeatureSwitches, Da0460IsOffWhileDa0417IsOnWithoutKeepingThatOff) {
    make_company("with417");
    make_company("wo417");
    set_projects("with417", {"DA0417", "DA0460", "DA0525"});
    set_projects("wo417", {"DA0460", "DA0525"});
    const child_run run = in_process([] {
        open_company("with417");
        // If the off found here were kept, the answers in wo417 would be 0 as well.
        note("with", using_da0460());
        note("with_0525", using_da0460_da0525());
        open_company("wo417");
        note("without", using_da0460() != 0);
        note("without_0525", using_da0460_da0525() != 0);
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "with=0\nwith_0525=0\nwithout=1\nwithout_0525=1\n");
}

// With module "vl" the answer is 0 although the project is installed. The 1 that follows under
// "op" proves that this off was not kept; the off found in company off is kept, so the last call
// gives 0 in a company that has the project.
TEST_F(FeatureSwitches, Da0331IsOffInTheVoteLedgerWithoutAskingAndKeepsAnOff) {
    make_company("on");
    make_company("off");
    set_projects("on", {"DA0331"});
    set_projects("off", {});
    // The body overwrites the global _module, so the whole array is saved here and put back after
    // the run; no later test can then start with "op" in it.
    char module_before[sizeof _module];
    std::memcpy(module_before, _module, sizeof _module);
    const child_run run = in_process([] {
        open_company("on");
        std::strcpy(_module, "vl");
        note("vl", using_da0331_vl());
        std::strcpy(_module, "op");
        note("op", using_da0331_vl() != 0);
        open_company("off");
        note("op_off", using_da0331_vl());
        open_company("on");
        note("op_on_again", using_da0331_vl());  // the off is kept
    });
    std::memcpy(_module, module_before, sizeof _module);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "vl=0\nop=1\nop_off=0\nop_on_again=0\n");
}

// Each answer line has nine digits, one per switch: on where the projects are, off in the company
// without them, and still off on return to the first, since the off was kept.
TEST_F(FeatureSwitches, CombinedSwitchesStartingAtOneKeepAnOffButAskAgainAfterAnOn) {
    make_company("on");
    make_company("off");
    set_projects("on", {"DA0550", "DA0554", "DA0558", "DA0651", "DA0459", "DA0417", "DA0477"});
    set_projects("off", {});
    for (const char* company : {"on", "off"}) {
        set_key(company, "PR_INSTAL", "YES");
        set_key(company, "BM_INSTAL", "YES");
        set_key(company, "BMPRPOST", "YES");
        set_key(company, "WS_INSTAL", "YES");
        set_key(company, "WSPRPOST", "YES");
        set_key(company, "WSRLPOST", "YES");
    }
    const child_run run = in_process([] {
        int (*switches[])() = {using_pr_da0550, using_bm_prpost, using_ws_prpost, using_ws_rlpost,
                               using_pr_da0554, using_pr_da0558, using_da0651,    using_da0459,
                               using_da0417_da0477};
        for (const char* company : {"on", "off", "on"}) {
            open_company(company);
            std::string answers;
            // The number itself is written, not just on or off, so a switch that answered -1 would
            // not match the expected line.
            for (auto ask : switches) answers += std::to_string(ask());
            note(answers);
        }
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "111111111\n000000000\n000000000\n");
}

// Here an on is kept as well: DA0615 is enough for the first answer, and the company without any
// of the projects still gets 1.
TEST_F(FeatureSwitches, FirstAnswerOfAnyDa0262Da0526Da0615IsKept) {
    make_company("on");
    make_company("off");
    set_projects("on", {"DA0615"});
    set_projects("off", {});
    const child_run run = in_process([] {
        open_company("on");
        note("first", using_any_da0262_da0526_da0615());
        open_company("off");
        note("second", using_any_da0262_da0526_da0615());
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "first=1\nsecond=1\n");
}

TEST_F(FeatureSwitches, CombinedSwitchesOfSeveralProjects) {
    struct scenario {
        std::vector<std::string> projects;
        int (*ask)();
        int answer;
    } scenarios[] = {
        {{"DA0746", "DA0820"}, using_da0746_da0820, 1},
        {{"DA0746"}, using_da0746_da0820, 0},
        {{"DA0659", "DA0813"}, using_da0659_da0813, 1},
        {{"DA0813"}, using_da0659_da0813, 0},
        {{"DA0659", "DA0814"}, using_da0659_da0814, 1},
        {{"DA0659"}, using_da0659_da0814, 0},
        {{"DA0789"}, using_any_da0789_da0838, 1},
        {{"DA0838"}, using_any_da0789_da0838, 1},
        {{}, using_any_da0789_da0838, 0},
        {{"DA0938"}, using_any_da0789_da0938, 1},
        {{"DA0514", "DA0864"}, using_da0514_da0864, 1},
        {{"DA0864"}, using_da0514_da0864, 0},
        {{"DA0370", "DA0361"}, using_da0361_da0370, 1},
        {{"DA0361"}, using_da0361_da0370, 0},
        {{"DA0534"}, using_any_da0403_da0533_da0534, 1},
        {{"DA0501"}, using_any_da0403_da0501, 1},
        {{"DA0533"}, using_any_da0403_da0501, 0},
        {{"DA0690"}, using_rb_or_da0512_da0514_da0690, 1},
        {{}, using_rb_or_da0512_da0514_da0690, 0},
        {{"DA0848"}, using_currency_pair_tables, 1},
        {{}, using_currency_pair_tables, 0},
        {{}, using_always_on, 1},
    };
    make_company("c1");
    for (const scenario& s : scenarios) {
        set_projects("c1", s.projects);
        int (*ask)() = s.ask;
        // Each scenario has a run of its own, because switches such as using_any_da0789_da0838 are
        // asked several times with different projects and a kept answer could spoil the next.
        const child_run run = in_process([ask] {
            open_company("c1");
            note("answer", ask() != 0);
        });
        EXPECT_EQ(child_value(run.out, "answer"), std::to_string(s.answer)) << ::testing::PrintToString(s.projects);
    }
}

// DA0246 is installed throughout, so the answers depend on the system keys. Two roads lead to 1:
// NL_INSTAL, POCOMMST and POBUDGEXCD together, or POUSERBUDG at YES. On the first road, a missing
// POBUDGEXCD or NL_INSTAL at NO gives 0.
TEST_F(FeatureSwitches, PoBudgetNeedsDa0246AndBudgetKeys) {
    struct scenario {
        std::vector<std::pair<const char*, const char*>> keys;
        int answer;
    } scenarios[] = {
        {{{"POCOMMST", "C"}, {"POBUDGEXCD", "X"}}, 1},          // NL_INSTAL is YES in a new company
        {{{"POCOMMST", "C"}, {"POBUDGEXCD", nullptr}}, 0},
        {{{"NL_INSTAL", "NO"}, {"POCOMMST", "C"}, {"POBUDGEXCD", "X"}}, 0},
        {{{"POUSERBUDG", "YES"}}, 1},
    };
    make_company("c1");
    set_projects("c1", {"DA0246"});
    int n = 0;
    for (const scenario& s : scenarios) {
        // A company per scenario, k0 to k3, since keys set for one scenario would still be there
        // for the next.
        const std::string company = "k" + std::to_string(n++);
        make_company(company);
        set_projects(company, {"DA0246"});
        for (const auto& [name, value] : s.keys) set_key(company, name, value);
        const child_run run = in_process([company] {
            open_company(company);
            note("answer", using_da0246_po_budget());
        });
        EXPECT_EQ(child_value(run.out, "answer"), std::to_string(s.answer)) << company;
    }
    const child_run none = in_process([] {
        open_company("c1");
        note("answer", using_da0246_po_budget());
    });
    EXPECT_EQ(child_value(none.out, "answer"), "0");
}

// ---------------------------------------------------------------- switches on system keys

TEST_F(FeatureSwitches, KeySwitchesAnswerFromTheirKeysAndKeepErrcode) {
    make_company("c1");
    set_key("c1", "RB_INSTAL", "YES");
    set_key("c1", "OPPARTREL", "YES");
    set_key("c1", "LEGALPAPER", "INDIA");
    set_key("c1", "PLABCANAL", "NO");
    set_key("c1", "CBTRHIST", "YES");
    set_key("c1", "ISUK2001", "YES");
    set_key("c1", "IE_INSTAL", "YES");
    set_projects("c1", {"DA0582", "DA0512"});
    const child_run run = in_process([] {
        open_company("c1");
        struct {
            const char* name;
            int (*ask)();
        } cases[] = {{"rb", using_rb},
                     {"op_partrel", using_op_partrel},
                     {"india", using_legal_paper_india},
                     {"legal_doc", using_legal_paper_doc},
                     {"abc", using_pl_abc_analysis},
                     {"cb_hist", using_cb_trans_history},
                     {"rb_or", using_rb_or_da0512_da0514_da0690}};
        for (const auto& c : cases) {
            errcode = -55;
            const int answer = c.ask();
            // A changed errcode adds words to the line and so fails the comparison of the whole
            // output below. The exact values matter there: some of these switches say -1 for on
            // and others 1.
            note(std::string(c.name) + "=" + std::to_string(answer) + (errcode == -55 ? "" : " errcode changed"));
        }
        note("isuk2001", using_isuk2001());
        note("ie_da0582", using_ie_da0582());
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "rb=-1\nop_partrel=1\nindia=1\nlegal_doc=0\nabc=0\ncb_hist=-1\nrb_or=1\nisuk2001=-1\nie_da0582=1\n");
}

// INVOICE answers 1, COMMERCIAL 2, and another value or a missing key 0. The key is changed to
// COMMERCIAL in mid-run: with INVOICE the second call must still give 1, not 2.
TEST_F(FeatureSwitches, LegalPaperDocumentIsReadOncePerRun) {
    struct scenario {
        const char* value;
        int answer;
    } scenarios[] = {{"INVOICE", 1}, {"COMMERCIAL", 2}, {"OTHER", 0}, {nullptr, 0}};
    make_company("c1");
    for (const scenario& s : scenarios) {
        set_key("c1", "LEGALPAPER", s.value);
        const child_run run = in_process([this] {
            open_company("c1");
            note("first", using_legal_paper_doc());
            note("row", std::string(syrec.key) + "/" + syrec.value);
            set_key("c1", "LEGALPAPER", "COMMERCIAL");
            open_company("c1");
            note("second", using_legal_paper_doc());
        });
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(child_value(run.out, "first"), std::to_string(s.answer)) << (s.value ? s.value : "missing");
        EXPECT_EQ(child_value(run.out, "second"), std::to_string(s.answer)) << (s.value ? s.value : "missing");
        if (s.value) {
            EXPECT_EQ(child_value(run.out, "row"), std::string("LEGALPAPER/") + s.value);
        }
    }
}

// The answer is a layout number: 1 for a missing key, 2 for YES and 0 for NO;
// using_cheque_layout_yes is 1 just for layout 2. The value MAYBE written later must not change
// the layout within the run.
TEST_F(FeatureSwitches, ChequeLayoutIsReadOnceAndLeavesItsRowInTheSharedRecord) {
    struct scenario {
        const char* value;
        int layout;
        int yes;
    } scenarios[] = {{nullptr, 1, 0}, {"YES", 2, 1}, {"NO", 0, 0}};
    make_company("c1");
    for (const scenario& s : scenarios) {
        set_key("c1", "CHEQLAYOUT", s.value);
        const child_run run = in_process([this] {
            open_company("c1");
            // Cleared first, so a row noted below was put there by the switch and is not left over
            // from opening the company.
            std::memset(&syrec, 0, sizeof syrec);
            errcode = -55;
            note("layout", using_cheque_layout());
            note("errcode", errcode);
            note("row", std::string(syrec.key) + "/" + syrec.value);
            note("yes", using_cheque_layout_yes());
            set_key("c1", "CHEQLAYOUT", "MAYBE");
            open_company("c1");
            note("again", using_cheque_layout());
        });
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string what = s.value ? s.value : "missing";
        EXPECT_EQ(child_value(run.out, "layout"), std::to_string(s.layout)) << what;
        EXPECT_EQ(child_value(run.out, "yes"), std::to_string(s.yes)) << what;
        EXPECT_EQ(child_value(run.out, "again"), std::to_string(s.layout)) << what;
        EXPECT_EQ(child_value(run.out, "errcode"), "-55") << what;
        if (s.value) {
            EXPECT_EQ(child_value(run.out, "row"), std::string("CHEQLAYOUT/") + s.value);
        }
    }
}

// ---------------------------------------------------------------- narrative type 079

TEST_F(FeatureSwitches, NarrativeType079NeedsTheTypeAndOneOfItsCodes) {
    make_company("none");
    make_company("empty");
    make_company("coded");
    make_company("other");
    put_rows("empty", "ce/cenatype.m", {type_row("079", ' ')});
    put_rows("coded", "ce/cenatype.m", {type_row("079", ' ')});
    put_rows("coded", "ce/cenacode.m", {code_row("079", "A1", "First")});
    put_rows("other", "ce/cenatype.m", {type_row("079", ' '), type_row("080", ' ')});
    // The code is the same A1 but under type 080, the next in key order, so a search that ran past
    // 079 without comparing the type would wrongly answer on.
    put_rows("other", "ce/cenacode.m", {code_row("080", "A1", "Of another type")});
    const child_run run = in_process([] {
        for (const char* company : {"none", "empty", "coded", "other"}) {
            open_company(company);
            note(company, using_narrative_type_079());
        }
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "none=0\nempty=0\ncoded=-1\nother=0\n");
    EXPECT_EQ(count_lines(run.transcript, "POPUP"), 0);
}

// Six of the aliased projects are installed and give the six ones. The last two aliases concern
// DA0554, which is not installed, so they give 0 although PR_INSTAL is YES.
TEST_F(FeatureSwitches, AliasesForwardAndTheBlockIsZeroed) {
    make_company("c1");
    set_projects("c1", {"DA0388", "DA0675", "DA0512", "DA0526", "DA0534", "DA0551", "DA0848"});
    set_key("c1", "PR_INSTAL", "YES");
    const child_run run = in_process([] {
        open_company("c1");
        std::string answers;
        for (auto ask : {using_da0388_alias, using_da0675_alias, using_da0512_alias, using_da0526_alias,
                         using_da0534_alias, using_da0551_alias, using_pr_da0554_alias, using_pr_da0554_alias2})
            answers += ask() ? '1' : '0';
        note("aliases", answers);
        note("pairs_for", using_currency_pair_tables_for("ANY") != 0);
        unsigned char* block = static_cast<unsigned char*>(using_block_alloc());
        long sum = 0;
        // Bytes are read as unsigned, so the sum is 0 only if each of the 1249 bytes is 0;
        // negative values cannot cancel positive ones.
        for (int i = 0; i < 1249; ++i) sum += block[i];
        dy_free(block);
        note("block_sum", sum);
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "aliases=11111100\npairs_for=1\nblock_sum=0\n");
}

}  // namespace
