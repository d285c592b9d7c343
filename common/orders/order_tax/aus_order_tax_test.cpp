// The Australian sales tax of orders on a temporary company: the header's
// and lines' side rows, the checks of the header's fields, a line's
// taxable value and tax, and the analysis row of an invoiced line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/ledgers/sales_analysis/sales_analysis.h"
#include "common/screens/testing/common_test_support.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/services/narrative_codes.h"
#include "tables/australian_tax.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

// The tests share one temporary company, so SetUp has to bring tables and keys back to a known
// state. The accessors' caches are emptied when a company is opened, not when a table is cleared.
TempCompanyEnvironment* const company = temp_company();

ophead_row order(const char* number, char sale_type = ' ', const char* tax_type = "") {
    ophead_row h{};
    field_set(h.order_number, number);
    h.cust_code2[0] = sale_type;
    field_set(h.customer_code, tax_type);
    return h;
}

opdet_row order_line(const char* order, int number, double net_value, char inclusive = 'N') {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%4d", order, number);
    l.line_type[0] = 'P';
    field_set(l.warehouse, "01");
    field_set(l.product, "WIDGET");
    field_set(l.vat_code, "G");
    l.vat_inclusive[0] = inclusive;
    l.net_value = net_value;
    l.unit_cost = 5;
    l.unit_factor = 1;
    l.unit_operator[0] = '*';
    l.stock_qty_decs[0] = '2';
    return l;
}

// Reads through a handle of its own, past the accessors' caches, so it shows what is really in the
// table. A table that does not open also answers false.
template <class Row>
bool stored(const char* path, const char* key, Row* row) {
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return false;
    char k[64] = {};
    std::snprintf(k, sizeof k, "%s", key);
    const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, row, sizeof *row);
    dbi_close(h, 0);
    return st >= 0;
}

class AustralianOrderTax : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/ophdaus.m", "op/opdtaus.m", "op/opsatax.m", "st/stockaus.m", "st/stock.m",
                              "ce/cevat.m", "ce/cenatype.m", "ce/cenacode.m"})
            clear_table(t);
        // Code G at 10 % is the rate behind the expected taxes below; with wholesale price 4 here
        // and unit cost 5 in order_line, each basis gives a different result.
        cevat_row vat{};
        field_set(vat.vat_code, "G");
        vat.rate = 10;
        put_row("ce/cevat.m", vat);
        stock_row stock{};
        std::memcpy(stock.warehouse, "01", 2);
        field_set(stock.product, "WIDGET");
        stock.wholesale_price = 4;
        put_row("st/stock.m", stock);
        // Type 006 has the codes E, Q and T on file, so E and Q can reach their special checks, T
        // stands for an ordinary type and ZZ fails as unknown.
        narr_type_row type{};
        field_set(type.type, "006");
        type.validate = 'v';
        field_set(type.code_val, "U10");
        field_set(type.desc_val, "S60");
        put_row("ce/cenatype.m", type);
        for (const char* c : {"E", "Q", "T"}) {
            narr_code_row code{};
            std::memcpy(code.type, "006", 3);
            field_pad(code.code, sizeof code.code, c);
            field_set(code.description, std::string("Tax type ") + c);
            put_row("ce/cenacode.m", code);
        }
        set_key("ST_INSTAL", "YES");
        set_key("OPVATCODE", "G");
        // The basis keys start without a value, so a test that sets none gets the net value as
        // taxable value. OPSTAXPRT is unset so that the row found later must come from
        // aus_tax_write.
        set_key("OPTAXBASIS", nullptr);
        set_key("OPTXINCBAS", nullptr);
        set_key("OPTXINCUPL", nullptr);
        set_key("OPSTAXPRT", nullptr);
    }
};

