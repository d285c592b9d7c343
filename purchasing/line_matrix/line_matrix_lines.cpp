// The lines of the size and colour grid: one product line of the order
// per cell with a quantity, each written with the product's on-order
// quantity raised and committed on its own.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/ledgers/currencies/currency_records.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/stock/po_variance/po_variance.h"
#include "common/stock/units/units.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/popups.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_details/line_details.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/line_matrix/line_matrix.h"
#include "purchasing/line_matrix/line_matrix_internal.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "purchasing/order_locations/side_records.h"
#include "purchasing/order_locations/location_rows.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/system_keys.h"
#include "records/services/record_services.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

std::string trimmed(std::string_view text) { return std::string(rtrim(text)); }

// The last line number of the order on the line handle: the line before
// the order's highest possible key, 0 when that row is another order's.
int last_line_number(int line_handle, const char* order_no) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s~~~~", order_no);
    const errcode_kept kept;
    podet_row line{};
    ARead(line_handle, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    if (ARead(line_handle, DBI_PREVIOUS, key, 1, 0, &line, sizeof line) < 0) return 0;
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", order_no);
    if (std::memcmp(line.order_no, order, 10) != 0) return 0;
    return std::atoi(std::string(line.order_line_no, sizeof line.order_line_no).c_str());
}

// Reads the product's stock row with lock. While another user holds it
// the clerk is told ("matrix_product_locked" with the stock key) and the
// row is read again; a run without a clerk waits within the bound. The
// status of the last read.
int stock_read_locked(int stock_handle, const char* stock_key, stock_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", stock_key);
    const auto read = [&] { return ARead(stock_handle, DBI_EQUAL, key, 1, 1, &row, sizeof row), errcode; };
    const int first = read();
    if (first != LOCKED) return errcode = first;
    const std::string text = trimmed(stock_key);
    row_lock_policy policy = po_logged_wait("stock.m", text);
    if (!user_present()) return wait_for_row_lock(read, policy);
    // The pop-up's text is the grid's own.
    const app_context_scope texts("po", "po_matrix", 1);
    policy.popup = "matrix_product_locked";
    policy.popup_text = text.c_str();
    return wait_for_row_lock(read, policy);
}

// The line's price, costs, descriptions, VAT code and coding from the
// product, the supplier's product information and the price lists; with
// the order's rate record (rate, may be null) the costs convert through
// it, as a keyed line's do. 1 filled; 0 when the price lookup refused the
// line.
int line_fill(podet_row& line, const pohead_row& head, const stock_row& stock, int matrix_decimals,
              const rate_record* rate) {
    static const po_line_settings settings = poord_line_settings();
    // The product's stock unit is the line's unit and its pricing unit.
    char unit[7] = {};
    unit_code_of(unit, &stock, 0);
    field_set(line.unit_code, unit);
    field_set(line.pricing_unit, unit);
    field_set(line.unit_operand, "*");
    line.unit_factor = 1;
    field_set(line.pricing_unit_op, "*");
    line.pricing_unit_fact = 1;
    line.cost_per_unit = 1;
    field_set(line.log_inv_by_qty, "Y");
    char own[2] = {stock.number_of_dp[0], '\0'};
    char digit[2] = {};
    char fallback[2] = {static_cast<char>('0' + matrix_decimals), '\0'};
    const char* decimals_own = own[0] >= '0' && own[0] <= '9' ? own : fallback;
    const int decimals = unit_decimals(settings.multi_unit == 'M', unit, digit, decimals_own, matrix_decimals);
    char text[4];
    std::snprintf(text, sizeof text, "%1d", decimals);
    field_set(line.stock_unit_dp, text);
    field_set(line.trans_unit_dp, text);
    po_supplier_info info{};
    if (!poord_line_costs(line, nullptr, head, stock, settings, nullptr, &info, rate)) return 0;
    field_set(line.line_type, "P");
    line.weight = stock.weight;
    return 1;
}

// The nominal coding of the new line: the account found for its category
// and analysis, entered for the line's value at the order decimals.
void line_coding(const podet_row& line, const pohead_row& head, int order_decimals) {
    char line_key[24];
    std::snprintf(line_key, sizeof line_key, "%-10.10s%4.4s%8s", line.order_no, line.order_line_no, "");
    const double rate = head.exchange_rate == 0 ? 1 : head.exchange_rate;
    const std::string company = trimmed(field_text(head.nl_company));
    ponl_setup(trimmed(field_text(head.pl_company)).c_str(), rate);
    char account[17] = "";
    char project[21] = "";
    char exprev[21] = "";
    ponl_code_find(line_key, trimmed(field_text(line.nl_category)).c_str(), line.tran_code_1, company.c_str(),
                   account, 'O', project, exprev);
    const double value = pellround(line.tran_order_qty * line.tran_exp_fcost, order_decimals, 0);
    char vat[4] = {};
    std::snprintf(vat, sizeof vat, "%s", trimmed(field_text(line.new_vat_code)).c_str());
    ponl_enter_code(line_key, account, value, line.tran_code_1, company.c_str(), order_decimals, 1, 'O', 0,
                    project, exprev, vat);
    ponl_close();
}

