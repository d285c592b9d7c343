// The card maintenance program as a clerk runs it (vestras
// st_take_card_maint under a script), on both back ends: new card
// numbers and their cycle, leaving a new card, the refusal of a card in
// the print run, and the three ways of choosing a card's products.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/testing/read_back.h"
#include "stock/document_locks/document_locks_test_support.h"
#include "stock/stock_take/take_backend_test.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::string key_value(const char* name) {
    const sysdir_rec row = read_back::row_of<sysdir_rec>("sysdir.m", name);
    return std::string(rtrim(field_text(row.value)));
}

std::vector<std::string> products_of(const std::vector<sttaked_row>& lines) {
    std::vector<std::string> out;
    for (const sttaked_row& l : lines) out.push_back(line_product(l));
    return out;
}

using strings = std::vector<std::string>;

class CardMaint : public TakeBackendTest {};

TEST_P(CardMaint, NextNumberSkipsCardsInUseAndWrapsAfter99999) {
    take_company& co = company();
    co.set_key("STLASTCARD", "99999");
    co.card("C00001", 'N');
    // F6: the next number; the ranges write its header.
    stkcr_run r = co.maint("F6\n=01\nF8\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(key_value("STLASTCARD"), "00002");
    const auto made = co.header("C00002");
    ASSERT_TRUE(made.has_value()) << r.transcript;
    EXPECT_EQ(made->card_type[0], 'N');
    EXPECT_EQ(std::string(rtrim(field_text(made->warehouse))), "01");
    // Left with F1 before a method: the new card is removed again.
    r = co.maint("F6\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(key_value("STLASTCARD"), "00003");
    EXPECT_FALSE(co.header("C00003").has_value());
    EXPECT_TRUE(co.header("C00002").has_value());
}

// A card whose lock row a running print run holds is refused; the row of
// a print run that was killed holds nothing, and the card is opened.
TEST_P(CardMaint, ACardInThePrintRunIsRefused) {
    const struct {
        const char* what;
        bool killed;
        const char* script;
    } cases[] = {{"print run running", false, "=00001\nF9\nENTER\nF1\n"},
                 {"print run killed", true, "=00001\nF9\nF1\nF1\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        take_company co;
        co.card("C00001", 'N');
        st_doc_lock_holder print_run("sm", "C00001");
        ASSERT_TRUE(print_run.held()) << "the print run could not take C00001";
        if (c.killed) print_run.kill_now();
        const stkcr_run r = co.maint(c.script);
        EXPECT_RAN(r);
        EXPECT_EQ(has(r.transcript, "POPUP record_locked (\"C00001\")"), !c.killed) << r.transcript;
        // Maintenance only looks: the row stays, held or not.
        EXPECT_EQ(co.locks(), strings{"C00001    "});
    }
}

TEST_P(CardMaint, HandSelectionTakesAtMost230AndF1KeepsTheLines) {
    take_company& co = company();
    for (const char* p : {"P001", "P002", "P003"}) co.product(p, "B1", 1);
    co.card("C00001", 'N', [](sttakeh_row& h) {
        h.last_print_date = 80000;
        h.freeze_date = 80000;
    });
    co.selection("C00001", 1, "P003");
    co.selection("C00001", 2, "P001");
    stkcr_run r = co.maint("=00001\nF9\nF3\nF9\n=231\nF9\nENTER\n=230\nF9\nF1\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP invalid_hand_select (\"230\")")) << r.transcript;
    auto h = co.header("C00001");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->card_type[0], 'S');
    EXPECT_EQ(+h->last_print_date, 0);
    EXPECT_EQ(+h->freeze_date, 0);
    EXPECT_EQ(products_of(co.lines("C00001")), (strings{"P003", "P001"}));

    // Two marked: the lines in marking order.
    r = co.maint("=00001\nF9\nF3\nF9\n=2\nF9\nDOWN\nDOWN\nSPACE\nUP\nUP\nSPACE\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP items_selected (\"2\")")) << r.transcript;
    EXPECT_EQ(products_of(co.lines("C00001")), (strings{"P003", "P001"}));
    h = co.header("C00001");
    EXPECT_EQ(+h->num_items, 2);
    for (const sttaked_row& l : co.lines("C00001")) EXPECT_EQ(l.line_status[0], 'A');
}

