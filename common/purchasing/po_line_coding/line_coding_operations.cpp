// A purchase line's nominal coding as a whole: deleting, copying, moving,
// rescaling, spreading non-recoverable VAT, and saving and restoring it
// around an edit.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/po_line_coding/line_coding_internal.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/services/using.h"
#include "tables/brazil_taxes.h"

using namespace ponl_detail;

namespace {

// The saved coding of one line: its base rows.
std::vector<ponlcode_row> g_saved;
bool g_saved_made = false;

// Gives -1 when the work was committed and 0 when a step or the commit failed. The transaction
// belongs to the caller, so after a failure it is undone when the caller's scope ends, and every
// change must be made between opening tx and this call.
int finish_tx(dbi_transaction& tx, bool ok) {
    if (!ok) {
        errcode_kept kept;
        return 0;  // the guard aborts
    }
    return tx.commit() >= 0 ? -1 : 0;
}

}  // namespace

// The keys are collected before the first erase, so the deletions do not disturb the reading. A
// total that is passed in is set to 0 first and therefore holds a value even when the line has no
// records.
int ponl_codes_delete(const char* line_key, char letter, double* total) {
    if (total) *total = 0;
    dbi_transaction tx;
    bool ok = true;
    for (const std::string& key : line_keys(prefix_of(letter, line_key))) {
        ponlcode_row row{};
        ponlcode_ext x{};
        // The value has to be read before the record is erased.
        if (read_plain(key, &row, &x) >= 0 && total) *total += row.value;
        if (!erase_record(key)) {
            ok = false;
            break;
        }
    }
    return finish_tx(tx, ok);
}

int ponl_codes_delete_doc(const char* document_key, char letter) {
    int length = 0;
    char search = letter;
    switch (letter) {
        case 'O': case 'R': length = 10; break;
        case 'S': case 'T': length = 16; break;
        case 'I': length = 18; break;
        // 'D' has no records of its own here: it deletes 'R' records, but by a 16-character key
        // instead of the 10 characters that 'R' itself uses.
        case 'D': length = 16; search = 'R'; break;
        // An unknown letter leaves length at 0, and a prefix of the letter alone would match every
        // record under it, hence the fatal error.
        default: er_fatal("Unknown transaction type");
    }
    char prefix[32];
    // Padding to the full length keeps a short number from matching longer ones: "PO1" for 'O' is
    // searched as "PO1" and seven spaces, which does not match "PO12".
    std::snprintf(prefix, sizeof prefix, "%c%-*.*s", search, length, length, document_key ? document_key : "");
    dbi_transaction tx;
    bool ok = true;
    for (const std::string& key : line_keys(prefix)) {
        if (!erase_record(key)) {
            ok = false;
            break;
        }
    }
    return finish_tx(tx, ok);
}

int ponl_codes_copy(char from_letter, const char* from_key, char to_letter, const char* to_key) {
    const std::vector<std::string> keys = line_keys(prefix_of(from_letter, from_key));
    char period[5];
    // Project rows of the copies get this posting period, whereas ponl_codes_move keeps the period
    // of the source row.
    ponl_posting_period(period);
    // The legal-paper row of the source line's first record goes with
    // every copy.
    ponlcol_row lp{};
    bool have_lp = false;
    if (using_legal_paper_doc() && !keys.empty()) {
        have_lp = lp_record_read(LP_READ_EQUAL, 1, keys.front().c_str(), 0, &lp, LP_PO_CODING) != 0;
    }
    dbi_transaction tx;
    bool ok = true;
    int sequence = 0;
    for (const std::string& key : keys) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_plain(key, &row, &x) < 0) continue;
        // Copies are numbered from 0 without gaps, because sequence goes up only after a copy was
        // written.
        ponl_key(to_letter, to_key, sequence, row.coding_key);
        // With this option an order's coding reaches the invoice without its VAT amounts;
        // row.value is copied unchanged.
        if (using_da0361_da0370() && from_letter == 'O' && to_letter == 'I') x.non_recov_vat = x.recovvat = 0;
        // The copy is added as a new record without first looking for one at the target key, as
        // ponl_codes_move does.
        ok = write_record(row, x, false);
        if (ok && have_lp) {
            ponlcol_row copy = lp;
            field_set(copy.coding_key, row.coding_key);
            ok = lp_record_write(LP_WRITE_ADD, 1, &copy, LP_PO_CODING) != 0;
        }
        if (ok && projects_on()) {
            char source[32];
            ponl_key(from_letter, from_key, sequence, source);
            ponlext_row ext{};
            if (FileRead(PONL_EXT_FILE, SLOT, 'D', 1, source, 0, &ext, 0) && errcode == 0) {
                ok = ext_put(row.coding_key, std::string(field_text(ext.project_code)).c_str(),
                             std::string(field_text(ext.exprev_code)).c_str(), period);
            }
            // A source record without a project row is no failure, but the read leaves its status
            // in errcode. It is cleared only while all is well, so that a real failure keeps its
            // status.
            if (ok) errcode = 0;
        }
        if (!ok) break;
        ++sequence;
    }
    return finish_tx(tx, ok);
}

