// Entity-join maps built from cgejhead.m and cgejdet.m rows of the
// temporary company, the marks of an expression's tables and the paths
// made from them.
#include "sales/charges/entity_join_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sales/charges/charge_test_rows.h"
#include "sales/charges/engine_lists.h"
#include "sales/charges/expression_elements.h"

namespace {

using namespace charge_test;

TempCompanyEnvironment* const company = temp_company();

// A token of group "000" reading column of table.
CGToken column_token(const char* table, const char* column) {
    // The level is left as CGToken sets it, and the tests rely on that matching group "000".
    CGToken t;
    t.text = column;
    t.kind = 14;
    std::snprintf(t.table, sizeof t.table, "%s", table);
    std::snprintf(t.columns[0], sizeof t.columns[0], "%s", column);
    return t;
}

// The tokens are forwarded one by one, so temporaries and moved tokens go into the list without a
// copy. They are then numbered from 1 in the order given.
template <class... Tokens>
CGTokenList tokens_of(Tokens&&... list) {
    CGTokenList out;
    (out.tokens.push_back(std::forward<Tokens>(list)), ...);
    int n = 0;
    for (CGToken& t : out.tokens) t.sequence = ++n;
    return out;
}

// Zero is the state expected after a finished path and after a failed verification.
int required_count(const CGEJMapList* map) {
    int n = 0;
    for (const CGEJMapEntry& e : map->entries) n += e.required ? 1 : 0;
    return n;
}

// "level table" of every path entry, in path order.
std::vector<std::string> path_of(const CGEJPathList* path) {
    std::vector<std::string> out;
    for (const CGEJPathEntry& e : path->entries) out.push_back(std::string(e.level) + " " + e.join_table);
    return out;
}

// Frees a map built outside the cache, also when an ASSERT leaves the test early. It must not hold
// a map from CGGetEJMap while a cache is loaded, since the cache frees that one.
struct OwnMap {
    CGEJMapList* map;
    explicit OwnMap(const char* master) : map(CGBuildEJMap(master)) {}
    ~OwnMap() { CGEJMapListFree(map); }
};

// No header row is written for charge_options, so the map holds the master's entry alone.
TEST(EntityJoinMaps, AMasterWithoutJoinsIsAloneOnItsMap) {
    OwnMap m("charge_options");
    ASSERT_NE(m.map, nullptr);
    ASSERT_EQ(m.map->entries.size(), 1u);
    EXPECT_STREQ(m.map->entries[0].join_table, "charge_options");
    EXPECT_EQ(m.map->entries[0].join_index, 1) << "no master row: key 1";

    const LogMark log;
    // The first token can be marked and the second cannot, so the count of 0 below shows that the
    // mark already made was taken back.
    CGTokenList tokens = tokens_of(column_token("charge_options", "option_name"),
                                    column_token("charge_schemes", "scheme_code"));
    EXPECT_EQ(VerifyTokensAgainstEJMap("000", &tokens, m.map), 0);
    EXPECT_EQ(log.count("table charge_schemes is not on the map"), 1) << log.since();
    EXPECT_EQ(required_count(m.map), 0) << "a failed verification leaves no mark";

    CGTokenList own = tokens_of(column_token("charge_options", "option_name"), CGToken{});
    ASSERT_EQ(VerifyTokensAgainstEJMap("000", &own, m.map), -1) << "a token without a table needs no entry";
    CGEJPathList* path = CGMakeEJPath(m.map);
    // The master comes out at level "01", and making the path has used up its mark.
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path_of(path), std::vector<std::string>{"01 charge_options"});
    EXPECT_EQ(required_count(m.map), 0);
    CGEJPathListFree(path);
}

