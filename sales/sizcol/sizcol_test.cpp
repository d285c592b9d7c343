// Size and colour code maintenance, run as a clerk runs it: the real
// vestrad bundle under a script, on a company of its own, its tables and
// spool read back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sales/sizcol/sizcol_test_support.h"

namespace {

// The number of times text occurs in s.
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    // The search goes on one character after each hit, so overlapping occurrences count as well:
    // "aa" occurs twice in "aaa".
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// Keeps the order of the rows, so a comparison with a list of codes checks their order and number
// too, not only which codes are there.
std::vector<std::string> codes(const std::vector<sizcol_row>& rows) {
    std::vector<std::string> out;
    for (const sizcol_row& r : rows) out.push_back(sizcol_text(r.code));
    return out;
}

// A macro, so that a failure is reported at the line of the test that used it. It does not stop
// the test: the checks that follow still run and add their own messages.
#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

TEST(SizeColourCodes, AddsACodeWithTheSequenceItProposesAndItsDescriptions) {
    sizcol_company co;
    // No sequence is typed here. The first TAB leaves the field as sizcol_edit_code filled it, so
    // the 0012 in the row comes from the leading digits of the code, 12, written with four digits.
    const sizcol_run r = co.run("S", "=012\nF9\nTAB\n=Medium\nTAB\n=Medium, regular fit\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("READ main.seqno = \"0012\""), std::string::npos) << r.transcript;
    const auto row = co.row('S', "012");
    ASSERT_TRUE(row) << r.transcript;
    // Compared as ten raw characters, without sizcol_text, so that the blanks that pad a short
    // code in the row are checked as well.
    EXPECT_EQ(std::string(row->code, 10), "012       ");
    EXPECT_EQ(sizcol_text(row->sequence), "0012");
    EXPECT_EQ(sizcol_text(row->description), "Medium");
    EXPECT_EQ(sizcol_text(row->long_description), "Medium, regular fit");
    EXPECT_TRUE(co.rows('C').empty());
}

