// Print fields of invoices and quotations.
#include "sales/document_print/invoice_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/currencies/currency_rate.h"
#include "common/orders/line_values/line_values.h"
#include "common/stock/free_quantity/free_quantity.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/popups.h"
#include "platform/tax/tax.h"
#include "records/access/record_access.h"
#include "records/catalogue/calendar.h"
#include "records/catalogue/system_keys.h"
#include "records/periods/ledger_periods.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/services/narrative_codes.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// The build stops if one of these fields moves from its byte offset. Records are handled here as
// raw blocks of bytes, so a shifted layout would still compile but take settlement and discount
// values from the wrong bytes.
static_assert(offsetof(ophead_row, settlement_percent) == 390 && offsetof(ophead_row, order_discount) == 374 &&
              offsetof(ophead_row, settle_percent1) == 945 && offsetof(ophead_row, tran_code1) == 478);
// stock_row is filled by ARead as one block of sizeof bytes, so the selling unit, factor, unit
// code and decimals setting must sit exactly where the stored record has them.
static_assert(offsetof(stock_row, selling_units) == 516 && offsetof(stock_row, selling_factor) == 1170 &&
              offsetof(stock_row, unit_code) == 332 && offsetof(stock_row, number_of_dp) == 496);
static_assert(offsetof(opdet_row, stock_qty_decs) == 495);

namespace {

// Null until registered. The table is kept by pointer and not copied, so it must outlive the
// printing that uses it. Its entries may be null one by one, and the code tests each before
// calling it.
const invp1_ec_ops* ec_ops = nullptr;

// A text as a printable value: a copy inside its width.
template <size_t N>
void copy_text(char (&to)[N], const char* from) {
    // A longer text is cut at N - 1 characters and still terminated; a null pointer gives an empty
    // text.
    std::snprintf(to, N, "%s", from ? from : "");
}

// The text with its leading blanks removed, into out.
template <size_t N>
void left_text(char (&out)[N], const char* text) {
    const char* p = text;
    while (*p == ' ') ++p;
    // The length is capped at N - 1 to leave room for the terminator: with a 31-byte target at
    // most 30 characters survive. The text "     12.50" comes out as "12.50", and a text of blanks
    // comes out empty.
    const size_t length = strnlen(p, N - 1);
    std::memcpy(out, p, length);
    out[length] = '\0';
}

// The format must consume exactly one double, since it goes to snprintf unchecked. A null or empty
// format falls back to two decimals in a width of 20.
template <size_t N>
void format_value(char (&out)[N], const char* format, double value) {
    // NaN and infinities become 0, so that no "nan" or "inf" reaches the printed form.
    if (!std::isfinite(value)) value = 0;
    std::snprintf(out, N, format && *format ? format : "%20.2f", value);
}

}  // namespace

void invp1_set_ec_ops(const invp1_ec_ops* ops) { hook_note("invp1_set_ec_ops", ops != nullptr); ec_ops = ops; }

void invp1_vat_states(const ophead_row* header, int* field) {
    static char inv_state[4], inv_regno[22], str_state[4], str_regno[22];
    // Cleared on every call because the buffers are static; otherwise the previous document's
    // states and numbers would print for a blank account or when no services are registered.
    inv_state[0] = inv_regno[0] = str_state[0] = str_regno[0] = '\0';
    if (header && ec_ops && ec_ops->party) {
        // A lookup that answers false may already have written part of its result, so both texts
        // are emptied again.
        if (!rtrim(header->invoice_account).empty() && !ec_ops->party(header->invoice_account, inv_state, inv_regno))
            inv_state[0] = inv_regno[0] = '\0';
        if (!rtrim(header->statement_account).empty() &&
            !ec_ops->party(header->statement_account, str_state, str_regno))
            str_state[0] = str_regno[0] = '\0';
    }
    // The numbering continues after the caller's last field. With *field at 60 the four fields
    // become 61 to 64 and 64 is handed back; with a null pointer they are numbered 1 to 4.
    int n = field ? *field : 0;
    // The four fields are bound even when their texts are empty, so the count always advances by
    // four, whatever the lookups return.
    usefield(++n, "client_inv_vat_state", 0, inv_state);
    usefield(++n, "client_inv_vat_regno", 0, inv_regno);
    usefield(++n, "client_str_vat_state", 0, str_state);
    usefield(++n, "client_str_vat_regno", 0, str_regno);
    if (field) *field = n;
}

