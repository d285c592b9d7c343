// The balance of a batch: the base amounts must add up to zero at LOCALDEC
// decimals; a difference within NLROUNDTOL goes to the rounding account by
// a rounding line, a larger one refuses the batch. With NLREPTBAL the
// account-currency amounts must balance too, per company and account
// currency, within the tolerance of that currency.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/intercompany/intercompany.h"
#include "common/ledgers/nominal_posting/posting_run.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/services/record_services.h"

namespace {

// The amount as "%20.<LOCALDEC>f" and read back.
std::string local_text(const nlp_run& run, double amount) {
    char format[16];
    std::snprintf(format, sizeof format, "%%20.%df", run.localdec);
    char text[64];
    std::snprintf(text, sizeof text, format, amount);
    return text;
}

bool pair_blank(const intco_pair_entry& pair) {
    const char* p = reinterpret_cast<const char*>(&pair.row);
    for (size_t i = 0; i < sizeof pair.row; ++i)
        if (p[i] != '\0' && p[i] != ' ') return false;
    return true;
}

std::string pair_code(const char* field, size_t width) { return nlp_trimmed(std::string(field, strnlen(field, width))); }

// The failure of an unbalanced batch: message for a plain difference, or
// the intercompany message when the rounding account lacks its pair.
int refuse(nlp_run& run, const intco_pair_entry& pair, const char* account, const char* message,
           std::vector<std::string> args) {
    if (pair_blank(pair)) return nlp_fail(run, message, std::move(args));
    if (intphase_check()) return nlp_fail(run, "interco_round_cos", {run.own_company, nlp_trimmed(account)});
    return nlp_fail(run, "interco_round_err");
}

// Whether a rounding account may take the batch's difference: a
// single-company ledger needs no pair; in a multi-company one the account
// belongs to the batch's own company or the two companies have a pair
// (copied into pair).
bool rounding_pair(const nlp_run& run, intco_pair_entry* pair, const char* account) {
    if (!run.multi) return true;
    return intco_rounding_pair(&run.context, pair, account, run.intco.get(), run.own_company, "YES") != 0;
}

// A rounding posting made from the last line of the batch: the code, the
// narrative and the amounts given, today's date, the nominal base currency.
nl_posting_entry rounding_entry(const nlp_run& run, const char* code, const std::string& narrative,
                                const nlp_amounts& a) {
    nl_posting_entry e = run.last;
    nl_posting_line& l = e.line;
    const nl_posting_line last = run.last.line;
    l = nl_posting_line{};
    std::snprintf(l.nlcode, sizeof l.nlcode, "%s", code);
    std::snprintf(l.journal_no, sizeof l.journal_no, "%s", last.journal_no);
    std::snprintf(l.journal_date, sizeof l.journal_date, "%s", sysdate);
    std::snprintf(l.journal_desc, sizeof l.journal_desc, "%.20s", narrative.c_str());
    l.journal_value = a.base;
    std::snprintf(l.origin, sizeof l.origin, "%s", last.origin);
    std::snprintf(l.period_to, sizeof l.period_to, "%s", last.period_to);
    std::snprintf(l.period_from, sizeof l.period_from, "%s", last.period_from);
    l.journal_tran = a.tran;
    l.journal_rept = a.rept;
    std::snprintf(l.transaction_date, sizeof l.transaction_date, "%s", sysdate);
    std::snprintf(l.currency, sizeof l.currency, "%s", run.nlbasecurr);
    std::snprintf(l.currency_type, sizeof l.currency_type, "%s", run.nlcurrtype);
    l.rate = 1;
    std::snprintf(l.rate_indicator, sizeof l.rate_indicator, "O");
    std::snprintf(l.rate_operator, sizeof l.rate_operator, "*");
    l.form = NLPF_SHORT;
    e.emu = nl_posting_emu{};
    e.emu.txn_rate1 = 1;
    std::snprintf(e.emu.txn_op1, sizeof e.emu.txn_op1, "*");
    e.x0838 = nl_posting_0838{};
    return e;
}

// Posts a rounding line, and with a filled intercompany pair its "from"
// and "to" lines. 0, or -1 with the failure set.
int post_rounding(nlp_run& run, const char* code, const std::string& narrative, const nlp_amounts& a,
                  const intco_pair_entry& pair) {
    const nl_posting_entry e = rounding_entry(run, code, narrative, a);
    if (nlp_post_generated(run, e, code, a) != 0) return -1;
    if (!run.multi || pair_blank(pair)) return 0;
    const std::string from = pair_code(pair.row.from_code, sizeof pair.row.from_code);
    const std::string to = pair_code(pair.row.to_code, sizeof pair.row.to_code);
    const nl_posting_entry f = rounding_entry(run, from.c_str(), fmsg("from_intercompany"), a);
    if (nlp_post_generated(run, f, from.c_str(), a) != 0) return -1;
    const nlp_amounts negated{-a.base, -a.tran, -a.rept};
    const nl_posting_entry t = rounding_entry(run, to.c_str(), fmsg("to_intercompany"), negated);
    return nlp_post_generated(run, t, to.c_str(), negated);
}

// The base balance of the batch.
int base_balance(nlp_run& run) {
    const std::string text = local_text(run, run.batch_total);
    const double total = std::atof(text.c_str());
    if (total == 0) return 0;
    intco_pair_entry pair{};
    std::string account = run.roundacc;
    if (run.multi && run.have_last)
        account = intco_company_rounding_acc(run.last.detail_text.c_str(), run.context.nlcost_handle, run.roundacc);
    const int has_pair = rounding_pair(run, &pair, account.c_str());
    if (pellround(std::fabs(total) - run.roundtol, 9) > 0 || !has_pair || !run.have_last)
        return refuse(run, pair, account.c_str(), "unbalanced_entries", {nlp_trimmed(text)});
    nlp_popup("diff_to_round");
    char amount[32];
    std::snprintf(amount, sizeof amount, "%20.6f", total);
    nlp_log_warning(fmsg("round_posted", nlp_trimmed(amount), nlp_trimmed(account)));
    return post_rounding(run, account.c_str(), fmsg("round_diff"), {-total, -total, 0}, pair);
}

// The reporting balance per company and account currency.
int reporting_balance(nlp_run& run) {
    const auto sums = run.rept_sums;  // the rounding lines add to the live list
    bool told = false;
    for (const auto& [key, sum] : sums) {
        const std::string company = nlp_trimmed(key.substr(0, 16));
        char currency[4];
        std::snprintf(currency, sizeof currency, "%s", nlp_trimmed(key.substr(16, 3)).c_str());
        const int decimals = currency_decimals(run.cencur.get(), currency);
        if (pellround(sum, decimals) == 0) continue;
        currency_rec record{};
        char code[4];
        std::snprintf(code, sizeof code, "%s", currency);
        if (!currency_read(run.cencur.get(), code, &record)) return nlp_fail(run, "invalid_currcode", {currency});
        char account[17];
        std::snprintf(account, sizeof account, "%-16.16s", record.further_text);
        const double tolerance = record.further_number;
        if (run.multi) {
            // The company prefix takes the place of the account's own.
            const char* hyphen = std::strchr(account, '-');
            const size_t lead = hyphen ? static_cast<size_t>(hyphen - account) : std::strlen(account);
            for (size_t i = 0; i < lead && i < company.size(); ++i)
                if (company[i] != ' ') account[i] = company[i];
        }
        const std::string acc = nlp_trimmed(account);
        std::string acc_currency = nlp_code_currency(run, acc.c_str());
        if (acc_currency.empty()) acc_currency = run.nlbasecurr;
        if (acc.empty() || acc_currency != currency)
            return nlp_fail(run, "invalid_rept_rnd", {acc, currency});
        intco_pair_entry pair{};
        const int has_pair = rounding_pair(run, &pair, acc.c_str());
        if (pellround(std::fabs(sum) - tolerance, 9) > 0 || !has_pair)
            return refuse(run, pair, acc.c_str(), "unbal_rept_entries", {currency, nlp_trimmed(local_text(run, sum))});
        if (!told) nlp_popup("diff_to_rept_round");
        told = true;
        char amount[32];
        std::snprintf(amount, sizeof amount, "%20.6f", sum);
        nlp_log_warning(fmsg("round_posted", nlp_trimmed(amount), acc));
        if (post_rounding(run, acc.c_str(), fmsg("rept_round_diff"), {0, 0, -sum}, pair) != 0) return -1;
    }
    return 0;
}

}  // namespace

int nlp_balance(nlp_run& run) {
    if (base_balance(run) != 0) return -1;
    if (run.reptbal && reporting_balance(run) != 0) return -1;
    return 0;
}
