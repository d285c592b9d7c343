// Line details of purchase order entry on the temporary company: the checks
// of the line fields, the details form under the script driver,
// supersession and alternatives of a row's product, the line status screen.
#include "purchasing/line_details/line_details.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/strings.h"
#include "platform/print/runlog.h"
#include "platform/screen/appctx.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/access/record_access.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/nominal.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"
#include "tables/units.h"

namespace {

using namespace common_test;

// Drives purchase order line handling against a temporary company's tables and compares the
// returned values, the rows on file and the recorded screen transcript. The two check tests call
// their functions directly on rows built in memory. The others put rows on file, build a run with
// run_for where one is needed, and hand in_process a body plus a script of keys, where "=" types a
// value and the remaining entries press keys. All tests share the company's tables and settings,
// so each fixture's SetUp puts back the rows and keys its tests rely on. Two helpers bring results
// back from a run through a file under the company's root.
TempCompanyEnvironment* const company = temp_company();

// Builds a line that passes the checks as it stands, so a test changes just the field it is about.
// The unit factor of 1 makes transaction and stock quantities equal until a test sets another
// factor.
podet_row order_line(const char* order, int n, char type = 'P', const char* product = "WIDGET") {
    podet_row l{};
    char key[16];
    std::snprintf(key, sizeof key, "%-10.10s%4d", order, n);
    std::memcpy(l.order_no, key, 14);
    field_set(l.line_type, std::string(1, type));
    field_set(l.warehouse, "01");
    field_set(l.product, product);
    field_set(l.unit_code, "EACH");
    field_set(l.unit_operand, "*");
    l.unit_factor = 1;
    field_set(l.stock_unit_dp, "2");
    field_set(l.trans_unit_dp, "2");
    field_set(l.grn_required, "Y");
    field_set(l.log_inv_by_qty, "Y");
    return l;
}

// Builds a stock row keyed by warehouse 01 and the product. An empty super means no successor is
// set; otherwise the successor is stored as a full key with its warehouse, so "B" becomes "01B".
stock_row stock(const char* product, const char* super = "", const char* super_date = "") {
    stock_row s{};
    stock_record_clear(s);
    stock_row_key_set(s, "01", product);
    field_set(s.description, std::string("Item ") + product);
    field_set(s.unit_code, "EACH");
    if (*super) stock_super_set(s, std::string("01") + super);
    field_set(s.super_date, super_date);
    return s;
}

// ---------------------------------------------------------------- checks

TEST(PoLineChecks, QuantityCheckCases) {
    // One row per rule. Quantity times pack gives stock units: 2.5 by 6 is 15 and passes for a
    // serial product, while 2.25 by 6 is 13.5 and is refused there but accepted without serials. A
    // quantity may equal what was received (5 of 5) but not fall below it (4 of 5).
    struct quantity_case {
        const char* text;
        double pack;            // unit factor into stock units
        bool serial;
        bool new_line;
        bool keep;
        double received;        // transaction quantity received
        const char* message;    // nullptr: accepted
        double stock_qty;       // qty_ordered after an accepted check
        double first_ordered;   // tran_orig_orderq after the check
    };
    const quantity_case cases[] = {
        {"2.5", 6, true, true, false, 0, nullptr, 15, 2.5},
        {"2.25", 6, true, true, false, 0, "invalid_sn_quantity", 0, 3},
        {"2.25", 6, false, true, false, 0, nullptr, 13.5, 2.25},
        {"4", 1, false, false, false, 5, "qty_less_than_recd", 0, 3},
        {"5", 1, false, false, false, 5, nullptr, 5, 5},
        {"0", 1, false, true, false, 0, "qty_inval", 0, 3},
        {"abc", 1, false, true, false, 0, "qty_inval", 0, 3},
        {"1.234", 1, false, true, false, 0, "qty_inval", 0, 3},
        {"", 1, false, true, false, 0, "qty_inval", 0, 3},
        {"7", 1, false, false, true, 0, nullptr, 7, 3},   // POOQTYKEEP YES: the first quantity stays
        {"7", 1, false, false, false, 0, nullptr, 7, 7},  // without it the first follows
        {"7", 1, false, true, true, 0, nullptr, 7, 7},    // a new line always follows
        {"1", 0.333, false, true, false, 0, "invalid_qty_conv", 0, 3},  // 0.333 stock units in two decimals
        {"3", 0.25, false, true, false, 0, nullptr, 0.75, 3},
    };
    for (const quantity_case& c : cases) {
        podet_row line = order_line("Q1", 1);
        line.unit_factor = c.pack;
        line.tran_recd_qty = c.received;
        // The current and the first quantity both start at 3, a value no accepted row expects to
        // be typed and changed except the last one, so a 3 left after a check shows the field was
        // not touched.
        line.tran_order_qty = 3;
        line.tran_orig_orderq = 3;
        po_qty_check_in in;
        in.quantity_text = c.text;
        in.new_line = c.new_line;
        in.keep_first_qty = c.keep;
        in.serial = c.serial;
        in.tran_dp = 2;
        in.stock_dp = 2;
        // Set for the packs below 1, the last two rows. There 1 by 0.333 needs three decimals in
        // stock units and is refused, while 3 by 0.25 is 0.75 and fits the two allowed.
        in.multiple_form = c.pack < 1;
        const char* got = poord_quantity_check(line, in);
        // A null result means accepted. Both sides turn null into an empty string, so accepted and
        // refused rows go through the same comparison.
        EXPECT_STREQ(got ? got : "", c.message ? c.message : "") << c.text;
        if (!c.message) {
            EXPECT_DOUBLE_EQ(line.qty_ordered, c.stock_qty) << c.text;
            // std::stod is reached for accepted rows only. It would throw on the refused texts
            // "abc" and "".
            EXPECT_DOUBLE_EQ(line.tran_order_qty, std::stod(c.text)) << c.text;
        } else {
            EXPECT_DOUBLE_EQ(line.tran_order_qty, 3) << c.text;  // a refusal changes nothing
        }
        EXPECT_DOUBLE_EQ(line.tran_orig_orderq, c.first_ordered) << c.text;
    }
}

TEST(PoLineChecks, FlagCheckCases) {
    // The same by_qty value Q is refused on a line of type S and accepted on one of type P, so the
    // outcome of that check depends on the line type. A blank level of detail is accepted too.
    struct flag_case {
        char type, detail, grn, by_qty;
        const char* message;
    };
    const flag_case cases[] = {
        {'P', 'X', 'Y', 'Y', "bad_showdet"}, {'P', ' ', 'Y', 'Y', nullptr}, {'P', 't', 'N', 'Y', nullptr},
        {'P', 'V', 'X', 'Y', "bad_grreq"},   {'S', 'N', 'Y', 'Q', "bad_invqty"}, {'P', 'N', 'Y', 'Q', nullptr},
    };
    for (const flag_case& c : cases) {
        podet_row line = order_line("F1", 1, c.type);
        line.level_of_detail[0] = c.detail;
        line.grn_required[0] = c.grn;
        line.log_inv_by_qty[0] = c.by_qty;
        const char* got = poord_line_flags_check(line);
        EXPECT_STREQ(got ? got : "", c.message ? c.message : "") << c.type << c.detail << c.grn << c.by_qty;
    }
    // The check also writes to the line: a lower-case level of detail is accepted and stored in
    // upper case. The cases above look at the message alone, so this is tested separately.
    podet_row line = order_line("F1", 1);
    line.level_of_detail[0] = 't';
    ASSERT_EQ(poord_line_flags_check(line), nullptr);
    EXPECT_EQ(line.level_of_detail[0], 'T');
}

// ---------------------------------------------------------------- the details form

class PoLineDetails : public ::testing::Test {
protected:
    // Clears the order lines and the coding, because the tests read the first coding row or the
    // complete coding table and a row left by an earlier test would be taken for their own. The
    // stock table is not cleared, WIDGET is just put there.
    void SetUp() override {
        set_key("POOQTYKEEP", "NO");
        set_key("NLCODESTR", "4");
        clear_table("po/podet.m");
        clear_table("po/ponlcode.m");
        put_row("st/stock.m", stock("WIDGET"));
        // Account 4000, open to direct posting, is the account the scripts type in the account
        // phase.
        nlmast_row m{};
        field_set(m.nominal_code, "4000");
        m.direct_posting = 'Y';
        put_row("nl/nlmast.m", m);
    }
};

// A run of the entry program as line entry hands it to the details.
void run_for(poord_run& r) {
    // Sets the decimals, header and open stock file the details work with. The exchange rate of 1
    // makes foreign and local costs equal, which the price test relies on. The header says D1 in
    // every run, whatever order the line's own key names.
    r.s.qty_dp = 2;
    r.s.local_dp = 2;
    field_set(r.o.header.order_no, "D1");
    r.o.header.exchange_rate = 1;
    r.o.value_dp = 2;
    r.t.stock = dbi_open("st/stock.m", 1, 0, 1);
}

TEST_F(PoLineDetails, NewLineThroughThreePhasesAndRefusals) {
    const child_result res = in_process(
        [] {
            const app_context_scope app("po", "po_entry", 1);
            poord_run r;
            run_for(r);
            podet_row line = order_line("D1", 1);
            podet_x ext{};
            stock_row s = stock("WIDGET");
            // The last argument tells the details that the line is new. The result is 1 when the
            // line is accepted and 0 when the form is left with F1.
            ASSERT_EQ(poord_line_details(r, line, ext, &s, true), 1);
            EXPECT_DOUBLE_EQ(line.tran_order_qty, 4);
            // On a new line the first quantity follows the one entered. POOQTYKEEP is NO in this
            // fixture as well.
            EXPECT_DOUBLE_EQ(line.tran_orig_orderq, 4);
            EXPECT_EQ(line.level_of_detail[0], 'T');
            EXPECT_DOUBLE_EQ(line.list_cost_tran_u, 10);
            EXPECT_DOUBLE_EQ(line.discount, -10);  // a percentage off is kept negated
            // List price 10 less 10 percent is 9 per transaction unit.
            EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 9);
        },
        // quantity, then X in the level of detail: refused; then T.
        "=4\nENTER\nENTER\nENTER\nENTER\n=X\nF9\nENTER\n=t\nF9\n"
        // the price phase: list price 10, discount 10 %
        "=10\nENTER\n=10%\nF9\n"
        // the account phase: the price stays, no account refused, then 4000
        "F9\nENTER\nENTER\n=4000\nF9\n");
    EXPECT_EQ(res.status, 0) << res.transcript;
    EXPECT_NE(res.transcript.find("POPUP bad_showdet"), std::string::npos) << res.transcript;
    EXPECT_NE(res.transcript.find("POPUP enter_code"), std::string::npos) << res.transcript;
    // The line's coding is its account at the line's value (4 at 9.00).
    const int h = dbi_open("po/ponlcode.m", 0, 0, 0);
    ponlcode_row row{};
    // SetUp emptied the table, so the first row can only be the coding written by this run.
    ASSERT_GE(dbi_read(h, DBI_FIRST, nullptr, 1, 0, &row, sizeof row), 0);
    dbi_close(h, 0);
    EXPECT_EQ(std::string(rtrim(field_text(row.account))), "4000");
    EXPECT_DOUBLE_EQ(row.value, 36);
}

