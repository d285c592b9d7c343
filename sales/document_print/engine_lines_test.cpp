// The print engine's line routines on a temporary company: customer items,
// the despatched value, the payment plan fields, the unit fields, the
// transport-planning selection, the discount charges written back through
// a repository double, and the grid's member table.
#include "sales/document_print/engine_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/screens/context_stack/context_stack.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/messages.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "records/lists/linked_list.h"
#include "sales/document_print/document_print_test_support.h"
#include "tables/extensions_sales.h"
#include "tables/price_browses.h"
#include "tables/sales_document_print.h"

namespace {

using namespace document_print_test;

// This runs during static initialisation, before any test body, and all tests here share the one
// company. Rows a test leaves behind are therefore visible to later ones, which is why tests
// clear, drop or recreate the tables whose full contents matter to them.
const auto* env = temp_company();

// The same answers whether each call opens the table or a run keeps it
// open over its lines (and finds each row it asks for, not the last one).
TEST(EngineLines, CustomerItemDescriptions) {
    opcustin_row r{};
    // The stored key is blank-padded to 20 bytes and has no terminator, while the calls below pass
    // plain "PROD1" and "CUST1". A hit therefore also proves that the routine pads its arguments
    // to the key widths.
    std::memcpy(r.product, "PROD1               ", 20);
    std::memcpy(r.customer, "CUST1   ", 8);
    std::snprintf(r.customer_product, sizeof r.customer_product, "THEIR-1");
    std::snprintf(r.short_description, sizeof r.short_description, "Widget");
    std::snprintf(r.long_description, sizeof r.long_description, "Widget, blue, boxed");
    put_row("op/opcustin.m", r);
    const dbi_handle kept(dbi_open("op/opcustin.m", 0, 0, 0));
    ASSERT_TRUE(kept.ok());
    for (const int handle : {-1, kept.get()}) {
        // The texts start as "x" so that both outcomes must write them: a hit overwrites them, and
        // a miss has to empty them rather than leave them as they were.
        char code[21] = "x", desc[21] = "x", longer[41] = "x";
        EXPECT_EQ(opcustin_read_on(handle, "PROD1", "CUST1", code, desc, longer), 1) << handle;
        EXPECT_STREQ(code, "THEIR-1");
        EXPECT_STREQ(desc, "Widget");
        EXPECT_STREQ(longer, "Widget, blue, boxed");
        // Both misses follow a successful read on the same handle, so an answer left over from the
        // last row would show up here. "PROD" is a leading part of "PROD1" and must not match it:
        // the whole padded key counts.
        for (const auto& [product, cust] : {std::pair{"PROD1", "CUST2"}, std::pair{"PROD", "CUST1"}}) {
            EXPECT_EQ(opcustin_read_on(handle, product, cust, code, desc, longer), 0) << product << cust << handle;
            EXPECT_STREQ(code, "");
            EXPECT_STREQ(longer, "");
        }
    }
}

TEST(EngineLines, ValueOfTheDespatch) {
    // The sum depends on every line of an order, so lines written by other tests must go first.
    clear_table("op/opdet.m");
    put_row("op/opdet.m", line("C1", 1, 'C', 10, 3));  // comment lines only
    put_row("op/opdet.m", line("C1", 2, 'C', 5, 1));
    put_row("op/opdet.m", line("M1", 1, ' ', 10, 3));
    put_row("op/opdet.m", line("M1", 2, 'C', 99, 9));
    // This line would add 14 if it counted. M1 is worth 10 x 3 + 2.5 x 2 = 35: its comment line
    // (99 x 9) and this bundle line both stay out.
    put_row("op/opdet.m", line("M1", 3, 'b', 7, 2));  // a bundle line: no value
    put_row("op/opdet.m", line("M1", 4, ' ', 2.5, 2));
    put_row("op/opdet.m", line("M2", 1, ' ', 1000, 1));
    const int handle = open_table("op/opdet.m");
    struct Case {
        const char* order;
        // In key order M1 lies between C1 and M2, so a sum that started too early or ran past the
        // order's last line would miss 35. "NONE" covers an order without lines.
        double value;
    } cases[] = {{"C1", 0}, {"M1", 35}, {"NONE", 0}, {"M2", 1000}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(opdprint_order_value(c.order, handle), +(c.value)) << c.order;
    dbi_close(handle, 0);
}

// The fixture's head forms belong to an application of their own, so that
// they hide the real note forms of the same names.
constexpr const char* HEAD_FORMS = R"(
[op/payplan_fixture]
form ship_note_head_1
section head
|{due_date1_lp}{due_date2_lp}{due_date4_lp}{cp_amount1_lp }{sequence_no1_lp}{sequence_no2_lp}{sequence_no3_lp}
form ship_note_head_2
section head
|{cp_amount2_lp }{cp_amount3_lp }
form note_detail
section line
|{cu_per_du_3}{stock_unit_quantity}
)";

TEST(EngineLines, PaymentPlanCountsAndFields) {
    const child_result run = in_process([] {
        const fixture_print_forms forms(HEAD_FORMS);
        // The application must carry the name in the fixture's bracketed heading,
        // op/payplan_fixture, for its ship_note_head_1 and ship_note_head_2 to be the ones found
        // by the count and by useprint.
        msg_set_application("op", "payplan_fixture");
        // Two decimals turn the amount format into "%20.2f", so 5.0 becomes 16 blanks and "5.00",
        // the text compared below.
        set_key("STVALDEC", "2");
        opdprint_payplan plan{};
        // The counts must be taken before opdprint_payplan_fields, which uses them as the limit
        // for each kind of field. A gap ends a count: due date 3 is on neither form, so due date 4
        // is not reached.
        opdprint_payplan_count(&plan);
        EXPECT_EQ(plan.due_dates, 2) << "1, 2 and 4 on the form count 2";
        EXPECT_EQ(plan.amounts, 3) << "from either head form";
        EXPECT_EQ(plan.sequences, 3);

        ll_list list{};
        list.data_size = sizeof(opdprint_instalment);
        list.dup_mode = 'U';
        list.key_count = 1;
        // Four bytes cover the three digits of a sequence and its terminator, so the records sort
        // by sequence.
        list.key_length[0] = 4;
        ASSERT_TRUE(ll_create(&list));
        // The instalments are written as 002, 001, 003, so that finding 001 in the first slot
        // proves key order and not the order of writing.
        for (const auto& [seq, date, amount] : {std::tuple{"002", "01/05/24", 60.0}, std::tuple{"001", "01/04/24", 40.0},
                                                std::tuple{"003", "01/06/24", 5.0}}) {
            opdprint_instalment i{};
            std::snprintf(i.sequence, sizeof i.sequence, "%s", seq);
            std::snprintf(i.due_date, sizeof i.due_date, "%s", date);
            i.amount = amount;
            ll_write(&list, &i);
        }
        ASSERT_GE(spoolopn(10, "plan"), 0);
        useprint("ship_note_head_1");
        // The routine numbers its fields on from this value, so the end value tells how many it
        // bound. The third instalment has no due date field, but its amount and sequence are still
        // bound.
        int field = 0;
        opdprint_payplan_fields(&plan, &list, &field);
        EXPECT_EQ(field, 2 + 3 + 3) << "two due dates, three amounts, three sequences";
        EXPECT_STREQ(plan.due_date[0], "01/04/24") << "in key order";
        EXPECT_STREQ(plan.sequence[1], "/002");
        EXPECT_STREQ(plan.amount[2], "                5.00");
        printout("head");
        spoolcl();
        const std::string text = newest_spool_text();
        // A print field is as wide as its braces and name together: {due_date1_lp} takes 14
        // columns, so an 8-character date is followed by 6 blanks before the next one.
        EXPECT_NE(text.find("01/04/24      01/05/24"), std::string::npos) << text;
        EXPECT_NE(text.find("/001"), std::string::npos) << text;
        ll_destroy(&list);

        // Each variable starts at the opposite of its expected answer, so a group that the routine
        // left unset would fail. The fixture's note_detail has just cu_per_du_3 and
        // stock_unit_quantity, which switch on the last two groups.
        int distribution = 1, order_distribution = 1, consumer = 0, stock_units = 0;
        opdprint_unit_fields("note_detail", &distribution, &order_distribution, &consumer, &stock_units);
        EXPECT_EQ(distribution, 0);
        EXPECT_EQ(order_distribution, 0);
        EXPECT_EQ(consumer, -1);
        EXPECT_EQ(stock_units, -1);
    });
    EXPECT_EQ(run.status, 0);
}

// Builds the key as the order in 10 characters, left-justified, and the line number
// right-justified in 4. The batch and load texts must be at least 8 characters long, as 8 bytes
// are copied without looking for an end.
optrnsd_row transport(const char* order, int line_no, const char* batch, const char* load) {
    optrnsd_row t{};
    std::snprintf(t.trans_key, sizeof t.trans_key, "%-10.10s%4d", order, line_no);
    std::memcpy(t.batch_number, batch, 8);
    std::memcpy(t.load_number, load, 8);
    std::memcpy(t.drop_number, "001", 3);
    return t;
}

void planned_order(const char* order, const char* level, const char* status) {
    ophdtp_row h{};
    std::snprintf(h.base_key, sizeof h.base_key, "%-10.10s", order);
    std::snprintf(h.planning_level, sizeof h.planning_level, "%s", level);
    std::snprintf(h.planning_status, sizeof h.planning_status, "%s", status);
    put_row("op/ophdtp.m", h);
}

// The key has the same layout as the 14 characters that transport() puts into trans_key; that is
// how a transport row finds its planning line.
void planned_line(const char* order, int number, const char* required, const char* status) {
    opdttp_row l{};
    std::snprintf(l.base_key, sizeof l.base_key, "%-10.10s%4d", order, number);
    std::snprintf(l.planning_required, sizeof l.planning_required, "%s", required);
    std::snprintf(l.planning_status, sizeof l.planning_status, "%s", status);
    put_row("op/opdttp.m", l);
}

TEST(EngineLines, TransportPlanningSelection) {
    planned_order("T0", "0", "1");
    planned_order("T2", "0", "2");
    planned_order("L1", "1", "");
    planned_line("L1", 1, "Y", "2");
    planned_line("L1", 2, "y", "1");
    planned_line("L1", 3, "n", "2");
    // Status '2' does not help when the level is neither '0' nor '1'. The answer is level 2 and
    // false, the same as for NOHEAD, which has no planning row at all.
    planned_order("X9", "3", "2");
    struct Case {
        const char* order;
        int line;
        bool ready;
        int level;
    } cases[] = {
        {"T0", 1, false, 0},  // order level, status '1': not selected
        {"T2", 1, true, 0},
        {"L1", 1, true, 1},
        {"L1", 2, false, 1},
        {"L1", 3, false, 1},
        {"X9", 1, false, 2},
        {"NOHEAD", 1, false, 2},
    };
    for (const Case& c : cases) {
        const optrnsd_row t = transport(c.order, c.line, "B0000005", "L0000005");
        // Starts at a value that none of the cases expects, so the routine must set the level even
        // when it answers false.
        int level = -1;
        EXPECT_EQ(opdprint_tplan_ready(&level, &t), c.ready) << c.order << " " << c.line;
        EXPECT_EQ(level, c.level) << c.order << " " << c.line;
    }

    opdprint_transport_ranges none{};
    opdprint_transport_ranges batches{"B0000004", "B0000006", "", ""};
    opdprint_transport_ranges loads{"", "", "L0000006", ""};
    // Blank bounds are open. For type 3 the key goes on after the order with the line number, so
    // an upper bound of "T2" alone sorts below it and shuts it out. In the last case the bound's
    // digit stands further left than the key's, where the key still has a blank, so the bound
    // sorts above the key.
    struct Range {
        const char* from;
        const char* to;
        const opdprint_transport_ranges* ranges;
        int type;
        bool in;
    } ranges[] = {
        {"", "", &none, 2, true},       {"T3", "", &none, 2, false},    {"", "T1", &none, 2, false},
        {"T2", "T2", &none, 2, true},   {"", "", &batches, 2, true},    {"", "", &loads, 2, false},
        {"", "T2", &none, 3, false},  // a ship note compares order and line
        {"", "T2         1", &none, 3, true},
    };
    const optrnsd_row t = transport("T2", 1, "B0000005", "L0000005");
    for (const Range& r : ranges)
        EXPECT_EQ(opdprint_tplan_range_check(&t, r.from, r.to, r.ranges, r.type), r.in)
            << "'" << r.from << "'-'" << r.to << "' type " << r.type;
    int level = -1;
    EXPECT_TRUE(opdprint_tplan_in_range(&t, "", "", &batches, &level, 2));
    // T0 has status '1', so it is refused although blank ranges would let it through: both tests
    // must pass.
    const optrnsd_row t0 = transport("T0", 1, "B0000005", "L0000005");
    EXPECT_FALSE(opdprint_tplan_in_range(&t0, "", "", &none, &level, 2));
}

// The charge repository double: entries in a real table of the company
// ("repository", rows of CG_ENTRY_BYTES keyed by their first 56 bytes:
// order at 0, class at 10, sequence at 14; scheme at 20; code flag at 24).
constexpr const char* REPOSITORY = "op/cgfixture.m";
int write_fails_at = 0;  // the write that fails (1 = the first), 0 none
int writes = 0;

struct Entry {
    char bytes[CG_ENTRY_BYTES];
};

// The text parts fill 10 + 4 + 4 + 2 + 4 = 24 bytes, and snprintf puts its terminator on byte 24.
// The flag must therefore be set afterwards, or the terminator would overwrite it.
Entry entry(const char* order, const char* charge_class, int sequence, const char* scheme, char flag) {
    Entry e{};
    std::snprintf(e.bytes, 25, "%-10.10s%-4.4s%04d%-2.2s%-4.4s", order, charge_class, sequence, "", scheme);
    e.bytes[24] = flag;
    return e;
}

// Returns the 24-byte keys in key order. Comparing two such lists shows which rows exist, not
// whether the rest of a row is unchanged.
std::vector<std::string> repository_keys() {
    std::vector<std::string> keys;
    const int h = dbi_open(REPOSITORY, 1, 0, 0);
    Entry e{};
    char key[80] = {};
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &e, sizeof e) >= 0) keys.push_back(std::string(e.bytes, 24));
    if (h >= 0) dbi_close(h, 0);
    return keys;
}

