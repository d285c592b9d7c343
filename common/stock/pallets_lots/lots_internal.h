// What the lot screens share while one of them runs: the stock record in
// context with its product group, the table description, and the row
// selection and column reading built on them.
#pragma once
#include <string>

#include "tables/stock.h"

struct db_description;
struct genmnt_descriptor;

struct lot_context {
    bool has_stock = false;
    stock_row stock{};
    char group[11] = {};
    bool lot_fixed = false;
    char fixed_lot[11] = {};
    const db_description* description = nullptr;
    genmnt_descriptor* maintenance = nullptr;
};
lot_context& lot_ctx();
// Puts the stock record (or none) and its product group in context.
void lot_ctx_set_stock(const stock_row* stock);

// The description of "st_lot_detail" for a scope; a missing one ends the
// program with "bad_dbtable_name".
class lot_description {
public:
    lot_description();
    ~lot_description();
    lot_description(const lot_description&) = delete;
    lot_description& operator=(const lot_description&) = delete;
    const db_description* get() const { return d_; }

private:
    db_description* d_;
};

// The column's text without trailing blanks ("" when there is no such
// column).
std::string lot_col(const db_description* d, const char* column, const char* row);
// The key of a lot record: warehouse, product and lot number, 32
// characters.
std::string lot_key_of(const db_description* d, const char* row);
// The row selection while a stock record is in context: the row's group
// blank or the stock's, its warehouse blank or the stock's, its product
// the stock's. 1 shows the row, 0 hides it.
int lot_row_select(const char* row);
