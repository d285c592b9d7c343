#include "common/postings/letter_generation/letter_generation.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/postings/letter_generation/charge_billing.h"
#include "common/postings/letter_generation/charge_invoice.h"
#include "common/postings/letter_generation/letter_charges.h"
#include "common/ledgers/letter_nl_posting/letter_nl_posting.h"
#include "common/postings/letter_posting/letter_posting.h"
#include "common/postings/letters/letters.h"
#include "common/orders/payment_terms/payment_tables.h"
#include "extensions/ledgers.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/db/dbi.h"
#include "platform/print/runlog.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/letters.h"
#include "tables/payment_terms.h"
#include "tables/sales_ledger.h"
#include "tables/vat_registers.h"

namespace {

// A clerk is shown the message; a run without one has it in its run log.
template <class... A>
void tell(std::string_view key, const A&... args) {
    if (user_present()) fpopmsg(key, args...);
    else runlog_write(fmsg(key, args...));
}

constexpr int BANDS = 12;
constexpr long LAST_LETTER = 999999;

double bands[BANDS] = {};
bool bands_loaded = false;

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

bool has_charges(const cmpaytyp_row& type) { return !text_of(type.charge_code, 2).empty(); }
bool charges_included(const cmpaytyp_row& type) {
    return std::toupper(static_cast<unsigned char>(type.charge_code[3])) == 'I';
}

// One number of a band text: digits with at most one thousands point
// followed by exactly three digits.
bool band_number(std::string part, double* out) {
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (part.empty()) return false;
    const size_t point = part.find('.');
    if (point != std::string::npos) {
        const std::string after = part.substr(point + 1);
        if (after.size() != 3) return false;
        part.erase(point, 1);
    }
    size_t i = part[0] == '-' ? 1 : 0;
    if (i == part.size()) return false;
    for (; i < part.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(part[i]))) return false;
    *out = std::round(std::strtod(part.c_str(), nullptr));
    return true;
}

// The next letter number after the stored CMLASTLETT, stored in its place
// under the key's row lock; 999999 is followed by 1. -1 when the key is
// missing or could not be rewritten.
long take_letter_number() {
    char row[sizeof(sysdir_rec)];
    int missing = 0;
    const char* value = sysdir_read_locked("CMLASTLETT", row, &missing);
    if (missing || errcode < 0) return -1;
    long next = std::atol(value) + 1;
    if (next > LAST_LETTER || next < 1) next = 1;
    const std::string number = cm_letter_number(next);
    sysdir_rec* r = reinterpret_cast<sysdir_rec*>(row);
    std::memset(r->value, 0, sizeof r->value);
    std::snprintf(r->value, sizeof r->value, "%s", number.c_str());
    const int status = ARewrite(FileOpen(0, 2), row, static_cast<int>(sizeof row), 1);
    dbi_unlock(FileOpen(0, 2), 0);
    return status < 0 ? -1 : next;
}

// What one run holds between its steps.
struct run_state {
    const cm_letter_run& in;
    bool cm;
    long today_day;
    bool spool_off = false;
    std::string pap_name;
    char work_path[256] = {};
    dbi_handle work_handle;
    double total = 0;
    double total_charges = 0;
    int written = 0;
    int series = 0;
    bool have_type = false;
    cmpaytyp_row last_type{};
    cmletts_row last_letter{};
    cmletts_x last_ext{};
    bool failed = false;
    // The invoice run's estimate of the charges: the split is made, no
    // letter is numbered, written or printed.
    bool estimate = false;
    // VAT shares of the letters (VAT registers, a VAT list given): the
    // letters written, and the charges' VAT by letter and code.
    bool shares = false;
    struct written_letter {
        std::string number;
        std::string trans;
        double part = 0;  // the net amount (letters module) or the amount
    };
    std::vector<written_letter> letters;
    charge_vat_list charge_vat;
    // A letter in another currency (DA0659 with DA0766): the rate that
    // takes the invoice currency into base, whose reverse converts the
    // fixed charges kept in base.
    rate_record rate{};
    bool rate_on = false;
    // The print work table was there before the run (the caller's run
    // adds to it).
    bool pap_shared = false;

    run_state(const cm_letter_run& r, bool dry) : in(r), cm(using_da0417() != 0), today_day(today()), estimate(dry) {}
    double rnd(double v) const { return pellround(v, in.decimals, 0); }
};

