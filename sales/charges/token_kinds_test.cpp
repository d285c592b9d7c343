// Token kinds, token columns and the solvers of composite tokens on the
// temporary company: its seeded token tables, and units, currencies and
// rates written here.
#include "sales/charges/token_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "platform/base/dates.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "tables/charge_repository.h"
#include "records/lists/linked_list.h"
#include "tables/units.h"

namespace {

using namespace charge_test;

// Set during static initialisation, so the temporary company is obtained before the suite's set-up
// writes the first row into its tables.
TempCompanyEnvironment* const company = temp_company();

// Lays the record out by byte offset: the code goes in twice, 6 wide at the start and 10 wide at
// offset 8. Whatever is not set here stays a zero byte.
void unit_row(const char* code) {
    char row[104] = {};
    put_text(row, code, 6, false);
    put_text(row + 8, code, 10, false);
    row[52] = '2';
    write_row("STFILESDD", "stunitd.m", row);
}

// Writes one direction only, from_unit to to_unit; the other members stay zero. The factor
// multiplies, so EA to BOX with 0.25 turns 6 EA into 1.5 BOX.
void conversion_row(const char* from, const char* to, double factor) {
    stunitc_row r{};
    std::snprintf(r.from_unit, sizeof r.from_unit, "%s", from);
    std::snprintf(r.to_unit, sizeof r.to_unit, "%s", to);
    r.method = ' ';
    r.conv_method[0] = '*';
    r.conv_factor = factor;
    // The struct is copied bytewise into a char array of exactly its size, because the row
    // builders here all hand write_row a char array.
    char row[sizeof r];
    std::memcpy(row, &r, sizeof r);
    write_row("STFILESDD", "stunitc.m", row);
}

// The four key parts are padded with blanks to 3, 2, 3 and 2 characters, ten in all: "USD", "26",
// "GBP", "YR" give "USD26GBPYR". An empty part becomes blanks, so the parts behind it keep their
// positions.
void currency_row(const char* a, const char* year, const char* b, const char* type, char op, char freq) {
    currency_rec r{};
    char key[16];
    std::snprintf(key, sizeof key, "%-3.3s%-2.2s%-3.3s%-2.2s", a, year, b, type);
    // Copies the ten key characters over the leading members in one go, without the terminator,
    // which would otherwise spill into the byte after the key.
    std::memcpy(&r, key, 10);
    r.operator_[0] = op;
    r.frequency[0] = freq;
    r.decimals = 2;
    char row[sizeof r];
    std::memcpy(row, &r, sizeof r);
    write_row("CEFILESDD", "cencur.m", row);
}

// The definition must be the same ten characters that currency_row built for the pair, or the rate
// belongs to no pair. Ten blanks follow it, making a key of 20 characters.
void rate_row(const char* definition, double value) {
    cerate_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%-8.8s%-2.2s", definition, "", "");
    std::memcpy(&r, key, 20);
    r.rate = value;
    char row[sizeof r];
    std::memcpy(row, &r, sizeof r);
    write_row("CEFILESDD", "cerate.m", row);
}

// A token as the tokeniser makes it: its sub-tokens from the text.
CGToken made(const char* text) {
    CGTokenList tokens;
    int error = 0;
    // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function returning
    // void. A failure is recorded and the code below carries on.
    EXPECT_EQ(CreateElementLists(text, nullptr, &tokens, nullptr, "op_order_entry", false, &error), -1)
        << text << " error " << error;
    // Guards front(), which is undefined on an empty list, when the text could not be tokenised.
    if (tokens.tokens.empty()) return CGToken{};
    return std::move(tokens.tokens.front());
}

// Builds a leaf with its kind given by hand, so solver tests need neither the tokeniser nor the
// token tables. The value is left out for parts whose text is itself the datum, such as the unit
// code BOX or the qualifier FULL.
CGToken sub(int kind, const char* text, CGValue value = CGValue{}) {
    CGToken t;
    t.kind = kind;
    t.text = text;
    t.value = value;
    return t;
}

// Joins leaves into a composite without setting a kind of its own: the kinds of the parts, in the
// order given, decide which solver runs. Kinds 1, 2, 3 and 4, for example, spell ABCD.
template <class... Parts>
CGToken composite(const char* text, Parts&&... parts) {
    CGToken t;
    t.text = text;
    t.sub_tokens = std::make_unique<CGTokenList>();
    (t.sub_tokens->tokens.push_back(std::forward<Parts>(parts)), ...);
    int n = 0;
    // Numbering starts at 1 because CGFindSubToken takes 0 to mean a search from the start.
    for (CGToken& p : t.sub_tokens->tokens) p.sequence = ++n;
    return t;
}

// The table rows are written once for the whole suite, while the engine's global block is rebuilt
// for each test. Tests may therefore change cgglob freely, but they share the rows and rely on
// some being absent.
class Tokens : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The engine runs under DA0514: a missing conversion fails quietly.
        common_test::set_projects({"DA0514"});
        common_test::see_projects();
        unit_row("KG");
        unit_row("EA");
        unit_row("LTR");
        // EA has a conversion to BOX and none to KG. The failing case of the units test depends on
        // that gap, so an EA to KG row here would break it.
        conversion_row("EA", "BOX", 0.25);
        unit_row("BOX");
        // The currencies themselves are rows with a blank first currency, year and type. JPY is
        // left out on purpose: the cases that find no rate use it.
        currency_row("", "", "GBP", "", '*', 'Y');
        currency_row("", "", "USD", "", '*', 'Y');
        currency_row("", "", "EUR", "", '*', 'Y');
        currency_row("", "", "CHF", "", '*', 'Y');
        currency_row("", "", "", "YR", ' ', 'Y');
        // USD and EUR are each paired with GBP but not with one another, so converting between
        // them has to pass through the base currency.
        currency_row("USD", "26", "GBP", "YR", '*', 'Y');
        currency_row("EUR", "26", "GBP", "YR", '*', 'Y');
        currency_row("CHF", "26", "USD", "YR", '/', 'Y');
        rate_row("USD26GBPYR", 2.0);
        rate_row("EUR26GBPYR", 4.0);
        rate_row("CHF26USDYR", 0.5);
        token_row("LTR", "CONDITION");  // a unit too
        token_row("CHF", "CONDITION");  // a currency too
        token_row("ELEVEN", "CONDITION");
        // One row more than CG_TOKEN_XREF_MAX, so the lookup must fail; TENCOLS below sits exactly
        // on the limit and must succeed.
        for (int i = 1; i <= 11; ++i) xref_row("", "op_order_entry", "ELEVEN", i, "sop_order_detail", "product");
        token_row("TENCOLS", "CONDITION");
        for (int i = 1; i <= 10; ++i) xref_row("", "op_order_entry", "TENCOLS", i, "sop_order_detail", "product");
        token_row("OWNCLASS", "CONDITION");
        // The two classes point the same token at different tables, so the table that comes back
        // shows which class supplied the row.
        xref_row("DISC", "op_order_entry", "OWNCLASS", 1, "sop_order_header", "customer");
        xref_row("", "op_order_entry", "OWNCLASS", 1, "sop_order_detail", "product");
    }
    // Clearing the whole block also drops a class or repository list that an earlier test set. The
    // values below must come after the memset.
    void SetUp() override {
        std::memset(&cgglob, 0, sizeof cgglob);
        std::snprintf(cgglob.current_class, sizeof cgglob.current_class, "DISC");
        // Four digits here, whereas the seeded currency and rate keys carry the year as "26".
        std::snprintf(cgglob.year, sizeof cgglob.year, "2026");
        std::snprintf(cgglob.currency_type, sizeof cgglob.currency_type, "YR");
        std::snprintf(cgglob.basecurr, sizeof cgglob.basecurr, "GBP");
        std::snprintf(cgglob.effective_date, sizeof cgglob.effective_date, "01/03/26");
        std::snprintf(cgglob.period, sizeof cgglob.period, "03");
    }
};

