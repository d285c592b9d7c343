// vstr_opquote: the quotation run. A selection screen gives the ranges
// and the quotation kind; the technical pages are asked where stock
// control is installed; then every header at status 'Q' of that kind
// within the ranges is printed, in order-number order, into one spool of
// print type 20, and written back with its legal-paper quotation mark and
// its column audit. Every chosen header is taken (locked) before the
// first is printed, so that the clerk answers for a header another user
// holds while nothing is written. The printing and writing back is one
// transaction: what it wrote is committed at its end, also when a header
// that cannot be read ends the choosing early.
#include "sales/quotation_run/quotation_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currencies.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/charge_repository/charge_repository.h"
#include "common/screens/startup/programs.h"
#include "common/stock/tech_pages/tech_print.h"
#include "common/stock/units/unit_convert.h"
#include "common/stock/units/unit_records.h"
#include "common/tax/brazil_taxes/legal_paper.h"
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
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"

namespace {

constexpr char AUDIT_OPHEAD = ',';  // ophead.m, file 44
constexpr const char* VERSION = "Z9/6.94.1.5";

// The answers of the selection screen.
struct selection {
    char customer[2][9] = {};
    char order[2][11] = {};
    char territory[2][7] = {};
    char ind_class[2][7] = {};
    char region[2][7] = {};
    long date[2] = {0, 0};
    char prefix[2] = "";
    char tranco[3][2][11] = {};
    char quote[2] = "";
};

// Whether a text is empty or blank.
bool blank(std::string_view text) { return trim(text).empty(); }

// Replaces a blank "to" value by a run of the highest character as wide
// as its field.
template <size_t N>
void high_when_blank(char (&to)[N], size_t width) {
    if (!blank(field_text(to))) return;
    std::memset(to, HighChar(), width);
    to[width] = '\0';
}

// From after a non-blank to.
bool range_reversed(std::string_view from, std::string_view to) {
    return !blank(to) && _scomp(from, to) > 0;
}

// Within the range, both ends included.
bool in_range(std::string_view value, const char* lower, const char* upper) {
    return _scomp(value, lower) >= 0 && _scomp(value, upper) <= 0;
}

// ---------------------------------------------------------------- start

// Reads the settings once at start.
void read_settings(opquote_run& run) {
    char value[32] = {};
    run.stock_installed = syskey_copy("ST_INSTAL", value) && value[0] == 'Y';
    run.multi_unit = 0;
    if (run.stock_installed && syskey_copy("OPMULTUNIT", value)) {
        const std::string mode(rtrim(value));
        run.multi_unit = mode == "SELL" ? -1 : mode == "MULTIPLE" || mode == "YES" ? 1 : 0;
    }
    run.pricing_unit = run.multi_unit != 0 && syskey_yes("OPPLPRICE", "00");
    auto decimals = [](const char* key, int fallback) {
        char text[32] = {};
        if (!syskey_copy(key, text) || blank(text)) return fallback;
        const int d = std::atoi(text);
        return d < 0 || d > 9 ? fallback : d;
    };
    run.qty_dp = decimals("STQTYDEC", 0);
    run.value_dp = decimals("STVALDEC", 2);
    run.local_dp = decimals("LOCALDEC", 2);
    std::snprintf(run.value_price_format, sizeof run.value_price_format, "%%20.%df", run.value_dp);
    std::snprintf(run.local_format, sizeof run.local_format, "%%20.%df", run.local_dp);
    run.print_company = syskey_yes("OPPRINT", "00") != 0;
    if (run.print_company)
        for (int i = 0; i < 6; ++i) {
            char key[16];
            std::snprintf(key, sizeof key, "COMPADDR%1d", i + 1);
            char line[32] = {};
            if (syskey_copy(key, line)) field_set(run.company[i], rtrim(line));
        }
    run.multi_company = syskey_yes("SLMULTCOMP", "00") != 0;
    std::memset(value, 0, sizeof value);
    if (syskey_copy("OPTECHPAGE", value)) field_set(run.page_list, rtrim(value));
    run.customer_language = syskey_yes("OPCUSTLANG", "00") != 0;
    std::memset(value, 0, sizeof value);
    if (syskey_copy("COMPLANG", value)) field_set(run.company_language, rtrim(value));
    run.no_conversion = syskey_yes("OPNOUNCONV", "00") != 0;
    std::memset(value, 0, sizeof value);
    if (syskey_copy("OPVATROUND", value)) field_set(run.vat_round, rtrim(value));
    std::memset(value, 0, sizeof value);
    if (syskey_copy("BASECURR", value)) field_set(run.base_currency, std::string_view(value).substr(0, 3));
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
    run.legal_paper = using_legal_paper_doc() != 0;
    run.india = using_legal_paper_india() != 0;
}

// Opens a table of the directory key by path; a table that cannot be
// opened ends the program.
int open_table(const char* dirkey, const char* name, int mode, int writable) {
    char path[512];
    buildpath(path, dirkey, name);
    int handle = -1;
    if (AOpen(path, nullptr, mode, &handle, writable, 0) < 0) aborterr(fmsg("cant_open_table", path, errcode));
    return handle;
}

void open_tables(opquote_run& run) {
    run.head = open_table("OPFILESDD", "ophead.m", 1, 1);
    run.held = open_table("OPFILESDD", "ophead.m", 1, 1);
    run.lines = open_table("OPFILESDD", "opdet.m", 0, 0);
    run.customers = open_table("SLFILESDD", "slcust.m", 0, 0);
    run.currencies = cencur_file(1, 0);
    if (using_project("DA0514", 0) || using_da0263()) {
        run.charge_classes = CGCodeListNew();
        if (using_project("DA0514", 0)) CGListAdd(run.charge_classes, "DISC");
        if (using_da0263()) CGListAdd(run.charge_classes, "SAUT");
    }
    run.stock = open_table("STFILESDD", "stock.m", 0, 0);
}

// Closes the unit tables and ends the program.
[[noreturn]] void leave(int status) {
    unit_desc_close();
    unit_conv_close();
    finish(status);
}

// ---------------------------------------------------------------- selection screen

// Binds the selection to the fields of "main" in screen order; the number
// of the first transaction-code field.
int bind_selection(const opquote_run& run, selection& s) {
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
    usefield(++n, "date", 1, field_ref(&s.date[0]), "D8");
    usefield(++n, "date", 2, field_ref(&s.date[1]), "D8");
    if (run.multi_company) usefield(++n, "prefix", 0, field_ref(s.prefix), "S1");
    const int first_code = n + 1;
    static const char* const names[3][2] = {{"tranco1f", "tranco1t"}, {"tranco2f", "tranco2t"}, {"tranco3f", "tranco3t"}};
    for (int i = 0; i < 3; ++i) {
        usefield(++n, names[i][0], 0, field_ref(s.tranco[i][0]), "S10");
        usefield(++n, names[i][1], 0, field_ref(s.tranco[i][1]), "S10");
    }
    usefield(++n, "quote", 0, field_ref(s.quote), "U1");
    return first_code;
}

// Checks the screen: 0 when every check passes, else the field to read
// from after the first failing check's pop-up.
int check_selection(const opquote_run& run, const selection& s, int first_code) {
    struct range_check {
        const char* from;
        const char* to;
        const char* popup;
        int field;
    };
    const range_check ranges[] = {{s.customer[0], s.customer[1], "cnum_range_invalid", 1},
                                  {s.order[0], s.order[1], "quote_range_invalid", 3},
                                  {s.territory[0], s.territory[1], "terr_range_invalid", 5},
                                  {s.ind_class[0], s.ind_class[1], "indc_range_invalid", 7},
                                  {s.region[0], s.region[1], "region_range_invalid", 9}};
    for (const range_check& r : ranges)
        if (range_reversed(r.from, r.to)) {
            fpopmsg(r.popup);
            return r.field;
        }
    const long date_to = s.date[1] != 0 ? s.date[1] : 999999;
    if (s.date[0] > date_to) {
        fpopmsg("date_invalid");
        return 11;
    }
    if (run.multi_company && blank(s.prefix)) {
        fpopmsg("no_company");
        return 13;
    }
    for (int i = 0; i < 3; ++i)
        if (range_reversed(s.tranco[i][0], s.tranco[i][1])) {
            fpopmsg("tran_range_invalid");
            return first_code + 2 * i;
        }
    if (s.quote[0] != 'Q' && s.quote[0] != 'P') {
        fpopmsg("invalid_quote");
        return first_code + 6;
    }
    return 0;
}

// Reads the selection screen until F9 with every check passed; F1 ends the
// program.
void selection_screen(opquote_run& run, selection& s) {
    putfield("main", "comp_prefix", run.multi_company ? fmsg("company") : std::string());
    putfield("main", "tran_msg1", fmsg("header_tran_1"));
    putfield("main", "tran_msg2", fmsg("header_tran_2"));
    putfield("main", "tran_msg3", fmsg("header_tran_3"));
    const int first_code = bind_selection(run, s);
    int start = 1;
    bool first_read = true;
    for (;;) {
        fkeys(fmsg("list_19"));
        allowkey({1, 8, 9, 0});
        WRecordSourceLocation("GET", "opquote", 848);
        const int key = get(start, first_read ? 1 : 0);
        first_read = false;
        start = fieldnum > 0 ? fieldnum : 1;
        if (key == 1) leave(0);
        if (key != 8 && key != 9) continue;
        const int failed = check_selection(run, s, first_code);
        if (failed != 0) {
            start = failed;
            continue;
        }
        if (key == 9) break;
    }
    allowkey({0});
}

// The company lines of the chosen company (several companies): each key
// found replaces its line.
void company_lines(opquote_run& run, char prefix) {
    for (int i = 0; i < 6; ++i) {
        char key[16], value[32] = {};
        std::snprintf(key, sizeof key, "%cCOMPADDR%1d", prefix, i + 1);
        if (syskey_copy(key, value)) field_set(run.company[i], rtrim(value));
    }
}

// ---------------------------------------------------------------- choosing

// Whether the header is a quotation of the run's kind within the ranges.
bool header_chosen(const opquote_run& run, const selection& s, const ophead_row& h) {
    if (!blank(s.prefix) && h.customer[0] != s.prefix[0]) return false;
    if (h.quote[0] != run.kind || h.status[0] != 'Q') return false;
    if (!in_range(field_text(h.customer), s.customer[0], s.customer[1])) return false;
    if (!in_range(field_text(h.order_number), s.order[0], s.order[1])) return false;
    const long date = datchk(field_text(h.date_entered));
    const long date_to = s.date[1] != 0 ? s.date[1] : 999999;
    if (date < s.date[0] || date > date_to) return false;
    if (!in_range(field_text(h.territory), s.territory[0], s.territory[1])) return false;
    if (!in_range(field_text(h.industry_class), s.ind_class[0], s.ind_class[1])) return false;
    if (!in_range(field_text(h.grid_code), s.region[0], s.region[1])) return false;
    const char* codes[3] = {h.tran_code1, h.tran_code2, h.tran_code3};
    for (int i = 0; i < 3; ++i)
        if (!in_range(field_text(codes[i], sizeof h.tran_code1), s.tranco[i][0], s.tranco[i][1])) return false;
    return true;
}

// The currency of the quotation: the customer's (with its decimals), else
// the base currency with the LOCALDEC format.
void currency_step(opquote_run& run) {
    std::snprintf(run.value_format, sizeof run.value_format, "%s", run.local_format);
    run.round_dp = run.local_dp;
    slcust_row c{};
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%-8.8s", run.header.customer);
    const std::string code = ARead(run.customers, DBI_EQUAL, key, 1, 0, &c, sizeof c) >= 0
                                 ? std::string(trim(field_text(c.currency)).substr(0, 3))
                                 : std::string();
    if (!code.empty()) {
        field_set(run.currency, code);
        int decimals = currency_decimals(run.currencies, code.c_str());
        if (decimals < 0 || decimals > 9) decimals = run.local_dp;
        run.round_dp = decimals;
        std::snprintf(run.value_format, sizeof run.value_format, "%%20.%df", decimals);
    } else {
        field_set(run.currency, std::string_view(run.base_currency).substr(0, 3));
    }
}

// A header the run could not write back: told once the run's
// transaction has ended.
struct write_failure {
    std::string order;
    int status = 0;
};
std::vector<write_failure> failures;

// A read of a header the run holds that failed: the run's writes are taken
// back, then the clerk is told and the program ends.
[[noreturn]] void read_failed(int status) {
    while (dbi_intrans()) dbi_abortx();
    fpopmsg("system_error", status);
    unit_desc_close();
    unit_conv_close();
    aborterr(fmsg("system_error", status));
}

// Writes the header back with its audit, and the legal-paper header with
// its quotation mark. The header is the run's already (take_quotation);
// any read failure ends the program. false when a rewrite failed (logged,
// and told after the run's end; the quotation does not count).
bool write_back(opquote_run& run) {
    dbi_unlock(run.head, 0);
    lp_record_unlock(0, LP_ORDER_HEAD);
    const std::string order(rtrim(field_text(run.header.order_number)));
    ophead_row h{};
    ophead_x x{};
    ophead_read(run.head, order.c_str(), 1, h, x);
    if (errcode < 0) read_failed(errcode);
    audit_sop_keep(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    bool written = ophead_rewrite(run.head, h, x) != 0;
    int failure = written ? 0 : errcode;
    if (written && run.legal_paper && !lp_record_write(LP_WRITE_REWRITE, 0, &run.legal, LP_ORDER_HEAD)) {
        written = false;
        failure = errcode;
    }
    if (written) audit_sop_amend(0, AUDIT_OPHEAD, reinterpret_cast<const char*>(&h));
    dbi_unlock(run.head, 0);
    lp_record_unlock(0, LP_ORDER_HEAD);
    if (!written) {
        printlog(fmsg("header_write_failed", order, failure));
        failures.push_back({order, failure});
    }
    return written;
}

// One chosen quotation: language, forms, currency, print, write-back.
void run_quotation(opquote_run& run, int spool) {
    const bool language_switch = run.company_language[0] || run.customer_language;
    if (run.company_language[0])
        chgelang(run.company_language);
    else if (run.customer_language && !blank(field_text(run.header.language)))
        chgelang(rtrim(field_text(run.header.language)));
    useprint(run.head_form, spool);
    useprint(run.lines_form, spool);
    useprint(run.totals_form, spool);
    currency_step(run);
    opquote_print(run);
    if (write_back(run)) ++run.spooled;
    endprint(run.head_form);
    endprint(run.lines_form);
    endprint(run.totals_form);
    if (language_switch) restlang();
    putfield("main", "spooled_msg", fmsg("spooled", run.spooled));
    flushscr();
}

// The run-log header.
void log_header() {
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("sys_header", "date", sysdate, "time", systime);
    endprint("sys_form");
    sysclose();
}

// A quotation the run has taken: its header and legal-paper header as
// the walk read them.
struct taken_quotation {
    ophead_row header{};
    ophead_x header_x{};
    opheadl_row legal{};
};

// Takes the header for the run: read with lock through the run's own
// handle, where it stays until the run ends. A header another user holds
// is waited for, the clerk pacing the tries; any other failure ends the
// program (nothing is written yet).
void take_quotation(opquote_run& run) {
    const std::string order(rtrim(field_text(run.header.order_number)));
    char key[RECORD_KEY_MAX] = {};
    ophead_row h{};
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = order.c_str();
    policy.clerk_waits = true;
    policy.give_up = [&order] { printlog(fmsg("order_locked", order)); };
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%-10.10s", order.c_str());
            return ARead(run.held, DBI_EQUAL, key, 1, 1, &h, sizeof h);
        },
        policy);
    if (status < 0) read_failed(status);
}

