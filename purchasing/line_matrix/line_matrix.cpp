// The size and colour grid of purchase order lines: opening, the build of
// the work tables from the family's stock rows, the quantities already on
// the order (view mode), and the creation of the lines.
#include "purchasing/line_matrix/line_matrix.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "common/orders/size_matrix/size_matrix_cells.h"
#include "common/screens/edition/edition_config.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/strings.h"
#include "platform/db/company.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/line_costs/line_costs.h"
#include "purchasing/line_matrix/line_matrix_internal.h"
#include "purchasing/order_entry/po_entry_internal.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "tables/edition.h"
#include "tables/purchase_orders.h"
#include "tables/stock.h"

namespace {

constexpr int STOCK_KEY_CHARS = 22;

std::string trimmed(std::string_view text) { return std::string(rtrim(text)); }

// Drops the work tables and closes the stock table of the grid; they serve
// it from its build to its end. The grid's work tables are private to the
// run: their writes commit at once in a discrete transaction, so that they
// are never held with the order's writes (on the embedded back end the
// work directory's store, which every clerk's grid writes) while the clerk
// types.
void work_tables_drop(pomatrix_state& s) {
    if (s.cell_handle >= 0) dbi_close(s.cell_handle, 0);
    if (s.axis_handle >= 0) dbi_close(s.axis_handle, 0);
    if (s.stock_handle >= 0) dbi_close(s.stock_handle, 0);
    s.cell_handle = s.axis_handle = s.stock_handle = -1;
    dbi_discrete_beginx();
    if (s.cell_path[0]) dbi_drop(s.cell_path, 0, 0);
    if (s.axis_path[0]) dbi_drop(s.axis_path, 0, 0);
    dbi_discrete_commitx();
    s.cell_path[0] = s.axis_path[0] = '\0';
}

// Creates and opens the two work tables in the work directory. 0 or the
// failing status (nothing left behind).
int work_tables_create(pomatrix_state& s) {
    const long unique = uniqueno();
    char name[32];
    std::snprintf(name, sizeof name, "S%ld.t", unique);
    buildpath(s.cell_path, "WORKDD", name);
    std::snprintf(name, sizeof name, "T%ld.t", unique);
    buildpath(s.axis_path, "WORKDD", name);
    int status = dbi_create(s.cell_path, 0, sizeof(pomatrix_cell_row), 0, 1,
                            {{0, 8}, {static_cast<int>(offsetof(pomatrix_cell_row, stock_key)), STOCK_KEY_CHARS}});
    if (status >= 0)
        status = dbi_create(s.axis_path, 0, sizeof(pomatrix_axis_row), 0, 1,
                            {{0, 11}, {static_cast<int>(offsetof(pomatrix_axis_row, sequence)), 5}});
    if (status >= 0 && AOpen(s.cell_path, nullptr, 0, &s.cell_handle, 1, 0) < 0) status = errcode;
    if (status >= 0 && AOpen(s.axis_path, nullptr, 0, &s.axis_handle, 1, 0) < 0) status = errcode;
    if (status < 0) {
        const errcode_kept kept;
        work_tables_drop(s);
        return status;
    }
    return 0;
}

// True when the work table of cells holds no row.
bool no_cells(const pomatrix_state& s) {
    pomatrix_cell_row cell{};
    const errcode_kept kept;
    return ARead(s.cell_handle, DBI_FIRST, nullptr, 1, 0, &cell, sizeof cell) < 0;
}

}  // namespace

std::string pomatrix_text(std::string_view key) {
    const app_context_scope texts("po", "po_matrix", 1);
    return fmsg(key);
}

int pomatrix_popup(std::string_view key, const std::vector<std::string>& args) {
    const app_context_scope texts("po", "po_matrix", 1);
    return fpopmsg_list(key, args);
}