TEST(SizeColourCodes, RefusesCodesThatAreNotOfTheConfiguredLength) {
    sizcol_company co;  // sizes of 3 characters
    // The codes refused are one that is too short, one with a blank inside and one with a blank in
    // front. All three end in the same popup, which ENTER closes, and the next "=" text replaces
    // what the field held. In the last line the first F9 opens 012 and the second saves it with
    // the proposed sequence.
    const sizcol_run r = co.run("S",
                                "=01\nF9\nENTER\n"
                                "=0 1\nF9\nENTER\n"
                                "= 01\nF9\nENTER\n"
                                "=012\nF9\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(count_of(r.transcript, "POPUP code_has_spaces"), 3) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP code_has_spaces (\"0 1\", \"3\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(codes(co.rows('S')), std::vector<std::string>{"012"});
}

TEST(SizeColourCodes, ColoursHaveTheirOwnTableAndLength) {
    sizcol_company co(3, 2);
    // RD has no leading digits, so the sequence proposed is 0000, which sizcol_check_sequence
    // refuses. The script has to type one: 7 is stored as 0007.
    const sizcol_run r = co.run("C", "=RED\n=RD\nF9\n=7\nTAB\n=Red\nF9\nF1\n");
    EXPECT_RAN(r);
    // The field holds 2: the third letter is not taken.
    EXPECT_NE(r.transcript.find("BELL (the field is 2 wide: \"RE\")"), std::string::npos) << r.transcript;
    const auto row = co.row('C', "RD");
    ASSERT_TRUE(row) << r.transcript;
    EXPECT_EQ(sizcol_text(row->sequence), "0007");
    EXPECT_EQ(sizcol_text(row->description), "Red");
    EXPECT_TRUE(co.rows('S').empty());
    EXPECT_NE(r.transcript.find("HEADER \"Colour code maintenance\""), std::string::npos) << r.transcript;
}

TEST(SizeColourCodes, F6ProposesTheNextNumericCode) {
    // The proposal is one more than the highest leading number, not the first gap: 001 and 007
    // give 008, though 002 is free. ABC and X1Z count as 0, so a table of such codes starts at
    // 001. With 999 stored the next number would be 1000, which three digits cannot hold.
    const struct {
        std::vector<std::string> existing;
        const char* proposed;  // null: none left
    } cases[] = {
        {{"001", "007", "ABC"}, "008"},
        {{}, "001"},
        {{"ABC", "X1Z"}, "001"},
        {{"998"}, "999"},
        {{"012", "999"}, nullptr},
    };
    for (const auto& c : cases) {
        sizcol_company co;
        int seq = 0;
        // The sequences run from 1001 and so differ from the codes' own numbers. A proposal made
        // from the sequence and not from the code would show up as a wrong code.
        for (const std::string& code : c.existing) co.add('S', code.c_str(), std::to_string(1000 + ++seq).c_str());
        // A proposed code opens as a new code, left again with F1.
        const sizcol_run r = co.run("S", c.proposed ? "F6\nF1\nF1\n" : "F6\nENTER\nF1\n");
        EXPECT_RAN(r);
        if (c.proposed) {
            EXPECT_NE(r.transcript.find(std::string("code = \"") + c.proposed + "\""), std::string::npos)
                << c.proposed << "\n" << r.transcript;
            EXPECT_FALSE(co.row('S', c.proposed)) << "a new code left with F1 leaves no row";
        } else {
            EXPECT_NE(r.transcript.find("POPLIST\n  | No more Codes available"), std::string::npos) << r.transcript;
        }
        // Holds for both branches: asking for a proposal stores nothing, whether the new code is
        // left with F1 or there was none to offer.
        EXPECT_EQ(co.rows('S').size(), c.existing.size());
    }
}

TEST(SizeColourCodes, ProposedCodesHaveTheConfiguredLength) {
    sizcol_company co(4, 3);
    // With a length of 4 the highest number is 41, so F6 gives 42, padded with zeros to 0042. The
    // F9 after it saves that code with the sequence made from the same digits.
    co.add('S', "0041", "0041");
    const sizcol_run r = co.run("S", "F6\nF9\nF1\n");
    EXPECT_RAN(r);
    const auto row = co.row('S', "0042");
    ASSERT_TRUE(row) << r.transcript;
    EXPECT_EQ(sizcol_text(row->sequence), "0042");
}

TEST(SizeColourCodes, WithoutCodeGenerationF6IsNotOffered) {
    sizcol_company co(3, 3, false);
    // F6 only rings the bell and opens nothing, so the code prompt is still waiting and a single
    // F1 ends the program.
    const sizcol_run r = co.run("S", "F6\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("KEYS \"F1 End, F2 Browse, F9 Accept, F10 Print\""), std::string::npos)
        << r.transcript;
    EXPECT_TRUE(co.rows('S').empty());
}

TEST(SizeColourCodes, ANewCodeLeftWithF1LeavesNoRow) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    // The first F1 leaves the edit and the second ends the program. Key 1 breaks out of the loop
    // in sizcol_edit_code before sizcol_save is reached, and a new row is written nowhere else in
    // that edit.
    const sizcol_run r = co.run("S", "=002\nF9\n=0002\nTAB\n=Typed\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("READ main.seqno"), std::string::npos) << r.transcript;
    EXPECT_EQ(codes(co.rows('S')), std::vector<std::string>{"001"});
}

