// Requisition entry on the temporary company, driven through the scripted
// screen: the numbering modes of the number screen, acting as another
// user, two clerks at once, a held requisition, and the checks of the
// header entry by level.
#include "purchasing/requisition_entry/requisition_entry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "tables/requisitions.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/build_paths.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/test_programs.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/consolidation_batches.h"
#include "tables/project_authority.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/user_activity.h"
#include "platform/base/password.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

void put_user(const char* id, double limit = 1000) {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.users_name, sizeof u.users_name, "%s", id);
    u.status_0 = u.status_1 = u.status_3 = u.status_4 = 'Y';
    u.authorise_limit = limit;
    put_row(path_of(26, "pouser.m").c_str(), u);
}

void put_supplier(const char* code) {
    plsupp_row p{};
    std::snprintf(p.supplier, sizeof p.supplier, "%-8.8s", code);
    put_row(path_of(19, "plsupp.m").c_str(), p);
}

// The current company takes part in purchasing across companies, so that
// it is its own purchase-ledger company.
void make_purchase_company() {
    const dbi_handle h(dbi_open((std::string(_mdpath) + "workdir.m").c_str(), 1, 0, 1));
    ASSERT_TRUE(h.ok()) << dbi_errmsg();
    char key[16] = "t1";
    char row[320];
    ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, row, sizeof row), 0);
    row[140] = 'Y';
    std::string modules(row + 142, strnlen(row + 142, 147));
    if (modules.find("po") == std::string::npos) modules += "po";
    std::snprintf(row + 142, 148, "%s", modules.c_str());
    ASSERT_GE(dbi_rewrt(h.get(), row, sizeof row, 0), 0);
}

void put_header(const char* number, char status = '0', const char* requisitioner = "CLERK") {
    poreq_row h{};
    h.current_status = status;
    char who[9];
    std::snprintf(who, sizeof who, "%-8.8s", requisitioner);
    std::memcpy(h.requisitioner, who, 8);
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", number);
    field_set(h.pl_company, "t1");
    // The requisitioner says when he wants the goods.
    field_set(h.required_date, "20/01/24");
    h.currency_rate = 1;
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
}

bool has_header(const char* number) {
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", number);
    return dbi_read(t.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) >= 0;
}

struct number_result {
    int key = -1;
    std::string number;
    std::string user;
    int created = 0;
};

// Runs the number screen at level in this (child) process.
number_result number_screen(char level) {
    setapp("pq", "requisition_entry", 10);
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
    poreq_context context;
    context.level = level;
    context.read_only = level == 'E';
    poreq_row header{};
    poreq_x ext{};
    char user[9] = "";
    number_result r;
    r.key = poreq_number_screen("number_entry", header, t.get(), context, ext, user);
    r.number = std::string(rtrim(field_text(header.requisition_number, 10)));
    r.user = std::string(rtrim(user));
    r.created = context.new_requisition;
    return r;
}

class RequisitionEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("VESTRA_USER", "CLERK", 1); }
    void SetUp() override {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        put_user("CLERK");
        put_user("BOSS");
        set_key("POLASTREQ", "R100");
        set_key("POREQFMT", "R###");
        set_key("POREQSEQ", nullptr);
    }
};

TEST_F(RequisitionEntry, SequenceModeRefusesATypedNewNumberAndF6GivesOne) {
    set_key("POREQSEQ", "YES");
    const child_result r = in_process(
        [] {
            const number_result n = number_screen('0');
            EXPECT_EQ(n.key, 6);
            EXPECT_EQ(n.number, "R101");
            EXPECT_EQ(n.created, 1);
        },
        "=R555\nF9\nENTER\nF6\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP record_missing (\"R555\")"), std::string::npos) << r.transcript;
    EXPECT_FALSE(has_header("R555"));
    EXPECT_TRUE(has_header("R101"));
}

// Where a number not on file is refused and where it makes a requisition.
TEST_F(RequisitionEntry, ANumberNotOnFileByModeAndLevel) {
    struct {
        const char* seq;
        const char* last;
        char level;
        bool made;
    } cases[] = {
        {nullptr, "R100", '0', true},   // 'Y': typed numbers are taken
        {"YES", "R100", '0', false},    // 'C': only the counter's
        {nullptr, "", '0', true},       // 'N': every number typed
        {nullptr, "R100", '2', false},  // not at a status level
        {nullptr, "R100", 'E', false},  // nor in enquiry
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        set_key("POREQSEQ", c.seq);
        set_key("POLASTREQ", c.last);
        const char level = c.level;
        const child_result r = in_process([level] { number_screen(level); }, "=R7\nF9\nENTER\nF1\n");
        EXPECT_EQ(has_header("R7"), c.made) << c.level << (c.seq ? c.seq : "") << "\n" << r.transcript;
    }
}

