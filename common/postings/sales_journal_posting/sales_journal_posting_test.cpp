/*
 * Drives whole posting runs against a temporary company and judges each by what it leaves behind:
 * item balances, posted flags, cross references, system keys, the run log and the nominal work
 * files. The fixture clears the ledger tables and sets keys and accounts that serve either mode. A
 * case then stores open items and journals, posts them with scripted keys and reads the tables
 * back through fresh handles. Settings held in the environment and in the company's project list
 * outlive a case, so set-up and tear-down put them back. Cases on locks, kills and concurrent runs
 * use further processes, which need database sessions of their own.
 */
#include "common/postings/sales_journal_posting/sales_journal_posting.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/postings/letters/letter_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen_state.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "records/tables/sales_cash_io.h"
#include "records/testing/backend_company.h"
#include "records/testing/read_back.h"
#include "tables/cash.h"
#include "tables/currencies.h"
#include "tables/ledger_services.h"
#include "tables/ledger_xrefs.h"
#include "tables/letters.h"
#include "tables/nominal.h"
#include "tables/sales_journal.h"
#include "tables/sales_ledger.h"
#include "tables/vat.h"
#include "tables/vat_register.h"
#include "tables/vat_registers.h"

namespace {

using namespace common_test;

// Set up before the first test runs; its root directory is where the cases look for work files and
// put the scripts of the processes they fork.
TempCompanyEnvironment* const company_env = temp_company();

// The keys of a posting with nominal postings: F9, the two progress
// pop-ups and the closing one.
constexpr const char* kPostKeys = "F9\nENTER\nENTER\nENTER\n";

// Trailing blanks are cut, so a column padded to its width compares equal to a plain literal such
// as "JRN".
std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

struct allocation_spec {
    const char* item;
    double amount;
};

// The text members are bare pointers, so the strings behind them must outlive the call of
// put_journals. A journal of base -50.00 that allocates 20.00 and leaves -30.00 open shows how the
// signs go: what it takes off an invoice is positive in the allocation and negative in the
// journal's own amounts.
struct journal_spec {
    const char* batch;
    const char* reference;
    const char* suffix = "/001";
    double base = 0;
    double open = 0;
    std::vector<allocation_spec> allocations = {};
    const char* account = "C0000001";
    const char* period = "05";
    const char* year = "2026";
};

// The sum of the base amounts (columns 55 to 74) of the posting lines of
// a work file that begin with code and reference.
double posted_sum(const std::string& file, const std::string& start) {
    // A line counts only when it ends in a newline and is longer than 74 characters, so the header
    // or a short rate line adds nothing by accident. Columns 55 to 74 are the 20 characters from
    // index 54. Given the account alone as the start, it adds up all the lines of that account,
    // whatever their reference.
    double sum = 0;
    size_t from = 0;
    for (size_t end; (end = file.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = file.substr(from, end - from);
        if (line.rfind(start, 0) == 0 && line.size() > 74) sum += std::atof(line.substr(54, 20).c_str());
    }
    return sum;
}

// When no row is found the defaults stay: blank texts and zero amounts. A case that expects zero
// outstanding must therefore look at the status or at found as well.
struct item_view {
    bool found = false;
    std::string type, status;
    double base = 0, outstanding = 0;
};

// Run log, keys, tables and work files all belong to the one temporary company, so a case may rely
// only on what this set-up or the case itself has put there.
class SalesJournalPosting : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        // A skip or a fatal failure in the base set-up returns from that function alone. Without
        // this test the lines below would go on to write to a company that may not be open.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nlcost.m", "nl/nlcode.m", "nl/nltran.m", "nl/nltrane.m",
                              "nl/nljrn.m", "ce/cencur.m", "ce/cencure.m", "sl/sljrn.m", "sl/slitem.m", "sl/slinvx.m", "sl/slcust.m",
                              "ce/cecont.m", "sl/slxref.m", "sl/slxrefr.m"})
            clear_table(t);
        // SLJRNPOST starts as "NO", so that finding "YES" later proves that a run got to its end.
        // SLNLCONTRL and SLNLJRNACC name the same two accounts as the contra row below, and a case
        // can switch mode without changing the accounts it expects.
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},   {"NLCCSTR", nullptr},    {"NLACSTR", nullptr},     {"NLPERIOD", "05"},
            {"NLYEAR", "26"},       {"NLBASECURR", "GBP"},   {"BASECURR", "GBP"},      {"NLCURRTYPE", "01"},
            {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"}, {"LOCALDEC", "2"},     {"NLSEQUENCE", "0000000100"},
            {"NLSEQGROUP", "0000000500"}, {"NLPDETBAL", "YES"}, {"NLYDETBAL", "YES"},  {"NLADETBAL", "YES"},
            {"NLADJPRINT", "YES"},  {"NLADJOPEN", "YES"},    {"NLMULTI", nullptr},     {"NLREPTBAL", nullptr},
            {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},    {"CONNLDISCR", nullptr},  {"NLLASTJRN", "000000012 "},
            {"NL_INSTAL", "YES"},   {"SLNLPOST", "YES"},     {"SLPERIOD", "5"},        {"SLYEAR", "2026"},
            {"SLCURRTYPE", "01"},   {"SLCONTPOST", "DETAIL"}, {"SLJRNPOST", "NO"},     {"SLMULTCOMP", "NO"},
            {"SLNLCONTRL", "1100-100"}, {"SLNLJRNACC", "1200-100"}, {"NLGROUPNO", "0000000100"},
            {"CM_INSTAL", "NO"},    {"SLCONTMETH", "0"},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        // Each account stands both as its four-character head and as the full code, in the 4-3
        // structure of NLCODESTR. 5555-555 is left out on purpose: cases use it as an account that
        // is not in the ledger.
        for (const char* c : {"1100", "1100-100", "1200", "1200-100", "9999", "9999-999"}) master(c);
        currency("GBP");
        currency_type("01");
        customer("C0000001");
        contra("1100-100", "1200-100");
        // Files kept by an earlier case would otherwise be counted among those of this one.
        remove_work_files();
        // Both variables steer the run. Cleared here, they make contra mode, with no work files
        // kept, the starting point whatever the surrounding environment holds.
        unsetenv("DEBUG");
        unsetenv("INTPHASE");
    }
    // The environment belongs to the process and not to the case, so a case that fails half way
    // would otherwise hand its mode to the next. The project list is emptied before the base
    // tear-down, and only when a case had filled it.
    void TearDown() override {
        unsetenv("DEBUG");
        unsetenv("INTPHASE");
        if (projects_changed_) installed({});
        BackendCompanyTest::TearDown();
    }

    // The installed projects of the company, seen at once by this process
    // and the children it starts.
    void installed(std::initializer_list<const char*> codes) {
        // Counts the writes of the project list over the life of the process. The first is dated
        // 10 seconds ahead, the second 20, and so on, so that two lists written in quick
        // succession do not share a modification time.
        static int changes = 0;
        projects_changed_ = codes.size() > 0;
        const std::filesystem::path file = db_company_dir(company()) + "projects";
        {
            // The stream has a block of its own so that it is flushed and closed before the file
            // is dated; a later flush would set the time back to the present.
            std::ofstream out(file);
            for (const char* c : codes) out << c << "\n";
        }
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(10 * ++changes));
        // Comes after the file is written and dated, so that whatever is read from now on comes
        // from the new list and not from one remembered earlier.
        projects_forget();
        using_forget_kept();
    }

    static void master(const char* code) {
        nlmast_row r{};
        field_set(r.nominal_code, code);
        field_set(r.description, std::string("Code ") + code);
        r.direct_posting = 'Y';
        r.status = ' ';
        put_row("nl/nlmast.m", r);
    }
    // The first 11 bytes of the row are the key and its terminator. They are blanked first so that
    // the key parts not given are blanks and not NULs; the code is copied without a NUL of its
    // own, and the terminator is then put back at the end.
    static void currency(const char* code) {
        cencur_row c{};
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_b, code, 3);
        c.terminator = '\0';
        field_set(c.description, code);
        field_set(c.operator_, "*");
        c.decimals = 2;
        put_row("ce/cencur.m", c);
    }
    // Goes into the same table as the currencies. The two kinds of row differ by the part of the
    // key that is filled: here the currency part stays blank.
    static void currency_type(const char* type) {
        cencur_row c{};
        std::memset(&c, ' ', 11);
        std::memcpy(c.currency_type, type, 2);
        c.terminator = '\0';
        field_set(c.type_description, "Daily");
        put_row("ce/cencur.m", c);
    }
    static void customer(const char* code) {
        slcust_row c{};
        field_set(c.customer, code);
        field_set(c.name, std::string("Customer ") + code);
        put_row("sl/slcust.m", c);
    }
    // The key is "R" padded with blanks to ten characters. A case calls this again with the same
    // key to give the run another journal account.
    static void contra(const char* control, const char* journal) {
        cecont_row c{};
        std::snprintf(c.contra_key, sizeof c.contra_key, "%-10.10s", "R");
        field_set(c.control_account, control);
        field_set(c.journal_account, journal);
        put_row("ce/cecont.m", c);
    }

    // An open item of the customer, with its row in the open invoice index.
    static void open_item(const char* reference, double open, const char* type = "INV",
                          const char* account = "C0000001") {
        // Base and currency amounts are alike and the currency stays blank, so no rate enters into
        // the sums. The item and its index row are written as a pair because closing an item is
        // expected to change the first and erase the second.
        slitem_row r{};
        field_pad(r.account, sizeof r.account, account);
        field_pad(r.reference, sizeof r.reference, reference);
        field_set(r.item_type, type);
        r.base_amount = open;
        r.currency_amount = open;
        r.outstanding = open;
        r.outstanding_currency = open;
        field_set(r.status, "O");
        field_set(r.control_account, "1100-100");
        put_row("sl/slitem.m", r);
        slinvx_row x{};
        field_pad(x.account, sizeof x.account, account);
        // The reference goes in with its trailing blanks, as indexed() builds the key it looks
        // for.
        field_set(x.reference, pad10(reference));
        put_row("sl/slinvx.m", x);
    }

    // Cuts as well as pads: a reference longer than ten characters loses its end.
    static std::string pad10(const char* reference) {
        std::string s(reference);
        s.resize(10, ' ');
        return s;
    }

    // A failed assertion here returns from this function only, so the calling case carries on and
    // fails on what it then finds.
    static void put_journals(const std::vector<journal_spec>& journals) {
        const int h = FileOpen(SLJRN_FILE, 1);
        ASSERT_GE(h, 0);
        for (const journal_spec& j : journals) {
            // A new zeroed row for each journal, so that unused item references are blank and no
            // allocation is left over from the journal before.
            std::vector<char> row(SLCASH_NATIVE_LENGTH);
            // The key is 6 + 8 + 10 + 4 = 28 characters, and its NUL falls at byte 28, before the
            // date at byte 30. The blanks between the parts are needed, since rows are found and
            // ordered by the full widths.
            std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s%s", j.batch, j.account, j.reference, j.suffix);
            std::snprintf(row.data() + SLJRN_DATE, 9, "%s", "14/05/26");
            field_put_double(row.data() + SLJRN_BASE_AMOUNT, j.base);
            field_put_double(row.data() + SLJRN_CURRENCY_AMOUNT, j.base);
            field_put_double(row.data() + SLJRN_OPEN_AMOUNT, j.open);
            int p = 0;
            for (const allocation_spec& a : j.allocations) {
                // Raised before use because the offsets count items from 1: the first reference is
                // at 162 + 12 = 174 and its amount at 534 + 8 = 542, the second at 186 and 550.
                ++p;
                std::snprintf(row.data() + sljrn_item_at(p), 11, "%s", a.item);
                field_put_double(row.data() + sljrn_allocation_at(p), a.amount);
            }
            // Two bytes, the flag and its NUL; the first analysis field begins right after them at
            // 846.
            std::snprintf(row.data() + SLJRN_POSTED, 2, "N");
            std::snprintf(row.data() + SLJRN_POSTING_DATE, 9, "%s", "14/05/26");
            std::snprintf(row.data() + SLJRN_PERIOD, 3, "%s", j.period);
            std::snprintf(row.data() + SLJRN_YEAR, 5, "%s", j.year);
            slcash_write(h, row.data(), nullptr, 0);
            // Looked at after each write, so that the message names the journal line that was
            // refused.
            ASSERT_GE(errcode, 0) << j.reference << j.suffix;
        }
        // The handle is given up before the run begins, so the rows are not held open by the test
        // while the run works on them.
        FileCloseAll();
    }

    // The posted flags of the batch's rows, in key order.
    static std::string flags(const char* batch) {
        const int h = FileOpen(SLJRN_FILE, 0);
        std::string out;
        char key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(key, sizeof key, "%-6.6s", batch);
        std::vector<char> row(SLCASH_NATIVE_LENGTH);
        // The key holds the batch alone, so the answer of this read is not looked at. The loop
        // that follows finds out for itself whether there are rows of the batch, and an empty text
        // is returned when there are none.
        dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
        for (;;) {
            slcash_read_next(h, key, 0, row.data(), nullptr, 0);
            // Compares six characters, the full width of the batch, and ends at the first row of
            // another batch or at the end of the table. Within the batch the order is account,
            // reference, suffix, which fixes the place of each flag in the text.
            if (errcode < 0 || std::strncmp(row.data(), batch, 6) != 0) break;
            out += row[SLJRN_POSTED];
        }
        FileCloseAll();
        return out;
    }

    // Reads what is stored at that moment through a handle opened for this call alone. A missing
    // item is an answer and not a failure, because several cases must show that no journal item
    // was made.
    static item_view item(const char* reference, const char* account = "C0000001") {
        item_view v;
        const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", account, reference);
        slitem_row r{};
        if (dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0) {
            v.found = true;
            v.type = text(r.item_type, sizeof r.item_type);
            v.status = text(r.status, sizeof r.status);
            v.base = r.base_amount;
            v.outstanding = r.outstanding;
        }
        return v;
    }

    // Looks for customer C0000001 only; an item of another account would be reported as not
    // indexed.
    static bool indexed(const char* reference) {
        const dbi_handle h(dbi_open("sl/slinvx.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        return dbi_read(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0) >= 0;
    }

    // A table that cannot be opened counts as empty, and a read that fails ends the count. Cases
    // therefore compare counts with others taken in the same way, or with an exact number of rows
    // expected.
    static int count_rows(const char* path) {
        const dbi_handle h(dbi_open(path, 0, 0, 0));
        if (!h.ok()) return 0;
        int n = 0;
        for (int m = DBI_FIRST; dbi_read(h.get(), m, nullptr, 1, 0, nullptr, 0) >= 0; m = DBI_NEXT) ++n;
        return n;
    }

    // Searches the whole tree below the company root, by the start of the file name. The order of
    // a directory walk is not fixed, so a case either requires a single file or adds up over all
    // of them.
    static std::vector<std::filesystem::path> work_files() {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(company_env->root()))
            if (e.path().filename().string().rfind("sln", 0) == 0) out.push_back(e.path());
        return out;
    }
    static void remove_work_files() {
        // The list is complete before the first file goes, so the directory walk is not disturbed
        // by the removals.
        for (const auto& p : work_files()) std::filesystem::remove(p);
    }

    // Posts the batch under the scripted screen as a run started afresh
    // (its reports closed at its end); the outcome and the transcript.
    std::pair<int, std::string> post(const char* batch, const std::string& script = kPostKeys) {
        // -99 is no value of the outcome enumeration, so a run that ends without returning cannot
        // pass for a posted one.
        int o = -99;
        const child_result r = in_process(
            [&] {
                // The outcome comes back through the captured variable, so the run has to take
                // place in the memory of this process. Closing the reports afterwards completes
                // the run log before a case reads it.
                o = static_cast<int>(sl_jrn_post(batch));
                print_close_all();
            },
            script, company());
        EXPECT_EQ(r.status, 0) << r.transcript;
        return {o, r.transcript};
    }

    // A file for the waits the runs of this case make with writes open.
    static std::string idle_file(const char* name) {
        const std::string path = common_test::idle_check_file(std::string("sl-journal-idle-") + name);
        return path;
    }

    // The run log, and the work files kept (DEBUG "Y").
    bool projects_changed_ = false;

    // Used both for checks and as the text of a failure. The work files are added after the run
    // log under their names, so with DEBUG "Y" a text searched for here may also be found in one
    // of them.
    static std::string log() {
        std::string text = slurp(runlog_path());
        for (const auto& f : work_files()) text += f.filename().string() + ":\n" + slurp(f);
        return text;
    }
};