TEST(SizeColourCodes, AFatalEndWhileAddingACodeLeavesNoRow) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    // The script runs out while the new code is being edited: a fatal end.
    const sizcol_run r = co.run("S", "=012\nF9\n=12\nTAB\n=Half made\n");
    EXPECT_NE(r.status, 0) << r.transcript;
    // Shows that the edit was open and at the description when the script ran out. Without this
    // check, a run that failed before it opened 012 would also leave just 001 and pass.
    EXPECT_NE(r.transcript.find("SCRIPT ENDED while waiting for READ main.description"), std::string::npos)
        << r.transcript;
    EXPECT_EQ(codes(co.rows('S')), std::vector<std::string>{"001"});
    // The walk of the table, the list and F6 see only the saved code.
    const sizcol_run walk = co.run("S", "F9\nF1\nF9\nF6\nF1\nF1\n");
    EXPECT_RAN(walk);
    // The edit opens twice: for 001 by the first F9 and for 002 by F6. The second F9 comes to the
    // end of the table and opens nothing. F6 gives 002 because 001 is the highest code stored.
    EXPECT_EQ(count_of(walk.transcript, "READ main.seqno"), 2) << walk.transcript;
    EXPECT_NE(walk.transcript.find("code = \"002\""), std::string::npos) << walk.transcript;
}