TEST_P(CardMaint, RandomSamplesTakeAllOrExactlyTheNumberAskedFor) {
    take_company& co = company();
    for (int i = 1; i <= 10; ++i) {
        char p[8];
        std::snprintf(p, sizeof p, "P%03d", i);
        co.product(p, "B1", 1);
    }
    co.add_stock("02", "P000");
    co.card("C00001", 'N', [](sttakeh_row& h) { h.last_print_date = 80000; });
    // From P008 with a blank last product: to the end of warehouse 01.
    stkcr_run r = co.maint("=00001\nF9\nF4\n=P008\nF9\n=5\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP items_warning (\"3\", \"5\")")) << r.transcript;
    EXPECT_EQ(products_of(co.lines("C00001")), (strings{"P008", "P009", "P010"}));
    auto h = co.header("C00001");
    EXPECT_EQ(h->card_type[0], 'R');
    EXPECT_EQ(+h->num_items, 3);
    EXPECT_EQ(+h->last_print_date, 0);
    // Four of ten, with the range cleared again: four distinct products.
    r = co.maint("=00001\nF9\nF4\n=\nF9\n=4\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP items_required (\"4\", \"10\")")) << r.transcript;
    const strings drawn = products_of(co.lines("C00001"));
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 4u);
    for (const std::string& p : drawn) EXPECT_NE(p, "P000");
    // Nine of ten: rows are drawn away, the nine left kept in key order.
    r = co.maint("=00001\nF9\nF4\nF9\n=9\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    const strings kept = products_of(co.lines("C00001"));
    ASSERT_EQ(kept.size(), 9u);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
}

TEST_P(CardMaint, ARangeBoundWithAQuoteSelectsExactlyItsProducts) {
    take_company& co = company();
    for (const char* p : {"O'BRIEN", "O'BRIEN2", "OBRIEN"}) co.product(p, "B1", 1);
    co.card("C00001", 'N');
    const stkcr_run r = co.maint("=00001\nF9\nF4\n=O'BRIEN\nTAB\n=O'BRIEN\nF9\n=5\nF9\nENTER\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(products_of(co.lines("C00001")), (strings{"O'BRIEN"}));
}

TEST_P(CardMaint, ReselectingAPrintedCardMakesItNotGeneratedYet) {
    take_company& co = company();
    co.product("P001", "B1", 1);
    co.card("C00001", 'n', [](sttakeh_row& h) {
        h.last_print_date = 80000;
        h.last_print_time = 600;
    });
    co.selection("C00001", 1, "P001", 'N');
    const stkcr_run r = co.maint("=00001\nF9\nF8\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "gen_msg = \"Generated (printed)\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "gen_msg = \"Not generated yet\"")) << r.transcript;
    const auto h = co.header("C00001");
    EXPECT_EQ(h->card_type[0], 'N');
    EXPECT_EQ(+h->last_print_date, 0);
    EXPECT_TRUE(co.lines("C00001").empty());
}

TEST_P(CardMaint, CardsAreWalkedBrowsedAndDeleted) {
    take_company& co = company();
    co.product("P001", "B1", 1);
    co.card("C00001", 'N', [](sttakeh_row& h) { st_take_blank_set(h.description_1, "First"); });
    co.card("C00002", 'S', [](sttakeh_row& h) { h.num_items = 1; });
    co.selection("C00002", 1, "P001");
    // F9 on a blank number (the last one emptied): the cards in turn,
    // then the end; F2 browses
    // them; F5 twice on card 2 deletes it with its lines.
    const stkcr_run r =
        co.maint("F9\nF1\n=\nF9\nF1\n=\nF9\nENTER\nF2\nDOWN\nF9\nF2\nF1\nF5\nF5\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "description[1] = \"First\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP end_of_file")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Stock-take cards\"")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE \"Products of the card\"")) << r.transcript;
    EXPECT_FALSE(co.header("C00002").has_value());
    EXPECT_TRUE(co.lines("C00002").empty());
    EXPECT_TRUE(co.header("C00001").has_value());
}

INSTANTIATE_TEST_SUITE_P(Backends, CardMaint, ::testing::Values("sqlite", "pg"), take_backend_name);

// Every number in use: nothing written, the key kept (99999 cards, on
// the runtime's own store only).
TEST(CardMaintNumbers, EveryNumberInUseIsRefused) {
    take_company co;
    co.set_key("STLASTCARD", "00005");
    {
        const dbi_handle h(dbi_open("st/sttakeh.m", 2, 0, 1));
        ASSERT_TRUE(h.ok());
        dbi_beginx();
        for (long n = 1; n <= 99999; ++n) {
            sttakeh_row row{};
            sttakeh_x x{};
            st_take_card_key(row.card_number, n);
            st_take_header_init(row, x);
            ASSERT_GE(dbi_write(h.get(), &row, sizeof row, 0), 0);
        }
        ASSERT_EQ(dbi_commitx(), 0);
    }
    const stkcr_run r = co.maint("F6\nENTER\nF1\n");
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP numbers_exhausted (\"STLASTCARD\")")) << r.transcript;
    EXPECT_EQ(key_value("STLASTCARD"), "00005");
    EXPECT_EQ(read_back::rows_of<sttakeh_row>("st/sttakeh.m").size(), 99999u);
}

}  // namespace
