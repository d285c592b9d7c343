// Despatch groups on a temporary company: the group numbers, what may go
// on a group and what is refused, the lines collected for the despatch
// orders, the statuses and the lookup of a line's group.
#include "common/orders/despatch_groups/despatch_groups.h"
#include "common/orders/despatch_groups/despatch_group_browse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/original_orders/original_orders_test_support.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/lists/list_browse.h"
#include "records/testing/backend_company.h"
#include "tables/despatch_groups.h"
#include "tables/original_orders.h"
#include "tables/sales_orders.h"

namespace {

using namespace common_test;
using namespace original_orders_test;

const auto* env = temp_company();

constexpr const char* GROUPS = "op/opdesp.m";
constexpr const char* DETAILS = "op/opdespd.m";
constexpr const char* GROUP_ORDERS = "op/opdespo.m";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

ophead_row header(const char* order, char status, const char* pick_list = "") {
    ophead_row r{};
    field_set(r.order_number, order);
    r.status[0] = status;
    field_set(r.customer, "C1");
    field_set(r.picking_status, pick_list);
    return r;
}

opdet_row line(const char* order, int number, char type, double ordered, double allocated,
               const char* bundle_link = "", char state = ' ') {
    opdet_row r{};
    std::snprintf(r.line_key, sizeof r.line_key, "%-10.10s%4d", order, number);
    r.line_type[0] = type;
    r.line_state[0] = state;
    field_set(r.warehouse, "W1");
    field_set(r.product, "BOLT");
    r.ordered_qty = r.sell_ordered_qty = ordered;
    r.allocated_qty = r.sell_allocated_qty = allocated;
    r.net_value = ordered * 10;
    r.unit_weight = 1.5;
    field_set(r.bundle_link, bundle_link);
    return r;
}

opdesp_row group_head(const char* number, const char* status = "") {
    opdesp_row r{};
    std::snprintf(r.group_number, sizeof r.group_number, "%s", number);
    field_set(r.status, status);
    return r;
}

opdespd_row detail(const char* group, const std::string& key2) {
    opdespd_row d{};
    std::memcpy(d.group_number, (std::string(group) + "    ").data(), 10);
    std::memcpy(d.order_number, key2.data(), 10);
    std::memcpy(d.item, key2.data() + 10, 10);
    d.detail_type[0] = key2[20];
    return d;
}

opdespo_row group_order(const char* group, const char* order, const char* despatch = "") {
    opdespo_row r{};
    std::snprintf(r.group_number, sizeof r.group_number, "%-10.10s", group);
    std::snprintf(r.source_order, sizeof r.source_order, "%-10.10s", order);
    std::snprintf(r.despatch_order, sizeof r.despatch_order, "%-10.10s", despatch);
    return r;
}

std::string text(std::string_view s) { return std::string(rtrim(s)); }

dg_entry_row entry(const char* order, const char* item = "") {
    dg_entry_row r;
    std::snprintf(r.order, sizeof r.order, "%s", order);
    std::snprintf(r.item, sizeof r.item, "%s", item);
    return r;
}

class DespatchGroups : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* t : {GROUPS, DETAILS, GROUP_ORDERS, ORIGINALS, LINES, HEADERS, SECTIONS}) clear_table(t);
        set_projects({"DA0277", "DA0282"});
    }
    void TearDown() override { set_projects({}); }
};

// ---------------------------------------------------------------- numbering