// Keeps no cursor: every call opens the table and scans from the start. The position is the index
// of the last match handed out, counted among the rows present at the time of the call. A null
// class accepts every class.
bool next_entry(const char* order, int* position, char* out, const char* charge_class) {
    const int h = dbi_open(REPOSITORY, 1, 0, 0);
    Entry e{};
    char key[80] = {};
    int n = 0;
    bool found = false;
    while (h >= 0 && dbi_read(h, DBI_NEXT, key, 1, 0, &e, sizeof e) >= 0) {
        if (std::memcmp(e.bytes, order, std::strlen(order)) != 0) continue;
        if (charge_class && std::memcmp(e.bytes + 10, charge_class, 4) != 0) continue;
        // With position -1 the first match has n = 0, passes the test and sets the position to 0.
        // The next call skips that match (0 <= 0) and stops at the second with position 1.
        if (n++ <= *position) continue;
        std::memcpy(out, e.bytes, CG_ENTRY_BYTES);
        *position = n - 1;
        found = true;
        break;
    }
    if (h >= 0) dbi_close(h, 0);
    return found;
}

// The walk's place is kept here because next_disc_entry is given just a start flag and no
// position. There is thus one such walk at a time.
int disc_position = -1;
// The functions are matched to the members of opdprint_cg_ops by position, so their order here
// must follow the struct. Several have the same signature, and the compiler would accept them
// swapped.
const opdprint_cg_ops repository_double = {
    [](const char* order, bool start, char* out) {
        if (start) disc_position = -1;
        return next_entry(order, &disc_position, out, "DISC");
    },
    [](const char* e) { return e[24] == 'y'; },
    [](const char* e) {
        // The count goes up before the comparison, so 1 means the first write and 0 matches none.
        // The failing write returns before it touches the table.
        if (++writes == write_fails_at) return DUPLICATE;
        const int h = dbi_open(REPOSITORY, 1, 0, 1);
        const int status = dbi_write(h, e, CG_ENTRY_BYTES, 0);
        dbi_close(h, 0);
        return status < 0 ? status : 0;
    },
    [](const char* order, int* position, char* out) { return next_entry(order, position, out, nullptr); },
    [](const char* e) {
        const int h = dbi_open(REPOSITORY, 1, 0, 1);
        char key[80] = {};
        std::memcpy(key, e, 24);
        // The erase takes no key, so this read must first place the handle on the row. No row data
        // is wanted, hence the null buffer of length 0.
        int status = dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0);
        if (status >= 0) status = dbi_erase(h, 0);
        dbi_close(h, 0);
        return status < 0 ? status : 0;
    },
    [](const char* e, char* scheme) { std::snprintf(scheme, 5, "%.4s", e + 20); },
};

