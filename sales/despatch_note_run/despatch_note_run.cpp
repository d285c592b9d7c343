// vstr_opdesp: the despatch-note run. Batch mode (no parameter) asks for
// the orders on a selection screen, keyed in one by one or chosen by
// ranges, prints a note for each order awaiting despatch that passes the
// checks, moves it to "despatch note sent" and ends with a summary; instant
// mode prints the note of the one order named on the command line. An
// order is marked sent only once the spool job that holds its note is
// closed: the notes are printed first, the run's spools closed, and then
// each order is read again with lock and marked in a write of its own, so
// that a run that dies before its jobs are closed leaves its orders to be
// printed again by the next run.
#include "sales/despatch_note_run/despatch_note_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/orders/order_records/order_records.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/screens/startup/programs.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/using.h"

namespace {

constexpr char AUDIT_OPHEAD = ',';  // ophead.m, file 44
constexpr int ORDER_LIST_MAX = 20;
constexpr int ORDER_WIDTH = 10;

// The answers of the selection screen.
struct selection {
    char select[2] = "n";
    char services[2] = "n";
    char customer_order[2][21] = {};
    char alpha[2][9] = {};
    char customer[2][9] = {};
    char order[2][11] = {};
    char territory[2][7] = {};
    char ind_class[2][7] = {};
    char region[2][7] = {};
    long date[2] = {0, 0};
    char whouse_from[3] = "";
    char whouse_to[3] = "";
    char sort[2] = "n";
    char summary[2] = "y";
    char prefix[2] = "";
    char orders[ORDER_LIST_MAX][11] = {};
    bool sort_by_customer() const { return select[0] == 'n' && sort[0] == 'y'; }
};

struct program {
    opdesp_run run;
    selection sel;
    char parameter[11] = "";
    bool labels = false;        // OPLABELS
    bool status_index = false;  // OPSTATINDX
    bool multi_company = false; // SLMULTCOMP
    bool print_company = false; // OPPRINT
    bool warehouse_range = false;
    char order_path[512] = "";
    char totals_path[512] = "";
    slcust_master customers{};
    int note_spool = -1;
    int label_spool = -1;
    // The headers whose notes were printed, as they stood when printed: each
    // is marked once the spools are closed.
    struct printed_order {
        ophead_row header;
        ophead_x header_x;
    };
    std::vector<printed_order> printed;
    // Orders awaiting their note that the run passed over (each named in
    // the run log with the reason).
    int passed_over = 0;
};

// Whether the system key holds "YES"; a missing key is not.
bool yes(int sysdir, const char* key) {
    char value[32] = {};
    return t_rdsys(sysdir, key, value, 0, 1) == 0 && std::strcmp(value, "YES") == 0;
}

// The text of a fixed-width field without its trailing blanks.
std::string trimmed(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }
template <size_t N>
std::string trimmed(const char (&field)[N]) {
    return trimmed(field, N);
}

// Whether the text is empty or all blanks at its end.
bool blank(const char* text) { return rtrim(text).empty(); }

// ---------------------------------------------------------------- start

// Reads the settings and opens the tables; a customer master that cannot
// be opened ends the program.
void start_run(program& p) {
    opdesp_run& run = p.run;
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
    char decimals[32] = {};
    t_rdsys(sysdir.get(), "STQTYDEC", decimals, 0, 1);
    int qty_dp = std::atoi(decimals);
    if (qty_dp < 0 || qty_dp > 9) qty_dp = 0;
    std::snprintf(run.weight_format, sizeof run.weight_format, "%%.%df", syskey_weight_decimals());
    p.print_company = yes(sysdir.get(), "OPPRINT");
    if (p.print_company) {
        for (int i = 0; i < 6; ++i) {
            char key[16], value[32] = {};
            std::snprintf(key, sizeof key, "COMPADDR%d", i + 1);
            t_rdsys(sysdir.get(), key, value, 0, 1);
            field_set(run.company[i], value);
        }
    }
    p.labels = yes(sysdir.get(), "OPLABELS");
    p.status_index = yes(sysdir.get(), "OPSTATINDX");
    p.multi_company = yes(sysdir.get(), "SLMULTCOMP");
    run.da0263 = using_project("DA0263", 0) != 0;
    run.da0349 = using_project("DA0349", 0) != 0;
    run.da0431 = using_project("DA0431", 0) != 0;
    run.da0720 = using_project("DA0720", 0) != 0;
    run.da0820 = using_project("DA0820", 0) != 0;
    run.line_history = using_project("DA0514", 0) != 0 || using_da0619() != 0;
    const char* same_warehouse = syskey_get("OPSAMEWH", "00");
    p.warehouse_range = using_project("DA0432", 0) != 0 && same_warehouse && rtrim(same_warehouse) == "SAME";

    if (!op_open_slcust(&p.customers, 0, 1, sysdir.get())) aborterr(fmsg("cant_open_custfile"));
    char path[512];
    if (run.da0349) {
        buildpath(path, "STFILESDD", "stock.m");
        if (AOpen(path, nullptr, 0, &run.stock, 0, 0) < 0) run.stock = -1;
    }
    std::snprintf(run.qty_format, sizeof run.qty_format, "%%20.%df", qty_dp);
    buildpath(path, "OPFILESDD", "ophead.m");
    if (AOpen(path, nullptr, 1, &run.head, 1, 0) < 0) aborterr(fmsg("cant_open_table", path, errcode));
    buildpath(path, "OPFILESDD", "opdet.m");
    if (AOpen(path, nullptr, 0, &run.lines, 0, 0) < 0) aborterr(fmsg("cant_open_table", path, errcode));
    buildpath(p.order_path, "WORKDD", OPDESP_ORDER_FILE);
    buildpath(p.totals_path, "WORKDD", OPDESP_TOTALS_TABLE);
}

// ---------------------------------------------------------------- order list

// Shows the selection screen with the prompts that apply.
void show_main(const program& p) {
    blkscn();
    header(fmsg("title"), "6.39.1.1");
    openform("main");
    if (p.warehouse_range) putfield("main", "warehouse_prompt", fmsg("warehouse_prompt"));
    putfield("main", "comp_prefix", p.multi_company ? fmsg("company") : std::string());
    if (p.run.da0349) {
        putfield("main", "sort_prompt", fmsg("sort_prompt"));
        putfield("main", "summary_prompt", fmsg("summary_prompt"));
    }
}

// The order list of form "enter_orders": up to 20 orders, each checked
// when the list is accepted. true when accepted with F8 or F9; false when
// left with F1 ("services" then becomes "y" and the selection screen is
// read again).
bool enter_orders(program& p) {
    selection& s = p.sel;
    closform("main");
    blkscn();
    header(fmsg("title"), "6.39.1.1");
    openform("enter_orders");
    int first = 1, last = ORDER_LIST_MAX;
    if (arraylim("order_number", &first, &last) < 0 || first < 1) first = 1, last = ORDER_LIST_MAX;
    if (last > ORDER_LIST_MAX) last = ORDER_LIST_MAX;
    const int count = last >= first ? last - first + 1 : 0;
    std::memset(s.orders, 0, sizeof s.orders);
    for (int i = 0; i < count; ++i) usefield(i + 1, "order_number", first + i, field_ref(s.orders[i]), "S10");
    fkeys(fnkey_prompt({"1", "f9_accept"}));
    int start = 1;
    bool accepted = false;
    for (;;) {
        const int key = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) {
            s.services[0] = 'y';
            break;
        }
        if (key != 8 && key != 9) continue;
        int failing = 0;
        for (int i = 0; i < count; ++i) {
            if (blank(s.orders[i])) continue;
            char order_key_text[RECORD_KEY_MAX] = {};
            std::snprintf(order_key_text, sizeof order_key_text, "%-10.10s", s.orders[i]);
            ophead_row h{};
            const std::string shown(rtrim(s.orders[i]));
            const char* refusal = nullptr;
            if (ARead(p.run.head, DBI_EQUAL, order_key_text, 1, 0, &h, sizeof h) < 0)
                refusal = "not_on_file";
            else if (h.status[0] != '5')
                refusal = "not_await_desp";
            else if (h.hold[0] == 'H')
                refusal = "order_held";
            else if (p.multi_company && h.customer[0] != s.prefix[0])
                refusal = "wrong_company";
            if (refusal) {
                fpopmsg(refusal, shown);
                failing = i + 1;
            }
        }
        if (failing) {
            start = failing;
            continue;
        }
        // Closed up: the orders keyed in to the front, in their order.
        int to = 0;
        char kept[ORDER_LIST_MAX][11] = {};
        for (int i = 0; i < ORDER_LIST_MAX; ++i)
            if (!blank(s.orders[i])) std::memcpy(kept[to++], s.orders[i], sizeof kept[0]);
        std::memcpy(s.orders, kept, sizeof kept);
        accepted = true;
        break;
    }
    closform("enter_orders");
    show_main(p);
    return accepted;
}