void invp1_currency(const ophead_row* header, double* amount1, double* amount2, double* amount3,
                    int customer_handle, int popup, const char* date, double* amount4) {
    // The early returns in this function leave the amounts in their original currency and report
    // nothing to the caller, who cannot tell from the call whether a conversion took place.
    if (!header || customer_handle < 0) return;
    slcust_row customer{};
    char key[sizeof customer.customer + 1] = {};
    std::snprintf(key, sizeof key, "%s", header->customer);
    if (ARead(customer_handle, DBI_EQUAL, key, 1, 0, &customer, sizeof customer) < 0) return;
    const std::string currency(rtrim(customer.currency));
    if (currency.empty()) return;
    const std::string base(syskey_value("BASECURR"));
    std::string year(syskey_value("SLYEAR"));
    const std::string type(syskey_value("SLCURRTYPE"));
    std::string period(syskey_value("SLPERIOD"));
    const char* day = date ? date : "";
    char cal_period[8] = {}, cal_year[8] = {};
    // The ledger's own year and period stay in force unless the calendar knows the date and also
    // supplies a year. Year and period are replaced together, so they never come from different
    // sources.
    if (*day && cal_period_of(day, cal_period, cal_year) && *cal_year) {
        year = cal_year;
        period = cal_period;
    }
    // The fourth amount takes part only under the Indian paper setting; otherwise it stays
    // untouched even when a pointer is given.
    const bool fourth = amount4 && using_legal_paper_india();
    if (using_da0659()) {
        // From the customer's currency into the base currency, as the rate
        // of the other branch converts; left unrounded for the caller, as
        // that branch leaves them.
        constexpr int unrounded = -9;
        // This call has to come first: it selects the rate that curr_last_rate returns below. A
        // nonzero result leaves all the amounts unchanged.
        if (curr_convert_by_type(base.c_str(), currency.c_str(), type.c_str(), year.c_str(), period.c_str(), day, "",
                                 popup, 0) != 0)
            return;
        // One local copy of the rate record serves all the amounts, so they are converted at the
        // same rate.
        rate_record record = curr_last_rate();
        for (double* amount : {amount1, amount2, amount3})
            if (amount) *amount = curr_apply_rate(*amount, &record, unrounded);
        if (fourth) *amount4 = curr_apply_rate(*amount4, &record, unrounded);
        return;
    }
    const int found =
        currency_period_rate(base.c_str(), year.c_str(), currency.c_str(), type.c_str(), period.c_str(), day, "");
    // These two results end the conversion, with a message if popups are wanted. Other results go
    // on to the rate test below, which catches a rate that cannot be used.
    if (found == -1 || found == -3) {
        if (popup) fpopmsg("rate_missing", year, currency, type);
        return;
    }
    const double rate = curr_rate_now.rate;
    // A zero rate would divide to infinity or multiply the totals away to 0, so the amounts are
    // kept as they are.
    if (rate == 0 || !std::isfinite(rate)) return;
    // The rate record says which way the rate is quoted. An amount of 100 at rate 1.25 becomes 80
    // with the operator '/', and 125 with any other operator.
    const bool divide = curr_rate_now.operator_ == '/';
    auto convert = [&](double* amount) {
        if (amount) *amount = divide ? *amount / rate : *amount * rate;
    };
    convert(amount1);
    convert(amount2);
    convert(amount3);
    if (fourth) convert(amount4);
}

