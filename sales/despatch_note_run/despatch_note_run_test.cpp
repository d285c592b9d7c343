// The despatch-note run as a clerk runs it: the real vestrad bundle under a
// script on the temporary company, its orders, spool jobs and run log read
// back afterwards.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/company.h"
#include "platform/print/runlog.h"
#include "platform/print/spool.h"
#include "records/access/record_access.h"
#include "sales/despatch_note_run/despatch_note_run.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/sales_ledger.h"
#include "tables/extended_texts.h"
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

// Runs "vestrad vstr_opdesp <parameter>" under the script.
run_result run_opdesp(const std::string& parameter, const std::string& script, const std::string& tag = "") {
    const fs::path dir = env->root();
    const fs::path script_path = dir / ("opdesp-script" + tag);
    const fs::path transcript = dir / ("opdesp-transcript" + tag);
    const fs::path err = dir / ("opdesp-err" + tag);
    fs::remove(transcript);
    std::ofstream(script_path) << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + script_path.string());
    vars.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    run_result r;
    r.status = run_program({VESTRAD_BIN, "vstr_opdesp", parameter}, vars, err);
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

void add_customer(const char* code, bool despatch_held = false) {
    slcust_row c{};
    std::snprintf(c.customer, sizeof c.customer, "%s", code);
    std::snprintf(c.name, sizeof c.name, "Customer %s", code);
    c.despatch_held[0] = despatch_held ? 'Y' : 'N';
    put_row("sl/slcust.m", c);
}

// An order header at status for customer, with labels ("" for none).
void add_header(const char* order, char status, const char* customer = "C1", char hold = ' ',
                const char* labels = "") {
    ophead_row h = header(order, customer);
    h.status[0] = status;
    h.hold[0] = hold;
    std::snprintf(h.address1, sizeof h.address1, "1 Quay Street");
    std::snprintf(h.address2, sizeof h.address2, "Harbour Town");
    std::snprintf(h.date_required, sizeof h.date_required, "20/01/24");
    std::snprintf(reinterpret_cast<char*>(&h) + OPHEAD_LABELS_AT, OPHEAD_LABELS_WIDTH + 1, "%-3.3s", labels);
    const int hh = open_table("op/ophead.m");
    ASSERT_GE(AWrite(hh, &h, sizeof h, 1), 0) << order;
    dbi_close(hh, 0);
}

// A line of type 'P' (unless given) of warehouse 01 and product, with
// quantity to despatch, unit and its quantity-decimals character.
void add_line(const char* order, int number, const char* product, double quantity, const char* description,
              char type = 'P', const char* unit = "EA", char decimals = ' ') {
    opdet_row l = line(order, number, type, 0, 0);
    std::snprintf(l.warehouse, sizeof l.warehouse, "01");
    std::snprintf(l.product, sizeof l.product, "%s", product);
    std::snprintf(l.long_description, sizeof l.long_description, "%s", description);
    std::snprintf(l.description, sizeof l.description, "Short %s", product);
    std::snprintf(l.unit, sizeof l.unit, "%s", unit);
    l.stock_qty_decs[0] = decimals;
    l.allocated_qty = quantity;
    l.ordered_qty = quantity;
    const int lh = open_table("op/opdet.m");
    ASSERT_GE(AWrite(lh, &l, sizeof l, 1), 0) << order << " " << number;
    dbi_close(lh, 0);
}

// A text line ('C') of the warehouse given.
void add_comment(const char* order, int number, const char* warehouse, const char* text) {
    add_line(order, number, "", 0, text, 'C');
    opdet_row l{};
    const int lh = open_table("op/opdet.m");
    char key[32] = {};
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, number);
    ASSERT_GE(ARead(lh, DBI_EQUAL, key, 1, 1, &l, sizeof l), 0);
    std::snprintf(l.warehouse, sizeof l.warehouse, "%s", warehouse);
    ASSERT_GE(ARewrite(lh, &l, sizeof l, 1), 0);
    dbi_close(lh, 0);
}

char status_of(const char* order) {
    ophead_row h{};
    const int hh = open_table("op/ophead.m");
    char key[16] = {};
    std::snprintf(key, sizeof key, "%s", order);
    ARead(hh, DBI_EQUAL, key, 1, 0, &h, sizeof h);
    dbi_close(hh, 0);
    return h.status[0];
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

std::string work_table_path() {
    char path[512];
    buildpath(path, "WORKDD", OPDESP_TOTALS_TABLE);
    return path;
}

// The batch run by ranges: every range open, the answers as they start.
const char* const BATCH_BY_RANGES = "F9\n";

class DespatchNoteRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"op/ophead.m", "op/opdet.m", "op/opaud.m", "op/opaudd.m", "sl/slcust.m"})
            clear_table(t);
        std::error_code ec;
        fs::remove_all(env->root() / "t1" / "spool", ec);
        fs::remove(runlog_path(), ec);
        set_key("OPLABELS", "NO");
        set_key("OPPRINT", "YES");
        set_key("COMPADDR1", "Vestra Testing Ltd");
        set_key("STQTYDEC", "2");
        set_key("STWEIGHTDP", "3");
        add_customer("C1");
        add_customer("C9", true);
    }
};

