// The defaults a product line takes from its stock record, and the small
// services the product and service steps share: the supplementary VAT
// code, the conversion into the order currency and the locked re-read of
// the order header.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_conversion.h"
#include "common/ledgers/vat/vat.h"
#include "common/orders/back_to_back/b2b_links.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/units/units.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "common/tax/excise/excise.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_product/line_product_internal.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

// What one cost source look-up gave, with the order and warehouse it was made for. The rates and
// the look-up row may be relied on only while found is 1.
struct lprod_cost_source {
    char order[OPHEAD_KEY_SIZE];
    // Two characters of warehouse code and the terminator.
    char warehouse[3];
    rate_record rate;
    rate_record rate_da0659;
    opwhlup_row lookup;
    char currency[4];
    int found;
};

namespace {

// Gives an owned copy without trailing blanks, so its c_str() is terminated even when the field it
// came from is padded to full width. Leading blanks stay.
std::string text(std::string_view s) { return std::string(rtrim(s)); }

// The cost source the product step found last; the defaults of its line
// take their cost and currency from it.
lprod_cost_source kept_source{};

bool blank(std::string_view s) { return trim(s).empty(); }

// The long description of a new product line: with legal-paper documents
// the description of the line's fiscal product where it has one, else the
// product's own.
void lprod_long_description(opdet_row& line, const opdetl_row& legal, std::string_view own) {
    // A fiscal product that is blank, or whose description cannot be fetched (a result other than
    // -1), falls through to the product's own description.
    if (using_legal_paper_doc()) {
        const std::string fiscal(rtrim(field_text(legal.gap_151)));
        char description[sizeof line.long_description] = {};
        if (!fiscal.empty() && opdet_status_desc(fiscal.c_str(), description) == -1) {
            field_set(line.long_description, description);
            return;
        }
    }
    field_set(line.long_description, own);
}

// The cost source of the line's warehouse: the one the product step found
// for this order, else (lines the size by colour matrix fills) found here.
bool cost_source_of(order_entry_context& context, const opdet_row& line) {
    // The warehouse is cut to two characters to match what the kept source holds.
    const std::string warehouse(field_text(line.warehouse).substr(0, 2));
    const std::string order = context.header ? text(field_text(context.header->order_number)) : "";
    // Both warehouse and order must match, or a line would take the rate of another order's
    // source. Without a header the order text is empty and matches a source that was also found
    // without one.
    if (kept_source.found && warehouse == text(kept_source.warehouse) && order == text(kept_source.order))
        return true;
    return lprod_find_cost_source(context, warehouse.c_str()) != 0;
}

// The unit cost of a product line priced through a cost source: with
// OPTRCOST the price of the product in the price lists of the warehouse's
// cost look-up at the costing date of the order; where the lists give none
// (or without OPTRCOST) the cost by cost type, in the cost currency's
// decimals. The cost source holds no percentage of its own, so none is
// taken off.
double price_list_cost(const order_entry_context& context, const stock_row& s) {
    // Reads kept_source, so cost_source_of must have succeeded for this line first. A list price
    // of 0 counts as no price and leads to the cost by cost type.
    if (syskey_yes("OPTRCOST", "00") && context.header) {
        const double listed = opc_price_list_price(&kept_source.lookup, &s, opc_cost_date(context.header), 0);
        if (listed != 0) return listed;
    }
    const double cost = cost_by_cost_type(&s, context.cost_letters, ' ');
    // The cost is rounded here only with OPTRCOST; otherwise it goes on unrounded and
    // from_cost_currency does the rounding.
    return syskey_yes("OPTRCOST", "00") ? pellround(cost, kept_source.rate.target_decimals) : cost;
}

// List price, price and cost of a new line from the cost currency into the
// order currency by the cost source's rate, rounded to the value decimals.
void from_cost_currency(order_entry_context& context, opdet_row& line) {
    // Storage handed to lprod_formats along with the context; it has to stay in scope for as long
    // as the formats returned are in use.
    order_decimal_formats local{};
    const int dp = oi_value_decimals(lprod_formats(context, local));
    auto convert = [&](double v) {
        // Both rates of the kept source go in, so this too depends on a successful cost_source_of
        // for the same line.
        return opc_convert_currency(&kept_source.rate, v, -1, -1, -1, dp, &kept_source.rate_da0659);
    };
    line.list_price = convert(line.list_price);
    line.net_price = convert(line.net_price);
    line.unit_cost = convert(line.unit_cost);
}

// A line not yet on file counts as changed, so it takes the full defaults. For a line on file the
// keys are compared without trailing blanks, so padding alone does not make a new product.
bool key_changed(const line_entry_work& work, const product_work& product) {
    if (work.read_row != -1) return true;
    return rtrim(std::string_view(product.stock_key)) != rtrim(std::string_view(work.image.stock_key));
}

}  // namespace