// BOSS has the password "secret" in the user activity table; NOBODY is a
// purchase user without a row there.
TEST_F(RequisitionEntry, AnotherUsersIdNeedsHisPassword) {
    put_header("R1", '0', "BOSS");
    put_user("NOBODY");
    nluact_row a{};
    std::snprintf(a.user, sizeof a.user, "%-8.8s", "BOSS");
    char stored[PWCRYP_LENGTH + 1];
    pwcryp("secret", "BOSS", PWCRYP_BUILT_IN_KEY, stored);
    std::memcpy(a.password, stored, sizeof a.password);
    put_row(path_of(574, "nluact.m").c_str(), a);
    put_user("BLANKY");
    nluact_row blank{};
    std::snprintf(blank.user, sizeof blank.user, "%-8.8s", "BLANKY");
    put_row(path_of(574, "nluact.m").c_str(), blank);
    // BOSS's limit is shown only to a clerk who may act as him.
    put_user("BOSS", 999999);
    struct {
        const char* script;
        int key;
        const char* user;
        bool refused;
    } cases[] = {
        {"=R1\nTAB\n=BOSS\nF9\n=wrong\nENTER\nENTER\nF1\n", 1, "CLERK", true},
        {"=R1\nTAB\n=NOBODY\nF9\nENTER\nF1\n", 1, "CLERK", true},
        // A user whose row holds no password is not acted as without one.
        {"=R1\nTAB\n=BLANKY\nF9\nENTER\nENTER\nF1\n", 1, "CLERK", true},
        {"=R1\nTAB\n=BOSS\nF9\n=secret\nENTER\n", 9, "BOSS", false},
    };
    for (const auto& c : cases) {
        const int key = c.key;
        const std::string user = c.user;
        const child_result r = in_process(
            [&] {
                const number_result n = number_screen('0');
                EXPECT_EQ(n.key, key);
                EXPECT_EQ(n.user, user);
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP activity_bad") != std::string::npos, c.refused) << r.transcript;
        EXPECT_EQ(r.transcript.find("secret"), std::string::npos) << "a password is never shown";
        if (c.refused) { EXPECT_EQ(r.transcript.find("999999"), std::string::npos) << c.script << r.transcript; }
    }
    // BOSS's password stored in the old form passes and is stored anew.
    char old_form[PWCRYP_LENGTH + 1];
    pwcryp_old("secret", PWCRYP_BUILT_IN_KEY, old_form);
    std::memcpy(a.password, old_form, sizeof a.password);
    put_row(path_of(574, "nluact.m").c_str(), a);
    const child_result renewed = in_process([] { EXPECT_EQ(number_screen('0').user, "BOSS"); },
                                          "=R1\nTAB\n=BOSS\nF9\n=secret\nENTER\n");
    EXPECT_EQ(renewed.status, 0) << renewed.transcript;
    const dbi_handle t(dbi_open(path_of(574, "nluact.m").c_str(), 0, 0, 0));
    char k[16] = "BOSS    ";
    nluact_row now{};
    ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &now, sizeof now), 0);
    EXPECT_EQ(std::string(now.password, sizeof now.password), std::string(stored, PWCRYP_LENGTH));
}

TEST_F(RequisitionEntry, TwoClerksTakingNewNumbersAtOnceGetDistinctNumbers) {
    const std::string out = (temp_company()->root() / "numbers").string();
    std::remove((out + "0").c_str());
    std::remove((out + "1").c_str());
    at_once(2, [&](int p) {
        std::string number;
        screen_scripted("F6\n", [&] { number = number_screen('0').number; });
        std::FILE* f = std::fopen((out + std::to_string(p)).c_str(), "w");
        if (!f) return 1;
        std::fputs(number.c_str(), f);
        std::fclose(f);
        return number.empty() ? 1 : 0;
    });
    const std::string a = slurp(out + "0"), b = slurp(out + "1");
    EXPECT_FALSE(a.empty());
    EXPECT_NE(a, b);
    EXPECT_TRUE(has_header(a.c_str()));
    EXPECT_TRUE(has_header(b.c_str()));
}

TEST_F(RequisitionEntry, ASecondClerkOnAHeldRequisitionIsToldItIsLocked) {
    put_header("R1");
    with_child_holding(
        "t1",
        [] {
            const int h = dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1);
            char k[16] = "R1        ";
            return dbi_read(h, DBI_EQUAL, k, 1, 1, nullptr, 0) >= 0;
        },
        [] {
            const child_result r = in_process([] { EXPECT_EQ(number_screen('0').key, 1); }, "=R1\nF9\nENTER\nF1\n");
            EXPECT_EQ(r.status, 0) << r.transcript;
            EXPECT_NE(r.transcript.find("POPUP record_locked (\"R1\")"), std::string::npos) << r.transcript;
        },
        "hold R1");
}

// The header entry of R1 at level; the key it ended with, the header after
// and the stopped-supplier flag.
int header_entry(char level, int new_requisition, poreq_row* out, int* stopped_out = nullptr) {
    setapp("pq", "requisition_entry", 10);
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
    poreq_row header{};
    poreq_x ext{};
    char k[16] = "R1        ";
    dbi_read(t.get(), DBI_EQUAL, k, 1, 1, &header, sizeof header);
    poreq_context context;
    context.level = level;
    context.new_requisition = new_requisition;
    int stopped = 0;
    const int key = poreq_header_entry("header_entry", header, context, ext, "CLERK", "", &stopped);
    if (out) *out = header;
    if (stopped_out) *stopped_out = stopped;
    return key;
}

