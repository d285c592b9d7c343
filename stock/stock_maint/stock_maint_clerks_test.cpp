// Two clerks at once at stock record maintenance: while one clerk stands
// on a new technical page of a record, or on the question whether a
// master's obsolete flag goes to its family, a second clerk saves another
// record at once, and no program waits for its clerk with the company's
// writes held.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/strings.h"
#include "platform/screen/test_programs.h"
#include "records/services/narrative_codes.h"
#include "records/testing/read_back.h"
#include "stock/warehouse_copy/warehouse_copy_test_support.h"
#include "tables/stock_foreign_desc.h"
#include "tables/stock_maint.h"

namespace {

class StockRecordClerks : public stkcr_clerks_test {
protected:
    void SetUp() override {
        stkcr_clerks_test::SetUp();
        if (!IsSkipped()) co_->add_stock("01", "OTHER");
    }
    // The first clerk at the record of product in warehouse 01.
    void open(terminal_pane& pane, const char* param, const char* product) const {
        ASSERT_TRUE(pane.start(environment(), {stkcr_bundle_path(), "vstr_stkcr", param}));
        ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
        pane.type("01");
        pane.keys({"Tab"});
        pane.type(product);
        pane.keys({"F9"});
        ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    }
    // The second clerk saves the record OTHER: his exit status, -1 when he
    // has not ended within the time.
    int saves_other() const { return second_clerk({"vstr_stkcr", "ALL"}, "=01\nTAB\n=OTHER\nF9\nF9\nF1\n"); }
};

// A technical page shown for a number that has none is written only when
// it is left with text: the second clerk's save comes at once, and the
// blank page left is not kept.
TEST_P(StockRecordClerks, ASecondClerkSavesWhileTheFirstIsOnANewTechnicalPage) {
    co_->add_stock("01", "WIDGET");
    terminal_pane pane(tmux_, co_->dir());
    open(pane, "ALL", "WIDGET");
    if (HasFatalFailure()) return;
    bool technical = false;
    for (int i = 0; i < 10 && !technical; ++i) {
        pane.keys({"F6"});
        for (int tick = 0; tick < 20 && !technical; ++tick) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            technical = pane.screen().find("Go to the page") != std::string::npos;
        }
    }
    ASSERT_TRUE(technical) << pane.screen();

    EXPECT_EQ(saves_other(), 0) << second_output();

    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    pane.keys({"F3"});
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_TRUE(wc_pages(*co_, wc_key("01", "WIDGET")).empty());
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// The master's family is asked about before its record is saved: the
// second clerk's save comes at once, and the flag then goes to the
// family as it would alone.
TEST_P(StockRecordClerks, ASecondClerkSavesWhileTheFirstIsAskedAboutTheFamily) {
    co_->set_key("VX18546", "YES");
    co_->set_key("VXCHECKOBS", "YES");
    for (const char* product : {"FAMILY", "FAMILYS01"}) co_->add_stock("01", product);
    wc_add_site(*co_, wc_key("01", "FAMILY"), 'N', 'Y');
    terminal_pane pane(tmux_, co_->dir());
    open(pane, "ONEA", "FAMILY");
    if (HasFatalFailure()) return;
    pane.keys({"F6"});
    for (int i = 0; i < 23; ++i) pane.keys({"Tab"});
    pane.type("Y");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Do you wish to mark all child records as obsolete")) << pane.screen();

    EXPECT_EQ(saves_other(), 0) << second_output();

    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F6 Next number")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(wc_site(*co_, wc_key("01", "FAMILY")), "YY");
    EXPECT_EQ(wc_site(*co_, wc_key("01", "FAMILYS01")).substr(0, 1), "Y");
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

// The first clerk saves a French description of WIDGET (F14) and goes on
// with the record: the description is stored by itself as he accepts it,
// so the second clerk's save comes at once; a first clerk whose program
// then ends leaves the description, and the record as it was.
TEST_P(StockRecordClerks, ASecondClerkSavesWhileTheFirstGoesOnAfterAForeignDescription) {
    narr_type_row type{};
    std::memcpy(type.type, "001", 3);
    type.validate = 'm';
    std::strcpy(type.code_val, "S10");
    std::strcpy(type.desc_val, "S60");
    co_->put_row("ce/cenatype.m", &type, sizeof type);
    narr_code_row french{};
    std::memcpy(french.type, "001", 3);
    std::snprintf(french.code, sizeof french.code + 1, "%-10.10s", "FR");
    std::snprintf(french.description, sizeof french.description, "%s", "French");
    co_->put_row("ce/cenacode.m", &french, sizeof french);
    co_->add_stock("01", "WIDGET", [](stock_row& r, stock_x&) { field_set(r.description, "Widget"); });
    terminal_pane pane(tmux_, co_->dir());
    open(pane, "ALL", "WIDGET");
    if (HasFatalFailure()) return;
    pane.keys({"S-F2"});
    ASSERT_TRUE(pane.wait_for("F2 ")) << pane.screen();
    pane.type("FR");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("French")) << pane.screen();
    pane.type("Machin");
    pane.keys({"F9"});
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    // Back on the record's first page, a new description typed.
    pane.keys({"Tab"});
    pane.type("Changed");

    EXPECT_EQ(saves_other(), 0) << second_output();
    // WIDGET itself stays the first clerk's.
    EXPECT_EQ(second_clerk({"vstr_stkcr", "ALL"}, "=01\nTAB\n=WIDGET\nF9\nENTER\nF1\n"), 0) << second_output();
    EXPECT_NE(second_output().find("POPUP record_locked (\"01WIDGET\")"), std::string::npos) << second_output();

    const int pid = pane.program_pid();
    ASSERT_GT(pid, 0) << pane.screen();
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    for (int i = 0; i < 100 && ::kill(pid, 0) == 0; ++i) ::usleep(50000);
    std::vector<std::string> descriptions;
    for (const stfdesc_row& d : read_back::rows_of<stfdesc_row>("st/stfdesc.m"))
        descriptions.push_back(std::string(rtrim(field_text(d.language))) + "=" +
                               std::string(rtrim(field_text(d.short_desc))));
    EXPECT_EQ(descriptions, std::vector<std::string>{"FR=Machin"});
    EXPECT_EQ(std::string(rtrim(field_text(co_->stock("01", "WIDGET")->description))), "Widget");
    EXPECT_EQ(read_file(check_), "") << "a clerk's wait held the company's writes";
}

STKCR_BACKEND_TESTS(StockRecordClerks);

}  // namespace
