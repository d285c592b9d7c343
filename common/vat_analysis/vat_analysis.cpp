/*
 * Checks or rebuilds the VAT rows of a document that is reached record by record through the
 * caller's callbacks. Both entry points start with gather, which sums VAT per code. The check
 * hands the sums to verify, which compares entered with computed VAT and reports the outcome in
 * popups. The build has gather clear the old VAT rows first, so that write_rows finds room for the
 * new ones, in continuation records if need be. Failed writes are counted through both build
 * passes and do not stop the run.
 */
#include "common/vat_analysis/vat_analysis.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/vat/vat.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "tables/vat.h"

namespace {

// Sixteen characters and a terminator; copy_account cuts longer input to fit.
constexpr int kAccount = 17;

// The VAT gathered for one code (or one contra line of a code).
struct vat_entry {
    std::array<char, 4> code{};
    std::array<char, kAccount> account{};
    // For kind 'P', put_row uses this instead of account, if it is filled.
    std::array<char, kAccount> pending{};
    // Takes the place of account in the opposite entry that a build of kind 'C' adds.
    std::array<char, kAccount> contra{};
    double entered = 0;   // on the document's VAT rows
    double computed = 0;  // from the goods rows
    double rate = 0;
};

bool blank(std::string_view text) { return rtrim(text).empty(); }
// A row counts as used when its account is not blank, so clear_row frees a row by wiping the
// account.
bool row_in_use(const vat_document& d, int i) { return !blank(field_text(d.account[i], sizeof d.account[i])); }
std::string_view row_kind(const vat_document& d, int i) { return rtrim(field_text(d.kind[i], sizeof d.kind[i])); }
bool is_zero(double v, int decimals) { return pellround(v, decimals) == 0.0; }

void copy_account(std::array<char, kAccount>& to, std::string_view from) {
    to.fill('\0');
    std::memcpy(to.data(), from.data(), from.size() < kAccount - 1 ? from.size() : kAccount - 1);
}

// A new entry of code with the code's rate and accounts; a code without a
// row is analysed at rate 1 with empty accounts.
vat_entry entry_for(const char* code, const char* fallback) {
    vat_entry e;
    std::snprintf(e.code.data(), e.code.size(), "%s", code);
    cevat_row row{};
    cevat_ext x{};
    if (vat_code_check(code, &row, VAT_CHECK_SILENT, 1, "", &x) == 0) {
        e.rate = 1;
        return e;
    }
    e.rate = row.rate;
    const std::string_view nominal = rtrim(field_text(row.nominal_account, sizeof row.nominal_account));
    const std::string_view fb = fallback ? rtrim(std::string_view(fallback)) : std::string_view();
    const std::string_view pending = rtrim(field_text(x.pending_account, sizeof x.pending_account));
    const std::string_view contra = rtrim(field_text(x.contra_account, sizeof x.contra_account));
    copy_account(e.account, nominal);
    // The code's own pending account comes first, then the caller's fallback, then the nominal
    // account; the contra account is chosen in the same way. The fallback does not replace the
    // nominal account itself.
    copy_account(e.pending, !pending.empty() ? pending : !fb.empty() ? fb : nominal);
    copy_account(e.contra, !contra.empty() ? contra : !fb.empty() ? fb : nominal);
    return e;
}

// Keeps codes in the order they first appear, which becomes the order of the written rows. The
// reference holds until the next call that adds a code, as push_back may move the entries.
vat_entry& entry_of(std::vector<vat_entry>& list, const char* code, const char* fallback) {
    for (vat_entry& e : list)
        if (std::strncmp(e.code.data(), code, 3) == 0) return e;
    list.push_back(entry_for(code, fallback));
    return list.back();
}

void clear_row(vat_document& d, int i) {
    std::memset(d.account[i], 0, sizeof d.account[i]);
    std::memset(d.text[i], 0, sizeof d.text[i]);
    std::memset(d.kind[i], 0, sizeof d.kind[i]);
    std::memset(d.vat_code[i], 0, sizeof d.vat_code[i]);
    std::memset(d.field1[i], 0, sizeof d.field1[i]);
    std::memset(d.field2[i], 0, sizeof d.field2[i]);
    d.amount[i] = d.base_amount[i] = d.vat_rate[i] = d.nonrec[i] = d.nonrec_base[i] = d.assessable[i] = 0;
}

// Accumulates row i of the record.
void entry_add(std::vector<vat_entry>& list, const vat_document& d, int i, const vat_analysis_args& a) {
    char code[4] = {};
    std::memcpy(code, d.vat_code[i], 3);
    vat_entry& e = entry_of(list, code, a.fallback_account);
    // Kind V is the VAT as entered; any other kind that gets here counts as goods.
    if (row_kind(d, i) == "V") {
        e.entered += d.amount[i];
        return;
    }
    e.computed += vat_discounted_amount(d.amount[i], e.rate, a.document_total, a.discount, a.discount_rule);
}

struct gathered {
    std::vector<vat_entry> entries;
    int records = 0;
    int failed_writes = 0;
    int last_failure = 0;
};

// Walks the document: the check pass takes every row in use, the build
// pass the goods rows and clears the VAT rows of each record.
gathered gather(const char* key, const vat_analysis_args& a, const vat_doc_callbacks& cb, bool build) {
    gathered g;
    vat_document d{};
    for (bool more = cb.read_next(cb.context, &d, key, true); more; more = cb.read_next(cb.context, &d, key, false)) {
        ++g.records;
        bool changed = false;
        for (int i = 0; i < VATDOC_ROWS; ++i) {
            if (!row_in_use(d, i)) continue;
            const std::string_view kind = row_kind(d, i);
            if (!build || kind == "G") entry_add(g.entries, d, i, a);
            // The row must be added and its kind tested before clear_row wipes the fields both are
            // read from.
            if (build && (kind == "C" || kind == "D" || kind == "V")) {
                clear_row(d, i);
                changed = true;
            }
        }
        // Records without a cleared row are not rewritten. After a failed rewrite the walk goes
        // on, with the last bad status kept.
        if (build && changed) {
            const int status = cb.rewrite(cb.context, &d);
            if (status < 0) {
                ++g.failed_writes;
                g.last_failure = status;
            }
        }
    }
    return g;
}

std::string amount_text(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%10.*f", decimals, v);
    return text;
}

// Returns -1 when the codes agree and 0 otherwise, after a popup for each code that differs. The
// computed VAT is rounded first, so 10.004 agrees with an entered 10.00 at 2 decimals. The
// difference is then tested at 6 decimals, which ignores floating-point noise.
int verify(std::vector<vat_entry>& entries, const vat_analysis_args& a) {
    int result = -1;
    for (vat_entry& e : entries) {
        e.computed = pellround(e.computed, a.decimals);
        if (!is_zero(e.entered - e.computed, 6)) {
            poplist({fmsg("vat_check_incorrect", rtrim(std::string_view(e.code.data()))),
                     fmsg("vat_check_amts", amount_text(e.entered, a.decimals), amount_text(e.computed, a.decimals))});
            result = 0;
        }
    }
    if (result) fpopmsg("vat_check_success");
    return result;
}

// With a blank currency the amount is taken as base already. Otherwise 50 at rate 1.25 gives 40,
// and a rate of 0 counts as 1.
double to_base(const vat_document& d, double amount) {
    if (blank(field_text(d.currency, sizeof d.currency))) return amount;
    const double rate = d.exchange_rate == 0 ? 1 : d.exchange_rate;
    return amount / rate;
}

void put_row(vat_document& d, int i, const vat_entry& e, const vat_analysis_args& a) {
    clear_row(d, i);
    const bool pending = a.kind == 'P' && e.pending[0];
    std::memcpy(d.account[i], pending ? e.pending.data() : e.account.data(), kAccount);
    // The prefix overwrites the first character and does not lengthen the account: 4000 with
    // prefix X becomes X000.
    if (a.prefix && a.prefix[0] && d.account[i][0]) d.account[i][0] = a.prefix[0];
    std::memcpy(d.kind[i], "V", 2);
    std::memcpy(d.vat_code[i], e.code.data(), sizeof d.vat_code[i]);
    d.amount[i] = pellround(e.computed, a.decimals);
    d.vat_rate[i] = e.rate;
    // Converted from the rounded amount, so the base figure agrees with the row: 10.004 becomes
    // 10.00 and, at rate 2, 5.00.
    d.base_amount[i] = pellround(to_base(d, d.amount[i]), a.base_decimals);
}

// Writes the entries into the free rows of the document's records.
void write_rows(const char* key, const std::vector<vat_entry>& entries, const vat_analysis_args& a,
                const vat_doc_callbacks& cb, gathered& g) {
    vat_document d{};
    if (!cb.read_next(cb.context, &d, key, true)) return;
    std::array<char, sizeof(vat_document)> work{};
    // The first record's header part is kept in work now, because later reads overwrite d and
    // continuation records are prepared from it.
    cb.header_part(cb.context, &d, work.data());
    int sequence = cb.sequence(cb.context, &d);
    bool fresh = false;
    bool dirty = false;
    int row = 0;
    // fresh tells whether d is a new record to be written under key or one that was read and is to
    // be rewritten.
    auto store = [&] {
        const int status = fresh ? cb.write(cb.context, &d, key) : cb.rewrite(cb.context, &d);
        if (status < 0) {
            ++g.failed_writes;
            g.last_failure = status;
        }
    };
    for (const vat_entry& e : entries) {
        // A code whose VAT comes to 0 gets no row.
        if (is_zero(e.computed, 6)) continue;
        while (row < VATDOC_ROWS && row_in_use(d, row)) ++row;
        if (row == VATDOC_ROWS) {
            // The full record must be stored before d is reused for another one.
            if (dirty) store();
            dirty = false;
            // Existing records are used first. Once fresh is set it stays set, so from then on a
            // full record leads straight to another new one with the next sequence number.
            if (!fresh && cb.read_next(cb.context, &d, key, false)) {
                sequence = cb.sequence(cb.context, &d);
            } else {
                cb.prepare_continuation(cb.context, &d, work.data(), ++sequence);
                // A continuation starts with its rows free, whatever prepare_continuation left in
                // them.
                for (int i = 0; i < VATDOC_ROWS; ++i) clear_row(d, i);
                fresh = true;
            }
            row = 0;
            while (row < VATDOC_ROWS && row_in_use(d, row)) ++row;
            if (row == VATDOC_ROWS) continue;
        }
        put_row(d, row, e, a);
        dirty = true;
    }
    if (dirty || fresh) store();
}

}  // namespace

