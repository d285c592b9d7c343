// Reference number ranges on a temporary company: references given in
// order from the row valid at the document date, the ends of rows, dates
// out of sequence, full ranges refused and the count check.
#include "records/services/refno_ranges.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/dates.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/services/services_test_support.h"

namespace {

// Copies the value in the machine's own byte order, the form int_at reads back.
void put_int(std::string& row, int off, int32_t v) { std::memcpy(row.data() + off, &v, 4); }
// Writes no terminator and checks no bounds: the zero-filled row ends the text, and the row must
// be long enough for it.
void put_text(std::string& row, int off, const std::string& text) { std::memcpy(row.data() + off, text.data(), text.size()); }

// Builds a range row byte by byte. Size and offsets repeat the constants of the code under test
// and must change together with them.
std::string range_row(const char* type, const char* code, char date_order, int start, int length, const char* mask) {
    std::string r(153, '\0');
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s", type, code);
    put_text(r, 0, std::string(key, 20));
    put_text(r, 22, "Invoices");
    r[64] = date_order;
    put_int(r, 66, start);
    put_int(r, 70, length);
    put_text(r, 96, mask);
    return r;
}

// One detail row in readable form. The from and to dates are turned into day numbers when the row
// is built, while last_date is stored as written. last and next include the prefix, end does not.
struct row_spec {
    const char* from;  // DD/MM/YY
    const char* to;    // "" none
    int action;
    const char* prefix;
    const char* end;
    const char* last;
    const char* next;
    const char* last_date;
};

// Gives the day number as text, the form in which row_valid reads it. An empty date stays empty
// and so means no to date.
std::string day_text(const char* date) {
    if (!*date) return "";
    return std::to_string(datchk(date));
}

// The key is type, range and from date at ten characters each, so two rows of one range differ by
// their from date.
std::string detail_row(const char* type, const char* code, const row_spec& s) {
    std::string r(219, '\0');
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", type, code, day_text(s.from).c_str());
    put_text(r, 0, std::string(key, 30));
    put_int(r, 34, s.action);
    put_text(r, 38, "CHK1");
    put_text(r, 60, day_text(s.to));
    put_text(r, 70, s.prefix);
    put_text(r, 114, s.end);
    put_text(r, 136, s.last);
    put_text(r, 158, s.next);
    put_text(r, 180, s.last_date);
    return r;
}

// A log that does not exist yet reads as empty, so lengths can be compared before and after a
// call.
std::string read_log() {
    std::ifstream in(runlog_path());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The next reference stored in the range's row from the date.
std::string stored_next(const char* type, const char* code, const char* from) {
    const int h = dbi_open("ce/ceirand.m", 0, 0, 0);
    char key[128] = {};
    // The full 30-byte key, from date included, picks exactly one row of the range.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", type, code, day_text(from).c_str());
    char row[219] = {};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row);
    dbi_close(h, 0);
    // Answers next|last, or a question mark when the row could not be read.
    return st < 0 ? "?" : std::string(row + 158) + "|" + std::string(row + 136);
}

int audit_rows() {
    const int h = dbi_open("ce/cerefa.m", 0, 0, 0);
    // A table that cannot be opened counts as no audit rows.
    if (h < 0) return 0;
    int n = 0;
    char row[194];
    // The first read takes the first row, every later one the next, until a read fails.
    for (int m = DBI_FIRST; dbi_read(h, m, nullptr, 1, 0, row, sizeof row) >= 0; m = DBI_NEXT) ++n;
    dbi_close(h, 0);
    return n;
}

class RefnoRanges : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
    }
    // One allocation in a child; notes result, reference, check, stored
    // next|last of the row from `from`, audit rows and whether the log got
    // a line.
    child_run allocate(const char* code, const char* date, const char* from, const std::string& script = "") {
        return in_process(
            [=] {
                open_company("c1");
                const std::string log_before = read_log();
                // Both buffers start as x, so a test can tell that a refused call left them alone.
                char check[REFNO_TEXT] = "x", ref[REFNO_TEXT] = "x";
                note("result", refno_allocate("INV", code, check, "op", ref, date, "T1", "T2"));
                note("ref", ref);
                note("check", check);
                note("stored", stored_next("INV", code, from));
                note("audit", audit_rows());
                // Only what was added after log_before counts, since runs in one test can share a
                // log.
                note("logged", read_log().size() > log_before.size() ? 1 : 0);
                note("log", read_log().substr(log_before.size()));
            },
            script);
    }
};