// Fields are numbered in the order they are bound, and several groups depend on installed options,
// so a given name has no fixed number. Inserting a bind shifts the numbers of those after it, and
// the returned count includes the four fields added by invp1_vat_states.
int invp1_header_fields(const ophead_row* header, invp1_heading* h) {
    if (!header || !h) return 0;
    // Texts derived here live in the unit until the next call.
    static char date_words[40];
    static char delivery_country[TAX_ADDRESS], invoice_country[TAX_ADDRESS], statement_country[TAX_ADDRESS];
    static char smt_days[4][12], smt_percent[4][24];
    static char vat_reg[24];
    static char code_desc[4][64];
    static char our_state[4], our_regno[22], client_state[4], client_regno[22];
    delivery_country[0] = invoice_country[0] = statement_country[0] = '\0';
    date_with_month_name(date_words, sizeof date_words, h->invoice_date);
    int n = 0;
    // The counter goes up before binding, so the first field is number 1 and n is at all times the
    // number of fields bound so far. Element 0 is used for plain fields; repeated fields pass 1
    // and up.
    auto bind = [&n](const char* name, const field_ref& value, int element = 0) {
        usefield(++n, name, element, value);
    };
    bind("order", header->order_number);
    bind("custord", header->customer_order);
    bind("date", header->date_received);
    bind("despdate", header->date_despatched);
    bind("invoice_number", h->invoice_number);
    bind("invoice_date", h->invoice_date);
    bind("date_in_words", date_words);
    bind("invref", header->invoice_account);
    bind("delref", header->customer);
    bind("delref1", header->statement_account);

    const bool by_country = using_da0263() != 0;
    bind("delivery_address1", header->address1);
    bind("delivery_address2", header->address2);
    bind("delivery_address3", header->address3);
    // The indicator stays 0 when country formatting is not in use, which sends the address down
    // the plain branch below.
    const int delivery_ind = by_country ? GetCountryInd(header->customer) : 0;
    if (delivery_ind) {
        TaxFormatAddress(delivery_ind, header->address1, header->address2, header->address3, header->address4,
                         header->address5, delivery_country);
        bind("delivery_address4", delivery_country);
    } else {
        bind("delivery_address4", header->address4);
        bind("delivery_address5", header->address5);
    }
    if (using_da0820()) bind("delivery_postcode", h->delivery_postcode);

    for (int i = 0; i < 6; ++i) bind(("company_address" + std::to_string(i + 1)).c_str(), h->company_address[i]);

    bind("invoice_address1", h->invoice_address[0]);
    bind("invoice_address2", h->invoice_address[1]);
    bind("invoice_address3", h->invoice_address[2]);
    const int invoice_ind = by_country ? GetCountryInd(header->invoice_account) : 0;
    if (invoice_ind) {
        TaxFormatAddress(invoice_ind, h->invoice_address[0], h->invoice_address[1], h->invoice_address[2],
                         h->invoice_address[3], h->invoice_address[4], invoice_country);
        bind("invoice_address4", invoice_country);
    } else {
        bind("invoice_address4", h->invoice_address[3]);
        bind("invoice_address5", h->invoice_address[4]);
        // The separate postcode field exists only beside the plain address lines; with a country
        // indicator it is not bound at all.
        if (using_da0743() || using_da0820()) bind("invoice_postcode", h->invoice_postcode);
    }

    bind("terr", header->territory);
    bind("class", header->industry_class);
    bind("region", header->grid_code);
    bind("continue", h->continuation);
    bind("pageno", h->page_number);
    bind("invpage", h->invoice_page);
    bind("exes", h->exes);
    bind("creditnote_message", h->credit_note_message);
    bind("duedate", h->due_date);
    bind("currcode", h->currency);
    bind("msg1", h->message1);
    bind("msg2", h->message2);
    bind("settamt", h->settlement_amount);
    bind("settpc", h->settlement_percent);
    bind("setdate", h->settlement_date);
    bind("duedate", h->due_date);
    bind("settmsg1", h->settlement_message1);
    bind("settmsg2", h->settlement_message2);

    if (using_da0399()) {
        // The first term comes from the settlement_ fields and the other three from the numbered
        // settle_ fields; they print as elements 1 to 4 of the same two field names.
        const int days[4] = {header->settlement_days, header->settle_days1, header->settle_days2,
                             header->settle_days3};
        const double percents[4] = {header->settlement_percent, header->settle_percent1, header->settle_percent2,
                                    header->settle_percent3};
        for (int i = 0; i < 4; ++i) {
            std::snprintf(smt_days[i], sizeof smt_days[i], "%10d", days[i]);
            format_value(smt_percent[i], "%20.5f", percents[i]);
            bind("smtdys", smt_days[i], i + 1);
            bind("smtpc", smt_percent[i], i + 1);
        }
    }
    if (intphase_check()) {
        for (int t = 0; t < 3; ++t) {
            // Terms are numbered from 2 here because the first one was bound above without a
            // number: t = 0 gives "settamt2", "settpc2" and "setdate2".
            bind(("settamt" + std::to_string(t + 2)).c_str(), h->extra_settlement[t][0]);
            bind(("settpc" + std::to_string(t + 2)).c_str(), h->extra_settlement[t][1]);
            bind(("setdate" + std::to_string(t + 2)).c_str(), h->extra_settlement[t][2]);
        }
        for (int m = 0; m < 6; ++m)
            bind(("settmsg" + std::to_string(m + 3)).c_str(), h->extra_settlement_messages[m]);
    }

    bind("tranco_1", header->tran_code1);
    bind("tranco_2", header->tran_code2);
    bind("tranco_3", header->tran_code3);
    bind("vehicle_ref", header->vehicle_reference);
    if (using_da0418()) {
        // The tax number is copied into a buffer of this function, so what is bound does not
        // depend on later calls to the tax routine.
        copy_text(vat_reg, aus_head_tax(header, header->order_number, AUS_GET, nullptr, 0, nullptr));
        bind("vat_reg_no", vat_reg);
    } else {
        bind("vat_reg_no", h->vat_registration);
    }
    bind("vat_exempt_no", h->vat_exemption);
    bind("shipno", header->reserved_628);

    const struct {
        const char* code_field;
        const char* desc_field;
        const char* type;
        const char* code;
    } codes[] = {
        {"language_code", "language_desc", "001", header->language},
        {"carrier_code", "carrier_desc", "003", header->carrier},
        {"delmeth_code", "delmeth_desc", "002", header->delivery_method},
        {"vat_type", "vat_type_desc", "006", header->customer_code},
    };
    // Each description gets a buffer of its own, because all four must still be readable when the
    // form prints, after the later lookups have run.
    for (int i = 0; i < 4; ++i) {
        copy_text(code_desc[i], narr_code_desc(codes[i].type, codes[i].code));
        bind(codes[i].code_field, codes[i].code);
        bind(codes[i].desc_field, code_desc[i]);
    }

    if (using_da0743()) {
        bind("statement_reference", h->statement_reference);
        bind("statement_cust_name", h->statement_name);
        bind("statement_address1", h->statement_address[0]);
        bind("statement_address2", h->statement_address[1]);
        bind("statement_address3", h->statement_address[2]);
        const int statement_ind = by_country ? GetCountryInd(header->statement_account) : 0;
        if (statement_ind) {
            // The name is passed as the first of the five lines and the address lines move down by
            // one, so the fourth address line goes in as the fifth. The name is also bound in its
            // own field above.
            TaxFormatAddress(statement_ind, h->statement_name, h->statement_address[0], h->statement_address[1],
                             h->statement_address[2], h->statement_address[3], statement_country);
            bind("statement_address4", statement_country);
        } else {
            bind("statement_address4", h->statement_address[3]);
            bind("statement_postcode", h->statement_postcode);
        }
        bind("date_promised", header->date_promised);
    }

    our_state[0] = our_regno[0] = client_state[0] = client_regno[0] = '\0';
    if (ec_ops) {
        // The order's own state comes first, and the company's is asked for only when the order
        // has none. An order lookup that answers true settles the matter, even if its text is
        // blank.
        if (!(ec_ops->order_state && ec_ops->order_state(header->order_number, our_state)) && ec_ops->our_state)
            ec_ops->our_state(our_state);
        // The number belongs to a state, so this can run only after the state is settled; with a
        // blank state the number stays blank.
        if (!rtrim(our_state).empty() && ec_ops->our_regno) ec_ops->our_regno(our_state, our_regno);
        if (ec_ops->party) ec_ops->party(header->invoice_account, client_state, client_regno);
    }
    bind("our_vat_state", our_state);
    bind("our_vat_regno", our_regno);
    bind("client_vat_state", client_state);
    bind("client_vat_regno", client_regno);
    // Passing n by address lets the four fields continue the numbering and be included in the
    // returned count.
    invp1_vat_states(header, &n);
    return n;
}

