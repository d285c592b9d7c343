// The loaders of orders into the stock roll's work table, on a temporary
// company: what each source gives (or leaves out), the order of the
// entries within a day, the multi-warehouse roll, and the supplier lead
// time.
#include "planning/stock_roll/stock_roll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/sales_orders.h"
#include "tables/works_orders.h"

namespace {

using namespace common_test;

// Each test puts order rows into the temporary company's tables, lets roll() run one or more
// loaders on a fresh work table, and compares the entries that come back in key order. roll()
// passes the loaders an open handle and one shared sequence counter, then carries the result out
// through a text file. All tests share this one company, so the fixture clears the order tables
// and sets the system keys before each of them. Keys that a test changes must be set before the
// roll() call that should see them.
TempCompanyEnvironment* const company = temp_company();

const char* const DUE = "15/03/27";

// Writes a header and one line of a purchase order; the trailing arguments default to a blank
// status, the common due date and LAMP. Calling it again with the same order puts the header again
// too.
void po_line(const char* order, const char* line, const char* wh, double ordered, double received,
             const char* status = " ", const char* due = DUE, const char* product = "LAMP") {
    pohead_row h{};
    field_set(h.order_no, order);
    field_set(h.status, status);
    put_row("po/pohead.m", h);
    podet_row l{};
    // The order number is padded on the right to ten characters and the line number on the left to
    // four, so "1" becomes "   1". The memcpy calls copy exactly those characters, without the
    // terminating zero.
    char no[11];
    std::snprintf(no, sizeof no, "%-10.10s", order);
    std::memcpy(l.order_no, no, 10);
    char ln[5];
    std::snprintf(ln, sizeof ln, "%4.4s", line);
    std::memcpy(l.order_line_no, ln, 4);
    field_set(l.line_type, "P");
    field_set(l.warehouse, wh);
    field_set(l.product, product);
    field_set(l.date_required, due);
    l.qty_ordered = ordered;
    l.qty_received = received;
    put_row("po/podet.m", l);
}

// Writes a sales order header with a single line, number 1. Ordered and allocated quantities are
// separate because the loader picks one or the other by the order status.
void so_line(const char* order, const char* wh, double ordered, double allocated, const char* status = "4",
             const char* hold = " ", const char* due = DUE) {
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, "ANN");
    field_set(h.status, status);
    field_set(h.hold, hold);
    field_set(h.date_required, due);
    put_row("op/ophead.m", h);
    opdet_row l{};
    char key[16];
    // The line key is the order in ten characters followed by the line in four: S1, eight blanks,
    // then "   1".
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, 1);
    field_set(l.line_key, key);
    field_set(l.line_type, "P");
    field_set(l.warehouse, wh);
    field_set(l.product, "LAMP");
    field_set(l.line_state, " ");
    l.ordered_qty = ordered;
    l.allocated_qty = allocated;
    put_row("op/opdet.m", l);
}

// Writes a works order for LAMP in warehouse 01 with status A. trial_kit is "N" for an ordinary
// order; "T" makes it one that the loader leaves out unless MRTRIALWO is set.
void wo(const char* order, const char* trial_kit, double required, const char* due = DUE) {
    bmwoh_row h{};
    field_set(h.order_number, order);
    std::memcpy(h.warehouse, "01", 2);
    field_set(h.product, "LAMP");
    field_set(h.customer, "BOB");
    field_set(h.date_required, due);
    field_set(h.status, "A");
    field_set(h.trial_kit, trial_kit);
    h.quantity_required = required;
    put_row("bm/bmwoh.m", h);
}

// One work table entry as text. The key keeps its full 33 characters, blanks included, so tests
// can cut it by position; line keeps its leading blanks.
struct entry {
    std::string key, type, reference, line;
    double quantity;
};

// The stock record handed to the purchase loader and the lead time lookup. Its purchase_lead of 7
// is the value expected when a supplier has no usable lead time of its own.
stock_row lamp() {
    stock_row s{};
    std::memcpy(s.warehouse, "01", 2);
    field_set(s.product, "LAMP");
    field_set(s.number_of_dp, "2");
    s.purchase_lead = 7;
    return s;
}

