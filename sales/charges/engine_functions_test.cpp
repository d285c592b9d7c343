// Special functions, their parameter binding and the internal variables,
// over a repository list and the calculation block.
#include "sales/charges/engine_functions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/dates.h"
#include "records/lists/linked_list.h"
#include "sales/charges/calculation_block.h"
#include "sales/charges/charge_test_rows.h"
#include "sales/charges/engine_tables.h"
#include "sales/charges/expression_elements.h"
#include "sales/charges/token_kinds.h"
#include "tables/charge_repository.h"

namespace {

using namespace charge_test;

// Being at namespace scope and above the tests, it is initialised before the tests below are
// registered.
TempCompanyEnvironment* const company = temp_company();

// Without a value argument the token keeps the default type 'U', which is how the tests reach the
// branch that takes a literal's source text.
CGToken part(int kind, const char* text, CGValue value = CGValue{}) {
    CGToken t;
    t.kind = kind;
    t.text = text;
    t.value = value;
    return t;
}

// A special token naming function, with parameters.
CGToken call_of(const char* function, std::vector<CGToken> parameters = {}) {
    // Builds the shape CGCalculateSpecialTokenValue reads: the function's name in the table field
    // of the first sub-token and the parameters after it. Tokens are moved because they own their
    // sub-tokens through a unique_ptr.
    CGToken t;
    t.kind = CG_SPECIAL;
    t.text = function;
    t.sub_tokens = std::make_unique<CGTokenList>();
    CGToken head = part(CG_SPECIAL, function);
    std::snprintf(head.table, sizeof head.table, "%s", function);
    t.sub_tokens->tokens.push_back(std::move(head));
    for (CGToken& p : parameters) t.sub_tokens->tokens.push_back(std::move(p));
    return t;
}

// Adds the tokens one by one because a braced list would have to copy its elements, while
// push_back can move them.
template <class... Parameters>
CGToken call_with(const char* function, Parameters&&... parameters) {
    std::vector<CGToken> list;
    (list.push_back(std::forward<Parameters>(parameters)), ...);
    return call_of(function, std::move(list));
}

// A repository record: class, entity key, scheme (in key 2), level, value.
cgrepos_row charge(char flag, const char* charge_class, const char* entity, int sequence, const char* scheme,
                   const char* level, double value) {
    // The scheme is padded to 4 characters after six others in key 2, where scheme_of looks for
    // it: S1 with sequence 1 gives "260001S1  0001". The sequence also ends key 1, so it decides
    // the order in which the walks meet the charges.
    cgrepos_row r{};
    char seq[8];
    std::snprintf(seq, sizeof seq, "%04d", sequence);
    std::snprintf(r.repos_key1, sizeof r.repos_key1, "%s", CGRepKey(flag, charge_class, "OPORD", entity, seq));
    std::snprintf(r.repos_key2, sizeof r.repos_key2, "260001%-4.4s%04d", scheme, sequence);
    std::snprintf(r.repos_key3, sizeof r.repos_key3, "%s", CGEntityKey("OPORD", entity, scheme));
    std::snprintf(r.lineord, sizeof r.lineord, "%s", level);
    r.trancurrval = value;
    return r;
}

// The amounts 1.5, 2.25, 4, 8, 16 and 32 are each larger than the sum of those before, so a total
// shows exactly which records went into it. The 'N' record must not be counted, as the walks look
// for keys that begin with 'Y'.
class SpecialFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        // cgglob is shared by the whole process, so clearing it keeps one test's scheme or
        // currency from reaching the next. It also leaves calc_mode at 0, which the internal
        // variable cases expect.
        std::memset(&cgglob, 0, sizeof cgglob);
        list = CGRepListNew();
        cgglob.repository_list = list;
        std::snprintf(cgglob.entity_type, sizeof cgglob.entity_type, "OPORD");
        std::snprintf(cgglob.entity_key, sizeof cgglob.entity_key, "0000000101");
        std::snprintf(cgglob.basecurr, sizeof cgglob.basecurr, "GBP");
        std::snprintf(cgglob.trancurr, sizeof cgglob.trancurr, "USD");
        std::snprintf(cgglob.year, sizeof cgglob.year, "2026");
        // Discounts in the order they were calculated (sequence order):
        // S1 at order level, S2 at line level, S3 (the current scheme), S4.
        for (const cgrepos_row& r : {charge('Y', "DISC", "0000000101", 1, "S1", "O", 1.5),
                                     charge('Y', "DISC", "0000000101", 2, "S2", "L", 2.25),
                                     charge('Y', "DISC", "0000000101", 3, "S3", "O", 4),
                                     charge('Y', "DISC", "0000000101", 4, "S4", "O", 8),
                                     charge('Y', "FRT", "0000000101", 1, "F1", "O", 16),
                                     charge('N', "DISC", "0000000101", 5, "S1", "O", 32)})
            ASSERT_EQ(ll_write(list, &r), -1);
    }
    void TearDown() override {
        // The shared pointer is cleared before the list is freed, so cgglob does not keep the
        // address of a freed list.
        cgglob.repository_list = nullptr;
        CGRepListFree(list);
    }
    ll_list* list = nullptr;
};

