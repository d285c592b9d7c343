// The contract details of order lines on a temporary company: the
// contracted flag and its changes, the contract, main-component and usage
// checks, the coverage taken from the work table, and the checks of the
// component an asset on a credit note belongs to. Pop-ups go to the
// script driver's transcript.
#include "sales/line_contracts/line_contracts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/stock_test_support.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "platform/base/globals.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "records/testing/read_back.h"
#include "sales/testing/shirt_line_test_support.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"
#include "common/screens/testing/same_process.h"

namespace {

using namespace common_test;

TempCompanyEnvironment* const company = temp_company();

constexpr int ORDER = OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER;

std::string raw(int length, const std::string& key) {
    std::string r(static_cast<size_t>(length), '\0');
    std::memcpy(r.data(), key.data(), key.size());
    return r;
}
void put_raw(const char* path, const std::string& row) {
    const int h = dbi_open(path, 1, 0, 1);
    ASSERT_GE(h, 0) << dbi_errmsg();
    EXPECT_GE(dbi_write(h, row.data(), static_cast<int>(row.size()), 0), 0) << path << " " << dbi_errmsg();
    dbi_close(h, 0);
}
bool has(const std::string& t, const std::string& part) { return t.find(part) != std::string::npos; }

// Contract K1 (active) of customer CUST with one coverage group G1;
// contract K2 inactive; models MV (default flag V), ME (E) and MC (C,
// allowing no usage type an order records); product SHIRT of model MV.
void contracts() {
    set_key("RB_INSTAL", "YES");
    using_forget_kept();
    for (const char* t : {"rb/rbconth.m", "rb/rbcontu.m", "rb/rbcontc.m", "rb/rbcovgp.m", "rb/rbmod.m", "rb/rbausm.m",
                          "rb/rbutype.m", "rb/rbincom.m", "rb/rbcoveq.m", "op/opdet.m", "op/opdetr.m"})
        clear_table(t);
    std::string k1 = raw(433, "K1             ");
    k1[285] = 'A';
    put_raw("rb/rbconth.m", k1);
    std::string k2 = raw(433, "K2             ");
    k2[285] = 'C';
    put_raw("rb/rbconth.m", k2);
    put_raw("rb/rbcontu.m", raw(33, "K1             CUST    "));
    put_raw("rb/rbcontc.m", raw(71, "K1             G1        "));
    put_raw("rb/rbcovgp.m", raw(108, "K1             G1        "));
    for (const auto& [model, flag] : {std::pair{"MV", 'V'}, std::pair{"ME", 'E'}, std::pair{"MC", 'C'}}) {
        std::string m = raw(85, std::string(model) + std::string(8, ' '));
        m[72] = flag;
        put_raw("rb/rbmod.m", m);
    }
    std::string metered = raw(77, "UM         ");
    metered[75] = 'Y';
    put_raw("rb/rbutype.m", metered);
    put_raw("rb/rbausm.m", raw(60, "MC        UM        "));
    clear_table("st/stock.m");
    clear_table("st/stockr.m");
    for (const auto& [product, model] : {std::pair{"SHIRT", "MV"}, std::pair{"PRESS", "ME"}}) {
        char key[24];
        std::snprintf(key, sizeof key, "W1%-20.20s", product);
        stock_row r = stock_test::widget_record(key, 'N', "0");
        stock_x x{};
        field_set(x.model_number, model);
        FXMarkColumns(8, -1);
        ASSERT_TRUE(FileWritex(8, 1, -1, &r, &x, 0, sizeof r, sizeof x));
    }
}

struct contract_pass : line_entry_test::shirt_line_blocks {
    opdet_contract_field_numbers fields{1, 2, 3, 4, 0};
    explicit contract_pass(const char* product = "SHIRT") : shirt_line_blocks(ORDER) {
        field_set(work.line.product, product);
        std::snprintf(work.line.line_key, sizeof work.line.line_key, "%-10.10s%4d", "A100", 1);
        work.line.ordered_qty = 2;
        char key[24];
        std::snprintf(key, sizeof key, "W1%-20.20s", product);
        opdet_contract_defaults(work, key, ORDER);
    }
    void set(char flag, const char* contract, const char* group, const char* system, char main) {
        work.line_x.contracted[0] = flag;
        field_set(work.line_x.contract_number, contract);
        field_set(work.line_x.coverage_group, group);
        field_set(work.line_x.temp_system_number, system);
        work.line_x.main_component[0] = main;
    }
    bool check() { return opdet_contract_check(context, work, fields, 9); }
};

// The contracted flag: a model's 'V' leaves it to the clerk, who may not
// type anything but N, C, E or S; once a line is equipment it may only
// become a system or not contracted.
TEST(LineContracts, TheContractedFlagFollowsTheModelAndItsAllowedChanges) {
    contracts();
    struct flag_case {
        const char* product;
        char typed;
        bool valid;
        const char* popup;
        char kept;
    };
    const flag_case cases[] = {
        {"SHIRT", 'X', false, "POPUP invalid_contracted", ' '},
        {"SHIRT", 'N', true, nullptr, 'N'},
        {"PRESS", 'C', false, "POPUP invalid_contracted_E", 'E'},
        {"PRESS", 'S', true, nullptr, 'S'},
    };
    for (const flag_case& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                contract_pass p(c.product);
                if (std::string(c.product) == "SHIRT") {
                    // The model says V: the flag starts blank, typed by the clerk.
                    EXPECT_EQ(p.work.line_x.contracted[0], ' ');
                    EXPECT_TRUE(opdet_contract_current().entry_switch);
                } else {
                    EXPECT_EQ(p.work.line_x.contracted[0], 'E');
                    // The clerk may change an equipment line's flag.
                    opdet_contract_current().entry_switch = true;
                }
                p.set(c.typed, c.typed == 'N' ? "" : "K1", c.typed == 'N' ? "" : "G1",
                      c.typed == 'N' ? "" : "T1", c.typed == 'N' ? 'N' : 'Y');
                EXPECT_EQ(opdet_contracted_check(p.work), c.valid ? -1 : 0) << c.typed;
                EXPECT_EQ(p.work.line_x.contracted[0], c.kept) << c.typed;
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.popup) EXPECT_TRUE(has(r.transcript, c.popup)) << c.typed << r.transcript;
        else EXPECT_FALSE(has(r.transcript, "POPUP invalid_contracted")) << c.typed << r.transcript;
    }
}

