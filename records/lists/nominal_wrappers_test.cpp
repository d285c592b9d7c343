// The nominal tables' access functions on a temporary company: each
// forwards to its own table, with the record layer's results.
#include "records/lists/nominal_wrappers.h"

#include <array>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "records/services/services_test_support.h"

namespace {

class NominalWrappers : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
};

// The seven operations of one table, so that each table runs the same
// round trip.
struct table_ops {
    const char* name;
    // Bytes in a row of the table; the test sizes its buffers by it because the calls take no
    // length.
    int length;
    int (*handle)(int, int);
    int (*erase)(int);
    int (*findkey)(char*, int, char, int);
    int (*read)(void*, int, int, char, int, char*);
    int (*rewrite)(const void*, int);
    int (*unlock)(int);
    int (*write)(const void*, int, int);
};

TEST_F(NominalWrappers, RoundTripOnEachTable) {
    const table_ops tables[] = {
        {"nlmast", 1192, nlmast_handle2, nlmast_erase2, nlmast_findkey2, nlmast_read2, nlmast_rewrite2, nlmast_unlock2,
         nlmast_write2},
        {"nlacc", 1190, nlacc_handle2, nlacc_erase2, nlacc_findkey2, nlacc_read2, nlacc_rewrite2, nlacc_unlock2,
         nlacc_write2},
    };
    for (int i = 0; i < 2; ++i) {
        const table_ops& t = tables[i];
        // 1 - i pairs table 0 with table 1 and the reverse, so that each serves as the
        // counter-check of the other.
        const table_ops& other = tables[1 - i];
        const child_run run = in_process([&t, &other] {
            open_company("c1");
            // A marker value: a request other than 3 must return -1 and leave errcode at 77.
            errcode = 77;
            note("other_request", t.handle(2, 1));
            note("errcode_kept", errcode);
            note("handle", t.handle(3, 2) >= 0 ? 1 : 0);
            std::string row(static_cast<size_t>(t.length), '\0');
            // The apostrophe also exercises a quote character in a key value. The rest of the row
            // stays zero.
            std::snprintf(row.data(), 12, "B'100");
            note("write", t.write(row.data(), 2, 0));
            note("dup", t.write(row.data(), 2, 0));
            // Filled with 'x' so that the comparison below succeeds just when the read has
            // overwritten the whole row.
            std::string back(row.size(), 'x');
            char key[121] = "B'100";
            // Read with a lock in slot 2, which makes this the row that the rewrite and the erase
            // in slot 2 act on.
            note("read", t.read(back.data(), 1, 2, 'D', 1, key));
            note("same", back == row ? 1 : 0);
            std::string elsewhere(static_cast<size_t>(other.length), '\0');
            char other_key[121] = "B'100";
            // The same key must not exist in the other table; two wrappers sharing a file number
            // would find it here.
            note("in_other", other.read(elsewhere.data(), 0, 1, 'D', 1, other_key));
            note("rewrite", t.rewrite(row.data(), 2));
            note("unlock", t.unlock(2));
            char first[121] = "";
            // An empty key with mode 'F' finds the first row. Slot 1 is used, so slot 2 keeps its
            // row for the erase. Five characters are compared, the length of B'100.
            note("find", t.findkey(first, 1, 'F', 1));
            note("found", std::string(first, 5));
            note("erase", t.erase(2));
            char again[121] = "B'100";
            note("gone", t.read(back.data(), 0, 1, 'D', 1, again));
            note("missing", errcode);
        });
        EXPECT_EQ(child_value(run.out, "other_request"), "-1") << t.name << run.transcript;
        EXPECT_EQ(child_value(run.out, "errcode_kept"), "77") << t.name;
        const char* expected[][2] = {{"handle", "1"}, {"write", "1"},  {"dup", "0"},     {"read", "1"},
                                     {"same", "1"},   {"in_other", "0"}, {"rewrite", "1"}, {"unlock", "1"}, {"find", "1"},
                                     {"found", "B'100"}, {"erase", "1"}, {"gone", "0"}};
        for (const auto& e : expected) EXPECT_EQ(child_value(run.out, e[0]), e[1]) << t.name << " " << e[0];
        EXPECT_EQ(child_value(run.out, "missing"), std::to_string(MISSING)) << t.name;
    }
}

}  // namespace
