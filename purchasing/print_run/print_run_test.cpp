// The purchase order print as a clerk runs it: the real vestrap bundle
// under a script on a temporary company, the orders, lines, spool jobs,
// run log and EDI day files read back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "purchasing/order_entry/po_entry_test_support.h"
#include "purchasing/print_run/print_run.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/edition.h"
#include "tables/purchasing_print_run.h"
#include "tables/receipt_helpers.h"
#include "tables/sales_despatch_print.h"
#include "tables/stock.h"

namespace {

namespace fs = std::filesystem;

// FileOpen takes a table by number, and the row struct has to match it: 47 holds the order lines
// read and written as podet_row, 48 the order headers as pohead_row.
constexpr int PODET_FILE = 47;
constexpr int POHEAD_FILE = 48;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa". The tests use it where a text must appear exactly once, which a plain has()
// cannot tell from twice.
int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// The lines of text that contain what.
std::vector<std::string> lines_with(const std::string& text, const std::string& what) {
    // A line that holds the text twice is still returned once, so a size of 1 means one line, not
    // one occurrence. The newline is dropped, so a test sees only the characters of the line
    // itself.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (has(line, what)) out.push_back(line);
    return out;
}

// The printed order line of product (its number, warehouse, product,
// quantity, unit, cost, discount and value) with the two lines under it
// (descriptions, the quantity first ordered, the date due, the gross
// value).
std::string line_block(const std::string& text, const std::string& product) {
    // The product goes into the pattern unescaped, so it must hold no regular expression
    // characters. The match needs a newline and at least one blank before the line number, and two
    // characters for the warehouse. Without a match the result is empty, and a check that
    // something is absent would then pass on nothing; the tests therefore pair it with a check for
    // a text that must be there.
    std::smatch m;
    if (!std::regex_search(text, m, std::regex("\n +[0-9]+ .. " + product + " [^\n]*(\n[^\n]*){0,2}"))) return "";
    // The match begins with the newline that ends the line before; dropping it makes the block
    // start at the order line itself.
    return m.str().substr(1);
}

// The status starts at -1, so a result that no program has filled in does not look like the exit
// status 0 that the tests ask for.
struct print_result {
    int status = -1;
    std::string transcript, err;
};

// Every file of the folders named folder below root, joined.
std::string files_in(const fs::path& root, const std::string& folder) {
    // The error code overload keeps a missing root from throwing, so a folder that was never made
    // gives the same empty string as one with empty files. Directory order is unspecified: with
    // several files the joined text has no reliable order between one file and the next.
    std::string all;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec))
        if (e.is_regular_file() && e.path().parent_path().filename() == folder) all += read_file(e.path());
    return all;
}