const slcust_row& customer_of(const run_state& s) {
    static const slcust_row none{};
    return s.in.customer ? *s.in.customer : none;
}
const slcust_x& customer_ext_of(const run_state& s) {
    static const slcust_x none{};
    return s.in.customer_ext ? *s.in.customer_ext : none;
}

// Drops the run's work tables; the print work table only when asked (it
// outlives a run that wrote letters, for the spooling).
void drop_work(run_state& s, bool print_too) {
    if (s.work_handle.ok()) {
        s.work_handle.reset();
        cm_charge_work_drop(s.work_path);
    }
    // A print work table that earlier invoices of the caller's run fill
    // stays: this run's rows go with its aborted transaction.
    if (print_too && !s.pap_name.empty() && !s.pap_shared) {
        cm_pap_file("", CM_CLOSE, 0);
        cm_pap_drop(s.pap_name.c_str());
    }
}

void close_tables() {
    cm_letter_file(CM_CLOSE, 0);
    oplttrm_file(CM_CLOSE, 0);
    cm_paytype_file(CM_CLOSE, 0);
}

// Ends the run without a letter: nothing it wrote is kept.
int stop_run(run_state& s) {
    // The estimate writes nothing of its own but the order lines at its
    // end: the caller's transaction is not its to abort.
    if (!s.estimate && dbi_intrans()) dbi_abortx();
    close_tables();
    drop_work(s, true);
    return 0;
}

// The print row of a written letter, in its group.
void print_row(run_state& s, const cmletts_row& letter, const payment_type_settings& settings) {
    const std::string no_print = s.cm ? text_of(settings.no_print, sizeof settings.no_print)
                                      : text_of(s.in.payment_method->no_print, 2);
    const std::string no_letter = s.cm ? text_of(settings.no_letter, sizeof settings.no_letter)
                                       : text_of(s.in.payment_method->no_letter, 2);
    const std::string acceptance = s.cm ? text_of(settings.acceptance, sizeof settings.acceptance)
                                        : text_of(s.in.payment_method->acceptance, 2);
    const std::string remittance = s.cm ? text_of(settings.remittance, sizeof settings.remittance)
                                        : text_of(s.in.payment_method->remittance, 2);
    if (no_print == "Y" || no_letter == "X" || (acceptance == "A" && remittance == "R")) return;
    const std::string due = text_of(letter.due_date, sizeof letter.due_date);
    const std::string group = cm_print_group(due.c_str(), s.spool_off, no_letter.c_str(), letter.amount);
    if (group.empty()) return;
    if (cm_pap_file(s.pap_name.c_str(), CM_OPEN, 2) < 0) {
        stop_run(s);
        aborterr(fmsg("temp_access_error", s.pap_name));
    }
    letter_print_row row{};
    cm_pap_row(&row, group.c_str(), text_of(letter.letter_no, LETTER_NUMBER_LEN).c_str(),
               remittance.empty() ? ' ' : remittance[0]);
    const int ok = cm_pap_update(&row, '1');
    cm_pap_file("", CM_CLOSE, 0);
    if (!ok) s.failed = true;
}

// Writes letter under the next free number: a number another run took
// meanwhile (DUPLICATE) gives way to the next one, for at most one cycle.
bool write_letter(cmletts_row& letter, cmletts_x& ext) {
    for (long tries = 0; tries < LAST_LETTER; ++tries) {
        const long number = take_letter_number();
        if (number < 0) return false;
        field_set(letter.letter_no, cm_letter_number(number));
        if (cm_letter_update(&letter, &ext, '1')) return true;
        if (errcode != DUPLICATE) return false;
    }
    tell("numbers_exhausted", "CMLASTLETT");
    return false;
}

// The letters of one term: n letters of at most maximum each.
struct term_letters {
    int days = 0;
    char status = ' ';
    double share = 0;               // with the charges for an "I" type
    double share_net = 0;           // without charges
    double share_with_charges = 0;
    double maximum = 1e14;
    double minimum = 0;
    bool split = false;
    bool whole = false;  // the one letter of the whole amount
};

