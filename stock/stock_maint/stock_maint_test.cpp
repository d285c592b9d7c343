// Stock record maintenance run as a clerk runs it: the real vestras
// bundle under a script, on a company of its own (or the program's routine
// in a child process where a test registers a hook): the options and
// their pages, the key prompt with its lock, and a new record with its
// defaults and system log.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "stock/stock_maint/stock_maint.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "stock/stock_maint/stock_maint_test_support.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

// The forms the run showed, in order, each once for each time it came up.
std::vector<std::string> forms_shown(const std::string& transcript) {
    std::vector<std::string> out;
    for (size_t at = transcript.find("\nFORM "); at != std::string::npos; at = transcript.find("\nFORM ", at + 1)) {
        const size_t start = at + 6;
        const std::string name = transcript.substr(start, transcript.find(' ', start) - start);
        if (out.empty() || out.back() != name) out.push_back(name);
    }
    return out;
}

// The pages read in maintenance: the form of each field read after the
// key prompt ("main" for page one), once per visit.
std::vector<std::string> pages_read(const std::string& transcript) {
    std::vector<std::string> out;
    for (size_t at = transcript.find("READ "); at != std::string::npos; at = transcript.find("READ ", at + 1)) {
        const size_t start = at + 5;
        const std::string field = transcript.substr(start, transcript.find(' ', start) - start);
        const std::string form = field.substr(0, field.find('.'));
        if (field == "main.warehouse" || field == "main.product") continue;
        if (out.empty() || out.back() != form) out.push_back(form);
    }
    return out;
}

// The key prompt's keys for an existing record, then page one.
std::string open_record(const char* warehouse, const char* product) {
    return std::string("=") + warehouse + "\nTAB\n=" + product + "\nF9\n";
}

TEST(StockRecordOptions, OptionsAndModesChooseThePages) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    const struct {
        std::vector<std::string> params;
        std::vector<std::string> pages;  // maintenance: pages read; enquiry: forms shown
        bool enquiry;
    } cases[] = {
        {{"s"}, {"main", "alternatives", "main"}, false},
        {{""}, {"main", "alternatives", "main"}, false},
        {{"SIX"}, {"main"}, false},  // page one and page 0, both on form main
        {{"ONEA"}, {"main", "main2", "main"}, false},
        {{"enq"}, {"main", "alternatives", "main"}, true},
        {{"SIX", "ENQ"}, {"main", "status_enquiry", "main"}, true},
        {{"SEVEN", "ENQ"}, {"main", "13_period_figures", "main"}, true},
    };
    for (const auto& c : cases) {
        // Page one, two pages on with F6 and back to it, then leave.
        const std::string script = open_record("01", "WIDGET") + "F6\nF6\nF1\nF1\n";
        const stkcr_run r = co.run(c.params, script);
        EXPECT_RAN(r);
        const std::vector<std::string> pages = c.enquiry ? forms_shown(r.transcript) : pages_read(r.transcript);
        EXPECT_EQ(pages, c.pages) << c.params[0] << "\n" << r.transcript;
        EXPECT_EQ(r.transcript.find("F9 Accept, F2") == std::string::npos, c.enquiry) << c.params[0];
        // Page 0 shows page one's form with the keys of the other pages.
        if (c.params.size() == 1 && c.params[0] == "SIX") {
            EXPECT_NE(r.transcript.find("KEYS \"F9 Accept, F3 Page one"), std::string::npos) << r.transcript;
        }
    }
}

TEST(StockRecordOptions, WrongOptionsEndTheRunWithAStatus) {
    stkcr_company co;
    const struct {
        std::vector<std::string> params;
        const char* text;
    } cases[] = {
        {{"XYZ"}, "The option or mode \"XYZ\" is not valid"},
        {{"ALL", "Q"}, "The option or mode \"Q\" is not valid"},
        {{"EIGHT"}, "Project DA0618 is not installed"},
    };
    for (const auto& c : cases) {
        const stkcr_run r = co.run(c.params, "");
        EXPECT_NE(r.status, 0) << c.params[0];
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
        EXPECT_NE(co.system_log().find(c.text), std::string::npos);
    }
}

TEST(StockRecordOptions, SetUpRefusesBadWeightDecimalsAndFormulas) {
    stkcr_company co;
    co.set_key("STWEIGHTDP", "X");
    stkcr_run r = co.run({"ALL"}, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("STWEIGHTDP holds \"X\""), std::string::npos) << r.err;
    co.set_key("STWEIGHTDP", "3");
    co.set_key("STCALCFQTY", "P*A");
    r = co.run({"ALL"}, "");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("STCALCFQTY holds \"P*A\""), std::string::npos) << r.err;
}

