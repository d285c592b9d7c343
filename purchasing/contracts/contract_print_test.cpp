// The printed contract on the spool: pages with their tails, technical
// pages once a product, the reprint mark, a contract of comments only, the
// header's fields with the delivery address and the terms' descriptions,
// a line in its own unit, and the print offered and logged by the entry
// program.
#include "purchasing/contracts/contract_print.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/screens/testing/same_process.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/narrative.h"
#include "tables/purchase_users.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;
using namespace contract_test;

// Built before the first test runs; its root is where the last tests look for t1/log/system.log.
TempCompanyEnvironment* const company = temp_company();

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using header_change = std::function<void(contract_header&, contract_header_terms&)>;

// Prints K1, changed first as the case says, to a spool of its own; the
// spool's text.
std::string printed(const header_change& change = {}) {
    // The change is captured by value and an ASSERT inside the block leaves only the block, so
    // what went wrong in there shows through the status tested below.
    const child_result r = in_process([change] {
        // The projects may have changed since this process last asked.
        using_forget_kept();
        setapp("pq", "schedule_entry", 10);
        contract_mode_set(true);
        contract_decimals_set(2, 2);
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        // The change works on the copies just read and the stored header stays as it was. The
        // lines are a different matter: contract_print is given no lines, so a test that wants one
        // altered rewrites it in the file from within its change, before the printing starts.
        if (change) change(h, t);
        // contract_print writes to the current spool, so one has to be open before the call, and
        // it is closed again before its text is read back.
        ASSERT_GE(spoolopn(4, "contract"), 0);
        contract_print(h, t);
        spoolcl();
    });
    // EXPECT and not ASSERT, because ASSERT can only stand in a function that returns nothing.
    // After a failure the text of whichever spool is newest still goes back to the test.
    EXPECT_EQ(r.status, 0) << r.transcript;
    return newest_spool_text();
}

// Only the copy in memory gets the status: 'Y' stands for a contract printed before and brings the
// REPRINT mark, 'N' for a first print.
std::string printed_with_status(char print_status) {
    return printed([print_status](contract_header&, contract_header_terms& t) { t.print_status[0] = print_status; });
}

// Page number, tail kind ("tail1" continued, "tail2" last) of every tail
// in print order.
std::vector<std::string> tails_of(const std::string& spool) {
    std::vector<std::string> tails;
    // Group 1 is the page number and group 2 the phrase, whose first letter tells the kinds apart:
    // "Page 2   continued on the next page" becomes "2 tail1". A page header has its page number
    // at the end of the row, with no phrase after it, so it does not match.
    const std::regex tail("Page (\\d+) +(continued on the next page|End of contract)");
    for (auto it = std::sregex_iterator(spool.begin(), spool.end(), tail); it != std::sregex_iterator(); ++it)
        tails.push_back((*it)[1].str() + ((*it)[2].str()[0] == 'c' ? " tail1" : " tail2"));
    return tails;
}

// Writes one technical page holding a single line of text. An ASSERT that fails here ends this
// helper but not the test that called it.
void put_tech_page(const char* warehouse, const char* product, int page, const char* line) {
    char row[820] = {};
    // The key is 25 characters: warehouse 2, product 20, page 3 with leading zeros. Page 7 of P1
    // in 01 is "01P1", 18 blanks and "007". The size of 26 leaves room for the closing null.
    std::snprintf(row, 26, "%-2.2s%-20.20s%03d", warehouse, product, page);
    // The text begins at offset 26, behind that null, and is padded or cut to 61 characters. The
    // rest of the 820 bytes stays zero.
    std::snprintf(row + 26, 62, "%-61.61s", line);
    const int h = dbi_open("st/sttech.m", 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0) << dbi_errmsg();
    dbi_close(h, 0);
}

void put_narrative(const char* type, const char* code, const char* description) {
    cenacode_row row{};
    // Exactly three bytes are copied, with no null added, so the type has to be given with all
    // three characters, as "060" is.
    std::memcpy(row.type, type, 3);
    field_set(row.code, code);
    field_set(row.description, description);
    put_row("ce/cenacode.m", row);
}

class ContractPrint : public ::testing::Test {
protected:
    // Each test starts from contract K1 without lines. Contracts, technical pages and the page
    // list are cleared first, so nothing carries over from the test before, and K1 is put last
    // because clearing the contracts would take it away again.
    void SetUp() override {
        set_projects({"DA0534"});
        see_projects();
        clear_contracts();
        clear_table("st/sttech.m");
        set_key("POCONPAGE", nullptr);
        put_header("K1", 0, 0);
    }
};