bool make_letters(run_state& s, const term_letters& t) {
    const slcust_row& cust = customer_of(s);
    const slcust_x& cx = customer_ext_of(s);
    int n = 1;
    bool partial = false;
    const long whole_share = static_cast<long>(t.share_with_charges);
    const long whole_max = static_cast<long>(t.maximum);
    if (t.split && whole_max > 0) {
        const long q = whole_share / whole_max;
        const long r = whole_share % whole_max;
        n = static_cast<int>(q);
        if (r != 0) {
            n = static_cast<int>(q + 1);
            partial = true;
            if (t.share_with_charges - (n - 1) * t.maximum < t.minimum) --n;
        }
        if (n < 1) n = 1;
    }
    const std::string category = s.cm ? std::string(s.in.payment_category ? s.in.payment_category : "")
                                      : std::string(s.in.method_arg ? s.in.method_arg : "");
    const std::string method = s.in.payment_method ? text_of(s.in.payment_method->method, 2) : "";
    for (int k = 1; k <= n; ++k) {
        cmletts_row l{};
        cmletts_x x{};
        ++s.series;
        char series[8];
        std::snprintf(series, sizeof series, "%02d", s.series % 100);
        const std::string due =
            cm_due_dates(s.in.payment_days, s.in.invoice_date, t.days, category.c_str(), 0,
                         s.cm ? text_of(cx.forbid_dates, sizeof cx.forbid_dates).c_str() : "",
                         s.cm && s.have_type ? text_of(s.last_type.forbidden_dates, 2).c_str() : "");
        field_set(l.account_invoice, cm_letter_invoice_key(text_of(cust.customer, 8).c_str(), s.in.invoice_number));
        field_set(l.reference, s.in.order_number);
        field_set(l.series, series);
        field_set(l.invoice_date, s.in.invoice_date);
        field_set(l.due_date, due);
        field_set(l.raise_date, s.in.issue_date);
        field_set(l.second_date, "        ");
        const std::string bank = s.in.bank ? text_of(s.in.bank, std::strlen(s.in.bank)) : "";
        field_set(l.sender_bank, s.cm && !bank.empty() ? bank : std::string(syskey_value("SLBANK")));
        field_set(l.discount, t.days != 0 ? "N" : "X");
        if (s.cm) {
            cm_letter_set_trans(l, "CP", t.status);
            field_set(x.payment_category, category);
            if (s.have_type) {
                field_set(x.pay_type, text_of(s.last_type.pay_type, 4));
                field_set(x.charge_code, text_of(s.last_type.charge_code, 2));
            }
            field_set(x.bankcode, text_of(cx.bank_sorting_code, sizeof cx.bank_sorting_code));
        } else {
            cm_letter_set_trans(l, method.substr(0, 2).c_str(), 'N');
            field_set(l.pay_method, method);
            field_set(l.bank_code, text_of(cust.bank_code, sizeof cust.bank_code));
        }
        double amount = 0;
        double net = 0;
        if (t.whole) {
            amount = net = s.rnd(s.in.amount);
        } else if (t.split && !(partial && k == n)) {
            amount = net = t.maximum;
        } else if (t.split) {
            amount = s.rnd(t.share_with_charges - (n - 1) * t.maximum);
            net = s.rnd(t.share_net - (n - 1) * t.maximum);
        } else {
            amount = s.rnd(t.share);
            net = s.rnd(t.share_net);
        }
        l.amount = amount;
        if (s.cm) x.net_amount = net;
        s.total += s.cm ? net : s.rnd(amount);
        if (s.estimate) {
            ++s.written;
            payment_type_settings settings;
            const std::string type = s.have_type ? text_of(s.last_type.pay_type, 4) : "";
            if (!cm_paytype_settings(type.c_str(), &settings)) tell("payment_type_missing", type);
            continue;
        }
        field_set(l.bank_account, text_of(cust.bank_account, sizeof cust.bank_account));
        field_set(l.bank_name, text_of(cust.bank_name, sizeof cust.bank_name));
        field_set(l.bank_address1, text_of(cust.bank_address1, sizeof cust.bank_address1));
        field_set(l.bank_address2, text_of(cust.bank_address2, sizeof cust.bank_address2));
        field_set(l.bank_address3, text_of(cust.bank_address3, sizeof cust.bank_address3));
        field_set(l.bank_address4, text_of(cust.bank_address4, sizeof cust.bank_address4));
        field_set(l.branch_code, text_of(cust.branch_code, sizeof cust.branch_code));
        field_set(l.control_digits, text_of(cust.control_digits, sizeof cust.control_digits));
        field_set(l.currency, std::string(s.in.currency ? s.in.currency : "").substr(0, 3));
        l.exchange_rate = 1.0;
        l.second_amount = amount;
        l.currency_amount = amount;
        field_set(l.order_code, std::string(s.in.order_code ? s.in.order_code : "").substr(0, 3));
        field_set(l.period_date, s.in.period_date ? s.in.period_date : "");
        if (!write_letter(l, x)) {
            tell("letter_write_failed", s.in.invoice_number, errcode);
            return false;
        }
        ++s.written;
        s.last_letter = l;
        s.last_ext = x;
        if (s.shares) {
            const std::string number = text_of(l.letter_no, LETTER_NUMBER_LEN);
            const std::string trans = s.cm ? "CP" : cm_letter_trans_code(l).substr(0, 2);
            s.letters.push_back({number, trans, s.cm ? net : amount});
            // The charges not yet claimed are this letter's.
            charge_vat_list claimed;
            for (auto it = s.charge_vat.begin(); it != s.charge_vat.end();) {
                if (it->first.compare(0, 10, std::string(10, ' ')) != 0) {
                    ++it;
                    continue;
                }
                char key[16];
                std::snprintf(key, sizeof key, "%-2.2s%-8.8s%-3.3s", trans.c_str(), number.c_str(),
                              it->first.substr(10).c_str());
                charge_vat_entry& e = claimed[key];
                e.base += it->second.base;
                e.vat += it->second.vat;
                it = s.charge_vat.erase(it);
            }
            for (const auto& [k, e] : claimed) {
                charge_vat_entry& into = s.charge_vat[k];
                into.base += e.base;
                into.vat += e.vat;
            }
        }
        if (!cm_lettpost_set()) {
            tell("letter_write_failed", s.in.invoice_number, errcode);
            return false;
        }
        payment_type_settings settings;
        if (s.cm) {
            const std::string type = s.have_type ? text_of(s.last_type.pay_type, 4) : "";
            if (!cm_paytype_settings(type.c_str(), &settings)) {
                tell("payment_type_missing", type);
                continue;
            }
        } else if (!s.in.payment_method) {
            continue;
        }
        print_row(s, l, settings);
        if (s.failed) {
            tell("letter_write_failed", s.in.invoice_number, errcode);
            return false;
        }
    }
    return true;
}

