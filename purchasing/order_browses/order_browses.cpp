/*
 * Lets the user find a purchase order, an order line, a product or a line item, by a menu or a
 * single table browse, and copies the chosen key into the caller's buffers. The order and line
 * browses share one set of filters, because the callbacks that test a row or fill a column are
 * given no other context. Each of those entry points therefore sets the filters before it builds
 * its columns or starts browsing. Rows that hold just an order number are judged by their order's
 * header, which is read separately while the browse runs. Key 9 stands for a choice.
 */
#include "purchasing/order_browses/order_browses.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/projects/project_codes/project_code_levels.h"
#include "common/orders/browses/common_browses.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/popups.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/services/branches.h"
#include "records/services/using.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int FILE_STOCK = 8;
constexpr int FILE_STKWH = 15;
constexpr int FILE_POSERV = 22;
constexpr int FILE_POCOMM = 24;
constexpr int FILE_PODET = 47;
constexpr int FILE_POHEAD = 48;
constexpr int FILE_PONLEXT = 365;
constexpr int FILE_POHDRT = 569;
// Reads made for a column or a filter while a browse walks its table use a
// slot of their own, so that the browse's position stays where it is.
constexpr int LOOKUP_SLOT = 3;
constexpr int STOCK_ROW = 1734;
constexpr int POHDRT_ROW = 76;
constexpr int PONLEXT_ROW = 77;
constexpr int COMMENT_ROW = 292;
constexpr int POSERV_ROW = 293;

// The filters of the order and line browses, set at the start of each.
struct browse_filters {
    // A list of letters, not one status: "AB" lets both A and B through.
    char status[12] = "";
    char supplier[12] = "";
    char order_type[12] = "";
};
browse_filters filters;

// The text of a fixed-width field without its blanks.
std::string trimmed(const char* text, size_t width) { return std::string(trim(field_text(text, width))); }

// Which filters are set.
bool supplier_given() { return !trimmed(filters.supplier, sizeof filters.supplier).empty(); }
bool type_given() { return !trimmed(filters.order_type, sizeof filters.order_type).empty(); }
// status is tested without trimming, because a single blank is a real filter: it selects rows
// whose status is blank or NUL.
bool any_filter() { return supplier_given() || filters.status[0] != '\0' || type_given(); }

// Takes the filters of the browse starting now (null counts as blank).
void set_filters(const char* supplier, const char* status_letters, const char* order_type) {
    // Each filter holds 11 characters and its NUL; longer input is cut.
    std::snprintf(filters.supplier, sizeof filters.supplier, "%.11s", supplier ? supplier : "");
    std::snprintf(filters.status, sizeof filters.status, "%.11s", status_letters ? status_letters : "");
    std::snprintf(filters.order_type, sizeof filters.order_type, "%.11s", order_type ? order_type : "");
}

// A status letter passes when it is one of the filter's letters; an empty
// list lets every status pass. A status stored as NUL counts as blank.
bool status_passes(const char* status) {
    if (filters.status[0] == '\0') return true;
    // strchr finds the terminator when asked for a NUL, so an unset status would pass any list.
    // Turning it into a blank first makes it pass only when the list contains a blank.
    const char letter = status[0] ? status[0] : ' ';
    return std::strchr(filters.status, letter) != nullptr;
}

// A header of the supplier of the filter, or any header without one.
bool supplier_passes(const pohead_row& header) {
    if (!supplier_given()) return true;
    // Both sides are trimmed, so a blank-padded field equals the same code typed without padding.
    return trimmed(header.supplier_no, sizeof header.supplier_no) == trimmed(filters.supplier, sizeof filters.supplier);
}

