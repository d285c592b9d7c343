// The commitment of one coded line: rows converted through rate records
// (DA0659), the bill-of-materials totals (DA0552), non-recoverable VAT,
// the commitment year and the audit listing of project rows, on a
// temporary company.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/ledgers/currencies/currency_test_support.h"
#include "common/ledgers/vat/vat.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/extensions_projects_works.h"
#include "tables/extensions_purchasing.h"
#include "tables/po_numbers.h"
#include "tables/project_bom.h"
#include "tables/projects.h"
#include "tables/vat.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

// Commitments by purchase order line in current terms, projects installed,
// base currency GBP; rates per period ("MO") of purchasing year 24, period 3.
void commitment_keys() {
    for (const char* k : {"NLCOMMCURR", "NLCOMMGRS", "VL_INSTAL", "POPLMULTI", "PRPERIOD"}) set_key(k, nullptr);
    set_key("POCOMMST", "NLCODE");
    set_key("NL_INSTAL", "YES");
    set_key("PR_INSTAL", "YES");
    set_key("NLFILESDD", "nl");
    set_key("POFILESDD", "po");
    set_key("PRFILESDD", "pr");
    set_key("POYEAR", "24");
    set_key("POPERIOD", "3");
    set_key("BASECURR", "GBP");
    set_key("NLBASECURR", "GBP");
    set_key("PLCURRTYPE", "MO");
    for (const char* t : {"nl/nlcohis.m", "nl/nlcohise.m", "nl/nlcohisg.m", "po/ponlcode.m", "po/ponlext.m",
                          "po/ponlcodg.m", "pr/prco.m", "pr/prcoe.m", "pr/prcog.m", "pr/prsj.m", "pr/prsg.m",
                          "pr/prse.m", "pr/prst.m", "pr/prsjg.m", "pr/prsgg.m", "pr/prseg.m", "pr/prstg.m", "pr/prpj.m",
                          "pr/prer.m", "po/poinvd.m", "pb/pborder.m", "pb/pbldet.m"})
        clear_table(t);
    prpj_row p{};
    field_set(p.prpjkey_string, "P1");
    put_row("pr/prpj.m", p);
    for (const char* code : {"LAB-01", "LAB"}) {
        prer_row e{};
        field_set(e.code, code);
        field_set(e.code2, "LABOUR");
        put_row("pr/prer.m", e);
    }
}

// One coding row of order line "000300   1" to project P1, expense LAB-01.
void coding(double value) {
    ponlcode_row row{};
    char key[40];
    std::snprintf(key, sizeof key, "O%-22.22s%06d", "000300       1", 0);
    field_set(row.coding_key, key);
    field_set(row.account, "4000-100");
    row.value = value;
    row.base_value = value;
    put_row("po/ponlcode.m", row);
    ponlext_row ext{};
    field_set(ext.coding_key, key);
    field_set(ext.project_code, "P1");
    field_set(ext.exprev_code, "LAB-01");
    put_row("po/ponlext.m", ext);
}

// The currencies and rates of the company, written once a process.
void classic_rates() {
    static bool written = false;
    if (!written) currency_test::write_classic("t1");
    written = true;
}

pohead_row euro_order() {
    pohead_row h{};
    field_set(h.order_no, "000300");
    field_set(h.currency_code, "EUR");
    // Not the rate to convert at: the rate records are.
    h.exchange_rate = 7;
    return h;
}

podet_row order_line() {
    podet_row l{};
    std::memcpy(l.order_no, "000300       1", 14);
    l.line_type[0] = 'P';
    field_set(l.long_description, "Widgets");
    return l;
}

template <class Row>
std::vector<Row> rows_of(const char* path) {
    std::vector<Row> out;
    const dbi_handle table(dbi_open(path, 0, 0, 0));
    if (table.get() < 0) return out;
    Row row{};
    for (int mode = DBI_FIRST; dbi_read(table.get(), mode, nullptr, 1, 0, &row, sizeof row) >= 0; mode = DBI_NEXT)
        out.push_back(row);
    return out;
}

// The purchase total of a bill-of-materials detail (double at 598).
double purchase_total() {
    const dbi_handle table(dbi_open("pb/pbldet.m", 0, 0, 0));
    std::vector<char> row(662);
    if (table.get() < 0 || dbi_read(table.get(), DBI_FIRST, nullptr, 1, 0, row.data(), 662) < 0) return -1;
    double d;
    std::memcpy(&d, row.data() + 598, sizeof d);
    return d;
}

