/*
 * Checks the stock queue from the bottom up: where columns and keys lie in the records, how a
 * layer gets its dates and key, how sequences are encoded and stepped, and which sequence is given
 * next. Most database cases empty stque.m, put in a few layers and then ask the queue functions or
 * read the rows back. Some state outlives a case: the remembered kind of queue, the project list,
 * the lifo_fifo setting and the encoder's repeat counter. New cases must therefore set or reset
 * the first three and use stock keys of their own where the counter matters.
 */
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_queue/stock_queue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/layout_check.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/db/dictionary.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;
using layout_test::column;

TempCompanyEnvironment* const company = temp_company();

constexpr int QUEUE_FILE = 65;
constexpr int QUEUE_X = 184;

// ---------------------------------------------------------------- layouts

TEST(StockQueueLayouts, ColumnsLieWhereTheRecordsHaveThem) {
    // Each entry is name, offset and length. stock_key fills its 22 bytes without a terminator and
    // sequence follows at once, so the two read as one 28-character key. Gaps are alignment:
    // sequence ends at 29, product starts at 30. The eight-byte quantity sits at 180, which is no
    // multiple of eight, so natural alignment would move it and the columns after it.
    layout_test::expect_columns(
        "stque.m", {{"stock_key", 0, 22},        {"sequence", 22, 7},          {"product", 30, 20},
                    {"serial_number", 50, 21},   {"batch_number", 72, 11},     {"receipt_date", 84, 9},
                    {"bin", 94, 11},             {"lot_number", 106, 11},      {"expiry_date", 118, 9},
                    {"passed", 128, 2},          {"inspector", 130, 5},        {"inspection_date", 136, 9},
                    {"source_reference", 146, 11}, {"certificate", 158, 21},   {"quantity", 180, 8},
                    {"free_quantity", 188, 8},   {"unit_cost", 196, 8},        {"unit_cost_2", 204, 8},
                    {"unit_cost_3", 212, 8},     {"unit_cost_4", 220, 8},      {"quantity_3", 228, 8},
                    {"quantity_4", 236, 8},      {"quantity_5", 244, 8},       {"quantity_6", 252, 8},
                    {"reference", 260, 11},      {"reference_line", 272, 5},   {"expiry_key", 278, 29},
                    {"sellby_key", 308, 29},     {"bestbefore_key", 338, 29},  {"sellby_date", 368, 9},
                    {"bestbefore_date", 378, 9}});
    layout_test::expect_columns("stquea.m", {{"base_key", 0, 30},
                                             {"lotno", 30, 10},
                                             {"pallet_number", 40, 21},
                                             {"status_code", 61, 11},
                                             {"stock_held_flag", 72, 2},
                                             {"held_reason_code", 74, 11}});
    layout_test::expect_columns("stquet.m", {{"base_key", 0, 30}, {"txntime", 30, 11}});
    layout_test::expect_columns("stquepr.m", {{"queue_key", 0, 29},
                                              {"project", 30, 22},
                                              {"expense_code", 52, 22},
                                              {"reference_3", 74, 22},
                                              {"reference_4", 96, 22},
                                              {"reference_5", 118, 22}});
    const db_description* d = table_defs_by_file(table_defs_home(), "stque.m");
    ASSERT_EQ(d->keys.size(), 8u);
    // The eighth is the serial number of every product, for the serial browse.
    const std::pair<int, int> keys[] = {{0, 28},  {30, 40}, {278, 28}, {308, 28},
                                        {338, 28}, {0, 36},  {0, 58},   {50, 20}};
    // dbi_read numbers keys from 1 while this vector starts at 0, hence i + 1 in the message. Only
    // the first part's position and the whole length are compared, which still tells keys 1, 6 and
    // 7 apart: they start at 0 but run to 28, 36 and 58.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(d->keys[i].parts.front().position, keys[i].first) << "key " << i + 1;
        EXPECT_EQ(d->keys[i].length, keys[i].second) << "key " << i + 1;
    }
    // The first key must refuse duplicates: fifo_queue_write learns from the DUPLICATE answer that
    // a sequence is taken and then tries another.
    EXPECT_FALSE(d->keys[0].duplicates);
}

