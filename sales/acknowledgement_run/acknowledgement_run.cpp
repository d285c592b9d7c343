// vstr_opack: the acknowledgement run. A selection screen gives the ranges
// and whether orders held by other users are skipped; the technical pages
// are asked where stock control is installed; then every order within the
// ranges that is not acknowledged, below status '7' and not held is read
// again under its lock, printed and marked 'A' with its column audit. Every
// order is taken (locked, its rate found) before the first is printed:
// the waits for the clerk (an order another user holds, an order without
// its rate) come while nothing is written, so that the other clerks of the
// company can write meanwhile. The printing and marking is one
// transaction: a run that does not reach its end marks nothing, and its
// acknowledgements print again on the next run.
#include "sales/acknowledgement_run/acknowledgement_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/startup/programs.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/print/runlog.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "sales/quotation_run/quotation_run.h"
#include "sales/size_grids/size_grids.h"

namespace {

constexpr char AUDIT_OPHEAD = ',';  // ophead.m, file 44
constexpr const char* VERSION = "Z9/6.91.1.7";
constexpr int SPOOL_TYPE = 11;
constexpr int FILE_SLCUST = 18;
constexpr int FILE_SLCUSTEU = 891;  // the customer's alternative currency

const opack_origin_services* origin_services = nullptr;

// The answers of the selection screen.
struct selection {
    char customer[2][9] = {};
    char order[2][11] = {};
    char territory[2][7] = {};
    char ind_class[2][7] = {};
    char region[2][7] = {};
    char skip_locked[2] = "";
    char prefix[2] = "";
};

bool blank(std::string_view text) { return trim(text).empty(); }

template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(rtrim(field_text(field, N)));
}

template <size_t N>
void high_when_blank(char (&to)[N], size_t width) {
    if (!blank(field_text(to))) return;
    std::memset(to, HighChar(), width);
    to[width] = '\0';
}

bool range_reversed(std::string_view from, std::string_view to) { return !blank(to) && _scomp(from, to) > 0; }

bool in_range(std::string_view value, const char* lower, const char* upper) {
    return _scomp(value, lower) >= 0 && _scomp(value, upper) <= 0;
}

// ---------------------------------------------------------------- start

int decimals_key(const char* key, int fallback) {
    char value[32] = {};
    if (!syskey_copy(key, value) || blank(value)) return fallback;
    const int d = std::atoi(value);
    return d < 0 || d > 9 ? fallback : d;
}

// Opens the export tables of the day in the export directory, made from
// their definitions when missing: "ah" and "ad" with the day's DDMMYY and
// a dot. Either missing turns the export off for the run.
void open_export_tables(opack_run& run) {
    std::string directory = run.export_directory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    {
        const dbi_handle settings(dbi_open((directory + "eostatic.m").c_str(), 0, 0, 0));
        if (!settings.ok()) return;
    }
    const std::string date = datconv(today());  // DD/MM/YY
    auto open_day = [&](const char* kind, const char* view) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%.2s%.2s%.2s.", kind, date.c_str(), date.c_str() + 3, date.c_str() + 6);
        return dbi_genopen((directory + name).c_str(), view, 0, 0, 1);
    };
    dbi_handle export_header(open_day("ah", "ack_export_header"));
    dbi_handle export_detail(open_day("ad", "ack_export_detail"));
    if (!export_header.ok() || !export_detail.ok()) {
        printlog(fmsg("export_off", directory));
        run.export_header = run.export_detail = -1;
        return;
    }
    // Both stay open for the whole run, every order's rows go to them; the
    // run's end closes them with its other tables.
    run.export_header = export_header.release();
    run.export_detail = export_detail.release();
    run.export_on = true;
}