// The simplest full settlement: 100.00 of journal against 100.00 of invoice leaves both at zero
// and closed.
TEST_P(SalesJournalPosting, FixedAccountModeAllocatesClosesAndPostsOneFile) {
    open_item("INV1", 100.00);
    put_journals({{"SJ0001", "JNL1", "/001", -100.00, 0, {{"INV1", 100.00}}}});
    setenv("INTPHASE", "4", 1);
    // Without this the work file is gone once the nominal ledger has taken it, and its lines could
    // not be checked.
    setenv("DEBUG", "Y", 1);
    const auto [outcome, transcript] = post("SJ0001");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();

    const item_view j = item("JNL1");
    ASSERT_TRUE(j.found);
    EXPECT_EQ(j.type, "JRN");
    EXPECT_EQ(j.status, "C");
    EXPECT_DOUBLE_EQ(j.outstanding, 0);
    const item_view inv = item("INV1");
    EXPECT_EQ(inv.status, "C");
    EXPECT_DOUBLE_EQ(inv.outstanding, 0);
    EXPECT_FALSE(indexed("INV1"));
    EXPECT_EQ(flags("SJ0001"), "Y");
    EXPECT_EQ(count_rows("sl/slxref.m"), 1);
    EXPECT_EQ(key_value("SLJRNPOST"), "YES");

    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = slurp(files[0]);
    EXPECT_EQ(file.rfind("HEADERSJ0001", 0), 0u) << file;
    // The account is padded to 16 columns and followed by the batch number. In this mode the lines
    // stand for the batch as a whole, where a detailed contra posting has the journal's reference
    // in that place.
    EXPECT_NE(file.find("1100-100        SJ0001"), std::string::npos) << file;
    EXPECT_NE(file.find("1200-100        SJ0001"), std::string::npos) << file;
    int lines = 0;
    for (char c : file) lines += c == '\n';
    // The header and one line for each of the two accounts.
    EXPECT_EQ(lines, 3) << file;
    // A count of 1, set to the right in ten columns.
    EXPECT_NE(transcript.find("         1"), std::string::npos) << transcript;
}

