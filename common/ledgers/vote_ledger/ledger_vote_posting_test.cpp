/*
 * Posts small purchase, sales, cash-book and journal batches into the vote ledger and checks the
 * lines that result. A test writes its source rows at fixed byte offsets, calls vl_post_ledger or
 * vl_post_returned_cash through run, then reads back the "vlp" work file with kept_files, along
 * with invoice statuses, extension rows or vote transactions. The tests share one company and one
 * work directory, so SetUp empties the tables it relies on and removes old work files before the
 * posting. Key strokes and typed amounts come from a script, and popups are looked for in the
 * transcript. The suite runs once for each store that backends returns.
 */
#include "common/ledgers/vote_ledger/ledger_vote_posting.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "common/ledgers/journals/journal_record.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "common/ledgers/vote_ledger/vote_posting.h"
#include "common/ledgers/vote_ledger/vote_test_support.h"
#include "platform/print/runlog.h"
#include "records/access/record_access.h"
#include "records/tables/journal_io.h"
#include "records/tables/purchase_cash_io.h"
#include "records/tables/sales_cash_io.h"
#include "tables/ledger_services.h"
#include "tables/purchase_ledger_items.h"
#include "tables/vat.h"
#include "tables/vote_ledger.h"
#include "common/screens/testing/idle_check_scope.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace vote_test;

// The lines of the vote posting files that the runs kept (DEBUG), the
// HEADER lines aside.
struct kept_file {
    // The last HEADER line of the file. The 14 characters from offset 24 name the ledger and the
    // period, such as "A/P Period 05 ".
    std::string header;
    std::vector<nl_posting_line> lines;
};

// Reads back every work file whose name begins with "vlp". Directory order is not defined, so the
// tests assert that there is exactly one file before they look at files[0]. A directory that
// cannot be read gives an empty list, not an exception, because of the error code.
std::vector<kept_file> kept_files() {
    std::vector<kept_file> files;
    const std::filesystem::path dir = db_resolve_path(buildpath("WORKDD", ""));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (e.path().filename().string().rfind("vlp", 0) != 0) continue;
        kept_file f;
        const std::string text = slurp(e.path());
        for (size_t from = 0; from < text.size();) {
            // A last line without a newline gives npos here. substr then stops at the end of the
            // text, and from is set to text.size() so that the loop ends.
            const size_t nl = text.find('\n', from);
            const std::string line = text.substr(from, nl - from);
            from = nl == std::string::npos ? text.size() : nl + 1;
            if (line.rfind("HEADER", 0) == 0) f.header = line;
            else if (!nl_is_euro_line(line.c_str())) {
                // Euro lines are left out, so the line counts in the tests are of ordinary posting
                // lines only.
                nl_posting_line l{};
                nlpf_detail_parse(line, &l);
                f.lines.push_back(l);
            }
        }
        files.push_back(f);
    }
    return files;
}

// The file names carry a unique number, so a new run does not replace the file of an earlier one.
// Without this removal the tests that expect a single file would also find the older ones.
void remove_kept_files() {
    const std::filesystem::path dir = db_resolve_path(buildpath("WORKDD", ""));
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind("vlp", 0) == 0) std::filesystem::remove(e.path(), ec);
}

int count_rows(const char* path) {
    const dbi_handle h(dbi_open(path, 0, 0, 0));
    int n = 0;
    char key[RECORD_KEY_MAX] = {};
    // The first read positions on the lowest key and the later ones step on from it. A negative
    // result ends the count, so an empty table gives 0.
    for (int mode = DBI_FIRST; dbi_read(h.get(), mode, key, 1, 0, nullptr, 0) >= 0; mode = DBI_NEXT) ++n;
    return n;
}

std::string code(const nl_posting_line& l) { return std::string(rtrim(l.nlcode)); }
// The third analysis field holds the kind of the line: "G" for goods, "V" for VAT, or blank when
// the source line had none.
std::string kind(const nl_posting_line& l) { return std::string(rtrim(l.analysis[2])); }

// A short code of the company's nominal ledger, so that an invoice line of
// that code posts to it unmapped.
void nl_short_code(const char* c) {
    nlcode_row r{};
    field_pad(r.short_code, sizeof r.short_code, c);
    // Four bytes without a terminator: the line number is a fixed-width field, filled from the
    // right.
    std::memcpy(r.line_no, "   1", 4);
    field_set(r.description, std::string("Code ") + c);
    put_row("nl/nlcode.m", r);
}

// One analysis line of a purchase invoice or of a cash-book document. The job is written for
// purchase invoices only; cb_row ignores it.
struct inv_line {
    const char* code;
    const char* kind;
    double amount;
    const char* job = "";
};

