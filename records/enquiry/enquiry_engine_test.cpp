// Loading and checking the definitions of generic enquiries: each broken
// definition is named in one pop-up list and shows no window.
#include "records/enquiry/enquiry_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/record_access.h"
#include "records/audit/audit_test_support.h"
#include "records/catalogue/catalogue.h"
#include "records/enquiry/enquiry_definitions.h"
#include "records/enquiry/enquiry_rows.h"

namespace {

TempCompanyEnvironment* const company = audit_company();

constexpr int kOrders = 213;  // plreghsg.m

struct window_spec {
    const char* name = "W1";
    const char* level = "1";
    const char* table = "test_eng_orders";
    const char* selection_form = "";
    const char* detail_form = "test_list";
    const char* high_column = "code";
    const char* prefix = "A";
    const char* sort = "";
    const char* select_on_entry = "";
    const char* join_type = "";
    const char* join_target = "";
};

struct column_spec {
    const char* window;
    const char* column;
    const char* value;
    const char* browse_1 = "";  // the browse enquiries F2 offers, with
    const char* browse_2 = "";  // the column of the row they give back
    const char* return_column = "";
    const char* start_table = "";
};

void put_enquiry(const char* name, const char* related, const std::vector<window_spec>& windows,
                 const std::vector<column_spec>& columns = {}) {
    ceenqh_row h{};
    field_set(h.enquiry_name, name);
    field_set(h.application, "enquiry_fixtures");
    field_set(h.related_table, related);
    ASSERT_GE(AWrite(FileOpen(ENQ_HEADER_FILE, 1), &h, sizeof h, 0), 0) << errcode;
    for (const window_spec& s : windows) {
        ceenqw_row w{};
        char key[64];
        std::snprintf(key, sizeof key, "%-20.20s%-20.20s", name, s.name);
        std::memcpy(w.enquiry_name, key, 20);
        field_set(w.window_name, std::string(key + 20, 20));
        std::memcpy(w.level_enquiry, key, 20);
        std::snprintf(w.level, sizeof w.level, "%3.3s", s.level);
        field_set(w.table_name, s.table);
        field_set(w.selection_form, s.selection_form);
        field_set(w.detail_form, s.detail_form);
        field_set(w.high_column, s.high_column);
        field_set(w.field_prefix, s.prefix);
        field_set(w.sort_column, s.sort);
        field_set(w.select_on_entry, s.select_on_entry);
        field_set(w.join_type, s.join_type);
        field_set(w.join_target, s.join_target);
        ASSERT_GE(AWrite(FileOpen(ENQ_WINDOW_FILE, 1), &w, sizeof w, 0), 0) << errcode;
    }
    for (const column_spec& s : columns) {
        ceenqc_row c{};
        char key[64];
        std::snprintf(key, sizeof key, "%-20.20s%-20.20s", name, s.window);
        std::memcpy(c.enquiry_name, key, 20);
        std::memcpy(c.window_name, key + 20, 20);
        field_set(c.column_name, s.column);
        field_set(c.selection_value, s.value);
        field_set(c.browse_enquiry_1, s.browse_1);
        field_set(c.browse_enquiry_2, s.browse_2);
        field_set(c.return_column_1, s.return_column);
        field_set(c.return_column_2, s.return_column);
        field_set(c.start_table_1, s.start_table);
        field_set(c.start_table_2, s.start_table);
        ASSERT_GE(AWrite(FileOpen(ENQ_COLUMN_FILE, 1), &c, sizeof c, 0), 0) << errcode;
    }
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool check(const char* name, std::string* shown, const char* parent_table = nullptr) {
    bool ok = false;
    *shown = screen_scripted("F9\nF9\nF9\n", [&] {
        enq_request r{};
        r.enquiry_name = name;
        r.mode = 'T';
        r.parent_table = parent_table;
        ok = enq_run(r);
    });
    return ok;
}

class EnquiryEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        define_test_table(kOrders, "test_eng_orders", 40,
                          {{"code", 1, 0, 6, false}, {"qty", 3, 8, 4, false}, {"price", 5, 16, 8, false},
                           {"name", 1, 24, 12}, {"long_column_name18", 1, 36, 4}},
                          {"code"});
    }
};

