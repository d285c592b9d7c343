/*
 * Splits invoices into instalment letters, runs payments off against them, posts letters to the
 * sales ledger and answers checks on due amounts and credit notes. cm_invoice_letters_create
 * writes rows of cmilett.m, with a twin in cmilette.m for base currency when the currency projects
 * are on, and cm_letters_apply_payment later reduces their open amounts in key order.
 * cm_letters_post_invoice works from the cmletts rows instead and turns them into ledger items,
 * whose key carries the letter number by which cm_letter_close and cm_letter_due_amount find the
 * letter again. errcode and the rate behind curr_last_rate are shared state, so the order of calls
 * around them matters.
 */
#include "common/postings/letter_posting/letter_posting.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/postings/letter_due_dates/letter_due_dates.h"
#include "common/postings/letter_statuses/letter_statuses.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "common/orders/payment_terms/payterms.h"
#include "common/postings/sales_invoice_posting/invoice_rows.h"
#include "common/postings/sales_ledger_items/sales_ledger_items.h"
#include "common/postings/sales_ledger_items/transaction_xrefs.h"
#include "extensions/ledgers.h"
#include "extensions/ledgers_cash.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/extensions_ledgers_cash.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/sales_invoices.h"
#include "tables/sales_ledger.h"
#include "tables/sales_ledger_items.h"

namespace {

constexpr int SLITEM_FILE = 76;
constexpr int SLXREFR_FILE = 313;
// The slot of the writes of this unit (opened for writing).
constexpr int WRITE_SLOT = 2;
// The slot of its reads that take no lock.
constexpr int READ_SLOT = 3;
// The invoice letter key: ledger 1, account 8, invoice 10, sequence 3.
constexpr int INVOICE_LETTER_KEY = 22;

bool blank(std::string_view s) { return rtrim(s).empty(); }
std::string text(std::string_view s) { return std::string(rtrim(s)); }
std::string rtrimmed(std::string_view s) { return text(s); }
// s cut or padded with blanks to width.
std::string pad(std::string_view s, size_t width) {
    std::string out(s.substr(0, width));
    out.resize(width, ' ');
    return out;
}

// The switches of the currency projects on invoice letters.
bool currency_projects() { return using_da0417() && using_da0659() && using_da0766(); }

// Keeps errcode across a call that must not change it.
struct errcode_keeper {
    // Taken when the object is built and put back when it leaves scope, so early returns restore
    // it too.
    int saved = errcode;
    ~errcode_keeper() { errcode = saved; }
};

// ---------------------------------------------------------------- invoice letter rows

// The key of an invoice letter; sequence "000" positions before the first
// letter of the invoice.
std::string invoice_letter_key(const char* ledger, const char* account, const char* invoice, const char* sequence) {
    char key[INVOICE_LETTER_KEY + 2];
    // The widths both pad and cut, so the key has 22 characters whatever comes in, and comparisons
    // may use fixed offsets. Ledger "R", account "C100", invoice "INV7" and sequence "01" give
    // "R", "C100" plus 4 blanks, "INV7" plus 6 blanks, then "01" plus 1 blank.
    std::snprintf(key, sizeof key, "%-1.1s%-8.8s%-10.10s%-3.3s", ledger, account, invoice, sequence);
    return key;
}

// The invoice letter tables stay open from their first use until the
// runtime closes them (the handles are reset then).
int invoice_letters_h = -1;
int invoice_letters_base_h = -1;

// The tables are read and written as they are stored (the record layer
// would take an invoice letter for the wider record of its extension
// definition).
int open_letter_table(int* handle, const char* name) {
    // A failed open leaves -1 in the handle, so the next call tries again; a good one is reused
    // without another open.
    if (*handle >= 0) return *handle;
    char path[512];
    if (!buildpath(path, "CMFILESDD", name)) return -1;
    const int h = dbi_open(path, 1, 0, 1);
    *handle = h >= 0 ? h : -1;
    // The address of the handle is registered here, so it must outlive this call; both callers
    // pass variables of the namespace.
    if (*handle >= 0) HandleResetOnClose(handle, nullptr);
    return *handle;
}

int invoice_letters_handle() { return open_letter_table(&invoice_letters_h, "cmilett.m"); }
int invoice_letters_base_handle() {
    return open_letter_table(&invoice_letters_base_h, "cmilette.m");
}

// The base-currency columns of an invoice letter (cmilette.m); zeros when
// it has none or the currency projects are off.
cmilette_row invoice_letter_base(const cmilett_row& letter) {
    cmilette_row base{};
    if (!currency_projects()) return base;
    // A letter without base columns is an ordinary case, so the failed read must not show up in
    // the errcode of the caller.
    errcode_keeper keep;
    const int h = invoice_letters_base_handle();
    if (h < 0) return base;
    char key[RECORD_KEY_MAX + 1] = {};
    // The key is the first 22 bytes of the letter row; both rows depend on that layout.
    std::memcpy(key, &letter, INVOICE_LETTER_KEY);
    // A failed read is turned back into zeros, then the key is filled in on either path, so that
    // the result can go straight to invoice_letter_base_put.
    if (dbi_read(h, DBI_EQUAL, key, 1, 0, &base, sizeof base) < 0) base = cmilette_row{};
    std::memcpy(base.base_key, &letter, INVOICE_LETTER_KEY);
    return base;
}

// Writes (rewrite false) or rewrites the base-currency columns. The status.
int invoice_letter_base_put(const cmilette_row& base, bool rewrite) {
    const int h = invoice_letters_base_handle();
    // Callers test for a negative status, so DBI_ERROR stands in when the failed open left no
    // error in errcode.
    if (h < 0) return errcode < 0 ? errcode : DBI_ERROR;
    if (!rewrite) return dbi_write(h, &base, sizeof base, 0);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, base.base_key, INVOICE_LETTER_KEY);
    cmilette_row stored{};
    const int st = dbi_read(h, DBI_EQUAL, key, 1, 1, &stored, sizeof stored);
    // A letter may have no base row yet, in which case invoice_letter_base handed out zeros under
    // its key. The rewrite then becomes a first write instead of an error.
    if (st == MISSING) return dbi_write(h, &base, sizeof base, 0);
    if (st < 0) return st;
    // The status is held in rs before the unlock, so that the caller gets the outcome of the
    // rewrite.
    const int rs = dbi_rewrt(h, &base, sizeof base, 0);
    dbi_unlock(h, 0);
    return rs;
}

