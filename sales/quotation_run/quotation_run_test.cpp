// The quotation run as a clerk runs it: the real vestrad bundle under a
// script on the temporary company, its headers, audit rows, spool job and
// run log read back afterwards; and the layout rules of one quotation.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/screens/testing/same_process.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/quotation_run/quotation_run.h"
#include "tables/edition.h"
#include "tables/extended_texts.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/stock.h"

#include "sales/charges/charge_test_forms.h"
#include "tables/cost_helpers.h"

namespace {

using namespace document_print_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

// Runs "vestrad vstr_opquote" under the script.
run_result run_opquote(const std::string& script, const std::string& tag = "") {
    const fs::path dir = env->root();
    const fs::path script_path = dir / ("opquote-script" + tag);
    const fs::path transcript = dir / ("opquote-transcript" + tag);
    const fs::path err = dir / ("opquote-err" + tag);
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + script_path.string());
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    run_result r;
    r.status = run_program({VESTRAD_BIN, "vstr_opquote", ""}, vars, err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// Runs run with the idle check on: idle gets the waits for the clerk that
// held a write. The check of a run around this test is given back after.
run_result run_watching_idle(std::string& idle, const std::function<run_result()>& run) {
    const fs::path check = env->root() / "idle-check";
    fs::remove(check);
    const char* outer_check = std::getenv("VESTRA_IDLE_CHECK");
    const std::string outer = outer_check ? outer_check : "";
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    run_result r = run();
    if (outer.empty())
        unsetenv("VESTRA_IDLE_CHECK");
    else
        setenv("VESTRA_IDLE_CHECK", outer.c_str(), 1);
    idle = read_file(check);
    fs::remove(check);
    return r;
}

// The spool jobs of the company, oldest first.
std::vector<fs::path> spool_jobs() {
    std::vector<fs::path> jobs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(env->root() / "t1" / "spool", ec))
        if (e.path().extension() == ".txt") jobs.push_back(e.path());
    std::sort(jobs.begin(), jobs.end(), [](const fs::path& a, const fs::path& b) {
        return std::atol(a.filename().c_str()) < std::atol(b.filename().c_str());
    });
    return jobs;
}

// The text of the only spool job of the run.
std::string the_spool() {
    const auto jobs = spool_jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::string() : read_file(jobs.back());
}

int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

// The lines of text that contain what.
std::vector<std::string> lines_with(const std::string& text, const std::string& what) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(what) != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}

// The first line of each quotation line of product: warehouse, product,
// quantity, unit, price, discount and value (its description and VAT
// stand on the line under it).
std::vector<std::string> product_lines(const std::string& text, const std::string& product) {
    std::vector<std::string> out;
    const std::regex first("^[A-Za-z0-9 ]{2}  " + product + " ");
    for (const std::string& line : lines_with(text, product))
        if (std::regex_search(line, first)) out.push_back(line);
    return out;
}

void add_customer(const char* code, const char* currency = "") {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.name, std::string("Customer ") + code);
    field_set(c.address1, "1 Mill Lane");
    field_set(c.currency, currency);
    put_row("sl/slcust.m", c);
}

// A quotation header (status 'Q' unless given) of the kind for customer,
// entered on date.
void add_header(const char* order, char kind, char status = 'Q', const char* customer = "C1",
                const char* date = "10/01/24", const char* code1 = "") {
    ophead_row h = header(order, customer, code1);
    h.status[0] = status;
    h.quote[0] = kind;
    field_set(h.date_entered, date);
    field_set(h.address1, "Delivery Name");
    field_set(h.address2, "2 Quay Street");
    field_set(h.customer_order, "REF-" + std::string(order));
    const int hh = open_table("op/ophead.m");
    ASSERT_GE(AWrite(hh, &h, sizeof h, 1), 0) << order;
    dbi_close(hh, 0);
}

// A goods line ('P' unless given) of warehouse W1: product, ordered
// quantity, list price and price per stock unit, unit.
opdet_row goods(const char* order, int number, const char* product, double qty, double list, double price,
                const char* unit = "EA", char type = 'P', const char* warehouse = "W1") {
    opdet_row l = line(order, number, type, price, 0);
    field_set(l.warehouse, warehouse);
    field_set(l.product, product);
    field_set(l.description, std::string("Short ") + product);
    field_set(l.long_description, std::string("Item ") + product);
    field_set(l.unit, unit);
    l.ordered_qty = qty;
    l.sell_ordered_qty = qty;
    l.list_price = l.sell_list_price = list;
    l.sell_net_price = price;
    l.net_value = qty * price;
    l.unit_factor = 1;
    l.vat_rate = 20;
    l.vat_amount = qty * price * 0.2;
    return l;
}

void add_line(const opdet_row& l) {
    const int lh = open_table("op/opdet.m");
    ASSERT_GE(AWrite(lh, &l, sizeof l, 1), 0) << l.line_key;
    dbi_close(lh, 0);
}

// The whole run with every range open and kind "Q".
const char* const RUN_ALL = "F9\n";

class QuotationRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/opaud.m", "op/opaudd.m", "sl/slcust.m", "op/opheadl.m",
                              "op/opdetl.m", "op/opprdsiz.m", "op/opprdcol.m", "st/stock.m", "op/ophtxt.m"})
            clear_table(t);
        std::error_code ec;
        fs::remove_all(env->root() / "t1" / "spool", ec);
        fs::remove(runlog_path(), ec);
        for (const char* k : {"ST_INSTAL", "SLMULTCOMP", "LEGALPAPER", "OPTECHPAGE", "COMPLANG", "OPCUSTLANG",
                              "OPNOUNCONV", "OPVATROUND", "OPMULTUNIT"})
            set_key(k, nullptr);
        set_key("OPPRINT", "YES");
        set_key("COMPADDR1", "Vestra Testing Ltd");
        set_key("STQTYDEC", "2");
        set_key("STVALDEC", "2");
        set_key("LOCALDEC", "2");
        set_key("BASECURR", "GBP");
        set_key("VXFAMCODE", "6");
        set_key("VXSIZCODE", "3");
        set_key("VXCOLCODE", "3");
        add_customer("C1");
    }
};

