// Stock history rows and issue memos: their numbering (up from 000000 per
// product and day, down from 999999 per layer), what they copy from the
// layer, the limits of their number ranges, and two processes numbering
// at once.
#include "common/stock/stock_history/stock_history.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/testing/read_back.h"
#include "tables/extensions_stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;
using read_back::rows_of;
using read_back::count_of;

// Set at namespace scope, so temp_company() runs before gtest starts a test.
TempCompanyEnvironment* const company = temp_company();

// Eight characters and fourteen blanks make the 22 of a stock key. Adding a six-digit day gives
// the 28 characters next_number compares, and adding a six-digit sequence gives the 28 of a layer
// key, so the blanks must stay.
const char* const kKey = "W1WIDGET              ";

// Columns other than the key stay zero, the standard cost among them, so a cost of 2.5 in a
// history row can only have come from the layer.
stock_row product() {
    stock_row r{};
    stock_row_key_set(r, std::string_view(kKey, 22));
    return r;
}

// The four unit costs differ, so two swapped columns would show, and they are exact in binary, so
// the tests can compare them with EXPECT_EQ. The serial number takes up the full 20 characters.
stque_row layer(const char* sequence) {
    stque_row q{};
    std::memcpy(q.stock_key, kKey, 22);
    field_set(q.sequence, sequence);
    field_set(q.batch_number, "B1");
    field_set(q.bin, "BIN7");
    field_set(q.lot_number, "LOT9");
    field_set(q.expiry_date, "31/12/25");
    field_set(q.serial_number, "SERIAL-20-CHARACTERS");
    q.unit_cost = 2.5;
    q.unit_cost_2 = 0.5;
    q.unit_cost_3 = 0.25;
    q.unit_cost_4 = 0.125;
    return q;
}

// The day number of a date as the history key holds it.
std::string day_text(const char* date) {
    char out[16];
    // The same six-digit padding as in fill, which also cuts the day to its last six digits; the
    // two agree while the day number is below 1000000.
    std::snprintf(out, sizeof out, "%06ld", datchk(date));
    return out;
}

// Reading 28 characters from stock_key runs on into history_day. This needs the two columns to lie
// next to each other without a terminator between them, as next_number does when it compares a row
// with the day's key.
std::string key_of(const stkhst_row& r) { return std::string(r.stock_key, 28) + r.running_number; }
std::string number_of(const stmem_row& r) { return r.memo_number; }

// A variable of the environment set for a body that runs in process, and
// taken away at the end of its scope, as the end of a child took it.
struct env_for_body {
    // Only the pointer is kept, so the name has to outlive the object; the tests pass literals.
    const char* name;
    env_for_body(const char* variable, const char* value) : name(variable) { setenv(variable, value, 1); }
    // The variable is removed, not put back to an earlier value. Without this it would stay set
    // for later tests, since the body shares their process.
    ~env_for_body() { unsetenv(name); }
};

// Tests count rows and expect numbering to start afresh, so the tables are emptied and the
// projects switched off before each one; a test then turns on what it needs. The cost-of-sale
// table stkhstc.m is not in the list, and the test that reads it clears it itself.
class StockHistory : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"st/stkhst.m", "st/stkhstt.m", "st/stkhstsr.m", "st/stmem.m", "op/opmem.m",
                              "st/stmemt.m"})
            clear_table(t);
        set_projects({});
        set_key("STPSERIAL", nullptr);
    }
};

