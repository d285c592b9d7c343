// The subcontract copy of the stock pages: a page through the header and
// detail pair comes back as it went in, with the value kept beside it; a
// page whose detail is gone reads with empty detail fields and gets its
// detail again on the next rewrite.
#include "common/screens/testing/same_process.h"
#include "common/works/subcontract_audit/subcontract_audit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int PAGE = 2459;

// A page full of text, with the NULs that end the detail's text fields
// (every field of the detail ends one byte short of the next one).
std::string page_of(const char* key, char salt) {
    std::string page(PAGE, '\0');
    for (int i = 11; i < PAGE; ++i) page[i] = static_cast<char>('A' + (i * 3 + salt) % 26);
    std::memcpy(page.data(), key, std::strlen(key));
    const int ends[] = {2013, 2024, 2035, 2046, 2057, 2118, 2179, 2202, 2213, 2422, 2433, 2444, 2455, 2458};
    for (int i = 0; i < 10; ++i) page[1912 + 11 * i] = '\0';
    for (int i = 0; i < 6; ++i) page[2246 + 33 * i] = '\0';
    for (int e : ends) page[e] = '\0';
    return page;
}

std::string detail_row(const char* key) {
    const int h = dbi_open("sc/scauds.m", 0, 0, 0);
    if (h < 0) return "";
    std::string row(SC_AUDIT_DETAIL_ROW, '\0');
    char k[16] = {};
    std::snprintf(k, sizeof k, "%s", key);
    const int st = dbi_read(h, DBI_EQUAL, k, 1, 0, row.data(), SC_AUDIT_DETAIL_ROW);
    dbi_close(h, 0);
    return st >= 0 ? row : "";
}

class SubcontractAudit : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("sc/scaudh.m");
        clear_table("sc/scauds.m");
    }
};

TEST_F(SubcontractAudit, APageComesBackByteForByteWithItsValue) {
    const std::string a = page_of("A000010001", 1);
    const std::string b = page_of("A000010002", 2);
    const child_result r = in_process([&] {
        ASSERT_EQ(sc_audit_open(1, 1, 0), 0);
        EXPECT_TRUE(sc_audit_write(a.data(), "EXTRA-0001", 1, 0));
        EXPECT_TRUE(sc_audit_write(b.data(), nullptr, 1, 0));
        std::string back(PAGE, 'x');
        char extra[SC_AUDIT_EXTRA + 1] = "zzz";
        char key[16] = "A000010001";
        EXPECT_EQ(sc_audit_read(1, 'D', 1, key, 0, back.data(), extra), -1);
        EXPECT_TRUE(back == a);
        EXPECT_STREQ(extra, "EXTRA-0001");
        EXPECT_EQ(sc_audit_read(1, 'N', 1, key, 0, back.data(), extra), -1);
        EXPECT_TRUE(back == b);
        EXPECT_STREQ(extra, "");
        EXPECT_EQ(sc_audit_read(1, 'N', 1, key, 0, back.data(), extra), 0);
        EXPECT_TRUE(sc_audit_close(1));
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The detail row holds the page's tail at its own places.
    const std::string d = detail_row("A000010001");
    ASSERT_EQ(d.size(), static_cast<size_t>(SC_AUDIT_DETAIL_ROW));
    EXPECT_EQ(d.substr(12, 10), a.substr(1902, 10));
    EXPECT_EQ(d.substr(294, 8), a.substr(2184, 8));
    EXPECT_EQ(d.substr(566, 2), a.substr(2456, 2));
    EXPECT_EQ(d.substr(569, 10), "EXTRA-0001");
}

TEST_F(SubcontractAudit, AMissingDetailReadsEmptyAndIsWrittenAgainOnRewrite) {
    const std::string a = page_of("G000070001", 5);
    const child_result r = in_process([&] {
        ASSERT_EQ(sc_audit_open(1, 1, 0), 0);
        ASSERT_TRUE(sc_audit_write(a.data(), "KEPT", 1, 0));
        // The detail goes.
        char key[16] = "G000070001";
        const int d = dbi_open("sc/scauds.m", 1, 0, 1);
        ASSERT_GE(d, 0);
        char k[16] = "G000070001";
        ASSERT_GE(dbi_read(d, DBI_EQUAL, k, 1, 1, nullptr, 0), 0);
        ASSERT_GE(dbi_erase(d, 0), 0);
        dbi_close(d, 0);

        std::string back(PAGE, 'x');
        char extra[SC_AUDIT_EXTRA + 1] = "zzz";
        std::snprintf(key, sizeof key, "G000070001");
        ASSERT_EQ(sc_audit_read(1, 'D', 1, key, 1, back.data(), extra), -1);
        EXPECT_EQ(errcode, 0);
        EXPECT_TRUE(back.substr(0, 1902) == a.substr(0, 1902));
        EXPECT_EQ(back.substr(1902), std::string(PAGE - 1902, '\0'));
        EXPECT_STREQ(extra, "");
        // The rewrite puts the whole page back.
        EXPECT_TRUE(sc_audit_rewrite(a.data(), "AGAIN", 1));
        std::snprintf(key, sizeof key, "G000070001");
        ASSERT_EQ(sc_audit_read(1, 'D', 1, key, 0, back.data(), extra), -1);
        EXPECT_TRUE(back == a);
        EXPECT_STREQ(extra, "AGAIN");
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
}

}  // namespace
