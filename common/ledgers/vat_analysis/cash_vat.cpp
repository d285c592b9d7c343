/*
 * Apportions the VAT of an invoice to a payment and keeps lists of the resulting amounts.
 * vat_cash_apportion drives the main path: it gathers the invoice's register rows per VAT code in
 * a work list, works out the share of each code, adds it to the cash list and writes a register
 * entry. using_da0370() decides which register file and row layout are read. The last currency
 * rate is shared state: with rate records the caller sets it up before apportioning or adding
 * lines, and the list readers replace it. Lists must be created by the functions here before
 * entries are added.
 */
#include "common/ledgers/vat_analysis/cash_vat.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

// Register file without the DA0370 project; with it, kRegister is read instead. Both are read
// through the same slot and key number.
constexpr int kPlainRegister = 10;
constexpr int kRegister = 224;
constexpr int kRegisterSlot = 3;
constexpr int kReferenceKey = 3;
// Size of the read buffer. Rows are read with the file's own record length, so that length must
// not exceed it.
constexpr int kRowMax = 280;
constexpr int kProtocolOffset = 41;  // register (3) and protocol number (10) in the row key
constexpr int kProtocolLength = 13;

// The settings must be complete before ll_create is called. The key is the first key_length bytes
// of an entry, which is why the add functions copy their key to the start of the entry.
void keyed_list(ll_list* list, int size, int key_length) {
    std::memset(list, 0, sizeof *list);
    list->data_size = size;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_length[0] = key_length;
    ll_create(list);
}

// An exchange rate that was never set is 0 and would be divided by; it is taken as 1.
double rate_or_one(double rate) { return rate == 0 ? 1 : rate; }

// Derives the net from the VAT, not the other way round: VAT 10 at 20 % gives a net of 50. The net
// is taken from the unrounded VAT, and a zero rate leaves it 0.
cash_vat_share rounded(double vat, double base_vat, double rate, int decimals, int base_decimals) {
    cash_vat_share s{};
    if (rate != 0) {
        s.net = pellround(vat * 100 / rate, decimals);
        s.base_net = pellround(base_vat * 100 / rate, base_decimals);
    }
    s.vat = pellround(vat, decimals);
    s.base_vat = pellround(base_vat, base_decimals);
    return s;
}

// Pads or cuts text to exactly width characters, null giving all blanks, so that it can be
// compared with fixed-width fields by memcmp. The buffer limits width to 63.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

bool is_purchase(const char* ledger) { return ledger && std::strcmp(ledger, "PL") == 0; }

// The view of a raw register row of the layout Row.
template <class Row>
vat_register_view view_as(const char* raw) {
    vat_register_view v{};
    // Copies one byte less than the key holds; the zeroed view supplies the terminating NUL.
    std::memcpy(v.key, raw, sizeof v.key - 1);
    // The raw bytes are copied into a Row instead of being cast, since the buffer has no alignment
    // guarantee for the doubles.
    Row r;
    std::memcpy(&r, raw, sizeof r);
    v.rate = r.rate;
    v.net = r.net_amount;
    v.vat = r.vat_amount;
    v.kind = r.row_kind;
    // The plain layout lacks these columns, so without the project they stay zero or empty in the
    // view.
    if constexpr (std::is_same_v<Row, cevatrg_row>) {
        v.nonrec = r.nonrec_vat;
        v.further_vat = r.further_vat;
        std::memcpy(v.document, r.document, sizeof r.document);
        std::memcpy(v.filter, r.filter, sizeof r.filter);
    }
    return v;
}

// registers must match the file that raw was read from, because the bytes carry no sign of their
// layout.
vat_register_view view_of(const char* raw, bool registers) {
    return registers ? view_as<cevatrg_row>(raw) : view_as<cevatreg_row>(raw);
}

