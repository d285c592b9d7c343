// The print-and-post engine: start-up, the order loop and the end of a
// run or of an instant invoice. Every order is one transaction: a step
// that fails to write aborts it, so the order stays awaiting invoicing and
// keeps no number; what other units log and count is committed with the
// order.
#include "sales/invoice_run/invoice_engine.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "common/ledgers/nominal_codes/nl_valid_context.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/invoice_lock/invoice_lock.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_discounts/order_discounts.h"
#include "common/orders/order_records/order_records.h"
#include "common/screens/edition/edition_config.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "common/orders/sales_tax_window/sales_tax_window.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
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
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/audit/column_audit.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/close_all.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/refno_ranges.h"
#include "records/services/using.h"
#include "sales/document_print/print_list.h"
#include "sales/invoice_document/invoice_document.h"
#include "sales/invoice_run/invoice_batches.h"
#include "sales/invoice_run/invoice_numbering.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/invoice_run/invoice_selection.h"
#include "sales/order_print_fields/order_print_fields.h"
#include "sales/quotation_run/quotation_run.h"
#include "tables/invoice_run.h"
#include "tables/sales_orders.h"
#include "tables/sales_tax_window.h"
#include "tables/vat.h"

namespace {

constexpr char AUDIT_OPHEAD = ',';  // ophead.m, file 44

const opinv_later_services* later = nullptr;

// Order header fields without a column of their own.
constexpr int OPHEAD_BATCH_AT = 663;   // "%-6.6s"
constexpr int OPHEAD_PERIOD_AT = 670;  // 2 characters
constexpr int OPHEAD_YEAR_AT = 673;

bool blank(std::string_view s) { return trim(s).empty(); }

// A batch is a plain name: letters and digits only, so that the batch
// table's path can never leave the work directory.
bool plain_batch(std::string_view batch) {
    if (batch.empty() || batch.size() > 8) return false;
    for (const char c : batch)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string key_text(const char* name) {
    char value[32] = {};
    if (!syskey_copy(name, value)) return std::string();
    return std::string(rtrim(field_text(value, sizeof value)));
}
bool key_is(const char* name, std::string_view text) { return key_text(name) == text; }

// The progress line of the run: shown without waiting for a key.
void progress(const std::string& text) {
    fkeys(text);
    flushscr();
}

// ---------------------------------------------------------------- tables and work tables

// Closes and drops the engine's work tables (and the batch table), which
// live across the run's orders.
void drop_work_tables(invoice_run_context& ctx) {
    struct work {
        int* handle;
        std::string* path;
    };
    const work tables[] = {{&ctx.consolidation_work_table, &ctx.consolidation_work_path},
                           {&ctx.analysis_work_table, &ctx.analysis_work_path},
                           {&ctx.asset_work_table, &ctx.asset_work_path},
                           {&ctx.invoice_work_table, &ctx.invoice_work_path},
                           {&ctx.batch_table, &ctx.batch_table_path},
                           {&ctx.project_work_table, &ctx.project_work_path}};
    for (const work& w : tables) {
        if (*w.handle >= 0) dbi_close(*w.handle, 0);
        *w.handle = -1;
        if (!w.path->empty()) dbi_drop(w.path->c_str(), 0, 0);
        w.path->clear();
    }
}

// Closes the tables the engine opened (the caller's header table stays).
// The run's tables serve every order it invoices: opened at its start,
// closed here.
void close_tables(invoice_run_context& ctx) {
    int* handles[] = {&ctx.opdet_handle,    &ctx.slcust_handle,         &ctx.stock_handle,
                      &ctx.opserv_handle,   &ctx.opcos_handle,          &ctx.intrastat_handle,
                      &ctx.schedule_handle, &ctx.schedule_line_handle,  &ctx.schedule_detail_handle,
                      &ctx.memo_work_table, &ctx.opcustin_handle};
    for (int* h : handles) {
        if (*h >= 0) dbi_close(*h, 0);
        *h = -1;
    }
    if (!ctx.instant_mode && ctx.ophead_handle >= 0) {
        dbi_close(ctx.ophead_handle, 0);
        ctx.ophead_handle = -1;
    }
}

// Closes every spool that holds a document.
void close_spools(invoice_run_context& ctx) {
    for (int stream = 0; stream < INVP_STREAMS; ++stream)
        for (int kind = 0; kind < 2; ++kind) {
            int& spool = ctx.stream_spools[stream][kind];
            if (spool > 0 && ctx.doc_count[stream][kind] + ctx.reprinted_docs[stream][kind] > 0) {
                if (stream == INVP_STREAM_SEPARATE) _bkgflag = -1;
                spoolcl(spool);
                _bkgflag = 0;
            }
            spool = 0;
        }
}

// Opens a table of a directory key; -1 when it cannot be opened.
int open_dir_table(const char* dirkey, const char* name, int mode) {
    char path[512];
    buildpath(path, dirkey, name);
    int handle = -1;
    return AOpen(path, nullptr, mode, &handle, mode != 0, 0) < 0 ? -1 : handle;
}

// A work table in WORKDD named by the pattern and a new unique number.
int make_work_table(const char* pattern, int reclen, int keylen, std::string& path_out) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(uniqueno() % 100000));
    char path[512];
    buildpath(path, "WORKDD", name);
    if (dbi_create(path, 0, reclen, 0, 0, {{0, keylen}}) < 0) return -1;
    path_out = path;
    return dbi_open(path, 1, 0, 1);
}

// The nominal tables the line checks of the run validate against: open
// from the start-up's code checks to the end of the run, so that no
// account of a line passes unchecked.
nl_valid_context run_nl_tables{};

void close_nominal_tables(invoice_run_context& ctx) {
    if (ctx.nl_check != nullptr) nl_close_files(ctx.nl_check);
    ctx.nl_check = nullptr;
}

// ---------------------------------------------------------------- ends

// The fatal end of the engine: the order's transaction aborted, the
// library disconnected, the spools closed, the work tables dropped; the
// lock is released by its finish handler. Non-zero exit.
[[noreturn]] void engine_fatal(invoice_run_context& ctx, const std::string& text) {
    while (dbi_intrans()) dbi_abortx();
    close_nominal_tables(ctx);
    DisconnectTAXHandles();
    close_spools(ctx);
    drop_work_tables(ctx);
    aborterr(text);
}

// The start-up has refused: what it opened is closed again.
int refuse(invoice_run_context& ctx, int result) {
    drop_work_tables(ctx);
    close_nominal_tables(ctx);
    if (ctx.edi_invoices && ctx.units.edi_close) ctx.units.edi_close(ctx);
    close_tables(ctx);
    if (ctx.sales_tax_connected) DisconnectTAXHandles();
    ctx.sales_tax_connected = 0;
    return result;
}

// ---------------------------------------------------------------- start-up