TEST_F(Tokens, KindsAreResolvedInTheirOrder) {
    // LTR and CHF are also a unit and a currency, yet give 14 because cgtoken.m is asked first.
    // SALESQTY_SALESUNIT_KG_STOCKCODE_FULL spells ABCND and takes kind 1 from its first letter;
    // KG_GBP spells CH, which no solver has, so it fails with 0.
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"SALESQTY", 1},  {"001_SALESQTY", 1}, {"LTR", 14},  {"CHF", 14}, {"KG", 3},
        {"GBP", 8},       {"SALESQTY_SALESUNIT_KG", 1},     {"LISTPRICE_TRANCURR_GBP", 6},
        {"SALESQTY_SALESUNIT_KG_STOCKCODE_FULL", 1},         {"PRICINGDATE_DATESTR", 14},
        {"ALLDISC", 12},  {"NOSUCHNAME", 0},   {"KG_GBP", 0},
    };
    for (const auto& c : cases) {
        CGToken t;
        t.text = c.text;
        // Only composites get sub-tokens. The underscore in 001_SALESQTY belongs to the
        // condition-group prefix, so that name stays a single token.
        if (std::strchr(c.text, '_') && std::strncmp(c.text, "001_", 4) != 0) {
            CGTokenList parts;
            int error = 0;
            std::string rest = c.text;
            // Blanks in place of underscores make the tokeniser return the parts as separate
            // tokens: "SALESQTY SALESUNIT KG" gives three.
            for (char& ch : rest)
                if (ch == '_') ch = ' ';
            ASSERT_EQ(CreateElementLists(rest.c_str(), nullptr, &parts, nullptr, "op_order_entry", true, &error), -1)
                << c.text;
            t.sub_tokens = std::make_unique<CGTokenList>(std::move(parts));
        }
        // Starts at a value that is no kind, so the failing cases prove that 0 is really written
        // to it.
        int kind = -5;
        EXPECT_EQ(CGResolveTokenKind(t, &kind), c.kind ? -1 : 0) << c.text;
        EXPECT_EQ(kind, c.kind) << c.text;
    }
    EXPECT_EQ(CGTokenKindCode("CONDGRP"), 16);
    EXPECT_EQ(CGTokenKindCode("NOKIND"), 0);
}