// Calls each(view) for every register row of the reference, in key order.
template <class Each>
void for_each_register_row(const char* reference, Each each) {
    // A reference may occur for several accounts and ledgers, and the loop passes on all its rows;
    // callers pick theirs with vat_reg_row_matches.
    const bool registers = using_da0370() != 0;
    const int file = registers ? kRegister : kPlainRegister;
    const int handle = FileOpen(file, kRegisterSlot);
    // A file that cannot be opened looks to the callers like a reference without rows.
    if (handle < 0) return;
    // The wanted reference is kept apart from key, which is handed to each read as a writable
    // buffer.
    const std::string wanted = padded(reference, 10);
    char key[64];
    std::snprintf(key, sizeof key, "%s", wanted.c_str());
    std::array<char, kRowMax> raw{};
    const int length = FileRecLen(file);
    // An equal read finds the first row of the reference (a miss still
    // positions before it); the rows of the reference follow in key order.
    int status = ARead(handle, DBI_EQUAL, key, kReferenceKey, 0, raw.data(), length);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, kReferenceKey, 0, raw.data(), length);
    for (; status >= 0 && std::memcmp(raw.data() + 20, wanted.data(), 10) == 0;
         status = ARead(handle, DBI_NEXT, key, kReferenceKey, 0, raw.data(), length))
        each(view_of(raw.data(), registers));
}

// Adds to the cash list entry of the key or creates it.
void cash_list_add(ll_list* list, const char* key, double base_vat, double vat, const cash_vat_payment& p,
                   const rate_record* rates) {
    cash_vat_entry e{};
    char k[CASH_VAT_KEY + 1];
    std::memcpy(k, key, CASH_VAT_KEY + 1);
    // One entry exists per key. A later payment with the same key adds its amounts, while text,
    // list reference and rate stay those of the first.
    if (ll_read(list, 'D', 0, k, &e)) {
        e.base_vat += base_vat;
        e.vat += vat;
        ll_rewrite(list, &e);
        return;
    }
    // The missed read was given e as its buffer, so it is cleared again before the new entry is
    // built.
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, key, CASH_VAT_KEY);
    if (intphase_check()) std::snprintf(e.text, sizeof e.text, "%s", p.text ? p.text : "");
    std::snprintf(e.list_reference, sizeof e.list_reference, "%.10s", p.list_reference ? p.list_reference : "");
    // With rate records the whole record goes into the entry; otherwise a single rate is kept with
    // "/" as its operator.
    if (rates) {
        static_assert(sizeof e.rate_record == sizeof(rate_record));
        std::memcpy(e.rate_record, rates, sizeof e.rate_record);
    } else {
        std::memcpy(e.rate_operator, "/", 2);
        e.exchange_rate = p.exchange_rate;
    }
    e.base_vat = base_vat;
    e.vat = vat;
    ll_write(list, &e);
}

// What the invoice's register rows give the apportionment.
struct invoice_rows {
    // The sum of the matching rows, against which a sales payment is measured.
    double gross_total = 0;
    // The same sum plus the non-recoverable VAT that purchase rows carry under the DA0370 project;
    // purchase payments are measured against it.
    double purchase_total = 0;
    // Taken from each matching row, so the last one decides, or the payment's currency when the
    // row was converted.
    std::string currency;
    std::string protocol;  // register and protocol number of the posting document's rows
};

// Gathers the invoice's rows per VAT code into the work list.
invoice_rows gather_rows(const cash_vat_payment& p, ll_list* work_list, bool rate_records, double invoice_gross) {
    invoice_rows out;
    const bool registers = using_da0370() != 0;
    const bool purchase = is_purchase(p.ledger);
    const std::string document = padded(p.doc_key, 6);
    const std::string filter = padded(p.filter, 20);
    const std::string payment_currency = padded(p.currency, 3);
    for_each_register_row(p.reference, [&](vat_register_view v) {
        if (registers) {
            // Looked at before the filter and match tests, because the posting document's rows
            // need not be rows of the invoice.
            if (std::memcmp(v.document, document.data(), 6) == 0) out.protocol.assign(v.key + kProtocolOffset, kProtocolLength);
            if (std::memcmp(v.filter, filter.data(), 20) != 0) return;
        }
        if (!vat_reg_row_matches(v.key, p.account, p.reference, p.ledger) || v.kind == 'C') return;
        out.currency.assign(v.key + 38, 3);
        // An invoice in another currency is brought to the payment's currency by the ratio of
        // document value to invoice gross. With 60 paid for a gross of 120, a net of 100 becomes
        // 50. A zero on either side leaves the row as it is.
        if (rate_records && out.currency != payment_currency && p.document_value != 0 && invoice_gross != 0) {
            vat_register_view scaled{};
            vat_reg_amounts_scale(v, &scaled, p.document_value, invoice_gross, p.decimals);
            v = scaled;
            out.currency = payment_currency;
        }
        const double vat_part = registers ? v.further_vat : v.vat;
        cash_vat_work w{};
        // The work key is the reference in ten characters followed by the VAT code, which starts
        // at byte 12 of the row key. The code is read back from byte 10 of the work key later on.
        std::snprintf(w.key, sizeof w.key + 1, "%-10.10s%-3.3s", padded(p.reference, 10).c_str(),
                      std::string(v.key + 12, 3).c_str());
        char k[CASH_VAT_WORK_KEY + 1];
        std::memcpy(k, w.key, CASH_VAT_WORK_KEY);
        k[CASH_VAT_WORK_KEY] = '\0';
        if (ll_read(work_list, 'D', 0, k, &w)) {
            w.gross += v.net + v.vat;
            w.net += v.net;
            ll_rewrite(work_list, &w);
        } else {
            w.gross = v.net + vat_part;
            w.net = v.net;
            w.rate = v.rate;
            w.nonrec = registers && purchase ? v.nonrec : 0;
            ll_write(work_list, &w);
        }
        // An 'S' row adds just its VAT to the totals, so its net is not counted there.
        const double part = v.kind == 'S' ? v.vat : v.net + vat_part;
        out.gross_total += part;
        out.purchase_total += part;
        if (registers && purchase) out.purchase_total += v.nonrec;
    });
    return out;
}

}  // namespace

