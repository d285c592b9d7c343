// The status change of a requisition on the temporary company, driven
// through the scripted screen: the statuses offered at each level, the
// refusals that keep the status, the stamps and the next user, the order
// raised at status 5 and an order that could not be raised.
#include "purchasing/requisition_status/requisition_status.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/brazil_taxes.h"
#include "tables/commitments.h"
#include "tables/nominal.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so the temporary company is asked for before any test body runs;
// change() reaches the same environment again through temp_company() for the folder of its answer
// file.
TempCompanyEnvironment* const company = temp_company();

// Nothing is put between prefix and name, so the prefix has to bring its own separator. The po/
// and nl/ tables are named by literal paths instead.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The four flags fill status_0, status_1, status_3 and status_4 in that order; nothing is set for
// 2 or 5. "NNNN" makes a user whom the next-user form turns away at status 3. The limit is what
// the tests weigh against a requisition's total, and manager is who takes over when that limit is
// exceeded.
void put_user(const char* id, const char* manager, double limit, const char* flags = "YYYY") {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.users_name, sizeof u.users_name, "%s", id);
    std::snprintf(u.manager, sizeof u.manager, "%-8.8s", manager);
    u.status_0 = flags[0];
    u.status_1 = flags[1];
    u.status_3 = flags[2];
    u.status_4 = flags[3];
    u.authorise_limit = limit;
    put_row(path_of(26, "pouser.m").c_str(), u);
}

// Every header is R1 and the table is emptied first, so a test has one header at a time and a
// second call replaces the first. Lines and codings are left alone, which lets a test put the same
// requisition at another status.
void put_header(char status, double total, const char* requisitioner = "CLERK") {
    // The header's key is not its leading bytes: a header is written afresh.
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    poreq_row h{};
    h.current_status = status;
    std::snprintf(h.requisitioner, sizeof h.requisitioner + 1, "%-8.8s", requisitioner);
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", "R1");
    field_set(h.supplier_code, "SUP1");
    field_set(h.supplier_name, "First Supplier");
    h.currency_rate = 1;
    h.total_cost = total;
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
}

// The product is the service FIT that SetUp puts on file. With quantity and unit factor both 1,
// the unit costs equal the line's total, so the cost passed in should match the header's total
// given to put_header.
void put_service_line(int n, double cost) {
    poreqd_row r{};
    std::snprintf(r.requisition_number, 11, "%-10.10s", "R1");
    std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
    r.line_type[0] = 'S';
    field_set(r.warehouse, "  ");
    field_set(r.product_code, "FIT");
    field_set(r.description, "Fitting");
    r.unit_conv[0] = '*';
    r.unit_factor = 1;
    r.quantity = 1;
    r.stock_quantity = 1;
    r.total_cost = cost;
    r.net_st_unit_cost = cost;
    r.net_st_foreign_cost = cost;
    put_row(path_of(POREQD_FILE, "poreqd.m").c_str(), r);
}

