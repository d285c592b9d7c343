// Free texts of documents on a temporary company: saved, loaded, erased
// and copied through the text tables, and edited on the maintenance screen
// through the script driver.
#include "common/screens/extended_texts/extended_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "records/lists/linked_list.h"

namespace {

using common_test::in_process;

// Created during static initialisation, before the tests; the fixture opens its company "t1" anew
// for each of them.
const auto* env = temp_company();

// A table row cut down to what the tests compare. The defaulted comparison lets a whole table be
// checked against a literal list, order included.
struct stored {
    std::string key, prin, text;
    bool operator==(const stored&) const = default;
};

// GoogleTest prints the rows through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& o, const stored& s) {
    return o << "{" << s.key << "|" << s.prin << "|" << s.text << "}";
}

// The rows of a text table at path (key, print code, text), in key order;
// key_len, prin_at and text_at as the table lays them out.
std::vector<stored> rows(const char* path, int key_len, int prin_at, int text_at, int row_len) {
    std::vector<stored> out;
    // A table that cannot be opened gives an empty result, the same as a table without rows.
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return out;
    std::vector<char> row(static_cast<size_t>(row_len));
    char key[64] = {};
    // The first read asks for DBI_FIRST because nothing has been collected yet; each row found is
    // added, so later reads ask for DBI_NEXT. A negative status ends the loop, whether it is the
    // end of the table or a failure.
    while (dbi_read(h, out.empty() ? DBI_FIRST : DBI_NEXT, key, 1, 0, row.data(), row_len) >= 0)
        out.push_back({std::string(row.data(), static_cast<size_t>(key_len)), std::string(row.data() + prin_at),
                       std::string(rtrim(row.data() + text_at))});
    dbi_close(h, 0);
    return out;
}

// The key is the order number right-aligned in 10 characters and the text number right-aligned in
// 3: "      ORD1  1". With its end byte it takes 14 bytes; a print code of 4 follows, then the
// text of 71 from 18 on, which makes the row 89 bytes.
std::vector<stored> header_rows() { return rows("op/ophtxt.m", 13, 14, 18, 89); }
std::vector<stored> invoice_rows() { return rows("op/opihtxt.m", 13, 14, 18, 89); }
// Here the order number is left-aligned, unlike in the header tables: 10 characters, 4 for the
// line and 3 for the text number, as in "ORD1         2  1". The longer key moves the print code
// and the text on by four bytes.
std::vector<stored> line_rows() { return rows("op/opxtxt.m", 17, 18, 22, 93); }

// A text list of the (print code, text) pairs.
struct text_list {
    ll_list list{};
    explicit text_list(std::initializer_list<std::pair<const char*, const char*>> lines = {}) {
        xtext_list_init(&list);
        for (const auto& [prin, text] : lines) add(prin, text);
    }
    // Releases the elements at the end of the scope, also when a failed ASSERT leaves the test
    // early.
    ~text_list() { ll_destroy(&list); }
    void add(const char* prin, const char* text) {
        xtext_line line{};
        field_set(line.prin, prin);
        field_set(line.text, text);
        ll_write(&list, &line);
    }
    std::vector<std::pair<std::string, std::string>> lines() {
        std::vector<std::pair<std::string, std::string>> out;
        xtext_line line{};
        // Line numbers start at 1, and the first number without an element ends the loop.
        for (int n = 1; ll_read0_nth(&list, n, &line); ++n) out.emplace_back(line.prin, line.text);
        return out;
    }
};

// The customer's standard texts: count lines "Line n" (the print code in
// the extension table when that is installed).
void customer_texts(const char* text_key, int count) {
    text_list l;
    for (int n = 1; n <= count; ++n) l.add("ds", ("Line " + std::to_string(n)).c_str());
    // A failed ASSERT in a helper leaves only the helper; the calling test runs on and is reported
    // as failed.
    ASSERT_EQ(xtext_save_customer(&l.list, text_key, 1), 0);
}

struct ExtendedTexts : ::testing::Test {
    // Both page settings are removed, so a copy takes every page unless a test sets one. The
    // tables, keys and projects are put in place first, and only then is the record layer shut
    // down and the company opened, so that each test starts on a fresh opening.
    void SetUp() override {
        for (const char* t : {"op/ophtxt.m", "op/opihtxt.m", "op/opxtxt.m", "sl/slctxt.m", "sl/slcxtxt.m"})
            common_test::clear_table(t);
        common_test::set_key("OPTEXTPG", nullptr);
        common_test::set_key("OPINVTXT", nullptr);
        common_test::set_projects({"DA0720"});  // the print codes of customer texts
        dbi_shutdown();
        db_company_open("t1");
    }
};

