/*
 * Checks the ll_ calls in two ways: fixed cases pin down results, cursor positions and report
 * texts, and a long random run compares the list with a plain model built on vectors. The fixture
 * routes misuse reports into a shared vector, so a test can read a text that would otherwise end
 * the program. Success is -1 and failure 0, and a cursor left by one call is the starting point of
 * the next, so the order of the statements inside a test is part of what it checks. Two tests
 * outside the fixture look at the report on the screen and at the exit of the process.
 */
#include "records/lists/linked_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/screen/screen_state.h"
#include "platform/screen/screen_scripted.h"

namespace {

// A work-list record: code (key 0), name (key 1), a serial that tells
// records apart.
struct item {
    // A text that fills the field leaves no NUL in it, so these fields can't be read as C strings
    // without a length.
    char code[6];
    char name[10];
    int32_t serial;
};
// 6 + 10 + 4 bytes with no padding. The expected reports spell out "data size 20", and the key
// offsets rest on this layout too.
static_assert(sizeof(item) == 20);

// The record starts zeroed and strnlen caps the copy at the field, so a short text is padded with
// NULs and a long one is cut. "B" gives one letter and five NULs in code, "ZZZZZZ" fills it with
// no terminator.
item make(const char* code, const char* name, int serial = 0) {
    item r{};
    std::memcpy(r.code, code, strnlen(code, sizeof r.code));
    std::memcpy(r.name, name, strnlen(name, sizeof r.name));
    r.serial = serial;
    return r;
}

// At file scope because capture is a free function with no fixture object to reach. SetUp empties
// it, so counts of reports start from zero in each fixture test.
std::vector<std::string> reported;
// Stores an owned copy, since a string_view doesn't keep the reported text alive after the call.
void capture(std::string_view line) { reported.emplace_back(line); }

// Misuse reports go to the captured list instead of ending the test.
class LinkedList : public ::testing::Test {
protected:
    // The environment variable and the report hook outlive a single test, so both are set here and
    // both undone in TearDown. LinkedListDeathTest depends on finding neither in place.
    void SetUp() override {
        setenv("TEST_LINKEDLIST", "1", 1);
        reported.clear();
        ll_set_show(capture);
    }
    // Runs for tests that never created the list or already destroyed it as well: ll_destroy then
    // returns 0 and reports nothing. The hook is removed after the destroy, so a report made there
    // would still be captured.
    void TearDown() override {
        ll_destroy(&list);
        ll_set_show(nullptr);
        unsetenv("TEST_LINKEDLIST");
    }
    // Key 0 on code, key 1 on name.
    void create_items(char mode) {
        // Overwrites the whole header, so a test that already holds a list calls ll_destroy before
        // coming here, as InsertAtAPosition does.
        list = ll_list{};
        list.data_size = sizeof(item);
        list.dup_mode = mode;
        list.key_count = 2;
        // Key 0 covers bytes 0 to 5 and key 1 bytes 6 to 15; the serial at 16 belongs to neither,
        // so records with equal keys can still be told apart.
        list.key_offset[0] = offsetof(item, code);
        list.key_length[0] = sizeof(item::code);
        list.key_offset[1] = offsetof(item, name);
        list.key_length[1] = sizeof(item::name);
        // A fatal assertion in a helper leaves the helper, not the test that called it.
        ASSERT_EQ(ll_create(&list), -1);
    }
    void create_unkeyed() {
        // key_count stays 0, which ll_create turns into one chain with a key of length 0, kept in
        // the order of writing.
        list = ll_list{};
        list.data_size = sizeof(item);
        ASSERT_EQ(ll_create(&list), -1);
    }
    // Insists on success, so a test that expects a refusal calls ll_write or ll_write_quiet
    // itself. Afterwards the cursor stands on the new record.
    void write(const char* code, const char* name, int serial = 0) {
        item r = make(code, name, serial);
        ASSERT_EQ(ll_write(&list, &r), -1);
    }
    // The serials along a chain, read 'F' then 'N'.
    std::vector<int> walk(int key = 0) {
        // Moves the real cursor of that chain and leaves it behind the last record; a test that
        // needs its old position has to read it again. An empty chain gives an empty vector
        // because 'F' already returns 0.
        std::vector<int> out;
        item r{};
        for (int ok = ll_read(&list, 'F', key, nullptr, &r); ok; ok = ll_read(&list, 'N', key, nullptr, &r))
            out.push_back(r.serial);
        return out;
    }
    // Folds result and record into one number: the serial, or 0 when nothing was read. Tests that
    // use it therefore number their records from 1.
    int read(char mode, int key = 0, const char* want = nullptr) {
        // ll_read writes the key text back here on a successful read other than 'D', so it needs
        // room for the longest key, 10 characters, and a NUL.
        char k[16] = {};
        if (want) std::strncpy(k, want, sizeof k - 1);
        // Cleared first, so that a failed read can't leave the record of an earlier one behind.
        got = item{};
        return ll_read(&list, mode, key, k, &got) ? got.serial : 0;
    }
    std::string last_report() const { return reported.empty() ? "" : reported.back(); }

