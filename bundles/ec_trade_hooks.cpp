// The EC trade services behind the hooks of order entry, stock record
// maintenance, purchase order entry, lines and print, and back-to-back
// orders.
#include "bundles/ec_trade_hooks.h"

#include "bundles/despatch_note_services.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/postings/sales_invoice_posting/sales_invoice_posting.h"
#include "common/purchasing/back_to_back/optopo_orders.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/purchasing/po_lines/po_lines.h"
#include "common/tax/ec_trade/ec_records.h"
#include "common/tax/ec_trade/ec_screens.h"
#include "common/tax/ec_trade/ec_states.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "purchasing/line_entry/line_entry.h"
#include "purchasing/order_entry/po_entry.h"
#include "purchasing/print_run/print_run.h"
#include "sales/document_print/invoice_fields.h"
#include "sales/invoice_ledger/invoice_distribution.h"
#include "sales/invoice_run/invoice_run_context.h"
#include "sales/order_entry/order_entry.h"
#include "stock/stock_maint/stock_maint.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

std::string text(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

void stock_key_of(const stock_row& record, char* key) {
    ec_stock_key(key, text(record.warehouse, sizeof record.warehouse).c_str(),
                 text(record.product, sizeof record.product).c_str());
}

// A purchase order line's EC row from the saved line (key: order number
// and line number, 14 characters).
int po_line_row(const podet_row& line) {
    char key[16];
    std::snprintf(key, sizeof key, "%.14s", reinterpret_cast<const char*>(&line));
    return ec_po_line_set(key, text(line.warehouse, sizeof line.warehouse).c_str(),
                          text(line.product, sizeof line.product).c_str(), line.line_type[0],
                          static_cast<double>(line.weight));
}

}  // namespace

void ec_trade_po_switches(poord_switch_hooks& switches) {
    // F14 edits the order's EC data; accepting the order writes its
    // default row when it has none.
    switches.ec_header_screen = [](const pohead_row& header, int accept) {
        const std::string order = text(header.order_no, sizeof header.order_no);
        poheade_row row{};
        const bool had = ec_po_head_read(order.c_str(), &row) != 0;
        int done;
        if (!accept) {
            done = ec_po_header_screen(order.c_str(), 0);
        } else {
            // The default row is written while the clerk is still in the
            // header, before the order is: in a transaction of its own, so
            // that the order's open transaction does not hold the tables
            // for the rest of the header against other users.
            dbi_discrete_beginx();
            done = ec_po_header_screen(order.c_str(), 1);
            dbi_discrete_commitx();
        }
        // A row made here belongs to this clerk's order until the order is
        // written: should its number prove taken, the order takes it away.
        if (done && !had && ec_po_head_read(order.c_str(), &row)) return 1;
        return done;
    };
    switches.ec_record_delete = [](const char* order_number) {
        ec_record_delete(order_number, EC_PO_HEADER, -1, 0, "");
    };
}

