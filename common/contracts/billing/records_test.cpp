// The contract-billing keys, record layer, usage checks, key stores and
// maintenance locks on a temporary company with contract billing
// installed.
#include "common/contracts/billing/records.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/contracts/billing/maint_context.h"
#include "common/contracts/billing/customer_details.h"
#include "common/contracts/billing/explosion_tree.h"
#include "common/contracts/billing/form_helpers.h"
#include "common/contracts/billing/maint_locks.h"
#include "common/contracts/billing/record_init.h"
#include "common/contracts/billing/usage_checks.h"
#include "common/contracts/billing/validators.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/contract_keys.h"
#include "common/contracts/billing/contract_test_rows.h"
#include "records/services/services_test_support.h"

namespace {


// Each test begins with company c1 made and its RB_INSTAL key set to YES, then puts its own rows
// in before opening the company. The base class is set up first, because make_company and set_key
// build on it. Work against the company runs inside a lambda whose results leave it as named
// notes; the expectations outside read those back from run.out as text, so numbers are compared as
// strings such as "3" or "-1".
class ContractBilling : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
    }
};

TEST(ContractKeys, BuildersKeepTheirWidths) {
    const std::string high3(3, HighChar());
    // Both members are std::string, so each key is copied out of its builder as the table is
    // filled. That matters because the same builder stands in more than one row, and a kept
    // pointer could show the text of a later call. The first row shows cutting and padding at
    // once: the 17 letters of the contract are cut to 15 and G12 is padded to 10, 25 places in
    // all. In the second row a sequence of -1 becomes 999999.
    struct {
        std::string got, want;
    } cases[] = {
        {RBKey15_10("ABCDEFGHIJKLMNOPQ", "G12"), "ABCDEFGHIJKLMNOG12       "},
        {RBKey10_10SeqNum("A", "B", -1, 5), "A         B         999999     5"},
        {RBKey15_10x3SeqNum("C", "G", "H", "P", 7, "7"), std::string(RBKey15_10x3Seq("C", "G", "H", "P", 7)) + "  7"},
        {RBKey15_10x3SeqNum("C", "G", "H", "P", 7, high3.c_str()),
         std::string(RBKey15_10x3Seq("C", "G", "H", "P", 7)) + high3},
        {RBKeyNumNum(12, 3), "        12         3"},
        {RBKey10Num("S", 42), "S             42"},
        {RBKeySeq("AB", 12), "AB000012"},
        {RBKeyNum10_15_10x3Seq("123", "K", "", "", "", 1),
         "       123" + std::string("K") + std::string(14 + 30, ' ') + "000001"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
    // A sequence too wide for its six places keeps the last six.
    EXPECT_EQ(std::string(RBKey10_10Seq10("", "", 12345678, "")).size(), 36u);
    // The contract takes 15 places and the three codes 10 each, so the sequence begins at 15 + 3 *
    // 10 = 45. Of 12345678 the places from there on hold 345678: the leading digits are lost, and
    // two sequences that differ only in those would give the same key.
    EXPECT_EQ(std::string(RBKey15_10x3Seq("", "", "", "", 12345678)).substr(45), "345678");
    // Twins keep their own buffers.
    const char* a = RBKey10_10("A", "1");
    // The second key is built while the first is still held as a bare pointer. If the two builders
    // shared a buffer, a would now read "B" and the first of the next two expectations would fail.
    const char* b = RBKey10_10B("B", "2");
    EXPECT_EQ(std::string(a).substr(0, 1), "A");
    EXPECT_EQ(std::string(b).substr(0, 1), "B");
}

// Extractors are told the file number and cut the code out of the place that file's key gives it.
// Two of the calls name a file whose key has no such part: a user of file 110 and an effective
// date of file 105. Each of those puts up a "File not defined" message, which is why the script
// holds two ENTER keys, and gives back an empty text or 0.
TEST_F(ContractBilling, ExtractorsReadTheirPlacesAndRefuseOtherFiles) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("user129", ExtractUser("CUST0001rest", 129));
            // The brackets make an empty answer visible: a note that was never made also reads
            // back as empty text, so without them a lost note would pass for a blank user.
            note("user110", std::string("[") + ExtractUser(RBKey15_10_10("K", "G", "C"), 110) + "]");
            note("pcdate", ExtractPriceCatDate("CAT1      261229", RB_PRICE_CAT_DATE_TEXT));
            // All seven codes differ, so an extractor that cut from a neighbouring place would
            // return a wrong code instead of passing by chance. The number 7 comes back as "
            // 7", right-aligned in five places.
            const std::string charge = RBKey15_8_10x5Num("K1", "U1", "G1", "CH", "S1", "E1", "C1", 7);
            note("charge", ExtractCharge(charge.c_str(), 126));
            note("actual", ExtractActualNumber(charge.c_str(), 126));
            note("comp", ExtractComponent(charge.c_str(), 126));
            note("nodate", ExtractEffectiveDate("x", 105));
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(child_value(run.out, "user129"), "CUST0001");
    EXPECT_EQ(child_value(run.out, "user110"), "[]");
    EXPECT_EQ(child_value(run.out, "pcdate"), "261229");
    // Codes come back at their full width with trailing blanks, so CH is ten characters long. The
    // other tests trim with rtrim before they join codes together for this reason.
    EXPECT_EQ(child_value(run.out, "charge"), "CH        ");
    EXPECT_EQ(child_value(run.out, "actual"), "    7");
    EXPECT_EQ(child_value(run.out, "comp"), "C1        ");
    EXPECT_EQ(child_value(run.out, "nodate"), "0");
    EXPECT_EQ(count_lines(run.transcript, "File not defined"), 2) << run.transcript;
}

TEST_F(ContractBilling, ReadersAndCounters) {
    std::vector<std::string> users;
    // Five users are more than the three at which mode 'M' stops, so 'M', 'N' and a full count
    // give three different answers: 3, 1 and 5. The user of K2 lies directly after the last one of
    // K1 in key order; a reader that missed its end condition would count 6.
    for (const char* u : {"U1", "U2", "U3", "U4", "U5"}) users.push_back(row_of(33, RBKey15_8("K1", u)));
    users.push_back(row_of(33, RBKey15_8("K2", "U1")));
    put_rows("c1", "rb/rbcontu.m", users);
    // The rows are given out of key order, with the blank component in second place. The walk from
    // S1 must still give [][C1][C2], the blank sorting before C1, and must stop at the row of S2.
    put_rows("c1", "rb/rbcoveq.m",
             {row_of(241, RBKey15_8_10x3("K1", "U1", "G1", "S1", "C2")),
              row_of(241, RBKey15_8_10x3("K1", "U1", "G1", "S1", "")),
              row_of(241, RBKey15_8_10x3("K1", "U1", "G1", "S1", "C1")),
              row_of(241, RBKey15_8_10x3("K1", "U1", "G1", "S2", "C1"))});
    put_rows("c1", "rb/rbincom.m",
             {row_of(415, RBKey10_10("S1", "C1")), row_of(415, RBKey10_10("S1", "C2")),
              row_of(415, RBKey10_10("S2", "C1"))});
    // The two bands of 261201 come before the one of 270101 in key order. A count with the date
    // 261201 therefore stops at the third row and gives 2, while a date of 0 sets no such end and
    // gives 3.
    put_rows("c1", "rb/rbprban.m",
             {row_of(79, RBKey15_10x3SeqNum("", "G1", "CH", "P1", 261201, "1")),
              row_of(79, RBKey15_10x3SeqNum("", "G1", "CH", "P1", 261201, "2")),
              row_of(79, RBKey15_10x3SeqNum("", "G1", "CH", "P1", 270101, "1"))});
    const child_run run = in_process([] {
        open_company("c1");
        note("M5", RBCountUsers('M', "K1"));
        note("N5", RBCountUsers('N', "K1"));
        note("all5", RBCountUsers('A', "K1"));
        note("M0", RBCountUsers('M', "K9"));
        note("N0", RBCountUsers('N', "K9"));
        char row[600];
        // This one flag serves every walk of the lambda. That works because each loop runs until
        // its reader returns 0, which leaves the flag at 1 for the next loop. A loop left early
        // would need the flag set back by hand, or the next walk would read on instead of
        // positioning itself.
        int first = 1;
        std::string order;
        while (RBNextCoveredEquip(1, "K1", "U1", "G1", "S1", row, &first))
            order += "[" + std::string(rtrim(ExtractComponent(row, 115))) + "]";
        note("equip", order);
        order.clear();
        // The blank system matches every row, so the walk crosses from S1 to S2 and gives all
        // three components in key order.
        while (RBNextComponent(1, "", row, &first))
            order += std::string(rtrim(ExtractSystem(row, 114))) + std::string(rtrim(ExtractComponent(row, 114))) + " ";
        note("components", order);
        // Called again after its end, the reader starts afresh.
        order.clear();
        while (RBNextComponent(1, "", row, &first)) order += "x";
        note("again", order);
        note("bands_dated", RBCountPriceBands('A', "", "G1", "CH", "P1", 261201));
        note("bands_any", RBCountPriceBands('A', "", "G1", "CH", "P1", 0));
        // The backward walk has to start behind the last user of K1 but before the row of K2, U1.
        // Starting at the end of the table would meet K2 first and end with nothing read.
        order.clear();
        while (RBPrevUser(2, "K1", row, &first)) order += std::string(rtrim(ExtractUser(row, 106)));
        note("prev_users", order);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "M5"), "3");
    EXPECT_EQ(child_value(run.out, "N5"), "1");
    EXPECT_EQ(child_value(run.out, "all5"), "5");
    EXPECT_EQ(child_value(run.out, "M0"), "0");
    EXPECT_EQ(child_value(run.out, "N0"), "0");
    EXPECT_EQ(child_value(run.out, "equip"), "[][C1][C2]");
    EXPECT_EQ(child_value(run.out, "components"), "S1C1 S1C2 S2C1 ");
    EXPECT_EQ(child_value(run.out, "again"), "xxx");
    EXPECT_EQ(child_value(run.out, "bands_dated"), "2");
    EXPECT_EQ(child_value(run.out, "bands_any"), "3");
    EXPECT_EQ(child_value(run.out, "prev_users"), "U5U4U3U2U1");
}

TEST_F(ContractBilling, ActualChargesLeaveOutReversedOnes) {
    // Builds a charge row for contract K1, group G1 and charge CH. The four bytes at 315 are the
    // mark the readers test: non-zero means reversed. They are copied with memcpy because 315 is
    // not a multiple of four, so the place cannot be written through an int pointer.
    auto charge = [](const char* user, const char* number, int reversed) {
        std::string r = row_of(369, RBKey15_8_10x5Num("K1", user, "G1", "CH", "", "", "", std::atof(number)));
        std::memcpy(r.data() + 315, &reversed, 4);
        return r;
    };
    // The user stands before the group in the charge key, so the charges of one group lie in
    // separate stretches, one for each user. These two rows are the authorised users by which a
    // walk with a blank user can get from one stretch to the next.
    put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K1", "U1")), row_of(33, RBKey15_8("K1", "U2"))});
    put_rows("c1", "rb/rbacchg.m", {charge("U1", "1", 45000), charge("U2", "1", 0), charge("U2", "2", 0)});
    const child_run run = in_process([] {
        open_company("c1");
        // The last two arguments are include_reversed and only_without_system. The one charge of
        // U1 carries 45000 at its mark, so the answer is no here and yes in the next call, where
        // reversed charges are included.
        note("u1", RBHasActualCharges("K1", "U1", "G1", "", "", "", "", 0, 0) ? 1 : 0);
        note("u1_rev", RBHasActualCharges("K1", "U1", "G1", "", "", "", "", 1, 0) ? 1 : 0);
        note("u2", RBHasActualCharges("K1", "U2", "G1", "", "", "", "", 0, 0) ? 1 : 0);
        // A group without a user walks every user of the contract.
        note("group", HowManyActualCharges('A', "K1", "", "G1", "", "", "", "", "", RB_ACTUAL_CHARGE, 1, 0));
        note("group_live", HowManyActualCharges('A', "K1", "", "G1", "", "", "", "", "", RB_ACTUAL_CHARGE, 0, 0));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "u1"), "0");
    EXPECT_EQ(child_value(run.out, "u1_rev"), "1");
    EXPECT_EQ(child_value(run.out, "u2"), "1");
    // The group has one charge of U1 and two of U2, 3 in all. Leaving out the reversed one of U1
    // gives the 2 expected for group_live.
    EXPECT_EQ(child_value(run.out, "group"), "3");
    EXPECT_EQ(child_value(run.out, "group_live"), "2");
}

TEST_F(ContractBilling, TemporaryChargeTableIsReadLikeTheChargesAndDroppedAtTheEnd) {
    const child_run run = in_child([] {
        open_company("c1");
        // The first use of the channel makes the table and takes its number from uniqueno. The
        // name is worked out below as one less than the next number, so nothing that draws a
        // number may come between this call and that one.
        const int handle = RBTempChargeChannel(1);
        note("open", handle >= 0 ? 1 : 0);
        // The table took the number before this one.
        const std::string name = "ca" + std::to_string(uniqueno() - 1) + ".t";
        note("name", name);
        // The table is looked up while the program still runs, to prove that the name worked out
        // is the right one. Without it, the later check that nothing is left would also pass for a
        // wrong name.
        note("exists", dbi_exists(buildpath("WORKDD", name).c_str()));
        // U2 is written before U1, yet the walk is expected to give U1U2: rows come back in key
        // order and not in the order they were written.
        for (const char* user : {"U2", "U1"}) {
            std::string r(RB_TEMP_CHARGE_ROW, '\0');
            // The row is all zero bytes apart from its key, which is copied to the front without a
            // terminator. The table's rows start like those of the charge file, so the same key
            // builder serves here and ExtractUser can be told file 126 further down.
            const std::string key = RBKey15_8_10x5Num("K1", user, "G1", "CH", "", "", "", 1);
            std::memcpy(r.data(), key.data(), key.size());
            note("write", AWrite(handle, r.data(), RB_TEMP_CHARGE_ROW, 0) >= 0 ? 1 : 0);
        }
        char row[600];
        int first = 1;
        std::string users;
        // With the temporary table the slot is the channel. The rows went in through channel 1 and
        // are read here through channel 2, which shows that both channels reach the same table.
        while (RBNextActualCharge(2, "K1", "", "", "", "", "", "", row, &first, RB_TEMP_CHARGES))
            users += std::string(rtrim(ExtractUser(row, 126)));
        note("users", users);
        // This reader does not take the temporary table: it puts up a message, answered by the
        // ENTER of the script, and returns 0. The transcript is checked for that message because 0
        // alone would look like an ordinary end of the rows.
        note("refused", SReadNextActualCharge(1, "K1", "", "", "", "", "", "", "", RB_TEMP_CHARGES, 1, 0, row, &first));
        RBTempChargeClear();
        users.clear();
        while (RBNextActualCharge(1, "K1", "", "", "", "", "", "", row, &first, RB_TEMP_CHARGES)) users += "x";
        note("cleared", "[" + users + "]");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "open"), "1");
    EXPECT_EQ(child_value(run.out, "users"), "U1U2");
    EXPECT_EQ(child_value(run.out, "refused"), "0");
    EXPECT_EQ(child_value(run.out, "cleared"), "[]");
    EXPECT_EQ(count_lines(run.transcript, "SReadNextActualCharge - won't handle RBCA"), 1) << run.transcript;
    // Nothing of the table is left in the work directory's store.
    const std::string name = child_value(run.out, "name");
    EXPECT_EQ(child_value(run.out, "exists"), "1");
    // The table goes when the program that made it ends, so only a second run can see whether it
    // is gone. The name is captured by value, having come out of the first run as a note.
    const child_run after = in_process([name] {
        open_company("c1");
        note("left", dbi_exists(buildpath("WORKDD", name).c_str()));
    });
    EXPECT_EQ(child_value(after.out, "left"), "0");
}

TEST_F(ContractBilling, CopyOntoAnExistingGroupAddsOnlyTheMissingRows) {
    // The source group lies under a blank contract and the target under K1, and both exist
    // beforehand. The description starts at 26, behind the 25 places of the key. Since the texts
    // differ, the description read at the end tells which of the two rows survived.
    std::string source = row_of(108, RBKey15_10("", "SRC"));
    std::memcpy(source.data() + 26, "Source", 6);
    std::string target = row_of(108, RBKey15_10("K1", "DST"));
    std::memcpy(target.data() + 26, "Target", 6);
    put_rows("c1", "rb/rbcovgp.m", {source, target});
    // Charge CH1 exists on both sides, and the byte at 100 tells them apart: 'K' in the target's
    // own row and 'S' in the source's. If the copy wrote over rows already there, the test would
    // find 'S'.
    std::string kept = row_of(310, RBKey15_10_10("K1", "DST", "CH1"));
    kept[100] = 'K';
    std::string copied = row_of(310, RBKey15_10_10("", "SRC", "CH1"));
    copied[100] = 'S';
    // CH1 collides with a row of the target and CH2 does not. The target should end with 2
    // charges, one kept and one added.
    put_rows("c1", "rb/rbcharg.m", {copied, row_of(310, RBKey15_10_10("", "SRC", "CH2")), kept});
    put_rows("c1", "rb/rbact.m", {row_of(106, RBKey15_10_20("", "SRC", "A1"))});
    // The price category and its band hang below CH2, the charge that has to be added, so their
    // counts of 1 show that the copy goes down through the levels as well as across the charges.
    put_rows("c1", "rb/rbprcat.m", {row_of(125, RBKey15_10x3Seq("", "SRC", "CH2", "P1", 261201))});
    put_rows("c1", "rb/rbprban.m", {row_of(79, RBKey15_10x3SeqNum("", "SRC", "CH2", "P1", 261201, "1"))});
    put_rows("c1", "rb/rballpc.m", {row_of(77, RBKey15_10_10("", "SRC", "P1"))});
    const child_run run = in_process([] {
        open_company("c1");
        // The answer is true although the group row and CH1 were there already: a duplicate does
        // not count as a failed write. The call after it names a source group that is not on file
        // and must give false.
        note("copied", RBCopyCoverageGroup("", "SRC", "K1", "DST") ? 1 : 0);
        note("missing", RBCopyCoverageGroup("", "NONE", "K1", "X") ? 1 : 0);
        note("charges", RBCountCharges('A', "K1", "DST"));
        note("acts", RBCountActivities('A', "K1", "DST"));
        // The blank charge and price category match every row of the group, so this counts all the
        // categories copied. The count of bands below adds a date of 0, which lifts the limit on
        // the date too.
        note("cats", RBCountPriceCats('A', "K1", "DST", "", ""));
        note("bands", RBCountPriceBands('A', "K1", "DST", "", "", 0));
        note("allowed", RBCountAllowedPriceCats('A', "K1", "DST"));
        char row[600];
        int first = 1;
        // CH1 comes first in key order, so the first read gives the row both sides had, and its
        // byte at 100 can be compared with the mark set above.
        RBNextCharge(1, "K1", "DST", row, &first);
        note("kept", std::string(1, row[100]));
        note("desc", rb_covgp_desc("K1", "DST", 0));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "copied"), "1");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "charges"), "2");
    EXPECT_EQ(child_value(run.out, "acts"), "1");
    EXPECT_EQ(child_value(run.out, "cats"), "1");
    EXPECT_EQ(child_value(run.out, "bands"), "1");
    EXPECT_EQ(child_value(run.out, "allowed"), "1");
    EXPECT_EQ(child_value(run.out, "kept"), "K");
    EXPECT_EQ(child_value(run.out, "desc"), "Target");
}

