// The table calls against a temporary company: opening and closing, keyed
// reads and positions, writes, filters.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/db_test_fixture.h"
#include "platform/db/dbi.h"

namespace {

// Checks the table calls against a small table that SetUp fills with the rows B, D, F and H before
// each test. Many tests read through at(), which returns the key 1 text of the row and leaves the
// status in st, so a check of st belongs right after the at() call it judges. A position lives in
// its handle, so the order of the reads in a test is part of what the test checks. Close callbacks
// run as plain functions outside the fixture and report through two variables of the file. The
// suite takes a parameter, and the macro at the end instantiates it for the back ends.
class Dbi : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this line the table calls below would run with no company set up.
        if (IsSkipped() || HasFatalFailure()) return;
        make_table("wt.t");
        // The gaps between the letters leave places for keys that miss between two rows (C, E, G),
        // before the first (A) and after the last (Z). Each row carries its own key as its data,
        // so a test can tell from the data which row it got.
        for (const char* k : {"B", "D", "F", "H"}) ASSERT_EQ(put("wt.t", k, "x", k), 0);
    }
    // Reads with the mode and returns the key 1 text of the row read ("" on
    // failure), leaving the status in st.
    std::string at(int h, int mode, const char* key, int keyno = 1) {
        // dbi_read writes the found key back on positional reads, so the caller's literal must go
        // in as a copy with room for the padded key.
        char k[32] = {};
        std::snprintf(k, sizeof k, "%s", key);
        char buf[40] = {};
        st = dbi_read(h, mode, k, keyno, 0, buf, 40);
        // Key 1 fills the first 10 bytes, and a full key has no NUL within them, hence the bounded
        // length.
        return st == 0 ? std::string(buf, strnlen(buf, 10)) : std::string();
    }
    // Each at() overwrites this; a direct dbi_read leaves it alone.
    int st = 0;
};

int seen_variable = 0;
// Notes the value before it sets the variable to -1, so a test can show both that the callback ran
// and which handle the variable still held at that time.
void reset_variable(int* v) {
    seen_variable = *v;
    *v = -1;
}
// Starts at -2, which is neither a handle nor the -1 of a closed variable, so a callback that did
// not run shows.
int closed_handle = -2;
int note_close(int h) {
    closed_handle = h;
    return 0;
}

TEST_P(Dbi, CopenVariableIsSetAndResetOnEveryKindOfClose) {
    int a = 99, b = 99;
    ASSERT_GE(copen("wt.t", 1, &a), 0);
    // copen gives the handle twice, in the caller's variable and in errcode.
    EXPECT_EQ(a, errcode);
    ASSERT_GE(copenr("wt.t", 0, &b), 0);
    EXPECT_NE(a, b);
    // A close by number resets only the variable tied to that handle, so b keeps its value. Handle
    // -1 then closes what is still open, and b goes to -1 as well.
    EXPECT_EQ(dbi_close(a, 0), 0);
    EXPECT_EQ(a, -1);
    EXPECT_GE(b, 0);
    EXPECT_EQ(dbi_close(-1, 0), 0);
    EXPECT_EQ(b, -1);
}

TEST_P(Dbi, CloseCallbacksRunOnceWithTheirArguments) {
    const int h = dbi_open("wt.t", 1, 0, 1);
    // slot starts out as the handle, so seen_variable equal to h shows that reset_variable got
    // this very address and ran before anything else changed slot.
    int slot = h;
    ASSERT_EQ(onclose(h, reset_variable, &slot, 1), 0);
    ASSERT_EQ(onclose_file(note_close, h, 1), 0);
    ASSERT_EQ(onclose_file(note_close, h, 1), 0);  // one registration per function
    dbi_close(-1, 0);
    EXPECT_EQ(seen_variable, h);
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(closed_handle, h);
    EXPECT_EQ(dbi_close(h, 0), DBI_ERROR);  // already closed
}

