// The activities and allowed price categories of coverage groups and the
// actual-charges enquiry, on a temporary company with contract billing
// installed, through the scripted screen.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/contracts/billing/activities.h"
#include "common/contracts/billing/allowed_price_cats.h"
#include "common/contracts/billing/charge_enquiry.h"
#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "records/access/contract_keys.h"
#include "records/access/record_access.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "records/services/services_test_support.h"

namespace {

// The key is the type cut or padded to 3 characters and the code to 10, so "040" and "VISIT" fill
// bytes 0 to 12 and the description starts at byte 14.
std::string narrative(const char* type, const char* code, const char* description) {
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    std::string r = row_of(75, key);
    put_text(r, 14, description);
    return r;
}
std::string narrative_type(const char* type) {
    std::string r = row_of(20, type);
    r[4] = ' ';
    return r;
}

// Clears the whole context before naming the group, so nothing but the two codes is set. An empty
// coverage contract stands for a group kept outside a contract, which is what the tests here pass.
rb_maint_context group_context(const char* coverage_contract, const char* group) {
    rb_maint_context c;
    RBClearMaintContext(&c);
    std::snprintf(c.coverage_contract, sizeof c.coverage_contract, "%s", coverage_contract);
    std::snprintf(c.coverage_group, sizeof c.coverage_group, "%s", group);
    return c;
}

// The stored row of a table by its key ("" when missing), from a child.
std::string stored(int file, const std::string& key, int length) {
    // One byte more than the row length is kept for the read. A found row is returned with that
    // extra byte, which does no harm because callers read fields by offset and width.
    std::string row(static_cast<size_t>(length) + 1, '\0');
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(file, 1, 'D', 1, k, 0, row.data(), 0) ? row : std::string();
}
std::string text_at(const std::string& row, int offset, int width) {
    return row.empty() ? "<none>" : std::string(rtrim(field_text(row.data() + offset, width)));
}

// Each test starts from company c1 with a product and two kinds of narrative code: type 040 holds
// the activity VISIT, type 032 the price categories GOLD and SILVER. Rows of groups, charges and
// contracts are added by the tests that need them.
class CoverageGroupRows : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        std::string stock = row_of(1734, "01WIDGET              ");
        put_text(stock, 386, "Blue widget");
        put_rows("c1", "st/stock.m", {stock});
        put_rows("c1", "ce/cenatype.m", {narrative_type("032"), narrative_type("040")});
        put_rows("c1", "ce/cenacode.m",
                 {narrative("040", "VISIT", "Site visit"), narrative("032", "GOLD", "Gold service"),
                  narrative("032", "SILVER", "Silver service")});
    }
};

// A product code proposes the product's description, a narrative code its
// own, an unknown code nothing; a negative quantity is refused and zero
// kept.
TEST_F(CoverageGroupRows, NewActivitiesProposeTheirDescriptionsAndKeepAZeroQuantity) {
    // Three entries share one script. WIDGET and NOPE are each accepted with their form as
    // proposed. VISIT goes on to the quantity, where -1 is refused, ENTER answers the message and
    // 0 is accepted.
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("", "G1");
            RBEnterActivityKey(&c);
            note("after_product", gotkey);
            RBEnterActivityKey(&c);
            RBEnterActivityKey(&c);
            note("product", text_at(stored(RB_ACTIVITY, RBKey15_10_20("", "G1", "WIDGET"), 106), 46, 40));
            note("unknown", "[" + text_at(stored(RB_ACTIVITY, RBKey15_10_20("", "G1", "NOPE"), 106), 46, 40) + "]");
            const std::string visit = stored(RB_ACTIVITY, RBKey15_10_20("", "G1", "VISIT"), 106);
            note("visit", text_at(visit, 46, 40));
            // Starts at -1 so that a missing row reports -100 and cannot pass for the stored
            // quantity of 0.
            double quantity = -1;
            if (!visit.empty()) std::memcpy(&quantity, visit.data() + 98, sizeof quantity);
            // Multiplied by 100 because the note takes a whole number: a stored 0.01 would show as
            // 1 instead of vanishing into 0.
            note("quantity", static_cast<long>(quantity * 100));
        },
        "=WIDGET\nF9\nF9\n=NOPE\nF9\nF9\n=VISIT\nF9\nDOWN\nDOWN\n=-1\nF9\nENTER\n=0\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "after_product"), "4");
    EXPECT_EQ(child_value(run.out, "product"), "Blue widget") << run.transcript;
    EXPECT_EQ(child_value(run.out, "unknown"), "[]");
    EXPECT_EQ(child_value(run.out, "visit"), "Site visit");
    EXPECT_EQ(child_value(run.out, "quantity"), "0");
    EXPECT_NE(run.transcript.find("may not be negative"), std::string::npos) << run.transcript;
}