TEST_F(ContractBilling, UsageTypesAndLimits) {
    // The byte at 75 is the metered flag. RBCheckMeteredUsageType refuses the small 'n' of HOURS
    // and accepts the empty flag of COPIES, so a blank counts as metered.
    auto utype = [](const char* code, char metered) {
        std::string r = row_of(77, code);
        r[59] = '2';
        r[75] = metered;
        return r;
    };
    put_rows("c1", "rb/rbutype.m", {utype("HOURS", 'n'), utype("COPIES", '\0'), utype("PAGES", 'Y')});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The limit starts at -1, a value none of the calls is expected to write, so the 10
            // noted after the "V" call must have been put there by the check.
            double max = -1;
            // RBCheckMaxUsage returns -1 when the entries agree and otherwise the number of the
            // field to go back to. "Q" needs a usage type, so a blank one points to
            // maximum_usage_type; "V" does without a type but needs a currency, so a null one
            // points to maximum_usage_ind. So does a blank amount with an indicator still set.
            note("q_blank", RBCheckMaxUsage("10", &max, "Q", "", "EUR") == getfieldno("maximum_usage_type") ? 1 : 0);
            note("v_blank", RBCheckMaxUsage("10", &max, "V", "", "EUR"));
            note("v_value", static_cast<long>(max));
            note("no_curr", RBCheckMaxUsage("10", &max, "V", "", nullptr) == getfieldno("maximum_usage_ind") ? 1 : 0);
            note("blank_q", RBCheckMaxUsage("", &max, "Q", "", "EUR") == getfieldno("maximum_usage_ind") ? 1 : 0);
            // The limit is set to 5 first so that the 0 expected afterwards can be seen to come
            // from the call: blank amount, indicator and type together are accepted and mean a
            // limit of 0.
            max = 5;
            note("all_blank", RBCheckMaxUsage("", &max, "", "", "EUR"));
            note("all_blank_max", static_cast<long>(max));
            note("q_ok", RBCheckMaxUsage("12.5", &max, "Q", "PAGES", nullptr));
            // These checks answer -1 for a code that passes and 0 for one that does not. A test
            // for "non-zero" reads them rightly, whereas a comparison with 1 would not.
            note("metered_n", RBCheckMeteredUsageType("HOURS", 0));
            note("metered_blank", RBCheckMeteredUsageType("COPIES", 0));
            note("missing", RBCheckUsageType("NONE", 0));
            note("blank_ok", RBCheckUsageType("", RB_BLANK_OK));
            note("model", RBCheckModel("M1", RB_QUIET));
            note("width", RBPeriodUnitWidth() > 0 ? 1 : 0);
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "q_blank"), "1");
    EXPECT_EQ(child_value(run.out, "v_blank"), "-1");
    EXPECT_EQ(child_value(run.out, "v_value"), "10");
    EXPECT_EQ(child_value(run.out, "no_curr"), "1");
    EXPECT_EQ(child_value(run.out, "blank_q"), "1");
    EXPECT_EQ(child_value(run.out, "all_blank"), "-1");
    EXPECT_EQ(child_value(run.out, "all_blank_max"), "0");
    EXPECT_EQ(child_value(run.out, "q_ok"), "-1");
    EXPECT_EQ(child_value(run.out, "metered_n"), "0");
    EXPECT_EQ(child_value(run.out, "metered_blank"), "-1");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(child_value(run.out, "blank_ok"), "-1");
    EXPECT_EQ(child_value(run.out, "model"), "0");
    // Five of the refusals above must each show their own message, and exactly once. The count is
    // by message key, so a check that returned the right number but put up another message would
    // still fail here.
    for (const char* key : {"POPUP ut_blank", "POPUP ind_must_be_Q", "POPUP ind_must_be_blank", "POPUP ut_not_metered",
                            "POPUP ut_not_on_file"})
        EXPECT_EQ(count_lines(run.transcript, key), 1) << key << "\n" << run.transcript;
}

