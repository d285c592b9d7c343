// The sales-tax details of an order: computing, storing and showing them.
#include "common/orders/sales_tax_window/sales_tax_window.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currencies.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/line_values/line_values.h"
#include "extensions/sales.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/popups.h"
#include "platform/screen/screen.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/sales_tax_window.h"

namespace {

constexpr int SLCUST_FILE = 18;
constexpr int SLCUSTA_FILE = 526;
constexpr int OPDET_FILE_NO = 45;
// The arrays of tax_display_block are fixed at three and its size is asserted, so this number
// cannot change on its own.
constexpr int TAX_CODES = 3;
// Codes lie in slots of 4 bytes, of which code_at reads the first 3.
constexpr int CODE_WIDTH = 4;
// Lines are read in a slot of their own so that the caller's position in
// opdet.m is kept.
constexpr int LINE_SLOT = 1;
constexpr int LOOKUP_SLOT = 3;

// Slot 1, for example, is read from bytes 4 to 6. Trailing blanks go, so a blank slot gives an
// empty string, which the callers take as no code.
std::string code_at(const char* codes, int k) { return std::string(rtrim(field_text(codes + CODE_WIDTH * k, 3))); }

void code_put(char* codes, int k, const std::string& code) { field_set(codes + CODE_WIDTH * k, CODE_WIDTH, code); }

// The key is padded to three characters, so code "A" is looked up as "A" and two blanks. Returns
// false when there is no such row.
bool read_tax_code(const std::string& code, cestax_row* row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s", code.c_str());
    *row = cestax_row{};
    return FileRead(CESTAX_FILE, LOOKUP_SLOT, 'D', 1, key, 0, row, 0) != 0;
}

// The mere presence of a row for this code and product exempts it; the contents are not looked at.
// The product must start at byte 3 of the key, hence the padding of the code.
bool exempt(const std::string& code, const char* product) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-3.3s%-20.20s", code.c_str(), product);
    cestaxe_row row{};
    return FileRead(CESTAXE_FILE, LOOKUP_SLOT, 'D', 1, key, 0, &row, 0) != 0;
}

// The foreign option: sales and withholding tax codes with foreign amounts.
bool foreign_option() { return using_da0460_da0525() != 0; }

// A customer currency that is neither the base nor the valid currency.
bool foreign_currency(const char* currency) {
    const std::string code(rtrim(field_text(currency, 4)));
    // A customer without a currency counts as trading in the home currency.
    if (code.empty()) return false;
    const std::string base(rtrim(syskey_get("BASECURR", "10")));
    const std::string valid(rtrim(syskey_get("VALIDCURR", "10")));
    return code != base && code != valid;
}

// Waits for Enter. Both windows close their form straight after this returns, so the figures stay
// up until the key comes.
void show_key_line() {
    fkeys(fmsg("press_label", getlabel(KEY_ENTER_KEY)));
    allowkey({KEY_ENTER_KEY, 0});
    WRecordSourceLocation("GETKEY", "sales_tax_window", __LINE__);
    getkey();
    allowkey({0});
}

// The one-currency window of the computed figures.
void show_single(const char codes[TAX_CODES][CODE_WIDTH], const std::string* descriptions, const double* taxable,
                 const double* tax, int decimals) {
    openform("tax_detail_display");
    putfield("tax_detail_display", "taxcodemsg", fmsg("tax_codes"));
    char line[128];
    // The heading and the tax lines use the same widths, 5 + 22 + 12 + 12 characters, to keep the
    // columns aligned.
    std::snprintf(line, sizeof line, "%-5.4s%-22.22s%12.12s%12.12s", fmsg("at_tax_code").c_str(),
                  fmsg("at_tax_desc").c_str(), fmsg("at_invoiced_amount").c_str(), fmsg("at_tax_amount").c_str());
    putfield("tax_detail_display", "head_s", line);
    for (int k = 0; k < TAX_CODES; ++k) {
        // An unused slot still writes its line, as an empty one.
        line[0] = '\0';
        if (codes[k][0] != '\0')
            std::snprintf(line, sizeof line, "%-5.4s%-22.22s%12.*f%12.*f", codes[k], descriptions[k].c_str(), decimals,
                          taxable[k], decimals, tax[k]);
        putfield("tax_detail_display", "tax_line" + std::to_string(k + 1), line);
    }
    show_key_line();
    closform("tax_detail_display");
}

