// Fixed assets in the sales invoice posting, through the real posting run
// with the fixed-asset services registered as the bundles register them:
// the check before the run, the assets of each posted invoice, the
// transfer of their values, and a run killed half way.
#include "common/postings/fixed_assets/invoice_assets.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "records/access/extension_engine.h"
#include "tables/currencies.h"
#include "tables/extensions_purchasing.h"
#include "tables/extensions_sales.h"
#include "tables/purchase_ledger_items.h"
#include "tables/fixed_assets.h"
#include "tables/ledger_services.h"
#include "tables/nominal.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

std::string fa_dir() { return (company->root() / "t1" / "fa").string(); }

int count_rows(const char* path) {
    const int h = dbi_open(path, 0, 0, 0);
    if (h < 0) return 0;
    int n = 0;
    for (int m = DBI_FIRST; dbi_read(h, m, nullptr, 1, 0, nullptr, 0) >= 0; m = DBI_NEXT) ++n;
    dbi_close(h, 0);
    return n;
}

std::string read_log() { return slurp(runlog_path()); }

void master(const char* code) {
    nlmast_row r{};
    field_set(r.nominal_code, code);
    field_set(r.description, std::string("Code ") + code);
    r.direct_posting = 'Y';
    r.status = ' ';
    put_row("nl/nlmast.m", r);
}

// The transfer work files kept by the runs (DEBUG "Y").
std::vector<std::filesystem::path> transfer_files() {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(company->root()))
        if (e.path().filename().string().rfind("slfn", 0) == 0) out.push_back(e.path());
    return out;
}

// One invoice row of a goods slot and a VAT slot, the goods slot naming
// the template.
void put_invoice(const char* batch, const char* number, const char* template_code, const char* goods = "4000-100",
                 double amount = 1000) {
    slinv_row r{};
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", batch, "C0000001", number, 1);
    std::memcpy(r.invoice_key, key, 28);
    field_set(r.order_no, "ORD0000001");
    field_set(r.invoice_date, "02/05/26");
    field_set(r.due_date, "01/06/26");
    r.exchange_rate = 1;
    std::snprintf(r.nominal_code, 18, "%s", goods);
    r.dist_type[0] = 'G';
    std::snprintf(r.vat_code, 4, "S");
    slinv_slot_put_amount(r, 0, amount);
    slinv_slot_put_base(r, 0, amount);
    std::snprintf(r.nominal_code + 18, 18, "%s", "2200-100");
    r.dist_type[2] = 'V';
    std::snprintf(r.vat_code + 4, 4, "S");
    slinv_slot_put_amount(r, 1, amount * 0.2);
    slinv_slot_put_base(r, 1, amount * 0.2);
    r.gross_amount = r.base_amount = amount * 1.2;
    field_set(r.posted, "N");
    put_row("sl/slinv.m", r);
    slinvfa_row x{};
    std::memcpy(x.base_key, key, 28);
    if (template_code) std::snprintf(x.det_fa_tempno, sizeof x.det_fa_tempno, "%-10.10s", template_code);
    put_row("sl/slinvfa.m", x);
}

void put_template(const char* code, const char* approved = "A", double cost = 1000, const char* category = "PLNT") {
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, code);
    field_set(t.status, "0");
    field_set(t.nl_category, category);
    field_set(t.description, "Press");
    field_set(t.dep_method, "M3");
    t.capital_cost = t.wdv = cost;
    field_set(x.fat_module, "sl");
    field_set(x.fat_approved, approved);
    field_set(x.fat_template_type, "N");
    fa_context ctx;
    fa_int_init(ctx);
    dbi_handle h;
    ASSERT_TRUE(fa_template_open(h.out(), 1, ctx.fa_dir, 1));
    ASSERT_TRUE(fa_template_write(h.get(), t, &x)) << errcode;
}

void put_category(const char* category, const char* additions) {
    fanlcat_row c{};
    field_set(c.category, category);
    field_set(c.additions, additions);
    put_row("fa/fanlcat.m", c);
}

