// Upkeep of the commitment history as a whole: the outstanding values of
// an order line worked out again from its movements, the close-out of an
// order line's open gross commitment, and the run that gives the values
// of "R" releases back to the commitments they released.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/po_numbers.h"

namespace {

constexpr int PRCOG_FILE = 982;
// Slot for the project commitment rows that are rewritten here. ponlcom_rrows_undo reads the
// release rows through slot 4, so unlocking a commitment row in this slot names a different slot
// from the release being worked on.
constexpr int PROJECT_SLOT = 2;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

std::string key_text(const char* name) {
    char buffer[40] = {};
    // A system key that cannot be read gives an empty text. The tests below then take PR_INSTAL as
    // off and NLCOMMCURR as not "YES".
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}

// Rewrites the history row of key with the outstanding value os (never
// below 0), its base value by the conversion of its commitment. 1, or 0
// after a failed rewrite.
int set_outstanding(int table, const ponlcom_conversion& conversion, const std::string& key, double os,
                    int doc_decimals, int base_decimals, nlcohis_row* out = nullptr) {
    nlcohis_row row{};
    // A row that is missing counts as done and leaves *out untouched; any other failure to lock is
    // an error.
    if (!ponlcom_row_lock(key.c_str(), table, row, false)) return errcode == MISSING ? 1 : 0;
    row.ostransvalue = std::max(0.0, pellround(os, doc_decimals));
    // The base value comes from the rounded, floored outstanding value, so the two columns agree
    // and a 0 outstanding converts from 0.
    row.osbasevalue = conversion.base(row.ostransvalue, row.exrate, base_decimals);
    errcode = dbi_rewrt(table, &row, sizeof row, 0);
    dbi_unlock(table, 0);
    if (out) *out = row;
    return errcode >= 0 ? 1 : 0;
}

}  // namespace

// Works in three passes: copy the line's rows in key 2 order, fetch the rates of their
// commitments, then replay the movements per nominal code and rewrite the rows. A failure returns
// 0 at once with earlier rewrites in place, so undoing them is up to the caller's transaction.
int ponlcom_line_recalc(int table, int vote, const char* line_key, int doc_decimals, int base_decimals,
                        bool vote_always, int file) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%-14.14s", line_key);
    // The rows are copied because the locking reads later move the table's position, which would
    // upset a scan still under way.
    struct movement {
        std::string key1, key2, type, currency;
        double value;
    };
    std::vector<movement> rows;
    {
        char key[64];
        std::snprintf(key, sizeof key, "%s", prefix);
        nlcohis_row row{};
        // Sets the position in key 2 only: no row is asked for and the status is not tested. The
        // NEXT reads deliver the rows and stop at the first key that does not begin with the 14
        // characters.
        dbi_read(table, DBI_EQUAL, key, 2, 0, nullptr, 0);
        while (dbi_read(table, DBI_NEXT, key, 2, 0, &row, sizeof row) >= 0 &&
               std::strncmp(row.prcokey2_string, prefix, 14) == 0)
            rows.push_back({text(row.prcokey_string, 43), text(row.prcokey2_string, 43), text(row.transtype, 2),
                            text(row.currency, 4), row.transvalue});
    }
    // The rates of each commitment, read before any row is locked (the
    // look moves the table's position).
    std::map<std::string, ponlcom_conversion> conversions;
    for (const movement& m : rows) {
        // The first 37 characters of key 1 name the commitment and the last 6 hold the sequence,
        // so a "C" row and its movements share one conversion.
        const std::string commitment = m.key1.substr(0, 37);
        if (conversions.count(commitment)) continue;
        if (!ponlcom_conversion_of(file, table, m.key1.c_str(), m.currency.c_str(), conversions[commitment])) return 0;
    }
    const auto conversion_of = [&](const std::string& key) -> const ponlcom_conversion& {
        return conversions[key.substr(0, 37)];
    };
    // Rows whose key 2 agrees in its first 30 characters form one group. They stand next to each
    // other because the scan ran in key 2 order.
    for (size_t start = 0; start < rows.size();) {
        size_t end = start;
        while (end < rows.size() && rows[end].key2.compare(0, 30, rows[start].key2, 0, 30) == 0) ++end;
        double c = 0, g = 0, a = 0;
        std::string commitment_key;
        double os = 0;
        // Movements carry negative values, so the smaller of a and g is the larger release. With C
        // 100, G -40, A -30, G -20 the movement rows get 60, 60 and 40. The "C" row must come
        // before its movements, since c is still 0 until it is read.
        for (size_t i = start; i < end; ++i) {
            const movement& m = rows[i];
            if (m.type == "C") {
                c = m.value;
                commitment_key = m.key1;
                continue;
            }
            // Other types, such as "R" and "X", do not count towards the outstanding value.
            if (m.type != "G" && m.type != "A") continue;
            (m.type == "G" ? g : a) += m.value;
            const double grown = std::fabs(m.type == "G" ? g : a);
            // Receipts or invoices beyond the commitment leave 0: C 100 with G -120 gives 0, not
            // -20.
            os = grown > c ? 0.0 : c + std::min(a, g);
            if (!set_outstanding(table, conversion_of(m.key1), m.key1, os, doc_decimals, base_decimals)) return 0;
        }
        const double released = std::min(a, g);
        os = std::fabs(released) > c ? 0.0 : c + released;
        if (!commitment_key.empty() &&
            !set_outstanding(table, conversion_of(commitment_key), commitment_key, os, doc_decimals, base_decimals))
            return 0;
        nlcohis_row last{};
        // The group's last row gets the final value whatever its type, and is handed back in last
        // as the row whose values go to the vote ledger.
        if (!set_outstanding(table, conversion_of(rows[end - 1].key1), rows[end - 1].key1, os, doc_decimals,
                             base_decimals, &last))
            return 0;
        // A negative vote means no vote ledger is open. vote_always skips the look at NLCOMMCURR.
        if (vote >= 0 && (vote_always || key_text("NLCOMMCURR") != "YES") && !ponlcom_vl_os_copy(last, vote)) return 0;
        start = end;
    }
    return 1;
}

