// The commitment of one coded purchase line, the builders of its history
// and project rows, and the row locks the releases read through.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/ledger_services/vote_settings.h"
#include "common/projects/project_posting/nominal_masks.h"
#include "common/purchasing/commitments/commitment_postings.h"
#include "common/purchasing/commitments/commitments.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/company_paths.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/project_bom_links.h"
#include "records/services/using.h"
#include "extensions/ledgers_cash.h"
#include "tables/extensions_purchasing.h"
#include "tables/po_numbers.h"
#include "tables/requisition_headers.h"
#include "tables/requisitions.h"

namespace {

// Turns a coded purchase line into commitment rows. ponlcom_line_commit reads the line's coding
// rows and writes a history row for each in the terms kept, current, gross or both, with its
// vote-ledger copy and project rows, then converts what an order has already received or invoiced.
// The builders depend on one another: the rate is set before the values, and key 1 before the
// other keys, which are cut out of it. Headers and lines arrive as one kind character followed by
// the raw record, and failures travel through errcode. The locking reads serve later changes to
// the same rows.
constexpr int NLCOHIS_FILE = 725;
constexpr int NLCOHISG_FILE = 981;
constexpr int PRCO_FILE = 385;
constexpr int PRCOG_FILE = 982;
constexpr int POREQ_FILE = 70;
constexpr int PROJECT_SLOT = 2;
constexpr int KEY_SLOT = 3;
constexpr int CODING_SLOT = 3;

std::string key_text(const char* name) {
    char buffer[40] = {};
    if (!syskey_copy(name, buffer)) return std::string();
    return std::string(rtrim(buffer));
}
bool key_yes(const char* name) { return key_text(name) == "YES"; }

std::string text(const char* field, size_t width) { return std::string(field_text(field, width)); }

// The fields of the prefixed rows that the postings read.
struct document {
    char kind;  // 'R' or 'O' of the header
    const char* row;
    // Only valid for kind 'R', as order() is for the other; neither checks, so callers look at
    // kind first.
    const poreq_row* req() const { return reinterpret_cast<const poreq_row*>(row); }
    const pohead_row* order() const { return reinterpret_cast<const pohead_row*>(row); }
    std::string currency() const {
        return kind == 'R' ? text(req()->currency_code, 3) : text(order()->currency_code, 3);
    }
    double rate() const {
        double r = 0;
        // The record starts one byte behind the kind character, so the double may lie at an odd
        // address and is copied out instead of read in place.
        std::memcpy(&r, kind == 'R' ? row + offsetof(poreq_row, currency_rate) : row + offsetof(pohead_row, exchange_rate),
                    sizeof r);
        return r;
    }
    char year_shift() const { return kind == 'R' ? req()->commit_year[0] : order()->comm_year[0]; }
};

// One coded line behind its kind character. Number and line number take the first 14 characters in
// both kinds of record, while description and decimals sit in different fields and are chosen by
// kind.
struct line_fields {
    char kind;
    const char* row;
    std::string number() const { return text(row, 10); }
    std::string line_no() const { return text(row + 10, 4); }
    std::string description() const {
        return kind == 'R' ? text(reinterpret_cast<const poreqd_row*>(row)->long_description, 40)
                           : text(reinterpret_cast<const podet_row*>(row)->long_description, 40);
    }
    int decimals() const {
        const char c = kind == 'R' ? reinterpret_cast<const poreqd_row*>(row)->qtydp[0]
                                   : reinterpret_cast<const podet_row*>(row)->trans_unit_dp[0];
        // Anything but a digit, a blank included, counts as no decimals.
        return c >= '0' && c <= '9' ? c - '0' : 0;
    }
};

// The year of a commitment as two digits, moved by the header's
// commitment-year indicator ('N' next, 'P' previous) modulo 100.
int shifted_year(int year, char shift) {
    if (shift == 'N' || shift == 'n') return (year + 1) % 100;
    // Adding 99 is going back one year without a negative remainder: year 0 gives 99. In the other
    // direction 99 gives 0.
    if (shift == 'P' || shift == 'p') return (year + 99) % 100;
    return year;
}

double exchange_rate(const document& h, int decimals) {
    if (rtrim(h.currency()).empty()) return 1.0;
    const double rate = h.rate();
    // A rate that rounds to nothing at these decimals counts as missing: 0.004 at 2 decimals gives
    // 1. A rate that passes is returned unrounded.
    if (pellround(rate, decimals) == 0.0) return 1.0;
    return rate;
}

// The requisition's actual commitment year and period (poreqc.m), when
// both are filled.
bool requisition_actual_period(const document& h, std::string& year, std::string& period) {
    ponlcom_padded<poreq_row> row;
    poreqc_row x{};
    char key[32];
    std::snprintf(key, sizeof key, "%s", text(h.req()->requisition_number, 10).c_str());
    FXMarkColumns(POREQ_FILE, -1);
    if (!FileReadx(POREQ_FILE, KEY_SLOT, -1, 'D', 1, key, 0, &row.row, &x, 0, sizeof row.row, sizeof x)) return false;
    year = std::string(rtrim(field_text(x.act_comm_year)));
    period = std::string(rtrim(field_text(x.act_comm_period)));
    // Half a period is no use: with either part blank the caller stays with the purchasing period.
    return !year.empty() && !period.empty();
}


// The coding row's non-recoverable VAT (0 unless DA0361_0370).
double nonrec_vat(const ponlcode_ext& x) { return using_da0361_da0370() ? x.non_recov_vat : 0.0; }

// A locked read of a history row by key 1, a held row waited for.
int history_read_locked(int table, const char* key, nlcohis_row& row) {
    char k[48];
    row_lock_policy policy;
    policy.clerk_waits = true;
    // When the wait is given up the reason goes to the run log, and the caller gets the failing
    // status.
    policy.give_up = [&] { runlog_write(fmsg("commitment_locked", std::string(key))); };
    std::snprintf(k, sizeof k, "%s", key);
    return wait_for_row_lock(table, DBI_EQUAL, k, 1, &row, sizeof row, policy);
}

}  // namespace

