// Copies of contract lines over periods and of whole contracts, and
// standard comments turned into comment lines, on the temporary company.
#include "purchasing/contracts/contract_line_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/screen/appctx.h"
#include "purchasing/order_browses/line_item_browse.h"
#include "records/access/record_access.h"
#include "tables/nominal.h"
#include "tables/purchasing_order_browses.h"

namespace {

using namespace common_test;
using namespace contract_test;

TempCompanyEnvironment* const company = temp_company();

long day_of(int y, int m, int d) { return daynum(y, m, d); }

bool has_text(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value of a contract line's coding records.
double ponl_codes_value(const char* line_key) {
    // Adds up the records one by one, so that a coding spread over several accounts gives its full
    // value.
    double total = 0;
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "S%-22.22s", line_key);
    // The type letter and the 22-character line key, 23 characters together. Kept apart from key,
    // so that the comparison does not depend on what the reads leave there.
    const std::string prefix(key, 23);
    const int h = FileOpen(PONL_FILE, 3);
    ponlcode_row row{};
    int s = ARead(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    // A record's key may go on after these 23 characters, in which case the equal read misses and
    // the first record is the next one.
    if (s == MISSING) s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row);
    for (; s >= 0 && std::memcmp(&row, prefix.data(), 23) == 0; s = ARead(h, DBI_NEXT, key, 1, 0, &row, sizeof row))
        total += row.value;
    return total;
}

// The lines of a contract: number, product, dates, quantity and complete.
struct stored_line {
    std::string number;
    std::string product;
    long start;
    long end;
    double quantity;
    char complete;
    std::string text;
};

// Returns the lines in key order. For lines under one schedule date that is number order, so with
// no gaps line n is element n - 1, which the tests below rely on.
std::vector<stored_line> lines_of(const char* contract) {
    std::vector<stored_line> out;
    const int h = FileOpen(POSCHEDD_FILE, 3);
    const std::string want = contract_number_key(contract);
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", want.c_str());
    contract_line row{};
    contract_line_terms t{};
    // Only positions on the bare contract number, as contract_lines_copy_all does; the first line
    // comes with the next read.
    ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, key, 0, &row, &t, 0, sizeof row, sizeof t);
    while (errcode >= 0 && std::memcmp(row.contract, want.data(), 10) == 0) {
        out.push_back({std::string(row.line_number, 4), std::string(rtrim(field_text(row.product))),
                       static_cast<long>(t.line_start_date), static_cast<long>(t.line_end_date), row.quantity,
                       t.complete[0], std::string(rtrim(field_text(t.description)))});
        std::snprintf(key, sizeof key, "%s", contract_line_key_of(row).c_str());
        ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, key, 0, &row, &t, 0, sizeof row, sizeof t);
    }
    return out;
}

// Reads the stored header at each call, so a change a test has made to it, such as a new buyer, is
// seen.
contract_header header_of(const char* number) {
    contract_header h{};
    contract_header_terms t{};
    contract_header_read(3, number, 0, h, t);
    return h;
}

class ContractLineCopies : public ::testing::Test {
protected:
    // Puts tables, settings, mode and running total into a known state before each test, since
    // they outlast a single test.
    void SetUp() override {
        // Without this project the terms columns would not be marked in the reads of the code
        // under test, and dates and texts could not be compared.
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        clear_table(path_of(24, "pocomm.m").c_str());
        clear_table(path_of(559, "pousc.m").c_str());
        contract_mode_set(true);
        contract_decimals_set(2, 2);
        // Without the nominal ledger a line that has no account can still be copied. The one test
        // that needs the ledger switches it on for itself.
        set_key("NL_INSTAL", "N");
        put_header("K1", 0, 0);
        contract_total_set(0);
    }
};

TEST(ContractRepeatPeriod, ReadsMonthsDaysAndWeeksAndRefusesTheRest) {
    // The refused texts each fail a different check: "1M" has a number before M, "00W" counts
    // nothing, "A2D" lacks a digit, "2d" has a small letter and "100D" is too long.
    struct {
        const char* text;
        bool valid;
        char unit;
        int count;
    } cases[] = {
        {"M", true, 'M', 1},   {" M ", true, 'M', 1}, {"2W", true, 'W', 2},  {"02W", true, 'W', 2},
        {"7D", true, 'D', 7},  {"14D", true, 'D', 14}, {"1M", false, 0, 0},  {"0D", false, 0, 0},
        {"00W", false, 0, 0},  {"D", false, 0, 0},     {"5X", false, 0, 0},  {"", false, 0, 0},
        {"A2D", false, 0, 0},  {"2d", false, 0, 0},    {"100D", false, 0, 0},
    };
    for (const auto& c : cases) {
        contract_repeat_period p;
        EXPECT_EQ(contract_repeat_period_parse(c.text, p), c.valid) << c.text;
        // Unit and count are compared only for accepted texts.
        if (c.valid) {
            EXPECT_EQ(p.unit, c.unit) << c.text;
            EXPECT_EQ(p.count, c.count) << c.text;
        }
    }
}

