// vstr_opdent: the entry of despatch confirmation, its parameter checks,
// the start-up (settings, switches, tables), the interactive loop and the
// unattended confirmation of one order.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/orders/order_browses/order_browses.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/labels/labels.h"
#include "common/screens/startup/programs.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "sales/despatch/ascii_despatch.h"
#include "sales/despatch/despatch.h"
#include "sales/despatch/despatch_file_allocation.h"
#include "sales/despatch/despatch_internal.h"

namespace {

constexpr const char* VERSION_TAG = "Z9/6.305.1.12";

opdent_bulk_fn bulk_run = nullptr;
opdent_equipment_fn equipment_build = nullptr;

// The value of a system key without trailing blanks ("" when missing).
std::string value_of(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }
bool yes(const char* name) { return value_of(name) == "YES"; }

// Disconnects the sales-tax handles where the start connected them.
void disconnect_tax(opdent_state& r) {
    if (r.s.tax_handles) DisconnectTAXHandles();
    r.s.tax_handles = false;
}

// The unit mode of OPMULTUNIT (only with stock installed).
int unit_mode_of(const std::string& value, bool stock_installed) {
    if (!stock_installed) return OPDENT_UNITS_NONE;
    if (value == "SELL") return OPDENT_UNITS_SELL;
    if (value == "MULTIPLE" || value == "YES") return OPDENT_UNITS_MULTIPLE;
    return OPDENT_UNITS_NONE;
}

// The mode of the first parameter; false for a parameter that names none.
bool mode_of(const char* text, opdent_settings& s) {
    const std::string m = text ? text : "";
    s.pick_list = false;
    if (m.empty()) s.mode = opdent_mode::choose;
    else if (m == "I") s.mode = opdent_mode::one;
    else if (m == "N") s.mode = opdent_mode::unattended;
    else if (m == "P") s.mode = opdent_mode::unattended, s.pick_list = true;
    else if (m == "B") s.mode = opdent_mode::bulk;
    else if (m == "A") s.mode = opdent_mode::ascii;
    else return false;
    return true;
}

// The parameter checks of the modes other than "A", in order; a failure
// ends the program after its pop-up.
void parameter_checks(opdent_state& r, const char* mode, const char* order) {
    const std::string m = mode ? mode : "";
    if (m == "B" && using_project("DA0740", 0)) opdent_fatal("no_bulk");
    if (!mode_of(mode, r.s)) opdent_fatal("invalid_parameter", m.c_str());
    if ((m == "I" || m == "N" || m == "P") && rtrim(order ? order : "").empty()) opdent_fatal("invalid_parameter", m.c_str());
    if (using_project("DA0398", 0) && opc_check_cost_keys() != 0) opdent_fatal("");
}

// The settings of the run, in the order the start-up reads them. Ends the
// program on "STPRODCONV_incomp" and "need_AP".
void settings_load(opdent_state& r) {
    opdent_settings& s = r.s;
    s.qty_dp = syskey_int("STQTYDEC", "01");
    s.value_dp = syskey_int("STVALDEC", "01");
    s.local_dp = syskey_int("LOCALDEC", "00");
    std::snprintf(s.qty_picture, sizeof s.qty_picture, "N20.%d", s.qty_dp);
    s.alloc_trace = alloc_diag_on() != 0;
    const std::string lifo = value_of("STLIFOFIFO");
    s.lifo_fifo = lifo == "LIFO" || lifo == "FIFO";
    st_settings_load(r.t.sysdir, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::snprintf(s.cost_break, sizeof s.cost_break, "%s", value_of("OPCOSBRK").c_str());
    s.stock_installed = yes("ST_INSTAL");
    s.currency_decimals = yes("OPCURECDEC");
    s.unit_mode = unit_mode_of(value_of("OPMULTUNIT"), s.stock_installed);
    s.product_conversion = yes("STPRODCONV");
    if (s.product_conversion && s.unit_mode != OPDENT_UNITS_MULTIPLE) opdent_fatal("STPRODCONV_incomp");
    s.legal_paper = using_legal_paper_doc() != 0;
    if (s.legal_paper && !yes("PL_INSTAL")) opdent_fatal("need_AP");
    s.weighted_cost = yes("OPWTCOST");
    s.back_order_limit = yes("OPBACKORD");
    const char* point = syskey_get("OPPLPOINT", "00");
    s.price_point = *point ? *point : ' ';
    const std::string demand = value_of("OPINDEMAND");
    std::snprintf(s.demand_update, sizeof s.demand_update, "%s",
                  demand == "UPDATE" || demand == "NOUPDATE" ? demand.c_str() : "ASK");
    std::snprintf(s.period, sizeof s.period, "%.3s", syskey_get("SLPERIOD", "11"));
    // A company that trades in its own currency only may have no currency
    // type for the sales ledger: the rate look-up of a customer in another
    // currency then reports the missing rate and values stay in local
    // decimals, rather than the program refusing to start.
    if (!value_of("SLCURRTYPE").empty()) {
        sl_currency_setup(r.t.sysdir, s.year, s.currency_type, s.base_currency);
    } else {
        std::snprintf(s.year, sizeof s.year, "%s", value_of("SLYEAR").c_str());
        std::snprintf(s.base_currency, sizeof s.base_currency, "%s", value_of("BASECURR").c_str());
    }
    op_load_period_dates(s.period_dates);
    s.back_on_despatch = yes("OPBACKDESP");
    s.no_more = yes("OPNOMORE");
    s.ship_totals = yes("OPSHIPTOT");
    s.po_back = yes("OPPOBACK");
    s.alloc_confirm = yes("OPALLCONF");
    s.nl_installed = yes("NL_INSTAL");
    gettime();
    s.today = today();
    std::snprintf(s.today_text, sizeof s.today_text, "%s", datconv(s.today).c_str());
}

// Opens a table of the run with its extension tables; a failure ends the
// program naming the table.
int32_t open_table(int file, int slot) {
    const int h = FileOpenx(file, slot, 1);
    if (h < 0) opdent_fatal("file_open_failed", FileName(file));
    return h;
}

// Opens sysdir.m and the customer master of the despatch-held check; ends
// the program through the fatal end with "cant_open_custfile".
void start_tables_open(opdent_state& r) {
    r.t.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.t.sysdir < 0) opdent_fatal("file_open_failed", "sysdir.m");
    const int popups = opdent_clerk_present(r) ? 1 : 0;
    if (op_open_slcust(&r.t.despatch_held, popups, popups ? 0 : 1, r.t.sysdir) == 0) {
        disconnect_tax(r);
        aborterr(fmsg("cant_open_custfile"));
    }
}

// The tables of the order side, after the settings.
void tables_open(opdent_state& r) {
    r.t.header = open_table(OPHEAD_FILE, 2);
    r.t.line = open_table(OPDET_FILE, 2);
    if (r.s.stock_installed) r.t.stock = open_table(8, 2);
    r.t.service = open_table(7, 1);
    r.t.price_list = open_table(12, 1);
    r.t.customer = open_table(18, 2);
}

// The start-up of every mode after the parameter checks: tables, settings
// and the cost-of-sales settings with their account checks.
void start_up(opdent_state& r) {
    start_tables_open(r);
    settings_load(r);
    tables_open(r);
    if (opdent_load_cos_settings(r.services) != 0) opdent_fatal("");
}

// The texts of the eleven order statuses for the header's status line.
void status_texts_load(opdent_state& r) {
    static const char* const keys[11] = {"forward_order",      "credit_stopped",   "credit_stop_border",
                                         "back_order",         "awaiting_despatch", "despatch_note_sent",
                                         "order_despatched",   "order_invoiced",   "order_deleted",
                                         "standard_order",     "quotation"};
    for (int i = 0; i < 11; ++i)
        std::snprintf(r.status_text[i], sizeof r.status_text[i], "%s", fmsg(keys[i]).c_str());
}

// The rows of the line form in use (at most 8), for the page count of
// the header.
void line_form_rows(opdent_state& r) {
    const char* form = using_project("DA0558", 0) && yes("PR_INSTAL") ? "main_pr" : "main";
    r.line_rows = 8;
    if (fieldenq(form, "product") != 1) return;
    openform(form);
    useform(form);
    int first = 1, last = 8;
    if (arraylim("product", &first, &last) > 0 && last - first + 1 < 8) r.line_rows = last - first + 1;
    closform(form);
}

// The end of a clerk's session of the empty mode: what it did, on the
// screen until the clerk has read it and in the run log; then the program
// ends.
[[noreturn]] void session_end(opdent_state& r) {
    const std::string said = fmsg("session_end", r.orders_confirmed, r.orders_left);
    useform("main1");
    putfield("main1", "session_end", said);
    flushscr();
    printlog(said);
    run_end_read(fmsg("f9_continue"));
    opdent_finish();
}

// The interactive loop of the empty mode and "I". Mode "I" answers -1
// when the order was confirmed and 0 when it was abandoned or refused; the
// empty mode ends the program from the order form.
int interactive(opdent_state& r, const char* order) {
    for (;;) {
        useform("main1");
        line_form_rows(r);
        header(fmsg("title"), VERSION_TAG);
        status_texts_load(r);
        opdent_release(r);
        r.o = opdent_order{};
        if (r.s.mode == opdent_mode::choose) {
            if (!opdent_choose_order(r)) session_end(r);
        } else {
            if (std::strncmp(order, "CN", 2) == 0) return 0;
            if (!opdent_read_order(r, order)) return 0;
            if (op_despatch_held(r.o.number, opdent_text(r.o.header.customer).c_str(), &r.t.despatch_held, 0) != 0 ||
                !opdent_order_acceptable(r)) {
                opdent_release(r);
                return 0;
            }
        }
        const bool confirmed = opdent_confirm_order(r);
        ++(confirmed ? r.orders_confirmed : r.orders_left);
        if (r.s.mode == opdent_mode::one) {
            opdent_release(r);
            return confirmed ? -1 : 0;
        }
    }
}

// Mode "N" (and "P"): the given order without screens. 0, or 1 when the
// completion of the order stopped after a failure (in the run log).
int unattended(opdent_state& r, const char* order) {
    spool_tickover("desp_in_progress");
    r.o = opdent_order{};
    bool failed = false;
    if (opdent_read_order(r, order) && opdent_order_acceptable(r) &&
        op_despatch_held(r.o.number, opdent_text(r.o.header.customer).c_str(), &r.t.despatch_held, 0) == 0) {
        std::snprintf(r.o.header.date_despatched, sizeof r.o.header.date_despatched, "%s", r.s.today_text);
        opdent_customer_setup(r);
        r.o.whole_order = true;
        opdent_count_lines(r, false);
        std::snprintf(r.o.vehicle, sizeof r.o.vehicle, "%s", opdent_text(r.o.header.vehicle_reference).c_str());
        r.o.memo_number = r.s.lifo_fifo ? opdent_next_memo_number(r.o.number) : 0;
        opdent_lines_prepare(r);
        opdent_despatch_all(r.lines);
        r.o.lines_despatched = r.lines.lines_despatched;
        opdent_complete(r);
        failed = r.o.completion_failed;
        opdent_build_equipment(r, true);
    }
    spool_tickover_close();
    opdent_release(r);
    return failed ? 1 : 0;
}

}  // namespace