TEST(StockQueueLayouts, HistoryAndMemoColumns) {
    layout_test::expect_columns(
        "stkhst.m", {{"stock_key", 0, 22},     {"history_day", 22, 6},    {"running_number", 28, 7},
                     {"reference", 36, 11},    {"reserved_48", 48, 11},   {"history_date", 60, 9},
                     {"movement_code", 70, 5}, {"description", 76, 61},   {"bin_issued", 138, 11},
                     {"bin_received", 150, 11}, {"batch_number", 162, 11}, {"lot_number", 174, 11},
                     {"expiry_date", 186, 9},  {"reserved_196", 196, 4},  {"serial_number", 200, 21},
                     {"user_name", 222, 9},    {"quantity", 232, 8},      {"unit_cost", 240, 8},
                     {"labour_cost", 248, 8},  {"overhead_cost", 256, 8}, {"subcontract_cost", 264, 8},
                     {"reserved_value", 272, 8}, {"reserved_280", 280, 2}, {"reserved_282", 282, 47}});
    const std::vector<column> memo = {{"layer_key", 0, 28},        {"memo_number", 28, 7},
                                      {"account", 36, 11},         {"document_number", 48, 15},
                                      {"second_reference", 64, 11}, {"lot_number", 76, 11},
                                      {"movement_date", 88, 9},    {"batch_narrative", 98, 9},
                                      {"serial_number", 108, 21},  {"reserved_130", 130, 4},
                                      {"quantity", 134, 8},        {"reserved_142", 142, 49},
                                      {"full_reference", 192, 12}};
    layout_test::expect_columns("stmem.m", memo);
    // Sales and works memos carry the mark and are found by order line.
    std::vector<column> order_memo = memo;
    // The 49 reserved bytes at 142 are split into a mark of 1 and a rest of 48, so full_reference
    // stays at 192 and the other columns need no change.
    order_memo[11] = {"mark", 142, 1};
    order_memo.insert(order_memo.begin() + 12, {"reserved_143", 143, 48});
    for (const char* file : {"opmem.m", "bmmem.m"}) {
        layout_test::expect_columns(file, order_memo);
        const db_description* d = table_defs_by_file(table_defs_home(), file);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->keys.size(), 2u) << file;
        EXPECT_EQ(d->keys[1].parts.front().position, 48) << file;
        EXPECT_EQ(d->keys[1].length, 14) << file;
        EXPECT_TRUE(d->keys[1].duplicates) << file;
    }
}

TEST(StockQueueLayouts, RowsComeBackByteForByte) {
    // The attribute and receipt-time tables installed, the customs table not.
    set_projects({"DA0545", "DA0526"});
    struct trip {
        int file;
        int x_size;
    };
    const trip trips[] = {{QUEUE_FILE, QUEUE_X}, {843, 0}, {319, 0}, {63, 0}, {46, 0}, {512, 0}};
    for (const trip& t : trips) {
        SCOPED_TRACE(t.file);
        EXPECT_EQ(in_process([&] { layout_test::round_trip(t.file, t.x_size); }).status, 0);
    }
    set_projects({});
}

TEST(StockQueueLayouts, UninstalledExtensionsReadAsZerosAndGetNoRow) {
    clear_table("st/stque.m");
    clear_table("st/stquea.m");
    clear_table("st/stquet.m");
    set_projects({});
    EXPECT_EQ(in_process([] { layout_test::round_trip(QUEUE_FILE, QUEUE_X, 7); }).status, 0);
}

// ---------------------------------------------------------------- layer dates

TEST(StockQueueLayers, BlankDatesTakeTheExpiryDate) {
    const long expiry_day = datchk("31/12/26");
    char dated[40];
    std::snprintf(dated, sizeof dated, "01AB                  %06ld", expiry_day);
    struct dates_case {
        const char* expiry;
        const char* sellby;
        const char* kept_key;  // a sell-by key the caller built already
        const char* sellby_after;
        std::string expiry_key;
        std::string sellby_key;
        std::string bestbefore_key;
    };
    // In turn: a blank sell-by date takes the expiry date; with no dates at all the keys get day
    // 000000; a sell-by date and a key already present both stay, so 01ABKEPT is not rebuilt from
    // 15/12/26 while best-before still falls back to the expiry date.
    const dates_case cases[] = {
        {"31/12/26", "", "", "31/12/26", dated, dated, dated},
        {"", "", "", "", "01AB                  000000", "01AB                  000000",
         "01AB                  000000"},
        {"31/12/26", "15/12/26", "01ABKEPT", "15/12/26", dated, "01ABKEPT", dated},
    };
    clear_table("st/stque.m");
    int n = 0;
    for (const dates_case& c : cases) {
        SCOPED_TRACE(c.expiry);
        stque_row row{};
        field_pad(row.stock_key, sizeof row.stock_key, "01AB");
        char sequence[8];
        // Each case needs its own sequence, since the table is emptied only once and the first key
        // is unique.
        std::snprintf(sequence, sizeof sequence, "%06d", ++n);
        field_set(row.sequence, sequence);
        field_set(row.expiry_date, c.expiry);
        field_set(row.sellby_date, c.sellby);
        field_set(row.sellby_key, c.kept_key);
        stque_layer_dates(row);
        put_row("st/stque.m", row);
        stque_row back{};
        const int h = dbi_open("st/stque.m", 0, 0, 0);
        char key[STQUE_KEY_SIZE];
        stque_key(key, "01AB", sequence);
        ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, &back, sizeof back), 0);
        dbi_close(h, 0);
        EXPECT_EQ(field_text(back.sellby_date), c.sellby_after);
        EXPECT_EQ(field_text(back.bestbefore_date), c.expiry);
        EXPECT_EQ(field_text(back.expiry_key), c.expiry_key);
        EXPECT_EQ(field_text(back.sellby_key), c.sellby_key);
        EXPECT_EQ(field_text(back.bestbefore_key), c.bestbefore_key);
    }
}