TEST_F(ExtendedTexts, ASaveReplacesTheTextsKeepingInnerBlankLinesOnly) {
    text_list old({{"di", "old one"}, {"di", "old two"}, {"di", "old three"}});
    ASSERT_EQ(xtext_save_order_header(&old.list, "ORD1"), 0);
    // The last two lines are blank and are dropped whatever their print codes are; a text of
    // blanks counts as blank too. The blank second line stays, because a line with text follows
    // it. The empty first code is stored as "di". Of the three old rows, none may remain.
    text_list l({{"", "First"}, {"dx", ""}, {"d", "Third"}, {"ds", "   "}, {"di", ""}});
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    EXPECT_EQ(header_rows(), (std::vector<stored>{{"      ORD1  1", "di", "First"},
                                                  {"      ORD1  2", "dx", ""},
                                                  {"      ORD1  3", "d", "Third"}}));
    EXPECT_EQ(l.list.count, 3) << "trailing blank lines leave the list too";

    text_list back;
    ASSERT_EQ(xtext_load_header(&back.list, "ORD1"), 0);
    EXPECT_EQ(back.lines(), (std::vector<std::pair<std::string, std::string>>{
                                {"di", "First"}, {"dx", ""}, {"d", "Third"}}));

    // Saving an empty list is a way to erase a document's texts, not an error.
    text_list empty;
    ASSERT_EQ(xtext_save_order_header(&empty.list, "ORD1"), 0);
    EXPECT_TRUE(header_rows().empty());
}

// The same order number is saved as header, invoice and line texts, so a row written to or erased
// from the wrong table would show up in the counts.
TEST_F(ExtendedTexts, EachTypeKeepsItsOwnTableAndDocument) {
    text_list l({{"di", "Deliver to gate 4"}});
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    ASSERT_EQ(xtext_save_invoice_header(&l.list, "ORD1"), 0);
    ASSERT_EQ(xtext_save_line(&l.list, "ORD1         2"), 0);
    ASSERT_EQ(xtext_save_line(&l.list, "ORD2         1"), 0);
    EXPECT_EQ(invoice_rows(), (std::vector<stored>{{"      ORD1  1", "di", "Deliver to gate 4"}}));
    EXPECT_EQ(line_rows().size(), 2u);

    // A document whose key another one's begins with keeps its texts.
    ASSERT_EQ(xtext_delete_line("ORD1         2"), 0);
    // Only the row of ORD2 may remain, which shows that the erase stopped at the end of the given
    // line key.
    EXPECT_EQ(line_rows(), (std::vector<stored>{{"ORD2         1  1", "di", "Deliver to gate 4"}}));
    ASSERT_EQ(xtext_delete_invoice_header("ORD1"), 0);
    EXPECT_TRUE(invoice_rows().empty());
    EXPECT_EQ(header_rows().size(), 1u);

    // The statement flag of the customer's texts comes back with them.
    ASSERT_EQ(xtext_save_customer(&l.list, "CUST1", 1), 0);
    text_list c;
    int statement = 0;
    ASSERT_EQ(xtext_load_customer(&c.list, "CUST1", &statement), 0);
    EXPECT_EQ(statement, 1);
    ASSERT_EQ(xtext_save_customer(&l.list, "CUST1", 0), 0);
    // Loading appends, so the list now holds the customer's line twice; only the flag is looked at
    // here.
    ASSERT_EQ(xtext_load_customer(&c.list, "CUST1", &statement), 0);
    EXPECT_EQ(statement, 0);
    // Their print codes go with them.
    EXPECT_EQ(rows("sl/slcxtxt.m", 11, 12, 12, 16).size(), 1u);
    // Erasing must clear both tables, or print codes would be left behind without their texts. The
    // offsets given to rows matter little in these checks, since only the presence of rows is
    // tested.
    ASSERT_EQ(xtext_delete_customer("CUST1"), 0);
    EXPECT_TRUE(rows("sl/slcxtxt.m", 11, 12, 12, 16).empty());
    EXPECT_TRUE(rows("sl/slctxt.m", 11, 12, 12, 84).empty());
}