// A "Q" run prints only the headers at 'Q' of kind "Q", in order-number
// order, writes each one back, prints the run tail
// and the log's head and tail, and shows the totals.
TEST_F(QuotationRun, KindQRunPrintsOnlyQuotationsOfKindQ) {
    add_header("Q2", 'Q');
    add_line(goods("Q2", 1, "BOLT", 3, 2, 2));
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "NUT", 2, 10, 10));
    add_header("P1", 'P');
    add_line(goods("P1", 1, "KIND-P", 1, 5, 5));
    add_header("O1", 'Q', '1');
    add_line(goods("O1", 1, "AN-ORDER", 1, 5, 5));

    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("HEADER \"Quotations\" \"Z9/6.94.1.5\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Run completed"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Quotations printed: 2"), std::string::npos) << r.transcript;
    const std::string spool = the_spool();
    EXPECT_EQ(count_of(spool, "QUOTATION"), 2) << spool;
    EXPECT_LT(spool.find("Item NUT"), spool.find("Item BOLT")) << spool;
    for (const char* out : {"KIND-P", "AN-ORDER"}) EXPECT_EQ(spool.find(out), std::string::npos) << out;
    EXPECT_NE(spool.find("Vestra Testing Ltd"), std::string::npos);
    const auto tail = lines_with(spool, "Quotations printed");
    ASSERT_EQ(tail.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(tail[0], std::regex("printed +2 nett +26.00 gross +31.20"))) << tail[0];

    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("Quotation run started"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("quotations printed +2, nett +26.00 gross +31.20"))) << log;
}

// Tabs from the first field to field n of the selection screen.
std::string to_field(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "TAB\n";
    return keys;
}

// The field read right after the pop-up in the transcript.
std::string read_after(const std::string& transcript, const std::string& popup) {
    const size_t at = transcript.find("POPUP " + popup);
    if (at == std::string::npos) return "<no pop-up " + popup + ">";
    const size_t read = transcript.find("READ ", at);
    if (read == std::string::npos) return "<no read>";
    return transcript.substr(read + 5, transcript.find(' ', read + 5) - read - 5);
}

// A kind other than "Q" or "P" is refused on the kind's field (19, or 20
// when the company prefix is asked); with several companies only the
// customers of the prefix print, in kind "P" on its own forms, and the
// company lines are those of the prefix.
TEST_F(QuotationRun, KindChecksAndCompanyPrefix) {
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "KIND-Q", 1, 5, 5));
    {
        const run_result r = run_opquote(to_field(19) + "=X\nF9\nENTER\n=Q\nF9\n", "-x");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(read_after(r.transcript, "invalid_quote"), "main.quote") << r.transcript;
        EXPECT_NE(r.transcript.find("Quotations printed: 1"), std::string::npos) << r.transcript;
    }
    std::error_code ec;
    fs::remove_all(env->root() / "t1" / "spool", ec);
    set_key("SLMULTCOMP", "YES");
    set_key("DCOMPADDR1", "Dockside Trading");
    add_customer("D1");
    add_header("P1", 'P', 'Q', "C1");
    add_line(goods("P1", 1, "OTHER-CO", 1, 5, 5));
    add_header("P2", 'P', 'Q', "D1");
    add_line(goods("P2", 1, "PREFIX-D", 1, 5, 5));
    const run_result r = run_opquote("F9\nENTER\n=D\n" + to_field(8) + "=X\nF9\nENTER\n=P\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(read_after(r.transcript, "no_company"), "main.prefix") << r.transcript;
    EXPECT_EQ(read_after(r.transcript, "invalid_quote"), "main.quote") << r.transcript;
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Item PREFIX-D"), std::string::npos) << spool;
    for (const char* out : {"OTHER-CO", "KIND-Q"}) EXPECT_EQ(spool.find(out), std::string::npos) << out;
    EXPECT_NE(spool.find("Our VAT state"), std::string::npos) << "kind P prints on its own forms";
    EXPECT_NE(spool.find("Dockside Trading"), std::string::npos) << spool;
    set_key("SLMULTCOMP", nullptr);
}

// The ranges: a first order date after the last is refused on field 11;
// a date range, a customer range with a blank end and a transaction-code
// range choose their quotations, both ends included.
TEST_F(QuotationRun, DateAndRangeChecksChooseTheirQuotations) {
    add_customer("C2");
    add_header("J1", 'Q', 'Q', "C1", "01/01/24", "A");
    add_line(goods("J1", 1, "IN-JANUARY", 1, 5, 5));
    add_header("J2", 'Q', 'Q', "C2", "31/01/24", "B");
    add_line(goods("J2", 1, "LAST-DAY", 1, 5, 5));
    add_header("F1", 'Q', 'Q', "C2", "01/02/24", "B");
    add_line(goods("F1", 1, "IN-FEBRUARY", 1, 5, 5));
    add_header("J3", 'Q', 'Q', "C2", "15/01/24", "Z");
    add_line(goods("J3", 1, "CODE-Z", 1, 5, 5));
    const std::string script = "=C2\nTAB\n" + to_field(10) + "=01/02/24\nTAB\n=01/01/24\nF9\nENTER\n" +  // dates reversed
                               "=01/01/24\nTAB\n=31/01/24\nF8\n" +  // F8 checks and reads on
                               "TAB\n=B\nTAB\n=Y\nF9\n";
    const run_result r = run_opquote(script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(read_after(r.transcript, "date_invalid"), "main.date[1]") << r.transcript;
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Item LAST-DAY"), std::string::npos) << spool;
    for (const char* out : {"IN-JANUARY", "IN-FEBRUARY", "CODE-Z"}) EXPECT_EQ(spool.find(out), std::string::npos) << out;
}

// A run that chooses nothing still prints the tail with a count of 0 and
// zero totals, writes the log's head and tail, and ends normally.
TEST_F(QuotationRun, EmptyRunPrintsTheTailAndCommits) {
    add_header("O1", 'Q', '1');
    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("Run completed"), std::string::npos) << r.transcript;
    const std::string spool = the_spool();
    EXPECT_TRUE(std::regex_search(spool, std::regex("Quotations printed +0 nett +0.00 gross +0.00"))) << spool;
    EXPECT_EQ(spool.find("QUOTATION"), std::string::npos) << spool;
    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("Quotation run started"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("quotations printed +0, nett +0.00 gross +0.00"))) << log;
}