// ---------------------------------------------------------------- selection screen

// Field numbers of the selection screen, as bound.
struct screen_fields {
    int select = 0, services = 0, customer_order = 0, alpha = 0, customer = 0, order = 0, territory = 0,
        ind_class = 0, region = 0, date = 0, whouse = 0, sort = 0, summary = 0, prefix = 0;
};

// Binds the answers to the fields of "main" in the order of the screen,
// the optional ones only where they apply; their numbers.
screen_fields bind_selection(program& p) {
    selection& s = p.sel;
    screen_fields f;
    int n = 0;
    usefield(f.select = ++n, "select", 0, field_ref(s.select));
    usefield(f.services = ++n, "services", 0, field_ref(s.services));
    f.customer_order = n + 1;
    usefield(++n, "customer_order", 1, field_ref(s.customer_order[0]));
    usefield(++n, "customer_order", 2, field_ref(s.customer_order[1]));
    f.alpha = n + 1;
    usefield(++n, "alpha", 1, field_ref(s.alpha[0]));
    usefield(++n, "alpha", 2, field_ref(s.alpha[1]));
    f.customer = n + 1;
    usefield(++n, "customer_number", 1, field_ref(s.customer[0]));
    usefield(++n, "customer_number", 2, field_ref(s.customer[1]));
    f.order = n + 1;
    usefield(++n, "order_number", 1, field_ref(s.order[0]));
    usefield(++n, "order_number", 2, field_ref(s.order[1]));
    f.territory = n + 1;
    usefield(++n, "territory", 1, field_ref(s.territory[0]));
    usefield(++n, "territory", 2, field_ref(s.territory[1]));
    f.ind_class = n + 1;
    usefield(++n, "ind_class", 1, field_ref(s.ind_class[0]));
    usefield(++n, "ind_class", 2, field_ref(s.ind_class[1]));
    f.region = n + 1;
    usefield(++n, "region", 1, field_ref(s.region[0]));
    usefield(++n, "region", 2, field_ref(s.region[1]));
    f.date = n + 1;
    usefield(++n, "date", 1, field_ref(&s.date[0]));
    usefield(++n, "date", 2, field_ref(&s.date[1]));
    if (p.warehouse_range) {
        f.whouse = n + 1;
        usefield(++n, "whouse_from", 0, field_ref(s.whouse_from));
        usefield(++n, "whouse_to", 0, field_ref(s.whouse_to));
    }
    if (p.run.da0349) {
        usefield(f.sort = ++n, "sort_by_cust_no", 0, field_ref(s.sort));
        usefield(f.summary = ++n, "print_summary", 0, field_ref(s.summary));
    }
    if (p.multi_company) usefield(f.prefix = ++n, "prefix", 0, field_ref(s.prefix));
    return f;
}

