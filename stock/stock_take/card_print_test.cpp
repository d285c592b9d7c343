// The print run of stock-take cards as a clerk runs it (vestras
// st_take_card_print, or F10 in the maintenance program, under a script):
// generation, freeze from the stock records or the queue layers with
// consolidation, the order and renumbering, the stamps, what prints, the
// refreeze and its fatal end, and a run killed half way.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "stock/stock_take/take_backend_test.h"

namespace {

#define EXPECT_RAN(r) EXPECT_EQ((r).status, 0) << (r).transcript << (r).err

using strings = std::vector<std::string>;

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// "key product bin quantity" of each line.
strings described(const std::vector<sttaked_row>& lines) {
    strings out;
    for (const sttaked_row& l : lines) {
        char q[32];
        std::snprintf(q, sizeof q, "%g", l.frozen_qty);
        out.push_back(std::string(rtrim(line_key(l))) + " " + line_product(l) + " " + line_bin(l) + " " + q);
    }
    return out;
}

// Lines of the spool that hold the text.
int lines_with(const std::string& spool, const std::string& text) {
    int n = 0;
    size_t at = 0;
    while (at < spool.size()) {
        const size_t end = spool.find('\n', at);
        const std::string line = spool.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (has(line, text)) ++n;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

// The lines of the spool that start with text.
int lines_starting(const std::string& spool, const std::string& text) {
    int n = 0;
    for (size_t at = 0; at < spool.size();) {
        if (spool.compare(at, text.size(), text) == 0) ++n;
        const size_t end = spool.find('\n', at);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return n;
}

// The print screen: first card, last card, order, first print, print.
std::string print_script(const char* first, const char* last, const char* order, const char* first_print) {
    return std::string("=") + first + "\nTAB\n=" + last + "\nTAB\n=" + order + "\nTAB\n=" + first_print + "\nF9\n";
}

long today_of_runs() { return datchk("15/01/24"); }
#define TODAY today_of_runs()

class CardPrint : public TakeBackendTest {};

TEST_P(CardPrint, BinOrderFromTheCardScreenRenumbersAndStampsTheCard) {
    take_company& co = company();
    co.product("A1", "B2", 5);
    co.product("A2", "B1", 0);
    co.product("A3", "B3", 7);
    co.card("C00001", 'N');
    const stkcr_run r = co.maint("=00001\nF9\nF10\nF7\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_EQ(described(co.lines("C00001")),
              (strings{"C00001S000001 A2 B1 0", "C00001S000002 A1 B2 5", "C00001S000003 A3 B3 7"}));
    for (const sttaked_row& l : co.lines("C00001")) {
        EXPECT_EQ(l.line_status[0], 'N');
        EXPECT_EQ(+l.material, 2);
        EXPECT_EQ(+l.labour, 0.5);
    }
    const auto h = co.header("C00001");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->card_type[0], 'n');
    EXPECT_EQ(+h->last_print_date, TODAY);
    EXPECT_EQ(+h->freeze_date, TODAY);
    EXPECT_EQ(+h->last_print_time, 600);
    EXPECT_EQ(+h->freeze_time, 600);
    EXPECT_EQ(+h->num_items, 3);
    EXPECT_TRUE(co.locks().empty());
    const std::string spool = newest_spool(co);
    EXPECT_EQ(lines_with(spool, "EACH"), 3) << spool;
    const size_t a2 = spool.find("A2"), a1 = spool.find("A1 "), a3 = spool.find("A3");
    EXPECT_TRUE(a2 < a1 && a1 < a3) << spool;
    // Back on the card screen: generated.
    EXPECT_TRUE(has(r.transcript, "gen_msg = \"Generated (printed)\"")) << r.transcript;
}

TEST_P(CardPrint, ProductOrderABlankLastCardAndAReprintOfACardNeverPrinted) {
    take_company& co = company();
    co.product("A1", "B2", 5);
    co.product("A2", "B1", 0);
    for (const char* c : {"C00001", "C00002", "C00003"}) co.card(c, 'N');
    stkcr_run r = co.print(print_script("00002", "", "p", "y"));
    EXPECT_RAN(r);
    EXPECT_EQ(co.header("C00001")->last_print_date, 0);
    for (const char* c : {"C00002", "C00003"}) {
        EXPECT_EQ(co.header(c)->card_type[0], 'N') << c;
        EXPECT_EQ(+co.header(c)->last_print_date, TODAY) << c;
        EXPECT_EQ(described(co.lines(c)), (strings{std::string(c) + "S000001 A1 B2 5",
                                                    std::string(c) + "S000002 A2 B1 0"}));
    }
    // A reprint of card 1, never printed: nothing happens to it.
    r = co.print(print_script("00001", "00001", "b", "n") + "F4\n");
    EXPECT_RAN(r);
    EXPECT_EQ(co.header("C00001")->last_print_date, 0);
    EXPECT_EQ(co.header("C00001")->card_type[0], 'N');
    EXPECT_TRUE(co.lines("C00001").empty());
    EXPECT_TRUE(co.locks().empty());
    // Bad answers are refused on the screen, one run each.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"=00003\nTAB\n=00002\nF9\n", "bad_card_range"},
        {"TAB\nTAB\n=x\nF9\n", "bad_sort_seq"},
        {"TAB\nTAB\nTAB\n=q\nF9\n", "bad_first_print"},
        {"TAB\nTAB\nTAB\nTAB\n=z\nF9\n", "bad_print_ind"}};
    for (const auto& [script, message] : refused) {
        r = co.print(script + "ENTER\nF1\n");
        EXPECT_RAN(r);
        EXPECT_TRUE(has(r.transcript, "POPUP " + message)) << message << r.transcript;
    }
    EXPECT_EQ(co.header("C00001")->last_print_date, 0);
}

// A card of type S on a company with the queue whose selection lines are
// the products given, frozen at the first print.
void queue_card(take_company& co, const strings& products, const std::function<void(sttakeh_row&)>& edit) {
    co.card("C00001", 'S', edit);
    long n = 0;
    for (const std::string& p : products) co.selection("C00001", ++n, p.c_str());
}

TEST_P(CardPrint, QueueModeFreezesLayersAndConsolidatesByProductOrBin) {
    take_company& co = company(true);
    co.product("P1", "SB", 8, true);
    co.add_layer("P1", {.sequence = "000001", .quantity = 2, .unit_cost = 3, .bin = "X1", .labour = 1});
    co.add_layer("P1", {.sequence = "000002", .quantity = 6, .unit_cost = 5, .bin = "X2", .labour = 2});
    queue_card(co, {"P1"}, [](sttakeh_row& h) { h.cons_prod[0] = 'Y'; });
    stkcr_run r = co.print(print_script("00001", "", "p", "y"));
    EXPECT_RAN(r);
    std::vector<sttaked_row> lines = co.lines("C00001");
    EXPECT_EQ(described(lines),
              (strings{"C00001B000001 P1 SB 8", "C00001C000001000002 P1  0", "C00001S000001 P1  0"}));
    ASSERT_FALSE(lines.empty());
    // Weighted by quantity: labour (2x1 + 6x2) / 8, material (2x2 + 6x3) / 8.
    EXPECT_DOUBLE_EQ(lines[0].labour, 1.75);
    EXPECT_DOUBLE_EQ(lines[0].material, 2.75);
    EXPECT_EQ(std::string(rtrim(field_text(lines[0].batch))), "Combined");
    // Only the frozen line prints (its item line starts with the product).
    EXPECT_EQ(lines_starting(newest_spool(co), "P1 "), 1) << newest_spool(co);

    // By bin: one line per bin, a reprint makes them afresh.
    co.add_layer("P1", {.sequence = "000003", .quantity = 1, .unit_cost = 3, .bin = "X1"});
    co.edit_card("C00001", [](sttakeh_row& h) {
        h.cons_prod[0] = 'N';
        h.cons_bin[0] = 'Y';
    });
    r = co.print(print_script("00001", "", "b", "n") + "F4\n");
    EXPECT_RAN(r);
    EXPECT_EQ(described(co.lines("C00001")), (strings{"C00001B000001 P1 X1 3", "C00001B000002 P1 X2 6",
                                                      "C00001C000001000003 P1  0", "C00001S000001 P1  0"}));
}

TEST_P(CardPrint, SerialUntrackedExcludedAndOutOfRangeLayers) {
    take_company& co = company(true);
    co.product("SER", "SB", 2, true, [](stock_row& s) { s.serial_numbered[0] = 'S'; });
    co.add_layer("SER", {.sequence = "000001", .quantity = 1, .serial = "SN-1"});
    co.add_layer("SER", {.sequence = "000002", .quantity = 1, .serial = "SN-2"});
    co.product("UNT", "UB", 9, false);
    co.add_layer("UNT", {.sequence = "000001", .quantity = 9});
    co.product("NOQ", "NB", 4, false);  // not traceable, no layers
    co.product("EXC", "EB", 5, true);
    co.add_layer("EXC", {.sequence = "000001", .quantity = 0, .source = "A", .received = "01/01/24"});
    co.add_layer("EXC", {.sequence = "000002", .quantity = 0, .source = "A", .received = "10/01/24"});
    co.add_layer("EXC", {.sequence = "000003", .quantity = 5, .source = "Z"});
    co.add_layer("EXC", {.sequence = "000004", .quantity = -1, .source = "A"});
    queue_card(co, {"SER", "UNT", "NOQ", "EXC"}, [](sttakeh_row& h) {
        h.excl_date = static_cast<int32_t>(datchk("05/01/24"));
        st_take_blank_set(h.src_to, "M");
    });
    const stkcr_run r = co.print(print_script("00001", "", "p", "y"));
    EXPECT_RAN(r);
    strings frozen;
    for (const std::string& d : described(co.lines("C00001")))
        if (d[6] == 'B') frozen.push_back(d);
    // In product order: EXC (the empty layer after the exclude date), SER
    // (one line a serial), UNT (the stock quantity); NOQ gets none.
    EXPECT_EQ(frozen, (strings{"C00001B000001000002 EXC  0", "C00001B000002000001 SER  1",
                               "C00001B000003000002 SER  1", "C00001B000004~~~~~~ UNT UB 9"}));
    const std::string spool = newest_spool(co);
    EXPECT_TRUE(has(spool, "SN-1                [ ]")) << spool;
    EXPECT_TRUE(has(spool, "Not tracked")) << spool;
    EXPECT_EQ(lines_with(spool, "NOQ"), 0);
}

// The card as the counters read it: every line within 80 columns, each
// layer on two (the item with its batch, book quantity and the box or
// tick box, then its description, source and lot), the company at the
// head of its page, and no ranges the card does not use.
TEST_P(CardPrint, TheCardFitsItsPageUnderTheCompany) {
    take_company& co = company(true);
    co.set_key("COMPADDR1", "Vestra Counting Ltd");
    co.product("SERIALPRODUCT0000001", "SB", 1, true, [](stock_row& s) {
        s.serial_numbered[0] = 'S';
        field_set(s.description, "A long description!");
    });
    co.add_layer("SERIALPRODUCT0000001",
                 {.sequence = "000001", .quantity = 1, .lot = "LOT0000001", .source = "SUPPLIER01",
                  .serial = "SERIAL-NUMBER-000001"});
    co.product("BOXED", "BB", 12.5, true);
    co.add_layer("BOXED", {.sequence = "000001", .quantity = 12.5, .source = "S001"});
    queue_card(co, {"SERIALPRODUCT0000001", "BOXED"}, nullptr);
    const stkcr_run r = co.print(print_script("00001", "", "p", "y"));
    EXPECT_RAN(r);
    const std::string spool = newest_spool(co);
    std::istringstream in(spool);
    for (std::string l; std::getline(in, l);) EXPECT_LE(l.size(), 80u) << l << "\n" << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("^Stock-take card C00001 +Vestra Counting Ltd +page 1\n"))) << spool;
    EXPECT_TRUE(has(spool, "SERIAL-NUMBER-000001[ ]")) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\nBOXED +B000001 +12\\.50 \\[_+\\.__\\]\n"))) << spool;
    EXPECT_TRUE(std::regex_search(spool, std::regex("\n  A long description! +SUPPLIER01 LOT0000001 Y "))) << spool;
    for (const char* unused : {"Products", "Group A", "ABC"}) EXPECT_FALSE(has(spool, unused)) << unused << "\n" << spool;
}