TEST_F(ContractBilling, KeyStoresMarkNewSavesAndStampTheLatest) {
    const child_run run = in_process([] {
        open_company("c1");
        char key[80] = "K1G1CH1";
        int stamp = -1;
        // The letters are the actions: 'I' starts the store, 'S' saves a key at a level and 'F'
        // fetches it. The CH and the PC store are both started before the first save, so the
        // stamps read below count from the same point.
        RBCHKeyStore(key, 'I', 0, &stamp);
        RBPCKeyStore(key, 'I', 0, &stamp);
        RBCHKeyStore(key, 'S', 1, &stamp);
        RBCHKeyStore(key, 'S', 0, &stamp);
        char pc[80] = "K1G1CH1P1";
        // This is the third save in a row, after two into the CH store. The stamps expected are 2
        // from the CH store and 3 from the PC store, so a higher stamp marks the later save even
        // between different stores.
        RBPCKeyStore(pc, 'S', 0, &stamp);
        char out[80] = {};
        // A fetch answers 1 for a level with a newly saved key, as here. It answers 0 for level 2
        // of the PC store, where only level 0 was saved, and -1 for the CC store below, where
        // nothing was saved after its 'I'. Callers therefore have three cases to tell apart.
        note("marker1", RBCHKeyStore(out, 'F', 1, &stamp));
        note("stamp_ch", stamp);
        note("key", out);
        note("level0", RBCHKeyStore(out, 'F', 0, &stamp));
        note("pc_marker", RBPCKeyStore(out, 'F', 2, &stamp));
        note("stamp_pc", stamp);
        RBCCKeyStore(key, 'S', 1, &stamp);
        RBCCKeyStore(key, 'I', 0, &stamp);
        note("after_init", RBCCKeyStore(out, 'F', 0, &stamp));
        RBACKeyStore(key, 'S', 0, &stamp);
        RBACKeyStore(out, 'F', 0, &stamp);
        // The stamp expected here is 1, lower than the 3 read from the PC store before. A stamp is
        // not unique over a whole run, so stamps are only worth comparing when they belong to the
        // same round of saves.
        note("restamp", stamp);
        note("bad", RBCCKeyStore(out, 'X', 0, &stamp));
        // The customer code has up to eight characters, so the buffer holds nine with the
        // terminator. The second buffer starts empty, which means the C100 found in it can only
        // come from the store.
        char customer[9] = "C100";
        CustomerStore(customer, 'S');
        char fetched[9] = {};
        CustomerStore(fetched, 'F');
        note("customer", fetched);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "marker1"), "1");
    EXPECT_EQ(child_value(run.out, "stamp_ch"), "2");
    EXPECT_EQ(child_value(run.out, "key"), "K1G1CH1");
    EXPECT_EQ(child_value(run.out, "level0"), "1");  // level 0 keeps its key after a fetch at 1
    EXPECT_EQ(child_value(run.out, "pc_marker"), "0");
    EXPECT_EQ(child_value(run.out, "stamp_pc"), "3");
    EXPECT_EQ(child_value(run.out, "after_init"), "-1");
    EXPECT_EQ(child_value(run.out, "restamp"), "1");
    EXPECT_EQ(child_value(run.out, "customer"), "C100");
    EXPECT_EQ(count_lines(run.transcript, "RBCCKeyStore - invalid parameter"), 1) << run.transcript;
}

