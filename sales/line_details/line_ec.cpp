#include "sales/line_details/line_ec.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/tax/ec_trade/ec_records.h"
#include "common/tax/ec_trade/ec_screens.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "tables/sales_orders.h"

namespace {

// The row kept while the line is edited, and the line it belongs to.
opdete_row kept_row{};
bool kept = false;

// The row the clerk accepted on the line's EC screen, held until the line
// is stored so that nothing is written while he goes on with the line.
struct edited_row {
    bool held = false;
    std::string line_key;
    opdete_row row{};
};
edited_row edited{};

std::string line_key(const opdet_row& line) { return std::string(rtrim(field_text(line.line_key))); }

bool goods(const opdet_row& line) {
    const char t = line.line_type[0];
    return t == 'P' || t == 'B' || t == 'b';
}

std::string item_of(const opdet_row& line) {
    if (!goods(line)) return std::string(rtrim(field_text(line.product)));
    char key[24];
    ec_stock_key(key, std::string(field_text(line.warehouse)).c_str(), std::string(field_text(line.product)).c_str());
    return key;
}

std::string customer_of(const order_entry_context& context) {
    return context.header ? std::string(rtrim(field_text(context.header->customer))) : std::string();
}

}  // namespace

void opdet_ec_take_row(order_entry_context&, line_entry_work& work) {
    kept = ec_line_read(line_key(work.line).c_str(), &kept_row, EC_SO_LINE, -1, 0) != 0;
}

// Stores the row accepted on the EC screen of the line, if one is held
// for it, and lets it go: true when done or none was held.
bool store_edited(const line_entry_work& work) {
    const std::string key = line_key(work.line);
    if (!edited.held || edited.line_key != key) return true;
    const opdete_row row = edited.row;
    edited = edited_row{};
    opdete_row stored{};
    const bool exists = ec_line_read(key.c_str(), &stored, EC_SO_LINE, -1, 0) != 0;
    return ec_line_save(&row, exists ? "R" : "W", EC_SO_LINE, -1, 0) != 0;
}

void opdet_ec_abandon(order_entry_context&, line_entry_work& work, int new_line) {
    edited = edited_row{};
    const std::string key = line_key(work.line);
    if (new_line) {
        ec_record_delete(key.c_str(), EC_SO_LINE, -1, 0, "");
    } else if (kept && line_key(work.line) == std::string(rtrim(field_text(kept_row.line_key)))) {
        ec_line_save(&kept_row, "R", EC_SO_LINE, -1, 0);
    }
    kept = false;
}

void opdet_ec_details(order_entry_context& context, line_entry_work& work, product_work&) {
    const opdet_row& line = work.line;
    const int value_dp = context.decimals ? context.decimals->currency_dp : 2;
    const int base_dp = context.decimals ? context.decimals->local_dp : 2;
    const std::string vat(rtrim(field_text(line.vat_code)));
    if (!ec_trade_in_use()) return;
    const std::string key = line_key(line);
    const std::string item = item_of(line);
    const int item_kind = goods(line) ? EC_STOCK : EC_SO_SERVICE;
    // The screen shows what the clerk accepted before on this line, else
    // the row as it would be stored now.
    opdete_row row{};
    bool exists = false;
    if (edited.held && edited.line_key == key) {
        row = edited.row;
        opdete_row stored{};
        exists = ec_line_read(key.c_str(), &stored, EC_SO_LINE, -1, 0) != 0;
    } else {
        exists = ec_line_prepare(row, key.c_str(), customer_of(context).c_str(), item.c_str(), item_kind, EC_SO_LINE,
                                 static_cast<double>(line.unit_weight), -1, 0, "", "") != 0;
    }
    if (ec_line_screen(row, exists, EC_SO_LINE, 3, vat.c_str(), value_dp, base_dp, 1, -1, 0, 0, item.c_str(),
                       item_kind) != -1)
        return;
    edited.held = true;
    edited.line_key = key;
    edited.row = row;
}

int opdet_ec_trade_record(order_entry_context& context, line_entry_work& work, int kind, const char* source) {
    const std::string key = line_key(work.line);
    int done = 0;
    if (kind == 0) {
        edited = edited_row{};
        done = ec_record_delete(key.c_str(), EC_SO_LINE, -1, 0, "");
    } else if (!store_edited(work)) {
        return errcode < 0 ? errcode : -1;
    } else if (kind < 0) {
        return 0;
    } else {
        const std::string vat(rtrim(field_text(work.line.vat_code)));
        done = ec_line_stats_build(key.c_str(), customer_of(context).c_str(), source, kind, vat.c_str(), EC_SO_LINE, 1,
                                   2, 2, 1, static_cast<double>(work.line.unit_weight), -1, 0, "", 0, "");
    }
    if (done) return 0;
    return errcode < 0 ? errcode : -1;
}

int opdet_ec_erase_step(order_entry_context&, line_entry_work& work, product_work&) {
    edited = edited_row{};
    return ec_record_delete(line_key(work.line).c_str(), EC_SO_LINE, -1, 0, "");
}