// With stock control the technical pages are asked: a list that is not
// one is refused until it is; F1 there ends the run before anything is
// printed.
TEST_F(QuotationRun, PageDefinitionIsAskedUntilValid) {
    set_key("ST_INSTAL", "YES");
    set_key("OPTECHPAGE", "1");
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "NUT", 1, 5, 5));
    {
        const run_result r = run_opquote("F9\nF1\n", "-f1");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_NE(r.transcript.find("READ pagedef.pagedef = \"1\""), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("Printing quotations"), std::string::npos) << r.transcript;
        EXPECT_TRUE(spool_jobs().empty());
    }
    const run_result r = run_opquote("F9\n=1,x\nF9\nENTER\n=2-\nF9\nENTER\n=1,3-5,\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(count_of(r.transcript, "POPUP page_def_invalid"), 2) << r.transcript;
    EXPECT_NE(r.transcript.find("Quotations printed: 1"), std::string::npos) << r.transcript;
}

// The prompt's own answer: 9 after F9 with a valid list (trimmed of its
// trailing comma), 1 after F1 whatever the list holds.
TEST_F(QuotationRun, PageDefinitionAnswersTheEndingKey) {
    const auto r = in_process(
        [] {
            setapp("op", "spool_quotations", 10);
            char list[32] = "";
            EXPECT_EQ(opquote_page_def(list), 9);
            EXPECT_STREQ(list, "2,4-6");
            char bad[32] = "";
            EXPECT_EQ(opquote_page_def(bad), 1);
        },
        "=x\nF9\nENTER\n=2,4-6,\nF9\n=zz\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(count_of(r.transcript, "POPUP page_def_invalid"), 1) << r.transcript;
}

// The number of size columns follows the array "size" of the lines form:
// 12 elements give 10 columns, 4 give 4.
TEST_F(QuotationRun, SizeColumnsFollowTheLinesForm) {
    const auto r = in_process([] {
        add_print_forms(
            "[]\nform qt_twelve\nsection sizes\n"
            "|{size[1]}{size[2]}{size[3]}{size[4]}{size[5]}{size[6]}{size[7]}{size[8]}{size[9]}{size[10]}{size[11]}"
            "{size[12]}\n"
            "form qt_four\nsection sizes\n|{size[1]}{size[2]}{size[3]}{size[4]}\n"
            "form qt_none\nsection sizes\n|{colour_code}\n");
        EXPECT_EQ(opquote_grid_columns("qt_twelve"), 10);
        EXPECT_EQ(opquote_grid_columns("qt_four"), 4);
        EXPECT_EQ(opquote_grid_columns("qt_none"), 10);
    });
    EXPECT_EQ(r.status, 0);
}

// The discount text: minus the discount percentage, "free_of_charge" for
// a price of 0, blank for a price at list, the percentage off list with
// the indicator 'Y'.
TEST_F(QuotationRun, DiscountTexts) {
    const auto r = in_process([] {
        setapp("op", "spool_quotations", 10);
        struct {
            double discount, list, price;
            char indicator;
            const char* text;
        } cases[] = {{-12.5, 10, 8.75, ' ', "12.50"},
                     {0, 5, 0, ' ', "Free of charge"},
                     {0, 5, 5, ' ', ""},
                     {0, 8, 6, 'Y', "25.00"}};
        for (const auto& c : cases) {
            opdet_row l{};
            l.discount = c.discount;
            l.sell_list_price = c.list;
            l.sell_net_price = c.price;
            l.discount_type[0] = c.indicator;
            char out[81];
            opquote_discount_text(l, 2, out);
            EXPECT_STREQ(out, c.text) << c.discount << " " << c.list << " " << c.price;
        }
    });
    EXPECT_EQ(r.status, 0);
}


stock_row stock(const char* warehouse, const char* product, const char* description) {
    stock_row r{};
    std::memcpy(r.warehouse, warehouse, 2);
    field_set(r.product, product);
    field_set(r.description, description);
    return r;
}

opprdsiz_row code(const char* code, const char* sequence, const char* description) {
    opprdsiz_row r{};
    field_set(r.code, code);
    field_set(r.sequence, sequence);
    field_set(r.description, description);
    return r;
}

// A text line of the warehouse given.
opdet_row comment(const char* order, int number, const char* warehouse, const char* text) {
    opdet_row l = line(order, number, 'C', 0, 0);
    field_set(l.warehouse, warehouse);
    field_set(l.long_description, text);
    return l;
}

// The size by colour rows and the line rules of a quotation: lines of one
// family, colour, price and VAT rate from two warehouses make one summary
// row with its grid (an unknown size under "**********"), another price a
// second row; summary rows come first and their lines are not printed
// again; a "*" unit blanks quantities, prices and discount but counts; a
// price of 0 prints "free of charge"; text lines of "dd" and "dx" are not
// printed.
// A set quoted at the price of its bundle line: the set prints its price
// and value, its components their quantities and units alone (no price,
// value or "Free of charge").
TEST_F(QuotationRun, ASetIsQuotedAtThePriceOfItsBundleLine) {
    add_header("Q2", 'Q');
    add_line(goods("Q2", 1, "DESKSET", 2, 30, 30, "EA", 'B'));
    for (const auto& [n, product] : {std::pair{2, "LAMP"}, std::pair{3, "DELIVERY"}}) {
        opdet_row component = goods("Q2", n, product, 2, 0, 0, "EACH", n == 2 ? 'P' : 'S');
        field_set(component.bundle_link, "B   1");
        add_line(component);
    }
    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_TRUE(std::regex_search(product_lines(spool, "DESKSET").at(0), std::regex(" 2.00 EA +30.00 +60.00$")))
        << spool;
    for (const char* product : {"LAMP", "DELIVERY"}) {
        const auto lines = product_lines(spool, product);
        ASSERT_EQ(lines.size(), 1u) << product << "\n" << spool;
        EXPECT_TRUE(std::regex_search(lines[0], std::regex(" 2.00 EACH$"))) << lines[0];
        EXPECT_TRUE(std::regex_search(spool, std::regex(std::string("\n +Item ") + product + "\n"))) << spool;
    }
    EXPECT_EQ(spool.find("Free of charge"), std::string::npos) << spool;
}

TEST_F(QuotationRun, SummaryRowsGridsAndLineRules) {
    for (const char* wh : {"W1", "W2"}) put_row("st/stock.m", stock(wh, "SHIRT1", "Shirt"));
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "BOLT", 5, 2, 2, "*EA"));
    add_line(goods("Q1", 2, "SHIRT1S  RED", 2, 10, 10));
    add_line(goods("Q1", 3, "SHIRT1M  RED", 3, 10, 10, "EA", 'P', "W2"));
    add_line(goods("Q1", 4, "SHIRT1X  RED", 4, 10, 10));
    add_line(goods("Q1", 5, "SHIRT1S  RED", 1, 12, 12));
    add_line(goods("Q1", 6, "FREEBIE", 1, 5, 0));
    add_line(comment("Q1", 7, "dd", "Hidden dd"));
    add_line(comment("Q1", 8, "dx", "Hidden dx"));
    add_line(comment("Q1", 9, "W1", "Shown comment"));

    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    const auto rows = product_lines(spool, "SHIRT1");
    ASSERT_EQ(rows.size(), 2u) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\nW1  SHIRT1 [^\n]*\n +Shirt Red "))) << spool;
    EXPECT_TRUE(std::regex_search(rows[0], std::regex(" 9.00 EA +10.00 +90.00"))) << rows[0];
    EXPECT_TRUE(std::regex_search(rows[1], std::regex(" 1.00 EA +12.00 +12.00"))) << rows[1];
    EXPECT_EQ(spool.find("SHIRT1S"), std::string::npos) << "member lines are not printed again";
    const auto headings = lines_with(spool, "Small");
    ASSERT_EQ(headings.size(), 2u) << spool;
    EXPECT_NE(headings[0].find("Medium"), std::string::npos) << headings[0];
    EXPECT_NE(headings[0].find("**********"), std::string::npos) << headings[0];
    EXPECT_TRUE(std::regex_search(spool, std::regex("\n +RED +Red\n"))) << spool;
    EXPECT_LT(spool.find("SHIRT1 "), spool.find("Item BOLT")) << "summary rows come first";

    const auto bolt = product_lines(spool, "BOLT");
    ASSERT_EQ(bolt.size(), 1u) << spool;
    EXPECT_EQ(bolt[0].find("5.00"), std::string::npos) << bolt[0];
    EXPECT_EQ(bolt[0].find("2.00"), std::string::npos) << bolt[0];
    EXPECT_NE(bolt[0].find("10.00"), std::string::npos) << "the value still prints: " << bolt[0];
    EXPECT_NE(product_lines(spool, "FREEBIE").at(0).find("Free of charge"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Shown comment"), std::string::npos);
    for (const char* hidden : {"Hidden dd", "Hidden dx"}) EXPECT_EQ(spool.find(hidden), std::string::npos) << hidden;
    // Nett 10 (BOLT) + 90 + 12 + 0, VAT at 20 %.
    const auto totals = lines_with(spool, "Nett");
    ASSERT_EQ(totals.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\n +Nett value +112.00\n +VAT +22.40\n"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Total +GBP +134.40"))) << spool;
    // The work tables are gone.
    char work[512];
    buildpath(work, "WORKDD", "x");
    std::error_code ec;
    int seen = 0;
    for (const auto& e : fs::directory_iterator(fs::path(work).parent_path(), ec)) {
        ++seen;
        const std::string name = e.path().filename().string();
        for (const char* prefix : {"AA", "AB", "AC"}) EXPECT_NE(name.rfind(prefix, 0), 0u) << e.path();
    }
}