// ---------------------------------------------------------------- rates

namespace {

// The nominal base currency of the purchase settings (NLBASECURR).
std::string nominal_base() {
    std::string base(rtrim(field_text(po_settings_load()->nl_base_currency)));
    // The purchase settings come first; the system key fills in when they are blank.
    return base.empty() ? key_text("NLBASECURR") : base;
}

// A blank currency is the company's base currency.
std::string currency_or_base(const char* currency) {
    std::string code(rtrim(currency ? currency : ""));
    return code.empty() ? key_text("BASECURR") : code;
}

// Gives the shared last rate record back as it was when the scope began:
// a commitment's conversion is its own, not the document's.
struct last_rate_scope {
    rate_record saved = curr_last_rate();
    ~last_rate_scope() { curr_set_last_rate(saved); }
};

}  // namespace

// Finds today's rate between the nominal base currency and the document's for the purchasing year
// and period. Returns 1 when found. The record is filled in either way, so a caller must go by the
// result.
int ponlcom_rate_of(const char* currency, rate_record& rate) {
    const last_rate_scope kept;
    // The purchasing year and period as the system keys hold them, two
    // digits each as the rate tables key them.
    char year[8], period[8];
    // A year held as 2027 becomes "27" and a period "3" becomes "03".
    std::snprintf(year, sizeof year, "%02d", std::atoi(key_text("POYEAR").c_str()) % 100);
    std::snprintf(period, sizeof period, "%02d", std::atoi(key_text("POPERIOD").c_str()));
    const std::string date = datconv(today());
    const int failed = curr_convert_by_type(nominal_base().c_str(), currency_or_base(currency).c_str(),
                                            key_text("PLCURRTYPE").c_str(), year, period, date.c_str(), "", 0, 0);
    // Copied out before the scope ends, because its destructor then puts the earlier record back.
    rate = curr_last_rate();
    return failed == CURR_OK ? 1 : 0;
}

// The counterpart of ponlcom_rate_of for rows already written: it rebuilds the record from the
// rates the row keeps, so that a later movement converts as the commitment did and not at the
// current rate.
int ponlcom_rate_kept(const char* currency, const ponlcom_rates& kept, rate_record& rate) {
    const last_rate_scope scope;
    // Zeroed buffers, so that the copied operators are terminated for the call.
    char op1[3] = {}, op2[3] = {};
    std::memcpy(op1, kept.exop1, sizeof kept.exop1);
    std::memcpy(op2, kept.exop2, sizeof kept.exop2);
    const std::string date = datconv(today());
    const int failed = curr_convert_with_rates(nominal_base().c_str(), currency_or_base(currency).c_str(),
                                               kept.exrate1, op1, kept.exrate2, op2, date.c_str(), "", 0, 0);
    rate = curr_last_rate();
    return failed == CURR_OK ? 1 : 0;
}

// Only the first character of each operator is kept; the rest of the columns stays zero.
ponlcom_rates ponlcom_rate_columns(const rate_record& rate) {
    ponlcom_rates columns{};
    columns.exrate1 = rate.rate;
    columns.exrate2 = rate.cross_rate;
    columns.exop1[0] = rate.op[0];
    columns.exop2[0] = rate.cross_op[0];
    return columns;
}

// Under DA0659 the rate record decides and exrate is ignored. Otherwise the value is divided: 100
// at a rate of 1.25 is 80. A rate of 0 leaves the amount unconverted, which also avoids a division
// by zero.
double ponlcom_base_value(double value, double exrate, int decimals, const rate_record* rate) {
    if (rate && using_da0659() != 0) {
        // Works on a copy because curr_apply_rate takes a record it may change, while the caller's
        // is const.
        rate_record r = *rate;
        return curr_apply_rate(value, &r, -1);
    }
    return exrate == 0.0 ? pellround(value, decimals) : pellround(value / exrate, decimals);
}

// ---------------------------------------------------------------- tables

bool ponlcom_current_kept() { return using_da0585() == 0 || key_yes("NLCOMMCURR"); }
// Without DA0585 current terms are kept and gross terms are not. With it each has a key of its
// own, so there may be both, one or none.
bool ponlcom_gross_kept() { return using_da0585() != 0 && key_yes("NLCOMMGRS"); }

void ponlcom_tables::open(const char* prefixed_header) {
    // -1 stands for "not open". Whether terms are wanted and whether their table opened are held
    // apart, and a posting needs both before it writes.
    current = -1;
    gross = -1;
    vote = -1;
    current_kept = ponlcom_current_kept();
    gross_kept = ponlcom_gross_kept();
    // The catalogue's own handles stay open for the run; those opened by
    // path or in another company are this posting's to close.
    owned = key_yes("POPLMULTI") || using_da0585() == 0;
    ponlcom_open_tables(prefixed_header, &current, &vote, &gross);
}

void ponlcom_tables::close() {
    if (owned) {
        if (current >= 0) dbi_close(current, 0);
        if (gross >= 0) dbi_close(gross, 0);
    }
    // Closed whether or not the other two are this posting's own.
    if (vote >= 0) dbi_close(vote, 0);
    // With the handles reset, a second close does nothing.
    current = gross = vote = -1;
}

std::string ponlcom_period6(const char* period) {
    // Expects four characters, year and period: "2703" gives "202703" and "9912" gives "199912".
    // The digits are not checked, so the caller must pass a filled period.
    const int yy = (period[0] - '0') * 10 + (period[1] - '0');
    char out[8];
    std::snprintf(out, sizeof out, "%04d%.2s", yy < 70 ? 2000 + yy : 1900 + yy, period + 2);
    return out;
}

// ---------------------------------------------------------------- row builders