// Charges of amount for the last payment type read, into the work table;
// false when its row could not be written.
bool charge(run_state& s, double amount, double* charges) {
    if (!s.cm || !s.have_type || !has_charges(s.last_type) || !s.work_handle.ok()) return true;
    double c = 0;
    if (cm_letter_charges(amount, s.last_type, s.work_handle.get(), s.in.decimals, &c, s.shares ? &s.charge_vat : nullptr,
                          s.rate_on ? &s.rate : nullptr) < 0)
        return false;
    *charges += c;
    s.total_charges += c;
    return true;
}

// The rounding difference between the letters and the invoice goes on the
// last letter written.
bool settle_difference(run_state& s) {
    if (s.written == 0 || s.rnd(s.total) == s.rnd(s.in.amount)) return true;
    cmletts_row l = s.last_letter;
    cmletts_x x = s.last_ext;
    const double difference = s.rnd(s.in.amount - s.total);
    double charges = 0;
    if (difference > 0 && !charge(s, difference, &charges)) return false;
    const bool included = s.have_type && charges_included(s.last_type);
    l.amount = s.rnd(l.amount + (included ? difference + charges : difference));
    l.second_amount = l.amount;
    l.currency_amount = l.amount;
    if (!cm_letter_update(&l, &x, '2')) {
        tell("lett_diff_error", text_of(l.letter_no, LETTER_NUMBER_LEN));
        return false;
    }
    return true;
}

constexpr int CECPVAT_FILE = 474;
constexpr int CECPVAT_SLOT = 2;

// Adds vat to the VAT share row of key (reference, VAT code, "SL"), or
// writes it for the invoice; false when the row could not be written.
bool vat_share_add(const std::string& reference, const std::string& code, const char* invoice, double vat) {
    cecpvat_row row{};
    char head[16];
    std::snprintf(head, sizeof head, "%-10.10s%-3.3sSL", reference.c_str(), code.c_str());
    char key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(key, head, 15);
    if (FileRead(CECPVAT_FILE, CECPVAT_SLOT, 'D', 1, key, 1, &row, 0)) {
        row.initial1 += vat;
        row.initial2 += vat;
        row.waiting1 += vat;
        row.waiting2 += vat;
        const int ok = FileRewrite(CECPVAT_FILE, CECPVAT_SLOT, &row);
        FileUnlock(CECPVAT_FILE, CECPVAT_SLOT);
        return ok != 0;
    }
    row = cecpvat_row{};
    std::memcpy(&row, head, 15);
    field_set(row.source_reference, invoice ? invoice : "");
    field_set(row.source_type, "INV");
    row.initial1 = row.initial2 = row.waiting1 = row.waiting2 = vat;
    return FileWrite(CECPVAT_FILE, CECPVAT_SLOT, &row, 0) != 0;
}