TEST_F(DespatchGroups, GroupNumbersSkipThoseInUseAndWrapToOne) {
    struct number_case {
        const char* last;
        std::vector<const char*> taken;
        const char* next;
    };
    const std::vector<number_case> cases = {
        {"4", {"000005    ", "000006    "}, "000007"},
        {"999999", {}, "000001"},
        {"999998", {}, "999999"},
        {"999999", {"000001    ", "000002    "}, "000003"},
    };
    for (const number_case& c : cases) {
        clear_table(GROUPS);
        for (const char* t : c.taken) put_row(GROUPS, group_head(t));
        set_key("OPLASTDESP", c.last);
        char number[DG_NUMBER_SIZE] = {};
        EXPECT_EQ(dg_next_number(FileOpen(OPDESP_FILE, 1), number), 0) << c.last;
        EXPECT_EQ(std::string(number), std::string(c.next) + "    ") << c.last;
        EXPECT_EQ(key_value("OPLASTDESP"), c.next) << c.last;
    }
    // Without the key nothing is given out.
    set_key("OPLASTDESP", nullptr);
    const child_result run = in_process([] {
        char number[DG_NUMBER_SIZE] = "unchanged";
        EXPECT_EQ(dg_next_number(FileOpen(OPDESP_FILE, 1), number), -1);
        EXPECT_STREQ(number, "unchanged");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP lastdesp_not_found")) << run.transcript;
}

// With every number from 1 to 999999 taken the search stops after one
// cycle: no number is given out and the key keeps its value. The numbers
// in use stand in a table keyed as the group headers are (999999 header
// rows themselves would take some 400 MB), in a company of the runtime's
// own store whatever the back end of the test's: the search is what is
// tried here, and a million rows written one by one to a server take
// minutes.
TEST_F(DespatchGroups, EveryNumberTakenGivesNumbersExhaustedAfterOneCycle) {
    if (!std::filesystem::exists(temp_company()->root() / "numbers")) {
        ASSERT_EQ(db_company_create_on("numbers", "Numbers in use", db_backend::native, ""), 0) << dbi_errmsg();
    }
    const std::string path = (temp_company()->root() / "numbers" / "all_groups.t").string();
    dbi_drop(path.c_str(), 0, 0);
    ASSERT_EQ(dbi_create(path.c_str(), 0, 12, 0, 1, {{0, 10}}), 0) << dbi_errmsg();
    dbi_handle taken;
    AOpen(path.c_str(), nullptr, 2, taken.out(), 0, 0);
    ASSERT_TRUE(taken.ok());
    {
        dbi_transaction transaction;
        char row[12] = {};
        for (int n = 1; n <= 999999; ++n) {
            std::snprintf(row, sizeof row, "%6.6d    ", n);
            ASSERT_EQ(dbi_write(taken.get(), row, sizeof row, 0), 0) << n;
        }
        ASSERT_EQ(transaction.commit(), 0);
    }
    taken.reset();
    set_key("OPLASTDESP", "000500");
    const child_result run = in_process([&path] {
        dbi_handle all;
        AOpen(path.c_str(), nullptr, 2, all.out(), 0, 0);
        char number[DG_NUMBER_SIZE] = "unchanged";
        EXPECT_EQ(dg_next_number(all.get(), number), -1);
        EXPECT_STREQ(number, "unchanged");
    }, "ENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP numbers_exhausted (\"OPLASTDESP\")")) << run.transcript;
    EXPECT_EQ(key_value("OPLASTDESP"), "000500");
    // One number freed is found, however far round the cycle it lies.
    AOpen(path.c_str(), nullptr, 2, taken.out(), 0, 0);
    const int handle = taken.get();
    char key[DG_KEY_BUFFER] = "000499    ";
    ASSERT_GE(ARead(handle, DBI_EQUAL, key, 1, 1, nullptr, 0), 0);
    ASSERT_EQ(AErase(handle), 0);
    char number[DG_NUMBER_SIZE] = {};
    EXPECT_EQ(dg_next_number(handle, number), 0);
    EXPECT_STREQ(number, "000499    ");
    EXPECT_EQ(key_value("OPLASTDESP"), "000499");
    taken.reset();
    dbi_drop(path.c_str(), 0, 0);
}

TEST_F(DespatchGroups, ARunWithoutAClerkGivesUpOnAHeldKey) {
    set_key("OPLASTDESP", "000010");
    with_row_locked("sysdir.m", "OPLASTDESP", [] {
        const child_result run = in_process([] {
            char number[DG_NUMBER_SIZE] = {};
            EXPECT_EQ(dg_next_number(FileOpen(OPDESP_FILE, 1), number), -1);
        }, "", "t1", false);
        EXPECT_EQ(run.status, 0);
    });
    EXPECT_EQ(key_value("OPLASTDESP"), "000010");
}

// Processes numbering groups at once, on either back end: every group
// gets a number of its own and the key ends on the last one given out.
class GroupNumbersAtOnce : public BackendCompanyTest {};

TEST_P(GroupNumbersAtOnce, ProcessesMakingGroupsAtOnceGetDistinctNumbers) {
    clear_table(GROUPS);
    set_key("OPLASTDESP", "000100");
    constexpr int processes = 4, each = 5;
    const std::string name = company();
    dbi_shutdown();
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            db_company_open(name.c_str());
            int status = 0;
            for (int i = 0; i < each && status == 0; ++i) {
                dbi_transaction transaction;
                char number[DG_NUMBER_SIZE] = {};
                opdesp_row head{};
                if (dg_next_number(FileOpen(OPDESP_FILE, 1), number) != 0) status = 1;
                else if ((head = group_head(number), dg_head_write(4, FileOpen(OPDESP_FILE, 1), &head)) != -1)
                    status = 2;
                else if (transaction.commit() < 0)
                    status = 3;
            }
            run_finish_handlers();
            std::fflush(nullptr);
            _exit(status);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    }
    db_company_open(name.c_str());
    std::set<std::string> numbers;
    for (const opdesp_row& g : rows_of<opdesp_row>(GROUPS)) numbers.insert(text(field_text(g.group_number)));
    EXPECT_EQ(numbers.size(), static_cast<size_t>(processes * each));
    EXPECT_EQ(key_value("OPLASTDESP"), "000120");
}

