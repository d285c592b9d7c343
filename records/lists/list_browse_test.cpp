// The list browse under the script driver: paging, scrolling, search,
// selection, order, printing and the choice of a record, on a form of the
// test's own.
#include "records/lists/list_browse.h"

#include <cstring>
#include <string>

#include "platform/screen/appctx.h"
#include "records/services/services_test_support.h"

namespace {

struct item {
    // Six characters and the NUL; the list key below is given the same length of 6.
    char code[7];
    char name[21];
};

// Four array lines make the page size on which the expected records in these tests rest. The name
// lbt_02 makes the second form a continuation of lbt, so the browse counts two form pages.
const char* kForms =
    "form lbt title=\"List\"\n"
    "  field code         -S6  2 2  array=4\n"
    "  field name         -S20 2 10 array=4\n"
    "  field end_of_file  -S20 2 32 array=4\n"
    "  field lines        -S5  8 2\n"
    "  field page         -S3  8 10\n"
    "  field pages        -S3  8 16\n"
    "end\n"
    "form lbt_02 title=\"List, names\"\n"
    "  field code         -S6  2 2  array=4\n"
    "  field end_of_file  -S20 2 32 array=4\n"
    "end\n";

const char* kPrint =
    "[ce/lbtest]\n"
    "form lbt_PF\n"
    "section lbt_PH\n"
    "|Codes\n"
    "section lbt_PS\n"
    "|{code  } {name                }\n";

struct options {
    // Ten records on four lines give pages of 4, 4 and 2, so the last page has room for the end
    // text.
    int count = 10;
    bool paging = false;
    char order = 'A';
    bool odd_only = false;
};

// Tests the last digit of the code: A05 gives 1 and is shown, A10 gives 0 and is hidden.
int odd_only(lb_browse*, void* record, void*) {
    const item* it = static_cast<const item*>(record);
    return (it->code[2] - '0') % 2;
}

class ListBrowse : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        use_test_home({{"forms/ce/lbtest.frm", kForms}, {"print/lbtest.prt", kPrint}});
    }
    // Runs a browse of count items A01... under the script; notes the
    // result and the record in the buffer.
    child_run run(const options& o, const std::string& script) {
        return in_child(
            [o] {
                // Must name the same application as the form path and the print section above, ce
                // and lbtest.
                setapp("ce", "lbtest", 0);
                ll_list list{};
                list.data_size = sizeof(item);
                list.dup_mode = 'U';
                list.key_count = 1;
                list.key_length[0] = 6;
                ll_create(&list);
                for (int i = 1; i <= o.count; ++i) {
                    item it{};
                    // The remainder keeps the number at two digits, so codes are distinct up to 99
                    // records; the 100th would be A00 and the 101st A01 again.
                    std::snprintf(it.code, sizeof it.code, "A%02d", i % 100);
                    std::snprintf(it.name, sizeof it.name, "Name %d", i);
                    ll_write(&list, &it);
                }
                item buffer{};
                lb_browse b;
                // Has to come before the other lb_ calls, because it clears the browse and creates
                // the column list they fill.
                lb_init(&b, &list, &buffer, "lbt", "code");
                lb_set_key(&b, 0, o.order);
                if (o.paging) lb_set_paging(&b);
                if (o.odd_only) lb_set_select(&b, odd_only, nullptr);
                lb_column(&b, buffer.code, "code");
                lb_column(&b, buffer.name, "name");
                note("form_pages", b.form_pages);
                // lb_run also closes the browse, but the list stays with its creator and is
                // destroyed below, after the chosen code is noted.
                note("result", lb_run(&b));
                note("chosen", buffer.code);
                ll_destroy(&list);
            },
            script);
    }
};

// F6 moves from A01-A04 to A05-A08, DOWN goes to the second line, and F9 takes A06.
TEST_F(ListBrowse, ScrollsAndChoosesTheCursorLine) {
    const child_run r = run({}, "F6\nDOWN\nF9\n");
    EXPECT_EQ(child_value(r.out, "result"), "9");
    EXPECT_EQ(child_value(r.out, "chosen"), "A06") << r.transcript;
    EXPECT_EQ(child_value(r.out, "form_pages"), "2");
    EXPECT_NE(r.transcript.find("code[1] = \"A05\""), std::string::npos) << r.transcript;
}