TEST_F(SpecialFunctions, AnUnknownFunctionIsReportedOnce) {
    // Taken before the call, so the count covers just the messages that this call writes.
    const LogMark log;
    CGToken t = call_of("NoSuchFunction");
    EXPECT_EQ(CGCalculateSpecialTokenValue(t), -1) << "a function was looked for";
    EXPECT_EQ(t.value.type, 'E');
    EXPECT_EQ(t.value.v.i, -101);
    EXPECT_EQ(log.count("there is no special function NoSuchFunction"), 1) << log.since();

    // The first sub-token becomes a condition with a column, so it names no function. The answer
    // is then 0 with -102, while an unknown name gives -1 with -101.
    CGToken nameless = call_of("");
    nameless.sub_tokens->tokens[0].kind = CG_CONDITION;
    std::snprintf(nameless.sub_tokens->tokens[0].columns[0], 21, "customer");
    EXPECT_EQ(CGCalculateSpecialTokenValue(nameless), 0);
    EXPECT_EQ(nameless.value.v.i, -102);
    // These counts fix the size of both tables, so adding a function or a variable means changing
    // them here too.
    EXPECT_EQ(CGFunctionNames().size(), 12u);
    EXPECT_EQ(CGInternalVariableNames().size(), 19u);
}

TEST_F(SpecialFunctions, ParametersAreCountedAndTyped) {
    // The parameters are given as functions that make tokens, because the elements of a braced
    // list can only be copied. The cases cover a quoted literal, a computed text, one parameter
    // too many, none, and a number where text is wanted. The third case uses literals without a
    // value, which must still count as parameters.
    const struct {
        std::vector<CGToken (*)()> parameters;
        char type;
        double value;  // the number, or the error code
    } cases[] = {
        {{[] { return part(CG_LITERALPARAM, "\"DISC\"", cg_text("\"DISC\"")); }}, 'N', 1.5 + 2.25 + 4 + 8},
        {{[] { return part(CG_CONDITION, "X", cg_text("FRT")); }}, 'N', 16},
        {{[] { return part(CG_LITERALPARAM, "\"DISC\""); }, [] { return part(CG_LITERALPARAM, "\"X\""); }}, 'E', -103},
        {{}, 'E', -103},
        {{[] { return part(CG_CONDITION, "N", cg_number(3)); }}, 'E', -104},
    };
    for (const auto& c : cases) {
        std::vector<CGToken> parameters;
        for (auto make : c.parameters) parameters.push_back(make());
        CGToken t = call_of("ClassChargeValue", std::move(parameters));
        // Marked after the token is built and before it is evaluated. A binding failure must be
        // reported once, with the function's name in the message.
        const LogMark log;
        ASSERT_EQ(CGCalculateSpecialTokenValue(t), -1);
        ASSERT_EQ(t.value.type, c.type);
        if (c.type == 'N') EXPECT_DOUBLE_EQ(t.value.v.n, c.value);
        else {
            EXPECT_EQ(t.value.v.i, static_cast<int>(c.value));
            EXPECT_EQ(log.count("ClassChargeValue"), 1) << log.since();
        }
    }
}

