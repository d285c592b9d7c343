/*
 * Tests the narrative type and code lookups, their caches and the browse lists against a small
 * company whose rows are built here. Most tests pass a function to in_process, sometimes with a
 * list of keys to press; the function records answers with note, and the test then compares the
 * recorded output and the screen transcript. Cache tests change the tables directly through the
 * database layer between two calls, so that a kept answer differs from a fresh one. The order of
 * calls inside such a test is therefore part of what it checks.
 */
#include "records/services/narrative_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/services/services_test_support.h"

namespace {

// Returns the 20 bytes of a cenatype.m row, embedded NULs included, which is why the string is
// built with a length. The zeroed struct ends each field.
std::string type_row(const char* type, char validate, const char* code_fmt = "S10", const char* desc_fmt = "S60") {
    narr_type_row r{};
    std::memcpy(r.type, type, 3);
    r.validate = validate;
    std::strncpy(r.code_val, code_fmt, sizeof r.code_val - 1);
    std::strncpy(r.desc_val, desc_fmt, sizeof r.desc_val - 1);
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Returns the 75 bytes of a cenacode.m row. Only 13 key bytes are copied, and a description is cut
// at 60, so the two NUL fields stay zero.
std::string code_row(const char* type, const char* code, const char* description) {
    narr_code_row r{};
    char key[14];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    std::memcpy(&r, key, 13);
    std::memcpy(r.description, description, std::min(std::strlen(description), sizeof r.description));
    return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Changes the description of a code in the current company behind the
// back of the caches.
void rewrite_code(const char* type, const char* code, const char* description) {
    const int h = dbi_open("ce/cenacode.m", 1, 0, 1);
    char key[64];
    std::snprintf(key, sizeof key, "%-3.3s%-10.10s", type, code);
    const std::string row = code_row(type, code, description);
    // Rewrites the row when the key exists and adds it otherwise. Going through dbi calls leaves
    // the last request and the kept rows of the unit unchanged.
    if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_rewrt(h, row.data(), 75, 0);
    else dbi_write(h, row.data(), 75, 0);
    dbi_close(h, 0);
}

// Adds a type with a blank validation flag, which means its codes are validated but not mandatory.
void add_type(const char* type, const char* code_fmt, const char* desc_fmt) {
    const int h = dbi_open("ce/cenatype.m", 1, 0, 1);
    const std::string row = type_row(type, ' ', code_fmt, desc_fmt);
    dbi_write(h, row.data(), 20, 0);
    dbi_close(h, 0);
}

class NarrativeCodes : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        // The types cover the cases of the unit: 001 and 052 validated, 019 and 050 mandatory, 051
        // not validated, 099 without a cache slot. Types 002, 060 and 061 are left out on purpose
        // of the tests that need a missing type.
        put_rows("c1", "ce/cenatype.m",
                 {type_row("001", ' ', "U4", "S30"), type_row("019", 'm'), type_row("050", 'm'),
                  type_row("051", 'n'), type_row("052", ' '), type_row("099", ' ', "S5", "S20")});
        put_rows("c1", "ce/cenacode.m",
                 {code_row("001", "EN", "English"), code_row("001", "FR", "French"),
                  code_row("019", "BOX", "Box of ten"), code_row("052", "X1", "Ex one"),
                  code_row("099", "Z", "Out of the usual range")});
    }
};

TEST_F(NarrativeCodes, TypeCheckAndTypeValidity) {
    // The six ENTER keys answer six pop-ups: one for the unknown type 002, two for "000" and
    // "081", three for "1a2", "12" and "0011".
    const child_run run = in_process(
        [] {
            open_company("c1");
            note("check_001", narr_type_check("001", 1));
            note("check_002_quiet", narr_type_check("002", 0));
            note("check_002", narr_type_check("002", 1));
            for (const char* type : {"001", "080", "000", "081", "1a2", "12", "0011"})
                note(std::string("valid_") + type, narr_type_valid(type));
        },
        "ENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out,
              "check_001=-1\ncheck_002_quiet=0\ncheck_002=0\nvalid_001=-1\nvalid_080=-1\nvalid_000=0\n"
              "valid_081=0\nvalid_1a2=0\nvalid_12=0\nvalid_0011=0\n");
    // One and not two, because the quiet check of 002 must show nothing.
    EXPECT_EQ(count_lines(run.transcript, "POPUP invalid_narr_type (\"002\")"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP out_of_range (\"080\")"), 2) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "POPUP three_char_code"), 3) << run.transcript;
}

