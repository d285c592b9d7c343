// The order sections and original orders as vestrad registers them, on a
// temporary company with DA0277 and DA0282 on: the section of a line on
// the prints and picking lists, line details' section services, a
// comment line's next section, the section browse, the line's record as
// line entry saves it, and the base order closed by the invoice run.
#include "bundles/original_order_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bundles/bundle_hooks.h"
#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/original_orders/original_browse.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_sections/section_fields.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/order_line_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/allocation_enquiry/section_browse.h"
#include "platform/base/hooks.h"
#include "platform/base/strings.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/catalogue/catalogue.h"
#include "sales/invoice_run/invoice_engine.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/line_details/line_details.h"
#include "sales/order_enquiry/order_enquiry.h"
#include "sales/picking/picking_print.h"
#include "tables/despatch_groups.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

const auto* env = temp_company();

std::string text(std::string_view s) { return std::string(rtrim(s)); }

ophead_row header(const char* order, char status) {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    field_set(r.customer, "C1");
    return r;
}

opdet_row line(const char* order, int number, char type = 'P', double ordered = 2, double allocated = 2) {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    field_set(r.warehouse, "W1");
    field_set(r.product, type == 'C' ? "" : "BOLT");
    r.ordered_qty = ordered;
    r.allocated_qty = allocated;
    return r;
}

opsect_row section(const char* order, const char* code, const char* description) {
    opsect_row r{};
    char base[11];
    std::snprintf(base, sizeof base, "%-10.10s", order);
    std::memcpy(r.base_order, base, sizeof r.base_order);
    std::snprintf(r.section_code, sizeof r.section_code, "%-10.10s", code);
    field_set(r.description1, description);
    field_set(r.description2, "second");
    field_set(r.status, "B");
    field_set(r.promise_date, "01/02/27");
    field_set(r.due_date, "03/02/27");
    return r;
}

oporigx_row link_of(const char* order) {
    for (const auto& r : rows_of<oporigx_row>(ORIGINALS))
        if (text(field_text(r.line_key)) == order) return r;
    return oporigx_row{};
}

std::string status_of(const char* order) {
    for (const auto& h : rows_of<ophead_row>(HEADERS))
        if (text(field_text(h.order_number)) == order) return std::string(1, h.status[0]);
    return "";
}

// ORD12 with its section AA09 (line 1, carried on ORD12/1) and line 2 in
// no section; the section picture of two letters and two digits.
class OriginalOrderHooks : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {ORIGINALS, LINES, HEADERS, SECTIONS}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
        set_key("OPSECFMT", "AA99");
        set_key("OPSECCHAR", "A9");
        set_key("OPSECFIRST", "AA00");
        put_row(HEADERS, header("ORD12", '4'));
        put_row(HEADERS, header("ORD12/1", '5'));
        put_row(SECTIONS, section("ORD12", "AA09", "Spring delivery"));
        put_row(ORIGINALS, link("ORD12/1", 1, "ORD12", 1, "AA09"));
        put_row(ORIGINALS, link("ORD12", 2, "ORD12", 2));
        put_row(LINES, line("ORD12/1", 1));
        put_row(LINES, line("ORD12", 2));
    }
    void TearDown() override {
        set_projects({});
        for (const char* k : {"OPSECFMT", "OPSECCHAR", "OPSECFIRST"}) set_key(k, nullptr);
    }
};

// The three prints take the same fields of the line's section; a line in
// no section prints them blank, and so does every line with the switch
// off.
TEST_F(OriginalOrderHooks, TheSectionOfALinePrintsOnEveryDocument) {
    const child_result r = in_process([] {
        std::vector<std::pair<std::string, std::string>> fields;
        sect_print_fields(line("ORD12/1", 1), fields);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"section", "AA09"},     {"sect_desc1", "Spring delivery"}, {"sect_desc2", "second"},
            {"sect_desc3", ""},      {"sect_desc4", ""},                {"sect_status", "B"},
            {"sect_prom", "01/02/27"}, {"sect_due", "03/02/27"},        {"sect_ship", ""}};
        EXPECT_EQ(fields, expected);
        fields.clear();
        sect_print_fields(line("ORD12", 2), fields);
        ASSERT_EQ(fields.size(), 9u);
        for (const auto& [name, value] : fields) EXPECT_EQ(value, "") << name;
        sect_line_texts t;
        EXPECT_FALSE(sect_line_texts_of("ORD99        1", t)) << "a line without a record";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    set_projects({});
    EXPECT_EQ(in_process([] {
                  sect_line_texts t;
                  EXPECT_FALSE(sect_line_texts_of("ORD12/1      1", t));
              }).status,
              0);
}