TEST_F(SpecialFunctions, LiteralsConvertToTheSlotsType) {
    // value holds the expected payload when bound is 1 and the error code when it is 0. The date
    // row's 0 is not compared, since its day is taken from datchk further down.
    const struct {
        char slot;
        const char* literal;
        int bound;
        double value;
    } cases[] = {
        {'B', "\"1\"", 1, 1}, {'B', "\"0\"", 1, 0},  {'N', "\"2.5\"", 1, 2.5},
        {'N', "\"x\"", 0, -104}, {'D', "\"07/03/26\"", 1, 0}, {'E', "\"1\"", 0, -104},
    };
    for (const auto& c : cases) {
        CGParameterList parameters;
        int counter = 0;
        CGParameterListAdd(&counter, part(CG_LITERALPARAM, c.literal, cg_text(c.literal)), &parameters);
        // The sequence starts at 1 because CGParameterListAdd raises the counter before using it.
        EXPECT_STREQ(parameters.items[0].sequence, "0000000001");
        CGValue slot;
        slot.type = c.slot;
        CGValue error;
        EXPECT_EQ(CGBindParameters(1, &slot, &parameters, &error), c.bound) << c.slot << c.literal;
        if (!c.bound) {
            EXPECT_EQ(error.v.i, static_cast<int>(c.value));
        } else if (c.slot == 'B') {
            // Compares truth and not the exact number, so the case holds for whichever non-zero
            // value stands for true.
            EXPECT_EQ(slot.v.i != 0, c.value != 0) << c.literal;
        } else if (c.slot == 'N') {
            EXPECT_DOUBLE_EQ(slot.v.n, c.value);
        } else {
            // Asking datchk for the expected day keeps the test free of how days are numbered.
            EXPECT_EQ(slot.v.i, datchk("07/03/26"));
        }
    }
    CGParameterList one;
    int counter = 0;
    // Value and slot are both 'E', so the type comparison passes and the failure comes from the
    // switch in SetVariable. The table's 'E' row differs: a text literal meets an 'E' slot, cannot
    // be converted and gives -104.
    CGParameterListAdd(&counter, part(CG_CONDITION, "X", cg_error(-1)), &one);
    CGValue slot;
    slot.type = 'E';
    CGValue error;
    EXPECT_EQ(CGBindParameters(1, &slot, &one, &error), 0);
    EXPECT_EQ(error.v.i, -105) << "a slot type that cannot be set";
}

TEST_F(SpecialFunctions, DiscountSumsStopAtTheCurrentScheme) {
    // With S3 current, S3 and S4 must stay out: 1.5 + 2.25 = 3.75 over both levels, 1.5 at level O
    // and 2.25 at level L. Naming S9, which has no record, gives 0 and not the sum so far. With no
    // current scheme, level O up to S3 gives 1.5 + 4 = 5.5.
    const struct {
        const char* current;
        const char* function;
        std::vector<const char*> parameters;
        double value;
    } cases[] = {
        {"", "CGGetALLDISCValue", {}, 1.5 + 2.25 + 4 + 8},
        {"S3", "CGGetALLDISCValue", {}, 1.5 + 2.25},
        {"S3", "CGAfterDisc", {"\"O\"", "\"\""}, 1.5},
        {"S3", "CGAfterDisc", {"\"L\"", "\"\""}, 2.25},
        {"S3", "CGAfterDisc", {"\"O\"", "\"S1\""}, 1.5},
        {"S3", "CGAfterDisc", {"\"O\"", "\"S9\""}, 0},
        {"", "CGAfterDisc", {"\"O\"", "\"S3\""}, 1.5 + 4},
    };
    for (const auto& c : cases) {
        // Set anew for each case, because the functions read the current scheme from cgglob and
        // not from their parameters.
        std::snprintf(cgglob.current_scheme, sizeof cgglob.current_scheme, "%s", c.current);
        std::vector<CGToken> parameters;
        for (const char* p : c.parameters) parameters.push_back(part(CG_LITERALPARAM, p, cg_text(p)));
        CGToken t = call_of(c.function, std::move(parameters));
        ASSERT_EQ(CGCalculateSpecialTokenValue(t), -1);
        ASSERT_EQ(t.value.type, 'N') << c.function << " " << t.value.v.i;
        EXPECT_DOUBLE_EQ(t.value.v.n, c.value) << c.function << " current " << c.current;
    }
    // A text answer takes another path than a number: the token receives it through
    // set_text_value, and the engine's copy is then freed.
    CGToken base = call_of("CGGetBaseCurr");
    ASSERT_EQ(CGCalculateSpecialTokenValue(base), -1);
    ASSERT_EQ(base.value.type, 'S');
    EXPECT_STREQ(base.value.v.s, "GBP");
    CGToken test = call_with("TestFunction", part(CG_LITERALPARAM, "\"A\"", cg_text("\"A\"")));
    ASSERT_EQ(CGCalculateSpecialTokenValue(test), -1);
    EXPECT_EQ(test.value.type, 'N');
    EXPECT_DOUBLE_EQ(test.value.v.n, 0);
}