TEST_P(Dbi, AGuardClosesOnResetAndHoldsTheHandleItIsGiven) {
    int first = -1;
    int second = -1;
    {
        dbi_handle h;
        ASSERT_GE(copen("wt.t", 1, h.out()), 0);
        first = h.get();
        // A copy of the number, tied to the handle by a callback. It turns to -1 only if the first
        // handle is really closed, not merely forgotten by the guard.
        int watched = first;
        ASSERT_EQ(onclose(first, reset_variable, &watched, 1), 0);
        // The argument is evaluated before reset runs, so the second handle is opened while the
        // first is still open.
        h.reset(dbi_open("wt.t", 0, 0, 0));
        EXPECT_EQ(watched, -1);  // the first handle is closed at once
        second = h.get();
        ASSERT_GE(second, 0);
        EXPECT_EQ(at(second, DBI_EQUAL, "D"), "D");
        h.reset();
        EXPECT_FALSE(h.ok());
        EXPECT_EQ(dbi_close(second, 0), DBI_ERROR);  // closed by the reset
        // The guard takes a handle once more so that the end of the block has one to close. second
        // is declared outside the block to keep its number for the check after it.
        h.reset(dbi_open("wt.t", 0, 0, 0));
        second = h.get();
        ASSERT_GE(second, 0);
    }
    EXPECT_EQ(dbi_close(second, 0), DBI_ERROR);  // closed with the scope
}

TEST_P(Dbi, TheNameWithoutItsDotIsTheSameTable) {
    // Opens wt.t by the name "wtt": only the dot is missing, the letters of the extension stay.
    const int h = dbi_open("wtt", 0, 0, 0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(at(h, DBI_EQUAL, "D"), "D");
    EXPECT_STREQ(rmc("op/stock.m"), "op/stockm");
}

TEST_P(Dbi, MissingTableAndClosedHandleGiveErrors) {
    EXPECT_EQ(dbi_open("nosuch.t", 0, 0, 0), DBI_ERROR);
    // The reason must name the table asked for, not just say that something failed.
    EXPECT_NE(std::string(dbi_errmsg()).find("nosuch.t"), std::string::npos);
    char buf[40];
    // Neither 57 nor -3 is a handle this test has opened; the calls must answer with an error and
    // not touch buf.
    EXPECT_EQ(dbi_read(57, DBI_FIRST, nullptr, 1, 0, buf, 40), DBI_ERROR);
    EXPECT_EQ(dbi_write(-3, buf, 40, 0), DBI_ERROR);
}

TEST_P(Dbi, EqualReadFindsTheRowAndLeavesTheKey) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    char key[32] = "F";
    char buf[40] = {};
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40), 0);
    // The data text starts at byte 20 of the 40-byte row, after the key fields.
    EXPECT_STREQ(buf + 20, "F");
    EXPECT_STREQ(key, "F");  // equal read leaves the key as given
}

TEST_P(Dbi, MissedEqualReadPositionsWhereTheKeyWouldStand) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    struct step {
        const char* key;
        int mode;
        const char* want;
    } cases[] = {
        {"E", DBI_NEXT, "F"}, {"E", DBI_PREVIOUS, "D"}, {"", DBI_NEXT, "B"},
        {"A", DBI_PREVIOUS, ""}, {"Z", DBI_NEXT, ""}, {"Z", DBI_PREVIOUS, "H"},
    };
    // Each case misses first and then steps from the gap. After a miss on E, next gives F and
    // previous gives D; the empty key stands before B, so next gives B. The equal read places the
    // handle anew, so the cases can share one handle.
    for (const auto& c : cases) {
        EXPECT_EQ(at(h, DBI_EQUAL, c.key), "");
        EXPECT_EQ(st, MISSING) << c.key;
        EXPECT_EQ(at(h, c.mode, ""), c.want) << "after " << c.key;
        // An empty want marks a step off either end, previous from A or next from Z, which must
        // give ENDFILE and not MISSING.
        if (!*c.want) {
            EXPECT_EQ(st, ENDFILE);
        }
    }
}