TEST(ContractRepeatPeriod, MonthsKeepTheDayOrTakeTheLastOfTheMonth) {
    // Covers a short February in common and leap years, a step over a year end in both directions,
    // the changes from 2069 to 2070 and from 1999 to 2000, and day 0, which has to come back as it
    // is.
    struct {
        long from;
        int months;
        long to;
    } cases[] = {
        {day_of(2027, 1, 31), 1, day_of(2027, 2, 28)},   {day_of(2028, 1, 31), 1, day_of(2028, 2, 29)},
        {day_of(2026, 11, 30), 3, day_of(2027, 2, 28)},  {day_of(2027, 11, 30), 3, day_of(2028, 2, 29)},
        {day_of(2027, 1, 15), 12, day_of(2028, 1, 15)},  {day_of(2069, 12, 1), 1, day_of(2070, 1, 1)},
        {day_of(1999, 12, 31), 2, day_of(2000, 2, 29)},  {day_of(2027, 3, 15), -3, day_of(2026, 12, 15)},
        {0, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(date_add_months(c.from, c.months), c.to) << datconv4(c.from);
}

TEST(ContractRepeatPeriod, OverlapWhenTheFirstCopyStartsBeforeTheLineEnds) {
    contract_line_terms t{};
    // Small day numbers make the sums plain: with "7D" the first copy starts on 107, before the
    // end on 120.
    t.line_start_date = 100;
    t.line_end_date = 120;
    contract_repeat_period p;
    ASSERT_TRUE(contract_repeat_period_parse("7D", p));
    EXPECT_TRUE(contract_copy_overlaps(t, p));
    // "2W" moves the start to 114, which is after 110.
    t.line_end_date = 110;
    ASSERT_TRUE(contract_repeat_period_parse("2W", p));
    EXPECT_FALSE(contract_copy_overlaps(t, p));
    // The same start now falls on the end date itself, which counts as an overlap.
    t.line_end_date = 114;
    EXPECT_TRUE(contract_copy_overlaps(t, p));
}

TEST_F(ContractLineCopies, CopiesOverPeriodsFollowTheLastLineWithMovedDates) {
    const long jan15 = day_of(2027, 1, 15), feb14 = day_of(2027, 2, 14);
    // After number, type and product come maximum quantity, price, discount, ordered quantity,
    // complete, start and end. This line is worth 10 * 2 = 20.
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', jan15, feb14});
    // Partly ordered and complete, so that the checks for quantity 0 and 'N' on its copies mean
    // something.
    put_line("K1", {2, 'P', "P2", 5, 4, 0, 3, 'Y', 100, 110});
    put_line("K1", {3, 'P', "P3", 1, 1});
    // The source is coded at 99, so the 20 expected on a copy can only come from its own price and
    // maximum quantity. ponl_code_add answers -1 here when it has added the record.
    ASSERT_EQ(ponl_code_add('S', contract_line_key("K1", nullptr, 1).c_str(), "", "ACC1", 99, 0, 2), -1);
    // contract_line_copy_write does not set up the coding itself, so the test does it and closes
    // it at the end.
    ponl_setup("", 1.0);
    struct {
        int source;
        const char* period;
        int count;
        std::vector<std::pair<long, long>> dates;
    } cases[] = {
        {1, "M", 3, {{day_of(2027, 2, 15), day_of(2027, 3, 14)}, {day_of(2027, 3, 15), day_of(2027, 4, 14)},
                     {day_of(2027, 4, 15), day_of(2027, 5, 14)}}},
        {2, "2W", 2, {{114, 124}, {128, 138}}},
    };
    // The first number a copy should get. It starts after the three lines above and moves on with
    // each case, so the second case starts at 7.
    int next = 4;
    for (const auto& c : cases) {
        contract_repeat_period p;
        ASSERT_TRUE(contract_repeat_period_parse(c.period, p));
        const double before = contract_total();
        // Only the source number changes between the cases; the copies go after the last line of
        // the contract, not after their source.
        ASSERT_TRUE(contract_line_copy_write(contract_line_key("K1", nullptr, c.source).c_str(), header_of("K1"), p,
                                             c.count));
        const std::vector<stored_line> all = lines_of("K1");
        // Six lines after the first case and eight after the second.
        ASSERT_EQ(all.size(), static_cast<size_t>(next - 1 + c.count)) << c.period;
        for (int i = 0; i < c.count; ++i) {
            const stored_line& l = all[static_cast<size_t>(next - 1 + i)];
            char number[5];
            std::snprintf(number, sizeof number, "%4.4d", next + i);
            EXPECT_EQ(l.number, number);
            EXPECT_EQ(l.product, all[static_cast<size_t>(c.source - 1)].product);
            EXPECT_EQ(l.start, c.dates[static_cast<size_t>(i)].first) << c.period << i;
            EXPECT_EQ(l.end, c.dates[static_cast<size_t>(i)].second) << c.period << i;
            EXPECT_DOUBLE_EQ(l.quantity, 0);
            EXPECT_EQ(l.complete, 'N');
        }
        // Both sources are worth 20, as 10 * 2 and as 5 * 4, so each copy adds 20 although its
        // ordered quantity is 0.
        EXPECT_DOUBLE_EQ(contract_total() - before, 20 * c.count) << c.period;
        next += c.count;
    }
    // Each copy is coded like its source at price x max_qty.
    EXPECT_EQ(std::string(rtrim(ponl_line_account(contract_line_key("K1", nullptr, 6).c_str(), 'S'))), "ACC1");
    const double coded = ponl_codes_value(contract_line_key("K1", nullptr, 6).c_str());
    EXPECT_DOUBLE_EQ(coded, 20);
    ponl_close();
}

TEST_F(ContractLineCopies, ACopiedContractsLinesAreOpenAndUnordered) {
    // Ordered and complete at the source; the copy has to start with neither.
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 4, 'Y', 100, 200});
    put_line("K1", {2, 'S', "SV1", 3, 5, 10, 3, 'Y'});
    put_line("K1", {3, 'C', "NOTE", 0, 0});
    // Begins with the same two characters as K1. Were the contract compared on those alone, this
    // line would be copied as well.
    put_line("K10", {1, 'P', "OTHER", 1, 1});
    ASSERT_EQ(ponl_code_add('S', contract_line_key("K1", nullptr, 1).c_str(), "", "ACC1", 99, 0, 2), -1);
    put_header("K2", 0, 0);
    // No ponl_setup is needed before this call, because contract_lines_copy_all opens and closes
    // the coding itself.
    ASSERT_TRUE(contract_lines_copy_all("K1", header_of("K2")));
    const std::vector<stored_line> copy = lines_of("K2");
    ASSERT_EQ(copy.size(), 3u);
    const std::vector<stored_line> source = lines_of("K1");
    for (size_t i = 0; i < copy.size(); ++i) {
        EXPECT_EQ(copy[i].number, source[i].number);
        EXPECT_EQ(copy[i].product, source[i].product);
        EXPECT_EQ(copy[i].start, source[i].start);
        EXPECT_EQ(copy[i].text, source[i].text);
        EXPECT_DOUBLE_EQ(copy[i].quantity, 0);
        EXPECT_EQ(copy[i].complete, 'N');
    }
    // Read after the copy, so it shows that only the copied row had its quantity reset.
    EXPECT_DOUBLE_EQ(source[0].quantity, 4) << "the source keeps its orders";
    EXPECT_DOUBLE_EQ(contract_total(), 20 + 13.5);
    // The copies are in the product index under the new contract.
    contract_line_index row{};
    char key[RECORD_KEY_MAX + 1];
    // The index key is made of the contract padded to ten characters, the line type and the
    // four-digit number.
    std::snprintf(key, sizeof key, "%-10.10sS0002", "K2");
    EXPECT_GE(ARead(FileOpen(POSCHDDM_FILE, 3), DBI_EQUAL, key, 2, 0, &row, sizeof row), 0);
    // Coded at the source's price x ordered quantity.
    EXPECT_EQ(std::string(rtrim(ponl_line_account(contract_line_key("K2", nullptr, 1).c_str(), 'S'))), "ACC1");
    // Price 2 with 4 ordered gives 8, neither the source's recorded 99 nor the line's full value
    // of 20.
    EXPECT_DOUBLE_EQ(ponl_codes_value(contract_line_key("K2", nullptr, 1).c_str()), 8);
}