// Quotations of both kinds, one with a family in sizes, hold only their
// own document within 80 columns: the customer named by number and name
// over the customer's address, amounts at the currency's decimals, no
// label of a field or feature left empty, the sizes of a family under its
// row; the run's totals stand apart, within the page too.
TEST_F(QuotationRun, EachQuotationFitsItsPageWithoutStrayLabels) {
    for (const char* wh : {"W1"}) put_row("st/stock.m", stock(wh, "SHIRT1", "Shirt"));
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "SHIRT1S  RED", 2, 10, 10));
    add_line(goods("Q1", 2, "SHIRT1M  RED", 3, 10, 10));
    add_line(goods("Q1", 3, "BOLT", 5, 2.5, 2.25));
    add_line(comment("Q1", 4, "W1", "Prices hold for thirty days from today"));
    add_header("P1", 'P');
    add_line(goods("P1", 1, "NUT", 1, 4, 4));
    struct kind_case {
        const char* script;
        const char* quotation;
    } cases[] = {{RUN_ALL, "Q1"}, {"P", "P1"}};
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove_all(env->root() / "t1" / "spool", ec);
        const run_result r = run_opquote(c.script == std::string("P") ? to_field(19) + "=P\nF9\n" : c.script);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string spool = the_spool();
        ASSERT_NE(spool.find(c.quotation), std::string::npos) << spool;
        std::istringstream lines(spool);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80u) << c.quotation << ": " << line;
            if (line.rfind("Weight", 0) != 0) {
                EXPECT_FALSE(std::regex_search(line, std::regex("[0-9]\\.[0-9]{3,}"))) << "at 2 decimals: " << line;
            }
        }
        const std::regex stray("(^|\n) *(Territory|Codes|Second VAT|Excise|Weight|VAT registration|Your reference|"
                               "Statement to|Promised|Delivery method|Payment method|In stock units|Priced per|"
                               "Invoice customer's VAT state|Statement customer's VAT state) *(\n|$)|"
                               " (Region|Codes|Exemption|Short description) *(\n|$)");
        EXPECT_FALSE(std::regex_search(spool, stray)) << "a label without its field\n" << spool;
        EXPECT_TRUE(std::regex_search(spool, std::regex("Customer +C1\n +Customer C1\n"))) << spool;
        EXPECT_TRUE(std::regex_search(spool, std::regex("\nCustomer: +Deliver to:\nCustomer C1\n1 Mill Lane +Delivery Name\n")))
            << spool;
        const size_t run_totals = spool.find("Quotation run totals");
        ASSERT_NE(run_totals, std::string::npos) << spool;
        EXPECT_LT(spool.rfind('\f', run_totals), run_totals) << "the run's totals on a page of their own";
        EXPECT_GT(spool.rfind('\f', run_totals), spool.rfind("Total ", run_totals)) << spool;
    }
    // The family's row with its sizes under it; the text whole.
    fs::remove_all(env->root() / "t1" / "spool");
    ASSERT_EQ(run_opquote(RUN_ALL).status, 0);
    const std::string spool = the_spool();
    EXPECT_TRUE(std::regex_search(spool, std::regex("\n +RED +Red\n +Small +Medium\n +2.00 +3.00\n"))) << spool;
    EXPECT_NE(spool.find("\n    Prices hold for thirty days from today\n"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(product_lines(spool, "BOLT").at(0), std::regex(" 5.00 EA +2.25 .* 11.25$")))
        << spool;
}