// The requisitioner must say when he wants the goods: a blank or an
// impossible date is refused with the cursor on it, a date is kept as the
// runtime writes dates. A new requisition starts wanted by today.
TEST_F(RequisitionEntry, TheDateRequiredIsAskedUntilItIsADate) {
    put_header("R1");
    // R1 as one raised without a date required.
    const auto undated = [] {
        const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
        char k[16] = "R1        ";
        poreq_row h{};
        ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 1, &h, sizeof h), 0);
        std::memset(h.required_date, 0, sizeof h.required_date);
        ASSERT_GE(dbi_rewrt(t.get(), &h, sizeof h, 0), 0);
    };
    undated();
    const std::string out = (company->root() / "required").string();
    const child_result r = in_process(
        [&] {
            poreq_row h{};
            const int key = header_entry('0', 0, &h);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d %s", key, std::string(rtrim(field_text(h.required_date, 8))).c_str());
            std::fclose(f);
        },
        "F9\nENTER\n=31/02/24\nF9\nENTER\n=15/02/24\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    const size_t blank = r.transcript.find("POPUP required_date_blank");
    ASSERT_NE(blank, std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("READ ", blank), r.transcript.find("READ header_entry.required_date", blank))
        << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP required_date_invalid (\"31/02/24\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char result[64] = {};
    ASSERT_NE(std::fgets(result, sizeof result, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(result, "9 15/02/24");

    // A new one: today's date stands in the field and is taken.
    undated();
    const child_result fresh = in_process(
        [&] {
            poreq_row h{};
            EXPECT_EQ(header_entry('0', 1, &h), 9);
            EXPECT_EQ(std::string(rtrim(field_text(h.required_date, 8))), datconv(today()));
        },
        "F9\n");
    ASSERT_EQ(fresh.status, 0) << fresh.transcript;
    EXPECT_EQ(fresh.transcript.find("POPUP required_date"), std::string::npos) << fresh.transcript;
}

TEST_F(RequisitionEntry, TheFieldsOfferedFollowTheLevel) {
    put_header("R1", '2');
    const child_result low = in_process([] { header_entry('0', 0, nullptr); }, "F1\n");
    EXPECT_NE(low.transcript.find("READ header_entry.paper_number"), std::string::npos) << low.transcript;
    const child_result two = in_process([] { header_entry('2', 0, nullptr); }, "F1\n");
    EXPECT_EQ(two.transcript.find("READ header_entry.paper_number"), std::string::npos) << two.transcript;
    EXPECT_NE(two.transcript.find("READ header_entry.commit_year"), std::string::npos) << two.transcript;
}

// With the type, delivery address and consolidation projects on, level 2
// offers their fields beside the commitment year and memos; a consolidation
// mark other than Y or N is refused.
TEST_F(RequisitionEntry, Level2OffersTheFieldsOfTheSwitchedOnProjects) {
    install_projects({"DA0569", "DA0238", "DA0682"});
    put_header("R1", '2');
    make_purchase_company();
    // commit_year, memo 1, memo 2, req_type, delivery_address, consolidate
    const child_result r = in_process([] { EXPECT_EQ(header_entry('2', 0, nullptr), 1); },
                                    "TAB\nTAB\nTAB\nTAB\nTAB\n=X\nF9\nENTER\nF1\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    for (const char* field : {"commit_year", "memo[1]", "memo[2]", "req_type", "delivery_address", "consolidate"})
        EXPECT_NE(r.transcript.find(std::string("READ header_entry.") + field), std::string::npos) << field << "\n"
                                                                                                  << r.transcript;
    EXPECT_EQ(r.transcript.find("READ header_entry.paper_number"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_cons_code"), std::string::npos) << r.transcript;
}

TEST_F(RequisitionEntry, TheCommitYearTakesBlankNOrP) {
    put_header("R1", '2');
    make_purchase_company();
    struct {
        const char* typed;
        bool refused;
    } cases[] = {{"X", true}, {"N", false}, {"P", false}, {" ", false}};
    for (const auto& c : cases) {
        const std::string script = std::string("=") + c.typed + "\nF9\n" + (c.refused ? "ENTER\nF1\n" : "");
        const bool refused = c.refused;
        const child_result r = in_process(
            [refused] { EXPECT_EQ(header_entry('2', 0, nullptr), refused ? 1 : 9); }, script);
        EXPECT_EQ(r.status, 0) << c.typed << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP commit_year_invalid") != std::string::npos, c.refused) << r.transcript;
    }
}

TEST_F(RequisitionEntry, AnOrderOfAnotherSupplierAsksAndF4TakesItsSupplier) {
    put_header("R1", '0');
    make_purchase_company();
    put_supplier("SUP1");
    put_supplier("SUP2");
    pohead_row o{};
    std::snprintf(o.order_no, sizeof o.order_no, "%-10.10s", "PO9");
    std::snprintf(o.supplier_no, sizeof o.supplier_no, "%-8.8s", "SUP2");
    put_row("po/pohead.m", o);
    pohead_row dead{};
    std::snprintf(dead.order_no, sizeof dead.order_no, "%-10.10s", "PO10");
    field_set(dead.status, "9");
    put_row("po/pohead.m", dead);

    // "order" field 2, "supplier" field 5 at level 0.
    const child_result r = in_process(
        [] {
            poreq_row h{};
            EXPECT_EQ(header_entry('0', 0, &h), 9);
            EXPECT_EQ(std::string(rtrim(field_text(h.supplier_code, 8))), "SUP2");
        },
        "TAB\n=PO10\nF9\nENTER\n=PO9\nTAB\nTAB\nTAB\n=SUP1\nF9\nF4\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP order_number_invalid (\"PO10\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("supplier SUP2"), std::string::npos) << r.transcript;
}

// With DA0383 and DA0421 a stopped supplier is refused while the
// requisition is raised (status 0 or 1) and only flagged later on.
TEST_F(RequisitionEntry, AStoppedSupplierByStatus) {
    install_projects({"DA0383", "DA0421"});
    make_purchase_company();
    plsupp_row p{};
    std::snprintf(p.supplier, sizeof p.supplier, "%-8.8s", "STOP");
    reinterpret_cast<char*>(&p)[232] = 'Y';
    put_row(path_of(19, "plsupp.m").c_str(), p);
    struct {
        char status;
        int key;
        int stopped;
    } cases[] = {{'0', 1, 0}, {'1', 1, 0}, {'2', 9, -1}};
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        put_header("R1", c.status);
        const int key = c.key, flag = c.stopped;
        const child_result r = in_process(
            [key, flag] {
                int stopped = 0;
                EXPECT_EQ(header_entry('0', 0, nullptr, &stopped), key);
                EXPECT_EQ(stopped, flag);
            },
            std::string("TAB\nTAB\nTAB\nTAB\n=STOP\nF9\n") + (c.key == 1 ? "ENTER\nF1\n" : ""));
        EXPECT_EQ(r.status, 0) << c.status << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("POPUP supplier_stopped") != std::string::npos, c.key == 1) << r.transcript;
    }
    install_projects({});
}

TEST_F(RequisitionEntry, F5RingsOnANewRequisition) {
    put_header("R1", '0');
    const child_result r = in_process([] { EXPECT_EQ(header_entry('0', 1, nullptr), 1); }, "F5\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
}

// A new requisition left from its header (F1) leaves no header behind,
// whether its number came from the counter (F6) or was typed; a number
// the counter gave stays used, so the next F6 gives the one after it.
TEST_F(RequisitionEntry, ANewRequisitionLeftFromItsHeaderLeavesNoHeader) {
    struct {
        const char* script;
        const char* left;     // the number left from its header
        const char* counter;  // POLASTREQ afterwards
    } cases[] = {
        {"F6\nF1\nF1\n", "R101", "R101"},
        {"F6\nF1\nF6\nF1\nF1\n", "R102", "R102"},
        {"=R7\nF9\nF1\nF1\n", "R7", "R100"},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        set_key("POLASTREQ", "R100");
        const child_result r = in_child(
            [] {
                const char* values[] = {"0"};
                poreq_header_entry_program(program_params{1, values});
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.script << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("requisition_number = \"") + c.left), std::string::npos)
            << c.script << r.transcript;
        for (const char* number : {"R101", "R102", "R7"})
            EXPECT_FALSE(has_header(number)) << c.script << " " << number << r.transcript;
        EXPECT_EQ(key_value("POLASTREQ"), c.counter) << c.script;
    }
}

// The program as a clerk runs it at level 0: a new number, the header, a
// comment line, the status change, and the number screen again to leave.
TEST_F(RequisitionEntry, TheProgramRaisesARequisitionEndToEnd) {
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    const child_result r = in_child(
        [] {
            const char* values[] = {"0"};
            poreq_header_entry_program(program_params{1, values});
        },
        "F6\nF9\n=dd\nF9\nTAB\n=Deliver to the back door\nF9\nF1\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has_header("R101")) << r.transcript;
    poreqd_row line{};
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    char k[16] = "R101      0001";
    ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &line, sizeof line), 0) << r.transcript;
    EXPECT_EQ(std::string(rtrim(field_text(line.long_description))), "Deliver to the back door");
    // The comment line shows its text on the line page, not only its "dd".
    EXPECT_NE(r.transcript.find("comm_desc[1] = \"Deliver to the back door\""), std::string::npos) << r.transcript;
}

// The program at the manager's level and in enquiry, on a requisition at
// status 2: the manager changes the commitment year only and sees the
// lines; the enquiry shows the header and the lines and changes nothing.
TEST_F(RequisitionEntry, TheProgramRunsAtTheManagersLevelAndInEnquiry) {
    const struct {
        const char* level;
        const char* script;
        char commit_year;    // stored after the run
        const char* read;    // a field read on the way
        const char* unread;  // one never read
    } cases[] = {
        // F1 on the status menu leaves the requisition where it stands,
        // without the next user's screen.
        {"2", "=R1\nF9\n=N\nF9\nF1\nF1\nF1\n", 'N', "READ header_entry.commit_year",
         "READ header_entry.supplier_code"},
        {"E", "=R1\nF9\nF9\nF1\nF1\n", '\0', "MENU", "READ header_entry"},
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        put_supplier("SUP1");
        poreq_row head{};
        head.current_status = '2';
        std::memcpy(head.requisitioner, "CLERK   ", 8);
        std::snprintf(head.requisition_number, sizeof head.requisition_number, "%-10.10s", "R1");
        field_set(head.pl_company, "t1");
        field_set(head.supplier_code, "SUP1");
        head.currency_rate = 1;
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), head);
        poreqd_row line{};
        std::memcpy(line.requisition_number, "R1        ", 10);
        std::memcpy(line.line_number, "0001", 4);
        line.line_type[0] = 'C';
        std::memcpy(line.warehouse, "d ", 2);
        field_set(line.long_description, "Deliver to the back door");
        put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), line);
        const std::string level = c.level;
        const child_result r = in_child(
            [&] {
                const char* values[] = {level.c_str()};
                poreq_header_entry_program(program_params{1, values});
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.level << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find(c.read), std::string::npos) << c.level << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find(c.unread), std::string::npos) << c.level << "\n" << r.transcript;
        poreq_row h{};
        const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
        char k[16] = "R1        ";
        ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &h, sizeof h), 0) << c.level;
        EXPECT_EQ(h.current_status, '2') << c.level;
        EXPECT_EQ(h.commit_year[0] == ' ' ? '\0' : h.commit_year[0], c.commit_year) << c.level;
    }
}