TEST_F(AustralianOrderTax, SideRowsFollowSetSaveAndDelete) {
    const ophead_row h = order("A100");
    // No row exists yet: the accessor answers blank text rather than a failure.
    EXPECT_STREQ(aus_head_tax(&h, nullptr, AUS_GET, nullptr, 0, nullptr), "");
    aus_head_tax(&h, nullptr, AUS_SET, "REG-123", 0, nullptr);
    aus_head_tax(&h, nullptr, AUS_SAVE, nullptr, 0, nullptr);
    EXPECT_FALSE(aus_head_tax_failed());
    ophdaus_row head{};
    ASSERT_TRUE(stored("op/ophdaus.m", "A100", &head));
    EXPECT_STREQ(head.tax_registration, "REG-123");

    // Another order reads its own row; back again, the saved one.
    EXPECT_STREQ(aus_head_tax(nullptr, "A200", AUS_GET, nullptr, 0, nullptr), "");
    // Reading A200 has taken over the single cached row, so this answer comes from the table and
    // proves that the save reached it.
    EXPECT_STREQ(aus_head_tax(nullptr, "A100", AUS_GET, nullptr, 0, nullptr), "REG-123");
    // An add under the same key never replaces the row.
    aus_head_tax(&h, nullptr, AUS_SET, "OTHER", 0, nullptr);
    // The cache now holds OTHER, yet the add finds the row of A100 under an unchanged key and
    // leaves it, so the table still has REG-123.
    aus_head_tax(&h, nullptr, AUS_ADD, nullptr, 0, nullptr);
    ASSERT_TRUE(stored("op/ophdaus.m", "A100", &head));
    EXPECT_STREQ(head.tax_registration, "REG-123");
    aus_head_tax(&h, nullptr, AUS_DELETE, nullptr, 0, nullptr);
    EXPECT_FALSE(stored("op/ophdaus.m", "A100", &head));

    aus_line_tax("A100         1", AUS_SET, 123.5);
    aus_line_tax("A100         1", AUS_SAVE, 0);
    // The first save appends the row and this second round rewrites it; 200 in the table shows
    // that the later value won.
    aus_line_tax("A100         1", AUS_SET, 200);
    aus_line_tax("A100         1", AUS_SAVE, 0);
    EXPECT_FALSE(aus_line_tax_failed());
    opdtaus_row line{};
    ASSERT_TRUE(stored("op/opdtaus.m", "A100         1", &line));
    EXPECT_DOUBLE_EQ(line.taxable_value, 200);
    EXPECT_DOUBLE_EQ(aus_line_tax("A100         2", AUS_GET, 0), 0);
    EXPECT_DOUBLE_EQ(aus_line_tax("A100         1", AUS_GET, 0), 200);
}

// Saves a registration, then lets a child process try to change it while the row is locked. The
// save must fail with LOCKED, keep the old value and add no second row.
TEST_F(AustralianOrderTax, ARowHeldElsewhereIsWaitedForAndNeverDuplicated) {
    const ophead_row h = order("A300");
    aus_head_tax(&h, nullptr, AUS_SET, "FIRST", 0, nullptr);
    aus_head_tax(&h, nullptr, AUS_SAVE, nullptr, 0, nullptr);
    setenv("SLEEP", "1", 1);
    with_row_locked("op/ophdaus.m", "A300", [&h] {
        EXPECT_EQ(in_process([&h] {
                      // The set succeeds because it changes the cached row alone; the lock is met
                      // by the save, which reads the row for update first.
                      aus_head_tax(&h, nullptr, AUS_SET, "SECOND", 0, nullptr);
                      aus_head_tax(&h, nullptr, AUS_SAVE, nullptr, 0, nullptr);
                      EXPECT_TRUE(aus_head_tax_failed());
                      // The status of the failed read must still be in errcode, so that a caller
                      // can tell a held row from another failure.
                      EXPECT_EQ(errcode, LOCKED);
                  }).status,
                  0);
    });
    unsetenv("SLEEP");
    ophdaus_row head{};
    ASSERT_TRUE(stored("op/ophdaus.m", "A300", &head));
    EXPECT_STREQ(head.tax_registration, "FIRST");
    const int h2 = dbi_open("op/ophdaus.m", 0, 0, 0);
    char k[16] = "A300";
    int rows = 0;
    // Starts at A300 and goes on in key order until another order number or the end. Had the held
    // row been taken for a missing one, the save would have appended a row and the count would be
    // 2.
    for (int st = dbi_read(h2, DBI_EQUAL, k, 1, 0, &head, sizeof head); st >= 0 && std::strncmp(head.order_number, "A300", 4) == 0;
         st = dbi_read(h2, DBI_NEXT, k, 1, 0, &head, sizeof head))
        ++rows;
    dbi_close(h2, 0);
    EXPECT_EQ(rows, 1);
}