namespace {

// The key 1 after the last one that shares the 37 characters of prefix
// (nominal code, kind, document, line and coding row number): its sequence
// one above, 1 when there is none.
std::string next_history_key(int table, const std::string& prefix) {
    char probe[64];
    // "~" sorts behind every sequence number, so looking for this key and stepping back one row
    // lands on the highest sequence of the prefix.
    std::snprintf(probe, sizeof probe, "%-37.37s~", prefix.c_str());
    int sequence = 1;
    nlcohis_row previous{};
    char key[64];
    std::snprintf(key, sizeof key, "%s", probe);
    dbi_read(table, DBI_EQUAL, key, 1, 0, nullptr, 0);
    // The row before may belong to another prefix, in which case the sequence stays at 1. After a
    // row with sequence 4 the new key gets 5.
    if (dbi_read(table, DBI_PREVIOUS, key, 1, 0, &previous, sizeof previous) >= 0 &&
        std::strncmp(previous.prcokey_string, probe, 37) == 0)
        sequence = std::atoi(text(previous.prcokey_string + 37, 6).c_str()) + 1;
    char out[64];
    // The result is 43 characters: the 37 of the prefix, with the "~" cut off, and 6 for the
    // sequence.
    std::snprintf(out, sizeof out, "%-37.37s%6d", probe, sequence);
    return out;
}

}  // namespace

std::string ponlcom_next_key(char kind, int table, const char* nominal, const char* coding_key) {
    // The coding row number is read as a number and printed again blank-padded, so "000002" in the
    // coding key becomes five blanks and "2" here.
    const int coding_no = std::atoi(text(coding_key + 23, 6).c_str());
    char prefix[64];
    // 16 of nominal code, 1 of kind ('1' for a requisition, '2' for an order), 14 of document and
    // line, and 6 of coding row number make the 37. ponlcom_row_keys and the lock messages cut the
    // key at these same places.
    std::snprintf(prefix, sizeof prefix, "%-16.16s%c%-14.14s%6d", nominal, kind == 'R' ? '1' : '2', coding_key + 1,
                  coding_no);
    return next_history_key(table, prefix);
}

// Fills what does not depend on amounts. The movement picks the type: 1 is a commitment, "C", 2
// gives "G", 3 gives "A" and any other number "R". It has to run before ponlcom_row_values, which
// converts with the exrate set here.
void ponlcom_row_init(int movement, const char* header, const char* line, nlcohis_row& row, const char* period) {
    const document h{header[0], header + 1};
    const line_fields l{line[0], line + 1};
    field_set(row.source, "PO");
    row.transdate = static_cast<int32_t>(today());
    char year_text[3] = {period[0], period[1], 0};
    int year = std::atoi(year_text);
    std::string period_no(period + 2, 2);
    field_set(row.description, l.description());
    field_set(row.currency, h.currency());
    if (movement == 1) {
        field_set(row.transtype, "C");
        // Only a commitment can move away from the period passed in. Under DA0585 a requisition's
        // own actual period replaces it; without DA0585 the header's year indicator moves the year
        // and leaves the period alone.
        if (using_da0585() != 0) {
            std::string y, p;
            if (h.kind == 'R' && requisition_actual_period(h, y, p)) {
                year = std::atoi(y.substr(0, 2).c_str());
                period_no = p.substr(0, 2);
            }
        } else {
            year = shifted_year(year, h.year_shift());
        }
    } else {
        field_set(row.transtype, movement == 2 ? "G" : movement == 3 ? "A" : "R");
    }
    char y[8];
    std::snprintf(y, sizeof y, "%02d", year % 100);
    field_set(row.year, y);
    field_set(row.po_period, period_no);
    row.exrate = exchange_rate(h, l.decimals());
}

// Sets the full and the outstanding values in both currencies. Consumption counts only when
// outstanding is asked for; otherwise the whole amount is still open.
void ponlcom_row_values(const ponlcode_row& coding, nlcohis_row& row, int decimals, double nonrec_vat,
                        double consumed, bool outstanding, const rate_record* rate) {
    field_set(row.fulfilled, " ");
    field_set(row.grninvno, "          ");
    row.transvalue = coding.value + nonrec_vat;
    row.basevalue = ponlcom_base_value(row.transvalue, row.exrate, decimals, rate);
    if (outstanding && consumed != 0.0) {
        // With a value of 100, a consumption of 30 leaves 70 and one of 120 leaves 0, never less.
        row.ostransvalue = std::max(0.0, row.transvalue - consumed);
        // Converted from what is left, not by subtracting base amounts, so the base value always
        // agrees with its transaction value.
        row.osbasevalue = ponlcom_base_value(row.ostransvalue, row.exrate, decimals, rate);
    } else {
        row.ostransvalue = row.transvalue;
        row.osbasevalue = row.basevalue;
    }
}

// Derives keys 2, 3 and 4 from key 1, which must be in the row already. Here kind is the document
// being committed and line[0] the record the line was read from; an order raised from a
// requisition has 'O' for the one and 'R' for the other.
void ponlcom_row_keys(char kind, const char* line, const podetc_row* link, nlcohis_row& row) {
    const std::string nominal = text(row.prcokey_string, 16);
    const int coding_no = std::atoi(text(row.prcokey_string + 31, 6).c_str());
    const int sequence = std::atoi(text(row.prcokey_string + 37, 6).c_str());
    char k3[64], k4[64];
    if (line[0] == 'R') {
        // A requisition line is its own reference.
        const line_fields l{'R', line + 1};
        std::snprintf(k3, sizeof k3, "%-16.16s%-10.10s%-4.4s%6d%6d", nominal.c_str(), l.number().c_str(),
                      l.line_no().c_str(), coding_no, sequence);
        std::snprintf(k4, sizeof k4, "%-10.10s%-4.4s%-16.16s%6d%6d", l.number().c_str(), l.line_no().c_str(),
                      nominal.c_str(), coding_no, sequence);
    } else {
        // An order line refers to the commitment named in its link. With POCOMMST at PORDER, or
        // without a link, the reference stays 14 blanks, which keeps the key's columns in place.
        std::string reference(14, ' ');
        if (key_text("POCOMMST") != "PORDER" && link) reference = text(link->commit_ref, 14);
        std::snprintf(k3, sizeof k3, "%-16.16s%-14.14s%6d%6d", nominal.c_str(), reference.c_str(), coding_no,
                      sequence);
        std::snprintf(k4, sizeof k4, "%-14.14s%-16.16s%6d%6d", reference.c_str(), nominal.c_str(), coding_no,
                      sequence);
    }
    field_set(row.prcokey3_string, k3);
    field_set(row.prcokey4_string, k4);
    // Only orders can be found by document through key 2; for other kinds it is left blank.
    if (kind == 'O') {
        char k2[64];
        std::snprintf(k2, sizeof k2, "%-14.14s%-16.16s%6d%6d", text(row.prcokey_string + 17, 14).c_str(),
                      nominal.c_str(), coding_no, sequence);
        field_set(row.prcokey2_string, k2);
    } else {
        field_set(row.prcokey2_string, "");
    }
}

