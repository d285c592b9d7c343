// Project stock reservations: the reservation of one layer with its total
// and audit, changes and releases in one transaction, the automatic
// reservation over the layers, the totals, and two processes reserving
// the same layer.
#include "common/stock/stock_reservations/reservations.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_reservations/reservation_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/project_bom.h"

namespace {

using namespace common_test;
using namespace resv_test;

// Nothing reads this pointer by name. Initialising it runs temp_company() during static
// initialisation, before any test body.
TempCompanyEnvironment* const company = temp_company();

using rows = std::vector<std::string>;

// Each test starts from a product with 10 units and one layer, 000001, holding 5 of which 3 are
// free. The gap matters: a reservation has to be measured against the free 3, not against the 5 in
// the layer.
class Reservations : public ::testing::Test {
protected:
    void SetUp() override {
        setup();
        stock_record(kItem, 10);
        layer("000001", 5, 3, "B1");
    }
    // The reserve call in a child at the given time of day.
    static int reserve_at(const char* time, const char* sequence, const char* project, double qty) {
        // The time becomes part of the audit key, so calls with different times leave separate
        // audit rows and calls with the same time share one. It is set in the environment of the
        // calling process, so this is to be called inside in_process, where the change ends with
        // the child.
        setenv("VESTRA_TIME", time, 1);
        return st_resv_reserve(-1, layer_key(sequence).c_str(), project, qty);
    }
};

TEST_F(Reservations, AReservationTakesTheLayersFreeQuantity) {
    const child_result r = in_process([] {
        setenv("VESTRA_USER", "clerk", 1);
        setapp("st", "st_goods_in", 10);
        // 5 is within the layer's quantity but above its free 3, so the call answers 100. The
        // checks that follow show that the refusal left no reservation, total or audit row behind.
        EXPECT_EQ(reserve_at("10:00:00", "000001", "P1", 5), ST_RESV_LAYER_SHORT);
        EXPECT_EQ(reservations(), rows{});
        // -1 means here that the product has no total row yet. That differs from the 0 which stays
        // behind once a reservation was made and released.
        EXPECT_EQ(item_total(), -1);
        EXPECT_TRUE(audit_rows().empty());
        EXPECT_EQ(double(read_layer("000001").free_quantity), 3);
        EXPECT_EQ(reserve_at("10:00:01", "000001", "P1", 3), ST_RESV_OK);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(double(read_layer("000001").free_quantity), 0);
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=3"});
    EXPECT_EQ(item_total(), 3);
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 1u);
    // The expected text borrows the key's own tail from offset 48, so only the first 48 characters
    // are really compared: the project padded to 20, then the 28 of the layer key. The time is
    // checked from offset 56, and the eight characters between are left open.
    EXPECT_EQ(std::string(audit[0].audit_key),
              "P1                  W1WIDGET              000001" + std::string(audit[0].audit_key + 48));
    EXPECT_EQ(std::string(audit[0].audit_key + 56), "10:00:01");
    EXPECT_STREQ(audit[0].batch_no, "B1");
    EXPECT_EQ(double(audit[0].new_qty), 3);
    EXPECT_EQ(double(audit[0].old_qty), 0);
    EXPECT_STREQ(audit[0].user_name, "clerk");
    EXPECT_STREQ(audit[0].module, "st");
    EXPECT_STREQ(audit[0].application, "st_goods_in");
    // The product's total is a new row with its three flags 'N'.
    const int h = dbi_open("st/stockrv.m", 0, 0, 0);
    stockrv_row t{};
    char key[32] = "W1WIDGET              ";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &t, sizeof t), 0);
    dbi_close(h, 0);
    EXPECT_STREQ(t.po_review, "N");
    EXPECT_STREQ(t.so_review, "N");
    EXPECT_STREQ(t.wo_review, "N");
}

