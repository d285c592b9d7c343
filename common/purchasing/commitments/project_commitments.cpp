// Project commitments: the four project summaries a commitment adds to,
// for the committing project and every project above it, the removal of a
// document's or an order line's project rows, and the audit listing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/project_bom.h"
#include "tables/requisition_headers.h"

namespace {

// Keeps running totals of committed value per project and takes them back when commitments are
// removed. prcom_summary_update looks up the expense code, then climbs from the given project
// through its parents, and summary_add changes one row in each of the four summary tables at every
// step. The reversal functions first gather the keys of the rows to remove, then erase them one at
// a time and send the negated base value through the same climb. A return of 0 leaves the writes
// made so far standing, so undoing them is up to the caller. The audit listing only reads.
constexpr int PRPJ_FILE = 339;
constexpr int PRER_FILE = 335;
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int SUMMARY_SLOT = 2;
// The reversal walks and erases in slot 4 while the summaries it updates are locked and rewritten
// in slot 2, so neither disturbs the other's current row.
constexpr int REVERSE_SLOT = 4;
constexpr int DUMP_SLOT = 3;
// Deeper project hierarchies than this are taken for a loop.
constexpr int MAX_PROJECT_DEPTH = 64;

// Returns an owned copy, so the value stays good after the record buffer is read into again.
std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }


// One summary table: its file numbers in current and gross terms, key
// widths (NUL not counted), whether it has a second key, where its third
// amount lies and the pop-up of a held row.
struct summary {
    int current;
    int gross;
    int length;
    int key_width;
    bool second_key;
    // Offset in the row, which is the key or keys, each with its NUL, followed by 8-byte amounts.
    // With one key of 26 the amounts start at 27 and the third lies at 27 + 16 = 43; with two keys
    // of 36 they start at 74 and it lies at 90.
    size_t third_amount;
    // Serves both as the pop-up and as the run log message when the wait for the row is given up.
    const char* locked;
};
constexpr summary kProject{355, 1039, 59, 26, false, 43, "proj_summ_locked"};
constexpr summary kGroup{356, 1040, 106, 36, true, 90, "prj_exp_gp_locked"};
constexpr summary kExpense{358, 1041, 126, 46, true, 110, "prj_exp_summ_locked"};
constexpr summary kType{357, 1042, 126, 46, true, 110, "prj_exp_type_locked"};

// Adds amount to the summary row (key parts: project, middle, period), at
// level 1 to the third amount, level 2 to the fourth; a missing row is
// made. 1, or 0 after a failed write.
int summary_add(const summary& t, const std::string& project, const std::string& middle, const std::string& period,
                int level, double amount, bool gross, const std::string& shown) {
    const int decimals = nl_base_decimals(1);
    const int file = gross ? t.gross : t.current;
    char key1[64], key2[64];
    if (t.second_key) {
        // Project (20) and period (6) take 26 characters of every key, so the middle part gets the
        // rest: 36 - 26 = 10 for kGroup, 46 - 26 = 20 for kExpense and kType.
        const int m = t.key_width - 26;
        // Each part is padded and cut to its exact width, because the rows are found by whole
        // fixed-width keys. The second key holds the same parts with the middle one first.
        std::snprintf(key1, sizeof key1, "%-20.20s%-*.*s%-6.6s", project.c_str(), m, m, middle.c_str(), period.c_str());
        std::snprintf(key2, sizeof key2, "%-*.*s%-20.20s%-6.6s", m, m, middle.c_str(), project.c_str(), period.c_str());
    } else {
        std::snprintf(key1, sizeof key1, "%-20.20s%-6.6s", project.c_str(), period.c_str());
        key2[0] = 0;
    }
    char row[160] = {};
    char k[64];
    row_lock_policy policy;
    policy.popup = t.locked;
    policy.popup_text = shown.c_str();
    policy.give_up = [&] { runlog_write(fmsg(t.locked, shown)); };
    const int status = wait_for_row_lock(
        [&] {
            // The key is filled in again for each attempt, since FileRead takes it as a writable
            // buffer. The 1 after the key asks for the row lock; plain reads here pass 0.
            std::snprintf(k, sizeof k, "%s", key1);
            FileRead(file, SUMMARY_SLOT, 'D', 1, k, 1, row, 0);
            return errcode;
        },
        policy);
    // The amount for level 2 lies one double after the one for level 1; in kGroup that is 90 and
    // 98.
    const size_t at = t.third_amount + (level == 1 ? 0 : 8);
    // No row yet for this key. The buffer is cleared first so that the amounts not set here start
    // at zero.
    if (status == MISSING || status == ENDFILE) {
        std::memset(row, 0, sizeof row);
        field_set(row, static_cast<size_t>(t.key_width) + 1, key1);
        if (t.second_key) field_set(row + t.key_width + 1, static_cast<size_t>(t.key_width) + 1, key2);
        field_put_double(row + at, pellround(amount, decimals));
        return FileWrite(file, SUMMARY_SLOT, row, 0) ? 1 : 0;
    }
    // The lock was not obtained, so nothing has been changed.
    if (status < 0) return 0;
    // Rounding the new total, and not just the amount added, keeps binary fractions from building
    // up over many postings.
    field_put_double(row + at, pellround(field_double(row + at) + amount, decimals));
    const bool ok = FileRewrite(file, SUMMARY_SLOT, row) != 0;
    // The lock is released whether or not the rewrite worked.
    FileUnlock(file, SUMMARY_SLOT);
    return ok ? 1 : 0;
}

}  // namespace

