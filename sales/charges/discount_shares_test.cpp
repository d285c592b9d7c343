// The shares of an order's discount charges on its lines, on a temporary
// company: steps built from the calculation's repository list, shares by
// calculation basis, the guards against dividing by 0, and applying mode.
#include "sales/charges/discount_shares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/enquiry_discounts.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

using namespace charge_test;

// Set up during static initialisation, before the tests start, because their helpers write rows
// into the company's tables.
TempCompanyEnvironment* const company = temp_company();

// Writes the row, or rewrites the row of its key when there is one.
template <class Row>
void put(const char* dirkey, const Row& r) {
    // The ASSERT macros leave put alone, not the test that called it, so a failed write is
    // reported and the test goes on.
    const std::string path = buildpath(dirkey, Row::file);
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    ASSERT_GE(table.get(), 0) << path;
    // A result of 0 or more means the row was new. A negative one is taken as a key that already
    // exists, and the row is rewritten instead.
    if (dbi_write(table.get(), &r, static_cast<int>(sizeof r), 0) >= 0) return;
    char key[256] = {};
    // The start of the row serves as the search key, so this works for row types whose first bytes
    // are their key. The read must come first because it places the table on the row that
    // dbi_rewrt replaces.
    std::memcpy(key, &r, std::min<size_t>(sizeof r, 120));
    ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 1, nullptr, 0), 0) << path;
    ASSERT_GE(dbi_rewrt(table.get(), &r, static_cast<int>(sizeof r), 0), 0) << path;
}

// Writes the scheme together with a charge code keyed by scheme and "0001", for instance
// "SN100001". order_charge builds the same code, so a scheme has to be written before its charge
// is used.
void scheme(const char* code, char calculation, bool services, const char* after = "") {
    cgchgsch_row s{};
    std::snprintf(s.scheme_code, sizeof s.scheme_code, "%s", code);
    s.calculation[0] = calculation;
    s.include_services[0] = services ? 'y' : 'n';
    std::snprintf(s.after_discount, sizeof s.after_discount, "%s", after);
    put("CEFILESDD", s);
    cgchcode_row c{};
    std::snprintf(c.code_key, sizeof c.code_key, "%-4.4s0001", code);
    c.split_discount[0] = 'y';
    put("CEFILESDD", c);
}

// CGOrderChargeList answers 0 without an order header, so a test that calls share needs this row
// first.
void header(const char* order, char status = '1') {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%s", order);
    h.status[0] = status;
    put("OPFILESDD", h);
}

opdet_row line(const char* order, int n, char type, double value, double quantity) {
    opdet_row l{};
    std::snprintf(l.line_key, sizeof l.line_key, "%-10.10s%04d", order, n);
    l.line_type[0] = type;
    l.line_state[0] = ' ';
    l.net_value = value;
    l.ordered_qty = quantity;
    l.sell_ordered_qty = quantity;
    // The unit price follows from the value, 60 / 2 = 30. Quantity 0 gives price 0 instead of a
    // division by 0.
    l.list_price = quantity ? value / quantity : 0;
    l.net_price = l.list_price;
    l.sell_net_price = l.list_price;
    put("OPFILESDD", l);
    return l;
}

// An order-level discount charge of the scheme with sequence seq.
void order_charge(ll_list* list, const char* order, int seq, const char* sch, double value) {
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", order, CGRepSeqText(seq)));
    char code[9];
    std::snprintf(code, sizeof code, "%-4.4s0001", sch);
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2026", "01", sch, "0001", code));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", order, sch));
    // "O" marks the charge as belonging to the order; the line charges written in applying mode
    // carry "L".
    std::snprintf(r.lineord, sizeof r.lineord, "O");
    std::snprintf(r.ratequal, sizeof r.ratequal, "PCT");
    r.trancurrval = value;
    r.chg_value = value;
    r.basecurrval = value;
    // The charge goes both into the list, from which the steps are built, and into the stored
    // master, from which the line steps are read. A test that wants just the stored one clears the
    // list afterwards.
    ll_write(list, &r);
    char row[sizeof r];
    std::memcpy(row, &r, sizeof row);
    write_row("CEFILESDD", "cgrepos.m", row);
}

