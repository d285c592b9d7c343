// The program parameter, the mode word and the number-length rules of
// sales order entry.
#include <cstring>
#include <string_view>

#include "common/orders/order_records/order_records.h"
#include "sales/order_entry/order_entry.h"

// Turns the start parameter and settings into the values that steer a run; the length from
// opord_suffix_length is what opord_number_fits reserves behind an order number.
char order_letter[2] = "O";

opord_mode opord_mode_of(const char* parameter) {
    // A string_view must not be built from null, so null counts as blank and selects sales orders.
    const std::string_view p = parameter ? parameter : "";
    opord_mode m;
    if (p.empty())
        m = {OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER, "order_entry", 'O'};
    else if (p == "S")
        m = {OPMODE_ORDER_ENTRY | OPMODE_STANDARD, "order_entry", 'S'};
    else if (p == "Q")
        m = {OPMODE_ORDER_ENTRY | OPMODE_QUOTATION, "order_entry", 'Q'};
    else if (p == "P")
        m = {OPMODE_ORDER_ENTRY | OPMODE_SALES_ORDER | OPMODE_PICK_CONFIRM, "pick_confirmation", 'Z'};
    // Matching is exact: "p" or "SQ" leaves m at its defaults, mode 0.
    return m;
}

int opord_suffix_length(int limit) {
    if (limit <= 0) return 0;
    return limit <= 9 ? 2 : 3;
}

int opord_multi_unit(const char* value, bool stock_installed) {
    if (!stock_installed || !value) return 0;
    const std::string_view v = value;
    if (v == "SELL") return -1;
    if (v == "MULTIPLE" || v == "YES") return 1;
    return 0;
}

bool opord_number_fits(const char* number, int suffix_length) {
    size_t n = number ? std::strlen(number) : 0;
    while (n > 0 && number[n - 1] == ' ') --n;
    // Padding is not counted: "123456789 " with suffix 2 makes 11 and fails.
    return static_cast<int>(n) + suffix_length <= 10;
}
