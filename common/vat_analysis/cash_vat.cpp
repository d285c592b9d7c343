/*
 * Shares an invoice's VAT over a payment and keeps the sums in linked lists whose entries begin
 * with a fixed-width, blank-padded key. vat_cash_apportion reads the register rows into the work
 * list by VAT code, turns each accepted code into a sales or purchase share and adds that to the
 * cash list. A list must be created before entries are added, and the add functions sum into an
 * entry of the same key or write a new one. vat_list_subtract and the next functions then read the
 * finished lists.
 */
#include "common/vat_analysis/cash_vat.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/linked_list.h"
#include "records/services/record_services.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

constexpr int kRegisterFile = 10;
constexpr int kRegisterSlot = 3;
// vat_cash_apportion stops at the first row of another reference, so this key must keep the rows
// of one reference together.
constexpr int kReferenceKey = 3;

// The key is the leading key_length bytes of an entry, so the packed structs must keep their key
// fields first and in the order in which the keys are formatted. The list header is wiped, so it
// must not hold entries yet.
void keyed_list(ll_list* list, int size, int key_length) {
    std::memset(list, 0, sizeof *list);
    list->data_size = size;
    list->dup_mode = 'U';
    list->key_count = 1;
    list->key_length[0] = key_length;
    ll_create(list);
}

double rate_or_one(double rate) { return rate == 0 ? 1 : rate; }

// The nets come from the VAT as passed in, before it is rounded here: VAT 1.234 at 20 % gives net
// 6.17, where the rounded 1.23 would give 6.15. At rate 0 they stay 0, which also avoids a
// division by zero.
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

// Cuts or fills text to exactly width characters, to compare it with record fields that have no
// terminator. Null counts as blank, and width must stay below 64 to fit the buffer.
std::string padded(const char* text, int width) {
    char out[64];
    std::snprintf(out, sizeof out, "%-*.*s", width, width, text ? text : "");
    return out;
}

// Adds to the cash list entry of the key or creates it.
void cash_list_add(ll_list* list, const char* key, double base_vat, double vat, const cash_vat_payment& p) {
    cash_vat_entry e{};
    char k[CASH_VAT_KEY + 1];
    std::memcpy(k, key, CASH_VAT_KEY + 1);
    // On a hit just the two sums move; text, list reference and exchange rate stay those of the
    // payment that created the entry.
    if (ll_read(list, 'D', 0, k, &e)) {
        e.base_vat += base_vat;
        e.vat += vat;
        ll_rewrite(list, &e);
        return;
    }
    std::memset(&e, 0, sizeof e);
    // The key's parts (3+16+4+2+10+8 = 43) match the first six fields byte for byte, so one copy
    // fills them.
    std::memcpy(&e, key, CASH_VAT_KEY);
    if (intphase_check()) std::snprintf(e.text, sizeof e.text, "%s", p.text ? p.text : "");
    std::snprintf(e.list_reference, sizeof e.list_reference, "%.10s", p.list_reference ? p.list_reference : "");
    std::memcpy(e.rate_operator, "/", 2);
    e.exchange_rate = p.exchange_rate;
    e.base_vat = base_vat;
    e.vat = vat;
    ll_write(list, &e);
}

}  // namespace

void cash_vat_list_create(ll_list* list) { keyed_list(list, sizeof(cash_vat_entry), CASH_VAT_KEY); }
void cash_vat_work_create(ll_list* list) { keyed_list(list, sizeof(cash_vat_work), CASH_VAT_WORK_KEY); }

// Works backwards from what is left unpaid: the VAT still contained in the remaining gross is
// taken off the code's whole VAT. Paying 30 of 120 (net 100, rate 20) leaves 90, which contains 90
// - 75 = 15 VAT, so the payment carries 20 - 15 = 5. A full payment leaves 0 and so takes the
// entry's VAT exactly as registered.
cash_vat_share cash_vat_sales_share(const cash_vat_work& w, double amount, double gross_total,
                                    double exchange_rate, int decimals, int base_decimals, const char* ledger) {
    const double entry_vat = w.gross - w.net;
    if (pellround(entry_vat, 2) == 0 || gross_total == 0) return {};
    const double remaining = w.gross - std::fabs(amount) * w.gross / gross_total;
    const double vat_in_remaining = remaining - remaining * 100 / (w.rate + 100);
    double vat = entry_vat - vat_in_remaining;
    if (ledger && std::strcmp(ledger, "SL") == 0 && amount < 0) vat = -vat;
    return rounded(vat, vat / rate_or_one(exchange_rate), w.rate, decimals, base_decimals);
}

