// The asset templates of order lines on a temporary company with project
// DA0476 and the register installed: automatic creation from the default
// template, the reduction to the line's quantity by the clerk, the erase
// and update with the line, and their changes at despatch and in the
// back-order split.
#include "sales/line_templates/line_templates.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "common/postings/fixed_assets/fixed_assets.h"
#include "common/postings/fixed_assets/transaction_entry.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "extensions/projects_works.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "sales/back_orders/back_orders.h"
#include "sales/despatch/despatch_assets.h"
#include "tables/contract_billing.h"
#include "tables/fixed_assets.h"
#include "tables/sales_invoice_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "tables/stock_history.h"
#include "tables/stock_queue.h"

namespace {

using namespace common_test;

// A namespace-scope initialiser, so temp_company() is called before main reaches the tests and
// thus before any SetUp below touches a table.
TempCompanyEnvironment* const company = temp_company();

constexpr int SALES_ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

// Erases the first row again and again until the read fails, so the table itself stays in place
// for a handle that is still open on it. A failed erase must end the loop, because the same first
// row would otherwise come back for ever. The assertions return from this helper only, not from
// the caller.
void empty_table(const char* path) {
    const dbi_handle h(dbi_open(path, 1, 0, 1));
    ASSERT_TRUE(h.ok()) << path;
    char key[RECORD_KEY_MAX + 1] = {};
    char row[1024];
    while (dbi_read(h.get(), DBI_FIRST, key, 1, 1, row, sizeof row) >= 0) ASSERT_GE(dbi_erase(h.get(), 0), 0) << path;
}

// Builds the 14-byte line key: the order number left-justified in 10, then the line number
// right-justified in 4. "LT1" and 1 give "LT1", seven blanks and "   1". Links, issue memos and
// fat_orderkey are all matched on this exact padding.
std::string key_of(const char* order, int line) {
    char key[32];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, line);
    return key;
}

// The codes arrive padded to eight characters, so they are trimmed here to compare with plain
// literals such as "T00042". Key order is kept, and the tests rely on it.
std::vector<std::string> links_of(const std::string& key) {
    std::vector<std::string> out;
    for (const std::string& code : opdet_line_template_codes(key.c_str())) out.emplace_back(rtrim(code));
    return out;
}

// Reads through the register's own templates handle, with the code padded to the eight-byte key.
// The output rows are filled whether or not the template is found, so the result has to be checked
// before they are used.
bool template_on_file(const std::string& code, fatemp_row* t = nullptr, fatemp_x* x = nullptr) {
    const int h = opdet_templates_handle();
    char key[16];
    std::snprintf(key, sizeof key, "%-8.8s", code.c_str());
    fatemp_row row{};
    fatemp_x ext{};
    FXMarkColumns(FA_TEMPLATE_FILE, -1);
    const bool found = FileReadx(FA_TEMPLATE_FILE, 1, h, 'D', 1, key, 0, &row, &ext, 0, sizeof row, sizeof ext) != 0;
    if (t) *t = row;
    if (x) *x = ext;
    return found;
}

// Puts both halves on file: the template with its extension, then the link that ties it to the
// line. The count in the line's extension is not touched; a test that needs it sets it with
// opdet_template_count_set.
void put_template(const std::string& line_key, const char* code, char type = 'N') {
    fatemp_row t{};
    fatemp_x x{};
    field_set(t.template_code, code);
    field_set(t.status, "0");
    field_set(t.description, (std::string("Unit ") + code).c_str());
    field_set(t.dep_method, "M3");
    // The starting value that DespatchValuesTheTemplatesByTheirKind expects to find again in a
    // template despatch has not revalued.
    t.capital_cost = 50;
    field_set(x.fat_module, "op");
    field_set(x.fat_orderkey, line_key.c_str());
    // field_set is given text, so the single type character is turned into a terminated string
    // first.
    const char kind[2] = {type, 0};
    field_set(x.fat_template_type, kind);
    ASSERT_TRUE(fa_template_write(opdet_templates_handle(), t, &x));
    ASSERT_EQ(opdet_template_link_write(line_key, code), 0);
}