// ORD10 begins with the characters of ORD1, so an erase that compared only those four characters
// would take its texts too. Padding the order number to 10 characters keeps the two apart.
TEST_F(ExtendedTexts, AnOrderDeletedByTypeLosesItsHeaderAndEveryLineText) {
    text_list l({{"di", "a"}, {"di", "b"}});
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD10"), 0);
    ASSERT_EQ(xtext_save_line(&l.list, "ORD1         1"), 0);
    ASSERT_EQ(xtext_save_line(&l.list, "ORD1         2"), 0);
    ASSERT_EQ(xtext_save_line(&l.list, "ORD10        1"), 0);
    EXPECT_EQ(xtext_delete_by_type(6, "ORD1"), 0) << "other types do nothing";
    // Three order lines with two texts each make the six rows that type 6 must leave alone.
    EXPECT_EQ(line_rows().size(), 6u);
    ASSERT_EQ(xtext_delete_by_type(5, "ORD1"), 0);
    const auto header = header_rows();
    ASSERT_EQ(header.size(), 2u);
    // The remaining header key has five blanks before ORD10, while the line key below has the
    // order number at its start.
    EXPECT_EQ(header[0].key, "     ORD10  1");
    const auto lines = line_rows();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].key, "ORD10        1  1");
}

TEST_F(ExtendedTexts, LineTextsOfAnOrderAreCopiedNumberedOnOverTheOrder) {
    text_list one({{"di", "1a"}, {"ds", "1b"}});
    text_list two({{"dx", "2a"}, {"di", "2b"}});
    ASSERT_EQ(xtext_save_line(&one.list, "FROM         1"), 0);
    ASSERT_EQ(xtext_save_line(&two.list, "FROM         2"), 0);
    ASSERT_EQ(xtext_copy_lines(5, "TO", "FROM"), 0);
    std::vector<stored> copied;
    // The prefix is the target's number padded to all 10 characters, so the rows of the source
    // order are left out.
    for (const auto& r : line_rows())
        if (r.key.rfind("TO        ", 0) == 0) copied.push_back(r);
    EXPECT_EQ(copied, (std::vector<stored>{{"TO           1  1", "di", "1a"},
                                          {"TO           1  2", "ds", "1b"},
                                          {"TO           2  3", "dx", "2a"},
                                          {"TO           2  4", "di", "2b"}}));
    // A source without texts is no failure: the copy returns 0 and writes nothing.
    ASSERT_EQ(xtext_copy_header(5, "TO", "FROM"), 0);
    EXPECT_TRUE(header_rows().empty()) << "the source has no header texts";
    ASSERT_EQ(xtext_save_order_header(&one.list, "FROM"), 0);
    ASSERT_EQ(xtext_copy_header(5, "TO", "FROM"), 0);
    EXPECT_EQ(header_rows().front(), (stored{"        TO  1", "di", "1a"}));
    EXPECT_EQ(header_rows().at(1), (stored{"        TO  2", "ds", "1b"}));
}

// The second valid case puts a range of one page, a page out of order, an overlap and a trailing
// blank together; the pages still come out sorted and each once, since the list is keyed. "0007"
// is refused although its number would be 7, so the number alone does not decide.
TEST_F(ExtendedTexts, PageListsAreParsedWhole) {
    const struct {
        const char* value;
        bool valid;
        std::vector<int> pages;
    } cases[] = {
        {"1,3-4", true, {1, 3, 4}},
        {"4-4,2,3-5 ", true, {2, 3, 4, 5}},
        {"100", true, {100}},
        {"0", false, {}},
        {"101", false, {}},
        {"5-2", false, {}},
        {"1,,2", false, {}},
        {"1-2-3", false, {}},
        {"1;2", false, {}},
        {"0007", false, {}},
        {"-3", false, {}},
    };
    for (const auto& c : cases) {
        ll_list pages{};
        // The parser creates the list even when the value is refused, so it can be read and must
        // be destroyed in both cases.
        EXPECT_EQ(xtext_page_list_parse(c.value, &pages) != 0, c.valid) << c.value;
        std::vector<int> got;
        // Room for three digits and the end byte, the form in which a page number is stored.
        char entry[4];
        for (int n = 1; ll_read_nth(&pages, n, 0, nullptr, entry); ++n) got.push_back(std::atoi(entry));
        EXPECT_EQ(got, c.pages) << c.value;
        ll_destroy(&pages);
    }
}