TEST_P(Dbi, PartialKeyStartsAScanOfTheRowsThatBeginWithIt) {
    make_table("pk.t");
    // Written out of key order, so the order of the scan below can only come from the key.
    for (const char* k : {"AB1", "AB2", "AC1", "AA9"}) put("pk.t", k, "x");
    const int h = dbi_open("pk.t", 0, 0, 0);
    // An equal read compares the whole key, so "AB" misses although two keys begin with it, but it
    // leaves the position just before AB1. The scan does not end with the prefix: AC1 follows AB2,
    // and a caller who wants only the AB rows must compare the key itself.
    EXPECT_EQ(at(h, DBI_EQUAL, "AB"), "");
    EXPECT_EQ(st, MISSING);
    EXPECT_EQ(at(h, DBI_NEXT, ""), "AB1");
    EXPECT_EQ(at(h, DBI_NEXT, ""), "AB2");
    EXPECT_EQ(at(h, DBI_NEXT, ""), "AC1");
}

TEST_P(Dbi, PositionalReadsWriteTheFoundKeyBack) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    char key[32];
    std::strcpy(key, "zzz");
    // The "zzz" plays no part in a read of the first row and is overwritten. The key comes back
    // even though no row buffer is given. Its buffer needs the key length and a NUL, 11 bytes
    // here.
    ASSERT_EQ(dbi_read(h, DBI_FIRST, key, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(key), "B         ");  // the key length, blank-padded
    ASSERT_EQ(dbi_read(h, DBI_LAST, key, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(key), "H         ");
    ASSERT_EQ(dbi_read(h, DBI_PREVIOUS, key, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(key), "F         ");
    // The found key reads the row back.
    EXPECT_EQ(at(h, DBI_EQUAL, key), "F");
}

TEST_P(Dbi, EndsOfTheTable) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    EXPECT_EQ(at(h, DBI_NEXT, ""), "B");  // a new handle starts at the front
    EXPECT_EQ(at(h, DBI_LAST, ""), "H");
    EXPECT_EQ(at(h, DBI_NEXT, ""), "");
    EXPECT_EQ(st, ENDFILE);
    // A second step past the end stays there and does not wrap round to B.
    EXPECT_EQ(at(h, DBI_NEXT, ""), "");
    EXPECT_EQ(at(h, DBI_PREVIOUS, ""), "H");  // back from the end: the last row
    const int g = dbi_open("wt.t", 0, 0, 0);
    EXPECT_EQ(at(g, DBI_PREVIOUS, ""), "H");  // a new handle backwards: the last
}

TEST_P(Dbi, ReadWithoutBufferOnlyPositions) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    char key[32] = "D";
    // With a null buffer and length 0 the read still reports whether the key exists and still
    // moves the position, so the next row is F.
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(at(h, DBI_NEXT, ""), "F");
}

TEST_P(Dbi, AShortBufferGetsTheLeadingPartOnly) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    char key[32] = "D";
    char buf[40];
    // The fill shows which bytes the read touched: with a length of 5 it may write bytes 0 to 4,
    // and byte 5 must still be '#'.
    std::memset(buf, '#', sizeof buf);
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 5), 0);
    EXPECT_EQ(buf[0], 'D');
    EXPECT_EQ(buf[5], '#');
}

TEST_P(Dbi, FiveHandlesKeepFiveIndependentPositions) {
    int h[5];
    // Two of the handles stand on the same row D, and both must step to F. All five are placed
    // before any of them steps, so a position shared between handles would show.
    const char* starts[5] = {"B", "D", "F", "H", "D"};
    for (int i = 0; i < 5; ++i) {
        h[i] = dbi_open("wt.t", 0, 0, 0);
        ASSERT_EQ(at(h[i], DBI_EQUAL, starts[i]), starts[i]);
    }
    const char* next[5] = {"D", "F", "H", "", "F"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at(h[i], DBI_NEXT, ""), next[i]) << i;
}