// ---------------------------------------------------------------- instalment lines

// One instalment line of the terms that an invoice is split by.
struct instalment_line {
    // A percentage above zero wins over a fixed amount, and balance 'B' counts only when neither
    // is above zero. A line with none of the three yields no letter.
    double percentage = 0;
    double fixed = 0;
    int days = 0;
    char balance = ' ';
    std::string payment_type;
    std::string status;
};

// Source 'o' takes the order's own terms in any setup; 'r' and 'b' do so only with their switches
// on. Other sources fall back to the payment terms of category, class and sales type.
bool order_terms_wanted(const slinv_row& invoice) {
    const char source = invoice.source[0];
    return source == 'o' || (source == 'r' && using_da0417_da0477()) || (source == 'b' && using_pr_da0554_alias());
}

// The lines of the order's letter terms.
std::vector<instalment_line> order_lines(const char* order) {
    std::vector<instalment_line> lines;
    // opened is true when the file was closed on entry. Only then is it closed at the end, so a
    // caller that already had it open keeps its handle.
    const bool opened = oplttrm_file(CM_HANDLE, 0) < 0;
    if (opened && oplttrm_file(CM_OPEN, 0) < 0) return lines;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order);
    // No row is asked for and the result is not tested: the read is there for the position from
    // which oplttrm_next walks the lines of the order.
    ARead(oplttrm_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
    oplttrm_row row{};
    oplttrm_x x{};
    while (oplttrm_next(order, 0, &row, &x)) {
        instalment_line l;
        l.percentage = row.apportion;
        // Text that does not start with a number gives 0 days.
        l.days = std::atoi(std::string(field_text(row.terms)).c_str());
        // Without this switch fixed stays 0 and balance stays blank, so only percentage lines of
        // the order lead to letters.
        if (using_da0417()) {
            l.fixed = x.amount;
            l.balance = x.balance_ind[0];
            l.payment_type = text(field_text(x.payment_type));
            l.status = text(field_text(x.status));
        }
        lines.push_back(l);
        // Cleared so that the extension values of one line cannot carry over into the next.
        x = oplttrm_x{};
    }
    if (opened) oplttrm_file(CM_CLOSE, 0);
    return lines;
}

// The lines of the payment terms of category, class and sales type.
std::vector<instalment_line> terms_lines(const std::string& category, const char* terms_class, const char* sales_type) {
    std::vector<instalment_line> lines;
    const bool opened = cm_payterm_file(CM_HANDLE, 0) < 0;
    if (opened && cm_payterm_file(CM_OPEN, 0) < 0) return lines;
    char code[24];
    // The code is 4 + 8 + 2 = 14 characters, which is the length copied into the key below.
    // Category "BILL", class "STD" and sales type "A" give "BILL", "STD" plus 5 blanks, then "A"
    // plus 1 blank.
    std::snprintf(code, sizeof code, "%-4.4s%-8.8s%-2.2s", category.c_str(), terms_class, sales_type);
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, code, 14);
    // Again a read for position only; cm_payterm_next_detail then delivers the detail lines under
    // the same code until it returns 0.
    ARead(cm_payterm_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
    cmpayt_row row{};
    while (cm_payterm_next_detail(code, 0, &row)) {
        instalment_line l;
        l.percentage = row.apportion;
        l.fixed = row.amount;
        l.days = std::atoi(std::string(field_text(row.terms)).c_str());
        l.balance = row.balance_ind[0];
        l.payment_type = text(field_text(row.payment_type));
        l.status = text(field_text(row.status));
        lines.push_back(l);
    }
    if (opened) cm_payterm_file(CM_CLOSE, 0);
    return lines;
}

// The invoice's payment category: its extension column with the letters
// module, else its method.
std::string invoice_category(const slinv_row& invoice, const slinv_x& invoice_ext) {
    // A blank extension column counts as not given, so the invoice's own column still decides
    // then.
    if (using_da0417() && !blank(field_text(invoice_ext.payment_category)))
        return text(field_text(invoice_ext.payment_category));
    return text(field_text(invoice.payment_category));
}

// The number of instalments of the category (0 when it is missing).
int category_instalments(const std::string& category) {
    const bool opened = cm_paycat_file(CM_HANDLE, 0) < 0;
    if (opened && cm_paycat_file(CM_OPEN, 0) < 0) return 0;
    int count = 0;
    // The switch decides the layout of the category row, so the read and the row type must change
    // together.
    if (using_da0417()) {
        cmpaycat_row row{};
        if (cm_paycat_read(category.c_str(), 0, &row)) count = row.instalments;
    } else {
        slpaym_row row{};
        if (cm_paycat_lookup(category.c_str(), 0, &row)) count = row.instalments;
    }
    if (opened) cm_paycat_file(CM_CLOSE, 0);
    return count;
}

// The rate block of the invoice between base currency and the customer's
// currency (rate 1 for a customer of the base currency).
rate_record invoice_rate_block(const slcust_row& customer, const slinv_x& invoice_ext, const char* date) {
    rate_record rate{};
    const std::string currency = text(field_text(customer.currency));
    const std::string base = text(syskey_value("BASECURR") ? syskey_value("BASECURR") : "");
    if (currency.empty()) {
        // The base currency is converted to itself at rate 1, so the rate block is filled the same
        // way as for a foreign customer.
        curr_convert_with_rates(base.c_str(), base.c_str(), 1, "*", 0, "", date, "", 0, 1);
    } else {
        curr_convert_with_rates(base.c_str(), currency.c_str(), invoice_ext.exrate1, invoice_ext.exop1,
                                invoice_ext.exrate2, invoice_ext.exop2, date, "", 0, 1);
    }
    // curr_last_rate returns what the conversion just above left behind, so no other conversion
    // may come between the two.
    rate = curr_last_rate();
    return rate;
}

// ---------------------------------------------------------------- ledger items of letters

// The day number text of a date ("%8ld").
std::string day_text(const char* date) {
    char out[12];
    // Right-aligned in 8 places: day number 736000 becomes 2 blanks and "736000".
    std::snprintf(out, sizeof out, "%8ld", datchk(date));
    return out;
}