// The repository's rows of the order deleted, as the engine does before the
// lines (the deletion itself belongs to the repository).
void delete_rows(const std::vector<std::string>& keys) {
    const int h = dbi_open(REPOSITORY, 1, 0, 1);
    for (const std::string& k : keys) {
        char key[80] = {};
        std::memcpy(key, k.data(), 24);
        if (dbi_read(h, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) dbi_erase(h, 0);
    }
    dbi_close(h, 0);
}

class DiscountCharges : public ::testing::Test {
protected:
    void SetUp() override {
        dbi_drop(REPOSITORY, 0, 0);
        // The unique key is the first 24 bytes, from order to scheme. The flag lies outside it.
        ASSERT_EQ(dbi_create(REPOSITORY, 0, CG_ENTRY_BYTES, 0, 1, {{0, 24}}), 0) << dbi_errmsg();
        for (const Entry& e : {entry("R1", "DISC", 1, "SCH1", 'y'), entry("R1", "DISC", 2, "SCH2", 'y'),
                               entry("R1", "DISC", 3, "SCH3", 'n'), entry("R1", "FRGT", 1, "SCH4", 'y'),
                               entry("R2", "DISC", 1, "SCH1", 'y')}) {
            const int h = dbi_open(REPOSITORY, 1, 0, 1);
            ASSERT_GE(dbi_write(h, e.bytes, CG_ENTRY_BYTES, 0), 0);
            dbi_close(h, 0);
        }
        // In key order the entries are 0 to 2 for R1's DISC rows, 3 for its FRGT row and 4 for
        // R2's row. The tests rely on these indexes.
        before = repository_keys();
        opdprint_set_cg_ops(&repository_double);
        writes = 0;
        write_fails_at = 0;
    }
    // The registration is global to the engine, so it is withdrawn for the tests that follow.
    void TearDown() override { opdprint_set_cg_ops(nullptr); }
    std::vector<std::string> before;
};

TEST_F(DiscountCharges, CollectedEntriesAreWrittenBack) {
    ll_list list{};
    opdprint_cg_list_new(&list);
    const ophead_row h = header("R1");
    EXPECT_EQ(opdprint_disc_charges(&list, &h), 0);
    EXPECT_EQ(list.count, 2) << "the DISC entries whose code is flagged";
    // Opened before the deletion, so that deleting and writing back stand or fall together. The
    // write back's own transaction runs inside this one.
    dbi_transaction transaction;
    delete_rows({before[0], before[1]});
    // Success is -1 here and 0 means a failed write, the reverse of the repository functions'
    // statuses. The list is gone after the call either way, so no ll_destroy follows.
    EXPECT_EQ(opdprint_cg_write_back(&list), -1);
    EXPECT_NE(list.state, LL_CREATED) << "the list is freed";
    EXPECT_EQ(transaction.commit(), 0);
    EXPECT_EQ(repository_keys(), before);
}

TEST_F(DiscountCharges, AFailedWriteLeavesTheRepositoryAsBefore) {
    const child_result run = in_process([this] {
        opdprint_set_cg_ops(&repository_double);
        // The first of the two entries is written and the second fails, so the check below covers
        // undoing a successful write as well as the deletions.
        write_fails_at = 2;
        ll_list list{};
        opdprint_cg_list_new(&list);
        const ophead_row h = header("R1");
        opdprint_disc_charges(&list, &h);
        ASSERT_EQ(dbi_beginx(), 0);
        delete_rows({before[0], before[1]});
        EXPECT_EQ(opdprint_cg_write_back(&list), 0);
        EXPECT_EQ(repository_keys(), before) << "the deleted entries come back";
        dbi_commitx();  // the caller ends its level: nothing of it is kept
        EXPECT_EQ(repository_keys(), before);
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("CGRepCopyToMaster - Write failed"), std::string::npos) << run.transcript;
    EXPECT_EQ(repository_keys(), before);
}

TEST_F(DiscountCharges, RestoreErasesRowsOfOtherSchemes) {
    ll_list list{};
    opdprint_cg_list_new(&list);
    const ophead_row h = header("R1");
    opdprint_disc_charges(&list, &h);  // schemes SCH1 and SCH2
    EXPECT_EQ(opdprint_cg_restore_order("R1", &list), -1);
    // The list holds SCH1 and SCH2. Restoring looks at all classes of the order, so the FRGT row
    // goes too, although collecting never considered it.
    EXPECT_EQ(repository_keys(), (std::vector<std::string>{before[0], before[1], before[4]}))
        << "R1's rows of SCH3 and SCH4 are erased, R2 is untouched";
    ll_destroy(&list);
    opdprint_set_cg_ops(nullptr);
    // The -1 sets a missing repository apart from an order without flagged charges, which answers
    // 0 with an equally empty list.
    ll_list other{};
    opdprint_cg_list_new(&other);
    EXPECT_EQ(opdprint_disc_charges(&other, &h), -1) << "without a repository nothing is collected";
    EXPECT_EQ(other.count, 0);
    ll_destroy(&other);
}

TEST(EngineLines, GridMemberTable) {
    const char* path = "op/gridfixture.t";
    dbi_drop(path, 0, 0);
    // A row has the 14-character line key, two zero bytes and a 50-character text up to byte 66,
    // all of it key. The line alone is thus just the leading part of a key, and the lookup has to
    // match on those 14 characters.
    ASSERT_EQ(dbi_create(path, 0, 68, 0, 1, {{0, 66}}), 0) << dbi_errmsg();
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0);
    for (const char* key : {"G1           1", "G1           3"}) {
        char row[68] = {};
        std::memcpy(row, key, 14);
        std::snprintf(row + 16, 51, "%-50.50s", "01 FAMILY RED");
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
    }
    EXPECT_FALSE(opdprint_grid_line("G1           1")) << "no member table yet";
    opdprint_grid_set_member_table(h);
    struct Case {
        const char* line;
        bool member;
    } cases[] = {{"G1           1", true}, {"G1           2", false}, {"G1           3", true}, {"G2           1", false}};
    for (const Case& c : cases) EXPECT_EQ(opdprint_grid_line(c.line), c.member) << c.line;
    // The engine keeps the handle, so it must be taken back before the table is closed.
    opdprint_grid_set_member_table(-1);
    dbi_close(h, 0);
    dbi_drop(path, 0, 0);
}

}  // namespace

