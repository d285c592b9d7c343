// vstr_opdord: the start of a run (kind, settings, invoicing lock, tables)
// and the cycle of one document through the screens.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/screens/edition/edition_config.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/screens/startup/programs.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/close_all.h"
#include "records/services/using.h"
#include "sales/charges/engine_caches.h"
#include "sales/direct_entry/direct_entry_internal.h"

namespace {

std::string value_of(const char* name) { return std::string(rtrim(syskey_get(name, "00"))); }

}  // namespace

int dord_mode_of(const char* kind) {
    if (kind == nullptr) return 0;
    if (std::strcmp(kind, "I") == 0) return OPMODE_DIRECT | OPMODE_INVOICE;
    if (std::strcmp(kind, "C") == 0) return OPMODE_DIRECT | OPMODE_CREDIT;
    if (std::strcmp(kind, "R") == 0) return OPMODE_DIRECT | OPMODE_CREDIT | OPMODE_CREDIT_RECLAIM;
    return 0;
}

bool dord_batch_name(const char* value, const char* user, char* out, size_t size) {
    const std::string v = value ? std::string(rtrim(value)) : std::string();
    if (v == "user")
        std::snprintf(out, size, "SI%-4.4s", user ? user : "");
    else
        std::snprintf(out, size, "%s", v.c_str());
    return std::strncmp(out, "SI", 2) == 0 && std::strlen(out) <= 6;
}

void dord_log(const char* text1, const char* text2) {
    char a[132], b[132];
    std::snprintf(a, sizeof a, "%s", text1);
    std::snprintf(b, sizeof b, "%s", text2);
    edition_log(a, b);
}

void dord_end(const char* key, const char* argument, const char* exit_point) {
    // What the program had begun is rolled back before the clerk is told,
    // so that no write waits on his answer.
    while (dbi_intrans()) dbi_abortx();
    if (key) fpopmsg(key, argument ? argument : "");
    if (exit_point) dord_log(exit_point);
    // The finish handlers give back the header and invoicing locks.
    finish(1);
}