BACKEND_TESTS(GroupNumbersAtOnce);

// ---------------------------------------------------------------- the checks

// Order A1 with lines 1 (product), 2 (bundle) and 3 (its component);
// order B1 cut into section S1 (line 1) and line 2 moved to B1/1.
void orders_on_file() {
    put_row(HEADERS, header("A1", '4'));
    put_row(HEADERS, header("A2", '5', "000123"));
    put_row(HEADERS, header("A3", '7'));
    put_row(HEADERS, header("B1", '4'));
    put_row(HEADERS, header("B1/1", '5'));
    put_row(LINES, line("A1", 1, 'P', 5, 5));
    put_row(LINES, line("A1", 2, 'B', 1, 1));
    put_row(LINES, line("A1", 3, 'P', 2, 2, "B   2"));
    put_row(LINES, line("B1", 1, 'P', 4, 4));
    put_row(LINES, line("B1/1", 2, 'P', 3, 3));
    put_row(LINES, line("B1", 3, 'P', 3, 3));
    put_row(ORIGINALS, link("B1", 1, "B1", 1, "S1"));
    put_row(ORIGINALS, link("B1/1", 2, "B1", 2));
    put_row(ORIGINALS, link("B1", 3, "B1", 3));
    opsect_row s{};
    std::snprintf(s.base_order, sizeof s.base_order + 1, "%-10.10s", "B1");
    std::snprintf(s.section_code, sizeof s.section_code, "%-10.10s", "S1");
    put_row(SECTIONS, s);
}