// Gives each test a zeroed cgglob, an empty repository list and "ZCUR" as the current scheme, so
// that steps of other schemes count until a "ZCUR" charge comes up.
class DiscountShares : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&cgglob, 0, sizeof cgglob);
        list = CGRepListNew();
        cgglob.repository_list = list;
        std::snprintf(cgglob.current_scheme, sizeof cgglob.current_scheme, "ZCUR");
        scheme("ZCUR", 'C', false);
    }
    void TearDown() override {
        // The free mode drops the lists that CGDiscClassValue saves between calls; without it they
        // would last into the next test. This mode is called without lists or a line.
        CGDiscClassValue(nullptr, nullptr, nullptr, nullptr, nullptr, CG_DISC_FREE, false, 0, 0);
        CGRepListFree(list);
        // Cleared because the list it pointed to has just been freed.
        cgglob.repository_list = nullptr;
    }
    // The share of line n of order over the steps before the current scheme.
    double share(const char* order, opdet_row l, CGLineStepList* line_steps_out = nullptr, int mode = 0,
                 opdet_row* after = nullptr) {
        // The line came in by value, so applying mode changes this copy and the caller's row keeps
        // its prices; after hands the changed copy back.
        CGDiscStepList steps;
        CGLineStepList line_steps;
        char status[2] = {};
        double all = 0, goods = 0;
        EXPECT_EQ(CGOrderChargeList(&steps, &line_steps, "", "", order, status, &all, &goods), -1);
        // keep is true, so shares of steps that are not split back stay in the answer.
        const double d = CGDiscClassValue(list, &steps, &line_steps, status, &l, mode, true, all, goods);
        if (line_steps_out) *line_steps_out = line_steps;
        if (after) *after = l;
        return d;
    }
    // Owned by the fixture; cgglob.repository_list points to the same list.
    ll_list* list = nullptr;
};

double step_discount(const CGLineStepList& steps, const char* order, int n, const char* sch) {
    // Room for 14 characters of line key, 4 of scheme and the closing NUL, as in CGLineStep::key.
    char key[19];
    std::snprintf(key, sizeof key, "%-10.10s%04d%-4.4s", order, n, sch);
    for (const CGLineStep& s : steps.items)
        if (std::strcmp(s.key, key) == 0) return s.discount;
    // A value no share takes in these tests, so a missing line step cannot pass for a discount of
    // 0.
    return -999;
}

TEST_F(DiscountShares, TwoStepsShareByLineValueInSchemeOrder) {
    scheme("SN10", 'N', false);
    scheme("SN05", 'N', false);
    header("DS00000001");
    const opdet_row first = line("DS00000001", 1, 'P', 60, 2);
    line("DS00000001", 2, 'P', 40, 1);
    order_charge(list, "DS00000001", 1, "SN10", 10);
    order_charge(list, "DS00000001", 2, "SN05", 5);
    CGLineStepList line_steps;
    // The order is worth 100. The first step gives 10 x 60 / 100 = 6, which leaves 54 of 90; the
    // second gives 5 x 54 / 90 = 3, together 9.
    EXPECT_DOUBLE_EQ(share("DS00000001", first, &line_steps), 9);
    EXPECT_DOUBLE_EQ(step_discount(line_steps, "DS00000001", 1, "SN10"), 6);
    EXPECT_DOUBLE_EQ(step_discount(line_steps, "DS00000001", 1, "SN05"), 3);
}

TEST_F(DiscountShares, NoShareBeyondTheCurrentSchemeOrForServicesOutsideTheScheme) {
    scheme("SN10", 'N', false);
    scheme("SV10", 'N', true);
    header("DS00000002");
    const opdet_row goods = line("DS00000002", 1, 'P', 60, 2);
    const opdet_row service = line("DS00000002", 2, 'S', 40, 1);
    // The current scheme has the lowest sequence here, so the SN10 charge after it must not count.
    order_charge(list, "DS00000002", 1, "ZCUR", 10);
    order_charge(list, "DS00000002", 2, "SN10", 10);
    EXPECT_DOUBLE_EQ(share("DS00000002", goods), 0) << "the only step before the current scheme is none";
    CGRepListClear(list);
    // The first two charges are still in the master after the list is cleared, so these take new
    // sequences.
    order_charge(list, "DS00000002", 3, "SN10", 10);
    order_charge(list, "DS00000002", 4, "SV10", 10);
    CGLineStepList line_steps;
    // The service line is 40 of a total of 100 with services, so SV10 gives 10 x 40 / 100 = 4 and
    // SN10 gives 0.
    EXPECT_DOUBLE_EQ(share("DS00000002", service, &line_steps), 4) << "only the scheme with services, on 100";
    EXPECT_DOUBLE_EQ(step_discount(line_steps, "DS00000002", 2, "SN10"), 0);
}

