// The archive codes of the non-stock archive: the non-stock codes derived
// from the suffix format, the creation program run as a clerk runs it
// (vestras ns_archive_create under a script), and the link of a new
// non-stock product to a code.
#include "stock/nonstock_archive/nonstock_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "stock/nonstock_archive/archive_test_support.h"
#include "tables/stock_nonstock_archive.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The archive codes on file, in code order.
std::vector<std::string> archives() {
    std::vector<std::string> out;
    const int h = dbi_open("st/stnsarch.m", 0, 0, 0);
    stnsarch_row a{};
    while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &a, sizeof a) >= 0)
        out.push_back(std::string(rtrim(field_text(a.archive, 20))) + "/" +
                      std::string(rtrim(field_text(a.description, 20))));
    if (h >= 0) dbi_close(h, 0);
    return out;
}

struct code_case {
    const char* name;
    std::vector<const char*> referenced;  // stock keys under ARC1
    const char* code;
    const char* expected;
    int result;
};

TEST(NonStockCodes, TheNextCodeOfAProduct) {
    const code_case cases[] = {
        {"a referenced product gets the first number", {"01AB"}, "01AB", "01AB-001", 4},
        {"the highest number in use goes on", {"01AB", "01AB-003", "01AB-007"}, "01AB", "01AB-008", 4},
        {"a numbered code is renumbered", {"01AB", "01AB-007"}, "01AB-003", "01AB-008", 2},
        {"a product no reference names keeps its code", {"01AB"}, "01XY", "01XY", 1},
        {"a long base is cut to fit", {"01ABCDEFGHIJKLMNOPQRST"}, "01ABCDEFGHIJKLMNOPQRST",
         "01ABCDEFGHIJKLMNOP-001", 4},
        {"every number taken keeps the code", {"01AB", "01AB-999"}, "01AB", "01AB", 4},
        {"a longer base that begins with it does not count", {"01AB", "01AB!-005"}, "01AB", "01AB-001", 4},
    };
    for (const code_case& c : cases) {
        stkcr_company co;
        co.set_key("STNSTKFMT", "-###");
        for (const char* key : c.referenced) put_reference(co, "ARC1", key);
        char code[23];
        std::snprintf(code, sizeof code, "%-22.22s", c.code);
        std::string base;
        int number = -1;
        EXPECT_EQ(ns_next_code(code, &base, &number), c.result) << c.name;
        EXPECT_EQ(std::string(rtrim(code)), c.expected) << c.name;
    }
}

TEST(NonStockCodes, ParsingACode) {
    stkcr_company co;
    co.set_key("STNSTKFMT", "/##X");
    put_reference(co, "ARC1", "01LAMP");
    std::string base;
    int number = -1;
    EXPECT_EQ(ns_code_parse("01LAMP/42X", &base, &number), 2);
    EXPECT_EQ(base, "01LAMP");
    EXPECT_EQ(number, 42);
    EXPECT_EQ(ns_code_parse("01LAMP/4AX", &base, &number), 1);
    EXPECT_EQ(base, "01LAMP/4AX");
    EXPECT_EQ(number, 0);
    EXPECT_EQ(ns_code_parse("01LAMP", &base, &number), 3);
}

TEST(ArchiveCodeProgram, CodesAreMadeDescribedAndDeletedOnlyWhenUnused) {
    stkcr_company co;
    co.set_projects({"DA0551"});
    {
        // ARC1 made with its description; ARC2 left with F1 on its details.
        const stkcr_run r = co.run_entry("ns_archive_create", {},
                                         "=ARC1\nF9\n=Winter stock\nF9\n=ARC2\nF9\nF1\nF1\n");
        EXPECT_RAN(r);
        EXPECT_EQ(archives(), (std::vector<std::string>{"ARC1/Winter stock"})) << r.transcript;
    }
    put_archive(co, "ARC3");
    put_reference(co, "ARC1", "01LAMP");
    {
        // A blank code steps through ARC1 and ARC3, then past the end; F5
        // on ARC1 is refused while a product stands under it; ARC3 goes.
        const stkcr_run r = co.run_entry(
            "ns_archive_create", {},
            "=\nF9\nF5\nENTER\nF1\n=\nF9\nF5\nF9\n=\nF9\nENTER\n=\nF9\nF1\nF1\n");
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find("still_in_use"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("end_of_file"), std::string::npos) << r.transcript;
        EXPECT_EQ(archives(), (std::vector<std::string>{"ARC1/Winter stock"})) << r.transcript;
    }
    co.set_projects({});
    const stkcr_run r = co.run_entry("ns_archive_create", {}, "ENTER\n");
    EXPECT_NE(r.transcript.find("not_installed"), std::string::npos) << r.transcript;
    // Refused as its sibling programs are: no entry form behind the message.
    EXPECT_EQ(r.transcript.find("FORM main"), std::string::npos) << r.transcript;
}

TEST(ArchiveLink, ANewNonStockProductIsPutUnderTheCodeChosen) {
    stkcr_company co;
    co.set_projects({"DA0551"});
    // Without any archive code there is nothing to link to.
    stkcr_run r = co.child([] { EXPECT_EQ(st_ns_link_key("01NEW", ""), 0); }, "ENTER\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("no_repository_data"), std::string::npos) << r.transcript;
    put_archive(co, "ARC1");
    // A blank code and an unknown one are refused, then ARC1 is taken.
    r = co.child([] { EXPECT_EQ(st_ns_link_key("01NEW", ""), -1); },
                 "=\nF9\nENTER\n=NOPE\nF9\nENTER\n=ARC1\nF9\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("blank_archive"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("no_new_records"), std::string::npos) << r.transcript;
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%-22.22s", "ARC1", "01NEW");
    EXPECT_TRUE(co.has_row("st/stnsref.m", key));
    EXPECT_EQ(st_ns_archived_key("01NEW"), -1);
    EXPECT_EQ(st_ns_archived_key("01OLD"), 0);
}

TEST(ArchiveLink, StockRecordMaintenanceShowsWhetherAProductStandsInTheArchive) {
    stkcr_company co;
    co.set_projects({"DA0551"});
    co.add_stock("01", "AB");
    co.add_stock("01", "CD");
    put_archive(co, "ARC1");
    put_reference(co, "ARC1", "01AB");
    const stkcr_run r = co.run({"ALL", "ENQ"}, "=01\nTAB\n=AB\nF9\nF1\n=01\nTAB\n=CD\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    const size_t ab = r.transcript.find("in_archive = ");
    ASSERT_NE(ab, std::string::npos) << r.transcript;
    const size_t cd = r.transcript.find("in_archive = ", r.transcript.find("\"CD\""));
    ASSERT_NE(cd, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.substr(ab, 40), r.transcript.substr(cd, 40)) << r.transcript;
}

}  // namespace
