// Customer and product hierarchies of the charge schemes: the walk up the
// link rows, the answer rings, the group letter that places a product, and
// the hierarchy quantity of an order's lines.
#include "sales/charges/charge_hierarchies.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "records/catalogue/catalogue.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/token_kinds.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace charge_test;
using namespace common_test;

// The call runs during static initialisation, so the temporary company is asked for before gtest
// starts the suite set-up that writes the first rows.
TempCompanyEnvironment* const company = temp_company();

// Builds a link row with the parent at byte 0 and the code at byte 10, each padded with blanks to
// 10. An empty parent therefore becomes ten blanks, which is how the top of a hierarchy is stored.
void link(const char* file, const char* dirkey, const char* parent, const char* code) {
    char row[42] = {};
    put_text(row, parent, 10, true);
    put_text(row + 10, code, 10, true);
    write_row(dirkey, file, row);
}
void customer_link(const char* parent, const char* code) { link("slcusths.m", "SLFILESDD", parent, code); }
void product_link(const char* parent, const char* code) { link("sthier.m", "STFILESDD", parent, code); }

// Writes a pair of rows, since the hierarchy code sits in the extension row and not in the
// customer row. An empty hierarchy still writes the extension row, with zero bytes in place of a
// code, so that case differs from a customer who has no rows.
void customer(const char* code, const char* hierarchy) {
    char row[1302] = {};
    put_text(row, code, 8, false);
    write_row("SLFILESDD", "slcust.m", row);
    char ext[21] = {};
    put_text(ext, code, 10, false);
    put_text(ext + 10, hierarchy, 10, false);
    write_row("SLFILESDD", "slcusthl.m", ext);
}

CGToken text_part(const char* text) {
    CGToken t;
    t.kind = CG_LITERALPARAM;
    t.text = text;
    t.value = cg_text(text);
    return t;
}

// The answer of function over texts.
CGValue call(const char* function, std::initializer_list<const char*> texts) {
    // The first sub-token names the function and the arguments follow it, so two texts make three
    // sub-tokens. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
    // function that returns a value.
    CGToken t;
    t.kind = CG_SPECIAL;
    t.text = function;
    t.sub_tokens = std::make_unique<CGTokenList>();
    CGToken head;
    head.kind = CG_SPECIAL;
    head.text = function;
    std::snprintf(head.table, sizeof head.table, "%s", function);
    t.sub_tokens->tokens.push_back(std::move(head));
    for (const char* s : texts) t.sub_tokens->tokens.push_back(text_part(s));
    EXPECT_EQ(CGCalculateSpecialTokenValue(t), -1) << function;
    return t.value;
}

class Hierarchies : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // C1 sits under two parents; only the second (P2) leads up to TOP.
        customer_link("", "TOP");
        // The first argument is the parent: this row places P2 below TOP, and the later rows place
        // C1 below P1 and P2. ELSE has no row of its own, so the branch through P1 ends there.
        customer_link("TOP", "P2");
        customer_link("ELSE", "P1");
        customer_link("P1", "C1");
        customer_link("P2", "C1");
        // A cycle that never reaches TOP.
        customer_link("LOOPB", "LOOPA");
        customer_link("LOOPA", "LOOPB");
        customer("CUST01", "C1");
        customer("CUST02", "TOP");
        customer("CUST03", "LOOPA");
        customer("CUST04", "");
    }
    // The rings outlive a test, so they are emptied each time; otherwise an answer stored by one
    // test could stand in for the walk that another means to check.
    void SetUp() override { CGClearHierCache(); }
};