// Product conversions need multiple purchase units: with STPRODCONV YES
// and POMULTUNIT not MULTIPLE the clerk is told so by a pop-up before the
// number is asked, and the program ends as a normal end does.
TEST_F(RequisitionEntry, ProductConversionsWithoutPurchaseUnitsEndTheProgramWithItsPopUp) {
    for (const char* units : {"", "BUY"}) {
        set_key("STPRODCONV", "YES");
        set_key("POMULTUNIT", *units ? units : nullptr);
        const child_result r = in_child(
            [] {
                const char* values[] = {"0"};
                poreq_header_entry_program(program_params{1, values});
            },
            "ENTER\n");
        set_key("STPRODCONV", nullptr);
        set_key("POMULTUNIT", nullptr);
        EXPECT_EQ(r.status, 0) << units << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP STPRODCONV_incomp"), std::string::npos) << units << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("READ number_entry"), std::string::npos) << units << "\n" << r.transcript;
    }
}

// A level that is not one of the activity levels ends the program with a
// non-zero status before it opens anything.
TEST_F(RequisitionEntry, TheProgramRefusesAnUnknownLevel) {
    for (const char* level : {"9", "00", "x"}) {
        const child_result r = in_child(
            [level] {
                const char* values[] = {level};
                poreq_header_entry_program(program_params{1, values});
            },
            "F1\n");
        EXPECT_EQ(r.status, 1) << level << "\n" << r.transcript;
    }
}