// Checks the limit from both sides, eight rows and nine, and the other ways in which a build gives
// up.
TEST(EntityJoinMaps, AJoinTakesAtMostEightKeyColumns) {
    // An empty join table makes this the master's own row, which gives the master key 2 in place
    // of 1.
    ej_head("charge_rate_codes", "", 2, false);
    ej_head("charge_rate_codes", "charge_rate_details", 1, true);
    for (int i = 1; i <= 8; ++i) ej_detail("charge_rate_codes", "charge_rate_details", i, "charge_rate_codes", "rate_code", i, i);
    ej_head("charge_base_calcs", "charge_base_lines", 1, true);
    // One row more than an entry can hold.
    for (int i = 1; i <= 9; ++i) ej_detail("charge_base_calcs", "charge_base_lines", i, "charge_base_calcs", "base_calc_code", i, i);
    // The dictionary has no such join table, so the build stops before it looks for detail rows.
    ej_head("charge_codes", "charge_details_none", 1, false);
    // This join exists in the dictionary but gets no detail row, which is a fault of its own.
    ej_head("charge_rate_details", "charge_codes", 1, false);

    OwnMap eight("charge_rate_codes");
    ASSERT_NE(eight.map, nullptr);
    ASSERT_EQ(eight.map->entries.size(), 2u);
    // The sum avoids relying on the order of the entries: 2 from the master's row and 1 from the
    // join make 3.
    EXPECT_EQ(eight.map->entries[0].join_index + eight.map->entries[1].join_index, 3) << "the master row's key 2";
    for (const CGEJMapEntry& e : eight.map->entries)
        if (std::string(e.join_table) == "charge_rate_details") {
            EXPECT_STREQ(e.link_table, "charge_rate_codes");
            EXPECT_EQ(e.one_to_many, -1);
            EXPECT_EQ(e.columns.names[7], "rate_code");
            // Detail row 8 is stored at index 7 with the start position it was given.
            EXPECT_EQ(e.columns.from[7], 8);
        }

    // Each master fails at a different step of the build, and its message has to appear exactly
    // once.
    const struct {
        const char* master;
        const char* message;
    } faults[] = {
        {"charge_base_calcs", "has more than eight key columns"},
        {"charge_codes", "has no join table charge_details_none"},
        {"charge_rate_details", "has no key columns"},
        {"no_such_entity", "has no master entity no_such_entity"},
    };
    for (const auto& f : faults) {
        // A new mark for each case keeps the messages of the earlier ones out of the count.
        const LogMark log;
        EXPECT_EQ(CGBuildEJMap(f.master), nullptr) << f.master;
        EXPECT_EQ(log.count(f.message), 1) << f.master << ": " << log.since();
    }
}

