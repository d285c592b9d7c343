// The reservation screens under scripts: the keys each view offers, the
// quantity forms with the list of other projects' reservations to take
// over, the walk between the views, and the project prompt.
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_reservations/reservation_screens.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include <string>
#include <utility>
#include <vector>

#include "common/projects/project_authority/project_authority.h"
#include "common/stock/stock_reservations/reservation_test_support.h"
#include "common/stock/stock_reservations/reservations.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "tables/project_authority.h"

namespace {

using namespace common_test;
using namespace resv_test;

// Set up as the program starts, so the company exists before a test's SetUp writes rows into it.
TempCompanyEnvironment* const company = temp_company();

using rows = std::vector<std::string>;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The key lines shown, one a line.
std::vector<std::string> key_lines(const std::string& transcript) {
    std::vector<std::string> out;
    // The search resumes one character past the last match. A final line without a newline is
    // still taken whole, because substr stops at the end of the text.
    for (size_t at = transcript.find("KEYS "); at != std::string::npos; at = transcript.find("KEYS ", at + 1))
        out.push_back(transcript.substr(at, transcript.find('\n', at) - at));
    return out;
}

// The projects module's check: P1 only may be changed.
long only_p1(const char* project) { return rtrim(project) == "P1" ? 131072 : 0; }

// Each test starts from 6 of kItem in one layer, 000001 with batch B1, all of it free. The
// quantities expected in the tests follow from that 6 unless a test stores its own stock.
class ReservationScreens : public ::testing::Test {
protected:
    void SetUp() override {
        setup();
        stock_record(kItem, 6);
        layer("000001", 6, 6, "B1");
    }
    // Runs work under the script; the transcript, with the run's
    // expectations checked. A project check work sets is the run's own.
    static std::string run(const std::string& keys, const std::function<void()>& work) {
        // Work runs with the script as its keyboard. Each script has to suit the prompts and
        // popups work goes through, since either marker checked below fails the test.
        const child_result r = in_process(
            [&] {
                // Stands for the caller's own context. The enquiry test compares c_appid with it
                // afterwards to show that the screens put it back.
                setapp("st", "st_stock_maint", 10);
                work();
                // Clears the check so that a later run in the same test starts with none
                // registered; the closing step of HoldersTheUserMayNotChangeAreLeftAlone depends
                // on this.
                st_resv_set_project_authority(nullptr);
            },
            keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "SCRIPT ENDED")) << r.transcript;
        EXPECT_FALSE(has(r.transcript, "UNUSED")) << r.transcript;
        return r.transcript;
    }
};

TEST_F(ReservationScreens, EnquiryOffersNoChanges) {
    reserved("000001", "P1", 2);
    // F5 and F9 both go to the stock-item view. The four F1 keys then close the four views in
    // turn.
    const std::string t = run("F5\nF9\nF1\nF1\nF1\nF1\n", [] {
        st_resv_screen(kItem, 'E');
        st_resv_project_screen("P1", 'E');
        st_resv_batch_screen(layer_key("000001").c_str(), 'E');
        EXPECT_EQ(st_resv_project_stock_screen(kItem, "P1", 0, nullptr, 'E'), ST_RESV_OK);
        EXPECT_STREQ(c_appid, "st/st_stock_maint");
    });
    // F5 and F9 are refused: the reservation stays.
    EXPECT_TRUE(has(t, "BELL")) << t;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=2"});
    for (const char* form : {"FORM stk_summary", "FORM prj_summary", "FORM batch_summary", "FORM prj_stk_summary"})
        EXPECT_TRUE(has(t, form)) << form << t;
    const auto keys = key_lines(t);
    // Without this the loop below would pass on a transcript that shows no key lines at all.
    ASSERT_FALSE(keys.empty());
    for (const std::string& k : keys) {
        EXPECT_FALSE(has(k, "F4")) << k;
        EXPECT_FALSE(has(k, "F9")) << k;
        EXPECT_TRUE(has(k, "F1 Exit")) << k;
    }
    // The same views outside enquiry offer them.
    const std::string change = run("F1\n", [] { st_resv_screen(kItem, 'U'); });
    EXPECT_TRUE(has(change, "F4 Add")) << change;
    EXPECT_TRUE(has(change, "F9 Change")) << change;
}

