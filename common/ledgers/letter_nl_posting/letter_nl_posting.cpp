/*
 * Collects the amounts of letter status changes and posts them to the nominal ledger through a
 * work file. cm_nl_list_add books an amount twice with opposite signs, and cm_nl_post_letters
 * turns each list entry into one detail line, cutting its fields back out of the map key by
 * position. The key layout is therefore shared by add, which builds it, and the posting loop,
 * which reads it. A file whose lines could not all be written is removed and does not reach
 * nl_post_file. cm_lettpost_set stands apart and only maintains the CMLETTPOST row.
 */
#include "common/ledgers/letter_nl_posting/letter_nl_posting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/nominal_posting/nominal_posting.h"
#include "common/ledgers/posting_file/posting_file.h"
#include "platform/base/dates.h"
#include "platform/base/files.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/services/using.h"

namespace {

std::string key_text(const char* name) { return std::string(rtrim(syskey_value(name))); }

// The rates of an entry's " EMU" line (DA0659): the ledger's rate of the
// entry's currency for its current year and period where letters keep
// their currencies (DA0417, DA0766), else 1.
nl_posting_emu entry_rates(bool sales, const std::string& currency, const std::string& date) {
    // Starts as rate 1 with operator "*", so the early returns below hand back a rate that changes
    // nothing.
    nl_posting_emu emu{};
    emu.txn_rate1 = 1;
    field_set(emu.txn_op1, "*");
    if (!using_da0417() || !using_da0766() || currency.empty()) return emu;
    const std::string year = key_text(sales ? "SLYEAR" : "PLYEAR");
    // The year is passed on as its last two digits: "2024" becomes "24", and "24" stays as it is.
    const std::string two = year.size() > 2 ? year.substr(year.size() - 2) : year;
    const std::string type = key_text(sales ? "SLCURRTYPE" : "PLCURRTYPE");
    // A rate that cannot be found is told by the set-up; the line then
    // carries the rate 1.
    if (curr_convert_by_type(syskey_basecurr(), currency.c_str(), type.c_str(), two.c_str(),
                             key_text(sales ? "SLPERIOD" : "PLPERIOD").c_str(), date.c_str(), "", 0, 1) != CURR_OK)
        return emu;
    // This is the rate that the conversion just above left behind, so no other conversion may come
    // between the two calls.
    const rate_record& r = curr_last_rate();
    emu.txn_rate1 = r.rate;
    emu.txn_rate2 = r.cross_rate;
    field_set(emu.txn_op1, field_text(r.op, sizeof r.op));
    field_set(emu.txn_op2, field_text(r.cross_op, sizeof r.cross_op));
    return emu;
}

void add(letter_posting_list* list, char status, const char* currency, const char* reference, const char* account,
         double amount, double currency_amount) {
    // Fixed columns: status at 0, currency at 1, reference at 4, account at 14, 30 characters in
    // all. Short fields are blank-filled and long ones cut, so accounts that agree in their first
    // 16 characters share an entry. The posting loop relies on these offsets; a change of width
    // here must be made there too.
    char key[40];
    std::snprintf(key, sizeof key, "%1.1s%-3.3s%-10.10s%-16.16s", std::string(1, status).c_str(),
                  currency ? currency : "", reference ? reference : "", account ? account : "");
    // A new key starts from zero amounts; a key already in the list adds up.
    letter_posting_amounts& e = (*list)[key];
    e.base += amount;
    e.currency += currency_amount;
}

}  // namespace

int cm_lettpost_set() {
    char row[sizeof(sysdir_rec)];
    int missing = 0;
    const char* value = sysdir_read_locked("CMLETTPOST", row, &missing);
    // The row is there but could not be read or locked, so its value must not be looked at.
    if (!missing && errcode < 0) return 0;
    if (missing) {
        sysdir_rec r{};
        std::snprintf(r.key, sizeof r.key, "%s", "CMLETTPOST");
        std::snprintf(r.value, sizeof r.value, "%s", "YES");
        return AWrite(FileOpen(0, 2), &r, static_cast<int>(sizeof r), 0) >= 0 ? 1 : 0;
    }
    // Already set: nothing is written, but the lock taken by the read must still be given back.
    if (std::string(value) == "YES") {
        dbi_unlock(FileOpen(0, 2), 0);
        return 1;
    }
    sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
    // Clears the whole field first, so that nothing of a longer old value stays behind the "YES".
    // The rest of the row goes back as it was read.
    std::memset(r->value, 0, sizeof r->value);
    std::snprintf(r->value, sizeof r->value, "%s", "YES");
    const int status = ARewrite(FileOpen(0, 2), row, static_cast<int>(sizeof row), 1);
    // The lock is released whether or not the rewrite worked; only the status kept above decides
    // the result.
    dbi_unlock(FileOpen(0, 2), 0);
    return status < 0 ? 0 : 1;
}

void cm_nl_list_create(letter_posting_list* list) { list->clear(); }

void cm_nl_list_add(letter_posting_list* list, char status, const char* reference, const char* debit_account,
                    const char* credit_account, double amount, const char* currency, double currency_amount) {
    // The two entries mirror each other, so each call adds nothing to the list's total: 100 gives
    // +100 on the debit account and -100 on the credit account. If both accounts are the same,
    // they meet in one entry that nets to 0.
    add(list, status, currency, reference, debit_account, amount, currency_amount);
    add(list, status, currency, reference, credit_account, -amount, -currency_amount);
}