// A quotation longer than a page: the page ends with its foot, the next
// page starts with the header showing the "continued" text in place of
// the reference and addresses, every line prints once in full; the next
// quotation is a document of its own and counts its pages from 1.
TEST_F(QuotationRun, LongQuotationContinuesOnTheNextPage) {
    add_header("Q1", 'Q');
    for (int i = 1; i <= 30; ++i) add_line(goods("Q1", i, ("L" + std::to_string(100 + i)).c_str(), 1, 1, 1));
    add_header("Q2", 'Q');
    add_line(goods("Q2", 1, "SECOND", 1, 1, 1));
    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_EQ(count_of(spool, "QUOTATION"), 3) << spool;
    EXPECT_EQ(count_of(spool, "REF-Q1"), 1) << spool;
    EXPECT_EQ(count_of(spool, "Continued"), 1) << spool;
    EXPECT_EQ(count_of(spool, "2 Quay Street"), 2) << "the addresses on the first pages only: " << spool;
    EXPECT_EQ(count_of(spool, "continued on the next page"), 1) << spool;
    for (int i = 1; i <= 30; ++i) EXPECT_EQ(count_of(spool, "Item L" + std::to_string(100 + i) + " "), 1) << i;
    EXPECT_LT(spool.find("continued on the next page"), spool.find("Continued"));
    EXPECT_TRUE(std::regex_search(spool, std::regex("Page +2 printed"))) << spool;
    EXPECT_FALSE(std::regex_search(spool, std::regex("Page +3 printed"))) << "the pages of Q1 only: " << spool;
    const size_t second = spool.find("Item SECOND");
    ASSERT_NE(second, std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool.substr(second), std::regex("\nPage +1 printed"))) << spool;
}

// The totals stand at the foot of the quotation's last page: a quotation
// whose lines leave room for them prints them on its first page; only
// lines that fill the first page carry them to a second.
TEST_F(QuotationRun, TotalsGoToANewPageOnlyWhenThePageIsFull) {
    const struct {
        int lines;
        int page;  // the page of the totals, from 1
    } cases[] = {{1, 1}, {21, 1}, {22, 2}};
    for (const auto& c : cases) {
        SetUp();
        add_header("Q1", 'Q');
        for (int i = 1; i <= c.lines; ++i) add_line(goods("Q1", i, ("L" + std::to_string(100 + i)).c_str(), 1, 1, 1));
        const run_result r = run_opquote(RUN_ALL);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string spool = the_spool();
        const size_t nett = spool.find("Nett ");
        ASSERT_NE(nett, std::string::npos) << spool;
        EXPECT_EQ(std::count(spool.begin(), spool.begin() + static_cast<long>(nett), '\f') + 1, c.page)
            << c.lines << " lines: " << spool;
        EXPECT_EQ(count_of(spool, "Item L" + std::to_string(100 + c.lines) + " "), 1) << c.lines;
    }
}