std::string indicators(const char* batch) {
    const dbi_handle h(dbi_open("sl/slinv.m", 0, 0, 0));
    std::string out;
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s", batch);
    slinv_row r{};
    dbi_read(h.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &r, sizeof r) >= 0 && std::strncmp(r.invoice_key, batch, 6) == 0)
        out += r.posted[0];
    return out;
}

class AssetPosting : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {"nl/nlmast.m", "nl/nlacc.m", "nl/nltran.m", "nl/nltrane.m", "nl/nljrn.m", "ce/cencur.m",
                              "sl/slinv.m", "sl/slinvfa.m", "sl/slitem.m", "sl/slcust.m", "ce/cecont.m", "ce/cevatreg.m",
                              "fa/famast.m", "fa/famastc.m", "fa/fatemp.m", "fa/fatempa.m", "fa/fahist.m",
                              "fa/fanlcat.m", "fa/fadep.m"})
            clear_table(t);
        const std::pair<const char*, const char*> keys[] = {
            {"NLCODESTR", "4-3"},  {"NLPERIOD", "05"},      {"NLYEAR", "26"},        {"NLBASECURR", "GBP"},
            {"BASECURR", "GBP"},   {"NLCURRTYPE", "01"},    {"NLROUNDACC", "9999-999"}, {"NLROUNDTOL", "0.01"},
            {"LOCALDEC", "2"},     {"NLSEQUENCE", "0000000100"}, {"NLSEQGROUP", "0000000500"},
            {"NL_INSTAL", "YES"},  {"SLNLPOST", "YES"},     {"SLPERIOD", "5"},       {"SLYEAR", "2026"},
            {"SLCURRTYPE", "01"},  {"SLCONTPOST", "DETAIL"}, {"SLINVPOST", "NO"},    {"SLMULTCOMP", "NO"},
            {"SLNLCONTRL", "1100-100"}, {"NLGROUPNO", "0000000100"}, {"JC_INSTAL", "NO"}, {"PR_INSTAL", "NO"},
            {"SLCREDDAYS", "99999"}, {"SLCRCHECK", "DUE"}, {"NLLASTJRN", "000000012 "}, {"NLPDETBAL", "YES"},
            {"NLYDETBAL", "YES"},  {"NLADETBAL", "YES"},    {"NLADJPRINT", "YES"},   {"NLADJOPEN", "YES"},
            {"NLCCSTR", nullptr},  {"NLACSTR", nullptr},    {"NLMULTI", nullptr},    {"NLREPTBAL", nullptr},
            {"NLPOSTZERO", nullptr}, {"NLAUTO", nullptr},   {"CONNLDISCR", nullptr}, {"SLCLOSZERO", nullptr}, {"SLLASTVPI", "000000"}, {"SLLASTVPC", "000000"},
            {"FA_INSTAL", "YES"},  {"FAISLINV", "YES"},     {"FAIGLENT", "YES"},     {"FAPERIOD", "05/26"},
            {"FAPERIODS", "12"},   {"FAHISTORY", "YES"},    {"FALASTNO", "0000000100"}, {"FASTATUS", ""},
        };
        for (const auto& [k, v] : keys) set_key(k, v);
        install_projects({"DA0476"});
        for (const char* c : {"4000", "4000-100", "2200", "2200-100", "1100", "1100-100", "9999", "9999-999", "1200",
                              "1200-100", "1234", "1234-567"})
            master(c);
        cencur_row cur{};
        std::memset(&cur, ' ', 11);
        std::memcpy(cur.currency_b, "GBP", 3);
        cur.terminator = '\0';
        field_set(cur.operator_, "*");
        cur.decimals = 2;
        put_row("ce/cencur.m", cur);
        cencur_row type{};
        std::memset(&type, ' ', 11);
        std::memcpy(type.currency_type, "01", 2);
        type.terminator = '\0';
        field_set(type.type_description, "Daily");
        put_row("ce/cencur.m", type);
        slcust_row cust{};
        field_set(cust.customer, "C0000001");
        put_row("sl/slcust.m", cust);
        cecont_row contra{};
        std::snprintf(contra.contra_key, sizeof contra.contra_key, "%-10.10s", "R");
        field_set(contra.control_account, "1100-100");
        put_row("ce/cecont.m", contra);
        put_category("PLNT", "1200-100");
        put_category("MACH", "12xx-xxx");
        for (const auto& f : transfer_files()) std::filesystem::remove(f);
        std::filesystem::remove(std::filesystem::path(fa_dir()) / "faauda.m");
        unsetenv("DEBUG");
    }

    // Posts the batch as a run started afresh with the assets' services
    // registered (taken back after it); the status is 100 + the invoices
    // posted, 99 for a refused run, 1 when an expectation failed in it.
    static child_result post(const char* batch, const char* script = "ENTER\nENTER\nENTER\nENTER\n") {
        int n = -1;
        child_result r = in_process(
            [&] {
                sl_set_fixed_assets(fa_sl_posting_check, fa_sl_posting_row);
                n = sl_invoice_post_entry(batch, "", 0, "op", 0);
                sl_set_fixed_assets(nullptr, nullptr);
            },
            script);
        if (r.status == 0) r.status = n < 0 ? 99 : 100 + n;
        return r;
    }
    // As post, for a batch whose assets cannot be made: the run ends the
    // program, in a process of its own; its exit status.
    static child_result post_refused(const char* batch, const char* script = "ENTER\nENTER\nENTER\nENTER\n") {
        static std::string b;
        b = batch;
        return in_child([] {
            sl_set_fixed_assets(fa_sl_posting_check, fa_sl_posting_row);
            const int n = sl_invoice_post_entry(b.c_str(), "", 0, "op", 0);
            std::fflush(nullptr);
            std::_Exit(n < 0 ? 99 : 100 + n);
        }, script, "t1", true);
    }
};

