// The release of a purchase order line's current-terms commitment by a
// goods receipt: the outstanding values of the line's first commitment
// rows fall, and each coding row gets a "G" row carrying the movement.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"

namespace {

// The slot constants choose the key a read or rewrite goes by. PROJECT_SLOT and FULFIL_SLOT both
// take keys that open with project, expense code and period, while CODING_SLOT takes the order
// line's coding key.
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int FULFIL_SLOT = 4;
constexpr int PROJECT_SLOT = 2;
constexpr int CODING_SLOT = 3;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// A system key that cannot be copied comes back as an empty string, so tests such as == "YES"
// simply turn out false.
std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

template <class Row>
std::vector<char> prefixed(char letter, const Row& row) {
    // The posting helpers take a document as one letter followed by the raw bytes of its row. The
    // copy is bytewise, so Row must be plain data, and the vector must outlive each use of its
    // data().
    std::vector<char> out(1 + sizeof row);
    out[0] = letter;
    std::memcpy(out.data() + 1, &row, sizeof row);
    return out;
}

// The line's first project row (sequence 1) of the coding row's project.
int first_project_row(const ponlext_row& ext, const std::string& period6, const podet_row& line, prco_record& row) {
    // The key is 67 characters: project at 0, expense code at 20, period at 40, the kind "2" at
    // 46, order line at 47 and the sequence, right-aligned, at 61. The blank padding matters,
    // because each field is found by its offset.
    char key[80];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", text(ext.project_code, 20).c_str(),
                  text(ext.exprev_code, 20).c_str(), period6.c_str(), line.order_no, 1);
    return ponlcom_project_row_lock(PRCO_FILE, key, row);
}

}  // namespace

// Reads one project row with a lock, retrying through wait_for_row_lock, and hands back that
// function's status. first_project_row passes the status on to release_current, which takes 0 or
// more as a locked row it must unlock, MISSING as no row, and anything else as failure.
int ponlcom_project_row_lock(int file, const char* key, prco_record& row) {
    const std::string wanted(key ? key : "");
    // The name shown to the user is project, expense code and the first ten characters of the
    // order line, cut from the key at 0, 20 and 47. The bounds on the offsets keep substr from
    // throwing on a short key.
    const std::string shown = std::string(rtrim(wanted.substr(0, 20))) + " " +
                              std::string(rtrim(wanted.substr(std::min<size_t>(20, wanted.size()), 20))) + " " +
                              (wanted.size() > 47 ? wanted.substr(47, 10) : std::string());
    row_lock_policy policy;
    policy.popup = "proj_commit_locked";
    // The policy holds a bare pointer into shown, so shown has to stay unchanged until the wait is
    // over.
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg("proj_commit_locked", shown)); };
    char k[80];
    return wait_for_row_lock(
        [&] {
            // Each attempt starts from a fresh copy of the key, whatever the previous read may
            // have left in the buffer.
            std::snprintf(k, sizeof k, "%s", wanted.c_str());
            FileRead(file, PROJECT_SLOT, 'D', 1, k, 1, &row, 0);
            return errcode;
        },
        policy);
}

// Collects the coding rows of one document line in key order. The prefix must be the full 15
// characters, a letter and the blank-padded 14-character line number, because the comparison below
// uses it as given. No match gives an empty vector.
std::vector<ponlcode_row> ponlcom_line_codes(const char* prefix) {
    std::vector<ponlcode_row> codes;
    char key[64];
    std::snprintf(key, sizeof key, "%-15.15s", prefix);
    ponlcode_row code{};
    ponlcode_ext x{};
    FXMarkColumns(PONL_FILE, -1);
    // This read only positions the walk; its outcome is not tested, and the rows are taken from
    // the 'N' reads that follow.
    FileReadx(PONL_FILE, CODING_SLOT, -1, 'D', 1, key, 0, &code, &x, 0, sizeof code, sizeof x);
    for (;;) {
        FXMarkColumns(PONL_FILE, -1);
        if (!FileReadx(PONL_FILE, CODING_SLOT, -1, 'N', 1, key, 0, &code, &x, 0, sizeof code, sizeof x) ||
            std::strncmp(code.coding_key, prefix, 15) != 0)
            break;
        codes.push_back(code);
    }
    return codes;
}

