// What stands on the books after the steps that print or number, or that
// meet settings switched on over older work, run as clerks on the
// demonstration company of each back end: a stock transfer killed at each
// commit point around its shipping note, a cash-book batch that the
// ledgers would refuse, receipts of orders entered before commitments were
// kept, and a contract's coverage group that cannot be given a charge.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/build_paths.h"
#include "stock/transfers/transfers.h"
#include "tables/cash_book.h"
#include "tables/cash_entry.h"
#include "tables/commitments.h"
#include "tables/contract_billing.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tests/e2e/clerks.h"
#include "tests/e2e/invariants.h"

namespace {

namespace fs = std::filesystem;

std::string read_all(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double units(const char* warehouse, const char* product) {
    for (const stock_row& s : clerk_rows<stock_row>("st/stock.m"))
        if (clerk_text(s.warehouse, sizeof s.warehouse) == warehouse && clerk_text(s.product, sizeof s.product) == product)
            return s.units;
    return 0;
}

// The spool texts of program (its jobs' files), oldest first.
std::vector<std::string> spooled(const clerk_company& co, const std::string& program) {
    std::map<long, std::string> jobs;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(co.root() / "demo" / "spool", ec)) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() != ".txt" || name.find("-" + program + ".") == std::string::npos) continue;
        jobs[std::atol(name.c_str())] = read_all(e.path());
    }
    std::vector<std::string> texts;
    for (const auto& [job, text] : jobs) texts.push_back(text);
    return texts;
}

// ---------------------------------------------------------------- transfers

const std::string transfer_keys = "F6\nTAB\n=01\nTAB\n=02\nTAB\n=Move\nF9\nF9\n=WIDGET\nTAB\n=1\nF9\nF9\nF10\nF9\nF1\nF1\n";

// What a transfer leaves, whatever moment it was killed at: the widgets
// that left 01 are in 02, each a posted transfer's; each posted transfer
// has its note's number, the numbers run from 1 to LASTSHNO01 without a
// gap or a twice-given one; and a note in the spool prints the number of
// the transfer it names.
std::vector<std::string> transfer_books(double total, double north_before) {
    std::vector<std::string> faults = company_invariants_check();
    const double main = units("01", "WIDGET"), north = units("02", "WIDGET");
    if (main + north != total) faults.push_back("widgets in 01 and 02: " + std::to_string(main + north));
    double moved = 0;
    std::map<std::string, std::string> numbers;  // ship number -> transaction
    for (const goods_in_page& p : clerk_rows<goods_in_page>("st/stkaud.m")) {
        if (p.key[0] != 'T') continue;
        for (int i = 0; i < GRN_LINES; ++i)
            if (clerk_text(p.product[i], 22) == "WIDGET") moved += p.quantity[i];
        const std::string number = clerk_text(trf_tail(p).ship_number, 10);
        if (number.empty()) {
            faults.push_back(clerk_text(p.key, 6) + " is posted without its note's number");
            continue;
        }
        if (!numbers.emplace(number, clerk_text(p.key, 6)).second) faults.push_back("note " + number + " given twice");
    }
    if (north - north_before != moved) faults.push_back("02 holds " + std::to_string(north) + ", moved " + std::to_string(moved));
    const long last = std::atol(clerk_company::key_value("LASTSHNO01").c_str());
    if (static_cast<long>(numbers.size()) != last || (last > 0 && std::atol(numbers.rbegin()->first.c_str()) != last))
        faults.push_back("LASTSHNO01 " + std::to_string(last) + " against " + std::to_string(numbers.size()) + " notes");
    return faults;
}

std::vector<std::string> notes_against_pages(const clerk_company& co) {
    std::vector<std::string> faults;
    std::map<std::string, std::string> pages;
    for (const goods_in_page& p : clerk_rows<goods_in_page>("st/stkaud.m"))
        if (p.key[0] == 'T') pages[clerk_text(trf_tail(p).ship_number, 10)] = clerk_text(p.key, 6);
    const std::regex note("Shipping note (\\d{10})[\\s\\S]*?Transfer (T\\d{5})");
    for (const std::string& text : spooled(co, "st_transfers")) {
        std::smatch m;
        if (!std::regex_search(text, m, note)) continue;
        const auto page = pages.find(m[1]);
        if (page == pages.end() || page->second != m[2])
            faults.push_back("note " + m[1].str() + " of " + m[2].str() + " stands on no such posted transfer");
    }
    return faults;
}

