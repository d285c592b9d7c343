// The line details form of a product line on a temporary company: which
// keys act, the section, partial-release and order-type checks of F9 and
// the asset-template decision.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "common/orders/order_values/order_values.h"
#include "common/screens/testing/same_process.h"
#include "common/screens/testing/stock_test_support.h"
#include "platform/base/globals.h"
#include "platform/screen/appctx.h"
#include "records/services/narrative_codes.h"
#include "sales/line_details/line_details.h"
#include "sales/line_details/line_details_test_support.h"
#include "sales/transport_lines/transport_hooks.h"
#include "tables/stock.h"
#include "tables/transport_planning.h"
#include "tables/vat.h"

namespace {

using namespace common_test;
using namespace line_details_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int SALES_ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;
constexpr int QUOTATION = OPMODE_ORDER_ENTRY | OPMODE_QUOTATION;

stock_row widget() {
    char key[32];
    std::snprintf(key, sizeof key, "W1%-20.20s", "WIDGET");
    stock_row r = stock_test::widget_record(key, 'N', "0");
    field_set(r.unit_code, "EA");
    r.units = 100;
    r.price = 10;
    return r;
}

// One line of order DT1 loaded for amendment: 5 of the widget, ordered
// and allocated.
struct details_pass : order_line_test::order_line_blocks {
    order_decimal_formats formats{};
    double totals[11] = {};
    explicit details_pass(int mode, char status = '5') : order_line_blocks("DT1", mode) {
        header.status[0] = status;
        header.back_to_back[0] = 'n';
        context.back_orders = -1;
        context.header_x = &header_x;
        handles.header = FileOpen(OPHEAD_FILE, 2);
        handles.line = FileOpen(OPDET_FILE, 2);
        formats.value_dp = formats.currency_dp = 2;
        for (int i = 0; i < 3; ++i) {
            std::strcpy(formats.qty_format[i], "%20.0f");
            std::strcpy(formats.qty_picture[i], "N20.0");
        }
        std::strcpy(formats.value_format, "%20.2f");
        std::strcpy(formats.currency_format, "%20.2f");
        std::strcpy(formats.value_picture, "N20.2");
        std::strcpy(formats.currency_picture, "N20.2");
        context.formats = &formats;
        context.totals = totals;
        oi_tran_code_keys(context.tran_code_keys);
        opdet_new_line(work.line, work.line_x, "DT1", 1, "EA");
        work.line.line_type[0] = 'P';
        field_set(work.line.warehouse, "W1");
        field_set(work.line.product, "WIDGET");
        field_set(work.line.unit, "EA");
        field_set(work.line.vat_code, "1");
        field_set(work.line.works_order_flag, "N");
        field_set(work.line.line_state, " ");
        work.line.ordered_qty = work.line.allocated_qty = 5;
        work.line.sell_ordered_qty = work.line.sell_allocated_qty = 5;
        field_set(work.line_key, field_text(work.line.line_key));
        work.read_row = -1;
        work.image.ordered_qty = work.image.second_qty = 5;
        work.image.line_type[0] = 'P';
        field_set(work.qty_text, "5");
        field_set(work.alloc_text, "5");
        product.stock = widget();
        product.kind = LINE_KIND_PRODUCT;
        product.free_qty = 100;
        std::snprintf(product.stock_key, sizeof product.stock_key, "W1%-20.20s", "WIDGET");
    }
};

// The section services of a derived order whose line stands in section S1.
int derived(const char*) { return -1; }
void in_s1(const order_entry_context&, const line_entry_work&, char* out) { std::strcpy(out, "S1"); }
int same_section(const order_entry_context&, const line_entry_work&, const char*) { return 0; }
int exists(const order_entry_context&, const char*) { return -1; }
const opdet_section_services derived_sections = {derived, in_s1, same_section, nullptr, exists, exists,
                                                 nullptr, nullptr, nullptr};
// The sections of a base order: its line stands in S1, every code exists
// and fits.
int base(const char*) { return 0; }
const opdet_section_services base_sections = {base, in_s1, same_section, nullptr, exists, exists,
                                              nullptr, nullptr, nullptr};

int settled = 0;
int settle(order_entry_context&, line_entry_work& work, product_work&, char) {
    ++settled;
    field_set(work.line_x.templates_attached, "Y");
    return 1;
}
const opdet_template_services templates = {settle, nullptr};

// Transport planning that refuses the requirements of the first line
// it is shown and accepts them after.
int requirement_screens = 0;
std::string planned_key;
int requirements(order_entry_context&, line_entry_work& work) {
    planned_key = std::string(field_text(work.line.line_key));
    return ++requirement_screens > 1 ? 1 : 0;
}
const opdet_details_services transport = {requirements, nullptr, nullptr, nullptr, nullptr,
                                          nullptr,      nullptr, nullptr, nullptr, nullptr};

struct LineDetails : ::testing::Test {
    static void SetUpTestSuite() {
        put_row("st/stock.m", widget());
        cevat_row vat{};
        field_set(vat.vat_code, "1");
        put_row("ce/cevat.m", vat);
    }
    void SetUp() override {
        for (const char* k : {"OPSECTSPLT", "OP_INSTAL", "OPPARTREL", "OPTRANCOA", "OPTRANCOB", "OPTRANCOC",
                             "BM_INSTAL", "OPALTUNIT"})
            set_key(k, nullptr);
        install_projects({});
    }
    // Runs the step on pass under keys; the transcript. The
    // answer and the line as the step left it come back through the
    // expectations of check.
    std::string run(const std::string& keys, const std::function<void(details_pass&)>& prepare, int mode,
                    char status, int expected, const std::function<void(details_pass&)>& check = nullptr) {
        const auto r = in_process(
            [&] {
                app_context_scope app("op", "order_entry", 10);
                details_pass pass(mode, status);
                if (prepare) prepare(pass);
                const int answer = opdet_line_details(pass.context, pass.work, pass.product);
                EXPECT_EQ(answer, expected);
                if (check) check(pass);
                opdet_set_section_services(nullptr);
                opdet_set_template_services(nullptr);
            },
            keys);
        EXPECT_EQ(r.status, 0) << r.transcript;
        return r.transcript;
    }
};

TEST_F(LineDetails, F9AcceptsAndF1Abandons) {
    std::string t = run("F9\n", nullptr, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_NE(t.find("FORM details (op/order_entry)"), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    t = run("F1\n", nullptr, SALES_ORDER, '5', STEP_BACK_2);
}

TEST_F(LineDetails, F2OnAFieldWithoutBrowseSaysSoAndKeepsTheForm) {
    // Field 3 is the long description.
    const std::string t = run("TAB\nTAB\nF2\nENTER\nF9\n", nullptr, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_NE(t.find("POPUP details_no_browse"), std::string::npos) << t;
}

TEST_F(LineDetails, AnInvoicedOrderWithOriginalOrdersIgnoresEveryKeyButF1) {
    const auto frozen = [](details_pass& p) { p.context.original_orders = -1; };
    std::string t = run("F9\nF2\nF7\nF1\n", frozen, SALES_ORDER, '8', STEP_BACK_2);
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    EXPECT_EQ(t.find("UNUSED"), std::string::npos) << t;
    // A quotation is not held so, and neither is an order before despatch.
    run("F9\n", frozen, QUOTATION, '8', STEP_NEXT);
    run("F9\n", frozen, SALES_ORDER, '5', STEP_NEXT);
}

TEST_F(LineDetails, ADerivedLineInASectionIsOnlyReducedToNothing) {
    const auto sections = [](details_pass& p) {
        p.context.order_sections = -1;
        opdet_set_section_services(&derived_sections);
    };
    // Raised from 5 to 7: refused on the allocation; 0 then passes.
    std::string t = run("=7\nTAB\n=7\nF9\nENTER\n=0\nF9\n", sections, SALES_ORDER, '5', STEP_NEXT,
                        [](details_pass& p) { EXPECT_EQ(double(p.work.line.allocated_qty), 0); });
    EXPECT_NE(t.find("POPUP os_no_reduction"), std::string::npos) << t;
    EXPECT_NE(t.find("READ details.all_quantity = \"7\""), std::string::npos) << t;
    EXPECT_NE(t.find("section = \"S1\""), std::string::npos) << t;

    // Where sections may be split the quantity may change.
    set_key("OPSECTSPLT", "YES");
    t = run("=7\nTAB\n=7\nF9\n", sections, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_EQ(t.find("os_no_reduction"), std::string::npos) << t;

    // Without a section service the form offers no section at all.
    set_key("OPSECTSPLT", nullptr);
    t = run("=7\nTAB\n=7\nF9\n", [](details_pass& p) { p.context.order_sections = -1; }, SALES_ORDER, '5',
            STEP_NEXT);
    EXPECT_EQ(t.find("os_no_reduction"), std::string::npos) << t;
    EXPECT_EQ(t.find("section = \"S1\""), std::string::npos) << t;
}

// The section on the form is the line's, for the save to record: F9 hands
// on the one typed (or the one the line had), F1 hands on nothing.
TEST_F(LineDetails, TheSectionOnTheFormGoesWithTheAcceptedLine) {
    struct section_case {
        const char* what;
        std::string keys;
        int answer;
        const char* section;
    };
    const section_case cases[] = {
        {"typed and accepted", "F9\n", STEP_NEXT, "S1"},
        {"abandoned", "F1\n", STEP_BACK_2, "OLD"},
    };
    for (const section_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string t = run(
            c.keys,
            [](details_pass& p) {
                p.context.order_sections = -1;
                std::snprintf(p.work.section, sizeof p.work.section, "%s", "OLD");
                opdet_set_section_services(&base_sections);
            },
            SALES_ORDER, '5', c.answer,
            [&](details_pass& p) { EXPECT_STREQ(p.work.section, c.section); });
        EXPECT_NE(t.find("section = \"S1\""), std::string::npos) << t;
    }
}

TEST_F(LineDetails, ThePartialReleaseFlagIsYNOrDWhereDIsInstalled) {
    set_key("OP_INSTAL", "YES");
    set_key("OPPARTREL", "YES");
    const auto order_flag = [](const char* flag) {
        return [flag](details_pass& p) {
            field_set(p.header_x.partial_release, flag);
            p.product.field = 10;  // the flag: after quantities, texts, codes and unit
        };
    };
    // The flag is typed where the order releases in part: X and D are
    // refused, y is taken as Y.
    std::string t = run("=X\nF9\nENTER\n=d\nF9\nENTER\n=y\nF9\n", order_flag("Y"), SALES_ORDER, '5', STEP_NEXT,
                        [](details_pass& p) { EXPECT_EQ(p.work.line_x.partial_release[0], 'Y'); });
    EXPECT_NE(t.find("POPUP bad_part_rel_flag\n"), std::string::npos) << t;
    EXPECT_EQ(t.find("bad_part_rel_flag2"), std::string::npos) << t;

    // With D installed the line takes the order's flag, and D passes.
    install_projects({"DA0683"});
    t = run("F9\n", order_flag("D"), SALES_ORDER, '5', STEP_NEXT,
            [](details_pass& p) { EXPECT_EQ(p.work.line_x.partial_release[0], 'D'); });
    EXPECT_EQ(t.find("READ details.partial_rel_flag"), std::string::npos) << t;
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    // and anything else is refused with the message naming D.
    t = run("F9\nENTER\nF1\n", order_flag("X"), SALES_ORDER, '5', STEP_BACK_2);
    EXPECT_NE(t.find("POPUP bad_part_rel_flag2"), std::string::npos) << t;
}

TEST_F(LineDetails, AQuotationAttachesNoAssetTemplates) {
    install_projects({"DA0476"});
    const auto with_templates = [](details_pass& p) {
        opdet_set_template_services(&templates);
        p.product.stock_ext.fa_integration[0] = 'Y';
        field_set(p.work.line_x.order_type, "NEW");
        field_set(p.work.line_x.templates_attached, "Y");
    };
    run("F9\n", with_templates, QUOTATION, '1', STEP_NEXT, [](details_pass& p) {
        EXPECT_EQ(field_text(p.work.line_x.templates_attached), "N");
        EXPECT_EQ(p.work.line_x.fa_integration[0], 'Y');
        EXPECT_EQ(settled, 0);
    });
    // An order settles them through the template service.
    run("F9\n", with_templates, SALES_ORDER, '5', STEP_NEXT,
        [](details_pass&) { EXPECT_EQ(settled, 1); });
    // Without the service the line that needs them stays on the form.
    const auto needs_templates = [](details_pass& p) {
        p.product.stock_ext.fa_integration[0] = 'V';
        field_set(p.work.line_x.order_type, "NEW");
    };
    std::string t = run("F9\nENTER\n", needs_templates, SALES_ORDER, '5', STEP_SAME);
    EXPECT_NE(t.find("POPUP fa_templates_unavailable"), std::string::npos) << t;
    // A product without an asset code needs none.
    t = run("F9\n", [](details_pass& p) { field_set(p.work.line_x.order_type, "NEW"); }, SALES_ORDER, '5',
            STEP_NEXT);
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
}

TEST_F(LineDetails, ANewLinePlannedForTransportStatesItsRequirementsBeforeItIsAccepted) {
    install_projects({"DA0746", "DA0820"});
    const auto planned = [](details_pass& p) {
        opdet_set_details_services(&transport);
        p.header_x.planning_status[0] = '1';
        p.work.read_row = 0;
        p.work.last_line = 3;
        p.work.image = line_image{};
        p.work.line.allocated_qty = p.work.line.sell_allocated_qty = 0;
    };
    // Refused by the requirements screen the form stays; accepted the
    // line goes on, keyed as the order's next line.
    const std::string t = run("F9\nF9\n", planned, SALES_ORDER, '5', STEP_NEXT, [](details_pass& p) {
        EXPECT_EQ(requirement_screens, 2);
        EXPECT_EQ(planned_key, "DT1          4");
        EXPECT_EQ(p.work.line_x.planning_required[0], 'Y');
        opdet_set_details_services(nullptr);
    });
    EXPECT_NE(t.find("tplan_prompt = \"Planning\""), std::string::npos) << t;
    // Without the transport service the form offers no planning field.
    const std::string without = run(
        "F9\n", [](details_pass& p) { p.header_x.planning_status[0] = '1'; }, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_EQ(without.find("tplan_prompt = \"Planning\""), std::string::npos) << without;
}

// With transport planning's own services the requirements of a new line
// are entered on their screen and filed under the order's next line; the
// line goes on only once they are complete.
TEST_F(LineDetails, TransportPlanningsOwnScreenFilesTheRequirementsOfANewLine) {
    install_projects({"DA0746", "DA0820"});
    clear_table("op/opordtp.m");
    narr_code_row van{};
    std::memcpy(&van, "073VAN       ", 13);
    std::memcpy(van.description, "Small van", 9);
    put_row("ce/cenacode.m", van);
    const auto planned = [](details_pass& p) {
        opdet_set_details_services(tplan_details_services());
        p.header_x.planning_status[0] = '1';
        p.work.read_row = 0;
        p.work.last_line = 3;
        p.work.image = line_image{};
        p.work.line.allocated_qty = p.work.line.sell_allocated_qty = 0;
    };
    // The priority and the vehicle type are asked for before the line goes on.
    const std::string t = run("F9\nF9\nENTER\n=5\nTAB\nTAB\nTAB\n=VAN\nF9\n", planned, SALES_ORDER, '5', STEP_NEXT,
                              [](details_pass&) { opdet_set_details_services(nullptr); });
    EXPECT_NE(t.find("FORM transport_planning"), std::string::npos) << t;
    EXPECT_NE(t.find("POPUP inv_trans_priority"), std::string::npos) << t;
    const dbi_handle table(dbi_open("op/opordtp.m", 0, 0, 0));
    char key[64] = "DT1          4";
    opordtp_row row{};
    ASSERT_GE(dbi_read(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row), 0) << t;
    EXPECT_EQ(static_cast<int>(row.priority), 5);
    EXPECT_EQ(std::string(row.vehicle_type, 3), "VAN");
}

// The enquiry doubles: what each was asked, in the child that ran them.
std::string enquiries;
void trial_kit_double(const char* module, const char* application, const char* key, const char* quantity) {
    enquiries += std::string("kit ") + module + "/" + application + " [" + key + "] " + quantity + ";";
}
void stock_roll_double(const char* module, const char* application, const char* key) {
    enquiries += std::string("roll ") + module + "/" + application + " [" + key + "];";
}

TEST_F(LineDetails, F4AndF8OpenTheTrialKitAndTheStockRollOfAStockLine) {
    set_key("BM_INSTAL", "YES");
    const auto registered = [](details_pass&) {
        enquiries.clear();
        opdet_set_stock_enquiries(trial_kit_double, stock_roll_double);
    };
    std::string t = run("F4\nF8\nF9\n", registered, SALES_ORDER, '5', STEP_NEXT, [](details_pass&) {
        EXPECT_EQ(enquiries, "kit op/order_entry [W1WIDGET              ] 5;"
                             "roll op/order_entry [W1WIDGET              ];");
    });
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    // Pick confirmation names its own application.
    run("F8\nF9\n", registered, OPMODE_ORDER_ENTRY | OPMODE_PICK_CONFIRM, '5', STEP_NEXT, [](details_pass&) {
        EXPECT_EQ(enquiries, "roll op/pick_confirmation [W1WIDGET              ];");
    });
    // A quantity that does not check keeps the trial kit shut.
    run("=abc\nF4\nENTER\n=5\nF9\n", registered, SALES_ORDER, '5', STEP_NEXT,
        [](details_pass&) { EXPECT_EQ(enquiries, ""); });

    // On a service line, or without stock control, both keys do nothing.
    const auto service = [registered](details_pass& p) {
        registered(p);
        p.product.kind = LINE_KIND_SERVICE;
    };
    const auto no_stock = [registered](details_pass& p) {
        registered(p);
        p.stock_switch = 0;
    };
    for (const auto& prepare : {std::function<void(details_pass&)>(service), std::function<void(details_pass&)>(no_stock)}) {
        t = run("F4\nF8\nF9\n", prepare, SALES_ORDER, '5', STEP_NEXT,
                [](details_pass&) { EXPECT_EQ(enquiries, ""); });
        EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    }
    // Nor in direct invoice entry.
    run("F4\nF8\nF9\n", registered, OPMODE_DIRECT | OPMODE_INVOICE, '5', STEP_NEXT,
        [](details_pass&) { EXPECT_EQ(enquiries, ""); });
}

// A key line offers only keys that work: without the enquiries F4 and F8
// are not offered, only ring, and the line stays on the form; with them
// the keys are offered.
TEST_F(LineDetails, WithoutTheEnquiriesF4AndF8AreNotOfferedAndTheLineStaysOnTheForm) {
    set_key("BM_INSTAL", "YES");
    const auto none = [](details_pass&) { opdet_set_stock_enquiries(nullptr, nullptr); };
    const std::string t = run("F4\nF8\nF9\n", none, SALES_ORDER, '5', STEP_NEXT,
                              [](details_pass& p) { EXPECT_EQ(double(p.work.line.ordered_qty), 5); });
    EXPECT_EQ(t.find("POPUP"), std::string::npos) << t;
    EXPECT_EQ(t.find("F4 Trial kit"), std::string::npos) << t;
    EXPECT_EQ(t.find("F8 Future stock"), std::string::npos) << t;
    EXPECT_NE(t.find("  KEY F4\nBELL"), std::string::npos) << t;
    EXPECT_NE(t.find("  KEY F8\nBELL"), std::string::npos) << t;
    // Each enquiry registered alone offers its own key only.
    struct offer_case {
        const char* name;
        trial_kit_enquiry_fn trial_kit;
        mr_stock_roll_select_fn stock_roll;
        bool f4, f8;
    };
    static const offer_case cases[] = {{"trial kit", trial_kit_double, nullptr, true, false},
                                       {"stock roll", nullptr, stock_roll_double, false, true}};
    for (const offer_case& c : cases) {
        const std::string shown =
            run("F9\n", [&c](details_pass&) { opdet_set_stock_enquiries(c.trial_kit, c.stock_roll); }, SALES_ORDER,
                '5', STEP_NEXT);
        EXPECT_EQ(shown.find("F4 Trial kit") != std::string::npos, c.f4) << c.name << shown;
        EXPECT_EQ(shown.find("F8 Future stock") != std::string::npos, c.f8) << c.name << shown;
    }
    // Without bills of materials there is no trial kit to offer.
    set_key("BM_INSTAL", nullptr);
    const auto both = [](details_pass&) { opdet_set_stock_enquiries(trial_kit_double, stock_roll_double); };
    const std::string without = run("F4\nF9\n", both, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_EQ(without.find("F4 Trial kit"), std::string::npos) << without;
    EXPECT_NE(without.find("F8 Future stock"), std::string::npos) << without;
    EXPECT_EQ(without.find("POPUP"), std::string::npos) << without;
}

TEST_F(LineDetails, F7IsOfferedFromTheStartAndItsUnitsScreenShowsItsOwnKeys) {
    set_key("OPALTUNIT", "YES");
    const auto units = [](details_pass& p) {
        p.context.selling_units = 1;
        p.work.unit_screen = 1;
    };
    const std::string t = run("F7\nF1\nF9\n", units, SALES_ORDER, '5', STEP_NEXT);
    EXPECT_NE(t.find("FORM unit_details (op/op_mult_units)"), std::string::npos) << t;
    EXPECT_NE(t.find("KEYS \"F1 Leave   F8 Convert   F9 Accept\""), std::string::npos) << t;
    EXPECT_EQ(t.find("Leave lines"), std::string::npos) << t;
    // The form's legend offers F7 from the start, as it has two quantities.
    EXPECT_LT(t.find("F7 Unit details"), t.find("KEY F7")) << t;
}

}  // namespace

namespace {

// F2 on the VAT code takes the code chosen in the browse.
TEST_F(LineDetails, TheVatBrowseGivesTheChosenCode) {
    const auto blank_vat = [](details_pass& p) {
        p.context.vat_amendable = -1;
        field_set(p.work.line.vat_code, "");
    };
    std::string keys;
    for (int i = 0; i < 9; ++i) keys += "TAB\n";
    const std::string t = run(keys + "F2\nF9\nF9\n", blank_vat, SALES_ORDER, '5', STEP_NEXT, [](details_pass& p) {
        EXPECT_EQ(std::string(field_text(p.work.line.vat_code)), "1");
    });
    EXPECT_NE(t.find("BROWSE"), std::string::npos) << t;
}

}  // namespace
