// The requisition rows of nlpocom.m with the vote ledger and in the
// purchase-ledger company, and the deletion of a requisition's lines,
// which takes its commitments back first, on a temporary company.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "purchasing/requisition_orders/requisition_orders.h"
#include "tables/nominal.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_orders.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Requisitions commit to nlpocom.m (no DA0269) at status 5 ("FINAL").
void requisition_keys() {
    for (const char* k : {"VL_INSTAL", "POPLMULTI", "PR_INSTAL"}) set_key(k, nullptr);
    set_key("POCOMMST", "FINAL");
    set_key("NL_INSTAL", "YES");
    set_key("NLFILESDD", "nl");
    set_key("POFILESDD", "po");
    set_key("VLFILESDD", "vl");
    for (const char* t : {"nl/nlpocom.m", "vl/nlpocom.m", "po/ponlcode.m", "po/ponlext.m", "po/poreqd.m",
                          "po/pohead.m"})
        clear_table(t);
}

// Requisition R00070 at status 5 with order 000700: a stock line coded
// 30/20 to two codes and a comment line.
poreq_row requisition() {
    poreq_row req{};
    req.current_status = '5';
    field_set(req.requisition_number, "R00070");
    field_set(req.purchase_order, "000700");
    field_set(req.pl_company, "t1");
    for (const auto& [number, type] : {std::pair{"0001", 'P'}, std::pair{"0002", 'C'}}) {
        poreqd_row l{};
        std::memcpy(l.requisition_number, "R00070    ", 10);
        field_set(l.line_number, number);
        l.line_type[0] = type;
        field_set(l.long_description, "Paper");
        put_row("po/poreqd.m", l);
    }
    int sequence = 0;
    for (const auto& [account, value] : {std::pair{"5000-100", 30.0}, std::pair{"5000-200", 20.0}}) {
        ponlcode_row row{};
        char key[40];
        std::snprintf(key, sizeof key, "R%-22.22s%06d", "R00070    0001", sequence++);
        field_set(row.coding_key, key);
        field_set(row.account, account);
        row.value = row.base_value = value;
        put_row("po/ponlcode.m", row);
    }
    pohead_row order{};
    field_set(order.order_no, "000700");
    field_set(order.committed, "Y");
    put_row("po/pohead.m", order);
    return req;
}

struct pocom {
    std::string key;
    double base;
};

std::vector<pocom> pocom_rows(const char* path) {
    std::vector<pocom> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    if (table.get() < 0) return out;
    nlpocom_row row{};
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        out.push_back({std::string(field_text(row.pocomkey)), row.basevalue});
    return out;
}

size_t count_rows(const char* path, int length) {
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    if (table.get() < 0) return 0;
    std::vector<char> row(static_cast<size_t>(length));
    size_t n = 0;
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, row.data(), length) >= 0; mode = DBI_NEXT)
        ++n;
    return n;
}

char order_flag() {
    const dbi_handle table(dbi_open("po/pohead.m", 0, 0, 0));
    pohead_row row{};
    if (table.get() < 0 || dbi_read(table.get(), DBI_FIRST, nullptr, 1, 0, &row, sizeof row) < 0) return '?';
    return row.committed[0];
}

// With the vote ledger the first posting of a coding row takes sequence 1
// in the nominal table and 2 in the vote ledger's; with POPLMULTI the rows
// go to the purchase-ledger company of the requisition.
TEST(RequisitionCommitments, NlpocomRowsOfTheVoteLedgerAndOfThePurchaseLedgerCompany) {
    requisition_keys();
    set_key("VL_INSTAL", "YES");
    const poreq_row req = requisition();
    EXPECT_EQ(in_process([&] {
                  poreq_row r = req;
                  EXPECT_EQ(ponlcom_req_post(r, 1, "CLERK"), 1);
              }).status,
              0);
    const auto nominal = pocom_rows("nl/nlpocom.m");
    const auto vote = pocom_rows("vl/nlpocom.m");
    ASSERT_EQ(nominal.size(), 2u);
    ASSERT_EQ(vote.size(), 2u);
    EXPECT_EQ(nominal[0].key, "5000-100        R00070    0001     1");
    EXPECT_EQ(vote[0].key.substr(16), "R00070    0001     2");

    requisition_keys();
    set_key("POPLMULTI", "YES");
    static const bool second = [] {
        EXPECT_EQ(db_company_create("t2", "Second company"), 0) << dbi_errmsg();
        db_company_open("t1");
        return true;
    }();
    (void)second;
    poreq_row in_t2 = requisition();
    field_set(in_t2.pl_company, "t2");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_req_post(in_t2, 1, "CLERK"), 1); }).status, 0);
    EXPECT_TRUE(pocom_rows("nl/nlpocom.m").empty());
    EXPECT_EQ(in_process([&] { EXPECT_EQ(pocom_rows("nl/nlpocom.m").size(), 2u); }, "", "t2").status, 0);
}