void read_options(invoice_run_context& ctx) {
    ctx.order_dir = key_text("OPFILESDD");
    ctx.sl_dir = key_text("SLFILESDD");
    ctx.stock_dir = key_text("STFILESDD");
    ctx.spool_dir = key_text("SPOOLDD");
    ctx.work_dir = key_text("WORKDD");
    ctx.common_dir = key_text("CEFILESDD");
    field_set(ctx.sl_period, key_text("SLPERIOD").substr(0, 2));
    field_set(ctx.sl_year, key_text("SLYEAR").substr(0, 2));
    // The rate type a foreign document's rate is looked up in.
    field_set(ctx.sl_curr_type, key_text("SLCURRTYPE").substr(0, 2));
    field_set(ctx.default_vat_code, key_text("OPVATCODE").substr(0, 3));
    field_set(ctx.company_language, key_text("COMPLANG").substr(0, 4));
    ctx.cust_language = key_is("OPCUSTLANG", "YES") ? -1 : 0;
    ctx.curr_ec_decimals = key_is("OPCURECDEC", "YES") ? -1 : 0;
    ctx.exch_round_off = key_is("EXCHROUND", "NO") ? -1 : 0;
    ctx.zero_vat = key_is("OPZEROVAT", "YES") ? 1 : 0;
    field_set(ctx.cos_posting, key_is("OPCOS", "YES") ? "YES" : "NO");
    ctx.status_order = key_is("OPSTATORD", "YES") ? -1 : 0;
    field_set(ctx.service_cost, key_is("OPSERVCOS", "NO") ? "NO" : "YES");
    ctx.jc_vat = key_is("OPJCVAT", "NO") ? 0 : -1;
    ctx.so_invoice_by_order = key_is("SOINVORD", "ORDER") ? -1 : 0;
    ctx.nl_installed = key_text("NL_INSTAL").rfind('Y', 0) == 0 ? -1 : 0;
    ctx.intrastat_on = key_is("IS_INSTAL", "YES") ? -1 : 0;
    ctx.project_installed = key_is("PR_INSTAL", "YES") ? -1 : 0;
    field_set(ctx.credit_category, key_text("SLCREDCAT").substr(0, 2));
    ctx.sl_post_on = key_is("OPSLPOST", "YES") || key_is("OPSLPOST", "DIRECT") ? -1 : 0;
    ctx.settle_disc_total = key_is("OPSMTDISC", "YES") ? -1 : 0;
    field_set(ctx.nl_goods_acc, key_text("OPNLGDS"));
    field_set(ctx.nl_sales_acc, key_text("OPNLSALES"));
    field_set(ctx.nl_disc_acc, key_text("OPNLDISC"));
    field_set(ctx.nl_stock_acc, key_text("OPNLSTOCK"));
    field_set(ctx.nl_cost_acc, key_text("OPNLCOST"));
    ctx.nl_analysis = syskey_exists("OPNLANAL") && !key_is("OPNLANAL", "NO") ? -1 : 0;
    field_set(ctx.disc_vat_code, key_text("OPDISCVAT").substr(0, 10));
    if (using_legal_paper_india()) field_set(ctx.disc_excise, key_text("OPDISCEXC").substr(0, 10));
    const std::string split = key_text("OPSPLITVAT");
    ctx.split_vat = !split.empty() && split != "NO" ? -1 : 0;
    ctx.split_disc = key_is("OPSPLITDSC", "YES") ? -1 : 0;
    ctx.stock_installed = syskey_exists("ST_INSTAL") && !key_is("ST_INSTAL", "NO") ? -1 : 0;
    if (ctx.stock_installed) {
        const std::string mode = key_text("OPMULTUNIT");
        ctx.multi_unit = mode == "SELL" || mode == "MULTIPLE" || mode == "YES" ? -1 : 0;
    }
    ctx.so_installed = syskey_exists("SO_INSTAL") && !key_is("SO_INSTAL", "NO") ? -1 : 0;
    ctx.schedule_dir = key_text("SOFILESDD");
    ctx.edi_invoices = key_is("EO_INSTAL", "YES") && key_is("EOSOPINV", "YES") ? -1 : 0;
    const std::string reference = key_text("EOOPINVREF");
    field_set(ctx.edi_reference_kind, reference == "INVOICE" || reference == "GROUP" ? reference : "STATEMENT");
    auto decimals = [](const char* key) {
        const std::string v = key_text(key);
        const int d = v.empty() ? 2 : std::atoi(v.c_str());
        return d < 0 || d > 9 ? 2 : d;
    };
    ctx.stock_qty_decimals = decimals("STQTYDEC");
    ctx.stock_value_decimals = decimals("STVALDEC");
    ctx.local_decimals = decimals("LOCALDEC");
    ctx.doc_decimals = ctx.local_decimals;
    std::snprintf(ctx.qty_format, sizeof ctx.qty_format, "%%20.%df", ctx.stock_qty_decimals);
    std::snprintf(ctx.value_format, sizeof ctx.value_format, "%%20.%df", ctx.stock_value_decimals);
    std::snprintf(ctx.local_format, sizeof ctx.local_format, "%%20.%df", ctx.local_decimals);
    field_set(ctx.tech_page, key_text("OPTECHPAGE"));
    ctx.settle_disc_vat = syskey_exists("CESETTDISC") ? !key_is("CESETTDISC", "NO") : !key_is("OPVATCALC", "NO");
    ctx.settle_disc_vat = ctx.settle_disc_vat ? -1 : 0;
    ctx.settle_calc_gross = key_is("OPSETTCALC", "GROSS") ? -1 : 0;
    ctx.crn_own_series = syskey_exists("OPLASTCRN") && !key_is("OPLASTCRN", "INVOICE") ? -1 : 0;
    ctx.no_unit_conv = key_is("OPNOUNCONV", "YES") ? -1 : 0;
    ctx.consolidation_on = key_is("OPCONINV", "YES") ? -1 : 0;
    if (key_is("OPPRINT", "YES"))
        for (int i = 0; i < 6; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "COMPADDR%1d", i + 1);
            field_set(ctx.company_address[i], key_text(name));
        }
    // Batch information of the documents.
    ctx.batch_info_inv = ctx.batch_info_crn = 'N';
    if (ctx.stock_installed && !blank(key_text("STLIFOFIFO"))) {
        if (key_is("OPCNSTOCK", "YES") && key_is("OPCNBATINF", "S")) ctx.batch_info_crn = 'S';
        const std::string inv = key_text("OPINBATINF");
        if (inv == "A" || inv == "S" || inv == "T") ctx.batch_info_inv = inv[0];
    }
    const std::string round = key_text("CEVATROUND");
    field_set(ctx.vat_round_mode, round == "BASE" || round == "TRANSACTION" ? round : "NONE");
}

// The company letter of a run (SLMULTCOMP "YES": the third character of
// the batch) replaces the first character of the goods and VAT accounts
// and of the company address lines that it has.
void company_letter(invoice_run_context& ctx) {
    field_set(ctx.company_letter, " ");
    if (!key_is("SLMULTCOMP", "YES") || std::strlen(ctx.batch_ref) < 3) return;
    ctx.company_letter[0] = ctx.batch_ref[2];
    if (ctx.nl_goods_acc[0]) ctx.nl_goods_acc[0] = ctx.company_letter[0];
    if (ctx.nl_vat_acc[0]) ctx.nl_vat_acc[0] = ctx.company_letter[0];
    if (key_is("OPPRINT", "YES"))
        for (int i = 0; i < 6; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%cCOMPADDR%1d", ctx.company_letter[0], i + 1);
            char value[32] = {};
            if (syskey_copy(name, value)) field_set(ctx.company_address[i], rtrim(field_text(value, sizeof value)));
        }
}

// The nominal codes that must be set: an empty one ends the program.
void check_empty_codes(invoice_run_context& ctx) {
    const char* keys[] = {"OPNLGDS", "OPNLSALES", "OPNLDISC", "OPNLSTOCK", "OPNLCOST"};
    const int count = std::strcmp(ctx.cos_posting, "YES") == 0 ? 5 : 3;
    for (int i = 0; i < count; ++i)
        if (key_text(keys[i]).empty()) {
            fpopmsg("empty_syskey", keys[i]);
            engine_fatal(ctx, fmsg("empty_syskey", keys[i]));
        }
}

// The nominal codes of the run are valid posting codes: 0, or -1 after the
// first failure's pop-up. The nominal tables stay open in ctx.nl_check for
// the accounts of the lines.
int check_nominal_codes(invoice_run_context& ctx) {
    if (!ctx.nl_installed) return 0;
    nl_valid_context& nl = run_nl_tables;
    nl = nl_valid_context{};
    nl_open_files(-1, &nl, 0);
    ctx.nl_check = &nl;
    char vat_account[18] = {};
    vat_nl_code(ctx.default_vat_code, vat_account, 0);
    field_set(ctx.nl_vat_acc, rtrim(field_text(vat_account, sizeof vat_account)));
    struct check {
        const char* code;
        const char* message;
        bool asked;
    };
    const bool cos = std::strcmp(ctx.cos_posting, "YES") == 0;
    const check checks[] = {{ctx.nl_sales_acc, "invalid_sales_acc", true}, {ctx.nl_goods_acc, "invalid_goods_acc", true},
                            {ctx.nl_stock_acc, "invalid_stock_acc", cos},  {ctx.nl_cost_acc, "invalid_cost_acc", cos},
                            {ctx.nl_disc_acc, "invalid_disc_acc", true},   {ctx.nl_vat_acc, "invalid_vat_acc", true}};
    int result = 0;
    for (const check& c : checks) {
        if (!c.asked) continue;
        char code[32];
        std::snprintf(code, sizeof code, "%s", c.code);
        char record[1192];
        if (nl_validate_code(code, record, &nl, nullptr) != NL_VALID) {
            fpopmsg(c.message, rtrim(std::string_view(c.code)));
            result = -1;
            break;
        }
    }
    return result;
}

// The end of the sales-ledger period in the financial calendar: the date
// of the numbers and letters of a run without an effective date. A
// calendar that cannot answer ends the program.
void period_end(invoice_run_context& ctx) {
    std::memset(ctx.sl_period_end, 0, sizeof ctx.sl_period_end);
    char directory[32] = {}, calendar[32] = {};
    cal_load_keys(directory, calendar);
    const dbi_handle handle(open_dir_table("CEFILESDD", "cecaldr.m", 0));
    char end[16] = {};
    const bool found = handle.ok() && cal_period_end_h(ctx.sl_period, ctx.sl_year, end,
                                                       std::string(rtrim(calendar)).c_str(), handle.get()) == -1;
    if (!found || blank(end)) {
        fpopmsg("cant_get_eff_date");
        engine_fatal(ctx, fmsg("cant_get_eff_date"));
    }
    field_set(ctx.sl_period_end, rtrim(end));
}

