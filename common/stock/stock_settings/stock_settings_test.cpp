/*
 * Runs the settings load against a temporary company and checks the block, the caller's buffers,
 * the exit status, the run log and the screen transcript. Most cases go through with_keys, which
 * sets system keys, runs a body and puts the defaults back, and through run_load, which calls the
 * load as an order entry program would. A load that should end the program runs in a child
 * process, because the fatal end would take the test run with it. The keys are shared by all cases
 * of the company, so each case has to leave them as it found them.
 */
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_settings/stock_movement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/testing/second_company.h"

namespace {

using namespace common_test;

// Set up during static initialisation, before the first case runs. Its root directory also holds
// the run log and the marker file used below.
TempCompanyEnvironment* const company = temp_company();

using key_values = std::vector<std::pair<const char*, const char*>>;

// The keys the cases change, with the values of a new company.
const std::map<std::string, const char*>& company_defaults() {
    // with_keys restores from this list alone, so a case that changes another key must add it here
    // or its value stays for the cases that follow.
    static const std::map<std::string, const char*> keys = {
        {"STBATMAN", ""},       {"STBINCTRL", "NONE"},   {"STBINFMT", ""},        {"STBINCHAR", ""},
        {"STCOSTTYPE", "STANDARD"}, {"STWTAVCOST", "NO"}, {"STLIFOFIFO", "FIFO"},  {"STBATINFO", "NO"},
        {"STINSPECT", "NONE"},  {"BMREJCOST", "NO"},     {"POBATCHSEL", "NO"},    {"STNLMOVTYP", ""},
        {"NL_INSTAL", "YES"},   {"BM_INSTAL", nullptr},  {"BMWOBOMODE", nullptr}, {"OPBACKORD", nullptr},
        {"STWTCOST", nullptr},  {"STSTOCOST", nullptr},  {"OPFILESDD", "op"},     {"BMFILESDD", "bm"},
        {"STNLOPIACC", nullptr}, {"STNLAPVACC", nullptr}, {"STNLBSACC", nullptr}, {"STNLWOIACC", nullptr},
        {"STNLDEKACC", nullptr}, {"STQTYDEC", "2"},      {"STSNCHAR", "@#"},      {"STLOCK", nullptr},
    };
    return keys;
}

// Sets the keys for the body and gives every key of the cases its value of
// a new company again afterwards.
void with_keys(const key_values& keys, const std::function<void()>& body) {
    // Keys are set in the order given, so when a name occurs twice the later value holds; the
    // nominal account cases build on that.
    for (const auto& [name, value] : keys) set_key(name, value);
    // A failed ASSERT in the body returns from the body only, so the keys are still restored.
    body();
    for (const auto& [name, value] : company_defaults()) set_key(name.c_str(), value);
    // Switches off projects such as DA0771 that the body may have set.
    set_projects({});
}

// Where a child's run-log lines go.
std::string& runlog_path() {
    // Kept outside the sink because the sink is a plain function that receives nothing but the
    // line.
    static std::string path;
    return path;
}
void runlog_to_file(std::string_view line) {
    // The stream is opened to append and closed again for each line, so lines already logged
    // survive when the program ends abruptly.
    std::ofstream(runlog_path(), std::ios::app) << line << "\n";
}

struct load_result {
    int status = -1;
    std::string runlog;
    std::string transcript;
};

// How a load is to end: it goes on (run in this process), or it ends the
// program (run in a child, whose status is the program's).
enum class load_end { goes_on, ends_program };

// Runs the load as a program starts it; after it the run checks what check
// says about the block.
load_result run_load(const std::function<void(const stock_settings&)>& check = nullptr,
                     const std::string& script = "", load_end end = load_end::goes_on) {
    // Set before the body starts, so a child and this process use the same file.
    runlog_path() = (company->root() / "runlog").string();
    // The sink appends, so lines of an earlier load would otherwise show up in this result.
    std::remove(runlog_path().c_str());
    load_result r;
    const auto body = [&] {
        set_runlog_sink(runlog_to_file);
        // A caller outside stock: the load then tries the stock tables only because of ST_INSTAL,
        // and the check after it can tell whether this context came back.
        setapp("op", "order_entry", 10);
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_STREQ(c_appid, "op/order_entry");
        // Runs inside the body because the block belongs to the process that loaded it; after a
        // child run the parent's block is unchanged.
        if (check) check(st_settings());
        set_runlog_sink(nullptr);
    };
    // The script holds the keys pressed, one to a line, for loads that stop at a form.
    const child_result c = end == load_end::ends_program ? in_child(body, script) : in_process(body, script);
    r.status = c.status;
    r.runlog = slurp(runlog_path());
    r.transcript = c.transcript;
    return r;
}

// The last line of a run log: the fatal end's own (the runtime may log its
// cause before it).
std::string last_line(const std::string& log) {
    std::string text = log;
    // Without this the text after the last line break would be empty: "a\nb\n" becomes "a\nb" and
    // gives "b". A log of one line is returned whole.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t cut = text.find_last_of('\n');
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

class StockSettings : public ::testing::Test {
protected:
    // The nominal accounts are checked against this code structure, a part of four and a part of
    // three characters. The key is not among the defaults, so it holds for the whole suite.
    static void SetUpTestSuite() { set_key("NLCODESTR", "4-3"); }
    // An empty key list still restores every default. This covers cases that set keys directly,
    // such as STLOCK.
    void TearDown() override { with_keys({}, [] {}); }
};

// ---------------------------------------------------------------- the block

TEST_F(StockSettings, NewCompanyLoadsWithItsDefaults) {
    const load_result r = run_load([](const stock_settings& s) {
        EXPECT_EQ(s.qty_dp, 2);
        EXPECT_EQ(s.value_dp, 2);
        EXPECT_STREQ(s.st_dir, "st");
        EXPECT_STREQ(s.op_dir, "op");
        EXPECT_STREQ(s.bm_dir, "bm");
        EXPECT_EQ(s.lifo_fifo, 'F');
        EXPECT_EQ(s.batch_info, 'N');
        EXPECT_EQ(s.inspect, 'N');
        EXPECT_EQ(s.cost_type, 'S');
        EXPECT_EQ(s.weighted_average, 'N');
        EXPECT_EQ(s.reject_cost, 'N');
        EXPECT_EQ(s.bin_control, 'N');
        EXPECT_EQ(s.bin_create, 0);
        // The field has no NUL, so the length must be given; reading it as a C string would run on
        // into the next field.
        EXPECT_EQ(std::string(s.serial_chars, 2), "@#");
        EXPECT_EQ(s.cost_update_mode, 0);
        EXPECT_EQ(s.po_batch_select_off, -1);
        // Only the sign is checked, since the period is whatever the temporary company holds.
        EXPECT_GT(s.stock_period, 0);
    });
    EXPECT_EQ(r.status, 0) << r.runlog;
}

TEST_F(StockSettings, CallerBuffersGetTheRawValues) {
    // "FULL CREATE" shows that the buffer gets one word of the key. STBINCHAR has to be set along
    // with STBINFMT, or the load would be refused.
    with_keys({{"STBINCTRL", "FULL CREATE"}, {"STBINFMT", "@@-####"}, {"STBINCHAR", "@#-*"}, {"STLIFOFIFO", "LIFO"}},
              [] {
                  const child_result c = in_process([] {
                      // The load takes every buffer to be 32 bytes, whatever the length of its
                      // key.
                      char q[32], v[32], st[32], bm[32], op[32], lf[32], bi[32], in[32], ct[32], wa[32], rc[32],
                          bc[32], bf[32], bch[32], sc[32];
                      st_settings_load(-1, q, v, st, bm, op, lf, bi, in, ct, wa, rc, bc, bf, bch, sc);
                      EXPECT_STREQ(q, "2");
                      EXPECT_STREQ(st, "st");
                      EXPECT_STREQ(lf, "LIFO");
                      EXPECT_STREQ(ct, "STANDARD");
                      EXPECT_STREQ(bc, "FULL");  // the first word only
                      EXPECT_STREQ(bf, "@@-####");
                      EXPECT_STREQ(bch, "@#-*");
                      EXPECT_STREQ(sc, "@#");
                      const stock_settings& s = st_settings();
                      EXPECT_EQ(s.lifo_fifo, 'L');
                      EXPECT_STREQ(s.bin_format, "@@-####");
                      // All four bytes are used, so there is no NUL here, while the caller's
                      // buffer above is terminated.
                      EXPECT_EQ(std::string(s.bin_chars, 4), "@#-*");
                  });
                  EXPECT_EQ(c.status, 0);
              });
}

TEST_F(StockSettings, AcceptedCombinations) {
    // The members after the keys are the expected block values. A row that changes none of them
    // expects 'N', 0, 0, -1 and 'F', as for a new company.
    struct accepted_case {
        key_values keys;
        char bin_control;
        char bin_create;
        int cost_update_mode;
        int po_batch_select_off;
        char lifo_fifo;
    };
    // The three rows with STWTAVCOST cover the cost mode: 1 when STWTCOST is "YES" too, 0 when
    // only STSTOCOST is, and 2 when STWTAVCOST is "NO" and STSTOCOST is "YES". The row with an
    // empty STLIFOFIFO shows that "NO" in OPBACKORD and BMWOBOMODE is refused only together with a
    // queue.
    const accepted_case cases[] = {
        {{{"STBINCTRL", "FULL CREATE"}}, 'F', 'C', 0, -1, 'F'},
        {{{"STBINCTRL", "NONE CREATE"}}, 'N', 0, 0, -1, 'F'},  // NONE drops the second word
        {{{"STBINCTRL", "NONE OTHER"}}, 'N', 0, 0, -1, 'F'},
        {{{"STBINCTRL", "WARNING"}}, 'W', 0, 0, -1, 'F'},
        {{{"STWTAVCOST", "YES"}, {"STWTCOST", "YES"}}, 'N', 0, 1, -1, 'F'},
        {{{"STWTAVCOST", "YES"}, {"STWTCOST", "NO"}, {"STSTOCOST", "YES"}}, 'N', 0, 0, -1, 'F'},
        {{{"STWTAVCOST", "NO"}, {"STSTOCOST", "YES"}}, 'N', 0, 2, -1, 'F'},
        {{{"POBATCHSEL", "YES"}}, 'N', 0, 0, 0, 'F'},
        {{{"STLIFOFIFO", ""}, {"OPBACKORD", "NO"}, {"BMWOBOMODE", "NO"}}, 'N', 0, 0, -1, 0},
        {{{"STINSPECT", "WARNING"}, {"STBATINFO", "YES"}, {"STLIFOFIFO", "LIFO"}}, 'N', 0, 0, -1, 'L'},
        {{{"STBATMAN", "B"}, {"STBINFMT", ""}, {"STBINCHAR", ""}}, 'N', 0, 0, -1, 'F'},
        {{{"NL_INSTAL", "NO"}, {"STNLMOVTYP", "5"}}, 'N', 0, 0, -1, 'F'},  // no accounts without the ledger
    };
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.keys.front().first + std::string("=") + c.keys.front().second);
        with_keys(c.keys, [&] {
            const load_result r = run_load([&](const stock_settings& s) {
                EXPECT_EQ(s.bin_control, c.bin_control);
                EXPECT_EQ(s.bin_create, c.bin_create);
                EXPECT_EQ(s.cost_update_mode, c.cost_update_mode);
                EXPECT_EQ(s.po_batch_select_off, c.po_batch_select_off);
                EXPECT_EQ(s.lifo_fifo, c.lifo_fifo);
            });
            EXPECT_EQ(r.status, 0) << r.runlog;
        });
    }
}