// The lower bound above a non-blank upper bound.
bool inverted(const char* lower, const char* upper) { return !blank(upper) && _scomp(lower, upper) > 0; }

// The checks of the selection in their order: the field number to read
// from after a pop-up, -1 when the order list was left (read the screen
// again from its start), 0 when all passed.
int check_selection(program& p, const screen_fields& f) {
    selection& s = p.sel;
    if (s.select[0] != 'y' && s.select[0] != 'n') return fpopmsg("selection_invalid"), f.select;
    if (s.services[0] != 'y' && s.services[0] != 'n') return fpopmsg("services_invalid"), f.services;
    if (inverted(s.customer_order[0], s.customer_order[1])) return fpopmsg("cord_range_invalid"), f.customer_order;
    if (inverted(s.alpha[0], s.alpha[1])) return fpopmsg("alpha_range_invalid"), f.alpha;
    if (inverted(s.customer[0], s.customer[1])) return fpopmsg("cnum_range_invalid"), f.customer;
    if (inverted(s.order[0], s.order[1])) return fpopmsg("order_range_invalid"), f.order;
    if (p.warehouse_range && inverted(s.whouse_from, s.whouse_to)) return fpopmsg("wh_range_invalid"), f.whouse;
    if (inverted(s.territory[0], s.territory[1])) return fpopmsg("terr_range_invalid"), f.territory;
    if (inverted(s.ind_class[0], s.ind_class[1])) return fpopmsg("indc_range_invalid"), f.ind_class;
    if (inverted(s.region[0], s.region[1])) return fpopmsg("region_range_invalid"), f.region;
    if (s.date[1] != 0 && s.date[0] > s.date[1]) return fpopmsg("date_range_invalid"), f.date;
    if (p.multi_company && blank(s.prefix)) return fpopmsg("no_company"), f.prefix;
    if (s.select[0] == 'y' && !enter_orders(p)) return -1;
    if (p.run.da0349) {
        if (s.sort[0] != 'y' && s.sort[0] != 'n') return fpopmsg("sort_invalid"), f.sort;
        if (s.summary[0] != 'y' && s.summary[0] != 'n') return fpopmsg("summ_invalid"), f.summary;
    }
    return 0;
}

