// Advancing codes along a mask, and the form of the stock audit trail.
#include "records/extensions/stock_services.h"

#include <gtest/gtest.h>

#include <string>

#include "records/catalogue/system_keys.h"
#include "records/services/services_test_support.h"

namespace {

TEST(MaskIncrement, AdvancesAlongTheMask) {
    struct step {
        const char* mask;
        const char* code;
        const char* after;
    };
    const step steps[] = {
        {"AA99", "AB09", "AB10"},  // digits carry into the digit before
        {"AA99", "AZ99", "BA00"},  // and digits into letters
        {"A9", "Z9", "A0"},        // the first position wraps without end
        {"AAA", "   ", "  A"},     // a blank starts the series
        {"A99", "A 9", "A00"},     // a blank takes the carry as the first of its kind
        {"AA", "az", "ba"},        // lower case stays lower case
        {"A-9", "A-9", "B-0"},     // positions of neither kind are passed over
        {"A9", "99", ":0"},        // at a letter position any other character counts on towards 'z'
        {"A9", "z9", "a0"},        // and wraps there with a carry that is lost
        {"A9", "AB", "BB"},        // a letter at a digit position is passed over
        {"999", "12", "13"},       // a shorter code lies under the mask's last positions
        {"9999", "9", "0"},        // and a carry out of its first is lost
        {"99", "123", "124"},      // a longer code is counted only under the mask
        {"AA99", "  99", " A00"},  // a blank at a letter position takes the carry as 'A'
    };
    for (const step& s : steps) {
        std::string code = s.code;
        EXPECT_EQ(mask_increment(s.mask, "A9", code.data()), -1);
        EXPECT_EQ(code, s.after) << s.mask << " " << s.code;
    }
}

class StockAuditForm : public ServicesTest {};

TEST_F(StockAuditForm, ConvertedIsAskedOnceAndKept) {
    make_company("t");
    set_key("t", "STAUDITNT", "CONVERTED");
    const child_run run = in_child([] {
        open_company("t");
        note("first", st_audit_converted());
        syskey_set("STAUDITNT", "OLD");
        note("again", st_audit_converted());
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(child_value(run.out, "first"), "-1");
    EXPECT_EQ(child_value(run.out, "again"), "-1");

    set_key("t", "STAUDITNT", "converted");
    const child_run other = in_child([] {
        open_company("t");
        note("first", st_audit_converted());
    });
    EXPECT_EQ(child_value(other.out, "first"), "0");
}

}  // namespace