// Puts the part of the code before its first '-' into type, which must hold 21 bytes: "LAB-01"
// gives "LAB", and a code without a dash is taken whole. The result is -1 when that part exists as
// an expense code and 0 when it is blank or unknown, so test it against zero and not for being
// positive. type is filled in either case.
int prcom_expense_type(const char* code, char* type) {
    const std::string c(code ? code : "");
    const std::string first = c.substr(0, c.find('-'));
    std::snprintf(type, 21, "%s", first.c_str());
    // A blank type is not looked up; it goes straight to the log line and the 0.
    if (!rtrim(first).empty()) {
        ponlcom_padded<prer_row> row;
        char key[32];
        std::snprintf(key, sizeof key, "%s", first.c_str());
        if (FileRead(PRER_FILE, 1, 'D', 1, key, 0, &row, 0)) return -1;
    }
    runlog_write(fmsg("exp_type_missing", first));
    return 0;
}

// Adds amount to the summaries of the project and its parents. With update other than 1 the same
// checks and climb are made but nothing is written. The result is 0 at the first failed write and
// otherwise 1, even when the project itself has no record and nothing was posted.
int prcom_summary_update(const char* project, const char* expense, const char* period6, int update,
                         double amount, bool gross) {
    ponlcom_padded<prer_row> read;
    const prer_row& code = read.row;
    char key[32];
    std::snprintf(key, sizeof key, "%s", expense);
    if (!FileRead(PRER_FILE, 1, 'D', 1, key, 0, &read, 0)) {
        // A commitment under an expense code that does not exist cannot be
        // summarised: nothing of the posting may stay. It is all rolled
        // back before the clerk is told, so that no other clerk's writes
        // wait on his answer; the program then ends.
        while (dbi_intrans()) dbi_abortx();
        fpopmsg("exp_invalid", std::string(rtrim(expense)));
        aborterr(fmsg("exp_invalid", std::string(rtrim(expense))));
    }
    // The group is taken from the expense record and is 10 wide, as the middle part of kGroup's
    // key requires.
    const std::string group = text(code.code2, 10);
    char type[24] = {};
    // The result is not tested: type holds the leading part of the code even when no such type
    // exists, and the type summary is kept under that text.
    prcom_expense_type(expense, type);
    const std::string period(period6);
    std::set<std::string> seen;
    std::string current(rtrim(project));
    for (int depth = 0; !current.empty() && depth < MAX_PROJECT_DEPTH; ++depth) {
        // A project met twice would be given the amount twice. With A under B and B under A, the
        // climb posts to A and B and stops when A comes round again.
        if (!seen.insert(current).second) break;  // the hierarchy loops
        ponlcom_padded<prpj_row> read_pj;
        const prpj_row& pj = read_pj.row;
        char pk[32];
        std::snprintf(pk, sizeof pk, "%s", current.c_str());
        // A project without a record ends the climb; what was posted below it stays.
        if (!FileRead(PRPJ_FILE, 3, 'D', 1, pk, 0, &read_pj, 0)) break;
        // Only the first project in the climb is the committing one. If P1 lies under P0, P1 gets
        // the amount at level 1 and P0 at level 2, which keeps a project's own commitments apart
        // from those below it.
        const int level = seen.size() == 1 ? 1 : 2;
        if (update == 1) {
            const std::string shown = current;
            // The tests stop at the first table that fails, so the later ones are not touched for
            // this project.
            if (!summary_add(kProject, current, "", period, level, amount, gross, shown) ||
                !summary_add(kGroup, current, group, period, level, amount, gross,
                             current + " " + group + " " + period) ||
                !summary_add(kType, current, type, period, level, amount, gross,
                             current + " " + std::string(rtrim(expense)) + " " + period) ||
                !summary_add(kExpense, current, expense, period, level, amount, gross,
                             current + " " + std::string(rtrim(expense)) + " " + period))
                return 0;
        }
        // The parent's code is the first 20 characters of key 2. A blank one marks the top project
        // and ends the loop.
        current = std::string(rtrim(text(pj.prpjkey2_string, 20)));
    }
    return 1;
}