TEST_P(SalesJournalPosting, PostsInsideTheCallersTransaction) {
    // The batch stored first, as the automatic credit notes store theirs,
    // and posted in the caller's own transaction, kept by its commit. The
    // keys met after the batch's writes wait for that commit, so that no
    // other clerk's writes wait on them meanwhile.
    const std::string check = idle_file("callers");
    const idle_check_scope listed(check);
    open_item("INV16", 100.00);
    put_journals({{"SJ0013", "JNL50", "/001", -100.00, 0, {{"INV16", 100.00}}}});
    const child_result r = in_process(
        [] {
            dbi_transaction txn;
            EXPECT_EQ(sl_jrn_post("SJ0013"), SL_JRN_POSTED);
            // The run must not have committed the transaction it joined: it is still open here,
            // and only the next line makes the batch permanent.
            EXPECT_EQ(dbi_intrans(), 1);
            EXPECT_EQ(txn.commit(), 0);
        },
        kPostKeys, company());
    EXPECT_EQ(r.status, 0) << r.transcript << log();
    // The check file takes down waits for a key while writes are open, so an empty file shows that
    // the later pop-ups waited for the caller's commit.
    EXPECT_EQ(slurp(check), "") << "a key was awaited with the batch's writes open";
    EXPECT_LT(r.transcript.find("Posting to the nominal ledger"), r.transcript.find("Press a key to continue")) << r.transcript;
    EXPECT_EQ(flags("SJ0013"), "Y");
    EXPECT_EQ(item("INV16").status, "C");
    EXPECT_EQ(item("JNL50").type, "JRN");
    EXPECT_EQ(key_value("SLJRNPOST"), "YES");
}

TEST_P(SalesJournalPosting, TheClerkIsToldOfTheNominalPostingOnceTheBatchIsStored) {
    // "posting_to_nl" and the closing key come after the batch's items are
    // written: they are shown once the run has committed, in both modes,
    // and the clerk still meets them in their order.
    // The process keeps the first file it was given for its life.
    const std::string check = idle_file("modes");
    const idle_check_scope listed(check);
    for (const char* intphase : {"", "4"}) {
        SCOPED_TRACE(intphase);
        // Both rounds use the same path, so what the first wrote would be blamed on the second.
        std::remove(check.c_str());
        if (*intphase) setenv("INTPHASE", intphase, 1);
        else unsetenv("INTPHASE");
        // The second round stores the same references again; left in place, the journal's own item
        // from the first would make the new one a duplicate.
        for (const char* t : {"sl/sljrn.m", "sl/slitem.m", "sl/slinvx.m"}) clear_table(t);
        open_item("INV17", 100.00);
        put_journals({{"SJ0016", "JNL51", "/001", -100.00, 0, {{"INV17", 100.00}}}});
        const auto [outcome, transcript] = post("SJ0016");
        ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
        EXPECT_EQ(slurp(check), "") << "a key was awaited with the batch's writes open";
        const size_t posting = transcript.find("Posting the journals");
        const size_t nominal = transcript.find("Posting to the nominal ledger");
        ASSERT_NE(posting, std::string::npos) << transcript;
        ASSERT_NE(nominal, std::string::npos) << transcript;
        EXPECT_LT(posting, nominal) << transcript;
        EXPECT_LT(nominal, transcript.find("Press a key to continue")) << transcript;
        EXPECT_EQ(flags("SJ0016"), "Y");
        EXPECT_EQ(item("INV17").status, "C");
    }
}