TEST_F(Hierarchies, CustomerAnswersByTheWalkUpTheLinks) {
    const struct {
        const char* customer;
        const char* hierarchy;
        int answer;
        bool walked;  // an answer is cached only after a walk
    } cases[] = {
        {"CUST02", "TOP", -1, false},  // its own code: no walk
        {"CUST01", "TOP", -1, true},   // through the second of two parents
        {"CUST01", "ELSE", -1, true},  // through the first
        {"CUST01", "NONE", 0, true},
        {"CUST03", "TOP", 0, true},    // a cycle ends as not found
        {"CUST04", "TOP", 0, false},   // no hierarchy code
        {"NOBODY", "TOP", 0, false},
    };
    for (const auto& c : cases) {
        CGClearHierCache();
        const CGValue v = call("CustomerHierarchy", {c.customer, c.hierarchy});
        EXPECT_EQ(v.type, 'B') << c.customer << " " << c.hierarchy;
        EXPECT_EQ(v.v.i, c.answer) << c.customer << " " << c.hierarchy;
        int cached = 0;
        char code[11] = {};
        // The ring is keyed by the hierarchy code that the walk started from, not by the customer:
        // the probe for CUST01 uses C1 and the one for CUST03 uses LOOPA.
        std::snprintf(code, sizeof code, "%s", std::strcmp(c.customer, "CUST01") == 0 ? "C1" : "LOOPA");
        EXPECT_EQ(GetFromHierCache('C', code, c.hierarchy, &cached) != 0, c.walked) << c.customer;
    }
}

TEST_F(Hierarchies, AWalkEndsOnACycleOfAnyLength) {
    const int handle = FileOpen(CG_CUSTHIER_FILE, 1);
    ASSERT_GE(handle, 0);
    // The parent of LOOPA is LOOPB, whose parent is LOOPA again. That equals start, so the branch
    // ends without having met TOP.
    EXPECT_EQ(CGHierIsDescendant("LOOPA", "LOOPA", "TOP", handle), 0);
    // X matches no row, so the stop at start plays no part here. The one link above LOOPB is
    // LOOPA, the code looked for.
    EXPECT_EQ(CGHierIsDescendant("X", "LOOPB", "LOOPA", handle), -1) << "the parent itself is found";
    EXPECT_EQ(CGHierIsDescendant("C1", "C1", "TOP", handle), -1);
    EXPECT_EQ(CGHierIsDescendant("C1", "UNKNOWN", "TOP", handle), 0);
}

TEST_F(Hierarchies, TheRingKeepsTheNewest200Answers) {
    // Fills the ring exactly to CG_HIER_CACHE_SIZE, with 0 for even numbers and -1 for odd ones,
    // so K0 is the oldest entry and is still present.
    for (int n = 0; n < 200; ++n) AddToHierCache('C', ("K" + std::to_string(n)).c_str(), "H", n % 2 ? -1 : 0);
    int answer = 7;
    ASSERT_EQ(GetFromHierCache('C', "K0", "H", &answer), -1);
    AddToHierCache('C', "K200", "H", -1);
    EXPECT_EQ(GetFromHierCache('C', "K0", "H", &answer), 0) << "the 201st overwrote the first";
    EXPECT_EQ(GetFromHierCache('C', "K1", "H", &answer), -1);
    // K200 took the place of K0, which leaves the first K1 entry, with answer -1, as the oldest.
    // This add takes its place, and the lookup below gives 0.
    AddToHierCache('C', "K1", "H", 0);
    ASSERT_EQ(GetFromHierCache('C', "K1", "H", &answer), -1);
    EXPECT_EQ(answer, 0) << "the newest equal entry answers";
    EXPECT_EQ(GetFromHierCache('P', "K1", "H", &answer), 0) << "the rings are apart";
}

