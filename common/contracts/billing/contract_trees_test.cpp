// The coverage tree of contract entry under the scripted screen: keys
// that make no sense on a blank line ring the bell, and the charges of a
// shared group attached to the contract are neither deleted nor added
// from it.
#include <cstdio>
#include <string>

#include "common/contracts/billing/contract_test_rows.h"
#include "common/contracts/billing/contract_trees.h"
#include "common/contracts/billing/records.h"
#include "platform/base/globals.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/contract_keys.h"
#include "records/services/services_test_support.h"

namespace {

class ContractEntryTrees : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        put_rows("c1", "rb/rbconth.m", {row_of(433, "K1             ")});
    }
    // K1 takes the shared group G1 with its charge CH.
    void shared_group() {
        put_rows("c1", "rb/rbcontc.m", {row_of(71, RBKey15_10("K1", "G1"))});
        put_rows("c1", "rb/rbcovgp.m", {row_of(108, RBKey15_10("", "G1"))});
        std::string charge = row_of(310, RBKey15_10_10("", "G1", "CH"));
        put_text(charge, 36, "Monthly fee");
        charge[85] = 'D';
        put_rows("c1", "rb/rbcharg.m", {charge});
    }
    // Runs one tree action on K1 under script and notes the key it ended on.
        child_run one_action(const std::string& script) {
        return in_process(
            [] {
                open_company("c1");
                const app_context_scope app("rb", "system", 0);
                rb_maint_context c;
                RBClearMaintContext(&c);
                std::snprintf(c.contract, sizeof c.contract, "K1");
                openform("explode_contract_cgs");
                explosion_tree tree;
                RBExplodeContractCoverage("explode_contract_cgs", &c, &tree, 'I');
                RBContractTreeAction("enter_contract_head", &c, &tree);
                note("key", gotkey);
                note("charges", RBCountCharges('A', "", "G1"));
            },
            script);
    }

};

TEST_F(ContractEntryTrees, DeleteAndSelectOnABlankLineRingTheBell) {
    const child_run run = one_action("F5\nF9\nF1\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "BELL"), 2) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "1");
}

TEST_F(ContractEntryTrees, ASharedGroupsChargesAreKeptFromTheContract) {
    shared_group();
    const child_run deleting = one_action("DOWN\nF5\nENTER\n");
    ASSERT_EQ(deleting.status, 0) << deleting.out << deleting.transcript;
    EXPECT_NE(deleting.transcript.find("POPUP cannot_delete_charge"), std::string::npos) << deleting.transcript;
    EXPECT_EQ(child_value(deleting.out, "charges"), "1");
    const child_run adding = one_action("DOWN\nF4\nENTER\n");
    ASSERT_EQ(adding.status, 0) << adding.out << adding.transcript;
    EXPECT_NE(adding.transcript.find("POPUP cannot_add_charge"), std::string::npos) << adding.transcript;
    EXPECT_EQ(child_value(adding.out, "charges"), "1");
}

}  // namespace