// Shares the invoice's VAT over its letters, each letter by its part of
// the amount and the last taking what is left, and puts the VAT of each
// letter's charges on its rows. false when a row could not be written.
bool vat_shares(run_state& s) {
    if (!s.shares || s.letters.empty()) return true;
    std::vector<cm_letter_vat>& list = *s.in.vat_list;
    const size_t n = s.letters.size();
    for (size_t k = 0; k < n; ++k) {
        const auto& letter = s.letters[k];
        const double ratio = s.in.amount != 0 ? letter.part / s.in.amount : 0;
        for (cm_letter_vat& e : list) {
            double vat = s.rnd(e.vat * ratio);
            double base = s.rnd(e.base * ratio);
            if (vat > e.vat_left || k + 1 == n) vat = e.vat_left;
            if (base > e.base_left || k + 1 == n) base = e.base_left;
            char reference_padded[16];
            std::snprintf(reference_padded, sizeof reference_padded, "%-2.2s%-8.8s", letter.trans.c_str(),
                          letter.number.c_str());
            if (!vat_share_add(reference_padded, text_of(e.code, sizeof e.code), s.in.invoice_number, vat))
                return false;
            e.base_left = s.rnd(e.base_left - base);
            e.vat_left = s.rnd(e.vat_left - vat);
        }
    }
    for (const auto& [key, e] : s.charge_vat) {
        if (key.compare(0, 10, std::string(10, ' ')) == 0) continue;
        if (!vat_share_add(key.substr(0, 10), key.substr(10), s.in.invoice_number, e.vat)) return false;
    }
    return true;
}

}  // namespace

int cm_band_parse(const char* text, double* low, double* high) {
    const std::string t = text ? text : "";
    const size_t sep = t.find(" to ");
    if (sep == std::string::npos) return -1;
    double lo = 0;
    double hi = 0;
    if (!band_number(t.substr(0, sep), &lo) || !band_number(t.substr(sep + 4), &hi)) return -1;
    if (lo > hi || lo < 0 || hi < 0) return -1;
    *low = lo;
    *high = hi;
    return 0;
}

const double* cm_amount_bands() {
    if (bands_loaded) return bands;
    double previous_high = 0;
    for (int k = 1; k <= BANDS; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "CMBREAK%02d", k);
        char value[40] = {};
        if (!syskey_copy(name, value)) aborterr(fmsg("syskey_not_found", name));
        double low = 0;
        double high = 0;
        if (cm_band_parse(text_of(value, sizeof value).c_str(), &low, &high) != 0 || (k >= 3 && low < previous_high))
            aborterr(fmsg("invalid_syskey", name));
        bands[k - 1] = high;
        previous_high = high;
    }
    bands_loaded = true;
    return bands;
}

const char* cm_print_group(const char* due_date, bool spool_off, const char* no_letter, double amount) {
    static char group[4];
    const long due = datchk(due_date ? due_date : "");
    if (due > 0 && due == today()) return "13";
    if (spool_off) return "14";
    if (no_letter && std::string(no_letter) == "0") return "00";
    const double* b = cm_amount_bands();
    for (int k = 0; k < BANDS; ++k) {
        if (b[k] >= amount) {
            std::snprintf(group, sizeof group, "%02d", k + 1);
            return group;
        }
    }
    return "";
}

void cm_letter_generation_forget() {
    bands_loaded = false;
    for (double& b : bands) b = 0;
}

namespace {

// The bands are the company's keys: one opened anew reads its own.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("letter amount bands", cm_letter_generation_forget), true);

}  // namespace

