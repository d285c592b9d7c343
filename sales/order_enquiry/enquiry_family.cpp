// F5 on the order pages: a family of the order shown as the size by
// colour grid, each cell the quantity the order holds of that member. The
// grid is shown only; the enquiry never makes a line.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/screens/edition/edition_config.h"
#include "common/screens/edition/edition_paths.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "sales/matrix/matrix.h"
#include "sales/order_enquiry/enquiry_state.h"
#include "sales/order_enquiry/order_enquiry.h"

namespace {

using member_quantities = std::map<std::string, double>;

double quantity_of(const char* stock_key, void* data) {
    const auto& q = *static_cast<const member_quantities*>(data);
    const auto it = q.find(std::string(rtrim(stock_key)));
    return it == q.end() ? 0 : it->second;
}

// The order's quantity of each product, by stock key; whether any line is
// a family member.
bool order_quantities(openq_state& s, member_quantities& out) {
    bool family = false;
    const std::string order = openq_text(s.header.order_number);
    char key[24] = {};
    std::snprintf(key, sizeof key, "%-10.10s", s.header.order_number);
    ARead(s.lines.get(), DBI_EQUAL, key, 1, 0, nullptr, 0);
    opdet_row l{};
    while (ARead(s.lines.get(), DBI_NEXT, key, 1, 0, &l, sizeof l) >= 0) {
        if (std::string(rtrim(std::string_view(l.line_key, 10))) != order) break;
        if (l.line_type[0] == 'C') continue;
        char stock_key[32];
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", l.warehouse, l.product);
        out[std::string(rtrim(stock_key))] += openq_line_quantity(s.header, l, false);
        char description[24] = {};
        char warehouse[3] = {};
        std::snprintf(warehouse, sizeof warehouse, "%.2s", l.warehouse);
        // Only product lines make up a family in the grid's choice.
        if (!family && l.line_type[0] == 'P' && sizecol_line_family_ok(&s.config, warehouse, openq_text(l.product).c_str(), description))
            family = true;
    }
    return family;
}

}  // namespace

void openq_family_matrix(openq_state& s) {
    member_quantities quantities;
    if (!order_quantities(s, quantities)) return;
    char chosen[24] = {};
    if (sizecol_order_family_browse(&s.config, s.header.order_number, chosen, "op") != -1) return;
    char path[160];
    edition_path(path, sizeof path, s.config.st_directory, "stock.m");
    openq_handle stock;
    if (!stock.open(path)) return;

    // The order context of the order shown, as the grid reads it: header,
    // customer and the stock handle of the enquiry, no mode flags.
    ophead_row header = s.header;
    slcust_row customer = s.customer;
    ophead_x header_x{};
    decimals_block decimals{};
    decimals.qty_dp = s.qty_decimals;
    order_handles handles{};
    handles.stock = stock.get();
    handles.header = s.headers.get();
    handles.line = -1;
    handles.original_order = -1;
    order_currency currency{};
    int32_t stock_switch = s.stock_installed ? -1 : 0;
    order_entry_context context{};
    context.header = &header;
    context.customer = &customer;
    context.header_x = &header_x;
    context.decimals = &decimals;
    context.handles = &handles;
    context.currency = &currency;
    context.stock_installed = &stock_switch;
    context.settings = &st_settings();
    context.mode = 0;
    line_entry_work work{};
    std::memcpy(work.line.warehouse, chosen, 2);
    field_set(work.line.product, rtrim(std::string_view(chosen + 2)));
    product_work product{};
    product.no_free_text = 1;
    // The grid is the order programs' own screen, with their texts.
    const app_context_scope order_screens("op", "order_entry", 10);
    opmatrix_show(context, work, product, s.config, quantity_of, &quantities);
}
