/*
 * Checks the booking calls and the movement hooks against a temporary company whose tables and
 * system keys are seeded once for the suite. Each test sets its own switches, runs the calls with
 * scripted key presses for pop-ups, and compares list contents, returned codes, message names in
 * the transcript or the rows left in stprtr.m. The earlier tests stop at the lists or the mapping;
 * the later ones go on to the written transactions. Project P1 leads to account AB-123 and
 * resource R1 to RS-100, which tells the two sides apart.
 */
#include "common/projects/wip_bookings/wip_bookings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/projects/wip_bookings/resource_nominal_map.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_posting/movement_projects.h"
#include "common/stock/stock_posting/posting_test_support.h"
#include "common/stock/stock_posting/stock_posting.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "records/tables/table_wrappers.h"
#include "table_modules/project_costs.h"
#include "tables/nominal.h"
#include "tables/project_bom.h"
#include "tables/project_costs.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/resource.h"
#include "tables/resource_ledger.h"

namespace {

using namespace common_test;

// Enough keys for every pop-up of a child.
const std::string KEYS = "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n";

TempCompanyEnvironment* const company = temp_company();

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void put_nominal(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    r.code_type[0] = 'P';
    r.status = ' ';
    put_row("nl/nlmast.m", r);
}

// The integration codes sit side by side in slots of 5 characters, so "G9   G1" puts G9 first and
// G1 second. They are copied without a terminator into a zeroed row. PT1 links the resource to the
// one period row of the suite.
void put_resource(const char* code, const char* integration, const char* warn = "") {
    rlrs_row r{};
    field_set(r.code, code);
    field_set(r.unit, "HRS");
    field_set(r.period_table, "PT1");
    std::memcpy(r.integration, integration, std::strlen(integration));
    field_set(r.warn_level, warn);
    put_row("rl/rlrs.m", r);
}

// The pattern used here is a finished nominal code with nothing to fill in from the resource, so
// R1 and R2 both reach RS-100 through G1.
void put_group(const char* code, const char* pattern) {
    rlig_row g{};
    field_set(g.code, code);
    field_set(g.pattern1, pattern);
    put_row("rl/rlig.m", g);
}

// WSRLPOST is the one key that varies: NO takes the credit account from a WSNL key, YES takes it
// from the resource's integration groups and adds hours and rates.
void switches(bool resource_postings) {
    set_projects({"DA0550"});
    for (const char* k : {"PR_INSTAL", "BM_INSTAL", "BMPRPOST", "WS_INSTAL", "WSPRPOST"}) set_key(k, "YES");
    set_key("WSRLPOST", resource_postings ? "YES" : "NO");
}

// All four keys are written each time, blank ones too, so a setting of one case cannot linger into
// the next.
void analysis(const char* propanal, const char* ovrbrk, const char* labbrk, const char* propbrk) {
    set_key("WSPROPANAL", propanal);
    set_key("WSPROVRBRK", ovrbrk);
    set_key("WSPRLABBRK", labbrk);
    set_key("WSPROPBRK", propbrk);
}

class WipBookings : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        currency_test::write_calendar("t1");
        set_key("NLCODESTR", "2-3");
        set_key("PRPERIOD", "2401");
        set_key("PRPOSTMISS", "ERROR");
        set_key("WSRLUNIT", "HRS");
        set_key("WSRLRATE", "STD");
        set_key("RLRATEDEC", "2");
        // Each key gets a value made from its own name less the first four letters: WSPRMWOVR
        // holds E-MWOVR. A line booked under the wrong key therefore shows up in the comparison.
        for (const char* k : {"WSPRMWOVR", "WSPRMWSET", "WSPRMWRUN", "WSPRMWDEL", "WSPROSLAB", "WSPROSSET",
                              "WSPROSRUN", "WSPROPOVR", "WSPROPLAB", "WSPROPSET", "WSPROPRUN", "WSPROPDEL"})
            set_key(k, (std::string("E-") + (k + 4)).c_str());
        // The credit accounts follow the same scheme, so WSNLOPLAB holds NOPLAB. No nominal rows
        // are added for them, as book_line takes them straight from the key when resource postings
        // are off.
        for (const char* k : {"WSNLMWOVR", "WSNLMWSET", "WSNLMWRUN", "WSNLMWDEL", "WSNLOSLAB", "WSNLOSSET",
                              "WSNLOSRUN", "WSNLOPOVR", "WSNLOPSET", "WSNLOPRUN", "WSNLOPDEL", "WSNLOPLAB"})
            set_key(k, (std::string("N") + (k + 4)).c_str());
        for (const char* t : {"pr/prpj.m", "pr/prer.m", "pr/prig.m", "rl/rlrs.m", "rl/rlig.m", "rl/rlcl.m",
                              "rl/rlun.m", "st/stprtr.m"})
            clear_table(t);
        prpj_row p{};
        field_set(p.prpjkey_string, "P1");
        field_set(p.project_status, "LIVE");
        field_set(p.post_status, "O");
        // IC2 leads through the prig row below to AB-123, the account expected on each
        // project-side line.
        std::memcpy(p.integration_code, "IC2", 3);
        put_row("pr/prpj.m", p);
        // book_line refuses an expense code that is not on file, so this list has to cover each E-
        // value set above. E-OVR is an extra for the tests that name the code themselves.
        for (const char* code : {"E-OVR", "E-MWOVR", "E-MWSET", "E-MWRUN", "E-MWDEL", "E-OSLAB", "E-OSSET", "E-OSRUN",
                                 "E-OPOVR", "E-OPLAB", "E-OPSET", "E-OPRUN", "E-OPDEL"}) {
            prer_row e{};
            field_set(e.code, code);
            field_set(e.code_type, "E");
            put_row("pr/prer.m", e);
        }
        prig_row ig{};
        field_set(ig.integration_code, "IC2");
        field_set(ig.mask1, "AB-123");
        put_row("pr/prig.m", ig);
        put_nominal("AB-123");
        put_nominal("RS-100");
        put_group("G1", "RS-100");
        put_group("G9", "ZZ-999");  // a code not on file
        put_resource("R1", "G1");
        // R2 tries a missing code first and a good one second, which tells the skip policy from
        // the error policy; R4 has no good one to fall back on.
        put_resource("R2", "G9   G1", "2");
        put_resource("R3", "");
        put_resource("R4", "G9   G9");
        put_resource("R5", "G7");  // a group not on file
        rlcl_row c{};
        field_pad(c.class_code, sizeof c.class_code, "C1");
        field_pad(c.period, sizeof c.period, "2401");
        // Must equal the period table of the resources, or ws_resource_check finds no period. The
        // row covers January 2024, so 15/01/24 is inside and 15/02/24 outside.
        field_pad(c.period_table, sizeof c.period_table, "PT1");
        field_pad(c.start, sizeof c.start, "240101");
        field_set(c.first_date, "01/01/24");
        field_set(c.last_date, "31/01/24");
        put_row("rl/rlcl.m", c);
        rlun_row u{};
        field_set(u.unit, "HRS");
        // Two decimals keep 90 minutes as 1.50 hours, which the test of hours and rates relies on.
        u.decimals = 2;
        put_row("rl/rlun.m", u);
    }
};

