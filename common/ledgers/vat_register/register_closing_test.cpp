// The closing check of VAT registers on a temporary company: dates on,
// before and after the closing date, codes longer than a register code,
// registers without a row, a table that cannot be read, and no handle
// kept between calls.
#include "common/ledgers/vat_register/register_closing.h"

#include <gtest/gtest.h>

#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/vat_register_closing.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

void closing(const char* code, const char* date) {
    cevregc_row r{};
    field_set(r.register_code, code);
    field_set(r.closing_date, date);
    put_row("ce/cevregc.m", r);
}

bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

TEST(VatRegisterClosing, DatesOnOrBeforeTheClosingDateAreRefused) {
    clear_table("ce/cevregc.m");
    closing("001", "31/03/09");
    closing("002", "");
    struct row {
        const char *code, *date;
        int result;
    } cases[] = {
        {"001", "31/03/09", -1}, {"001", "01/03/09", -1}, {"001", "01/04/09", 0}, {"001", "", 0},
        {"0012", "31/03/09", -1},  // looked up by its first three characters
        {"002", "01/01/01", 0},    // no closing date
        {"003", "01/01/01", 0},    // no row: an open register
        {"", "01/01/01", 0},
    };
    const child_result r = in_process([&] {
        for (const row& c : cases) EXPECT_EQ(vat_register_closed(c.code, c.date), c.result) << c.code << " " << c.date;
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP vat_reg_close (\"001\")")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
}

TEST(VatRegisterClosing, NoHandleStaysOpen) {
    clear_table("ce/cevregc.m");
    closing("001", "31/03/09");
    EXPECT_EQ(vat_register_closed("001", "01/04/09"), 0);
    EXPECT_EQ(vat_register_closed("009", "01/04/09"), 0);
    // Another process can have the table for itself alone only when no
    // handle of this one is open on it.
    bool ran = false;
    with_table_held("ce/cevregc.m", [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(VatRegisterClosing, ATableThatCannotBeReadRefusesTheDocument) {
    clear_table("ce/cevregc.m");
    closing("001", "31/03/09");
    with_table_held("ce/cevregc.m", [] {
        const child_result r = in_process([] { EXPECT_EQ(vat_register_closed("001", "01/04/09"), -1); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_TRUE(has(r.transcript, "POPUP vat_reg_read_error (\"001\"")) << r.transcript;
    });
}

}  // namespace