int ponlcom_order_close_gross(const char* reference, const pohead_row& header, const podet_row& line,
                              const podetc_row* link) {
    if (!ponlcom_gross_kept()) return 1;
    // The posting routines expect header and line behind a one-letter prefix, hence buffers one
    // byte longer than the rows.
    std::vector<char> h(1 + sizeof header), l(1 + sizeof line);
    h[0] = 'O';
    std::memcpy(h.data() + 1, &header, sizeof header);
    l[0] = 'O';
    std::memcpy(l.data() + 1, &line, sizeof line);
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const std::string period6 = ponlcom_period6(period);
    const bool projects = key_text("PR_INSTAL") == "YES";
    char prefix[24];
    // The 14 characters starting at order_no are the order number (10) and the line number (4).
    std::snprintf(prefix, sizeof prefix, "O%-14.14s", line.order_no);
    const std::vector<ponlcode_row> codes = ponlcom_line_codes(prefix);
    dbi_beginx();
    ponlcom_tables tables;
    tables.open(h.data());
    int ok = tables.gross >= 0 ? 1 : 0;
    for (size_t c = 0; ok && c < codes.size(); ++c) {
        const ponlcode_row& code = codes[c];
        const std::string nominal = text(code.account, 16);
        char first_key[64];
        // Key 1 of the commitment row: nominal code (16), '2' for an order, order line (14),
        // coding row number (6) and sequence 1 (6), 43 characters in all. The number goes through
        // atoi so that it is right-aligned again, "3" becoming five blanks and a 3.
        std::snprintf(first_key, sizeof first_key, "%-16.16s2%-14.14s%6d%6d", nominal.c_str(), line.order_no,
                      std::atoi(text(code.coding_key + 23, 6).c_str()), 1);
        nlcohis_row first{};
        // A coding row whose commitment cannot be locked is passed over together with its project
        // side; the close goes on with the next one.
        if (!ponlcom_grow_lock(first_key, tables.gross, first, true)) continue;
        first.ostransvalue = 0;
        first.osbasevalue = 0;
        errcode = dbi_rewrt(tables.gross, &first, sizeof first, 0);
        dbi_unlock(tables.gross, 0);
        // Failures leave the loop rather than the function, so that the tables are closed and the
        // transaction aborted below.
        if (errcode < 0) {
            ok = 0;
            break;
        }
        char close_key[48] = {};
        // Fills close_key with the key of the new "X" row, which the project movement further down
        // needs in order to mirror it.
        if (!ponlcom_close_movement(tables.gross, reference, close_key, period, code, l.data(), h.data(), link)) {
            ok = 0;
            break;
        }
        ponlext_row ext{};
        if (!projects || !ponlcom_line_project(code, ext)) continue;
        prco_record project{};
        char pk[80];
        // Project key of 67 characters: project (20), expense (20), period YYYYPP (6), '2', order
        // line (14) and sequence 1 (6). Without a row under this key the coding row has no project
        // side to close.
        std::snprintf(pk, sizeof pk, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", text(ext.project_code, 20).c_str(),
                      text(ext.exprev_code, 20).c_str(), period6.c_str(), line.order_no, 1);
        const int status = ponlcom_project_row_lock(PRCOG_FILE, pk, project);
        if (status == MISSING) continue;
        if (status < 0) {
            ok = 0;
            break;
        }
        // Kept before the columns are cleared, because the bill-of-materials total and the
        // summaries must fall by this amount: 250 outstanding posts -250 to both.
        const double project_off = project.row.osbasevalue;
        project.row.ostransvalue = 0;
        project.row.osbasevalue = 0;
        const bool rewritten = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &project) != 0;
        FileUnlock(PRCOG_FILE, PROJECT_SLOT);
        // The steps run from left to right and stop at the first failure, which aborts the whole
        // close. The bill-of-materials total is touched only under DA0552.
        if (!rewritten ||
            (using_da0552() != 0 && !ponlcom_pbom_total(std::string(line.order_no, 14).c_str(), -project_off)) ||
            !prcom_summary_update(text(ext.project_code, 20).c_str(), text(ext.exprev_code, 20).c_str(),
                                  period6.c_str(), 1, -project_off, true) ||
            !ponlcom_project_movement(tables.gross, code, ext, period6.c_str(), close_key, l.data(), h.data(), link,
                                      'G', 'X', ' ')) {
            ok = 0;
            break;
        }
    }
    tables.close();
    if (!ok) {
        dbi_abortx();
        return 0;
    }
    return dbi_commitx() >= 0 ? 1 : 0;
}