namespace {

// Removes the project rows whose key 3 starts with prefix (number 10, and
// line 4 for one line) from one terms' table.
int project_rows_reverse(const std::string& prefix, bool gross) {
    const int file = gross ? PRCOG_FILE : PRCO_FILE;
    // The keys are gathered before any row is erased, because the locking reads below use the same
    // slot and would lose the place of the walk.
    std::vector<std::string> keys;
    {
        char key[80];
        // Key 3 is number (10), line (4) and sequence (6). Blanks in the open parts put the start
        // of the walk ahead of the first matching row.
        std::snprintf(key, sizeof key, "%-20.20s", prefix.c_str());
        prco_record record{};
        const prco_row& row = record.row;
        // This read only sets the position; its outcome is ignored and the walk below takes the
        // rows.
        FileRead(file, REVERSE_SLOT, 'D', 3, key, 0, &record, 0);
        while (FileRead(file, REVERSE_SLOT, 'N', 3, key, 0, &record, 0) &&
               std::strncmp(row.prcokey3_string, prefix.c_str(), prefix.size()) == 0)
            keys.push_back(text(row.prcokey_string, 67));
    }
    for (const std::string& k1 : keys) {
        prco_record record{};
        const prco_row& row = record.row;
        char k[80];
        const std::string shown = k1.substr(0, 20) + " " + k1.substr(20, 20) + " " + k1.substr(47, 10);
        row_lock_policy policy;
        policy.popup = "proj_commit_locked";
        policy.popup_text = shown.c_str();
        policy.give_up = [&] { runlog_write(fmsg("proj_commit_locked", shown)); };
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(k, sizeof k, "%s", k1.c_str());
                FileRead(file, REVERSE_SLOT, 'D', 1, k, 1, &record, 0);
                return errcode;
            },
            policy);
        // The row went between the walk and the lock. There is no value left to take back, so the
        // summaries are left alone.
        if (status == MISSING) continue;
        if (status < 0) return 0;
        // The record buffer keeps the row's contents after the erase, and the reversal below takes
        // the type and the base value from it.
        const bool ok = FileErase(file, REVERSE_SLOT) != 0;
        FileUnlock(file, REVERSE_SLOT);
        if (!ok) return 0;
        // What the commitment added to the project's bill of materials
        // goes with it.
        if (row.transtype[0] == 'C' && !gross && using_da0552() != 0 &&
            !ponlcom_pbom_total(k1.substr(47, 14).c_str(), -row.basevalue))
            return 0;
        // Only rows of type 'C' were added to the summaries, so other movements are just erased.
        // Project, expense code and period are cut from key 1 at 0, 20 and 40.
        if (row.transtype[0] == 'C' &&
            !prcom_summary_update(k1.substr(0, 20).c_str(), k1.substr(20, 20).c_str(), k1.substr(40, 6).c_str(), 1,
                                  -row.basevalue, gross))
            return 0;
    }
    return 1;
}