TEST_P(SalesJournalPosting, AJournalOfNothingMatchesACreditNoteWithItsInvoiceInBothModes) {
    // As the automatic credit notes write them: no amount of its own, the
    // invoice and the credit note set against each other.
    for (const char* intphase : {"", "4"}) {
        SCOPED_TRACE(intphase);
        clear_table("sl/sljrn.m");
        clear_table("sl/slitem.m");
        clear_table("sl/slinvx.m");
        if (*intphase) setenv("INTPHASE", intphase, 1);
        else unsetenv("INTPHASE");
        open_item("INV20", 117.50);
        open_item("CRN20", -117.50, "CRN");
        // 117.50 and -117.50 cancel out to the journal's own amount of 0, yet both items are fully
        // allocated and must close. The reference "SJ0015/001" fills its ten characters exactly,
        // so the suffix follows it directly in the key.
        put_journals({{"SJ0015", "SJ0015/001", "/001", 0, 0, {{"INV20", 117.50}, {"CRN20", -117.50}}}});
        const auto [outcome, transcript] = post("SJ0015");
        ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
        EXPECT_EQ(flags("SJ0015"), "Y") << log();
        EXPECT_EQ(item("INV20").status, "C");
        EXPECT_EQ(item("CRN20").status, "C");
        EXPECT_FALSE(indexed("INV20"));
        const item_view j = item("SJ0015/001");
        EXPECT_EQ(j.type, "JRN");
        EXPECT_EQ(j.status, "C");
        EXPECT_EQ(key_value("SLJRNPOST"), "YES");
        // Set back so that the "YES" found in the second round is the work of that round.
        set_key("SLJRNPOST", "NO");
    }
}

TEST_P(SalesJournalPosting, RejectedTransactionsLeaveNothingAndTheOthersPost) {
    struct table_case {
        const char* name;
        journal_spec journal;
        const char* log_text;
    };
    // One transaction for each reason of rejection. The text is what the run log must say, so that
    // a journal turned away for some other reason does not pass.
    const table_case cases[] = {
        {"amount_exceeded", {"SJ0002", "JNL2", "/001", -150.00, 0, {{"INV2", 150.00}}}, "More allocated than is open"},
        {"no_open_item", {"SJ0002", "JNL3", "/001", -10.00, 0, {{"NOSUCH", 10.00}}}, "No open item"},
        {"duplicate", {"SJ0002", "JNL4", "/001", -10.00, 0, {{"INV2", 10.00}}}, "Already in the sales ledger"},
    };
    open_item("INV2", 100.00);
    // An item under the reference of the third journal, which makes that journal a duplicate
    // although its allocation of 10.00 would fit.
    open_item("JNL4", 5.00, "JRN");
    open_item("INV3", 40.00);
    std::vector<journal_spec> journals;
    for (const table_case& c : cases) journals.push_back(c.journal);
    // A transaction of two lines whose second line is rejected: its first
    // line's allocation is not made either.
    journals.push_back({"SJ0002", "JNL5", "/001", -40.00, 0, {{"INV3", 40.00}}});
    journals.push_back({"SJ0002", "JNL5", "/002", 0, 0, {{"INV2", 500.00}}});
    // One good transaction after them.
    journals.push_back({"SJ0002", "JNL6", "/001", -30.00, 0, {{"INV2", 30.00}}});
    // Two allocations to one item that together are more than is open.
    open_item("INV15", 100.00);
    // Each 60.00 fits in the 100.00 open, but together they make 120.00. A check that looked at
    // each allocation by itself would let them through.
    journals.push_back({"SJ0002", "JNL60", "/001", -120.00, 0, {{"INV15", 60.00}, {"INV15", 60.00}}});
    put_journals(journals);
    const auto [outcome, transcript] = post("SJ0002");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
    const std::string run_log = log();
    for (const table_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(run_log.find(c.log_text), std::string::npos) << run_log;
    }
    // Flags in key order: JNL2, JNL3, JNL4, both lines of JNL5, JNL6 and JNL60. JNL6 comes before
    // JNL60 because its reference is padded with blanks, so the single "Y" stands sixth.
    EXPECT_EQ(flags("SJ0002"), "NNNNNYN");
    EXPECT_DOUBLE_EQ(item("INV15").outstanding, 100.00);
    EXPECT_FALSE(item("JNL2").found);
    EXPECT_FALSE(item("JNL3").found);
    EXPECT_FALSE(item("JNL5").found);
    EXPECT_DOUBLE_EQ(item("INV3").outstanding, 40.00);
    EXPECT_TRUE(indexed("INV3"));
    // Only the 30.00 of JNL6 comes off: 100.00 - 30.00 = 70.00. The item is thus still open and
    // keeps its index row, and the one cross reference below is that of JNL6.
    EXPECT_DOUBLE_EQ(item("INV2").outstanding, 70.00);
    EXPECT_EQ(item("INV2").status, "O");
    EXPECT_TRUE(indexed("INV2"));
    EXPECT_EQ(count_rows("sl/slxref.m"), 1);
    // Transactions are counted here and not rows: JNL5 has two rejected lines but is one of the
    // five.
    EXPECT_NE(transcript.find("         5"), std::string::npos) << transcript;  // the errors
}

// A batch without rows is a finished run and not a failure: it answers as posted and sets the key,
// with all its counts at zero.
TEST_P(SalesJournalPosting, EmptyBatchShowsZeroCountsAndSetsTheKey) {
    const auto [outcome, transcript] = post("SJ0003");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
    EXPECT_EQ(key_value("SLJRNPOST"), "YES");
    EXPECT_NE(transcript.find("0.00000"), std::string::npos) << transcript;
    EXPECT_NE(log().find("Journals posted             0"), std::string::npos) << log();
}

TEST_P(SalesJournalPosting, FunctionKeyOneLeavesWithoutPosting) {
    open_item("INV4", 100.00);
    put_journals({{"SJ0004", "JNL7", "/001", -100.00, 0, {{"INV4", 100.00}}}});
    // The script holds one key only, since the run is left at the confirmation before any progress
    // pop-up.
    const auto [outcome, transcript] = post("SJ0004", "F1\n");
    EXPECT_EQ(outcome, SL_JRN_LEFT) << transcript;
    EXPECT_EQ(flags("SJ0004"), "N");
    EXPECT_FALSE(item("JNL7").found);
    EXPECT_EQ(key_value("SLJRNPOST"), "NO");
}

TEST_P(SalesJournalPosting, FirstRowHeldByAnotherProcessIsRecordLocked) {
    open_item("INV5", 100.00);
    put_journals({{"SJ0005", "JNL8", "/001", -100.00, 0, {{"INV5", 100.00}}}});
    char key[40];
    // The full key of the row, each part padded to its width, so that exactly the batch's first
    // row is held.
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "SJ0005", "C0000001", "JNL8");
    with_row_locked("sl/sljrn.m", key, [&] {
        // Two keys are enough: the confirmation and the pop-up saying that the record is locked,
        // after which the run ends.
        const auto [outcome, transcript] = post("SJ0005", "F9\nENTER\n");
        EXPECT_EQ(outcome, SL_JRN_LOCKED) << transcript;
        EXPECT_NE(transcript.find("record_locked"), std::string::npos) << transcript;
    }, company());
    // Read after the lock is given up, together with the key and the missing item, to show that
    // the refused run wrote nothing.
    EXPECT_EQ(flags("SJ0005"), "N");
    EXPECT_FALSE(item("JNL8").found);
    EXPECT_EQ(key_value("SLJRNPOST"), "NO");
    // Once free the batch posts.
    EXPECT_EQ(post("SJ0005").first, SL_JRN_POSTED);
    EXPECT_EQ(flags("SJ0005"), "Y");
}