// A blank upper bound becomes width high characters.
void high_when_blank(char* upper, size_t size, int width) {
    if (!blank(upper)) return;
    const std::string high(static_cast<size_t>(width), HighChar());
    std::snprintf(upper, size, "%s", high.c_str());
}

// The selection screen of a batch run. F1 ends the program.
void selection_screen(program& p) {
    selection& s = p.sel;
    getco("OE", 0, 0);
    show_main(p);
    int start = 1;
    for (;;) {
        useform("main");
        const screen_fields f = bind_selection(p);
        fkeys(fnkey_prompt({"1", "f9_accept"}));
        const int key = newget(start, 0);
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) finish(0);
        if (key != 8 && key != 9) continue;
        const int failed = check_selection(p, f);
        if (failed != 0) {
            start = failed > 0 ? failed : 1;
            continue;
        }
        if (key == 8) {
            start = 1;
            continue;
        }
        break;
    }
    fkeys("");
    high_when_blank(s.customer_order[1], sizeof s.customer_order[1], 10);
    high_when_blank(s.order[1], sizeof s.order[1], 10);
    high_when_blank(s.alpha[1], sizeof s.alpha[1], 8);
    high_when_blank(s.customer[1], sizeof s.customer[1], 8);
    high_when_blank(s.territory[1], sizeof s.territory[1], 6);
    high_when_blank(s.ind_class[1], sizeof s.ind_class[1], 6);
    high_when_blank(s.region[1], sizeof s.region[1], 6);
}

// ---------------------------------------------------------------- run log