// Orders A and B print and become '6' with their audit; one summary row
// sums their lines of 01/X1 with the first line's description; a held
// order, an order without lines, an order whose customer is held for
// despatch and an order already at '6' are passed over.
TEST_F(DespatchNoteRun, BatchByRangesPrintsMarksAndSummarises) {
    char audited[51] = {};
    std::snprintf(audited, sizeof audited, "%-20.20s%-20.20s", "sop_order_header", "status");
    audited[41] = 'N';
    audited[43] = 'Y';
    audited[45] = 'N';
    const int ah = open_table("op/opaudd.m");
    ASSERT_GE(dbi_write(ah, audited, sizeof audited, 0), 0);
    dbi_close(ah, 0);

    add_header("A", '5');
    add_line("A", 1, "X1", 2, "Blue widget");
    add_header("B", '5');
    add_line("B", 1, "X1", 3, "Widget of B");
    add_header("E", '5');  // no lines
    add_header("H", '5', "C1", 'H');
    add_line("H", 1, "X1", 7, "Held");
    add_header("K", '5', "C9");  // customer held for despatch
    add_line("K", 1, "X1", 11, "Customer held");
    add_header("S", '6');
    add_line("S", 1, "X1", 13, "Sent already");
    add_header("T", '5');  // text lines only
    add_comment("T", 1, "01", "Only words here");
    add_comment("T", 2, "dx", "Not for the note");
    add_comment("T", 3, "ds", "Nor this one");

    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("HEADER \"Despatch notes\" \"6.39.1.1\""), std::string::npos) << r.transcript;
    // The end says what the run did: three notes, two orders awaiting
    // theirs passed over (E without lines, K held for its customer; H lies
    // outside the ranges, S is not awaiting its note), the run log why.
    EXPECT_NE(r.transcript.find("Despatch notes printed: 3; orders passed over: 2 (the run log says why)"),
              std::string::npos)
        << r.transcript;
    EXPECT_EQ(status_of("A"), '6');
    EXPECT_EQ(status_of("T"), '6');
    EXPECT_EQ(status_of("B"), '6');
    for (const char* kept : {"E", "H", "K"}) EXPECT_EQ(status_of(kept), '5') << kept;
    EXPECT_EQ(status_of("S"), '6');
    const auto audit = audit_rows("A");
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0][43], 'A');
    EXPECT_EQ(std::string(audit[0].c_str() + 45), "status");
    EXPECT_TRUE(audit_rows("H").empty());

    const auto jobs = spool_jobs();
    ASSERT_EQ(jobs.size(), 1u);  // no label spool without OPLABELS
    const std::string spool = read_file(jobs[0]);
    EXPECT_EQ(count_of(spool, "DESPATCH NOTE"), 3) << spool;
    EXPECT_EQ(count_of(spool, "Only words here"), 1) << spool;
    for (const char* hidden : {"Not for the note", "Nor this one"}) EXPECT_EQ(spool.find(hidden), std::string::npos) << hidden;
    EXPECT_NE(spool.find("Vestra Testing Ltd"), std::string::npos);
    for (const char* passed : {"Held", "Customer held", "Sent already"}) EXPECT_EQ(spool.find(passed), std::string::npos) << passed;
    const size_t summary = spool.find("DESPATCH SUMMARY");
    ASSERT_NE(summary, std::string::npos) << spool;
    const std::string tail = spool.substr(summary);
    const auto rows = lines_with(tail, "X1");
    ASSERT_EQ(rows.size(), 1u) << tail;
    EXPECT_NE(rows[0].find("Blue widget"), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find(" 5.00 "), std::string::npos) << rows[0];
    const auto totals = lines_with(tail, "Notes printed");
    ASSERT_EQ(totals.size(), 1u);
    EXPECT_TRUE(std::regex_search(totals[0], std::regex("Notes printed +3$"))) << totals[0];

    const std::string log = read_file(runlog_path());
    EXPECT_NE(log.find("Order E            excluded"), std::string::npos) << log;
    EXPECT_NE(log.find("Order K            customer C9              is held for despatch"), std::string::npos) << log;
    EXPECT_EQ(log.find("Order H "), std::string::npos) << log;
    EXPECT_EQ(log.find("Order S "), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(
        log, std::regex("Despatch-note run ended 10:00:00 *, notes printed 3 *, orders passed over 2\n")))
        << log;
    EXPECT_FALSE(fs::exists(work_table_path())) << "the summary table is dropped";
}

// Each note names its customer as the sales ledger holds him, above the
// delivery address; the summary belongs to no order and carries no order's
// number, customer or address; no line of the job runs past 80 columns,
// long texts and large quantities included.
TEST_F(DespatchNoteRun, NotesNameTheirCustomersAndTheSummaryNoOrder) {
    add_customer("C2");
    add_header("A", '5');
    add_line("A", 1, "PRODUCT-CODE-20CHARS", 123456.25, "A description of forty characters, long");
    add_header("B", '5', "C2");
    add_line("B", 1, "X1", 3, "Widget of B");
    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = read_file(spool_jobs().at(0));
    const size_t summary = spool.find("DESPATCH SUMMARY");
    const size_t second = spool.find("Widget of B");
    ASSERT_NE(summary, std::string::npos) << spool;
    ASSERT_NE(second, std::string::npos) << spool;
    const std::string note_a = spool.substr(0, spool.rfind("DESPATCH NOTE", second));
    const std::string note_b = spool.substr(note_a.size(), summary - note_a.size());
    EXPECT_EQ(lines_with(note_a, "Deliver to: Customer C1").size(), 1u) << note_a;
    EXPECT_EQ(lines_with(note_b, "Deliver to: Customer C2").size(), 1u) << note_b;
    EXPECT_EQ(lines_with(note_a, "123456.25").size(), 1u) << note_a;
    EXPECT_EQ(lines_with(note_a, "A description of forty characters, long").size(), 1u) << note_a;
    const std::string tail = spool.substr(summary);
    for (const char* order_text : {"Order ", "Customer", "Deliver to", "Quay Street", "Harbour Town", "C2", "Required"})
        EXPECT_EQ(tail.find(order_text), std::string::npos) << order_text << "\n" << tail;
    EXPECT_EQ(lines_with(tail, "Widget of B").size(), 1u) << tail;
    std::istringstream in(spool);
    for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << l;
}

