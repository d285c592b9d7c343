// Price-list browses on a temporary company under the script driver: the
// header browses of sales and purchase lists by their layouts, and the
// price browse with its kept filters, its dates and the customer's own
// product code.
#include "common/orders/price_browses/price_browses.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"

namespace {

using namespace common_test;

// Initialised before main starts, so it is in place when the suite's rows are written.
const auto* env = temp_company();

// A plain substring search: a short word also matches inside a longer one, so product names and
// texts in the rows have to be distinct.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using price_row = std::array<char, PLIST_ROW>;

// A sales price-list row: a header when product is blank.
price_row sales(const char* list, const char* product, const char* sequence, const char* customer,
                const char* description, double price = 0, const char* from = "", const char* to = "") {
    // Starts as all zero bytes, so gaps between fields and unset fields read as blank.
    price_row r{};
    char key[40];
    // List, product, sequence and customer are padded to 3, 20, 2 and 8, giving the 33 key bytes
    // copied below without the terminator.
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s%-2.2s%-8.8s", list, product, sequence, customer);
    std::memcpy(r.data(), key, 33);
    std::snprintf(r.data() + 34, 5, "%s", "GBP");
    std::snprintf(r.data() + 40, 21, "%s", description);
    // Copied as bytes because offset 62 is not aligned for a double.
    std::memcpy(r.data() + 62, &price, sizeof price);
    // The new price is twice the price, so one argument gives two distinguishable columns: 1.25
    // leads to 2.5.
    const double next = price * 2;
    std::memcpy(r.data() + 70, &next, sizeof next);
    std::snprintf(r.data() + 78, 8, "%s", "EACH");
    std::snprintf(r.data() + 98, 10, "%s", from);
    std::snprintf(r.data() + 108, 10, "%s", to);
    return r;
}

// A purchase price-list row: supplier first.
price_row purchase(const char* supplier, const char* list, const char* product, const char* description) {
    price_row r{};
    char key[40];
    // The sequence is left blank, and supplier comes before list, so the product starts at byte 11
    // instead of 3.
    std::snprintf(key, sizeof key, "%-8.8s%-3.3s%-20.20s%-2.2s", supplier, list, product, "");
    std::memcpy(r.data(), key, 33);
    std::snprintf(r.data() + 34, 5, "%s", "EUR");
    std::snprintf(r.data() + 40, 21, "%s", description);
    return r;
}

std::array<char, 128> custin(const char* product, const char* customer, const char* own) {
    std::array<char, 128> r{};
    char key[40];
    // Product and customer fill bytes 0 to 27, and the customer's own code follows from byte 29,
    // where the column function reads it.
    std::snprintf(key, sizeof key, "%-20.20s%-8.8s", product, customer);
    std::memcpy(r.data(), key, 28);
    std::snprintf(r.data() + 29, 21, "%s", own);
    return r;
}

// Writes one set of rows for the whole suite. The tests share these tables, so a new row can
// change which line a scripted DOWN reaches or which words a page shows.
class PriceBrowses : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Lists A1 and B2 each have a header and two prices. BOLT is in both, while NUT belongs to
        // A1 and SCREW to B2, which lets a page show which list was kept.
        put_row("op/oplist.m", sales("A1", "", "", "", "Retail list"));
        put_row("op/oplist.m", sales("A1", "BOLT", "", "", "", 1.5));
        put_row("op/oplist.m", sales("A1", "NUT", "", "", "", 0.25));
        put_row("op/oplist.m", sales("B2", "", "", "", "Trade list"));
        // The B2 prices belong to customer C1, so filtering by account alone picks out the same
        // two rows as filtering by list.
        put_row("op/oplist.m", sales("B2", "BOLT", "", "C1", "", 1.25));
        put_row("op/oplist.m", sales("B2", "SCREW", "", "C1", "", 0.5));
        // Dated rows of list D4: current, to come, open-ended, and an
        // undated one whose dates do not count.
        put_row("op/oplist.m", sales("D4", "", "", "", "Dated list"));
        // A filled sequence is what makes the dates of a row count; the first three dated rows
        // have one.
        put_row("op/oplist.m", sales("D4", "NOW", "01", "", "", 1, "01/06/24", "30/06/24"));
        put_row("op/oplist.m", sales("D4", "LATER", "02", "", "", 1, "01/07/24", "31/07/24"));
        put_row("op/oplist.m", sales("D4", "OPEN", "03", "", "", 1, "01/01/24", ""));
        // Its dates match those of LATER, but the blank sequence keeps it visible on 15 June as
        // well.
        put_row("op/oplist.m", sales("D4", "UNDATED", "", "", "", 1, "01/07/24", "31/07/24"));
        // SCREW gets no such row, so its cell has to come out blank beside BOLT's.
        put_row("op/opcustin.m", custin("BOLT", "C1", "CUST-BOLT-7"));
        // SUP1 has two lists and SUP2 one, so the headers in key order are P1, P2 and Q1.
        put_row("po/polist.m", purchase("SUP1", "P1", "", "Supplier one list"));
        put_row("po/polist.m", purchase("SUP1", "P1", "WIDGET", ""));
        put_row("po/polist.m", purchase("SUP1", "P2", "", "Second list"));
        put_row("po/polist.m", purchase("SUP2", "Q1", "", "Supplier two list"));
    }
};