TEST(BooksRoad, ATransferKilledAtEachCommitLeavesItsMovementAndNoteAsOne) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        clerk_company co;
        ASSERT_EQ(co.make(backend), "");
        const double total = units("01", "WIDGET") + units("02", "WIDGET"), north = units("02", "WIDGET");
        ASSERT_GT(units("01", "WIDGET"), 20);
        int points = 0;
        bool ended = false;
        for (int at = 1; at < 40 && !ended; ++at)
            for (const char* after : {"", "+"}) {
                const std::string name = "transfer-" + std::to_string(at) + after;
                const int pid = co.start(VESTRAS_BIN, "st_transfers", {"T", ""}, transfer_keys, name,
                                         {"VESTRA_CRASH_AT=" + std::to_string(at) + after});
                const int status = clerk_company::wait(pid, std::chrono::seconds(60));
                EXPECT_NE(status, -2) << name << co.transcript(name);
                const std::string faults = company_invariants_text(transfer_books(total, north));
                EXPECT_EQ(faults, "") << name << co.transcript(name);
                if (status == 0) {
                    ended = true;
                    break;
                }
                ++points;
            }
        EXPECT_TRUE(ended);
        EXPECT_GE(points, 4);
        // A last transfer without a kill: its note takes the next number,
        // and every note printed stands on its own transfer.
        const int pid = co.start(VESTRAS_BIN, "st_transfers", {"T", ""}, transfer_keys, "last");
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("last");
        EXPECT_EQ(company_invariants_text(transfer_books(total, north)), "");
        EXPECT_EQ(company_invariants_text(notes_against_pages(co)), "");
        EXPECT_GE(spooled(co, "st_transfers").size(), 2u);
    }
}

// ---------------------------------------------------------------- the cash book

const std::string payment_keys =
    "=B1\nF9\nF9\n=01\nF9\nF9\nF3\n=R1\nF9\nENTER\n=Acme Stationers\nENTER\nENTER\nENTER\nENTER\nENTER\nENTER\n"
    "ENTER\n=120\nF9\n=6000\nENTER\n=120\nENTER\n=1\nENTER\n=G\nENTER\n=Paper\nENTER\nF9\n";

TEST(BooksRoad, ACashBatchTheVoteLedgerWouldRefusePrintsNoChequeAndTakesNoNumber) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        clerk_company co;
        ASSERT_EQ(co.make(backend), "");
        // The vote ledger switched on without a vote-ledger account for
        // bank 01 (VLBANK01).
        ASSERT_TRUE(co.set_key("VL_INSTAL", "YES"));
        int pid = co.start(VESTRAP_BIN, "pay_receipt_entry", {"P"}, payment_keys + "F10\nENTER\nF1\nF1\n", "refused");
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("refused");
        const std::string t = co.transcript("refused");
        EXPECT_NE(t.find("POPUP vote_bank_missing (\"01\")"), std::string::npos) << t;
        EXPECT_EQ(clerk_company::key_value("CBLASTPAY"), "000000");
        EXPECT_EQ(clerk_company::key_value("CBNEXTPOST"), "00000");
        EXPECT_TRUE(spooled(co, "pay_receipt_entry").empty());
        const std::vector<cbbataud_row> batches = clerk_rows<cbbataud_row>("cb/cbbataud.m");
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].state, ' ');
        EXPECT_EQ(clerk_rows<cbbatch_row>("cb/cbbatch.m").size(), 1u);
        EXPECT_EQ(company_invariants_text(company_invariants_check()), "");

        // Without the vote ledger the same batch posts: its cheque takes
        // the first number, the posting the first posting number.
        ASSERT_TRUE(co.set_key("VL_INSTAL", "NO"));
        pid = co.start(VESTRAP_BIN, "pay_receipt_entry", {"P"}, "=B1\nF9\nF9\nF10\nF9\nENTER\nF9\nENTER\nENTER\nF1\nF1\n",
                       "posted");
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("posted");
        EXPECT_NE(co.transcript("posted").find("POPUP batch_posted (\"B1\""), std::string::npos) << co.transcript("posted");
        EXPECT_EQ(clerk_company::key_value("CBLASTPAY"), "000001");
        EXPECT_EQ(clerk_company::key_value("CBNEXTPOST"), "00001");
        EXPECT_EQ(spooled(co, "pay_receipt_entry").size(), 1u);
        EXPECT_EQ(company_invariants_text(company_invariants_check()), "");
    }
}

