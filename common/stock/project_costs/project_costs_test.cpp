// Project cost lists and stock-to-project transactions: the expense-code
// defaults, how a movement's value is split over the layer's and the
// movement's project, and the transactions a list becomes, with their
// sequences per code and reference.
#include "common/stock/project_costs/project_costs.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/screens/startup/startup.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_settings/stock_movement.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/lists/linked_list.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_stock.h"
#include "tables/project_bom.h"
#include "tables/project_costs.h"
#include "tables/projects.h"
#include "tables/works_bills.h"
#include "tables/stock.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

// Initialised before main runs, so the temporary company is asked for before the first test
// starts.
TempCompanyEnvironment* const company = temp_company();

constexpr const char* TXNS = "st/stprtr.m";

// The four defaults differ from one another, so an expected code shows which slot it came from. An
// empty breakdown splits a movement into its cost elements, while "TOTAL" folds it into a single
// material entry.
void set_defaults(const char* breakdown) {
    set_key("STPRMATEXP", "MAT-DEF");
    set_key("STPROVREXP", "OVR-DEF");
    set_key("STPRLABEXP", "LAB-DEF");
    set_key("STPROUTEXP", "OUT-DEF");
    set_key("BMPRMATBRK", breakdown);
}

void put_project(const char* code, const char* type) {
    prpj_row p{};
    // The key is the code padded with blanks to 20 characters. A code longer than that would make
    // the unsigned count wrap round and the string constructor throw.
    field_set(p.prpjkey_string, std::string(code) + std::string(20 - std::strlen(code), ' '));
    field_set(p.description, "Project");
    field_set(p.post_status, type);
    put_row("pr/prpj.m", p);
}

// The entries of a list as "project|code|reference" -> amount.
std::map<std::string, double> entries(ll_list* list) {
    std::map<std::string, double> out;
    prcost_entry e{};
    // 'F' reads the first entry and 'N' the next one. A return of 0 ends the walk, so an empty
    // list gives an empty map.
    for (int f = ll_read(list, 'F', 0, nullptr, &e); f != 0; f = ll_read(list, 'N', 0, nullptr, &e)) {
        const std::string k(e.key, PRCOST_KEY);
        // The key is cut at its fixed widths: 20 for the project, 20 for the code and 16 for the
        // reference. Project P1 with code L-MAT and a blank reference becomes "P1|L-MAT|", and a
        // wholly blank key becomes "||". The amount is assigned and not added, so adding up per
        // key has to happen in the list itself.
        out[std::string(rtrim(k.substr(0, 20))) + "|" + std::string(rtrim(k.substr(20, 20))) + "|" +
            std::string(rtrim(k.substr(40, 16)))] = e.amount;
    }
    return out;
}

stquepr_row layer_of(const char* project, const char* material_code) {
    stquepr_row l{};
    field_set(l.queue_key, "W1WIDGET              000001");
    field_set(l.project, project);
    field_set(l.expense_code, material_code);
    return l;
}

// A movement of 100 with overhead 10, labour 20 and outwork 5 to project.
void movement(stock_movement& b, const char* project) {
    // Callers declare the movement without an initialiser, so the clearing has to come before the
    // fields are filled.
    prcost_work_clear(b);
    // The value includes the three elements set below. Material is what remains, 100 - 10 - 20 - 5
    // = 65, which is the figure the split cases expect.
    b.value = 100;
    b.overhead = 10;
    b.labour = 20;
    b.outwork = 5;
    field_set(b.project, project);
    // Material alone gets an expense code of its own. The other elements stay blank, which is why
    // the expected lists show OVR-DEF, LAB-DEF and OUT-DEF for them.
    field_set(b.exp_material, "MAT-MV");
    field_set(b.ref_material, "RM");
    field_set(b.ref_overhead, "RO");
    field_set(b.ref_labour, "RL");
    field_set(b.ref_outwork, "RW");
}

// The movement posting record a transaction is made from.
std::vector<char> posting_template(const char* code, const char* reference, double amount) {
    // The buffer starts as zeros, so the gaps between the texts end them. The offsets are the
    // layout the posting code reads: code at 0, reference at 18, description at 30, date at 92,
    // flag at 102 and amount at 104.
    std::vector<char> t(PRCOST_TEMPLATE_SIZE, 0);
    std::snprintf(t.data(), 17, "%s", code);
    // The reference is padded to ten characters, so "GRN42" carries five blanks, just as it does
    // in the middle of a transaction key.
    std::snprintf(t.data() + 18, 11, "%-10.10s", reference);
    std::snprintf(t.data() + 30, 61, "%s", "Issue to works order");
    std::snprintf(t.data() + 92, 9, "%s", "15/03/26");
    std::snprintf(t.data() + 102, 2, "%s", "N");
    // The amount goes in as raw bytes of a double, not as text, so a reader has to copy it out in
    // the same way.
    std::memcpy(t.data() + 104, &amount, sizeof amount);
    return t;
}

