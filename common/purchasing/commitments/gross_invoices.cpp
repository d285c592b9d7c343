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

int ponlcom_invoice_post_gross(const char* invoice_document, const char* invoice_line, const pohead_row& header,
                               const podet_row& line, const podetc_row* link, int decimals,
                               const char* vat_extension) {
    if (!ponlcom_gross_kept()) return 1;
    const app_context_scope context("po", "commitment_posting", 0);
    const bool staged = using_da0585() != 0 && key_text("POPLPOST") != "DIRECT";
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const std::string period6 = ponlcom_period6(period);
    const int base_decimals = nl_base_decimals(1);
    const std::vector<char> h = prefixed('O', header);
    const std::vector<char> l = prefixed('O', line);
    const bool projects = key_text("PR_INSTAL") == "YES";
    const bool order_level = using_da0585() != 0 && key_text("POCOMMST") == "PORDER";
    const double unit = link && !order_level ? link->unit_price : line.tran_exp_fcost;

    const bool by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
    const bool completes = invoice_line[PIL_COMPLETES] == 'y';
    const double invoiced = ponlcom_invoice_value(invoice_line, vat_extension, decimals);
    const double movement = -invoiced;
    double line_value = pellround(line.tran_order_qty * line.tran_exp_fcost, decimals);
    if (line_value == 0.0) line_value = 1;
    double rate = invoice_document ? read_double(invoice_document, 106) : 0.0;
    if (rate == 0.0) rate = 1;
    char source[8], line_ref[24];
    ponlcom_invoice_keys(invoice_document, invoice_line, source, line_ref);
    char grn[16];
    std::snprintf(grn, sizeof grn, "%-10.10s", std::string(invoice_line + PIL_INVOICE_NO, 10).c_str());
    const bool finished = completes || ponlcom_line_invoiced(line, decimals) != 0;
    const std::string reference = order_level ? std::string() : text(link ? link->commit_ref : "", 14);
    const std::string currency = text(header.currency_code, 3);

    if (staged && ponlcom_stage_line_staged(source, line_ref)) return 1;
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);

    dbi_transaction tx;
    ponlcom_tables tables;
    tables.open(h.data());
    struct last_written {
        std::string first_key, movement_key, project_movement;
        ponlext_row ext{};
        bool project = false;
        ponlcom_conversion conversion;
    } last;
    int ok = tables.gross >= 0 ? 1 : 0;
    double remaining = 0, new_outstanding = 0, shares_written = 0, outstanding_written = 0;
    bool outstanding_set = false;
    nlcohis_row first{};
    for (size_t c = 0; ok && c < codes.size(); ++c) {
        const ponlcode_row& code = codes[c];
        const double share = code.value / line_value;
        const std::string nominal = text(code.account, 16);
        char first_key[64];
        std::snprintf(first_key, sizeof first_key, "%-16.16s2%-14.14s%6d%6d", nominal.c_str(), line.order_no,
                      std::atoi(text(code.coding_key + 23, 6).c_str()), 1);
        const double my_share = pellround(share * movement, decimals);
        // The movements convert at the rates the commitment was converted at.
        ponlcom_conversion conversion;
        if (!ponlcom_conversion_of(PONLCOM_GROSS_FILE, tables.gross, first_key, currency.c_str(), conversion)) {
            ok = 0;
            break;
        }
        // A release made earlier under a reference already took this share
        // off: the invoice consumes the release instead. (Asked before the
        // lock: the look moves the table's position.)
        const bool covered = !staged && using_da0585() != 0 &&
                             ponlcom_rrow_covers(tables.gross, first_key, nullptr, my_share, false) == 0;
        if (!ponlcom_grow_lock(first_key, tables.gross, first, true)) {
            ok = 0;
            break;
        }
        ponlext_row ext{};
        const bool has_project = projects && ponlcom_line_project(code, ext);
        if (!staged) {
            if (c == 0) {
                outstanding_set = ponlcom_invoice_outstanding(invoiced, &new_outstanding, by_quantity, completes, line,
                                                              unit, decimals, true) != 0;
                remaining = new_outstanding;
            }
            const bool rewrite = outstanding_set && !covered;
            if (rewrite) {
                first.ostransvalue = std::max(0.0, pellround(share * new_outstanding, decimals));
                first.osbasevalue = conversion.base(first.ostransvalue, first.exrate, base_decimals);
                errcode = dbi_rewrt(tables.gross, &first, sizeof first, 0);
                if (errcode < 0) ok = 0;
                outstanding_written += first.ostransvalue;
            }
            dbi_unlock(tables.gross, 0);
            if (!ok) break;
            if (rewrite && has_project) {
                char pk[80];
                std::snprintf(pk, sizeof pk, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", text(ext.project_code, 20).c_str(),
                              text(ext.exprev_code, 20).c_str(), period6.c_str(), line.order_no, 1);
                prco_record project{};
                const int status = ponlcom_project_row_lock(PRCOG_FILE, pk, project);
                if (status >= 0) {
                    const double change = first.osbasevalue - project.row.osbasevalue;
                    project.row.ostransvalue = first.ostransvalue;
                    project.row.osbasevalue = first.osbasevalue;
                    const bool rewritten = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &project) != 0;
                    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
                    if (!rewritten || !prcom_summary_update(text(ext.project_code, 20).c_str(),
                                                            text(ext.exprev_code, 20).c_str(), period6.c_str(), 1,
                                                            change, true))
                        ok = 0;
                } else if (status != MISSING) {
                    ok = 0;
                }
                if (!ok) break;
            }
        } else {
            dbi_unlock(tables.gross, 0);
        }

        nlcohis_row actual{};
        ponlcom_row_init(3, h.data(), l.data(), actual, period);
        actual.exrate = rate;
        field_set(actual.grninvno, grn);
        field_set(actual.fulfilled, finished ? "y" : "n");
        actual.transvalue = my_share;
        actual.basevalue = conversion.base(actual.transvalue, rate, base_decimals);
        actual.ostransvalue = first.ostransvalue;
        actual.osbasevalue = first.osbasevalue;
        field_set(actual.prcokey_string, ponlcom_next_key('O', tables.gross, nominal.c_str(), code.coding_key));
        ponlcom_row_keys('O', l.data(), link, actual);
        last.first_key = first_key;
        last.movement_key = text(actual.prcokey_string, 43);
        last.ext = ext;
        last.project = has_project;
        last.conversion = conversion;
        if (staged) {
            ponlcom_stage_extra extra;
            extra.project = has_project ? ext.project_code : "";
            extra.expense = has_project ? ext.exprev_code : "";
            extra.period6 = period6.c_str();
            extra.reference = reference.c_str();
            extra.decimals = decimals;
            if (const ponlcom_rates* kept = conversion.kept()) {
                extra.exrate1 = kept->exrate1;
                extra.exrate2 = kept->exrate2;
                std::memcpy(extra.exop1, kept->exop1, sizeof extra.exop1);
                std::memcpy(extra.exop2, kept->exop2, sizeof extra.exop2);
            }
            if (ponlcom_stage_write(source, line_ref, actual, extra) < 0) ok = 0;
        } else {
            if (!ponlcom_rrow_reduce(tables.gross, first_key, actual.transvalue, actual.basevalue)) ok = 0;
            if (ok) {
                if (ponlcom_history_write(tables.gross, PONLCOM_GROSS_FILE, actual, conversion.kept()) < 0) ok = 0;
            }
            if (ok && finished && using_da0585() != 0 && !ponlcom_cohis_fulfil(tables.gross, first_key)) ok = 0;
            if (ok && has_project) {
                prco_record pm{};
                prco_row& pr = pm.row;
                prcom_next_key('O', code, ext, pr, period6.c_str(), true);
                ponlcom_prco_keys(pr, ext, l.data(), link, period6.c_str(), h.data());
                ponlcom_prco_fill(3, h.data(), l.data(), code, pr, period);
                std::memcpy(pr.grninvno, actual.grninvno, sizeof pr.grninvno);
                std::memcpy(pr.fulfilled, actual.fulfilled, sizeof pr.fulfilled);
                pr.exrate = actual.exrate;
                pr.transvalue = actual.transvalue;
                pr.basevalue = actual.basevalue;
                pr.ostransvalue = actual.ostransvalue;
                pr.osbasevalue = actual.osbasevalue;
                last.project_movement = text(pr.prcokey_string, 67);
                if (!ponlcom_rrow_reduce_project(pr, pr.transvalue, pr.basevalue)) ok = 0;
                conversion.keep(PRCOG_FILE, pm);
                if (ok && !FileWrite(PRCOG_FILE, PROJECT_SLOT, &pm, 0)) ok = 0;
            }
        }
        if (ok) shares_written += actual.transvalue;
    }
    if (ok && !codes.empty()) {
        // What the shares left of the outstanding value and of the invoice
        // goes to the last coding row.
        const double os_difference = outstanding_set ? pellround(remaining - outstanding_written, decimals) : 0.0;
        const double difference = pellround(movement - shares_written, decimals);
        nlcohis_row row{};
        if (!staged && os_difference != 0.0) {
            if (!ponlcom_grow_lock(last.first_key.c_str(), tables.gross, row, true)) {
                ok = 0;
            } else {
                row.ostransvalue = std::max(0.0, pellround(row.ostransvalue + os_difference, decimals));
                row.osbasevalue = last.conversion.base(row.ostransvalue, row.exrate, base_decimals);
                errcode = dbi_rewrt(tables.gross, &row, sizeof row, 0);
                dbi_unlock(tables.gross, 0);
                first = row;
                if (errcode < 0) ok = 0;
            }
            // Its gross project row, and the project summaries, follow.
            if (ok && last.project) {
                char pk[80];
                std::snprintf(pk, sizeof pk, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d",
                              text(last.ext.project_code, 20).c_str(), text(last.ext.exprev_code, 20).c_str(),
                              period6.c_str(), line.order_no, 1);
                prco_record project{};
                const int status = ponlcom_project_row_lock(PRCOG_FILE, pk, project);
                if (status >= 0) {
                    const double change = row.osbasevalue - project.row.osbasevalue;
                    project.row.ostransvalue = row.ostransvalue;
                    project.row.osbasevalue = row.osbasevalue;
                    const bool rewritten = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &project) != 0;
                    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
                    if (!rewritten || !prcom_summary_update(text(last.ext.project_code, 20).c_str(),
                                                            text(last.ext.exprev_code, 20).c_str(), period6.c_str(),
                                                            1, change, true))
                        ok = 0;
                } else if (status != MISSING) {
                    ok = 0;
                }
            }
        }
        if (ok && difference != 0.0 && staged) {
            if (!ponlcom_stage_add(source, line_ref, last.movement_key.c_str(), difference, decimals)) ok = 0;
        } else if (ok && !staged && (difference != 0.0 || os_difference != 0.0)) {
            if (!ponlcom_grow_lock(last.movement_key.c_str(), tables.gross, row, true)) {
                ok = 0;
            } else {
                row.transvalue = pellround(row.transvalue + difference, decimals);
                row.basevalue = last.conversion.base(row.transvalue, row.exrate, base_decimals);
                row.ostransvalue = first.ostransvalue;
                row.osbasevalue = first.osbasevalue;
                errcode = dbi_rewrt(tables.gross, &row, sizeof row, 0);
                dbi_unlock(tables.gross, 0);
                if (errcode < 0) ok = 0;
            }
            if (ok && last.project && !last.project_movement.empty()) {
                prco_record pm{};
                const int status = ponlcom_project_row_lock(PRCOG_FILE, last.project_movement.c_str(), pm);
                if (status >= 0) {
                    pm.row.transvalue = row.transvalue;
                    pm.row.basevalue = row.basevalue;
                    pm.row.ostransvalue = row.ostransvalue;
                    pm.row.osbasevalue = row.osbasevalue;
                    if (!FileRewrite(PRCOG_FILE, PROJECT_SLOT, &pm)) ok = 0;
                    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
                } else if (status != MISSING) {
                    ok = 0;
                }
            }
        }
    }
    tables.close();
    if (!ok) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}