void read_settings(opack_run& run) {
    char value[32] = {};
    run.qty_dp = decimals_key("STQTYDEC", 0);
    run.value_dp = decimals_key("STVALDEC", 2);
    run.local_dp = decimals_key("LOCALDEC", 2);
    std::memset(value, 0, sizeof value);
    run.run_tail = !(syskey_copy("OPACKTOTAL", value) && std::string(rtrim(value)) == "NO");
    run.print_company = syskey_yes("OPPRINT", "00") != 0;
    if (run.print_company)
        for (int i = 0; i < 6; ++i) {
            char key[16], line[32] = {};
            std::snprintf(key, sizeof key, "COMPADDR%1d", i + 1);
            if (syskey_copy(key, line)) field_set(run.company[i], rtrim(line));
        }
    run.multi_company = syskey_yes("SLMULTCOMP", "00") != 0;
    std::memset(value, 0, sizeof value);
    run.stock_installed = syskey_copy("ST_INSTAL", value) && value[0] == 'Y';
    run.multi_unit = 0;
    std::memset(value, 0, sizeof value);
    if (run.stock_installed && syskey_copy("OPMULTUNIT", value)) {
        const std::string mode(rtrim(value));
        run.multi_unit = mode == "SELL" ? -1 : mode == "MULTIPLE" || mode == "YES" ? 1 : 0;
    }
    run.pricing_unit = run.multi_unit > 0 && syskey_yes("OPPLPRICE", "00");
    std::memset(value, 0, sizeof value);
    if (syskey_copy("OPTECHPAGE", value)) field_set(run.page_list, rtrim(value));
    run.currency_decimals = syskey_yes("OPCURECDEC", "00") != 0;
    run.customer_language = syskey_yes("OPCUSTLANG", "00") != 0;
    std::memset(value, 0, sizeof value);
    if (syskey_copy("COMPLANG", value)) field_set(run.company_language, std::string_view(rtrim(value)).substr(0, 4));
    run.no_conversion = syskey_yes("OPNOUNCONV", "00") != 0;
    if (syskey_yes("EO_INSTAL", "00")) {
        char directory[32] = {}, account[32] = {};
        syskey_copy("EOFILESDD", directory);
        syskey_copy("EOOPINVREF", account);
        run.export_directory = std::string(rtrim(directory));
        field_set(run.export_account, rtrim(account));
        open_export_tables(run);
    }
    run.distribution = using_da0743() != 0;
    if (run.distribution) {
        run.units = unit_block{};
        for (int i = 0; i < 5; ++i) {
            char key[16], unit[32] = {};
            std::snprintf(key, sizeof key, "OPCOMUNIT%1d", i + 1);
            if (syskey_copy(key, unit)) field_set(run.units.units[i], std::string_view(unit).substr(0, 7));
        }
        unit_conv_missing_log(run.units, -1, run.qty_dp);
    }
    {
        dbi_handle sysdir;
        AOpen("sysdir.m", nullptr, 1, sysdir.out(), 0, 0);
        sl_currency_setup(sysdir.get(), run.rate_year, run.rate_type, run.base_currency);
    }
    std::snprintf(run.qty_format, sizeof run.qty_format, "%%20.%df", run.qty_dp);
    std::snprintf(run.local_format, sizeof run.local_format, "%%20.%df", run.local_dp);
    std::snprintf(run.price_format, sizeof run.price_format, "%%20.%df", run.value_dp);
}

int open_table(const char* dirkey, const char* name, int mode, int writable) {
    char path[512];
    buildpath(path, dirkey, name);
    int handle = -1;
    if (AOpen(path, nullptr, mode, &handle, writable, 0) < 0) aborterr(fmsg("cant_open_table", path, errcode));
    return handle;
}

void open_tables(opack_run& run) {
    run.head = open_table("OPFILESDD", "ophead.m", 1, 1);
    run.held = open_table("OPFILESDD", "ophead.m", 1, 1);
    run.lines = open_table("OPFILESDD", "opdet.m", 0, 0);
    run.customers = open_table("SLFILESDD", "slcust.m", 0, 0);
    run.currencies = cencur_file(1, 0);
    run.services = open_table("OPFILESDD", "opserv.m", 0, 0);
}

void close_unit_hooks() {
    unit_desc_close();
    unit_conv_close();
}

[[noreturn]] void leave(opack_run& run, int status) {
    close_unit_hooks();
    if (run.charge_classes) CGListFree(run.charge_classes);
    run.charge_classes = nullptr;
    finish(status);
}