int pomatrix_build(pomatrix_state& s, const vestra_code_config& config) {
    putfield("matrix", "wh", s.warehouse, "product_family", s.family, "family_desc", s.family_desc);
    // The key line says what is going on until the grid is ready.
    fkeys(pomatrix_text("matrix_setting_up"));
    flushscr();
    int colours = -1;
    int sizes = -1;
    AOpen(config.colour_table_path, nullptr, 0, &colours, 0, 0);
    AOpen(config.size_table_path, nullptr, 0, &sizes, 0, 0);
    const dbi_handle colour_guard(colours);
    const dbi_handle size_guard(sizes);
    const int f = config.family_length;
    stock_row row{};
    char key[RECORD_KEY_MAX + 1] = {};
    // The cells commit at once, as the grid's other work-table writes do.
    dbi_discrete_beginx();
    if (colours >= 0 && sizes >= 0 && !config.family_from_alpha) {
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, s.family);
        stock_row own{};
        ARead(s.stock_handle, DBI_EQUAL, key, 1, 0, &own, sizeof own);
        while (ARead(s.stock_handle, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) {
            if (std::memcmp(row.warehouse, s.warehouse, 2) != 0 || std::strncmp(row.product, s.family, f) != 0) break;
            pomatrix_product_add(s, config, row, colours, sizes);
        }
    } else if (colours >= 0 && sizes >= 0) {
        // The alpha family (the family row's alpha code, taken at the
        // opening) starts the walk in alpha order.
        stock_row own{};
        char alpha[RECORD_KEY_MAX + 1] = {};
        std::snprintf(alpha, sizeof alpha, "%.*s", f, s.family);
        ARead(s.stock_handle, DBI_EQUAL, alpha, 3, 0, &own, sizeof own);
        while (ARead(s.stock_handle, DBI_NEXT, alpha, 3, 0, &row, sizeof row) >= 0) {
            if (std::strncmp(row.alpha_code, s.family, f) != 0) break;
            if (std::memcmp(row.warehouse, s.warehouse, 2) != 0) continue;
            if (static_cast<int>(trimmed(field_text(row.product)).size()) <= f) continue;
            pomatrix_product_add(s, config, row, colours, sizes);
        }
    }
    dbi_discrete_commitx();
    fkeys("");
    if (no_cells(s)) {
        pomatrix_popup("matrix_no_items");
        return -1;
    }
    return 0;
}

int pomatrix_load_order_qty(pomatrix_state& s, const pohead_row& head) {
    char path[128] = {};
    buildpath(path, "POFILESDD", "podet.m");
    int lines = -1;
    if (AOpen(path, nullptr, 0, &lines, 0, 0) < 0) return 0;
    const dbi_handle guard(lines);
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-10.10s", head.order_no);
    char order[16];
    std::snprintf(order, sizeof order, "%-10.10s", head.order_no);
    podet_row line{};
    ARead(lines, DBI_EQUAL, key, 1, 0, &line, sizeof line);
    int duplicates = 0;
    while (ARead(lines, DBI_NEXT, key, 1, 0, &line, sizeof line) >= 0) {
        if (std::memcmp(line.order_no, order, 10) != 0) break;
        if (line.line_type[0] != 'P') continue;
        char stock_key[RECORD_KEY_MAX + 1] = {};
        std::snprintf(stock_key, sizeof stock_key, "%-2.2s%-20.20s", line.warehouse, line.product);
        pomatrix_cell_row cell{};
        if (ARead(s.cell_handle, DBI_EQUAL, stock_key, 2, 1, &cell, sizeof cell) < 0) continue;
        if (cell.quantity != 0) {
            ++duplicates;
            dbi_unlock(s.cell_handle, 0);
            continue;
        }
        cell.quantity = line.qty_ordered;
        // A cell that cannot take the line's quantity would show the
        // product as not on the order.
        dbi_discrete_beginx();
        const int rewritten = ARewrite(s.cell_handle, &cell, sizeof cell, 0);
        const int failed = errcode;
        dbi_discrete_commitx();
        if (rewritten < 0) {
            pomatrix_popup("matrix_cell_failed", {trimmed(field_text(line.product)), std::to_string(failed)});
            errcode = failed;
            continue;
        }
        s.total += cell.quantity;
    }
    if (duplicates > 0) pomatrix_popup("matrix_duplicates");
    return duplicates;
}

namespace {

// Opens the grid's form, which lies with purchase order entry's forms,
// from either program that shows it (the enquiry's own forms lack it). The
// caller's application stands again after, and its forms stay as they
// are: one it took off the screen stays off.
void matrix_form_open() {
    const std::string app(field_text(c_appid, sizeof c_appid));
    const int n = app_number();
    setapp("po", "po_entry", 1);
    openform("matrix");
    const size_t slash = app.find('/');
    setapp(app.substr(0, slash), slash == std::string::npos ? "" : app.substr(slash + 1), n);
}

}  // namespace