// A purchase invoice of one record and its item (amount to post `open`).
void purchase_invoice(const char* batch, const char* supplier, const char* number, const std::vector<inv_line>& lines,
                      double open, char status = 'Y') {
    std::vector<char> row(1393, '\0');
    // The key is 6 + 8 + 10 characters and "/001", 28 in all; the copy of 29 bytes takes the
    // terminator with it. vote_status and the extension reads build the same text, so the padding
    // must stay alike in all of them.
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", batch, supplier, number);
    std::memcpy(row.data(), key, 29);
    std::memcpy(row.data() + 42, "10/05/26", 8);
    double total = 0;
    // Each attribute of the lines is an array of its own with its own stride. The kinds start at
    // 1188 and take 2 bytes each, so an eleventh would fall on 1208, where the VAT codes begin:
    // pass at most ten lines.
    for (size_t n = 0; n < lines.size(); ++n) {
        std::snprintf(row.data() + 142 + 18 * n, 17, "%s", lines[n].code);
        std::snprintf(row.data() + 662 + 12 * n, 11, "%s", lines[n].job);
        std::memcpy(row.data() + 902 + 8 * n, &lines[n].amount, 8);
        std::snprintf(row.data() + 1188 + 2 * n, 2, "%s", lines[n].kind);
        std::memcpy(row.data() + 1208 + 4 * n, "S  ", 4);
        total += lines[n].amount;
    }
    // The invoice total is the sum of its lines. A posting is a part posting when `open` is
    // smaller than this total, as with 33.33 of 100.00.
    std::memcpy(row.data() + 118, &total, 8);
    // The vote status. In these tests a full posting turns 'Y' into 'P' and 'H' into 'F', while a
    // part posting leaves 'Y' as it is.
    row[1332] = status;
    const dbi_handle invoices(dbi_open("pl/plinv.m", 1, 0, 1));
    ASSERT_GE(dbi_write(invoices.get(), row.data(), 1393, 0), 0) << dbi_errmsg();
    plitem_row item{};
    field_pad(item.supplier_no, sizeof item.supplier_no, supplier);
    field_pad(item.invoice_no, sizeof item.invoice_no, number);
    // The two amounts are set by byte offset into the item, and memcpy avoids any demand on the
    // alignment of those offsets.
    char* raw = reinterpret_cast<char*>(&item);
    const double zero = 0;
    std::memcpy(raw + 72, &open, 8);
    std::memcpy(raw + 56, &zero, 8);
    put_row("pl/plitem.m", item);
}

// Gives '?' for an invoice that is not on file, which no test expects, so a missing row fails the
// comparison instead of passing for some status.
char vote_status(const char* batch, const char* supplier, const char* number) {
    std::vector<char> row(1393, '\0');
    char key[64];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", batch, supplier, number);
    const dbi_handle invoices(dbi_open("pl/plinv.m", 0, 0, 0));
    if (dbi_read(invoices.get(), DBI_EQUAL, key, 1, 0, row.data(), 1393) < 0) return '?';
    return row[1332];
}

class LedgerVotePosting : public ::testing::TestWithParam<std::string> {
public:
    // Builds the data that the tests have in common: nominal codes 1000, 2000 and 3000, supplier
    // control account 9000, VAT code "S" at 17.5 with its account 3000, and 9999 as the vote
    // ledger's VAT control account. The backend must be open before any table is touched, and a
    // store that cannot be opened skips the test.
    void SetUp() override {
        if (!open_backend(GetParam())) GTEST_SKIP() << "no PostgreSQL server: set VESTRA_PG";
        vote_ledger_company();
        for (const char* t : {"pl/plinv.m", "pl/plitem.m", "pl/plvlex.m", "pl/plsupp.m", "nl/nlcode.m",
                              "ce/cecont.m", "ce/cevat.m", "vl/vlvat.m"})
            clear_table(t);
        for (const char* c : {"1000", "2000", "3000"}) nl_short_code(c);
        cecont_row control{};
        // The contra key is "P" padded to ten characters. This row is where the purchase tests get
        // 9000 for their balancing lines; the test that clears the table again shows the posting
        // refused.
        std::snprintf(control.contra_key, sizeof control.contra_key, "%-10.10s", "P");
        field_set(control.control_account, "9000");
        put_row("ce/cecont.m", control);
        cevat_row vat{};
        field_set(vat.vat_code, "S");
        field_set(vat.description, "Standard rate");
        field_set(vat.nominal_account, "3000");
        vat.rate = 17.5;
        put_row("ce/cevat.m", vat);
        set_key("VLVATCONTS", "9999");
        set_vl_key("VLVATCONTS", "9999");
        // Job-cost votes need JCVOTE to be "YES", so with the key cleared the postings stay in the
        // one work file that the tests count.
        set_key("JCVOTE", nullptr);
        set_key("NLGROUPNO", "0000000001");
        remove_kept_files();
    }
    void TearDown() override {
        remove_kept_files();
        db_company_open("t1");
    }
    // Runs body with the vote posting registered and DEBUG set, which keeps the work file for
    // kept_files to read. DEBUG is unset again afterwards so that later code does not see it. The
    // script holds the keys and amounts for the screens the posting shows; the empty default suits
    // a posting that asks nothing.
    child_result run(const std::function<void()>& body, const std::string& script = "") {
        return in_process(
            [&] {
                vl_posting_register();
                setenv("DEBUG", "Y", 1);
                body();
                unsetenv("DEBUG");
            },
            script, GetParam().c_str());
    }
};

// ---------------------------------------------------------------- purchase invoices

struct method_case {
    const char* methods;  // VLVATMETH: first and second method
    std::vector<std::pair<const char*, double>> lines;
};