TEST_F(ReservationScreens, ViewsShowTheReservationsAndWalkBetweenThem) {
    layer("000002", 4, 4, "B2");
    // Raises the stock record from 6 to 10 to agree with the two layers, 6 and 4. The item's free
    // stock is worked out from this record, not from the layers.
    stock_record(kItem, 10);
    reserved("000001", "P1", 2);
    reserved("000002", "P1", 1);
    reserved("000001", "P2", 3);
    // The project view, its item's batches (F12), the batch view of the
    // first batch (F12), back to the project view (F10), leave.
    const std::string t = run("F12\nF12\nF10\nF1\n", [] { st_resv_project_screen("P1", 'U'); });
    EXPECT_TRUE(has(t, "project_code = \"P1\"")) << t;
    EXPECT_TRUE(has(t, "prj_desc = \"First project\"")) << t;
    EXPECT_TRUE(has(t, "stock_code[1] = \"W1WIDGET\"")) << t;
    EXPECT_TRUE(has(t, "free[1] = \"4         \"")) << t;   // 10 less 6 reserved
    EXPECT_TRUE(has(t, "p_res[1] = \"3         \"")) << t;
    // What other projects hold, here the 3 of P2. P1's own 3 is the sum of 2 in the first layer
    // and 1 in the second.
    EXPECT_TRUE(has(t, "o_res[1] = \"3         \"")) << t;
    EXPECT_TRUE(has(t, "FORM prj_stk_summary")) << t;
    EXPECT_TRUE(has(t, "batch_num[2] = \"B2\"")) << t;
    EXPECT_TRUE(has(t, "tot_p_res = \"3         \"")) << t;
    // The first layer has 6 less 2 less 3, so 1 is free; the second has 4 less 1, so 3. The total
    // matches the 4 that the project view derives from the stock record.
    EXPECT_TRUE(has(t, "tot_free = \"4         \"")) << t;  // 1 + 3 of the layers
    EXPECT_TRUE(has(t, "FORM batch_summary")) << t;
    EXPECT_TRUE(has(t, "project_code[2] = \"P2\"")) << t;
    // Back on the project view, whose keys lead to the stock item.
    const auto keys = key_lines(t);
    ASSERT_FALSE(keys.empty());
    // The last key line belongs to the view the walk ended on, so this also proves that F10 went
    // back and did not open something new.
    EXPECT_EQ(keys.back(), "KEYS \"F1 Exit  F4 Add  F9 Change  F11 Stock  F12 Batches\"") << t;
}

TEST_F(ReservationScreens, RaisingTakesOverAnotherProjectsStock) {
    reserved("000001", "P2", 4);  // 2 left free
    double change = 0;
    // P1 holds nothing, so 5 must be found. The list opens with the 2 free already filled in, and
    // TAB moves on to P2's line. The first try offers 2 + 2 = 4 and is refused with both figures;
    // ENTER clears the popup and the list stays open for the second try, 2 + 3 = 5.
    const std::string t = run(
        "=5\nF9\n"               // raise P1 to 5: the list of P2's stock
        "TAB\n=2\nF9\nENTER\n"   // 2 free and 2 of P2 are not 5
        "TAB\n=3\nF9\nENTER\n",  // 2 free and 3 of P2 are
        [&] { change = st_resv_qty_form("res_quantity", "P1", kItem, "", "", ""); });
    EXPECT_TRUE(has(t, "res_from_free = \"2\"")) << t;
    EXPECT_TRUE(has(t, "project_code[1] = \"P2\"")) << t;
    EXPECT_TRUE(has(t, "POPUP bad_total (\"4\", \"5\")")) << t;
    EXPECT_TRUE(has(t, "POPUP strs_reservationok")) << t;
    EXPECT_EQ(reservations(), (rows{"W1WIDGET              000001|P1=5", "W1WIDGET              000001|P2=1"}));
    // P2's 4 plus the 2 that were free. The 3 taken over only change hands, so they leave the
    // item's total as it was.
    EXPECT_EQ(item_total(), 6);
}

