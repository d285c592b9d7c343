// Stock to nominal categories, run as a clerk runs it: the real vestras
// bundle started by name on a temporary company, scripted (keys in,
// transcript out) and at a terminal in a tmux pane.
#include "stock/nominal_categories/nominal_categories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "tables/nominal.h"
#include "tables/stock_nominal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr const char* TABLE = "st/stnlref.m";

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

// The environment of a run of the bundle on the test company.
std::vector<std::string> run_environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("VESTRA_SCRIPT=", 0) != 0 && v.rfind("VESTRA_TRANSCRIPT=", 0) != 0) env.push_back(v);
    }
    if (!std::getenv("VESTRA_HOME")) env.push_back(std::string("VESTRA_HOME=") + build_source_dir());
    env.push_back("VESTRA_TODAY=20240115");
    env.push_back("VESTRA_TIME=10:00:00");
    env.push_back("VESTRA_USER=clerk");
    return env;
}

// Runs "vestras stnl_program" under the script (one key or "=text" a line).
run_result run(const std::string& script) {
    const fs::path dir = company->root();
    const fs::path script_path = dir / "stnl-script.txt";
    const fs::path transcript = dir / "stnl-transcript.txt";
    const fs::path err = dir / "stnl-stderr.txt";
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> env = run_environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    run_result r;
    r.status = run_program({VESTRAS_BIN, "stnl_program"}, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::optional<stnlref_row> category(const char* code) {
    const int h = dbi_open(TABLE, 0, 0, 0);
    if (h < 0) return std::nullopt;
    stnlref_row row{};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
    dbi_close(h, 0);
    if (!found) return std::nullopt;
    return row;
}

// The text of an extension column of a category (the extension table's row
// holds the key in its first 4 bytes).
std::string extension_text(const char* table, const char* code, int offset) {
    const int h = dbi_open(table, 0, 0, 0);
    if (h < 0) return "";
    char row[1024] = {};
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", code);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0;
    dbi_close(h, 0);
    return found ? std::string(rtrim(field_text(row + offset, 18))) : "";
}

stnlref_row new_category(const char* code, const char* stock_account) {
    stnlref_row r{};
    field_set(r.nlcat_key, code);
    field_set(r.stock_bs_acc, stock_account);
    return r;
}

std::string newest_spool_job() {
    fs::path newest;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(company->root() / "t1" / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str()))
            newest = e.path();
    }
    return newest.empty() ? "" : read_file(newest);
}

class StockNominalCategories : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table(TABLE);
        clear_table("st/stnlrfx.m");
        clear_table("st/stnlrefi.m");
        set_projects({});
        set_key("NL_INSTAL", "NO");
    }
    void TearDown() override { set_projects({}); }

    // A nominal ledger with the structure 4-3-2 and one posting code.
    static void nominal_ledger() {
        set_key("NL_INSTAL", "YES");
        set_key("NLCODESTR", "4-3-2");
        set_key("NLCCSTR", nullptr);
        clear_table("nl/nlmast.m");
        nlmast_row code{};
        field_set(code.nominal_code, "ABCD-123-XY");
        field_set(code.description, "Stock held");
        code.direct_posting = 'Y';
        put_row("nl/nlmast.m", code);
    }
};