TEST_F(DiscountShares, ZeroBasesAndQuantitiesGiveNoShareAndNoInfinity) {
    scheme("SN10", 'N', false);
    header("DS00000003");
    const opdet_row nothing = line("DS00000003", 1, 'P', 0, 0);
    order_charge(list, "DS00000003", 1, "SN10", 10);
    opdet_row after{};
    // Applying mode is used because it also works out per-unit values, where a quantity of 0 would
    // otherwise end in infinity or NaN.
    const double d = share("DS00000003", nothing, nullptr, 1, &after);
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_DOUBLE_EQ(d, 0);
    EXPECT_TRUE(std::isfinite(after.net_price));
    EXPECT_DOUBLE_EQ(after.net_price, 0);
    EXPECT_DOUBLE_EQ(after.sell_net_price, 0);
}

TEST_F(DiscountShares, ApplyingLowersThePerUnitValuesAndWritesLineCharges) {
    scheme("SN10", 'N', false);
    header("DS00000004");
    const opdet_row first = line("DS00000004", 1, 'P', 60, 2);
    line("DS00000004", 2, 'P', 40, 1);
    order_charge(list, "DS00000004", 1, "SN10", 10);
    opdet_row read_only{}, applied{};
    EXPECT_DOUBLE_EQ(share("DS00000004", first, nullptr, 0, &read_only), 6);
    EXPECT_DOUBLE_EQ(read_only.net_price, 30) << "reading changes nothing";
    EXPECT_DOUBLE_EQ(share("DS00000004", first, nullptr, 1, &applied), 6);
    // The share of 6 over a quantity of 2 is 3 per unit, so 30 becomes 27.
    EXPECT_DOUBLE_EQ(applied.net_price, 27);
    EXPECT_DOUBLE_EQ(applied.sell_net_price, 27);
    cgrepos_row r{};
    int first_read = 1;
    int found = 0;
    while (CGRepNext(1, 'Y', "DISC", "OPORD", "DS000000040001", &r, &first_read) == 1) {
        ++found;
        EXPECT_DOUBLE_EQ(r.trancurrval, 6);
        EXPECT_EQ(r.lineord[0], 'L');
    }
    // The reading call came before the applying one, so a count of 1 also proves that reading
    // stored nothing.
    EXPECT_EQ(found, 1) << "the line's share became a line charge";
}

// The enquiry reads the order's charges from the repository and shows each
// line's share without changing the line.
TEST_F(DiscountShares, TheEnquiryShowsTheSharesOfTheStoredCharges) {
    scheme("SN20", 'N', false);
    header("DS00000005");
    const opdet_row first = line("DS00000005", 1, 'P', 60, 2);
    const opdet_row second = line("DS00000005", 2, 'P', 40, 1);
    order_charge(list, "DS00000005", 1, "SN20", 20);
    CGRepListClear(list);  // only the stored charge counts
    openq_later_services services{};
    cg_enquiry_discount_services(services);
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "DS00000005");
    h.status[0] = '1';
    // The calls go in this order: begin the order, enter its lines, load the order charges with
    // the totals, and then ask for discounts.
    services.order_begin(h);
    services.line_entries(h, first);
    services.line_entries(h, second);
    services.order_charges(h, 100, 100);
    EXPECT_TRUE(services.line_discountable(h, first));
    // 20 x 60 / 100 = 12 for this line and 20 x 40 / 100 = 8 for the other, which together use up
    // the charge.
    EXPECT_DOUBLE_EQ(services.line_discount(h, first, 100, 100), 12);
    EXPECT_DOUBLE_EQ(services.line_discount(h, second, 100, 100), 8);
    EXPECT_DOUBLE_EQ(first.net_price, 30);
    services.order_end();
    opdet_row comment = first;
    comment.line_type[0] = 'C';
    EXPECT_FALSE(services.line_discountable(h, comment));
}

}  // namespace
