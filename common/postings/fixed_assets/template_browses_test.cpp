// The template browses and the print of one template, on a temporary
// company with project DA0476 and the register installed.
#include "common/postings/fixed_assets/template_browses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/fixed_assets.h"

namespace {

using namespace common_test;

// Checks which row the template browses choose and which record the print of a template takes its
// values from. The fixture stores a pending template without an asset number, a done template that
// names an asset, and that asset with a cost of its own, so an expected text tells where it came
// from. The calls under test run through in_process, the browses with F9 as their scripted key.
// Their results come back through a file or the newest spool and are compared in the test body.
TempCompanyEnvironment* const company = temp_company();

// Goes through fa_template_write so that the row and its extension are both on file, as the browse
// test reads the order key back from the extension. Status "0" makes the template pending, "1"
// done.
void put_template(const char* code, const char* status, const char* asset, double cost) {
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, code);
    field_set(t.status, status);
    field_set(t.asset_no, asset);
    field_set(t.description, "Lathe");
    field_set(t.dep_method, "M3");
    t.capital_cost = cost;
    field_set(x.fat_module, "op");
    field_set(x.fat_orderkey, "ORD7         2");
    field_set(x.fat_template_type, "N");
    dbi_handle h;
    fa_context ctx;
    fa_int_init(ctx);
    ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
    ASSERT_TRUE(fa_template_write(h.get(), t, &x));
}

class TemplateBrowses : public ::testing::Test {
protected:
    // Clearing the three tables first keeps rows of an earlier test from becoming the first row of
    // a browse. The asset costs 250 where both templates say 100; that difference shows which
    // record the print used.
    void SetUp() override {
        install_projects({"DA0476"});
        for (const char* t : {"fa/famast.m", "fa/fatemp.m", "fa/fatempa.m"}) clear_table(t);
        set_key("FA_INSTAL", "YES");
        set_key("FAVALDEC", "2");
        put_template("T00001", "0", "", 100);
        put_template("T00002", "1", "0000000042", 100);
        famast_row a{};
        field_set(a.asset_no, "0000000042");
        field_set(a.description, "Lathe on file");
        a.capital_cost = 250;
        put_row("fa/famast.m", a);
    }
};

// F9 on the first row shown: every template, or the done ones only.
TEST_F(TemplateBrowses, TheHistoryBrowseShowsOnlyDoneTemplates) {
    struct browse_case {
        int (*list)(int, fatemp_row&, fatemp_x&);
        const char* chosen;
    };
    // F9 is pressed at once, so the first row is the one chosen. By asset number that is T00001,
    // whose blank number sorts before 0000000042; in the history it is T00002, as T00001 still has
    // status 0.
    const browse_case cases[] = {{fa_template_list, "T00001"}, {fa_template_history_list, "T00002"},
                                 {fa_template_list_by_asset, "T00001"}};
    for (const auto& c : cases) {
        const std::string out = (company->root() / "chosen").string();
        const child_result r = in_process(
            [&] {
                dbi_handle h;
                fa_context ctx;
                fa_int_init(ctx);
                ASSERT_TRUE(fa_template_open(h.out(), 0, ctx.fa_dir, 0));
                fatemp_row t{};
                fatemp_x x{};
                const int got = c.list(h.get(), t, x);
                std::FILE* f = std::fopen(out.c_str(), "w");
                std::fprintf(f, "%d %s %s", got, std::string(field_text(t.template_code)).c_str(),
                             std::string(field_text(x.fat_orderkey)).c_str());
                std::fclose(f);
            },
            "F9\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(slurp(out), std::string("1 ") + c.chosen + " ORD7         2") << r.transcript;
    }
}

// A pending template prints its own values, "Not allocated" without an
// asset number; a done one the values of its asset.
TEST_F(TemplateBrowses, ThePrintTakesTheAssetOfADoneTemplate) {
    struct print_case {
        const char* code;
        const char* status_text;
        const char* key_text;
        const char* cost;
    };
    // T00002 holds a cost of 100 itself, so 250.00 can only have come from asset 0000000042.
    const print_case cases[] = {{"T00001", "TEMPLATE PENDING", "Not allocated", "100.00"},
                                {"T00002", "TEMPLATE HISTORY", "0000000042", "250.00"}};
    for (const auto& c : cases) {
        const child_result r = in_process([&] {
            fa_context ctx;
            fa_int_init(ctx);
            fa_table_handles handles;
            fa_tables_open(handles, ctx);
            dbi_handle h;
            ASSERT_TRUE(fa_template_open(h.out(), 0, ctx.fa_dir, 0));
            fatemp_row t{};
            fatemp_x x{};
            ASSERT_TRUE(fa_template_read(h.get(), c.code, &t, 0, &x));
            EXPECT_EQ(fa_template_print(t, x, ctx, handles), 1);
            fa_tables_close(handles);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::string text = newest_spool_text();
        for (const char* wanted : {c.status_text, c.key_text, c.cost, "Sales order detail", "ORD7"})
            EXPECT_NE(text.find(wanted), std::string::npos) << c.code << " " << wanted << "\n" << text;
        EXPECT_EQ(text.find("sub1]"), std::string::npos) << text;
    }
}

}  // namespace