TEST_P(Dbi, DuplicateWriteLeavesTheTableAsItWas) {
    // The refused row differs from the stored one in its second key and its data, so even a
    // partial overwrite would be seen in the data read below.
    EXPECT_EQ(put("wt.t", "D", "y", "other"), DUPLICATE);
    EXPECT_EQ(count("wt.t"), 4);
    const int h = dbi_open("wt.t", 0, 0, 0);
    char key[32] = "D";
    char buf[40];
    dbi_read(h, DBI_EQUAL, key, 1, 0, buf, 40);
    EXPECT_STREQ(buf + 20, "D");
}

TEST_P(Dbi, DuplicatesComeInTheOrderTheyWereWritten) {
    make_table("dup.t");
    // Key 1 would order the rows 0, 1, 2, 3, but they are written 3, 1, 2, 0. Reading 3, 1, 2
    // under K can therefore come only from the order of writing.
    put("dup.t", "3", "K");
    put("dup.t", "1", "K");
    put("dup.t", "2", "K");
    put("dup.t", "0", "J");
    const int h = dbi_open("dup.t", 0, 0, 0);
    std::vector<std::string> got;
    // The read goes by key 2, but at() still returns the key 1 text, which tells the duplicates
    // apart.
    EXPECT_EQ(at(h, DBI_EQUAL, "K", 2), "3");  // the first written of the key
    while (true) {
        const std::string k = at(h, DBI_NEXT, "", 2);
        if (k.empty()) break;
        got.push_back(k);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2"}));
    // The loop has run off the end, so previous starts again at the last row. It then takes the
    // duplicates in reverse, 2, 1, 3, before it reaches 0 under J.
    EXPECT_EQ(at(h, DBI_PREVIOUS, "", 2), "2");
    EXPECT_EQ(at(h, DBI_PREVIOUS, "", 2), "1");
    EXPECT_EQ(at(h, DBI_PREVIOUS, "", 2), "3");
    EXPECT_EQ(at(h, DBI_PREVIOUS, "", 2), "0");
}

TEST_P(Dbi, NulAndBlankPaddedTextsAreTheSameKey) {
    std::string r = row("", "x");
    std::memcpy(&r[0], "AB        ", 10);  // blank-padded in the row
    const int h = dbi_open("wt.t", 1, 0, 1);
    ASSERT_EQ(dbi_write(h, r.data(), 40, 0), 0);
    EXPECT_EQ(put("wt.t", "AB", "x"), DUPLICATE);  // NUL-padded: the same key
    // The key given to a read is matched in the same way: a NUL-ended "AB" finds the row stored
    // with blanks.
    char key[32] = "AB";
    EXPECT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
}

TEST_P(Dbi, ChangingTheKeyNumberContinuesFromTheCurrentRow) {
    make_table("kn.t");
    // On key 2 the rows stand as a (row 2), b (row 3), c (row 1). From row 3 the next on key 2 is
    // row 1, and from there key 1 has nothing before it. The position is thus the row itself, not
    // a place in one index.
    put("kn.t", "1", "c");
    put("kn.t", "2", "a");
    put("kn.t", "3", "b");
    const int h = dbi_open("kn.t", 0, 0, 0);
    EXPECT_EQ(at(h, DBI_EQUAL, "3"), "3");
    EXPECT_EQ(at(h, DBI_NEXT, "", 2), "1");  // after b comes c
    EXPECT_EQ(at(h, DBI_PREVIOUS, "", 1), "");  // 1 is first on key 1
}

TEST_P(Dbi, RewriteAndEraseTheCurrentRow) {
    const int h = dbi_open("wt.t", 1, 0, 1);
    std::string r = row("D", "x", "new");
    EXPECT_EQ(dbi_rewrt(h, r.data(), 40, 1), DBI_ERROR);  // no current row yet
    ASSERT_EQ(at(h, DBI_EQUAL, "D"), "D");
    r = row("E", "x", "moved");
    // The rewrite replaces the row made current by the last read and may change its key: D is gone
    // afterwards and E has taken its place.
    ASSERT_EQ(dbi_rewrt(h, r.data(), 40, 1), 0);
    EXPECT_EQ(at(h, DBI_EQUAL, "D"), "");
    EXPECT_EQ(at(h, DBI_EQUAL, "E"), "E");
    r = row("B", "x");
    // The refusal leaves E as the current row. The erase that follows takes it, and B, F and H
    // remain, the three rows counted at the end.
    EXPECT_EQ(dbi_rewrt(h, r.data(), 40, 1), DUPLICATE);  // B is taken
    ASSERT_EQ(dbi_erase(h, 1), 0);
    EXPECT_EQ(dbi_erase(h, 1), DBI_ERROR);  // no current row after an erase
    EXPECT_EQ(at(h, DBI_NEXT, ""), "F");  // goes on after the erased place
    EXPECT_EQ(count("wt.t"), 3);
}

// A rewrite that keeps some keys and changes others: the row is found by
// each key it has now, and by none it had.
TEST_P(Dbi, ARewriteIsFoundByTheKeysItChangedAndKept) {
    const struct {
        const char* what;
        const char* key1;
        const char* key2;
    } cases[] = {
        {"the data alone", "D", "x"},
        {"the second key", "D", "y"},
        {"the first key", "E", "x"},
        {"both keys", "E", "y"},
    };
    // Each case makes the table anew and drops it at the end, so no key of an earlier case can
    // satisfy a read.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make_table("rk.t");
        ASSERT_EQ(put("rk.t", "D", "x", "old"), 0);
        const int h = dbi_open("rk.t", 1, 0, 1);
        ASSERT_EQ(at(h, DBI_EQUAL, "D"), "D");
        std::string r = row(c.key1, c.key2, "new");
        ASSERT_EQ(dbi_rewrt(h, r.data(), 40, 1), 0);
        for (int pass = 0; pass < 2; ++pass) {
            // Read again by each key, the second time after a rewrite of the
            // data alone that keeps the new keys.
            char buf[40] = {};
            char k[32] = {};
            std::snprintf(k, sizeof k, "%s", c.key1);
            ASSERT_EQ(dbi_read(h, DBI_EQUAL, k, 1, 0, buf, 40), 0);
            // The first pass sees the rewrite made above; the second sees the one made at the end
            // of the first pass.
            EXPECT_STREQ(buf + 20, pass == 0 ? "new" : "again");
            std::snprintf(k, sizeof k, "%s", c.key2);
            EXPECT_EQ(dbi_read(h, DBI_EQUAL, k, 2, 0, buf, 40), 0) << "by its second key";
            // The old keys are checked only where the case changed them, since otherwise D or x
            // still rightly finds the row.
            if (std::strcmp(c.key1, "D") != 0) { EXPECT_EQ(at(h, DBI_EQUAL, "D"), ""); }
            if (std::strcmp(c.key2, "x") != 0) {
                std::snprintf(k, sizeof k, "%s", "x");
                EXPECT_NE(dbi_read(h, DBI_EQUAL, k, 2, 0, buf, 40), 0) << "by the second key it had";
            }
            // The reads by the old keys may have missed and left no current row, so the handle is
            // placed again before the rewrite.
            ASSERT_EQ(at(h, DBI_EQUAL, c.key1), c.key1);
            r = row(c.key1, c.key2, "again");
            ASSERT_EQ(dbi_rewrt(h, r.data(), 40, 1), 0);
        }
        dbi_close(h, 0);
        EXPECT_EQ(count("rk.t"), 1);
        ASSERT_EQ(dbi_drop("rk.t", 0, 0), 0);
    }
}