int ponl_codes_move(const char* from_key, const char* to_key, char letter) {
    dbi_transaction tx;
    bool ok = true;
    for (const std::string& key : line_keys(prefix_of(letter, from_key))) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_plain(key, &row, &x) < 0) continue;
        // The project and legal-paper rows must be read before erase_record, which deletes them
        // together with the record.
        ponlext_row ext{};
        const bool had_ext = projects_on() && FileRead(PONL_EXT_FILE, SLOT, 'D', 1,
                                                       const_cast<char*>(std::string(key).c_str()), 0, &ext, 0) &&
                             errcode == 0;
        ponlcol_row lp{};
        const bool had_lp =
            using_legal_paper_doc() && lp_record_read(LP_READ_EQUAL, 1, key.c_str(), 0, &lp, LP_PO_CODING) != 0;
        if (!erase_record(key)) {
            ok = false;
            break;
        }
        char target[32];
        // The part of the key after its first 23 characters is kept, so a moved record keeps its
        // sequence number, gaps included.
        std::snprintf(target, sizeof target, "%c%-22.22s%s", letter, to_key ? to_key : "", key.c_str() + 23);
        field_set(row.coding_key, target);
        ponlcode_row existing{};
        ponlcode_ext existing_x{};
        const int status = read_locked(target, &existing, &existing_x);
        // The target key may be in use: a record found there is locked and rewritten, MISSING
        // means a new one is added, and any other status stops the move.
        ok = (status >= 0 || status == MISSING) && write_record(row, x, status >= 0);
        // The legal-paper row goes with the record to its new key.
        if (ok && had_lp) {
            field_set(lp.coding_key, target);
            ok = lp_record_write(LP_WRITE_ADD, 1, &lp, LP_PO_CODING) != 0;
        }
        if (ok && projects_on()) {
            ok = had_ext ? ext_put(target, std::string(field_text(ext.project_code)).c_str(),
                                   std::string(field_text(ext.exprev_code)).c_str(),
                                   std::string(field_text(ext.period)).c_str())
                         : ext_put(target, "", "", "");
        }
        if (!ok) break;
    }
    return finish_tx(tx, ok);
}

namespace {

// Scales the legal-paper amount of key by factor.
bool rescale_lp(const std::string& key, double factor, int decimals) {
    if (!using_legal_paper_doc()) return true;
    ponlcol_row lp{};
    // A record without a legal-paper row counts as success, as there is nothing to scale.
    if (!lp_record_read(LP_READ_EQUAL, 1, key.c_str(), 1, &lp, LP_PO_CODING)) return true;
    lp.amount = pellround(lp.amount * factor, decimals, 0);
    const bool ok = lp_record_write(LP_WRITE_REWRITE, 1, &lp, LP_PO_CODING) != 0;
    lp_record_unlock(1, LP_PO_CODING);
    return ok;
}

double order_nonrec(const char* vat_code, double value) {
    char code[4];
    std::snprintf(code, sizeof code, "%s", vat_code ? vat_code : "");
    if (_scomp(code, "") == 0) return 0;
    return ponl_vat_amount(code, value, nullptr);
}

}  // namespace