// The run log's head: the date, time and order of an instant run; the
// answers and the orders keyed in of a batch run.
void log_head(const program& p) {
    gettime();
    sysopen();
    useprint("sys_form");
    if (p.run.instant) {
        putfield("main", "progress_message", fmsg("print_in_progress"));
        printfld("instant_head", "instant_date", sysdate, "instant_time", systime, "order_number",
                 std::string(rtrim(p.parameter)));
    } else {
        putfield("main", "progress_message", fmsg("run_in_progress"));
        printfld("batch_head", "batch_date", sysdate, "batch_time", systime, "selection", p.sel.select, "services",
                 p.sel.services);
        if (p.sel.select[0] == 'y') {
            for (int i = 0; i < ORDER_LIST_MAX; i += 4) {
                if (blank(p.sel.orders[i])) continue;
                for (int j = 0; j < 4; ++j)
                    usefield_text(j + 1, "order", j + 1, rtrim(p.sel.orders[i + j]));
                printout("selected_orders", 4);
            }
            print_clear_fields();
        }
    }
    endprint("sys_form");
    sysclose();
    flushscr();
}

// ---------------------------------------------------------------- range selection

// in_range: the value within the bounds, both inclusive.
bool in_range(std::string_view value, const char* lower, const char* upper) {
    return _scomp(value, lower) >= 0 && _scomp(value, upper) <= 0;
}

// Whether the header passes the selection's tests.
bool header_chosen(const program& p, const ophead_row& h) {
    const selection& s = p.sel;
    if (h.status[0] != '5' || h.hold[0] == 'H') return false;
    if (p.multi_company && h.customer[0] != s.prefix[0]) return false;
    if (!in_range(field_text(h.cust_alpha), s.alpha[0], s.alpha[1])) return false;
    if (!in_range(field_text(h.customer), s.customer[0], s.customer[1])) return false;
    if (!in_range(field_text(h.customer_order), s.customer_order[0], s.customer_order[1])) return false;
    if (!in_range(field_text(h.territory), s.territory[0], s.territory[1])) return false;
    if (!in_range(field_text(h.industry_class), s.ind_class[0], s.ind_class[1])) return false;
    if (!in_range(field_text(h.grid_code), s.region[0], s.region[1])) return false;
    if (p.warehouse_range) {
        const std::string_view wh = field_text(h.warehouse);
        if (!blank(s.whouse_from) && _scomp(wh, s.whouse_from) < 0) return false;
        if (!blank(s.whouse_to) && _scomp(wh, s.whouse_to) > 0) return false;
    }
    const long required = datchk(field_text(h.date_required));
    const long upper = s.date[1] != 0 ? s.date[1] : 999999;
    return required >= s.date[0] && required <= upper;
}

// Chooses the orders by the ranges and writes them, in printing order, to
// "opdesp.t". A file that cannot be written ends the program.
void choose_by_ranges(program& p) {
    const selection& s = p.sel;
    const bool by_customer = p.run.da0349 && s.sort_by_customer();
    ll_list list{};
    list.data_size = by_customer ? 19 : 12;
    list.dup_mode = 'U';
    list.key_count = 1;
    list.key_offset[0] = 0;
    list.key_length[0] = by_customer ? 18 : 10;
    ll_create(&list);

    const std::string high(10, HighChar());
    const bool whole_range = blank(s.order[0]) && _scomp(s.order[1], high) == 0;
    const bool by_status = whole_range && p.status_index;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", by_status ? "5" : s.order[0]);
    const int keyno = by_status ? 5 : 1;
    ophead_row h{};
    int mode = DBI_EQUAL;
    if (ARead(p.run.head, DBI_EQUAL, key, keyno, 0, &h, sizeof h) < 0) mode = DBI_NEXT;
    for (;;) {
        if (mode == DBI_NEXT && ARead(p.run.head, DBI_NEXT, key, keyno, 0, &h, sizeof h) < 0) break;
        mode = DBI_NEXT;
        if (by_status) {
            if (h.status[0] > '5') break;
        } else if (_scomp(field_text(h.order_number), s.order[1]) > 0) {
            break;
        }
        if (!in_range(field_text(h.order_number), s.order[0], s.order[1])) continue;
        if (!header_chosen(p, h)) continue;
        char row[20] = {};
        if (by_customer)
            std::snprintf(row, sizeof row, "%-8.8s%-10.10s", h.customer, h.order_number);
        else
            std::snprintf(row, sizeof row, "%-10.10s", h.order_number);
        ll_write_quiet(&list, row);
    }

    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(p.order_path).parent_path(), ec);
    std::FILE* out = std::fopen(p.order_path, "w");
    if (!out) {
        ll_destroy(&list);
        aborterr(fmsg("order_file_failed", p.order_path));
    }
    char row[20] = {};
    bool ok = true;
    for (char m = 'F'; ll_read0(&list, m, row); m = 'N') ok = std::fprintf(out, "%s\n", row) >= 0 && ok;
    ll_destroy(&list);
    if (std::fclose(out) != 0 || !ok) aborterr(fmsg("order_file_failed", p.order_path));
}