// A fatal end of the printing loop: the transaction rolled back, so that
// no order of this run stays marked, then the message on the screen and
// in the run log; the finish handlers close the spools.
template <class... A>
[[noreturn]] void fatal(std::string_view key, const A&... args) {
    // Rolled back before the clerk is told, so that no write waits on his
    // answer.
    while (dbi_intrans()) dbi_abortx();
    close_unit_hooks();
    if (user_present()) fpopmsg(key, args...);
    aborterr(fmsg(key, args...));
}

// ---------------------------------------------------------------- selection screen

void bind_selection(const opack_run& run, selection& s) {
    int n = 0;
    usefield(++n, "customer_number", 1, field_ref(s.customer[0]), "S8");
    usefield(++n, "customer_number", 2, field_ref(s.customer[1]), "S8");
    usefield(++n, "order_number", 1, field_ref(s.order[0]), "S10");
    usefield(++n, "order_number", 2, field_ref(s.order[1]), "S10");
    usefield(++n, "territory", 1, field_ref(s.territory[0]), "S6");
    usefield(++n, "territory", 2, field_ref(s.territory[1]), "S6");
    usefield(++n, "ind_class", 1, field_ref(s.ind_class[0]), "S6");
    usefield(++n, "ind_class", 2, field_ref(s.ind_class[1]), "S6");
    usefield(++n, "region", 1, field_ref(s.region[0]), "S6");
    usefield(++n, "region", 2, field_ref(s.region[1]), "S6");
    usefield(++n, "skip_locked_ord", 1, field_ref(s.skip_locked), "Y1");
    if (run.multi_company) usefield(++n, "prefix", 0, field_ref(s.prefix), "S1");
}

// 0 when every check passes, else the field to read from after the
// pop-up of the first check that fails.
int check_selection(const opack_run& run, const selection& s) {
    struct range_check {
        const char* from;
        const char* to;
        const char* popup;
        int field;
    };
    const range_check ranges[] = {{s.customer[0], s.customer[1], "cnum_range_invalid", 1},
                                  {s.order[0], s.order[1], "order_range_invalid", 3},
                                  {s.territory[0], s.territory[1], "terr_range_invalid", 5},
                                  {s.ind_class[0], s.ind_class[1], "indc_range_invalid", 7},
                                  {s.region[0], s.region[1], "region_range_invalid", 9}};
    for (const range_check& r : ranges)
        if (range_reversed(r.from, r.to)) {
            fpopmsg(r.popup);
            return r.field;
        }
    if (run.multi_company && blank(s.prefix)) {
        fpopmsg("no_company");
        return 11;
    }
    return 0;
}

void selection_screen(opack_run& run, selection& s) {
    putfield("main", "comp_prefix", run.multi_company ? fmsg("company") : std::string());
    putfield("main", "skip_lock_ord_msg", fmsg("skip_locked_order"));
    bind_selection(run, s);
    int start = 1;
    bool first_read = true;
    for (;;) {
        fkeys(fnkey_prompt({"1", "f9_accept"}));
        allowkey({1, 9, 0});
        WRecordSourceLocation("GET", "opack", 1);
        const int key = get(start, first_read ? 1 : 0);
        first_read = false;
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) leave(run, 0);
        if (key != 9) continue;
        const int failed = check_selection(run, s);
        if (failed == 0) break;
        start = failed;
    }
    allowkey({0});
}

void company_lines(opack_run& run, char prefix) {
    for (int i = 0; i < 6; ++i) {
        char key[16], value[32] = {};
        std::snprintf(key, sizeof key, "%cCOMPADDR%1d", prefix, i + 1);
        if (syskey_copy(key, value)) field_set(run.company[i], std::string_view(rtrim(value)).substr(0, 31));
    }
}

// ---------------------------------------------------------------- choosing

