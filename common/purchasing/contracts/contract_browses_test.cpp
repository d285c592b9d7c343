// The contract browses' row selection and SQL filter on both back ends: a
// buyer id holding a quote selects exactly its contracts.
#include "common/purchasing/contracts/contract_browses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/forms.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"

namespace {

using namespace contract_test;

void put(const char* number, char kind, const char* buyer, const char* supplier = "SUP1") {
    contract_header h{};
    contract_header_terms t{};
    contract_terms_init(t);
    std::snprintf(h.schedule, sizeof h.schedule, "%-10.10s", number);
    h.kind = kind;
    h.suspended = 'N';
    field_set(h.buyer, buyer);
    field_set(h.supplier_code, supplier);
    FXMarkColumns(POSCHED_FILE, POSCHDC_FILE);
    FileWritex(POSCHED_FILE, 0, -1, &h, &t, 0, sizeof h, sizeof t);
}

class ContractBrowse : public BackendCompanyTest {};

TEST_P(ContractBrowse, BuyerWithAQuoteSelectsExactlyItsContracts) {
    common_test::set_projects({"DA0534"}, company());
    common_test::see_projects();
    common_test::clear_table(path_of(POSCHED_FILE, "posched.m").c_str());
    common_test::clear_table(path_of(POSCHDC_FILE, "poschdc.m").c_str());
    put("K1", 'A', "O'NEIL");
    put("K2", 'A', "ONEIL");
    put("K3", 'A', "O'NEIL' OR");
    put("S1", 'C', "O'NEIL");
    posched_browse_contracts(true);
    posched_browse_buyer("O'NEIL");
    const int h = FileOpen(POSCHED_FILE, 3);
    bool filtered = false;
    if (DBIsTablefd(h)) {
        EXPECT_EQ(posched_browse_sql_filter(true), "kind = 'A' and buyer = 'O''NEIL'");
        ASSERT_EQ(DBFilter(h, posched_browse_sql_filter(true).c_str()), 0) << dbi_errmsg();
        filtered = true;
    }
    std::set<std::string> seen;
    char key[RECORD_KEY_MAX + 1] = {};
    contract_header row{};
    for (int s = ARead(h, DBI_FIRST, key, 1, 0, &row, sizeof row); s >= 0;
         s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        if (posched_browse_row_shown(reinterpret_cast<const char*>(&row)))
            seen.insert(std::string(rtrim(field_text(row.schedule))));
    if (filtered) dbi_clrfltr(h);
    EXPECT_EQ(seen, (std::set<std::string>{"K1"}));

    posched_browse_buyer(nullptr);
    posched_browse_contracts(false);
    EXPECT_EQ(posched_browse_sql_filter(true), "kind != 'A'");
    EXPECT_EQ(posched_browse_sql_filter(false), "type != 'A'");
    EXPECT_TRUE(posched_browse_row_shown(reinterpret_cast<const char*>(&row)) == (row.kind != 'A'));
}

// The contract header browse of order entry shows the supplier's open
// contracts only: never a complete one, a schedule, or another supplier's.
TEST_P(ContractBrowse, TheHeaderBrowseShowsTheSuppliersOpenContracts) {
    common_test::set_projects({"DA0534"}, company());
    common_test::see_projects();
    common_test::clear_table(path_of(POSCHED_FILE, "posched.m").c_str());
    common_test::clear_table(path_of(POSCHDC_FILE, "poschdc.m").c_str());
    put("K1", 'A', "CLERK");
    put("K2", 'A', "CLERK");
    put("K3", 'A', "CLERK", "SUP2");
    put("S1", 'C', "CLERK");
    {
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K2", 0, h, t), 0);
        t.complete[0] = 'Y';
        ASSERT_GE(contract_header_rewrite(3, h, t), 0);
    }
    char number[11] = "";
    std::string t = screen_scripted("F9\n", [&] { EXPECT_EQ(contract_header_browse(number, "SUP1", ""), 1); });
    EXPECT_STREQ(number, "K1") << t;
    for (const char* hidden : {"K2", "K3", "S1"}) EXPECT_FALSE(t.find(hidden) != std::string::npos) << hidden << "\n" << t;
    // Without a supplier every supplier's open contracts; F4 shows the
    // highlighted one in the contract enquiry and the browse goes on.
    number[0] = '\0';
    t = screen_scripted("DOWN\nF4\nF1\nF9\n", [&] { EXPECT_EQ(contract_header_browse(number, "", ""), 1); });
    EXPECT_STREQ(number, "K3") << t;
    EXPECT_TRUE(t.find("F4 Enquiry") != std::string::npos) << t;
    const size_t enquiry = t.find("FORM contract_header");
    ASSERT_NE(enquiry, std::string::npos) << t;
    EXPECT_NE(t.find("schedule = \"K3\"", enquiry), std::string::npos) << t;
}

// The enquiry of a browse's F4 stands alone on the screen, its caller's
// forms back when it ends; F4 on a browse with no row under the cursor
// (every contract filtered out, a schedule read last) enquires on nothing.
TEST_P(ContractBrowse, TheEnquiryOfF4HasTheScreenToItselfAndNeedsARow) {
    common_test::set_projects({"DA0534"}, company());
    common_test::see_projects();
    common_test::clear_table(path_of(POSCHED_FILE, "posched.m").c_str());
    common_test::clear_table(path_of(POSCHDC_FILE, "poschdc.m").c_str());
    put("K1", 'A', "CLERK");
    put("S1", 'C', "CLERK");
    char number[11] = "";
    // The caller: the supplier page of contract entry with a value of its own.
    const auto caller = [] {
        setapp("pq", "schedule_entry", 10);
        openform("sched_supplier");
        putfield("sched_supplier", "supplier_alpha", "CALLER1");
    };
    std::string t = screen_scripted("F4\nF1\nF1\n", [&] {
        caller();
        EXPECT_EQ(contract_header_browse(number, "", ""), 0);
        EXPECT_NE(find_open_form("sched_supplier"), nullptr);
    });
    const size_t enquiry = t.find("FORM contract_main");
    ASSERT_NE(enquiry, std::string::npos) << t;
    const size_t end = t.find("BROWSE", enquiry);
    EXPECT_EQ(t.substr(enquiry, end == std::string::npos ? std::string::npos : end - enquiry).find("CALLER1"),
              std::string::npos)
        << t;
    // Only a schedule and a complete contract: the browse is empty.
    {
        contract_header h{};
        contract_header_terms terms{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, terms), 0);
        terms.complete[0] = 'Y';
        ASSERT_GE(contract_header_rewrite(3, h, terms), 0);
    }
    t = screen_scripted("F4\nF1\n", [&] { EXPECT_EQ(contract_header_browse(number, "", ""), 0); });
    EXPECT_EQ(t.find("FORM contract_main"), std::string::npos) << t;
    EXPECT_EQ(t.find("not_contract"), std::string::npos) << t;
}

// A cross reference is chosen from the contracts (in contract mode, the
// schedule left out) or from the purchase orders, which purchase order
// entry provides: without it the clerk is told there is no list.
TEST_P(ContractBrowse, ACrossReferenceComesFromTheContractsOrTheOrders) {
    common_test::set_projects({"DA0534"}, company());
    common_test::see_projects();
    common_test::clear_table(path_of(POSCHED_FILE, "posched.m").c_str());
    common_test::clear_table(path_of(POSCHDC_FILE, "poschdc.m").c_str());
    put("K1", 'A', "CLERK");
    put("S1", 'C', "CLERK");
    posched_browse_contracts(false);
    char code[11] = "OLD";
    std::string t = screen_scripted("DOWN\nF9\nF9\n", [&] { EXPECT_EQ(cross_reference_browse(code), 1); });
    EXPECT_STREQ(code, "K1") << t;
    EXPECT_EQ(t.find("S1"), std::string::npos) << t;
    contract_set_order_browse(nullptr);
    std::snprintf(code, sizeof code, "OLD");
    t = screen_scripted("F9\nENTER\n", [&] { EXPECT_EQ(cross_reference_browse(code), 0); });
    EXPECT_STREQ(code, "OLD");
    EXPECT_NE(t.find("POPUP no_browse"), std::string::npos) << t;
    contract_set_order_browse([](char* number) {
        std::snprintf(number, 11, "000777");
        return 9;
    });
    t = screen_scripted("F9\n", [&] { EXPECT_EQ(cross_reference_browse(code), 1); });
    EXPECT_STREQ(code, "000777") << t;
    contract_set_order_browse(nullptr);
}

BACKEND_TESTS(ContractBrowse);

}  // namespace
