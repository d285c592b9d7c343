#include "common/nominal_validation/nominal_validation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/nominal_validation/code_checks.h"
#include "common/nominal_validation/nl_context.h"
#include "common/nominal_validation/nominal_browses.h"
#include "common/testing/common_test_support.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/screen/keys.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"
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
    const child_result run = in_child(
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
    const child_result run = in_child([] {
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

TEST_F(NominalValidation, BrowsesShowWhatMayBeChosen) {
    put_row("nl/nlmast.m", posting("ABCD-123", 'Y', ' '));  // not a complete code
    nlcode_row second{};
    field_pad(second.short_code, sizeof second.short_code, "SALES");
    field_pad(second.line_no, sizeof second.line_no, "   2");
    put_row("nl/nlcode.m", second);
    const child_result run = in_child(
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