// Runs "vestrap vstr_poprint <order>" under the script on the company.
print_result run_print(const poord_company& co, const std::string& script, const std::string& order = "",
                       const std::string& tag = "", const std::vector<std::string>& extra = {}) {
    // The tag keeps the script, transcript and error files of several runs on one company apart.
    // An empty order is still passed as an argument of its own; the program then makes the run
    // over the waiting orders, while a number prints that one order.
    const fs::path dir = co.dir();
    const fs::path script_path = dir / ("print-script" + tag);
    const fs::path transcript = dir / ("print-transcript" + tag);
    const fs::path err = dir / ("print-err" + tag);
    // An old transcript under the same tag is removed first, so a run that writes none cannot be
    // judged by the text of an earlier one.
    fs::remove(transcript);
    // The stream is a temporary that closes at the end of this statement, so the script is
    // completely on disk before the program starts.
    std::ofstream(script_path) << script;
    std::vector<std::string> env = co.environment();
    env.push_back("VESTRA_SCRIPT=" + script_path.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    env.push_back("SLEEP=1");
    // The caller's own settings go in last, after the company's environment and the three set
    // here. The SQL test uses this to name the back end for the program alone.
    env.insert(env.end(), extra.begin(), extra.end());
    print_result r;
    r.status = run_program({VESTRAP_BIN, "vstr_poprint", order}, env, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// GoogleTest builds a new fixture for each test, so no test sees another's orders. Runs within one
// test share the company: an order printed by the first run is no longer waiting for the second,
// and the spool and log files pile up until clear_output() empties them.
class PoPrint : public ::testing::Test {
protected:
    void SetUp() override {
        co.add_supplier("S001", "ACME", "1 Mill Lane");
        co.add_supplier("S002", "BOLTS", "2 Quay Road");
        co.set_key("POPRNT", "YES");
        co.set_key("COMPADDR1", "Vestra Testing Ltd");
        // The three lengths cut a product code into family, size and colour: with 4, 2 and 2,
        // SHRTSMRD is SHRT, SM and RD. The matrix tests build their product codes to these
        // lengths, so a change here changes which lines fall together.
        co.set_key("VXFAMCODE", "4");
        co.set_key("VXSIZCODE", "2");
        co.set_key("VXCOLCODE", "2");
    }

    print_result run(const std::string& script, const std::string& order = "", const std::string& tag = "",
                     const std::vector<std::string>& extra = {}) {
        return run_print(co, script, order, tag, extra);
    }

    std::string spool() const { return files_in(co.dir(), "spool"); }
    std::string runlog() const { return files_in(co.dir(), "log"); }
    // It empties the spool and log folders but leaves the folders standing. A test with several
    // runs calls it in between, since spool() joins the files it finds and a count would otherwise
    // include the earlier run's paper. Files that cannot be removed are passed over silently.
    void clear_output() const {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(co.dir(), ec))
            if (e.is_directory() && (e.path().filename() == "spool" || e.path().filename() == "log"))
                for (const auto& f : fs::directory_iterator(e.path(), ec)) fs::remove(f.path(), ec);
    }

    // A line of the order: type, warehouse, product, quantity, cost, unit.
    podet_row line(const char* order, int number, char type, const char* product, double qty, double cost,
                   const char* unit = "EA", const char* warehouse = "01") {
        podet_row l{};
        char key[24];
        std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
        std::memcpy(l.order_no, key, 14);
        l.line_type[0] = type;
        field_set(l.warehouse, warehouse);
        field_set(l.product, product);
        field_set(l.description, std::string("Short ") + product);
        field_set(l.long_description, std::string("Item ") + product);
        field_set(l.unit_code, unit);
        field_set(l.date_required, "20/01/24");
        // 'Y' marks a line that has not been printed since it was entered or changed. A successful
        // print turns it to 'N', and the amended-only reprint chooses by it, so a test that wants
        // an already printed line has to overwrite it.
        field_set(l.new_rec_this_run, "Y");
        // Quantity and cost are the same in stock and transaction units, and the factor is 1, so
        // most tests need not care which of the two the program reads. A test about the difference
        // must set the fields apart itself, as the one with boxes of twelve does.
        l.qty_ordered = l.tran_order_qty = l.orig_qty = l.tran_orig_orderq = qty;
        l.tran_exp_cost = l.tran_exp_fcost = l.foreign_exp_cost = l.local_expect_cost = cost;
        l.list_cost_stock_u = l.list_cost_tran_u = l.list_cost_price_u = l.cost_price_u = cost;
        l.unit_factor = 1;
        return l;
    }
    // It stores the line whether or not its key exists already: a row found under the 14-character
    // key is rewritten, otherwise a new one is written. That lets a test change a line simply by
    // storing it again. A failed ASSERT in this helper leaves only the helper; the test itself
    // goes on.
    void put_line(const podet_row& l) {
        const int h = FileOpen(PODET_FILE, 1);
        ASSERT_GE(h, 0);
        char key[24];
        std::memcpy(key, l.order_no, 14);
        key[14] = '\0';
        podet_row old{};
        if (ARead(h, DBI_EQUAL, key, 1, 1, &old, sizeof old) >= 0)
            ASSERT_GE(ARewrite(h, &l, sizeof l, 0), 0);
        else
            ASSERT_GE(AWrite(h, &l, sizeof l, 0), 0);
        // The read above holds the row for this process. It has to be let go before the program is
        // started, or the run would find the order in use, which is what the tests of held orders
        // bring about on purpose.
        dbi_unlock(h, 0);
    }
    // A comment line of the kind (the warehouse field) with its text.
    void comment(const char* order, int number, const char* kind, const char* text) {
        // The line has type 'C', no product and no amounts. The kind decides where the text goes:
        // "dd" to the trailer for the first six, two blanks to the body, and "dx" nowhere on the
        // paper.
        podet_row l = line(order, number, 'C', "", 0, 0, "");
        field_set(l.warehouse, kind);
        field_set(l.long_description, text);
        put_line(l);
    }
    // This is for tables reached by their path below the company instead of by number. The length
    // must be the size of the row struct that the table is made of, as the bytes are written just
    // as they stand.
    void put_row(const char* path, const void* row, int length) {
        const int h = dbi_open(path, 1, 0, 1);
        ASSERT_GE(h, 0) << path;
        ASSERT_GE(dbi_write(h, row, length, 0), 0) << path;
        dbi_close(h, 0);
    }
    // The order must exist, since its header is copied without a check. The read takes no data: it
    // only finds the record by its ten-character key, because the rewrite names no key and
    // replaces the record last read. All other header fields keep their values.
    void set_status(const char* order, char status) {
        pohead_row h = *co.order(order);
        h.status[0] = status;
        const int t = FileOpen(POHEAD_FILE, 1);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", order);
        ASSERT_GE(ARead(t, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        ASSERT_GE(ARewrite(t, &h, sizeof h, 0), 0);
    }

    poord_company co;
};

// F9 on the page definition and F9 on the open ranges.
const char* const RUN_ALL = "F9\nF9\n";

// ---------------------------------------------------------------- the run

TEST_F(PoPrint, RunPrintsWaitingOrdersMarksThemAndLogsTheRun) {
    // The two lines of 000201 come to 3 x 2 + 5 x 1 = 11.00, the total looked for below. 000202
    // differs by its hold flag 'H' and must come out of the run untouched, with its status blank
    // and its line still marked 'Y'.
    co.add_order("000201", "S001");
    put_line(line("000201", 1, 'P', "BOLT", 3, 2));
    put_line(line("000201", 2, 'P', "NUT", 5, 1));
    co.add_order("000202", "S001", ' ', 'H');
    put_line(line("000202", 1, 'P', "HELD", 1, 1));

    const print_result r = run(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "HEADER \"Print purchase orders\" \"Z9/6.92.1.5\"")) << r.transcript;
    EXPECT_EQ(co.order("000201")->status[0], 'P');
    for (const podet_row& l : co.lines("000201")) EXPECT_EQ(l.new_rec_this_run[0], 'N');
    EXPECT_EQ(co.order("000202")->status[0], ' ');
    EXPECT_EQ(co.lines("000202")[0].new_rec_this_run[0], 'Y');
    const std::string out = spool();
    EXPECT_EQ(count_of(out, "PURCHASE ORDER 000201"), 1) << out;
    EXPECT_FALSE(has(out, "HELD")) << out;
    EXPECT_TRUE(has(out, "Vestra Testing Ltd")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Total +11\\.00"))) << out;
    EXPECT_FALSE(has(out, "ICMS")) << "no tax line, no caption of its value\n" << out;
    const std::string log = runlog();
    EXPECT_TRUE(has(log, "Purchase order print started")) << log;
    // A held order is not one the run takes.
    EXPECT_TRUE(std::regex_search(log, std::regex("printed +1, sent by EDI +0, skipped +0"))) << log;
    // The counts are looked for in the transcript as well as in the run log, so what the clerk is
    // shown and what is kept afterwards have to agree.
    EXPECT_TRUE(has(r.transcript, "  number_spooled = \"1\"\n  edi_no_spooled = \"0\"\n  number_skipped = \"0\""))
        << r.transcript;
    // The selection file is gone.
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(co.dir(), ec))
        EXPECT_FALSE(std::regex_match(e.path().filename().string(), std::regex("po[0-9]+\\.t"))) << e.path();
}

// The only order has status 'P', so nothing is waiting. The run must still end with status 0 and
// log its start and its counts, while the spool stays empty: having nothing to do is not an error.
TEST_F(PoPrint, EmptySelectionLogsZeroCountsAndOpensNoSpool) {
    co.add_order("000203", "S001", 'P');
    const print_result r = run(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(spool(), "");
    const std::string log = runlog();
    EXPECT_TRUE(has(log, "Purchase order print started")) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("printed +0, sent by EDI +0, skipped +0"))) << log;
}

// The buyer's order limit is a bound that the value may reach; one cent
// more is refused and logged with the reason's text.
TEST_F(PoPrint, BuyerLimitAuthorityAndAutoBuyer) {
    co.set_key("POBUYAUTH", "AUTO");
    // B1 may order up to 100 and B2 up to 1000. Order 000211 comes to exactly 100 and passes,
    // 000212 comes to 100.01 and is skipped. 000213 comes to 10 under B2, whom the program finds
    // through the stock record of its product and writes into the order header.
    co.add_buyer("B1", 100);
    co.add_buyer("B2", 1000);
    co.add_order("000211", "S001");
    co.set_order_buyer("000211", "B1");
    put_line(line("000211", 1, 'P', "AT-LIMIT", 1, 100));
    co.add_order("000212", "S001");
    co.set_order_buyer("000212", "B1");
    put_line(line("000212", 1, 'P', "OVER", 1, 100.01));
    // No buyer on the order: its lines' one common buyer.
    co.add_stock("01", "COMMON", "B2");
    co.add_order("000213", "S001");
    put_line(line("000213", 1, 'P', "COMMON", 2, 5));
    // Lines of two buyers: none.
    co.add_stock("01", "OTHER", "B1");
    co.add_order("000214", "S001");
    put_line(line("000214", 1, 'P', "COMMON", 1, 1));
    put_line(line("000214", 2, 'P', "OTHER", 1, 1));

    // Two orders are skipped, so the run ends with a message that needs one key more than a run in
    // which everything prints; the extra ENTER answers it.
    const print_result r = run(std::string(RUN_ALL) + "ENTER\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP orders_skipped")) << r.transcript;
    EXPECT_EQ(co.order("000211")->status[0], 'P');
    EXPECT_EQ(co.order("000212")->status[0], ' ');
    EXPECT_EQ(co.order("000213")->status[0], 'P');
    EXPECT_EQ(row_text(co.order("000213")->buyer_id), "B2");
    EXPECT_EQ(co.order("000214")->status[0], ' ');
    const std::string log = runlog();
    const auto over = lines_with(log, "000212");
    // One log line for each skipped order is asked for, so that the number and the reason are sure
    // to stand together on it.
    ASSERT_EQ(over.size(), 1u) << log;
    EXPECT_TRUE(has(over[0], "above the buyer's limit")) << over[0];
    const auto none = lines_with(log, "000214");
    ASSERT_EQ(none.size(), 1u) << log;
    EXPECT_TRUE(has(none[0], "No buyer on the order")) << none[0];
    EXPECT_TRUE(std::regex_search(log, std::regex("printed +2, sent by EDI +0, skipped +2"))) << log;
}

// Each reversed range is refused with its message on its from-field.
TEST_F(PoPrint, ReversedRangesAndPageDefinitionAreRefused) {
    struct range_case {
        int field;  // the from-field, from 1
        const char* from;
        const char* to;
        const char* popup;
    };
    // The fields are counted in from-and-to pairs, which puts the from-fields at 1, 3, 5 and 7.
    // The popup's name also serves as the tag of the run's files.
    const range_case cases[] = {{1, "S002", "S001", "supp_range_invalid"},
                                {3, "000300", "000200", "order_range_invalid"},
                                {5, "B2", "B1", "buyer_range_invalid"},
                                {7, "20/01/24", "10/01/24", "date_range_invalid"}};
    for (const range_case& c : cases) {
        std::string keys = "F9\n";
        for (int i = 1; i < c.field; ++i) keys += "TAB\n";
        // For field 3 the script is F9 on the pages, two TABs, the from-value, a TAB, the to-value
        // and F9, which is refused. ENTER closes the message, and F1 twice leaves the range form
        // and then the page form. Leaving this way still ends with status 0.
        keys += "=" + std::string(c.from) + "\nTAB\n=" + c.to + "\nF9\nENTER\nF1\nF1\n";
        const print_result r = run(keys, "", c.popup);
        EXPECT_EQ(r.status, 0) << c.popup << r.transcript << r.err;
        EXPECT_TRUE(has(r.transcript, std::string("POPUP ") + c.popup)) << r.transcript;
    }
    // The page definition is the first form, so its refusal leaves just one form open and a single
    // F1 ends the program.
    const print_result r = run("=9-\nF9\nENTER\nF1\n", "", "pages");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_page_def")) << r.transcript;
}

// A quote in an order bound is a value like any other: the range selects
// exactly the orders between the bounds; a company letter leaves out the
// orders of another company's suppliers.
TEST_F(PoPrint, OrderBoundWithAQuoteAndCompanyLetterSelectExactly) {
    for (const char* o : {"A'1", "A'2", "A'3"}) {
        co.add_order(o, "S001");
        put_line(line(o, 1, 'P', "BOLT", 1, 1));
    }
    // Two TABs reach the order range, and both bounds are the same value, so just A'2 may be
    // taken. Checking its neighbours on both sides shows that the quote neither cut the bound
    // short nor widened the range.
    const print_result r = run("F9\nTAB\nTAB\n=A'2\nTAB\n=A'2\nF9\n", "", "quote");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("A'1")->status[0], ' ');
    EXPECT_EQ(co.order("A'2")->status[0], 'P');
    EXPECT_EQ(co.order("A'3")->status[0], ' ');

    // From here the company letter is asked before anything else. The two new orders differ only
    // in their supplier, S001 or T001, so the letter S alone must decide which one prints.
    co.set_key("PLMULTCOMP", "YES");
    co.add_supplier("T001", "OTHERCO", "3 Dock Road");
    co.add_order("000221", "T001");
    put_line(line("000221", 1, 'P', "BOLT", 1, 1));
    co.add_order("000222", "S001");
    put_line(line("000222", 1, 'P', "BOLT", 1, 1));
    // The company letter first; then the ledger company and the pages.
    const print_result m = run("F9\nENTER\n=S\nF9\nF9\n", "", "company");
    ASSERT_EQ(m.status, 0) << m.transcript << m.err;
    EXPECT_TRUE(has(m.transcript, "POPUP no_company")) << m.transcript;
    EXPECT_EQ(co.order("000221")->status[0], ' ');
    EXPECT_EQ(co.order("000222")->status[0], 'P');
}