TEST_F(ContractBilling, MaintenanceLocks) {
    put_rows("c1", "rb/rbconth.m", {row_of(433, "K1"), row_of(433, "K2")});
    // The system table is keyed by the system alone. The first ten places of a two-part key are
    // taken to get S1 padded with blanks to its full width.
    put_rows("c1", "rb/rbinsys.m", {row_of(369, std::string(RBKey10_10("S1", "")).substr(0, 10))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "K1");
            std::snprintf(c.system, sizeof c.system, "S1");
            RBContractMaintLock('I', &c, -1);
            // 'L' locks, 'A' asks whether the lock is held, 'U' releases, and the file number
            // picks the kind of lock. Locking K1 a second time without releasing it succeeds but
            // warns that the previous contract is still locked; locking the same system twice
            // succeeds without a warning. Both outcomes are checked by counting lines in the
            // transcript.
            note("l1", RBContractMaintLock('L', &c, RB_CONTRACT));
            note("a1", RBContractMaintLock('A', &c, RB_CONTRACT));
            note("l2", RBContractMaintLock('L', &c, RB_CONTRACT));
            note("s1", RBContractMaintLock('L', &c, RB_SYSTEM));
            note("s2", RBContractMaintLock('L', &c, RB_SYSTEM));
            // A file number of -1 stands for no single kind of lock. The release covers the
            // contract, so the question after it is answered with 0.
            note("u", RBContractMaintLock('U', &c, -1));
            note("a2", RBContractMaintLock('A', &c, RB_CONTRACT));
            std::snprintf(c.contract, sizeof c.contract, "NOPE");
            // NOPE is not on file. With this mode the lock returns 0, lock_failure becomes -1 and
            // stop becomes 1, so a caller finds the reason in the context and not in the return
            // value.
            c.contract_lock.missing_mode = 0;
            note("fail", RBContractMaintLock('L', &c, RB_CONTRACT));
            note("failure", c.lock_failure);
            note("stop", c.stop);
            // Asking about the lock also clears stop, as the note after it shows. Code that
            // depends on stop must read it before making another call with 'A'.
            RBContractMaintLock('A', &c, RB_CONTRACT);
            note("stop_after_a", c.stop);
            RBContractMaintLock('Z', &c, RB_CONTRACT);
            // A blank contract of a shared group locks nothing.
            RBClearMaintContext(&c);
            c.contract_lock.wanted = 1;
            note("blank", RBContractMaintLock('L', &c, -1));
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "l1"), "1");
    EXPECT_EQ(child_value(run.out, "a1"), "1");
    EXPECT_EQ(child_value(run.out, "l2"), "1");
    EXPECT_EQ(child_value(run.out, "s1"), "1");
    EXPECT_EQ(child_value(run.out, "s2"), "1");
    EXPECT_EQ(child_value(run.out, "a2"), "0");
    EXPECT_EQ(child_value(run.out, "fail"), "0");
    EXPECT_EQ(child_value(run.out, "failure"), "-1");
    EXPECT_EQ(child_value(run.out, "stop"), "1");
    EXPECT_EQ(child_value(run.out, "stop_after_a"), "0");
    EXPECT_EQ(child_value(run.out, "blank"), "1");
    EXPECT_EQ(count_lines(run.transcript, "Warning - previous contract still locked"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "previous system still locked"), 0);
    EXPECT_EQ(count_lines(run.transcript, "RBContractMaintLock - invalid action"), 1);
}