// Here the held row is not the first of the batch, so the run goes on and passes over just the
// transaction it belongs to. The second line of that transaction is free, and must still stay
// unposted with the first.
TEST_P(SalesJournalPosting, TransactionWhoseFirstLineIsHeldStaysUnpostedWhole) {
    open_item("INV9", 100.00);
    open_item("INV10", 100.00);
    put_journals({{"SJ0009", "JNL20", "/001", -10.00, 0, {{"INV9", 10.00}}},
                  {"SJ0009", "JNL21", "/001", -20.00, 0, {{"INV10", 15.00}}},
                  {"SJ0009", "JNL21", "/002", 0, 0, {{"INV9", 5.00}}},
                  {"SJ0009", "JNL22", "/001", -30.00, 0, {{"INV10", 30.00}}}});
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "SJ0009", "C0000001", "JNL21");
    with_row_locked("sl/sljrn.m", key, [&] {
        const auto [outcome, transcript] = post("SJ0009");
        EXPECT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
    }, company());
    EXPECT_EQ(flags("SJ0009"), "YNNY");
    EXPECT_FALSE(item("JNL21").found);
    // INV9 loses the 10.00 of JNL20 but not the 5.00 of the held transaction's second line; INV10
    // loses only the 30.00 of JNL22.
    EXPECT_DOUBLE_EQ(item("INV9").outstanding, 90.00);
    EXPECT_DOUBLE_EQ(item("INV10").outstanding, 70.00);
    EXPECT_NE(log().find("Journal JNL21 of customer C0000001 is in use"), std::string::npos) << log();
    // The next run posts it, both lines.
    ASSERT_EQ(post("SJ0009").first, SL_JRN_POSTED);
    EXPECT_EQ(flags("SJ0009"), "YYYY");
    // The second run takes the remaining 5.00 and 15.00: 90.00 becomes 85.00 and 70.00 becomes
    // 55.00. Had it posted the other two again, both would be lower.
    EXPECT_DOUBLE_EQ(item("INV9").outstanding, 85.00);
    EXPECT_DOUBLE_EQ(item("INV10").outstanding, 55.00);
}

TEST_P(SalesJournalPosting, StoppingFailuresPostNothing) {
    struct table_case {
        const char* key;
        const char* value;
        const char* message;
    };
    open_item("INV11", 100.00);
    put_journals({{"SJ0010", "JNL30", "/001", -10.00, 0, {{"INV11", 10.00}}}});
    // Fixed-account mode, since only there do the accounts come from the two system keys changed
    // below.
    setenv("INTPHASE", "4", 1);
    for (const table_case c : {table_case{"SLNLCONTRL", "5555-555", "control_account"},
                               table_case{"SLNLJRNACC", "5555-555", "journal_account"}}) {
        SCOPED_TRACE(c.key);
        // Both keys are put right before one is spoilt, so that each round has a single wrong
        // account and its own message.
        set_key("SLNLCONTRL", "1100-100");
        set_key("SLNLJRNACC", "1200-100");
        set_key(c.key, c.value);
        const auto [outcome, transcript] = post("SJ0010", "F9\nENTER\nENTER\n");
        EXPECT_EQ(outcome, SL_JRN_STOPPED) << transcript;
        EXPECT_NE(transcript.find("POPUP " + std::string(c.message)), std::string::npos) << transcript;
        EXPECT_EQ(flags("SJ0010"), "N");
        EXPECT_FALSE(item("JNL30").found);
        EXPECT_EQ(key_value("SLJRNPOST"), "NO");
    }
}

TEST_P(SalesJournalPosting, RefusedNominalPostingLeavesTheWholeBatchUnposted) {
    // The journal account is not in the ledger and no journal can be made
    // of the refused file (no journal numbers).
    contra("1100-100", "5555-555");
    // An unknown account alone is not enough for this case: the refused file must also have no
    // journal to go into, and the missing last journal number sees to that.
    set_key("NLLASTJRN", nullptr);
    open_item("INV12", 100.00);
    open_item("INV13", 100.00);
    put_journals({{"SJ0011", "JNL31", "/001", -100.00, 0, {{"INV12", 100.00}}},
                  {"SJ0011", "JNL32", "/001", -40.00, 0, {{"INV13", 40.00}}}});
    // Counted before the run, so that the later comparison shows that not one nominal transaction
    // was kept.
    const int transactions = count_rows("nl/nltran.m");
    // More keys than an ordinary run needs, for the further pop-ups that a refused posting brings.
    const auto [outcome, transcript] = post("SJ0011", "F9\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(outcome, SL_JRN_STOPPED) << transcript << log();
    // The missing journal key is still told, once the batch is taken back.
    EXPECT_NE(transcript.find("POPUP key_not_found"), std::string::npos) << transcript;
    EXPECT_EQ(flags("SJ0011"), "NN");
    EXPECT_FALSE(item("JNL31").found);
    EXPECT_EQ(item("INV12").status, "O");
    // The second journal had only part of its invoice to take, 40.00 of 100.00, and that too must
    // be back.
    EXPECT_DOUBLE_EQ(item("INV13").outstanding, 100.00);
    EXPECT_TRUE(indexed("INV12"));
    EXPECT_EQ(count_rows("sl/slxref.m"), 0);
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    EXPECT_EQ(key_value("SLJRNPOST"), "NO");
    EXPECT_NE(log().find("nothing of the batch was posted"), std::string::npos) << log();
}

// The journal of 50.00 takes 20.00 off the invoice and keeps 30.00 open on its own item, which
// therefore stays "O". The second journal names a customer that was never stored, and its
// rejection must not hinder the first.
TEST_P(SalesJournalPosting, OpenAmountMissingCustomerAndPartAllocation) {
    open_item("INV14", 100.00);
    put_journals({// 30.00 of the journal stays open on its own item.
                  {"SJ0012", "JNL40", "/001", -50.00, -30.00, {{"INV14", 20.00}}},
                  {"SJ0012", "JNL41", "/001", -10.00, 0, {{"INV14", 10.00}}, "C0000009"}});
    setenv("DEBUG", "Y", 1);
    const auto [outcome, transcript] = post("SJ0012");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
    const item_view j = item("JNL40");
    EXPECT_EQ(j.status, "O");
    EXPECT_DOUBLE_EQ(j.outstanding, -30.00);
    EXPECT_DOUBLE_EQ(j.base, -50.00);
    EXPECT_DOUBLE_EQ(item("INV14").outstanding, 80.00);
    EXPECT_TRUE(indexed("INV14"));
    // C0000001 sorts before C0000009, so the posted journal's flag comes first.
    EXPECT_EQ(flags("SJ0012"), "YN");
    EXPECT_NE(log().find("Customer C0000009 is not on file"), std::string::npos) << log();
    // The control account moves as the customer's items do: 20.00 off the
    // invoice and 30.00 left open on the journal's item; the journal
    // account takes the other side.
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u) << log();
    const std::string t = slurp(files[0]);
    EXPECT_DOUBLE_EQ(posted_sum(t, "1100-100        JNL40"), -50.00) << t;
    EXPECT_DOUBLE_EQ(posted_sum(t, "1200-100        JNL40"), 50.00) << t;
}