// Reads the extension of a coding row and says whether it belongs to a project, which takes both
// codes. The row is handed back even when the answer is 0.
int ponlcom_line_project(const ponlcode_row& coding, ponlext_row& ext) {
    ponlcom_padded<ponlext_row> read;
    char key[40];
    std::snprintf(key, sizeof key, "%s", text(coding.coding_key, 29).c_str());
    const bool found = FileRead(PONL_EXT_FILE, 1, 'D', 1, key, 0, &read, 0) != 0;
    ext = read.row;
    if (!found) return 0;
    return !rtrim(field_text(ext.project_code)).empty() && !rtrim(field_text(ext.exprev_code)).empty() ? 1 : 0;
}

// The project counterpart of ponlcom_row_init; like it, it sets the rate that the values are then
// converted with.
void ponlcom_prco_fill(int movement, const char* header, const char* line, const ponlcode_row& coding,
                       prco_row& row, const char* period) {
    const document h{header[0], header + 1};
    const line_fields l{line[0], line + 1};
    field_set(row.gl_code, text(coding.account, 16));
    field_set(row.source, "PO");
    row.transdate = static_cast<int32_t>(today());
    field_set(row.po_period, std::string(period + 2, 2));
    char year_text[3] = {period[0], period[1], 0};
    int year = std::atoi(year_text);
    field_set(row.description, l.description());
    field_set(row.currency, h.currency());
    // The year indicator moves commitments only, and only without DA0585.
    if (movement == 1 && using_da0585() == 0) year = shifted_year(year, h.year_shift());
    char y[8];
    std::snprintf(y, sizeof y, "%02d", year % 100);
    field_set(row.year, y);
    field_set(row.transtype, movement == 1 ? "C" : movement == 2 ? "G" : movement == 3 ? "A" : "R");
    row.exrate = rtrim(h.currency()).empty() || h.rate() == 0.0 ? 1.0 : h.rate();
}

void ponlcom_prco_values(const ponlcode_row& coding, prco_row& row, int decimals, double consumed, bool outstanding,
                         const rate_record* rate) {
    field_set(row.fulfilled, " ");
    field_set(row.grninvno, "          ");
    // Without the non-recoverable VAT, unlike the history row; line_projects adds it afterwards to
    // the rows in current terms.
    row.transvalue = coding.value;
    row.basevalue = ponlcom_base_value(row.transvalue, row.exrate, decimals, rate);
    if (outstanding && consumed != 0.0) {
        row.ostransvalue = std::max(0.0, row.transvalue - consumed);
        row.osbasevalue = ponlcom_base_value(row.ostransvalue, row.exrate, decimals, rate);
    } else {
        row.ostransvalue = row.transvalue;
        row.osbasevalue = row.basevalue;
    }
}

// Needs key 1 from prcom_next_key, from which it takes kind, document, line and sequence.
void ponlcom_prco_keys(prco_row& row, const ponlext_row& ext, const char* line, const podetc_row* link,
                       const char* period6, const char* header) {
    (void)header;
    const char* k1 = row.prcokey_string;
    // project 20, expense 20, period 6, kind 1, number 10, line 4, sequence 6
    const std::string kind(k1 + 46, 1), number(k1 + 47, 10), line_no(k1 + 57, 4), sequence(k1 + 61, 6);
    char k2[80], k3[32], k4[32];
    // The same parts as key 1 with the first two exchanged, so that rows can also be read by the
    // second code.
    std::snprintf(k2, sizeof k2, "%-20.20s%-20.20s%-6.6s%s%s%s%s", text(ext.exprev_code, 20).c_str(),
                  text(ext.project_code, 20).c_str(), period6, kind.c_str(), number.c_str(), line_no.c_str(),
                  sequence.c_str());
    std::snprintf(k3, sizeof k3, "%s%s%s", number.c_str(), line_no.c_str(), sequence.c_str());
    // Blank defaults of full width, so that key 4 keeps its layout when there is no reference.
    std::string ref(10, ' '), ref_line(4, ' ');
    if (line[0] == 'R') {
        const line_fields l{'R', line + 1};
        ref = l.number();
        ref_line = l.line_no();
    } else if (!(using_da0585() != 0 && key_text("POCOMMST") == "PORDER") && link) {
        // The reference is split as it is stored: 10 characters of number, then 4 of line.
        ref = text(link->commit_ref, 10);
        ref_line = text(link->commit_ref + 10, 4);
    }
    std::snprintf(k4, sizeof k4, "%-10.10s%-4.4s%s", ref.c_str(), ref_line.c_str(), sequence.c_str());
    field_set(row.prcokey2_string, k2);
    field_set(row.prcokey3_string, k3);
    field_set(row.prcokey4_string, k4);
}