std::vector<stprtr_row> transactions() {
    std::vector<stprtr_row> out;
    const int h = dbi_open(TXNS, 0, 0, 0);
    // A table that cannot be opened gives an empty vector, so the callers' size checks fail
    // instead of the helper.
    if (h < 0) return out;
    stprtr_row r{};
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &r, sizeof r) >= 0; mode = DBI_NEXT) out.push_back(r);
    dbi_close(h, 0);
    return out;
}

// The key is 16 characters of code, 10 of reference and 6 of sequence. It is taken by length
// because it runs on through 32 bytes from the start of code.
std::string key_of(const stprtr_row& r) { return std::string(r.code, 32); }

// ---------------------------------------------------------------- expense codes

TEST(ProjectCostCodes, BlankCodesTakeTheDefaultsAndTotalKeepsOnlyMaterial) {
    // In the third case the codes O1, L1 and W1 are given and still come out blank: under "TOTAL"
    // the other three slots are emptied, and the blank material slot takes MAT-DEF.
    struct row {
        const char* breakdown;
        const char* in[4];
        const char* out[4];
    } cases[] = {
        {"", {"", "", "", ""}, {"MAT-DEF", "OVR-DEF", "LAB-DEF", "OUT-DEF"}},
        {"", {"M1", "", "L1", ""}, {"M1", "OVR-DEF", "L1", "OUT-DEF"}},
        {"TOTAL", {"", "O1", "L1", "W1"}, {"MAT-DEF", "", "", ""}},
        {"TOTAL", {"M1", "", "", ""}, {"M1", "", "", ""}},
    };
    for (const row& c : cases) {
        const child_result r = in_process([&] {
            set_defaults(c.breakdown);
            char codes[4][PRCOST_CODE_SIZE] = {};
            for (int i = 0; i < 4; ++i) field_set(codes[i], PRCOST_CODE_SIZE, c.in[i]);
            prcost_expense_codes(codes[0], codes[1], codes[2], codes[3]);
            for (int i = 0; i < 4; ++i) EXPECT_STREQ(codes[i], c.out[i]) << c.breakdown << " slot " << i;
        });
        EXPECT_EQ(r.status, 0);
    }
}

TEST(ProjectCostCodes, WorksOrderItemsGiveTheirExtensionsExpenseCode) {
    stock_row s{};
    stock_row_key_set(s, "W1", "WIDGET");
    put_row("st/stock.m", s);
    stockpr_row spr{};
    // The length is given so that the key keeps its blanks up to 22 characters, two for the
    // warehouse and twenty for the product.
    field_set(spr.base_key, std::string_view("W1WIDGET              ", 22));
    field_set(spr.material_category, "STEEL");
    put_row("st/stockpr.m", spr);
    bmmat_row item{};
    // An item key has 16 characters and no warehouse. That is why "W1BOLT-M8" and "XXBOLT-M8"
    // below both find FIXINGS: for type 'S' the first two characters of the code do not count.
    field_set(item.item_code, "BOLT-M8             ");
    put_row("bm/bmmat.m", item);
    bmmatpr_row bpr{};
    field_set(bpr.base_key, "BOLT-M8             ");
    field_set(bpr.material_category, "FIXINGS");
    put_row("bm/bmmatpr.m", bpr);

    struct row {
        char type;
        const char* code;
        const char* expected;
    } cases[] = {
        {'P', "W1WIDGET", "STEEL"},     {'p', "W1WIDGET", "STEEL"},  {'P', "W1NOTHERE", ""},
        {'S', "W1BOLT-M8", "FIXINGS"},  {'s', "XXBOLT-M8", "FIXINGS"}, {'S', "W1NUT", ""},
        {'X', "W1WIDGET", ""},
    };
    const child_result r = in_process([&] {
        // The project extensions are there while stock posts to projects.
        set_projects({"DA0550"});
        set_key("PR_INSTAL", "YES");
        set_key("BM_INSTAL", "YES");
        set_key("BMPRPOST", "YES");
        for (const row& c : cases)
            EXPECT_STREQ(prcost_item_expense_code(c.type, c.code), c.expected) << c.type << " " << c.code;
    });
    EXPECT_EQ(r.status, 0);
}

