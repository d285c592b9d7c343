// The fixed-asset register fed from templates: the settings, the first
// depreciation period, additions with their numbers, add-ons, disposals
// and adjustments, the order check, the invoiced order line and the
// template routines of invoice lines, on a temporary company with project
// DA0476 and the register installed.
#include "common/postings/fixed_assets/fixed_assets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/invoice_templates.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_sales.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// One temporary company serves the whole test program, so a row or key left by one test is still
// there for the next unless SetUp clears or resets it.
TempCompanyEnvironment* const company = temp_company();

std::string fa_dir() { return (company->root() / "t1" / "fa").string(); }

std::string file_text(const char* name) { return slurp(std::filesystem::path(fa_dir()) / name); }

// Counts newline characters, so a last line without one would not be counted.
int lines_of(const std::string& text) {
    int n = 0;
    for (const char c : text) n += c == '\n';
    return n;
}

// Walks the file from an empty key with DBI_NEXT until a read fails. A file that cannot be opened
// also counts 0, so an expected count of 0 does not prove that the file is there.
template <class Row>
int count_rows(const char* path) {
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    int n = 0;
    Row row{};
    char key[128] = {};
    while (h.ok() && dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) ++n;
    return n;
}

// The key is 14 characters: ten digits of the main asset and four of the add-on. "0000000042" is
// padded with blanks to the main asset's key, while "00000000420003" names its add-on 0003.
// Without found, the caller cannot tell a missing row from an empty one.
famast_row asset(const char* number, bool* found = nullptr) {
    const dbi_handle h(dbi_open("fa/famast.m", 0, 0, 0));
    famast_row a{};
    char key[32];
    std::snprintf(key, sizeof key, "%-14.14s", number);
    const bool ok = h.ok() && dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &a, sizeof a) >= 0;
    if (found) *found = ok;
    return a;
}

// A failed open or read is not reported. The row starts zeroed, so a test expecting status "0" or
// "1" is what notices a missing template.
fatemp_row template_row(const char* code) {
    const dbi_handle h(dbi_open("fa/fatemp.m", 0, 0, 0));
    fatemp_row t{};
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code);
    if (h.ok()) dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &t, sizeof t);
    return t;
}

// The tests fill this by position, so the order of the members is part of every call. Cost and wdv
// are both doubles and would swap silently if reordered. Only code has no default; the rest
// describe an approved, pending addition of 1000 that names no asset.
struct template_spec {
    const char* code;
    char type = 'N';          // 'N', 'A' or 'D'
    int link = FA_LINK_NEW;
    const char* asset = "";
    double cost = 1000;
    double wdv = 1000;
    const char* approved = "A";
    const char* category = "PLNT";
    const char* module = "op";
    const char* status = "0";
};

// Replaces the template of that code, or adds it, in fatemp.m with its extension. The ASSERT
// checks need a void function, and a failure leaves only this helper: the calling test goes on.
void put_template(const template_spec& s) {
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, s.code);
    field_set(t.status, s.status);
    field_set(t.nl_category, s.category);
    field_set(t.asset_no, s.asset);
    field_set(t.short_name, "LATHE");
    field_set(t.description, "Lathe for the workshop");
    field_set(t.dep_method, "M3");
    field_set(t.tran_date, "01/05/05");
    field_set(t.start_period, "12/05");
    field_set(t.post_nl, "Y");
    t.link_kind = s.link;
    t.capital_cost = s.cost;
    t.wdv = s.wdv;
    field_set(x.fat_module, s.module);
    field_set(x.fat_approved, s.approved);
    // This date and the proceeds of 250 are the same in every template; the disposal test expects
    // exactly these values on the asset.
    field_set(x.fat_disp_date, "30/11/05");
    x.fat_proceeds = 250;
    const char type[2] = {s.type, '\0'};
    field_set(x.fat_template_type, type);
    // The helper stands outside the fixture and cannot reach its ctx, so it reads the settings
    // again for the register directory.
    fa_context ctx;
    fa_int_init(ctx);
    dbi_handle h;
    ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", s.code);
    // A row already stored under the code is erased before the new one is written, so a test can
    // put the same code twice. The result of the erase is not tested here; the write below is.
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) FileErasex(FA_TEMPLATE_FILE, 1, h.get(), key, 1);
    ASSERT_TRUE(fa_template_write(h.get(), t, &x)) << errcode;
}

