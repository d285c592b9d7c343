// Scripted runs of the test bundle through the real start-up: each test
// writes a script, runs the bundle and reads the transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/screen/screen_test_support.h"

namespace {

// True when the parts appear in the text in this order.
bool in_order(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        const size_t f = text.find(p, at);
        if (f == std::string::npos) {
            ADD_FAILURE() << "missing after offset " << at << ": " << p;
            return false;
        }
        at = f + p.size();
    }
    return true;
}

class ScriptedRun : public ::testing::Test {
protected:
    screen_test_home home_;
};

TEST_F(ScriptedRun, FieldsAreTypedCheckedAndStored) {
    const bundle_run r = home_.run({"vstr_tsorder", "P1"},
                                   "# order number, customer (upper-cased), a wrong date\n"
                                   "=A100\nENTER\n=c007\nENTER\n=31/02/24\nENTER\n"
                                   "ENTER\n"  // acknowledges the fault
                                   "=1/3/24\nENTER\n"
                                   "=12.345\nENTER\nENTER\n"  // too many decimals
                                   "=12.5\nENTER\n"
                                   "F9\n"     // on the confirm field, which took its initial Y
                                   "F9\n"     // answers the pop-up list
                                   "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_TRUE(in_order(r.transcript, {
                                           "START screentest vstr_tsorder \"P1\"",
                                           "HEADER \"Test order entry\" \"T/1.0  P1\"",
                                           "FORM main (ts/screen_test) \"Test order\"",
                                           "  confirm = \"Y\"",
                                           "KEYS \"F1 Leave  F2 Customers  F9 Accept\"",
                                           "READ main.order_number = \"\"",
                                           "  TYPE \"A100\"",
                                           "READ main.customer",
                                           "READ main.date_required",
                                           "  TYPE \"31/02/24\"",
                                           "POPUP invalid_date (\"31/02/24\")\n  | Invalid date: enter DD/MM/YY",
                                           "KEY ENTER",
                                           "READ main.date_required = \"31/02/24\"",  // read again with the text kept
                                           "  TYPE \"1/3/24\"",
                                           "POPUP too_many_decimals (\"2\")",
                                           "  customer = \"C007\"",
                                           "  date_required = \"01/03/24\"",
                                           "  quantity = \"12.50\"",
                                           "READ main.confirm = \"Y\"",
                                           "  KEY F9",
                                           "POPLIST\n  | Save order A100?\n  | F1 No   F9 Yes",
                                           "POPUP ts_saved (\"A100\", \"C007\", \"01/03/24\", \"12.50\", \"Y\")",
                                           "END",
                                       }));
    EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos);
}

// The lines of each pop-up block of the transcript ("  | ..." after its
// head line).
std::vector<std::vector<std::string>> popup_blocks(const std::string& transcript, const std::string& head) {
    std::vector<std::vector<std::string>> blocks;
    std::istringstream in(transcript);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind(head, 0) == 0) {
            blocks.emplace_back();
            inside = true;
        } else if (inside && line.rfind("  | ", 0) == 0) {
            blocks.back().push_back(line.substr(4));
        } else {
            inside = false;
        }
    }
    return blocks;
}