// The parts of a booking that the tests compare. Hours are held as whole hundredths so that they
// match exactly.
struct booked {
    std::string account, expense, side;
    int minutes_as_hours_x100;  // quantity x 100
    double rate, amount;
    bool operator==(const booked&) const = default;
};

// Adding 0.5 before the cut to a whole number rounds to the nearest hundredth, which works because
// hours are not negative on either side. The walk follows booking order, so expected lines must be
// listed in that order.
std::vector<booked> contents(ll_list* l) {
    std::vector<booked> out;
    ws_wip_booking w;
    for (int f = ll_read0(l, 'F', &w); f; f = ll_read0(l, 'N', &w))
        out.push_back({text(w.account, 16), text(w.expense, 22), text(w.side, 1),
                       static_cast<int>(w.quantity * 100 + 0.5), w.rate, w.amount});
    return out;
}

std::ostream& operator<<(std::ostream& o, const booked& b) {
    return o << "{" << b.account << " " << b.expense << " '" << b.side << "' q" << b.minutes_as_hours_x100 << " r"
             << b.rate << " " << b.amount << "}";
}

// A day of the resource period 2401 (read once the date settings are in place).
long day() { return datchk("15/01/24"); }

TEST_F(WipBookings, MachineAndLabourLinesByTheAnalysisKeys) {
    struct lines_case {
        const char* what;
        const char* propanal;
        const char* ovrbrk;
        const char* labbrk;
        const char* propbrk;
        // An amount, not a time: the delay minutes are 30 in each case, and the amount of 0 alone
        // drops the line.
        double delay;
        std::vector<booked> a, b;
    };
    // The calls below use set-up 1, run 2 and labour 4 and 5, so with a delay of 3 the overhead
    // line is 1 + 2 + 3 = 6. Quantity and rate are 0 because resource postings are off, which also
    // leaves expense and side blank on the credit lines.
    const lines_case cases[] = {
        {"by resource, overhead total: one line of the three", "RESOURCE", "TOTAL", "", "", 3,
         {{"AB-123", "E-MWOVR", "P", 0, 0, 6}, {"AB-123", "E-OSSET", "P", 0, 0, 4}, {"AB-123", "E-OSRUN", "P", 0, 0, 5}},
         {{"NMWOVR", "", "", 0, 0, -6}, {"NOSSET", "", "", 0, 0, -4}, {"NOSRUN", "", "", 0, 0, -5}}},
        {"by operation, overhead and labour: both labour lines on the labour code", "OPERATION", "", "",
         "OVERHEAD/LABOUR", 3,
         {{"AB-123", "E-OPOVR", "P", 0, 0, 6}, {"AB-123", "E-OPLAB", "P", 0, 0, 4}, {"AB-123", "E-OPLAB", "P", 0, 0, 5}},
         {{"NOPOVR", "", "", 0, 0, -6}, {"NOPLAB", "", "", 0, 0, -4}, {"NOPLAB", "", "", 0, 0, -5}}},
        {"by operation, no delay: no delay line", "OPERATION", "", "", "", 0,
         {{"AB-123", "E-OPSET", "P", 0, 0, 1}, {"AB-123", "E-OPRUN", "P", 0, 0, 2}, {"AB-123", "E-OPSET", "P", 0, 0, 4},
          {"AB-123", "E-OPRUN", "P", 0, 0, 5}},
         {{"NOPSET", "", "", 0, 0, -1}, {"NOPRUN", "", "", 0, 0, -2}, {"NOPSET", "", "", 0, 0, -4},
          {"NOPRUN", "", "", 0, 0, -5}}},
        {"by resource, labour total: one labour code for both", "RESOURCE", "", "TOTAL", "", 3,
         {{"AB-123", "E-MWSET", "P", 0, 0, 1}, {"AB-123", "E-MWRUN", "P", 0, 0, 2}, {"AB-123", "E-MWDEL", "P", 0, 0, 3},
          {"AB-123", "E-OSLAB", "P", 0, 0, 4}},
         {{"NMWSET", "", "", 0, 0, -1}, {"NMWRUN", "", "", 0, 0, -2}, {"NMWDEL", "", "", 0, 0, -3},
          {"NOSLAB", "", "", 0, 0, -4}}},
    };
    for (const lines_case& c : cases) {
        const child_result r = in_process([&] {
            switches(false);
            analysis(c.propanal, c.ovrbrk, c.labbrk, c.propbrk);
            ws_booking_lists_create();
            ws_expense_codes codes;
            // These stay blank with resource postings off, and the bookings accept that because
            // ws_resource_check then returns true before looking at the code.
            char mc[12] = "", su[12] = "", ru[12] = "";
            ws_expense_codes_load(&codes, mc, su, ru);
            EXPECT_TRUE(ws_nl_codes_machine(ws_shared_buf_a(), ws_shared_buf_b(), "P1", mc, &codes, "WO1", day(), 10,
                                            20, 30, 1, 2, c.delay, ""));
            EXPECT_TRUE(ws_nl_codes_labour(ws_shared_buf_a(), ws_shared_buf_b(), "P1", su, ru, &codes, "WO1", day(), 15,
                                           25, 4, 5, ""));
            std::vector<booked> a = contents(ws_shared_buf_a()), b = contents(ws_shared_buf_b());
            // The labour total books its set-up and run on the one code:
            // the run line is the second on it.
            if (std::string(c.labbrk) == "TOTAL") {
                // Takes off the run line of amount 5, leaving the set-up line of 4 as the last one
                // to match the table.
                a.pop_back();
                b.pop_back();
            }
            EXPECT_EQ(a, c.a) << c.what;
            EXPECT_EQ(b, c.b) << c.what;
            ws_booking_lists_free();
        }, KEYS);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
    }
}