// Creates the list that collects the shares of the payments.
void cash_vat_list_create(ll_list* list) { keyed_list(list, sizeof(cash_vat_entry), CASH_VAT_KEY); }
// Creates the per-code work list. vat_cash_apportion expects it created and empty, and clears it
// when done.
void cash_vat_work_create(ll_list* list) { keyed_list(list, sizeof(cash_vat_work), CASH_VAT_WORK_KEY); }

// Takes the VAT still contained in the unpaid rest away from the entry's VAT. With gross 120, net
// 100, 20 % and 60 paid of a total of 120, the rest is 60 with VAT 10, so the share is 20 - 10 =
// 10.
cash_vat_share cash_vat_sales_share(const cash_vat_work& w, double amount, double gross_total,
                                    double exchange_rate, int decimals, int base_decimals, const char* ledger,
                                    const rate_record* rates) {
    const double entry_vat = w.gross - w.net;
    // An entry without VAT, or a total of 0 that could not be divided by, gives a share of zeros.
    if (pellround(entry_vat, 2) == 0 || gross_total == 0) return {};
    const double remaining = w.gross - std::fabs(amount) * w.gross / gross_total;
    const double vat_in_remaining = remaining - remaining * 100 / (w.rate + 100);
    double vat = entry_vat - vat_in_remaining;
    // The rest was computed from the absolute amount, so for the sales ledger the sign of a
    // negative amount is put back here.
    if (ledger && std::strcmp(ledger, "SL") == 0 && amount < 0) vat = -vat;
    double base_vat = vat / rate_or_one(exchange_rate);
    if (rates) {
        // curr_apply_rate takes a writable record, so it gets a copy and the caller's stays as it
        // was.
        rate_record r = *rates;
        base_vat = curr_apply_rate(vat, &r, -5);
    }
    return rounded(vat, base_vat, w.rate, decimals, base_decimals);
}

// Applies the paid fraction to the net at the rate less its non-recoverable part. With net 100, 20
// %, nonrec 5, a total of 120 and an amount of -60, this is 0.5 * 100 * (20 - 5) / 100 = 7.5. The
// sign is the opposite of the amount's.
cash_vat_share cash_vat_purchase_share(const cash_vat_work& w, double amount, double purchase_total,
                                       double exchange_rate, int decimals, int base_decimals,
                                       const rate_record* rates) {
    // total and net are divisors below, so a zero in either ends here with a share of zeros.
    if (w.rate == 0 || purchase_total == 0 || w.net == 0) return {};
    const double vat = -(amount / purchase_total) * w.net * (w.rate - w.nonrec * 100 / w.net) / 100;
    double base_vat = pellround(vat / rate_or_one(exchange_rate), base_decimals);
    if (rates) {
        rate_record r = *rates;
        base_vat = curr_apply_rate(vat, &r, -1);
    }
    return rounded(vat, base_vat, w.rate, decimals, base_decimals);
}