namespace {

using namespace document_print_test;

TEST(EngineLines, ExportTestsAndProductInformation) {
    const ophead_row h = header("E1");
    EXPECT_FALSE(opdprint_eo_customer(&h, "nowhere", "INVOICE")) << "a missing table answers false";
    EXPECT_FALSE(opdprint_eo_partner("PARTNER", ""));
    const child_result run = in_process([] {
        // The field {product_type  } is 16 columns wide with its braces, and "HAZARDOUS-CLASS3" is
        // exactly 16 characters; the hyphen after it must not be printed.
        const fixture_print_forms forms("[]\nform info_fixture\nsection prod_info\n|{product_type  } {product_qty   }\n");
        ASSERT_GE(spoolopn(10, "info"), 0);
        useprint("info_fixture");
        // There is no printout call here because the routine prints the section itself. The format
        // turns 2.5 into "2.500".
        opdprint_prod_info("HAZARDOUS-CLASS3-EXTRA", "%.3f", 2.5);
        spoolcl();
        const std::string text = newest_spool_text();
        EXPECT_NE(text.find("HAZARDOUS-CLASS3"), std::string::npos) << text;
        EXPECT_EQ(text.find("HAZARDOUS-CLASS3-"), std::string::npos) << "16 characters of the type";
        EXPECT_NE(text.find("2.500"), std::string::npos) << text;
    });
    EXPECT_EQ(run.status, 0);
}

TEST(EngineLines, AStepReturnsToItsCaller) {
    gosub_stack stack;
    int after = 0;
    // The step counts its own run before it returns, and the depth must be back at 0 so that the
    // caller's level is the current one again.
    gosub(stack, "step", [&] {
        ++after;
        return opdprint_return(stack);
    });
    EXPECT_EQ(after, 1);
    EXPECT_EQ(stack.depth, 0);
}

}  // namespace