void prcom_next_key(char kind, const ponlcode_row& coding, const ponlext_row& ext, prco_row& row,
                    const char* period6, bool gross) {
    // Gross and current project rows are numbered separately, each in its own table.
    const int file = gross ? PRCOG_FILE : PRCO_FILE;
    char probe[80];
    std::snprintf(probe, sizeof probe, "%-20.20s%-20.20s%-6.6s%c%-10.10s%-4.4s~~~~~~", text(ext.project_code, 20).c_str(),
                  text(ext.exprev_code, 20).c_str(), period6, kind == 'R' ? '1' : '2', coding.coding_key + 1,
                  coding.coding_key + 11);
    int sequence = 1;
    prco_record previous{};
    char key[80];
    std::snprintf(key, sizeof key, "%s", probe);
    // Read only to take up a position behind the last possible sequence; the step back below
    // fetches the row that matters.
    FileRead(file, KEY_SLOT, 'D', 1, key, 0, &previous, 0);
    // Compares both codes (40 characters) and document with line (14 from 47), but not the period
    // and kind between them. If the row before is the same line in an earlier period with sequence
    // 2, the new row gets 3.
    if (FileRead(file, KEY_SLOT, 'P', 1, key, 0, &previous, 0) &&
        std::strncmp(previous.row.prcokey_string, probe, 40) == 0 &&
        std::strncmp(previous.row.prcokey_string + 47, probe + 47, 14) == 0)
        sequence = std::atoi(text(previous.row.prcokey_string + 61, 6).c_str()) + 1;
    char out[80];
    // The first 61 characters are the probe without its six "~"; the sequence takes their place.
    std::snprintf(out, sizeof out, "%-61.61s%6d", probe, sequence);
    field_set(row.prcokey_string, out);
}

// ---------------------------------------------------------------- one line

int ponlcom_history_write(int table, int file, const nlcohis_row& row, const ponlcom_rates* rates) {
    if (!rates) {
        errcode = dbi_write(table, &row, sizeof row, 0);
        return errcode;
    }
    nlcohis_x x{};
    // Copies the rates as raw bytes, so ponlcom_rates and the extension record must keep the same
    // layout: a field added or moved in one has to follow in the other.
    std::memcpy(&x, rates, sizeof x);
    FXMarkColumns(file, -1);
    writex(file, table, &row, &x, 0, sizeof row, sizeof x);
    return errcode;
}

namespace {

int history_write(int table, int file, const nlcohis_row& row, const ponlcom_rates* rates) {
    return ponlcom_history_write(table, file, row, rates);
}

}  // namespace

// Without kept rates the null record makes the amount convert by exrate alone.
double ponlcom_conversion::base(double value, double exrate, int decimals) const {
    return ponlcom_base_value(value, exrate, decimals, by_rates ? &rate : nullptr);
}

void ponlcom_conversion::keep(int file, prco_record& record) const {
    if (!by_rates) return;
    record.exrate1 = columns.exrate1;
    record.exrate2 = columns.exrate2;
    std::memcpy(record.exop1, columns.exop1, sizeof record.exop1);
    std::memcpy(record.exop2, columns.exop2, sizeof record.exop2);
    // Marked last, for the write of the project row that follows.
    FXMarkColumns(file, -1);
}

// Finds out how an existing commitment was converted. A result of 1 with by_rates off is normal:
// DA0659 is off, there is no table or row, or the row has no rates. Only kept rates that cannot be
// used again give 0.
int ponlcom_conversion_of(int file, int table, const char* key, const char* currency,
                          ponlcom_conversion& conversion) {
    conversion = ponlcom_conversion{};
    if (using_da0659() == 0 || table < 0) return 1;
    // The commitment row (sequence 1) keeps the rates it was converted at.
    char k[64];
    // The first 37 characters are used and the sequence is forced to 1, so the full key of a later
    // movement leads back to its commitment as well.
    std::snprintf(k, sizeof k, "%-37.37s%6d", key ? key : "", 1);
    nlcohis_row row{};
    nlcohis_x kept{};
    FXMarkColumns(file, -1);
    if (!readx(file, table, 'D', 1, k, 0, &row, &kept, 0, sizeof row, sizeof kept) || kept.exrate1 == 0.0) {
        // A missing row is an expected answer here, so its status must not be left for the caller
        // to take as a failure.
        errcode = 0;
        return 1;
    }
    ponlcom_rates stored{};
    std::memcpy(&stored, &kept, sizeof stored);
    if (!ponlcom_rate_kept(currency, stored, conversion.rate)) {
        errcode = DBI_ERROR;
        return 0;
    }
    conversion.by_rates = true;
    conversion.columns = ponlcom_rate_columns(conversion.rate);
    return 1;
}

int ponlcom_pbom_total(const char* order_key, double amount) {
    // Cleared so that an old error does not decide the outcome below.
    errcode = 0;
    if (pbom_po_total_add(order_key, amount)) return 1;
    // No link, or no detail behind it, leaves nothing to add to; a detail
    // that could not be rewritten fails the posting.
    return errcode >= 0 || errcode == MISSING || errcode == ENDFILE ? 1 : 0;
}

// The vote-ledger copy of a current-terms row: the mapped code in front,
// a sequence free in the vote ledger's table. The copy carries no rate
// columns: the extension table belongs to the company's own history, and
// the vote ledger's rows are never converted again.
int ponlcom_vote_copy(char kind, const char* line, const podetc_row* link, const nlcohis_row& row, int vote) {
    nlcohis_row copy = row;
    const std::string mapped = text(vl_gcmap_code(text(row.prcokey_string, 16).c_str()), 16);
    char key[64];
    // The mapped nominal code replaces the first 16 characters, and the other 27, from the kind to
    // the sequence, are kept.
    std::snprintf(key, sizeof key, "%-16.16s%s", mapped.c_str(), text(row.prcokey_string + 16, 27).c_str());
    field_set(copy.prcokey_string, key);
    nlcohis_row there{};
    char probe[64];
    std::snprintf(probe, sizeof probe, "%s", key);
    if (dbi_read(vote, DBI_EQUAL, probe, 1, 0, &there, sizeof there) >= 0) {
        // The sequence of the current table is taken there: the copy gets
        // the next one free in the vote ledger rather than going missing.
        std::snprintf(key, sizeof key, "%s", next_history_key(vote, std::string(key, 37)).c_str());
        field_set(copy.prcokey_string, key);
    }
    // The other keys contain the nominal code and the sequence, so they are built again from the
    // copy's own key 1.
    ponlcom_row_keys(kind, line, link, copy);
    return history_write(vote, NLCOHIS_FILE, copy, nullptr);
}

