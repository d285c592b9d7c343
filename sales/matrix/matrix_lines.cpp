// The size and colour matrix: one order line per cell with a quantity,
// each completed as a line keyed on the line screen.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/vat/vat.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/order_values/order_values.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/matrix/matrix.h"
#include "sales/matrix/matrix_state.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

// Reads the stock row of key with lock on the order's stock handle. While
// another user holds it, "record_locked" with the key and a new try: the
// clerk paces the tries; a run without a clerk gives up after about a
// minute with that message in the run log. The status of the last read.
int read_stock_locked(order_entry_context& context, const char* stock_key, stock_row& row) {
    const std::string shown(rtrim(std::string_view(stock_key, 22)));
    return wait_for_row_lock(
        [&] {
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%-22.22s", stock_key);
            return ARead(context.handles->stock, DBI_EQUAL, key, 1, 1, &row, sizeof row);
        },
        row_lock_told("record_locked", shown));
}

void release_stock(order_entry_context& context) { dbi_unlock(context.handles->stock, 0); }

// An order line refused by its completion gives back what its take-up put
// on the member's stock record (allocation, back order and demand), as a
// deleted line does, so that nothing of it stands. errcode as the rewrite
// left it.
void give_back_stock(order_entry_context& context, line_entry_work& work, product_work& product,
                     const char* stock_key) {
    if (!(matrix_now().mode & OPMODE_SALES_ORDER)) return;
    stock_row row{};
    if (read_stock_locked(context, stock_key, row) < 0) return;
    product.stock = row;
    oi_reverse_line(context, work, product, 5);
    if (oi_stock_rewrite(context.handles->stock, product.stock) < 0) {
        fpopmsg("stock_rewrite_failed", std::to_string(errcode));
        return;
    }
    oi_reverse_line(context, work, product, 1);
}

// Work area and product work area set for a new line.
void new_line_state(line_entry_work& work, product_work& product) {
    work.image = line_image{};
    work.read_row = 0;
    work.step_switch = 0;
    work.required_qty = 0;
    work.line_key[0] = '\0';
    product.field = 0;
}

int line_decimals(const opdet_row& line) {
    const char c = line.stock_qty_decs[0];
    return c >= '0' && c <= '9' ? c - '0' : matrix_now().decimals;
}

// The raw free quantity of a stock row: physical less allocated (less the
// uninspected quantity of a row under inspection), not below 0.
double raw_free(const stock_row& row) {
    double r = row.units - row.allocated_qty;
    if (row.traceability[0] == 'F') r -= row.uninspected;
    return r < 0 ? 0 : r;
}

// Sets the quantities of the line for the cell quantity q and the
// allocatable quantity a. false when the line is refused (message shown).
bool set_quantities(order_entry_context& context, opdet_row& line, const stock_row& row, double q, double a) {
    const int mode = matrix_now().mode;
    const int d = line_decimals(line);
    const char status = context.header->status[0];
    if (mode & OPMODE_CREDIT) {
        line.allocated_qty = line.despatched_qty = line.ordered_qty = q;
        field_set(line.line_state, "D");
        return true;
    }
    q = pellround(q, d, 0);
    a = pellround(a, d, 0);
    const double r = raw_free(row);
    if ((mode & (OPMODE_STANDARD | OPMODE_QUOTATION)) || status == '1') {
        line.ordered_qty = q;
        line.allocated_qty = 0;
        line.despatched_qty = 0;
        field_set(line.line_state, " ");
    } else if (mode & OPMODE_SALES_ORDER) {
        line.ordered_qty = q;
        line.allocated_qty = a;
        line.despatched_qty = 0;
        if (r == 0) line.allocated_qty = 0;
        if (r < line.allocated_qty) line.allocated_qty = r;
        const bool whole = !((line.allocated_qty + 5e-11) - line.ordered_qty > 1e-8 ||
                             (line.ordered_qty + 5e-11) - line.allocated_qty > 1e-8);
        field_set(line.line_state, whole ? " " : "B");
    } else if (mode & OPMODE_INVOICE) {
        line.allocated_qty = a;
        line.despatched_qty = line.ordered_qty = a;
        if (r == 0 && line.allocated_qty != 0) {
            fpopmsg("no_stock", std::string(rtrim(field_text(line.warehouse))),
                    std::string(rtrim(field_text(line.product))));
            return false;
        }
        if (r < line.allocated_qty) {
            line.allocated_qty = line.despatched_qty = line.ordered_qty = r;
            fpopmsg("req_qty_reduced");
        }
        field_set(line.line_state, "D");
    }
    return true;
}

