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

namespace {

// One works order being made: what the caller asked for, the tables it is
// made through, the bill it is made from and its number.
struct wo_making {
    wo_run& run;
    bmwoh_row& request;
    const bmwoh_x& extension;
    int* line_count = nullptr;
    int load_routes = 0;
    const char* print_name = nullptr;
    int mode = 0;
    int super_mode = 0;
    int route_option = 0;
    int* bill_choice = nullptr;
    const char* bill_code = nullptr;
    const char* alt_bill_key = nullptr;
    int* route_choice = nullptr;
    const char* route_code = nullptr;
    const char* alt_route_key = nullptr;
    bool alternatives = false;
    // Tables, by path in their directories, open for this call.
    std::string bm{};
    dbi_handle headers{}, lines{}, materials{}, bill_lines{}, stock{}, bill_refs{}, order_refs{}, phantom_headers{};
    dbi_handle alt_lines{}, alt_refs{};
    char product_key[23] = {};
    int choice = 0;
    bool alt_tables = false;
    bmassh_row bill{};
    bool bill_found = false;
    char number[11] = {};
    bmwoh_x hx{};
};

// The order's tables and the product's stock table. 0, or the status of
// the table that could not be opened (also in errcode).
int wo_tables_open(wo_making& m) {
    wo_run& run = m.run;
    m.bm = run.bm_dir;
    if (AOpen((m.bm + "bmwoh.m").c_str(), nullptr, 1, m.headers.out(), 1, 0) < 0) return errcode = WO_NO_HEADERS;
    if (AOpen((m.bm + "bmwod.m").c_str(), nullptr, 1, m.lines.out(), 1, 0) < 0) return errcode = WO_NO_LINES;
    if (AOpen((m.bm + "bmmat.m").c_str(), nullptr, 0, m.materials.out(), 0, 0) < 0) return errcode = WO_NO_MATERIALS;
    if (AOpen((m.bm + "bmassd.m").c_str(), nullptr, 0, m.bill_lines.out(), 0, 0) < 0) return errcode = WO_NO_BILL_LINES;
    run.deferred = using_da0651() != 0;
    if (run.stock_installed && AOpen((run.st_dir + "stock.m").c_str(), nullptr, run.deferred ? 0 : 1, m.stock.out(),
                                     run.deferred ? 0 : 1, 0) < 0)
        return errcode = WO_NO_STOCK_TABLE;
    return 0;
}

// The circuit references' tables and the bill headers every component's
// phantom test reads, handed to the run.
int wo_ref_tables_open(wo_making& m) {
    wo_run& run = m.run;
    if (run.circuit_refs) {
        if (AOpen((m.bm + "bmassc.m").c_str(), nullptr, 0, m.bill_refs.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_REFS;
        if (AOpen((m.bm + "bmwoc.m").c_str(), nullptr, 1, m.order_refs.out(), 1, 0) < 0)
            return errcode = WO_NO_ORDER_REFS;
    }
    // The phantom test of every component reads the product's bill headers.
    if (AOpen((m.bm + "bmassh.m").c_str(), nullptr, 0, m.phantom_headers.out(), 0, 0) < 0)
        return errcode = WO_NO_BILL_HEADERS;
    run.bill_headers = m.phantom_headers.get();
    run.lines = m.lines.get();
    run.materials = m.materials.get();
    run.bill_lines = m.bill_lines.get();
    run.stock = m.stock.get();
    run.bill_refs = m.bill_refs.get();
    run.order_refs = m.order_refs.get();
    return 0;
}

// The product's stock record, read into the run.
int wo_product_read(wo_making& m) {
    wo_run& run = m.run;
    if (blank_field(m.request.product, sizeof m.request.product)) return errcode = WO_NO_PRODUCT;
    std::snprintf(m.product_key, sizeof m.product_key, "%-2.2s%-20.20s", m.request.warehouse,
                  std::string(field_text(m.request.product)).c_str());
    std::memcpy(run.product_key, m.product_key, sizeof run.product_key);
    if (!run.stock_installed || wo_stock_read(run, m.product_key, false, run.product) != 0)
        return errcode = WO_NO_STOCK;
    return 0;
}

// The bill the order is made from: the product's own, the one that
// supersedes it (taken when super_mode says or the clerk agrees), or an
// alternative or master bill the caller chose.
void wo_bill_choose(wo_making& m) {
    wo_run& run = m.run;
    std::snprintf(run.bill_key, sizeof run.bill_key, "%s", m.product_key);
    std::snprintf(run.handed_key, sizeof run.handed_key, "%s", m.product_key);
    m.choice = m.bill_choice ? *m.bill_choice : 0;
    m.alt_tables = false;
    if (m.alternatives) {
        if (m.choice == 0 && m.super_mode != 0) {
            const long day = wo_super_day(run, m.request);
            bmassh_row super{};
            bmaltx_row xref{};
            if (bom_alt_lookup(m.product_key, &super, &xref, day)) {
                bool take = m.super_mode > 1;
                if (!take && user_present()) {
                    const std::string alt(rtrim(field_text(xref.alternative + 2, 20)));
                    take = wo_ask_list({fmsg("bom_superseded", rtrim(field_text(m.product_key, 22)), alt,
                                             rtrim(field_text(xref.alternative, 2))),
                                        fmsg("list_19")}) == 9;
                }
                if (take) {
                    m.choice = ALT_SUPERSEDING;
                    std::snprintf(run.chosen_code, sizeof run.chosen_code, "%.22s", xref.alternative);
                    run.super_xref = xref;
                    run.super_taken = true;
                }
            }
            if (m.choice == 0) m.choice = ALT_OWN;
        }
        if (m.choice != 0 && m.bill_code && !blank_field(m.bill_code, 22))
            std::snprintf(run.chosen_code, sizeof run.chosen_code, "%-22.22s", m.bill_code);
        if (m.alt_bill_key) std::snprintf(run.alt_bill_key, sizeof run.alt_bill_key, "%-22.22s", m.alt_bill_key);
        if (m.choice == ALT_SUPERSEDING) {
            std::snprintf(run.bill_key, sizeof run.bill_key, "%-22.22s", run.chosen_code);
            m.alt_tables = true;
        } else if (m.choice == ALT_CHOSEN || m.choice == ALT_MASTER) {
            std::snprintf(run.bill_key, sizeof run.bill_key, "%-22.22s", m.alt_bill_key ? m.alt_bill_key : "");
            m.alt_tables = m.choice == ALT_CHOSEN;
            if (m.choice == ALT_MASTER) std::snprintf(run.handed_key, sizeof run.handed_key, "%s", run.bill_key);
        }
        if (m.bill_choice) *m.bill_choice = m.choice;
    }
}

// The alternative bill's tables, where the bill is an alternative, and
// its header read.
int wo_bill_read(wo_making& m) {
    wo_run& run = m.run;
    if (m.alt_tables) {
        if (AOpen((m.bm + "bmaltd.m").c_str(), nullptr, 0, m.alt_lines.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_LINES;
        run.bill_lines = m.alt_lines.get();
        if (run.circuit_refs) {
            if (AOpen((m.bm + "bmaltc.m").c_str(), nullptr, 0, m.alt_refs.out(), 0, 0) < 0)
                return errcode = WO_NO_BILL_REFS;
            run.bill_refs = m.alt_refs.get();
        }
    }
    m.bill = bmassh_row{};
    m.bill_found = false;
    {
        dbi_handle bill_headers;
        if (AOpen((m.bm + (m.alt_tables ? "bmalth.m" : "bmassh.m")).c_str(), nullptr, 0, bill_headers.out(), 0, 0) < 0)
            return errcode = WO_NO_BILL_HEADERS;
        char key[23];
        std::snprintf(key, sizeof key, "%s", run.bill_key);
        m.bill_found = ARead(bill_headers.get(), DBI_EQUAL, key, 1, 0, &m.bill, sizeof m.bill) >= 0;
    }
    if (m.bill_found && m.bill.phantom[0] == 'Y') return errcode = WO_PHANTOM;
    return 0;
}

// The header's texts, from the request or else the bill and product.
void wo_header_texts(wo_making& m) {
    bmwoh_row& h = m.run.header;
    const stock_row& p = m.run.product;
    field_set(h.order_number, m.number);
    std::memcpy(h.warehouse, m.request.warehouse, sizeof h.warehouse);
    field_set(h.product, field_text(m.request.product));
    fill_field(h.alpha_code, m.request.alpha_code, m.bill_found, m.bill.alpha_code, "");
    copy_if_set(h.customer, m.request.customer);
    fill_field(h.description, m.request.description, m.bill_found, m.bill.description, p.description);
    if (!blank_field(m.request.instruction_1, sizeof m.request.instruction_1)) {
        field_set(h.instruction_1, field_text(m.request.instruction_1));
        field_set(h.instruction_2, field_text(m.request.instruction_2));
        field_set(h.instruction_3, field_text(m.request.instruction_3));
        field_set(h.instruction_4, field_text(m.request.instruction_4));
    } else if (m.bill_found) {
        field_set(h.instruction_1, field_text(m.bill.instruction_1));
        field_set(h.instruction_2, field_text(m.bill.instruction_2));
        field_set(h.instruction_3, field_text(m.bill.instruction_3));
        field_set(h.instruction_4, field_text(m.bill.instruction_4));
    }
}

// The header's dates, status and trial kit: 0, or the request's fault.
int wo_header_dates(wo_making& m) {
    wo_run& run = m.run;
    bmwoh_row& h = m.run.header;
    const long now = today();
    long entered = 0;
    if (blank_field(m.request.date_entered, sizeof m.request.date_entered)) {
        entered = now;
    } else {
        entered = datchk(field_text(m.request.date_entered));
        if (entered <= 0) return errcode = WO_BAD_ENTERED;
        if (!m.alternatives && entered < now) entered = now;
    }
    long required = now;
    if (!blank_field(m.request.date_required, sizeof m.request.date_required)) {
        required = datchk(field_text(m.request.date_required));
        if (required <= 0) return errcode = WO_BAD_REQUIRED;
    }
    field_set(h.date_entered, datconv(entered));
    field_set(h.date_required, datconv(required));
    const char status = blank_field(m.request.status, sizeof m.request.status) ? 'A' : m.request.status[0];
    if (!status_accepted(status)) return errcode = WO_BAD_STATUS;
    const char trial = blank_field(m.request.trial_kit, sizeof m.request.trial_kit) ? 'N' : m.request.trial_kit[0];
    if ((trial != 'Y' && status == 'T') || (trial == 'Y' && status != 'T')) return errcode = WO_BAD_TRIAL;
    h.status[0] = status;
    h.trial_kit[0] = trial;
    run.due_day = required;
    run.entered_day = entered;
    return 0;
}

// The header's drawing, bill texts, flags, decimals, units, planning and
// quantities.
void wo_header_rest(wo_making& m) {
    wo_run& run = m.run;
    bmwoh_row& h = m.run.header;
    const stock_row& p = m.run.product;
    fill_field(h.drawing_number, m.request.drawing_number, m.bill_found, m.bill.drawing_number, p.drawing_no);
    fill_field(h.drawing_revision, m.request.drawing_revision, m.bill_found, m.bill.drawing_revision, "");
    fill_field(h.bill_text_296, m.request.bill_text_296, m.bill_found, m.bill.bill_text_248, "");
    fill_field(h.bill_text_318, m.request.bill_text_318, m.bill_found, m.bill.bill_text_270, "");
    fill_field(h.bill_text_330, m.request.bill_text_330, m.bill_found, m.bill.bill_text_276, "");
    fill_field(h.bill_flag_342, m.request.bill_flag_342, m.bill_found, m.bill.bill_flag_288, "");
    copy_if_set(h.sales_order, m.request.sales_order);
    h.flag_374[0] = blank_field(m.request.flag_374, sizeof m.request.flag_374) ? 'Y' : m.request.flag_374[0];
    if (!copy_if_set(h.quantity_decimals, m.request.quantity_decimals)) {
        if (m.bill_found && !blank_field(m.bill.quantity_decimals, sizeof m.bill.quantity_decimals))
            field_set(h.quantity_decimals, field_text(m.bill.quantity_decimals));
        else if (!blank_field(p.number_of_dp, sizeof p.number_of_dp))
            field_set(h.quantity_decimals, field_text(p.number_of_dp));
        else field_set(h.quantity_decimals, std::to_string(run.qty_decimals % 10));
    }
    if (m.request.flag_466[0] == 'Y') {
        blank_set(h.flag_466);
        if (!copy_if_set(h.order_ref_480, m.request.order_ref_480)) field_set(h.order_ref_480, m.number);
    } else {
        h.flag_466[0] = 'N';
    }
    fill_field(h.units, m.request.units, m.bill_found, m.bill.unit, "");
    h.mrp_flag[0] = blank_field(m.request.mrp_flag, sizeof m.request.mrp_flag) ? 'Y' : m.request.mrp_flag[0];
    h.mrp_firm_planned[0] = blank_field(m.request.mrp_firm_planned, sizeof m.request.mrp_firm_planned)
                                ? 'N'
                                : m.request.mrp_firm_planned[0];
    h.quantity_required = m.request.quantity_required;
    h.batch_quantity = m.request.batch_quantity;
    h.line_sequence = 0;
    if (using_da0746_da0820())
        std::memcpy(m.hx.sales_order_line, m.extension.sales_order_line, sizeof m.hx.sales_order_line);
}

// The header written and read again with its lock.
int wo_header_write(wo_making& m) {
    bmwoh_row& h = m.run.header;
    int written = using_da0746_da0820() ? FileWritex(FILE_BMWOH, 0, m.headers.get(), &h, &m.hx, 0, 0, sizeof m.hx)
                                        : AWrite(m.headers.get(), &h, sizeof h, 0);
    if (written < 0) return errcode = written;
    {
        char key[12];
        std::snprintf(key, sizeof key, "%s", m.number);
        row_lock_policy policy;
        policy.clerk_waits = true;
        bmwoh_row back{};
        written = wait_for_row_lock(m.headers.get(), DBI_EQUAL, key, 1, &back, sizeof back, policy);
        if (written < 0) return errcode = written;
    }
    return 0;
}

// The order's routes loaded, from the product's route or the one its
// choice names. 0, or the status of the load.
int wo_routes_load(wo_making& m) {
    wo_run& run = m.run;
    bmwoh_row& h = m.run.header;
    char route_key[23];
    std::snprintf(route_key, sizeof route_key, "%s", m.product_key);
    int code = 0;
    if (m.alternatives) {
        int rc = m.route_choice ? *m.route_choice : 0;
        if (rc == ALT_SUPERSEDING)
            std::snprintf(route_key, sizeof route_key, "%-22.22s", m.route_code ? m.route_code : "");
        else if (rc == ALT_CHOSEN || rc == ALT_MASTER)
            std::snprintf(route_key, sizeof route_key, "%-22.22s", m.alt_route_key ? m.alt_route_key : "");
        else if (rc == 0) {
            char given[23] = "";
            if (run.super_taken && !blank_field(run.super_xref.default_route, 22))
                std::snprintf(given, sizeof given, "%.22s", run.super_xref.default_route);
            char superseding[23];
            rc = route_alt_lookup(m.product_key, route_key, 9, wo_super_day(run, m.request), m.route_option,
                                  superseding, given);
            if (rc == 0) rc = ALT_OWN;
        }
        if (m.route_choice) *m.route_choice = rc;
        code = route_alt_code(rc);
    }
    // An order whose product has no route is made without operations.
    const int loaded = route_load(route_key, h, "", code, -1);
    if (loaded < 0 && loaded != -100) return loaded;
    return 0;
}

// The header rewritten, printed and costed. 0, or the status that failed.
int wo_header_finish(wo_making& m) {
    wo_run& run = m.run;
    bmwoh_row& h = m.run.header;
    int result = 0;
    const int written = ARewrite(m.headers.get(), &h, sizeof h, 0);
    if (written < 0) result = written;
    if (result == 0 && m.mode == 0) mr_order_print_line('W', &h, nullptr, m.print_name, "", nullptr);
    if (result == 0 && m.alternatives) {
        const int bill_variant = run.phantom_superseded ? 'L' : m.choice;
        const int rc = m.route_choice ? *m.route_choice : 0;
        const bool bill_alt = m.choice == ALT_CHOSEN || m.choice == ALT_MASTER;
        result = wo_cost_header(bill_variant, run.alt_bill_key, run.chosen_code, rc,
                                m.alt_route_key ? m.alt_route_key : "", m.route_code ? m.route_code : "", h,
                                run.handed_key, bill_alt ? 1 : 0, m.choice == ALT_SUPERSEDING ? 1 : 0);
        if (m.bill_choice && run.phantom_superseded) *m.bill_choice = 'L';
    } else if (result == 0 && using_project("DA0403", 0)) {
        result = wo_cost_header('N', "", "", 'N', "", "", h, run.handed_key, 0, 0);
    }
    return result;
}

}  // namespace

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
    wo_making m{.run = run,
                .request = request,
                .extension = extension,
                .line_count = line_count,
                .load_routes = load_routes,
                .print_name = print_name,
                .mode = mode,
                .super_mode = super_mode,
                .route_option = route_option,
                .bill_choice = bill_choice,
                .bill_code = bill_code,
                .alt_bill_key = alt_bill_key,
                .route_choice = route_choice,
                .route_code = route_code,
                .alt_route_key = alt_route_key};
    m.alternatives = using_project("DA0492", 0) != 0;
    if (const int failed = wo_tables_open(m)) return failed;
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
    if (const int failed = wo_ref_tables_open(m)) return failed;

    // ---- header step
    bmwoh_row& h = run.header;
    h = bmwoh_row{};
    wo_project_clear(h, m.hx);
    if (const int failed = wo_product_read(m)) return failed;
    wo_bill_choose(m);
    if (const int failed = wo_bill_read(m)) return failed;
    if (request.quantity_required == 0) return errcode = WO_NO_QUANTITY;

    // The number.
    char* number = m.number;
    if (!blank_field(request.order_number, sizeof request.order_number)) {
        std::snprintf(number, sizeof m.number, "%-10.10s", request.order_number);
    } else {
        const int taken = next_order_number(m.headers.get(), number);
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
    wo_header_texts(m);
    if (const int failed = wo_header_dates(m)) return failed;
    wo_header_rest(m);

    // ---- one transaction from the header to its final rewrite
    dbi_transaction txn;
    if (txn.status() < 0) return errcode = txn.status();
    if (const int failed = wo_header_write(m)) return failed;

    int result = wo_explode(run);
    if (result == 0) result = wo_expected_receipt(run);
    if (result == 0 && load_routes) result = wo_routes_load(m);
    if (result == 0) result = wo_header_finish(m);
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