// Two one-to-many and two one-to-one joins hang from the master, and cg_token hangs from
// charge_scheme_rules, one level further down. The cases differ only in the tables their tokens
// name.
TEST(EntityJoinMaps, PathsTakeOneToOneJoinsOnTheirLevelAndOneToManyBelow) {
    ej_head("charge_schemes", "charge_scheme_rules", 1, true);
    ej_detail("charge_schemes", "charge_scheme_rules", 1, "charge_schemes", "scheme_code", 1, 4);
    ej_head("charge_schemes", "charge_codes", 1, true);
    ej_detail("charge_schemes", "charge_codes", 1, "charge_schemes", "scheme_code", 1, 4);
    ej_head("charge_schemes", "charge_options", 1, false);
    ej_detail("charge_schemes", "charge_options", 1, "charge_schemes", "alpha_code", 1, 10);
    ej_head("charge_schemes", "charge_criteria", 1, false);
    ej_detail("charge_schemes", "charge_criteria", 1, "charge_schemes", "scheme_code", 1, 4);
    ej_head("charge_schemes", "cg_token", 1, false);
    ej_detail("charge_schemes", "cg_token", 1, "charge_scheme_rules", "rule_key", 1, 8);
    OwnMap m("charge_schemes");
    ASSERT_NE(m.map, nullptr);
    // The master and its five joins.
    ASSERT_EQ(m.map->entries.size(), 6u);

    // The second case names options before criteria yet expects criteria first, because the path
    // follows key order. The third does not name charge_scheme_rules; it is on the path because
    // cg_token is reached through it. The fourth asks for two one-to-many joins from the same
    // level.
    const struct {
        std::vector<const char*> tables;
        std::vector<std::string> path;  // empty: no path
        const char* message;
    } cases[] = {
        {{"charge_schemes"}, {"01 charge_schemes"}, nullptr},
        {{"charge_options", "charge_criteria"}, {"01 charge_schemes", "01 charge_criteria", "01 charge_options"}, nullptr},
        {{"cg_token", "charge_options"},
         {"01 charge_schemes", "01 charge_options", "02 charge_scheme_rules", "02 cg_token"},
         nullptr},
        {{"charge_scheme_rules", "charge_codes"}, {}, "two one-to-many joins hang from one level"},
    };
    for (const auto& c : cases) {
        std::vector<CGToken> list;
        for (const char* t : c.tables) list.push_back(column_token(t, "x"));
        CGTokenList tokens;
        for (CGToken& t : list) tokens.tokens.push_back(std::move(t));
        // Verification succeeds in the fourth case too. Marking asks only for a way to the master;
        // the clash of two one-to-many joins shows when the path is made.
        ASSERT_EQ(VerifyTokensAgainstEJMap("000", &tokens, m.map), -1) << c.tables[0];
        const LogMark log;
        CGEJPathList* path = CGMakeEJPath(m.map);
        if (c.path.empty()) {
            EXPECT_EQ(path, nullptr);
            EXPECT_EQ(log.count(c.message), 1) << log.since();
        } else {
            ASSERT_NE(path, nullptr) << c.tables[0] << log.since();
            EXPECT_EQ(path_of(path), c.path);
        }
        // The cases share one map, so a mark left behind by one would alter the path of the next.
        EXPECT_EQ(required_count(m.map), 0) << "no mark outlives its path";
        CGEJPathListFree(path);
    }
}

// The two tables hang from each other and neither reaches the master. Every lookup on the way
// succeeds, so nothing but the limit on links ends the climb.
TEST(EntityJoinMaps, ALoopOfLinksEndsWithNoPathToTheMaster) {
    ej_head("charge_scheme_groups", "cg_token", 1, false);
    ej_detail("charge_scheme_groups", "cg_token", 1, "cg_token_xref", "token_name", 1, 20);
    ej_head("charge_scheme_groups", "cg_token_xref", 1, false);
    ej_detail("charge_scheme_groups", "cg_token_xref", 1, "cg_token", "token_name", 1, 20);
    OwnMap m("charge_scheme_groups");
    ASSERT_NE(m.map, nullptr);
    const LogMark log;
    EXPECT_EQ(CGMarkRequiredPath("cg_token", m.map), 0);
    EXPECT_EQ(log.count("table cg_token has no way to the master"), 1) << log.since();
    // CGMarkRequiredPath, called directly, leaves the marks of its climb, so they are cleared
    // here. VerifyTokensAgainstEJMap below does that itself.
    CGClearRequired(m.map);
    EXPECT_EQ(required_count(m.map), 0);
    CGTokenList tokens = tokens_of(column_token("cg_token", "kind_name"));
    EXPECT_EQ(VerifyTokensAgainstEJMap("000", &tokens, m.map), 0);
    EXPECT_EQ(required_count(m.map), 0);
    const LogMark no_master;
    // The single entry has a link table, so no entry qualifies as the master and no path can be
    // started.
    CGEJMapList* headless = CGEJMapListNew();
    CGEJMapEntry e;
    std::snprintf(e.join_table, sizeof e.join_table, "a");
    std::snprintf(e.link_table, sizeof e.link_table, "b");
    CGEJMapListWrite(headless, e);
    EXPECT_EQ(CGMakeEJPath(headless), nullptr);
    EXPECT_EQ(no_master.count("the map has no master entry"), 1);
    CGEJMapListFree(headless);
}

