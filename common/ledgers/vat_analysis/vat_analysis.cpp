/*
 * Works out a document's VAT afresh from its goods rows, then either compares it with the VAT rows
 * already entered or replaces those rows. Both public functions drive one engine: gather reads the
 * records through the caller's callbacks and sums them per VAT code, round_entries applies the
 * rounding rules when registers are in use, and verify or rows_write finishes the run. The steps
 * share the entries vector, in which a code's debit and credit entries stand directly behind the
 * code's own entry; rounding depends on that order. gather must come first, because it also takes
 * the currency and exchange rate that later conversions use.
 */
#include "common/ledgers/vat_analysis/vat_analysis.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/vat.h"

namespace {

constexpr int kAccount = 17;
constexpr int kVatFile = 3;
constexpr int kVatTypeExt = 505;  // cevatcv.m: the code's VAT type

// What an entry stands for: a code's VAT, or the non-recoverable debit or
// credit of a code with non-recoverable purchase accounts.
constexpr char kCodeEntry = 'V';
constexpr char kDebitEntry = 'D';
constexpr char kCreditEntry = 'C';

using account_text = std::array<char, kAccount>;

// The VAT gathered for one code (or one debit, credit or contra line of a
// code).
struct vat_entry {
    std::array<char, 4> code{};
    std::array<char, 4> partner{};
    std::array<char, 4> rule{};  // rounding rule; blank: none
    char mark = kCodeEntry;
    char vat_type = ' ';
    account_text account{};
    account_text pending{};
    account_text contra{};
    account_text podebit{};
    account_text pocredit{};
    double entered = 0;          // on the document's VAT rows
    // With the non-recoverable flag this holds only the recoverable part; the rest goes to
    // nonrec_computed.
    double computed = 0;         // from the goods rows
    double rate = 0;
    double nonrec_rate = 0;
    double nonrec_computed = 0;
    double nonrec_entered = 0;
    double base_vat = 0;         // after the rounding rule
    // Sum of the negative VAT rows, kept apart from entered so that the two sides of a contra
    // document cannot cancel out before verify sees them.
    double negative_entered = 0; // contra documents
    // Codes with a rounding rule: recoverable VAT and VAT of all goods rows
    // and of those with a positive net, and the nets of both signs.
    double recoverable_all = 0;
    double recoverable_positive = 0;
    double vat_all = 0;
    double vat_positive = 0;
    // These become the divisors when rounding_spread shares non-recoverable VAT out over the rows,
    // so they exclude the non-recoverable VAT already held in the row amounts.
    double net_positive = 0;
    double net_negative = 0;

    bool has_rule() const { return rule[0] != '\0' && rule[0] != ' '; }
};

bool blank(std::string_view text) { return rtrim(text).empty(); }
bool row_in_use(const vat_document& d, int i) { return !blank(field_text(d.account[i], sizeof d.account[i])); }
std::string_view row_kind(const vat_document& d, int i) { return rtrim(field_text(d.kind[i], sizeof d.kind[i])); }
bool is_zero(double v, int decimals) { return pellround(v, decimals) == 0.0; }
std::string_view text_of(const account_text& a) { return rtrim(std::string_view(a.data())); }

// Cuts the text to size - 1 bytes and zero-fills the rest, so the result is always terminated. The
// source must not lie inside the target, which is cleared before the copy, and size must be at
// least 1.
void copy_text(char* to, size_t size, std::string_view from) {
    std::memset(to, 0, size);
    std::memcpy(to, from.data(), from.size() < size - 1 ? from.size() : size - 1);
}
template <size_t N>
void copy_text(std::array<char, N>& to, std::string_view from) {
    copy_text(to.data(), N, from);
}

// Zeroing the account is what frees the row: row_in_use looks at nothing else, so free_row can
// hand the row out again afterwards.
void clear_row(vat_document& d, int i) {
    std::memset(d.account[i], 0, sizeof d.account[i]);
    std::memset(d.text[i], 0, sizeof d.text[i]);
    std::memset(d.kind[i], 0, sizeof d.kind[i]);
    std::memset(d.vat_code[i], 0, sizeof d.vat_code[i]);
    std::memset(d.field1[i], 0, sizeof d.field1[i]);
    std::memset(d.field2[i], 0, sizeof d.field2[i]);
    d.amount[i] = d.base_amount[i] = d.vat_rate[i] = d.nonrec[i] = d.nonrec_base[i] = d.assessable[i] = 0;
}

// One run of the analysis over one document.
struct engine {
    const char* key;
    // The arguments and callbacks are held by reference and the key by pointer, so they must
    // outlive the engine.
    const vat_analysis_args& a;
    const vat_doc_callbacks& cb;
    bool build;
    bool registers;      // using_da0370
    bool split;          // non-recoverable debit and credit rows (DA0361)
    bool vat_types;      // using_da0483
    bool partner_rates;  // OPSUPPVAT with using_da0691
    bool supplier_vat;   // OPSUPPVAT
    bool rate_records;   // using_da0659
    std::vector<vat_entry> entries;
    // The document's currency, exchange rate and rate record, from its
    // first record.
    std::string currency;
    double exchange_rate = 1;
    rate_record rates{};
    bool have_header = false;
    int records = 0;
    int failed_writes = 0;
    int last_failure = 0;