TEST_F(ReservationScreens, StealsWithDecimalsAddUpExactly) {
    clear_table("st/stque.m");
    clear_table("st/stockrv.m");
    // All 3 in stock are held, 1 by P2 and 2 by P3, so P1 can be served only by taking over. The
    // "2" gives the item two decimals, which the fractional entries below need.
    stock_record(kItem, 3, 'Y', "2");
    layer("000001", 1, 1, "B1");
    layer("000002", 2, 2, "B2");
    reserved("000001", "P2", 1);
    reserved("000002", "P3", 2);
    // With nothing free the first entry falls on P2's line, so no TAB comes before it: 0.5 from P2
    // and 1.25 from P3 make the 1.75 asked for.
    const std::string t = run("=1.75\nF9\n=0.5\nTAB\n=1.25\nF9\nENTER\n",
                              [] { st_resv_qty_form("res_quantity", "P1", kItem, "", "", ""); });
    EXPECT_TRUE(has(t, "POPUP strs_reservationok")) << t;
    // Reservations are kept by layer, so P1 ends with two rows, one in each layer it took from.
    // Each layer still adds up to what it held: 0.5 + 0.5 = 1 and 1.25 + 0.75 = 2.
    EXPECT_EQ(reservations(), (rows{"W1WIDGET              000001|P1=0.5", "W1WIDGET              000001|P2=0.5",
                                    "W1WIDGET              000002|P1=1.25", "W1WIDGET              000002|P3=0.75"}));
}

TEST_F(ReservationScreens, StealsAreCheckedAgainstWhatEachProjectHolds) {
    reserved("000001", "P2", 4);
    // Taking 5 from P2, which holds 4, is refused. With the 2 free the entries would also miss the
    // 5 asked for, so the popup expected below shows that the holder's limit is tested before the
    // total. ENTER clears it, and the two F1 keys leave the list and then the form.
    const std::string t = run("=5\nF9\nTAB\n=5\nF9\nENTER\nF1\nF1\n",
                              [] { st_resv_qty_form("res_quantity", "P1", kItem, "", "", ""); });
    EXPECT_TRUE(has(t, "POPUP qty_exceeds_proj (\"P2\")")) << t;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P2=4"});
}

TEST_F(ReservationScreens, BatchLevelChangesTheLayersReservation) {
    reserved("000001", "P1", 2);
    double change = 0;
    // The quantity typed is the new total for the project, not an addition: 2 becomes 4, drawing 2
    // of the layer's 4 free.
    std::string t = run("=4\nF9\n", [&] {
        change = st_resv_qty_form("res_btch_qty", "P1", kItem, "000001", "B1", "");
    });
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=4"});
    // Lowering to 0 erases the row.
    t = run("=0\nF9\n", [&] { st_resv_qty_form("res_btch_qty", "P1", kItem, "000001", "B1", ""); });
    EXPECT_EQ(reservations(), rows{});
    // The erased row gives its 4 back to the 2 that were still free, so the whole layer is free
    // again.
    EXPECT_EQ(double(read_layer("000001").free_quantity), 6);
    // Unchanged and impossible quantities are refused; F1 leaves.
    t = run("=0\nF9\nENTER\n=9\nF9\nENTER\nF1\n",
            [&] { EXPECT_EQ(st_resv_qty_form("res_btch_qty", "P1", kItem, "000001", "B1", ""), 0); });
    EXPECT_TRUE(has(t, "POPUP res_unchanged")) << t;
    EXPECT_TRUE(has(t, "POPUP strs_insuff_free")) << t;
}

TEST_F(ReservationScreens, HoldersTheUserMayNotChangeAreLeftAlone) {
    // Installing DA0555 brings the authority check into play. only_p1 then lets the user change P1
    // but not P2, the other holder of this layer.
    set_projects({"DA0558", "DA0555"});
    reserved("000001", "P2", 3);  // 3 left free
    std::string t = run("=1\nF9\n", [] {
        st_resv_set_project_authority(only_p1);
        st_resv_qty_form("res_btch_qty", "P1", kItem, "000001", "B1", "");
    });
    // One is covered by the 3 free, so the form finishes without showing the list of stock to take
    // over.
    EXPECT_FALSE(has(t, "free_title = \"Free Stock\"")) << t;
    EXPECT_EQ(reservations(), (rows{"W1WIDGET              000001|P1=1", "W1WIDGET              000001|P2=3"}));
    // More than is free is not available at all.
    t = run("=5\nF9\nENTER\nF1\n", [] {
        st_resv_set_project_authority(only_p1);
        st_resv_qty_form("res_btch_qty", "P1", kItem, "000001", "B1", "");
    });
    EXPECT_TRUE(has(t, "POPUP qty_exceeds_avail")) << t;
    // Without the check every project under DA0555 is closed.
    t = run("ENTER\nF1\n", [] { st_resv_project_screen("P1", 'U'); });
    EXPECT_TRUE(has(t, "POPUP proj_not_auth (\"P1\")")) << t;
}