    ll_list list{};
    // The last record fetched by read(). RewriteInPlace changes it and hands it back to
    // ll_rewrite.
    item got{};
};

using V = std::vector<int>;

TEST_F(LinkedList, CreateChecksTheDefinition) {
    // A row describes key 0 alone. The rows sit on both sides of the limits: size 1 to 100000, key
    // length 0 to 200, and offset plus length within the record, so 10 + 10 fits in 20 and 11 + 10
    // does not. Mode 'X' passes when there is no key text to compare, as with length 0 or no keys.
    struct probe {
        int32_t size;
        char mode;
        int32_t keys, offset, length;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {1, 'U', 1, 0, 1, nullptr},
        {100000, 'U', 1, 0, 10, nullptr},
        {0, 'U', 1, 0, 1, "create : invalid data size"},
        {100001, 'U', 1, 0, 1, "create : invalid data size"},
        {-5, 'U', 0, 0, 0, "create : invalid data size"},
        {300, 'U', 1, 0, 200, nullptr},
        {300, 'U', 1, 0, 201, "create : invalid key length"},
        {300, 'U', 1, 0, -1, "create : invalid key length"},
        {20, 'D', 1, 10, 10, nullptr},
        {20, 'D', 1, 11, 10, "create : invalid key"},
        {20, 'D', 1, -1, 10, "create : invalid key"},
        {20, 'D', 1, -1, 0, nullptr},  // an order of writing has no field
        {20, 'U', 7, 0, 1, "create : invalid keys"},
        {20, 'U', -1, 0, 1, "create : invalid keys"},
        {20, 'X', 1, 0, 4, "create : invalid keys"},
        {20, 'X', 1, 0, 0, nullptr},
        {20, 'X', 0, 0, 0, nullptr},
    };
    for (const probe& p : cases) {
        SCOPED_TRACE(testing::Message() << p.size << " " << p.mode << " " << p.keys << " " << p.offset << " " << p.length);
        // A new header for each row, so nothing from a refused definition carries over to the
        // next.
        ll_list l{};
        l.data_size = p.size;
        l.dup_mode = p.mode;
        l.key_count = p.keys;
        l.key_offset[0] = p.offset;
        l.key_length[0] = p.length;
        reported.clear();
        const int r = ll_create(&l);
        // A refusal must leave the header not created and make exactly one report, so that one
        // mistake is not announced twice.
        if (p.error) {
            EXPECT_EQ(r, 0);
            EXPECT_NE(l.state, LL_CREATED);
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0], "linked list error : " + std::string(p.error) + " (data size " +
                                       std::to_string(p.size) + ")");
        } else {
            EXPECT_EQ(r, -1);
            EXPECT_EQ(l.state, LL_CREATED);
            EXPECT_EQ(l.count, 0);
            EXPECT_EQ(l.current_key, -1);
            // The streamed operand is evaluated only when the check fails, and then reported has
            // an entry to show.
            EXPECT_TRUE(reported.empty()) << reported[0];
        }
        ll_destroy(&l);
    }
}

TEST_F(LinkedList, EveryKeyChecked) {
    ll_list l{};
    l.data_size = 50;
    l.dup_mode = 'U';
    l.key_count = 6;
    // Six adjoining keys at 0, 5, ... 25, all valid, so the last one, changed below, is the sole
    // reason for the refusal.
    for (int i = 0; i < 6; ++i) {
        l.key_offset[i] = i * 5;
        l.key_length[i] = 5;
    }
    l.key_offset[5] = 46;  // 46 + 5 is past the record
    EXPECT_EQ(ll_create(&l), 0);
    EXPECT_EQ(last_report(), "linked list error : create : invalid key (data size 50)");
    // 45 + 5 ends exactly at byte 50. The same header is used again, so a refused create must
    // leave it fit for another try.
    l.key_offset[5] = 45;
    EXPECT_EQ(ll_create(&l), -1);
    EXPECT_EQ(ll_destroy(&l), -1);
}

TEST_F(LinkedList, LifecycleOfTheHeader) {
    // Destroying a header that was never created returns 0 and is not misuse: no report is made.
    ll_list never{};
    EXPECT_EQ(ll_destroy(&never), 0);
    EXPECT_TRUE(reported.empty());

    create_items('U');
    // Creating over a live list is refused and leaves that list usable, as the writes below show.
    EXPECT_EQ(ll_create(&list), 0);
    EXPECT_EQ(last_report(), "linked list error : create : list exists (data size 20)");

    write("B", "x", 1);
    write("A", "y", 2);
    // Clearing drops the records and the current key but keeps the definition, so writing goes on
    // without another ll_create.
    EXPECT_EQ(ll_clear(&list), -1);
    EXPECT_EQ(list.state, LL_CREATED);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.current_key, -1);
    EXPECT_EQ(walk(), V{});
    write("C", "z", 3);
    EXPECT_EQ(walk(), V{3});

    EXPECT_EQ(ll_destroy(&list), -1);
    EXPECT_NE(list.state, LL_CREATED);
    EXPECT_EQ(ll_destroy(&list), 0);

    // The same header again, now unkeyed with bigger records.
    list.data_size = 64;
    // Size and key count are the two values given anew; the test leaves the other definition
    // fields of the destroyed list as they are.
    list.key_count = 0;
    ASSERT_EQ(ll_create(&list), -1);
    char rec[64] = "free text";
    EXPECT_EQ(ll_write(&list, rec), -1);
    EXPECT_EQ(list.count, 1);
}

TEST_F(LinkedList, OperationsOnAListNotCreated) {
    ll_list l{};
    l.data_size = 20;
    item r{};
    char key[16] = {};
    // The calls run while the array is filled, and a braced list is evaluated from left to right,
    // so reported[i] belongs to calls[i]. Reordering the rows is harmless, but making the calls
    // elsewhere would break that pairing.
    struct call {
        const char* text;
        int result;
    } calls[] = {
        {"clear : list not created", ll_clear(&l)},
        {"write : list not created", ll_write(&l, &r)},
        {"write : list not created", ll_write_quiet(&l, &r)},
        {"write : list not created", ll_insert_at(&l, 1, &r)},
        {"read : list not created", ll_read(&l, 'F', 0, key, &r)},
        {"read : list not created", ll_read_nth(&l, 1, 0, key, &r)},
        {"rewrite : list not created", ll_rewrite(&l, &r)},
        {"erase : list not created", ll_erase(&l)},
        {"move : list not created", ll_move(&l, 'F')},
    };
    ASSERT_EQ(reported.size(), std::size(calls));
    for (size_t i = 0; i < std::size(calls); ++i) {
        EXPECT_EQ(calls[i].result, 0);
        EXPECT_EQ(reported[i], "linked list error : " + std::string(calls[i].text) + " (data size 20)");
    }
    // Asking for the current data is a question rather than an operation: it answers null without
    // a report, so the count stays as it was.
    EXPECT_EQ(ll_current_data(&l), nullptr);
    EXPECT_EQ(reported.size(), std::size(calls));
}