// A message wider than the screen is wrapped at the blanks within the
// pop-up's width (80 columns less the frame), a word longer than a whole
// line cut at that width; nothing of the text is lost.
TEST_F(ScriptedRun, PopUpsWrapTheirTextWithinTheScreen) {
    const std::string text =
        "Order A100 was saved, but its lines wait for the picking run of the main warehouse: print the picking "
        "list before six so that the goods leave tomorrow (see "
        "Sales-orders/picking-lists/printing-before-the-end-of-the-day)";
    for (const char* size : {"", "SIZE 80x24\n", "SIZE 64x24\n"}) {
        const bundle_run r = home_.run({"vstr_tsnotice"}, std::string(size) + "ENTER\nF9\n");
        EXPECT_EQ(r.status, 0) << r.err << r.transcript;
        const size_t width = std::string(size).find("64") != std::string::npos ? 60 : 76;
        for (const char* head : {"POPUP ts_notice", "POPLIST"}) {
            const auto blocks = popup_blocks(r.transcript, head);
            ASSERT_EQ(blocks.size(), 1u) << head << r.transcript;
            ASSERT_GE(blocks[0].size(), 3u) << r.transcript;
            std::string joined;
            for (const std::string& l : blocks[0]) {
                EXPECT_LE(l.size(), width) << size << l;
                EXPECT_FALSE(l.empty());
                EXPECT_NE(l.front(), ' ') << l;
                if (l != "F1 No   F9 Yes") joined += l;
            }
            std::string expected = text;
            if (std::string(head) == "POPLIST") expected.replace(expected.find("A100"), 4, "A200");
            expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
            joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
            if (width == 76) {
                EXPECT_EQ(blocks[0][0], expected.find("A200") != std::string::npos
                                            ? "Order A200 was saved, but its lines wait for the picking run of the main"
                                            : "Order A100 was saved, but its lines wait for the picking run of the main");
            }
            EXPECT_EQ(joined, expected) << r.transcript;
        }
    }
}

TEST_F(ScriptedRun, KeysNotAllowedRingAndTheBrowseIsPagedAndChosen) {
    const bundle_run r = home_.run({"vstr_tsorder"},
                                   "=A1\nENTER\n"
                                   "F5\n"   // not allowed: the bell, the field stays
                                   "F2\n"   // the customer browse
                                   "PGDN\nDOWN\nDOWN\n"
                                   "F5\nENTER\n"  // a key routine of the browse, then its pop-up
                                   "END\nUP\nHOME\nPGUP\nENTER\n"
                                   "PGDN\nDOWN\nDOWN\nF9\n"
                                   "F1\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_TRUE(in_order(r.transcript, {
                                           "READ main.customer",
                                           "  KEY F5",
                                           "BELL",
                                           "  KEY F2",
                                           "BROWSE \"Customers\"\n     Code Name                 Balance\n",
                                           "  >  C001 Customer 1               10.50",
                                           "     C018 Customer 18             189.00\n  KEYS",
                                           "KEY PGDN",
                                           "  >  C019 Customer 19",
                                           "     C036 Customer 36",
                                           "CURSOR 2: C020",
                                           "CURSOR 3: C021",
                                           "POPUP ts_row (\"C021\")",
                                           "KEY END",
                                           "     C023 Customer 23",
                                           "  >  C040 Customer 40",
                                           "CURSOR 17: C039",
                                           "KEY HOME",
                                           "  >  C001",
                                           "KEY PGUP",
                                           "POPUP file_start",
                                           "CURSOR 3: C021",
                                           "KEY F9",
                                           "FORM main",
                                           "  customer = \"C021\"\n  customer_name = \"Chosen C021\"",
                                           "POPUP ts_left",
                                           "END",
                                       }));
}

