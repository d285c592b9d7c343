// Purchase order entry with commitments by purchase order, run as a clerk
// on the demonstration company: each line written commits its value in
// current and gross terms, an amended line's commitment follows it, and a
// deleted line or order takes its commitments away.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "platform/base/dates.h"
#include "tables/commitments.h"
#include "tables/currencies.h"
#include "tables/common_browses.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/extensions_purchasing.h"
#include "tables/purchase_orders.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"
#include "tests/e2e/clerks.h"

namespace {

// Writes one row straight into a table of the open company, so a test can set up records that no
// clerk script enters. The row goes in as raw bytes of its own size, so Row must be the record
// struct of the table at path.
template <class Row>
void put(const char* path, const Row& row) {
    const int h = dbi_open(path, 1, 0, 1);
    // An ASSERT returns from this function only: the failure is recorded, but the calling test
    // carries on with its next line.
    ASSERT_GE(h, 0) << path;
    // EXPECT rather than ASSERT, so that the handle is still closed after a failed write.
    EXPECT_GE(dbi_write(h, &row, sizeof row, 0), 0) << path;
    dbi_close(h, 0);
}

// The part of a commitment row the first tests compare. The key has lost its trailing blanks, but
// the blanks between its columns remain.
struct commitment {
    std::string key;
    std::string type;
    double value;
};

// Serves both nl/nlcohis.m and nl/nlcohisg.m, since the two are read with the same row type. Rows
// come in key order. The result is also empty when the table cannot be opened, because clerk_rows
// then returns nothing.
std::vector<commitment> rows_of(const char* path) {
    std::vector<commitment> out;
    for (const nlcohis_row& r : clerk_rows<nlcohis_row>(path))
        out.push_back({clerk_text(r.prcokey_string, 44), clerk_text(r.transtype, 2), r.transvalue});
    return out;
}

TEST(CommitmentRoad, OrderLinesCommitAmendAndReverseAsTheyAreSaved) {
    clerk_company co;
    ASSERT_EQ(co.make("sqlite"), "");
    {
        // Appending keeps the projects already listed. The enclosing block closes the stream, so
        // the lines are on disk before any program starts and reads them.
        std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
        projects << "DA0269\nDA0585\n";
    }
    // add_key takes only keys the company does not have yet, so this must run once on a new
    // company, and before the first program that depends on the settings.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}, {"PONOREQ", "ALLOW"}})
        ASSERT_TRUE(co.add_key(key, value, "Commitments"));
    // Runs order entry to its end and hands back the transcript. It checks with EXPECT because
    // ASSERT cannot be used in a lambda that returns a value. Each run needs a name of its own, as
    // its files are named after it.
    const auto run = [&](const std::string& keys, const std::string& name) {
        const int pid = co.start(VESTRAP_BIN, "vstr_poord", {"-"}, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript(name) << co.errors(name);
        return co.transcript(name);
    };

    // A new order, one line of ten widgets at 5.00 coded to 4000, held.
    const std::string line = "=01\nENTER\n=WIDGET\nF9\n=10\nF9\n=5\nF9\nENTER\n=4000\nF9\n";
    std::string t = run("F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\n" + line + "F1\nF1\nF1\n", "new");
    const std::vector<pohead_row> heads = clerk_rows<pohead_row>("po/pohead.m");
    // One header means the new company held no purchase orders before, which is why the later
    // scripts can call this order up as 000001. The ASSERT also guards the indexing below.
    ASSERT_EQ(heads.size(), 1u) << t;
    EXPECT_EQ(heads[0].committed[0], 'Y');
    // Both keys, NLCOMMCURR and NLCOMMGRS, are on, so the same commitment is expected in each
    // table: 10 at 5.00 is 50.00.
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = rows_of(table);
        ASSERT_EQ(rows.size(), 1u) << table << t;
        EXPECT_EQ(rows[0].key, "4000            2000001       1     0     1");
        EXPECT_EQ(rows[0].type, "C");
        EXPECT_DOUBLE_EQ(rows[0].value, 50.0);
    }

    // Twenty instead of ten: the commitment follows the line.
    t = run("=000001\nF9\nF9\nF9\nF9\nF9\n=20\nF9\nF9\nF9\nF1\nF1\nF1\n", "amend");
    // Still one row in each table: the amendment changes the commitment's value to 20 at 5.00,
    // 100.00, and adds no second row for the difference of 50.00.
    for (const char* table : {"nl/nlcohis.m", "nl/nlcohisg.m"}) {
        const auto rows = rows_of(table);
        ASSERT_EQ(rows.size(), 1u) << table << t;
        EXPECT_DOUBLE_EQ(rows[0].value, 100.0) << table << t;
    }

    // The order deleted: nothing of its commitments stays.
    t = run("=000001\nF9\nF5\nF9\nF1\n", "delete");
    EXPECT_TRUE(clerk_rows<pohead_row>("po/pohead.m").empty()) << t;
    EXPECT_TRUE(rows_of("nl/nlcohis.m").empty()) << t;
    EXPECT_TRUE(rows_of("nl/nlcohisg.m").empty()) << t;
}

// With rate records (DA0659) a euro order's commitment is in sterling at
// the euro's spot rate of the demonstration company (1.15), whatever rate
// the order header holds, and keeps that rate beside it.
TEST(CommitmentRoad, AEuroOrderCommitsInSterlingAtItsRateRecord) {
    clerk_company co;
    ASSERT_EQ(co.make("sqlite"), "");
    {
        std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
        projects << "DA0269\nDA0585\nDA0659\n";
    }
    // NLCOMMGRS is not set here, so only the current table is checked.
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"PONOREQ", "ALLOW"}})
        ASSERT_TRUE(co.add_key(key, value, "Commitments"));
    // The supplier has to be on file before order entry starts, since the script types S003 and
    // the order takes its euro currency from there.
    plsupp_row supplier{};
    field_set(supplier.supplier, "S003");
    field_set(supplier.alpha, "EUROCO");
    field_set(supplier.name, "Euro Lamps BV");
    field_set(supplier.currency, "EUR");
    put("pl/plsupp.m", supplier);
    const int pid = co.start(VESTRAP_BIN, "vstr_poord", {"-"},
                             "F6\nTAB\nTAB\n=S003\nF9\nF9\nF9\n=01\nENTER\n=WIDGET\nF9\n=10\nF9\n=11.5\nF9\nENTER\n"
                             "=4000\nF9\nF1\nF1\nF1\n",
                             "euro");
    ASSERT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("euro") << co.errors("euro");
    const std::vector<nlcohis_row> rows = clerk_rows<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 1u) << co.transcript("euro");
    EXPECT_EQ(clerk_text(rows[0].currency, 4), "EUR");
    // Ten at 11.50 is 115.00 in euros; divided by the rate of 1.15 that gives a base value of
    // 100.00. Nothing has been received, so the outstanding base value is the same 100.00.
    EXPECT_DOUBLE_EQ(rows[0].transvalue, 115.0);
    EXPECT_DOUBLE_EQ(rows[0].basevalue, 100.0);
    EXPECT_DOUBLE_EQ(rows[0].osbasevalue, 100.0);
    const std::vector<nlcohise_row> rates = clerk_rows<nlcohise_row>("nl/nlcohise.m");
    ASSERT_EQ(rates.size(), 1u);
    // The rate row is tied to its commitment by carrying the same key.
    EXPECT_EQ(clerk_text(rates[0].base_key, 44), clerk_text(rows[0].prcokey_string, 44));
    EXPECT_DOUBLE_EQ(rates[0].exrate1, 1.15);
    // The header shows the order's rate record and the lines' base total
    // in sterling.
    const std::string entered = co.transcript("euro");
    // The transcript is searched as text, so the number of decimals counts: six for the rate, two
    // for the value.
    EXPECT_NE(entered.find("curr_rate = \"1.150000\""), std::string::npos) << entered;
    EXPECT_NE(entered.find("local_value = \"100.00\""), std::string::npos) << entered;
}