TEST_F(DespatchGroups, WhatMayGoOnAGroupAndWhatIsRefused) {
    orders_on_file();
    // On file: A1 whole on group 000001, line B1 3 on group 000002;
    // section S2 of B1, whose line went to the derived order B1/1.
    put_row(DETAILS, detail("000001", dg_order_key("A1")));
    put_row(LINES, line("B1/1", 4, 'P', 1, 1));
    put_row(ORIGINALS, link("B1/1", 4, "B1", 4, "S2"));
    opsect_row s2{};
    std::snprintf(s2.base_order, sizeof s2.base_order + 1, "%-10.10s", "B1");
    std::snprintf(s2.section_code, sizeof s2.section_code, "%-10.10s", "S2");
    put_row(SECTIONS, s2);
    put_row(DETAILS, detail("000002", dg_line_key("B1", "3")));
    struct check_case {
        const char* what;
        int mode;
        const char* group;
        dg_entry_row row;
        const char* refusal;  // "" passes
    };
    const std::vector<check_case> cases = {
        {"a whole order again", DG_ORDERS, "000003", entry("A1"), "order_on_despg"},
        {"a line of a grouped order", DG_LINES, "000003", entry("A1", "1"), "order_on_desp"},
        {"a section of a grouped order", DG_SECTIONS, "000003", entry("A1", "S1"), "order_on_desp"},
        {"a line grouped already", DG_LINES, "000003", entry("B1", "3"), "linen_on_despg"},
        {"a missing order", DG_ORDERS, "000003", entry("ZZ"), "order_missing"},
        {"an order despatched", DG_ORDERS, "000003", entry("A3"), "bad_order_status"},
        {"an order on a picking list", DG_ORDERS, "000003", entry("A2"), "print_desp_note"},
        {"a missing line", DG_LINES, "000003", entry("B1", "9"), "order_line_miss"},
        {"a line with a section", DG_LINES, "000003", entry("B1", "1"), "os_line_has_section"},
        {"a missing section", DG_SECTIONS, "000003", entry("B1", "S9"), "order_section_miss"},
        {"a section", DG_SECTIONS, "000003", entry("B1", "S1"), ""},
        {"a line moved to a derived order", DG_LINES, "000003", entry("B1/1", "2"), "linen_on_desp"},
        {"a section whose lines went to a derived order", DG_SECTIONS, "000003", entry("B1", "S2"),
         "section_on_desp"},
    };
    for (const check_case& c : cases) {
        const child_result run = in_process([&] {
            int failing = -1;
            const int result = dg_detail_check(&failing, c.mode, FileOpen(OPDESPD_FILE, 1), c.group, &c.row, 1);
            EXPECT_EQ(result, *c.refusal ? 0 : -1) << c.what;
        }, "ENTER\n");
        EXPECT_EQ(run.status, 0) << c.what << run.transcript;
        if (*c.refusal)
            EXPECT_TRUE(has(run.transcript, std::string("POPUP ") + c.refusal)) << c.what << run.transcript;
        else
            EXPECT_FALSE(has(run.transcript, "POPUP")) << c.what << run.transcript;
    }
}

TEST_F(DespatchGroups, ABundleComponentIsRefusedAndSectionsRefuseTheWholeOrder) {
    orders_on_file();
    // The component is refused; the rows after a refusal are not looked at.
    const dg_entry_row rows[] = {entry("A1", "1"), entry("A1", "3"), entry("ZZ", "1")};
    child_result run = in_process([&] {
        int failing = -1;
        EXPECT_EQ(dg_detail_check(&failing, DG_LINES, FileOpen(OPDESPD_FILE, 1), "000003", rows, 3), 0);
        EXPECT_EQ(failing, 1);
    }, "ENTER\n");
    EXPECT_TRUE(has(run.transcript, "POPUP order_line_bcomp")) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "order_line_miss")) << run.transcript;
    // Section S1 of B1 on group 000003: B1 whole is refused there.
    const dg_entry_row section = entry("B1", "S1");
    ASSERT_EQ(dg_detail_add(DG_SECTIONS, FileOpen(OPDESPD_FILE, 1), "000003", &section, 1), 1);
    run = in_process([&] {
        const dg_entry_row whole = entry("B1");
        int failing = -1;
        EXPECT_EQ(dg_detail_check(&failing, DG_ORDERS, FileOpen(OPDESPD_FILE, 1), "000003", &whole, 1), 0);
        // ... and the section cannot go on another group.
        EXPECT_EQ(dg_detail_check(&failing, DG_SECTIONS, FileOpen(OPDESPD_FILE, 1), "000004", &section, 1), 0);
    }, "ENTER\nENTER\n");
    EXPECT_TRUE(has(run.transcript, "POPUP sections_on_desp")) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP section_on_despg")) << run.transcript;
    // A whole order put on a group: neither it nor a line of it again.
    const dg_entry_row whole = entry("A1");
    ASSERT_EQ(dg_detail_add(DG_ORDERS, FileOpen(OPDESPD_FILE, 1), "000005", &whole, 1), 1);
    const auto details = rows_of<opdespd_row>(DETAILS);
    ASSERT_EQ(details.size(), 2u);
    // The order's totals: values 50 + 10 + 20, weights 1.5 each.
    for (const opdespd_row& d : details) {
        if (d.detail_type[0] != 'O') continue;
        EXPECT_DOUBLE_EQ(static_cast<double>(d.value_total), 80.0);
        EXPECT_DOUBLE_EQ(static_cast<double>(d.weight_total), 4.5);
    }
    EXPECT_EQ(dg_detail_add(DG_ORDERS, FileOpen(OPDESPD_FILE, 1), "000006", &whole, 1), -1)
        << "the second detail of an order is refused by the table itself";
    EXPECT_EQ(rows_of<opdespd_row>(DETAILS).size(), 2u);
}