int invp1_stock_qty_decimals(stock_row* stock, opdet_row* line, char* decimals, int stock_handle,
                             char default_digit) {
    if (!stock || !line) return 0;
    char key[32] = {};
    // The key has fixed widths, left-aligned and filled with blanks: 2 for the warehouse and 20
    // for the product. Warehouse "01" with product "ABC" gives "01ABC" followed by 17 blanks.
    // Unpadded parts would not match the stored key.
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", line->warehouse, line->product);
    const bool found = stock_handle >= 0 && ARead(stock_handle, DBI_EQUAL, key, 1, 0, stock, sizeof *stock) >= 0;
    // A zero byte or a blank in the first position means the record has no setting of its own, so
    // the default digit applies although the record was found.
    if (found && stock->number_of_dp[0] != '\0' && stock->number_of_dp[0] != ' ') {
        std::memcpy(line->stock_qty_decs, stock->number_of_dp, sizeof line->stock_qty_decs);
        return -1;
    }
    if (decimals) *decimals = default_digit;
    // An empty selling unit makes invp1_unit_price keep the undivided price, so a unit left in the
    // buffer from an earlier read cannot be applied to this line.
    if (!found) std::memset(stock->selling_units, 0, sizeof stock->selling_units);
    return found ? -1 : 0;
}