// Inside a transaction a process reads back what it wrote itself, by every
// key: the data it rewrote, a key it gave or took away, the first row of a
// key many rows share, a row it added where it had found none, a row it
// erased; and once the transaction is taken back, the rows as they were.
TEST_P(Dbi, ATransactionReadsBackEachRowItChangedByEveryKey) {
    make_table("own.t");
    ASSERT_EQ(put("own.t", "A", "x", "a0"), 0);
    ASSERT_EQ(put("own.t", "B", "y", "b0"), 0);
    const int h = dbi_open("own.t", 1, 0, 1);
    // The data of the row of key k, "-" when there is none.
    const auto data = [&](int k, const char* key) {
        char kb[32] = {};
        std::snprintf(kb, sizeof kb, "%s", key);
        char buf[40] = {};
        const int st = dbi_read(h, DBI_EQUAL, kb, k, 0, buf, 40);
        // This st hides the fixture's. A status other than 0 or MISSING comes back as text, so the
        // failed comparison shows the number.
        return st == 0 ? std::string(buf + 20) : st == MISSING ? std::string("-") : "status " + std::to_string(st);
    };
    const auto rewrite = [&](const char* k1, const char* k2, const char* d) {
        char kb[32] = {};
        std::snprintf(kb, sizeof kb, "%s", k1);
        char buf[40] = {};
        // A rewrite works on the current row, so the row is first read by its old key 1. A false
        // here fails the step and prints dbi_errmsg.
        if (dbi_read(h, DBI_EQUAL, kb, 1, 1, buf, 40) != 0) return false;
        const std::string r = row(k1, k2, d);
        return dbi_rewrt(h, r.data(), 40, 1) == 0;
    };
    const auto erase = [&](const char* k1) {
        char kb[32] = {};
        std::snprintf(kb, sizeof kb, "%s", k1);
        char buf[40] = {};
        return dbi_read(h, DBI_EQUAL, kb, 1, 1, buf, 40) == 0 && dbi_erase(h, 1) == 0;
    };
    const auto insert = [&](const char* k1, const char* k2, const char* d) {
        const std::string r = row(k1, k2, d);
        return dbi_write(h, r.data(), 40, 0) == 0;
    };
    struct read_case {
        int key;
        const char* value;
        const char* data;
    };
    // The steps build on one another: each change works on what the steps before it left, so they
    // can't be reordered or run alone.
    struct step {
        const char* what;
        std::function<bool()> change;
        std::vector<read_case> reads;
    };
    const std::vector<read_case> before = {{1, "A", "a0"}, {1, "B", "b0"}, {1, "C", "-"},
                                           {2, "x", "a0"}, {2, "y", "b0"}, {2, "w", "-"}, {2, "z", "-"}};
    // Follow key w. Row A takes it (a2), then B takes it too, and the read still gives A's a2 as
    // the first of the key. When A moves on to v, w gives b1; once B is erased, w finds nothing
    // until B is added again as b2.
    const step steps[] = {
        {"read before any change", [] { return true; }, before},
        {"the data rewritten", [&] { return rewrite("A", "x", "a1"); }, {{1, "A", "a1"}, {2, "x", "a1"}}},
        {"a shared key given", [&] { return rewrite("A", "w", "a2"); }, {{1, "A", "a2"}, {2, "x", "-"}, {2, "w", "a2"}}},
        {"the same key given to a later row", [&] { return rewrite("B", "w", "b1"); },
         {{1, "B", "b1"}, {2, "y", "-"}, {2, "w", "a2"}}},
        {"the first row's key taken away", [&] { return rewrite("A", "v", "a3"); }, {{2, "w", "b1"}, {2, "v", "a3"}}},
        {"a row added where none was", [&] { return insert("C", "z", "c0"); }, {{1, "C", "c0"}, {2, "z", "c0"}}},
        {"a row erased", [&] { return erase("B"); }, {{1, "B", "-"}, {2, "w", "-"}, {1, "C", "c0"}}},
        {"a row added again under an erased key", [&] { return insert("B", "w", "b2"); },
         {{1, "B", "b2"}, {2, "w", "b2"}}},
    };
    // The second round repeats the steps on the same handle after the abort, so anything kept from
    // the first round would give a wrong row.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(dbi_beginx(), 0);
        for (const step& s : steps) {
            SCOPED_TRACE(std::string(s.what) + (round ? " (again)" : ""));
            ASSERT_TRUE(s.change()) << dbi_errmsg();
            for (int pass = 0; pass < 2; ++pass)  // the second read is served as the first
                for (const read_case& r : s.reads) EXPECT_EQ(data(r.key, r.value), r.data) << r.key << " " << r.value;
        }
        ASSERT_EQ(dbi_abortx(), 0);
        SCOPED_TRACE("taken back");
        // Besides the old data this covers C, w and z, which existed only within the transaction
        // and must be missing again.
        for (const read_case& r : before) EXPECT_EQ(data(r.key, r.value), r.data) << r.key << " " << r.value;
    }
    dbi_close(h, 0);
}