// Whether the header is to be acknowledged and lies within the ranges;
// the one test of both selections, so that they choose the same orders.
bool header_chosen(const selection& s, const ophead_row& h) {
    if (!blank(s.prefix) && h.customer[0] != s.prefix[0]) return false;
    if (h.status[0] > '6') return false;
    if (h.acknowledgement[0] == 'A' || h.acknowledgement[0] == 'N' || h.hold[0] == 'H') return false;
    if (!in_range(field_text(h.customer), s.customer[0], s.customer[1])) return false;
    if (!in_range(field_text(h.order_number), s.order[0], s.order[1])) return false;
    if (!in_range(field_text(h.territory), s.territory[0], s.territory[1])) return false;
    if (!in_range(field_text(h.industry_class), s.ind_class[0], s.ind_class[1])) return false;
    if (!in_range(field_text(h.grid_code), s.region[0], s.region[1])) return false;
    return true;
}

// The SQL condition of the selection, every value quoted. false when a
// value cannot be quoted.
bool sql_condition(const selection& s, std::string* out) {
    auto quoted = [](const char* value, std::string* into) {
        char buffer[64] = {};
        // Stored texts carry no trailing blanks: neither do the bounds.
        const std::string v(rtrim(value));
        if (DBStringToSQL(buffer, sizeof buffer, v.c_str(), -1) < 0) return false;
        *into = buffer;
        return true;
    };
    std::string condition;
    if (!blank(s.prefix)) {
        std::string prefix;
        if (!quoted(s.prefix, &prefix)) return false;
        condition += std::string(DBBuiltInFD(7, "customer", 1, 1)) + " = '" + prefix + "' AND ";
    }
    condition += "(status < '7' AND acknowledgement != 'A' AND acknowledgement != 'N' AND hold != 'H')";
    struct range {
        const char* column;
        const char* from;
        const char* to;
    };
    const range ranges[] = {{"customer", s.customer[0], s.customer[1]},
                            {"order_number", s.order[0], s.order[1]},
                            {"territory", s.territory[0], s.territory[1]},
                            {"industry_class", s.ind_class[0], s.ind_class[1]},
                            {"grid_code", s.region[0], s.region[1]}};
    for (const range& r : ranges) {
        std::string from, to;
        if (!quoted(r.from, &from) || !quoted(r.to, &to)) return false;
        condition += std::string(" AND (") + r.column + " <= '" + to + "' AND " + r.column + " >= '" + from + "')";
    }
    *out = condition;
    return true;
}

// The numbers of the orders chosen, in order-number order: through the
// SQL filter where the headers lie on the SQL back end, else by reading
// every header.
std::vector<std::string> choose_orders(opack_run& run, const selection& s) {
    std::vector<std::string> orders;
    const bool sql = DBIsTablefd(run.head) != 0;
    if (sql) {
        std::string condition;
        if (!sql_condition(s, &condition) || DBFilter(run.head, condition.c_str()) < 0)
            fatal("syntax_error");
    }
    char key[RECORD_KEY_MAX] = {};
    ARead(run.head, DBI_EQUAL, key, 1, 0, nullptr, 0);
    ophead_row h{};
    for (;;) {
        const int status = ARead(run.head, DBI_NEXT, key, 1, 0, &h, sizeof h);
        if (status < 0) {
            if (status == ENDFILE) break;
            fatal("system_error", status);
        }
        if (!header_chosen(s, h)) continue;
        // An order made from an original order prints through its original.
        if (using_da0282() && origin_services && origin_services->is_derived_order &&
            origin_services->is_derived_order(&h))
            continue;
        orders.push_back(std::string(rtrim(field_text(h.order_number))));
    }
    if (sql) DBFilter(run.head, "");
    return orders;
}