TEST_F(ScriptedRun, ChoicesMenusConfirmationsPasswordsAndMarks) {
    const bundle_run r = home_.run({"vstr_tsmisc"},
                                   "DOWN\nENTER\n"             // the second choice
                                   "DOWN\nDOWN\nDOWN\nF9\n"    // the menu wraps to the first line
                                   "F9\n"                      // confirmed
                                   "=s3cret\nENTER\n"          // the password
                                   "SPACE\nDOWN\nSPACE\nDOWN\nSPACE\nDOWN\nSPACE\nENTER\n"  // the fourth mark is refused
                                   "UP\nSPACE\nDOWN\nSPACE\nF9\n"  // C006 unmarked, C008 marked
                                   "END\nUP\nF9\n"             // rows shown once per group of 3 key characters
                                   "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_TRUE(in_order(r.transcript, {
                                           "CHOOSE\n  > By code\n  | By name",
                                           "CHOOSE\n  | By code\n  > By name",
                                           "MENU at 1: Invoices",
                                           "MENU at 3: Journals",
                                           "MENU at 1: Invoices",
                                           "CONFIRM\n  | Are you sure?\n  | F9 = Yes    F1 = No",
                                           "PASSWORD\n  | Password:",
                                           "  TYPE (not shown)",
                                           "  >  C002",  // only even rows
                                           "POPUP browse_select_limit (\"3\")",
                                           "BROWSE",
                                           "  >  C001 C001 owes 10.50",
                                           "     C010 C010 owes 105.00",
                                           "     C040 C040 owes 420.00",
                                           "CURSOR 4: C030",
                                           "POPUP ts_misc (\"3\", \"9/1\", \"-1\", \"9 ok\", \"C002,C004,C008\", "
                                           "\"Bonjour/Hello\", \"C030\")",
                                       }))
        << r.transcript;
    EXPECT_EQ(r.transcript.find("s3cret"), std::string::npos) << "a password reached the transcript";
}

TEST_F(ScriptedRun, AScriptThatRunsOutEndsTheProgram) {
    const bundle_run r = home_.run({"vstr_tsorder"}, "=A100\nENTER\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.transcript.find("SCRIPT ENDED while waiting for READ main.customer"), std::string::npos) << r.transcript;
    EXPECT_NE(r.err.find("The script ran out while the program waited for READ main.customer"), std::string::npos)
        << r.err;
    EXPECT_NE(r.transcript.find("\nEND\n"), std::string::npos);
}

TEST_F(ScriptedRun, ScriptFaultsAreReportedNotGuessed) {
    // A word that is no key stops the run before the program starts.
    bundle_run r = home_.run({"vstr_tsorder"}, "=A100\nENTR\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("line 2: ENTR"), std::string::npos) << r.err;
    // A text where the program waits for a key.
    r = home_.run({"vstr_tsorder"}, "=A\nF9\nF9\n=yes\n");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Script line 4: a text where a key is awaited"), std::string::npos) << r.err;
    // Lines the program never asked for are reported.
    r = home_.run({"vstr_tsorder"}, "F1\nENTER\nF9\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.transcript.find("UNUSED 1 script lines from line 3"), std::string::npos) << r.transcript;
}

TEST_F(ScriptedRun, TheScriptOptionOfTheBundleAndAFatalEnd) {
    std::ofstream(home_.dir() / "own.txt") << "ENTER\n";
    const std::string transcript = (home_.dir() / "own-transcript.txt").string();
    const bundle_run r = home_.run({"--script", (home_.dir() / "own.txt").string(), "--transcript=" + transcript,
                                    "vstr_tsfatal"},
                                   "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ts fatal end"), std::string::npos) << r.err;
    const std::string t = read_file(transcript);
    EXPECT_TRUE(in_order(t, {"START screentest vstr_tsfatal", "POPUP ts_about_to_fail", "KEY ENTER", "END"})) << t;
}

TEST_F(ScriptedRun, AMissingOrUnknownProgramGetsTheUsage) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"vstr_nope"}, {"--script"}, {"--colour", "vstr_tsorder"}}) {
        const bundle_run r = home_.run(args, "");
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: screentest [--script FILE] [--transcript FILE] program [parameters...]"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("programs: vstr_tsaccess vstr_tsfatal vstr_tsmisc vstr_tsnotice vstr_tsorder vstr_tstable"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Version: screentest VQ5 VQ, module SCREENTEST of 24/01/01"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("No Master Version"), std::string::npos) << r.err;
    }
    EXPECT_NE(home_.run({"vstr_nope"}, "").err.find("no program named vstr_nope"), std::string::npos);
}