// ---------------------------------------------------------------- collecting

TEST_F(DespatchGroups, TheLinesOfTheDespatchOrders) {
    orders_on_file();
    put_row(HEADERS, header("C1", '6'));
    put_row(LINES, line("C1", 1, 'P', 2, 2));
    put_row(HEADERS, header("D1", '4'));
    put_row(LINES, line("D1", 1, 'P', 4, 3));  // short
    put_row(LINES, line("D1", 2, 'P', 4, 4));
    for (const std::string& key : {dg_line_key("A1", "2"), dg_line_key("D1", "1"), dg_line_key("D1", "2"),
                                   dg_section_key("B1", "S1"), dg_order_key("C1")})
        put_row(DETAILS, detail("000007", key));
    const std::vector<std::string> keys =
        dg_collect_lines(FileOpen(OPDESPD_FILE, 1), "000007", FileOpen(OPDESPO_FILE, 1));
    // The bundle line brings its component; the short line is left out;
    // the section brings its record's line; C1 at '6' brings none.
    const std::vector<std::string> expected = {"A1           2", "A1           3", "B1           1",
                                               "D1           2"};
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, expected);
    std::vector<std::string> orders;
    for (const opdespo_row& r : rows_of<opdespo_row>(GROUP_ORDERS))
        orders.push_back(text(field_text(r.source_order)) + ">" + text(field_text(r.despatch_order)));
    // C1 is its own despatch order.
    EXPECT_EQ(orders, (std::vector<std::string>{"A1>", "B1>", "C1>C1", "D1>"}));
    EXPECT_EQ(dg_order_count("000007", FileOpen(OPDESPO_FILE, 1)), 4);
    EXPECT_EQ(dg_has_order("000007", "C1"), -1);
    EXPECT_EQ(dg_has_order("000007", "ZZ"), 0);
    // Collected again, the rows stand as they are.
    clear_table(GROUP_ORDERS);
    put_row(GROUP_ORDERS, group_order("000007", "A1", "A1/1"));
    dg_collect_lines(FileOpen(OPDESPD_FILE, 1), "000007", FileOpen(OPDESPO_FILE, 1));
    EXPECT_EQ(text(field_text(rows_of<opdespo_row>(GROUP_ORDERS).front().despatch_order)), "A1/1");
    // A derived order on a group is its own despatch order.
    put_row(DETAILS, detail("000007", dg_line_key("B1/1", "2")));
    dg_note_derived_orders(FileOpen(OPDESPD_FILE, 1), "000007", FileOpen(OPDESPO_FILE, 1));
    char despatch[DG_NUMBER_SIZE] = "", pick[8] = "", status[3] = "";
    dg_despatch_order_of("000007", "B1/1", despatch, pick, status);
    EXPECT_EQ(text(despatch), "B1/1");
    EXPECT_EQ(status[0], '5');
    dg_despatch_order_of("000007", "ZZ", despatch, pick, status);
    EXPECT_EQ(text(despatch), "");
    put_row(DETAILS, detail("000007", dg_line_key("X9", "1")));  // a detail whose order is gone
    // Erasing the group's details takes their orders' rows with them.
    EXPECT_EQ(dg_erase_details(FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPO_FILE, 1), "000007"), 7);
    EXPECT_TRUE(rows_of<opdespd_row>(DETAILS).empty());
    EXPECT_TRUE(rows_of<opdespo_row>(GROUP_ORDERS).empty());
}