int pomatrix_begin(pomatrix_state& s, const vestra_code_config& config, const char* warehouse, const char* family,
                   bool view) {
    std::snprintf(s.warehouse, sizeof s.warehouse, "%-2.2s", warehouse ? warehouse : "");
    std::snprintf(s.family, sizeof s.family, "%.16s", trimmed(family ? family : "").c_str());
    char path[128] = {};
    buildpath(path, "STFILESDD", "stock.m");
    if (AOpen(path, nullptr, 0, &s.stock_handle, view ? 0 : 1, 0) < 0) {
        s.stock_handle = -1;
        pomatrix_popup("prod_inval", {s.family});
        return -1;
    }
    char key[RECORD_KEY_MAX + 1] = {};
    stock_row own{};
    if (config.family_from_alpha) {
        std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, s.family);
        int found = ARead(s.stock_handle, DBI_EQUAL, key, 1, 0, &own, sizeof own);
        if (found < 0) found = ARead(s.stock_handle, DBI_NEXT, key, 1, 0, &own, sizeof own);
        if (found < 0 || std::strncmp(own.product, s.family, std::strlen(s.family)) != 0) {
            work_tables_drop(s);
            pomatrix_popup("prod_inval", {s.family});
            return -1;
        }
        std::snprintf(s.family, sizeof s.family, "%.*s", config.family_length, own.alpha_code);
    }
    matrix_form_open();
    if (work_tables_create(s) < 0) {
        const int failed = errcode;
        pomatrix_popup("matrix_no_work", {std::to_string(failed)});
        pomatrix_end(s);
        errcode = failed;
        return -1;
    }
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", s.warehouse, family ? family : "");
    own = stock_row{};
    ARead(s.stock_handle, DBI_EQUAL, key, 1, 0, &own, sizeof own);
    std::snprintf(s.family_desc, sizeof s.family_desc, "%s", trimmed(field_text(own.description)).c_str());
    s.decimals = own.number_of_dp[0] >= '0' && own.number_of_dp[0] <= '9' ? own.number_of_dp[0] - '0'
                                                                             : pomatrix_default_decimals();
    std::snprintf(s.display_format, sizeof s.display_format, "%%10.%df", s.decimals);
    std::snprintf(s.input_picture, sizeof s.input_picture, "N10.%d", s.decimals);
    s.total = 0;
    if (pomatrix_build(s, config) < 0) {
        pomatrix_end(s);
        return -1;
    }
    return 0;
}

void pomatrix_end(pomatrix_state& s) {
    const errcode_kept kept;
    work_tables_drop(s);
    closform("matrix");
}

int pomatrix_run(const pohead_row& head, const vestra_code_config& config, int line_handle, const char* warehouse,
                 const char* family, poord_run* run) {
    pomatrix_state s;
    const bool view = trimmed(config.program_name) == "poenq";
    if (pomatrix_begin(s, config, warehouse, family, view) < 0) return -1;
    if (view) pomatrix_load_order_qty(s, head);
    pomatrix_entry_loop(s);
    useform("line_details");
    if (fnkey == 1) {
        pomatrix_end(s);
        return -1;
    }
    int written = 0;
    // In order entry each line's price and account are asked over the
    // line list, with the grid off the screen.
    if (!view && s.total > 0 && run) hideform("matrix");
    if (!view && s.total > 0) written = pomatrix_create_lines(s, head, line_handle, run);
    pomatrix_end(s);
    return written;
}

int pomatrix_enter(const pohead_row& head, const vestra_code_config& config, int line_handle,
                   const char* warehouse, const char* family) {
    return pomatrix_run(head, config, line_handle, warehouse, family, nullptr) < 0 ? -1 : 0;
}

int pomatrix_order_lines(poord_run& r, const char* warehouse, const char* family) {
    vestra_code_config config{};
    sizecol_load_config(&config);
    std::snprintf(config.program_name, sizeof config.program_name, "%s", "poord");
    const int written = pomatrix_run(r.o.header, config, r.t.line, warehouse, family, &r);
    return written < 0 ? 0 : written;
}