// A group that may not be changed here takes no new activity and shows an
// existing one without saving it.
TEST_F(CoverageGroupRows, AReadOnlyGroupOnlyShowsItsActivities) {
    // The activity is on file beforehand, so the second half of the test has something to show
    // although the group takes no new ones.
    std::string visit = row_of(106, RBKey15_10_20("", "G1", "VISIT"));
    put_text(visit, 46, "Site visit");
    put_rows("c1", "rb/rbact.m", {visit});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("", "G1");
            c.group_read_only = 1;
            // The refusal comes before any code is asked: the script holds no activity code, just
            // ENTER for the message. The caller sees it as key 1 in gotkey.
            RBEnterActivityKey(&c);
            note("refused", gotkey);
            // RBEnterActivity takes the activity from the context, not from a key screen, so the
            // code has to be placed there first.
            std::snprintf(c.activity, sizeof c.activity, "VISIT");
            RBEnterActivity("", &c);
            note("description", text_at(stored(RB_ACTIVITY, RBKey15_10_20("", "G1", "VISIT"), 106), 46, 40));
        },
        "ENTER\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "refused"), "1");
    EXPECT_EQ(child_value(run.out, "description"), "Site visit");
    EXPECT_NE(run.transcript.find("cannot_add_activity"), std::string::npos) << run.transcript;
}

// Without stock or sales orders the activity codes are browsed at once;
// with sales orders the services are offered beside them.
TEST_F(CoverageGroupRows, TheActivityBrowseOffersWhatIsInstalled) {
    // Both keys are turned off so that one source of codes is left, and the single F9 of the
    // script must land directly in the browse of activity codes. VISIT is the one code of type
    // 040, hence the one chosen.
    set_key("c1", "ST_INSTAL", "NO");
    set_key("c1", "OP_INSTAL", "NO");
    const child_run plain = in_process(
        [] {
            open_company("c1");
            char code[21] = "";
            note("chosen", RBActivityBrowse(code) ? 1 : 0);
            note("code", code);
        },
        "F9\n");
    ASSERT_EQ(plain.status, 0) << plain.out << plain.transcript;
    EXPECT_EQ(child_value(plain.out, "chosen"), "1");
    EXPECT_EQ(child_value(plain.out, "code"), "VISIT");
    EXPECT_EQ(plain.transcript.find("CHOOSE"), std::string::npos) << plain.transcript;
    // The key is changed between the two child runs. The second child opens the company again and
    // so starts with sales orders installed, while ST_INSTAL is still NO.
    set_key("c1", "OP_INSTAL", "YES");
    const child_run orders = in_process(
        [] {
            open_company("c1");
            char code[21] = "";
            note("chosen", RBActivityBrowse(code) ? 1 : 0);
        },
        "F1\n");
    ASSERT_EQ(orders.status, 0) << orders.out << orders.transcript;
    EXPECT_EQ(child_value(orders.out, "chosen"), "0");
    EXPECT_NE(orders.transcript.find("Services"), std::string::npos) << orders.transcript;
    EXPECT_NE(orders.transcript.find("Activity codes"), std::string::npos) << orders.transcript;
    // Stock is still not installed in this run, so no choice with "alpha" in its text may be
    // offered.
    EXPECT_EQ(orders.transcript.find("alpha"), std::string::npos) << orders.transcript;
}

