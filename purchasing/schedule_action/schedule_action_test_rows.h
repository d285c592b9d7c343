// The schedule action's tests on the temporary company: schedule S1 (or
// another) with its service line, the purchase user, the rows an action
// leaves read back, and the action run as the schedule entry hands it over.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_test_support.h"
#include "common/purchasing/contracts/contract_test_rows.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/requisitions/requisition_costing.h"
#include "common/purchasing/requisitions/requisition_headers.h"
#include "common/purchasing/requisitions/requisition_lines.h"
#include "common/screens/testing/common_test_support.h"
#include "common/screens/testing/same_process.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/schedule_action/schedule_action.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "purchasing/schedule_action/schedule_req_lines.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "tables/commitments.h"
#include "tables/common_browses.h"
#include "tables/extensions_purchasing.h"
#include "tables/extensions_purchasing_stock.h"
#include "tables/narrative.h"
#include "tables/nominal.h"
#include "tables/po_line_coding.h"
#include "tables/prices.h"
#include "tables/project_bom.h"
#include "tables/project_posting.h"
#include "tables/projects.h"
#include "tables/purchase_orders.h"
#include "tables/purchase_users.h"
#include "tables/purchasing_order_locations.h"
#include "tables/requisition_headers.h"
#include "tables/stock.h"
#include "tables/units.h"
#include "tables/vat.h"

