// The decimal block, the order's VAT and discount VAT, rounded line VAT,
// the order totals in the header and the discount-percent text.
#include "common/orders/order_values/order_values.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/ledgers/rounding_rules/rounding_rules.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_tax/order_tax.h"
#include "common/orders/order_tax/tax_details.h"
#include "common/orders/order_totals/order_totals.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/vat.h"
#include "tables/vat_register.h"

namespace {

// The file number and slot that read_customer passes for its customer reads. The header rewrite in
// oi_store_order_totals opens under slot 2 instead.
constexpr int CUSTOMER_FILE = 18;
constexpr int CUSTOMER_SLOT = 1;
constexpr int HEADER_LOCK_SLOT = 2;

// A field holding only spaces counts as blank just as an empty one does, so callers need not care
// whether the field was padded.
bool blank_text(const char* s, size_t width) { return trim(field_text(s, width)).empty(); }

// Only trailing spaces are dropped, and the callers compare the result exactly, so a switch must
// read "YES" in capitals with nothing before it. The text is a string of its own and can be held
// across later key reads.
std::string key_text(const char* name) { return std::string(rtrim(syskey_value(name))); }

// Reads the customer of an account; true when found.
bool read_customer(const char* account, slcust_row& c) {
    char key[RECORD_KEY_MAX + 1];
    // The key is padded with spaces and cut to eight characters, so account "AB12" is looked up as
    // "AB12" and four spaces.
    std::snprintf(key, sizeof key, "%-8.8s", account);
    return FileRead(CUSTOMER_FILE, CUSTOMER_SLOT, 'D', 1, key, 0, &c, 0) != 0;
}

// Both buffers must hold 8 bytes. Two decimals give "%20.2f" and "N20.2"; ten decimals give
// "%20.10f", which with its terminator just fills the buffer. A three-digit count would lose the
// closing 'f'.
void format_pair(char* format, char* picture, int decimals) {
    std::snprintf(format, 8, "%%20.%df", decimals);
    std::snprintf(picture, 8, "N20.%d", decimals);
}

// The currency's rate against the base currency for the period of the
// block and today; true when there is one (published in curr_rate_now).
bool period_rate(const order_decimal_formats& f, const char* currency) {
    const std::string date = datconv(today());
    const int r = currency_period_rate(currency, f.year, f.base_currency, f.currency_type, f.period, date.c_str(), "");
    // Results 0 and -2 both count as a rate found; every other result counts as none.
    return r == 0 || r == -2;
}

// The base-currency value of an amount at the rate just found.
double to_base(double amount, int decimals) {
    // A stored rate of zero is taken as 1, which leaves the amount as it is and avoids a division
    // by zero.
    const double rate = curr_rate_now.rate == 0 ? 1.0 : curr_rate_now.rate;
    // The operator gives the direction: with rate 1.25 an amount of 100 becomes 125 for '/', and
    // 80 for any other operator. The rate comes from curr_rate_now, so period_rate must have
    // succeeded just before, with no other rate lookup in between.
    const double base = curr_rate_now.operator_ == '/' ? amount * rate : amount / rate;
    return pellround(base, decimals);
}

// It lives across calls and starts at 0, so that is the answer until a first VAT code has been
// found.
double last_discount_rate = 0;  // the rate found last in the run

// Where rates go through the conversion by currency type: true when the
// currency converts into the base currency for the block's period today.
bool converts_by_type(const order_decimal_formats& f, const char* currency) {
    const std::string date = datconv(today());
    // Only the return code is used here. Callers on this path take the decimals from
    // currency_dec_places, not from curr_rate_now.
    return curr_convert_by_type(currency, f.base_currency, f.currency_type, f.year, f.period, date.c_str(), "", 0,
                                0) == 0;
}

}  // namespace

int oi_value_decimals(const order_decimal_formats& formats) {
    return formats.currency_values ? formats.currency_dp : formats.value_dp;
}