// The order type of a header: the first 10 characters of its pohdrt.m
// extension row (blank without one).
std::string order_type_of(const char* order_no) {
    // This runs as a filter in the middle of a browse, so the errcode the browse left is restored
    // on the way out.
    const errcode_kept kept;
    if (FileOpenx(FILE_POHEAD, LOOKUP_SLOT, FileSlotMode(LOOKUP_SLOT)) < 0) return "";
    pohead_row header{};
    pohead_x x{};
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    // Has to come before the read: it names pohdrt.m as the extension whose columns FileReadx is
    // to bring in with the header.
    FXMarkColumns(FILE_POHEAD, FILE_POHDRT);
    if (!FileReadx(FILE_POHEAD, LOOKUP_SLOT, -1, 'D', 1, key, 0, &header, &x, 0, sizeof header, sizeof x)) return "";
    return trimmed(x.typenum, 10);
}

// Whether a header row passes every filter that is set.
int header_passes(const char* row) {
    const auto& header = *reinterpret_cast<const pohead_row*>(row);
    // The tests that need just the row at hand come first; the order type costs another read, so
    // it is left until last.
    if (!supplier_passes(header) || !status_passes(header.status)) return 0;
    // Where DA0569 is off a type filter has no effect on the rows, although any_filter still
    // counts it.
    if (type_given() && using_da0569()) {
        if (order_type_of(header.order_no) != trimmed(filters.order_type, 10)) return 0;
    }
    return 1;
}

// The header of an order number (10 characters) through the lookup slot;
// false when it is missing. errcode is left as it was.
bool header_of(const char* order_no, pohead_row& header) {
    const errcode_kept kept;
    const int handle = FileOpenx(FILE_POHEAD, LOOKUP_SLOT, FileSlotMode(LOOKUP_SLOT));
    if (handle < 0) return false;
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", order_no);
    // An exact read: the number has to match at the full 10 characters it is padded to, and no
    // neighbouring order is taken instead.
    return ARead(handle, DBI_EQUAL, key, 1, 0, &header, sizeof header) >= 0;
}

// With a supplier filter the browse is titled with the supplier.
void title_for_supplier() {
    if (supplier_given()) BrTitle(fmsg("orders_for_supp", trimmed(filters.supplier, sizeof filters.supplier)));
}

// The three single browses of pohead.m.
enum class header_order { number, supplier, alpha };

// Runs the browse of pohead.m in the given order from the start text, with
// the filters set; answers the key that ended it (the chosen row in row).
int header_browse(header_order order, int handle, const char* start, pohead_row& row) {
    // With a supplier filter the rows shown share one supplier, so the column is dropped and the
    // title names it instead.
    const bool supplier_column = !supplier_given();
    auto* r = reinterpret_cast<char*>(&row);
    int c = 1;
    // The three lambdas each add the next column, so the order in which a case calls them is the
    // order on the screen.
    auto number = [&] { BrFormat(c++, fmsg("order_number"), BR_TEXT, 11, 0, r + offsetof(pohead_row, order_no)); };
    auto supplier = [&] {
        if (supplier_column) BrFormat(c++, fmsg("supplier_code"), BR_TEXT, 9, 0, r + offsetof(pohead_row, supplier_no));
    };
    auto alpha = [&] { BrFormat(c++, fmsg("order_alpha"), BR_TEXT, 9, 0, r + offsetof(pohead_row, order_alpha)); };
    char key[RECORD_KEY_MAX + 1] = {};
    // Each order has its own index of pohead.m: 1 for the number, 2 for the alpha and 3 for the
    // supplier. The start text is read as that kind of key.
    int index = 1, key_length = 10;
    switch (order) {
        case header_order::number:
            number(), supplier(), alpha();
            std::snprintf(key, sizeof key, "%-10.10s", start ? start : "");
            break;
        case header_order::supplier:
            supplier(), number(), alpha();
            std::snprintf(key, sizeof key, "%.8s", start ? start : "");
            index = 3, key_length = 9;
            break;
        case header_order::alpha:
            alpha(), number(), supplier();
            std::snprintf(key, sizeof key, "%.8s", start ? start : "");
            index = 2, key_length = 9;
            break;
    }
    BrFormat(c++, fmsg("status"), BR_TEXT, 1, 0, r + offsetof(pohead_row, status));
    title_for_supplier();
    // The row filter is installed just when there is something to test, so an unfiltered browse is
    // spared a call for each row.
    if (any_filter()) BrSelrec(header_passes);
    // c was raised after the last column, so c - 1 is their count: 4 normally, 3 with a supplier
    // filter.
    return browse(c - 1, handle, key, key_length, index, &row, sizeof row);
}