// The non-recoverable VAT is turned into a percentage of net and taken off the rate. With net 100,
// rate 20, non-recoverable 5 and 60 paid of 120, the VAT is -0.5 × 100 × 15 ÷ 100 = -7.5. The zero
// tests guard both divisions.
cash_vat_share cash_vat_purchase_share(const cash_vat_work& w, double amount, double purchase_total,
                                       double exchange_rate, int decimals, int base_decimals) {
    if (w.rate == 0 || purchase_total == 0 || w.net == 0) return {};
    const double vat = -(amount / purchase_total) * w.net * (w.rate - w.nonrec * 100 / w.net) / 100;
    // The base VAT is rounded before it is passed on, so here the base net follows from the
    // rounded figure, unlike in the sales share.
    return rounded(vat, pellround(vat / rate_or_one(exchange_rate), base_decimals), w.rate, decimals, base_decimals);
}

// Compares at fixed offsets, with the ledger at 15, the type at 17, the reference at 20 and the
// account at 30, so row must have at least 38 readable bytes.
int vat_reg_row_matches(const char* row, const char* account, const char* reference, const char* ledger) {
    if (std::memcmp(row + 20, padded(reference, 10).data(), 10) != 0) return 0;
    if (std::memcmp(row + 30, padded(account, 8).data(), 8) != 0) return 0;
    const std::string l = padded(ledger, 2);
    if (std::memcmp(row + 15, l.data(), 2) != 0) return 0;
    for (const char* type : {"INV", "CRN", "IN1"})
        if (std::memcmp(row + 17, type, 3) == 0) return -1;
    return 0;
}

int vat_cash_apportion(const cash_vat_payment& p, ll_list* cash_list, ll_list* work_list) {
    const bool purchase = p.ledger && std::strcmp(p.ledger, "PL") == 0;
    const int handle = FileOpen(kRegisterFile, kRegisterSlot);
    if (handle < 0) return 0;
    double gross_total = 0;
    double purchase_total = 0;
    std::string currency;
    const std::string reference = padded(p.reference, 10);
    char key[64];
    std::snprintf(key, sizeof key, "%s", reference.c_str());
    cevatreg_row row{};
    // An equal read finds the first row of the reference (a miss still
    // positions before it); the rows of the reference follow in key order.
    int status = ARead(handle, DBI_EQUAL, key, kReferenceKey, 0, &row, sizeof row);
    if (status < 0) status = ARead(handle, DBI_NEXT, key, kReferenceKey, 0, &row, sizeof row);
    for (; status >= 0 && std::memcmp(row.reference, reference.data(), 10) == 0;
         status = ARead(handle, DBI_NEXT, key, kReferenceKey, 0, &row, sizeof row)) {
        const char* r = reinterpret_cast<const char*>(&row);
        if (!vat_reg_row_matches(r, p.account, p.reference, p.ledger) || row.row_kind == 'C') continue;
        currency.assign(row.currency, 3);
        cash_vat_work w{};
        // Thirteen characters fill key and the terminator lands in key_end, the next byte of the
        // packed struct.
        std::snprintf(w.key, sizeof w.key + 1, "%-10.10s%-3.3s", reference.c_str(), std::string(r + 12, 3).c_str());
        char k[CASH_VAT_WORK_KEY + 1];
        std::memcpy(k, w.key, CASH_VAT_WORK_KEY);
        k[CASH_VAT_WORK_KEY] = '\0';
        if (ll_read(work_list, 'D', 0, k, &w)) {
            w.gross += row.net_amount + row.vat_amount;
            w.net += row.net_amount;
            ll_rewrite(work_list, &w);
        } else {
            w.gross = row.net_amount + row.vat_amount;
            w.net = row.net_amount;
            w.rate = row.rate;
            ll_write(work_list, &w);
        }
        // An 'S' row counts with its VAT alone: net 100 and VAT 20 add 20 to the totals, against
        // 120 for other kinds. The work entry above takes net and VAT in both cases.
        const double part = row.row_kind == 'S' ? row.vat_amount : row.net_amount + row.vat_amount;
        gross_total += part;
        purchase_total += part;
    }
    int written = 0;
    cash_vat_work w{};
    for (int more = ll_read0(work_list, 'F', &w); more; more = ll_read0(work_list, 'N', &w)) {
        const std::string code(rtrim(std::string_view(w.key + 10, 3)));
        cevat_row vat{};
        // A code refused here gets no share, yet its amounts stay in the totals, so the other
        // codes' shares do not grow to cover it.
        if (!vat_code_check(code.c_str(), &vat, VAT_CHECK_SILENT, 1, purchase ? "P " : "R ", nullptr)) continue;
        std::string account(rtrim(field_text(vat.cash_vat_account, sizeof vat.cash_vat_account)));
        if (account.empty()) account = p.fallback_account ? p.fallback_account : "";
        const cash_vat_share s =
            purchase ? cash_vat_purchase_share(w, p.amount, purchase_total, p.exchange_rate, p.decimals, p.base_decimals)
                     : cash_vat_sales_share(w, p.amount, gross_total, p.exchange_rate, p.decimals, p.base_decimals,
                                            p.ledger);
        char list_key[CASH_VAT_KEY + 1];
        const char* ref = purchase ? p.pl_reference : p.reference;
        // With the phase on, payments are kept apart by year, period and reference. Otherwise
        // those parts are blank, and payments with the same account, currency and VAT account run
        // into a single entry.
        if (intphase_check())
            std::snprintf(list_key, sizeof list_key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s%-8.8s", currency.c_str(),
                          account.c_str(), p.year ? p.year : "", p.period ? p.period : "", ref ? ref : "",
                          p.account ? p.account : "");
        else
            std::snprintf(list_key, sizeof list_key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s%-8.8s", currency.c_str(),
                          account.c_str(), "", "", "", p.account ? p.account : "");
        cash_list_add(cash_list, list_key, s.base_vat, s.vat, p);
        // A code whose base VAT is 0 is still entered in the list but not counted.
        if (s.base_vat != 0) ++written;
    }
    // Without this the next call would add to these entries: a second payment of the same invoice
    // would find its gross and net doubled.
    ll_clear(work_list);
    return written;
}

