// The postings of a line with fixed-asset templates. A binary of its own:
// the fixed-asset switch keeps the first answer a process gets, so no other
// test may ask it before the projects are installed here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_ledger/invoice_ledger.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_invoice_ledger.h"

namespace {

using namespace common_test;

[[maybe_unused]] const auto* const company = temp_company();

struct posting {
    std::string nominal;
    double amount;
    std::string template_no;
};

// The goods postings of the document's current distribution row, with the
// template each slot carries.
std::vector<posting> goods_postings(const invoice_run_context& ctx) {
    std::vector<posting> got;
    for (int i = 0; i < 10; ++i) {
        if (invp_slot_nominal(ctx.invoice_row, i).empty() || invp_slot_type(ctx.invoice_row, i) != 'G') continue;
        const char* tpl = reinterpret_cast<const char*>(ctx.asset_row) + invp_dist::ASSET_TEMPLATE_AT + i * 10;
        got.push_back({invp_slot_nominal(ctx.invoice_row, i), invp_slot_amount(ctx.invoice_row, i),
                       std::string(rtrim(field_text(tpl, 10)))});
    }
    return got;
}

// Fixed-asset integration with the assets made later: a line with asset
// templates posts its cost side (or, for template type "D", its goods) once
// per template, carrying the template, and the rest of the amount without
// one. Where the run posts to the sales ledger itself, or the line has no
// templates, the line posts as any other.
TEST(AssetPostings, TemplatesTakePostingsOfTheirOwn) {
    install_projects({"DA0476"});
    clear_table("op/opdettp.m");
    for (const char* t : {"T1", "T2"}) {
        // Both columns fill their width.
        char text[sizeof(opdettp_row) + 1] = {};
        std::snprintf(text, sizeof text, "%-14.14s%-8.8s", "OP1          1", t);
        opdettp_row r{};
        std::memcpy(&r, text, sizeof r);
        put_row("op/opdettp.m", r);
    }
    set_key("OPFAINT", nullptr);
    set_key("OPZEROGDS", nullptr);

    struct asset_case {
        const char* name;
        const char* template_type;
        char templates_attached;
        int sl_post_on;
        std::vector<posting> expected;
    };
    const asset_case cases[] = {
        {"cost side", " ", 'Y', 0,
         {{"4000", 100, ""}, {"1300", 60, ""}, {"5100", -25, "T1"}, {"5100", -25, "T2"}, {"5100", -10, ""}}},
        {"goods side", "D", 'Y', 0,
         {{"4000", 40, "T1"}, {"4000", 40, "T2"}, {"4000", 20, ""}, {"1300", 60, ""}, {"5100", -60, ""}}},
        {"posted to the sales ledger at once", " ", 'Y', -1, {{"4000", 100, ""}, {"1300", 60, ""}, {"5100", -60, ""}}},
        {"no templates attached", " ", 'N', 0, {{"4000", 100, ""}, {"1300", 60, ""}, {"5100", -60, ""}}},
    };
    int document = 0;
    for (const asset_case& c : cases) {
        auto owned = std::make_unique<invoice_run_context>();
        invoice_run_context& ctx = *owned;
        invp_invoice_ledger_install(ctx.units);
        field_set(ctx.batch_ref, "SI0015");
        std::snprintf(ctx.doc_number, sizeof ctx.doc_number, "OP/%07d", ++document);
        field_set(ctx.order_header.statement_account, 9, "C1");
        field_set(ctx.default_vat_code, "1");
        field_set(ctx.cos_posting, "YES");
        field_set(ctx.service_cost, "NO");
        ctx.doc_decimals = ctx.local_decimals = 2;
        ctx.doc_rate_factor = 1;
        ctx.sl_post_on = c.sl_post_on;
        opdet_row& line = ctx.order_line;
        field_set(line.line_key, "OP1          1");
        field_set(line.line_type, "P");
        field_set(line.nominal_code1, "4000");
        field_set(line.nominal_code2, "1300");
        field_set(line.nominal_code3, "5100");
        field_set(line.vat_code, "1");
        line.list_price = 40;
        line.net_value = 100;
        line.sell_unit_cost = 25;
        ctx.order_line_x.templates_attached[0] = c.templates_attached;
        field_set(ctx.order_line_x.template_type, c.template_type);
        ctx.line_net = 100;
        ctx.line_cost = 60;
        ASSERT_EQ(ctx.units.line_postings(ctx), 0) << c.name;

        const std::vector<posting> got = goods_postings(ctx);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].nominal, c.expected[i].nominal) << c.name << " " << i;
            EXPECT_DOUBLE_EQ(got[i].amount, c.expected[i].amount) << c.name << " " << i;
            EXPECT_EQ(got[i].template_no, c.expected[i].template_no) << c.name << " " << i;
        }
    }
    set_projects({});
}

}  // namespace
