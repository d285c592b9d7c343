// Staged commitment movements of purchase invoices (nlintcom.m): the
// movement an invoice posting would write to the history, kept under the
// invoice line until its staged rows are applied.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/commitments/commitment_postings.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "platform/base/dates.h"

namespace {

// Keeps invoice movements in a staging table and later turns them into history and project rows.
// Rows are staged, topped up and looked for by one 71-character key. ponlcom_stage_post gathers
// the keys under a prefix and handles each row in its own transaction: ponlcom_stage_release
// lowers the commitment, the two actual functions write the movement in current and gross terms,
// and the staged row is erased last. The release has to come first, because the outstanding values
// it finds are stored in the movements written after it.
constexpr int STAGE_SLOT = 2;

// Builds the key from source (6), invoice line reference (22) and commitment key (43). A null or
// blank source counts as PIINST and other null parts become blanks, so writing and looking up
// agree as long as both pass the same values.
std::string stage_key(const char* source, const char* line_ref, const char* commit_key) {
    const std::string code = source && !rtrim(source).empty() ? std::string(source) : std::string("PIINST");
    char key[80];
    std::snprintf(key, sizeof key, "%-6.6s%-22.22s%-43.43s", code.c_str(), line_ref ? line_ref : "",
                  commit_key ? commit_key : "");
    return key;
}

}  // namespace

// Returns the table handle, or a negative error that the callers test before use.
int ponlcom_stage_table() { return FileOpen(NLINTCOM_FILE, STAGE_SLOT); }

// Stages one movement and returns errcode, 0 when done. If the key is already staged that also
// counts as done, but the new values are not stored; adding to an existing row is the task of
// ponlcom_stage_add.
int ponlcom_stage_write(const char* source, const char* line_ref, const nlcohis_row& movement,
                        const ponlcom_stage_extra& extra) {
    const int table = ponlcom_stage_table();
    if (table < 0) return errcode = table;
    nlintcom_row row{};
    const std::string key = stage_key(source, line_ref, field_text(movement.prcokey_string, 43).data());
    // The three key fields are cut from the built key at 0, 6 and 28. They lie together at the
    // head of the row, where ponlcom_stage_post reads the first 71 bytes back as the key.
    std::memcpy(row.source_code, key.data(), 6);
    std::memcpy(row.line_ref, key.data() + 6, 22);
    std::memcpy(row.commit_key, key.data() + 28, 43);
    // The document number begins 17 characters into the commitment key, which itself begins at 28
    // in the staged key. The order header is read by it when the row is applied.
    std::snprintf(row.document, sizeof row.document, "%.10s", key.c_str() + 28 + 17);
    std::memcpy(row.prcokey2_string, movement.prcokey2_string, sizeof row.prcokey2_string);
    std::memcpy(row.prcokey3_string, movement.prcokey3_string, sizeof row.prcokey3_string);
    std::memcpy(row.prcokey4_string, movement.prcokey4_string, sizeof row.prcokey4_string);
    std::memcpy(row.source, movement.source, sizeof row.source);
    std::memcpy(row.fulfilled, movement.fulfilled, sizeof row.fulfilled);
    std::memcpy(row.po_period, movement.po_period, sizeof row.po_period);
    std::memcpy(row.year, movement.year, sizeof row.year);
    std::memcpy(row.grninvno, movement.grninvno, sizeof row.grninvno);
    std::memcpy(row.description, movement.description, sizeof row.description);
    std::memcpy(row.currency, movement.currency, sizeof row.currency);
    // Missing project or expense codes are stored as blanks, and has_project later takes that as a
    // movement without a project side.
    std::snprintf(row.project_code, sizeof row.project_code, "%-20.20s", extra.project ? extra.project : "");
    std::snprintf(row.exprev_code, sizeof row.exprev_code, "%-20.20s", extra.expense ? extra.expense : "");
    std::snprintf(row.period6, sizeof row.period6, "%.6s", extra.period6 ? extra.period6 : "");
    row.exrate = movement.exrate;
    row.transvalue = movement.transvalue;
    row.basevalue = movement.basevalue;
    row.ostransvalue = movement.ostransvalue;
    row.osbasevalue = movement.osbasevalue;
    // The commitment's rates are kept with the row, as the movement is written later and should
    // convert at those same rates.
    row.exrate1 = extra.exrate1;
    row.exrate2 = extra.exrate2;
    std::snprintf(row.exop1, sizeof row.exop1, "%.1s", extra.exop1);
    std::snprintf(row.exop2, sizeof row.exop2, "%.1s", extra.exop2);
    std::snprintf(row.reference, sizeof row.reference, "%-14.14s", extra.reference ? extra.reference : "");
    row.decimals = extra.decimals;
    errcode = dbi_write(table, &row, sizeof row, 0);
    // A movement staged before stays as it was: the posting is not doubled.
    if (errcode == DUPLICATE) errcode = 0;
    return errcode;
}

