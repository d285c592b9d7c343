#include "common/works_orders/wo_create/works_order_create.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/projects/works_projects/works_order_projects.h"
#include "common/screens/description_pages/description_pages.h"
#include "common/stock/updates/updlist.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/works/works_calendar/works_calendar.h"
#include "common/works_orders/alternatives/bom_route_alternatives.h"
#include "common/works_orders/costing/works_order_costs.h"
#include "common/works_orders/orders_print/orders_raised_print.h"
#include "common/works_orders/route_load/route_load.h"
#include "common/works_orders/wo_create/works_order_run.h"
#include "extensions/projects_works.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/bundle_structures.h"
#include "tables/stock.h"
#include "tables/works_bills.h"
#include "tables/works_orders.h"

namespace {

constexpr long WO_NUMBER_LAST = 999999;
constexpr int FILE_BMWOH = 837;
constexpr int SERIES_WAIT_MS = 1000;

bool blank_field(const char* field, size_t width) { return trim(field_text(field, width)).empty(); }

// Copies a text field when the source is not blank; true when it did.
template <size_t N, size_t M>
bool copy_if_set(char (&to)[N], const char (&from)[M]) {
    if (blank_field(from, M)) return false;
    field_set(to, field_text(from, M));
    return true;
}

// request, then bill header (whenever one was found), else fallback.
template <size_t N, size_t M, size_t K>
void fill_field(char (&to)[N], const char (&request)[N], bool bill_found, const char (&bill)[M],
                const char (&fallback)[K]) {
    if (copy_if_set(to, request)) return;
    if (bill_found) {
        field_set(to, rtrim(field_text(bill, M)));
        return;
    }
    field_set(to, rtrim(field_text(fallback, K)));
}

template <size_t N>
void blank_set(char (&to)[N]) {
    field_set(to, std::string(N - 1, ' '));
}

// Reads the next number of the series BMLASTWNO into number (10
// characters and a NUL) in a transaction of its own, so that it stays
// taken whatever becomes of the order. A number the headers already hold
// is passed by; one full cycle back to the stored number ends the program
// with "no_more_wo_numbers" after nothing was written. 0, or WO_NO_NUMBER.
int next_order_number(int headers, char* number) {
    // A store that gives way to another writer ends its discrete
    // transaction and reads the series again.
    const auto take = [&]() -> int {
        dbi_discrete_beginx();
        struct discrete_end {
            ~discrete_end() { dbi_discrete_commitx(); }
        } end;
        dbi_handle sysdir;
        if (AOpen("sysdir.m", nullptr, 1, sysdir.out(), 1, 0) < 0 || !sysdir.ok()) return WO_NO_NUMBER;
        sysdir_rec row{};
        char key[sizeof row.key + 1];
        std::snprintf(key, sizeof key, "%s", "BMLASTWNO");
        row_lock_policy policy;
        policy.clerk_waits = true;
        policy.give_up = [] { runlog_write(fmsg("bmlastwno_locked", "BMLASTWNO")); };
        const int status = wait_for_row_lock(sysdir.get(), DBI_EQUAL, key, 1, &row, sizeof row, policy);
        if (status < 0) return WO_NO_NUMBER;
        const long start = std::atol(std::string(field_text(row.value, 6)).c_str());
        long n = start;
        char candidate[32] = "";
        bool found = false;
        for (long tries = 0; tries <= WO_NUMBER_LAST && !found; ++tries) {
            if (n >= WO_NUMBER_LAST) n = 0;
            ++n;
            if (n == start) break;
            std::snprintf(candidate, sizeof candidate, "%06ld    ", n % 1000000);
            char probe[32];
            std::snprintf(probe, sizeof probe, "%s", candidate);
            found = ARead(headers, DBI_EQUAL, probe, 1, 0, nullptr, 0) < 0;
        }
        if (!found) {
            dbi_unlock(sysdir.get(), 0);
            aborterr(fmsg("no_more_wo_numbers", "BMLASTWNO"));
        }
        char value[64];
        std::snprintf(value, sizeof value, "%06ld%24.24s", n % 1000000, "");
        std::memcpy(row.value, value, sizeof row.value);
        const int written = give_way_when_locked(sysdir.get(), ARewrite(sysdir.get(), &row, sizeof row, 0));
        if (written == ROW_GIVEN_WAY) return ROW_GIVEN_WAY;
        dbi_unlock(sysdir.get(), 0);
        if (written < 0) return WO_NO_NUMBER;
        std::snprintf(number, 11, "%s", candidate);
        return 0;
    };
    const int taken = take_giving_way(take);
    return taken == ROW_GIVEN_WAY ? WO_NO_NUMBER : taken;
}

// A status letter of the header that creation accepts.
bool status_accepted(char s) { return s == 'A' || s == 'T' || s == 'H'; }

}  // namespace