// Returns 1 when the header was read and 0 after showing the error. The read is passed as a
// function so that it can be repeated while another user holds the row; each attempt reports
// through errcode.
int lprod_read_header_locked(int handle, const char* order_number, ophead_row& header, ophead_x& x) {
    row_lock_policy policy;
    policy.popup = "order_locked";
    policy.popup_text = order_number;
    policy.clerk_waits = true;
    const int status = wait_for_row_lock(
        [&] {
            ophead_read(handle, order_number, 1, header, x);
            return errcode;
        },
        policy);
    // Only a negative status is an error; zero and above mean header and x can be used.
    if (status >= 0) return 1;
    fpopmsg("read_error", status);
    return 0;
}

// Works from the line's first VAT code, so that must be set beforehand. When no second code is
// wanted or the first is blank, the field is cleared so that no code from an earlier product stays
// behind.
void lprod_second_vat_code(opdet_row& line) {
    const bool wanted = syskey_yes("OPSUPPVAT", "00") || using_da0483() || using_da0691();
    if (!wanted || blank(field_text(line.vat_code))) {
        field_set(line.second_vat_code, "");
        return;
    }
    char code[5] = {};
    char second[5] = {};
    // The pair is worked out on local copies, which leaves the line's own VAT code as it was.
    std::snprintf(code, sizeof code, "%s", text(field_text(line.vat_code)).c_str());
    vat_code_pair(code, second, using_da0370() ? "R " : "");
    field_set(line.second_vat_code, second);
}

void lprod_to_order_currency(order_entry_context& context, opdet_row& line) {
    order_decimal_formats local{};
    const auto convert = lp_order_currency_converter(context, oi_value_decimals(lprod_formats(context, local)));
    // An empty converter means the order is in the local currency, and the line's amounts stay as
    // they are, without rounding.
    if (!convert) return;
    line.list_price = convert(line.list_price);
    line.net_price = convert(line.net_price);
    if (line.unit_cost != 0) line.unit_cost = convert(line.unit_cost);
}

void lprod_vat_inclusive(const order_entry_context& context, opdet_row& line, std::string_view own) {
    if (using_da0418() && aus_is_sale_i(context.header)) field_set(line.vat_inclusive, "Y");
    else field_set(line.vat_inclusive, own);
}

// Each code comes from a matrix that crosses the customer's type with the product's. Without a
// customer extension the account side is blank and the look-up still runs. Both codes on the line
// are overwritten, with blanks if a look-up fills in nothing.
void lprod_india_codes(const order_entry_context& context, opdet_x& x, const char* excise_type,
                       const char* use_type) {
    if (!using_legal_paper_india()) return;
    // customer_x carries no type of its own, so it must point to a slcust_x whenever it is set.
    const auto* customer = static_cast<const slcust_x*>(context.customer_x);
    const std::string account_excise = customer ? text(field_text(customer->excise_type)) : "";
    const std::string account_use = customer ? text(field_text(customer->use_type)) : "";
    char excise[sizeof x.excise_code] = {};
    char use[sizeof x.use_code] = {};
    excmatrix_read(excise, account_excise.c_str(), text(excise_type).c_str());
    usematrix_read(use, account_use.c_str(), text(use_type).c_str());
    field_set(x.excise_code, text(excise));
    field_set(x.use_code, text(use));
}