// An allowed category opens for amendment; a code that is no price
// category is refused; a new one takes its narrative description.
TEST_F(CoverageGroupRows, AllowedPriceCategoriesAreAddedOrAmended) {
    // GOLD is already allowed, with a description that differs from its narrative "Gold service".
    // The transcript can then show that the form opened with the stored text and not with a fresh
    // proposal.
    std::string gold = row_of(77, RBKey15_10_10("", "G1", "GOLD"));
    put_text(gold, 36, "Gold on this group");
    put_rows("c1", "rb/rballpc.m", {gold});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("", "G1");
            // The first call takes GOLD and amends it. The second is given COPPER, which is
            // refused, and goes on within the same call to SILVER, so two calls cover three codes.
            RBAddAllowedPriceCat(&c);
            RBAddAllowedPriceCat(&c);
            note("gold", text_at(stored(RB_ALLOWED_PRICE_CAT, RBKey15_10_10("", "G1", "GOLD"), 77), 36, 40));
            note("silver", text_at(stored(RB_ALLOWED_PRICE_CAT, RBKey15_10_10("", "G1", "SILVER"), 77), 36, 40));
            note("copper", text_at(stored(RB_ALLOWED_PRICE_CAT, RBKey15_10_10("", "G1", "COPPER"), 77), 36, 40));
        },
        "=GOLD\nF9\n=Gold amended\nF9\n=COPPER\nF9\nENTER\n=SILVER\nF9\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "gold"), "Gold amended");
    EXPECT_EQ(child_value(run.out, "silver"), "Silver service");
    EXPECT_EQ(child_value(run.out, "copper"), "<none>");
    EXPECT_NE(run.transcript.find("Price category COPPER is not defined"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Gold on this group"), std::string::npos) << run.transcript;
}

// A category a charge uses stays; on a shared group, equipment of a
// contract taking the group on keeps it and is named; a free one goes.
TEST_F(CoverageGroupRows, AllowedCategoriesInUseAreNotDeleted) {
    // One category for each outcome: GOLD is named by a charge of the group, SILVER by covered
    // equipment of contract K7, and BRONZE by nothing.
    put_rows("c1", "rb/rballpc.m",
             {row_of(77, RBKey15_10_10("", "G1", "GOLD")), row_of(77, RBKey15_10_10("", "G1", "SILVER")),
              row_of(77, RBKey15_10_10("", "G1", "BRONZE"))});
    std::string charge = row_of(310, RBKey15_10_10("", "G1", "C1"));
    put_text(charge, 184, "GOLD");
    put_rows("c1", "rb/rbcharg.m", {charge});
    // This row ties contract K7 to the group. Without it there would be no contract through which
    // the equipment using SILVER could be found from the group.
    std::string link = row_of(71, RBKey15_10("K7", "G1"));
    put_rows("c1", "rb/rbcontc.m", {link});
    std::string equipment = row_of(241, RBKey15_8_10x3("K7", "CUST1", "G1", "S1", ""));
    put_text(equipment, 62, "SILVER");
    put_rows("c1", "rb/rbcoveq.m", {equipment});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c = group_context("", "G1");
            for (const char* category : {"GOLD", "SILVER", "BRONZE"}) {
                std::snprintf(c.price_cat, sizeof c.price_cat, "%s", category);
                // Each category code doubles as the name of its note, and the script holds one F9
                // and one ENTER for each of the three deletions.
                note(category, RBDeleteAllowedPriceCat("", &c));
            }
            note("left", text_at(stored(RB_ALLOWED_PRICE_CAT, RBKey15_10_10("", "G1", "BRONZE"), 77), 0, 15));
        },
        "F9\nENTER\nF9\nENTER\nF9\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "GOLD"), "0");
    EXPECT_EQ(child_value(run.out, "SILVER"), "0");
    EXPECT_EQ(child_value(run.out, "BRONZE"), "1");
    EXPECT_EQ(child_value(run.out, "left"), "<none>");
    EXPECT_NE(run.transcript.find("Charge C1 uses this price category"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("Covered equipment of contract K7 uses"), std::string::npos) << run.transcript;
}

// These parts work on a selection and a row in memory, so the test runs without a company or the
// scripted screen.
TEST(ChargeEnquiryParts, TitlesAndLineFilters) {
    rb_charge_selection none;
    EXPECT_EQ(RBChargeEnquiryTitle(none, 'A'), "Actual charges");
    rb_charge_selection both;
    both.contract = "K1";
    both.group = "G1";
    EXPECT_EQ(RBChargeEnquiryTitle(both, 'P'), "Proposed charges for Contract K1, Coverage group G1");
    std::string start, end;
    RBChargeEnquiryRange(none, start, end);
    EXPECT_EQ(start, "");
    // With no contract chosen the range runs from the empty string to 15 high characters, the full
    // width of the contract number, and so takes in every contract.
    EXPECT_EQ(end, std::string(15, HighChar()));
    std::string row = row_of(369, RBKey15_8_10x5Num("K1", "CUST1", "G1", "C1", "S1", "", "COMP1", 1));
    rb_charge_selection by_component;
    by_component.component = "COMP1";
    EXPECT_TRUE(RBChargeEnquiryRow(by_component, row.data()));
    // Bytes 53 to 62 are the sixth part of the key, after 15 + 8 + 10 + 10 + 10 bytes. Filling it
    // with EQ9 makes the line belong to a piece of equipment, and the filter on COMP1 alone then
    // drops it.
    std::memcpy(row.data() + 53, "EQ9       ", 10);
    EXPECT_FALSE(RBChargeEnquiryRow(by_component, row.data()));
    rb_charge_selection section;
    // The line names system S1, so a selection limited to section level must leave it out.
    section.section_level = true;
    EXPECT_FALSE(RBChargeEnquiryRow(section, row.data()));
}

// Without proposed charges the actual ones show at once: every line, the
// equipment component marked, a quantity of 1 without decimals.
TEST_F(CoverageGroupRows, TheChargeEnquiryShowsActualChargesWithoutAsking) {
    set_key("c1", "RBTIMEDEC", "2");
    // The two lines differ in which of the last two code parts is filled, EQ1 in the sixth and
    // COMP1 in the seventh, because the enquiry marks the former with "(E)".
    std::string one = row_of(369, RBKey15_8_10x5Num("K1", "CUST1", "G1", "C1", "S1", "EQ1", "", 1));
    // With two decimals set by RBTIMEDEC, the whole quantity 1 must show as "1" and 1.5 as "1.50".
    put_double(one, 280, 1);
    std::string half = row_of(369, RBKey15_8_10x5Num("K2", "CUST1", "G1", "C1", "S1", "", "COMP1", 2));
    put_double(half, 280, 1.5);
    put_rows("c1", "rb/rbacchg.m", {one, half});
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("ended", RBChargeEnquiry(0, 0, nullptr, "", "C", "", "", "", "", "", "", "", "") ? 1 : 0);
        },
        "F1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "ended"), "0");
    EXPECT_EQ(run.transcript.find("Proposed charges"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("EQ1 (E)"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("COMP1"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find(" 1 "), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("1.50"), std::string::npos) << run.transcript;
}

}  // namespace