// A euro order committed at 1.15 and received after the euro's rate went
// to 1.25: the release converts at the commitment's 1.15 and keeps it.
TEST(CommitmentRoad, AEuroOrderIsReleasedAtItsCommitmentsRateAfterTheRateChanged) {
    clerk_company co;
    ASSERT_EQ(co.make("sqlite"), "");
    {
        std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
        projects << "DA0269\nDA0585\nDA0659\n";
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"PONOREQ", "ALLOW"}})
        ASSERT_TRUE(co.add_key(key, value, "Commitments"));
    plsupp_row supplier{};
    field_set(supplier.supplier, "S003");
    field_set(supplier.alpha, "EUROCO");
    field_set(supplier.name, "Euro Lamps BV");
    field_set(supplier.currency, "EUR");
    put("pl/plsupp.m", supplier);
    // This script ends with F10, F9 and F1 where the one for a held order ends with F1 alone: the
    // order must be released before goods can be received against it.
    int pid = co.start(VESTRAP_BIN, "vstr_poord", {"-"},
                       "F6\nTAB\nTAB\n=S003\nF9\nF9\nF9\n=01\nENTER\n=WIDGET\nF9\n=10\nF9\n=11.5\nF9\nENTER\n"
                       "=4000\nF9\nF1\nF10\nF9\nF1\n",
                       "order");
    ASSERT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("order");
    // From today the euro stands at 1.25.
    const std::vector<cerate_row> rates = clerk_rows<cerate_row>("ce/cerate.m");
    ASSERT_FALSE(rates.empty());
    // An existing rate row serves as the pattern, so that everything but the date and the rate
    // carries over. The test relies on the first row in key order being one of the euro's.
    cerate_row today_rate = rates[0];
    char day[16];
    // The day number is right-aligned in eight places, and the copy then fills exactly the bytes
    // of the date field.
    std::snprintf(day, sizeof day, "%8ld", today());
    std::memcpy(today_rate.rate_date, day, sizeof today_rate.rate_date);
    today_rate.rate = 1.25;
    // This has to fall between the two runs: the order is already committed at 1.15, and the
    // receipt that follows finds 1.25 on file.
    put("ce/cerate.m", today_rate);

    pid = co.start(VESTRAP_BIN, "vstr_porecp", {},
                   "F6\nF9\nTAB\n=S003\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=4\nF9\nF1\nF1\nF1\n", "receipt");
    ASSERT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("receipt");
    const std::vector<nlcohis_row> rows = clerk_rows<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 2u) << co.transcript("receipt");
    EXPECT_EQ(clerk_text(rows[1].transtype, 2), "G");
    // Four at 11.50 is 46.00 in euros, which at 1.15 is 40.00. At the new rate of 1.25 it would be
    // 36.80, so this figure tells the two rates apart. The commitment keeps 100.00 less 40.00,
    // 60.00, outstanding.
    EXPECT_DOUBLE_EQ(rows[1].transvalue, -46.0);
    EXPECT_DOUBLE_EQ(rows[1].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(rows[0].osbasevalue, 60.0);
    const std::vector<nlcohise_row> kept = clerk_rows<nlcohise_row>("nl/nlcohise.m");
    // The release has a rate row of its own beside the commitment's, found again by the release's
    // key.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(clerk_text(kept[1].base_key, 44), clerk_text(rows[1].prcokey_string, 44));
    EXPECT_DOUBLE_EQ(kept[1].exrate1, 1.15);
}