TEST_F(ContractBilling, AContractHeldByAnotherProcessIsRefusedWithinTheWait) {
    put_rows("c1", "rb/rbconth.m", {row_of(433, "K1")});
    // The variable is set before the run starts, so that the processes forked from here inherit
    // it, and is removed again afterwards so that it does not carry over into later tests.
    setenv("SLEEP", "1", 1);
    const child_run run = in_child([] {
        // Two pipes fix the order of events. The holder writes to ready once it has tried its
        // lock, and waits on done until it may leave, so the second attempt is certain to fall
        // while the first lock is held, without relying on sleeps.
        int ready[2], done[2];
        if (pipe(ready) != 0 || pipe(done) != 0) _exit(3);
        // The fork comes before either process opens the company, so each opens it for itself.
        // Handles opened earlier would be shared by both, and the two would not compete for the
        // contract as separate programs do.
        const pid_t holder = fork();
        if (holder == 0) {
            close(ready[0]);
            // The holder must close its own copy of the writing end of done. Its read below waits
            // for end of file, which comes only when every writing end is closed; with its own
            // copy open it would wait for ever.
            close(done[1]);
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "K1");
            const char ok = RBContractMaintLock('L', &c, RB_CONTRACT) ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1) _exit(2);
            char w;
            (void)!read(done[0], &w, 1);
            // Leaves at once, without the exit handlers and buffered output that were copied from
            // the process it was forked from.
            _exit(0);
        }
        // With its own writing end closed, the read below returns 0 if the holder dies before it
        // has written. The note then says '?' and the test fails instead of hanging.
        close(ready[1]);
        close(done[0]);
        char held = 0;
        // This read blocks until the holder has reported, 'y' when it got the lock. Opening the
        // company and timing the second attempt come after it.
        note("held", std::string(1, read(ready[0], &held, 1) == 1 ? held : '?'));
        open_company("c1");
        rb_maint_context c;
        RBClearMaintContext(&c);
        std::snprintf(c.contract, sizeof c.contract, "K1");
        c.contract_lock.locked_mode = 4;  // log and wait, as a run without a clerk
        // The steady clock does not jump when the time of day is changed. The cast drops
        // fractions, so the expectation below 30 lets through anything up to 29.9 seconds.
        const auto start = std::chrono::steady_clock::now();
        note("second", RBContractMaintLock('L', &c, RB_CONTRACT));
        note("seconds", static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count()));
        note("failure", c.lock_failure);
        note("stop", c.stop);
        // Closing the last writing end gives the holder its end of file and lets it go. It has to
        // come before waitpid, or each process would wait for the other. When waitpid returns the
        // holder has ended, so the last attempt can no longer meet its lock.
        close(done[1]);
        int status = 0;
        waitpid(holder, &status, 0);
        // Once the holder has gone the contract can be locked.
        note("after", RBContractMaintLock('L', &c, RB_CONTRACT));
    });
    unsetenv("SLEEP");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "held"), "y");
    EXPECT_EQ(child_value(run.out, "second"), "0");
    EXPECT_LT(std::stol(child_value(run.out, "seconds")), 30);
    EXPECT_EQ(child_value(run.out, "failure"), "-1");
    EXPECT_EQ(child_value(run.out, "stop"), "1");
    EXPECT_EQ(child_value(run.out, "after"), "1");
}

TEST_F(ContractBilling, EffectiveBillToKeepsTheCustomersCurrency) {
    // The three letters of the currency are copied without a terminator into a row of zero bytes.
    // The code and the customer to invoice are written with room for eight characters and the
    // terminator.
    auto customer = [](const char* code, const char* currency, const char* invoice_to) {
        std::string r(1302, '\0');
        std::snprintf(r.data(), 9, "%s", code);
        std::memcpy(r.data() + 234, currency, 3);
        std::snprintf(r.data() + 262, 9, "%s", invoice_to);
        return r;
    };
    put_rows("c1", "sl/slcust.m",
             {customer("C1", "EUR", ""), customer("B1", "USD", ""), customer("B2", "EUR", ""),
              customer("C2", "EUR", "B2")});
    // Each contract carries its bill-to customer at 97: B1, who trades in USD, for K1, and B2, who
    // trades in EUR, for K2. C1 trades in EUR and is a user of both, so the currency decides
    // between them.
    std::string usd = row_of(433, "K1");
    std::memcpy(usd.data() + 97, "B1", 2);
    std::string eur = row_of(433, "K2");
    std::memcpy(eur.data() + 97, "B2", 2);
    put_rows("c1", "rb/rbconth.m", {usd, eur});
    put_rows("c1", "rb/rbcontu.m", {row_of(33, RBKey15_8("K1", "C1")), row_of(33, RBKey15_8("K2", "C1"))});
    const child_run run = in_process([] {
        open_company("c1");
        // B1 of K1 is in USD and C1 in EUR, so the bill-to is passed over and C1 pays itself.
        // Under K2 both are in EUR and B2 is the answer. A bill-to that is given, B9, comes back
        // as it stands, although no such customer is on file.
        note("other_currency", RBEffectiveContractBillTo("K1", "C1", "", RB_SECTION));
        note("same_currency", RBEffectiveContractBillTo("K2", "C1", "", RB_SECTION));
        note("given", RBEffectiveContractBillTo("K1", "C1", "B9", RB_SECTION));
        // K9 is not on file, so the customer's own row decides: C2 is invoiced to B2, while C1
        // names nobody and stays its own bill-to.
        note("own", RBEffectiveContractBillTo("K9", "C2", "", 0));
        note("self", RBEffectiveContractBillTo("K9", "C1", "", 0));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "other_currency"), "C1");
    EXPECT_EQ(child_value(run.out, "same_currency"), "B2");
    EXPECT_EQ(child_value(run.out, "given"), "B9");
    EXPECT_EQ(child_value(run.out, "own"), "B2");
    EXPECT_EQ(child_value(run.out, "self"), "C1");
}

TEST_F(ContractBilling, CoverageOpenToACustomerAndMeterCards) {
    auto customer = [](const char* code, const char* currency) {
        std::string r(1302, '\0');
        std::snprintf(r.data(), 9, "%s", code);
        std::memcpy(r.data() + 234, currency, 3);
        return r;
    };
    put_rows("c1", "sl/slcust.m", {customer("C1", "EUR"), customer("C2", "USD")});
    auto group = [](const char* contract, const char* code, const char* currency) {
        std::string r = row_of(108, RBKey15_10(contract, code));
        std::memcpy(r.data() + 83, currency, 3);
        return r;
    };
    // G1 is the contract's own group, G2 and G3 shared ones.
    put_rows("c1", "rb/rbcovgp.m", {group("K1", "G1", "EUR"), group("", "G2", "USD"), group("", "G3", "EUR")});
    put_rows("c1", "rb/rbcontc.m",
             {row_of(71, RBKey15_10("K1", "G1")), row_of(71, RBKey15_10("K1", "G2")), row_of(71, RBKey15_10("K1", "G3"))});
    put_rows("c1", "rb/rbconts.m", {row_of(118, RBKey15_8_10("K1", "C1", "G3")), row_of(118, RBKey15_8_10("K1", "C1", "G9"))});
    // The first key takes 36 places: system, blank component, date and ten blanks. The run and
    // card for the second index lie at 37, each in ten places, and must be written there because
    // RBNextMeterCard finds its rows by that index and not by the system.
    auto meter = [](const char* system, const char* date, long run, long card) {
        std::string r = row_of(529, std::string(RBKey10_10(system, "")) + date + std::string(10, ' '));
        const std::string second = RBKeyNumNum(static_cast<double>(run), static_cast<double>(card));
        std::memcpy(r.data() + 37, second.data(), second.size());
        return r;
    };
    put_rows("c1", "rb/rbmeter.m", {meter("S1", "261201", 7, 1), meter("S2", "261201", 7, 2), meter("S3", "261201", 8, 1)});
    const child_run run = in_process([] {
        open_company("c1");
        char row[600];
        int first = 1;
        std::string groups;
        // The walk takes the three links of K1 and passes over G2, whose currency is USD while C1
        // trades in EUR, leaving G1G3. For C2, who trades in USD, the same links give G2 alone,
        // hence the count of 1 below.
        while (RBNextCustomerCoverage(1, "K1", "C1", row, &first, 0))
            groups += std::string(rtrim(ExtractCoverageGroup(row, 107)));
        note("eur", groups);
        note("usd", RBCountCustomerCoverage('A', "K1", "C2", 0));
        groups.clear();
        // The section of G9 has no link: the walk ends there.
        while (RBNextCustomerCoverage(1, "K1", "C1", row, &first, 1))
            groups += std::string(rtrim(ExtractCoverageGroup(row, 107)));
        note("sections", groups);
        // Run 7 holds the cards of S1 and S2. Without a card the walk starts at the beginning of
        // the run and ends at S3, which belongs to run 8, although its card number 1 is lower
        // again.
        std::string systems;
        while (RBNextMeterCard(1, "7", "", row, &first)) systems += std::string(rtrim(ExtractSystem(row, 118)));
        note("run7", systems);
        // Starting from card 2 leaves out S1. The card only sets where the walk starts: the end is
        // still the end of the run, so higher cards of run 7 would follow if there were any.
        systems.clear();
        while (RBNextMeterCard(1, "7", "2", row, &first)) systems += std::string(rtrim(ExtractSystem(row, 118)));
        note("card2", systems);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "eur"), "G1G3");
    EXPECT_EQ(child_value(run.out, "usd"), "1");
    EXPECT_EQ(child_value(run.out, "sections"), "G3");
    EXPECT_EQ(child_value(run.out, "run7"), "S1S2");
    EXPECT_EQ(child_value(run.out, "card2"), "S2");
}

