/*
 * Reads and writes the parts of a stock row that are addressed by position rather than by member
 * name. Keys are built in a 23-byte buffer and laid over the adjoining warehouse and product
 * members in one piece, while series elements are found from the offset of their first member. The
 * functions therefore depend on the generated layout keeping those members next to each other. The
 * two clearing functions zero everything first and then find the text columns from the table and
 * extension definitions at run time.
 */
#include "common/stock/stock_record/stock_record.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/base/fixed_text.h"
#include "platform/base/strings.h"
#include "platform/db/table_defs.h"
#include "records/access/extension_engine.h"
#include "records/catalogue/catalogue.h"

static_assert(sizeof(stock_row) == 1734 && sizeof(stock_x) == 343);

namespace {

// Alternative k starts 24 * (k - 1) bytes after the first, so the tenth is at 216. A key with its
// terminator fills 23 bytes and leaves the slot's last byte alone.
constexpr int ALT_SLOT = 24;  // each alternative's stock key in a slot of 24 bytes

char* at(stock_row& row, size_t offset) { return reinterpret_cast<char*>(&row) + offset; }
const char* at(const stock_row& row, size_t offset) { return reinterpret_cast<const char*>(&row) + offset; }

// A stock key at a place of the row: 22 characters blank-padded, then the
// terminator that its slot holds.
void put_key(char* place, std::string_view key) {
    // Built apart from its destination, so key may even be a view of this same row.
    char k[STOCK_KEY_LENGTH + 1];
    fixed_field(k, sizeof k, key, 22);
    std::memcpy(place, k, sizeof k);
}

struct series_place {
    size_t offset;
    int size;
};

series_place place_of(stock_series s) {
    switch (s) {
        case stock_series::month_to_date: return {offsetof(stock_row, month_to_date01), 10};
        case stock_series::year_to_date: return {offsetof(stock_row, year_to_date01), 10};
        case stock_series::month_sales: return {offsetof(stock_row, month_sales01), 3};
        case stock_series::issues: return {offsetof(stock_row, issues01), 13};
        case stock_series::issues_value: return {offsetof(stock_row, issues_value01), 13};
        case stock_series::period_demand: return {offsetof(stock_row, period_demand01), 13};
        case stock_series::qty_spare: return {offsetof(stock_row, qty_spare1), 5};
        case stock_series::val_spare: return {offsetof(stock_row, val_spare1), 5};
    }
    // Size 0 makes the bounds check on k fail, so offset 0, where the key lies, is not taken for a
    // figure.
    return {0, 0};
}

// Spaces to the width less its terminator, then the terminator.
void blank(char* field, int width) {
    // For width 0 the fill length would turn into a huge unsigned number and the terminator would
    // land before the field.
    if (width <= 0) return;
    std::memset(field, ' ', static_cast<size_t>(width - 1));
    field[width - 1] = '\0';
}

}  // namespace

void stock_key(char (&out)[STOCK_KEY_LENGTH + 1], std::string_view warehouse, std::string_view product) {
    // The first call has room for a terminator at out[2], the place where the product begins, so
    // the product has to be written second.
    fixed_field(out, 3, warehouse, 2);
    fixed_field(out + 2, sizeof out - 2, product, 20);
}

void stock_row_key_set(stock_row& row, std::string_view warehouse, std::string_view product) {
    char k[STOCK_KEY_LENGTH + 1];
    stock_key(k, warehouse, product);
    put_key(row.warehouse, k);
}

void stock_row_key_set(stock_row& row, std::string_view key) { put_key(row.warehouse, key); }

// The view points into the row across both members: it changes with the row and must not outlive
// it.
std::string_view stock_row_key(const stock_row& row) { return std::string_view(row.warehouse, STOCK_KEY_LENGTH); }

std::string_view stock_alt_key(const stock_row& row, int k) {
    if (k < 1 || k > STOCK_ALTERNATIVES) return {};
    return std::string_view(at(row, offsetof(stock_row, alt_wh01) + ALT_SLOT * (k - 1)), STOCK_KEY_LENGTH);
}