TEST_F(SpecialFunctions, TheHierarchyFunctionsAnswerThroughTheirService) {
    // One parameter is enough here, because the wrapper answers -106 before anything looks at the
    // list.
    CGToken before = call_with("CustomerHierarchy", part(CG_CONDITION, "C", cg_text("CUST01")));
    // Static, because CGSetHierarchyFunctions stores the pointer it is given and does not copy the
    // table.
    static const CGHierarchyFunctions none = {nullptr, nullptr, nullptr, nullptr};
    CGSetHierarchyFunctions(&none);
    const LogMark log;
    ASSERT_EQ(CGCalculateSpecialTokenValue(before), -1);
    EXPECT_EQ(before.value.type, 'E');
    EXPECT_EQ(before.value.v.i, -106) << "no function set: not in use";
    EXPECT_EQ(log.count("CustomerHierarchy is not in use"), 1);
    // Answers -1 only when two parameters arrive, which shows that the wrapper hands the list on
    // complete and unbound.
    static const CGHierarchyFunctions doubles = {[](CGParameterList* p) { return cg_bool(p->items.size() == 2 ? -1 : 0); },
                                                 nullptr, nullptr, nullptr};
    CGSetHierarchyFunctions(&doubles);
    CGToken after = call_with("CustomerHierarchy", part(CG_CONDITION, "C", cg_text("CUST01")),
                                                  part(CG_LITERALPARAM, "\"H1\"", cg_text("\"H1\"")));
    ASSERT_EQ(CGCalculateSpecialTokenValue(after), -1);
    EXPECT_EQ(after.value.type, 'B');
    EXPECT_EQ(after.value.v.i, -1);
    // Null puts the hierarchy unit's own table back, so later tests do not run against this one.
    CGSetHierarchyFunctions(nullptr);
}

TEST_F(SpecialFunctions, InternalVariablesByTheTokensKind) {
    // number is the expected number for 'N' and the error code for 'E'. Year appears twice to show
    // that the token's kind decides: CG_UNITVAL turns the text into 2026, while CG_UNITCODE is
    // refused with -15. An unknown name is no error here: the value stays 'U' and the result is
    // -1.
    const struct {
        int kind;
        std::vector<const char*> columns;
        char type;
        const char* text;
        double number;
    } cases[] = {
        {CG_UNITVAL, {"Year"}, 'N', nullptr, 2026},
        {CG_UNITCODE, {"Year"}, 'E', nullptr, -15},
        {CG_CONDITION, {"BaseCurrency", "TransactionCurrency"}, 'S', "GBPUSD", 0},
        {CG_CURRVALQUAL, {"TransactionCurrency"}, 'S', "USD", 0},
        {CG_CONDITION, {"EmptyString"}, 'S', "", 0},
        {CG_CONDITION, {"CalculationMode"}, 'N', nullptr, 0},
        {CG_CONDITION, {"BaseCurrency", "CalculationMode"}, 'E', nullptr, -17},
        {CG_CURRVALQUAL, {"CalculationMode"}, 'E', nullptr, -15},
        {CG_CONDITION, {"NoSuchVariable"}, 'U', nullptr, 0},
    };
    for (const auto& c : cases) {
        // A new token for each case, since the columns are read up to the first empty one and a
        // leftover name would be joined.
        CGToken t;
        t.kind = c.kind;
        for (size_t i = 0; i < c.columns.size(); ++i) std::snprintf(t.columns[i], 21, "%s", c.columns[i]);
        EXPECT_EQ(CGInternalVariableValue(t), c.type == 'E' ? 0 : -1) << c.columns[0];
        ASSERT_EQ(t.value.type, c.type) << c.columns[0];
        if (c.type == 'S') {
            EXPECT_STREQ(t.value.v.s, c.text);
        } else if (c.type == 'N') {
            EXPECT_DOUBLE_EQ(t.value.v.n, c.number);
        } else if (c.type == 'E') {
            EXPECT_EQ(t.value.v.i, static_cast<int>(c.number));
        }
    }
}

TEST(SpecialFunctionBrowses, ANameIsChosenWithF9) {
    // The browses run in a child process that is fed the key script at the end of the call. DOWN
    // and F9 answer the first browse with its second row, F1 leaves the second browse, and the
    // last F9 takes the first row of the third.
    const common_test::child_result r = common_test::in_process(
        [] {
            // A starting text shows whether the browse wrote to the buffer. Each buffer has the 21
            // bytes that copy_name may fill.
            char name[21] = "kept";
            EXPECT_EQ(CGInternalVariableBrowse(name), 1);
            EXPECT_STREQ(name, "BaseCurrency") << "the second name in order";
            char function[21] = "kept";
            EXPECT_EQ(CGFunctionBrowse(function), 0);
            EXPECT_STREQ(function, "kept") << "F1 leaves the name";
            EXPECT_EQ(CGFunctionBrowse(function), 1);
            EXPECT_STREQ(function, "CGALLLINEDISCValue");
        },
        "DOWN\nF9\nF1\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("Internal variables"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("The base currency"), std::string::npos);
    EXPECT_NE(r.transcript.find("Special functions"), std::string::npos);
    EXPECT_NE(r.transcript.find("The discounts stored for the lines"), std::string::npos);
}

}  // namespace
