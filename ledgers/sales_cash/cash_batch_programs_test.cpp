// The programs that post stored sales cash and refund batches, run as a
// clerk runs them: the real vestrad bundle started by name on a temporary
// company under the script driver, the ledger rows read back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "platform/base/build_paths.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/test_programs.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/tables/sales_cash_io.h"
#include "tables/cash.h"
#include "tables/sales_ledger.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

int runs = 0;

// Runs "vestrad <program>" under the script.
run_result run(const char* program, const std::string& script) {
    const fs::path dir = company->root();
    const std::string tag = std::to_string(++runs);
    const fs::path script_path = dir / ("scb-script-" + tag);
    const fs::path transcript = dir / ("scb-transcript-" + tag);
    const fs::path err = dir / ("scb-stderr-" + tag);
    std::ofstream(script_path) << script;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("VESTRA_SCRIPT=", 0) != 0 && v.rfind("VESTRA_TRANSCRIPT=", 0) != 0 &&
            v.rfind("VESTRA_USER=", 0) != 0)
            env.push_back(v);
    }
    if (!std::getenv("VESTRA_HOME")) env.push_back(std::string("VESTRA_HOME=") + build_source_dir());
    env.push_back("VESTRA_USER=clerk");
    env.push_back("SLEEP=0");
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    run_result r;
    dbi_shutdown();
    r.status = run_program({VESTRAD_BIN, program}, env, err);
    db_company_open("t1");
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

void open_item(const char* reference, double amount) {
    slitem_row r{};
    field_pad(r.account, sizeof r.account, "C0000001");
    field_pad(r.reference, sizeof r.reference, reference);
    field_set(r.item_type, amount < 0 ? "CRN" : "INV");
    r.base_amount = r.currency_amount = r.outstanding = r.outstanding_currency = amount;
    field_set(r.status, "O");
    field_set(r.control_account, "1100");
    put_row("sl/slitem.m", r);
}

// One cash record (first sub-record) of batch allocated whole to item.
void cash(const char* batch, const char* reference, double amount, const char* item, bool refund) {
    const int h = FileOpen(refund ? SLREFD_FILE : SLCASH_FILE, 1);
    ASSERT_GE(h, 0);
    std::vector<char> row(SLCASH_NATIVE_LENGTH);
    std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", batch, "C0000001", reference);
    std::snprintf(row.data() + 30, 9, "%s", "14/05/26");
    std::snprintf(row.data() + 40, 4, "%s", "01");
    field_put_double(row.data() + 106, amount);
    field_put_double(row.data() + 154, 1.0);
    std::snprintf(row.data() + 174, 11, "%s", item);
    field_put_double(row.data() + 542, amount);
    std::snprintf(row.data() + 844, 2, "%s", "N");
    std::snprintf(row.data() + 1471, 9, "%s", "14/05/26");
    std::snprintf(row.data() + 1480, 3, "%s", "05");
    std::snprintf(row.data() + 1483, 5, "%s", "2026");
    slcash_write(h, row.data(), nullptr, refund ? 1 : 0);
    ASSERT_GE(errcode, 0) << reference;
    FileCloseAll();
}

struct item_view {
    bool found = false;
    std::string type, status;
    double base = 0, outstanding = 0;
};

item_view item(const char* reference) {
    item_view v;
    const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
    slitem_row r{};
    if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0) {
        v.found = true;
        v.type = std::string(rtrim(field_text(r.item_type)));
        v.status = std::string(rtrim(field_text(r.status)));
        v.base = r.base_amount;
        v.outstanding = r.outstanding;
    }
    return v;
}

// The posted flags of the records of a batch.
std::string flags(const char* batch, bool refund) {
    const int h = FileOpen(refund ? SLREFD_FILE : SLCASH_FILE, 0);
    std::string out;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    std::vector<char> row(SLCASH_NATIVE_LENGTH);
    dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        slcash_read_next(h, key, 0, row.data(), nullptr, 0);
        if (errcode < 0 || std::strncmp(row.data(), batch, 6) != 0) break;
        out += row[844];
    }
    FileCloseAll();
    return out;
}

class CashBatchPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"sl/slcash.m", "sl/slrefd.m", "sl/slitem.m", "sl/slinvx.m", "sl/slcust.m"})
            clear_table(t);
        // The sales ledger alone: no nominal or cash-book posting.
        const std::pair<const char*, const char*> keys[] = {
            {"LOCALDEC", "2"},     {"BASECURR", "GBP"},    {"SLPERIOD", "5"},     {"SLYEAR", "2026"},
            {"SLCURRTYPE", "01"},  {"SLCONTPOST", "BATCH"}, {"SLCSHPOST", "NO"},  {"SLREFPOST", "NO"},
            {"SLNLPOST", "NO"},    {"NL_INSTAL", "NO"},    {"CB_INSTAL", "NO"},   {"SLCBPOST", "NO"},
            {"VL_INSTAL", "NO"},   {"CM_INSTAL", "NO"},    {"OPCLAWVAT", "NO"},   {"CECHEQNUM", "6"},
            {"CHEQLANG", "NO"},    {"SLSEPCHEQ", "NO"},    {"SLMULTCOMP", "NO"},  {"SLCONTMETH", "0"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        slcust_row c{};
        field_set(c.customer, "C0000001");
        field_set(c.name, "Customer One");
        put_row("sl/slcust.m", c);
    }
};

// The keys of the posting run once a batch is named: F9 posts, and the
// pop-ups of its progress and its end are answered.
const char* kPost = "F9\nENTER\nENTER\nENTER\n";

TEST_F(CashBatchPrograms, ACashBatchNamedOnTheScreenIsPosted) {
    open_item("INV1", 100.00);
    cash("SC0001", "CSH1", 100.00, "INV1", false);
    const run_result r = run("cash_entry", std::string("=SC0001\nENTER\n") + kPost + "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("READ main.batch"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Post sales cash batches"), std::string::npos) << r.transcript;
    const item_view c = item("CSH1");
    ASSERT_TRUE(c.found) << r.transcript;
    EXPECT_EQ(c.type, "CSH");
    EXPECT_DOUBLE_EQ(c.base, -100.00);
    EXPECT_EQ(item("INV1").status, "C");
    EXPECT_EQ(flags("SC0001", false), "Y");
    EXPECT_EQ(key_value("SLCSHPOST"), "YES");
    // Back on the batch screen, the batch posted last is named.
    EXPECT_NE(r.transcript.find("Batch SC0001 is posted"), std::string::npos) << r.transcript;
}

TEST_F(CashBatchPrograms, ARefundBatchGoesToTheRefundRun) {
    open_item("CRN1", -40.00);
    cash("SR0001", "REF1", 40.00, "CRN1", true);
    // A cash batch of the same name is not the refund program's.
    open_item("INV2", 10.00);
    cash("SR0001", "CSH2", 10.00, "INV2", false);
    const run_result r = run("refund_entry", std::string("=SR0001\nENTER\nF9\n=N\nENTER\nENTER\nENTER\nENTER\n") + "F1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(item("REF1").type, "REF") << r.transcript;
    EXPECT_EQ(item("CRN1").status, "C");
    EXPECT_EQ(flags("SR0001", true), "Y");
    EXPECT_EQ(flags("SR0001", false), "N");
    EXPECT_FALSE(item("CSH2").found);
    EXPECT_EQ(key_value("SLREFPOST"), "YES");
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

// A batch that has no records, or one left on the posting form with F1,
// posts nothing; the clerk stays on the batch screen and F1 leaves.
TEST_F(CashBatchPrograms, NothingIsPostedForAnEmptyOrAbandonedBatch) {
    open_item("INV3", 30.00);
    cash("SC0003", "CSH3", 30.00, "INV3", false);
    const run_result r = run("cash_entry", "=NOSUCH\nENTER\nENTER\n=SC0003\nENTER\nF1\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("batch_empty"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Batch SC0003 is not posted"), std::string::npos) << r.transcript;
    EXPECT_FALSE(item("CSH3").found);
    EXPECT_EQ(flags("SC0003", false), "N");
    EXPECT_EQ(key_value("SLCSHPOST"), "NO");
}

// A batch with nothing to post is not told as one left unposted: the
// batch screen says what the run said (no records, or nothing left once
// it was posted).
TEST_F(CashBatchPrograms, ABatchWithNothingToPostIsNotToldUnposted) {
    open_item("INV4", 40.00);
    cash("SC0004", "CSH4", 40.00, "INV4", false);
    const run_result r = run("cash_entry", std::string("=NOSUCH\nENTER\nENTER\n=SC0004\nENTER\n") + kPost + "=SC0004\nENTER\nENTER\nF1\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("last_batch = \"Batch NOSUCH has no records\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("last_batch = \"Batch SC0004 is posted\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("last_batch = \"Batch SC0004 has been posted: nothing in it is left to post\""),
              std::string::npos)
        << r.transcript;
    EXPECT_EQ(r.transcript.find("is not posted"), std::string::npos) << r.transcript;
    EXPECT_EQ(flags("SC0004", false), "Y");
}

}  // namespace