TEST_F(DespatchGroups, DetailAndGroupStatuses) {
    orders_on_file();
    put_row(HEADERS, header("C1", '6'));
    put_row(HEADERS, header("E1", '5'));
    put_row(LINES, line("B1", 4, 'P', 3, 0, "", 'B'));
    put_row(DETAILS, detail("000008", dg_order_key("C1")));
    put_row(DETAILS, detail("000008", dg_order_key("E1")));
    put_row(DETAILS, detail("000008", dg_line_key("A1", "1")));
    put_row(DETAILS, detail("000008", dg_line_key("A1", "7")));
    put_row(DETAILS, detail("000008", dg_order_key("B1")));
    put_row(DETAILS, detail("000008", dg_section_key("B1", "S1")));
    put_row(DETAILS, detail("000008", dg_order_key("GONE")));
    put_row(DETAILS, detail("000009", dg_order_key("A1")));
    put_row(GROUP_ORDERS, group_order("000009", "A1", "A1/1"));
    const child_result run = in_process([] {
        std::string letters;
        for (const opdespd_row& d : rows_of<opdespd_row>(DETAILS)) {
            char s[2];
            dg_detail_status(d, s);
            letters += std::string(d.order_number, 4) + std::string(d.item, 4) + "=" + s[0] + ";";
        }
        // B1 whole 'B' (line 4 back-ordered); the section takes its own
        // (blank) status; line A1 7 is missing.
        EXPECT_EQ(letters,
                  "A1     1=A;A1     7=B;B1      =B;B1  S1  = ;C1      =P;E1      =A;GONE    =X;A1      =P;");
        char status[3] = " ";
        dg_group_status(status, "000008");
        EXPECT_EQ(status[0], 'B');
        std::strcpy(status, "D");
        dg_group_status(status, "000008");
        EXPECT_EQ(status[0], 'D') << "a status set outside stays";
        std::strcpy(status, " ");
        dg_group_status(status, "000009");
        EXPECT_EQ(status[0], 'P');
    }, "ENTER\nENTER\nENTER\nENTER\n");
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP dg_order_gone (\"GONE\")")) << run.transcript;
}

// ---------------------------------------------------------------- the lookup

TEST_F(DespatchGroups, TheGroupOfAnOriginalOrderRecord) {
    orders_on_file();
    put_row(GROUPS, group_head("000011    ", "A"));
    put_row(GROUPS, group_head("000012    ", "P"));
    put_row(DETAILS, detail("000011", dg_line_key("B1", "3")));
    put_row(DETAILS, detail("000012", dg_order_key("A1")));
    put_row(GROUP_ORDERS, group_order("000012", "A1", "A1/1"));
    put_row(HEADERS, header("A1/1", '5', "000777"));
    struct lookup_case {
        const char* key;
        const char* despatch;
        const char* section;
        const char* group;
        char status;
        const char* pick_list;
    };
    const std::vector<lookup_case> cases = {
        // Base line (despatch 0): the order and section forms fail, the line form finds it.
        {"B1           3", "   0", "", "000011", 'A', ""},
        {"B1           3", "   0", "S1", "000011", 'A', ""},
        // A despatch order found through opdespo.m, with its picking list.
        {"A1/1         1", "   1", "", "000012", 'P', "000777"},
        // The base order as a whole.
        {"A1           1", "   0", "", "000012", 'P', ""},
        {"B1           1", "   0", "S1", "", '?', ""},
    };
    for (const lookup_case& c : cases) {
        char group[DG_NUMBER_SIZE] = "x", status[3] = "?", pick[8] = "x";
        despatch_group_lookup(c.key, c.despatch, c.section, group, status, pick);
        EXPECT_EQ(text(group), c.group) << c.key << c.despatch;
        EXPECT_EQ(status[0], c.status) << c.key << c.despatch;
        EXPECT_EQ(text(pick), c.pick_list) << c.key << c.despatch;
    }
    // With the switch off nothing is found.
    set_projects({});
    see_projects();
    char group[DG_NUMBER_SIZE] = "x", status[3] = "?", pick[8] = "x";
    despatch_group_lookup("B1           3", "   0", "", group, status, pick);
    EXPECT_EQ(text(group), "");
}

// ---------------------------------------------------------------- the entry screen