// ---------------------------------------------------------------- commitments

struct history_row {
    std::string type, fulfilled, reference;
    double value, outstanding;
};
std::vector<history_row> history(const char* path, const std::string& order) {
    std::vector<history_row> out;
    for (const nlcohis_row& r : clerk_rows<nlcohis_row>(path))
        if (std::string(r.prcokey_string + 17, 6) == order)
            out.push_back({clerk_text(r.transtype, 2), clerk_text(r.fulfilled, 2), clerk_text(r.grninvno, 11),
                           r.transvalue, r.ostransvalue});
    return out;
}

// Forty widgets at 1.20 coded to 4000, released and printed.
const std::string order_keys =
    "F6\nTAB\nTAB\n=S001\nF9\nF9\nF9\n=01\nENTER\n=WIDGET\nF9\n=40\nF9\n=1.20\nF9\nENTER\n=4000\nF9\nF1\nF10\nF9\nF1\n";
// Twenty-five of the order arrive, with more to come (y) or closing the
// line (n).
std::string receipt_keys(const std::string& order, const char* more) {
    return "F6\nF9\nTAB\n=S001\nTAB\nTAB\nTAB\nTAB\nTAB\n=" + order + "\nF9\n=25\nENTER\n=" + more + "\nF9\nF1\nF1\nF1\n";
}