// With bills of exchange a settled letter item closes its bill: the
// letter's status 'C' with its audit row, CMLETTPOST "YES", the item's
// bill flag 'C' and the amount moved from the item's (bills) control
// account to the customer's control account. A settled item without a
// bill moves nothing beyond its allocation.
TEST_P(SalesJournalPosting, ASettledLetterItemClosesItsBill) {
    installed({"DA0417"});
    set_key("CM_INSTAL", "YES");
    set_key("CMLETTPOST", "NO");
    master("1300");
    master("1300-100");
    clear_table("cm/cmletts.m");
    clear_table("cm/cmletaud.m");
    // One letter of 100.00, the same amount as the item stored next, so that the allocation
    // settles it in full.
    letter_test::put("cm/cmletts.m", letter_test::letter(1, "C0000001", "INV0000042", 100.00));
    open_item("CP000001", 100.00);
    {
        // The letter's item stands on the bills account of its status.
        const dbi_handle h(dbi_open("sl/slitem.m", 1, 0, 1));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", "CP000001");
        slitem_row r{};
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &r, sizeof r), 0);
        // open_item() puts each item on 1100-100. Moved to 1300-100, the item makes the transfer
        // between the two control accounts visible in the audit row and in the postings.
        field_set(r.control_account, "1300-100");
        ASSERT_GE(dbi_rewrt(h.get(), &r, sizeof r, 0), 0);
    }
    open_item("INV9", 50.00);
    // The journal settles an item with a bill and one without, 100.00 + 50.00 = 150.00, so that
    // one run shows both what happens and what must not.
    put_journals({{"SJ0009", "JNL20", "/001", -150.00, 0, {{"CP000001", 100.00}, {"INV9", 50.00}}}});
    setenv("DEBUG", "Y", 1);
    const auto [outcome, transcript] = post("SJ0009");
    unsetenv("DEBUG");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();

    EXPECT_EQ(item("CP000001").status, "C");
    EXPECT_EQ(item("INV9").status, "C");
    const auto flag_of = [](const char* reference) {
        const dbi_handle h(dbi_open("sl/slitem.m", 0, 0, 0));
        char key[40];
        std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", reference);
        char row[sizeof(slitem_row)] = {};
        dbi_read(h.get(), DBI_EQUAL, key, 1, 0, row, sizeof row);
        // The flag is taken straight from byte 255 of the stored row, which is why the row is read
        // as characters here.
        return row[255];
    };
    EXPECT_EQ(flag_of("CP000001"), 'C');
    EXPECT_NE(flag_of("INV9"), 'C') << "an item without a bill";
    const auto letters = read_back::rows_of<cmletts_row>("cm/cmletts.m");
    ASSERT_EQ(letters.size(), 1u);
    EXPECT_EQ(letters[0].status[0], 'C');
    const auto audit = read_back::rows_of<cmletaud_row>("cm/cmletaud.m");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(text(audit[0].account1, sizeof audit[0].account1), "1300-100");
    EXPECT_EQ(text(audit[0].account2, sizeof audit[0].account2), "1100-100");
    EXPECT_EQ(key_value("CMLETTPOST"), "YES");

    // Nominal: the bill's amount ends on the customer's control account.
    std::string files;
    for (const auto& f : work_files()) files += slurp(f);
    // Sums over all lines of each account: what is taken off 1300-100 for the item goes back to it
    // with the transfer. 1100-100 ends with 100.00 for the bill and 50.00 for the plain item, and
    // 1200-100 with the opposite 150.00. Half a penny is allowed for adding up doubles.
    EXPECT_NEAR(posted_sum(files, "1300-100"), 0.00, 0.005) << files;
    EXPECT_NEAR(posted_sum(files, "1100-100"), -150.00, 0.005) << files;
    EXPECT_NEAR(posted_sum(files, "1200-100"), 150.00, 0.005) << files;
}

// With rates on the documents each posting line is followed by the rates
// of the item the journal settled, not by zeros.
TEST_P(SalesJournalPosting, PostingLinesCarryTheRatesOfTheSettledItem) {
    installed({"DA0659"});
    currency("EUR");
    {
        // Sterling from euros: the pair the item's rates convert.
        cencur_row row{};
        // The ten characters of the key are copied without a NUL; the rest of the row is zero
        // already.
        std::memcpy(&row, "GBP26EUR01", 10);
        field_set(row.operator_, "*");
        put_row("ce/cencur.m", row);
        cencure_row ext{};
        field_set(ext.cencur_key, "GBP26EUR01");
        field_set(ext.currency_pair_key, "GBPEUR");
        ext.significant_digits = 4;
        field_set(ext.fixed_indicator, "N");
        field_set(ext.sub_denomination, "N");
        field_set(ext.obsolete_indicator, "N");
        put_row("ce/cencure.m", ext);
    }
    open_item("INV1", 100.00);
    const child_result made = in_process(
        [] {
            // The item in euros with its rate, through its extension.
            const int h = FileOpen(76, 1);
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-8.8s%-10.10s", "C0000001", "INV1");
            slitem_row item{};
            slitem_x x{};
            FXMarkColumns(76, -1);
            // The currency is a column of the item, but the rate and its operator belong to its
            // extension, so both are read and written back together.
            ASSERT_TRUE(FileReadx(76, 1, h, 'D', 1, key, 1, &item, &x, 0, sizeof item, sizeof x));
            field_set(item.currency, "EUR");
            x.exrate1 = 1.25;
            field_set(x.exop1, "*");
            FXMarkColumns(76, -1);
            FileRewritex(76, 1, h, &item, &x, nullptr, sizeof item, sizeof x);
            ASSERT_GE(errcode, 0);
            FileCloseAll();
        },
        "", company());
    // An assertion that fails inside the lambda leaves only the lambda, so the case checks here
    // that the item was really changed.
    ASSERT_EQ(made.status, 0);
    put_journals({{"SJ0002", "JNL2", "/001", -100.00, 0, {{"INV1", 100.00}}}});
    setenv("INTPHASE", "4", 1);
    setenv("DEBUG", "Y", 1);
    const auto [outcome, transcript] = post("SJ0002");
    ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
    const auto files = work_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string file = slurp(files[0]);
    int rate_lines = 0;
    // The rate line is looked for with the newline before it, so only line starts match. Those
    // five characters are skipped, and the next 20 hold the rate, set to the right with nine
    // decimals.
    for (size_t at = file.find("\n EMU"); at != std::string::npos; at = file.find("\n EMU", at + 1)) {
        ++rate_lines;
        EXPECT_EQ(file.substr(at + 5, 20), "         1.250000000") << file;
    }
    // One rate line after each of the two posting lines, control and journal account.
    EXPECT_EQ(rate_lines, 2) << file;
}

