/*
 * Runs tables of cases over field formats, typed texts and bindings, then reads form files written
 * to a temporary directory, then those installed under data_path("forms"). The fixture's check()
 * writes a text as a form file, passes it through form_file_check and leaves the resulting forms
 * in forms_ for the test to inspect. The tests of installed forms skip when the directory is
 * missing, but count the files, forms or labels they meet, so that a walk that finds nothing fails
 * instead of passing.
 */
#include "platform/screen/form_defs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "platform/base/env.h"
#include "platform/screen/screen_state.h"

namespace {

// The decimals tell three kinds of number apart: "N20.2" gives 2, "N3" without a point gives 0,
// and "N20." gives -1 for any number of decimals. The types that are not numbers report -1 as
// well.
TEST(FieldFormats, AreSplitIntoTheirParts) {
    struct c {
        const char* format;
        char type;
        int width, decimals;
        bool display_only;
    } cases[] = {
        {"S20", 'S', 20, -1, false}, {"-D8", 'D', 8, -1, true},  {"N20.2", 'N', 20, 2, false},
        {"N20.", 'N', 20, -1, false}, {"N3", 'N', 3, 0, false},  {"M80.", 'M', 80, -1, false},
        {"U2", 'U', 2, -1, false},    {"Y1", 'Y', 1, -1, false}, {"-L1", 'L', 1, -1, true},
    };
    for (const c& x : cases) {
        // Type and width start at 0, which no case expects, so a parser that returned true without
        // setting them would fail.
        char type = 0;
        int width = 0, decimals = 0;
        bool d = false;
        ASSERT_TRUE(parse_field_format(x.format, type, width, decimals, d)) << x.format;
        EXPECT_EQ(type, x.type) << x.format;
        EXPECT_EQ(width, x.width) << x.format;
        EXPECT_EQ(decimals, x.decimals) << x.format;
        EXPECT_EQ(d, x.display_only) << x.format;
    }
    // S0 and S1000 lie just outside the widths 1 to 999, "20" has no type letter, "S" has no
    // width, and "S20x" and "N20.2.1" go on after a complete format.
    for (const char* bad : {"", "-", "20", "S", "S0", "S20x", "N20.2.1", "S1000"}) {
        char type = 0;
        int width = 0, decimals = 0;
        bool d = false;
        EXPECT_FALSE(parse_field_format(bad, type, width, decimals, d)) << bad;
    }
}

// The width applies to the normal form too: "1234.5" has six characters, but N6.2 makes it
// "1234.50", which is seven and so number_too_wide. The other way round, "01/03/2024" has ten
// characters and still passes D8, because its normal form has eight. Surplus decimals are refused,
// not rounded, and a blank date is accepted as empty.
TEST(FieldText, IsCheckedAndPutInItsNormalForm) {
    struct c {
        const char* format;
        const char* typed;
        const char* fault;  // "" when accepted
        const char* stored;
    } cases[] = {
        {"D8", "1/3/24", "", "01/03/24"},     {"D8", "31/02/24", "invalid_date", ""},
        {"D8", "  ", "", ""},                 {"D8", "010324", "", "01/03/24"},
        {"N10.2", "12.5", "", "12.50"},       {"N10.2", "12.345", "too_many_decimals", ""},
        {"N10.2", "1x", "invalid_number", ""}, {"N4", "12345", "text_too_long", ""},
        {"N6.2", "1234.5", "number_too_wide", ""}, {"N20.", "0.125", "", "0.125"},
        {"U3", "ab", "", "AB"},               {"L1", "Y", "", "y"},
        {"Y1", "n", "", "N"},                 {"Y1", "x", "invalid_yes_no", ""},
        {"S5", "abc  ", "", "abc"},           {"S3", "abcd", "text_too_long", ""},
        // A date field takes a date with its year in full.
        {"D8", "01/03/2024", "", "01/03/24"}, {"D8", "01032024", "", "01/03/24"},
        {"D8", "01/03/20245", "text_too_long", ""},
    };
    for (const c& x : cases) {
        char type = 0;
        int width = 0, decimals = 0;
        bool d = false;
        ASSERT_TRUE(parse_field_format(x.format, type, width, decimals, d));
        std::string text = x.typed;
        std::vector<std::string> args;
        // The text goes in as typed and is rewritten in place, so it holds the normal form only
        // after this call.
        EXPECT_EQ(check_field_text(type, width, decimals, text, args), x.fault) << x.format << " " << x.typed;
        // What a refused text looks like afterwards is not compared: the "" stored for a refused
        // case expects nothing, while the "" of the blank date is a real expectation.
        if (!*x.fault) {
            EXPECT_EQ(text, x.stored) << x.format << " " << x.typed;
        }
    }
}

TEST(FieldText, IsStoredIntoVariablesOfEveryKindWithinTheirBuffers) {
    char small[4] = "";
    field_binding b;
    b.used = true;
    b.type = 'S';
    b.width = 10;
    b.value = field_ref(small);
    // The buffer sets the limit here, not the width of 10: four chars hold three letters and the
    // NUL, so "ABCDEFGH" is cut to "ABC".
    store_binding(b, "ABCDEFGH");
    EXPECT_STREQ(small, "ABC");
    double d = 0;
    b.type = 'N';
    b.decimals = 2;
    b.value = field_ref(&d);
    store_binding(b, "12.50");
    EXPECT_DOUBLE_EQ(d, 12.5);
    // Reading back formats the double with the binding's two decimals, so 12.5 regains its
    // trailing zero.
    EXPECT_EQ(binding_text(b), "12.50");
    long day = 0;
    b.type = 'D';
    b.value = field_ref(&day);
    store_binding(b, "01/03/24");
    // Only the sign of the day number is checked, which leaves open the day the count starts from;
    // the text read back shows that the date survived.
    EXPECT_GT(day, 0);
    EXPECT_EQ(binding_text(b), "01/03/24");
    // A binding to a constant text can be shown but not written, so the store below must leave it
    // as it was.
    b.value = field_ref("shown only");
    store_binding(b, "changed");
    EXPECT_EQ(binding_text(b), "shown only");
}

// The directory name carries the process id, so test programs running at the same time do not
// overwrite each other's file. Within one process the tests share the name, and TearDown removes
// the directory before the next test sets it up.
class FormFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("vestra-forms-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Returns the fault text, empty when the file is sound. Each call overwrites the same file and
    // empties forms_, so one test can check many texts in turn.
    std::string check(const std::string& text) {
        const auto p = dir_ / "f.frm";
        // The stream is a temporary that closes at the end of this statement; the text is
        // therefore on disk before form_file_check opens the file.
        std::ofstream(p) << text;
        forms_.clear();
        return form_file_check(p.string(), &forms_);
    }
    std::filesystem::path dir_;
    // Refilled by each check(), so a reference to one of its forms is good only until the next
    // call.
    std::vector<form_def> forms_;
};

// Fields keep the order of the file and the text line is not counted among them: "lines" is field
// 1 and "order_number_:" field 2. The escapes in the title put a backslash before each inner quote
// in the file, and the reader drops it again.
TEST_F(FormFiles, AreReadWithTheirFieldsTextsAndOptions) {
    ASSERT_EQ(check("# two forms\n"
                    "form main title=\"Order \\\"header\\\"\"\n"
                    "  text 1 2 \"Order:\"\n"
                    "  field order_number S10 2 20 label=\"Order number\" init=A\n"
                    "  field lines -S40 5 2 array=8 step=2\n"
                    "  field order_number_: -S20 2 1\n"
                    "  field fax S30 3 20 label=\"Fax\" optional\n"
                    "end\n"
                    "form other\nend\n"),
              "");
    ASSERT_EQ(forms_.size(), 2u);
    const form_def& f = forms_[0];
    EXPECT_EQ(f.title, "Order \"header\"");
    ASSERT_EQ(f.texts.size(), 1u);
    EXPECT_EQ(f.texts[0].text, "Order:");
    // A wrong count stops the test here, because the checks below index as far as fields[3].
    ASSERT_EQ(f.fields.size(), 4u);
    EXPECT_FALSE(f.fields[0].optional);
    EXPECT_TRUE(f.fields[3].optional);
    EXPECT_EQ(f.find("order_number_:"), 2);  // a caption field
    EXPECT_EQ(f.fields[0].label, "Order number");
    EXPECT_EQ(f.fields[0].init, "A");
    EXPECT_EQ(f.fields[1].count, 8);
    EXPECT_EQ(f.fields[1].step, 2);
    EXPECT_TRUE(f.fields[1].display_only);
    EXPECT_EQ(f.find("lines"), 1);
    EXPECT_EQ(f.find("nothing"), -1);
}

// Sixty elements, ten to a column, make six columns 11 apart. Element 59 is 9 down (59 % 10) and 5
// across (59 / 10), so it stands at row 4 + 9 = 13, column 10 + 5 * 11 = 65.
TEST_F(FormFiles, AGridArrayFillsColumnByColumn) {
    ASSERT_EQ(check("form grid\n  field cells S10 4 10 array=60 wrap=10 colstep=11\nend\n"), "");
    const form_field_def& d = forms_[0].fields[0];
    const struct {
        int element, row, col;
    } cases[] = {{0, 4, 10}, {9, 13, 10}, {10, 4, 21}, {59, 13, 65}};
    for (const auto& c : cases) {
        int row = 0, col = 0;
        form_element_pos(d, c.element, &row, &col);
        EXPECT_EQ(row, c.row) << c.element;
        EXPECT_EQ(col, c.col) << c.element;
    }
    form_field_def plain = d;
    // Without a wrap the array is one column and colstep has no effect: element 12 stands at row 4
    // + 12 = 16, still in column 10.
    plain.wrap = 0;
    int row = 0, col = 0;
    form_element_pos(plain, 12, &row, &col);
    EXPECT_EQ(row, 16);
    EXPECT_EQ(col, 10);
}

TEST_F(FormFiles, FaultsNameTheLine) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"form a\nfield x Q 1 1\nend\n", ":2: field x: bad format Q"},
        {"form a\nfield x S1 1\nend\n", ":2: field needs NAME FORMAT ROW COL"},
        {"form a\nfield x S1 1 1 colour=red\nend\n", ":2: field x: unknown option colour"},
        {"form a\nfield x S1 1 1\nfield x S1 2 1\nend\n", ":3: field x defined twice"},
        {"field x S1 1 1\n", ":1: field outside a form"},
        {"form a\n", "form a has no end"},
        {"form ../a\nend\n", ":1: form needs a plain name"},
        {"form a title=\"x\nend\n", ":1: unclosed quote"},
        {"form a\nfield x:y S1 1 1\nend\n", ":2: field name x:y is not a plain name"},
    };
    // The expected text may stand anywhere in the message, so the file path before it does not
    // matter. The second check() is evaluated only when the expectation fails, to print the
    // message actually given.
    for (const auto& c : cases) EXPECT_NE(check(c.text).find(c.fault), std::string::npos) << c.text << check(c.text);
}