TEST(StockQueueLayers, KeysArePaddedAndCut) {
    char key[STQUE_KEY_SIZE];
    stque_key(key, "01AB", "000004");
    EXPECT_STREQ(key, "01AB                  000004");
    // The stock key is cut after 22 characters (01 and A to T), the sequence after 6; without the
    // cut the text would overrun the 29 bytes of key.
    stque_key(key, "01ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0000041234");
    EXPECT_STREQ(key, "01ABCDEFGHIJKLMNOPQRST000004");
}

// ---------------------------------------------------------------- encoding

TEST(StockQueueSequences, EncodedMoments) {
    char out[STQUE_SEQ_SIZE];
    EXPECT_EQ(fifo_seq_encode(out, "01A", 0, 1), 0);
    EXPECT_STREQ(out, "!!!!!!");
    EXPECT_EQ(fifo_seq_encode(out, "01A", 0, 1), 0);
    EXPECT_STREQ(out, "!!!!!\"");  // the second in that second
    // Calls 1 and 2 were made above, so call 93 is repeat 92: '!' is character 33, and 33 + 92 =
    // 125 is '}'. FIFO encoding stops one short of '~', which stepping can still reach.
    for (int call = 3; call <= 93; ++call) ASSERT_EQ(fifo_seq_encode(out, "01A", 0, 1), 0) << call;
    EXPECT_STREQ(out, "!!!!!}");
    EXPECT_EQ(fifo_seq_encode(out, "01A", 0, 1), -1);  // the 94th
    EXPECT_STREQ(out, "!!!!!}");
    EXPECT_EQ(fifo_seq_encode(out, "01B", 0, 1), 0);  // another key starts again
    EXPECT_STREQ(out, "!!!!!!");
    EXPECT_EQ(fifo_seq_encode(out, "01B", 1, 1), 0);  // another second too
    EXPECT_STREQ(out, "!!!!\"!");

    // 93 to the fifth is 6956883693. One less is the digit 92 five times, the last moment that
    // fits; the value itself needs a sixth digit.
    const double five_digits = std::pow(93.0, 5);
    EXPECT_EQ(fifo_seq_encode(out, "01C", five_digits - 1, 1), 0);
    EXPECT_STREQ(out, "}}}}}!");
    EXPECT_EQ(fifo_seq_encode(out, "01C", five_digits, 1), -2);
    // LIFO mirrors this: digit 0 is '~' and the repeat counts down, so the second call ends in
    // '}'.
    EXPECT_EQ(fifo_seq_encode(out, "01D", 0, 0), 0);
    EXPECT_STREQ(out, "~~~~~~");
    EXPECT_EQ(fifo_seq_encode(out, "01D", 0, 0), 0);
    EXPECT_STREQ(out, "~~~~~}");
}

