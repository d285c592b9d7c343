// The fiscal tax form's print area and the tax reporting rows of posted
// invoices.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/tax/excise/excise.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/lists/amounts_in_words.h"
#include "tables/excise.h"
#include "tables/sales_orders.h"

namespace {

// Header rows, one for a prefix and reference, go through FILE_TAXRPH; the detail rows numbered
// below them go through FILE_TAXRPD.
constexpr int FILE_TAXRPH = 249;
constexpr int FILE_TAXRPD = 250;
// The header's locking read, its rewrite and its unlock must name the same slot, as they work on
// one row.
constexpr int SLOT = 2;

// The number in format (a printf format of one double) into a 21-byte
// text; a format that does not take one double is refused for "%20.2f".
void format_number(char (&out)[21], const char* format, double value) {
    const char* f = format && *format ? format : "%20.2f";
    // Only a single conversion of a double is taken from the caller.
    int conversions = 0;
    // Holds the verdict on the last conversion only, which is enough because a format with more
    // than one is refused by the count.
    bool is_double = false;
    for (const char* p = f; *p; ++p) {
        if (*p != '%') continue;
        // "%%" prints a percent sign and takes no argument, so both characters are passed over
        // uncounted.
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++conversions;
        // Skips flags, width and precision. '*' is not in the set, so "%*f", which would need an
        // int argument as well, stops there and is refused.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0123456789.", *q)) ++q;
        is_double = *q && std::strchr("fFeEgG", *q);
        p = q;
    }
    if (conversions != 1 || !is_double) f = "%20.2f";
    std::snprintf(out, sizeof out, f, value);
}

}  // namespace

// Both lines come out exactly 100 characters wide, padded with blanks. With a blank currency, or
// one that cannot be read, the language stays empty.
void taxform_words(char (&lines)[2][101], double amount, const char* currency, const char* words_form) {
    std::string language;
    if (currency && !trim(currency).empty()) {
        const int h = FileOpen(66, 1);
        currency_rec row{};
        char code[4] = {};
        std::snprintf(code, sizeof code, "%s", currency);
        if (currency_read(h, code, &row)) language = std::string(rtrim(field_text(row.cheque_language)));
    }
    lang_lines words{};
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", amount);
    lang_load(words, language, text, words_form ? words_form : "", 1);
    // The form takes the third and fourth of the loaded lines, hence the offset of 2.
    for (int i = 0; i < 2; ++i) std::snprintf(lines[i], sizeof lines[i], "%-*.*s", 100, 100, words[2 + i].data());
}

// Resets the whole area first, so whatever is skipped below stays empty. totals, packs, texts and
// single entries of texts may be null.
void taxform_fill(taxform_area* area, const taxcode_slot* totals, const pack_slot* packs, double total,
                  double second_total, const char* number_format, const char* currency, int,
                  const char* const texts[6], const char* words_form) {
    *area = taxform_area{};
    format_number(area->total, number_format, total);
    if (totals)
        for (int i = 0; i < TAXFORM_SLOTS; ++i) {
            // Slot i always prints on line i; a free slot leaves its line empty and the later ones
            // do not move up.
            if (totals[i].code[0] == TAXFORM_FREE) continue;
            format_number(area->rates[i], number_format, totals[i].rate);
            format_number(area->bases[i], number_format, totals[i].base);
            format_number(area->taxes[i], number_format, totals[i].tax);
        }
    if (packs)
        for (int i = 0; i < TAXFORM_SLOTS; ++i) {
            if (packs[i].code[0] == TAXFORM_FREE) continue;
            field_set(area->pack_codes[i], field_text(packs[i].code));
            field_set(area->pack_descs[i], field_text(packs[i].description));
            std::snprintf(area->pack_counts[i], sizeof area->pack_counts[i], "%d", packs[i].count);
        }
    // Only the first total is put into words, and only when a currency is given.
    if (currency && !trim(currency).empty()) taxform_words(area->words, total, currency, words_form);
    for (int i = 0; i < 6; ++i) field_set(area->texts[i], texts && texts[i] ? texts[i] : "");
    format_number(area->second_total, number_format, second_total);
    format_number(area->total_again, number_format, total);
}

// ---------------------------------------------------------------- tax reporting rows