// Stores a standard comment with its texts at the same offsets that comment_texts reads, 42 bytes
// apart from byte 40. It takes at most five texts of up to 40 characters.
void put_standard_comment(const char* code, std::initializer_list<const char*> texts) {
    pocomm_row c{};
    // Filled with spaces, not zeros, so that a text left out reads as blank.
    std::memset(&c, ' ', sizeof c);
    std::snprintf(c.comment, sizeof c.comment, "%-6.6s", code);
    char* base = reinterpret_cast<char*>(&c);
    int i = 0;
    for (const char* t : texts) {
        if (*t) std::memcpy(base + 40 + 42 * i, t, std::strlen(t));
        // Counts empty texts too, so that a blank keeps its place between the others.
        ++i;
    }
    put_row(path_of(24, "pocomm.m").c_str(), c);
}

// Builds the line in memory only, as a screen would hold it before saving. A test that wants it
// stored as well calls put_line.
contract_line comment_line(int number, const char* code, contract_line_terms& terms) {
    contract_line l{};
    // The key forms the first bytes of the row, so one copy sets contract, schedule date and
    // number.
    std::memcpy(&l, contract_line_key("K1", nullptr, number).data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'C';
    field_set(l.warehouse, "**");
    field_set(l.product, code);
    contract_line_x_init(terms);
    return l;
}

TEST_F(ContractLineCopies, AStandardCommentBecomesCommentLinesOnFreeNumbers) {
    // The second text is blank, so the third has to move up to the number right after the first.
    put_standard_comment("STD1", {"first text", "", "third text", "", ""});
    put_line("K1", {1, 'P', "P1", 1, 1});
    contract_line_terms t;
    const contract_line l = comment_line(2, "STD1", t);
    // Number 2 is still free, hence existing is false; the call would be refused if a line held
    // that number.
    ASSERT_TRUE(contract_comment_expand(false, false, header_of("K1"), l, t));
    const std::vector<stored_line> all = lines_of("K1");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].number, "0002");
    EXPECT_EQ(all[1].text, "first text");
    EXPECT_EQ(all[1].product, "");
    EXPECT_EQ(all[2].number, "0003");
    EXPECT_EQ(all[2].text, "third text");
}