TEST_F(PoLineDetails, PriceAndDiscountAreCheckedByThePriceModule) {
    // The discount text decides how it is applied. "10%" takes a tenth off 10 and leaves 9, while
    // a plain "2.5" is subtracted and leaves 7.5. Only the percentage stays in the line's discount
    // field, so a value off the price is stored as 0 and shows in the net cost alone.
    struct price_case {
        const char* list;
        const char* discount;
        const char* popup;   // "" accepted
        double net;          // tran_exp_fcost when accepted
        double stored;       // the line's discount when accepted
    };
    const price_case cases[] = {
        {"10", "10%", "", 9, -10},
        {"10", "", "", 10, 0},
        {"10", "2.5", "", 7.5, 0},                     // a value off the price
        {"10", "20", "disc_greater_price", 0, 0},     // more off than the price
        {"10", "abc", "disc_invalid_format", 0, 0},
        {"10", "120%", "discount_invalid", 0, 0},
        {"1.2345", "", "list_price_invalid", 0, 0},   // beyond the cost decimals
    };
    for (const price_case& c : cases) {
        // Every script passes the quantity phase first, then types price and discount. After a
        // refusal ENTER closes the pop-up and the two F1 go back from the price and then out of
        // the form. An accepted price goes on to the account phase, which has to end with an
        // account.
        const std::string script = std::string("=4\nF9\n=") + c.list + "\nENTER\n=" + c.discount + "\nF9\n" +
                                   (*c.popup ? "ENTER\nF1\nF1\n" : "F9\nENTER\nENTER\n=4000\nF9\n");
        const child_result res = in_process(
            [c] {
                const app_context_scope app("po", "po_entry", 1);
                poord_run r;
                run_for(r);
                podet_row line = order_line("D4", 1);
                podet_x ext{};
                stock_row s = stock("WIDGET");
                const int accepted = poord_line_details(r, line, ext, &s, true);
                EXPECT_EQ(accepted, *c.popup ? 0 : 1) << c.discount;
                if (accepted) {
                    // With a unit factor of 1 and an exchange rate of 1 the cost per transaction
                    // unit, the foreign cost per stock unit and the local cost are the same
                    // figure, so one expected value serves all three.
                    EXPECT_DOUBLE_EQ(line.tran_exp_fcost, c.net) << c.discount;
                    EXPECT_DOUBLE_EQ(line.foreign_exp_cost, c.net) << c.discount;
                    EXPECT_DOUBLE_EQ(line.local_expect_cost, c.net) << c.discount;
                    // The constant 10 is enough here because each accepted case has a list price
                    // of 10.
                    EXPECT_DOUBLE_EQ(line.list_cost_tran_u, 10) << c.discount;
                    EXPECT_DOUBLE_EQ(line.discount, c.stored) << c.discount;
                }
            },
            script);
        EXPECT_EQ(res.status, 0) << c.discount << res.transcript;
        if (*c.popup) {
            EXPECT_NE(res.transcript.find(std::string("POPUP ") + c.popup), std::string::npos)
                << c.discount << res.transcript;
        }
    }
}