TEST_P(CardPrint, TheCountBoxHasTheProductsDecimals) {
    take_company& co = company();
    co.product("D2", "B1", 1);
    co.product("D0", "B2", 1, false, [](stock_row& s) { field_set(s.number_of_dp, "0"); });
    co.card("C00001", 'N');
    const stkcr_run r = co.print(print_script("00001", "", "p", "y"));
    EXPECT_RAN(r);
    const std::string spool = newest_spool(co);
    EXPECT_EQ(lines_with(spool, "[" + std::string(17, '_') + "." + std::string(2, '_') + "]"), 1) << spool;
    EXPECT_EQ(lines_with(spool, "[" + std::string(20, '_') + "]"), 1) << spool;
}

TEST_P(CardPrint, ARefreezeTakesTheLayersUpToTheMarkerAndFailsWithoutOne) {
    take_company& co = company(true);
    co.product("P1", "SB", 8, true);
    co.add_layer("P1", {.sequence = "000001", .quantity = 2, .unit_cost = 3});
    co.add_layer("P1", {.sequence = "000002", .quantity = 6, .unit_cost = 5});
    queue_card(co, {"P1"}, [](sttakeh_row& h) { h.cons_prod[0] = 'Y'; });
    EXPECT_RAN(co.print(print_script("00001", "", "p", "y")));
    // A layer received after the freeze is left out of the refreeze.
    co.add_layer("P1", {.sequence = "000003", .quantity = 4, .unit_cost = 5});
    stkcr_run r = co.print(print_script("00001", "", "p", "n") + "F8\n");
    EXPECT_RAN(r);
    std::vector<sttaked_row> lines = co.lines("C00001");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].frozen_qty, 8);
    EXPECT_DOUBLE_EQ(lines[0].material, 4.5);
    EXPECT_EQ(+co.header("C00001")->freeze_date, TODAY);

    // Without its marker line the refreeze ends the run: nothing changes.
    {
        const dbi_handle h(dbi_open("st/sttaked.m", 2, 0, 1));
        char key[32] = "C00001C";
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0 ||
                      dbi_read(h.get(), DBI_NEXT, key, 1, 1, nullptr, 0) >= 0,
                  true);
        ASSERT_GE(dbi_erase(h.get(), 0), 0);
    }
    const std::vector<sttaked_row> before = co.lines("C00001");
    r = co.print(print_script("00001", "", "p", "n") + "F8\n");
    EXPECT_NE(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.err + r.transcript, "cannot be refrozen")) << r.err << r.transcript;
    EXPECT_EQ(described(co.lines("C00001")), described(before));
    EXPECT_TRUE(co.locks().empty());
}