// The currency a customer's coverage is read in is the customer's in the
// company open: a second company where the customer trades in another
// currency shows its own groups, however the walk was left in the first.
TEST_F(ContractBilling, CustomerCoverageFollowsTheCompanyOpen) {
    make_company("c2");
    auto customer = [](const char* currency) {
        std::string r(1302, '\0');
        std::snprintf(r.data(), 9, "C1");
        std::memcpy(r.data() + 234, currency, 3);
        return r;
    };
    auto group = [](const char* code, const char* currency) {
        std::string r = row_of(108, RBKey15_10("", code));
        std::memcpy(r.data() + 83, currency, 3);
        return r;
    };
    // Both companies get the same groups, the same links and the same customer code; only the
    // currency of C1 differs. A difference between their results can thus come only from the
    // customer row of the company open.
    for (const auto& [company, currency] : {std::pair{"c1", "EUR"}, std::pair{"c2", "USD"}}) {
        put_rows(company, "sl/slcust.m", {customer(currency)});
        put_rows(company, "rb/rbcovgp.m", {group("GE", "EUR"), group("GU", "USD")});
        put_rows(company, "rb/rbcontc.m", {row_of(71, RBKey15_10("K1", "GE")), row_of(71, RBKey15_10("K1", "GU"))});
    }
    const child_run run = in_process([] {
        // The first company is opened again after the second. A currency remembered from the
        // company before would show up either in the second pass or, at the latest, in the third.
        for (const char* company : {"c1", "c2", "c1"}) {
            open_company(company);
            char row[600];
            int first = 1;
            std::string next, prev;
            while (RBNextCustomerCoverage(1, "K1", "C1", row, &first, 0))
                next += std::string(rtrim(ExtractCoverageGroup(row, 107)));
            first = 1;
            while (RBPrevCustomerCoverage(1, "K1", "C1", row, &first, 0))
                prev += std::string(rtrim(ExtractCoverageGroup(row, 107)));
            // Joins the forward walk, the backward walk and the count into one text such as
            // GE/GE/1, so that a disagreement between the three shows in a single line.
            note(company, next + "/" + prev + "/" + std::to_string(RBCountCustomerCoverage('A', "K1", "C1", 0)));
        }
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    // The lines are taken in order because c1 is noted twice, and a look-up by name could not tell
    // its two notes apart. The number of lines is asserted before the indexing, which would
    // otherwise run past the end when a pass is lost.
    const auto lines = child_lines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], (std::pair<std::string, std::string>{"c1", "GE/GE/1"}));
    EXPECT_EQ(lines[1], (std::pair<std::string, std::string>{"c2", "GU/GU/1"}));
    EXPECT_EQ(lines[2], (std::pair<std::string, std::string>{"c1", "GE/GE/1"}));
}

TEST(ContractTrees, PagesCountWithTheirKeys) {
    explosion_tree tree;
    // Every byte is filled with 'x' first, so a field that the initialiser forgets cannot hold a
    // right value by chance.
    std::memset(&tree, 'x', sizeof tree);
    fnkey = 0;
    RBInitExplosionTree("explode_charges", &tree, 2, RB_CHARGE, "K1", 1, 0);
    EXPECT_STREQ(tree.form, "explode_charges");
    EXPECT_EQ(tree.levels, 2);
    EXPECT_EQ(tree.lines_per_page, RB_TREE_LINES);
    EXPECT_EQ(tree.page, 1);
    // The tree was set up with two levels, yet the file number of entry 5 must be -1 and its codes
    // empty: the initialiser clears the entries beyond the levels in use as well.
    EXPECT_EQ(tree.level_files[5], -1);
    EXPECT_EQ(tree.codes[15][5][0], '\0');
    EXPECT_EQ(tree.enquiry, 1);
    tree.more_to_come = 1;
    tree.menu_position = 4;
    // The page follows the last function key: 6 takes it from 1 to 2 and 7 back from 2 to 1. The
    // second argument decides about the menu position, kept at 4 with 0 and cleared with 1. The
    // flag for more to come is dropped with the page.
    fnkey = 6;
    RBClearExplosionPage(&tree, 0);
    EXPECT_EQ(tree.page, 2);
    EXPECT_EQ(tree.menu_position, 4);
    EXPECT_EQ(tree.more_to_come, 0);
    fnkey = 7;
    RBClearExplosionPage(&tree, 1);
    EXPECT_EQ(tree.page, 1);
    EXPECT_EQ(tree.menu_position, 0);
    // This test works on the global key in the test program itself, so it puts the key back to 0
    // for the tests that run after it.
    fnkey = 0;
}

TEST_F(ContractBilling, ComponentsBySerialAndAsset) {
    auto component = [](const char* system, const char* number, const char* model, const char* serial,
                        const char* asset) {
        // The model is at 62, the serial at 73 and the asset at 94. Serial and asset are cut and
        // padded with blanks to 20 and 14 characters, so that short ones still fill their whole
        // place in the key.
        std::string r = row_of(415, RBKey10_10(system, number));
        std::snprintf(r.data() + 62, 11, "%s", model);
        std::snprintf(r.data() + 73, 21, "%-20.20s", serial);
        std::snprintf(r.data() + 94, 15, "%-14.14s", asset);
        return r;
    };
    put_rows("c1", "rb/rbincom.m",
             {component("S1", "00001", "M1", "SER1", "A1"), component("S2", "00001", "M2", "SER1", ""),
              component("S3", "00001", "M1", "SER2", "A1")});
    const child_run run = in_process([] {
        open_company("c1");
        char row[600];
        int first = 1;
        std::string found;
        while (RBFindComponentBySerial(1, "", "SER1", row, &first)) found += std::string(rtrim(ExtractSystem(row, 114)));
        // SER1 is carried by S1 with model M1 and by S2 with model M2. Without a model both are
        // found; with M2 the walk must pass over S1 and still reach S2. The component of S3 has
        // another serial and ends the walk.
        note("serial_any", found);
        found.clear();
        while (RBFindComponentBySerial(1, "M2", "SER1", row, &first)) found += std::string(rtrim(ExtractSystem(row, 114)));
        note("serial_m2", found);
        found.clear();
        while (RBFindComponentByAsset(1, "A1", row, &first)) found += std::string(rtrim(ExtractSystem(row, 114)));
        // S1 and S3 share the asset A1 although S2 lies between them by system, so the walk has to
        // follow the asset order. S2 has a blank asset and is not met.
        note("asset", found);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "serial_any"), "S1S2");
    EXPECT_EQ(child_value(run.out, "serial_m2"), "S2");
    EXPECT_EQ(child_value(run.out, "asset"), "S1S3");
}