void put_raw(const char* path, const std::string& row) {
    const dbi_handle table(dbi_open(path, 1, 0, 1));
    ASSERT_GE(table.get(), 0) << path << ": " << dbi_errmsg();
    ASSERT_GE(dbi_write(table.get(), row.data(), static_cast<int>(row.size()), 0), 0) << path;
}

// A bill-of-materials detail linked to order line 000300/1 as a purchase.
void bom_link() {
    std::string link(40, '\0');
    link.replace(0, 22, "DET000001   000300    ");
    link[22] = 'P';
    link.replace(24, 4, "   1");
    put_raw("pb/pborder.m", link);
    std::string detail(662, '\0');
    detail.replace(0, 12, "DET000001   ");
    detail[17] = 'C';
    detail[40] = '4';
    detail.replace(42, 14, "000300       1");
    put_raw("pb/pbldet.m", detail);
}

// The commitment of a euro order converts into sterling at the period's
// rate (114.00 EUR at 1.14 is 100.00 GBP) whatever rate the header holds;
// the history row, its extension and the project row keep the rates, and
// a line already received converts its movement at them. Reversal takes
// the rates with the rows.
TEST(CommitmentLines, RowsConvertThroughTheRateRecordAndKeepIt) {
    classic_rates();
    install_projects({"DA0659"});
    commitment_keys();
    coding(114.0);
    const pohead_row h = euro_order();
    podet_row l = order_line();
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    auto history = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(history.size(), 1u);
    EXPECT_DOUBLE_EQ(history[0].transvalue, 114.0);
    EXPECT_DOUBLE_EQ(history[0].basevalue, 100.0);
    EXPECT_DOUBLE_EQ(history[0].osbasevalue, 100.0);
    auto rates = rows_of<nlcohise_row>("nl/nlcohise.m");
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_EQ(std::string(field_text(rates[0].base_key)), std::string(field_text(history[0].prcokey_string)));
    EXPECT_DOUBLE_EQ(rates[0].exrate1, 1.14);
    EXPECT_NE(rates[0].exop1[0], '\0');
    const auto projects = rows_of<prco_row>("pr/prco.m");
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_DOUBLE_EQ(projects[0].basevalue, 100.0);
    const auto project_rates = rows_of<prcoe_row>("pr/prcoe.m");
    ASSERT_EQ(project_rates.size(), 1u);
    EXPECT_DOUBLE_EQ(project_rates[0].exrate1, 1.14);

    // The line reversed: rows and rates go; committed again with 4 of 10
    // received at 11.40, the goods-received movement of 45.60 EUR is 40.00
    // GBP at the commitment's rates.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_reverse(h, l), 1); }).status, 0);
    EXPECT_TRUE(rows_of<nlcohis_row>("nl/nlcohis.m").empty());
    EXPECT_TRUE(rows_of<nlcohise_row>("nl/nlcohise.m").empty());
    EXPECT_TRUE(rows_of<prcoe_row>("pr/prcoe.m").empty());
    l.qty_ordered = l.tran_order_qty = 10;
    l.tran_exp_fcost = 11.4;
    l.qty_received = l.tran_recd_qty = 4;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, true), 1); }).status, 0);
    history = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(std::string(field_text(history[1].transtype)), "G");
    EXPECT_DOUBLE_EQ(history[1].transvalue, -45.6);
    EXPECT_DOUBLE_EQ(history[1].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(history[0].osbasevalue, 60.0);
    rates = rows_of<nlcohise_row>("nl/nlcohise.m");
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_DOUBLE_EQ(rates[1].exrate1, 1.14);
    install_projects({});
}

// A currency without rates for the period commits nothing: no row of no
// base value is written, and the caller sees the failure.
TEST(CommitmentLines, ACurrencyWithoutRatesCommitsNothing) {
    classic_rates();
    install_projects({"DA0659"});
    commitment_keys();
    coding(50.0);
    pohead_row h = euro_order();
    field_set(h.currency_code, "SEK");
    const podet_row l = order_line();
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 0); }).status, 0);
    EXPECT_TRUE(rows_of<nlcohis_row>("nl/nlcohis.m").empty());
    EXPECT_TRUE(rows_of<prco_row>("pr/prco.m").empty());
    install_projects({});
}