TEST(SizeColourCodes, SequenceNumbersAreWholeNumbersAboveZeroStoredInFourDigits) {
    // "0" is a number but is refused because the value must be above zero. "-3", "1.5" and "abc"
    // fail at the first character that is not a digit, and the empty text has no digit at all.
    // 9999 is the highest value that four digits hold.
    const struct {
        const char* typed;
        const char* stored;  // null: refused with "invalid_sequence"
    } cases[] = {
        {"12", "0012"}, {"0012", "0012"}, {"9999", "9999"}, {"0", nullptr}, {"-3", nullptr}, {"abc", nullptr},
        {"1.5", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases) {
        // A company for each case: an ABC stored by an earlier case would open as an existing
        // code, with its own sequence, and not as a new one.
        sizcol_company co;
        // Refused: the fields are read again, and F1 then leaves the new code.
        const std::string script =
            std::string("=ABC\nF9\n=") + c.typed + "\nF9\n" + (c.stored ? "F1\n" : "ENTER\nF1\nF1\n");
        // A refused case needs three more keys: ENTER closes the popup, one F1 leaves the edit
        // that is still open, and the next F1 ends the program. After a save the code prompt is
        // already back, so one F1 is enough.
        const sizcol_run r = co.run("S", script);
        EXPECT_RAN(r);
        const auto row = co.row('S', "ABC");
        if (c.stored) {
            ASSERT_TRUE(row) << c.typed << "\n" << r.transcript;
            EXPECT_EQ(sizcol_text(row->sequence), c.stored) << c.typed;
        } else {
            EXPECT_NE(r.transcript.find("POPUP invalid_sequence"), std::string::npos) << c.typed << "\n" << r.transcript;
            EXPECT_FALSE(row) << c.typed;
        }
    }
}

TEST(SizeColourCodes, ASequenceHeldByAnotherCodeIsRefused) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    co.add('S', "002", "0002", "Medium");
    const sizcol_run r = co.run("S",
                                // a new code with a sequence that is taken, then a free one
                                "=003\nF9\n=1\nF9\nENTER\n=3\nF9\n"
                                // an existing code: its own sequence stays, another's is refused
                                "=002\nF9\nTAB\n=Mid\nF9\n"
                                "=002\nF9\n=0001\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    // One refusal is for the new 003, the other for the existing 002. The first was typed as 1 but
    // is reported as 0001, because sizcol_check_sequence rewrites the field in four digits before
    // it looks for other rows. The plain amendment of 002 adds no refusal: the row found under
    // 0002 is its own.
    EXPECT_EQ(count_of(r.transcript, "POPUP sequence_exists (\"0001\", \"001\")"), 2) << r.transcript;
    EXPECT_EQ(sizcol_text(co.row('S', "003")->sequence), "0003");
    const auto amended = co.row('S', "002");
    // The refused 0001 did not reach the row: sizcol_save copies the sequence into it only after
    // the check has passed.
    EXPECT_EQ(sizcol_text(amended->sequence), "0002");
    EXPECT_EQ(sizcol_text(amended->description), "Mid");
}

TEST(SizeColourCodes, AmendsAndDeletesExistingCodes) {
    sizcol_company co;
    co.add('S', "001", "0010", "Small", "Small size");
    co.add('S', "002", "0020", "Medium");
    co.add('S', "003", "0030", "Large");
    const sizcol_run r = co.run("S",
                                // amend 001: sequence and long description
                                "=001\nF9\n=5\nTAB\nTAB\n=Small, slim fit\nF9\n"
                                // F1 leaves 002 as it was, whatever was typed
                                "=002\nF9\nTAB\n=Changed\nF1\n"
                                // delete 003 (confirmed), keep 001 (declined)
                                "=003\nF9\nF5\nF9\n"
                                "=001\nF9\nF5\nF1\nF1\n");
    EXPECT_RAN(r);
    // 003 is gone because F9 confirmed the deletion, and 001 stays because F1 declined it. Either
    // answer ends the edit, so the last F1 of the script is at the code prompt and ends the
    // program.
    EXPECT_EQ(codes(co.rows('S')), (std::vector<std::string>{"001", "002"}));
    const auto small = co.row('S', "001");
    // The sequence was typed as 5. The two TABs after it pass over the description, which
    // therefore keeps its old text while the long description changes.
    EXPECT_EQ(sizcol_text(small->sequence), "0005");
    EXPECT_EQ(sizcol_text(small->description), "Small");
    EXPECT_EQ(sizcol_text(small->long_description), "Small, slim fit");
    // The description is typed straight into the row in memory, but only a rewrite takes it to the
    // table, and F1 leaves before one is made.
    EXPECT_EQ(sizcol_text(co.row('S', "002")->description), "Medium");
    EXPECT_NE(r.transcript.find("CONFIRM confirm_delete (\"003\")"), std::string::npos) << r.transcript;
}

TEST(SizeColourCodes, AnEmptyCodeWalksTheTableAndStartsAgainAfterTheLast) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    co.add('S', "002", "0002", "Medium");
    const sizcol_run r = co.run("S", "F9\nF1\nF9\nF1\nF9\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    // 001, 002, the end (the field stays empty), then 001 again.
    std::vector<std::string> shown;
    // The text searched for is 19 characters long, so the four characters after it are the
    // sequence shown. One is collected for each reading of the field, in the order of the walk.
    for (size_t at = r.transcript.find("READ main.seqno = \""); at != std::string::npos;
         at = r.transcript.find("READ main.seqno = \"", at + 1))
        shown.push_back(r.transcript.substr(at + 19, 4));
    EXPECT_EQ(shown, (std::vector<std::string>{"0001", "0002", "0001"})) << r.transcript;
    // The empty prompt comes at the start, after each of the three edits is left, and once more
    // when the walk passes the last code: five in all.
    EXPECT_EQ(count_of(r.transcript, "READ main.code = \"\""), 5) << r.transcript;
    EXPECT_EQ(codes(co.rows('S')), (std::vector<std::string>{"001", "002"}));
}

TEST(SizeColourCodes, F2ChoosesACodeFromTheBrowse) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    co.add('S', "002", "0002", "Medium");
    co.add('S', "003", "0003", "Large");
    // The browse opens at the typed 002, DOWN moves to 003, and F9 takes it into the edit. The
    // second browse starts from the partial code 00 and is left with F1, and the last F1 ends the
    // program.
    const sizcol_run r = co.run("S", "=002\nF2\nDOWN\nF9\nTAB\n=Big\nF9\n=00\nF2\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("BROWSE"), std::string::npos) << r.transcript;
    EXPECT_EQ(sizcol_text(co.row('S', "003")->description), "Big");
    // 002 was the code typed before the browse. Its unchanged description shows that the row
    // chosen was edited, not the one typed.
    EXPECT_EQ(sizcol_text(co.row('S', "002")->description), "Medium");
}

// The key line offers only the keys that act at that point, in the words
// the README uses, and typed text survives a refusal, a browse and a key
// that is not offered.
TEST(SizeColourCodes, TheKeyLineOffersWhatWorksAndTypedTextStays) {
    sizcol_company co;
    co.add('S', "001", "0001", "Small");
    co.add('S', "002", "0002", "Medium");
    const sizcol_run t = co.run("S",
                                "=0 1\nF9\nENTER\n"   // a refused code
                                "=002\nF2\nF1\n"      // the browse, left with F1
                                "F5\n"                 // not offered at the code prompt
                                "F9\nF1\nF1\n");      // opens 002, leaves it, ends
    EXPECT_RAN(t);
    const std::string& x = t.transcript;
    const std::string prompt = "KEYS \"F1 End, F2 Browse, F6 Next code, F9 Accept, F10 Print\"";
    EXPECT_NE(x.find(prompt), std::string::npos) << x;
    // From here each search starts where the one before it matched, so the transcript is checked
    // for the order of events. A prompt with the same text earlier in the run cannot satisfy a
    // later check.
    const size_t refused = x.find("POPUP code_has_spaces");
    ASSERT_NE(refused, std::string::npos) << x;
    EXPECT_NE(x.find("READ main.code = \"0 1\"", refused), std::string::npos) << x;
    const size_t browse = x.find("BROWSE");
    ASSERT_NE(browse, std::string::npos) << x;
    const size_t back = x.find("READ main.code = \"002\"", browse);
    ASSERT_NE(back, std::string::npos) << x;
    // One search text for the key, the bell and the next reading, so nothing may come between
    // them: F5 opens no popup and the typed 002 is still in the field.
    const size_t bell = x.find("KEY F5\nBELL\nREAD main.code = \"002\"", back);
    EXPECT_NE(bell, std::string::npos) << x;
    EXPECT_NE(x.find("KEYS \"F1 Abandon, F5 Delete, F9 Accept\"", back), std::string::npos) << x;
    EXPECT_EQ(x.find("F2 Search"), std::string::npos) << x;
    EXPECT_EQ(codes(co.rows('S')), (std::vector<std::string>{"001", "002"}));
}

// Clerks name sizes in their own language: the bytes typed are stored, a
// width counts characters, a text that does not fit is refused whole, and
// control characters never reach a row, a list or the transcript.
TEST(SizeColourCodes, TextInAnyLanguageIsStoredAsTypedAndControlCharactersRefused) {
    sizcol_company co;
    // The literals are split after \x9f and \xbc because a hex escape takes in every hex digit
    // that follows, and the "e" would become part of it. The zero byte is added as a string of its
    // own, since a literal turned into a std::string ends at its first zero.
    const std::string script = std::string(
                                   "=012\nF9\nTAB\n=Gr\xc3\xb6\xc3\x9f" "e\nTAB\n=Gr\xc3\xb6\xc3\x9f" "e \xc2\xa3" "12, f\xc3\xbc" "r Kinder\nF9\n"
                                   "=013\nF9\nTAB\n=Gr\x1b[2Je\nF9\nENTER\n") +
                               "=a" + std::string(1, '\0') + "b\nF9\nENTER\n"
                               // 11 characters in a field of 10 (the 11th is not taken, the 10 of 2
                               // bytes each do not fit); 10 characters of 3 bytes each
                               "=\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f\xc3\xa9\xc3\xa8\xc3\xaa\xc3\xab\nF9\nENTER\n"
                               "=\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac"
                               "\xe2\x82\xac\xe2\x82\xac\nF9\nENTER\n"
                               "=Gr\xc3\xbcn\nF9\nF2\nF1\nF10\nENTER\nF1\n";
    const sizcol_run r = co.run("S", script);
    EXPECT_RAN(r);
    const auto size = co.row('S', "012");
    ASSERT_TRUE(size) << r.transcript;
    EXPECT_EQ(sizcol_text(size->description), "Gr\xc3\xb6\xc3\x9f" "e");
    EXPECT_EQ(sizcol_text(size->long_description), "Gr\xc3\xb6\xc3\x9f" "e \xc2\xa3" "12, f\xc3\xbc" "r Kinder");
    // One popup for the escape character and one for the zero byte.
    EXPECT_EQ(count_of(r.transcript, "POPUP control_character"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL (the field is 10 wide: \"\xc3\x84\xc3\x96\xc3\x9c\xc3\xa4\xc3\xb6\xc3\xbc"
                                "\xc3\x9f\xc3\xa9\xc3\xa8\xc3\xaa\")"),
              std::string::npos)
        << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP text_no_room"), std::string::npos) << r.transcript;
    // A refused text is read again as typed, quoted.
    EXPECT_NE(r.transcript.find("READ main.description = \"Gr\\x1b[2Je\""), std::string::npos) << r.transcript;
    // Both searches look for a single character. The zero byte could not be given as a text: "\0"
    // would be taken as an empty string, which is found in any transcript.
    EXPECT_EQ(r.transcript.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.transcript.find('\0'), std::string::npos);
    // Four descriptions were refused before this one. Each time the edit stayed open at the same
    // field, so the fifth text is the one saved.
    const auto other = co.row('S', "013");
    ASSERT_TRUE(other) << r.transcript;
    EXPECT_EQ(sizcol_text(other->description), "Gr\xc3\xbcn");
    // The browse shows the texts whole.
    EXPECT_NE(r.transcript.find("012         0012  Gr\xc3\xb6\xc3\x9f" "e"), std::string::npos) << r.transcript;
    // The list keeps its columns: a description is padded by characters.
    const std::string job = co.last_spool_job();
    // The description column is 13 wide here: five characters and eight blanks. Padding by bytes
    // would leave six blanks, since the two letters of two bytes make the text seven bytes long,
    // and the next column would shift.
    EXPECT_NE(job.find("012         0012  Gr\xc3\xb6\xc3\x9f" "e        Gr\xc3\xb6\xc3\x9f" "e \xc2\xa3" "12"), std::string::npos) << job;
    EXPECT_NE(job.find("013         0013  Gr\xc3\xbcn"), std::string::npos) << job;
}

TEST(SizeColourCodes, F10ListsTheTableToTheSpool) {
    sizcol_company co;
    // Added out of order on purpose: the list must come out by code, 001 before 002, whatever the
    // order in which the rows were stored.
    co.add('S', "002", "0020", "Medium", "Medium size");
    co.add('S', "001", "0010", "Small", "Small size");
    co.add('S', "XXL", "0090", "Huge");
    const sizcol_run r = co.run("S", "F10\nENTER\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP sizcol_printed (\"3\""), std::string::npos) << r.transcript;
    const std::string job = co.last_spool_job();
    EXPECT_NE(job.find("Size codes"), std::string::npos) << job;
    // The header's date and time are compared with fixed values, so this holds only while the run
    // has a fixed clock.
    EXPECT_NE(job.find("15/01/24 10:00:00"), std::string::npos) << job;
    const size_t small = job.find("001         0010  Small        Small size");
    const size_t medium = job.find("002         0020  Medium       Medium size");
    const size_t huge = job.find("XXL         0090  Huge");
    EXPECT_NE(small, std::string::npos) << job;
    EXPECT_NE(medium, std::string::npos) << job;
    EXPECT_NE(huge, std::string::npos) << job;
    // The three checks before this one are needed: a text that is not found gives npos, the
    // largest value, so a missing last row would pass the comparison.
    EXPECT_TRUE(small < medium && medium < huge) << job;
    // sizcol_print writes the number ten columns wide, which puts nine blanks before a single
    // digit.
    EXPECT_NE(job.find("         3 sizes"), std::string::npos) << job;
}

TEST(SizeColourCodes, AfterAListTheScreenReadsAndSavesWhatTheClerkTypes) {
    sizcol_company co;
    co.add('S', "001", "0010", "Small");
    // sizcol_print sets fields 1 and 2 to the date and the time, and the edit uses the same
    // numbers for the sequence and the description. Listing first shows that the edit reads and
    // saves its own fields afterwards.
    const sizcol_run r = co.run("S",
                                "F10\nENTER\n"
                                // a new code, then a change to an existing one
                                "=012\nF9\nTAB\n=Medium\nF9\n"
                                "=001\nF9\nTAB\n=Petite\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("READ main.seqno = \"0012\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.seqno = \"0010\""), std::string::npos) << r.transcript;
    const auto added = co.row('S', "012");
    ASSERT_TRUE(added) << r.transcript;
    EXPECT_EQ(sizcol_text(added->sequence), "0012");
    EXPECT_EQ(sizcol_text(added->description), "Medium");
    EXPECT_EQ(sizcol_text(co.row('S', "001")->description), "Petite");
}

