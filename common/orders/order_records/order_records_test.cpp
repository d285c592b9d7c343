/*
 * Checks the order record functions against the tables of a temporary company: where the columns
 * lie, how keys are built or refused, how headers and lines are read, walked, locked, rewritten
 * and erased, and what a new line and the decimals block start with. Calls that may show a message
 * or set errcode run mostly through in_process, which takes scripted input and hands back a status
 * and a transcript for the test to check. The list of installed projects, the tables and the
 * system keys are shared by the tests. A test that installs projects therefore ends with an empty
 * list, and one that counts on a table's contents clears it first.
 */
#include "common/orders/order_records/order_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/layout_check.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/extensions/fx_registry.h"
#include "tables/purchase_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;

// Initialised at namespace scope, so temp_company() is called before the first test body opens a
// table or sets a key.
TempCompanyEnvironment* const company = temp_company();

// Projects that install most extension tables of headers and lines.
void install_projects() {
    // The list given is the whole set, which is why an empty list elsewhere takes every project
    // out again. The line walk below needs these projects: without its extension table a column
    // such as customer_order_no would come back as zeros instead of the text written.
    set_projects({"DA0370", "DA0417", "DA0476", "DA0688", "DA0740", "DA0820", "DA0746", "DA0408", "DA0431",
                  "DA0483", "DA0515", "DA0611", "DA0690", "DA0687", "DA0659"});
}

// ---------------------------------------------------------------- layouts

TEST(OrderLayouts, HeaderColumns) {
    // Each entry is column name, byte offset and width. Gaps between entries are real bytes of the
    // row: order_number fills bytes 0 to 10 and cust_alpha starts at 12, so byte 11 belongs to no
    // listed column. Inserting or widening a column shifts those behind it, and rows already
    // stored would then be read at the wrong places.
    layout_test::expect_columns(
        "ophead.m",
        {{"order_number", 0, 11},      {"cust_alpha", 12, 9},          {"customer", 22, 9},
         {"address1", 32, 34},         {"address2", 66, 34},           {"address3", 100, 34},
         {"address4", 134, 34},        {"address5", 168, 34},          {"invoice_account", 202, 9},
         {"statement_account", 212, 9}, {"group_reference", 222, 9},   {"date_entered", 232, 9},
         {"date_received", 242, 9},    {"date_required", 252, 9},      {"date_despatched", 262, 9},
         {"due_date", 272, 9},         {"customer_order", 282, 21},    {"territory", 304, 7},
         {"industry_class", 312, 7},   {"grid_code", 320, 7},          {"discount_code", 328, 5},
         {"cust_code2", 334, 2},       {"cust_code3", 336, 2},         {"status", 338, 2},
         {"hold", 340, 2},             {"acknowledgement", 342, 2},    {"invoice_date", 344, 9},
         {"reserved_354", 354, 10},    {"reserved_366", 366, 2},       {"reserved_368", 368, 2},
         {"price_list", 370, 4},       {"order_discount", 374, 8},     {"credit_limit", 382, 8},
         {"settlement_percent", 390, 8}, {"reserved_398", 398, 8},     {"reserved_406", 406, 8},
         {"reserved_414", 414, 8},     {"settlement_days", 422, 4},    {"warehouse", 430, 3},
         {"hwo_make", 434, 2},         {"picking_status", 436, 8},     {"vehicle_reference", 444, 11},
         {"consol_flag", 476, 2},      {"tran_code1", 478, 11},        {"tran_code2", 489, 11},
         {"tran_code3", 500, 11},      {"back_to_back", 511, 2},       {"quote", 517, 2},
         {"price_date", 519, 9},       {"consolidated_invoice", 529, 12}, {"comment_only", 541, 2},
         {"direct_debit", 543, 2},     {"produce_invs", 545, 2},       {"customer_code", 547, 11},
         {"language", 558, 11},        {"delivery_method", 569, 11},   {"carrier", 580, 11},
         {"payment_method", 591, 37},  {"reserved_628", 628, 12},      {"date_promised", 640, 9},
         {"order_origin", 650, 2},     {"source_order", 652, 11},      {"payer_reference", 676, 11},
         {"payer_response", 687, 27},  {"derived_order", 714, 11},     {"ship_note_flag", 747, 2},
         {"delivery_reason", 749, 11}, {"shipper1", 760, 11},          {"shipper2", 771, 11},
         {"shipper3", 782, 11},        {"shipping_text", 793, 61},     {"appearance_text", 854, 61},
         {"total_packages", 915, 4},   {"shipping_weight", 919, 8},    {"ship_site", 927, 3},
         {"settle_category", 930, 3},  {"settle_days1", 933, 4},       {"settle_days2", 937, 4},
         {"settle_days3", 941, 4},     {"settle_percent1", 945, 8},    {"settle_percent2", 953, 8},
         {"settle_percent3", 961, 8},  {"transaction_type", 969, 4},   {"shipping_department", 973, 3},
         {"net_total", 993, 8},        {"base_net_total", 1001, 8},    {"gross_total", 1009, 8},
         {"base_gross_total", 1017, 8}, {"lines_total", 1025, 8},      {"base_lines_total", 1033, 8},
         {"base_order_discount", 1041, 8}});
}