// The block holds the keys of the company it was loaded from: a company
// opened (another, or the same again) starts without them, and the stock
// table path follows that company's STFILESDD until it is loaded.
TEST_F(StockSettings, TheBlockIsOfTheCompanyOpen) {
    open_second_company("t2");
    // Gives the second company a stock directory of its own, so the path shows which company's key
    // was read.
    set_key("STFILESDD", "st2");
    // The order matters: the first company is open again when the case ends, as the cases after it
    // expect. The loop variable hides the test environment of the same name.
    for (const char* company : {"t2", "t1"}) {
        SCOPED_TRACE(company);
        stock_settings& s = st_settings();
        // Planted by hand instead of loaded, so the zeros found below can come only from opening
        // the company.
        std::snprintf(s.st_dir, sizeof s.st_dir, "kept");
        s.qty_dp = 4;
        s.lifo_fifo = 'L';
        s.run_mode = 2;
        ASSERT_EQ(db_company_open(company), 0) << dbi_errmsg();
        EXPECT_STREQ(st_settings().st_dir, "");
        EXPECT_EQ(st_settings().qty_dp, 0);
        EXPECT_EQ(st_settings().lifo_fifo, 0);
        EXPECT_EQ(st_settings().run_mode, 0);
        // With an empty directory in the block the path is built from STFILESDD of the open
        // company, "st2" for t2 and "st" for t1.
        EXPECT_EQ(st_table_path("stock.m"), std::string(company) == "t2" ? "st2/stock.m" : "st/stock.m");
    }
}