TEST_F(ContractLineCopies, ASupplierAndUserCommentComesBeforeTheStandardOne) {
    put_standard_comment("STD1", {"standard", "", "", "", ""});
    {
        contract_header h{};
        contract_header_terms ht{};
        contract_header_read(3, "K1", 0, h, ht);
        // The supplier and user comment is looked up by the header's buyer, so the stored header
        // must name the same user as the comment's key.
        field_set(h.buyer, "ann");
        contract_header_rewrite(3, h, ht);
    }
    pousc_row u{};
    std::memset(&u, ' ', sizeof u);
    char key[24];
    supp_comm_key(key, "SUP1", "ann", "STD1");
    // The key takes 22 characters, and the terminator goes in the byte after them.
    std::memcpy(u.comm_key, key, 22);
    u.comm_key[22] = '\0';
    // Written as the second of the six texts, at byte 54 + 41 = 95. The first stays blank and must
    // not become a line.
    std::memcpy(reinterpret_cast<char*>(&u) + 54 + 41, "own words", 9);
    put_row(path_of(559, "pousc.m").c_str(), u);
    struct {
        bool from_standard;
        const char* text;
    } cases[] = {{false, "own words"}, {true, "standard"}};
    for (const auto& c : cases) {
        clear_table(path_of(POSCHEDD_FILE, "poschedd.m").c_str());
        clear_table(path_of(POSCHDDC_FILE, "poschddc.m").c_str());
        contract_line_terms t;
        const contract_line l = comment_line(1, "STD1", t);
        ASSERT_TRUE(contract_comment_expand(false, c.from_standard, header_of("K1"), l, t));
        const std::vector<stored_line> all = lines_of("K1");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].text, c.text);
    }
}

