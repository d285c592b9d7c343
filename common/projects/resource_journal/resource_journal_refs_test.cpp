// The removal of journal lines' resource details on a temporary company.
#include "common/projects/resource_journal/resource_journal_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/projects/journal_projects/journal_projects.h"
#include "common/screens/testing/common_test_support.h"
#include "records/testing/read_back.h"
#include "tables/resource_ledger.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

void put_details(const char* journal, int page, int line) {
    rljx_row x{};
    ref_with_seq_format(journal, page, line, x.line_ref);
    field_set(x.resource, "FITTER");
    put_row("nl/rljx.m", x);
}

std::vector<std::string> keys_left() {
    std::vector<std::string> out;
    for (const rljx_row& r : read_back::rows_of<rljx_row>("nl/rljx.m")) out.push_back(std::string(r.line_ref, 18));
    return out;
}

// The key of a journal's page as the journal pages hold it: the journal
// number, a blank and the page.
std::string page_key(const char* journal, int page) {
    char k[32];
    std::snprintf(k, sizeof k, "%-10.10s %03d", journal, page);
    return k;
}

}  // namespace

// Line 0 erases the details of every line of its page (0 to 999) and none
// of the next page or journal; a line erases its own; a page without
// details erases nothing. Page 0's references carry no "/".
TEST(ResourceJournalRefs, ALineOrAWholePageLosesItsDetails) {
    clear_table("nl/rljx.m");
    for (int line : {0, 5, 999}) put_details("J000000001", 2, line);
    put_details("J000000001", 3, 0);
    put_details("J000000001", 0, 7);
    put_details("J000000002", 2, 5);
    EXPECT_EQ(rljx_remove_reference(page_key("J000000001", 2).c_str(), "J000000001", 0), 0);
    EXPECT_EQ(keys_left(), (std::vector<std::string>{"J000000001    0007", "J000000001/0030000",
                                                     "J000000002/0020005"}));
    EXPECT_GE(rljx_remove_reference(page_key("J000000001", 0).c_str(), "J000000001", 7), 0);
    EXPECT_EQ(keys_left().size(), 2u);
    EXPECT_EQ(rljx_remove_reference(page_key("J000000001", 4).c_str(), "J000000001", 0), 0);
    EXPECT_EQ(rljx_remove_reference(page_key("J000000001", 4).c_str(), "J000000001", 12), 0);
    EXPECT_EQ(keys_left().size(), 2u);
}