// Ends the line's transaction and begins the next for the caller. False
// (errcode the status) when the commit failed: nothing of the line is kept.
bool line_commit(bool abort_it) {
    const int ended = abort_it ? dbi_abortx() : dbi_commitx();
    const int status = errcode;
    dbi_beginx();
    errcode = status;
    return abort_it || ended >= 0;
}

}  // namespace

int pomatrix_create_lines(pomatrix_state& s, const pohead_row& head, int line_handle, poord_run* run) {
    const bool caller_transaction = dbi_intrans() != 0;
    if (!caller_transaction) dbi_beginx();
    int line_number = run ? 0 : last_line_number(line_handle, head.order_no);
    const int stock_decimals = pomatrix_default_decimals();
    const int order_decimals = poord_cost_decimals(head);
    int written = 0;
    // In order entry the order's rate record prices the lines as it prices
    // a keyed line, and the account the clerk gives one line is offered to
    // the next.
    rate_record rate_kept{};
    const rate_record* rate = run ? poord_order_rate(run->o.x, head, rate_kept) : nullptr;
    char offered_account[17] = "";
    pomatrix_cell_row cell{};
    char key[RECORD_KEY_MAX + 1] = {};
    int status = ARead(s.cell_handle, DBI_FIRST, key, 1, 0, &cell, sizeof cell);
    for (; status >= 0; status = ARead(s.cell_handle, DBI_NEXT, key, 1, 0, &cell, sizeof cell)) {
        dbi_unlock(s.stock_handle, 0);
        if (!(cell.quantity > 0)) continue;
        podet_row line{};
        poord_line_init(line, head);
        stock_row stock{};
        char stock_key[24] = {};
        std::snprintf(stock_key, sizeof stock_key, "%.22s", cell.stock_key);
        // Order entry's save takes the row's lock itself for the on-order
        // change; on its own the grid holds it from here.
        if (run) {
            char k[RECORD_KEY_MAX + 1] = {};
            std::snprintf(k, sizeof k, "%s", stock_key);
            if (ARead(s.stock_handle, DBI_EQUAL, k, 1, 0, &stock, sizeof stock) < 0) continue;
        } else if (stock_read_locked(s.stock_handle, stock_key, stock) < 0) {
            continue;
        }
        field_set(line.warehouse, std::string(cell.stock_key, 2));
        field_set(line.product, trimmed(std::string_view(cell.stock_key + 2, 20)));
        line.tran_orig_orderq = line.tran_order_qty = cell.quantity;
        // In stock units at the product's own decimals (STQTYDEC when it
        // has none): a product kept with more decimals than the site's
        // keeps its typed quantity whole.
        const int own = stock.number_of_dp[0] >= '0' && stock.number_of_dp[0] <= '9' ? stock.number_of_dp[0] - '0'
                                                                                     : stock_decimals;
        line.qty_ordered = line.orig_qty = unit_qty_apply(cell.quantity, own, 1, "*");
        if (!line_fill(line, head, stock, s.decimals, rate)) continue;
        const int next = run ? poline_next_number(line_handle, head.order_no) : line_number + 1;
        if (next == 0 || next > 9999) {
            pomatrix_popup("matrix_no_lines");
            break;
        }
        line_number = next;
        char line_key[24];
        std::snprintf(line_key, sizeof line_key, "%-10.10s%4d", head.order_no, line_number);
        std::memcpy(line.order_no, line_key, 10);
        std::memcpy(line.order_line_no, line_key + 10, 4);
        podet_x ext{};
        if (run) {
            // Each line is asked its price and account as a keyed line is;
            // one the clerk leaves with F1 is not ordered.
            if (!poord_line_price_account(*run, line, ext, &stock, offered_account)) continue;
        } else {
            line_coding(line, head, order_decimals);
        }
        if (using_any_da0403_da0533_da0534()) {
            const double compare = unit_qty_apply3(stock.standard_cost, order_decimals, line.unit_factor,
                                                   line.unit_operand);
            po_variance_order_add(line, head, order_decimals, compare, nullptr);
        }
        if (run) {
            // The line, its on-order quantity and side rows, committed, the
            // header held again; a refusal was shown by the save.
            poline_edit e;
            e.line = line;
            e.ext = ext;
            if (!poline_save(*run, e)) break;
            if (!dbi_intrans()) dbi_beginx();
            ++written;
            continue;
        }
        if (AWrite(line_handle, &line, sizeof line, 0) < 0) {
            const int failed = errcode;
            line_commit(true);
            pomatrix_popup("matrix_write_failed", {trimmed(line_key), std::to_string(failed)});
            errcode = failed;
            break;
        }
        stock.on_order_qty += line.qty_ordered;
        if (ARewrite(s.stock_handle, &stock, sizeof stock, 0) < 0) {
            const int failed = errcode;
            line_commit(true);
            pomatrix_popup("matrix_write_failed", {trimmed(line_key), std::to_string(failed)});
            errcode = failed;
            break;
        }
        if (!line_commit(false)) {
            const int failed = errcode;
            pomatrix_popup("matrix_write_failed", {trimmed(line_key), std::to_string(failed)});
            errcode = failed;
            break;
        }
        ++written;
    }
    dbi_unlock(s.stock_handle, 0);
    if (!caller_transaction && dbi_intrans()) dbi_commitx();
    return written;
}