// Opens the batch table exclusively, making it when missing.
int open_batch_table(invoice_run_context& ctx) {
    char name[16];
    std::snprintf(name, sizeof name, "%s.t", ctx.batch_ref);
    char path[512];
    buildpath(path, "WORKDD", name);
    int handle = dbi_open(path, DBI_EXCLUSIVE, 0, 1);
    if (handle == FLOCKED) {
        fpopmsg("batch_locked", ctx.batch_ref);
        return OPINV_BATCH;
    }
    if (handle < 0) {
        // Another run may make the table between the open and the create.
        const int made = dbi_create(path, 0, INVP_BATCH_ROW_BYTES, 0, 0, {{0, 30}});
        if ((made < 0 && made != DUPLICATE) || (handle = dbi_open(path, DBI_EXCLUSIVE, 0, 1)) < 0) {
            fpopmsg(handle == FLOCKED ? "batch_locked" : "cannot_open", handle == FLOCKED ? ctx.batch_ref : path);
            return OPINV_BATCH;
        }
    }
    ctx.batch_table = handle;
    ctx.batch_table_path = path;
    return OPINV_DONE;
}

// Reads the run's selection record and removes its work file.
int read_selection(invoice_run_context& ctx) {
    FILE* f = file_open(ctx.selection_file, "rb");
    const bool read = f != nullptr && std::fread(ctx.invoice_selection, 1, INVP_SELECTION_BYTES, f) ==
                                          static_cast<size_t>(INVP_SELECTION_BYTES);
    if (f != nullptr) std::fclose(f);
    file_remove(ctx.selection_file);
    if (!read) {
        fpopmsg("cant_open_tmp_file", ctx.selection_file);
        return -1;
    }
    return 0;
}

const invoice_selection& selection_of(const invoice_run_context& ctx) {
    return *reinterpret_cast<const invoice_selection*>(ctx.invoice_selection);
}

// The run's header table: exclusive while consolidating with OPCONINVEX.
// While others hold it the clerk decides at each try whether to wait (F9)
// or leave (F1); a run without a clerk gives up after about a minute with
// the message in the run log. -1 when left or given up.
int open_order_headers(invoice_run_context& ctx) {
    const bool exclusive = ctx.consolidation_on && selection_of(ctx).consolidate[0] == 'Y' && key_is("OPCONINVEX", "YES");
    char path[512];
    buildpath(path, "OPFILESDD", "ophead.m");
    if (exclusive) {
        row_lock_policy policy;
        policy.pace = [] {
            allowkey({1, 9, 0});
            const int key = poplist({fmsg("order_file_locked"), fmsg("retry")});
            allowkey({0});
            return key != 1;
        };
        policy.give_up = [] { runlog_write(fmsg("order_file_locked")); };
        // The whole table held by another program is this wait's locked row.
        int handle = -1;
        const int status = wait_for_row_lock(
            [&] {
                handle = dbi_open(path, DBI_EXCLUSIVE, 0, 1);
                if (handle >= 0) return 0;
                return handle == FLOCKED ? static_cast<int>(LOCKED) : static_cast<int>(DBI_ERROR);
            },
            policy);
        if (status == LOCKED) return -1;
        if (handle >= 0) {
            ctx.ophead_handle = handle;
            return 0;
        }
    }
    ctx.ophead_handle = dbi_open(path, 1, 0, 1);
    return ctx.ophead_handle >= 0 ? 0 : -1;
}

// Opens the tables of the order loop; -1 after the pop-up of a missing
// scheduled-order table.
int open_loop_tables(invoice_run_context& ctx) {
    ctx.opdet_handle = open_dir_table("OPFILESDD", "opdet.m", 1);
    ctx.slcust_handle = open_dir_table("SLFILESDD", "slcust.m", 1);
    if (ctx.stock_installed) ctx.stock_handle = open_dir_table("STFILESDD", "stock.m", 1);
    ctx.opserv_handle = open_dir_table("OPFILESDD", "opserv.m", 1);
    // Without the table each printed line looks for it again, as one
    // made meanwhile is then found.
    ctx.opcustin_handle = open_dir_table("OPFILESDD", "opcustin.m", 0);
    if (std::strcmp(ctx.cos_posting, "YES") == 0) ctx.opcos_handle = open_dir_table("OPFILESDD", "opcos.m", 1);
    // The issue memos a consolidated invoice's batch details are read from:
    // consolidation copies the merged orders' memos to its lines.
    if (ctx.batch_info_inv != 'N') ctx.memo_work_table = open_dir_table("OPFILESDD", "opmem.m", 1);
    if (ctx.so_installed) {
        // Held for the schedules of the invoiced orders.
        struct table {
            const char* name;
            const char* missing;
            int* handle;
        };
        const table tables[] = {{"sohead.m", "sohead_missing", &ctx.schedule_handle},
                                {"sodet.m", "sodet_missing", &ctx.schedule_line_handle},
                                {"sosdet.m", "sosdet_missing", &ctx.schedule_detail_handle}};
        for (const table& t : tables) {
            *t.handle = open_dir_table("SOFILESDD", t.name, 1);
            if (*t.handle < 0) {
                fpopmsg(t.missing);
                return -1;
            }
        }
    }
    return 0;
}

// The run-log header.
void log_header(const invoice_run_context& ctx) {
    gettime();
    sysopen();
    useprint("sys_form");
    if (ctx.instant_mode) {
        printfld("header", "date", sysdate, "time", systime, "batch", ctx.batch_ref, "order", ctx.order_no);
    } else {
        printfld("header", "date", sysdate, "time", systime, "batch", ctx.batch_ref, "despatch_date",
                 ctx.despatch_cutoff, "invoice_date", ctx.invoice_date, "back_to_back",
                 std::string(1, selection_of(ctx).back_to_back[0]));
        if (!blank(ctx.company_letter)) printfld("multi_company", "company", std::string(1, ctx.company_letter[0]));
    }
    endprint("sys_form");
    sysclose();
}

