// The subcontract purchase orders program under the script driver: the
// date check, the browse key, and a run that orders and prints.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/startup/programs.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/read_back.h"
#include "tables/common_browses.h"
#include "tables/purchase_orders.h"
#include "tables/stock_code_lookups.h"
#include "tables/works_orders.h"
#include "tables/works_routes.h"

namespace {

using namespace common_test;
using read_back::rows_of;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file) { return buildpath(FileKeyDir(file), FileName(file)); }

void fresh() {
    for (int file : {854, 48, 47, 467, 856, 22, 19, 837}) clear_table(path_of(file).c_str());
    set_key("POLASTORD", "000041");
    set_key("PR_INSTAL", "NO");
    scsupp_row s{};
    field_set(s.supplier, "SUB1");
    field_set(s.alpha, "PLATERS");
    field_set(s.name, "Platers Ltd");
    put_row(path_of(856).c_str(), s);
    plsupp_row p{};
    field_set(p.supplier, "SUB1");
    put_row(path_of(19).c_str(), p);
    poserv_row v{};
    field_set(v.service, "PLATING");
    field_set(v.description, "Zinc plating");
    put_row(path_of(22).c_str(), v);
    for (const char* order : {"WO000001", "WO000002"}) {
        wsscwop_row op{};
        char key[32];
        std::snprintf(key, sizeof key, "%-10.10s010 ", order);
        std::memcpy(op.op_key, key, 14);
        field_set(op.subcontractor, "SUB1");
        field_set(op.to_order, "Y");
        field_set(op.service, "PLATING");
        field_set(op.op_date, "01/04/26");
        field_set(op.return_date, "15/04/26");
        op.price_method = 'F';
        op.fixed_price = 80;
        put_row(path_of(854).c_str(), op);
        bmwoh_row h{};
        field_set(h.order_number, order);
        field_set(h.description, std::string("Frame ") + order);
        put_row(path_of(837).c_str(), h);
    }
}

child_result scord_run(const std::string& script) {
    return in_child([] { scord(program_params{0, nullptr}); }, script);
}

}  // namespace

// An end date before the start date is refused and the cursor goes back
// to it; a range of one works order orders only its operation, counted on
// the form, and the print names it.
TEST(Scord, TheRangesChooseTheOperationsOrdered) {
    fresh();
    const child_result r = scord_run(
        "=WO000002\nTAB\n=WO000002\nTAB\nTAB\nTAB\n=01/03/26\nTAB\n=28/02/26\nF9\nENTER\n=30/04/26\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_end_date"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ details.dt_end"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Purchase orders raised: 1"), std::string::npos) << r.transcript;
    const auto ops = rows_of<wsscwop_row>(path_of(854).c_str());
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_NE(ops[0].ordered[0], 'Y');
    EXPECT_EQ(ops[1].ordered[0], 'Y');
    EXPECT_EQ(std::string(field_text(ops[1].po_number, 10)), "000042    ");
    const std::string print = newest_spool_text();
    EXPECT_NE(print.find("WO000002  010"), std::string::npos) << print;
    EXPECT_EQ(print.find("WO000001"), std::string::npos) << print;
}

// The browse key on the works order field runs the works order browse at
// once by number and takes the chosen order; on a date field it rings the
// bell; F1 leaves without ordering anything.
TEST(Scord, TheBrowseKeyFollowsTheField) {
    fresh();
    const child_result r = scord_run("F2\nDOWN\nF9\nTAB\nTAB\nTAB\nTAB\nF2\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("wo_start = \"WO000002\""), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("CHOOSE"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    for (const auto& op : rows_of<wsscwop_row>(path_of(854).c_str())) EXPECT_NE(op.ordered[0], 'Y');
}

// A range whose start lies after its end selects nothing: each is refused
// with a message naming it, the clerk is put on the range's end, and
// nothing is ordered; equal ends and open ends are sound.
TEST(Scord, ARangeThatEndsBeforeItStartsIsRefusedOnItsEnd) {
    struct range_case {
        const char* what;
        const char* keys;  // from the first field, up to and with F9
        bool projects;
        const char* refusal;  // "" when the range is sound
        const char* end_field;
    } cases[] = {
        {"works orders W9 to W1", "=W9\nTAB\n=W1\nF9\n", false, "POPUP invalid_end_wo (\"W9\", \"W1\")", "wo_end"},
        {"subcontractors", "TAB\nTAB\n=SUB2\nTAB\n=SUB1\nF9\n", false, "POPUP invalid_end_su (\"SUB2\", \"SUB1\")",
         "su_end"},
        {"dates", "TAB\nTAB\nTAB\nTAB\n=02/04/26\nTAB\n=01/04/26\nF9\n", false, "POPUP invalid_end_date", "dt_end"},
        {"projects", "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=P2\nTAB\n=P10\nF9\n", true,
         "POPUP invalid_end_pr (\"P2\", \"P10\")", "pr_end"},
        {"a works order range of one order", "=WO000003\nTAB\n=WO000003\nF9\n", false, "", ""},
        {"an open start", "TAB\n=WO000001\nF9\n", false, "", ""},
    };
    for (const range_case& c : cases) {
        fresh();
        if (c.projects) set_key("PR_INSTAL", "YES");
        const std::string script = std::string(c.keys) + (*c.refusal ? "ENTER\nF1\n" : "");
        const child_result r = scord_run(script);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        if (!*c.refusal) {
            EXPECT_EQ(r.transcript.find("POPUP invalid_end"), std::string::npos) << c.what << r.transcript;
            EXPECT_NE(r.transcript.find("Purchase orders raised"), std::string::npos) << c.what << r.transcript;
            continue;
        }
        const size_t refused = r.transcript.find(c.refusal);
        ASSERT_NE(refused, std::string::npos) << c.what << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("READ details.") + c.end_field, refused), std::string::npos)
            << c.what << r.transcript;
        EXPECT_EQ(r.transcript.find("Purchase orders raised"), std::string::npos) << c.what << r.transcript;
        for (const auto& op : rows_of<wsscwop_row>(path_of(854).c_str())) EXPECT_NE(op.ordered[0], 'Y') << c.what;
    }
}