int lprod_find_cost_source(order_entry_context& context, const char* warehouse) {
    // Cleared before the look-up so that a refusal cannot leave the previous source looking
    // current. For the same reason warehouse must not point into kept_source.
    kept_source = lprod_cost_source{};
    const order_decimal_formats& f = lp_formats(context);
    const std::string base = text(field_text(f.base_currency));
    const std::string target = text(field_text(f.currency));
    const std::string year = text(field_text(f.year));
    const std::string type = text(field_text(f.currency_type));
    const std::string period = text(field_text(f.period));
    // A refusal says why (mode 3: the clerk acknowledges the message).
    constexpr int ACKNOWLEDGE = 3;
    if (!opc_get_cost_source(warehouse, base.c_str(), target.c_str(), &kept_source.rate, year.c_str(), type.c_str(),
                             period.c_str(), "", &kept_source.lookup, nullptr, kept_source.currency, ACKNOWLEDGE,
                             nullptr, &kept_source.rate_da0659))
        return 0;
    // Order, warehouse and found are filled in only after success. After a refusal found stays 0,
    // so the next line that asks looks up again and the clerk may see the message again.
    field_set(kept_source.warehouse, warehouse);
    if (context.header) field_set(kept_source.order, field_text(context.header->order_number));
    kept_source.found = 1;
    return 1;
}

// Returns 1 with nothing read when legal-paper documents are off, and 0 after a message when a
// record is missing. Any type other than LP_PRODUCT is read as a service.
int lprod_line_legal_fields(int type, const char* key, opdetl_row* line_legal) {
    if (!using_legal_paper_doc()) return 1;
    char k[64];
    std::snprintf(k, sizeof k, "%s", key);
    std::string icms_op, ipi_op, nomenclature;
    if (type == LP_PRODUCT) {
        stockl_row row{};
        if (!lp_record_read(LP_READ_EQUAL, 0, k, 0, &row, LP_PRODUCT)) {
            op_read_error(errcode);
            return 0;
        }
        icms_op = field_text(row.icms_op);
        ipi_op = field_text(row.ipi_op);
        nomenclature = field_text(row.nom_merch);
    } else {
        opservl_row row{};
        if (!lp_record_read(LP_READ_EQUAL, 0, k, 0, &row, LP_SO_SERVICE)) {
            op_read_error(errcode);
            return 0;
        }
        icms_op = field_text(row.icms_op);
        ipi_op = field_text(row.ipi_op);
    }
    cetaxop_row icms{};
    cetaxop_row ipi{};
    char icms_key[8];
    char ipi_key[8];
    std::snprintf(icms_key, sizeof icms_key, "%s", icms_op.c_str());
    std::snprintf(ipi_key, sizeof ipi_key, "%s", ipi_op.c_str());
    // Both tax operations must exist, and both are read before the line is touched, so a failure
    // leaves line_legal unchanged rather than half filled.
    if (!lp_record_read(LP_READ_EQUAL, 0, icms_key, 0, &icms, LP_TAX_OP) ||
        !lp_record_read(LP_READ_EQUAL, 0, ipi_key, 0, &ipi, LP_TAX_OP)) {
        fpopmsg("cant_get_tax_op");
        return 0;
    }
    // With a null line_legal the call serves as a check that the records exist.
    if (!line_legal) return 1;
    field_set(line_legal->icms_tax_op, icms_op);
    field_set(line_legal->ipi_tax_op, ipi_op);
    // A service has no nomenclature here, so the line's present one is left alone.
    if (type == LP_PRODUCT) field_set(line_legal->nomenclature, nomenclature);
    field_set(line_legal->icms_tax_type, field_text(icms.icms_tax));
    field_set(line_legal->icms_exempt, field_text(icms.tax_op_exempt));
    field_set(line_legal->ipi_tax_type, field_text(ipi.ipi_tax));
    field_set(line_legal->ipi_exempt, field_text(ipi.tax_op_exempt));
    return 1;
}