// The start-up: options, tables, work tables and the order list;
// OPINV_DONE when the loop may run.
int start_up(invoice_run_context& ctx, const char* batch, const char* document_date, const char* mode,
             const char* selection, double credit_note_rate, int ophead_handle, const char* run_option,
             const char* vat_protocol_option) {
    const int vat_registers = using_da0370() ? -1 : 0;
    const int da0467 = using_da0467() ? -1 : 0;
    const int da0611 = using_project("DA0611", 0) ? -1 : 0;
    // The effective date is the run program's: the start-up keeps it.
    char effective[sizeof ctx.effective_date];
    std::memcpy(effective, ctx.effective_date, sizeof effective);
    invp_context_clear(ctx);
    ctx.vat_register_on = vat_registers;
    ctx.using_da0467_on = da0467;
    ctx.using_da0611 = da0611;
    if (selection == nullptr || blank(selection)) {
        fpopmsg("invalid_count");
        return OPINV_REFUSED;
    }
    field_set(ctx.batch_ref, rtrim(batch ? batch : ""));
    const std::string third(rtrim(mode ? mode : ""));
    ctx.instant_mode = third == "INSTANT" ? -1 : 0;
    if (ctx.instant_mode) {
        field_set(ctx.invoice_date, rtrim(document_date ? document_date : ""));
        field_set(ctx.despatch_cutoff, rtrim(document_date ? document_date : ""));
        std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", selection);
        ctx.ophead_handle = ophead_handle;
    } else {
        field_set(ctx.despatch_cutoff, rtrim(document_date ? document_date : ""));
        field_set(ctx.invoice_date, third);
        ctx.selection_file = std::string(rtrim(selection ? selection : ""));
    }
    ctx.credit_note_rate = credit_note_rate;
    if (run_option != nullptr && run_option[0] == 'R') field_set(ctx.run_option, std::string_view(run_option, 1));
    ctx.vat_protocol_on = vat_protocol_option != nullptr && std::strcmp(vat_protocol_option, "NO_VPN") == 0 ? 0 : -1;
    if (!ctx.instant_mode) std::memcpy(ctx.effective_date, effective, sizeof effective);
    field_set(ctx.refno_date, blank(ctx.effective_date) ? datconv(today()) : std::string(rtrim(ctx.effective_date)));

    // The batch names a work table: a plain name before any path is made.
    if (!plain_batch(ctx.batch_ref)) {
        fpopmsg(ctx.instant_mode ? "invalid_inst_inv" : "cannot_open", ctx.batch_ref);
        return ctx.instant_mode ? OPINV_REFUSED : OPINV_BATCH;
    }

    ctx.sysdir_table = sysdir_handle(0, 0) >= 0 ? sysdir_handle(0, 0) : sysdir_handle(1, 1);
    read_options(ctx);
    company_letter(ctx);
    if (ctx.intrastat_on) {
        if (later == nullptr || later->intrastat_open == nullptr || later->intrastat_open(ctx) != 0) {
            fpopmsg("isstat_missing");
            return refuse(ctx, OPINV_REFUSED);
        }
    }
    check_empty_codes(ctx);
    // The charge classes the documents are evaluated with.
    if (using_project("DA0514", 0)) ctx.charge_classes.push_back("DISC");
    if (using_da0263()) ctx.charge_classes.push_back("SAUT");
    if (using_da0263() && !ctx.instant_mode) ctx.sales_tax_connected = ConnectTAXHandles() ? -1 : 0;
    if (check_nominal_codes(ctx) < 0) return refuse(ctx, OPINV_REFUSED);
    char narrative[80] = {};
    const std::string disc_code(rtrim(ctx.disc_vat_code));
    if (!disc_code.empty() && !vat_code_check(disc_code.c_str(), nullptr, VAT_CHECK_SILENT, 0, "", nullptr) &&
        !narr_code_read("005", disc_code.c_str(), narrative)) {
        fpopmsg("dis_vat_type_missing", rtrim(ctx.disc_vat_code));
        return refuse(ctx, OPINV_REFUSED);
    }
    // The discount's excise class must exist, or every discount would go
    // without its excise.
    if (!blank(ctx.disc_excise) && excise_type_exists('I', std::string(rtrim(ctx.disc_excise)).c_str(), 1, 0) != 1)
        return refuse(ctx, OPINV_REFUSED);
    if (intphase_check()) period_end(ctx);
    if (!blank(ctx.default_vat_code)) {
        cevat_row vat{};
        if (vat_code_check(ctx.default_vat_code, &vat, VAT_CHECK_SILENT, 0, "", nullptr)) ctx.default_vat_rate = vat.rate;
    }

    if (ctx.instant_mode) {
        // The instant batch is the OPIBATCH batch ("user": "SI" and the
        // user name), with the company letter in its third place.
        std::string expected = key_text("OPIBATCH");
        if (expected == "user") {
            char b[16];
            std::snprintf(b, sizeof b, "SI%-4.4s", ch_getuser().c_str());
            expected = b;
        }
        if (!blank(ctx.company_letter) && expected.size() >= 3) expected[2] = ctx.company_letter[0];
        if (std::string(rtrim(ctx.batch_ref)) != std::string(rtrim(expected)) || std::strncmp(ctx.batch_ref, "SI", 2) != 0) {
            fpopmsg("invalid_inst_inv", ctx.batch_ref);
            return refuse(ctx, OPINV_REFUSED);
        }
        if (using_da0476() && key_is("FA_INSTAL", "YES") && later != nullptr && later->asset_templates != nullptr &&
            later->asset_templates(ctx) != 0)
            return refuse(ctx, OPINV_REFUSED);
    } else {
        if (read_selection(ctx) < 0) return refuse(ctx, OPINV_REFUSED);
        if (open_order_headers(ctx) < 0) return refuse(ctx, OPINV_REFUSED);
    }
    if (open_loop_tables(ctx) < 0) return refuse(ctx, OPINV_REFUSED);
    const int batch_result = open_batch_table(ctx);
    if (batch_result != OPINV_DONE) return refuse(ctx, batch_result);

    // Work tables of the run.
    if ((ctx.invoice_work_table = make_work_table("opi%05.5d.t", INVP_DIST_ROW_BYTES, 29, ctx.invoice_work_path)) < 0 ||
        (ctx.project_installed &&
         (ctx.project_work_table = make_work_table("op%05.5d.tmx", INVP_PROJECT_ROW_BYTES, 29, ctx.project_work_path)) < 0) ||
        (using_da0476() && key_is("FA_INSTAL", "YES") &&
         (ctx.asset_work_table = make_work_table("op%05.5d.tfa", INVP_ASSET_ROW_BYTES, 29, ctx.asset_work_path)) < 0) ||
        (ctx.nl_analysis &&
         (ctx.analysis_work_table = make_work_table("opn%05.5d.t", INVP_ANALYSIS_ROW_BYTES, 29, ctx.analysis_work_path)) < 0)) {
        fpopmsg("cannot_open", ctx.work_dir);
        return refuse(ctx, OPINV_BATCH);
    }

    if (ctx.edi_invoices && ctx.units.edi_open) ctx.units.edi_open(ctx);
    if (ctx.stock_installed && opquote_page_def(ctx.tech_page) != 9) return refuse(ctx, OPINV_REFUSED);
    log_header(ctx);
    if (!blank(ctx.company_language) || ctx.cust_language) savelang();

    if (!ctx.instant_mode) {
        dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
        if (ctx.consolidation_on && selection_of(ctx).consolidate[0] == 'Y') {
            if (later != nullptr && later->consolidate != nullptr) {
                dbi_transaction transaction;
                later->consolidate(ctx);
                transaction.commit();
            } else {
                printlog(fmsg("consolidation_not_in_use"));
            }
            if (key_is("OPCONINVEX", "YES")) {
                // The run's header table, opened afresh after the consolidation.
                dbi_close(ctx.ophead_handle, 0);
                ctx.ophead_handle = -1;
                if (open_order_headers(ctx) < 0) return refuse(ctx, OPINV_REFUSED);
            }
        }
        invp_select_orders(ctx.ophead_handle, ctx.despatch_cutoff, ctx.company_letter[0], selection_of(ctx),
                           ctx.run_option, &ctx.invoice_count, &ctx.credit_count);
    }
    if (using_da0687() && !(using_da0789() && ctx.vat_protocol_on) && invp_refno_ranges_check(ctx) < 0) {
        fpopmsg("end_of_range_reached");
        return refuse(ctx, OPINV_REFUSED);
    }
    progress(fmsg(ctx.instant_mode ? "printing_in_progress" : "inv_prod_in_progress"));
    if (!ctx.instant_mode && ctx.using_da0611 && later != nullptr && later->auto_credit_begin != nullptr)
        later->auto_credit_begin(ctx);
    return OPINV_DONE;
}

// ---------------------------------------------------------------- the order loop

char* header_bytes(invoice_run_context& ctx) { return reinterpret_cast<char*>(&ctx.order_header); }

// Gives back the header's row locks.
void unlock_header(invoice_run_context& ctx) {
    dbi_unlock(ctx.ophead_handle, 0);
    lp_record_unlock(0, LP_ORDER_HEAD);
}

// Ends the order's transaction with nothing more written: its reads only,
// so a commit that fails loses nothing.
void commit_unchanged(invoice_run_context& ctx) {
    unlock_header(ctx);
    dbi_commitx();
}

// The order cannot be invoiced as it stands: everything it wrote is given
// back, the order stays as it was, a run-log line and an error counted.
void abort_order(invoice_run_context& ctx, const std::string& line) {
    dbi_abortx();
    unlock_header(ctx);
    printlog(line);
    ++ctx.error_count;
}

// Reads the order's header with lock; while another user holds it the
// clerk paces the tries through "order_locked". The status.
int read_header(invoice_run_context& ctx, const char* order) {
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = order;
    policy.clerk_waits = true;
    return wait_for_row_lock(
        [&] {
            ophead_read(ctx.ophead_handle, order, 1, ctx.order_header, ctx.order_header_x);
            return errcode;
        },
        policy);
}

// Calls a unit when it is in use.
int unit(invoice_run_context& ctx, invp_unit_fn fn) { return fn ? fn(ctx) : 0; }

enum class order_end { next, leave };

// The line pass: every line of the order but its comments gets its tax and
// margin worked out again and, where they changed it, is rewritten inside
// the order's transaction. 0, or the failed rewrite's status.
int line_pass(invoice_run_context& ctx, const char* order) {
    const bool australian = using_da0418() != 0;
    opdet_row line{};
    opdet_x line_x{};
    for (int after = 0; opdet_next(ctx.opdet_handle, order, after, line, line_x); after = opdet_line_number(line)) {
        if (line.line_type[0] == 'C') continue;
        ctx.order_line = line;
        ctx.order_line_x = line_x;
        // The line's Australian tax is worked out against the order's header.
        if (australian) aus_tax_buffer(&ctx.order_header);
        unit(ctx, ctx.units.line_tax);
        line_margin_percent(&ctx.order_line, ctx.doc_decimals, nullptr, &ctx.order_line_x);
        // A line whose tax and margin came out as they stood stays as it is
        // on file: writing it again would change nothing.
        if (opdet_changed(line, line_x, ctx.order_line, ctx.order_line_x)) {
            // The units may have read other lines: the line is read again to
            // be the handle's current row.
            opdet_row current{};
            opdet_x current_x{};
            const int number = opdet_line_number(line);
            if (!opdet_read(ctx.opdet_handle, order, number, 0, current, current_x) ||
                !opdet_rewrite(ctx.opdet_handle, ctx.order_line, ctx.order_line_x))
                return errcode < 0 ? errcode : DBI_ERROR;
        }
        if (australian) {
            aus_line_tax(ctx.order_line.line_key, AUS_SAVE, 0);
            if (aus_line_tax_failed()) return errcode < 0 ? errcode : DBI_ERROR;
        }
    }
    return 0;
}