// Loads the roll of LAMP in warehouse 01 (as a run does, on the company
// opened afresh) and
// answers the entries in key order.
std::vector<entry> roll(const std::function<void(int, int*)>& load) {
    const std::string out = (company->root() / "roll.txt").string();
    // A failed ASSERT inside the lambda returns from the lambda alone and roll() carries on to
    // read the file. Removing it first keeps the entries of an earlier call from passing as this
    // one's.
    std::remove(out.c_str());
    in_process(
        [&] {
            setapp("st", "mr_stock_roll", 10);
            const mr_roll_settings& s = mr_roll_init(1);
            ASSERT_FALSE(s.work_table.empty());
            ASSERT_GE(dbi_create(s.work_table.c_str(), 0, 132, -1, 1, {{0, 33}}), 0) << dbi_errmsg();
            const int h = dbi_open(s.work_table.c_str(), 1, 0, 1);
            ASSERT_GE(h, 0) << dbi_errmsg();
            // The loaders advance this counter through the pointer, so several loaders run in one
            // call continue the same numbering; the first entry gets 0001.
            int sequence = 0;
            load(h, &sequence);
            FILE* f = std::fopen(out.c_str(), "w");
            mrroll_row e{};
            char key[64] = {};
            // Reading by key 1 from first to next gives key order, whatever order the entries were
            // inserted in. The row begins with its key, which is why the row address itself is
            // printed, cut at 33 characters.
            for (int mode = DBI_FIRST; dbi_read(h, mode, key, 1, 0, &e, sizeof e) >= 0; mode = DBI_NEXT)
                std::fprintf(f, "%.33s|%c|%s|%s|%g\n", reinterpret_cast<const char*>(&e), e.entry_type,
                             std::string(rtrim(field_text(e.reference))).c_str(),
                             std::string(rtrim(field_text(e.line_number))).c_str(), e.quantity);
            std::fclose(f);
            dbi_close(h, 0);
            dbi_drop(s.work_table.c_str(), 0, 0);
        },
        std::string(40, '\n'));
    std::vector<entry> r;
    std::istringstream in(slurp(out));
    std::string row;
    while (std::getline(in, row)) {
        entry e;
        std::vector<std::string> parts;
        size_t start = 0;
        // Splits at each bar; the text after the last bar has none behind it and is added after
        // the loop. A row such as key|B|P1|   1|6 gives five parts, and a shorter row is skipped.
        for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1)
            parts.push_back(row.substr(start, bar - start));
        parts.push_back(row.substr(start));
        if (parts.size() < 5) continue;
        r.push_back({parts[0], parts[1], parts[2], parts[3], std::stod(parts[4])});
    }
    return r;
}

class RollLoaders : public ::testing::Test {
protected:
    // The modules are switched on because the roll settings read several keys only for an
    // installed module. The second group of keys is reset so that MRHELDO or MRMULTIWH set in one
    // test does not reach the next.
    void SetUp() override {
        for (const char* t : {"po/pohead.m", "po/podet.m", "op/ophead.m", "op/opdet.m", "bm/bmwoh.m", "bm/bmwod.m"})
            clear_table(t);
        for (const char* k : {"MR_INSTAL", "PO_INSTAL", "OP_INSTAL", "BM_INSTAL"}) set_key(k, "YES");
        for (const char* k : {"MRMULTIWH", "MRHELDO", "MRTRIALWO", "MRMPSUSEUP", "MRGRPUSEUP", "POSHIPDATE",
                              "OPSHIPDATE", "MRGRPFENCE", "MRMPSFENCE"})
            set_key(k, nullptr);
    }
};

TEST_F(RollLoaders, PurchaseLinesGiveTheirOutstandingQuantityAsSupply) {
    po_line("P1", "1", "01", 10, 4);        // 6 outstanding
    po_line("P2", "1", "01", 10, 10);       // fully received
    po_line("P3", "1", "01", 10, 0, "C");   // completed order
    po_line("P4", "1", "01", 10, 0, "9");   // deleted order
    po_line("P5", "1", "02", 10, 0);        // another warehouse
    const auto r = roll([](int h, int* seq) { mr_roll_load_po(h, seq, "01", "LAMP", lamp(), {}); });
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].type, "B");
    EXPECT_EQ(r[0].reference, "P1");
    EXPECT_EQ(r[0].line, "   1");
    EXPECT_EQ(r[0].quantity, 6);
    char key[40];
    // The 33 characters of an entry key: warehouse 2, product 20, day number 6, class digit 3 for
    // purchase supply, and the sequence 0001.
    std::snprintf(key, sizeof key, "01%-20.20s%06ld30001", "LAMP", datchk(DUE));
    EXPECT_EQ(r[0].key, key);
}

// O'NEIL is also the beginning of O'NEILL, so a single entry shows both that the quote does no
// harm to the selection and that the code is matched whole, not as a prefix.
TEST_F(RollLoaders, AProductCodeWithAQuoteSelectsExactlyItsLines) {
    po_line("P1", "1", "01", 3, 0, " ", DUE, "O'NEIL");
    po_line("P2", "1", "01", 4, 0, " ", DUE, "O'NEILL");
    po_line("P3", "1", "01", 5, 0);
    const auto r = roll([](int h, int* seq) {
        stock_row s = lamp();
        field_set(s.product, "O'NEIL");
        mr_roll_load_po(h, seq, "01", "O'NEIL", s, {});
    });
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].reference, "P1");
    EXPECT_EQ(r[0].key.substr(2, 20), "O'NEIL              ");
}