// Returns 0 when the cost source, the legal fields or the units fail, 1 otherwise. On 0 the line
// may already hold part of the new defaults, so the caller must not take it as complete.
int opdet_product_defaults(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& line = work.line;
    const stock_row& s = product.stock;
    work.list_price_changed = 0;
    work.net_price_changed = 0;
    const bool changed = key_changed(work, product);
    if (changed) {
        // Emptied so that the decimals further down are worked out for the new product instead of
        // being read from the old one.
        field_set(line.stock_qty_decs, "");
        char vat[11] = {};
        const std::string order_vat = context.header ? text(field_text(context.header->customer_code)) : "";
        const std::string own_vat = text(field_text(s.vat_type));
        vat_matrix_lookup(vat, order_vat.c_str(), own_vat.c_str(), own_vat.c_str());
        field_set(line.vat_code, vat);
        lprod_vat_inclusive(context, line, field_text(s.vat_ind));
        // Must follow the VAT code set just above, since the second code is derived from it.
        lprod_second_vat_code(line);
        lprod_india_codes(context, work.line_x, product.stock_ext.excise_type, product.stock_ext.use_type);
        if (using_legal_paper_india()) field_set(work.line_x.excise_included, field_text(product.stock_ext.excise_included));
    }

    field_set(work.unit_text, field_text(s.unit_code).substr(0, 6));
    order_decimal_formats local{};
    order_decimal_formats& formats = lprod_formats(context, local);
    // unit_decimals is handed the line's stock_qty_decs along with the settings. When the line
    // already has its decimals and the product is the same, the stored digit is used instead: '3'
    // gives 3.
    if (blank(field_text(line.stock_qty_decs)) || changed) {
        const std::string own = text(field_text(s.number_of_dp));
        formats.stock_unit_dp = unit_decimals(context.selling_units > 0 ? 1 : 0, text(field_text(work.unit_text)).c_str(),
                                              line.stock_qty_decs, own.c_str(), syskey_int("STQTYDEC", "00"));
    } else {
        formats.stock_unit_dp = line.stock_qty_decs[0] - '0';
    }
    // The alternative unit needs all three: negative selling_units, a selling unit on the product
    // and a factor above zero.
    work.alt_unit = (context.selling_units < 0 && !blank(field_text(s.selling_units)) && s.selling_factor > 0) ? 1 : 0;

    // The unit work is prepared after stock_unit_dp is settled, as it is given these formats. It
    // serves both the unchanged path and the full defaults below.
    oi_line_work units = lprod_unit_work(context, work, product, formats, true);
    if (using_da0483()) work.line_x.assess_value = product.stock_ext.assess_value;

    // An unchanged product on file stops here with its decimals refreshed. Going on would replace
    // the line's stored prices, description and discount group with today's stock values.
    if (!changed) {
        oi_line_unit_decimals(units);
        if (context.decimals) context.decimals->unit_qty_dp = formats.line_unit_dp;
        return 1;
    }

    field_set(line.description, field_text(s.description));
    if (context.header && context.customer)
        oi_default_tran_codes(*context.header, &line, *context.customer, "", context.tran_code_keys);
    char unit[8] = {};
    if (context.selling_units != 0) unit_code_of(unit, &s, UNIT_USE_SALES);
    else std::snprintf(unit, sizeof unit, "%s", work.unit_text);
    field_set(line.unit, unit);
    field_set(line.new_product_mark, "");
    // Factors of 1 with '*' are neutral, so nothing of the former product's unit conversion
    // remains when oi_line_units runs.
    line.unit_factor = line.second_factor = line.price_factor = 1;
    field_set(line.unit_operator, "*");
    line.price_operator = '*';
    char price_unit[8];
    // Padded to six characters: "EA" becomes "EA" and four blanks.
    std::snprintf(price_unit, sizeof price_unit, "%-6.6s", work.unit_text);
    field_set(line.price_unit, price_unit);
    field_set(line.stock_reference, field_text(s.standard_bin));
    lprod_long_description(line, work.line_legal, field_text(s.long_description));
    field_set(line.discount_group, field_text(s.discount_code));
    field_set(line.category_code, field_text(s.sales_cat));
    field_set(line.product_group1, field_text(s.pgroup_a));
    field_set(line.product_group2, field_text(s.pgroup_b));
    field_set(line.product_group3, field_text(s.pgroup_c));
    field_set(line.serial_indicator, field_text(s.serial_numbered));
    if (using_da0512() || using_da0263()) {
        field_set(work.line_x.dtanald, field_text(product.stock_ext.stanald));
        field_set(work.line_x.dtanale, field_text(product.stock_ext.stanale));
        field_set(work.line_x.dtanalf, field_text(product.stock_ext.stanalf));
    }
    // Without OPSHIPDATE, or without a header, the date is eight blanks.
    if (context.header && syskey_yes("OPSHIPDATE", "00")) field_set(line.ship_date, field_text(context.header->date_required));
    else field_set(line.ship_date, std::string(8, ' '));
    const bool flag_c = lprod_delivery_flag(context) == 'c';
    // A supplier is chosen only under delivery flag 'c'; otherwise the code becomes nine blanks,
    // which clears any earlier supplier.
    const char* supplier = flag_c ? st_select_supplier(&s) : nullptr;
    char supplier_text[10];
    std::snprintf(supplier_text, sizeof supplier_text, "%-9.9s", supplier ? supplier : "");
    field_set(line.supplier_code, supplier_text);
    // A current_row of 0 or less writes to the first row.
    if (!(work.display_off == -1 && using_da0729()))
        putarray("", "serial_ind", work.current_row > 0 ? work.current_row : 1, field_text(line.serial_indicator));
    field_set(line.package_code, field_text(s.package).substr(0, 3));
    line.unit_weight = s.weight;
    line.list_price = s.price;
    line.net_price = s.price;
    // The source must be in place before price_list_cost, which reads it, and before the
    // conversion further down, which uses its rate.
    if (using_da0398()) {
        if (!cost_source_of(context, line)) return 0;
        line.unit_cost = price_list_cost(context, s);
    } else {
        line.unit_cost = cost_by_cost_type(&s, context.cost_letters, ' ');
    }

    if (!lprod_line_legal_fields(LP_PRODUCT, product.stock_key, &work.line_legal)) return 0;

    // List price, net price and cost are converted once, together, after all three are set. Under
    // using_da0398() they are taken as amounts in the cost currency; a second conversion would
    // apply the rate twice.
    if (using_da0398()) from_cost_currency(context, line);
    else lprod_to_order_currency(context, line);
    // Runs after the conversion, so the units are worked out on a line whose prices are already in
    // the order currency.
    if (!oi_line_units(units)) return 0;
    if (context.decimals) context.decimals->unit_qty_dp = formats.line_unit_dp;

    const char method = context.settings ? context.settings->lifo_fifo : st_settings().lifo_fifo;
    const char mark = s.traceability[0];
    // Type B needs both a costing method of L or F and a traceability mark of B or F. Method L
    // with mark B gives "B"; method L with another mark gives "L".
    field_set(line.label_type, ((method == 'L' || method == 'F') && (mark == 'B' || mark == 'F')) ? "B" : "L");
    // Comes last because lp_assessable_unit may fall back on the net price, which has to be
    // converted and have its units settled first.
    if (using_legal_paper_india()) work.line_x.assessed_value = line_qty_amount(&line, lp_assessable_unit(work));
    return 1;
}