// The checks of a whole line, each case a line that one check refuses
// (or none), with the field it goes back to.
TEST(LineContracts, TheChecksOfALineInOrderAndTheFieldEachGoesBackTo) {
    contracts();
    struct line_case {
        const char* what;
        char flag;
        const char* contract;
        const char* system;
        char main;
        const char* model;
        int field;  // 0 valid
        const char* popup;
    };
    const line_case cases[] = {
        {"equipment main", 'E', "K1", "T1", 'Y', "", 0, nullptr},
        {"blank contract", 'E', "", "T1", 'Y', "", 2, "POPUP file_row_key_blank"},
        {"not a user", 'E', "K2", "T1", 'Y', "", 2, "POPUP not_auth_user"},
        {"blank main flag", 'E', "K1", "T1", ' ', "", 4, "POPUP blank_main"},
        {"main not equipment", 'N', "", "", 'Y', "", 4, "POPUP main_comp_invalid"},
        {"blank system", 'E', "K1", "", 'Y', "", 3, "POPUP blank_system"},
        {"system not equipment", 'N', "", "T1", 'N', "", 3, "POPUP system_equip_only"},
        {"no usage type", 'C', "K1", "", 'N', "MX", 9, "POPUP no_allow_usage_type"},
    };
    for (const line_case& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                contract_pass p;
                opdet_contract_current().entry_switch = false;
                p.set(c.flag, c.contract, "G1", c.system, c.main);
                opdet_contract_current().opened_contract = c.contract;
                field_set(p.work.line_x.model_number, c.model);
                EXPECT_EQ(p.check(), c.field == 0) << c.what;
                EXPECT_EQ(p.fields.result, c.field) << c.what;
            },
            "ENTER\nENTER\nENTER\n");
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        if (c.popup) EXPECT_TRUE(has(r.transcript, c.popup)) << c.what << r.transcript;
        else EXPECT_FALSE(has(r.transcript, "POPUP")) << c.what << r.transcript;
    }
}