TEST_P(Dbi, AScanSeesTheRowsItsOwnProcessWroteAtOnce) {
    const int h = dbi_open("wt.t", 0, 0, 0);
    EXPECT_EQ(at(h, DBI_FIRST, ""), "B");
    ASSERT_EQ(put("wt.t", "C", "x"), 0);  // through another handle
    EXPECT_EQ(at(h, DBI_NEXT, ""), "C");
    // h stands on C while another handle erases D. Its next read must pass over the erased row to
    // F, and the read back from there must give C.
    const int w = dbi_open("wt.t", 1, 0, 1);
    ASSERT_EQ(at(w, DBI_EQUAL, "D"), "D");
    ASSERT_EQ(dbi_erase(w, 1), 0);
    EXPECT_EQ(at(h, DBI_NEXT, ""), "F");
    EXPECT_EQ(at(h, DBI_PREVIOUS, ""), "C");
}

// A walk that places itself on the row it read last and goes on from there
// sees what its process wrote to the table meanwhile, and not what it took
// back, however much it wrote to other tables between.
TEST_P(Dbi, AWalkPlacedOnItsOwnRowSeesItsProcessesWritesToTheTable) {
    make_table("wt.u");
    const int h = dbi_open("wt.t", 0, 0, 0);
    // Places the handle by an equal read before each step, so every step starts from a fresh
    // position rather than one carried over.
    const auto next_after = [&](const char* key) {
        EXPECT_EQ(at(h, DBI_EQUAL, key), key);
        return at(h, DBI_NEXT, "");
    };
    EXPECT_EQ(at(h, DBI_FIRST, ""), "B");
    ASSERT_EQ(put("wt.u", "A", "x"), 0);
    EXPECT_EQ(next_after("B"), "D");
    ASSERT_EQ(put("wt.t", "E", "x"), 0);
    ASSERT_EQ(put("wt.u", "B", "x"), 0);
    EXPECT_EQ(next_after("D"), "E");
    const int w = dbi_open("wt.t", 1, 0, 1);
    ASSERT_EQ(at(w, DBI_EQUAL, "F"), "F");
    ASSERT_EQ(dbi_erase(w, 1), 0);
    EXPECT_EQ(next_after("E"), "H");
    ASSERT_EQ(dbi_beginx(), 0);
    // G is seen inside the transaction. After the abort the same step from E must give H again,
    // although a write to wt.u came between.
    ASSERT_EQ(put("wt.t", "G", "x"), 0);
    EXPECT_EQ(next_after("E"), "G");
    ASSERT_EQ(put("wt.u", "C", "x"), 0);
    EXPECT_EQ(dbi_abortx(), 0);
    EXPECT_EQ(next_after("E"), "H");
    EXPECT_EQ(at(h, DBI_NEXT, ""), "");
    EXPECT_EQ(st, ENDFILE);
    dbi_close(w, 0);
    dbi_close(h, 0);
}