TEST_F(Tokens, TheTokeniserUsesTheTokenTables) {
    // The comparison and the 5 are separate from the token: made returns just the first token, the
    // composite with its three parts.
    const CGToken t = made("SALESQTY_SALESUNIT_KG>=5");
    EXPECT_EQ(t.kind, 1);
    ASSERT_TRUE(t.sub_tokens);
    ASSERT_EQ(t.sub_tokens->tokens.size(), 3u);
    EXPECT_EQ(t.sub_tokens->tokens[2].kind, 3);
    const CGToken line = made("001_LINETYPE==\"S\"");
    EXPECT_EQ(line.kind, 14);
    EXPECT_STREQ(line.table, "sop_order_detail");
    EXPECT_STREQ(line.columns[0], "line_type");
    CGTokenList tokens;
    int error = 0;
    // Called directly because made expects success. A name that resolves to no kind stops the
    // tokenising with error 3.
    EXPECT_EQ(CreateElementLists("NOSUCHNAME==1", nullptr, &tokens, nullptr, "op_order_entry", false, &error), 0);
    EXPECT_EQ(error, 3);
}

TEST_F(Tokens, ColumnsComeFromAtMostTenRowsOfTheClassOrTheBlankClass) {
    const struct {
        const char* name;
        int result;
        const char* table;
        const char* column;
    } cases[] = {
        {"ELEVEN", 0, "", ""},
        {"TENCOLS", -1, "sop_order_detail", "product"},
        {"OWNCLASS", -1, "sop_order_header", "customer"},
        {"LINEVALUE", -1, "sop_order_detail", "net_value"},
        {"FULL", -1, "", ""},  // a qualifier needs no columns
    };
    for (const auto& c : cases) {
        CGTokenList list;
        list.tokens.push_back(sub(CGTokenKindCode(c.name) ? CGTokenKindCode(c.name) : 14, c.name));
        // GetTokenColumnInfo is called without resolving kinds first, so they are set by hand.
        // FULL needs kind 4 to count as a qualifier and succeed with both slots blank.
        list.tokens[0].kind = std::string(c.name) == "FULL" ? 4 : std::string(c.name) == "LINEVALUE" ? 6 : 14;
        EXPECT_EQ(GetTokenColumnInfo(&list, "op_order_entry", false), c.result) << c.name;
        if (c.result) {
            EXPECT_STREQ(list.tokens[0].table, c.table) << c.name;
            EXPECT_STREQ(list.tokens[0].columns[0], c.column) << c.name;
        }
    }
    CGTokenList ten;
    ten.tokens.push_back(sub(14, "TENCOLS"));
    ASSERT_EQ(GetTokenColumnInfo(&ten, "op_order_entry", false), -1);
    // Rows numbered 1 to 10 fill slots 0 to 9, so this is the last one.
    EXPECT_STREQ(ten.tokens[0].columns[9], "product");
    std::snprintf(cgglob.current_class, sizeof cgglob.current_class, "FRT");
    CGTokenList blank;
    blank.tokens.push_back(sub(14, "OWNCLASS"));
    ASSERT_EQ(GetTokenColumnInfo(&blank, "op_order_entry", false), -1);
    EXPECT_STREQ(blank.tokens[0].table, "sop_order_detail") << "no rows of the class: the blank class's";
    CGTokenList none;
    none.tokens.push_back(sub(14, "OWNCLASS"));
    EXPECT_EQ(GetTokenColumnInfo(&none, "another_option", false), 0) << "no rows for the option";
}