bool stock_alt_set(stock_row& row, int k, std::string_view key) {
    if (k < 1 || k > STOCK_ALTERNATIVES) return false;
    put_key(at(row, offsetof(stock_row, alt_wh01) + ALT_SLOT * (k - 1)), key);
    return true;
}

std::string_view stock_super_key(const stock_row& row) { return std::string_view(row.super_ware, STOCK_KEY_LENGTH); }

void stock_super_set(stock_row& row, std::string_view key) { put_key(row.super_ware, key); }

int stock_series_size(stock_series series) { return place_of(series).size; }

double stock_series_get(const stock_row& row, stock_series series, int k) {
    const series_place p = place_of(series);
    if (k < 1 || k > p.size) return 0;
    return field_double(at(row, p.offset + 8 * static_cast<size_t>(k - 1)));
}

bool stock_series_set(stock_row& row, stock_series series, int k, double value) {
    const series_place p = place_of(series);
    if (k < 1 || k > p.size) return false;
    // The row's size, 1734, is no multiple of 8, so its doubles need not be aligned and the value
    // is copied as bytes. Element 3 goes 16 bytes after the first.
    std::memcpy(at(row, p.offset + 8 * static_cast<size_t>(k - 1)), &value, sizeof value);
    return true;
}

void stock_record_clear(stock_row& row) {
    char key[STOCK_KEY_LENGTH + 1];
    std::memcpy(key, row.warehouse, sizeof key);
    std::memset(&row, 0, sizeof row);
    // Every text of the row's definition, so that a column added there is
    // cleared like the others.
    if (const db_description* d = table_defs_by_file(table_defs_home(), "stock.m"))
        for (const db_column& c : d->columns)
            if (db_type_is_text(c.type) && c.position + c.width <= static_cast<int>(sizeof row)) {
                if (c.terminated) blank(at(row, static_cast<size_t>(c.position)), c.width);
                else std::memset(at(row, static_cast<size_t>(c.position)), ' ', static_cast<size_t>(c.width));
            }
    // The key's columns are texts and were blanked by the loop, so the saved 23 bytes go back
    // after it. The default letters below have to follow the loop for the same reason.
    std::memcpy(row.warehouse, key, sizeof key);
    row.purchase_factor = 1.0;
    row.selling_factor = 1.0;
    row.expected_yield = 100;
    row.inspection_yield = 100;
    row.stock_take_tolerance = -1;
    field_set(row.mrp_batching, "Q");
    field_set(row.mrp_safety, "R");
    field_set(row.make_or_buy, "A");
    // In this list the arrays become plain pointers, so the size of 2, a letter and its
    // terminator, is passed explicitly.
    for (char* flag : {row.bulk_issue, row.traceability, row.freeze_standard, row.reorder_freeze, row.vat_ind})
        field_set(flag, 2, "N");
}

void stock_x_clear(stock_x& x) {
    std::memset(&x, 0, sizeof x);
    static const char* const texts[] = {"model_number", "excise_included", "excise_type", "use_type",
                                        "stanald", "stanale", "stanalf", "delivery_qty_tol",
                                        "call_off_qty_tol", "material_category", "plan", "revision"};
    const fx_definition* c = Fxi(STOCK_FILE);
    if (!c) return;
    char* base = reinterpret_cast<char*>(&x);
    for (const fx_item& item : c->items) {
        // Columns of a table that is not installed keep their zeros and read as empty text, not as
        // blanks.
        if (!item.installed) continue;
        for (const fx_column& col : item.columns) {
            const std::string_view name(col.name.data());
            // A column without a place in the struct, or one reaching past its end, is skipped so
            // that nothing outside x is written.
            if (col.struct_offset < 0 || col.struct_offset + col.width > static_cast<int>(sizeof x)) continue;
            if (name == "approved") field_set(base + col.struct_offset, static_cast<size_t>(col.width), "N");
            for (const char* t : texts)
                if (name == t) blank(base + col.struct_offset, col.width);
        }
    }
}