// The layout rules of a note: a unit starting with "*" prints no quantity
// and stays out of the summary, quantity 0 prints and stays out, a service
// line stays out while services is "n", the line's own decimals win, and a
// page that fills ends with "tail" and "continued" before the next page
// starts again with its header and the text "header_4".
TEST_F(DespatchNoteRun, NoteLinesPagesAndWhatEntersTheSummary) {
    add_header("P", '5');
    add_line("P", 1, "STAR", 4, "Starred unit", 'P', "*EA");
    add_line("P", 2, "ZERO", 0, "Nothing to send");
    add_line("P", 3, "SERV", 1, "Fitting service", 'S');
    add_line("P", 4, "THREE", 1.5, "Three decimals", 'P', "KG", '3');
    add_line("P", 5, "", 0, "A comment line", 'C');
    for (int i = 6; i < 26; ++i) add_line("P", i, ("F" + std::to_string(i)).c_str(), 1, "Filler");

    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto jobs = spool_jobs();
    ASSERT_EQ(jobs.size(), 1u);
    const std::string spool = read_file(jobs[0]);
    const size_t summary_at = spool.find("DESPATCH SUMMARY");
    ASSERT_NE(summary_at, std::string::npos) << spool;
    const std::string note = spool.substr(0, summary_at);
    const std::string summary = spool.substr(summary_at);

    const auto starred = lines_with(note, "Starred unit");
    ASSERT_EQ(starred.size(), 1u) << note;
    EXPECT_EQ(starred[0].find("4.00"), std::string::npos) << starred[0];
    EXPECT_NE(lines_with(note, "Three decimals").at(0).find(" 1.500 "), std::string::npos) << note;
    EXPECT_NE(lines_with(note, "Nothing to send").at(0).find(" 0.00 "), std::string::npos) << note;
    EXPECT_EQ(lines_with(note, "A comment line").size(), 1u);
    EXPECT_EQ(lines_with(note, "Filler").size(), 20u);

    // Page one ends "continued"; page two starts with the header, the text
    // of "header_4" and "header_5", and the note ends with its tail.
    EXPECT_EQ(count_of(note, "Continued on next page"), 1) << note;
    EXPECT_EQ(count_of(note, "(continued from the page before)"), 1) << note;
    EXPECT_EQ(count_of(note, "DESPATCH NOTE"), 2) << note;
    EXPECT_EQ(count_of(note, "Harbour Town"), 1) << note;  // the address under header_2 of the first page
    EXPECT_LT(note.find("Continued on next page"), note.find("(continued from the page before)"));
    EXPECT_EQ(count_of(note, "\f"), 2) << "a page turn inside the note and one before the summary";
    EXPECT_TRUE(std::regex_search(note, std::regex("\nPage 1 +Continued on next page\n"))) << note;
    EXPECT_TRUE(std::regex_search(note, std::regex("\nPage 2\n"))) << note;

    for (const char* out : {"Starred unit", "Nothing to send", "Fitting service"})
        EXPECT_TRUE(lines_with(summary, out).empty()) << out << summary;
    ASSERT_EQ(lines_with(summary, "Three decimals").size(), 1u) << summary;
    EXPECT_NE(lines_with(summary, "Three decimals")[0].find(" 1.500 "), std::string::npos) << summary;
    EXPECT_EQ(lines_with(summary, "Filler").size(), 20u);
    // The summary is a page of its own, numbered as such.
    EXPECT_EQ(lines_with(summary, "Page").at(0), "Page 1") << summary;
}

