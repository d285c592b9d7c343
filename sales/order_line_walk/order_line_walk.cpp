// The order-line walk of the printed acknowledgements and quotations.
#include "sales/order_line_walk/order_line_walk.h"

#include <cstdio>
#include <cstring>

#include "common/orders/order_records/order_records.h"
#include "platform/base/globals.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/services/using.h"
#include "sales/size_grids/size_grids.h"
#include "platform/base/strings.h"
#include "tables/cost_helpers.h"
#include "tables/extended_texts.h"
#include "tables/sales_orders.h"
#include "extensions/sales.h"

namespace {

// The next line of the order from the line source: false at the end of
// the order's lines (or of the source).
bool next_line(const order_line_walk& w, opdet_row& l, opdet_x& x) {
    // This also marks the columns for a step that ends in the history without reading a line; the
    // calls below cover only actual line reads.
    if (w.mark_every_step) FXMarkColumns(OPDET_FILE, -1);
    if (w.history >= 0) {
        for (;;) {
            opdeth_row link{};
            char key[RECORD_KEY_MAX] = {};
            if (ARead(w.history, DBI_NEXT, key, 2, 0, &link, sizeof link) < 0) return false;
            if (std::strncmp(link.line_key, w.order, 10) != 0) return false;
            // A history row whose line is gone is passed over.
            char line_key[RECORD_KEY_MAX] = {};
            std::snprintf(line_key, sizeof line_key, "%.14s", link.link_key);
            FXMarkColumns(OPDET_FILE, -1);
            FileReadx(OPDET_FILE, 1, w.lines, 'D', 1, line_key, 0, &l, &x, 0, sizeof l, sizeof x);
            if (errcode >= 0) return true;
        }
    }
    // The key starts empty on every call, so the place in the walk is kept by the w.lines handle;
    // a callback that moves that handle changes which line comes next.
    char key[RECORD_KEY_MAX] = {};
    FXMarkColumns(OPDET_FILE, -1);
    FileReadx(OPDET_FILE, 1, w.lines, 'N', 1, key, 0, &l, &x, 0, sizeof l, sizeof x);
    // l is filled before its order is compared, so on false it may already hold the first line of
    // the next order.
    return errcode >= 0 && std::strncmp(l.line_key, w.order, 10) == 0;
}

template <class Row>
void texts_walk(const char* table, const char* key_text, const std::function<void(const std::string&)>& each) {
    char path[256];
    buildpath(path, "OPFILESDD", table);
    int handle = -1;
    if (AOpen(path, nullptr, 0, &handle, 0, 0) < 0) return;
    const dbi_handle guard(handle);
    // Only this many characters are compared, so a line key also matches the longer keys of its
    // texts; an empty key_text would match every row.
    const size_t width = std::strlen(key_text);
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", key_text);
    Row row{};
    ARead(handle, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (ARead(handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
        if (std::strncmp(row.text_key, key_text, width) != 0) break;
        const std::string type(rtrim(field_text(row.prin)));
        const std::string body(rtrim(field_text(row.text)));
        if ((type != "d" && type != "ds" && type != "di") || body.empty()) continue;
        each(body);
    }
}

}  // namespace

int order_line_history_open(bool wanted) {
    if (!wanted || !(using_project("DA0514", 0) || using_da0619())) return -1;
    char path[256];
    buildpath(path, "OPFILESDD", "opdeth.m");
    int history = -1;
    // A failed open gives the same -1 as an unwanted history, so the walk falls back to key order.
    if (AOpen(path, nullptr, 0, &history, 0, 0) < 0) return -1;
    return history;
}

void order_lines_walk(const order_line_walk& w, opdet_row& l, opdet_x& lx) {
    if (w.grid && w.summary_row) {
        char summary_key[SIZECOL_KEY_LENGTH + 1];
        while (sizecol_grid_next(w.grid, &l, summary_key)) {
            // A row of another order is skipped, not taken as the end, so later rows of the grid
            // are still reached.
            if (std::strncmp(l.line_key, w.order, 10) != 0) continue;
            lx = opdet_x{};
            w.summary_row(l, lx, summary_key);
        }
    }
    if (!w.line) return;
    char key[RECORD_KEY_MAX] = {};
    std::snprintf(key, sizeof key, "%s", w.order);
    // Positions the index that next_line then steps through: key 2 of the history or key 1 of the
    // lines. The two must stay in agreement.
    if (w.history >= 0)
        ARead(w.history, DBI_EQUAL, key, 2, 0, nullptr, 0);
    else
        ARead(w.lines, DBI_EQUAL, key, 1, 0, nullptr, 0);
    while (next_line(w, l, lx))
        if (!w.line(l, lx)) return;
}

void order_texts_walk(order_text_source source, const char* key_text,
                      const std::function<void(const std::string& text)>& each) {
    if (source == ORDER_TEXTS)
        texts_walk<ophtxt_row>("ophtxt.m", key_text, each);
    else
        texts_walk<opxtxt_row>("opxtxt.m", key_text, each);
}