// The value format of the order: the customer's currency's decimals, else
// LOCALDEC.
void value_format(opack_run& run) {
    std::snprintf(run.value_format, sizeof run.value_format, "%s", run.local_format);
    run.currency_code.clear();
    slcust_row c{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", run.header.customer);
    if (ARead(run.customers, DBI_EQUAL, key, 1, 0, &c, sizeof c) < 0) return;
    const std::string code(trim(field_text(c.currency)).substr(0, 3));
    if (code.empty()) return;
    run.currency_code = code;
    int decimals = currency_decimals(run.currencies, code.c_str());
    if (decimals < 0 || decimals > 9) decimals = run.local_dp;
    std::snprintf(run.value_format, sizeof run.value_format, "%%20.%df", decimals);
}

enum class taken { locked_skipped, not_chosen, ready };

// Reads the order again under its lock. An
// order another user holds is skipped (logged) with "skip_locked_ord", or
// else tried again at the clerk's pace; a run without a clerk logs it
// after its wait and passes it over. Any other failure ends the run.
taken take_order(opack_run& run, const selection& s, const std::string& order) {
    dbi_unlock(run.head, 0);
    const bool skip = s.skip_locked[0] == 'y' || s.skip_locked[0] == 'Y';
    const std::string log_line = fmsg("log_prefix") + " " + fmsg("skipped_locked_ord", order);
    int status = 0;
    if (skip) {
        ophead_read(run.head, order.c_str(), 1, run.header, run.header_x);
        status = errcode;
    } else {
        row_lock_policy policy;
        policy.popup = "order_locked";
        policy.popup_text = order.c_str();
        policy.clerk_waits = true;
        policy.give_up = [&] { printlog(log_line); };
        status = wait_for_row_lock(
            [&] {
                ophead_read(run.head, order.c_str(), 1, run.header, run.header_x);
                return errcode;
            },
            policy);
    }
    if (status == LOCKED) {
        if (skip) printlog(log_line);
        return taken::locked_skipped;
    }
    if (status < 0) fatal("system_error", status);
    // Another user may have changed it since it was chosen.
    if (!header_chosen(s, run.header)) {
        dbi_unlock(run.head, 0);
        return taken::not_chosen;
    }
    return taken::ready;
}

// Marks the printed order 'A' with its column audit; a failed rewrite or
// audit ends the run, which then marks nothing.
void mark_acknowledged(opack_run& run) {
    const std::string order = text(run.header.order_number);
    run.header.acknowledgement[0] = 'A';
    run.header.acknowledgement[1] = '\0';
    if (!ophead_rewrite(run.head, run.header, run.header_x)) fatal("header_write_failed", order, errcode);
    const long failures = audit_sop_failures();
    audit_sop_amend(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&run.header));
    if (audit_sop_failures() != failures) fatal("audit_failed", order);
    dbi_unlock(run.head, 0);
}

void show_counts(const opack_run& run) {
    putfield("main", "read_msg",
             fmsg("read_msg", run.read, fmsg("spooled", run.spooled)));
    flushscr();
}

// An order the run has taken: as read under its lock, its alternative
// rate found; it stays locked (through the run's own handle) until the
// run ends.
struct taken_order {
    std::string number;
    ophead_row header{};
    ophead_x header_x{};
};

// Takes the order for the run before anything is written: its locked
// reread and, with alternative currencies, its rate. An order without its
// rate is told and passed over. True when the order is kept, locked.
bool take_for_run(opack_run& run, const selection& s, const std::string& order, std::vector<taken_order>& kept) {
    switch (take_order(run, s, order)) {
        case taken::locked_skipped:
        case taken::not_chosen: return false;
        case taken::ready: break;
    }
    ++run.read;
    if (using_da0659()) {
        const std::string date = datconv(today());
        if (!order_alt_currency(run.header, run.header_x, run.base_currency, run.rate_type, date.c_str())) {
            if (user_present()) fpopmsg("order_not_spooled", order);
            printlog(fmsg("order_not_spooled", order));
            dbi_unlock(run.head, 0);
            show_counts(run);
            return false;
        }
    }
    // The lock of the run's handle keeps the order while the reading
    // handle goes on to the next.
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
    ophead_row held{};
    const int status = ARead(run.held, DBI_EQUAL, key, 1, 1, &held, sizeof held);
    dbi_unlock(run.head, 0);
    if (status < 0) fatal("system_error", status);
    kept.push_back({order, run.header, run.header_x});
    show_counts(run);
    return true;
}