TEST_F(AustralianOrderTax, TaxableValueByTheBasisOfTheProduct) {
    struct basis_case {
        const char* what;
        const char* product_basis;  // stockaus.m
        const char* default_basis;  // OPTAXBASIS
        const char* stock_installed;
        char sale_type;
        const char* inc_basis;  // OPTXINCBAS
        const char* inc_upl;    // OPTXINCUPL
        double taxable;         // of net value 100, unit cost 5, wholesale 4, 10 units
    };
    // Worked out from net value 100, cost 5, wholesale price 4 and 10 units: 100 x 1.1 = 110, 5 x
    // 1.1 x 10 = 55, 4 x 0.95 x 10 = 38 and 5 x 10 = 50. The cases expecting 100 have no usable
    // basis and fall back on the net value.
    const basis_case cases[] = {
        {"selling value plus 10 %", "S+10", nullptr, "YES", ' ', nullptr, nullptr, 110},
        {"cost plus 10 %", "C+10", nullptr, "YES", ' ', nullptr, nullptr, 55},
        {"wholesale less 5 %", "W-5", nullptr, "YES", ' ', nullptr, nullptr, 38},
        {"the default basis", "", "C", "YES", ' ', nullptr, nullptr, 50},
        {"no basis anywhere", "", nullptr, "YES", ' ', nullptr, nullptr, 100},
        {"no stock control", "C+10", nullptr, "NO", ' ', nullptr, nullptr, 100},
        {"invalid basis", "", "X+5", "YES", ' ', nullptr, nullptr, 100},
        {"sale type I takes its letter, not its uplift", "S+10", nullptr, "YES", 'I', "C", nullptr, 50},
        {"sale type I with uplift", "S+10", nullptr, "YES", 'I', "C", "YES", 55},
    };
    for (const basis_case& c : cases) {
        // Removes the row of the case before. An empty product basis writes no row at all, which
        // is how the default basis gets its turn.
        clear_table("st/stockaus.m");
        if (*c.product_basis) {
            stockaus_row row{};
            std::snprintf(row.stock_key, sizeof row.stock_key, "%-2.2s%-20.20s", "01", "WIDGET");
            field_set(row.tax_basis, c.product_basis);
            put_row("st/stockaus.m", row);
        }
        set_key("OPTAXBASIS", c.default_basis);
        set_key("ST_INSTAL", c.stock_installed);
        set_key("OPTXINCBAS", c.inc_basis);
        set_key("OPTXINCUPL", c.inc_upl);
        // Each case runs in a child process of its own. The product basis is cached by its last
        // key and all cases use the same product, so within one process the first case's basis
        // would answer for the later ones.
        EXPECT_EQ(in_process([&c] {
                      const ophead_row h = order("A100", c.sale_type);
                      const opdet_row l = order_line("A100", 1, 100);
                      EXPECT_DOUBLE_EQ(aus_taxable_value(&h, &l, 10), c.taxable) << c.what;
                  }).status,
                  0)
            << c.what;
    }
}