// Under DA0552 a project commitment adds its base value to the purchase
// total of the bill-of-materials detail linked to the order line, and its
// reversal takes it off; without the link nothing is refused.
TEST(CommitmentLines, ProjectCommitmentsKeepTheBillOfMaterialsPurchaseTotal) {
    install_projects({"DA0552"});
    commitment_keys();
    set_key("PBFILESDD", "pb");
    coding(80.0);
    pohead_row h = euro_order();
    field_set(h.currency_code, "");
    const podet_row l = order_line();
    bom_link();
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    EXPECT_DOUBLE_EQ(purchase_total(), 80.0);
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_reverse(h), 1); }).status, 0);
    EXPECT_DOUBLE_EQ(purchase_total(), 0.0);
    EXPECT_TRUE(rows_of<prco_row>("pr/prco.m").empty());

    // A detail that cannot be rewritten (another process holds it) fails
    // the line: none of its rows stays.
    with_row_locked("pb/pbldet.m", "DET000001   ", [&] {
        EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 0); }).status, 0);
    });
    EXPECT_TRUE(rows_of<nlcohis_row>("nl/nlcohis.m").empty());
    EXPECT_TRUE(rows_of<prco_row>("pr/prco.m").empty());
    EXPECT_DOUBLE_EQ(purchase_total(), 0.0);

    clear_table("pb/pborder.m");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    EXPECT_EQ(rows_of<prco_row>("pr/prco.m").size(), 1u);
    install_projects({});
}

// A coding row of 100.00 with 5.00 of VAT that cannot be recovered
// (DA0361 with DA0370) commits 105.00 in both history tables and in the
// current project row, 100.00 in the gross project row.
TEST(CommitmentLines, NonRecoverableVatGoesIntoTheCommitmentButNotTheGrossProjectRow) {
    install_projects({"DA0361", "DA0370", "DA0585"});
    commitment_keys();
    set_key("NLCOMMCURR", "YES");
    set_key("NLCOMMGRS", "YES");
    coding(100.0);
    ponlcodg_row vat{};
    char key[40];
    std::snprintf(key, sizeof key, "O%-22.22s%06d", "000300       1", 0);
    field_set(vat.base_key, key);
    vat.non_recov_vat = 5.0;
    put_row("po/ponlcodg.m", vat);
    pohead_row h = euro_order();
    field_set(h.currency_code, "");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, order_line(), nullptr, false), 1); }).status, 0);
    const auto current = rows_of<nlcohis_row>("nl/nlcohis.m");
    const auto gross = rows_of<nlcohis_row>("nl/nlcohisg.m");
    ASSERT_EQ(current.size(), 1u);
    ASSERT_EQ(gross.size(), 1u);
    EXPECT_DOUBLE_EQ(current[0].transvalue, 105.0);
    EXPECT_DOUBLE_EQ(gross[0].transvalue, 105.0);
    // Base currency: rate 1 whatever the header holds.
    EXPECT_DOUBLE_EQ(current[0].exrate, 1.0);
    EXPECT_DOUBLE_EQ(current[0].basevalue, 105.0);
    const auto projects = rows_of<prco_row>("pr/prco.m");
    const auto gross_projects = rows_of<prco_row>("pr/prcog.m");
    ASSERT_EQ(projects.size(), 1u);
    ASSERT_EQ(gross_projects.size(), 1u);
    EXPECT_DOUBLE_EQ(projects[0].basevalue, 105.0);
    EXPECT_DOUBLE_EQ(gross_projects[0].basevalue, 100.0);
    install_projects({});
}

