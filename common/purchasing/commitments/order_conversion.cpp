// The conversion of a purchase order line's fresh commitment by what has
// already been received or invoiced against the line, and the top-up of
// the commitment by what is left of the line's value afterwards.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/access/extension_engine.h"
#include "records/services/using.h"
#include "extensions/ledgers_cash.h"
#include "tables/purchase_invoices.h"

namespace {

// Writes a negative movement against an order line's commitment for the value already received or
// invoiced, and in a separate step raises the commitment by a remaining value. Each public
// function treats current and then gross terms through a shared helper, which changes the ledger
// row first and then its project counterpart. The commitment and project keys passed in name the
// rows to work on, and new movements take the next sequence behind them. Neither function begins
// or ends a transaction or opens the tables, so after a 0 the caller has to undo what was already
// written.
constexpr int NLCOHIS_FILE = 725;
constexpr int NLCOHISG_FILE = 981;
constexpr int POINVD_FILE = 49;
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int PROJECT_SLOT = 2;
constexpr int INVOICE_SLOT = 3;

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// A setting that is missing counts as no.
bool key_yes(const char* name) {
    char buffer[40] = {};
    return syskey_copy(name, buffer) && std::string(rtrim(buffer)) == "YES";
}

// The reference of the invoices of the order line: the one invoice behind
// all its invoice lines, or "CONV" when there is none or more than one.
std::string invoice_reference(const podet_row& line) {
    char key[24];
    std::snprintf(key, sizeof key, "%-14.14s", line.order_no);
    const std::string prefix(key);
    ponlcom_padded<poinvd_row> read;
    std::string found;
    // The key is the whole of key 2: the first invoice line is read by it.
    for (char mode = 'D'; FileRead(POINVD_FILE, INVOICE_SLOT, mode, 2, key, 0, &read, 0) &&
                          std::strncmp(read.row.order_no, prefix.c_str(), 14) == 0;
         mode = 'N') {
        // Two invoice lines of INV1 give "INV1"; one of INV1 and one of INV2 give "CONV", and the
        // walk stops at the first difference.
        const std::string reference = text(read.row.invoice_no, 10);
        if (found.empty()) {
            found = reference;
        } else if (found != reference) {
            return "CONV";
        }
    }
    return found.empty() ? "CONV" : found;
}

// The next free key 1 behind the first 37 characters of key.
std::string next_key(int table, const std::string& key) {
    char probe[64];
    // The tilde sorts behind digits and blanks, so stepping back from this probe lands on the last
    // row with the same 37 characters, if there is one.
    std::snprintf(probe, sizeof probe, "%-37.37s~", key.c_str());
    // The new sequence is at least one above that in the key passed in, even if no row is found.
    // With key sequence 1 and a last stored sequence of 4, the result is the larger of 2 and 5.
    // The key must have at least 37 characters, or substr throws.
    int sequence = std::atoi(key.substr(37, 6).c_str()) + 1;
    nlcohis_row previous{};
    char k[64];
    std::snprintf(k, sizeof k, "%s", probe);
    dbi_read(table, DBI_EQUAL, k, 1, 0, nullptr, 0);
    // The step back may land on a row of another line or nominal code, whose sequence must not be
    // counted.
    if (dbi_read(table, DBI_PREVIOUS, k, 1, 0, &previous, sizeof previous) >= 0 &&
        std::strncmp(previous.prcokey_string, probe, 37) == 0)
        sequence = std::max(sequence, std::atoi(text(previous.prcokey_string + 37, 6).c_str()) + 1);
    char out[64];
    std::snprintf(out, sizeof out, "%-37.37s%6d", probe, sequence);
    return out;
}

// The next free project key behind the first 61 characters of key.
std::string next_project_key(int file, const std::string& key) {
    char probe[80];
    std::snprintf(probe, sizeof probe, "%-61.61s~~~~~~", key.c_str());
    int sequence = std::atoi(key.substr(61, 6).c_str()) + 1;
    prco_record previous{};
    char k[80];
    std::snprintf(k, sizeof k, "%s", probe);
    FileRead(file, PROJECT_SLOT, 'D', 1, k, 0, &previous, 0);
    if (FileRead(file, PROJECT_SLOT, 'P', 1, k, 0, &previous, 0) &&
        std::strncmp(previous.row.prcokey_string, probe, 61) == 0)
        sequence = std::max(sequence, std::atoi(text(previous.row.prcokey_string + 61, 6).c_str()) + 1);
    char out[80];
    std::snprintf(out, sizeof out, "%-61.61s%6d", probe, sequence);
    return out;
}

// One conversion movement of terms gross or current. 1, or 0 after a
// failed write.
int convert(bool gross, double value, const std::string& commit_key, const std::string& project_key,
            const pohead_row& header, const podet_row& line, const char* period, int decimals, std::string& reference,
            int table) {
    const int file = gross ? NLCOHISG_FILE : NLCOHIS_FILE;
    const bool by_rates = using_da0659() != 0;
    nlcohis_row commitment{};
    nlcohis_x kept{};
    char k[64];
    std::snprintf(k, sizeof k, "%s", commit_key.c_str());
    // A commitment row that cannot be read does not stop the conversion; the movement is then
    // written with zero outstanding values and blank stems in keys 3 and 4.
    bool found;
    if (by_rates) {
        FXMarkColumns(file, -1);
        found = readx(file, table, 'D', 1, k, 0, &commitment, &kept, 0, sizeof commitment, sizeof kept) != 0;
    } else {
        found = dbi_read(table, DBI_EQUAL, k, 1, 0, &commitment, sizeof commitment) >= 0;
    }
    const double price = line.tran_exp_fcost;
    const double received = pellround(line.qty_received * price, decimals);
    const double invoiced = pellround(line.qty_invoiced * price, decimals);
    // Gross terms know only invoices, so their movement is an "A". Current terms write "A" once
    // the invoiced value has caught up with the received one and "G" before that: at a price of
    // 10.00, 5 received and 3 invoiced compare 50.00 with 30.00 and give "G".
    const bool actual = gross || invoiced >= received;
    std::string ref;
    if (actual) {
        ref = invoice_reference(line);
    } else {
        // The default is written back through the reference parameter, so the caller sees "CONV"
        // afterwards too.
        if (rtrim(reference).empty()) reference = "CONV";
        ref = reference;
    }
    nlcohis_row row{};
    field_set(row.transtype, actual ? "A" : "G");
    field_set(row.source, "PO");
    row.transdate = static_cast<int32_t>(today());
    // The period text holds the year in its first two characters and the period in the next two,
    // so "2407" is stored as period 07 of year 24.
    field_set(row.po_period, std::string(period + 2, 2));
    field_set(row.year, std::string(period, 2));
    field_set(row.description, text(line.long_description, 40));
    const std::string currency = text(header.currency_code, 3);
    field_set(row.currency, currency);
    const int unit_dp = line.trans_unit_dp[0] >= '0' && line.trans_unit_dp[0] <= '9' ? line.trans_unit_dp[0] - '0' : 0;
    row.exrate = rtrim(currency).empty() || pellround(header.exchange_rate, unit_dp) == 0.0 ? 1.0 : header.exchange_rate;
    // Gross terms take fulfilled from the commitment, "y" when nothing is outstanding and blank
    // otherwise. Current terms take it from the order line, "y" for any status that is not blank.
    if (gross)
        field_set(row.fulfilled, found && commitment.ostransvalue == 0.0 ? "y" : "");
    else
        field_set(row.fulfilled, line.status[0] != ' ' && line.status[0] != '\0' ? "y" : "n");
    char grn[16];
    std::snprintf(grn, sizeof grn, "%-10.10s", ref.c_str());
    field_set(row.grninvno, grn);
    row.transvalue = -value;
    // Under DA0659 the movement converts at the rates its commitment was
    // converted at, and keeps them.
    rate_record rate{};
    ponlcom_rates columns{};
    if (by_rates) {
        ponlcom_rates stored{};
        // The extension columns are copied byte for byte into ponlcom_rates, and copied back the
        // same way before the write, so the two structs must keep the same layout and size.
        std::memcpy(&stored, &kept, sizeof stored);
        // Without its commitment row the movement takes today's rates.
        if (!(found ? ponlcom_rate_kept(currency.c_str(), stored, rate) : ponlcom_rate_of(currency.c_str(), rate))) {
            // The error code is set by hand so that a caller looking at errcode after the 0 finds
            // a failure there.
            errcode = DBI_ERROR;
            return 0;
        }
        columns = ponlcom_rate_columns(rate);
    }
    row.basevalue = ponlcom_base_value(row.transvalue, row.exrate, decimals, by_rates ? &rate : nullptr);
    if (found) {
        row.ostransvalue = commitment.ostransvalue;
        row.osbasevalue = commitment.osbasevalue;
    }
    const std::string key1 = next_key(table, commit_key);
    field_set(row.prcokey_string, key1);
    const std::string nominal = key1.substr(0, 16);
    const int first = std::atoi(key1.substr(31, 6).c_str());
    const int sequence = std::atoi(key1.substr(37, 6).c_str());
    char k2[64], k3[64], k4[64];
    // Key 2 puts the order line before the nominal code. Keys 3 and 4 reuse the commitment's first
    // 36 characters, so that the movement sorts with it, and end in the new sequence.
    std::snprintf(k2, sizeof k2, "%-14.14s%-16.16s%6d%6d", key1.substr(17, 14).c_str(), nominal.c_str(), first, sequence);
    std::snprintf(k3, sizeof k3, "%-36.36s%6d", found ? text(commitment.prcokey3_string, 36).c_str() : "", sequence);
    std::snprintf(k4, sizeof k4, "%-36.36s%6d", found ? text(commitment.prcokey4_string, 36).c_str() : "", sequence);
    field_set(row.prcokey2_string, k2);
    field_set(row.prcokey3_string, k3);
    field_set(row.prcokey4_string, k4);
    if (by_rates) {
        nlcohis_x x{};
        std::memcpy(&x, &columns, sizeof x);
        FXMarkColumns(file, -1);
        writex(file, table, &row, &x, 0, sizeof row, sizeof x);
    } else {
        errcode = dbi_write(table, &row, sizeof row, 0);
    }
    // Both ways of writing are judged by errcode, as the result of writex itself is not looked at.
    if (errcode < 0) return 0;

    // From here the ledger movement is written, so a line without a project, or without a project
    // row under the given key, still ends in success.
    if (!key_yes("PR_INSTAL") || rtrim(project_key.substr(0, 20)).empty()) return 1;
    const int project_file = gross ? PRCOG_FILE : PRCO_FILE;
    prco_record existing{};
    char pk[80];
    std::snprintf(pk, sizeof pk, "%s", project_key.c_str());
    if (!FileRead(project_file, PROJECT_SLOT, 'D', 1, pk, 0, &existing, 0)) return 1;
    prco_record record{};
    if (by_rates) {
        record.exrate1 = columns.exrate1;
        record.exrate2 = columns.exrate2;
        std::memcpy(record.exop1, columns.exop1, sizeof record.exop1);
        std::memcpy(record.exop2, columns.exop2, sizeof record.exop2);
    }
    prco_row& p = record.row;
    p.gl_code[0] = 0;
    std::memcpy(p.gl_code, existing.row.gl_code, sizeof p.gl_code);
    field_set(p.source, "PO");
    p.transdate = row.transdate;
    std::memcpy(p.po_period, row.po_period, sizeof p.po_period);
    std::memcpy(p.year, row.year, sizeof p.year);
    std::memcpy(p.description, row.description, sizeof p.description);
    std::memcpy(p.currency, row.currency, sizeof p.currency);
    std::memcpy(p.transtype, row.transtype, sizeof p.transtype);
    std::memcpy(p.grninvno, row.grninvno, sizeof p.grninvno);
    p.exrate = rtrim(currency).empty() || header.exchange_rate == 0.0 ? 1.0 : header.exchange_rate;
    // The project row is marked "n" whatever the ledger movement was given.
    field_set(p.fulfilled, "n");
    p.transvalue = row.transvalue;
    p.basevalue = row.basevalue;
    p.ostransvalue = row.ostransvalue;
    p.osbasevalue = row.osbasevalue;
    const std::string key = next_project_key(project_file, project_key);
    field_set(p.prcokey_string, key);
    // project 20, expense 20, period 6, kind 1, number 10, line 4, sequence 6
    char q2[80], q3[32], q4[32];
    // Key 2 swaps project and expense and keeps the rest; key 3 starts at the document number and
    // leaves out project, expense, period and kind.
    std::snprintf(q2, sizeof q2, "%s%s%s", key.substr(20, 20).c_str(), key.substr(0, 20).c_str(), key.substr(40).c_str());
    std::snprintf(q3, sizeof q3, "%s", key.substr(47).c_str());
    const std::string order_ref = text(header.req_number, 10);
    if (rtrim(order_ref).empty())
        std::snprintf(q4, sizeof q4, "%14s%s", "", key.substr(61, 6).c_str());
    else
        std::snprintf(q4, sizeof q4, "%-10.10s%04d%s", order_ref.c_str(), std::atoi(key.substr(57, 4).c_str()),
                      key.substr(61, 6).c_str());
    field_set(p.prcokey2_string, q2);
    field_set(p.prcokey3_string, q3);
    field_set(p.prcokey4_string, q4);
    if (by_rates) FXMarkColumns(project_file, -1);
    if (!FileWrite(project_file, PROJECT_SLOT, &record, 0)) return 0;
    // The summary moves by the movement's base value, which has the opposite sign of the value
    // converted, and is touched only after the project row was written.
    return prcom_summary_update(key.substr(0, 20).c_str(), key.substr(20, 20).c_str(), key.substr(40, 6).c_str(), 1,
                                p.basevalue, gross);
}

// Adds remaining onto the commitment row and its project row.
int topup(bool gross, double remaining, int decimals, const std::string& commit_key, const std::string& project_key,
          int table, const rate_record* rate) {
    // Zero and negative remainders and a table that is not open leave everything as it is and
    // count as success.
    if (!(remaining > 0) || table < 0) return 1;
    nlcohis_row row{};
    // A missing commitment row leaves nothing to top up and is no error; any other failure to lock
    // it is.
    if (!ponlcom_row_lock(commit_key.c_str(), table, row, false)) return errcode == MISSING ? 1 : 0;
    // Just the committed value grows, 80.00 and a remainder of 20.00 giving 100.00, while the
    // outstanding values stay as they were. The base value is converted anew from the total, so
    // that rounding differences do not build up.
    row.transvalue = pellround(row.transvalue + remaining, decimals);
    row.basevalue = ponlcom_base_value(row.transvalue, row.exrate, decimals, rate);
    errcode = dbi_rewrt(table, &row, sizeof row, 0);
    dbi_unlock(table, 0);
    if (errcode < 0) return 0;
    if (rtrim(project_key.substr(0, std::min<size_t>(20, project_key.size()))).empty()) return 1;
    const int file = gross ? PRCOG_FILE : PRCO_FILE;
    prco_record project{};
    char pk[80];
    std::snprintf(pk, sizeof pk, "%s", project_key.c_str());
    if (!FileRead(file, PROJECT_SLOT, 'D', 1, pk, 1, &project, 0)) return errcode == MISSING ? 1 : 0;
    // The project row takes over the ledger row's totals instead of adding the remainder itself,
    // which keeps the two equal.
    project.row.transvalue = row.transvalue;
    project.row.basevalue = row.basevalue;
    const bool ok = FileRewrite(file, PROJECT_SLOT, &project) != 0;
    // The lock is released whether or not the rewrite worked, so the result is saved first.
    FileUnlock(file, PROJECT_SLOT);
    return ok ? 1 : 0;
}

}  // namespace

