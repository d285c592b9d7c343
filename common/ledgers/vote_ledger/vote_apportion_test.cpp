/*
 * Plays a scripted clerk against a real work table and checks the ending key, the screen
 * transcript and the amounts left in the table. The parent process fills the table, a child
 * process runs the dialogue and passes its key back through a file, and the parent then reads the
 * table again. Write failures are injected by the number of the change at which they strike.
 */
#include "common/ledgers/vote_ledger/vote_apportion.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "records/access/change_faults.h"
#include "records/catalogue/catalogue.h"
#include "tables/vote_ledger.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

struct share {
    const char* account;
    double original;
    double maximum;
};

// The apportionment work table of a posting line over the shares.
std::string work_table(const std::vector<share>& shares) {
    const std::string path = buildpath("WORKDD", "vlapt" + std::to_string(getpid()) + ".t");
    // The name depends only on the process, so the table of an earlier call is dropped first.
    dbi_drop(path.c_str(), 0, 0);
    EXPECT_EQ(dbi_create(path.c_str(), 0, sizeof(vlapport_row), 0, 1, {{0, 10}}), 0);
    const dbi_handle h(dbi_open(path.c_str(), 1, 0, 1));
    int n = 0;
    for (const auto& s : shares) {
        vlapport_row r{};
        char key[16];
        // Zero padding makes key order the order of the shares; unpadded, "10" would sort before
        // "2".
        std::snprintf(key, sizeof key, "%04d", ++n);
        field_pad(r.ap_key, sizeof r.ap_key, key);
        field_set(r.vote_account, s.account);
        field_set(r.nom_account, "4000");
        field_set(r.code, "ST");
        field_set(r.invoice, "INV0001");
        r.vat_indicator = n == 1 ? 0 : 1;
        r.line_amount = r.original = s.original;
        r.maximum = s.maximum;
        EXPECT_EQ(dbi_write(h.get(), &r, sizeof r, 0), 0);
    }
    return path;
}

// Reads the stored rows in key order, so the tests judge what a caller would find in the table,
// not what the screen showed.
std::vector<double> amounts(const std::string& path) {
    std::vector<double> out;
    const dbi_handle h(dbi_open(path.c_str(), 0, 0, 0));
    vlapport_row r{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &r, sizeof r); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r))
        out.push_back(r.line_amount);
    return out;
}

struct dialogue {
    // Stays -99 when the child wrote no result, a value no test expects.
    int key = -99;
    std::string transcript;
};

// failing_change: the nth change of the work table fails (0: none).
dialogue apportion(const std::string& path, const std::string& script, int failing_change = 0) {
    const std::string out = (company->root() / "apportion-result").string();
    // A result left by an earlier child would otherwise be read as this one's.
    std::filesystem::remove(out);
    const child_result r = in_child(
        [&] {
            // Set in the child, after the table was filled, so the count starts with the
            // dialogue's own writes.
            if (failing_change > 0)
                TableFailChange(std::filesystem::path(path).filename().string(), failing_change, DBI_ERROR);
            dbi_handle h;
            ASSERT_GE(AOpen(path.c_str(), nullptr, 1, h.out(), 1, 0), 0);
            std::ofstream(out) << vl_apportion(h.get()) << "\n";
        },
        script);
    dialogue d;
    std::ifstream in(out);
    in >> d.key;
    d.transcript = r.transcript;
    EXPECT_EQ(r.status, 0) << r.transcript;
    return d;
}

TEST(VoteApportion, AcceptingAtOnceNeverOpensTheForm) {
    const std::string path = work_table({{"V1", 60, 100}, {"V2", 40, 100}});
    const dialogue d = apportion(path, "F9\n");
    EXPECT_EQ(d.key, 9);
    EXPECT_EQ(d.transcript.find("Vote apportionment"), std::string::npos) << d.transcript;
    EXPECT_EQ(amounts(path), (std::vector<double>{60, 40}));
}