// The commitment year of a commitment ("C") row moves with the order's
// commitment-year indicator, modulo 100, while DA0585 is off; with it the
// year stays. History rows and project rows alike.
TEST(CommitmentLines, TheCommitmentYearMovesByTheIndicatorWithoutDa0585) {
    struct year_case {
        const char* period;
        char indicator;
        bool da0585;
        const char* year;
    };
    const year_case cases[] = {
        {"9912", 'N', false, "00"}, {"0003", 'P', false, "99"}, {"0003", 'p', false, "99"},
        {"9912", 'N', true, "99"},  {"0003", 'P', true, "00"},  {"2403", ' ', false, "24"},
    };
    for (const bool da0585 : {false, true}) {
        install_projects(da0585 ? std::initializer_list<const char*>{"DA0585"} : std::initializer_list<const char*>{});
        EXPECT_EQ(in_process([&] {
                      for (const year_case& c : cases) {
                          if (c.da0585 != da0585) continue;
                          SCOPED_TRACE(std::string(c.period) + c.indicator);
                          pohead_row h = euro_order();
                          h.comm_year[0] = c.indicator;
                          std::vector<char> header(1 + sizeof h), line(1 + sizeof(podet_row));
                          header[0] = line[0] = 'O';
                          std::memcpy(header.data() + 1, &h, sizeof h);
                          const podet_row l = order_line();
                          std::memcpy(line.data() + 1, &l, sizeof l);
                          nlcohis_row row{};
                          ponlcom_row_init(1, header.data(), line.data(), row, c.period);
                          EXPECT_EQ(std::string(field_text(row.year)), c.year);
                          EXPECT_EQ(std::string(field_text(row.po_period)), std::string(c.period + 2, 2));
                          EXPECT_EQ(std::string(field_text(row.transtype)), "C");
                          prco_row project{};
                          ponlcode_row code{};
                          ponlcom_prco_fill(1, header.data(), line.data(), code, project, c.period);
                          EXPECT_EQ(std::string(field_text(project.year)), c.year);
                          // Release rows never move.
                          ponlcom_row_init(2, header.data(), line.data(), row, c.period);
                          EXPECT_EQ(std::string(field_text(row.year)), std::string(c.period, 2));
                      }
                  }).status,
                  0);
    }
    install_projects({});
}

// The current directory at dir for the scope, the one before given back at
// its end.
class working_directory {
public:
    explicit working_directory(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~working_directory() { std::filesystem::current_path(before_); }
    working_directory(const working_directory&) = delete;
    working_directory& operator=(const working_directory&) = delete;

private:
    std::filesystem::path before_;
};

// Every project commitment row is listed in "prcom.out" in the current
// directory; one that cannot be created ends the program.
TEST(CommitmentLines, ProjectRowsAreListedForAuditInPrcomOut) {
    commitment_keys();
    coding(80.0);
    pohead_row h = euro_order();
    field_set(h.currency_code, "");
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, order_line(), nullptr, false), 1); }).status, 0);
    const std::filesystem::path dir = company->root() / "audit";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const child_result listed = in_process(
        [&] {
            const working_directory there(dir);
            prcom_audit_dump();
        },
        "ENTER\nENTER\n");
    EXPECT_EQ(listed.status, 0) << listed.transcript;
    EXPECT_NE(listed.transcript.find("Write to audit finished !!"), std::string::npos) << listed.transcript;
    std::ifstream in(dir / "prcom.out");
    std::stringstream text;
    text << in.rdbuf();
    const std::string out = text.str();
    EXPECT_NE(out.find("PROJECT COMMITMENTS RECORDS :-"), std::string::npos) << out;
    EXPECT_NE(out.find("PROJECT :- |P1                  |"), std::string::npos) << out;
    EXPECT_NE(out.find("TYPE    :- ORDER"), std::string::npos) << out;
    EXPECT_NE(out.find("TRANS TYPE  :- |C|"), std::string::npos) << out;
    EXPECT_NE(out.find("BASE VALUE           :- 80.000000"), std::string::npos) << out;

    std::filesystem::remove(dir / "prcom.out");
    std::filesystem::create_directory(dir / "prcom.out");
    const child_result refused = in_child(
        [&] {
            ASSERT_EQ(chdir(dir.c_str()), 0);
            prcom_audit_dump();
        },
        "ENTER\nENTER\n");
    EXPECT_NE(refused.status, 0) << refused.transcript;
    EXPECT_NE(refused.transcript.find("Failed to open prcom.out"), std::string::npos) << refused.transcript;
}

}  // namespace

namespace {

// The period's rate of the euro ("MO", year 24, period 03) set to rate.
void euro_period_rate(double rate) {
    const std::string path = currency_test::table_path("t1", "cerate.m");
    const dbi_handle table(dbi_open(path.c_str(), 1, 0, 1));
    ASSERT_GE(table.get(), 0) << dbi_errmsg();
    char key[32];
    std::snprintf(key, sizeof key, "%s", currency_test::rate_key({"EUR", "GBP", "MO", 24, "", "03", 0}).c_str());
    cerate_row row{};
    ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &row, sizeof row), 0);
    row.rate = rate;
    ASSERT_GE(dbi_rewrt(table.get(), &row, sizeof row, 0), 0);
}