// The same selection on the SQL back end, when a server is at hand: the
// quote reaches the filter as a value there too.
TEST(PoPrintSql, OrderBoundWithAQuoteSelectsExactlyOnPostgres) {
    const char* pg = std::getenv("VESTRA_PG");
    if (!pg || !*pg) GTEST_SKIP() << "no PostgreSQL server (VESTRA_PG)";
    const char* before = std::getenv("VESTRA_BACKEND");
    // The value is copied into a string at once, because the pointer from getenv may no longer be
    // valid after setenv has changed the variable.
    const std::string saved = before ? before : "";
    // The variable is set around the building of the company alone, so that its tables are made on
    // the SQL back end. It is put back directly afterwards, as the environment belongs to the
    // whole test process and later tests would otherwise inherit it. A variable that was set but
    // empty comes back as unset.
    setenv("VESTRA_BACKEND", "pg", 1);
    poord_company co;
    if (saved.empty())
        unsetenv("VESTRA_BACKEND");
    else
        setenv("VESTRA_BACKEND", saved.c_str(), 1);
    co.add_supplier("S001", "ACME", "1 Mill Lane");
    for (const char* o : {"A'1", "A'2", "A'3"}) {
        co.add_order(o, "S001");
        co.add_line(o, 1, 1, 1);
    }
    // The test process has its old back end setting again by now, so the program has to be told
    // explicitly to use the one the company was made on.
    const print_result r = run_print(co, "F9\nTAB\nTAB\n=A'2\nTAB\n=A'2\nF9\n", "", "pg", {"VESTRA_BACKEND=pg"});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("A'1")->status[0], ' ');
    EXPECT_EQ(co.order("A'2")->status[0], 'P');
    EXPECT_EQ(co.order("A'3")->status[0], ' ');
}