TEST_F(RollLoaders, SalesLinesFollowTheOrderFilters) {
    so_line("S1", "01", 10, 6);              // allocated 6 of an awaiting order
    so_line("CN1", "01", 5, 5);              // credit note
    so_line("S2", "01", 4, 4, "4", "H");     // held
    so_line("S3", "01", 3, 3, "9");          // deleted
    so_line("S4", "01", 7, 0, "1");          // forward order: ordered counts
    // S1 with status 4 counts its 6 allocated, not the 10 ordered, while S4 with status 1 counts
    // the 7 ordered although nothing is allocated. Position 28 of the key is the class digit, 6
    // for sales demand.
    const auto without = roll([](int h, int* seq) { mr_roll_load_so(h, seq, "01", "LAMP", {}); });
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].reference, "S1");
    EXPECT_EQ(without[0].key.substr(28, 1), "6");
    EXPECT_EQ(without[0].type, "S");
    EXPECT_EQ(without[0].quantity, 6);
    EXPECT_EQ(without[1].reference, "S4");
    EXPECT_EQ(without[1].quantity, 7);

    // The new key value takes effect because the next roll() reads the settings again. The held S2
    // then comes in between S1 and S4, in the order of loading.
    set_key("MRHELDO", "YES");
    const auto held = roll([](int h, int* seq) { mr_roll_load_so(h, seq, "01", "LAMP", {}); });
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[1].reference, "S2");
}

TEST_F(RollLoaders, OnOneDaySupplySortsBeforeDemandWhateverTheLoadingOrder) {
    so_line("S1", "01", 2, 2);
    so_line("S2", "01", 3, 3);
    po_line("P1", "1", "01", 5, 0);
    wo("W1", "N", 8);
    wo("W2", "T", 9);  // a trial kit: only with MRTRIALWO
    // Sales are loaded first on purpose: P1 can come out ahead of them only through the class
    // digit in the key, which stands before the sequence number.
    const auto r = roll([](int h, int* seq) {
        mr_roll_load_so(h, seq, "01", "LAMP", {});
        mr_roll_load_po(h, seq, "01", "LAMP", lamp(), {});
        mr_roll_load_wo(h, seq, "01", "LAMP", {});
    });
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].reference, "P1");
    EXPECT_EQ(r[1].reference, "W1");
    EXPECT_EQ(r[1].type, "F");
    EXPECT_EQ(r[1].quantity, 8);
    EXPECT_EQ(r[2].reference, "S1");
    EXPECT_EQ(r[3].reference, "S2");
    EXPECT_LT(r[2].key.substr(29), r[3].key.substr(29));  // loading order within the class
}

// The loaders are asked for warehouse 01 but must also bring the lines of 02 and 03. With the
// warehouse part blank in every key, the entries sort by date across warehouses instead of falling
// into one group per warehouse.
TEST_F(RollLoaders, AllWarehousesTogetherCarryABlankWarehouse) {
    set_key("MRMULTIWH", "YES");
    po_line("P1", "1", "01", 5, 0);
    po_line("P2", "1", "02", 6, 0);
    so_line("S1", "03", 2, 2);
    const auto r = roll([](int h, int* seq) {
        mr_roll_load_po(h, seq, "01", "LAMP", lamp(), {});
        mr_roll_load_so(h, seq, "01", "LAMP", {});
    });
    ASSERT_EQ(r.size(), 3u);
    for (const entry& e : r) EXPECT_EQ(e.key.substr(0, 2), "  ") << e.key;
}

TEST_F(RollLoaders, SupplierLeadTimeOfMinusOneCountsAsAbsent) {
    clear_table("po/posinf.m");
    auto info = [](const char* supplier, double lead) {
        posinf_row r{};
        char key[40];
        // The supplier key is 30 characters: supplier 8, warehouse 2, product 20, each padded with
        // blanks.
        std::snprintf(key, sizeof key, "%-8.8s%-2.2s%-20.20s", supplier, "01", "LAMP");
        field_set(r.supplier_key, key);
        r.lead_time = lead;
        put_row("po/posinf.m", r);
    };
    info("ACME", -1.0);
    info("BEST", 12.9);
    const std::string out = (company->root() / "lead.txt").string();
    in_process([&] {
        char dir[256] = {};
        buildpath(dir, "POFILESDD", "");
        FILE* f = std::fopen(out.c_str(), "w");
        // ACME's -1 falls back to the 7 of the stock record, BEST's 12.9 is cut to 12 rather than
        // rounded to 13, and NONE, which has no row, also gets 7.
        std::fprintf(f, "%d %d %d", mr_posinf_lead_time("ACME", lamp(), dir), mr_posinf_lead_time("BEST", lamp(), dir),
                     mr_posinf_lead_time("NONE", lamp(), dir));
        std::fclose(f);
    });
    EXPECT_EQ(slurp(out), "7 12 7");
}

}  // namespace