int taxrep_row(double amount, const char* prefix, const char* reference, const char* text1, const char* text2) {
    char key[RECORD_KEY_MAX + 1];
    // The key is four characters of prefix and ten of reference, blank-padded: "SI" and "INV1"
    // give "SI  INV1" and six blanks.
    std::snprintf(key, sizeof key, "%-4.4s%-10.10s", prefix ? prefix : "", reference ? reference : "");
    cetaxrph_row row{};
    row_lock_policy policy;
    policy.give_up = [&] { runlog_write(fmsg("taxrep_locked", std::string(key))); };
    const int status = wait_for_row_lock(
        [&] {
            char k[RECORD_KEY_MAX + 1];
            std::snprintf(k, sizeof k, "%s", key);
            FileRead(FILE_TAXRPH, SLOT, 'D', 1, k, 1, &row, 0);
            return errcode;
        },
        policy);
    // MISSING passes, since it leads to a new row. A lock that was not released, or another error,
    // returns 0 before anything is written.
    if (status == LOCKED || (status < 0 && status != MISSING)) return 0;
    const bool found = status >= 0;
    // The key fields are filled only for a new row; a found one already carries them.
    if (!found) {
        row = cetaxrph_row{};
        field_pad(row.prefix, sizeof row.prefix, prefix ? prefix : "");
        field_set(row.reference, rtrim(field_text(reference ? reference : "", 10)));
    }
    field_set(row.text1, field_text(text1 ? text1 : "", 9));
    field_set(row.text2, field_text(text2 ? text2 : "", 9));
    // The amount replaces the stored one and is not added to it: 10 and then 25 leave 25.
    row.amount = amount;
    // The result is taken before the unlock, so the caller learns how the write went.
    const int ok = found ? FileRewrite(FILE_TAXRPH, SLOT, &row) : FileWrite(FILE_TAXRPH, SLOT, &row, 0);
    const errcode_kept kept;
    FileUnlock(FILE_TAXRPH, SLOT);
    return ok;
}

// Returns the number after the highest one used for the prefix and reference, or 0 when 999 is
// taken. key needs 18 bytes and nothing is written to the file.
int taxrep_next_key(char* key, const char* prefix, const char* reference) {
    char lead[16];
    std::snprintf(lead, sizeof lead, "%-4.4s%-10.10s", prefix ? prefix : "", reference ? reference : "");
    // key holds the bare prefix and reference until a number is found, so the caller can still log
    // it after a 0.
    std::snprintf(key, 18, "%s", lead);
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s999", lead);
    cetaxrpd_row row{};
    // Looks for number 999 itself, then for the nearest row before it, which finds the highest
    // number without walking through them all.
    bool ok = FileRead(FILE_TAXRPD, 1, 'D', 1, k, 0, &row, 0) != 0;
    if (!ok) ok = FileRead(FILE_TAXRPD, 1, 'P', 1, k, 0, &row, 0) != 0 && errcode == 0;
    int next = 1;
    // The row before may belong to another reference, so its first 14 bytes are compared with the
    // lead. After "SI  INV1      007" the next is 8; without a match it stays 1.
    if (ok && std::memcmp(&row, lead, 14) == 0) next = std::atoi(std::string(field_text(row.sequence)).c_str()) + 1;
    if (next > 999) return 0;
    std::snprintf(key, 18, "%.14s%03u", lead, static_cast<unsigned>(next) % 1000u);
    return next;
}

// Adds one detail row under the next free number. With the numbers used up it logs the key, sets
// errcode to DUPLICATE and returns 0.
int taxrep_line(const char* prefix, const char* reference, const opdet_row* line, const opdet_x* tax,
                const char* code, const char* code2, double rate, int decimals) {
    char key[18];
    if (!taxrep_next_key(key, prefix, reference)) {
        runlog_write(fmsg("numbers_exhausted", std::string(key)));
        errcode = DUPLICATE;
        return 0;
    }
    cetaxrpd_row row{};
    // The parts are copied from the built key, already padded, so the stored row matches what
    // taxrep_next_key compares.
    std::memcpy(row.prefix, key, 4);
    std::memcpy(row.reference, key + 4, 10);
    field_set(row.sequence, std::string_view(key + 14, 3));
    std::snprintf(row.stock_key, sizeof row.stock_key, "%-2.2s%-20.20s", line->warehouse, line->product);
    field_set(row.tax_reference, rtrim(field_text(tax->use_code)));
    field_set(row.line_code, rtrim(field_text(line->vat_code)));
    field_set(row.excise_code, rtrim(field_text(tax->excise_code)));
    field_set(row.code, rtrim(field_text(code ? code : "", 3)));
    field_set(row.code2, rtrim(field_text(code2 ? code2 : "", 2)));
    field_set(row.inclusive, field_text(tax->excise_included, 1));
    field_set(row.indicator, field_text(line->vat_inclusive, 1));
    // A rate that rounds to 0 at six decimals counts as 1, which avoids a division by zero and
    // leaves the amounts unconverted.
    const double r = pellround(rate, 6, 0) == 0 ? 1 : pellround(rate, 6, 0);
    row.line_amount = line->net_value;
    row.excise_amount = tax->excise_amount;
    // A net value of 110 at rate 2 is stored as 55.
    row.line_amount_cur = pellround(row.line_amount / r, decimals, 0);
    row.excise_amount_cur = pellround(row.excise_amount / r, decimals, 0);
    row.line_amount2 = line->vat_amount;
    row.excise_rate = tax->excise_rate;
    // Despite the field's name this is the VAT rate, not an amount.
    row.line_amount3 = line->vat_rate;
    return FileWrite(FILE_TAXRPD, SLOT, &row, 0);
}