namespace {

// The first nine batch fields, bound as 1 to 9.
void bind_batch_fields(const opdet_row* line, const invp1_batch* batch, const char* quantity, const char* unit) {
    // A static empty batch stands in for a null one. It has to be static because its texts stay
    // bound after this function returns.
    static const invp1_batch none{};
    const invp1_batch* b = batch ? batch : &none;
    usefield(1, "batch_wh", 0, line ? line->warehouse : "");
    usefield(2, "batch_prod", 0, line ? line->product : "");
    usefield(3, "batch_qty", 0, quantity ? quantity : "");
    usefield(4, "batch_bin", 0, b->bin);
    usefield(5, "batch_no", 0, b->batch);
    usefield(6, "batch_lot", 0, b->lot);
    usefield(7, "batch_serind", 0, b->serial_indicator);
    usefield(8, "batch_coc", 0, b->certificate);
    usefield(9, "batch_unit", 0, unit ? unit : "");
}

}  // namespace

int invp1_batch_line(const opdet_row* line, const invp1_batch* batch, const char* quantity, const char* unit) {
    const bool with_expiry = !using_da0467() && field_enquiry_ok("print_form3", "batch_expiry");
    // Without its form (the run log names it) nothing is bound.
    if (useprint("batch_line") != 0) return with_expiry ? 11 : 10;
    bind_batch_fields(line, batch, quantity, unit);
    usefield(10, "batch_serial", 0, batch ? batch->serial : "");
    if (!with_expiry) return 10;
    usefield(11, "batch_expiry", 0, batch ? batch->expiry : "");
    return 11;
}

int invp1_batch_line_c(const opdet_row* line, const invp1_batch* batch, const char* quantity, const char* unit,
                       const char* serials, int count) {
    static char serial_texts[64][23];
    // The count is limited to the 64 static buffers. A count of 70 prints 64 serials and returns
    // 73; a negative count prints none and returns 9.
    const int shown = count < 0 ? 0 : count > 64 ? 64 : count;
    if (useprint("batch_line") != 0) return shown + 9;
    bind_batch_fields(line, batch, quantity, unit);
    for (int i = 0; i < shown; ++i) {
        // The serials lie end to end in blocks of 22 bytes without needing terminators, so the
        // third starts at byte 44. Each is copied out and terminated, as a bound text must be. The
        // caller must supply 22 bytes for each serial shown.
        std::memcpy(serial_texts[i], serials + 22 * i, 22);
        serial_texts[i][22] = '\0';
        usefield(10 + i, "batch_serial_c", i + 1, serial_texts[i]);
    }
    return shown + 9;
}

void invp1_unit_price(const stock_row* stock, const opdet_row* line, double unit_price, char* price_out,
                      size_t price_size, char* unit_out, const char* price_format, int per_selling_unit,
                      int decimals) {
    (void)line;
    const char* format = price_format && *price_format ? price_format : "%20.2f";
    double price = unit_price;
    // strnlen bounds the read because the unit field may fill its width without a terminator. A
    // blank unit or a zero factor leads to the stock unit instead, which also avoids dividing by
    // zero.
    if (per_selling_unit && stock && !rtrim(std::string_view(stock->selling_units, strnlen(stock->selling_units,
                                                                                            sizeof stock->selling_units)))
                                           .empty() &&
        stock->selling_factor != 0) {
        // A price of 10 with a selling factor of 4 gives 2.5 per selling unit. Price and unit text
        // change together in this branch, so the printed unit matches the price.
        price = roundup(unit_price / stock->selling_factor, decimals);
        if (unit_out) std::snprintf(unit_out, 12, "%-6.6s", stock->selling_units);
    } else if (unit_out) {
        std::snprintf(unit_out, 12, "%s", stock ? stock->unit_code : "");
    }
    // The check comes after the division, so it covers both the price as passed in and the divided
    // one.
    if (!std::isfinite(price)) price = 0;
    if (price_out && price_size) std::snprintf(price_out, price_size, format, price);
}