TEST(VoteApportion, ChangesThatKeepTheTotalAreKeptOrPutBackAtTheLastQuestion) {
    struct change_case {
        const char* last_answer;
        int key;
        std::vector<double> after;
    };
    // Both cases type 70 and 30 over 60 and 40, so F1 finds 100.00 again and leads to the last
    // question; there F9 keeps the rows and F1 puts them back.
    const change_case cases[] = {{"F9", 9, {70, 30}}, {"F1", 1, {60, 40}}};
    for (const auto& c : cases) {
        const std::string path = work_table({{"V1", 60, 100}, {"V2", 40, 100}});
        const dialogue d = apportion(path, std::string("SIZE 80x24\nF4\n=70\nF8\n=30\nF1\n") + c.last_answer + "\n");
        EXPECT_EQ(d.key, c.key) << d.transcript;
        EXPECT_EQ(amounts(path), c.after) << d.transcript;
    }
}

TEST(VoteApportion, TheTotalMustAgreeAtTwoDecimalsAndNoAmountExceedItsMaximum) {
    // 33.333 and 66.667 make 100.00; 33.33 in place of the first still
    // rounds to it.
    std::string path = work_table({{"V1", 33.333, 50}, {"V2", 66.667, 100}});
    // The sum after the change is 99.997, which rounds to the control total of 100.00.
    dialogue d = apportion(path, "F4\n=33.33\nF1\nF9\n");
    EXPECT_EQ(d.key, 9) << d.transcript;
    EXPECT_DOUBLE_EQ(amounts(path)[0], 33.33);

    // An amount above the maximum is refused and the row read again; a
    // total that does not agree keeps the dialogue going.
    path = work_table({{"V1", 60, 80}, {"V2", 40, 100}});
    // 90 is over the maximum of 80, so its F8 does not move and 70 lands on the first row. F1 then
    // finds 110.00 against 100.00; 30 on the second row restores the total.
    d = apportion(path, "F4\n=90\nF8\nENTER\n=70\nF1\nENTER\nF8\n=30\nF1\nF9\n");
    EXPECT_NE(d.transcript.find("POPUP greater_than"), std::string::npos) << d.transcript;
    EXPECT_NE(d.transcript.find("POPUP control_total"), std::string::npos) << d.transcript;
    EXPECT_EQ(d.key, 9) << d.transcript;
    EXPECT_EQ(amounts(path), (std::vector<double>{70, 30})) << d.transcript;
}

// An amount the work table cannot take is told and shown as the row holds
// it; amounts that cannot be put back after F1 at the last question are
// told, since the caller posts what the rows hold.
TEST(VoteApportion, AnAmountThatCannotBeStoredIsTold) {
    const struct {
        const char* name;
        const char* script;
        // The first case fails write 1, the 70, so the total still agrees and F9 ends the
        // dialogue. The second lets 70 and 30 through as writes 1 and 2 and fails write 3, the
        // first row's return to 60; write 4 still puts 40 back.
        int failing_change;
        int key;
        std::vector<double> after;
        const char* shown;  // the first row's amount on the screen after the pop-up
    } cases[] = {
        {"a changed amount", "F4\n=70\nF1\nENTER\nF9\n", 1, 9, {60, 40}, "60.00"},
        {"an amount put back", "F4\n=70\nF8\n=30\nF1\nF1\nENTER\n", 3, 1, {70, 40}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = work_table({{"V1", 60, 100}, {"V2", 40, 100}});
        const dialogue d = apportion(path, std::string("SIZE 80x24\n") + c.script, c.failing_change);
        const size_t told = d.transcript.find("POPUP apportion_write_failed (\"0001\"");
        ASSERT_NE(told, std::string::npos) << d.transcript;
        EXPECT_EQ(d.key, c.key) << d.transcript;
        EXPECT_EQ(amounts(path), c.after) << d.transcript;
        if (c.shown) {
            // Searched from the pop-up onwards, since the first painting of the form already
            // showed 60.00.
            EXPECT_NE(d.transcript.find(std::string("line_amount[1] = \"") + c.shown, told), std::string::npos)
                << d.transcript;
        }
    }
}

}  // namespace