TEST_F(ContractLineCopies, ExpandingBeforeATakenNumberStopsAndChangesNoOtherLine) {
    put_standard_comment("STD1", {"one", "two", "three", "", ""});
    put_line("K1", {1, 'C', "OLD", 0, 0});
    put_line("K1", {2, 'P', "P2", 4, 5});
    put_line("K1", {3, 'P', "P3", 1, 1});
    // The value of the stored lines, 4 * 5 + 1 * 1.
    contract_total_set(21);
    // The key script answers the pop-up, and the transcript records which message was shown.
    const child_result r = in_process(
        [] {
            contract_line_terms t;
            const contract_line l = comment_line(1, "STD1", t);
            EXPECT_FALSE(contract_comment_expand(true, true, header_of("K1"), l, t));
            // One comment line replaced another, both without value, so the total must not move.
            EXPECT_DOUBLE_EQ(contract_total(), 21);
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The message names the first number that was refused.
    EXPECT_NE(r.transcript.find("POPUP comment_lines_taken (\"0002"), std::string::npos) << r.transcript;
    const std::vector<stored_line> all = lines_of("K1");
    ASSERT_EQ(all.size(), 3u);
    // The refusal does not undo the line written before it.
    EXPECT_EQ(all[0].text, "one") << "the line being saved takes the first text";
    EXPECT_EQ(all[1].product, "P2");
    EXPECT_EQ(all[2].product, "P3");
}

TEST_F(ContractLineCopies, AMissingStandardCommentWritesNothing) {
    const child_result r = in_process(
        [] {
            contract_line_terms t;
            const contract_line l = comment_line(1, "NONE", t);
            EXPECT_FALSE(contract_comment_expand(false, true, header_of("K1"), l, t));
        },
        "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP standard_comm_missing (\"NONE"), std::string::npos) << r.transcript;
    // The lookup fails before any write, so not even the line's own number is used.
    EXPECT_TRUE(lines_of("K1").empty());
}

TEST_F(ContractLineCopies, TheDialogRefusesBadPeriodsAndAsksAboutOverlaps) {
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 120});
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            contract_mode_set(true);
            // The dialog passes straight on to contract_line_copy_write, so the coding has to be
            // open before it starts.
            ponl_setup("", 1.0);
            // 1M is refused, a count of 0 too; 7D overlaps: declined once,
            // then copied twice.
            EXPECT_TRUE(contract_line_copy(contract_line_key("K1", nullptr, 1).c_str(), header_of("K1")));
            ponl_close();
        },
        "=1M\nTAB\n=2\nF9\nENTER\n=7D\nTAB\n=0\nF9\nENTER\n=2\nF9\nF1\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has_text(r.transcript, "POPUP invalid_rep_period (\"1M\")")) << r.transcript;
    EXPECT_TRUE(has_text(r.transcript, "POPUP invalid_periods")) << r.transcript;
    const std::vector<stored_line> all = lines_of("K1");
    ASSERT_EQ(all.size(), 3u) << r.transcript;
    // 7 days on from 100 and 120; the second copy is 14 days on from the source.
    EXPECT_EQ(all[1].start, 107);
    EXPECT_EQ(all[1].end, 127);
    EXPECT_EQ(all[2].start, 114);
    EXPECT_EQ(all[2].end, 134);
}

// Each bad period typed in the dialog is refused and nothing is copied; a
// first copy that would start before the line ends asks first, and the
// clerk may go back to the period.
TEST_F(ContractLineCopies, TheDialogRefusesEachBadPeriodAndWarnsOfAnOverlap) {
    // With this line's dates "7D" starts the first copy on 107, before 120, so the last case
    // brings the question and not a refusal.
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 0, 'N', 100, 120});
    struct {
        const char* period;
        const char* shown;
    } cases[] = {
        {"1M", "POPUP invalid_rep_period (\"1M\")"},
        {"0D", "POPUP invalid_rep_period (\"0D\")"},
        {"D", "POPUP invalid_rep_period (\"D\")"},
        {"5X", "POPUP invalid_rep_period (\"5X\")"},
        {"7D", "The first copy starts before this line ends"},
    };
    // No case copies anything, so the one stored line serves them all and the count of 1 holds
    // after each.
    for (const auto& c : cases) {
        const child_result r = in_process(
            [] {
                setapp("pq", "schedule_entry", 10);
                contract_mode_set(true);
                ponl_setup("", 1.0);
                contract_line_copy(contract_line_key("K1", nullptr, 1).c_str(), header_of("K1"));
                ponl_close();
            },
            // A refusal's pop-up, or the overlap's question, answered; then
            // the dialog is left.
            std::string("=") + c.period + "\nTAB\n=2\nF9\n" + (c.period[0] == '7' ? "F1\n" : "ENTER\n") + "F1\n");
        EXPECT_EQ(r.status, 0) << c.period << "\n" << r.transcript;
        EXPECT_TRUE(has_text(r.transcript, c.shown)) << c.period << "\n" << r.transcript;
        // The result of the dialog is not looked at; that no line was added is read from the
        // table.
        EXPECT_EQ(lines_of("K1").size(), 1u) << c.period << "\n" << r.transcript;
    }
}