// Legal papers in use: a quotation whose legal-paper header cannot be
// read ends the choosing with the read-error message, not "run
// completed"; the quotation printed before it stays printed and the run
// ends normally with its tail.
TEST_F(QuotationRun, LegalPaperReadFailureEndsTheRunKeepingWhatWasPrinted) {
    set_key("LEGALPAPER", "INVOICE");
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "FIRST", 1, 5, 5));
    add_header("Q2", 'Q');
    add_line(goods("Q2", 1, "SECOND", 1, 5, 5));
    opheadl_row legal{};
    field_set(legal.order_no, "Q1");
    put_row("op/opheadl.m", legal);
    opdetl_row legal_line{};
    std::snprintf(legal_line.line_key, sizeof legal_line.line_key, "%-10.10s%4d", "Q1", 1);
    put_row("op/opdetl.m", legal_line);
    // The failure is told once what was printed is stored.
    std::string idle;
    const run_result r = run_watching_idle(idle, [] { return run_opquote("SIZE 80x24\nF9\nENTER\n"); });
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP read_error"), std::string::npos) << r.transcript;
    EXPECT_EQ(idle, "") << "the failure was told with the run's writes held";
    // The message stands in its field on the screen of 80 columns.
    EXPECT_EQ(r.transcript.find("TOO SMALL"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Run completed"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("the run stopped"), std::string::npos) << r.transcript;
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Item FIRST"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Item SECOND"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Quotations printed +1 "))) << spool;
    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("A quotation could not be read"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("quotations printed +1,"))) << log;
    set_key("LEGALPAPER", nullptr);
}

// With project DA0743 the header shows the statement customer's block,
// and each quotation shows only its own total weight.
TEST_F(QuotationRun, StatementBlockAndWeightPerQuotation) {
    install_projects({"DA0743"});
    add_customer("S1");
    {
        slcust_row s{};
        field_set(s.customer, "S1");
        field_set(s.name, "Statement Holder");
        field_set(s.address1, "9 Ledger Row");
        put_row("sl/slcust.m", s);
    }
    add_header("Q1", 'Q');
    {
        const int hh = open_table("op/ophead.m");
        ophead_row h{};
        char key[16] = "Q1        ";
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        field_set(h.statement_account, "S1");
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    opdet_row heavy = goods("Q1", 1, "HEAVY", 2, 5, 5);
    heavy.unit_weight = 1.25;
    add_line(heavy);
    add_header("Q2", 'Q');
    opdet_row light = goods("Q2", 1, "LIGHT", 4, 5, 5);
    light.unit_weight = 0.5;
    add_line(light);
    const run_result r = run_opquote(RUN_ALL);
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    const auto statement = lines_with(spool, "Statement Holder");
    ASSERT_EQ(statement.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\nStatement to +S1 +Statement Holder\n +9 Ledger Row\n"))) << spool;
    const auto weights = lines_with(spool, "Weight");
    ASSERT_EQ(weights.size(), 2u) << spool;
    EXPECT_NE(weights[0].find("2.50000"), std::string::npos) << weights[0];
    EXPECT_NE(weights[1].find("2.00000"), std::string::npos) << weights[1];
}

// A quotation number with a quote mark as both ends of the range chooses
// exactly that quotation.
TEST_F(QuotationRun, RangeBoundWithAQuoteMarkChoosesExactlyItsQuotation) {
    add_header("A'1", 'Q');
    add_line(goods("A'1", 1, "MARKED", 1, 5, 5));
    add_header("A'2", 'Q');
    add_line(goods("A'2", 1, "NEXT-ONE", 1, 5, 5));
    add_header("A", 'Q');
    add_line(goods("A", 1, "PLAIN-A", 1, 5, 5));
    const run_result r = run_opquote(to_field(3) + "=A'1\nTAB\n=A'1\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Item MARKED"), std::string::npos) << spool;
    for (const char* out : {"NEXT-ONE", "PLAIN-A"}) EXPECT_EQ(spool.find(out), std::string::npos) << out;
}

// A header another user holds when it is written back: the pop-up
// "order_locked" paces every try, the clerk deciding when to try again;
// once it is free the run goes on.
TEST_F(QuotationRun, HeaderHeldByAnotherUserIsTriedAgainAtTheClerksPace) {
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "HELD", 1, 5, 5));
    with_row_locked("op/ophead.m", "Q1        ", [&] {
        // The size grid's work rows are not held while the clerk paces.
        std::string idle;
        const run_result r = run_watching_idle(idle, [] { return run_opquote("F9\nENTER\nENTER\n", "-held"); });
        EXPECT_EQ(idle, "") << "the clerk was asked with the run's writes held";
        EXPECT_NE(r.status, 0) << "the script ran out while the clerk was asked";
        EXPECT_EQ(count_of(r.transcript, "POPUP order_locked"), 4) << "one a key, and the one left waiting: " << r.transcript;
        EXPECT_NE(r.transcript.find("Quotation Q1 is in use"), std::string::npos) << r.transcript;
        EXPECT_EQ(r.transcript.find("Run completed"), std::string::npos) << r.transcript;
    });
    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("Quotations printed: 1"), std::string::npos) << r.transcript;
}

// The texts of the company's closed spool jobs, one after the other.
std::string closed_jobs_text() {
    const fs::path dir = env->root() / "t1" / "spool";
    std::string text;
    for (const fs::path& job : spool_jobs()) {
        spool_info info;
        if (spool_read_info(dir.string(), job.filename().string(), info) && info.state == "closed")
            text += read_file(job);
    }
    return text;
}