// ---------------------------------------------------------------- the lines

TEST_F(PoPrint, HiddenPricesUnitsCommentsAndToBeAdvised) {
    co.set_key("POPRTPRICE", "YES");
    co.add_order("000231", "S001");
    // PLAIN counts 2 x 3 = 6 and AMPER 4 x 5 = 20, together the 26.00 of the total. STAR would add
    // 6 x 7 = 42 but is left out, and the star beside the total tells the reader so.
    put_line(line("000231", 1, 'P', "PLAIN", 2, 3));
    put_line(line("000231", 2, 'P', "AMPER", 4, 5, "&BOX"));
    put_line(line("000231", 3, 'P', "STAR", 6, 7, "*EA"));
    for (int i = 1; i <= 7; ++i) comment("000231", 3 + i, "dd", ("Special " + std::to_string(i)).c_str());
    comment("000231", 11, "dx", "Never shown");
    comment("000231", 12, "  ", "Plain comment");
    ASSERT_EQ(run(RUN_ALL).status, 0);
    const std::string out = spool();
    // '&': the value but no quantity or cost, and it counts; '*': the
    // quantity only, not counted, and the trailer's star.
    ASSERT_EQ(count_of(out, "Short AMPER"), 1) << out;
    const std::string amper = line_block(out, "AMPER");
    EXPECT_TRUE(has(amper, "20.00")) << amper;
    EXPECT_FALSE(has(amper, "4.00")) << "no quantity, not even the one first ordered\n" << amper;
    ASSERT_EQ(count_of(out, "Short STAR"), 1) << out;
    const std::string star = line_block(out, "STAR");
    EXPECT_TRUE(has(star, "6.00")) << star;
    EXPECT_FALSE(has(star, "42.00")) << star;
    EXPECT_TRUE(std::regex_search(out, std::regex("Total \\* +26\\.00"))) << out;
    // Six special comments in the trailer, the seventh in the body.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(count_of(out, "Special " + std::to_string(i)), 1) << i;
    // The first special comment stands for the start of the trailer. The seventh has no room there
    // and is printed with the lines, so it must come earlier in the text although it was entered
    // later.
    const size_t trailer = out.find("Special 1");
    EXPECT_LT(out.find("Special 7"), trailer) << out;
    EXPECT_FALSE(has(out, "Never shown"));
    EXPECT_TRUE(has(out, "Plain comment"));

    clear_output();
    // With prices switched off for the whole print, the quantity of 2.00 stays, the cost of 3.00
    // goes, and the total keeps its caption with nothing after it.
    co.set_key("POPRTPRICE", "NO");
    co.add_order("000232", "S001");
    put_line(line("000232", 1, 'P', "NOPRICE", 2, 3));
    ASSERT_EQ(run(RUN_ALL, "", "no").status, 0);
    const std::string hidden = spool();
    ASSERT_EQ(count_of(hidden, "Short NOPRICE"), 1) << hidden;
    const std::string noprice = line_block(hidden, "NOPRICE");
    EXPECT_TRUE(has(noprice, "2.00")) << noprice;
    EXPECT_FALSE(has(noprice, "3.00")) << noprice;
    EXPECT_TRUE(std::regex_search(hidden, std::regex("Total *\n"))) << hidden;

    clear_output();
    co.set_key("POPRTPRICE", "YES");
    co.add_order("000233", "S001");
    podet_row tba = line("000233", 1, 'P', "LATER", 2, 3);
    // With the detail level "T" the words "To be advised" appear twice on the paper, and the order
    // gets no total, although the line itself has a quantity of 2 and a cost of 3.
    field_set(tba.level_of_detail, "T");
    put_line(tba);
    ASSERT_EQ(run(RUN_ALL, "", "tba").status, 0);
    const std::string advised = spool();
    EXPECT_EQ(count_of(advised, "To be advised"), 2) << advised;
    EXPECT_TRUE(std::regex_search(advised, std::regex("Total *\n"))) << advised;
}