// An invalid delivery state on the tax form is refused and the state is
// read again; F1 then leaves without accepting.
TEST_F(RequisitionEntry, AnInvalidDeliveryStateGoesBackToItsField) {
    const child_result r = in_process(
        [] {
            setapp("pq", "requisition_entry", 10);
            poreq_context context;
            poreq_x ext{};
            EXPECT_FALSE(poreq_legal_tax_entry(1, context, ext));
        },
        "=ZZ\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t refused = r.transcript.find("POPUP invalid_state_code");
    ASSERT_NE(refused, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ lp_header_details.delivery_state", refused), std::string::npos) << r.transcript;
}

// F5 on a requisition on file at level 0, confirmed, deletes it with its
// lines.
TEST_F(RequisitionEntry, F5DeletesARequisitionWithItsLines) {
    put_header("R1", '0');
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    poreqd_row l{};
    std::snprintf(l.requisition_number, 11, "%-10.10s", "R1");
    std::snprintf(l.line_number, sizeof l.line_number, "0001");
    l.line_type[0] = 'C';
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), l);
    const child_result r = in_child(
        [] {
            const char* values[] = {"0"};
            poreq_header_entry_program(program_params{1, values});
        },
        "=R1\nF9\nF5\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("CONFIRM confirm_delete (\"R1\")"), std::string::npos) << r.transcript;
    EXPECT_FALSE(has_header("R1")) << r.transcript;
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    char k[16] = "R1        0001";
    EXPECT_LT(dbi_read(t.get(), DBI_EQUAL, k, 1, 0, nullptr, 0), 0);
}

// Under consolidation an enquiry, or a requisition at status 5, shows the
// batch it stands in; one in no batch goes straight on.
TEST_F(RequisitionEntry, TheBatchOfAConsolidatedRequisitionIsShown) {
    set_projects({"DA0682"});
    clear_table(path_of(641, "pobdref.m").c_str());
    clear_table(path_of(642, "pobhref.m").c_str());
    pobdref_row reference{};
    field_set(reference.batch_number, "B00042");
    field_set(reference.sequence, "0001");
    field_set(reference.requisition, "R300");
    put_row(path_of(641, "pobdref.m").c_str(), reference);
    pobhref_row batch{};
    field_set(batch.batch_number, "B00042");
    field_set(batch.raised_by, "BOSS");
    field_set(batch.raised_date, "01/12/26");
    field_set(batch.batch_status, "OPEN");
    put_row(path_of(642, "pobhref.m").c_str(), batch);
    struct {
        const char* number;
        char status;
        char level;
        bool shown;
    } cases[] = {
        {"R300", '5', 'E', true},   // enquiry
        {"R300", '3', 'E', true},   // enquiry at any status
        {"R301", '5', 'E', false},  // in no batch
        {"R300", '3', '3', false},  // entry below status 5
    };
    for (const auto& c : cases) {
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        put_header(c.number, c.status);
        const char level = c.level;
        const std::string script = std::string("=") + c.number + "\nF9\n" + (c.shown ? "F9\n" : "") + "F1\n";
        const child_result r = in_process([level] { EXPECT_EQ(number_screen(level).key, 9); }, script);
        EXPECT_EQ(r.status, 0) << c.number << c.level << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("Requisition R300 stands in consolidation batch B00042") != std::string::npos,
                  c.shown)
            << c.number << c.level << "\n" << r.transcript;
        if (c.shown) {
            EXPECT_NE(r.transcript.find("Batch raised by BOSS on 01/12/26, status OPEN"), std::string::npos)
                << r.transcript;
        }
    }
    set_projects({});
}