// first_periods is the value that matters to the tests: it is how far the start period lies after
// the current one. The other fields are the same for each method.
void put_method(const char* code, int first_periods) {
    fadep_row m{};
    field_set(m.code, code);
    field_set(m.description, "Method");
    field_set(m.type, "SLL");
    m.life = 60;
    m.first_periods = first_periods;
    put_row("fa/fadep.m", m);
}

// Only the additions account varies: a mask such as "12xx", a full account, or blank to make the
// lookup fall back to another category.
void put_category(const char* category, const char* additions) {
    fanlcat_row c{};
    field_set(c.category, category);
    field_set(c.description, "Plant");
    field_set(c.additions, additions);
    field_set(c.disposals, "1290");
    field_set(c.adjustments, "1280");
    put_row("fa/fanlcat.m", c);
}

// Gives each test an empty register, period 11/05 and known keys. The member ctx is a snapshot: a
// test that changes a key afterwards must call fa_int_init again before the change shows in it.
class FixedAssets : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0476"});
        // fadep.m and fanlcat.m are not in this list, so methods and categories put by a test stay
        // on file for the ones after it.
        for (const char* t : {"fa/famast.m", "fa/famastc.m", "fa/fatemp.m", "fa/fatempa.m", "fa/fahist.m", "fa/faaudc.m",
                              "fa/facca.m", "op/opdettp.m", "op/opdet.m", "op/opdetfa.m"})
            clear_table(t);
        // The two text files grow by a line per asset and the tests compare their whole text, so
        // they must start out absent.
        std::filesystem::remove(std::filesystem::path(fa_dir()) / "faauda.m");
        std::filesystem::remove(std::filesystem::path(fa_dir()) / "faaudd.m");
        set_key("FA_INSTAL", "YES");
        // Period 11 of 12 lies close enough to the year end that a method with two or more first
        // periods starts in a later year.
        set_key("FAPERIOD", "11/05");
        set_key("FAPERIODS", "12");
        set_key("FAHISTORY", "YES");
        set_key("FAVALDEC", "2");
        // With 41 as the last number given, the first new asset of each test is 0000000042.
        set_key("FALASTNO", "0000000041");
        set_key("LOCALDEC", "2");
        // Starts at NO so that the disposal test can see the key turn to YES.
        set_key("FADSPOST", "NO");
        put_method("M3", 3);
        put_method("M1", 1);
        put_method("M27", 27);
        put_category("PLNT", "12xx");
        // Must follow the keys above, since the context copies their values.
        fa_int_init(ctx);
    }
    fa_context ctx;
};

// ---------------------------------------------------------------- settings and periods

TEST_F(FixedAssets, SettingsComeFromTheSystemKeys) {
    set_key("FAANAL1", "Location of the asset");
    set_key("FAIGLENT", "YES");
    fa_int_init(ctx);
    EXPECT_EQ(ctx.periods, 12);
    EXPECT_EQ(ctx.period, 11);
    EXPECT_EQ(ctx.year, 5);
    EXPECT_STREQ(ctx.period_text, "11/05");
    EXPECT_STREQ(ctx.history_period, "05/11");
    EXPECT_STREQ(ctx.value_format, "%20.2f");
    EXPECT_STREQ(ctx.screen_format, "N20.2");
    EXPECT_EQ(ctx.history, -1);
    EXPECT_EQ(ctx.ledger_entry, 1);
    // A title is cut to 12 characters and padded to 13.
    EXPECT_STREQ(ctx.analysis_titles[0], "Location of  ");
    // A title without a key is still 13 blanks wide, the same width as a filled one.
    EXPECT_STREQ(ctx.analysis_titles[1], "             ");
    // SetUp does not touch this key or FAIGLENT, so the test puts them back itself.
    set_key("FAANAL1", nullptr);
    set_key("FAIGLENT", "NO");
}