// Compares fixed places in the row key: ledger at 15, type at 17, reference at 20 and account at
// 30. The arguments are padded first, so a short account does not match a longer one that begins
// alike.
int vat_reg_row_matches(const char* row, const char* account, const char* reference, const char* ledger) {
    if (std::memcmp(row + 20, padded(reference, 10).data(), 10) != 0) return 0;
    if (std::memcmp(row + 30, padded(account, 8).data(), 8) != 0) return 0;
    const std::string l = padded(ledger, 2);
    if (std::memcmp(row + 15, l.data(), 2) != 0) return 0;
    // Accepts three document types. The types "VCB" and "VCC" that vat_cash_reg_write gives its
    // entries are not among them.
    for (const char* type : {"INV", "CRN", "IN1"})
        if (std::memcmp(row + 17, type, 3) == 0) return -1;
    return 0;
}

void vat_reg_amounts_scale(const vat_register_view& old_row, vat_register_view* new_row, double numerator,
                           double denominator, int decimals) {
    *new_row = old_row;
    // With nothing to divide by, the new row remains a plain copy of the old one.
    if (denominator == 0) return;
    new_row->net = pellround(old_row.net * numerator / denominator, decimals);
    new_row->vat = pellround(old_row.vat * numerator / denominator, decimals);
}

bool vat_invoice_gross(const char* account, const char* reference, const char* ledger, char* currency_out,
                       double* gross_out, double value, int decimals) {
    // Kept apart from the sum, since an invoice and its credit can add up to 0 and still have been
    // found.
    bool matched = false;
    double gross = 0;
    std::string currency;
    for_each_register_row(reference, [&](const vat_register_view& v) {
        if (!vat_reg_row_matches(v.key, account, reference, ledger)) return;
        matched = true;
        gross += v.net + v.vat;
        currency.assign(v.key + 38, 3);
    });
    // The gross takes the sign of value, so the ratio of the two is never negative: -120 with a
    // value of 60 becomes 120.
    if ((gross < 0 && value > 0) || (gross > 0 && value < 0)) gross = -gross;
    // With no matching row, or a blank currency, the code is empty and the caller's decimals are
    // used for the rounding.
    const std::string code(rtrim(std::string_view(currency)));
    *gross_out = pellround(gross, code.empty() ? decimals : curr_decimals(code.c_str()));
    std::snprintf(currency_out, 4, "%s", code.c_str());
    return matched;
}

// Fills the part of an entry that depends on the payment. It clears the entry first, so it must
// run before the protocol number, the rates and vat_cash_reg_write add theirs.
void vat_cash_reg_base(vat_register_entry* entry, const char* account, const char* year, const char* period,
                       const char* ledger, const char* text, const char* date, const char* doc_key,
                       const char* currency) {
    std::memset(entry, 0, sizeof *entry);
    const std::string y = year ? year : "";
    // Keeps the last two characters of the year, so "2024" becomes "24"; a shorter year is taken
    // whole.
    std::snprintf(entry->year, sizeof entry->year, "%s", y.size() > 2 ? y.c_str() + y.size() - 2 : y.c_str());
    std::snprintf(entry->period, sizeof entry->period, "%.2s", period ? period : "");
    std::snprintf(entry->ledger, sizeof entry->ledger, "%.2s", ledger ? ledger : "");
    std::snprintf(entry->account, sizeof entry->account, "%.8s", account ? account : "");
    std::snprintf(entry->currency, sizeof entry->currency, "%.3s", currency ? currency : "");
    std::memcpy(entry->register_code, " ", 2);
    std::snprintf(entry->date, sizeof entry->date, "%s", date ? date : "");
    std::snprintf(entry->document, sizeof entry->document, "%.6s", doc_key ? doc_key : "");
    // With the multi-company key set, the third character of the document key is the company. A
    // key too short for that falls back to the directory name.
    if (syskey_slmultcomp_yes() && doc_key && std::strlen(doc_key) > 2)
        std::snprintf(entry->company, sizeof entry->company, "%c", doc_key[2]);
    else
        std::snprintf(entry->company, sizeof entry->company, "%.8s", _wdname);
    std::snprintf(entry->text, sizeof entry->text, "%.8s", text ? text : "");
    std::snprintf(entry->directory, sizeof entry->directory, "%.8s", _wdname);
}