int ponl_codes_rescale(char letter, const char* line_key, double new_total, double old_total, const char* vat_code,
                       int decimals) {
    // With an old total of 0 there is no ratio to scale by, so the rows keep their values and the
    // difference reaches the last record as the remainder. One row of 0 with a new total of 50
    // ends at 50.
    const double factor = old_total == 0 ? 1 : new_total / old_total;
    // 'V' is not a letter of stored records. It selects the 'I' records but has the whole value
    // scaled, non-recoverable VAT included, where a plain 'I' under the same option scales only
    // the net part.
    const bool v_letter = letter == 'V';
    if (v_letter) letter = 'I';
    const bool net_scaled = (using_da0370() && !using_da0361_da0370()) ||
                            (using_da0361_da0370() && letter == 'I' && !v_letter);
    const std::vector<std::string> keys = line_keys(prefix_of(letter, line_key));
    dbi_transaction tx;
    bool ok = true;
    double remainder = new_total;
    for (size_t i = 0; i < keys.size() && ok; ++i) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_locked(keys[i], &row, &x) < 0) {
            ok = false;
            break;
        }
        // A new total of 0 leaves the line with one record of value 0 and erases the others, so
        // the line does not lose its coding altogether.
        if (new_total == 0 && i > 0) {
            ok = erase_record(keys[i]);
            continue;
        }
        if (new_total == 0) {
            row.value = 0;
        } else if (net_scaled) {
            // Here the totals are net and the non-recoverable VAT stays fixed. From 100 to 200, a
            // row of 110 holding 10 of VAT has its net doubled to 200 and becomes 210; the
            // remainder goes down by the net only.
            const double net = pellround((row.value - x.non_recov_vat) * factor, decimals, 0);
            remainder -= net;
            row.value = pellround(net + x.non_recov_vat, decimals, 0);
        } else {
            row.value = pellround(row.value * factor, decimals, 0);
            remainder -= row.value;
        }
        row.base_value = ponl_base_value(row.value, decimals);
        // An order's non-recoverable VAT is calculated afresh from the new value, not scaled, so
        // this must come after row.value is set.
        if (using_da0370() && letter == 'O') x.non_recov_vat = order_nonrec(vat_code, row.value);
        ok = write_record(row, x, true) && rescale_lp(keys[i], factor, decimals);
    }
    // The last record takes up the rounding difference. Three rows of 30 going from 90 to 100
    // become 33.33 each, and the missing 0.01 makes the last one 33.34. The remainder is rounded
    // before the test so that floating-point noise does not cause a needless write.
    if (ok && new_total != 0 && !keys.empty() && pellround(remainder, decimals, 0) != 0) {
        ponlcode_row row{};
        ponlcode_ext x{};
        // The record is read again because the write in the loop released its lock, and its stored
        // value is the one to correct.
        ok = read_locked(keys.back(), &row, &x) >= 0;
        if (ok) {
            row.value = pellround(row.value + remainder, decimals, 0);
            row.base_value = ponl_base_value(row.value, decimals);
            if (using_da0370() && letter == 'O') x.non_recov_vat = order_nonrec(vat_code, row.value);
            ok = write_record(row, x, true);
        }
    }
    return finish_tx(tx, ok);
}


int ponl_invoice_line_rescale(const poinvd_row* line, double old_total, int decimals) {
    if (!line) return 0;
    // The key is the 22 bytes that begin at supplier_no; with the letter they form the
    // 23-character prefix.
    const std::string key(field_text(line->supplier_no, 22));
    // An invoice VAT line's non-recoverable VAT scales with its value.
    const char letter = using_da0361_da0370() && line->line_type[0] == 'V' ? 'V' : 'I';
    // With the flag 'Y' the total comes from quantity and price, so 3 at 2.5 gives 7.5, and the
    // line's stored value is not used.
    const double total = line->value_flag[0] == 'Y' ? pellround(line->qty_invoiced * line->price, decimals, 0)
                                                    : line->value;
    return ponl_codes_rescale(letter, key.c_str(), total, old_total, "", decimals);
}