namespace action_test {

using namespace common_test;
using namespace contract_test;

inline void put_user(const char* id) {
    pouser_row u{};
    std::snprintf(u.user_id, sizeof u.user_id, "%-8.8s", id);
    std::snprintf(u.users_name, sizeof u.users_name, "%s", id);
    u.status_0 = u.status_1 = u.status_3 = u.status_4 = 'Y';
    u.authorise_limit = 100000;
    put_row(path_of(26, "pouser.m").c_str(), u);
}

inline void put_code(const char* line_key, char letter, const char* account) {
    ponlcode_row row{};
    ponl_key(letter, line_key, 0, row.coding_key);
    field_set(row.account, account);
    put_row(path_of(PONL_FILE, "ponlcode.m").c_str(), row);
}

// A service line of schedule S1: maximum 10, action 4, at the price.
inline void put_schedule_line(int number, double price, const char* schedule = "S1") {
    contract_line l{};
    contract_line_terms lt{};
    contract_line_x_init(lt);
    const std::string lk = contract_line_key(schedule, nullptr, number);
    std::memcpy(&l, lk.data(), CONTRACT_LINE_KEY);
    l.line_type[0] = 'S';
    std::memcpy(l.warehouse, "  ", 2);
    field_set(l.product, "FIT");
    l.max_qty = 10;
    l.max_qty_action = 4;
    l.price = price;
    l.unit_factor = 1;
    l.unit_operator[0] = '*';
    l.unit_qty_decimals[0] = '0';
    char slot[CONTRACT_LINE_KEY + 1] = {};
    contract_line_write(FileOpen(POSCHEDD_FILE, 1), slot, l, lt);
}

// Schedule S1 (or another) of type 'C' (maximum 1000, action value 300)
// with one service line: maximum 10, action 4, at 50.00.
inline void put_schedule(const char* number = "S1") {
    put_header(number, 1000, 0, 300);
    contract_header h{};
    contract_header_terms t{};
    FXMarkColumns(POSCHED_FILE, -1);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", number);
    FileReadx(POSCHED_FILE, 3, -1, 'D', 1, key, 1, &h, &t, 0, sizeof h, sizeof t);
    h.kind = 'C';
    FXMarkColumns(POSCHED_FILE, -1);
    FileRewritex(POSCHED_FILE, 3, -1, &h, &t, key, sizeof h, sizeof t);
    FileUnlock(POSCHED_FILE, 3);
    contract_mode_set(false);
    put_schedule_line(1, 50, number);
}

// Budget control (DA0246, WARN) on schedule S1's account 5000 with 100.00
// of its budget left, under POSKIPAUTH and a jump to status 5: a call-off
// of 200.00 shows the exceeded budget before it moves on.
inline void budget_exceeded_by_the_call_off() {
    install_projects({"DA0246"});
    for (const char* t : {"nl/nlforc.m", "nl/nlmast.m"}) clear_table(t);
    set_key("NL_INSTAL", "YES");
    set_key("POCOMMST", "NLCODE");
    set_key("POBUDGEXCD", "WARN");
    set_key("NLBUDCODE", "B1");
    set_key("POSKIPAUTH", "YES");
    set_key("POJUMPAUTH", "5");
    put_code(contract_line_key("S1", nullptr, 1).c_str(), 'S', "5000");
    nlforc_row budget{};
    std::snprintf(budget.forc_key, sizeof budget.forc_key, "%-4.4s%-16.16s", "B1", "5000");
    budget.budget_3 = 1000;
    put_row("nl/nlforc.m", budget);
    nlmast_row account{};
    std::snprintf(account.nominal_code, sizeof account.nominal_code, "%-16.16s", "5000");
    account.period_actual02 = 900;
    put_row("nl/nlmast.m", account);
}
inline void budget_control_off() {
    install_projects({});
    for (const char* t : {"nl/nlforc.m", "nl/nlmast.m"}) clear_table(t);
}

struct stored_state {
    bool requisition = false;
    poreq_row header{};
    int lines = 0;
    double schedule_value = 0;
    double line_actioned = 0;
    bool order = false;
};

inline stored_state stored(const char* requisition, const char* order) {
    stored_state s;
    char key[RECORD_KEY_MAX + 1] = {};
    const dbi_handle heads(dbi_open(path_of(POREQ_FILE, "poreq.m").c_str(), 0, 0, 0));
    std::snprintf(key, sizeof key, "%-10.10s", requisition);
    s.requisition = dbi_read(heads.get(), DBI_EQUAL, key, 1, 0, &s.header, sizeof s.header) >= 0;
    const dbi_handle lines(dbi_open(path_of(POREQD_FILE, "poreqd.m").c_str(), 0, 0, 0));
    poreqd_row line{};
    std::snprintf(key, sizeof key, "%-10.10s", requisition);
    // The read leaves the key of the row it read in key: the requisition's
    // own number is kept apart.
    char number[11];
    std::snprintf(number, sizeof number, "%-10.10s", requisition);
    int st = dbi_read(lines.get(), DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (st < 0) st = dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line);
    for (; st >= 0 && std::memcmp(line.requisition_number, number, 10) == 0;
         st = dbi_read(lines.get(), DBI_NEXT, key, 1, 0, &line, sizeof line))
        ++s.lines;
    contract_header h{};
    const dbi_handle schedules(dbi_open(path_of(POSCHED_FILE, "posched.m").c_str(), 0, 0, 0));
    std::snprintf(key, sizeof key, "%-10.10s", "S1");
    dbi_read(schedules.get(), DBI_EQUAL, key, 1, 0, &h, sizeof h);
    s.schedule_value = h.value;
    contract_line l{};
    const dbi_handle sl(dbi_open(path_of(POSCHEDD_FILE, "poschedd.m").c_str(), 0, 0, 0));
    const std::string lk = contract_line_key("S1", nullptr, 1);
    std::snprintf(key, sizeof key, "%s", lk.c_str());
    dbi_read(sl.get(), DBI_EQUAL, key, 1, 0, &l, sizeof l);
    s.line_actioned = l.quantity;
    const dbi_handle orders(dbi_open("po/pohead.m", 0, 0, 0));
    pohead_row o{};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    s.order = dbi_read(orders.get(), DBI_EQUAL, key, 1, 0, &o, sizeof o) >= 0;
    return s;
}

// The action on a schedule as the schedule entry hands it over: the
// schedule read with lock in slot 0.
inline void action_on(const char* schedule) {
    setapp("pq", "schedule_entry", 10);
    contract_header h{};
    contract_header_terms t{};
    FileOpen(POSCHED_FILE, 0);
    FXMarkColumns(POSCHED_FILE, -1);
    ASSERT_GE(contract_header_read(0, schedule, 1, h, t), 0);
    posched_action("CLERK", h, "", 0, t, "");
    FileUnlock(POSCHED_FILE, 0);
}

inline child_result action(const char* script) { return in_process([] { action_on("S1"); }, script); }

class ScheduleAction : public ::testing::Test {
protected:
    void SetUp() override {
        clear_contracts();
        for (const char* t : {"po/pohead.m", "po/podet.m", "nl/nlpocom.m"}) clear_table(t);
        clear_table(path_of(POREQ_FILE, "poreq.m").c_str());
        clear_table(path_of(POREQD_FILE, "poreqd.m").c_str());
        clear_table(path_of(PONL_FILE, "ponlcode.m").c_str());
        clear_table(path_of(26, "pouser.m").c_str());
        for (const char* k : {"POJUMPAUTH", "NL_INSTAL", "POCOMMST", "POSKIPAUTH", "POACTVAL", "POPRICING", "ST_INSTAL"})
            set_key(k, nullptr);
        set_key("POLASTREQ", "000100");
        set_key("POLASTORD", "000041");
        put_user("CLERK");
        plsupp_row s{};
        field_set(s.supplier, "SUP1");
        field_set(s.name, "First Supplier");
        put_row(path_of(19, "plsupp.m").c_str(), s);
        poserv_row service{};
        field_set(service.service, "FIT");
        field_set(service.description, "Fitting");
        put_row(path_of(22, "poserv.m").c_str(), service);
        put_schedule();
    }
};

// The header (F9, all lines: F9), then the line: its details, analysis and
// a quantity of 4.
inline constexpr const char* ALL_LINES_4 = "F9\nF9\nF9\nF9\n=4\nF9\n";

}  // namespace action_test
