// The EC screens under the script driver on a temporary company: the
// checks of F9, deletion of a supplier's row of another company, the own
// state of a purchase order, goods for processing and a save that fails.
#include "common/tax/ec_trade/ec_screens.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/tax/ec_trade/ec_party.h"
#include "platform/base/strings.h"
#include "records/access/record_access.h"
#include "records/services/services_test_support.h"

namespace {

// Copies the row's memory as it stands, so a row must start from {} for its unset fields to be
// zero in the stored bytes.
template <class R>
std::string bytes(const R& r) {
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// One row layout serves both ledgers: the tests put what this builds into the customer file and
// into the supplier files alike.
std::string party(const char* account, const char* state) {
    slcuste_row r{};
    field_set(r.account, account);
    field_set(r.state, state);
    return bytes(r);
}

// Gives every test company c1 with one service item, SERV1, and one warehouse, 01. GB is the
// company's own state and has a registration number. DE is the warehouse's own state but has no
// VATREG key, so a purchase order that names it is refused.
class EcScreens : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "SL_INSTAL", "YES");
        set_key("c1", "ST_INSTAL", "YES");
        set_key("c1", "PL_INSTAL", "YES");
        set_key("c1", "ECSTATE", "GB");
        set_key("c1", "NONECSTATE", "XN");
        // The trailing blank belongs to the key: ec_our_vat_regno pads the state to three
        // characters after VATREG.
        set_key("c1", "VATREGGB ", "GB111");
        stocke_row service{};
        field_set(service.item_key, "SERV1");
        field_set(service.statistic_ind, "Y");
        put_rows("c1", "op/opserve.m", {bytes(service)});
        stkwhe_row wh{};
        field_set(wh.warehouse, "01");
        field_set(wh.our_ssd_state, "DE");
        field_set(wh.our_vat_state, "DE");
        put_rows("c1", "st/stkwhe.m", {bytes(wh)});
    }
};

// The first F9 meets a number without a state and is refused; ENTER closes the pop-up, UP goes
// back to the state and GB is filled in. The last two answers of -1 show that the screen saved and
// that the row can then be found.
TEST_F(EcScreens, ARegistrationNumberWithoutItsState) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("r", ec_party_screen("C005", 0, 0, ""));
            note("stored", ec_party_ext_read("C005", nullptr, 0, ""));
        },
        // no registration state, a number: refused until the state is given
        "ENTER\n=GB555\nF9\nENTER\nUP\n=GB\nF9\nENTER\n");
    EXPECT_EQ(child_value(run.out, "r"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "stored"), "-1");
    EXPECT_EQ(count_lines(run.transcript, "POPUP ec_both_vatreg_flds"), 1) << run.transcript;
}

// The same account stands in three places: supplier in c2, supplier in c1 and customer in c1. An
// erase that mistook the company or the ledger would hit one of the two rows in c1, so both are
// read afterwards. The screen answers 0 after the erase, not the -1 of a save.
TEST_F(EcScreens, F5OnAnotherCompanysSupplierErasesThatRowOnly) {
    make_company("c2");
    put_rows("c2", "pl/plsuppe.m", {party("S001", "IT")});
    put_rows("c1", "pl/plsuppe.m", {party("S001", "FR")});
    put_rows("c1", "sl/slcuste.m", {party("S001", "ES")});
    // In a child: the catalogue keeps the other company's table it opened
    // for the rest of the process, and each test's companies are in a root
    // of their own.
    const child_run run = in_child(
        [] {
            open_company("c1");
            note("r", ec_party_screen("S001", 1, 0, "c2"));
            note("c2", ec_party_ext_read("S001", nullptr, 1, "c2"));
            note("c1_supplier", ec_party_ext_read("S001", nullptr, 1, ""));
            note("c1_customer", ec_party_ext_read("S001", nullptr, 0, ""));
        },
        "F5\nF9\n");
    EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript;
    EXPECT_EQ(child_value(run.out, "c2"), "0");
    EXPECT_EQ(child_value(run.out, "c1_supplier"), "-1");
    EXPECT_EQ(child_value(run.out, "c1_customer"), "-1");
}

// One script feeds three screens in turn. SERV1 refuses X and then saves E; SERV2, which SetUp did
// not store, accepts a blank indicator; the last F1 closes SERV1 in display mode, which answers -1
// although nothing is edited.
TEST_F(EcScreens, TheStatisticsIndicatorOfAnItem) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("r", ec_item_screen("SERV1", EC_SO_SERVICE, 0, 0));
            stocke_row row{};
            ec_item_read("SERV1", &row, nullptr, nullptr, EC_SO_SERVICE);
            note("ind", std::string(field_text(row.statistic_ind)));
            note("blank", ec_item_screen("SERV2", EC_SO_SERVICE, 0, 0));
            note("shown", ec_item_screen("SERV1", EC_SO_SERVICE, 0, 1));
        },
        "=X\nF9\nENTER\n=E\nF9\n=\nF9\nF1\n");
    EXPECT_EQ(child_value(run.out, "r"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "ind"), "E");
    EXPECT_EQ(child_value(run.out, "blank"), "-1");
    EXPECT_EQ(child_value(run.out, "shown"), "-1");
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_stats_ind"), 1) << run.transcript;
}

