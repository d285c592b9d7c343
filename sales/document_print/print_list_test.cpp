// The despatch print list on a temporary company: the order of the keys
// of each sort kind, the read cursor, equal keys and a failed allocation.
#include "sales/document_print/print_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/sales_document_print.h"


namespace {

using namespace document_print_test;

// Fills the process-wide list, drains it and compares the order numbers cut from the keys, or
// checks a key text directly. The fixture empties the list and the order table before each test
// and empties the list again after it, since the list outlives a test. Cases that depend on
// installed projects or on a failed allocation run through in_child, which hands back a status and
// a transcript.
const auto* env = temp_company();

// The keys of the list in the order operation 2 gives them, until "".
std::vector<std::string> drain() {
    // An added key is never empty, as it is padded to at least 40 characters, so "" can only mean
    // the end. The bound of 100 stops the loop if the cursor fails to advance. Reading needs no
    // header, hence the handle -1.
    std::vector<std::string> keys;
    for (int guard = 0; guard < 100; ++guard) {
        const std::string key = dsplst_add("", -1, ' ', DSPLST_NEXT, 0, 0, 0);
        if (key.empty()) break;
        keys.push_back(key);
    }
    return keys;
}

// The order numbers (characters 31 on) of the keys.
std::vector<std::string> orders(const std::vector<std::string>& keys) {
    std::vector<std::string> out;
    // DSPLST_ORDER_AT counts from 1 and substr from 0: character 31 is offset 30.
    for (const std::string& k : keys) out.push_back(std::string(rtrim(k.substr(DSPLST_ORDER_AT - 1))));
    return out;
}

class PrintList : public ::testing::Test {
protected:
    void SetUp() override {
        dsplst_add("", -1, ' ', DSPLST_CLEAR, 0, 0, 0);
        clear_table("op/ophead.m");
        handle = open_table("op/ophead.m");
        ASSERT_GE(handle, 0);
    }
    void TearDown() override {
        dsplst_add("", -1, ' ', DSPLST_CLEAR, 0, 0, 0);
        dbi_close(handle, 0);
    }
    int handle = -1;
};

TEST_F(PrintList, DefaultKindSortsByOrderThenRunsDry) {
    EXPECT_EQ(drain(), std::vector<std::string>{}) << "an empty list gives an empty text";
    for (const char* order : {"300", "100", "200"})
        EXPECT_STREQ(dsplst_add(order, handle, ' ', DSPLST_ADD, 0, 0, 0), "") << "adding answers an empty text";
    EXPECT_EQ(dsplst_count(), 3);
    const std::vector<std::string> keys = drain();
    EXPECT_EQ(orders(keys), (std::vector<std::string>{"100", "200", "300"}));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0], std::string(30, ' ') + "100       ") << "three blank fields, then the order";
    EXPECT_STREQ(dsplst_add("", handle, ' ', DSPLST_NEXT, 0, 0, 0), "") << "still exhausted";
    dsplst_add("", handle, ' ', DSPLST_CLEAR, 0, 0, 0);
    EXPECT_EQ(dsplst_count(), 0);
    dsplst_add("", handle, ' ', DSPLST_CLEAR, 0, 0, 0);  // clearing an empty list does nothing
    dsplst_add("050", handle, ' ', DSPLST_ADD, 0, 0, 0);
    EXPECT_EQ(orders(drain()), std::vector<std::string>{"050"}) << "a new run reads from its own start";
}

// The selectors count the header's code fields from 0, so 2, 0, 1 puts third, first, second into
// the key. Each field is padded to 10 characters and the order number fills the last 10.
TEST_F(PrintList, KindAPlacesTheChosenCodeFields) {
    const ophead_row h = header("A1", "C1", "first", "second", "third");
    put_row("op/ophead.m", h);
    struct Case {
        int s1, s2, s3;
        const char* key;
    } cases[] = {
        {2, 0, 1, "third     first     second    A1        "},
        {0, 1, 2, "first     second    third     A1        "},
        {3, 0, -1, "          first               A1        "},  // outside 0-2: blank
    };
    for (const Case& c : cases)
        EXPECT_STREQ(dsplst_key("A1", handle, 'a', c.s1, c.s2, c.s3), c.key) << c.s1 << c.s2 << c.s3;
}