TEST_F(NarrativeCodes, CodeCheckFollowsTheTypesValidationFlag) {
    // Each row gives the arguments, the expected answer and the start of the expected pop-up. For
    // the general messages the text stops after the type, as the type's name and perhaps the code
    // follow.
    struct check {
        const char* type;
        const char* code;
        int popup, blank_allowed;
        int answer;
        const char* message;  // pop-up shown, "" for none
    } checks[] = {
        {"051", "ANYTHING", 1, 0, -1, ""},        // not validated
        {"051", "", 1, 0, -1, ""},                // not validated, blank too
        {"002", "WHATEVER", 1, 0, -1, ""},        // no such type: anything goes
        {"001", "EN", 1, 0, -1, ""},
        {"001", "DE", 1, 0, 0, "POPUP miss_nacode_001 (\"DE\")"},
        {"001", "DE", 0, 0, 0, ""},
        {"001", "", 1, 1, -1, ""},                // blank allowed
        {"001", "  ", 1, 0, 0, "POPUP blank_nacode_001"},
        {"019", "", 1, 1, 0, "POPUP blank_nacode_019"},  // mandatory type
        {"019", "", 0, 1, 0, ""},                 // looked up like any code: missing
        {"019", "BOX", 1, 0, -1, ""},
        {"050", "", 1, 1, 0, "POPUP blank_nacode (\"050\""},  // a type without its own message
        {"052", "Q", 1, 0, 0, "POPUP miss_nacode (\"052\""},
    };
    // Each check opens the company in an in_process call of its own and records a single answer,
    // so a failure can be traced to its row by the type and code in what.
    for (const check& c : checks) {
        const child_run run = in_process(
            [c] {
                open_company("c1");
                note("answer", narr_code_check(c.type, c.code, c.popup, c.blank_allowed));
            },
            "ENTER\n");
        const std::string what = std::string(c.type) + "/'" + c.code + "'";
        ASSERT_EQ(run.status, 0) << what << run.out;
        EXPECT_EQ(child_value(run.out, "answer"), std::to_string(c.answer)) << what;
        // Counts pop-ups of any kind, so a wrong or additional message fails even when the
        // expected one is there.
        EXPECT_EQ(count_lines(run.transcript, "POPUP"), *c.message ? 1 : 0) << what << run.transcript;
        if (*c.message) {
            EXPECT_EQ(count_lines(run.transcript, c.message), 1) << what << run.transcript;
        }
    }
}