namespace {

// What the run needs before its first letter: the last letter number,
// the payment method, the charges' work table, the spool key and the
// print work table. False (told) when the run cannot start.
bool letters_prepare(run_state& s, const cm_letter_run& run, bool estimate) {
    // Without the last letter number no letter can be numbered: refuse the
    // run before anything is made.
    if (!estimate && !syskey_exists("CMLASTLETT")) {
        tell("syskey_not_found", "CMLASTLETT");
        return false;
    }
    if (!s.cm && !run.payment_method) {
        tell("payment_method_missing", run.invoice_number);
        return false;
    }

    if (s.cm) {
        if (!cm_charge_work_create(s.work_path, sizeof s.work_path)) {
            tell("temp_access_error", s.work_path);
            return false;
        }
        s.work_handle.reset(dbi_open(s.work_path, 1, 0, 1));
        if (!s.work_handle.ok()) {
            cm_charge_work_drop(s.work_path);
            tell("temp_access_error", s.work_path);
            return false;
        }
    }

    const std::string spool_key =
        "CMSPOOL" + (s.cm ? std::string(run.payment_category ? run.payment_category : "")
                          : text_of(run.payment_method->method, 2));
    char spool_value[40] = {};
    s.spool_off = syskey_copy(text_of(spool_key.c_str(), spool_key.size()).c_str(), spool_value) && text_of(spool_value, sizeof spool_value) == "NO";

    // A caller that prints the letters of several invoices together hands
    // the name of its print work table back in; the first run names it.
    char pap[64];
    if (run.add_to_work && run.work_name && run.work_name_size > 0 && run.work_name[0])
        std::snprintf(pap, sizeof pap, "%s", run.work_name);
    else
        std::snprintf(pap, sizeof pap, "pap%ld.t", uniqueno());
    if (!estimate) {
        s.pap_name = pap;
        if (run.work_name && run.work_name_size > 0) std::snprintf(run.work_name, run.work_name_size, "%s", pap);
        if (cm_pap_file(pap, CM_OPEN, 0) >= 0) {
            cm_pap_file("", CM_CLOSE, 0);
            s.pap_shared = run.add_to_work;
        } else if (!cm_pap_create(pap)) {
            drop_work(s, false);
            tell("temp_access_error", pap);
            return false;
        }
    }
    return true;
}

// The rate of the letters' currency for the period of the order, for the
// charges kept in base currency. A rate that cannot be set up is told by
// the set-up and converts nothing.
void letters_rate(run_state& s, const cm_letter_run& run) {
    const std::string currency = run.currency ? std::string(trim(run.currency)) : "";
    if (!s.cm || !using_da0659() || !using_da0766() || currency.empty() || currency == trim(syskey_basecurr())) return;
    const std::string date = run.period_date && *run.period_date ? run.period_date : run.invoice_date;
    char period[8] = {}, year[8] = {};
    cal_period_of(date.c_str(), period, year);
    curr_convert_by_type(syskey_basecurr(), currency.c_str(), syskey_slcurrtype(), year, period, date.c_str(), "", 0,
                         1);
    s.rate = curr_last_rate();
    s.rate_on = true;
}

// The order's payment terms read from their first again.
void terms_position(const char* order) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s%-3.3s", order, "000");
    ARead(oplttrm_file(CM_HANDLE, 0), DBI_EQUAL, key, 1, 0, nullptr, 0);
}

// The first pass over the terms: what the percentage and fixed terms
// take, so that the balance term gets the rest (0 without one).
double terms_balance(const run_state& s, const cm_letter_run& run, const char* order) {
    oplttrm_row term{};
    oplttrm_x ext{};
    double counted = 0;
    bool has_balance = false;
    while (oplttrm_next(order, 0, &term, &ext)) {
        double c = 0;
        if (term.apportion > 0) c = s.rnd(run.amount * term.apportion / 100);
        else if (ext.amount > 0) c = ext.amount;
        else if (std::toupper(static_cast<unsigned char>(ext.balance_ind[0])) == 'B') has_balance = true;
        if (c > 0 && run.amount - counted >= c) counted += c;
    }
    return has_balance ? run.amount - counted : 0;
}

// What the walk over the terms carries from one term to the next: the
// amount left for the balance term, the first payment type below its
// minimum.
struct terms_walk {
    double balance = 0;
    char first_below_type[8] = {};
    bool below_seen = false;
};