TEST(InstalledForms, AllParse) {
    const std::filesystem::path root = data_path("forms");
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no forms installed yet";
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".frm") continue;
        ++files;
        EXPECT_EQ(form_file_check(e.path().string()), "");
    }
    // A forms directory without a single .frm file is a failure, unlike a missing directory, which
    // skips the test.
    EXPECT_GT(files, 0);
}

// Calls each(form, where) for every form of the installed form files, where
// being "module/application name"; the number of forms seen.
int each_installed_form(const std::function<void(const form_def&, const std::string&)>& each) {
    const std::filesystem::path root = data_path("forms");
    int forms = 0;
    if (!std::filesystem::exists(root)) return forms;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (e.path().extension() != ".frm") continue;
        // The definitions live only for this file's turn, so the callback must not keep a
        // reference to one.
        std::vector<form_def> defs;
        // A fatal ASSERT cannot be used in a function that returns a value; after a fault the walk
        // goes on with whatever forms were read.
        EXPECT_EQ(form_file_check(e.path().string(), &defs), "");
        for (const form_def& d : defs) {
            ++forms;
            // Form "details" in op/order_entry.frm becomes "op/order_entry details". The list of
            // exempt forms further down is matched against exactly this spelling.
            each(d, e.path().parent_path().filename().string() + "/" + e.path().stem().string() + " " + d.name);
        }
    }
    return forms;
}