// ---------------------------------------------------------------- work table

// Makes "opdntot.t" anew and holds it exclusively for the run; another
// batch run holding it ends this one with "report_being_run".
void open_totals(program& p) {
    bool there = false;
    {
        const dbi_handle held(dbi_open(p.totals_path, DBI_EXCLUSIVE, 0, 1));
        if (held.get() == FLOCKED) aborterr(fmsg("report_being_run"));
        there = held.ok();
    }
    if (there && dbi_drop(p.totals_path, 0, 0) == FLOCKED) aborterr(fmsg("report_being_run"));
    const int created = dbi_create(p.totals_path, 0, sizeof(opdntot_row), 0, 1, {{0, OPDNTOT_KEY}});
    if (created < 0 && created != DUPLICATE) aborterr(fmsg("totals_table_failed", p.totals_path, created));
    p.run.totals = dbi_open(p.totals_path, DBI_EXCLUSIVE, 0, 1);
    if (p.run.totals == FLOCKED) aborterr(fmsg("report_being_run"));
    if (p.run.totals < 0) aborterr(fmsg("totals_table_failed", p.totals_path, p.run.totals));
}

// ---------------------------------------------------------------- the order loop

// Hands out the order numbers of the run in turn.
struct order_source {
    program& p;
    std::FILE* file = nullptr;
    int next_entry = 0;
    bool done = false;

    explicit order_source(program& prog) : p(prog) {
        if (!p.run.instant && p.sel.select[0] == 'n') {
            file = std::fopen(p.order_path, "r");
            if (!file) aborterr(fmsg("order_file_failed", p.order_path));
        }
    }
    ~order_source() {
        if (file) std::fclose(file);
    }
    order_source(const order_source&) = delete;
    order_source& operator=(const order_source&) = delete;

    // The next order number into order (11 bytes); false after the last.
    bool next(char* order) {
        if (done) return false;
        if (p.run.instant) {
            done = true;
            std::snprintf(order, 11, "%-10.10s", p.parameter);
            return true;
        }
        if (!file) {
            while (next_entry < ORDER_LIST_MAX) {
                const char* entry = p.sel.orders[next_entry++];
                if (blank(entry)) continue;
                std::snprintf(order, 11, "%-10.10s", entry);
                return true;
            }
            return done = true, false;
        }
        char line[64];
        if (!std::fgets(line, sizeof line, file)) return done = true, false;
        line[std::strcspn(line, "\n")] = '\0';
        const bool by_customer = p.run.da0349 && p.sel.sort_by_customer();
        std::snprintf(order, 11, "%-10.10s", by_customer ? (std::strlen(line) > 8 ? line + 8 : "") : line);
        return true;
    }
};

// Reads the header of order with lock; while another user holds it the
// pop-up "record_locked" paces the tries. A header that has gone is passed
// over after "not_on_file"; any other failure ends the program.
bool read_header(program& p, const char* order, ophead_row& h, ophead_x& x) {
    const std::string shown(rtrim(order));
    row_lock_policy policy;
    policy.popup = "record_locked";
    policy.popup_text = shown.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&shown] { printlog(fmsg("record_locked", shown)); };
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(p.run.head, order, 1, h, x);
            return errcode;
        },
        policy);
    if (status == MISSING) {
        fpopmsg("not_on_file", shown);
        return false;
    }
    if (status < 0) {
        fpopmsg("system_error", status);
        aborterr(fmsg("system_error", status));
    }
    audit_sop_keep(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    return true;
}