template <class Row>
double third_amount(const char* path) {
    const auto rows = rows_of<Row>(path);
    return rows.empty() ? -1 : rows[0].commit_value;
}

}  // namespace

// A euro order committed at 1.14 and received, invoiced and closed after
// the period's rate became 1.25: every movement converts at the
// commitment's 1.14 and keeps it beside its row, in both terms and in the
// project rows, and the project summaries follow the outstanding values.
TEST(CommitmentLines, ReleasesConvertAtTheCommitmentsRatesAfterTheRateChanged) {
    classic_rates();
    install_projects({"DA0659", "DA0585"});
    commitment_keys();
    set_key("NLCOMMCURR", "YES");
    set_key("NLCOMMGRS", "YES");
    set_key("POPLPOST", "DIRECT");
    for (const char* t : {"nl/nlcohsgx.m", "pr/prcoge.m"}) clear_table(t);
    euro_period_rate(1.14);
    coding(114.0);
    const pohead_row h = euro_order();
    podet_row l = order_line();
    l.qty_ordered = l.tran_order_qty = l.tran_orig_orderq = 10;
    l.tran_exp_fcost = 11.4;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    EXPECT_DOUBLE_EQ(third_amount<prsj_row>("pr/prsj.m"), 100.0);

    euro_period_rate(1.25);
    EXPECT_EQ(in_process([] {
                  curr_cache_clear();
                  rate_record today{};
                  ASSERT_EQ(ponlcom_rate_of("EUR", today), 1);
                  EXPECT_DOUBLE_EQ(today.rate, 1.25);
              }).status,
              0);
    // 4 received: 45.60 EUR is 40.00 GBP at the commitment's rate (36.48 at
    // today's); 60.00 GBP stays outstanding.
    podet_row received = l;
    received.qty_received = received.tran_recd_qty = 4;
    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  EXPECT_EQ(ponlcom_receipt_release("R00071", h, received, nullptr, l, 2), 1);
              }).status,
              0);
    auto current = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(std::string(field_text(current[1].transtype)), "G");
    EXPECT_DOUBLE_EQ(current[1].transvalue, -45.6);
    EXPECT_DOUBLE_EQ(current[1].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(current[0].ostransvalue, 68.4);
    EXPECT_DOUBLE_EQ(current[0].osbasevalue, 60.0);
    auto rates = rows_of<nlcohise_row>("nl/nlcohise.m");
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_EQ(std::string(field_text(rates[1].base_key)), std::string(field_text(current[1].prcokey_string)));
    EXPECT_DOUBLE_EQ(rates[1].exrate1, 1.14);
    auto projects = rows_of<prco_row>("pr/prco.m");
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_DOUBLE_EQ(projects[0].osbasevalue, 60.0);
    EXPECT_DOUBLE_EQ(projects[1].basevalue, -40.0);
    auto project_rates = rows_of<prcoe_row>("pr/prcoe.m");
    ASSERT_EQ(project_rates.size(), 2u);
    EXPECT_DOUBLE_EQ(project_rates[1].exrate1, 1.14);
    EXPECT_DOUBLE_EQ(third_amount<prsj_row>("pr/prsj.m"), 60.0);
    // Worked out again from the movements (the receipt's row made stale
    // first), each row keeps its own key and its outstanding value in
    // sterling at the commitment's rate.
    {
        const dbi_handle table(dbi_open("nl/nlcohis.m", 1, 0, 1));
        char key[64];
        std::snprintf(key, sizeof key, "%s", std::string(field_text(current[1].prcokey_string)).c_str());
        nlcohis_row stale{};
        ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 1, &stale, sizeof stale), 0);
        stale.ostransvalue = stale.osbasevalue = 0;
        ASSERT_GE(dbi_rewrt(table.get(), &stale, sizeof stale, 0), 0);
    }
    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  const dbi_handle table(dbi_open("nl/nlcohis.m", 1, 0, 1));
                  EXPECT_EQ(ponlcom_os_recalc(table.get(), -1, "000300       1", 2, 2), 1);
              }).status,
              0);
    current = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(current.size(), 2u);
    for (const nlcohis_row& row : current) {
        EXPECT_DOUBLE_EQ(row.ostransvalue, 68.4) << field_text(row.transtype);
        EXPECT_DOUBLE_EQ(row.osbasevalue, 60.0) << field_text(row.transtype);
    }
    EXPECT_EQ(std::string(field_text(current[0].transtype)), "C");
    EXPECT_EQ(std::string(field_text(current[1].transtype)), "G");

    // The same 4 invoiced: in gross terms 60.00 GBP stays, the "A" movement
    // is 40.00 GBP; in current terms the receipt had released it already.
    char invoice[256] = {};
    const double value = 45.6;
    std::memcpy(invoice + PIL_VALUE, &value, sizeof value);
    std::memcpy(invoice + PIL_INVOICE_NO, "INV0071", 7);
    podet_row invoiced = received;
    invoiced.inv_value_posted = 45.6;
    invoiced.qty_invoiced = invoiced.tran_inv_qty = 4;
    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  EXPECT_EQ(ponlcom_invoice_release("INV0071", invoice, h, invoiced, nullptr, 2), 1);
              }).status,
              0);
    auto gross = rows_of<nlcohis_row>("nl/nlcohisg.m");
    ASSERT_EQ(gross.size(), 2u);
    EXPECT_EQ(std::string(field_text(gross[1].transtype)), "A");
    EXPECT_DOUBLE_EQ(gross[1].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(gross[0].osbasevalue, 60.0);
    current = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(current.size(), 3u);
    EXPECT_DOUBLE_EQ(current[2].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(current[0].osbasevalue, 60.0);
    auto gross_rates = rows_of<nlcohise_row>("nl/nlcohsgx.m");
    ASSERT_EQ(gross_rates.size(), 2u);
    EXPECT_DOUBLE_EQ(gross_rates[1].exrate1, 1.14);
    EXPECT_EQ(rows_of<nlcohise_row>("nl/nlcohise.m").size(), 3u);
    auto gross_projects = rows_of<prco_row>("pr/prcog.m");
    ASSERT_EQ(gross_projects.size(), 2u);
    EXPECT_DOUBLE_EQ(gross_projects[0].osbasevalue, 60.0);
    EXPECT_DOUBLE_EQ(gross_projects[1].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(rows_of<prcoe_row>("pr/prcoge.m").back().exrate1, 1.14);
    EXPECT_DOUBLE_EQ(third_amount<prsjg_row>("pr/prsjg.m"), 60.0);
    EXPECT_DOUBLE_EQ(third_amount<prsj_row>("pr/prsj.m"), 60.0);

    // Closed short: the gross commitment is written off, its close-out
    // keeps rates of 1, and the gross summary falls to nothing.
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_close_gross("R00072", h, invoiced, nullptr), 1); }).status, 0);
    gross = rows_of<nlcohis_row>("nl/nlcohisg.m");
    ASSERT_EQ(gross.size(), 3u);
    EXPECT_EQ(std::string(field_text(gross[2].transtype)), "X");
    EXPECT_DOUBLE_EQ(gross[0].osbasevalue, 0.0);
    gross_rates = rows_of<nlcohise_row>("nl/nlcohsgx.m");
    ASSERT_EQ(gross_rates.size(), 3u);
    EXPECT_DOUBLE_EQ(gross_rates[2].exrate1, 1.0);
    EXPECT_DOUBLE_EQ(third_amount<prsjg_row>("pr/prsjg.m"), 0.0);
    EXPECT_DOUBLE_EQ(third_amount<prsj_row>("pr/prsj.m"), 60.0);
    euro_period_rate(1.14);
    install_projects({});
}

