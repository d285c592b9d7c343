/*
 * Exercises the record routines of the legal papers on a temporary company: rows of types 1 to 17,
 * their locks, the quantity basis and the swap of an order's second document. The record routines
 * answer -1 for success and 0 for failure, with the reason for a missing, duplicate or locked row
 * in the global errcode. Locks and the switched-off state need a second process, so two places
 * fork; both shut the database down first and open company t1 again in the parent. Rows can
 * outlive the test that wrote them, so the tests keep to keys of their own.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/catalogue/catalogue.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The setting has to stand before the first record routine runs, because the process keeps the
// value it has read; hence it is made once for the suite and not before each test.
struct LegalPapers : ::testing::Test {
    static void SetUpTestSuite() { set_key("LEGALPAPER", "COMMERCIAL"); }
};

// A row of the record type whose key (at the start of every row) is a
// letter and the type in two digits; keys of two letters differ in their
// first two characters, the shortest key of a type (a state's).
std::vector<char> row_of(int type, const char* letter) {
    std::vector<char> row(lp_record_length(type), '\0');
    std::snprintf(row.data(), row.size(), "%s%02d", letter, type);
    return row;
}

std::string key_of(int type, const char* letter) {
    char k[16];
    std::snprintf(k, sizeof k, "%s%02d", letter, type);
    return k;
}

// ---------------------------------------------------------------- record I/O

TEST_F(LegalPapers, EveryRecordTypeIsReadWrittenErasedAndUnlocked) {
    for (int type = 1; type <= 17; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        ASSERT_GT(lp_record_length(type), 0);
        const std::vector<char> first = row_of(type, "A"), second = row_of(type, "B");
        // The keys are this test's own: rows another test left under them go.
        for (const char* letter : {"A", "B", "Z"}) lp_record_erase(1, key_of(type, letter).c_str(), type);
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, first.data(), type), -1) << dbi_errmsg();
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, second.data(), type), -1) << dbi_errmsg();
        // A second row of one key is refused.
        EXPECT_EQ(lp_record_write(LP_WRITE_ADD, 1, first.data(), type), 0);
        EXPECT_EQ(errcode, DUPLICATE);

        // Filled with x so that the comparison proves the whole length was read. The read takes a
        // lock, which the unlock gives back while the slot keeps its place: next and previous,
        // called with a blank key, move from there to B and back to A.
        std::vector<char> row(first.size(), 'x');
        ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "A").c_str(), 1, row.data(), type), -1);
        EXPECT_EQ(row, first);
        lp_record_unlock(1, type);
        ASSERT_EQ(lp_record_read(LP_READ_NEXT, 1, "", 0, row.data(), type), -1);
        EXPECT_EQ(row, second);
        ASSERT_EQ(lp_record_read(LP_READ_PREVIOUS, 1, "", 0, row.data(), type), -1);
        EXPECT_EQ(row, first);
        // Another mode reads nothing.
        std::vector<char> untouched(first.size(), 'x');
        EXPECT_EQ(lp_record_read(7, 1, key_of(type, "A").c_str(), 0, untouched.data(), type), 0);
        EXPECT_EQ(untouched, std::vector<char>(first.size(), 'x'));

        // A rewrite of a row on file, and of one that is not.
        EXPECT_EQ(lp_record_write(LP_WRITE_REWRITE, 0, first.data(), type), -1);
        const std::vector<char> absent = row_of(type, "Z");
        EXPECT_EQ(lp_record_write(LP_WRITE_REWRITE, 0, absent.data(), type), 0);
        EXPECT_EQ(errcode, MISSING);
        EXPECT_EQ(lp_record_write(6, 0, first.data(), type), 0);

        // Erased by key; a missing key erases nothing.
        EXPECT_EQ(lp_record_erase(1, key_of(type, "A").c_str(), type), -1);
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "A").c_str(), 0, row.data(), type), 0);
        EXPECT_EQ(errcode, MISSING);
        EXPECT_EQ(lp_record_erase(1, key_of(type, "A").c_str(), type), 0);
        // A blank key erases the row the slot stands on.
        ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "B").c_str(), 0, row.data(), type), -1);
        EXPECT_EQ(lp_record_erase(1, "", type), -1);
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "B").c_str(), 0, row.data(), type), 0);
    }
}

// Another program that reads a row of the type with lock and, when told,
// unlocks it through lp_record_unlock; it says 'y' after each step done.
class row_holder {
public:
    // Pipe up carries the child's answers, pipe down the parent's orders. The database is shut
    // down first so that the two processes do not share an open connection across the fork, and
    // stdio is flushed so that buffered output is not printed twice. The caller has to alternate
    // step and go_on, twice each, to match the child's pairs of write and read.
    row_holder(int type, const std::string& key) {
        int up[2], down[2];
        EXPECT_EQ(pipe(up), 0);
        EXPECT_EQ(pipe(down), 0);
        dbi_shutdown();
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            // The child's copy of the order pipe's write end has to go: while it is open, the
            // child's own read would not see end of file after the parent closes its end.
            close(up[0]);
            close(down[1]);
            db_company_open("t1");
            std::vector<char> row(lp_record_length(type));
            const char held = lp_record_read(LP_READ_EQUAL, 2, key.c_str(), 1, row.data(), type) ? 'y' : 'n';
            char order = 0;
            // End of file in place of an order means that the parent has given up. _exit leaves
            // without running the exit handlers inherited from the test program.
            if (write(up[1], &held, 1) != 1 || read(down[0], &order, 1) != 1) _exit(3);
            lp_record_unlock(2, type);
            const char done = 'y';
            if (write(up[1], &done, 1) != 1 || read(down[0], &order, 1) != 1) _exit(3);
            dbi_shutdown();
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        from_ = up[0];
        to_ = down[1];
        db_company_open("t1");
    }
    // Closing the order pipe first releases a child that still waits for an order, for example
    // when a failed ASSERT has ended the test early: it reads end of file and exits. With waitpid
    // first, both processes would wait for each other.
    ~row_holder() {
        close(to_);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(from_);
    }
    bool step() {
        char c = 0;
        return read(from_, &c, 1) == 1 && c == 'y';
    }
    void go_on() { EXPECT_EQ(write(to_, "g", 1), 1); }

private:
    pid_t pid_ = -1;
    int from_ = -1, to_ = -1;
};

TEST_F(LegalPapers, ARowHeldByAnotherProgramIsFreeAfterItsUnlock) {
    for (const int type : {LP_ORDER_HEAD, LP_PRODUCT, LP_PO_LINE}) {
        SCOPED_TRACE("type " + std::to_string(type));
        const std::vector<char> r = row_of(type, "L");
        ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, r.data(), type), -1);
        std::vector<char> row(r.size());
        {
            row_holder other(type, key_of(type, "L"));
            ASSERT_TRUE(other.step());
            EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "L").c_str(), 1, row.data(), type), 0);
            EXPECT_EQ(errcode, LOCKED);
            // A rewrite of a held row writes nothing.
            EXPECT_EQ(lp_record_write(LP_WRITE_REWRITE, 1, r.data(), type), 0);
            EXPECT_EQ(errcode, LOCKED);
            // After this order the child unlocks, reports, and waits for a second order with its
            // database still open. The locking read below therefore succeeds because of
            // lp_record_unlock and not because the end of a process dropped its locks.
            other.go_on();
            ASSERT_TRUE(other.step());
            EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, key_of(type, "L").c_str(), 1, row.data(), type), -1);
            lp_record_unlock(1, type);
            other.go_on();
        }
        lp_record_erase(1, key_of(type, "L").c_str(), type);
    }
}

TEST_F(LegalPapers, AnUnknownTypeIsRefusedWithItsNumber) {
    // 0 and 18 lie just outside the range of types, -3 well below it. Each of the three calls
    // brings up a pop-up, so the script holds three ENTERs.
    for (const int type : {0, 18, -3}) {
        char row[64];
        std::memset(row, 'x', sizeof row);
        int read = 1, written = 1, erased = 1;
        const std::string shown = screen_scripted("ENTER\nENTER\nENTER\n", [&] {
            read = lp_record_read(LP_READ_EQUAL, 1, "K01", 0, row, type);
            written = lp_record_write(LP_WRITE_ADD, 1, row, type);
            erased = lp_record_erase(1, "K01", type);
        });
        EXPECT_EQ(read, 0);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(erased, 0);
        EXPECT_NE(shown.find("POPUP unknown_rec_type (\"" + std::to_string(type) + "\")"), std::string::npos) << shown;
        EXPECT_EQ(row[0], 'x');
    }
}

TEST_F(LegalPapers, OrderRowsAreStoredWithoutTheirQuantityBasis) {
    opheadl_row head{};
    field_set(head.order_no, "QB1");
    // The basis has to differ from zero, or a stored zero would prove nothing: invoice on 0 gives
    // 4, and quote on 0x38 gives 0x3A for the line. In the loop the add comes first because a
    // rewrite needs its row on file.
    head.qty_basis = lp_type_invoice(0);
    opdetl_row line{};
    std::snprintf(line.line_key, sizeof line.line_key, "%-10.10s%4d", "QB1", 1);
    line.qty_basis = lp_type_quote(0x38);
    for (const int mode : {LP_WRITE_ADD, LP_WRITE_REWRITE}) {
        ASSERT_EQ(lp_record_write(mode, 1, &head, LP_ORDER_HEAD), -1);
        ASSERT_EQ(lp_record_write(mode, 1, &line, LP_ORDER_LINE), -1);
        opheadl_row h{};
        opdetl_row l{};
        ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "QB1", 0, &h, LP_ORDER_HEAD), -1);
        ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, line.line_key, 0, &l, LP_ORDER_LINE), -1);
        EXPECT_EQ(int{h.qty_basis}, 0) << mode;
        EXPECT_EQ(int{l.qty_basis}, 0) << mode;
        // The caller's rows keep theirs.
        EXPECT_EQ(int{head.qty_basis}, 4);
        EXPECT_EQ(int{line.qty_basis}, 0x3A);
    }
}

TEST(LegalPaperBasis, TheBasisIsSetAndBitsThreeToFiveKept) {
    // The lowest three bits are replaced by 1, 2 or 4, and bits six and seven are dropped. 0x3B
    // keeps 0x38 and becomes 0x39, 0x3A or 0x3C; 0xC7 has none of bits three to five, so only the
    // new basis remains.
    struct {
        int flag, order, quote, invoice;
    } cases[] = {{0, 1, 2, 4}, {0x3B, 0x39, 0x3A, 0x3C}, {0xC7, 1, 2, 4}, {0x08, 0x09, 0x0A, 0x0C}};
    for (const auto& c : cases) {
        EXPECT_EQ(lp_type_order(c.flag), c.order) << c.flag;
        EXPECT_EQ(lp_type_quote(c.flag), c.quote) << c.flag;
        EXPECT_EQ(lp_type_invoice(c.flag), c.invoice) << c.flag;
    }
}

// ---------------------------------------------------------------- second document

opheadl_row two_documents(const char* order) {
    // Zeroed first because the rows are later compared byte for byte. Each text field and its twin
    // ending in 2 get different values, so one that the swap misses or mixes up with another
    // shows.
    opheadl_row r{};
    field_set(r.order_no, order);
    field_set(r.doc_type, "NF");
    field_set(r.doc_layout, "L1");
    field_set(r.comments, "first");
    field_set(r.transit_code, "5");
    field_set(r.use_code, "01");
    field_set(r.surcharge, "1");
    field_set(r.mode_of_tran, "road");
    field_set(r.hour_of_ship, "08");
    field_set(r.min_of_ship, "30");
    field_set(r.vehicle_state, "SP");
    field_set(r.label_name, "Acme");
    field_set(r.label_no, "L-1");
    field_set(r.doc_type2, "NF2");
    field_set(r.doc_layout2, "L2");
    field_set(r.comments2, "second");
    field_set(r.transit_code2, "6");
    field_set(r.use_code2, "02");
    field_set(r.surcharge2, "2");
    field_set(r.mode_of_tran2, "rail");
    field_set(r.hour_of_ship2, "14");
    field_set(r.min_of_ship2, "45");
    field_set(r.vehicle_state2, "RJ");
    field_set(r.label_name2, "Bolt");
    field_set(r.label_no2, "L-2");
    r.icms_rate = 18;
    r.icms_disc_rate = 5;
    r.icms_tax_tot = 36;
    r.icms_disc_tot = 2;
    r.ipi_tax_tot = 10;
    r.icms_base_val = 200;
    return r;
}

TEST_F(LegalPapers, ASecondDocumentIsSwappedInAndBackByteForByte) {
    const opheadl_row original = two_documents("SD1");
    ASSERT_EQ(lp_record_write(LP_WRITE_ADD, 1, &original, LP_ORDER_HEAD), -1);
    opheadl_row saved{};
    // Saving does two things: it hands the caller the row as it stood, and it puts the second
    // document's details into the main fields of the row on file.
    ASSERT_EQ(lp_order_save("SD1", &saved), -1);
    EXPECT_EQ(std::memcmp(&saved, &original, sizeof saved), 0);

    opheadl_row swapped{};
    ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "SD1", 0, &swapped, LP_ORDER_HEAD), -1);
    const std::pair<const char*, const char*> fields[] = {
        {swapped.doc_type, "NF2"},     {swapped.doc_layout, "L2"},   {swapped.comments, "second"},
        {swapped.transit_code, "6"},   {swapped.use_code, "02"},     {swapped.surcharge, "2"},
        {swapped.mode_of_tran, "rail"}, {swapped.hour_of_ship, "14"}, {swapped.min_of_ship, "45"},
        {swapped.vehicle_state, "RJ"}, {swapped.label_name, "Bolt"}, {swapped.label_no, "L-2"},
    };
    for (const auto& [field, text] : fields) EXPECT_STREQ(field, text);
    // Rates and tax totals are set to zero, not swapped, so only the saved copy still holds 18, 5,
    // 36, 2 and 10. save_mark goes from 0 to 1 in the swapped row.
    EXPECT_EQ(double{swapped.icms_rate}, 0);
    EXPECT_EQ(double{swapped.icms_disc_rate}, 0);
    EXPECT_EQ(double{swapped.icms_tax_tot}, 0);
    EXPECT_EQ(double{swapped.icms_disc_tot}, 0);
    EXPECT_EQ(double{swapped.ipi_tax_tot}, 0);
    EXPECT_EQ(double{swapped.icms_base_val}, 200);  // not a detail of the document
    EXPECT_EQ(int{swapped.save_mark}, 1);

    ASSERT_EQ(lp_order_restore("SD1", &saved), -1);
    opheadl_row back{};
    ASSERT_EQ(lp_record_read(LP_READ_EQUAL, 1, "SD1", 0, &back, LP_ORDER_HEAD), -1);
    // The match takes in save_mark, back at 0, and the totals that the swap had zeroed. It depends
    // on a qty_basis of 0 in the original, since a row is stored without its basis.
    EXPECT_EQ(std::memcmp(&back, &original, sizeof back), 0);

    // An order without legal papers has nothing to save or restore.
    EXPECT_EQ(lp_order_save("SD9", &saved), 0);
    EXPECT_EQ(lp_order_restore("SD9", &original), 0);
}

// ---------------------------------------------------------------- legal papers off

// The switch is read once per process: this test runs itself again in a
// process of its own on a company where legal papers are off.
TEST(LegalPapersOff, EveryRoutineReturnsAtOnceLeavingRowAndStatus) {
    // The variable marks the second run and keeps it from starting a third. A fork alone would
    // inherit a switch value already read; execl starts the program afresh, and the filter limits
    // it to this test. If execl fails, status 127 makes the parent's check fail.
    if (!std::getenv("VESTRA_LP_OFF_RUN")) {
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            setenv("VESTRA_LP_OFF_RUN", "1", 1);
            execl("/proc/self/exe", "legal_paper_off", "--gtest_filter=LegalPapersOff.*", nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        db_company_open("t1");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return;
    }
    set_key("LEGALPAPER", "INDIA");
    for (int type = 1; type <= 17; ++type) {
        std::vector<char> row(lp_record_length(type), 'x');
        const std::vector<char> before = row;
        // A marker: if errcode still holds -77 after the calls, none of them set it. The row of x
        // does the same for the buffer.
        errcode = -77;
        EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, "K01", 0, row.data(), type), 0);
        EXPECT_EQ(errcode, -77);
        EXPECT_EQ(row, before);
        EXPECT_EQ(lp_record_write(LP_WRITE_ADD, 1, row.data(), type), 0);
        EXPECT_EQ(lp_record_erase(1, "K01", type), 0);
        EXPECT_EQ(lp_record_unlock(1, type), 0);
        EXPECT_EQ(errcode, -77);
    }
    errcode = -77;
    // With legal papers on, type 18 brings up a pop-up; off, the call returns before it looks at
    // the type or uses the null row.
    EXPECT_EQ(lp_record_read(LP_READ_EQUAL, 1, "K01", 0, nullptr, 18), 0);  // no pop-up either
    EXPECT_EQ(errcode, -77);
    opheadl_row saved{};
    EXPECT_EQ(lp_order_save("SD1", &saved), 0);
}

}  // namespace