// Columns of the order type and project browses, read from the order's
// header. The row buffers hold the order number at the offsets below.
constexpr int TYPE_ORDER_AT = 0;      // pohdrt.m: the header's key
constexpr int PROJECT_ORDER_AT = 1;   // ponlext.m: the line key after the document letter
// Writes the supplier (what 0), alpha (1) or status (2) of the order's
// header into out, blank when the header is missing. Answers -1.
int column_from_header(char* out, size_t size, const char* order_no, int what) {
    // Blank is written first, so an order without a header shows an empty column and not what the
    // buffer held before.
    if (size) out[0] = '\0';
    pohead_row header{};
    if (!header_of(order_no, header)) return -1;
    switch (what) {
        case 0: std::snprintf(out, size, "%s", trimmed(header.supplier_no, sizeof header.supplier_no).c_str()); break;
        case 1: std::snprintf(out, size, "%s", trimmed(header.order_alpha, sizeof header.order_alpha).c_str()); break;
        default: std::snprintf(out, size, "%.1s", header.status); break;
    }
    return -1;
}
// A column callback gets the buffer and the row but no column number, so each column has a small
// function that supplies the row's order offset and the value wanted.
int type_supplier(char* out, size_t size, const char* row) { return column_from_header(out, size, row + TYPE_ORDER_AT, 0); }
int type_alpha(char* out, size_t size, const char* row) { return column_from_header(out, size, row + TYPE_ORDER_AT, 1); }
int type_status(char* out, size_t size, const char* row) { return column_from_header(out, size, row + TYPE_ORDER_AT, 2); }
int project_supplier(char* out, size_t size, const char* row) {
    return column_from_header(out, size, row + PROJECT_ORDER_AT, 0);
}
int project_alpha(char* out, size_t size, const char* row) {
    return column_from_header(out, size, row + PROJECT_ORDER_AT, 1);
}
int project_status(char* out, size_t size, const char* row) {
    return column_from_header(out, size, row + PROJECT_ORDER_AT, 2);
}

// A pohdrt.m or ponlext.m row passes when its order's header passes the
// filters (and, for ponlext.m, it codes an order line: document letter
// 'O' in front of its key).
int type_row_passes(const char* row) {
    // Without a filter no header is read, and a row whose order is missing still shows. As soon as
    // a filter is set, such a row is left out.
    if (!any_filter()) return 1;
    pohead_row header{};
    if (!header_of(row + TYPE_ORDER_AT, header)) return 0;
    return header_passes(reinterpret_cast<const char*>(&header));
}
int project_row_passes(const char* row) {
    // Tested ahead of the filters, so rows of other documents stay out even when no filter is set.
    if (row[0] != 'O') return 0;
    if (!any_filter()) return 1;
    pohead_row header{};
    if (!header_of(row + PROJECT_ORDER_AT, header)) return 0;
    return header_passes(reinterpret_cast<const char*>(&header));
}