// With start 3 and length 6 the number part 000099 carries over to 000100. The second run starts
// from what the first one stored, which shows that the row was really rewritten.
TEST_F(RefnoRanges, NumericReferencesComeInOrder) {
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'N', 3, 6, "")});
    put_rows("c1", "ce/ceirand.m", {detail_row("INV", "R1", {"01/01/26", "", 0, "INV", "999999", "", "INV000099", ""})});
    child_run run = allocate("R1", "10/01/26", "01/01/26");
    EXPECT_EQ(child_value(run.out, "result"), "1");
    EXPECT_EQ(child_value(run.out, "ref"), "INV000099");
    EXPECT_EQ(child_value(run.out, "check"), "CHK1");
    EXPECT_EQ(child_value(run.out, "stored"), "INV000100|INV000099");
    EXPECT_EQ(child_value(run.out, "audit"), "1");
    EXPECT_EQ(child_value(run.out, "logged"), "0");
    run = allocate("R1", "11/01/26", "01/01/26");
    EXPECT_EQ(child_value(run.out, "ref"), "INV000100");
    EXPECT_EQ(child_value(run.out, "stored"), "INV000101|INV000100");
    EXPECT_EQ(child_value(run.out, "audit"), "2");
}

TEST_F(RefnoRanges, TheRowValidAtTheDateGives) {
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'N', 1, 4, "")});
    put_rows("c1", "ce/ceirand.m",
             {detail_row("INV", "R1", {"01/01/26", "31/01/26", 0, "A", "9999", "", "A0001", ""}),
              detail_row("INV", "R1", {"01/02/26", "", 0, "B", "9999", "", "B0001", ""})});
    // The first row still covers 15/01/26; on 01/02/26 its to date has passed and the row with
    // prefix B takes over.
    child_run run = allocate("R1", "15/01/26", "01/01/26");
    EXPECT_EQ(child_value(run.out, "ref"), "A0001");
    run = allocate("R1", "01/02/26", "01/02/26");
    EXPECT_EQ(child_value(run.out, "ref"), "B0001");
    // Lies before both from dates, so each row is passed over and the walk ends without a number.
    run = allocate("R1", "31/12/25", "01/01/26");  // before every row
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "ref"), "x");
    EXPECT_EQ(child_value(run.out, "logged"), "1");
    EXPECT_NE(child_value(run.out, "log").find("End of the reference number range"), std::string::npos);
}

// The first row has given its end number, 0009. Action 3 moves on to the second row, 4 and 5
// refuse with a pop-up, and 1 gives A0010 past the end.
TEST_F(RefnoRanges, EndOfARowByItsAction) {
    struct {
        int action;
        const char* result;
        const char* ref;
    } cases[] = {{3, "1", "B0001"}, {4, "0", "x"}, {5, "0", "x"}, {1, "1", "A0010"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Starts each case with a new root folder and company, since an allocation changes the
        // stored rows.
        TearDown();
        SetUp();
        put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'N', 1, 4, "")});
        put_rows("c1", "ce/ceirand.m",
                 {detail_row("INV", "R1", {"01/01/26", "", c.action, "A", "0009", "A0009", "A0010", ""}),
                  detail_row("INV", "R1", {"02/01/26", "", 0, "B", "9999", "", "B0001", ""})});
        const child_run run = allocate("R1", "10/01/26", "01/01/26", "ENTER\n");
        EXPECT_EQ(child_value(run.out, "result"), c.result);
        EXPECT_EQ(child_value(run.out, "ref"), c.ref);
        EXPECT_EQ(child_value(run.out, "logged"), c.result[0] == '0' ? "1" : "0");
        EXPECT_EQ(run.transcript.find("POPUP end_of_range_reached") != std::string::npos, c.result[0] == '0');
    }
}