// Two cross references tie a letter's item to the invoice: one under the
// invoice pointing to the letter, one under the letter pointing to the
// invoice. Both carry amount. false when a write failed.
bool cm_letter_xref_write(const cmletts_row& letter, const char* customer, const char* invoice, const char* item_date,
                          double amount) {
    const bool numbered = using_da0167() != 0;
    // "CP" and 8 characters of the number make the same 10 characters that follow the customer in
    // the key of the ledger item, for example "CP00001234". The two must stay alike for the
    // references to lead to the item.
    const std::string number(field_text(letter.letter_no).substr(0, 8));
    const std::string letter_ref = "CP" + number;
    slxref_source first{};
    field_set(first.customer, customer);
    field_set(first.invoice, invoice);
    field_set(first.item_reference, letter_ref);
    field_set(first.date, blank(item_date) ? std::string_view(sysdate) : std::string_view(item_date));
    first.amount = amount;
    // The mirror image of the first: the letter takes the invoice's place and the invoice becomes
    // the reference. Its date is the due date of the letter, not the item date.
    slxref_source second{};
    field_set(second.customer, customer);
    field_set(second.invoice, letter_ref);
    field_set(second.item_reference, invoice);
    field_set(second.date, field_text(letter.due_date));
    second.amount = amount;
    for (const slxref_source* s : {&first, &second}) {
        // With numbering on, the new reference goes one past the last sequence under the same
        // customer and invoice field; otherwise the sequence is 0. It is looked up per record
        // because the two lie under different keys.
        const int sequence = numbered ? slxref_last_seq(s->customer, s->invoice) + 1 : 0;
        if (slxref_source_write(*s, numbered, sequence) != 0) return false;
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- terms class as flags

void cm_flags_split(char* items, const char* text_in) {
    // Each of up to 8 characters becomes a string of its own, two bytes apart, so items needs 16
    // bytes. "AB" fills items[0] to items[3] and leaves the rest as it was; the caller must clear
    // the array first if cm_flags_join is to stop after the B. A null text changes nothing.
    const char* t = text_in ? text_in : "";
    for (int i = 0; i < 8 && t[i]; ++i) {
        items[i * 2] = t[i];
        items[i * 2 + 1] = '\0';
    }
}

// The reverse of cm_flags_split: it stops at the first empty item or after 8, so flags behind a
// gap are not taken over. A blank is a flag like any other. out needs 9 bytes.
void cm_flags_join(char* out, const char* items) {
    int n = 0;
    while (n < 8 && items[n * 2]) {
        out[n] = items[n * 2];
        ++n;
    }
    out[n] = '\0';
}

// ---------------------------------------------------------------- invoice letters

int cm_invoice_letters_create(const char* ledger, int decimals, const slcust_row& customer,
                              const slcust_x& customer_ext, const cm_letter_item& item, const slinv_row& invoice,
                              const slinv_x& invoice_ext, const char* origin) {
    (void)origin;
    // Returns 0 when the letters are written, -1 when a payment type is missing and -2 when a
    // table, a write or the commit fails. An invoice whose terms have no lines also returns 0,
    // with no letter written.
    const bool currencies = currency_projects();
    const std::string currency = text(field_text(customer.currency));
    // A LOCALDEC of zero or less counts as not set and gives 2 decimals.
    const int local_dec = syskey_int("LOCALDEC", "") > 0 ? syskey_int("LOCALDEC", "") : 2;
    rate_record rate{};
    if (currencies) rate = invoice_rate_block(customer, invoice_ext, item.date);

    cm_payment_days days{};
    field_set(days.day[0], field_text(customer.due_day1));
    field_set(days.day[1], field_text(customer.due_day2));
    field_set(days.day[2], field_text(customer.due_day3));
    const double total = item.amount;
    const std::string category = invoice_category(invoice, invoice_ext);
    const int instalments = category_instalments(category);
    // An order that has no lines of its own does not fall back to the payment terms; the choice
    // rests on the source of the invoice alone.
    std::vector<instalment_line> lines =
        order_terms_wanted(invoice) ? order_lines(item.order)
                                    : terms_lines(category, item.terms_class,
                                                  std::string(field_text(customer.sales_type)).c_str());
    // total is in the customer's currency, so the fixed amounts must be brought to it before they
    // are compared with it or subtracted from it.
    if (currencies && !currency.empty()) {
        // Fixed amounts are kept in base currency.
        for (instalment_line& l : lines)
            if (l.fixed > 0) l.fixed = curr_apply_rate_inverse(l.fixed, &rate, -1);
    }

    // The balance: what the percentages and the fixed amounts leave.
    double allotted = 0;
    // This pass writes nothing; it only finds what is left for a 'B' line. With a total of 100 and
    // lines of 50%, fixed 30 and 'B', it allots 50 and 30 and leaves 20.
    for (const instalment_line& l : lines) {
        double c = 0;
        if (l.percentage > 0) c = pellround(l.percentage * total / 100, decimals);
        else if (l.fixed > 0) c = total < 0 ? -l.fixed : l.fixed;
        else continue;
        // An amount larger than the rest is not counted. With a total of 100, 60% and then fixed
        // 50, the 50 does not fit into the remaining 40, and the balance is 40. Absolute values
        // make this work for negative totals too.
        if (std::fabs(c) <= std::fabs(total - allotted)) allotted += c;
    }
    const double balance = total - allotted;

    // Every payment type must be there before anything is written.
    if (cm_paytype_file(CM_HANDLE, 0) < 0) cm_paytype_file(CM_OPEN, 0);
    // A missing type ends the run here, before the transaction starts. Lines without a payment
    // type pass. The file stays open because the writing loop reads the types again.
    for (const instalment_line& l : lines) {
        cmpaytyp_row type{};
        if (!l.payment_type.empty() && !cm_paytype_read(l.payment_type.c_str(), 0, &type)) {
            printlog(fmsg("payment_type_missing", l.payment_type));
            cm_paytype_file(CM_CLOSE, 0);
            return -1;
        }
    }

    const int h = invoice_letters_handle();
    if (h < 0) {
        cm_paytype_file(CM_CLOSE, 0);
        return -2;
    }
    // Spans both tables and all letters of the invoice: the returns on failure below leave before
    // the commit.
    dbi_transaction txn;
    // Counts down once per line, even for lines that are then skipped. When it is 0 or less the
    // line is treated as the last one, which relies on the category's number of instalments
    // matching the number of lines.
    int count = instalments;
    int sequence = 0;
    double created = 0;
    double base_created = 0;
    int status = 0;
    for (const instalment_line& l : lines) {
        --count;
        double amount = 0;
        if (l.percentage > 0) {
            // The last instalment takes the rest instead of its percentage, so that rounding does
            // not lose anything. For 100.00 in 3 lines of 33.33% at 2 decimals, the first two get
            // 33.33 and the last 33.34. If the category gave 0 instalments, the first percentage
            // line already takes all that is left.
            amount = count > 0 ? pellround(l.percentage * total / 100, decimals) : pellround(total - created, decimals);
        } else if (l.fixed > 0) {
            // A fixed amount that no longer fits is left out whole rather than cut: with 20 left,
            // a line of 30 gives no letter and uses up no sequence number.
            if (std::fabs(pellround(total - created, decimals)) < std::fabs(pellround(l.fixed, decimals))) continue;
            amount = total < 0 ? -l.fixed : l.fixed;
        } else if (l.balance == 'B') {
            // Worked out beforehand, so a 'B' line need not be the last one of the terms.
            amount = balance;
        } else {
            continue;
        }
        cmpaytyp_row type{};
        if (!l.payment_type.empty()) cm_paytype_read(l.payment_type.c_str(), 0, &type);
        ++sequence;
        // Letters must not add up to more than the invoice. With a total of 100 and 3 instalments
        // starting with 70% and 50%, the second is cut from 50 to 30.
        if (std::fabs(amount) > std::fabs(total - created)) amount = total - created;
        created += amount;

        cmilett_row letter{};
        char seq[4];
        // Two digits, which the key pads to three places. Sequences 01 to 99 sort after "000", the
        // value from which the readers of these letters start.
        std::snprintf(seq, sizeof seq, "%02d", sequence % 100);
        const std::string key = invoice_letter_key(ledger, item.account, item.invoice, seq);
        std::memcpy(&letter, key.data(), INVOICE_LETTER_KEY);
        field_set(letter.payment_type, l.payment_type);
        // The days of the line are counted from the item date; the customer's payment days and the
        // forbidden dates of both customer and payment type also go into the result.
        const std::string due = cm_due_dates(days, item.date, l.days, category.c_str(), 0,
                                             std::string(field_text(customer_ext.forbid_dates)).c_str(),
                                             std::string(field_text(type.forbidden_dates)).c_str());
        field_set(letter.due_date, due);
        // A line of 0 days is marked "X", all others "N".
        field_set(letter.discount_ind, l.days == 0 ? "X" : "N");
        field_set(letter.letter_status, l.status.substr(0, 1));
        field_set(letter.short_name, item.short_name);
        field_set(letter.charge_code, field_text(type.charge_code).substr(0, 2));
        field_set(letter.payment_cat, category);
        field_set(letter.create_letter, "Y");
        letter.amount = amount;
        // Starts out equal to the amount; cm_letters_apply_payment brings it down to zero as
        // payments come in.
        letter.open_amount = amount;
        status = dbi_write(h, &letter, sizeof letter, 0);
        if (status < 0) break;
        if (currencies) {
            double base_amount = amount;
            if (!currency.empty()) {
                // The last letter takes what is left of the item's base amount, so the converted
                // parts add up to it. With 90.00 in base and 30.01 converted for each of two
                // earlier letters, the last gets 29.98. Without a currency the base amount is
                // simply the amount.
                base_amount = count < 1 ? pellround(item.base_amount - base_created, local_dec)
                                        : curr_apply_rate(amount, &rate, -1);
            }
            base_created += base_amount;
            cmilette_row base{};
            std::memcpy(base.base_key, key.data(), INVOICE_LETTER_KEY);
            base.base_amount = base_amount;
            base.base_open_amt = base_amount;
            base.exrate1 = rate.rate;
            base.exrate2 = rate.cross_rate;
            field_set(base.exop1, field_text(rate.op));
            field_set(base.exop2, field_text(rate.cross_op));
            // Stays blank for a customer of the base currency. cm_letters_apply_payment uses just
            // that to decide which of its two remainders to take off the base amount.
            field_set(base.currency_code, currency);
            status = invoice_letter_base_put(base, false);
            if (status < 0) break;
        }
    }
    cm_paytype_file(CM_CLOSE, 0);
    if (status < 0) {
        // Set after the payment type file is closed, so that the caller sees the failure of the
        // write and not the outcome of the close.
        errcode = status;
        return -2;
    }
    if (txn.commit() < 0) return -2;
    return 0;
}

// Returns -1 for yes and 0 for no; a table that cannot be opened also counts as no. invoice_key is
// the account in 8 places followed by the invoice number, and a key of 8 characters or fewer
// searches with a blank invoice.
int cm_invoice_has_letters(const char* invoice_key, const char* ledger) {
    const int h = invoice_letters_handle();
    if (h < 0) return 0;
    char account[9] = {};
    std::snprintf(account, sizeof account, "%.8s", invoice_key ? invoice_key : "");
    const char* invoice = invoice_key && std::strlen(invoice_key) > 8 ? invoice_key + 8 : "";
    const std::string key = invoice_letter_key(ledger, account, invoice, "000");
    char k[RECORD_KEY_MAX + 1] = {};
    std::memcpy(k, key.data(), INVOICE_LETTER_KEY);
    // Sets the position just before the first letter. No row has to exist under "000", so the
    // result is not tested.
    dbi_read(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    cmilett_row row{};
    char next[RECORD_KEY_MAX + 1] = {};
    if (dbi_read(h, DBI_NEXT, next, 1, 0, &row, sizeof row) < 0) return 0;
    // The next row may belong to another invoice. 19 bytes are ledger, account and invoice (1 + 8
    // + 10), the key without its sequence.
    return std::memcmp(&row, key.data(), 19) == 0 ? -1 : 0;
}

// Returns -1 when the whole amount was placed, 0 when letters ran out first or the table cannot be
// opened, and -2 on failure. An amount of zero returns -1 without touching a letter.
int cm_letters_apply_payment(const char* invoice_key, double amount, int decimals, const char* journal_in,
                             double currency_amount, const char* currency_in) {
    const std::string journal = journal_in ? journal_in : "";
    // The journals "RJ" and "PJ" belong to ledgers "R" and "P". Other values serve as the ledger
    // themselves, and the key uses only their first character.
    const std::string ledger = journal == "RJ" ? "R" : journal == "PJ" ? "P" : journal;
    const bool currencies = currency_projects();
    const std::string currency = text(currency_in ? currency_in : "");
    const int local_dec = syskey_int("LOCALDEC", "") > 0 ? syskey_int("LOCALDEC", "") : 2;
    // Two remainders run side by side: remaining is compared with the open amounts of the letters,
    // base_remaining with their base amounts. The branches below decide which of them the caller's
    // figures already are and which has to be converted.
    double remaining = amount;
    double base_remaining = amount;
    if (currencies) {
        const bool r_kept = journal == "RJ" && using_da0659_da0814();
        const bool p_kept = journal == "PJ" && using_da0659_da0813();
        if (r_kept || p_kept) {
            base_remaining = currency_amount;
        } else if (journal == "RJ" || journal == "PJ") {
            base_remaining = amount;
            if (!currency.empty()) {
                // Here the amount came in base currency, so the remainder for the letters is found
                // by the inverse rate. The rate is that of the last conversion made, so the caller
                // must have converted for this payment beforehand.
                const rate_record rate = curr_last_rate();
                remaining = curr_apply_rate_inverse(amount, &rate, -1);
            }
        } else {
            const bool given = (journal.starts_with("R") && using_da0659_da0814()) ||
                               (journal.starts_with("P") && using_da0659_da0813());
            if (given) base_remaining = currency_amount;
            else if (!currency.empty()) {
                rate_record rate = curr_last_rate();
                // The opposite direction: the amount is already in the currency of the letters and
                // its base value is derived from it.
                base_remaining = curr_apply_rate(amount, &rate, -1);
            }
        }
    }

    const int h = invoice_letters_handle();
    if (h < 0) return 0;
    char account[9] = {};
    std::snprintf(account, sizeof account, "%.8s", invoice_key ? invoice_key : "");
    const char* invoice = invoice_key && std::strlen(invoice_key) > 8 ? invoice_key + 8 : "";
    const std::string first = invoice_letter_key(ledger.c_str(), account, invoice, "000");

    dbi_transaction txn;
    // Holds the key of the letter handled last. Every round positions on it again and reads the
    // next one, so a letter is not visited twice.
    std::string at = first;
    while (remaining != 0) {
        // The next letter after the one allocated last (the first one
        // after the key "000").
        char k[RECORD_KEY_MAX + 1] = {};
        std::memcpy(k, at.data(), INVOICE_LETTER_KEY);
        dbi_read(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
        cmilett_row letter{};
        char next[RECORD_KEY_MAX + 1] = {};
        if (dbi_read(h, DBI_NEXT, next, 1, 0, &letter, sizeof letter) < 0 || std::memcmp(&letter, first.data(), 19) != 0) {
            // No letter is left for the invoice. What was placed so far is kept, and 0 tells the
            // caller that part of the amount found no letter.
            if (txn.commit() < 0) return -2;
            return 0;
        }
        at.assign(reinterpret_cast<const char*>(&letter), INVOICE_LETTER_KEY);
        // Held by another process: tried again a second later, up to the
        // bound, then the allocation fails with the key in the run log.
        char key[RECORD_KEY_MAX + 1] = {};
        std::memcpy(key, at.data(), INVOICE_LETTER_KEY);
        row_lock_policy policy;
        policy.give_up = [&] { printlog(fmsg("letter_locked", rtrimmed(at))); };
        // The row is read again under its lock, because the open amount from the first read may
        // have been changed by another process in the meantime.
        const int st = wait_for_row_lock(h, DBI_EQUAL, key, 1, &letter, sizeof letter, policy);
        if (st < 0) {
            txn.abort();
            // Set after the abort, so that the cause of the failure is what remains in errcode.
            errcode = st;
            return -2;
        }
        // Letters already paid are passed over, but they were locked too, so the unlock at the end
        // of the round applies to them as well.
        if (letter.open_amount != 0) {
            cmilette_row base = invoice_letter_base(letter);
            const bool letter_foreign = currencies && !blank(field_text(base.currency_code));
            // Only a payment of the same sign that is smaller than the open amount leaves the
            // letter partly open. A payment of 150 on letters of 100 and 80 closes the first,
            // leaves 50, and brings the second down to 30.
            if ((remaining > 0) == (letter.open_amount > 0) && std::fabs(remaining) < std::fabs(letter.open_amount)) {
                letter.open_amount = pellround(letter.open_amount - remaining, decimals);
                if (currencies)
                    base.base_open_amt =
                        pellround(base.base_open_amt - (letter_foreign ? base_remaining : remaining), local_dec);
                remaining = 0;
            } else {
                // A letter of opposite sign is closed and raises the remainder: 50 against an open
                // -20 leaves 70. The rounding also matters for the loop, which ends on an exact
                // zero that a stray binary fraction would miss.
                remaining = pellround(remaining - letter.open_amount, decimals);
                letter.open_amount = 0;
                if (currencies) {
                    // Only letters with a currency code use up base_remaining; for the others the
                    // base amount follows remaining.
                    if (letter_foreign) base_remaining -= pellround(base.base_open_amt, local_dec);
                    base.base_open_amt = 0;
                }
            }
            int rs = dbi_rewrt(h, &letter, sizeof letter, 0);
            // Letter and base columns are rewritten in the same transaction; if either fails, the
            // whole allocation is undone, including letters closed in earlier rounds.
            if (rs >= 0 && currencies) rs = invoice_letter_base_put(base, true);
            if (rs < 0) {
                dbi_unlock(h, 0);
                txn.abort();
                errcode = rs;
                return -2;
            }
        }
        dbi_unlock(h, 0);
    }
    if (txn.commit() < 0) return -2;
    return -1;
}

// ---------------------------------------------------------------- letters

int cm_letter_update(cmletts_row* letter, cmletts_x* letter_ext, char operation) {
    // Operation '1' writes, '2' rewrites and '3' erases the letter. Returns 1 on success and 0 on
    // failure, with the reason in errcode. If the letter file was closed it is opened here and
    // stays open.
    const bool extended = using_da0417() != 0;
    int h = cm_letter_file(CM_HANDLE, 0);
    if (h < 0) h = cm_letter_file(CM_OPEN, 1);
    if (h < 0) return 0;
    cmletts_x scratch{};
    // A null letter_ext stands for an extension of zeros, which is then what gets compared and
    // handed to the write.
    cmletts_x* x = letter_ext ? letter_ext : &scratch;
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, letter->letter_no, LETTER_NUMBER_LEN);
    switch (operation) {
    case '1':
        if (extended) {
            FXMarkColumns(CMLETTS_FILE, -1);
            FileWritex(CMLETTS_FILE, WRITE_SLOT, h, letter, x, 0, sizeof *letter, sizeof *x);
        } else {
            AWrite(h, letter, sizeof *letter, 0);
        }
        break;
    case '2': {
        cmletts_row stored{};
        cmletts_x stored_x{};
        // A letter held by another user: the clerk is told and it is tried
        // again each time the clerk answers.
        row_lock_policy policy;
        policy.popup = "letter_locked";
        policy.popup_text = key;
        policy.give_up = [&] { printlog(fmsg("letter_locked", rtrimmed(key))); };
        // cm_letter_read reports a held row through errcode, so the lambda passes that on as the
        // status to wait on.
        const int st = wait_for_row_lock(
            [&] {
                cm_letter_read(key, 1, 1, &stored, &stored_x);
                return errcode;
            },
            policy);
        if (st < 0) break;
        // An unchanged letter is not rewritten and counts as success. The comparison is by bytes,
        // so differing bytes behind the end of a text also lead to a rewrite.
        if (std::memcmp(&stored, letter, sizeof stored) == 0 &&
            (!extended || std::memcmp(&stored_x, x, sizeof stored_x) == 0)) {
            dbi_unlock(h, 0);
            errcode = 0;
            break;
        }
        if (extended) {
            FXMarkColumns(CMLETTS_FILE, -1);
            FileRewritex(CMLETTS_FILE, WRITE_SLOT, h, letter, x, key, sizeof *letter, sizeof *x);
        } else {
            ARewrite(h, letter, sizeof *letter, 0);
        }
        // The result at the end is read from errcode, so the status of the rewrite must survive
        // the unlock.
        const int status = errcode;
        dbi_unlock(h, 0);
        errcode = status;
        break;
    }
    case '3':
        // AErase gets no key and acts on the row the handle stands on, so without the extension
        // the caller must have read the letter on this handle first.
        if (extended) FileErasex(CMLETTS_FILE, WRITE_SLOT, h, key, 1);
        else AErase(h);
        break;
    default:
        errcode = DBI_ERROR;
        break;
    }
    return errcode >= 0 ? 1 : 0;
}

// Returns 1 when closed, 0 when the key is too short or no letter is found, and -1 when an update
// fails.
int cm_letter_close(const char* item_key, const char* control_account, const char* ca_account) {
    const std::string item(item_key ? item_key : "");
    if (item.size() < 18) return 0;
    char key[RECORD_KEY_MAX + 1] = {};
    // A ledger item key is the customer in 8 places, a code of 2 and the letter number in 8. After
    // 8 places for "C100", "CP00001234" gives letter "00001234", padded to 10 for the read.
    std::snprintf(key, sizeof key, "%-10.10s", item.substr(10, 8).c_str());
    cmletts_row letter{};
    cmletts_x x{};
    // Read without a lock: cm_letter_update locks the stored row itself and compares it with this
    // changed copy.
    if (!cm_letter_read(key, 1, 0, &letter, &x)) return 0;
    cm_letter_set_trans(letter, cm_letter_trans_code(letter).c_str(), 'C');
    if (!cm_letter_update(&letter, &x, '2')) return -1;
    if (using_da0417()) {
        if (cm_letaud_file(CM_HANDLE, 0) < 0 && cm_letaud_file(CM_OPEN, 1) < 0) return -1;
        cmletaud_row audit{};
        cm_letaud_build(&audit, &letter, control_account ? control_account : "", ca_account ? ca_account : "", "");
        if (!cm_letaud_write(&audit)) return -1;
    }
    // A missing CMLETTPOST key is only logged and the close still succeeds. syskey_set signals
    // success with -1, so any other answer is a failure.
    if (!syskey_exists("CMLETTPOST")) printlog(fmsg("cmlettpost_missing"));
    else if (syskey_set("CMLETTPOST", "YES") != -1) return -1;
    return 1;
}

// Returns 0 when posted, 1 when a ledger item already exists, 2 on failure and 3 when the invoice
// has no letters or the letter file cannot be opened.
int cm_letters_post_invoice(const cm_letter_post_args& args) {
    const std::string customer = text(args.customer ? args.customer : "");
    const std::string invoice = std::string(args.invoice_number ? args.invoice_number : "");
    const std::string invoice_key = cm_letter_invoice_key(customer.c_str(), invoice.c_str());
    const bool cm = using_da0417() != 0;
    const bool currencies = currency_projects();
    const std::string currency = text(args.currency ? args.currency : "");
    const int local_dec = syskey_int("LOCALDEC", "") > 0 ? syskey_int("LOCALDEC", "") : 2;
    const std::string control = text(args.control ? args.control : "");
    gettime();

    if (cm_letter_file(CM_HANDLE, 0) < 0 && cm_letter_file(CM_OPEN, 1) < 0) return 3;
    const int items = FileOpen(SLITEM_FILE, WRITE_SLOT);
    if (items < 0) return 2;
    if (cm && cm_letaud_file(CM_HANDLE, 0) < 0) cm_letaud_file(CM_OPEN, 1);

    rate_record rate{};
    if (currencies && !currency.empty() && args.invoice_ext) {
        const std::string base = text(syskey_value("BASECURR") ? syskey_value("BASECURR") : "");
        // Letters priced at a rate that cannot be set up would go to the
        // ledger worth nothing in base: none are posted.
        if (curr_convert_with_rates(base.c_str(), currency.c_str(), args.invoice_ext->exrate1,
                                    args.invoice_ext->exop1, args.invoice_ext->exrate2, args.invoice_ext->exop2,
                                    sysdate, "", 0, 1) != 0) {
            printlog(fmsg("letter_no_rate", invoice, currency, base));
            errcode = DBI_ERROR;
            return 2;
        }
        rate = curr_last_rate();
    }

    // The letters of the invoice, and their items' keys; a letter whose
    // item is already in the ledger refuses the whole invoice before
    // anything is written.
    std::vector<std::pair<cmletts_row, cmletts_x>> letters;
    {
        cmletts_row letter{};
        cmletts_x x{};
        // first is 1 for the opening read and 0 for those that continue. Collecting the letters
        // before posting also gives their number, which the posting loop needs to recognise the
        // last one.
        for (int first = 1; cm_invoice_letter_read(invoice_key.c_str(), 0, &letter, &x, first); first = 0) {
            letters.emplace_back(letter, x);
            letter = cmletts_row{};
            x = cmletts_x{};
        }
    }
    if (letters.empty()) return 3;
    // Builds the 18 characters by which cm_letter_close and cm_letter_due_amount find the letter
    // again: customer 8, code 2, number 8. The code is "CP" with the letters module, else the
    // first two characters of the payment method.
    auto item_key = [&](const cmletts_row& letter) {
        char key[24];
        const std::string code = cm ? std::string("CP") : std::string(field_text(letter.pay_method)).substr(0, 2);
        std::snprintf(key, sizeof key, "%-8.8s%2.2s%-8.8s", customer.c_str(), code.c_str(),
                      std::string(field_text(letter.letter_no)).c_str());
        return std::string(key);
    };
    for (const auto& [letter, x] : letters) {
        char key[RECORD_KEY_MAX + 1] = {};
        const std::string k = item_key(letter);
        std::memcpy(key, k.data(), k.size());
        char row[SLITEM_ROW];
        if (ARead(items, DBI_EQUAL, key, 1, 0, row, sizeof row) >= 0) return 1;
    }

    // Everything of the invoice's letters is written together, or nothing.
    dbi_transaction txn;
    // The audit file was opened earlier without a test; it is checked here, before the first item
    // is written.
    if (cm && cm_letaud_file(CM_HANDLE, 0) < 0) return 2;
    double base_posted = 0;
    size_t left = letters.size();
    for (auto& [letter, x] : letters) {
        --left;
        const std::string key = item_key(letter);
        char item[SLITEM_ROW] = {};
        std::memcpy(item, key.data(), 18);
        slitem_x ix{};

        const double letter_amount = pellround(letter.amount, args.decimals);
        double base_amount = letter_amount;
        if (currencies && !currency.empty()) {
            // The last letter takes the rest of the invoice's base amount. With 100.00 to post and
            // two letters converted to 33.33 each, the third gets 33.34. A single letter takes the
            // full amount without conversion.
            base_amount = left == 0 ? pellround(args.amount - base_posted, local_dec)
                                    : curr_apply_rate(letter.amount, &rate, -1);
        }
        base_posted += base_amount;
        payment_type_settings settings;
        // Stays 'U' unless the payment method says 'A'. It is used only without the letters
        // module, where it goes into the item's second status and the letter's transaction.
        char acceptance = 'U';
        if (cm) {
            cm_paytype_settings(std::string(field_text(x.pay_type)).c_str(), &settings);
        } else {
            slpaym_row method{};
            const bool opened = cm_paycat_file(CM_HANDLE, 0) < 0;
            if (opened) cm_paycat_file(CM_OPEN, 0);
            if (cm_paycat_lookup(std::string(field_text(letter.pay_method)).c_str(), 0, &method) &&
                method.acceptance[0] == 'A')
                acceptance = 'A';
            if (opened) cm_paycat_file(CM_CLOSE, 0);
        }
        row_text_put(item, sl_item::ORDER_REF, 11, invoice);
        row_text_put(item, sl_item::DATE, 10, field_text(letter.invoice_date));
        row_text_put(item, sl_item::DUE_DATE, 10, field_text(letter.due_date));
        row_text_put(item, sl_item::TYPE, 4, using_legal_paper_doc() == 1 ? "INV" : "COP");
        // Posting class 'C' turns the sign of the item and leaves nothing outstanding: a letter of
        // 100 is posted as -100 with 0 open. Other classes post 100 with 100 open.
        const bool contra_class = cm && settings.posting_class[0] == 'C';
        row_double_put(item, sl_item::AMOUNT, contra_class ? -base_amount : base_amount);
        row_double_put(item, sl_item::CURRENCY_AMOUNT, contra_class ? -letter_amount : letter_amount);
        row_double_put(item, sl_item::OUTSTANDING, contra_class ? 0 : base_amount);
        row_double_put(item, sl_item::OUTSTANDING_CUR, contra_class ? 0 : letter_amount);
        row_text_put(item, sl_item::STATUS, 2, "O");
        row_text_put(item, sl_item::CURRENCY, 4, currency);
        if (args.invoice)
            for (int c = 0; c < 3; ++c) row_text_put(item, sl_item::CODES + c * 11, 11, slinv_tran_code(*args.invoice, c));
        // Copied as exactly 8 characters, blanks included and without a closing zero, unlike the
        // text columns around it.
        std::memcpy(item + sl_item::ACCOUNT2, pad(customer, 8).data(), 8);
        row_text_put(item, sl_item::DAY_NUMBER, 9, day_text(std::string(field_text(letter.due_date)).c_str()));

        char account[LETTER_ACCOUNT_SIZE] = {};
        if (cm) {
            row_text_put(item, sl_item::STATUS2, 2, std::string(1, cm_letter_status(letter)));
            field_set(ix.payment_category, field_text(x.payment_category).substr(0, 4));
            // Only -1 means that an account was found for the payment type and status. Otherwise
            // the buffer is emptied, so that the control account of the caller is used below.
            if (cm_status_matrix_apply(std::string(field_text(x.pay_type)).c_str(), cm_letter_status(letter), "R",
                                       args.company, args.account_1, args.account_2,
                                       std::string(field_text(letter.sender_bank)).c_str(), account) != -1)
                account[0] = '\0';
        } else {
            row_text_put(item, sl_item::STATUS2, 2, std::string(1, acceptance));
        }
        const std::string item_control = blank(account) ? control : text(account);
        row_text_put(item, sl_item::CONTROL, 17, item_control);
        if (using_da0370() && args.invoice_ext) {
            field_set(ix.vat_register, field_text(args.invoice_ext->vat_register));
            field_set(ix.vat_type, field_text(args.invoice_ext->vat_type));
        }
        if (using_da0659() && args.invoice_ext) {
            ix.exrate1 = args.invoice_ext->exrate1;
            ix.exrate2 = args.invoice_ext->exrate2;
            field_set(ix.exop1, field_text(args.invoice_ext->exop1));
            field_set(ix.exop2, field_text(args.invoice_ext->exop2));
        }
        FXMarkColumns(SLITEM_FILE, -1);
        FileWritex(SLITEM_FILE, WRITE_SLOT, items, item, &ix, 0, SLITEM_ROW, sizeof ix);
        // The check before the transaction took no lock, so another process may have posted the
        // item since. The duplicate is then reported with the same 1 as in that check.
        if (errcode < 0) return errcode == DUPLICATE ? 1 : 2;

        // Done before the update so that the new transaction state is part of the row being
        // rewritten.
        if (!cm) cm_letter_set_trans(letter, cm_letter_trans_code(letter).c_str(), acceptance);
        if (!cm_letter_update(&letter, &x, '2')) return 2;
        if (cm) {
            cmletaud_row audit{};
            cm_letaud_build(&audit, &letter, control.c_str(), item_control.c_str(),
                            row_text_at(item, sl_item::GROUP, 11).c_str());
            if (!cm_letaud_write(&audit)) return 2;
            const std::string own(field_text(letter.letter_no).substr(0, 10));
            const std::string invoice_part = pad(invoice, 10).substr(0, 10);
            // A letter that carries the invoice's own number gets no cross references, since they
            // would tie it to itself.
            if (own != invoice_part &&
                !cm_letter_xref_write(letter, customer.c_str(), invoice.c_str(), sysdate, letter_amount))
                return 2;
        }
    }
    return txn.commit() < 0 ? 2 : 0;
}

// ---------------------------------------------------------------- credit check

double cm_letter_due_amount(const slitem_row* letter_item, char mode) {
    // Works out how much of a letter's item still counts in the credit check. Mode 'd' leaves out
    // items with a negative amount and mode 'c' those with a positive one while they are within
    // their term; mode 'n' counts nothing.
    if (mode == 'n') return 0;
    const char* row = reinterpret_cast<const char*>(letter_item);
    const double amount = row_double_at(row, sl_item::AMOUNT);
    const double open = row_double_at(row, sl_item::OUTSTANDING);
    const long due = datchk(row_text_at(row, sl_item::DUE_DATE, 10));
    long grace = 0;
    {
        // The lookups in this block may fail without harm, as the grace then stays 0; the errcode
        // of the caller is kept across them.
        errcode_keeper keep;
        char key[RECORD_KEY_MAX + 1] = {};
        // Bytes 10 to 17 of the item key are the letter number, as cm_letters_post_invoice wrote
        // them.
        std::snprintf(key, sizeof key, "%-10.10s", std::string(row + 10, 8).c_str());
        cmletts_row letter{};
        cmletts_x x{};
        const bool opened = cm_letter_file(CM_HANDLE, 0) < 0;
        if (opened) cm_letter_file(CM_OPEN, 1);
        const bool found = cm_letter_read(key, 1, 0, &letter, &x) != 0;
        if (opened) cm_letter_file(CM_CLOSE, 0);
        if (found) {
            char type_key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(type_key, sizeof type_key, "%-4.4s", x.pay_type);
            cmpaytyp_row type{};
            cmpaytyp_x tx{};
            FXMarkColumns(CMPAYTYP_FILE, CMPTYPEX_FILE);
            // The risk days of the payment type extend the time during which the letter still
            // counts.
            if (FileReadx(CMPAYTYP_FILE, READ_SLOT, -1, 'D', 1, type_key, 0, &type, &tx, 0, sizeof type, sizeof tx))
                grace = std::atol(std::string(field_text(tx.risk_days)).c_str());
        }
    }
    // With due day 1000 and 5 risk days, the letter counts up to and including day 1005.
    if (due + grace >= today()) {
        // For a negative item the settled part counts: an amount of -100 with -40 open gives 60,
        // and with nothing open 100.
        if (amount < 0) return mode == 'd' ? 0 : std::fabs(amount) - std::fabs(open);
        return mode == 'c' ? 0 : std::fabs(open);
    }
    // After the risk days a positive item no longer counts. A negative one counts with its open
    // amount, sign included, unless the mode is 'd'.
    if (amount < 0) return mode == 'd' ? 0 : open;
    return 0;
}

// ---------------------------------------------------------------- credit notes

int cm_credit_note_terms_check(const char* document_type, const char* method, const char* terms_class,
                               const char* sales_type) {
    // Returns -1 when the terms are acceptable and 0 when they are refused. The refusals made in
    // this function show a message first.
    const std::string m = text(method ? method : "");
    const std::string c = text(terms_class ? terms_class : "");
    const std::string s = text(sales_type ? sales_type : "");
    if (m.empty() && c.empty() && s.empty()) return -1;
    // syskey_yes answers -1 for yes. Without OPCRNCOP only documents of type "CN" are checked and
    // others pass; with it the check covers other document types too.
    if (syskey_yes("OPCRNCOP", "") != -1 && text(document_type ? document_type : "") != "CN") return -1;
    const bool opened = cm_paycat_file(CM_HANDLE, 0) < 0;
    if (opened && cm_paycat_file(CM_OPEN, 0) < 0) {
        fpopmsg("method_not_on_file");
        return 0;
    }
    // Takes either of two row layouts, depending on the letters module, so it must be large enough
    // for both; the casts below pick the matching one.
    char row[64] = {};
    const int found = cm_paycat_lookup(m.c_str(), 0, row);
    if (opened) cm_paycat_file(CM_CLOSE, 0);
    if (!found) {
        fpopmsg("method_not_on_file");
        return 0;
    }
    const char uses_terms = using_da0417() ? reinterpret_cast<const cmpaycat_row*>(row)->uses_terms[0]
                                           : reinterpret_cast<const slpaym_row*>(row)->letters_in_use[0];
    // A category or method marked 'N' works without terms, so there is nothing further to look up.
    if (uses_terms == 'N') return -1;
    // The terms of a category (letters module) or of a method.
    const bool cm = using_da0417() != 0;
    char code[24];
    // The module also decides the length of the key: 4 + 8 + 2 characters for a category, 2 + 8 +
    // 2 for a method.
    std::snprintf(code, sizeof code, cm ? "%-4.4s%-8.8s%-2.2s" : "%-2.2s%-8.8s%-2.2s", m.c_str(), c.c_str(),
                  s.c_str());
    const bool terms_opened = cm_payterm_file(CM_HANDLE, 0) < 0;
    if (terms_opened) cm_payterm_file(CM_OPEN, 0);
    cmpayt_row line{};
    slpayt_row method_line{};
    const int terms = cm ? payterms_read(code, 0, &line) : payterms_read_sl(code, 0, &method_line);
    if (terms_opened) cm_payterm_file(CM_CLOSE, 0);
    if (!terms) {
        fpopmsg("terms_not_on_file");
        return 0;
    }
    // The check against the ledger applies to categories only; for a method it is enough that the
    // terms exist.
    if (!cm) return -1;
    return cm_payterm_ledger_check("R", m.c_str(), c.c_str(), s.c_str(), 99) == -1 ? -1 : 0;
}