// One taken order: language, forms, print, mark.
void run_order(opack_run& run, const taken_order& order, int spool, int* export_spool) {
    // The reading handle is set on the order's row for its write-back;
    // what the run took of it (its rate) is what prints and is written.
    ophead_row row{};
    ophead_x row_x{};
    if (!ophead_read(run.head, order.number.c_str(), 1, row, row_x)) fatal("system_error", errcode);
    run.header = order.header;
    run.header_x = order.header_x;
    audit_sop_keep(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&run.header));
    if (using_da0659()) {
        op_doc_list(&run.header_x, OP_DOC_EXTENSION, 0);
        op_doc_list(&run.header, OP_DOC_START, 0);
    } else {
        op_doc_list(nullptr, OP_DOC_OFF, 0);
    }
    value_format(run);
    bool language = false;
    if (run.company_language[0]) {
        chgelang(run.company_language);
        language = true;
    } else if (run.customer_language && !blank(field_text(run.header.language))) {
        chgelang(rtrim(field_text(run.header.language)));
        language = true;
    }
    run.exported = run.export_on && opack_static_export_wanted(run, run.header);
    int target = spool;
    if (run.exported) {
        if (*export_spool <= 0) {
            *export_spool = spoolopn(SPOOL_TYPE, std::string(getprog()) + " export");
            if (*export_spool < 0) fatal("spool_failed");
        }
        target = *export_spool;
    }
    const char* forms[3] = {"print_form", "print_form_2", "print_form_3"};
    for (const char* form : forms) useprint(form, target);
    std::snprintf(run.order_price_format, sizeof run.order_price_format, "%s",
                  run.currency_decimals && !run.currency_code.empty() ? run.value_format : run.price_format);
    const opack_origin_services* origin = origin_services;
    run.original_order = using_da0282() && origin && origin->resolve_order && origin->resolve_order(&run.header);
    opack_print_order(run);
    ++run.spooled;
    for (const char* form : forms) endprint(form);
    if (language) restlang();
    mark_acknowledged(run);
    show_counts(run);
}

void log_header() {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("sys_header", "date", sysdate, "time", systime);
    endprint("sys_form");
    sysclose();
}

// The end of the run on its spool and in the run log; the text of what
// the run did, for its screen.
std::string run_tail(const opack_run& run, int spool) {
    char total[32];
    std::snprintf(total, sizeof total, run.value_format, run.run_total);
    const std::string total_text(trim(total));
    useprint("print_form_2", spool);
    if (run.run_tail) {
        printblk(spool, 24);
        printfld("print_tail", "number_spooled", std::to_string(run.spooled), "run_total", total_text,
                 "run_total_alt", std::string(trim(op_doc_list(total_text.c_str(), OP_DOC_TOTAL, -3))));
    }
    endprint("print_form_2");
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("sys_tail", "end_time", systime, "number_spooled", std::to_string(run.spooled), "total_value",
             total_text);
    endprint("sys_form");
    sysclose();
    return fmsg("run_completed", fmsg("total_read", run.read), fmsg("total_spooled", run.spooled),
                fmsg("total_value", total_text));
}

}  // namespace

void opack_set_origin_services(const opack_origin_services* services) {
    hook_note("opack_set_origin_services", services != nullptr);
    origin_services = services;
}

const opack_origin_services* opack_origin() { return origin_services; }

bool opack_static_export_wanted(opack_run& run, const ophead_row& h) {
    const errcode_kept kept;
    const std::string choice(rtrim(run.export_account));
    const char* account = choice == "INVOICE" ? h.invoice_account : choice == "GROUP" ? h.group_reference
                                                                                      : h.statement_account;
    std::string directory = run.export_directory;
    if (!directory.empty() && directory.back() != '/') directory += '/';
    const dbi_handle settings(dbi_open((directory + "eostatic.m").c_str(), 0, 0, 0));
    std::memset(run.export_row, 0, sizeof run.export_row);
    if (!settings.ok()) return false;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-9.9s", std::string(rtrim(field_text(account, 9))).c_str());
    if (ARead(settings.get(), DBI_EQUAL, key, 1, 0, run.export_row, sizeof run.export_row) < 0) {
        std::memset(run.export_row, 0, sizeof run.export_row);
        return false;
    }
    return run.export_row[896] != '\0' && run.export_row[896] != ' ';
}