TEST_F(ContractPrint, ThreePagesEndWithTwoContinuedTailsAndTheLastTail) {
    // Two printed lines a product line: 50 lines need three pages.
    for (int i = 1; i <= 50; ++i) put_line("K1", {i, 'P', ("P" + std::to_string(i)).c_str(), 1, 2});
    // Each line is 1 at a price of 2, so the fifty of them make the 100.00 expected in the last
    // tail.
    const std::string spool = printed_with_status('N');
    // Three pages have two tails that announce another page and one that ends the contract.
    EXPECT_EQ(count_of(spool, "continued on the next page"), 2u) << spool;
    EXPECT_EQ(count_of(spool, "End of contract K1"), 1u) << spool;
    EXPECT_EQ(tails_of(spool), (std::vector<std::string>{"1 tail1", "2 tail1", "3 tail2"})) << spool;
    // The first page's header once, the later pages' on pages 2 and 3.
    EXPECT_EQ(count_of(spool, "Purchase company t1"), 1u) << spool;
    // The line break picks out the header's page number: in a tail the same "Page 1" is followed
    // by blanks and a phrase.
    EXPECT_EQ(count_of(spool, "Page 1\n"), 1u) << spool;
    // A dot does not match a line break in these expressions, so the supplier and the page number
    // have to stand on the same printed row.
    EXPECT_TRUE(std::regex_search(spool, std::regex("PURCHASE CONTRACT K1 +Supplier SUP1 .* Page 2\n"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("PURCHASE CONTRACT K1 +Supplier SUP1 .* Page 3\n"))) << spool;
    EXPECT_TRUE(has(spool, "Total value 100.00")) << spool;
    // The status was 'N', so this counts as a first print.
    EXPECT_FALSE(has(spool, "REPRINT"));
}

TEST_F(ContractPrint, TheMarksOfTheHeaderAndAReprint) {
    put_line("K1", {1, 'P', "P1", 1, 2});
    // The marks list is complete: whichever of the three is not in it has to be absent from the
    // spool.
    struct mark_case {
        const char* name;
        char print_status, suspended, complete;
        std::vector<const char*> marks;  // "REPRINT", "SUSPENDED", "COMPLETE" present
    };
    const mark_case cases[] = {
        {"first print", 'N', 'N', 'N', {}},
        {"reprint", 'Y', 'N', 'N', {"REPRINT"}},
        {"suspended and complete", 'N', 'Y', 'Y', {"SUSPENDED", "COMPLETE"}},
    };
    for (const mark_case& c : cases) {
        // All three flags are set in every case, so the result does not hang on what K1 was stored
        // with.
        const std::string spool = printed([&c](contract_header& h, contract_header_terms& t) {
            t.print_status[0] = c.print_status;
            h.suspended = c.suspended;
            t.complete[0] = c.complete;
        });
        for (const char* mark : {"REPRINT", "SUSPENDED", "COMPLETE"}) {
            bool wanted = false;
            // Compared as strings, since == on two character pointers would compare their
            // addresses.
            for (const char* m : c.marks) wanted = wanted || std::string(m) == mark;
            EXPECT_EQ(has(spool, mark), wanted) << c.name << ": " << mark << "\n" << spool;
        }
    }
}

TEST_F(ContractPrint, CommentsOnlyHaveNoUnitAndNoValue) {
    // A comment line has neither quantity nor price, so a contract made only of them gives a total
    // of 0.00 and no line to take a unit from. The expression below allows nothing but blanks
    // between the total and the page, so a unit printed there would fail it.
    put_line("K1", {1, 'C', "A", 0, 0});
    put_line("K1", {2, 'C', "B", 0, 0});
    const std::string spool = printed();
    EXPECT_TRUE(has(spool, "comment A") && has(spool, "comment B")) << spool;
    // Nothing stands between the total and the page number.
    EXPECT_TRUE(std::regex_search(spool, std::regex("Total value 0\\.00 +Page 1 +End of contract K1"))) << spool;
}

TEST_F(ContractPrint, TheTotalCarriesTheUnitOfTheFirstItemLine) {
    stunitd_row box{};
    field_set(box.unit_code, "BOX");
    put_row("st/stunitd.m", box);
    put_line("K1", {1, 'C', "A", 0, 0});
    put_line("K1", {2, 'P', "P1", 10, 2});
    put_line("K1", {3, 'P', "P2", 5, 1});
    // Both stored lines get their unit here, before contract_print reads them.
    const std::string spool = printed([](contract_header&, contract_header_terms&) {
        contract_line l{};
        contract_line_terms lt{};
        const int h = FileOpen(POSCHEDD_FILE, 1);
        for (int n : {2, 3}) {
            ASSERT_TRUE(contract_line_read(h, contract_line_key("K1", nullptr, n).c_str(), &l, &lt));
            field_set(l.unit_code, n == 2 ? "BOX" : "EACH");
            // The line is written back under the key it was read with, taken from the line itself
            // and copied to a buffer of its own with one byte more for the null.
            char slot[CONTRACT_LINE_KEY + 1] = {};
            std::snprintf(slot, sizeof slot, "%s", contract_line_key_of(l).c_str());
            ASSERT_GE(contract_line_write(h, slot, l, lt), 0);
        }
    });
    EXPECT_TRUE(std::regex_search(spool, std::regex("Total value 25\\.00 +BOX +Page 1"))) << spool;
}

// The list asks for pages 1 and 2, while P2 has only page 1 on file, so a listed page that does
// not exist is covered as well.
TEST_F(ContractPrint, AProductOnTwoLinesGetsItsTechnicalPagesOnce) {
    set_key("POCONPAGE", "1-2");
    put_tech_page("01", "P1", 1, "Tech P1 page one");
    put_tech_page("01", "P1", 2, "Tech P1 page two");
    put_tech_page("01", "P2", 1, "Tech P2 page one");
    put_line("K1", {1, 'P', "P1", 1, 2});
    put_line("K1", {2, 'P', "P2", 1, 2});
    // The second line for P1 must not bring its pages again, but it still has to count in the
    // total.
    put_line("K1", {3, 'P', "P1", 3, 2});
    const std::string spool = printed();
    EXPECT_EQ(count_of(spool, "Tech P1 page one"), 1u) << spool;
    EXPECT_EQ(count_of(spool, "Tech P1 page two"), 1u) << spool;
    EXPECT_EQ(count_of(spool, "Tech P2 page one"), 1u) << spool;
    // The pages follow the line of their product's first occurrence.
    EXPECT_LT(spool.find("Tech P1 page two"), spool.find("Tech P2 page one")) << spool;
    // Lines of 2, 2 and 6: the repeated product adds its value though not its pages.
    EXPECT_TRUE(has(spool, "Total value 10.00")) << spool;
}

TEST_F(ContractPrint, TechnicalPagesCarryOverPagesWithTheirTails) {
    // Sixty pages of one line each run over the contract's pages: every
    // page but the last ends with a continued tail, numbered in turn.
    std::string list = "1-60";
    set_key("POCONPAGE", list.c_str());
    for (int p = 1; p <= 60; ++p) put_tech_page("01", "P1", p, ("Tech line " + std::to_string(p)).c_str());
    put_line("K1", {1, 'P', "P1", 1, 2});
    const std::string spool = printed();
    // Page 60 is the last one listed, so finding it once shows that the run got to its end.
    EXPECT_EQ(count_of(spool, "Tech line 60\n"), 1u) << spool;
    const std::vector<std::string> tails = tails_of(spool);
    // With fewer than two tails the contract would not have gone over a page and the loop below
    // would prove little, so the test stops here.
    ASSERT_GE(tails.size(), 2u) << spool;
    for (size_t i = 0; i < tails.size(); ++i)
        EXPECT_EQ(tails[i], std::to_string(i + 1) + (i + 1 == tails.size() ? " tail2" : " tail1")) << spool;
}

// The extra page on file beyond the list is the trap: after the last listed page there is still a
// record to read, and its presence must not turn the page. Nine list lengths are tried, so the
// test need not know how many rows fit on a page.
TEST_F(ContractPrint, TechnicalPagesEndingAtTheFootLeaveNoEmptyPage) {
    // One-line pages, one more on file than listed: for one of these
    // counts the listed pages end exactly at the foot of the first page.
    // Whatever the count, no page of the contract is left holding nothing
    // but its head and tail.
    for (int listed = 16; listed <= 24; ++listed) {
        // Pages 1 and up are written afresh for each length, so those of the round before go
        // first.
        clear_table("st/sttech.m");
        const std::string list = "1-" + std::to_string(listed);
        set_key("POCONPAGE", list.c_str());
        for (int p = 1; p <= listed + 1; ++p)
            put_tech_page("01", "P1", p, ("Tech line " + std::to_string(p)).c_str());
        put_line("K1", {1, 'P', "P1", 1, 2});
        const std::string spool = printed();
        EXPECT_EQ(count_of(spool, "Tech line " + std::to_string(listed) + "\n"), 1u) << list << "\n" << spool;
        // The page beyond the list stays unprinted, even though it is on file.
        EXPECT_EQ(count_of(spool, "Tech line " + std::to_string(listed + 1)), 0u) << list << "\n" << spool;
        // Each piece runs from one form feed to the next. What stands before the first form feed
        // is not looked at here.
        for (size_t at = spool.find('\f'); at != std::string::npos; at = spool.find('\f', at + 1)) {
            const size_t end = spool.find('\f', at + 1);
            // For the last piece no further form feed is found, and npos passed as the length
            // takes everything up to the end of the text.
            EXPECT_TRUE(has(spool.substr(at, end == std::string::npos ? end : end - at), "Tech line "))
                << list << ": a page without its pages\n" << spool;
        }
    }
}

TEST_F(ContractPrint, TheHeaderCarriesItsFieldsTermsAndDeliveryAddress) {
    // DA0238 is what brings in the delivery address: the next test runs with DA0534 alone and
    // expects none.
    set_projects({"DA0534", "DA0238"});
    see_projects();
    clear_table("ce/cenacode.m");
    clear_table("ce/ceaddr.m");
    put_narrative("060", "30D", "Thirty days net");
    put_narrative("059", "EXW", "Ex works Mill Lane");
    ceaddr_row address{};
    field_set(address.address_code, "DEPOT");
    field_set(address.name, "North depot");
    field_set(address.address1, "Unit 4");
    field_set(address.address2, "Canal Road");
    field_set(address.address5, "LS1 1AA");
    put_row("ce/ceaddr.m", address);
    set_key("COMPADDR1", "Vestra Test Company");
    set_key("COMPADDR2", "1 High Street");
    put_line("K1", {1, 'P', "P1", 1, 2});
    // The four cases give the order in which an address is chosen: lines kept in the header win
    // over the address on file, a code that is not on file prints "(missing)", and without a code
    // the whole block is left out, its heading included.
    struct delivery_case {
        const char* name;
        const char* code;
        const char* typed_line;  // a line kept in the header (DA0769 typed)
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    };
    const delivery_case cases[] = {
        {"address on file", "DEPOT", "", {"Deliver to DEPOT", "Unit 4", "Canal Road", "LS1 1AA"}, {"(missing)"}},
        {"code found nowhere", "NOWHERE", "", {"Deliver to NOWHERE", "(missing)"}, {"Unit 4"}},
        {"lines kept by the header", "DEPOT", "Gate 7", {"Deliver to DEPOT", "Gate 7"}, {"Unit 4", "(missing)"}},
        {"no code", "", "", {}, {"Deliver to", "(missing)"}},
    };
    for (const delivery_case& c : cases) {
        // The fields are set the same way in each case except the address code and the typed line,
        // so a difference in the print can only come from those two.
        const std::string spool = printed([&c](contract_header& h, contract_header_terms& t) {
            field_set(h.supplier_ref, "REF-77");
            field_set(h.description, "Fabric 2025");
            field_set(t.payment_terms, "30D");
            field_set(t.delivery_terms, "EXW");
            field_set(t.suspended_reason, "PRICE");
            // The references lie 11 bytes apart, ten characters each with one byte between them
            // that is left untouched: the first at 0, the second at 11.
            std::memcpy(t.cross_references, "PO1       ", 10);
            std::memcpy(t.cross_references + 11, "K0        ", 10);
            field_set(t.del_addr_code, c.code);
            field_set(t.del_addr_line_0, c.typed_line);
        });
        // These have to appear in all four cases, whichever way the delivery address turns out.
        for (const char* s : {"REF-77", "Fabric 2025", "Payment terms 30D ",  "Thirty days net",
                              "Delivery terms EXW", "Ex works Mill Lane", "PRICE", "Cross references PO1",
                              "K0", "Vestra Test Company", "1 High Street", "Purchase company t1"})
            EXPECT_TRUE(has(spool, s)) << c.name << ": " << s << "\n" << spool;
        for (const char* s : c.shown) EXPECT_TRUE(has(spool, s)) << c.name << ": " << s << "\n" << spool;
        for (const char* s : c.absent) EXPECT_FALSE(has(spool, s)) << c.name << ": " << s << "\n" << spool;
    }
}

TEST_F(ContractPrint, WithoutItsProjectTheDeliveryAddressIsNotPrinted) {
    put_line("K1", {1, 'P', "P1", 1, 2});
    // NOWHERE is the code that printed "(missing)" in the test before, so the absence of both
    // texts shows that the address was not even looked for.
    const std::string spool = printed([](contract_header&, contract_header_terms& t) {
        field_set(t.del_addr_code, "NOWHERE");
    });
    EXPECT_FALSE(has(spool, "Deliver to")) << spool;
    EXPECT_FALSE(has(spool, "(missing)")) << spool;
}

TEST_F(ContractPrint, ALineShowsItsItemTermsAndCodingInItsOwnUnit) {
    set_key("STINSTAL", "YES");
    stock_row item{};
    std::snprintf(reinterpret_cast<char*>(&item), 23, "%s%s", "01", "P1");
    field_set(item.description, "Linen roll");
    field_set(item.long_description, "Linen roll, natural, 150 cm");
    field_set(item.pgroup_a, "TEXTILE");
    put_row("st/stock.m", item);
    stunitd_row box{};
    field_set(box.unit_code, "BOX");
    field_set(box.description, "Box of 10");
    put_row("st/stunitd.m", box);
    // 100 stock units at 2 a stock unit, bought by the box of 10.
    put_line("K1", {1, 'P', "P1", 100, 2, 0, 30});
    // The line was put in stock units and becomes a line in boxes here. With a factor of 10 and
    // the operator '*', 100 units print as 10 boxes, the price of 2 as 20 a box and the action
    // quantity of 50 as 5. Of the 100 units 30 are taken up, which leaves 70, or 7 boxes. The
    // value is 200.00 in either unit.
    const std::string spool = printed([](contract_header&, contract_header_terms&) {
        contract_line l{};
        contract_line_terms lt{};
        const int h = FileOpen(POSCHEDD_FILE, 1);
        ASSERT_TRUE(contract_line_read(h, contract_line_key("K1", nullptr, 1).c_str(), &l, &lt));
        field_set(l.unit_code, "BOX");
        l.unit_factor = 10;
        l.unit_operator[0] = '*';
        l.max_qty_action = 50;
        field_set(lt.delivery_qty_tol, "+%5");
        field_set(lt.status_reason, "LATE");
        char slot[CONTRACT_LINE_KEY + 1] = {};
        std::snprintf(slot, sizeof slot, "%s", contract_line_key_of(l).c_str());
        ASSERT_GE(contract_line_write(h, slot, l, lt), 0);
    });
    for (const char* s : {"Linen roll, natural, 150 cm", "Groups TEXTILE", "Delivery tolerance +%5",
                          "Status reason LATE"})
        EXPECT_TRUE(has(spool, s)) << s << "\n" << spool;
    // In boxes: 10 at 20 a box, action at 5, 7 still to order; the value
    // and total are the stored ones.
    // The item, unit, quantity and price on the line's first row; its
    // discount, dates and value under them.
    EXPECT_TRUE(std::regex_search(spool, std::regex("   1 01 P1 +Linen roll +BOX +10 +20\\.0+\n +0\\.00 .* 200\\.00")))
        << spool;
    // The line break after the 7 makes sure that the number ends there, so 70 in stock units would
    // fail.
    EXPECT_TRUE(std::regex_search(spool, std::regex("Action at +5 Remaining +7\n"))) << spool;
    EXPECT_TRUE(has(spool, "Total value 200.00")) << spool;
}

// The entry program offers the print after the lines; F10 prints the
// contract, marks it printed and logs "print_contract"; F1 does neither.
TEST_F(ContractPrint, TheEntryProgramOffersPrintsAndLogsThePrint) {
    // The program runs as the user clerk, who needs a user record, the right to contracts and,
    // further down, to be the buyer of K1.
    pouser_row user{};
    field_set(user.user_id, "clerk");
    put_row(path_of(26, "pouser.m").c_str(), user);
    pouserx2_row rights{};
    field_set(rights.base_key, "clerk");
    rights.allow_contract = 'Y';
    put_row(path_of(26, "pouserx2.m").c_str(), rights);
    {
        contract_header h{};
        contract_header_terms t{};
        ASSERT_GE(contract_header_read(0, "K1", 1, h, t), 0);
        field_set(h.buyer, "clerk");
        ASSERT_GE(contract_header_rewrite(0, h, t), 0);
    }
    put_line("K1", {1, 'P', "P1", 4, 2});
    struct offer_case {
        const char* name;
        const char* answer;
        char print_status;
        size_t logged;
    };
    // F1 has to leave status, log and spool as they were. It comes first because the F10 case
    // changes the stored status to 'Y'.
    const offer_case cases[] = {{"not printed", "F1", 'N', 0}, {"printed", "F10", 'Y', 1}};
    for (const offer_case& c : cases) {
        // The log is removed so that each case counts its own entries. Removing a file that does
        // not exist is no error here.
        std::filesystem::remove(company->root() / "t1" / "log" / "system.log");
        // The newest spool is kept to compare with: it still holds the last print of an earlier
        // test or case.
        const std::string before = newest_spool_text();
        const child_result r = in_child(
            [] {
                setenv("VESTRA_USER", "clerk", 1);
                // The services in force are taken over and only the line entry and the print offer
                // replaced. They have to be set before posched_entry runs, since it takes no
                // services as arguments.
                posched_line_services s = posched_line_services_now();
                s.lines_entry = contract_lines_entry;
                s.print_offer = contract_print_offer;
                posched_set_line_services(s);
                posched_entry("", "C", "", "");
            },
            std::string("=K1\nF9\nF9\nF1\n") + c.answer + "\nF1\n");
        EXPECT_EQ(r.status, 0) << c.name << r.transcript;
        EXPECT_TRUE(has(r.transcript, "F10 Print the contract")) << c.name << r.transcript;
        contract_header h{};
        contract_header_terms t{};
        // The header is read again from the file, because the status was changed by the program
        // that ran above and not in this test's memory.
        ASSERT_GE(contract_header_read(3, "K1", 0, h, t), 0);
        EXPECT_EQ(t.print_status[0], c.print_status) << c.name;
        const std::string log = slurp(company->root() / "t1" / "log" / "system.log");
        EXPECT_EQ(count_of(log, "Contract printed"), c.logged) << c.name << "\n" << log;
        const std::string spool = newest_spool_text();
        if (c.logged) {
            EXPECT_NE(spool, before) << c.name;
            EXPECT_TRUE(has(spool, "End of contract K1")) << spool;
        } else {
            EXPECT_EQ(spool, before) << c.name;
        }
    }
}

}  // namespace

