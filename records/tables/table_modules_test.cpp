// The generated table modules: per-table access functions through the
// runtime on a temporary company, their key converters, the code-list
// readers and the small services that live beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/narrative_codes.h"
#include "records/services/services_test_support.h"
#include "records/tables/nominal_keys.h"
#include "records/tables/resource_units.h"
#include "table_modules/nominal.h"
#include "table_modules/project.h"
#include "table_modules/resource.h"
#include "tables/resource.h"

namespace {

// The key columns of a resource-ledger row lie where the key layouts put
// them: each packed key and its NUL, in key order.
static_assert(offsetof(rlcr_row, key2) == 96 && offsetof(rlcr_row, key3) == 182 && offsetof(rlcr_row, key4) == 268 &&
              offsetof(rlcr_row, key5) == 364 && offsetof(rlcr_row, key6) == 450 &&
              offsetof(rlcr_row, quantity) == 536);
// The seven fields of the first transaction key take 20+10+20+10+40+5+10 = 115 characters, so with
// its NUL the second key starts at 116.
static_assert(offsetof(rlta_row, key2) == 116 && sizeof(rlta_row) == 734);

// The strnlen bound lets the text fill its whole column without a NUL; the blanks that pad a
// column are cut, so expectations can be written without them.
std::string trimmed(const char* text, size_t width) {
    return std::string(rtrim(std::string_view(text, strnlen(text, width))));
}

// A field list of the widths with the texts at their places.
std::vector<char> fields(const std::vector<int>& widths, const std::vector<std::string>& texts) {
    // Each field takes its width and one byte for a NUL: widths 4, 1, 20 and 20 give offsets 0, 5,
    // 7 and 28 and a list of 49 bytes.
    size_t size = 0;
    for (int w : widths) size += static_cast<size_t>(w) + 1;
    std::vector<char> list(size, '\0');
    size_t at = 0;
    // With fewer texts than widths the remaining fields stay zero, which the converters take as
    // empty.
    for (size_t i = 0; i < widths.size() && i < texts.size(); ++i) {
        // A text longer than its field fills it without its NUL.
        const size_t room = static_cast<size_t>(widths[i]) + 1;
        // "LONGER THAN TWENTY CHARACTERS" in a field of 20 copies 21 bytes, up to the H, so the
        // converter has to stop at the width and cannot count on finding a NUL.
        std::memcpy(list.data() + at, texts[i].data(), std::min(texts[i].size(), room));
        at += room;
    }
    return list;
}

// A summary row of rlcr.m for one project, expense group, expense code,
// four codes and a period code; keys 2 to 6 hold the same fields.
rlcr_row summary(const char* project, double quantity) {
    const std::vector<std::string> long_key = {project, "EXPGRP", "RESGRP", "CODE1", "TYPE", "RES", "UNIT", "P0101"};
    // Without the unit the key is 10 characters shorter, 85 instead of 95. The widths given to
    // each pack call below must match the list used, or the later fields land at wrong offsets.
    const std::vector<std::string> short_key = {project, "EXPGRP", "RESGRP", "CODE1", "TYPE", "RES", "P0101"};
    // Key 4 leads with the expense group and has the project second; both are 20 wide, so its
    // widths are those of key 1.
    const std::vector<std::string> turned = {"EXPGRP", project, "RESGRP", "CODE1", "TYPE", "RES", "UNIT", "P0101"};
    // Zeroing the row gives every column that is not filled here a defined value before it is
    // written to the table.
    rlcr_row row{};
    rlcr_key1_pack(row.key1, fields({20, 20, 10, 10, 10, 10, 10, 5}, long_key).data());
    rlcr_key2_pack(row.key2, fields({20, 20, 10, 10, 10, 10, 5}, short_key).data());
    rlcr_key3_pack(row.key3, fields({20, 20, 10, 10, 10, 10, 5}, short_key).data());
    rlcr_key4_pack(row.key4, fields({20, 20, 10, 10, 10, 10, 10, 5}, turned).data());
    rlcr_key5_pack(row.key5, fields({20, 20, 10, 10, 10, 10, 5}, short_key).data());
    rlcr_key6_pack(row.key6, fields({20, 20, 10, 10, 10, 10, 5}, short_key).data());
    row.quantity = quantity;
    return row;
}

// Every test on this fixture works on company c1. The body given to in_process notes its results
// by name, and the expectations after it look them up in run.out as text, so numbers are compared
// as strings. The status is asserted first, because without a clean end the notes may be
// incomplete.
class TableModules : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

// Follows two rows through write, keyed read, key search, locked rewrite and erase. The wrappers
// answer 1 for success and 0 for failure and leave the reason in errcode. Reads that lead to a
// change go through slot 2, plain checks through slot 1.
TEST_F(TableModules, ASummaryTableThroughItsWrappers) {
    const auto run = in_process([] {
        open_company("c1");
        rlcr_row a = summary("PROJ-A", 1.5), b = summary("PROJ-B", 2.5);
        // 20+20+10+10+10+10+10+5 = 95. strlen sees the whole key because short fields are padded
        // with blanks and no NUL stands between fields.
        note("key_length", static_cast<int>(std::strlen(a.key1)));
        // The sum is 2 only when both writes answered 1.
        note("write", rlcr_write(&a, 2, 1) + rlcr_write(&b, 2, 1));
        // The same row once more is refused with 0, and errcode becomes -3, the code for a
        // duplicate key.
        note("duplicate", rlcr_write(&a, 2, 1));
        note("duplicate_errcode", errcode);

        rlcr_row got{};
        char key[RECORD_KEY_MAX + 1];
        // Only the key text of b goes in, so a quantity of 2.5 shows that index 4 led to the right
        // row. The quantities are noted times ten to keep their decimal through the cast to int:
        // 2.5 becomes 25.
        std::strcpy(key, b.key4);
        note("read_key4", rlcr_read(&got, 0, 1, 'D', 4, key));
        note("quantity", static_cast<int>(got.quantity * 10));
        char first[RECORD_KEY_MAX + 1] = "";
        // The search fills in only a key, not a row. 'F' on index 2 gives the lowest key, which is
        // that of PROJ-A because it sorts before PROJ-B.
        note("findkey", rlcr_findkey(first, 1, 'F', 2));
        note("first_is_a", std::string(first) == std::string(a.key2) ? 1 : 0);

        // The key may be the record itself: it is copied before the read.
        rlcr_row self = b;
        // The quantity is cleared so that the 2.5 noted afterwards can only have come from the
        // table.
        self.quantity = 0;
        note("self_read", rlcr_read(&self, 0, 1, 'D', 1, self.key1));
        note("self_quantity", static_cast<int>(self.quantity * 10));

        std::strcpy(key, a.key1);
        // The second argument 1 asks for the lock. The rewrite, the unlock and later the erase are
        // given no key: they work on the row that this slot has read, so they must name the same
        // slot 2.
        note("locked", rlcr_read(&got, 1, 2, 'D', 1, key));
        got.value = 99;
        note("rewrite", rlcr_rewrite(&got, 2));
        note("unlock", rlcr_unlock(2));
        rlcr_read(&got, 0, 1, 'D', 1, key);
        note("value", static_cast<int>(got.value));

        // The row was unlocked above, so it is read with the lock again before the erase.
        rlcr_read(&got, 1, 2, 'D', 1, key);
        note("erase", rlcr_erase(2));
        // A row that is not there answers 0 with errcode -2, as opposed to the -3 of a duplicate.
        note("gone", rlcr_read(&got, 0, 1, 'D', 1, key));
        note("gone_errcode", errcode);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "key_length"), "95");
    EXPECT_EQ(child_value(run.out, "write"), "2");
    EXPECT_EQ(child_value(run.out, "duplicate"), "0");
    EXPECT_EQ(child_value(run.out, "duplicate_errcode"), "-3");
    EXPECT_EQ(child_value(run.out, "read_key4"), "1");
    EXPECT_EQ(child_value(run.out, "quantity"), "25");
    EXPECT_EQ(child_value(run.out, "findkey"), "1");
    EXPECT_EQ(child_value(run.out, "first_is_a"), "1");
    EXPECT_EQ(child_value(run.out, "self_read"), "1");
    EXPECT_EQ(child_value(run.out, "self_quantity"), "25");
    EXPECT_EQ(child_value(run.out, "locked"), "1");
    EXPECT_EQ(child_value(run.out, "rewrite"), "1");
    EXPECT_EQ(child_value(run.out, "unlock"), "1");
    EXPECT_EQ(child_value(run.out, "value"), "99");
    EXPECT_EQ(child_value(run.out, "erase"), "1");
    EXPECT_EQ(child_value(run.out, "gone"), "0");
    EXPECT_EQ(child_value(run.out, "gone_errcode"), "-2");
}

// The first argument of the handle function is a request. Request 3 opens the slot if needed and
// gives its handle; request 1 on a closed slot gives -1 and opens nothing. File 375 is the entry
// of the summary table, and -1 in its handles marks a closed slot.
TEST_F(TableModules, HandleAndUnlockOpenOnlyWhenAsked) {
    const auto run = in_process([] {
        open_company("c1");
        // A planted value: it would be overwritten if the call below tried to open the table and
        // set a status.
        errcode = 77;
        note("other_request", rlcr_handle(1, 2));
        note("errcode_kept", errcode);
        note("still_closed", FileEntry(375, "test").handles[2]);
        const int h = rlcr_handle(3, 2);
        // The check for h >= 0 matters: after a failed open, h and the slot could both be -1 and
        // would compare equal.
        note("opened", h >= 0 && h == FileEntry(375, "test").handles[2] ? 1 : 0);
        // Asking again for an open slot must give back the same handle and not open the table a
        // second time.
        note("same_again", rlcr_handle(3, 2) == h ? 1 : 0);
        // Unlocking a slot that is not open opens it first.
        note("unlock_closed_slot", rlcr_unlock(4));
        note("slot_4_open", FileEntry(375, "test").handles[4] >= 0 ? 1 : 0);
        // A table that cannot be opened: the open's status, and 0.
        note("unlock_undefined", rlad_unlock(1));
        // Only the sign is noted, so the test does not depend on which open error is reported.
        note("unlock_errcode", errcode < 0 ? 1 : 0);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "other_request"), "-1");
    EXPECT_EQ(child_value(run.out, "errcode_kept"), "77");
    EXPECT_EQ(child_value(run.out, "still_closed"), "-1");
    EXPECT_EQ(child_value(run.out, "opened"), "1");
    EXPECT_EQ(child_value(run.out, "same_again"), "1");
    EXPECT_EQ(child_value(run.out, "unlock_closed_slot"), "1");
    EXPECT_EQ(child_value(run.out, "slot_4_open"), "1");
    EXPECT_EQ(child_value(run.out, "unlock_undefined"), "0");
    EXPECT_EQ(child_value(run.out, "unlock_errcode"), "1");
}

// No project is set for the company here, so the calls pass nullptr for the extension and must
// work on the base row alone.
TEST_F(TableModules, TransactionsWithoutTheirExtensionWhileTheSwitchIsOff) {
    const auto run = in_process([] {
        open_company("c1");
        rlta_row row{};
        rlta_key1_pack(row.key1, fields({20, 10, 20, 10, 40, 5, 10}, {"PROJ", "EG", "EXP", "C1", "RES", "P0101", "T1"}).data());
        rlta_key2_pack(row.key2, fields({10, 10}, {"GROUP", "T1"}).data());
        note("write", rlta_write(&row, 2, 1, nullptr));
        rlta_row got{};
        char key[RECORD_KEY_MAX + 1];
        // The packed key is written by hand: GROUP padded to its 10 characters, then T1. The
        // blanks that would fill the second field up to 20 are left off, and the row is still
        // found.
        std::strcpy(key, "GROUP     T1");
        note("read", rlta_read(&got, 1, 2, 'D', 2, key, nullptr));
        // The row is reached by key 2, so the noted key 1 shows that the whole row came back. Its
        // last field is 10 wide, and the 8 blanks behind T1 are trimmed.
        note("key1", trimmed(got.key1, sizeof got.key1));
        note("rewrite", rlta_rewrite(&got, 2, nullptr));
        // The erase takes only the slot, so the row is read with the lock once more to be the
        // current one.
        rlta_read(&got, 1, 2, 'D', 2, key, nullptr);
        note("erase", rlta_erase(2, nullptr));
        note("gone", rlta_read(&got, 0, 1, 'D', 2, key, nullptr));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "write"), "1");
    EXPECT_EQ(child_value(run.out, "read"), "1");
    EXPECT_EQ(child_value(run.out, "key1"),
              "PROJ                EG        EXP                 C1        RES                                     "
              "P0101T1");
    EXPECT_EQ(child_value(run.out, "rewrite"), "1");
    EXPECT_EQ(child_value(run.out, "erase"), "1");
    EXPECT_EQ(child_value(run.out, "gone"), "0");
}

// The extension row of a base key in the table of file ext_file, or "" when
// there is none.
std::string extension_row(int ext_file, const char* key, size_t width) {
    // The length comes from the file's own definition, so one helper serves extension tables of
    // different sizes. It reads through dbi directly and so checks what the wrappers stored
    // without going through them.
    std::vector<char> row(static_cast<size_t>(FileRecLen(ext_file)), '\0');
    char k[RECORD_KEY_MAX + 1] = "";
    // At most RECORD_KEY_MAX characters are copied into a zeroed buffer one byte longer, so the
    // key always ends in a NUL.
    std::strncpy(k, key, RECORD_KEY_MAX);
    if (dbi_read(FileOpen(ext_file, 1), DBI_EQUAL, k, 1, 0, row.data(), static_cast<int>(row.size())) < 0) return "";
    // The extension columns lie at the end of the row, behind the key, so the last width bytes are
    // the ones wanted, wherever the key ends.
    return trimmed(row.data() + (row.size() - width), width);
}

// The same calls as in the test before, now with an extension buffer that must travel with the row
// through write, read, rewrite and erase. Transactions keep it in file 1110, time sheets in file
// 1111, each under the base row's key 1.
TEST_F(TableModules, TransactionsCarryTheirExtensionWhileTheSwitchIsOn) {
    // This setting is what turns the extension on; it is made before the company is opened.
    set_projects("c1", {"DA0789"});
    const auto run = in_process([] {
        open_company("c1");
        rlta_row row{};
        rlta_key1_pack(row.key1, fields({20, 10, 20, 10, 40, 5, 10}, {"PROJ", "EG", "EXP", "C1", "RES", "P0101", "T2"}).data());
        rlta_key2_pack(row.key2, fields({10, 10}, {"GROUP", "T2"}).data());
        char x[10] = "01/03/26";
        note("write", rlta_write(&row, 2, 1, x));
        note("stored", extension_row(1110, row.key1, 10));
        rlta_row got{};
        char got_x[10];
        // The filler shows that the date noted below was put there by the read and is not left
        // over.
        std::memset(got_x, '#', sizeof got_x);
        char key[RECORD_KEY_MAX + 1];
        std::strcpy(key, row.key1);
        note("read", rlta_read(&got, 1, 2, 'D', 1, key, got_x));
        note("x", trimmed(got_x, sizeof got_x));
        std::strcpy(got_x, "02/03/26");
        note("rewrite", rlta_rewrite(&got, 2, got_x));
        // "restored" means stored anew: the extension row must now hold the second date, not the
        // first.
        note("restored", extension_row(1110, row.key1, 10));
        // Makes the row current on slot 2 for the erase and overwrites got_x with the stored date.
        rlta_read(&got, 1, 2, 'D', 1, key, got_x);
        // The erase takes the extension row of the row it erases along.
        note("erase", rlta_erase(2, got_x));
        note("base_gone", rlta_read(&got, 0, 1, 'D', 1, key, got_x));
        // The extension is looked up by the key kept in row, since the base row it belonged to is
        // already gone.
        note("extension_gone", extension_row(1110, row.key1, 10).empty() ? 1 : 0);

        rlth_row sheet{};
        field_set(sheet.key1, "TS0001");
        char sx[10] = "05/03/26";
        note("sheet_write", rlth_write(&sheet, 2, 1, sx));
        char skey[RECORD_KEY_MAX + 1] = "TS0001";
        // The locked read on slot 2 is what the erase below refers to. The key is given without
        // the blanks of its field, as in the direct look-up that follows.
        rlth_read(&sheet, 1, 2, 'D', 1, skey, sx);
        note("sheet_stored", extension_row(1111, "TS0001", 10));
        note("sheet_erase", rlth_erase(2, sx));
        note("sheet_extension_gone", extension_row(1111, "TS0001", 10).empty() ? 1 : 0);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "write"), "1");
    EXPECT_EQ(child_value(run.out, "stored"), "01/03/26");
    EXPECT_EQ(child_value(run.out, "read"), "1");
    EXPECT_EQ(child_value(run.out, "x"), "01/03/26");
    EXPECT_EQ(child_value(run.out, "rewrite"), "1");
    EXPECT_EQ(child_value(run.out, "restored"), "02/03/26");
    EXPECT_EQ(child_value(run.out, "erase"), "1");
    EXPECT_EQ(child_value(run.out, "base_gone"), "0");
    EXPECT_EQ(child_value(run.out, "extension_gone"), "1");
    EXPECT_EQ(child_value(run.out, "sheet_write"), "1");
    EXPECT_EQ(child_value(run.out, "sheet_stored"), "05/03/26");
    EXPECT_EQ(child_value(run.out, "sheet_erase"), "1");
    EXPECT_EQ(child_value(run.out, "sheet_extension_gone"), "1");
}

// Here the plain and the extended calls stand side by side: prbh_read handles the base row alone,
// while the calls ending in x also carry the one-character extension kept in file 1138 under the
// same key.
TEST_F(TableModules, BomHeadersUseTheirExtensionInTheExtendedCalls) {
    set_projects("c1", {"DA0552"});
    const auto run = in_process([] {
        open_company("c1");
        // The initialiser zeroes the rest of the 66 bytes, so no stray data is written behind the
        // key.
        char row[66] = "B001";
        char x[2] = "Y";
        note("writex", prbh_writex(row, x, 2, 1));
        // A width of 2 takes in the character and the zero byte behind it; trimming leaves "Y".
        note("stored", extension_row(1138, "B001", 2));
        char got[66];
        char got_x[2] = "#";
        char key[RECORD_KEY_MAX + 1] = "B001";
        note("read", prbh_read(got, 0, 1, 'D', 1, key));
        // The lock on slot 2 comes with the extended read, and the rewrite below depends on it.
        note("readx", prbh_readx(got, got_x, 1, 2, 'D', 1, key));
        note("x", std::string(got_x, strnlen(got_x, 2)));
        got_x[0] = 'N';
        note("rewritex", prbh_rewritex(got, got_x, 2));
        note("restored", extension_row(1138, "B001", 2));
        prbh_read(got, 1, 2, 'D', 1, key);
        // Unlike rlta_erase, this call is also given the key. The plain read before it has only
        // made the base row current and knows nothing of the extension row.
        note("erasex", prbh_erasex(2, "B001"));
        note("base_gone", prbh_read(got, 0, 1, 'D', 1, key));
        note("extension_gone", extension_row(1138, "B001", 2).empty() ? 1 : 0);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "writex"), "1");
    EXPECT_EQ(child_value(run.out, "stored"), "Y");
    EXPECT_EQ(child_value(run.out, "read"), "1");
    EXPECT_EQ(child_value(run.out, "readx"), "1");
    EXPECT_EQ(child_value(run.out, "x"), "Y");
    EXPECT_EQ(child_value(run.out, "rewritex"), "1");
    EXPECT_EQ(child_value(run.out, "restored"), "N");
    EXPECT_EQ(child_value(run.out, "erasex"), "1");
    EXPECT_EQ(child_value(run.out, "base_gone"), "0");
    EXPECT_EQ(child_value(run.out, "extension_gone"), "1");
}

// These tables have no separate extension argument: one buffer holds the base row followed by its
// extension columns, so it must have the full length of the memory record, 328 bytes for
// commitments.
TEST_F(TableModules, MarkedTablesTakeTheirExtensionColumnsAlong) {
    set_projects("c1", {"DA0659"});
    const auto run = in_process([] {
        open_company("c1");
        // Commitments: the memory record repeats the row and carries the
        // extension columns behind it (exchange rate 1 at 308).
        char commitment[328] = {};
        std::strcpy(commitment, "PROJ-A");
        const double rate = 1.25;
        // The rate is copied bytewise because 308 is not a multiple of 8, so a double there need
        // not be aligned for direct access.
        std::memcpy(commitment + 308, &rate, 8);
        note("write", prco_write(commitment, 2, 1));
        char got[328] = {};
        char key[RECORD_KEY_MAX + 1] = "PROJ-A";
        note("read", prco_read(got, 0, 1, 'D', 1, key));
        double back = 0;
        std::memcpy(&back, got + 308, 8);
        // 1.25 is exact in binary, so times 100 it is exactly 125 and the cast loses nothing.
        note("rate", static_cast<int>(back * 100));

        // Projects of the project directory and of the global one are two
        // tables of one name.
        char project[798] = {};
        std::strcpy(project, "PROJ-A");
        std::strcpy(project + 94, "Local project");
        note("local_write", prpj_write(project, 2, 1));
        // The new text is longer than the old one and covers it completely. The key stays PROJ-A,
        // so the second write succeeds only because it goes to another table; in the same one it
        // would be a duplicate.
        std::strcpy(project + 94, "Global project");
        note("global_write", prpj_global_write(project, 2, 1));
        char local[798] = {}, global[798] = {};
        char k1[RECORD_KEY_MAX + 1] = "PROJ-A", k2[RECORD_KEY_MAX + 1] = "PROJ-A";
        note("local_read", prpj_read(local, 0, 1, 'D', 1, k1));
        note("global_read", prpj_global_read(global, 0, 1, 'D', 1, k2));
        note("local", local + 94);
        note("global", global + 94);
        // Both are asked for slot 1, so different handles mean that the two tables do not share
        // their slots.
        note("two_handles", prpj_handle(3, 1) != prpj_global_handle(3, 1) ? 1 : 0);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "write"), "1");
    EXPECT_EQ(child_value(run.out, "read"), "1");
    EXPECT_EQ(child_value(run.out, "rate"), "125");
    EXPECT_EQ(child_value(run.out, "local_write"), "1");
    EXPECT_EQ(child_value(run.out, "global_write"), "1");
    EXPECT_EQ(child_value(run.out, "local_read"), "1");
    EXPECT_EQ(child_value(run.out, "global_read"), "1");
    EXPECT_EQ(child_value(run.out, "local"), "Local project");
    EXPECT_EQ(child_value(run.out, "global"), "Global project");
    EXPECT_EQ(child_value(run.out, "two_handles"), "1");
}

// Rows of the narrative tables.
std::string type_row(const char* type, char validate) {
    narr_type_row r{};
    // Exactly three characters are copied, without a NUL, so the type passed in must have at least
    // three.
    std::memcpy(r.type, type, 3);
    r.validate = validate;
    // The length is given explicitly, since the row contains zero bytes at which a plain string
    // would end.
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}
std::string code_row(const char* type, const char* code, const char* description) {
    narr_code_row r{};
    char key[14];
    // Pads and cuts each part to its width: "051" and "HOURS" become the three characters 051 and
    // HOURS with five blanks, 13 in all.
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    // The 13 characters run across the leading key columns of the row; the NUL from snprintf is
    // left out so that it does not spill into what follows.
    std::memcpy(&r, key, 13);
    std::memcpy(r.description, description, std::strlen(description));
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A reader looks up its code under the type in its name. Types 051 and 049 are validated, 050 is
// marked 'n' and 048 has no type row, which gives the three outcomes: code found, code unknown,
// and any code accepted. Success is -1 here, not the 1 of the table wrappers.
TEST_F(TableModules, CodeListsReadLikeTables) {
    put_rows("c1", "ce/cenatype.m", {type_row("051", ' '), type_row("049", ' '), type_row("050", 'n')});
    put_rows("c1", "ce/cenacode.m",
             {code_row("051", "HOURS", "Hours worked"), code_row("049", "MAT", "Materials")});
    const auto run = in_process([] {
        open_company("c1");
        struct read_case {
            const char* name;
            int (*reader)(void*, int, int, char, int, char*);
            char mode;
            const char* code;
        } cases[] = {
            {"d", rl_code051_read, 'D', "HOURS"},     {"n", rl_code051_read, 'N', "HOURS"},
            {"unknown", rl_code051_read, 'D', "DAYS"}, {"p049", pr_code049_read, 'N', "MAT"},
            {"free", pr_code050_read, 'D', "ANY"},    {"no_type", pr_code048_read, 'D', "X"},
        };
        for (const auto& c : cases) {
            char record[80];
            // The filler tells a field that the reader wrote from one it left alone. The
            // description starts at 11, behind a code field of 10 and its NUL.
            std::memset(record, '#', sizeof record);
            char code[RECORD_KEY_MAX + 1];
            std::strcpy(code, c.code);
            // A planted value other than -2, so "missing" can only come from this call and not
            // from the case before it.
            errcode = 5;
            const int answer = c.reader(record, 1, 3, c.mode, 2, code);
            note(std::string(c.name) + "_answer", answer);
            note(std::string(c.name) + "_errcode", errcode == -2 ? "missing" : "other");
            note(std::string(c.name) + "_code_field", record[0] == '#' ? "untouched" : "written");
            note(std::string(c.name) + "_description", record[11] == '#' ? "untouched" : record + 11);
        }
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "d_answer"), "-1");
    EXPECT_EQ(child_value(run.out, "d_description"), "Hours worked");
    EXPECT_EQ(child_value(run.out, "d_code_field"), "untouched");
    EXPECT_EQ(child_value(run.out, "n_answer"), "-1");
    EXPECT_EQ(child_value(run.out, "n_description"), "Hours worked");
    EXPECT_EQ(child_value(run.out, "unknown_answer"), "0");
    EXPECT_EQ(child_value(run.out, "unknown_errcode"), "missing");
    EXPECT_EQ(child_value(run.out, "unknown_description"), "untouched");
    EXPECT_EQ(child_value(run.out, "p049_answer"), "-1");
    EXPECT_EQ(child_value(run.out, "p049_description"), "Materials");
    EXPECT_EQ(child_value(run.out, "free_answer"), "-1") << "a type not validated takes any code";
    // An empty text means the description was written as empty; had the reader left it alone, the
    // note would read "untouched".
    EXPECT_EQ(child_value(run.out, "free_description"), "");
    EXPECT_EQ(child_value(run.out, "no_type_answer"), "-1") << "a missing type takes any code";
}

// The function keeps its answer for the last unit asked about. A first argument of 0 accepts that
// remembered answer, 1 forces a fresh read, and 2 decimals are given when there is no unit row.
TEST_F(TableModules, UnitDecimalsAreRememberedForTheLastUnit) {
    rlun_row hours{};
    field_set(hours.unit, "HRS");
    hours.decimals = 1;
    put_rows("c1", "rl/rlun.m", {std::string(reinterpret_cast<const char*>(&hours), sizeof hours)});
    const auto run = in_process([] {
        open_company("c1");
        // If the next call read the table, errcode would change; it stays 55, so the default of 2
        // was given without a read.
        errcode = 55;
        note("empty_first", rl_unit_decimals(0, ""));
        note("no_read", errcode);
        note("hours", rl_unit_decimals(0, "HRS"));
        // Changed behind the back of the remembered answer.
        const int h = FileOpen(328, 2);
        rlun_row row{};
        char key[RECORD_KEY_MAX + 1] = "HRS";
        dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        row.decimals = 3;
        dbi_rewrt(h, &row, sizeof row, 0);
        // The table now holds 3, but the answer is still 1, because the unit is the same as last
        // time and no fresh read was asked for.
        note("remembered", rl_unit_decimals(0, "HRS"));
        note("asked_again", rl_unit_decimals(1, "HRS"));
        // An unknown unit falls back to 2. It must not disturb the next question, where HRS has to
        // give its stored 3 and not this default.
        note("missing", rl_unit_decimals(0, "DAYS"));
        note("back", rl_unit_decimals(0, "HRS"));
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "empty_first"), "2");
    EXPECT_EQ(child_value(run.out, "no_read"), "55");
    EXPECT_EQ(child_value(run.out, "hours"), "1");
    EXPECT_EQ(child_value(run.out, "remembered"), "1");
    EXPECT_EQ(child_value(run.out, "asked_again"), "3");
    EXPECT_EQ(child_value(run.out, "missing"), "2");
    EXPECT_EQ(child_value(run.out, "back"), "3");
}

// A packed key has its fields side by side at fixed widths, padded with blanks, while a list has a
// NUL behind each field. The pack functions return the key length without the final NUL.
TEST(TableModuleKeys, ResourceKeyConverters) {
    char key[RECORD_KEY_MAX + 1];
    auto list = fields({4, 1, 20, 20}, {"AB", "X", "ITEM", "LONGER THAN TWENTY CHARACTERS"});
    EXPECT_EQ(rlid_key1_pack(key, list.data()), 45);
    EXPECT_EQ(std::string(key), "AB  XITEM                LONGER THAN TWENTY C");
    // The filler makes sure the NULs found behind the fields were written by the unpack function.
    std::vector<char> back(list.size(), '#');
    rlid_key1_unpack(key, back.data());
    // ITEM starts at 7 in the list, behind 4+1 and 1+1 bytes. Unpacking keeps the padding blanks,
    // so the field comes back with all its 20 characters.
    EXPECT_STREQ(back.data() + 7, "ITEM                ");
    EXPECT_STREQ(back.data() + 28, "LONGER THAN TWENTY C");

    // The resource journal key: a reference, a separator and two numbers.
    auto ref = fields({10, 1, 3, 4}, {"JNL1", "/", "001", "0002"});
    EXPECT_EQ(rl_ref_key_pack(key, ref.data()), 18);
    EXPECT_STREQ(key, "JNL1      /0010002");

    auto code = fields({10}, {"HOURS"});
    rl_code051_key1_pack(key, code.data());
    EXPECT_STREQ(key, "HOURS     ");
    rl_code051_key1_unpack("DAYS      ", code.data());
    EXPECT_STREQ(code.data(), "DAYS      ");

    struct width_case {
        const char* name;
        int (*pack)(char*, const char*);
        int length;
    } widths[] = {{"rlrr_key1", rlrr_key1_pack, 83},  {"rlgr_key4", rlgr_key4_pack, 85},
                  {"rlbj_key4", rlbj_key4_pack, 70},  {"rlcs_key6", rlcs_key6_pack, 76},
                  {"rl_layout09", rl_layout09_pack, 118}, {"rl_layout15", rl_layout15_pack, 3}};
    for (const auto& w : widths) {
        // An empty list must give a key of blanks at full length, never a shorter one. For
        // rlrr_key1 that is 4+50+10+10+6+3 = 83. The zeroed buffer is larger than the lists these
        // converters read.
        std::vector<char> empty(256, '\0');
        EXPECT_EQ(w.pack(key, empty.data()), w.length) << w.name;
        EXPECT_EQ(std::string(key), std::string(static_cast<size_t>(w.length), ' ')) << w.name;
    }
}

TEST(TableModuleKeys, ConvertersGiveTheLayoutsExamples) {
    // rlcl.m key 1 (10+5): a short first field is padded, the second
    // follows at its place.
    char key[RECORD_KEY_MAX + 1];
    auto list = fields({10, 5}, {"AB", "12345"});
    EXPECT_EQ(rlcl_key1_pack(key, list.data()), 15);
    EXPECT_EQ(std::string(key), "AB        12345");

    // rlrr.m key 1 unpacked from a row whose key column (4+50+10+10+6+3)
    // stands at its start: six blank-padded fields at their list offsets.
    std::vector<char> row(200, '\0');
    auto row_fields = fields({4, 50, 10, 10, 6, 3}, {"R1", "RATE", "GRP", "RES", "P01", "7"});
    rlrr_key1_pack(row.data(), row_fields.data());
    // The key takes 83 characters and its NUL. If unpacking ran past the key column, these x would
    // turn up in the last field.
    std::fill(row.begin() + 84, row.end(), 'x');  // data behind the key column's NUL
    std::vector<char> out(120, '#');
    rlrr_key1_unpack(row.data(), out.data());
    const struct {
        size_t offset;
        std::string text;
    } want[] = {{0, "R1  "},        {5, "RATE" + std::string(46, ' ')}, {56, "GRP       "},
                {67, "RES       "}, {78, "P01   "},                      {85, "7  "}};
    // Building the string from a bare pointer stops at the first NUL, so this also checks that
    // each field is ended right behind its width.
    for (const auto& w : want) EXPECT_EQ(std::string(out.data() + w.offset), w.text) << w.offset;

    // Both ways round, for converters of every shape: unpack then pack
    // gives the key back, pack then unpack the blank-padded list.
    struct pair_case {
        const char* name;
        int (*pack)(char*, const char*);
        int (*unpack)(const char*, char*);
        std::vector<int> widths;
    } pairs[] = {{"rlad_key1", rlad_key1_pack, rlad_key1_unpack, {10, 2}},
                 {"rlbg_key4", rlbg_key4_pack, rlbg_key4_unpack, {4, 10, 20, 40, 6}},
                 {"rlcr_key2", rlcr_key2_pack, rlcr_key2_unpack, {20, 20, 10, 10, 10, 10, 5}},
                 {"rlta_key1", rlta_key1_pack, rlta_key1_unpack, {20, 10, 20, 10, 40, 5, 10}},
                 {"rlth_key1", rlth_key1_pack, rlth_key1_unpack, {10}},
                 {"rl_layout12", rl_layout12_pack, rl_layout12_unpack, {3, 40, 20, 10, 10, 10, 10, 10, 5}}};
    for (const auto& p : pairs) {
        std::vector<std::string> texts;
        std::string packed;
        for (size_t i = 0; i < p.widths.size(); ++i) {
            std::string t = "F" + std::to_string(i);
            t.resize(std::min<size_t>(t.size(), static_cast<size_t>(p.widths[i])));
            texts.push_back(t);
            // The expected key is built independently of the converter. For widths 10 and 2 it is
            // F0, eight blanks and F1, 12 characters in all.
            packed += t + std::string(static_cast<size_t>(p.widths[i]) - t.size(), ' ');
        }
        auto in = fields(p.widths, texts);
        EXPECT_EQ(p.pack(key, in.data()), static_cast<int>(packed.size())) << p.name;
        EXPECT_EQ(std::string(key), packed) << p.name;
        std::vector<char> back(in.size(), '#');
        p.unpack(key, back.data());
        size_t at = 0;
        for (size_t i = 0; i < p.widths.size(); ++i) {
            // The list has one NUL for each field before this one and the key has none, so the
            // place in the key is at - i. With widths 10 and 2, field 1 is at 11 in the list and
            // at 10 in the key.
            EXPECT_EQ(std::string(back.data() + at), packed.substr(at - i, static_cast<size_t>(p.widths[i])))
                << p.name << " field " << i;
            at += static_cast<size_t>(p.widths[i]) + 1;
        }
        char again[RECORD_KEY_MAX + 1];
        // Packs the blank-padded list instead of the NUL-ended one: both forms of a short field
        // must give the same key.
        p.pack(again, back.data());
        EXPECT_EQ(std::string(again), packed) << p.name;
    }
}

// The nominal key turns the row's order round: the field at 21 comes first, then the one at 3,
// then the one at 0, with widths 2+16+2 = 20.
TEST(TableModuleKeys, NominalKeys) {
    char row[40];
    std::memset(row, 0, sizeof row);
    std::strcpy(row + 0, "AB");
    std::strcpy(row + 3, "4000");
    std::strcpy(row + 21, "Q");
    char key[21];
    EXPECT_EQ(nltran_key1_pack(key, row), 20);
    // Short fields are padded on the left here, unlike the resource keys: Q becomes blank and Q,
    // and 4000 gets 12 blanks before it to fill its 16 characters.
    EXPECT_EQ(std::string(key), " Q            4000AB");
    char back[40];
    std::memset(back, '#', sizeof back);
    nltran_key1_unpack("12ABCDEFGHIJKLMNOPYZ", back);
    EXPECT_STREQ(back + 21, "12");
    EXPECT_STREQ(back + 3, "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(back + 0, "YZ");

    char split[16];
    std::memset(split, '#', sizeof split);
    // The two parts overlap: the first is the first ten characters, the second the four from the
    // third character on, so 4000123456789 gives 4000123456 and 0012. The second goes to 11,
    // behind the first and its NUL, which fills the 16 bytes exactly.
    nlcode_key_split("4000123456789", split);
    EXPECT_STREQ(split, "4000123456");
    EXPECT_STREQ(split + 11, "0012");
    // Two characters leave nothing from the third on. split still holds the earlier result, so the
    // second part must be ended explicitly to read as empty.
    nlcode_key_split("40", split);
    EXPECT_STREQ(split, "40");
    EXPECT_STREQ(split + 11, "");
}

}  // namespace
