/*
 * Runs the ship-note print's list functions against a real charge repository through the
 * operations of cg_ship_note_ops. SetUp empties the repository, writes five fixed entries and
 * keeps their keys in key order in before; the tests then name entries by their index there. The
 * checks compare the keys left in the repository after entries were collected, written back or
 * erased. The operations are installed for the length of a test and removed in TearDown.
 */
#include "sales/charges/ship_note_charges.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/lists/linked_list.h"
#include "sales/charges/scheme_tables.h"
#include "sales/document_print/engine_lines.h"
#include "tables/charge_repository.h"
#include "tables/charge_schemes.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Initialised before main runs, ahead of the first SetUp.
TempCompanyEnvironment* const company = temp_company();

// Fills the three keys from the same entity and scheme, so a row is found alike by its "DISC" key,
// its charge code and its entity. The charge code number is fixed at 0001; entries differ by
// scheme.
cgrepos_row entry(const char* charge_class, const char* entity, const char* seq, const char* scheme) {
    cgrepos_row r{};
    const std::string code = cg_charge_code_key(scheme, "0001");
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', charge_class, "OPORD", entity, seq));
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "%s", CGRepPeriodKey("2027", "01", scheme, "0001", code.c_str()));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme));
    return r;
}

void code_row(const char* scheme, char flag) {
    cgchcode_row row{};
    std::snprintf(row.code_key, sizeof row.code_key, "%s", cg_charge_code_key(scheme, "0001").c_str());
    row.split_discount[0] = flag;
    ASSERT_TRUE(FileWrite(CG_CODES_FILE, 2, &row, 0));
}

// The keys come back in key order and without trailing blanks, which erase_master puts back.
std::vector<std::string> master_keys() {
    std::vector<std::string> keys;
    char key[RECORD_KEY_MAX + 1] = {};
    cgrepos_row r{};
    for (int ok = FileRead(CG_REPOS_FILE, 4, 'F', 1, key, 0, &r, 0); ok && errcode == 0;
         ok = FileRead(CG_REPOS_FILE, 4, 'N', 1, key, 0, &r, 0))
        keys.emplace_back(rtrim(field_text(r.repos_key1)));
    // The walk ends on a failed read, whose errcode must not reach the next check.
    errcode = 0;
    return keys;
}

void erase_master(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) {
        char key[RECORD_KEY_MAX + 1] = {};
        // The exact read needs the full key, so the trimmed text is padded to 54 characters again.
        std::snprintf(key, sizeof key, "%-54.54s", k.c_str());
        cgrepos_row r{};
        // A key that is no longer there is passed over.
        if (FileRead(CG_REPOS_FILE, 2, 'D', 1, key, 1, &r, 0) && errcode == 0) FileErase(CG_REPOS_FILE, 2);
    }
    errcode = 0;
}

ophead_row header(const char* order) {
    ophead_row h{};
    std::snprintf(h.order_number, sizeof h.order_number, "%s", order);
    return h;
}

// The order R1 has "DISC" entries of its own (S1 flagged, S3 not), one of
// its line (S2 flagged) and a freight entry (S4); R2 has one of S1. In key
// order: the line's S2, R1's S1 and S3, R2's S1, the freight entry.
class ShipNoteCharges : public ::testing::Test {
protected:
    void SetUp() override {
        erase_master(master_keys());
        // The code rows are not erased between tests, so they are written once for the process.
        static bool codes = false;
        if (!codes) {
            code_row("S1", 'y');
            code_row("S2", 'y');
            code_row("S3", 'n');
            code_row("S4", 'y');
            codes = true;
        }
        for (const cgrepos_row& r :
             {entry("DISC", "R1        ~~~~", "0001", "S1"), entry("DISC", "R1        ~~~~", "0002", "S3"),
              entry("DISC", "R1        0001", "0001", "S2"), entry("FRT", "R1        ~~~~", "0001", "S4"),
              entry("DISC", "R2        ~~~~", "0001", "S1")})
            ASSERT_TRUE(FileWrite(CG_REPOS_FILE, 2, &r, 0));
        before = master_keys();
        opdprint_set_cg_ops(cg_ship_note_ops());
    }
    // Takes the operations away again, so a later test does not run with them unasked.
    void TearDown() override { opdprint_set_cg_ops(nullptr); }
    std::vector<std::string> before;
};

TEST_F(ShipNoteCharges, TheFlaggedDiscountEntriesAreCollectedAndWrittenBack) {
    ll_list list{};
    opdprint_cg_list_new(&list);
    const ophead_row h = header("R1");
    ASSERT_EQ(opdprint_disc_charges(&list, &h), 0);
    std::vector<std::string> collected;
    char record[CG_ENTRY_BYTES + 8] = {};
    // The first read asks for the first record, the later ones for the next.
    for (char mode = 'F'; ll_read0(&list, mode, record); mode = 'N')
        collected.emplace_back(rtrim(std::string_view(record, CG_KEY1_LEN)));
    EXPECT_EQ(collected, (std::vector<std::string>{before[0], before[1]})) << "S2 of the line and S1 of R1, not S3 nor freight";
    // The print takes the order's entries out and puts them back after.
    dbi_transaction transaction;
    // Both collected entries must be gone first, or writing them back would meet their own keys.
    erase_master({before[0], before[1]});
    // Here -1 means success and 0 failure.
    EXPECT_EQ(opdprint_cg_write_back(&list), -1);
    EXPECT_EQ(transaction.commit(), 0);
    EXPECT_EQ(master_keys(), before);
}

// The list holds S2 and S1, but just S2 is erased. S2 can be written back, then S1 meets its own
// row and fails, so the undoing has something to undo.
TEST_F(ShipNoteCharges, AFailedWriteBackLeavesTheRepositoryAsItWas) {
    const child_result run = in_process(
        [this] {
            opdprint_set_cg_ops(cg_ship_note_ops());
            ll_list list{};
            opdprint_cg_list_new(&list);
            const ophead_row h = header("R1");
            opdprint_disc_charges(&list, &h);
            ASSERT_EQ(dbi_beginx(), 0);
            erase_master({before[0]});  // the order's own S1 entry stays: writing it back fails
            EXPECT_EQ(opdprint_cg_write_back(&list), 0);
            // A commit follows the failure, yet the erased entry must be back once: the failed
            // write-back has to have undone the erasure already.
            dbi_commitx();
            EXPECT_EQ(master_keys(), before) << "the erased entry comes back";
        },
        "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    // Looked at once more after the run has ended.
    EXPECT_EQ(master_keys(), before);
}

TEST_F(ShipNoteCharges, RestoreErasesTheOrdersRowsOfOtherSchemes) {
    ll_list list{};
    opdprint_cg_list_new(&list);
    const ophead_row h = header("R1");
    // Puts schemes S1 and S2 in the list, the ones whose rows the restore has to leave.
    opdprint_disc_charges(&list, &h);  // schemes S1 and S2
    EXPECT_EQ(opdprint_cg_restore_order("R1", &list), -1);
    // Indexes 2 and 4 are gone. The freight entry goes although it is no "DISC" entry, because the
    // rows are found by entity and judged by scheme.
    EXPECT_EQ(master_keys(), (std::vector<std::string>{before[0], before[1], before[3]}))
        << "R1's rows of S3 and S4 are erased, R2 is untouched";
    ll_destroy(&list);
}

}  // namespace
