// Selection values of generic enquiry windows: how a text splits into
// items, which items are references and what makes one invalid.
#include "records/enquiry/enquiry_selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dictionary.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/enquiry/enquiry_definitions.h"

namespace {

// Initialised before main runs, and so before any suite or test writes to a table.
TempCompanyEnvironment* const company = audit_company();

constexpr int kOrders = 212;  // plreghst.m: code (6), qty (long), price (double)

// Each parse overwrites the items, references and transcript held here, so a test has to check one
// result before it parses the next text.
class EnquirySelection : public ::testing::Test {
protected:
    // The table is defined once for the suite and must exist before SetUp, which asks for its
    // description each time.
    static void SetUpTestSuite() {
        define_test_table(kOrders, "test_enq_orders", 40,
                          {{"code", 1, 0, 6, false}, {"qty", 3, 8, 4, false}, {"price", 5, 16, 8, false},
                           {"name", 1, 24, 16}},
                          {"code"});
    }
    void SetUp() override {
        model_.tables.clear();
        model_.windows.clear();
        enq_table_entry t;
        t.name = "test_enq_orders";
        t.description.reset(db_describe("test_enq_orders", 0));
        ASSERT_NE(t.description, nullptr);
        // Moved because the entry owns its description; the windows below refer to it by index 0,
        // not by pointer.
        model_.tables.push_back(std::move(t));
        // W1 and W2 on the chain, X a cross-reference window.
        for (const auto& [name, level] : std::vector<std::pair<const char*, int>>{{"W1", 1}, {"W2", 2}, {"X", 0}}) {
            enq_window w;
            w.name = name;
            w.level = level;
            w.table = 0;
            model_.windows.push_back(w);
        }
    }
    // Looks in the description the model itself holds, so the column belongs to the same table
    // that the windows resolve to.
    const db_column* column(const char* name) { return db_findcol(model_.tables[0].description.get(), name); }

    // Parses text for the column with the reference level; the pop-ups shown
    // are in the transcript.
    bool parse(const std::string& text, const char* col, int level, int decimals = -1) {
        bool ok = false;
        // Run under a script so that a pop-up has a key to answer it and shown_ holds the
        // transcript of this one call.
        shown_ = screen_scripted("F9\n", [&] {
            ok = enq_selection_parse(context_, text, from_, to_, column(col), &from_ref_, &to_ref_, decimals, level,
                                     model_);
        });
        return ok;
    }

