// Rows of the non-stock archive for its tests: archive codes, references
// and the products with their side rows.
#pragma once
#include <cstdio>
#include <cstring>

#include "stock/stock_maint/stock_maint_test_support.h"
#include "tables/stock_foreign_desc.h"
#include "tables/stock_nonstock_archive.h"
#include "tables/stock_tech_pages.h"
#include "tables/stock_unit_conversions.h"

inline void put_archive(const stkcr_company& co, const char* code, const char* project = "") {
    stnsarch_row a{};
    std::snprintf(a.archive, sizeof a.archive, "%s", code);
    std::snprintf(a.project, sizeof a.project, "%s", project);
    std::snprintf(a.description, sizeof a.description, "Archive %s", code);
    co.put_row("st/stnsarch.m", &a, sizeof a);
}

inline void put_reference(const stkcr_company& co, const char* code, const char* stock_key, const char* date = "") {
    stnsref_row r{};
    // Code and stock key are padded with blanks to 20 and 22 characters, because a reference is
    // looked up by the two run together: "ARC1" with "01P1" needs 16 and 18 blanks.
    std::snprintf(r.archive, sizeof r.archive + 1, "%-20.20s", code);
    std::snprintf(r.stock_key, sizeof r.stock_key, "%-22.22s", stock_key);
    // A blank date stands for a reference not yet archived, which is how the tests tell a product
    // kept live from one dated by the run.
    std::snprintf(r.archive_date, sizeof r.archive_date, "%s", date);
    co.put_row("st/stnsref.m", &r, sizeof r);
}

// A product of warehouse 01 with a technical page, a unit conversion and
// a foreign description.
inline void put_product(const stkcr_company& co, const char* product, double physical = 0, const char* dp = "2") {
    co.add_stock("01", product, [&](stock_row& s, stock_x&) {
        s.units = physical;
        // The decimals matter together with the quantity: at "2", a stock of 0.01 keeps the
        // product live, while 0.0000001 does not.
        std::snprintf(s.number_of_dp, sizeof s.number_of_dp, "%s", dp);
        std::snprintf(s.description, sizeof s.description, "Copy %s", product);
    });
    // Warehouse and product make the 22-character stock key that the three side rows below share;
    // it must match the stock row for them to move together.
    char key[23];
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", "01", product);
    sttech_row t{};
    std::memcpy(t.stock_key, key, 22);
    std::snprintf(t.page, sizeof t.page, "001");
    co.put_row("st/sttech.m", &t, sizeof t);
    stunitp_row u{};
    std::memcpy(u.stock_key, key, 22);
    // Units are blank-padded to 6 characters and copied without a terminator, giving the
    // 34-character key of stock key, "BOX   " and "EACH  ".
    std::memcpy(u.from_unit, "BOX   ", 6);
    std::memcpy(u.to_unit, "EACH  ", 6);
    u.factor = 12;
    co.put_row("st/stunitp.m", &u, sizeof u);
    stfdesc_row f{};
    std::memcpy(f.warehouse, key, 22);
    std::snprintf(f.language, sizeof f.language, "FR");
    co.put_row("st/stfdesc.m", &f, sizeof f);
}