// Call this again whenever stock_unit_dp or line_unit_dp changes, because the format texts do not
// follow the numbers by themselves. The third quantity format, built from qty_dp, is left alone.
void oi_line_formats(order_decimal_formats& formats) {
    format_pair(formats.qty_format[0], formats.qty_picture[0], formats.stock_unit_dp);
    format_pair(formats.qty_format[1], formats.qty_picture[1], formats.line_unit_dp);
}

// The order of steps matters: the local decimals, period, year, currency type and base currency
// must be in the block before oi_currency_formats, which starts from the local decimals and looks
// up the rate with the rest.
int oi_order_formats_load(order_decimal_formats& formats, const char* currency) {
    order_decimal_formats& f = formats;
    // Everything is cleared, including price_entry, nominal_validation and net_price, so callers
    // set those afterwards. The currency argument must not point into this same block, or it would
    // be blanked here before it is used.
    f = order_decimal_formats{};
    f.local_dp = syskey_int("LOCALDEC", "00");
    f.qty_dp = f.stock_unit_dp = f.line_unit_dp = syskey_int("STQTYDEC", "00");
    f.value_dp = syskey_int("STVALDEC", "00");
    std::snprintf(f.qty_format[2], sizeof f.qty_format[2], "%%20.%df", f.qty_dp);
    std::snprintf(f.qty_picture[2], sizeof f.qty_picture[2], "N20.%d", f.qty_dp);
    std::snprintf(f.value_format, sizeof f.value_format, "%%20.%df", f.value_dp);
    std::snprintf(f.value_picture, sizeof f.value_picture, "N20.%d", f.value_dp);
    // The precision cuts a longer key value to the field's length: three characters here, two for
    // the year and the currency type.
    std::snprintf(f.period, sizeof f.period, "%.3s", syskey_get("SLPERIOD", "00"));
    std::snprintf(f.year, sizeof f.year, "%.2s", syskey_get("SLYEAR", "00"));
    std::snprintf(f.currency_type, sizeof f.currency_type, "%.2s", syskey_get("SLCURRTYPE", "00"));
    std::snprintf(f.base_currency, sizeof f.base_currency, "%.3s", syskey_get("BASECURR", "00"));
    f.currency_values = key_text("OPCURECDEC") == "YES" ? -1 : 0;
    oi_line_formats(f);
    return oi_currency_formats(f, currency);
}

// ---------------------------------------------------------------- order VAT

void oi_settlement_vat(ophead_row& header, opdet_row& line, double goods_total, oi_vat_totals& totals, int decimals,
                       opdetl_row* legal_line, const opheadl_row* legal_header, const opdet_x* line_x,
                       int document_mode) {
    line_tax_flags flags;
    flags.split_on = syskey_yes("OPSPLITVAT", "00") ? 1 : 0;
    flags.settlement_off = syskey_yes("CESETTDISC", "00") ? 1 : 0;
    flags.settlement_on = syskey_yes("OPSMTDISC", "00") ? 1 : 0;
    flags.document_mode = document_mode;

    // Only the first status byte is swapped, and it is put back right after the calculation,
    // before anything else can look at the header.
    const char kept = header.status[0];
    header.status[0] = 'C';
    line_tax_amounts a;
    line_tax_calc(a, header, line, goods_total, decimals, flags, legal_header, legal_line, line_x);
    header.status[0] = kept;

    const bool india = using_legal_paper_india() != 0;
    // Each line is rounded before it is added, so the totals are sums of rounded amounts: two
    // lines of 0.126 at two decimals add up to 0.26, not 0.25.
    auto add = [&](double amount) { return value_unless_b_line(&line, pellround(amount, decimals)); };
    totals.net += add(a.net);
    // The line's gross is rounded once from its unrounded parts, so it can differ from the rounded
    // parts by a last digit: net 10.004 and VAT 2.004 give 12.01, while net and VAT go in as 10.00
    // and 2.00.
    totals.gross += add(a.net + a.vat + a.second_vat + (india ? a.excise : 0.0));
    totals.vat += add(a.vat);
    totals.second_vat += add(a.second_vat);
    // The legal-paper difference is added as stored, without going through the rounding lambda.
    if (legal_line && using_legal_paper_doc()) {
        totals.legal += legal_line->icms_value - legal_line->icms_discount;
    }
    if (india) totals.excise += add(a.excise);
}

