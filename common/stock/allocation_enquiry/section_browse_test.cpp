// The section browse with the order sections services as doubles: nothing
// without them or without sections, the move and the choice of a section.
#include "common/screens/testing/same_process.h"
#include "common/stock/allocation_enquiry/section_browse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"

namespace {

using namespace common_test;

const auto* env = temp_company();

std::string moved_to;  // the section the line was moved to (in the child)

// The code is padded to 11 characters, because snprintf needs the 12th byte for its NUL: "S1"
// becomes S1, nine blanks and a NUL. Status, dates and despatch stay zero.
section_row section(const char* code, const char* description, const char* hdkey) {
    section_row r{};
    std::snprintf(r.section, sizeof r.section, "%-11.11s", code);
    std::snprintf(r.description, sizeof r.description, "%s", description);
    std::snprintf(r.hdkey, sizeof r.hdkey, "%s", hdkey);
    return r;
}

int two_sections(const char*, const void*) { return 2; }
int no_sections(const char*, const void*) { return 0; }
int oo_there(int, const char*) { return -1; }
int oo_missing(int, const char*) { return 0; }
std::vector<section_row> sections_of(int, int, const char*) {
    return {section("S1", "Spring", "H00000001"), section("S2", "Summer", "")};
}
int move_line(int, int, const section_row& row, const char*, const void*) {
    moved_to = std::string(rtrim(std::string(row.section, 12)));
    return -1;
}

// Only the count depends on with_sections; sections_of still returns two rows, so a count of 0 has
// to stop the browse by itself. The screen service stays null.
void register_doubles(bool with_sections) {
    section_services s;
    s.count_for_line = with_sections ? two_sections : no_sections;
    s.oo_exists = oo_there;
    s.sections = sections_of;
    s.move = move_line;
    section_set_services(s);
}

int browse_sections(section_row& row, int actions) {
    lb_browse b;
    ll_list list{};
    return section_browse(&row, &b, &list, 0, -1, -1, "0000000001", nullptr, actions);
}

class SectionBrowse : public ::testing::Test {
protected:
    // The next test starts without DA0277 again, which the second check of the first test relies
    // on.
    void TearDown() override { set_projects({}); }
};

TEST_F(SectionBrowse, NothingIsShownWithoutSectionsOrTheirServices) {
    const auto r = in_process([] {
        section_row row{};
        EXPECT_EQ(browse_sections(row, 0), 0);  // not in use, nothing registered
        register_doubles(true);
        EXPECT_EQ(browse_sections(row, 0), 0);  // DA0277 not installed
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_projects({"DA0277", "DA0282"});
    const auto none = in_process([] {
        register_doubles(false);
        section_row row{};
        // With actions -1 the sections are counted first; with 0 the count would not be asked and
        // the two rows would be shown.
        EXPECT_EQ(browse_sections(row, -1), 0);
    });
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_EQ(none.transcript.find("FORM formbrowse"), std::string::npos) << none.transcript;
}

TEST_F(SectionBrowse, TheLineMovesToOneSectionAndAnotherIsChosen) {
    set_projects({"DA0277", "DA0282"});
    const auto r = in_process(
        [] {
            register_doubles(true);
            section_row row{};
            // DOWN puts the cursor on S2 and F5 moves the line there. The browse is then built
            // afresh with the cursor on the first row, so F9 chooses S1 and the answer is -1.
            EXPECT_EQ(browse_sections(row, -1), -1);
            EXPECT_EQ(moved_to, "S2");
            EXPECT_EQ(std::string(row.section, 2), "S1");
        },
        "DOWN\nF5\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("hdkey[1] = \"H00000001\""), std::string::npos) << r.transcript;
    // S2 has a blank header key, so the second row must not put one on the form.
    EXPECT_EQ(r.transcript.find("hdkey[2]"), std::string::npos) << "a section without its order record:\n"
                                                                 << r.transcript;
}

// The program is expected to end inside the browse, so it runs in a child, and a status other than
// 0 is the pass. The count of two gets it past the early return, so that the missing record is
// what stops it.
TEST_F(SectionBrowse, ALineWithoutItsOrderRecordEndsTheProgram) {
    set_projects({"DA0277", "DA0282"});
    const auto r = in_child([] {
        register_doubles(true);
        section_services s;
        s.count_for_line = two_sections;
        s.oo_exists = oo_missing;
        s.sections = sections_of;
        // Registration replaces the whole set, so the move service of the doubles is gone as well.
        section_set_services(s);
        section_row row{};
        browse_sections(row, -1);
        ADD_FAILURE() << "the program went on";
    });
    EXPECT_NE(r.status, 0);
}

}  // namespace
