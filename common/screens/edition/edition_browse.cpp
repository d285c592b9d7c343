// Browses of the edition: sizes and colours, the families on an order's
// lines, and the family products of the stock table.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/screens/edition/edition_config.h"
#include "common/screens/edition/edition_paths.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "tables/edition.h"
#include "tables/stock.h"

namespace {

// A row of the work table of the order family browse.
struct family_work_row {
    // The table made for these rows is keyed on the first 20 characters. The configured family
    // length is at most 16, so warehouse and family take up at most 18 of them and two different
    // families cannot collide.
    char key[24];          // warehouse (2) and family padded to 20
    char description[22];
};
// Rows go to the table as raw bytes and the browse finds its columns by offset, so the layout must
// not shift.
static_assert(sizeof(family_work_row) == 46);
static_assert(offsetof(family_work_row, description) == 24);

// Offsets of an order line that the family browse reads.
constexpr size_t LINE_TYPE = 16;
constexpr size_t LINE_WAREHOUSE = 18;
constexpr size_t LINE_PRODUCT = 22;
constexpr int LINE_BUFFER = 899;

// Family length of the family choice, kept for its row filter.
int choice_family_length = 1;

}  // namespace

// row serves both ways: its code gives the starting key, and it is then the browse's record
// buffer. An end code of 9 counts as a choice and gives -1, anything else 0.
int sizecol_browse(int handle, opprdsiz_row* row, char kind) {
    char key[12] = {};
    std::snprintf(key, sizeof key, "%-10.10s", row->code);
    const bool sizes = kind == 'S';
    BrTitle(fmsg(sizes ? "size_browse" : "colour_browse"));
    brformat(1, fmsg(sizes ? "size_code" : "colour_code"), BR_TEXT, 11, offsetof(opprdsiz_row, code));
    brformat(2, fmsg("sequence"), BR_TEXT, 5, offsetof(opprdsiz_row, sequence));
    brformat(3, fmsg("description"), BR_TEXT, 11, offsetof(opprdsiz_row, description));
    return browse(3, handle, key, 10, 1, row, sizeof *row) == 9 ? -1 : 0;
}