TEST_F(ReservationScreens, TheFormAsksForWhatItWasNotGiven) {
    // With every argument blank, the form asks for item, project and batch in that order before it
    // takes the quantity. Each prompt first gets a code that fails, and ENTER clears the popup
    // before the good one is typed. Choosing batch B1 also settles the layer, which is why the row
    // expected below carries sequence 000001.
    const std::string t = run(
        "=W1NOPE\nF9\nENTER\n"      // stock code not on file
        "=W1WIDGET\nF9\n"           // the item
        "=PX\nF9\nENTER\n=P1\nF9\n" // a project that does not exist, then P1
        "=ZZ\nF9\nENTER\n=B1\nF9\n" // a batch the item lacks, then B1
        "=2\nF9\n",
        [] { EXPECT_EQ(st_resv_qty_form("res_btch_qty", "", "", "", "", ""), 2); });
    EXPECT_TRUE(has(t, "POPUP bad_stockcode (\"W1NOPE\")")) << t;
    EXPECT_TRUE(has(t, "POPUP bad_projcode (\"PX\")")) << t;
    EXPECT_TRUE(has(t, "POPUP bad_batch (\"ZZ\")")) << t;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=2"});
}

TEST_F(ReservationScreens, ARequestOnTheScreenReportsATotalOtherThanAsked) {
    const child_result r = in_process(
        [] {
            // Starts at -1 so that the 0 expected below proves the call stored a total.
            double reserved = -1;
            EXPECT_EQ(st_resv_request("P1", kItem, 4, &reserved, ST_RESV_SCREEN), ST_RESV_OK);
            EXPECT_EQ(reserved, 0);
        },
        "F1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "tot_p_req = \"4         \"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP incorrect_qty (\"0\", \"4\")")) << r.transcript;
}

TEST_F(ReservationScreens, ViewsNeedProjectReservations) {
    set_projects({});
    // Each call puts up one popup, hence the two ENTER keys, and neither gets as far as opening a
    // form.
    const std::string t = run("ENTER\nENTER\n", [] {
        st_resv_screen(kItem, 'U');
        double reserved = -1;
        EXPECT_EQ(st_resv_project_stock_screen(kItem, "P1", 1, &reserved, 'U'), ST_RESV_NOT_INSTALLED);
    });
    EXPECT_TRUE(has(t, "POPUP proj_not_installed")) << t;
    EXPECT_FALSE(has(t, "FORM ")) << t;
}

TEST_F(ReservationScreens, TheProjectPromptOfAReceipt) {
    char project[21] = "";
    std::string t = run("=NOPE\nF9\nENTER\n=P2\nF9\n", [&] {
        // The prompt looks for its form under the current application, so this replaces the
        // context that run has set.
        setapp("st", "st_reserve_stock", 6);
        st_resv_project_prompt(project, "projentry_fifo_in");
        EXPECT_STREQ(project, "P2");
    });
    EXPECT_TRUE(has(t, "POPUP bad_projcode (\"NOPE\")")) << t;
    // Under DA0555 a project the user may change is taken at once.
    set_projects({"DA0558", "DA0555"});
    // The empty script is part of the test: P1 must be accepted without a key being read.
    t = run("", [&] {
        st_resv_set_project_authority(only_p1);
        setapp("st", "st_reserve_stock", 6);
        char given[21] = "P1";
        st_resv_project_prompt(given, "projentry_fifo_in");
        EXPECT_STREQ(given, "P1");
    });
    EXPECT_FALSE(has(t, "FORM ")) << t;
    // P2 is closed to the user, so the prompt opens with the code already in it. F9 is refused,
    // ENTER clears the popup, and F1 gets out.
    t = run("F9\nENTER\nF1\n", [&] {
        st_resv_set_project_authority(only_p1);
        setapp("st", "st_reserve_stock", 6);
        char given[21] = "P2";
        st_resv_project_prompt(given, "projentry_fifo_in");
    });
    EXPECT_TRUE(has(t, "POPUP proj_not_auth (\"P2\")")) << t;
}