    engine(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& callbacks, bool build_pass)
        : key(document_key), a(args), cb(callbacks), build(build_pass) {
        registers = using_da0370() != 0;
        split = registers && using_da0361_da0370() != 0;
        vat_types = using_da0483() != 0;
        supplier_vat = syskey_yes("OPSUPPVAT", "00") != 0;
        partner_rates = supplier_vat && using_da0691() != 0;
        rate_records = using_da0659() != 0;
    }

    // A failed write does not stop the run. Failures are counted and the latest negative status is
    // kept for the caller.
    void count_write(int status) {
        if (status < 0) {
            ++failed_writes;
            last_failure = status;
        }
    }

    void take_header(const vat_document& d) {
        if (have_header) return;
        have_header = true;
        currency = std::string(rtrim(field_text(d.currency, sizeof d.currency)));
        // A stored rate of 0 is taken as 1, which keeps the divisions by exchange_rate defined and
        // leaves such amounts unchanged.
        exchange_rate = d.exchange_rate == 0 ? 1 : d.exchange_rate;
        std::memcpy(&rates, d.rate_record, sizeof rates);
    }

    // An amount of the document in base currency.
    double to_base(double amount) {
        // An empty currency means the amount is already in base currency, so it is returned
        // without rounding. Otherwise the rate record, when in use, takes the place of the plain
        // division; by division, 110 at a rate of 1.1 gives 100.
        if (currency.empty()) return amount;
        if (rate_records) return pellround(curr_apply_rate(amount, &rates, -1), a.base_decimals);
        return pellround(amount / exchange_rate, a.base_decimals);
    }

    // ------------------------------------------------------------ entries

    // A new entry of code with the code's rate, rule and accounts; a code
    // without a row is analysed at rate 1 with empty accounts.
    vat_entry entry_init(std::string_view code) {
        vat_entry e;
        copy_text(e.code, code);
        cevat_row row{};
        cevat_ext x{};
        if (vat_types) FXMarkColumns(kVatFile, kVatTypeExt);
        if (vat_code_check(e.code.data(), &row, VAT_CHECK_SILENT, 1, "", &x) == 0) {
            e.rate = 1;
            return e;
        }
        e.rate = row.rate;
        e.nonrec_rate = x.non_recov_rate;
        e.vat_type = x.vat_type;
        copy_text(e.partner, rtrim(field_text(row.partner_code, sizeof row.partner_code)));
        copy_text(e.rule, rtrim(field_text(x.round_rule, sizeof x.round_rule)));
        const std::string_view nominal = rtrim(field_text(row.nominal_account, sizeof row.nominal_account));
        const std::string_view fallback = a.fallback_account ? rtrim(std::string_view(a.fallback_account)) : "";
        const std::string_view pending = rtrim(field_text(x.pending_account, sizeof x.pending_account));
        const std::string_view contra = rtrim(field_text(x.contra_account, sizeof x.contra_account));
        copy_text(e.account, nominal);
        // The code's own pending account wins, then the caller's fallback, then the nominal
        // account. The contra account is chosen in the same order.
        copy_text(e.pending, !pending.empty() ? pending : !fallback.empty() ? fallback : nominal);
        copy_text(e.contra, !contra.empty() ? contra : !fallback.empty() ? fallback : nominal);
        copy_text(e.podebit, rtrim(field_text(x.podebit, sizeof x.podebit)));
        copy_text(e.pocredit, rtrim(field_text(x.pocredit, sizeof x.pocredit)));
        return e;
    }