TEST_F(ContractBilling, NewContractRowsWithoutAForm) {
    std::string allowed = row_of(77, RBKey15_10_10("", "G1", "P1"));
    std::snprintf(allowed.data() + 36, 41, "Peak hours");
    put_rows("c1", "rb/rballpc.m", {allowed});
    // Two categories of the same codes are on file, dated 250101 and 260101. They differ in the
    // byte at 119, 'B' and 'C', so the new row shows which of them it was filled from.
    std::string earliest = row_of(125, RBKey15_10x3Seq("", "G1", "CH", "P1", 250101));
    const double period = 3;
    std::memcpy(earliest.data() + 107, &period, 8);
    std::memcpy(earliest.data() + 115, "002", 3);
    earliest[119] = 'B';
    std::string later = row_of(125, RBKey15_10x3Seq("", "G1", "CH", "P1", 260101));
    later[119] = 'C';
    put_rows("c1", "rb/rbprcat.m", {earliest, later});
    const child_run run = in_process([] {
        open_company("c1");
        rb_maint_context c;
        RBClearMaintContext(&c);
        std::snprintf(c.contract, sizeof c.contract, "K77");
        char row[RB_CONTRACT_ROW];
        // The row starts full of 'x', so the zero byte expected at 200 proves that the initialiser
        // clears the whole row and does not merely fill in its own fields.
        std::memset(row, 'x', sizeof row);
        RBInitContract(&c, row, "");
        // The contract fills its 15 places without a terminator, so the length is given. The
        // single-letter fields after it are read as plain strings and rely on a zero byte behind
        // them.
        note("key", std::string(row, 15));
        note("type", row + 150);
        note("renewal", row + 431);
        note("discount_blank", std::string("[") + (row + 356) + "]");
        note("rest", row[200] == '\0' ? 1 : 0);
        char item[RB_MODEL_ITEM_ROW];
        RBInitModelItem("M1", "U1", "7", item, nullptr);
        note("item", item);
        char system[RB_SYSTEM_ROW];
        RBInitSystem("S1", "C100", system, nullptr);
        // The date installed and the address line are put into the system row only after it has
        // been set up, since RBInitSystem would wipe them. RBInitComponent is handed that row and
        // must carry the date from 233 to 282 and the line from 74 to 146.
        int installed = 46000;
        std::memcpy(system + 233, &installed, 4);
        std::snprintf(system + 74, 33, "Line one");
        char component[RB_COMPONENT_ROW];
        RBInitComponent("S1", "00001", component, system, nullptr);
        int copied = 0;
        std::memcpy(&copied, component + 282, 4);
        note("owner", system + 338);
        note("location", system + 65);
        note("comp_key", std::string(component, 20));
        note("comp_installed", copied);
        note("comp_line", component + 146);
        char cat[RB_PRICE_CAT_ROW];
        // The new category is dated 270101. Period 3, unit 002 and band 'B' come from the row of
        // 250101, so the earliest category is the pattern and not the latest. The description
        // "Peak hours" comes from the allowed price category of the group.
        RBInitPriceCat("", "G1", "CH", "P1", 270101, cat, nullptr);
        double allow = 0;
        std::memcpy(&allow, cat + 107, 8);
        // The key is 15 + 3 * 10 + 6 = 51 places long and has no terminator of its own.
        note("cat_key", std::string(cat, 51));
        note("cat_desc", cat + 56);
        note("cat_period", static_cast<long>(allow));
        note("cat_unit", cat + 115);
        note("cat_band", cat + 119);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "K77            ");
    EXPECT_EQ(child_value(run.out, "type"), "S");
    EXPECT_EQ(child_value(run.out, "renewal"), "N");
    EXPECT_EQ(child_value(run.out, "discount_blank"), "[]");
    EXPECT_EQ(child_value(run.out, "rest"), "1");
    EXPECT_EQ(child_value(run.out, "item"), "M1        U1            7");
    EXPECT_EQ(child_value(run.out, "owner"), "C100");
    EXPECT_EQ(child_value(run.out, "location"), "C100");
    EXPECT_EQ(child_value(run.out, "comp_key"), "S1        00001     ");
    EXPECT_EQ(child_value(run.out, "comp_installed"), "46000");
    EXPECT_EQ(child_value(run.out, "comp_line"), "Line one");
    EXPECT_EQ(child_value(run.out, "cat_key"), RBKey15_10x3Seq("", "G1", "CH", "P1", 270101));
    EXPECT_EQ(child_value(run.out, "cat_desc"), "Peak hours");
    EXPECT_EQ(child_value(run.out, "cat_period"), "3");
    EXPECT_EQ(child_value(run.out, "cat_unit"), "002");
    EXPECT_EQ(child_value(run.out, "cat_band"), "B");
}

TEST_F(ContractBilling, CustomerDetailsPopUpShowsTheCustomerAndItsBillTo) {
    auto customer = [](const char* code, const char* name, const char* currency, const char* invoice_to) {
        std::string r(1302, '\0');
        std::snprintf(r.data(), 9, "%s", code);
        std::snprintf(r.data() + 20, 33, "%s", name);
        std::snprintf(r.data() + 54, 33, "1 High Street");
        std::snprintf(r.data() + 190, 33, "0123 456");
        std::memcpy(r.data() + 234, currency, 3);
        std::snprintf(r.data() + 262, 9, "%s", invoice_to);
        std::snprintf(r.data() + 769, 21, "AB1 2CD");
        return r;
    };
    put_rows("c1", "sl/slcust.m", {customer("C1", "Alpha Printing", "EUR", "B1"), customer("B1", "Alpha Head Office", "EUR", "")});
    // One list of keys feeds all the prompts of this run in turn. A prompt added, removed or made
    // to take one key more shifts the keys of every later one, so the list has to be changed
    // together with the calls.
    const child_run run = in_process(
        [] {
            open_company("c1");
            // C1 is invoiced to B1, so the pop-up has to read two customer rows and show both
            // names. The next call names C9, who is not on file, and must show a text saying so
            // instead of failing.
            RBCustomerDetails("", "C1", "", "K1", RB_AUTH_USER);
            note("key", gotkey);
            RBCustomerDetails("", "C9", "", "K1", RB_AUTH_USER);
            note("warned_back", RBWarningPrompt("ut_blank") ? 1 : 0);
            note("warned_on", RBWarningPrompt("ut_blank") ? 1 : 0);
            RBReEnterPrompt();
            note("reenter", gotkey);
        },
        "F1\nF9\nF9\nF1\nF9\nF5\nF1\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "key"), "8");
    EXPECT_EQ(child_value(run.out, "warned_back"), "1");
    EXPECT_EQ(child_value(run.out, "warned_on"), "0");
    EXPECT_EQ(child_value(run.out, "reenter"), "1");
    // The texts looked for leave off the closing quotation mark, so a field only has to begin with
    // the value, whatever follows it.
    for (const char* shown : {"customer_name = \"Alpha Printing", "bill_to = \"B1", "bill_to_name = \"Alpha Head Office",
                              "customer_telephone = \"0123 456", "contract_number = \"K1", "customer_name = \"Customer not on file"})
        EXPECT_NE(run.transcript.find(shown), std::string::npos) << shown << "\n" << run.transcript;
}

TEST_F(ContractBilling, UsageTypeAndModelUsageBrowsesGiveTheChosenRow) {
    auto utype = [](const char* code, const char* description, const char* unit) {
        std::string r = row_of(77, code);
        std::snprintf(r.data() + 11, 41, "%s", description);
        r[59] = '0';
        std::memcpy(r.data() + 71, unit, 3);
        return r;
    };
    put_rows("c1", "rb/rbutype.m", {utype("COPIES", "Copies made", "001"), utype("HOURS", "Hours run", "002")});
    std::string allowed = row_of(60, RBKey10_10("M1", "HOURS"));
    const double average = 12;
    std::memcpy(allowed.data() + 32, &average, 8);
    put_rows("c1", "rb/rbausm.m", {row_of(60, RBKey10_10("M1", "COPIES")), allowed});
    const child_run run = in_process(
        [] {
            open_company("c1");
            // The buffer holds the ten characters of a code and the terminator; the browse starts
            // from the "C" in it and writes the choice back into it. DOWN moves from COPIES to
            // HOURS and F9 takes that row, giving -1 and HOURS.
            char code[11] = "C";
            note("chosen", RBUsageTypeBrowse(code));
            note("code", code);
            // F1 leaves the browse without a choice: the answer is 0 and the buffer still says
            // KEEP, so a caller may pass in a field's present value without losing it.
            char kept[11] = "KEEP";
            note("left", RBUsageTypeBrowse(kept));
            note("kept", kept);
            char model[11] = "M1", type[11] = "";
            note("usage", RBModelUsageBrowse(model, type));
            note("pair", std::string(model) + "/" + type);
        },
        "DOWN\nF9\nF1\nDOWN\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "-1");
    EXPECT_EQ(child_value(run.out, "code"), "HOURS");
    EXPECT_EQ(child_value(run.out, "left"), "0");
    EXPECT_EQ(child_value(run.out, "kept"), "KEEP");
    EXPECT_EQ(child_value(run.out, "usage"), "-1");
    EXPECT_EQ(child_value(run.out, "pair"), "M1/HOURS");
    EXPECT_NE(run.transcript.find("Hours run"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("12"), std::string::npos);
}

// A lock is held by a handle of the company open: a company opened anew
// holds none, so a contract locked before is neither said to be held nor
// warned of as still locked when it is locked again.
TEST_F(ContractBilling, ACompanyOpenedAnewHoldsNoContractLock) {
    put_rows("c1", "rb/rbconth.m", {row_of(433, "K1")});
    const child_run run = in_process([] {
        // The context is declared outside the loop and lives on from one opening of the company to
        // the next. Its lock is never released, which is the point: in the second pass 'A' must
        // still answer 0, and locking must succeed without the warning.
        rb_maint_context c;
        RBClearMaintContext(&c);
        std::snprintf(c.contract, sizeof c.contract, "K1");
        for (const char* pass : {"first", "again"}) {
            open_company("c1");
            note(std::string(pass) + "_held_before", RBContractMaintLock('A', &c, RB_CONTRACT));
            note(std::string(pass) + "_locked", RBContractMaintLock('L', &c, RB_CONTRACT));
        }
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "first_held_before"), "0");
    EXPECT_EQ(child_value(run.out, "first_locked"), "1");
    EXPECT_EQ(child_value(run.out, "again_held_before"), "0");
    EXPECT_EQ(child_value(run.out, "again_locked"), "1");
    EXPECT_EQ(count_lines(run.transcript, "previous contract still locked"), 0) << run.transcript;
}

TEST_F(ContractBilling, LocksOfOneKindOnlyAndWhatIsHeld) {
    put_rows("c1", "rb/rbconth.m", {row_of(433, "K1")});
    put_rows("c1", "rb/rbcovgp.m", {row_of(108, RBKey15_10("K1", "G1")), row_of(108, RBKey15_10("", "SHARED"))});
    const child_run run = in_process(
        [] {
            open_company("c1");
            rb_maint_context c;
            RBClearMaintContext(&c);
            std::snprintf(c.contract, sizeof c.contract, "K1");
            std::snprintf(c.coverage_contract, sizeof c.coverage_contract, "K1");
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "G1");
            // Only the group is marked as wanted, and the file number -1 locks just the kinds so
            // marked. The contract K1 is filled in and on file, yet it must not be held
            // afterwards.
            c.group_lock.wanted = 1;
            note("wanted", RBContractMaintLock('L', &c, -1));
            note("group_held", RBContractMaintLock('A', &c, RB_COVERAGE_GROUP));
            note("contract_held", RBContractMaintLock('A', &c, RB_CONTRACT));
            // A successful lock also leaves the row in the context; its first 25 places are the
            // key of the group.
            note("group_row", std::string(c.coverage_group_row, 25));
            // 'D' is called before the release, while the group is held and the contract is not.
            // The transcript must then show the rbcgkey message once and rbhdkey not at all.
            RBContractMaintLock('D', &c, -1);
            RBContractMaintLock('U', &c, -1);
            note("released", RBContractMaintLock('A', &c, RB_COVERAGE_GROUP));
            // A shared group of a blank contract: nothing to lock for the
            // contract, the group itself is locked.
            RBClearMaintContext(&c);
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "SHARED");
            c.contract_lock.wanted = c.group_lock.wanted = 1;
            note("shared", RBContractMaintLock('L', &c, -1));
            note("shared_held", RBContractMaintLock('A', &c, RB_COVERAGE_GROUP));
            // The key for a blank contract is 15 blanks rather than an empty text, so it keeps its
            // full width.
            note("lock_key", std::string("[") + RBLockKey(&c, "") + "]");
            // Enquiry reads without locking; a missing row is a failure.
            RBContractMaintLock('U', &c, -1);
            // In enquiry nothing is locked, but a group that is not on file still gives 0. The
            // reason is then -2, where a failed contract lock gives -1 in the tests above, and
            // errcode is set to LOCKED. The code is noted straight after the call, before anything
            // else can change it.
            c.enquiry = 1;
            std::snprintf(c.coverage_group, sizeof c.coverage_group, "NONE");
            note("enquiry_missing", RBContractMaintLock('L', &c, RB_COVERAGE_GROUP));
            note("enquiry_failure", c.lock_failure);
            note("enquiry_errcode", errcode);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "wanted"), "1");
    EXPECT_EQ(child_value(run.out, "group_held"), "1");
    EXPECT_EQ(child_value(run.out, "contract_held"), "0");
    EXPECT_EQ(child_value(run.out, "group_row"), RBKey15_10("K1", "G1"));
    EXPECT_EQ(child_value(run.out, "released"), "0");
    EXPECT_EQ(child_value(run.out, "shared"), "1");
    EXPECT_EQ(child_value(run.out, "shared_held"), "1");
    EXPECT_EQ(child_value(run.out, "lock_key"), "[               ]");
    EXPECT_EQ(child_value(run.out, "enquiry_missing"), "0");
    EXPECT_EQ(child_value(run.out, "enquiry_failure"), "-2");
    EXPECT_EQ(child_value(run.out, "enquiry_errcode"), std::to_string(LOCKED));
    EXPECT_EQ(count_lines(run.transcript, "POPUP rbcgkey"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP rbhdkey"), 0);
}

// Supplies its own forms, so the tests do not depend on the layout of real ones. The first form
// has no field for the customer's name and the second one has; the second also has an array of
// four lines, each ten wide. The customer row gives the name to show.
class ContractBillingForms : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/rb/keys_test.frm",
                        "form keys_only title=\"Keys\"\n"
                        "  field customer -S8 1 2\n"
                        "  field contract_number -S15 2 2\n"
                        "end\n"
                        "form keys_named title=\"Keys\"\n"
                        "  field customer -S8 1 2\n"
                        "  field customer_name -S32 1 12\n"
                        "  field lines -S10 3 2 array=4\n"
                        "end\n"}});
        make_company("c1");
        set_key("c1", "RB_INSTAL", "YES");
        std::string customer(1302, '\0');
        std::snprintf(customer.data(), 9, "C1");
        std::snprintf(customer.data() + 20, 33, "Alpha Printing");
        put_rows("c1", "sl/slcust.m", {customer});
    }
};