// Takes one reservation of 3 down to 2, keeps it at 2, then releases it, and follows the free
// quantity, the product total, the audit and the commitment through each step. The refused calls
// after the release must change none of them.
TEST_F(Reservations, LoweringGivesStockBackAndLowersTheCommitments) {
    reserved("000001", "P1", 3);
    // The project's bill of materials holds 3 of the item committed.
    bom_commitment("P1", 3);
    const child_result r = in_process([] {
        EXPECT_EQ(reserve_at("10:00:00", "000001", "P1", 2), ST_RESV_OK);
        // The starting reservation of 3 had used up all that was free, so lowering it to 2 gives
        // exactly 1 back.
        EXPECT_EQ(double(read_layer("000001").free_quantity), 1);
        EXPECT_EQ(item_total(), 2);
        // Unchanged: the row stays, the audit notes it.
        EXPECT_EQ(reserve_at("10:00:01", "000001", "P1", 2), ST_RESV_OK);
        EXPECT_EQ(reserve_at("10:00:02", "000001", "P1", 0), ST_RESV_OK);
        // The release before this one removed the row, so a second release finds nothing and
        // answers 12 rather than passing as a change from 0 to 0.
        EXPECT_EQ(reserve_at("10:00:03", "000001", "P1", 0), ST_RESV_NONE_TO_RELEASE);
        EXPECT_EQ(reserve_at("10:00:04", "000001", "P1", -1), ST_RESV_BAD_QTY);
        EXPECT_EQ(reserve_at("10:00:05", "000009", "P1", 1), ST_RESV_NO_LAYER);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(reservations(), rows{});
    EXPECT_EQ(double(read_layer("000001").free_quantity), 3);
    // The total row outlives the last reservation and stays at 0; it is not deleted.
    EXPECT_EQ(item_total(), 0);
    const auto audit = audit_rows();
    // Three rows for three accepted calls: 3 to 2, 2 to 2 and 2 to 0. The release of nothing, the
    // negative quantity and the missing layer leave no audit.
    ASSERT_EQ(audit.size(), 3u);
    EXPECT_EQ(double(audit[0].new_qty), 2);
    EXPECT_EQ(double(audit[0].old_qty), 3);
    EXPECT_EQ(double(audit[2].new_qty), 0);
    EXPECT_EQ(double(audit[2].old_qty), 2);
    EXPECT_EQ(double(bom_detail().committed), 0);  // down with the reservation, to 2 and then to 0
}

// Both calls carry the same project, layer and time and so the same audit key. The second must
// fold into the first row instead of failing as a duplicate, which would undo the whole change.
TEST_F(Reservations, TwoChangesInOneSecondKeepOneAuditRow) {
    const child_result r = in_process([] {
        EXPECT_EQ(reserve_at("10:00:00", "000001", "P1", 1), ST_RESV_OK);
        EXPECT_EQ(reserve_at("10:00:00", "000001", "P1", 2), ST_RESV_OK);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto audit = audit_rows();
    ASSERT_EQ(audit.size(), 1u);
    // The merged row spans both changes: the old quantity of the first, 0, and the new quantity of
    // the second, 2. The step through 1 is not kept.
    EXPECT_EQ(double(audit[0].new_qty), 2);
    EXPECT_EQ(double(audit[0].old_qty), 0);
}

TEST_F(Reservations, AnItemOutsideTheQueueIsRefusedFirst) {
    // Writes the same product again, now as not tracked in the queue.
    stock_record(kItem, 10, 'N');
    const child_result r = in_process([] {
        // The layer does not exist and the quantity is negative, yet the answer is 6. This fixes
        // the order of the checks: tracking is looked at before the quantity and before the layer.
        EXPECT_EQ(st_resv_reserve(-1, layer_key("000009").c_str(), "P1", -5), ST_RESV_NO_ITEM_TRACK);
        EXPECT_EQ(st_resv_reserve(-1, layer_key("000001", "W1NONE                ").c_str(), "P1", 1),
                  ST_RESV_STOCK_READ);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(reservations(), rows{});
}

TEST_F(Reservations, AFailedWriteKeepsNothing) {
    // The caller's queue handle cannot write: the layer's rewrite fails
    // after the reservation row was written.
    const child_result r = in_process([] {
        const int queue = dbi_open("st/stque.m", 0, 0, 0);
        ASSERT_GE(queue, 0);
        char key[40];
        std::snprintf(key, sizeof key, "%s", layer_key("000001").c_str());
        // Proves that the handle can find and read the layer, so the failure below comes from the
        // write and not from a missing row.
        ASSERT_GE(dbi_read(queue, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
        EXPECT_EQ(st_resv_reserve(queue, layer_key("000001").c_str(), "P1", 2), ST_RESV_RESERVE_BUSY);
        dbi_close(queue, 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The reservation row had already been written when the layer failed, so it would show up here
    // if the transaction were not rolled back as a whole.
    EXPECT_EQ(reservations(), rows{});
    EXPECT_EQ(item_total(), -1);
    EXPECT_TRUE(audit_rows().empty());
    EXPECT_EQ(double(read_layer("000001").free_quantity), 3);
}

TEST_F(Reservations, ACallersTransactionIsJoined) {
    const child_result r = in_process([] {
        dbi_beginx();
        EXPECT_EQ(st_resv_reserve(-1, layer_key("000001").c_str(), "P1", 2), ST_RESV_OK);
        // The reservation reported success inside the caller's transaction, but the caller's abort
        // must still undo it. If the operation committed by itself, the row and the lowered free
        // quantity would survive.
        dbi_abortx();
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(reservations(), rows{});
    EXPECT_EQ(double(read_layer("000001").free_quantity), 3);
}

// The two halves lock different tables and expect different codes: 101 for the layer and 103 for
// the reservation row. In the second half the layer itself is free to lock, so the call gets as
// far as the reservation.
TEST_F(Reservations, LockedRowsAreNotWaitedFor) {
    with_row_locked("st/stque.m", layer_key("000001").c_str(), [] {
        const child_result r = in_process(
            [] { EXPECT_EQ(st_resv_reserve(-1, layer_key("000001").c_str(), "P1", 1), ST_RESV_QUEUE_BUSY); });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    reserved("000001", "P1", 1);
    // The key of a reservation row is the 28 character layer key followed directly by the project.
    with_row_locked("st/stresrv.m", (layer_key("000001") + "P1").c_str(), [] {
        const child_result r = in_process(
            [] { EXPECT_EQ(st_resv_reserve(-1, layer_key("000001").c_str(), "P1", 2), ST_RESV_RESERVE_BUSY); });
        EXPECT_EQ(r.status, 0) << r.transcript;
    });
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=1"});
    // 3 free less the 1 reserved beforehand. The refused raise to 2 took nothing more.
    EXPECT_EQ(double(read_layer("000001").free_quantity), 2);
}

TEST_F(Reservations, TwoProcessesNeverReserveMoreThanIsFree) {
    // The database is closed before the fork so that no process works on a connection inherited
    // from another; each child and later the parent open the company for themselves.
    dbi_shutdown();
    // Output still in the buffer would be copied into both children and could be printed more than
    // once.
    std::fflush(nullptr);
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            db_company_open("t1");
            const char* projects[] = {"A1", "A2", "A3", "A4", "A5", "B1", "B2", "B3", "B4", "B5"};
            // Each child uses five projects of its own, so the ten calls compete only for the
            // layer and the product total, never for the same reservation row. The results are not
            // looked at, because a call may properly be refused for a lock or for want of free
            // stock.
            for (int i = 0; i < 5; ++i) st_resv_reserve(-1, layer_key("000001").c_str(), projects[p * 5 + i], 1);
            // Leaves without running exit handlers or the rest of the test program in the child.
            _exit(0);
        }
    }
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    db_company_open("t1");
    const stque_row l = read_layer("000001");
    EXPECT_GE(double(l.free_quantity), 0);
    // Every reservation is for 1, so the number of rows is also the quantity reserved, and with
    // what is still free it must give the starting 3. It holds however many calls got through: 2
    // rows leave 1 free, 3 rows leave none.
    EXPECT_EQ(reservations().size() + l.free_quantity, 3u);
    EXPECT_EQ(item_total(), static_cast<double>(reservations().size()));
}

TEST_F(Reservations, Totals) {
    layer("000002", 4, 4, "B2");
    reserved("000001", "P1", 1);
    reserved("000001", "P2", 2);
    reserved("000002", "P1", 3);
    stock_record("W1OTHER               ", 1);
    // The other product's layer has the same sequence, 000001, and the same project reserves on
    // it. A total that ignored the stock key would give P1 5 instead of 4.
    layer("000001", 1, 1, "O1", 'Y', "", "W1OTHER               ");
    reserved("000001", "P1", 1, "W1OTHER               ");
    stalloc_row a{};
    // Copies the 28 key characters without a terminator, as the record's key fields lie one after
    // the other.
    std::memcpy(&a, layer_key("000002").data(), 28);
    field_set(a.order_ref, "SORD0000001   1");
    a.alloc_qty = 0.5;
    put_row("st/stalloc.m", a);
    const child_result r = in_process([] {
        // Starts at a value other than 0, so that the check below shows the call really set it.
        int status = 9;
        EXPECT_EQ(st_resv_qty("P1", layer_key("000001").c_str(), &status), 1);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(st_resv_qty("P3", layer_key("000001").c_str(), nullptr), 0);
        // P1 holds 1 on the first layer and 3 on the second, which makes 4. With the 2 of P2 the
        // product comes to 6, and the first layer alone to 1 + 2 = 3.
        EXPECT_EQ(st_resv_project_qty(kItem, "P1", nullptr), 4);
        EXPECT_EQ(st_resv_project_qty(kItem, "P2", nullptr), 2);
        EXPECT_EQ(st_resv_layer_total(layer_key("000001").c_str(), nullptr), 3);
        EXPECT_EQ(st_resv_item_total(kItem, nullptr), 6);
        EXPECT_EQ(st_alloc_layer_total(layer_key("000002").c_str(), nullptr), 0.5);
        EXPECT_EQ(st_alloc_item_total(kItem, nullptr), 0.5);
        EXPECT_EQ(st_alloc_item_total("W1OTHER               ", nullptr), 0);
        // A code with a quote selects exactly its rows.
        EXPECT_EQ(st_resv_project_qty(kItem, "P1'", nullptr), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

TEST_F(Reservations, ItemCheck) {
    stock_row s{};
    s.traceability[0] = 'N';
    s.units = 4;
    // There is stock here, so the refusal can only come from the tracking flag. With the flag on,
    // the same record passes until its units drop to 0.
    EXPECT_EQ(st_resv_item_check(s), ST_RESV_NO_ITEM_TRACK);
    s.traceability[0] = 'Y';
    EXPECT_EQ(st_resv_item_check(s), ST_RESV_OK);
    s.units = 0;
    EXPECT_EQ(st_resv_item_check(s), ST_RESV_NOT_ENOUGH_FREE);
}

TEST_F(Reservations, MessagesOfTheCodes) {
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 10);
            // Eight codes give eight pop-ups, and the input holds one ENTER for each; a code added
            // here needs another. 9 and 55 have no message and must show the fallback text.
            for (int code : {0, 6, 12, 100, 103, 105, 9, 55}) st_resv_message(code);
            // The messages are shown under another application, so this checks that the caller's
            // context was put back after the last one.
            EXPECT_STREQ(c_appid, "op/order_entry");
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    for (const char* key : {"POPUP strs_reservationok", "POPUP strs_noitemtrack", "POPUP strs_del_nores",
                            "POPUP strs_insuff_free", "POPUP strs_resrv_file_busy", "POPUP proj_not_installed"})
        EXPECT_NE(r.transcript.find(key), std::string::npos) << key << r.transcript;
    size_t n = 0;
    // Steps from hit to hit to count the fallback text, which must appear once for 9 and once for
    // 55.
    for (size_t at = r.transcript.find("No message!!!"); at != std::string::npos;
         at = r.transcript.find("No message!!!", at + 1))
        ++n;
    EXPECT_EQ(n, 2u) << r.transcript;
}

// ---------------------------------------------------------------- requests

class ReservationRequests : public Reservations {
protected:
    void SetUp() override {
        Reservations::SetUp();
        // The base fixture's layer 000001 has to go first, since the layers below use the same
        // sequence with other quantities.
        clear_table("st/stque.m");
        // 6 inspected and 4 awaiting inspection.
        layer("000001", 4, 4, "G1");
        layer("000002", 2, 2, "G2");
        layer("000003", 4, 4, "U1", 'N');
    }
};

// Asks for 10 where only 6 are inspected, so the missing 4 depend on both the setting and the
// clerk's answer. In the two refusals the 6 already reserved stay reserved, and the quantity
// handed back says so.
TEST_F(ReservationRequests, AutomaticUsesUninspectedStockOnlyWhenAllowed) {
    const struct {
        const char* inspect;
        const char* answer;
        int code;
        double reserved;
        rows left;
    } cases[] = {
        {"WARNING", "F9\n", ST_RESV_OK, 10,
         {"W1WIDGET              000001|P1=4", "W1WIDGET              000002|P1=2",
          "W1WIDGET              000003|P1=4"}},
        {"FORBIDDEN", "F9\n", ST_RESV_NO_INSPECT, 6,
         {"W1WIDGET              000001|P1=4", "W1WIDGET              000002|P1=2"}},
        {"WARNING", "F1\n", ST_RESV_NOT_ENOUGH_GOOD, 6,
         {"W1WIDGET              000001|P1=4", "W1WIDGET              000002|P1=2"}},
    };
    for (const auto& c : cases) {
        // The framework ran this once before the test; running it again for each case clears the
        // reservations the previous case left.
        SetUp();
        // Must be set before the request, which loads the stock settings at its start.
        set_key("STINSPECT", c.inspect);
        const child_result r = in_process(
            [&] {
                double reserved = -1;
                EXPECT_EQ(st_resv_request("P1", kItem, 10, &reserved, ST_RESV_AUTO), c.code);
                EXPECT_EQ(reserved, c.reserved);
            },
            c.answer);
        ASSERT_EQ(r.status, 0) << c.inspect << r.transcript;
        // The question is expected in all three cases, also under FORBIDDEN, where the clerk's F9
        // is then turned down with 14.
        EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("use stock awaiting inspection"), std::string::npos) << r.transcript;
        EXPECT_EQ(reservations(), c.left) << c.inspect << c.answer;
    }
}

TEST_F(ReservationRequests, AutomaticKeepsWhatIsHeldExactlyAndReleasesOnZero) {
    // P1's 2 sit on the second layer on purpose. A release and a new reservation in key order
    // would move them to the first layer, which still has 3 free, and would leave audit rows.
    reserved("000002", "P1", 2);
    reserved("000001", "P2", 1);
    const child_result r = in_process([] {
        double reserved = -1;
        EXPECT_EQ(st_resv_request("P1", kItem, 2, &reserved, ST_RESV_AUTO), ST_RESV_OK);
        EXPECT_EQ(reserved, 2);
        EXPECT_TRUE(audit_rows().empty());  // no row touched
        // 0 releases what P1 holds on the product and leaves P2's reservation alone.
        EXPECT_EQ(st_resv_request("P1", kItem, 0, &reserved, ST_RESV_AUTO), ST_RESV_OK);
        EXPECT_EQ(reserved, 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("POP"), std::string::npos) << r.transcript;  // not asked
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P2=1"});
}

// Of the 10 in the queue only the 5 of the last layer can be used. The held 2 and the expired 3
// come first in key order, so the pass has to step over them and go on.
TEST_F(ReservationRequests, AutomaticPassesOverHeldAndExpiredLayers) {
    clear_table("st/stque.m");
    layer("000001", 2, 2, "H1");
    layer("000002", 3, 3, "E1", 'Y', "01/01/20");
    layer("000003", 5, 5, "G1");
    stquea_row hold{};
    std::memcpy(hold.base_key, layer_key("000001").data(), 28);
    field_set(hold.stock_held_flag, "Y");
    put_row("st/stquea.m", hold);
    set_key("STEXPIRY", "YES");
    set_key("STWARNDAYS", "0");
    const child_result r = in_process([] {
        double reserved = -1;
        // Held and expired stock but none awaiting inspection: not enough
        // good stock.
        EXPECT_EQ(st_resv_request("P1", kItem, 8, &reserved, ST_RESV_AUTO), ST_RESV_NOT_ENOUGH_GOOD);
        EXPECT_EQ(reserved, 5);
        // The passed-over totals explain the shortfall: 8 wanted, 5 reserved, with 2 held and 3
        // expired left out.
        EXPECT_EQ(st_resv_last_skipped().held, 2);
        EXPECT_EQ(st_resv_last_skipped().expired, 3);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000003|P1=5"});
}

TEST_F(ReservationRequests, RequestsRefuseWhatTheyCannotReserve) {
    stock_record("W1FLAT                ", 3, 'N');
    const child_result r = in_process(
        [] {
            // One variable serves all the calls; it is only checked after the last, which must
            // replace the -1 with 3.
            double reserved = -1;
            EXPECT_EQ(st_resv_request("", kItem, 1, &reserved, ST_RESV_AUTO), ST_RESV_BAD_PROJECT);
            EXPECT_EQ(st_resv_request("P1", "", 1, &reserved, ST_RESV_AUTO), ST_RESV_BAD_ITEM);
            EXPECT_EQ(st_resv_request("P1", kItem, -1, &reserved, ST_RESV_AUTO), ST_RESV_BAD_QTY);
            EXPECT_EQ(st_resv_request("P1", "W1NONE                ", 1, &reserved, ST_RESV_AUTO),
                      ST_RESV_STOCK_READ);
            EXPECT_EQ(st_resv_request("P1", "W1FLAT                ", 1, &reserved, ST_RESV_AUTO),
                      ST_RESV_NO_ITEM_TRACK);
            // Asked before everything is released; F1 keeps it.
            EXPECT_EQ(st_resv_request("P1", kItem, 0, &reserved, ST_RESV_ASK), ST_RESV_CANCELLED);
            // The choice of the way: F1 abandons, another key is refused.
            EXPECT_EQ(st_resv_request("P1", kItem, 3, &reserved, ST_RESV_ASK), ST_RESV_CANCELLED);
            // The third key of the input, F8, answers this choice. The two F1 went to the release
            // question and to the first choice; the refusals above ask nothing, so they use up no
            // key.
            EXPECT_EQ(st_resv_request("P1", kItem, 3, &reserved, ST_RESV_ASK), ST_RESV_OK);
            EXPECT_EQ(reserved, 3);
        },
        "F1\nF1\nF8\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Release all reservations"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Reserve W1WIDGET"), std::string::npos) << r.transcript;
    // The first layer has 4, which covers the 3, so the later layers are not touched.
    EXPECT_EQ(reservations(), rows{"W1WIDGET              000001|P1=3"});
}

}  // namespace
