// The requisition browses' row filter on the temporary company, by level
// and mode, and a user id or department holding a quote that selects
// exactly its own rows.
#include "purchasing/requisition_browses/requisition_browses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/catalogue/catalogue.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/process.h"
#include "platform/db/company.h"
#include "tables/extensions_purchasing.h"
#include "tables/po_line_coding.h"
#include "tables/purchase_users.h"
#include "tables/requisition_headers.h"

namespace {

using namespace common_test;

// The call runs during static initialisation, ahead of the test bodies. No test here reads the
// pointer, so it is the call that matters and the variable must stay even though it looks idle.
TempCompanyEnvironment* const company = temp_company();

// The result is a temporary string and callers pass its c_str() straight into a call. That pointer
// is good only until the end of the full expression, so it must not be kept in a variable.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// Stores a purchase user whose id is blank-padded to eight characters, "ANN" becoming "ANN     ".
// Fields not set here, status_2 among them, stay zero from the value initialisation.
void put_user(const char* id) {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.users_name, sizeof u.users_name, "%s", id);
    u.status_0 = 'Y';
    u.status_1 = 'Y';
    u.status_3 = 'Y';
    u.status_4 = 'Y';
    u.authorise_limit = 1000;
    put_row(path_of(26, "pouser.m").c_str(), u);
}

// Builds a header in memory only; a test that needs it in the table passes it to put_row. Whatever
// is not a parameter is zero, so a test adds just the fields it looks at. An empty next gives
// eight blanks, which is how the cases express "no next user".
poreq_row req(const char* number, char status, const char* requisitioner, const char* next) {
    poreq_row h{};
    h.current_status = status;
    std::snprintf(h.requisition_number, sizeof h.requisition_number, "%-10.10s", number);
    // The name is formatted in a nine-byte buffer and eight bytes are copied without the
    // terminator. Formatting into eight bytes directly would keep seven characters and a NUL, so a
    // full-length id would lose its last character.
    char who[9];
    std::snprintf(who, sizeof who, "%-8.8s", requisitioner);
    std::memcpy(h.requisitioner, who, 8);
    std::snprintf(h.next_id, sizeof h.next_id, "%-8.8s", next);
    return h;
}

// One call of the filter with its expected answer. passes is an int because it is compared with
// the filter's return value itself, 1 or 0, and what is printed when the two differ.
struct filter_case {
    const char* what;
    char level;
    int mode;
    poreq_row row;
    int passes;
};