TEST_F(StockNominalCategories, NewCategoryLeftWithF1OrF5LeavesNoRow) {
    put_row(TABLE, new_category("OLD", "STK0"));
    const run_result r = run(
        "=NEW\nF9\n=STK1\nF1\n"  // typed, then left
        "=NEX\nF9\n=STK2\nF5\n"  // deleted before it was ever saved: no question
        "=OLD\nF9\nF5\nF1\n"     // an existing one is asked about; declined
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(category("NEW")) << r.transcript;
    EXPECT_FALSE(category("NEX")) << r.transcript;
    ASSERT_TRUE(category("OLD"));
    EXPECT_EQ(count_of(r.transcript, "CONFIRM"), 1) << r.transcript;
    // Without their extension table the purchase variance accounts could
    // not be kept: they are not offered.
    EXPECT_EQ(r.transcript.find("READ main.po_ppv_acc"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Delete OLD?"), std::string::npos) << r.transcript;
}

TEST_F(StockNominalCategories, AccountsAreSavedAndACategoryDeletedAfterConfirmation) {
    const run_result r = run(
        "=ABC\nF9\n=STK1\nTAB\n=GRN1\nF9\n"  // saved
        "=ABC\nF9\nTAB\n=GRN2\nF9\n"          // amended
        "=ABD\nF9\n=STK9\nF9\n"
        "=ABD\nF9\nF5\nF9\n"  // deleted after the question
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto abc = category("ABC");
    ASSERT_TRUE(abc) << r.transcript;
    EXPECT_EQ(field_text(abc->stock_bs_acc), "STK1");
    EXPECT_EQ(field_text(abc->st_grn_acc), "GRN2");
    EXPECT_FALSE(category("ABD")) << r.transcript;
}

TEST_F(StockNominalCategories, F9OnAnEmptyCategoryWalksTheTable) {
    put_row(TABLE, new_category("AAA", "STKA"));
    put_row(TABLE, new_category("BBB", "STKB"));
    const run_result r = run("F9\nF1\nF9\nF1\nF9\nENTER\nF9\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t first = r.transcript.find("READ main.stock_bs_acc = \"STKA\"");
    const size_t second = r.transcript.find("READ main.stock_bs_acc = \"STKB\"", first);
    const size_t end = r.transcript.find("POPUP end_of_file", second);
    const size_t again = r.transcript.find("READ main.stock_bs_acc = \"STKA\"", end);
    EXPECT_NE(first, std::string::npos) << r.transcript;
    EXPECT_NE(second, std::string::npos) << r.transcript;
    EXPECT_NE(end, std::string::npos) << r.transcript;
    EXPECT_NE(again, std::string::npos) << r.transcript;
}

TEST_F(StockNominalCategories, AccountsAreCheckedAgainstTheNominalLedger) {
    nominal_ledger();
    const run_result r = run(
        "=PAT\nF9\n=" R"(????-???-??)" "\nTAB\n=ABCD123XY\nTAB\n=AB?D1?3X!\nF9\n"  // two patterns and a code
        "=BAD\nF9\n=" R"(???-??)" "\nF9\nENTER\nF1\n"  // a pattern that does not fill the structure
        "=MIS\nF9\n=ZZZZ-999-ZZ\nF9\nENTER\nF1\n"                        // a code not on file
        "F1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    const auto pat = category("PAT");
    ASSERT_TRUE(pat) << r.transcript;
    EXPECT_EQ(field_text(pat->stock_bs_acc), R"(????-???-??)");
    EXPECT_EQ(field_text(pat->st_grn_acc), "ABCD-123-XY");
    EXPECT_EQ(field_text(pat->st_prodrecpt_acc), "AB?D-1?3-X!");
    EXPECT_FALSE(category("BAD"));
    EXPECT_FALSE(category("MIS"));
    EXPECT_NE(r.transcript.find(R"(POPUP invalid_wild ("???-??"))"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP post_code_missing (\"ZZZZ-999-ZZ\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("acc_structure = \"XXXX-XXX-XX\""), std::string::npos) << r.transcript;
}

TEST_F(StockNominalCategories, BrowsesOfCodesNeedTheNominalLedger) {
    const run_result without = run("=ABC\nF9\nF2\nENTER\nF1\nF1\n");
    EXPECT_EQ(without.status, 0) << without.transcript << without.err;
    EXPECT_NE(without.transcript.find("POPUP no_browse_available"), std::string::npos) << without.transcript;

    nominal_ledger();
    const run_result with = run("=ABC\nF9\nF2\nF9\nF9\nF1\n");
    EXPECT_EQ(with.status, 0) << with.transcript << with.err;
    EXPECT_NE(with.transcript.find("BROWSE \"Nominal posting codes\""), std::string::npos) << with.transcript;
    const auto abc = category("ABC");
    ASSERT_TRUE(abc) << with.transcript;
    EXPECT_EQ(field_text(abc->stock_bs_acc), "ABCD-123-XY");
}

TEST_F(StockNominalCategories, WorksOrderAccountsByCostElement) {
    set_projects({"DA0501"});
    const run_result r = run(
        "=WOC\nF9\n=STK1\n"
        "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=PPV1\n"  // the price variance
        "F6\n=FINMAT\nF7\n=PLANMAT\nTAB\n=PLANLAB\nF9\n"  // the variances accepted from the movements form
        "F9\n"                                              // and the category saved
        "=WOC\nF9\nF6\n=CHANGED\nF1\nF9\n"                  // a movements form left with F1 keeps nothing
        "F10\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    ASSERT_TRUE(category("WOC")) << r.transcript;
    EXPECT_EQ(extension_text("st/stnlrfx.m", "WOC", 4), "FINMAT");
    EXPECT_EQ(extension_text("st/stnlrfx.m", "WOC", 4 + 288), "PLANMAT");
    EXPECT_EQ(extension_text("st/stnlrfx.m", "WOC", 4 + 288 + 18), "PLANLAB");
    EXPECT_EQ(extension_text("st/stnlrfx.m", "WOC", 4 + 720), "PPV1");
    EXPECT_EQ(count_of(r.transcript, "FORM st_nl_xref_ext "), 2) << r.transcript;
    // The single works-order accounts give way to the forms.
    EXPECT_EQ(r.transcript.find("READ main.finished_acc"), std::string::npos) << r.transcript;
    const std::string job = newest_spool_job();
    EXPECT_NE(job.find("Material"), std::string::npos) << job;
    EXPECT_NE(job.find("FINMAT"), std::string::npos) << job;
    EXPECT_NE(job.find("PLANLAB"), std::string::npos) << job;
}

TEST_F(StockNominalCategories, IntercompanyAccountsInTheFormBrowseAndPrint) {
    set_projects({"DA0432"});
    const run_result r = run(
        "=ICO\nF9\n=STK1\n"
        "TAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n"
        "=IDESP\nTAB\n=IRETS\nF9\n"
        "F2\nF1\n"
        "F10\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(extension_text("st/stnlrefi.m", "ICO", 4), "IDESP") << r.transcript;
    EXPECT_EQ(extension_text("st/stnlrefi.m", "ICO", 22), "IRETS") << r.transcript;
    const size_t browse = r.transcript.find("BROWSE \"Stock to nominal categories\"");
    ASSERT_NE(browse, std::string::npos) << r.transcript;
    const std::string page = r.transcript.substr(browse, r.transcript.find("KEYS", browse) - browse);
    EXPECT_NE(page.find("Intercompany desp"), std::string::npos) << page;
    EXPECT_NE(page.find("IDESP"), std::string::npos) << page;
    EXPECT_NE(page.find("IRETS"), std::string::npos) << page;
    const std::string job = newest_spool_job();
    EXPECT_NE(job.find("Intercompany returns"), std::string::npos) << job;
    EXPECT_NE(job.find("IRETS"), std::string::npos) << job;
}

TEST_F(StockNominalCategories, PrintListsEveryCategory) {
    put_row(TABLE, new_category("AAA", "STKA"));
    put_row(TABLE, new_category("BBB", "STKB"));
    const run_result r = run("F10\nENTER\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP stnl_printed (\"2\""), std::string::npos) << r.transcript;
    const std::string job = newest_spool_job();
    EXPECT_NE(job.find("Category AAA"), std::string::npos) << job;
    EXPECT_NE(job.find("STKB"), std::string::npos) << job;
}

TEST_F(StockNominalCategories, ACategoryHeldByAnotherUserIsTriedAgainOnlyWhenAsked) {
    put_row(TABLE, new_category("HLD", "STK1"));
    with_row_locked(TABLE, "HLD", [] {
        const run_result r = run("=HLD\nF9\nF9\nF1\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(count_of(r.transcript, "Category HLD is being changed by another user"), 2) << r.transcript;
        EXPECT_EQ(r.transcript.find("READ main.stock_bs_acc"), std::string::npos) << r.transcript;
    });
}

TEST_F(StockNominalCategories, AClerkAtATerminalAddsListsAndLeaves) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    const terminal_pane pane(tmux, company->root());
    ASSERT_TRUE(pane.start(run_environment(), {VESTRAS_BIN, "stnl_program"}));
    ASSERT_TRUE(pane.wait_for("F10 Print")) << pane.screen();
    EXPECT_NE(pane.screen().find("1.26"), std::string::npos) << pane.screen();
    pane.type("TRM");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F5 Delete")) << pane.screen();
    pane.type("STK1");
    pane.keys({"Tab"});
    pane.type("GRN1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F10 Print")) << pane.screen();
    pane.keys({"F10"});
    ASSERT_TRUE(pane.wait_for("1 categories listed in spool job")) << pane.screen();
    pane.keys({"Enter"});
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    const auto trm = category("TRM");
    ASSERT_TRUE(trm);
    EXPECT_EQ(field_text(trm->st_grn_acc), "GRN1");
    EXPECT_NE(newest_spool_job().find("GRN1"), std::string::npos) << newest_spool_job();
}

TEST(StockNominalMask, SegmentsGiveHyphens) {
    struct Case {
        int lengths[5];
        const char* mask;
    };
    const Case cases[] = {
        {{4, 3, 2, 0, 0}, "XXXX-XXX-XX"},
        {{2, 0, 4, 0, 0}, "XX"},
        {{16, 0, 0, 0, 0}, "XXXXXXXXXXXXXXXX"},
        {{8, 8, 0, 0, 0}, "XXXXXXXX-XXXXXXX"},
        {{1, 1, 1, 1, 1}, "X-X-X-X-X"},
        {{0, 0, 0, 0, 0}, ""},
    };
    for (const Case& c : cases) {
        char out[17];
        stnl_acc_mask_of(c.lengths, out);
        EXPECT_STREQ(out, c.mask);
    }
}

}  // namespace
