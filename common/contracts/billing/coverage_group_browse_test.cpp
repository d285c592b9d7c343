// The coverage group browse, its search and the pick list of group codes
// on a temporary company with contract billing installed.
#include "common/contracts/billing/coverage_group_browse.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/contract_keys.h"
#include "records/services/services_test_support.h"

namespace {

std::string group_row(const char* contract, const char* code, const char* description, const char* currency) {
    std::string r(108, '\0');
    const std::string key = RBKey15_10(contract, code);
    std::memcpy(r.data(), key.data(), key.size());
    std::memcpy(r.data() + 26, description, std::strlen(description));
    std::memcpy(r.data() + 83, currency, std::strlen(currency));
    return r;
}

class CoverageGroupBrowseTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        put_rows("c1", "rb/rbcovgp.m",
                 {group_row("", "G1", "Shared one", "EUR"), group_row("", "G3", "Shared three", "USD"),
                  group_row("", "G4", "Shared blank", ""), group_row("K1", "G2", "Private two", "EUR"),
                  group_row("K1", "G5", "First five", "EUR"), group_row("K2", "G5", "Second five", "EUR")});
    }
};

// Shared only: no contract column, and a search for a private group still
// lands on the shared groups after it.
TEST_F(CoverageGroupBrowseTest, SharedOnlyNeverShowsPrivateGroups) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            char group[11] = "", contract[16] = "x";
            note("chosen", RBCoverageGroupBrowse(group, "", contract, "", 1, 0, 0) ? 1 : 0);
            note("group", group);
            note("contract", "[" + std::string(contract) + "]");
        },
        "F2\n=G2\nF9\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "1");
    EXPECT_EQ(child_value(run.out, "group"), "G3");
    EXPECT_EQ(child_value(run.out, "contract"), "[]");
    EXPECT_NE(run.transcript.find("Shared one"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Private two"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("First five"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("K1 "), std::string::npos) << run.transcript;
}

// A currency filter hides groups of other currencies and those without
// one; without shared only the contract column is there.
TEST_F(CoverageGroupBrowseTest, TheCurrencyFilterHidesOtherAndBlankCurrencies) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            char group[11] = "", contract[16] = "";
            note("chosen", RBCoverageGroupBrowse(group, "", contract, "EUR", 0, 0, 0) ? 1 : 0);
            note("pair", std::string(contract) + "/" + group);
        },
        "DOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "1");
    EXPECT_EQ(child_value(run.out, "pair"), "K1/G2");
    EXPECT_NE(run.transcript.find("Private two"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Shared three"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Shared blank"), std::string::npos) << run.transcript;
}

// Two private groups of one code show once, with the first description in
// key order; the work table is gone afterwards, also after F1.
TEST_F(CoverageGroupBrowseTest, ThePickListShowsEachCodeOnce) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            for (const char* name : {"picked", "left"}) {
                char group[11] = "G5";
                const long before = uniqueno();
                char table[40];
                std::snprintf(table, sizeof table, "rbv%05ld.t", before + 1);
                note(name, RBCoverageGroupPick(group) ? group : "-");
                note(std::string(name) + "_table", dbi_exists(buildpath("WORKDD", table).c_str()));
            }
        },
        "F9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "picked"), "G5");
    EXPECT_EQ(child_value(run.out, "picked_table"), "0");
    EXPECT_EQ(child_value(run.out, "left"), "-");
    EXPECT_EQ(child_value(run.out, "left_table"), "0");
    EXPECT_NE(run.transcript.find("First five"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("Second five"), std::string::npos) << run.transcript;
}

}  // namespace

namespace {

std::string link_row(const char* contract, const char* group, const char* owner) {
    std::string r(71, '\0');
    const std::string key = RBKey15_10(contract, group);
    std::memcpy(r.data(), key.data(), key.size());
    std::memcpy(r.data() + 26, owner, std::strlen(owner));
    return r;
}

// The contracts that take G5 on, from K2 on: K1 before it and the other
// group's contract are not listed; the group's description comes from
// the coverage contract of each link.
TEST_F(CoverageGroupBrowseTest, TheContractsOfAGroupFromAContractOn) {
    put_rows("c1", "rb/rbcontc.m",
             {link_row("K1", "G5", "K1"), link_row("K2", "G5", "K2"), link_row("K3", "G6", "")});
    const child_run run = in_process(
        [] {
            open_company("c1");
            char contract[16] = "K2";
            note("chosen", RBCoverageUseBrowse(contract, "G5", "G5", 1) ? 1 : 0);
            note("contract", contract);
            note("gotkey", gotkey);
        },
        "F8\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "1");
    EXPECT_EQ(child_value(run.out, "contract"), "K2");
    EXPECT_EQ(child_value(run.out, "gotkey"), "8");
    EXPECT_NE(run.transcript.find("Second five"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("First five"), std::string::npos) << run.transcript;
    EXPECT_EQ(run.transcript.find("K3"), std::string::npos) << run.transcript;
}

}  // namespace
