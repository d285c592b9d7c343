// The acknowledgement run as a clerk runs it: the real vestrad bundle under
// a script on a temporary company (on the runtime's own store and on
// PostgreSQL where the choice of orders is made by the server), its
// headers, audit rows, spool jobs, export tables and run log read back
// afterwards; and the layout rules of one acknowledgement.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/base/messages.h"
#include "platform/db/company.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "records/access/record_access.h"
#include "records/testing/backend_company.h"
#include "common/screens/startup/programs.h"
#include "sales/acknowledgement_run/acknowledgement_run.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/audit.h"
#include "tables/original_orders.h"
#include "tables/currencies.h"
#include "tables/edition.h"
#include "tables/extended_texts.h"
#include "tables/sales_ledger.h"
#include "tables/stock.h"

namespace {

using namespace document_print_test;
namespace fs = std::filesystem;

const auto* env = temp_company();

// The day the programs run on (VESTRA_TODAY of program_environment).
constexpr const char* EXPORT_HEADER_TABLE = "eo/ah150124.";
constexpr const char* EXPORT_DETAIL_TABLE = "eo/ad150124.";

struct run_result {
    int status = -1;
    std::string transcript;
    std::string err;
};

std::vector<std::string> ack_environment(const std::string& company, const fs::path& script,
                                         const fs::path& transcript) {
    std::vector<std::string> vars = program_environment(env->root(), company);
    vars.push_back("VESTRA_SCRIPT=" + script.string());
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    return vars;
}

// Runs "vestrad vstr_opack" under the script on the company.
run_result run_opack(const std::string& script, const std::string& company = "t1", const std::string& tag = "") {
    const fs::path dir = env->root();
    const fs::path script_path = dir / ("opack-script" + tag);
    const fs::path transcript = dir / ("opack-transcript" + tag);
    const fs::path err = dir / ("opack-err" + tag);
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    run_result r;
    r.status = run_program({VESTRAD_BIN, "vstr_opack", ""}, ack_environment(company, script_path, transcript), err);
    r.transcript = read_file(transcript);
    r.err = read_file(err);
    return r;
}

// Starts the run and kills it once the clerk waits at the script's WAIT
// line: false when he never got there.
bool kill_when_waiting(const std::string& script, const std::string& company) {
    const fs::path dir = env->root();
    fs::remove(dir / "kill-transcript");
    std::ofstream(dir / "kill-script") << script;
    std::vector<std::string> vars = ack_environment(company, dir / "kill-script", dir / "kill-transcript");
    // The wait's tries a second apart, so that the run still waits when
    // it is killed.
    std::erase_if(vars, [](const std::string& v) { return v.rfind("SLEEP=", 0) == 0; });
    const int pid = start_program({VESTRAD_BIN, "vstr_opack", ""}, vars, dir / "kill-err");
    if (pid <= 0) return false;
    bool waiting = false;
    for (int tries = 0; tries < 400 && !waiting; ++tries) {
        waiting = read_file(dir / "kill-transcript").find(fmsg("row_lock_waiting")) != std::string::npos;
        if (!waiting) usleep(25 * 1000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return waiting && WIFSIGNALED(status);
}

fs::path spool_dir(const std::string& company) { return env->root() / company / "spool"; }

// The spool jobs of the company, oldest first.
std::vector<fs::path> spool_jobs(const std::string& company = "t1") {
    std::vector<fs::path> jobs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(spool_dir(company), ec))
        if (e.path().extension() == ".txt") jobs.push_back(e.path());
    std::sort(jobs.begin(), jobs.end(), [](const fs::path& a, const fs::path& b) {
        return std::atol(a.filename().c_str()) < std::atol(b.filename().c_str());
    });
    return jobs;
}

// What the closed spool jobs hold, one after the other.
std::string closed_jobs_text(const std::string& company = "t1") {
    std::string text;
    for (const fs::path& job : spool_jobs(company)) {
        spool_info info;
        if (spool_read_info(spool_dir(company).string(), job.filename().string(), info) && info.state == "closed")
            text += read_file(job);
    }
    return text;
}

std::string the_spool(const std::string& company = "t1") {
    const auto jobs = spool_jobs(company);
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::string() : read_file(jobs.back());
}

int count_of(const std::string& s, const std::string& text) {
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
}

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

// The first line of each acknowledgement line of product.
std::vector<std::string> product_lines(const std::string& text, const std::string& product) {
    std::vector<std::string> out;
    const std::regex first("^[A-Za-z0-9 ]{2}  " + product + " ");
    for (const std::string& line : lines_with(text, product))
        if (std::regex_search(line, first)) out.push_back(line);
    return out;
}

std::string to_field(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "TAB\n";
    return keys;
}

std::string read_after(const std::string& transcript, const std::string& popup) {
    const size_t at = transcript.find("POPUP " + popup);
    if (at == std::string::npos) return "<no pop-up " + popup + ">";
    const size_t read = transcript.find("READ ", at);
    if (read == std::string::npos) return "<no read>";
    return transcript.substr(read + 5, transcript.find(' ', read + 5) - read - 5);
}

void add_customer(const char* code, const char* currency = "") {
    slcust_row c{};
    field_set(c.customer, code);
    field_set(c.name, std::string("Customer ") + code);
    field_set(c.address1, "1 Mill Lane");
    field_set(c.currency, currency);
    put_row("sl/slcust.m", c);
}

// An order header for customer: status, acknowledgement and hold as given.
ophead_row order_header(const char* order, char status = '1', char ack = ' ', char hold = ' ',
                        const char* customer = "C1") {
    ophead_row h = header(order, customer);
    h.status[0] = status;
    if (ack != ' ') h.acknowledgement[0] = ack;
    if (hold != ' ') h.hold[0] = hold;
    field_set(h.invoice_account, customer);
    field_set(h.address1, "Delivery Name");
    field_set(h.address2, "2 Quay Street");
    field_set(h.customer_order, "REF-" + std::string(order));
    field_set(h.date_received, "10/01/24");
    field_set(h.date_required, "20/01/24");
    return h;
}

void add_header(const ophead_row& h) {
    const int hh = open_table("op/ophead.m");
    ASSERT_GE(AWrite(hh, &h, sizeof h, 1), 0) << h.order_number << ": " << dbi_errmsg();
    dbi_close(hh, 0);
}

void add_order(const char* order, char status = '1', char ack = ' ', char hold = ' ', const char* customer = "C1") {
    add_header(order_header(order, status, ack, hold, customer));
}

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
    return l;
}

opdet_row comment(const char* order, int number, const char* warehouse, const char* text, const char* shortd = "") {
    opdet_row l = line(order, number, 'C', 0, 0);
    field_set(l.warehouse, warehouse);
    field_set(l.long_description, text);
    field_set(l.description, shortd);
    return l;
}

void add_line(const opdet_row& l) {
    const int lh = open_table("op/opdet.m");
    ASSERT_GE(AWrite(lh, &l, sizeof l, 1), 0) << l.line_key << ": " << dbi_errmsg();
    dbi_close(lh, 0);
}

ophead_row read_order(const char* order) {
    ophead_row h{};
    const int hh = open_table("op/ophead.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    EXPECT_GE(ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h), 0) << order;
    dbi_close(hh, 0);
    return h;
}

char ack_of(const char* order) { return read_order(order).acknowledgement[0]; }

// The column-audit rows of the order, raw (186 bytes each).
std::vector<std::string> audit_rows(const char* order) {
    std::vector<std::string> rows;
    const int h = dbi_open("op/opaud.m", 0, 0, 0);
    if (h < 0) return rows;
    char key[64] = {};
    char row[186];
    int status = dbi_read(h, DBI_FIRST, key, 1, 0, row, sizeof row);
    for (; status >= 0; status = dbi_read(h, DBI_NEXT, key, 1, 0, row, sizeof row)) {
        const std::string r(row, sizeof row);
        if (std::string(rtrim(field_text(row + 20, 10))) == order) rows.push_back(r);
    }
    dbi_close(h, 0);
    return rows;
}

// An audit row standing where the audit of order would write its row with
// the reference given, so that that write fails.
void block_audit(const char* order, long reference) {
    char row[186] = {};
    std::snprintf(row, 21, "%-20.20s", "sop_order_header");
    std::snprintf(row + 20, 11, "%-10.10s", order);
    std::snprintf(row + 30, 13, "%12ld", reference);
    const int h = open_table("op/opaud.m");
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

// The stored rows of a table of row length, raw.
std::vector<std::string> raw_rows(const char* path, int length) {
    std::vector<std::string> rows;
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return rows;
    char key[64] = {};
    std::string row(static_cast<size_t>(length), '\0');
    for (int s = dbi_read(h, DBI_FIRST, key, 1, 0, row.data(), length); s >= 0;
         s = dbi_read(h, DBI_NEXT, key, 1, 0, row.data(), length))
        rows.push_back(row);
    dbi_close(h, 0);
    return rows;
}

const char* const RUN_ALL = "F9\n";

// A row of the currency table: pair a/year/b/type, its operator and
// frequency.
cencur_row currency_row(const char* a, const char* year, const char* b, const char* type, char op, char freq) {
    cencur_row r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", a, year, b, type);
    std::memcpy(&r, key, 10);
    r.operator_[0] = op;
    r.frequency[0] = freq;
    r.decimals = 2;
    return r;
}

// The company set up for a run: empty tables, plain settings, the
// acknowledgement column audited with references from 100 on.
void prepare_company(const std::string& company) {
    for (const char* t : {"op/ophead.m", "op/opdet.m", "op/opaud.m", "op/opaudd.m", "sl/slcust.m", "op/opprdsiz.m",
                          "op/opprdcol.m", "st/stock.m", "op/ophtxt.m", "op/opxtxt.m", "op/opserv.m"})
        clear_table(t);
    std::error_code ec;
    fs::remove_all(spool_dir(company), ec);
    fs::remove(runlog_path(), ec);
    for (const char* k : {"ST_INSTAL", "SLMULTCOMP", "OPTECHPAGE", "COMPLANG", "OPCUSTLANG", "OPNOUNCONV",
                          "OPMULTUNIT", "OPACKTOTAL", "EO_INSTAL", "EOFILESDD", "EOOPINVREF", "OPCURECDEC"})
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
    set_key("CEAUSEQNO", "100");
    // The base currency and the sales ledger's rate type.
    clear_table("ce/cencur.m");
    clear_table("ce/cerate.m");
    put_row("ce/cencur.m", currency_row("", "", "GBP", "", '*', ' '));
    put_row("ce/cencur.m", currency_row("", "", "", "YR", ' ', 'Y'));
    set_key("SLCURRTYPE", "YR");
    set_key("SLYEAR", "24");
    opaudd_row audited{};
    std::memcpy(audited.table_name, "sop_order_header    ", 20);
    std::memcpy(audited.column_name, "acknowledgement     ", 20);
    audited.create_flag[0] = 'N';
    audited.amend_flag[0] = 'Y';
    audited.delete_flag[0] = 'N';
    const int ah = open_table("op/opaudd.m");
    ASSERT_GE(dbi_write(ah, &audited, sizeof audited, 0), 0) << dbi_errmsg();
    dbi_close(ah, 0);
    add_customer("C1");
}

// ================================================================ on both back ends

class AcknowledgementBackends : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        prepare_company(company());
    }
};

// Orders acknowledged ('A'), wanting none ('N'), at status '7' or above
// or held never print; with every range blank all the others print, each
// marked 'A' with its column audit row; the tail and the log count them.
TEST_P(AcknowledgementBackends, PrintsEveryOrderAwaitingItsAcknowledgementAndMarksIt) {
    add_order("OK1", '1');
    add_line(goods("OK1", 1, "BOLT", 3, 2, 2));
    add_order("OK2", '6');
    add_line(goods("OK2", 1, "NUT", 2, 10, 10));
    const struct {
        const char* order;
        char status, ack, hold;
    } kept[] = {{"ACK", '1', 'A', ' '}, {"NONE", '1', 'N', ' '}, {"S7", '7', ' ', ' '},
                {"S8", '8', ' ', ' '},  {"HELD", '1', ' ', 'H'}};
    for (const auto& k : kept) {
        add_order(k.order, k.status, k.ack, k.hold);
        add_line(goods(k.order, 1, (std::string("NOT-") + k.order).c_str(), 1, 5, 5));
    }
    const run_result r = run_opack(RUN_ALL, company());
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("HEADER \"Acknowledgements\" \"Z9/6.91.1.7\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("Run completed. orders read 2, acknowledgements printed 2, total value 26.00"),
              std::string::npos)
        << r.transcript;
    const std::string spool = the_spool(company());
    EXPECT_EQ(count_of(spool, "ORDER ACKNOWLEDGEMENT"), 2) << spool;
    EXPECT_LT(spool.find("Item BOLT"), spool.find("Item NUT")) << spool;
    for (const auto& k : kept) {
        EXPECT_EQ(spool.find(std::string("NOT-") + k.order), std::string::npos) << k.order;
        EXPECT_EQ(read_order(k.order).acknowledgement[0], k.ack == ' ' ? '\0' : k.ack) << k.order;
        EXPECT_TRUE(audit_rows(k.order).empty()) << k.order;
    }
    for (const char* order : {"OK1", "OK2"}) {
        EXPECT_EQ(ack_of(order), 'A') << order;
        const auto audit = audit_rows(order);
        ASSERT_EQ(audit.size(), 1u) << order;
        EXPECT_EQ(std::string(rtrim(field_text(audit[0].c_str() + 45, 21))), "acknowledgement");
        EXPECT_EQ(audit[0][70], 'A') << "the new value";
    }
    EXPECT_TRUE(std::regex_search(spool, std::regex("Acknowledgements printed +2 +value +26.00"))) << spool;
    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("Acknowledgement run started"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex("acknowledgements printed +2, value +26.00"))) << log;

