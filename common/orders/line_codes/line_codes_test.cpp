/*
 * Checks the nljc_ functions against a temporary company, with rows written to its files, forms
 * driven by scripted keys, and results judged by return values, screen text, the bytes of the
 * order line and rows read back. The helpers below build the rows and keys, and the fixture clears
 * the keys that switch behaviour. Tests share the one company, so they use order, job and service
 * codes of their own to keep rows left by one test away from the next. Code that ends the process
 * or depends on state read once per process runs through in_child or in_process, and is then
 * judged by status and transcript.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/orders/line_codes/line_codes.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen_scripted.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "tables/common_browses.h"
#include "tables/project_bom.h"
#include "tables/projects.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// The prefix and the name are joined without a separator, so the prefix has to bring its own.
std::string path_of(int file, const char* name) { return std::string(FilePrefix(file)) + name; }

// The key is the order in ten characters, left-aligned, then the line number in four,
// right-aligned: "SRC1" and 2 give SRC1, nine blanks and 2, fourteen characters in all. project_of
// builds the same key, so the two formats must change together.
void project_row(const char* order, int line, const char* project, const char* code) {
    opdetpr_row r{};
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    field_set(r.line_key, key);
    field_set(r.project, project);
    field_set(r.exprev_code, code);
    put_row(path_of(381, "opdetpr.m").c_str(), r);
}

// The project row of order and line, "" when there is none.
std::string project_of(const char* order, int line) {
    // A file that does not open and a row that is not found both give "". A row found with blank
    // fields gives "/", so the two outcomes stay apart in the expectations.
    const int h = FileOpen(381, 1);
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    opdetpr_row r{};
    if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, &r, sizeof r) < 0) return "";
    return std::string(rtrim(field_text(r.project))) + "/" + std::string(rtrim(field_text(r.exprev_code)));
}

// The handle belongs to the caller, which closes it with dbi_close when its checks are done.
int open_jc(const char* name) {
    char path[512];
    buildpath(path, "JCFILESDD", name);
    return dbi_open(path, 1, 0, 1);
}

// An empty completed date leaves the job open; a date such as "31/12/25" makes
// nljc_job_codes_check refuse it with job_complete.
void job(const char* code, const char* completed) {
    jcmast_row r{};
    field_set(r.job, code);
    field_set(r.completed, completed);
    char path[512];
    buildpath(path, "JCFILESDD", "jcmast.m");
    put_row(path, r);
}

// Type "R" is a revenue code and is accepted whatever SLJCEXP says; type "E" passes only when
// SLJCEXP is YES.
void expense(const char* code, const char* type) {
    jcexps_row r{};
    field_set(r.code, code);
    field_set(r.type, type);
    char path[512];
    buildpath(path, "JCFILESDD", "jcexps.m");
    put_row(path, r);
}

// Rows count from 0. Job and expense codes sit in two separate runs with the same stride, so row 2
// lies two strides beyond either offset. The row is not checked against a limit, so callers must
// stay within the line; the tests use 0 to 2.
void set_codes(opdet_row* line, int row, const char* job_code, const char* expense_code) {
    char* base = reinterpret_cast<char*>(line);
    field_pad(base + NLJC_JOB_OFFSET + row * NLJC_CODE_FIELD, NLJC_CODE_WIDTH, job_code);
    field_pad(base + NLJC_EXPENSE_OFFSET + row * NLJC_CODE_FIELD, NLJC_CODE_WIDTH, expense_code);
}

struct LineCodes : ::testing::Test {
    // Only the switches are cleared. Account keys such as OPNLCOST keep the value an earlier test
    // gave them, so a test that depends on one sets it itself.
    void SetUp() override {
        for (const char* k : {"NL_INSTAL", "OPCOS", "PR_INSTAL", "SLJCEXP", "SLJCPOST", "JC_INSTAL"}) set_key(k, nullptr);
    }
};

// ---------------------------------------------------------------- settings

TEST_F(LineCodes, SettingsReadTheCostOfSalesAccountsOnlyWithCostOfSales) {
    set_key("OPNLSALES", "4000");
    set_key("OPNLSTOCK", "1500");
    set_key("OPNLCOST", "5000");
    set_key("OPNLGDS", "4100");
    set_key("OPNLDISC", "4900");
    set_key("OPNLACCESS", "YES");
    for (const char* cos : {"NO", "YES"}) {
        SCOPED_TRACE(cos);
        set_key("OPCOS", cos);
        const bool on = std::strcmp(cos, "YES") == 0;
        // Fresh settings in each round, so that values loaded with cost of sales on cannot pass
        // for values of the other round.
        nljc_settings s{};
        nljc_handles h;
        EXPECT_EQ(nljc_load_settings(&s, -1, &h, ""), 0);
        // A setting that is on reads as -1, not 1, so compare with 0 or -1.
        EXPECT_EQ(s.cost_of_sales, on ? -1 : 0);
        EXPECT_STREQ(s.sales_account, on ? "4000" : "");
        EXPECT_STREQ(s.stock_account, on ? "1500" : "");
        EXPECT_STREQ(s.cost_account, on ? "5000" : "");
        // The opcos handle is opened only with cost of sales, and whoever loaded the settings has
        // to close it, as the end of the loop does.
        EXPECT_EQ(h.opcos >= 0, on);
        EXPECT_STREQ(s.goods_account, "4100");
        EXPECT_STREQ(s.discount_account, "4900");
        EXPECT_EQ(s.nominal_access, -1);
        EXPECT_EQ(s.job_costing, 0);
        EXPECT_EQ(h.jcmast, -1);
        if (h.opcos >= 0) dbi_close(h.opcos, 0);
    }
}

TEST_F(LineCodes, AnInvalidConfiguredAccountEndsTheRunWithAFailure) {
    // With the nominal ledger on and no posting codes on file, the first
    // account checked is refused.
    const struct {
        const char* cos;
        const char* message;
    } cases[] = {{"YES", "invalid_cos_acc"}, {"NO", "invalid_gds_acc"}};
    // Both accounts are bad in both rounds. With cost of sales on, the expected message is
    // invalid_cos_acc, which shows that the goods account is checked later; with it off, OPNLCOST
    // is passed over and the goods account is the one refused.
    for (const auto& c : cases) {
        set_key("NL_INSTAL", "YES");
        set_key("OPCOS", c.cos);
        set_key("OPNLCOST", "9999");
        set_key("OPNLGDS", "9998");
        const child_result r = in_child(
            [] {
                nljc_settings s{};
                nljc_handles h;
                nljc_load_settings(&s, -1, &h, "");
                // Reached only if the load returned, which it must not do after a refused account.
                ADD_FAILURE() << "the run went on";
            },
            "ENTER\n");
        EXPECT_NE(r.status, 0) << c.message;
        EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript;
    }
}

// ---------------------------------------------------------------- back orders

TEST_F(LineCodes, ABackOrderLineTakesTheSourceOrdersProjectRow) {
    project_row("SRC1", 2, "PRJ-A", "REV1");
    project_row("BO9", 3, "PRJ-OWN", "REV3");
    project_row("SRC1", 3, "PRJ-B", "REV2");
    ophead_row back{};
    field_set(back.order_number, "BO9");
    field_set(back.source_order, "SRC1");
    ophead_row plain{};
    field_set(plain.order_number, "PL5");
    const struct {
        const char* what;
        const ophead_row* order;
        const char* text;
        const char* new_key;
        int written;
        const char* order_no;
        int line;
        const char* after;
    } cases[] = {
        {"copied", &back, "BO9", "BO9          2", 1, "BO9", 2, "PRJ-A/REV1"},
        {"has its own", &back, "BO9", "BO9          3", 0, "BO9", 3, "PRJ-OWN/REV3"},
        {"source has none", &back, "BO9", "BO9          4", 0, "BO9", 4, ""},
        {"no text", &back, "", "BO9          2", 0, "BO9", 2, "PRJ-A/REV1"},
        {"no source: own order", &plain, "PL5", "PL5          2", 0, "PL5", 2, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nljc_copy_line_codes(rtrim(field_text(c.order->order_number)).data(), c.text, c.new_key, c.order),
                  c.written)
            << c.what;
        EXPECT_EQ(project_of(c.order_no, c.line), c.after) << c.what;
    }
}

TEST_F(LineCodes, ALockedSourceRowIsWaitedForAndGivenUpWithoutAClerk) {
    project_row("SRC4", 1, "PRJ-L", "");
    ophead_row back{};
    field_set(back.order_number, "BO4");
    field_set(back.source_order, "SRC4");
    setenv("SLEEP", "1", 1);  // no pause between tries
    // errcode is tested inside the lambda, straight after the call, before another database call
    // can change it.
    with_row_locked(path_of(381, "opdetpr.m").c_str(), "SRC4         1", [&] {
        EXPECT_EQ(nljc_copy_line_codes("BO4", "BO4", "BO4          1", &back), 0);
        EXPECT_EQ(errcode, LOCKED);
    });
    unsetenv("SLEEP");
    EXPECT_EQ(project_of("BO4", 1), "");
    // The same call succeeds once the lock is gone, so the lock alone caused the earlier 0.
    EXPECT_EQ(nljc_copy_line_codes("BO4", "BO4", "BO4          1", &back), 1);
    EXPECT_EQ(project_of("BO4", 1), "PRJ-L/");
}

// ---------------------------------------------------------------- job codes

TEST_F(LineCodes, JobCodesMustExistBeOpenAndNameRevenueUnlessExpensesAreAllowed) {
    job("J1", "");
    job("JDONE", "31/12/25");
    expense("REV", "R");
    expense("EXP", "E");
    const int jcmast = open_jc("jcmast.m"), jcexps = open_jc("jcexps.m");
    // The field number counts job and expense alternately from 1: row * 2 + 1 for a job, row * 2 +
    // 2 for an expense. A bad expense in row 0 gives 2, a bad job in row 1 gives 3 and one in row
    // 2 gives 5. Valid lines return -1 with field 0.
    const struct {
        const char* sljcexp;
        int access;
        int row;
        const char* job;
        const char* expense;
        int valid, field;
        const char* shown;
    } cases[] = {
        {"NO", -1, 0, "J1", "REV", -1, 0, ""},
        {"NO", -1, 0, "J1", "EXP", 0, 2, "exp_code_not_on_file"},
        {"YES", -1, 0, "J1", "EXP", -1, 0, ""},
        {"YES", -1, 0, "J1", "NONE", 0, 2, "exp_code_not_on_file"},
        {"NO", -1, 1, "NOJOB", "", 0, 3, "job_code_not_on_file"},
        {"NO", -1, 2, "JDONE", "REV", 0, 5, "job_complete"},
        {"NO", 0, 2, "JDONE", "REV", -1, 0, ""},  // without access only the first row counts
        {"NO", -1, 0, "", "", -1, 0, ""},
    };
    for (const auto& c : cases) {
        set_key("SLJCEXP", c.sljcexp);
        opdet_row line{};
        set_codes(&line, c.row, c.job, c.expense);
        // Both start at values that no case expects, so a check that leaves them unset fails the
        // test.
        int field = -1, valid = 1;
        const std::string shown = screen_scripted(
            "ENTER\n", [&] { valid = nljc_job_codes_check(&line, jcmast, jcexps, c.access, &field); });
        EXPECT_EQ(valid, c.valid) << c.job << "/" << c.expense << " " << shown;
        EXPECT_EQ(field, c.field) << c.job << "/" << c.expense;
        // An empty text means only that no message is looked for; it does not prove that the
        // screen stayed silent.
        if (*c.shown) {
            EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        }
    }
    dbi_close(jcmast, 0);
    dbi_close(jcexps, 0);
}

TEST_F(LineCodes, JobCodesFormKeepsTheLineUntilTheCodesAreAccepted) {
    job("J7", "");
    expense("REV7", "R");
    const int jcmast = open_jc("jcmast.m"), jcexps = open_jc("jcexps.m");
    opdet_row line{};
    int result = 0;
    // A wrong job is refused and the line stays as it came; F1 leaves it.
    screen_scripted("=BAD\nF9\nENTER\nF1\n", [&] { result = nljc_job_codes(&line, jcmast, jcexps, 0); });
    // 0 means the form was left, -1 that the codes were accepted.
    EXPECT_EQ(result, 0);
    opdet_row blank{};
    // The comparison covers the whole line, so a refused code written anywhere in it would show.
    EXPECT_EQ(std::memcmp(&line, &blank, sizeof line), 0);
    const std::string shown =
        screen_scripted("=J7\nTAB\n=REV7\nF9\n", [&] { result = nljc_job_codes(&line, jcmast, jcexps, 0); });
    EXPECT_EQ(result, -1) << shown;
    // Accepted codes are stored padded with blanks to the full width: J7 and eight blanks.
    EXPECT_EQ(field_text(reinterpret_cast<char*>(&line) + NLJC_JOB_OFFSET, NLJC_CODE_WIDTH), "J7        ");
    EXPECT_EQ(field_text(reinterpret_cast<char*>(&line) + NLJC_EXPENSE_OFFSET, NLJC_CODE_WIDTH), "REV7      ");
    dbi_close(jcmast, 0);
    dbi_close(jcexps, 0);
}

// ---------------------------------------------------------------- code forms

int screen(opdet_row* line, int mode, const char* order, int number, const char* source) {
    // No files, no account check and no cost of sales: only the mode, the order, the line number
    // and the source order vary between the tests using this.
    return nljc_code_screen(-1, -1, 0, 0, mode, "", "", "", "", -1, line, nullptr, nullptr, 0, 0, -1, -1, order,
                            number, source, nullptr, -1, "");
}

TEST_F(LineCodes, NominalFormAcceptsWithF9AndLeavesTheLineOnF1) {
    opdet_row line{};
    line.line_type[0] = 'P';
    field_pad(line.nominal_code1, 18, "4000");
    const opdet_row before = line;
    int result = 0;
    screen_scripted("=4111\nF1\n", [&] { result = screen(&line, -1, "ORD1", 1, ""); });
    // -2 is the answer when the form is left with F1, 1 when it is accepted with F9.
    EXPECT_EQ(result, -2);
    EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0);
    const std::string shown = screen_scripted("=4111\nF9\n", [&] { result = screen(&line, -1, "ORD1", 1, ""); });
    EXPECT_EQ(result, 1) << shown;
    EXPECT_EQ(rtrim(field_text(line.nominal_code1, 16)), "4111");
    EXPECT_NE(shown.find("FORM nl_code_form "), std::string::npos) << shown;
    // Any mode but -1 and -2 shows nothing.
    EXPECT_EQ(screen_scripted("", [&] { result = screen(&line, 0, "ORD1", 1, ""); }).find("FORM"), std::string::npos);
    EXPECT_EQ(result, -2);
}

TEST_F(LineCodes, StockAndCostAccountsShowOnlyForStockLinesWithCostOfSales) {
    // Types P, B and b need only cost of sales; S needs the service cost setting as well; X and C
    // never show the accounts. The last case shows that service cost counts for nothing while cost
    // of sales is off.
    const struct {
        char type;
        int cost_of_sales, service_cost;
        bool shown;
    } cases[] = {{'P', -1, 0, true},  {'B', -1, 0, true},  {'b', -1, 0, true}, {'S', -1, 0, false},
                 {'S', -1, -1, true}, {'X', -1, -1, false}, {'C', -1, -1, false}, {'P', 0, -1, false}};
    for (const auto& c : cases) {
        opdet_row line{};
        line.line_type[0] = c.type;
        field_pad(line.nominal_code2, 18, "1500");
        int result = 0;
        const std::string shown = screen_scripted("F1\n", [&] {
            result = nljc_code_screen(-1, -1, 0, c.cost_of_sales, -1, "", "", "", "", -1, &line, nullptr, nullptr,
                                      c.service_cost, 0, -1, -1, "ORD2", 1, "", nullptr, -1, "");
        });
        EXPECT_EQ(result, -2);
        EXPECT_EQ(shown.find("stock_acc = \"1500\"") != std::string::npos, c.shown) << c.type << shown;
    }
}

TEST_F(LineCodes, CheckModeOpensTheFormOnlyForAnInvalidSalesAccount) {
    nl_valid_context context{};
    nl_open_files(-1, &context, 0);  // no posting codes on file: every account is refused
    const struct {
        int validate;
        bool form;
    } cases[] = {{0, false}, {-1, true}};
    for (const auto& c : cases) {
        opdet_row line{};
        line.line_type[0] = 'P';
        field_pad(line.nominal_code1, 18, "4000");
        int result = 0;
        // With no check asked for, the form must not open, so the script is empty. Otherwise ENTER
        // answers the message and F1 leaves the form that follows it. Both ways return -2.
        const std::string shown = screen_scripted(c.form ? "ENTER\nF1\n" : "", [&] {
            result = nljc_code_screen(-1, -1, c.validate, 0, -2, "", "", "", "", -1, &line, nullptr, &context, 0, 0,
                                      -1, -1, "ORD3", 1, "", nullptr, -1, "");
        });
        EXPECT_EQ(result, -2);
        EXPECT_EQ(shown.find("invalid_acc_code") != std::string::npos, c.form) << shown;
        EXPECT_EQ(shown.find("FORM nl_code_form") != std::string::npos, c.form) << shown;
    }
    nl_close_files(&context);
}

TEST_F(LineCodes, ProjectFormOfABackOrderLineStartsFromTheSourceAndWritesItsOwnRow) {
    set_key("PR_INSTAL", "YES");
    set_projects({"DA0558"});
    project_row("SRC2", 4, "PRJ-S", "");
    opdet_row line{};
    line.line_type[0] = 'S';
    int result = 0;
    // The script types no project, and BO2 has no row of its own yet, so PRJ-S on the form can
    // only come from SRC2.
    const std::string shown = screen_scripted("F9\n", [&] { result = screen(&line, -1, "BO2", 4, "SRC2"); });
    EXPECT_EQ(result, 1) << shown;
    EXPECT_NE(shown.find("proj_code = \"PRJ-S\""), std::string::npos) << shown;
    EXPECT_EQ(project_of("BO2", 4), "PRJ-S/");
    EXPECT_EQ(project_of("SRC2", 4), "PRJ-S/");
    // F1 writes nothing.
    screen_scripted("F1\n", [&] { result = screen(&line, -1, "BO3", 4, "SRC2"); });
    EXPECT_EQ(result, -2);
    EXPECT_EQ(project_of("BO3", 4), "");
    set_projects({});
}

TEST_F(LineCodes, ProjectFormBrowsesOfferTheProjectsAndCodesTheInstallationAllows) {
    set_key("PR_INSTAL", "YES");
    set_key("PRFILESDD", "pr");
    auto exprev = [](const char* code, char type) {
        prer_row r{};
        field_set(r.code, code);
        r.code_type[0] = type;
        put_row("pr/prer.m", r);
    };
    auto project = [](const char* code, const char* type_letters) {
        prpj_row r{};
        field_set(r.prpjkey_string, code);
        field_set(r.prpjkey3_string, code);
        // The type letters go in at byte 185 of the row, nine at most with the closing zero.
        std::snprintf(reinterpret_cast<char*>(&r) + 185, 10, "%s", type_letters);
        put_row("pr/prpj.m", r);
    };
    // LAB sorts before LAB-01, so a browse that offered it would put it first and fail the first
    // case. SALES-01 comes last, and is first on offer only when the E codes are left out.
    exprev("LAB", 'E');
    exprev("LAB-01", 'E');
    exprev("SALES-01", 'R');
    // P100 sorts first, so the choice of P200 in the second case shows that the type letter
    // filtered it out.
    project("P100", "C");
    project("P200", "O");
    struct browse_case {
        bool da0588;
        const char* order;
        const char* project;  // the first project offered
        const char* code;     // the first code offered
    };
    // Without DA0588 every project and every whole code; with it (and the
    // project ledger) only open or pending projects and revenue codes.
    const browse_case cases[] = {{false, "PB1", "P100", "LAB-01"}, {true, "PB2", "P200", "SALES-01"}};
    for (const browse_case& c : cases) {
        if (c.da0588)
            set_projects({"DA0558", "DA0588"});
        else
            set_projects({"DA0558"});
        // The installed projects are read once per process.
        const child_result r = in_process(
            [&] {
                opdet_row line{};
                line.line_type[0] = 'S';
                // F2 opens a browse and F9 takes its first entry. The closing F1 leaves the form,
                // hence -2, but the chosen codes have already reached the transcript.
                EXPECT_EQ(screen(&line, -1, c.order, 1, ""), -2);
            },
            "TAB\nF2\nF9\nTAB\nTAB\nF2\nF9\nF1\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("proj_code = \"") + c.project + "\""), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find(std::string("reven_code = \"") + c.code + "\""), std::string::npos) << r.transcript;
    }
    set_projects({});
}

TEST_F(LineCodes, AServiceGivesItsOwnRevenueCodeWhereServicesKeepOne) {
    set_projects({"DA0588"});
    const child_result r = in_process([] {
        see_projects();
        opserv_row service{};
        opserv_x x{};
        field_pad(service.service, sizeof service.service, "SVC1");
        field_set(x.sv_exp_rev_code, "REV9");
        FXMarkColumns(7, -1);
        // A failed write leaves the lambda here, so the lookups below do not run on a missing row.
        ASSERT_TRUE(FileWritex(7, 1, -1, &service, &x, 0, sizeof service, sizeof x)) << dbi_errmsg();
        EXPECT_STREQ(nljc_service_revenue("SVC1"), "REV9");
        // An unknown service gives an empty string and not a null pointer, which EXPECT_STREQ
        // would tell apart.
        EXPECT_STREQ(nljc_service_revenue("NONE"), "");
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_projects({});
}

}  // namespace