TEST(SizeColourCodes, AnEmptyTableListsNone) {
    sizcol_company co;
    const sizcol_run r = co.run("C", "F10\nENTER\nF1\n");
    EXPECT_RAN(r);
    const std::string job = co.last_spool_job();
    EXPECT_NE(job.find("Colour codes"), std::string::npos) << job;
    // The header and the tail are printed outside the loop over the rows, so an empty table still
    // gives a complete list, with a count of 0.
    EXPECT_NE(job.find("         0 colours"), std::string::npos) << job;
}

TEST(SizeColourCodes, AWrongParameterEndsTheProgramWithAFailure) {
    sizcol_company co;
    // Besides a wrong letter these are near misses: nothing, the right letter in lower case, and
    // both letters together. Only exactly S or C may start the program.
    for (const char* parameter : {"X", "", "s", "SC"}) {
        const sizcol_run r = co.run(parameter, "ENTER\n");
        EXPECT_EQ(r.status, 1) << parameter << "\n" << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP invalid_runtime_parm (\"" + std::string(parameter) + "\")"),
                  std::string::npos)
            << r.transcript;
    }
}

TEST(SizeColourCodes, ABadConfigurationEndsTheProgram) {
    sizcol_company co;
    // A length of 11 is more than the ten characters that a row keeps for its code.
    co.set_key("VXSIZCODE", "11");
    const sizcol_run r = co.run("S", "ENTER\nENTER\n");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("VXSIZCODE"), std::string::npos) << r.transcript;
    // The program must end before the first code prompt, so that no code can be entered under a
    // length the table cannot hold.
    EXPECT_EQ(r.transcript.find("READ main.code"), std::string::npos) << r.transcript;
}