// Adds the amounts of one VAT code to an entry prepared by vat_cash_reg_base and writes it. The
// result is that of vat_register_write.
int vat_cash_reg_write(vat_register_entry* entry, const cash_vat_work& work, double base_vat, double vat,
                       double base_net, double net, double nonrec) {
    std::snprintf(entry->vat_code, sizeof entry->vat_code, "%s",
                  std::string(rtrim(std::string_view(work.key + 10, 3))).c_str());
    std::snprintf(entry->reference, sizeof entry->reference, "%.10s", work.key);
    // The sign of the base net picks the type. A negative one gives "VCC" with all four amounts
    // made positive, so base net -50 and VAT -10 are stored as 50 and 10.
    const bool turned = base_net < 0;
    std::memcpy(entry->type, turned ? "VCC" : "VCB", 4);
    entry->base_vat = turned ? std::fabs(base_vat) : base_vat;
    entry->vat = turned ? std::fabs(vat) : vat;
    entry->base_net = turned ? std::fabs(base_net) : base_net;
    entry->net = turned ? std::fabs(net) : net;
    // A code with a partner is marked 'C' or 'S' by project. gather_rows treats these kinds
    // specially when it reads rows: it skips 'C' and leaves the net of 'S' out of the totals.
    entry->kind = vat_code_has_pair(entry->vat_code) ? (using_da0483() ? 'C' : 'S') : 'N';
    entry->flag = 'N';
    entry->rate = work.rate;
    if (using_da0370()) entry->nonrec = nonrec;
    return vat_register_write(*entry);
}

// The work list must be empty on entry, because rows are merged by reference and VAT code. The
// result counts the codes with a base VAT other than 0; errcode tells whether an entry failed.
int vat_cash_apportion(const cash_vat_payment& p, ll_list* cash_list, ll_list* work_list) {
    const bool purchase = is_purchase(p.ledger);
    const bool rate_records = using_da0659() != 0;
    // The conversion the caller set up for the payment.
    const rate_record shared = curr_last_rate();
    // The record is copied beforehand, so later changes of the shared rate do not reach this
    // payment. A null pointer makes the share functions and the cash list use the payment's single
    // exchange rate.
    const rate_record* rates = rate_records ? &shared : nullptr;
    char invoice_currency[4] = {};
    double invoice_gross = 0;
    // With rate records the invoice's gross is needed for the conversion, so an invoice without
    // matching rows ends the work before a list is touched.
    if (rate_records &&
        !vat_invoice_gross(p.account, p.reference, p.ledger, invoice_currency, &invoice_gross, p.document_value,
                           p.decimals))
        return 0;
    const invoice_rows rows = gather_rows(p, work_list, rate_records, invoice_gross);
    int written = 0;
    int failure = 0;
    cash_vat_work w{};
    for (int more = ll_read0(work_list, 'F', &w); more; more = ll_read0(work_list, 'N', &w)) {
        const std::string code(rtrim(std::string_view(w.key + 10, 3)));
        cevat_row vat{};
        // A code that is missing or belongs to the other ledger is passed over without a cash list
        // entry. A blank code is accepted and leaves vat zeroed, so it gets the fallback account.
        if (!vat_code_check(code.c_str(), &vat, VAT_CHECK_SILENT, 1, purchase ? "P " : "R ", nullptr)) continue;
        std::string account(rtrim(field_text(vat.cash_vat_account, sizeof vat.cash_vat_account)));
        if (account.empty()) account = p.fallback_account ? p.fallback_account : "";
        cash_vat_share s = purchase ? cash_vat_purchase_share(w, p.amount, rows.purchase_total, p.exchange_rate,
                                                              p.decimals, p.base_decimals, rates)
                                    : cash_vat_sales_share(w, p.amount, rows.gross_total, p.exchange_rate, p.decimals,
                                                           p.base_decimals, p.ledger, rates);
        char list_key[CASH_VAT_KEY + 1];
        const char* ref = purchase ? p.pl_reference : p.reference;
        // The key decides how far payments are merged. With intphase_check() it separates year,
        // period, reference and account; otherwise those parts are blank and one entry collects
        // each currency and VAT account.
        if (intphase_check())
            std::snprintf(list_key, sizeof list_key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s%-8.8s", rows.currency.c_str(),
                          account.c_str(), p.year ? p.year : "", p.period ? p.period : "", ref ? ref : "",
                          p.account ? p.account : "");
        else
            std::snprintf(list_key, sizeof list_key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s%-8.8s", rows.currency.c_str(),
                          account.c_str(), "", "", "", "");
        // The cash list receives the share with the sign the share function gave it, before the
        // purchase signs are turned below.
        cash_list_add(cash_list, list_key, s.base_vat, s.vat, p, rates);
        // A share without base VAT stays in the cash list but gets no register entry.
        if (s.base_vat == 0) continue;
        ++written;

        vat_register_entry entry;
        vat_cash_reg_base(&entry, p.account, p.year, p.period, p.ledger, p.text, p.date, p.doc_key,
                          rows.currency.c_str());
        // When the posting document already has register rows, the entry joins their register and
        // number; a new number is drawn otherwise.
        if (!rows.protocol.empty()) {
            std::snprintf(entry.register_code, sizeof entry.register_code, "%.3s", rows.protocol.c_str());
            std::snprintf(entry.protocol, sizeof entry.protocol, "%.6s", rows.protocol.c_str() + 3);
        } else if (!vatprot_increment(entry.protocol, p.ledger, "INV", VATPROT_MISSING_START)) {
            // Kept in a local because later reads in the loop overwrite errcode.
            failure = errcode;
            continue;  // no protocol number: the entry is not written without one
        }
        std::snprintf(entry.pl_reference, sizeof entry.pl_reference, "%.10s", p.pl_reference ? p.pl_reference : "");
        std::snprintf(entry.extra, sizeof entry.extra, "%.10s", p.extra ? p.extra : "");
        // The paid part of the invoice's non-recoverable VAT.
        const double nonrec =
            purchase && rows.purchase_total != 0 ? pellround(w.nonrec * p.amount / rows.purchase_total, p.decimals) : 0;
        // Purchase shares come out with the sign opposite to the amount's, so they are turned for
        // the register. The braces fill the struct by position, so its member order must not
        // change without this line.
        if (purchase) s = {-s.vat, -s.base_vat, -s.net, -s.base_net};
        if (rates) {
            entry.rate1 = shared.rate;
            entry.rate2 = shared.cross_rate;
            std::memcpy(entry.op1, shared.op, sizeof entry.op1);
            std::memcpy(entry.op2, shared.cross_op, sizeof entry.op2);
        }
        // A failed write is remembered and the loop goes on with the next code.
        if (!vat_cash_reg_write(&entry, w, s.base_vat, s.vat, s.base_net, s.net, nonrec)) failure = errcode;
    }
    // Emptied for the next payment, whose rows would otherwise be merged with these.
    ll_clear(work_list);
    // Set last, because the calls above change errcode even when all goes well. It ends as 0 or as
    // the status of the last failure.
    errcode = failure;
    return written;
}