// Adds a release back to the first row (sequence 1) of its commitment. The release is negative, so
// subtracting it raises the outstanding value: 70 less -30 gives 100. A missing commitment has
// nothing to restore and counts as done. The caller erases the release.
int ponlcom_rrow_undo(const nlcohis_row& movement, int table) {
    char key[64];
    std::snprintf(key, sizeof key, "%-37.37s%6d", movement.prcokey_string, 1);
    nlcohis_row commitment{};
    if (!ponlcom_grow_lock(key, table, commitment, false)) return errcode == MISSING ? 1 : 0;
    commitment.ostransvalue -= movement.transvalue;
    commitment.osbasevalue -= movement.basevalue;
    errcode = dbi_rewrt(table, &commitment, sizeof commitment, 0);
    dbi_unlock(table, 0);
    return errcode >= 0 ? 1 : 0;
}

// Does for a project release what ponlcom_rrow_undo does for a history row, then raises the gross
// summaries by the same base value. The commitment shares the first 61 characters of the key.
int ponlcom_rrow_undo_project(const prco_row& movement) {
    char key[80];
    std::snprintf(key, sizeof key, "%-61.61s%6d", movement.prcokey_string, 1);
    prco_record commitment{};
    if (!FileRead(PRCOG_FILE, PROJECT_SLOT, 'D', 1, key, 1, &commitment, 0)) return errcode == MISSING ? 1 : 0;
    commitment.row.ostransvalue -= movement.transvalue;
    commitment.row.osbasevalue -= movement.basevalue;
    const bool ok = FileRewrite(PRCOG_FILE, PROJECT_SLOT, &commitment) != 0;
    FileUnlock(PRCOG_FILE, PROJECT_SLOT);
    if (!ok) return 0;
    // Taken at its full 67 characters, trailing blanks included, because project, expense and
    // period are cut out by fixed position.
    const std::string k(movement.prcokey_string, 67);
    return prcom_summary_update(k.substr(0, 20).c_str(), k.substr(20, 20).c_str(), k.substr(40, 6).c_str(), 1,
                                -movement.basevalue, true);
}

