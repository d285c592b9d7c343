// The coding rows of one line: loaded from its records for the screen and
// stored back as its records, renumbered from "000000".
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/ledgers/vat/vat.h"
#include "common/purchasing/po_line_coding/line_coding_internal.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"
#include "tables/purchase_invoices.h"
#include "tables/purchase_orders.h"
#include "tables/requisitions.h"

using namespace ponl_detail;

namespace {

// The VAT code of the document line a coding record belongs to, "" when
// the line or its code is missing: invoice and contract lines in
// poinvd.m, order and debit-note lines in podet.m, requisition lines in
// poreqd.m.
std::string document_line_vat_code(char letter, const std::string& line_key) {
    const errcode_kept kept;
    char key[32];
    // Reads one document line and takes the 3 characters found at a byte offset in its raw row.
    // The offsets and key widths passed below are tied to the table layouts and must change with
    // them. A line that cannot be read gives an empty code.
    auto read_code = [&](int file, int key_length, int offset, int row_size) -> std::string {
        // The key is cut or padded to the width of the target table's key, which is shorter than
        // the 22-character line key for orders and requisitions.
        std::snprintf(key, sizeof key, "%-*.*s", key_length, key_length, line_key.c_str());
        std::vector<char> row(static_cast<size_t>(row_size));
        const int h = FileOpen(file, SLOT);
        if (h < 0 || dbi_read(h, DBI_EQUAL, key, 1, 0, row.data(), row_size) < 0) return "";
        return std::string(trim(field_text(row.data() + offset, 3)));
    };
    if (letter == 'I' || letter == 'S') return read_code(49, 22, 178, sizeof(poinvd_row));
    if (letter == 'O' || letter == 'T') return read_code(47, 14, 494, sizeof(podet_row));
    if (letter == 'R') return read_code(256, 15, 257, sizeof(poreqd_row));
    return "";
}

// Adds a zeroed row at the tail, so the list keeps the order of the calls. The list owns the row
// until ponl_rows_free.
ponl_row* append(ponl_row** head, const char* fatal_text) {
    ponl_row* row = new (std::nothrow) ponl_row{};
    if (!row) er_fatal(fatal_text);
    if (!*head) {
        *head = row;
        return row;
    }
    ponl_row* last = *head;
    while (last->next) last = last->next;
    last->next = row;
    row->prev = last;
    return row;
}

// A row without an account ends the list for ponl_codes_store, even if more rows follow it.
bool row_blank(const ponl_row* row) { return !row || _scomp(row->account, "") == 0; }

}  // namespace

// Takes a full record key or just its 23-character prefix, since only the letter and the line key
// are looked at. vat_code must hold 4 bytes and vat_inc 2.
void ponl_row_vat_default(const char* coding_key, char* vat_code, char* vat_inc) {
    // The document line's own code: an invoice or contract line's flag
    // follows its code; order, debit-note and requisition lines keep no
    // inclusive flag of their own, so theirs is the purchasing default.
    std::string code;
    const char letter = coding_key ? coding_key[0] : ' ';
    const std::string line_key = coding_key && *coding_key ? std::string(field_text(coding_key + 1, 22)) : "";
    if (!line_key.empty()) code = document_line_vat_code(letter, line_key);
    if (code.empty()) {
        std::snprintf(vat_code, 4, "%-3.3s", syskey_value("POVATCODE"));
        std::snprintf(vat_inc, 2, "%s", syskey_yes("POINCPRICE", "00") ? "y" : "n");
        return;
    }
    std::snprintf(vat_code, 4, "%-3.3s", code.c_str());
    if (letter == 'I' || letter == 'S') std::snprintf(vat_inc, 2, "%s", vat_included_amount(1, vat_code) != 0 ? "y" : "n");
    else std::snprintf(vat_inc, 2, "%s", syskey_yes("POINCPRICE", "00") ? "y" : "n");
}

