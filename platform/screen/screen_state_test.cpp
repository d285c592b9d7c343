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