// Runs the removal for each kind of terms in use, gross first, and stops at the first failure.
// With neither kept there is nothing to do and the result is 1.
int project_reverse(const std::string& prefix) {
    if (ponlcom_gross_kept() && !project_rows_reverse(prefix, true)) return 0;
    if (ponlcom_current_kept() && !project_rows_reverse(prefix, false)) return 0;
    return 1;
}

}  // namespace

// The first byte tells what follows: after 'R' a requisition header, from which the requisition
// number is taken, otherwise a record that begins with the document number.
int prcom_doc_reverse(const char* prefixed_header) {
    const std::string number = prefixed_header[0] == 'R'
                                   ? text(reinterpret_cast<const poreq_row*>(prefixed_header + 1)->requisition_number, 10)
                                   : text(prefixed_header + 1, 10);
    char prefix[16];
    // The trailing blanks belong to the prefix and are compared too, so document "PO1" does not
    // also take the rows of "PO10".
    std::snprintf(prefix, sizeof prefix, "%-10.10s", number.c_str());
    return project_reverse(prefix);
}

// The key is document number (10) and line (4); whatever follows these 14 characters is cut off,
// so a longer order line key can be passed as well.
int prcom_line_reverse(const char* line_key) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%-14.14s", line_key);
    return project_reverse(prefix);
}