TEST_P(Dbi, BadArgumentsGiveErrorsAndWriteNothing) {
    const int h = dbi_open("wt.t", 1, 0, 1);
    char key[32] = "B";
    char buf[40] = {};
    // Modes 0 and 6 lie outside the valid ones, 3 and -1 name no key of the table, and the last
    // case has a negative length.
    struct bad {
        int mode, keyno, length;
    } reads[] = {{0, 1, 40}, {6, 1, 40}, {DBI_FIRST, 3, 40}, {DBI_FIRST, -1, 40}, {DBI_FIRST, 1, -1}};
    for (const auto& b : reads)
        EXPECT_EQ(dbi_read(h, b.mode, key, b.keyno, 0, buf, b.length), DBI_ERROR) << b.mode << " " << b.keyno;
    const std::string r = row("Q", "x");
    // A write takes the exact row length only, 40 here, unlike a read, which accepts a shorter
    // buffer.
    EXPECT_EQ(dbi_write(h, r.data(), 39, 0), DBI_ERROR);
    EXPECT_EQ(dbi_write(h, r.data(), 41, 0), DBI_ERROR);
    EXPECT_EQ(count("wt.t"), 4);
    const int ro = dbi_open("wt.t", 0, 0, 0);
    EXPECT_EQ(dbi_write(ro, r.data(), 40, 0), DBI_ERROR);
    EXPECT_EQ(dbi_read(h, DBI_FIRST, key, 0, 0, buf, 40), 0);  // key number 0 is key 1
}