// A weight with more decimals than STECKGDEC gives is refused for its
// decimals; one that is no number, or below 0, as no weight.
TEST_F(EcScreens, AWeightIsRefusedForItsDecimalsOrAsNoWeight) {
    // The first two weights each have one decimal more than allowed, and the pop-up must name the
    // allowed count. The last case is the first weight again with one decimal allowed, so it shows
    // that the setting decides and not the number itself.
    const struct {
        const char* weight;
        const char* decimals;
        const char* refusal;  // "" when taken
    } cases[] = {
        {"1.2", "0", "POPUP weight_decimals (\"0\")"},
        {"1.25", "1", "POPUP weight_decimals (\"1\")"},
        {"1.2x", "1", "POPUP invalid_weight"},
        {"-1", "1", "POPUP invalid_weight"},
        {"1.2", "1", ""},
    };
    for (const auto& c : cases) {
        // Set before the child opens the company, so that each case runs under its own number of
        // decimals.
        set_key("c1", "STECKGDEC", c.decimals);
        const bool refused = *c.refusal != 0;
        const child_run run = in_process(
            [] {
                open_company("c1");
                note("r", ec_item_screen("SERV1", EC_SO_SERVICE, 0, 0));
            },
            std::string("TAB\nTAB\nTAB\n=") + c.weight + "\nF9\n" + (refused ? "ENTER\nF1\n" : ""));
        // Three TABs lead to the weight. A refused case needs ENTER to close the pop-up and F1 to
        // leave the screen; an accepted one ends with F9, and further keys would have no screen to
        // go to.
        if (refused) {
            EXPECT_EQ(count_lines(run.transcript, c.refusal), 1) << c.weight << "\n" << run.transcript;
            // The cursor is back on the weight.
            EXPECT_NE(run.transcript.find(std::string("READ ec_trade_item.EC_weight = \"") + c.weight),
                      std::string::npos)
                << run.transcript;
        } else {
            EXPECT_EQ(child_value(run.out, "r"), "-1") << c.weight << "\n" << run.transcript;
            EXPECT_EQ(run.transcript.find("POPUP"), std::string::npos) << run.transcript;
        }
    }
}

// The first order is saved with a blank state and stores GB, the company's ECSTATE. The second is
// given DE, is refused for want of a registration and is left with F1, so it answers 0 and no row
// exists. The third runs in mode 1, takes no keys from the script and stores GB as well.
TEST_F(EcScreens, TheOwnStateOfAPurchaseOrder) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("blank", ec_po_header_screen("PO00000001", 0));
            poheade_row row{};
            ec_po_head_read("PO00000001", &row);
            note("stored", std::string(field_text(row.our_state)));
            note("unregistered", ec_po_header_screen("PO00000002", 0));
            note("missing", ec_po_head_read("PO00000002", nullptr));
            note("silent", ec_po_header_screen("PO00000003", 1));
            ec_po_head_read("PO00000003", &row);
            note("silent_state", std::string(field_text(row.our_state)));
        },
        "=\nF9\n=DE\nF9\nENTER\nF1\n");
    EXPECT_EQ(child_value(run.out, "blank"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "stored"), "GB");
    EXPECT_EQ(child_value(run.out, "unregistered"), "0");
    EXPECT_EQ(child_value(run.out, "missing"), "0");
    EXPECT_EQ(count_lines(run.transcript, "POPUP no_reg_no (\"DE\")"), 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "silent"), "-1");
    EXPECT_EQ(child_value(run.out, "silent_state"), "GB");
}

// Twelve DOWNs lead from the first field of the line screen to the goods-for-processing item, so a
// field added or removed above it changes this count. The unknown item is refused once; after it
// is blanked the line saves with an empty item.
TEST_F(EcScreens, AnUnknownGoodsForProcessingItem) {
    std::string script;
    for (int i = 0; i < 12; ++i) script += "DOWN\n";
    script += "=NOSUCH\nF9\nENTER\nDOWN\n=\nF9\n";
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("r", ec_line_stats_build("ORD0000001   1", "C001", "SERV1", EC_SO_SERVICE, "1", EC_SO_LINE, 0, 2, 2,
                                          1, 0, -1, 0, "", 0, ""));
            opdete_row row{};
            note("stored", ec_line_read("ORD0000001   1", &row, EC_SO_LINE, -1, 0));
            note("gfp", std::string(field_text(row.gfp_item)));
        },
        script);
    EXPECT_EQ(child_value(run.out, "r"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "stored"), "-1");
    EXPECT_EQ(child_value(run.out, "gfp"), "");
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_goods_proc"), 1) << run.transcript;
}

// The holder takes the row at once and keeps it for 1.5 seconds, while the clerk's screen starts
// after 0.5. The save has to fall between the two; a much slower or faster script would miss the
// held row. F1 then leaves the screen that stayed open, hence the 0.
TEST_F(EcScreens, AFailedSaveShowsItsStatusAndTheScreenStays) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // Another user holds the warehouse's row while the clerk saves.
            const pid_t holder = fork();
            if (holder == 0) {
                open_company("c1");
                stkwhe_row row{};
                char key[RECORD_KEY_MAX + 1] = "01";
                FileRead(34, 2, 'D', 1, key, 1, &row, 0);
                usleep(1500 * 1000);
                // Ends the holder without running the exit handlers or flushing the stream buffers
                // it inherited from the parent at the fork.
                _exit(0);
            }
            usleep(500 * 1000);
            note("r", ec_warehouse_screen("01", 0));
            int status = 0;
            // Collects the holder, so that it does not outlive the test and its temporary company.
            waitpid(holder, &status, 0);
        },
        "F9\nENTER\nF1\n");
    EXPECT_EQ(child_value(run.out, "r"), "0") << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP ec_write_failed"), 1) << run.transcript;
}

}  // namespace
