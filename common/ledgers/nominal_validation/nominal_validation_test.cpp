#include "common/ledgers/nominal_validation/nominal_validation.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/nominal_codes/nl_shared_context.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/code_checks.h"
#include "common/ledgers/nominal_validation/code_generation.h"
#include "common/ledgers/nominal_validation/code_security.h"
#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/ledgers/nominal_validation/nominal_browses.h"
#include "common/screens/startup/startup.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/access.h"
#include "platform/screen/keys.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/nominal.h"
#include "tables/nominal_validation.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int SECURITY_AT = 226;

TEST(CodeChecks, CodesAndPatternsAgainstTheStructure) {
    struct Case {
        const char* code;
        bool pattern;
        int expected;
        const char* after;  // the code afterwards
    };
    const Case cases[] = {
        {"ABCD", false, 1, "ABCD"},
        {"ABCD123", false, 2, "ABCD-123"},
        {"ABCD123XY", false, 0, "ABCD-123-XY"},
        {"ABCD-123-XY  ", false, 0, "ABCD-123-XY"},
        {"AB-CD1-23XY", false, 0, "ABCD-123-XY"},
        {"ABCD12", false, -1, "ABCD12"},
        {"AB*D", false, -1, "AB*D"},
        {"AB*D", true, 1, "AB*D"},
        {"ABCDEFGHIJKLMNOPQ", false, -1, "ABCDEFGHIJKLMNOPQ"},
        {R"(????-???-??)", true, 0, R"(????-???-??)"},
        {"AB?D1?3X!", true, 0, "AB?D-1?3-X!"},
        {"AB?D1?3X", true, -1, "AB?D1?3X"},
        {"AB?D#23XY", true, -1, "AB?D#23XY"},
        {"AB?D123XY", false, -1, "AB?D123XY"},
        {"", false, -1, ""},
    };
    const int lengths[NL_SEGMENTS] = {4, 3, 2, 0, 0};
    for (const Case& c : cases) {
        char code[24] = {};
        std::snprintf(code, sizeof code, "%s", c.code);
        const int got =
            c.pattern ? op_split_code(code, sizeof code, lengths) : code_check_struct(code, sizeof code, lengths);
        EXPECT_EQ(got, c.expected) << "'" << c.code << "'";
        EXPECT_STREQ(code, c.after) << "'" << c.code << "'";
    }
}

TEST(CodeChecks, AHyphenatedCodeThatWouldNotFitIsRefused) {
    const int lengths[NL_SEGMENTS] = {4, 4, 4, 4, 0};
    char code[17] = "ABCDEFGHIJKLMNOP";  // 19 characters with its hyphens
    EXPECT_EQ(code_check_struct(code, sizeof code, lengths), -1);
    EXPECT_STREQ(code, "ABCDEFGHIJKLMNOP");
}

nlmast_row posting(const char* code, char direct, char status, const char* access = "") {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = direct;
    r.status = status;
    std::memcpy(reinterpret_cast<char*>(&r) + SECURITY_AT, access, std::strlen(access));
    return r;
}

class NominalValidation : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nlcost.m", "nl/nlacc.m", "ce/cesec.m"}) clear_table(t);
        set_key("NLCODESTR", "4-3-2");
        set_key("NLCCSTR", nullptr);
        set_key("NLACSTR", nullptr);
        set_key("NLAUTO", nullptr);
        set_key("SECURITY", nullptr);
        put_row("nl/nlmast.m", posting("ABCD-123-XY", 'Y', ' '));
        put_row("nl/nlmast.m", posting("SUSP-123-XY", 'Y', 'Y'));
        put_row("nl/nlmast.m", posting("NODR-123-XY", 'N', ' '));
        put_row("nl/nlmast.m", posting("SECR-123-XY", 'Y', ' ', "SEC1"));
        nlcode_row shortcode{};
        field_pad(shortcode.short_code, sizeof shortcode.short_code, "SALES");
        field_pad(shortcode.line_no, sizeof shortcode.line_no, "   1");
        field_set(shortcode.description, "Sales of goods");
        put_row("nl/nlcode.m", shortcode);
    }
};

struct validation_case {
    const char* code;
    int expected;
    const char* after;  // the code afterwards
};