// Opens the details form with the line of the cell on it: its product,
// quantities, prices and the free stock, as the line screen shows a line.
void show_line_details(order_entry_context& context, line_entry_work& work, product_work& product) {
    if (context.formats) {
        oi_format_line_qtys(work.unit_screen, context.mode, context.back_orders, work.required_qty,
                            *context.formats, work.line, work.texts);
        lp_format_prices(context, work, product);
    }
    opdet_details_prompts(context, work, product);
    if (using_da0432() && work.cost_option == 'Y') return;
    const char* form = lp_details_form(context, work);
    for (const char* prompt : {"list_price_prompt", "discount_prompt", "discprice_prompt", "nett_value_prompt"})
        putfield(form, prompt, fmsg(prompt));
}

}  // namespace

void opmatrix_line_init(order_entry_context& context, line_entry_work& work, product_work& product,
                        const matrix_cell& cell) {
    opdet_row& line = work.line;
    line = opdet_row{};
    work.line_x = opdet_x{};
    field_set(line.line_type, "P");
    std::snprintf(line.warehouse, sizeof line.warehouse, "%.2s", cell.stock_key);
    field_set(line.product, rtrim(std::string_view(cell.stock_key + 2, 20)));
    field_set(line.description, field_text(product.stock.description));
    field_set(line.long_description, field_text(product.stock.long_description));
    const ophead_row& h = *context.header;
    field_set(line.tran_code1, field_text(h.tran_code1));
    field_set(line.tran_code2, field_text(h.tran_code2));
    field_set(line.tran_code3, field_text(h.tran_code3));
    line.unit_factor = 1;
    line.second_factor = 1;
    field_set(line.unit_operator, "*");
    field_set(line.works_order_flag, field_text(h.hwo_make));
    std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
}

int opmatrix_line_stock(order_entry_context& context, line_entry_work& work, product_work& product,
                        const char* label_count) {
    opdet_row& line = work.line;
    stock_row& stock = product.stock;
    const int status = read_stock_locked(context, product.stock_key, stock);
    if (status < 0) {
        op_read_error(status);
        return 0;
    }
    char vat_code[8] = {};
    vat_matrix_lookup(vat_code, context.header->customer_code, stock.vat_type, "");
    field_set(line.vat_code, vat_code);
    field_set(line.vat_inclusive, field_text(stock.vat_ind));
    char unit[12] = {};
    std::snprintf(unit, sizeof unit, "%.6s", stock.unit_code);
    const int fallback = context.decimals ? context.decimals->qty_dp : 0;
    const int d = unit_decimals(context.selling_units != 0, unit, line.stock_qty_decs, stock.number_of_dp, fallback);
    if (context.decimals) context.decimals->unit_qty_dp = d;
    std::snprintf(line.stock_qty_decs, sizeof line.stock_qty_decs, "%1d", d);
    std::snprintf(line.sell_qty_decs, sizeof line.sell_qty_decs, "%1d", d);
    field_set(line.unit, unit);
    field_set(line.stock_reference, field_text(stock.standard_bin));
    field_set(line.discount_group, field_text(stock.discount_code));
    field_set(line.category_code, field_text(stock.sales_cat));
    field_set(line.product_group1, field_text(stock.pgroup_a));
    field_set(line.product_group2, field_text(stock.pgroup_b));
    field_set(line.product_group3, field_text(stock.pgroup_c));
    field_set(line.serial_indicator, field_text(stock.serial_numbered));
    line.unit_weight = stock.weight;
    line.list_price = line.net_price = stock.price;
    line.price_list_price = line.price_net_price = line.sell_list_price = line.sell_net_price = line.net_price;
    if (!line.unit[0]) {
        char default_unit[12] = {};
        unit_default_code(default_unit);
        field_set(line.unit, default_unit);
    }
    field_set(line.no_of_labels, label_count ? label_count : "");
    // The cost, label type, currency and the rest of a keyed product
    // line's defaults.
    if (!opdet_product_defaults(context, work, product)) {
        release_stock(context);
        return 0;
    }
    if (context.formats) oi_line_formats(*context.formats);
    line_nominal_defaults(&line, 0, 0, "", "", "", context.handles->sysdir ? *context.handles->sysdir : -1, -1, "");
    return 1;
}