    // Left at its defaults, it has no related table, which is what makes "P" an ordinary window
    // name in these tests.
    enq_run_context context_;
    enq_model model_;
    std::string from_, to_, shown_;
    const db_column* from_ref_ = nullptr;
    const db_column* to_ref_ = nullptr;
};

TEST_F(EnquirySelection, ItemsSplitAtTheFirstColon) {
    struct split_case {
        const char* text;
        const char* from;
        const char* to;
    };
    // "X:" and ":X" leave one limit open, while "AB" without a colon must fill both. Level 0 sets
    // no limit on references, and none is expected from these literals.
    for (const split_case& c : {split_case{"10:20", "10", "20"}, split_case{"X:", "X", ""}, split_case{":X", "", "X"},
                                split_case{"AB", "AB", "AB"}}) {
        ASSERT_TRUE(parse(c.text, "code", 0)) << c.text << shown_;
        EXPECT_EQ(from_, c.from) << c.text;
        EXPECT_EQ(to_, c.to) << c.text;
        EXPECT_EQ(from_ref_, nullptr);
        EXPECT_EQ(to_ref_, nullptr);
    }
}

TEST_F(EnquirySelection, ANumberWithAPointIsALiteralAWindowAndColumnAReference) {
    ASSERT_TRUE(parse("1.5", "price", 0)) << shown_;
    EXPECT_EQ(from_, "1.5");
    EXPECT_EQ(from_ref_, nullptr);
    // Level 2 lets W1 at level 1 through. The items come back as "W1" without the column, which is
    // found only in the reference.
    ASSERT_TRUE(parse("W1.code:W1.code", "code", 2)) << shown_;
    EXPECT_EQ(from_, "W1");
    EXPECT_EQ(to_, "W1");
    ASSERT_NE(from_ref_, nullptr);
    EXPECT_EQ(from_ref_->name, "code");
}

TEST_F(EnquirySelection, RefusedItems) {
    struct refusal {
        const char* text;
        const char* column;
        int level;
        int decimals;
        const char* popup;
    };
    // W2 at level 2 and W1 at level 1 each fail against a limit equal to their own level, so the
    // limit itself is excluded. X fails for being at level 0, whatever the limit. "colour" is
    // short enough for a name, so its pop-up has to come from the dictionary check and not from
    // the length test.
    const std::vector<refusal> cases = {
        {"W2.code", "code", 2, -1, "xref_window_too_late"},
        {"W1.code", "code", 1, -1, "xref_window_too_late"},
        {"X.code", "code", 2, -1, "xref_window_detail"},
        {"Q.code", "code", 2, -1, "xref_window_missing"},
        // No related table: P is only a window name, and there is none.
        {"P.code", "code", 2, -1, "xref_window_missing"},
        {"W1.colour", "code", 2, -1, "column_missing"},
        {"1.255", "price", 0, 2, "too_many_dec"},
    };
    for (const refusal& c : cases) {
        EXPECT_FALSE(parse(c.text, c.column, c.level, c.decimals)) << c.text;
        // The message key is looked for as well as the refusal, since an item refused for the
        // wrong reason would otherwise pass.
        EXPECT_NE(shown_.find(std::string("POPUP ") + c.popup), std::string::npos) << c.text << "\n" << shown_;
    }
    // Within the decimals the floating literal is taken.
    EXPECT_TRUE(parse("1.25", "price", 0, 2)) << shown_;
}

TEST_F(EnquirySelection, FormattingConvertsLiteralsAndKeepsReferences) {
    std::string out;
    // The "." makes the first item a reference, which has to come through unconverted next to a
    // literal.
    ASSERT_TRUE(enq_selection_format(out, "W1.code:ZZ", DB_TEXT, 'E'));
    EXPECT_EQ(out, "W1.code:ZZ");
    ASSERT_TRUE(enq_selection_format(out, "AB", DB_TEXT, 'I'));
    EXPECT_EQ(out, "AB");
    bool ok = true;
    const std::string shown = screen_scripted("F9\n", [&] {
        // 40 + 1 + 38 makes 79 characters, one too many; the last check takes one "A" away and 78
        // are accepted. The refused call needs the script because it shows a pop-up.
        ok = enq_selection_format(out, std::string(40, 'A') + ":" + std::string(38, 'B'), DB_TEXT, 'E');
    });
    EXPECT_FALSE(ok);
    EXPECT_NE(shown.find("POPUP too_large_formatted"), std::string::npos) << shown;
    EXPECT_TRUE(enq_selection_format(out, std::string(39, 'A') + ":" + std::string(38, 'B'), DB_TEXT, 'E'));
}

}  // namespace

namespace {

void put_window(const char* enquiry, const char* window, const char* level, const char* join_type = "",
                const char* join_target = "") {
    // Zeroed first, so that fields not set here are the same in every run.
    ceenqw_row w{};
    char key[64];
    // Both names are padded with blanks to 20 characters, giving 40 in all, so key + 20 is where
    // the window's name begins.
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", enquiry, window);
    std::memcpy(w.enquiry_name, key, 20);
    field_set(w.window_name, std::string(key + 20, 20));
    std::memcpy(w.level_enquiry, key, 20);
    // Right-aligned in three characters: "1" becomes two blanks and "1", and an empty level
    // becomes three blanks, which stands for a window off the chain.
    std::snprintf(w.level, sizeof w.level, "%3.3s", level);
    field_set(w.table_name, "test_enq_orders");
    field_set(w.join_type, join_type);
    field_set(w.join_target, join_target);
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but carries
    // on.
    ASSERT_GE(AWrite(FileOpen(ENQ_WINDOW_FILE, 1), &w, sizeof w, 0), 0) << errcode;
}

void put_column(const char* enquiry, const char* window, const char* column, const char* value) {
    ceenqc_row c{};
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", enquiry, window);
    std::memcpy(c.enquiry_name, key, 20);
    std::memcpy(c.window_name, key + 20, 20);
    field_set(c.column_name, column);
    // Stored as given, so the tests can write references such as "W1.code:W2.code" directly.
    field_set(c.selection_value, value);
    ASSERT_GE(AWrite(FileOpen(ENQ_COLUMN_FILE, 1), &c, sizeof c, 0), 0) << errcode;
}

}  // namespace

