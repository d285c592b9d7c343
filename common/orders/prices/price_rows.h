// Views of the price list and discount rows as the price routines read
// them: sales and purchase rows share every field but their keys.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/base/strings.h"
#include "tables/prices.h"

constexpr int PRICE_ROW_LENGTH = 120;
constexpr int PRICE_KEY_LENGTH = 33;
constexpr int DISCOUNT_ROW_LENGTH = 165;
constexpr int DISCOUNT_BREAKS = 7;
// The currency of a list, on its header row (blank product); blank for
// the base currency.
constexpr int PRICE_LIST_CURRENCY = 34;

static_assert(sizeof(oplist_row) == PRICE_ROW_LENGTH && sizeof(polist_row) == PRICE_ROW_LENGTH);
static_assert(offsetof(oplist_row, price) == offsetof(polist_row, price) &&
              offsetof(oplist_row, price_unit) == offsetof(polist_row, price_unit) &&
              offsetof(oplist_row, vat_code) == offsetof(polist_row, vat_code) &&
              offsetof(oplist_row, valid_from) == offsetof(polist_row, valid_from) &&
              offsetof(oplist_row, valid_to) == offsetof(polist_row, valid_to),
              "sales and purchase price rows share their fields");
static_assert(sizeof(opdscnt_row) == DISCOUNT_ROW_LENGTH && sizeof(podscnt_row) == DISCOUNT_ROW_LENGTH);

// A price row of either table.
class price_row_view {
public:
    price_row_view(const char* row, int is_purchase) : row_(row), purchase_(is_purchase != 0) {}
    double price() const {
        double v = 0;
        std::memcpy(&v, row_ + offsetof(oplist_row, price), sizeof v);
        return v;
    }
    std::string_view unit() const { return rtrim(field_text(row_ + offsetof(oplist_row, price_unit), 7)); }
    std::string_view vat_code() const { return field_text(row_ + offsetof(oplist_row, vat_code), 2); }
    std::string_view valid_from() const { return field_text(row_ + offsetof(oplist_row, valid_from), 10); }
    std::string_view valid_to() const { return field_text(row_ + offsetof(oplist_row, valid_to), 10); }
    std::string_view sequence() const {
        return std::string_view(row_ + (purchase_ ? offsetof(polist_row, sequence) : offsetof(oplist_row, sequence)), 2);
    }
    std::string_view currency() const { return rtrim(field_text(row_ + PRICE_LIST_CURRENCY, 3)); }
    // The customer of a sales row.
    std::string_view customer() const { return std::string_view(row_ + offsetof(oplist_row, customer), 8); }

private:
    const char* row_;
    bool purchase_;
};

// A discount row of either table.
class discount_row_view {
public:
    explicit discount_row_view(const void* row) : row_(static_cast<const char*>(row)) {}
    char type() const { return row_[offsetof(opdscnt_row, discount_type)]; }
    double threshold(int j) const { return at(offsetof(opdscnt_row, threshold_1) + 8 * static_cast<size_t>(j)); }
    double value(int j) const { return at(offsetof(opdscnt_row, break_value_1) + 8 * static_cast<size_t>(j)); }
    std::string_view unit() const { return rtrim(field_text(row_ + offsetof(opdscnt_row, discount_unit), 7)); }
    std::string_view vat_code() const { return field_text(row_ + offsetof(opdscnt_row, vat_code), 2); }
    // The list part of the key (after "gggg/pppppppp/").
    std::string_view list() const { return rtrim(field_text(row_ + 14, 3)); }
    // The last break the measure reaches (0 to 6), -1 when none: the walk
    // stops at an empty pair or a threshold above the measure.
    int break_reached(double measure) const {
        int last = -1;
        for (int j = 0; j < DISCOUNT_BREAKS; ++j) {
            if (threshold(j) == 0 && value(j) == 0) break;
            if (threshold(j) > measure) break;
            last = j;
        }
        return last;
    }

private:
    double at(size_t offset) const {
        double v = 0;
        std::memcpy(&v, row_ + offset, sizeof v);
        return v;
    }
    const char* row_;
};