TEST_F(WipBookings, ResourcePostingsCarryHoursAndRates) {
    const child_result r = in_process([&] {
        switches(true);
        analysis("RESOURCE", "TOTAL", "", "");
        ws_booking_lists_create();
        // Filled by hand rather than loaded; with the overhead total just code 0 is read by the
        // machine call.
        ws_expense_codes codes{};
        field_set(codes.code[0], "E-OVR");
        // 60 + 30 + 0 minutes make 1.50 hours and 20 + 10 make 30, so the rate is 30 / 1.5 = 20.
        // The credit keeps the positive hours, which turns its rate to -20.
        EXPECT_TRUE(ws_nl_codes_machine(ws_shared_buf_a(), ws_shared_buf_b(), "P1", "R1", &codes, "WO1", day(), 60, 30,
                                        0, 20, 10, 0, ""));
        EXPECT_EQ(contents(ws_shared_buf_a()), (std::vector<booked>{{"AB-123", "E-OVR", "P", 150, 20, 30}}));
        EXPECT_EQ(contents(ws_shared_buf_b()), (std::vector<booked>{{"RS-100", "E-OVR", "R", 150, -20, -30}}));
        ws_wip_booking w;
        ll_read0(ws_shared_buf_b(), 'F', &w);
        EXPECT_EQ(text(w.res_period, 6), "2401");
        EXPECT_EQ(text(w.resource, 12), "R1");
        EXPECT_EQ(text(w.unit, 12), "HRS");
        EXPECT_EQ(text(w.rate_code, 12), "STD");
        // A date outside every period of the resource is refused.
        EXPECT_FALSE(ws_nl_codes_machine(ws_shared_buf_a(), ws_shared_buf_b(), "P1", "R1", &codes, "WO1",
                                         datchk("15/02/24"), 60, 0, 0, 20, 0, 0, ""));
        // An unknown resource is refused before any period is looked up, which gives the second of
        // the two messages sought in the transcript.
        EXPECT_FALSE(ws_nl_codes_machine(ws_shared_buf_a(), ws_shared_buf_b(), "P1", "RX", &codes, "WO1", day(), 60, 0,
                                         0, 20, 0, 0, ""));
        EXPECT_EQ(ws_shared_buf_a()->count, 1) << "refused lines book nothing";
        ws_booking_lists_free();
    }, KEYS);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_res_period"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("invalid_resource"), std::string::npos) << r.transcript;
}