std::string amount_text(double amount, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%12.*f", decimals, amount);
    return text;
}

}  // namespace

// The amount is copied bytewise because it may be unaligned in the row; amount k starts at byte 8
// * k.
double stax_amount_get(const ophead_x* block, int k) {
    double v = 0;
    std::memcpy(&v, block->stax_amount + 8 * k, sizeof v);
    return v;
}
void stax_amount_put(ophead_x* block, int k, double amount) { std::memcpy(block->stax_amount + 8 * k, &amount, 8); }
double stax_amountf_get(const ophead_x* block, int k) {
    double v = 0;
    std::memcpy(&v, block->stax_amountf + 8 * k, sizeof v);
    return v;
}
void stax_amountf_put(ophead_x* block, int k, double amount) { std::memcpy(block->stax_amountf + 8 * k, &amount, 8); }

void tax_details_window(const ophead_row* header, ophead_x* block, int mode) {
    const errcode_kept kept;
    if (!header || !block) return;
    // Has to come before the clearing below, which would wipe the stored figures it shows. Without
    // the foreign option mode 2 goes on and computes like the other modes.
    if (mode == 2 && foreign_option()) {
        tax_details_stored(header, block);
        return;
    }
    // Cleared before the customer is read, so that both early returns below leave blank codes and
    // zero in stax_amount.
    for (int k = 0; k < TAX_CODES; ++k) {
        code_put(block->stax_code, k, "");
        stax_amount_put(block, k, 0);
    }

    slcust_row customer{};
    slcust_x customer_x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%.8s", header->customer);
    FXMarkColumns(SLCUST_FILE, SLCUSTA_FILE);
    if (!FileReadx(SLCUST_FILE, LOOKUP_SLOT, -1, 'D', 1, key, 0, &customer, &customer_x, 0, sizeof customer,
                   sizeof customer_x))
        return;
    // Codes keep their slot: a customer with just a third code has empty entries before it, and
    // the tax is stored in the third place too.
    std::string codes[TAX_CODES];
    bool any = false;
    for (int k = 0; k < TAX_CODES; ++k) {
        codes[k] = code_at(customer_x.stax_code, k);
        any = any || !codes[k].empty();
    }
    if (!any) return;

    // The rate is looked up for foreign customers only, so a home customer cannot raise the
    // rate_missing pop-up.
    const bool foreign = foreign_option() && foreign_currency(customer.currency);
    const double rate = foreign ? tax_exchange_rate(customer.currency) : 1.0;

    const app_context_scope app("ce", "cetaxfns", 5);
    const int decimals = syskey_int("LOCALDEC", "01");

    double taxable[TAX_CODES] = {0, 0, 0};
    double total = 0;
    char line_key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(line_key, sizeof line_key, "%-10.10s", header->order_number);
    // A copy of the padded order number to compare against, since line_key itself is handed to the
    // reads of the walk.
    const std::string order(line_key, 10);
    opdet_row line{};
    // The bare order number sorts before the order's first line: the equal
    // read finds nothing but positions there for the walk.
    FileRead(OPDET_FILE_NO, LINE_SLOT, 'D', 1, line_key, 0, &line, 0);
    while (FileRead(OPDET_FILE_NO, LINE_SLOT, 'N', 1, line_key, 0, &line, 0)) {
        // The walk runs on into the next order's lines, so the first line with another order
        // number ends it.
        if (std::memcmp(line.line_key, order.data(), 10) != 0) break;
        if (line.line_type[0] == 'C') continue;
        const double amount = value_unless_b_line(&line, line.net_value);
        // A zero amount would change no sum; leaving here saves the exemption reads.
        if (amount == 0) continue;
        // Exempt lines count in the total as well, because the order discount is spread over all
        // the lines counted here and not just the taxed ones.
        total += amount;
        for (int k = 0; k < TAX_CODES; ++k)
            if (!codes[k].empty() && !exempt(codes[k], line.product)) taxable[k] += amount;
    }

    // The discount becomes a share of the total. With 200 taxable, 100 exempt and an
    // order_discount of -30 the factor is -30 / 300 = -0.1, and the taxable amount becomes 0.9 *
    // 200 = 180. A total that rounds to zero gives factor 0, which avoids the division and applies
    // no discount.
    const double factor = pellround(total, 5) == 0 ? 0 : header->order_discount / total;
    if (factor != 0)
        for (double& t : taxable) t = (factor + 1) * t;
    for (double& t : taxable) t = pellround(t, decimals);

    tax_display_block display{};
    char shown_codes[TAX_CODES][CODE_WIDTH] = {};
    std::string descriptions[TAX_CODES];
    double tax_amounts[TAX_CODES] = {0, 0, 0};
    for (int k = 0; k < TAX_CODES; ++k) {
        if (codes[k].empty()) continue;
        // The code is stored before its row is looked up, so a code missing from the tax table
        // still appears in the header, with the tax of 0 set by the clearing above.
        code_put(block->stax_code, k, codes[k]);
        field_set(shown_codes[k], CODE_WIDTH, codes[k]);
        field_set(display.codes[k], CODE_WIDTH, codes[k]);
        cestax_row row{};
        if (!read_tax_code(codes[k], &row)) {
            // The invoice run works the taxes out with the invoice's writes
            // open: the clerk is told once they have ended.
            fpopmsg_after_end("missing_stax_details", {codes[k]});
            continue;
        }
        descriptions[k] = std::string(rtrim(field_text(row.description)));
        // Line values are in the order's currency while threshold and minimum are held in the
        // local one, so both are converted first: at a factor of 1.25 a threshold of 100 becomes
        // 125.
        const double threshold = foreign ? row.threshold * rate : row.threshold;
        const double minimum = foreign ? row.minimum * rate : row.minimum;
        taxable[k] -= threshold;
        double tax = 0;
        if (taxable[k] > 0) {
            // An amount of 1000 less 125 leaves 875, and at a rate of 8 the tax is 70. A minimum
            // of 5 converts to 6.25 at factor 1.25: a tax of 6 would be dropped, while one equal
            // to the minimum stays.
            tax = pellround(taxable[k] * row.rate / 100, decimals);
            if (tax < minimum) tax = 0;
        }
        tax_amounts[k] = tax;
        stax_amount_put(block, k, tax);
        if (foreign) {
            field_set(display.descriptions[k], 31, descriptions[k]);
            display.tax_order[k] = pellround(tax, decimals);
            // Dividing by the factor leads back to the local currency: 70 / 1.25 = 56. The factor
            // can be 0 after its rounding in tax_exchange_rate, hence the test.
            display.tax_local[k] = rate != 0 ? pellround(display.tax_order[k] / rate, decimals) : 0;
            // Replaces the order-currency tax stored a few lines up: for a foreign order
            // stax_amount holds the local amount and stax_amountf the order's.
            stax_amount_put(block, k, display.tax_local[k]);
            stax_amountf_put(block, k, display.tax_order[k]);
            display.taxable_order[k] = pellround(taxable[k], decimals);
            display.taxable_local[k] = rate != 0 ? pellround(taxable[k] / rate, decimals) : 0;
        }
    }
    // Everything is stored by now; the modes differ only in whether a window follows.
    if (mode == 0) return;
    if (foreign) {
        display.stored_only = 0;
        display.decimals = decimals;
        tax_details_form(&display);
    } else {
        show_single(shown_codes, descriptions, taxable, tax_amounts, decimals);
    }
}