TEST_P(Dbi, FiltersPassOverRowsOfADescribedTable) {
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    ASSERT_EQ(dbi_deffltr(h, "key_value", DBI_EQ, "YES"), 0);
    char key[32] = "";
    sysdir_rec row{};
    int n = 0;
    // The filter works inside the read: rows that do not match are passed over without a status of
    // their own, so the loop sees only matches.
    while (dbi_read(h, DBI_NEXT, key, 1, 0, &row, sizeof row) == 0) {
        ++n;
        EXPECT_STREQ(row.value, "YES") << key;
    }
    // Keeps the test from passing on a loop that found nothing.
    EXPECT_GT(n, 3);
    ASSERT_EQ(dbi_clrfltr(h), 0);
    ASSERT_EQ(db_filter_range(h, "key_name", "OPL", "OPLZ"), 0);
    std::strcpy(key, "");
    EXPECT_EQ(dbi_read(h, DBI_FIRST, key, 1, 0, nullptr, 0), 0);
    EXPECT_EQ(std::string(key).substr(0, 9), "OPLASTORD");
    dbi_clrfltr(h);
    // A blank low end and a high end of HighChar characters leave the range open on both sides, so
    // the first read finds a row.
    const std::string high(4, HighChar());
    ASSERT_EQ(db_filter_range(h, "key_name", " ", high.c_str()), 0);  // no bounds
    EXPECT_EQ(dbi_read(h, DBI_FIRST, key, 1, 0, nullptr, 0), 0);
    // A column the table does not have and an operator that is not known are refused when the
    // filter is set, not at the next read.
    EXPECT_EQ(dbi_deffltr(h, "no_column", DBI_EQ, "x"), DBI_ERROR);
    EXPECT_EQ(dbi_deffltr(h, "key_name", 3, "x"), DBI_ERROR);
}

TEST_P(Dbi, SqlCallsAnswerAsTheNativeStore) {
    if (on_pg()) GTEST_SKIP() << "the SQL back end answers them itself (sql_calls_test.cpp)";
    const int h = dbi_open("wt.t", 0, 0, 0);
    EXPECT_EQ(Ansisql(), 0);
    EXPECT_EQ(DBIsTablefd(h), 0);
    EXPECT_EQ(DBFilter(h, "1=1"), DBI_ERROR);
    EXPECT_EQ(dbi_scroll(h, 1), 0);
    char out[16];
    EXPECT_EQ(DBStringToSQL(out, sizeof out, "O'Neil", -1), 0);
    EXPECT_STREQ(out, "O''Neil");
    // The length counts characters of the source, not of the result: 2 takes O and the quote,
    // which becomes three characters.
    EXPECT_EQ(DBStringToSQL(out, sizeof out, "O'Neil", 2), 0);
    EXPECT_STREQ(out, "O''");
    // Four characters and the NUL need 5 bytes. With 4 the call fails and leaves an empty text
    // rather than a cut one.
    EXPECT_EQ(DBStringToSQL(out, 4, "abcd", -1), DBI_ERROR);
    EXPECT_STREQ(out, "");
}

// Tests written with TEST_P run only once their suite is instantiated; without this line none of
// the above would run.
DB_ON_BOTH_BACKENDS(Dbi);

}  // namespace
