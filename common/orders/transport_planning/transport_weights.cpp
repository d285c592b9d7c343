/*
 * Works out what an order line weighs and how much room it takes, and lays those figures with the
 * line's key and type names into a raw transport detail row. A figure is the per-unit value of the
 * stock record, chosen by a system key, times the line's quantity. tplan_weight_vol writes the
 * quantities and tplan_details_fill the key, status and names; both ask tplan_prodtype_index for
 * the slot, so a name and its quantity share one number. The kept slots are the shared state: read
 * on first use, dropped when a company is opened.
 */
#include "common/orders/transport_planning/transport_weights.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/order_records/order_records.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company_forgets.h"
#include "platform/print/print.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

constexpr int STOCK_SLOT = 1;
constexpr int LOG_TEXT_MAX = 40;
constexpr int MISSING_TEXT_MAX = 32;

// The kept slots of the two product types; read is false until the first
// call of the run.
struct prodtype_slots {
    bool read = false;
    int weight = -1;
    int volume = -1;
};
prodtype_slots slots;

std::string key_value(const char* name, const char* options) {
    const char* value = syskey_get(name, options);
    return std::string(rtrim(value ? value : ""));
}

void read_slots() {
    char first_name[16];
    std::snprintf(first_name, sizeof first_name, "OPTPLTYP%.2i", 1);
    const std::string first = key_value(first_name, "11");
    const std::string second = key_value("OPTPLTYP02", "10");
    // Only the first key must name a known type. The second may hold anything but the same name:
    // "WEIGHT" with "HEIGHT" leaves volume at -1, so no volume is stored.
    if (first != "WEIGHT" && first != "VOLUME") aborterr(fmsg("unknown_syskey_value", first_name));
    if (first == second) aborterr(fmsg("OPTPLTYP_incorrect"));
    prodtype_slots s;
    s.read = true;
    if (first == "WEIGHT") {
        s.weight = 0;
        if (second == "VOLUME") s.volume = 1;
    } else {
        s.volume = 0;
        if (second == "WEIGHT") s.weight = 1;
    }
    slots = s;
}

// The quantity the line's figure is multiplied by.
double line_quantity(const opdet_row& line, int use_allocated) {
    // Exactly -1 picks the allocated quantity; any other value, 1 included, picks the ordered one.
    return use_allocated == -1 ? static_cast<double>(line.allocated_qty) : static_cast<double>(line.ordered_qty);
}

double finish_figure(double value, int to_whole) { return to_whole ? pellround(value, 0, 0) : value; }

}  // namespace

std::string tplan_line_key(const char* order, const char* line_text) {
    char key[TPLAN_KEY_LENGTH + 1];
    // Both parts are cut as well as padded: "ORDERNUMBER1" becomes "ORDERNUMBE", and a line part
    // "7" is set to the right as "   7". The key is therefore 14 characters whatever comes in.
    std::snprintf(key, sizeof key, "%-10.10s%4.4s", order ? order : "", line_text ? line_text : "");
    return key;
}

int tplan_prodtype_index(const char* name) {
    // The keys are read before the name is looked at, so even a null or unknown name can end the
    // program on a wrong configuration.
    if (!slots.read) read_slots();
    const std::string type = name ? std::string(rtrim(name)) : std::string();
    if (type == "WEIGHT") return slots.weight;
    if (type == "VOLUME") return slots.volume;
    return -1;
}

void tplan_prodtype_forget() { slots = prodtype_slots{}; }

namespace {

// The slots are the company's keys: one opened anew reads its own.
[[maybe_unused]] const bool forgotten_on_open = (db_on_company_open("transport product types", tplan_prodtype_forget), true);

}  // namespace

double tplan_line_weight(const stock_row& stock, const opdet_row& line, int to_whole, int use_allocated) {
    // Only the first letter of STWEIGHT counts. With low 1, high 3 and 5 pieces, "HIGH" gives 15,
    // "LOW" gives 5 and an empty key the mean 2, so 10.
    const std::string mode = key_value("STWEIGHT", "00");
    const double high = stock.weight;
    const double low = stock.low_weight;
    double per_unit = (low + high) / 2;
    if (!mode.empty() && mode[0] == 'H') per_unit = high;
    else if (!mode.empty() && mode[0] == 'L') per_unit = low;
    // Rounding comes after the multiplication, so a fraction per piece is not rounded once for
    // each piece.
    return finish_figure(per_unit * line_quantity(line, use_allocated), to_whole);
}