void vat_list_subtract(ll_list* cash_list, double* base_total, double* total, const char* currency,
                       const char* period, const char* year, const char* reference) {
    char wanted[17];
    // Year, period and reference lie side by side in the entry (4+2+10 = 16 bytes), so one compare
    // covers the three.
    std::snprintf(wanted, sizeof wanted, "%-4.4s%-2.2s%-10.10s", year ? year : "", period ? period : "",
                  reference ? reference : "");
    const std::string cur = padded(currency, 3);
    const bool by_period = intphase_check();
    double base_sum = 0;
    double sum = 0;
    cash_vat_entry e{};
    for (int more = ll_read0(cash_list, 'F', &e); more; more = ll_read0(cash_list, 'N', &e)) {
        if (std::memcmp(e.currency, cur.data(), 3) != 0) continue;
        if (by_period && std::memcmp(e.year, wanted, 16) != 0) continue;
        base_sum += e.base_vat;
        sum += e.vat;
    }
    // The base sum alone decides: both totals change together or not at all.
    if (base_sum != 0) {
        *base_total -= base_sum;
        *total -= sum;
    }
}

void vat_line_list_init(ll_list* list) { keyed_list(list, sizeof(vat_line_entry), VAT_LINE_KEY); }

void vat_line_list_add(ll_list* list, const char* reference, const char* year, const char* period,
                       const char* nominal, const char* account, const char* code, const char* text,
                       const char* rate_operator, double amount1, double amount2, double rate, char kind) {
    char key[VAT_LINE_KEY + 1];
    // A zero kind becomes a blank, since a zero byte at the front would end the key as a string.
    // The parts add up to 1+4+2+3+16+10+8 = 44.
    std::snprintf(key, sizeof key, "%c%-4.4s%-2.2s%-3.3s%-16.16s%-10.10s%-8.8s", kind ? kind : ' ', year ? year : "",
                  period ? period : "", code ? code : "", nominal ? nominal : "", reference ? reference : "",
                  account ? account : "");
    vat_line_entry e{};
    if (ll_read(list, 'D', 0, key, &e)) {
        // The operator follows the latest call, while text and exchange rate stay those of the
        // first.
        std::snprintf(e.rate_operator, sizeof e.rate_operator, "%.1s", rate_operator ? rate_operator : "");
        e.amount1 += amount1;
        e.amount2 += amount2;
        ll_rewrite(list, &e);
        return;
    }
    std::memset(&e, 0, sizeof e);
    std::memcpy(&e, key, VAT_LINE_KEY);
    std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
    std::snprintf(e.rate_operator, sizeof e.rate_operator, "%.1s", rate_operator ? rate_operator : "");
    e.amount1 = amount1;
    e.amount2 = amount2;
    e.exchange_rate = rate;
    ll_write(list, &e);
}

bool vat_line_list_next(bool first, ll_list* list, vat_line_entry* out) {
    return ll_read0(list, first ? 'F' : 'N', out) != 0;
}

// The list reference takes the reference's place in the key and the account is blanked, so entries
// of different accounts and invoices sum together when the rest of the key agrees.
void vat_analysis_list_add(ll_list* list, const cash_vat_entry& entry) {
    char key[CASH_VAT_KEY + 1];
    std::snprintf(key, sizeof key, "%-3.3s%-16.16s%-4.4s%-2.2s%-10.10s", std::string(entry.currency, 3).c_str(),
                  std::string(entry.vat_account, 16).c_str(), std::string(entry.year, 4).c_str(),
                  std::string(entry.period, 2).c_str(), entry.list_reference);
    // The five parts above take 3+16+4+2+10 = 35 characters; the blanks cover their terminator and
    // the 8 characters of the account.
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
    e = entry;
    // The assignment brought the entry's own reference and account along; the key must go over
    // them, or a later read by key would not find this entry.
    std::memcpy(&e, key, CASH_VAT_KEY);
    e.key_end = '\0';
    ll_write(list, &e);
}

bool vat_analysis_list_next(bool first, ll_list* list, cash_vat_entry* out) {
    return ll_read0(list, first ? 'F' : 'N', out) != 0;
}