// Each note is a document of its own: its pages count from 1 whatever the
// run printed before it, as do the summary's. A note gives the day its
// goods go (the order's despatch date, else the day it prints) and their
// weight at the company's decimals of weights; the summary weighs the run.
TEST_F(DespatchNoteRun, EachNoteCountsItsPagesAndGivesItsDateAndWeight) {
    add_header("W1", '5');
    add_line("W1", 1, "LAMP", 2, "Desk lamp");
    add_line("W1", 2, "BULB", 3, "Spare bulb");
    add_header("W2", '5');
    add_line("W2", 1, "LAMP", 1, "Desk lamp");
    {
        const int lh = open_table("op/opdet.m");
        opdet_row l{};
        char key[RECORD_KEY_MAX] = {};
        for (int mode = DBI_FIRST; ARead(lh, mode, key, 1, 1, &l, sizeof l) >= 0; mode = DBI_NEXT) {
            l.unit_weight = std::string(field_text(l.product)) == "LAMP" ? 1.25 : 0.1;
            ASSERT_GE(ARewrite(lh, &l, sizeof l, 1), 0);
        }
        dbi_close(lh, 0);
        const int hh = open_table("op/ophead.m");
        ophead_row h{};
        std::snprintf(key, sizeof key, "%-10.10s", "W2");
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        std::snprintf(h.date_despatched, sizeof h.date_despatched, "16/01/24");
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = read_file(spool_jobs().at(0));
    const size_t second = spool.find("Order      W2");
    const size_t summary = spool.find("DESPATCH SUMMARY");
    ASSERT_TRUE(second != std::string::npos && summary != std::string::npos && second < summary) << spool;
    const struct {
        std::string text;
        const char* date;
        const char* weight;
    } notes[] = {{spool.substr(0, second), "15/01/24", "2.800"},
                 {spool.substr(second, summary - second), "16/01/24", "1.250"}};
    for (const auto& n : notes) {
        EXPECT_TRUE(std::regex_search(n.text, std::regex(std::string("Despatched ") + n.date))) << n.text;
        EXPECT_TRUE(std::regex_search(n.text, std::regex(std::string("\nTotal weight +") + n.weight + "\n")))
            << n.text;
        EXPECT_EQ(lines_with(n.text, "Page"), std::vector<std::string>{"Page 1"}) << n.text;
    }
    const std::string tail = spool.substr(summary);
    EXPECT_TRUE(std::regex_search(tail, std::regex("\nTotal weight +4\\.050\n"))) << tail;
    EXPECT_EQ(lines_with(tail, "Page").at(0), "Page 1") << tail;
    std::istringstream in(spool);
    for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << l;
}

// With services "y" every line but text lines enters the summary.
TEST_F(DespatchNoteRun, ServicesYesCountsServiceLines) {
    add_header("P", '5');
    add_line("P", 1, "SERV", 1, "Fitting service", 'S');
    const run_result r = run_opdesp("", "TAB\n=y\nF9\n");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = read_file(spool_jobs().at(0));
    const std::string summary = spool.substr(spool.find("Summary of despatch notes printed"));
    EXPECT_EQ(lines_with(summary, "Fitting service").size(), 1u) << summary;
}

// Address labels: a count of 5 on sheets of 2 positions prints two full
// sheets and a sheet of one label, on a spool of their own; an order with
// a blank count opens no label spool.
TEST_F(DespatchNoteRun, LabelsFillSheetsAndABlankCountOpensNoSpool) {
    set_key("OPLABELS", "YES");
    add_header("N", '5');
    add_line("N", 1, "X1", 1, "No labels");
    {
        const run_result r = run_opdesp("", BATCH_BY_RANGES, "-n");
        ASSERT_EQ(r.status, 0) << r.transcript << r.err;
        EXPECT_EQ(spool_jobs().size(), 1u);
    }
    std::error_code ec;
    fs::remove_all(env->root() / "t1" / "spool", ec);
    add_header("L", '5', "C1", ' ', "5");
    add_line("L", 1, "X1", 1, "With labels");
    const run_result r = run_opdesp("L", "");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const auto jobs = spool_jobs();
    ASSERT_EQ(jobs.size(), 2u);
    const std::string labels = read_file(jobs[1]);
    const auto streets = lines_with(labels, "1 Quay Street");
    ASSERT_EQ(streets.size(), 3u) << labels;  // one line per sheet of two across
    EXPECT_EQ(count_of(streets[0], "1 Quay Street"), 2) << labels;
    EXPECT_EQ(count_of(streets[2], "1 Quay Street"), 1) << labels;
    EXPECT_EQ(count_of(labels, "Vestra Testing Ltd"), 5) << labels;
    // The label names its customer above the delivery address, and a
    // sheet fits a page of 80 columns.
    EXPECT_EQ(count_of(labels, "Customer C1"), 5) << labels;
    EXPECT_LT(labels.find("Customer C1"), labels.find("1 Quay Street")) << labels;
    std::istringstream in(labels);
    for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << l;
}

// Instant mode: an order already at '6' prints again and stays '6'; an
// order on hold prints nothing and keeps its status; the run log names
// the order.
TEST_F(DespatchNoteRun, InstantModeReprintsAndPassesOverHeldOrders) {
    add_header("R", '6');
    add_line("R", 1, "X1", 2, "Reprinted");
    add_header("H", '5', "C1", 'H');
    add_line("H", 1, "X1", 2, "Held");
    const run_result r = run_opdesp("R", "");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(status_of("R"), '6');
    ASSERT_EQ(spool_jobs().size(), 1u);
    const std::string note = read_file(spool_jobs()[0]);
    EXPECT_NE(note.find("Reprinted"), std::string::npos) << note;
    EXPECT_EQ(note.find("Summary of despatch notes"), std::string::npos) << note;
    EXPECT_NE(read_file(runlog_path()).find("Despatch note of order R"), std::string::npos);

    std::error_code ec;
    fs::remove_all(env->root() / "t1" / "spool", ec);
    const run_result held = run_opdesp("H", "", "-h");
    ASSERT_EQ(held.status, 0) << held.transcript << held.err;
    EXPECT_EQ(status_of("H"), '5');
    EXPECT_NE(read_file(runlog_path()).find("Order H is on hold"), std::string::npos) << read_file(runlog_path());
    ASSERT_EQ(spool_jobs().size(), 1u);
    EXPECT_EQ(read_file(spool_jobs()[0]).find("Held"), std::string::npos);
}

// While another batch run holds the summary table, a batch run ends with
// the text of "report_being_run" and changes nothing; an instant run
// beside it prints.
TEST_F(DespatchNoteRun, SecondBatchRunIsRefusedWhileInstantRunsBeside) {
    add_header("A", '5');
    add_line("A", 1, "X1", 2, "Blue widget");
    add_header("B", '5');
    add_line("B", 1, "X1", 3, "Widget of B");
    const std::string path = work_table_path();
    with_child_holding(
        "t1",
        [&] {
            dbi_create(path.c_str(), 0, sizeof(opdntot_row), 0, 1, {{0, OPDNTOT_KEY}});
            return dbi_open(path.c_str(), DBI_EXCLUSIVE, 0, 1) >= 0;
        },
        [&] {
            const run_result batch = run_opdesp("", BATCH_BY_RANGES, "-b");
            EXPECT_NE(batch.status, 0);
            EXPECT_NE(batch.err.find("Despatch notes are being printed by another user"), std::string::npos)
                << batch.err << batch.transcript;
            EXPECT_EQ(status_of("A"), '5');
            const run_result instant = run_opdesp("B", "", "-i");
            EXPECT_EQ(instant.status, 0) << instant.err << instant.transcript;
            EXPECT_EQ(status_of("B"), '6');
        },
        "the summary table");
    EXPECT_EQ(status_of("A"), '5');
}

// Orders keyed in with gaps (entries 1, 4 and 9) print in that order; an
// order that is not on file or not awaiting despatch is refused with its
// pop-up until it is taken out.
TEST_F(DespatchNoteRun, OrderListKeyedWithGapsPrintsInTheOrderKeyed) {
    add_header("O3", '5');
    add_line("O3", 1, "X3", 1, "Third keyed");
    add_header("O1", '5');
    add_line("O1", 1, "X1", 1, "First keyed");
    add_header("O2", '5');
    add_line("O2", 1, "X2", 1, "Second keyed");
    add_header("O6", '6');
    const std::string script =
        "=y\nF9\n"                                              // orders keyed in
        "=O3\nENTER\nENTER\nENTER\n=O1\nENTER\nENTER\nENTER\nENTER\nENTER\n=O2\nENTER\n=NOPE\nENTER\n=O6\nF9\n"
        "ENTER\nENTER\n"                                        // the two pop-ups
        "=\nUP\n=\nF9\n";                                       // both taken out
    const run_result r = run_opdesp("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP not_on_file (\"NOPE\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP not_await_desp (\"O6\")"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ enter_orders.order_number[11]"), std::string::npos) << r.transcript;
    for (const char* o : {"O1", "O2", "O3"}) EXPECT_EQ(status_of(o), '6') << o;
    const std::string spool = read_file(spool_jobs().at(0));
    const size_t third = spool.find("Third keyed"), first = spool.find("First keyed"), second = spool.find("Second keyed");
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(third, first);
    EXPECT_LT(first, second);
    EXPECT_NE(read_file(runlog_path()).find("Orders O3           O1           O2"), std::string::npos)
        << read_file(runlog_path());
}

// The selection checks come in their order and put the cursor on the
// field in error; a blank upper customer-order bound stands for ten high
// characters, so only the orders in range print.
TEST_F(DespatchNoteRun, SelectionChecksAndRanges) {
    add_header("A", '5');
    add_line("A", 1, "X1", 1, "In range");
    add_header("B", '5');
    add_line("B", 1, "X1", 1, "High customer order");
    {
        ophead_row h{};
        const int hh = open_table("op/ophead.m");
        char key[16] = "B";
        ASSERT_GE(ARead(hh, DBI_EQUAL, key, 1, 1, &h, sizeof h), 0);
        std::snprintf(h.customer_order, sizeof h.customer_order, "%s", std::string(10, '\xff').append("X").c_str());
        ASSERT_GE(ARewrite(hh, &h, sizeof h, 1), 0);
        dbi_close(hh, 0);
    }
    add_header("Z", '5');
    add_line("Z", 1, "X1", 1, "Out of range");
    const std::string script =
        "=x\nF9\nENTER\n"                          // select: selection_invalid
        "=n\nTAB\n=q\nF9\nENTER\n"                 // services: services_invalid
        "=n\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\nTAB\n=B\nTAB\n=A\nF9\nENTER\n"  // order range inverted
        "=A\nTAB\n=M\nF9\n";                       // order numbers A to M
    const run_result r = run_opdesp("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const size_t a = r.transcript.find("POPUP selection_invalid");
    const size_t b = r.transcript.find("POPUP services_invalid");
    const size_t c = r.transcript.find("POPUP order_range_invalid");
    ASSERT_NE(a, std::string::npos) << r.transcript;
    ASSERT_NE(b, std::string::npos) << r.transcript;
    ASSERT_NE(c, std::string::npos) << r.transcript;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // After each pop-up the read starts again on the field in error.
    EXPECT_EQ(r.transcript.compare(r.transcript.find("READ", a), 18, "READ main.select ="), 0) << r.transcript;
    EXPECT_EQ(r.transcript.compare(r.transcript.find("READ", b), 20, "READ main.services ="), 0);
    EXPECT_EQ(r.transcript.compare(r.transcript.find("READ", c), 27, "READ main.order_number[1] ="), 0);
    EXPECT_EQ(status_of("A"), '6');
    EXPECT_EQ(status_of("Z"), '5');
    EXPECT_EQ(status_of("B"), '5') << "a customer order of ten high characters and more is above every range";
}

// A batch run in which no order qualifies prints no note: the summary has
// its head and its tail with no notes printed.
TEST_F(DespatchNoteRun, EmptyRunPrintsTheSummaryAlone) {
    add_header("H", '5', "C1", 'H');
    add_line("H", 1, "X1", 1, "Held");
    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = read_file(spool_jobs().at(0));
    EXPECT_EQ(spool.find("DESPATCH NOTE"), std::string::npos) << spool;
    EXPECT_NE(spool.find("DESPATCH SUMMARY"), std::string::npos) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("Notes printed +0\n"))) << spool;
    EXPECT_NE(r.transcript.find("Despatch notes printed: 0"), std::string::npos);
}

}  // namespace