// With legal papers, the line flagged for ICMS is not printed nor totalled:
// its value stands in the trailer's ICMS field.
TEST_F(PoPrint, IcmsLinePrintsOnlyInTheTrailer) {
    co.set_key("LEGALPAPER", "INVOICE");
    co.add_order("000236", "S001");
    put_line(line("000236", 1, 'P', "GOODS", 5, 2));
    put_line(line("000236", 2, 'S', "ICMSTAX", 1, 1.23));
    char legal[157] = {};
    std::snprintf(legal, sizeof legal, "%-14.14s", "000236       2");
    legal[16] = '1';
    const int h = FileOpen(96, 1);
    ASSERT_GE(h, 0);
    ASSERT_GE(AWrite(h, legal, sizeof legal, 0), 0);
    ASSERT_EQ(run(RUN_ALL).status, 0);
    const std::string out = spool();
    EXPECT_FALSE(has(out, "ICMSTAX")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("ICMS +1\\.23"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Total +10\\.00"))) << out;
    co.set_key("LEGALPAPER", "NO");
}

// A line that does not fit on the page is printed once, on the next page
// after the continuation trailer and a new page header.
TEST_F(PoPrint, LineThatDoesNotFitPrintsOnceOnTheNextPage) {
    co.add_order("000235", "S001");
    char product[8];
    for (int i = 1; i <= 20; ++i) {
        // The number has two digits so that no product is the beginning of another: "Short L1"
        // would also be found within "Short L10" and upset the counts.
        std::snprintf(product, sizeof product, "L%02d", i);
        put_line(line("000235", i, 'P', product, 1, 1));
    }
    ASSERT_EQ(run(RUN_ALL).status, 0);
    const std::string out = spool();
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(product, sizeof product, "L%02d", i);
        EXPECT_EQ(count_of(out, std::string("Short ") + product), 1) << product << "\n" << out;
    }
    const size_t continued = out.find("Continued on the next page");
    ASSERT_NE(continued, std::string::npos) << out;
    EXPECT_EQ(count_of(out, "PURCHASE ORDER 000235"), 2) << out;
    // The second search starts one character after the first hit, so it finds the header of the
    // second page and not the same one again.
    const size_t second_page = out.find("PURCHASE ORDER 000235", out.find("PURCHASE ORDER 000235") + 1);
    EXPECT_LT(continued, second_page);
    // The last line of the first page stands before the trailer, the next
    // one after the second page's header.
    size_t last_before = 0;
    int first_after = 0;
    for (int i = 1; i <= 20; ++i) {
        std::snprintf(product, sizeof product, "L%02d", i);
        const size_t at = out.find(std::string("Short ") + product);
        // last_before is overwritten as long as lines stand on the first page and so ends at the
        // highest of them, while first_after keeps the first line it meets. With 12 lines on the
        // first page they would be 12 and 13: neighbours, so no line is lost or repeated at the
        // break.
        if (at < continued) last_before = i;
        if (at > second_page && first_after == 0) first_after = i;
    }
    EXPECT_EQ(first_after, static_cast<int>(last_before) + 1) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Total +20\\.00"))) << out;
}

// The order as the supplier gets it: every line within 80 columns, the
// supplier named over its address, the delivery address, amounts at the
// currency's decimals, no label of a field or feature left empty and no
// stray flag of a line (its receipt or detail marks).
TEST_F(PoPrint, EachOrderFitsItsPageWithoutStrayLabels) {
    co.add_order("000245", "S001");
    {
        // The header is read, filled with addresses of different lengths and written back whole.
        // The rows left empty matter as much as the filled ones, since the print must close up and
        // not leave gaps or bare captions for them.
        pohead_row h = *co.order("000245");
        field_set(h.address_1, "Acme Fasteners Limited");
        field_set(h.address_2, "1 Mill Lane");
        field_set(h.address_3, "Leeds");
        field_set(h.del_address_1, "Vestra Testing Ltd");
        field_set(h.del_address_2, "Unit 4, Dock Road");
        field_set(h.reference, "REF-245");
        const int t = FileOpen(POHEAD_FILE, 1);
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s", "000245");
        ASSERT_GE(ARead(t, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        ASSERT_GE(ARewrite(t, &h, sizeof h, 0), 0);
    }
    // The lines come to 12 x 0.25 = 3.00 and 100 x 0.05 = 5.00, which gives the total of 8.00. NUT
    // gets a long description equal to its short one, a case in which the text may be printed only
    // once.
    podet_row bolt = line("000245", 1, 'P', "BOLT", 12, 0.25);
    field_set(bolt.long_description, "Hexagon bolt, zinc plated, M8 by 40");
    put_line(bolt);
    podet_row nut = line("000245", 2, 'P', "NUT", 100, 0.05);
    field_set(nut.long_description, "Short NUT");
    put_line(nut);
    comment("000245", 3, "  ", "Deliver to the goods-in door");
    ASSERT_EQ(run(RUN_ALL).status, 0);
    const std::string out = spool();
    ASSERT_TRUE(has(out, "PURCHASE ORDER 000245")) << out;
    std::istringstream lines(out);
    // Three or more digits after a point betray an amount printed with more decimals than the
    // currency has.
    const std::regex long_decimals("[0-9]\\.[0-9]{3,}");
    // Two shapes count as a stray flag: a line with nothing but a single capital letter, and a Y
    // or N at the very end of a line after two blanks.
    const std::regex flag("^ *[A-Z] *$|  [YN]$");
    for (std::string text; std::getline(lines, text);) {
        if (text.find('=') != std::string::npos) continue;  // the job's own lines
        EXPECT_LE(text.size(), 80u) << text;
        EXPECT_FALSE(std::regex_search(text, long_decimals)) << "at the currency's decimals: " << text;
        EXPECT_FALSE(std::regex_search(text, flag)) << "a stray flag: " << text;
    }
    // This finds the lines that begin with one of the optional captions. Finding one is no error
    // yet: the check in the loop asks that the caption is followed by a blank and then by some
    // text.
    const std::regex stray("(^|\n) *(Fax|Type|Delivery terms|Codes|Companies|Requisition|Department|Buyer|Currency|"
                           "Memo|Catalogue|Drawing)[^\n]*? *(\n|$)");
    std::smatch m;
    // Each match takes the newline at its end with it, so the remainder starts directly with the
    // next line. That is why the pattern accepts the start of the text as well as a newline;
    // without it, of two captions in a row the second would be missed.
    for (std::string rest = out; std::regex_search(rest, m, stray); rest = m.suffix()) {
        const std::string shown = m.str();
        EXPECT_TRUE(std::regex_search(shown, std::regex("(Fax|Type|terms|Codes|Companies|Requisition|Department|"
                                                        "Buyer|Currency|Memo|Catalogue|Drawing) +[^ \n]")))
            << "a label without its field: " << shown << "\n" << out;
    }
    EXPECT_TRUE(std::regex_search(out, std::regex("Supplier S001\n +Acme Fasteners Limited\n +1 Mill Lane\n +Leeds\n")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nDeliver to: +Vestra Testing Ltd\n +Unit 4, Dock Road\n"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("\nYour reference +REF-245\n"))) << out;
    EXPECT_TRUE(std::regex_search(line_block(out, "BOLT"), std::regex("12.00 EA +0.25 +3.00\n +Short BOLT +12.00 +Due "
                                                                       "20/01/24 .*\n +Hexagon bolt, zinc plated, M8 by 40")))
        << line_block(out, "BOLT");
    EXPECT_EQ(count_of(out, "Short NUT"), 1) << "a description is not printed twice\n" << out;
    EXPECT_TRUE(has(out, "\n        Deliver to the goods-in door\n")) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("Total +8.00\n"))) << out;
}

// A reprint of the amended lines only prints and totals the lines still
// flagged, and the supplier's own product code replaces ours with a blank
// warehouse.
TEST_F(PoPrint, AmendedOnlyReprintAndSupplierProductCode) {
    // The order is already printed, and only its second line is still flagged. The total must
    // therefore be 2 x 4 = 8.00; with the old line's 50 in it, the reprint would have totalled
    // lines it does not show.
    co.add_order("000241", "S001", 'P');
    podet_row old = line("000241", 1, 'P', "OLDLINE", 1, 50);
    field_set(old.new_rec_this_run, "N");
    put_line(old);
    put_line(line("000241", 2, 'P', "NEWLINE", 2, 4));
    posinf_row info{};
    // The key is built from fixed widths: the supplier in 8 characters, the warehouse in 2 and our
    // product code in 20. The parts must be padded with blanks, or the row would not be found
    // under the order line's values.
    std::snprintf(info.supplier_key, sizeof info.supplier_key, "%-8.8s%-2.2s%-20.20s", "S001", "01", "NEWLINE");
    field_set(info.supplier_code, "ACME-77");
    {
        const int h = FileOpen(28, 1);
        ASSERT_GE(h, 0);
        ASSERT_GE(AWrite(h, &info, sizeof info, 0), 0);
    }
    // Mode 0 asks the amended-only flag.
    const print_result r = run("TAB\n=Y\nF9\n", "000241", "amended");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string out = spool();
    EXPECT_FALSE(has(out, "OLDLINE")) << out;
    const auto printed = lines_with(out, "ACME-77");
    ASSERT_EQ(printed.size(), 1u) << out;
    EXPECT_FALSE(has(printed[0], " 01 ")) << printed[0];
    EXPECT_TRUE(std::regex_search(out, std::regex("Total +8\\.00"))) << out;
    EXPECT_TRUE(has(out, "REPRINT")) << out;
    EXPECT_TRUE(has(runlog(), "Purchase order printed again")) << runlog();
}

// ---------------------------------------------------------------- size rows

class PoPrintMatrix : public PoPrint {
protected:
    void SetUp() override {
        // The base set-up has to run as well, since it adds the suppliers and the code lengths by
        // which a product is taken apart. Overriding SetUp() alone would leave them out.
        PoPrint::SetUp();
        // This key names the folder of the size and colour tables, so it has to agree with the
        // "op/" paths that the rows below are written to.
        co.set_key("OPFILESDD", "op");
        co.add_stock("01", "SHRT", "");
        // SM and MD get a description and a place in the sequence. XL is left out on purpose: the
        // matrix test orders it to see how a size without a row is printed.
        for (auto [code, seq, desc] : {std::tuple{"SM", "0001", "Small"}, {"MD", "0002", "Medium"}}) {
            opprdsiz_row s{};
            field_set(s.code, code);
            field_set(s.sequence, seq);
            field_set(s.description, desc);
            put_row("op/opprdsiz.m", &s, sizeof s);
        }
        opprdcol_row c{};
        field_set(c.code, "RD");
        field_set(c.description, "Red");
        put_row("op/opprdcol.m", &c, sizeof c);
    }
};

// The three shirt lines have one family, colour and price, so they merge into a single row of 1 +
// 2 + 4 = 7.00 at 10 each, 70.00 in value. Every order line behind it must still be marked as
// printed, not just the one whose place the row takes.
TEST_F(PoPrintMatrix, LinesOfAFamilyPrintAsOneRowWithTheirSizes) {
    co.add_order("000251", "S001");
    put_line(line("000251", 1, 'P', "PLAIN", 1, 2));
    put_line(line("000251", 2, 'P', "SHRTSMRD", 1, 10));
    put_line(line("000251", 3, 'P', "SHRTMDRD", 2, 10));
    put_line(line("000251", 4, 'P', "SHRTXLRD", 4, 10));
    put_line(line("000251", 5, 'P', "ENDPIECE", 1, 3));
    ASSERT_EQ(run(RUN_ALL).status, 0);
    const std::string out = spool();
    // The blanks around the family code keep full codes such as SHRTSMRD from matching, so only
    // the merged row is found.
    const auto row = lines_with(out, " SHRT ");
    ASSERT_EQ(row.size(), 1u) << out;
    EXPECT_TRUE(has(row[0], "7.00")) << row[0];
    EXPECT_TRUE(has(row[0], "70.00")) << row[0];
    EXPECT_FALSE(has(out, "SHRTSMRD")) << out;
    // The order prints in line order: the matrix row stands where its
    // first line stands, between the lines before and after it.
    EXPECT_LT(out.find("PLAIN"), out.find(" SHRT ")) << out;
    EXPECT_LT(out.find(" SHRT "), out.find("ENDPIECE")) << out;
    const auto sizes = lines_with(out, "Small");
    ASSERT_EQ(sizes.size(), 1u) << out;
    EXPECT_TRUE(has(sizes[0], "**********")) << sizes[0];
    EXPECT_LT(sizes[0].find("**********"), sizes[0].find("Small")) << "a missing size sorts first";
    EXPECT_TRUE(has(out, "Red")) << out;
    for (const podet_row& l : co.lines("000251")) EXPECT_EQ(l.new_rec_this_run[0], 'N');
}

// Prices that differ at the order's third decimal stay two rows; with the
// matrix print off every line prints alone.
TEST_F(PoPrintMatrix, PricesApartBeyondTwoDecimalsAndMatrixPrintOff) {
    // 10.004 and 10.001 both show as 10.00 at two decimals. With three decimals they are different
    // prices, and merging them would put a wrong price on one of the lines.
    co.set_key("LOCALDEC", "3");
    co.add_order("000252", "S001");
    put_line(line("000252", 1, 'P', "SHRTSMRD", 1, 10.004));
    put_line(line("000252", 2, 'P', "SHRTMDRD", 1, 10.001));
    ASSERT_EQ(run(RUN_ALL).status, 0);
    EXPECT_EQ(lines_with(spool(), " SHRT ").size(), 2u) << spool();

    clear_output();
    co.set_key("VXPOMATPRT", "NO");
    co.add_order("000253", "S001");
    put_line(line("000253", 1, 'P', "SHRTSMRD", 1, 10));
    put_line(line("000253", 2, 'P', "SHRTMDRD", 1, 10));
    ASSERT_EQ(run(RUN_ALL, "", "off").status, 0);
    const std::string out = spool();
    EXPECT_TRUE(has(out, "SHRTSMRD")) << out;
    EXPECT_TRUE(has(out, "SHRTMDRD")) << out;
    EXPECT_TRUE(lines_with(out, " SHRT ").empty()) << out;
}

// ---------------------------------------------------------------- EDI

class PoPrintEdi : public PoPrint {
protected:
    // These keys turn on the EDI route and name the folder of its files, which must agree with the
    // "eo/" paths used below. A supplier still needs a row from partner() before its orders go
    // that way; S002 without one gets paper.
    void SetUp() override {
        PoPrint::SetUp();
        co.set_key("EO_INSTAL", "YES");
        co.set_key("EOPOPORDER", "YES");
        co.set_key("EOFILESDD", "eo");
    }
    // The two flags say whether the partner takes amendments and cancellations of orders it
    // already has. A first order does not depend on them.
    void partner(const char* supplier, char amend, char cancel) {
        eostat2_row p{};
        field_set(p.partner, supplier);
        p.po_amend_ok = amend;
        p.po_cancel_ok = cancel;
        put_row("eo/eostat2.m", &p, sizeof p);
    }
    // A day file that does not exist gives a negative handle and so an empty result, which is how
    // the paper tests see that nothing was sent. The name holds a fixed day, so rows are found
    // only when the run writes its files for that same day.
    std::vector<eoph_row> headers() {
        std::vector<eoph_row> out;
        const int h = dbi_open("eo/ph150124.", 0, 0, 0);
        eoph_row row{};
        while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0) out.push_back(row);
        if (h >= 0) dbi_close(h, 0);
        return out;
    }
    std::vector<eopd_row> details() {
        std::vector<eopd_row> out;
        const int h = dbi_open("eo/pd150124.", 0, 0, 0);
        eopd_row row{};
        while (h >= 0 && dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0) out.push_back(row);
        if (h >= 0) dbi_close(h, 0);
        return out;
    }
};

TEST_F(PoPrintEdi, OrderOfAPartnerGoesToTheDayFilesByteForByte) {
    partner("S001", 'Y', 'Y');
    co.add_order("000261", "S001");
    put_line(line("000261", 1, 'P', "BOLT", 2, 10));
    put_line(line("000261", 2, 'P', "NUT", 1, 5));
    comment("000261", 3, "  ", "Deliver before noon");
    const print_result r = run(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000261")->status[0], 'P');
    const auto h = headers();
    ASSERT_EQ(h.size(), 1u);
    // The row is checked by byte position and not through its members, because the layout itself
    // is what is promised: a field moved within the struct would go unnoticed by member access.
    // The value at 250 is the order's, 2 x 10 + 1 x 5 = 25.
    const char* raw = reinterpret_cast<const char*>(&h[0]);
    EXPECT_EQ(std::string(raw, 6), "000261");
    EXPECT_EQ(std::string(raw + 12, 4), "S001");
    EXPECT_EQ(raw[266], 'N');
    EXPECT_DOUBLE_EQ(field_double(raw + 250), 25.0);
    EXPECT_DOUBLE_EQ(field_double(raw + 258), 3.0);
    const auto d = details();
    ASSERT_EQ(d.size(), 3u);
    const char* first = reinterpret_cast<const char*>(&d[0]);
    // A detail row starts with the order number in ten characters and the line number in four,
    // followed by four blanks, 18 in all.
    EXPECT_EQ(std::string(first, 18), "000261       1    ");
    EXPECT_EQ(std::string(first + 24, 4), "BOLT");
    EXPECT_DOUBLE_EQ(field_double(first + 112), 2.0);
    EXPECT_DOUBLE_EQ(field_double(first + 120), 10.0);
    EXPECT_DOUBLE_EQ(field_double(first + 128), 10.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&d[2]) + 58, 19), "Deliver before noon");
    EXPECT_TRUE(std::regex_search(runlog(), std::regex("printed +0, sent by EDI +1"))) << runlog();

    // The same day again, answered 9: an amendment replacing the rows.
    podet_row nut = line("000261", 2, 'P', "NUT", 3, 5);
    put_line(nut);
    const print_result amend = run("F9\nF9\n", "000261", "amend");
    ASSERT_EQ(amend.status, 0) << amend.transcript << amend.err;
    // The choices wrap within the screen: the last is looked for by its end.
    EXPECT_TRUE(has(amend.transcript, "Send a cancellation")) << amend.transcript;
    EXPECT_TRUE(has(amend.transcript, "an amendment")) << amend.transcript;
    const auto h2 = headers();
    ASSERT_EQ(h2.size(), 1u);
    EXPECT_EQ(reinterpret_cast<const char*>(&h2[0])[266], 'A');
    EXPECT_EQ(details().size(), 3u);
}

TEST_F(PoPrintEdi, PaperForPartnersThatTakeNoAmendmentsAndSuppliersFlaggedN) {
    // With neither flag set there is nothing to choose between, so the question is not asked, one
    // F9 is enough and the reprint goes to paper.
    partner("S001", 'N', 'N');
    co.add_order("000262", "S001", 'P');
    put_line(line("000262", 1, 'P', "BOLT", 1, 1));
    const print_result r = run("F9\n", "000262", "neither");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_FALSE(has(r.transcript, "Send a")) << r.transcript;
    EXPECT_TRUE(headers().empty());

    // plsupp's EDI flag 'N': paper, also with a partner row.
    partner("S002", 'Y', 'Y');
    {
        const int h = FileOpen(19, 1);
        char key[16] = "S002    ";
        // The supplier's row is changed as raw bytes: 919 is its full length and byte 650 the EDI
        // flag. It is read completely first, so that the rewrite keeps everything else in the row
        // as it was.
        char row[919] = {};
        ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, row, sizeof row), 0);
        row[650] = 'N';
        ASSERT_GE(ARewrite(h, row, sizeof row, 0), 0);
    }
    co.add_order("000263", "S002");
    put_line(line("000263", 1, 'P', "BOLT", 1, 1));
    ASSERT_EQ(run(RUN_ALL, "", "flagN").status, 0);
    EXPECT_EQ(co.order("000263")->status[0], 'P');
    EXPECT_TRUE(headers().empty());
    EXPECT_TRUE(std::regex_search(runlog(), std::regex("printed +1, sent by EDI +0"))) << runlog();
}