// The key's narrative code is checked first, then combined with the order's VAT code in the matrix
// to get the VAT code whose rate counts. A VAT code that fails its check also leaves the rate
// found last as the answer.
double oi_discount_vat_rate(const char* order_vat_code) {
    char value[32] = {};
    if (!syskey_copy("OPDISCVAT", value) || trim(value).empty()) return 0;
    char code[11];
    // The narrative check gets the code padded to ten characters, while the matrix lookup below
    // gets it without the trailing spaces.
    std::snprintf(code, sizeof code, "%-10.10s", value);
    if (!narr_code_check("005", code, 0, 0)) return last_discount_rate;
    char trimmed[11];
    field_set(trimmed, rtrim(code));
    char vat_code[11] = {};
    vat_matrix_lookup(vat_code, order_vat_code, trimmed, trimmed);
    cevat_row row{};
    const char* ledgers = using_project("DA0370", 0) ? "R " : "";
    if (vat_code_check(vat_code, &row, VAT_CHECK_SILENT, 0, ledgers, nullptr)) last_discount_rate = row.rate;
    return last_discount_rate;
}

// The discount's sign carries through. With an order discount of -50 at 20 percent, v is -10, so a
// gross of 600 with VAT of 100 becomes 590 with 90. Only the VAT share changes: the discount
// itself is not taken off the gross here.
int oi_line_vat(const ophead_row& header, double* gross, double* vat, int decimals, const ophead_x* header_x) {
    if (syskey_yes("OPSPLITVAT", "00")) return 0;
    // The VAT code of the order is read from the header's customer_code field.
    const double rate = oi_discount_vat_rate(header.customer_code);
    const double d = pellround(header.order_discount, decimals);
    double v = pellround(rate * d / 100.0, decimals);
    if (using_legal_paper_india()) {
        // Excise is worked out and rounded first, then taxed with the discount: -50 at 10 percent
        // excise gives -5, and 20 percent of -55 gives -11 instead of -10. Without header_x the
        // lookup is made with an empty excise type.
        const double excise_rate = excise_disc_rate(header_x ? header_x->excise_type : "");
        const double x = pellround(excise_rate / 100.0 * d, decimals);
        v = pellround((d + x) * rate / 100.0, decimals);
    }
    *gross -= *vat;
    *vat += v;
    *gross += pellround(*vat, decimals);
    return 1;
}

// The result is a factor to multiply by, in the same direction as to_base. Callers must preset
// *decimals, since it stays untouched when no rate or conversion is found.
double oi_vat_rounding_rate(const order_decimal_formats& formats, int* decimals) {
    if (using_project("DA0659", 0)) {
        if (converts_by_type(formats, formats.currency)) *decimals = currency_dec_places(formats.currency);
        return 0;
    }
    if (!period_rate(formats, formats.currency)) {
        fpopmsg("rate_missing", formats.year, formats.currency, formats.currency_type);
        return 0;
    }
    *decimals = curr_rate_now.decimals;
    const double rate = curr_rate_now.rate == 0 ? 1.0 : curr_rate_now.rate;
    // Rate 1.25 gives 1.25 for '/' and 0.8 otherwise. With EXCHROUND on, a reciprocal such as that
    // of 3 is cut to 0.333333.
    double result = curr_rate_now.operator_ == '/' ? rate : 1.0 / rate;
    if (syskey_yes("EXCHROUND", "00")) result = pellround(result, 6);
    return result;
}