namespace {

// The project rows of one coding row in the terms kept, added to the
// project summaries; their keys into current_project / gross_project.
// rate: the line's rate record under DA0659, else null.
int line_projects(char kind, const char* header, const char* line, const podetc_row* link, const ponlcode_row& code,
                  const ponlcode_ext& x, const ponlext_row& ext, const char* period, int decimals, bool current,
                  bool gross, bool outstanding, double used_current, double used_gross, const rate_record* rate,
                  std::string& current_project, std::string& gross_project) {
    std::string period6 = ponlcom_period6(period);
    // A requisition with an actual period is put under that one in the project tables, in step
    // with the year and period of its history row.
    if (header[0] == 'R' && using_da0585() != 0) {
        std::string y, p;
        if (requisition_actual_period(document{'R', header + 1}, y, p)) {
            char yp[8];
            std::snprintf(yp, sizeof yp, "%.2s%.2s", y.c_str(), p.c_str());
            period6 = ponlcom_period6(yp);
        }
    }
    // Gross terms first, then current, each skipped unless it is kept.
    for (const bool g : {true, false}) {
        if (g ? !gross : !current) continue;
        prco_record record{};
        prco_row& pr = record.row;
        // The order matters: the other keys are cut from key 1, and the values need the rate that
        // the fill sets.
        prcom_next_key(kind, code, ext, pr, period6.c_str(), g);
        ponlcom_prco_keys(pr, ext, line, line[0] == 'O' ? link : nullptr, period6.c_str(), header);
        ponlcom_prco_fill(1, header, line, code, pr, period);
        ponlcom_prco_values(code, pr, decimals, g ? used_gross : used_current, outstanding, rate);
        // Non-recoverable VAT belongs to the current terms only, so the base value is worked out
        // again from the higher amount.
        if (!g) {
            pr.transvalue += nonrec_vat(x);
            pr.basevalue = ponlcom_base_value(pr.transvalue, pr.exrate, decimals, rate);
            if (!outstanding) {
                pr.ostransvalue = pr.transvalue;
                pr.osbasevalue = pr.basevalue;
            }
        }
        if (rate && using_da0659() != 0) {
            const ponlcom_rates columns = ponlcom_rate_columns(*rate);
            record.exrate1 = columns.exrate1;
            record.exrate2 = columns.exrate2;
            std::memcpy(record.exop1, columns.exop1, sizeof record.exop1);
            std::memcpy(record.exop2, columns.exop2, sizeof record.exop2);
        }
        // The rate columns lie in the project table's extension.
        if (rate && using_da0659() != 0) FXMarkColumns(g ? PRCOG_FILE : PRCO_FILE, -1);
        if (!FileWrite(g ? PRCOG_FILE : PRCO_FILE, PROJECT_SLOT, &record, 0)) return 0;
        (g ? gross_project : current_project) = text(pr.prcokey_string, 67);
        // The project's bill of materials counts what its purchase lines
        // commit, by document number and line (key 1 at 47).
        if (!g && !outstanding && using_da0552() != 0 &&
            !ponlcom_pbom_total(std::string(pr.prcokey_string + 47, 14).c_str(), pr.basevalue))
            return 0;
        // The summary gets the base value just written, in the same terms. A failure ends the
        // posting with the project row already in its table.
        if (!prcom_summary_update(text(ext.project_code, 20).c_str(), text(ext.exprev_code, 20).c_str(),
                                  period6.c_str(), 1, pr.basevalue, g))
            return 0;
    }
    return 1;
}

}  // namespace