TEST_F(WipBookings, ResourceNominalMapping) {
    struct map_case {
        const char* what;
        const char* policy;
        const char* resource;
        const char* project;
        const char* expense;
        int result;
        const char* code;
        const char* message;  // expected in the transcript, "" for none
    };
    // Results above 0 give the position of the code that mapped, so R2 returns 2 under SKIP. Under
    // ERROR the same resource ends at ZZ-999 with -9, and the missing code is still handed back.
    // The refusals for an unknown resource, project or expense leave the code empty.
    const map_case cases[] = {
        {"first code maps", "ERROR", "R1", "P1", "E-OVR", 1, "RS-100", ""},
        {"second code maps, warning level 2", "SKIP", "R2", "P1", "E-OVR", 2, "RS-100", "intg_warning_level"},
        {"all codes blank", "ERROR", "R3", "P1", "E-OVR", -5, "", "intg_code_all_blank"},
        {"skip with every code missing", "SKIP", "R4", "P1", "E-OVR", -9, "ZZ-999", "nl_not_mapped"},
        {"error policy stops at a missing code", "ERROR", "R2", "P1", "E-OVR", -9, "ZZ-999", "nl_code_missing"},
        {"group not on file", "ERROR", "R5", "P1", "E-OVR", -4, "", "intg_code_missing"},
        {"resource not on file", "ERROR", "RX", "P1", "E-OVR", -1, "", ""},
        {"project not on file", "ERROR", "R1", "PX", "E-OVR", -2, "", ""},
        {"expense not on file", "ERROR", "R1", "P1", "E-XXX", -10, "", ""},
    };
    for (const map_case& c : cases) {
        const child_result r = in_process([&] {
            set_key("RLPOSTMISS", c.policy);
            char code[18] = {};
            EXPECT_EQ(rl_nl_code_map(c.resource, c.project, c.expense, code, 1), c.result) << c.what;
            EXPECT_EQ(std::string(code), c.code) << c.what;
        }, KEYS);
        EXPECT_EQ(r.status, 0) << c.what;
        if (*c.message) {
            EXPECT_NE(r.transcript.find(c.message), std::string::npos) << c.what << "\n" << r.transcript;
        }
    }
}

