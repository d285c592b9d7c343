// The start-up of purchase order entry: the feature switches, the
// application context and security tables, the settings of the run in
// their order, the display formats and the tables; and the ends of the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/db/table_defs.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"

namespace {

// The tables whose rows carry access codes in this program.
const char* const SECURED[] = {"pr_project", "nl_post_code", "nl_short_code", "pr_exp_rev"};

// Catalogue numbers of the tables the run opens or checks.
constexpr int POHEAD_FILE = 48;
constexpr int PODET_FILE = 47;
constexpr int PODETC_FILE = 739;
constexpr int STOCK_FILE = 8;
constexpr int PLSUPP_FILE = 19;
constexpr int PLITEM_FILE = 210;
constexpr int POSINF_FILE = 28;
constexpr int POSERV_FILE = 22;
constexpr int POCOMM_FILE = 24;

void remove_secured() { DeleteSecTables(); }

// The value of a key without trailing blanks ("" when missing).
std::string value_of(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

void key_text(const char* name, char* out, size_t size) {
    std::snprintf(out, size, "%s", value_of(name).c_str());
}

bool yes(const char* name) { return value_of(name) == "YES"; }

// Opens file in slot 1 for the run; a table that cannot be opened ends the
// program naming it.
int32_t open_file(poord_run& r, int file) {
    const int h = FileOpen(file, 1);
    if (h < 0) {
        fpopmsg("file_open_failed", FileName(file));
        poord_fatal(r, "syserr_op", h);
    }
    return h;
}

// Opens and closes file so that a missing table ends the program now. A
// table whose layout this installation does not define is not asked for.
void check_file(poord_run& r, int file) {
    if (!table_defs_by_file(table_defs_home(), FileName(file))) return;
    open_file(r, file);
    FileClose(file, 1);
}

// An end of the start-up on a setting conflict: its pop-up, the security
// tables removed, finish(0).
[[noreturn]] void conflict(const char* key) {
    fpopmsg(key);
    DeleteSecTables();
    finish(0);
}

}  // namespace

void poord_start(poord_run& r, const char* po_type, const char* mode) {
    poord_settings& s = r.s;
    std::snprintf(s.po_type, sizeof s.po_type, "%s", po_type && std::strcmp(po_type, "-") != 0 ? po_type : "");
    s.supervisor = mode && std::strcmp(mode, "S") == 0;

    // The company of the run, before anything of it is asked.
    if (getco("PO", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }

    // 1. The switches asked at start; the line and print forms they choose.
    s.da0269 = using_project("DA0269", 0) != 0;
    s.da0361 = using_project("DA0361", 0) != 0;
    s.da0370 = using_project("DA0370", 0) != 0;
    s.da0383 = using_project("DA0383", 0) != 0;
    s.da0533 = using_project("DA0533", 0) != 0;
    s.da0534 = using_project("DA0534", 0) != 0;
    s.da0537 = using_project("DA0537", 0) != 0;
    s.da0555 = using_project("DA0555", 0) != 0;
    s.da0569 = using_project("DA0569", 0) != 0;
    s.da0585 = using_project("DA0585", 0) != 0;
    s.da0596 = using_project("DA0596", 0) != 0;
    s.da0659 = using_project("DA0659", 0) != 0;
    s.da0744 = using_project("DA0744", 0) != 0;
    r.o = poord_order{};

    // 2. Application context, security tables (removed on every way out),
    // the size and colour configuration.
    setapp("po", "po_entry", 4);
    onfinish(0, remove_secured);
    for (const char* table : SECURED) AddSecTables(table, 85, -1, 0);
    r.t.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.t.sysdir < 0) {
        fpopmsg("file_open_failed", "sysdir.m");
        poord_fatal(r, "syserr_op", r.t.sysdir);
    }
    static vestra_code_config config;
    sizecol_load_config(&config);

    // 3. The settings in their order.
    key_text("WORKDD", s.work_dir, sizeof s.work_dir);
    key_text("POFILESDD", s.po_dir, sizeof s.po_dir);
    key_text("STFILESDD", s.st_dir, sizeof s.st_dir);
    key_text("MRFILESDD", s.mr_dir, sizeof s.mr_dir);
    key_text("PLFILESDD", s.pl_dir, sizeof s.pl_dir);
    key_text("STCOSTTYPE", s.st_cost_type, sizeof s.st_cost_type);
    s.print_po_no = value_of("POPRINTPO") == "NO";
    s.nl_category_second = value_of("PONLCAT") == "NO";
    s.qty_dp = syskey_int("STQTYDEC", "00");
    key_text("POCHNGREQD", s.change_reqd, sizeof s.change_reqd);
    s.value_dp = syskey_int("STVALDEC", "00");
    key_text("POVATCODE", s.vat_code, sizeof s.vat_code);
    s.max_value = std::atof(value_of("POMAXVAL").c_str());
    s.stock_installed = yes("ST_INSTAL");
    if (s.stock_installed) s.inspect_free = value_of("STINSPECT").rfind('F', 0) == 0;
    s.mrp_installed = yes("MR_INSTAL");
    s.mrp_notes = value_of("MRVERSION") == "1";
    key_text("PLPERIOD", s.pl_period, sizeof s.pl_period);
    {
        char year[32] = "", type[32] = "", base[32] = "";
        pl_currency_setup(r.t.sysdir, year, type, base);
        std::snprintf(s.pl_year, sizeof s.pl_year, "%s", year);
        std::snprintf(s.currency_type, sizeof s.currency_type, "%s", type);
        std::snprintf(s.base_currency, sizeof s.base_currency, "%s", base);
    }
    s.nl_installed = yes("NL_INSTAL");
    key_text("NLCODESTR", s.nl_code_struct, sizeof s.nl_code_struct);
    s.copy_si = yes("POCOPYSI");
    s.local_dp = syskey_int("LOCALDEC", "00");
    s.cost_currency_dp = yes("POCURECDEC");
    s.value_stvaldec = yes("POSTVALDEC");
    key_text("POCOSTTYPE", s.po_cost_type, sizeof s.po_cost_type);
    s.mark_deleted = yes("POMARKDEL");
    s.vat_warn = yes("POVATWARN");
    if (s.da0370) key_text("CEPENDVAT", s.pending_vat_reg, sizeof s.pending_vat_reg);
    s.op_installed = yes("OP_INSTAL");
    key_text("OPFILESDD", s.op_dir, sizeof s.op_dir);
    s.back_to_back = yes("OPPOBACK");
    const std::string multi = value_of("POMULTUNIT");
    s.multi_unit = !s.stock_installed ? 0 : multi == "MULTIPLE" ? 1 : multi == "BUY" ? -1 : 0;
    if (yes("STPRODCONV") && s.multi_unit != 1) conflict("STPRODCONV_incomp");
    if (s.da0585 && !yes("NLCOMMCURR") && !yes("NLCOMMGRS")) conflict("inv_sys_key");
    s.price_lists = value_of("POPRICING").rfind('P', 0) == 0;
    s.pl_price = yes("POPLPRICE");
    s.jc_post = yes("PLJCPOST");
    const std::string authority = value_of("POBUYAUTH");
    std::snprintf(s.buyer_auth, sizeof s.buyer_auth, "%s",
                  authority == "YES" || authority == "AUTO" ? authority.c_str() : "");
    if (s.da0269) {
        s.commit_mode = ponlcom_mode();
        s.no_req_allowed = value_of("PONOREQ") == "ALLOW";
    }
    s.pr_installed = yes("PR_INSTAL");
    s.da0558 = s.pr_installed && using_project("DA0558", 0) != 0;
    if (s.da0558) {
        s.lines_form = "order_lines_pr";
        s.details_form = "line_details_pr";
        s.print_form = "print_form_pr";
    }
    if (using_project("DA0588", 0)) {
        key_text("PRFILESDD", s.pr_dir, sizeof s.pr_dir);
        key_text("POSERERVAL", s.ser_val, sizeof s.ser_val);
    }

    // 4. The display formats.
    std::snprintf(s.cost_format, sizeof s.cost_format, "%%20.%df", s.value_dp);
    std::snprintf(s.local_format, sizeof s.local_format, "%%20.%df", s.local_dp);
    std::snprintf(s.qty_format, sizeof s.qty_format, "%%20.%df", s.qty_dp);
    std::snprintf(s.qty_picture, sizeof s.qty_picture, "N20.%d", s.qty_dp);
    std::snprintf(s.cost_picture, sizeof s.cost_picture, "N20.%d", s.value_dp);

    // 5. The tables: those used throughout stay open, the others are
    // opened once so that a missing one ends the run now.
    poord_tables_open(r);
    check_file(r, PLSUPP_FILE);
    check_file(r, PLITEM_FILE);
    check_file(r, POSINF_FILE);
    s.on_order_trace = ono_diag_on() != 0;
    check_file(r, POSERV_FILE);
    check_file(r, POCOMM_FILE);
    gettime();
    s.today = today();
}

void poord_tables_open(poord_run& r) {
    if (r.t.sysdir < 0) r.t.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.s.da0269) r.t.commit = open_file(r, PODETC_FILE);
    r.t.head = open_file(r, POHEAD_FILE);
    r.t.line = open_file(r, PODET_FILE);
    if (r.s.stock_installed) {
        r.t.stock = open_file(r, STOCK_FILE);
        unit_desc_open();
        unit_conv_open();
    }
    r.t.currency = cencur_file(1, 0);
}

void poord_tables_close(poord_run& r) {
    if (r.s.stock_installed) {
        unit_desc_close();
        unit_conv_close();
    }
    close_all_tables();
    r.t = poord_tables{};
}

void poord_quit(poord_run& r) {
    poord_release(r);
    DeleteSecTables();
    poord_tables_close(r);
    finish(0);
}

void poord_fatal(poord_run& r, const char* key, int status) {
    // Nothing of the order's open transaction is kept: it is taken back
    // before the clerk is told, so that the pop-up holds no write.
    while (dbi_intrans()) dbi_abortx();
    fpopmsg(key, status);
    r.o.locked = false;
    DeleteSecTables();
    poord_tables_close(r);
    finish(1);
}
