// The charge calculation over schemes, rules, charge codes and rates of a
// temporary company, for one order line on the seeded maps and tokens.
#include "sales/charges/charge_calculation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/charge_repository/charge_repository.h"
#include "records/lists/linked_list.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/engine_caches.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/order_charge_call.h"
#include "sales/charges/scheme_tables.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"

namespace {

using namespace charge_test;

// Initialised at namespace scope, so temp_company() has run before the suite's set-up writes its
// first row.
TempCompanyEnvironment* const company = temp_company();

// Row must supply its own length and file. The copy takes Row::length bytes from the start of the
// struct, so the struct may not be shorter than that.
template <class Row>
void put_row(const Row& row) {
    char bytes[Row::length];
    std::memcpy(bytes, &row, sizeof bytes);
    write_row("CEFILESDD", Row::file, bytes);
}

// Fills a text field with a terminator, cutting value to N - 1 characters. A key that has to fill
// its field to the last character, or be padded with blanks, is therefore copied with memcpy
// instead.
template <size_t N>
void set(char (&field)[N], const char* value) {
    std::snprintf(field, N, "%s", value);
}

// Writes a line-level scheme of class DISC. The order-level scheme OL needs another order_line and
// is written out by hand in the set-up.
void scheme(const char* code, const char* priority = "01") {
    cgchgsch_row s{};
    set(s.scheme_code, code);
    set(s.priority, priority);
    set(s.charge_class, "DISC");
    set(s.order_line, "L");
    put_row(s);
}

// Rule number n of the scheme for charge code code, with its criteria.
void rule(const char* scheme_code, int n, const char* code, const char* criteria) {
    cgsrule_row r{};
    set(r.rule_key, cg_rule_key(scheme_code, n).c_str());
    set(r.charge_code, code);
    set(r.charge_code_key, cg_charge_code_key(scheme_code, code).c_str());
    put_row(r);
    // The criteria are filed under scheme and charge code, not under the rule number, so two rules
    // of one scheme that name the same charge code would share one text. A failed assertion leaves
    // this helper but not its caller.
    ASSERT_GE(cg_replace_criteria('C', cg_rule_criteria_owner(scheme_code, code).c_str(), criteria), 0);
}

// key is the scheme code padded to four characters followed by the charge code, as in "AB  0002".
// With an empty start date the code is in force, as the charges of AB and AM show.
void charge_code(const char* key, const char* start_date = "") {
    cgchcode_row c{};
    set(c.code_key, key);
    set(c.start_date, start_date);
    set(c.gl_code, "4000");
    put_row(c);
}

void detail(const char* code_key, const char* n, const char* rate_code, const char* base) {
    cgchgdet_row d{};
    set(d.detail_code, cg_detail_code(code_key, n).c_str());
    set(d.rate_code, rate_code);
    set(d.base_calc_code, base);
    put_row(d);
}

// Writes the rate and its single detail 0001. The value is kept as text because a free item puts
// its unit there, such as EACH, where the other types put a number.
void rate(const char* code, const char* qualifier, const char* value) {
    cgratcod_row r{};
    set(r.rate_code, code);
    set(r.rate_qualifier, qualifier);
    put_row(r);
    cgratdet_row d{};
    set(d.rate_detail_key, cg_rate_detail_key(code, "0001").c_str());
    set(d.rate_value, value);
    put_row(d);
}

void base(const char* code, const char* currency, const char* expression) {
    cgbascal_row b{};
    set(b.base_calc_code, code);
    set(b.base_currency, currency);
    put_row(b);
    cgbasseq_row l{};
    const std::string key = cg_base_line_key(code, "0001");  // the code fills its field
    // Takes just the leading code part of the combined key, in its full width. set() would give up
    // the last character of the field to a terminator.
    std::memcpy(l.base_calc_code, key.data(), sizeof l.base_calc_code);
    set(l.sequence, "0001");
    set(l.expression, expression);
    put_row(l);
}

// Schemes of the tests, each for the line of 200 (warehouse 01, P1):
//   AB  12.5 % of the line value under two rules that both hold (the
//       first wins) and a rule that does not;
//   AM  a fixed amount of 7.5 (no base qualifier), and 2 a unit on
//       the quantity in GBP, as two details of one code;
//   FZ  a free item of base 0 (nothing stored); F3 one of base 3;
//   FU  a code that starts after the calculation date.
class ChargeCalculation : public ::testing::Test {
protected:
    // Runs once for the suite: the table rows are shared by the tests, while the lists are made
    // anew for each one.
    static void SetUpTestSuite() {
        order_header("CC00000001", "CUST01");
        order_line("CC00000001", 1, "01", "P1", 200);
        base("VALUE", "GBP", "LINEVALUE");
        // A constant 3, not the quantity of the order line; the rate of 2 on it gives 6.
        base("QTY", "GBP", "3");
        base("FIXED", "", "1");
        base("NONE", "", "0");

        scheme("AB");
        // Fails because the line is in warehouse 01, so it does not matter that no charge code
        // 0001 exists for AB.
        rule("AB", 1, "0001", "001_WAREHOUSE==\"02\"");
        rule("AB", 2, "0002", "001_WAREHOUSE==\"01\" && 001_PRODUCT==\"P1\"");
        // Holds as well, and would give 50 % of 200, that is 100. The amount of 25 in the test
        // thus shows which rule was taken.
        rule("AB", 3, "0003", "001_PRODUCT==\"P1\"");
        charge_code("AB  0002");
        detail("AB  0002", "0001", "PCT125", "VALUE");
        rate("PCT125", "PERCENTAGE", "12.5");
        charge_code("AB  0003");
        detail("AB  0003", "0001", "PCT50", "VALUE");
        rate("PCT50", "PERCENTAGE", "50");

        scheme("AM");
        // Empty criteria hold, so a scheme with this one rule charges without any condition.
        rule("AM", 1, "0001", "");
        charge_code("AM  0001");
        detail("AM  0001", "0001", "FIXED75", "FIXED");
        rate("FIXED75", "TRANCURR", "7.5");
        detail("AM  0001", "0002", "UNIT2", "QTY");
        rate("UNIT2", "BASECURR", "2");

        scheme("FZ");
        rule("FZ", 1, "0001", "");
        charge_code("FZ  0001");
        detail("FZ  0001", "0001", "FREE", "NONE");
        rate("FREE", "01P2", "EACH");
        scheme("F3");
        rule("F3", 1, "0001", "");
        charge_code("F3  0001");
        // Uses the rate FREE written for FZ above; the two schemes differ in their base alone, 0
        // against 3.
        detail("F3  0001", "0001", "FREE", "QTY");

        // An order-level scheme of the order entry's scheme group.
        order_header("CC00000002", "CUST01");
        // The two lines add up to 100, so the 10 % of OL comes to 10.
        order_line("CC00000002", 1, "01", "P1", 60);
        order_line("CC00000002", 2, "01", "P2", 40);
        cgchgsch_row ol{};
        set(ol.scheme_code, "OL");
        set(ol.priority, "02");
        set(ol.charge_class, "DISC");
        set(ol.order_line, "O");
        put_row(ol);
        rule("OL", 1, "0001", "");
        charge_code("OL  0001");
        detail("OL  0001", "0001", "PCT10", "OVAL");
        rate("PCT10", "PERCENTAGE", "10");
        base("OVAL", "GBP", "LINEVALUE_SUM");
        cgoptnam_row option{};
        // The key is twenty characters padded with blanks. set() would leave zero bytes behind the
        // name instead of blanks.
        std::memcpy(option.option_name, "op_order_entry      ", 20);
        set(option.group_code, "ORDERS");
        put_row(option);
        // Completes the path from the option name op_order_entry through the group ORDERS to the
        // scheme OL.
        cggrpsch_row member{};
        std::memcpy(member.group_code, "ORDERS              ", 20);
        set(member.member_code, "OL");
        set(member.group_flag, "S");
        put_row(member);

        scheme("FU");
        rule("FU", 1, "0001", "");
        charge_code("FU  0001", "01/01/30");
        // Rate and base are those that charge 25 under AB, so the start date is what keeps FU from
        // charging.
        detail("FU  0001", "0001", "PCT125", "VALUE");
    }
    void SetUp() override {
        repository = CGRepListNew();
        schemes = CGSchemeListNew();
        entities = CGEntityListNew();
    }
    void TearDown() override {
        CGRepListFree(repository);
        CGSchemeListFree(schemes);
        CGEntityListFree(entities);
    }
    // Entries add up within a test, so a later calculate() also walks the schemes applied earlier.
    // The priority is padded to four characters: "X" is stored as X and three blanks.
    void apply(const char* code, const char* type = "L", const char* priority = "01") {
        CGSchemeEntry e;
        set(e.charge_class, "DISC");
        set(e.order_line, type);
        std::snprintf(e.priority, sizeof e.priority, "%-4.4s", priority);
        set(e.scheme, code);
        ASSERT_TRUE(schemes->write(e));
    }
    // Passes the fixture's lists, which stay the fixture's to free, and returns the number of
    // records this call added.
    int calculate() {
        cg_calculation_call call{};
        call.option_name = "op_order_entry";
        call.calculation_entity = "sop_order_detail";
        call.entity_type = "OPORD";
        call.entity_list = entities;
        call.scheme_list = schemes;
        call.repository_list = repository;
        call.effective_date = "29/12/26";
        call.year = "2026";
        call.period = "12";
        call.currency_type = "01";
        call.account = "CUST01";
        call.item = "CC00000001";
        // The order number followed by the line number in four digits.
        call.entity_key = "CC000000010001";
        call.line_order = "L";
        call.basecurr = "GBP";
        call.trancurr = "";
        return CGChargeCalculation(call);
    }
    // Positions count from 1, and the first failed read ends the list.
    std::vector<cgrepos_row> records() const {
        std::vector<cgrepos_row> out;
        cgrepos_row r{};
        for (int n = 1; ll_read0_nth(repository, n, &r); ++n) out.push_back(r);
        return out;
    }
    ll_list* repository = nullptr;
    CGSchemeList* schemes = nullptr;
    CGEntityList* entities = nullptr;
};

TEST_F(ChargeCalculation, APercentageOfTheLineUnderTheFirstRuleThatHolds) {
    apply("AB");
    ASSERT_EQ(calculate(), 1);
    const std::vector<cgrepos_row> got = records();
    ASSERT_EQ(got.size(), 1u);
    const cgrepos_row& r = got[0];
    // The key is Y, the class and the entity type (10 characters), the entity (14), 26 blanks and
    // the sequence, which therefore starts at offset 50.
    EXPECT_EQ(std::string(r.repos_key1), std::string("YDISCOPORD") + "CC000000010001" + std::string(26, ' ') + "0001");
    // Six characters of year and period, then the eight of the charge code key.
    EXPECT_EQ(std::string(r.repos_key2, 14), "202612AB  0002");
    EXPECT_STREQ(r.chg_type, "PCT");
    EXPECT_STREQ(r.ratequal, "PERCENTAGE");
    EXPECT_STREQ(r.rateval, "           12.500000");
    EXPECT_DOUBLE_EQ(r.baseval, 200);
    EXPECT_DOUBLE_EQ(r.chg_value, 25.0) << "the second rule's 12.5 %, not the third's 50 %";
    EXPECT_STREQ(r.chg_qual, "GBP");
    EXPECT_DOUBLE_EQ(r.basecurrval, 25.0);
    EXPECT_DOUBLE_EQ(r.trancurrval, 25.0) << "no transaction currency: the base currency";
    EXPECT_STREQ(r.gl_code, "4000");
    EXPECT_STREQ(r.chcodedet, "0001");
    EXPECT_STREQ(r.rcode, "PCT125");
}

TEST_F(ChargeCalculation, AmountsWithAndWithoutABaseQualifierAsConsecutiveRecords) {
    apply("AM");
    ASSERT_EQ(calculate(), 2);
    const std::vector<cgrepos_row> got = records();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_STREQ(got[0].chg_type, "AMT");
    EXPECT_DOUBLE_EQ(got[0].chg_value, 7.5) << "no base qualifier: the rate itself";
    EXPECT_DOUBLE_EQ(got[1].chg_value, 6.0) << "base 3 x rate 2";
    EXPECT_EQ(std::string(got[0].repos_key1 + 50, 4), "0001");
    // The sequence runs on across the details of one charge code, which keeps the two keys apart.
    EXPECT_EQ(std::string(got[1].repos_key1 + 50, 4), "0002");
}

TEST_F(ChargeCalculation, AFreeItemIsStoredOnlyWithABase) {
    apply("FZ");
    EXPECT_EQ(calculate(), 0);
    EXPECT_TRUE(records().empty());
    apply("F3");
    // FZ is still in the list and is walked again, so the count of 1 is that of F3 alone.
    ASSERT_EQ(calculate(), 1);
    const std::vector<cgrepos_row> got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_STREQ(got[0].chg_type, "FOC");
    EXPECT_DOUBLE_EQ(got[0].baseval, 3);
    // The number of free items stands in the base value; the charge itself has no amount.
    EXPECT_DOUBLE_EQ(got[0].chg_value, 0.0);
    EXPECT_EQ(std::string(got[0].rateval), "EACH      ");
    EXPECT_EQ(std::string(got[0].ratequal).substr(0, 4), "01P2");
    EXPECT_STREQ(got[0].basecurrqual, "");
}

TEST_F(ChargeCalculation, SchemesThatDoNotTakePartOrCannotChargeAddNothing) {
    // Taken before the calculation, so that the counts below cover just the messages it writes.
    const LogMark log;
    apply("FU");
    apply("AB", "O");       // an order-level scheme on a line
    apply("AB", "L", "X");  // left out
    EXPECT_EQ(calculate(), 0);
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(log.count("Charge code FU  0001 starts on 01/01/30"), 1) << log.since();
    EXPECT_EQ(log.count("no rule"), 0) << "reported only under the filter's D";
}

TEST_F(ChargeCalculation, QualifiersByTheirType) {
    const struct {
        const char* qualifier;
        int type;
    } cases[] = {{"PERCENTAGE", 1}, {"TRANCURR", 0}, {"BASECURR", 0}, {"REPTCURR", 0}, {"", -1}, {"01P2", 2}};
    // An empty qualifier gives -1 because 0 is already the type of an amount.
    for (const auto& c : cases) EXPECT_EQ(CGRateQualifierType(c.qualifier), c.type) << c.qualifier;
}

TEST_F(ChargeCalculation, ABackOrderRecalculatesTheOrdersOwnEntriesAndKeepsTheLines) {
    const auto entry = [](const char* entity, double amount) {
        cgrepos_row e{};
        std::snprintf(e.repos_key1, sizeof e.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", entity, "0001"));
        e.chg_value = e.trancurrval = amount;
        return e;
    };
    // Four tildes in place of the line number mark an entry of the order as a whole. They sort
    // after digits, so such an entry follows those of the order's lines.
    cgrepos_row stale = entry("CC00000002~~~~", 99);
    cgrepos_row line = entry("CC000000020001", 5);
    ASSERT_TRUE(ll_write(repository, &stale));
    ASSERT_TRUE(ll_write(repository, &line));
    ll_list* classes = CGCodeListNew();
    CGListAdd(classes, "DISC");
    // No scheme list is given here: OL is reached through the scheme group, and the fixture's own
    // list plays no part.
    cg_charge_call call{};
    call.program = "op_order_entry";
    call.table = "sop_order_header";
    call.entity_type = "OPORD";
    call.scheme_group = "op_order_entry";
    call.order = "CC00000002";
    call.customer_key = "CUST01";
    call.year = "2026";
    call.period = "12";
    call.currency_type = "01";
    call.base_currency = "GBP";
    call.rate_type = "O";
    call.classes = classes;
    // The result is 0 although a charge is stored, so unlike that of CGChargeCalculation it is not
    // a count of records.
    EXPECT_EQ(cg_order_charge_calculation(call, repository), 0);
    CGListFree(classes);
    std::vector<std::pair<std::string, double>> got;
    // Offset 10 skips Y, the class and the entity type; the 14 characters after it are the entity.
    for (const cgrepos_row& r : records()) got.emplace_back(std::string(r.repos_key1 + 10, 14), static_cast<double>(r.trancurrval));
    const std::vector<std::pair<std::string, double>> expected = {{"CC000000020001", 5}, {"CC00000002~~~~", 10}};
    EXPECT_EQ(got, expected) << "10 % of the lines' 100 in place of the stale 99";
}

}  // namespace
