/*
 * Checks the posting helpers against the tables of a temporary company: sequence blocks, the
 * register of line lists, balance and supplier totals, and the writing of nominal transactions. A
 * case sets the keys, projects or rows it depends on, calls the helper and, where something is
 * stored, reads it back, so that the stored result is checked as well as the returned status.
 * Several cases make their calls through in_process and compare its status with 0. Keys, projects
 * and helper slots outlive a single call, so a case prepares what it needs instead of relying on
 * the one before it.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "common/ledgers/posting/balance_lists.h"
#include "common/ledgers/posting/posting_lists.h"
#include "common/ledgers/posting/sequence_blocks.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "records/lists/linked_list.h"
#include "records/testing/second_company.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();


// ---------------------------------------------------------------- sequence blocks

TEST(SequenceBlocks, ReservesABlockAndLeavesTheKeyAfterIt) {
    set_key("NLSEQUENCE", "0000000099");
    char start[11] = {};
    char end[11] = {};
    // The start is the value before the block and the end is its last number: from 99 a block of 3
    // is 100, 101 and 102, and the key is left at 102.
    ASSERT_EQ(seqkey_reserve_block("NLSEQUENCE", 3, start, end, 10), 1);
    EXPECT_STREQ(start, "0000000099");
    // The end is compared by length, since seqkey_reserve_block fills the 10 characters of the
    // field and promises no terminator.
    EXPECT_EQ(std::string(end, 10), "0000000102");
    EXPECT_EQ(key_value("NLSEQUENCE"), "0000000102");

    // Nothing asked: nothing touched.
    char untouched[11] = "x";
    // The same buffer serves as start and end here, so a write to either one would change the "x".
    EXPECT_EQ(seqkey_reserve_block("NLSEQUENCE", 0, untouched, untouched, 10), 1);
    EXPECT_STREQ(untouched, "x");
    EXPECT_EQ(key_value("NLSEQUENCE"), "0000000102");

    // A missing key fails and leaves the caller's buffer.
    set_key("NLNOSUCH", nullptr);
    EXPECT_EQ(seqkey_reserve_block("NLNOSUCH", 2, untouched, end, 10), 0);
    EXPECT_STREQ(untouched, "x");
}

// Another writer, holding the store, waits for the key the clerk holds:
// the clerk's store gives way, reads the key again after the other's
// commit and takes its block after it, on the key of its own and on the
// caller's handle alike. Before, the block was not taken.
TEST(SequenceBlocks, AStoreAnotherWriterWaitsForGivesWayAndTakesTheBlockAfterIt) {
    // Both ways of taking a block are run through the same contest. Each taker returns 0 for
    // success, while the functions under test return 1, so the result is turned round here.
    const std::pair<const char*, std::function<int(char*)>> takers[] = {
        {"own key", [](char* start) {
             char end[11] = {};
             return seqkey_reserve_block("NLSEQUENCE", 3, start, end, 10) == 1 ? 0 : -1;
         }},
        {"caller's handle", [](char* start) {
             // The group buffer must be there although no groups are asked for, because
             // nl_seq_reserve writes "unused" into it first.
             char group[11] = {};
             const dbi_handle h(dbi_open("sysdir.m", 1, 0, 1));
             return nl_seq_reserve(start, group, 0, 3, h.get()) == 1 ? 0 : -1;
         }},
    };
    for (const auto& [name, take] : takers) {
        SCOPED_TRACE(name);
        set_key("NLSEQUENCE", "0000000200");
        char start[11] = {};
        int got = -1;
        // The helper sets up the other writer, who stores 500 in the same key; got starts at -1,
        // so a taker that never ran would fail the check below.
        with_writer_waiting_for_key("OPLASTQUOT", "NLSEQUENCE", "0000000500", [&] { got = take(start); });
        EXPECT_EQ(got, 0);
        // The outcome depends on who stores first. On a server the clerk's block from 200 is
        // stored and the other writer's 500 then replaces the value. Otherwise the clerk gives
        // way, reads 500 after the other's commit and leaves 503.
        if (stores_on_server()) {
            EXPECT_STREQ(start, "0000000200");
            EXPECT_EQ(key_value("NLSEQUENCE"), "0000000500");
        } else {
            EXPECT_STREQ(start, "0000000500");
            EXPECT_EQ(key_value("NLSEQUENCE"), "0000000503");
        }
    }
}

// A step past "z" wraps to "a" and carries into the place to its left, where "A" becomes "B" and
// stays a capital: "00Az" goes to "00Ba". The two zeros are not reached by the carry.
TEST(SequenceBlocks, LettersCarryWithinTheirClass) {
    set_key("PRSEQNUM", "00Az");
    char start[5] = {};
    char end[5] = {};
    ASSERT_EQ(seqkey_reserve_block("PRSEQNUM", 1, start, end, 4), 1);
    EXPECT_EQ(key_value("PRSEQNUM"), "00Ba");
}

TEST(SequenceBlocks, PostingEngineBlocks) {
    set_key("NLSEQUENCE", "0000000010");
    set_key("NLSEQGROUP", "0000000500");
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    char seq[11], grp[11];
    // No groups and 4 transactions: the sequence key moves from 10 to 14, while the group buffer
    // reads "unused" and the group key stays as it was.
    EXPECT_EQ(nl_seq_reserve(seq, grp, 0, 4, h), 1);
    EXPECT_STREQ(seq, "0000000010");
    EXPECT_STREQ(grp, "unused");
    EXPECT_EQ(key_value("NLSEQGROUP"), "0000000500");
    EXPECT_EQ(key_value("NLSEQUENCE"), "0000000014");

    // The counts the other way round: 2 groups move the group key from 500 to 502, and this time
    // the sequence buffer reads "unused".
    EXPECT_EQ(nl_seq_reserve(seq, grp, 2, 0, h), 1);
    EXPECT_STREQ(seq, "unused");
    EXPECT_STREQ(grp, "0000000500");
    EXPECT_EQ(key_value("NLSEQGROUP"), "0000000502");

    // With the group key gone the call fails as a whole, yet the transaction block was taken first
    // and its start, 14, is still handed out. A caller must therefore look at both buffers and not
    // just at the result.
    set_key("NLSEQGROUP", nullptr);
    EXPECT_EQ(nl_seq_reserve(seq, grp, 1, 1, h), 0);
    EXPECT_STREQ(seq, "0000000014");
    EXPECT_STREQ(grp, "unused");
    dbi_close(h, 0);
}

// The setter is called with the value already there, with the other value, and with no row at all.
// The last call must give a negative status: the setter changes an existing key and does not
// create one.
TEST(SequenceBlocks, YesNoSetterChangesOnlyWhatDiffers) {
    set_key("SLPENDING", "YES");
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    EXPECT_GE(syskey_set_yes_no("SLPENDING", h, 1), 0);
    EXPECT_EQ(key_value("SLPENDING"), "YES");
    EXPECT_GE(syskey_set_yes_no("SLPENDING", h, 0), 0);
    EXPECT_EQ(key_value("SLPENDING"), "NO");
    set_key("SLPENDING", nullptr);
    EXPECT_LT(syskey_set_yes_no("SLPENDING", h, 1), 0);
    dbi_close(h, 0);
}

// VAT register rows of the test: the row key (41 characters) at 0, the
// register prefix at 42, the number at 60.
constexpr int kRegRow = 160;
// Builds the fixed 41-character row key: 20 characters up to "SLINV", the reference padded or cut
// to 10, then 11 for the account and currency. The buffer of 42 leaves room for the terminator,
// which is not part of the stored key.
std::string register_key(const char* reference) {
    char key[42];
    std::snprintf(key, sizeof key, "2403t1      S1 SLINV%-10.10sC100    GBP", reference);
    return key;
}
// Writes a register row whose number field still holds the entry's position within its run.
// vat_register_numbers later replaces that position by a real number, so positions must start at 1
// and not exceed the count passed to it.
void put_register_row(int h, const char* reference, int position) {
    std::array<char, kRegRow> row{};
    std::memcpy(row.data(), register_key(reference).data(), 41);
    std::memcpy(row.data() + 42, "SALESREGISTER01   ", 18);
    char pos[7];
    std::snprintf(pos, sizeof pos, "%06d", position);
    // Six digits are copied without the terminator, which would otherwise land in the byte after
    // the number field.
    std::memcpy(row.data() + 60, pos, 6);
    ASSERT_GE(dbi_write(h, row.data(), kRegRow, 0), 0) << dbi_errmsg();
}

// Returns the 18-character prefix and the 6-digit number together, so that a number written at the
// wrong offset shows up as a damaged prefix. A row that cannot be read gives "?", which fails the
// comparison without stopping the test.
std::string register_number(int h, const char* key) {
    std::array<char, kRegRow> row{};
    char k[64] = {};
    std::snprintf(k, sizeof k, "%s", register_key(key).c_str());
    if (dbi_read(h, DBI_EQUAL, k, 1, 0, row.data(), kRegRow) < 0) return "?";
    return std::string(row.data() + 42, 24);
}

TEST(SequenceBlocks, VatRegisterEntriesAreNumberedFromTheBlock) {
    // With no projects set, register_table takes the layout whose prefix stands at 42, the one
    // put_register_row writes.
    set_projects({});
    set_key("SLLASTVPI", "000120");
    clear_table("ce/cevatreg.m");
    const int reg = dbi_open("ce/cevatreg.m", 1, 0, 1);
    put_register_row(reg, "REG-A", 1);
    put_register_row(reg, "REG-B", 2);
    put_register_row(reg, "REG-C", 3);
    dbi_close(reg, 0);

    auto rr = in_process([] {
                  ll_list list{};
                  // A list record is 19 bytes for the list's own key followed by 55 for the
                  // register row key, 74 together.
                  list.data_size = 74;
                  list.dup_mode = 'U';
                  list.key_count = 1;
                  list.key_length[0] = 19;
                  ll_create(&list);
                  // The entries go in as C, A, B on purpose: the number must come from the
                  // position stored in each row, not from the order of writing the list.
                  for (const char* k : {"REG-C", "REG-A", "REG-B"}) {
                      std::array<char, 74> r{};
                      std::snprintf(r.data(), 19, "%s", k);
                      std::snprintf(r.data() + 19, 55, "%s", register_key(k).c_str());
                      ll_write(&list, r.data());
                  }
                  const int h = dbi_open("sysdir.m", 1, 0, 1);
                  EXPECT_EQ(vat_register_numbers(3, &list, h, "SLLASTVPI"), 0);
                  dbi_close(h, 0);
                  ll_destroy(&list);
              });
    EXPECT_EQ(rr.status, 0) << rr.transcript;
    // The block starts from 120, so positions 1, 2 and 3 become 121, 122 and 123, and the key ends
    // at the last number given.
    EXPECT_EQ(key_value("SLLASTVPI"), "000123");
    const int check = dbi_open("ce/cevatreg.m", 0, 0, 0);
    EXPECT_EQ(register_number(check, "REG-A"), "SALESREGISTER01   000121");
    EXPECT_EQ(register_number(check, "REG-B"), "SALESREGISTER01   000122");
    EXPECT_EQ(register_number(check, "REG-C"), "SALESREGISTER01   000123");
    dbi_close(check, 0);

    // Without the sequence key the rows keep their positions.
    set_key("SLLASTVPI", nullptr);
    EXPECT_EQ(in_process([] {
                  ll_list list{};
                  list.data_size = 74;
                  list.key_count = 1;
                  list.key_length[0] = 19;
                  list.dup_mode = 'U';
                  ll_create(&list);
                  const int h = dbi_open("sysdir.m", 1, 0, 1);
                  // The list is empty, so walking it would answer 0 failures; -1 shows that the
                  // missing key ended the call before the walk.
                  EXPECT_EQ(vat_register_numbers(3, &list, h, "SLLASTVPI"), -1);
                  dbi_close(h, 0);
                  ll_destroy(&list);
              }).status,
              0);
}

// Checks the small process-wide slots by storing with one op and reading with another. The two
// list slots must stay apart, so different lists are stored under ops 0 and 3 before ops 1 and 4
// read them back.
TEST(SequenceBlocks, CallContextSlots) {
    ll_list a{}, b{};
    EXPECT_EQ(list_slot_store(&a, 0), &a);
    EXPECT_EQ(list_slot_store(&b, 3), &b);
    EXPECT_EQ(list_slot_store(nullptr, 1), &a);
    EXPECT_EQ(list_slot_store(nullptr, 4), &b);
    EXPECT_EQ(counter_slot(0), 0);
    // Two steps of op 1 bring the counter to 2; op 2 then reads it without another step.
    counter_slot(1);
    EXPECT_EQ(counter_slot(1), 2);
    EXPECT_EQ(counter_slot(2), 2);
    text_slot_store("SL0000123456789", 0);
    EXPECT_STREQ(text_slot_store(nullptr, 1), "SL0000123456789");
    // An op that is neither 0 nor 1 gives null, and the text passed with it is not stored.
    EXPECT_EQ(text_slot_store("x", 7), nullptr);
    // The flag is set once for the process and never cleared: it reads 0
    // only until this test first sets it (nothing else here sets it), so
    // that a repeated run finds it set.
    static bool set_before = false;
    EXPECT_EQ(once_flag(1), set_before ? 1 : 0);
    EXPECT_EQ(once_flag(0), 1);
    set_before = true;
    EXPECT_EQ(once_flag(1), 1);
    int x = 0;
    EXPECT_EQ(arg2_identity(nullptr, &x, nullptr, nullptr), &x);
}

// ---------------------------------------------------------------- posting line lists

TEST(PostingLineLists, LinesComeBackInOrderAndFollowTheFile) {
    // Both conditions are needed: the key alone does not turn the register on, as the case without
    // the project shows.
    set_key("CONLINKEDL", "YES");
    set_projects({"DA0651"});
    EXPECT_EQ(in_process([] {
                  ll_list list{};
                  int active = -1;
                  ll_list* l = updlist_linked(POSTLIST_FIND_OR_CREATE, POSTLIST_BY_NAME, 7, &list, "nlpost1", &active);
                  // An ASSERT that fails inside the lambda leaves just the lambda; the check of
                  // the status outside still runs.
                  ASSERT_EQ(active, 1);
                  ASSERT_EQ(l, &list);
                  std::array<char, POSTLIST_RECORD> line{};
                  for (const char* text : {"A\n", "B\n", "C\n"}) {
                      std::snprintf(line.data(), line.size(), "%s", text);
                      list_append_line(l, line.data());
                      EXPECT_EQ(line[0], '\0');
                  }
                  // A line of exactly 264 characters is kept whole; longer is cut.
                  std::string full(POSTLIST_LINE, 'x');
                  // The buffer holds 265 bytes, so 264 characters and the terminator fill it to
                  // the last byte.
                  std::memcpy(line.data(), full.data(), full.size());
                  line[POSTLIST_LINE] = '\0';
                  list_append_line(l, line.data());

                  // Reopened under another handle: found by name, then by handle.
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 9, nullptr, "nlpost1", &active), &list);
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_HANDLE, 9, nullptr, "", &active), &list);
                  EXPECT_EQ(active, 1);
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_HANDLE, 7, nullptr, "", &active), nullptr);
                  EXPECT_EQ(active, 0);

                  std::string read;
                  // Reading goes into the same buffer the lines were written from, so the lines
                  // compared here come from the list's own copies.
                  for (bool m = list_first_next(1, line.data(), l); m; m = list_first_next(0, line.data(), l))
                      read += std::string(line.data()) + "|";
                  EXPECT_EQ(read, "A\n|B\n|C\n|" + full + "|");
                  EXPECT_FALSE(list_first_next(2, line.data(), l));

                  char path[512] = {};
                  list_dump_to_file(l, path, sizeof path);
                  EXPECT_EQ(errcode, 0);
                  // The dump adds no line ends of its own: the three short lines bring theirs
                  // along and the long one has none, so the file ends in an "x".
                  EXPECT_EQ(slurp(path), "A\nB\nC\n" + full);
                  char second[512] = {};
                  list_dump_to_file(l, second, sizeof second);
                  EXPECT_STRNE(path, second);  // each dump a file of its own

                  // The removal answers null by design, so it is the find after it that shows the
                  // slot is free again.
                  EXPECT_EQ(updlist_linked(POSTLIST_REMOVE, POSTLIST_BY_NAME, 9, nullptr, "nlpost1", &active), nullptr);
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 9, nullptr, "nlpost1", &active), nullptr);
                  EXPECT_EQ(active, 0);
              }).status,
              0);
}

TEST(PostingLineLists, RegisterLimits) {
    set_key("CONLINKEDL", "YES");
    set_projects({"DA0651"});
    EXPECT_EQ(in_process([] {
                  // The register keeps the address of each list, so each slot needs an object of
                  // its own; the one beyond the 45 is for the call that must be refused.
                  static std::array<ll_list, POSTLIST_SLOTS + 1> lists{};
                  int active = 0;
                  for (int i = 0; i < POSTLIST_SLOTS; ++i) {
                      const std::string name = "post" + std::to_string(i);
                      // The literals 2 and 1 are POSTLIST_FIND_OR_CREATE and POSTLIST_BY_NAME.
                      // Handles begin at 1 because 0 is the mark of a free slot.
                      EXPECT_NE(updlist_linked(2, 1, i + 1, &lists[i], name.c_str(), &active), nullptr);
                  }
                  // No slot free: the writer is told to use its file.
                  EXPECT_EQ(updlist_linked(2, 1, 99, &lists[POSTLIST_SLOTS], "postmore", &active), nullptr);
                  EXPECT_EQ(active, 0);
                  // With a slot free this search would give 1000 or more; -1 proves that the 45
                  // slots are taken.
                  EXPECT_EQ(updlist_linked_find(1, 1, 0, "postmore"), -1);
                  // Removing what is not registered touches nothing.
                  EXPECT_EQ(updlist_linked(3, 1, 0, nullptr, "nosuch", &active), nullptr);
                  // A name longer than the register holds.
                  EXPECT_EQ(updlist_linked(2, 1, 5, &lists[0], "averylongname1", &active), nullptr);
                  EXPECT_EQ(active, 0);
                  // Each list is removed by name, which destroys it and frees its slot, so that
                  // nothing registered here is left behind.
                  for (int i = 0; i < POSTLIST_SLOTS; ++i) {
                      const std::string name = "post" + std::to_string(i);
                      updlist_linked(3, 1, 0, nullptr, name.c_str(), &active);
                  }
              }).status,
              0);
}

TEST(PostingLineLists, OffWithoutDeferredUpdates) {
    set_key("CONLINKEDL", "YES");
    set_projects({});
    EXPECT_EQ(in_process([] {
                  ll_list list{};
                  int active = -1;
                  // The answer comes before a search or a creation, so the list passed in stays as
                  // it was.
                  EXPECT_EQ(updlist_linked(2, 1, 3, &list, "nlpost", &active), nullptr);
                  EXPECT_EQ(active, 0);
              }).status,
              0);
}

// Whether the lines are held in memory is the open company's: a second
// company opened without CONLINKEDL keeps its posting files, and finds
// none of the first company's lists under a name it uses too.
TEST(PostingLineLists, ASecondCompanyDecidesForItself) {
    // The order matters, because set_key writes to the company open at that moment: nl2 gets its
    // "NO" first, then t1 is opened again and gets its "YES".
    open_second_company("nl2");
    set_key("CONLINKEDL", "NO");
    ASSERT_EQ(db_company_open("t1"), 0) << dbi_errmsg();
    set_key("CONLINKEDL", "YES");
    set_projects({"DA0651"});
    EXPECT_EQ(in_process([] {
                  ll_list list{};
                  int active = -1;
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND_OR_CREATE, POSTLIST_BY_NAME, 7, &list, "nlpost1", &active),
                            &list);
                  EXPECT_EQ(active, 1);
                  // Opening nl2 runs the registered reset, so the next find decides anew by nl2's
                  // own key and meets empty slots.
                  ASSERT_EQ(db_company_open("nl2"), 0) << dbi_errmsg();
                  EXPECT_EQ(updlist_linked(POSTLIST_FIND, POSTLIST_BY_NAME, 0, nullptr, "nlpost1", &active), nullptr);
                  EXPECT_EQ(active, 0);
                  // The reset dropped the register's pointer without destroying the list, so the
                  // case has to destroy it itself.
                  ll_destroy(&list);
              }).status,
              0);
    set_projects({});
}

// ---------------------------------------------------------------- balance lists

constexpr int kNlmast = 1192;
constexpr int kNlacc = 1190;

// The number is copied out bytewise because offsets such as 212 are not multiples of 8, and
// reading a double in place there would be misaligned.
double at(const std::array<char, kNlmast>& row, int offset) {
    double d;
    std::memcpy(&d, row.data() + offset, sizeof d);
    return d;
}

// Reads one row of either table. The buffer has the length of the longer row, 1192, so the 1190
// bytes of the other fit as well. A failed read is reported with the code, and the zeroed row is
// returned.
std::array<char, kNlmast> read_row(const char* path, const char* code, int length) {
    std::array<char, kNlmast> row{};
    char key[17] = {};
    std::snprintf(key, sizeof key, "%-16.16s", code);
    const int h = dbi_open(path, 0, 0, 0);
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, row.data(), length), 0) << code;
    dbi_close(h, 0);
    return row;
}

void put_balance_row(const char* path, const char* code, int length) {
    std::array<char, kNlmast> row{};
    std::snprintf(row.data(), 17, "%-16.16s", code);
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(dbi_write(h, row.data(), length, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

TEST(BalanceLists, PostingsToOneCodeSumAndApplyToTheirPeriods) {
    clear_table("nl/nlmast.m");
    clear_table("nl/nlacc.m");
    put_balance_row("nl/nlmast.m", "4000'SALES123456", kNlmast);  // a quote in the code
    put_balance_row("nl/nlacc.m", "ACC100", kNlacc);

    ll_list list{};
    nl_balance_list_create(&list);
    nl_balance_entry e{};
    for (double amount : {100.25, 50.5}) {
        // The code passed here is 18 characters long, but the row's has 16: the trailing "XY" must
        // be ignored for the entry to reach its row. The first amount makes a new entry and the
        // second finds it again, so the list holds one entry with 150.75.
        const int fresh = list_find_or_new('N', "4000'SALES123456XY", &e, &list);
        e.current_balance += amount;
        e.period_actual[2] += amount;
        e.open_per_bal += 1;
        if (fresh) ll_write(&list, &e);
        else ll_rewrite(&list, &e);
    }
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list_find_or_new('A', "ACC100", &e, &list), 1);
    e.current_balance = -7.5;
    e.period_actual[2] = -7.5;
    e.acc_futr_year_moveme[2] = 3;
    e.period_actual[5] = 99;  // period not flagged
    ll_write(&list, &e);

    const int h_mast = dbi_open("nl/nlmast.m", 1, 0, 1);
    const int h_acc = dbi_open("nl/nlacc.m", 1, 0, 1);
    // Only period index 2 is flagged. The 99 placed in index 5 must therefore not reach the row.
    int flags[NL_PERIODS] = {};
    flags[2] = 1;
    EXPECT_EQ(nl_list_apply(&list, flags, {h_mast, h_acc}), 0);
    dbi_close(h_mast, 0);
    dbi_close(h_acc, 0);

    const auto mast = read_row("nl/nlmast.m", "4000'SALES123456", kNlmast);
    EXPECT_DOUBLE_EQ(at(mast, 256), 150.75);
    // Period values are doubles of 8 bytes, so index 2 lies 16 bytes after the first period and
    // index 5 lies 40 bytes after it.
    EXPECT_DOUBLE_EQ(at(mast, 272 + 16), 150.75);
    EXPECT_DOUBLE_EQ(at(mast, 232), 2);
    const auto acc = read_row("nl/nlacc.m", "ACC100", kNlacc);
    EXPECT_DOUBLE_EQ(at(acc, 212), -7.5);
    EXPECT_DOUBLE_EQ(at(acc, 228 + 16), -7.5);
    EXPECT_DOUBLE_EQ(at(acc, 372 + 16), 3);
    EXPECT_DOUBLE_EQ(at(acc, 228 + 40), 0);

    // A code without a balance row is a failure, not a silent success.
    EXPECT_EQ(list_find_or_new('N', "9999", &e, &list), 1);
    ll_write(&list, &e);
    const int h2 = dbi_open("nl/nlmast.m", 1, 0, 1);
    const int h3 = dbi_open("nl/nlacc.m", 1, 0, 1);
    // One entry without a row counts as one failure, whatever becomes of the two entries still in
    // the list.
    EXPECT_EQ(nl_list_apply(&list, flags, {h2, h3}), 1);
    EXPECT_LT(errcode, 0);
    dbi_close(h2, 0);
    dbi_close(h3, 0);
    ll_destroy(&list);
}

}  // namespace

namespace {

TEST(SupplierAmounts, AddToTheSupplierRowsAndCountFailures) {
    // A table of this test's own, made afresh (a run before left it).
    dbi_drop("pl/suptest.m", 0, 0);
    ASSERT_GE(dbi_create("pl/suptest.m", 0, 919, -1, 1, {{0, 8}}), 0);
    std::array<char, 919> row{};
    std::memcpy(row.data(), "S0001   ", 8);
    const int h = dbi_open("pl/suptest.m", 1, 0, 1);
    ASSERT_GE(dbi_write(h, row.data(), 919, 0), 0);

    ll_list list{};
    supp_amount_list_create(&list);
    // The two entries for S0001 merge into one of 125.5, and S0404 makes the second. Applying them
    // gives 1, the count of entries that found no supplier row.
    supp_amount_add("S0001", 100, "PAID", "OUR1", "INV1", &list);
    supp_amount_add("S0001", 25.5, "LATER", "OUR2", "INV2", &list);
    supp_amount_add("S0404", 9, "PAID", "OUR3", "INV3", &list);  // no such supplier
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(supp_amount_apply(&list, h), 1);
    dbi_close(h, 0);

    const int r = dbi_open("pl/suptest.m", 0, 0, 0);
    char key[9] = "S0001   ";
    ASSERT_GE(dbi_read(r, DBI_EQUAL, key, 1, 0, row.data(), 919), 0);
    double a1, a2;
    std::memcpy(&a1, row.data() + 418, 8);
    std::memcpy(&a2, row.data() + 426, 8);
    EXPECT_DOUBLE_EQ(a1, 125.5);
    EXPECT_DOUBLE_EQ(a2, 125.5);
    // The text of the first amount is kept: "LATER" came with the second amount and does not
    // replace "PAID".
    EXPECT_EQ(std::string(row.data() + 356, 4), "PAID");
    dbi_close(r, 0);
    ll_destroy(&list);
}

}  // namespace

namespace {

TEST(TransactionWriting, GroupAndSequenceRowsTakeConsecutiveNumbers) {
    clear_table("nl/nltran.m");
    dbi_drop("nl/nlwork17.m", 0, 0);
    ASSERT_GE(dbi_create("nl/nlwork17.m", 0, NL_WORK_ROW, -1, 1, {{0, 8}, {8, 8}}), 0);
    const int work = dbi_open("nl/nlwork17.m", 1, 0, 1);
    // Key 2 orders the rows as written here; key 1 the other way round.
    for (int i = 0; i < 4; ++i) {
        std::array<char, NL_WORK_ROW> row{};
        // For i = 0 the two keys are 00000009 and 00000000, for i = 3 they are 00000006 and
        // 00000003. The terminator of the first lands on the first byte of the second and is
        // overwritten next.
        std::snprintf(row.data(), 9, "%08d", 9 - i);
        std::snprintf(row.data() + 8, 9, "%08d", i);
        // The transaction starts at byte 72 of a work row, so its reference, at 109 in the
        // finished row, is written at 72 + 109.
        std::snprintf(row.data() + 72 + 109, 11, "REF%d", i);
        std::memcpy(row.data() + 72 + 181, "NJ", 2);
        ASSERT_GE(dbi_write(work, row.data(), NL_WORK_ROW, 0), 0);
    }
    dbi_close(work, 0);
    // Kind 0 takes the next group number and kind 1 the next sequence number, each counter
    // stepping before use. From "A" the groups get B and C; from 99 the others get 100 and 101.
    // Taken in the order of key 1, REF3 would have received B.
    const char kinds[4] = {0, 1, 0, 1};
    char seq[11] = "0000000099";
    char grp[11] = "000000000A";
    EXPECT_EQ(in_process([&] {
                  const int w = dbi_open("nl/nlwork17.m", 1, 0, 1);
                  const int t = dbi_open("nl/nltran.m", 1, 0, 1);
                  EXPECT_EQ(nl_trans_write_list(t, w, kinds, 4, seq, grp), 0);
                  EXPECT_STREQ(seq, "0000000101");
                  EXPECT_STREQ(grp, "000000000C");
              }).status,
              0);
    const int nltran = dbi_open("nl/nltran.m", 0, 0, 0);
    ASSERT_GE(nltran, 0) << dbi_errmsg();
    std::string numbers;
    std::array<char, 403> t{};
    char key[64] = {};
    while (dbi_read(nltran, DBI_NEXT, key, 4, 0, t.data(), 403) >= 0)
        numbers += std::string(t.data() + 109, 4) + "=" + std::string(t.data() + 381) + " ";
    EXPECT_EQ(numbers, "REF0=000000000B REF1=0000000100 REF2=000000000C REF3=0000000101 ");
    dbi_close(nltran, 0);
}

}  // namespace