double oi_line_vat_rounded(const opdet_row& line, order_decimal_formats& formats) {
    double amount = line.vat_amount;
    const bool local = blank_text(formats.currency, sizeof formats.currency);
    // Any value that is not blank in OPVATROUND counts as set, whatever it says. Orders in a
    // foreign currency go on to the rule regardless.
    if (!key_text("OPVATROUND").empty() && local) return amount;
    double rate = 1.0;
    // The local decimals are the fallback for when oi_vat_rounding_rate finds nothing and leaves
    // the variable alone.
    int decimals = formats.local_dp;
    if (!local) rate = oi_vat_rounding_rate(formats, &decimals);
    // A CEVATROUND key that exists but is blank passes an empty mode; ROUND_NONE is used only when
    // the key is missing.
    std::string mode = syskey_exists("CEVATROUND") ? key_text("CEVATROUND") : std::string(ROUND_NONE);

    char code[5] = {};
    field_set(code, rtrim(field_text(line.vat_code)));
    const std::string order_code = key_text("OPVATCODE");
    // A line code that fails the check is replaced by the default from OPVATCODE. When both are
    // equal the check is skipped, as the outcome would be the same code.
    if (order_code == code || !vat_code_check(code, nullptr, VAT_CHECK_SILENT, 0, "R ", nullptr))
        field_set(code, order_code);
    cerrule_row rule{};
    if (!round_rule_apply(code, &rule, 0)) return amount;
    double base = 0;
    // The amount is rounded in place and becomes the result; the base value is only there because
    // the call needs somewhere to put it.
    round_by_rule(&amount, &base, reinterpret_cast<const char*>(&rule), rate, formats.local_dp, decimals, mode.c_str(),
                  local ? "" : formats.currency);
    return amount;
}

// ---------------------------------------------------------------- totals

void oi_order_totals_put(ophead_row& h, const double totals[11]) {
    h.net_total = totals[3];
    h.gross_total = totals[4];
    h.lines_total = totals[0];
    // The base values are zeroed first, so a missing customer or rate leaves zeros and not the
    // figures of an earlier calculation.
    h.base_net_total = h.base_gross_total = h.base_lines_total = h.base_order_discount = 0;
    slcust_row c{};
    if (!read_customer(h.customer, c)) return;
    const std::string_view currency = trim(field_text(c.currency));
    // The keys of the rate are read only for a customer in a currency of
    // his own: line entry puts the totals at every line.
    order_decimal_formats f{};
    if (!currency.empty()) field_set(f.base_currency, syskey_value("BASECURR"));
    // A customer without a currency, or with the base currency itself, needs no rate: the base
    // values are plain copies.
    if (currency.empty() || currency == trim(f.base_currency)) {
        h.base_net_total = h.net_total;
        h.base_gross_total = h.gross_total;
        h.base_lines_total = h.lines_total;
        h.base_order_discount = h.order_discount;
        return;
    }
    field_set(f.period, std::string_view(syskey_value("SLPERIOD")).substr(0, 3));
    field_set(f.year, syskey_value("SLYEAR"));
    field_set(f.currency_type, syskey_value("SLCURRTYPE"));
    // The currency is a view into the customer row and has no terminator of its own, so it is
    // copied to a string for the call. The conversions below rely on the rate this call publishes.
    if (period_rate(f, std::string(currency).c_str())) {
        const int dp = syskey_int("LOCALDEC", "00");
        h.base_net_total = to_base(h.net_total, dp);
        h.base_gross_total = to_base(h.gross_total, dp);
        h.base_lines_total = to_base(h.lines_total, dp);
        h.base_order_discount = to_base(h.order_discount, dp);
    }
}

