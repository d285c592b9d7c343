// The contents program of the non-stock archive as a clerk runs it
// (vestras ns_archive_maint under a script): non-stock copies added and
// confirmed, an addition left unconfirmed, products taken out, and the
// copy of a record with its side rows.
#include "stock/nonstock_archive/archive_contents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "stock/nonstock_archive/archive_test_support.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The references on file, as "code/stock key/date".
std::vector<std::string> references() {
    std::vector<std::string> out;
    const int h = dbi_open("st/stnsref.m", 0, 0, 0);
    stnsref_row r{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &r, sizeof r) >= 0)
        out.push_back(std::string(rtrim(std::string(r.archive, 20))) + "/" +
                      std::string(rtrim(field_text(r.stock_key, 22))) + "/" +
                      std::string(rtrim(field_text(r.archive_date, 8))));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

struct contents_company : stkcr_company {
    contents_company() {
        set_projects({"DA0551"});
        set_key("STNSTKFMT", "-###");
        put_product(*this, "AB", 5);
        put_archive(*this, "ARC0");
        put_archive(*this, "ARC1");
        put_reference(*this, "ARC0", "01AB");  // AB stands in an archive: its copies get numbers
    }
};

TEST(ArchiveContents, AnEmptyArchiveAddsCopiesThatConfirmingMakes) {
    contents_company co;
    // The addition opens at once; AB marked and added as 01AB-001, then
    // confirmed with F9.
    const stkcr_run r = co.run_entry("ns_archive_maint", {}, "=ARC1\nF9\nSPACE\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("01AB-001"), std::string::npos) << r.transcript;
    const auto copy = co.stock("01", "AB-001");
    ASSERT_TRUE(copy.has_value()) << r.transcript;
    EXPECT_EQ(copy->units, 0);
    EXPECT_EQ(co.stock("01", "AB")->units, 5);
    char page[32];
    std::snprintf(page, sizeof page, "%-22.22s001", "01AB-001");
    EXPECT_TRUE(co.has_row("st/sttech.m", page));
    EXPECT_EQ(references(), (std::vector<std::string>{"ARC0/01AB/", "ARC1/01AB-001/"}));
}

TEST(ArchiveContents, AnAdditionLeftWithoutConfirmingLeavesNothing) {
    contents_company co;
    const stkcr_run r = co.run_entry("ns_archive_maint", {}, "=ARC1\nF9\nSPACE\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(co.stock("01", "AB-001").has_value());
    EXPECT_EQ(references(), (std::vector<std::string>{"ARC0/01AB/"}));
}

TEST(ArchiveContents, TakingProductsOut) {
    contents_company co;
    put_product(co, "AB-001");
    put_reference(co, "ARC1", "01AB-001");
    put_reference(co, "ARC1", "01PLAIN");
    put_product(co, "PLAIN");
    // F5 on the copy (first row): the deletion asks, F5 confirms it; then
    // F5 on PLAIN, which only leaves the archive.
    const stkcr_run r = co.run_entry("ns_archive_maint", {}, "=ARC1\nF9\nF5\nF5\nF5\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(co.stock("01", "AB-001").has_value()) << r.transcript;
    EXPECT_TRUE(co.stock("01", "PLAIN").has_value());
    EXPECT_EQ(references(), (std::vector<std::string>{"ARC0/01AB/"})) << r.transcript;
}

TEST(ArchiveContents, ACopyReplacesTheSideRowsOfItsTarget) {
    contents_company co;
    put_product(co, "AB-002", 3);
    // The target has a page of its own of the same number, and a unit
    // conversion the source does not have.
    EXPECT_EQ(ns_stock_copy("01AB-002", "01AB", true), -1);
    const auto copy = co.stock("01", "AB-002");
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->units, 0);
    EXPECT_STREQ(copy->description, "Copy AB");
    // A copy onto itself and one of a source that is not there change
    // nothing.
    EXPECT_EQ(ns_stock_copy("01AB", "01AB", true), 0);
    EXPECT_EQ(co.stock("01", "AB")->units, 5);
    EXPECT_EQ(ns_stock_copy("01NEW", "01MISSING", false), 0);
    EXPECT_FALSE(co.stock("01", "NEW").has_value());
}

}  // namespace