TEST(OrderLayouts, LineColumns) {
    // line_key is 15 wide for 10 characters of order number, 4 of line number and the NUL;
    // bundle_link is 6 wide for a letter, 4 digits and the NUL. Many 8-byte columns start at odd
    // offsets, for example unit_factor at 467, so code that goes by offset has to copy the bytes
    // out rather than point a double at them.
    layout_test::expect_columns(
        "opdet.m",
        {{"line_key", 0, 15},          {"line_type", 16, 2},           {"warehouse", 18, 3},
         {"product", 22, 21},          {"description", 44, 21},        {"unit", 66, 12},
         {"line_state", 78, 2},        {"stock_reference", 80, 11},    {"long_description", 92, 41},
         {"reversed_mark", 134, 1},    {"discount_group", 136, 9},     {"category_code", 146, 4},
         {"serial_indicator", 150, 2}, {"product_group1", 152, 11},    {"product_group2", 164, 11},
         {"product_group3", 176, 11},  {"discount_type", 188, 2},      {"credited_order", 190, 11},
         {"ordered_qty", 202, 8},      {"allocated_qty", 210, 8},      {"despatched_qty", 218, 8},
         {"list_price", 226, 8},       {"net_price", 234, 8},          {"discount", 242, 8},
         {"net_value", 250, 8},        {"margin_percent", 258, 8},     {"unit_cost", 266, 8},
         {"unit_weight", 274, 8},      {"works_order_flag", 282, 2},   {"pick_stamp", 284, 11},
         {"rate_code", 296, 14},       {"rate_operator", 310, 1},      {"rate", 311, 21},
         {"tran_code1", 332, 11},      {"tran_code2", 343, 11},        {"tran_code3", 354, 11},
         {"nominal_code1", 365, 18},   {"nominal_code2", 383, 18},     {"nominal_code3", 401, 18},
         {"nominal_code4", 419, 18},   {"vat_inclusive", 437, 2},      {"new_product_mark", 439, 2},
         {"unit_operator", 441, 2},    {"vat_amount", 443, 8},         {"vat_rate", 451, 8},
         {"unit_factor", 467, 8},      {"second_factor", 475, 8},      {"source_order", 483, 12},
         {"stock_qty_decs", 495, 2},
         {"sell_qty_decs", 497, 2},    {"bundle_qty", 499, 8},         {"sell_ordered_qty", 507, 8},
         {"sell_allocated_qty", 515, 8}, {"sell_despatched_qty", 523, 8}, {"sell_list_price", 531, 8},
         {"sell_net_price", 539, 8},   {"sell_discount", 547, 8},      {"sell_unit_cost", 555, 8},
         {"price_unit", 659, 7},       {"price_operator", 666, 1},     {"price_factor", 668, 8},
         {"price_list_price", 676, 8}, {"price_net_price", 684, 8},    {"price_discount", 692, 8},
         {"vat_code", 700, 4},         {"second_vat_code", 704, 4},    {"second_vat_amount", 708, 8},
         {"second_vat_rate", 716, 8},  {"no_of_labels", 724, 6},       {"label_type", 730, 2},
         {"bundle_link", 732, 6},      {"ship_date", 738, 10},         {"supplier_code", 748, 10},
         {"package_code", 758, 4}});
}

