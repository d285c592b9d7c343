// The gross-terms side of a purchase invoice matched to an order line: the
// gross commitment of each coding row falls by its share of the invoice
// and an "A" movement records it (direct), or the movement waits in
// nlintcom.m until the invoice is posted in the purchase ledger (staged).
// An "R" release made earlier under a reference is consumed first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/ledgers/vat/vat.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"
#include "tables/vat.h"

namespace {

constexpr int PRCOG_FILE = 982;
constexpr int PROJECT_SLOT = 2;
constexpr int PROJECT_WALK_SLOT = 4;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

template <class Row>
std::vector<char> prefixed(char letter, const Row& row) {
    std::vector<char> out(1 + sizeof row);
    out[0] = letter;
    std::memcpy(out.data() + 1, &row, sizeof row);
    return out;
}

// Key 1 of the first "R" movement of the commitment named by the 37
// characters of prefix; empty when it has none.
std::string first_rrow(int table, const char* prefix) {
    char key[64];
    std::snprintf(key, sizeof key, "%-37.37s", prefix);
    nlcohis_row row{};
    dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.prcokey_string, prefix, 37) == 0)
        if (row.transtype[0] == 'R') return text(row.prcokey_string, 43);
    return std::string();
}

double read_double(const char* raw, int offset) {
    double v = 0;
    if (raw) std::memcpy(&v, raw + offset, sizeof v);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

double ponlcom_vat_grossup(const char* vat_extension) {
    if (!vat_extension || !using_da0361_da0370()) return 1.0;
    return 1 + read_double(vat_extension, 51) / 100 * read_double(vat_extension, 59) / 100;
}

double ponlcom_vat_code_grossup(const cevat_row* vat, const cevat_ext* vat_x) {
    if (!vat || !vat_x || !using_da0361_da0370()) return 1.0;
    const double rate = std::isfinite(vat->rate) ? vat->rate : 0.0;
    const double non_recoverable = std::isfinite(vat_x->non_recov_rate) ? vat_x->non_recov_rate : 0.0;
    return 1 + rate / 100 * non_recoverable / 100;
}

double ponlcom_invoice_value(const char* invoice_line, const char* vat_extension, int decimals) {
    const bool by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
    const double value = pellround(by_quantity ? read_double(invoice_line, PIL_QUANTITY) *
                                                     read_double(invoice_line, PIL_PRICE)
                                               : read_double(invoice_line, PIL_VALUE),
                                   decimals);
    const double factor = ponlcom_vat_grossup(vat_extension);
    return factor == 1.0 ? value : pellround(value * factor, decimals);
}

void ponlcom_invoice_keys(const char* invoice_document, const char* invoice_line, char* source, char* line_ref) {
    std::memset(source, 0, 7);
    if (invoice_document) std::memcpy(source, invoice_document + 150, 6);
    std::memset(line_ref, 0, 23);
    std::memcpy(line_ref, invoice_line, 22);
}

int ponlcom_rrow_covers(int table, const char* prefix, double* total, double value, bool add) {
    const std::string k = first_rrow(table, prefix);
    if (k.empty()) return -1;
    char key[64];
    std::snprintf(key, sizeof key, "%s", k.c_str());
    nlcohis_row row{};
    if (dbi_read(table, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) return -1;
    if (std::fabs(row.transvalue) > std::fabs(value)) return 0;
    if (add && total) *total += std::fabs(row.transvalue);
    return -1;
}

int ponlcom_rrow_reduce(int table, const char* prefix, double value, double base_value) {
    const std::string k = first_rrow(table, prefix);
    if (k.empty()) return 1;
    nlcohis_row row{};
    if (!ponlcom_grow_lock(k.c_str(), table, row, false)) return errcode == MISSING ? 1 : 0;
    // Movements are negative: taking the invoice's value off the release
    // brings it towards nothing; one the invoice covers whole goes.
    if (std::fabs(row.transvalue) > std::fabs(value)) {
        row.transvalue -= value;
        row.basevalue -= base_value;
        errcode = dbi_rewrt(table, &row, sizeof row, 0);
    } else if (using_da0659() != 0) {
        // Its rates go with it: a later movement may take its key again.
        FileErasex(PONLCOM_GROSS_FILE, 0, table, k.c_str(), 1);
    } else {
        errcode = dbi_erase(table, 0);
    }
    dbi_unlock(table, 0);
    return errcode >= 0 ? 1 : 0;
}

int ponlcom_rrow_reduce_project(const prco_row& fields, double value, double base_value) {
    // Every field of the key but the sequence names the project commitment.
    const std::string prefix = text(fields.prcokey_string, 61);
    char key[80];
    std::snprintf(key, sizeof key, "%-61.61s", prefix.c_str());
    prco_record row{};
    std::string found;
    FileRead(PRCOG_FILE, PROJECT_WALK_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(PRCOG_FILE, PROJECT_WALK_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::strncmp(row.row.prcokey_string, prefix.c_str(), 61) == 0)
        if (row.row.transtype[0] == 'R') {
            found = text(row.row.prcokey_string, 67);
            break;
        }
    if (found.empty()) return 1;
    const int status = ponlcom_project_row_lock(PRCOG_FILE, found.c_str(), row);
    if (status == MISSING) return 1;
    if (status < 0) return 0;
    bool ok;
    if (std::fabs(row.row.transvalue) > std::fabs(value)) {
        row.row.transvalue -= value;
        row.row.basevalue -= base_value;
        ok = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &row) != 0;
    } else {
        ok = FileErase(PRCOG_FILE, PROJECT_SLOT) != 0;
    }
    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
    return ok ? 1 : 0;
}

namespace {

// One invoice line's gross-terms posting: what it was given, what it
// reads once, and what the coding rows leave for the last of them.
struct gross_invoice_run {
    gross_invoice_run(const char* invoice_document, const char* invoice_line, const pohead_row& header,
                      const podet_row& order_line, const podetc_row* contract_link, int decimal_places,
                      const char* vat_extension)
        : line(order_line), link(contract_link), decimals(decimal_places), h(prefixed('O', header)),
          l(prefixed('O', order_line)) {
        staged = using_da0585() != 0 && key_text("POPLPOST") != "DIRECT";
        ponlcom_period(po_settings_load(), period);
        period6 = ponlcom_period6(period);
        base_decimals = nl_base_decimals(1);
        projects = key_text("PR_INSTAL") == "YES";
        const bool order_level = using_da0585() != 0 && key_text("POCOMMST") == "PORDER";
        unit = link && !order_level ? link->unit_price : line.tran_exp_fcost;
        by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
        completes = invoice_line[PIL_COMPLETES] == 'y';
        invoiced = ponlcom_invoice_value(invoice_line, vat_extension, decimals);
        movement = -invoiced;
        line_value = pellround(line.tran_order_qty * line.tran_exp_fcost, decimals);
        if (line_value == 0.0) line_value = 1;
        rate = invoice_document ? read_double(invoice_document, 106) : 0.0;
        if (rate == 0.0) rate = 1;
        ponlcom_invoice_keys(invoice_document, invoice_line, source, line_ref);
        std::snprintf(grn, sizeof grn, "%-10.10s", std::string(invoice_line + PIL_INVOICE_NO, 10).c_str());
        finished = completes || ponlcom_line_invoiced(line, decimals) != 0;
        reference = order_level ? std::string() : text(link ? link->commit_ref : "", 14);
        currency = text(header.currency_code, 3);
    }
    const podet_row& line;
    const podetc_row* link;
    int decimals;
    const std::vector<char> h;
    const std::vector<char> l;
    bool staged = false;
    char period[8] = {};
    std::string period6;
    int base_decimals = 0;
    bool projects = false;
    double unit = 0;
    bool by_quantity = false;
    bool completes = false;
    double invoiced = 0;
    double movement = 0;
    double line_value = 0;
    double rate = 0;
    char source[8] = {}, line_ref[24] = {};
    char grn[16] = {};
    bool finished = false;
    std::string reference;
    std::string currency;
    int gross = -1;  // the gross commitments' table, open for the posting

    // What the last coding row written leaves for the differences.
    struct last_written {
        std::string first_key, movement_key, project_movement;
        ponlext_row ext{};
        bool project = false;
        ponlcom_conversion conversion;
    } last;
    double remaining = 0, new_outstanding = 0, shares_written = 0, outstanding_written = 0;
    bool outstanding_set = false;
    nlcohis_row first{};
};

// The outstanding value of a gross commitment row carried to its gross
// project row, and the change to the project summaries. False when a row
// could not be written.
bool gross_project_outstanding(const gross_invoice_run& run, const ponlext_row& ext, const nlcohis_row& gross) {
    char pk[80];
    std::snprintf(pk, sizeof pk, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", text(ext.project_code, 20).c_str(),
                  text(ext.exprev_code, 20).c_str(), run.period6.c_str(), run.line.order_no, 1);
    prco_record project{};
    const int status = ponlcom_project_row_lock(PRCOG_FILE, pk, project);
    if (status < 0) return status == MISSING;
    const double change = gross.osbasevalue - project.row.osbasevalue;
    project.row.ostransvalue = gross.ostransvalue;
    project.row.osbasevalue = gross.osbasevalue;
    const bool rewritten = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &project) != 0;
    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
    return rewritten && prcom_summary_update(text(ext.project_code, 20).c_str(), text(ext.exprev_code, 20).c_str(),
                                             run.period6.c_str(), 1, change, true);
}

// The commitment row's outstanding value after the invoice (direct
// posting; the first row works it out for the line), with its project
// row. The row read for update is given back. False when a row could not
// be written.
bool gross_outstanding(gross_invoice_run& run, bool first_code, double share, bool covered, bool has_project,
                       const ponlext_row& ext, const ponlcom_conversion& conversion) {
    if (first_code) {
        run.outstanding_set = ponlcom_invoice_outstanding(run.invoiced, &run.new_outstanding, run.by_quantity,
                                                          run.completes, run.line, run.unit, run.decimals,
                                                          true) != 0;
        run.remaining = run.new_outstanding;
    }
    const bool rewrite = run.outstanding_set && !covered;
    bool ok = true;
    if (rewrite) {
        run.first.ostransvalue = std::max(0.0, pellround(share * run.new_outstanding, run.decimals));
        run.first.osbasevalue = conversion.base(run.first.ostransvalue, run.first.exrate, run.base_decimals);
        errcode = dbi_rewrt(run.gross, &run.first, sizeof run.first, 0);
        if (errcode < 0) ok = false;
        run.outstanding_written += run.first.ostransvalue;
    }
    dbi_unlock(run.gross, 0);
    if (!ok) return false;
    return !(rewrite && has_project) || gross_project_outstanding(run, ext, run.first);
}

// The staged movement waits in nlintcom.m, with its project and rates,
// until the invoice is posted. False when it could not be written.
bool gross_stage_movement(const gross_invoice_run& run, const nlcohis_row& actual, bool has_project,
                          const ponlext_row& ext, const ponlcom_conversion& conversion) {
    ponlcom_stage_extra extra;
    extra.project = has_project ? ext.project_code : "";
    extra.expense = has_project ? ext.exprev_code : "";
    extra.period6 = run.period6.c_str();
    extra.reference = run.reference.c_str();
    extra.decimals = run.decimals;
    if (const ponlcom_rates* kept = conversion.kept()) {
        extra.exrate1 = kept->exrate1;
        extra.exrate2 = kept->exrate2;
        std::memcpy(extra.exop1, kept->exop1, sizeof extra.exop1);
        std::memcpy(extra.exop2, kept->exop2, sizeof extra.exop2);
    }
    return ponlcom_stage_write(run.source, run.line_ref, actual, extra) >= 0;
}

// The direct movement: an earlier release consumed, the "A" movement
// written, the commitment marked fulfilled, and the project movement with
// its release. False when a row could not be written.
bool gross_post_movement(gross_invoice_run& run, const ponlcode_row& code, const char* first_key,
                         const nlcohis_row& actual, bool has_project, const ponlext_row& ext,
                         const ponlcom_conversion& conversion) {
    bool ok = ponlcom_rrow_reduce(run.gross, first_key, actual.transvalue, actual.basevalue) != 0;
    if (ok && ponlcom_history_write(run.gross, PONLCOM_GROSS_FILE, actual, conversion.kept()) < 0) ok = false;
    if (ok && run.finished && using_da0585() != 0 && !ponlcom_cohis_fulfil(run.gross, first_key)) ok = false;
    if (ok && has_project) {
        prco_record pm{};
        prco_row& pr = pm.row;
        prcom_next_key('O', code, ext, pr, run.period6.c_str(), true);
        ponlcom_prco_keys(pr, ext, run.l.data(), run.link, run.period6.c_str(), run.h.data());
        ponlcom_prco_fill(3, run.h.data(), run.l.data(), code, pr, run.period);
        std::memcpy(pr.grninvno, actual.grninvno, sizeof pr.grninvno);
        std::memcpy(pr.fulfilled, actual.fulfilled, sizeof pr.fulfilled);
        pr.exrate = actual.exrate;
        pr.transvalue = actual.transvalue;
        pr.basevalue = actual.basevalue;
        pr.ostransvalue = actual.ostransvalue;
        pr.osbasevalue = actual.osbasevalue;
        run.last.project_movement = text(pr.prcokey_string, 67);
        if (!ponlcom_rrow_reduce_project(pr, pr.transvalue, pr.basevalue)) ok = false;
        conversion.keep(PRCOG_FILE, pm);
        if (ok && !FileWrite(PRCOG_FILE, PROJECT_SLOT, &pm, 0)) ok = false;
    }
    return ok;
}

// One coding row's share of the invoice: its commitment row's outstanding
// value, and its movement staged or posted. False when the posting fails.
bool gross_code_row(gross_invoice_run& run, const ponlcode_row& code, bool first_code) {
    const double share = code.value / run.line_value;
    const std::string nominal = text(code.account, 16);
    char first_key[64];
    std::snprintf(first_key, sizeof first_key, "%-16.16s2%-14.14s%6d%6d", nominal.c_str(), run.line.order_no,
                  std::atoi(text(code.coding_key + 23, 6).c_str()), 1);
    const double my_share = pellround(share * run.movement, run.decimals);
    // The movements convert at the rates the commitment was converted at.
    ponlcom_conversion conversion;
    if (!ponlcom_conversion_of(PONLCOM_GROSS_FILE, run.gross, first_key, run.currency.c_str(), conversion))
        return false;
    // A release made earlier under a reference already took this share
    // off: the invoice consumes the release instead. (Asked before the
    // lock: the look moves the table's position.)
    const bool covered = !run.staged && using_da0585() != 0 &&
                         ponlcom_rrow_covers(run.gross, first_key, nullptr, my_share, false) == 0;
    if (!ponlcom_grow_lock(first_key, run.gross, run.first, true)) return false;
    ponlext_row ext{};
    const bool has_project = run.projects && ponlcom_line_project(code, ext);
    if (!run.staged) {
        if (!gross_outstanding(run, first_code, share, covered, has_project, ext, conversion)) return false;
    } else {
        dbi_unlock(run.gross, 0);
    }

    nlcohis_row actual{};
    ponlcom_row_init(3, run.h.data(), run.l.data(), actual, run.period);
    actual.exrate = run.rate;
    field_set(actual.grninvno, run.grn);
    field_set(actual.fulfilled, run.finished ? "y" : "n");
    actual.transvalue = my_share;
    actual.basevalue = conversion.base(actual.transvalue, run.rate, run.base_decimals);
    actual.ostransvalue = run.first.ostransvalue;
    actual.osbasevalue = run.first.osbasevalue;
    field_set(actual.prcokey_string, ponlcom_next_key('O', run.gross, nominal.c_str(), code.coding_key));
    ponlcom_row_keys('O', run.l.data(), run.link, actual);
    run.last.first_key = first_key;
    run.last.movement_key = text(actual.prcokey_string, 43);
    run.last.ext = ext;
    run.last.project = has_project;
    run.last.conversion = conversion;
    const bool ok = run.staged ? gross_stage_movement(run, actual, has_project, ext, conversion)
                               : gross_post_movement(run, code, first_key, actual, has_project, ext, conversion);
    if (ok) run.shares_written += actual.transvalue;
    return ok;
}

// What the shares left of the outstanding value goes onto the last
// coding row's commitment and its project row (direct posting).
bool gross_last_outstanding(gross_invoice_run& run, double os_difference) {
    nlcohis_row row{};
    if (!ponlcom_grow_lock(run.last.first_key.c_str(), run.gross, row, true)) return false;
    row.ostransvalue = std::max(0.0, pellround(row.ostransvalue + os_difference, run.decimals));
    row.osbasevalue = run.last.conversion.base(row.ostransvalue, row.exrate, run.base_decimals);
    errcode = dbi_rewrt(run.gross, &row, sizeof row, 0);
    dbi_unlock(run.gross, 0);
    run.first = row;
    if (errcode < 0) return false;
    // Its gross project row, and the project summaries, follow.
    return !run.last.project || gross_project_outstanding(run, run.last.ext, row);
}

// What the shares left of the invoice goes onto the last movement (with
// the outstanding value now kept), and onto its project movement.
bool gross_last_movement(gross_invoice_run& run, double difference) {
    nlcohis_row row{};
    if (!ponlcom_grow_lock(run.last.movement_key.c_str(), run.gross, row, true)) return false;
    row.transvalue = pellround(row.transvalue + difference, run.decimals);
    row.basevalue = run.last.conversion.base(row.transvalue, row.exrate, run.base_decimals);
    row.ostransvalue = run.first.ostransvalue;
    row.osbasevalue = run.first.osbasevalue;
    errcode = dbi_rewrt(run.gross, &row, sizeof row, 0);
    dbi_unlock(run.gross, 0);
    if (errcode < 0) return false;
    if (!run.last.project || run.last.project_movement.empty()) return true;
    prco_record pm{};
    const int status = ponlcom_project_row_lock(PRCOG_FILE, run.last.project_movement.c_str(), pm);
    if (status < 0) return status == MISSING;
    pm.row.transvalue = row.transvalue;
    pm.row.basevalue = row.basevalue;
    pm.row.ostransvalue = row.ostransvalue;
    pm.row.osbasevalue = row.osbasevalue;
    const bool ok = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &pm) != 0;
    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
    return ok;
}

// What the shares left of the outstanding value and of the invoice goes
// to the last coding row.
bool gross_differences(gross_invoice_run& run) {
    const double os_difference =
        run.outstanding_set ? pellround(run.remaining - run.outstanding_written, run.decimals) : 0.0;
    const double difference = pellround(run.movement - run.shares_written, run.decimals);
    if (!run.staged && os_difference != 0.0 && !gross_last_outstanding(run, os_difference)) return false;
    if (difference != 0.0 && run.staged)
        return ponlcom_stage_add(run.source, run.line_ref, run.last.movement_key.c_str(), difference, run.decimals);
    if (!run.staged && (difference != 0.0 || os_difference != 0.0)) return gross_last_movement(run, difference);
    return true;
}

}  // namespace

int ponlcom_invoice_post_gross(const char* invoice_document, const char* invoice_line, const pohead_row& header,
                               const podet_row& line, const podetc_row* link, int decimals,
                               const char* vat_extension) {
    if (!ponlcom_gross_kept()) return 1;
    const app_context_scope context("po", "commitment_posting", 0);
    gross_invoice_run run(invoice_document, invoice_line, header, line, link, decimals, vat_extension);
    if (run.staged && ponlcom_stage_line_staged(run.source, run.line_ref)) return 1;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);

    dbi_transaction tx;
    ponlcom_tables tables;
    tables.open(run.h.data());
    run.gross = tables.gross;
    bool ok = tables.gross >= 0;
    for (size_t c = 0; ok && c < codes.size(); ++c) ok = gross_code_row(run, codes[c], c == 0);
    if (ok && !codes.empty()) ok = gross_differences(run);
    tables.close();
    if (!ok) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}
