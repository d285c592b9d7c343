/*
 * Checks the tax services against a temporary company with real tables, system keys and project
 * switches. The fixture resets that state and files one VAT code, "S" at 20 per cent, from which
 * most expected amounts follow. Each test first writes its rows and switches, then calls the code
 * under test inside in_process and expects status 0. The form test also searches the transcript of
 * the run for the form and field texts.
 */
#include "common/orders/order_tax/tax_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// Initialised with the other globals of the file, so the company exists before the first SetUp
// touches its tables.
TempCompanyEnvironment* const company = temp_company();

// Builds a line whose key is the order number padded to ten characters and then the line number in
// four, the layout order_lines_value compares against. Fields not set here stay zero, so a test
// adds just the prices or flags it is about.
opdet_row line(const char* order, int number, char type, double value, double quantity) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    r.net_value = value;
    r.despatched_qty = quantity;
    field_set(r.vat_code, "S");
    return r;
}

class TaxDetails : public ::testing::Test {
protected:
    // Leaves the same starting point for every test: empty tables, one rate, no optional keys and
    // no projects. It can be run again in the middle of a test, which the form test does between
    // its cases.
    void SetUp() override {
        for (const char* t : {"ce/cevat.m", "op/opdet.m", "op/ophead.m", "sl/slcust.m"}) clear_table(t);
        cevat_row s{};
        field_set(s.vat_code, "S");
        s.rate = 20;
        put_row("ce/cevat.m", s);
        for (const char* k : {"CEMINUNIT", "LEGALPAPER", "OPSUPPVAT"}) set_key(k, nullptr);
        set_key("OPVATCODE", "S");
        set_projects({});
    }
};