TEST_F(Tokens, UnitsAreConvertedAndSplitIntoPartAndFull) {
    // With 4 EA to a BOX, 10 EA are 2.5 BOX: PART gives 0.5 and FULL gives 2. 8 EA are exactly 2
    // BOX, so PART is 0, which is still a success. HALF is not a qualifier and fails.
    const struct {
        const char* qualifier;
        double quantity;
        int result;
        double value;
    } cases[] = {
        {"PART", 10, -1, 0.5}, {"FULL", 10, -1, 2}, {"HALF", 10, 0, 0}, {"PART", 8, -1, 0},
    };
    for (const auto& c : cases) {
        CGToken t = composite("SALESQTY_SALESUNIT_BOX_FULL", sub(1, "SALESQTY", cg_number(c.quantity)), sub(2, "SALESUNIT", cg_text("EA")),
                               sub(3, "BOX"), sub(4, c.qualifier));
        EXPECT_EQ(CalcValOfCombSpecialOrSchemeToken(t), c.result) << c.qualifier << " " << c.quantity;
        if (c.result) {
            EXPECT_EQ(t.value.type, 'N');
            EXPECT_DOUBLE_EQ(t.value.v.n, c.value) << c.qualifier;
        }
    }
    CGToken plain = composite("SALESQTY_SALESUNIT_BOX", sub(1, "SALESQTY", cg_number(6)),
                                                          sub(2, "SALESUNIT", cg_text("EA")), sub(3, "BOX"));
    ASSERT_EQ(CalcValOfCombSpecialOrSchemeToken(plain), -1);
    EXPECT_DOUBLE_EQ(plain.value.v.n, 1.5);
    CGToken missing = composite("SALESQTY_SALESUNIT_KG", sub(1, "SALESQTY", cg_number(6)),
                                                           sub(2, "SALESUNIT", cg_text("EA")), sub(3, "KG"));
    EXPECT_EQ(CalcValOfCombSpecialOrSchemeToken(missing), 0) << "no conversion: fails, never a screen";
    double r = 0;
    EXPECT_EQ(CGPartFull(2.5, &r, "PART"), -1);
    EXPECT_DOUBLE_EQ(r, 0.5);
    EXPECT_EQ(CGPartFull(2.5, &r, "FULL"), -1);
    EXPECT_DOUBLE_EQ(r, 2);
    EXPECT_EQ(CGPartFull(2.5, &r, "XX"), 0);
}