// The company lines of the order's company (several companies share the
// order tables): each key found replaces its line.
void company_lines(program& p, char prefix) {
    if (!p.print_company) return;
    dbi_handle sysdir;
    AOpen("sysdir.m", nullptr, 0, sysdir.out(), 0, 0);
    for (int i = 0; i < 6; ++i) {
        char key[16], value[32] = {};
        std::snprintf(key, sizeof key, "%cCOMPADDR%d", prefix, i + 1);
        if (t_rdsys(sysdir.get(), key, value, 0, 1) == 0) field_set(p.run.company[i], value);
    }
}

// Opens the note spool (print type 9 for one order, 10 for a batch) with
// the note's three forms; no spool ends the program.
void open_note_spool(program& p) {
    p.note_spool = spoolopn(p.run.instant ? 9 : 10, getprog());
    if (p.note_spool < 0) aborterr(fmsg("spool_failed"));
    useprint("print_form", p.note_spool);
    useprint("print_form_a", p.note_spool);
    useprint("print_form_tail", p.note_spool);
}

// Prints the labels of the order on the label spool (opened at the first
// order that asks for labels); the note spool is current again after.
void print_labels(program& p, const ophead_row& h, const ophead_x& x) {
    const std::string count(trim(field_text(reinterpret_cast<const char*>(&h) + OPHEAD_LABELS_AT, OPHEAD_LABELS_WIDTH)));
    if (p.label_spool < 0) {
        if (count.empty()) return;
        p.label_spool = spoolopn(21, getprog());
        if (p.label_spool < 0) {
            printlog(fmsg("spool_failed"));
            return;
        }
    }
    useprint("label_print", p.label_spool);
    opdesp_print_labels(p.run, h, x);
    useprint("print_form_tail", p.note_spool);
}

// One order of the loop: read with lock, checked and printed; the header
// as printed is kept for its mark.
void run_order(program& p, const char* order) {
    opdesp_run& run = p.run;
    ophead_row h{};
    ophead_x x{};
    if (!read_header(p, order, h, x)) return;
    // An order that is not awaiting its note is not the run's; one that is
    // but cannot have it now is passed over, and the run log says why.
    if (!run.instant && h.status[0] != '5') return;
    const std::string shown(rtrim(field_text(h.order_number, ORDER_WIDTH)));
    // An order without lines or held for its customer is named in the run
    // log by the check that finds it; a held order is named here.
    const bool held = h.hold[0] == 'H';
    if (held || !opdesp_has_lines(h, run.lines) ||
        op_despatch_held(h.order_number, h.customer, &p.customers, 0) != OP_HELD_NONE) {
        ++p.passed_over;
        if (held) printlog(fmsg("order_held", shown));
        return;
    }
    if (run.instant) p.sel.prefix[0] = h.customer[0];
    if (p.multi_company) company_lines(p, h.customer[0]);
    run.note_weight = run.note_volume = 0;
    if (run.da0263) run.country_ind = GetCountryInd(trimmed(h.customer).c_str());
    opdesp_print_note(run, h, x);
    if (p.labels) print_labels(p, h, x);
    dbi_unlock(run.head, 0);
    p.printed.push_back({h, x});
    if (!run.instant) {
        ++run.spooled;
        putfield("main", "progress_message_2", fmsg("desp_notes_spooled", run.spooled));
        flushscr();
    }
}