    // The index of the code's own entry, appended when missing.
    size_t entry_find(std::string_view code) {
        // Only code entries match, so a debit or credit entry with the same code is never
        // returned. The result is an index because appending can move the vector's storage;
        // references to entries taken before this call may dangle after it.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].mark == kCodeEntry && rtrim(std::string_view(entries[i].code.data())) == rtrim(code))
                return i;
        entries.push_back(entry_init(code));
        return entries.size() - 1;
    }

    // The debit (or credit) entry that follows the code's entry at index,
    // inserted when missing.
    size_t split_entry_insert(size_t index, char mark) {
        // Skips the code's existing split entries and inserts behind them, which keeps them
        // adjacent to their owner. Entries further on shift by one, so an index to a later code
        // found before this call is no longer valid.
        size_t at = index + 1;
        while (at < entries.size() && entries[at].mark != kCodeEntry && entries[at].code == entries[index].code) {
            if (entries[at].mark == mark) return at;
            ++at;
        }
        const vat_entry& owner = entries[index];
        vat_entry e;
        e.code = owner.code;
        e.rule = owner.rule;
        e.nonrec_rate = owner.nonrec_rate;
        e.rate = owner.rate;
        e.mark = mark;
        e.account = mark == kDebitEntry ? owner.podebit : owner.pocredit;
        // All three accounts are the same, so a split row is posted to its purchase account
        // whichever of them row_put or the contra step picks.
        e.pending = e.contra = e.account;
        entries.insert(entries.begin() + static_cast<long>(at), e);
        return at;
    }

    // The non-recoverable VAT of a goods row goes to the code's purchase
    // accounts: debited on the one, credited on the other.
    void split_add(size_t index, double nonrec) {
        // Without a debit account the code is not split at all. Otherwise the two entries mirror
        // each other: a non-recoverable 8 adds 8 to the debit's computed VAT and -8 to the
        // credit's, with the opposite signs in their non-recoverable totals, so the pair sums to
        // zero.
        if (text_of(entries[index].podebit).empty()) return;
        const size_t debit = split_entry_insert(index, kDebitEntry);
        entries[debit].computed += nonrec;
        entries[debit].entered += nonrec;
        entries[debit].nonrec_computed -= nonrec;
        entries[debit].nonrec_entered -= nonrec;
        const size_t credit = split_entry_insert(index, kCreditEntry);
        entries[credit].computed -= nonrec;
        entries[credit].entered -= nonrec;
        entries[credit].nonrec_computed += nonrec;
        entries[credit].nonrec_entered += nonrec;
    }

    double partner_rate(size_t index) {
        // The partner code is copied because entry_find may append an entry and move the storage
        // that the text lives in.
        const std::string partner(entries[index].partner.data());
        return entries[entry_find(partner)].rate;
    }