// Where planning is installed, level 2 offers the two planning flags: each
// must be Y or N, and they are stored upper case.
TEST_F(RequisitionEntry, ThePlanningFlagsTakeYOrN) {
    set_key("MR_INSTAL", "YES");
    put_header("R1", '2');
    make_purchase_company();
    struct {
        const char* include;
        const char* firm;
        const char* refused;  // the message, or null
    } cases[] = {{"X", "N", "include_mrp_invalid"}, {"Y", "Z", "firm_planned_invalid"}, {"y", "n", nullptr}};
    for (const auto& c : cases) {
        // commit_year, memo 1, memo 2, then the flags.
        const std::string script = std::string("TAB\nTAB\nTAB\n=") + c.include + "\nTAB\n=" + c.firm + "\nF9\n" +
                                   (c.refused ? "ENTER\nF1\n" : "");
        const bool refused = c.refused != nullptr;
        const child_result r = in_process(
            [refused] {
                poreq_row h{};
                EXPECT_EQ(header_entry('2', 0, &h), refused ? 1 : 9);
                if (!refused) {
                    EXPECT_EQ(std::string(h.mrp_flag, 1), "Y");
                    EXPECT_EQ(std::string(h.mrp_firm_planned, 1), "N");
                }
            },
            script);
        EXPECT_EQ(r.status, 0) << c.include << c.firm << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find("READ header_entry.mrp_firm_planned"), std::string::npos) << r.transcript;
        if (c.refused) {
            EXPECT_NE(r.transcript.find(std::string("POPUP ") + c.refused), std::string::npos) << r.transcript;
        }
    }
    // A new requisition starts from the form's N and N.
    const child_result fresh = in_process(
        [] {
            poreq_row h{};
            EXPECT_EQ(header_entry('2', 1, &h), 9);
            EXPECT_EQ(std::string(h.mrp_flag, 1), "N");
            EXPECT_EQ(std::string(h.mrp_firm_planned, 1), "N");
        },
        "F9\n");
    EXPECT_EQ(fresh.status, 0) << fresh.transcript;
    set_key("MR_INSTAL", nullptr);
}

// F8 shows the supplier: where the supplier is entered his details may be
// changed for the requisition (F1 only rings there); above, they are only
// shown. A supplier awaiting authorisation is refused before the form.
TEST_F(RequisitionEntry, F8ShowsTheSupplierAndWhereEnteredLetsHisDetailsChange) {
    put_header("R1", '0');
    make_purchase_company();
    put_supplier("SUP1");
    {
        const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
        poreq_row h{};
        char k[16] = "R1        ";
        ASSERT_GE(dbi_read(t.get(), DBI_EQUAL, k, 1, 1, &h, sizeof h), 0);
        field_set(h.supplier_code, "SUP1");
        ASSERT_GE(dbi_rewrt(t.get(), &h, sizeof h, 0), 0);
    }
    // Supplier name, alpha, then the reference.
    const child_result edited = in_process(
        [] {
            poreq_row h{};
            EXPECT_EQ(header_entry('0', 0, &h), 9);
            EXPECT_EQ(std::string(rtrim(field_text(h.supplier_ref, 20))), "Their ref 7");
        },
        "F8\nTAB\nTAB\n=Their ref 7\nF1\nF9\nF9\n");
    EXPECT_EQ(edited.status, 0) << edited.transcript;
    EXPECT_NE(edited.transcript.find("READ supplier.supplier_ref"), std::string::npos) << edited.transcript;
    EXPECT_NE(edited.transcript.find("BELL"), std::string::npos) << edited.transcript;

    const child_result shown = in_process([] { header_entry('2', 0, nullptr); }, "F8\nF9\nF1\n");
    EXPECT_EQ(shown.status, 0) << shown.transcript;
    EXPECT_NE(shown.transcript.find("FORM supplier"), std::string::npos) << shown.transcript;
    EXPECT_EQ(shown.transcript.find("READ supplier."), std::string::npos) << shown.transcript;

    install_projects({"DA0555"});
    plsuppu_row pending{};
    field_set(pending.supplier, "SUP1");
    put_row("pl/plsuppu.m", pending);
    const child_result refused = in_process([] { header_entry('0', 0, nullptr); }, "F8\nENTER\nF1\n");
    install_projects({});
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("POPUP supplier_not_auth (\"SUP1\")"), std::string::npos) << refused.transcript;
    EXPECT_EQ(refused.transcript.find("FORM supplier"), std::string::npos) << refused.transcript;
    clear_table("pl/plsuppu.m");
}

// The forms the header's keys open close on F9 and hand back to the
// header, which F1 then leaves.
TEST_F(RequisitionEntry, TheHeadersFormsCloseOnF9) {
    put_header("R1", '2');
    make_purchase_company();
    for (const char* key : {"F4", "F8"}) {
        const child_result r =
            in_process([] { EXPECT_EQ(header_entry('2', 0, nullptr), 1); }, std::string(key) + "\nF9\nF1\n");
        EXPECT_EQ(r.status, 0) << key << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("The script ran out"), std::string::npos) << key << "\n" << r.transcript;
    }
}