TEST(OrderLayouts, RowsComeBackByteForByte) {
    install_projects();
    // The second number of each pair is the size of the extension struct, the same 522 and 413
    // that the header's static_asserts hold ophead_x and opdet_x to. A column added to either
    // struct means a change in both places.
    for (const auto& [file, x] : {std::pair{OPHEAD_FILE, 522}, std::pair{OPDET_FILE, 413}}) {
        SCOPED_TRACE(file);
        // The captures are written file = file because a name from a structured binding cannot be
        // captured directly before C++20.
        EXPECT_EQ(in_process([file = file, x = x] { layout_test::round_trip(file, x); }).status, 0);
    }
    set_projects({});
}

// Runs the round trip again with no project installed, the other end of the range from the test
// above. Both tables are cleared first, so rows written there have no part in the result.
TEST(OrderLayouts, UninstalledExtensionsReadAsZerosAndGetNoRow) {
    clear_table("op/ophead.m");
    clear_table("op/opdet.m");
    set_projects({});
    for (const auto& [file, x] : {std::pair{OPHEAD_FILE, 522}, std::pair{OPDET_FILE, 413}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(in_process([file = file, x = x] { layout_test::round_trip(file, x, 7); }).status, 0);
    }
}

// ---------------------------------------------------------------- keys

TEST(OrderKeys, KeysAreBuiltOrRefused) {
    // One struct serves both outcomes. A null message means the key is built; otherwise the
    // message decides that input is supplied and names the text the transcript must contain.
    struct key_case {
        const char* order;
        int line;
        int result;
        const char* key;
        const char* message;
    };
    const key_case cases[] = {
        {"A1", 1, 0, "A1           1", nullptr},
        {"A1        ", 9999, 0, "A1        9999", nullptr},  // trailing blanks do not count
        {"ABCDEFGHIJ", 0, 0, "ABCDEFGHIJ   0", nullptr},
        {"A1", 10000, -1, "", "line_number_out_of_range"},
        {"A1", -1, -1, "", "line_number_out_of_range"},
        {"ABCDEFGHIJK", 1, -1, "", "order_number_too_long"},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + " " + std::to_string(c.line));
        // A refused key shows a message that waits for ENTER, so input is given just for the cases
        // that expect one.
        const child_result r = in_process(
            [&] {
                // Starts as "junk" so that an empty key after a refusal proves the function
                // cleared the buffer and did not merely leave it alone.
                char key[OPDET_KEY_SIZE] = "junk";
                EXPECT_EQ(order_line_key(key, c.order, c.line), c.result);
                EXPECT_STREQ(key, c.key);
            },
            c.message ? "ENTER\n" : "");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.message) { EXPECT_NE(r.transcript.find(c.message), std::string::npos) << r.transcript; }
    }
    // The header key is padded as well: two characters and eight blanks make 10, and the NUL fills
    // the eleventh byte.
    char key[OPHEAD_KEY_SIZE];
    EXPECT_EQ(order_key(key, "A1"), 0);
    EXPECT_STREQ(key, "A1        ");
}