// Lists the current-terms table in key 1 order, one block per row. Gross rows are not included,
// and nothing is changed.
void prcom_audit_dump() {
    std::FILE* out = file_open("prcom.out", "w+");
    if (!out) {
        poplist({fmsg("prcom_open_failed")});
        aborterr(fmsg("prcom_open_failed"));
    }
    poplist({fmsg("prcom_writing")});
    std::fprintf(out, "\n\t\tPROJECT COMMITMENTS RECORDS :-\n\n");
    prco_record record{};
    const prco_row& row = record.row;
    char key[80] = {};
    // The parts of a key stand side by side with no terminator between them, so each is cut out by
    // position and width.
    const auto part = [](const char* field, size_t at, size_t width) { return std::string(field + at, width); };
    // Reads the first row once and then the next ones. An empty table leaves just the heading in
    // the listing.
    for (char mode = 'F'; FileRead(PRCO_FILE, DUMP_SLOT, mode, 1, key, 0, &record, 0); mode = 'N') {
        const char* k1 = row.prcokey_string;
        const char* k2 = row.prcokey2_string;
        // Character 46, after 20 + 20 + 6 characters of other parts, gives the kind of document:
        // '1' is a requisition, anything else is shown as an order.
        const char* kind1 = k1[46] == '1' ? "REQUISITION\n" : "ORDER\n";
        const char* kind2 = k2[46] == '1' ? "REQUISITION\n" : "ORDER\n";
        std::fprintf(out, "%s\n", std::string(80, '-').c_str());
        std::fprintf(out, "KEY 1   :- \n\n");
        std::fprintf(out, "PROJECT :- |%s|\n", part(k1, 0, 20).c_str());
        std::fprintf(out, "EXPENSE :- |%s|\n", part(k1, 20, 20).c_str());
        std::fprintf(out, "PERIOD  :- |%s|\n", part(k1, 40, 6).c_str());
        std::fprintf(out, "TYPE    :- %s", kind1);
        std::fprintf(out, "REQ/ORDER :-|%s|\n", part(k1, 47, 10).c_str());
        std::fprintf(out, "LINE NO   :-|%s|\n", part(k1, 57, 4).c_str());
        std::fprintf(out, "SEQ  NO   :-|%s|\n\n\n", part(k1, 61, 6).c_str());
        std::fprintf(out, "KEY 2   :-  \n\n");
        // In key 2 the expense code comes before the project; from position 40 on, both keys are
        // laid out alike.
        std::fprintf(out, "EXPENSE :- |%s|-\n", part(k2, 0, 20).c_str());
        std::fprintf(out, "PROJECT :- |%s|-\n", part(k2, 20, 20).c_str());
        std::fprintf(out, "PERIOD  :- |%s|\n", part(k2, 40, 6).c_str());
        std::fprintf(out, "TYPE    :- %s", kind2);
        std::fprintf(out, "REQ/ORDER :-|%s|\n", part(k2, 47, 10).c_str());
        std::fprintf(out, "LINE NO   :-|%s|\n", part(k2, 57, 4).c_str());
        std::fprintf(out, "SEQ  NO   :-|%s|\n\n\n", part(k2, 61, 6).c_str());
        std::fprintf(out, "KEY 3:- \n\n");
        std::fprintf(out, "REQUISITION/ORDER :- |%s|\n", part(row.prcokey3_string, 0, 10).c_str());
        std::fprintf(out, "LINE NO :-|%s|\n", part(row.prcokey3_string, 10, 4).c_str());
        std::fprintf(out, "SEQ  NO :-|%s|\n\n\n", part(row.prcokey3_string, 14, 6).c_str());
        std::fprintf(out, "KEY 4:- \n\n");
        std::fprintf(out, "REQUISITION :- |%s|\n", part(row.prcokey4_string, 0, 10).c_str());
        std::fprintf(out, "LINE NO :-|%s|\n", part(row.prcokey4_string, 10, 4).c_str());
        std::fprintf(out, "SEQ  NO :-|%s|\n\n\n", part(row.prcokey4_string, 14, 6).c_str());
        std::fprintf(out, "DATA :-\n\n");
        std::fprintf(out, "TRANS TYPE  :- |%s|\n", text(row.transtype, 2).c_str());
        std::fprintf(out, "SOURCE      :- |%s|\n", text(row.source, 3).c_str());
        std::fprintf(out, "FULFILLED   :- |%s|\n", text(row.fulfilled, 2).c_str());
        std::fprintf(out, "G/L CODE    :- |%s|\n", text(row.gl_code, 17).c_str());
        std::fprintf(out, "PERIOD      :- |%s|\n", text(row.po_period, 3).c_str());
        std::fprintf(out, "YEAR        :- |%s|\n", text(row.year, 3).c_str());
        std::fprintf(out, "GRN/INV/NO  :- |%s|\n", text(row.grninvno, 11).c_str());
        std::fprintf(out, "DESCRIPTION :- |%s|\n", text(row.description, 41).c_str());
        std::fprintf(out, "CURRENCY    :- |%s|\n", text(row.currency, 4).c_str());
        char date[16] = {};
        // A zero date is no date and is printed as an empty field, not converted.
        if (row.transdate != 0) std::snprintf(date, sizeof date, "%s", datconv(row.transdate).c_str());
        std::fprintf(out, "TRANSDATE :- |%s|\n", date);
        std::fprintf(out, "EXCHANGE RATE        :- %f\n", row.exrate);
        std::fprintf(out, "TRANSCTION VALUE     :- %f\n", row.transvalue);
        std::fprintf(out, "BASE VALUE           :- %f\n", row.basevalue);
        std::fprintf(out, "TRANSCTION O/S VALUE :- %f\n", row.ostransvalue);
        std::fprintf(out, "BASE O/S VALUE       :- %f\n", row.osbasevalue);
    }
    // Closing writes out what is still buffered, so the listing is complete before the message
    // says so.
    std::fclose(out);
    poplist({fmsg("prcom_finished")});
}