TEST_F(PoLineDetails, UnderMultipleTheLineMayBeOrderedInAnotherUnitOfTheProduct) {
    set_key("POMULTUNIT", "MULTIPLE");
    // Both unit tables are emptied first, so EA and BOX are the only units on file and CRATE is
    // certain to be missing.
    clear_table("st/stunitd.m");
    clear_table("st/stunitc.m");
    for (const char* code : {"EA", "BOX"}) {
        stunitd_row u{};
        field_set(u.unit_code, code);
        field_set(u.description, code);
        field_set(u.no_of_decs, "0");
        put_row("st/stunitd.m", u);
    }
    // One BOX is 6 EA, by multiplication. The from and to units are padded with blanks to the full
    // width of their columns.
    stunitc_row conv{};
    field_pad(conv.from_unit, sizeof conv.from_unit, "BOX");
    field_pad(conv.to_unit, sizeof conv.to_unit, "EA");
    conv.method = ' ';
    conv.conv_factor = 6;
    conv.conv_method[0] = '*';
    put_row("st/stunitc.m", conv);
    struct unit_case {
        const char* unit;
        const char* script_end;
        bool accepted;
    };
    const unit_case cases[] = {
        // a box of six: the price phase takes the cost per box, the account
        {"BOX", "F9\nF9\nENTER\nENTER\n=4000\nF9\n", true},
        // a unit the unit tables do not hold: refused, then left
        {"CRATE", "ENTER\nF1\n", false},
    };
    for (const unit_case& c : cases) {
        const child_result res = in_process(
            [c] {
                const app_context_scope app("po", "po_entry", 1);
                poord_run r;
                run_for(r);
                r.s.multi_unit = 1;
                r.s.stock_installed = true;
                podet_row line = order_line("D5", 1);
                field_set(line.unit_code, "EA");
                field_set(line.stock_unit_dp, "0");
                field_set(line.trans_unit_dp, "0");
                // The costs are 2 per EA and the line still has a unit factor of 1 at this point.
                // The 12 per box checked below can therefore come only from the change of unit
                // made inside the form.
                line.foreign_exp_cost = line.local_expect_cost = 2;
                line.list_cost_stock_u = 2;
                poord_pricing_unit_costs(line);
                podet_x ext{};
                stock_row s = stock("WIDGET");
                field_set(s.unit_code, "EA");
                const int accepted = poord_line_details(r, line, ext, &s, true);
                EXPECT_EQ(accepted, c.accepted ? 1 : 0) << c.unit;
                if (c.accepted) {
                    EXPECT_EQ(std::string(rtrim(field_text(line.unit_code))), "BOX");
                    // The change of unit carries through the line: 2 boxes by 6 are 12 stock
                    // units, the cost per stock unit remains 2, and the cost per box becomes 2 by
                    // 6, which is 12.
                    EXPECT_DOUBLE_EQ(line.unit_factor, 6);
                    EXPECT_DOUBLE_EQ(line.tran_order_qty, 2);
                    EXPECT_DOUBLE_EQ(line.qty_ordered, 12);
                    EXPECT_DOUBLE_EQ(line.foreign_exp_cost, 2);
                    EXPECT_DOUBLE_EQ(line.tran_exp_fcost, 12);
                } else {
                    // A refused unit must not remain in the line once the form is left: it is EA
                    // again.
                    EXPECT_EQ(std::string(rtrim(field_text(line.unit_code))), "EA");
                }
            },
            std::string("=2\nENTER\n=") + c.unit + "\nF9\n" + c.script_end);
        EXPECT_EQ(res.status, 0) << c.unit << res.transcript;
        // Compares two truths in one check: the pop-up must appear when the unit is refused and
        // must be absent when it is accepted.
        EXPECT_EQ(res.transcript.find("POPUP missing_unit") != std::string::npos, !c.accepted) << res.transcript;
    }
}