TEST_F(LinkedList, UnkeyedListKeepsTheOrderOfWriting) {
    create_unkeyed();
    // ll_create rewrites a key count of 0 to one chain of key length 0; code that loops over the
    // keys always finds at least one.
    EXPECT_EQ(list.key_count, 1);
    EXPECT_EQ(list.key_length[0], 0);
    write("C", "", 1);
    write("A", "", 2);
    write("C", "", 3);  // no key: never a duplicate
    EXPECT_EQ(walk(), (V{1, 2, 3}));
    // With no key text there is nothing to search for, so 'D' counts as a misuse of the mode and
    // not as a record that wasn't found.
    EXPECT_EQ(read('D'), 0);
    EXPECT_EQ(last_report(), "linked list error : read : invalid mode (data size 20)");
}

TEST_F(LinkedList, UniqueKeyZeroRefusesDuplicates) {
    create_items('U');
    write("B", "same", 1);
    write("A", "same", 2);  // key 1 takes equal keys, in order of writing
    // Name and serial differ from the stored "B"; the text of key 0 alone decides what a duplicate
    // is.
    item dup = make("B", "other", 3);
    EXPECT_EQ(ll_write(&list, &dup), 0);
    EXPECT_EQ(last_report(), "linked list error : write : duplicate record (data size 20)");
    reported.clear();
    // The quiet form refuses the same record with the same result but without a report.
    EXPECT_EQ(ll_write_quiet(&list, &dup), 0);
    EXPECT_TRUE(reported.empty());
    dup = make("B    ", "other", 3);  // trailing blanks compare equal
    EXPECT_EQ(ll_write_quiet(&list, &dup), 0);
    // ll_add does report the duplicate. The list of reports was cleared above, so the single entry
    // comes from this call.
    ll_add(&list, &dup);
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(list.count, 2);
    // On key 0 "A" precedes "B", giving 2, 1. On key 1 both names are "same", so the order of
    // writing decides, giving 1, 2.
    EXPECT_EQ(walk(0), (V{2, 1}));
    EXPECT_EQ(walk(1), (V{1, 2}));
}

TEST_F(LinkedList, DuplicatesStayInTheOrderOfWriting) {
    create_items('D');
    write("B", "n", 1);
    write("A", "n", 2);
    write("B", "n", 3);
    write("C", "n", 4);
    write("B", "n", 5);
    // "A" is serial 2, the three "B" records keep their order 1, 3, 5, and "C" is serial 4. A new
    // record goes behind its equals.
    EXPECT_EQ(walk(0), (V{2, 1, 3, 5, 4}));
    EXPECT_EQ(read('D', 0, "B"), 1);  // the first of the equal keys
    EXPECT_EQ(read('N'), 3);
}