TEST_F(AssetPosting, AnUnapprovedTemplateRefusesTheWholeBatch) {
    put_template("T00001");
    put_template("T00002", "N");
    put_invoice("SI0001", "000000001", "T00001");
    put_invoice("SI0001", "000000002", "T00002");
    const child_result r = post_refused("SI0001");
    EXPECT_NE(r.status, 100) << r.transcript;
    EXPECT_NE(r.status, 102) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP temp_not_approved (\" 000000002\", \"T00002\")"), std::string::npos) << r.transcript;
    EXPECT_EQ(indicators("SI0001"), "NN");
    EXPECT_EQ(count_rows("fa/famast.m"), 0);
    EXPECT_EQ(count_rows("sl/slitem.m"), 0);
    EXPECT_EQ(key_value("FALASTNO"), "0000000100");
}

TEST_F(AssetPosting, IntegrationOffPostsWithoutAssetsUnlessATemplateIsNamed) {
    set_key("FAISLINV", "NO");
    put_invoice("SI0002", "000000003", nullptr);
    child_result r = post("SI0002");
    EXPECT_EQ(r.status, 101) << r.transcript << read_log();
    EXPECT_EQ(indicators("SI0002"), "Y");
    EXPECT_EQ(count_rows("fa/famast.m"), 0);
    EXPECT_TRUE(transfer_files().empty());

    // A template named while the integration is off cannot be carried out.
    put_template("T00003");
    put_invoice("SI0003", "000000004", "T00003");
    r = post_refused("SI0003");
    EXPECT_NE(r.status, 101) << r.transcript;
    EXPECT_NE(read_log().find("The fixed assets of the batch cannot be created: nothing was posted"), std::string::npos);
    EXPECT_EQ(indicators("SI0003"), "N");
}