// Validates each code in a child with the shared context set up afresh;
// direct sets the direct-posting check. Answers the transcript.
std::string validate_all(const validation_case* cases, size_t count, bool direct, const char* script) {
    const child_result run = in_process(
        [&] {
            nl_valid_context* context = nl_valid_ctx(1);
            nl_valid_ctx_reset();
            context->direct_check = direct ? -1 : 0;
            context->popups = -1;
            for (size_t i = 0; i < count; ++i) {
                char code[24] = {};
                std::snprintf(code, sizeof code, "%s", cases[i].code);
                nlmast_row record{};
                EXPECT_EQ(nl_validate_code(code, &record, context, nullptr), cases[i].expected) << cases[i].code;
                EXPECT_STREQ(code, cases[i].after) << cases[i].code;
            }
        },
        script);
    EXPECT_EQ(run.status, 0) << run.transcript;
    return run.transcript;
}

TEST_F(NominalValidation, PostingCodesOfAStructureWithoutCostCentres) {
    const validation_case cases[] = {
        {"ABCD123XY", NL_VALID, "ABCD-123-XY"},
        {"ABCD12", NL_INVALID_STRUCT, "ABCD12"},
        {"ABCD-123", NL_INVALID_STRUCT, "ABCD-123"},
        {"ABCD-123-ZZ", NL_CODE_MISSING, "ABCD-123-ZZ"},
        {"SUSP-123-XY", NL_CODE_SUSPENDED, "SUSP-123-XY"},
        {"NODR-123-XY", NL_VALID, "NODR-123-XY"},
        {"SALES", NL_VALID, "SALES"},
    };
    const std::string transcript = validate_all(cases, std::size(cases), false, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_NE(transcript.find("POPUP invalid_code_struct (\"ABCD12\")"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP post_code_missing (\"ABCD-123-ZZ\")"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("POPUP posting_code_susp"), std::string::npos) << transcript;

    const validation_case direct[] = {{"NODR123XY", NL_NOT_DIRECT, "NODR-123-XY"}};
    validate_all(direct, 1, true, "ENTER\n");
}

TEST_F(NominalValidation, AccessOfTheUserGroup) {
    set_key("SECURITY", "YES");
    cesec_row denied{};
    field_pad(denied.user_group, sizeof denied.user_group, "");
    field_pad(denied.access_code, sizeof denied.access_code, "SEC1");
    denied.view_access = 'y';
    denied.post_access = 'n';
    put_row("ce/cesec.m", denied);
    const validation_case cases[] = {{"SECR-123-XY", NL_ACCESS_DENIED, "SECR-123-XY"},
                                     {"ABCD-123-XY", NL_VALID, "ABCD-123-XY"}};
    const std::string transcript = validate_all(cases, std::size(cases), false, "ENTER\n");
    EXPECT_NE(transcript.find("POPUP access_denied"), std::string::npos) << transcript;
}

TEST_F(NominalValidation, CostCentresAccountsAndAutomaticCreation) {
    set_key("NLCODESTR", "2-3-2");
    set_key("NLCCSTR", "2");
    set_key("NLACSTR", "3-2");
    set_key("NLAUTO", "YES");
    put_row("nl/nlmast.m", posting("AB-123-XY", 'Y', ' '));
    put_row("nl/nlmast.m", posting("SS-123-XY", 'Y', ' '));
    nlcost_row cost{};
    field_set(cost.cost_code, "AB");
    field_set(cost.description, "Head office");
    field_set(cost.currency, "GBP");
    cost.create_flag = 'Y';
    put_row("nl/nlcost.m", cost);
    field_set(cost.cost_code, "SS");
    cost.status = 'Y';
    put_row("nl/nlcost.m", cost);
    nlacc_row account{};
    field_set(account.account_code, "123-XY");
    account.create_flag = 'y';
    put_row("nl/nlacc.m", account);
    field_set(account.account_code, "123-NO");
    account.create_flag = 'N';
    put_row("nl/nlacc.m", account);
    const validation_case cases[] = {
        {"AB123XY", NL_VALID, "AB-123-XY"},
        {"AB-123-ZZ", NL_CANNOT_CREATE, "AB-123-ZZ"},  // the account is not on file
        {"AB-123-NO", NL_CANNOT_CREATE, "AB-123-NO"},  // the account allows no creation
        {"SS-123-XY", NL_COST_SUSPENDED, "SS-123-XY"},
        {"CD-123-XY", NL_CANNOT_CREATE, "CD-123-XY"},
    };
    validate_all(cases, std::size(cases), false, "ENTER\nENTER\nENTER\nENTER\n");

    // A code that may be created is valid with the image of its parts;
    // nothing is written.
    field_set(account.account_code, "456-XY");
    std::memcpy(reinterpret_cast<char*>(&account) + 90, "Stock", 6);  // the account's description
    account.create_flag = 'Y';
    put_row("nl/nlacc.m", account);
    const child_result run = in_process([] {
        nl_valid_context* context = nl_valid_ctx(1);
        nl_valid_ctx_reset();
        char code[24] = "AB-456-XY";
        nlmast_row record{};
        EXPECT_EQ(nl_validate_code(code, &record, context, nullptr), NL_VALID);
        EXPECT_EQ(field_text(record.nominal_code), "AB-456-XY");
        EXPECT_EQ(field_text(record.description), "Head office Stock");
        EXPECT_EQ(field_text(record.account_currency), "GBP");
        char key[24] = "AB-456-XY";
        EXPECT_LT(ARead(context->nlmast_handle, 1, key, 1, 0, nullptr, 0), 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
}

// ---------------------------------------------------------------- codes with cost centres

nlcost_row cost_centre(const char* code, const char* description, char status, char create) {
    nlcost_row r{};
    field_set(r.cost_code, code);
    field_set(r.description, description);
    field_set(r.currency, "EUR");
    r.status = status;
    r.create_flag = create;
    return r;
}

nlacc_row account(const char* code, const char* description, char status, char create) {
    nlacc_row r{};
    field_set(r.account_code, code);
    std::memcpy(reinterpret_cast<char*>(&r) + 90, description, std::strlen(description));  // its description
    r.status = status;
    r.create_flag = create;
    return r;
}

// NLCODESTR 2-3-4 with a cost centre of 2 and an account of 3-4.
class CostCentreCodes : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlcode.m", "nl/nlcost.m", "nl/nlacc.m", "ce/cesec.m", "nl/nlprx.m"})
            clear_table(t);
        set_key("NLCODESTR", "2-3-4");
        set_key("NLCCSTR", "2");
        set_key("NLACSTR", "3-4");
        set_key("NLAUTO", "YES");
        set_key("SECURITY", "YES");
        set_key("NLAUDTRAIL", nullptr);
        set_projects({});
        put_row("nl/nlcost.m", cost_centre("12", "Head office", ' ', 'Y'));
        put_row("nl/nlcost.m", cost_centre("77", "Closed office", 'Y', 'Y'));
        put_row("nl/nlcost.m", cost_centre("88", "Branch", ' ', 'N'));
        for (const char* a : {"345-6789", "345-0001", "345-0002", "345-0003", "345-5556"})
            put_row("nl/nlacc.m", account(a, "Sales", ' ', 'N'));
        put_row("nl/nlacc.m", account("999-9999", "Old sales", 'Y', 'Y'));
        put_row("nl/nlacc.m", account("345-NEWC", "Stock", ' ', 'Y'));
        put_row("nl/nlacc.m", account("345-NOCR", "Stock", ' ', 'N'));
        put_row("nl/nlmast.m", posting("12-345-6789", 'Y', ' '));
        put_row("nl/nlmast.m", posting("12-345-0001", 'N', ' '));
        put_row("nl/nlmast.m", posting("12-345-0002", 'Y', 'Y'));
        put_row("nl/nlmast.m", posting("12-345-0003", 'Y', ' ', "VIEW"));
        put_row("nl/nlmast.m", posting("12-345-5556", 'Y', ' ', "POST"));
        put_row("nl/nlmast.m", posting("55-345-6789", 'Y', ' '));
        put_row("nl/nlmast.m", posting("12-345-5555", 'Y', ' '));
        put_row("nl/nlmast.m", posting("77-345-6789", 'Y', ' '));
        put_row("nl/nlmast.m", posting("12-999-9999", 'Y', ' '));
        struct {
            const char* code;
            char view, post;
        } access[] = {{"NONE", 'n', 'n'}, {"FULL", 'y', 'y'}, {"VIEW", 'y', 'n'}, {"POST", 'n', 'y'}, {"UPPR", 'Y', 'N'}};
        for (const auto& a : access) {
            cesec_row r{};
            field_pad(r.user_group, sizeof r.user_group, "");
            field_pad(r.access_code, sizeof r.access_code, a.code);
            r.view_access = a.view;
            r.post_access = a.post;
            put_row("ce/cesec.m", r);
        }
    }
};

TEST_F(CostCentreCodes, EachResultWithItsMessage) {
    struct result_case {
        const char* code;
        int result;
        const char* after;
        const char* popup;  // the pop-up's key and argument, "" for none
    };
    const result_case cases[] = {
        {"123456789", NL_VALID, "12-345-6789", ""},
        {"12-345", NL_INVALID_STRUCT, "12-345", "invalid_code_struct (\"12-345\")"},
        {"12-345-678*", NL_INVALID_STRUCT, "12-345-678*", "invalid_code_struct (\"12-345-678*\")"},
        {"12-345-67890123456", NL_INVALID_STRUCT, "12-345-67890123456", "invalid_code_struct"},  // 18 characters
        {"88-345-6789", NL_CANNOT_CREATE, "88-345-6789", "cannot_create (\"88-345-6789\")"},
        {"12-345-0001", NL_NOT_DIRECT, "12-345-0001", "acc_not_direct_post (\"12-345-0001\")"},
        {"55-345-6789", NL_COST_MISSING, "55-345-6789", "cost_code_missing (\"55\")"},
        {"12-345-5555", NL_ACCOUNT_MISSING, "12-345-5555", "account_not_found (\"345-5555\")"},
        {"77-345-6789", NL_COST_SUSPENDED, "77-345-6789", "cost_centre_susp (\"77\")"},
        {"12-999-9999", NL_ACCOUNT_SUSPENDED, "12-999-9999", "account_code_susp (\"999-9999\")"},
        {"12-345-0002", NL_CODE_SUSPENDED, "12-345-0002", "posting_code_susp (\"12-345-0002\")"},
        {"12-345-0003", NL_ACCESS_DENIED, "12-345-0003", "access_denied (\"12-345-0003\")"},
        {"12-345-5556", NL_VALID, "12-345-5556", ""},  // posting only
        // A code that may be created is valid as an image; nothing is written.
        {"12-345-NEWC", NL_VALID, "12-345-NEWC", ""},
    };
    std::string script;
    for (size_t i = 0; i < std::size(cases); ++i) script += "ENTER\n";
    const child_result run = in_process(
        [&] {
            nl_valid_context* context = nl_valid_ctx(1);
            nl_ctx_reset(context, -1);
            for (const result_case& c : cases) {
                char code[24] = {};
                std::snprintf(code, sizeof code, "%s", c.code);
                nlmast_row record{};
                EXPECT_EQ(nl_validate_code(code, &record, context, nullptr), c.result) << c.code;
                EXPECT_STREQ(code, c.after) << c.code;
            }
            char code[24] = "12-345-NEWC";
            nlmast_row image{};
            EXPECT_EQ(nl_validate_code(code, &image, context, nullptr), NL_VALID);
            EXPECT_EQ(field_text(image.description), "Head office Stock");
            char key[24] = "12-345-NEWC";
            EXPECT_LT(ARead(context->nlmast_handle, 1, key, 1, 0, nullptr, 0), 0);
        },
        script);
    EXPECT_EQ(run.status, 0) << run.transcript;
    for (const result_case& c : cases)
        if (*c.popup) { EXPECT_NE(run.transcript.find(std::string("POPUP ") + c.popup), std::string::npos) << c.code; }
}

TEST_F(CostCentreCodes, CodesThatCannotBeValidatedAtAll) {
    const child_result run = in_process(
        [] {
            nl_valid_context* context = nl_valid_ctx(1);
            nl_ctx_reset(context, -1);
            // A short code refused to the user is not tried as a posting code.
            nlcode_row shortcode{};
            field_pad(shortcode.short_code, sizeof shortcode.short_code, "SALES");
            field_pad(shortcode.line_no, sizeof shortcode.line_no, "   1");
            put_row("nl/nlcode.m", shortcode);
            AddSecTables("nl_short_code", 0, 0, 0);
            char code[24] = "SALES";
            nlmast_row record{};
            EXPECT_EQ(nl_validate_code(code, &record, context, nullptr), NL_ACCESS_ERROR);
            DeleteSecTables();
            // Without automatic creation a missing code is missing.
            nl_ctx_reset(context, 0);
            char missing[24] = "12-345-NEWC";
            EXPECT_EQ(nl_validate_code(missing, &record, context, nullptr), NL_CODE_MISSING);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP access_error"), std::string::npos) << run.transcript;

    // With NLCCSTR blank a missing code is missing whatever the switches.
    set_key("NLCCSTR", "");
    EXPECT_EQ(in_process([] {
                  nl_valid_context* context = nl_valid_ctx(1);
                  nl_ctx_reset(context, -1);
                  context->popups = 0;
                  char code[24] = "12-345-NEWC";
                  nlmast_row record{};
                  EXPECT_EQ(nl_validate_code(code, &record, context, nullptr), NL_CODE_MISSING);
                  EXPECT_NE(std::string(context->message).find("12-345-NEWC"), std::string::npos);
              }).status,
              0);
}

TEST_F(CostCentreCodes, TheProjectRuleOfACode) {
    set_projects({"DA0567"});
    for (auto [code, type] : {std::pair{"12-345-6789", "P"}, std::pair{"12-345-5556", "D"}}) {
        nlprx_row x{};
        field_set(x.base_key, code);
        field_set(x.post_type, type);
        put_row("nl/nlprx.m", x);
    }
    const child_result run = in_process(
        [] {
            nl_valid_context* context = nl_valid_ctx(1);
            nl_ctx_reset(context, -1);
            struct {
                const char* code;
                const char* project;
                int result;
            } cases[] = {
                {"12-345-6789", "", NL_PROJECT_REQUIRED},  {"12-345-6789", "P1", NL_VALID},
                {"12-345-5556", "P1", NL_PROJECT_REFUSED}, {"12-345-5556", "", NL_VALID},
                {"12-345-6789", nullptr, NL_VALID},        // no project argument: no rule
                {"12-345-NEWC", "", NL_VALID},             // an image has no rule
            };
            for (const auto& c : cases) {
                char code[24];
                std::snprintf(code, sizeof code, "%s", c.code);
                nlmast_row record{};
                EXPECT_EQ(nl_validate_code(code, &record, context, c.project), c.result) << c.code;
            }
        },
        "ENTER\nENTER\n");
    set_projects({});
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP account_req_project"), std::string::npos) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP account_inv_project"), std::string::npos) << run.transcript;
}

// ---------------------------------------------------------------- security

TEST_F(CostCentreCodes, AccessOfTheUserGroupToAccessCodes) {
    struct {
        const char* code;
        int answer;
    } cases[] = {{"NONE", 0}, {"FULL", 1}, {"VIEW", 2}, {"POST", 3}, {"UPPR", 1}, {"ELSE", 1}};
    EXPECT_EQ(in_process([&] {
                  for (const auto& c : cases) EXPECT_EQ(nl_code_security(c.code), c.answer) << c.code;
                  set_key("SECURITY", "NO");
                  EXPECT_EQ(nl_code_security("NONE"), 1);
              }).status,
              0);
}

TEST_F(CostCentreCodes, AShortCodeIsUsableWhenEachOfItsCodesIs) {
    nlcode_row row{};
    field_pad(row.short_code, sizeof row.short_code, "SHORT");
    field_pad(row.line_no, sizeof row.line_no, "   1");
    field_set(row.posting_code_01, "12-345-6789");
    field_set(row.posting_code_02, "12-999-0000");  // not on file: not tested
    field_set(row.posting_code_03, "12-345-0003");  // view only
    put_row("nl/nlcode.m", row);
    nlcode_row second = row;
    field_pad(second.line_no, sizeof second.line_no, "   2");
    std::memset(second.posting_code_03, 0, sizeof second.posting_code_03);
    field_set(second.posting_code_05, "12-345-0003");
    put_row("nl/nlcode.m", second);
    const child_result run = in_process(
        [&] {
            nl_valid_context context;
            nl_open_files(-1, &context, 0);
            nlcode_row r = second;
            EXPECT_EQ(nl_short_code_security(&context, &r, 0, 1), 3);  // the first row's third code
            EXPECT_EQ(std::string(r.line_no, 4), "   2");              // the caller's row again
            EXPECT_EQ(nl_short_code_security(&context, &r, 1, 0), 5);  // this row only
            nlcode_row gone = row;
            field_pad(gone.short_code, sizeof gone.short_code, "GONE");
            EXPECT_EQ(nl_short_code_security(&context, &gone, 0, 1), 1);
            set_key("SECURITY", nullptr);
            EXPECT_EQ(nl_short_code_security(&context, &r, 0, 1), 0);
            nl_close_files(&context);
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP access_denied (\"12-345-0003\", \"SHORT\")"), std::string::npos)
        << run.transcript;
    EXPECT_NE(run.transcript.find("POPUP short_code_gone"), std::string::npos) << run.transcript;
}

// ---------------------------------------------------------------- automatic codes

std::vector<std::string> audit_entries;
int audit_double(int handle, const void* row, int table, const char*, const char* type) {
    EXPECT_GE(handle, 0);
    EXPECT_EQ(table, 244);
    audit_entries.push_back(std::string(field_text(static_cast<const char*>(row), 17)) + " " + type);
    return 0;
}

TEST_F(CostCentreCodes, AutomaticCreationNeedsBothParts) {
    EXPECT_EQ(in_process([] {
                  nl_valid_context context;
                  nl_open_files(-1, &context, 0);
                  nlcost_row cost{};
                  nlacc_row acc{};
                  EXPECT_EQ(nl_auto_access("12-345-NEWC", 2, 8, &cost, &acc, &context), 0);
                  EXPECT_EQ(nl_auto_access("12-345-NOCR", 2, 8, &cost, &acc, &context), -3);
                  EXPECT_EQ(nl_auto_access("88-345-NEWC", 2, 8, &cost, &acc, &context), -3);
                  EXPECT_EQ(nl_auto_access("12-345-NONE", 2, 8, &cost, &acc, &context), -2);
                  EXPECT_EQ(nl_auto_access("12-345-NEWC", 0, 8, &cost, &acc, &context), -1);
                  set_key("NLAUTO", "NO");
                  EXPECT_EQ(nl_auto_access("12-345-NEWC", 2, 8, &cost, &acc, &context), -1);
                  nl_close_files(&context);
              }).status,
              0);
}

std::string master_description(const char* code) {
    nlmast_row r{};
    char key[24];
    std::snprintf(key, sizeof key, "%s", code);
    const int h = dbi_open("nl/nlmast.m", 0, 0, 0);
    const bool found = dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) >= 0;
    dbi_close(h, 0);
    return found ? std::string(field_text(r.description)) : "(missing)";
}

TEST_F(CostCentreCodes, ACreatedCodeBringsItsMissingParents) {
    set_key("NLAUDTRAIL", "yes");
    put_row("nl/nlacc.m", account("345", "Sales header", ' ', 'N'));
    const child_result run = in_process([] {
        nl_set_audit_print(audit_double);
        char currency[4] = "";
        const int lengths[5] = {2, 3, 4, 0, 0};
        EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 2, 8, lengths, "nl", currency), 0);
        EXPECT_STREQ(currency, "EUR");  // the cost centre's
        EXPECT_EQ(audit_entries, (std::vector<std::string>{"12-345-NEWC c", "12-345 c", "12 c"}));
        // Known now: answered from its row, nothing created.
        audit_entries.clear();
        EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 2, 8, lengths, "nl", currency), 0);
        EXPECT_TRUE(audit_entries.empty());
        EXPECT_EQ(nl_code_lookup_auto("12-345-NOCR", 2, 8, lengths, "nl", currency), -1);
        EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 0, 8, lengths, "nl", currency), 0);  // on file
        EXPECT_EQ(nl_code_lookup_auto("12-345'NEWC", 2, 8, lengths, "nl", currency), -1);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(master_description("12-345-NEWC"), "Head office Stock");
    EXPECT_EQ(master_description("12-345"), "Head office Sales header");
    EXPECT_EQ(master_description("12"), "Head office");

    // A parent that exists ends the walk: one row only.
    const child_result one = in_process([] {
        audit_entries.clear();
        nl_set_audit_print(audit_double);
        nlcost_row cost = cost_centre("12", "Head office", ' ', 'Y');
        nlacc_row acc = account("345-NEW2", "Goods", ' ', 'Y');
        const int lengths[5] = {2, 3, 4, 0, 0};
        EXPECT_EQ(nl_audit_generate("12-345-NEW2", "nl", &cost, &acc, 2, 8, lengths), 0);
        EXPECT_EQ(audit_entries, (std::vector<std::string>{"12-345-NEW2 c"}));
        // A row already there counts as written, without an audit entry.
        EXPECT_EQ(nl_audit_generate("12-345-NEW2", "nl", &cost, &acc, 2, 8, lengths), 0);
        EXPECT_EQ(audit_entries.size(), 1u);
    });
    EXPECT_EQ(one.status, 0);
}