TEST_F(EnquiryEngine, AValidDefinitionIsCheckedWithoutAWindow) {
    window_spec w;
    w.selection_form = "test_sel";
    put_enquiry("ORDERS", "", {w}, {{"W1", "code", "A:M"}});
    std::string shown;
    EXPECT_TRUE(check("ORDERS", &shown)) << shown;
    EXPECT_EQ(shown.find("POPLIST"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("POPUP"), std::string::npos) << shown;
    // The model: the selection form's field for an unstored column makes
    // it a selection column; the list has five lines and two extra pages.
    enq_run_context context;
    field_set(context.header.enquiry_name, "ORDERS");
    enq_model model;
    int last = 0;
    enq_request r{};
    bool loaded = false;
    screen_scripted("", [&] {
        const app_context_scope app("ce", "enquiry_fixtures", 0);
        loaded = enq_load(r, context, last, model);
    });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(last, 1);
    ASSERT_EQ(model.windows.size(), 1u);
    EXPECT_EQ(model.windows[0].lines, 5);
    EXPECT_EQ(model.windows[0].extra_pages, 2);
    EXPECT_TRUE(model.windows[0].selection_fields);
    std::vector<std::string> names;
    for (const enq_column& c : model.columns) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"code", "name"}));
    enq_release(context, model, false);
}

TEST_F(EnquiryEngine, BrokenDefinitionsAreNamedInOnePopup) {
    struct broken {
        const char* name;
        std::vector<window_spec> windows;
        std::vector<column_spec> columns;
        const char* message;  // a part of the fault's text
    };
    window_spec xref;
    xref.name = "XR";
    xref.level = "";
    window_spec no_list;
    no_list.detail_form = "";
    window_spec missing_form;
    missing_form.detail_form = "no_such_form";
    window_spec bad_high;
    bad_high.high_column = "colour";
    window_spec no_field;
    no_field.high_column = "qty";
    window_spec long_prefix;
    // "AB", "D" and the table's longest column name make 21 characters.
    long_prefix.prefix = "AB";
    window_spec no_table;
    no_table.table = "test_no_such_table";
    window_spec bad_sort;
    bad_sort.sort = "colour";
    const std::vector<broken> cases = {
        {"E_NOWIN", {xref}, {}, "has no windows"},
        {"E_NOLIST", {no_list}, {}, "last window has no list form"},
        {"E_FORM", {missing_form}, {}, "no form no_such_form"},
        {"E_HIGH", {bad_high}, {}, "Column colour cannot fix"},
        {"E_FIELD", {no_field}, {}, "has no list field ADqty"},
        {"E_PREFIX", {long_prefix}, {}, "The field prefix and the longest"},
        {"E_TABLE", {no_table}, {}, "Table test_no_such_table cannot be used"},
        {"E_SORT", {bad_sort}, {}, "cannot be sorted by column colour"},
        {"E_SELECT", {window_spec{}}, {{"W1", "code", "W9.code"}}, "selection value of the column is not valid"},
        {"E_COLUMN", {window_spec{}}, {{"W1", "colour", "A"}}, "not in the window's table"},
    };
    for (const broken& c : cases) {
        put_enquiry(c.name, "", c.windows, c.columns);
        std::string shown;
        EXPECT_FALSE(check(c.name, &shown)) << c.name;
        // One list naming the enquiry and the fault; no key is read by a
        // window.
        EXPECT_EQ(count_of(shown, "POPLIST"), 1u) << c.name << "\n" << shown;
        EXPECT_NE(shown.find(std::string("The enquiry ") + c.name), std::string::npos) << c.name << "\n" << shown;
        EXPECT_NE(shown.find(c.message), std::string::npos) << c.name << "\n" << shown;
        EXPECT_EQ(shown.find("KEYS"), std::string::npos) << c.name << "\n" << shown;
    }
}

TEST_F(EnquiryEngine, RunRefusals) {
    put_enquiry("CHILD", "test_eng_orders", {window_spec{}});
    std::string shown;
    EXPECT_FALSE(check("CHILD", &shown));
    EXPECT_NE(shown.find("POPUP passed_wrong_table"), std::string::npos) << shown;
    EXPECT_TRUE(check("CHILD", &shown, "test_eng_orders")) << shown;
    EXPECT_FALSE(check("NOBODY", &shown));
    EXPECT_NE(shown.find("POPUP enquiry_missing"), std::string::npos) << shown;
    EXPECT_FALSE(check("", &shown));
    EXPECT_NE(shown.find("POPUP enquiry_blank"), std::string::npos) << shown;
}

}  // namespace