// F2 on the supplier field browses the purchase-ledger company's suppliers
// and takes the one chosen.
TEST_F(RequisitionEntry, F2OnTheSupplierFieldTakesTheChosenSupplier) {
    put_header("R1", '0');
    make_purchase_company();
    clear_table(path_of(19, "plsupp.m").c_str());
    put_supplier("SUP1");
    // paper, order, PL company, NL company, supplier.
    const child_result r = in_process(
        [] {
            poreq_row h{};
            EXPECT_EQ(header_entry('0', 0, &h), 9);
            EXPECT_EQ(std::string(rtrim(field_text(h.supplier_code, 8))), "SUP1");
        },
        "TAB\nTAB\nTAB\nTAB\nF2\nENTER\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
}

// Under kept rates F4 on the supplier page is offered; a requisition in
// the local currency has no rate to show.
TEST_F(RequisitionEntry, TheSupplierPageOffersRatesUnderKeptRates) {
    put_header("R1", '0');
    make_purchase_company();
    install_projects({"DA0659"});
    const child_result r = in_process([] { EXPECT_EQ(header_entry('0', 0, nullptr), 1); }, "F8\nF4\nENTER\nF9\nF1\n");
    install_projects({});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("F4 Rates"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP supplier_local"), std::string::npos) << r.transcript;
}

}  // namespace

// At a real terminal the status menu and the next-user form stand alone:
// nothing of the header they replace shows through them, and "Next user"
// is asked once.
TEST_F(RequisitionEntry, TheStatusChangeStandsAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    put_user("clerk");
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "0"}));
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("R101")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Insert")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Choose the new status")) << pane.screen();
    const std::string menu = pane.screen();
    for (const char* beneath : {"Split", "Requested by", "Analysis", "Created", "Rate"})
        EXPECT_EQ(menu.find(beneath), std::string::npos) << beneath << "\n" << menu;
    // The bar stands on the status proposed (1), the current one (0) is
    // marked otherwise: the clerk sees which of them F9 takes.
    const std::string marked = pane.screen_with_attributes();
    const auto marking = [&](const char* text) {
        const size_t at = marked.find(text);
        if (at == std::string::npos) return std::string("-");
        const size_t line = marked.rfind('\n', at);
        std::string before = marked.substr(line == std::string::npos ? 0 : line + 1,
                                           at - (line == std::string::npos ? 0 : line + 1));
        // The status digit itself stands between the sequences.
        for (size_t i = 0; i < before.size(); ++i) {
            if (before[i] == '\x1b') {
                i = before.find('m', i);
                if (i == std::string::npos) break;
            } else if (before[i] >= '0' && before[i] <= '5') {
                before[i] = '#';
                break;
            }
        }
        return before;
    };
    EXPECT_NE(marking("   Raised"), marking("   With the buyer")) << marked;
    EXPECT_NE(marking("   Raised"), marking("   With the manager")) << marked;
    // The statuses the level may not give stand dimmed beside the others.
    const auto dimmed = [&](const char* text) {
        const size_t at = marked.find(text);
        return at != std::string::npos && at >= 4 && marked.compare(at - 4, 4, "\x1b[2m") == 0;
    };
    for (const auto& [text, dim] : {std::pair{"Raised", false}, std::pair{"With the buyer", false},
                                    std::pair{"With the manager", true}, std::pair{"Authorised", true}})
        EXPECT_EQ(dimmed(text), dim) << text << "\n" << marked;
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Comment")) << pane.screen();
    const std::string next = pane.screen();
    EXPECT_EQ(next.find("Next user"), next.rfind("Next user")) << next;
    EXPECT_EQ(next.find("Requested by"), std::string::npos) << next;
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_TRUE(has_header("R101"));
    std::filesystem::remove_all(dir);
}

// The line list marks an existing requisition amended on the number
// screen; that screen stays off while the status is chosen.
TEST_F(RequisitionEntry, TheNumberScreenStaysOffUnderTheStatusMenuAfterAnAmendment) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    put_user("clerk");
    put_header("R7", '0', "clerk");
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    for (const char* n : {"0001", "0002"}) {
        poreqd_row l{};
        std::snprintf(l.requisition_number, 11, "%-10.10s", "R7");
        std::snprintf(l.line_number, sizeof l.line_number, "%s", n);
        l.line_type[0] = 'C';
        std::memcpy(l.warehouse, "dd", 2);
        put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), l);
    }
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "0"}));
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.type("R7");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("0002")) << pane.screen();
    pane.keys({"F5"});
    ASSERT_TRUE(pane.wait_for("Delete line 0001?")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Insert")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Choose the new status")) << pane.screen();
    const std::string menu = pane.screen();
    for (const char* beneath : {"Amended", "Limit", "User"})
        EXPECT_EQ(menu.find(beneath), std::string::npos) << beneath << "\n" << menu;
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Comment")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    std::filesystem::remove_all(dir);
}