// Adds value to the transaction value of a row that is already staged. It does not create one: a
// missing row gives 0, just as a failed lock or rewrite does.
int ponlcom_stage_add(const char* source, const char* line_ref, const char* commit_key, double value,
                      int decimals) {
    const int table = ponlcom_stage_table();
    if (table < 0) return 0;
    const std::string wanted = stage_key(source, line_ref, commit_key);
    nlintcom_row row{};
    char key[80];
    row_lock_policy policy;
    policy.popup = "commitment_locked";
    policy.popup_text = wanted.c_str();
    policy.give_up = [&] { runlog_write(fmsg("commitment_locked", wanted)); };
    const int status = wait_for_row_lock(
        [&] {
            std::snprintf(key, sizeof key, "%s", wanted.c_str());
            // The 1 before the buffer asks for the lock, which is held until the rewrite so that
            // no other change to the value is lost in between.
            errcode = dbi_read(table, DBI_EQUAL, key, 1, 1, &row, sizeof row);
            return errcode;
        },
        policy);
    if (status < 0) return 0;
    row.transvalue = pellround(row.transvalue + value, decimals);
    errcode = dbi_rewrt(table, &row, sizeof row, 0);
    dbi_unlock(table, 0);
    return errcode >= 0 ? 1 : 0;
}

// Asks whether anything is staged for an invoice line. The first 28 characters are source and line
// reference, so a row for any commitment counts.
bool ponlcom_stage_line_staged(const char* source, const char* line_ref) {
    const std::string key = stage_key(source, line_ref, "");
    return ponlcom_stage_exists(key.c_str(), 28);
}

// Tells whether a staged row begins with the first length characters of prefix. No table or a null
// prefix gives false.
bool ponlcom_stage_exists(const char* prefix, int length) {
    const int table = ponlcom_stage_table();
    if (table < 0 || !prefix) return false;
    char key[80];
    std::snprintf(key, sizeof key, "%s", prefix);
    nlintcom_row row{};
    // The first row at or after the prefix: the row of the key itself, or
    // the one after the place where it would stand.
    if (dbi_read(table, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0 &&
        dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row) < 0)
        return false;
    // The row found may lie beyond the prefix, so its head is compared before it counts.
    return std::strncmp(reinterpret_cast<const char*>(&row), prefix, static_cast<size_t>(length)) == 0;
}

// ---------------------------------------------------------------- applying