// A term's letters when payment by letters is on: its share (a
// percentage, a fixed amount or the balance, never beyond what is left),
// its payment type and charges, and the letters within the type's and the
// customer's limits. The first payment type below its minimum is left out;
// a second one ends the run. False when the run ends (the caller stops
// it); a payment type missing outside the estimate ends the program.
bool term_letters_make(run_state& s, const cm_letter_run& run, bool estimate, const oplttrm_row& term,
                       const oplttrm_x& ext, term_letters& t, terms_walk& w) {
    const bool percentage = term.apportion > 0;
    const bool fixed = !percentage && ext.amount > 0;
    const bool balance_term =
        !percentage && !fixed && std::toupper(static_cast<unsigned char>(ext.balance_ind[0])) == 'B';
    if (!percentage && !fixed && !balance_term) return true;
    t.status = ext.status[0] ? ext.status[0] : ' ';
    const double remaining = s.rnd(run.amount - s.total);
    double share = 0;
    if (percentage || fixed) {
        share = percentage ? s.rnd(run.amount * term.apportion / 100) : s.rnd(ext.amount);
        if (share > remaining) {
            share = remaining;
            w.balance = 0;
        }
    } else {
        share = w.balance > 0 ? s.rnd(w.balance) : 0;
    }

    const std::string type_code = text_of(ext.payment_type, sizeof ext.payment_type);
    if (!cm_paytype_read(type_code.c_str(), 0, &s.last_type)) {
        if (estimate) {
            // The estimate only says so; it bills nothing it has not
            // finished.
            tell("payment_type_missing", type_code);
            return false;
        }
        stop_run(s);
        tell("payment_type_missing", type_code);
        aborterr(fmsg("payment_type_missing", type_code));
    }
    s.have_type = true;
    if (!(share > 0)) return true;
    const slcust_row& cust = customer_of(s);
    t.minimum = cust.min_letter_amount > 0 ? cust.min_letter_amount : 0;
    double charges = 0;
    if (has_charges(s.last_type) && share >= t.minimum && !charge(s, share, &charges)) {
        tell("letter_write_failed", run.invoice_number, errcode);
        return false;
    }
    t.share_net = share;
    t.share_with_charges = share + charges;
    t.share = charges_included(s.last_type) ? t.share_with_charges : share;
    if (t.share < t.minimum) {
        if (!w.below_seen) {
            w.below_seen = true;
            std::snprintf(w.first_below_type, sizeof w.first_below_type, "%s", type_code.c_str());
        } else if (type_code != w.first_below_type) {
            tell("cant_continue");
            return false;
        }
        return true;
    }
    t.maximum = s.last_type.max_amount > 0 ? s.last_type.max_amount : 1e14;
    const slcust_x& cx = customer_ext_of(s);
    if (cx.maximum_value > 0 && cx.maximum_value < t.maximum) t.maximum = cx.maximum_value;
    t.split = t.share > t.maximum;
    return make_letters(s, t);
}

// The letters of each term of the order, and one for the whole amount
// when no term made one; the rounding difference settled. False when the
// run ends (the caller stops it).
bool letters_of_terms(run_state& s, const cm_letter_run& run, bool estimate) {
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", run.order_number ? run.order_number : "");
    terms_walk w;
    terms_position(order);
    if (s.cm) {
        w.balance = terms_balance(s, run, order);
        terms_position(order);
    }
    oplttrm_row term{};
    oplttrm_x ext{};
    int last_days = 0;
    while (oplttrm_next(order, 0, &term, &ext)) {
        term_letters t;
        t.days = std::atoi(text_of(term.terms, sizeof term.terms).c_str());
        last_days = t.days;
        if (!s.cm) {
            // Without the letters module every term is a percentage.
            const slcust_row& cust = customer_of(s);
            t.share = t.share_net = t.share_with_charges = s.rnd(run.amount * term.apportion / 100);
            if (t.share < cust.min_letter_amount) continue;
            t.minimum = cust.min_letter_amount;
            if (!make_letters(s, t)) return false;
            continue;
        }
        if (!term_letters_make(s, run, estimate, term, ext, t, w)) return false;
    }

    if (!(s.rnd(s.total) > 0)) {
        // No term made a letter: one letter for the whole amount.
        term_letters t;
        t.whole = true;
        t.days = last_days;
        double charges = 0;
        return charge(s, run.amount, &charges) && make_letters(s, t);
    }
    return estimate || settle_difference(s);
}