TEST_F(FixedAssets, FirstDepreciationPeriodWrapsIntoLaterYears) {
    struct period_case {
        const char* period;
        const char* method;
        const char* expected;
    };
    // The first periods are added to the current period and whole years are carried. M3: 11 + 3 =
    // 14, less 12 is period 2 of 06. M27: 11 + 27 = 38, less 36 is period 2 three years on, 08. M1
    // from 12/99 gives 13, which is period 1 of year 00, as the two-digit year wraps.
    const period_case cases[] = {
        {"11/05", "M3", "02/06"},  {"11/05", "M1", "12/05"}, {"11/05", "M27", "02/08"},
        {"12/99", "M1", "01/00"},  {"11/05", "NONE", "kept"},
    };
    for (const auto& c : cases) {
        set_key("FAPERIOD", c.period);
        // The period is taken from the context, not from the key, so each new FAPERIOD needs the
        // settings read again.
        fa_int_init(ctx);
        // Filled anew for each case, so that the unknown method NONE can be seen to leave the
        // buffer as it was.
        char out[8] = "kept";
        fa_dep_start_period(c.method, out, ctx);
        EXPECT_STREQ(out, c.expected) << c.period << " " << c.method;
    }
}

TEST_F(FixedAssets, NoPeriodsInAYearIsAFatalEnd) {
    for (const char* periods : {"0", "-3"}) {
        set_key("FAPERIODS", periods);
        // Runs in a child process because the fatal end would take the test program with it.
        // Should fa_int_init return after all, _Exit(0) gives status 0 and the check on the status
        // fails.
        const child_result r = in_child([] {
            fa_context c;
            fa_int_init(c);
            std::_Exit(0);  // never reached
        }, "ENTER\n");
        EXPECT_NE(r.status, 0) << periods;
        EXPECT_NE(r.transcript.find("POPUP syskey_invalid (\"FAPERIODS\")"), std::string::npos) << r.transcript;
    }
    set_key("FAPERIODS", "12");
}

// The letters are matched by case, so 'n' gives an empty text. The results share one buffer, which
// is why each is compared before the next call.
TEST_F(FixedAssets, TransactionTypeTexts) {
    EXPECT_STREQ(fa_trans_type_text('N'), "Addition");
    EXPECT_STREQ(fa_trans_type_text('A'), "Adjustment");
    EXPECT_STREQ(fa_trans_type_text('D'), "Disposal");
    EXPECT_STREQ(fa_trans_type_text('n'), "");
}

// ---------------------------------------------------------------- additions

TEST_F(FixedAssets, NewAssetTakesTheNextFreeNumber) {
    put_template({"T00001"});
    // The reference is an order-line key of 14 characters: ten for the order and four for the line
    // number, right-aligned. A divisor of 1 leaves the values as they are, and -1 means no log
    // print.
    EXPECT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    bool found = false;
    const famast_row a = asset("0000000042", &found);
    ASSERT_TRUE(found);
    EXPECT_EQ(a.capital_cost, 1000);
    EXPECT_EQ(a.wdv, 1000);
    // A new main asset starts its add-on counter at 1, so its first add-on would be 0001.
    EXPECT_EQ(a.next_sub, 1);
    EXPECT_EQ(field_text(a.nl_category), "PLNT");
    EXPECT_EQ(field_text(a.nl_category2), "PLNT");
    EXPECT_EQ(field_text(a.entry_period), "11/05");
    EXPECT_EQ(field_text(a.created_flag), "Y");
    EXPECT_EQ(key_value("FALASTNO"), "0000000042");
    const fatemp_row t = template_row("T00001");
    // Status goes from "0", pending, to "1", and the number taken is written back into the
    // template, which named no asset before.
    EXPECT_EQ(field_text(t.status), "1");
    EXPECT_EQ(std::string(rtrim(field_text(t.asset_no))), "0000000042");
    EXPECT_EQ(count_rows<fahist_row>("fa/fahist.m"), 1);
    EXPECT_EQ(file_text("faauda.m"), "0000000042\n");

    // A pending template of another code holding the next number keeps it.
    put_template({"T00002"});
    put_template({"T00009", 'N', FA_LINK_NEW, "0000000043"});
    EXPECT_EQ(fa_asset_add("T00002", "ORD0000001   1", 1.0, ctx, -1), 1);
    asset("0000000044", &found);
    EXPECT_TRUE(found);
    asset("0000000043", &found);
    EXPECT_FALSE(found);
    // FALASTNO moves from 42 to 44, past the 43 that T00009 holds, although no asset 43 exists
    // yet.
    EXPECT_EQ(key_value("FALASTNO"), "0000000044");
}

