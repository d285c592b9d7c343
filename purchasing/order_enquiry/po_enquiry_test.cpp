// The purchase order enquiry run as a buyer runs it: under the script
// driver on the test company (both back ends), the list enquiries, the
// archive sets, and the real vestrap bundle end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/orders/archive_sets/archive_sets.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/build_paths.h"
#include "platform/screen/test_programs.h"
#include "common/screens/startup/programs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/order_enquiry/po_enquiry.h"
#include "purchasing/order_enquiry/po_enquiry_test_support.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"
#include "records/testing/backend_company.h"
#include "tables/po_line_coding.h"
#include "tables/stock.h"
#include "extensions/purchasing_stock.h"
#include "records/services/narrative_codes.h"
#include "platform/screen/form_defs.h"
#include "tables/edition.h"

namespace {

using namespace poenq_test;
using common_test::set_key;
using common_test::tables_picture;

#define EXPECT_SHOWS(r, text) EXPECT_NE((r).transcript.find(text), std::string::npos) << (r).transcript
#define EXPECT_LACKS(r, text) EXPECT_EQ((r).transcript.find(text), std::string::npos) << (r).transcript

TempCompanyEnvironment* const enquiry_company = temp_company();

class PoEnquiry : public BackendCompanyTest {
protected:
    void SetUp() override {
        BackendCompanyTest::SetUp();
        if (IsSkipped()) return;
        company_setup();
        add_supplier("S1", "ALPHA1");
        add_supplier("S2", "ALPHA2");
    }
    // Runs the enquiry and expects that it wrote no company table.
    child_result run_clean(const std::string& script, const std::vector<std::string>& params) {
        const auto before = tables_picture();
        const child_result r = run(script, params, company());
        EXPECT_EQ(tables_picture(), before) << "a company table changed";
        return r;
    }
    // Runs body (a list enquiry as the enquiry's F7 calls it) under the
    // script.
    child_result run_body(const std::string& script, const std::function<void()>& body) {
        const auto before = tables_picture();
        const child_result r = common_test::in_process(body, script, company());
        EXPECT_EQ(tables_picture(), before) << "a company table changed";
        return r;
    }
};
BACKEND_TESTS(PoEnquiry);

// The keys that pick option n of the menu.
std::string option(int n) {
    std::string keys;
    for (int i = 1; i < n; ++i) keys += "DOWN\n";
    return keys + "F9\n";
}

// The tables of the work directory whose name begins with prefix.
int work_tables(const char* prefix) {
    char dir[256];
    buildpath(dir, "WORKDD", "");
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
}

// An order of n lines of products P1 .. Pn, each 2 ordered at 10.
void order_of_lines(const char* number, int n, const char* supplier = "S1", char status = ' ') {
    put_order(order(number, supplier, status));
    for (int i = 1; i <= n; ++i) {
        char product[16];
        std::snprintf(product, sizeof product, "P%d", i);
        put_line(line(number, i, product, 2));
    }
}

// ---------------------------------------------------------------- started with a key

TEST_P(PoEnquiry, AKeyGivenSearchesAtOnce) {
    order_of_lines("A10", 1);
    order_of_lines("A20", 1, "S2");
    // Order and supplier both given: the order number leads.
    const child_result both = run_clean("F1\n", {"", "A20", "S1"});
    EXPECT_EQ(both.status, 0) << both.transcript;
    EXPECT_LACKS(both, "FORM po_enquiry_menu");
    EXPECT_SHOWS(both, "order_number = \"A20\"");
    EXPECT_SHOWS(both, "HEADER \"Purchase order enquiry\" \"Z9/6.75.1.3\"");
}

TEST_P(PoEnquiry, AKeyGivenFiltersAndOtherCompanies) {
    put_order(order("B10", "S1", 'C'));
    put_line(line("B10", 1, "P1", 2, 2, 10, 'C'));
    order_of_lines("B20", 1);
    // "N": the completed order is passed over without a word, also when it
    // is the first one found.
    const child_result filtered = run_clean("F1\n", {"", "", "S1", "N"});
    EXPECT_EQ(filtered.status, 0) << filtered.transcript;
    EXPECT_LACKS(filtered, "order_number = \"B10\"");
    EXPECT_SHOWS(filtered, "order_number = \"B20\"");
    // Multi-company purchasing with a company that does not exist.
    set_key("POPLMULTI", "YES");
    const child_result other = run_clean("ENTER\n", {"", "B20", "", "", "", "ZZ"});
    EXPECT_EQ(other.status, 0) << other.transcript;
    EXPECT_SHOWS(other, "POPUP invalid_comp (\"ZZ\")");
    EXPECT_LACKS(other, "order_number = \"B20\"");
}

TEST_P(PoEnquiry, NewestFirstEndsAfterTheOldestOrderOfTheLastSupplier) {
    put_order(order("N1", "S2", ' ', "", "01/01/24"));
    put_order(order("N2", "S2", ' ', "", "05/01/24"));
    put_order(order("N3", "S2", ' ', "", "03/01/24"));
    put_order(order("M1", "S1"));
    const int before_x = work_tables("X"), before_pq = work_tables("pq");
    const child_result r = run_clean("F9\nF9\nF9\nENTER\n", {"", "", "S2", "", "Y"});
    // Both work tables go with the run.
    EXPECT_EQ(work_tables("X"), before_x);
    EXPECT_EQ(work_tables("pq"), before_pq);
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t n2 = r.transcript.find("order_number = \"N2\"");
    const size_t n3 = r.transcript.find("order_number = \"N3\"");
    const size_t n1 = r.transcript.find("order_number = \"N1\"");
    ASSERT_NE(n2, std::string::npos) << r.transcript;
    EXPECT_LT(n2, n3);
    EXPECT_LT(n3, n1);
    EXPECT_NE(r.transcript.find("POPUP end_of_file", n1), std::string::npos) << r.transcript;
    EXPECT_LACKS(r, "order_number = \"M1\"");
}

// ---------------------------------------------------------------- the header searches

TEST_P(PoEnquiry, AnOrderNumberNotOnFileGoesOnFromTheNext) {
    order_of_lines("C10", 1);
    order_of_lines("C30", 1);
    // C20 is not there: F9 shows C30; past the last, the first.
    const child_result r = run_clean(option(1) + "=C20\nF9\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "Nothing for Order number C20");
    EXPECT_SHOWS(r, "order_number = \"C30\"");
    const child_result wrap = run_clean(option(1) + "=C99\nF9\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_SHOWS(wrap, "order_number = \"C10\"");
}

TEST_P(PoEnquiry, ASuppliersLastOrderOffersTheNextSupplier) {
    order_of_lines("D10", 1, "S1");
    order_of_lines("D20", 1, "S2");
    const child_result r = run_clean(option(3) + "=S1\nF9\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "Next Supplier code: S2");
    EXPECT_SHOWS(r, "search_key = \"s/S1\"");
    EXPECT_LACKS(r, "order_number = \"D20\"");
}

// ---------------------------------------------------------------- product and family

TEST_P(PoEnquiry, AnOrderIsShownOnceForItsLinesOfTheKey) {
    put_order(order("F10"));
    for (int i = 1; i <= 5; ++i) {
        char product[16];
        std::snprintf(product, sizeof product, "FAM001R%02d", i);
        put_line(line("F10", i, product, 1));
    }
    add_stock("01", "FAM001");
    put_order(order("G10"));
    put_line(line("G10", 1, "PROD", 1));
    put_line(line("G10", 2, "PROD", 3));
    struct search_case {
        int option;
        const char* key;
        const char* order;
    };
    const search_case cases[] = {{5, "FAM001", "F10"}, {4, "PROD", "G10"}};
    for (const search_case& c : cases) {
        const child_result r =
            run_clean(option(c.option) + "=" + c.key + "\nF9\nF9\nENTER\nF1\nF1\n", {""});
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(count_of(r.transcript, std::string("FORM main (po/po_enquiry)")) > 0, true);
        EXPECT_EQ(count_of(r.transcript, std::string("order_number = \"") + c.order + "\""), 1) << r.transcript;
        EXPECT_SHOWS(r, "POPUP end_of_file");
    }
    // A family key too short, and a family without orders.
    const child_result shorter = run_clean(option(5) + "=FAM\nF9\nENTER\nF1\nF1\n", {""});
    EXPECT_SHOWS(shorter, "POPUP enter_family_code (\"6\")");
    const child_result none = run_clean(option(4) + "=ZZZ\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_SHOWS(none, "Nothing for Product code ZZZ");
    EXPECT_SHOWS(none, "POPUP no_orders_after_key");
}

// ---------------------------------------------------------------- the order screen

TEST_P(PoEnquiry, TheOrderScreenTotalsAndPages) {
    put_order(order("H0"));
    put_order(order("H1"));
    put_line(line("H1", 1, "OPEN", 2, 0, 10));
    put_line(line("H1", 2, "DONE", 5, 3, 10, 'C'));
    put_comment("H1", 3, "A comment");
    for (int i = 4; i <= 5; ++i) {
        podet_row more = line("H1", i, "MORE", 1, 0, 1);
        field_set(more.ship_date, "30/01/24");
        put_line(more);
    }
    // No lines: page 1 of 1 and nothing to total.
    const child_result empty = run_clean("F1\n", {"", "H0"});
    EXPECT_SHOWS(empty, "page_of = \" 1\"");
    EXPECT_SHOWS(empty, "total_value = \"0.00\"");
    EXPECT_SHOWS(empty, "local_value = \"\"");
    EXPECT_SHOWS(empty, "currency_rate = \"\"");
    // Five lines on pages of four: the completed line counts its received
    // quantity (2 x 10 + 3 x 10 + 2 x 1); F6 twice comes back to page 1.
    const child_result r = run_clean("F6\nF6\nF6\nF3\nF1\n", {"", "H1"});
    EXPECT_SHOWS(r, "page_of = \" 2\"");
    EXPECT_SHOWS(r, "total_value = \"52.00\"");
    EXPECT_SHOWS(r, "comm_desc[3] = \"A comment\"");
    EXPECT_SHOWS(r, "product[1] = \"MORE\"");
    // Ship dates are shown only where the company keeps them.
    EXPECT_LACKS(r, "30/01/24");
    EXPECT_EQ(count_of(r.transcript, "product[1] = \"OPEN\""), 3) << r.transcript;
}

TEST_P(PoEnquiry, LineKeysRefuseCommentAndServiceLines) {
    set_key("ST_INSTAL", "YES");
    put_order(order("K1"));
    put_comment("K1", 1, "Note");
    podet_row service = line("K1", 2, "SERV", 1);
    field_set(service.warehouse, "");
    put_line(service);
    const child_result r = run_clean("F4\nENTER\nDOWN\nF4\nENTER\nF7\nF1\nF1\n", {"", "K1"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "POPUP comment_line");
    EXPECT_SHOWS(r, "POPUP service_line");
}

// ---------------------------------------------------------------- the line pages

TEST_P(PoEnquiry, ALineWithoutCodingShowsOneBlankRow) {
    set_key("PR_INSTAL", "YES");
    put_order(order("L1"));
    put_line(line("L1", 1, "P1", 3, 0, 4));
    const child_result r = run_clean("F11\nF6\nENTER\nF1\nF7\nF1\nF1\n", {"", "L1"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "FORM main_pa (po/line_nl_code)");
    EXPECT_SHOWS(r, "values[1] = \"12.00\"");
    EXPECT_LACKS(r, "accounts[1] =");
    EXPECT_SHOWS(r, "POPUP finish_page");
    EXPECT_SHOWS(r, "FORM detail (po/po_enquiry)");
    EXPECT_SHOWS(r, "qty_ordered = \"3.00\"");
}

TEST_P(PoEnquiry, OrderTypesAreCheckedAndHaveNoList) {
    common_test::set_projects({"DA0569"}, company());
    {
        // Purchase order types are validated: none is on file.
        narr_type_row type{};
        std::snprintf(type.type, sizeof type.type, "061");
        type.validate = 'v';
        std::snprintf(type.code_val, sizeof type.code_val, "S10");
        std::snprintf(type.desc_val, sizeof type.desc_val, "S60");
        common_test::put_row("ce/cenatype.m", type);
    }
    order_of_lines("T1", 1);
    // Order type is the fifth option, the family the sixth.
    const child_result r = run_clean(option(5) + "=BAD\nF9\nENTER\nF7\nF1\nF1\n", {""});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "option_name[5] = \"Order type\"");
    EXPECT_SHOWS(r, "option_name[6] = \"Product family\"");
    EXPECT_SHOWS(r, "POPUP invalid_po_type");
    // F7 opens no list for order types: the key entry comes back.
    EXPECT_LACKS(r, "po_product_enquiry");
    EXPECT_LACKS(r, "UNUSED");
    common_test::set_projects({}, company());
}

TEST_P(PoEnquiry, TheNonRecoverableVatOfAnOrderAtTwoRates) {
    common_test::set_projects({"DA0361", "DA0370"}, company());
    put_order(order("V1", "S1", ' ', "", "10/01/24", "USD"));
    struct vat_line {
        double cost, local, qty, vat, nonrecov;
    };
    // 20 % of which a quarter is not recoverable; 5 % not recoverable at all.
    const vat_line lines[] = {{100, 80, 1, 20, 5}, {50, 40, 2, 5, 5}};
    {
        int h = -1;
        ASSERT_GE(AOpen("po/podet.m", nullptr, 0, &h, 1, 0), 0) << dbi_errmsg();
        int n = 0;
        for (const vat_line& v : lines) {
            podet_row l = line("V1", ++n, "P1", v.qty, 0, v.cost);
            l.local_expect_cost = v.local;
            podet_x x{};
            x.vat_value = v.vat;
            x.non_recov_value = v.nonrecov;
            FXMarkColumns(47, -1);
            ASSERT_GE(FileWritex(47, 1, h, &l, &x, 0, sizeof l, sizeof x), 0) << dbi_errmsg();
        }
        dbi_close(h, 0);
    }
    const child_result r = run_clean("F12\nF1\nF1\n", {"", "V1"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "FORM non_recover_vat (po/po_enquiry)");
    const char* const shown[] = {"total_value = \"200.00\"",        "total_value_loc = \"160.00000\"",
                                 "total_value_vat = \"210.00\"",    "total_value_loc_vat = \"168.00000\"",
                                 "total_nonrecov = \"10.00\"",      "total_nonrecov_loc = \"8.00000\"",
                                 "recovvat = \"15.00\"",            "recovvat_loc = \"12.00000\""};
    for (const char* text : shown) EXPECT_SHOWS(r, text);
    common_test::set_projects({}, company());
}

TEST(PoQtyFormat, TheLinesOwnDecimalsElseTheDefault) {
    struct format_case {
        const char* own;
        int fallback;
        const char* format;
    };
    const format_case cases[] = {{"3", 2, "%20.3f"}, {"0", 2, "%20.0f"}, {" ", 4, "%20.4f"}, {"", 1, "%20.1f"}};
    for (const format_case& c : cases) {
        podet_row l = line("Q1", 1, "P1", 1);
        std::memset(l.trans_unit_dp, 0, sizeof l.trans_unit_dp);
        std::memcpy(l.trans_unit_dp, c.own, std::strlen(c.own));
        char format[16] = {};
        po_qty_format(0, format, l, c.fallback);
        EXPECT_STREQ(format, c.format) << "'" << c.own << "'";
    }
}

// What the doubles of the later services were asked.
std::string& later_log() {
    static std::string log;
    return log;
}

TEST_P(PoEnquiry, PlanningNotesAndEcDataGoThroughTheirHooks) {
    set_key("MR_INSTAL", "YES");
    set_key("MRVERSION", "1");
    order_of_lines("W1", 1);
    // Nothing registered: each says it is not in use.
    const child_result none = run_clean("F5\nENTER\nF13\nENTER\nF1\n", {"", "W1"});
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_SHOWS(none, "POPUP mrp_notes_not_available");
    EXPECT_SHOWS(none, "POPUP ec_not_in_use");
    // Registered: the notes get the line key, the EC screen the order.
    const std::string log_path = (temp_company()->root() / "later_log.txt").string();
    std::filesystem::remove(log_path);
    const auto before = tables_picture();
    const child_result r = common_test::in_process(
        [log_path] {
            later_log() = log_path;
            poord_set_mrp_text_entry([](const char* key) { std::ofstream(later_log(), std::ios::app) << "notes " << key << "\n"; });
            poord_switch_hooks hooks;
            hooks.ec_header_screen = [](const pohead_row& h, int accept) {
                std::ofstream(later_log(), std::ios::app) << "ec " << std::string(h.order_no, 2) << " " << accept << "\n";
                return 0;
            };
            poord_set_switch_hooks(hooks);
            const char* values[] = {"", "W1"};
            vstr_poenq(program_params{2, values});
            poord_set_mrp_text_entry(nullptr);
            poord_set_switch_hooks(poord_switch_hooks{});
        },
        "F5\nF13\nF1\n", company());
    EXPECT_EQ(tables_picture(), before);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(common_test::slurp(log_path), "notes W1           1\nec W1 0\n");
}

// ---------------------------------------------------------------- the list enquiries

TEST_P(PoEnquiry, TheProductListCountsWhatIsStillOnOrder) {
    put_order(order("P10"));
    put_line(line("P10", 1, "PALL", 4, 4, 10));
    put_line(line("P10", 2, "POPEN", 5, 2, 10));
    put_order(order("P20", "S1", '9'));
    put_line(line("P20", 1, "POPEN", 7, 0, 10));
    // All received: nothing on order, the line listed.
    const child_result all = run_body("F1\n", [] { popenq_enquiry("", "p", "PALL", "", ""); });
    EXPECT_EQ(all.status, 0) << all.transcript;
    EXPECT_SHOWS(all, "quantity_on_order = \"0.00\"");
    EXPECT_SHOWS(all, "order_number[1] = \"P10\"");
    // Not on file: told, then the next product (a deleted order's line is
    // listed with the deleted letter and adds nothing).
    const child_result next = run_body("ENTER\nF1\n", [] { popenq_enquiry("", "p", "PB", "", ""); });
    EXPECT_EQ(next.status, 0) << next.transcript;
    EXPECT_SHOWS(next, "POPUP prod_not_on_file (\"PB\")");
    EXPECT_SHOWS(next, "product = \"POPEN\"");
    EXPECT_SHOWS(next, "quantity_on_order = \"3.00\"");
    EXPECT_SHOWS(next, "value = \"30.00\"");
    EXPECT_SHOWS(next, "status[2] = \"D\"");
    // F9 past the last product: the end.
    const child_result end = run_body("F9\nENTER\n", [] { popenq_enquiry("", "p", "POPEN", "", ""); });
    EXPECT_SHOWS(end, "POPUP end_of_file");
}

// A line the size by colour grid wrote carries an empty status, and is as
// open as one with a blank: the product's on-order quantity and value are
// what its rows show outstanding.
TEST_P(PoEnquiry, TheProductListsTotalsAgreeWithItsRows) {
    put_order(order("P30"));
    put_line(line("P30", 1, "PGRID", 5, 2, 10));
    put_line(line("P30", 2, "PGRID", 3, 0, 10, '\0'));
    const child_result r = run_body("F1\n", [] { popenq_enquiry("", "p", "PGRID", "", ""); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "quantity_on_order = \"6.00\"");
    EXPECT_SHOWS(r, "value = \"60.00\"");
    EXPECT_SHOWS(r, "qty_ordered[2] = \"3.00\"");
}

// F8 on the order screen shows a family of the order as its grid, the
// order's quantities in their cells, nothing of the order showing through;
// the order screen stands again after it.
TEST_P(PoEnquiry, F8ShowsAFamilyOfTheOrderAsItsGrid) {
    for (int n = 1; n <= 2; ++n) {
        char code[8], sequence[8], name[16];
        opprdsiz_row row{};
        std::snprintf(code, sizeof code, "S%02d", n);
        std::snprintf(sequence, sizeof sequence, "%04d", n);
        std::snprintf(name, sizeof name, "Size %d", n);
        field_set(row.code, code);
        field_set(row.sequence, sequence);
        field_set(row.description, name);
        common_test::put_row("op/opprdsiz.m", row);
        std::snprintf(code, sizeof code, "C%02d", n);
        std::snprintf(name, sizeof name, "Colour %d", n);
        field_set(row.code, code);
        field_set(row.description, name);
        common_test::put_row("op/opprdcol.m", row);
    }
    add_stock("01", "FAM001");
    for (const char* product : {"FAM001S01C01", "FAM001S02C01", "FAM001S01C02"}) add_stock("01", product);
    put_order(order("M10"));
    put_line(line("M10", 1, "FAM001S01C01", 3));
    put_line(line("M10", 2, "FAM001S02C01", 5));
    const child_result r = run_clean("F8\nF9\nF9\nF1\n", {"", "M10"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    const size_t grid = r.transcript.find("FORM matrix");
    ASSERT_NE(grid, std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("quantities[1] = \"      3.00\"", grid), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("quantities[11] = \"      5.00\"", grid), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("READ matrix.quantities", grid), std::string::npos) << r.transcript;
    // Back on the order screen, its keys again.
    EXPECT_NE(r.transcript.find("KEYS \"F9 Next order", grid), std::string::npos) << r.transcript;
}

// A line's long description has its place: the value stands beside it,
// not over it.
TEST(PoEnquiryForms, TheLineRowsGiveEachColumnItsOwnPlace) {
    const form_def* form = form_find("po", "po_enquiry", "main");
    ASSERT_NE(form, nullptr);
    auto field = [&](const char* name) {
        const int i = form->find(name);
        EXPECT_GE(i, 0) << name;
        return i >= 0 ? form->fields[static_cast<size_t>(i)] : form_field_def{};
    };
    const form_field_def desc = field("long_desc");
    const form_field_def value = field("line_value");
    EXPECT_GE(desc.width, 40);  // the whole long description of a line
    EXPECT_EQ(desc.row, value.row);
    EXPECT_LT(desc.col + desc.width, value.col);
    EXPECT_LE(value.col + value.width - 1, 80);
    const form_field_def ship = field("ssd");
    EXPECT_LT(value.col + value.width, ship.col);
    EXPECT_LE(ship.col + ship.width - 1, 80);
}

TEST_P(PoEnquiry, TheAlphaListPagesByTwelve) {
    for (int i = 1; i <= 25; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "R%02d", i);
        put_order(order(number, "S1", i == 1 ? '9' : ' ', i <= 12 ? "AL12" : "AL13"));
        put_line(line(number, 1, "P1", 1, 0, 5));
    }
    // 12 orders one page (the deleted one listed, its value not in the
    // total), 13 two; past the last group the end.
    const child_result r =
        run_body("F9\nF6\nF9\nENTER\n", [] { poaenq_enquiry("", "AL12", "", ""); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "page_of = \"   1\"");
    EXPECT_SHOWS(r, "total_value = \"55.00\"");
    EXPECT_SHOWS(r, "order_number[12] = \"R12\"");
    EXPECT_SHOWS(r, "page_of = \"   2\"");
    EXPECT_SHOWS(r, "order_number[1] = \"R25\"");
    EXPECT_SHOWS(r, "POPUP end_of_file");
    // A blank alpha code starts at the first; an unknown one is told.
    const child_result first = run_body("F1\n", [] { poaenq_enquiry("", "", "", ""); });
    EXPECT_SHOWS(first, "order_alpha = \"AL12\"");
    const child_result none = run_body("F1\n", [] { poaenq_enquiry("", "ZZ", "", ""); });
    EXPECT_SHOWS(none, "No purchase orders for alpha code ZZ");
}

TEST_P(PoEnquiry, TheSupplierListTotalsInTheFirstOrdersCurrency) {
    add_supplier("S0");
    put_order(order("T10", "S1", ' ', "", "10/01/24", "USD"));
    put_line(line("T10", 1, "P1", 2, 0, 10));
    put_order(order("T20", "S1", ' ', "", "10/01/24", "EUR"));
    put_line(line("T20", 1, "P1", 1, 0, 5));
    put_order(order("T30", "S1", '9'));
    put_line(line("T30", 1, "P1", 9, 0, 100));
    // The blank supplier passes over S0 (no orders) to S1; the last
    // supplier with orders ends the list.
    const child_result r = run_body("F9\nENTER\n", [] { posenq_enquiry("", "s", "", "", ""); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "supplier_number = \"S1\"");
    EXPECT_SHOWS(r, "currency_code = \"USD\"");
    EXPECT_SHOWS(r, "foreign_value = \"25.00\"");
    EXPECT_SHOWS(r, "order_number[3] = \"T30\"");
    EXPECT_SHOWS(r, "no_lines[3] = \"0\"");
    EXPECT_SHOWS(r, "POPUP end_of_file");
}

// A project coding row of an order line: the project's share of the line.
void code_line(const char* order, int number, const char* project, double share) {
    char key[40];
    std::snprintf(key, sizeof key, "O%-22.22s", (std::string(order) + std::string(10 - std::strlen(order), ' ') +
                                                 [&] {
                                                     char n[8];
                                                     std::snprintf(n, sizeof n, "%4d", number);
                                                     return std::string(n);
                                                 }())
                                                    .c_str());
    ponlext_row e{};
    std::memset(e.coding_key, ' ', sizeof e.coding_key);
    std::memcpy(e.coding_key, key, std::strlen(key));
    e.coding_key[sizeof e.coding_key - 1] = '\0';
    field_set(e.project_code, project);
    common_test::put_row("po/ponlext.m", e);
    ponlcode_row c{};
    std::memcpy(c.coding_key, e.coding_key, sizeof c.coding_key);
    field_set(c.account, "5000");
    c.value = c.base_value = share;
    common_test::put_row("po/ponlcode.m", c);
}

TEST_P(PoEnquiry, TheProjectListPagesItsLines) {
    put_order(order("J1"));
    for (int i = 1; i <= 29; ++i) {
        put_line(line("J1", i, "P1", 2, 0, i == 1 ? 0 : 10));
        code_line("J1", i, i <= 14 ? "PJ14" : "PJ15", 5);
    }
    // 14 lines (the rows of a page) make one page; the line of no cost
    // shows 0 %.
    const child_result r = run_body("F1\n", [] { pojenq_enquiry("", "PJ14"); });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "pages = \" 1\"");
    EXPECT_SHOWS(r, "project_pcnt[1] = \"0.00\"");
    EXPECT_SHOWS(r, "project_pcnt[2] = \"25.00\"");
    // F9 the next project: one line more than a page makes two; past the
    // last project, the end.
    const child_result next = run_body("F9\nF9\nENTER\n", [] { pojenq_enquiry("", "PJ14"); });
    EXPECT_SHOWS(next, "project_code = \"PJ15\"");
    EXPECT_SHOWS(next, "pages = \" 2\"");
    EXPECT_SHOWS(next, "POPUP end_of_file");
}

TEST_P(PoEnquiry, AProjectSearchShowsTheOrdersOfTheProject) {
    common_test::set_projects({"DA0930"}, company());
    set_key("PR_INSTAL", "YES");
    put_order(order("JA"));
    put_line(line("JA", 1, "P1", 2));
    put_line(line("JA", 2, "P2", 2));
    code_line("JA", 2, "PROJ1", 5);
    put_order(order("JB"));
    put_line(line("JB", 1, "P1", 2));
    code_line("JB", 1, "PROJ2", 5);
    // Project is the fifth option; the next project's order is offered.
    const child_result r = run_clean(option(5) + "=PROJ1\nF9\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "option_name[5] = \"Project code\"");
    EXPECT_SHOWS(r, "order_number = \"JA\"");
    EXPECT_SHOWS(r, "search_key = \"j/PROJ1\"");
    EXPECT_SHOWS(r, "Next Project code: PROJ2");
    EXPECT_LACKS(r, "order_number = \"JB\"");
    common_test::set_projects({}, company());
}

TEST_P(PoEnquiry, AListFromTheKeyEntryComesBackToIt) {
    put_order(order("LK1"));
    put_line(line("LK1", 1, "LPROD", 2));
    // F7 lists the product's lines; F1 there comes back to the key, which
    // then searches as before.
    const child_result r = run_clean(option(4) + "=LPROD\nF7\nF1\nF9\nF1\nF1\nF1\n", {""});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "FORM main (po/po_product_enquiry)");
    const size_t list = r.transcript.find("FORM main (po/po_product_enquiry)");
    EXPECT_NE(r.transcript.find("order_number = \"LK1\"", list), std::string::npos) << r.transcript;
    EXPECT_LACKS(r, "UNUSED");
}

// ---------------------------------------------------------------- archive sets and the print

TEST_P(PoEnquiry, AnArchiveSetIsChosenAndRead) {
    std::filesystem::create_directories(temp_company()->root() / company() / "arc");
    // Set Y2001 with every table a purchase set needs, its order AR1.
    for (const char* code : {"2", "b", "i", "j", "n", "3"}) {
        int h = -1;
        const std::string path = archive_table_name("arc/", "Y2001", code);
        ASSERT_GE(AOpen(path.c_str(), archive_table_label(code), 0, &h, 1, 0), 0) << path << dbi_errmsg();
        if (!std::strcmp(code, "2")) {
            pohead_row o = order("AR1", "S1");
            ASSERT_EQ(dbi_write(h, &o, sizeof o, 0), 0) << dbi_errmsg();
        }
        if (!std::strcmp(code, "b")) {
            podet_row l = line("AR1", 1, "OLDPROD", 3);
            ASSERT_EQ(dbi_write(h, &l, sizeof l, 0), 0) << dbi_errmsg();
        }
        dbi_close(h, 0);
    }
    ASSERT_GE(dbi_create(archive_table_name("arc/", "Y2001", "k").c_str(), 0, 20, -1, 1, {{0, 10}}), 0);
    put_order(order("AR1", "S2"));
    put_line(line("AR1", 1, "NEWPROD", 1));
    set_key("POARCHIVE", "YES");
    set_key("POARCHDD", "arc/");
    // The current set has no tables: told, and the set is asked for.
    set_key("POARCHSET", "EMPTY");
    const child_result r = run_clean("ENTER\nTAB\n=Y2001\nF9\n" + option(1) + "=AR1\nF9\nF1\nF1\nF1\n", {"ARCHIVE"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_SHOWS(r, "POPUP no_archive_set (\"EMPTY\")");
    EXPECT_SHOWS(r, "FORM archive_set (po/archive)");
    EXPECT_SHOWS(r, "Archive set Y2001");
    EXPECT_SHOWS(r, "product[1] = \"OLDPROD\"");
    EXPECT_LACKS(r, "NEWPROD");
    EXPECT_NE(dbi_exists(archive_table_name("arc/", "EMPTY", "2").c_str()), 1);
}

TEST_P(PoEnquiry, ThePrintListsTheOrderAndItsLines) {
    put_order(order("PR1", "S1", ' ', "", "10/01/24", "USD"));
    put_line(line("PR1", 1, "PRINTED", 3, 1, 2.5));
    put_comment("PR1", 2, "Deliver to the back door");
    const child_result r = run_clean("F10\nF1\n", {"", "PR1"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    std::string newest;
    std::filesystem::path newest_path;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / company() / "spool", ec)) {
        if (e.path().extension() != ".txt") continue;
        if (newest_path.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest_path.filename().c_str()))
            newest_path = e.path();
    }
    ASSERT_FALSE(newest_path.empty());
    newest = common_test::slurp(newest_path);
    EXPECT_NE(newest.find("Purchase order PR1"), std::string::npos) << newest;
    EXPECT_NE(newest.find("PRINTED"), std::string::npos) << newest;
    EXPECT_NE(newest.find("Deliver to the back door"), std::string::npos) << newest;
    EXPECT_NE(newest.find("7.50"), std::string::npos) << newest;
}

// The newest spooled text document of the company, in lines.
std::vector<std::string> newest_document(const std::string& company) {
    std::filesystem::path newest;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(temp_company()->root() / company / "spool", ec))
        if (e.path().extension() == ".txt" &&
            (newest.empty() || std::atol(e.path().filename().c_str()) > std::atol(newest.filename().c_str())))
            newest = e.path();
    std::vector<std::string> lines;
    if (newest.empty()) return lines;
    const std::string text = common_test::slurp(newest);
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The order's print is read on the clerk's 80 columns: no line is wider,
// and each figure of a line ends under the end of its heading.
TEST_P(PoEnquiry, TheOrderPrintFitsEightyColumnsWithItsFiguresUnderTheirHeadings) {
    put_order(order("PR2", "S1"));
    put_line(line("PR2", 1, "WIDEPRODUCT", 1234.5, 17, 2.5));
    const child_result r = run_clean("F10\nF1\n", {"", "PR2"});
    EXPECT_EQ(r.status, 0) << r.transcript;
    const std::vector<std::string> lines = newest_document(company());
    ASSERT_FALSE(lines.empty());
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    for (const std::string& l : lines) EXPECT_LE(l.size(), 80u) << l << "\n" << text;
    // The end of a word in a line, npos when the line lacks it.
    const auto end_of = [](const std::string& l, const std::string& word) {
        const size_t at = l.find(word);
        return at == std::string::npos ? at : at + word.size();
    };
    size_t heading = 0, detail = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Wh Product", 0) == 0) heading = i;
        if (lines[i].find("WIDEPRODUCT") != std::string::npos) detail = i;
    }
    ASSERT_TRUE(heading > 0 && detail == heading + 2) << text;
    const struct {
        size_t line;
        const char* heading;
        const char* figure;
    } columns[] = {{0, "Ordered", "1234.50"}, {0, "Received", "17.00"}, {1, "Cost", "2.50"}, {1, "Value", "3086.25"}};
    for (const auto& c : columns) {
        const size_t under = end_of(lines[heading + c.line], c.heading);
        EXPECT_NE(under, std::string::npos) << c.heading << "\n" << text;
        EXPECT_EQ(end_of(lines[detail + c.line], c.figure), under) << c.heading << "\n" << text;
    }
}

// The screen of a SCREEN line of the run, "" when it has none.
std::string screen_of(const child_result& r) {
    const size_t shot = r.transcript.find("SCREEN 80x24");
    if (shot == std::string::npos) return "";
    return r.transcript.substr(shot, r.transcript.find("END SCREEN", shot) - shot);
}

// Every code of the order's requisition row and of the product list's
// heading stands whole, a blank before the label that follows it.
TEST_P(PoEnquiry, LabelsStandClearOfTheValuesBeforeThem) {
    pohead_row h = order("RQ1");
    field_set(h.req_number, "REQ4567890");
    field_set(h.last_amend_req, "SPL4567890");
    field_set(h.paper_no, "PAP4567890");
    field_set(h.req_id, "ID345678");
    field_set(h.committed, "Y");
    put_order(h);
    put_line(line("RQ1", 1, "LONGDESC", 2));
    stock_row item{};
    field_pad(item.warehouse, sizeof item.warehouse, "01");
    field_set(item.product, "LONGDESC");
    field_set(item.description, "A twenty letter text");
    field_set(item.unit_code, "EACH");
    common_test::put_row("st/stock.m", item);
    const child_result order_screen = run_clean("SCREEN\nF1\n", {"", "RQ1"});
    const child_result product_list = run_body("SCREEN\nF1\n", [] { popenq_enquiry("", "p", "LONGDESC", "", ""); });
    const struct {
        const char* name;
        std::string screen;
        std::vector<const char*> shown;
    } screens[] = {
        {"order", screen_of(order_screen), {"SPL4567890 ", " Paper PAP4567890 ", " Id ID345678 ", " Commit Y"}},
        {"product list", screen_of(product_list), {" A twenty letter text ", " Unit "}},
    };
    for (const auto& c : screens) {
        ASSERT_FALSE(c.screen.empty()) << c.name << "\n" << order_screen.transcript << product_list.transcript;
        for (const char* shown : c.shown) EXPECT_NE(c.screen.find(shown), std::string::npos) << shown << "\n" << c.screen;
    }
}

// The prints of the lists (by product, supplier, alpha code and project)
// are read on the clerk's 80 columns: no line is wider, and each figure or
// code of a listed row starts, or for a figure ends, where its heading
// does.
TEST_P(PoEnquiry, EachListsPrintFitsEightyColumnsWithItsColumnsUnderTheirHeadings) {
    put_order(order("LW1", "S1", ' ', "AL80", "10/01/24", "USD"));
    podet_row l = line("LW1", 1, "WIDEPRODUCT", 1234.5, 17, 2.5);
    put_line(l);
    code_line("LW1", 1, "PJ80", 617.25);
    struct column {
        int line;  // of the row's lines, from 0
        const char* heading;
        const char* shown;
        bool right;
    };
    struct list_print {
        const char* name;
        std::function<void()> list;
        std::vector<column> columns;
    };
    const list_print prints[] = {
        {"product", [] { popenq_enquiry("", "p", "WIDEPRODUCT", "", ""); },
         {{0, "Order", "LW1", false}, {0, "Supplier", "S1", false}, {0, "Ordered", "1234.50", true},
          {0, "Received", "17.00", true}, {1, "Line value", "3086.25", true}, {1, "Cur", "USD", false}}},
        {"supplier", [] { posenq_enquiry("", "s", "S1", "", ""); },
         {{0, "Order", "LW1", false}, {0, "Ln", "1", true}, {0, "Entered", "10/01/24", false}}},
        {"alpha code", [] { poaenq_enquiry("", "AL80", "", ""); },
         {{0, "Order", "LW1", false}, {0, "Supplier", "S1", false}, {0, "Entered", "10/01/24", false},
          {1, "Value", "3086.25", true}}},
        {"project", [] { pojenq_enquiry("", "PJ80"); },
         {{0, "Order", "LW1", false}, {0, "Product", "WIDEPRODUCT", false}, {0, "Ordered", "1234.50", true},
          {1, "Supplier", "S1", false}, {1, "%", "20.00", true}, {1, "Project value", "617", true}}},
    };
    for (const list_print& p : prints) {
        SCOPED_TRACE(p.name);
        const child_result r = run_body("F10\nF1\n", p.list);
        EXPECT_EQ(r.status, 0) << r.transcript;
        const std::vector<std::string> lines = newest_document(company());
        std::string text;
        for (const std::string& t : lines) text += t + "\n";
        for (const std::string& t : lines) EXPECT_LE(t.size(), 80u) << t << "\n" << text;
        size_t heading = 0, row = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].rfind("Order ", 0) == 0) heading = i;
            if (lines[i].rfind("LW1 ", 0) == 0) row = i;
        }
        ASSERT_TRUE(heading > 0 && row > heading) << text;
        for (const column& c : p.columns) {
            const std::string& h = lines[heading + static_cast<size_t>(c.line)];
            const std::string& v = lines[row + static_cast<size_t>(c.line)];
            const size_t at = h.find(c.heading);
            ASSERT_NE(at, std::string::npos) << c.heading << "\n" << text;
            // The word as a whole field of the row, blanks about it.
            const size_t place = c.right ? at + std::strlen(c.heading) - std::strlen(c.shown) : at;
            EXPECT_EQ(v.compare(place, std::strlen(c.shown), c.shown), 0) << c.heading << "\n" << text;
            if (place > 0) {
                EXPECT_EQ(v[place - 1], ' ') << c.heading << "\n" << text;
            }
        }
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- the bundle

// "vestrap vstr_poenq" with an empty parameter, as a new buyer tries it:
// the menu, an order by number, a supplier's orders, a product, a family,
// and the way out.
TEST(PoEnquiryBundle, RunsEndToEndFromTheMenu) {
    company_setup();
    add_supplier("S1");
    put_order(order("E1", "S1"));
    put_line(line("E1", 1, "FAMILYR01", 2));
    put_line(line("E1", 2, "FAMILYR02", 2));
    put_order(order("E2", "S1"));
    put_line(line("E2", 1, "OTHER", 1));
    add_stock("01", "FAMILY");
    const auto dir = temp_company()->root();
    const auto script = dir / "poenq_script.txt";
    const auto transcript = dir / "poenq_transcript.txt";
    // At the size of a plain terminal, each screen on the way fits.
    std::ofstream(script) << "SIZE 80x24\n" + option(1) + "=E1\nF9\nF7\nF1\nF10\nF1\nF1\n" + option(3) + "=S1\nF9\nF9\nF1\nF1\n" +
                                 option(4) + "=OTHER\nF9\nF1\nF1\n" + option(5) + "=FAMILY\nF9\nF1\nF1\nF1\n";
    std::vector<std::string> env = program_environment(dir, "t1");
    env.push_back("VESTRA_SCRIPT=" + script.string());
    env.push_back("VESTRA_TRANSCRIPT=" + transcript.string());
    const auto before = tables_picture();
    dbi_shutdown();
    const int status = run_program({VESTRAP_BIN, "vstr_poenq", ""}, env, dir / "poenq_err.txt");
    db_company_open("t1");
    const std::string text = read_file(transcript);
    EXPECT_EQ(status, 0) << text << read_file(dir / "poenq_err.txt");
    EXPECT_EQ(tables_picture(), before);
    EXPECT_NE(text.find("FORM po_enquiry_menu"), std::string::npos) << text;
    EXPECT_NE(text.find("order_number = \"E1\""), std::string::npos) << text;
    EXPECT_NE(text.find("order_number = \"E2\""), std::string::npos) << text;
    EXPECT_NE(text.find("search_key = \"p/OTHER\""), std::string::npos) << text;
    EXPECT_NE(text.find("search_key = \"f/FAMILY\""), std::string::npos) << text;
    EXPECT_EQ(text.find("UNUSED"), std::string::npos) << text;
    EXPECT_EQ(text.find("TOO SMALL"), std::string::npos) << text;
}

}  // namespace

namespace {

// At a real terminal: the bundle in a tmux pane of 80 by 24, a buyer
// choosing the supplier search, paging an order and leaving.
TEST(PoEnquiryTerminal, ABuyerFindsASuppliersOrdersAndLeaves) {
    const std::string tmux = terminal_pane::find_tmux();
    if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
    company_setup();
    add_supplier("S1");
    order_of_lines("TT1", 6);
    const auto dir = temp_company()->root();
    terminal_pane pane(tmux, dir);
    dbi_shutdown();
    ASSERT_TRUE(pane.start(program_environment(dir, "t1"), {VESTRAP_BIN, "vstr_poenq", ""}));
    ASSERT_TRUE(pane.wait_for("Find purchase orders by:")) << pane.screen();
    for (const char* search : {"Order number", "Order alpha code", "Supplier code", "Product code", "Product family"})
        EXPECT_NE(pane.screen().find(search), std::string::npos) << search << "\n" << pane.screen();
    pane.keys({"Down", "Down", "F9"});
    ASSERT_TRUE(pane.wait_for("F7 List")) << pane.screen();
    pane.type("S1");
    pane.keys({"F9"});
    ASSERT_TRUE(pane.wait_for("Awaiting printing")) << pane.screen();
    // The order found stands in the key's place, though it was found by
    // its supplier.
    EXPECT_NE(pane.screen().find(" Order number   TT1"), std::string::npos) << pane.screen();
    EXPECT_NE(pane.screen().find("P1"), std::string::npos) << pane.screen();
    pane.keys({"F6"});
    ASSERT_TRUE(pane.wait_for("P5")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("F7 List")) << pane.screen();
    pane.keys({"F1"});
    ASSERT_TRUE(pane.wait_for("Find purchase orders by:")) << pane.screen();
    pane.keys({"F1"});
    EXPECT_EQ(pane.status(), "exit=0\n") << pane.screen();
    db_company_open("t1");
}

}  // namespace