// Commits all coding rows of one line and returns 1, also when there are none. On 0 the rows
// written so far stay: nothing is taken back here, so undoing them is up to the caller.
int ponlcom_line_commit(char kind, const char* header, const char* line, int order_line, const podetc_row* link,
                        int coding, ponlcom_tables& tables, bool outstanding) {
    (void)coding;
    const po_settings* settings = po_settings_load();
    char period[8] = {};
    ponlcom_period(settings, period);
    const int decimals = nl_base_decimals(1);
    // Wanted and open are both required; terms whose table did not open are left out.
    const bool current = tables.current_kept && tables.current >= 0;
    const bool gross = tables.gross_kept && tables.gross >= 0;
    const bool projects = key_yes("PR_INSTAL");

    char prefix[32];
    // The coding rows are found by 15 characters: kind, number and line. A requisition uses its
    // own line and an order line has the 14 characters ready. For an order raised from a
    // requisition, the number comes from the requisition's header and the line from order_line.
    if (kind == 'R')
        std::snprintf(prefix, sizeof prefix, "%c%-10.10s%-4.4s", 'R', line + 1, line + 11);
    else if (header[0] == 'O')
        std::snprintf(prefix, sizeof prefix, "%c%-14.14s", 'O', line + 1);
    else
        std::snprintf(prefix, sizeof prefix, "%c%-10.10s%4d", 'O',
                      text(reinterpret_cast<const poreq_row*>(header + 1)->purchase_order, 10).c_str(), order_line);

    // Consumed values of an order line already received or invoiced.
    double consumed_current = 0, consumed_gross = 0, line_value = 1;
    if (outstanding && kind == 'O' && line[0] == 'O') {
        const podet_row* l = reinterpret_cast<const podet_row*>(line + 1);
        const double price = l->tran_exp_fcost;
        // In the line's own units: ordered, received and invoiced.
        consumed_gross = pellround(l->tran_inv_qty * price, decimals);
        consumed_current = pellround(std::max(l->tran_inv_qty, l->tran_recd_qty) * price, decimals);
        line_value = pellround(l->tran_order_qty * price, decimals);
        // Keeps the shares below from dividing by zero.
        if (line_value == 0.0) line_value = 1;
    }

    // The coding rows of the line, read once before anything is written.
    struct coded {
        ponlcode_row row;
        ponlcode_ext x;
    };
    std::vector<coded> rows;
    {
        char key[64];
        std::snprintf(key, sizeof key, "%s", prefix);
        coded c{};
        FXMarkColumns(PONL_FILE, 217);
        FXMarkColumns(PONL_FILE, 470);
        // The prefix is shorter than a full coding key, so this only takes up the position; the
        // rows come from the reads in the loop.
        FileReadx(PONL_FILE, CODING_SLOT, -1, 'D', 1, key, 0, &c.row, &c.x, 0, sizeof c.row, sizeof c.x);
        for (;;) {
            FXMarkColumns(PONL_FILE, 217);
            FXMarkColumns(PONL_FILE, 470);
            if (!FileReadx(PONL_FILE, CODING_SLOT, -1, 'N', 1, key, 0, &c.row, &c.x, 0, sizeof c.row, sizeof c.x))
                break;
            // Compares the same 15 characters: the first row of another line ends the loop.
            if (std::strncmp(c.row.coding_key, prefix, 15) != 0) break;
            rows.push_back(c);
        }
    }

    // Under DA0659 every row of the line converts through the rate record
    // of the document's currency; a currency without rates commits
    // nothing rather than rows of no base value.
    if (rows.empty()) return 1;
    rate_record rate{};
    const bool by_rates = using_da0659() != 0;
    if (by_rates && !ponlcom_rate_of(document{header[0], header + 1}.currency().c_str(), rate)) {
        errcode = DBI_ERROR;
        return 0;
    }
    const rate_record* line_rate = by_rates ? &rate : nullptr;
    const ponlcom_rates columns = by_rates ? ponlcom_rate_columns(rate) : ponlcom_rates{};
    const ponlcom_rates* rates = by_rates ? &columns : nullptr;

    // What is left of the line's consumed values as the coding rows take
    // their shares, and the keys of the last commitment written.
    double remaining_current = consumed_current, remaining_gross = consumed_gross;
    std::string commit_key, current_project, gross_project;
    // Receipts and invoices can only be converted when header and line both come from an order.
    const bool converts = outstanding && kind == 'O' && header[0] == 'O' && line[0] == 'O';
    for (const coded& c : rows) {
        const ponlcode_row& code = c.row;
        // Emptied for every coding row, or a row without a project would pass on the project keys
        // of the row before.
        current_project.clear();
        gross_project.clear();
        // A coding row of 20 on a line of 50 has a share of 0.4, so of a consumed 20 in current
        // terms it takes 8.
        const double share = line_value == 0.0 ? 0.0 : code.value / line_value;
        const double used_current = pellround(consumed_current * share, decimals);
        const double used_gross = pellround(consumed_gross * share, decimals);
        const std::string nominal = text(code.account, 16);
        nlcohis_row cur{}, grs{};
        if (current) {
            // Rate, values, key 1, other keys: each step reads what the ones before it put into
            // the row.
            ponlcom_row_init(1, header, line, cur, period);
            ponlcom_row_values(code, cur, decimals, nonrec_vat(c.x), used_current, outstanding, line_rate);
            field_set(cur.prcokey_string, ponlcom_next_key(kind, tables.current, nominal.c_str(), code.coding_key));
            ponlcom_row_keys(kind, line, line[0] == 'O' ? link : nullptr, cur);
            if (history_write(tables.current, NLCOHIS_FILE, cur, rates) < 0) return 0;
            // The conversion and the top-up below find the commitment by this key. The key in
            // current terms is preferred, and the gross one serves when current terms are not
            // kept.
            commit_key = text(cur.prcokey_string, 43);
            if (tables.vote >= 0 && ponlcom_vote_copy(kind, line, line[0] == 'O' ? link : nullptr, cur, tables.vote) < 0)
                return 0;
        }
        if (gross) {
            ponlcom_row_init(1, header, line, grs, period);
            ponlcom_row_values(code, grs, decimals, nonrec_vat(c.x), used_gross, outstanding, line_rate);
            // The sequence is taken from the gross table, so the two rows of one coding row may
            // carry different sequences.
            field_set(grs.prcokey_string, ponlcom_next_key(kind, tables.gross, nominal.c_str(), code.coding_key));
            ponlcom_row_keys(kind, line, line[0] == 'O' ? link : nullptr, grs);
            if (history_write(tables.gross, NLCOHISG_FILE, grs, rates) < 0) return 0;
            if (!current) commit_key = text(grs.prcokey_string, 43);
        }
        ponlext_row ext{};
        if (projects && ponlcom_line_project(code, ext) &&
            !line_projects(kind, header, line, link, code, c.x, ext, period, decimals, current, gross, outstanding,
                           used_current, used_gross, line_rate, current_project, gross_project))
            return 0;
        if (!converts) continue;
        const podet_row* order_line = reinterpret_cast<const podet_row*>(line + 1);
        // An order line with nothing received or invoiced has nothing to convert.
        if (order_line->qty_received != 0.0 || order_line->qty_invoiced != 0.0) {
            std::string reference;
            if (!ponlcom_order_convert(used_current, used_gross, *reinterpret_cast<const pohead_row*>(header + 1),
                                       *order_line, commit_key, current_project, gross_project, reference, tables))
                return 0;
        }
        // The shares are rounded one by one, so they may not add up: 10.00 over three equal rows
        // takes 3.33 each and leaves 0.01.
        remaining_current -= used_current;
        remaining_gross -= used_gross;
    }
    // Whatever is left goes to the last commitment written, so that the rows together account for
    // all that was consumed. A remainder of zero or below is dropped.
    if (converts && (remaining_current > 0 || remaining_gross > 0) &&
        !ponlcom_order_topup(remaining_current, remaining_gross, decimals, commit_key, current_project, gross_project,
                             tables, line_rate))
        return 0;
    return 1;
}

// ---------------------------------------------------------------- row locks

int ponlcom_row_lock(const char* key, int table, nlcohis_row& row, bool show, bool gross) {
    // Let go before the new lock is taken, so a caller should finish with one row of a table
    // before asking for the next.
    dbi_unlock(table, 0);
    const int status = history_read_locked(table, key, row);
    if (status >= 0) return 1;
    // With show off the failure is silent and the result alone reports it.
    if (show) {
        const std::string k(key ? key : "");
        // The key is cut into document (14 characters from 17) and nominal code (the first 16).
        // The length test matters, since substr throws when it starts beyond the end.
        poplist({fmsg(gross ? "commitment_missing_g" : "commitment_missing"),
                 fmsg("missing_com_key", k.size() > 17 ? k.substr(17, 14) : "", k.substr(0, 16)),
                 fmsg("press_return")});
    }
    return 0;
}