TEST_F(Tokens, CurrenciesConvertDirectReverseOrThroughTheBase) {
    // The last case has no GBP to GBP row behind it: equal currencies succeed and leave the 10
    // unchanged.
    const struct {
        const char* to;
        const char* from;
        const char* base;
        int result;
        double value;
    } cases[] = {
        {"USD", "GBP", "GBP", -1, 20},   // direct: USD against GBP, times 2
        {"GBP", "USD", "GBP", -1, 5},    // reverse
        {"EUR", "USD", "GBP", -1, 20},   // USD to GBP (5), GBP to EUR (times 4)
        {"EUR", "USD", "", 0, 0},        // no base currency
        {"EUR", "JPY", "GBP", 0, 0},     // no rate on any road
        {"GBP", "GBP", "GBP", -1, 10},
    };
    for (const auto& c : cases) {
        double result = -1;
        // The target currency comes before the source in the argument list, and both are plain
        // strings, so swapping them would compile and convert the wrong way.
        EXPECT_EQ(CGGETRATEAndConvert(c.to, "26", c.from, "YR", "03", "01/03/26", c.base, 10, &result), c.result)
            << c.from << " to " << c.to;
        if (c.result) {
            EXPECT_DOUBLE_EQ(result, c.value) << c.from << " to " << c.to;
        }
    }
    EXPECT_DOUBLE_EQ(CGApplyRate(10, 0, '/', 6), 0) << "a zero rate divides to 0";
    // Kinds 6, 7 and 8 spell FGH. Going through GBP, 10 USD become 5 GBP and then 20 EUR.
    CGToken price = composite("LISTPRICE_TRANCURR_EUR", sub(6, "LISTPRICE", cg_number(10)),
                                                          sub(7, "TRANCURR", cg_text("USD")), sub(8, "EUR"));
    ASSERT_EQ(CalcValOfCombSpecialOrSchemeToken(price), -1);
    EXPECT_DOUBLE_EQ(price.value.v.n, 20);
    CGToken none = composite("LISTPRICE_TRANCURR_EUR", sub(6, "LISTPRICE", cg_number(10)),
                                                         sub(7, "TRANCURR", cg_text("JPY")), sub(8, "EUR"));
    EXPECT_EQ(CalcValOfCombSpecialOrSchemeToken(none), 0);
    // A failed currency conversion still leaves a numeric 0 in the token, so the return value
    // alone tells it from a real zero amount.
    EXPECT_EQ(none.value.type, 'N');
    EXPECT_DOUBLE_EQ(none.value.v.n, 0);
}

TEST_F(Tokens, DatesAndSchemeCharges) {
    const long day = datchk("07/03/26");
    // JULIAN takes a day number as text or as a number and drops the fraction, so 45000.7 gives
    // 45000 and not 45001. DATESTR needs text, and a truth value is refused.
    const struct {
        CGValue n;
        const char* k;
        int result;
        int32_t day;
    } cases[] = {
        {cg_text("07/03/26"), "DATESTR", -1, static_cast<int32_t>(day)},
        {cg_text("45000"), "JULIAN", -1, 45000},
        {cg_number(45000.7), "JULIAN", -1, 45000},
        {cg_number(45000), "DATESTR", 0, 0},
        {cg_bool(-1), "JULIAN", 0, 0},
    };
    for (const auto& c : cases) {
        CGToken t = composite("PRICINGDATE_DATESTR", sub(14, "PRICINGDATE", c.n), sub(11, c.k));
        EXPECT_EQ(CalcValOfCombSpecialOrSchemeToken(t), c.result) << c.k;
        if (c.result) {
            EXPECT_EQ(t.value.type, 'D');
            EXPECT_EQ(t.value.v.i, c.day) << c.k;
        }
    }

    ll_list* list = CGRepListNew();
    // A scheme token is valued from this list for the entity named in cgglob, so list, type and
    // key must all be set before the solver runs, and must match the keys of the rows.
    cgglob.repository_list = list;
    std::snprintf(cgglob.entity_type, sizeof cgglob.entity_type, "OPORD");
    std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "0000000101");
    cgrepos_row r{};
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey('Y', "DISC", "OPORD", "0000000101", "0001"));
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", "0000000101", "SC1"));
    r.trancurrval = 12.5;
    ASSERT_EQ(ll_write(list, &r), -1);
    // Changes just the leading letter of the first key and the amount. The third key still names
    // SC1, so counting both rows would give 112.5.
    r.repos_key1[0] = 'N';
    r.trancurrval = 100;
    ASSERT_EQ(ll_write(list, &r), -1);
    CGToken charged;
    charged.text = "SC1";
    charged.kind = 13;
    ASSERT_EQ(CalcValOfCombSpecialOrSchemeToken(charged), -1);
    EXPECT_DOUBLE_EQ(charged.value.v.n, 12.5) << "inactive charges are left out";
    // A scheme without charges is a success worth 0, not a failure.
    CGToken uncharged;
    uncharged.text = "SC2";
    uncharged.kind = 13;
    ASSERT_EQ(CalcValOfCombSpecialOrSchemeToken(uncharged), -1);
    EXPECT_EQ(uncharged.value.type, 'N');
    EXPECT_DOUBLE_EQ(uncharged.value.v.n, 0);
    // Cleared before the list is freed, so the global never points at released memory.
    cgglob.repository_list = nullptr;
    CGRepListFree(list);
}