// The same invoice, 100.00 of goods and 17.50 of VAT, goes through three methods. With "22" the
// VAT follows each goods line to its own code as a separate line: 60.00 and 10.50, then 40.00 and
// 7.00. With "11" it is added into the goods line, giving 70.50 and 47.00. With "33" it goes to
// the VAT control account 9999. The lines before the control line add up to 117.50 each time.
TEST_P(LedgerVotePosting, AnInvoiceIsSharedOverItsLinesByTheVatMethodOfItsCode) {
    const method_case cases[] = {
        {"22", {{"1000", 60.00}, {"1000", 10.50}, {"2000", 40.00}, {"2000", 7.00}, {"9000", -117.50}}},
        {"11", {{"1000", 70.50}, {"2000", 47.00}, {"9000", -117.50}}},
        {"33", {{"1000", 60.00}, {"9999", 10.50}, {"2000", 40.00}, {"9999", 7.00}, {"9000", -117.50}}},
    };
    for (const method_case& c : cases) {
        SCOPED_TRACE(c.methods);
        // The posting of the previous method left the invoice paid in the vote ledger, so each
        // case starts from a fresh invoice and item.
        clear_table("pl/plinv.m");
        clear_table("pl/plitem.m");
        set_key("VLVATMETH", c.methods);
        set_vl_key("VLVATMETH", c.methods);
        remove_kept_files();
        // The "V" line has code 3000, yet no expected line carries 3000: its 17.50 is shared over
        // the goods lines in proportion, 17.50 * 60 / 100 = 10.50 and 17.50 * 40 / 100 = 7.00.
        purchase_invoice("PI0001", "SUP00001", "INV0000001",
                         {{"1000", "G", 60.00}, {"2000", "G", 40.00}, {"3000", "V", 17.50}}, 117.50);
        const child_result r = run([] { vl_post_ledger("PI", "PI0001", "05"); });
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::vector<kept_file> files = kept_files();
        ASSERT_EQ(files.size(), 1u);
        const std::vector<nl_posting_line>& lines = files[0].lines;
        // Must be an ASSERT: the loop below indexes both lists by the same counter.
        ASSERT_EQ(lines.size(), c.lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(code(lines[i]), c.lines[i].first) << i;
            EXPECT_NEAR(lines[i].journal_value, c.lines[i].second, 1e-9) << i;
            EXPECT_EQ(std::string(lines[i].origin), "PC");
        }
        EXPECT_EQ(files[0].header.substr(24, 14), "A/P Period 05 ");
        // Paid in full: the invoice is cleared and has no extension.
        EXPECT_EQ(vote_status("PI0001", "SUP00001", "INV0000001"), 'P');
        EXPECT_EQ(count_rows("pl/plvlex.m"), 0);
    }
}

// Neither line has a kind, so both are posted whole to their codes although they carry VAT code
// "S" and the method is "22". The third line is the control line.
TEST_P(LedgerVotePosting, WithoutGoodsLinesEveryCodedLineIsPostedAndNoVat) {
    set_key("VLVATMETH", "22");
    purchase_invoice("PI0002", "SUP00001", "INV0000002", {{"1000", "", 30.00}, {"2000", "", 20.00}}, 50.00, 'H');
    const child_result r = run([] { vl_post_ledger("PI", "PI0002", "05"); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].lines.size(), 3u);
    EXPECT_NEAR(files[0].lines[0].journal_value, 30.00, 1e-9);
    EXPECT_NEAR(files[0].lines[1].journal_value, 20.00, 1e-9);
    EXPECT_EQ(kind(files[0].lines[0]), "");
    // An invoice that starts at 'H' ends at 'F' when fully posted, where one that starts at 'Y'
    // ends at 'P'.
    EXPECT_EQ(vote_status("PI0002", "SUP00001", "INV0000002"), 'F');
}

// The exact shares are 33.34 * 0.3333 = 11.1122 and 33.33 * 0.3333 = 11.1089, so each rounds to
// 11.11. The test holds the sum of the three lines to 33.33 and not the single amounts, since the
// sum is what must agree with the control line.
TEST_P(LedgerVotePosting, APartPostingSharesWhatIsOpenAndRecordsItInTheExtension) {
    set_key("VLVATMETH", "22");
    // 33.33 of 100.00: the thirds round to 11.11 each, and the first row
    // takes what the rounding misses.
    purchase_invoice("PI0003", "SUP00001", "INV0000003",
                     {{"1000", "", 33.34}, {"2000", "", 33.33}, {"1000", "", 33.33}}, 33.33);
    // The thirds do not fall evenly on the lines: the clerk is asked, and
    // takes the system's shares.
    const child_result r = run([] { vl_post_ledger("PI", "PI0003", "05"); }, "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPLIST"), std::string::npos) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].lines.size(), 4u);
    double sum = 0;
    for (size_t i = 0; i < 3; ++i) sum += files[0].lines[i].journal_value;
    EXPECT_NEAR(sum, 33.33, 1e-9);
    EXPECT_NEAR(files[0].lines[3].journal_value, -33.33, 1e-9);
    // 66.67 of the invoice is still to be posted, so its status must not move to paid. The
    // extension row holds what has been posted so far.
    EXPECT_EQ(vote_status("PI0003", "SUP00001", "INV0000003"), 'Y');
    const dbi_handle ext(dbi_open("pl/plvlex.m", 0, 0, 0));
    plvlex_row x{};
    char key[64];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "PI0003", "SUP00001", "INV0000003");
    ASSERT_GE(dbi_read(ext.get(), DBI_EQUAL, key, 1, 0, &x, sizeof x), 0);
    EXPECT_NEAR(x.posted_total, 33.33, 1e-9);
    // posted_lines is a run of 8-byte amounts, one for each analysis line, so offsets 0, 8 and 16
    // are the first three lines. Together they must equal posted_total.
    EXPECT_NEAR(at(x.posted_lines, 0) + at(x.posted_lines, 8) + at(x.posted_lines, 16), 33.33, 1e-9);
}

