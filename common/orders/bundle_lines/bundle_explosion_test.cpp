/*
 * Explodes small bundles written into a temporary company's tables and checks the resulting list,
 * the result code and the pop-ups. Every test starts from cleared tables, puts its stock records
 * and structure rows, and runs bundle_explode_level inside in_process with a script of keys for
 * the screens. The explode helper brings the outcome back as text through a file, so a whole list
 * is compared with one string; the browse test makes its own call, as it needs the live list to
 * hand to the review.
 */
#include "common/orders/bundle_lines/bundle_explosion.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include <string>

#include "common/orders/bundle_lines/bundle_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"

namespace {

using namespace common_test;
using namespace bundle_test;

TempCompanyEnvironment* const company = temp_company();

class BundleExplosion : public ::testing::Test {
protected:
    void SetUp() override {
        clear_all();
        set_key("STQTYDEC", "0");
    }
};

// The explosion in a child with its transcript; out receives the result,
// the node count and each node "code required multiplier mark".
struct explosion {
    int result = 0;
    std::string nodes;
    child_result run;
};

explosion explode(const char* bundle, double qty, const std::string& script = "", long date = 0) {
    explosion e;
    const std::string out = (company->root() / "explosion-out").string();
    // The file name is the same for every call, so the one from an earlier explosion goes first
    // and cannot be read as this one's outcome.
    std::remove(out.c_str());
    e.run = in_process(
        [&] {
            // A date of 0 leaves the kept explosion date alone; any other day number is turned
            // into the date text that bundle_explosion_date takes.
            if (date) bundle_explosion_date(datconv(date).c_str());
            bundle_node* head = nullptr;
            const int result = bundle_explode_level(key_of(bundle), head, qty);
            FILE* f = std::fopen(out.c_str(), "w");
            // The result stands alone on the first line and the nodes follow on the second, which
            // is how the text is split again below.
            std::fprintf(f, "%d\n", result);
            for (const bundle_node* n = head; n; n = n->next)
                std::fprintf(f, "%s %.0f %.0f %s|", std::string(rtrim(n->code)).c_str(), n->required, n->multiplier,
                             n->alternative_mark);
            std::fclose(f);
            if (result < 0) {
                EXPECT_EQ(head, nullptr);
            }
            bundle_list_free(head);
        },
        script);
    const std::string text = slurp(out);
    e.result = std::atoi(text.c_str());
    // Without a newline, find gives npos and adding 1 wraps to 0, so substr takes the entire text
    // and does not throw.
    e.nodes = text.substr(text.find('\n') + 1);
    return e;
}

// For 3 of TOP, SUB is needed 3 x 5 = 15 times, so A has multiplier 15 and 15 x 2 = 30 required,
// while B has 3 x 1 = 3. SUB gets no node of its own; its component stands in its place, before B.
TEST_F(BundleExplosion, QuantitiesMultiplyDownTheLevels) {
    put_stock("TOP", 0, 0, 'B');
    put_stock("SUB", 0, 0, 'B');
    put_stock("A", 100);
    put_stock("B", 100);
    put_component("TOP", 1, '0', "SUB", 5);
    put_component("TOP", 2, '0', "B", 1);
    put_component("SUB", 1, '0', "A", 2);
    const explosion e = explode("TOP", 3);
    EXPECT_EQ(e.result, 0);
    EXPECT_EQ(e.nodes, "W1A 30 15 |W1B 3 3 |");
}

// C comes before the loop A, B, A is met, so the list already has a component to free when the
// refusal comes. The pop-up names W1A, the component that closes the loop, and ENTER answers it.
TEST_F(BundleExplosion, ABundleThatContainsItselfIsRefusedAndTheListFreed) {
    put_stock("A", 0, 0, 'B');
    put_stock("B", 0, 0, 'B');
    put_stock("C", 10);
    put_component("A", 1, '0', "C", 1);
    put_component("A", 2, '0', "B", 1);
    put_component("B", 1, '0', "A", 1);
    const explosion e = explode("A", 1, "ENTER\n");
    EXPECT_EQ(e.result, BUNDLE_RECURSIVE);
    EXPECT_EQ(e.nodes, "");
    EXPECT_NE(e.run.transcript.find("POPUP recursive_inclusion (\"W1A\")"), std::string::npos) << e.run.transcript;
}

// A position may hold dated versions: the first whose expiry day is not
// before the explosion day is in force.
TEST_F(BundleExplosion, AnExpiredVersionGivesWayToTheNextOfItsPosition) {
    put_stock("K", 0, 0, 'B');
    put_stock("OLD", 10);
    put_stock("NEW", 10);
    const long day = today();
    char expired[24], later[24];
    // put_component copies exactly six characters of the expiry, hence the zero-padded width of
    // six.
    std::snprintf(expired, sizeof expired, "%06ld", day - 1);
    std::snprintf(later, sizeof later, "%06ld", day + 30);
    put_component("K", 1, '0', "OLD", 1, 'P', expired);
    put_component("K", 1, '0', "NEW", 2, 'P', later);
    // On day the first row expired the day before, so NEW is taken with its quantity of 2. On day
    // - 1 the expiry equals the explosion date and still counts, so OLD is in force.
    EXPECT_EQ(explode("K", 1, "", day).nodes, "W1NEW 2 1 |");
    EXPECT_EQ(explode("K", 1, "", day - 1).nodes, "W1OLD 1 1 |");
}

// The rows with digits 1 and 2 share position 1 with A, so they add no nodes and show only as the
// mark on A. B is alone in its position and its mark stays empty.
TEST_F(BundleExplosion, AMainComponentWithAlternativesGivesOneMarkedNode) {
    put_stock("K", 0, 0, 'B');
    for (const char* p : {"A", "X", "Y", "B"}) put_stock(p, 10);
    put_component("K", 1, '0', "A", 1);
    put_component("K", 1, '1', "X", 1);
    put_component("K", 1, '2', "Y", 1);
    put_component("K", 2, '0', "B", 1);
    EXPECT_EQ(explode("K", 2).nodes, "W1A 2 2 A|W1B 2 2 |");
}

TEST_F(BundleExplosion, FailuresAndEmptyStructures) {
    put_stock("K", 0, 0, 'B');
    put_stock("E", 0, 0, 'B');
    put_component("K", 1, '0', "GONE", 1);
    put_component("K", 2, '0', "SRV", 1, 'S');
    // Position 1 names a product without a stock record, and its result is the one returned
    // although a service row follows it.
    const explosion missing = explode("K", 1, "ENTER\n");
    EXPECT_EQ(missing.result, BUNDLE_ITEM_NOT_ON_FILE);
    EXPECT_NE(missing.run.transcript.find("POPUP item_not_on_file"), std::string::npos);
    // A bundle without structure rows is no failure: the result is 0 and the list stays empty.
    const explosion empty = explode("E", 1);
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(empty.nodes, "");
}

// The review browse: no cost column and no F8 off credit notes; on both
// its rows keep within 80 columns with the free stock, the quantity
// required and (on a credit note) the cost whole.
TEST_F(BundleExplosion, TheReviewBrowseShowsCostsOnCreditNotesOnly) {
    put_stock("K", 0, 0, 'B');
    put_stock("A", 10, 0, ' ', 5);
    put_component("K", 1, '0', "A", 2);
    for (const char* order : {"100", "CN100"}) {
        // Both orders get the same keys. On the credit note F8 opens the cost form, the first F9
        // leaves it and the second accepts the list; on order 100 no form opens and the first F9
        // accepts.
        const child_result run = in_process(
            [&] {
                bundle_node* head = nullptr;
                ASSERT_EQ(bundle_explode_level(key_of("K"), head, 1), 0);
                EXPECT_TRUE(bundle_components_browse(head, order));
                bundle_list_free(head);
            },
            "F8\nF9\nF9\n");
        const bool credit = order[0] == 'C';
        const size_t browse = run.transcript.find("BROWSE");
        ASSERT_NE(browse, std::string::npos) << run.transcript;
        // Cuts out the first two lines of the browse, so that the word cost further down the
        // transcript cannot pass for a column heading.
        const std::string page = run.transcript.substr(browse, run.transcript.find('\n', run.transcript.find('\n', browse) + 1) - browse);
        EXPECT_EQ(page.find(" cost") != std::string::npos || page.find(" Cost") != std::string::npos, credit) << page;
        EXPECT_EQ(run.transcript.find("FORM credit_notes") != std::string::npos, credit) << run.transcript;
        const std::string rows = run.transcript.substr(browse, run.transcript.find("KEYS", browse) - browse);
        std::istringstream lines(rows);
        // A row on the screen within 80 columns, the transcript's indent aside.
        for (std::string row; std::getline(lines, row);) EXPECT_LE(row.size(), 2u + 80) << row;
        // Free stock is 10, 2 are required for one bundle and the cost is 5.00. Off a credit note
        // the line must end right after the 2, which shows that no cost figure trails it.
        EXPECT_TRUE(std::regex_search(rows, std::regex(credit ? "W1A .* 10 +2 +5\\.00\n" : "W1A .* 10 +2\n")))
            << rows;
    }
}

}  // namespace