// Current terms go first, and their failure leaves the gross conversion undone.
int ponlcom_order_convert(double current_value, double gross_value, const pohead_row& header, const podet_row& line,
                          const std::string& commit_key, const std::string& current_project,
                          const std::string& gross_project, std::string& reference, ponlcom_tables& tables) {
    char period[8] = {};
    ponlcom_period(po_settings_load(), period);
    const int decimals = nl_base_decimals(1);
    if (tables.current_kept && tables.current >= 0 &&
        !convert(false, current_value, commit_key, current_project, header, line, period, decimals, reference,
                 tables.current))
        return 0;
    // A line that has merely been received does not reduce the gross commitment, so without an
    // invoiced quantity this step is left out.
    if (tables.gross_kept && tables.gross >= 0 && line.qty_invoiced > 0 &&
        !convert(true, gross_value, commit_key, gross_project, header, line, period, decimals, reference,
                 tables.gross))
        return 0;
    return 1;
}

// Whether the tables are open is tested inside topup, so only the kept flags are looked at here.
// The same rate serves both terms.
int ponlcom_order_topup(double remaining_current, double remaining_gross, int decimals, const std::string& commit_key,
                        const std::string& current_project, const std::string& gross_project,
                        ponlcom_tables& tables, const rate_record* rate) {
    if (tables.current_kept &&
        !topup(false, remaining_current, decimals, commit_key, current_project, tables.current, rate))
        return 0;
    if (tables.gross_kept && !topup(true, remaining_gross, decimals, commit_key, gross_project, tables.gross, rate))
        return 0;
    return 1;
}
