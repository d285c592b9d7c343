/*
 * Shows one product's rows of bmwobo.m page by page and prints them with a total. A single
 * backorder_list carries the state of a call, including one row read ahead: read_row fills it, and
 * show_page and print_all write it out before they read the next. at_end has to be tested before
 * the row is used, because a read may fail or land on another product. restart goes back to the
 * first row and must run before show_page can start again from the top.
 */
#include "common/stock/rolling_backorders/rolling_backorders.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/print/print.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "tables/works_backorders.h"

namespace {

constexpr int BY_STOCK = 2;  // key 2: stock key, works order

// The open list of one call.
struct backorder_list {
    int handle = -1;
    char stock_key[23] = {};
    const char* format = "%f";
    bool at_end = false;     // the read position is past the product's rows
    // When the last row just fills the page, at_end is set and this is not: the end text waits for
    // the next F6.
    bool end_shown = false;  // the end text stands on the screen
    bmwobo_row row{};        // the row read last
    int first_row = 1;
    int last_row = 1;
};

std::string text_of(const char* field, size_t width) { return std::string(rtrim(field_text(field, width))); }

// The key is compared with its padding, so 01LAMP does not match 01LAMPSHADE: a blank stands
// against the S.
bool row_matches(const backorder_list& l) { return std::strncmp(l.row.stock_key, l.stock_key, 22) == 0; }

// Reads the first row of the product (equal) or the next one.
void read_row(backorder_list& l, int mode) {
    char key[RECORD_KEY_MAX + 1] = {};
    if (mode == DBI_EQUAL) std::snprintf(key, sizeof key, "%-22.22s", l.stock_key);
    const errcode_kept kept;
    // Key 2 goes on with the works order, so the stock key alone need not equal any row, and the
    // second read takes the next higher one. That may be another product's row, which the
    // comparison at the end turns into at_end.
    if (mode == DBI_EQUAL) {
        // The first row at or after the stock key.
        if (ARead(l.handle, DBI_EQUAL, key, BY_STOCK, 0, &l.row, sizeof l.row) < 0 &&
            ARead(l.handle, DBI_NEXT, key, BY_STOCK, 0, &l.row, sizeof l.row) < 0) {
            l.at_end = true;
            return;
        }
    } else if (ARead(l.handle, DBI_NEXT, key, BY_STOCK, 0, &l.row, sizeof l.row) < 0) {
        l.at_end = true;
        return;
    }
    l.at_end = !row_matches(l);
}

std::string qty_text(const backorder_list& l, double q) {
    char text[64];
    std::snprintf(text, sizeof text, l.format, q);
    return text;
}

void blank_row(int row) {
    for (const char* f : {"works_order", "works_date", "works_qty", "works_for", "lo_works_order"})
        putarray("details", f, row, "");
}

void show_page(backorder_list& l) {
    if (l.end_shown) return;
    int row = l.first_row;
    for (; row <= l.last_row && !l.at_end; ++row) {
        // The end text may still stand in this row from before an F3, and writing the other
        // columns would not remove it.
        putarray("details", "lo_works_order", row, "");
        putarray("details", "works_order", row, text_of(l.row.works_order, sizeof l.row.works_order));
        putarray("details", "works_date", row, text_of(l.row.works_date, sizeof l.row.works_date));
        putarray("details", "works_qty", row, qty_text(l, l.row.quantity));
        putarray("details", "works_for", row, text_of(l.row.works_for, sizeof l.row.works_for));
        read_row(l, DBI_NEXT);
    }
    // With twelve rows on a page of twelve, row is 13 here and nothing more is written; the next
    // F6 puts the end in row 1. With ten rows the end goes in row 11 and row 12 is blanked.
    if (row > l.last_row) return;  // the page is full: the end is not known yet
    l.end_shown = true;
    // Comes before the end text, since it blanks that column too.
    blank_row(row);
    putarray("details", "lo_works_order", row, fmsg("end"));
    for (++row; row <= l.last_row; ++row) blank_row(row);
}

void print_all(backorder_list& l) {
    int job = 0;
    if (spoolopn(4, fmsg("print_title"), nullptr, &job) < 0) return;
    useprint("print");
    printfld("header", "stock", std::string(l.stock_key));
    double total = 0;
    // Starts from the first row whatever page is shown, and leaves the read position past the last
    // one, so the caller has to restart the list. Without rows the total is 0.
    for (read_row(l, DBI_EQUAL); !l.at_end; read_row(l, DBI_NEXT)) {
        printfld("details", "works_order", text_of(l.row.works_order, sizeof l.row.works_order), "works_date",
                 text_of(l.row.works_date, sizeof l.row.works_date), "works_qty", qty_text(l, l.row.quantity),
                 "works_unit", text_of(l.row.works_unit, sizeof l.row.works_unit), "works_for",
                 text_of(l.row.works_for, sizeof l.row.works_for));
        total += l.row.quantity;
    }
    printfld("footer", "stock", std::string(l.stock_key), "total", qty_text(l, total));
    endprint("print");
    spoolcl(job);
}

void restart(backorder_list& l) {
    l.end_shown = false;
    l.at_end = false;
    read_row(l, DBI_EQUAL);
}

}  // namespace

void st_rolling_backorder_show(const char* stock_key, const char* qty_format, const char* caller_app,
                               const char* caller_module) {
    setapp("st", "st_rolling_backorder", 10);
    // Each return below has to call this first, or the caller would go on under this application.
    auto back = [&] { setapp(caller_module ? caller_module : "", caller_app ? caller_app : "", 10); };
    // A missing key becomes an empty text and so counts as installed; only NO stops here.
    if (std::string(rtrim(syskey_get("BM_INSTAL", "00") ? syskey_get("BM_INSTAL", "00") : "")) == "NO") {
        back();
        return;
    }
    backorder_list l;
    std::snprintf(l.stock_key, sizeof l.stock_key, "%-22.22s", stock_key ? stock_key : "");
    if (qty_format) l.format = qty_format;
    char path[256] = {};
    buildpath(path, "BMFILESDD", "bmwobo.m");
    if (AOpen(path, nullptr, 0, &l.handle, 0, 0) < 0) {
        fpopmsg("bmwobo_open_failed", errcode);
        back();
        return;
    }
    dbi_handle held(l.handle);
    openform("details");
    int first = 0, last = 0;
    useform("details");
    if (arraylim("works_order", &first, &last) > 0 && first >= 1 && last >= first) {
        l.first_row = first;
        l.last_row = last;
    }
    putfield("details", "stock", std::string(l.stock_key));
    restart(l);
    show_page(l);
    for (;;) {
        fkeys(fmsg("list_36110"));
        allowkey({1, 3, 6, 10, 0});
        const int key = getkey();
        if (key == 1) break;
        switch (key) {
            case 6: show_page(l); break;
            case 10:
                // Printing has used up the read position, so F10 goes on into F3 and shows the
                // first page again.
                print_all(l);
                [[fallthrough]];
            case 3:
                restart(l);
                show_page(l);
                break;
            default: bell(); break;
        }
    }
    held.reset();
    closform("details");
    back();
}