bool order_alt_currency(const ophead_row& h, ophead_x& x, const char* base_currency, const char* rate_type,
                        const char* date) {
    const errcode_kept kept;
    slcust_row customer{};
    slcust_x customer_x{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", h.invoice_account);
    FXMarkColumns(FILE_SLCUST, FILE_SLCUSTEU);
    FileReadx(FILE_SLCUST, 1, -1, 'D', 1, key, 0, &customer, &customer_x, 0, sizeof customer, sizeof customer_x);
    if (errcode < 0) customer = slcust_row{}, customer_x = slcust_x{};
    std::string alt(rtrim(field_text(customer_x.alt_currcode)));
    if (alt.empty()) alt = std::string(rtrim(syskey_get("SLALTCURR", "00"))).substr(0, 3);
    if (alt.empty()) return true;
    char period[8] = {}, year[8] = {};
    cal_period_of(date, period, year);
    std::string source(rtrim(field_text(customer.currency)));
    if (source.empty()) source = std::string(rtrim(base_currency));
    if (curr_convert_by_type(alt.c_str(), source.c_str(), rate_type, year, period, date, "", 0, 1) != CURR_OK)
        return false;
    const rate_record& rate = curr_last_rate();
    field_set(x.alt_currcode, alt);
    x.alt_rate1 = rate.rate;
    x.alt_rate2 = rate.cross_rate;
    x.alt_op1[0] = rate.op[0];
    x.alt_op1[1] = '\0';
    x.alt_op2[0] = rate.cross_op[0];
    x.alt_op2[1] = '\0';
    return true;
}

int vstr_opack(program_params) {
    static opack_run run;
    static vestra_code_config config;
    selection s;
    setapp("op", "spool_acknows", 10);
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    sizecol_load_config(&config);
    read_settings(run);
    open_tables(run);
    blkscn();
    openform("main");
    if (run.company_language[0] || run.customer_language) savelang();
    header(fmsg("title"), VERSION);
    if (using_project("DA0514", 0) || using_da0263()) {
        run.charge_classes = CGCodeListNew();
        if (using_project("DA0514", 0)) CGListAdd(run.charge_classes, "DISC");
        if (using_da0263()) CGListAdd(run.charge_classes, "SAUT");
    }

    selection_screen(run, s);
    if (run.stock_installed && opquote_page_def(run.page_list) != 9) leave(run, 0);

    putfield("main", "msg_4", fmsg("in_progress"));
    flushscr();
    log_header();
    const int spool = spoolopn(SPOOL_TYPE, getprog());
    if (spool < 0) fatal("spool_failed");
    sizecol_grid* grid = opack_sizecol_grid();
    sizecol_grid_start(grid, &config, SIZECOL_ACKNOWLEDGEMENT, "print_form_2");
    high_when_blank(s.customer[1], 8);
    high_when_blank(s.order[1], 10);
    high_when_blank(s.territory[1], 6);
    high_when_blank(s.ind_class[1], 6);
    high_when_blank(s.region[1], 6);
    if (run.multi_company) company_lines(run, s.prefix[0]);
    run.read = run.spooled = run.page = 0;
    run.run_total = 0;

    const std::vector<std::string> orders = choose_orders(run, s);
    std::vector<taken_order> kept;
    for (const std::string& order : orders) take_for_run(run, s, order, kept);
    // One transaction from the first order printed to the end of the run;
    // nothing in it waits for the clerk.
    dbi_transaction transaction;
    if (transaction.status() < 0) fatal("begin_failed", transaction.status());
    int export_spool = 0;
    for (const taken_order& order : kept) run_order(run, order, spool, &export_spool);
    const std::string done = run_tail(run, spool);
    if (export_spool > 0) spoolcl(export_spool);
    spoolcl(spool);
    close_unit_hooks();
    if (transaction.commit() < 0) fatal("commit_failed");
    dbi_unlock(run.held, 0);
    // The run is kept; the clerk reads its summary, in place of the
    // running counts, before the screen goes.
    run_end_report("main", "msg_4", done, {"read_msg"}, fmsg("f9_continue"));
    leave(run, 0);
}