namespace {

constexpr int POINVD_FILE = 49;
constexpr int PODET_FILE = 47;
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int READ_SLOT = 3;
constexpr int PROJECT_SLOT = 2;
// Finding the last sequence walks the project table in slot 4, away from slot 2, where project
// rows are locked and written.
constexpr int PROJECT_WALK_SLOT = 4;
constexpr int POINVD_LENGTH = 231;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// The rate columns a staged movement carries from its commitment (DA0659);
// null when it carries none.
const ponlcom_rates* staged_rates(const nlintcom_row& staged, ponlcom_rates& rates) {
    // A first rate of zero marks a row staged without rates. The caller then gets null and writes
    // the movement without rate columns.
    if (using_da0659() == 0 || staged.exrate1 == 0.0) return nullptr;
    // The operators are copied as single characters, so the rest of each field has to be cleared
    // first.
    rates = ponlcom_rates{};
    rates.exrate1 = staged.exrate1;
    rates.exrate2 = staged.exrate2;
    rates.exop1[0] = staged.exop1[0];
    rates.exop2[0] = staged.exop2[0];
    return &rates;
}

// Both cases occur as the flag, so both have to be accepted.
bool is_fulfilled(const char* flag) { return flag[0] == 'y' || flag[0] == 'Y'; }

constexpr int POHEAD_FILE = 48;

// The staged row's order header behind its 'O': the commitment tables of
// the order's purchase-ledger company are opened from it (blank when the
// order is gone).
std::vector<char> staged_header(const nlintcom_row& staged) {
    // Starts zero-filled, so if the order cannot be read only the leading 'O' is set. The record
    // goes in one byte further on, behind that letter.
    std::vector<char> h(PONLCOM_DOC_MAX, 0);
    h[0] = 'O';
    ponlcom_padded<pohead_row> read;
    char key[40];
    std::snprintf(key, sizeof key, "%.10s", staged.document);
    if (FileRead(POHEAD_FILE, READ_SLOT, 'D', 1, key, 0, &read, 0))
        std::memcpy(h.data() + 1, &read.row, sizeof read.row);
    return h;
}

// The project key fields of a staged row's commitment with sequence.
std::string project_key(const nlintcom_row& staged, int sequence) {
    // Builds a full project key of 20 + 20 + 6 + 1 + 14 + 6 = 67 characters. The '2' stands where
    // the listing shows '1' as a requisition, so it marks an order; the 14 characters are document
    // and line from the staged key 2. Sequence 1 addresses the commitment.
    char key[80];
    std::snprintf(key, sizeof key, "%-20.20s%-20.20s%-6.6s2%-14.14s%6d", text(staged.project_code, 22).c_str(),
                  text(staged.exprev_code, 22).c_str(), text(staged.period6, 8).c_str(),
                  std::string(staged.prcokey2_string, 14).c_str(), sequence);
    return key;
}

// Both codes are needed, since the project key and the summaries are built from the two together.
bool has_project(const nlintcom_row& staged) {
    return !rtrim(text(staged.project_code, 22)).empty() && !rtrim(text(staged.exprev_code, 22)).empty();
}

// Sets the outstanding values of the project commitment row (sequence 1)
// of the staged row and adds the change to the project summaries. 1 (also
// for a missing row), 0 after a failed write.
int project_outstanding(const nlintcom_row& staged, bool gross, double os, double os_base) {
    // Sets the outstanding values outright instead of subtracting from them, so the project row
    // ends up equal to the history row.
    const int file = gross ? PRCOG_FILE : PRCO_FILE;
    prco_record row{};
    const int status = ponlcom_project_row_lock(file, project_key(staged, 1).c_str(), row);
    if (status == MISSING) return 1;
    if (status < 0) return 0;
    // Taken before the old value is overwritten. Going from 100 to 60 gives -40, which is then
    // added to the summaries.
    const double change = os_base - row.row.osbasevalue;
    row.row.ostransvalue = os;
    row.row.osbasevalue = os_base;
    const bool rewritten = FileRewrite(file, PROJECT_SLOT, &row) != 0;
    FileUnlock(file, PROJECT_SLOT);
    if (!rewritten) return 0;
    return prcom_summary_update(text(staged.project_code, 20).c_str(), text(staged.exprev_code, 20).c_str(),
                                text(staged.period6, 6).c_str(), 1, change, gross);
}

// The outstanding value of one commitment row after the staged movement;
// 1 with the row rewritten (or kept as the release under a reference
// left it), 0 missing (errcode MISSING) or failed.
int release_terms(int table, const nlintcom_row& staged, bool gross, const char* invoice_line, const podet_row* line,
                  double* os, double* os_base) {
    // A table that is not open is reported like a commitment that is not there, so the caller
    // drops these terms without counting a failure.
    if (table < 0) return errcode = MISSING, 0;
    char key[64];
    // The staged key ends in a sequence of its own. Its first 37 characters name the commitment,
    // and sequence 1 is the commitment row itself.
    std::snprintf(key, sizeof key, "%-37.37s%6d", staged.commit_key, 1);
    // The outstanding value converts at the rates of the commitment.
    ponlcom_conversion conversion;
    if (!ponlcom_conversion_of(gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, table, key,
                               text(staged.currency, 4).c_str(), conversion))
        return 0;
    // Asked before the lock: the look moves the table's position.
    const bool covered = gross && ponlcom_rrow_covers(table, key, nullptr, staged.transvalue, false) == 0;
    nlcohis_row row{};
    if (!ponlcom_row_lock(key, table, row, false, gross)) return 0;
    // A gross movement that is covered by a release leaves the commitment's value as it is. The
    // standing figures are still handed back below for the movement to carry.
    bool rewrite = !covered;
    // The further test needs both records. If the invoice line or the order line is gone, only the
    // cover decides whether the row is rewritten.
    if (line && invoice_line) {
        const bool by_quantity = invoice_line[PIL_BY_QUANTITY] == 'Y';
        const bool completes = invoice_line[PIL_COMPLETES] == 'y';
        double quantity = 0, price = 0, value = 0;
        // The numbers are copied out byte by byte because they lie at arbitrary offsets in a raw
        // record, where a direct double access could be misaligned.
        std::memcpy(&quantity, invoice_line + PIL_QUANTITY, sizeof quantity);
        std::memcpy(&price, invoice_line + PIL_PRICE, sizeof price);
        std::memcpy(&value, invoice_line + PIL_VALUE, sizeof value);
        // An invoice by quantity counts quantity times price, so 3 at 12.50 is 37.50; otherwise
        // the value on the line is used.
        const double invoiced = pellround(by_quantity ? quantity * price : value, staged.decimals);
        double unused = 0;
        // The function is called here for its yes or no alone; the amount it works out is
        // discarded. It is not called at all once the cover has ruled out a rewrite.
        rewrite = rewrite && ponlcom_invoice_outstanding(invoiced, &unused, by_quantity, completes, *line, line->tran_exp_fcost,
                                              staged.decimals, gross) != 0;
    }
    if (rewrite) {
        // A fulfilled movement ends the commitment at zero whatever is left. Otherwise the staged
        // value is added with its sign: 100 outstanding and -30 staged leave 70, and -130 would
        // leave 0, not a negative value.
        row.ostransvalue = is_fulfilled(staged.fulfilled)
                               ? 0.0
                               : std::max(0.0, pellround(row.ostransvalue + staged.transvalue, staged.decimals));
        row.osbasevalue = conversion.base(row.ostransvalue, row.exrate, staged.decimals);
        errcode = dbi_rewrt(table, &row, sizeof row, 0);
    }
    // Reached with or without a rewrite, since the lock was taken in both cases.
    dbi_unlock(table, 0);
    if (errcode < 0) return 0;
    *os = row.ostransvalue;
    *os_base = row.osbasevalue;
    // The project commitment follows only when the history row was changed, so a covered movement
    // leaves the project summaries alone as well.
    if (rewrite && has_project(staged) && !project_outstanding(staged, gross, *os, *os_base)) return 0;
    return 1;
}

// Writes the actual movement of the staged row into table (and its
// project mirror), the release under a reference consumed first in gross
// terms. 1, or 0 after a failed write.
int stage_actual(int table, double os, double os_base, const nlintcom_row& staged, bool gross) {
    char commitment[64];
    // Only the 37 characters before the sequence are kept, as the movement gets the next free
    // sequence under the same commitment.
    std::snprintf(commitment, sizeof commitment, "%.37s", staged.commit_key);
    nlcohis_row row{};
    char key[64];
    ponlcom_cohis_key_last(key, commitment, table);
    field_set(row.prcokey_string, key);
    std::memcpy(row.prcokey2_string, staged.prcokey2_string, sizeof row.prcokey2_string);
    std::memcpy(row.prcokey3_string, staged.prcokey3_string, sizeof row.prcokey3_string);
    std::memcpy(row.prcokey4_string, staged.prcokey4_string, sizeof row.prcokey4_string);
    field_set(row.transtype, "A");
    // The movement is dated on the day it is applied, not the day it was staged.
    row.transdate = static_cast<int32_t>(today());
    std::memcpy(row.source, staged.source, sizeof row.source);
    std::memcpy(row.fulfilled, staged.fulfilled, sizeof row.fulfilled);
    std::memcpy(row.po_period, staged.po_period, sizeof row.po_period);
    std::memcpy(row.year, staged.year, sizeof row.year);
    std::memcpy(row.grninvno, staged.grninvno, sizeof row.grninvno);
    std::memcpy(row.description, staged.description, sizeof row.description);
    std::memcpy(row.currency, staged.currency, sizeof row.currency);
    row.exrate = staged.exrate;
    row.transvalue = staged.transvalue;
    row.basevalue = staged.basevalue;
    const bool fulfilled = is_fulfilled(staged.fulfilled);
    // The outstanding values are those the release left on the commitment. A fulfilled movement
    // carries zero, whatever was passed in.
    row.ostransvalue = fulfilled ? 0.0 : os;
    row.osbasevalue = fulfilled ? 0.0 : os_base;
    // The release under a reference exists in gross terms only. It is reduced before the movement
    // is written, and a failure here stops the write.
    if (gross && !ponlcom_rrow_reduce(table, commitment, row.transvalue, row.basevalue)) return 0;
    ponlcom_rates rates{};
    // Null when the row carries no rates. The same pointer later decides whether the project row
    // gets rate columns.
    const ponlcom_rates* kept = staged_rates(staged, rates);
    if (ponlcom_history_write(table, gross ? PONLCOM_GROSS_FILE : PONLCOM_CURRENT_FILE, row, kept) < 0) return 0;
    if (fulfilled && !ponlcom_cohis_fulfil(table, commitment)) return 0;
    // Without a project the history row is all there is to write.
    if (!has_project(staged)) return 1;
    prco_record pm{};
    prco_row& pr = pm.row;
    // The project table numbers its movements separately, so this sequence can differ from the one
    // in the history key.
    const std::string pk = ponlcom_prkey_last(gross ? 'G' : 'C', staged);
    field_set(pr.prcokey_string, pk);
    // Key 2: expense code before project; key 3 the document, line and
    // sequence; key 4 the reference of the staged row's key 4.
    char k2[80], k3[32], k4[32];
    // From position 40 on come period, kind, document, line and sequence, 27 characters that keys
    // 1 and 2 share; only project and expense code change places.
    std::snprintf(k2, sizeof k2, "%-20.20s%-20.20s%s", pk.substr(20, 20).c_str(), pk.substr(0, 20).c_str(),
                  pk.substr(40).c_str());
    std::snprintf(k3, sizeof k3, "%s", pk.substr(47).c_str());
    // Key 4 gets the new sequence from position 61 of the project key, not the one staged with the
    // reference.
    std::snprintf(k4, sizeof k4, "%-14.14s%s", std::string(staged.prcokey4_string, 14).c_str(),
                  pk.substr(61, 6).c_str());
    field_set(pr.prcokey2_string, k2);
    field_set(pr.prcokey3_string, k3);
    field_set(pr.prcokey4_string, k4);
    field_set(pr.transtype, "A");
    field_set(pr.gl_code, std::string(staged.commit_key, 16));
    std::memcpy(pr.source, staged.source, sizeof pr.source);
    std::memcpy(pr.fulfilled, staged.fulfilled, sizeof pr.fulfilled);
    std::memcpy(pr.po_period, staged.po_period, sizeof pr.po_period);
    std::memcpy(pr.year, staged.year, sizeof pr.year);
    std::memcpy(pr.grninvno, staged.grninvno, sizeof pr.grninvno);
    std::memcpy(pr.description, staged.description, sizeof pr.description);
    std::memcpy(pr.currency, staged.currency, sizeof pr.currency);
    pr.transdate = static_cast<int32_t>(today());
    pr.exrate = staged.exrate;
    // Values are taken from the history row just written and not from the staged one, so the zeros
    // of a fulfilled movement carry over.
    pr.transvalue = row.transvalue;
    pr.basevalue = row.basevalue;
    pr.ostransvalue = row.ostransvalue;
    pr.osbasevalue = row.osbasevalue;
    // The project side has a release of its own to reduce, again before the write.
    if (gross && !ponlcom_rrow_reduce_project(pr, pr.transvalue, pr.basevalue)) return 0;
    if (kept) {
        pm.exrate1 = kept->exrate1;
        pm.exrate2 = kept->exrate2;
        std::memcpy(pm.exop1, kept->exop1, sizeof pm.exop1);
        std::memcpy(pm.exop2, kept->exop2, sizeof pm.exop2);
        // The rate columns lie in the project table's extension.
        FXMarkColumns(gross ? PRCOG_FILE : PRCO_FILE, -1);
    }
    if (!FileWrite(gross ? PRCOG_FILE : PRCO_FILE, PROJECT_SLOT, &pm, 0)) return 0;
    // Only a fulfilled movement goes on to ponlcom_prco_fulfil, whose result then becomes the
    // result of the whole function.
    return fulfilled ? ponlcom_prco_fulfil(pr, gross ? 'G' : 'C') : 1;
}

}  // namespace

