// The edit texts of contract-billing rows and the checks of a contract's
// changed dates, on a temporary company with contract billing installed.
#include "common/contracts/billing/edit_texts.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/contract_dates.h"
#include "common/contracts/billing/records.h"
#include "platform/base/strings.h"
#include "records/access/contract_keys.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "records/services/services_test_support.h"

namespace {

// Builds contract-billing rows as raw byte strings and checks the texts and date answers drawn
// from them. Rows go either straight to the function under test or into the tables of a temporary
// company, which must be filled before in_process, because its body opens that company and reads
// them. Inside the run, note() records values under a name, and child_value() finds them again in
// the run's output; popups are looked up in its transcript. ContractTexts prepares the company,
// and ContractDates adds a stored contract on top of it.
std::string trimmed(const char* text) { return std::string(rtrim(text)); }

// Supplies two usage types with different decimals, so that a quantity's text tells which type was
// used: 12 under VISITS shows as "12", 1.5 under PAGES as "1.500". RBPERCDEC is set to 2, which is
// what makes an entered zero discount show as "0.00".
class ContractTexts : public ServicesTest {
protected:
    // The base SetUp comes first and make_company next, since the keys and rows that follow are
    // all put into c1.
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        set_key("c1", "RBPERCDEC", "2");
        std::string whole = row_of(77, "VISITS");
        // The decimals are held as a digit character, not as a binary number, hence '0' and '3' in
        // quotes.
        whole[59] = '0';
        std::string pages = row_of(77, "PAGES");
        pages[59] = '3';
        put_rows("c1", "rb/rbutype.m", {whole, pages});
    }
};

// A zero the clerk entered shows at its decimals; one left blank shows
// nothing; units show their texts unless only the numbers are wanted.
TEST_F(ContractTexts, NumbersShowAtTheirDecimalsAndZeroOnlyWhenEntered) {
    std::string charge = row_of(310, RBKey15_10_10("", "G1", "C1"));
    put_text(charge, 155, "VISITS");
    // The flag says whether the zero quantity was left blank: 'N' gives "0", and the copy below
    // with 'Y' gives an empty text. The flag at 203 works the same way for the discount, so 'Y'
    // there leaves the discount empty.
    put_text(charge, 137, "N");
    put_text(charge, 203, "Y");
    // The lag is a number with its unit code beside it: 2 and "001" come out as the two texts "2"
    // and "Days".
    put_double(charge, 87, 2);
    put_text(charge, 95, "001");
    put_double(charge, 147, 12);
    // Copied only after the other fields are set, so that the two charge rows differ in nothing
    // but the blank flag at 137.
    std::string blank_quantity = charge;
    blank_quantity[137] = 'Y';
    std::string section = row_of(118, RBKey15_8_10("K1", "CUST1", "G1"));
    // Here the blank flag belongs to the section's discount; 'N' means the zero was entered, so it
    // must show, at the percentage decimals.
    put_text(section, 59, "N");
    std::string activity = row_of(106, RBKey15_10_20("", "G1", "A1"));
    put_text(activity, 87, "PAGES");
    put_double(activity, 98, 1.5);
    const child_run run = in_process([&] {
        open_company("c1");
        rb_charge_texts t{};
        RBChargeTexts(charge.data(), &t, 0);
        note("quantity", trimmed(t.charge_quantity));
        note("discount", trimmed(t.discount_percent));
        note("lag", trimmed(t.charge_lag));
        note("lag_unit", trimmed(t.charge_lag_mess));
        note("maximum", trimmed(t.maximum_quantity));
        // Overwrites "Days" before the second call. If numbers_only let the unit be written again,
        // the text noted below would be "Days" and not "kept". For the same reason t is not
        // cleared between the two calls.
        std::snprintf(t.charge_lag_mess, sizeof t.charge_lag_mess, "kept");
        RBChargeTexts(blank_quantity.data(), &t, 1);
        // The brackets tell an empty text from a note that was never made, as child_value gives an
        // empty string for a missing name too.
        note("blank_quantity", "[" + trimmed(t.charge_quantity) + "]");
        note("numbers_only", trimmed(t.charge_lag_mess));
        rb_section_texts s{};
        RBLiveSectionTexts(section.data(), &s);
        note("section_discount", trimmed(s.discount_percent));
        rb_activity_texts a{};
        RBActivityTexts(activity.data(), &a);
        note("activity", trimmed(a.quantity));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "quantity"), "0");
    EXPECT_EQ(child_value(run.out, "discount"), "");
    EXPECT_EQ(child_value(run.out, "lag"), "2");
    EXPECT_EQ(child_value(run.out, "lag_unit"), "Days");
    EXPECT_EQ(child_value(run.out, "maximum"), "12");
    EXPECT_EQ(child_value(run.out, "blank_quantity"), "[]");
    EXPECT_EQ(child_value(run.out, "numbers_only"), "kept");
    EXPECT_EQ(child_value(run.out, "section_discount"), "0.00");
    EXPECT_EQ(child_value(run.out, "activity"), "1.500");
}

