// The validation pass of the nominal posting engine: every posting of the
// file is read, its amounts, currency, rate and period worked out, a short
// code split over its targets, each code validated and written into the
// consolidation work table, where postings of one consolidation key (which
// holds the year and period) may merge.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/batches/ledger_lookups.h"
#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/ledger_services/account_amount.h"
#include "common/ledgers/nominal_codes/code_structure.h"
#include "common/ledgers/nominal_posting/posting_run.h"
#include "common/ledgers/nominal_validation/code_generation.h"
#include "common/ledgers/nominal_validation/nl_master_layout.h"
#include "common/ledgers/nominal_validation/nominal_validation.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/services/record_services.h"

namespace {

// The text up to its NUL or W characters, blank-padded to W and ended by a
// NUL, at the start of a field of more than W bytes (as "%-W.Ws" puts it,
// at a fraction of the cost: a posting fills a row of such fields for
// every code).
template <size_t W, size_t N>
void pad_into(char (&field)[N], const char* text) {
    static_assert(N > W, "the field holds the width and its NUL");
    field_pad(field, W, field_text(text, W));
    field[W] = '\0';
}
// W blanks and a NUL at the start of a field of more than W bytes.
template <size_t W, size_t N>
void blanks_into(char (&field)[N]) {
    pad_into<W>(field, "");
}
// One character and a NUL at the start of a field of two bytes or more.
template <size_t N>
void char_into(char (&field)[N], char c) {
    static_assert(N >= 2, "the field holds the character and its NUL");
    field[0] = c;
    field[1] = '\0';
}

// The consolidate indicator of a posting code: the flag after its
// direct-posting flag.
constexpr int kMastConsolidate = nl_layout::MAST_DIRECT + 1;

std::string field(const char* text, size_t width) { return std::string(text, strnlen(text, width)); }

std::string trimmed(const char* text, size_t width) {
    std::string s = field(text, width);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool blank(const char* text, size_t width) { return trimmed(text, width).find_first_not_of(' ') == std::string::npos; }

bool zero6(double v) { return pellround(v, 6) == 0.0; }

// The year of a run year text moved by delta (00 to 99, wrapping).
int year_moved(const char* year, int delta) { return ((std::atoi(year) + delta) % 100 + 100) % 100; }

// What the validation works out for one posting before its codes.
struct posting_values {
    char currency[4] = "";
    char currency_type[3] = "";
    char period[3] = "";
    char rate_year[3] = "";
    char tran_date[9] = "";
    double rate = 1;
    char rate_op[2] = "*";
    char rate_indicator[2] = "O";
    int tran_decimals = 2;
    nlp_tran_x x{};
};

posting_values current;  // the posting being validated
int suspense_answer = 0;  // the last suspense-mapping test's answer

// The account currency of a posting code's nlmast.m row.
std::string account_currency(const char* mast_row) {
    return trimmed(mast_row + nl_layout::MAST_CC_FIELD, 3);
}

// Reads the code's nlmast.m row into row (1192 bytes). true when found.
bool read_master(const nlp_run& run, const char* code, char* row) {
    char key[32];
    std::snprintf(key, sizeof key, "%-16.16s", code);
    return ARead(run.context.nlmast_handle, DBI_EQUAL, key, 1, 0, row, nl_layout::MAST_ROW) >= 0;
}

// A code missing from nlmast.m: the suspense mapping when asked, then the
// automatic creation where NLAUTO allows it.
void create_missing(const nlp_run& run, const char* code) {
    if (run.switch_suspense) {
        char message[32] = "";
        suspense_answer = vl_suspense_check(code, message);
    }
    char currency[4] = "";
    nl_code_lookup_auto(code, run.cc_length, run.ac_length, run.code_lengths, run.nlfilesdd, currency);
}

// The amount in the account currency of code (failure: the base amount).
double account_amount(const nlp_run& run, double tran, double base, const char* code) {
    double amount = 0;
    char currency[4] = "";
    if (nl_account_amount(&amount, tran, base, current.currency, code, current.rate_year, current.currency_type,
                          current.period, current.tran_date, currency) != 0) {
        if (run.switch_emu) {
            current.x.rep_rate1 = 1;
            current.x.rep_rate2 = 0;
            std::memcpy(current.x.rep_op1, "*", 2);
            std::memset(current.x.rep_op2, 0, 2);
        }
        return base;
    }
    if (run.switch_emu) {
        // The rates of the account currency: the conversion's when it is
        // another currency than the transaction's, else the transaction's.
        if (currency[0] && std::strncmp(currency, current.currency, 3) != 0) {
            const rate_record& rates = curr_last_rate();
            current.x.rep_rate1 = rates.rate;
            current.x.rep_rate2 = rates.cross_rate;
            std::memcpy(current.x.rep_op1, rates.op, 2);
            std::memcpy(current.x.rep_op2, rates.cross_op, 2);
        } else {
            current.x.rep_rate1 = current.x.txn_rate1;
            current.x.rep_rate2 = current.x.txn_rate2;
            std::memcpy(current.x.rep_op1, current.x.txn_op1, 2);
            std::memcpy(current.x.rep_op2, current.x.txn_op2, 2);
        }
    }
    return amount;
}

// The consolidation key, balance key, code elements and account part of
// the row for code.
void build_keys(const nlp_run& run, nlp_work_row* row, const char* code) {
    int year = std::atoi(run.nlyear);
    if (run.header.year_indicator[0] == 'A') year = year_moved(run.nlyear, -1);
    if (run.header.year_indicator[0] == 'N') year = year_moved(run.nlyear, 1);
    if (run.header.future_periods[0] == 'Y' && std::strcmp(current.period, run.nlperiod) < 0)
        year = (year + 1) % 100;
    char key[96];
    if (run.switch_emu)
        std::snprintf(key, sizeof key, "%-16.16s%-3.3s%-2.2s%c%-20.9f%-3.3s%-20.9f%02d%2.2s", code, current.currency,
                      current.currency_type, current.rate_indicator[0] ? current.rate_indicator[0] : ' ',
                      current.x.txn_rate1, row->tran.vat_code, current.x.txn_rate2, year, current.period);
    else
        std::snprintf(key, sizeof key, "%-16.16s%-3.3s%-2.2s%c%-20.6f%-3.3s%-20.0f%02d%2.2s", code, current.currency,
                      current.currency_type, current.rate_indicator[0] ? current.rate_indicator[0] : ' ',
                      current.rate, row->tran.vat_code, 0.0, year, current.period);
    std::memset(row->key, 0, sizeof row->key);
    std::memcpy(row->key, key, NLP_KEY_LENGTH);
    std::snprintf(row->tran.balance_key, sizeof row->tran.balance_key, "%02d%-16.16s%2.2s", year, code,
                  current.period);
    char e1[17], e2[17], e3[17], e4[17], e5[17];
    nl_code_elements(code, e1, e2, e3, e4, e5);
    std::snprintf(row->tran.element1, sizeof row->tran.element1, "%s", e1);
    std::snprintf(row->tran.element2, sizeof row->tran.element2, "%.15s", e2);
    std::snprintf(row->tran.element3, sizeof row->tran.element3, "%.13s", e3);
    std::snprintf(row->tran.element4, sizeof row->tran.element4, "%.11s", e4);
    std::snprintf(row->tran.element5, sizeof row->tran.element5, "%.9s", e5);
    const std::string c = trimmed(code, NLP_CODE);
    std::string account = c;
    if (run.cc_length > 0 && run.cc_length != run.code_length)
        account = static_cast<size_t>(run.cc_length + 1) < c.size() ? c.substr(run.cc_length + 1) : "";
    pad_into<16>(row->tran.account_code, account.c_str());
}

// Fills the transaction row of the posting for code with amounts a.
void fill_row(const nlp_run& run, const nl_posting_entry& e, nlp_work_row* row, const nlp_amounts& a) {
    const nl_posting_line& l = e.line;
    nltran_row& t = row->tran;
    pad_into<10>(t.reference, l.journal_no);
    pad_into<8>(t.journal_date, current.tran_date);
    pad_into<20>(t.narrative, l.journal_desc);
    pad_into<8>(t.batch_date, run.header.batch_date);
    pad_into<16>(t.free_reference, l.free_reference);
    pad_into<2>(t.origin, l.origin);
    pad_into<3>(t.vat_code, l.vat_code);
    t.base_amount = a.base;
    pad_into<2>(t.period_from, l.period_from);
    pad_into<3>(t.currency, current.currency);
    t.amount = a.tran;
    blanks_into<13>(t.history_ref);
    blanks_into<5>(t.blank_field);
    pad_into<8>(t.document_date, l.journal_date);
    pad_into<2>(t.currency_type, current.currency_type);
    char_into(t.rate_indicator, current.rate_indicator[0] ? current.rate_indicator[0] : ' ');
    pad_into<10>(t.analysis1, l.analysis[0]);
    pad_into<10>(t.analysis2, l.analysis[1]);
    pad_into<10>(t.analysis3, l.analysis[2]);
    blanks_into<24>(t.source1);
    blanks_into<24>(t.source2);
    char_into(t.rate_operator, current.rate_op[0] ? current.rate_op[0] : '*');
    t.rate = current.rate;
    t.report_amount = a.rept;
    t.prev_base_amount = a.base;
    t.prev_rep_amount = a.rept;
    char group[11];
    std::snprintf(group, sizeof group, "%-10.10s", run.header.batch_reference);
    std::memcpy(t.transaction_group, group, sizeof t.transaction_group);
    if (intphase_check()) std::snprintf(t.batch_reference, sizeof t.batch_reference, "%-10.10s", run.header.reference);
    row->x = current.x;
    if (run.switch_texts && l.origin[0] == 'N' && l.form == NLPF_LONG_TEXT) {
        // Two four-character parts, each filling its field.
        std::memcpy(row->text_part, l.journal_text, strnlen(l.journal_text, 4));
        if (strnlen(l.journal_text, 8) > 4) std::memcpy(row->text_line, l.journal_text + 4, strnlen(l.journal_text + 4, 4));
    }
}

// Distributes a short code over its targets (rows of nlcode.m in key
// order) and runs each share through the checks. 0, or -1 with the
// failure set ("post_code_err": the percentages stop short of 100).
int proc_shcode(nlp_run& run, const nl_posting_entry& e, const std::string& short_code, const nlp_amounts& whole) {
    double percent_total = 0;
    nlp_amounts sums;
    double whole_rept = whole.rept;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "%-10.10s", short_code.c_str());
    char key[32];
    std::memcpy(key, wanted, sizeof key);
    char row[nl_layout::SHORT_ROW];
    // A partial key starts the scan of the short code's rows.
    int status = ARead(run.context.nlcode_handle, DBI_EQUAL, key, 1, 0, row, sizeof row);
    if (status < 0) status = ARead(run.context.nlcode_handle, DBI_NEXT, key, 1, 0, row, sizeof row);
    while (status >= 0 && std::strncmp(row, wanted, nl_layout::SHORT_CODE_WIDTH) == 0) {
        for (int i = 0; i < nl_layout::SHORT_TARGET_COUNT; ++i) {
            const char* target_field = row + nl_layout::SHORT_TARGETS + i * nl_layout::SHORT_TARGET_WIDTH;
            const std::string target = trimmed(target_field, nl_layout::SHORT_TARGET_WIDTH - 1);
            if (target.empty()) continue;
            double percent = 0;
            std::memcpy(&percent, row + 220 + i * 8, sizeof percent);
            nlp_amounts share;
            const bool complete = pellround(percent_total, run.shortdec) == 100.0;
            if (complete) {
                // The distribution is done: later targets take nothing.
                continue;
            }
            share.base = pellround(percent / 100.0 * whole.base, run.localdec);
            share.tran = pellround(percent / 100.0 * whole.tran, current.tran_decimals);
            char mast[nl_layout::MAST_ROW] = {};
            if (!read_master(run, target.c_str(), mast)) {
                create_missing(run, target.c_str());
                read_master(run, target.c_str(), mast);
            }
            share.rept = account_amount(run, share.tran, share.base, target.c_str());
            if (i == 0 && whole.rept == 0) whole_rept = account_amount(run, whole.tran, whole.base, target.c_str());
            const std::string acur = account_currency(mast);
            const int adec = currency_decimals(run.cencur.get(), acur.c_str());
            share.rept = pellround(share.rept, adec);
            percent_total = pellround(percent_total + pellround(percent, run.shortdec), run.shortdec);
            if (percent_total != 100.0) {
                sums.base += share.base;
                sums.tran += share.tran;
                sums.rept += share.rept;
            } else {
                share.base = pellround(whole.base - sums.base, run.localdec);
                share.rept = pellround(whole_rept - sums.rept, adec);
                share.tran = pellround(whole.tran - sums.tran, current.tran_decimals);
            }
            if (nlp_proc_code(run, e, target.c_str(), share) != 0) return -1;
        }
        if (percent_total == 100.0) return 0;
        status = ARead(run.context.nlcode_handle, DBI_NEXT, key, 1, 0, row, sizeof row);
    }
    return nlp_fail(run, "post_code_err", {short_code});
}

// Works out the currency, type, rate, dates and period of a posting into
// current. 0, or -1 with the failure set (a period outside 01 to 18).
int prepare_current(nlp_run& run, const nl_posting_entry& e) {
    const nl_posting_line& l = e.line;
    current = posting_values{};
    const bool ledger_origin = l.origin[0] && std::strchr("SPCF", l.origin[0]);
    std::snprintf(current.currency, sizeof current.currency, "%s", trimmed(l.currency, 3).c_str());
    std::snprintf(current.currency_type, sizeof current.currency_type, "%s",
                  blank(l.currency_type, 2) ? run.nlcurrtype : l.currency_type);
    if (!current.currency[0])
        std::snprintf(current.currency, sizeof current.currency, "%s", ledger_origin ? run.basecurr : run.nlbasecurr);

    current.rate = l.rate;
    current.rate_op[0] = l.rate_operator[0] ? l.rate_operator[0] : '*';
    current.rate_indicator[0] = l.rate_indicator[0] ? l.rate_indicator[0] : ' ';
    if (run.switch_emu) {
        current.x.txn_rate1 = e.emu.txn_rate1;
        current.x.txn_rate2 = e.emu.txn_rate2;
        std::memcpy(current.x.txn_op1, e.emu.txn_op1, 2);
        std::memcpy(current.x.txn_op2, e.emu.txn_op2, 2);
        current.x.rep_rate1 = e.emu.rep_rate1;
        current.x.rep_rate2 = e.emu.rep_rate2;
        std::memcpy(current.x.rep_op1, e.emu.rep_op1, 2);
        std::memcpy(current.x.rep_op2, e.emu.rep_op2, 2);
        // The line's own rates, from the rate base to its currency, give
        // the one effective rate stored with the transaction.
        const char* rate_base = ledger_origin ? run.basecurr : run.nlbasecurr;
        if (curr_convert_with_rates(current.currency, rate_base, e.emu.txn_rate1, e.emu.txn_op1, e.emu.txn_rate2,
                                    e.emu.txn_op2, l.transaction_date, "", 0, 0) == 0) {
            const rate_record& rates = curr_last_rate();
            current.rate = curr_effective_rate(&rates);
            current.rate_op[0] = curr_rate_operator(&rates)[0] == '/' ? '/' : '*';
        }
    }
    if (run.switch_0838 && std::strncmp(l.origin, "PI", 2) == 0) {
        std::snprintf(current.x.second_ref, sizeof current.x.second_ref, "%s", e.x0838.second_ref);
        std::snprintf(current.x.account, sizeof current.x.account, "%s", e.x0838.account);
    }
    std::snprintf(current.tran_date, sizeof current.tran_date, "%s",
                  intphase_check() ? l.transaction_date : l.journal_date);
    std::snprintf(current.period, sizeof current.period, "%s", blank(l.period_to, 2) ? run.nlperiod : l.period_to);
    if (std::strcmp(current.period, run.nlperiod) >= 0)
        std::snprintf(current.rate_year, sizeof current.rate_year, "%s", run.nlyear);
    else
        std::snprintf(current.rate_year, sizeof current.rate_year, "%02d", year_moved(run.nlyear, 1));
    const int period = std::atoi(current.period);
    if (period < 1 || period > 18 || !std::isdigit(static_cast<unsigned char>(current.period[0])) ||
        !std::isdigit(static_cast<unsigned char>(current.period[1])))
        return nlp_fail(run, "invalid_period", {current.period});
    return 0;
}

// Validates one posting: its currency, rate, period and amounts, then its
// code or the targets of its short code. 0, or -1 with the failure set.
int validate_posting(nlp_run& run, const nl_posting_entry& e) {
    const nl_posting_line& l = e.line;
    if (prepare_current(run, e) != 0) return -1;
    const bool ledger_origin = l.origin[0] && std::strchr("SPCF", l.origin[0]);
    nlp_amounts a{l.journal_value, l.journal_tran, l.journal_rept};

    if (ledger_origin) {
        if (std::strcmp(current.currency, run.nlbasecurr) == 0) {
            a.base = a.tran;
            current.rate = 1;
            current.rate_op[0] = '*';
        } else if (std::strcmp(run.basecurr, run.nlbasecurr) != 0) {
            int found = -1;
            if (run.switch_emu) {
                // Through the rate records: the transaction currency into
                // the nominal base currency.
                if (curr_convert_by_type(run.nlbasecurr, current.currency, current.currency_type, current.rate_year,
                                         current.period, current.tran_date, "", 0, 0) == 0) {
                    rate_record rates = curr_last_rate();
                    a.base = curr_apply_rate(a.tran, &rates, -1);
                    current.rate = curr_effective_rate(&rates);
                    current.rate_op[0] = curr_rate_operator(&rates)[0] == '/' ? '/' : '*';
                    found = 1;
                }
            } else {
                found = currency_period_rate(current.currency, current.rate_year, run.nlbasecurr,
                                             current.currency_type, current.period, current.tran_date, "");
            }
            if (found == 1) {
                // Converted through the rate records.
            } else if (found == 0 || found == -2) {
                const double rate = curr_rate_now.rate == 0 ? 1 : curr_rate_now.rate;
                a.base = curr_rate_now.operator_ == '/' ? a.tran / rate : a.tran * rate;
                a.base = pellround(a.base, currency_decimals(run.cencur.get(), run.nlbasecurr));
                current.rate = rate;
                current.rate_op[0] = curr_rate_now.operator_ == '/' ? '/' : '*';
            } else {
                a.base = a.tran;
                current.rate = 1;
                current.rate_op[0] = '*';
                nlp_log_warning(
                    fmsg("rate_warning", current.rate_year, current.currency, current.currency_type));
            }
        }
    }

    const std::string code = trimmed(l.nlcode, NLP_CODE);
    currency_rec record{};
    char currency_code[4];
    std::snprintf(currency_code, sizeof currency_code, "%s", current.currency);
    if (!currency_read(run.cencur.get(), currency_code, &record)) return nlp_fail(run, "currcode_missing", {current.currency});
    current.tran_decimals = record.decimals;
    if (!currency_type_read(run.cencur.get(), current.currency_type, &record))
        return nlp_fail(run, "currtype_missing", {current.currency_type});

    // Rate indicator "X": the transaction amount is not kept.
    if (current.rate_indicator[0] == 'X') {
        current.rate_indicator[0] = 'O';
        a.tran = 0;
    }

    // A short code: nlcode.m holds a row of its first ten characters.
    if (code.size() <= static_cast<size_t>(nl_layout::SHORT_CODE_WIDTH)) {
        char wanted[32];
        std::snprintf(wanted, sizeof wanted, "%-10.10s", code.c_str());
        char key[32];
        std::memcpy(key, wanted, sizeof key);
        char row[nl_layout::SHORT_ROW];
        int status = ARead(run.context.nlcode_handle, DBI_EQUAL, key, 1, 0, row, sizeof row);
        if (status < 0) status = ARead(run.context.nlcode_handle, DBI_NEXT, key, 1, 0, row, sizeof row);
        if (status >= 0 && std::strncmp(row, wanted, nl_layout::SHORT_CODE_WIDTH) == 0) {
            if (proc_shcode(run, e, code, a) != 0) return -1;
            if (run.debug) std::fprintf(run.debug, "base is %20.6f\n", a.base);
            return 0;
        }
    }

    char mast[nl_layout::MAST_ROW] = {};
    if (!read_master(run, code.c_str(), mast)) create_missing(run, code.c_str());
    if (l.rate_indicator[0] != 'X' && a.rept == 0) a.rept = account_amount(run, a.tran, a.base, code.c_str());
    if (nlp_proc_code(run, e, code.c_str(), a) != 0) return -1;
    if (run.debug) std::fprintf(run.debug, "base is %20.6f\n", a.base);
    return 0;
}

}  // namespace