TEST_F(StockSettings, SecondLoadResetsTheWorkFields) {
    const child_result c = in_process([] {
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The reference is used again after the second load, so the case also depends on the block
        // being assigned in place.
        stock_settings& s = st_settings();
        s.run_mode = 2;
        s.alloc_value = 4;
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(s.run_mode, 0);
        EXPECT_EQ(s.alloc_value, 0);
        EXPECT_EQ(s.qty_dp, 2);  // the settings stay
    });
    EXPECT_EQ(c.status, 0);
}

// The movement's project fields are blanked together; its values stay.
TEST(StockMovement, ProjectClearBlanksTheProjectFieldsOnly) {
    stock_movement m;
    // The value and the order number are the controls that must survive; the other three fields
    // stand for the project, the expense codes and the references.
    m.value = 12.5;
    std::strcpy(m.po_number, "PO1");
    std::strcpy(m.project, "PRJ");
    std::strcpy(m.exp_labour, "EXP");
    std::strcpy(m.ref_outwork, "REF");
    prcost_work_clear(m);
    EXPECT_STREQ(m.project, "");
    EXPECT_STREQ(m.exp_labour, "");
    EXPECT_STREQ(m.ref_outwork, "");
    EXPECT_EQ(m.value, 12.5);
    EXPECT_STREQ(m.po_number, "PO1");
}