TEST(EntityJoinMaps, TheCacheLoadsTheOrderMapsOnceAndFailsWhole) {
    // Starts from an empty cache, whatever ran before; otherwise the load below could answer -1.
    CGFreeEJMaps();
    ASSERT_EQ(CGLoadEJMaps(0), 1);
    EXPECT_TRUE(CGEJMapsLoaded());
    CGEJMapList* header = CGGetEJMap("sop_order_header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(CGEJMapCached(header));
    EXPECT_EQ(CGGetEJMap("sop_order_header"), header) << "the cached map";
    EXPECT_EQ(CGLoadEJMaps(0), -1) << "loaded already: nothing rebuilt";
    EXPECT_EQ(CGGetEJMap("sop_order_header"), header);
    // This entity is not among the two that mode 0 loads. It is built on request and is then freed
    // with the cache, not by the test.
    CGEJMapList* other = CGGetEJMap("cg_chg_code_detail");
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(CGEJMapCached(other)) << "a map built while the cache is loaded joins it";
    CGFreeEJMaps();
    EXPECT_FALSE(CGEJMapsLoaded());
    EXPECT_EQ(CGLoadEJMaps(1), 0) << "only mode 0 loads anything";
    EXPECT_FALSE(CGEJMapsLoaded());

    // Spoils the map of one order entity, to show that the load then keeps neither.
    ej_head("sop_order_detail", "no_such_table", 1, false);
    const LogMark log;
    EXPECT_EQ(CGLoadEJMaps(0), 0);
    EXPECT_FALSE(CGEJMapsLoaded()) << "neither order map is cached";
    EXPECT_EQ(log.count("has no join table no_such_table"), 1);
    // With no cache loaded the map is new and belongs to the test, hence the free below.
    CGEJMapList* uncached = CGGetEJMap("sop_order_header");
    ASSERT_NE(uncached, nullptr);
    EXPECT_FALSE(CGEJMapCached(uncached));
    CGEJMapListFree(uncached);
    // The same 43-character key that the header rows are read by. Removing the row lets the order
    // maps load again for this test and those after it.
    char key[48];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s001", "sop_order_detail", "no_such_table");
    ASSERT_TRUE(erase_row("CEFILESDD", "cgejhead.m", key));
    EXPECT_EQ(CGLoadEJMaps(0), 1);
    CGFreeEJMaps();
}

// Uses the order header's joins as the company has them. The first list marks sop_order_detail
// before it fails on charge_codes, and that mark must not reach the next path.
TEST(EntityJoinMaps, TheNextExpressionAfterAFailureStartsClean) {
    OwnMap m("sop_order_header");
    ASSERT_NE(m.map, nullptr);
    CGTokenList bad = tokens_of(column_token("sop_order_detail", "net_value"), column_token("charge_codes", "x"));
    EXPECT_EQ(VerifyTokensAgainstEJMap("000", &bad, m.map), 0);
    EXPECT_EQ(required_count(m.map), 0);
    // Only stock_record is named. Its way to the master brings in sop_order_detail, which opens
    // level "02" and stands before it.
    CGTokenList good = tokens_of(column_token("stock_record", "product"));
    ASSERT_EQ(VerifyTokensAgainstEJMap("000", &good, m.map), -1);
    CGEJPathList* path = CGMakeEJPath(m.map);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path_of(path), (std::vector<std::string>{"01 sop_order_header", "02 sop_order_detail", "02 stock_record"}));
    const CGEJPathEntry& lines = path->entries[1];
    EXPECT_STREQ(lines.link_table, "sop_order_header");
    EXPECT_EQ(lines.columns.names[0], "order_number");
    EXPECT_EQ(lines.columns.to[0], 10);
    CGEJPathListFree(path);

    // A group's tokens only: those of another group are not marked.
    CGToken other = column_token("sop_order_detail", "net_value");
    // Put in group "001", so verifying group "000" passes over the token and still succeeds.
    std::snprintf(other.level, sizeof other.level, "001");
    CGTokenList grouped = tokens_of(std::move(other));
    ASSERT_EQ(VerifyTokensAgainstEJMap("000", &grouped, m.map), -1);
    EXPECT_EQ(required_count(m.map), 0);
}

}  // namespace