// A clerk's terminal is 80 by 24: a form that needs more cannot be used
// there at all (the screen says it is too small and takes only F1).
TEST(InstalledForms, EachFitsATerminalOf80By24) {
    if (!std::filesystem::exists(data_path("forms"))) GTEST_SKIP() << "no forms installed yet";
    const int forms = each_installed_form([](const form_def& d, const std::string& where) {
        int lines = 0, cols = 0;
        form_needed_size(d, lines, cols);
        EXPECT_LE(cols, 80) << where;
        EXPECT_LE(lines, 24) << where;
    });
    EXPECT_GT(forms, 0);
}

// A label stands left of its field, a blank between where there is room
// (the screen starts it at column 1 at the earliest). A field too far left
// for its label would have the label drawn over it.
TEST(InstalledForms, EachLabelHasItsPlaceLeftOfItsField) {
    if (!std::filesystem::exists(data_path("forms"))) GTEST_SKIP() << "no forms installed yet";
    int labels = 0;
    each_installed_form([&](const form_def& d, const std::string& where) {
        for (const form_field_def& f : d.fields) {
            if (f.label.empty()) continue;
            ++labels;
            const int length = static_cast<int>(f.label.size());
            // The last column of the label. A label of 5 before column 20 starts at 14 and ends at
            // 18, leaving 19 blank. Before column 6 it starts at 1 and ends at 5, which still
            // passes without the blank; before column 5 it would also end at 5, on the field
            // itself, and fail.
            const int last = std::max(1, f.col - length - 1) + length - 1;
            EXPECT_LT(last, f.col) << where << ": the label \"" << f.label << "\" of " << f.name << " at column "
                                   << f.col;
        }
    });
    EXPECT_GT(labels, 0);
}

