/*
 * Checks the shipping totals, the invoicing rule, the "ds" warehouse and the print-run prompt
 * against a temporary company. Tests set system keys and put rows into its tables, then mostly
 * call the code inside in_process and expect status 0 from the run. The keys, tables and hooks are
 * shared between tests, so each test clears the tables it fills and takes back the keys it sets.
 * The prompt tests feed a script of keystrokes and look at both the answers returned and the
 * transcript of the screen.
 */
#include "common/orders/shipping/ship_totals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "tables/common_browses.h"
#include "tables/sales_orders.h"
#include "tables/stock_history.h"

namespace {

using namespace common_test;

// Initialised before main, so the company is requested before the first test runs. The prompt
// helper gets at it again through temp_company().
TempCompanyEnvironment* const company = temp_company();

std::string op_path(const char* file) { return key_value("OPFILESDD") + "/" + file; }

TEST(ShipTotals, ShipNoteIndicatorGatesInvoicingOnlyWhenAsked) {
    // With the key on, only 'P' and 'N' pass; with it "NO" or missing (a null key), even an empty
    // indicator or "Y" passes.
    struct row {
        const char* key;
        const char* indicator;
        bool allowed;
    } cases[] = {
        {"YES", "", false}, {"YES", " ", false}, {"YES", "Y", false}, {"YES", "H", false},
        {"YES", "P", true}, {"YES", "N", true},  {"NO", "", true},    {nullptr, "Y", true},
    };
    for (const auto& c : cases) {
        set_key("OPSHIPINV", c.key);
        const child_result r = in_process([&] { EXPECT_EQ(ship_note_allows_invoice(c.indicator), c.allowed); });
        EXPECT_EQ(r.status, 0) << (c.key ? c.key : "missing") << " '" << c.indicator << "'";
    }
    set_key("OPSHIPINV", nullptr);
}

TEST(ShipTotals, PseudoWarehouseDsIsDecidedOncePerRun) {
    const std::string warehouses = key_value("STFILESDD") + "/stkwh.m";
    clear_table(warehouses.c_str());
    stkwh_row ds{};
    field_set(ds.warehouse, "ds");
    // Stock control off: pseudo, even when "ds" is made during the run.
    set_key("ST_INSTAL", "NO");
    child_result r = in_process([&] {
        EXPECT_TRUE(ship_ds_pseudo_wh("ds"));
        EXPECT_FALSE(ship_ds_pseudo_wh("W1"));
        EXPECT_FALSE(ship_ds_pseudo_wh(""));
        // The row is added in the middle of the run, yet the next call must still say pseudo,
        // because the answer was fixed by the first call. The -77 is a marker that the call has to
        // leave in errcode.
        put_row(warehouses.c_str(), ds);
        errcode = -77;
        EXPECT_TRUE(ship_ds_pseudo_wh("ds"));
        EXPECT_EQ(errcode, -77);
    });
    EXPECT_EQ(r.status, 0);
    set_key("ST_INSTAL", "YES");
    // Relies on the "ds" row put by the run before, and on each in_process run starting with the
    // question undecided.
    r = in_process([&] { EXPECT_FALSE(ship_ds_pseudo_wh("ds")); });  // a real "ds" exists now
    EXPECT_EQ(r.status, 0);
    clear_table(warehouses.c_str());
    r = in_process([&] {
        EXPECT_TRUE(ship_ds_pseudo_wh("ds"));
        // With stock control on this row would make "ds" real if the table were read again, so the
        // second true shows that the first answer is kept.
        put_row(warehouses.c_str(), ds);
        EXPECT_TRUE(ship_ds_pseudo_wh("ds"));
    });
    EXPECT_EQ(r.status, 0);
    set_key("ST_INSTAL", nullptr);
}

// The key is typed out in full: ten characters of order number and four of right-aligned line
// number. The despatched and allocated quantities each come in two forms, since packages use the
// sell_ one and weight the other.
opdet_row line(const char* key, const char* type, double despatched, double sell_despatched, double allocated,
               double sell_allocated, double weight, const char* link = "") {
    opdet_row r{};
    field_set(r.line_key, key);
    field_set(r.line_type, type);
    r.despatched_qty = despatched;
    r.sell_despatched_qty = sell_despatched;
    r.allocated_qty = allocated;
    r.sell_allocated_qty = sell_allocated;
    r.unit_weight = weight;
    field_set(r.bundle_link, link);
    return r;
}

bool line_two_selected(const opdet_row* l, long selection) {
    return selection == 7 && std::string(field_text(l->line_key)).ends_with("   2");
}

TEST(ShipTotals, PackagesAndWeightOfWhatIsDespatchedOrAllocated) {
    const std::string lines = op_path("opdet.m");
    clear_table(lines.c_str());
    put_row(lines.c_str(), line("300          1", "P", 3, 1.6, 4, 2.2, 2.0));
    put_row(lines.c_str(), line("300          2", "P", 5, 5, 6, 6, 1.0));
    put_row(lines.c_str(), line("300          3", "B", 9, 9, 9, 9, 50));        // bundle header
    put_row(lines.c_str(), line("300          4", "P", 2, 2, 2, 2, 3, "B   3"));  // its component
    put_row(lines.c_str(), line("300          5", "b", 9, 9, 9, 9, 50));
    put_row(lines.c_str(), line("300          6", "C", 9, 9, 9, 9, 50));
    put_row(lines.c_str(), line("300          7", "S", 9, 9, 9, 9, 50));
    // Order "3000" begins with the same characters as "300"; its quantities of 100 would give it
    // away if the walk ran on into the next order.
    put_row(lines.c_str(), line("3000         1", "P", 100, 100, 100, 100, 100));
    // A memo of the order for line 1; one of another order for line 2.
    const std::string memos = op_path("opmem.m");
    clear_table(memos.c_str());
    opmem_row memo{};
    field_pad(memo.layer_key, sizeof memo.layer_key, "L1");
    std::snprintf(memo.document_number, sizeof memo.document_number, "%-10.10s%4s", "300", "1");
    field_set(memo.second_reference, "1");
    put_row(memos.c_str(), memo);
    field_pad(memo.layer_key, sizeof memo.layer_key, "L2");
    std::snprintf(memo.document_number, sizeof memo.document_number, "%-10.10s%4s", "3000", "2");
    field_set(memo.second_reference, "2");
    put_row(memos.c_str(), memo);
    struct row {
        const char* what;
        const char* queues;
        long selection;
        bool hook;
        long packages;
        double weight;
    } cases[] = {
        // 1.6 + 5 = 6.6 packages, 3 x 2 + 5 x 1 kg
        {"all lines", "FIFO", -1, true, 7, 11},
        {"selected line only", "FIFO", 7, true, 5, 5},
        {"selected by an order memo", "FIFO", 7, false, 2, 6},
        {"stock not in queues", "NO", 7, false, 7, 11},
    };
    for (const auto& c : cases) {
        set_key("STLIFOFIFO", c.queues);
        const child_result r = in_process([&] {
            if (c.hook) ship_set_line_selected(line_two_selected);
            // Starting at -9, a value no case expects, shows up an output that was not set.
            long packages = -9;
            double weight = -9;
            EXPECT_EQ(ship_totals_calc("300", c.selection, &packages, &weight), c.packages) << c.what;
            EXPECT_EQ(packages, c.packages) << c.what;
            EXPECT_DOUBLE_EQ(weight, c.weight) << c.what;
            // The hook outlives the call, and the memo case needs it to be null, so it is taken
            // back after each case.
            ship_set_line_selected(nullptr);
        });
        EXPECT_EQ(r.status, 0) << c.what;
    }
    set_key("STLIFOFIFO", nullptr);
    long packages = 0;
    double weight = 0;
    // Allocated: 2.2 + 6 packages, 4 x 2 + 6 x 1 kg.
    EXPECT_EQ(ship_totals_order("300", &packages, &weight), 8);
    EXPECT_EQ(packages, 8);
    EXPECT_DOUBLE_EQ(weight, 14);
    // An order without lines must overwrite the 8 and 14 left by the call before with zeros.
    EXPECT_EQ(ship_totals_order("301", &packages, &weight), 0);
    EXPECT_DOUBLE_EQ(weight, 0);
}

// Stands in for the page check and accepts a single text, so the incomplete "1,3-" is refused.
bool pages_ok(const char* text) { return std::string(rtrim(text)) == "1,3-5"; }

struct prompt_answer {
    int key = 0;
    double shipform = 0;
    std::string page, product, consignment, company;
    bool address = false;
};

// Runs the prompt on a script of keys and carries its answers out of the run through a file, one
// line of values separated by bars. With pages_checker false no page check is registered.
prompt_answer prompt(const std::string& script, double shipform, bool address, const char* choice, int kind,
                     std::string* transcript, bool pages_checker = true) {
    prompt_answer a;
    const std::string out = (temp_company()->root() / "prompt_answer").string();
    const child_result r = in_process([&] {
        if (pages_checker) ship_set_pages_valid(pages_ok);
        char company_code[9] = "", page[31] = "", product[2] = "", consignment[2] = "";
        bool address_labels = address;
        double number = shipform;
        const int key = ship_pagedef_prompt(1, choice, company_code, page, product, consignment, &address_labels,
                                            &number, kind);
        FILE* f = std::fopen(out.c_str(), "w");
        // The closing bar matters: the split below stores a part only when it meets a bar, so
        // without it the address answer would be lost.
        std::fprintf(f, "%d|%.0f|%s|%s|%s|%s|%d|", key, number, page, product, consignment, company_code,
                     address_labels ? 1 : 0);
        std::fclose(f);
        ship_set_pages_valid(nullptr);
    }, script);
    EXPECT_EQ(r.status, 0) << r.transcript;
    *transcript = r.transcript;
    std::vector<std::string> parts;
    std::string text = slurp(out), part;
    for (char ch : text) {
        if (ch == '|') parts.push_back(part), part.clear();
        else part += ch;
    }
    // Pads the list to seven parts, so that a run that wrote too little gives empty answers and
    // not an index past the end.
    parts.resize(7);
    a.key = std::atoi(parts[0].c_str());
    a.shipform = std::atof(parts[1].c_str());
    a.page = parts[2], a.product = parts[3], a.consignment = parts[4], a.company = parts[5];
    const int addr = std::atoi(parts[6].c_str());
    a.address = addr != 0;
    return a;
}

TEST(ShipTotals, PrintPromptRefusesANegativeShipFormAndABadPageDefinition) {
    set_key("ST_INSTAL", "YES");
    std::string t;
    // Page definition refused, then accepted; ship form -5 refused, then
    // blank: stored as -1.
    prompt_answer a = prompt("=1,3-\nENTER\n=-5\nENTER\nENTER\nF9\n=1,3-5\nENTER\nENTER\nENTER\nENTER\n=\nF9\n",
                             1234, false, "NO", 3, &t);
    EXPECT_EQ(a.key, 9);
    EXPECT_NE(t.find("POPUP page_def_invalid"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP shipform_negative"), std::string::npos) << t;
    // The starting number 1234 must appear on the form padded to ten digits.
    EXPECT_NE(t.find("shipform = \"0000001234\""), std::string::npos) << t;
    EXPECT_DOUBLE_EQ(a.shipform, -1);
    EXPECT_EQ(a.page, "1,3-5");
    EXPECT_EQ(a.product, "n");  // the form's initial value
    // Next time a blank number is shown blank.
    a = prompt("F9\n", -1, false, "NO", 3, &t);
    EXPECT_NE(t.find("shipform = \"\""), std::string::npos) << t;
    EXPECT_DOUBLE_EQ(a.shipform, -1);
    // Without a page checker a page definition is not taken.
    a = prompt("=7\nF9\nENTER\nF1\n", -1, false, "NO", 3, &t, false);
    EXPECT_NE(t.find("POPUP page_def_invalid"), std::string::npos) << t;
    // F1 gets out of the prompt although the page definition "7" was refused, since that key skips
    // the checks.
    EXPECT_EQ(a.key, 1);
    set_key("ST_INSTAL", nullptr);
}

TEST(ShipTotals, PrintPromptAsksTheCompanyAndTheAddressLabelsWhenOffered) {
    set_key("ST_INSTAL", "NO");
    std::string t;
    // A blank company is refused with "no_company".
    prompt_answer a = prompt("=\nF9\nENTER\n=B\nENTER\n=y\nENTER\n=y\nENTER\n=Y\nF9\n", 0, true, "YES", 4, &t);
    EXPECT_NE(t.find("POPUP no_company"), std::string::npos) << t;
    // With stock control off the ship form is not among the fields, so the transcript must hold no
    // read of it.
    EXPECT_EQ(t.find("READ pagedef.shipform"), std::string::npos);
    EXPECT_EQ(a.key, 9) << t;
    EXPECT_EQ(a.company, "B");
    EXPECT_EQ(a.product, "y");
    EXPECT_EQ(a.consignment, "y");
    // The script answers with a capital "Y", which has to count the same as 'y'.
    EXPECT_TRUE(a.address);
    // Switched off: the two label answers are "N" and only shown.
    a = prompt("=n\nF9\n", 0, false, "NO", 4, &t);
    // The "N" is the prompt's own starting value, copied back although the field was not asked.
    EXPECT_EQ(a.consignment, "N");
    EXPECT_FALSE(a.address);
    EXPECT_EQ(t.find("READ pagedef.address_labels"), std::string::npos) << t;
    set_key("ST_INSTAL", nullptr);
}

}  // namespace