TEST_F(LinkedList, KeyedReadsAndTheCursor) {
    create_items('U');
    write("D", "d", 4);
    write("B", "b", 2);
    write("F", "f", 6);

    // The cursor stands on the record just written.
    EXPECT_EQ(read('N'), 0);
    // Stepping off the end left the cursor just behind the last record, so one step back finds
    // that record and not the one before it.
    EXPECT_EQ(read('P'), 6);
    EXPECT_EQ(read('F'), 2);
    EXPECT_EQ(read('L'), 6);
    EXPECT_EQ(read('N'), 0);  // behind the end
    EXPECT_EQ(read('N'), 0);
    EXPECT_EQ(read('P'), 6);  // the last record again
    EXPECT_EQ(read('P'), 4);
    EXPECT_EQ(read('P'), 2);
    EXPECT_EQ(read('P'), 0);  // before the start
    EXPECT_EQ(read('N'), 2);

    // A key between two records finds nothing; the cursor stands between.
    EXPECT_EQ(read('D', 0, "C"), 0);
    EXPECT_EQ(read('N'), 4);
    EXPECT_EQ(read('D', 0, "C"), 0);
    EXPECT_EQ(read('P'), 2);
    // Beyond the last and before the first.
    EXPECT_EQ(read('D', 0, "Z"), 0);
    EXPECT_EQ(read('N'), 0);
    EXPECT_EQ(read('P'), 6);
    EXPECT_EQ(read('D', 0, "A"), 0);
    EXPECT_EQ(read('P'), 0);
    EXPECT_EQ(read('N'), 2);

    EXPECT_EQ(read('X'), 0);
    EXPECT_EQ(last_report(), "linked list error : read : invalid mode (data size 20)");
    // Two keys are defined, so 0 and 1 are the valid numbers.
    EXPECT_EQ(read('F', 2), 0);
    EXPECT_EQ(last_report(), "linked list error : read : invalid key no. (data size 20)");
    EXPECT_EQ(read('F', -1), 0);
    // One report for the mode and two for the key numbers. The many reads above that found no
    // record made none: reaching an end or missing a key is an ordinary answer.
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(LinkedList, ReadsReturnTheKeyText) {
    create_items('U');
    write("AB", "name", 1);
    char key[16];
    // The filler shows exactly how far the call writes into the caller's buffer.
    std::memset(key, '#', sizeof key);
    item r{};
    ASSERT_EQ(ll_read(&list, 'F', 1, key, &r), -1);
    EXPECT_STREQ(key, "name");
    EXPECT_EQ(key[10], '#');  // nothing beyond the key's length + 1

    // A full field has no NUL of its own: one is put after it.
    item full{};
    std::memcpy(full.code, "ZZZZZZ", 6);
    std::memcpy(full.name, "0123456789", 10);
    ASSERT_EQ(ll_write(&list, &full), -1);
    // With a full ten-character name the terminator lands on byte 10, so byte 11 is the first one
    // left alone. A caller's buffer needs the key length plus one.
    std::memset(key, '#', sizeof key);
    ASSERT_EQ(ll_read(&list, 'F', 1, key, &r), -1);
    EXPECT_STREQ(key, "0123456789");
    EXPECT_EQ(key[11], '#');
    std::memset(key, '#', sizeof key);
    // Second in key 0 order, after "AB". The six letters fill the field, so here too the
    // terminator is added by the call.
    ASSERT_EQ(ll_read_nth(&list, 2, 0, key, &r), -1);
    EXPECT_STREQ(key, "ZZZZZZ");

    // 'D' leaves the caller's key text alone.
    std::strcpy(key, "AB");
    ASSERT_EQ(ll_read(&list, 'D', 0, key, &r), -1);
    EXPECT_STREQ(key, "AB");
    EXPECT_EQ(r.serial, 1);
}

TEST_F(LinkedList, EachChainHasItsOwnCursor) {
    create_items('U');
    write("A", "z", 1);
    write("B", "y", 2);
    write("C", "x", 3);
    // Chain 0 runs 1, 2, 3 by code and chain 1 runs 3, 2, 1 by name. The reads alternate, so a
    // cursor shared between the chains would give wrong serials at once.
    EXPECT_EQ(read('F', 0), 1);
    EXPECT_EQ(read('F', 1), 3);
    EXPECT_EQ(read('N', 0), 2);
    EXPECT_EQ(read('N', 1), 2);
    EXPECT_EQ(read('N', 0), 3);
    EXPECT_EQ(read('N', 1), 1);
    // The chain of the last successful read becomes the current one, and erase and rewrite take
    // their record from it.
    EXPECT_EQ(list.current_key, 1);
}

TEST_F(LinkedList, ReadNth) {
    create_items('U');
    write("C", "a", 3);
    write("A", "c", 1);
    write("B", "b", 2);
    EXPECT_EQ(read('F'), 1);
    item r{};
    // Places count from 1, so with three records 0 and 4 are both out of range.
    EXPECT_EQ(ll_read0_nth(&list, 0, &r), 0);
    EXPECT_EQ(ll_read0_nth(&list, 4, &r), 0);
    EXPECT_EQ(read('N'), 2);  // the cursor did not move
    // A hit moves the cursor to the third record, which is why the step back gives the second.
    EXPECT_EQ(ll_read0_nth(&list, 3, &r), -1);
    EXPECT_EQ(r.serial, 3);
    EXPECT_EQ(read('P'), 2);
    char key[16];
    EXPECT_EQ(ll_read_nth(&list, 1, 1, key, &r), -1);
    EXPECT_EQ(r.serial, 3);
    EXPECT_STREQ(key, "a");
    EXPECT_EQ(list.current_key, 1);
}

TEST_F(LinkedList, EraseAtTheCursor) {
    create_items('U');
    // Codes run "A" to "D" while names run "Y", "X", "W", "V", so key 1 lists the same records
    // backwards: 4, 3, 2, 1.
    for (int i = 1; i <= 4; ++i) write(std::string(1, char('A' + i - 1)).c_str(), std::string(1, char('Z' - i)).c_str(), i);
    EXPECT_EQ(read('D', 0, "B"), 2);
    EXPECT_EQ(read('F', 1), 4);  // key 1 stands on "V"...
    EXPECT_EQ(read('N', 1), 3);  // ...then "W"
    // Makes key 0 current again; the erase below goes by the current key and would otherwise take
    // serial 3.
    EXPECT_EQ(read('D', 0, "B"), 2);
    EXPECT_EQ(ll_erase(&list), -1);
    EXPECT_EQ(list.count, 3);
    // After an erase the cursor stands in the gap, on no record, so a second erase can't remove
    // the neighbour by accident.
    EXPECT_EQ(ll_erase(&list), 0);
    EXPECT_EQ(last_report(), "linked list error : erase : no current link (data size 20)");
    EXPECT_EQ(ll_current_data(&list), nullptr);
    EXPECT_EQ(read('N'), 3);  // the record after the erased one
    EXPECT_EQ(read('N', 1), 1);  // key 1's cursor stood just before it: it steps over
    EXPECT_EQ(walk(0), (V{1, 3, 4}));
    EXPECT_EQ(walk(1), (V{4, 3, 1}));

    // Erasing everything leaves an empty list.
    while (read('F')) ll_erase(&list);
    // An emptied list stays created: reads in either direction return 0, and the write below
    // starts it afresh.
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(read('F'), 0);
    EXPECT_EQ(read('L', 1), 0);
    EXPECT_EQ(read('N'), 0);
    EXPECT_EQ(read('P'), 0);
    write("Q", "q", 9);
    EXPECT_EQ(walk(0), V{9});
}

TEST_F(LinkedList, EraseTheLastRecordThenStepBack) {
    create_items('U');
    write("A", "a", 1);
    write("B", "b", 2);
    EXPECT_EQ(read('L'), 2);
    EXPECT_EQ(ll_erase(&list), -1);
    // Nothing follows the erased last record, yet the cursor still knows the one before it, so the
    // step back lands on 1 and doesn't skip it.
    EXPECT_EQ(read('N'), 0);
    EXPECT_EQ(read('P'), 1);
}

TEST_F(LinkedList, RewriteInPlace) {
    create_items('U');
    item r{};
    // Nothing has been written or read, so there is no record to replace.
    EXPECT_EQ(ll_rewrite(&list, &r), 0);  // current key -1
    EXPECT_EQ(last_report(), "linked list error : rewrite : no current link (data size 20)");
    write("A", "a", 1);
    write("B", "b", 2);
    write("C", "c", 3);
    EXPECT_EQ(read('D', 0, "B"), 2);
    // got still holds the "B" record fetched on the line above; the serial is changed and the keys
    // stay.
    got.serial = 22;
    EXPECT_EQ(ll_rewrite(&list, &got), -1);
    EXPECT_EQ(walk(), (V{1, 22, 3}));

    // A changed key leaves the record where it stood; searches go on as
    // along the chain, so "Z" in second place hides the records after it.
    EXPECT_EQ(read('D', 0, "B"), 22);
    item moved = make("Z", "b", 22);
    EXPECT_EQ(ll_rewrite(&list, &moved), -1);
    EXPECT_EQ(walk(), (V{1, 22, 3}));
    // The search passes "A", meets "Z", which is greater than "C", and stops. The cursor then
    // rests between the two, so 'N' gives "Z".
    EXPECT_EQ(read('D', 0, "C"), 0);
    EXPECT_EQ(read('N'), 22);
    EXPECT_EQ(read('D', 0, "Z"), 22);
    write("D", "d", 4);  // goes before the first greater key: "Z"
    EXPECT_EQ(walk(), (V{1, 4, 22, 3}));

    // A chain that comes back into order is searched as before.
    EXPECT_EQ(read('D', 0, "Z"), 22);
    item back = make("E", "b", 22);
    EXPECT_EQ(ll_rewrite(&list, &back), -1);
    EXPECT_EQ(read('D', 0, "C"), 0);  // stops at "D", before the "C" behind "E"
    EXPECT_EQ(read('L'), 3);
    // Takes away the "C" that stood behind "E". What remains, "A", "D", "E", is in order again.
    EXPECT_EQ(ll_erase(&list), -1);
    EXPECT_EQ(read('D', 0, "E"), 22);
    EXPECT_EQ(read('D', 0, "C"), 0);
    // The missed "C" belongs between "A" and "D", so the next record is "D" with serial 4.
    EXPECT_EQ(read('N'), 4);
    EXPECT_EQ(walk(), (V{1, 4, 22}));
}

TEST_F(LinkedList, CurrentDataIsEditedInPlace) {
    create_items('D');
    EXPECT_EQ(ll_current_data(&list), nullptr);  // current key -1
    write("A", "a", 1);
    write("B", "b", 2);
    write("C", "c", 3);
    EXPECT_EQ(read('D', 0, "B"), 2);
    char* data = ll_current_data(&list);
    ASSERT_NE(data, nullptr);
    // The pointer leads into the list's own storage, so the change shows up in the next read
    // without a rewrite.
    reinterpret_cast<item*>(data)->serial = 20;
    EXPECT_EQ(read('D', 0, "B"), 20);
    data = ll_current_data(&list);
    // Two bytes, the letter and its NUL. The chain now reads "A", "D", "C", and the next search
    // has to take account of it although no list call announced the edit.
    std::memcpy(reinterpret_cast<item*>(data)->code, "D", 2);  // out of order now
    EXPECT_EQ(read('D', 0, "C"), 0);  // as a walk from the start finds it
    EXPECT_EQ(read('N'), 20);
    EXPECT_EQ(read('D', 0, "A"), 1);
    EXPECT_EQ(read('P'), 0);
    EXPECT_EQ(ll_current_data(&list), nullptr);  // the cursor stands on none
}

TEST_F(LinkedList, InsertAtAPosition) {
    create_unkeyed();
    item r = make("", "", 1);
    // One row per call. The serial given to a row is its number, counted from 1, so the refused
    // second row leaves 2 missing from all the orders. Asking for place 6 with four records
    // appends but returns 0, as the place differs from the one asked for; with five records place
    // 6 is the regular append and returns -1. Place -3 becomes the first place, again with 0.
    struct step {
        int n;
        bool or_end;
        int result;
        V order;
    } steps[] = {
        {1, false, -1, {1}},
        {3, false, 0, {1}},        // count + 2
        {2, false, -1, {1, 3}},    // count + 1 appends
        {1, false, -1, {4, 1, 3}},
        {2, false, -1, {4, 5, 1, 3}},
        {0, false, 0, {4, 5, 1, 3}},
        {6, true, 0, {4, 5, 1, 3, 7}},  // past the end: last
        {6, true, -1, {4, 5, 1, 3, 7, 8}},
        {-3, true, 0, {9, 4, 5, 1, 3, 7, 8}},
    };
    int serial = 1;
    for (const step& s : steps) {
        SCOPED_TRACE(serial);
        r.serial = serial;
        const int res = s.or_end ? ll_insert_at_or_end(&list, s.n, &r) : ll_insert_at(&list, s.n, &r);
        EXPECT_EQ(res, s.result);
        EXPECT_EQ(walk(), s.order);
        ++serial;
    }
    // The two refusals of ll_insert_at, for places 3 and 0. The form that falls back to an end
    // makes no report for a place out of range.
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(last_report(), "linked list error : write : invalid number (data size 20)");
    r.serial = 99;
    // The list becomes 9, 4, 99, 5 and so on, with the cursor on 99, so the step back below must
    // give 4.
    EXPECT_EQ(ll_insert_at(&list, 3, &r), -1);
    item here{};
    EXPECT_EQ(ll_read0(&list, 'P', &here), -1);  // the cursor stood on it
    EXPECT_EQ(here.serial, 4);

    ll_destroy(&list);
    create_items('U');
    // A keyed chain fixes the place of a record by its key, so inserting by position is refused in
    // both forms and nothing is added.
    EXPECT_EQ(ll_insert_at(&list, 1, &r), 0);
    EXPECT_EQ(last_report(), "linked list error : write : list is indexed (data size 20)");
    EXPECT_EQ(ll_insert_at_or_end(&list, 1, &r), 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LinkedList, MoveToEitherEnd) {
    create_unkeyed();
    EXPECT_EQ(ll_move(&list, 'F'), 0);
    EXPECT_EQ(last_report(), "linked list error : move : no current link (data size 20)");
    for (int i = 1; i <= 4; ++i) write("", "", i);
    // Puts the cursor on the record that the move will take; ll_move has no argument for it.
    EXPECT_EQ(ll_read0_nth(&list, 3, &got), -1);
    EXPECT_EQ(ll_move(&list, 'F'), -1);
    EXPECT_EQ(walk(), (V{3, 1, 2, 4}));
    EXPECT_EQ(ll_read0_nth(&list, 2, &got), -1);
    // The second of 3, 1, 2, 4 is serial 1, which goes to the end and leaves the others in their
    // order.
    EXPECT_EQ(ll_move(&list, 'L'), -1);
    EXPECT_EQ(walk(), (V{3, 2, 4, 1}));
    EXPECT_EQ(ll_read0_nth(&list, 2, &got), -1);
    EXPECT_EQ(ll_move(&list, 'X'), 0);
    EXPECT_EQ(last_report(), "linked list error : move : invalid mode (data size 20)");
    EXPECT_EQ(walk(), (V{3, 2, 4, 1}));
    EXPECT_EQ(ll_read0_nth(&list, 4, &got), -1);
    // Moving the last record to the end succeeds and changes nothing; the cursor stays on it, so
    // 'P' gives its neighbour 4.
    EXPECT_EQ(ll_move(&list, 'L'), -1);  // already last
    EXPECT_EQ(read('P'), 4);

    ll_destroy(&list);
    create_items('U');
    write("A", "a", 1);
    EXPECT_EQ(ll_move(&list, 'F'), 0);
    EXPECT_EQ(last_report(), "linked list error : move : list is indexed (data size 20)");
}

TEST_F(LinkedList, ReportCutsTheShortText) {
    ll_list l{};
    l.data_size = 123;
    // Forty characters go in and the first thirty come out. The result is always 0, which lets a
    // failing call return the reporter's result directly.
    EXPECT_EQ(ll_error(&l, "0123456789012345678901234567890123456789"), 0);
    EXPECT_EQ(last_report(), "linked list error : 012345678901234567890123456789 (data size 123)");
    // Without a header there is no record size to show, so the report says 0.
    EXPECT_EQ(ll_error(nullptr, "x"), 0);
    EXPECT_EQ(last_report(), "linked list error : x (data size 0)");
}

TEST(LinkedListPopup, MisuseIsShownOnTheScreenWhenTesting) {
    // Outside the fixture no capture hook is installed, so with the variable set the report goes
    // to the screen; the scripted ENTER answers it.
    setenv("TEST_LINKEDLIST", "1", 1);
    const std::string shown = screen_scripted("ENTER\n", [] {
        ll_list l{};
        l.data_size = 7;
        EXPECT_EQ(ll_error(&l, "read : invalid mode"), 0);
    });
    unsetenv("TEST_LINKEDLIST");
    EXPECT_NE(shown.find("linked list error : read : invalid mode (data size 7)"), std::string::npos) << shown;
}

TEST(LinkedListDeathTest, MisuseEndsTheProgram) {
    // With neither variable nor hook, a report ends the process with code 1.
    unsetenv("TEST_LINKEDLIST");
    ll_list l{};
    l.data_size = 20;
    l.dup_mode = 'U';
    l.key_count = 1;
    l.key_length[0] = 4;
    ASSERT_EQ(ll_create(&l), -1);
    item r = make("A", "");
    ASSERT_EQ(ll_write(&l, &r), -1);
    // The statement runs in a child process, so the exit doesn't touch the list held here, and the
    // second check and the final destroy can still use it. The text is a regular expression, hence
    // the escaped brackets.
    EXPECT_EXIT(ll_write(&l, &r), testing::ExitedWithCode(1),
                "linked list error : write : duplicate record \\(data size 20\\)");
    EXPECT_EXIT(ll_read0(&l, 'Q', &r), testing::ExitedWithCode(1), "read : invalid mode");
    ll_destroy(&l);
}

// ---- the list against a plain model of its walks ----

// Every chain a vector of record ids, every search a walk from the front:
// the list must answer exactly as this does, whatever its own structure.
struct model {
    int size = 0, keys = 0;
    // Offset and length per chain, as in the list's header. Length 0 marks a chain in the order of
    // writing.
    int koff[LL_MAX_KEYS] = {}, klen[LL_MAX_KEYS] = {};
    char dup = 'U';
    // The chains hold ids and the bytes live here, so a rewrite replaces the bytes and leaves the
    // record's place in every chain as it was.
    std::map<int, std::string> data;
    std::vector<int> chain[LL_MAX_KEYS];
    struct cursor {
        // -1 means none. With cur at -1 the cursor stands in a gap, and prev and next name the
        // records on either side; all three at -1 is a cursor that was never placed or a chain
        // that is empty.
        int prev = -1, cur = -1, next = -1;
    } at[LL_MAX_KEYS];
    // The chain that erase and rewrite go by, or -1 before the first successful write or read.
    int current = -1;
    // Counts upwards and never hands out an id twice, so an old cursor can't match a newer record.
    int next_id = 0;

    // A view into the stored bytes, valid while that record is neither replaced nor erased.
    std::string_view key(int id, int c) const { return std::string_view(data.at(id)).substr(koff[c], klen[c]); }
    int pos(int c, int id) const {
        for (size_t i = 0; i < chain[c].size(); ++i)
            if (chain[c][i] == id) return static_cast<int>(i);
        return -1;
    }
    // Gives -1 for the front record.
    int before(int c, int id) const {
        const int p = pos(c, id);
        return p > 0 ? chain[c][p - 1] : -1;
    }
    // The id must be on the chain: pos gives -1 for a stranger, and the chain's first id would
    // come back as its successor. For the last record the answer is -1.
    int after(int c, int id) const {
        const int p = pos(c, id);
        return p + 1 < static_cast<int>(chain[c].size()) ? chain[c][p + 1] : -1;
    }
    int first(int c) const { return chain[c].empty() ? -1 : chain[c].front(); }
    int last(int c) const { return chain[c].empty() ? -1 : chain[c].back(); }

    // place is an index from 0; whatever stood there moves one back. The chain's cursor is then
    // set on the new record.
    void link(int c, size_t place, int id) {
        chain[c].insert(chain[c].begin() + static_cast<long>(place), id);
        at[c] = {before(c, id), id, after(c, id)};
    }
    int write(const std::string& rec) {
        // The places on all chains are found before anything changes, so a refused duplicate
        // leaves the model untouched.
        size_t place[LL_MAX_KEYS];
        for (int c = 0; c < keys; ++c) {
            size_t i = 0;
            if (klen[c] == 0) {
                i = chain[c].size();
            } else {
                const std::string_view k = std::string_view(rec).substr(koff[c], klen[c]);
                // Passes smaller and equal keys and stops at the first greater one, which puts a
                // new record behind its equals. On a chain that is out of order the rest is never
                // looked at: with "A", "Z", "B", a new "B" stops at "Z" and is accepted even in a
                // unique list.
                while (i < chain[c].size() && _scomp(key(chain[c][i], c), k) <= 0) {
                    if (c == 0 && dup != 'D' && _scomp(key(chain[c][i], c), k) == 0) return 0;
                    ++i;
                }
            }
            place[c] = i;
        }
        const int id = next_id++;
        data[id] = rec;
        for (int c = 0; c < keys; ++c) link(c, place[c], id);
        // After a write the last chain is the current one: with three keys that is chain 2.
        current = keys - 1;
        return -1;
    }
    int copy(int c, std::string* rec) {
        // A read that finds nothing has already moved its cursor but doesn't change the current
        // chain.
        if (at[c].cur < 0) return 0;
        *rec = data[at[c].cur];
        current = c;
        return -1;
    }
    int read(char mode, int c, std::string_view want, std::string* rec) {
        cursor& k = at[c];
        switch (mode) {
        case 'D': {
            if (klen[c] == 0) return 0;
            // A hit puts the cursor on the first equal record. A miss leaves cur at -1 between the
            // record before and the first greater one, so 'N' and 'P' continue from that gap; past
            // all keys, prev is the last record.
            size_t i = 0;
            while (i < chain[c].size() && _scomp(key(chain[c][i], c), want) < 0) ++i;
            if (i == chain[c].size())
                k = {last(c), -1, -1};
            else if (_scomp(key(chain[c][i], c), want) == 0)
                k = {before(c, chain[c][i]), chain[c][i], after(c, chain[c][i])};
            else
                k = {before(c, chain[c][i]), -1, chain[c][i]};
            break;
        }
        case 'F': k = {-1, first(c), first(c) < 0 ? -1 : after(c, first(c))}; break;
        case 'L': k = {last(c) < 0 ? -1 : before(c, last(c)), last(c), -1}; break;
        case 'N':
            // From a record, one step on. Off the end, cur and next are both -1 and prev keeps the
            // last record, so 'P' can return to it.
            if (k.cur >= 0) {
                k.prev = k.cur;
                k.cur = k.next;
                if (k.cur >= 0) k.next = after(c, k.cur);
            } else if (k.prev >= 0) {
                // In a gap, step onto the record behind it. With prev known and no next, the
                // cursor is behind the end and stays there.
                if (k.next >= 0) k = {before(c, k.next), k.next, after(c, k.next)};
            } else {
                // Nothing lies before the cursor, so the chain starts from its first record.
                k.cur = first(c);
                k.next = k.cur < 0 ? -1 : after(c, k.cur);
            }
            break;
        case 'P':
            // The mirror image of 'N', with prev and next exchanged and the last record as the
            // place to start from.
            if (k.cur >= 0) {
                k.next = k.cur;
                k.cur = k.prev;
                if (k.cur >= 0) k.prev = before(c, k.cur);
            } else if (k.next >= 0) {
                if (k.prev >= 0) k = {before(c, k.prev), k.prev, after(c, k.prev)};
            } else {
                k.cur = last(c);
                k.prev = k.cur < 0 ? -1 : before(c, k.cur);
            }
            break;
        }
        return copy(c, rec);
    }
    int nth(int n, int c, std::string* rec) {
        // A place out of range returns before the cursor is touched.
        if (n < 1 || n > static_cast<int>(chain[c].size())) return 0;
        const int id = chain[c][n - 1];
        at[c] = {before(c, id), id, after(c, id)};
        return copy(c, rec);
    }
    int current_id() const { return current < 0 ? -1 : at[current].cur; }
    int erase() {
        const int x = current_id();
        if (x < 0) return 0;
        for (int c = 0; c < keys; ++c) {
            // The three corrections come before the chain loses x, because before and after look x
            // up in it. A cursor on x drops into the gap, and one that had x as a neighbour takes
            // the record beyond it.
            if (at[c].cur == x) at[c].cur = -1;
            if (at[c].prev == x) at[c].prev = before(c, x);
            if (at[c].next == x) at[c].next = after(c, x);
            chain[c].erase(chain[c].begin() + pos(c, x));
        }
        data.erase(x);
        return -1;
    }
    int insert_at(int n, const std::string& rec, bool or_end) {
        const int count = static_cast<int>(chain[0].size());
        // The place that will really be used, from 1 to count + 1. With four records, 6 becomes 5
        // and -3 becomes 1; p then differs from n, which means refusal or, with or_end, an
        // insertion that returns 0.
        const int p = (n <= 1 || count == 0) ? 1 : std::min(n, count + 1);
        if (p != n && !or_end) return 0;
        const int id = next_id++;
        data[id] = rec;
        link(0, static_cast<size_t>(p - 1), id);
        current = 0;
        return p == n ? -1 : 0;
    }
    int move(char where) {
        const int x = at[0].cur;
        if (x < 0) return 0;
        chain[0].erase(chain[0].begin() + pos(0, x));
        // The size is taken after the record has left the chain, so it is the index just behind
        // the remaining ones.
        link(0, where == 'F' ? 0 : chain[0].size(), x);
        current = 0;
        return -1;
    }
};

struct scenario {
    // Offsets and lengths beyond the number of keys are left at zero and not read.
    char dup;
    int keys;
    int offsets[3];
    int lengths[3];
    bool key_changes;  // rewrites and edits may change key fields
};

// Built on the LinkedList fixture, so refused inserts and moves report to the captured list and
// TearDown frees the list.
class LinkedListModel : public LinkedList, public ::testing::WithParamInterface<scenario> {};

// Random writes, reads, rewrites that change keys, in-place edits,
// erasures, positional inserts and moves, on a small alphabet so that keys
// collide and chains fall out of order and back.
TEST_P(LinkedListModel, AnswersAsAWalkAlongTheChains) {
    const scenario s = GetParam();
    // Eight bytes that the keys draw on and four for the serial.
    constexpr int size = 12;
    model m;
    m.size = size;
    m.keys = s.keys;
    m.dup = s.dup;
    list = ll_list{};
    list.data_size = size;
    list.dup_mode = s.dup;
    list.key_count = s.keys;
    for (int c = 0; c < s.keys; ++c) {
        m.koff[c] = list.key_offset[c] = s.offsets[c];
        m.klen[c] = list.key_length[c] = s.lengths[c];
    }
    ASSERT_EQ(ll_create(&list), -1);
    const bool unkeyed = s.keys == 1 && s.lengths[0] == 0;

    // A fixed seed per shape: a failure repeats at the same step number. The engine's numbers are
    // fixed by the standard, and the plain remainder below avoids a distribution, whose results
    // differ between libraries.
    std::mt19937 rng(12345u + static_cast<unsigned>(s.keys * 7 + s.dup));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Blank and NUL are included so that keys end early or in trailing blanks, where the
    // comparison has its special cases.
    const char alphabet[] = {'A', 'B', 'C', ' ', '\0'};
    auto random_record = [&](int serial) {
        std::string r(size, '\0');
        for (int i = 0; i < 8; ++i) r[i] = alphabet[pick(5)];
        // The serial lies outside all the key fields of the shapes below and makes records with
        // equal keys distinguishable.
        std::memcpy(&r[8], &serial, 4);
        return r;
    };
    // The buffers are compared on success alone, since a read that finds nothing gives no record
    // to compare.
    auto same = [&](int a, int b, const std::string& ra, const std::string& rb, int step) {
        ASSERT_EQ(a, b) << "step " << step;
        if (a) {
            ASSERT_EQ(ra, rb) << "step " << step;
        }
    };

    int serial = 0, in_order = 0;
    for (int step = 0; step < 6000; ++step) {
        // Out of 100: 0 to 29 write, 30 to 69 read, 70 to 75 read by place, 76 to 83 rewrite, 84
        // to 89 edit in place, and the rest erase. An unkeyed list gives 30 to 39 to inserts by
        // place and 97 to 99 to moves.
        const int op = pick(100);
        const int c = pick(s.keys);
        std::string want(size, '\0'), mine(size, '\0'), theirs;
        if (op < 30 || (unkeyed && op < 40)) {
            const std::string r = random_record(++serial);
            if (unkeyed && op >= 30) {
                // Runs from -1 to count + 1, so places before the first are tried as well as the
                // regular append.
                const int n = pick(m.chain[0].size() + 3) - 1;
                const bool or_end = pick(2);
                const int a = or_end ? ll_insert_at_or_end(&list, n, r.data()) : ll_insert_at(&list, n, r.data());
                ASSERT_EQ(a, m.insert_at(n, r, or_end)) << "step " << step;
            } else {
                ASSERT_EQ(ll_write_quiet(&list, r.data()), m.write(r)) << "step " << step;
            }
        } else if (op < 70) {
            // Steps appear twice so that the cursor wanders away from the ends before the next
            // jump.
            const char modes[] = {'F', 'L', 'N', 'P', 'N', 'P', 'D'};
            char mode = modes[pick(7)];
            // A search on an order of writing would be a misuse and not a comparison of answers.
            if (mode == 'D' && m.klen[c] == 0) mode = 'N';
            char key[16] = {};
            // At most three characters, as the bound is drawn again each round and never exceeds
            // 3. The NUL is left out of the choice.
            for (int i = 0; i < pick(4); ++i) key[i] = alphabet[pick(4)];
            const int a = ll_read(&list, mode, c, key, mine.data());
            // The call may have written key text back into key, which doesn't matter: the model
            // looks at the wanted text for 'D' alone, and that mode leaves it as it was. strnlen
            // cuts it to the length of the key.
            same(a, m.read(mode, c, std::string_view(key, strnlen(key, m.klen[c])), &theirs), mine, theirs, step);
        } else if (op < 76) {
            const int n = pick(m.chain[0].size() + 2);
            const int a = ll_read_nth(&list, n, c, nullptr, mine.data());
            same(a, m.nth(n, c, &theirs), mine, theirs, step);
        } else if (op < 84) {
            std::string r = random_record(++serial);
            const int x = m.current_id();
            // Keeps the eight key bytes of the current record, so that just the serial changes.
            // Where keys may change, about one rewrite in four brings new ones.
            if (x >= 0 && (!s.key_changes || pick(4))) r.replace(0, 8, m.data[x], 0, 8);
            ASSERT_EQ(ll_rewrite(&list, r.data()), x < 0 ? 0 : -1) << "step " << step;
            // The bytes are replaced and the chains are not, because a rewritten record stays
            // where it stood.
            if (x >= 0) m.data[x] = r;
        } else if (op < 90) {
            char* d = ll_current_data(&list);
            const int x = m.current_id();
            ASSERT_EQ(d == nullptr, x < 0) << "step " << step;
            if (d && s.key_changes && pick(3) == 0) {
                const int i = pick(8);
                // The same byte changes on both sides, with no call to tell the list about it.
                d[i] = m.data[x][i] = alphabet[pick(5)];
            }
        } else if (op < 97 || !unkeyed) {
            ASSERT_EQ(ll_erase(&list), m.erase()) << "step " << step;
        } else {
            const char where = pick(2) ? 'F' : 'L';
            ASSERT_EQ(ll_move(&list, where), m.move(where)) << "step " << step;
        }
        // Checked after every step, so a drift shows where it begins and not at some later read.
        ASSERT_EQ(list.count, static_cast<int>(m.data.size())) << "step " << step;
        ASSERT_EQ(list.current_key, m.current) << "step " << step;
        bool ordered = true;
        // A step counts as in order when none of the chains is marked unsorted.
        for (int c = 0; c < s.keys; ++c) ordered = ordered && !list.unsorted_[c];
        in_order += ordered;
    }
    // Both ways of searching were taken: through the trees while in order,
    // by walking while out of order.
    if (!s.key_changes || unkeyed) {
        // An order of writing has no keys to break, so the unkeyed shape stays in order even
        // though its edits may change any of the first eight bytes.
        EXPECT_EQ(in_order, 6000);
    } else {
        EXPECT_GT(in_order, 0);
        EXPECT_LT(in_order, 6000);
    }
    for (int c = 0; c < s.keys; ++c) {
        std::string mine(size, '\0'), theirs;
        // One round more than there are records, so that both sides must also agree on the end.
        // Step -1 in a message points to this closing walk.
        for (size_t i = 0; i <= m.chain[c].size(); ++i) {
            const int a = ll_read(&list, i == 0 ? 'F' : 'N', c, nullptr, mine.data());
            same(a, m.read(i == 0 ? 'F' : 'N', c, "", &theirs), mine, theirs, -1);
        }
    }
    // Guards against a run that did little: writes and rewrites take 38 of 100 steps, about 2280
    // serials in 6000.
    EXPECT_GT(serial, 1000);
}

// The three-key layouts run with and without key changes, and place the zero-length key in the
// middle or at the end. In the second shape keys 0 and 2 share byte 2. The last two are a one-byte
// key with many duplicates and a list without keys.
INSTANTIATE_TEST_SUITE_P(Shapes, LinkedListModel,
                         ::testing::Values(scenario{'U', 3, {0, 8, 2}, {2, 0, 5}, true},
                                           scenario{'U', 3, {0, 8, 2}, {3, 0, 5}, false},
                                           scenario{'D', 3, {0, 3, 8}, {3, 4, 0}, true},
                                           scenario{'D', 3, {0, 3, 8}, {3, 4, 0}, false},
                                           scenario{'D', 1, {0}, {1}, true},
                                           scenario{'U', 1, {0}, {0}, true}));

}  // namespace