int ponlcom_grow_lock(const char* key, int table, nlcohis_row& row, bool show) {
    return ponlcom_row_lock(key, table, row, show, true);
}

// Goes on from wherever the last read on the table stopped, so the caller must have positioned it.
// The next row is first read without a lock and then fetched again with one, once it is known to
// belong to the prefix.
int ponlcom_row_next_lock(char* key_out, int table, const char* prefix, nlcohis_row& row) {
    char key[64] = {};
    nlcohis_row next{};
    // 31 characters cover nominal code, kind, document and line, so rows of other coding numbers
    // on the same line still match.
    if (dbi_read(table, DBI_NEXT, key, 1, 0, &next, sizeof next) >= 0 && std::strncmp(key, prefix, 31) == 0) {
        // 43 characters of key and the terminator: key_out must have room for 44 bytes.
        std::snprintf(key_out, 44, "%s", key);
        return ponlcom_row_lock(key, table, row, true);
    }
    // Expects a prefix of at least 17 characters; substr throws on a shorter one.
    poplist({fmsg("commitment_missing"), fmsg("missing_com_key", std::string(prefix).substr(17, 14),
                                              std::string(prefix).substr(0, 16)),
             fmsg("press_return")});
    return 0;
}

int ponlcom_vl_os_copy(const nlcohis_row& row, int vote) {
    // Without a vote ledger there is nothing to keep in step, which counts as success.
    if (vote < 0) return 1;
    char key[64];
    std::snprintf(key, sizeof key, "%-16.16s%s", vl_gcmap_code(text(row.prcokey_string, 16).c_str()),
                  text(row.prcokey_string + 16, 27).c_str());
    nlcohis_row copy{};
    if (!ponlcom_row_lock(key, vote, copy, true)) return 0;
    // Only the two outstanding amounts are carried over; the rest of the vote row stays as it was
    // first written.
    copy.ostransvalue = row.ostransvalue;
    copy.osbasevalue = row.osbasevalue;
    errcode = dbi_rewrt(vote, &copy, sizeof copy, 0);
    // Released whether or not the rewrite worked.
    dbi_unlock(vote, 0);
    return errcode >= 0 ? 1 : 0;
}

// A line is fully invoiced when its status is C, or when the invoiced amount reaches either of the
// two quantities read below; the smaller is enough.
int ponlcom_line_invoiced(const podet_row& line, int decimals) {
    if (line.status[0] == 'C') return 1;
    double first = 0, second = 0;
    std::memcpy(&first, reinterpret_cast<const char*>(&line) + 381, sizeof first);
    std::memcpy(&second, reinterpret_cast<const char*>(&line) + 389, sizeof second);
    const char matching = reinterpret_cast<const char*>(&line)[466];
    // These lines are judged by value instead of quantity. With quantities of 10 and 8 at a price
    // of 5, an invoiced value of 40 is enough.
    if (using_da0585() != 0 && matching == 'N') {
        double invoiced_value = 0;
        std::memcpy(&invoiced_value, reinterpret_cast<const char*>(&line) + 478, sizeof invoiced_value);
        const double price = line.tran_exp_fcost;
        return invoiced_value >= pellround(first * price, decimals) ||
                       invoiced_value >= pellround(second * price, decimals)
                   ? 1
                   : 0;
    }
    return line.tran_inv_qty >= first || line.tran_inv_qty >= second ? 1 : 0;
}

// Works out what stays open after an invoice. A result of 0 means that the commitment is to be
// left as it is, and *outstanding is then not touched; 1 means that *outstanding holds the new
// value.
int ponlcom_invoice_outstanding(double x, double* outstanding, bool by_quantity, bool completes,
                                const podet_row& line, double unit, int decimals, bool gross) {
    // Written as a negation so that a value that is not a number is turned away as well.
    if (!(x > 0)) return 0;
    const char* raw = reinterpret_cast<const char*>(&line);
    double q381 = 0, q389 = 0, vi = 0;
    std::memcpy(&q381, raw + 381, sizeof q381);
    std::memcpy(&q389, raw + 389, sizeof q389);
    std::memcpy(&vi, raw + 478, sizeof vi);
    const double received = line.tran_recd_qty, invoiced = line.tran_inv_qty;
    double n = 0;
    if (by_quantity) {
        if (ponlcom_line_invoiced(line, decimals)) {
            n = 0;
        } else {
            // In current terms a receipt has already reduced the commitment, so an invoice for no
            // more than was received changes nothing. Gross terms under DA0585 ignore receipts and
            // go on.
            if (invoiced <= received && !(gross && using_da0585() != 0)) return 0;
            // With quantities of 10 and 8, an invoiced 5 and a unit value of 2, this gives (8 - 5)
            // * 2 = 6.
            n = (std::min(q381, q389) - invoiced) * unit;
        }
    } else {
        const double f = pellround((gross ? q389 : q381) * unit, decimals);
        const double g = pellround(q389 * unit, decimals);
        // Either limit settles the line, as in ponlcom_line_invoiced; in gross terms the two
        // limits are the same figure.
        if (completes || vi >= f || vi >= g) {
            n = 0;
        } else {
            // The same rule by value: 4 received at 10 make 40, which covers an invoiced 30, so
            // nothing changes.
            if (!gross && pellround(received * unit, decimals) >= vi) return 0;
            // With quantities of 10 and 8 at 10 each and 50 invoiced, current terms leave 80 - 50
            // = 30. The result is then rounded and held at zero or above.
            n = unit * (gross ? q389 : std::min(q381, q389)) - vi;
        }
    }
    *outstanding = std::max(0.0, pellround(n, decimals));
    return 1;
}