// No terminator is written and unused places are not blanked, so a caller can set several texts
// into one prepared line. With width 4, "ABCDEF" goes in as "ABCD" under 'l' and as "CDEF"
// otherwise; both return 3.
int invp1_place_text(char alignment, const char* text, char* target, int width, int position) {
    if (!target || width <= 0 || position < 1) return 0;
    const char* from = text ? text : "";
    const int length = static_cast<int>(std::strlen(from));
    char* to = target + position - 1;
    if (alignment == 'l') {
        std::memcpy(to, from, static_cast<size_t>(length < width ? length : width));
        return width - 1;
    }
    // A text exactly as long as the width does not come here: it falls to the last copy, where the
    // offset is 0 and the whole text is taken.
    if (length < width) {
        std::memcpy(to, from, static_cast<size_t>(length));
        return 0;
    }
    std::memcpy(to, from + length - width, static_cast<size_t>(width));
    return width - 1;
}

// The caller must supply ten rows, since the loop clears that many without a count.
void invp1_vat_rows_init(invp1_vat_row* rows, const char* text, const char* code) {
    if (!rows) return;
    for (int i = 0; i < 10; ++i) {
        invp1_vat_row& r = rows[i];
        std::memset(&r, 0, sizeof r);
        // The last byte of each text keeps the zero from the memset above, so the blanks form a
        // terminated text of full width.
        std::memset(r.text1, ' ', sizeof r.text1 - 1);
        std::memset(r.text2, ' ', sizeof r.text2 - 1);
        std::memset(r.text3, ' ', sizeof r.text3 - 1);
        std::memset(r.text4, ' ', sizeof r.text4 - 1);
        r.type = ' ';
    }
    const bool blank = !text || rtrim(text).empty();
    // With a blank text the first four rows get the types G, V, G, G; with a text only the first
    // two are set, to G and V. The remaining rows keep a blank type and an empty code.
    for (int i = 0; i < (blank ? 4 : 2); ++i) {
        std::snprintf(rows[i].code, sizeof rows[i].code, "%s", code ? code : "");
        rows[i].type = i == 1 ? 'V' : 'G';
    }
}

namespace {

// The settlement amount of a percentage of base, rounded at decimals
// (and, with the order given, to the customer's smallest currency unit).
double settlement_amount(double percent, double base, int decimals, const char* order) {
    // A percentage of 2.5 on a base of 200 gives 5. Rounding to the requested decimals comes
    // before the rounding to the smallest currency unit, which works on the already rounded
    // amount.
    double amount = pellround(base * percent / 100.0, decimals);
    if (order) amount = round_min_unit(amount, 44, order);
    return std::isfinite(amount) ? amount : 0;
}

void foot_common(const ophead_row* header, invp1_foot* foot, const char* amount_format, const char* second_format,
                 int settle, int decimals, double goods_total, double total1, double total2, double rate,
                 bool base_is_total2, bool min_unit) {
    const double base = base_is_total2 ? total2 : goods_total;
    // Only the value -1 turns the first term on, and a percentage of 0 or less is treated as no
    // term.
    if (settle == -1 && header && header->settlement_percent > 0) {
        const double amount =
            settlement_amount(header->settlement_percent, base, decimals, min_unit ? header->order_number : nullptr);
        format_value(foot->settlement_percent, "%6.2f", header->settlement_percent);
        format_value(foot->settlement_amount, amount_format, amount);
        foot->settlement_flag = -1;
    } else {
        // The flag and both texts are reset so that a foot used for an earlier document does not
        // carry its settlement over.
        foot->settlement_flag = 0;
        foot->settlement_percent[0] = foot->settlement_amount[0] = '\0';
    }
    // The goods total keeps the leading blanks of its format, while the two totals below go
    // through a scratch text that strips them.
    format_value(foot->goods_total, second_format, goods_total);
    char text[32];
    format_value(text, second_format, total1);
    left_text(foot->total1, text);
    format_value(text, second_format, total2);
    left_text(foot->total2, text);
    format_value(foot->rate, "%.5f", rate);
}

// The rate, VAT and goods texts of one row, without leading blanks.
void row_texts(invp1_foot* foot, int i, const char* second_format, double rate, double vat, double goods) {
    // One scratch buffer serves the three values in turn; each is copied into the foot before the
    // next overwrites it.
    char text[32];
    format_value(text, "%20.3f", rate);
    left_text(foot->row_rate[i], text);
    format_value(text, second_format, vat);
    left_text(foot->row_vat[i], text);
    format_value(text, second_format, goods);
    left_text(foot->row_goods[i], text);
}

}  // namespace