TEST_F(PoLineDetails, LineOfAProjectBillOfMaterialsOrdersNoMoreThanItLeavesOpen) {
    install_projects({"DA0552"});
    clear_table("pb/pborder.m");
    clear_table("pb/pbldet.m");
    // Line D6/1 first ordered 4 of detail D1: planned 10, 4 linked, 6 open.
    std::string link(40, '\0');
    std::memcpy(link.data(), "D1          D6        P    1", 28);
    const int links = dbi_open("pb/pborder.m", 1, 0, 1);
    ASSERT_GE(links, 0);
    ASSERT_GE(dbi_write(links, link.data(), 40, 0), 0);
    dbi_close(links, 0);
    std::string detail(662, '\0');
    std::memcpy(detail.data(), "D1          ", 12);
    const double planned = 10, linked = 4;
    // The quantities are doubles in machine form at fixed offsets of the 662-byte record, planned
    // at 454 and linked at 614. They are copied as bytes because the record is held here as a
    // plain string.
    std::memcpy(detail.data() + 454, &planned, 8);
    std::memcpy(detail.data() + 614, &linked, 8);
    const int details = dbi_open("pb/pbldet.m", 1, 0, 1);
    ASSERT_GE(details, 0);
    ASSERT_GE(dbi_write(details, detail.data(), 662, 0), 0);
    dbi_close(details, 0);
    struct bom_case {
        const char* quantity;
        bool accepted;
    };
    // The 4 this line already holds are part of the 4 linked, so they do not count against it
    // twice. The limit is its own 4 plus the 6 open, which is 10: 11 is refused and exactly 10 is
    // accepted.
    for (const bom_case c : {bom_case{"11", false}, bom_case{"10", true}}) {
        const std::string script = std::string("=") + c.quantity + "\nF9\n" +
                                   (c.accepted ? "F9\nF9\nENTER\nENTER\n=4000\nF9\n" : "ENTER\nF1\n");
        const child_result res = in_process(
            [c] {
                const app_context_scope app("po", "po_entry", 1);
                poord_run r;
                run_for(r);
                podet_row line = order_line("D6", 1);
                // All four quantity fields start at 4, so the line enters the form as one already
                // ordered, and it is passed as not new.
                line.tran_order_qty = line.tran_orig_orderq = line.qty_ordered = line.orig_qty = 4;
                podet_x ext{};
                stock_row s = stock("WIDGET");
                EXPECT_EQ(poord_line_details(r, line, ext, &s, false), c.accepted ? 1 : 0) << c.quantity;
            },
            script);
        EXPECT_EQ(res.status, 0) << c.quantity << res.transcript;
        EXPECT_EQ(res.transcript.find("POPUP qty_greater_pbom") != std::string::npos, !c.accepted)
            << c.quantity << res.transcript;
    }
    // Takes the project off again, since this fixture's SetUp does not do it for the tests that
    // follow.
    install_projects({});
}