// With the bundles' writer each created code leaves its image in the
// nominal master audit, its created parents too.
TEST_F(CostCentreCodes, TheAuditOfCreatedCodes) {
    set_key("NLAUDTRAIL", "YES");
    clear_table("nl/nlamast.m");
    const child_result run = in_process([] {
        bundle_common_hooks();
        char currency[4] = "";
        const int lengths[5] = {2, 3, 4, 0, 0};
        EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 2, 8, lengths, "nl", currency), 0);
    });
    EXPECT_EQ(run.status, 0) << run.transcript;
    std::vector<std::string> audited;
    const dbi_handle h(dbi_open("nl/nlamast.m", 0, 0, 0));
    nlamast_row a{};
    char key[64] = {};
    for (int s = dbi_read(h.get(), DBI_FIRST, key, 1, 0, &a, sizeof a); s >= 0;
         s = dbi_read(h.get(), DBI_NEXT, key, 1, 0, &a, sizeof a))
        audited.push_back(std::string(field_text(a.nominal_code)) + " " + a.audit_type);
    std::sort(audited.begin(), audited.end());
    // The code and its two missing parents.
    EXPECT_EQ(audited, (std::vector<std::string>{"12 c", "12-345 c", "12-345-NEWC c"}));
}

TEST_F(CostCentreCodes, AFailedWriteCreatesNothing) {
    const int lengths[5] = {2, 3, 4, 0, 0};
    // Another process holds the posting codes for itself.
    child_result run;
    with_table_held("nl/nlmast.m", [&] {
        run = in_process([&] {
            char currency[4] = "";
            EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 2, 8, lengths, "nl", currency), -1);
        });
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(master_description("12-345-NEWC"), "(missing)");

    // In the caller's transaction a failed write aborts the whole: the
    // caller's own write goes too.
    set_key("NLAUDTRAIL", "YES");
    const child_result aborted = in_process([&] {
        nl_set_audit_print([](int, const void*, int, const char*, const char*) { return -1; });
        dbi_beginx();
        put_row("nl/nlcost.m", cost_centre("13", "Own write", ' ', 'Y'));
        char currency[4] = "";
        EXPECT_EQ(nl_code_lookup_auto("12-345-NEWC", 2, 8, lengths, "nl", currency), -1);
        EXPECT_LT(dbi_commitx(), 0);
    });
    EXPECT_EQ(aborted.status, 0);
    EXPECT_EQ(master_description("12-345-NEWC"), "(missing)");
}