TEST_F(AustralianOrderTax, LineTaxFromTheTaxableValue) {
    // Selling value without a basis: taxable value = net value.
    struct tax_case {
        const char* what;
        char inclusive;
        double value, net_before;
        double tax, net_after;
    };
    // In the inclusive case the tax is 10 % of the net value 100, not of 110, and is then taken
    // off: 110 - 10 = 100. In the last case 33.33 x 10 / 100 = 3.333 is rounded to 3.33.
    const tax_case cases[] = {
        {"inclusive 110 on taxable 100 at 10 %", 'Y', 110, 100, 10, 100},
        {"exclusive 100 at 10 %", 'N', 100, 100, 10, 100},
        {"rounded to the decimals", 'N', 33.33, 33.33, 3.33, 33.33},
    };
    for (const tax_case& c : cases) {
        const ophead_row h = order("A100");
        // The line gets net_before as its net value, since the taxable value is taken from there
        // and not from the value passed in the call.
        opdet_row l = order_line("A100", 1, c.net_before, c.inclusive);
        aus_line_tax_set(c.value, &l, 2, &h, 1);
        EXPECT_DOUBLE_EQ(l.vat_rate, 10) << c.what;
        EXPECT_DOUBLE_EQ(l.vat_amount, c.tax) << c.what;
        EXPECT_DOUBLE_EQ(l.net_value, c.net_after) << c.what;
        // The taxable value is read back through the accessor: the call has cached it, and nothing
        // has saved it to the table.
        EXPECT_DOUBLE_EQ(aus_line_tax(l.line_key, AUS_GET, 0), c.net_before) << c.what;
    }
    set_key("OPTAXBASIS", "C+10");
    EXPECT_EQ(in_process([] {
                  const ophead_row h = order("A100");
                  const opdet_row l = order_line("A100", 1, 100);
                  // Cost 5 plus 10 % is 5.5 for one unit, and 10 % tax on it is 0.55; the net
                  // value of 100 has no influence under a cost basis.
                  EXPECT_DOUBLE_EQ(aus_line_tax_value(&l, 2, &h), 0.55);  // one unit at cost 5 + 10 %
              }).status,
              0);
}

TEST_F(AustralianOrderTax, TheHeadersFieldsAreChecked) {
    struct check_case {
        const char* what;
        char sale_type;
        const char* tax_type;
        const char* registration;
        const char* script;  // answers to pop-ups and the hard-copy form
        int result, back_to;
        char stored_sale_type;
        const char* tax_type_after;
    };
    // Fields: 1 tax type, 2 sale type, 3 registration.
    const check_case cases[] = {
        {"plain sale", ' ', "T", "", "", -1, 0, ' ', "T"},
        {"sale type i is stored I", 'i', "T", "", "", -1, 0, 'I', "T"},
        {"unknown sale type", 'X', "T", "", "ENTER\n", 0, 2, 'X', "T"},
        {"sale type I and exempt", 'I', "E", "", "ENTER\n", 0, 2, 'I', "E"},
        {"tax type not on file", ' ', "ZZ", "", "ENTER\n", 0, 1, ' ', "ZZ"},
        {"quoted without registration", ' ', "Q", "", "ENTER\n", 0, 3, ' ', "Q"},
        {"quoted, hard copy held", ' ', "Q", "R1", "=Y\nF9\n", -1, 0, ' ', "Q"},
        {"exempt, no hard copy: type cleared", ' ', "E", "", "=N\nF9\n", -1, 0, ' ', ""},
        {"exempt, back to the type", ' ', "E", "", "F1\n", 0, 1, ' ', "E"},
    };
    for (const check_case& c : cases) {
        const child_result r = in_process(
            [&c] {
                ophead_row h = order("A500", c.sale_type, c.tax_type);
                // Puts the registration in the cache without saving it; the check must find it
                // there, as it would one just typed on the form.
                aus_head_tax(&h, nullptr, AUS_SET, c.registration, 0, nullptr);
                // Starts at 0, which is no field number here, so 0 after the call shows that an
                // accepted header leaves it untouched.
                int back = 0;
                EXPECT_EQ(aus_tax_validate(&h, &back, 1, 2, 3), c.result) << c.what;
                EXPECT_EQ(back, c.back_to) << c.what;
                // Also checked for refused headers: an unknown 'X' stays in the header for the
                // clerk to correct.
                EXPECT_EQ(h.cust_code2[0], c.stored_sale_type) << c.what;
                EXPECT_EQ(rtrim(field_text(h.customer_code)), c.tax_type_after) << c.what;
            },
            c.script);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << c.what << "\n" << r.transcript;
    }
}