// Each hook of issue 88's list is registered by vestrad; the despatch and
// its notes by vestrap too.
TEST_F(OriginalOrderHooks, TheBundlesRegisterTheServices) {
    const child_result r = in_process([] {
        vestrad_hooks();
        for (const char* hook : {"opord_set_original_services", "oi_set_next_section", "opdet_set_original_allocation",
                                 "opdet_set_section_services", "bundle_set_original_link", "section_set_services",
                                 "oppick_set_section_lookup", "opquote_set_services",
                                 "opack_set_origin_services", "opdent_set_derived", "opdprint_set_section_fields"})
            EXPECT_TRUE(hook_given(hook)) << hook;
        EXPECT_NE(opinv_later_services_built()->original_orders, nullptr);
        EXPECT_NE(openq_later().section_text, nullptr);
        EXPECT_NE(openq_later().original_of, nullptr);
        EXPECT_NE(openq_later().transport_menu, nullptr);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    const child_result p = in_process([] {
        vestrap_hooks();
        EXPECT_TRUE(hook_given("opdent_set_derived"));
        EXPECT_TRUE(hook_given("opdprint_set_section_fields"));
    });
    EXPECT_EQ(p.status, 0) << p.transcript;
    // One registration unit: the comment line's sections screen and the
    // original-line services come with the rest.
    const child_result u = in_process([] {
        original_order_hooks();
        for (const char* hook : {"oi_set_sections_screen", "opdet_set_original_line_services",
                                 "opdet_set_section_services", "section_set_services"})
            EXPECT_TRUE(hook_given(hook)) << hook;
    });
    EXPECT_EQ(u.status, 0) << u.transcript;
}

// Line details asks the order's sections: the line's own, whether a code
// fits the picture, exists, differs from the recorded one, and the next
// code after the last.
TEST_F(OriginalOrderHooks, LineDetailsSeesTheOrdersSections) {
    const child_result r = in_process([] {
        vestrad_hooks();
        const opdet_section_services* s = opdet_section_services_in_use();
        ASSERT_NE(s, nullptr);
        ophead_row h = header("ORD12/1", '5');
        order_entry_context context{};
        context.header = &h;
        line_entry_work work{};
        work.line = line("ORD12/1", 1);
        EXPECT_EQ(s->derived_order("ORD12/1"), -1);
        EXPECT_EQ(s->derived_order("ORD12"), 0);
        char code[SECT_CODE_SIZE] = "x";
        s->line_section(context, work, code);
        EXPECT_STREQ(code, "AA09");
        EXPECT_EQ(s->section_exists(context, "AA09"), -1);
        EXPECT_EQ(s->section_exists(context, "AA10"), 0);
        EXPECT_EQ(s->section_fits(context, "AB12"), -1);
        EXPECT_EQ(s->section_fits(context, "1234"), 0);
        EXPECT_EQ(s->section_differs(context, work, "AA10"), -1);
        EXPECT_EQ(s->section_differs(context, work, "AA09"), 0);
        s->next_section(context, code);
        EXPECT_STREQ(code, "AA10");
        char holder[11] = {};
        EXPECT_EQ(s->section_despatched(context, work, "AA09", holder), -1) << "its first record is on ORD12/1";
        EXPECT_EQ(text(holder), "ORD12/1");
        work.line = line("ORD12", 2);
        s->line_section(context, work, code);
        EXPECT_STREQ(code, "") << "a line in no section";
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// F6 on a comment line's section proposes the code after the order's last.
TEST_F(OriginalOrderHooks, ACommentLineProposesTheNextSection) {
    const child_result r = in_process(
        [] {
            vestrad_hooks();
            char code[11] = "";
            EXPECT_EQ(oi_comment_section("ORD12", code), 1);
            EXPECT_STREQ(code, "AA10");
        },
        "F6\nF1\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// The section browse of a line lists the order's sections with the order
// holding each, and F5 moves the line's record to the section under the
// cursor.
TEST_F(OriginalOrderHooks, TheSectionBrowseMovesALine) {
    put_row(SECTIONS, section("ORD12", "AA10", "Summer"));
    const child_result r = in_child(
        [] {
            vestrad_hooks();
            const opdet_row l = line("ORD12", 2);
            section_row row{};
            lb_browse b;
            ll_list list{};
            const int oo = FileOpen(OPORIGX_FILE, 1);
            const int sh = FileOpen(OPSECT_FILE, 1);
            EXPECT_EQ(section_browse(&row, &b, &list, 0, oo, sh, "ORD12        2", &l, -1), -1);
            EXPECT_EQ(text(std::string_view(row.section, sizeof row.section)), "AA09") << "built again after F5";
        },
        "DOWN\nF5\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(text(field_text(link_of("ORD12        2").section_key)), "ORD12     AA10") << r.transcript;
    EXPECT_NE(r.transcript.find("hdkey[1] = \"ORD12/1   \""), std::string::npos) << "the order holding AA09:\n"
                                                                          << r.transcript;
}

std::string description_of(const char* code) {
    for (const auto& r : rows_of<opsect_row>(SECTIONS))
        if (text(field_text(r.section_code)) == code) return text(field_text(r.description1));
    return "";
}

// Line details' F2 on the section picks one of the order's sections (F1
// picks none), and its sections screen saves the section it opens.
TEST_F(OriginalOrderHooks, LineDetailsPicksASectionAndOpensItsScreen) {
    put_row(SECTIONS, section("ORD12", "AA10", "Summer"));
    const child_result r = in_process(
        [] {
            vestrad_hooks();
            const opdet_section_services* s = opdet_section_services_in_use();
            ASSERT_NE(s, nullptr);
            ASSERT_NE(s->section_browse, nullptr);
            ASSERT_NE(s->sections_screen, nullptr);
            ophead_row h = header("ORD12", '4');
            order_entry_context context{};
            context.header = &h;
            char code[SECT_CODE_SIZE] = "";
            EXPECT_EQ(s->section_browse(context, code), -1);
            EXPECT_STREQ(code, "AA10");
            char none[SECT_CODE_SIZE] = "";
            EXPECT_EQ(s->section_browse(context, none), 0) << "F1";
            EXPECT_STREQ(none, "");
            s->sections_screen(context, "AA09");
        },
        "DOWN\nF9\nF1\n=Autumn delivery\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM sections (op/sections)"), std::string::npos) << r.transcript;
    EXPECT_EQ(description_of("AA09"), "Autumn delivery") << r.transcript;
    EXPECT_EQ(description_of("AA10"), "Summer");
}

// An order without sections offers no browse.
TEST_F(OriginalOrderHooks, AnOrderWithoutSectionsOffersNoPick) {
    clear_table(SECTIONS);
    const child_result r = in_process([] {
        vestrad_hooks();
        ophead_row h = header("ORD12", '4');
        order_entry_context context{};
        context.header = &h;
        char code[SECT_CODE_SIZE] = "";
        EXPECT_EQ(opdet_section_services_in_use()->section_browse(context, code), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(r.transcript.find("formbrowse"), std::string::npos) << r.transcript;
}

// F13 of the section browse opens the sections screen of the section under
// the cursor; the browse is built again after it.
TEST_F(OriginalOrderHooks, TheSectionBrowseOpensTheSectionsScreen) {
    const child_result r = in_process(
        [] {
            vestrad_hooks();
            const opdet_row l = line("ORD12", 2);
            section_row row{};
            lb_browse b;
            ll_list list{};
            const int oo = FileOpen(OPORIGX_FILE, 1);
            const int sh = FileOpen(OPSECT_FILE, 1);
            EXPECT_EQ(section_browse(&row, &b, &list, 0, oo, sh, "ORD12        2", &l, -1), -1);
            EXPECT_EQ(text(std::string_view(row.section, sizeof row.section)), "AA09");
        },
        "F13\n=Autumn delivery\nF9\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("FORM sections (op/sections)"), std::string::npos) << r.transcript;
    EXPECT_EQ(description_of("AA09"), "Autumn delivery") << r.transcript;
}

// The original-order browse shows the despatch group of a line grouped on
// its own, with the group's status.
TEST_F(OriginalOrderHooks, TheOriginalBrowseShowsTheLinesDespatchGroup) {
    clear_table("op/opdesp.m");
    clear_table("op/opdespd.m");
    set_key("OPORIGBROW", "YES");
    opdesp_row head{};
    std::snprintf(head.group_number, sizeof head.group_number, "%-10.10s", "000005");
    field_set(head.status, "A");
    put_row("op/opdesp.m", head);
    const std::string item = dg_line_key("ORD12", "2");
    opdespd_row d{};
    std::memcpy(d.group_number, "000005    ", 10);
    std::memcpy(d.order_number, item.data(), 10);
    std::memcpy(d.item, item.data() + 10, 10);
    d.detail_type[0] = item[20];
    put_row("op/opdespd.m", d);
    const child_result r = in_child(
        [] {
            vestrad_hooks();
            opdet_row l = line("ORD12", 2);
            char k[16] = "ORD12        2";
            oo_original_row row{};
            ll_list list{};
            lb_browse b;
            EXPECT_EQ(oo_original_browse(&row, &list, &b, -1, FileOpen(OPORIGX_FILE, 1), FileOpen(OPSECT_FILE, 1), k,
                                         l, 0),
                      0);
        },
        "F1\n");
    set_key("OPORIGBROW", nullptr);
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_NE(r.transcript.find("despatch_group[1] = \"000005"), std::string::npos) << r.transcript;
    EXPECT_NE(r.transcript.find("despatch_status[1] = \"A"), std::string::npos) << r.transcript;
}

// Line entry's save keeps each line's record: a new line on its own
// original line, a rewrite keeps its section, an erase takes it away.
TEST_F(OriginalOrderHooks, LineEntryKeepsTheLinesRecord) {
    const child_result r = in_process([] {
        ophead_row h = header("ORD12", '4');
        order_entry_context context{};
        context.header = &h;
        line_entry_work work{};
        work.line = line("ORD12", 3);
        EXPECT_EQ(original_order_line_record(context, work, 4), 0);
        work.line = line("ORD12/1", 1, 'P', 2, 1);
        EXPECT_EQ(original_order_line_record(context, work, 5), 0);
        work.line = line("ORD12", 2);
        EXPECT_EQ(original_order_line_record(context, work, 9), 0);
        EXPECT_EQ(original_order_records_filed("ORD12/1"), 1);
        EXPECT_EQ(original_order_records_filed("OTHER"), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(text(field_text(link_of("ORD12        3").original_key)), "ORD12        3");
    EXPECT_EQ(text(field_text(link_of("ORD12/1      1").section_key)), "ORD12     AA09") << "the section stays";
    EXPECT_EQ(text(field_text(link_of("ORD12        2").line_key)), "") << "erased";
}

// The section a clerk gives a line on its details reaches the line's
// record at the save: a new line is linked to it (the section made when
// missing), a rewritten line moves to it, and a line given none keeps the
// one recorded. Without sections the code given is not looked at.
TEST_F(OriginalOrderHooks, TheSectionGivenOnDetailsReachesTheLinesRecord) {
    struct given_case {
        const char* what;
        bool sections;
        int mode;
        int line;
        const char* given;
        const char* recorded;  // the record's section key afterwards
    };
    const given_case cases[] = {
        {"new line into a new section", true, 4, 3, "AA10", "ORD12     AA10"},
        {"new line into an existing section", true, 4, 3, "AA09", "ORD12     AA09"},
        {"line of no section moves into one", true, 5, 2, "AA09", "ORD12     AA09"},
        {"line given none keeps its section", true, 5, 2, "", "ORD12"},
        {"sections off: nothing taken", false, 4, 3, "AA10", "ORD12"},
    };
    for (const given_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_table(ORIGINALS);
        clear_table(SECTIONS);
        put_row(SECTIONS, section("ORD12", "AA09", "Spring delivery"));
        put_row(ORIGINALS, link("ORD12", 2, "ORD12", 2));
        put_row(LINES, line("ORD12", 3));  // the save files the line before its record
        if (c.sections) set_projects({"DA0277", "DA0282"});
        else set_projects({"DA0282"});
        const child_result r = in_process([&] {
            ophead_row h = header("ORD12", '4');
            order_entry_context context{};
            context.header = &h;
            line_entry_work work{};
            work.line = line("ORD12", c.line);
            std::snprintf(work.section, sizeof work.section, "%s", c.given);
            EXPECT_EQ(original_order_line_record(context, work, c.mode), 0);
        });
        EXPECT_EQ(r.status, 0) << r.transcript;
        char key[16];
        std::snprintf(key, sizeof key, "%-10.10s%4d", "ORD12", c.line);
        EXPECT_EQ(text(field_text(link_of(key).section_key)), c.recorded);
        std::vector<std::string> codes;
        for (const auto& row : rows_of<opsect_row>(SECTIONS)) codes.push_back(text(field_text(row.section_code)));
        const bool made = std::string(c.recorded) == "ORD12     AA10";
        const std::vector<std::string> expected =
            made ? std::vector<std::string>{"AA09", "AA10"} : std::vector<std::string>{"AA09"};
        EXPECT_EQ(codes, expected);
        if (std::string(c.recorded) == "ORD12     AA09") {
            for (const auto& row : rows_of<opsect_row>(SECTIONS)) {
                EXPECT_EQ(text(field_text(row.status)), "A") << "its only line is allocated in full";
            }
        }
    }
}

// The invoice run closes the base order once its last derived order is
// invoiced and only comments are left on it.
TEST_F(OriginalOrderHooks, TheInvoiceRunClosesTheBase) {
    clear_table(LINES);
    put_row(LINES, line("ORD12", 2, 'C', 0, 0));
    put_row(HEADERS, header("ORD12/1", '8'));
    const child_result r = in_process([] {
        invoice_run_context ctx{};
        std::snprintf(ctx.order_no, sizeof ctx.order_no, "%s", "ORD12/1");
        EXPECT_EQ(opinv_later_services_built()->original_orders(ctx), 0);
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_EQ(status_of("ORD12"), "8");
}

// The enquiry shows a line's original order and what the order lines of
// its original line order together; a line without a record shows none.
TEST_F(OriginalOrderHooks, TheEnquiryShowsALinesOriginalQuantity) {
    put_row(ORIGINALS, link("ORD12", 1, "ORD12", 1, "AA09"));
    put_row(LINES, line("ORD12", 1, 'P', 3, 3));
    const child_result r = in_process([] {
        vestrad_hooks();
        double quantity = 0;
        std::string order;
        ASSERT_TRUE(openq_later().original_of(line("ORD12/1", 1), &quantity, &order));
        EXPECT_EQ(quantity, 5.0);
        EXPECT_EQ(order, "ORD12");
        EXPECT_FALSE(openq_later().original_of(line("ORD13", 1), &quantity, &order));
    });
    EXPECT_EQ(r.status, 0) << r.transcript;
}

// Deleting a line of an original order: refused once the original order
// is despatched; otherwise the line goes with its record and, as no other
// order line stands for its original line, the comment "oo_deleted" takes
// its place under the same number.
TEST_F(OriginalOrderHooks, ADeletedLineKeepsItsOriginalLineNumber) {
    for (const char status : {'7', '4'}) {
        SCOPED_TRACE(status);
        put_row(HEADERS, header("ORD12", status));
        put_row(LINES, line("ORD12", 2, 'C', 0, 0));
        put_row(ORIGINALS, link("ORD12", 2, "ORD12", 2));
        put_row(ORIGINALS, link("ORD12", 3, "ORD12", 3));
        const child_result r = in_process(
            [] {
                vestrad_hooks();
                // The header step of line entry saves the deleted line: its
                // row and its record go.
                oi_set_erase_step(OI_STEP_HEADER_UPDATE, [](order_entry_context& c, line_entry_work& w,
                                                            product_work&) {
                    EXPECT_TRUE(opdet_erase(-1, "ORD12", 2));
                    return original_order_line_record(c, w, 9) == 0 ? -1 : 0;
                });
                order_line_test::order_line_blocks pass("ORD12", 0x12);
                pass.context.original_orders = -1;
                pass.work.line = line("ORD12", 2, 'C', 0, 0);
                std::snprintf(pass.work.line_key, sizeof pass.work.line_key, "%s", "ORD12        2");
                dbi_beginx();
                oi_delete_line(pass.context, pass.work, pass.product);
                dbi_commitx();
            },
            "F9\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        const auto lines = rows_of<opdet_row>(LINES);
        opdet_row kept{};
        for (const auto& l : lines)
            if (text(field_text(l.line_key)) == "ORD12        2") kept = l;
        if (status == '7') {
            EXPECT_NE(r.transcript.find("POPUP oo_del_status"), std::string::npos) << r.transcript;
            EXPECT_EQ(text(field_text(kept.warehouse)), "W1") << "the line stays";
        } else {
            EXPECT_EQ(r.transcript.find("POPUP oo_del_status"), std::string::npos) << r.transcript;
            EXPECT_EQ(text(field_text(kept.warehouse)), "dx") << r.transcript;
            EXPECT_EQ(text(field_text(link_of("ORD12        2").original_key)), "ORD12        2");
            EXPECT_EQ(status_of("ORD12"), "4") << "line 3 keeps the order";
        }
    }
}

// A line whose original line lies on the base order and a derived order:
// the clerk chooses in the original-order browse which part goes, and the
// delete goes on with it; leaving the browse deletes nothing.
TEST_F(OriginalOrderHooks, DeletingALineOnSeveralOrdersTakesThePartChosen) {
    struct spread_case {
        const char* what;
        const char* keys;
        const char* erased;  // "" none
    };
    const spread_case cases[] = {
        {"the derived order's part", "DOWN\nF9\nF9\nENTER\n", "ORD12/1      1"},
        {"the base order's part", "F9\nF9\nENTER\n", "ORD12        1"},
        {"browse left", "F1\n", ""},
    };
    for (const spread_case& c : cases) {
        SCOPED_TRACE(c.what);
        clear_table(LINES);
        put_row(LINES, line("ORD12/1", 1));
        put_row(LINES, line("ORD12", 1, 'P', 3, 0));
        put_row(LINES, line("ORD12", 2));
        clear_table(ORIGINALS);
        put_row(ORIGINALS, link("ORD12/1", 1, "ORD12", 1, "AA09"));
        put_row(ORIGINALS, link("ORD12", 1, "ORD12", 1, "AA09"));
        put_row(ORIGINALS, link("ORD12", 2, "ORD12", 2));
        const child_result r = in_process(
            [] {
                vestrad_hooks();
                oi_set_erase_step(OI_STEP_HEADER_UPDATE, [](order_entry_context& c, line_entry_work& w,
                                                            product_work&) {
                    const std::string key(field_text(w.line.line_key, 14));
                    EXPECT_TRUE(opdet_erase(-1, key.substr(0, 10).c_str(), std::atoi(key.substr(10).c_str())));
                    return original_order_line_record(c, w, 9) == 0 ? -1 : 0;
                });
                order_line_test::order_line_blocks pass("ORD12", 0x12);
                pass.header = header("ORD12", '4');
                pass.stock_switch = 0;  // no stock to give back
                pass.context.original_orders = -1;
                pass.work.line = line("ORD12", 1, 'P', 3, 0);
                std::snprintf(pass.work.line_key, sizeof pass.work.line_key, "%s", "ORD12        1");
                dbi_beginx();
                oi_delete_line(pass.context, pass.work, pass.product);
                dbi_commitx();
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        EXPECT_EQ(r.transcript.find("erase_not_available"), std::string::npos) << r.transcript;
        EXPECT_NE(r.transcript.find("(op/original_browse)"), std::string::npos) << r.transcript;
        std::vector<std::string> lines, records;
        for (const auto& l : rows_of<opdet_row>(LINES)) lines.push_back(text(field_text(l.line_key)));
        for (const auto& o : rows_of<oporigx_row>(ORIGINALS)) records.push_back(text(field_text(o.line_key)));
        for (const char* key : {"ORD12        1", "ORD12/1      1"}) {
            const bool gone = std::string(key) == c.erased;
            EXPECT_EQ(std::find(lines.begin(), lines.end(), key) == lines.end(), gone) << key;
            EXPECT_EQ(std::find(records.begin(), records.end(), key) == records.end(), gone) << key;
        }
        EXPECT_EQ(status_of("ORD12"), "4") << "line 2 keeps the base order";
    }
}

}  // namespace
