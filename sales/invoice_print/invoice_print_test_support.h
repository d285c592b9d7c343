// Test support of the invoice print tests on the temporary company: the
// text of a spool job, counts and blank-squeezed forms of printed text, an
// order line, and one whole document printed as the order loop and the
// document unit run it, with the values the document unit leaves.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/print/spool.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "tables/sales_orders.h"

namespace invoice_print_test {

// The text of the spool job with that title ("" when none), and how many
// jobs carry it.
inline std::string spool_of(const std::string& title, int* count = nullptr) {
    std::string text;
    int n = 0;
    for (const spool_info& info : spool_list(spool_dir())) {
        if (info.title != title) continue;
        ++n;
        text = common_test::slurp(std::filesystem::path(spool_dir()) / info.file);
    }
    if (count) *count = n;
    return text;
}

inline int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The text with every run of blanks made one blank.
inline std::string squeezed(const std::string& text) {
    std::string out;
    for (char ch : text)
        if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    return out;
}

inline opdet_row order_line(const char* order, int number, char type, double price, double quantity, const char* vat) {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", order, number);
    l.line_type[0] = type;
    field_set(l.warehouse, "01");
    std::snprintf(l.product, sizeof l.product, "PROD%d", number);
    field_set(l.description, "Line");
    field_set(l.long_description, "Long line");
    l.list_price = price;
    l.net_price = price;
    l.despatched_qty = quantity;
    l.ordered_qty = quantity;
    l.net_value = price * quantity;
    field_set(l.vat_code, vat);
    return l;
}

// Prints one document of the lines (VAT 17.5 % on lines with a code) as the
// order loop runs it; the answer of the EDI unit.
inline int print_document(invoice_run_context& ctx, const std::vector<opdet_row>& lines) {
    EXPECT_EQ(ctx.units.choose_spool(ctx), 0);
    ctx.units.bind_forms(ctx);
    ctx.doc_count[ctx.stream][ctx.is_credit_note ? 1 : 0] += 1;
    ctx.units.print_header(ctx);
    double goods = 0;
    for (const opdet_row& l : lines) {
        ctx.order_line = l;
        ctx.line_net = l.net_value;
        ctx.line_vat_rate = trim(field_text(l.vat_code)).empty() ? 0 : 17.5;
        ctx.line_vat = ctx.line_net * ctx.line_vat_rate / 100;
        ctx.line_gross = ctx.line_net + ctx.line_vat;
        goods += l.net_value;
        ctx.units.print_line(ctx);
    }
    ctx.doc_goods_total = goods;
    ctx.doc_vat_total = goods * 0.175;
    ctx.doc_gross_total = goods * 1.175;
    field_set(ctx.vat_slots[0].vat_code, "S");
    ctx.vat_slots[0].rate = 17.5;
    ctx.vat_slots[0].goods = goods;
    ctx.vat_slots[0].vat = goods * 0.175;
    ctx.units.print_tail(ctx);
    const int edi = ctx.units.edi_record(ctx);
    ctx.units.close_forms(ctx);
    return edi;
}

}  // namespace invoice_print_test
