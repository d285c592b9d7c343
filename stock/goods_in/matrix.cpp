// The size by colour grid of a family line of goods in: the family's
// products in the warehouse as cells (colours down, sizes across), the
// quantities typed into them, and the lines they make.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/size_matrix/size_matrix_cells.h"
#include "common/orders/size_matrix/size_matrix_page.h"
#include "common/screens/edition/edition_config.h"
#include "common/stock/units/unit_records.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "stock/goods_in/goods_in.h"
#include "tables/edition.h"
#include "tables/units.h"

namespace {

std::string trimmed(std::string_view t) { return std::string(rtrim(t)); }

// The matrix's work tables live from its build to its end, across calls.
void tables_drop(pomatrix_state& s) {
    const errcode_kept kept;
    if (s.cell_handle >= 0) dbi_close(s.cell_handle, 0);
    if (s.axis_handle >= 0) dbi_close(s.axis_handle, 0);
    s.cell_handle = s.axis_handle = -1;
    // The grid's work tables are private to the run: their writes commit
    // at once, never held with the receipt's writes (on the embedded back
    // end the work directory's store) while the clerk types.
    dbi_discrete_beginx();
    if (s.cell_path[0]) dbi_drop(s.cell_path, 0, 0);
    if (s.axis_path[0]) dbi_drop(s.axis_path, 0, 0);
    dbi_discrete_commitx();
    s.cell_path[0] = s.axis_path[0] = '\0';
}

// The cell and heading work tables ("%sZ1%d.t", "%sZ2%d.t"); false when
// they cannot be made.
bool tables_make(pomatrix_state& s) {
    const long unique = uniqueno();
    char name[32];
    std::snprintf(name, sizeof name, "Z1%ld.t", unique);
    buildpath(s.cell_path, "WORKDD", name);
    std::snprintf(name, sizeof name, "Z2%ld.t", unique);
    buildpath(s.axis_path, "WORKDD", name);
    int status = dbi_create(s.cell_path, 0, sizeof(pomatrix_cell_row), 0, 1,
                            {{0, 8}, {static_cast<int>(offsetof(pomatrix_cell_row, stock_key)), 22}});
    if (status >= 0)
        status = dbi_create(s.axis_path, 0, sizeof(pomatrix_axis_row), 0, 1,
                            {{0, 11}, {static_cast<int>(offsetof(pomatrix_axis_row, sequence)), 5}});
    if (status >= 0 && AOpen(s.cell_path, nullptr, 0, &s.cell_handle, 1, 0) < 0) status = errcode;
    if (status >= 0 && AOpen(s.axis_path, nullptr, 0, &s.axis_handle, 1, 0) < 0) status = errcode;
    if (status < 0) tables_drop(s);
    return status >= 0;
}

// Fills the work tables from the family's products; false when none has
// a size and colour on file ("matrix_no_items").
bool cells_load(pomatrix_state& s, const vestra_code_config& c, int stock) {
    putfield("matrix", "wh", s.warehouse, "product_family", s.family, "family_desc", s.family_desc);
    fkeys(fmsg("matrix_setting_up"));
    flushscr();
    int colours = -1, sizes = -1;
    AOpen(c.colour_table_path, nullptr, 0, &colours, 0, 0);
    AOpen(c.size_table_path, nullptr, 0, &sizes, 0, 0);
    const dbi_handle colour_guard(colours);
    const dbi_handle size_guard(sizes);
    const int f = c.family_length;
    stock_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    const errcode_kept kept;
    dbi_discrete_beginx();
    if (!c.family_from_alpha) {
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, s.family);
        stock_row own{};
        ARead(stock, DBI_EQUAL, key, 1, 0, &own, sizeof own);
        while (ARead(stock, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
            if (std::memcmp(row.warehouse, s.warehouse, 2) != 0 || std::strncmp(row.product, s.family, f) != 0) break;
            pomatrix_product_add(s, c, row, colours, sizes);
        }
    } else {
        std::snprintf(key, sizeof key, "%.*s", f, s.family);
        stock_row own{};
        ARead(stock, DBI_EQUAL, key, 3, 0, &own, sizeof own);
        while (ARead(stock, DBI_NEXT, key, 3, 0, &row, sizeof row) >= 0) {
            if (std::strncmp(row.alpha_code, s.family, f) != 0) break;
            if (std::memcmp(row.warehouse, s.warehouse, 2) != 0) continue;
            if (static_cast<int>(trimmed(field_text(row.product)).size()) <= f) continue;
            pomatrix_product_add(s, c, row, colours, sizes);
        }
    }
    dbi_discrete_commitx();
    fkeys("");
    pomatrix_cell_row cell{};
    if (ARead(s.cell_handle, DBI_FIRST, nullptr, 1, 0, &cell, sizeof cell) < 0) {
        fpopmsg("matrix_no_items");
        return false;
    }
    return true;
}

}  // namespace

bool grn_matrix_family(grn_run& r, const vestra_code_config& c, const char* family, std::vector<grn_line>& out) {
    out.clear();
    pomatrix_state s;
    s.text_module = "st";
    s.text_application = "st_goods_in";
    std::snprintf(s.warehouse, sizeof s.warehouse, "%-2.2s", r.page.warehouse);
    std::snprintf(s.family, sizeof s.family, "%.16s", trimmed(family).c_str());
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, family);
    stock_row own{};
    {
        const errcode_kept kept;
        ARead(r.stock, DBI_EQUAL, key, 1, 0, &own, sizeof own);
    }
    std::snprintf(s.family_desc, sizeof s.family_desc, "%s", trimmed(field_text(own.description)).c_str());
    // The family's quantity decimals: those of its stock unit when it has
    // one (0 for a unit not on file), else its own digit or STQTYDEC.
    s.decimals = own.number_of_dp[0] >= '0' && own.number_of_dp[0] <= '9' ? own.number_of_dp[0] - '0' : r.qty_dp;
    if (!trimmed(field_text(own.unit_code)).empty()) {
        const errcode_kept kept;
        stunitd_row unit{};
        int decimals = 0;
        s.decimals = unit_record_read(trimmed(field_text(own.unit_code)).c_str(), unit, nullptr, nullptr, nullptr,
                                      &decimals) == 1
                         ? decimals
                         : 0;
    }
    std::snprintf(s.display_format, sizeof s.display_format, "%%10.%df", s.decimals);
    std::snprintf(s.input_picture, sizeof s.input_picture, "N10.%d", s.decimals);
    if (c.family_from_alpha) std::snprintf(s.family, sizeof s.family, "%.*s", c.family_length, own.alpha_code);
    openform("matrix");
    bool taken = false;
    if (!tables_make(s)) {
        fpopmsg("matrix_no_work", errcode);
    } else if (cells_load(s, c, r.stock)) {
        pomatrix_entry_loop(s);
        if (fnkey != 1 && s.total > 0) {
            // The cells with a quantity, in stock-key order.
            char k[RECORD_KEY_MAX + 1] = {};
            pomatrix_cell_row cell{};
            for (int mode = DBI_FIRST; ARead(s.cell_handle, mode, k, 2, 0, &cell, sizeof cell) >= 0;
                 mode = DBI_NEXT) {
                if (cell.quantity <= 0) continue;
                grn_line line;
                line.product = trimmed(std::string_view(cell.stock_key + 2, strnlen(cell.stock_key + 2, 20)));
                line.quantity = cell.quantity;
                out.push_back(line);
            }
            taken = !out.empty();
        }
    }
    tables_drop(s);
    closform("matrix");
    useform(r.form);
    return taken;
}