// With rule NO a row bears its proportional part of the discount: 100 in a document of 200 with
// discount 10 is taxed on 100 - 5 = 95, so rate 20 gives 19 instead of 20. A document total of 0
// skips this, as it is the divisor.
double vat_discounted_amount(double amount, double rate, double document_total, double discount,
                             const char* discount_rule) {
    if (rate == 0) return 0;
    double base = amount;
    if (discount_rule && std::strcmp(discount_rule, "NO") == 0 && !is_zero(document_total, 9) && !is_zero(amount, 9))
        base = amount - amount * discount / document_total;
    return base * rate / 100;
}

int vat_analysis_check(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb) {
    gathered g = gather(document_key, args, cb, false);
    // Without this, a document with no records would pass verify, as an empty list has no
    // differences.
    if (g.records == 0) return 0;
    return verify(g.entries, args);
}

int vat_analysis_build(const char* document_key, const vat_analysis_args& args, const vat_doc_callbacks& cb) {
    gathered g = gather(document_key, args, cb, true);
    std::vector<vat_entry> rows;
    for (const vat_entry& e : g.entries) {
        rows.push_back(e);
        // The entry is followed by its opposite on the contra account, so 20 is joined by -20 and
        // the two cancel.
        if (args.kind == 'C') {
            vat_entry c = e;
            c.account = e.contra;
            c.computed = -e.computed;
            c.entered = -e.entered;
            rows.push_back(c);
        }
    }
    write_rows(document_key, rows, args, cb, g);
    // 0 when no write failed; gather and write_rows both record their failures in g.
    errcode = g.last_failure;
    return g.failed_writes;
}