TEST_F(NarrativeCodes, CodeReadAnswersARepeatedRequestWithoutReading) {
    const child_run run = in_process([] {
        open_company("c1");
        narr_code_row row{};
        char* out = reinterpret_cast<char*>(&row);
        note("first", narr_code_read("001", "EN", out));
        // The row now differs from the one kept, so "English" in the next read proves that the
        // table was not read.
        rewrite_code("001", "EN", "Changed");
        note("repeat", narr_code_read("001", "EN", out));
        note("repeat_desc", row.description);
        // Asking for FR replaces the remembered request, so the EN request after it reads again
        // and finds "Changed".
        note("other", narr_code_read("001", "FR", out));
        note("again", narr_code_read("001", "EN", out));
        note("again_desc", row.description);
        note("missing", narr_code_read("001", "XX", out));
        // Copies nine characters and the NUL as a marker; it must survive the "000" call, which
        // leaves out alone.
        std::memcpy(&row, "untouched", 10);
        note("none", narr_code_read("000", "EN", out));
        note("none_row", std::string(out, 9));
        // "000" forgets the last request: the next equal one reads again.
        narr_code_read("001", "EN", out);
        rewrite_code("001", "EN", "Changed twice");
        // Without this call the next EN request would repeat the last one and still give
        // "Changed".
        narr_code_read("000", "", out);
        narr_code_read("001", "EN", out);
        note("after_forget", row.description);
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "first=-1\nrepeat=-1\nrepeat_desc=English\nother=-1\nagain=-1\nagain_desc=Changed\nmissing=0\n"
              "none=-1\nnone_row=untouched\nafter_forget=Changed twice\n");
}

TEST_F(NarrativeCodes, DescriptionsStayValidPerTypeSideBySide) {
    const child_run run = in_process([] {
        open_company("c1");
        // The pointer is kept on purpose: 001 uses slot 0 and 019 slot 18, so the second lookup
        // must not disturb the first text.
        const char* english = narr_code_desc("001", "EN");
        const char* box = narr_code_desc("019", "BOX");
        note("both", std::string(english) + "|" + box);
        // The same slot is used again, so english and french point to one buffer and both read
        // "French", while box keeps its text.
        const char* french = narr_code_desc("001", "FR");
        note("same_type", std::string(english) + "|" + french + "|" + box);
        // The brackets make an empty text visible in the output.
        note("missing", std::string("[") + narr_code_desc("019", "NONE") + "]");
        note("no_type", std::string("[") + narr_code_desc("000", "EN") + "]");
        // Type 099 has no slot, yet its row exists and its description must be found.
        note("outside", narr_code_desc("099", "Z"));
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "both=English|Box of ten\nsame_type=French|French|Box of ten\nmissing=[]\nno_type=[]\n"
              "outside=Out of the usual range\n");
}

TEST_F(NarrativeCodes, FormatsAndNamesAreKeptUntilReset) {
    const child_run run = in_process([] {
        open_company("c1");
        note("code_001", narr_code_fmt("001"));
        note("desc_001", narr_desc_fmt("001"));
        // Type 060 does not exist yet, so the fallbacks "S10" and "S60" go into the caches.
        note("code_060", narr_code_fmt("060"));
        note("desc_060", narr_desc_fmt("060"));
        // The new formats must stay hidden until the cache concerned is emptied: first the code
        // format shows "N6", and the description format shows "S40" only after its own "000" call.
        add_type("060", "N6", "S40");
        note("code_060_kept", narr_code_fmt("060"));
        note("desc_060_kept", narr_desc_fmt("060"));
        note("code_000", narr_code_fmt("000"));  // empties the code formats only
        note("code_060_new", narr_code_fmt("060"));
        note("desc_060_still", narr_desc_fmt("060"));
        note("desc_000", narr_desc_fmt("000"));
        note("desc_060_new", narr_desc_fmt("060"));
        note("name_001", narr_type_desc("001"));
        note("name_000", std::string("[") + narr_type_desc("000") + "]");
        note("outside", narr_code_fmt("099"));
        char name[31];
        // Only the first three characters name the type; the rest stands for the remainder of a
        // row.
        narr_type_msg(name, "019xxxx");
        note("msg_019", name);
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "code_001=U4\ndesc_001=S30\ncode_060=S10\ndesc_060=S60\ncode_060_kept=S10\ndesc_060_kept=S60\n"
              "code_000=S10\ncode_060_new=N6\ndesc_060_still=S60\ndesc_000=S60\ndesc_060_new=S40\n"
              "name_001=Languages\nname_000=[]\noutside=S5\nmsg_019=Package codes\n");
}

TEST_F(NarrativeCodes, ResetEmptiesEveryCacheAndTheLastRequest) {
    const child_run run = in_process([] {
        open_company("c1");
        // Fills the format cache and the last request before the tables change. Without the reset
        // the answers would still be "S10" and "English".
        narr_code_fmt("061");
        narr_code_desc("001", "EN");
        add_type("061", "U2", "S12");
        rewrite_code("001", "EN", "After reset");
        narr_cache_reset();
        note("fmt", narr_code_fmt("061"));
        note("desc", narr_code_desc("001", "EN"));
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "fmt=U2\ndesc=After reset\n");
}

TEST_F(NarrativeCodes, CodeBrowseOfAType) {
    // The keys serve three browses in turn: F1 leaves the first, UP and F9 go from FR to EN in the
    // second, DOWN and F9 go from EN to FR in the third.
    const child_run run = in_process(
        [] {
            open_company("c1");
            char code[11] = "FR";
            char description[61] = "unchanged";
            // Leaving with F1 must keep both of the caller's buffers as they were.
            note("left", narr_code_browse("001", code, description));
            note("code", code);
            note("description", description);
            note("chosen", narr_code_browse("001", code, description));
            note("code", code);
            note("description", description);
            // Starts the third browse from an unpadded code again; the call before returned it
            // with blanks.
            std::strcpy(code, "EN");
            note("no_description", narr_code_browse("001", code, nullptr));
            note("code", code);
        },
        "F1\nUP\nF9\nDOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    // A chosen code comes back as 10 characters and a description as 60, so "English" is followed
    // by 53 blanks.
    EXPECT_EQ(run.out,
              "left=0\ncode=FR\ndescription=unchanged\nchosen=-1\ncode=EN        \n"
              "description=English" + std::string(53, ' ') + "\nno_description=-1\ncode=FR        \n");
    // The list starts at the caller's code and shows the type's codes only.
    EXPECT_EQ(run.transcript.rfind("BROWSE \"Languages\"\n     Code       Description\n  >  FR         French\n  KEYS", 0),
              0u)
        << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "BOX"), 0) << run.transcript;
}

TEST_F(NarrativeCodes, PickListOfNoTypeShowsEveryCodeWithItsType) {
    const child_run run = in_process(
        [] {
            open_company("c1");
            // 75 bytes, the size of a whole code row; all zero means that no start code is given.
            char buffer[75] = {};
            note("chosen", narr_code_pick(buffer, ""));
            note("buffer", std::string(buffer, 13) + "|" + std::string(buffer + 14));
        },
        "DOWN\nDOWN\nDOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "-1");
    // The list is ordered by code, BOX, EN, FR, X1, Z, so three DOWN keys from BOX reach X1 of
    // type 052. "Ex one" is padded with 54 blanks to 60.
    EXPECT_EQ(child_value(run.out, "buffer"), "052X1        |Ex one" + std::string(54, ' '));
    EXPECT_EQ(count_lines(run.transcript, "BROWSE \"Narrative codes\""), 1) << run.transcript;
    for (const char* line : {"  >  BOX        019 Box of ten", "     EN         001 English", "     FR         001 French",
                             "     X1         052 Ex one", "     Z          099 Out of the usual range"})
        EXPECT_EQ(count_lines(run.transcript, line), 1) << line << "\n" << run.transcript;
    // The work table is gone.
    int left = 0;
    // Work tables have names beginning with "nab", so the walk through the company's directory
    // counts those left behind.
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "c1"))
        if (e.path().filename().string().rfind("nab", 0) == 0) ++left;
    EXPECT_EQ(left, 0);
}

TEST_F(NarrativeCodes, PickListWithoutAWorkTableSaysSo) {
    // No table can be made in the kernel's process folder.
    set_key("c1", "WORKDD", "/proc/vestra-none/");
    // The single ENTER answers the pop-up; no browse may open, and the buffer must come back
    // unchanged.
    const child_run run = in_process(
        [] {
            open_company("c1");
            char buffer[75] = "001EN";
            note("chosen", narr_code_pick(buffer, "001"));
            note("buffer", buffer);
        },
        "ENTER\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(child_value(run.out, "chosen"), "0");
    EXPECT_EQ(child_value(run.out, "buffer"), "001EN");
    EXPECT_EQ(count_lines(run.transcript, "POPUP no_workfile"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "BROWSE"), 0);
}

TEST_F(NarrativeCodes, TypeBrowseShowsTheTypesWithTheirNames) {
    // The list starts at the first type, 001, so one DOWN reaches 019 and F9 returns its row.
    const child_run run = in_process(
        [] {
            open_company("c1");
            narr_type_row row{};
            note("chosen", narr_type_browse(reinterpret_cast<char*>(&row)));
            note("row", std::string(row.type) + "/" + row.code_val + "/" + row.desc_val);
        },
        "DOWN\nF9\n");
    ASSERT_EQ(run.status, 0) << run.out << run.transcript;
    EXPECT_EQ(run.out, "chosen=-1\nrow=019/S10/S60\n");
    // The names come from the messages and not from the rows; type 001 has a blank flag, so
    // nothing is expected after its formats.
    EXPECT_EQ(count_lines(run.transcript, "  >  001 Languages                      U4     S30"), 1) << run.transcript;
    EXPECT_EQ(count_lines(run.transcript, "     019 Package codes                  S10    S60    m"), 1) << run.transcript;
}

TEST_F(NarrativeCodes, CodesOfATypeMayHaveAnApplicationOfTheirOwn) {
    const char* form = "form main_narr\n  field code  S10  1 1\nend\n";
    // Only 019 gets a form under its own application name. Types 001 and "1 " must fall back to
    // the general application, and the empty type goes there directly.
    use_test_home({{"forms/ce/narr_codes_019.frm", form}, {"forms/ce/narr_codes.frm", form}});
    const child_run run = in_process([] {
        for (const char* type : {"019", "001", "", "1 "}) {
            narr_codes_setapp(type);
            note(std::string("type_") + type, c_appid);
        }
    });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "type_019=ce/narr_codes_019\ntype_001=ce/narr_codes\ntype_=ce/narr_codes\ntype_1 =ce/narr_codes\n");
}

TEST_F(NarrativeCodes, CodePadBlanksTheNulsOfTenCharacters) {
    // Twelve bytes, two beyond the ten that are padded: the X at index 10 is replaced by the
    // closing NUL, which keeps the Y out of the result.
    char text[12];
    std::memcpy(text, "AB\0\0\0CD\0\0\0XY", 12);
    EXPECT_EQ(narr_code_pad(text), -1);
    EXPECT_EQ(std::string(text), "AB   CD   ");
}

}  // namespace