namespace {

// The codes of the rows on a window's page.
std::vector<std::string> page_codes(const enq_window& w) {
    std::vector<std::string> codes;
    for (int i = 0; i <= w.last_line; ++i)
        codes.push_back(std::string(rtrim(std::string(w.page[static_cast<size_t>(i)].data(), 6))));
    return codes;
}

class EnquiryRows : public EnquiryEngine {
protected:
    static void SetUpTestSuite() {
        EnquiryEngine::SetUpTestSuite();
        const std::vector<std::pair<const char*, int32_t>> rows = {
            {"A1", 7}, {"B2", -5}, {"M0", 0}, {"MZ", 1000000001}, {"Q'1", 3}, {"Z9", -1}};
        for (const auto& [code, qty] : rows) {
            std::string row(40, '\0');
            std::snprintf(&row[0], 7, "%-6.6s", code);
            std::memcpy(&row[8], &qty, sizeof qty);
            std::snprintf(&row[24], 12, "%s", code);
            ASSERT_EQ(FileWrite(kOrders, 2, row.data(), 0), 1);
        }
    }
    // Loads the enquiry and reads the first page of each window in level
    // order, the current line of each on its first row.
    bool load(const char* name) {
        context_ = enq_run_context{};
        model_ = enq_model{};
        field_set(context_.header.enquiry_name, name);
        bool loaded = false;
        screen_scripted("", [&] {
            const app_context_scope app("ce", "enquiry_fixtures", 0);
            int last = 0;
            loaded = enq_load(request_, context_, last, model_);
            if (loaded)
                for (enq_window& w : model_.windows) enq_first_page(request_, w, true, 'F', model_);
        });
        return loaded;
    }
    void TearDown() override { enq_release(context_, model_, false); }

    enq_request request_{};
    enq_run_context context_;
    enq_model model_;
};

TEST_F(EnquiryRows, SelectionsReadTheirRangesAndAQuoteIsAValueLikeAnyOther) {
    struct range_case {
        const char* name;
        const char* selection;
        std::vector<std::string> codes;
    };
    const std::vector<range_case> cases = {
        {"R_ALL", "", {"A1", "B2", "M0", "MZ", "Q'1"}},
        {"R_BOTH", "B2:M0", {"B2", "M0"}},
        {"R_FROM", "M:", {"M0", "MZ", "Q'1", "Z9"}},
        {"R_TO", ":B2", {"A1", "B2"}},
        {"R_QUOTE", "Q'1", {"Q'1"}},
    };
    for (const range_case& c : cases) {
        window_spec w;
        put_enquiry(c.name, "", {w}, *c.selection ? std::vector<column_spec>{{"W1", "code", c.selection}}
                                                   : std::vector<column_spec>{});
        ASSERT_TRUE(load(c.name)) << c.name;
        EXPECT_EQ(page_codes(model_.windows[0]), c.codes) << c.name;
        enq_release(context_, model_, false);
    }
}

TEST_F(EnquiryRows, AWindowFollowsTheCurrentRowOfTheWindowItRefersTo) {
    window_spec first;
    window_spec second;
    second.name = "W2";
    second.level = "2";
    put_enquiry("FOLLOW", "", {first, second}, {{"W2", "code", "W1.code"}});
    ASSERT_TRUE(load("FOLLOW"));
    enq_window& w1 = *model_.window("W1");
    enq_window& w2 = *model_.window("W2");
    EXPECT_EQ(page_codes(w2), std::vector<std::string>{"A1"});
    w1.current_line = 1;
    enq_first_page(request_, w2, true, 'F', model_);
    EXPECT_EQ(page_codes(w2), std::vector<std::string>{"B2"});
    // Without a current row to refer to, the window shows no rows.
    w1.current_line = -1;
    enq_first_page(request_, w2, true, 'F', model_);
    EXPECT_TRUE(page_codes(w2).empty());
}

}  // namespace