void tax_details_form(const tax_display_block* display) {
    if (!display) return;
    const bool stored = display->stored_only != 0;
    openform("tax_details");
    putfield("tax_details", "tax_code_p", fmsg("at_tax_code"));
    putfield("tax_details", "tax_desc_p", fmsg("at_tax_desc"));
    putfield("tax_details", "inv_amount_p", stored ? std::string() : fmsg("at_invoiced_amount"));
    putfield("tax_details", "tax_amount_p", fmsg("at_tax_amount"));
    putfield("tax_details", "inv_local_p", stored ? std::string() : fmsg("local"));
    putfield("tax_details", "inv_foreign_p", stored ? std::string() : fmsg("foreign"));
    putfield("tax_details", "tax_local_p", fmsg("local"));
    putfield("tax_details", "tax_foreign_p", fmsg("foreign"));
    const int d = display->decimals;
    for (int k = 0; k < TAX_CODES; ++k) {
        // Screen rows count from 1, slots from 0.
        const int row = k + 1;
        const std::string code(rtrim(field_text(display->codes[k])));
        putarray("tax_details", "tax_code", row, code);
        putarray("tax_details", "tax_desc", row, std::string(rtrim(field_text(display->descriptions[k]))));
        // Blank slots get an empty code and description but no amounts, so they do not show as
        // rows of zeros.
        if (code.empty()) continue;
        putarray("tax_details", "inv_amount", row, stored ? std::string() : amount_text(display->taxable_local[k], d));
        putarray("tax_details", "inv_amountf", row, stored ? std::string() : amount_text(display->taxable_order[k], d));
        putarray("tax_details", "tax_amount", row, amount_text(display->tax_local[k], d));
        putarray("tax_details", "tax_amountf", row, amount_text(display->tax_order[k], d));
    }
    show_key_line();
    closform("tax_details");
}

