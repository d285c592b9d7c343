// The split of a requisition on the temporary company: the marked lines
// move to a new requisition with their coding and extension columns, the
// old one keeps the rest renumbered, and a split that fails half way keeps
// the old requisition whole and leaves no new one.
#include "purchasing/requisition_split/requisition_split.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/purchasing.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/po_line_coding.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

std::string key(const char* req, int n) {
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s%04d", req, n);
    return k;
}

// The requisition with five stock lines: line n costs 10 x n, carries the
// VAT account "V<n>" in its extension columns and is coded to account
// "A<n>"; the counter stands at its number. Each test takes its own
// number, as the extension rows of an earlier test's lines stay.
void put_requisition(const char* number) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
    clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
    poreq_row h{};
    h.current_status = '1';
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", number);
    field_set(h.supplier_code, "SUP1");
    h.currency_rate = 1;
    h.total_cost = 150;
    h.buyer_ok = 12345;
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    const dbi_handle lines(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 1, 0, 1));
    for (int n = 1; n <= 5; ++n) {
        poreqd_row r{};
        poreqd_x x{};
        std::snprintf(r.requisition_number, 11, "%-10.10s", number);
        std::snprintf(r.line_number, sizeof r.line_number, "%04d", n);
        r.line_type[0] = 'P';
        field_set(r.description, ("Line " + std::to_string(n)).c_str());
        r.total_cost = 10.0 * n;
        field_set(x.vat_account, ("V" + std::to_string(n)).c_str());
        FXMarkColumns(POREQD_FILE, -1);
        ASSERT_TRUE(FileWritex(POREQD_FILE, 1, lines.get(), &r, &x, 0, sizeof r, sizeof x)) << dbi_errmsg();
        ponlcode_row c{};
        ponl_key('R', key(number, n).c_str(), 0, c.coding_key);
        field_set(c.account, ("A" + std::to_string(n)).c_str());
        put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), c);
    }
    set_key("POLASTREQ", number);
    set_key("POREQFMT", "R###");
}

poreq_row header_of(const char* number, bool* found = nullptr) {
    poreq_row h{};
    const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
    char k[16];
    std::snprintf(k, sizeof k, "%-10.10s", number);
    const bool there = dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &h, sizeof h) >= 0;
    if (found) *found = there;
    return h;
}

// The lines of the requisition as "number:description:vat account:coded account".
std::vector<std::string> lines_of(const char* number) {
    std::vector<std::string> out;
    const dbi_handle t(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    for (int n = 1; n <= 9; ++n) {
        poreqd_row r{};
        poreqd_x x{};
        char k[16];
        std::snprintf(k, sizeof k, "%s", key(number, n).c_str());
        if (dbi_read(t.get(), DBI_EQUAL, k, 1, 0, nullptr, 0) < 0) break;
        FXMarkColumns(POREQD_FILE, -1);
        FileReadx(POREQD_FILE, 1, t.get(), 'D', 1, k, 0, &r, &x, 0, sizeof r, sizeof x);
        if (errcode < 0) break;
        ponlcode_row c{};
        char ck[40] = {};
        ponl_key('R', k, 0, ck);
        const dbi_handle codes(dbi_open(path_of(PONL_FILE, "ponlcode.m").c_str(), 0, 0, 0));
        const bool coded = dbi_read(codes.get(), DBI_EQUAL, ck, 1, 0, &c, sizeof c) >= 0;
        out.push_back(std::string(r.line_number, 4) + ":" + std::string(field_text(r.description)) + ":" +
                      std::string(field_text(x.vat_account)) + ":" +
                      (coded ? std::string(field_text(c.account)) : std::string("-")));
    }
    return out;
}

using keys15 = char[15];

// The VAT accounts of a line are extension columns of projects DA0361 and
// DA0370.
class RequisitionSplit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_projects({"DA0361", "DA0370"});
        see_projects();
    }
    static void TearDownTestSuite() {
        set_projects({});
        see_projects();
    }
};

TEST_F(RequisitionSplit, MarkedLinesMoveToANewRequisitionWithTheirColumnsAndCoding) {
    put_requisition("R200");
    const child_result r = in_process([] {
        poreq_row h = header_of("R200");
        keys15 keys[3] = {};
        // Out of order and with a blank slot, as the split list holds them.
        std::snprintf(keys[0], 15, "%s", key("R200", 4).c_str());
        std::snprintf(keys[2], 15, "%s", key("R200", 2).c_str());
        EXPECT_EQ(poreq_split(h, keys, 3), 1);
        EXPECT_EQ(std::string(rtrim(field_text(h.split_requisition))), "R201");
        EXPECT_DOUBLE_EQ(h.total_cost, 90) << "the old requisition is worth the lines it keeps";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    bool found = false;
    const poreq_row fresh = header_of("R201", &found);
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(fresh.total_cost, 60);
    EXPECT_EQ(fresh.buyer_ok, 0) << "the approval dates of the new requisition are cleared";
    EXPECT_EQ(std::string(field_text(fresh.supplier_code)), "SUP1");
    EXPECT_EQ(lines_of("R201"), (std::vector<std::string>{"0001:Line 2:V2:A2", "0002:Line 4:V4:A4"}));
    EXPECT_EQ(lines_of("R200"),
              (std::vector<std::string>{"0001:Line 1:V1:A1", "0002:Line 3:V3:A3", "0003:Line 5:V5:A5"}));
}

TEST_F(RequisitionSplit, AFailureHalfWayKeepsTheOldRequisitionWholeAndMakesNoNewOne) {
    put_requisition("R300");
    const child_result r = in_process([] {
        poreq_row h = header_of("R300");
        keys15 keys[2] = {};
        // Line 0002 is copied before the missing line 0009 stops the split.
        std::snprintf(keys[0], 15, "%s", key("R300", 2).c_str());
        std::snprintf(keys[1], 15, "%s", key("R300", 9).c_str());
        EXPECT_EQ(poreq_split(h, keys, 2), 0);
        EXPECT_EQ(std::string(rtrim(field_text(h.split_requisition))), "");
        EXPECT_DOUBLE_EQ(h.total_cost, 150);
    }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    bool found = true;
    header_of("R301", &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(lines_of("R301").empty());
    EXPECT_EQ(lines_of("R300"), (std::vector<std::string>{"0001:Line 1:V1:A1", "0002:Line 2:V2:A2", "0003:Line 3:V3:A3",
                                                          "0004:Line 4:V4:A4", "0005:Line 5:V5:A5"}));
}

}  // namespace