// ---------------------------------------------------------------- refusals

TEST_F(StockSettings, InvalidSettingsEndTheProgram) {
    struct refusal_case {
        key_values keys;
        std::string message;
    };
    const auto bad = [](const char* key, const char* value) { return fmsg("bad_system_key", key, value); };
    const auto combo = [](const char* a, const char* b) { return fmsg("bad_key_combo", a, b); };
    // The expected texts are built here, in the context the load uses for its own messages. They
    // are finished strings, so the context can be reset before the loads run.
    msg_set_application("st", "lifo_fifo");
    // Each row starts from the defaults, which can bring in a second broken rule. In the first,
    // STBATINFO is "NO" as well, yet the queue pair is named because it is tested first. The "Aa"
    // row supplies a valid account for 'A', so the refusal must come from the 'a'. The BMFILESDD
    // row has to switch BM_INSTAL on, while the OPFILESDD row relies on OP_INSTAL already being
    // "YES".
    const refusal_case cases[] = {
        {{{"STLIFOFIFO", ""}, {"STINSPECT", "WARNING"}}, combo("STLIFOFIFO", "STINSPECT")},
        {{{"STBATINFO", "NO"}, {"STINSPECT", "FORBIDDEN"}}, combo("STINSPECT", "STBATINFO")},
        {{{"STLIFOFIFO", ""}, {"STBATINFO", "YES"}}, combo("STLIFOFIFO", "STBATINFO")},
        {{{"BMWOBOMODE", "NONE"}}, combo("STLIFOFIFO", "BMWOBOMODE")},
        {{{"OPBACKORD", "NO"}}, combo("STLIFOFIFO", "OPBACKORD")},
        {{{"STBINCTRL", "FULL OTHER"}}, bad("STBINCTRL", "FULL OTHER")},
        {{{"STBINCTRL", "SOME"}}, bad("STBINCTRL", "SOME")},
        {{{"STBINCTRL", ""}}, bad("STBINCTRL", "")},
        {{{"STBINFMT", "@@##"}, {"STBINCHAR", ""}}, bad("STBINCHAR", "")},
        {{{"STBATMAN", "X"}}, bad("STBATMAN", "X")},
        {{{"STCOSTTYPE", "AVERAGE"}}, bad("STCOSTTYPE", "AVERAGE")},
        {{{"STWTAVCOST", "Y"}}, bad("STWTAVCOST", "Y")},
        {{{"STLIFOFIFO", "LILO"}}, bad("STLIFOFIFO", "LILO")},
        {{{"STBATINFO", ""}}, bad("STBATINFO", "")},
        {{{"STINSPECT", "SOMETIMES"}}, bad("STINSPECT", "SOMETIMES")},
        {{{"BMREJCOST", "MAYBE"}}, bad("BMREJCOST", "MAYBE")},
        {{{"STNLMOVTYP", "5"}}, bad("STNLMOVTYP", "5")},
        {{{"STNLMOVTYP", "Aa"}, {"STNLOPIACC", "1000200"}}, bad("STNLMOVTYP", "Aa")},
        {{{"STNLMOVTYP", "A"}, {"STNLOPIACC", "1000"}}, bad("STNLOPIACC", "1000")},  // an earlier boundary
        {{{"STNLMOVTYP", "A"}, {"STNLOPIACC", "1000-20"}}, bad("STNLOPIACC", "1000-20")},
        {{{"STNLMOVTYP", "A"}, {"STNLOPIACC", "1000/200"}}, bad("STNLOPIACC", "1000/200")},
        {{{"BM_INSTAL", "YES"}, {"BMFILESDD", "../nocompany"}}, fmsg("no_memo_file", "bmmem.m")},
        {{{"OPFILESDD", "../nocompany"}}, fmsg("no_memo_file", "opmem.m")},
    };
    msg_set_application("", "");
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.message);
        with_keys(c.keys, [&] {
            // A load that returns reaches this check and is reported, besides failing the
            // comparison of the status below.
            const load_result r = run_load([](const stock_settings&) { ADD_FAILURE() << "the load went on"; }, "",
                                           load_end::ends_program);
            EXPECT_EQ(r.status, 1);
            // Only the last line is compared, since the runtime may log the cause of a failed open
            // before it.
            EXPECT_EQ(last_line(r.runlog), c.message);
        });
    }
}