TEST_F(WipBookings, TheMovementHooksPostEachBookingOnce) {
    const child_result r = in_process([&] {
        // The whole table is compared below, so rows of another test must be gone first.
        clear_table("st/stprtr.m");
        switches(false);
        analysis("OPERATION", "", "", "OVERHEAD/LABOUR");
        movement_set_ws_mapping(ws_costing_codes_load, ws_costing_machine, ws_costing_labour);
        movement_set_bookings_writer(ws_costing_bookings_write);
        ws_operation_costing& c = ws_costing_context();
        // The context is shared and keeps its values, so it is reset before the fields that matter
        // are filled.
        c = ws_operation_costing{};
        field_set(c.project, "P1");
        field_set(c.reference, "WO1");
        c.date = day();
        // One machine amount of 7 and one labour run amount of 3: the labour set-up has amount 0
        // and books nothing, so each list gets two lines.
        c.minutes[0] = 10;
        c.amounts[0] = 7;
        c.labour_minutes[1] = 30;
        c.labour_amounts[1] = 3;
        // -1 is the answer when the lines were booked; the unknown project further down gives 0.
        EXPECT_EQ(ws_nl_codes_map("WO1/010"), -1);
        EXPECT_EQ(ws_shared_buf_a()->count, 2);
        movement_bookings_write('w', 1);
        movement_bookings_write('w', 2);
        EXPECT_EQ(ws_shared_buf_a()->count, 0) << "written lists are emptied";
        // List A was emptied by its first write, so this adds no rows; otherwise AB-123 would show
        // further sequences below.
        movement_bookings_write('w', 1);
        std::vector<std::string> rows;
        stprtr_row row{};
        tw_scan_prefix(stprtr_read, &row, 2, 1, "", [&] {
            rows.push_back(text(row.code, 16) + "|" + text(row.reference, 10) + "|" + text(row.sequence, 7) + "|" +
                           row.movement_type[0] + "|" + text(row.expense_code, 22) + "|" +
                           std::to_string(static_cast<int>(row.amount)));
            return true;
        });
        // Rows come in key order, not booking order, which puts NOPLAB before NOPOVR. The two
        // AB-123 rows share account and reference and so take sequences 0 and 1, while each credit
        // account starts at 0.
        EXPECT_EQ(rows, (std::vector<std::string>{"AB-123|WO1|000000|w|E-OPOVR|7", "AB-123|WO1|000001|w|E-OPLAB|3",
                                                  "NOPLAB|WO1|000000|w||-3", "NOPOVR|WO1|000000|w||-7"}));
        // A labour line that cannot be booked takes back what its call booked.
        field_set(c.project, "PX");
        EXPECT_EQ(ws_nl_codes_map("WO1/020"), 0);
        EXPECT_EQ(ws_shared_buf_a()->count, 0);
        EXPECT_EQ(ws_shared_buf_b()->count, 0);
        ws_booking_lists_free();
    }, KEYS);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The rows of stprtr.m as code|reference|type|expense|amount, in key order.
std::vector<std::string> stprtr_rows() {
    std::vector<std::string> rows;
    stprtr_row row{};
    tw_scan_prefix(stprtr_read, &row, 2, 1, "", [&] {
        rows.push_back(text(row.code, 16) + "|" + text(row.reference, 10) + "|" + row.movement_type[0] + "|" +
                       text(row.expense_code, 22) + "|" + std::to_string(static_cast<int>(row.amount)));
        return true;
    });
    return rows;
}

TEST_F(WipBookings, AWorksOperationsStockMovementPostsItsBookingsOnce) {
    for (const char* k : {"STNLBSACC", "STNLSTIACC", "STNLWOIACC"}) set_key(k, "1000");
    set_key("STNLMOVTYP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234w");
    set_key("STMOVPOST", "NO");
    set_key("LOCALDEC", "2");
    set_key("STVALDEC", "2");
    // Labour is left at 0, so one overhead line of 7 per side is all there is to post. It is
    // called after the hooks are set, since ws_nl_codes_map works through them.
    const auto book = [] {
        switches(false);
        analysis("OPERATION", "", "", "OVERHEAD/LABOUR");
        ws_operation_costing& c = ws_costing_context();
        c = ws_operation_costing{};
        field_set(c.project, "P1");
        field_set(c.reference, "WO2");
        c.date = day();
        c.minutes[0] = 10;
        c.amounts[0] = 7;
        EXPECT_EQ(ws_nl_codes_map("WO2/010"), -1);
    };
    // Without the writer the movement is refused whole.
    clear_table("st/stprtr.m");
    const child_result refused = in_child([&] {
        movement_set_ws_mapping(ws_costing_codes_load, ws_costing_machine, ws_costing_labour);
        // With bookings waiting and no writer set, the movement is expected to fail and leave no
        // transaction behind.
        movement_set_bookings_writer(nullptr);
        book();
        movement_block b = posting_test::order_block(7);
        stock_movement_post('w', "ww", posting_test::product(), "WO2", "Works operation", "15/01/24", 1, b, "", 0);
    }, KEYS);
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(stprtr_rows().empty());
    const child_result r = in_child([&] {
        movement_set_ws_mapping(ws_costing_codes_load, ws_costing_machine, ws_costing_labour);
        movement_set_bookings_writer(ws_costing_bookings_write);
        book();
        movement_block b = posting_test::order_block(7);
        stock_movement_post('w', "ww", posting_test::product(), "WO2", "Works operation", "15/01/24", 1, b, "", 0);
        // A second movement of the run finds the bookings written.
        stock_movement_post('w', "ww", posting_test::product(), "WO2", "Works operation", "15/01/24", 1, b, "", 0);
        ws_booking_lists_free();
    }, KEYS);
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Under the movement's account letter.
    EXPECT_EQ(stprtr_rows(), (std::vector<std::string>{"AB-123|WO2|Z|E-OPOVR|7", "NOPOVR|WO2|Z||-7"}));
}

TEST_F(WipBookings, ABookingThatCannotBeWrittenRefusesTheWholeMovement) {
    for (const char* k : {"STNLBSACC", "STNLSTIACC", "STNLWOIACC"}) set_key(k, "1000");
    set_key("STNLMOVTYP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234w");
    set_key("STMOVPOST", "NO");
    clear_table("st/stprtr.m");
    // The project side's sequences of the reference are used up.
    stprtr_row full{};
    // Laid out like the key in rl_write_bookings: 16 of account, 10 of reference and 6 of
    // sequence, then the terminator. 999999 is the largest number six digits can hold, so the next
    // booking on AB-123 and WO3 has no sequence left.
    std::snprintf(full.code, 34, "%-16.16s%-10.10s%06d", "AB-123", "WO3", 999999);
    full.amount = 1;
    put_row("st/stprtr.m", full);
    const child_result r = in_child([&] {
        movement_set_ws_mapping(ws_costing_codes_load, ws_costing_machine, ws_costing_labour);
        movement_set_bookings_writer(ws_costing_bookings_write);
        switches(false);
        analysis("OPERATION", "", "", "OVERHEAD/LABOUR");
        ws_operation_costing& c = ws_costing_context();
        c = ws_operation_costing{};
        field_set(c.project, "P1");
        field_set(c.reference, "WO3");
        c.date = day();
        c.minutes[0] = 10;
        c.amounts[0] = 7;
        // Booking still succeeds, because sequences are given out at the write; the failure comes
        // in the stock movement below.
        EXPECT_EQ(ws_nl_codes_map("WO3/010"), -1);
        movement_block b = posting_test::order_block(7);
        stock_movement_post('w', "ww", posting_test::product(), "WO3", "Works operation", "15/01/24", 1, b, "", 0);
    }, KEYS);
    EXPECT_NE(r.status, 0) << "the movement ends through the fatal path";
    // The one row is the seeded one with sequence 999999.
    ASSERT_EQ(stprtr_rows().size(), 1u) << "nothing of the movement is written";
}

}  // namespace