    // Accumulates row i of the record at amount into the entry at index;
    // the row's non-recoverable VAT worked out.
    double entry_add(size_t index, const vat_document& d, int i, double amount) {
        const std::string_view kind = row_kind(d, i);
        const bool has_partner = entries[index].partner[0] != '\0';
        if (kind == "V") {
            double entered = d.amount[i];
            if (partner_rates && has_partner && !(a.kind == 'C' && registers)) {
                const double rate = partner_rate(index);
                // Scales the entered VAT by the partner's rate: 30 at a partner rate of 20 counts
                // as 150. A zero rate leaves it as entered and avoids a division by zero.
                if (rate != 0) entered = entered * 100 / rate;
            }
            // The reference is taken only now because partner_rate above may have appended an
            // entry and moved the vector.
            vat_entry& e = entries[index];
            if (a.kind == 'C' && registers && d.amount[i] < 0) e.negative_entered += d.amount[i];
            else e.entered += entered;
            if (registers) e.nonrec_entered += d.nonrec[i];
            return 0;
        }
        vat_entry& e = entries[index];
        // Without registers each row that is not a VAT row adds to the computed VAT, whatever its
        // kind, and there is no non-recoverable part. With registers only goods rows count.
        if (!registers) {
            e.computed += vat_discounted_amount(amount, e.rate, a.document_total, a.discount, a.discount_rule);
            return 0;
        }
        if (kind != "G") return 0;
        // The row's amount already includes its stored non-recoverable VAT, so that is taken off
        // first; otherwise a repeated run would charge VAT on VAT. For example, 110 holding 10 has
        // a net of 100; at 20% with half non-recoverable, the VAT is 20 and the non-recoverable
        // part is 10 again.
        const double net = a.nonrec_flag ? pellround(amount - d.nonrec[i], a.decimals) : amount;
        double vat = vat_discounted_amount(net, e.rate, a.document_total, a.discount, a.discount_rule);
        double nonrec = 0;
        if (a.nonrec_flag) {
            // A code with a rounding rule is rounded on its document totals, so the unrounded sums
            // are collected here for round_entries. Rows with a zero net belong to neither sign
            // group.
            if (e.has_rule()) {
                const double recoverable = vat - vat * e.nonrec_rate / 100;
                e.recoverable_all += recoverable;
                e.vat_all += vat;
                if (net > 0) {
                    e.recoverable_positive += recoverable;
                    e.vat_positive += vat;
                    e.net_positive = pellround(e.net_positive + net, a.decimals);
                } else if (net < 0) {
                    e.net_negative = pellround(e.net_negative + net, a.decimals);
                }
            }
            nonrec = e.nonrec_rate / 100 * vat;
            vat -= nonrec;
            e.nonrec_computed += nonrec;
        }
        e.computed += vat;
        // Split entries arise in the build pass only, so verify meets nothing but code entries.
        // This comes last because the insertion can invalidate e.
        if (split && build && nonrec != 0) split_add(index, nonrec);
        return nonrec;
    }

    // ------------------------------------------------------------ gathering

    // Analyses row i: its code (and its partner code with OPSUPPVAT); the
    // build pass keeps the row's non-recoverable VAT in its amount.
    void analyse_row(vat_document& d, int i) {
        const bool goods = row_kind(d, i) == "G";
        const std::string code(rtrim(field_text(d.vat_code[i], sizeof d.vat_code[i])));
        const size_t index = entry_find(code);
        const std::string partner(entries[index].partner.data());
        double amount = d.amount[i];
        if (vat_types) {
            // Goods of a code with VAT type 'C' are charged on the assessable amount instead of
            // the row's amount. When VAT types are in use, the partner rate is not applied to the
            // amount.
            if (goods && entries[index].vat_type == 'C') amount = d.assessable[i];
        } else if (partner_rates && !partner.empty()) {
            amount = amount * partner_rate(index) / 100;
        }
        double nonrec = entry_add(index, d, i, amount);
        // The partner entry is looked up only after the first entry_add, which may have inserted
        // split entries and shifted the indexes. It is given the row's own amount, not the
        // adjusted one used for the code itself.
        if (supplier_vat && goods && !partner.empty()) nonrec += entry_add(entry_find(partner), d, i, d.amount[i]);
        if (build && registers && a.nonrec_flag && goods) {
            // Only the change in non-recoverable VAT is added: an amount of 110 holding 10 becomes
            // 112 when the new figure is 12. The old d.nonrec is needed here, so it must be
            // replaced after this line, and the base values must follow both.
            d.amount[i] += pellround(nonrec - d.nonrec[i], a.decimals);
            d.nonrec[i] = pellround(nonrec, a.decimals);
            d.base_amount[i] = to_base(d.amount[i]);
            d.nonrec_base[i] = to_base(d.nonrec[i]);
        }
    }