// Price categories take the usage type of their charge, read once for
// consecutive categories of one charge; a missing charge gives no type.
TEST_F(ContractTexts, PriceCategoriesReadTheirChargeOnce) {
    std::string charge = row_of(310, RBKey15_10_10("", "G1", "C1"));
    put_text(charge, 155, "PAGES");
    // Only the charge is stored. The categories are handed over directly, and the null usage type
    // makes RBPriceCatTexts look up the charge from their key.
    put_rows("c1", "rb/rbcharg.m", {charge});
    std::string first = row_of(125, RBKey15_10x3Seq("", "G1", "C1", "P1", 100));
    put_double(first, 97, 2.25);
    // Differs from the first category in its own code P2 alone; contract, group and charge are the
    // same, which is what allows the charge read to be reused.
    std::string second = row_of(125, RBKey15_10x3Seq("", "G1", "C1", "P2", 100));
    put_double(second, 97, 4);
    // No charge C9 is stored, so the lookup for this category finds nothing.
    std::string orphan = row_of(125, RBKey15_10x3Seq("", "G1", "C9", "P1", 100));
    put_double(orphan, 97, 4);
    const child_run run = in_process([&] {
        open_company("c1");
        rb_price_cat_texts t{};
        // The counter runs on for as long as the program does, so only the difference from this
        // starting value means anything.
        const long before = RBPriceCatChargeReads();
        RBPriceCatTexts(first.data(), &t, nullptr, 0);
        note("first", trimmed(t.free_allowance));
        RBPriceCatTexts(second.data(), &t, nullptr, 0);
        note("second", trimmed(t.free_allowance));
        // Taken before the orphan is formatted, so that the count covers just the two categories
        // of C1.
        note("reads", RBPriceCatChargeReads() - before);
        RBPriceCatTexts(orphan.data(), &t, nullptr, 0);
        note("orphan", trimmed(t.free_allowance));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "first"), "2.250");
    EXPECT_EQ(child_value(run.out, "second"), "4.000");
    EXPECT_EQ(child_value(run.out, "reads"), "1");
    // Six decimals are what a quantity without a usage type gets. The value also shows that PAGES
    // is not carried over from the charge before, which would have given "4.000".
    EXPECT_EQ(child_value(run.out, "orphan"), "4.000000");
}

// The stored contract K1 runs from day 1000 to day 2000. Tests pass a changed copy made by
// header() and never store it, so each check starts from the same stored dates.
class ContractDates : public ContractTexts {
protected:
    // The company made by the parent fixture must exist before the header row can be stored in it.
    void SetUp() override {
        ContractTexts::SetUp();
        std::string header = row_of(433, "K1             ");
        put_day(header, 106, 1000);
        put_day(header, 110, 2000);
        put_rows("c1", "rb/rbconth.m", {header});
    }
    // Uses the same blank-padded key as the stored header, so the check finds the sections,
    // equipment and charges of K1 for the changed dates.
    std::string header(int32_t start, int32_t end) {
        std::string h = row_of(433, "K1             ");
        put_day(h, 106, start);
        put_day(h, 110, end);
        return h;
    }
    // The check of the new dates: its answer, the field and what popped up.
    std::string check(const std::string& h) {
        // The ENTER keys answer the popups of a refused date. An accepted one raises none and
        // leaves them unread.
        const child_run run = in_process(
            [&] {
                open_company("c1");
                int field = 0;
                note("ok", RBCheckContractDateChange(h.data(), &field));
                note("field", field);
            },
            "ENTER\nENTER\n");
        // EXPECT and not ASSERT, because a googletest ASSERT returns without a value and so cannot
        // stand in a function returning a string.
        EXPECT_EQ(run.status, 0) << run.out << run.transcript;
        // The answer and the field are one digit each, so the first four characters hold both:
        // "0/2/" is a refusal at field 2, "1/0/" an acceptance with the field untouched.
        return child_value(run.out, "ok") + "/" + child_value(run.out, "field") + "/" + run.transcript;
    }
};