// Marks as fulfilled the rows that share the first 37 characters of a key: nominal (16), kind (1),
// order line (14) and coding number (6). The six-character sequence is left out, so a caller may
// pass a complete 43-character key. Returns 0 when a rewrite fails, and 1 otherwise, also when
// nothing matched.
int ponlcom_cohis_fulfil(int table, const std::string& prefix) {
    std::vector<std::string> keys;
    char key[64];
    std::snprintf(key, sizeof key, "%-37.37s", prefix.c_str());
    nlcohis_row row{};
    dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
           std::strncmp(row.prcokey_string, prefix.c_str(), 37) == 0)
        keys.push_back(text(row.prcokey_string, 43));
    // The keys are gathered before the first rewrite, so the walk is finished by the time rows
    // change. A key for which ponlcom_row_lock gives no row is passed over without failing the
    // run.
    for (const std::string& k : keys) {
        if (!ponlcom_row_lock(k.c_str(), table, row, false)) continue;
        field_set(row.fulfilled, "y");
        errcode = dbi_rewrt(table, &row, sizeof row, 0);
        dbi_unlock(table, 0);
        if (errcode < 0) return 0;
    }
    return 1;
}

// Does for project rows what ponlcom_cohis_fulfil does for nominal rows: it walks the rows that
// differ from the movement in sequence alone, then locks and marks them. Terms 'G' selects
// PRCOG_FILE, any other letter PRCO_FILE.
int ponlcom_prco_fulfil(const prco_row& movement, char terms) {
    const int file = terms == 'G' ? PRCOG_FILE : PRCO_FILE;
    // Project, expense code, period, kind, document and line: every field
    // of the key but the sequence.
    const std::string fields = text(movement.prcokey_string, 61);
    std::vector<std::string> keys;
    char key[80];
    std::snprintf(key, sizeof key, "%-61.61s", fields.c_str());
    prco_record row{};
    FileRead(file, FULFIL_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(file, FULFIL_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::strncmp(row.row.prcokey_string, fields.c_str(), 61) == 0)
        if (row.row.fulfilled[0] != 'y') keys.push_back(text(row.row.prcokey_string, 67));
    for (const std::string& k : keys) {
        std::snprintf(key, sizeof key, "%s", k.c_str());
        if (!FileRead(file, FULFIL_SLOT, 'D', 1, key, 1, &row, 0)) {
            // A row that has gone since the walk needs no mark. Any other read error stops the
            // work with 0, and the caller is expected to abort its transaction.
            if (errcode == MISSING) continue;
            return 0;
        }
        field_set(row.row.fulfilled, "y");
        // The result is saved before the unlock, so the lock is released whether or not the
        // rewrite worked.
        const bool rewritten = FileRewrite(file, FULFIL_SLOT, &row) != 0;
        FileUnlock(file, FULFIL_SLOT);
        if (!rewritten) return 0;
    }
    return 1;
}

// Works out what a line still commits after its received quantity changed. A return of 0 means
// "leave the outstanding value alone" and *result is not written; 1 means *result holds the new
// value. Receipts and invoices both use up the commitment, so whichever has gone further decides,
// compared by quantity or by value as the line is set.
int ponlcom_receipt_outstanding(double outstanding, double* result, const podet_row& after, double unit_price,
                                const podet_row& before, int decimals, double grossup) {
    const double first = after.tran_orig_orderq, second = after.tran_order_qty;
    // The smaller of the original and the current order quantity is the basis, so raising the
    // order later does not raise the commitment here.
    const double q = std::min(first, second);
    const double r = after.tran_recd_qty, i = after.tran_inv_qty, vi = after.inv_value_posted;
    const double p = unit_price;
    const bool by_quantity = after.log_inv_by_qty[0] == 'Y';
    const bool closed = after.status[0] == 'C';
    double n = 0;
    if (r > before.tran_recd_qty) {
        if (!(outstanding > 0)) return 0;
        // A closed or fully received line has nothing left to commit, whatever was invoiced.
        if (closed || r >= first || r == second) {
            n = 0;
        } else {
            // While invoices are still level with or ahead of receipts, the receipt frees nothing
            // more. At a price of 5.00 with 4 received, 20.00 is not above an invoiced 25.00, so
            // the value stays as it is.
            if (!by_quantity && pellround(r * p, decimals) <= vi) return 0;
            if (by_quantity && r <= i) return 0;
            // With 10 ordered at 5.00 and received going from 2 to 4, 6 x 5.00 = 30.00 stays
            // outstanding; a grossup of 1.2 makes it 36.00.
            n = pellround((q - r) * p, decimals);
            if (grossup != 1.0) n = pellround(n * grossup, decimals);
        }
    } else {
        // From here the received quantity fell or stayed the same, so the commitment may have to
        // come back.
        if (outstanding > 0 && closed) {
            n = 0;
        } else {
            if (!by_quantity) {
                if (outstanding == 0.0 && (closed || r >= first || pellround(first * p, decimals) <= vi)) return 0;
                // If the earlier receipts were not ahead of the invoices, they were not what held
                // the value down, and taking some back changes nothing.
                if (outstanding > 0 && pellround(before.tran_recd_qty * p, decimals) <= before.inv_value_posted)
                    return 0;
                // Take 10 ordered at 5.00, 15.00 invoiced and received falling from 6 to 2.
                // Receipts are now worth 10.00, less than the invoices, so 50.00 - 15.00 = 35.00
                // is outstanding.
                n = pellround(r * p, decimals) >= vi ? p * (q - r) : q * p - vi;
            } else {
                if (outstanding == 0.0 && (closed || r >= first || first <= i)) return 0;
                if (outstanding > 0 && before.tran_recd_qty <= before.tran_inv_qty) return 0;
                // The same choice in units: with 3 invoiced and 2 received, 10 - 3 = 7 units
                // remain.
                n = p * (q - std::max(r, i));
            }
            n = pellround(n, decimals);
        }
    }
    // An outstanding commitment is never below nothing.
    *result = std::max(0.0, n);
    return 1;
}

namespace {

// What one release of an order line's current-terms commitment moves: a
// receipt ("G", movement kind 2) or an invoice ("A", kind 3).
struct release_args {
    int movement_kind = 2;
    const char* reference = nullptr;
    // The header, after and before pointers are dereferenced without a test and must be set. A
    // null link is allowed: the price then comes from the order line.
    const pohead_row* header = nullptr;
    const podet_row* after = nullptr;
    const podetc_row* link = nullptr;
    const podet_row* before = nullptr;
    int decimals = 2;
    double movement = 0;  // negative, or 0 to take the receipt's
    // The receipt's value grossed up by the VAT it cannot recover.
    double grossup = 1.0;
    bool finished = false;
    // An invoice posted in stages: its rows wait in nlintcom.m under the
    // invoice line (source code, line reference) instead of being written.
    bool staged = false;
    const char* source = nullptr;
    const char* line_ref = nullptr;
    // The line's new outstanding value from its first commitment row's.
    std::function<int(double outstanding, double* result, double price)> outstanding;
};

// Spreads one movement over the line's coding rows. For each it locks the first commitment row,
// lowers its outstanding value, writes a movement row beside it and repeats both on the project
// side. Any failure ends the loop and aborts the transaction, so no coding row is left half done.
// Returns 1 on success and 0 on failure.
int release_current(const release_args& a) {
    const char* receipt = a.reference;
    const pohead_row& header = *a.header;
    const podet_row& after = *a.after;
    const podet_row& before = *a.before;
    const podetc_row* link = a.link;
    const int decimals = a.decimals;
    app_context_scope context("po", "commitment_posting", 0);
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const std::string period6 = ponlcom_period6(period);
    const std::vector<char> h = prefixed('O', header);
    const std::vector<char> l = prefixed('O', after);
    const int base_decimals = nl_base_decimals(1);
    const bool order_level = using_da0585() != 0 && key_text("POCOMMST") == "PORDER";
    const double price = link && !order_level ? link->unit_price : after.tran_exp_fcost;
    double received = pellround((after.tran_recd_qty - before.tran_recd_qty) * price, decimals);
    if (a.grossup != 1.0) received = pellround(received * a.grossup, decimals);
    // A receipt's movement comes from the quantities: received going from 2 to 5 at 4.00 gives
    // -12.00, and a reduction gives a positive figure. Other kinds use the movement handed in.
    const double movement = a.movement_kind == 2 ? -received : pellround(a.movement, decimals);
    const std::string currency = text(header.currency_code, 3);
    double line_value = pellround(after.tran_order_qty * after.tran_exp_fcost, decimals);
    // This is the divisor for the shares below, so a line worth nothing must not leave it at zero.
    if (line_value == 0.0) line_value = 1;
    const bool projects = key_text("PR_INSTAL") == "YES";
    const bool finished = a.finished;

    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", after.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);

    // An invoice line already staged counts as done, which keeps a repeated call from staging it
    // twice. The test comes before the transaction, so there is nothing to undo.
    if (a.staged && ponlcom_stage_line_staged(a.source, a.line_ref)) return 1;
    dbi_transaction tx;
    ponlcom_tables tables;
    tables.open(h.data());
    int ok = tables.current >= 0 ? 1 : 0;
    std::string last_key;
    // The remaining figures let the last coding row take what rounding left over. A movement of
    // -10.00 over three equal shares becomes -3.33, -3.33 and -3.34.
    double new_outstanding = 0, remaining_outstanding = 0, remaining_movement = movement;
    bool outstanding_set = false;
    for (size_t c = 0; ok && c < codes.size(); ++c) {
        const ponlcode_row& code = codes[c];
        const bool last = c + 1 == codes.size();
        const double share = code.value / line_value;
        const std::string nominal = text(code.account, 16);
        const int coding_no = std::atoi(text(code.coding_key + 23, 6).c_str());
        char first_key[64];
        // Sequence 1 names the original commitment row of this nominal and coding number; later
        // movements take other keys.
        std::snprintf(first_key, sizeof first_key, "%-16.16s2%-14.14s%6d%6d", nominal.c_str(), after.order_no,
                      coding_no, 1);
        // The movements convert at the rates the commitment was converted at.
        ponlcom_conversion conversion;
        nlcohis_row first{};
        if (!ponlcom_conversion_of(PONLCOM_CURRENT_FILE, tables.current, first_key, currency.c_str(), conversion) ||
            !ponlcom_row_lock(first_key, tables.current, first, true)) {
            ok = 0;
            break;
        }
        // The line's new outstanding value is settled once, from the first coding row, and then
        // shared out. Asking again for later rows would judge them by their own part of the line.
        if (c == 0 && !a.staged) {
            outstanding_set = a.outstanding(first.ostransvalue, &new_outstanding, price) != 0;
            remaining_outstanding = new_outstanding;
        }
        if (outstanding_set) {
            const double os = last ? remaining_outstanding : pellround(share * new_outstanding, decimals);
            first.ostransvalue = std::max(0.0, os);
            first.osbasevalue = conversion.base(first.ostransvalue, first.exrate, base_decimals);
            errcode = dbi_rewrt(tables.current, &first, sizeof first, 0);
            dbi_unlock(tables.current, 0);
            if (errcode < 0 || !ponlcom_vl_os_copy(first, tables.vote)) {
                ok = 0;
                break;
            }
            // What was stored is subtracted, not the raw share, so the last row's remainder agrees
            // with the rows already written.
            remaining_outstanding -= first.ostransvalue;
        } else {
            // The row was locked to be read, so the lock has to go even when nothing is rewritten.
            dbi_unlock(tables.current, 0);
        }

        nlcohis_row release{};
        ponlcom_row_init(a.movement_kind, h.data(), l.data(), release, period);
        char grn[16];
        std::snprintf(grn, sizeof grn, "%-10.10s", receipt ? receipt : "");
        field_set(release.grninvno, grn);
        field_set(release.fulfilled, finished ? "y" : "n");
        release.transvalue = last ? pellround(remaining_movement, decimals) : pellround(share * movement, decimals);
        release.basevalue = conversion.base(release.transvalue, release.exrate, base_decimals);
        // The movement row records the outstanding value as it stands after this release, so it
        // must be filled after the first row has been updated.
        release.ostransvalue = first.ostransvalue;
        release.osbasevalue = first.osbasevalue;
        field_set(release.prcokey_string, ponlcom_next_key('O', tables.current, nominal.c_str(), code.coding_key));
        ponlcom_row_keys('O', l.data(), link, release);
        ponlext_row ext{};
        const bool has_project = projects && ponlcom_line_project(code, ext);
        if (a.staged) {
            ponlcom_stage_extra extra;
            extra.project = has_project ? ext.project_code : "";
            extra.expense = has_project ? ext.exprev_code : "";
            extra.period6 = period6.c_str();
            const std::string reference = order_level || !link ? std::string() : text(link->commit_ref, 14);
            extra.reference = reference.c_str();
            extra.decimals = decimals;
            if (const ponlcom_rates* kept = conversion.kept()) {
                extra.exrate1 = kept->exrate1;
                extra.exrate2 = kept->exrate2;
                std::memcpy(extra.exop1, kept->exop1, sizeof extra.exop1);
                std::memcpy(extra.exop2, kept->exop2, sizeof extra.exop2);
            }
            if (ponlcom_stage_write(a.source, a.line_ref, release, extra) < 0) {
                ok = 0;
                break;
            }
            last_key = text(release.prcokey_string, 43);
            remaining_movement -= release.transvalue;
            // A staged row skips the history, vote and project writes below, which belong to
            // direct posting.
            continue;
        }
        ponlcom_history_write(tables.current, PONLCOM_CURRENT_FILE, release, conversion.kept());
        if (errcode < 0 || (tables.vote >= 0 && ponlcom_vote_copy('O', l.data(), link, release, tables.vote) < 0)) {
            ok = 0;
            break;
        }
        remaining_movement -= release.transvalue;
        // first_key is cut to 37 characters inside, so the mark reaches the rows of this nominal
        // and coding number whatever their sequence.
        if (finished && using_da0585() != 0 && !ponlcom_cohis_fulfil(tables.current, first_key)) {
            ok = 0;
            break;
        }

        if (!has_project) continue;
        prco_record project{};
        // A missing first project row is tolerated, and the movement is still written below. Other
        // errors fail the release.
        const int status = first_project_row(ext, period6, after, project);
        if (status >= 0) {
            // The summary takes a difference, not a balance: an outstanding base value going from
            // 50.00 to 30.00 passes -20.00. The old figure must be saved before it is overwritten.
            const double before_base = project.row.osbasevalue;
            if (outstanding_set) {
                project.row.ostransvalue = first.ostransvalue;
                project.row.osbasevalue = first.osbasevalue;
            }
            const bool rewritten = FileRewrite(PRCO_FILE, PROJECT_SLOT, &project) != 0;
            FileUnlock(PRCO_FILE, PROJECT_SLOT);
            if (!rewritten ||
                !prcom_summary_update(text(ext.project_code, 20).c_str(), text(ext.exprev_code, 20).c_str(),
                                      period6.c_str(), 1, project.row.osbasevalue - before_base, false)) {
                ok = 0;
                break;
            }
        } else if (status != MISSING) {
            ok = 0;
            break;
        }
        prco_record movement_row{};
        prco_row& pr = movement_row.row;
        prcom_next_key('O', code, ext, pr, period6.c_str(), false);
        ponlcom_prco_keys(pr, ext, l.data(), link, period6.c_str(), h.data());
        ponlcom_prco_fill(a.movement_kind, h.data(), l.data(), code, pr, period);
        // These copies come after ponlcom_prco_fill so that the project movement ends up with the
        // same reference, mark and values as the nominal one, rather than with what the fill put
        // there.
        std::memcpy(pr.grninvno, release.grninvno, sizeof pr.grninvno);
        std::memcpy(pr.fulfilled, release.fulfilled, sizeof pr.fulfilled);
        pr.transvalue = release.transvalue;
        pr.basevalue = release.basevalue;
        pr.ostransvalue = release.ostransvalue;
        pr.osbasevalue = release.osbasevalue;
        conversion.keep(PRCO_FILE, movement_row);
        if (!FileWrite(PRCO_FILE, PROJECT_SLOT, &movement_row, 0) ||
            (finished && !ponlcom_prco_fulfil(pr, 'C'))) {
            ok = 0;
            break;
        }
    }
    // What the shares left of a staged invoice goes to its last row.
    if (ok && a.staged && !last_key.empty() && pellround(remaining_movement, decimals) != 0.0 &&
        !ponlcom_stage_add(a.source, a.line_ref, last_key.c_str(), remaining_movement, decimals))
        ok = 0;
    tables.close();
    if (!ok) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}

}  // namespace

// Releases the commitment for one receipt, given the line before and after it. Where current terms
// are not kept there is nothing to do and the answer is 1. The grossup is used for both the
// movement and the outstanding value, and a line closed by the receipt marks its rows fulfilled.
int ponlcom_receipt_release(const char* receipt, const pohead_row& header, const podet_row& after,
                            const podetc_row* link, const podet_row& before, int decimals, const cevat_row* vat,
                            const cevat_ext* vat_x) {
    if (!ponlcom_current_kept()) return 1;
    const double grossup = ponlcom_vat_code_grossup(vat, vat_x);
    release_args a;
    a.reference = receipt;
    a.header = &header;
    a.after = &after;
    a.link = link;
    a.before = &before;
    a.decimals = decimals;
    a.finished = after.status[0] == 'C';
    a.grossup = grossup;
    a.outstanding = [&](double outstanding, double* result, double price) {
        return ponlcom_receipt_outstanding(outstanding, result, after, price, before, decimals, grossup);
    };
    return release_current(a);
}

// Tells whether the line has an original commitment row under at least one of its coding rows. It
// looks in the current-terms table if that is kept, otherwise in the gross one; with neither, the
// answer is 0.
int ponlcom_line_committed(const pohead_row& header, const podet_row& line) {
    const errcode_kept kept;
    const std::vector<char> h = prefixed('O', header);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);
    ponlcom_tables tables;
    tables.open(h.data());
    const int table = tables.current_kept ? tables.current : tables.gross_kept ? tables.gross : -1;
    int committed = 0;
    for (size_t c = 0; table >= 0 && !committed && c < codes.size(); ++c) {
        char key[64];
        std::snprintf(key, sizeof key, "%-16.16s2%-14.14s%6d%6d", text(codes[c].account, 16).c_str(), line.order_no,
                      std::atoi(text(codes[c].coding_key + 23, 6).c_str()), 1);
        nlcohis_row row{};
        committed = dbi_read(table, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0 ? 1 : 0;
    }
    tables.close();
    return committed;
}

// Returns 0 on failure, 1 when the release is done or not needed, and -1 when gross terms were
// posted and staging applies. In that last case the function commits and leaves before the
// current-terms release.
int ponlcom_invoice_release(const char* reference, const char* invoice_line, const pohead_row& header,
                            const podet_row& line, const podetc_row* link, int decimals,
                            const char* invoice_document, const char* vat_extension) {
    const bool staged = using_da0585() != 0 && key_text("POPLPOST") != "DIRECT";
    // Both terms of the invoice line go together: a failure of either
    // leaves nothing of the release.
    dbi_transaction tx;
    if (ponlcom_gross_kept()) {
        if (!ponlcom_invoice_post_gross(invoice_document, invoice_line, header, line, link, decimals, vat_extension)) {
            tx.abort();
            return 0;
        }
        if (staged) return tx.commit() >= 0 ? -1 : 0;
    }
    if (!ponlcom_current_kept()) return tx.commit() >= 0 ? 1 : 0;
    // The two flags differ in case: 'Y' for by quantity, 'y' for completes.
    const bool by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
    const bool completes = invoice_line[PIL_COMPLETES] == 'y';
    const double invoiced = ponlcom_invoice_value(invoice_line, vat_extension, decimals);
    release_args a;
    a.movement_kind = 3;
    a.reference = reference;
    a.header = &header;
    a.after = &line;
    a.link = link;
    // An invoice does not change the received quantity, so the same line serves as before and
    // after. The movement is the invoiced value with its sign turned: 100.00 invoiced moves
    // -100.00.
    a.before = &line;
    a.decimals = decimals;
    a.movement = -invoiced;
    a.finished = completes || ponlcom_line_invoiced(line, decimals) != 0;
    // release_args keeps pointers to these buffers, so they must live until release_current
    // returns.
    char source[8], line_ref[24];
    ponlcom_invoice_keys(invoice_document, invoice_line, source, line_ref);
    a.staged = staged;
    a.source = source;
    a.line_ref = line_ref;
    // The current outstanding value is ignored here; the new one is worked out from the invoice
    // and the line.
    a.outstanding = [&](double, double* result, double unit) {
        return ponlcom_invoice_outstanding(invoiced, result, by_quantity, completes, line, unit, decimals, false);
    };
    if (!release_current(a)) {
        tx.abort();
        return 0;
    }
    return tx.commit() >= 0 ? 1 : 0;
}

int ponlcom_os_recalc(int table, int vote, const char* line_key, int doc_decimals, int base_decimals) {
    return ponlcom_line_recalc(table, vote, line_key, doc_decimals, base_decimals, true);
}