// A clerk puts an order, a section and a line on a group, one kind after
// the other; a refused row is typed again and nothing of the refused pass
// is written.
TEST_F(DespatchGroups, TheDetailEntryScreen) {
    orders_on_file();
    put_row(DETAILS, detail("000001", dg_order_key("A1")));
    const std::string script =
        // Orders: A1 is on group 000001 already and is refused; the row
        // typed again as B1/1 passes.
        "=A1\nF9\nENTER\n=B1/1\nF6\n"
        // Sections: B1 S1.
        "=B1\nTAB\n=S1\nF6\n"
        // Lines: B1 3, then F1 leaves.
        "=B1\nTAB\n=3\nF9\nF1\n";
    const child_result run = in_process([] {
        setapp("op", "despatch_group_maint", 5);
        EXPECT_EQ(dg_detail_entry(FileOpen(OPDESPD_FILE, 1), "000020"), 3);
    }, script);
    EXPECT_EQ(run.status, 0) << run.transcript;
    EXPECT_TRUE(has(run.transcript, "POPUP order_on_despg (\"A1\")")) << run.transcript;
    std::vector<std::string> keys;
    for (const opdespd_row& d : rows_of<opdespd_row>(DETAILS))
        keys.push_back(std::string(d.group_number, 10) + "|" + std::string(d.order_number, 10) + "|" +
                       std::string(d.item, 10) + "|" + d.detail_type[0]);
    EXPECT_EQ(keys, (std::vector<std::string>{"000001    |A1        |          |O",
                                              "000020    |B1        |   3      |D",
                                              "000020    |B1        |S1        |S",
                                              "000020    |B1/1      |          |O"}));
    EXPECT_TRUE(has(run.transcript, "KEYS \"F1 Leave  F2 Choose  F6 Accept, next kind  F9 Accept\"")) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "UNUSED")) << run.transcript;
}

// ---------------------------------------------------------------- the detail browse

std::vector<std::string> detail_keys(const char* group) {
    std::vector<std::string> keys;
    for (const opdespd_row& d : rows_of<opdespd_row>(DETAILS))
        if (std::string_view(d.group_number, 6) == group)
            keys.push_back(text(std::string(d.order_number, 10)) + "|" + text(std::string(d.item, 10)) + "|" +
                           d.detail_type[0]);
    return keys;
}

// A clerk looks at a group's details: F5 erases the one under the cursor
// once confirmed, F4 adds details through the entry screen, F9 chooses.
TEST_F(DespatchGroups, TheDetailBrowseErasesAddsAndChooses) {
    orders_on_file();
    put_row(HEADERS, header("C1", '4'));
    put_row(LINES, line("C1", 1, 'P', 2, 2));
    opdespd_row whole = detail("000030", dg_order_key("A1"));
    whole.value_total = 80;
    whole.weight_total = 4.5;
    put_row(DETAILS, whole);
    put_row(DETAILS, detail("000030", dg_line_key("B1", "3")));
    put_row(DETAILS, detail("000030", dg_section_key("B1", "S1")));
    put_row(DETAILS, detail("000031", dg_order_key("B1/1")));
    const std::string script =
        // Declined, then the second line (B1 3) erased.
        "F5\nF1\nDOWN\nF5\nF9\n"
        // C1 added on the entry screen.
        "F4\n=C1\nF9\nF1\n"
        // The first line chosen.
        "F9\n";
    const child_result run = in_process([] {
        setapp("op", "despatch_group_maint", 5);
        dg_detail_line row{};
        lb_browse browse;
        ll_list list{};
        opdespd_row chosen{};
        EXPECT_EQ(dg_details_browse(&row, &browse, &list, FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPD_FILE, 1),
                                    "000030", &chosen, -1),
                  -1);
        EXPECT_EQ(std::string(chosen.order_number, 10), "A1        ");
        EXPECT_EQ(chosen.detail_type[0], 'O');
    }, script);
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(detail_keys("000030"), (std::vector<std::string>{"A1||O", "B1|S1|S", "C1||O"}));
    EXPECT_EQ(detail_keys("000031"), (std::vector<std::string>{"B1/1||O"})) << "another group is left alone";
    // Columns: order, line or section, type, status, value (2 decimals),
    // weight (3).
    for (const char* shown : {"FORM details", "order[1] = \"A1        \"", "type[1] = \"O\"",
                              "lstatus[1] = \"A\"", "value[1] = \"     80.00\"", "weight[1] = \"     4.500\"",
                              "line[2] = \"   3      \"", "line[3] = \"S1        \"", "order[3] = \"C1        \""})
        EXPECT_TRUE(has(run.transcript, shown)) << shown << "\n" << run.transcript;
    EXPECT_TRUE(has(run.transcript, "Erase 000030    A1")) << run.transcript;
}