// The rows of the last browse page of a transcript (the lines after the
// last BROWSE heading).
std::string last_page(const std::string& transcript) {
    // With no KEYS after the heading, the huge length is cut by substr and the rest of the
    // transcript is returned.
    const size_t at = transcript.rfind("BROWSE");
    return at == std::string::npos ? "" : transcript.substr(at, transcript.find("KEYS", at) - at);
}

TEST_F(PriceBrowses, HeaderBrowsesByLayout) {
    // The script at the end is used up in call order. DOWN, F9 picks B2, the second sales header;
    // DOWN, F9 picks P2 of SUP1; two DOWNs and F9 reach Q1 among all suppliers; F9 takes the
    // single Q1 header; F1 leaves the last browse.
    const child_result r = in_process(
        [] {
            char code[4] = "";
            EXPECT_TRUE(plist_browse_sales_code(code));
            EXPECT_STREQ(code, "B2");
            char po_code[4] = "";
            EXPECT_TRUE(plist_browse_po("SUP1", po_code));
            EXPECT_STREQ(po_code, "P2");
            // An empty account lifts the restriction, and the buffer then receives the account of
            // the chosen row.
            char account[9] = "";
            char chosen[4] = "";
            char row[PLIST_ROW] = {};
            const int h = dbi_open("po/polist.m", 0, 0, 0);
            EXPECT_TRUE(plist_browse_by_account(account, chosen, h, row, 1));
            EXPECT_STREQ(account, "SUP2");
            EXPECT_STREQ(chosen, "Q1");
            // Here the code is the filter and the account is learned from the row, the opposite of
            // the call before.
            char by_code[4] = "Q1";
            char its_account[9] = "";
            EXPECT_TRUE(plist_browse_by_code(its_account, by_code, h, row, 1));
            EXPECT_STREQ(its_account, "SUP2");
            // A browse left with F1 must not touch the caller's code, so ZZ has to survive.
            char left[4] = "ZZ";
            EXPECT_FALSE(plist_browse_po("SUP1", left));
            EXPECT_STREQ(left, "ZZ");
            dbi_close(h, 0);
        },
        "DOWN\nF9\nDOWN\nF9\nDOWN\nDOWN\nF9\nF9\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string t = r.transcript;
    // Sales headers only: no price rows.
    const size_t first = t.find("BROWSE \"Price lists\"");
    ASSERT_NE(first, std::string::npos) << t;
    // Cut at the first KEY after the heading, which leaves the rows as drawn before any key was
    // handled.
    const std::string sales_page = t.substr(first, t.find("KEY", first) - first);
    EXPECT_TRUE(has(sales_page, "Retail list") && has(sales_page, "Trade list")) << sales_page;
    // The first column shows the whole key, product included, so a price row slipping through the
    // filter would put BOLT on the page.
    EXPECT_FALSE(has(sales_page, "BOLT")) << sales_page;
    // One supplier's lists under its title.
    const size_t po = t.find("BROWSE \"Price lists of account SUP1\"");
    ASSERT_NE(po, std::string::npos) << t;
    const std::string po_page = t.substr(po, t.find("KEY", po) - po);
    EXPECT_FALSE(has(po_page, "Supplier two")) << po_page;
    EXPECT_FALSE(has(po_page, "WIDGET")) << po_page;
    // The title is built from the code filter, so this also shows that the filter was still set
    // when the browse began.
    EXPECT_TRUE(has(t, "BROWSE \"Price list Q1\"")) << t;
}

TEST_F(PriceBrowses, PriceFiltersAreKeptUntilChangedOrCleared) {
    // One call and what its page must show. Steps are not independent: each starts from the
    // filters the one before left behind.
    struct browse_step {
        const char* code;
        const char* account;
        const char* shown;   // products expected on the page, blank-separated
        const char* hidden;  // products that must not be there
    };
    // Traced in order: list A1; A1 still kept; no list; customer C1 on all lists; C1 within B2;
    // nothing kept. Moving or removing a step changes what the later ones should show.
    const browse_step steps[] = {
        {"A1", "", "BOLT NUT", "SCREW"},
        // A blank filter keeps the list of the browse before.
        {"", "", "BOLT NUT", "SCREW"},
        {"~", "", "BOLT NUT SCREW NOW LATER", ""},
        {"", "C1", "BOLT SCREW", "NUT"},
        {"B2", "", "BOLT SCREW", "NUT"},
        {"~", "~", "NUT SCREW", ""},
    };
    // The filters live for the run: one run browses all steps in turn.
    const child_result r = in_process(
        [&] {
            for (const browse_step& s : steps) {
                char row[PLIST_ROW] = {};
                // Each browse is ended by F1, so 0 is expected; a chosen row would give -1.
                EXPECT_EQ(plist_price_browse("op", row, s.code, 2, s.account, "", "", "Prices", 0), 0);
            }
        },
        "F1\nF1\nF1\nF1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // Moves forward through the transcript, since all six browses carry the same title.
    size_t at = 0;
    for (const browse_step& s : steps) {
        at = r.transcript.find("BROWSE \"Prices\"", at);
        ASSERT_NE(at, std::string::npos) << r.transcript;
        const std::string page = r.transcript.substr(at, r.transcript.find("KEY", at) - at);
        // Steps past the heading just found; without it the next search would return the same page
        // again.
        ++at;
        std::string word;
        // The loop also handles the terminator, so the last word is checked before the break. An
        // empty list checks nothing.
        for (const char* p = s.shown;; ++p) {
            if (*p == ' ' || *p == '\0') {
                if (!word.empty()) {
                    EXPECT_TRUE(has(page, word)) << s.code << "/" << s.account << ": " << word << page;
                }
                word.clear();
                if (!*p) break;
            } else {
                word += *p;
            }
        }
        // The same splitting, with each word required to be absent.
        for (const char* p = s.hidden;; ++p) {
            if (*p == ' ' || *p == '\0') {
                if (!word.empty()) {
                    EXPECT_FALSE(has(page, word)) << s.code << "/" << s.account << ": " << word << page;
                }
                word.clear();
                if (!*p) break;
            } else {
                word += *p;
            }
        }
    }
}

TEST_F(PriceBrowses, CurrentOnlyHidesRowsOutsideTheirDates) {
    const child_result r = in_process(
        [] {
            // Fixes today as 15 June 2024 for the first browse, which is given no current date.
            setenv("VESTRA_TODAY", "20240615", 1);
            char row[PLIST_ROW] = {};
            // NOW runs to 30 June and OPEN has no end, so both are current; LATER starts on 1 July
            // and is hidden. The '~' drops any account filter.
            EXPECT_EQ(plist_price_browse("op", row, "D4", 2, "~", "Y", "", "Current", 0), 0);
            // Only the date changes; list D4 and the 'Y' flag carry over. On 15 July LATER is
            // current and NOW is past.
            EXPECT_EQ(plist_price_browse("op", row, "", 2, "", "", "15/07/24", "Later on", 0), 0);
            // Clearing the flag is enough to bring all dated rows back: the date of 15 July is
            // still kept but no longer consulted.
            EXPECT_EQ(plist_price_browse("op", row, "", 2, "", "~", "", "Every date", 0), 0);
        },
        "F1\nF1\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string t = r.transcript;
    const size_t current = t.find("BROWSE \"Current\"");
    const size_t later = t.find("BROWSE \"Later on\"");
    const size_t every = t.find("BROWSE \"Every date\"");
    ASSERT_TRUE(current != std::string::npos && later != std::string::npos && every != std::string::npos) << t;
    // Each page runs up to the next browse's heading, so a row of one browse cannot satisfy a
    // check on another.
    const std::string now_page = t.substr(current, later - current);
    EXPECT_TRUE(has(now_page, "NOW") && has(now_page, "OPEN") && has(now_page, "UNDATED")) << now_page;
    EXPECT_FALSE(has(now_page, "LATER")) << now_page;
    const std::string later_page = t.substr(later, every - later);
    EXPECT_TRUE(has(later_page, "LATER") && has(later_page, "OPEN") && has(later_page, "UNDATED")) << later_page;
    EXPECT_FALSE(has(later_page, "NOW ")) << later_page;
    const std::string every_page = t.substr(every);
    EXPECT_TRUE(has(every_page, "NOW") && has(every_page, "LATER")) << every_page;
}

TEST_F(PriceBrowses, CustomerProductCodeColumn) {
    const child_result r = in_process(
        [] {
            char row[PLIST_ROW] = {};
            // Account and flag are cleared explicitly, so the result does not depend on filters
            // left by another test. The browse starts at B2, skips the header and has BOLT as its
            // first row, which F9 takes.
            EXPECT_EQ(plist_price_browse("op", row, "B2", 3, "~", "~", "", "Trade prices", 0), -1);
            // In the sales layout the product starts at byte 3, after the list code.
            EXPECT_EQ(std::string(rtrim(field_text(row + 3, 20))), "BOLT");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string page = last_page(r.transcript);
    size_t bolt = page.find("BOLT");
    size_t screw = page.find("SCREW");
    ASSERT_TRUE(bolt != std::string::npos && screw != std::string::npos) << page;
    // Narrowed to single lines, because the page as a whole holds both products and could not show
    // which one has the code.
    const std::string bolt_line = page.substr(bolt, page.find('\n', bolt) - bolt);
    const std::string screw_line = page.substr(screw, page.find('\n', screw) - screw);
    EXPECT_TRUE(has(bolt_line, "CUST-BOLT-7")) << bolt_line;
    // Three decimals were asked for, so 1.25 appears as 1.250 and the doubled new price as 2.500.
    EXPECT_TRUE(has(bolt_line, "1.250")) << bolt_line;
    EXPECT_TRUE(has(bolt_line, "2.500")) << bolt_line;
    // SCREW is sold to the same customer, so a code here would mean that a neighbouring row was
    // taken for its own.
    EXPECT_FALSE(has(screw_line, "CUST")) << screw_line;
}

TEST_F(PriceBrowses, PurchasePricesInTheirOwnLayout) {
    // A customer row under the supplier's code is no product code of the
    // supplier's.
    put_row("op/opcustin.m", custin("WIDGET", "SUP1", "NOT-HIS"));
    // The table flag of 1 selects polist.m and the supplier-first layout; the list filter is
    // cleared so that SUP1 alone decides the rows.
    const child_result r = in_process(
        [] {
            char row[PLIST_ROW] = {};
            EXPECT_EQ(plist_price_browse("po", row, "~", 2, "SUP1", "~", "", "Supplier prices", 1), -1);
            // The product is read at byte 11, behind 8 bytes of supplier and 3 of list code.
            EXPECT_EQ(std::string(rtrim(field_text(row + 11, 20))), "WIDGET");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::string page = r.transcript.substr(r.transcript.find("BROWSE \"Supplier prices\""));
    // SUP1 has to appear in the account column, which for this layout is taken from the start of
    // the row.
    EXPECT_TRUE(has(page, "WIDGET") && has(page, "SUP1")) << page;
    // The row added above matches product and account exactly, so its absence shows that the
    // column stays blank for purchase prices.
    EXPECT_FALSE(has(page, "NOT-HIS")) << page;
}

}  // namespace