// ---------------------------------------------------------------- lists

TEST(ProjectCostLists, AMovementIsSplitOverTheLayersAndTheMovementsProject) {
    // The types cover the outcomes of the project check. P, lower-case o and a blank type are
    // taken as projects, while X is refused and its amount goes to the blank key, as it does for
    // NOSUCH, which is not on file.
    put_project("P1", "P");
    put_project("P2", "P");
    put_project("PX", "X");
    put_project("PO", "o");
    put_project("PB", "");
    using M = std::map<std::string, double>;
    // When both projects are the same, nothing moves between projects. The layer list then holds
    // the whole 100 under the blank key, and the movement list keeps the references but leaves
    // project and code blank. In the split case this gives RM 65, RO 10, RL 20 and RW 5.
    struct row {
        const char* name;
        const char* breakdown;
        const char* layer_project;
        const char* move_project;
        M layer;
        M move;
    } cases[] = {
        {"split from P1 to P2", "", "P1", "P2",
         M{{"P1|L-MAT|", 65}, {"P1|OVR-DEF|", 10}, {"P1|LAB-DEF|", 20}, {"P1|OUT-DEF|", 5}},
         M{{"P2|MAT-MV|RM", 65}, {"P2|OVR-DEF|RO", 10}, {"P2|LAB-DEF|RL", 20}, {"P2|OUT-DEF|RW", 5}}},
        {"total from P1 to P2", "TOTAL", "P1", "P2", M{{"P1|L-MAT|", 100}}, M{{"P2|MAT-MV|RM", 100}}},
        {"layer project of another type", "", "PX", "P2", M{{"||", 100}},
         M{{"P2|MAT-MV|RM", 65}, {"P2|OVR-DEF|RO", 10}, {"P2|LAB-DEF|RL", 20}, {"P2|OUT-DEF|RW", 5}}},
        {"layer project unknown", "TOTAL", "NOSUCH", "P2", M{{"||", 100}}, M{{"P2|MAT-MV|RM", 100}}},
        {"lower-case type o", "TOTAL", "PO", "", M{{"PO|L-MAT|", 100}}, M{{"||", 100}}},
        {"project without a type", "TOTAL", "PB", "", M{{"PB|L-MAT|", 100}}, M{{"||", 100}}},
        {"same project, split", "", "P1", "P1", M{{"||", 100}},
         M{{"||RL", 20}, {"||RM", 65}, {"||RO", 10}, {"||RW", 5}}},
        {"same project, total", "TOTAL", "P1", "P1", M{{"||", 100}}, M{{"||RM", 100}}},
        {"no projects", "", "", "", M{{"||", 100}}, M{{"||", 100}}},
    };
    for (const row& c : cases) {
        const child_result r = in_process([&] {
            set_defaults(c.breakdown);
            stock_movement b;
            movement(b, c.move_project);
            // The lists have to exist before a movement is added, and they are read before
            // prcost_lists_free, since entries walks the list itself.
            prcost_lists_init();
            prcost_add_movement(layer_of(c.layer_project, "L-MAT"), b);
            // The maps are compared whole, so an extra entry fails the case as well as a missing
            // one. The amounts are whole numbers, which a double holds exactly.
            EXPECT_EQ(entries(prcost_list_layer()), c.layer) << c.name;
            EXPECT_EQ(entries(prcost_list_move()), c.move) << c.name;
            prcost_lists_free();
        });
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST(ProjectCostLists, AmountsAreRoundedAndCollectedPerKey) {
    // Values are rounded to the decimals of the base currency.
    set_key("LOCALDEC", "2");
    prcost_lists_init();
    ll_list* l = prcost_list_move();
    EXPECT_EQ(prcost_list_add(l, "P1", "E1", "R", 0.004), 0);   // rounds to 0
    EXPECT_EQ(prcost_list_add(l, "P1", "E1", "R", 10.005), -1);
    EXPECT_EQ(prcost_list_add(l, "P1", "E1", "R", 2.5), -1);
    // A different expense code starts an entry of its own, and a negative amount is taken like a
    // positive one.
    EXPECT_EQ(prcost_list_add(l, "P1", "E2", "R", -3), -1);
    const auto got = entries(l);
    ASSERT_EQ(got.size(), 2u);
    // The sum is made of rounded parts: 10.01 + 2.50 = 12.51.
    EXPECT_DOUBLE_EQ(got.at("P1|E1|R"), 12.51);
    EXPECT_DOUBLE_EQ(got.at("P1|E2|R"), -3);
    prcost_lists_free();
    EXPECT_EQ(prcost_list_add(l, "P1", "E1", "R", 1), 0);       // freed lists take nothing
}

// ---------------------------------------------------------------- transactions

TEST(StockProjectTransactions, AListBecomesOneRowPerEntryWithItsSequence) {
    // The sequences expected below start at 000000, so the table has to be empty first.
    clear_table(TXNS);
    const child_result r = in_process([&] {
        set_defaults("");
        prcost_lists_init();
        ll_list* l = prcost_list_move();
        prcost_list_add(l, "", "", "", 30);
        prcost_list_add(l, "P2", "E1", "", 50);
        prcost_list_add(l, "P2", "E2", "", 20);
        // An entry with its own reference is posted under that reference in place of the posting's
        // code. REF-A therefore has its own run of sequences, starting at 000000.
        prcost_list_add(l, "P2", "E3", "REF-A", 7);
        // The 999 differs from the entries' amounts, so a row that took its amount from the
        // template and not from its entry would show up.
        const std::vector<char> t = posting_template("1000-STOCK", "GRN42", 999);
        stprtr_row last{};
        // With 0 as the first argument the amounts are written with their sign turned, 30 becoming
        // -30. With 1, as in the second posting, they keep their sign.
        EXPECT_EQ(prcost_post_list(0, 'J', l, t.data(), last), 1);
        // The second posting of the same movement numbers on.
        EXPECT_EQ(prcost_post_list(1, 'J', l, t.data(), last), 1);
        prcost_lists_free();
    });
    ASSERT_EQ(r.status, 0);

    const std::vector<stprtr_row> rows = transactions();
    ASSERT_EQ(rows.size(), 8u);
    // Rows are expected in key order, not in the order written: both postings under 1000-STOCK
    // come before the two REF-A rows. The flag is 'P' where there is a project and blank where
    // there is none.
    struct want {
        const char* key;
        const char* project;
        char flag;
        double amount;
    } expected[] = {
        {"1000-STOCK      GRN42     000000", "", ' ', -30},
        {"1000-STOCK      GRN42     000001", "P2", 'P', -50},
        {"1000-STOCK      GRN42     000002", "P2", 'P', -20},
        {"1000-STOCK      GRN42     000003", "", ' ', 30},
        {"1000-STOCK      GRN42     000004", "P2", 'P', 50},
        {"1000-STOCK      GRN42     000005", "P2", 'P', 20},
        {"REF-A           GRN42     000000", "P2", 'P', -7},
        {"REF-A           GRN42     000001", "P2", 'P', 7},
    };
    // The size was asserted as eight above, so the index stays inside the expected table.
    for (size_t i = 0; i < rows.size(); ++i) {
        const stprtr_row& row = rows[i];
        EXPECT_EQ(key_of(row), expected[i].key);
        EXPECT_STREQ(row.project, expected[i].project) << expected[i].key;
        EXPECT_EQ(row.project_flag[0], expected[i].flag) << expected[i].key;
        // The unary plus makes a plain value of the field, so the macro compares a copy and not a
        // reference into the row.
        EXPECT_DOUBLE_EQ(+row.amount, expected[i].amount) << expected[i].key;
        EXPECT_EQ(row.movement_type[0], 'J');
        EXPECT_STREQ(row.description, "Issue to works order");
        EXPECT_EQ(+row.txn_date, datchk("15/03/26"));
        EXPECT_STREQ(row.source_flag, "N");
    }
    EXPECT_STREQ(rows[1].expense_code, "E1");
    EXPECT_STREQ(rows[0].expense_code, "");
}

TEST(StockProjectTransactions, InitTakesTheTemplateAndTheNextSequenceOfItsHead) {
    clear_table(TXNS);
    // Another head that sorts just after the one used must not count.
    stprtr_row other{};
    std::memcpy(other.code, "1000-STOCK      GRN43     000007", 32);
    put_row(TXNS, other);
    const child_result r = in_process([&] {
        const std::vector<char> t = posting_template("1000-STOCK", "GRN42", 12.5);
        // Asking for the next sequence writes nothing, so stprtr_init below still finds 000000
        // free.
        EXPECT_EQ(stprtr_next_seq("1000-STOCK", "GRN42"), 0);
        stprtr_row row{};
        stprtr_init('Q', t.data(), row);
        EXPECT_EQ(key_of(row), "1000-STOCK      GRN42     000000");
        // Without a list entry the amount comes from the template.
        EXPECT_DOUBLE_EQ(+row.amount, 12.5);
        EXPECT_EQ(row.project_flag[0], ' ');
        EXPECT_EQ(row.movement_type[0], 'Q');
        ASSERT_EQ(stprtr_write_next(row, 2), 1);
        // The row just written has used up 000000, so the same template now gives 000001.
        stprtr_init('Q', t.data(), row);
        EXPECT_EQ(key_of(row), "1000-STOCK      GRN42     000001");
        EXPECT_EQ(stprtr_next_seq("1000-STOCK", "GRN43"), 8);
        // "GRN4" is the beginning of both references on file and still starts at 0, because a head
        // is matched on the full ten characters of the reference.
        EXPECT_EQ(stprtr_next_seq("1000-STOCK", "GRN4"), 0);
    });
    EXPECT_EQ(r.status, 0);
}

TEST(StockProjectTransactions, AHeadWithNoSequenceLeftWritesNothing) {
    clear_table(TXNS);
    stprtr_row full{};
    // 999999 is the highest number that six digits hold, so this head has no next sequence.
    std::memcpy(full.code, "1000-STOCK      GRN42     999999", 32);
    put_row(TXNS, full);
    const child_result r = in_process([&] {
        EXPECT_EQ(stprtr_next_seq("1000-STOCK", "GRN42"), -1);
        EXPECT_EQ(errcode, DUPLICATE);
        prcost_lists_init();
        prcost_list_add(prcost_list_move(), "P2", "E1", "", 50);
        const std::vector<char> t = posting_template("1000-STOCK", "GRN42", 0);
        stprtr_row last{};
        // The posting answers 0 when no sequence is left, and the row count checked afterwards is
        // still the one put there by hand.
        EXPECT_EQ(prcost_post_list(1, 'J', prcost_list_move(), t.data(), last), 0);
        prcost_lists_free();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(transactions().size(), 1u);
}

TEST(StockProjectTransactions, TwoProcessesWritingOneHeadKeepEveryRow) {
    clear_table(TXNS);
    constexpr int ROWS = 40;
    auto writer = [&] {
        const std::vector<char> t = posting_template("1000-STOCK", "GRN42", 1);
        for (int i = 0; i < ROWS; ++i) {
            stprtr_row row{};
            // Both processes can be given the same next number here. The write then has to move on
            // to a free one, or one of the two rows would be lost.
            stprtr_init('G', t.data(), row);
            ASSERT_EQ(stprtr_write_next(row, 2), 1) << errcode;
        }
    };
    // The database is shut down before the fork so that the child inherits no open handles. It
    // opens the company for itself.
    dbi_shutdown();
    const pid_t pid = fork();
    if (pid == 0) {
        db_company_open("t1");
        writer();
        // _exit does not flush the stdio buffers, so failure messages are written out first.
        std::fflush(nullptr);
        // The child's test results stay in its own memory. Its exit status is how a failure
        // reaches the parent.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    const child_result mine = in_process(writer);
    int status = 0;
    // The child is waited for before the table is read, so its rows are all in by then.
    waitpid(pid, &status, 0);
    EXPECT_EQ(mine.status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::set<std::string> keys;
    for (const stprtr_row& row : transactions()) keys.insert(key_of(row));
    // The set folds equal keys together, so 80 different keys mean that no number was used twice
    // and no row was lost.
    EXPECT_EQ(keys.size(), 2u * ROWS);
}

TEST(StockProjectTransactions, ProjectRowsGoToTheBomLinkUnderItsProject) {
    clear_table(TXNS);
    // Static, so that the handler below can count without capturing anything.
    static int handed = 0;
    const child_result r = in_process([&] {
        set_projects({"DA0552"});
        prcost_lists_init();
        prcost_list_add(prcost_list_move(), "P1", "E1", "", 10);
        {
            // No link set up: the row is written and the run log says so.
            const std::vector<char> t = posting_template("1000-STOCK", "GRN41", 0);
            stprtr_row last{};
            EXPECT_EQ(prcost_post_list(1, 'J', prcost_list_move(), t.data(), last), 1);
            EXPECT_NE(slurp(runlog_path()).find("1000-STOCK      GRN41     000000"), std::string::npos);
        }
        // The lists are freed and set up again so that the P1 entry is not posted a second time
        // with the next template.
        prcost_lists_free();
        prcost_set_pbom_post([](const stprtr_row& row, const char* tmpl) {
            ++handed;
            // Offset 18 is where posting_template puts the reference, so the handler is seen to
            // get the template of this posting.
            EXPECT_EQ(std::string(tmpl + 18, 5), "GRN42");
            EXPECT_EQ(row.project_flag[0], 'P');
        });
        prcost_lists_init();
        prcost_list_add(prcost_list_move(), "P2", "E1", "", 50);
        const std::vector<char> t = posting_template("1000-STOCK", "GRN42", 0);
        stprtr_row last{};
        EXPECT_EQ(prcost_post_list(1, 'J', prcost_list_move(), t.data(), last), 1);
        EXPECT_EQ(handed, 1);
        prcost_lists_free();
    });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(transactions().size(), 2u);
}

// With the services the bundles register, a project row of a works-order
// posting under DA0552 leaves its posting link in the project bill of
// materials, naming the detail of the works order's link; a project
// without a bill-of-materials version, or a code of type 'R', leaves none.
TEST(StockProjectTransactions, ProjectRowsLeaveTheirPostingLinkInTheBom) {
    for (const char* t : {TXNS, "pb/pbpost.m", "pb/pbvers.m", "pb/pborder.m", "pb/pbldet.m", "pr/prer.m"})
        clear_table(t);
    pbvers_row version{};
    std::memcpy(version.project_key, "P2                  ", 20);
    std::memcpy(version.version, "001", 3);
    put_row("pb/pbvers.m", version);
    // The two codes differ in their type, so the missing link for R1 can be put down to type 'R'.
    for (const auto& [code, type] : {std::pair{"E1", 'E'}, std::pair{"R1", 'R'}}) {
        prer_row expense{};
        field_set(expense.code, code);
        expense.code_type[0] = type;
        put_row("pr/prer.m", expense);
    }
    pborder_row link{};
    std::memcpy(link.detail_key, "DET000009   ", 12);
    // The order reference equals the reference of the posting template below. That match leads
    // from the posting to the detail DET000009.
    std::memcpy(link.order_ref, "WO00000001", 10);
    link.link_type[0] = 'W';
    field_set(link.line_no, "    ");
    put_row("pb/pborder.m", link);
    pbldet_row detail{};
    std::memcpy(detail.detail_key, "DET000009   ", 12);
    put_row("pb/pbldet.m", detail);

    // The length of the log is noted first, so that the check inside looks at what this posting
    // added and not at earlier tests' lines.
    const size_t logged = slurp(runlog_path()).size();
    const child_result r = in_process([&] {
        set_projects({"DA0552"});
        see_projects();
        bundle_common_hooks();
        prcost_lists_init();
        prcost_list_add(prcost_list_move(), "P2", "E1", "", 50);
        prcost_list_add(prcost_list_move(), "P3", "E1", "", 20);  // no version of its bill
        prcost_list_add(prcost_list_move(), "P2", "R1", "", 30);  // a revenue code
        const std::vector<char> t = posting_template("1000-STOCK", "WO00000001", 0);
        stprtr_row last{};
        EXPECT_EQ(prcost_post_list(1, 'F', prcost_list_move(), t.data(), last), 1);
        prcost_lists_free();
        EXPECT_EQ(slurp(runlog_path()).substr(logged), "");
    });
    EXPECT_EQ(r.status, 0);
    // All three entries become transactions, the ones without a link included. The missing version
    // and the 'R' code hold back just the link.
    EXPECT_EQ(transactions().size(), 3u);
    std::vector<pbpost_row> links;
    const int h = dbi_open("pb/pbpost.m", 0, 0, 0);
    pbpost_row row{};
    for (int mode = DBI_FIRST; dbi_read(h, mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        links.push_back(row);
    dbi_close(h, 0);
    ASSERT_EQ(links.size(), 1u);
    // The link holds the first 26 characters of the transaction key, code and reference, without
    // the sequence.
    EXPECT_EQ(std::string(links[0].posting_ref, 26), "1000-STOCK      WO00000001");
    EXPECT_EQ(std::string(links[0].detail_ref, 9), "DET000009");
    EXPECT_EQ(std::string(links[0].order_detail, 9), "DET000009");
}

}  // namespace