TEST_F(AssetPosting, TheValueMovesFromTheSlotsCodeToTheCategoryAccount) {
    struct transfer_case {
        const char* name;
        const char* category;
        const char* goods;
        bool transfer;
    };
    const transfer_case cases[] = {
        {"slot is the additions account", "PLNT", "1200-100", false},
        {"slot matches the mask", "MACH", "1234-567", false},
        {"slot is another code", "PLNT", "4000-100", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        for (const auto& f : transfer_files()) std::filesystem::remove(f);
        char code[16], batch[16], number[16];
        std::snprintf(code, sizeof code, "T%05d", 10 + n);
        std::snprintf(batch, sizeof batch, "SI%04d", 10 + n);
        std::snprintf(number, sizeof number, "%09d", 10 + n);
        put_template(code, "A", 1000, c.category);
        put_invoice(batch, number, code, c.goods);
        setenv("DEBUG", "Y", 1);
        const child_result r = post(batch);
        unsetenv("DEBUG");
        EXPECT_EQ(r.status, 101) << c.name << r.transcript << read_log();
        EXPECT_EQ(indicators(batch), "Y") << c.name;
        EXPECT_EQ(count_rows("fa/famast.m"), n) << c.name;
        const auto files = transfer_files();
        if (!c.transfer) {
            EXPECT_TRUE(files.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << c.name;
        const std::string text = slurp(files[0]);
        EXPECT_EQ(text.rfind("HEADER", 0), 0u) << text;
        // The category's account takes the value; the slot's own code gives it.
        const std::string plus = "1200-100         " + std::string(number) + "02/05/26FAI additions       1000.00000";
        const std::string minus = "4000-100         " + std::string(number) + "02/05/26FAI additions       -1000.00000";
        EXPECT_NE(text.find("\n" + plus), std::string::npos) << text;
        EXPECT_NE(text.find("\n" + minus), std::string::npos) << text;
    }
}

TEST_F(AssetPosting, CurrencyInvoiceDividesTheValuesByItsRate) {
    put_template("T00020");
    put_invoice("SI0020", "000000020", "T00020");
    {
        const dbi_handle h(dbi_open("sl/slinv.m", 1, 0, 1));
        slinv_row r{};
        char key[40];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", "SI0020", "C0000001", "000000020", 1);
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 1, &r, sizeof r), 0);
        r.exchange_rate = 1.25;
        ASSERT_GE(dbi_rewrt(h.get(), &r, sizeof r, 0), 0);
    }
    set_key("FAIGLENT", "NO");
    fa_context ctx;
    fa_int_init(ctx);
    dbi_handle templates;
    fa_template_open(templates.out(), 0, ctx.fa_dir, 0);
    slinv_row r{};
    std::snprintf(r.invoice_key, sizeof r.invoice_key, "%-6.6s%-8.8s%10.10s/%03d", "SI0020", "C0000001", "000000020", 1);
    slinv_x x{};
    EXPECT_EQ(fa_sl_invoice_post(-1, templates.get(), -1, r, ctx, nullptr, ' ', "", "", &x), 1);
    const dbi_handle h(dbi_open("fa/famast.m", 0, 0, 0));
    famast_row a{};
    char key[32] = "0000000101";
    ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, key, 1, 0, &a, sizeof a), 0);
    EXPECT_DOUBLE_EQ(a.capital_cost, 800);
    EXPECT_DOUBLE_EQ(a.wdv, 800);
}