int ponl_nonrec_vat_spread(const char* line_key, double amount, int decimals) {
    const char letter = using_da0615() ? 'T' : 'I';
    if (!using_da0361_da0370() && pellround(amount, 6, 0) == 0) amount = 0;
    const std::vector<std::string> keys = line_keys(prefix_of(letter, line_key));
    // The net total is needed as the divisor of every share, so it is summed over all records
    // before any is changed.
    double net_total = 0;
    for (const std::string& key : keys) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_plain(key, &row, &x) >= 0) net_total += row.value - x.non_recov_vat;
    }
    dbi_transaction tx;
    bool ok = true;
    double remainder = amount;
    // When either figure rounds to 0 every record gets 0, which also keeps the division below from
    // a zero divisor.
    const bool none = pellround(amount, decimals, 0) == 0 || pellround(net_total, decimals, 0) == 0;
    for (const std::string& key : keys) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_locked(key, &row, &x) < 0) {
            ok = false;
            break;
        }
        // The old non-recoverable VAT is taken out before the new share goes in, so repeated calls
        // do not pile up. Nets of 60 and 40 with an amount of 10 get 6 and 4 and become 66 and 44.
        const double net = row.value - x.non_recov_vat;
        x.non_recov_vat = none ? 0 : pellround(amount * net / net_total, decimals, 0);
        remainder -= x.non_recov_vat;
        row.value = pellround(net + x.non_recov_vat, decimals, 0);
        row.base_value = ponl_base_value(row.value, decimals);
        if (!(ok = write_record(row, x, true))) break;
    }
    if (ok && !none && !keys.empty() && pellround(remainder, decimals, 0) != 0) {
        ponlcode_row row{};
        ponlcode_ext x{};
        ok = read_locked(keys.back(), &row, &x) >= 0;
        if (ok) {
            row.value = pellround(row.value + remainder, decimals, 0);
            // The remainder goes into both the value and the VAT share, so the record's net stays
            // the same. An amount of 10 over three equal nets gives 3.33 each, then 3.34 on the
            // last.
            x.non_recov_vat = pellround(x.non_recov_vat + remainder, decimals, 0);
            row.base_value = ponl_base_value(row.value, decimals);
            ok = write_record(row, x, true);
        }
    }
    return finish_tx(tx, ok);
}

double ponl_nonrec_vat_total(const char* line_key) {
    double total = 0;
    for (const std::string& key : line_keys(prefix_of('I', line_key))) {
        ponlcode_row row{};
        ponlcode_ext x{};
        if (read_plain(key, &row, &x) >= 0) total += x.non_recov_vat;
    }
    // Whatever status the reads left is cleared, and a record that could not be read is simply
    // missing from the sum.
    errcode = 0;
    return total;
}

// There is one saved list for the whole process, so a second save replaces the first even when it
// is for another line.
int ponl_codes_save_list(const char* line_key, char letter) {
    g_saved.clear();
    g_saved_made = true;
    for (const std::string& key : line_keys(prefix_of(letter, line_key))) {
        ponlcode_row row{};
        char k[32];
        std::snprintf(k, sizeof k, "%s", key.c_str());
        if (FileRead(PONL_FILE, SLOT, 'D', 1, k, 0, &row, 0) && errcode == 0) g_saved.push_back(row);
    }
    errcode = 0;
    return -1;
}

int ponl_codes_restore_list(const char* line_key, char letter) {
    dbi_transaction tx;
    bool ok = true;
    // The erasing and the writing back share one transaction, so if a saved row cannot be written
    // the line's present records come back.
    for (const std::string& key : line_keys(prefix_of(letter, line_key))) {
        if (!(ok = erase_record(key))) break;
    }
    const std::string prefix = prefix_of(letter, line_key);
    for (const ponlcode_row& row : g_saved) {
        if (!ok) break;
        // Saved rows of another line or letter are passed over. Restoring a line that was not the
        // one saved therefore only erases its coding.
        if (std::strncmp(row.coding_key, prefix.c_str(), prefix.size()) != 0) continue;
        FileWrite(PONL_FILE, SLOT, &row, 0);
        // Success is judged by errcode, not by the result of FileWrite.
        ok = errcode >= 0;
    }
    return finish_tx(tx, ok);
}

// Call this only once no restore is to follow, since ponl_codes_restore_list would then erase the
// line's records and have nothing to write back.
void ponl_codes_list_free() {
    g_saved.clear();
    g_saved_made = false;
}