// The row was last numbered on 20/01/26, so 10/01/26 is out of order. The range's flag is a
// lower-case y, which must bring up the question as well. F1 leaves the row as it was, F9 gives
// the number.
TEST_F(RefnoRanges, DateBeforeTheLastNumbered) {
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'y', 1, 4, "")});
    put_rows("c1", "ce/ceirand.m",
             {detail_row("INV", "R1", {"01/01/26", "", 0, "A", "9999", "A0004", "A0005", "20/01/26"})});
    child_run run = allocate("R1", "10/01/26", "01/01/26", "F1\n");
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_NE(child_value(run.out, "log").find("Document date out of sequence"), std::string::npos) << run.out;
    EXPECT_EQ(child_value(run.out, "stored"), "A0005|A0004");
    EXPECT_NE(run.transcript.find("POPLIST"), std::string::npos);
    run = allocate("R1", "10/01/26", "01/01/26", "F9\n");
    EXPECT_EQ(child_value(run.out, "result"), "1");
    EXPECT_EQ(child_value(run.out, "ref"), "A0005");

    set_projects("c1", {"DA0789"});
    // The F9 run moved the row's last date back to 10/01/26, so the refusal needs a day before
    // that one.
    run = allocate("R1", "01/01/26", "01/01/26", "ENTER\n");
    EXPECT_EQ(child_value(run.out, "result"), "-1");
    EXPECT_EQ(child_value(run.out, "logged"), "0");
    EXPECT_NE(run.transcript.find("POPUP eff_out_of_order"), std::string::npos);
    run = allocate("R1", "20/01/26", "01/01/26", "ENTER\n");  // in order: given, but not recorded
    EXPECT_EQ(child_value(run.out, "ref"), "A0006");
    // The one audit row is from the F9 run; under the project nothing is added.
    EXPECT_EQ(child_value(run.out, "audit"), "1");
}

TEST_F(RefnoRanges, MissingRangeAndFullSeries) {
    // Both ranges have no prefix and start 0, so the whole reference is the number part, two
    // characters long.
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R2", 'N', 0, 2, ""), range_row("INV", "R3", 'N', 0, 2, "@9")});
    put_rows("c1", "ce/ceirand.m",
             {detail_row("INV", "R2", {"01/01/26", "", 0, "", "", "98", "99", ""}),
              detail_row("INV", "R3", {"01/01/26", "", 0, "", "", "Z8", "Z9", ""})});
    set_key("c1", "STSNCHAR", "@9");
    // R9 has no range row: the call ends before the walk and prints no warning line.
    child_run run = allocate("R9", "10/01/26", "01/01/26");
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "logged"), "0");
    // The last number of the length cannot be followed: refused, the
    // previous number is never given again.
    run = allocate("R2", "10/01/26", "01/01/26", "ENTER\n");
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "stored"), "99|98");
    EXPECT_NE(run.transcript.find("POPUP numbers_exhausted"), std::string::npos);
    run = allocate("R3", "10/01/26", "01/01/26", "ENTER\n");  // Z9 would wrap to A0
    EXPECT_EQ(child_value(run.out, "result"), "0");
    EXPECT_EQ(child_value(run.out, "stored"), "Z9|Z8");
}

// The carry runs through the mask: 99 turns to 00, Z turns to A and the A before it to B, so AZ99
// is followed by BA00. The prefix XY lies before the start and stays as it is.
TEST_F(RefnoRanges, AlphanumericNumbersFollowTheMask) {
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'N', 2, 4, "@@99")});
    put_rows("c1", "ce/ceirand.m", {detail_row("INV", "R1", {"01/01/26", "", 0, "XY", "", "", "XYAZ99", ""})});
    set_key("c1", "STSNCHAR", "@9");
    const child_run run = allocate("R1", "10/01/26", "01/01/26");
    EXPECT_EQ(child_value(run.out, "ref"), "XYAZ99");
    EXPECT_EQ(child_value(run.out, "stored"), "XYBA00|XYAZ99");
}

// The first row still holds A0003 to A0005 and the second B0001 and B0002, five in all. Three are
// met by the first row alone, five need both, and six fail with five found.
TEST_F(RefnoRanges, CountCheck) {
    put_rows("c1", "ce/ceirang.m", {range_row("INV", "R1", 'N', 1, 4, "")});
    put_rows("c1", "ce/ceirand.m",
             {detail_row("INV", "R1", {"01/01/26", "", 3, "A", "0005", "A0002", "A0003", ""}),
              detail_row("INV", "R1", {"02/01/26", "", 4, "B", "0002", "", "B0001", ""})});
    struct {
        int count;
        const char* answer;
    } cases[] = {{3, "1"}, {5, "1"}, {6, "0"}};
    for (const auto& c : cases) {
        const child_run run = in_process(
            [&] {
                open_company("c1");
                note("answer", refno_check_count("INV", "R1", "10/01/26", c.count));
                note("stored", stored_next("INV", "R1", "01/01/26"));
            },
            "ENTER\n");
        EXPECT_EQ(child_value(run.out, "answer"), c.answer) << c.count;
        // Counting must leave the stored numbers as they were.
        EXPECT_EQ(child_value(run.out, "stored"), "A0003|A0002");
        if (c.answer[0] == '0') {
            EXPECT_NE(run.transcript.find("POPUP not_enough_refnos (\"5\", \"6\")"), std::string::npos) << run.transcript;
        }
    }
}

}  // namespace