namespace {

// The settings of the cycle start; the bad combinations end the program.
void settings_load(dord_run& r) {
    dord_settings& s = r.s;
    s.instant = value_of("OPINSTINV") == "YES";
    if (s.instant) {
        if (!dord_batch_name(syskey_get("OPIBATCH", "00"), ch_getuser().c_str(), s.batch, sizeof s.batch))
            dord_end("invalid_inv_batch", s.batch, "Exit Point sybatch");
    }
    s.use_next = syskey_yes("OPUSENEXT", "00") != 0;
    const std::string demand = value_of("OPCNDEMAND");
    std::snprintf(s.demand, sizeof s.demand, "%s", demand.empty() ? "OFF" : demand.c_str());
    s.post_prefix = syskey_yes("OPPSTPREFX", "00") != 0;
    std::snprintf(s.prefix, sizeof s.prefix, "%.2s", syskey_get("OPPREFIX", "00"));
    std::snprintf(s.slcrcheck, sizeof s.slcrcheck, "%.1s", syskey_get("SLCRCHECK", "00"));
    gettime();
    s.overdue_day = today() - syskey_int("SLCREDDAYS", "00");
    s.outstanding = value_of("OPOUTORD") == "YES";
    s.stat_order = value_of("OPSTATORD") == "YES";
    s.folio = value_of("OPFOLIO") == "YES";
    s.consolidate = value_of("OPCONINV") == "YES";

    // The stock settings the lines are entered under, loaded at every
    // cycle start; bad stock keys end the program here.
    s.stock_installed = value_of("ST_INSTAL") != "NO";
    if (s.stock_installed)
        st_settings_load(-1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, nullptr);
    s.credit_stock = value_of("OPCNSTOCK") == "YES";
    const std::string units = value_of("OPMULTUNIT");
    s.multi_unit = !s.stock_installed ? 0 : units == "SELL" ? -1 : (units == "MULTIPLE" || units == "YES") ? 1 : 0;
    if (s.multi_unit < 1 && syskey_yes("STPRODCONV", "00"))
        dord_end("STPRODCONV_incomp", nullptr, "Exit Point NEWOPUNITS");
    s.price_list_pricing = value_of("OPPLPRICE") == "YES" && s.multi_unit != 0;
    s.margins = value_of("OPORDMARG") == "YES";
    s.vat_amend = value_of("OPVATAMEND") == "YES";
    s.show_vat = value_of("OPSHOWVAT") == "YES";
    s.order_discount = value_of("OPORDDISC") == "YES";
    s.product_discount = value_of("OPPRODDISC") == "YES" && !using_project("DA0514", 0);
    s.back_orders = syskey_yes("OPBACKORD", "00") != 0;
    s.tran_code_check = value_of("OPTRANCO1") != "NO" ? -1 : 0;
    s.alloc_confirm = value_of("OPALLCONF") == "YES";
    s.weighted_cost = value_of("OPWTCOST") == "YES";
    s.same_site = syskey_yes("OPSAMESITE", "00") != 0;
    s.same_warehouse = 0;
    if (s.stock_installed) {
        std::string same = value_of("OPSAMEWH");
        for (char& c : same) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        s.same_warehouse = same == "COPY" ? 1 : same == "SAME" ? 2 : 0;
    }
    const char* point = syskey_get("OPPLPOINT", "00");
    s.decimal_point = point && *point ? *point : ' ';
    const std::string demand_update = value_of("OPINDEMAND");
    std::snprintf(s.demand_update, sizeof s.demand_update, "%s",
                  demand_update == "UPDATE" || demand_update == "NOUPDATE" ? demand_update.c_str() : "ASK");
    std::snprintf(s.cost_break, sizeof s.cost_break, "%s", value_of("OPCOSBRK").c_str());
    std::snprintf(s.order_dir, sizeof s.order_dir, "%s", value_of("OPFILESDD").c_str());
    s.labels = syskey_yes("OPLABELS", "00") != 0;
    s.ship_totals = syskey_yes("OPSHIPTOT", "00") != 0;
    s.stock_period = syskey_int("STPERIOD", "00");
    r.stock_flag = s.stock_installed ? -1 : 0;
}

// Opens file in slot 1 for the run; a failure ends the program naming the
// table.
int32_t open_file(int file) {
    const int h = FileOpen(file, 1);
    if (h < 0) dord_end("file_open_failed", FileName(file), nullptr);
    return h;
}

void tables_open(dord_run& r) {
    if (using_legal_paper_doc()) {
        // The legal papers name their carriers from the purchase ledger.
        if (!syskey_yes("PL_INSTAL", "00")) dord_end("need_AP", nullptr, "Exit Point LegalPapers1");
        open_file(19);
        for (int file : {90, 89, 81, 87})
            if (FileOpen(file, 2) < 0) dord_end("file_open_failed", FileName(file), nullptr);
        for (int file : {84, 82}) open_file(file);
    }
    if (using_legal_paper_india())
        for (int file : {188, 190, 191, 193, 199, 194, 253, 252, 251}) open_file(file);
    r.header = FileOpen(OPHEAD_FILE, 1);
    if (r.header < 0) dord_end("file_open_failed", "ophead.m", nullptr);
    // The invoice engine's ledger posting closes every table under the
    // program: the handle then reads -1 and the tables are opened again.
    HandleResetOnClose(&r.header, nullptr);
    r.line = FileOpen(OPDET_FILE, 1);
    if (r.line < 0) dord_end("file_open_failed", "opdet.m", nullptr);
    r.customer = FileOpen(18, 1);
    if (r.customer < 0) dord_end("cant_open_custfile", "slcust.m", nullptr);
    r.item = FileOpen(76, 1);
    if (r.item < 0) dord_end("file_open_failed", "slitem.m", nullptr);
    // The despatch-held check reads the ledger's customers through its own
    // handle; the program shows its refusals itself.
    r.customers = slcust_master{-1, 0, 0, 0};
    if (!op_open_slcust(&r.customers, 0, 0, r.sysdir)) dord_end("cant_open_custfile", "slcust.m", nullptr);
    // The tables of line entry.
    order_handles& h = r.handles;
    h = order_handles{};
    h.sysdir = &r.sysdir;
    h.header = r.header;
    h.line = r.line;
    h.customer = r.customer;
    h.item = r.item;
    if (r.s.stock_installed) {
        h.stock = open_file(8);
        h.unit_conv = open_file(21);
        h.warehouse = open_file(15);
        h.unit = unit_desc_open();
    }
    h.price_list = FileOpen(12, 1);
    if (h.price_list == FLOCKED) aborterr(fmsg("file_in_use", "oplist.m"));
    if (h.price_list < 0) dord_end("file_open_failed", "oplist.m", nullptr);
    h.discount = open_file(14);
    h.currency = cencur_file(1, 0);
    h.service = open_file(7);
    h.comment = open_file(23);
    decimals_block_load(r.decimals, "", syskey_int("LOCALDEC", "00"));
}

// The start of the cycle: the screen, the invoicing lock in shared mode,
// the settings and the tables.
void cycle_start(dord_run& r) {
    r.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.sysdir < 0) dord_end("file_open_failed", "sysdir.m", nullptr);
    blkscn();
    openform("main_1");
    r.main_open = false;
    header(fmsg("title"), DORD_VERSION);
    // The invoice run takes the lock exclusively: while it runs no direct
    // document is raised, and while one is raised no run starts.
    if (invlock_set(r.sysdir, &syrec, INVLOCK_SHARE) < 0) dord_end(nullptr, nullptr, "Exit Point SetLock1");
    settings_load(r);
    tables_open(r);
}

}  // namespace