// The sales and withholding taxes of the document: worked out for the
// order, each code of cestax.m keeps its description and posts its tax;
// their total is the document's withholding, in the document's currency
// when the foreign amounts are kept (DA0525) and the document has one.
// An instant reprint works out nothing.
void sales_taxes(invoice_run_context& ctx, bool reprint) {
    for (auto& d : ctx.tax_descriptions) d[0] = '\0';
    ctx.doc_withholding = ctx.doc_withholding_local = 0;
    if (!using_da0460() || reprint) return;
    tax_details_window(&ctx.order_header, &ctx.order_header_x, 0);
    const bool foreign = using_da0460_da0525() && !blank(ctx.doc_currency);
    dbi_handle table(open_dir_table("CEFILESDD", "cestax.m", 0));
    double local_total = 0, currency_total = 0;
    for (int k = 0; k < 3; ++k) {
        const std::string code(trim(std::string_view(ctx.order_header_x.stax_code + 4 * k, 3)));
        if (code.empty() || table.get() < 0) continue;
        char key[8];
        std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
        cestax_row row{};
        if (ARead(table.get(), DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) continue;
        field_set(ctx.tax_descriptions[k], rtrim(field_text(row.description)).substr(0, 30));
        const double local = stax_amount_get(&ctx.order_header_x, k);
        const double currency = stax_amountf_get(&ctx.order_header_x, k);
        local_total += local;
        currency_total += currency;
        const double amount = foreign ? currency : local;
        if (amount == 0) continue;
        // A sales-tax posting carries its tax code in the job column.
        invp_posting line;
        field_set(line.type, "T");
        field_set(ctx.post_job_no, code);
        ctx.post_job_cost[0] = '\0';
        line.amount = amount;
        if (ctx.units.post_amount) ctx.units.post_amount(ctx, line);
        ctx.post_job_no[0] = '\0';
    }
    ctx.doc_withholding_local = local_total;
    ctx.doc_withholding = foreign ? currency_total : local_total;
}

// The order read with lock and looked at: whether this run invoices or
// prints it again (ctx.reprinting). How the order ends when it does
// neither, or none to go on; state is the order's status as read.
std::optional<order_end> order_to_invoice(invoice_run_context& ctx, const char* order, char& state) {
    unlock_header(ctx);
    dbi_beginx();
    std::snprintf(ctx.order_no, sizeof ctx.order_no, "%-10s", order);
    const int status = read_header(ctx, order);
    if (status >= 0) audit_sop_keep(0, AUDIT_OPHEAD, header_bytes(ctx));
    state = ctx.order_header.status[0];
    const bool held = ctx.order_header.hold[0] == 'H';
    if (ctx.instant_mode && (status < 0 || held)) {
        fpopmsg("unable_to_access", order);
        ctx.message = fmsg("unable_to_access", order);
        engine_fatal(ctx, ctx.message);
    }
    if (status < 0) {
        dbi_commitx();  // nothing written: the header could not be read
        return order_end::next;
    }
    const bool invoiced = state == '8' || state == 'C';
    if (ctx.instant_mode) {
        ctx.reprinting = invoiced ? -1 : 0;
    } else if (!ctx.reprint_batch.empty()) {
        // Only a document of the killed run's batch is printed again.
        const std::string stamp(rtrim(std::string_view(header_bytes(ctx) + OPHEAD_BATCH_AT, 6)));
        if (!invoiced || stamp != ctx.reprint_batch) {
            commit_unchanged(ctx);
            return order_end::next;
        }
        ctx.reprinting = -1;
    } else {
        ctx.reprinting = 0;
    }
    if ((state != '7' && state != 'C') && !(ctx.reprinting && state == '8')) {
        commit_unchanged(ctx);
        return order_end::next;
    }
    // A hold stops invoicing, not the print of an invoice already made.
    if (held && !(ctx.reprinting && !ctx.instant_mode)) {
        commit_unchanged(ctx);
        return order_end::next;
    }
    return std::nullopt;
}

// The document begun: the order has lines, a spool and a number (and a
// rate, when foreign), in its language, with its free texts. How the
// order ends when it cannot be, or none to go on.
std::optional<order_end> document_begin(invoice_run_context& ctx, const char* order) {
    // Lines: none at all leaves the order alone; comment lines only go on.
    opdet_row line{};
    opdet_x line_x{};
    if (!opdet_next(ctx.opdet_handle, order, 0, line, line_x)) {
        commit_unchanged(ctx);
        if (ctx.instant_mode) {
            fpopmsg("no_invoice_lines", order);
            return order_end::leave;
        }
        return order_end::next;
    }
    ctx.had_lines = -1;
    ctx.comments_only = ctx.order_header.comment_only[0] == 'Y' ? -1 : 0;
    ctx.is_credit_note = std::strncmp(order, "CN", 2) == 0 ? -1 : 0;
    invp_ec_slots_reset(ctx);
    invp_project_row_reset(ctx);
    invp_asset_row_reset(ctx);

    if (unit(ctx, ctx.units.choose_spool) == 1) {
        if (ctx.spool_refused++ == 0) ctx.spool_refusal = errcode;
        ctx.rerun_required = -1;
        commit_unchanged(ctx);
        return order_end::next;
    }
    if (const int begun = invp_doc_begin(ctx); begun != 0) {
        // A foreign document without its rate waits for one: it is never
        // invoiced at par.
        abort_order(ctx, begun == INVP_NO_RATE ? fmsg("document_no_rate", order, field_text(ctx.doc_currency))
                                               : fmsg("document_not_numbered", order));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    if (!blank(ctx.company_language))
        chgelang(rtrim(ctx.company_language));
    else if (ctx.cust_language && !blank(field_text(ctx.order_header.language)))
        chgelang(rtrim(field_text(ctx.order_header.language)));
    static const char* const texts[2][4] = {{"special_1", "special_2", "end_1", "end_2"},
                                            {"special_1_cred", "special_2_cred", "end_1_cred", "end_2_cred"}};
    for (int i = 0; i < 4; ++i) field_set(ctx.free_texts[i], fmsg(texts[ctx.is_credit_note ? 1 : 0][i]).substr(0, 30));
    return std::nullopt;
}

// The document's body: discounts spread, lines passed, payment terms and
// letter charges, sales taxes, the body and its EDI record. How the order
// ends when any of them fails, or none to go on.
std::optional<order_end> document_body(invoice_run_context& ctx, const char* order, char state, bool reprint) {
    // Order discounts marked for spreading become the lines' own before
    // the lines are taxed; an order already invoiced has had them spread.
    const bool spread = state != '8' && !(ctx.instant_mode && state == 'C');
    if (!reprint && spread && using_project("DA0514", 0) && !using_da0514_da0864() &&
        opdsc_invoice_discounts(ctx.order_header, ctx.opdet_handle) < 0) {
        abort_order(ctx, fmsg("line_write_failed", order, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    if (!reprint && line_pass(ctx, order) < 0) {
        abort_order(ctx, fmsg("line_write_failed", order, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    unit(ctx, ctx.units.bind_forms);
    // Whether the document is paid by letters is known before its body, so
    // that its letter total and charges are its own and not those of the
    // document before.
    ctx.letter_total = 0;
    ctx.letters_wanted = 0;
    ctx.bank_missing_told = 0;
    if (!reprint) {
        const invp_document_services* document = invp_document_get_services();
        if (document != nullptr && document->payment_terms != nullptr) document->payment_terms(ctx);
    }
    if (!reprint && ctx.letters_wanted) unit(ctx, ctx.units.letter_total);
    ctx.doc_letter_charges = 0;
    // The charges the letters will bear become lines of the order before
    // its body is valued, so that the document bills them.
    if (!reprint && ctx.letters_wanted && later != nullptr && later->letter_charges != nullptr &&
        later->letter_charges(ctx) < 0) {
        abort_order(ctx, fmsg("line_write_failed", order, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    sales_taxes(ctx, reprint);
    // A line that could not be read or rewritten, or an EDI row that could
    // not be written, leaves the order whole for a later run.
    const int body = unit(ctx, ctx.units.document_body);
    int failed = body < 0 ? (errcode < 0 ? errcode : body) : 0;
    const char* failure = "document_lines_failed";
    if (!failed) {
        const int edi = unit(ctx, ctx.units.edi_record);
        if (edi < 0) {
            failed = edi;
            failure = "edi_write_failed";
        }
    }
    unit(ctx, ctx.units.close_forms);
    if (!blank(ctx.company_language) || ctx.cust_language) restlang();
    if (failed) {
        abort_order(ctx, fmsg(failure, order, failed));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    return std::nullopt;
}

// A document printed again: logged, the order left as it was.
order_end document_reprinted(invoice_run_context& ctx, const char* order, char state) {
    char text[128];
    std::snprintf(text, sizeof text, "%-12.12s %c %s %s    %-s", order, state, ctx.doc_number, ctx.doc_date,
                  "REPRINT");
    edition_log(text, "");
    commit_unchanged(ctx);
    if (!ctx.instant_mode) return order_end::next;
    ctx.tail_message = fmsg("inv_reprinted");
    ctx.reprint = -1;
    return order_end::leave;
}

// The cost analysis, letters and ledger write of the document, and the
// run's batch registered with its first. How the order ends when a write
// fails, or none to go on.
std::optional<order_end> document_written(invoice_run_context& ctx, const char* order, char state) {
    unit(ctx, ctx.units.cost_analysis);
    if (ctx.letters_wanted && later != nullptr && later->letters != nullptr) later->letters(ctx);
    if (unit(ctx, ctx.units.ledger_write) != 0) {
        abort_order(ctx, fmsg("invoice_not_written", order, ctx.doc_number, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    // The ledger write runs the sales analysis of the document itself.
    if (ctx.using_da0611 && ctx.is_credit_note && state == '7' && later != nullptr &&
        later->auto_credit_note != nullptr)
        later->auto_credit_note(ctx, -ctx.doc_gross_total);

    // A run registers its batch with its first document, as being printed,
    // so that a run killed before its spool jobs are closed or its posting
    // is done leaves its batch to be found, printed again and posted. An
    // instant invoice registers its batch as entered with its invoice.
    const bool register_now = ctx.instant_mode ? ctx.slinv_written != 0 : !ctx.batch_registered;
    if (register_now &&
        invp_register_batch(ctx.batch_ref, ctx.instant_mode ? INVP_BATCH_ENTERED : INVP_BATCH_PRINTING) < 0) {
        abort_order(ctx, fmsg("batch_not_registered", ctx.batch_ref, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    return std::nullopt;
}

// The header stamped as invoiced and rewritten, what follows it told, and
// the order committed. How the order ends when that fails, or none to go
// on.
std::optional<order_end> header_invoiced(invoice_run_context& ctx, const char* order, char state) {
    // The header stamped as invoiced.
    char* row = header_bytes(ctx);
    char stamp[8];
    std::snprintf(stamp, sizeof stamp, "%-6.6s", ctx.batch_ref);
    std::memcpy(row + OPHEAD_BATCH_AT, stamp, 6);
    std::memcpy(row + OPHEAD_PERIOD_AT, ctx.sl_period, 2);
    std::memcpy(row + OPHEAD_YEAR_AT, ctx.sl_year, 2);
    if (state != 'C') ctx.order_header.status[0] = '8';
    std::memcpy(ctx.order_header.reserved_354, ctx.doc_number, sizeof ctx.order_header.reserved_354);
    if (!blank(ctx.doc_date)) field_set(ctx.order_header.invoice_date, ctx.doc_date);
    if (blank(field_text(ctx.order_header.due_date))) {
        if (!blank(ctx.due_date)) field_set(ctx.order_header.due_date, ctx.due_date);
        if (!blank(field_text(ctx.customer.customer)))
            field_set(ctx.order_header.cust_code3, rtrim(field_text(ctx.customer.credit_category)).substr(0, 1));
    }
    if (!ophead_rewrite(ctx.ophead_handle, ctx.order_header, ctx.order_header_x)) {
        abort_order(ctx, fmsg("header_write_failed", order, errcode));
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    audit_sop_amend(0, AUDIT_OPHEAD, header_bytes(ctx));
    // The originating order of an invoiced order may now be invoiced too.
    if (using_da0282() && ctx.order_header.status[0] == '8' && later != nullptr && later->original_orders != nullptr)
        later->original_orders(ctx);
    if (ctx.so_installed && later != nullptr && later->schedule_update != nullptr && later->schedule_update(ctx) != -1)
        ctx.so_error = -1;
    unlock_header(ctx);
    if (dbi_commitx() < 0) {
        printlog(fmsg("order_not_committed", order));
        ++ctx.error_count;
        return ctx.instant_mode ? order_end::leave : order_end::next;
    }
    return std::nullopt;
}

// The customer rows the document's ledger write rewrites, held before the
// order writes anything, so that a clerk asked to wait for one keeps no
// write open. How the order ends when one could not be held (logged and
// counted by the unit), or none to go on.
std::optional<order_end> customers_held(invoice_run_context& ctx) {
    if (ctx.reprinting || unit(ctx, ctx.units.hold_customers) == 0) return std::nullopt;
    dbi_abortx();
    unlock_header(ctx);
    return ctx.instant_mode ? order_end::leave : order_end::next;
}

// One order, from its transaction's begin to its commit.
order_end invoice_order_steps(invoice_run_context& ctx, const char* order) {
    char state = ' ';
    if (const std::optional<order_end> end = order_to_invoice(ctx, order, state)) return *end;
    if (const std::optional<order_end> end = customers_held(ctx)) return *end;
    if (const std::optional<order_end> end = document_begin(ctx, order)) return *end;
    const bool reprint = ctx.reprinting != 0;
    if (const std::optional<order_end> end = document_body(ctx, order, state, reprint)) return *end;
    if (reprint) return document_reprinted(ctx, order, state);
    if (const std::optional<order_end> end = document_written(ctx, order, state)) return *end;
    if (const std::optional<order_end> end = header_invoiced(ctx, order, state)) return *end;
    if (!ctx.instant_mode) ctx.batch_registered = -1;
    char text[128];
    std::snprintf(text, sizeof text, "%-12.12s %c %s %s", order, ctx.order_header.status[0], ctx.doc_number,
                  ctx.doc_date);
    edition_log(text, "");
    if (ctx.instant_mode) {
        ctx.tail_message = fmsg("inv_printed");
        return order_end::leave;
    }
    int documents = 0;
    for (const auto& stream : ctx.doc_count) documents += stream[0] + stream[1];
    progress(fmsg("spooled_so_far", documents));
    return order_end::next;
}

// One order; once its transaction has ended, the customer rows it held
// are let go.
order_end invoice_order(invoice_run_context& ctx, const char* order) {
    const order_end end = invoice_order_steps(ctx, order);
    unit(ctx, ctx.units.let_go_customers);
    return end;
}

// The orders whose documents the batch holds, in key order.
std::vector<std::string> orders_of_batch(invoice_run_context& ctx, const std::string& batch) {
    std::vector<std::string> orders;
    ophead_row header{};
    for (int status = dbi_read(ctx.ophead_handle, DBI_FIRST, nullptr, 1, 0, &header, sizeof header); status >= 0;
         status = dbi_read(ctx.ophead_handle, DBI_NEXT, nullptr, 1, 0, &header, sizeof header)) {
        const char* row = reinterpret_cast<const char*>(&header);
        const char state = header.status[0];
        if ((state == '8' || state == 'C') && rtrim(std::string_view(row + OPHEAD_BATCH_AT, 6)) == batch)
            orders.emplace_back(rtrim(field_text(header.order_number)));
    }
    return orders;
}

// Prints again, before the run's own orders, the documents that killed runs
// left in spool jobs they never closed, on the run's spools. They count
// apart from the run's own documents and totals. A batch all of whose
// documents are printed again is settled at the end of the run.
void reprint_left_documents(invoice_run_context& ctx) {
    if (ctx.batches_left.unprinted.empty()) return;
    const auto goods = std::to_array(ctx.total_goods), vat = std::to_array(ctx.total_vat),
               gross = std::to_array(ctx.total_gross), cost = std::to_array(ctx.total_cost),
               tax = std::to_array(ctx.total_tax), taxf = std::to_array(ctx.total_taxf);
    double streams[INVP_STREAMS][2];
    std::memcpy(streams, ctx.stream_totals, sizeof streams);
    const double letters = ctx.letter_charges;
    for (const std::string& batch : ctx.batches_left.unprinted) {
        const int errors = ctx.error_count;
        const int rerun = ctx.rerun_required;
        ctx.rerun_required = 0;
        ctx.reprint_batch = batch;
        for (const std::string& order : orders_of_batch(ctx, batch))
            if (invoice_order(ctx, order.c_str()) == order_end::leave) break;
        const bool whole = ctx.error_count == errors && !ctx.rerun_required;
        ctx.rerun_required = ctx.rerun_required || rerun ? -1 : 0;
        if (whole) ctx.batches_reprinted.push_back(batch);
        printlog(fmsg(whole ? "batch_reprinted" : "batch_not_reprinted", batch));
    }
    ctx.reprint_batch.clear();
    ctx.reprinting = 0;
    for (int stream = 0; stream < INVP_STREAMS; ++stream)
        for (int kind = 0; kind < 2; ++kind) {
            ctx.reprinted_docs[stream][kind] += ctx.doc_count[stream][kind];
            ctx.doc_count[stream][kind] = 0;
        }
    std::copy(goods.begin(), goods.end(), ctx.total_goods);
    std::copy(vat.begin(), vat.end(), ctx.total_vat);
    std::copy(gross.begin(), gross.end(), ctx.total_gross);
    std::copy(cost.begin(), cost.end(), ctx.total_cost);
    std::copy(tax.begin(), tax.end(), ctx.total_tax);
    std::copy(taxf.begin(), taxf.end(), ctx.total_taxf);
    std::memcpy(ctx.stream_totals, streams, sizeof streams);
    ctx.letter_charges = letters;
}

void order_loop(invoice_run_context& ctx) {
    if (ctx.instant_mode) {
        const std::string order(rtrim(ctx.order_no));
        invoice_order(ctx, order.c_str());
        return;
    }
    for (;;) {
        const char* key = dsplst_add("", -1, 'o', DSPLST_NEXT, 0, 0, 0);
        if (key == nullptr || key[0] == '\0') break;
        const std::string order(rtrim(std::string_view(key).substr(DSPLST_ORDER_AT - 1, 10)));
        if (invoice_order(ctx, order.c_str()) == order_end::leave) break;
    }
    ctx.reprinting = 0;
}

// ---------------------------------------------------------------- the end

std::string amount(const invoice_run_context& ctx, double value) {
    char text[40];
    std::snprintf(text, sizeof text, ctx.local_format[0] ? ctx.local_format : "%20.2f", value);
    return std::string(trim(text));
}

// A sales-tax total as the totals show it: blank where the run works out
// no sales taxes, and the document-currency totals only where those are kept.
std::string tax_amount(const invoice_run_context& ctx, double value, bool document_currency) {
    if (!using_da0460() || (document_currency && !using_da0460_da0525())) return std::string();
    return amount(ctx, value);
}

int documents_of(const invoice_run_context& ctx, int kind) {
    int n = 0;
    for (const auto& stream : ctx.doc_count) n += stream[kind];
    return n;
}

// The totals of the run as print fields.
std::vector<print_pair> total_fields(const invoice_run_context& ctx) {
    const double gross_value = ctx.total_goods[0] - ctx.total_goods[1];
    const double gross_cost = ctx.total_cost[0] - ctx.total_cost[1];
    char invoices[16], credits[16];
    std::snprintf(invoices, sizeof invoices, "%10d", documents_of(ctx, 0));
    std::snprintf(credits, sizeof credits, "%10d", documents_of(ctx, 1));
    return {{"number_invoices", invoices},
            {"number_cr_notes", credits},
            {"invoice_value", amount(ctx, ctx.total_goods[0])},
            {"invoice_vat", amount(ctx, ctx.total_vat[0])},
            {"invoice_amount", amount(ctx, ctx.total_gross[0])},
            {"cr_note_value", amount(ctx, ctx.total_goods[1])},
            {"cr_note_vat", amount(ctx, ctx.total_vat[1])},
            {"cr_note_amount", amount(ctx, ctx.total_gross[1])},
            {"cop_amount", amount(ctx, ctx.letter_charges)},
            // The streams other than the ordinary one count their documents.
            {"edi_inv_amount", std::to_string(ctx.doc_count[INVP_STREAM_EDI][0])},
            {"edi_crn_amount", std::to_string(ctx.doc_count[INVP_STREAM_EDI][1])},
            {"no_spool_inv_amount", std::to_string(ctx.doc_count[INVP_STREAM_SEPARATE][0])},
            {"no_spool_crn_amount", std::to_string(ctx.doc_count[INVP_STREAM_SEPARATE][1])},
            {"dir_deb_inv_amount", std::to_string(ctx.doc_count[INVP_STREAM_DIRECT_DEBIT][0])},
            {"dir_deb_crn_amount", std::to_string(ctx.doc_count[INVP_STREAM_DIRECT_DEBIT][1])},
            {"number_errors", std::to_string(ctx.error_count)},
            {"gross_value", amount(ctx, gross_value)},
            {"gross_cost", amount(ctx, gross_cost)},
            {"gross_profit", amount(ctx, gross_value - gross_cost)},
            {"invoice_tax", tax_amount(ctx, ctx.total_tax[0], false)},
            {"cr_note_tax", tax_amount(ctx, ctx.total_tax[1], false)},
            {"invoice_taxf", tax_amount(ctx, ctx.total_taxf[0], true)},
            {"cr_note_taxf", tax_amount(ctx, ctx.total_taxf[1], true)}};
}

// The form "totals" on the screen.
void show_totals(const invoice_run_context& ctx) {
    openform("totals");
    const auto fields = total_fields(ctx);
    auto value = [&](const char* name) {
        for (const auto& f : fields)
            if (f.name == name) return f.value;
        return std::string();
    };
    putfield("totals", "progress_message", fmsg("run_completed"));
    const char* rows[][3] = {{"no_invoices", "invoices", "number_invoices"},
                             {"no_cr_notes", "credit_notes", "number_cr_notes"},
                             {"invoice_value", "invoice_value", "invoice_value"},
                             {"invoice_vat", "invoice_vat", "invoice_vat"},
                             {"invoice_amount", "invoice_amount", "invoice_amount"},
                             {"invoice_tax", "at_invoice_tax", "invoice_tax"},
                             {"invoice_taxf", "at_invoice_taxf", "invoice_taxf"},
                             {"cr_note_value", "credit_note_value", "cr_note_value"},
                             {"cr_note_vat", "credit_note_vat", "cr_note_vat"},
                             {"cr_note_amount", "credit_note_amount", "cr_note_amount"},
                             {"credit_note_tax", "at_cr_note_tax", "cr_note_tax"},
                             {"credit_note_taxf", "at_cr_note_taxf", "cr_note_taxf"},
                             {"compap_amt", "tot_cop_msg", "cop_amount"},
                             {"edi_invoice_amt", "edi_invoice_amount", "edi_inv_amount"},
                             {"edi_credit_amt", "edi_credit_amount", "edi_crn_amount"},
                             {"prodinv_invoice_amt", "prod_inv_invamt", "no_spool_inv_amount"},
                             {"prodinv_crn_amt", "prod_inv_crnamt", "no_spool_crn_amount"},
                             {"dirdeb_invoice_amt", "dirdeb_invamt", "dir_deb_inv_amount"},
                             {"dirdeb_crn_amt", "dirdeb_crnamt", "dir_deb_crn_amount"}};
    const char* values[] = {"inv_number", "cr_number",  "inv_value",  "inv_vat",       "inv_amount",
                            "inv_tax",    "inv_taxf",   "cr_value",   "cr_vat",        "cr_amount",
                            "cr_tax",     "cr_taxf",    "cop_amount", "edi_invamt",    "edi_crnamt",
                            "prodinv_invamt", "prodinv_crnamt", "dirdeb_invamt", "dirdeb_crnamt"};
    static_assert(sizeof values / sizeof values[0] == sizeof rows / sizeof rows[0]);
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const std::string shown(trim(value(rows[i][2])));
        // A sales-tax total the run does not keep has no label either.
        putfield("totals", rows[i][0], shown.empty() ? std::string() : fmsg(rows[i][1]));
        putfield("totals", values[i], shown);
    }
    if (ctx.error_count > 0) putfield("totals", "error", fmsg("error_message", fmsg("errors"), ctx.error_count));
    flushscr();
}

// The lock is released and the spools are closed by now, so holding the
// totals on the screen keeps nobody else out.
void acknowledge_totals() { run_end_read(fmsg("f9_totals_read")); }

// The print tails: each stream pair that produced documents, on its
// invoice spool when it has invoices, else on its credit-note spool.
void print_tails(const invoice_run_context& ctx) {
    const auto fields = total_fields(ctx);
    const int order[] = {INVP_STREAM_NORMAL, INVP_STREAM_EDI, INVP_STREAM_SEPARATE, INVP_STREAM_DIRECT_DEBIT};
    for (const int stream : order) {
        const int kind = ctx.doc_count[stream][0] > 0 ? 0 : ctx.doc_count[stream][1] > 0 ? 1 : -1;
        if (kind < 0 || ctx.stream_spools[stream][kind] <= 0) continue;
        useprint("invoice_run_tail", ctx.stream_spools[stream][kind]);
        printfld_list("print_tail", fields);
        endprint("invoice_run_tail");
    }
    gettime();
    sysopen();
    useprint("sys_form_a");
    auto log_fields = fields;
    log_fields.push_back({"end_time", systime});
    printfld_list("sys_tail", log_fields);
    endprint("sys_form_a");
    sysclose();
}

// Settles, once the run's spool jobs are closed, its own batch, the batches
// left by killed runs whose documents it printed again, and the entered
// batches it posted.
void settle_batches(invoice_run_context& ctx) {
    std::vector<std::string> batches;
    if (ctx.batch_registered) batches.emplace_back(rtrim(ctx.batch_ref));
    for (const std::string& batch : ctx.batches_reprinted) batches.push_back(batch);
    const auto& unprinted = ctx.batches_left.unprinted;
    for (const std::string& batch : ctx.batches_left.unposted)
        if (std::find(unprinted.begin(), unprinted.end(), batch) == unprinted.end()) batches.push_back(batch);
    for (const std::string& batch : batches) {
        const int status = invp_settle_batch(batch.c_str());
        if (status < 0) printlog(fmsg("batch_not_settled", batch, status));
    }
}

void end_of_run(invoice_run_context& ctx) {
    drop_work_tables(ctx);
    close_nominal_tables(ctx);
    close_tables(ctx);
    if (!ctx.instant_mode && ctx.sales_tax_connected) DisconnectTAXHandles();
    ctx.sales_tax_connected = 0;
    if (ctx.account_error) fpopmsg("account_code_errs");
    if (ctx.so_installed && ctx.so_error) fpopmsg("so_errors");
    if (ctx.edi_invoices && ctx.units.edi_close) ctx.units.edi_close(ctx);

    // The batches that killed runs left with invoices still to post are
    // posted before the run's own.
    std::vector<std::string> left_to_post;
    if (ctx.sl_post_on)
        for (const std::string& batch : ctx.batches_left.unposted)
            if (invp_batch_unposted(batch.c_str())) left_to_post.push_back(batch);
    if (ctx.sl_post_on && (ctx.slinv_written || !left_to_post.empty()) && !ctx.reprint) {
        std::vector<std::string> left_lines;
        for (const std::string& batch : left_to_post) left_lines.push_back(fmsg("batch_left_posted", batch));
        saveapp();
        close_all_tables();
        setapp("sl", "invoice_entry", 10);
        edition_log("Before S/L Post", "");
        for (size_t i = 0; i < left_to_post.size(); ++i) {
            printlog(left_lines[i]);
            sl_invoice_post_entry(left_to_post[i].c_str(), "", 0, "op", 0);
        }
        if (ctx.slinv_written)
            sl_invoice_post_entry(ctx.batch_ref, ctx.doc_number, ctx.instant_mode ? -1 : 0, "op", 0);
        edition_log("After S/L Post", "");
        restapp();
        if (!ctx.instant_mode) ctx.ophead_handle = -1;
    }
    if (ctx.using_da0611 && later != nullptr && later->auto_credit_end != nullptr) later->auto_credit_end(ctx);

    if (ctx.instant_mode) {
        if (ctx.had_lines) {
            const int spool = ctx.stream_spools[ctx.stream][ctx.is_credit_note ? 1 : 0];
            if (spool > 0) {
                if (ctx.order_header.produce_invs[0] == 'N') _bkgflag = -1;
                spoolcl(spool);
                _bkgflag = 0;
            }
            sysopen();
            useprint("sys_form");
            printfld("tail", "print_message", ctx.tail_message, "invoice", ctx.doc_number);
            endprint("sys_form");
            sysclose();
            if (later != nullptr && later->letters_spool != nullptr) later->letters_spool(ctx);
        }
        return;
    }
    if (ctx.spool_refused > 0) {
        // Which orders wait and why, so that the clerk can mend the spool
        // before the next run.
        fpopmsg("orders_left_spool", ctx.spool_refused, ctx.spool_refusal);
        printlog(fmsg("orders_left_spool", ctx.spool_refused, ctx.spool_refusal));
    } else if (ctx.rerun_required) {
        fpopmsg("re_run_required");
        printlog(fmsg("re_run_required"));
    }
    show_totals(ctx);
    print_tails(ctx);
    dsplst_add("", -1, 'o', DSPLST_CLEAR, 0, 0, 0);
    close_spools(ctx);
    // Only now are the documents in closed jobs; the lock is held until
    // the batches say so, so that no other run takes them for a killed
    // run's meanwhile.
    settle_batches(ctx);
    invlock_release();
    acknowledge_totals();
    if (later != nullptr && later->letters_spool != nullptr) later->letters_spool(ctx);
}

}  // namespace

void opinv_set_later_services(const opinv_later_services* services) {
    hook_note("opinv_set_later_services", services != nullptr);
    later = services;
}

int opinv_print_post(const char* batch, const char* document_date, const char* mode, const char* selection,
                     double credit_note_rate, int ophead_handle, const char* run_option,
                     const char* vat_protocol_option) {
    app_context_scope application("op", "spool_invoices", 10);
    invoice_run_context& ctx = invp_context();
    const int started = start_up(ctx, batch, document_date, mode, selection, credit_note_rate, ophead_handle,
                                 run_option, vat_protocol_option);
    if (started != OPINV_DONE) return started;
    if (!ctx.instant_mode) {
        ctx.batches_left = invp_find_batches_left(ctx.batch_ref, ctx.sl_post_on != 0);
        reprint_left_documents(ctx);
    }
    order_loop(ctx);
    end_of_run(ctx);
    return OPINV_DONE;
}

int invp_refno_ranges_check(invoice_run_context& ctx) {
    int invoices = ctx.invoice_count, credits = ctx.credit_count;
    if (ctx.instant_mode) {
        invoices = std::strncmp(ctx.order_no, "CN", 2) == 0 ? 0 : 1;
        credits = 1 - invoices;
    }
    ctx.inv_range_code[0] = ctx.crn_range_code[0] = '\0';
    const bool own_crn = syskey_exists("OPLASTCRN") && !key_is("OPLASTCRN", "INVOICE");
    if (!own_crn) {
        invoices += credits;
        credits = 0;
    }
    const dbi_handle table(open_dir_table("CEFILESDD", "cestype.m", 0));
    auto range_of = [&](const char* key, char* range_code, size_t size, int count) {
        if (count <= 0) return 0;
        const std::string series(trim(key_text(key)).substr(0, 10));
        cestype_row row{};
        char k[32] = {};
        std::snprintf(k, sizeof k, "%s", series.c_str());
        int status = table.ok() ? ARead(table.get(), DBI_EQUAL, k, 1, 0, &row, sizeof row) : -1;
        if (status < 0 && table.ok()) status = ARead(table.get(), DBI_NEXT, k, 1, 0, &row, sizeof row);
        if (status < 0 || std::string(rtrim(field_text(row.series_name))) != series) return 0;
        field_set(range_code, size, rtrim(field_text(row.range_code)));
        return refno_check_count(series.c_str(), range_code, ctx.refno_date, count) == 1 ? 0 : -1;
    };
    int result = 0;
    if (credits > 0 && range_of("OPLASTCRN", ctx.crn_range_code, sizeof ctx.crn_range_code, credits) < 0) result = -1;
    if (result == 0 && range_of("OPLASTINV", ctx.inv_range_code, sizeof ctx.inv_range_code, invoices) < 0) result = -1;
    return result;
}

void invp_ec_slots_reset(invoice_run_context& ctx) {
    for (auto& slot : ctx.ec_slots) slot.flag[0] = slot.nature[0] = '\0';
    const int reset = std::strcmp(ctx.cos_posting, "YES") == 0 ? 4 : 2;
    for (int i = 0; i < reset; ++i) {
        std::strcpy(ctx.ec_slots[i].flag, "N");
        std::strcpy(ctx.ec_slots[i].nature, " ");
    }
}

void invp_project_row_reset(invoice_run_context& ctx) {
    for (int i = 0; i < 10; ++i) {
        std::memset(ctx.project_row + 29 + 21 * i, 0, 21);
        std::memset(ctx.project_row + 239 + 21 * i, 0, 21);
    }
}

void invp_asset_row_reset(invoice_run_context& ctx) {
    for (int i = 0; i < 10; ++i) {
        ctx.asset_row[30 + 2 * i] = 'n';
        ctx.asset_row[31 + 2 * i] = '\0';
        std::memset(ctx.asset_row + 50 + 10 * i, 0, 10);
    }
}

void invp_customer_error() {
    invoice_run_context& ctx = invp_context();
    const std::string status = std::to_string(errcode);
    ctx.message = fmsg("customer_error", rtrim(field_text(ctx.order_header.customer)), status).substr(0, 78);
    invp_fatal_error();
}

void invp_fatal_error() {
    invoice_run_context& ctx = invp_context();
    pop_a(ctx.message);
    sysopen();
    useprint("sys_form");
    printfld("system_error", "order_number", ctx.order_no, "error_message", ctx.message);
    endprint("sys_form");
    sysclose();
    engine_fatal(ctx, ctx.message);
}

void invp_discount_lines() {
    invoice_run_context& ctx = invp_context();
    const double discount = ctx.order_header.order_discount;
    if (discount != 0) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*f", ctx.doc_decimals, discount);
        const std::string amount_text(text);
        const std::string alt(op_doc_list(amount_text.c_str(), OP_DOC_TOTAL, ctx.doc_decimals));
        const std::string description = fmsg("discount_msg");
        if (printfld("discount_details", "discdesc", description, "orddisc", amount_text, "orddisc_alt", alt) == -1 &&
            printerr == -1) {
            unit(ctx, ctx.units.page_tail);
            printfld("discount_details", "discdesc", description, "orddisc", amount_text, "orddisc_alt", alt);
        }
    }
    scrollcr("line_details");
}