// The day's header file held by another process for itself: the EDI
// order waits for the next run with a run-log line; paper orders print.
TEST_F(PoPrintEdi, HeldDayFileLeavesTheEdiOrderWaiting) {
    partner("S001", 'Y', 'Y');
    co.add_order("000265", "S001");
    put_line(line("000265", 1, 'P', "BOLT", 1, 1));
    co.add_order("000266", "S002");
    put_line(line("000266", 1, 'P', "NUT", 1, 1));
    {
        // No run has made the day file yet, so it is created and closed here first; there must be
        // a file before it can be held.
        const int made = dbi_genopen("eo/ph150124.", "po_edi_header", 1, 0, 1);
        ASSERT_GE(made, 0);
        dbi_close(made, 0);
    }
    // The exclusive handle stays open for the whole run and is closed only after the program has
    // ended. Closed earlier, it would let the EDI order go out.
    const int held = dbi_open("eo/ph150124.", DBI_EXCLUSIVE, 0, 1);
    ASSERT_GE(held, 0);
    const print_result r = run(std::string(RUN_ALL) + "ENTER\n");
    dbi_close(held, 0);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000265")->status[0], ' ');
    EXPECT_EQ(co.lines("000265")[0].new_rec_this_run[0], 'Y');
    EXPECT_EQ(co.order("000266")->status[0], 'P');
    EXPECT_TRUE(has(runlog(), "Order 000265 was not sent by EDI")) << runlog();
    // The run ends saying that one order was not printed.
    EXPECT_TRUE(has(r.transcript, "POPUP orders_skipped (\"1\")")) << r.transcript;
    EXPECT_TRUE(std::regex_search(runlog(), std::regex("printed +1, sent by EDI +0, skipped +1"))) << runlog();
}