TEST_F(PoLineDetails, PlanningNotesGoToTheRegisteredEntryOrSayTheyAreMissing) {
    const std::string path = (company->root() / "mrp-notes").string();
    // A file left from before must not satisfy the final check, so the notes file can only come
    // from the pass with a registered entry.
    std::remove(path.c_str());
    for (const bool registered : {false, true}) {
        const child_result res = in_process(
            [registered, path] {
                // The registered function captures nothing, so it cannot carry the path itself and
                // reads it from this static, which is filled before the entry is registered.
                static std::string out;
                out = path;
                if (registered)
                    poord_set_mrp_text_entry([](const char* key) {
                        FILE* f = std::fopen(out.c_str(), "w");
                        std::fputs(key, f);
                        std::fclose(f);
                    });
                const app_context_scope app("po", "po_entry", 1);
                poord_run r;
                run_for(r);
                // With these two switches on, F3 Notes is offered in both passes. Whether an entry
                // is registered changes only what F3 does: it calls the entry, or it shows a
                // pop-up that the second script has to close with ENTER.
                r.s.mrp_notes = r.s.stock_installed = true;
                podet_row line = order_line("D3", 7);
                podet_x ext{};
                stock_row s = stock("WIDGET");
                EXPECT_EQ(poord_line_details(r, line, ext, &s, true), 0);
            },
            registered ? "F3\nF1\n" : "F3\nENTER\nF1\n");
        EXPECT_EQ(res.status, 0) << res.transcript;
        EXPECT_NE(res.transcript.find("F3 Notes"), std::string::npos) << res.transcript;
        EXPECT_EQ(res.transcript.find("POPUP mrp_notes_not_available") != std::string::npos, !registered)
            << res.transcript;
    }
    // Checked after the loop because only the second pass writes the file. The entry receives the
    // line's 14-character key with nothing added.
    EXPECT_EQ(slurp(path), "D3           7");
}

// The accounts of the coding rows on file.
std::vector<std::string> coding_accounts() {
    // Gives one text per coding row, such as "4000=6.00". Comparing the whole list also checks the
    // number of rows, so a coding that was duplicated or left behind fails as surely as a wrong
    // account or value.
    std::vector<std::string> out;
    const int h = dbi_open("po/ponlcode.m", 0, 0, 0);
    ponlcode_row row{};
    while (dbi_read(h, DBI_NEXT, nullptr, 1, 0, &row, sizeof row) >= 0)
        out.push_back(std::string(rtrim(field_text(row.account))) + "=" + real_format(row.value, 1, 2));
    dbi_close(h, 0);
    return out;
}