void vat_list_subtract(ll_list* cash_list, double* base_total, double* total, const char* currency,
                       const char* period, const char* year, const char* reference) {
    // Year, period and reference take 4 + 2 + 10 characters plus the NUL.
    char wanted[17];
    std::snprintf(wanted, sizeof wanted, "%-4.4s%-2.2s%-10.10s", year ? year : "", period ? period : "",
                  reference ? reference : "");
    const std::string cur = padded(currency, 3);
    const bool by_period = intphase_check();
    double base_sum = 0;
    double sum = 0;
    cash_vat_entry e{};
    for (int more = ll_read0(cash_list, 'F', &e); more; more = ll_read0(cash_list, 'N', &e)) {
        if (std::memcmp(e.currency, cur.data(), 3) != 0) continue;
        // Compares 16 bytes from the year on, so year, period and reference must stay adjacent in
        // the entry. Without intphase_check() those parts were stored blank and the currency alone
        // selects.
        if (by_period && std::memcmp(e.year, wanted, 16) != 0) continue;
        base_sum += e.base_vat;
        sum += e.vat;
    }
    // Both totals stay unchanged when the base amounts cancel out, even if the sum in currency
    // does not.
    if (base_sum != 0) {
        *base_total -= base_sum;
        *total -= sum;
    }
}

// Must run before vat_line_list_add, which looks its key up in the list.
void vat_line_list_init(ll_list* list) { keyed_list(list, sizeof(vat_line_entry), VAT_LINE_KEY); }