// The prompt with the bundles' authority service: the reserve bit of the
// clerk's authority for the project opens it; without project authority
// every project is open.
TEST_F(ReservationScreens, TheClerksProjectAuthorityOpensAProject) {
    set_projects({"DA0558", "DA0555"});
    set_key("PR_AUTH", "YES");
    // 131072 is bit 17, the one that opens a project for reservations. P2's value of 1 sets a
    // different bit, which shows that having some authority is not enough.
    for (const auto& [project, value] : {std::pair{"P1", "131072"}, std::pair{"P2", "1"}}) {
        pruspa_row r{};
        field_pad(r.user, sizeof r.user, "CLERK");
        field_pad(r.project, sizeof r.project, project);
        field_pad(r.code, sizeof r.code, "STOCK");
        field_set(r.authority, value);
        put_row("pr/pruspa.m", r);
    }
    const auto prompt = [](const char* code) {
        // The inner lambda keeps only the pointer, so the code passed in must outlive the run;
        // string literals do.
        return [code] {
            // Must name the user in the rows stored above, or the service would find no authority
            // for P1.
            setenv("VESTRA_USER", "CLERK", 1);
            st_resv_set_project_authority(pr_auth_project);
            setapp("st", "st_reserve_stock", 6);
            char given[21] = {};
            std::snprintf(given, sizeof given, "%s", code);
            st_resv_project_prompt(given, "projentry_fifo_in");
        };
    };
    std::string t = run("", prompt("P1"));
    EXPECT_FALSE(has(t, "FORM ")) << t;
    t = run("F9\nENTER\nF1\n", prompt("P2"));
    EXPECT_TRUE(has(t, "POPUP proj_not_auth (\"P2\")")) << t;
    set_key("PR_AUTH", "NO");
    // P2's row still lacks the bit, yet with PR_AUTH at NO the project is taken without a prompt.
    t = run("", prompt("P2"));
    EXPECT_FALSE(has(t, "FORM ")) << t;
    // The fixture's setup does not touch PR_AUTH, so the test puts it back itself to keep it from
    // later tests.
    set_key("PR_AUTH", nullptr);
}

TEST_F(ReservationScreens, BrowsesOfItemsBatchesAndProjects) {
    stock_record("W1FLAT                ", 5, 'N');  // outside the queue: not offered
    stock_record("W1EMPTY               ", 0);       // without stock: not offered
    layer("000002", 3, 2.5, "B2");
    // One script serves three browses: F9 takes the first item, then DOWN and F9 take the second
    // layer and the second project. W1EMPTY and W1FLAT sort ahead of W1WIDGET, so the first F9
    // would pick the wrong item if either were listed.
    const std::string t = run("F9\nDOWN\nF9\nDOWN\nF9\n", [] {
        char item[23] = "";
        EXPECT_EQ(st_resv_stock_browse(item), 9);
        EXPECT_EQ(std::string(item), kItem);
        // Goes in as a short stock code and comes back as the full 28-character layer key, so the
        // buffer needs room for that and the terminator.
        char layer[29] = "W1WIDGET";
        char batch[12] = "";
        EXPECT_EQ(st_resv_batch_browse(layer, batch, 2), 9);
        EXPECT_EQ(std::string(layer), layer_key("000002"));
        EXPECT_STREQ(batch, "B2");
        char project[21] = "";
        EXPECT_EQ(st_resv_project_browse(project), 9);
        EXPECT_STREQ(project, "P2");
    });
    EXPECT_TRUE(has(t, "BROWSE \"Stock items\"")) << t;
    EXPECT_FALSE(has(t, "W1FLAT")) << t;
    EXPECT_FALSE(has(t, "W1EMPTY")) << t;
    EXPECT_TRUE(has(t, "2.50")) << t;
    EXPECT_TRUE(has(t, "BROWSE \"Projects\"")) << t;
    EXPECT_TRUE(has(t, "Second project")) << t;
}

}  // namespace