TEST_P(SalesJournalPosting, ContraModeWritesAFilePerYearAndPeriod) {
    struct table_case {
        const char* mode;
        size_t files;
        int control_lines;  // lines on the control account in all files
    };
    // Two journals fall in period 05 and one in 06, which gives two files either way. In detail
    // each journal has its own control line, 2 + 1 = 3; by batch each file has one, 1 + 1 = 2.
    for (const table_case c : {table_case{"DETAIL", 2, 3}, table_case{"BATCH", 2, 2}}) {
        SCOPED_TRACE(c.mode);
        clear_table("sl/sljrn.m");
        clear_table("sl/slitem.m");
        clear_table("sl/slinvx.m");
        clear_table("sl/slxref.m");
        remove_work_files();
        set_key("SLCONTPOST", c.mode);
        open_item("INV6", 100.00);
        open_item("INV7", 100.00);
        open_item("INV8", 100.00);
        // The last journal spells out the default account only to reach the period that follows it
        // in the structure.
        put_journals({{"SJ0006", "JNL10", "/001", -60.00, 0, {{"INV6", 60.00}}},
                      {"SJ0006", "JNL11", "/001", -70.00, 0, {{"INV7", 70.00}}},
                      {"SJ0006", "JNL12", "/001", -80.00, 0, {{"INV8", 80.00}}, "C0000001", "06"}});
        setenv("DEBUG", "Y", 1);
        const auto [outcome, transcript] = post("SJ0006");
        unsetenv("DEBUG");
        ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
        EXPECT_EQ(flags("SJ0006"), "YYY");
        EXPECT_DOUBLE_EQ(item("INV6").outstanding, 40.00);
        EXPECT_EQ(item("JNL12").type, "JRN");
        const auto files = work_files();
        ASSERT_EQ(files.size(), c.files);
        int control = 0;
        for (const auto& f : files) {
            const std::string t = slurp(f);
            EXPECT_EQ(t.rfind("HEADERSJ0006", 0), 0u) << t;
            // The header is always the first line, so each control line has a newline before it;
            // searching with it keeps an account number inside a line from being counted.
            for (size_t at = t.find("\n1100-100"); at != std::string::npos; at = t.find("\n1100-100", at + 1)) ++control;
        }
        EXPECT_EQ(control, c.control_lines);
        EXPECT_EQ(key_value("SLJRNPOST"), "YES");
    }
}

TEST_P(SalesJournalPosting, KilledRunLeavesTheBatchUnpostedAndTheNextRunPostsOnce) {
    for (int i = 0; i < 10; ++i) {
        const std::string inv = "INVK" + std::to_string(i);
        open_item(inv.c_str(), 50.00);
    }
    std::vector<journal_spec> journals;
    std::vector<std::string> refs, invs;
    for (int i = 0; i < 10; ++i) {
        refs.push_back("JNLK" + std::to_string(i));
        invs.push_back("INVK" + std::to_string(i));
    }
    // The pointers are taken in a second loop, when both vectors have stopped growing. A short
    // text may lie inside the string object itself, so growth of the vector would move it and
    // leave an earlier pointer dangling.
    for (int i = 0; i < 10; ++i)
        journals.push_back({"SJ0007", refs[static_cast<size_t>(i)].c_str(), "/001", -50.00, 0,
                            {{invs[static_cast<size_t>(i)].c_str(), 50.00}}});
    put_journals(journals);
    const int transactions = count_rows("nl/nltran.m");
    // With SLJRNPOST held elsewhere the run waits at its very end, every
    // item, cross reference and nominal posting made, when it is killed.
    with_row_locked("sysdir.m", "SLJRNPOST", [&] {
        const auto dir = company_env->root();
        const std::string script = (dir / "kill-script").string();
        const std::string transcript = (dir / "kill-transcript").string();
        { std::ofstream(script) << kPostKeys; }
        // The session is closed before the fork, because parent and child must not use one
        // connection between them; each opens the company again for itself. The flush keeps
        // buffered output from being written twice.
        dbi_shutdown();
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(company());
            screen_configure(script, transcript);
            unsetenv("SLEEP");
            sl_jrn_post("SJ0007");
            // Ends the child at once, without running the test framework's remaining cases or exit
            // handlers a second time.
            _exit(0);
        }
        // The posting files are made as the journals post and consumed by
        // the nominal posting; once they are gone the run waits for
        // SLJRNPOST. A loaded machine gets half a minute to reach it.
        for (int i = 0; i < 60 && slurp(transcript).find("Posting the journals") == std::string::npos; ++i)
            usleep(500 * 1000);
        bool made = false;
        // Looks every 10 milliseconds for at most 30 seconds, and stops once files have been seen
        // and are gone again. Files that came and went between two looks are never seen, so after
        // 500 rounds, about 5 seconds, finding none is enough.
        for (int i = 0; i < 3000; ++i) {
            const bool left = !work_files().empty();
            made = made || left;
            if (!left && (made || i >= 500)) break;
            usleep(10 * 1000);
        }
        // Gives the run time to get from its last work file to the key that is held.
        sleep(1);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // False if the run had ended by itself, which would mean that it never waited and that the
        // checks below prove nothing about a kill.
        EXPECT_TRUE(WIFSIGNALED(status)) << slurp(transcript);
        // It was killed after the nominal posting, waiting for SLJRNPOST; the
        // clerk was not told of a posting that was never kept.
        EXPECT_TRUE(work_files().empty()) << "killed before its nominal posting";
        EXPECT_EQ(slurp(transcript).find("Posting to the nominal ledger"), std::string::npos) << slurp(transcript);
        // The parent gave up its session before the fork and needs one again for its own reads.
        db_company_open(company());
    }, company());
    // Nothing was committed, so the database takes back all ten journals, although their items,
    // cross references and nominal postings had been made.
    EXPECT_EQ(flags("SJ0007"), std::string(10, 'N'));
    EXPECT_FALSE(item("JNLK0").found);
    EXPECT_DOUBLE_EQ(item("INVK0").outstanding, 50.00);
    EXPECT_TRUE(indexed("INVK9"));
    EXPECT_EQ(count_rows("sl/slxref.m"), 0);
    EXPECT_EQ(count_rows("nl/nltran.m"), transactions);
    EXPECT_EQ(key_value("SLJRNPOST"), "NO");

    ASSERT_EQ(post("SJ0007").first, SL_JRN_POSTED) << log();
    EXPECT_EQ(flags("SJ0007"), std::string(10, 'Y'));
    EXPECT_EQ(count_rows("sl/slxref.m"), 10);
    const int after = count_rows("nl/nltran.m");
    EXPECT_GT(after, transactions);
    // A second run posts nothing more.
    ASSERT_EQ(post("SJ0007").first, SL_JRN_POSTED);
    EXPECT_EQ(count_rows("sl/slxref.m"), 10);
    EXPECT_EQ(count_rows("nl/nltran.m"), after);
}

TEST_P(SalesJournalPosting, TwoProcessesPostingTheBatchAtOncePostItOnce) {
    std::vector<std::string> refs, invs;
    for (int i = 0; i < 8; ++i) {
        refs.push_back("JNLT" + std::to_string(i));
        invs.push_back("INVT" + std::to_string(i));
        open_item(invs.back().c_str(), 20.00);
    }
    std::vector<journal_spec> journals;
    for (int i = 0; i < 8; ++i)
        journals.push_back({"SJ0008", refs[static_cast<size_t>(i)].c_str(), "/001", -20.00, 0,
                            {{invs[static_cast<size_t>(i)].c_str(), 20.00}}});
    put_journals(journals);
    const auto dir = company_env->root();
    // As with any fork here, the session goes first, so that the two runs compete as separate
    // users and do not share one connection.
    dbi_shutdown();
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p) {
        const std::string script = (dir / ("two-script-" + std::to_string(p))).string();
        { std::ofstream(script) << kPostKeys; }
        // Both children are started before either is waited for, so that their runs can overlap.
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(company());
            screen_configure(script, (dir / ("two-transcript-" + std::to_string(p))).string());
            sl_jrn_post("SJ0008");
            // _exit() leaves out the normal end of a process, so the handlers that finish a run
            // are called by hand first.
            run_finish_handlers();
            _exit(0);
        }
        children.push_back(pid);
    }
    // How each child ended is not judged: which of them posts, and what the other meets, depends
    // on timing. Only the state of the ledger afterwards counts.
    for (const pid_t pid : children) waitpid(pid, nullptr, 0);
    db_company_open(company());
    // Whichever process got there, each journal is posted once; a second
    // run finds nothing left.
    EXPECT_EQ(flags("SJ0008"), std::string(8, 'Y')) << log();
    ASSERT_EQ(post("SJ0008").first, SL_JRN_POSTED);
    EXPECT_EQ(flags("SJ0008"), std::string(8, 'Y'));
    // Eight cross references and eight journal items for eight journals: a batch posted twice
    // would show in the counts or in the balances below.
    EXPECT_EQ(count_rows("sl/slxref.m"), 8);
    int journal_items = 0;
    for (const std::string& r : refs) journal_items += item(r.c_str()).found ? 1 : 0;
    EXPECT_EQ(journal_items, 8);
    for (const std::string& i : invs) EXPECT_DOUBLE_EQ(item(i.c_str()).outstanding, 0) << i;
}