void dord_tables_reopen(dord_run& r) {
    if (r.header >= 0) return;
    r.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.sysdir < 0) dord_end("file_open_failed", "sysdir.m", nullptr);
    tables_open(r);
}

void dord_settings_and_tables(dord_run& r) {
    if (r.sysdir < 0) r.sysdir = dbi_open("sysdir.m", 1, 0, 1);
    if (r.sysdir < 0) dord_end("file_open_failed", "sysdir.m", nullptr);
    settings_load(r);
    tables_open(r);
}

void dord_main(const char* kind, const char* option) {
    static dord_run r;
    if (getco("OE", 0, 1) < 0) {
        pop_a(dbi_errmsg());
        finish(1);
    }
    r.s.vpn_checks = option == nullptr || std::strcmp(option, "NO_VPN") != 0;
    setapp("op", "invoice_entry", 10);
    r.s.mode = dord_mode_of(kind);
    if (r.s.mode == 0) dord_end("invalid_parameter", kind ? kind : "", nullptr);
    std::snprintf(r.s.kind, sizeof r.s.kind, "%s", kind);
    char line[64];
    std::snprintf(line, sizeof line, "Version %-18.18s  start program", DORD_VERSION);
    dord_log(line);

    cycle_start(r);
    if (using_project("DA0514", 0)) {
        // The charge engine's maps and rule caches live for the run and
        // go on every way out.
        CGInitCaches();
        onfinish(0, CGFreeCaches);
    }
    dord_next next = dord_next::number;
    for (;;) {
        switch (next) {
            case dord_next::number:
                next = dord_number_screen(r);
                if (next == dord_next::header) {
                    r.d.arrived_new = !r.d.existed;
                    std::snprintf(r.d.customer_at_arrival, sizeof r.d.customer_at_arrival, "%.8s",
                                  r.d.existed ? r.d.header.customer : "");
                }
                break;
            case dord_next::header: next = dord_header_form(r); break;
            case dord_next::details: next = dord_details_form(r); break;
            case dord_next::lines:
                // A customer changed on the header of an existing document
                // takes the lines' codes with it.
                r.d.customer_changed = !r.d.arrived_new && std::strncmp(r.d.customer_at_arrival,
                                                                         r.d.header.customer, 8) != 0;
                next = dord_lines(r);
                break;
            case dord_next::end_menu: next = dord_end_menu(r); break;
            case dord_next::restart:
                // A finished document gives the invoicing lock back; the next
                // one takes it again with the tables and settings.
                close_all_tables();
                invlock_release();
                cycle_start(r);
                next = dord_next::number;
                break;
            case dord_next::quit:
                dord_log("Exit Point Esc1");
                dbi_unlock(r.header, 0);
                invlock_release();
                close_all_tables();
                finish(0);
        }
    }
}

int vstr_opdord(program_params params) { dord_main(params[0], params[1]); }