// Adds one row per stored record behind whatever *head already holds, and returns the number of
// rows added. It is at least 1, because a line without records gets a default row.
int ponl_codes_load(const char* prefix, ponl_row** head, double line_value, const char* analysis,
                    const char* first_segment, const char* category, int decimals) {
    (void)decimals;
    int count = 0;
    for (const std::string& key : line_keys(prefix)) {
        ponlcode_row rec{};
        ponlcode_ext x{};
        if (read_plain(key, &rec, &x) < 0) continue;
        ponl_row* row = append(head, "restore from back up");
        field_set(row->account, std::string(field_text(rec.account)).c_str());
        field_set(row->job, std::string(field_text(rec.job_code)).c_str());
        field_set(row->job_expense, std::string(field_text(rec.job_expense_code)).c_str());
        if (projects_on()) {
            ponlext_row ext{};
            char k[32];
            std::snprintf(k, sizeof k, "%s", key.c_str());
            if (FileRead(PONL_EXT_FILE, SLOT, 'D', 1, k, 0, &ext, 0) && errcode == 0) {
                field_set(row->project, std::string(field_text(ext.project_code)).c_str());
                field_set(row->exprev, std::string(field_text(ext.exprev_code)).c_str());
            }
        }
        if (using_da0940()) ponl_row_vat_default(key.c_str(), row->vat_code, row->vat_inc);
        row->value = rec.value;
        if (using_da0370()) {
            row->non_recov_vat = x.non_recov_vat;
            // Undoes the addition made by ponl_codes_store for invoices: a net value of 100 with 5
            // of non-recoverable VAT is stored as 105 and shown as 100 again.
            if (prefix[0] == 'I') row->value = rec.value - x.non_recov_vat;
        }
        ++count;
    }
    errcode = 0;
    if (count > 0) return count;
    // Nothing is stored yet, so the screen starts with one row that carries the default account
    // and the whole line value.
    ponl_row* row = append(head, "restore from back up");
    ponl_default_account(row->account, category, analysis, first_segment);
    if (using_da0940()) ponl_row_vat_default(prefix, row->vat_code, row->vat_inc);
    row->value = line_value;
    return 1;
}