// Two equipment lines of one system both marked main: the second is
// refused; a system whose lines are none of them main is reported once
// for each of its lines as line entry ends.
TEST(LineContracts, MainComponentsOfTheOrdersSystems) {
    contracts();
    auto line = [](int number, const char* system, char main) {
        opdet_row row{};
        opdet_x x{};
        std::snprintf(row.line_key, sizeof row.line_key, "%-10.10s%4d", "A100", number);
        row.line_type[0] = 'P';
        row.ordered_qty = 2;
        x.contracted[0] = 'E';
        field_set(x.contract_number, "K1");
        field_set(x.coverage_group, "G1");
        field_set(x.temp_system_number, system);
        x.main_component[0] = main;
        FXMarkColumns(45, -1);
        ASSERT_TRUE(FileWritex(45, 1, -1, &row, &x, 0, sizeof row, sizeof x));
    };
    line(1, "T1", 'Y');
    line(2, "T2", 'N');
    line(3, "T2", 'N');
    const child_result r = in_process(
        [] {
            setapp("op", "order_entry", 1);
            opdet_main_component_list_load("A100");
            contract_pass p;
            std::snprintf(p.work.line.line_key, sizeof p.work.line.line_key, "%-10.10s%4d", "A100", 4);
            opdet_contract_current().entry_switch = false;
            p.set('E', "K1", "G1", "T1", 'Y');
            opdet_contract_current().opened_contract = "K1";
            EXPECT_FALSE(p.check());
            EXPECT_EQ(p.fields.result, 3);
            opdet_main_component_list_check();
        },
        "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "POPUP main_already")) << r.transcript;
    EXPECT_EQ(read_back::count_of(r.transcript, "POPUP no_main_component"), 2) << r.transcript;
}

// The coverage of a line whose contract has one group: taken without a
// browse, and the work table it came from is gone afterwards.
TEST(LineContracts, OneCoverageRowIsTakenWithoutABrowseAndItsWorkTableIsDropped) {
    contracts();
    std::string table;
    const child_result r = in_process(
        [&] {
            setapp("op", "order_entry", 1);
            contract_pass p;
            p.set('E', "K1", "", "T1", 'Y');
            EXPECT_EQ(opdet_coverage_browse("CUST", p.work, true, false, 1, false), -1);
            EXPECT_EQ(std::string(rtrim(field_text(p.work.line_x.coverage_group))), "G1");
            table = opdet_coverage_last_table();
            EXPECT_EQ(dbi_exists(table.c_str()), 0) << table;
        },
        "");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "BROWSE")) << r.transcript;
}