int oi_store_order_totals(const char* order_number, const double totals[11]) {
    // The header is read and rewritten through a handle of the service's
    // own: the caller (order entry, line entry) holds the header through
    // the shared one, and keeps it held after this rewrite and unlock.
    const int handle = FileOpen(OPHEAD_FILE, HEADER_LOCK_SLOT);
    if (handle < 0) return 0;
    ophead_row h{};
    ophead_x hx{};
    // The read asks for the lock, and a failure returns before anything is calculated or written.
    if (!ophead_read(handle, order_number, 1, h, hx)) return 0;
    oi_order_totals_put(h, totals);
    const int ok = ophead_rewrite(handle, h, hx);
    // Created after the rewrite and before the unlock, so that the unlock cannot replace the
    // rewrite's errcode that the caller may want to inspect. The unlock runs whether or not the
    // rewrite worked.
    const errcode_kept keep;
    dbi_unlock(handle, 0);
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------- the decimal block

int oi_currency_formats(order_decimal_formats& formats, const char* currency) {
    // The local decimals and formats go in first, so a blank currency or a missing rate still
    // leaves a usable block.
    formats.currency_dp = formats.local_dp;
    format_pair(formats.currency_format, formats.currency_picture, formats.currency_dp);
    field_set(formats.currency, rtrim(currency ? currency : ""));
    if (blank_text(formats.currency, sizeof formats.currency)) return 1;
    const bool by_type = using_project("DA0659", 0) != 0;
    if (by_type ? converts_by_type(formats, formats.currency) : period_rate(formats, formats.currency)) {
        formats.currency_dp = by_type ? currency_dec_places(formats.currency) : curr_rate_now.decimals;
        format_pair(formats.currency_format, formats.currency_picture, formats.currency_dp);
        return 1;
    }
    // The current "module/application": the application is after the '/'.
    const std::string current = msg_application();
    // Without a '/' the find gives npos, and adding 1 wraps it to 0, so the whole text is taken as
    // the application.
    const std::string app = current.substr(current.find('/') + 1);
    if (key_text("OPWARNCURR") == "FORBIDDEN" && (app == "order_entry" || app == "invoice_entry"))
        aborterr(fmsg("rate_missing", formats.year, formats.currency, formats.currency_type));
    if (by_type) return 0;
    fpopmsg("rate_missing", formats.year, formats.currency, formats.currency_type);
    // The currency is blanked only after the pop-up has shown it. From then on the block reads as
    // one for the local currency, matching the local decimals already set.
    formats.currency[0] = '\0';
    return 0;
}

// Unlike oi_order_formats_load, this takes the currency from the customer and also has a side
// effect on file, so it is no plain getter.
int oi_decimal_formats(const ophead_row& header, order_decimal_formats& formats) {
    formats = order_decimal_formats{};
    formats.local_dp = syskey_int("LOCALDEC", "00");
    formats.qty_dp = syskey_int("STQTYDEC", "00");
    formats.stock_unit_dp = formats.line_unit_dp = formats.qty_dp;
    formats.value_dp = syskey_int("STVALDEC", "00");
    formats.currency_dp = formats.local_dp;
    // All three quantity formats start from STQTYDEC; the stock-unit and line-unit ones can be
    // rebuilt later with oi_line_formats.
    for (int i = 0; i < 3; ++i) format_pair(formats.qty_format[i], formats.qty_picture[i], formats.qty_dp);
    format_pair(formats.value_format, formats.value_picture, formats.value_dp);
    format_pair(formats.currency_format, formats.currency_picture, formats.currency_dp);
    field_set(formats.period, syskey_value("SLPERIOD"));
    field_set(formats.year, syskey_value("SLYEAR"));
    field_set(formats.currency_type, syskey_value("SLCURRTYPE"));
    field_set(formats.base_currency, syskey_value("BASECURR"));
    formats.currency_values = syskey_yes("OPCURECDEC", "00") ? -1 : 0;
    slcust_row c{};
    // When the customer is missing, the block still holds complete local formats, but no totals
    // are calculated.
    if (!read_customer(header.customer, c)) return 0;
    // The result is not checked: a currency without a rate still goes on to the totals and returns
    // 1.
    oi_currency_formats(formats, std::string(rtrim(field_text(c.currency))).c_str());
    // The header on file gets the totals of its lines as they stand.
    ophead_row h = header;
    order_totals totals;
    order_line_counts counts;
    // This needs the finished block, so it comes last. It works on a copy of the header, and the
    // caller's own header does not receive the new totals.
    oi_calc_order_totals(0, h, totals, formats, -1, counts, 0, 0, nullptr);
    return 1;
}

// ---------------------------------------------------------------- texts

void oi_vat_detail_values(char texts[15][21], opdet_row& line, int show, int decimals, const ophead_row& header,
                          order_decimal_formats& formats, int document_mode, opdetl_row* legal_line,
                          const opheadl_row* legal_header, const opdet_x* line_x) {
    (void)header;
    // Every text is emptied first, so the groups skipped below show as blank and never hold
    // leftovers from another line.
    for (int i = 0; i < 15; ++i) texts[i][0] = '\0';
    // Rounding by rule applies to invoices under DA0370 only, and the gross below is built from
    // that rounded VAT. It can bring up the missing-rate pop-up for a foreign currency.
    const double vat = (using_project("DA0370", 0) && document_mode == TAX_DOC_INVOICE)
                           ? oi_line_vat_rounded(line, formats)
                           : line.vat_amount;
    const bool india = using_legal_paper_india() && line_x;
    double gross = line.net_value + vat + line.second_vat_amount + (india ? line_x->excise_amount : 0.0);
    // Each text has room for 20 characters and a terminator; a longer number is cut, not written
    // past the end.
    auto amount = [&](int i, double v) { std::snprintf(texts[i], 21, "%20.*f", decimals, v); };
    auto rate = [&](int i, const char* fmt, double v) { std::snprintf(texts[i], 21, fmt, v); };
    std::snprintf(texts[0], 21, "%s", std::string(field_text(line.vat_inclusive)).c_str());
    amount(1, vat);
    amount(2, gross);
    rate(3, "%20.3f", line.vat_rate);
    amount(4, line.second_vat_amount);
    rate(5, "%20.3f", line.second_vat_rate);
    if (legal_header) {
        rate(6, "%20.6f", legal_header->icms_rate);
        rate(7, "%20.6f", legal_header->icms_disc_rate);
    }
    if (legal_line) {
        amount(8, legal_line->icms_value);
        amount(9, legal_line->icms_discount);
    }
    if (india) {
        rate(10, "%20.6f", line_x->excise_rate);
        amount(11, line_x->excise_amount);
        std::snprintf(texts[12], 21, "%s", std::string(field_text(line_x->excise_included)).c_str());
    }
    if (using_project("DA0483", 0) && line_x) {
        // The quantity follows the document: despatched for an invoice or credit, ordered for mode
        // 0, allocated for the others. The assessable value is per unit and is multiplied by it.
        const double qty = (document_mode & (TAX_DOC_INVOICE | TAX_DOC_CREDIT)) ? line.despatched_qty
                           : (document_mode == 0)                            ? line.ordered_qty
                                                                             : line.allocated_qty;
        amount(13, line_x->assess_value * qty);
        amount(14, line.net_value);
    }
    if (!show) return;
    // The texts are passed by position, so their indexes above must stay in step with the fields
    // of line_tax_texts.
    const line_tax_texts shown{texts[0],  texts[1],  texts[2],  texts[3],  texts[4],
                               texts[5],  texts[6],  texts[7],  texts[8],  texts[9],
                               texts[10], texts[11], texts[12], texts[13], texts[14]};
    line_tax_show(shown);
}

// A list price of 80 and a price of 60 give 25 and the text "25.00", or "25.00%" with the sign. A
// price above the list price gives a negative percent. A result of 0 can also mean no discount, so
// only the text tells the two cases apart.
double oi_discount_pct(char* out, double list_price, double price, int percent_sign) {
    if (using_project("DA0450", 0) && list_price > 0) {
        const double pct = pellround((list_price - price) * 100.0 / list_price, 2);
        std::snprintf(out, 21, percent_sign ? "%.2f%%" : "%.2f", pct);
        return pct;
    }
    const std::string text = fmsg("special_price");
    std::snprintf(out, 21, "%.3s", text.c_str());
    return 0;
}

// ---------------------------------------------------------------- alternative currency