TEST_F(ScriptedRun, AnUnlistedProgramStartsByNameButIsNotListed) {
    const bundle_run r = home_.run({"ts_unlisted", "P7"}, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_TRUE(in_order(r.transcript, {"START screentest ts_unlisted \"P7\"", "POPUP ts_unlisted (\"P7\")", "END"}));
    const bundle_run u = home_.run({}, "");
    EXPECT_EQ(u.status, 2);
    EXPECT_EQ(u.err.find("ts_unlisted"), std::string::npos) << u.err;
}

// Parameters, typed text and the values shown are quoted so that no text
// can end its line or pass for another transcript line.
TEST_F(ScriptedRun, TheTranscriptQuotesWhatCouldPassForFurtherLines) {
    const bundle_run r = home_.run({"ts_unlisted", "a\"b\nPOPUP forged\r\x1b[2J\\"}, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.err << r.transcript;
    EXPECT_TRUE(in_order(r.transcript, {"START screentest ts_unlisted \"a\\\"b\\nPOPUP forged\\r\\x1b[2J\\\\\"\n",
                                        "POPUP ts_unlisted (\"a\\\"b\\nPOPUP forged\\r\\x1b[2J\\\\\")\n"}))
        << r.transcript;
    EXPECT_EQ(r.transcript.find("\nPOPUP forged"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find('\x1b'), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find('\r'), std::string::npos) << r.transcript;
}

TEST_F(ScriptedRun, NoTerminalAndNoScriptIsAClearFault) {
    bundle_run r = home_.run({"vstr_tsorder"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("No terminal"), std::string::npos) << r.err;
    // A pop-up that nobody can answer still says what it had to say.
    r = home_.run({"vstr_tsfatal"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("About to fail\nNo terminal"), std::string::npos) << r.err;
}

// On a terminal too small for the form the program says so and takes no
// key but F1, with which the clerk still leaves; made larger, it takes
// every key again.
TEST_F(ScriptedRun, OnATerminalTooSmallF1StillLeaves) {
    const bundle_run small = home_.run({"vstr_tsorder"}, "SIZE 40x10\n=A1\nF9\nF1\nF1\n");
    EXPECT_EQ(small.status, 0) << small.err << small.transcript;
    EXPECT_TRUE(in_order(small.transcript, {
                                               "TOO SMALL This screen needs a terminal of at least",
                                               "(it has 40 by 10)",
                                               "or press F1 to leave",
                                               "READ main.order_number",
                                               "  TYPE \"A1\" (not taken: the terminal is too small)",
                                               "  KEY F9 (not taken: the terminal is too small)",
                                               "  KEY F1",
                                               "POPUP ts_left",
                                               "KEY F1",
                                               "END",
                                           }));
    EXPECT_EQ(small.transcript.find("UNUSED"), std::string::npos) << small.transcript;

    const bundle_run grown = home_.run({"vstr_tsorder"}, "SIZE 40x10\nF9\nSIZE 80x24\n=A1\nF9\nF1\nENTER\n");
    EXPECT_EQ(grown.status, 0) << grown.err << grown.transcript;
    EXPECT_TRUE(in_order(grown.transcript, {"TOO SMALL", "  KEY F9 (not taken", "SIZE 80x24", "  TYPE \"A1\"\n",
                                            "  KEY F9", "POPLIST"}));
}

// A clerk held by a WAIT line goes on once its file is there; a file
// that never comes ends the run as a script that ran out does.
TEST_F(ScriptedRun, AWaitLineHoldsTheClerkUntilItsFileIsThere) {
    std::ofstream(home_.dir() / "go");
    const bundle_run waited = home_.run({"vstr_tsorder"}, "=A1\nWAIT go\nF1\nENTER\n");
    EXPECT_EQ(waited.status, 0) << waited.err << waited.transcript;
    EXPECT_TRUE(in_order(waited.transcript, {"  TYPE \"A1\"", "WAIT \"go\"", "  KEY F1", "POPUP ts_left"}));
    const bundle_run refused = home_.run({"vstr_tsorder"}, "WAIT ../go\nF1\n");
    EXPECT_NE(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.err.find("neither a key nor a text line"), std::string::npos) << refused.err;
}

}  // namespace

namespace {

// The screens of the SCREEN lines of a transcript, each its lines between
// | and |; every SCREEN line must read head.
std::vector<std::vector<std::string>> screen_shots(const std::string& transcript, const std::string& head) {
    std::vector<std::vector<std::string>> shots;
    std::istringstream in(transcript);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("SCREEN ", 0) == 0) {
            EXPECT_EQ(line, head);
            shots.emplace_back();
            inside = true;
        } else if (line == "END SCREEN") {
            inside = false;
        } else if (inside) {
            shots.back().push_back(line);
        }
    }
    return shots;
}

// The line of a screen that holds the label, "" when none does.
std::string line_with(const std::vector<std::string>& shot, const std::string& label) {
    for (const std::string& l : shot)
        if (l.find(label) != std::string::npos) return l;
    return "";
}

}  // namespace

// The screen of a SCREEN line, as the clerk sees it at the script's size:
// the header at the top with its right part at the edge, the fields where
// the form puts them, the key line at the foot, a pop-up boxed in the
// middle; a SCREEN line after the last key shows what the program left.
TEST_F(ScriptedRun, TheScreenLineShowsTheScreenAtItsSize) {
    struct screen_case {
        const char* size;
        size_t cols, lines;
    };
    for (const screen_case c : {screen_case{"", 80, 24}, screen_case{"SIZE 80x24\n", 80, 24}, screen_case{"SIZE 100x30\n", 100, 30}}) {
        const bundle_run r = home_.run({"vstr_tsorder", "P1"}, std::string(c.size) +
                                                                   "=A100\nENTER\nSCREEN\n=c007\nENTER\n=31/02/24\nENTER\n"
                                                                   "SCREEN\nENTER\nF1\nSCREEN\n");
        const std::vector<std::vector<std::string>> shots =
            screen_shots(r.transcript, "SCREEN " + std::to_string(c.cols) + "x" + std::to_string(c.lines));
        ASSERT_EQ(shots.size(), 3u) << r.transcript;
        for (const auto& shot : shots) {
            ASSERT_EQ(shot.size(), c.lines) << r.transcript;
            for (const std::string& l : shot) EXPECT_EQ(l.size(), c.cols + 2) << l;
        }
        const std::vector<std::string>& first = shots[0];
        EXPECT_EQ(first[0].rfind("| Test order entry", 0), 0u) << first[0];
        EXPECT_NE(first[0].find("T/1.0  P1 |"), std::string::npos) << first[0];
        EXPECT_EQ(first[c.lines - 1].rfind("|F1 Leave  F2 Customers  F9 Accept", 0), 0u) << first[c.lines - 1];
        bool order_shown = false;
        for (const std::string& l : first) order_shown = order_shown || l.find("A100") != std::string::npos;
        EXPECT_TRUE(order_shown) << r.transcript;
        // The refusal of the date stands in a box in the middle.
        std::string box;
        for (const std::string& l : shots[1])
            if (l.find("Invalid date: enter DD/MM/YY") != std::string::npos) box = l;
        ASSERT_FALSE(box.empty()) << r.transcript;
        const size_t bar = box.find("| Invalid date");
        ASSERT_NE(bar, std::string::npos) << box;
        EXPECT_NEAR(static_cast<double>(bar), static_cast<double>(c.cols - std::string("Invalid date: enter DD/MM/YY").size() - 4) / 2 + 1, 1.0) << box;
        bool box_in_last = false;
        for (const std::string& l : shots[2]) box_in_last = box_in_last || l.find("Invalid date") != std::string::npos;
        EXPECT_FALSE(box_in_last) << "the pop-up was answered";
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    }
}

// A text the field's check refuses stands in its field while the refusal
// is up, so that the clerk reads what was refused beside why; answered,
// the field is read again with the text kept, and shows it.
TEST_F(ScriptedRun, ARefusedTextStandsInItsFieldUnderTheRefusal) {
    struct refusal {
        const char* what;
        const char* typed;  // into the date, after order and customer
        const char* message;
    } cases[] = {
        {"a date that is no day", "31/02/24", "Invalid date: enter DD/MM/YY"},
        {"letters in a date", "1x/3/24", "Invalid date: enter DD/MM/YY"},
    };
    for (const refusal& c : cases) {
        const bundle_run r = home_.run({"vstr_tsorder", "P1"}, std::string("=A100\nENTER\n=c007\nENTER\n=") + c.typed +
                                                                   "\nENTER\nSCREEN\nENTER\nSCREEN\nF1\nENTER\n");
        const std::vector<std::vector<std::string>> shots = screen_shots(r.transcript, "SCREEN 80x24");
        ASSERT_EQ(shots.size(), 2u) << c.what << r.transcript;
        ASSERT_FALSE(line_with(shots[0], c.message).empty()) << c.what << r.transcript;
        EXPECT_NE(line_with(shots[0], "Date required").find(c.typed), std::string::npos) << c.what << r.transcript;
        // Answered, the text is there to be put right.
        EXPECT_TRUE(line_with(shots[1], c.message).empty()) << c.what << r.transcript;
        EXPECT_NE(line_with(shots[1], "Date required").find(c.typed), std::string::npos) << c.what << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("READ main.date_required = \"") + c.typed + "\""), std::string::npos)
            << c.what << r.transcript;
    }
}