TEST_F(Tokens, EverySeededTokenResolvesToItsKindAndColumns) {
    // Not every token names a database table. Those of kind 12 carry a name such as CGHierSumQty
    // in the table slot with no column, ENTITYKEY and TRANCURR have a column name with no table,
    // and kinds 4, 10 and 11 leave both blank.
    const struct {
        const char* name;
        int kind;
        const char* table;
        const char* column;
    } seeded[] = {
        {"SALESQTY", 1, "sop_order_detail", "sell_ordered_qty"},
        {"SALESUNIT", 2, "sop_order_detail", "unit"},
        {"STOCKCODE", 14, "sop_order_detail", "product"},
        {"LISTPRICE", 6, "sop_order_detail", "sell_list_price"},
        {"LINEVALUE", 6, "sop_order_detail", "net_value"},
        {"LINETYPE", 14, "sop_order_detail", "line_type"},
        {"BUNDLE", 14, "sop_order_detail", "bundle_link"},
        {"WAREHOUSE", 14, "sop_order_detail", "warehouse"},
        {"CUSTOMER", 14, "sop_order_header", "customer"},
        {"PRODUCT", 14, "sop_order_detail", "product"},
        {"PRICINGDATE", 14, "sop_order_header", "price_date"},
        {"PRICELIST", 14, "sop_order_header", "price_list"},
        {"TRANCURR", 7, "", "TransactionCurrency"},
        {"SUM", 10, "", ""},
        {"FULL", 4, "", ""},
        {"PART", 4, "", ""},
        {"DATESTR", 11, "", ""},
        {"JULIAN", 11, "", ""},
        {"CUSTHIER", 12, "CustomerHierarchy", ""},
        {"PRODHIER", 12, "ProductHierarchy", ""},
        {"CGHIERSUMQTY", 12, "CGHierSumQty", ""},
        {"CGHIERSUMORDVAL", 12, "CGHierSumOrdVal", ""},
        {"ENTITYKEY", 14, "", "EntityKey"},
        {"AFTERDISC", 12, "CGAfterDisc", ""},
        {"ALLDISC", 12, "CGGetALLDISCValue", ""},
        {"ALLLINEDISC", 12, "CGALLLINEDISCValue", ""},
        {"PRINTTOTAL1", 14, "", "ChargeClass"},
        {"PRINTTOTAL5", 14, "", "EmptyString"},
    };
    const char* const runs[] = {"AND", "OR", "MAX", "MIN", "DIV", "MOD", "ROUND", "RND"};
    for (const char* option : {"op_order_entry", "op_invoice_entry", "op_disc_enquiry"}) {
        for (const auto& s : seeded) {
            CGToken t;
            t.text = s.name;
            int kind = 0;
            ASSERT_EQ(CGResolveTokenKind(t, &kind), -1) << s.name;
            EXPECT_EQ(kind, s.kind) << s.name;
            // The kind must be on the token before its columns are looked up, since it decides
            // whether columns are needed at all.
            t.kind = kind;
            CGTokenList list;
            list.tokens.push_back(std::move(t));
            ASSERT_EQ(GetTokenColumnInfo(&list, option, false), -1) << s.name << " " << option;
            EXPECT_STREQ(list.tokens[0].table, s.table) << s.name;
            EXPECT_STREQ(list.tokens[0].columns[0], s.column) << s.name;
            // Criteria turn these letter runs into operators; the one name
            // that has one is written into base calculations only.
            if (std::string(s.name) != "CGHIERSUMORDVAL") {
                for (const char* run : runs) EXPECT_EQ(std::string(s.name).find(run), std::string::npos) << s.name;
            }
        }
    }
}

}  // namespace
