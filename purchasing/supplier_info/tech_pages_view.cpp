/*
 * Reads a product's pages from sttech.m one row at a time and shows them on a form, driven by
 * function keys. potech_line_choose turns a chosen receipt line into a stock row, potech_show puts
 * that product's details on screen, and potech_pages_view runs the page loop on top of them. The
 * loop's state is one page_viewer: the read helpers fill its row and show_page prints whatever was
 * read last. Next and previous step from the table position that the last read left behind.
 */
#include "purchasing/supplier_info/tech_pages_view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/supplier_info/supplier_info.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/purchase_orders.h"
#include "tables/receipt_helpers.h"
#include "tables/stock.h"

namespace {

// The stock key takes bytes 0 to 21 and the page number 22 to 24; twelve lines of 62 bytes from 26
// end at 770, inside the row.
constexpr int PAGE_ROW = 820;
constexpr int KEY_LENGTH = 22;
constexpr int TEXT_AT = 26;
constexpr int LINE_WIDTH = 62;
constexpr int MAX_LINES = 12;
constexpr int LAST_PAGE = 999;

// The viewer of one product's pages.
struct page_viewer {
    int handle = -1;
    char stock_key[KEY_LENGTH + 1] = {};
    int first_page = 1;   // the product's first page
    int shown = 0;        // the page shown, 0 for none
    int first_element = 1;
    int count = MAX_LINES;
    char row[PAGE_ROW] = {};
};

// Whether a page row is one of the viewer's product.
bool belongs(const page_viewer& v, const char* row) { return std::memcmp(row, v.stock_key, KEY_LENGTH) == 0; }

// The page number in a page row's key.
int page_of(const char* row) { return std::atoi(std::string(field_text(row + KEY_LENGTH, 3)).c_str()); }

// Reads the page of the product by its number; the read's status.
int read_page(page_viewer& v, int page) {
    char key[RECORD_KEY_MAX + 1] = {};
    // Page 7 becomes "007" behind the 22-character stock key, in the same three places page_of
    // reads back.
    std::snprintf(key, sizeof key, "%-22.22s%03d", v.stock_key, page);
    return dbi_read(v.handle, DBI_EQUAL, key, 1, 0, v.row, PAGE_ROW);
}

// The product's first page: by its number, else the next row when it
// belongs to the product (its number becomes the first page). The status
// of the read; MISSING when the product has no page.
int read_first(page_viewer& v) {
    int status = read_page(v, v.first_page);
    if (status == MISSING) {
        // Relies on the failed read leaving the position where the missing key would stand. With
        // pages 003 and 005, page 001 is MISSING, the next row is 003 and first_page becomes 3, so
        // later calls find it directly.
        status = dbi_read(v.handle, DBI_NEXT, nullptr, 1, 0, v.row, PAGE_ROW);
        if (status >= 0 && belongs(v, v.row)) {
            v.first_page = page_of(v.row);
        } else if (status >= 0 || status == ENDFILE) {
            // Another product's row and the end of the table both mean there is no page; other
            // errors pass through unchanged.
            status = MISSING;
        }
    }
    v.shown = status >= 0 ? page_of(v.row) : 0;
    return status;
}

// The next (forward) or previous page; past either end the first page.
int read_step(page_viewer& v, bool forward) {
    const int status = dbi_read(v.handle, forward ? DBI_NEXT : DBI_PREVIOUS, nullptr, 1, 0, v.row, PAGE_ROW);
    if (status >= 0 && belongs(v, v.row)) {
        v.shown = page_of(v.row);
        return status;
    }
    // The step may have loaded another product's row, which read_first replaces. F7 on the first
    // page therefore shows that page again, not the last one.
    return read_first(v);
}

// Shows the page read last: its number in the page field (also into the
// bound page_field) and its text lines.
void show_page(const page_viewer& v, char* page_field) {
    std::snprintf(page_field, 4, "%03d", v.shown);
    putfield("tech_details", "page", page_field);
    for (int i = 0; i < v.count; ++i) {
        const std::string line(rtrim(field_text(v.row + TEXT_AT + i * LINE_WIDTH, LINE_WIDTH)));
        putarray("tech_details", "text", v.first_element + i, line);
    }
}

}  // namespace

