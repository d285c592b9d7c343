// The record I/O of the tables with two row layouts, on a company of the
// runtime's own tables (the native layout): the same calls under the SQL
// back end convert by the maps that row_layout_test checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/services_test_support.h"
#include "records/tables/cash_history.h"
#include "records/tables/journal_io.h"
#include "records/tables/project_xref_io.h"
#include "records/tables/purchase_cash_io.h"
#include "records/tables/sales_cash_io.h"
#include "table_modules/project.h"
#include "tables/cash.h"
#include "tables/journal.h"

namespace {

// A fixed-width field as text, trailing blanks cut.
std::string cut(const char* text, size_t width) { return std::string(rtrim(std::string_view(text, strnlen(text, width)))); }

// A journal record: record key "%-14.14s", a narrative per line given.
nljrn_row journal(const char* record_key, std::initializer_list<int> lines) {
    nljrn_row row{};
    char key[16];
    // Fourteen characters and the NUL make the 15 bytes copied below. "0000000001/001" fills them
    // exactly, while "0000000001" is padded with four blanks, which leaves a header record with a
    // blank separator and sequence.
    std::snprintf(key, sizeof key, "%-14.14s", record_key);
    std::memcpy(&row, key, 15);
    field_set(row.description, "Journal");
    for (int line : lines) {
        char* narrative = reinterpret_cast<char*>(&row) + 1276 + 22 * line;
        std::snprintf(narrative, 22, "line %d", line);
        const double amount = line * 10.0;
        std::memcpy(reinterpret_cast<char*>(&row) + 656 + 8 * line, &amount, 8);
    }
    return row;
}

// Reads the same offset that journal writes. A line that was not given comes back as an empty
// text, because journal starts from a zeroed row.
std::string narrative(const nljrn_row& row, int line) {
    return cut(reinterpret_cast<const char*>(&row) + 1276 + 22 * line, 22);
}

// Makes the company c1 once the base set-up has run. Opening it is left to each test, which calls
// open_company inside in_process.
class TableIo : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

// The table calls run inside in_process and leave their results with note; the expectations after
// it look them up by name in run.out. The values arrive as text, which is why numbers are compared
// with strings throughout.
TEST_F(TableIo, JournalRecordsByModeAndKey) {
    const auto run = in_process([] {
        open_company("c1");
        note("max_lines", nljrn_max_lines());
        note("line_slots", nljrn_line_slots());
        note("native", nljrn_native_layout());
        // A header record with lines in its first and tenth slot, and two
        // continuation records; the audit copy gets one of its own.
        nljrn_row header = journal("0000000001", {0, 9});
        nljrn_row first = journal("0000000001/001", {1});
        nljrn_row second = journal("0000000001/002", {2});
        // Three returns of 1 add up to the expected 3, so one refused write would show. C++ does
        // not fix the order in which the operands run, and the test does not depend on it, since
        // the reads below follow the key.
        note("write", nljrn_write(&second, 2) + nljrn_write(&header, 2) + nljrn_write(&first, 2));
        nljrn_row audit = journal("0000000009", {3});
        note("audit_write", nljaud_write(&audit, 2));

        nljrn_row got{};
        char key[RECORD_KEY_MAX + 1] = "";
        std::string order;
        // The first pass reads with F and the later ones with N, each going on from the key the
        // read before left in the buffer. The read that fails ends the loop and leaves the errcode
        // noted as "end".
        for (char mode = 'F'; nljrn_read(&got, 0, 1, mode, 1, key); mode = 'N')
            order += cut(got.journal_no, 10) + "|" + cut(got.journal_seq, 4) + ";";
        note("order", order);
        note("end", errcode);
        // Puts the key on sequence 002, so that the P read two lines on has a row to step back
        // from and finds 001.
        note("last", nljrn_read(&got, 0, 1, 'L', 1, key));
        note("last_key", cut(key, sizeof key));
        note("prev", nljrn_read(&got, 0, 1, 'P', 1, key));
        note("prev_seq", cut(got.journal_seq, 4));

        char header_key[RECORD_KEY_MAX + 1] = "0000000001";
        note("equal", nljrn_read(&got, 0, 1, 'D', 1, header_key));
        note("slot_9", narrative(got, 9));
        note("slot_0", narrative(got, 0));
        // The journal number and three blanks form the header's own key, so the next key after it
        // is that of 001. No record is passed; the result is the key written back into the buffer.
        char found[RECORD_KEY_MAX + 1] = "0000000001   ";
        note("findkey", nljrn_findkey(found, 1, 'N', 1));
        note("found", cut(found, sizeof found));
        // The journal table starts at 0000000001, so finding 0000000009 first shows that the audit
        // copy is read from a table of its own.
        note("audit_first", nljaud_read(&got, 0, 1, 'F', 1, key));
        note("audit_key", cut(got.journal_no, 10));

        // By handle, on the same table.
        const int handle = nljrn_handle(3, 3);
        note("handle_other", nljrn_handle(1, 3));
        char hkey[RECORD_KEY_MAX + 1] = "";
        // hkey starts empty and carries the position from one read by handle to the next, so the
        // order of these calls matters: first gives the header, next gives 001.
        nljrn_aread_first(handle, hkey, 0, &got);
        note("aread_first", cut(got.journal_no, 10) + "|" + cut(got.journal_seq, 4));
        nljrn_aread_next(handle, hkey, 0, &got);
        note("aread_next", cut(got.journal_seq, 4));
        nljrn_aread_key_last(handle, hkey, 1, 0, &got);
        note("aread_key_last", cut(got.journal_seq, 4));
    });
    // An assertion and not an expectation: when the child has failed, its notes may be incomplete
    // and the checks below would only add noise to the output printed here.
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    const bool sql = child_value(run.out, "native") == "0";
    EXPECT_EQ(child_value(run.out, "max_lines"), sql ? "10" : "30");
    // The native row has slots 0 to 30, which makes 31 slots with 30 as the highest line number.
    // Under SQL both figures are 10.
    EXPECT_EQ(child_value(run.out, "line_slots"), sql ? "10" : "31");
    EXPECT_EQ(child_value(run.out, "write"), "3");
    EXPECT_EQ(child_value(run.out, "audit_write"), "1");
    EXPECT_EQ(child_value(run.out, "order"), "0000000001|;0000000001|001;0000000001|002;");
    // A next read that runs off the end leaves -4, unlike the -2 of an equal read that finds
    // nothing.
    EXPECT_EQ(child_value(run.out, "end"), "-4");
    EXPECT_EQ(child_value(run.out, "last"), "1");
    // The slash of the record is not part of the key found: number and sequence stand directly
    // together, 13 characters in all.
    EXPECT_EQ(child_value(run.out, "last_key"), "0000000001002");
    EXPECT_EQ(child_value(run.out, "prev"), "1");
    EXPECT_EQ(child_value(run.out, "prev_seq"), "001");
    EXPECT_EQ(child_value(run.out, "equal"), "1");
    EXPECT_EQ(child_value(run.out, "slot_9"), "line 9");
    EXPECT_EQ(child_value(run.out, "slot_0"), "line 0");
    EXPECT_EQ(child_value(run.out, "findkey"), "1");
    EXPECT_EQ(child_value(run.out, "found"), "0000000001001");
    EXPECT_EQ(child_value(run.out, "audit_first"), "1");
    EXPECT_EQ(child_value(run.out, "audit_key"), "0000000009");
    EXPECT_EQ(child_value(run.out, "handle_other"), "-1");
    EXPECT_EQ(child_value(run.out, "aread_first"), "0000000001|");
    EXPECT_EQ(child_value(run.out, "aread_next"), "001");
    EXPECT_EQ(child_value(run.out, "aread_key_last"), "002");
}

// The row has one line that fits either layout and two, 12 and 30, that need the native one. Under
// SQL the whole row must be refused, so that no record with missing lines is left on file.
TEST_F(TableIo, LinesBeyondTheTenthAreKeptNativelyAndRefusedOnSql) {
    const auto run = in_process(
        [] {
            open_company("c1");
            note("native", nljrn_native_layout());
            nljrn_row row = journal("0000000005", {1, 12, 30});
            note("write", nljrn_write(&row, 2));
            // Noted before the next read, which sets errcode anew.
            note("write_errcode", errcode);
            nljrn_row got{};
            char key[RECORD_KEY_MAX + 1] = "0000000005";
            note("read", nljrn_read(&got, 0, 1, 'D', 1, key));
            note("slot_30", narrative(got, 30));
            // Writes the same row again, this time by handle. Natively the key is already on file,
            // so -3 is expected; under SQL the row is refused for lack of room once more, with -1.
            nljrn_awrite(nljrn_handle(3, 2), &row);
            note("awrite_errcode", errcode);
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    if (child_value(run.out, "native") == "1") {
        EXPECT_EQ(child_value(run.out, "write"), "1");
        EXPECT_EQ(child_value(run.out, "read"), "1");
        EXPECT_EQ(child_value(run.out, "slot_30"), "line 30") << "natively all 31 slots are kept";
        EXPECT_EQ(child_value(run.out, "awrite_errcode"), "-3");
        EXPECT_EQ(count_lines(run.transcript, "sql_row_no_room"), 0);
    } else {
        EXPECT_EQ(child_value(run.out, "write"), "0");
        EXPECT_EQ(child_value(run.out, "write_errcode"), "-1");
        EXPECT_EQ(child_value(run.out, "read"), "0") << "nothing was written, nothing cut";
        EXPECT_EQ(child_value(run.out, "awrite_errcode"), "-1");
        // One popup comes from nljrn_write and one from nljrn_awrite, and the two ENTER inputs
        // given to the child answer them. Natively none appears and the inputs stay unused.
        EXPECT_EQ(count_lines(run.transcript, "POPUP sql_row_no_room"), 2) << run.transcript;
    }
}

TEST_F(TableIo, JournalRewriteUnlockEraseAndABadMode) {
    const auto run = in_process(
        [] {
            open_company("c1");
            nljrn_row row = journal("0000000002", {1});
            nljrn_write(&row, 2);
            nljrn_row got{};
            char key[RECORD_KEY_MAX + 1] = "0000000002";
            // The 2 passed here is the one given to the rewrite and the unlock, which name no key
            // and so depend on this read. The reread uses 1 instead, so the changed hold indicator
            // has to come from the table.
            note("locked_read", nljrn_read(&got, 1, 2, 'D', 1, key));
            field_set(got.hold_indicator, "H");
            note("rewrite", nljrn_rewrite(&got, 2));
            note("unlock", nljrn_unlock(2));
            note("again", nljrn_read(&got, 0, 1, 'D', 1, key));
            note("hold", cut(got.hold_indicator, 2));

            char missing[RECORD_KEY_MAX + 1] = "0000000077";
            // A call with an unknown mode gives the result of the read before it, which makes this
            // miss part of the check: the X call returns 0 and errcode is still -2.
            nljrn_read(&got, 0, 1, 'D', 1, missing);
            note("bad_after_miss", nljrn_read(&got, 0, 1, 'X', 1, key));
            note("bad_errcode", errcode);
            // The counterpart of the miss above: after a hit, the Q call returns 1.
            nljrn_read(&got, 0, 1, 'D', 1, key);
            note("bad_after_hit", nljrn_read(&got, 0, 1, 'Q', 1, key));

            // The unlock gave up the row, so it is read with a lock again before the erase, which
            // takes the 2 and no key.
            nljrn_read(&got, 1, 2, 'D', 1, key);
            note("erase", nljrn_erase(2));
            note("gone", nljrn_read(&got, 0, 1, 'D', 1, key));
            note("gone_errcode", errcode);
        },
        "ENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "locked_read"), "1");
    EXPECT_EQ(child_value(run.out, "rewrite"), "1");
    EXPECT_EQ(child_value(run.out, "unlock"), "1");
    EXPECT_EQ(child_value(run.out, "hold"), "H");
    EXPECT_EQ(child_value(run.out, "bad_after_miss"), "0");
    EXPECT_EQ(child_value(run.out, "bad_errcode"), "-2");
    EXPECT_EQ(child_value(run.out, "bad_after_hit"), "1");
    // One message for X and one for Q, each answered by an ENTER.
    EXPECT_EQ(count_lines(run.transcript, "invalid read mode"), 2) << run.transcript;
    EXPECT_EQ(child_value(run.out, "erase"), "1");
    EXPECT_EQ(child_value(run.out, "gone"), "0");
    EXPECT_EQ(child_value(run.out, "gone_errcode"), "-2");
}

// Two journal records are written with different extension texts, V01 and V09, so that each later
// read shows whether the extension followed its own record.
TEST_F(TableIo, JournalRecordsWithTheirExtension) {
    set_projects("c1", {"DA0370"});
    const auto run = in_process([] {
        open_company("c1");
        nljrn_row row = journal("0000000003", {1});
        // got_x is filled with # and not with zeros, so a read that delivered no extension could
        // not look like an empty one.
        std::vector<char> x(NLJRN_X_SIZE, 0), got_x(NLJRN_X_SIZE, '#');
        std::strcpy(x.data(), "V01");  // the VAT register of the journal
        note("writex", nljrn_slot_writex(&row, x.data(), 2));
        nljrn_row later = journal("0000000004", {1});
        std::strcpy(x.data(), "V09");
        nljrn_writex1(nljrn_handle(3, 2), &later, x.data());
        // The outcome of this call is taken from errcode, where 0 is success, while
        // nljrn_slot_writex above returns 1 for it.
        note("writex1", errcode);

        nljrn_row got{};
        char key[RECORD_KEY_MAX + 1] = "0000000003";
        note("readx", nljrn_slot_readx(&got, got_x.data(), 1, 2, 'D', 1, key));
        note("x", got_x.data());
        // The extension text is the one thing changed before the rewrite; the record goes back as
        // it was read. V02 in the later P read therefore shows that the rewrite stored the
        // extension as well.
        std::strcpy(got_x.data(), "V02");
        note("rewritex", nljrn_slot_rewritex(&got, got_x.data(), 2));
        nljrn_unlock(2);

        const int handle = nljrn_handle(3, 1);
        char hkey[RECORD_KEY_MAX + 1] = "0000000004";
        nljrn_readx(handle, hkey, 0, &got, got_x.data());
        note("readx_later", got_x.data());
        // Steps back from 0000000004, where the read above left hkey. Number and extension are
        // noted together, so a row paired with the extension of its neighbour would fail.
        nljrn_readx_prev(handle, hkey, 0, &got, got_x.data());
        note("prev", cut(got.journal_no, 10) + "|" + got_x.data());

        // Brings 0000000003 back under the 2 before nljrn_erasex uses it, as the unlock came in
        // between.
        nljrn_read(&got, 1, 2, 'D', 1, key);
        note("erasex", nljrn_erasex(2, key));
        // Clears out V02 from the read before, so that the V09 expected next must come from the
        // read that follows.
        std::fill(got_x.begin(), got_x.end(), '#');
        nljrn_readx_key_first(handle, hkey, 1, 0, &got, got_x.data());
        note("first_left", cut(got.journal_no, 10) + "|" + got_x.data());
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "writex"), "1");
    EXPECT_EQ(child_value(run.out, "writex1"), "0");
    EXPECT_EQ(child_value(run.out, "readx"), "1");
    EXPECT_EQ(child_value(run.out, "x"), "V01");
    EXPECT_EQ(child_value(run.out, "rewritex"), "1");
    EXPECT_EQ(child_value(run.out, "readx_later"), "V09");
    EXPECT_EQ(child_value(run.out, "prev"), "0000000003|V02");
    EXPECT_EQ(child_value(run.out, "erasex"), "1");
    EXPECT_EQ(child_value(run.out, "first_left"), "0000000004|V09");
}

// Works on texts in memory and needs neither a company nor a child process.
TEST(JournalKeys, KeyAndReferenceTexts) {
    nljrn_row row{};
    // Fourteen characters and the NUL cover the front of the row, with the slash at position 10.
    // The packed key has a blank in that place and keeps the length 14.
    std::memcpy(&row, "0000000012/034", 15);
    char key[16];
    EXPECT_EQ(nljrn_key1_pack(key, &row), 14);
    EXPECT_STREQ(key, "0000000012 034");

    // The journal is right-aligned in ten characters and the sequence follows as a slash and three
    // digits: ABCD with 7 gives six blanks, ABCD and /007. Sequence 0 leaves out the slash and the
    // digits.
    struct ref_case {
        const char* journal;
        int sequence;
        const char* text;
    } cases[] = {
        {"ABCD", 7, "      ABCD/007"},
        {"ABCD", 0, "      ABCD"},
        {"0000000012", 34, "0000000012/034"},
        {"0000000012", 999, "0000000012/999"},
    };
    for (const auto& c : cases) {
        nljrn_ref ref{};
        std::strcpy(ref.journal, c.journal);
        ref.sequence = c.sequence;
        // Ten characters, a slash, three digits and the NUL fill the 15 bytes exactly, so 999 is
        // the highest sequence that fits.
        char text[15];
        nljrn_ref_pack(text, &ref);
        EXPECT_STREQ(text, c.text);
        // Packs into the same buffer, so the second comparison checks the audit routine for an
        // identical text.
        nljaud_ref_pack(text, &ref);
        EXPECT_STREQ(text, c.text);
        nljrn_ref back{};
        EXPECT_EQ(nljrn_ref_unpack(text, &back), c.sequence) << c.text;
        // Unpacking keeps the leading blanks: ABCD comes back as six blanks and ABCD, not as the
        // text first put in.
        EXPECT_EQ(std::string(back.journal), std::string(c.text, 10)) << c.text;
    }
    nljrn_ref back{};
    // A blank sequence, a missing one and a text shorter than the journal number all give 0. The
    // short "12" is taken over as it stands, without padding.
    EXPECT_EQ(nljaud_ref_unpack("0000000012/   ", &back), 0);
    EXPECT_EQ(nljrn_ref_unpack("0000000012", &back), 0);
    EXPECT_EQ(nljrn_ref_unpack("12", &back), 0);
    EXPECT_STREQ(back.journal, "12");
}

// A sales cash record of the item batch/account/reference with suffix.
slcash_row cash(const char* suffix, double amount) {
    slcash_row row{};
    // The three key fields are padded with blanks to 6, 8 and 10 characters, so together they make
    // the 24-character item key that the tests compare. The texts set with field_set end in a NUL
    // instead, which the summary test relies on.
    field_pad(row.batch_ref, sizeof row.batch_ref, "B01");
    field_pad(row.account, sizeof row.account, "CUST01");
    field_pad(row.cash_ref, sizeof row.cash_ref, "R100");
    field_set(row.suffix, suffix);
    field_set(row.cash_date, "01/03/26");
    field_set(row.bank_code, "BK1");
    field_set(row.cheque_no, "CHQ77");
    row.amount = amount;
    row.unallocated = 5;
    std::memset(reinterpret_cast<char*>(&row) + 130, 'Z', 8);  // not carried into the summary
    field_set(row.posted_flag, "N");
    field_set(row.analysis1, "AN1");
    field_set(row.contra_code, "C1");
    row.detail_flag = 'y';
    row.detail_amount = 2.25;
    field_set(row.control_account, "1100");
    return row;
}

TEST(CashHistory, TheSummaryRowOfACashRecord) {
    const slcash_row row = cash("/001", 99.5);
    char summary[SLCASHH_LENGTH];
    slcashh_build(&row, summary);
    // The length is given because the summary contains NUL bytes; built from the pointer alone,
    // the string would end at the first one.
    const std::string s(summary, SLCASHH_LENGTH);
    EXPECT_EQ(s.substr(0, 24), "B01   CUST01  R100      ");
    EXPECT_EQ(s[24], '0');
    EXPECT_EQ(s.substr(125, 8), "00000000");
    // The date takes 25 to 32 and its NUL 33, so position 34 still shows the fill character 0. The
    // literal is split because "\00" would be read as a single octal escape and lose the last
    // character.
    EXPECT_EQ(s.substr(25, 10), std::string("01/03/26\0" "0", 10)) << "the bytes behind a NUL keep the fill";
    EXPECT_EQ(s.substr(35, 4), std::string("BK1\0", 4));
    // Five characters, the NUL and six fill characters make up the 12 compared.
    EXPECT_EQ(s.substr(87, 12), std::string("CHQ77\0" "000000", 12));
    double amount;
    // Amounts lie in the summary as raw doubles at offsets such as 101 that are not aligned, so
    // they are copied out and not read through a cast pointer.
    std::memcpy(&amount, summary + 101, 8);
    EXPECT_EQ(amount, 99.5);
    EXPECT_EQ(s.substr(159, 4), std::string("AN1\0", 4));
    EXPECT_EQ(s[243], 'y');
    std::memcpy(&amount, summary + 244, 8);
    EXPECT_EQ(amount, 2.25);
    EXPECT_EQ(s.substr(252, 5), std::string("1100\0", 5));
}

// Has the same set-up as TableIo; the cash tests get their own suite name.
class CashIo : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

// The summary rows on file: their key and amount.
std::string history_rows() {
    // Opens the table itself, so it can be called after any step. No rows give an empty text; one
    // row gives its 24-character key, an equals sign and the amount cut to a whole number, such as
    // "=100;". The tests note errcode before calling it, as the reads here may change it.
    const int h = FileOpen(SLCASHH_FILE, 1);
    char row[SLCASHH_LENGTH];
    char key[RECORD_KEY_MAX + 1] = "";
    std::string out;
    // The loop starts with DBI_FIRST and goes on with DBI_NEXT from the key left in the buffer,
    // until a read gives a negative status.
    for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, row, SLCASHH_LENGTH) >= 0; mode = DBI_NEXT) {
        double amount;
        std::memcpy(&amount, row + 101, 8);
        out += std::string(row, 24) + "=" + std::to_string(static_cast<int>(amount)) + ";";
    }
    return out;
}

TEST_F(CashIo, WritingACashItemKeepsItsHistoryRow) {
    // NoHistoryWithoutTheCurrencyPairTables makes the same kind of write without this project and
    // expects no summary row.
    set_projects("c1", {"DA0848"});
    const auto run = in_process([] {
        open_company("c1");
        const int handle = FileOpen(SLCASH_FILE, 2);
        slcash_row first = cash("/001", 100);
        slcash_write(handle, &first, nullptr, 0);
        note("write", errcode);
        note("after_write", history_rows());
        // Belongs to the same item with another suffix. The amount 7 would show in the list if
        // this row added a summary or replaced the one of /001.
        slcash_row second = cash("/002", 7);
        slcash_write(handle, &second, nullptr, 0);
        note("after_second", history_rows());

        // The 24 characters of the item and the four of the suffix: the full key of one cash row.
        char key[RECORD_KEY_MAX + 1] = "B01   CUST01  R100      /001";
        slcash_row got{};
        // Read with a lock on the handle that rewrites, because slcash_rewrite passes no key and
        // works on the current row.
        slcash_read(handle, key, 1, &got, nullptr, 0);
        note("read", errcode);
        got.amount = 150;
        slcash_rewrite(handle, &got, nullptr, 0);
        note("rewrite", errcode);
        note("after_rewrite", history_rows());

        // A write that fails keeps nothing: the summary stays as it was.
        slcash_row again = cash("/001", 400);
        // The key is already on file, so the write leaves -3 and keep_history returns at its
        // errcode test. The amount 400 would appear in the list if it did not.
        slcash_write(handle, &again, nullptr, 0);
        note("duplicate", errcode);
        note("after_duplicate", history_rows());

        // Refunds keep no history, whatever the suffix.
        const int refunds = FileOpen(SLREFD_FILE, 2);
        slcash_row refund = cash("/001", 60);
        // With a different account, a summary kept by mistake would show as a second row and not
        // hide behind the existing one.
        field_pad(refund.account, sizeof refund.account, "CUST02");
        slcash_write(refunds, &refund, nullptr, 1);
        note("refund", errcode);
        note("after_refund", history_rows());

        // Without an extension struct the handle alone decides the table.
        char rkey[RECORD_KEY_MAX + 1] = "B01   CUST02  R100      /001";
        slcash_row from_refunds{};
        // The refund flag is 0 here although the handle is that of the refunds. The amount 60
        // proves that the refund row was read, as the cash table has no row for CUST02.
        slcash_read(refunds, rkey, 0, &from_refunds, nullptr, 0);
        note("refund_read", errcode);
        note("refund_amount", static_cast<int>(from_refunds.amount));

        // got still holds the /001 record, from which the erase takes its item. The cash rows
        // themselves stay on file.
        slcashh_erase(&got);
        note("after_erase", history_rows());
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    const std::string item = "B01   CUST01  R100      ";
    EXPECT_EQ(child_value(run.out, "write"), "0");
    EXPECT_EQ(child_value(run.out, "after_write"), item + "=100;");
    EXPECT_EQ(child_value(run.out, "after_second"), item + "=100;") << "only the first sub-record has a summary";
    EXPECT_EQ(child_value(run.out, "read"), "0");
    EXPECT_EQ(child_value(run.out, "rewrite"), "0");
    EXPECT_EQ(child_value(run.out, "after_rewrite"), item + "=150;") << "rewritten, not added";
    EXPECT_EQ(child_value(run.out, "duplicate"), "-3");
    EXPECT_EQ(child_value(run.out, "after_duplicate"), item + "=150;");
    EXPECT_EQ(child_value(run.out, "refund"), "0");
    EXPECT_EQ(child_value(run.out, "after_refund"), item + "=150;");
    EXPECT_EQ(child_value(run.out, "refund_read"), "0");
    EXPECT_EQ(child_value(run.out, "refund_amount"), "60");
    EXPECT_EQ(child_value(run.out, "after_erase"), "");
}

TEST_F(CashIo, ExtendedCallsTakeTheirSetOfExtensionTables) {
    // Receipt types (slcashpt.m) go with every extended call, advance cross
    // references (slcashb.m) only with the equal and next reads on key 1
    // and the rewrite.
    set_projects("c1", {"DA0235", "DA0688", "DA0460"});
    const auto run = in_process([] {
        open_company("c1");
        const int handle = FileOpen(SLCASH_FILE, 2);
        std::vector<char> x(SLCASH_X_SIZE, 0), got(SLCASH_X_SIZE, '#');
        std::strcpy(x.data(), "RECEIPT");       // receipt type at 0
        std::strcpy(x.data() + 83, "ADV-1");    // advance cross reference at 83
        std::strcpy(x.data() + 11, "WTAX-DOC"); // withholding document at 11
        slcash_row row = cash("/001", 10);
        // x holds all three texts, but a write marks the keyed set, so the advance reference at 83
        // is not stored with the other two.
        slcash_write(handle, &row, x.data(), 0);
        note("write", errcode);
        char key[RECORD_KEY_MAX + 1] = "B01   CUST01  R100      /001";
        slcash_row back{};
        slcash_read(handle, key, 1, &back, got.data(), 0);
        note("read", errcode);
        note("type", got.data());
        // This read does take slcashb.m along; the text is empty because the write stored nothing
        // there.
        note("advance_after_write", got.data() + 83);
        // Passes the original x, which still holds ADV-1, and marks the full set, so the reference
        // is stored now.
        slcash_rewrite(handle, &back, x.data(), 0);
        note("rewrite", errcode);
        slcash_read(handle, key, 0, &back, got.data(), 0);
        note("advance_after_rewrite", got.data() + 83);
        // Same key and key number as the read before, but with the keyed set. The reference is on
        // file by now and still comes back empty, which shows that the set decides and not the
        // table's content.
        slcash_read_key(handle, key, 1, 0, &back, got.data(), 0);
        note("keyed_advance", got.data() + 83);
        note("keyed_type", got.data());
        // The short set includes slcashpt.m, and slcasha.m since DA0460 is on, so receipt type and
        // withholding document arrive while the advance reference does not.
        slcash_read_first(handle, key, 0, &back, got.data());
        note("first_type", got.data());
        note("first_wtax", got.data() + 11);
        note("first_advance", got.data() + 83);
        char scan[RECORD_KEY_MAX + 1] = "";
        // Overwrites what the earlier reads left, so the ADV-1 expected from the scan cannot be a
        // remnant.
        std::fill(got.begin(), got.end(), '#');
        slcash_file_read_next(scan, &back, got.data(), 0);
        note("scan", errcode);
        note("scan_advance", got.data() + 83);

        // Purchase cash with its withholding extension.
        std::vector<char> pl(PLCASH_NATIVE_LENGTH, 0), px(PLCASH_X_SIZE, 0), pgot(PLCASH_X_SIZE, '#');
        // The key has 28 characters, and the 29th byte is its NUL.
        std::memcpy(pl.data(), "P01   SUPP01  REF1      /001", 29);
        std::strcpy(px.data(), "PL-WTAX");
        const int ph = FileOpen(PLCASH_FILE, 2);
        plcash_writex(ph, pl.data(), px.data());
        note("pl_writex", errcode);
        char pkey[RECORD_KEY_MAX + 1] = "P01   SUPP01  REF1      /001";
        // Locks the row because plcash_rewritex on the same handle follows.
        plcash_readx(ph, pkey, 1, pl.data(), pgot.data());
        note("pl_x", pgot.data());
        std::strcpy(pgot.data(), "PL-CHANGED");
        plcash_rewritex(ph, pl.data(), pgot.data());
        note("pl_rewritex", errcode);
        char pscan[RECORD_KEY_MAX + 1] = "";
        plcash_scan_slot0(PLCASH_FILE, pscan, pl.data(), pgot.data());
        note("pl_scan", pgot.data());
        char other[RECORD_KEY_MAX + 1] = "";
        slcash_row plain{};
        // The single cash row was already returned by slcash_file_read_next, so nothing is left
        // and -4 is expected; the fresh empty key does not restart the scan.
        plcash_scan_slot0(SLCASH_FILE, other, &plain, nullptr);
        note("other_file", errcode);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "write"), "0");
    EXPECT_EQ(child_value(run.out, "read"), "0");
    EXPECT_EQ(child_value(run.out, "type"), "RECEIPT");
    EXPECT_EQ(child_value(run.out, "advance_after_write"), "") << "the write leaves the advance table alone";
    EXPECT_EQ(child_value(run.out, "rewrite"), "0");
    EXPECT_EQ(child_value(run.out, "advance_after_rewrite"), "ADV-1");
    EXPECT_EQ(child_value(run.out, "keyed_advance"), "");
    EXPECT_EQ(child_value(run.out, "keyed_type"), "RECEIPT");
    EXPECT_EQ(child_value(run.out, "first_type"), "RECEIPT");
    EXPECT_EQ(child_value(run.out, "first_wtax"), "WTAX-DOC");
    EXPECT_EQ(child_value(run.out, "first_advance"), "");
    EXPECT_EQ(child_value(run.out, "scan"), "0");
    EXPECT_EQ(child_value(run.out, "scan_advance"), "ADV-1") << "the clear-down read takes every installed table";
    EXPECT_EQ(child_value(run.out, "pl_writex"), "0");
    EXPECT_EQ(child_value(run.out, "pl_x"), "PL-WTAX");
    EXPECT_EQ(child_value(run.out, "pl_rewritex"), "0");
    EXPECT_EQ(child_value(run.out, "pl_scan"), "PL-CHANGED");
    EXPECT_EQ(child_value(run.out, "other_file"), "-4") << "slot 0 goes on after the row of the scan above";
}

// Sets no projects. keep_history still calls slcashh_store after the successful write, so the
// absence of a summary is decided in there, and the write's own status must stay 0.
TEST_F(CashIo, NoHistoryWithoutTheCurrencyPairTables) {
    const auto run = in_process([] {
        open_company("c1");
        slcash_row first = cash("/001", 100);
        slcash_write(FileOpen(SLCASH_FILE, 2), &first, nullptr, 0);
        // Taken before history_rows, whose reads could replace the write's status.
        note("write", errcode);
        note("history", history_rows());
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "write"), "0");
    EXPECT_EQ(child_value(run.out, "history"), "");
}

TEST_F(CashIo, CashRowsByModeAndPurchaseCash) {
    const auto run = in_process([] {
        open_company("c1");
        const int handle = FileOpen(SLCASH_FILE, 2);
        // Written out of order on purpose: the order noted below must come from the key.
        // slcash_write0 keeps no history, which this test does not look at.
        for (const char* suffix : {"/002", "/001", "/003"}) {
            slcash_row row = cash(suffix, 1);
            slcash_write0(handle, &row, nullptr);
        }
        slcash_row got{};
        // One buffer carries the position through all the reads: first gives /001, next /002, last
        // /003 and previous /002. Reordering the calls would change the expected text.
        char key[RECORD_KEY_MAX + 1] = "";
        slcash_read_first(handle, key, 0, &got, nullptr);
        std::string order = cut(got.suffix, 6);
        slcash_read_next(handle, key, 0, &got, nullptr, 0);
        order += cut(got.suffix, 6);
        slcash_read_last(handle, key, 0, &got, nullptr);
        order += cut(got.suffix, 6);
        slcash_read_prev(handle, key, 0, &got, nullptr);
        order += cut(got.suffix, 6);
        // Goes through key 2 instead of key 1 and must again start at /001.
        slcash_read_key_first(handle, key, 2, 0, &got, nullptr);
        order += cut(got.suffix, 6);
        note("cash_order", order);

        // Purchase cash: the native record as it is natively; on SQL without
        // its native-only bytes.
        note("native", Ansisql() ? 0 : 1);
        const int pl = FileOpen(PLCASH_FILE, 2);
        std::vector<char> row(PLCASH_NATIVE_LENGTH, 0);
        std::memcpy(row.data(), "P01   SUPP01  REF1      /001", 29);
        // Two probes: the text at 1000 exists in the native record alone, while the 2100 at 1797
        // is kept under both back ends. Together they tell a dropped native area from a row that
        // was not stored.
        std::memcpy(row.data() + 1000, "native only", 12);
        std::memcpy(row.data() + 1797, "2100", 5);
        plcash_write(pl, row.data());
        note("pl_write", errcode);
        std::vector<char> back(PLCASH_NATIVE_LENGTH, '#');
        char pkey[RECORD_KEY_MAX + 1] = "P01   SUPP01  REF1      /001";
        plcash_read_d(pl, pkey, 1, 1, back.data());
        note("pl_read", errcode);
        // Compares the whole record. back began as # throughout, so natively equality means that
        // every byte was delivered; under SQL the text at 1000 is missing and the records differ.
        note("pl_same", back == row ? 1 : 0);
        note("pl_native_only", std::string(back.data() + 1000));
        note("pl_control", std::string(back.data() + 1797));
        // Turns 2100 into 3100, the value the first read after the rewrite must return.
        back[1797] = '3';
        plcash_rewrite(pl, back.data());
        note("pl_rewrite", errcode);
        plcash_read_f(pl, pkey, 1, 0, back.data());
        note("pl_first", std::string(back.data() + 1797));
        // With a single row on file, the step after the first finds nothing and leaves -4.
        plcash_read_next(pl, pkey, 0, back.data());
        note("pl_next", errcode);
        char none[RECORD_KEY_MAX + 1] = "P09";
        // The # filling makes visible whether the failed read touched the record: the first byte
        // must still be there afterwards.
        std::fill(back.begin(), back.end(), '#');
        plcash_read(pl, none, 0, back.data());
        note("pl_missing", errcode);
        note("pl_untouched", back[0] == '#' ? 1 : 0);
    });
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "cash_order"), "/001/002/003/002/001");
    const bool native = child_value(run.out, "native") == "1";
    EXPECT_EQ(child_value(run.out, "pl_write"), "0");
    EXPECT_EQ(child_value(run.out, "pl_read"), "0");
    EXPECT_EQ(child_value(run.out, "pl_same"), native ? "1" : "0");
    EXPECT_EQ(child_value(run.out, "pl_native_only"), native ? "native only" : "") << "read as zero from an SQL row";
    EXPECT_EQ(child_value(run.out, "pl_control"), "2100");
    EXPECT_EQ(child_value(run.out, "pl_rewrite"), "0");
    EXPECT_EQ(child_value(run.out, "pl_first"), "3100");
    EXPECT_EQ(child_value(run.out, "pl_next"), "-4");
    EXPECT_EQ(child_value(run.out, "pl_missing"), "-2");
    EXPECT_EQ(child_value(run.out, "pl_untouched"), "1");
}

TEST_F(TableIo, ProjectCrossReferenceRows) {
    const auto run = in_process(
        [] {
            open_company("c1");
            note("native", Ansisql() ? 0 : 1);
            std::vector<char> row(PRSX_NATIVE_LENGTH, 0);
            std::memcpy(row.data(), "0000000001/001", 15);
            // Entries take 11 bytes each from offset 15, so entry n starts at 15 + 11(n - 1): the
            // tenth at 114, the 21st at 235, the 31st at 345. The last one ends at 356, where the
            // project text begins.
            std::memcpy(row.data() + 15 + 9 * 11, "TENTH", 6);
            note("write", prsx_write(row.data(), 2, 1));
            // Entries the SQL row lacks keep what the caller's record held.
            std::vector<char> got(PRSX_NATIVE_LENGTH, 0);
            std::memcpy(got.data() + 15 + 20 * 11, "CALLER", 7);
            char key[RECORD_KEY_MAX + 1] = "0000000001/001";
            note("read", prsx_read(got.data(), 1, 2, 'D', 1, key));
            note("entry_10", std::string(got.data() + 15 + 9 * 11));
            note("entry_21", std::string(got.data() + 15 + 20 * 11));
            // Under SQL the record still holds CALLER here, in an entry the row has no place for.
            // It is cleared before the rewrite, which must succeed without a popup.
            std::memset(got.data() + 15 + 20 * 11, 0, 11);
            std::memcpy(got.data() + 356, "PROJECT", 8);
            note("rewrite", prsx_rewrite(got.data(), 2));
            note("unlock", prsx_unlock(2));
            // Starts from an empty key with F and gets the first key written back, here with the
            // slash included, unlike the journal key above.
            char found[RECORD_KEY_MAX + 1] = "";
            note("findkey", prsx_findkey(found, 1, 'F', 1));
            note("found", found);
            prsx_read(got.data(), 0, 1, 'D', 1, key);
            note("project", std::string(got.data() + 356));
            // The number of the handle is not fixed, so the test notes whether it is non-negative.
            note("handle", prsx_handle(3, 1) >= 0 ? 1 : 0);

            // A 31st entry: kept natively, refused on SQL.
            std::vector<char> wide(PRSX_NATIVE_LENGTH, 0);
            std::memcpy(wide.data(), "0000000002/001", 15);
            std::memcpy(wide.data() + 15 + 30 * 11, "LAST", 5);
            note("wide_write", prsx_write(wide.data(), 2, 1));
            char wkey[RECORD_KEY_MAX + 1] = "0000000002/001";
            // Starts zeroed, so that under SQL, where the refused row cannot be found, entry 31
            // reads as an empty text.
            std::vector<char> wide_back(PRSX_NATIVE_LENGTH, 0);
            note("wide_read", prsx_read(wide_back.data(), 0, 1, 'D', 1, wkey));
            note("entry_31", std::string(wide_back.data() + 15 + 30 * 11));

            // The unlock above released the row, so it is read with a lock again for the erase,
            // which names no key.
            prsx_read(got.data(), 1, 2, 'D', 1, key);
            note("erase", prsx_erase(2));
            note("gone", prsx_read(got.data(), 0, 1, 'D', 1, key));
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    const bool native = child_value(run.out, "native") == "1";
    EXPECT_EQ(child_value(run.out, "write"), "1");
    EXPECT_EQ(child_value(run.out, "read"), "1");
    EXPECT_EQ(child_value(run.out, "entry_10"), "TENTH");
    // Natively the stored empty entry replaces CALLER; the SQL row has nothing to put there.
    EXPECT_EQ(child_value(run.out, "entry_21"), native ? "" : "CALLER");
    EXPECT_EQ(child_value(run.out, "rewrite"), "1");
    EXPECT_EQ(child_value(run.out, "unlock"), "1");
    EXPECT_EQ(child_value(run.out, "findkey"), "1");
    EXPECT_EQ(child_value(run.out, "found"), "0000000001/001");
    EXPECT_EQ(child_value(run.out, "project"), "PROJECT");
    EXPECT_EQ(child_value(run.out, "handle"), "1");
    EXPECT_EQ(child_value(run.out, "wide_write"), native ? "1" : "0");
    EXPECT_EQ(child_value(run.out, "wide_read"), native ? "1" : "0");
    EXPECT_EQ(child_value(run.out, "entry_31"), native ? "LAST" : "");
    // The single popup belongs to the refused wide row and takes the one ENTER given to the child.
    // A second one would mean that the rewrite was refused too.
    EXPECT_EQ(count_lines(run.transcript, "POPUP sql_row_no_room"), native ? 0 : 1) << run.transcript;
    EXPECT_EQ(child_value(run.out, "erase"), "1");
    EXPECT_EQ(child_value(run.out, "gone"), "0");
}

}  // namespace
