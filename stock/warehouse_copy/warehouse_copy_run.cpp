// The copy of one target warehouse: the scan of the from warehouse, the
// target read with its lock and the clerk's answer about an existing
// record, the reset and write of the copy, and the rows that travel with
// it (EC row, EAN codes, technical pages, foreign descriptions, site
// extension).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/screens/context_stack/context_stack.h"
#include "common/screens/foreign_descriptions/foreign_descriptions.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/stock_traces/stock_traces.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "stock/product_search/product_search.h"
#include "stock/reproduction/reproduction.h"
#include "stock/warehouse_copy/warehouse_copy.h"
#include "tables/ec_parties.h"
#include "tables/stock_maint.h"
#include "tables/stock_tech_pages.h"

namespace {

// The path of a table of the run's directory.
std::string table_path(const whcpy_run& run, const char* table) {
    std::string dir(rtrim(run.directory));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir + table;
}

// start <= value <= end, each without its trailing blanks.
bool in_range(std::string_view value, const char* start, const char* end) {
    const std::string_view v = rtrim(value);
    return v.compare(rtrim(std::string_view(start))) >= 0 && v.compare(rtrim(std::string_view(end))) <= 0;
}

// Remembers the key that answered a pop-up of the warehouse.
int answered(whcpy_run& run, int key) {
    run.last_key = key;
    return key;
}

// The next source record of the from warehouse that lies in every range,
// read with its extension: false at the end of the warehouse (or at an
// error of the scan).
bool st_whcpy_next_source(whcpy_run& run, const whcpy_selection& sel, stock_row& row, stock_x& x) {
    for (;;) {
        char key[RECORD_KEY_MAX + 1] = {};
        FXMarkColumns(STOCK_FILE, -1);
        if (!FileReadx(STOCK_FILE, -1, run.source, 'N', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
        if (std::memcmp(row.warehouse, sel.from_wh, 2) > 0) return false;
        if (std::memcmp(row.warehouse, sel.from_wh, 2) < 0) continue;
        putfield("tickover", "progress", fmsg("prog_msg", rtrim(sel.from_wh), rtrim(run.target_wh)), "product",
                 rtrim(field_text(row.product)));
        flushscr();
        const char* groups[6] = {row.pgroup_a, row.pgroup_b, row.pgroup_c, x.stanald, x.stanale, x.stanalf};
        bool taken = in_range(field_text(row.product), sel.start_prod, sel.end_prod) &&
                     in_range(field_text(row.alpha_code), sel.start_alpha, sel.end_alpha);
        for (int g = 0; taken && g < (run.groups_def ? 6 : 3); ++g)
            taken = in_range(field_text(groups[g], 11), sel.start_group[g], sel.end_group[g]);
        if (taken) return true;
    }
}

// Reads the target record (with lock when lock is 1) into target and x:
// its status.
int read_target(whcpy_run& run, const char* target_key, stock_row& target, stock_x& x, int lock) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", target_key);
    FXMarkColumns(STOCK_FILE, -1);
    FileReadx(STOCK_FILE, -1, run.target, 'D', 1, key, lock, &target, &x, 0, sizeof target, sizeof x);
    return errcode;
}

// The site extension row of the copy, from the source's (a missing one is
// neither master nor obsolete): false when the copy is not to be made (a
// master without VXCOPYMAST, an obsolete record without VXCOPYOBS).
bool prepare_site_row(whcpy_run& run, const char* source_key, const char* target_key, bsstockext_row& site) {
    site = bsstockext_row{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", source_key);
    if (ARead(run.site, DBI_EQUAL, key, 1, 0, &site, sizeof site) < 0) {
        site = bsstockext_row{};
        field_set(site.obsolete, "N");
    }
    const bool master = site.master_prod[0] == 'Y';
    const bool obsolete = site.obsolete[0] == 'Y';
    field_set(site.stock_key, target_key);
    field_set(site.master_prod, "N");
    if (site.obsolete[0] != 'Y') field_set(site.obsolete, "N");
    return !(master && !run.copy_masters) && !(obsolete && !run.copy_obsolete);
}

// The target's site row: rewritten when it has one, else written. False
// (errcode the status) when it could not be.
bool write_site_row(whcpy_run& run, const bsstockext_row& site) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", site.stock_key);
    if (ARead(run.site, DBI_EQUAL, key, 1, 1, nullptr, 0) >= 0) return ARewrite(run.site, &site, sizeof site, 0) >= 0;
    return AWrite(run.site, &site, sizeof site, 0) >= 0;
}

// The target's EC row is replaced by the source's (or removed when the
// source has none). False (errcode the status) when a change failed.
bool st_whcpy_copy_ec_item(whcpy_run& run, const char* source_key, const char* target_key) {
    stocke_row row{};
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", target_key);
    if (ARead(run.ec, DBI_EQUAL, key, 1, 1, &row, sizeof row) >= 0 && AErase(run.ec) < 0) return false;
    std::snprintf(key, sizeof key, "%s", source_key);
    if (ARead(run.ec, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return true;
    std::memcpy(row.item_key, target_key, STOCK_KEY_LENGTH + 1);
    return AWrite(run.ec, &row, sizeof row, 0) >= 0;
}

// A row that goes with a copied record could not be written: the record
// would stand half copied, so the warehouse's transaction is undone and
// the run stops after it. False.
bool satellite_failed(whcpy_run& run, const char* target_key) {
    run.told.push_back({"write_failed", std::string(rtrim(target_key)), errcode});
    run.failed = true;
    run.stop = true;
    return false;
}

// The target's technical pages become exactly the source's.
void copy_tech_desc(whcpy_run& run, const char* source_key, const char* target_key) {
    gosub(run.stack, "copy_tech_desc", [&] {
        static char page[sizeof(sttech_row)];
        st_tech_erase(page, target_key, run.directory);
        repro_techdesc(run.pages, source_key, target_key, true);
        dbi_unlock(run.pages, 0);
        return gosub_return(run.stack);
    });
}

// The question about a target that exists: F3 overwrites it (and every
// later one is asked about again), F4 overwrites it and every later
// empty one, F8 skips it and every later one, F9 skips it; F1 stops the
// run after this warehouse. True when the product is to be copied over.
bool ask_existing(whcpy_run& run, const char* target_key) {
    keys_allow_only({1, 3, 4, 8, 9});
    keys_apply();
    const int key = answered(run, poplist({fmsg("already_exists", rtrim(target_key)), fmsg("dup_opt_one"),
                                           fmsg("dup_opt_two")}));
    keys_allow_only({});
    keys_apply();
    switch (key) {
        case 3:
            run.overwrite = true;
            return true;
        case 4:
            run.overwrite = true;
            run.ask = false;
            return true;
        case 8:
            run.ask = false;
            return false;
        case 9:
            return false;
        default:
            run.stop = true;
            return false;
    }
}

// A source record the clerk's answers chose for the copy: its key, and
// whether its target existed when it was chosen (to be copied over).
struct whcpy_choice {
    char source_key[STOCK_KEY_LENGTH + 1] = {};
    bool exists = false;
};

// Whether one source record is to be copied into the target warehouse,
// the clerk asked about a target that exists: true with the choice made.
// Nothing is written here, so that the clerk answers with none of the
// company's writes held.
bool choose_product(whcpy_run& run, const stock_row& row, whcpy_choice& choice) {
    char source_key[STOCK_KEY_LENGTH + 1];
    std::snprintf(source_key, sizeof source_key, "%.22s", row.warehouse);
    char target_key[STOCK_KEY_LENGTH + 1];
    stock_key(target_key, run.target_wh, field_text(row.product));
    stock_row target{};
    stock_x target_x{};
    bsstockext_row site{};
    bool wanted = true;
    // A target that another user is changing: the clerk answers F9 to try
    // again; a run without one gives up after about a minute. The target
    // is let go once read: it is read again with lock when it is copied.
    bool left = false;
    row_lock_policy policy;
    policy.pace = [&] {
        keys_allow_only({1, 9});
        keys_apply();
        const int key = answered(run, poplist({fmsg("stock_locked", rtrim(target_key)), fmsg("F9_retry")}));
        keys_allow_only({});
        keys_apply();
        left = key != 9;
        return !left;
    };
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", rtrim(target_key))); };
    const int status = wait_for_row_lock(
        [&] {
            const int read = read_target(run, target_key, target, target_x, 1);
            if (run.site_ext) wanted = prepare_site_row(run, source_key, target_key, site);
            return read;
        },
        policy);
    dbi_unlock(run.target, 0);
    if (left || status == LOCKED) return false;
    if (!wanted) return false;
    if (status < 0 && status != MISSING) {
        answered(run, fpopmsg("read_failed", rtrim(target_key), status));
        return false;
    }
    const bool exists = status >= 0;
    if (exists) {
        if (run.ask && !ask_existing(run, target_key)) return false;
        // The from warehouse as its own target: its records are never
        // copied over themselves.
        if (std::memcmp(target_key, source_key, 2) == 0) return false;
        if (!run.overwrite) return false;
        if (!st_whcpy_target_empty(target, run.copy_costs)) {
            if (run.ask) answered(run, fpopmsg("non_zero", rtrim(target_key)));
            return false;
        }
    }
    std::memcpy(choice.source_key, source_key, sizeof choice.source_key);
    choice.exists = exists;
    return true;
}

// Copies one chosen source record into the target warehouse, inside the
// warehouse's transaction: true when its copy was written (the satellites
// then follow). A target held by another user is waited for without a
// question (no clerk is asked while the warehouse's writes are held), and
// left after about a minute; one that has changed since it was chosen
// (made meanwhile, or no longer empty) is left too. What is to be told
// waits in run.told for the end of the transaction.
bool copy_product(whcpy_run& run, const whcpy_choice& choice) {
    char key[RECORD_KEY_MAX + 1];
    std::snprintf(key, sizeof key, "%s", choice.source_key);
    stock_row row{};
    stock_x x{};
    FXMarkColumns(STOCK_FILE, -1);
    if (!FileReadx(STOCK_FILE, -1, run.source, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x)) return false;
    char target_key[STOCK_KEY_LENGTH + 1];
    stock_key(target_key, run.target_wh, field_text(row.product));
    dbi_unlock(run.target, 0);

    stock_row target{};
    stock_x target_x{};
    bsstockext_row site{};
    const std::string shown(rtrim(target_key));
    row_lock_policy policy;
    policy.give_up = [&] { runlog_write(fmsg("stock_locked", shown)); };
    const int status = wait_for_row_lock([&] { return read_target(run, target_key, target, target_x, 1); }, policy);
    if (run.site_ext) prepare_site_row(run, choice.source_key, target_key, site);
    if (status == LOCKED) {
        run.told.push_back({"stock_locked", shown, 0});
        return false;
    }
    if (status < 0 && status != MISSING) {
        run.told.push_back({"read_failed", shown, status});
        return false;
    }
    const bool exists = status >= 0;
    if (exists && !choice.exists) {
        run.told.push_back({"already_exists", shown, 0});
        return false;
    }
    if (exists && !st_whcpy_target_empty(target, run.copy_costs)) {
        run.told.push_back({"non_zero", shown, 0});
        return false;
    }
    st_whcpy_clear_copy(run, row, x);
    stock_row_key_set(row, target_key);
    FXMarkColumns(STOCK_FILE, -1);
    if (exists)
        FileRewritex(STOCK_FILE, -1, run.target, &row, &target_x, nullptr, sizeof row, sizeof target_x);
    else
        FileWritex(STOCK_FILE, -1, run.target, &row, &x, 0, sizeof row, sizeof x);
    if (errcode < 0) {
        run.told.push_back({"write_failed", shown, errcode});
        return false;
    }
    if (!st_whcpy_copy_ec_item(run, choice.source_key, target_key)) return satellite_failed(run, target_key);
    if (run.eans) st_ean_copy(choice.source_key, target_key);
    copy_tech_desc(run, choice.source_key, target_key);
    st_foreign_desc_copy(choice.source_key, target_key);
    if (run.site_ext && !write_site_row(run, site)) return satellite_failed(run, target_key);
    return true;
}

// Tells what the warehouse's copy kept for after its transaction.
void told(whcpy_run& run) {
    std::vector<whcpy_told> kept;
    kept.swap(run.told);
    for (const whcpy_told& t : kept) {
        if (t.status != 0) answered(run, fpopmsg(t.message, t.key, t.status));
        else answered(run, fpopmsg(t.message, t.key));
    }
}

}  // namespace

bool st_whcpy_open(whcpy_run& run) {
    field_set(run.directory, rtrim(syskey_get("STFILESDD", "00")));
    run.copy_costs = syskey_yes("STCOPYSTDC", "00") != 0;
    run.copy_alts = syskey_yes("STCOPYALTS", "00") != 0;
    run.site_ext = syskey_yes("VX18546", "00") != 0;
    run.copy_masters = syskey_yes("VXCOPYMAST", "00") != 0;
    run.copy_obsolete = syskey_yes("VXCOPYOBS", "00") != 0;
    run.eans = using_da0658() && syskey_yes("STPRODEAN", "00");
    run.groups_def = using_da0512_alias() != 0;
    run.branches = using_da0744() != 0;
    const struct {
        const char* table;
        int* handle;
        int flag;
    } tables[] = {
        {"stock.m", &run.source, 0}, {"stock.m", &run.target, 1},   {"stocke.m", &run.ec, 1},
        {"stkwh.m", &run.warehouses, 0}, {"sttech.m", &run.pages, 1},
    };
    for (const auto& t : tables) {
        const std::string path = table_path(run, t.table);
        if (AOpen(path.c_str(), nullptr, t.flag, t.handle, t.flag, 0) < 0) return false;
    }
    if (run.site_ext) {
        const std::string path = table_path(run, "bsstockext.m");
        if (AOpen(path.c_str(), nullptr, 1, &run.site, 1, 0) < 0) return false;
    }
    return true;
}

// The run's tables serve every warehouse it copies: opened once, closed here.
void st_whcpy_close(whcpy_run& run) {
    for (int* h : {&run.source, &run.target, &run.ec, &run.warehouses, &run.pages, &run.site}) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
}

int st_whcpy_copy_warehouse(whcpy_run& run, const whcpy_selection& sel, const char* target_wh) {
    std::snprintf(run.target_wh, sizeof run.target_wh, "%-2.2s", target_wh);
    run.stop = false;
    run.failed = false;
    run.count = 0;
    run.last_key = 0;
    gosub(run.stack, "copy_stock", [&] {
        openform("tickover");
        putfield("tickover", "to_warehouse", rtrim(run.target_wh), "from_warehouse", rtrim(sel.from_wh), "count",
                 "0");
        // The records to copy are chosen first, the clerk answering about
        // the targets that exist; then they are copied in one transaction
        // that asks nothing.
        char key[RECORD_KEY_MAX + 1];
        std::snprintf(key, sizeof key, "%-2.2s", sel.from_wh);
        ARead(run.source, DBI_EQUAL, key, 1, 0, nullptr, 0);
        stock_row row{};
        stock_x x{};
        std::vector<whcpy_choice> chosen;
        while (!run.stop && st_whcpy_next_source(run, sel, row, x)) {
            whcpy_choice choice;
            if (choose_product(run, row, choice)) chosen.push_back(choice);
        }
        run.told.clear();
        dbi_beginx();
        for (const whcpy_choice& choice : chosen) {
            if (run.failed) break;
            if (!copy_product(run, choice)) continue;
            ++run.count;
            putfield("tickover", "count", std::to_string(run.count));
            flushscr();
        }
        dbi_unlock(run.target, 0);
        if (run.failed) {
            dbi_abortx();
            run.count = 0;
            told(run);
            answered(run, fpopmsg("warehouse_not_copied", rtrim(run.target_wh)));
        } else if (dbi_commitx() < 0) {
            const int status = errcode;
            run.count = 0;
            run.failed = true;
            run.stop = true;
            run.told.clear();
            answered(run, fpopmsg("commit_failed", rtrim(run.target_wh), status));
        } else {
            told(run);
        }
        return gosub_return(run.stack);
    });
    return run.last_key;
}

bool st_whcpy_target_empty(const stock_row& t, bool copy_costs) {
    for (double v : {t.units, spall_allocated_total(t), t.back_order_qty, t.forward_order_qty, t.on_order_qty,
                     t.average_sales, t.uninspected, t.current_cost, t.current_material, t.current_labour,
                     t.current_overhead, t.current_subcontrac, t.expected_cost})
        if (v != 0) return false;
    if (!copy_costs)
        for (double v : {t.standard_cost, t.standard_labour, t.standard_ohead, t.std_mat_cost, t.standard_subcon})
            if (v != 0) return false;
    for (stock_series s : {stock_series::issues, stock_series::issues_value, stock_series::period_demand})
        for (int k = 1; k <= 12; ++k)
            if (stock_series_get(t, s, k) != 0) return false;
    for (stock_series s : {stock_series::month_to_date, stock_series::year_to_date, stock_series::month_sales})
        for (int k = 1; k <= stock_series_size(s); ++k)
            if (stock_series_get(t, s, k) != 0) return false;
    return true;
}

void st_whcpy_clear_copy(const whcpy_run& run, stock_row& copy, stock_x& x) {
    if (ono_diag_on()) ono_diag_write(copy, "stkwhcpy", c_appid, 1, 1, copy.on_order_qty, 0);
    st_copy_rules rules;
    rules.copy_costs = run.copy_costs;
    rules.copy_alternatives = run.copy_alts;
    rules.period_slots = 12;
    rules.inspection_counts = false;
    st_copy_reset(copy, x, rules);
}
