// Free stock, line unit quantities and the product-group rights of
// restricted purchase users, on a temporary company.
#include "common/stock/stock_access/stock_access.h"

#include <array>
#include <cstring>
#include <string>
#include <tuple>

#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/branches.h"
#include "records/services/services_test_support.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_POUSER = 26;
constexpr int FILE_POUSERLOC = 646;
constexpr int FILE_POUSERPG = 647;

// Copies byte by byte because the packed offsets need not be aligned: 618, for instance, is not a
// multiple of eight.
void put_double(char* p, int off, double v) { std::memcpy(p + off, &v, sizeof v); }

// Builds a raw 1734-byte stock row whose unset bytes stay NUL. The warehouse takes exactly two
// bytes, so wh must have at least two characters. The product follows from byte 2 with at most 20
// characters, ended by a NUL and not padded with blanks.
std::string stock_row(const char* wh, const char* product, double physical, double allocated, double inspection) {
    std::string r(1734, '\0');
    std::memcpy(r.data(), wh, 2);
    std::snprintf(r.data() + 2, 21, "%s", product);
    std::snprintf(r.data() + 332, 11, "EACH");
    put_double(r.data(), 618, physical);
    put_double(r.data(), 626, allocated);
    put_double(r.data(), 1282, inspection);
    return r;
}

// Writes the stock row with its two reservation extension columns.
void write_stock(std::string row, double reserved, double project_reserved) {
    // Both quantities must lie inside these 343 bytes; the later one ends at byte 337.
    std::array<char, 343> x{};
    put_double(x.data(), 107, reserved);
    put_double(x.data(), 329, project_reserved);
    FXMarkColumns(FILE_STOCK, -1);
    // A failed ASSERT_EQ returns from write_stock only, so the caller's body still runs on and
    // notes its values.
    ASSERT_EQ(FileWritex(FILE_STOCK, 2, -1, row.data(), x.data(), 0, 0, 0), 1) << errcode;
}

// Gives each test a fresh setup of company c1 with two quantity decimals, which is why the
// expected texts read 7.00 and not 7. Tests add their own project codes and keys before they open
// the company.
class StockAccess : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        make_company("c1");
        set_key("c1", "STQTYDEC", "2");
    }
};

// The row has 10 physical, 3 allocated and 1 under inspection, with 2 reserved and 1
// project-reserved in the extension. Plain is 10 - 3 = 7. DA0481 takes off the 2 reserved, giving
// 5. FORBIDDEN takes off the 1 under inspection while WARNING does not, and both deductions
// together give 7 - 2 - 1 = 4. With DA0558 as well the answer is 6, not the 4 that subtracting
// both reservations would give.
TEST_F(StockAccess, FreeStockLessAllocatedReservedAndInspection) {
    struct {
        const char* name;
        std::initializer_list<const char*> projects;
        const char* inspect;
        const char* expected;
    } cases[] = {
        {"plain", {}, "NONE", "7.00"},
        {"reserved", {"DA0481"}, "NONE", "5.00"},
        {"project_reserved", {"DA0481", "DA0558"}, "NONE", "6.00"},
        {"forbidden", {}, "FORBIDDEN", "6.00"},
        {"warning", {}, "WARNING", "7.00"},
        {"reserved_forbidden", {"DA0481"}, "FORBIDDEN", "4.00"},
    };
    for (const auto& c : cases) {
        // The list replaces that of the case before: "forbidden" expects 7 - 1 = 6, which holds
        // only when the reservation of 2 no longer counts.
        set_projects("c1", c.projects);
        set_key("c1", "STINSPECT", c.inspect);
        set_key("c1", "PR_INSTAL", "YES");
        const std::string product = c.name;  // each case its own stock row
        // Projects and keys are set before this point because the body opens the company itself.
        // Its results come back as text, written with note and read with child_value.
        const child_run run = in_process([&product] {
            open_company("c1");
            const std::string row = stock_row("01", product.c_str(), 10, 3, 1);
            write_stock(row, 2, 1);
            // Room for 20 characters and the closing NUL. The width check shows that the text is
            // always filled up to 20, so the blanks are trimmed before the value is compared.
            char text[21];
            stock_free_qty_text(text, row.data());
            note("free", std::string(rtrim(text)));
            note("width", static_cast<long>(std::strlen(text)));
        });
        EXPECT_EQ(child_value(run.out, "free"), c.expected) << c.name << run.transcript;
        EXPECT_EQ(child_value(run.out, "width"), "20") << c.name;
    }
}