TEST_F(ListBrowse, PagesAtTheEnds) {
    // F7 on the first page and F6 on the last pop up; the page stays.
    const child_run r = run({}, "F7\nENTER\nF6\nF6\nF6\nENTER\nF9\n");
    EXPECT_NE(r.transcript.find("POPUP file_start"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP end_of_file"), std::string::npos) << r.transcript;
    EXPECT_EQ(child_value(r.out, "chosen"), "A09");
    EXPECT_NE(r.transcript.find("end_of_file[3] = \"End of the list\""), std::string::npos) << r.transcript;
}

// Four records fill one page exactly and must not count a second, empty one; the fifth opens page
// 2. In the search scripts the first F9 ends the key entry and the second chooses.
TEST_F(ListBrowse, PagingModeCountsPagesAndSearches) {
    options o;
    o.paging = true;
    o.count = 4;
    child_run r = run(o, "F9\n");
    EXPECT_NE(r.transcript.find("pages = \"1\""), std::string::npos) << r.transcript;
    o.count = 5;
    r = run(o, "F2\n=A05\nF9\nF9\n");
    EXPECT_NE(r.transcript.find("pages = \"2\""), std::string::npos) << r.transcript;
    // The blank after "page" keeps this from matching the "pages" field.
    EXPECT_NE(r.transcript.find("page = \"2\""), std::string::npos) << r.transcript;
    EXPECT_EQ(child_value(r.out, "chosen"), "A05");
    r = run(o, "F2\n=A03\nF9\nF9\n");  // on the first page, cursor on its line
    EXPECT_EQ(child_value(r.out, "chosen"), "A03");
}

// With no record shown F9 rings the bell and the loop goes on, so F1 is needed to end it with
// result 1.
TEST_F(ListBrowse, EmptyListDoesNotChoose) {
    options o;
    o.count = 0;
    const child_run r = run(o, "F9\nF1\n");
    EXPECT_EQ(child_value(r.out, "result"), "1");
    EXPECT_EQ(child_value(r.out, "chosen"), "");
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("end_of_file[1] = \"End of the list\""), std::string::npos) << r.transcript;
}

TEST_F(ListBrowse, DescendingOrderAndSelection) {
    options o;
    o.order = 'D';
    child_run r = run(o, "F9\n");
    EXPECT_EQ(child_value(r.out, "chosen"), "A10") << r.transcript;
    // F6 shows A06-A03 and DOWN stands on A05; F3 returns to the first page with the cursor on its
    // first line, A10.
    r = run(o, "F6\nDOWN\nF3\nF9\n");
    EXPECT_EQ(child_value(r.out, "chosen"), "A10") << r.transcript;
    // Also puts the order back to ascending.
    o = {};
    o.odd_only = true;
    r = run(o, "F6\nF9\n");  // A01 A03 A05 A07, then A09
    EXPECT_EQ(child_value(r.out, "chosen"), "A09") << r.transcript;
    EXPECT_EQ(r.transcript.find("\"A02\""), std::string::npos);
}

// Printing reads records into the same buffer, so F9 afterwards proves that the cursor's record,
// A06, is back.
TEST_F(ListBrowse, PrintKeepsTheCursor) {
    const child_run r = run({}, "F6\nDOWN\nF10\nF9\n");
    EXPECT_EQ(child_value(r.out, "chosen"), "A06") << r.transcript;
}

// F5 has no action and rings the bell without ending the browse; changing form pages leaves the
// cursor on A01.
TEST_F(ListBrowse, FormPagesAndUnboundKeys) {
    const child_run r = run({}, "RIGHT\nF5\nLEFT\nF9\n");
    EXPECT_NE(r.transcript.find("FORM lbt_02"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos);
    EXPECT_EQ(child_value(r.out, "chosen"), "A01");
}

}  // namespace