void vat_line_list_add(ll_list* list, const char* reference, const char* year, const char* period,
                       const char* nominal, const char* account, const char* code, const char* text,
                       const char* rate_operator, double amount1, double amount2, double rate, char kind) {
    // The key is kind, year, period, VAT code, nominal, reference and account, each at fixed
    // width. Lines that agree in all of them share one entry; a missing kind is stored as a space.
    char key[VAT_LINE_KEY + 1];
    std::snprintf(key, sizeof key, "%c%-4.4s%-2.2s%-3.3s%-16.16s%-10.10s%-8.8s", kind ? kind : ' ', year ? year : "",
                  period ? period : "", code ? code : "", nominal ? nominal : "", reference ? reference : "",
                  account ? account : "");
    vat_line_entry e{};
    if (ll_read(list, 'D', 0, key, &e)) {
        std::snprintf(e.rate_operator, sizeof e.rate_operator, "%.1s", rate_operator ? rate_operator : "");
        // Amounts add up, while the text stays that of the first line with this key.
        e.amount1 += amount1;
        e.amount2 += amount2;
        ll_rewrite(list, &e);
        return;
    }
    // Clears what the missed read may have left, so unset fields are zero.
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, key, VAT_LINE_KEY);
    std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    if (using_da0659()) {
        // The conversion the caller set up goes with the entry.
        const rate_record& shared = curr_last_rate();
        static_assert(sizeof e.rate_record == sizeof shared);
        std::memcpy(e.rate_record, &shared, sizeof e.rate_record);
    } else {
        std::snprintf(e.rate_operator, sizeof e.rate_operator, "%.1s", rate_operator ? rate_operator : "");
        e.exchange_rate = rate;
    }
    e.amount1 = amount1;
    e.amount2 = amount2;
    ll_write(list, &e);
}

namespace {

// With rate records the entry's record becomes the shared one, so that the
// caller converts the entry's amounts as they were taken.
void share_rate_record(const char (&kept)[135]) {
    // Without the project the entries hold a plain rate, and the shared record is left alone.
    if (!using_da0659()) return;
    rate_record record;
    static_assert(sizeof record == sizeof kept);
    std::memcpy(&record, kept, sizeof record);
    curr_set_last_rate(record);
}

}  // namespace

// Start with first true and then pass false until the result is false. Each entry returned
// replaces the shared rate, so a caller that still needs its own must save it beforehand; the end
// of the list leaves the rate as it is.
bool vat_line_list_next(bool first, ll_list* list, vat_line_entry* out) {
    if (ll_read0(list, first ? 'F' : 'N', out) == 0) return false;
    share_rate_record(out->rate_record);
    return true;
}

// Merges cash list entries further: the party account is dropped from the key, and the entry's
// list reference takes the place of the key's reference. Payments of different accounts can so end
// in one entry.
void vat_analysis_list_add(ll_list* list, const cash_vat_entry& entry) {
    char key[CASH_VAT_KEY + 1];
    // The key parts of an entry are fixed-width and may lack a NUL, so each is cut out by its
    // length before formatting.
    std::snprintf(key, sizeof key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s", std::string(entry.currency, 3).c_str(),
                  std::string(entry.vat_account, 16).c_str(), std::string(entry.year, 4).c_str(),
                  std::string(entry.period, 2).c_str(), entry.list_reference);
    // The parts above fill 3 + 16 + 4 + 2 + 10 = 35 characters. The rest, the account's place, is
    // blanked, which also overwrites the NUL written by snprintf.
    std::memset(key + 35, ' ', CASH_VAT_KEY - 35);
    key[CASH_VAT_KEY] = '\0';
    cash_vat_entry e{};
    if (ll_read(list, 'D', 0, key, &e)) {
        std::memcpy(e.rate_operator, entry.rate_operator, sizeof e.rate_operator);
        e.base_vat += entry.base_vat;
        e.vat += entry.vat;
        ll_rewrite(list, &e);
        return;
    }
    // Takes over text, rate and amounts from the given entry, then replaces its key by the
    // shortened one, under which later additions find it.
    e = entry;
    std::memcpy(&e, key, CASH_VAT_KEY);
    e.key_end = '\0';
    ll_write(list, &e);
}

// Works like vat_line_list_next, including the replacement of the shared rate, so the caller
// converts an entry before it asks for the next.
bool vat_analysis_list_next(bool first, ll_list* list, cash_vat_entry* out) {
    if (ll_read0(list, first ? 'F' : 'N', out) == 0) return false;
    share_rate_record(out->rate_record);
    return true;
}