TEST_F(PoPrintEdi, StockUnitsGoOutWithoutTransactionUnits) {
    partner("S001", 'Y', 'Y');
    co.add_order("000264", "S001");
    // Two boxes at 24 and 24 pieces at 2 are the same 48 in value, so only quantity and cost tell
    // which units were sent: 24 and 2 at first, 2 and 24 once EOUSETRANS is on.
    podet_row box = line("000264", 1, 'P', "BOXED", 2, 24, "BOX");
    box.qty_ordered = 24;  // two boxes of twelve
    box.foreign_exp_cost = 2;
    put_line(box);
    ASSERT_EQ(run(RUN_ALL).status, 0);
    auto d = details();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(field_double(reinterpret_cast<const char*>(&d[0]) + 112), 24.0);
    EXPECT_DOUBLE_EQ(field_double(reinterpret_cast<const char*>(&d[0]) + 120), 2.0);

    co.set_key("EOUSETRANS", "YES");
    // The first run marked the order printed. Set back to waiting, it goes out as a new order
    // again after a single F9; as a printed one it would first ask what to send, as this partner
    // takes amendments.
    set_status("000264", ' ');
    ASSERT_EQ(run("F9\n", "000264", "trans").status, 0);
    d = details();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_DOUBLE_EQ(field_double(reinterpret_cast<const char*>(&d[0]) + 112), 2.0);
    EXPECT_DOUBLE_EQ(field_double(reinterpret_cast<const char*>(&d[0]) + 120), 24.0);
}