TEST(SizeColourCodes, TheDemoScriptsEnterTheDemoCompanysSizesAndColours) {
    sizcol_company co(0, 0);  // the lengths of a new company, as the demo has them
    const std::string demo = std::string(std::getenv("VESTRA_HOME")) + "/data/demo/";
    for (const char* kind : {"S", "C"}) {
        const sizcol_run r = co.run(kind, read_file(demo + "sizcol_" + kind + ".script"));
        EXPECT_RAN(r);
        // The edit tells of a refused sequence or a failed save in a popup, so a transcript
        // without one shows that the script's entries met neither.
        EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("UNUSED"), std::string::npos) << r.transcript;
    }
    // The whole lists are compared, so a code that is missing, extra or stored twice fails the
    // test.
    EXPECT_EQ(codes(co.rows('S')), (std::vector<std::string>{"0008", "0010", "0012", "0014", "0016", "0018", "0020", "0022"}));
    EXPECT_EQ(codes(co.rows('C')), (std::vector<std::string>{"GREY", "JADE", "NAVY", "RUBY", "SAND"}));
    EXPECT_EQ(sizcol_text(co.row('S', "0012")->sequence), "0012");
    EXPECT_EQ(sizcol_text(co.row('C', "JADE")->long_description), "Jade green");
}

}  // namespace