TEST(StockQueueSequences, LaterMomentsSortLaterUnderFifoAndFirstUnderLifo) {
    // Chosen around the carries: 92 encodes as !!!!}! and 93 as !!!"!!, and 8649 is 93 squared,
    // where a third digit begins. 4000000000 does not fit a signed 32-bit integer.
    const double moments[] = {5, 92, 93, 94, 8649, 123456789, 4000000000.0};
    std::string fifo_before, lifo_before;
    int key = 0;
    for (double m : moments) {
        char fifo[STQUE_SEQ_SIZE], lifo[STQUE_SEQ_SIZE];
        // A key of its own for each moment and order keeps the repeat character at its start, so
        // only the moment decides the comparison.
        const std::string k = "K" + std::to_string(++key);
        ASSERT_EQ(fifo_seq_encode(fifo, k.c_str(), m, 1), 0);
        ASSERT_EQ(fifo_seq_encode(lifo, (k + "L").c_str(), m, 0), 0);
        if (!fifo_before.empty()) {
            EXPECT_LT(fifo_before, fifo) << m;
            EXPECT_GT(lifo_before, lifo) << m;
        }
        fifo_before = fifo;
        lifo_before = lifo;
    }
}

TEST(StockQueueSequences, Steps) {
    struct step_case {
        const char* from;
        int fifo;
        int result;
        const char* to;
    };
    // Stepping runs through 94 characters, '!' to '~', one more than encoding uses. When the carry
    // or borrow leaves the first character the result is -2 but the text has already wrapped, so a
    // caller has to look at the result and not at the sequence.
    const step_case cases[] = {
        {"!!!!!!", 1, 0, "!!!!!\""},
        {"!!!!!~", 1, 0, "!!!!\"!"},  // carry
        {"!!!!~~", 1, 0, "!!!\"!!"},
        {"~~~~~~", 1, -2, "!!!!!!"},
        {"~~~~~~", 0, 0, "~~~~~}"},
        {"~~~~~!", 0, 0, "~~~~}~"},  // borrow
        {"!!!!!!", 0, -2, "~~~~~~"},
    };
    for (const step_case& c : cases) {
        char s[STQUE_SEQ_SIZE];
        std::snprintf(s, sizeof s, "%s", c.from);
        EXPECT_EQ(fifo_seq_step(s, c.fifo), c.result) << c.from;
        EXPECT_STREQ(s, c.to) << c.from;
    }
}

// ---------------------------------------------------------------- next sequence

void put_layer(const char* stock_key, const char* sequence) {
    stque_row row{};
    field_pad(row.stock_key, sizeof row.stock_key, stock_key);
    field_set(row.sequence, sequence);
    put_row("st/stque.m", row);
}

// Gives each case an emptied stque.m on an open handle. The kind of queue is forgotten before and
// after, or a numeric case would decide the answer for a date-based one that follows in the same
// process.
class QueueSequences : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("st/stque.m");
        fifo_seqdate_reset();
        std::strcpy(st_settings().st_dir, "st");
        handle = dbi_open("st/stque.m", 0, 0, 0);
        ASSERT_GE(handle, 0);
    }
    void TearDown() override {
        dbi_close(handle, 0);
        fifo_seqdate_reset();
        set_projects({});
    }
    std::string next(char order, const char* stock_key) {
        st_settings().lifo_fifo = order;
        // Copied into a string at once, since the returned text is held only until the next call.
        const char* s = fifo_seqdate_next(handle, stock_key, nullptr, nullptr);
        return s ? s : "(none)";
    }
    int handle = -1;
};

TEST_F(QueueSequences, NumericNextSequence) {
    put_layer("01AA", "000009");  // the neighbours are not counted
    put_layer("01AB", "000004");
    put_layer("01AB", "000007");
    put_layer("01AC", "000001");
    EXPECT_EQ(fifo_seqdate_mode(), 0);
    // FIFO takes the highest sequence of this stock key plus one, 7 + 1; LIFO takes the lowest
    // minus one, 4 - 1. Counting the neighbour 01AA would give 10 instead.
    EXPECT_EQ(next('F', "01AB"), "000008");
    EXPECT_EQ(next('L', "01AB"), "000003");
    EXPECT_EQ(next('F', "01AX"), "000000");
    EXPECT_EQ(next('L', "01AX"), "999999");
    EXPECT_EQ(next('L', "01A"), "999999");  // a product whose code the others extend
    // The top number is now taken, and FIFO does not go back to free numbers lower down; LIFO
    // likewise has nothing below 000000.
    put_layer("01AB", "999999");
    EXPECT_EQ(next('F', "01AB"), "(none)");
    put_layer("01AC", "000000");
    EXPECT_EQ(next('L', "01AC"), "(none)");
    // In a numeric queue the incoming text plays no part; the result is written back into the
    // caller's buffer, here 4 - 1 again.
    char sequence[STQUE_SEQ_SIZE] = "";
    st_settings().lifo_fifo = 'L';
    ASSERT_NE(fifo_seq_next_key(handle, "01AB", sequence), nullptr);
    EXPECT_STREQ(sequence, "000003");
}