TEST(StockRecordOptions, TheStockPageSequenceKeyOrdersThePagesOfAll) {
    const struct {
        bool da0618;
        bool enquiry;
        std::vector<std::string> pages;
    } cases[] = {
        {false, false, {"main", "main2", "alternatives", "main"}},
        {true, false, {"main", "main2", "alternatives", "bwmcs_details", "main"}},
        {false, true, {"main", "main2", "alternatives", "status_enquiry", "main"}},
        {true, true, {"main", "main2", "alternatives", "status_enquiry", "bwmcs_details", "main"}},
    };
    for (const auto& c : cases) {
        stkcr_company co;
        co.add_stock("01", "WIDGET");
        co.set_key("STSTOCKSEQ", "1A, 2 6,8");
        if (c.da0618) co.set_projects({"DA0618"});
        const int steps = static_cast<int>(c.pages.size()) - 1;
        const std::string script = open_record("01", "WIDGET") + repeat("F6\n", steps) + "F1\nF1\n";
        const stkcr_run r = co.run({"ALL", c.enquiry ? "ENQ" : ""}, script);
        EXPECT_RAN(r);
        const auto pages = c.enquiry ? forms_shown(r.transcript) : pages_read(r.transcript);
        EXPECT_EQ(pages, c.pages) << c.da0618 << c.enquiry << "\n" << r.transcript;
    }
}

TEST(StockRecordOptions, F7GoesBackwardsAndWrapsToTheLastPage) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    co.set_key("STSTOCKSEQ", "1A 2");
    const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "F7\nF7\nF7\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(pages_read(r.transcript), (std::vector<std::string>{"main", "alternatives", "main2", "main"}))
        << r.transcript;
}

// ---------------------------------------------------------------- new records

TEST(StockRecordDialogue, ANewRecordStartsWithItsDefaultsAndIsLogged) {
    stkcr_company co;
    const stkcr_run r = co.run({"ALL", "", "01", "WIDGET"}, "=Blue widget\nF9\n");
    EXPECT_RAN(r);
    // The factors and yields show from the defaults; the quantities blank.
    EXPECT_NE(r.transcript.find("selling_factor = \"         1.000000000\""), std::string::npos) << r.transcript;
    const auto row = co.stock("01", "WIDGET");
    ASSERT_TRUE(row) << r.transcript;
    EXPECT_EQ(std::string(row->warehouse, 22), "01WIDGET              ");
    EXPECT_DOUBLE_EQ(row->purchase_factor, 1);
    EXPECT_DOUBLE_EQ(row->selling_factor, 1);
    EXPECT_DOUBLE_EQ(row->expected_yield, 100);
    EXPECT_DOUBLE_EQ(row->inspection_yield, 100);
    EXPECT_DOUBLE_EQ(row->stock_take_tolerance, -1);
    EXPECT_EQ(row->mrp_batching[0], 'Q');
    EXPECT_EQ(row->mrp_safety[0], 'R');
    EXPECT_EQ(row->make_or_buy[0], 'A');
    for (const char* flag : {row->bulk_issue, row->traceability, row->freeze_standard, row->reorder_freeze,
                             row->vat_ind})
        EXPECT_EQ(flag[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(row->description))), "Blue widget");
    // A blank long description takes the short one, padded to 40.
    EXPECT_EQ(std::string(row->long_description, 40), "Blue widget                             ");
    EXPECT_EQ(r.log, "15/01/24 10:00:00 Stock record 01WIDGET\n  New record\n");

    // Amended, the record is logged as an old one.
    const stkcr_run again = co.run({"ALL", "", "01", "WIDGET"}, "=Red widget\nF9\n");
    EXPECT_RAN(again);
    EXPECT_EQ(again.log, "15/01/24 10:00:00 Stock record 01WIDGET\n  Record amended\n");
    EXPECT_EQ(std::string(rtrim(field_text(co.stock("01", "WIDGET")->description))), "Red widget");
}

TEST(StockRecordDialogue, AnAbandonedNewRecordLeavesNothing) {
    stkcr_company co;
    const stkcr_run r = co.run({"ALL"}, open_record("01", "NEWONE") + "=Never kept\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(co.stock("01", "NEWONE"));
    EXPECT_EQ(r.log, "");
}

// ---------------------------------------------------------------- the key prompt

TEST(StockRecordPrompt, AKeyHeldElsewhereIsRefusedAtOnce) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    co.with_row_locked("st/stock.m", "01WIDGET", [&] {
        const stkcr_run r = co.run({"ALL"}, open_record("01", "WIDGET") + "ENTER\nF1\n");
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find("POPUP record_locked (\"01WIDGET\")"), std::string::npos) << r.transcript;
        EXPECT_EQ(count_of(r.transcript, "READ main.description"), 0) << r.transcript;
    });
}