// Gives the next free history key of a commitment in key_out, which must hold 44 bytes. A
// commitment whose last row has sequence 12 gets 13, and one without rows gets 1.
void ponlcom_cohis_key_last(char* key_out, const char* commitment, int table) {
    char probe[64];
    // '~' sorts after digits and blanks in ASCII, so the probe stands behind every sequence of
    // this commitment and the row before it is the last one.
    std::snprintf(probe, sizeof probe, "%-37.37s~~~~~~", commitment);
    int sequence = 1;
    nlcohis_row previous{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", probe);
    // Reads without a buffer, just to set the position; no match is expected.
    dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The row before the probe can belong to a different commitment, so its first 37 characters
    // are compared before its sequence is used.
    if (dbi_read(table, DBI_PREVIOUS, key, 1, 0, &previous, sizeof previous) >= 0 &&
        std::strncmp(previous.prcokey_string, probe, 37) == 0)
        sequence = std::atoi(text(previous.prcokey_string + 37, 6).c_str()) + 1;
    char out[64];
    // Cutting the probe at 37 drops the tildes and puts the sequence in their place, right-aligned
    // in 6 characters.
    std::snprintf(out, sizeof out, "%-37.37s%6d", probe, sequence);
    std::memcpy(key_out, out, 43);
    key_out[43] = '\0';
}

// Gives the next free project key for the staged row's order line in the table of the given terms,
// 'G' or any other letter for current. It goes through all the line's rows and adds 1 to the
// highest sequence; with no rows that makes 1.
std::string ponlcom_prkey_last(char terms, const nlintcom_row& staged) {
    const int file = terms == 'G' ? PRCOG_FILE : PRCO_FILE;
    // The sequence 0 is only a filler, cut off again to leave the 61 characters that name the
    // line.
    const std::string fields = project_key(staged, 0).substr(0, 61);
    char key[80];
    std::snprintf(key, sizeof key, "%-61.61s", fields.c_str());
    prco_record row{};
    int sequence = 0;
    FileRead(file, PROJECT_WALK_SLOT, 'D', 1, key, 0, &row, 0);
    while (FileRead(file, PROJECT_WALK_SLOT, 'N', 1, key, 0, &row, 0) &&
           std::strncmp(row.row.prcokey_string, fields.c_str(), 61) == 0)
        sequence = std::max(sequence, std::atoi(text(row.row.prcokey_string + 61, 6).c_str()));
    return project_key(staged, sequence + 1);
}

// Lowers the commitment in each of the terms asked for and fills in what is left outstanding. On
// return a flag in terms is still set only where a commitment was found and handled, so the caller
// must look at the flags as well as the result. The result is 0 only for real failures.
int ponlcom_stage_release(const nlintcom_row& staged, ponlcom_stage_terms& terms) {
    char invoice_line[POINVD_LENGTH + 64] = {};
    char key[80] = {};
    // The buffer was zeroed, so the copied 22 characters are properly terminated.
    std::memcpy(key, staged.line_ref, 22);
    // A missing invoice or order line does not stop the release; a null pointer is passed on
    // instead.
    const bool invoiced = FileRead(POINVD_FILE, READ_SLOT, 'D', 1, key, 0, invoice_line, 0) != 0;
    ponlcom_padded<podet_row> line;
    std::snprintf(key, sizeof key, "%.14s", staged.prcokey2_string);
    const bool ordered = FileRead(PODET_FILE, READ_SLOT, 'D', 1, key, 0, &line, 0) != 0;
    ponlcom_tables tables;
    tables.open(staged_header(staged).data());
    int ok = 1;
    if (terms.current && tables.current_kept) {
        if (!release_terms(tables.current, staged, false, invoiced ? invoice_line : nullptr,
                           ordered ? &line.row : nullptr, &terms.current_os, &terms.current_os_base)) {
            terms.current = false;
            // A missing commitment only drops these terms, so the other terms can still be posted.
            // Any other error fails the whole row.
            if (errcode != MISSING) ok = 0;
        }
    } else {
        terms.current = false;
    }
    // Not tried after a failure in current terms, since the caller will roll the row back anyway.
    if (ok && terms.gross && tables.gross_kept) {
        if (!release_terms(tables.gross, staged, true, invoiced ? invoice_line : nullptr,
                           ordered ? &line.row : nullptr, &terms.gross_os, &terms.gross_os_base)) {
            terms.gross = false;
            if (errcode != MISSING) ok = 0;
        }
    } else {
        terms.gross = false;
    }
    tables.close();
    return ok;
}

// Writes the movement in current terms with the outstanding values from the release. It opens the
// tables for itself, as the release has already closed its own; a table that does not open gives
// 0.
int ponlcom_stage_actual_current(double os, double os_base, const nlintcom_row& staged) {
    ponlcom_tables tables;
    tables.open(staged_header(staged).data());
    const int ok = tables.current >= 0 && stage_actual(tables.current, os, os_base, staged, false);
    tables.close();
    return ok;
}

// The gross counterpart, which also reduces the release under a reference on the way.
int ponlcom_stage_actual_gross(double os, double os_base, const nlintcom_row& staged) {
    ponlcom_tables tables;
    tables.open(staged_header(staged).data());
    const int ok = tables.gross >= 0 && stage_actual(tables.gross, os, os_base, staged, true);
    tables.close();
    return ok;
}

// Applies every staged row under prefix. A row that fails is left staged and the others still go
// ahead, so 0 means that at least one was not applied. Finding no rows gives 1.
int ponlcom_stage_post(const char* prefix) {
    const int table = ponlcom_stage_table();
    if (table < 0 || !prefix) return 0;
    char wanted[32];
    // 24 characters cover the source (6) and the first 18 of the 22 in the line reference. The
    // last 4 stay open, so references that differ only there are applied together.
    std::snprintf(wanted, sizeof wanted, "%-24.24s", prefix);
    // Gathered in full first, because applying a row erases it and would upset a walk still under
    // way.
    std::vector<std::string> keys;
    {
        char key[80];
        std::snprintf(key, sizeof key, "%s", wanted);
        nlintcom_row row{};
        dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(table, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
               std::memcmp(&row, wanted, 24) == 0)
            keys.push_back(std::string(reinterpret_cast<const char*>(&row), 71));
    }
    int all = 1;
    for (const std::string& k : keys) {
        // Each staged row is applied and erased in one transaction: a run
        // cut short leaves every row either posted and gone or as it was.
        dbi_transaction tx;
        nlintcom_row row{};
        char key[80];
        row_lock_policy policy;
        policy.popup = "commitment_locked";
        policy.popup_text = k.c_str();
        policy.give_up = [&] { runlog_write(fmsg("commitment_locked", k)); };
        // The lock is held until the row has been dealt with, so two runs cannot both post the
        // same movement.
        const int status = wait_for_row_lock(
            [&] {
                std::snprintf(key, sizeof key, "%s", k.c_str());
                errcode = dbi_read(table, DBI_EQUAL, key, 1, 1, &row, sizeof row);
                return errcode;
            },
            policy);
        if (status == MISSING) continue;  // posted by another run meanwhile
        if (status < 0) {
            all = 0;
            continue;
        }
        ponlcom_stage_terms terms;
        // These are the terms the system keys ask for. They are set afresh for each row because
        // the release clears those it could not use.
        terms.current = syskey_yes("NLCOMMCURR", "00") != 0;
        terms.gross = syskey_yes("NLCOMMGRS", "00") != 0;
        int ok = ponlcom_stage_release(row, terms);
        // Each step runs only if the ones before it worked, and only in terms where the release
        // found a commitment.
        if (ok && terms.current) ok = ponlcom_stage_actual_current(terms.current_os, terms.current_os_base, row);
        if (ok && terms.gross) ok = ponlcom_stage_actual_gross(terms.gross_os, terms.gross_os_base, row);
        // A staged row whose commitment is not found stays for a later run.
        if (ok && !terms.current && !terms.gross) {
            runlog_write(fmsg("commitment_missing_staged", std::string(row.commit_key, 43)));
            ok = 0;
        }
        if (ok) {
            // The erase names no key and takes the table's current row. Nothing between the
            // locking read and this point may move the position in the staging table, or a
            // different row would go.
            errcode = dbi_erase(table, 0);
            if (errcode < 0) ok = 0;
        }
        dbi_unlock(table, 0);
        if (!ok) {
            // Takes back the lowered commitment and any movement already written for this row, so
            // a later run can start it afresh. Rows committed earlier in the loop stay posted.
            tx.abort();
            all = 0;
        } else if (tx.commit() < 0) {
            // A failed commit counts as a row not applied.
            all = 0;
        }
    }
    return all;
}