// The letter says whose line is coded: 'R' for a requisition line, 'O' for an order line. The key
// text is the document number filled to ten places and then the line in four. The row's values
// stay zero, so a test that needs a coded value builds its own row.
void put_code(const char* letter_key, char letter, const char* account) {
    ponlcode_row row{};
    ponl_key(letter, letter_key, 0, row.coding_key);
    field_set(row.account, account);
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// Reads R1 from the table, not from the header the change worked on in memory, so the tests judge
// what was really written. The status of the read is not looked at: with no row found, the zeroed
// header comes back and its current_status is '\0', which equals none of the digits expected.
poreq_row stored() {
    poreq_row h{};
    const int handle = dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0);
    char key[16] = "R1        ";
    dbi_read(handle, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(handle, 0);
    return h;
}

std::string id(const char* field) { return std::string(rtrim(std::string(field, strnlen(field, 8)))); }

// Runs the status change of R1 as user at the level; the child's answer
// and what the screen showed.
// own_process runs it in a child process of its own, for a clerk whose
// script ends where he stops.
child_result change(const char* user, char level, const char* script, int amended = 0, int* answer = nullptr,
                    bool own_process = false) {
    // The body may run in another process, where a variable of the caller could not be set, so the
    // answer travels through this file. An older one is removed first, or a change that stops
    // halfway would seem to have given the previous answer.
    const std::string out = (temp_company()->root() / "changed").string();
    std::remove(out.c_str());
    const std::function<void()> body = [&] {
            setapp("pq", "requisition_entry", 10);
            poreq_acting_user(user);
            const int handle = dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 1, 0, 1);
            poreq_row h{};
            poreq_x x{};
            char key[16] = "R1        ";
            FXMarkColumns(POREQ_FILE, -1);
            FileReadx(POREQ_FILE, 1, handle, 'D', 1, key, 1, &h, &x, 0, sizeof h, sizeof x);
            // A failed read leaves the body here, before the change runs and before an answer is
            // written.
            ASSERT_GE(errcode, 0);
            poreq_context context;
            context.level = level;
            context.amended = amended;
            // With restricted at 0 the limit type stays 0 or 1: over the user's limit or within
            // it.
            const int result = poreq_status_change("header", h, handle, context, x, 0);
            FILE* f = std::fopen(out.c_str(), "w");
            std::fprintf(f, "%d", result);
            std::fclose(f);
            // The header is free again.
            char again[16] = "R1        ";
            EXPECT_GE(dbi_read(handle, DBI_EQUAL, again, 1, 1, nullptr, 0), 0);
        };
    const child_result r = own_process ? in_child(body, script) : in_process(body, script);
    if (answer) *answer = std::atoi(slurp(out).c_str());
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class RequisitionStatus : public ::testing::Test {
protected:
    // Tests share one company, so each starts from emptied tables and from keys without a value.
    // The users form a ladder by limit and manager: CLERK (100) answers to BOSS (500), BOSS to
    // CHIEF (100000). FINAL (10000) stands apart with no manager. Tables and keys not named here,
    // such as LEGALPAPER or the service table, keep what a test left in them.
    void SetUp() override {
        for (const char* t : {"po/pohead.m", "po/podet.m", "nl/nlpocom.m"}) clear_table(t);
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table(path_of(26, "pouser.m").c_str());
        set_key("POJUMPAUTH", nullptr);
        set_key("NL_INSTAL", nullptr);
        set_key("POCOMMST", nullptr);
        // The next order raised is therefore 000042, the number the order tests look for.
        set_key("POLASTORD", "000041");
        set_key("POPRINTPO", nullptr);
        set_key("PQUSERHIER", nullptr);
        put_user("CLERK", "BOSS", 100);
        put_user("BOSS", "CHIEF", 500);
        put_user("CHIEF", "", 100000);
        put_user("FINAL", "", 10000);
        // The supplier that put_header names. Without this row the next-user form refuses a header
        // at status 2 or above.
        plsupp_row s{};
        field_set(s.supplier, "SUP1");
        field_set(s.name, "First Supplier");
        put_row(path_of(19, "plsupp.m").c_str(), s);
        poserv_row service{};
        field_set(service.service, "FIT");
        field_set(service.description, "Fitting");
        put_row(path_of(22, "poserv.m").c_str(), service);
    }
};

TEST_F(RequisitionStatus, TheStatusesOfferedByLevelLimitAndRule) {
    // The offered string keeps the order of "012345", since the statuses are tried one by one and
    // those not allowed are dropped. At level 1 within the limit it is "013": the manager's step 2
    // falls away. With rule "5" at level 2 it is "025": back to raised, stay, or jump to the end.
    struct {
        const char* rule;
        char level;
        int type;
        const char* offered;
        char cursor;
    } cases[] = {
        {nullptr, '2', 0, "0123", '3'}, {nullptr, '1', 1, "013", '3'}, {"3", '0', 0, "02", '2'},
        {"5", '2', 0, "025", '5'},      {nullptr, '5', 0, "5", '\0'},  {nullptr, '0', 0, "01", '1'},
    };
    for (const auto& c : cases) {
        set_key("POJUMPAUTH", c.rule);
        const child_result r = in_process([&] {
            EXPECT_STREQ(poreq_status_offered(c.level, c.type), c.offered)
                << "POJUMPAUTH " << (c.rule ? c.rule : "-") << " level " << c.level << " type " << c.type;
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
    }
    // The menu starts on the status the rule proposes.
    const child_result menu = in_process(
        [] {
            setapp("pq", "requisition_entry", 10);
            // Offered are "0123" and the proposed status is 3, the fourth entry, so the bar starts
            // at 4 and F9 takes the status under it. The transcript check after the run looks for
            // that same position.
            EXPECT_EQ(poreq_status_menu("status", '2', '2', 0), '3');
            EXPECT_EQ(poreq_status_menu("status", '2', '2', 0), '2') << "F1 leaves the status as it is";
        },
        "F9\nF1\n");
    EXPECT_EQ(menu.status, 0) << menu.transcript;
    EXPECT_TRUE(has(menu.transcript, "MENU at 4: 3")) << menu.transcript;
}

// The total of 800 is above the 500 of BOSS. F9 picks status 3, Enter answers the refusal, and the
// last F9 leaves the next-user form. The refused step puts the status back to 2 and names the
// manager of BOSS as next user; that name must survive, where an unchanged status otherwise makes
// the acting user the next one.
TEST_F(RequisitionStatus, AManagerOverHisLimitLeavesItToHisOwnManager) {
    put_header('2', 800);
    put_service_line(1, 800);
    const child_result r = change("BOSS", '2', "F9\nENTER\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "above your authorisation limit")) << r.transcript;
    const poreq_row h = stored();
    EXPECT_EQ(h.current_status, '2');
    EXPECT_EQ(id(h.next_id), "CHIEF");
    EXPECT_EQ(id(h.manager_id), "");
    EXPECT_EQ(h.manager_ok, 0);
}

// 400 is within the limit of 500, so the same step stamps BOSS and today's date before the status
// moves on. The two F9 answer the menu and the next-user form.
TEST_F(RequisitionStatus, AManagerWithinHisLimitPassesItToTheBudgetHolder) {
    put_user("CLERK", "BOSS", 100);
    put_header('2', 400);
    put_service_line(1, 400);
    const child_result r = change("BOSS", '2', "F9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const poreq_row h = stored();
    EXPECT_EQ(h.current_status, '3');
    EXPECT_EQ(id(h.manager_id), "BOSS");
    EXPECT_NE(h.manager_ok, 0);
}

TEST_F(RequisitionStatus, TheNextUserMustBeAllowedAtTheStatusAndF10Prints) {
    put_user("NOBODY", "", 0, "NNNN");
    put_header('2', 400);
    put_service_line(1, 400);
    // The first Enter moves from the comment to the next user; the second answers the refusal of
    // NOBODY. The form then starts again on the next-user field, so =CHIEF lands there without
    // another move. F10 accepts the form just as F9 does, and the requisition is printed after the
    // change is stored.
    const child_result r = change("BOSS", '2', "F9\nENTER\n=NOBODY\nF9\nENTER\n=CHIEF\nF10\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP activity_bad (\"NOBODY\", \"3\")")) << r.transcript;
    const poreq_row h = stored();
    EXPECT_EQ(h.current_status, '3');
    EXPECT_EQ(id(h.next_id), "CHIEF");
    EXPECT_TRUE(has(newest_spool_text(), "Requisition R1")) << newest_spool_text();
}

TEST_F(RequisitionStatus, AManagerMustNameASupplierOnFile) {
    put_header('2', 400);
    put_service_line(1, 400);
    // Removed after SetUp, so the requisition names a supplier that no longer exists. The menu's
    // move to 3 is stored first; the form then finds the supplier missing, and as only level 1 may
    // type one, it sets the status back itself. The form's own write stores the 1 that is checked
    // below.
    clear_table(path_of(19, "plsupp.m").c_str());
    const child_result r = change("BOSS", '2', "F9\nF9\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "Supplier SUP1 is not on file")) << r.transcript;
    EXPECT_EQ(stored().current_status, '1') << "back to the buyer, who names the supplier";
}

TEST_F(RequisitionStatus, UncodedLinesMayNotPassStatusThree) {
    set_key("NL_INSTAL", "YES");
    put_header('3', 50);
    put_service_line(1, 50);
    // CHIEF's limit is ample, so the missing account is the only ground for refusing the move from
    // 3 to 4.
    const child_result refused = change("CHIEF", '3', "F9\nENTER\nF9\n");
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    // The refusal names the line to code.
    EXPECT_TRUE(has(refused.transcript, "Line 0001 of requisition R1 has no nominal account")) << refused.transcript;
    EXPECT_EQ(stored().current_status, '3');

    // The uncoded line is still there, for put_header clears headers only. The move from 2 to 3
    // passes because the check applies only to a chosen status above 3.
    put_header('2', 50);
    const child_result accepted = change("CHIEF", '2', "F9\nF9\n");
    EXPECT_EQ(accepted.status, 0) << accepted.transcript;
    EXPECT_FALSE(has(accepted.transcript, "has no nominal account")) << accepted.transcript;
    EXPECT_EQ(stored().current_status, '3');
}

// FINAL may authorise up to 10000, so 50 passes. Status 5 brings no next-user form, which leaves
// two keys in the script: F9 for the menu and Enter for the popup with the order's number.
TEST_F(RequisitionStatus, TheFinalAuthorisationRaisesTheOrder) {
    put_header('4', 50);
    put_service_line(1, 50);
    put_code("R1        0001", 'R', "5000");
    int answer = -1;
    // The order is written without a key to press: the key line says what
    // is going on, and only the order's number waits for the clerk.
    const child_result r = change("FINAL", '4', "F9\nENTER\n", 0, &answer);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(has(r.transcript, "KEYS \"Creating the purchase order of requisition R1\"")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP creating_order")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "order_created (\"000042\")")) << r.transcript;
    const poreq_row h = stored();
    EXPECT_EQ(h.current_status, '5');
    // The order number is kept filled with blanks to ten places, so only its first six characters
    // are compared.
    EXPECT_EQ(std::string(h.purchase_order, 6), "000042");
    EXPECT_EQ(id(h.final_id), "FINAL");
    pohead_row o{};
    const int heads = dbi_open("po/pohead.m", 0, 0, 0);
    char key[16] = "000042    ";
    EXPECT_GE(dbi_read(heads, DBI_EQUAL, key, 1, 0, &o, sizeof o), 0);
    dbi_close(heads, 0);
}

// Under legal papers the final authorisation adds the requisition's ICMS
// line for its delivery state once the order is raised: the ICMS of its
// lines through the state's service. A state whose service is missing is
// told, and the requisition keeps no ICMS line.
TEST_F(RequisitionStatus, UnderLegalPapersTheFinalAuthorisationAddsTheIcmsLine) {
    set_key("LEGALPAPER", "INVOICE");
    // Put once, ahead of the loop: SetUp writes FIT again for each case but does not empty the
    // service table, so ICMSSRV stays on file for both.
    poserv_row icms{};
    field_set(icms.service, "ICMSSRV");
    field_set(icms.description, "ICMS");
    put_row(path_of(22, "poserv.m").c_str(), icms);
    struct icms_case {
        const char* service;
        std::vector<std::string> products;
        const char* script;
        const char* popup;
    };
    // The first state's service exists, so the requisition ends with a second line. The second
    // state names one that is not on file: its line stays alone, and its script has one more Enter
    // for the popup that says so.
    const std::vector<icms_case> cases = {
        {"ICMSSRV", {"FIT", "ICMSSRV"}, "F9\nENTER\n", nullptr},
        {"NOSUCH", {"FIT"}, "F9\nENTER\nENTER\n", "POPUP missing_service"},
    };
    int next_order = 100;
    for (const icms_case& c : cases) {
        // Run again by hand to empty the requisition and its lines between cases. It also puts
        // POLASTORD back to 000041, so the case's own number has to be set after it.
        SetUp();
        // Each case raises an order of its own: the legal-paper rows of the
        // one before stay.
        set_key("POLASTORD", ("000" + std::to_string(next_order)).c_str());
        next_order += 10;
        // The tables of states and of legal-paper headers and lines, which SetUp leaves alone.
        for (int file : {84, 255, 257}) clear_table((FilePrefix(file) + std::string(FileName(file))).c_str());
        cestate_row state{};
        field_set(state.statcode, "SP");
        field_set(state.icms_account, "ICMS-300");
        field_set(state.service, c.service);
        put_row(path_of(84, "cestate.m").c_str(), state);
        put_header('4', 50);
        put_service_line(1, 50);
        put_code("R1        0001", 'R', "5000");
        poreqlp_row head_lp{};
        std::snprintf(head_lp.base_key, sizeof head_lp.base_key, "%-10.10s", "R1");
        field_set(head_lp.delivery_state, "SP");
        put_row(path_of(255, "poreqlp.m").c_str(), head_lp);
        poreqdlp_row line_lp{};
        std::snprintf(line_lp.base_key, sizeof line_lp.base_key, "%-10.10s%04d", "R1", 1);
        // The amount expected back as the cost of the added ICMS line: 6 in the first case, and 0
        // in the second, where no such line is found.
        line_lp.icms_amount = 6;
        put_row(path_of(257, "poreqdlp.m").c_str(), line_lp);
        int answer = -1;
        const child_result r = change("FINAL", '4', c.script, 0, &answer);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(answer, 1) << r.transcript;
        EXPECT_EQ(stored().current_status, '5') << c.service;
        if (c.popup) {
            EXPECT_TRUE(has(r.transcript, c.popup)) << r.transcript;
        }
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        std::vector<std::string> products;
        double icms_cost = 0;
        const dbi_handle lines(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
        char key[16] = "R1        ";
        poreqd_row line{};
        dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
               std::strncmp(line.requisition_number, "R1  ", 4) == 0) {
            products.push_back(std::string(rtrim(field_text(line.product_code))));
            if (line.goods_vat_ind[0] == 'V') icms_cost = line.total_fcost;
        }
        EXPECT_EQ(products, c.products) << r.transcript;
        EXPECT_DOUBLE_EQ(icms_cost, c.popup ? 0 : 6) << c.service;
    }
    // SetUp does not clear this key, so left set it would put the later tests under legal papers
    // too.
    set_key("LEGALPAPER", nullptr);
}

TEST_F(RequisitionStatus, AnOrderThatCannotBeRaisedKeepsNothingOfTheChange) {
    set_key("NL_INSTAL", "YES");
    set_key("POCOMMST", "FINAL");
    put_header('4', 50);
    put_service_line(1, 50);
    put_code("R1        0001", 'R', "5000");
    // The order line's coding record is held by another clerk: the order
    // cannot be completed.
    put_code("000042       1", 'O', "OLD");
    char held[32];
    ponl_key('O', "000042       1", 0, held);
    int answer = -1;
    with_row_locked(path_of(PONL_FILE, "ponlcode.m").c_str(), held, [&] {
        const child_result r = change("FINAL", '4', "F9\nENTER\nENTER\nENTER\nENTER\nENTER\n", 0, &answer);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "Creating the purchase order of requisition R1")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "order_created")) << r.transcript;
    });
    // 0 is the answer of a change given up. The header in memory had already been stamped with
    // FINAL when the order failed, but it is rewritten only after the order, so the stored row
    // must still show status 4 with no stamp and no order number.
    EXPECT_EQ(answer, 0);
    const poreq_row h = stored();
    EXPECT_EQ(h.current_status, '4');
    EXPECT_EQ(id(h.final_id), "") << "no stamp is kept";
    EXPECT_TRUE(rtrim(std::string(h.purchase_order, strnlen(h.purchase_order, 10))).empty());
    pohead_row o{};
    const int heads = dbi_open("po/pohead.m", 0, 0, 0);
    char key[16] = "000042    ";
    EXPECT_LT(dbi_read(heads, DBI_EQUAL, key, 1, 0, &o, sizeof o), 0);
    dbi_close(heads, 0);
    const int commitments = dbi_open("nl/nlpocom.m", 0, 0, 1);
    char first[64] = {};
    // SetUp emptied this table, so a first read that fails shows that the change left no row in
    // it.
    EXPECT_LT(dbi_read(commitments, DBI_FIRST, first, 1, 0, nullptr, 0), 0) << "no commitment is kept";
    dbi_close(commitments, 0);
}

// The status is 5 before and after the menu, so the change does not count as reaching 5 and no
// order is begun. The unchanged POLASTORD proves that no number was drawn either. One key is
// enough, as status 5 has no next-user form.
TEST_F(RequisitionStatus, ARequisitionAlreadyAuthorisedRaisesNoSecondOrder) {
    put_header('5', 50);
    put_service_line(1, 50);
    put_code("R1        0001", 'R', "5000");
    const child_result r = change("FINAL", '5', "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "creating_order")) << r.transcript;
    EXPECT_EQ(stored().current_status, '5');
    EXPECT_EQ(key_value("POLASTORD"), "000041");
}

TEST_F(RequisitionStatus, AnAmendedRequisitionGoesBackToRaised) {
    put_header('2', 50);
    put_service_line(1, 50);
    // At level 0 an amended requisition is set to 0 before the menu opens, so F1, which keeps the
    // current status, keeps 0 and not the stored 2. The header is rewritten after F1 as well,
    // which is how the 0 reaches the table.
    const child_result r = change("CLERK", '0', "F1\nF9\n", 1);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stored().current_status, '0');
}

// The rows of a table of the company.
int rows_of(const char* table) {
    const int handle = dbi_open(table, 0, 0, 0);
    int n = 0;
    char key[128] = {};
    // The first pass reads the first row and later passes the next one, until a read fails; an
    // empty table gives 0. No row is fetched, since only the status of each read counts.
    for (int mode = DBI_FIRST; dbi_read(handle, mode, key, 1, 0, nullptr, 0) >= 0; mode = DBI_NEXT) ++n;
    dbi_close(handle, 0);
    return n;
}

// The waits of the clerk at the forms of a change that commits: the
// change is stored before them, so that nobody else's writes wait on his
// answers, and a clerk who goes no further leaves it whole.
class RequisitionStatusWaits : public RequisitionStatus {
protected:
    void SetUp() override {
        // The base must run first: it clears NL_INSTAL and POCOMMST, which are set again below to
        // turn the commitments on.
        RequisitionStatus::SetUp();
        for (const char* t : {"nl/nlcohis.m", "nl/nlforc.m", "nl/nlmast.m"}) clear_table(t);
        set_key("NL_INSTAL", "YES");
        set_key("POCOMMST", "NLCODE");
        std::remove(check_.c_str());
    }
    void TearDown() override {
        // The projects and the two budget keys are not reset by the base SetUp, so they are taken
        // back here, also when a test has stopped at a failed assertion.
        install_projects({});
        for (const char* k : {"POBUDGEXCD", "NLBUDCODE", "POJUMPAUTH"}) set_key(k, nullptr);
        std::remove(check_.c_str());
    }
    // What the idle check listed: the waits with a write open.
    std::string held() const { return slurp(check_); }

    // The process id keeps test programs running side by side from sharing the file. This member
    // must stay above listed_, which is built from it: members are initialised in the order of
    // their declaration.
    const std::string check_ =
        ::testing::TempDir() + "requisition_idle_check_" + std::to_string(getpid()) + ".txt";
    const idle_check_scope listed_{check_};
};

// The budget holder's move to status 4 commits the requisition; the next
// user is asked afterwards.
TEST_F(RequisitionStatusWaits, TheNextUserIsAskedOnceTheCommitmentIsStored) {
    struct {
        const char* name;
        const char* script;
        bool answered;
    } cases[] = {
        {"the clerk names the next user", "F9\nENTER\n=FINAL\nF9\n", true},
        {"the clerk goes no further", "F9\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table("nl/nlpocom.m");
        std::remove(check_.c_str());
        put_header('3', 50);
        put_service_line(1, 50);
        put_code("R1        0001", 'R', "5000");
        // The unanswered script ends while the next-user form is waiting, and the run ends with
        // it. It therefore needs a process of its own, and a status other than 0 is what this case
        // expects.
        const child_result r = change("CHIEF", '3', c.script, 0, nullptr, !c.answered);
        if (c.answered) EXPECT_EQ(r.status, 0) << r.transcript;
        else EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "next_user")) << r.transcript;
        EXPECT_EQ(held(), "") << "the next-user form waited with the commitment's writes held";
        const poreq_row h = stored();
        // Both cases must show the same stored change, because status, stamp and commitment are
        // committed before the form opens. Only the next user differs: FINAL where it was typed,
        // blank where the form was never answered.
        EXPECT_EQ(h.current_status, '4');
        EXPECT_EQ(id(h.budget_id), "CHIEF");
        EXPECT_EQ(id(h.next_id), c.answered ? "FINAL" : "") << "typed, or the default of status 4";
        EXPECT_GT(rows_of("nl/nlpocom.m"), 0) << "the commitment stands with the status";
    }
}

// An amended requisition committed again under the history of
// commitments: its old commitment is reversed and stored before the page
// of exceeded budgets waits, the requisition back at raised; the new one
// follows the clerk's answer.
TEST_F(RequisitionStatusWaits, TheBudgetPageWaitsWithTheOldCommitmentReversed) {
    // Both projects are needed: DA0246 for the budget check, DA0269 for the history under which an
    // old commitment is reversed. The budget of 10 set below is less than the line's 50, so each
    // commitment brings up the page of exceeded budgets.
    install_projects({"DA0246", "DA0269"});
    set_key("POBUDGEXCD", "WARN");
    set_key("NLBUDCODE", "B1");
    nlforc_row b{};
    std::snprintf(b.forc_key, sizeof b.forc_key, "%-4.4s%-16.16s", "B1", "5000");
    b.budget_3 = 10;
    put_row("nl/nlforc.m", b);
    struct {
        const char* name;
        const char* script;
        bool answered;
        char status;
    } cases[] = {
        {"the clerk commits over the budget", "F9\nF9\nF9\n", true, '4'},
        {"the clerk goes no further", "F9\n", false, '0'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_table("nl/nlcohis.m");
        put_header('3', 50);
        put_service_line(1, 50);
        // Built here and not with put_code, which leaves the values at zero: the coding has to
        // carry the 50 that exceeds the budget.
        ponlcode_row coding{};
        ponl_key('R', "R1        0001", 0, coding.coding_key);
        field_set(coding.account, "5000");
        coding.value = coding.base_value = 50;
        put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), coding);
        // Committed once by the budget holder, over the budget.
        const child_result first = change("CHIEF", '3', "F9\nF9\nF9\n");
        ASSERT_EQ(first.status, 0) << first.transcript;
        ASSERT_EQ(stored().current_status, '4') << first.transcript;
        const int committed_rows = rows_of("nl/nlcohis.m");
        ASSERT_GT(committed_rows, 0);
        // Drops what the first change listed, so that held() speaks only of the second one.
        std::remove(check_.c_str());
        // Amended, and moved straight back to 4 by its requisitioner.
        set_key("POJUMPAUTH", "4");
        // The stored status is 4, but the amendment sets the requisition to 0, and the rule lets
        // CLERK choose 4 again. Hence the old commitment is reversed and stored first, then the
        // budget page waits. The three F9 answer the menu, that page and the next-user form; a
        // lone F9 stops at the page.
        const child_result r = change("CLERK", '0', c.script, 1, nullptr, !c.answered);
        set_key("POJUMPAUTH", nullptr);
        if (c.answered) EXPECT_EQ(r.status, 0) << r.transcript;
        else EXPECT_NE(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "exceeded_budgets")) << r.transcript;
        EXPECT_EQ(held(), "") << "the budget page waited with the reversal's writes held";
        const poreq_row h = stored();
        EXPECT_EQ(h.current_status, c.status);
        // Answered, the requisition is committed anew, with a commit_id and as many history rows
        // as the first time, so the old rows were not left beside the new. Unanswered, the stored
        // reversal stands: status 0, no commit_id and no rows.
        EXPECT_EQ(id(h.commit_id).empty(), !c.answered);
        EXPECT_EQ(rows_of("nl/nlcohis.m"), c.answered ? committed_rows : 0)
            << "committed again, or reversed and stored at raised";
    }
}

}  // namespace