// Gathers the distinct warehouse and family pairs of the order's product lines in a temporary
// table, browses that and drops it. family_out needs 23 bytes; it gets the two-character warehouse
// followed by the family, with -1 returned, or stays empty with 0.
int sizecol_order_family_browse(const vestra_code_config* block, const char* order, char* family_out,
                                const char* source) {
    family_out[0] = 0;
    char work_name[32], work_path[80];
    std::snprintf(work_name, sizeof work_name, "NA%ld.t", uniqueno());
    edition_path(work_path, sizeof work_path, block->work_directory, work_name);
    if (dbi_create(work_path, 0, sizeof(family_work_row), 0, 1, {{0, 20}}) < 0) return 0;
    dbi_handle work_table(dbi_open(work_path, 1, 0, 1));
    const int work = work_table.get();
    const bool purchase = source && std::strcmp(source, "po") == 0;
    char line_path[80];
    edition_path(line_path, sizeof line_path, purchase ? block->po_directory : block->op_directory,
                 purchase ? "podet.m" : "opdet.m");
    // Without a work table the order lines are not opened either; the negative handle skips the
    // browse, while the clean-up at the end still runs.
    dbi_handle line_table(work >= 0 ? dbi_open(line_path, 0, 0, 0) : -1);
    const int lines = line_table.get();
    if (lines >= 0) {
        char key[40] = {};
        std::snprintf(key, sizeof key, "%-10.10s", order);
        const std::string order_key(key, 10);
        char line[LINE_BUFFER];
        // Sets the position for the loop, so its result is ignored. The order number is kept apart
        // in order_key because the reads below are handed key as well.
        dbi_read(lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
        while (dbi_read(lines, DBI_NEXT, key, 1, 0, line, sizeof line) >= 0 &&
               std::memcmp(line, order_key.data(), 10) == 0) {
            if (line[LINE_TYPE] != 'P') continue;
            const char* warehouse = line + LINE_WAREHOUSE;
            const char* product = line + LINE_PRODUCT;
            family_work_row row{};
            // Lines with too short a family, or whose product is not in stock, are left out; the
            // call also fills the description.
            if (!sizecol_line_family_ok(block, std::string(warehouse, 2).c_str(), product, row.description)) continue;
            const std::string family(field_text(product, 20).substr(0, static_cast<size_t>(block->family_length)));
            // With a family length of 3, product "ABC12RD" in warehouse "01" gives "01ABC",
            // blank-padded to 22. The description listed is that of the first such product on the
            // order, as later ones are refused.
            std::snprintf(row.key, sizeof row.key, "%-2.2s%-20.20s", std::string(warehouse, 2).c_str(), family.c_str());
            dbi_write(work, &row, sizeof row, 0);  // a family already listed is refused as a duplicate
        }
        line_table.reset();

        family_work_row row{};
        char browse_key[24] = {};
        BrTitle(fmsg("family_browse"));
        brformat(1, fmsg("family_code"), BR_TEXT, 23, offsetof(family_work_row, key));
        brformat(2, fmsg("description"), BR_TEXT, 21, offsetof(family_work_row, description));
        if (browse(2, work, browse_key, 20, 1, &row, sizeof row) == 9) field_set(family_out, 23, field_text(row.key, 22));
    }
    // The handle is closed before the table is dropped.
    work_table.reset();
    dbi_drop(work_path, 0, 0);
    return family_out[0] ? -1 : 0;
}

// Skips the two warehouse characters and keeps products exactly as long as a family: with length
// 3, "ABC" is shown and "ABC12RD" is not.
int sizecol_family_row_filter(const char* row) {
    return static_cast<int>(rtrim(field_text(row + 2, 20)).size()) == choice_family_length ? 1 : 0;
}

int sizecol_choose_family(char* buffer, int with_warehouse) {
    char directory[32] = {}, length[32] = {};
    t_rdsys(-1, "STFILESDD", directory, 0, 1);
    t_rdsys(-1, "VXFAMCODE", length, 0, 1);
    const int f = std::atoi(length);
    // A missing or unusable length falls back to 1 here, whereas sizecol_load_config ends the
    // program. The row filter receives just the row, so the length must be set before the browse
    // starts.
    choice_family_length = (f < 1 || f > 16) ? 1 : f;

    char path[64];
    edition_path(path, sizeof path, directory, "stock.m");
    const dbi_handle stock(dbi_open(path, 0, 0, 0));
    const int h = stock.get();
    if (h < 0) return 0;
    char key[24] = {};
    // With a warehouse, buffer holds warehouse and product (22 characters) and index 1 is browsed;
    // without, the product alone (20) and index 2.
    if (with_warehouse) std::snprintf(key, sizeof key, "%-22.22s", buffer);
    else std::snprintf(key, sizeof key, "%-20.20s", buffer);
    static stock_row row;
    std::memset(&row, 0, sizeof row);
    BrTitle(fmsg("choose_family_title"));
    brformat(1, fmsg("choose_family_product"), BR_TEXT, 23, offsetof(stock_row, warehouse));
    brformat(2, fmsg("choose_family_alpha"), BR_TEXT, 11, offsetof(stock_row, alpha_code));
    brformat(3, fmsg("choose_family_description"), BR_TEXT, 21, offsetof(stock_row, description));
    BrSelrec(sizecol_family_row_filter);
    const int ended = browse(3, h, key, with_warehouse ? 22 : 20, with_warehouse ? 1 : 2, &row, sizeof row);
    if (ended == 9) {
        // buffer must have room for 23 bytes with a warehouse and 21 without; it is left as it was
        // unless the browse ends with 9.
        if (with_warehouse) field_set(buffer, 23, field_text(reinterpret_cast<const char*>(&row), 22));
        else field_set(buffer, 21, field_text(row.product));
    }
    return ended;
}