TEST_F(AustralianOrderTax, InvoicedLinesWriteTheirAnalysisRow) {
    // Zeroed first, so the texts shorter than their places in the image end cleanly, and the rows
    // can be compared with the plain strings put in.
    char image[OPSADET_IMAGE] = {};
    std::memcpy(image, "INV000001", 9);
    std::memcpy(image + 14, "01WIDGET", 8);
    std::memcpy(image + 36, "LINE-TEXT", 9);
    std::memcpy(image + 48, "27/03/27", 8);
    const double quantity = 2, amount = 100;
    // Copied as bytes, because offsets 58 and 66 are not aligned for a double.
    std::memcpy(image + 58, &quantity, 8);
    std::memcpy(image + 66, &amount, 8);
    struct write_case {
        const char* order;
        char line_type;
        bool written;
        double tax;
    };
    // The cases are an ordinary line, a credit note whose tax turns negative, and a line type that
    // is skipped. The skipped one also answers 1, so the row count at the end is what proves that
    // nothing was written for it.
    const write_case cases[] = {{"A100", 'P', true, 10}, {"CN100", 'P', true, -10}, {"A101", 'b', false, 0}};
    // All cases run in one child, so the later ones use the analysis table already opened by the
    // first.
    const child_result r = in_process([&] {
        for (const write_case& c : cases) {
            const ophead_row h = order(c.order, 'I', "T");
            opdet_row l = order_line(c.order, 1, 100);
            l.line_type[0] = c.line_type;
            l.vat_amount = 10;
            l.vat_rate = 10;
            // The taxable value is cached but not saved; aus_tax_write comes next with the same
            // line key and so gets it from the cache.
            aus_line_tax(l.line_key, AUS_SET, 100);
            EXPECT_EQ(aus_tax_write(image, &h, &l), 1) << c.order;
        }
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("op/opsatax.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char k[64] = {};
    opsatax_row row{};
    int rows = 0;
    for (int st = dbi_read(h, DBI_FIRST, k, 1, 0, &row, sizeof row); st >= 0;
         st = dbi_read(h, DBI_NEXT, k, 1, 0, &row, sizeof row)) {
        ++rows;
        // The expected signs are chosen from the row itself, so the checks do not depend on the
        // order in which the rows are read.
        const bool credit = std::strncmp(row.order_number, "CN", 2) == 0;
        EXPECT_STREQ(row.invoice_number, "INV000001");
        EXPECT_STREQ(row.stock_key, "01WIDGET");
        EXPECT_STREQ(row.line_text, "LINE-TEXT");
        EXPECT_STREQ(row.line_text2, "27/03/27");
        EXPECT_STREQ(row.sale_type, "I");
        EXPECT_DOUBLE_EQ(row.quantity, 2);
        EXPECT_DOUBLE_EQ(row.taxable_value, 100);
        EXPECT_DOUBLE_EQ(row.tax_amount, credit ? -10 : 10);
        // The amount is 100 in both rows, so the gross is 100 + 10 = 110 for the invoice and 100 -
        // 10 = 90 for the credit note.
        EXPECT_DOUBLE_EQ(row.gross_amount, credit ? 90 : 110);
    }
    dbi_close(h, 0);
    EXPECT_EQ(rows, 2);  // the bundle line wrote none
    sysdir_rec key{};
    // SetUp left the key without a value, so this also covers the path that writes a missing key's
    // row.
    EXPECT_TRUE(stored("sysdir.m", "OPSTAXPRT", &key));
    EXPECT_STREQ(key.value, "NO");
}

}  // namespace
