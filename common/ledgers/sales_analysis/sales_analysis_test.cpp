// Sales-analysis detail rows on a temporary company: the image and the
// record, and the sequence numbers of one leading key, also with two
// processes writing at once.
#include "common/ledgers/sales_analysis/sales_analysis.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Starts as all zero bytes, so whatever a test leaves unset matches the zeros that opsadet_image
// writes, and the 283 bytes can be compared as a whole.
struct image {
    char bytes[OPSADET_IMAGE] = {};
    // Copies the characters without their NUL; the zeroed bytes behind them end the text. Offset
    // plus length must stay within the 283 bytes.
    image& text(int offset, const char* s) {
        std::memcpy(bytes + offset, s, std::strlen(s));
        return *this;
    }
    // The doubles lie at offsets such as 58 that are not multiples of 8, so the value is copied
    // bytewise instead of through a double pointer.
    image& number(int offset, double d) {
        std::memcpy(bytes + offset, &d, sizeof d);
        return *this;
    }
};

image line_image(const char* customer, const char* date) {
    image i;
    i.text(0, customer).text(10, "K1").text(14, "01WIDGET").text(36, "INV0001").text(48, date);
    i.number(58, 3).number(66, 45.5).number(90, 1.25).text(98, "CODE1").text(146, "FLD8").text(274, "Z");
    // The double fills bytes 274 to 281 and "Y" is byte 282, the last of the image, so a copy of
    // the rest that stops short shows up.
    i.number(274, 7.5).text(282, "Y");
    return i;
}

std::string sequence_of(const char* record) { return std::string(field_text(record + 40, 7)); }

// The sequences stored for the customer, in key order.
std::vector<std::string> stored_sequences(const char* customer) {
    std::vector<std::string> out;
    char record[OPSADET_RECORD] = {};
    std::snprintf(record, 11, "%s", customer);
    // The key text holds just the customer, so the equal read may find no row; the next-row read
    // then moves on to the first one behind that position.
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-8.8s", customer);
    bool ok = FileRead(OPSADET_FILE, 1, 'D', 1, key, 0, record, 0) != 0;
    if (!ok) ok = FileRead(OPSADET_FILE, 1, 'N', 1, key, 0, record, 0) != 0 && errcode == 0;
    // The table goes on with other customers' rows, so the walk ends at the first row whose
    // customer differs, compared without padding.
    while (ok && rtrim(field_text(record, 10)) == customer) {
        out.push_back(sequence_of(record));
        ok = FileRead(OPSADET_FILE, 1, 'N', 1, key, 0, record, 0) != 0 && errcode == 0;
    }
    return out;
}

class SalesAnalysis : public ::testing::Test {
protected:
    // The numbering continues from stored rows, so rows left by an earlier test would shift the
    // expected sequences.
    void SetUp() override { clear_table("op/opsadet.m"); }
};

TEST_F(SalesAnalysis, TheImageComesBackFromItsRecord) {
    const struct {
        const char* date;
        // An empty date is stored as day number 0 and comes back as empty text.
        const char* back;
    } cases[] = {{"15/03/27", "15/03/27"}, {"", ""}, {"01/01/70", "01/01/70"}};
    for (const auto& c : cases) {
        const image in = line_image("C1", c.date);
        char record[OPSADET_RECORD];
        // The 0x55 fill makes a byte that opsadet_build fails to clear or set visible in the
        // checks below.
        std::memset(record, 0x55, sizeof record);
        opsadet_build(in.bytes, record);
        int32_t day = 0;
        std::memcpy(&day, record + 36, sizeof day);
        EXPECT_EQ(day, datchk(c.date)) << c.date;
        EXPECT_EQ(std::string(record + 47), "INV0001");
        EXPECT_EQ(field_double(record + 67), 45.5);
        EXPECT_EQ(field_double(record + 275), 7.5);
        EXPECT_EQ(record[283], 'Y');
        // The rest of the image is 283 - 58 = 225 bytes and starts at 59 in the record, so it ends
        // at 284; the bytes from there on must be zero.
        EXPECT_EQ(std::string(record + 284, OPSADET_RECORD - 284), std::string(OPSADET_RECORD - 284, '\0'));
        char back[OPSADET_IMAGE];
        std::memset(back, 0x55, sizeof back);
        opsadet_image(record, back);
        image want = in;
        std::memset(want.bytes + 48, 0, 10);
        std::memcpy(want.bytes + 48, c.back, std::strlen(c.back));
        // The explicit sizes make the comparison run past embedded NULs.
        EXPECT_EQ(std::string(back, sizeof back), std::string(want.bytes, sizeof want.bytes)) << c.date;
    }
}