std::string opdent_text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool opdent_clerk_present(const opdent_state& r) {
    return r.s.mode == opdent_mode::choose || r.s.mode == opdent_mode::one || r.s.mode == opdent_mode::bulk;
}

void opdent_tell(const opdent_state& r, const char* key, const std::string& a, const std::string& b) {
    std::vector<std::string> args;
    if (!a.empty() || !b.empty()) args.push_back(a);
    if (!b.empty()) args.push_back(b);
    if (opdent_clerk_present(r)) fpopmsg_list(key, args);
    else printlog(fmsg_list(key, args));
}

opdent_state& opdent_current() {
    static opdent_state r;
    return r;
}

void opdent_set_bulk(opdent_bulk_fn fn) { hook_note("opdent_set_bulk", fn != nullptr); bulk_run = fn; }

void opdent_set_equipment(opdent_equipment_fn fn) {
    hook_note("opdent_set_equipment", fn != nullptr);
    equipment_build = fn;
}

void opdent_build_equipment(opdent_state& r, bool interactive) {
    if (!using_rb()) return;
    if (equipment_build) equipment_build(r, interactive);
    else printlog(fmsg("equipment_not_built", opdent_text(r.o.number)));
}

void opdent_fatal(const char* key, const char* argument) {
    opdent_state& r = opdent_current();
    if (key && *key) fpopmsg(key, argument ? argument : "");
    disconnect_tax(r);
    finish(1);
}