TEST_F(ExtendedTexts, CustomerTextsAreCopiedByTheChosenPages) {
    // With 10 lines to a page, 45 lines make four full pages and a fifth of five lines.
    customer_texts("CUST1", 45);
    text_list old({{"di", "stays when the setting is wrong"}});
    ASSERT_EQ(xtext_save_order_header(&old.list, "ORD1"), 0);
    ASSERT_EQ(xtext_save_invoice_header(&old.list, "ORD1"), 0);

    for (const char* wrong : {"0", "101", "5-2"}) {
        common_test::set_key("OPTEXTPG", wrong);
        // ENTER closes the pop-up; without it in the script the call would be left waiting for a
        // key.
        const auto r = in_process([] { EXPECT_EQ(xtext_copy_by_type(5, "ORD1", "CUST1"), DBI_ERROR); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP syskey_invalid (\"OPTEXTPG\")"), std::string::npos) << r.transcript;
        // The old line must still be there, so the setting has to be checked before any stored
        // text is erased.
        EXPECT_EQ(header_rows().size(), 1u) << wrong;
    }

    common_test::set_key("OPTEXTPG", "1,3-4");
    const auto r = in_process([] { EXPECT_EQ(xtext_copy_by_type(5, "ORD1", "CUST1"), 0); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const auto copied = header_rows();
    ASSERT_EQ(copied.size(), 30u);
    EXPECT_EQ(copied[0], (stored{"      ORD1  1", "ds", "Line 1"}));
    EXPECT_EQ(copied[9].text, "Line 10");
    EXPECT_EQ(copied[10], (stored{"      ORD1 11", "ds", "Line 21"}));
    EXPECT_EQ(copied[29], (stored{"      ORD1 30", "ds", "Line 40"}));

    // A blank setting copies every line; blank lines at the end are not kept.
    text_list with_tail;
    xtext_load_customer(&with_tail.list, "CUST1", nullptr);
    // Adds three lines to the 45 loaded: a blank one, "inner" and another blank one. Only the last
    // has no text after it, so the save keeps 47.
    with_tail.add("di", "");
    with_tail.add("di", "inner");
    with_tail.add("di", "  ");
    ASSERT_EQ(xtext_save_customer(&with_tail.list, "CUST1", 0), 0);
    // Type 6 goes by OPINVTXT, which is still missing; the page list set above for OPTEXTPG must
    // have no effect here.
    const auto r2 = in_process([] { EXPECT_EQ(xtext_copy_by_type(6, "ORD1", "CUST1"), 0); });
    EXPECT_EQ(r2.status, 0) << r2.transcript;
    // The save dropped the customer's own blank line at the end; the inner
    // one stays, and the copy keeps it.
    EXPECT_EQ(invoice_rows().size(), 47u);
    EXPECT_EQ(invoice_rows().back().text, "inner");
    EXPECT_EQ(xtext_copy_by_type(7, "ORD1", "CUST1"), 0) << "other types do nothing";
}

// The middle one of three rows is held, so the work can fail after the first row has been erased.
// All three rows must be there afterwards, which holds only when the erase and the save are undone
// as a whole.
TEST_F(ExtendedTexts, ARowHeldByAnotherUserLeavesTheWholeDocumentAsItWas) {
    text_list l({{"di", "a"}, {"di", "b"}, {"di", "c"}});
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    common_test::with_row_locked("op/ophtxt.m", "      ORD1  2", [&] {
        text_list other({{"di", "new"}});
        EXPECT_EQ(xtext_save_order_header(&other.list, "ORD1"), LOCKED);
        EXPECT_EQ(xtext_delete_header("ORD1"), LOCKED);
    });
    EXPECT_EQ(header_rows().size(), 3u);
    EXPECT_EQ(header_rows()[0].text, "a");
}

// ---------------------------------------------------------------- the screen

// Runs the maintenance of the order header texts of ORD1 with the script.
common_test::child_result maintain(const std::string& script, int type = 5, const char* key = "ORD1") {
    // The statement switch is offered only for customer texts, type 1; for other types the flag
    // passed is 0.
    return in_process([&] { xtext_maintenance(type, key, type == 1); }, script);
}

TEST_F(ExtendedTexts, TheScreenSavesWhatWasTypedWithBlankCodesAsDi) {
    auto r = maintain("F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("pages = \"001\""), std::string::npos) << r.transcript;
    // The screen still shows one page for a document without texts, but saving it writes no blank
    // row.
    EXPECT_TRUE(header_rows().empty()) << "an empty list stores nothing";

    r = maintain("TAB\n=Deliver before noon\nTAB\n=dx\nTAB\n=Fragile\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(header_rows(), (std::vector<stored>{{"      ORD1  1", "di", "Deliver before noon"},
                                                  {"      ORD1  2", "dx", "Fragile"}}));

    // F1 leaves the stored texts as they were.
    r = maintain("TAB\n=Changed\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(header_rows()[0].text, "Deliver before noon");
}

// The first F9 brings up the pop-up instead of saving, and ENTER closes it. The "ds" typed next
// replaces the wrong code, so the cursor must be back on that field, and only the second F9 saves.
// The text typed before the refusal is kept.
TEST_F(ExtendedTexts, AWrongPrintCodeIsRefusedAndTheKeyIsNotActedOn) {
    const auto r = maintain("=zz\nTAB\n=Text\nF9\nENTER\n=ds\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP prin_error (\"zz\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(header_rows(), (std::vector<stored>{{"      ORD1  1", "ds", "Text"}}));
}

TEST_F(ExtendedTexts, LinesAreInsertedRemovedAndFound) {
    text_list l({{"di", "one"}, {"di", "two"}, {"di", "three"}});
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    // F4 on line 2 inserts a blank line there; F5 on line 1 removes it.
    auto r = maintain("TAB\nTAB\nF4\nTAB\n=inserted\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(header_rows().size(), 4u);
    EXPECT_EQ(header_rows()[1].text, "inserted");
    EXPECT_EQ(header_rows()[2].text, "two");
    r = maintain("F5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    ASSERT_EQ(header_rows().size(), 3u);
    EXPECT_EQ(header_rows()[0].text, "inserted");
    // F2 finds the text after the cursor; a missing one is told.
    r = maintain("F2\n=thr\nF9\nF2\n=nowhere\nF9\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP text_not_found (\"nowhere\")"), std::string::npos) << r.transcript;
    // F7 on the first page is told; F6 goes on to page 2.
    r = maintain("F7\nENTER\nF6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP first_page"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("page = \"002\""), std::string::npos) << r.transcript;
}

// 999 is the largest number that fits the three digits at the end of the key, where "
// ORD1999" is text 999 of ORD1. The refused F4 must leave the list whole, so that F9 stores the
// same 999 lines and the last one is not pushed out.
TEST_F(ExtendedTexts, AFullListTakesNoMoreLines) {
    text_list l;
    for (int n = 1; n <= XTEXT_MAX_LINES; ++n) l.add("di", ("L" + std::to_string(n)).c_str());
    ASSERT_EQ(xtext_save_order_header(&l.list, "ORD1"), 0);
    const auto r = maintain("F4\nENTER\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP too_many_lines"), std::string::npos) << r.transcript;
    const auto stored_rows = header_rows();
    ASSERT_EQ(stored_rows.size(), 999u);
    EXPECT_EQ(stored_rows.back(), (stored{"      ORD1999", "di", "L999"}));
}

// The customer has no stored texts yet, so F11 turns the switch from excluded to included, and F9
// stores that with the text.
TEST_F(ExtendedTexts, TheStatementSwitchOfCustomerTextsIsKept) {
    const auto r = maintain("TAB\n=Thank you for your order\nF11\nF9\n", 1, "CUST1");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Printed on statements"), std::string::npos) << r.transcript;
    text_list c;
    int statement = 0;
    ASSERT_EQ(xtext_load_customer(&c.list, "CUST1", &statement), 0);
    EXPECT_EQ(statement, 1);
    EXPECT_EQ(c.lines().at(0).second, "Thank you for your order");

    // Maintained where the switch is not offered, the texts keep it.
    const auto again = in_process([] { xtext_maintenance(1, "CUST1", 0); }, "TAB\n=Thank you\nF9\n");
    EXPECT_EQ(again.status, 0) << again.transcript;
    EXPECT_EQ(again.transcript.find("Printed on statements"), std::string::npos) << again.transcript;
    text_list d;
    ASSERT_EQ(xtext_load_customer(&d.list, "CUST1", &statement), 0);
    // The maintenance was called with a statement flag of 0, which only hides the switch; it must
    // not be stored as the new setting.
    EXPECT_EQ(statement, 1);
    EXPECT_EQ(d.lines().at(0).second, "Thank you");
}

}  // namespace