TEST_F(SalesAnalysis, RowsOfAKeyAreNumberedAfterTheLastOne) {
    char record[OPSADET_RECORD];
    opsadet_build(line_image("C1", "15/03/27").bytes, record);
    EXPECT_EQ(opsadet_next_seq(record), 1);
    // One record serves for the three writes, because opsadet_write replaces the sequence left in
    // it by the previous one.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(opsadet_write(2, record), 1) << errcode;
    EXPECT_EQ(stored_sequences("C1"), (std::vector<std::string>{"     1", "     2", "     3"}));

    // Row 2 removed: the next is still after the last.
    char probe[OPSADET_RECORD];
    std::memcpy(probe, record, sizeof probe);
    std::snprintf(probe + 40, 7, "%6d", 2);
    // FileErase is given no key, so the row to remove must first be read into slot 2.
    ASSERT_EQ(FileRead(OPSADET_FILE, 2, 'D', 1, nullptr, 1, probe, 0), 1);
    ASSERT_EQ(FileErase(OPSADET_FILE, 2), 1);
    EXPECT_EQ(opsadet_next_seq(record), 4);
    ASSERT_EQ(opsadet_write(2, record), 1);
    EXPECT_EQ(sequence_of(record), "     4");

    // Another date, customer or product starts again at 1.
    char other[OPSADET_RECORD];
    opsadet_build(line_image("C1", "16/03/27").bytes, other);
    // The row before this key's end is C1's row of 15/03/27 with sequence 4; the comparison of the
    // leading keys rejects it, which gives 1 and not 5.
    EXPECT_EQ(opsadet_next_seq(other), 1);
    opsadet_build(line_image("C0", "15/03/27").bytes, other);
    EXPECT_EQ(opsadet_next_seq(other), 1);

    // Walking back over the key's rows from its end.
    int first = 1;
    char walk[OPSADET_RECORD];
    opsadet_build(line_image("C1", "15/03/27").bytes, walk);
    std::vector<std::string> seen;
    while (opsadet_last_of_key(1, walk, &first)) seen.push_back(sequence_of(walk));
    // The first call starts from the largest sequence, later ones from the row last put into walk;
    // the erased 2 is missing.
    EXPECT_EQ(seen, (std::vector<std::string>{"     4", "     3", "     1"}));
    EXPECT_EQ(first, 0);
}

TEST_F(SalesAnalysis, TwoProcessesWritingOneKeyGetDistinctNumbers) {
    constexpr int ROWS = 15;
    // Closed before the fork so that the children do not share the parent's database connection;
    // each process opens its own.
    dbi_shutdown();
    std::vector<pid_t> writers;
    for (int w = 0; w < 2; ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open("t1");
            char record[OPSADET_RECORD];
            int failed = 0;
            for (int i = 0; i < ROWS; ++i) {
                opsadet_build(line_image("C2", "15/03/27").bytes, record);
                if (!opsadet_write(2, record)) ++failed;
            }
            dbi_shutdown();
            // _exit keeps the child from running the parent's exit handlers and the remaining
            // tests. The count of failures, at most 15, fits an exit status.
            _exit(failed);
        }
        writers.push_back(pid);
    }
    for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    db_company_open("t1");
    const std::vector<std::string> seqs = stored_sequences("C2");
    EXPECT_EQ(seqs.size(), 2u * ROWS);
    EXPECT_EQ(std::set<std::string>(seqs.begin(), seqs.end()).size(), 2u * ROWS);
    // A refused number is drawn again as last + 1, so 2 x 15 rows end at 30 without gaps.
    EXPECT_EQ(seqs.back(), "    30");
}

}  // namespace