TEST(StockRecordPrompt, KeysAreCheckedBeforeTheRecordIsRead) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    const struct {
        const char* script;
        const char* popup;
    } cases[] = {
        {"=01\nF9\nENTER\nF1\n", "POPUP blank_product"},
        {"TAB\n=WIDGET\nF9\nENTER\nF1\n", "POPUP blank_warehouse"},
        {"=07\nTAB\n=WIDGET\nF9\nENTER\nF1\n", "POPUP warehouse_missing (\"07\")"},
    };
    for (const auto& c : cases) {
        const stkcr_run r = co.run({"ALL"}, c.script);
        EXPECT_RAN(r);
        EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << r.transcript;
    }
    // In enquiry a missing key is told, in maintenance it starts a record.
    stkcr_run r = co.run({"ALL", "ENQ"}, open_record("01", "NOSUCH") + "ENTER\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP stock_missing (\"01NOSUCH\")"), std::string::npos) << r.transcript;
    // A single-record call of a missing record in enquiry ends the run.
    r = co.run({"ALL", "ENQ", "01", "NOSUCH"}, "ENTER\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("POPUP stock_missing"), std::string::npos) << r.transcript;
}

TEST(StockRecordPrompt, F9OnABlankKeyWalksTheRecords) {
    stkcr_company co;
    co.add_stock("01", "APPLE");
    co.add_stock("02", "BANANA");
    const stkcr_run r = co.run({"ALL", "ENQ"}, "F9\nF1\nF9\nF1\nF9\nENTER\nF1\n");
    EXPECT_RAN(r);
    const size_t apple = r.transcript.find("product = \"APPLE\"");
    const size_t banana = r.transcript.find("product = \"BANANA\"");
    const size_t end = r.transcript.find("POPUP end_file");
    ASSERT_NE(apple, std::string::npos) << r.transcript;
    ASSERT_NE(banana, std::string::npos) << r.transcript;
    ASSERT_NE(end, std::string::npos) << r.transcript;
    EXPECT_LT(apple, banana);
    EXPECT_LT(banana, end);
}

// A reproduction double: keeps the key of a copy for F3 at the next prompt.
int remember_copy(stkcr_state& state, int) {
    std::memcpy(state.recall_key, "02COPY                ", 23);
    return 1;
}

TEST(StockRecordPrompt, F3RecallsTheLastCopyOnceAndRingsTheBellOtherwise) {
    stkcr_company co;
    co.add_stock("01", "WIDGET");
    co.add_stock("02", "COPY");
    // Without a copy F3 is not a key of the prompt.
    stkcr_run r = co.run({"ALL"}, "F3\nF1\n");
    EXPECT_RAN(r);
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;
    // After F4 (save and copy) the next prompt offers F3 for the copy.
    r = co.run_here({"ALL"}, open_record("01", "WIDGET") + "F4\nF3\nF1\nF3\nF1\n",
                    [] { st_set_reproduction(remember_copy); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("KEYS \"F1 Exit, F2 Search, F3 Last reproduced"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("product = \"COPY\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("BELL"), std::string::npos) << r.transcript;  // only once
}

}  // namespace

namespace {

// A clerk's day with one product: made, amended, its quantities corrected
// in mode "S", and deleted; the system log tells each step.
TEST(StockRecordDialogue, NewAmendQuantityUpdateAndDelete) {
    stkcr_company co;
    stkcr_run r = co.run({"ALL"}, open_record("01", "GADGET") + "=Gadget\nF9\n" + open_record("01", "GADGET") +
                                      "=Gadget, red\nF9\nF1\n");
    EXPECT_RAN(r);
    // In inspection is the seventh quantity of the form.
    r = co.run({"ALL", "S"}, open_record("01", "GADGET") + "F9\n" + repeat("TAB\n", 6) + "=2\nF9\nF1\n");
    EXPECT_RAN(r);
    EXPECT_DOUBLE_EQ(co.stock("01", "GADGET")->uninspected, 2);
    r = co.run({"ALL"}, open_record("01", "GADGET") + "F5\nF5\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(co.stock("01", "GADGET"));
    const std::string log = co.system_log();
    const char* steps[] = {"  New record\n", "  Record amended\n", "  In inspection", "  Record amended\n",
                           "  Record deleted\n"};
    size_t at = 0;
    for (const char* step : steps) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << log;
        ++at;
    }
}

}  // namespace