// The contract as the supplier reads it: every line within the 80
// columns of the page, the company it is from at its head, a rate only
// where the contract has a currency of its own, and no marks of the
// contract's own state but those it has (its reprint, suspension or
// completion).
TEST_F(ContractPrint, TheContractFitsItsPageAndShowsOnlyWhatItHas) {
    set_key("COMPADDR1", "Vestra Test Company");
    set_key("COMPADDR2", "1 High Street");
    put_line("K1", {1, 'P', "P1", 100, 2, 0, 30});
    put_line("K1", {2, 'S', "CARRIAGE", 1, 25});
    const std::string spool = printed([](contract_header& h, contract_header_terms& t) {
        field_set(h.supplier_ref, "REF-77");
        field_set(h.description, "Fabric 2025");
        h.suspended = 'N';
        t.print_status[0] = 'N';
        t.complete[0] = 'N';
    });
    // The text is split at line breaks alone, so a form feed in front of a row counts towards its
    // 80 characters.
    std::istringstream lines(spool);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line << "\n" << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("(^|\n)Vestra Test Company "))) << spool;
    EXPECT_TRUE(has(spool, "1 High Street")) << spool;
    // A rate printed as zero would mean that the field was shown although the contract has none.
    // Likewise the next two look for a flag printed as a bare Y or N where only a mark is wanted.
    EXPECT_FALSE(std::regex_search(spool, std::regex("Rate +0\\.0+"))) << spool;
    EXPECT_FALSE(std::regex_search(spool, std::regex("Printed +[YN]\\b"))) << spool;
    EXPECT_FALSE(std::regex_search(spool, std::regex("(Suspended|Complete) +[YN]\\b"))) << spool;
    EXPECT_TRUE(has(spool, "PURCHASE CONTRACT K1")) << spool;
    EXPECT_TRUE(has(spool, "Total value")) << spool;
}