int opmatrix_create_lines(order_entry_context& context, line_entry_work& work, product_work& product) {
    matrix_state& s = matrix_now();
    new_line_state(work, product);
    bool allocate = true;
    if (s.mode & OPMODE_SALES_ORDER) {
        char value[32] = {};
        if (syskey_copy("VXOPALLOC", value) && std::string(rtrim(value)) == "NO") allocate = false;
    }
    const bool credit_stop_alloc = std::string(syskey_value("EPCSALLOC")) == "NO";
    char labels[8] = {};
    openform("details");
    getinitval("no_of_labels", labels);
    closform("details");
    useform("matrix");
    bool made_line = false;
    matrix_cell cell{};
    for (int more = ll_read(&s.cells, 'F', 0, nullptr, &cell); more; more = ll_read(&s.cells, 'N', 0, nullptr, &cell)) {
        if (cell.quantity == 0) continue;
        const double q = cell.quantity;
        stock_row row{};
        if (read_stock_locked(context, cell.stock_key, row) < 0) {
            release_stock(context);
            continue;
        }
        double f = opmatrix_free_qty(row);
        const char status = context.header->status[0];
        if (!allocate) f = 0;
        if (credit_stop_alloc && (status == '2' || status == '3')) f = 0;
        const double a = q < f ? q : f;
        const std::string stock_key(rtrim(std::string_view(cell.stock_key, 22)));
        if ((s.mode & OPMODE_INVOICE) && f < q) {
            fpopmsg("matrix_qty_unavail", encnum(q, s.decimals), stock_key);
            release_stock(context);
            continue;
        }
        if (made_line) oi_next_line(context, work);
        made_line = false;
        new_line_state(work, product);
        product.stock = row;
        // The free stock the cell's allocation was measured against, as a
        // keyed line's quantity step leaves it for the take-up of the line.
        product.free_qty = f;
        opmatrix_line_init(context, work, product, cell);
        if (!context.stock_installed || *context.stock_installed != -1) {
            fpopmsg("st_not_installed");
            work.line = opdet_row{};
            release_stock(context);
            continue;
        }
        product.kind = LINE_KIND_PRODUCT;
        if (!opmatrix_line_stock(context, work, product, labels)) {
            work.line = opdet_row{};
            release_stock(context);
            continue;
        }
        opdet_row& line = work.line;
        if (!set_quantities(context, line, product.stock, q, a)) {
            work.line = opdet_row{};
            release_stock(context);
            continue;
        }
        const int value_dp = context.decimals ? context.decimals->value_dp : 2;
        line.sell_unit_cost = unit_qty_apply3(line.unit_cost, value_dp, line.unit_factor, line.unit_operator);
        line.sell_ordered_qty = line.ordered_qty;
        line.sell_allocated_qty = line.allocated_qty;
        line.sell_despatched_qty = line.despatched_qty;
        line.bundle_qty = 0;
        // The price check reads the line's prices from their texts, as a
        // keyed line has them on its form: the cell's line takes the
        // member's own price there, else it would be priced at nothing.
        std::snprintf(work.list_price_text, sizeof work.list_price_text, "%.*f", value_dp, line.sell_list_price);
        work.discount_text[0] = '\0';
        if (!opdet_price_changed(context, work, product)) {
            work.line = opdet_row{};
            release_stock(context);
            continue;
        }
        int stored = 0;
        // A line the completion cannot store is told once what its take-up
        // wrote is given back and stored with the lines before it.
        opdet_line_failure_later failure;
        if (s.mode & OPMODE_ORDER_ENTRY) {
            // The completion may ask the clerk about the line (how its
            // batches are chosen): it asks over the line's own details,
            // as for a line keyed on the line screen.
            show_line_details(context, work, product);
            opdet_check_reversal(context, work, product);
            stored = opdet_complete_order_line(context, work, product);
            closform(lp_details_form(context, work));
        } else {
            opdet_check_reversal(context, work, product);
            stored = opdet_finish_line(context, work, product);
        }
        useform("matrix");
        if (stored != STEP_FINISHED) {
            // A refused line leaves nothing: no line, no row, no count,
            // no allocation.
            if (s.mode & OPMODE_ORDER_ENTRY) give_back_stock(context, work, product, cell.stock_key);
            work.line = opdet_row{};
            release_stock(context);
            opdet_matrix_commit(context);
            failure.tell();
            continue;
        }
        made_line = true;
        // The line stands with the header that counts it before the next
        // cell's line may ask its clerk about batches, or the next cell
        // tells the clerk what it cannot take: each line is stored whole
        // in a step of its own, so that no question of a later cell holds
        // the company's writes.
        opdet_matrix_commit(context);
        if (context.formats)
            oi_put_line_array(context.selling_units, work.line, *context.formats, work.current_row, context.margins,
                              context.header->status[0], work.line_legal, 1, work.line_x, context.original_orders);
        release_stock(context);
    }
    new_line_state(work, product);
    work.line = opdet_row{};
    if (context.same_warehouse) field_set(work.line.warehouse, field_text(context.header->warehouse));
    else field_set(work.line.warehouse, "  ");
    field_set(work.line.product, "");
    std::snprintf(product.stock_key, sizeof product.stock_key, "%-2.2s%-20.20s", work.line.warehouse,
                  work.line.product);
    // The completion of each line has counted its back order already.
    oi_next_line(context, work);
    return oi_load_current_line(context, work);
}