// A line whose commitment carries the VAT it cannot recover (20 per cent
// VAT, a quarter of it unrecoverable: 105.00 on 100.00) is released by a
// receipt grossed up the same way, so that receipt and outstanding value
// still add up to the commitment; without the VAT code row, or without
// the VAT projects, nothing is grossed up.
TEST(CommitmentLines, AReceiptIsGrossedUpByTheVatItsCodeCannotRecover) {
    cevat_row vat{};
    field_set(vat.vat_code, "S");
    vat.rate = 20;
    cevat_ext vat_x{};
    vat_x.non_recov_rate = 25;
    struct grossup_case {
        bool vat_projects;
        bool with_code;
        double factor;
    };
    for (const grossup_case& c : {grossup_case{true, true, 1.05}, grossup_case{true, false, 1.0},
                                  grossup_case{false, true, 1.0}}) {
        install_projects(c.vat_projects ? std::initializer_list<const char*>{"DA0361", "DA0370"}
                                        : std::initializer_list<const char*>{});
        EXPECT_EQ(in_process([&] {
                      EXPECT_DOUBLE_EQ(ponlcom_vat_code_grossup(c.with_code ? &vat : nullptr, &vat_x), c.factor);
                  }).status,
                  0);
    }

    install_projects({"DA0361", "DA0370"});
    commitment_keys();
    coding(100.0);
    ponlcodg_row nonrec{};
    char key[40];
    std::snprintf(key, sizeof key, "O%-22.22s%06d", "000300       1", 0);
    field_set(nonrec.base_key, key);
    nonrec.non_recov_vat = 5.0;
    put_row("po/ponlcodg.m", nonrec);
    pohead_row h = euro_order();
    field_set(h.currency_code, "");
    podet_row l = order_line();
    l.qty_ordered = l.tran_order_qty = l.tran_orig_orderq = 10;
    l.tran_exp_fcost = 10;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    podet_row received = l;
    received.qty_received = received.tran_recd_qty = 4;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_receipt_release("R00081", h, received, nullptr, l, 2, &vat, &vat_x), 1); })
                  .status,
              0);
    auto current = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(current.size(), 2u);
    EXPECT_DOUBLE_EQ(current[0].transvalue, 105.0);
    EXPECT_DOUBLE_EQ(current[1].transvalue, -42.0);
    EXPECT_DOUBLE_EQ(current[0].ostransvalue, 63.0);
    EXPECT_DOUBLE_EQ(current[1].ostransvalue, 63.0);
    const auto projects = rows_of<prco_row>("pr/prco.m");
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_DOUBLE_EQ(projects[0].ostransvalue, 63.0);
    EXPECT_DOUBLE_EQ(projects[1].transvalue, -42.0);

    // Two more without the code row: 20.00 off, and the 4 x 10.00 still to
    // come stay outstanding.
    podet_row more = received;
    more.qty_received = more.tran_recd_qty = 6;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_receipt_release("R00082", h, more, nullptr, received, 2), 1); }).status,
              0);
    current = rows_of<nlcohis_row>("nl/nlcohis.m");
    ASSERT_EQ(current.size(), 3u);
    EXPECT_DOUBLE_EQ(current[2].transvalue, -20.0);
    EXPECT_DOUBLE_EQ(current[0].ostransvalue, 40.0);
    install_projects({});
}

