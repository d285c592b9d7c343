// The runtime driven in-process, as the tests of other areas drive it:
// each part of a run answered from a script of its own.
#include "platform/screen/screen_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/base/globals.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen_test_support.h"

namespace {

TEST(InProcess, EachScriptAnswersItsPartAndEndsItsTranscript) {
    const auto dir = std::filesystem::temp_directory_path() / ("vestra-inproc-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "one") << "ENTER\n";
    std::ofstream(dir / "two") << "F5\nF9\n";
    screen_configure((dir / "one").string(), (dir / "one.out").string());
    EXPECT_EQ(_testing, 1);
    fpopmsg("invalid_date", "x");
    screen_configure((dir / "two").string(), (dir / "two.out").string());
    allowkey({1, 9, 0});
    EXPECT_EQ(poplist({"Go on?"}), 9);  // F5 is not allowed: the bell, then F9
    allowkey({0});
    screen_configure((dir / "two").string(), "");  // ends the second transcript too
    const std::string one = read_file(dir / "one.out"), two = read_file(dir / "two.out");
    EXPECT_EQ(one, "POPUP invalid_date (\"x\")\n  | Invalid date: enter DD/MM/YY\nKEY ENTER\nEND\n");
    EXPECT_EQ(two, "POPLIST\n  | Go on?\nKEY F5\nBELL\nKEY F9\nEND\n");
    std::filesystem::remove_all(dir);
}

}  // namespace

// A value longer than its display field (a column of 60 characters in a
// field of 54) is cut at the screen's edge: the form still fits the
// clerk's 80 columns. Texts take the room of their characters.
TEST(NeededSize, AFieldTakesItsWidthWhateverItsValue) {
    screen_view view;
    view_form form;
    view_item text;
    text.row = 2;
    text.col = 2;
    text.text = "Value";
    text.width = 5;
    view_item field;
    field.row = 12;
    field.col = 24;
    field.width = 54;
    field.text = std::string(60, 'x');
    form.items = {text, field};
    view.forms.push_back(form);
    int lines = 0, cols = 0;
    view_needed_size(view, lines, cols);
    EXPECT_EQ(cols, 77);
    EXPECT_EQ(lines, 15);
    view.forms[0].items[0].col = 70;
    view.forms[0].items[0].width = 0;
    view.forms[0].items[0].text = "A long text line";
    view_needed_size(view, lines, cols);
    EXPECT_EQ(cols, 85);
}

// A shown field whose value comes padded past its width (a description
// of 30 characters in a field of 20) leaves the label beyond it standing;
// a value that is longer than its field still shows whole.
TEST(ScreenText, APaddedValueDoesNotBlankWhatStandsBesideItsField) {
    screen_view view;
    view_form form;
    view_item label;
    label.row = 7;
    label.col = 39;
    label.text = "B-to-B";
    label.width = 6;
    view_item shown;
    shown.row = 7;
    shown.col = 14;
    shown.width = 20;
    shown.text = "Euro" + std::string(27, ' ');
    view_item flag;
    flag.row = 7;
    flag.col = 46;
    flag.width = 1;
    flag.text = "N";
    form.items = {label, shown, flag};
    view.forms.push_back(form);
    const struct {
        const char* text;
        const char* line;
    } cases[] = {
        {"Euro                           ", "             Euro                     B-to-B N"},
        {"Pound sterling, the UK  ", "             Pound sterling, the UK   B-to-B N"},
    };
    for (const auto& c : cases) {
        view.forms[0].items[1].text = c.text;
        const std::vector<std::string> lines = screen_text(view, nullptr, 24, 80);
        EXPECT_EQ(lines[7], c.line) << c.text;
    }
}