std::string cm_nl_letter_narrative(char status) {
    const char* key = nullptr;
    // Case matters here: 'd' is a discount and 'D' a dishonour.
    switch (status) {
    case 'A': key = "nl_letter_accepted"; break;
    case 'U': key = "nl_letter_unaccepted"; break;
    case 'P': key = "nl_letter_presented"; break;
    case 'L': key = "nl_letter_loan"; break;
    case 'd': key = "nl_letter_discount"; break;
    case 'H': key = "nl_letter_honoured"; break;
    case 'D': key = "nl_letter_dishonour"; break;
    default: return "";
    }
    return fmsg(key).substr(0, 20);
}

int cm_nl_post_letters(const char* ledger, const letter_posting_list& list, const char* batch_text,
                       const char* date) {
    if (list.empty()) return 1;
    // Only a leading 'R' means sales; a null or empty ledger is handled as purchase.
    const bool sales = ledger && ledger[0] == 'R';
    std::string dir = key_text("WORKDD");
    if (!dir.empty() && dir.back() != '/') dir += '/';
    char path[512];
    // The remainder keeps the number within the six digits of the name: 1234567 gives "sl234567.t"
    // for sales.
    std::snprintf(path, sizeof path, "%s%s%06ld.t", dir.c_str(), sales ? "sl" : "pl", uniqueno() % 1000000);

    std::string posting_date(rtrim(date ? date : ""));
    if (posting_date.empty()) posting_date = datconv(today());
    const std::string ledger_period = key_text(sales ? "SLPERIOD" : "PLPERIOD");
    char period[8] = {};
    char year[8] = {};
    int posting_year = 0;
    if (cal_period_of(posting_date.c_str(), period, year)) {
        // year_fix is applied to this year and to NLYEAR alike, so that the two can be compared
        // further down.
        posting_year = year_fix(std::atoi(year));
    } else {
        // Without a calendar period the ledger's period stands, in the
        // year of the date itself.
        std::snprintf(period, sizeof period, "%s", ledger_period.c_str());
        int y = 0;
        int m = 0;
        int d = 0;
        // A date that does not parse leaves posting_year at 0, which then never counts as later
        // than the nominal year.
        if (dayparts(datchk(posting_date), y, m, d)) posting_year = y;
    }
    const int nl_year = year_fix(std::atoi(key_text("NLYEAR").c_str()));
    const std::string nl_period = key_text("NLPERIOD");
    const std::string currency_type = key_text(sales ? "SLCURRTYPE" : "PLCURRTYPE");

    nl_posting_writer writer;
    if (nlpf_create(&writer, path) < 0) {
        errcode = DBI_ERROR;
        return -1;
    }
    nl_posting_header header{};
    nlpf_header_defaults(&header);
    field_set(header.reference, "");
    field_set(header.batch_date, datconv(today()));
    field_set(header.description, fmsg(sales ? "sl_period" : "pl_period", ledger_period).substr(0, 20));
    field_set(header.consolidate, "N");
    // "N" marks a posting year after the nominal ledger's: a date in 2025 with NLYEAR "24" gets
    // "N", one in 2024 a blank.
    field_set(header.year_indicator, posting_year > nl_year ? "N" : " ");
    field_set(header.journal_on_failure, "Y");
    field_set(header.future_periods, " ");
    field_set(header.batch_reference, std::string(batch_text ? batch_text : "").substr(0, 10));
    int status = nlpf_put_header(&writer, header);
    // The map hands out its entries in key order, so the lines are sorted by status, then
    // currency, reference and account. The first failed write ends the loop.
    for (const auto& [key, amounts] : list) {
        if (status < 0) break;
        nl_posting_line line{};
        // Offset 14 is 1 + 3 + 10, the widths of status, currency and reference; the blank fill of
        // the key is trimmed off again.
        field_set(line.nlcode, std::string(rtrim(key.substr(14, 16))));
        field_set(line.journal_no, std::string(rtrim(key.substr(4, 10))));
        field_set(line.journal_date, posting_date);
        field_set(line.journal_desc, cm_nl_letter_narrative(key[0]));
        line.journal_value = amounts.base;
        field_set(line.direct, "Y");
        field_set(line.origin, sales ? "SL" : "PL");
        field_set(line.period_to, std::string(period).substr(0, 2));
        field_set(line.period_from, nl_period.substr(0, 2));
        line.journal_tran = amounts.currency;
        field_set(line.transaction_date, posting_date);
        field_set(line.currency, std::string(rtrim(key.substr(1, 3))));
        field_set(line.currency_type, currency_type.substr(0, 2));
        field_set(line.rate_indicator, "O");
        line.form = NLPF_SHORT;
        // With DA0659 the rates go on the line's " EMU" line; without it
        // the line carries the rate 1 itself.
        if (using_da0659()) {
            const nl_posting_emu emu = entry_rates(sales, std::string(rtrim(key.substr(1, 3))), posting_date);
            status = nlpf_put_posting(&writer, line, &emu, nullptr);
        } else {
            line.rate = 1;
            field_set(line.rate_operator, "*");
            status = nlpf_put_posting(&writer, line, nullptr, nullptr);
        }
    }
    // nlpf_finish stands first in the condition so that it runs even after a failed line, before
    // the file is removed.
    if (nlpf_finish(&writer) < 0 || status < 0) {
        file_remove(path);
        return -1;
    }
    return nl_post_file(path, "") == 0 ? 0 : -1;
}