// The component an asset on a credit note belongs to.
TEST(LineContracts, TheComponentOfACreditedAsset) {
    contracts();
    put_raw("rb/rbcoveq.m", raw(241, "K1             CUST    G1        S00001              "));
    std::string live = raw(415, "S00001    00002     ");
    live[133] = 'A';
    put_raw("rb/rbincom.m", live);
    std::string ended = raw(415, "S00001    00003     ");
    ended[133] = 'T';
    put_raw("rb/rbincom.m", ended);
    struct component_case {
        const char* contract;
        const char* system;
        const char* component;
        int answer;
        int field;
        const char* popup;
    };
    const component_case cases[] = {
        {"", "", "", -1, 0, nullptr},
        {"K1", "", "", 0, 2, "POPUP all_contract_fields"},
        {"K2", "S00001", "00002", 0, 1, "POPUP inactive_contract"},
        {"K1", "S00009", "00002", 0, 2, "POPUP invalid_contract_sys"},
        {"K1", "S00001", "00003", 0, 3, "POPUP terminated_component"},
        {"K1", "S00001", "00002", -1, 0, nullptr},
    };
    for (const component_case& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                int field = -7;
                EXPECT_EQ(opdet_component_fields_check(c.contract, c.system, c.component, &field), c.answer);
                EXPECT_EQ(field, c.field);
            },
            "ENTER\n");
        EXPECT_EQ(r.status, 0) << r.transcript;
        if (c.popup) EXPECT_TRUE(has(r.transcript, c.popup)) << c.contract << c.system << r.transcript;
        else EXPECT_FALSE(has(r.transcript, "POPUP")) << r.transcript;
    }
}

// System S00001 of contract K1, covered for customer CUST: components
// 00001 and 00002 live, 00003 terminated; the asset register knows asset
// A1 as component 00002 of the system.
void installed_system() {
    contracts();
    for (const char* t : {"rb/rbincom.m", "rb/rbcoveq.m", "fa/famastc.m"}) clear_table(t);
    put_raw("rb/rbcoveq.m", raw(241, "K1             CUST    G1        S00001              "));
    for (const auto& [component, status] :
         {std::pair{"00001", 'A'}, std::pair{"00002", 'A'}, std::pair{"00003", 'T'}}) {
        std::string row = raw(415, std::string("S00001    ") + component + "     ");
        std::memcpy(row.data() + 112, "PRESS", 5);
        row[133] = status;
        put_raw("rb/rbincom.m", row);
    }
    std::string asset = raw(98, "A1");
    std::memcpy(asset.data() + 58, "S00001", 6);
    std::memcpy(asset.data() + 70, "00002", 5);
    std::memcpy(asset.data() + 82, "K1", 2);
    put_raw("fa/famastc.m", asset);
}

// The component entry of a credited asset as the clerk answers it: what
// it refuses, what it keeps on the line, and the component that must take
// over when the first one of the system is credited.
TEST(LineContracts, TheComponentEntryOfACreditedAsset) {
    installed_system();
    const std::string fields = "=K1\nTAB\n=S00001\nTAB\n";
    struct entry_case {
        const char* what;
        std::string keys;
        bool accepted;
        const char* component;
        const char* new_component;
        std::vector<const char*> popups;
    };
    const entry_case cases[] = {
        {"only the contract", "=K1\nF9\nENTER\nF1\n", false, "", "", {"POPUP all_contract_fields"}},
        {"a live component", fields + "=00002\nF9\n", true, "00002", "", {}},
        {"a terminated one, then a live one", fields + "=00003\nF9\nENTER\n=00002\nF9\n", true, "00002", "",
         {"POPUP terminated_component"}},
        {"the first, no successor chosen", fields + "=00001\nF9\nF1\nENTER\nF1\n", false, "", "",
         {"POPUP new_comp_required"}},
        {"the first, 00002 takes over", fields + "=00001\nF9\nF9\n", true, "00001", "00002", {}},
        {"from the asset browse by contract", "=K1\nF2\nDOWN\nDOWN\nF9\nF9\nF9\n", true, "00002", "", {}},
    };
    for (const entry_case& c : cases) {
        const child_result r = in_process(
            [&] {
                setapp("op", "order_entry", 1);
                contract_pass p;
                field_set(p.work.line_x.cn_contract_number, "OLD");
                EXPECT_EQ(opdet_component_entry(p.work, "00001     "), c.accepted) << c.what;
                const opdet_x& x = p.work.line_x;
                EXPECT_EQ(std::string(rtrim(field_text(x.cn_component_number))), c.component) << c.what;
                EXPECT_EQ(std::string(rtrim(field_text(x.cn_new_main_comp))), c.new_component) << c.what;
                EXPECT_EQ(std::string(rtrim(field_text(x.cn_contract_number))), c.accepted ? "K1" : "") << c.what;
                EXPECT_EQ(std::string(rtrim(field_text(x.cn_system_number))), c.accepted ? "S00001" : "")
                    << c.what;
            },
            c.keys);
        EXPECT_EQ(r.status, 0) << c.what << r.transcript;
        for (const char* popup : c.popups) EXPECT_TRUE(has(r.transcript, popup)) << c.what << r.transcript;
        if (c.popups.empty()) {
            EXPECT_FALSE(has(r.transcript, "POPUP")) << c.what << r.transcript;
        }
    }
}