TEST_F(QueueSequences, KindOfTheQueue) {
    EXPECT_EQ(fifo_seqdate_mode(), 0);  // empty, and no master database
    for (const char* s : {"000001", "000002", "000003", "000004", "000005"}) put_layer("01AB", s);
    // Sorts after the five numeric layers of 01AB, so it is the sixth key and does not count.
    put_layer("01AC", "!!!!#!");
    fifo_seqdate_reset();
    EXPECT_EQ(fifo_seqdate_mode(), 0);  // the first five keys are all digits
    put_layer("01AA", "!!!!\"!");
    EXPECT_EQ(fifo_seqdate_mode(), 0);  // kept
    fifo_seqdate_reset();
    EXPECT_EQ(fifo_seqdate_mode(), 1);
}

TEST_F(QueueSequences, DateBasedNextSequence) {
    // One layer with non-digits makes the whole queue date-based; it belongs to another stock key,
    // so it takes no sequence from the ones tested.
    put_layer("01AA", "!!!!#!");
    // Without this project the clock would be used and the fixed receipt times below would have no
    // effect.
    set_projects({"DA0526"});
    EXPECT_EQ(fifo_seqdate_mode(), 1);
    st_settings().lifo_fifo = 'F';
    const char* first = fifo_seqdate_next(handle, "01AB", "01/02/24", "10:00:00");
    ASSERT_NE(first, nullptr);
    const std::string a = first;
    put_layer("01AB", a.c_str());
    const std::string b = fifo_seqdate_next(handle, "01AB", "01/02/24", "10:00:00");
    EXPECT_EQ(a.substr(0, 5), b.substr(0, 5));  // one second, one repeat further
    EXPECT_EQ(b[5], a[5] + 1);
    const std::string later = fifo_seqdate_next(handle, "01AB", "01/02/24", "10:00:01");
    EXPECT_LT(b, later);
    const std::string next_day = fifo_seqdate_next(handle, "01AB", "02/02/24", "00:00:00");
    EXPECT_LT(later, next_day);
    st_settings().lifo_fifo = 'L';
    const std::string lifo_early = fifo_seqdate_next(handle, "01AC", "01/02/24", "10:00:00");
    // One hour later gives a larger number, whose digits count down from '~' and so sort lower:
    // the newest layer comes first.
    const std::string lifo_late = fifo_seqdate_next(handle, "01AC", "01/02/24", "11:00:00");
    EXPECT_GT(lifo_early, lifo_late);

    // A sequence whose layer exists steps on to a free one.
    st_settings().lifo_fifo = 'F';
    put_layer("01AD", "!!!!!~");
    put_layer("01AD", "!!!!\"!");
    // Traced: !!!!!~ is taken and carries to !!!!"!, which is taken too, so the next step gives
    // !!!!"".
    char sequence[STQUE_SEQ_SIZE] = "!!!!!~";
    ASSERT_NE(fifo_seq_next_key(handle, "01AD", sequence), nullptr);
    EXPECT_STREQ(sequence, "!!!!\"\"");
}

TEST_F(QueueSequences, DateBasedLayersOfOneSecondStayApart) {
    put_layer("01AA", "!!!!#!");
    set_projects({"DA0526"});
    st_settings().lifo_fifo = 'F';
    // Every sequence of one second taken: the next second's is given.
    std::string last;
    // One second has 93 sequences, so 95 requests pass its end by two. The empty string sorts
    // before any sequence, which lets the first comparison hold.
    for (int i = 0; i < 95; ++i) {
        const char* s = fifo_seqdate_next(handle, "01AE", "01/02/24", "10:00:00");
        ASSERT_NE(s, nullptr) << i;
        EXPECT_LT(last, s) << i;
        last = s;
        put_layer("01AE", s);
    }
}