// The VAT registers: N01 normal (last protocol 9), W01 waiting for
// payments into N01, VAT code S1 at 20%; one waiting entry of 20.00 VAT
// for invoice INV0001 of C100, whose item waits for its VAT ('P').
void vat_registers_fixture(const char* company_code) {
    // Called at the start of each round, so that an entry moved or a protocol number used in one
    // round does not reach the next.
    for (const char* t : {"ce/ceregs.m", "ce/cevprot.m", "ce/cevatrg.m", "ce/cevatrgi.m", "ce/cevatrge.m"})
        clear_table(t);
    // The waiting register names the normal one it pays into; the normal register leaves that
    // column blank.
    for (const auto& [code, type, normal] : {std::tuple{"N01", 'N', ""}, std::tuple{"W01", 'W', "N01"}}) {
        ceregs_row r{};
        field_set(r.register_, code);
        field_set(r.description, std::string("Register ") + code);
        r.type[0] = type;
        field_set(r.normal_register, normal);
        put_row("ce/ceregs.m", r);
    }
    for (const auto& [code, last, date] :
         {std::tuple{"N01", "0000000009", "10/03/24"}, std::tuple{"W01", "0000000005", "01/03/24"}}) {
        cevprot_row r{};
        field_set(r.register_, code);
        field_set(r.last_protocol, last);
        r.last_date = static_cast<int32_t>(datchk(date));
        put_row("ce/cevprot.m", r);
    }
    cevat_row code{};
    field_set(code.vat_code, "S1");
    code.rate = 20;
    field_set(code.nominal_account, "VAT100");
    put_row("ce/cevat.m", code);
    cevatrg_row e{};
    // The leading text columns are built as one string of 4 + 8 + 5 + 3 + 10 + 8 + 3 + 3 + 10 = 54
    // characters and a NUL. Just the 54 are copied over the start of the row, so a width changed
    // here shifts all columns after it.
    char head[55];
    std::snprintf(head, sizeof head, "2403%-8.8sS1 SL%-3.3s%-10.10s%-8.8s%-3.3s%-3.3s%-10.10s", company_code, "INV",
                  "INV0001", "C100", "", "W01", "0000000005");
    std::memcpy(&e, head, 54);
    e.base_net = e.net_amount = 100;
    e.base_vat = e.vat_amount = 20;
    e.rate = 20;
    e.exchange_rate = 1;
    // Waiting equals initial in both pairs: nothing of the 20.00 has been released so far.
    e.waiting1 = e.initial1 = 20;
    e.waiting2 = e.initial2 = 20;
    std::memcpy(e.normal_register, "N01", 3);
    put_row("ce/cevatrg.m", e);
}

std::vector<cevatrg_row> register_rows(const char* register_code) {
    std::vector<cevatrg_row> rows;
    const dbi_handle h(dbi_open("ce/cevatrg.m", 0, 0, 0));
    cevatrg_row r{};
    char key[128] = {};
    // Goes through the whole table and keeps the rows whose protocol column begins with the three
    // characters of the register.
    while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0)
        if (std::strncmp(r.protocol, register_code, 3) == 0) rows.push_back(r);
    return rows;
}

// The first line of the journal, which touches the waiting VAT, is good in both rounds; only the
// second line decides. The rejected round thus shows that no VAT moves before the whole
// transaction has been checked.
TEST_P(SalesJournalPosting, VatWaitingForPaymentMovesOnlyWithAPostedJournal) {
    struct table_case {
        const char* name;
        bool second_line_exceeds;
        size_t moved_entries;
        const char* flags;
    };
    installed({"DA0370"});
    // Without nominal postings there is one pop-up fewer, which is why the script below has two
    // ENTER keys and not three.
    set_key("SLNLPOST", "NO");
    set_key("VATREGPART", "ALL");
    set_key("CEPENDVAT", "VATPEND");
    set_key("VATPROTSEQ", "NO");
    customer("C100");
    for (const table_case c : {table_case{"a rejected journal moves no VAT", true, 0, "NN"},
                               table_case{"a posted journal moves the waiting VAT", false, 1, "YY"}}) {
        SCOPED_TRACE(c.name);
        clear_table("sl/sljrn.m");
        clear_table("sl/slitem.m");
        clear_table("sl/slitemg.m");
        vat_registers_fixture(company());
        {
            slitem_row r{};
            field_pad(r.account, sizeof r.account, "C100");
            field_pad(r.reference, sizeof r.reference, "INV0001");
            field_set(r.item_type, "INV");
            field_set(r.year, "2024");
            field_set(r.period, "03");
            r.base_amount = r.currency_amount = r.outstanding = r.outstanding_currency = 120;
            field_set(r.status, "O");
            open_item("INV0002", 10.00, "INV", "C100");
            slitem_x x{};
            field_set(x.vat_register, "W01");
            field_set(x.vat_type, "P");
            field_set(x.vat_protocol, "0000000005");
            FXMarkColumns(76, -1);
            // Written together with its extension, because the register, the VAT type and the
            // protocol number that tie the item to the waiting entry are columns of the extension.
            ASSERT_TRUE(FileWritex(76, 1, -1, &r, &x, 0, 0, sizeof x));
            FileCloseAll();
        }
        put_journals({{"SJ0014", "JNL60", "/001", -60.00, 0, {{"INV0001", 60.00}}, "C100"},
                      {"SJ0014", "JNL60", "/002", 0, 0, {{"INV0002", c.second_line_exceeds ? 50.00 : 5.00}}, "C100"}});
        const auto [outcome, transcript] = post("SJ0014", "F9\nENTER\nENTER\n");
        ASSERT_EQ(outcome, SL_JRN_POSTED) << transcript << log();
        EXPECT_EQ(flags("SJ0014"), c.flags);
        EXPECT_EQ(register_rows("N01").size(), c.moved_entries) << log();
        const auto waiting = register_rows("W01");
        ASSERT_EQ(waiting.size(), 1u);
        // When the journal posts, the whole 20.00 leaves the waiting entry although only 60.00 of
        // the invoice's 120.00 is allocated. The waiting row itself stays in the register, with
        // nothing left to wait for.
        EXPECT_DOUBLE_EQ(waiting[0].waiting1, c.moved_entries ? 0 : 20);
    }
}

// Parameterised cases run only when the suite is instantiated, which this line does for the
// backends.
BACKEND_TESTS(SalesJournalPosting);

}  // namespace