// The estimate's end: the charges go onto the order as its lines, so that
// the document bills them; the estimate is what the lines hold.
int letters_estimate_end(run_state& s, const cm_letter_run& run, double* estimated, bool* write_failed) {
    double total = 0;
    if (s.total_charges > 0) {
        const int lines = cm_charge_order_lines(s.work_handle.get(), run.order_number, run.order_lines, run.decimals);
        if (lines < 0) {
            const int status = errcode;
            tell("letter_write_failed", run.order_number, status);
            if (write_failed) *write_failed = true;
            stop_run(s);
            errcode = status;
            return 0;
        }
        // An order without a line has nothing billed on it.
        if (lines > 0) total = cm_charge_work_total(s.work_handle.get());
    }
    drop_work(s, false);
    if (estimated) *estimated = total;
    return s.written;
}

// The letters' charges billed as the charge mode says: lines of the order,
// a charge invoice of their own, or lines of a batch's sales invoice.
// False (told) when they could not be.
bool letters_bill_charges(run_state& s, const cm_letter_run& run) {
    if (!s.cm || !(s.total_charges > 0) || !run.charge_mode || !*run.charge_mode) return true;
    const slcust_row& cust = customer_of(s);
    const std::string mode(run.charge_mode);
    if (mode == "FUNC1") {
        if (cm_charge_order_lines(s.work_handle.get(), run.order_number, run.order_lines, run.decimals) < 0) {
            tell("letter_write_failed", run.invoice_number, errcode);
            return false;
        }
    } else if (mode == "FUNC2") {
        // A charge invoice of their own, raised and posted with the
        // letters: either both stay or neither.
        const int work = s.work_handle.get();
        if (!cm_charge_invoice_create(&work, field_text(cust.customer).data(), run.invoice_date,
                                      run.payment_category, s.total_charges, run.invoice_number, "", "")) {
            tell("letter_write_failed", run.invoice_number, errcode);
            return false;
        }
    } else if (mode.rfind("SI", 0) == 0) {
        // Further lines of the sales invoice of the batch the mode names.
        char key[32];
        std::snprintf(key, sizeof key, "%-6.6s%-8.8s%-10.10s", mode.c_str(),
                      std::string(field_text(cust.customer)).c_str(), run.invoice_number);
        if (!cm_charges_to_invoice(s.work_handle.get(), s.total_charges, key)) {
            tell("letter_write_failed", run.invoice_number, errcode);
            return false;
        }
    } else {
        // A billing the system does not know: say so rather than drop
        // the charges unseen.
        runlog_write(fmsg("letter_charges_not_billed", run.invoice_number, s.total_charges));
    }
    return true;
}

// The letter run of cm_letters_generate, or with estimate set the dry run
// behind the invoice run's charges: *estimated (when given) receives the
// charges the letters will bear, already added to the order as lines.
int letters_run(const cm_letter_run& run, bool estimate, double* estimated, bool* write_failed) {
    run_state s(run, estimate);
    if (estimated) *estimated = 0;
    const bool func2 = s.cm && run.charge_mode && std::string(run.charge_mode) == "FUNC2";
    s.shares = !estimate && using_da0370() && run.vat_list && !run.vat_list->empty() && !func2;
    if (estimate && !s.cm) return 0;
    if (!letters_prepare(s, run, estimate)) return 0;
    letters_rate(s, run);
    if (!estimate) dbi_beginx();
    if (cm_letter_file(CM_OPEN, 1) < 0 || oplttrm_file(CM_OPEN, 1) < 0 || cm_paytype_file(CM_OPEN, 0) < 0) {
        tell("temp_access_error", "cmletts.m");
        return stop_run(s);
    }
    if (!letters_of_terms(s, run, estimate)) return stop_run(s);
    if (!estimate && !vat_shares(s)) {
        tell("letter_write_failed", run.invoice_number, errcode);
        return stop_run(s);
    }
    close_tables();
    if (estimate) return letters_estimate_end(s, run, estimated, write_failed);
    if (!letters_bill_charges(s, run)) return stop_run(s);
    if (dbi_commitx() < 0) {
        tell("letter_write_failed", run.invoice_number, DBI_ERROR);
        drop_work(s, true);
        return 0;
    }
    drop_work(s, false);
    return s.written;
}

}  // namespace

int cm_letters_generate(const cm_letter_run& run) { return letters_run(run, false, nullptr, nullptr); }

int cm_letter_charges_total(const cm_letter_run& run, double* total) {
    double estimated = 0;
    bool failed = false;
    letters_run(run, true, &estimated, &failed);
    if (total) *total = failed ? 0 : estimated;
    return failed ? -1 : 0;
}