// Marks the order of a note printed in a closed job as sent: its header is
// read again with lock and, when it still stands as it was printed,
// rewritten at '6' with its column audit. A header changed since (or gone)
// is left as it is and named in the run log: its note prints again on the
// next run. A failed rewrite is logged and shown.
void mark_sent(program& p, const program::printed_order& printed) {
    opdesp_run& run = p.run;
    char order[11] = {};
    std::snprintf(order, sizeof order, "%-10.10s", printed.header.order_number);
    ophead_row h{};
    ophead_x x{};
    if (!read_header(p, order, h, x)) return;
    const std::string shown(rtrim(order));
    if (std::memcmp(&h, &printed.header, sizeof h) != 0 || std::memcmp(&x, &printed.header_x, sizeof x) != 0) {
        dbi_unlock(run.head, 0);
        printlog(fmsg("order_changed", shown));
        return;
    }
    h.status[0] = '6';
    if (!ophead_rewrite(run.head, h, x)) {
        const int status = errcode;
        printlog(fmsg("header_write_failed", shown, status));
        fpopmsg("header_write_failed", shown, status);
        dbi_unlock(run.head, 0);
        return;
    }
    audit_sop_amend(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    dbi_unlock(run.head, 0);
}

// The orders of the run in turn, a batch run holding its summary table.
void order_loop(program& p) {
    opdesp_run& run = p.run;
    if (!run.instant) open_totals(p);
    open_note_spool(p);
    order_source source(p);
    char order[11] = {};
    while (source.next(order)) {
        dbi_unlock(run.head, 0);
        run_order(p, order);
    }
    dbi_unlock(run.head, 0);
}

// Closes the run: the summary and the log's tail of a batch run, the
// spools, then the marks of the orders printed, the work file and table,
// the tables.
void end_run(program& p) {
    opdesp_run& run = p.run;
    if (run.instant) {
        spoolcl(p.note_spool);
        if (p.label_spool >= 0) spoolcl(p.label_spool);
        for (const program::printed_order& printed : p.printed) mark_sent(p, printed);
    } else {
        useprint("print_form_summ", p.note_spool);
        if (!run.da0349 || p.sel.summary[0] != 'n') opdesp_print_summary(run);
        putfield("main", "progress_message", fmsg("run_completed"));
        putfield("main", "progress_message_2",
                 p.passed_over ? fmsg("desp_notes_passed", run.spooled, p.passed_over)
                               : fmsg("desp_notes_spooled", run.spooled));
        gettime();
        sysopen();
        useprint("sys_form");
        printfld("sys_tail", "end_time", systime, "number_spooled", std::to_string(run.spooled), "number_passed",
                 std::to_string(p.passed_over));
        endprint("sys_form");
        sysclose();
        spoolcl(p.note_spool);
        if (p.label_spool >= 0) spoolcl(p.label_spool);
        for (const program::printed_order& printed : p.printed) mark_sent(p, printed);
        if (p.sel.select[0] == 'n') std::remove(p.order_path);
        // The totals table took every note of the run since start_run.
        dbi_close(run.totals, 0);
        dbi_drop(p.totals_path, 0, 0);
        run.totals = -1;
        flushscr();
        run_end_read(fmsg("f9_continue"));
    }
    op_close_slcust(&p.customers);
    // The run's tables, opened by start_run, serve every note it prints.
    dbi_close(run.head, 0);
    dbi_close(run.lines, 0);
    if (run.stock >= 0) dbi_close(run.stock, 0);
}

}  // namespace

int vstr_opdesp(program_params params) {
    program p;
    const std::string_view parameter = params[0];
    if (rtrim(parameter).size() > ORDER_WIDTH) {
        setapp("op", "spool_despatches", 10);
        fpopmsg("order_number_too_long", std::string(rtrim(parameter)));
        finish(1);
    }
    p.run.instant = !trim(parameter).empty();
    std::snprintf(p.parameter, sizeof p.parameter, "%-10.10s", std::string(parameter).c_str());
    setapp("op", "spool_despatches", 10);
    if (getco("op", 0, 0) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    start_run(p);
    if (!p.run.instant) {
        selection_screen(p);
        p.run.services = p.sel.services[0];
        if (p.sel.select[0] == 'n') choose_by_ranges(p);
    }
    log_head(p);
    order_loop(p);
    end_run(p);
    close_all_tables();
    finish(0);
}
