#include "records/services/address_postcode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/services/services_test_support.h"

namespace {

// A record of either layout with line 4 and the postcode at both places.
std::vector<char> address(const std::string& line4, const std::string& postcode) {
    // Long enough for the customer postcode at 769 and its 11 bytes, so one buffer serves both
    // layouts. The zero fill ends each text.
    std::vector<char> record(1302, '\0');
    std::snprintf(record.data() + ADDR_LINE4, ADDR_LINE_SIZE, "%s", line4.c_str());
    std::snprintf(record.data() + ADDR_POSTCODE_CUSTOMER, 11, "%s", postcode.c_str());
    std::snprintf(record.data() + ADDR_POSTCODE_SUPPLIER, 11, "%s", postcode.c_str());
    return record;
}

// The lengths are chosen by the room they leave: after 20 characters a customer postcode has 11
// places, after 31 it has none, and after 28 and a blank only three are left of the 32.
const std::string line20 = "Riverside Industrial";  // 20 characters
const std::string line31(31, 'x');
const std::string line28(28, 'y');

class AddressPostcode : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
    // Line 4 after the call, with POSTCODE set to mode (null: missing).
    std::string line4_after(const char* mode, const char* module, const std::string& line4,
                            const std::string& postcode) {
        set_key("c1", "POSTCODE", mode);
        const child_run run = in_process([=] {
            open_company("c1");
            std::vector<char> record = address(line4, postcode);
            // Cleared first, so that an empty key after the call shows that no row was read into
            // syrec.
            std::memset(&syrec, 0, sizeof syrec);
            addr_postcode_fmt(record.data(), module);
            // The brackets make the padding blanks at the end part of the compared text.
            note("line", "[" + std::string(record.data() + ADDR_LINE4) + "]");
            // POSTCODE is exactly 8 characters long, so the read is limited to 8 and does not rely
            // on a NUL.
            note("syrec", std::string(syrec.key, strnlen(syrec.key, 8)));
        });
        syrec_key_ = child_value(run.out, "syrec");
        return child_value(run.out, "line");
    }
    std::string syrec_key_;
};

TEST_F(AddressPostcode, TheModesOfThePostcodeKey) {
    // A rewritten line is 32 characters long, for example 5 + 1 + 18 + 8 for "Leeds" under
    // COMBINE, which also shows that only the first letter of the key counts. The CB case stops at
    // 30. Cases that change nothing keep their line without padding.
    struct {
        const char* mode;
        const char* module;
        std::string line4;
        std::string expected;
    } cases[] = {
        {"C", "OP", line20, line20 + " " + "   " + "AB12 3CD"},
        {"C", "PO", line20, line20 + " " + "   " + "AB12 3CD"},
        {"C", "CB", line20, line20 + " " + " AB12 3CD"},  // two characters less room
        {"C", "OP", line31, line31},
        {"C", "OP", "", "AB12 3CD" + std::string(24, ' ')},
        {"L", "OP", "", "AB12 3CD" + std::string(24, ' ')},
        {"O", "OP", line20, "AB12 3CD" + std::string(24, ' ')},
        {"L", "OP", "Leeds  ", "Leeds AB12 3CD" + std::string(18, ' ')},
        {"L", "PO", line28, line28 + " AB1"},  // cut after 32 characters
        {"COMBINE", "OP", "Leeds", "Leeds " + std::string(18, ' ') + "AB12 3CD"},
        {"X", "OP", "Leeds", "Leeds"},
        {"", "OP", "Leeds", "Leeds"},
        {"C", "MR", "Leeds", "Leeds"},
    };
    for (const auto& c : cases) {
        const std::string got = line4_after(c.mode, c.module, c.line4, "AB12 3CD");
        EXPECT_EQ(got, "[" + c.expected + "]") << c.mode << " " << c.module << " [" << c.line4 << "]";
    }
}

TEST_F(AddressPostcode, AMissingKeyChangesNothing) {
    EXPECT_EQ(line4_after(nullptr, "OP", "Leeds", "LS1 1AA"), "[Leeds]");
}

TEST_F(AddressPostcode, AnOtherModuleReadsNothing) {
    EXPECT_EQ(line4_after("C", "MR", "Leeds", "LS1 1AA"), "[Leeds]");
    EXPECT_EQ(syrec_key_, "");
    // The counterpart to the call above: the same key with an 'O' module does leave POSTCODE in
    // syrec, so the empty key came from the module letter.
    line4_after("C", "OP", "Leeds", "LS1 1AA");
    EXPECT_EQ(syrec_key_, "POSTCODE");
}

TEST_F(AddressPostcode, AppendingALine) {
    char line[ADDR_LINE_SIZE] = "Leeds   ";
    addr_line_append(line, "LS1 1AA   ");
    // The blanks at the end of both texts are dropped before joining: 5 + 1 + 7 characters, then
    // 19 blanks up to 32.
    EXPECT_EQ(std::string(line), "Leeds LS1 1AA" + std::string(19, ' '));
}

}  // namespace