namespace {

using namespace document_print_test;

// The serial numbers of order lines: a fixture of opserial.m's rows (the
// line key and a sequence in the first 21 bytes, the serial from 21).
TEST(EngineLines, PurchaseSerialsOfALineInTurn) {
    const char* path = "op/opserial.m";
    dbi_drop(path, 0, 0);
    ASSERT_EQ(dbi_create(path, 0, 42, 0, 1, {{0, 21}}), 0) << dbi_errmsg();
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0);
    for (const auto& [key, serial] : {std::pair{"S1           1001", "SN-A"}, std::pair{"S1           1002", "SN-B"},
                                      std::pair{"S1           2001", "SN-OTHER"}}) {
        char row[42] = {};
        std::snprintf(row, 21, "%s", key);
        std::snprintf(row + 21, 21, "%s", serial);
        ASSERT_GE(dbi_write(h, row, sizeof row, 0), 0);
    }
    dbi_close(h, 0);
    opdet_row l = line("S1", 1, ' ', 0, 0);
    char running[22] = {}, serial[22] = "x";
    std::vector<std::string> serials;
    // Three calls are enough: SN-A, SN-B and then the empty text. The limit of 5 ends the loop
    // even if the running key failed to move on.
    for (int i = 0; i < 5; ++i) {
        opdprint_serial_next(running, &l, serial);
        if (!*serial) break;
        serials.push_back(serial);
    }
    EXPECT_EQ(serials, (std::vector<std::string>{"SN-A", "SN-B"}));
    // Back to the line's first serial, so that the empty answer below comes from the bundle type
    // and not from a walk that had already ended.
    running[0] = '\0';
    l.line_type[0] = 'b';
    opdprint_serial_next(running, &l, serial);
    EXPECT_STREQ(serial, "") << "a bundle line has none";
    dbi_drop(path, 0, 0);
}

}  // namespace