namespace {

// Numbers sort as numbers through their texts; a number out of range sorts
// first; 'D' shows the highest first.
TEST_F(EnquiryRows, ASortedWindowReadsItsRowsInTheOrderOfTheSortColumn) {
    window_spec up;
    up.sort = "qty";
    put_enquiry("SORTED", "", {up});
    ASSERT_TRUE(load("SORTED"));
    EXPECT_TRUE(model_.windows[0].sorted);
    EXPECT_EQ(page_codes(model_.windows[0]), (std::vector<std::string>{"MZ", "B2", "Z9", "M0", "Q'1"}));
    enq_release(context_, model_, false);
    put_enquiry("SORTED_D", "", {up});
    ceenqw_row w{};
    char key[64];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s", "SORTED_D", "W1");
    ASSERT_GE(ARead(FileOpen(ENQ_WINDOW_FILE, 1), DBI_EQUAL, key, 1, 1, &w, sizeof w), 0);
    field_set(w.sort_direction, "D");
    ASSERT_GE(ARewrite(FileOpen(ENQ_WINDOW_FILE, 1), &w, sizeof w, 0), 0);
    ASSERT_TRUE(load("SORTED_D"));
    EXPECT_EQ(page_codes(model_.windows[0]), (std::vector<std::string>{"A1", "Q'1", "M0", "Z9", "B2"}));
}

TEST(EnquirySortTexts, TextsOrderAsTheirNumbers) {
    db_column c;
    c.type = DB_LONG;
    c.position = 0;
    c.width = 4;
    std::vector<std::string> texts;
    for (int32_t v : {-5, 0, 7, 1000000001}) {
        std::string t;
        ASSERT_TRUE(enq_sort_text(t, reinterpret_cast<const char*>(&v), &c));
        texts.push_back(t);
    }
    EXPECT_LT(texts[0], texts[1]);
    EXPECT_LT(texts[1], texts[2]);
    EXPECT_LT(texts[3], texts[0]);  // out of range: blank, first
    db_column time;
    time.type = DB_TIME;
    std::string t;
    EXPECT_FALSE(enq_sort_text(t, nullptr, &time));
}

}  // namespace

