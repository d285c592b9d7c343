/*
 * Turns one product row of a family into the work rows of a size by colour grid. The product's
 * code is cut by position into a size part and a colour part, and each is looked up in its open
 * code table. The axis rows and the cell take their keys from the same four-character sequences,
 * so a reader can build a cell's key from two axis rows.
 */
#include "common/orders/size_matrix/size_matrix_cells.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "common/orders/size_matrix/size_matrix_page.h"
#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "records/access/record_access.h"
#include "tables/edition.h"
#include "tables/stock.h"

namespace {

// Reads a size or colour code in its table: true with the row when found.
bool code_read(int handle, const std::string& code, opprdsiz_row& row) {
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%s", code.c_str());
    return handle >= 0 && ARead(handle, DBI_EQUAL, key, 1, 0, &row, sizeof row) >= 0;
}

// The sequence of a size or colour code, blanks removed: "%4.4s" then
// right-justifies it so that the rows sort by number.
std::string sequence_text(const opprdsiz_row& code) {
    // The field may fill its array with no terminator, so strnlen bounds the scan.
    return std::string(trim(std::string_view(code.sequence, strnlen(code.sequence, sizeof code.sequence))));
}

// The kind letter leads both keys, so colours and sizes share one table but sort apart: size
// sequence "12" is stored as "S  12".
void axis_add(pomatrix_state& s, char kind, const opprdsiz_row& code) {
    pomatrix_axis_row row{};
    std::snprintf(row.code, sizeof row.code, "%c%-10.10s", kind, code.code);
    std::snprintf(row.sequence, sizeof row.sequence, "%c%4.4s", kind, sequence_text(code).c_str());
    std::snprintf(row.description, sizeof row.description, "%.11s", code.description);
    const errcode_kept kept;
    AWrite(s.axis_handle, &row, sizeof row, 0);  // DUPLICATE: the axis has it
}

}  // namespace

void pomatrix_product_add(pomatrix_state& s, const vestra_code_config& config, const stock_row& row, int colours,
                          int sizes) {
    const std::string source(config.family_from_alpha ? field_text(row.alpha_code) : field_text(row.product));
    const size_t f = static_cast<size_t>(config.family_length);
    const size_t sl = static_cast<size_t>(config.size_length);
    // With lengths 4, 2 and 3, "SHRT10RED" gives size "10" and colour "RED". The length tests keep
    // substr from throwing on a shorter code, which gives an empty part instead.
    const std::string size = source.size() > f ? source.substr(f, sl) : std::string();
    const std::string colour = source.size() > f + sl ? source.substr(f + sl, config.colour_length) : std::string();
    opprdsiz_row colour_row{};
    opprdsiz_row size_row{};
    // Both lookups come before the first write, so a product with an unknown code leaves no axis
    // row behind.
    if (!code_read(colours, colour, colour_row) || !code_read(sizes, size, size_row)) return;
    axis_add(s, 'C', colour_row);
    axis_add(s, 'S', size_row);
    pomatrix_cell_row cell{};
    // Colour comes first, so cells sort by colour and then size: sequences "3" and "12" make "   3
    // 12".
    std::snprintf(cell.cell_key, sizeof cell.cell_key, "%4.4s%4.4s", sequence_text(colour_row).c_str(),
                  sequence_text(size_row).c_str());
    std::snprintf(cell.stock_key, sizeof cell.stock_key, "%-2.2s%-20.20s", row.warehouse, row.product);
    std::snprintf(cell.size_desc, sizeof cell.size_desc, "%.11s", size_row.description);
    std::snprintf(cell.colour_desc, sizeof cell.colour_desc, "%.17s", colour_row.description);
    // The entered quantity stays 0 from the initialiser, which the page shows as a blank cell.
    cell.back_order = row.back_order_qty;
    const errcode_kept kept;
    AWrite(s.cell_handle, &cell, sizeof cell, 0);  // a second product of one cell is refused
}