// Walks the headers in order-number order and takes every one chosen,
// into taken. 0 at the end of the table; the status of a header or
// legal-paper header that could not be read, which ends the walk.
int choose(opquote_run& run, const selection& s, std::vector<taken_quotation>& taken) {
    char key[RECORD_KEY_MAX] = {};
    ARead(run.head, DBI_EQUAL, key, 1, 0, nullptr, 0);
    for (;;) {
        FXMarkColumns(OPHEAD_FILE, -1);
        FileReadx(OPHEAD_FILE, 1, run.head, 'N', 1, key, 0, &run.header, &run.header_x, 0, sizeof run.header,
                  sizeof run.header_x);
        if (errcode < 0) return errcode == ENDFILE ? 0 : errcode;
        run.legal = opheadl_row{};
        if (run.legal_paper) {
            char order[OPHEAD_KEY_SIZE] = {};
            std::snprintf(order, sizeof order, "%-10.10s", run.header.order_number);
            if (!lp_record_read(LP_READ_EQUAL, 0, order, 0, &run.legal, LP_ORDER_HEAD)) return errcode < 0 ? errcode : MISSING;
        }
        if (!header_chosen(run, s, run.header)) continue;
        // The walk goes on after this header.
        char walk[RECORD_KEY_MAX] = {};
        std::snprintf(walk, sizeof walk, "%-10.10s", run.header.order_number);
        take_quotation(run);
        taken.push_back({run.header, run.header_x, run.legal});
        std::memcpy(key, walk, sizeof key);
        ARead(run.head, DBI_EQUAL, key, 1, 0, nullptr, 0);
    }
}