void ec_trade_hooks() {
    static const opord_ec_services order_entry = {
        [](const char* order, const char* customer, const char* statement_account, int kind, int mode) {
            return ec_transaction_head_screen(order, customer, statement_account, kind, mode, -1, 0, "", 0);
        },
        [](const char* key, int kind) { return ec_record_delete(key, kind, -1, 0, ""); },
    };
    opord_set_ec_services(&order_entry);

    static const st_ec_services stock = {
        [](const char* stock_key, char* row) { return ec_item_read(stock_key, row, nullptr, nullptr, EC_STOCK); },
        [](const char* row, char mode) { return ec_item_save(row, EC_STOCK, mode == 'R' ? "R" : "W"); },
        [](const stock_row& record, double weight, int mode) {
            char key[24];
            stock_key_of(record, key);
            ec_item_screen(key, EC_STOCK, weight, mode);
        },
        [](const stock_row& record) {
            char key[24];
            stock_key_of(record, key);
            ec_record_delete(key, EC_STOCK, -1, 0, "");
        },
        [](int* mass_decimals, int* weight_option) {
            *mass_decimals = ec_weight_decimals();
            *weight_option = ec_weight_from_stock() ? 1 : 0;
        },
    };
    st_set_ec_services(&stock);
    // The order's EC VAT states and numbers on the despatch and ship notes.
    despatch_note_ec_fields();

    poline_later_hooks lines = poline_later();
    lines.ec_po_line_set = [](const pohead_row&, const podet_row& line) { return po_line_row(line); };
    // A key of 10 characters is a whole order: its header row goes.
    lines.ec_record_delete = [](const char* key) {
        const bool order = std::strlen(key) <= 10;
        return ec_record_delete(key, order ? EC_PO_HEADER : EC_PO_LINE, -1, 0, "") != 0 ? 1 : 0;
    };
    poline_set_later_hooks(lines);
    po_set_ec_line_set([](const podet_row& line, const void*, double) { return po_line_row(line); });
    b2b_set_ec_po_header([](const pohead_row& header, int mode) {
        return ec_po_header_screen(text(header.order_no, sizeof header.order_no).c_str(), mode);
    });

    poprint_ec_hooks print{};
    print.our_state = [](const char* order_no, char* state_out) {
        poheade_row row{};
        ec_po_head_read(order_no, &row);
        std::snprintf(state_out, 4, "%s", text(row.our_state, sizeof row.our_state).c_str());
    };
    print.vat_regno = [](const char* state, char* regno_out) {
        std::snprintf(regno_out, 21, "%.20s", ec_our_vat_regno(state));
    };
    poprint_set_ec_hooks(print);

    // The member states and VAT numbers of invoices.
    static const invp1_ec_ops invoice = {
        [](const char* account, char* state, char* regno) {
            slcuste_row party{};
            if (!ec_party_ext_read(account, &party, 0, "")) return false;
            std::snprintf(state, 4, "%s", text(party.vat_reg_state, sizeof party.vat_reg_state).c_str());
            std::snprintf(regno, 21, "%s", text(party.vat_reg_no, sizeof party.vat_reg_no).c_str());
            return true;
        },
        [](const char* order, char* state) {
            opheade_row row{};
            char key[16];
            std::snprintf(key, sizeof key, "%.10s", order);
            if (!ec_head_read(key, &row, EC_SO_HEADER, -1, 0)) return false;
            std::snprintf(state, 4, "%s", text(row.our_vat_state, sizeof row.our_vat_state).c_str());
            return true;
        },
        [](char* state) {
            ec_our_state(state);
            return ec_trade_in_use();
        },
        [](const char* state, char* regno) {
            std::snprintf(regno, 21, "%.20s", ec_our_vat_regno(state));
            return regno[0] != '\0';
        },
    };
    invp1_set_ec_ops(&invoice);

    // The EC rows of invoices: the header made from the order's, a line
    // per ledger slot with its indicator and nature.
    static const invp_ec_service ledger = {
        [](invoice_run_context& ctx, const char* invoice_key) {
            opheade_row row{};
            if (ec_head_read(invoice_key, &row, EC_INVOICE_HEADER, -1, 0)) return 0;
            char order[16];
            std::snprintf(order, sizeof order, "%.10s", ctx.order_no);
            ec_head_read(order, &row, EC_SO_HEADER, -1, 0);
            field_set(row.doc_key, invoice_key);
            field_set(row.client_ssd_state, "");
            return ec_head_save(&row, "W", EC_INVOICE_HEADER, -1, 0) ? 0 : -1;
        },
        [](invoice_run_context&, const char* line_key, const char* flag, const char* nature) {
            opdete_row row{};
            const bool exists = ec_line_read(line_key, &row, EC_INVOICE_LINE, -1, 0) != 0;
            field_set(row.line_key, line_key);
            field_set(row.statistic_ind, std::string(flag ? flag : "").substr(0, 1));
            field_set(row.nature_of_transact, std::string(nature ? nature : "").substr(0, 2));
            return ec_line_save(&row, exists ? "R" : "W", EC_INVOICE_LINE, -1, 0) ? 0 : -1;
        },
        [](invoice_run_context&, const char* line_key, char* flag, char* nature) {
            opdete_row row{};
            if (!ec_line_read(line_key, &row, EC_SO_LINE, -1, 0)) return 0;
            std::snprintf(flag, 3, "%s", text(row.statistic_ind, sizeof row.statistic_ind).c_str());
            std::snprintf(nature, 3, "%s", text(row.nature_of_transact, sizeof row.nature_of_transact).c_str());
            return 1;
        },
    };
    invp_ec_register(&ledger);

    // The EC row of an order line made from another (a back order, a copy):
    // the source's row under the new key (moved with move -1), else one
    // built for the line.
    op_set_ec_line_stats([](const char* source_key, const opdet_row* line, const ophead_row* header,
                            const decimals_block*, int move) {
        const std::string key = text(line->line_key, sizeof line->line_key);
        opdete_row row{};
        if (source_key && *source_key && ec_line_read(source_key, &row, EC_SO_LINE, -1, 0)) {
            opdete_row stored{};
            const bool exists = ec_line_read(key.c_str(), &stored, EC_SO_LINE, -1, 0) != 0;
            field_set(row.line_key, key);
            if (!ec_line_save(&row, exists ? "R" : "W", EC_SO_LINE, -1, 0)) return 0;
            if (move == -1) ec_record_delete(source_key, EC_SO_LINE, -1, 0, "");
            return 1;
        }
        const char type = line->line_type[0];
        const bool goods = type == 'P' || type == 'B' || type == 'b';
        char item[24];
        if (goods) {
            ec_stock_key(item, text(line->warehouse, sizeof line->warehouse).c_str(),
                         text(line->product, sizeof line->product).c_str());
        } else {
            std::snprintf(item, sizeof item, "%s", text(line->product, sizeof line->product).c_str());
        }
        const std::string customer = header ? text(header->customer, sizeof header->customer) : std::string();
        return ec_line_stats_build(key.c_str(), customer.c_str(), item, goods ? EC_STOCK : EC_SO_SERVICE,
                                   text(line->vat_code, sizeof line->vat_code).c_str(), EC_SO_LINE, 1, 2, 2, 1,
                                   static_cast<double>(line->unit_weight), -1, 0, "", 0, "") != 0
                   ? 1
                   : 0;
    });

    // An EC sale: an invoice to a VAT registration in another member state.
    sl_set_ec_sale_test([](const char* invoice_key) {
        opheade_row row{};
        if (!ec_head_read(invoice_key, &row, EC_INVOICE_HEADER, -1, 0)) return 0;
        const std::string client = text(row.client_vat_state, sizeof row.client_vat_state);
        std::string own = text(row.our_vat_state, sizeof row.our_vat_state);
        if (own.empty()) own = ec_settings_current().our_state;
        return !client.empty() && client != own && !ec_outside_by_state(client.c_str()) ? 1 : 0;
    });
}
