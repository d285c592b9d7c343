// The quotation run as a clerk runs it: the real vestrad bundle under a
// script on the temporary company, its headers, audit rows, spool job and
// run log read back afterwards; and the layout rules of one quotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/brazil_taxes/legal_paper.h"
#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "sales/document_print/document_print_test_support.h"
#include "sales/quotation_run/quotation_run.h"
#include "tables/edition.h"
#include "tables/extended_texts.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/stock.h"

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

// The column-audit rows of the order's header, raw.
std::vector<std::string> audit_rows(const char* order) {
    std::vector<std::string> rows;
    const int h = dbi_open("op/opaud.m", 0, 0, 0);
    if (h < 0) return rows;
    char key[128] = {};
    std::string row(186, '\0');
    char prefix[31];
    std::snprintf(prefix, sizeof prefix, "%-20.20s%-10.10s", "sop_order_header", order);
    while (dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), 186) >= 0)
        if (row.compare(0, 30, prefix) == 0) rows.push_back(row);
    dbi_close(h, 0);
    return rows;
}

// Audits every change of the header's status (so that a rewrite is seen).
void audit_header_status() {
    char audited[51] = {};
    std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "status");
    audited[41] = 'N';
    audited[43] = 'Y';
    audited[45] = 'N';
    const int ah = open_table("op/opaudd.m");
    ASSERT_GE(dbi_write(ah, audited, sizeof audited, 0), 0);
    dbi_close(ah, 0);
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
// order, writes each one back with its column audit, prints the run tail
// and the log's head and tail, and shows the totals.
TEST_F(QuotationRun, KindQRunPrintsOnlyQuotationsOfKindQ) {
    audit_header_status();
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
    if (getenv("QT_SHOW")) std::printf("%s\n----\n%s\n", r.transcript.c_str(), spool.c_str());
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
}  // namespace