// The end of the run: "print_tail" with the count and the run totals, the
// totals and the end (or the read failure that stopped the walk) on the
// screen, "sys_tail" in the run log; the spool is closed.
void run_tail(const opquote_run& run, int spool, int read_failure) {
    printblk(spool, 24);
    char nett[32], gross[32];
    std::snprintf(nett, sizeof nett, run.local_format, run.run_nett);
    std::snprintf(gross, sizeof gross, run.local_format, run.run_gross);
    const std::string nett_text(trim(nett)), gross_text(trim(gross));
    useprint(run.lines_form, spool);
    printfld("print_tail", "number_spooled", std::to_string(run.spooled), "run_total_nett", nett_text,
             "run_total_gross", gross_text);
    endprint(run.lines_form);
    if (read_failure != 0) {
        putfield("main", "msg_4", fmsg("read_error", read_failure));
        printlog(fmsg("read_error", read_failure));
    } else {
        putfield("main", "msg_4", fmsg("run_completed"));
    }
    putfield("main", "spooled_msg", fmsg("total_spooled", run.spooled));
    putfield("main", "value_nett_msg", fmsg("total_value_nett"));
    putfield("main", "value_gross_msg", fmsg("total_value_gross"));
    putfield("main", "total_value_nett", nett_text);
    putfield("main", "total_value_gross", gross_text);
    gettime();
    sysopen();
    useprint("sys_form");
    printfld("sys_tail", "end_time", systime, "number_spooled", std::to_string(run.spooled), "total_value_nett",
             nett_text, "total_value_gross", gross_text);
    endprint("sys_form");
    flushscr();
    sysclose();
    spoolcl(spool);
}

}  // namespace