TEST_F(PoLineDetails, F1RestoresTheLineAndItsCoding) {
    podet_row stored = order_line("D2", 1);
    // The stored line is 3 at a cost of 2, which is why its coding row below carries 6.
    stored.tran_order_qty = stored.tran_orig_orderq = stored.qty_ordered = stored.orig_qty = 3;
    stored.tran_exp_fcost = stored.foreign_exp_cost = 2;
    stored.list_cost_tran_u = stored.list_cost_stock_u = 2;
    put_row("po/podet.m", stored);
    ponlcode_row code{};
    char key[40];
    // The coding key of an order line is the letter O, the order number in ten, the line number in
    // four, eight blanks and six zeros, 29 characters. The details find the line's coding by it,
    // so a key built differently would leave this row out of the test.
    std::snprintf(key, sizeof key, "O%-10.10s%4d%8s000000", "D2", 1, "");
    std::memcpy(code.coding_key, key, sizeof code.coding_key);
    field_set(code.account, "4000");
    code.value = 6;
    put_row("po/ponlcode.m", code);
    put_row("st/stock.m", stock("OTHER"));
    // The product changed to OTHER: OVERWRITE clears the coding, CONFIRM asks.
    struct f1_case {
        const char* mode;
        const char* script;
    };
    // With no mode set the line is edited before the cancel, to show that a typed quantity is
    // dropped as well. Under CONFIRM the F9 answers the question about clearing the coding, and
    // the F1 then cancels the form.
    const f1_case cases[] = {
        {"", "=8\nF9\nF1\nF1\n"},  // a new quantity, on to the price, back, cancelled
        {"OVERWRITE", "F1\n"},
        {"CONFIRM", "F9\nF1\n"},
    };
    for (const f1_case& c : cases) {
        set_key("PONLCHANGE", c.mode);
        const child_result res = in_process(
            [stored] {
                const app_context_scope app("po", "po_entry", 1);
                poord_run r;
                run_for(r);
                podet_row line = stored;
                field_set(line.product, "OTHER");
                // Taken after the product became OTHER. Cancelling must bring back the line as the
                // form received it, not the WIDGET line on file, and the comparison covers the
                // whole row.
                const podet_row given = line;
                podet_x ext{};
                stock_row s = stock("OTHER");
                EXPECT_EQ(poord_line_details(r, line, ext, &s, false), 0);
                EXPECT_EQ(std::memcmp(&line, &given, sizeof line), 0);
            },
            c.script);
        EXPECT_EQ(res.status, 0) << res.transcript;
        if (*c.mode) {
            // The coding was cleared when the details opened (no account shown).
            EXPECT_NE(res.transcript.find("ponlacc = \"\""), std::string::npos) << c.mode << res.transcript;
        }
        // Holds in every mode. Even where the coding was cleared when the form opened, F1 must put
        // the row back with its account and value, and only once.
        EXPECT_EQ(coding_accounts(), std::vector<std::string>{"4000=6.00"}) << c.mode;
    }
    // Accepted after OVERWRITE the line is coded afresh to its account.
    set_key("PONLCHANGE", "OVERWRITE");
    const child_result res = in_process(
        [stored] {
            const app_context_scope app("po", "po_entry", 1);
            poord_run r;
            run_for(r);
            podet_row line = stored;
            field_set(line.product, "OTHER");
            podet_x ext{};
            stock_row s = stock("OTHER");
            EXPECT_EQ(poord_line_details(r, line, ext, &s, false), 1);
        },
        "F9\nF9\nENTER\n=4000\nF9\n");
    EXPECT_EQ(res.status, 0) << res.transcript;
    // The new coding has the same figures, 3 at 2 on account 4000. A single row shows that the old
    // one was replaced and not joined by a second.
    EXPECT_EQ(coding_accounts(), std::vector<std::string>{"4000=6.00"}) << res.transcript;
    // SetUp does not touch this key, so the test resets it itself.
    set_key("PONLCHANGE", nullptr);
}

// ---------------------------------------------------------------- supersession and alternatives

class PoSupersession : public ::testing::Test {
protected:
    void SetUp() override {
        // The chains are made of stock rows, so the table starts empty and a product has only the
        // successors its test gives it. The two keys and the projects are reset because the
        // automatic chain test changes them.
        clear_table("st/stock.m");
        set_key("POSUPERMAN", "");
        set_key("POSUPERDAT", "");
        install_projects({});
    }
};


// Runs supersession of product in a child; the product the line ends with.
child_result supersede(const char* product, const std::string& script, std::string* ended, int* taken,
                       const char* required = "") {
    // The line's final product, the number of replacements and the key left in the stock buffer
    // travel through this file. If the body stops early, for instance because the product is not
    // on file, nothing is written and the caller gets an empty product and -1.
    const std::string path = (company->root() / "supersede-out").string();
    child_result r = in_process(
        [product, required, path] {
            const app_context_scope app("po", "po_entry", 1);
            poord_run run;
            run_for(run);
            field_set(run.o.header.required_date, required);
            podet_row line = order_line("S1", 1, 'P', product);
            stock_row s{};
            stock_x sx{};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "01%-20.20s", product);
            // Supersession starts from the product's row already read into the buffer, and it has
            // to keep that buffer in step with the line as it replaces the product.
            ASSERT_GE(dbi_read(run.t.stock, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
            const int n = poord_supersession(run, line, s, sx, 0);
            FILE* f = std::fopen(path.c_str(), "w");
            std::fprintf(f, "%s %d %s", std::string(rtrim(field_text(line.product))).c_str(), n,
                         std::string(rtrim(stock_row_key(s))).c_str());
            std::fclose(f);
        },
        script);
    char got[64] = {};
    int n = -1;
    char row_key[64] = {};
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        // Fewer than three values read counts as no result. The file is then removed so that a
        // later call cannot pick up this one's answer.
        if (std::fscanf(f, "%63s %d %63s", got, &n, row_key) != 3) got[0] = '\0';
        std::fclose(f);
        std::remove(path.c_str());
    }
    *ended = got;
    *taken = n;
    if (*got) {
        // After each replacement the buffer must hold the row of the new product. If the line ends
        // with B, the key has to be "01B".
        EXPECT_EQ(std::string(row_key), std::string("01") + got) << "the stock buffer holds the line's product";
    }
    return r;
}