void opdent_finish() {
    opdent_state& r = opdent_current();
    if (r.nominal) nl_close_files(r.nominal);
    r.nominal = nullptr;
    opdent_release(r);
    disconnect_tax(r);
    close_all_tables();
    finish(0);
}

int opdent_run(const char* mode, const char* order, const char* path) {
    app_context_scope saved("op", "despatch_confirm", 10);
    opdent_state& r = opdent_current();
    r.s = opdent_settings{};
    r.o = opdent_order{};
    order_browse_set_mode("D");
    // F8 on the line screen adds a service where OPDESPADD is YES.
    opdent_set_service_add(opdent_add_service);
    // The serials and batches of a despatch file become the allocation of
    // their lines.
    ascii_set_allocate(opdent_file_allocate);
    if (getco("OE", 0, 1) < 0) opdent_fatal("cant_open_company", dbi_errmsg());
    r.s.project_0370 = using_project("DA0370", 0) != 0;
    setapp("op", "despatch_confirm", 10);
    if (using_project("DA0263", 0)) r.s.tax_handles = ConnectTAXHandles() != 0;
    const char* m = mode ? mode : "";
    const char* number = order ? order : "";

    if (std::strcmp(m, "A") == 0) {
        r.s.mode = opdent_mode::ascii;
        const int start = opdent_ascii_start(r, path ? path : "");
        if (start != 0) {
            disconnect_tax(r);
            return start;
        }
        start_up(r);
        const int result = opdent_ascii_run(r);
        disconnect_tax(r);
        return result;
    }
    parameter_checks(r, m, number);
    start_up(r);
    switch (r.s.mode) {
        case opdent_mode::bulk:
            if (bulk_run) bulk_run(r);
            fpopmsg("bulk_not_built");
            disconnect_tax(r);
            finish(1);
        case opdent_mode::unattended: {
            const int result = unattended(r, number);
            disconnect_tax(r);
            return result;
        }
        case opdent_mode::one: {
            blkscn();
            openform("main1");
            const int result = interactive(r, number);
            disconnect_tax(r);
            return result;
        }
        default:
            blkscn();
            openform("main1");
            interactive(r, number);
            opdent_finish();
    }
}

// A run over an ASCII despatch file ends with its result as the process
// status, so that the scheduler that started it sees what the run log
// says (-2 once anything was rejected); modes "N" and "P" end with 1 when
// the order's completion stopped after a failure, so that a failed order
// is not taken for a confirmed one; the other modes end normally.
int vstr_opdent(program_params params) {
    const int result = opdent_run(params[0], params[1], params[2]);
    const std::string mode = params[0] ? params[0] : "";
    finish(mode == "A" || mode == "N" || mode == "P" ? result : 0);
}