// The stock key is the warehouse in 2 and the product in 20, 22 characters in all, the same form
// opdet_stock_fa_code takes.
stock_row product(char tracking) {
    char key[32];
    std::snprintf(key, sizeof key, "W1%-20.20s", "LATHE");
    stock_row r = stock_test::widget_record(key, tracking, "0");
    field_set(r.unit_code, "EA");
    r.units = 10;
    return r;
}

// Clears the stock tables first, so a second call within a test replaces the product instead of
// adding to it. The serial test uses this to change the tracking from 'S' to 'N'.
void put_product(char tracking, char asset_code) {
    clear_table("st/stock.m");
    clear_table("st/stockr.m");
    clear_table("st/stockf.m");
    stock_row r = product(tracking);
    stock_x x{};
    // This model code links the fixtures: put_default builds its key from it, and updates and
    // despatch copy it into fat_model_no.
    field_set(x.model_number, "MODEL9");
    x.fa_integration[0] = asset_code;
    FXMarkColumns(8, -1);
    ASSERT_TRUE(FileWritex(8, 1, -1, &r, &x, 0, sizeof r, sizeof x));
}

void put_default(const char* order_type, char type) {
    fadeftp_row d{};
    char key[40];
    // The default's key is three fields of 10: order type, a blank middle field and model. For
    // "NEW" that is "NEW" with seven blanks, ten blanks, then "MODEL9" with four. The order type
    // must equal the one line_pass puts in its extension or the default is not found.
    std::snprintf(key, sizeof key, "%-10.10s%-10.10s%-10.10s", order_type, "", "MODEL9");
    std::memcpy(d.fa_code, key, 30);
    d.template_type[0] = type;
    field_set(d.nl_category, "PLNT");
    field_set(d.short_name, "LATHE");
    // These 22 characters are longer than a template's description keeps, which is why the tests
    // expect the first 20, "Lathe from the defau".
    field_set(d.description, "Lathe from the default");
    field_set(d.dep_method, "M3");
    field_set(d.post_nl, "Y");
    d.insured_value = 900;
    put_row("fa/fadeftp.m", d);
}

// The work area of one line of order LT1 as line entry would hold it, for product LATHE in
// warehouse W1. It lives in memory only: nothing here writes the line, its templates or a template
// count, so a test with templates on file must also set the count.
struct line_pass : order_line_test::order_line_blocks {
    explicit line_pass(double qty, bool new_line) : order_line_blocks("LT1", SALES_ORDER) {
        field_set(header.customer, "C1");
        opdet_new_line(work.line, work.line_x, "LT1", 1, "EA");
        work.line.line_type[0] = 'P';
        field_set(work.line.warehouse, "W1");
        field_set(work.line.product, "LATHE");
        work.line.ordered_qty = work.line.allocated_qty = qty;
        // Becomes the capital cost of templates made for this line; the tests look for 120.5
        // again.
        work.line.unit_cost = 120.5;
        // Zero marks a line being entered for the first time, -1 one that was already on file.
        work.read_row = new_line ? 0 : -1;
        field_set(work.line_x.order_type, "NEW");
        product.stock_ext.fa_integration[0] = 'Y';
    }
};