// By order type: pohdrt.m by its type and order number.
int type_browse(char* order_no, const char* start) {
    char row[POHDRT_ROW] = {};
    const int handle = FileOpen(FILE_POHDRT, 1);
    // Shows the 21 characters from offset 12, the same width as the key of index 2 that the browse
    // runs over.
    BrFormat(1, fmsg("type_order_no"), BR_TEXT, 21, 0, row + 12);
    // Columns with a null source have nothing to show from the row itself; the brfmtfld call after
    // each one supplies the text from the order's header.
    BrFormat(2, fmsg("supp_code_col"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(2, type_supplier);
    BrFormat(3, fmsg("order_alpha_col"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(3, type_alpha);
    BrFormat(4, fmsg("status_col"), BR_TEXT, 1, 0, nullptr);
    brfmtfld(4, type_status);
    title_for_supplier();
    BrSelrec(type_row_passes);
    char key[RECORD_KEY_MAX + 1] = {};
    // start is whatever stood in the order number field, taken here as the beginning of an order
    // type.
    std::snprintf(key, sizeof key, "%.21s", start ? start : "");
    const int k = browse(4, handle, key, 21, 2, row, sizeof row);
    if (k == 9) std::snprintf(order_no, 11, "%-10.10s", row + TYPE_ORDER_AT);
    return k;
}

// By project: the project codes of order lines (ponlext.m).
int project_browse(char* order_no, const char* start) {
    char row[PONLEXT_ROW] = {};
    const int handle = FileOpen(FILE_PONLEXT, 3);
    BrFormat(1, fmsg("project_code"), BR_TEXT, 20, 0, row + 30);
    // The 14 characters are the order number (10) and the line (4), so lines of one order can be
    // told apart.
    BrFormat(2, fmsg("order_number"), BR_TEXT, 14, 0, row + PROJECT_ORDER_AT);
    BrFormat(3, fmsg("supplier_code"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(3, project_supplier);
    BrFormat(4, fmsg("alpha_code"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(4, project_alpha);
    BrFormat(5, fmsg("status"), BR_TEXT, 1, 0, nullptr);
    brfmtfld(5, project_status);
    title_for_supplier();
    BrSelrec(project_row_passes);
    char key[RECORD_KEY_MAX + 1] = {};
    // Blank text leaves the key empty, so the browse begins at the first project instead of at a
    // key made of blanks.
    if (start && !trim(start).empty()) std::snprintf(key, sizeof key, "%.20s", start);
    const int k = browse(5, handle, key, 20, 2, row, sizeof row);
    // Just the order number is handed back; the line shown beside it is dropped.
    if (k == 9) std::snprintf(order_no, 11, "%10.10s", row + PROJECT_ORDER_AT);
    return k;
}

// Orders may be browsed by project: DA0930 with projects installed.
bool projects_browsable() { return using_da0930() && syskey_yes("PR_INSTAL", "00"); }

}  // namespace

int po_browse_orders(char* order_no, int handle, const char* supplier, const char* status_letters) {
    // A type filter of an earlier browse must not narrow this one.
    return po_browse_orders_of_type(order_no, handle, supplier, status_letters, "");
}

int po_browse_orders_of_type(char* order_no, int handle, const char* supplier, const char* status_letters,
                             const char* order_type) {
    const app_context_scope app("po", "ord_ent_brow", 10);
    // Must come before the menu is built, because supplier_given below reads the filters.
    set_filters(supplier, status_letters, order_type);
    const bool types = using_da0569() != 0;
    const bool projects = projects_browsable();
    std::vector<std::string_view> entries{"order_number"};
    // Once the supplier is fixed, ordering by supplier would sort nothing, so the entry is left
    // out.
    if (!supplier_given()) entries.push_back("supplier_code");
    entries.push_back("order_alpha");
    if (types) entries.push_back("order_type");
    if (projects) entries.push_back("project_code");
    const int chosen = pcselbrw_list(entries);
    if (chosen < 2 || static_cast<size_t>(chosen - 2) >= entries.size()) {
        fnkey = gotkey = 1;
        return 1;
    }
    // The menu varies in length, so the choice is turned back into its name before it is compared.
    // Choice 3 is supplier_code without a supplier filter and order_alpha with one.
    const std::string_view entry = entries[static_cast<size_t>(chosen - 2)];
    // order_no is both the start text and the place for the result, so the start text is copied to
    // keep the two apart. Null becomes an empty start.
    const std::string typed(order_no ? order_no : "");
    int k = 1;
    if (entry == "order_type") {
        k = type_browse(order_no, typed.c_str());
    } else if (entry == "project_code") {
        k = project_browse(order_no, typed.c_str());
    } else {
        const header_order order = entry == "supplier_code" ? header_order::supplier
                                   : entry == "order_alpha" ? header_order::alpha
                                                            : header_order::number;
        pohead_row row{};
        k = header_browse(order, handle, typed.c_str(), row);
        // Written for a choice alone, so a browse that is left keeps what the user had typed. The
        // caller's buffer needs 11 bytes: 10 blank-padded characters and the NUL.
        if (k == 9) std::snprintf(order_no, 11, "%-10.10s", row.order_no);
    }
    if (k == 9 && entry == "project_code") {
        pohead_row header{};
        header_of(order_no, header);
    }
    // The key that ended the browse goes out both as the answer and through the two globals, as on
    // the early exit above.
    fnkey = gotkey = k;
    return k;
}

// Empties the shared filters, so a supplier or status of an earlier browse cannot narrow this one.
// row must be a whole pohead_row, since the browse works in it directly, and it holds a choice
// when the answer is 9.
int po_browse_orders_by_number_all(int handle, const char* start, void* row) {
    const app_context_scope app("po", "ord_ent_brow", 10);
    set_filters("", "", "");
    return header_browse(header_order::number, handle, start, *static_cast<pohead_row*>(row));
}

// As the browse by number, except that start is a supplier code, cut to 8 characters.
int po_browse_orders_by_supplier_all(int handle, const char* start, void* row) {
    const app_context_scope app("po", "ord_ent_brow", 10);
    set_filters("", "", "");
    return header_browse(header_order::supplier, handle, start, *static_cast<pohead_row*>(row));
}

// start is an order alpha here, cut to 8 characters.
int po_browse_orders_by_alpha_all(int handle, const char* start, void* row) {
    const app_context_scope app("po", "ord_ent_brow", 10);
    set_filters("", "", "");
    return header_browse(header_order::alpha, handle, start, *static_cast<pohead_row*>(row));
}

namespace {

// A line's transaction quantity at its own decimals.
// Writes qty at the line's own decimals into out. Answers -1.
int line_qty(char* out, size_t size, const podet_row& line, double qty) {
    // The decimals are stored as a digit character: '2' turns 12.5 into 12.50, right-aligned in 15
    // places. Anything but a digit counts as no decimals.
    const int decimals = line.trans_unit_dp[0] >= '0' && line.trans_unit_dp[0] <= '9' ? line.trans_unit_dp[0] - '0' : 0;
    std::snprintf(out, size, "%15.*f", decimals, qty);
    return -1;
}
int line_ordered(char* out, size_t size, const char* row) {
    const auto& line = *reinterpret_cast<const podet_row*>(row);
    return line_qty(out, size, line, line.tran_order_qty);
}
int line_received(char* out, size_t size, const char* row) {
    const auto& line = *reinterpret_cast<const podet_row*>(row);
    return line_qty(out, size, line, line.tran_recd_qty);
}

// A line whose status is one of the letters and, with a supplier filter,
// whose order is the supplier's.
int line_passes(const char* row) {
    const auto& line = *reinterpret_cast<const podet_row*>(row);
    // The status is in the line itself, so it is tested before the header is read for the
    // supplier.
    if (!status_passes(line.status)) return 0;
    if (!supplier_given()) return 1;
    pohead_row header{};
    // With a supplier filter, a line whose header cannot be found is left out, as its supplier is
    // unknown.
    return header_of(line.order_no, header) && supplier_passes(header) ? 1 : 0;
}

}  // namespace

int po_line_browse(char* line_key, int handle, const char* supplier, const char* status_letters) {
    const app_context_scope app("po", "ord_ent_brow", 10);
    // The order type is set to blank, as this browse has no such filter and line_passes does not
    // look at it.
    set_filters(supplier, status_letters, "");
    podet_row row{};
    auto* r = reinterpret_cast<char*>(&row);
    // Starts at the beginning of the row, so order number and line appear together as one column.
    BrFormat(1, fmsg("order_number"), BR_TEXT, 15, 0, r);
    BrFormat(2, fmsg("warehouse"), BR_TEXT, 3, 0, r + offsetof(podet_row, warehouse));
    BrFormat(3, fmsg("product"), BR_TEXT, 21, 0, r + offsetof(podet_row, product));
    BrFormat(4, fmsg("description"), BR_TEXT, 21, 0, r + offsetof(podet_row, description));
    BrFormat(5, fmsg("qty_ordered"), BR_TEXT, 15, 0, nullptr);
    brfmtfld(5, line_ordered);
    BrFormat(6, fmsg("qty_received"), BR_TEXT, 15, 0, nullptr);
    brfmtfld(6, line_received);
    BrFormat(7, fmsg("unit"), BR_TEXT, 11, 0, r + offsetof(podet_row, unit_code));
    BrFormat(8, fmsg("date_required"), BR_TEXT, 9, 0, nullptr);
    brfmtfld(8, [](char* out, size_t size, const char* row) {
        const auto& line = *reinterpret_cast<const podet_row*>(row);
        // The field has a fixed width and need not end in a NUL, so it is first copied into a
        // string bounded by its size.
        std::snprintf(out, size, "%.8s", std::string(field_text(line.date_required, sizeof line.date_required)).c_str());
        return -1;
    });
    BrFormat(9, fmsg("status"), BR_TEXT, 1, 0, r + offsetof(podet_row, status));
    title_for_supplier();
    BrSelrec(line_passes);
    char key[RECORD_KEY_MAX + 1] = {};
    // Order number and line make up the 14 characters of index 1; a null line_key starts at
    // blanks.
    std::snprintf(key, sizeof key, "%-14.14s", line_key ? line_key : "");
    const int k = browse(9, handle, key, 14, 1, &row, sizeof row);
    // line_key may be null when the caller just wants to show the lines; otherwise it needs 15
    // bytes.
    if (k == 9 && line_key) std::snprintf(line_key, 15, "%-14.14s", r);
    return k;
}

int po_product_browse(int handle, char* product, void* row) {
    const app_context_scope app("po", "product_browse", 10);
    if (!syskey_yes("ST_INSTAL", "00")) {
        fpopmsg("st_not_installed");
        fnkey = gotkey = 1;
        return 1;
    }
    // Declared outside the if so that a table opened here stays open until the browse is over. A
    // handle passed in by the caller is not put in it and remains the caller's.
    dbi_handle own;
    // A negative handle asks for stock.m to be opened here.
    if (handle < 0) {
        char path[512] = {};
        buildpath(path, "STFILESDD", "stock.m");
        *own.out() = dbi_open(path, 0, 0, 0);
        if (!own.ok()) {
            fpopmsg("file_open_failed", "stock.m", errcode);
            fnkey = gotkey = 1;
            return 1;
        }
        handle = own.get();
    }
    char r[STOCK_ROW] = {};
    BrFormat(1, fmsg("product"), BR_TEXT, 20, 0, r + 2);
    BrFormat(2, fmsg("description"), BR_TEXT, 21, 0, r + 36);
    BrFormat(3, fmsg("units"), BR_TEXT, 11, 0, r + 332);
    BrTitle(fmsg("product_browse"));
    // Drops rows that repeat the first 20 characters of the key, the product, so one held in
    // several warehouses is listed once.
    BrNodupl(20);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-20.20s", product ? product : "");
    const int k = browse(3, handle, key, 22, 2, r, STOCK_ROW);
    if (k == 9) {
        // product and row are each optional. product needs 21 bytes, and row needs room for the
        // whole stock row of 1734.
        if (product) std::snprintf(product, 21, "%.20s", std::string(rtrim(field_text(r + 2, 20))).c_str());
        if (row) std::memcpy(row, r, STOCK_ROW);
    }
    return k;
}

int po_line_item_browse(char* warehouse, char* code) {
    const bool branches = using_da0744() != 0;
    // Held to the end of the function, so it covers the warehouse browse as well as the stock
    // browses after the menu.
    const branch_restriction_scope restriction(branches);
    const bool stock_control = syskey_yes("ST_INSTAL", "00") != 0;
    const int field = fieldnum;
    // From the first field the warehouse is settled before the menu appears. It is written back at
    // once, so it stays chosen even if the menu is then left.
    if (field == 1 && stock_control) {
        if (branches && !branch_check_user()) {
            fnkey = gotkey = 1;
            return 1;
        }
        char row[669] = {};
        std::snprintf(row, 3, "%-2.2s", warehouse ? warehouse : "");
        if (!wh_browse(FileOpen(FILE_STKWH, 1), row)) {
            fnkey = gotkey = 1;
            return 1;
        }
        std::snprintf(warehouse, 3, "%.2s", row);
    }
    int chosen = 0;
    std::vector<std::string_view> entries;
    {
        const app_context_scope app("po", "ord_ent_brow", 10);
        // Without stock control the menu begins with services, so the first choice means something
        // else; that is why the entry is compared by name below.
        if (stock_control) entries = {"product_browse", "alpha_browse"};
        entries.push_back("service_browse");
        entries.push_back("comment_browse");
        chosen = pcselbrw_list(entries);
    }
    // Choices count from 2, so 2 is the first entry and anything lower means the menu was left.
    if (chosen < 2 || static_cast<size_t>(chosen - 2) >= entries.size()) {
        fnkey = gotkey = 1;
        return 1;
    }
    const std::string_view entry = entries[static_cast<size_t>(chosen - 2)];
    bool got = false;
    if (entry == "product_browse" || entry == "alpha_browse") {
        char row[STOCK_ROW] = {};
        if (entry == "product_browse") {
            // The typed warehouse and code form the 22-character start key. The alpha browse below
            // starts from the code text alone.
            std::snprintf(row, 23, "%-2.2s%-20.20s", warehouse, code);
            got = stock_browse(nullptr, row) != 0;
        } else {
            std::snprintf(row, 11, "%.10s", code);
            got = stock_alpha_browse(nullptr, row, nullptr) != 0;
        }
        // Either stock browse leaves the full row, warehouse in the first two bytes and product
        // after it, so the result is taken the same way.
        if (got) {
            std::snprintf(warehouse, 3, "%.2s", row);
            std::snprintf(code, 21, "%.20s", std::string(rtrim(field_text(row + 2, 20))).c_str());
        }
    } else if (entry == "service_browse") {
        char service[22] = {};
        std::snprintf(service, sizeof service, "%.20s", code);
        if (service_browse_select(service, 0)) {
            char row[POSERV_ROW] = {};
            char key[RECORD_KEY_MAX + 1] = {};
            std::snprintf(key, sizeof key, "%.21s", service);
            const errcode_kept kept;
            // The browse gives a code and the row is then read by it. If the read fails, got stays
            // false and the caller's fields keep their contents.
            if (ARead(FileOpen(FILE_POSERV, 1), DBI_EQUAL, key, 1, 0, row, POSERV_ROW) >= 0) {
                std::snprintf(warehouse, 3, "  ");
                std::snprintf(code, 21, "%.20s", std::string(rtrim(field_text(row, 21))).c_str());
                got = true;
            }
        }
    } else {
        char row[COMMENT_ROW] = {};
        std::snprintf(row, 7, "%.6s", code);
        if (comment_browse(FileOpen(FILE_POCOMM, 1), row)) {
            // Services and comments belong to no warehouse, so two blanks replace whatever was
            // typed there.
            std::snprintf(warehouse, 3, "  ");
            std::snprintf(code, 21, "%.6s", std::string(rtrim(field_text(row, 7))).c_str());
            got = true;
        }
    }
    // One exit for the four browses: 9 when something was taken over, else 1, in both globals and
    // in the answer.
    fnkey = gotkey = got ? 9 : 1;
    return gotkey;
}

// Browses from a copy, so the caller's project text is not changed. On a choice, out receives 10
// blank-padded characters and a NUL and the answer is 9; otherwise out is untouched and the answer
// is 0, not 1 as in the browses above.
int po_project_choose(const char* project, char* out) {
    char code[32] = {};
    std::snprintf(code, sizeof code, "%s", project ? project : "");
    if (!project_code_browse(code, "")) return 0;
    std::snprintf(out, 11, "%-10.10s", code);
    return 9;
}