// Follows next_number through its cases. The first write finds no earlier row and takes 0; the
// second finds 000000 of the same day and takes 1; the third finds a row of the day before, whose
// 28 characters differ, and takes 0 again.
TEST_F(StockHistory, RowsOfADayAreNumberedUpFromZero) {
    const child_result r = in_process([] {
        const env_for_body user("VESTRA_USER", "clerk");
        st_history_move m;
        m.date = "05/03/24";
        m.reference = "GRN00123";
        m.code = "GRN";
        m.description = "Goods received";
        m.quantity = 4;
        EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
        m.quantity = -3;
        EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
        m.date = "06/03/24";
        // A movement of nothing still gets a row, but fill leaves both bins blank and skips the
        // costs.
        m.quantity = 0;
        EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto rows = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(rows.size(), 3u);
    const std::string day5 = day_text("05/03/24");
    const std::string day6 = day_text("06/03/24");
    EXPECT_EQ(key_of(rows[0]), std::string(kKey) + day5 + "000000");
    EXPECT_EQ(key_of(rows[1]), std::string(kKey) + day5 + "000001");
    EXPECT_EQ(key_of(rows[2]), std::string(kKey) + day6 + "000000");

    const stkhst_row& in = rows[0];
    EXPECT_STREQ(in.reference, "GRN00123  ");
    EXPECT_STREQ(in.history_date, "05/03/24");
    EXPECT_STREQ(in.movement_code, "GRN ");
    // The text given has 14 characters; fill pads it with blanks to the column's 60.
    EXPECT_EQ(std::string(in.description).size(), 60u);
    EXPECT_STREQ(in.bin_received, "BIN7      ");
    // The bin that does not apply is ten blanks, not an empty text, because fill formats it to its
    // width.
    EXPECT_STREQ(in.bin_issued, "          ");
    // Columns copied from the layer by field_set are compared without padding, unlike those fill
    // formats to a width.
    EXPECT_STREQ(in.batch_number, "B1");
    EXPECT_STREQ(in.lot_number, "LOT9");
    EXPECT_STREQ(in.expiry_date, "31/12/25");
    EXPECT_STREQ(in.serial_number, "SERIAL-20-CHARACTERS");
    EXPECT_STREQ(in.user_name, "clerk");
    EXPECT_EQ(double(in.quantity), 4);
    EXPECT_EQ(double(in.unit_cost), 2.5);
    EXPECT_EQ(double(in.labour_cost), 0.5);
    EXPECT_EQ(double(in.overhead_cost), 0.25);
    EXPECT_EQ(double(in.subcontract_cost), 0.125);

    const stkhst_row& out = rows[1];
    EXPECT_STREQ(out.bin_issued, "BIN7      ");
    EXPECT_STREQ(out.bin_received, "          ");
    EXPECT_EQ(double(out.quantity), -3);
    // The cost keeps its sign on an issue; only the quantity is negative.
    EXPECT_EQ(double(out.unit_cost), 2.5);

    const stkhst_row& none = rows[2];
    EXPECT_EQ(double(none.unit_cost), 0);
    EXPECT_EQ(double(none.labour_cost), 0);
    EXPECT_EQ(double(none.overhead_cost), 0);
    EXPECT_EQ(double(none.subcontract_cost), 0);
}

TEST_F(StockHistory, AnInvalidDateIsToday) {
    const child_result r = in_process([] {
        const env_for_body fixed_day("VESTRA_TODAY", "20240709");
        st_history_move m;
        // February has no 31st, so datchk gives no day number above 0 and the write falls back on
        // today, which the variable fixes at 9 July 2024.
        m.date = "31/02/24";
        m.quantity = 1;
        EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto rows = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_STREQ(rows[0].history_date, "09/07/24");
}

// next_number first looks for the day's key with 999999. Finding it gives -1, and st_history_write
// returns before any write is tried.
TEST_F(StockHistory, ADayWithItsLastNumberTakenWritesNothing) {
    stkhst_row last{};
    const std::string day = day_text("05/03/24");
    std::memcpy(last.stock_key, kKey, 22);
    // Exactly six characters are copied, because the day is part of the key and has to match what
    // fill builds.
    std::memcpy(last.history_day, day.data(), 6);
    field_set(last.running_number, "999999");
    put_row("st/stkhst.m", last);
    const child_result r = in_process(
        [] {
            st_history_move m;
            m.date = "05/03/24";
            m.quantity = 1;
            EXPECT_EQ(st_history_write(product(), layer("000001"), m), -1);
        },
        "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // The search stops after the product code, so the blanks that fill up the stock key do not
    // matter.
    EXPECT_NE(r.transcript.find("POPUP no_more_history (\"W1WIDGET"), std::string::npos) << r.transcript;
    EXPECT_EQ(rows_of<stkhst_row>("st/stkhst.m").size(), 1u);
}

TEST_F(StockHistory, AHistoryTableThatCannotBeOpenedIsReportedToTheEnd) {
    // The subcontract history lies in a directory the company lacks.
    set_key("SCFILESDD", "no-such-directory");
    // The system log is counted below, so lines left by earlier runs have to go first.
    std::filesystem::remove(runlog_path());
    // A child process is needed here because the closing pop-up appears only when the program
    // ends.
    const child_result r = in_child(
        [] {
            st_history_move m;
            m.quantity = 1;
            m.subcontract = 1;
            EXPECT_EQ(st_history_write(product(), layer("000001"), m), -1);
            // A failed open leaves the handle negative, so this call tries the open again and
            // fails again. It adds a second log line but no second pop-up.
            EXPECT_EQ(st_history_write(product(), layer("000001"), m), -1);
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    // Once at the failure and once more as the program ends.
    EXPECT_EQ(count_of(r.transcript, "POPUP hist_open_error"), 1) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP onfinish_mesg"), 1) << r.transcript;
    // Every failure is on the system log.
    EXPECT_EQ(count_of(slurp(runlog_path()), "The stock history table cannot be opened"), 2);
    // SetUp does not reset this key, so later tests would otherwise inherit the missing directory.
    set_key("SCFILESDD", nullptr);
}

// One call fills two extension tables: the time and the pallet share a row of stkhstt.m, while the
// project goes to stkhstsr.m. The row count of 1 in each shows that the columns were not split
// over several rows.
TEST_F(StockHistory, ExtensionColumnsOfTheInstalledProjects) {
    set_projects({"DA0526", "DA0405", "DA0558"});
    set_key("PR_INSTAL", "YES");
    const child_result r = in_process([] {
        st_history_move m;
        m.date = "05/03/24";
        m.quantity = 2;
        m.time = "10:11:12";
        m.pallet = "PAL01";
        m.project = "PRJ1";
        EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto times = rows_of<stkhstt_row>("st/stkhstt.m");
    ASSERT_EQ(times.size(), 1u);
    EXPECT_STREQ(times[0].txntime, "10:11:12");
    EXPECT_STREQ(times[0].pallet_number, "PAL01");
    const auto projects = rows_of<stkhstsr_row>("st/stkhstsr.m");
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_STREQ(projects[0].project_code, "PRJ1");
}

// Under DA0398 a sales movement's history row carries its cost of sale,
// taken from the cost-of-sale block the sales line filled: the price-list
// cost, else the layer's unit cost, held in the cost currency and
// converted into the order's; or the cost the caller gave, converted from
// its currency. Other movements, and a block never filled, carry none.
TEST_F(StockHistory, ASalesMovementCarriesItsCostOfSale) {
    set_projects({"DA0398"});
    struct {
        const char* what;
        char letter;
        double quantity;
        double price_list;
        int given;
        double given_value;
        const char* currency;
        // Expected transfer_price and transfer_price_loc. With the rate of 2 used below, the
        // layer's 2.5 is second and 2.5 / 2 = 1.25 is first. A given 10 USD becomes 5 and converts
        // back to 10; a given 10 GBP is already in the base currency, so it stays 10 and converts
        // to 20.
        double first, second;
        // Whether a stkhstc.m row is expected. A sales letter with quantity 0 still gets one, with
        // zero amounts, because cost_of_sale_kept does not look at the quantity; letter G gets
        // none.
        bool row;
    } cases[] = {
        {"the layer's cost", 'S', -2, 0, 0, 0, "USD", 1.25, 2.5, true},
        {"the price-list cost", 'R', -2, 7.5, 0, 0, "USD", 3.75, 7.5, true},
        {"a cost given in another currency", 'V', -1, 0, -1, 10, "USD", 5, 10, true},
        {"a cost given in the base currency", 'S', -1, 0, -1, 10, "GBP", 10, 20, true},
        {"nothing issued", 'S', 0, 7.5, 0, 0, "USD", 0, 0, true},
        {"a receipt", 'G', 2, 7.5, 0, 0, "USD", 0, 0, false},
    };
    for (const auto& c : cases) {
        // Both tables are emptied per case, so the row count and rows[0] belong to this case
        // alone.
        clear_table("st/stkhst.m");
        clear_table("st/stkhstc.m");
        const child_result r = in_process([&c] {
            // The amounts are rounded to this many decimals, so it is fixed here for the expected
            // values to hold.
            st_settings().value_dp = 2;
            stock_movement move;
            movement_cost_of_sale& s = move.cos;
            // Without this flag cost_of_sale_kept is false and no cost-of-sale row would be
            // written for any letter.
            s.set = -1;
            field_set(s.data_set, "t1");
            field_set(s.base_currency, "GBP");
            field_set(s.currency, c.currency);
            s.value = c.price_list;
            s.discount = 0;
            s.given = c.given;
            s.given_value = c.given_value;
            s.conversion.rate = 2;
            field_set(s.conversion.op, "*");
            s.rate = 2;
            st_history_move m;
            m.date = "05/03/24";
            m.quantity = c.quantity;
            m.letter = c.letter;
            // The history move holds only a pointer, so the movement must live until the write
            // returns.
            m.movement = &move;
            EXPECT_EQ(st_history_write(product(), layer("000001"), m), 0);
        });
        ASSERT_EQ(r.status, 0) << c.what << r.transcript;
        const auto rows = rows_of<stkhstc_row>("st/stkhstc.m");
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u) << c.what;
        if (!c.row) continue;
        EXPECT_DOUBLE_EQ(rows[0].transfer_price, c.first) << c.what;
        EXPECT_DOUBLE_EQ(rows[0].transfer_price_loc, c.second) << c.what;
        // Trailing blanks are trimmed so that a padded currency column compares equal to the bare
        // code.
        EXPECT_EQ(rtrim(field_text(rows[0].currency)), c.currency) << c.what;
        EXPECT_STREQ(rows[0].invoice_status, "N") << c.what;
    }
    set_projects({});
}

TEST_F(StockHistory, TwoProcessesNumberOneDayWithoutGaps) {
    constexpr int kEach = 15;
    // The database is closed before the fork so that the children do not share the parent's open
    // tables; each opens the company for itself. Flushing keeps buffered output from being printed
    // once per process.
    dbi_shutdown();
    std::fflush(nullptr);
    pid_t pids[2];
    for (pid_t& pid : pids) {
        pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            int written = 0;
            for (int i = 0; i < kEach; ++i) {
                st_history_move m;
                m.date = "05/03/24";
                m.quantity = 1;
                // A write that loses the race for a number gets DUPLICATE and retries inside
                // st_history_write, so it still counts. Any other failure leaves the count short
                // and shows in the exit status.
                if (st_history_write(product(), layer("000001"), m) == 0) ++written;
            }
            // Leaves without the exit handlers and the rest of the gtest run, which belong to the
            // parent.
            _exit(written == kEach ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    const auto rows = rows_of<stkhst_row>("st/stkhst.m");
    ASSERT_EQ(rows.size(), static_cast<size_t>(2 * kEach));
    // The 30 rows must carry 0 to 29 in key order: a number is taken only by a row actually
    // written, so a lost race leaves no hole.
    for (int i = 0; i < 2 * kEach; ++i) EXPECT_EQ(std::atoi(rows[i].running_number), i);
}

// ---------------------------------------------------------------- memos

TEST_F(StockHistory, MemosOfALayerCountDown) {
    const child_result r = in_process([] {
        const env_for_body fixed_day("VESTRA_TODAY", "20240305");
        fifo_memo_texts t;
        t.date = "05/03/24";
        t.account = "CUST01";
        t.document = "ORD0000001   1";
        t.batch_narrative = "B1";
        t.second_reference = "REF2";
        t.serial = "SN1";
        t.lot = "LOT9";
        t.full_reference = "A-REFERENCE-LONGER-THAN-TWELVE";
        const std::string key = std::string(kKey) + "000001";
        // The mode is in capitals here and in small letters below, and both reach stmem.m.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(fifo_memo_write("ST", key.c_str(), 1.5, t), 0);
        // Another layer starts its own series.
        const std::string other = std::string(kKey) + "000002";
        EXPECT_EQ(fifo_memo_write("st", other.c_str(), 2, t), 0);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto rows = rows_of<stmem_row>("st/stmem.m");
    ASSERT_EQ(rows.size(), 4u);
    // Rows come in key order, so the newest memo is first. The series runs 999999, then its last
    // five digits less one, 99999 - 1 = 99998, written 099998, then 099997.
    EXPECT_EQ(number_of(rows[0]), "099997");
    EXPECT_EQ(number_of(rows[1]), "099998");
    EXPECT_EQ(number_of(rows[2]), "999999");
    EXPECT_EQ(std::string(rows[3].layer_key, 28), std::string(kKey) + "000002");
    EXPECT_EQ(number_of(rows[3]), "999999");
    const stmem_row& m = rows[2];
    EXPECT_STREQ(m.account, "CUST01    ");
    EXPECT_STREQ(m.document_number, "ORD0000001   1");
    EXPECT_STREQ(m.second_reference, "REF2      ");
    EXPECT_STREQ(m.movement_date, "05/03/24");
    EXPECT_STREQ(m.batch_narrative, "B1      ");
    EXPECT_STREQ(m.serial_number, "SN1");
    EXPECT_STREQ(m.lot_number, "LOT9");
    EXPECT_EQ(double(m.quantity), 1.5);
    // Compared by length, so the check does not depend on a terminator after the twelve
    // characters.
    EXPECT_EQ(std::string(m.full_reference, 12), "A-REFERENCE-");
}

TEST_F(StockHistory, MemosRefuseWhatTheyCannotNumber) {
    stmem_row last{};
    std::memcpy(last.layer_key, (std::string(kKey) + "000001").data(), 28);
    // The last five digits are 00000, so no lower number can be formed and the layer is used up,
    // although the number itself looks far from the end.
    field_set(last.memo_number, "100000");
    put_row("op/opmem.m", last);
    const child_result r = in_process(
        [] {
            const std::string key = std::string(kKey) + "000001";
            fifo_memo_texts t;
            EXPECT_EQ(fifo_memo_write("op", key.c_str(), 0, t), -1);
            EXPECT_EQ(fifo_memo_write("op", key.c_str(), -1, t), -1);
            EXPECT_EQ(fifo_memo_write("OP", key.c_str(), 1, t), -1);  // 00000 - 1
        },
        "ENTER\nENTER\nENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP bad_memo_qty"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_queue (\"W1WIDGET              000001\")"), std::string::npos)
        << r.transcript;
    // Only the row placed beforehand remains: neither the refused quantities nor the used-up layer
    // wrote anything.
    EXPECT_EQ(rows_of<stmem_row>("op/opmem.m").size(), 1u);
}

TEST_F(StockHistory, TwoProcessesShareALayersMemosUnderSharedLocking) {
    // Under this project a duplicate memo number is retried with the next one, which lets both
    // children reach their 15 memos.
    set_projects({"DA0651"});
    constexpr int kEach = 15;
    dbi_shutdown();
    std::fflush(nullptr);
    pid_t pids[2];
    for (pid_t& pid : pids) {
        pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            const std::string key = std::string(kKey) + "000001";
            int written = 0;
            for (int i = 0; i < kEach; ++i)
                if (fifo_memo_write("st", key.c_str(), 1, fifo_memo_texts{}) == 0) ++written;
            _exit(written == kEach ? 0 : 1);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    db_company_open("t1");
    const auto rows = rows_of<stmem_row>("st/stmem.m");
    std::set<std::string> numbers;
    for (const stmem_row& m : rows) numbers.insert(number_of(m));
    EXPECT_EQ(rows.size(), static_cast<size_t>(2 * kEach));
    // The set drops repeats, so 30 distinct numbers show that no two memos share one. Their
    // sequence is not checked, since it jumps from 999999 to 099998.
    EXPECT_EQ(numbers.size(), static_cast<size_t>(2 * kEach));
}

TEST_F(StockHistory, SerialMemosTakeTheLinesSerials) {
    // Without purchase serial numbers fifo_serial_memos returns 0 and writes nothing, so the keys
    // are set before it is called.
    set_key("STPSERIAL", "YES");
    set_key("STLIFOFIFO", "FIFO");
    // The sales line serials: line key (14) and number in the line, then
    // the serial number.
    dbi_drop("op/opserial.m", 0, 0);
    // A row is two texts of 20 characters, each with its terminator: the key at 0 and the serial
    // number at 21, 42 bytes in all.
    ASSERT_GE(dbi_create("op/opserial.m", 0, 42, 0, 1, {{0, 20}, {21, 20}}), 0) << dbi_errmsg();
    const int h = dbi_open("op/opserial.m", 1, 0, 1);
    const struct {
        // The last entry shares its first 13 characters with the others and differs in the 14th,
        // so it shows whether the whole line key is compared.
        const char* key;
        const char* serial;
    } serials[] = {{"ORD0000001   1000000", "SN-A"},
                   {"ORD0000001   1000001", "SN-B"},
                   {"ORD0000001   1000002", "SN-C"},
                   {"ORD0000001   2000000", "SN-OTHER"}};
    for (const auto& s : serials) {
        char row[42] = {};
        std::snprintf(row, 21, "%s", s.key);
        std::snprintf(row + 21, 21, "%s", s.serial);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
    }
    dbi_close(h, 0);
    const child_result r = in_process([] {
        const std::string key = std::string(kKey) + "000001";
        fifo_memo_texts t;
        t.document = "ORD0000001   1";
        // Two units against three serials: the loop has to stop at the units, not at the end of
        // the line's serials.
        EXPECT_EQ(fifo_serial_memos("op", key.c_str(), "ORD0000001   1", 2, t), 2);
    });
    ASSERT_EQ(r.status, 0) << r.transcript;
    const auto memos = rows_of<stmem_row>("op/opmem.m");
    ASSERT_EQ(memos.size(), 2u);
    // SN-A was written first as 999999 and SN-B next as 099998, so SN-B comes first in key order.
    EXPECT_STREQ(memos[0].serial_number, "SN-B");
    EXPECT_EQ(double(memos[0].quantity), 1);
    EXPECT_STREQ(memos[1].serial_number, "SN-A");
    std::vector<std::string> left;
    const int g = dbi_open("op/opserial.m", 0, 0, 0);
    char row[42];
    for (int mode = DBI_FIRST; dbi_read(g, mode, nullptr, 1, 0, row, sizeof row) >= 0; mode = DBI_NEXT)
        left.emplace_back(row + 21);
    dbi_close(g, 0);
    // The used serials are erased with their memos. SN-C stays because the units were reached,
    // SN-OTHER because it belongs to another line.
    EXPECT_EQ(left, (std::vector<std::string>{"SN-C", "SN-OTHER"}));

    // A memo that cannot be written fails the whole, so that the issue
    // takes its transaction back instead of going on with serials short.
    stmem_row lowest{};
    std::memcpy(lowest.layer_key, (std::string(kKey) + "000002").data(), 28);
    // SN-C is still there to be taken, so the failure comes from the layer's numbers and not from
    // a lack of serials. The result must be -1, because 0 would read as no serials to write.
    field_set(lowest.memo_number, "100000");
    put_row("op/opmem.m", lowest);
    const child_result used_up = in_process(
        [] {
            const std::string key = std::string(kKey) + "000002";
            fifo_memo_texts t;
            EXPECT_EQ(fifo_serial_memos("op", key.c_str(), "ORD0000001   1", 1, t), -1);
        },
        "ENTER\n");
    ASSERT_EQ(used_up.status, 0) << used_up.transcript;
    EXPECT_NE(used_up.transcript.find("POPUP no_more_queue"), std::string::npos) << used_up.transcript;
}

TEST(SavedKey, KeepsTheOrderLineKey) {
    // 64 bytes hold the longest key that can be kept, 63 characters and the terminator.
    char text[64] = "ORD0000007   3";
    fifo_saved_key(2, text);
    char out[64] = {};
    // Kind 1 hands the key back in two ways, as the result and in the buffer; sales_values relies
    // on the buffer.
    EXPECT_STREQ(fifo_saved_key(1, out), "ORD0000007   3");
    EXPECT_STREQ(out, "ORD0000007   3");
}

}  // namespace