TEST_F(NominalValidation, BrowsesShowWhatMayBeChosen) {
    put_row("nl/nlmast.m", posting("ABCD-123", 'Y', ' '));  // not a complete code
    nlcode_row second{};
    field_pad(second.short_code, sizeof second.short_code, "SALES");
    field_pad(second.line_no, sizeof second.line_no, "   2");
    put_row("nl/nlcode.m", second);
    const child_result run = in_process(
        [] {
            nl_valid_context* context = nl_valid_ctx(1);
            nlmast_row row{};
            EXPECT_FALSE(nl_code_browse_std(context->nlmast_handle, &row, 0, "D", "", "", ""));
            nlmast_row suspended{};
            EXPECT_TRUE(nl_code_browse_std(context->nlmast_handle, &suspended, 0, "", "", "S", "SUSP"));
            EXPECT_EQ(field_text(suspended.nominal_code), "SUSP-123-XY");
            nlcode_row shortcode{};
            EXPECT_EQ(short_code_browse(context->nlcode_handle, &shortcode), KEY_F9);
            EXPECT_EQ(rtrim(field_text(shortcode.short_code, sizeof shortcode.short_code)), "SALES");
        },
        "F1\nF9\nF9\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    const size_t second_browse = run.transcript.find("BROWSE", run.transcript.find("BROWSE") + 1);
    const std::string complete = run.transcript.substr(0, second_browse);
    EXPECT_NE(complete.find("ABCD-123-XY"), std::string::npos) << complete;
    EXPECT_EQ(complete.find("SUSP-123-XY"), std::string::npos) << complete;
    EXPECT_EQ(complete.find("ABCD-123 "), std::string::npos) << complete;
    const size_t shorts = run.transcript.find("BROWSE \"Nominal short codes\"");
    ASSERT_NE(shorts, std::string::npos) << run.transcript;
    const std::string page = run.transcript.substr(shorts);
    EXPECT_EQ(page.find("SALES"), page.rfind("SALES")) << page;  // one line a short code
}

}  // namespace