TEST(RequisitionBrowseFilter, LevelsAndModesSelectTheirRows) {
    put_user("ANN");
    put_user("O'NEIL");
    const child_result r = in_process([] {
        // Each refused row differs from an accepted one in a single respect, so a failure points
        // at one condition: R3 differs from R1 only in its next user, R4 only in its status, and
        // R6 from R5 only in its requisitioner.
        const filter_case cases[] = {
            {"level 2 part: next user blank", '2', POREQ_BROWSE_PART, req("R1", '2', "BOB", ""), 1},
            {"level 2 part: next user is the user", '2', POREQ_BROWSE_PART, req("R2", '2', "BOB", "ANN"), 1},
            {"level 2 part: next user another", '2', POREQ_BROWSE_PART, req("R3", '2', "BOB", "BOB"), 0},
            {"level 2 part: another status", '2', POREQ_BROWSE_PART, req("R4", '1', "BOB", ""), 0},
            {"level 0 part: own requisition", '0', POREQ_BROWSE_PART, req("R5", '0', "ANN", ""), 1},
            {"level 0 part: another's", '0', POREQ_BROWSE_PART, req("R6", '0', "BOB", ""), 0},
        };
        // The user, the empty department and the last argument stay the same throughout; only
        // level, mode and row vary from case to case.
        for (const filter_case& c : cases)
            EXPECT_EQ(poreq_browse_row_passes(&c.row, "ANN", "", c.level, c.mode, false), c.passes) << c.what;
        // A quote in the user id is compared as text, nothing more.
        const poreq_row quoted = req("R7", '0', "O'NEIL", "");
        EXPECT_EQ(poreq_browse_row_passes(&quoted, "O'NEIL", "", '0', POREQ_BROWSE_PART, false), 1);
        // "O'" is the beginning of "O'NEIL". A comparison over the length of the given id alone
        // would let the row through, so the 0 shows that the whole id has to match.
        EXPECT_EQ(poreq_browse_row_passes(&quoted, "O'", "", '0', POREQ_BROWSE_PART, false), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Level 'E' under PQENQUVAL YES: only the user's own requisitions.
TEST(RequisitionBrowseFilter, EnquiryWithOwnRequisitionsOnly) {
    put_user("ANN");
    // The setting is stored before the run and taken away again after it, so that the tests that
    // follow start without it.
    set_key("PQENQUVAL", "YES");
    const child_result r = in_process([] {
        const poreq_row own = req("R1", '3', "ANN", "");
        const poreq_row other = req("R2", '3', "BOB", "");
        // Both rows have status 3 and the mode is full, so the requisitioner is the only thing
        // that can separate them.
        EXPECT_EQ(poreq_browse_row_passes(&own, "ANN", "", 'E', POREQ_BROWSE_FULL, false), 1);
        EXPECT_EQ(poreq_browse_row_passes(&other, "ANN", "", 'E', POREQ_BROWSE_FULL, false), 0);
    });
    set_key("PQENQUVAL", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The department filter goes to the server as a condition on the SQL back
// end and is applied row by row on the own store: a department holding a
// quote selects exactly its rows either way.
TEST(RequisitionBrowseByUser, ADepartmentWithAQuoteSelectsExactlyItsRows) {
    // The value "1" goes together with analysis_code_1, the field in which the rows below carry
    // their department. A change to one needs a change to the other.
    set_key("PODEPTCODE", "1");
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    put_user("ANN");
    // R2 would show if the quote were dropped from the filter, and R3 if only the beginning of the
    // department were compared. std::pair{...} turns the literals into const char*, so the three
    // pairs have one type and can stand in one list although the texts differ in length.
    for (const auto& [number, dept] : {std::pair{"R1", "D'X"}, std::pair{"R2", "DX"}, std::pair{"R3", "D'X'"}}) {
        poreq_row h = req(number, '0', "ANN", "");
        std::snprintf(h.analysis_code_1, sizeof h.analysis_code_1, "%-10.10s", dept);
        // The description is what the test looks for in the transcript, since "Row R1" is less
        // likely than a bare "R1" to turn up elsewhere on the screen.
        std::snprintf(h.description, sizeof h.description, "Row %s", number);
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    }
    const child_result r = in_process(
        [] {
            const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
            char number[11] = "";
            // F1 is the only key supplied, so the browse draws its rows and is left without a
            // choice; 0 is the result expected for that.
            EXPECT_EQ(poreq_browse_by_user(t.get(), number, "ANN", "D'X", '0', POREQ_BROWSE_FULL, false), 0);
        },
        "F1\n");
    set_key("PODEPTCODE", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Row R1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Row R2"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Row R3"), std::string::npos) << r.transcript;
}

// The rows are wider than the terminal: Right takes the column after the
// number out of sight to bring the far ones in, the number stays.
TEST(RequisitionBrowses, WideRowsScrollSidewaysWithTheNumberKept) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    put_user("ANN");
    poreq_row h = req("R1", '0', "ANN", "");
    std::snprintf(h.supplier_name, sizeof h.supplier_name, "%s", "Lamp Company Limited");
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    // run is a plain function pointer, which a lambda converts to only while it captures nothing.
    // That is why each one opens its table and declares its number buffer itself.
    const struct {
        const char* what;
        void (*run)();
        const char* second;  // the title of the column after the number
    } cases[] = {
        {"by user",
         [] {
             const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
             char number[11] = "";
             poreq_browse_by_user(t.get(), number, "ANN", "", '0', POREQ_BROWSE_PART, false);
         },
         "Status"},
        {"by number",
         [] {
             char number[11] = "";
             poreq_browse_by_number('R', number);
         },
         "Paper no"},
    };
    for (const auto& c : cases) {
        // RIGHT scrolls once and F1 then leaves, so the transcript holds the screen before the
        // scroll as well as the one after it.
        const child_result r = in_process(c.run, "RIGHT\nF1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        const size_t right = r.transcript.find("KEY RIGHT\n");
        // This has to be an ASSERT: npos + 10 wraps round to 9, and the substr below would then
        // cut the transcript at a meaningless place instead of failing.
        ASSERT_NE(right, std::string::npos) << c.what << "\n" << r.transcript;
        // "KEY RIGHT\n" is ten characters long, so the rest starts with the first thing drawn
        // after the key. The earlier screen, which still had the second column, is cut away.
        const std::string after = r.transcript.substr(right + 10);
        EXPECT_EQ(after.find("BROWSE \"\"\n     Number "), 0u) << c.what << "\n" << after;
        // The heading ends where the first line beginning with "  >" starts. The column title is
        // looked for in this part only, so that the same word within a row cannot upset the check.
        const std::string heading = after.substr(0, after.find("\n  >"));
        EXPECT_EQ(heading.find(c.second), std::string::npos) << c.what << "\n" << heading;
        EXPECT_NE(after.find("  >  R1 "), std::string::npos) << c.what << "\n" << after;
    }
}

// The browse by project lists one row for each coding row of a
// requisition that passes the filter, and drops its work table; with no
// requisition coding the list is empty and the table goes all the same.
TEST(RequisitionBrowseByProject, OneRowPerCodingRowAndTheWorkTableDropped) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    clear_table("po/ponlext.m");
    put_user("ANN");
    // The second character of the number picks the requisitioner: R1 belongs to ANN and R2 to BOB.
    // At level 0 in part mode ANN should therefore see R1 alone.
    for (const char* number : {"R1", "R2"}) {
        poreq_row h = req(number, '0', number[1] == '1' ? "ANN" : "BOB", "");
        std::snprintf(h.description, sizeof h.description, "Row %s", number);
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    }
    // Runs the browse and hands back its transcript. It is called once before any coding row
    // exists and once after, so the work table is checked for the empty list and for the filled
    // one.
    const auto run = [](std::string* shown) {
        const child_result r = in_process(
            [] {
                // The browse is expected to draw the next number for its work table. With 41 drawn
                // here the name checked is pq00042.t, and after 99999 it is pq00000.t. If the
                // browse drew numbers in another order, this would look for a table that was never
                // made and the check would prove nothing.
                const long before = uniqueno();
                char number[11] = "";
                EXPECT_EQ(poreq_browse_by_project("", number, "ANN", "", '0', POREQ_BROWSE_PART, false), 0);
                char name[24], path[512] = {};
                std::snprintf(name, sizeof name, "pq%05ld.t", (before + 1) % 100000);
                buildpath(path, "WORKDD", name);
                // Dropping the table is the test for it: MISSING means that the browse has already
                // removed it, and any other result fails with the path in the message.
                EXPECT_EQ(dbi_drop(path, 0, 0), MISSING) << path << " was left behind";
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        *shown = r.transcript;
    };
    std::string shown;
    run(&shown);
    EXPECT_EQ(shown.find("Row R"), std::string::npos) << shown;

    // The line reference is the number padded to ten characters followed by a four-digit line,
    // hence the eight blanks after R1. R1 has two coding rows and should give two entries, while
    // R2's row must fall to the filter on the requisitioner.
    for (const auto& [line, project] : {std::pair{"R1        0001", "PROJ-A"}, std::pair{"R1        0002", "PROJ-B"},
                                        std::pair{"R2        0001", "PROJ-C"}}) {
        ponlext_row e{};
        ponl_key('R', line, 0, e.coding_key);
        field_set(e.project_code, project);
        put_row("po/ponlext.m", e);
    }
    run(&shown);
    EXPECT_NE(shown.find("PROJ-A"), std::string::npos) << shown;
    EXPECT_NE(shown.find("PROJ-B"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("PROJ-C"), std::string::npos) << "R2 is BOB's" << shown;
}

// The browse by user through the real browse: which rows it shows by
// level, mode, user, consolidation and start. A user id with a quote goes
// into the server's condition as a literal and selects exactly its rows.
TEST(RequisitionBrowseByUser, ShowsTheRowsOfItsFilterFromItsStart) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    clear_table(path_of(451, "poreqx1.m").c_str());
    // The project is switched on for the cases that ask for marked requisitions, and the empty
    // list at the end of the test switches it off again.
    set_projects({"DA0682"});
    // "O" is what remains of "O'NEIL" if the text ends at the quote. With both users and a row for
    // each, a literal cut short there would show R2 in place of R1.
    for (const char* id : {"ANN", "BOB", "O'NEIL", "O"}) put_user(id);
    struct {
        const char* number;
        char status;
        const char* requisitioner;
        const char* next;
        bool consolidated;
    } rows[] = {
        {"R1", '0', "O'NEIL", "", false}, {"R2", '0', "O", "", false},   {"R3", '2', "ANN", "", false},
        {"R4", '2', "BOB", "BOB", false}, {"R5", '3', "ANN", "", true},  {"R6", '3', "BOB", "", true},
        {"R7", '3', "ANN", "", false},
    };
    for (const auto& r : rows) {
        poreq_row h = req(r.number, r.status, r.requisitioner, r.next);
        std::snprintf(h.description, sizeof h.description, "Row %s", r.number);
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
        // Only marked requisitions get an extension row. R7 has none, though it shares ANN and
        // status 3 with R5, so it shows that the consolidation cases go by the mark.
        if (!r.consolidated) continue;
        poreqx1_row x{};
        // The key is the requisition number padded to ten, the same form as in the header, which
        // is what ties the two rows together.
        std::snprintf(x.base_key, sizeof x.base_key, "%-10.10s", r.number);
        field_set(x.consolidated, "y");
        put_row(path_of(451, "poreqx1.m").c_str(), x);
    }
    struct {
        const char* what;
        char level;
        int mode;
        const char* user;
        bool consolidation;
        const char* start;
        std::vector<const char*> shown;
    } cases[] = {
        {"own, with a quote", '0', POREQ_BROWSE_PART, "O'NEIL", false, "", {"R1"}},
        {"own, the quote's prefix", '0', POREQ_BROWSE_PART, "O", false, "", {"R2"}},
        {"status 2, next user blank or the user", '2', POREQ_BROWSE_PART, "ANN", false, "", {"R3"}},
        {"status 2, everyone's", '2', POREQ_BROWSE_FULL, "BOB", false, "", {"R3", "R4"}},
        {"status 3, marked for consolidation", '3', POREQ_BROWSE_FULL, "ANN", true, "", {"R5", "R6"}},
        {"status 3, own marked for consolidation", '3', POREQ_BROWSE_PART, "ANN", true, "", {"R5"}},
        // Past the last row the browse stands at its end: its last page.
        {"a start past the last row", '2', POREQ_BROWSE_FULL, "BOB", false, "R9", {"R3", "R4"}},
        {"a start inside", '2', POREQ_BROWSE_FULL, "BOB", false, "R4", {"R4"}},
    };
    for (const auto& c : cases) {
        const char level = c.level;
        const int mode = c.mode;
        const std::string user = c.user;
        const bool consolidation = c.consolidation;
        const std::string start = c.start;
        const child_result r = in_process(
            [&] {
                const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
                char number[11] = "";
                // The start goes in through the number buffer. With "R4" the browse opens at R4,
                // so R3 must be absent although it passes the same filter; an empty buffer starts
                // at the first row.
                std::snprintf(number, sizeof number, "%s", start.c_str());
                EXPECT_EQ(poreq_browse_by_user(t.get(), number, user.c_str(), "", level, mode, consolidation), 0);
            },
            "F1\n");
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.transcript;
        // Each stored row is checked, not just those listed: its description must be in the
        // transcript exactly when the case names it. The numbers are compared as std::string
        // because comparing the const char* values would compare addresses.
        for (const auto& row : rows) {
            const bool expected = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* n) {
                                      return std::string(n) == row.number;
                                  }) != c.shown.end();
            EXPECT_EQ(r.transcript.find(std::string("Row ") + row.number) != std::string::npos, expected)
                << c.what << ": " << row.number << "\n"
                << r.transcript;
        }
        // Status levels show one status: no column of it.
        EXPECT_EQ(r.transcript.find("Status") != std::string::npos, c.level == '0') << c.what << "\n" << r.transcript;
    }
    set_projects({});
}

// In enquiry under PQENQUVAL YES the browse shows only the user's own
// requisitions; without it every one.
TEST(RequisitionBrowseByUser, AnEnquiryUnderPQENQUVALShowsOnlyTheUsersOwn) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    for (const char* id : {"ANN", "BOB"}) put_user(id);
    for (const auto& [number, who] : {std::pair{"R1", "ANN"}, std::pair{"R2", "BOB"}, std::pair{"R3", "ANN"}}) {
        poreq_row h = req(number, '3', who, "");
        std::snprintf(h.description, sizeof h.description, "Row %s", number);
        put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    }
    // The same three rows are browsed twice, with the setting at YES and then without it. R2 moves
    // from hidden to shown, so the difference comes from the setting and not from the data.
    struct {
        const char* setting;
        std::vector<const char*> shown;
        std::vector<const char*> hidden;
    } cases[] = {{"YES", {"R1", "R3"}, {"R2"}}, {nullptr, {"R1", "R2", "R3"}, {}}};
    for (const auto& c : cases) {
        set_key("PQENQUVAL", c.setting);
        const child_result r = in_process(
            [] {
                const dbi_handle t(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
                char number[11] = "";
                EXPECT_EQ(poreq_browse_by_user(t.get(), number, "ANN", "", 'E', POREQ_BROWSE_FULL, false), 0);
            },
            "F1\n");
        // The null pointer of the second case needs a name for the messages, as a std::string must
        // not be built from null.
        const std::string setting = c.setting ? c.setting : "unset";
        EXPECT_EQ(r.status, 0) << setting << "\n" << r.transcript;
        for (const char* n : c.shown)
            EXPECT_NE(r.transcript.find(std::string("Row ") + n), std::string::npos) << setting << " " << n << "\n"
                                                                                     << r.transcript;
        for (const char* n : c.hidden)
            EXPECT_EQ(r.transcript.find(std::string("Row ") + n), std::string::npos) << setting << " " << n << "\n"
                                                                                     << r.transcript;
    }
    // The last case already leaves the setting unset; this line keeps that true if the cases are
    // reordered.
    set_key("PQENQUVAL", nullptr);
}

// Coding rows of other kinds of line (here a schedule's, under the same
// number) are not a requisition's: the project browse stays empty and its
// work table is dropped.
TEST(RequisitionBrowseByProject, CodingOfOtherLinesGivesAnEmptyListAndNoTableLeft) {
    clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
    clear_table("po/ponlext.m");
    put_user("ANN");
    poreq_row h = req("R1", '0', "ANN", "");
    std::snprintf(h.description, sizeof h.description, "Row R1");
    // The requisition itself would pass the filter for ANN, so an empty list can only be due to
    // its coding.
    put_row(path_of(POREQ_FILE, "poreq.m").c_str(), h);
    ponlext_row e{};
    // The reference is the one a line of R1 would have and only the kind differs, 'S' for 'R'. A
    // browse that matched on the number alone would list PROJ-S.
    ponl_key('S', "R1        0001", 0, e.coding_key);
    field_set(e.project_code, "PROJ-S");
    put_row("po/ponlext.m", e);
    const child_result r = in_process(
        [] {
            // The number is drawn before the browse so that the name of its work table, one
            // higher, can be worked out afterwards.
            const long before = uniqueno();
            char number[11] = "";
            EXPECT_EQ(poreq_browse_by_project("", number, "ANN", "", '0', POREQ_BROWSE_PART, false), 0);
            char name[24], path[512] = {};
            std::snprintf(name, sizeof name, "pq%05ld.t", (before + 1) % 100000);
            buildpath(path, "WORKDD", name);
            EXPECT_EQ(dbi_drop(path, 0, 0), MISSING) << path << " was left behind";
        },
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("PROJ-S"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Row R1"), std::string::npos) << r.transcript;
}

}  // namespace