// A card whose write fails is aborted whole and told; the run goes on with
// the next card.
TEST_P(CardPrint, ACardWhoseWriteFailsIsLeftAsItWas) {
    take_company& co = company();
    co.product("A1", "B2", 5);
    co.card("C00001", 'N');
    co.selection("C00001", 1, "OLD1");
    co.selection("C00001", 2, "OLD2");
    co.card("C00002", 'N');
    stkcr_run r;
    // Another process holds the second old line of card 1, which the
    // first print must erase.
    co.with_row_locked("st/sttaked.m", "C00001S000002", [&] {
        r = co.print(print_script("00001", "", "p", "y") + "ENTER\n");
    });
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.transcript, "POPUP card_failed (\"C00001\", \"-8\")")) << r.transcript;
    EXPECT_EQ(co.header("C00001")->last_print_date, 0);
    EXPECT_EQ(co.header("C00001")->card_type[0], 'N');
    strings old;
    for (const sttaked_row& l : co.lines("C00001")) old.push_back(line_product(l));
    EXPECT_EQ(old, (strings{"OLD1", "OLD2"}));
    EXPECT_EQ(+co.header("C00002")->last_print_date, TODAY);
    EXPECT_EQ(co.lines("C00002").size(), 1u);
    EXPECT_TRUE(co.locks().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, CardPrint, ::testing::Values("sqlite", "pg"), take_backend_name);