TEST_F(PoSupersession, AskedReplacementTakenWithF9KeptWithF1) {
    put_row("st/stock.m", stock("A", "B", ""));  // blank date: replaced whatever the date
    put_row("st/stock.m", stock("B"));
    std::string ended;
    int taken = 0;
    child_result r = supersede("A", "F9\n", &ended, &taken);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(ended, "B");
    EXPECT_EQ(taken, 1);
    EXPECT_NE(r.transcript.find("Product 01A is superseded by 01B Item B"), std::string::npos) << r.transcript;
    r = supersede("A", "F1\n", &ended, &taken);
    EXPECT_EQ(ended, "A");
    EXPECT_EQ(taken, 0);
}

TEST_F(PoSupersession, DatesDecideWhetherTheSuccessorIsInForce) {
    // The successor takes effect in 30 days, so A stays on the line without a question and the
    // script for it is empty.
    put_row("st/stock.m", stock("A", "B", datconv(today() + 30).c_str()));  // not yet in force
    put_row("st/stock.m", stock("B"));
    put_row("st/stock.m", stock("M"));
    put_row("st/stock.m", stock("C", "Z", ""));  // successor not on file
    std::string ended;
    int taken = 0;
    child_result r = supersede("A", "", &ended, &taken);
    EXPECT_EQ(ended, "A");
    EXPECT_EQ(r.transcript.find("superceded"), std::string::npos) << r.transcript;
    // C names Z, which has no stock row. The pop-up reports the missing key, ENTER closes it, and
    // the line keeps C.
    r = supersede("C", "ENTER\n", &ended, &taken);
    EXPECT_EQ(ended, "C");
    EXPECT_NE(r.transcript.find("POPUP missing_super (\"01Z\")"), std::string::npos) << r.transcript;
}

TEST_F(PoSupersession, AutomaticChainWithTheProjectAndTheElevenPassBound) {
    install_projects({"DA0650"});
    set_key("POSUPERMAN", "AUTO");
    put_row("st/stock.m", stock("A", "B"));
    put_row("st/stock.m", stock("B", "C"));
    put_row("st/stock.m", stock("C"));
    std::string ended;
    int taken = 0;
    // Neither a key nor a pop-up is needed: A becomes B and B becomes C, two replacements, and the
    // chain ends because C has no successor.
    child_result r = supersede("A", "", &ended, &taken);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(ended, "C");
    EXPECT_EQ(taken, 2);
    EXPECT_EQ(r.transcript.find("POPUP"), std::string::npos) << r.transcript;

    // Fourteen products in a chain: eleven taken without asking, then asked.
    for (int i = 0; i < 14; ++i) {
        const std::string p = "L" + std::to_string(i);
        const std::string next = i < 13 ? "L" + std::to_string(i + 1) : "";
        put_row("st/stock.m", stock(p.c_str(), next.c_str()));
    }
    // Eleven automatic replacements lead from L0 to L11. ENTER closes the pop-up, F9 takes L12 as
    // the twelfth, and F1 declines L13, so the line ends with L12 and a count of 12.
    r = supersede("L0", "ENTER\nF9\nF1\n", &ended, &taken);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("over_10_supers"), std::string::npos) << r.transcript;
    EXPECT_EQ(ended, "L12");
    EXPECT_EQ(taken, 12);

    // A required date before the supersession date keeps the product entered.
    set_key("POSUPERDAT", "REQUIRED");
    // R is superseded from ten days ago. Wanted twenty days ago it stays R, and wanted today it
    // becomes C. AUTO is still set from above, so both runs need no keys.
    put_row("st/stock.m", stock("R", "C", datconv(today() - 10).c_str()));
    r = supersede("R", "", &ended, &taken, datconv(today() - 20).c_str());
    EXPECT_EQ(ended, "R");
    r = supersede("R", "", &ended, &taken, datconv(today()).c_str());
    EXPECT_EQ(ended, "C");
}

// Runs the alternatives of product in a child; the product the line ends with.
child_result alternatives(const char* product, const std::string& script, std::string* ended, int* taken) {
    // Works as supersede does, through a file that is removed after reading, but brings back only
    // the product and the count.
    const std::string path = (company->root() / "alt-out").string();
    child_result r = in_process(
        [product, path] {
            const app_context_scope app("po", "po_entry", 1);
            poord_run run;
            run_for(run);
            podet_row line = order_line("S1", 1, 'P', product);
            stock_row s{};
            stock_x sx{};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "01%-20.20s", product);
            ASSERT_GE(dbi_read(run.t.stock, DBI_EQUAL, key, 1, 1, &s, sizeof s), 0);
            const int n = poord_alternatives(run, line, s, sx, 0);
            FILE* f = std::fopen(path.c_str(), "w");
            std::fprintf(f, "%s %d", std::string(rtrim(field_text(line.product))).c_str(), n);
            std::fclose(f);
        },
        script);
    char got[64] = {};
    int n = -1;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        if (std::fscanf(f, "%63s %d", got, &n) != 2) got[0] = '\0';
        std::fclose(f);
        std::remove(path.c_str());
    }
    *ended = got;
    *taken = n;
    return r;
}