namespace {

// Six rows on pages of five: the next page holds the sixth, the next after
// it says there is no more; back from there gives the first five; F3 the
// first page again.
TEST_F(EnquiryRows, PagesMoveForwardAndBackAndSayWhereTheRowsEnd) {
    put_enquiry("PAGES", "", {window_spec{}});
    ASSERT_TRUE(load("PAGES"));
    enq_window& w = model_.windows[0];
    std::string shown = screen_scripted("F9\nF9\n", [&] {
        EXPECT_TRUE(enq_page_move(w, request_, 6, model_));
        EXPECT_EQ(page_codes(w), std::vector<std::string>{"Z9"});
        // A page that is not full has nothing after it: no read.
        EXPECT_FALSE(enq_page_move(w, request_, 6, model_));
        EXPECT_EQ(page_codes(w), std::vector<std::string>{"Z9"});
        EXPECT_TRUE(enq_page_move(w, request_, 7, model_));
        EXPECT_EQ(page_codes(w), (std::vector<std::string>{"A1", "B2", "M0", "MZ", "Q'1"}));
        EXPECT_FALSE(enq_page_move(w, request_, 7, model_));
        EXPECT_TRUE(enq_page_move(w, request_, 3, model_));
        EXPECT_EQ(page_codes(w), (std::vector<std::string>{"A1", "B2", "M0", "MZ", "Q'1"}));
    });
    EXPECT_NE(shown.find("End of the list"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Start of the list"), std::string::npos) << shown;
}

// Moving window 1 reads again the windows that refer to it, through
// others too, and leaves the one that does not.
TEST_F(EnquiryRows, OnlyTheWindowsThatReferToAWindowAreReadAgain) {
    window_spec w1, w2, w3, w4;
    w2.name = "W2";
    w2.level = "2";
    w3.name = "W3";
    w3.level = "3";
    w4.name = "W4";
    w4.level = "4";
    put_enquiry("CHAIN", "", {w1, w2, w3, w4},
                {{"W2", "code", "W1.code"}, {"W3", "name", "A:Z"}, {"W4", "code", "W2.code"}});
    ASSERT_TRUE(load("CHAIN"));
    model_.window("W1")->current_line = 2;
    std::vector<std::string> refreshed;
    enq_dependents_refresh(*model_.window("W1"), 4, request_, model_, &refreshed);
    EXPECT_EQ(refreshed, (std::vector<std::string>{"W2", "W4"}));
    EXPECT_EQ(page_codes(*model_.window("W2")), std::vector<std::string>{"M0"});
    EXPECT_EQ(page_codes(*model_.window("W4")), std::vector<std::string>{"M0"});
}

}  // namespace

namespace {

// Three windows of which only the last stops: the first two are read and
// shown, the keyboard is handed over at the third. Moving the current row
// of the first reads the second again (it refers to the first) and leaves
// the third; F1 goes back past the first and ends the enquiry.
TEST_F(EnquiryRows, TheChainStopsAtTheLastWindowAndFollowsTheMovedRow) {
    window_spec w1, w2, w3;
    w2.name = "W2";
    w2.level = "2";
    w2.detail_form = "test_list_b";
    w2.prefix = "B";
    w3.name = "W3";
    w3.level = "3";
    w3.detail_form = "test_list_c";
    w3.prefix = "C";
    put_enquiry("THREE", "", {w1, w2, w3}, {{"W2", "code", "W1.code"}});
    bool result = false;
    const std::string shown = screen_scripted("DOWN\nF1\n", [&] {
        enq_request r{};
        r.enquiry_name = "THREE";
        result = enq_run(r);
    });
    EXPECT_TRUE(result) << shown;
    const size_t keys = shown.find("KEY DOWN");
    ASSERT_NE(keys, std::string::npos) << shown;
    // Before the first key: all three lists, the second with the first's
    // first row.
    const std::string before = shown.substr(0, keys);
    EXPECT_NE(before.find("FORM test_list_c"), std::string::npos) << shown;
    EXPECT_NE(before.find("BDcode[1] = \"A1    \""), std::string::npos) << shown;
    EXPECT_NE(before.find("CDcode[3] = \"M0    \""), std::string::npos) << shown;
    const std::string after = shown.substr(keys);
    EXPECT_NE(after.find("BDcode[1] = \"B2    \""), std::string::npos) << shown;
    EXPECT_EQ(after.find("CDcode"), std::string::npos) << shown;
    EXPECT_EQ(count_of(shown, "KEY "), 2u) << shown;
}

// A browse enquiry on its start table accepts the current row: the row
// and its key go back to the caller.
TEST_F(EnquiryRows, AcceptGivesTheRowAndItsKeyBack) {
    put_enquiry("PICK", "", {window_spec{}});
    std::string row(40, '\0');
    char value[80] = "";
    bool result = false;
    const std::string shown = screen_scripted("DOWN\nF9\n", [&] {
        enq_request r{};
        r.enquiry_name = "PICK";
        r.start_table = "test_eng_orders";
        r.row_out = &row[0];
        r.value_a = value;
        result = enq_run(r);
    });
    EXPECT_TRUE(result) << shown;
    EXPECT_EQ(row.substr(0, 2), "B2");
    EXPECT_STREQ(value, "B2    ");
    EXPECT_NE(shown.find("F9"), std::string::npos);
}

}  // namespace

namespace {

// A window that selects on entry asks for its selection: the value typed
// selects the rows listed; a bad one is refused and asked again.
TEST_F(EnquiryRows, TheSelectionTypedOnEntrySelectsTheRows) {
    window_spec w;
    w.selection_form = "test_sel";
    w.select_on_entry = "Y";
    put_enquiry("ASKED", "", {w});
    const std::string shown = screen_scripted("=W9.name\nF9\nF9\nTAB\n=M:\nF9\nF1\n", [&] {
        enq_request r{};
        r.enquiry_name = "ASKED";
        enq_run(r);
    });
    EXPECT_NE(shown.find("POPUP xref_window_missing"), std::string::npos) << shown;
    EXPECT_NE(shown.find("ADcode[1] = \"M0    \""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ADcode[1] = \"A1    \""), std::string::npos) << shown;
}

}  // namespace

namespace {

// A stored selection value stands in its field of the selection form and
// selects as it stands when the clerk accepts it.
TEST_F(EnquiryRows, AStoredSelectionIsOfferedOnTheSelectionForm) {
    window_spec w;
    w.selection_form = "test_sel";
    w.select_on_entry = "Y";
    put_enquiry("STORED_ASKED", "", {w}, {{"W1", "name", "M:"}});
    const std::string shown = screen_scripted("F9\nF1\n", [&] {
        enq_request r{};
        r.enquiry_name = "STORED_ASKED";
        enq_run(r);
    });
    EXPECT_NE(shown.find("READ test_sel.ASname = \"M:\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("ADcode[1] = \"M0    \""), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ADcode[1] = \"A1    \""), std::string::npos) << shown;
}

// F2 on a selection field with two browse enquiries lets the clerk choose
// one; the row he accepts there gives the field its value, which then
// selects the rows listed.
TEST_F(EnquiryRows, F2ChoosesABrowseEnquiryWhoseRowGivesTheSelection) {
    window_spec first;
    first.detail_form = "test_list_b";
    first.prefix = "B";
    window_spec second;
    second.detail_form = "test_list_c";
    second.prefix = "C";
    put_enquiry("PICK_A", "", {first});
    put_enquiry("PICK_B", "", {second});
    window_spec w;
    w.selection_form = "test_sel";
    w.select_on_entry = "Y";
    put_enquiry("BROWSED", "", {w}, {{"W1", "name", "", "PICK_A", "PICK_B", "name", "test_eng_orders"}});
    const std::string shown = screen_scripted("F2\nDOWN\nF9\nDOWN\nDOWN\nF9\nF9\nF1\n", [&] {
        enq_request r{};
        r.enquiry_name = "BROWSED";
        enq_run(r);
    });
    const size_t chosen = shown.find("FORM choose_browse");
    ASSERT_NE(chosen, std::string::npos) << shown;
    EXPECT_NE(shown.find("PICK_A", chosen), std::string::npos) << shown;
    EXPECT_NE(shown.find("PICK_B", chosen), std::string::npos) << shown;
    // The second enquiry ran, not the first.
    EXPECT_NE(shown.find("FORM test_list_c", chosen), std::string::npos) << shown;
    EXPECT_EQ(shown.find("FORM test_list_b"), std::string::npos) << shown;
    const size_t back = shown.find("ASname = \"M0");
    ASSERT_NE(back, std::string::npos) << shown;
    EXPECT_NE(shown.find("ADcode[1] = \"M0    \"", back), std::string::npos) << shown;
    EXPECT_EQ(shown.find("ADcode[2] = \"MZ", back), std::string::npos) << shown;
}

// F2 where no browse is defined says so; leaving the choice with F1 runs
// no browse and leaves the field as typed.
TEST_F(EnquiryRows, F2WithoutABrowseOrLeftWithF1ChangesNothing) {
    struct f2_case {
        const char* name;
        const char* form;
        std::vector<column_spec> columns;
        const char* keys;
        const char* popup;
    };
    // Without a browse on the field F2 says so, where another field of the
    // form offers F2.
    const std::vector<f2_case> cases = {
        {"NO_BROWSE",
         "test_sel_two",
         {{"W1", "code", "", "PICK_A", "", "code", "test_eng_orders"}, {"W1", "name", ""}},
         "TAB\n=B2\nF2\nENTER\nF9\nF1\n",
         "POPUP no_browse"},
        {"LEFT_CHOICE",
         "test_sel",
         {{"W1", "name", "", "PICK_A", "PICK_B", "name", "test_eng_orders"}},
         "=B2\nF2\nF1\nF9\nF1\n",
         nullptr},
    };
    for (const f2_case& c : cases) {
        window_spec w;
        w.selection_form = c.form;
        w.select_on_entry = "Y";
        put_enquiry(c.name, "", {w}, c.columns);
        const std::string shown = screen_scripted(c.keys, [&] {
            enq_request r{};
            r.enquiry_name = c.name;
            enq_run(r);
        });
        if (c.popup) {
            EXPECT_NE(shown.find(c.popup), std::string::npos) << c.name << shown;
        }
        EXPECT_EQ(shown.find("FORM test_list_b"), std::string::npos) << c.name << shown;
        EXPECT_EQ(shown.find("FORM test_list_c"), std::string::npos) << c.name << shown;
        EXPECT_NE(shown.find("ADcode[1] = \"B2    \""), std::string::npos) << c.name << shown;
        EXPECT_EQ(shown.find("ADcode[2] = \"M0"), std::string::npos) << c.name << shown;
    }
}

// F8 on a window that joins a cross-reference window shows that window's
// rows for the current row; F1 there goes back to the window.
TEST_F(EnquiryRows, F8ShowsTheCrossReferenceWindowOfTheCurrentRow) {
    window_spec main_window;
    main_window.join_type = "W";
    main_window.join_target = "XR";
    window_spec xref;
    xref.name = "XR";
    xref.level = "";
    xref.detail_form = "test_list_b";
    xref.prefix = "B";
    put_enquiry("XREF", "", {main_window, xref}, {{"XR", "code", "W1.code"}});
    const std::string shown = screen_scripted("DOWN\nF8\nF1\nF1\n", [&] {
        enq_request r{};
        r.enquiry_name = "XREF";
        enq_run(r);
    });
    const size_t joined = shown.find("KEY F8");
    ASSERT_NE(joined, std::string::npos) << shown;
    EXPECT_NE(shown.find("BDcode[1] = \"B2    \"", joined), std::string::npos) << shown;
    EXPECT_EQ(shown.find("FORM test_list_b"), shown.find("FORM test_list_b", joined)) << shown;
}

}  // namespace

namespace {

// A start past the selected range finds the range's last row from there.
TEST_F(EnquiryRows, AStartPastTheRangeShowsItsLastRows) {
    put_enquiry("PAST", "", {window_spec{}}, {{"W1", "code", "A1:MZ"}});
    ASSERT_TRUE(load("PAST"));
    for (const char* start : {"ZZ", "N"}) {
        char value[16];
        std::snprintf(value, sizeof value, "%s", start);
        request_.value_a = value;
        enq_first_page(request_, model_.windows[0], true, 'Z', model_);
        EXPECT_EQ(page_codes(model_.windows[0]), std::vector<std::string>{"MZ"}) << start;
    }
    request_.value_a = nullptr;
}

// With key number 0 the window reads by the key whose leading column the
// selection bounds, here the second, and its rows come in that key's order.
TEST_F(EnquiryRows, KeyZeroReadsByTheKeyTheSelectionBounds) {
    define_test_table(214, "test_eng_named", 40, {{"code", 1, 0, 6, false}, {"name", 1, 24, 12}}, {"code"},
                      {"name"});
    for (const auto& [code, name] : std::vector<std::pair<const char*, const char*>>{
             {"C1", "ZED"}, {"C2", "ADA"}, {"C3", "MAX"}, {"C4", "BOB"}}) {
        std::string row(40, '\0');
        std::snprintf(&row[0], 7, "%-6.6s", code);
        std::snprintf(&row[24], 12, "%s", name);
        ASSERT_EQ(FileWrite(214, 2, row.data(), 0), 1);
    }
    window_spec named;
    named.table = "test_eng_named";
    put_enquiry("BY_NAME", "", {named}, {{"W1", "name", "B:N"}});
    ASSERT_TRUE(load("BY_NAME"));
    EXPECT_EQ(model_.windows[0].key_number, 2);
    EXPECT_EQ(page_codes(model_.windows[0]), (std::vector<std::string>{"C4", "C3"}));
    // Bounding the first key's column as well takes the first key again.
    enq_release(context_, model_, false);
    put_enquiry("BY_BOTH", "", {named}, {{"W1", "name", "B:N"}, {"W1", "code", "C3:C4"}});
    ASSERT_TRUE(load("BY_BOTH"));
    EXPECT_EQ(model_.windows[0].key_number, 1);
    EXPECT_EQ(page_codes(model_.windows[0]), (std::vector<std::string>{"C3", "C4"}));
}

// Reads add up across pages: the twentieth since the last pop-down shows
// "searching"; the pop-down before a key takes it away and starts again.
TEST_F(EnquiryRows, ManyReadsSaySearchingUntilThePopDown) {
    put_enquiry("COUNTED", "", {window_spec{}});
    ASSERT_TRUE(load("COUNTED"));
    enq_window& w = model_.windows[0];
    // The transcript holds the screen as it stood at each key asked for.
    const std::string few = screen_scripted("ENTER\n", [&] {
        enq_popdown(model_);
        enq_first_page(request_, w, false, 'F', model_);
        getkey();
    });
    EXPECT_GT(model_.reads, 0);
    EXPECT_LT(model_.reads, 20);
    EXPECT_EQ(few.find("Searching"), std::string::npos) << few;
    const std::string many = screen_scripted("ENTER\n", [&] {
        while (model_.reads < 20) enq_first_page(request_, w, false, 'F', model_);
        getkey();
    });
    EXPECT_NE(many.find("Searching"), std::string::npos) << many;
    const std::string after = screen_scripted("ENTER\n", [&] {
        enq_popdown(model_);
        getkey();
    });
    EXPECT_EQ(model_.reads, 0);
    EXPECT_EQ(after.find("Searching"), std::string::npos) << after;
}

}  // namespace

namespace {

// The column audit keeps each value in the column of its type; the list
// draws only that one, so no row shows zeros of the types it is not.
TEST_F(EnquiryRows, TheColumnAuditShowsEachRowsValueInTheColumnOfItsType) {
    struct audit_value {
        const char* reference;
        int32_t type;
    };
    for (const audit_value& v : {audit_value{"000000000001", DB_TEXT}, audit_value{"000000000002", DB_LONG},
                                 audit_value{"000000000003", DB_DOUBLE}}) {
        std::string row(186, '\0');
        std::snprintf(&row[0], 21, "%s", "sop_order_header");
        std::snprintf(&row[20], 11, "%s", "OR1");
        std::snprintf(&row[30], 13, "%s", v.reference);
        std::memcpy(&row[66], &v.type, sizeof v.type);
        std::snprintf(&row[70], 41, "%s", "RED");
        const int32_t integer = 42;
        std::memcpy(&row[111], &integer, sizeof integer);
        const double real = 2.5;
        std::memcpy(&row[115], &real, sizeof real);
        ASSERT_EQ(FileWrite(57, 2, row.data(), 0), 1) << errcode;
    }
    window_spec audit;
    audit.table = "sop_audit";
    audit.detail_form = "test_audit_list";
    audit.high_column = "audit_reference";
    audit.prefix = "U";
    put_enquiry("COLAUDIT", "", {audit});
    const std::string shown = screen_scripted("F1\n", [&] {
        enq_request r{};
        r.enquiry_name = "COLAUDIT";
        enq_run(r);
    });
    EXPECT_NE(shown.find("UDcharacter_value[1] = \"RED"), std::string::npos) << shown;
    EXPECT_NE(shown.find("UDinteger_value[2] = \"42"), std::string::npos) << shown;
    EXPECT_NE(shown.find("UDdouble_value[3] = \"2.5"), std::string::npos) << shown;
    for (const char* hidden : {"UDinteger_value[1] = \"4", "UDdouble_value[1] = \"2", "UDcharacter_value[2] = \"R",
                               "UDdouble_value[2] = \"2", "UDcharacter_value[3] = \"R", "UDinteger_value[3] = \"4"})
        EXPECT_EQ(shown.find(hidden), std::string::npos) << hidden << "\n" << shown;
}

}  // namespace

namespace {

// Clearing the sub-form of a field blanks what the form shows and keeps it
// open; a form not open or a field it lacks is refused.
TEST(EnquirySubForms, ClearingTheSubFormOfAFieldBlanksTheForm) {
    int cleared = 0, not_open = 0, no_field = 0;
    const std::string shown = screen_scripted("ENTER\nENTER\n", [&] {
        const app_context_scope app("ce", "enquiry_fixtures", 0);
        openform("test_list");
        putfield("test_list", "AD_TITLE", "Orders kept");
        putarray("test_list", "ADcode", 2, "KEPT01");
        getkey();
        cleared = clearsub("test_list", "ADcode");
        not_open = clearsub("test_sel", "ASname");
        no_field = clearsub("test_list", "ASname");
        getkey();
    });
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(not_open, -1);
    EXPECT_EQ(no_field, -1);
    const size_t second = shown.find("KEY ENTER");
    ASSERT_NE(second, std::string::npos) << shown;
    EXPECT_NE(shown.find("KEPT01"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("KEPT01", second), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Orders kept", second), std::string::npos) << shown;
    EXPECT_NE(shown.find("FORM test_list", second), std::string::npos) << shown;
}

}  // namespace