// An invoice posted in stages after the rate changed: the staged movement
// carries the commitment's rates, and applied it converts at them in both
// terms and keeps them beside each "A" row.
TEST(CommitmentLines, AStagedInvoiceKeepsItsCommitmentsRatesUntilApplied) {
    classic_rates();
    install_projects({"DA0659", "DA0585"});
    commitment_keys();
    set_key("NLCOMMCURR", "YES");
    set_key("NLCOMMGRS", "YES");
    set_key("POPLPOST", "STAGED");
    for (const char* t : {"nl/nlcohsgx.m", "pr/prcoge.m", "nl/nlintcom.m"}) clear_table(t);
    euro_period_rate(1.14);
    coding(114.0);
    const pohead_row h = euro_order();
    podet_row l = order_line();
    l.qty_ordered = l.tran_order_qty = l.tran_orig_orderq = 10;
    l.tran_exp_fcost = 11.4;
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    euro_period_rate(1.25);

    char invoice[256] = {};
    std::memcpy(invoice, "S1      INV0072", 15);
    std::memcpy(invoice + PIL_INVOICE_NO, "INV0072", 7);
    const double value = 45.6;
    std::memcpy(invoice + PIL_VALUE, &value, sizeof value);
    podet_row invoiced = l;
    invoiced.inv_value_posted = 45.6;
    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  EXPECT_EQ(ponlcom_invoice_release("INV0072", invoice, h, invoiced, nullptr, 2), -1);
              }).status,
              0);
    const auto staged = rows_of<nlintcom_row>("nl/nlintcom.m");
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_DOUBLE_EQ(staged[0].basevalue, -40.0);
    EXPECT_DOUBLE_EQ(staged[0].exrate1, 1.14);

    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  EXPECT_EQ(ponlcom_stage_post("PIINSTS1      INV0072"), 1);
              }).status,
              0);
    EXPECT_TRUE(rows_of<nlintcom_row>("nl/nlintcom.m").empty());
    for (const auto& [history, rates] : {std::pair{"nl/nlcohis.m", "nl/nlcohise.m"},
                                         std::pair{"nl/nlcohisg.m", "nl/nlcohsgx.m"}}) {
        const auto rows = rows_of<nlcohis_row>(history);
        ASSERT_EQ(rows.size(), 2u) << history;
        EXPECT_EQ(std::string(field_text(rows[1].transtype)), "A") << history;
        EXPECT_DOUBLE_EQ(rows[1].basevalue, -40.0) << history;
        EXPECT_DOUBLE_EQ(rows[0].osbasevalue, 60.0) << history;
        const auto kept = rows_of<nlcohise_row>(rates);
        ASSERT_EQ(kept.size(), 2u) << rates;
        EXPECT_DOUBLE_EQ(kept[1].exrate1, 1.14) << rates;
    }
    EXPECT_DOUBLE_EQ(rows_of<prcoe_row>("pr/prcoe.m").back().exrate1, 1.14);
    EXPECT_DOUBLE_EQ(rows_of<prcoe_row>("pr/prcoge.m").back().exrate1, 1.14);
    EXPECT_DOUBLE_EQ(third_amount<prsj_row>("pr/prsj.m"), 60.0);
    EXPECT_DOUBLE_EQ(third_amount<prsjg_row>("pr/prsjg.m"), 60.0);
    euro_period_rate(1.14);
    install_projects({});
}