// Gives back and erases in one transaction over history and project rows. A release given back but
// left standing would be added a second time by the next run.
int ponlcom_rrows_undo() {
    if (!ponlcom_gross_kept()) return 1;
    dbi_beginx();
    ponlcom_tables tables;
    // No one order: the tables of this company (a header with a blank
    // company, as long as the prefixed header is).
    std::vector<char> header(PONLCOM_DOC_MAX, 0);
    header[0] = 'O';
    tables.open(header.data());
    int ok = tables.gross >= 0 ? 1 : 0;
    std::vector<std::string> keys;
    {
        nlcohis_row row{};
        // The keys are collected first, since giving back and erasing move the position this scan
        // depends on.
        for (int mode = DBI_FIRST; ok && dbi_read(tables.gross, mode, nullptr, 1, 0, &row, sizeof row) >= 0;
             mode = DBI_NEXT)
            if (row.transtype[0] == 'R') keys.push_back(text(row.prcokey_string, 43));
    }
    for (const std::string& k : keys) {
        nlcohis_row movement{};
        if (!ponlcom_grow_lock(k.c_str(), tables.gross, movement, false)) continue;
        // This read only fetched the release's values; its lock is dropped before
        // ponlcom_rrow_undo locks the commitment row in the same table.
        dbi_unlock(tables.gross, 0);
        // The release is locked again after its value is given back, because the undo left the
        // table on the commitment row and dbi_erase takes no key.
        if (!ponlcom_rrow_undo(movement, tables.gross) || !ponlcom_grow_lock(k.c_str(), tables.gross, movement, false)) {
            ok = 0;
            break;
        }
        // Under DA0659 the row has rate columns in an extension, so it is erased through the
        // catalogue file rather than from the table alone.
        if (using_da0659() != 0)
            FileErasex(PONLCOM_GROSS_FILE, 0, tables.gross, k.c_str(), 1);
        else
            errcode = dbi_erase(tables.gross, 0);
        dbi_unlock(tables.gross, 0);
        if (errcode < 0) {
            ok = 0;
            break;
        }
    }
    if (ok && key_text("PR_INSTAL") == "YES") {
        std::vector<std::string> project_keys;
        prco_record row{};
        char key[80] = {};
        for (char mode = 'F'; FileRead(PRCOG_FILE, 4, mode, 1, key, 0, &row, 0); mode = 'N')
            if (row.row.transtype[0] == 'R') project_keys.push_back(text(row.row.prcokey_string, 67));
        for (const std::string& k : project_keys) {
            std::snprintf(key, sizeof key, "%s", k.c_str());
            // Read without lock, just for the values; a release that can no longer be read is
            // skipped.
            if (!FileRead(PRCOG_FILE, 4, 'D', 1, key, 0, &row, 0)) continue;
            if (!ponlcom_rrow_undo_project(row.row)) {
                ok = 0;
                break;
            }
            std::snprintf(key, sizeof key, "%s", k.c_str());
            // Read again, this time with lock, so that FileErase, which is given no key, acts on
            // this release. Here a missing row is a failure, as its value has already been given
            // back.
            if (!FileRead(PRCOG_FILE, 4, 'D', 1, key, 1, &row, 0) || !FileErase(PRCOG_FILE, 4)) {
                ok = 0;
                break;
            }
            FileUnlock(PRCOG_FILE, 4);
        }
    }
    tables.close();
    if (!ok) {
        dbi_abortx();
        return 0;
    }
    return dbi_commitx() >= 0 ? 1 : 0;
}