    // Walks the document: the check pass takes every row in use, the build
    // pass the goods rows, clears the VAT and non-recoverable rows and
    // rewrites each record.
    void gather() {
        vat_document d{};
        for (bool more = cb.read_next(cb.context, &d, key, true); more;
             more = cb.read_next(cb.context, &d, key, false)) {
            ++records;
            take_header(d);
            for (int i = 0; i < VATDOC_ROWS; ++i) {
                if (!row_in_use(d, i)) continue;
                const std::string_view kind = row_kind(d, i);
                if (!build || kind == "G") analyse_row(d, i);
                // Clearing comes after the analysis and leaves goods rows alone. It also removes
                // the results of an earlier build, so the rows written later do not add to them.
                if (build && (kind == "C" || kind == "D" || kind == "V")) clear_row(d, i);
            }
            if (build) count_write(cb.rewrite(cb.context, &d));
        }
    }

    // ------------------------------------------------------------ rounding

    // The amount rounded to the document's decimals; *base (when given) its
    // base equivalent at the document's rate.
    double round_amount(double amount, double* base) {
        if (base) *base = pellround(amount / (currency.empty() ? 1 : exchange_rate), a.base_decimals);
        return pellround(amount, a.decimals);
    }
    // The amount rounded by the code's rounding rule; where no rule applies
    // it is only rounded to the decimals, and the base worked out here.
    void round_rule(const vat_entry& e, double* amount, double* base) {
        // The amount is kept aside so that the fallback starts from the unrounded value, whatever
        // round_by_rule has left in *amount.
        const double given = *amount;
        double base_value = 0;
        if (!round_by_rule(amount, &base_value, e.rule.data(), exchange_rate, a.base_decimals, a.decimals,
                           a.rounding_level ? a.rounding_level : ROUND_NONE, currency.c_str()))
            *amount = round_amount(given, &base_value);
        if (base) *base = base_value;
    }

    // A group of the code's goods rows whose non-recoverable VAT is shared
    // out anew: the rows with a negative non-recoverable VAT, or the others.
    struct share_group {
        // net_total and nonrec_total are the rounded targets of the group, while shared adds up
        // what the rows have received. The last sequence and row show where a remainder can go; -1
        // means that no row took part.
        double net_total;
        double nonrec_total;
        double shared = 0;
        int last_sequence = -1;
        int last_row = -1;
    };

    // Keeps the rule that a goods row's amount is its net plus its non-recoverable VAT. The base
    // values are derived last, from the new figures.
    void set_row_nonrec(vat_document& d, int i, double net, double nonrec) {
        d.nonrec[i] = nonrec;
        d.amount[i] = net + nonrec;
        d.base_amount[i] = to_base(d.amount[i]);
        d.nonrec_base[i] = to_base(d.nonrec[i]);
    }

    // Adds what is left of a group to the last row of the group.
    void rounding_row_adjust(const share_group& g) {
        // Rounded shares need not add up to the total: 10 over three equal rows at two decimals
        // gives 3.33 each, or 9.99, and the remaining 0.01 makes the last row 3.34.
        const double left = pellround(g.nonrec_total - g.shared, a.decimals);
        if (g.last_row < 0 || left == 0) return;
        vat_document d{};
        // The document is read again from its start, since the spreading pass has already gone
        // past the record. The record must be fetched with its new shares, because the remainder
        // is added to the row's current non-recoverable VAT.
        for (bool more = cb.read_next(cb.context, &d, key, true); more;
             more = cb.read_next(cb.context, &d, key, false)) {
            if (cb.sequence(cb.context, &d) != g.last_sequence) continue;
            const int i = g.last_row;
            set_row_nonrec(d, i, d.amount[i] - d.nonrec[i], pellround(d.nonrec[i] + left, a.decimals));
            count_write(cb.rewrite(cb.context, &d));
            return;
        }
        poplist({fmsg("vat_row_not_found"), std::string(key ? key : "")});
    }

