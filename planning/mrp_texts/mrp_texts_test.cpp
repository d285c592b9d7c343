// The planning notes on a temporary company: made, changed and deleted
// under the scripted screen, a new note left with F1, a note in use by
// another process, version 2 without notes, a blank key, the view of a
// missing note, and the erase of a line's note.
#include "planning/mrp_texts/mrp_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "tables/planning.h"

namespace {

using namespace common_test;

// The call runs while the globals are set up, ahead of the tests. The pointer itself is not used
// again here.
TempCompanyEnvironment* const company = temp_company();

const char* const LINE = "000125       1";  // order 000125, line 1

std::string note_path() {
    char p[512] = {};
    buildpath(p, "MRFILESDD", "mrpotext.m");
    return p;
}

// The stored note of the key: first line, author, or "<none>".
std::string stored(const char* key = LINE) {
    // Reads the table directly rather than through the planning notes' own functions, so a test
    // sees what was really stored and not what a screen showed.
    const dbi_handle t(dbi_open(note_path().c_str(), 0, 0, 0));
    char k[64];
    std::snprintf(k, sizeof k, "%-35.35s", key);
    mrpotext_row n{};
    if (dbi_read(t.get(), DBI_EQUAL, k, 1, 0, &n, sizeof n) < 0) return "<none>";
    return std::string(rtrim(field_text(n.comment_1))) + "|" + std::string(rtrim(field_text(n.author))) + "|" +
           (n.note_date > 0 ? "dated" : "undated");
}

class MrpTexts : public ::testing::Test {
protected:
    // The version is set for each test, since one of them changes it to "2" and the next would
    // otherwise find the notes switched off. The emptied table keeps notes of one test out of
    // another.
    void SetUp() override {
        set_key("MRVERSION", "1");
        clear_table(note_path().c_str());
    }
};

TEST_F(MrpTexts, ANoteIsMadeChangedAndDeleted) {
    // The five TABs lead from comment_1 over the other four lines to the author. The date is not
    // typed: it was filled in when the note was made, hence "dated".
    child_result r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=Ring before delivery\nTAB\nTAB\nTAB\nTAB\nTAB\n=ann\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stored(), "Ring before delivery|ann|dated") << r.transcript;

    r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=Ring twice\nF9\n");
    // Only the first line was typed this time, so "ann" shows that a rewrite carries over the
    // fields the clerk left alone.
    EXPECT_EQ(stored(), "Ring twice|ann|dated") << r.transcript;

    // F5, then F1 keeps it; F5 and F5 delete it.
    r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "F5\nF1\nF1\n");
    EXPECT_EQ(stored(), "Ring twice|ann|dated") << r.transcript;
    r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "F5\nF5\n");
    EXPECT_EQ(stored(), "<none>") << r.transcript;
}

// The blank note is in the table before the form opens, so finding none afterwards proves that F1
// erased it.
TEST_F(MrpTexts, LeavingANewNoteWithF1LeavesNone) {
    const child_result r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=typed\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(stored(), "<none>");
}

// The row is held while the entry runs. The first read meets the lock, F9 reads again and meets it
// a second time, and F1 gives up: two messages, and the form is never opened.
TEST_F(MrpTexts, ANoteInUseIsOfferedAgainOrGivenUp) {
    in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=held\nF9\n");
    char key[64];
    std::snprintf(key, sizeof key, "%-35.35s", LINE);
    with_row_locked(note_path().c_str(), key, [] {
        const child_result r = in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "F9\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        // Stepping at on by one after each hit keeps the search from finding the same message
        // again.
        size_t at = 0, times = 0;
        while ((at = r.transcript.find("is in use by another user", at)) != std::string::npos) ++times, ++at;
        EXPECT_EQ(times, 2u) << r.transcript;
        EXPECT_EQ(r.transcript.find("FORM main"), std::string::npos) << r.transcript;
    });
    EXPECT_EQ(stored(), "held|" + std::string("") + "|dated");
}

// The note is made under version "1" and must outlive both calls under "2": the delete answers
// nonzero and the entry shows one popup, which ENTER closes.
TEST_F(MrpTexts, VersionTwoKeepsNoNotes) {
    in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=kept\nF9\n");
    set_key("MRVERSION", "2");
    const child_result r = in_process(
        [] {
            char dir[512] = {};
            buildpath(dir, "MRFILESDD", "");
            EXPECT_NE(mr_text_delete(dir, LINE, "P"), 0);
            mr_text_entry(0, MR_TEXT_PO_LINE, LINE);
        },
        "ENTER\n");
    EXPECT_NE(r.transcript.find("POPUP not_used"), std::string::npos) << r.transcript;
    EXPECT_EQ(stored(), "kept||dated");
}

// Three calls, each stopped by a popup that takes one ENTER. The note of the other key is there to
// show that a blank key does not fall on whichever note comes first in the table.
TEST_F(MrpTexts, ABlankKeyAWrongKindAndAMissingNoteInViewChangeNothing) {
    in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, "OTHER        1"); }, "=first\nF9\n");
    const child_result r = in_process(
        [] {
            mr_text_entry(0, MR_TEXT_PO_LINE, "   ");
            mr_text_entry(0, 7, LINE);
            mr_text_entry(MR_TEXT_VIEW, MR_TEXT_PO_LINE, LINE);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_NE(r.transcript.find("POPUP no_text_key"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP invalid_param"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP missing_record"), std::string::npos) << r.transcript;
    EXPECT_EQ(stored(), "<none>");
    EXPECT_EQ(stored("OTHER        1"), "first||dated");
}

// The two keys differ only in their last character, so the test fails if the delete matches on the
// order number alone. Key 000999 has no note, and its delete still answers 0.
TEST_F(MrpTexts, TheEraseOfALineTakesItsNoteOnly) {
    in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, LINE); }, "=mine\nF9\n");
    in_process([] { mr_text_entry(0, MR_TEXT_PO_LINE, "000125       2"); }, "=other\nF9\n");
    const child_result r = in_process([] {
        char dir[512] = {};
        buildpath(dir, "MRFILESDD", "");
        EXPECT_EQ(mr_text_delete(dir, LINE, "P"), 0);
        EXPECT_EQ(mr_text_delete(dir, "000999       1", "P"), 0);  // none: no fault
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(stored(), "<none>");
    EXPECT_EQ(stored("000125       2"), "other||dated");
}

}  // namespace