// With DA0545 the two rows of type 063 are held back, with or without a reason: 10 - 3 - 1.5 - 2 =
// 3.50. The 4 of type 062 must stay out, or the result would fall to -0.50. Without the project
// the same rows change nothing and 7.00 remains.
TEST_F(StockAccess, HeldStockIsNotFree) {
    for (const bool held_stock : {false, true}) {
        set_projects("c1", held_stock ? std::initializer_list<const char*>{"DA0545"}
                                      : std::initializer_list<const char*>{});
        const child_run run = in_process([] {
            open_company("c1");
            // 1.5 held under a reason, 2 without one, and a status code that holds nothing back.
            const int h = dbi_open("st/ststcode.m", 1, 0, 1);
            for (const auto& [type, code, qty] : {std::tuple{"063", "DAM", 1.5}, std::tuple{"063", "", 2.0},
                                                  std::tuple{"062", "A", 4.0}}) {
                // The text fills 2 + 20 + 3 + 10 = 35 bytes, the NUL stands at byte 35 and the
                // quantity takes bytes 36 to 43, which makes 44.
                char row[44] = {};
                std::snprintf(row, 36, "01%-20.20s%-3.3s%-10.10s", "HELD", type, code);
                row[35] = '\0';
                std::memcpy(row + 36, &qty, sizeof qty);
                dbi_write(h, row, sizeof row, 0);
            }
            dbi_close(h, 0);
            const std::string row = stock_row("01", "HELD", 10, 3, 0);
            char text[21];
            stock_free_qty_text(text, row.data());
            note("free", std::string(rtrim(text)));
        });
        EXPECT_EQ(child_value(run.out, "free"), held_stock ? "3.50" : "7.00") << run.transcript;
    }
}

// The base is 10 - 3 = 7, and an amended line of 4 for the same product gets its own 4 back,
// making 11. The cases that expect 7 each change one thing from the first: not amending, another
// line type, another product, another warehouse or the unit "*value". A key without trailing
// blanks must still match.
TEST_F(StockAccess, AnAmendedLineCountsItsOwnQuantityAsFree) {
    struct {
        const char* name;
        bool amending;
        char type;
        const char* key;
        const char* unit;
        const char* expected;
    } cases[] = {
        {"amended", true, 'P', "01WIDGET", "EACH", "11.00"},
        {"new line", false, 'P', "01WIDGET", "EACH", "7.00"},
        {"service line", true, 'S', "01WIDGET", "EACH", "7.00"},
        {"other product", true, 'P', "01GADGET", "EACH", "7.00"},
        {"other warehouse", true, 'P', "02WIDGET", "EACH", "7.00"},
        {"key not padded", true, 'P', "01WIDGET", "EACH", "11.00"},
        {"value line", true, 'P', "01WIDGET", "*value", "7.00"},
    };
    set_projects("c1", {"DA0481"});
    const child_run run = in_process([&cases] {
        open_company("c1");
        const std::string raw = stock_row("01", "WIDGET", 10, 3, 0);
        // Stored with no reservations, so DA0481 being on takes nothing off the expected
        // quantities.
        write_stock(raw, 0, 0);
        // The keyword struct is needed because the helper function stock_row above hides the type
        // of the same name. The copy takes sizeof row bytes, so the raw row must be at least as
        // long as the type.
        struct stock_row row{};
        std::memcpy(&row, raw.data(), sizeof row);
        for (const auto& c : cases) {
            // Holds the 22-character stock key, two of warehouse and 20 of product, and its NUL.
            char key[23];
            std::snprintf(key, sizeof key, "%-22.22s", c.key);
            const bool padded = std::string(c.name) != "key not padded";
            const free_qty_line line{c.amending, c.type, padded ? key : c.key, c.unit, 4};
            // Made anew for each case, so no free quantity carries over from the case before.
            free_qty_context context{2, 0};
            stock_free_qty(context, &line, row, nullptr);
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", context.free_qty);
            note(c.name, text);
        }
        // Without a line, and with the extension given by the caller.
        std::array<char, 343> x{};
        // The stored row has 0 reserved and these columns have 2, so the expected 10 - 3 - 2 =
        // 5.00 shows that the caller's extension is the one used.
        put_double(x.data(), 107, 2);
        // std::to_string writes six decimals; the first four characters of 5.000000 are 5.00.
        note("no_line", std::to_string(stock_free_qty(row, x.data(), 2)).substr(0, 4));
    });
    for (const auto& c : cases) EXPECT_EQ(child_value(run.out, c.name), c.expected) << c.name << run.transcript;
    EXPECT_EQ(child_value(run.out, "no_line"), "5.00") << run.transcript;
}