    // Shares the rounded non-recoverable VAT of the entry out over the
    // goods rows of its code, by each row's part of its group's net.
    void rounding_spread(const vat_entry& e) {
        // The negative group receives whatever the positive group leaves of the whole, so the two
        // totals add up exactly to the code's rounded non-recoverable VAT.
        const double positive_nonrec = e.vat_positive - e.recoverable_positive;
        share_group positive{e.net_positive, positive_nonrec};
        share_group negative{e.net_negative, (e.vat_all - e.recoverable_all) - positive_nonrec};
        vat_document d{};
        for (bool more = cb.read_next(cb.context, &d, key, true); more;
             more = cb.read_next(cb.context, &d, key, false)) {
            bool changed = false;
            for (int i = 0; i < VATDOC_ROWS; ++i) {
                if (!row_in_use(d, i) || row_kind(d, i) != "G") continue;
                if (rtrim(field_text(d.vat_code[i], sizeof d.vat_code[i])) != rtrim(std::string_view(e.code.data())))
                    continue;
                share_group& g = d.nonrec[i] < 0 ? negative : positive;
                // A group without a net has nothing to divide by, so its rows keep what they have.
                if (is_zero(g.net_total, 9)) continue;
                // Relies on gather having stored the non-recoverable VAT within the amount. A net
                // of 30 in a group net of 120 receives a quarter of the group's total, so 10 gives
                // 2.50.
                const double net = d.amount[i] - d.nonrec[i];
                const double share = pellround(net / g.net_total * g.nonrec_total, a.decimals);
                g.shared += share;
                g.last_sequence = cb.sequence(cb.context, &d);
                // The position is noted even when the row's value does not change, since that row
                // may still have to take the remainder.
                g.last_row = i;
                if (!is_zero(share - d.nonrec[i], a.decimals)) {
                    set_row_nonrec(d, i, net, share);
                    changed = true;
                }
            }
            if (changed) count_write(cb.rewrite(cb.context, &d));
        }
        // The remainders are settled only after the loop, when both shared sums are complete and
        // the changed records have been rewritten.
        rounding_row_adjust(positive);
        rounding_row_adjust(negative);
    }

    // Rounds each code's VAT by its rule; with the non-recoverable flag a
    // code with a rule rounds its recoverable VAT and VAT, and the
    // difference becomes its non-recoverable VAT.
    void round_entries() {
        for (size_t index = 0; index < entries.size(); ++index) {
            vat_entry& e = entries[index];
            if (e.mark != kCodeEntry) continue;
            if (!a.nonrec_flag || !e.has_rule()) {
                round_rule(e, &e.computed, &e.base_vat);
            } else {
                // Rounding to nine decimals first removes floating-point residue that could
                // otherwise tip a value across a rounding boundary.
                for (double* amount : {&e.recoverable_all, &e.recoverable_positive, &e.vat_all, &e.vat_positive}) {
                    *amount = pellround(*amount, 9);
                    round_rule(e, amount, nullptr);
                }
                e.computed = pellround(e.computed, 9);
                round_rule(e, &e.computed, &e.base_vat);
                // The non-recoverable VAT is the difference of two rounded figures, so the parts
                // always add up: VAT rounded to 21 and recoverable VAT rounded to 10 leave 11,
                // even if the rate alone gave 10.5.
                const double nonrec = e.vat_all - e.recoverable_all;
                // This comparison needs the figure collected from the rows, so it must precede the
                // assignment below. The spread rewrites records and is therefore confined to the
                // build pass.
                if (!is_zero(nonrec - e.nonrec_computed, 6) && build) rounding_spread(e);
                e.nonrec_computed = nonrec;
                // Where the two roundings disagree, the recoverable figure wins and is rounded
                // again, so that base_vat belongs to the amount finally kept.
                if (!is_zero(e.recoverable_all - e.computed, 6)) {
                    e.computed = e.recoverable_all;
                    round_rule(e, &e.computed, &e.base_vat);
                }
            }
            const double nonrec = entries[index].nonrec_computed;
            // Overwrites the sums gathered row by row with the code's final figure. If that is 11,
            // the debit entry gets 11 and -11, and the credit entry -11 and 11.
            for (size_t at = index + 1; at < entries.size() && entries[at].mark != kCodeEntry; ++at) {
                vat_entry& s = entries[at];
                const double sign = s.mark == kDebitEntry ? 1 : -1;
                s.computed = s.entered = sign * nonrec;
                s.nonrec_computed = s.nonrec_entered = -sign * nonrec;
            }
        }
    }