    // Nothing is left for a second run.
    const run_result again = run_opack(RUN_ALL, company(), "-again");
    ASSERT_EQ(again.status, 0) << again.transcript << again.err;
    EXPECT_NE(again.transcript.find("acknowledgements printed 0"), std::string::npos) << again.transcript;
}

// A bound with a quote mark chooses exactly its orders; the ranges of
// customer, territory, class and region hold with both ends included.
TEST_P(AcknowledgementBackends, RangeBoundsWithAQuoteMarkChooseExactlyTheirOrders) {
    add_customer("C'2");
    for (const char* order : {"A'1", "A'2", "A"}) {
        add_order(order);
        add_line(goods(order, 1, (std::string("P-") + order).c_str(), 1, 5, 5));
    }
    ophead_row other = order_header("B1", '1', ' ', ' ', "C'2");
    field_set(other.territory, "T'1");
    add_header(other);
    add_line(goods("B1", 1, "P-B1", 1, 5, 5));
    {
        const run_result r = run_opack(to_field(3) + "=A'1\nTAB\n=A'1\nF9\n", company(), "-order");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string spool = the_spool(company());
        EXPECT_NE(spool.find("Item P-A'1"), std::string::npos) << spool;
        for (const char* out : {"P-A'2", "Item P-A ", "P-B1"}) EXPECT_EQ(spool.find(out), std::string::npos) << out;
    }
    std::error_code ec;
    fs::remove_all(spool_dir(company()), ec);
    const run_result r = run_opack("=C'2\nTAB\n=C'2\n" + to_field(3) + "=T'1\nTAB\n=T'1\nF9\n", company(), "-cust");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool(company());
    EXPECT_NE(spool.find("Item P-B1"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("P-A'2"), std::string::npos) << spool;
    EXPECT_EQ(ack_of("B1"), 'A');
    EXPECT_EQ(ack_of("A'2"), '\0');

    // A company prefix that is a quote mark.
    add_customer("'Q");
    add_order("Q1", '1', ' ', ' ', "'Q");
    add_line(goods("Q1", 1, "P-Q1", 1, 5, 5));
    set_key("SLMULTCOMP", "YES");
    fs::remove_all(spool_dir(company()), ec);
    const run_result prefixed = run_opack(to_field(12) + "='\nF9\n", company(), "-prefix");
    set_key("SLMULTCOMP", nullptr);
    ASSERT_EQ(prefixed.status, 0) << prefixed.transcript << prefixed.err;
    const std::string by_prefix = the_spool(company());
    EXPECT_NE(by_prefix.find("Item P-Q1"), std::string::npos) << by_prefix;
    EXPECT_EQ(by_prefix.find("P-A'2"), std::string::npos) << by_prefix;
}

// A run whose third write-back fails (its audit row cannot be written)
// ends with a non-zero status and marks none of the orders; the next run
// prints all three.
TEST_P(AcknowledgementBackends, FailedThirdWriteBackLeavesEveryOrderToTheNextRun) {
    for (const char* order : {"A", "B", "C"}) {
        add_order(order);
        add_line(goods(order, 1, (std::string("GOODS-") + order).c_str(), 1, 5, 5));
    }
    block_audit("C", 103);
    // The run's end is told once its marks are rolled back.
    const fs::path check = env->root() / "idle-check-audit-failure";
    fs::remove(check);
    // The check of the run that runs this test is given back after.
    const char* outer_check = std::getenv("VESTRA_IDLE_CHECK");
    const std::string outer = outer_check ? outer_check : "";
    setenv("VESTRA_IDLE_CHECK", check.c_str(), 1);
    const run_result r = run_opack("F9\nENTER\n", company(), "-fail");
    if (outer.empty())
        unsetenv("VESTRA_IDLE_CHECK");
    else
        setenv("VESTRA_IDLE_CHECK", outer.c_str(), 1);
    EXPECT_NE(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP audit_failed (\"C\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(read_file(check).find("POPUP audit_failed"), std::string::npos) << read_file(check);
    fs::remove(check);
    EXPECT_EQ(r.transcript.find("Run completed"), std::string::npos) << r.transcript;
    for (const char* order : {"A", "B", "C"}) {
        EXPECT_EQ(ack_of(order), '\0') << order;
        EXPECT_TRUE(audit_rows(order).size() == (order[0] == 'C' ? 1u : 0u)) << order;
    }
    clear_table("op/opaud.m");
    std::error_code ec;
    fs::remove_all(spool_dir(company()), ec);
    const run_result next = run_opack(RUN_ALL, company(), "-next");
    ASSERT_EQ(next.status, 0) << next.transcript << next.err;
    const std::string spool = closed_jobs_text(company());
    for (const char* order : {"A", "B", "C"}) {
        EXPECT_NE(spool.find(std::string("Item GOODS-") + order), std::string::npos) << order;
        EXPECT_EQ(ack_of(order), 'A') << order;
    }
}

// A run killed while it waits for an order another user holds (A and B
// printed and marked already, the wait asking the clerk nothing) leaves every order
// unacknowledged; the next run prints them all.
TEST_P(AcknowledgementBackends, RunKilledMidwayLeavesEveryOrderToTheNextRun) {
    for (const char* order : {"A", "B", "C"}) {
        add_order(order);
        add_line(goods(order, 1, (std::string("GOODS-") + order).c_str(), 1, 5, 5));
    }
    with_row_locked(
        "op/ophead.m", "C         ",
        [&] {
            EXPECT_TRUE(kill_when_waiting("F9\nWAIT go\n", company()))
                << read_file(env->root() / "kill-transcript");
        },
        company());
    EXPECT_EQ(read_file(env->root() / "kill-transcript").find("POPUP order_locked"), std::string::npos);
    for (const char* order : {"A", "B", "C"}) EXPECT_EQ(ack_of(order), '\0') << order;
    EXPECT_EQ(closed_jobs_text(company()).find("Item GOODS"), std::string::npos);

    const run_result r = run_opack(RUN_ALL, company(), "-after");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = closed_jobs_text(company());
    for (const char* order : {"A", "B", "C"}) {
        EXPECT_NE(spool.find(std::string("Item GOODS-") + order), std::string::npos) << order;
        EXPECT_EQ(ack_of(order), 'A') << order;
    }
}

// With "skip_locked_ord" an order another user holds is logged and passed
// over, unacknowledged; a later run prints it.
TEST_P(AcknowledgementBackends, SkippedLockedOrderStaysForALaterRun) {
    for (const char* order : {"A", "B"}) {
        add_order(order);
        add_line(goods(order, 1, (std::string("GOODS-") + order).c_str(), 1, 5, 5));
    }
    with_row_locked(
        "op/ophead.m", "B         ",
        [&] {
            const run_result r = run_opack(to_field(11) + "=y\nF9\n", company(), "-skip");
            EXPECT_EQ(r.status, 0) << r.transcript << r.err;
            EXPECT_EQ(r.transcript.find("POPUP order_locked"), std::string::npos) << r.transcript;
        },
        company());
    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("spool_acknows : order B is in use by another user and was skipped"), std::string::npos)
        << log;
    EXPECT_EQ(ack_of("A"), 'A');
    EXPECT_EQ(ack_of("B"), '\0');
    std::error_code ec;
    fs::remove_all(spool_dir(company()), ec);
    const run_result later = run_opack(RUN_ALL, company(), "-later");
    ASSERT_EQ(later.status, 0) << later.transcript << later.err;
    EXPECT_NE(the_spool(company()).find("Item GOODS-B"), std::string::npos);
    EXPECT_EQ(ack_of("B"), 'A');
}

BACKEND_TESTS(AcknowledgementBackends);

// ================================================================ the screen and the layout

class AcknowledgementRun : public ::testing::Test {
protected:
    void SetUp() override { prepare_company("t1"); }
};

// Customer "B" to "A" is refused on field 1; with several companies a
// blank prefix is refused on field 11; F1 on the selection, or leaving
// the page prompt without F9, ends before any order is touched.
TEST_F(AcknowledgementRun, SelectionChecksAndLeavingBeforeTheRun) {
    add_order("A1");
    add_line(goods("A1", 1, "BOLT", 1, 5, 5));
    {
        const run_result r = run_opack("=B\nTAB\n=A\nF9\nENTER\nF1\n", "t1", "-cnum");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(read_after(r.transcript, "cnum_range_invalid"), "main.customer_number[1]") << r.transcript;
    }
    set_key("SLMULTCOMP", "YES");
    {
        const run_result r = run_opack("F9\nENTER\nF1\n", "t1", "-prefix");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(read_after(r.transcript, "no_company"), "main.skip_locked_ord[1]") << r.transcript;
    }
    set_key("SLMULTCOMP", nullptr);
    set_key("ST_INSTAL", "YES");
    {
        const run_result r = run_opack("F9\nF1\n", "t1", "-page");
        EXPECT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_NE(r.transcript.find("READ pagedef.pagedef"), std::string::npos) << r.transcript;
    }
    EXPECT_TRUE(spool_jobs().empty());
    EXPECT_EQ(ack_of("A1"), '\0');
    EXPECT_EQ(read_file(runlog_path()).find("Acknowledgement run started"), std::string::npos);
}

// A run without orders prints the tail with 0 and a total of 0 and the
// log's head and tail; with OPACKTOTAL "NO" it prints no tail.
TEST_F(AcknowledgementRun, EmptyRunPrintsItsTailUnlessTurnedOff) {
    add_order("DONE", '1', 'A');
    {
        const run_result r = run_opack(RUN_ALL, "t1", "-empty");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_TRUE(std::regex_search(the_spool(), std::regex("Acknowledgements printed +0 +value +0.00")))
            << the_spool();
        const std::string log = read_file(runlog_path());
        EXPECT_NE(log.find("Acknowledgement run started"), std::string::npos) << log;
        EXPECT_TRUE(std::regex_search(log, std::regex("acknowledgements printed +0, value +0.00"))) << log;
    }
    std::error_code ec;
    fs::remove_all(spool_dir("t1"), ec);
    set_key("OPACKTOTAL", "NO");
    const run_result r = run_opack(RUN_ALL, "t1", "-notail");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(the_spool().find("Acknowledgement run totals"), std::string::npos) << the_spool();
}

// With DA0659 an order whose alternative currency has no rate is read but
// not printed and not marked; the pop-up and the log say so.
TEST_F(AcknowledgementRun, OrderWithoutItsAlternativeRateIsNotPrinted) {
    install_projects({"DA0659"});
    set_key("SLALTCURR", "XXX");
    add_order("ALT");
    add_line(goods("ALT", 1, "IN-XXX", 1, 5, 5));
    const run_result r = run_opack("F9\nENTER\n");
    install_projects({});
    set_key("SLALTCURR", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP order_not_spooled (\"ALT\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("orders read 1, acknowledgements printed 0"), std::string::npos) << r.transcript;
    EXPECT_EQ(the_spool().find("Item IN-XXX"), std::string::npos);
    EXPECT_EQ(ack_of("ALT"), '\0');
    EXPECT_NE(read_file(runlog_path()).find("Order ALT was not printed"), std::string::npos);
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

// The line rules: a '*' unit prints its descriptions only; price 0
// without discount prints "free of charge"; a negative discount prints
// positive; "dx"/"dd" comments never print and a "Back order" comment
// prints the back-order message; a family in sizes prints one summary
// line with its grid; the order value discount prints positive and comes
// off the order value and the run total.
TEST_F(AcknowledgementRun, LineRulesGridAndValueDiscount) {
    put_row("st/stock.m", stock("W1", "SHIRT1", "Shirt"));
    put_row("op/opprdcol.m", code("RED", "0001", "Red"));
    put_row("op/opprdsiz.m", code("S", "0001", "Small"));
    put_row("op/opprdsiz.m", code("M", "0002", "Medium"));
    ophead_row h = order_header("L1");
    h.order_discount = -5;
    add_header(h);
    add_line(goods("L1", 1, "STARRED", 5, 2, 2, "*EA"));
    add_line(goods("L1", 2, "FREEBIE", 1, 5, 0));
    opdet_row cut = goods("L1", 3, "CUT", 2, 10, 8.75);
    cut.discount = -12.5;
    add_line(cut);
    add_line(comment("L1", 4, "dd", "Hidden dd"));
    add_line(comment("L1", 5, "dx", "Hidden dx"));
    add_line(comment("L1", 6, "W1", "Not this text", "Back orderBO0042"));
    add_line(comment("L1", 7, "W1", "Shown comment"));
    add_line(goods("L1", 8, "SHIRT1S  RED", 2, 10, 10));
    add_line(goods("L1", 9, "SHIRT1M  RED", 3, 10, 10));

    const run_result r = run_opack(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    const auto starred = product_lines(spool, "STARRED");
    ASSERT_EQ(starred.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(starred[0], std::regex("STARRED +\\*EA +10.00$")))
        << "no quantity or price: " << starred[0];
    EXPECT_NE(spool.find("Item STARRED"), std::string::npos);
    EXPECT_NE(product_lines(spool, "FREEBIE").at(0).find("Free of charge"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(product_lines(spool, "CUT").at(0), std::regex(" 8.75 +12.50 +17.50$"))) << spool;
    for (const char* hidden : {"Hidden dd", "Hidden dx", "Not this text"})
        EXPECT_EQ(spool.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(spool.find("Back order BO0042 to follow"), std::string::npos) << spool;
    EXPECT_NE(spool.find("Shown comment"), std::string::npos);
    const auto shirts = product_lines(spool, "SHIRT1");
    ASSERT_EQ(shirts.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(shirts[0], std::regex(" 5.00 EA +10.00 +50.00$"))) << shirts[0];
    EXPECT_TRUE(std::regex_search(spool, std::regex("\n +RED +Red\n +Small +Medium\n +2.00 +3.00\n"))) << spool;
    EXPECT_NE(spool.find("Order value discount 5.00"), std::string::npos) << spool;
    // 10 (starred) + 0 + 17.50 + 50 - 5.
    EXPECT_TRUE(std::regex_search(spool, std::regex("Order value +72.50"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Acknowledgements printed +1 +value +72.50"))) << spool;
}

// A set priced on its bundle line prints at its price and value; its
// components show their quantities and units, no price of their own and
// not "Free of charge"; the order's value is the set's.
TEST_F(AcknowledgementRun, ASetPrintsItsPriceOnItsBundleLineAlone) {
    add_order("K1");
    add_line(goods("K1", 1, "DESKSET", 2, 30, 30, "EA", 'B'));
    for (const auto& [n, product] : {std::pair{2, "LAMP"}, std::pair{3, "DELIVERY"}}) {
        opdet_row component = goods("K1", n, product, 2, 0, 0, "EACH", n == 2 ? 'P' : 'S');
        field_set(component.bundle_link, "B   1");
        add_line(component);
    }
    const run_result r = run_opack(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_TRUE(std::regex_search(product_lines(spool, "DESKSET").at(0), std::regex(" 2.00 EA +30.00 +60.00$")))
        << spool;
    for (const char* product : {"LAMP", "DELIVERY"}) {
        const auto lines = product_lines(spool, product);
        ASSERT_EQ(lines.size(), 1u) << product << "\n" << spool;
        EXPECT_TRUE(std::regex_search(lines[0], std::regex(" 2.00 EACH$"))) << lines[0];
    }
    EXPECT_EQ(spool.find("Free of charge"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Order value +60.00"))) << spool;
}

// A kit priced from its components prints, with DA0861, what its
// components come to: their value, their net price per kit and the
// discount off their list prices (2 x 4 / 2 kits); a comment between them
// does not end the kit.
// Without it the kit prints its own line as it stands.
TEST_F(AcknowledgementRun, AKitPricedFromItsComponentsPrintsTheirMoney) {
    struct {
        bool da0861;
        const char* kit_line;
        const char* empty_kit_line;  // a kit directly followed by a line of its own
    } cases[] = {
        {false, " 2.00 EA +0.00 Free of charge$", " 1.00 EA +0.00 Free of charge$"},
        {true, " 2.00 EA +25.00 4.00 +50.00$", " 1.00 EA +0.00 +0.00$"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.da0861 ? "with DA0861" : "without DA0861");
        prepare_company("t1");
        if (c.da0861) install_projects({"DA0861"});
        else install_projects({});
        add_order("KB");
        add_line(goods("KB", 1, "KIT", 2, 0, 0, "EA", 'b'));
        opdet_row lamp = goods("KB", 2, "LAMP", 4, 12, 10);
        opdet_row note = comment("KB", 3, "W1", "Fitted at works");
        opdet_row shade = goods("KB", 4, "SHADE", 2, 5, 5);
        for (opdet_row* component : {&lamp, &note, &shade}) {
            field_set(component->bundle_link, "B   1");
            add_line(*component);
        }
        add_line(goods("KB", 5, "BULB", 3, 1, 1));
        add_order("KZ");
        add_line(goods("KZ", 1, "EMPTYSET", 1, 0, 0, "EA", 'b'));
        add_line(goods("KZ", 2, "FUSE", 1, 2, 2));
        const run_result r = run_opack(RUN_ALL);
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        const std::string spool = the_spool();
        const auto kit = product_lines(spool, "KIT");
        ASSERT_EQ(kit.size(), 1u) << spool;
        EXPECT_TRUE(std::regex_search(kit[0], std::regex(c.kit_line))) << kit[0] << "\n" << spool;
        EXPECT_TRUE(std::regex_search(product_lines(spool, "BULB").at(0), std::regex(" 3.00 EA +1.00 +3.00$")))
            << "the line after the kit is its own" << spool;
        EXPECT_TRUE(std::regex_search(product_lines(spool, "EMPTYSET").at(0), std::regex(c.empty_kit_line))) << spool;
    }
    install_projects({});
}

// An order too long for a page ends each full page with its page total
// line and goes on under a "continued" header; every line prints once.
// The pages count within each acknowledgement: the order after it starts
// at page 1 again.
TEST_F(AcknowledgementRun, LongOrderPrintsPageTotalsAndContinuedHeaders) {
    add_order("LONG");
    for (int i = 1; i <= 40; ++i) add_line(goods("LONG", i, ("L" + std::to_string(100 + i)).c_str(), 1, 1, 1));
    add_order("SHORT");
    add_line(goods("SHORT", 1, "S100", 1, 1, 1));
    const run_result r = run_opack(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_EQ(count_of(spool, "ORDER ACKNOWLEDGEMENT"), 3) << spool;
    EXPECT_EQ(count_of(spool, "Continued"), 1) << spool;
    EXPECT_EQ(count_of(spool, "REF-LONG"), 1) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Page +1 printed"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Page +2 printed"))) << spool;
    EXPECT_LT(spool.find("Page    1 printed"), spool.find("Continued"));
    const size_t short_order = spool.find("REF-SHORT");
    ASSERT_NE(short_order, std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool.substr(short_order), std::regex("\nPage +1 printed"))) << spool;
    EXPECT_FALSE(std::regex_search(spool, std::regex("Page +3 printed"))) << spool;
    for (int i = 1; i <= 40; ++i) EXPECT_EQ(product_lines(spool, "L" + std::to_string(100 + i)).size(), 1u) << i;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Order value +40.00"))) << spool;
}

// The order's territory, class and region each stand beside their label
// and apart from the next one, within 80 columns; a line whose quantity
// needs no conversion prints no line of stock units under it.
TEST_F(AcknowledgementRun, TerritoryClassAndRegionStandApart) {
    ophead_row h = order_header("TCR");
    field_set(h.territory, "NORTH");
    field_set(h.industry_class, "SHOPSX");
    field_set(h.grid_code, "GRID01");
    add_header(h);
    add_line(goods("TCR", 1, "NUT", 1, 5, 5));
    const run_result r = run_opack(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::vector<std::string> lines = lines_with(the_spool(), "Territory");
    ASSERT_EQ(lines.size(), 1u) << the_spool();
    EXPECT_TRUE(std::regex_match(lines[0], std::regex("Territory NORTH +Class SHOPSX +Region GRID01"))) << lines[0];
    EXPECT_LE(lines[0].size(), 80u) << lines[0];
    EXPECT_EQ(the_spool().find("In stock units"), std::string::npos) << the_spool();
}

// In the selling-unit mode 10 of a product whose selling unit holds 3
// prints as 4 of that unit at the stock quantity decimals 0.
TEST_F(AcknowledgementRun, SellingUnitModeRoundsUp) {
    set_key("ST_INSTAL", "YES");
    set_key("OPMULTUNIT", "SELL");
    set_key("STQTYDEC", "0");
    stock_row box = stock("W1", "BOX1", "Boxed");
    field_set(box.selling_units, "BOX");
    box.selling_factor = 3;
    put_row("st/stock.m", box);
    add_order("S1");
    add_line(goods("S1", 1, "BOX1", 10, 2, 2));
    const run_result r = run_opack("F9\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto rows = product_lines(the_spool(), "BOX1");
    ASSERT_EQ(rows.size(), 1u) << the_spool();
    EXPECT_TRUE(std::regex_search(rows[0], std::regex(" 4 BOX +6.00 .*20.00$"))) << rows[0];
}

// A data home beside the installed one with a language "fr" holding the
// texts given (application op/spool_acknows).
fs::path home_with_language(const std::string& texts) {
    const fs::path home = env->root() / "home-ack-fr";
    const fs::path data = fs::path(build_source_dir()) / "data";
    fs::remove_all(home);
    fs::create_directories(home / "data" / "messages" / "fr");
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename() != "messages")
            fs::create_directory_symlink(entry.path(), home / "data" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(data / "messages"))
        if (entry.is_regular_file())
            fs::create_symlink(entry.path(), home / "data" / "messages" / entry.path().filename());
    std::ofstream(home / "data" / "messages" / "fr" / "acks.msg") << "[op/spool_acknows]\n" << texts;
    return home;
}

// With COMPLANG and OPCUSTLANG both set the company language wins over
// the order's; the screen stays in its own language.
TEST_F(AcknowledgementRun, CompanyLanguageWins) {
    const fs::path home = home_with_language("free_of_charge  Gratuit\nspooled  Imprimes: %1\n");
    const char* kept = std::getenv("VESTRA_HOME");
    const std::string kept_home = kept ? kept : "";
    setenv("VESTRA_HOME", home.c_str(), 1);
    set_key("COMPLANG", "fr");
    set_key("OPCUSTLANG", "YES");
    ophead_row h = order_header("F1");
    field_set(h.language, "de");
    add_header(h);
    add_line(goods("F1", 1, "FREEBIE", 1, 5, 0));
    const run_result r = run_opack(RUN_ALL);
    if (kept) setenv("VESTRA_HOME", kept_home.c_str(), 1);
    else unsetenv("VESTRA_HOME");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(product_lines(the_spool(), "FREEBIE").at(0).find("Gratuit"), std::string::npos) << the_spool();
    EXPECT_EQ(r.transcript.find("Imprimes"), std::string::npos) << r.transcript;
}

// The static export: an order of an account set up for it prints on the
// export spool and writes its header row and one detail row per line
// that is not a comment into the day's tables, made when missing; the
// other order prints on the run's spool. Day tables that cannot be had
// turn the export off: every order then prints on the run's spool.
TEST_F(AcknowledgementRun, StaticExportToTheDayTables) {
    set_key("EO_INSTAL", "YES");
    set_key("EOFILESDD", "eo");
    set_key("EOOPINVREF", "INVOICE");
    for (const char* t : {"eo/eostatic.m", EXPORT_HEADER_TABLE, EXPORT_DETAIL_TABLE}) clear_table(t);
    dbi_drop(EXPORT_HEADER_TABLE, 1, 0);
    dbi_drop(EXPORT_DETAIL_TABLE, 1, 0);
    char settings[2000] = {};
    std::memcpy(settings, "INV1     ", 9);
    settings[896] = 'O';
    put_row("eo/eostatic.m", settings);
    add_customer("INV1");
    ophead_row exported = order_header("X1", '1', ' ', ' ', "INV1");
    field_set(exported.carrier, "FASTWAY");
    add_header(exported);
    add_line(goods("X1", 1, "EXPORTED", 2, 5, 5));
    add_line(comment("X1", 2, "W1", "A word"));
    add_line(goods("X1", 3, "ALSO", 1, 4, 4));
    add_order("P1");
    add_line(goods("P1", 1, "PLAIN", 1, 5, 5));

    const run_result r = run_opack(RUN_ALL);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto jobs = spool_jobs();
    ASSERT_EQ(jobs.size(), 2u);
    std::string run_spool, export_spool;
    for (const auto& job : jobs) {
        const std::string t = read_file(job);
        (t.find("Acknowledgement run totals") != std::string::npos ? run_spool : export_spool) = t;
    }
    EXPECT_NE(export_spool.find("Item EXPORTED"), std::string::npos) << export_spool;
    EXPECT_EQ(export_spool.find("Item PLAIN"), std::string::npos) << export_spool;
    EXPECT_NE(run_spool.find("Item PLAIN"), std::string::npos) << run_spool;
    EXPECT_EQ(run_spool.find("Item EXPORTED"), std::string::npos) << run_spool;
    const auto headers = raw_rows(EXPORT_HEADER_TABLE, OPACK_EXPORT_HEADER);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(std::string(headers[0].c_str()), "X1");
    EXPECT_EQ(std::string(headers[0].c_str() + 22), "INV1");
    EXPECT_EQ(std::string(headers[0].c_str() + 60), "Delivery Name") << "the order's address for type O";
    EXPECT_EQ(std::string(headers[0].c_str() + 94), "2 Quay Street");
    EXPECT_EQ(std::string(headers[0].c_str() + 288), "REF-X1");
    EXPECT_EQ(std::string(headers[0].c_str() + 332), "FASTWAY");
    const auto details = raw_rows(EXPORT_DETAIL_TABLE, OPACK_EXPORT_DETAIL);
    ASSERT_EQ(details.size(), 2u);
    EXPECT_EQ(details[0].substr(0, 18), "X1           1    ");
    EXPECT_EQ(std::string(details[0].c_str() + 24), "EXPORTED");
    double quantity = 0;
    std::memcpy(&quantity, details[0].data() + 136, 8);
    EXPECT_EQ(quantity, 2);
    EXPECT_EQ(std::string(details[1].c_str() + 24), "ALSO");

    // The day's header table held by another process for itself.
    for (const char* order : {"X1", "P1"}) {
        ophead_row h = read_order(order);
        h.acknowledgement[0] = '\0';
        const int hh = open_table("op/ophead.m");
        char key[16] = {};
        std::snprintf(key, sizeof key, "%-10.10s", order);
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    std::error_code ec;
    fs::remove_all(spool_dir("t1"), ec);
    with_table_held(EXPORT_HEADER_TABLE, [&] {
        const run_result off = run_opack(RUN_ALL, "t1", "-off");
        ASSERT_EQ(off.status, 0) << off.transcript << off.err;
        const std::string spool = the_spool();
        EXPECT_NE(spool.find("Item EXPORTED"), std::string::npos) << spool;
        EXPECT_NE(spool.find("Item PLAIN"), std::string::npos) << spool;
    });
    EXPECT_NE(read_file(runlog_path()).find("the export is off for this run"), std::string::npos);
    EXPECT_EQ(raw_rows(EXPORT_HEADER_TABLE, OPACK_EXPORT_HEADER).size(), 1u);
}

// The original-order reads of DA0282 through a double: an order derived
// from an original is passed over, an original prints the lines the reads
// combine for it instead of its own.
bool derived(const ophead_row* h) { return std::string(rtrim(field_text(h->order_number))) == "D1"; }
bool original(const ophead_row* h) { return std::string(rtrim(field_text(h->order_number))) == "O1"; }
bool combined_lines(const ophead_row* h, int* position, opdet_row* l, opdet_x* x) {
    if (*position > 0) return false;
    ++*position;
    *l = goods(std::string(rtrim(field_text(h->order_number))).c_str(), 1, "COMBINED", 7, 3, 3);
    *x = opdet_x{};
    return true;
}

TEST_F(AcknowledgementRun, OriginalOrdersPrintTheirCombinedLines) {
    install_projects({"DA0282"});
    for (const char* order : {"D1", "O1", "P1"}) {
        add_order(order);
        add_line(goods(order, 1, (std::string("OWN-") + order).c_str(), 1, 5, 5));
    }
    const child_result run = in_child(
        [] {
            static const opack_origin_services reads{derived, original, combined_lines};
            opack_set_origin_services(&reads);
            const char* none[] = {""};
            vstr_opack(program_params{0, none});
        },
        RUN_ALL);
    install_projects({});
    ASSERT_EQ(run.status, 0) << run.transcript;
    const std::string spool = the_spool();
    EXPECT_EQ(spool.find("OWN-D1"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("OWN-O1"), std::string::npos) << spool;
    EXPECT_NE(spool.find("OWN-P1"), std::string::npos) << spool;
    const auto combined = product_lines(spool, "COMBINED");
    ASSERT_EQ(combined.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(combined[0], std::regex(" 7.00 EA +3.00 +21.00$"))) << combined[0];
    EXPECT_EQ(ack_of("D1"), '\0');
    EXPECT_EQ(ack_of("O1"), 'A');
}

// The same through the original-order records: O1's original line 1 lies
// on O1 (1 of it) and on its derived order O1/1 (2 of it); O1 prints the
// line once with 3, O1/1 is passed over, P1 without records prints its own.
TEST_F(AcknowledgementRun, AnOriginalOrderPrintsEachOriginalLineOnce) {
    install_projects({"DA0282"});
    add_order("O1");
    add_order("O1/1");
    add_order("P1");
    add_line(goods("O1", 1, "SPLIT", 1, 3, 3));
    add_line(goods("O1/1", 1, "SPLIT", 2, 3, 3));
    add_line(goods("P1", 1, "OWN-P1", 1, 5, 5));
    for (const auto& [order, number] : {std::pair{"O1", 1}, std::pair{"O1/1", 1}}) {
        oporigx_row r{};
        std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
        std::snprintf(r.original_key, sizeof r.original_key, "%-10.10s%4d", "O1", 1);
        std::snprintf(r.section_key, sizeof r.section_key, "%-10.10s%-10.10s", "O1", "");
        const int h = open_table("op/oporigx.m");
        ASSERT_GE(AWrite(h, &r, sizeof r, 1), 0) << dbi_errmsg();
        dbi_close(h, 0);
    }
    const child_result run = in_child(
        [] {
            opack_set_origin_services(opack_origin_services_built());
            const char* none[] = {""};
            vstr_opack(program_params{0, none});
        },
        RUN_ALL);
    install_projects({});
    ASSERT_EQ(run.status, 0) << run.transcript;
    const std::string spool = the_spool();
    const auto split = product_lines(spool, "SPLIT");
    ASSERT_EQ(split.size(), 1u) << spool;
    EXPECT_TRUE(std::regex_search(split[0], std::regex(" 3.00 EA +3.00 +9.00$"))) << split[0];
    EXPECT_NE(spool.find("OWN-P1"), std::string::npos) << spool;
    EXPECT_EQ(ack_of("O1/1"), '\0');
    EXPECT_EQ(ack_of("O1"), 'A');
}

// At a clerk's terminal of 80 by 24: the selection, a customer typed as
// its range, the run, and its summary held until the clerk has read it.
TEST_F(AcknowledgementRun, AtAClerksTerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    add_customer("C2");
    add_order("T1");
    add_line(goods("T1", 1, "TERMINAL", 2, 5, 5));
    add_order("T2", '1', ' ', ' ', "C2");
    add_line(goods("T2", 1, "OTHER", 1, 5, 5));
    const fs::path dir = env->root() / "pane";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opack", ""}));
    ASSERT_TRUE(pane.wait_for("Skip orders in use")) << pane.screen();
    EXPECT_NE(pane.screen().find("Z9/6.91.1.7"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find("F9 Accept"), std::string::npos) << pane.screen();
    pane.type("C1");
    pane.keys({"Tab"});
    pane.type("C1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    EXPECT_NE(pane.screen().find("orders read 1, acknowledgements printed 1, total value 10.00"), std::string::npos)
        << pane.screen();
    // What the run did stands once: the counts of the running run are gone.
    EXPECT_EQ(count_of(pane.screen(), "printed"), 1) << pane.screen();
    EXPECT_EQ(pane.screen().find("Orders read:"), std::string::npos) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(ack_of("T1"), 'A');
    EXPECT_EQ(ack_of("T2"), '\0');
    const std::string spool = the_spool();
    EXPECT_NE(spool.find("Item TERMINAL"), std::string::npos) << spool;
    EXPECT_EQ(spool.find("Item OTHER"), std::string::npos) << spool;
}

// With DA0720 the order's texts for documents print before its first
// line and a line's after it; texts of other kinds do not.
TEST_F(AcknowledgementRun, OrderAndLineTexts) {
    install_projects({"DA0720"});
    add_order("X1");
    add_line(goods("X1", 1, "NUT", 1, 5, 5));
    add_line(goods("X1", 2, "BOLT", 1, 5, 5));
    auto header_text = [](const char* key, const char* kind, const char* text) {
        ophtxt_row t{};
        field_set(t.text_key, key);
        field_set(t.prin, kind);
        field_set(t.text, text);
        put_row("op/ophtxt.m", t);
    };
    header_text("X1          1", "d", "Thank you for your order");
    header_text("X1          2", "x", "Internal note");
    opxtxt_row t{};
    field_set(t.text_key, "X1           10001");
    field_set(t.prin, "di");
    field_set(t.text, "Nut text for documents");
    put_row("op/opxtxt.m", t);
    const run_result r = run_opack(RUN_ALL);
    install_projects({});
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = the_spool();
    EXPECT_LT(spool.find("Thank you for your order"), spool.find("Item NUT")) << spool;
    EXPECT_EQ(spool.find("Internal note"), std::string::npos) << spool;
    EXPECT_LT(spool.find("Item NUT"), spool.find("Nut text for documents")) << spool;
    EXPECT_LT(spool.find("Nut text for documents"), spool.find("Item BOLT")) << spool;
}

}  // namespace