TEST_F(AssetPosting, ARunKilledHalfWayLeavesNothingAndTheRerunPostsOnce) {
    set_key("FAIGLENT", "NO");
    for (int i = 1; i <= 3; ++i) {
        char code[16], number[16];
        std::snprintf(code, sizeof code, "T%05d", 30 + i);
        std::snprintf(number, sizeof number, "%09d", 30 + i);
        put_template(code);
        put_invoice("SI0030", number, code);
    }
    // Killed after the second invoice's asset, before the run commits.
    const child_result killed = in_child([] {
        sl_set_fixed_assets(fa_sl_posting_check, [](const void* row) {
            static int rows = 0;
            const int n = fa_sl_posting_row(row);
            if (++rows == 2) kill(getpid(), SIGKILL);
            return n;
        });
        sl_invoice_post_entry("SI0030", "", 0, "op", 0);
        std::_Exit(0);
    }, "ENTER\n");
    EXPECT_EQ(killed.status, -1);
    EXPECT_EQ(indicators("SI0030"), "NNN");
    EXPECT_EQ(count_rows("fa/famast.m"), 0);
    EXPECT_EQ(count_rows("fa/fahist.m"), 0);
    EXPECT_EQ(key_value("FALASTNO"), "0000000100");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(fa_dir()) / "faauda.m"));
    {
        const dbi_handle h(dbi_open("fa/fatemp.m", 0, 0, 0));
        fatemp_row t{};
        char key[16] = {};
        while (dbi_read(h.get(), DBI_NEXT, key, 1, 0, &t, sizeof t) >= 0) EXPECT_EQ(field_text(t.status), "0");
    }

    const child_result again = post("SI0030");
    EXPECT_EQ(again.status, 103) << again.transcript << read_log();
    EXPECT_EQ(indicators("SI0030"), "YYY");
    EXPECT_EQ(count_rows("fa/famast.m"), 3);
    EXPECT_EQ(key_value("FALASTNO"), "0000000103");
    EXPECT_EQ(slurp(std::filesystem::path(fa_dir()) / "faauda.m"), "0000000101\n0000000102\n0000000103\n");
    // A second run finds nothing left to post.
    post("SI0030");
    EXPECT_EQ(count_rows("fa/famast.m"), 3);
}

// The purchase twins: only the slots flagged 'c' are carried out, as
// additions; a template carried out already is refused by the check.
TEST_F(AssetPosting, PurchaseInvoicesCarryOutTheirFlaggedSlots) {
    install_projects({"DA0476", "DA0237"});
    set_key("FAIGLENT", "NO");
    clear_table("pl/plinv.m");
    clear_table("pl/plpifax.m");
    put_template("T00040");
    put_template("T00041");
    char key[40];
    std::snprintf(key, sizeof key, "%-6.6s%-8.8s%10.10s/%03d", "PI0001", "S0000001", "000000040", 1);
    plinv_row r{};
    std::memcpy(r.document_key, key, 28);
    char* bytes = reinterpret_cast<char*>(&r);
    bytes[1080] = 'N';
    row_double_put(bytes, 110, 1.0);
    row_double_put(bytes, 982, 1000);
    put_row("pl/plinv.m", r);
    plpifax_row x{};
    std::memcpy(x.base_key, key, 28);
    std::memcpy(x.det_fa_flag, "c y ", 4);
    std::snprintf(x.det_fa_tempno, sizeof x.det_fa_tempno, "%-10.10s%-10.10s", "T00040", "T00041");
    put_row("pl/plpifax.m", x);

    fa_context ctx;
    fa_int_init(ctx);
    EXPECT_EQ(fa_pl_batch_templates_check(key, ctx), 1);
    dbi_handle templates;
    fa_template_open(templates.out(), 0, ctx.fa_dir, 0);
    EXPECT_EQ(fa_pl_invoice_post(-1, templates.get(), -1, r, ctx, nullptr, ' ', "", "", nullptr), 1);
    EXPECT_EQ(count_rows("fa/famast.m"), 1);
    templates.reset();

    // T00040 is done now: a second check refuses it.
    static std::string k;
    k = key;
    const child_result again = in_process([] {
        fa_context c;
        fa_int_init(c);
        EXPECT_EQ(fa_pl_batch_templates_check(k.c_str(), c), 0);
    }, "ENTER\nENTER\n");
    EXPECT_NE(again.transcript.find("POPUP temp_hist_err (\" 000000040\", \"T00040\")"), std::string::npos)
        << again.transcript;
    EXPECT_NE(again.transcript.find("POPUP fa_failure"), std::string::npos) << again.transcript;
    install_projects({"DA0476"});
}

}  // namespace