    // Contra documents: each entry is followed by its contra entry.
    void insert_contra_entries() {
        // Must follow round_entries: it copies the rounded values, and the new entries separate a
        // code from its debit and credit entries, which rounding expects side by side. The contra
        // entry negates the VAT and its base value, while its non-recoverable figure stays 0.
        std::vector<vat_entry> with_contra;
        with_contra.reserve(entries.size() * 2);
        for (const vat_entry& e : entries) {
            with_contra.push_back(e);
            vat_entry c;
            c.code = e.code;
            c.rule = e.rule;
            c.mark = e.mark;
            c.account = e.contra;
            c.pending = e.pending;
            c.contra = e.contra;
            c.podebit = e.podebit;
            c.pocredit = e.pocredit;
            c.computed = -e.computed;
            c.base_vat = -e.base_vat;
            c.rate = e.rate;
            c.nonrec_rate = e.nonrec_rate;
            with_contra.push_back(c);
        }
        entries.swap(with_contra);
    }

    // ------------------------------------------------------------ check

    static std::string amount_text(const char* format, double v, int decimals) {
        // The format must take a precision followed by a double, in that order.
        char text[64];
        std::snprintf(text, sizeof text, format, decimals, v);
        return text;
    }

    // Returns -1 when every entry agrees and 0 otherwise. It carries on after a difference, so one
    // run reports each code that fails.
    int verify() {
        int result = -1;
        const int dp = a.decimals;
        for (vat_entry& e : entries) {
            e.computed = pellround(e.computed, dp);
            const std::string code(rtrim(std::string_view(e.code.data())));
            bool passed = true;
            if (a.kind == 'C' && registers) {
                // Both sides must match: with a computed VAT of 20, the positive rows must total
                // 20 and the negative ones -20.
                if (!is_zero(e.entered - e.computed, 6) || !is_zero(e.negative_entered + e.computed, 6)) {
                    poplist({fmsg("contra_vat_incorrect", code),
                             fmsg("vat_contra_amts", amount_text("%20.*f", e.entered, dp),
                                  amount_text("%20.*f", e.negative_entered, dp),
                                  amount_text("%20.*f", e.computed, dp)),
                             fmsg("press_return")});
                    passed = false;
                }
            } else if (!is_zero(e.entered - e.computed, 6)) {
                poplist({fmsg("vat_check_incorrect", code),
                         fmsg("vat_check_amts", amount_text("%10.*f", e.entered, dp),
                              amount_text("%10.*f", e.computed, dp))});
                passed = false;
            }
            // The non-recoverable VAT is compared only when the VAT itself agreed, so a code
            // produces at most one message.
            if (passed && registers && a.nonrec_flag &&
                !is_zero(e.nonrec_entered - pellround(e.nonrec_computed, dp), 6)) {
                poplist({fmsg("non_rec_check_fail", code),
                         fmsg("non_rec_check_amts", amount_text("%20.*f", e.nonrec_entered, dp),
                              amount_text("%20.*f", pellround(e.nonrec_computed, dp), dp))});
                passed = false;
            }
            if (!passed) result = 0;
        }
        if (result) fpopmsg("vat_check_success");
        return result;
    }

    // ------------------------------------------------------------ writing back

    // The base value of a VAT row's amount.
    double row_base(const vat_entry& e, double amount) {
        if (currency.empty()) return amount;
        // For a code with a rule, the base value produced along with the rounding is used instead
        // of converting the rounded amount again.
        if (registers && e.has_rule()) return pellround(e.base_vat, a.base_decimals);
        return to_base(amount);
    }

    void row_put(vat_document& d, int i, const vat_entry& e) {
        clear_row(d, i);
        const bool pending = registers && a.kind == 'P';
        copy_text(d.account[i], sizeof d.account[i], text_of(pending ? e.pending : e.account));
        // Replaces just the first character, and only in a filled account, so a prefix cannot make
        // an empty account look used.
        if (a.prefix && a.prefix[0] && d.account[i][0]) d.account[i][0] = a.prefix[0];
        const char kind[2] = {e.mark == kCodeEntry ? 'V' : e.mark, '\0'};
        std::memcpy(d.kind[i], kind, sizeof kind);
        std::memcpy(d.vat_code[i], e.code.data(), sizeof d.vat_code[i]);
        d.amount[i] = pellround(e.computed, a.decimals);
        d.vat_rate[i] = e.rate;
        d.base_amount[i] = row_base(e, d.amount[i]);
        if (registers) {
            d.nonrec[i] = pellround(e.nonrec_computed, a.decimals);
            d.nonrec_base[i] = to_base(d.nonrec[i]);
        }
    }