TEST_F(DespatchGroups, TheDetailBrowseWithoutActionsOrWithoutTheSwitch) {
    orders_on_file();
    put_row(DETAILS, detail("000032", dg_order_key("A1")));
    // Without actions F5 and F4 do nothing; F1 leaves.
    child_result run = in_process([] {
        setapp("op", "despatch_group_maint", 5);
        dg_detail_line row{};
        lb_browse browse;
        ll_list list{};
        opdespd_row chosen{};
        EXPECT_EQ(dg_details_browse(&row, &browse, &list, FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPD_FILE, 1),
                                    "000032", &chosen, 0),
                  0);
    }, "F5\nF4\nF1\n");
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "CONFIRM")) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "FORM detail_entry")) << run.transcript;
    EXPECT_EQ(detail_keys("000032"), (std::vector<std::string>{"A1||O"}));
    // Without DA0282 the list is not built and no browse is shown.
    set_projects({});
    run = in_process([] {
        setapp("op", "despatch_group_maint", 5);
        dg_detail_line row{};
        lb_browse browse;
        ll_list list{};
        EXPECT_EQ(dg_details_build(&row, &browse, &list, FileOpen(OPDESPD_FILE, 1), "000032", -1), 0);
        EXPECT_NE(list.state, LL_CREATED);
        opdespd_row chosen{};
        EXPECT_EQ(dg_details_browse(&row, &browse, &list, FileOpen(OPDESPD_FILE, 1), FileOpen(OPDESPD_FILE, 1),
                                    "000032", &chosen, -1),
                  0);
    }, "F1\n");
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_FALSE(has(run.transcript, "FORM details")) << run.transcript;
}

// F2 on a row offers what may go on a group, each F9 filling the next
// row: orders at '1' to '6' not held, their sections, their lines that
// are not bundle components.
TEST_F(DespatchGroups, F2ChoosesOrdersSectionsAndLinesForTheRows) {
    orders_on_file();
    ophead_row held = header("H1", '4');
    held.hold[0] = 'H';
    put_row(HEADERS, held);
    put_row(HEADERS, header("A4", '5'));
    const std::string script =
        // Orders: A1 and A2 chosen into rows 1 and 2, then F1 leaves the
        // choice; A2 (on a picking list) is refused, row 2 cleared.
        "F2\nF9\nF9\nF1\nF9\nENTER\n=\nF6\n"
        // Sections: B1 S1.
        "F2\nF9\nF1\nF6\n"
        // Lines: the fourth offered, B1 3.
        "F2\nDOWN\nDOWN\nDOWN\nF9\nF1\nF9\nF1\n";
    const child_result run = in_process([] {
        setapp("op", "despatch_group_maint", 5);
        EXPECT_EQ(dg_detail_entry(FileOpen(OPDESPD_FILE, 1), "000040"), 3);
    }, script);
    ASSERT_EQ(run.status, 0) << run.transcript;
    EXPECT_EQ(detail_keys("000040"), (std::vector<std::string>{"A1||O", "B1|   3|D", "B1|S1|S"})) << run.transcript;
    for (const char* shown : {"FORM pick_orders", "status[1] = \"Back order\"", "status[2] = \"Awaiting despatch\"",
                              "FORM pick_sections", "os_oskey[1] = \"B1        S1        \"", "FORM pick_lines",
                              "dt_order_line[2] = \"A1           2\"", "dt_order_line[3] = \"B1           1\"",
                              "POPUP print_desp_note"})
        EXPECT_TRUE(has(run.transcript, shown)) << shown << "\n" << run.transcript;
    for (const char* hidden : {"\"H1\"", "\"A3\"", "A1           3"})
        EXPECT_FALSE(has(run.transcript, hidden)) << hidden << "\n" << run.transcript;
}

}  // namespace