// Goods received against a committed line come off its commitment; a line
// closed short writes off its gross commitment.
TEST(CommitmentRoad, AReceiptTakesWhatArrivedOffTheCommitment) {
    clerk_company co;
    ASSERT_EQ(co.make("sqlite"), "");
    {
        std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
        projects << "DA0269\nDA0585\n";
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}, {"PONOREQ", "ALLOW"}})
        ASSERT_TRUE(co.add_key(key, value, "Commitments"));
    const auto run = [&](const char* program, const std::vector<std::string>& parameters, const std::string& keys,
                         const std::string& name) {
        const int pid = co.start(VESTRAP_BIN, program, parameters, keys, name);
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript(name) << co.errors(name);
        return co.transcript(name);
    };
    // Ten widgets and six widgets at 5.00, released and printed.
    const std::string line = "=01\nENTER\n=WIDGET\nF9\n=%s\nF9\n=5\nF9\nENTER\n=4000\nF9\n";
    std::string lines;
    for (const char* quantity : {"10", "6"}) {
        char l[128];
        // The line script is used as a format, with the quantity in place of %s. A filled script
        // is about 50 characters; one longer than the buffer would be cut off without an error.
        std::snprintf(l, sizeof l, line.c_str(), quantity);
        lines += l;
    }
    std::string t = run("vstr_poord", {"-"}, "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\n" + lines + "F1\nF10\nF9\nF1\n", "order");
    ASSERT_EQ(rows_of("nl/nlcohis.m").size(), 2u) << t;
    // Four of the first arrive; the second is closed with none.
    t = run("vstr_porecp", {},
            "F6\nF9\nTAB\n=S001\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=4\nF9\nF11\n=2\nF9\nENTER\n=n\nF9\nF1\nF1\nF1\n",
            "receipt");
    EXPECT_EQ(t.find("commitments_not_in_use"), std::string::npos) << t;
    const std::vector<nlcohis_row> rows = clerk_rows<nlcohis_row>("nl/nlcohis.m");
    // In key order each commitment is followed by its release: rows 0 and 1 belong to the first
    // line, rows 2 and 3 to the second.
    ASSERT_EQ(rows.size(), 4u) << t;
    EXPECT_EQ(clerk_text(rows[0].transtype, 2), "C");
    // 50.00 committed less four at 5.00 leaves 30.00. The release stays marked "n" because six
    // widgets are still to come.
    EXPECT_DOUBLE_EQ(rows[0].ostransvalue, 30.0) << t;
    EXPECT_EQ(clerk_text(rows[1].transtype, 2), "G");
    EXPECT_DOUBLE_EQ(rows[1].transvalue, -20.0);
    // Kept to check below that the gross write-off names the same receipt.
    const std::string receipt = clerk_text(rows[1].grninvno, 11);
    EXPECT_FALSE(receipt.empty());
    EXPECT_EQ(clerk_text(rows[1].fulfilled, 2), "n");
    // The line closed short: nothing outstanding, its commitment fulfilled.
    EXPECT_DOUBLE_EQ(rows[2].ostransvalue, 0.0);
    EXPECT_EQ(clerk_text(rows[3].fulfilled, 2), "y");
    const std::vector<nlcohis_row> gross = clerk_rows<nlcohis_row>("nl/nlcohisg.m");
    // The gross table has no row for the partial receipt, so the first line keeps its full 50.00.
    // Only the second line, closed short, gets a write-off row, which brings its 30.00 to nothing.
    ASSERT_EQ(gross.size(), 3u) << t;
    EXPECT_DOUBLE_EQ(gross[0].ostransvalue, 50.0);
    EXPECT_DOUBLE_EQ(gross[1].ostransvalue, 0.0);
    EXPECT_EQ(clerk_text(gross[2].transtype, 2), "X");
    EXPECT_EQ(clerk_text(gross[2].grninvno, 11), receipt);

    // With the line's commitment gone there is nothing to release: the
    // goods are received all the same and the run log says so.
    {
        // Empties the table by erasing the first row until there is none. The ASSERT on the erase
        // also ends the loop: a row that could not be erased would be read as the first one again
        // without end.
        const int h = dbi_open("nl/nlcohis.m", 1, 0, 1);
        ASSERT_GE(h, 0);
        while (dbi_read(h, DBI_FIRST, nullptr, 1, 1, nullptr, 0) >= 0) ASSERT_GE(dbi_erase(h, 0), 0);
        dbi_close(h, 0);
    }
    t = run("vstr_porecp", {}, "F6\nF9\nTAB\n=S001\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=2\nF9\nF1\nF1\nF1\n",
            "uncommitted");
    EXPECT_EQ(t.find("POPUP commitment_not_posted"), std::string::npos) << t;
    const std::vector<podet_row> order_lines = clerk_rows<podet_row>("po/podet.m");
    ASSERT_EQ(order_lines.size(), 2u);
    // Four from the first receipt and two from this one.
    EXPECT_DOUBLE_EQ(order_lines[0].qty_received, 6.0);
    EXPECT_TRUE(clerk_rows<nlcohis_row>("nl/nlcohis.m").empty());
    // Read only after the program has ended, so that its log lines are all there.
    std::ifstream log(co.root() / "demo" / "log" / "system.log");
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Order line 000001       1 carries no commitment"), std::string::npos) << logged;
}