namespace {

class DespatchNoteRunProjects : public DespatchNoteRun {
protected:
    void TearDown() override { install_projects({}); }
};

void add_stock(const char* product, double length, double width, double height) {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    std::snprintf(s.product, sizeof s.product, "%s", product);
    s.length_ = length;
    s.width = width;
    s.height = height;
    put_row("st/stock.m", s);
}

// With weights and volumes installed: notes in order of customer, each
// line's weight and volume (none for a product without a stock record),
// the note totals on its tail, and no summary when it is not wanted.
TEST_F(DespatchNoteRunProjects, WeightsVolumesCustomerOrderAndNoSummary) {
    install_projects({"DA0349"});
    clear_table("st/stock.m");
    add_stock("X1", 2, 3, 4);
    add_customer("C2");
    add_header("A", '5', "C2");
    add_line("A", 1, "X1", 1, "Order A widget");
    add_header("B", '5', "C1");
    add_line("B", 1, "X1", 2, "Order B widget");
    add_line("B", 2, "NOSTOCK", 1, "Order B loose part");
    {
        opdet_row l{};
        const int lh = open_table("op/opdet.m");
        char key[32] = {};
        std::snprintf(key, sizeof key, "%-10.10s%4d", "B", 1);
        ASSERT_GE(ARead(lh, DBI_EQUAL, key, 1, 1, &l, sizeof l), 0);
        l.unit_weight = 0.5;
        ASSERT_GE(ARewrite(lh, &l, sizeof l, 1), 0);
        dbi_close(lh, 0);
    }
    std::string script;
    for (int i = 0; i < 18; ++i) script += "TAB\n";
    script += "=y\nTAB\n=n\nF9\n";
    const run_result r = run_opdesp("", script);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("READ main.sort_by_cust_no"), std::string::npos) << r.transcript;
    EXPECT_EQ(status_of("A"), '6');
    EXPECT_EQ(status_of("B"), '6');
    const std::string spool = read_file(spool_jobs().at(0));
    EXPECT_EQ(spool.find("DESPATCH SUMMARY"), std::string::npos) << spool;
    ASSERT_NE(spool.find("Order B widget"), std::string::npos) << spool;
    EXPECT_LT(spool.find("Order B widget"), spool.find("Order A widget")) << "customer C1 before C2";
    const std::string note_b = spool.substr(0, spool.find("Order A widget"));
    // Line 1: weight 0.5 x 2, volume 2 x 3 x 4 x 2; the loose part has no
    // stock record and so no volume.
    EXPECT_TRUE(std::regex_search(note_b, std::regex("Short X1 .* 1\\.000 +48\\.00000"))) << note_b;
    EXPECT_TRUE(std::regex_search(note_b, std::regex("Short NOSTOCK .* 0\\.000 +0\\.00000"))) << note_b;
    EXPECT_TRUE(std::regex_search(note_b, std::regex("Total weight +1\\.000 +volume +48\\.00000"))) << note_b;
}