    static int free_row(const vat_document& d) {
        int row = 0;
        while (row < VATDOC_ROWS && row_in_use(d, row)) ++row;
        // Equals VATDOC_ROWS when the record is full, which rows_write takes as the signal to move
        // on.
        return row;
    }

    // Writes the entries into the free rows of the document's records.
    void rows_write() {
        vat_document d{};
        // With no first record there is nothing to attach rows to, so nothing is written.
        if (!cb.read_next(cb.context, &d, key, true)) return;
        std::array<char, sizeof(vat_document)> work{};
        // The header is saved before d is reused for other records, because continuation records
        // are prepared from it.
        cb.header_part(cb.context, &d, work.data());
        int sequence = cb.sequence(cb.context, &d);
        bool fresh = false;
        bool dirty = false;
        for (const vat_entry& e : entries) {
            // An entry without VAT gets no row, unless registers are in use and it still carries
            // non-recoverable VAT.
            if (is_zero(e.computed, 6) && (!registers || is_zero(e.nonrec_computed, 6))) continue;
            int row = free_row(d);
            // A full record is saved if it was changed, then the next existing one is tried, which
            // may be full as well. Once the records run out, a continuation record with the next
            // sequence number is started; from then on no more are read, and full records are
            // followed by further new ones.
            while (row == VATDOC_ROWS) {
                if (dirty) count_write(fresh ? cb.write(cb.context, &d, key) : cb.rewrite(cb.context, &d));
                dirty = false;
                if (!fresh && cb.read_next(cb.context, &d, key, false)) {
                    sequence = cb.sequence(cb.context, &d);
                } else {
                    cb.prepare_continuation(cb.context, &d, work.data(), ++sequence);
                    for (int i = 0; i < VATDOC_ROWS; ++i) clear_row(d, i);
                    fresh = true;
                }
                row = free_row(d);
            }
            row_put(d, row, e);
            dirty = true;
        }
        // Saves the record still in hand, since the loop writes a record only when moving on from
        // it. A new record is inserted and an existing one rewritten.
        if (dirty || fresh) count_write(fresh ? cb.write(cb.context, &d, key) : cb.rewrite(cb.context, &d));
    }
};

}  // namespace

// With the rule "NO" the document discount is spread in proportion to the amount: 200 out of a
// total of 1000 with a discount of 50 bears 10 of it, so VAT at 20% is charged on 190 and comes to
// 38. A null or different rule ignores the discount, and a zero total skips the division.
double vat_discounted_amount(double amount, double rate, double document_total, double discount,
                             const char* discount_rule) {
    if (rate == 0) return 0;
    double base = amount;
    if (discount_rule && std::strcmp(discount_rule, "NO") == 0 && !is_zero(document_total, 9) && !is_zero(amount, 9))
        base = amount - amount * discount / document_total;
    return base * rate / 100;
}

// Returns -1 when all VAT agrees, and 0 when a code differs or the document has no records. No
// record is rewritten, because the engine runs with build off.
int vat_analysis_check(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb) {
    engine run(document_key, args, cb, false);
    run.gather();
    if (run.records == 0) return 0;
    if (run.registers) run.round_entries();
    return run.verify();
}

// Returns the number of failed writes, so 0 means none failed, and sets errcode to the last
// failing status or 0. Rounding comes before the contra entries and both before writing, as each
// step uses the figures of the one before.
int vat_analysis_build(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb) {
    engine run(document_key, args, cb, true);
    run.gather();
    if (run.registers) run.round_entries();
    if (args.kind == 'C') run.insert_contra_entries();
    run.rows_write();
    errcode = run.last_failure;
    return run.failed_writes;
}