int nl_post_suspense_answer() { return suspense_answer; }

int nlp_proc_code(nlp_run& run, const nl_posting_entry& e, const char* code_in, const nlp_amounts& a) {
    const nl_posting_line& l = e.line;
    if (!run.postzero && zero6(a.base) && zero6(a.rept)) return 0;
    char project[21] = "";
    if (l.form != NLPF_SHORT && !blank(l.project, 20)) std::snprintf(project, sizeof project, "%s", l.project);
    char code[32];
    std::snprintf(code, sizeof code, "%s", code_in);
    char mast[nl_layout::MAST_ROW] = {};
    const int result = nl_validate_code(code, mast, &run.context, project[0] ? project : nullptr);
    if (result != 0 && !(result == 10 && l.origin[0] == 'N')) {
        run.code_failed = true;
        nlp_log_error(run.context.message[0] ? std::string(run.context.message)
                                             : fmsg("post_code_missing", trimmed(code, NLP_CODE)));
        run.batch_total += a.base;
        return 0;
    }
    if (run.switch_suspense && (std::strcmp(run.suspact, "STOP") == 0 || std::strcmp(run.suspact, "WARN") == 0)) {
        char message[32] = "";
        suspense_answer = vl_suspense_check(code, message);
        if (suspense_answer != VL_SUSPENSE_OK) {
            run.code_failed = true;
            nlp_log_error(fmsg("no_vl_map", trimmed(code, NLP_CODE)));
            run.batch_total += a.base;
            return 0;
        }
    }
    if (!mast[0]) read_master(run, code, mast);

    nlp_work_row row{};
    fill_row(run, e, &row, a);
    build_keys(run, &row, code);

    const char direct = mast[nl_layout::MAST_DIRECT];
    if (run.balance_mode == 2) run.code_kinds.emplace(trimmed(code, NLP_CODE), direct);

    nlp_work_row found{};
    char key[80] = {};
    std::memcpy(key, row.key, NLP_KEY_LENGTH);
    const bool exists = ARead(run.work.get(), DBI_EQUAL, key, 1, 0, &found, sizeof found) >= 0;
    if (l.direct[0] == 'Y' && direct == 'N' && !exists)
        nlp_log_warning(fmsg("dir_warning", trimmed(code, NLP_CODE)));

    int status = 0;
    if (exists && run.header.consolidate[0] == 'Y' && mast[kMastConsolidate] == 'Y') {
        if (std::strncmp(found.tran.reference, row.tran.reference, 10) != 0) {
            if (!blank(run.header.reference, 10))
                std::snprintf(found.tran.reference, sizeof found.tran.reference, "%-10.10s", run.header.reference);
            else
                std::snprintf(found.tran.reference, sizeof found.tran.reference, "%2.2s%2.2s%6s",
                              found.tran.balance_key, found.tran.balance_key + 18, "");
        }
        std::snprintf(found.tran.narrative, sizeof found.tran.narrative, "%-20.20s", run.header.description);
        std::snprintf(found.tran.free_reference, sizeof found.tran.free_reference, "%16s", "");
        found.tran.base_amount += a.base;
        found.tran.amount += a.tran;
        found.tran.report_amount += a.rept;
        found.tran.prev_base_amount = found.tran.base_amount;
        found.tran.prev_rep_amount = found.tran.report_amount;
        status = ARewrite(run.work.get(), &found, sizeof found, 0);
    } else {
        status = AWrite(run.work.get(), &row, sizeof row, 0);
        if (status >= 0) ++run.rows;
    }
    if (status < 0) return nlp_fail(run, "work_file_error");

    run.batch_total += a.base;
    if (run.reptbal) {
        std::string company;
        if (run.multi) {
            const std::string c = trimmed(code, NLP_CODE);
            company = c.substr(0, c.find('-'));
        }
        char k[24];
        // An account without a currency of its own is kept in the base currency.
        std::string acur = account_currency(mast);
        if (acur.empty()) acur = run.nlbasecurr;
        std::snprintf(k, sizeof k, "%-16.16s%-3.3s", company.c_str(), acur.c_str());
        run.rept_sums[k] += a.rept;
    }
    return 0;
}

int nlp_validate_pass(nlp_run& run) {
    nlpf_rewind(&run.reader);
    std::string message;
    for (;;) {
        const int got = nlpf_next(&run.reader, &run.entry, &message);
        if (got == 0) return 0;
        if (got < 0) return nlp_fail(run, message.c_str());
        if (validate_posting(run, run.entry) != 0) return -1;
        run.last = run.entry;
        run.have_last = true;
    }
}

int nlp_post_generated(nlp_run& run, const nl_posting_entry& e, const char* code, const nlp_amounts& a) {
    if (prepare_current(run, e) != 0) return -1;
    return nlp_proc_code(run, e, code, a);
}

std::string nlp_code_currency(const nlp_run& run, const char* code) {
    char mast[nl_layout::MAST_ROW] = {};
    if (!read_master(run, code, mast)) return "<missing>";
    return account_currency(mast);
}
