/*
 * Works out and presents the tax of order lines. Tax is summed by code into a table the caller
 * owns, an order's lines are totalled from the database, and amounts are split into net and gross,
 * a split the price texts reuse for each pair of prices. The tax form only displays texts it is
 * given. Two values here outlive a call: the last order total and the registered keeper function,
 * which must be set before the form is shown if it is to receive the texts.
 */
#include "common/orders/order_tax/tax_details.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/ledgers/vat/vat.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "extensions/sales.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_orders.h"

namespace {

// Shared by all callers: each order_lines_value run overwrites it, whichever order or handle was
// used.
double lines_total = 0;
opdet_saved_line_state_fn saved_line_state = nullptr;

// Drops trailing blanks so that a padded field and a plain text compare equal: "S  " and "S" both
// give "S".
std::string code_of(const char* code, size_t width) { return std::string(rtrim(field_text(code, width))); }

// True when format takes exactly one double: one conversion of f, e or g
// with flags, width and precision only, and any other '%' doubled.
bool one_double_format(const char* format) {
    if (!format) return false;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        // The end of the text is tested first because strchr also matches the terminating null;
        // "100%" would otherwise count as a conversion and the loop would run past the end. A '*'
        // or a length letter is refused here too, since neither is skipped above.
        if (!*p || !std::strchr("fFeEgG", *p)) return false;
        ++conversions;
    }
    return conversions == 1;
}

// The format reaches snprintf only when ok is true, so ok must include the result of
// one_double_format. Longer results are cut to 20 characters plus the null.
void put_amount(char* text, const char* format, bool ok, double amount) {
    if (ok)
        std::snprintf(text, TAX_PRICE_TEXT, format, amount);
    else
        std::snprintf(text, TAX_PRICE_TEXT, "%s", "");
}

}  // namespace

void tax_table_clear(tax_rate_slot* table) {
    for (int i = 0; i < TAX_RATE_SLOTS; ++i) {
        table[i] = tax_rate_slot{};
        // The mark has to follow the reset, which would wipe it. tax_accumulate relies on it, so a
        // table must be cleared before its first line is added.
        table[i].code[0] = '}';
    }
}

void tax_accumulate(const char* code, double rate, double taxable, double tax, tax_rate_slot* table,
                    double second_base) {
    const std::string wanted = code_of(code ? code : "", 3);
    tax_rate_slot* slot = nullptr;
    // Slots fill from the front without gaps, so the first free one proves that the code is not
    // further on. A slot found by its code keeps the rate it was taken with.
    for (int i = 0; i < TAX_RATE_SLOTS && !slot; ++i) {
        if (table[i].code[0] == '}') {
            slot = &table[i];
            field_set(slot->code, wanted);
            slot->rate = rate;
        } else if (code_of(table[i].code, sizeof table[i].code) == wanted) {
            slot = &table[i];
        }
    }
    // An eleventh code has no slot of its own: it adds into the first.
    if (!slot) slot = &table[0];
    slot->taxable += taxable;
    slot->tax += tax;
    slot->second_base += second_base;
    if (using_da0464()) slot->taxable_plus_tax += taxable + tax;
}