TEST_F(StockSettings, ProjectDA0771RefusesBinControlNone) {
    with_keys({{"STBINCTRL", "NONE"}}, [] {
        // Set inside the body, because with_keys clears the projects after it.
        set_projects({"DA0771"});
        const load_result r = run_load(nullptr, "", load_end::ends_program);
        EXPECT_EQ(r.status, 1);
        // The key and the value are searched for separately, so the wording of the message is left
        // open.
        EXPECT_NE(r.runlog.find("STBINCTRL"), std::string::npos) << r.runlog;
        EXPECT_NE(r.runlog.find("NONE"), std::string::npos) << r.runlog;
    });
    // The project refuses only "NONE"; "WARNING" loads as usual.
    with_keys({{"STBINCTRL", "WARNING"}}, [] {
        set_projects({"DA0771"});
        EXPECT_EQ(run_load().status, 0);
    });
}

TEST_F(StockSettings, FatalEndAbortsTheOpenTransaction) {
    // Emptied first, so that a row found at the end can only be the one written by the child.
    clear_table("st/stmem.m");
    with_keys({{"STCOSTTYPE", "AVERAGE"}}, [] {
        const child_result c = in_child([] {
            const int h = dbi_open("st/stmem.m", 1, 0, 1);
            ASSERT_GE(h, 0);
            dbi_beginx();
            char row[204] = "LAYER";
            ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
            // The invalid STCOSTTYPE ends the program here, with the transaction still open and
            // the row written but not committed.
            st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        EXPECT_EQ(c.status, 1);
    });
    // Read from this process after the child has gone, so it sees only what reached the database
    // for good.
    const int h = dbi_open("st/stmem.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char key[64] = "";
    EXPECT_LT(dbi_read(h, 4, key, 1, 0, nullptr, 0), 0) << "the row of the aborted transaction stayed";
    dbi_close(h, 0);
}

// Which nominal accounts the load checks: each invalid one in turn names
// its key; the ones that are not checked may be anything.
TEST_F(StockSettings, NominalAccountsOfTheMovementTypes) {
    // "1000200" and "1000-201" both fit the 4-3 structure, with and without the separator.
    // STNLDEKACC may be junk because neither 'B' nor 'R' is among the types.
    const key_values valid = {{"STNLMOVTYP", "AZ T"},    {"STNLOPIACC", "1000200"}, {"STNLAPVACC", "1000-201"},
                              {"STNLBSACC", "2000300"},  {"STNLWOIACC", "3000400"}, {"STNLDEKACC", "junk"}};
    with_keys(valid, [] { EXPECT_EQ(run_load().status, 0); });
    msg_set_application("st", "lifo_fifo");
    for (const char* key : {"STNLOPIACC", "STNLAPVACC", "STNLBSACC", "STNLWOIACC"}) {
        SCOPED_TRACE(key);
        key_values keys = valid;
        // Added after the valid value of the same key, so "12", too short for the structure, is
        // the one that holds.
        keys.push_back({key, "12"});
        const std::string expected = fmsg("bad_system_key", key, "12") + "\n";
        with_keys(keys, [&] {
            const load_result r = run_load(nullptr, "", load_end::ends_program);
            EXPECT_EQ(r.status, 1);
            // The whole log is compared, so the refusal must be its only line, not just the last.
            EXPECT_EQ(r.runlog, expected);
        });
    }
    msg_set_application("", "");
    // Without a type from T to Y the account of Q is not checked.
    with_keys({{"STNLMOVTYP", "A"}, {"STNLOPIACC", "1000200"}, {"STNLBSACC", "2000300"}, {"STNLWOIACC", "12"}},
              [] { EXPECT_EQ(run_load().status, 0); });
}

// The mapping reads no keys, so this case needs neither the fixture nor the company.
TEST(StockSettingsKeys, MovementTypeLetters) {
    const std::pair<char, const char*> cases[] = {
        {'A', "STNLOPIACC"}, {'B', "STNLDEKACC"}, {'R', "STNLDEKACC"}, {'G', "STNLFINACC"}, {'P', "STNLFINACC"},
        {'F', "STNLWOIACC"}, {'1', "STNLWOIACC"}, {'2', "STNLWOIACC"}, {'Q', "STNLWOIACC"}, {'Y', "STNLNAVACC"},
        {'3', "SCNLADJACC"}, {'4', "SCNLOFFACC"}, {' ', " "},          {'Z', " "},
    };
    for (const auto& [letter, key] : cases) EXPECT_STREQ(st_nl_account_key(letter), key) << letter;
    // Unknown letters must give null and not " ", which would let them pass as types without an
    // account.
    for (char letter : {'5', 'a', '0', '*'}) EXPECT_EQ(st_nl_account_key(letter), nullptr) << letter;
}

// ---------------------------------------------------------------- the stock lock

std::string lock_description() {
    // Goes to the table directly, so the result does not depend on the stock code under test. If
    // the row cannot be read, the zeroed record gives an empty text.
    const int h = dbi_open("sysdir.m", 0, 0, 0);
    sysdir_rec row{};
    char key[16] = "STLOCK";
    dbi_read(h, DBI_EQUAL, key, 1, 0, &row, sizeof row);
    dbi_close(h, 0);
    return std::string(rtrim(field_text(row.descr, 50)));
}

void set_stock_lock(const std::string& description) {
    // Creates the row with the date that the form is to show. The description needs a second step,
    // as set_key takes only a value.
    set_key("STLOCK", "01/02/24");
    const int h = dbi_open("sysdir.m", 1, 0, 1);
    sysdir_rec row{};
    char key[16] = "STLOCK";
    ASSERT_GE(dbi_read(h, DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    field_set(row.descr, 51, description);
    ASSERT_GE(dbi_rewrt(h, &row, sizeof row, 0), 0);
    dbi_close(h, 0);
}

// Gives the whole message, while the stock code cuts it to 50 characters, so comparing the two
// needs messages that fit in 50 and have no trailing blanks.
std::string lock_text(const char* key) {
    msg_set_application("st", "lifo_fifo");
    const std::string text = fmsg(key);
    msg_set_application("", "");
    return text;
}

TEST_F(StockSettings, StockLockOffersToEndGoOnOrClear) {
    const std::string locked = lock_text("stock_imbalance");
    const std::string ignored = lock_text("stock_lock_ignore");
    struct lock_case {
        const char* key;
        int status;
        bool went_on;
        std::string after;
    };
    // F1 ends the program with status 0, the same as a load that goes on, so the status cannot
    // tell them apart and went_on is checked as well.
    const lock_case cases[] = {
        {"F8", 0, true, ignored},
        {"F4", 0, true, locked},
        {"F1", 0, false, locked},
    };
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.key);
        // Set again for each key, because F8 changes the description.
        set_stock_lock(locked);
        // The marker is a file because the F1 load runs in a child, whose variables are lost to
        // this process.
        const load_result r = run_load(
            [&](const stock_settings&) { std::ofstream((company->root() / "went_on").string()) << "yes"; },
            std::string(c.key) + "\n", c.went_on ? load_end::goes_on : load_end::ends_program);
        EXPECT_EQ(r.status, c.status) << r.transcript;
        const bool marker = std::filesystem::exists(company->root() / "went_on");
        // Removed at once, or the next case would find it and seem to have gone on.
        std::filesystem::remove(company->root() / "went_on");
        EXPECT_EQ(marker, c.went_on);
        EXPECT_NE(r.transcript.find("FORM stock_locked"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("date = \"01/02/24\""), std::string::npos) << r.transcript;
        EXPECT_EQ(lock_description(), c.after);
    }
}

TEST_F(StockSettings, OtherStockLockDescriptionsAreNoLock) {
    // The row exists and has a date, but its text is not that of a lock, so the form must not
    // appear.
    set_stock_lock(lock_text("stock_lock_ignore"));
    const load_result r = run_load();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.transcript.find("stock_locked"), std::string::npos) << r.transcript;
}

TEST_F(StockSettings, ClearingWaitsForAHeldLockRow) {
    set_stock_lock(lock_text("stock_imbalance"));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Closed before the fork so that the two processes do not share one database connection; each
    // opens the company again for itself.
    dbi_shutdown();
    const pid_t holder = fork();
    if (holder == 0) {
        close(ready[0]);
        db_company_open("t1");
        char key[16] = "STLOCK";
        const int h = dbi_open("sysdir.m", 1, 0, 1);
        // Reports 'y' only once the row is locked. The parent waits for this byte, so the load
        // cannot reach the row before the holder has it.
        const char c = (h >= 0 && dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        // Keeps the lock long enough for the load to run into it.
        sleep(2);
        dbi_unlock(h, 0);
        dbi_close(h, 0);
        dbi_shutdown();
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // program.
        _exit(0);
    }
    // With its own write end closed, the parent's read returns 0 if the holder dies early, instead
    // of blocking for good.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    ASSERT_EQ(c, 'y');
    db_company_open("t1");
    const auto start = std::chrono::steady_clock::now();
    const char* sleep_was = std::getenv("SLEEP");
    std::string kept = sleep_was ? sleep_was : "";
    unsetenv("SLEEP");  // the child waits a second between tries
    // F8 is the choice that needs the row locked, and so the one that has to wait.
    const load_result r = run_load(nullptr, "F8\n");
    if (sleep_was) setenv("SLEEP", kept.c_str(), 1);
    // The limit of 1.5 lies below the holder's 2 seconds because the clock starts after the byte
    // has arrived, when part of that time may be gone.
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    // Collects the holder, so that no child process is left for later cases.
    waitpid(holder, &status, 0);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_GE(waited, 1.5);
    EXPECT_EQ(lock_description(), lock_text("stock_lock_ignore"));
}

}  // namespace