double tplan_line_volume(const stock_row& stock, const opdet_row& line, int to_whole, int use_allocated) {
    // Unlike STWEIGHT, this key must match the whole word: "MINIMUM" would fall through to length
    // x width x height.
    const std::string mode = key_value("OPTPLVOLF", "00");
    double per_unit = 0;
    if (mode == "MIN") per_unit = stock.low_weight;
    else if (mode == "MAX") per_unit = stock.weight;
    else per_unit = static_cast<double>(stock.length_) * static_cast<double>(stock.width) * static_cast<double>(stock.height);
    return finish_figure(per_unit * line_quantity(line, use_allocated), to_whole);
}

int tplan_weight_vol(const opdet_row& line, char* detail, int to_whole, int use_allocated) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product, 20));
    stock_row stock{};
    char read_key[RECORD_KEY_MAX + 1] = {};
    std::memcpy(read_key, key, STOCK_KEY_LENGTH);
    // The record is read before the row is touched, which is why a missing one leaves the row
    // unchanged.
    if (!FileRead(STOCK_FILE, STOCK_SLOT, 'D', 1, read_key, 0, &stock, 0)) {
        const errcode_kept kept;
        tplan_log_error(fmsg("missing_stock_item", key).substr(0, MISSING_TEXT_MAX).c_str());
        return 0;
    }
    const int weight_slot = tplan_prodtype_index("WEIGHT");
    const int volume_slot = tplan_prodtype_index("VOLUME");
    // A slot of -1 would address the 8 bytes before the quantities, hence the test. Slot 1 lies at
    // 450 + 8 = 458.
    if (weight_slot >= 0)
        field_put_double(detail + TPLAN_D_QUANTITIES + 8 * weight_slot,
                         tplan_line_weight(stock, line, to_whole, use_allocated));
    if (volume_slot >= 0)
        field_put_double(detail + TPLAN_D_QUANTITIES + 8 * volume_slot,
                         tplan_line_volume(stock, line, to_whole, use_allocated));
    return -1;
}

void tplan_details_fill(const char* row_status, const char* order, const ophead_x& header_x, const opdet_row* line,
                        const char* transport_ref, char* detail) {
    const char level = header_x.planning_level[0];
    std::string line_text;
    // With no line, or at another level than '1', the line part stays empty and the key is that of
    // the whole order.
    if (level == '1' && line) line_text = std::string(field_text(line->line_key + 10, 4));
    const std::string key = tplan_line_key(order, line_text.c_str());
    // The key field has 16 bytes and the key 14; clearing first leaves two zero bytes behind it.
    std::memset(detail + TPLAN_D_KEY, 0, 16);
    std::memcpy(detail + TPLAN_D_KEY, key.data(), key.size());
    detail[TPLAN_D_LEVEL] = level;
    detail[TPLAN_D_LEVEL + 1] = '\0';
    char reference[20];
    std::snprintf(reference, sizeof reference, "%-19.19s", transport_ref ? transport_ref : "");
    // 19 characters are copied without a terminator, so the field's last byte, 37, keeps what it
    // held.
    std::memcpy(detail + TPLAN_D_REFERENCE, reference, 19);
    // Only the first character of the status is used; null or "" counts as 'A'.
    detail[TPLAN_D_STATUS] = row_status && row_status[0] ? row_status[0] : 'A';
    detail[TPLAN_D_STATUS + 1] = '\0';
    const int weight_slot = tplan_prodtype_index("WEIGHT");
    const int volume_slot = tplan_prodtype_index("VOLUME");
    if (weight_slot >= 0) field_set(detail + TPLAN_D_TYPE_NAMES + 16 * weight_slot, 16, "WEIGHT");
    if (volume_slot >= 0) field_set(detail + TPLAN_D_TYPE_NAMES + 16 * volume_slot, 16, "VOLUME");
}

void tplan_log_error(const char* text) {
    const std::string message = std::string(text ? text : "").substr(0, LOG_TEXT_MAX);
    gettime();
    sysopen();
    useprint("system_log");
    printfld("error", "date", std::string(sysdate), "time", std::string(systime), "who", ch_getuser(), "error_msg",
             message);
    endprint("system_log");
    sysclose();
}