TEST_F(Hierarchies, ProductsArePlacedByTheirGroupLetter) {
    product_link("", "PTOP");
    product_link("PTOP", "PMID");
    product_link("PMID", "PLOW");
    char control[12] = {};
    put_text(control, "B", 2, false);
    // The Y in the last byte makes B a group that takes hierarchy codes. No control row is written
    // for A, so A is passed over although the stock row has a code for it.
    control[11] = 'Y';
    write_row("STFILESDD", "stpgcon.m", control);
    char stock[1734] = {};
    put_text(stock, "W1", 2, true);
    put_text(stock + 2, "PROD1", 20, false);
    put_text(stock + 464, "PLOW", 10, false);  // group B
    // With this code in use the product would sit at PTOP itself, and the PMID and PLOW cases
    // below would answer 0. Their -1 shows that the code of group B was read.
    put_text(stock + 452, "PTOP", 10, false);  // group A: not the letter in use
    write_row("STFILESDD", "stock.m", stock);
    EXPECT_STREQ(CGHierarchyGroupLetter(), "B");
    const struct {
        const char* hierarchy;
        // PLOW is the product's own code, PMID lies one link above it and PTOP two links above.
        int answer;
    } cases[] = {{"PTOP", -1}, {"PMID", -1}, {"PLOW", -1}, {"OTHER", 0}};
    for (const auto& c : cases) {
        const CGValue v = call("ProductHierarchy", {"W1PROD1", c.hierarchy});
        EXPECT_EQ(v.v.i, c.answer) << c.hierarchy;
    }
    EXPECT_EQ(call("ProductHierarchy", {"W1NOSUCH", "PTOP"}).v.i, 0);
}

// A product line of the order with quantity in unit.
void quantity_line(const char* order, int line, const char* product, const char* unit, double quantity) {
    char row[899] = {};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%04d", order, line);
    put_text(row, key, 14, false);
    row[16] = 'P';
    put_text(row + 18, "W1", 2, false);
    put_text(row + 22, product, 20, false);
    put_text(row + 66, unit, 4, false);
    std::memcpy(row + 507, &quantity, sizeof quantity);
    write_row("OPFILESDD", "opdet.m", row);
}

void unit_row(const char* code) {
    char row[104] = {};
    put_text(row, code, 6, false);
    put_text(row + 8, code, 10, false);
    row[52] = '2';
    write_row("STFILESDD", "stunitd.m", row);
}

TEST_F(Hierarchies, UnconvertibleLinesAreLoggedAndShownOncePerCalculation) {
    install_projects({"DA0514"});  // the engine's own conversions never open the screen
    unit_row("EA");
    unit_row("BOX");
    quantity_line("HQ00000001", 1, "PROD1", "EA", 4);
    quantity_line("HQ00000001", 2, "PROD1", "BOX", 2);
    quantity_line("HQ00000001", 3, "PROD1", "BOX", 3);
    quantity_line("HQ00000001", 4, "PROD1", "EA", 1.5);
    // Taken before the child process starts, so the count at the end covers what the child adds to
    // the log.
    const LogMark log;
    const child_result r = in_process([] {
        // Setting the flag to -1 arms the pop-up again, as at the start of a calculation. The
        // second call leaves the flag alone and so adds log entries but no pop-up.
        unit_conv_warning = -1;
        const CGValue first = call("CGHierSumQty", {"HQ00000001", "EA", ""});
        EXPECT_EQ(first.type, 'N');
        EXPECT_DOUBLE_EQ(first.v.n, 5.5) << "the two BOX lines do not convert";
        call("CGHierSumQty", {"HQ00000001", "EA", ""});
        unit_conv_warning = -1;  // the next calculation
        call("CGHierSumQty", {"HQ00000001", "EA", ""});
    }, "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0);
    size_t shown = 0;
    for (size_t at = r.transcript.find("no conversion to the unit"); at != std::string::npos;
         at = r.transcript.find("no conversion to the unit", at + 1))
        ++shown;
    // One pop-up comes from the first call and one from the call after the flag is set again.
    EXPECT_EQ(shown, 2u) << r.transcript;
    // Two BOX lines in each of three sums make six entries.
    EXPECT_EQ(log.count("No unit conversion"), 6) << "one entry per line and sum";
}

}  // namespace