// A label stands clear of the other fields of its row: it lies on no
// field's place and does not start right where a field ends, so that a
// value at its full width never runs into the label after it ("Warehouse
// 01Product"). The forms named are still too full to give every label its
// blank; they are to be laid out anew.
TEST(InstalledForms, EachLabelStandsClearOfTheOtherFieldsOfItsRow) {
    if (!std::filesystem::exists(data_path("forms"))) GTEST_SKIP() << "no forms installed yet";
    const std::set<std::string> too_full = {"op/order_entry details", "op/order_entry details_2",
                                            "po/po_enquiry detail", "po/purchase_receipts receipt_details",
                                            "st/st_stock_maint main2"};
    int labels = 0;
    each_installed_form([&](const form_def& d, const std::string& where) {
        // Exempt forms are left before their labels are counted, so they do not help the final
        // check that some label was seen.
        if (too_full.count(where)) return;
        for (const form_field_def& f : d.fields) {
            if (f.label.empty()) continue;
            ++labels;
            const int length = static_cast<int>(f.label.size());
            const int first = std::max(1, f.col - length - 1), last = first + length - 1;
            for (const form_field_def& g : d.fields) {
                // A label's place against its own field is the subject of the test before this
                // one.
                if (&g == &f) continue;
                // A plain field has count 0 but still takes one place, hence at least one pass.
                // Every element of an array is tried, since a later one may fall on the label's
                // row.
                for (int e = 0; e < std::max(1, g.count); ++e) {
                    int row = 0, col = 0;
                    form_element_pos(g, e, &row, &col);
                    const int end = col + g.width - 1;
                    if (row != f.row) continue;
                    // Two spans overlap when each starts no later than the other ends. A field at
                    // column 10 of width 5 ends at 14: a label starting at 14 lies on it, one
                    // starting at 15 fails the next check for touching it, and one starting at 16
                    // passes both.
                    EXPECT_FALSE(first <= end && last >= col) << where << ": the label \"" << f.label << "\" of "
                                                              << f.name << " lies on " << g.name;
                    EXPECT_NE(end + 1, first) << where << ": " << g.name << " runs into the label \"" << f.label
                                              << "\" of " << f.name;
                }
            }
        }
    });
    EXPECT_GT(labels, 0);
}

}  // namespace