TEST(OrderKeys, RefusedKeysReadAndWriteNothing) {
    // Emptied here so that the read of the first row at the end can fail only if nothing was
    // written in between.
    clear_table("op/opdet.m");
    const child_result r = in_process(
        [] {
            opdet_row row;
            opdet_x x;
            // The first call is refused for its line number, the second for its order number. With
            // the header read below that makes three messages, hence three ENTERs in the input.
            EXPECT_EQ(opdet_new_line(row, x, "A1", 10000, "EA"), -1);
            EXPECT_EQ(opdet_new_line(row, x, "ABCDEFGHIJK", 1, "EA"), -1);
            ophead_row head{};
            ophead_x hx{};
            // A key that cannot be built looks to the caller like an order that is not there:
            // answer 0 and errcode MISSING. Callers need no separate branch for it.
            EXPECT_EQ(ophead_read(-1, "ABCDEFGHIJK", 0, head, hx), 0);
            EXPECT_EQ(errcode, MISSING);
        },
        "ENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    const int h = dbi_open("op/opdet.m", 0, 0, 0);
    char first[32] = {};
    // A negative status from DBI_FIRST means the table holds no row at all.
    EXPECT_LT(dbi_read(h, DBI_FIRST, first, 1, 0, nullptr, 0), 0);
    dbi_close(h, 0);
}

// ---------------------------------------------------------------- new lines

TEST(OrderLines, NewLineDefaults) {
    opdet_row row;
    opdet_x x;
    // Both structs are filled with 'x' so that a byte the initialiser forgets shows up. Starting
    // from zeroed structs would hide it, since zero is the right value for most of them.
    std::memset(&row, 'x', sizeof row);
    std::memset(&x, 'x', sizeof x);
    ASSERT_EQ(opdet_new_line(row, x, "A1", 3, "BOX"), 0);
    const char* bytes = reinterpret_cast<const char*>(&row);
    for (int at : {467, 475, 668}) {
        double v = 0;
        // Copied out with memcpy because none of 467, 475 and 668 is a multiple of 8, so a double
        // cannot be read in place there.
        std::memcpy(&v, bytes + at, sizeof v);
        EXPECT_EQ(v, 1.0) << at;
    }
    EXPECT_EQ(bytes[441], '*');
    EXPECT_EQ(bytes[666], '*');
    // The length 15 is given on both sides so that the closing NUL is compared too; without it the
    // string would stop at the 14 visible characters.
    EXPECT_EQ(std::string(bytes, 15), std::string("A1           3\0", 15));
    // The price unit is padded to 6, so the three letters of "BOX" are followed by three blanks. A
    // comparison with the bare unit code would fail.
    EXPECT_STREQ(row.price_unit, "BOX   ");
    EXPECT_EQ(double{row.ordered_qty}, 0);
    EXPECT_STREQ(row.stock_qty_decs, "");
    EXPECT_EQ(opdet_line_number(row), 3);
    const opdet_x blank{};
    // Compares the whole struct, so no byte of the 'x' fill may survive in the extension columns.
    EXPECT_EQ(std::memcmp(&x, &blank, sizeof x), 0);
}

// A component carries "%c%4d" of its bundle line's type and number; a
// line of another bundle, or an ordinary line, does not belong to it.
TEST(OrderLineKeys, BundleLink) {
    opdet_row bundle{}, component{}, other{};
    opdet_x x{};
    ASSERT_EQ(opdet_new_line(bundle, x, "A1", 12, "EACH"), 0);
    bundle.line_type[0] = 'B';
    char link[OPDET_BUNDLE_LINK_SIZE];
    opdet_bundle_link(link, bundle);
    EXPECT_STREQ(link, "B  12");
    std::memcpy(component.bundle_link, link, sizeof link);
    EXPECT_TRUE(opdet_in_bundle(component, bundle));
    std::memcpy(other.bundle_link, "B   1", 6);
    EXPECT_FALSE(opdet_in_bundle(other, bundle));
    EXPECT_FALSE(opdet_in_bundle(opdet_row{}, bundle));
    // The component still holds "B  12" while the bundle line would now give "b  12". The letter
    // is compared with its case, and changing a bundle line's type cuts its components loose
    // unless their links are rewritten.
    bundle.line_type[0] = 'b';
    EXPECT_FALSE(opdet_in_bundle(component, bundle));
}

// ---------------------------------------------------------------- reads and writes

ophead_row header_of(const char* order) {
    // Zeroes the row first, so the columns other than the order number and customer are written as
    // zeros and not as stack contents.
    ophead_row h{};
    field_set(h.order_number, order);
    field_set(h.customer, "C001");
    return h;
}

TEST(OrderLines, LinesOfOneOrderAreWalkedInOrder) {
    clear_table("op/ophead.m");
    clear_table("op/opdet.m");
    install_projects();
    const child_result r = in_process([] {
        ophead_x hx{};
        field_set(hx.calc_date, "01/02/24");
        ASSERT_EQ(ophead_write(-1, header_of("A1"), hx), 1);
        ASSERT_EQ(ophead_write(-1, header_of("A10"), hx), 1);
        for (const auto& [order, line] : {std::pair{"A1", 1}, {"A1", 2}, {"A1", 10}, {"A10", 1}, {"A", 5}}) {
            opdet_row row;
            opdet_x x;
            ASSERT_EQ(opdet_new_line(row, x, order, line, "EA"), 0);
            // The quantity repeats the line number and the customer's reference names the order,
            // so the walk below can tell that row and extension struct belong to the same line.
            row.ordered_qty = line;
            field_set(x.customer_order_no, std::string("PO-") + order);
            ASSERT_EQ(opdet_write(-1, row, x), 1) << order << line;
        }
        std::vector<int> lines;
        opdet_row row;
        opdet_x x;
        for (int after = 0; opdet_next(-1, "A1", after, row, x);) {
            after = opdet_line_number(row);
            lines.push_back(after);
            EXPECT_STREQ(x.customer_order_no, "PO-A1");
            EXPECT_EQ(double{row.ordered_qty}, after);
        }
        // Checked straight after the loop, before another call sets errcode again. ENDFILE tells
        // the end of the order from a read that failed.
        EXPECT_EQ(errcode, ENDFILE);
        EXPECT_EQ(lines, (std::vector<int>{1, 2, 10}));

        // Read with lock set, then rewritten with both structs. The read after it starts from the
        // table again, so it shows what was stored and not what was left in memory.
        ASSERT_EQ(opdet_read(-1, "A1", 2, 1, row, x), 1);
        row.ordered_qty = 7;
        field_set(x.customer_order_no, "CHANGED");
        ASSERT_EQ(opdet_rewrite(-1, row, x), 1);
        ASSERT_EQ(opdet_read(-1, "A1", 2, 0, row, x), 1);
        EXPECT_EQ(double{row.ordered_qty}, 7);
        EXPECT_STREQ(x.customer_order_no, "CHANGED");
        ASSERT_EQ(opdet_erase(-1, "A1", 2), 1);
        EXPECT_EQ(opdet_read(-1, "A1", 2, 0, row, x), 0);
        // A single read of an absent line answers MISSING, whereas the walk past the last line
        // answers ENDFILE.
        EXPECT_EQ(errcode, MISSING);

        ophead_row head{};
        ASSERT_EQ(ophead_read(-1, "A1", 1, head, hx), 1);
        EXPECT_STREQ(head.customer, "C001");
        EXPECT_STREQ(hx.calc_date, "01/02/24");
        field_set(head.customer, "C002");
        ASSERT_EQ(ophead_rewrite(-1, head, hx), 1);
        ASSERT_EQ(ophead_erase(-1, "A10"), 1);
        EXPECT_EQ(ophead_read(-1, "A10", 0, head, hx), 0);
        EXPECT_EQ(errcode, MISSING);
        // A10 has just been erased; A1 must still be there with the customer from the rewrite,
        // which shows that the erase matched the full padded number.
        ASSERT_EQ(ophead_read(-1, "A1", 0, head, hx), 1);
        EXPECT_STREQ(head.customer, "C002");
    });
    EXPECT_EQ(r.status, 0);
    // The erased header took its extension row with it.
    const int h = dbi_open("op/ophdlot.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    char key[32] = "A10";
    // A negative status means no row with that key.
    EXPECT_LT(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
    // Writes "A1" and its NUL over "A10". The NUL lands on the "0" and the rest of the buffer is
    // already zero, so nothing of the old key remains.
    std::strcpy(key, "A1");
    // The row of A1 shows that the extension table was really written to. Without this check the
    // missing A10 row would prove nothing, as it would also be missing if no extension row had
    // been stored.
    EXPECT_GE(dbi_read(h, DBI_EQUAL, key, 1, 0, nullptr, 0), 0);
    dbi_close(h, 0);
    set_projects({});
}

TEST(OrderLines, HeaderHeldByAnotherUserReadsLocked) {
    clear_table("op/ophead.m");
    put_row("op/ophead.m", header_of("A2"));
    // The row is held by the other user while the callback runs, so both reads have to be made
    // inside it.
    with_row_locked("op/ophead.m", "A2", [] {
        const child_result r = in_process([] {
            ophead_row head{};
            ophead_x hx{};
            // A read that asks for the lock fails with 0 and LOCKED, while the same read without
            // the lock succeeds. A program that only displays the order is not stopped by someone
            // editing it.
            EXPECT_EQ(ophead_read(-1, "A2", 1, head, hx), 0);
            EXPECT_EQ(errcode, LOCKED);
            EXPECT_EQ(ophead_read(-1, "A2", 0, head, hx), 1);
        });
        EXPECT_EQ(r.status, 0);
    });
}

// ---------------------------------------------------------------- purchase order lines

TEST(PurchaseLineLayout, ColumnsAndKeys) {
    // Here the order number and line number are two columns of 10 and 4 with no NUL between or
    // after them, unlike the single 15-byte line_key of a sales line. Text taken from them needs
    // an explicit length.
    layout_test::expect_columns(
        "podet.m",
        {{"order_no", 0, 10},           {"order_line_no", 10, 4},        {"line_type", 16, 2},
         {"warehouse", 18, 4},          {"product", 22, 22},             {"description", 44, 22},
         {"unit_code", 66, 12},         {"long_description", 78, 42},    {"nl_category", 120, 4},
         {"date_required", 124, 10},    {"status", 134, 2},              {"date_completed", 136, 10},
         {"serial_indic", 146, 2},      {"delivery_no_1", 148, 21},      {"delivery_no_2", 169, 21},
         {"delivery_no_3", 190, 21},    {"discount", 213, 8},            {"qty_ordered", 221, 8},
         {"qty_received", 229, 8},      {"qty_invoiced", 237, 8},        {"weight", 245, 8},
         {"local_expect_cost", 253, 8}, {"local_total_expect", 261, 8},  {"local_total_actual", 269, 8},
         {"foreign_exp_cost", 277, 8},  {"foreign_total_exp", 285, 8},   {"foreign_total_act", 293, 8},
         {"alloc_expect_cost", 301, 8}, {"unalloc_qty", 309, 8},         {"qty_issued", 317, 8},
         {"mrp_flag", 325, 2},          {"orig_qty", 327, 8},            {"requisition_ref", 335, 22},
         {"stock_unit_dp", 357, 2},     {"trans_unit_dp", 359, 2},       {"unit_group", 361, 2},
         {"unit_operand", 363, 2},      {"unit_factor", 365, 8},         {"cost_per_unit", 373, 8},
         {"tran_orig_orderq", 381, 8},  {"tran_order_qty", 389, 8},      {"tran_recd_qty", 397, 8},
         {"tran_inv_qty", 405, 8},      {"tran_exp_cost", 413, 8},       {"tran_exp_fcost", 421, 8},
         {"level_of_detail", 429, 2},   {"tran_code_1", 431, 11},        {"tran_code_2", 442, 11},
         {"tran_code_3", 453, 11},      {"grn_required", 464, 2},        {"log_inv_by_qty", 466, 2},
         {"new_rec_this_run", 468, 2},  {"inv_value_logged", 470, 8},    {"inv_value_posted", 478, 8},
         {"inv_qty_to_date", 486, 8},   {"new_vat_code", 494, 4},        {"goods_vat_ind", 498, 2},
         {"value_disc_flag", 500, 2},   {"discount_code", 502, 10},      {"pricing_unit", 512, 7},
         {"pricing_unit_op", 519, 2},   {"pricing_unit_fact", 521, 8},   {"discount_tran_u", 529, 8},
         {"list_cost_stock_u", 537, 8}, {"list_cost_tran_u", 545, 8},    {"list_cost_price_u", 553, 8},
         {"cost_price_u", 561, 8},      {"discount_price_u", 569, 8},    {"qty_returned", 577, 8},
         {"tran_qty_returned", 585, 8}, {"ship_date", 593, 10},          {"bundle_line_ref", 603, 6}});
    const db_description* d = table_defs_by_file(table_defs_home(), "podet.m");
    // An ASSERT, since the checks below index keys 0 and 1. The first key is the 14 characters of
    // order and line number; the second starts at byte 22, where product begins, is 20 long and
    // allows duplicates, as many lines can order the same product.
    ASSERT_EQ(d->keys.size(), 2u);
    EXPECT_EQ(d->keys[0].length, 14);
    EXPECT_EQ(d->keys[1].parts.front().position, 22);
    EXPECT_EQ(d->keys[1].length, 20);
    EXPECT_TRUE(d->keys[1].duplicates);

}

TEST(PurchaseLineLayout, RowsComeBackByteForByte) {
    // The round trip runs three times: with several projects, with one, and with none. This covers
    // a row whose extension columns are stored fully, partly or not at all.
    set_projects({"DA0361", "DA0370", "DA0512", "DA0596"});
    EXPECT_EQ(in_process([] { layout_test::round_trip(PODET_FILE, sizeof(podet_x)); }).status, 0);
    set_projects({"DA0512"});  // only the product groups and tolerances
    EXPECT_EQ(in_process([] { layout_test::round_trip(PODET_FILE, sizeof(podet_x), 3); }).status, 0);
    set_projects({});
    EXPECT_EQ(in_process([] { layout_test::round_trip(PODET_FILE, sizeof(podet_x), 7); }).status, 0);
}

TEST(PurchaseLineLayout, LastLineOfAnOrder) {
    clear_table("po/podet.m");
    const char* keys[] = {"P1           1", "P1           2", "P1          12", "P10          1", "P2           1"};
    for (const char* k : keys) {
        podet_row row{};
        // The 14 characters are split at 10 by memcpy, because a string copy would want room for a
        // NUL that these columns do not have.
        std::memcpy(row.order_no, k, 10);
        std::memcpy(row.order_line_no, k + 10, 4);
        put_row("po/podet.m", row);
    }
    const int h = dbi_open("po/podet.m", 0, 0, 0);
    ASSERT_GE(h, 0);
    for (const auto& [order, last] : {std::pair{"P1", "P1          12"}, {"P10", "P10          1"}}) {
        char key[OPDET_KEY_SIZE];
        ASSERT_EQ(order_last_line_key(key, order), 0);
        // Larger than the key because dbi_read also returns the key of the row it found in this
        // buffer.
        char found[32] = {};
        std::memcpy(found, key, sizeof key);
        dbi_read(h, DBI_EQUAL, found, 1, 0, nullptr, 0);
        // Stepping back from there lands on the order's last line. Without the read before it,
        // DBI_PREVIOUS would have no such place to start from.
        ASSERT_GE(dbi_read(h, DBI_PREVIOUS, found, 1, 0, nullptr, 0), 0);
        EXPECT_EQ(std::string(found, 14), last) << order;
    }
    dbi_close(h, 0);
}

// ---------------------------------------------------------------- decimals

TEST(OrderBlocks, DecimalsBlockFormats) {
    // Quantity, value and currency get 3, 2 and 4 decimals, all different, so a format built from
    // the wrong one of them is noticed.
    set_key("STQTYDEC", "3");
    set_key("STVALDEC", "2");
    set_key("LOCALDEC", "2");
    decimals_block d;
    decimals_block_load(d, "USD", 4);
    EXPECT_EQ(d.qty_dp, 3);
    // The current line's unit has not been looked up yet, so its decimals equal the general
    // quantity decimals.
    EXPECT_EQ(d.unit_qty_dp, 3);
    EXPECT_EQ(d.value_dp, 2);
    EXPECT_EQ(d.currency_dp, 4);
    // All three quantity formats and pictures start out alike, each 20 wide with the 3 decimals of
    // STQTYDEC: "%20.3f" for printing and "N20.3" for the screen.
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(d.qty_format[i], "%20.3f");
        EXPECT_STREQ(d.qty_picture[i], "N20.3");
    }
    EXPECT_STREQ(d.value_format, "%20.2f");
    EXPECT_STREQ(d.value_picture, "N20.2");
    EXPECT_STREQ(d.currency_format, "%20.4f");
    EXPECT_STREQ(d.currency, "USD");
    // Puts the quantity decimals back to 2, since the key would otherwise keep the 3 set above for
    // whatever runs next.
    set_key("STQTYDEC", "2");
}

}  // namespace