double order_lines_value(const char* order, int handle) {
    lines_total = 0;
    char key[RECORD_KEY_MAX + 1];
    // Pads or cuts the order number to exactly ten characters, so "A1" cannot match the lines of
    // "A1'".
    std::snprintf(key, sizeof key, "%-10.10s", order ? order : "");
    // The comparison uses its own copy, so it does not depend on what the reads do to key.
    const std::string prefix(key, 10);
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row line{};
    while (ARead(handle, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0 &&
           std::memcmp(line.line_key, prefix.data(), 10) == 0) {
        // The quantity only decides whether the line counts. A net value of 100 with quantity 5
        // adds 100, not 500.
        if (line.line_type[0] != 'C' && line.despatched_qty != 0)
            lines_total += value_unless_b_line(&line, line.net_value);
    }
    return lines_total;
}

double order_lines_total() { return lines_total; }

// The sources of the tax are tried in a fixed order, DA0418 before DA0263. Neither of these two
// uses amount, so under them different amounts of one line get the same tax.
void line_net_gross(double amount, opdet_row* line, const ophead_row* header, int decimals, double* net,
                    double* gross, const opdet_x* line_x, line_vat_rates* rates) {
    double tax = 0;
    if (using_da0418())
        tax = aus_line_tax_value(line, decimals, header);
    else if (using_da0263())
        tax = line->vat_amount + line->second_vat_amount;
    else if (rates)
        tax = line_vat_amount_kept(amount, line, decimals, line_x, *rates);
    else
        tax = line_vat_amount(amount, line, decimals, line_x);
    // With a tax of 20, an inclusive 120 gives net 100 and gross 120; an exclusive 100 gives the
    // same pair.
    if (line->vat_inclusive[0] == 'Y') {
        *net = amount - tax;
        *gross = amount;
    } else {
        *net = amount;
        *gross = amount + tax;
    }
}

void line_price_texts(char (*first)[TAX_PRICE_TEXT], char (*second)[TAX_PRICE_TEXT], char (*third)[TAX_PRICE_TEXT],
                      int decimals, const char* format, opdet_row* line, const ophead_row* header,
                      const opdet_x* line_x, int show) {
    const bool ok = one_double_format(format);
    // Net and gross of a pair of prices, in the order net a, gross a, net
    // b, gross b.
    line_vat_rates rates;
    // One rates object serves every pair, which is sound because all the amounts belong to the
    // same line.
    const auto pair = [&](double a, double b, double out[4]) {
        line_net_gross(a, line, header, decimals, &out[0], &out[1], line_x, &rates);
        line_net_gross(b, line, header, decimals, &out[2], &out[3], line_x, &rates);
    };
    double values[4];
    pair(line->price_list_price, line->price_net_price, values);
    for (int i = 0; i < 4; ++i) put_amount(third[i], format, ok, values[i]);

    pair(line->list_price, line->net_price, values);
    // A factor of 0 is treated like 1: the sell prices are not read and both sets show the same
    // values. Only this branch looks at show.
    if (line->unit_factor == 0 || line->unit_factor == 1) {
        for (int i = 0; i < 4; ++i) {
            put_amount(first[i], format, ok && show, values[i]);
            put_amount(second[i], format, ok, values[i]);
        }
        return;
    }
    // Must be written before the next call of pair, which overwrites values.
    for (int i = 0; i < 4; ++i) put_amount(first[i], format, ok, values[i]);
    pair(line->sell_list_price, line->sell_net_price, values);
    for (int i = 0; i < 4; ++i) put_amount(second[i], format, ok, values[i]);
}

void tax_set_saved_line_state(opdet_saved_line_state_fn fn) {
    hook_note("tax_set_saved_line_state", fn != nullptr);
    saved_line_state = fn;
}

void line_tax_show(const line_tax_texts& texts) {
    const auto text = [](const char* t) { return std::string_view(t ? t : ""); };
    const bool india = using_legal_paper_india() != 0;
    const bool assessable = using_da0483() != 0;
    const bool surcharge = using_da0691() != 0;
    // Either project switches the supplementary form of second VAT off, even with OPSUPPVAT set;
    // the prompt below follows the same precedence, assessable value before surcharge.
    const bool supplementary = syskey_yes("OPSUPPVAT", "00") && !assessable && !surcharge;
    const bool second = supplementary || assessable || surcharge;
    const char* form = second ? "svat_details" : "vat_details";
    {
        app_context_scope app("op", "tax_details", 10);
        openform(form);
        putfield(form, "vatind", text(texts.vat_indicator));
        putfield(form, "vat", text(texts.vat));
        putfield(form, "gross", text(texts.gross));
        putfield(form, "vatpc", text(texts.vat_rate));
        putfield(form, "icms_tax_rate", text(texts.icms_tax_rate));
        putfield(form, "icms_disc_rate", text(texts.icms_disc_rate));
        putfield(form, "icms_tax_amt", text(texts.icms_tax_amount));
        putfield(form, "icms_disc_amt", text(texts.icms_disc_amount));
        putfield(form, "excise_rate", india ? text(texts.excise_rate) : "");
        putfield(form, "excise_amount", india ? text(texts.excise_amount) : "");
        putfield(form, "excise_included", india ? text(texts.excise_included) : "");
        if (second) {
            putfield(form, "svat", text(texts.second_vat));
            putfield(form, "svatpc", text(texts.second_rate));
            const char* prompt = assessable ? "VAT_on_core" : surcharge ? "tax_surch_prompt" : "supplementary";
            putfield(form, "supp_core_prompt", fmsg(prompt));
        }
        if (assessable) {
            putfield(form, "assess_value_prompt", fmsg("assess_value_prompt"));
            putfield(form, "assess_value", text(texts.assessable_value));
            putfield(form, "sec_goods_value", text(texts.second_goods_value));
        }
        flushscr();
    }
    // Runs after the application scope has closed. The keeper gets the caller's pointers as they
    // are, nulls included, not the blanks shown on the form.
    if (using_da0659() && saved_line_state)
        saved_line_state(2, texts.vat_indicator, texts.vat, texts.gross);
}

int vat_default_code_check() {
    char code[4];
    // Three characters and the null fill code exactly, so a longer key value is cut first.
    field_set(code, std::string_view(syskey_get("OPVATCODE", "01")).substr(0, 3));
    return vat_code_check(code, nullptr, VAT_CHECK_DEFAULT, 0, using_da0370() ? "R " : "", nullptr);
}

double wholesale_tax_amount(double quantity, const opdet_row* line, const ophead_row* header, double fallback_rate,
                            int decimals, double unit_price) {
    if (!using_da0418()) return 0;
    const std::string code = code_of(line->vat_code, sizeof line->vat_code);
    double rate = 0;
    // "E" and "Q" skip the lookup, so the fallback rate never applies to them.
    if (code != "E" && code != "Q" && !vat_rate(line->vat_code, &rate, VAT_CHECK_SILENT)) rate = fallback_rate;
    const bool wholesale_order = header && header->cust_code2[0] == 'W';
    // At 20 per cent, a price of 50 and a quantity of 3 give 30 on a wholesale order, while a line
    // value of 100 gives 20 elsewhere. A null header counts as not wholesale.
    const double amount = wholesale_order && line->net_value != 0 ? unit_price * quantity * rate / 100
                                                                  : line->net_value * rate / 100;
    return pellround(amount, decimals, 0);
}