// The history and the supplier page stand where the header stands: none
// of the header's labels show under them at a terminal.
TEST_F(RequisitionEntry, TheHeadersPagesStandAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    put_user("clerk");
    put_header("R8", '0', "clerk");
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "0"}));
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.type("R8");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    const struct {
        const char* key;
        const char* shown;  // a text of the page
    } pages[] = {{"F4", "Stage"}, {"F8", "Reference"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.key);
        pane.keys({page.key});
        ASSERT_TRUE(pane.wait_for(page.shown)) << pane.screen();
        const std::string screen = pane.screen();
        for (const char* beneath : {"Commit year", "Requested by", "Description only", "Memo"})
            EXPECT_EQ(screen.find(beneath), std::string::npos) << beneath << "\n" << screen;
        EXPECT_EQ(screen.find("Next user"), screen.rfind("Next user")) << screen;
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("Commit year")) << pane.screen();
    }
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F6 New number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    std::filesystem::remove_all(dir);
}

// In enquiry too the history and the supplier page stand alone, and the
// header stands again after each.
TEST_F(RequisitionEntry, TheEnquirysPagesStandAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    put_user("clerk");
    put_header("R8", '1', "clerk");
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "E"}));
    ASSERT_TRUE(pane.wait_for("F2 Browse")) << pane.screen();
    pane.type("R8");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Requested by")) << pane.screen();
    const struct {
        const char* key;
        const char* shown;
    } pages[] = {{"F4", "Stage"}, {"F8", "Reference"}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.key);
        pane.keys({page.key});
        ASSERT_TRUE(pane.wait_for(page.shown)) << pane.screen();
        const std::string screen = pane.screen();
        EXPECT_EQ(screen.find("Requested by"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("Next user"), screen.rfind("Next user")) << screen;
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("Requested by")) << pane.screen();
    }
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F2 Browse")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    std::filesystem::remove_all(dir);
}

// The kept rates shown from the supplier page of the enquiry stand alone:
// nothing of the supplier page shows under them.
TEST_F(RequisitionEntry, TheKeptRatesStandAloneAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    put_user("clerk");
    currency_test::write_classic("t1");
    set_key("BASECURR", "GBP");
    install_projects({"DA0659"});
    clear_table(path_of(POREQ_FILE, "poreqe.m").c_str());
    const child_result written = in_process([] {
        poreq_row h{};
        h.current_status = '1';
        field_set(h.requisition_number, "R6");
        field_set(h.requisitioner, "clerk");
        field_set(h.pl_company, "t1");
        field_set(h.supplier_code, "SUP1");
        field_set(h.currency_code, "EUR");
        h.currency_rate = 1;
        h.create_date = 9000;
        poreq_x x{};
        x.exrate1 = 1.15;
        field_set(x.exop1, "*");
        const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1));
        FXMarkColumns(POREQ_FILE, -1);
        FileWritex(POREQ_FILE, 1, t.get(), &h, &x, 0, sizeof h, sizeof x);
        ASSERT_GE(errcode, 0);
    });
    ASSERT_EQ(written.status, 0) << written.transcript;
    const auto dir = company->root() / "pane";
    std::filesystem::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(company->root(), "t1"), {VESTRAP_BIN, "poreq_header_entry", "E"}));
    ASSERT_TRUE(pane.wait_for("F2 Browse")) << pane.screen();
    pane.type("R6");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Requested by")) << pane.screen();
    pane.keys({"F8"});
    ASSERT_TRUE(pane.wait_for("F4 Rates")) << pane.screen();
    pane.keys({"F4"});
    ASSERT_TRUE(pane.wait_for("Target currency")) << pane.screen();
    const std::string rates = pane.screen();
    EXPECT_EQ(rates.find("Supplier"), std::string::npos) << rates;
    EXPECT_EQ(rates.find("Rate 1.15"), std::string::npos) << rates;
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F4 Rates")) << pane.screen();
    EXPECT_NE(pane.screen().find("Supplier"), std::string::npos) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Requested by")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F2 Browse")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    std::filesystem::remove_all(dir);
    install_projects({});
    set_key("BASECURR", nullptr);
}

// Below the buyer (levels 0 and 1) the supplier's side and the buyer date
// are entered; at level 2 only the commitment year and the memos are, the
// supplier standing on the form as text.
TEST_F(RequisitionEntry, TheSupplierAndDateFieldsAreEnteredBelowTheBuyerOnly) {
    put_header("R1", '2');
    make_purchase_company();
    struct {
        char level;
        int tabs;  // to the last field, from which F1 leaves
        std::vector<const char*> read;
        std::vector<const char*> not_read;
    } cases[] = {
        {'0', 23, {"supplier_code", "buyer_date", "commit_year", "memo[1]", "description_only"}, {}},
        {'1', 22, {"supplier_code", "buyer_date", "commit_year", "memo[2]"}, {"description_only"}},
        {'2', 2, {"commit_year", "memo[1]", "memo[2]"}, {"supplier_code", "buyer_date", "paper_number"}},
    };
    for (const auto& c : cases) {
        std::string script;
        for (int i = 0; i < c.tabs; ++i) script += "TAB\n";
        script += "F1\n";
        const char level = c.level;
        const child_result r = in_process([level] { EXPECT_EQ(header_entry(level, 0, nullptr), 1); }, script);
        EXPECT_EQ(r.status, 0) << c.level << "\n" << r.transcript;
        for (const char* field : c.read)
            EXPECT_NE(r.transcript.find(std::string("READ header_entry.") + field), std::string::npos)
                << c.level << " " << field << "\n" << r.transcript;
        for (const char* field : c.not_read)
            EXPECT_EQ(r.transcript.find(std::string("READ header_entry.") + field), std::string::npos)
                << c.level << " " << field << "\n" << r.transcript;
    }
}