// Before each test, SetUp brings the tables, number counters and settings back to the same state,
// so expected codes such as T00042 do not depend on which tests ran earlier.
class LineTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        install_projects({"DA0476"});
        // The templates stay open in the program for its life: their rows
        // are emptied, the tables not dropped.
        for (const char* t : {"fa/fatemp.m", "fa/fatempa.m", "op/opdettp.m"}) empty_table(t);
        for (const char* t : {"fa/famast.m", "fa/fadeftp.m", "op/opdet.m", "op/opdetfa.m", "op/opmem.m", "st/stque.m"})
            clear_table(t);
        set_key("FA_INSTAL", "YES");
        // With 12 periods in a year and the three first periods of method M3, a new template
        // starts depreciating in 02/06: 11/05 passes through 12/05 and 01/06.
        set_key("FAPERIOD", "11/05");
        set_key("FAPERIODS", "12");
        set_key("FAVALDEC", "2");
        // Both counters hold the last number used, not the next one, so the first template made is
        // T00042 with asset number 0000000042.
        set_key("FATEMPLATE", "00041");
        set_key("FALASTNO", "0000000041");
        // Only the first letter reaches the template: fat_approved is expected to be 'A'.
        set_key("FATPSTATUS", "APPROVED");
        // With "A" a new line's templates are made without the clerk. Tests of clerk entry change
        // it to blank or "G" before they start.
        set_key("OPFATMPENT", "A");
        set_key("OPFATAUTOD", "NO");
        set_key("OPDSPLUPD", "NO");
        // Both put_template and put_default name this depreciation method, so its row has to exist
        // before templates are made from them.
        fadep_row m{};
        field_set(m.code, "M3");
        m.first_periods = 3;
        put_row("fa/fadep.m", m);
        put_product('N', 'Y');
    }
};

TEST_F(LineTemplates, ANewLineTakesItsTemplatesFromTheDefaultAtOnce) {
    put_default("NEW", 'N');
    line_pass pass(3, true);
    // Settling with a quantity of 3 and no templates yet makes all three from the default, with no
    // keys to feed.
    ASSERT_EQ(opdet_templates_settle(pass.context, pass.work, pass.product, 'Y'), 1);
    const std::string key = key_of("LT1", 1);
    EXPECT_EQ(links_of(key), (std::vector<std::string>{"T00042", "T00043", "T00044"}));
    EXPECT_EQ(opdet_template_count(pass.work.line_x), 3);
    EXPECT_EQ(pass.work.line_x.templates_attached[0], 'Y');
    EXPECT_EQ(pass.work.line_x.template_type[0], 'N');
    const char* const numbers[] = {"0000000042", "0000000043", "0000000044"};
    int i = 0;
    for (const std::string& code : links_of(key)) {
        fatemp_row t{};
        fatemp_x x{};
        ASSERT_TRUE(template_on_file(code, &t, &x)) << code;
        EXPECT_EQ(field_text(t.description), "Lathe from the defau");
        EXPECT_EQ(rtrim(field_text(t.asset_no)), numbers[i++]);
        // The line key is stored in two parts: the order number as invoice number and the
        // four-wide line number as batch reference, its leading blanks kept.
        EXPECT_EQ(field_text(t.invoice_no), "LT1");
        EXPECT_EQ(field_text(t.batch_ref), "   1");
        EXPECT_EQ(field_text(t.account), "C1");
        EXPECT_EQ(t.source_kind[0], '9');
        EXPECT_DOUBLE_EQ(t.capital_cost, 120.5);
        EXPECT_DOUBLE_EQ(t.insured_value, 900);
        // The first depreciation period: three periods after 11/05.
        EXPECT_EQ(field_text(t.start_period), "02/06");
        EXPECT_EQ(field_text(x.fat_module), "op");
        EXPECT_EQ(x.fat_approved[0], 'A');
        EXPECT_EQ(field_text(x.fat_model_no), "MODEL9");
    }
    // Three numbers taken from 41 leave both counters at 44, the last one given out.
    EXPECT_EQ(key_value("FATEMPLATE"), "00044");
    EXPECT_EQ(key_value("FALASTNO"), "0000000044");
}