// A field takes no more characters than its width, as at the terminal:
// the rest rings the bell and is not taken; nothing is refused afterwards
// for being too long.
TEST_F(ScriptedRun, AFieldTakesNoMoreCharactersThanItsWidth) {
    struct typing {
        const char* what;
        const char* typed;  // into the order number, S10
        const char* taken;
        bool bell;
    } cases[] = {
        {"as wide as the field", "ABCDEFGHIJ", "ABCDEFGHIJ", false},
        {"two characters past it", "ABCDEFGHIJKL", "ABCDEFGHIJ", true},
        {"letters of two bytes", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "ABCDEFG", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9" "ABCDE",
         true},
    };
    for (const typing& c : cases) {
        const bundle_run r = home_.run({"vstr_tsorder", "P1"}, std::string("=") + c.typed + "\nSCREEN\nF1\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.what << r.err << r.transcript;
        EXPECT_EQ(r.transcript.find("BELL (the field is 10 wide: \"" + std::string(c.taken) + "\")") !=
                      std::string::npos,
                  c.bell)
            << c.what << r.transcript;
        EXPECT_EQ(r.transcript.find("text_too_long"), std::string::npos) << c.what << r.transcript;
    }
    // What was taken is what the field holds when it is left.
    const bundle_run r = home_.run({"vstr_tsorder", "P1"}, "=ABCDEFGHIJKL\nF9\nF9\nENTER\n");
    EXPECT_NE(r.transcript.find("POPLIST\n  | Save order ABCDEFGHIJ?"), std::string::npos) << r.transcript;
    // A date field takes a date typed with its year in full, never a year
    // cut to its first two digits.
    const bundle_run d =
        home_.run({"vstr_tsorder", "P1"}, "=A100\nENTER\n=c007\nENTER\n=01/03/20245\nENTER\nF1\nENTER\n");
    EXPECT_NE(d.transcript.find("  date_required = \"01/03/24\""), std::string::npos) << d.transcript;
    EXPECT_NE(d.transcript.find("BELL (the field is 10 wide: \"01/03/2024\")"), std::string::npos)
        << d.transcript;
    EXPECT_EQ(d.transcript.find("POPUP"), d.transcript.find("POPUP ts_left")) << d.transcript;
}