// GONE has no header, so its three fields are blank and sort before aa and zz. B2 and B3 share aa,
// and there the order number decides, although B3 was added first.
TEST_F(PrintList, MissingHeaderSortsFirstAndEqualKeysKeepTheirOrder) {
    put_row("op/ophead.m", header("B1", "C1", "zz"));
    put_row("op/ophead.m", header("B2", "C1", "aa"));
    put_row("op/ophead.m", header("B3", "C1", "aa"));
    for (const char* order : {"B1", "B3", "GONE", "B2"}) dsplst_add(order, handle, 'a', DSPLST_ADD, 0, 1, 2);
    EXPECT_EQ(orders(drain()), (std::vector<std::string>{"GONE", "B2", "B3", "B1"}));

    // Equal keys: the same code fields and the same order number.
    dsplst_add("", handle, ' ', DSPLST_CLEAR, 0, 0, 0);
    // Repeated orders are not merged: three adds give three entries.
    for (int i = 0; i < 3; ++i) dsplst_add("B2", handle, 'a', DSPLST_ADD, 0, 1, 2);
    dsplst_add("B1", handle, 'a', DSPLST_ADD, 0, 1, 2);
    EXPECT_EQ(orders(drain()), (std::vector<std::string>{"B2", "B2", "B2", "B1"}));
}

TEST_F(PrintList, CustomerAndTransportKindsNeedTheirProjects) {
    put_row("op/ophead.m", header("D1", "ZED"));
    put_row("op/ophead.m", header("D2", "ABE"));
    // Without DA0349 the kind 'c' sorts by order alone (the switch keeps an
    // "off" answer for the run, so each case runs in a process of its own).
    const child_result without = in_child([] {
        install_projects({});
        const int h = open_table("op/ophead.m");
        EXPECT_EQ(std::string(dsplst_key("D1", h, 'c', 0, 0, 0)), std::string(30, ' ') + "D1        ");
    });
    EXPECT_EQ(without.status, 0);
    const child_result run = in_child([&] {
        install_projects({"DA0349", "DA0746", "DA0820"});
        const int h = open_table("op/ophead.m");
        dsplst_add("D1", h, 'c', DSPLST_ADD, 0, 0, 0);
        dsplst_add("D2", h, 'c', DSPLST_ADD, 0, 0, 0);
        // ABE sorts before ZED, so D2 comes first, against the order of the numbers.
        EXPECT_EQ(orders(drain()), (std::vector<std::string>{"D2", "D1"}));
        EXPECT_STREQ(dsplst_key("D2", h, 'c', 0, 0, 0), "                    ABE       D2        ");

        optrnsd_row t{};
        // Ten characters of order and four of line number make the 14 of the transport key: D1
        // with eight blanks, then three blanks and 1.
        std::snprintf(t.trans_key, sizeof t.trans_key, "%-10.10s%4d", "D1", 1);
        std::memcpy(t.batch_number, "B0000001", 8);
        std::memcpy(t.load_number, "L0000002", 8);
        std::memcpy(t.drop_number, "003", 3);
        put_row("op/optrnsd.m", t);
        EXPECT_STREQ(dsplst_key("D1           1", h, 'l', 0, 0, 0),
                     "B0000001  L0000002  003       D1           1");
        EXPECT_STREQ(dsplst_key("D9           1", h, 'l', 0, 0, 0), "                              D9        ")
            << "a missing transport row: the first 10 characters of the key";
        install_projects({});
    });
    EXPECT_EQ(run.status, 0);
}

// The two orders added outside are still counted inside in_child, so the run starts from a list of
// 2. Kind ' ' reads no header, which lets the handle be -1.
TEST_F(PrintList, FailedAllocationLeavesTheListAsItWas) {
    dsplst_add("2", handle, ' ', DSPLST_ADD, 0, 0, 0);
    dsplst_add("1", handle, ' ', DSPLST_ADD, 0, 0, 0);
    const child_result run = in_child([] {
        // Applies to one allocation attempt; the flag is dropped by the add that follows.
        dsplst_fail_next_allocation();
        dsplst_add("0", -1, ' ', DSPLST_ADD, 0, 0, 0);
        EXPECT_EQ(dsplst_count(), 2);
        EXPECT_EQ(orders(drain()), (std::vector<std::string>{"1", "2"}));
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.transcript.find("No memory left"), std::string::npos) << run.transcript;
}

}  // namespace