void wo_line_number_text(int n, char (&out)[4]) {
    if (n < 0) n = 0;
    if (n <= 999) {
        std::snprintf(out, sizeof out, "%03d", n);
        return;
    }
    const int above = (n - 1000) % 2600;
    out[0] = static_cast<char>('A' + above / 100);
    out[1] = static_cast<char>('0' + above % 100 / 10);
    out[2] = static_cast<char>('0' + above % 10);
    out[3] = '\0';
}

int wo_lead_time_days(int use_line_times, const char* lead_time, double default_days) {
    const int fallback = static_cast<int>(default_days);
    if (!use_line_times || !lead_time) return fallback;
    int number = 0;
    bool digits = false;
    for (int i = 0; i < 4 && lead_time[i]; ++i) {
        const char c = lead_time[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            number = number * 10 + (c - '0');
            digits = true;
            continue;
        }
        if ((c == 'D' || c == 'W') && digits) return c == 'D' ? number : number * 7;
        return fallback;
    }
    return fallback;
}

int wo_create(bmwoh_row& request, const bmwoh_x& extension, int* line_count, int load_routes, int /*unused*/,
              const char* print_name, char* order_number, int mode, int super_mode, int route_option, int* bill_choice,
              const char* bill_code, const char* alt_bill_key, int* route_choice, const char* route_code,
              const char* alt_route_key) {
    app_context_scope app("bm", "works_order_create", 10);
    wo_run run;
    if (line_count) *line_count = 0;
    const int settings = wo_run_settings(run);
    if (settings != 0) return errcode = settings;
    run.mode = mode;
    run.super_mode = super_mode;
    run.line_count = line_count;
    const bool alternatives = using_project("DA0492", 0) != 0;

    // Tables, by path in their directories, open for this call.
    const std::string bm = run.bm_dir;
    dbi_handle headers, lines, materials, bill_lines, stock, bill_refs, order_refs, phantom_headers;
    if (AOpen((bm + "bmwoh.m").c_str(), nullptr, 1, headers.out(), 1, 0) < 0) return errcode = WO_NO_HEADERS;
    if (AOpen((bm + "bmwod.m").c_str(), nullptr, 1, lines.out(), 1, 0) < 0) return errcode = WO_NO_LINES;
    if (AOpen((bm + "bmmat.m").c_str(), nullptr, 0, materials.out(), 0, 0) < 0) return errcode = WO_NO_MATERIALS;
    if (AOpen((bm + "bmassd.m").c_str(), nullptr, 0, bill_lines.out(), 0, 0) < 0)
        return errcode = WO_NO_BILL_LINES;
    run.deferred = using_da0651() != 0;
    if (run.stock_installed &&
        AOpen((run.st_dir + "stock.m").c_str(), nullptr, run.deferred ? 0 : 1, stock.out(), run.deferred ? 0 : 1,
              0) < 0)
        return errcode = WO_NO_STOCK_TABLE;
    struct deferred_list {
        bool made = false;
        ~deferred_list() {
            if (made) updlist_free();
        }
    } deferred;
    if (run.deferred) {
        updlist_create();
        deferred.made = true;
    }
    if (run.circuit_refs) {
        if (AOpen((bm + "bmassc.m").c_str(), nullptr, 0, bill_refs.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_REFS;
        if (AOpen((bm + "bmwoc.m").c_str(), nullptr, 1, order_refs.out(), 1, 0) < 0)
            return errcode = WO_NO_ORDER_REFS;
    }
    // The phantom test of every component reads the product's bill headers.
    if (AOpen((bm + "bmassh.m").c_str(), nullptr, 0, phantom_headers.out(), 0, 0) < 0)
        return errcode = WO_NO_BILL_HEADERS;
    run.bill_headers = phantom_headers.get();
    run.lines = lines.get();
    run.materials = materials.get();
    run.bill_lines = bill_lines.get();
    run.stock = stock.get();
    run.bill_refs = bill_refs.get();
    run.order_refs = order_refs.get();

    // ---- header step
    bmwoh_row& h = run.header;
    h = bmwoh_row{};
    bmwoh_x hx{};
    wo_project_clear(h, hx);
    if (blank_field(request.product, sizeof request.product)) return errcode = WO_NO_PRODUCT;
    char product_key[23];
    std::snprintf(product_key, sizeof product_key, "%-2.2s%-20.20s", request.warehouse,
                  std::string(field_text(request.product)).c_str());
    std::memcpy(run.product_key, product_key, sizeof run.product_key);
    if (!run.stock_installed || wo_stock_read(run, product_key, false, run.product) != 0) return errcode = WO_NO_STOCK;

    // The bill the order is made from.
    std::snprintf(run.bill_key, sizeof run.bill_key, "%s", product_key);
    std::snprintf(run.handed_key, sizeof run.handed_key, "%s", product_key);
    int choice = bill_choice ? *bill_choice : 0;
    bool alt_tables = false;
    if (alternatives) {
        if (choice == 0 && super_mode != 0) {
            const long day = wo_super_day(run, request);
            bmassh_row super{};
            bmaltx_row xref{};
            if (bom_alt_lookup(product_key, &super, &xref, day)) {
                bool take = super_mode > 1;
                if (!take && user_present()) {
                    const std::string alt(rtrim(field_text(xref.alternative + 2, 20)));
                    take = wo_ask_list({fmsg("bom_superseded", rtrim(field_text(product_key, 22)), alt,
                                             rtrim(field_text(xref.alternative, 2))),
                                        fmsg("list_19")}) == 9;
                }
                if (take) {
                    choice = ALT_SUPERSEDING;
                    std::snprintf(run.chosen_code, sizeof run.chosen_code, "%.22s", xref.alternative);
                    run.super_xref = xref;
                    run.super_taken = true;
                }
            }
            if (choice == 0) choice = ALT_OWN;
        }
        if (choice != 0 && bill_code && !blank_field(bill_code, 22))
            std::snprintf(run.chosen_code, sizeof run.chosen_code, "%-22.22s", bill_code);
        if (alt_bill_key) std::snprintf(run.alt_bill_key, sizeof run.alt_bill_key, "%-22.22s", alt_bill_key);
        if (choice == ALT_SUPERSEDING) {
            std::snprintf(run.bill_key, sizeof run.bill_key, "%-22.22s", run.chosen_code);
            alt_tables = true;
        } else if (choice == ALT_CHOSEN || choice == ALT_MASTER) {
            std::snprintf(run.bill_key, sizeof run.bill_key, "%-22.22s", alt_bill_key ? alt_bill_key : "");
            alt_tables = choice == ALT_CHOSEN;
            if (choice == ALT_MASTER) std::snprintf(run.handed_key, sizeof run.handed_key, "%s", run.bill_key);
        }
        if (bill_choice) *bill_choice = choice;
    }
    dbi_handle alt_lines, alt_refs;
    if (alt_tables) {
        if (AOpen((bm + "bmaltd.m").c_str(), nullptr, 0, alt_lines.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_LINES;
        run.bill_lines = alt_lines.get();
        if (run.circuit_refs) {
            if (AOpen((bm + "bmaltc.m").c_str(), nullptr, 0, alt_refs.out(), 0, 0) < 0)
                return errcode = WO_NO_BILL_REFS;
            run.bill_refs = alt_refs.get();
        }
    }
    bmassh_row bill{};
    bool bill_found = false;
    {
        dbi_handle bill_headers;
        if (AOpen((bm + (alt_tables ? "bmalth.m" : "bmassh.m")).c_str(), nullptr, 0, bill_headers.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_HEADERS;
        char key[23];
        std::snprintf(key, sizeof key, "%s", run.bill_key);
        bill_found = ARead(bill_headers.get(), DBI_EQUAL, key, 1, 0, &bill, sizeof bill) >= 0;
    }
    if (bill_found && bill.phantom[0] == 'Y') return errcode = WO_PHANTOM;
    if (request.quantity_required == 0) return errcode = WO_NO_QUANTITY;

    // The number.
    char number[11];
    if (!blank_field(request.order_number, sizeof request.order_number)) {
        std::snprintf(number, sizeof number, "%-10.10s", request.order_number);
    } else {
        const int taken = next_order_number(headers.get(), number);
        if (taken != 0) return errcode = taken;
    }
    if (order_number) std::snprintf(order_number, 11, "%s", number);
    // A clerk sees the order's number and each line as it is written.
    struct tickover_form {
        bool open = false;
        ~tickover_form() {
            if (open) closform("tickover");
        }
    } tickover;
    if (user_present()) {
        tickover.open = openform("tickover") >= 0;
        if (tickover.open) {
            putfield("tickover", "order", number);
            flushscr();
        }
    }
    run.tickover = tickover.open;

    // The header's fields.
    const stock_row& p = run.product;
    field_set(h.order_number, number);
    std::memcpy(h.warehouse, request.warehouse, sizeof h.warehouse);
    field_set(h.product, field_text(request.product));
    fill_field(h.alpha_code, request.alpha_code, bill_found, bill.alpha_code, "");
    copy_if_set(h.customer, request.customer);
    fill_field(h.description, request.description, bill_found, bill.description, p.description);
    if (!blank_field(request.instruction_1, sizeof request.instruction_1)) {
        field_set(h.instruction_1, field_text(request.instruction_1));
        field_set(h.instruction_2, field_text(request.instruction_2));
        field_set(h.instruction_3, field_text(request.instruction_3));
        field_set(h.instruction_4, field_text(request.instruction_4));
    } else if (bill_found) {
        field_set(h.instruction_1, field_text(bill.instruction_1));
        field_set(h.instruction_2, field_text(bill.instruction_2));
        field_set(h.instruction_3, field_text(bill.instruction_3));
        field_set(h.instruction_4, field_text(bill.instruction_4));
    }
    const long now = today();
    long entered = 0;
    if (blank_field(request.date_entered, sizeof request.date_entered)) {
        entered = now;
    } else {
        entered = datchk(field_text(request.date_entered));
        if (entered <= 0) return errcode = WO_BAD_ENTERED;
        if (!alternatives && entered < now) entered = now;
    }
    long required = now;
    if (!blank_field(request.date_required, sizeof request.date_required)) {
        required = datchk(field_text(request.date_required));
        if (required <= 0) return errcode = WO_BAD_REQUIRED;
    }
    field_set(h.date_entered, datconv(entered));
    field_set(h.date_required, datconv(required));
    const char status = blank_field(request.status, sizeof request.status) ? 'A' : request.status[0];
    if (!status_accepted(status)) return errcode = WO_BAD_STATUS;
    const char trial = blank_field(request.trial_kit, sizeof request.trial_kit) ? 'N' : request.trial_kit[0];
    if ((trial != 'Y' && status == 'T') || (trial == 'Y' && status != 'T')) return errcode = WO_BAD_TRIAL;
    h.status[0] = status;
    h.trial_kit[0] = trial;
    fill_field(h.drawing_number, request.drawing_number, bill_found, bill.drawing_number, p.drawing_no);
    fill_field(h.drawing_revision, request.drawing_revision, bill_found, bill.drawing_revision, "");
    fill_field(h.bill_text_296, request.bill_text_296, bill_found, bill.bill_text_248, "");
    fill_field(h.bill_text_318, request.bill_text_318, bill_found, bill.bill_text_270, "");
    fill_field(h.bill_text_330, request.bill_text_330, bill_found, bill.bill_text_276, "");
    fill_field(h.bill_flag_342, request.bill_flag_342, bill_found, bill.bill_flag_288, "");
    copy_if_set(h.sales_order, request.sales_order);
    h.flag_374[0] = blank_field(request.flag_374, sizeof request.flag_374) ? 'Y' : request.flag_374[0];
    if (!copy_if_set(h.quantity_decimals, request.quantity_decimals)) {
        if (bill_found && !blank_field(bill.quantity_decimals, sizeof bill.quantity_decimals))
            field_set(h.quantity_decimals, field_text(bill.quantity_decimals));
        else if (!blank_field(p.number_of_dp, sizeof p.number_of_dp))
            field_set(h.quantity_decimals, field_text(p.number_of_dp));
        else
            field_set(h.quantity_decimals, std::to_string(run.qty_decimals % 10));
    }
    if (request.flag_466[0] == 'Y') {
        blank_set(h.flag_466);
        if (!copy_if_set(h.order_ref_480, request.order_ref_480)) field_set(h.order_ref_480, number);
    } else {
        h.flag_466[0] = 'N';
    }
    fill_field(h.units, request.units, bill_found, bill.unit, "");
    h.mrp_flag[0] = blank_field(request.mrp_flag, sizeof request.mrp_flag) ? 'Y' : request.mrp_flag[0];
    h.mrp_firm_planned[0] =
        blank_field(request.mrp_firm_planned, sizeof request.mrp_firm_planned) ? 'N' : request.mrp_firm_planned[0];
    h.quantity_required = request.quantity_required;
    h.batch_quantity = request.batch_quantity;
    h.line_sequence = 0;
    if (using_da0746_da0820()) std::memcpy(hx.sales_order_line, extension.sales_order_line, sizeof hx.sales_order_line);
    run.due_day = required;
    run.entered_day = entered;

    // ---- one transaction from the header to its final rewrite
    dbi_transaction txn;
    if (txn.status() < 0) return errcode = txn.status();
    // With transport planning the header's extension (the sales order line
    // it makes for) goes with it.
    int written = using_da0746_da0820() ? FileWritex(FILE_BMWOH, 0, headers.get(), &h, &hx, 0, 0, sizeof hx)
                                        : AWrite(headers.get(), &h, sizeof h, 0);
    if (written < 0) return errcode = written;
    {
        char key[12];
        std::snprintf(key, sizeof key, "%s", number);
        row_lock_policy policy;
        policy.clerk_waits = true;
        bmwoh_row back{};
        written = wait_for_row_lock(headers.get(), DBI_EQUAL, key, 1, &back, sizeof back, policy);
        if (written < 0) return errcode = written;
    }

    int result = wo_explode(run);
    if (result == 0) result = wo_expected_receipt(run);
    if (result == 0 && load_routes) {
        char route_key[23];
        std::snprintf(route_key, sizeof route_key, "%s", product_key);
        int code = 0;
        if (alternatives) {
            int rc = route_choice ? *route_choice : 0;
            if (rc == ALT_SUPERSEDING)
                std::snprintf(route_key, sizeof route_key, "%-22.22s", route_code ? route_code : "");
            else if (rc == ALT_CHOSEN || rc == ALT_MASTER)
                std::snprintf(route_key, sizeof route_key, "%-22.22s", alt_route_key ? alt_route_key : "");
            else if (rc == 0) {
                char given[23] = "";
                if (run.super_taken && !blank_field(run.super_xref.default_route, 22))
                    std::snprintf(given, sizeof given, "%.22s", run.super_xref.default_route);
                char superseding[23];
                rc = route_alt_lookup(product_key, route_key, 9, wo_super_day(run, request), route_option,
                                      superseding, given);
                if (rc == 0) rc = ALT_OWN;
            }
            if (route_choice) *route_choice = rc;
            code = route_alt_code(rc);
        }
        // An order whose product has no route is made without operations.
        const int loaded = route_load(route_key, h, "", code, -1);
        if (loaded < 0 && loaded != -100) result = loaded;
    }
    if (result == 0) {
        written = ARewrite(headers.get(), &h, sizeof h, 0);
        if (written < 0) result = written;
    }
    if (result == 0 && mode == 0) mr_order_print_line('W', &h, nullptr, print_name, "", nullptr);
    if (result == 0 && alternatives) {
        const int bill_variant = run.phantom_superseded ? 'L' : choice;
        const int rc = route_choice ? *route_choice : 0;
        const bool bill_alt = choice == ALT_CHOSEN || choice == ALT_MASTER;
        result = wo_cost_header(bill_variant, run.alt_bill_key, run.chosen_code, rc, alt_route_key ? alt_route_key : "",
                                route_code ? route_code : "", h, run.handed_key, bill_alt ? 1 : 0,
                                choice == ALT_SUPERSEDING ? 1 : 0);
        if (bill_choice && run.phantom_superseded) *bill_choice = 'L';
    } else if (result == 0 && using_project("DA0403", 0)) {
        result = wo_cost_header('N', "", "", 'N', "", "", h, run.handed_key, 0, 0);
    }
    // The deferred changes reach the stock records only for an order made
    // whole; a failed apply undoes the order with them.
    if (result == 0 && run.deferred) {
        const int applied = updlist_apply();
        if (applied != 0) result = WO_COMPONENT;
    }
    if (result != 0) {
        txn.abort();
        if (line_count) *line_count = 0;
        return errcode = result;
    }
    const int committed = txn.commit();
    if (committed < 0) {
        if (line_count) *line_count = 0;
        return errcode = committed;
    }
    return errcode = 0;
}