TEST_F(PoSupersession, AlternativesSlotBySlot) {
    // Slots 1 and 3 are filled and slot 2 is left empty, so the step from X to Y shows that an
    // empty slot is passed over.
    stock_row a = stock("A");
    stock_alt_set(a, 1, "01X");
    stock_alt_set(a, 3, "01Y");
    put_row("st/stock.m", a);
    put_row("st/stock.m", stock("X"));
    put_row("st/stock.m", stock("Y"));
    put_row("st/stock.m", stock("N"));
    std::string ended;
    int taken = 0;
    // X is offered first, the first F4 moves on to Y, and the second finds nothing further and
    // raises the pop-up. Having looked at the alternatives without taking one, the line keeps A
    // and the count is 0.
    child_result r = alternatives("A", "F4\nF4\nENTER\n", &ended, &taken);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(ended, "A");
    EXPECT_EQ(taken, 0);
    EXPECT_NE(r.transcript.find("01X"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("01Y"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("POPUP no_more_alter"), std::string::npos) << r.transcript;

    // One F4 steps past X, and F9 takes the alternative then shown, Y.
    r = alternatives("A", "F4\nF9\n", &ended, &taken);
    EXPECT_EQ(ended, "Y");
    EXPECT_EQ(taken, 1);
    r = alternatives("N", "ENTER\n", &ended, &taken);
    EXPECT_NE(r.transcript.find("POPUP no_alternatives"), std::string::npos) << r.transcript;
}

// ---------------------------------------------------------------- line status

class PoLineStatus : public ::testing::Test {
protected:
    void SetUp() override {
        clear_table("po/podet.m");
        clear_table("po/poinvd.m");
        clear_table("po/poinvh.m");
        podet_row l = order_line("T1", 1);
        field_set(l.status, "R");
        put_row("po/podet.m", l);
    }
    void invoice(const char* status) {
        poinvh_row h{};
        std::memcpy(h.supplier_no, "SUP1    ", 8);
        field_set(h.invoice_no, "INV1");
        field_set(h.status, status);
        put_row("po/poinvh.m", h);
        poinvd_row d{};
        // The key columns of an invoice line are full width, blank-padded.
        std::memcpy(d.supplier_no, "SUP1    INV1         1", 22);
        std::memcpy(d.order_no, "T1           1", 14);
        put_row("po/poinvd.m", d);
    }
    // Reads the status back from the file, so the tests see what was stored and not what the
    // screen showed.
    std::string status() {
        char key[RECORD_KEY_MAX + 1] = "T1           1";
        podet_row l{};
        FileRead(PODET_FILE, 1, 'D', 1, key, 0, &l, 0);
        return std::string(1, l.status[0]);
    }
};

TEST_F(PoLineStatus, StatusCasesWithInvoices) {
    struct status_case {
        const char* invoice_status;  // nullptr: no invoice
        const char* script;
        const char* popup;           // expected pop-up, or ""
        const char* stored;
        bool logged;
    };
    // An invoice with a blank status keeps the line from being set to C, while one with status 99
    // does not. Typing C and leaving with F1 stores nothing and logs nothing.
    const status_case cases[] = {
        {nullptr, "=X\nF9\nENTER\n=C\nF9\n", "POPUP invalid_status", "C", true},
        {"  ", "=C\nF9\nENTER\n", "POPUP invoice_exists", "R", false},
        {"99", "=C\nF9\n", "", "C", true},
        {nullptr, "=C\nF1\n", "", "R", false},
    };
    for (const status_case& c : cases) {
        // Each case needs the line back at R with no invoice, since the case before may have
        // stored C or left an invoice behind.
        SetUp();
        if (c.invoice_status) invoice(c.invoice_status);
        const std::string log_before = slurp(runlog_path());
        const child_result r = in_process([] { poord_line_status("T1           1"); }, c.script);
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (*c.popup) {
            EXPECT_NE(r.transcript.find(c.popup), std::string::npos) << c.script << r.transcript;
        }
        EXPECT_EQ(status(), c.stored) << c.script;
        // The log grows over all cases, so only the text added by this run is searched. Otherwise
        // the entry of the first case would count for the later ones.
        const std::string log = slurp(runlog_path()).substr(log_before.size());
        EXPECT_EQ(log.find("Line status changed to C order T1 line 1") != std::string::npos, c.logged)
            << c.script << log;
    }
}

TEST_F(PoLineStatus, HeldLineIsReportedAndLeftAlone) {
    // While the row is held elsewhere, the status screen must report the lock, return 0 and wait
    // only for the ENTER that closes the pop-up.
    with_row_locked("po/podet.m", "T1           1", [&] {
        const child_result r = in_process([] { EXPECT_EQ(poord_line_status("T1           1"), 0); }, "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_NE(r.transcript.find("POPUP file_locked"), std::string::npos) << r.transcript;
    });
    // Read outside the callback, after the row is no longer held, to confirm that the status is
    // still R.
    EXPECT_EQ(status(), "R");
}

}  // namespace