// Runs the same additions without and with DA0464, as the sum of taxable and tax is the only field
// that should differ.
TEST_F(TaxDetails, RateTableKeepsTenCodesAndAddsTheEleventhIntoTheFirst) {
    for (const bool base_plus_tax : {false, true}) {
        if (base_plus_tax)
            set_projects({"DA0464"});
        else
            set_projects({});
        EXPECT_EQ(in_process([base_plus_tax] {
                      // One slot more than the table, which must stay as it was.
                      tax_rate_slot slots[TAX_RATE_SLOTS + 1];
                      // Fills everything with a known byte, so that a write beyond the tenth slot
                      // shows, and so that tax_table_clear has to replace old contents instead of
                      // finding zeros.
                      std::memset(slots, 0x5a, sizeof slots);
                      tax_table_clear(slots);
                      const char* codes[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"};
                      // Each code gets its index as rate, so slot 0 has rate 0 and slot 2 has rate
                      // 2, and a rate changed by a later call is noticed.
                      for (int i = 0; i < TAX_RATE_SLOTS; ++i) tax_accumulate(codes[i], i, 100, 10, slots, 1);
                      tax_accumulate("C", 99, 50, 5, slots, 1);   // its own slot; rate kept
                      tax_accumulate("K", 30, 200, 60, slots, 2);  // no slot left: the first
                      EXPECT_STREQ(slots[0].code, "A");
                      // The first slot holds A and K together: 100 + 200 taxable, 10 + 60 tax and
                      // 1 + 2 second base. Its rate stays that of A, not the 30 passed with K.
                      EXPECT_DOUBLE_EQ(slots[0].taxable, 300);
                      EXPECT_DOUBLE_EQ(slots[0].tax, 70);
                      EXPECT_DOUBLE_EQ(slots[0].second_base, 3);
                      EXPECT_DOUBLE_EQ(slots[0].rate, 0);
                      EXPECT_STREQ(slots[2].code, "C");
                      EXPECT_DOUBLE_EQ(slots[2].rate, 2);
                      EXPECT_DOUBLE_EQ(slots[2].taxable, 150);
                      EXPECT_DOUBLE_EQ(slots[2].tax, 15);
                      // With the project, A and K give 110 + 260 = 370, and the two lines of C
                      // give 110 + 55 = 165. Without it the field keeps the zero from clearing.
                      EXPECT_DOUBLE_EQ(slots[0].taxable_plus_tax, base_plus_tax ? 370 : 0);
                      EXPECT_DOUBLE_EQ(slots[2].taxable_plus_tax, base_plus_tax ? 165 : 0);
                      const unsigned char* past = reinterpret_cast<const unsigned char*>(&slots[TAX_RATE_SLOTS]);
                      for (size_t i = 0; i < sizeof(tax_rate_slot); ++i) EXPECT_EQ(past[i], 0x5a) << i;
                  }).status,
                  0);
    }
}

TEST_F(TaxDetails, OrderLinesValueCountsGoodsWithAQuantity) {
    put_row("op/opdet.m", line("A1'", 1, 'P', 100, 5));
    put_row("op/opdet.m", line("A1'", 2, 'C', 50, 1));    // comment
    put_row("op/opdet.m", line("A1'", 3, 'P', 70, 0));    // quantity 0
    put_row("op/opdet.m", line("A1'", 4, 'b', 30, 1));    // bundle component
    opdet_row linked = line("A1'", 5, 'P', 20, 1);
    field_set(linked.bundle_link, "B1");                 // back-to-back bundle mark
    put_row("op/opdet.m", linked);
    put_row("op/opdet.m", line("A1'", 6, 'S', 25, 2));
    // In key order "A1" comes before the wanted order and "A1'X" after it, so this pair checks
    // both where the reading starts and where it stops.
    put_row("op/opdet.m", line("A1", 1, 'P', 1000, 1));   // another order
    put_row("op/opdet.m", line("A1'X", 1, 'P', 1000, 1));
    EXPECT_EQ(in_process([] {
                  const int h = dbi_open("op/opdet.m", 0, 0, 0);
                  EXPECT_DOUBLE_EQ(order_lines_value("A1'", h), 125);
                  EXPECT_DOUBLE_EQ(order_lines_total(), 125);
                  // An order without lines must also replace the kept total, or the 125 of the
                  // previous call would still be returned.
                  EXPECT_DOUBLE_EQ(order_lines_value("NONE", h), 0);
                  EXPECT_DOUBLE_EQ(order_lines_total(), 0);
              }).status,
              0);
}

TEST_F(TaxDetails, NetAndGrossOfAmountsAndPrices) {
    EXPECT_EQ(in_process([] {
                  struct net_case {
                      char inclusive;
                      double amount, net, gross;
                  };
                  // Both cases carry 20 of tax at 20 per cent: 120 already contains it, while 100
                  // has it added, so net and gross come out alike.
                  for (const net_case c : {net_case{'Y', 120, 100, 120}, net_case{'N', 100, 100, 120}}) {
                      opdet_row l = line("A1", 1, 'P', 100, 1);
                      l.vat_inclusive[0] = c.inclusive;
                      double net = 0, gross = 0;
                      line_net_gross(c.amount, &l, nullptr, 2, &net, &gross, nullptr);
                      EXPECT_DOUBLE_EQ(net, c.net) << c.inclusive;
                      EXPECT_DOUBLE_EQ(gross, c.gross) << c.inclusive;
                  }

                  opdet_row l = line("A1", 1, 'P', 100, 1);
                  // The six prices are all different, so a text built from the wrong field cannot
                  // pass by chance.
                  l.list_price = 10;
                  l.net_price = 5;
                  l.price_list_price = 100;
                  l.price_net_price = 50;
                  l.sell_list_price = 20;
                  l.sell_net_price = 15;
                  char first[4][TAX_PRICE_TEXT], second[4][TAX_PRICE_TEXT], third[4][TAX_PRICE_TEXT];
                  const auto texts = [](char (*t)[TAX_PRICE_TEXT]) {
                      std::string s;
                      for (int i = 0; i < 4; ++i) s += std::string(t[i]) + "|";
                      return s;
                  };
                  l.unit_factor = 1;
                  line_price_texts(first, second, third, 2, "%.2f", &l, nullptr, nullptr, 0);
                  // Net prices are 100 and 50, and 20 per cent on top makes 120 and 60. These
                  // texts depend on neither the unit factor nor show.
                  EXPECT_EQ(texts(third), "100.00|120.00|50.00|60.00|");
                  EXPECT_EQ(texts(first), "||||") << "not shown";
                  EXPECT_EQ(texts(second), "10.00|12.00|5.00|6.00|");
                  line_price_texts(first, second, third, 2, "%.2f", &l, nullptr, nullptr, 1);
                  EXPECT_EQ(texts(first), "10.00|12.00|5.00|6.00|");
                  l.unit_factor = 12;
                  line_price_texts(first, second, third, 2, "%.2f", &l, nullptr, nullptr, 0);
                  // With factor 12 the first set is filled although show is 0, and the second set
                  // moves to the sell prices: 20 gives 24 and 15 gives 18.
                  EXPECT_EQ(texts(first), "10.00|12.00|5.00|6.00|");
                  EXPECT_EQ(texts(second), "20.00|24.00|15.00|18.00|");
                  // A format that is not one number writes nothing.
                  for (const char* bad : {"%s", "%.2f %.2f", "%n", "%d", "100%"}) {
                      line_price_texts(first, second, third, 2, bad, &l, nullptr, nullptr, 1);
                      // Twelve separators and nothing between them: all four texts of all three
                      // sets are empty. The formats cover a wrong type, two numbers, a conversion
                      // that writes to memory and a lone '%' at the end.
                      EXPECT_EQ(texts(first) + texts(second) + texts(third), "||||||||||||") << bad;
                  }
                  // A long format is cut to the text, never past it.
                  line_price_texts(first, second, third, 2, "%40.2f", &l, nullptr, nullptr, 1);
                  // The format asks for 40 characters, of which 20 and the null fit.
                  EXPECT_EQ(std::strlen(first[0]), size_t(TAX_PRICE_TEXT - 1));
              }).status,
              0);
}

// The keeper is a plain function pointer, so the lambda registered below can capture nothing and
// has to reach its list through this function.
std::vector<std::string>& kept() {
    static std::vector<std::string> k;
    return k;
}

// The form shown for each installation, and the texts handed to line
// entry under DA0659.
TEST_F(TaxDetails, TaxDetailsFormByInstallation) {
    struct form_case {
        const char* what;
        const char* legal;
        const char* suppvat;
        std::vector<const char*> projects;
        std::vector<std::string> shown, absent;
    };
    // The texts handed over are the same in every case, so differences come from the keys and
    // projects alone. That is why "12.50" must be absent from the plain form: it is the excise
    // value, held back outside India. The DA0483 case also sets OPSUPPVAT, to show that the
    // assessable value takes precedence over the supplementary form.
    const form_case cases[] = {
        {"plain", nullptr, nullptr, {}, {"FORM vat_details", "vat = \"20.00\"", "excise_rate = \"\""},
         {"svat", "12.50"}},
        {"India shows the excise", "INDIA", nullptr, {}, {"FORM vat_details", "excise_rate = \"12.50\""}, {}},
        {"supplementary VAT", nullptr, "YES", {}, {"FORM svat_details", "Supplementary VAT", "svat = \"3.00\""},
         {"assess_value = \"150.00\""}},
        {"assessable value", nullptr, "YES", {"DA0483"},
         {"FORM svat_details", "VAT on core value", "Assessable value", "assess_value = \"150.00\""}, {}},
        {"surcharge", nullptr, nullptr, {"DA0691"}, {"FORM svat_details", "Tax surcharge"}, {}},
        {"line entry keeps the texts", nullptr, nullptr, {"DA0659"}, {"FORM vat_details"}, {}},
    };
    for (const form_case& c : cases) {
        // The framework runs SetUp once for the whole test, not for each case. Without this call
        // the INDIA setting of the second case would still hold in the third.
        SetUp();
        if (c.legal) set_key("LEGALPAPER", c.legal);
        if (c.suppvat) set_key("OPSUPPVAT", c.suppvat);
        {
            // Has to come after SetUp, which sets the projects to none. The file takes one project
            // name to a line and is left empty for cases without any.
            std::ofstream out(temp_company()->root() / "t1" / "projects");
            for (const char* p : c.projects) out << p << "\n";
        }
        const child_result r = in_process([&c] {
            // Registered in every case, so whether the texts arrive depends on DA0659 and not on a
            // keeper being there.
            tax_set_saved_line_state([](int op, const char* ind, const char* vat, const char* gross) {
                kept().push_back(std::to_string(op) + ind + vat + gross);
            });
            line_tax_texts t{"N", "20.00", "120.00", "20.000", "3.00", "2.500", "18", "5", "18.00", "5.00",
                             "12.50", "12.50", "N", "150.00", "140.00"};
            line_tax_show(t);
            const bool keeps = c.projects.size() == 1 && std::string(c.projects[0]) == "DA0659";
            EXPECT_EQ(kept().size(), keeps ? 1u : 0u) << c.what;
            if (keeps && !kept().empty()) {
                // Operation 2, the indicator "N", the VAT "20.00" and the gross "120.00", joined
                // in the order the keeper receives them.
                EXPECT_EQ(kept()[0], "2N20.00120.00");
            }
        });
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        for (const std::string& s : c.shown) EXPECT_NE(r.transcript.find(s), std::string::npos) << c.what << ": " << s << "\n" << r.transcript;
        for (const std::string& s : c.absent) EXPECT_EQ(r.transcript.find(s), std::string::npos) << c.what << ": " << s;
    }
}

TEST_F(TaxDetails, DefaultCodeAndWholesaleTax) {
    set_projects({"DA0418"});
    ophead_row wholesale{};
    wholesale.cust_code2[0] = 'W';
    ophead_row retail{};
    EXPECT_EQ(in_process([&] {
                  // OPVATCODE is "S" from the fixture and that code is on file, so the check must
                  // give a non-zero result.
                  EXPECT_NE(vat_default_code_check(), 0);
                  struct wholesale_case {
                      const char* what;
                      const char* code;
                      const ophead_row* header;
                      double value;
                      double expect;
                  };
                  // The expected values follow from price 50, quantity 3 and fallback rate 5. The
                  // wholesale order gives 50 x 3 x 20 / 100 = 30, the retail one 100 x 20 / 100 =
                  // 20. "ZZ" is not on file, so 5 per cent of 100 gives 5, while "E" and "Q" stay
                  // at 0 in spite of the fallback.
                  const wholesale_case cases[] = {
                      {"wholesale order: unit price x quantity", "S", &wholesale, 100, 30},
                      {"wholesale order without a value: the value", "S", &wholesale, 0, 0},
                      {"other orders: the value", "S", &retail, 100, 20},
                      {"exempt code E", "E", &retail, 100, 0},
                      {"code Q", "Q", &retail, 100, 0},
                      {"unknown code: the fallback rate", "ZZ", &retail, 100, 5},
                  };
                  for (const wholesale_case& c : cases) {
                      opdet_row l = line("A1", 1, 'P', c.value, 3);
                      field_set(l.vat_code, c.code);
                      EXPECT_DOUBLE_EQ(wholesale_tax_amount(3, &l, c.header, 5, 2, 50), c.expect) << c.what;
                  }
              }).status,
              0);
    // With the project off the result is 0 at once, although code "S" and a value of 100 would
    // otherwise give 20.
    set_projects({});
    EXPECT_EQ(in_process([] {
                  const opdet_row l = line("A1", 1, 'P', 100, 3);
                  EXPECT_DOUBLE_EQ(wholesale_tax_amount(3, &l, nullptr, 5, 2, 50), 0);
              }).status,
              0);
}

}  // namespace