// A run over three cards killed at the commit of the second: the first
// is whole, the others as they were; the second's lock row is left but
// holds nothing, so that the next run takes it over and completes the rest.
TEST(CardPrintKilled, AKilledRunLeavesEachCardWholeOrAsItWas) {
    take_company co;
    co.product("A1", "B2", 5);
    co.product("A2", "B1", 0);
    for (const char* c : {"C00001", "C00002", "C00003"}) co.card(c, 'N');
    // Points: card 1 takes its lock row (1), commits (2), lets it go (3);
    // card 2 takes its row (4) and is killed at its commit (5).
    stkcr_run r = co.run_with("st_take_card_print", print_script("00001", "", "b", "y"), {"VESTRA_CRASH_AT=5"});
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(+co.header("C00001")->last_print_date, TODAY);
    EXPECT_EQ(co.lines("C00001").size(), 2u);
    for (const char* c : {"C00002", "C00003"}) {
        EXPECT_EQ(co.header(c)->last_print_date, 0) << c;
        EXPECT_TRUE(co.lines(c).empty()) << c;
    }
    EXPECT_EQ(co.locks(), strings{"C00002    "});
    // The left row holds nothing once its run is gone: the card opens in
    // maintenance, and a run over all cards takes it over, completes the
    // rest and doubles nothing.
    r = co.maint("=00002\nF9\nF1\nF1\n");
    EXPECT_RAN(r);
    EXPECT_FALSE(has(r.transcript, "POPUP record_locked")) << r.transcript;
    EXPECT_EQ(co.locks(), strings{"C00002    "});
    r = co.print(print_script("", "", "b", "y"));
    EXPECT_RAN(r);
    EXPECT_TRUE(has(r.log, "C00002 was held by a terminal that has ended: taken over")) << r.log;
    for (const char* c : {"C00001", "C00002", "C00003"}) {
        EXPECT_EQ(+co.header(c)->last_print_date, TODAY) << c;
        EXPECT_EQ(described(co.lines(c)), (strings{std::string(c) + "S000001 A2 B1 0",
                                                    std::string(c) + "S000002 A1 B2 5"}));
    }
    EXPECT_TRUE(co.locks().empty());
}

}  // namespace