void invp1_vat_analysis(const ophead_row* header, invp1_foot* foot, const char* amount_format,
                        const char* second_format, int settle, int decimals, double goods_total, double total1,
                        double total2, double rate, invp1_vat_analysis_row* rows, int base) {
    if (!foot) return;
    foot_common(header, foot, amount_format, second_format, settle, decimals, goods_total, total1, total2, rate,
                base != 0, true);
    if (intphase_check() && settle && header) {
        const double percents[3] = {header->settle_percent1, header->settle_percent2, header->settle_percent3};
        const double on = base ? total2 : goods_total;
        for (int t = 0; t < 3; ++t) {
            // Rounding to six places first keeps a tiny remainder from counting as a term:
            // 0.0000001 becomes 0 and the term is cleared.
            if (pellround(percents[t], 6) > 0) {
                format_value(foot->extra_percent[t], "%6.2f", percents[t]);
                format_value(foot->extra_amount[t], amount_format,
                             settlement_amount(percents[t], on, decimals, header->order_number));
            } else {
                // The date is cleared along with the other two texts. For a term that applies, the
                // date stays as the caller set it, since nothing here fills it.
                foot->extra_percent[t][0] = foot->extra_amount[t][0] = foot->extra_date[t][0] = '\0';
            }
        }
    }
    const double discount = header ? header->order_discount : 0;
    // The discount is shared out only if rows were given, the discount is nonzero, both system
    // keys are on and the Indian paper setting is off.
    const bool share = rows && discount != 0 && syskey_yes("OPPOSTDISC", "00") && syskey_yes("OPSPLITVAT", "00") &&
                       !using_legal_paper_india();
    // A goods total equal to the discount leaves no base for the share.
    const bool divisible = goods_total - discount != 0;
    const bool fourth = using_da0464() != 0;
    for (int i = 0; i < 10; ++i) {
        if (!rows) {
            // Without rows the ten lines still get zero texts, so nothing from an earlier document
            // remains in them. The fourth column is left as it was.
            row_texts(foot, i, second_format, 0, 0, 0);
            continue;
        }
        // With VAT of 20, a goods total of 110 and a discount of 10, the share is 20 * 10 / 100 =
        // 2, so the row prints 22. The row itself is changed before its texts are made, so a
        // second call on the same rows would add the share again.
        if (share && divisible) rows[i].vat += pellround(rows[i].vat * discount / (goods_total - discount), decimals);
        row_texts(foot, i, second_format, rows[i].rate, rows[i].vat, rows[i].goods);
        if (fourth) {
            char text[32];
            format_value(text, second_format, rows[i].fourth);
            left_text(foot->row_fourth[i], text);
        }
    }
}

void invp1_vat_analysis_rows4(const ophead_row* header, invp1_foot* foot, const char* amount_format,
                              const char* second_format, int settle, int decimals, double goods_total,
                              double total1, double total2, double rate, const double rows[4][3]) {
    if (!foot) return;
    // The two false arguments take the settlement percentage from the goods total and leave out
    // the rounding to the customer's smallest unit.
    foot_common(header, foot, amount_format, second_format, settle, decimals, goods_total, total1, total2, rate,
                false, false);
    // The columns are rate, VAT and goods, in that order. Only the first four rows of the foot are
    // written; the other six keep what they held. A null table prints zeros.
    for (int i = 0; i < 4; ++i)
        row_texts(foot, i, second_format, rows ? rows[i][0] : 0, rows ? rows[i][1] : 0, rows ? rows[i][2] : 0);
}