TEST_F(ContractBillingForms, KeyFieldsShowNamesOnlyWhereTheFormHasThem) {
    const child_run run = in_process([] {
        open_company("c1");
        setapp("rb", "keys_test", 0);
        rb_maint_context c;
        RBClearMaintContext(&c);
        std::snprintf(c.contract, sizeof c.contract, "K1");
        std::snprintf(c.user, sizeof c.user, "C1");
        openform("keys_only");
        // The same context is shown on both forms. The customer code must appear twice in the
        // transcript and the name once, which shows that a field the form lacks is left out
        // without an error.
        RBShowKeyFields("keys_only", &c);
        openform("keys_named");
        RBShowKeyFields("keys_named", &c);
        note("rows", RBArrayRows("keys_named", "lines", 10, 4));
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(child_value(run.out, "rows"), "4");
    EXPECT_EQ(count_lines(run.transcript, "customer = \"C1\""), 2) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "customer_name = \"Alpha Printing\""), 1) << run.transcript;
}

TEST_F(ContractBillingForms, AnArrayOfAnotherSizeEndsTheProgram) {
    const child_run run = in_child(
        [] {
            open_company("c1");
            setapp("rb", "keys_test", 0);
            openform("keys_named");
            // The form declares four lines and the call expects five. A match returns the number,
            // as the test before shows with 4; a mismatch puts up a message and ends the program,
            // so the note after it must never be made and reads back as empty text.
            RBArrayRows("keys_named", "lines", 10, 5);
            note("went_on", 1);
        },
        "ENTER\n");
    EXPECT_EQ(child_value(run.out, "went_on"), "");
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_array_size"), 1) << run.transcript;
}

}  // namespace