// While the run waits on its clerk for Q2, held by another user, with Q1
// before it: no wait keeps a write of the run open, and a second clerk's
// run prints and stores Q3 at once. The first, killed there, leaves no
// closed job; the next run prints all three.
TEST_F(QuotationRun, ASecondClerkQuotesWhileTheFirstWaitsForAHeldHeader) {
    for (const char* q : {"Q1", "Q2", "Q3"}) {
        add_header(q, 'Q');
        add_line(goods(q, 1, (std::string("ITEM-") + q).c_str(), 1, 5, 5));
    }
    std::error_code ec;
    fs::remove_all(env->root() / "t1" / "spool", ec);
    const fs::path dir = env->root();
    int second = -1;
    std::string idle;
    with_row_locked("op/ophead.m", "Q2        ", [&] {
        run_watching_idle(idle, [&] {
            std::ofstream(dir / "kill-script") << "F9\nWAIT go\n";
            std::vector<std::string> vars = program_environment(dir, "t1");
            vars.push_back("VESTRA_SCRIPT=" + (dir / "kill-script").string());
            vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "kill-transcript").string());
            run_result r;
            const int pid = start_program({VESTRAD_BIN, "vstr_opquote", ""}, vars, dir / "kill-err");
            if (pid <= 0) return r;
            bool waiting = false;
            for (int tries = 0; tries < 400 && !waiting; ++tries) {
                waiting = read_file(dir / "kill-transcript").find("WAIT \"go\"") != std::string::npos;
                if (!waiting) usleep(25 * 1000);
            }
            if (waiting)
                second = run_second_clerk({VESTRAD_BIN, "vstr_opquote", ""}, program_environment(dir, "t1"), dir,
                                          to_field(3) + "=Q3\nTAB\n=Q3\nF9\n", 20);
            kill(pid, SIGKILL);
            int status = 0;
            waitpid(pid, &status, 0);
            r.status = waiting && WIFSIGNALED(status) ? 0 : 1;
            return r;
        });
    });
    const std::string first = read_file(dir / "kill-transcript");
    EXPECT_NE(first.find("POPUP order_locked"), std::string::npos) << first;
    EXPECT_EQ(idle.find("vstr_opquote"), std::string::npos) << idle;
    EXPECT_EQ(second, 0) << read_file(dir / "second_transcript.txt") << read_file(dir / "second_stderr.txt");
    const std::string by_second = closed_jobs_text();
    EXPECT_NE(by_second.find("Item ITEM-Q3"), std::string::npos) << by_second;
    EXPECT_EQ(by_second.find("Item ITEM-Q1"), std::string::npos) << by_second;

    fs::remove_all(env->root() / "t1" / "spool", ec);
    const run_result r = run_opquote(RUN_ALL, "-after-second");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = closed_jobs_text();
    for (const char* q : {"Q1", "Q2", "Q3"})
        EXPECT_NE(spool.find(std::string("Item ITEM-") + q), std::string::npos) << q << spool;
}

// Writes technical page `page` of the product with its lines.
void put_tech_page(const char* warehouse, const char* product, int page, const std::vector<std::string>& lines) {
    char key[24];
    std::snprintf(key, sizeof key, "%2.2s%20.20s", warehouse, product);
    char row[820] = {};
    std::snprintf(row, 26, "%-22.22s%03d", key, page);
    for (size_t r = 0; r < lines.size() && r < 12; ++r) std::snprintf(row + 26 + 62 * r, 62, "%-61.61s", lines[r].c_str());
    const int h = dbi_open("st/sttech.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// With stock control the pages of the list print under their product's
// line; with DA0720 the header texts print before the first line and a
// line's texts after it, those for documents only ("d", "di", "ds").
TEST_F(QuotationRun, TechnicalPagesAndTexts) {
    clear_table("st/sttech.m");
    clear_table("op/opxtxt.m");
    set_key("ST_INSTAL", "YES");
    set_key("OPTECHPAGE", "2");
    install_projects({"DA0720"});
    put_tech_page("W1", "NUT", 1, {"Not on the list"});
    put_tech_page("W1", "NUT", 2, {"Made of brass"});
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "NUT", 1, 5, 5));
    add_line(goods("Q1", 2, "BOLT", 1, 5, 5));
    auto header_text = [](const char* key, const char* code, const char* text) {
        ophtxt_row t{};
        field_set(t.text_key, key);
        field_set(t.prin, code);
        field_set(t.text, text);
        put_row("op/ophtxt.m", t);
    };
    header_text("Q1          1", "d", "Thank you for asking");
    header_text("Q1          2", "x", "Internal note");
    opxtxt_row t{};
    field_set(t.text_key, "Q1           10001");
    field_set(t.prin, "di");
    field_set(t.text, "Nut text for documents");
    put_row("op/opxtxt.m", t);
    const run_result r = run_opquote("F9\nF9\n");
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Made of brass"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Not on the list"), std::string::npos) << spool;
    EXPECT_LT(spool.find("Item NUT"), spool.find("Made of brass"));
    EXPECT_LT(spool.find("Made of brass"), spool.find("Item BOLT"));
    EXPECT_LT(spool.find("Thank you for asking"), spool.find("Item NUT")) << spool;
    EXPECT_EQ(spool.find("Internal note"), std::string::npos) << spool;
    EXPECT_LT(spool.find("Item NUT"), spool.find("Nut text for documents")) << spool;
    EXPECT_LT(spool.find("Nut text for documents"), spool.find("Item BOLT")) << spool;
}