// A release under a reference after the rate changed takes its value off
// the gross commitment at the commitment's rate and keeps it; undone, it
// gives that back and its rates go with it.
TEST(CommitmentLines, AReleaseUnderAReferenceConvertsAtTheCommitmentsRateAndIsUndoneWhole) {
    classic_rates();
    install_projects({"DA0659", "DA0585"});
    commitment_keys();
    set_key("NLCOMMGRS", "YES");
    for (const char* t : {"nl/nlcohsgx.m", "pr/prcoge.m", "po/pohead.m", "po/podet.m"}) clear_table(t);
    euro_period_rate(1.14);
    coding(114.0);
    const pohead_row h = euro_order();
    podet_row l = order_line();
    l.qty_ordered = l.tran_order_qty = l.tran_orig_orderq = 10;
    l.tran_exp_fcost = 11.4;
    put_row("po/pohead.m", h);
    put_row("po/podet.m", l);
    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_order_line_commit(h, l, nullptr, false), 1); }).status, 0);
    euro_period_rate(1.25);

    EXPECT_EQ(in_process([&] {
                  curr_cache_clear();
                  EXPECT_EQ(ponlcom_line_release("REF0001", "000300/1", "4000-100", "P1", "LAB-01", 22.8), 1);
              }).status,
              0);
    auto gross = rows_of<nlcohis_row>("nl/nlcohisg.m");
    ASSERT_EQ(gross.size(), 2u);
    EXPECT_EQ(std::string(field_text(gross[1].transtype)), "R");
    EXPECT_DOUBLE_EQ(gross[1].basevalue, -20.0);
    EXPECT_DOUBLE_EQ(gross[0].osbasevalue, 80.0);
    ASSERT_EQ(rows_of<nlcohise_row>("nl/nlcohsgx.m").size(), 2u);
    EXPECT_DOUBLE_EQ(rows_of<nlcohise_row>("nl/nlcohsgx.m")[1].exrate1, 1.14);
    auto projects = rows_of<prco_row>("pr/prcog.m");
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_DOUBLE_EQ(projects[1].basevalue, -20.0);
    EXPECT_DOUBLE_EQ(rows_of<prcoe_row>("pr/prcoge.m").back().exrate1, 1.14);
    EXPECT_DOUBLE_EQ(third_amount<prsjg_row>("pr/prsjg.m"), 80.0);

    EXPECT_EQ(in_process([&] { EXPECT_EQ(ponlcom_rrows_undo(), 1); }).status, 0);
    gross = rows_of<nlcohis_row>("nl/nlcohisg.m");
    ASSERT_EQ(gross.size(), 1u);
    EXPECT_DOUBLE_EQ(gross[0].osbasevalue, 100.0);
    EXPECT_EQ(rows_of<nlcohise_row>("nl/nlcohsgx.m").size(), 1u);
    EXPECT_EQ(rows_of<prco_row>("pr/prcog.m").size(), 1u);
    EXPECT_EQ(rows_of<prcoe_row>("pr/prcoge.m").size(), 1u);
    EXPECT_DOUBLE_EQ(third_amount<prsjg_row>("pr/prsjg.m"), 100.0);
    euro_period_rate(1.14);
    install_projects({});
}