// The successor browse lists only the live components of the system other
// than its first.
TEST(LineContracts, OnlyLiveLaterComponentsMayTakeOver) {
    installed_system();
    const child_result r = in_process(
        [&] {
            setapp("op", "order_entry", 1);
            char chosen[11] = {};
            opdet_new_component_browse("S00001", chosen);
            EXPECT_STREQ(chosen, "00002");
        },
        "F9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "S00001    00002")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "S00001    00001")) << r.transcript;
    EXPECT_FALSE(has(r.transcript, "S00001    00003")) << r.transcript;
}

// F2 on the contract fields: the coverage of all the customer's contracts
// is browsed even when there is one row, and the row chosen sets the
// line's contract and group.
TEST(LineContracts, CoverageChosenOverAllTheCustomersContracts) {
    contracts();
    std::string k3 = raw(433, "K3             ");
    k3[285] = 'A';
    put_raw("rb/rbconth.m", k3);
    put_raw("rb/rbcontu.m", raw(33, "K3             CUST    "));
    put_raw("rb/rbcontc.m", raw(71, "K3             G3        "));
    put_raw("rb/rbcovgp.m", raw(108, "K3             G3        "));
    const child_result r = in_process(
        [&] {
            setapp("op", "order_entry", 1);
            contract_pass p;
            p.set('E', "", "", "T1", 'Y');
            opdet_coverage_choose(p.work, "CUST");
            EXPECT_EQ(std::string(rtrim(field_text(p.work.line_x.contract_number))), "K3");
            EXPECT_EQ(std::string(rtrim(field_text(p.work.line_x.coverage_group))), "G3");
            EXPECT_EQ(dbi_exists(opdet_coverage_last_table().c_str()), 0);
        },
        "DOWN\nF9\n");
    EXPECT_EQ(r.status, 0) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "BROWSE")) << r.transcript;
    EXPECT_TRUE(has(r.transcript, "K1")) << r.transcript;
}

// A fatal end while the clerk browses the coverage (here the script runs
// out) leaves no work table behind.
TEST(LineContracts, TheCoverageWorkTableGoesOnAFatalEnd) {
    contracts();
    const std::string seen = (temp_company()->root() / "coverage-table-after-fatal").string();
    std::filesystem::remove(seen);
    static std::string seen_path;
    seen_path = seen;
    const child_result r = in_child(
        [&] {
            setapp("op", "order_entry", 1);
            // The table is looked for here once the child has ended, so
            // the order of the finish handlers does not matter.
            onfinish(0, [] {
                const std::string table = opdet_coverage_last_table();
                if (FILE* f = std::fopen(seen_path.c_str(), "w")) {
                    std::fprintf(f, "%s", table.c_str());
                    std::fclose(f);
                }
            });
            contract_pass p;
            p.set('E', "K1", "", "T1", 'Y');
            opdet_coverage_browse("CUST", p.work, true, false, 0, false);
            ADD_FAILURE() << "the browse came back without a key";
        },
        "");
    EXPECT_NE(r.status, 0) << r.transcript;
    std::ifstream in(seen);
    std::string table;
    in >> table;
    ASSERT_FALSE(table.empty()) << r.transcript;
    EXPECT_EQ(dbi_exists(table.c_str()), 0) << table;
}

}  // namespace