TEST_F(FixedAssets, AddOnTakesTheMainAssetsNextSubNumber) {
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    {
        // The counter is set to 3 by hand while the asset has no add-ons, which shows that the
        // sub-number comes from the counter and not from counting rows. The inner block closes the
        // handle before the add-on is made.
        const dbi_handle h(dbi_open("fa/famast.m", 1, 0, 1));
        famast_row a{};
        char key[32] = "0000000042";
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &a, sizeof a), 0);
        a.next_sub = 3;
        ASSERT_GE(dbi_rewrt(h.get(), &a, sizeof a, 0), 0);
    }
    put_template({"T00003", 'N', FA_LINK_ADD_ON, "0000000042"});
    EXPECT_EQ(fa_asset_add("T00003", "ORD0000001   1", 1.0, ctx, -1), 1);
    bool found = false;
    const famast_row add_on = asset("00000000420003", &found);
    ASSERT_TRUE(found);
    // An add-on has no add-ons of its own, so its counter stays 0. The main asset's counter goes
    // from 3 to 4 instead, and FALASTNO does not move.
    EXPECT_EQ(add_on.next_sub, 0);
    EXPECT_EQ(asset("0000000042").next_sub, 4);
    EXPECT_EQ(key_value("FALASTNO"), "0000000042");

    // The main asset of an add-on must be on file: nothing is written.
    put_template({"T00004", 'N', FA_LINK_ADD_ON, "0000000077"});
    // The lambda captures nothing, so it cannot use the fixture's ctx and fills a context of its
    // own. The other tests that run a lambda through in_process do the same. The keys in the last
    // argument answer the pop-ups.
    const child_result r = in_process([] {
        fa_context c;
        fa_int_init(c);
        EXPECT_EQ(fa_asset_add("T00004", "ORD0000001   1", 1.0, c, -1), 0);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP asset_not_known (\"0000000077\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(field_text(template_row("T00004").status), "0");
}

TEST_F(FixedAssets, CurrencyDivisorRoundsToLocalDecimals) {
    // 1000.005 / 2 = 500.0025, which is rounded to two decimals as 500.00. Without the rounding
    // the comparison with 500 would fail.
    put_template({"T00005", 'N', FA_LINK_NEW, "", 1000.005, 1000.005});
    EXPECT_EQ(fa_asset_add("T00005", "ORD0000001   1", 2.0, ctx, -1), 1);
    const famast_row a = asset("0000000042");
    EXPECT_DOUBLE_EQ(a.capital_cost, 500);
    EXPECT_DOUBLE_EQ(a.wdv, 500);
}

TEST_F(FixedAssets, AnAdditionRefusedWritesNothing) {
    // The template names an asset that exists already.
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    put_template({"T00006", 'N', FA_LINK_NEW, "0000000042"});
    const child_result r = in_process([] {
        fa_context c;
        fa_int_init(c);
        EXPECT_EQ(fa_asset_add("T00006", "ORD0000001   1", 1.0, c, -1), 0);
    }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP asset_exists"), std::string::npos) << r.transcript;
    // The template stays pending after the refusal, and FALASTNO keeps the 42 of the first
    // addition. The single line of faauda.m is also from that one.
    EXPECT_EQ(field_text(template_row("T00006").status), "0");
    EXPECT_EQ(key_value("FALASTNO"), "0000000042");
    EXPECT_EQ(lines_of(file_text("faauda.m")), 1);
}

TEST_F(FixedAssets, NumbersRunOutAfterOneCycle) {
    // The highest number of ten digits has no successor. Numbering does not start again at 1, even
    // though the register is empty, and the key keeps its value. Template codes differ here: they
    // wrap from 99999 to 1.
    set_key("FALASTNO", "9999999999");
    put_template({"T00007"});
    const child_result r = in_process([] {
        fa_context c;
        fa_int_init(c);
        EXPECT_EQ(fa_asset_add("T00007", "ORD0000001   1", 1.0, c, -1), 0);
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_NE(r.transcript.find("POPUP numbers_exhausted (\"FALASTNO\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(key_value("FALASTNO"), "9999999999");
    EXPECT_EQ(count_rows<famast_row>("fa/famast.m"), 0);
}

// The addition runs twice, once inside a transaction that is aborted and once inside one that is
// committed. Its answer of 1 means written within the open transaction, not yet kept: the caller
// can still take everything back.
TEST_F(FixedAssets, AssetWritesJoinTheCallersTransaction) {
    put_template({"T00001"});
    {
        dbi_transaction outer;
        EXPECT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
        // The abort must undo the asset, the template's status, the history row and FALASTNO
        // together. If one of them were written outside the caller's transaction, a check below
        // would fail.
        outer.abort();
    }
    bool found = true;
    asset("0000000042", &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(key_value("FALASTNO"), "0000000041");
    EXPECT_EQ(field_text(template_row("T00001").status), "0");
    EXPECT_EQ(count_rows<fahist_row>("fa/fahist.m"), 0);
    // An appended text line cannot be rolled back with the tables, so it has to wait for the outer
    // commit.
    EXPECT_EQ(file_text("faauda.m"), "");
    {
        dbi_transaction outer;
        // The same template can be carried out again because the abort returned it to status "0",
        // and it takes number 42 once more.
        EXPECT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
        EXPECT_EQ(file_text("faauda.m"), "");  // not before the commit
        EXPECT_EQ(outer.commit(), 0);
    }
    EXPECT_EQ(file_text("faauda.m"), "0000000042\n");
}

// ---------------------------------------------------------------- disposals and adjustments

TEST_F(FixedAssets, DisposalClosesTheAssetOnce) {
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    put_template({"T00010", 'D', FA_LINK_DISPOSE, "0000000042", 0, 0, "A", "PLNT", "sl"});
    char invoice[64];
    // Lays out an invoice row as the reference: 14 characters of key, then the invoice number in
    // the ten from offset 14. The number has nine characters and is padded with a blank, which the
    // pop-up below shows trimmed.
    std::snprintf(invoice, sizeof invoice, "%-14.14s%-10.10s", "SI0001C0000001", "000000101");
    EXPECT_EQ(fa_asset_dispose("T00010", invoice, ctx, "sl", -1), 1);
    famast_row a = asset("0000000042");
    // The date and the proceeds come from the template's extension, while the disposal period is
    // the current period of the context.
    EXPECT_EQ(field_text(a.disposal_date), "30/11/05");
    EXPECT_EQ(field_text(a.disposal_period), "11/05");
    EXPECT_EQ(a.proceeds, 250);
    EXPECT_EQ(key_value("FADSPOST"), "YES");
    EXPECT_EQ(file_text("faaudd.m"), "0000000042\n");
    // One history row is from the addition and one from the disposal.
    EXPECT_EQ(count_rows<fahist_row>("fa/fahist.m"), 2);

    put_template({"T00011", 'D', FA_LINK_DISPOSE, "0000000042", 0, 0, "A", "PLNT", "sl"});
    // Static so that the lambda below can reach it without a capture.
    static char again[64];
    std::memcpy(again, invoice, sizeof again);
    const child_result r = in_process([] {
        fa_context c;
        fa_int_init(c);
        EXPECT_EQ(fa_asset_dispose("T00011", again, c, "sl", -1), 0);
    }, "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP asset_disp (\"000000101\", \"T00011\", \"0000000042\")"), std::string::npos)
        << r.transcript;
    // The refused second disposal leaves its template pending and adds neither a line to faaudd.m
    // nor a history row.
    EXPECT_EQ(field_text(template_row("T00011").status), "0");
    EXPECT_EQ(lines_of(file_text("faaudd.m")), 1);
    EXPECT_EQ(count_rows<fahist_row>("fa/fahist.m"), 2);
}

// The template raises the cost from 1000 to 1200. The asset moves by the difference of 200: its
// wdv becomes 1000 + 200 = 1200 although the template itself carries 1000, and the three accum
// fields show 200.
TEST_F(FixedAssets, AdjustmentCarriesTheChangedCostWithAudit) {
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    put_template({"T00020", 'A', FA_LINK_ADJUST, "0000000042", 1200, 1000});
    EXPECT_EQ(fa_asset_adjust("T00020", "ORD0000001   1", ctx, "op", -1), 1);
    const famast_row a = asset("0000000042");
    EXPECT_DOUBLE_EQ(a.capital_cost, 1200);
    EXPECT_DOUBLE_EQ(a.wdv, 1200);
    EXPECT_DOUBLE_EQ(a.accum_1, 200);
    EXPECT_DOUBLE_EQ(a.accum_2, 200);
    EXPECT_DOUBLE_EQ(a.accum_3, 200);
    const dbi_handle h(dbi_open("fa/faaudc.m", 0, 0, 0));
    faaudc_row row{};
    char key[64] = {};
    int rows = 0;
    // Reads all rows of the change audit. The values are stored as text with two decimals, so 1000
    // is compared as "1000.00".
    while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        ++rows;
        EXPECT_EQ(field_text(row.code), "2");
        EXPECT_EQ(field_text(row.old_value), "1000.00");
        EXPECT_EQ(field_text(row.new_value), "1200.00");
        EXPECT_EQ(field_text(row.period), "11/05");
    }
    // Without this count the checks in the loop would pass unseen if no audit row had been
    // written. It also shows that the change of wdv gets no row of its own.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(field_text(template_row("T00020").status), "1");
}

// ---------------------------------------------------------------- order lines

void put_order_line(const char* order, int line, const char* attached, const char* type,
                    std::initializer_list<const char*> templates) {
    // Writes one order line in three tables tied by the same key: the line, its extension with the
    // attached flag and the template type, and a link row per template.
    opdet_row l{};
    char key[32];
    // Order and line make the 14-character key: "ORD0000010" and 1 give "ORD0000010   1". The
    // copies below take those 14 characters without the terminating zero.
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    std::memcpy(l.line_key, key, 14);
    field_set(l.line_type, "P");
    put_row("op/opdet.m", l);
    opdetfa_row x{};
    std::memcpy(x.base_key, key, 14);
    field_set(x.templates_attached, attached);
    field_set(x.template_type, type);
    put_row("op/opdetfa.m", x);
    for (const char* t : templates) {
        opdettp_row link{};
        std::memcpy(link.line_key, key, 14);
        field_set(link.template_no, t);
        put_row("op/opdettp.m", link);
    }
}

// Each order holds one reason to pass or fail. Asset 42 is created first so that T00031, an
// addition naming it, collides. T00032 differs from a good template only in its approval "N".
TEST_F(FixedAssets, OrderCheckPassesOnlyTemplatesThatCanBeCarriedOut) {
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    put_template({"T00030", 'D', FA_LINK_NEW, ""});  // names no asset: passes whatever its type
    put_template({"T00031", 'N', FA_LINK_NEW, "0000000042"});
    put_template({"T00032", 'N', FA_LINK_NEW, "", 1000, 1000, "N"});
    put_order_line("ORD0000010", 1, "Y", "N", {"T00030"});
    put_order_line("ORD0000011", 1, "Y", "N", {"T00031"});
    put_order_line("ORD0000012", 1, "Y", "N", {"T00032"});
    put_order_line("ORD0000012", 2, " ", "N", {"T00031"});  // not attached: not looked at
    put_order_line("ORD0000013", 1, " ", "N", {"T00031"});
    struct order_case {
        const char* order;
        int expected;
        const char* popup;
    };
    // The table and the pointer current are static because the lambda captures nothing. The check
    // answers -1 for a pass, so a failed order is the one that gives 0.
    static const order_case cases[] = {
        {"ORD0000010", -1, nullptr},
        {"ORD0000011", 0, "POPUP asset_exists"},
        {"ORD0000012", 0, "POPUP temp_not_approved_op (\"ORD0000012\", \"T00032\")"},
        {"ORD0000013", -1, nullptr},
    };
    for (const auto& c : cases) {
        static const order_case* current;
        current = &c;
        const child_result r = in_process([] {
            fa_context fc;
            fa_int_init(fc);
            EXPECT_EQ(fa_order_templates_check(current->order, fc), current->expected);
        }, "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.order << r.transcript;
        // A failing order must show its own pop-up, and a passing one must show none at all.
        if (c.popup) EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.order << r.transcript;
        else EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << c.order << r.transcript;
    }
}

// T00040 names no asset and takes number 43, since the first addition used 42. T00041 names the
// existing 42 and is refused. The call therefore answers 1 for two links, and the report has a
// line for each.
TEST_F(FixedAssets, InvoicedLineReportsEachTemplateByItsOutcome) {
    put_template({"T00001"});
    ASSERT_EQ(fa_asset_add("T00001", "ORD0000001   1", 1.0, ctx, -1), 1);
    put_template({"T00040"});
    put_template({"T00041", 'N', FA_LINK_NEW, "0000000042"});  // its asset is on file
    put_order_line("ORD0000020", 1, "Y", "N", {"T00040", "T00041"});
    EXPECT_EQ(fa_line_template_count("ORD0000020   1"), 2);
    const child_result r = in_process([] {
        fa_context c;
        fa_int_init(c);
        sysopen();
        const int report = spoolopn(2, "Fixed assets");
        dbi_handle templates;
        fa_template_open(templates.out(), 0, c.fa_dir, 0);
        // Non-zero asks for the headings. The call clears it once they are printed, so a further
        // call with the same variable would not print them again.
        int headings = 1;
        fatemp_row record{};
        EXPECT_EQ(fa_create_from_invoice(SYSTEM_LOG, templates.get(), report, "ORD0000020   1", c, &record, &headings), 1);
        EXPECT_EQ(headings, 0);
        // The spool and the run log are both closed before their texts are read below.
        spoolcl(report);
        sysclose();
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string report = newest_spool_text();
    EXPECT_NE(report.find("Fixed-asset integration"), std::string::npos) << report;
    // The description is cut to 20 characters here, so "Lathe for the workshop" ends at "worksh".
    EXPECT_NE(report.find("Asset 0000000043 Lathe for the worksh order ORD0000020 template T00040 category PLNT"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Template T00041: the asset was not created"), std::string::npos) << report;
    EXPECT_NE(slurp(runlog_path()).find("Asset 0000000043 created from template T00040"), std::string::npos);
    EXPECT_EQ(field_text(template_row("T00041").status), "0");
}

// ---------------------------------------------------------------- invoice-line templates

// The invoice line of the field a read ended on: the element of a line
// array, from 0; 10 off the arrays. Both lists know the VAT code and
// goods-or-VAT columns of a distribution form.
TEST(FixedAssetLines, TheLineOfTheFieldUnderTheCursor) {
    // A plain TEST without the fixture: it needs an open form but no register data.
    const child_result r = in_process([] {
        const app_context_scope app("cb", "pay_receipt_entry", 10);
        ASSERT_EQ(openform("pay_form"), 0);
        static char vat[10][4] = {}, gorv[10][2] = {}, narrative[10][22] = {};
        int n = 0;
        // Gives each row three consecutive field numbers, 1 to 30 in all, and attaches a buffer to
        // each field. The narrative fields are there as fields that belong to neither list.
        for (int row = 1; row <= 10; ++row) {
            usefield(++n, "vat_code", row, field_ref(vat[row - 1]), "");
            usefield(++n, "gorv", row, field_ref(gorv[row - 1]), "");
            usefield(++n, "narrative", row, field_ref(narrative[row - 1]), "");
        }
        struct field_case {
            const char* name;
            int row, line;
        };
        for (const field_case c : {field_case{"vat_code", 1, 0}, field_case{"gorv", 4, 3},
                                   field_case{"vat_code", 10, 9}, field_case{"narrative", 2, 10}}) {
            fieldnum = getfieldno(c.name, c.row);
            int line = -1, index = -1;
            fa_invoice_line_of_field(&line);
            fa_line_field_index(&index);
            EXPECT_EQ(line, c.line) << c.name << " " << c.row;
            EXPECT_EQ(index, c.line) << c.name << " " << c.row;
        }
        // Field number 0 belongs to no field and gives 10 as well.
        fieldnum = 0;
        int none = -1;
        fa_invoice_line_of_field(&none);
        EXPECT_EQ(none, 10);
        closform("pay_form");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The answer is 0 for a match and -1 for none, so it must not be used directly as a truth value.
// An x stands for exactly one character: "12xx" takes "1234" but not the longer "12345".
TEST_F(FixedAssets, MaskMatchTakesXForAnyCharacter) {
    EXPECT_EQ(mask_match("1200-015", "1200-xxx"), 0);
    EXPECT_EQ(mask_match("1300-015", "1200-xxx"), -1);
    EXPECT_EQ(mask_match("1200-015", "1300-xxx"), -1);
    EXPECT_EQ(mask_match("1234", "12xx"), 0);
    EXPECT_EQ(mask_match("12345", "12xx"), -1);
}

TEST_F(FixedAssets, DepartmentOfTheTemplateFillsTheMask) {
    put_template({"T00060"});
    {
        const dbi_handle h(dbi_open("fa/fatemp.m", 1, 0, 1));
        fatemp_row t{};
        char key[16] = "T00060";
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &t, sizeof t), 0);
        // Puts the department at offset 12 of the analysis text, where FADEPTNO 2 finds it. With
        // FADEPTNO 0 the same template leaves the mask alone.
        std::snprintf(t.analysis + 12, 11, "%s", "D07");
        ASSERT_GE(dbi_rewrt(h.get(), &t, sizeof t, 0), 0);
    }
    struct fill_case {
        const char* department;
        const char* expected;
    };
    for (const fill_case& c : {fill_case{"0", "1200-xxx"}, fill_case{"2", "1200-D07"}}) {
        set_key("FADEPTNO", c.department);
        // Built anew for each case because the call changes the mask in place: the three x of
        // "1200-xxx" become "D07".
        char mask[16] = "1200-xxx";
        fa_nl_code_fill("T00060", mask);
        EXPECT_STREQ(mask, c.expected) << c.department;
    }
    // SetUp does not set this key, so the test leaves it at "0" for those that follow.
    set_key("FADEPTNO", "0");
}

TEST_F(FixedAssets, AdditionsAccountFallsBackToTheCategoryGroup) {
    put_category("PL", "1210");
    // PLNB is on file but has no additions account, so the lookup goes on to the category PL and
    // finds 1210. PLNT has its own account and does not fall back. For ZZZZ neither step finds
    // one, and the answer is 0.
    put_category("PLNB", "");
    char account[32] = {};
    EXPECT_EQ(fa_category_additions(ctx.fa_dir, "PLNB", account, 0), 1);
    EXPECT_STREQ(account, "1210");
    EXPECT_EQ(fa_category_additions(ctx.fa_dir, "PLNT", account, 0), 1);
    EXPECT_STREQ(account, "12xx");
    EXPECT_EQ(fa_category_additions(ctx.fa_dir, "ZZZZ", account, 0), 0);
}

TEST_F(FixedAssets, TemplateDeleteAndValueCheck) {
    const child_result blank_code = in_process([] { EXPECT_EQ(fa_template_delete("", "fa", 0), 0); }, "ENTER\n");
    EXPECT_NE(blank_code.transcript.find("POPUP fa_no_delete"), std::string::npos) << blank_code.transcript;

    put_template({"T00050", 'N', FA_LINK_NEW, "", 800, 800});
    // F1 at the value pop-up puts the template's cost into the line value.
    const child_result rejected = in_process([] {
        fa_context c;
        fa_int_init(c);
        double value = 950;
        EXPECT_EQ(fa_template_check(c.fa_dir, 0, "T00050", "1234", &value), 1);
        EXPECT_EQ(value, 800);
    }, "F1\n");
    EXPECT_EQ(rejected.status, 0) << rejected.transcript;
    // F1 changes only the line value and leaves the template at 800, so the next run meets the
    // same difference of 950 against 800 and asks again.
    EXPECT_EQ(template_row("T00050").capital_cost, 800);
    // F9 stores the line value as the cost.
    const child_result accepted = in_process([] {
        fa_context c;
        fa_int_init(c);
        double value = 950;
        EXPECT_EQ(fa_template_check(c.fa_dir, 0, "T00050", "1234", &value), 1);
    }, "F9\n");
    EXPECT_EQ(accepted.status, 0) << accepted.transcript;
    EXPECT_EQ(template_row("T00050").capital_cost, 950);

    // The delete has to remove the extension row as well as the template row, which the two counts
    // confirm.
    EXPECT_EQ(fa_template_delete("T00050", ctx.fa_dir, 0), 1);
    EXPECT_EQ(count_rows<fatemp_row>("fa/fatemp.m"), 0);
    EXPECT_EQ(count_rows<fatempa_row>("fa/fatempa.m"), 0);
}

}  // namespace
