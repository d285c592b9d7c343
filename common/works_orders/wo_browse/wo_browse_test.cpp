// The works order browse under the script driver: the orders offered with
// and without the legend, projects and DA0930, each order's own quantity
// decimals, and the project order.
#include "common/screens/testing/same_process.h"
#include "common/works_orders/wo_browse/wo_browse.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/extensions_projects_works.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file) { return buildpath(FileKeyDir(file), FileName(file)); }

void put_order(const char* number, const char* decimals, double required, const char* customer) {
    bmwoh_row h{};
    field_set(h.order_number, number);
    field_set(h.product, "FRAME");
    field_set(h.customer, customer);
    field_set(h.quantity_decimals, decimals);
    field_set(h.description, std::string("Frame ") + number);
    h.quantity_required = required;
    put_row(path_of(837).c_str(), h);
}

void fresh() {
    clear_table(path_of(837).c_str());
    clear_table(path_of(838).c_str());
    put_order("WO000001", "3", 2.5, "C001");
    put_order("WO000002", "0", 4, "C002");
    bmwohpr_row p{};
    field_set(p.base_key, "WO000002");
    field_set(p.project, "PRJ-A");
    put_row(path_of(838).c_str(), p);
}

struct browse_result {
    child_result run;
    std::string chosen;
};

// Runs the browse (field mode when field is set) in a child, the chosen
// number written to a file.
browse_result run_browse(int field, bool legend, const std::string& script) {
    const std::string out = (company->root() / "chosen").string();
    std::remove(out.c_str());
    browse_result r;
    r.run = in_process(
        [field, legend, out] {
            wo_browse_set_legend(legend);
            bmwoh_row h{};
            char number[16] = {};
            const int key = wo_browse(field, FileOpen(837, 0), number, &h, nullptr, 2, 3);
            std::ofstream(out) << key << ":" << rtrim(std::string_view(number));
        },
        script);
    r.chosen = slurp(out);
    return r;
}

}  // namespace

// The choices offered: the legend leaves out the customer and project
// orders; the project order needs DA0930 and PR_INSTAL "YES" both.
TEST(WoBrowse, TheOrdersOfferedFollowLegendAndProjects) {
    fresh();
    struct {
        bool legend;
        bool da0930;
        const char* pr_instal;
        bool customer;
        bool project;
    } cases[] = {{true, true, "YES", false, false},
                 {false, false, "YES", true, false},
                 {false, true, "NO", true, false},
                 {false, true, "YES", true, true}};
    for (const auto& c : cases) {
        set_key("PR_INSTAL", c.pr_instal);
        install_projects(c.da0930 ? std::initializer_list<const char*>{"DA0930"}
                                  : std::initializer_list<const char*>{});
        const browse_result r = run_browse(0, c.legend, "F1\n");
        EXPECT_NE(r.run.transcript.find("By works order"), std::string::npos) << r.run.transcript;
        EXPECT_EQ(r.run.transcript.find("By customer") != std::string::npos, c.customer) << r.run.transcript;
        EXPECT_EQ(r.run.transcript.find("By project") != std::string::npos, c.project) << r.run.transcript;
    }
    install_projects({});
}

// A field's browse runs at once by number, without the customer column
// under the legend; each order shows its quantities with its own decimals;
// F9 takes the order under the cursor.
TEST(WoBrowse, AFieldsBrowseShowsEachOrdersDecimals) {
    fresh();
    browse_result r = run_browse(1, false, "DOWN\nF9\n");
    EXPECT_EQ(r.run.transcript.find("CHOOSE"), std::string::npos) << r.run.transcript;
    EXPECT_NE(r.run.transcript.find("2.500"), std::string::npos) << r.run.transcript;
    EXPECT_NE(r.run.transcript.find("                4 "), std::string::npos) << r.run.transcript;
    EXPECT_NE(r.run.transcript.find("C001"), std::string::npos) << r.run.transcript;
    EXPECT_EQ(r.chosen, "9:WO000002");
    r = run_browse(1, true, "F1\n");
    EXPECT_EQ(r.run.transcript.find("C001"), std::string::npos) << r.run.transcript;
    EXPECT_EQ(r.chosen, "1:");
}

// The project order lists the orders that have a project, by project, and
// F9 gives the order's number.
TEST(WoBrowse, TheProjectOrderGivesTheOrderOfTheProject) {
    fresh();
    set_key("PR_INSTAL", "YES");
    install_projects({"DA0930"});
    const browse_result r = run_browse(0, false, "DOWN\nDOWN\nDOWN\nDOWN\nENTER\nF9\n");
    install_projects({});
    EXPECT_NE(r.run.transcript.find("PRJ-A"), std::string::npos) << r.run.transcript;
    EXPECT_EQ(r.run.transcript.find("Frame WO000001"), std::string::npos) << r.run.transcript;
    EXPECT_EQ(r.chosen, "9:WO000002");
}