// A customer with a currency prints the quotation in it, its values with
// the currency's decimals; a customer without one shows the base
// currency with LOCALDEC.
TEST_F(QuotationRun, CurrencyOfTheCustomer) {
    currency_rec yen{};
    std::snprintf(reinterpret_cast<char*>(&yen), 11, "     %-3.3s  ", "JPY");
    field_set(yen.description, "Yen");
    field_set(yen.operator_, "*");
    yen.decimals = 0;
    put_row("ce/cencur.m", yen);
    add_customer("C3", "JPY");
    add_header("Q1", 'Q', 'Q', "C3");
    add_line(goods("Q1", 1, "IN-YEN", 3, 1250, 1250));
    add_header("Q2", 'Q');
    add_line(goods("Q2", 1, "IN-POUNDS", 3, 2.5, 2.5));
    const run_result r = run_opquote(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    const size_t second = spool.find("Quotation   Q2");
    ASSERT_NE(second, std::string::npos) << spool;
    const std::string yen_part = spool.substr(0, second), pound_part = spool.substr(second);
    EXPECT_TRUE(std::regex_search(yen_part, std::regex("Currency +JPY"))) << yen_part;
    EXPECT_TRUE(std::regex_search(product_lines(yen_part, "IN-YEN").at(0), std::regex(" 3750$"))) << yen_part;
    EXPECT_TRUE(std::regex_search(pound_part, std::regex("Currency +GBP"))) << pound_part;
    EXPECT_TRUE(std::regex_search(product_lines(pound_part, "IN-POUNDS").at(0), std::regex(" 7.50$"))) << pound_part;
}

// A data home beside the installed one whose messages have a language
// "fr" with the texts given (application section op/spool_quotations).
fs::path home_with_language(const std::string& texts) {
    const fs::path home = env->root() / "home-fr";
    const fs::path data = fs::path(build_source_dir()) / "data";
    fs::remove_all(home);
    fs::create_directories(home / "data" / "messages" / "fr");
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename() != "messages")
            fs::create_directory_symlink(entry.path(), home / "data" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(data / "messages"))
        if (entry.is_regular_file()) fs::create_symlink(entry.path(), home / "data" / "messages" / entry.path().filename());
    std::ofstream(home / "data" / "messages" / "fr" / "quotes.msg") << "[op/spool_quotations]\n" << texts;
    return home;
}

// COMPLANG prints every quotation in its language whatever the order's
// language and OPCUSTLANG say; the screen is back in its own language
// after each quotation.
TEST_F(QuotationRun, CompanyLanguagePrintsEveryQuotation) {
    const fs::path home = home_with_language("free_of_charge  Gratuit\nspooled  Devis imprimes: %1\n");
    const char* kept = std::getenv("VESTRA_HOME");
    const std::string kept_home = kept ? kept : "";
    setenv("VESTRA_HOME", home.c_str(), 1);
    set_key("COMPLANG", "fr");
    set_key("OPCUSTLANG", "YES");
    add_header("Q1", 'Q');
    {
        const int hh = open_table("op/ophead.m");
        ophead_row h{};
        char key[16] = "Q1        ";
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        field_set(h.language, "de");
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    add_line(goods("Q1", 1, "FREEBIE", 1, 5, 0));
    const run_result r = run_opquote(RUN_ALL);
    if (kept) setenv("VESTRA_HOME", kept_home.c_str(), 1);
    else unsetenv("VESTRA_HOME");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(product_lines(the_spool(), "FREEBIE").at(0).find("Gratuit"), std::string::npos) << the_spool();
    EXPECT_NE(r.transcript.find("Quotations printed: 1"), std::string::npos) << r.transcript;
    EXPECT_EQ(r.transcript.find("Devis imprimes"), std::string::npos) << r.transcript;
}

// At a clerk's terminal of 80 by 24 the run's end stays on the screen,
// with what it printed, until the clerk has read it.
TEST_F(QuotationRun, TheRunsEndStaysUntilTheClerkHasReadIt) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    add_header("Q1", 'Q');
    add_line(goods("Q1", 1, "NUT", 2, 5, 5));
    const fs::path dir = env->root() / "pane";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opquote", ""}));
    ASSERT_TRUE(pane.wait_for("Quotation kind")) << pane.screen();
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    const std::string shown = pane.screen();
    EXPECT_NE(shown.find("Quotations printed: 1"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Total nett value              10.00"), std::string::npos) << shown;
    EXPECT_EQ(pane.status(), "") << "the program waits for the clerk";
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
}

}  // namespace

// A quotation of an order with a 10 % discount under the charge schemes
// prints the order's charge line in place of the value discount, on a
// lines form that carries the charge fields.
TEST_F(QuotationRun, OrderDiscountPrintsAsItsChargeLine) {
    install_projects({"DA0514"});
    clear_table("ce/cgrepos.m");
    clear_table("op/opdeth.m");
    add_header("Q1", 'Q');
    {
        const int hh = open_table("op/ophead.m");
        ophead_row h{};
        char key[16] = "Q1        ";
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        h.order_discount = -10;
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    const opdet_row item = goods("Q1", 1, "ITEM", 1, 100, 100);
    add_line(item);
    {
        // Under the charge schemes the lines print in the order of their
        // history rows.
        opdeth_row link{};
        std::snprintf(link.link_key, sizeof link.link_key, "%.14s", item.line_key);
        std::snprintf(link.line_key, sizeof link.line_key, "%-10.10sID000001", "Q1");
        put_row("op/opdeth.m", link);
    }
    charge_test::order_discount_charge("Q1", 1, "SD10", 10);
    const char* was = std::getenv("VESTRA_HOME");
    const std::string real_home = was ? was : "";
    const std::string home = charge_test::charge_form_home("quote-cg", "sales_quotation_run.prt", "print_form_2",
                                                           "section cgsubtot_1\n|  Order discounts {>CG_DISC_CL_chgvalue }\n");
    const run_result r = run_opquote(RUN_ALL);
    if (real_home.empty()) unsetenv("VESTRA_HOME");
    else setenv("VESTRA_HOME", real_home.c_str(), 1);
    std::error_code ec;
    fs::remove_all(home, ec);
    install_projects({});
    ASSERT_FALSE(home.empty());
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    const auto charge_lines = lines_with(spool, "Order discounts");
    ASSERT_EQ(charge_lines.size(), 1u) << spool;
    EXPECT_NE(charge_lines[0].find("10.0"), std::string::npos) << charge_lines[0];
    EXPECT_LT(spool.find("ITEM"), spool.find("Order discounts")) << spool;
    const auto nett = lines_with(spool, "Nett value");
    ASSERT_EQ(nett.size(), 1u) << spool;
    EXPECT_NE(nett[0].find("90.00"), std::string::npos) << nett[0];
    EXPECT_EQ(spool.find("Order value discount"), std::string::npos) << "the charge line stands in its place\n" << spool;
}