// The clerk shares an uneven part payment by hand: the posting lines and
// the invoice's extension take his amounts.
TEST_P(LedgerVotePosting, APartPostingSharedByTheClerkPostsHisAmounts) {
    set_key("VLVATMETH", "22");
    purchase_invoice("PI0006", "SUP00001", "INV0000006",
                     {{"1000", "", 33.34}, {"2000", "", 33.33}, {"3000", "", 33.33}}, 33.33);
    // The clerk is asked and changes the shares inside the posting's
    // transaction: the shares' work table commits each write by itself, so
    // the work directory's store, which every clerk's work tables share, is
    // not held while he answers.
    const std::string check = common_test::idle_check_file("vl-apportion-idle");
    child_result r;
    {
        // The scope must surround the whole run, and it ends before the file is read below.
        const idle_check_scope listed(check);
        // The clerk types 13.33 for the first line and 8.89 for the second, then accepts with F9.
        // The third keeps the proposed 11.11, and 13.33 + 8.89 + 11.11 is again the 33.33 to be
        // posted.
        r = run([] { vl_post_ledger("PI", "PI0006", "05"); }, "SIZE 80x24\nF4\n=13.33\nF8\n=8.89\nF1\nF9\n");
    }
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(slurp(check), "") << "the clerk was asked with a write open";
    std::remove(check.c_str());
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].lines.size(), 4u);
    const double expected[] = {13.33, 8.89, 11.11, -33.33};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(files[0].lines[i].journal_value, expected[i], 1e-9) << i;
    const dbi_handle ext(dbi_open("pl/plvlex.m", 0, 0, 0));
    plvlex_row x{};
    char key[64];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s/001", "PI0006", "SUP00001", "INV0000006");
    ASSERT_GE(dbi_read(ext.get(), DBI_EQUAL, key, 1, 0, &x, sizeof x), 0);
    // The extension must hold the typed amounts and not the proposed 11.11, so that it agrees with
    // the lines that were posted.
    EXPECT_NEAR(at(x.posted_lines, 0), 13.33, 1e-9);
    EXPECT_NEAR(at(x.posted_lines, 8), 8.89, 1e-9);
}

// With type "PX" the batch argument is the path of a list table, and the invoices may come from
// different batches. Each invoice gets its own control line straight after its analysis lines, so
// the file reads 1000, -10.00, 2000, -20.00 and not one control line of -30.00.
TEST_P(LedgerVotePosting, AListOfInvoicesOfTwoBatchesPostsEachWithItsControlLine) {
    set_key("VLVATMETH", "22");
    purchase_invoice("PI0004", "SUP00001", "INV0000004", {{"1000", "", 10.00}}, 10.00);
    purchase_invoice("PI0005", "SUP00001", "INV0000005", {{"2000", "", 20.00}}, 20.00);
    const std::string list = db_resolve_path(buildpath("WORKDD", "vlist.t"));
    dbi_drop(list.c_str(), 0, 0);
    // Rows of 30 bytes with one key over the first 24. A table left by an earlier run is dropped
    // first, since its rows would be posted as well.
    ASSERT_GE(dbi_create(list.c_str(), 0, 30, -1, 1, {{0, 24}}), 0);
    {
        const dbi_handle h(dbi_open(list.c_str(), 1, 0, 1));
        // Batch, supplier and invoice number, 6 + 8 + 10 characters, without the "/001" of the
        // invoice row.
        for (const char* k : {"PI0004SUP00001INV0000004", "PI0005SUP00001INV0000005"}) {
            char row[30] = {};
            std::memcpy(row, k, 24);
            ASSERT_GE(dbi_write(h.get(), row, 30, 0), 0);
        }
    }
    const child_result r = run([&] { vl_post_ledger("PX", list.c_str(), "05"); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].lines.size(), 4u);
    EXPECT_EQ(code(files[0].lines[0]), "1000");
    EXPECT_NEAR(files[0].lines[1].journal_value, -10.00, 1e-9);
    EXPECT_EQ(code(files[0].lines[2]), "2000");
    EXPECT_NEAR(files[0].lines[3].journal_value, -20.00, 1e-9);
    // The journal number is the batch of the invoice itself, not the name of the list.
    EXPECT_EQ(std::string(rtrim(files[0].lines[3].journal_no)), "PI0005");
    dbi_drop(list.c_str(), 0, 0);
}