// ---------------------------------------------------------------- instant print

TEST_F(PoPrint, InstantPrintOfHeldPrintedAndLockedOrders) {
    // The hold flag keeps an order out of the run over all waiting orders, but not out of a print
    // that names it: here 000271 is held and still prints.
    co.add_order("000271", "S001", ' ', 'H');
    put_line(line("000271", 1, 'P', "BOLT", 1, 1));
    print_result r = run("F9\n", "000271", "held");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000271")->status[0], 'P');
    EXPECT_TRUE(has(runlog(), "Purchase order printed ")) << runlog();

    // Printed before: the amended-only flag is asked; the log says so.
    r = run("F9\n", "000271", "again");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(runlog(), "Purchase order printed again")) << runlog();

    // Held by another process: "po_locked" and nothing printed.
    co.add_order("000272", "S001");
    put_line(line("000272", 1, 'P', "BOLT", 1, 1));
    const int h = FileOpen(POHEAD_FILE, 1);
    char key[16] = "000272    ";
    // The read holds the header for the test process until the unlock after the run, so the
    // program meets a lock of another process. It must say so, leave the order waiting and still
    // end with status 0.
    ASSERT_GE(ARead(h, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
    r = run("ENTER\n", "000272", "locked");
    dbi_unlock(h, 0);
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_TRUE(has(r.transcript, "POPUP po_locked")) << r.transcript;
    EXPECT_EQ(co.order("000272")->status[0], ' ');
}

// Entry's release and print prints the order at once and marks it.
TEST_F(PoPrint, ReleaseAndPrintFromEntryPrintsTheOrder) {
    co.set_key("POMAXVAL", "100000");
    co.add_order("000124", "S001");
    put_line(line("000124", 1, 'P', "FROM-ENTRY", 1, 3));
    // The entry program is started here, not the print, so paper in the spool and the status 'P'
    // can come only from the print that entry itself sets off.
    const poord_result r = co.run("=000124\nF9\nF9\nF9\nF9\nF1\nF10\nF9\nF1\n", "", "entry");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000124")->status[0], 'P');
    EXPECT_TRUE(has(spool(), "FROM-ENTRY")) << spool();
}

// A run over an order held in entry waits about a minute, then logs it and
// leaves it waiting.
TEST_F(PoPrint, RunLeavesAnOrderHeldElsewhereForTheNextRun) {
    // Three orders show that one in use does not stop the others: 000281 is blocked by a line,
    // 000283 by its header, and 000282 between them is free and must print.
    co.add_order("000281", "S001");
    put_line(line("000281", 1, 'P', "BOLT", 1, 1));
    co.add_order("000282", "S001");
    put_line(line("000282", 1, 'P', "NUT", 1, 1));
    co.add_order("000283", "S001");
    put_line(line("000283", 1, 'P', "WASHER", 1, 1));
    // A line of 000281 and the header of 000283 are held here.
    const int lines = FileOpen(PODET_FILE, 1);
    // This is the line key again, order in ten characters and line in four. Holding a single line
    // must be enough to leave the whole order alone, with its header not marked either.
    char line_key[24] = "000281       1";
    ASSERT_GE(ARead(lines, DBI_EQUAL, line_key, 1, 1, nullptr, 0), 0);
    const int heads = FileOpen(POHEAD_FILE, 1);
    char head_key[16] = "000283    ";
    ASSERT_GE(ARead(heads, DBI_EQUAL, head_key, 1, 1, nullptr, 0), 0);
    const print_result r = run(std::string(RUN_ALL) + "ENTER\n");
    // Both locks last until the program has ended and are released before the orders are read back
    // for the checks.
    dbi_unlock(lines, 0);
    dbi_unlock(heads, 0);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(co.order("000281")->status[0], ' ');
    EXPECT_EQ(co.lines("000281")[0].new_rec_this_run[0], 'Y');
    EXPECT_EQ(co.order("000282")->status[0], 'P');
    EXPECT_EQ(co.order("000283")->status[0], ' ');
    EXPECT_EQ(co.lines("000283")[0].new_rec_this_run[0], 'Y');
    const std::string log = runlog();
    EXPECT_TRUE(has(log, "Purchase order 000281 is in use")) << log;
    EXPECT_TRUE(has(log, "Purchase order 000283 is in use")) << log;
    // Both are counted as not printed, and the end says so.
    EXPECT_TRUE(std::regex_search(log, std::regex("printed +1, sent by EDI +0, skipped +2"))) << log;
    EXPECT_TRUE(has(r.transcript, "POPUP orders_skipped (\"2\")")) << r.transcript;
}

}  // namespace