// An order of a consolidated requisition is committed per delivery
// location (DA0682): what a location took in comes off the line's
// commitment, and the outstanding value follows from the movements.
TEST(CommitmentRoad, AReceiptOfAConsolidatedRequisitionsOrderIsReleasedPerLocation) {
    clerk_company co;
    ASSERT_EQ(co.make("sqlite"), "");
    {
        std::ofstream projects(co.root() / "demo" / "projects", std::ios::app);
        projects << "DA0269\nDA0585\nDA0682\n";
    }
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"PONOREQ", "ALLOW"}})
        ASSERT_TRUE(co.add_key(key, value, "Commitments"));
    int pid = co.start(VESTRAP_BIN, "vstr_poord", {"-"},
                       "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\n=01\nENTER\n=WIDGET\nF9\n=10\nF9\n=5\nF9\nENTER\n=4000\nF9\n"
                       "F1\nF10\nF9\nF1\n",
                       "order");
    ASSERT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("order");
    ASSERT_EQ(rows_of("nl/nlcohis.m").size(), 1u) << co.transcript("order");
    polocros_row location{};
    location.kind = 'R';
    std::memcpy(location.doc_number, "REQ0000001", 10);
    std::memcpy(location.doc_line, "   1", 4);
    std::memcpy(location.order_no, "000001    ", 10);
    std::memcpy(location.order_line, "   1", 4);
    field_set(location.location, "NORTH");
    location.ordered_qty = 10;
    put("po/polocros.m", location);
    poreq_row requisition{};
    field_set(requisition.requisition_number, "REQ0000001");
    requisition.current_status = '5';
    put("po/poreq.m", requisition);
    poreqx1_row mark{};
    field_set(mark.base_key, "REQ0000001");
    field_set(mark.consolidated, "c");
    put("po/poreqx1.m", mark);
    // What the location split of the first receipt leaves: three of the
    // four at NORTH.
    polocrec_row received{};
    // The row is written before the receipt exists, so it has to foresee its number: the first
    // receipt of a new company is Q00001, which the check on the release below confirms.
    std::memcpy(received.receipt, "Q00001NORTH          1", 22);
    std::snprintf(received.split_seq, sizeof received.split_seq, "0001");
    std::snprintf(received.order_no, sizeof received.order_no, "000001    ");
    std::snprintf(received.order_line, sizeof received.order_line, "   1");
    std::snprintf(received.doc_no, sizeof received.doc_no, "REQ0000001");
    std::snprintf(received.doc_line, sizeof received.doc_line, "   1");
    received.qty = 3;
    put("po/polocrec.m", received);

    pid = co.start(VESTRAP_BIN, "vstr_porecp", {},
                   "F6\nF9\nTAB\n=S001\nTAB\nTAB\nTAB\nTAB\nTAB\n=000001\nF9\n=4\nF9\nF1\nF1\nF1\n", "receipt");
    ASSERT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("receipt");
    const std::string t = co.transcript("receipt");
    const std::vector<podet_row> lines = clerk_rows<podet_row>("po/podet.m");
    ASSERT_EQ(lines.size(), 1u);
    // The order line counts all four that arrived, although the location split accounts for only
    // three.
    EXPECT_DOUBLE_EQ(lines[0].qty_received, 4.0);
    const std::vector<nlcohis_row> rows = clerk_rows<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(rows.size(), 2u) << t;
    EXPECT_EQ(clerk_text(rows[1].transtype, 2), "G");
    EXPECT_EQ(clerk_text(rows[1].grninvno, 11), "Q00001");
    // The release follows the location's three at 5.00, 15.00, and not the four received, which
    // would give 20.00. That leaves 50.00 less 15.00, 35.00, outstanding.
    EXPECT_DOUBLE_EQ(rows[1].transvalue, -15.0);
    EXPECT_DOUBLE_EQ(rows[0].ostransvalue, 35.0);
}

}  // namespace