// With no contra row there is no control account for the supplier. The posting engine must then
// refuse the batch and leave no transaction in the vote ledger, and the call returns -1.
TEST_P(LedgerVotePosting, ASupplierWithoutContraRowReachesNoAccountOfThePlaceholder) {
    clear_table("ce/cecont.m");
    set_key("VLVATMETH", "22");
    purchase_invoice("PI0006", "SUP00009", "INV0000006", {{"1000", "", 10.00}}, 10.00);
    // The expectation on the return value sits inside the body because run returns only the exit
    // status and the transcript. The two ENTER keys answer the popups for the refusal and for the
    // held journal.
    const child_result r = run([] { EXPECT_EQ(vl_post_ledger("PI", "PI0006", "05"), -1); }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP nl_posting_failed"), std::string::npos) << r.transcript;
    EXPECT_TRUE(transactions("vl/nltran.m").empty());
    // The refused batch became a held journal of the vote ledger, which
    // carries the invoice from here.
    EXPECT_NE(r.transcript.find("POPUP journal_created"), std::string::npos) << r.transcript;
    EXPECT_EQ(vote_status("PI0006", "SUP00009", "INV0000006"), 'P');
}

// The references hold a parent path, a quote and a slash. Each must be turned away before a work
// file is made or an invoice is touched, so the directory stays empty and the status stays 'Y'.
TEST_P(LedgerVotePosting, ABatchReferenceThatIsNoPlainNamePostsNothing) {
    purchase_invoice("PI0007", "SUP00001", "INV0000007", {{"1000", "", 10.00}}, 10.00);
    for (const char* bad : {"../PI07", "PI'07", "a/b"}) {
        const child_result r = run([&] { EXPECT_EQ(vl_post_ledger("PI", bad, "05"), -1); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP file_not_found"), std::string::npos) << r.transcript;
    }
    EXPECT_TRUE(kept_files().empty());
    EXPECT_EQ(vote_status("PI0007", "SUP00001", "INV0000007"), 'Y');
}

// ---------------------------------------------------------------- cash-book batches

// A cash-book document of one row: payee account, amount, lines.
void cb_row(const char* batch, const char* reference, const char* account, const std::vector<inv_line>& lines) {
    std::vector<char> row(1107, '\0');
    // 8 + 10 + 8 characters and a line number padded to 6 make 32, and just these are copied,
    // without the terminator.
    char key[40];
    std::snprintf(key, sizeof key, "%-8.8s%-10.10s%-8.8s%6d", batch, reference, account, 1);
    std::memcpy(row.data(), key, 32);
    std::memcpy(row.data() + 192, "10/05/26", 8);
    double total = 0;
    // The arrays of this row have room for ten lines: ten codes of 18 bytes from 208 end at 388,
    // where the descriptions begin, and the later arrays meet in the same way. Pass no more than
    // ten.
    for (size_t n = 0; n < lines.size(); ++n) {
        std::snprintf(row.data() + 208 + 18 * n, 17, "%s", lines[n].code);
        std::snprintf(row.data() + 388 + 22 * n, 21, "Line %d", static_cast<int>(n % 10) + 1);
        std::memcpy(row.data() + 608 + 4 * n, "S  ", 4);
        std::snprintf(row.data() + 648 + 2 * n, 2, "%s", lines[n].kind);
        std::memcpy(row.data() + 668 + 8 * n, &lines[n].amount, 8);
        total += lines[n].amount;
    }
    std::memcpy(row.data() + 200, &total, 8);
    const dbi_handle rows(dbi_open("cb/cbbatch.m", 1, 0, 1));
    ASSERT_GE(dbi_write(rows.get(), row.data(), 1107, 0), 0) << dbi_errmsg();
}

TEST_P(LedgerVotePosting, ACashBookPaymentPostsItsLinesByVatCodeAndTheBankLine) {
    clear_table("cb/cbbatch.m");
    set_key("VLVATMETH", "22");
    // CBBANK01 ties the account of the document to bank 01, and VLSPBANK01 gives the vote-ledger
    // account that payments from that bank are posted to.
    set_key("CBBANK01", "BANKACC1");
    set_key("VLSPBANK01", "9000");
    cb_row("CB000001", "PAY0000001", "BANKACC1", {{"1000", "G", 60.00}, {"2000", "G", 40.00}, {"3000", "V", 17.50}});
    const child_result r = run([] { vl_post_ledger("CP", "CB000001", "05"); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<nl_posting_line>& l = files[0].lines;
    // The same split as a purchase invoice under method "22", but the balancing -117.50 is the
    // bank line and not a supplier control line.
    const std::vector<std::pair<const char*, double>> expected = {
        {"1000", 60.00}, {"1000", 10.50}, {"2000", 40.00}, {"2000", 7.00}, {"9000", -117.50}};
    ASSERT_EQ(l.size(), expected.size());
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(code(l[i]), expected[i].first) << i;
        EXPECT_NEAR(l[i].journal_value, expected[i].second, 1e-9) << i;
        // "CB" is put before the batch reference, so batch CB000001 gives CBCB000001.
        EXPECT_EQ(std::string(rtrim(l[i].journal_no)), "CBCB000001");
        EXPECT_EQ(std::string(l[i].origin), "CB");
    }
    EXPECT_EQ(files[0].header.substr(24, 14), "C/M Period 05 ");
}

TEST_P(LedgerVotePosting, ACashBookBatchWhoseBankHasNoVoteAccountPostsNothing) {
    clear_table("cb/cbbatch.m");
    set_key("CBBANK02", "BANKACC2");
    // The cash book knows bank 02 but the vote ledger has no account for it. The posting must stop
    // before it makes a work file, so not even a file with a header alone is left.
    set_key("VLBANK02", nullptr);
    cb_row("CB000002", "PAY0000002", "BANKACC2", {{"1000", "G", 10.00}});
    const child_result r = run([] { EXPECT_EQ(vl_post_ledger("CR", "CB000002", "05"), -1); }, "ENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP bank_not_found"), std::string::npos) << r.transcript;
    EXPECT_TRUE(kept_files().empty());
}

// ---------------------------------------------------------------- sales cash

TEST_P(LedgerVotePosting, ASalesReceiptBatchSharesItsListedCashOverTheInvoicesPaid) {
    // SetUp clears only the purchase side and the common tables, so the sales tables are emptied
    // here.
    for (const char* t : {"sl/slinv.m", "sl/slvlex.m", "sl/slcash.m", "sl/slcust.m"}) clear_table(t);
    cecont_row control{};
    // "R" is the contra key of the sales control account, as "P" is that of the purchase one. The
    // 5.00 that belongs to no invoice ends up on this 8000.
    std::snprintf(control.contra_key, sizeof control.contra_key, "%-10.10s", "R");
    field_set(control.control_account, "8000");
    put_row("ce/cecont.m", control);
    set_key("VLSRBANK01", "9100");
    // The invoice paid: one goods line of 100.00.
    {
        std::vector<char> row(1376, '\0');
        std::snprintf(row.data(), 30, "%-6.6s%-8.8s%-10.10s/001", "SI0001", "CUS00001", "INV0000001");
        std::memcpy(row.data() + 42, "10/05/26", 8);
        std::snprintf(row.data() + 142, 17, "%s", "1000");
        const double amount = 100.00;
        std::memcpy(row.data() + 902, &amount, 8);
        std::memcpy(row.data() + 118, &amount, 8);
        // In a sales invoice the kinds begin at 1145 and the status is at 1357, against 1188 and
        // 1332 in a purchase invoice. The key, date, total, codes and amounts are at the same
        // offsets in both.
        std::memcpy(row.data() + 1145, "G", 2);
        row[1357] = 'Y';
        const dbi_handle invoices(dbi_open("sl/slinv.m", 1, 0, 1));
        ASSERT_GE(dbi_write(invoices.get(), row.data(), 1376, 0), 0) << dbi_errmsg();
    }
    // Two cash items of the batch: the first is listed in the allocation
    // file (100.00 to the invoice and 5.00 to an item that is no invoice),
    // the second is not.
    {
        const int h = FileOpen(SLCASH_FILE, 1);
        ASSERT_GE(h, 0);
        for (const char* reference : {"CSH1", "CSH2"}) {
            std::vector<char> row(SLCASH_NATIVE_LENGTH, '\0');
            std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", "SC0001", "CUS00001", reference);
            std::memcpy(row.data() + 30, "14/05/26", 8);
            std::memcpy(row.data() + 40, "01", 2);
            // The allocations are parallel arrays: references every 12 bytes from 174 and amounts
            // every 8 bytes from 542. Together they use up the cash amount, 100.00 + 5.00 =
            // 105.00.
            const double amount = 105.00, alloc1 = 100.00, alloc2 = 5.00;
            std::memcpy(row.data() + 106, &amount, 8);
            std::snprintf(row.data() + 174, 11, "%s", "INV0000001");
            std::memcpy(row.data() + 542, &alloc1, 8);
            std::snprintf(row.data() + 186, 11, "%s", "OLDCASH");
            std::memcpy(row.data() + 550, &alloc2, 8);
            slcash_write(h, row.data(), nullptr, 0);
            ASSERT_GE(errcode, 0);
        }
        // The cash table is closed before the posting opens the data for itself.
        FileCloseAll();
        const std::string file = buildpath("WORKDD", "SC0001V");
        dbi_drop(file.c_str(), 0, 0);
        ASSERT_EQ(dbi_create(file.c_str(), 0, 26, -1, 1, {{0, 24}}), 0);
        const dbi_handle list(dbi_open(file.c_str(), 2, 0, 1));
        // The entry is the cash item's key without "/001", 24 characters and a terminator. Only
        // CSH1 is entered; were CSH2 posted too, the bank line would not be 105.00.
        char entry[26] = {};
        std::snprintf(entry, sizeof entry, "%-6.6s%-8.8s%-10.10s", "SC0001", "CUS00001", "CSH1");
        ASSERT_GE(dbi_write(list.get(), entry, sizeof entry, 0), 0);
    }
    const child_result r = run([] { vl_post_ledger("SR", "SC0001", "05"); }, "ENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<nl_posting_line>& l = files[0].lines;
    // The invoice's share (its VAT code has no VAT, a line of nothing), the
    // allocation to no invoice on the control account and the bank line.
    const std::vector<std::pair<const char*, double>> expected = {
        {"1000", -100.00}, {"1000", 0}, {"8000", -5.00}, {"9100", 105.00}};
    std::string shown;
    for (const auto& x : l) shown += code(x) + " " + std::to_string(x.journal_value) + " " + kind(x) + "\n";
    ASSERT_EQ(l.size(), expected.size()) << shown;
    for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_EQ(code(l[i]), expected[i].first) << i;
        EXPECT_NEAR(l[i].journal_value, expected[i].second, 1e-9) << i;
        EXPECT_EQ(std::string(l[i].origin), "SC");
    }
    EXPECT_EQ(files[0].header.substr(24, 14), "A/R Period 05 ");
}

// Here the bank is found and the work file already begun when the allocation file turns out to be
// missing. The clerk sees "file_not_found" and the file holds its header without any line, unlike
// a missing bank account, which leaves no file.
TEST_P(LedgerVotePosting, ASalesCashBatchWithoutItsAllocationFilePostsTheHeaderOnly) {
    clear_table("sl/slcash.m");
    dbi_drop(buildpath("WORKDD", "SC0002V").c_str(), 0, 0);
    {
        const int h = FileOpen(SLCASH_FILE, 1);
        std::vector<char> row(SLCASH_NATIVE_LENGTH, '\0');
        std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", "SC0002", "CUS00001", "CSH3");
        std::memcpy(row.data() + 40, "01", 2);
        slcash_write(h, row.data(), nullptr, 0);
        ASSERT_GE(errcode, 0);
        FileCloseAll();
    }
    const child_result r = run([] { vl_post_ledger("SR", "SC0002", "05"); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("file_not_found"), std::string::npos) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(files[0].lines.empty());
}

// Runs the same batch as payments and as refunds received. The amounts must be the same with all
// signs turned round: "PP" posts 100.00, 5.00 and -105.00, and "PR" posts -100.00, -5.00 and
// 105.00.
TEST_P(LedgerVotePosting, PurchaseCashSharesItsListedPaymentsOverTheInvoicesPaid) {
    struct sign_case {
        const char* type;
        double sign;  // payments post as the ledger holds them, refunds received turned round
    };
    set_key("VLSPBANK01", "9200");
    for (const sign_case c : {sign_case{"PP", 1}, sign_case{"PR", -1}}) {
        SCOPED_TRACE(c.type);
        // The first pass marks the invoice and adds cash rows, so the second needs empty tables to
        // post the same amounts again.
        for (const char* t : {"pl/plinv.m", "pl/plitem.m", "pl/plvlex.m", "pl/plcash.m"}) clear_table(t);
        remove_kept_files();
        // The invoice has a goods line under "S" but no "V" line. Its VAT share is therefore 0
        // although the code has a rate of 17.5: the VAT comes from the invoice, not from the rate.
        purchase_invoice("PI0001", "SUP00001", "INV0000001", {{"1000", "G", 100.00}}, 100.00);
        // Two payments of the batch: the first is listed in the allocation
        // file (100.00 to the invoice and 5.00 to an item that is no
        // invoice), the second is not.
        {
            const int h = FileOpen(PLCASH_FILE, 1);
            ASSERT_GE(h, 0);
            for (const char* reference : {"PAY1", "PAY2"}) {
                std::vector<char> row(PLCASH_NATIVE_LENGTH, '\0');
                std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", "PC0001", "SUP00001", reference);
                std::memcpy(row.data() + 30, "14/05/26", 8);
                std::memcpy(row.data() + 40, "01", 2);
                const double amount = 105.00, alloc1 = 100.00, alloc2 = 5.00;
                std::memcpy(row.data() + 106, &amount, 8);
                std::snprintf(row.data() + 174, 11, "%s", "INV0000001");
                std::memcpy(row.data() + 542, &alloc1, 8);
                std::snprintf(row.data() + 186, 11, "%s", "OLDPAY");
                std::memcpy(row.data() + 550, &alloc2, 8);
                plcash_write(h, row.data());
                ASSERT_GE(errcode, 0);
            }
            FileCloseAll();
            const std::string file = buildpath("WORKDD", "PC0001V");
            dbi_drop(file.c_str(), 0, 0);
            ASSERT_EQ(dbi_create(file.c_str(), 0, 26, -1, 1, {{0, 24}}), 0);
            const dbi_handle list(dbi_open(file.c_str(), 2, 0, 1));
            char entry[26] = {};
            std::snprintf(entry, sizeof entry, "%-6.6s%-8.8s%-10.10s", "PC0001", "SUP00001", "PAY1");
            ASSERT_GE(dbi_write(list.get(), entry, sizeof entry, 0), 0);
        }
        const std::string type = c.type;
        const child_result r = run([&] { vl_post_ledger(type.c_str(), "PC0001", "05"); }, "ENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::vector<kept_file> files = kept_files();
        ASSERT_EQ(files.size(), 1u);
        const std::vector<nl_posting_line>& l = files[0].lines;
        std::string shown;
        for (const auto& x : l) shown += code(x) + " " + std::to_string(x.journal_value) + " " + kind(x) + "\n";
        // The invoice's goods share (and the VAT share of its code, nothing),
        // the allocation to no invoice on the supplier's control account and
        // the bank line of the payment listed.
        const std::vector<std::pair<const char*, double>> expected = {
            {"1000", 100.00}, {"1000", 0}, {"9000", 5.00}, {"9200", -105.00}};
        ASSERT_EQ(l.size(), expected.size()) << shown;
        double total = 0;
        for (size_t i = 0; i < l.size(); ++i) {
            EXPECT_EQ(code(l[i]), expected[i].first) << i << "\n" << shown;
            EXPECT_NEAR(l[i].journal_value, c.sign * expected[i].second, 1e-9) << i << "\n" << shown;
            EXPECT_EQ(std::string(l[i].origin), "PC");
            total += l[i].journal_value;
        }
        // The lines of the file must balance whichever way the signs go.
        EXPECT_NEAR(total, 0, 1e-9) << shown;
        EXPECT_EQ(files[0].header.substr(24, 14), "A/P Period 05 ");
    }
}

TEST_P(LedgerVotePosting, APurchaseCashBatchWhoseBankHasNoVoteAccountPostsNothing) {
    clear_table("pl/plcash.m");
    {
        const int h = FileOpen(PLCASH_FILE, 1);
        std::vector<char> row(PLCASH_NATIVE_LENGTH, '\0');
        std::snprintf(row.data(), 31, "%-6.6s%-8.8s%-10.10s/001", "PC0002", "SUP00001", "PAY3");
        // No account is set up for bank 77. No allocation file is written either, and the popup is
        // still the one for the bank, so the bank is looked up first.
        std::memcpy(row.data() + 40, "77", 2);
        plcash_write(h, row.data());
        ASSERT_GE(errcode, 0);
        FileCloseAll();
    }
    const child_result r = run([] { vl_post_ledger("PP", "PC0002", "05"); }, "ENTER\n");
    EXPECT_NE(r.transcript.find("bank_not_found"), std::string::npos) << r.transcript;
    EXPECT_TRUE(kept_files().empty());
}

// ---------------------------------------------------------------- returned cash

TEST_P(LedgerVotePosting, ReturnedCashGoesFromTheControlAccountToTheBank) {
    set_key("VLSRBANK01", "2000");
    const child_result r = run([] {
        // The parameter is a plain char pointer, so the reference has to be a writable array and
        // not a literal.
        char reference[] = "RET0000001";
        const char* bank = vl_post_returned_cash("01", "10/05/26", reference, "PP", 25.00, "SUP00001", "", "05",
                                                 "10/05/26");
        // Must stop on null, since the next line reads the text.
        ASSERT_NE(bank, nullptr);
        EXPECT_EQ(std::string(rtrim(bank)), "9000");
        // Bank 07 has no vote-ledger account, so the result is null. The count of one work file
        // below shows that this second call posted nothing.
        EXPECT_EQ(vl_post_returned_cash("07", "10/05/26", reference, "PP", 25.00, "SUP00001", "", "05", ""), nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<nl_posting_line>& l = files[0].lines;
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(code(l[0]), "9000");
    EXPECT_NEAR(l[0].journal_value, 25.00, 1e-9);
    EXPECT_EQ(std::string(rtrim(l[0].journal_desc)), "A/P Returned Cash");
    EXPECT_EQ(code(l[1]), "2000");
    EXPECT_NEAR(l[1].journal_value, -25.00, 1e-9);
    EXPECT_EQ(transactions("vl/nltran.m").size(), 2u) << slurp(runlog_path());
}

// ---------------------------------------------------------------- journals

void journal(const char* number, char kind, const std::vector<std::tuple<const char*, const char*, double>>& lines) {
    nljrn_record j{};
    // Text fields of a journal are blank-padded, so the record starts as all blanks. The numeric
    // fields must then be set to zero one by one, because a number made of blank bytes is not 0.
    std::memset(&j, ' ', sizeof j);
    std::memset(j.rate, 0, sizeof j.rate);
    std::memset(j.base_amount, 0, sizeof j.base_amount);
    std::memset(j.line_amount, 0, sizeof j.line_amount);
    std::memset(j.currency_amount, 0, sizeof j.currency_amount);
    std::memset(j.second_amount, 0, sizeof j.second_amount);
    j.debit_total = j.credit_total = 0;
    j.header_number = 0;
    char key[17];
    std::snprintf(key, sizeof key, "%-16.16s", number);
    std::memcpy(j.key, key, 16);
    std::memcpy(j.journal_date, "10/05/26  ", 10);
    std::memcpy(j.posting_period, "    ", 4);
    j.year_indicator[0] = kind;
    // The lines start at slot 0 under the SQL back end and at slot 1 natively. A journal written
    // from the wrong slot would lose or shift a line when it is read.
    const int first = Ansisql() ? 0 : 1;
    for (size_t n = 0; n < lines.size(); ++n) {
        const int i = first + static_cast<int>(n);
        char c[19];
        // 17 characters and the terminator fill the 18 bytes copied; the VAT code below is 3
        // characters and its terminator in 4.
        std::snprintf(c, sizeof c, "%-17.17s", std::get<0>(lines[n]));
        std::memcpy(j.code[i], c, 18);
        char v[5];
        std::snprintf(v, sizeof v, "%-3.3s", std::get<1>(lines[n]));
        std::memcpy(j.line_field[i], v, 4);
        // With a rate of 1 the base and the currency amount are the same figure.
        j.base_amount[i] = j.currency_amount[i] = std::get<2>(lines[n]);
        j.rate[i] = 1;
    }
    const dbi_handle h(dbi_open("nl/nljrn.m", 1, 0, 1));
    nljrn_awrite(h.get(), &j);
    ASSERT_GE(errcode, 0) << dbi_errmsg();
}

// The amount of a line with a VAT code includes the VAT. 117.50 at 17.5 per cent splits into
// 117.50 * 17.5 / 117.5 = 17.50 for the VAT account 3000 and 100.00 for the line's own code, the
// VAT line first. The line without a code is posted whole. Kind 'A' posts to period 19 and 'O' to
// period 00, whatever period was asked for; a blank kind keeps the 05 of the call.
TEST_P(LedgerVotePosting, AJournalLineWithAVatCodeIsSplitAndTheKindSetsThePeriod) {
    const std::pair<char, const char*> kinds[] = {{'A', "19"}, {'O', "00"}, {' ', "05"}};
    for (const auto& [k, period] : kinds) {
        SCOPED_TRACE(period);
        clear_table("nl/nljrn.m");
        remove_kept_files();
        journal("JRN0000001", k, {{"1000", "S", 117.50}, {"2000", "", -117.50}});
        const child_result r = run([] { vl_post_ledger("N", "JRN0000001", "05"); }, k == ' ' ? "" : "ENTER\nENTER\n");
        (void)r;  // an adjustment or opening period may be closed: the file is what counts here
        const std::vector<kept_file> files = kept_files();
        ASSERT_EQ(files.size(), 1u);
        const std::vector<nl_posting_line>& l = files[0].lines;
        ASSERT_EQ(l.size(), 3u);
        EXPECT_EQ(code(l[0]), "3000");
        EXPECT_NEAR(l[0].journal_value, 17.50, 1e-9);
        EXPECT_EQ(kind(l[0]), "V");
        EXPECT_EQ(code(l[1]), "1000");
        EXPECT_NEAR(l[1].journal_value, 100.00, 1e-9);
        EXPECT_EQ(kind(l[1]), "G");
        EXPECT_NEAR(l[2].journal_value, -117.50, 1e-9);
        for (const nl_posting_line& line : l) {
            EXPECT_EQ(std::string(line.origin), "NJ");
            EXPECT_EQ(std::string(line.period_to), period);
        }
        EXPECT_EQ(files[0].header.substr(24, 14), std::string("N/L Period ") + period + " ");
    }
}

TEST_P(LedgerVotePosting, AJournalReadsTenLinesUnderSqlAndUpToThirtyNatively) {
    clear_table("nl/nljrn.m");
    // Twelve lines natively; under the SQL back end the record keeps ten.
    const int n = Ansisql() ? 10 : 12;
    std::vector<std::tuple<const char*, const char*, double>> lines;
    // The amounts alternate between 1.0 and -1.0. Both counts are even, so the journal balances
    // under either store.
    for (int i = 0; i < n; ++i) lines.emplace_back(i % 2 ? "2000" : "1000", "", i % 2 ? -1.0 : 1.0);
    journal("JRN0000002", ' ', lines);
    const child_result r = run([] { vl_post_ledger("N", "JRN0000002", "05"); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<kept_file> files = kept_files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].lines.size(), static_cast<size_t>(n));
}

// Runs each test once for each name that backends returns; SetUp opens that store, and run hands
// the same name on to the posting.
INSTANTIATE_TEST_SUITE_P(Stores, LedgerVotePosting, ::testing::ValuesIn(backends()));

}  // namespace