TEST(BooksRoad, CommitmentsSwitchedOnOverExistingOrders) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        clerk_company co;
        ASSERT_EQ(co.make(backend), "");
        const auto run = [&](const char* program, const std::vector<std::string>& parameters, const std::string& keys,
                             const std::string& name) {
            const int pid = co.start(VESTRAP_BIN, program, parameters, keys, name);
            EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript(name) << co.errors(name);
            return co.transcript(name);
        };
        run("vstr_poord", {"-"}, order_keys, "before");
        ASSERT_EQ(clerk_rows<pohead_row>("po/pohead.m").size(), 1u);
        // Commitments switched on as the README says.
        std::ofstream(co.root() / "demo" / "projects", std::ios::app) << "DA0269\nDA0585\n";
        for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
                 {"POCOMMST", "PORDER"}, {"NLCOMMCURR", "YES"}, {"NLCOMMGRS", "YES"}, {"PONOREQ", "ALLOW"}})
            ASSERT_TRUE(co.add_key(key, value, "Commitments"));

        // The order entered before is received, committing nothing and
        // releasing nothing; the run log says so.
        std::string t = run("vstr_porecp", {}, receipt_keys("000001", "y"), "older");
        EXPECT_EQ(t.find("POPUP commitment_not_posted"), std::string::npos) << t;
        std::vector<podet_row> lines = clerk_rows<podet_row>("po/podet.m");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_DOUBLE_EQ(lines[0].qty_received, 25.0) << t;
        EXPECT_TRUE(clerk_rows<nlcohis_row>("nl/nlcohis.m").empty());
        EXPECT_TRUE(clerk_rows<nlcohis_row>("nl/nlcohisg.m").empty());
        EXPECT_NE(read_all(co.root() / "demo" / "log" / "system.log").find("Order line 000001       1 carries no commitment"),
                  std::string::npos);

        // An order entered now commits 48.00 in both terms; twenty-five
        // arrive and the line is closed at them: nothing is outstanding in
        // current terms, and the gross commitment is written off with its
        // close-out row.
        run("vstr_poord", {"-"}, order_keys, "after");
        ASSERT_EQ(history("nl/nlcohis.m", "000002").size(), 1u);
        t = run("vstr_porecp", {}, receipt_keys("000002", "n"), "closed");
        lines = clerk_rows<podet_row>("po/podet.m");
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_DOUBLE_EQ(lines[1].qty_received, 25.0) << t;
        EXPECT_DOUBLE_EQ(lines[1].qty_ordered, 25.0);
        const std::vector<history_row> current = history("nl/nlcohis.m", "000002");
        ASSERT_EQ(current.size(), 2u) << t;
        EXPECT_EQ(current[0].type, "C");
        EXPECT_DOUBLE_EQ(current[0].value, 48.0);
        EXPECT_DOUBLE_EQ(current[0].outstanding, 0.0);
        EXPECT_EQ(current[1].type, "G");
        EXPECT_DOUBLE_EQ(current[1].value, -30.0);
        const std::string receipt = current[1].reference;
        EXPECT_FALSE(receipt.empty());
        const std::vector<history_row> gross = history("nl/nlcohisg.m", "000002");
        ASSERT_EQ(gross.size(), 2u) << t;
        EXPECT_DOUBLE_EQ(gross[0].value, 48.0);
        EXPECT_DOUBLE_EQ(gross[0].outstanding, 0.0);
        EXPECT_EQ(gross[1].type, "X");
        EXPECT_EQ(gross[1].fulfilled, "y");
        EXPECT_EQ(gross[1].reference, receipt);
        EXPECT_DOUBLE_EQ(gross[1].value, 0.0);
        EXPECT_EQ(company_invariants_text(company_invariants_check()), "");
    }
}

// ---------------------------------------------------------------- contract billing

// With no price category on file a charge cannot be saved: the clerk
// abandons it, then the charge key screen; the new group is not kept, nor
// the contract's link to it, and the program is left as F1 says.
TEST(BooksRoad, ANewCoverageGroupLeftWithoutAChargeIsNotKept) {
    for (const std::string& backend : clerk_backends()) {
        SCOPED_TRACE(backend);
        clerk_company co;
        ASSERT_EQ(co.make(backend), "");
        ASSERT_TRUE(co.set_key("RB_INSTAL", "YES"));
        const std::string keys =
            "=K1\nTAB\n=C001\nF9\n=01/01/24\nF9\nF9\n"                               // the contract, confirmed
            "=CG1\nF9\n=01/01/24\nTAB\n=P\nTAB\n=Cover\nTAB\n=Full cover\nF9\n"       // a private group
            "=CH1\nF9\nF9\nENTER\nF1\n"                                               // its charge, unpriced
            "F1\nENTER\nF1\nF1\n";                                                    // the key screen left
        const int pid = co.start(VESTRAD_BIN, "rbcont", {}, keys, "contract");
        EXPECT_EQ(clerk_company::wait(pid, std::chrono::seconds(60)), 0) << co.transcript("contract");
        const std::string t = co.transcript("contract");
        EXPECT_NE(t.find("POPUP price_category_reqd"), std::string::npos) << t;
        EXPECT_NE(t.find("POPUP group_not_kept (\"CG1\")"), std::string::npos) << t;
        EXPECT_TRUE(clerk_rows<rbcovgp_row>("rb/rbcovgp.m").empty());
        EXPECT_TRUE(clerk_rows<rbcontc_row>("rb/rbcontc.m").empty());
        EXPECT_TRUE(clerk_rows<rbcharg_row>("rb/rbcharg.m").empty());
        // The contract itself stands, with its customer as its user.
        EXPECT_EQ(clerk_rows<rbconth_row>("rb/rbconth.m").size(), 1u);
        EXPECT_EQ(company_invariants_text(company_invariants_check()), "");
    }
}

}  // namespace