double tax_exchange_rate(const char* currency) {
    const errcode_kept kept;
    // A null currency is treated like a blank one.
    const std::string code(rtrim(field_text(currency ? currency : "", 4)));
    const std::string period(rtrim(syskey_get("SLPERIOD", "11")));
    char year[32] = "", type[32] = "", base[32] = "";
    // Fills year, type and base, which the rate lookup below needs.
    sl_currency_setup(FileOpen(0, 1), year, type, base);
    gettime();
    const int found = currency_period_rate(code.c_str(), year, base, type, period.c_str(), sysdate, "");
    // Both 0 and -2 go on to use curr_rate_now. Any other result tells the user and returns 1, so
    // the caller carries on with equal amounts in both currencies.
    if (found != 0 && found != -2) {
        // The message of this window's own texts, whoever asks.
        const app_context_scope app("ce", "cetaxfns", 5);
        fpopmsg("rate_missing", type, code, base);
        return 1;
    }
    double rate = curr_rate_now.rate;
    if (rate == 0) rate = 1;
    // A rate of 1.25 under '/' and a rate of 0.8 under another operator both give 1.25. The zero
    // rate was replaced above so that 1 / rate is defined.
    double factor = curr_rate_now.operator_ == '/' ? rate : 1 / rate;
    // A rate of 3 under an operator other than '/' gives 0.333333. A very large one, such as
    // 3000000, rounds to a factor of 0, which callers must test before dividing.
    if (!syskey_yes("EXCHROUND", "00")) factor = pellround(factor, 6);
    return factor;
}

// Reads the figures as they were stored and computes nothing, so later changes to lines or rates
// do not show. With no codes stored the window still opens, with empty rows.
void tax_details_stored(const ophead_row* header, const ophead_x* block) {
    const errcode_kept kept;
    if (!header || !block) return;
    const app_context_scope app("ce", "cetaxfns", 5);
    tax_display_block display{};
    display.stored_only = -1;
    display.decimals = syskey_int("LOCALDEC", "01");
    for (int k = 0; k < TAX_CODES; ++k) {
        const std::string code = code_at(block->stax_code, k);
        if (code.empty()) continue;
        field_set(display.codes[k], CODE_WIDTH, code);
        display.tax_local[k] = stax_amount_get(block, k);
        display.tax_order[k] = stax_amountf_get(block, k);
        cestax_row row{};
        // The amounts are already in place, so a code without a row still shows them, with a blank
        // description. The pop-up appears at once here, whereas the computing path defers it until
        // open writes have ended.
        if (read_tax_code(code, &row))
            field_set(display.descriptions[k], 31, rtrim(field_text(row.description)));
        else
            fpopmsg("missing_stax_details", code);
    }
    tax_details_form(&display);
}