// The levels a window's references reach, and the level a cross-reference
// window is joined from, read from the stored definition.
TEST(EnquiryDefinitions, ReferenceAndJoiningLevels) {
    // W3 refers to levels 1 and 2, so its highest is 2, through W2; its "AB" adds nothing. W2
    // holds only literals and gives -1. XR is the join target of W2 at level 2 and is expected at
    // 3, one more, while W3 is joined from nowhere and gives 0.
    put_window("LEVELS", "W1", "1");
    put_window("LEVELS", "W2", "2", "W", "XR");
    put_window("LEVELS", "W3", "3");
    put_window("LEVELS", "XR", "");
    put_column("LEVELS", "W3", "code", "W1.code:W2.code");
    put_column("LEVELS", "W3", "name", "AB");
    put_column("LEVELS", "W2", "code", "10:20");
    std::string highest;
    EXPECT_EQ(enq_reference_level("LEVELS", "W3", nullptr, &highest), 2);
    EXPECT_EQ(highest, "W2");
    EXPECT_EQ(enq_reference_level("LEVELS", "W2", nullptr, nullptr), -1);
    EXPECT_EQ(enq_joining_level("LEVELS", "XR", nullptr), 3);
    EXPECT_EQ(enq_joining_level("LEVELS", "W3", nullptr), 0);
}

// A blank attribute key gives the default; a prefixed message key falls
// back to the plain one.
TEST(EnquiryDefinitions, AttributesAndMessageKeys) {
    // The second argument is the default: the blank key returns 9, the stored "5" wins over 3, and
    // a key that was never stored gives its default 3.
    test_put_key("CEENQATTI", "");
    test_put_key("CEENQATTA", "5");
    EXPECT_EQ(enq_attribute("CEENQATTI", 9), 9);
    EXPECT_EQ(enq_attribute("CEENQATTA", 3), 5);
    EXPECT_EQ(enq_attribute("CEENQNONE", 3), 3);
    EXPECT_EQ(enq_message_key("W1", "xref_window_missing"), "xref_window_missing");
}

namespace {

// An empty related makes an enquiry of no table, like "FREE" below.
void put_header(const char* name, const char* related) {
    ceenqh_row h{};
    field_set(h.enquiry_name, name);
    field_set(h.description, std::string("About ") + name);
    field_set(h.related_table, related);
    ASSERT_GE(AWrite(FileOpen(ENQ_HEADER_FILE, 1), &h, sizeof h, 0), 0) << errcode;
}

}  // namespace

// The enquiries offered for a table: its own, and those of no table only
// when asked for; the excluded one never.
TEST(EnquiryDefinitions, TheEnquiryBrowseListsThoseOfTheTable) {
    put_header("BY_ORDER", "test_enq_orders");
    put_header("BY_LINE", "test_enq_lines");
    put_header("FREE", "");
    char name[21] = "";
    // F1 leaves the browse without a choice; the transcript still shows which enquiries were
    // listed.
    const std::string own =
        screen_scripted("F1\n", [&] { enq_browse_enquiries(name, "", "test_enq_orders", 0, ""); });
    EXPECT_NE(own.find("BY_ORDER"), std::string::npos) << own;
    EXPECT_EQ(own.find("BY_LINE"), std::string::npos) << own;
    EXPECT_EQ(own.find("FREE"), std::string::npos) << own;
    // The 1 adds the enquiries of no table, and the last argument takes BY_ORDER out although it
    // belongs to the table asked for.
    const std::string with_free =
        screen_scripted("F1\n", [&] { enq_browse_enquiries(name, "", "test_enq_orders", 1, "BY_ORDER"); });
    EXPECT_NE(with_free.find("FREE"), std::string::npos) << with_free;
    EXPECT_EQ(with_free.find("BY_ORDER"), std::string::npos) << with_free;
    bool chosen = false;
    // BY_LINE is the only header put for this table, so F9 on the untouched list must return it.
    screen_scripted("F9\n", [&] { chosen = enq_browse_enquiries(name, "", "test_enq_lines", 0, ""); });
    EXPECT_TRUE(chosen);
    EXPECT_STREQ(name, "BY_LINE");
}