// More templates than the quantity: the clerk marks those to delete until
// the rest fit.
TEST_F(LineTemplates, LoweringTheQuantityBelowTheTemplatesAsksWhichToDelete) {
    const std::string key = key_of("LT1", 1);
    for (const char* code : {"T00001", "T00002", "T00003"}) put_template(key, code);
    const child_result r = in_process(
        [&] {
            app_context_scope app("op", "order_entry", 10);
            line_pass pass(1, false);
            // put_template wrote only the files. Without this the line would claim no templates,
            // and there would be nothing above the quantity to reduce.
            opdet_template_count_set(pass.work.line_x, 3);
            pass.work.line_x.template_type[0] = 'N';
            // One marked of two too many: the pop-up comes again.
            EXPECT_EQ(opdet_templates_settle(pass.context, pass.work, pass.product, 'Y'), 1);
            // The work area exists only inside this function, so its count is checked here; the
            // links and templates are checked afterwards from the tables.
            EXPECT_EQ(opdet_template_count(pass.work.line_x), 1);
        },
        "ENTER\nSPACE\nF9\nENTER\nSPACE\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    size_t shown = 0;
    // Each search starts one past the last hit, so every showing is counted once. Three templates
    // for a quantity of 1: the first round leaves two, still too many, and the second leaves one,
    // hence two showings.
    for (size_t at = r.transcript.find("POPUP too_many_templates"); at != std::string::npos;
         at = r.transcript.find("POPUP too_many_templates", at + 1))
        ++shown;
    EXPECT_EQ(shown, 2u) << r.transcript;
    // Each round marks one entry, and they go in key order: T00001 first, T00002 next.
    EXPECT_EQ(links_of(key), (std::vector<std::string>{"T00003"}));
    EXPECT_FALSE(template_on_file("T00001"));
    EXPECT_FALSE(template_on_file("T00002"));
    EXPECT_TRUE(template_on_file("T00003"));
}

// A line of 3 with one template: the entry runs for that one and asks for
// two new ones, each saved with F9 on its page and F9 on the question.
TEST_F(LineTemplates, TheClerkEntersTheTemplatesUpToTheQuantity) {
    set_key("OPFATMPENT", "");
    set_key("NL_INSTAL", "NO");
    put_default("NEW", 'N');
    const std::string key = key_of("LT1", 1);
    put_template(key, "T00001");
    const child_result r = in_process(
        [&] {
            line_pass pass(3, false);
            opdet_template_count_set(pass.work.line_x, 1);
            pass.work.line_x.template_type[0] = 'N';
            fadeftp_row d{};
            // Here -1 is the answer for a default that was found; d is used as the default
            // straight after.
            ASSERT_EQ(fa_default_template_find("NEW", "", "MODEL9", &d), -1);
            // The one existing template and the two new ones each take two F9 keys, which accounts
            // for the six in the script.
            EXPECT_EQ(opdet_asset_template_line(pass.context, pass.work, 'N', 3, &d), 1);
            EXPECT_EQ(opdet_template_count(pass.work.line_x), 3);
        },
        "F9\nF9\nF9\nF9\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    // The existing template keeps its code; only the two new ones draw on the counter.
    EXPECT_EQ(links_of(key), (std::vector<std::string>{"T00001", "T00042", "T00043"}));
    fatemp_row t{};
    ASSERT_TRUE(template_on_file("T00043", &t));
    EXPECT_EQ(field_text(t.description), "Lathe from the defau");
    EXPECT_DOUBLE_EQ(t.capital_cost, 120.5);
    // The clerk leaving the entry of a new one keeps what was saved.
    const child_result left = in_process(
        [&] {
            line_pass pass(4, false);
            opdet_template_count_set(pass.work.line_x, 3);
            // The 0 says that the clerk left, not that anything was undone: the count and the
            // links both stay at three.
            EXPECT_EQ(opdet_asset_template_line(pass.context, pass.work, 'N', 4, nullptr), 0);
            EXPECT_EQ(opdet_template_count(pass.work.line_x), 3);
        },
        "F1\n");
    EXPECT_EQ(left.status, 0) << left.transcript;
    EXPECT_EQ(links_of(key).size(), 3u);
}

// OPFATMPENT G: the clerk enters the first template and copies it for
// the rest of the quantity (a copy count above it is cut to it); each
// copy has a code and an asset number of its own.
TEST_F(LineTemplates, AnAdditionIsCopiedForTheRestOfTheQuantity) {
    set_key("OPFATMPENT", "G");
    set_key("NL_INSTAL", "NO");
    put_default("NEW", 'N');
    const std::string key = key_of("LT1", 1);
    const child_result r = in_process(
        [&] {
            line_pass pass(3, true);
            fadeftp_row d{};
            ASSERT_EQ(fa_default_template_find("NEW", "", "MODEL9", &d), -1);
            // The script types an asset number for the first template and saves it, then answers
            // the copy question with 5. One of three is already made, so the answer is cut to 2
            // and accepted.
            EXPECT_EQ(opdet_asset_template_line(pass.context, pass.work, 'N', 3, &d), 1);
            EXPECT_EQ(opdet_template_count(pass.work.line_x), 3);
        },
        "=0000000077\nF9\nF9\n=5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("at most 2"), std::string::npos) << r.transcript;
    EXPECT_EQ(links_of(key), (std::vector<std::string>{"T00042", "T00043", "T00044"}));
    // The typed number stays with the first template and takes nothing from the counter, so the
    // copies start at 0000000042.
    const char* const numbers[] = {"0000000077", "0000000042", "0000000043"};
    int i = 0;
    for (const std::string& code : links_of(key)) {
        fatemp_row t{};
        fatemp_x x{};
        ASSERT_TRUE(template_on_file(code, &t, &x)) << code;
        EXPECT_EQ(rtrim(field_text(t.asset_no)), numbers[i++]) << code;
        EXPECT_EQ(field_text(t.description), "Lathe from the defau") << code;
        EXPECT_EQ(field_text(x.fat_orderkey), key) << code;
    }
    // F1 on the question makes no copy: the entry asks for the next one.
    clear_table("op/opdettp.m");
    const child_result none = in_process(
        [&] {
            line_pass pass(2, true);
            // The code buffer is also an output, so it must be writable and hold at least 9 bytes.
            // The temporary array lives until the call has returned.
            EXPECT_EQ(opdet_templates_copy(std::array<char, 16>{"T00042"}.data(), key.c_str(), 1), 0);
        },
        "F1\n");
    EXPECT_EQ(none.status, 0) << none.transcript;
    EXPECT_TRUE(links_of(key).empty());
}

TEST_F(LineTemplates, TheTemplatesOfAnErasedOrChangedLineFollowIt) {
    const std::string key = key_of("LT1", 1);
    // The same order with another line number: the two keys differ only in their last four
    // characters, so an erase matching on the order alone would take T00003 as well.
    const std::string other = key_of("LT1", 2);
    put_template(key, "T00001");
    put_template(key, "T00002");
    put_template(other, "T00003");
    // A changed line: the model code of its product into each template.
    line_pass pass(2, false);
    // Without contract billing the model comes from the product's stock extension, found through
    // the line's warehouse and product.
    ASSERT_EQ(opdet_templates_update(pass.work), 0);
    fatemp_x x{};
    ASSERT_TRUE(template_on_file("T00002", nullptr, &x));
    EXPECT_EQ(field_text(x.fat_model_no), "MODEL9");
    // An abandoned new line or an erased one leaves no link and no
    // template; the other line keeps its own.
    opdet_template_count_set(pass.work.line_x, 2);
    ASSERT_EQ(opdet_templates_delete_line(key.c_str(), pass.work.line_x), 0);
    EXPECT_TRUE(links_of(key).empty());
    EXPECT_FALSE(template_on_file("T00001"));
    EXPECT_EQ(pass.work.line_x.templates_attached[0], 'N');
    EXPECT_EQ(opdet_template_count(pass.work.line_x), 0);
    EXPECT_EQ(links_of(other), (std::vector<std::string>{"T00003"}));
    // This erase takes the key alone; the caller keeps any flag and count in step itself.
    ASSERT_EQ(opdet_templates_erase(other.c_str()), 0);
    EXPECT_TRUE(links_of(other).empty());
    EXPECT_FALSE(template_on_file("T00003"));
}

// ---------------------------------------------------------------- despatch

void put_issue(const std::string& line_key, int n, const char* serial) {
    // One issued unit is two rows sharing a 28-byte key of warehouse 2, product 20 and sequence 6.
    // The memo names the order line and the queue layer holds the serial number, so serials are
    // reached from the line through the memo to the layer.
    stque_row layer{};
    char queue_key[32];
    std::snprintf(queue_key, sizeof queue_key, "W1%-20.20s%06d", "LATHE", n);
    std::memcpy(layer.stock_key, queue_key, 28);
    field_set(layer.serial_number, serial);
    put_row("st/stque.m", layer);
    opmem_row memo{};
    std::memcpy(memo.layer_key, queue_key, 28);
    char number[16];
    std::snprintf(number, sizeof number, "%06d", n);
    field_set(memo.memo_number, number);
    // The memo's document is the whole 14-byte line key, not just the order number.
    char document[16];
    std::snprintf(document, sizeof document, "%-14.14s", line_key.c_str());
    field_set(memo.document_number, document);
    memo.quantity = 1;
    put_row("op/opmem.m", memo);
}

// Writes the line with a template count equal to its quantity, but no templates or links. A test
// has to add matching ones with put_template.
void put_line(const char* order, int number, double qty) {
    opdet_row l{};
    opdet_x x{};
    opdet_new_line(l, x, order, number, "EA");
    l.line_type[0] = 'P';
    field_set(l.warehouse, "W1");
    field_set(l.product, "LATHE");
    l.ordered_qty = l.allocated_qty = qty;
    opdet_template_count_set(x, static_cast<int>(qty));
    ASSERT_TRUE(opdet_write(-1, l, x));
}

TEST_F(LineTemplates, SerialTrackedUnitsGiveTheirSerialsToTheTemplatesInIssueOrder) {
    put_product('S', 'Y');
    const std::string key = key_of("LT1", 1);
    put_line("LT1", 1, 3);
    for (const char* code : {"T00001", "T00002", "T00003"}) put_template(key, code);
    put_issue(key, 1, "SN-A");
    put_issue(key, 2, "SN-B");
    put_issue(key, 3, "SN-C");
    ophead_row header{};
    // Templates in key order are paired with issues in sequence order: T00001 takes SN-A, T00002
    // SN-B and T00003 SN-C.
    ASSERT_EQ(opdent_asset_template_serials(header, key.c_str(), product('S')), 0);
    const char* const serials[] = {"SN-A", "SN-B", "SN-C"};
    int i = 0;
    for (const char* code : {"T00001", "T00002", "T00003"}) {
        fatemp_x x{};
        ASSERT_TRUE(template_on_file(code, nullptr, &x));
        EXPECT_EQ(field_text(x.fat_serial_no), serials[i++]) << code;
        EXPECT_EQ(field_text(x.fat_model_no), "MODEL9") << code;
    }
    // A product without serials gives the model only.
    put_product('N', 'Y');
    // The second run works on templates that already carry serials and must blank them; leaving
    // SN-A in T00001 would fail the check below.
    ASSERT_EQ(opdent_asset_template_serials(header, key.c_str(), product('N')), 0);
    fatemp_x x{};
    ASSERT_TRUE(template_on_file("T00001", nullptr, &x));
    EXPECT_EQ(field_text(x.fat_serial_no), "");
    // This list keeps the codes padded to eight characters, unlike links_of.
    EXPECT_EQ(opdent_line_asset_templates(key.c_str()), (std::vector<std::string>{"T00001  ", "T00002  ", "T00003  "}));
}

TEST_F(LineTemplates, KeepingOneErasesTheOtherLinksWithTheirTemplates) {
    const std::string key = key_of("LT1", 1);
    for (const char* code : {"T00001", "T00002", "T00003"}) put_template(key, code);
    int erased = 0;
    // The 1 is how many to keep, counted from the first in key order. The answer is a status, so
    // the number erased comes back through the pointer.
    ASSERT_EQ(opdent_delete_asset_templates(key.c_str(), 1, &erased), 0);
    EXPECT_EQ(erased, 2);
    EXPECT_EQ(links_of(key), (std::vector<std::string>{"T00001"}));
    EXPECT_TRUE(template_on_file("T00001"));
    EXPECT_FALSE(template_on_file("T00002"));
    EXPECT_FALSE(template_on_file("T00003"));
}

TEST_F(LineTemplates, DespatchValuesTheTemplatesByTheirKind) {
    const std::string key = key_of("LT1", 1);
    put_template(key, "T00001", 'N');
    put_template(key, "T00002", 'D');
    opdet_row line{};
    // Copies the 14 key characters without a terminator; the row was zeroed above, so any byte
    // after them stays zero.
    std::memcpy(line.line_key, key.data(), 14);
    line.unit_cost = 100;
    line.net_price = 150;
    ophead_row header{};
    field_set(header.date_despatched, "03/12/05");
    struct value_case {
        const char* update_disposals;
        const char* dates;
        const char* currency;
        double addition, disposal;
        const char* despatch_date;
    };
    // The cases share the same two templates, so their order matters: the disposal still holds 50
    // only because the NO case runs first. With USD and '/' the rate of 1.5 divides: 100 / 1.5 is
    // rounded to 66.67 and 150 / 1.5 gives 100. With a blank currency the rate is passed but not
    // applied.
    const value_case cases[] = {
        {"NO", "NO", "", 100, 50, ""},
        {"YES", "NO", "", 100, 150, ""},
        {"YES", "YES", "USD", 66.67, 100, "03/12/05"},
    };
    for (const auto& c : cases) {
        set_key("OPDSPLUPD", c.update_disposals);
        set_key("OPFATAUTOD", c.dates);
        ASSERT_EQ(opdent_update_asset_templates(line, c.currency, '/', 1.5, header), 0);
        fatemp_row t{};
        fatemp_x x{};
        ASSERT_TRUE(template_on_file("T00001", &t, &x));
        EXPECT_DOUBLE_EQ(t.capital_cost, c.addition) << c.update_disposals << c.currency;
        // The date depends on OPFATAUTOD and not on the kind: this template is an addition, yet it
        // gets the despatch date in the last case.
        EXPECT_EQ(field_text(x.fat_disp_date), c.despatch_date);
        ASSERT_TRUE(template_on_file("T00002", &t, &x));
        // Kind "D" is left as it was while OPDSPLUPD is not YES.
        EXPECT_DOUBLE_EQ(t.capital_cost, c.disposal) << c.update_disposals << c.currency;
    }
}

// An adjustment of an asset installed in a system: its component at
// status 'T' is dated installed today; another status is left alone, and
// without contract billing nothing is read.
TEST_F(LineTemplates, AnAdjustedAssetsComponentOnTrialIsDatedInstalled) {
    clear_table("rb/rbincom.m");
    clear_table("fa/famastc.m");
    famast_row a{};
    // The search goes from the template's asset number to this asset, from its extension to system
    // and component, and from those to the component row. All three must agree for a date to be
    // set.
    field_set(a.asset_no, "0000000050");
    famast_x ax{};
    field_set(ax.system_number, "SYS1");
    field_set(ax.component_number, "C1");
    FXMarkColumns(FA_MASTER_FILE, FA_CONTRACT_FILE);
    ASSERT_TRUE(FileWritex(FA_MASTER_FILE, 1, -1, &a, &ax, 0, sizeof a, sizeof ax));
    const std::string key = key_of("LT1", 1);
    put_template(key, "T00001", 'A');
    {
        fatemp_row t{};
        fatemp_x x{};
        // put_template leaves the asset number blank, so it is filled in here. The read holds a
        // lock that the rewrite below releases, so the two belong together.
        ASSERT_GE(opdet_template_read_locked("T00001", t, x, "order_temp_locked"), 0);
        field_set(t.asset_no, "0000000050");
        ASSERT_EQ(opdet_template_rewrite(t, x), 0);
    }
    struct date_case {
        const char* contracts;
        const char* status;
        bool dated;
    };
    const date_case cases[] = {{"YES", "T", true}, {"YES", "A", false}, {"NO", "T", false}};
    for (const auto& c : cases) {
        set_key("RB_INSTAL", c.contracts);
        // Each case starts from a fresh component without a date, so a date set by the case before
        // cannot pass for this one's.
        clear_table("rb/rbincom.m");
        rbincom_row component{};
        field_set(component.system, "SYS1");
        field_set(component.component, "C1");
        field_set(component.component_status, c.status);
        put_row("rb/rbincom.m", component);
        // The answer is 0 whether or not a component was dated, so only the row read back tells
        // the cases apart.
        EXPECT_EQ(opdet_asset_component_date("T00001"), 0) << c.contracts << c.status;
        const dbi_handle h(dbi_open("rb/rbincom.m", 0, 0, 0));
        // System and component, each padded to 10, make the 20-character key.
        char k[32] = "SYS1      C1        ";
        rbincom_row read{};
        ASSERT_GE(dbi_read(h.get(), DBI_EQUAL, k, 1, 0, &read, sizeof read), 0);
        EXPECT_EQ(read.date_installed, c.dated ? static_cast<int32_t>(today()) : 0) << c.contracts << c.status;
    }
    // SetUp does not set this key, and opdet_templates_update chooses its source of model codes by
    // contract billing, so it is put back for the tests that follow.
    set_key("RB_INSTAL", "NO");
}

// A changed order type: every link of the order goes with its template,
// and the lines that had templates start with none.
TEST_F(LineTemplates, ResettingAnOrderClearsTheTemplatesOfEachLine) {
    put_line("LT1", 1, 2);
    put_line("LT1", 2, 1);
    // A second order with a template of its own shows that the reset stops at the order number
    // given.
    put_line("LT9", 1, 1);
    for (const char* code : {"T00001", "T00002"}) put_template(key_of("LT1", 1), code);
    put_template(key_of("LT1", 2), "T00003");
    put_template(key_of("LT9", 1), "T00009");
    ASSERT_EQ(opdet_templates_reset_order("LT1"), 0);
    for (int n : {1, 2}) {
        EXPECT_TRUE(links_of(key_of("LT1", n)).empty()) << n;
        opdet_row l{};
        opdet_x x{};
        // Read back from file, because the reset rewrites the line rows themselves and has no work
        // area to update.
        ASSERT_TRUE(opdet_read(-1, "LT1", n, 0, l, x)) << n;
        EXPECT_EQ(x.templates_attached[0], 'N') << n;
        EXPECT_EQ(opdet_template_count(x), 0) << n;
    }
    for (const char* code : {"T00001", "T00002", "T00003"}) EXPECT_FALSE(template_on_file(code)) << code;
    EXPECT_EQ(links_of(key_of("LT9", 1)), (std::vector<std::string>{"T00009"}));
    EXPECT_TRUE(template_on_file("T00009"));
}

// ---------------------------------------------------------------- back orders

TEST_F(LineTemplates, ABackOrderSplitMovesTheTemplatesAboveTheKeptQuantity) {
    const std::string old_key = key_of("LT1", 1);
    const std::string new_key = key_of("LT2", 1);
    for (const char* code : {"T00001", "T00002", "T00003"}) put_template(old_key, code);
    // Keeping 3 of 3 moves nothing and answers 0. It has to come before the next call, which
    // changes the links; keeping 1 of 3 then moves the two last in key order and answers 2.
    EXPECT_EQ(opback_move_templates(old_key.c_str(), 3, 3, new_key.c_str()), 0);
    EXPECT_EQ(opback_move_templates(old_key.c_str(), 1, 3, new_key.c_str()), 2);
    EXPECT_EQ(links_of(old_key), (std::vector<std::string>{"T00001"}));
    EXPECT_EQ(links_of(new_key), (std::vector<std::string>{"T00002", "T00003"}));
    fatemp_row t{};
    fatemp_x x{};
    ASSERT_TRUE(template_on_file("T00003", &t, &x));
    // A moved template carries its new line in three places, invoice number, batch reference and
    // order key, besides the link itself.
    EXPECT_EQ(field_text(t.invoice_no), "LT2");
    EXPECT_EQ(field_text(t.batch_ref), "   1");
    EXPECT_EQ(field_text(x.fat_orderkey), new_key);
    ASSERT_TRUE(template_on_file("T00001", &t, &x));
    // The template that stays is not rewritten with a line reference: its invoice number is still
    // blank, as put_template left it.
    EXPECT_EQ(field_text(t.invoice_no), "");
}

}  // namespace