int opquote_page_def(char* page_list) {
    openform("pagedef");
    int key = 0;
    for (;;) {
        fkeys(fmsg("list_19"));
        allowkey({1, 9, 0});
        WRecordSourceLocation("GETFIELD", "opquote", 3032);
        key = getfield("pagedef", 0, {{"pagedef", "S30", field_ref(page_list, 31)}});
        if (key == 1 || tech_pages_valid(page_list)) break;
        fpopmsg("page_def_invalid");
    }
    allowkey({0});
    closform("pagedef");
    return key;
}

int vstr_opquote(program_params) {
    static opquote_run run;
    selection s;
    setapp("op", "spool_quotations", 10);
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    sizecol_load_config(&run.config);
    read_settings(run);
    open_tables(run);
    blkscn();
    openform("main");
    const bool language_switch = run.company_language[0] || run.customer_language;
    if (language_switch) savelang();
    header(fmsg("title"), VERSION);

    selection_screen(run, s);
    if (run.stock_installed && opquote_page_def(run.page_list) != 9) leave(0);
    run.kind = s.quote[0];
    if (run.kind == 'P') {
        run.head_form = "print_form_a";
        run.lines_form = "print_form_2a";
        run.totals_form = "print_form_3a";
    }
    high_when_blank(s.customer[1], 8);
    high_when_blank(s.order[1], 10);
    high_when_blank(s.territory[1], 6);
    high_when_blank(s.ind_class[1], 6);
    high_when_blank(s.region[1], 6);
    for (auto& code : s.tranco) high_when_blank(code[1], 10);
    if (run.multi_company) company_lines(run, s.prefix[0]);

    // The run: one transaction from the log header to the commit; its
    // first write comes once every quotation is taken.
    dbi_transaction transaction;
    putfield("main", "msg_4", fmsg("in_progress"));
    flushscr();
    log_header();
    const int spool = spoolopn(20, getprog());
    if (spool < 0) aborterr(fmsg("spool_failed"));
    const int columns = opquote_grid_columns("print_form_2");
    sizecol_grid_start(&run.grid, &run.config, SIZECOL_ACKNOWLEDGEMENT, "");
    sizecol_grid_no_warehouse(&run.grid, 'A');
    run.grid.columns = columns;
    run.page = run.spooled = 0;
    run.run_nett = 0;

    std::vector<taken_quotation> taken;
    const int read_failure = choose(run, s, taken);
    for (const taken_quotation& q : taken) {
        run.header = q.header;
        run.header_x = q.header_x;
        run.legal = q.legal;
        run_quotation(run, spool);
    }
    run_tail(run, spool, read_failure);
    if (transaction.commit() < 0) aborterr(fmsg("commit_failed"));
    dbi_unlock(run.held, 0);
    // The failures of the run are told once what was printed is stored, so
    // that no write waits on the clerk's answer.
    for (const write_failure& f : failures) fpopmsg("header_write_failed", f.order, f.status);
    if (read_failure != 0) fpopmsg("read_error", read_failure);
    if (run.charge_classes) CGListFree(run.charge_classes);
    // The run is kept; the clerk reads what it printed before the screen
    // goes.
    run_end_read(fmsg("f9_continue"));
    leave(0);
}