// Deleting the lines of a requisition past its commitment point posts its
// commitments negated, unmarks its order and takes the lines and their
// coding away, in one go; while nothing can unmark the order, nothing of
// it happens, and the clerk is told so with none of the deletion's writes
// held while he reads it.
TEST(RequisitionCommitments, DeletingTheLinesTakesTheCommitmentsBackFirst) {
    requisition_keys();
    const poreq_row req = requisition();
    EXPECT_EQ(in_process([&] {
                  poreq_row r = req;
                  EXPECT_EQ(ponlcom_req_post(r, 1, "CLERK"), 1);
              }).status,
              0);
    ASSERT_EQ(pocom_rows("nl/nlpocom.m").size(), 2u);

    const std::string check = (company->root() / "idle_check.txt").string();
    std::remove(check.c_str());
    std::optional<idle_check_scope> listed(std::in_place, check);
    const child_result refused = in_process(
        [&] {
            poreq_row r = req;
            EXPECT_LT(poreq_lines_delete_all(r), 0);
        },
        "ENTER\nENTER\n");
    listed.reset();
    EXPECT_EQ(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("order_flag_not_in_use"), std::string::npos) << refused.transcript;
    EXPECT_NE(refused.transcript.find("lines_delete_failed"), std::string::npos) << refused.transcript;
    EXPECT_EQ(slurp(check), "") << "the refusal was told with the deletion's writes held";
    EXPECT_EQ(pocom_rows("nl/nlpocom.m").size(), 2u);
    EXPECT_EQ(count_rows("po/poreqd.m", sizeof(poreqd_row)), 2u);
    EXPECT_EQ(count_rows("po/ponlcode.m", sizeof(ponlcode_row)), 2u);
    EXPECT_EQ(order_flag(), 'Y');

    EXPECT_EQ(in_process([&] {
                  poreq_set_po_flag(poreq_po_flag_set);
                  poreq_row r = req;
                  EXPECT_GE(poreq_lines_delete_all(r), 0);
              }).status,
              0);
    const auto rows = pocom_rows("nl/nlpocom.m");
    ASSERT_EQ(rows.size(), 4u);
    double sum = 0;
    for (const pocom& row : rows) sum += row.base;
    EXPECT_DOUBLE_EQ(sum, 0.0);
    EXPECT_EQ(count_rows("po/poreqd.m", sizeof(poreqd_row)), 0u);
    EXPECT_EQ(count_rows("po/ponlcode.m", sizeof(ponlcode_row)), 0u);
    EXPECT_EQ(order_flag(), 'N');
}

// With the history tables a requisition committed at status 4 under
// "NLCODE" loses its commitment rows with its lines.
TEST(RequisitionCommitments, DeletingTheLinesReversesHistoryCommitments) {
    requisition_keys();
    set_key("POCOMMST", "NLCODE");
    clear_table("nl/nlcohis.m");
    set_projects({"DA0269"});
    poreq_row req = requisition();
    req.current_status = '4';
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  poreq_row r = req;
                  EXPECT_EQ(ponlcom_req_commit('R', reinterpret_cast<char*>(&r), 0, "CLERK", false), 1);
              }).status,
              0);
    EXPECT_EQ(count_rows("nl/nlcohis.m", sizeof(nlcohis_row)), 2u);
    EXPECT_EQ(in_process([&] {
                  see_projects();
                  poreq_row r = req;
                  EXPECT_GE(poreq_lines_delete_all(r), 0);
              }).status,
              0);
    EXPECT_EQ(count_rows("nl/nlcohis.m", sizeof(nlcohis_row)), 0u);
    EXPECT_EQ(count_rows("po/poreqd.m", sizeof(poreqd_row)), 0u);
    EXPECT_TRUE(pocom_rows("nl/nlpocom.m").empty());
    EXPECT_EQ(order_flag(), 'Y');
    set_projects({});
}

}  // namespace