// On a clock that stands still every sequence of its second is used up
// at last: the next second is waited for about a minute, then the layer
// is refused with the message, never waited for for ever.
TEST_F(QueueSequences, ASecondUsedUpOnAStillClockIsRefused) {
    put_layer("01AA", "!!!!#!");
    const child_result r = in_process(
        [this] {
            alarm(30);  // a wait for ever ends the child
            setenv("SLEEP", "1", 1);
            setenv("VESTRA_TODAY", "20240201", 1);
            setenv("VESTRA_TIME", "10:00:00", 1);
            st_settings().lifo_fifo = 'F';
            std::string last;
            int made = 0;
            // No receipt date or time is passed, so the standing clock supplies the moment and
            // only the repeat character can change.
            for (const char* s; (s = fifo_seqdate_next(handle, "01AF", nullptr, nullptr)) != nullptr; ++made) {
                EXPECT_LT(last, s) << made;
                last = s;
                put_layer("01AF", s);
                // Ends the loop if sequences never run out, so that the count below reports it
                // rather than the alarm.
                if (made > 200) break;
            }
            EXPECT_EQ(made, 93);  // every sequence of the second
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP fifoseqdate_error_2"), std::string::npos) << r.transcript;
}

}  // namespace

// ---------------------------------------------------------------- free layers

namespace {

constexpr int KEY_ROOM = 80;

// The sequences read by key keyno from the stock key and flag "1" on, while
// the rows keep that stock key.
std::vector<std::string> free_walk(int handle, int keyno) {
    std::vector<std::string> seen;
    char key[KEY_ROOM] = {};
    std::snprintf(key, sizeof key, "%-22.22s1", "01FREE");
    stque_row row{};
    // The start key is incomplete and matches no row as a whole, so the status is ignored: the
    // read only sets the position from which DBI_NEXT goes on to the first entry with this stock
    // key and flag.
    dbi_read(handle, DBI_EQUAL, key, keyno, 0, nullptr, 0);
    while (dbi_read(handle, DBI_NEXT, nullptr, keyno, 0, &row, sizeof row) == 0 &&
           std::string(row.stock_key, 6) == "01FREE")
        seen.push_back(std::string(rtrim(field_text(row.sequence))));
    return seen;
}

TEST(StockQueueLayers, FreeLayerKeysListOnlyLayersWithFreeStock) {
    clear_table("st/stque.m");
    struct layer {
        const char* sequence;
        double free;
        const char* expiry_day;
    };
    // Free, spent, allocated (free 0), negative and free again; expiry
    // order runs against the sequence.
    const layer layers[] = {{"000001", 2, "046000"}, {"000002", 0, "045000"}, {"000003", 0, "044000"},
                            {"000004", -1, "043000"}, {"000005", 0.5, "042000"}};
    for (const layer& l : layers) {
        stque_row row{};
        field_pad(row.stock_key, sizeof row.stock_key, "01FREE");
        field_set(row.sequence, l.sequence);
        row.quantity = 3;
        row.free_quantity = l.free;
        std::snprintf(row.expiry_key, sizeof row.expiry_key, "%-22.22s%s", "01FREE", l.expiry_day);
        put_row("st/stque.m", row);
    }
    const int h = dbi_open("st/stque.m", 0, 0, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(dbi_keycount(h), 8);
    // Only 000001 and 000005 have free stock above zero. Key 6 lists them by sequence, key 7 by
    // expiry day, where 042000 comes before 046000.
    EXPECT_EQ(free_walk(h, 6), (std::vector<std::string>{"000001", "000005"}));
    EXPECT_EQ(free_walk(h, 7), (std::vector<std::string>{"000005", "000001"}));
    // A layer follows its free stock in and out of the keys as it changes.
    char key[KEY_ROOM] = {};
    std::snprintf(key, sizeof key, "%-22.22s000001", "01FREE");
    stque_row row{};
    // The row is read with a lock because dbi_rewrt takes no key: it rewrites the row this handle
    // read last.
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    row.free_quantity = 0;
    ASSERT_EQ(dbi_rewrt(h, &row, sizeof row, 0), 0);
    std::snprintf(key, sizeof key, "%-22.22s000003", "01FREE");
    ASSERT_EQ(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    row.free_quantity = 1;
    ASSERT_EQ(dbi_rewrt(h, &row, sizeof row, 0), 0);
    // 000001 went to zero and left the key, 000003 rose to 1 and entered it; 000005 was not
    // touched.
    EXPECT_EQ(free_walk(h, 6), (std::vector<std::string>{"000003", "000005"}));
    // The dictionary keeps the flag part as it was defined.
    db_description* d = db_describe("stock_queue", 0);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->keys.size(), 8u);
    // Part 0 is the stock key and part 1 the free-stock flag, the part that keeps layers at zero
    // or below out of the key.
    EXPECT_TRUE(d->keys[5].parts[1].above_zero);
    EXPECT_FALSE(d->keys[5].parts[0].above_zero);
    EXPECT_EQ(d->keys[5].length, 36);
    db_undescribe(d);
    dbi_close(h, 0);
}

}  // namespace