// Expanding a comment on a line with lines after it writes its texts to
// the free numbers before them: the following lines, their index rows and
// the running total stay as they were.
TEST_F(ContractLineCopies, ExpandingBeforeFreeNumbersFillsThemAndKeepsTheFollowingLines) {
    // Two texts around a blank one take numbers 1 and 2, and 3 stays free before the line at 4.
    put_standard_comment("STD1", {"one", "", "two", "", ""});
    put_line("K1", {1, 'C', "OLD", 0, 0});
    put_line("K1", {4, 'P', "P4", 4, 5});
    contract_total_set(20);
    const child_result r = in_process([] {
        contract_line_terms t;
        const contract_line l = comment_line(1, "STD1", t);
        EXPECT_TRUE(contract_comment_expand(true, true, header_of("K1"), l, t));
        EXPECT_DOUBLE_EQ(contract_total(), 20);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<stored_line> all = lines_of("K1");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].number, "0001");
    EXPECT_EQ(all[0].text, "one");
    EXPECT_EQ(all[1].number, "0002");
    EXPECT_EQ(all[1].text, "two");
    EXPECT_EQ(all[2].number, "0004");
    EXPECT_EQ(all[2].product, "P4");
    contract_line_index row{};
    char key[RECORD_KEY_MAX + 1];
    // Looks up the following line by contract, type and number, to show that its index row is
    // still there under its old number.
    std::snprintf(key, sizeof key, "%-10.10sP0004", "K1");
    EXPECT_GE(ARead(FileOpen(POSCHDDM_FILE, 3), DBI_EQUAL, key, 2, 0, &row, sizeof row), 0);
}

// With the nominal ledger a copied line needs an account: a comment line
// has no coding and is copied as it is; a line without its account stops
// the copy there with "copy_error_nl", the lines before it copied, none
// after, and no line is left without its coding.
TEST_F(ContractLineCopies, WithTheNominalLedgerCommentsCopyUncodedAndAnUncodedLineStopsTheCopy) {
    set_key("NL_INSTAL", "YES");
    // Sets the account layout to match the code below, two characters and three with a dash
    // between.
    set_key("NLCODESTR", "2-3");
    clear_table("nl/nlmast.m");
    nlmast_row posting{};
    // The account must be on file in the nominal ledger, as the ledger is switched on for this
    // test.
    field_set(posting.nominal_code, "AB-123");
    posting.code_type[0] = 'P';
    put_row("nl/nlmast.m", posting);
    put_line("K1", {1, 'P', "P1", 10, 2, 0, 4});
    put_line("K1", {2, 'C', "NOTE", 0, 0});
    put_line("K1", {3, 'P', "P3", 1, 1});
    put_line("K1", {4, 'P', "P4", 1, 1});
    put_header("K2", 0, 0);
    const child_result r = in_process(
        [] {
            setapp("pq", "schedule_entry", 10);
            for (int n : {1, 4})
                ASSERT_EQ(ponl_code_add('S', contract_line_key("K1", nullptr, n).c_str(), "", "AB-123", 99, 0, 2), -1);
            EXPECT_FALSE(contract_lines_copy_all("K1", header_of("K2")));
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has_text(r.transcript, "POPUP copy_error_nl (\"K1")) << r.transcript;
    const std::vector<stored_line> copy = lines_of("K2");
    // The product line and the comment before the uncoded line, each committed on its own.
    ASSERT_EQ(copy.size(), 2u) << r.transcript;
    EXPECT_EQ(copy[0].product, "P1");
    EXPECT_EQ(copy[1].text, "comment NOTE");
    EXPECT_EQ(std::string(rtrim(ponl_line_account(contract_line_key("K2", nullptr, 1).c_str(), 'S'))), "AB-123");
    // Checks the coding as well as the line, since the coding is written first within the
    // transaction.
    EXPECT_DOUBLE_EQ(ponl_codes_value(contract_line_key("K2", nullptr, 3).c_str()), 0) << "nothing coded for line 3";
    set_key("NL_INSTAL", "N");
    // SetUp resets NL_INSTAL but not this setting, so it is put back here for the tests that
    // follow.
    set_key("NLCODESTR", nullptr);
}

}  // namespace