// Pairs the rows with the stored records by position and numbers them from zero. With records
// 000000, 000002 and 000005 and two rows, the first row rewrites 000000, the second replaces
// 000002 with 000001, and 000005 is erased. If the first row has no account, the whole coding of
// the line is erased. Returns -1 on success and 0 on failure.
int ponl_codes_store(const char* prefix, ponl_row* head, const char* vat_code, int decimals) {
    char period[5];
    ponl_posting_period(period);
    const char letter = prefix[0];
    const std::vector<std::string> stored = line_keys(prefix);
    const bool vat_split = using_da0361_da0370();
    char code[4];
    // One buffer serves the whole loop, so a blank code filled in by ponl_vat_amount stays the
    // same for the later rows.
    std::snprintf(code, sizeof code, "%s", vat_code ? vat_code : "");

    double sum_value = 0, sum_recov = 0, sum_nonrec = 0;
    dbi_transaction tx;
    bool ok = true;
    std::string failed_key;
    size_t k = 0;
    for (ponl_row* r = head; r && !row_blank(r) && ok; r = r->next, ++k) {
        ponlcode_row rec{};
        ponlcode_ext x{};
        const bool existing = k < stored.size();
        // Extension columns this store does not set keep the values of the
        // record stored at this position.
        if (existing && read_locked(stored[k], &rec, &x) < 0) {
            ok = false;
            failed_key = stored[k];
            break;
        }
        char key[32];
        std::snprintf(key, sizeof key, "%-23.23s%06d", prefix, static_cast<int>(k));
        field_set(rec.coding_key, key);
        field_set(rec.account, r->account);
        field_set(rec.job_code, r->job);
        field_set(rec.job_expense_code, r->job_expense);
        double value = r->value;
        if (vat_split) {
            // The last row stored takes up the rounding differences, so it has to be recognised
            // before its amounts are rounded.
            const bool last = !r->next || row_blank(r->next);
            double nonrec = 0, recov = 0;
            if (letter == 'I') {
                // Invoice rows bring their own non-recoverable VAT; for other documents it is
                // calculated from the code.
                nonrec = r->non_recov_vat;
                recov = r->value;
            } else {
                nonrec = ponl_vat_amount(code, r->value, &recov);
            }
            sum_value += r->value;
            sum_recov += pellround(recov, decimals, 0);
            sum_nonrec += pellround(nonrec, decimals, 0);
            if (last) {
                double total_recov = 0, total_nonrec = 0;
                if (letter == 'I') {
                    total_recov = sum_value;
                } else {
                    total_nonrec = ponl_vat_amount(code, sum_value, &total_recov);
                    // Makes the rounded parts add up to the rounded total. Three rows with 0.024
                    // of non-recoverable VAT round to 0.02 each, 0.06 together, but the total of
                    // 0.072 rounds to 0.07. The last row gets the missing 0.01 and is stored as
                    // 0.03.
                    nonrec += pellround(total_nonrec, decimals, 0) - sum_nonrec;
                }
                recov += pellround(total_recov, decimals, 0) - sum_recov;
            }
            x.non_recov_vat = pellround(nonrec, decimals, 0);
            x.recovvat = pellround(recov, decimals, 0);
            if (letter == 'I') value = r->value + x.non_recov_vat;
        }
        rec.value = value;
        rec.base_value = ponl_base_value(value, decimals);
        // The new key cannot meet a record still waiting its turn: stored keys are in ascending
        // order, so the number at position k is at least k and the later ones are higher.
        if (existing && stored[k] != key) {
            // Renumbered: the old record goes, the new key takes its place.
            ponlcol_row lp{};
            // Read before erase_record, which removes it along with the coding record, so that it
            // can be added again under the new key.
            const bool had_lp = using_legal_paper_doc() &&
                                lp_record_read(LP_READ_EQUAL, 1, stored[k].c_str(), 0, &lp, LP_PO_CODING) != 0;
            ok = erase_record(stored[k]) && write_record(rec, x, false);
            if (ok && had_lp) {
                field_set(lp.coding_key, key);
                ok = lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_CODING) != 0;
            }
        } else {
            ok = write_record(rec, x, existing);
            if (ok && !existing && using_legal_paper_doc()) {
                ponlcol_row lp{};
                field_set(lp.coding_key, key);
                ok = lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_CODING) != 0;
            }
        }
        if (ok && projects_on()) {
            // Runs after the renumbering, which erased the project record of the old key. A row
            // without a project must not leave an earlier one behind.
            ok = _scomp(r->project, "") != 0 ? ext_put(key, r->project, r->exprev, period) : ext_erase(key);
        }
        if (!ok) failed_key = key;
    }
    // k is now the number of rows stored, so the records from that position on have no row left
    // and are removed.
    for (size_t i = k; ok && i < stored.size(); ++i) {
        if (!erase_record(stored[i])) {
            ok = false;
            failed_key = stored[i];
        }
    }
    if (!ok) {
        errcode_kept kept;
        write_failed(failed_key);
        return 0;
    }
    // The changes take effect together here; the failure return above is taken before the commit.
    if (tx.commit() < 0) {
        write_failed(prefix);
        return 0;
    }
    return -1;
}

// Takes next before the row is deleted, and clears the caller's pointer so that the list can be
// loaded again. A null head or an empty list is accepted.
void ponl_rows_free(ponl_row** head) {
    ponl_row* r = head ? *head : nullptr;
    while (r) {
        ponl_row* next = r->next;
        delete r;
        r = next;
    }
    if (head) *head = nullptr;
}