int potech_pages_view(const stock_row& stock) {
    page_viewer v;
    // The stock row begins with the warehouse (2) and product (20), which also begin the page key.
    // The NUL behind them comes from the initializer.
    std::memcpy(v.stock_key, &stock, KEY_LENGTH);
    char path[512] = {};
    buildpath(path, "STFILESDD", "sttech.m");
    dbi_handle pages(dbi_open(path, 0, 0, 0));
    if (!pages.ok()) {
        fpopmsg("file_open_failed", "sttech.m", errcode);
        return errcode;
    }
    v.handle = pages.get();
    if (openform("tech_details") < 0) return DBI_ERROR;
    // Declared once the form is open, so each return below closes it, and before the table, since
    // destruction runs in reverse order.
    struct form_closer {
        ~form_closer() { closform("tech_details"); }
    } closer;
    int first = 1, last = 0;
    const int elements = arraylim("text", &first, &last);
    v.first_element = first < 1 ? 1 : first;
    // Fifteen text elements are cut to 12, which keeps show_page inside the row; with none, just
    // the page number is shown.
    v.count = elements <= 0 ? 0 : (elements > MAX_LINES ? MAX_LINES : elements);
    putfield("tech_details", "print_pages", syskey_get("POTECHPAGE", "00"));
    const int status = read_first(v);
    if (status == LOCKED) return 1;
    if (status < 0) {
        fpopmsg("no_tech_recs");
        return 1;
    }
    char page[4] = {};
    usefield(1, "page", 0, page, "S3");
    show_page(v, page);
    for (;;) {
        fkeys(fmsg("list_13679"));
        allowkey({1, 3, 6, 7, 9, 0});
        const int key = newget(1);
        if (key == 1) break;
        if (key == 3) {
            read_first(v);
        } else if (key == 6 || key == 7) {
            read_step(v, key == 6);
        } else if (key == 9) {
            const std::string typed(trim(page));
            const int wanted = std::atoi(typed.c_str());
            // atoi reads "1a" as 1 and an empty field as 0, so the characters are checked
            // separately.
            bool digits = !typed.empty();
            for (const char c : typed) digits = digits && c >= '0' && c <= '9';
            if (!digits || wanted < v.first_page || wanted > LAST_PAGE) {
                fpopmsg("page_range_err", v.first_page, LAST_PAGE);
            } else if (read_page(v, wanted) < 0) {
                fpopmsg("page_does_not_exist", wanted);
                // The position goes back to the page still shown.
                read_page(v, v.shown);
            } else {
                // read_page leaves shown alone, unlike read_first and read_step, so it is set here
                // once the read has succeeded.
                v.shown = wanted;
            }
        } else {
            bell();
            continue;
        }
        // After a refused number this replaces the typed text with the number still shown.
        show_page(v, page);
    }
    allowkey({});
    return 0;
}

void potech_show(const stock_row& stock, const pohead_row& header) {
    const errcode_kept kept;
    const app_context_scope app("po", "po_tech_pages", 10);
    if (openform("stock_details") < 0) return;
    const auto* raw = reinterpret_cast<const char*>(&stock);
    posinf_row info{};
    std::string longdesc;
    if (potech_supplier_info_read(raw, header, info))
        longdesc = std::string(rtrim(field_text(info.long_description, sizeof info.long_description)));
    // Covers a missing supplier row as well as one whose description is blank.
    if (longdesc.empty()) longdesc = std::string(rtrim(field_text(stock.long_description, sizeof stock.long_description)));
    putfield("stock_details", "warehouse", std::string(field_text(raw, 2)), "product",
             std::string(rtrim(field_text(raw + 2, 20))), "shortdesc",
             std::string(rtrim(field_text(stock.description, sizeof stock.description))), "longdesc", longdesc);
    potech_pages_view(stock);
    closform("stock_details");
}

int potech_line_choose(const pohead_row& header, const potech_line_list& lines, int stock_handle,
                       const char* form_name) {
    const int filled = lines.filled < 0 ? 0 : (lines.filled > 20 ? 20 : lines.filled);
    char products[20][23] = {};
    for (int i = 0; i < filled; ++i)
        std::snprintf(products[i], sizeof products[i], "%s", std::string(rtrim(field_text(lines.product[i], 22))).c_str());
    int at = 1;
    while (filled > 0) {
        // Selected again on each pass, because potech_show opens and closes other forms.
        useform(form_name);
        for (int i = 0; i < filled; ++i) usefield(i + 1, "product", i + 1, products[i]);
        fkeys(fmsg("list_19a"));
        allowkey({1, 9, 0});
        const int key = menu(filled, at, 0);
        if (key == 1) break;
        if (key != 9) continue;
        // Fields count from 1: field 3 is line index 2, and the menu comes back on it.
        at = fieldnum < 1 || fieldnum > filled ? 1 : fieldnum;
        const int line = at - 1;
        if (lines.line_type[line][0] == 'C') {
            fpopmsg("comment_line");
            continue;
        }
        const std::string warehouse(trim(field_text(lines.warehouse[line], 4)));
        if (warehouse.empty()) {
            fpopmsg("service_line");
            continue;
        }
        stock_row stock{};
        char key_text[RECORD_KEY_MAX + 1] = {};
        // Warehouse "01" and product "AB12" give "01AB12" and 16 blanks; just the first two of the
        // four warehouse characters take part.
        std::snprintf(key_text, sizeof key_text, "%-2.2s%-20.20s", warehouse.c_str(), products[line]);
        if (ARead(stock_handle, DBI_EQUAL, key_text, 1, 0, &stock, sizeof stock) < 0) {
            fpopmsg("stock_gone", key_text);
            continue;
        }
        potech_show(stock, header);
    }
    allowkey({});
    useform(form_name);
    int first = 1, last = 0;
    const int elements = arraylim("product", &first, &last);
    const int size = lines.elements > 0 ? lines.elements : elements;
    // Elements behind the filled lines are blanked; with no filled line the whole array is.
    for (int i = 0; i < size; ++i) putarray(form_name, "product", first + i, i < filled ? products[i] : "");
    fnkey = gotkey = 1;
    return 1;
}