// Several companies share the order tables: the prefix must be given,
// only orders of that company print, and the company's own address keys
// replace the lines they name while the others stay as at the start.
TEST_F(DespatchNoteRun, MultiCompanyPrintsOneCompanyWithItsLines) {
    set_key("SLMULTCOMP", "YES");
    set_key("COMPADDR2", "Main Street");
    set_key("ACOMPADDR1", "Alpha Company");
    add_customer("A1");
    add_customer("B1");
    add_header("P1", '5', "A1");
    add_line("P1", 1, "X1", 1, "Alpha order");
    add_header("P2", '5', "B1");
    add_line("P2", 1, "X1", 1, "Beta order");
    std::string script = "F9\nENTER\n";  // no company: "no_company" on the prefix
    script += "=A\nF9\n";
    const run_result r = run_opdesp("", script);
    set_key("SLMULTCOMP", "NO");
    set_key("ACOMPADDR1", nullptr);
    set_key("COMPADDR2", nullptr);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_NE(r.transcript.find("POPUP no_company\n"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("comp_prefix = \"Company\""), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ main.prefix"), std::string::npos) << r.transcript;
    EXPECT_EQ(status_of("P1"), '6');
    EXPECT_EQ(status_of("P2"), '5');
    const std::string spool = read_file(spool_jobs().at(0));
    const std::string note = spool.substr(0, spool.find("DESPATCH SUMMARY"));
    EXPECT_NE(note.find("Alpha Company"), std::string::npos) << note;
    EXPECT_NE(note.find("Main Street"), std::string::npos) << note;
    EXPECT_EQ(note.find("Vestra Testing Ltd"), std::string::npos) << note;
    EXPECT_EQ(note.find("Beta order"), std::string::npos) << note;
}

}  // namespace

namespace {

// At a real terminal: the clerk keys one order into the list and accepts;
// the note prints, the end of the run waits on the screen for F9 and the
// program ends.
TEST_F(DespatchNoteRun, AClerkKeysAnOrderAtATerminal) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    add_header("T1", '5');
    add_line("T1", 1, "X1", 2, "Terminal widget");
    const fs::path dir = env->root() / "pane";
    fs::create_directories(dir);
    terminal_pane pane(tmux, dir);
    ASSERT_TRUE(pane.start(program_environment(env->root(), "t1"), {VESTRAD_BIN, "vstr_opdesp", ""}));
    ASSERT_TRUE(pane.wait_for("Customer order")) << pane.screen();
    EXPECT_NE(pane.screen().find("6.39.1.1"), std::string::npos) << pane.screen();
    pane.type("y");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Orders to print (up to 20)")) << pane.screen();
    EXPECT_EQ(pane.screen().find("Customer order"), std::string::npos) << "the list has the screen to itself";
    pane.type("T1");
    pane.keys({"F9"});
    // The end of the run stays on the screen until the clerk has read it.
    ASSERT_TRUE(pane.wait_for("F9 Continue")) << pane.screen();
    EXPECT_NE(pane.screen().find("Despatch notes printed: 1"), std::string::npos) << pane.screen();
    pane.keys({"F9"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    EXPECT_EQ(status_of("T1"), '6');
    EXPECT_NE(read_file(spool_jobs().at(0)).find("Terminal widget"), std::string::npos);
}

}  // namespace

namespace {

// With header and line texts installed, the texts meant for despatch
// notes ("d", "ds", "di") print: the header's before the lines, a line's
// after it; texts of other documents and blank texts do not.
TEST_F(DespatchNoteRunProjects, HeaderAndLineTextsOfTheNote) {
    install_projects({"DA0720"});
    clear_table("op/ophtxt.m");
    clear_table("op/opxtxt.m");
    add_header("A", '5');
    add_line("A", 1, "X1", 1, "The widget");
    const struct {
        int seq;
        const char* type;
        const char* text;
    } header_texts[] = {{1, "d", "Deliver to the back door"}, {2, "i", "Invoice only"}, {3, "di", ""}};
    for (const auto& t : header_texts) {
        ophtxt_row row{};
        std::snprintf(row.text_key, sizeof row.text_key, "%-10.10s%3d", "A", t.seq);
        std::snprintf(row.prin, sizeof row.prin, "%s", t.type);
        std::snprintf(row.text, sizeof row.text, "%s", t.text);
        put_row("op/ophtxt.m", row);
    }
    for (const auto& t : {std::pair<const char*, const char*>{"ds", "Handle with care"}, {"q", "Quotation words"}}) {
        opxtxt_row row{};
        std::snprintf(row.text_key, sizeof row.text_key, "%-10.10s%4d%3d", "A", 1, t.first[0] == 'd' ? 1 : 2);
        std::snprintf(row.prin, sizeof row.prin, "%s", t.first);
        std::snprintf(row.text, sizeof row.text, "%s", t.second);
        put_row("op/opxtxt.m", row);
    }
    const run_result r = run_opdesp("A", "");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string note = read_file(spool_jobs().at(0));
    const size_t header_text = note.find("Deliver to the back door");
    const size_t line = note.find("The widget");
    const size_t line_text = note.find("Handle with care");
    ASSERT_NE(header_text, std::string::npos) << note;
    ASSERT_NE(line_text, std::string::npos) << note;
    EXPECT_LT(header_text, line);
    EXPECT_LT(line, line_text);
    EXPECT_EQ(note.find("Invoice only"), std::string::npos) << note;
    EXPECT_EQ(note.find("Quotation words"), std::string::npos) << note;
}

// With the status index in use, a run over every order number reads the
// orders awaiting despatch by their status: those print, the others not.
TEST_F(DespatchNoteRun, StatusIndexChoosesTheOrdersAwaitingDespatch) {
    set_key("OPSTATINDX", "YES");
    const struct {
        const char* order;
        char status;
    } orders[] = {{"A", '4'}, {"B", '5'}, {"C", '6'}, {"D", '5'}, {"E", '7'}};
    for (const auto& o : orders) {
        add_header(o.order, o.status);
        add_line(o.order, 1, "X1", 1, (std::string("Line of ") + o.order).c_str());
    }
    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    set_key("OPSTATINDX", "NO");
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string spool = read_file(spool_jobs().at(0));
    for (const auto& o : orders) {
        const bool printed = o.status == '5';
        EXPECT_EQ(spool.find(std::string("Line of ") + o.order) != std::string::npos, printed) << o.order;
        EXPECT_EQ(status_of(o.order), printed ? '6' : o.status) << o.order;
    }
}

// A header held by another user: the run shows "record_locked" with the
// order at every try the clerk makes and changes nothing meanwhile.
TEST_F(DespatchNoteRun, HeaderHeldByAnotherUserWaitsOnTheClerk) {
    add_header("A", '5');
    add_line("A", 1, "X1", 1, "Locked widget");
    int handle = -1;
    with_child_holding(
        "t1",
        [&] {
            handle = open_table("op/ophead.m");
            char key[16] = "A";
            ophead_row h{};
            return ARead(handle, DBI_EQUAL, key, 1, 1, &h, sizeof h) >= 0;
        },
        [&] {
            const run_result r = run_opdesp("A", "ENTER\nENTER\n");
            EXPECT_EQ(count_of(r.transcript, "POPUP record_locked (\"A\")"), 3) << r.transcript;
            EXPECT_NE(r.status, 0) << "the script ran out while the clerk was asked again";
            EXPECT_EQ(status_of("A"), '5');
        },
        "the order header");
    const run_result r = run_opdesp("A", "", "-free");
    EXPECT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(status_of("A"), '6');
}

// What the closed spool jobs of the company hold, one after the other
// (jobs still open, or left unfinished by a program that died, are not
// counted).
std::string closed_jobs_text() {
    const std::string dir = (env->root() / "t1" / "spool").string();
    std::string text;
    for (const fs::path& job : spool_jobs()) {
        spool_info info;
        if (spool_read_info(dir, job.filename().string(), info) && info.state == "closed") text += read_file(job);
    }
    return text;
}

// Starts the run under script and kills it once the transcript shows the
// clerk waiting at the script's WAIT line (a pop-up of the run holds him
// there): false when he never got there.
bool kill_when_waiting(const std::string& parameter, const std::string& script) {
    const fs::path dir = env->root();
    fs::remove(dir / "kill-transcript");
    std::ofstream(dir / "kill-script") << script;
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + (dir / "kill-script").string());
    vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "kill-transcript").string());
    const int pid = start_program({VESTRAD_BIN, "vstr_opdesp", parameter}, vars, dir / "kill-err");
    if (pid <= 0) return false;
    bool waiting = false;
    for (int tries = 0; tries < 400 && !waiting; ++tries) {
        waiting = read_file(dir / "kill-transcript").find("WAIT \"go\"") != std::string::npos;
        if (!waiting) usleep(25 * 1000);
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return waiting && WIFSIGNALED(status);
}

// A run killed while its notes are in a job not yet closed (it waits on
// the clerk for C's header, held by another user) leaves every order
// unsent; the next run prints all three notes whole in a closed job and
// marks them. Before, A and B stood at '6' with their notes lost in the
// dead run's unfinished job.
TEST_F(DespatchNoteRun, RunKilledBeforeItsJobIsClosedLeavesItsOrdersToTheNextRun) {
    for (const char* order : {"A", "B", "C"}) {
        add_header(order, '5');
        add_line(order, 1, "X1", 2, (std::string("Goods of order ") + order).c_str());
    }
    with_row_locked("op/ophead.m", "C", [&] {
        EXPECT_TRUE(kill_when_waiting("", std::string(BATCH_BY_RANGES) + "WAIT go\n"))
            << read_file(env->root() / "kill-transcript");
    });
    for (const char* order : {"A", "B", "C"}) EXPECT_EQ(status_of(order), '5') << order;
    EXPECT_EQ(closed_jobs_text().find("Goods of order"), std::string::npos);

    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    const std::string closed = closed_jobs_text();
    for (const char* order : {"A", "B", "C"}) {
        EXPECT_EQ(status_of(order), '6') << order;
        const size_t at = closed.find(std::string("Goods of order ") + order);
        ASSERT_NE(at, std::string::npos) << order << closed;
        EXPECT_NE(closed.find("Page", at), std::string::npos) << "the note of " << order << " ends with its tail";
    }
}

// An order changed by another user after its note printed and before the
// run marks it stays awaiting despatch, named in the run log, and the next
// run prints its note again; the orders that stood still are marked. The
// run is held at C (another user holds its header) until B is changed.
TEST_F(DespatchNoteRun, OrderChangedAfterItsNotePrintedIsLeftForTheNextRun) {
    for (const char* order : {"A", "B", "C"}) {
        add_header(order, '5');
        add_line(order, 1, "X1", 2, (std::string("Goods of order ") + order).c_str());
    }
    const fs::path dir = env->root();
    fs::remove(dir / "go");
    fs::remove(dir / "held-transcript");
    std::ofstream(dir / "held-script") << BATCH_BY_RANGES << "WAIT go\nENTER\n";
    std::vector<std::string> vars = program_environment(dir, "t1");
    vars.push_back("VESTRA_SCRIPT=" + (dir / "held-script").string());
    vars.push_back("VESTRA_TRANSCRIPT=" + (dir / "held-transcript").string());
    // This process holds C's header, as another user would.
    const int held = open_table("op/ophead.m");
    ophead_row c{};
    char c_key[16] = "C";
    ASSERT_GE(ARead(held, DBI_EQUAL, c_key, 1, 1, &c, sizeof c), 0);
    const int pid = start_program({VESTRAD_BIN, "vstr_opdesp", ""}, vars, dir / "held-err");
    ASSERT_GT(pid, 0);
    bool waiting = false;
    for (int tries = 0; tries < 400 && !waiting; ++tries) {
        waiting = read_file(dir / "held-transcript").find("WAIT \"go\"") != std::string::npos;
        if (!waiting) usleep(25 * 1000);
    }
    EXPECT_TRUE(waiting) << read_file(dir / "held-transcript");
    ophead_row b{};
    char b_key[16] = "B";
    const int changing = open_table("op/ophead.m");
    EXPECT_GE(ARead(changing, DBI_EQUAL, b_key, 1, 1, &b, sizeof b), 0);
    std::snprintf(b.date_required, sizeof b.date_required, "27/01/24");
    EXPECT_GE(ARewrite(changing, &b, sizeof b, 1), 0);
    dbi_close(changing, 0);
    dbi_unlock(held, 0);
    dbi_close(held, 0);
    std::ofstream(dir / "go") << "";
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(dir / "held-transcript");
    EXPECT_EQ(status_of("A"), '6');
    EXPECT_EQ(status_of("B"), '5');
    EXPECT_EQ(status_of("C"), '6');
    EXPECT_NE(read_file(runlog_path()).find("Order B changed while its note was printed"), std::string::npos)
        << read_file(runlog_path());

    const run_result r = run_opdesp("", BATCH_BY_RANGES);
    ASSERT_EQ(r.status, 0) << r.transcript << r.err;
    EXPECT_EQ(status_of("B"), '6');
    EXPECT_NE(read_file(spool_jobs().back()).find("Goods of order B"), std::string::npos);
}

}  // namespace