// Charges raised up to a date hold the end back before any section is
// looked at; the sections and their equipment then hold both dates.
TEST_F(ContractDates, ANewEndOrStartMustLeaveWhatHangsUnderTheContractInside) {
    std::string charge = row_of(369, RBKey15_8_10x5Num("K1", "CUST1", "G1", "C1", "", "", "", 1));
    put_day(charge, 196, 1800);
    std::string reversed = row_of(369, RBKey15_8_10x5Num("K1", "CUST1", "G1", "C1", "", "", "", 2));
    put_day(reversed, 196, 1950);
    // This second date is what marks the charge as reversed. Without it the charge up to 1950
    // would refuse an end of 1850, and the section's end would not be reached.
    put_day(reversed, 315, 1960);
    put_rows("c1", "rb/rbacchg.m", {charge, reversed});
    std::string section = row_of(118, RBKey15_8_10("K1", "CUST1", "G1"));
    put_day(section, 47, 1900);
    put_rows("c1", "rb/rbconts.m", {section});
    std::string system = row_of(241, RBKey15_8_10x3("K1", "CUST1", "G1", "S1", ""));
    put_day(system, 54, 1100);
    std::string component = row_of(241, RBKey15_8_10x3("K1", "CUST2", "G1", "S2", "COMP1"));
    put_day(component, 54, 1200);
    put_rows("c1", "rb/rbcoveq.m", {system, component});
    // Stored by a second put_rows on the same table. The section of CUST1 has to stay beside it,
    // as the check of 1850 relies on its end of 1900.
    std::string own_start = row_of(118, RBKey15_8_10("K1", "CUST2", "G1"));
    put_day(own_start, 43, 1300);
    put_rows("c1", "rb/rbconts.m", {own_start});

    // An end of 1700 falls before both the charge up to 1800 and the section's end of 1900. Only
    // the charge may be reported, which proves the order of the checks.
    const std::string latest = check(header(1000, 1700));
    EXPECT_EQ(latest.substr(0, 4), "0/2/") << latest;
    EXPECT_NE(latest.find("POPUP eff_to_before_latest"), std::string::npos) << latest;
    EXPECT_EQ(latest.find("A live section"), std::string::npos) << latest;
    // The reversed charge to 1950 does not count: 1850 passes the charges
    // and the section's own end of 1900 holds it.
    const std::string section_end = check(header(1000, 1850));
    EXPECT_EQ(section_end.substr(0, 4), "0/2/") << section_end;
    EXPECT_NE(section_end.find("A live section ends on"), std::string::npos) << section_end;
    // A later start: the first section has no start of its own, so its
    // system covered from 1100 holds a start of 1150; the second section's
    // own start keeps its component out of the comparison.
    const std::string start = check(header(1150, 2000));
    EXPECT_EQ(start.substr(0, 4), "0/3/") << start;
    EXPECT_NE(start.find("System S1 is covered from"), std::string::npos) << start;
    EXPECT_EQ(start.find("Component COMP1"), std::string::npos) << start;
    // The stored dates themselves must pass, although every row set up above is still in place.
    EXPECT_EQ(check(header(1000, 2000)).substr(0, 4), "1/0/");
}

TEST_F(ContractDates, AComponentCoveredBeforeTheStartIsNamedAsOne) {
    std::string component = row_of(241, RBKey15_8_10x3("K1", "CUST2", "G1", "S2", "COMP1"));
    put_day(component, 54, 1200);
    put_rows("c1", "rb/rbcoveq.m", {component});
    const child_run run = in_process(
        [&] {
            open_company("c1");
            int field = 0;
            // The component is covered from 1200, so a start of 1250 is refused by both calls,
            // which differ only in their first argument. Each refusal pops up once and takes one
            // ENTER.
            note("contract", RBCheckEquipInRange(105, "K1", "CUST2", "G1", 1250, 0, &field));
            note("section", RBCheckEquipInRange(116, "K1", "CUST2", "G1", 1250, 0, &field));
            // Noted before the next call, so that it holds the field set by the refusals.
            note("field", field);
            // A start equal to the first day of coverage is accepted: 1200 against 1200 lies
            // inside.
            note("inside", RBCheckEquipInRange(116, "K1", "CUST2", "G1", 1200, 1300, &field));
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "contract"), "0");
    EXPECT_EQ(child_value(run.out, "section"), "0");
    EXPECT_EQ(child_value(run.out, "field"), std::to_string(RB_FIELD_COVERAGE_START));
    EXPECT_EQ(child_value(run.out, "inside"), "1");
    EXPECT_NE(run.transcript.find("Component COMP1 of system S2"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Customer CUST2, coverage group G1"), std::string::npos) << run.transcript;
}

TEST_F(ContractDates, TheCreditingChargeIsTheFirstOtherOneNamingIt) {
    std::string fixed = row_of(310, RBKey15_10_10("", "G1", "C1"));
    std::string credit = row_of(310, RBKey15_10_10("", "G1", "C2"));
    // The text at 269 names the charge that this one credits: C2 credits C1. C3 names itself below
    // and must not be found as its own crediting charge.
    put_text(credit, 269, "C1");
    std::string self = row_of(310, RBKey15_10_10("", "G1", "C3"));
    put_text(self, 269, "C3");
    put_rows("c1", "rb/rbcharg.m", {fixed, credit, self});
    const child_run run = in_process([&] {
        open_company("c1");
        char found[11] = {};
        note("c1", RBFindCreditingCharge("", "G1", "C1", "C1", found));
        // The buffer is shared by the three searches, so the code found is noted before the next
        // one can touch it.
        note("by", found);
        note("c3", RBFindCreditingCharge("", "G1", "C3", "C3", found));
        // Nothing names C2. It credits another charge but is not credited itself, so the answer is
        // 0.
        note("none", RBFindCreditingCharge("", "G1", "C2", "C2", found));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "c1"), "1");
    EXPECT_EQ(child_value(run.out, "by"), "C2");
    EXPECT_EQ(child_value(run.out, "c3"), "0");
    EXPECT_EQ(child_value(run.out, "none"), "0");
}

}  // namespace