// Only the row of O'NEIL itself may be held back: 10 - 3 - 1.5 = 5.50. A search cut off at the
// quote would find product O and give 3.00, and one that matched only the beginning would add
// O'NEILL and give 3.50.
TEST_F(StockAccess, HeldStockOfAProductWithAQuote) {
    set_projects("c1", {"DA0545"});
    const child_run run = in_process([] {
        open_company("c1");
        const int h = dbi_open("st/ststcode.m", 1, 0, 1);
        for (const auto& [product, qty] : {std::pair{"O'NEIL", 1.5}, std::pair{"O", 4.0}, std::pair{"O'NEILL", 2.0}}) {
            char row[44] = {};
            std::snprintf(row, 36, "01%-20.20s%-3.3s%-10.10s", product, "063", "DAM");
            row[35] = '\0';
            std::memcpy(row + 36, &qty, sizeof qty);
            dbi_write(h, row, sizeof row, 0);
        }
        dbi_close(h, 0);
        note("free", std::to_string(stock_free_qty_of(stock_row("01", "O'NEIL", 10, 3, 0).data(), 2)).substr(0, 4));
    });
    EXPECT_EQ(child_value(run.out, "free"), "5.50") << run.transcript;
}

// po_user_row answers -1 when the user may use the location and 0 when not. It is -1 without a
// purchase user row, with only the groups restricted, for a blank location and for a listed one.
// The steps build on each other, as each written row stays for the later questions.
TEST_F(StockAccess, LocationsOfRestrictedUsers) {
    set_projects("c1", {"DA0432"});
    const child_run run = in_process([] {
        setenv("VESTRA_USER", "buyer", 1);
        open_company("c1");
        note("no_user_row", po_user_row("NORTH"));
        std::array<char, 167> user{};
        std::array<char, 214> x{};
        // The user code takes at most eight characters and a NUL; the same buffer is reused below
        // for the second user.
        std::snprintf(user.data(), 9, "buyer");
        x[212] = 'y';  // groups restricted, locations not
        FXMarkColumns(FILE_POUSER, -1);
        FileWritex(FILE_POUSER, 2, -1, user.data(), x.data(), 0, 0, 0);
        note("groups_only", po_user_row("NORTH"));
        std::snprintf(user.data(), 9, "keeper");
        x[210] = 'y';  // locations restricted, groups not
        x[212] = 'n';
        FXMarkColumns(FILE_POUSER, -1);
        FileWritex(FILE_POUSER, 2, -1, user.data(), x.data(), 0, 0, 0);
        // The user is changed while the company stays open, and the next question already answers
        // for keeper.
        setenv("VESTRA_USER", "keeper", 1);
        note("none_listed", po_user_row("NORTH"));
        note("groups_free", po_user_check("FIX", "", ""));  // not restricted to groups
        note("blank", po_user_row("  "));
        std::array<char, 19> loc{};
        // The user code is padded to eight characters so that the location starts at byte 8. The
        // quote in it checks that such a code is found, while NORTH stays refused.
        std::snprintf(loc.data(), 19, "%-8.8s%s", "keeper", "NOR'TH");
        FileWrite(FILE_POUSERLOC, 2, loc.data(), 0);
        note("listed", po_user_row("NOR'TH"));
        note("other", po_user_row("NORTH"));
    });
    EXPECT_EQ(child_value(run.out, "no_user_row"), "-1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "groups_only"), "-1");
    EXPECT_EQ(child_value(run.out, "none_listed"), "0");
    EXPECT_EQ(child_value(run.out, "groups_free"), "1");
    EXPECT_EQ(child_value(run.out, "blank"), "-1");
    EXPECT_EQ(child_value(run.out, "listed"), "-1");
    EXPECT_EQ(child_value(run.out, "other"), "0");
}

// The zero-filled row has no decimals of its own, so STQTYDEC applies and 2.5 is shown as 2.50.
TEST_F(StockAccess, DecimalsOfTheProductBeforeTheSystemKey) {
    const child_run run = in_process([] {
        open_company("c1");
        std::string row = stock_row("01", "BOLT", 2.5, 0, 0);
        char text[21];
        stock_free_qty_text(text, row.data());
        note("default", std::string(rtrim(text)));
        // The character '0' and not a NUL: it asks for no decimals, where the NUL before it left
        // the choice to the system key.
        row[496] = '0';
        stock_free_qty_text(text, row.data());
        note("own", std::string(rtrim(text)));
    });
    EXPECT_EQ(child_value(run.out, "default"), "2.50");
    EXPECT_EQ(child_value(run.out, "own"), "3");  // rounded half away from zero
}

// Four line quantities are converted by the factor and operator of the line. Dividing by 12 turns
// 12, 6, 3 and 24 into 1, 0.5, 0.25 and 2, and a factor of 0 leaves them unchanged, just as 1
// does.
TEST_F(StockAccess, LineUnitQuantities) {
    struct {
        double factor;
        char op;
        char flag;
        double expected[4];
    } cases[] = {
        {1, '*', 'D', {12, 6, 3, 24}},
        {0, '*', 'D', {12, 6, 3, 24}},
        {12, '/', 'D', {1, 0.5, 0.25, 2}},
        {12, '/', ' ', {1, 0.5, 0.25, 24}},  // no discount type: the fourth is copied
    };
    for (const auto& c : cases) {
        std::string line(899, '\0');
        put_double(line.data(), 226, 12);
        put_double(line.data(), 234, 6);
        put_double(line.data(), 242, 3);
        put_double(line.data(), 266, 24);
        put_double(line.data(), 467, c.factor);
        line[441] = c.op;
        line[188] = c.flag;
        line_unit_qtys(line.data(), 2);
        // Listed in the order of the source quantities, not of the offsets: the third goes to 555
        // and the fourth to 547.
        const int to[] = {531, 539, 555, 547};
        for (int i = 0; i < 4; ++i) {
            double v = 0;
            std::memcpy(&v, line.data() + to[i], sizeof v);
            EXPECT_DOUBLE_EQ(v, c.expected[i]) << c.factor << c.op << c.flag << " value " << i;
        }
    }
}

// Here 1 means access and 0 means none, unlike the -1 and 0 of po_user_row. A restricted user
// needs just one of the product's groups listed, so O'NEIL is enough although FIX is not. Groups
// that are all empty, blank or null are allowed even to a restricted user.
TEST_F(StockAccess, ProductGroupsOfRestrictedUsers) {
    set_projects("c1", {"DA0432"});
    const child_run run = in_process([] {
        setenv("VESTRA_USER", "buyer", 1);
        open_company("c1");
        std::string row = stock_row("01", "BOLT", 1, 0, 0);
        std::snprintf(row.data() + 452, 11, "FIX");
        std::snprintf(row.data() + 476, 11, "O'NEIL");
        note("no_user_row", stock_user_access(row.data()));
        std::array<char, 167> user{};
        std::array<char, 214> x{};
        std::snprintf(user.data(), 9, "buyer");
        x[212] = 'y';
        FXMarkColumns(FILE_POUSER, -1);
        FileWritex(FILE_POUSER, 2, -1, user.data(), x.data(), 0, 0, 0);
        note("none_listed", stock_user_access(row.data()));
        note("all_blank", po_user_check("", " ", nullptr));
        std::array<char, 19> group{};
        std::snprintf(group.data(), 19, "%-8.8s%s", "buyer", "O'NEIL");
        FileWrite(FILE_POUSERPG, 2, group.data(), 0);
        note("third_listed", stock_user_access(row.data()));
        note("other_groups", po_user_check("FIX", "PAINT", ""));
        // The restriction belongs to buyer's row, so the same FIX is open to clerk.
        setenv("VESTRA_USER", "clerk", 1);
        note("other_user", po_user_check("FIX", "", ""));
    });
    EXPECT_EQ(child_value(run.out, "no_user_row"), "1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "none_listed"), "0");
    EXPECT_EQ(child_value(run.out, "all_blank"), "1");
    EXPECT_EQ(child_value(run.out, "third_listed"), "1");
    EXPECT_EQ(child_value(run.out, "other_groups"), "0");
    EXPECT_EQ(child_value(run.out, "other_user"), "1");  // no purchase user row of his own
}

// Branch N1 has warehouse 01 and S1 has 03; user north belongs to N1, user both to N1 and S1. The
// stock lies in warehouse 03, so with the restriction on it is closed to north.
TEST_F(StockAccess, BranchRulesHoldOnlyWhileTheRestrictionIsOn) {
    set_projects("c1", {"DA0744"});
    // The lengths are given because the rows contain NULs, at which a plain string would end. The
    // literals are split because \0 followed directly by 01 would be read as one octal escape.
    put_rows("c1", "st/stkwbr.m", {std::string("N1\0" "01\0", 6), std::string("S1\0" "03\0", 6)});
    put_rows("c1", "st/stkubr.m", {std::string("north   N1\0", 11), std::string("both    N1\0", 11),
                                   std::string("both    S1\0", 11)});
    const child_run run = in_process([] {
        setenv("VESTRA_USER", "north", 1);
        open_company("c1");
        const std::string south = stock_row("03", "BOLT", 1, 0, 0);
        note("off", stock_user_access(south.data()));
        branch_restrict_flag(1);
        note("on", stock_user_access(south.data()));
        setenv("VESTRA_USER", "both", 1);
        // A preset branch narrows the user's own branches to that one: S1 reaches warehouse 03 and
        // N1 does not, though the user has both. A blank preset leaves all his branches in play.
        note("both_in_preset", stock_user_access_branch(south.data(), "S1"));
        note("both_other_preset", stock_user_access_branch(south.data(), "N1"));
        note("both_no_preset", stock_user_access_branch(south.data(), "  "));
        // With the flag off even the N1 preset, refused a moment ago, no longer counts.
        branch_restrict_flag(0);
        note("both_off", stock_user_access_branch(south.data(), "N1"));
    });
    EXPECT_EQ(child_value(run.out, "off"), "1") << run.transcript;
    EXPECT_EQ(child_value(run.out, "on"), "0");
    EXPECT_EQ(child_value(run.out, "both_in_preset"), "1");
    EXPECT_EQ(child_value(run.out, "both_other_preset"), "0");
    EXPECT_EQ(child_value(run.out, "both_no_preset"), "1");
    EXPECT_EQ(child_value(run.out, "both_off"), "1");
}

}  // namespace
