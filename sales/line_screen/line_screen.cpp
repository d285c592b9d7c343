// The line screen: the key loop of the line array, what each key does,
// and the run of a line through the step table of the program's mode.
#include "sales/line_screen/line_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/orders/alt_currency/order_alt_currency.h"
#include "common/orders/order_input/order_input_services.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/sales_orders/sales_orders.h"
#include "common/stock/cost_helpers/cost_sources.h"
#include "common/screens/extended_texts/extended_texts.h"
#include "platform/base/globals.h"
#include "platform/base/hooks.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_insert/line_insert.h"
#include "sales/line_price/line_price.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_browse.h"
#include "sales/line_screen/line_steps.h"
#include "platform/base/dates.h"
#include "sales/order_lots/lot_maintenance.h"
#include "tables/extensions_common_currency.h"
#include "tables/extensions_stock.h"

// ---------------------------------------------------------------- steps registered by other units

namespace {

line_step g_configuration[4] = {};
line_step g_foc_qty = nullptr;

// A step whose unit has not registered it: the line cannot be entered.
int step_not_available() {
    fpopmsg("feature_not_available");
    return STEP_BACK_2;
}

int configuration_step(int n, order_entry_context& c, line_entry_work& w, product_work& p) {
    return g_configuration[n] ? g_configuration[n](c, w, p) : step_not_available();
}
int configuration_step_1(order_entry_context& c, line_entry_work& w, product_work& p) {
    return configuration_step(0, c, w, p);
}
int configuration_step_2(order_entry_context& c, line_entry_work& w, product_work& p) {
    return configuration_step(1, c, w, p);
}
int configuration_step_3(order_entry_context& c, line_entry_work& w, product_work& p) {
    return configuration_step(2, c, w, p);
}
int configuration_step_4(order_entry_context& c, line_entry_work& w, product_work& p) {
    return configuration_step(3, c, w, p);
}
int foc_qty_screen(order_entry_context& c, line_entry_work& w, product_work& p) {
    return g_foc_qty ? g_foc_qty(c, w, p) : step_not_available();
}

// ---------------------------------------------------------------- the step tables

constexpr line_step END = opdet_step_end;

// Order entry: columns service, product, comment, configuration,
// free-of-charge records.
const line_step_row k_order_entry[] = {
    {opdet_service_first_step, opdet_validate_line, opdet_comment_first_step, configuration_step_1, foc_qty_screen},
    {opdet_service_details, opdet_line_details, opdet_comment_entry, configuration_step_2, opdet_check_reversal_held},
    {opdet_price_step, opdet_accept_price, opdet_complete_order_line, configuration_step_3, opdet_complete_order_line},
    {opdet_line_details, opdet_price_entry, END, configuration_step_4, END},
    {opdet_accept_price, opdet_price_save_step, END, END, END},
    {opdet_price_entry, opdet_details_page2, END, END, END},
    {opdet_price_save_step, opdet_discount_step, END, END, END},
    {opdet_details_page2, opdet_nominal_codes, END, END, END},
    {opdet_discount_step, opdet_check_reversal_held, END, END, END},
    {opdet_nominal_codes, opdet_complete_order_line, END, END, END},
    {opdet_complete_order_line, END, END, END, END},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Invoices: order entry with the completion of direct invoice entry.
const line_step_row k_invoice[] = {
    {opdet_service_first_step, opdet_validate_line, opdet_comment_first_step, configuration_step_1, foc_qty_screen},
    {opdet_service_details, opdet_line_details, opdet_comment_entry, configuration_step_2, opdet_check_reversal},
    {opdet_price_step, opdet_accept_price, opdet_finish_line, configuration_step_3, opdet_finish_line},
    {opdet_line_details, opdet_price_entry, END, configuration_step_4, END},
    {opdet_accept_price, opdet_price_save_step, END, END, END},
    {opdet_price_entry, opdet_details_page2, END, END, END},
    {opdet_price_save_step, opdet_discount_step, END, END, END},
    {opdet_details_page2, opdet_nominal_codes, END, END, END},
    {opdet_discount_step, opdet_check_reversal, END, END, END},
    {opdet_nominal_codes, opdet_finish_line, END, END, END},
    {opdet_finish_line, END, END, END, END},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Credit notes: product lines take the credited invoice's line before the
// price acceptance; configuration lines are not entered.
const line_step_row k_credit[] = {
    {opdet_service_first_step, opdet_validate_line, opdet_comment_first_step, END, foc_qty_screen},
    {opdet_service_details, opdet_line_details, opdet_comment_entry, END, opdet_check_reversal},
    {opdet_price_step, opdet_step_next, opdet_finish_line, END, opdet_finish_line},
    {opdet_line_details, opdet_credit_note_line, END, END, END},
    {opdet_accept_price, opdet_accept_price, END, END, END},
    {opdet_price_entry, opdet_price_entry, END, END, END},
    {opdet_price_save_step, opdet_price_save_step, END, END, END},
    {opdet_details_page2, opdet_details_page2, END, END, END},
    {opdet_discount_step, opdet_discount_step, END, END, END},
    {opdet_nominal_codes, opdet_nominal_codes, END, END, END},
    {opdet_finish_line, opdet_check_reversal, END, END, END},
    {END, opdet_finish_line, END, END, END},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

const line_step_tables k_real_tables{k_order_entry, k_invoice, k_credit};
const line_step_tables* g_tables = nullptr;

// The rows of a table before its end row.
int table_rows(const line_step_row* table) {
    int n = 0;
    while (table[n][0] || table[n][1] || table[n][2] || table[n][3] || table[n][4]) ++n;
    return n;
}

}  // namespace

void opdet_set_configuration_step(int n, line_step step) {
    hook_note("opdet_set_configuration_step", step != nullptr);
    if (n >= 1 && n <= 4) g_configuration[n - 1] = step;
}

void opdet_set_foc_qty_screen(line_step step) {
    hook_note("opdet_set_foc_qty_screen", step != nullptr);
    g_foc_qty = step;
}

const line_step_tables& opdet_step_tables() { return g_tables ? *g_tables : k_real_tables; }

void opdet_set_step_tables(const line_step_tables* tables) { hook_note("opdet_set_step_tables", static_cast<bool>(tables)); g_tables = tables; }

const line_step_row* opdet_step_table(int mode) {
    const line_step_tables& t = opdet_step_tables();
    if (mode & OPMODE_ORDER_ENTRY) return t.order_entry;
    if (mode & OPMODE_CREDIT) return t.credit;
    if (mode & OPMODE_INVOICE) return t.invoice;
    return nullptr;
}

int opdet_step_column(int kind) {
    if (kind & LINE_KIND_FREE_OF_CHARGE) return 4;
    if (kind & LINE_KIND_PRODUCT) return 1;
    if (kind & LINE_KIND_SERVICE) return 0;
    if (kind & LINE_KIND_CONFIGURATION) return 3;
    return 2;
}

int opdet_run_line_steps(order_entry_context& context, line_entry_work& work, product_work& product,
                         const line_step_row* table, int column) {
    if (!table || column < 0 || column >= LINE_STEP_COLUMNS) return STEP_BACK;
    const int rows = table_rows(table);
    line_run_values& run = line_run();
    int index = 0;
    int last = STEP_NEXT;
    while (index >= 0) {
        // A table that runs out without an end marker leaves the line as
        // abandoned rather than running past its end.
        if (index >= rows || !table[index][column]) return STEP_BACK_2;
        const line_step step = table[index][column];
        const int back = last != STEP_NEXT ? 1 : 0;
        if (step == opdet_service_details) run.back_into_service_details = back;
        if (step == opdet_price_entry) run.back_into_list_price = back;
        if (step == opdet_details_page2) run.back_into_net_price = back;
        last = step(context, work, product);
        index += last;
        if (index < -50 && (context.mode & OPMODE_CREDIT_RECLAIM) && (product.kind & LINE_KIND_PRODUCT))
            index = opcomp_compare_line(context, work, product);
    }
    return index;
}

// ---------------------------------------------------------------- the screen

namespace {

// The original-order services of the go-to key.
const opdet_original_line_services* g_original = nullptr;
// The asset templates of lines.
const opdet_line_template_hooks* g_templates = nullptr;

bool stock_on(const order_entry_context& c) { return c.stock_installed && *c.stock_installed == -1; }

bool toggles_on() { return using_da0431() != 0 || using_da0730() != 0; }

bool blank(std::string_view s) { return rtrim(s).empty(); }

// A loaded product line of a credit reclaim that is not yet reversed.
bool reclaim_locked(const order_entry_context& c, const line_entry_work& w) {
    return (c.mode & OPMODE_CREDIT_RECLAIM) && w.read_row == -1 && std::toupper(w.image.line_type[0]) == 'P' &&
           w.line.reversed_mark != 'X';
}

void unlock_stock(const order_entry_context& c) {
    if (stock_on(c) && c.handles && c.handles->stock > 0) dbi_unlock(c.handles->stock, 0);
}

// Puts the row back from the table with the stock key of the line image.
void reload_row(order_entry_context& c, line_entry_work& w) {
    if (!c.formats) return;
    oi_reload_line_row(c.selling_units, c.handles ? c.handles->line : 0, w.line, w.line_x, *c.formats,
                       w.image.stock_key, w.current_row, c.margins, c.header->status[0], c, w.view);
}

// The line number of the line shown on row 1 less one: the rows are
// filled again after it.
int line_before_row_1() {
    char key[ROW_KEY_SIZE] = {};
    oi_row_key_slot(1, key, ROW_SLOT_GET);
    if (std::strlen(key) < 14) return 0;
    const int n = std::atoi(key + 10);
    return n > 0 ? n - 1 : 0;
}

// The first and last rows of the line array's page.
int page_first_row(const order_entry_context& c) { return c.first_row > 0 ? c.first_row : 1; }
int page_last_row(const order_entry_context& c) { return c.rows > 0 ? page_first_row(c) + c.rows - 1 : LINE_ROWS; }

// Fills the rows again from the line of row 1 in the current view.
void refill_from_row_1(order_entry_context& c, line_entry_work& w) {
    if (!c.formats) return;
    const int first = page_first_row(c);
    const int last = page_last_row(c);
    oi_put_line_rows(first, last, w.view);
    oi_show_line(first, last, c.margins, c.handles ? c.handles->line : 0, c.header->status[0],
                 c.header->order_number, *c.formats, line_before_row_1(), c.selling_units, w.view,
                 c.original_orders);
}

// An inserted line has been finished: it stays on its row as an existing
// line, the pages are counted again and the page is drawn again from the
// line shown before its first row. The row steps back by one so that
// going on to the next row comes back to the inserted line; from the first
// row that is the last row of the page before, drawn again by nobody (the
// next page shown is this one again). The insert switch is cleared.
void finish_inserted_line(order_entry_context& c, line_entry_work& w) {
    const int first = page_first_row(c);
    const int last = page_last_row(c);
    --w.current_row;
    w.read_row = -1;
    if (c.handles && c.handles->line > 0) {
        char key[ROW_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%-10.10s", c.header->order_number);
        w.page_total = op_count_line_pages("main", c.handles->line, key);
        op_show_page_count("main", w.page, w.page_total);
    }
    const int after = opdet_first_line_no(w, 2);
    if (c.formats) {
        oi_put_line_rows(first, last, w.view);
        oi_show_line(first, last, c.margins, c.handles ? c.handles->line : 0, c.header->status[0],
                     c.header->order_number, *c.formats, after, c.selling_units, w.view, c.original_orders);
    }
    if (w.current_row < first) w.current_row = last;
    if (w.current_row == last) {
        if (w.page > 1) --w.page;
        w.redraw_off = -1;
    }
    w.insert_switch = 0;
}

// A new bundle line has just had its components written after it: they
// stand on the rows below it, and the current row moves to the last of
// them, so that the next row offered is a new line's. Components that do
// not fit on the page come first on the next one.
void show_new_components(order_entry_context& c, line_entry_work& w, int bundle_number) {
    if (!c.formats || !c.handles || !c.header) return;
    const int last = page_last_row(c);
    const std::string order(rtrim(field_text(c.header->order_number)));
    int number = bundle_number + 1;
    while (number <= w.last_line && w.current_row < last) {
        const int row = w.current_row + 1;
        oi_blank_line_row(row, w.view);
        if (!oi_fill_row(row, c.handles->line, c.header->status[0], order.c_str(), *c.formats, &number,
                         c.selling_units, w.view, c.margins))
            break;
        w.current_row = row;
    }
    // The next page starts after the last line shown here.
    if (number <= w.last_line) w.last_line = number - 1;
}

// The legend of the line array for the current row.
void show_legend(const order_entry_context& c, const line_entry_work& w, int bundle_component) {
    if (w.view != 1 && toggles_on()) {
        const char* second = using_da0431() && using_da0730() ? "f12_toggle"
                             : using_da0730()                 ? "ord_fnkey_line4"
                                                              : "toggle_keys";
        fkeys(fmsg("f3_f6move"), fmsg(second));
        return;
    }
    const bool contracted = w.line_x.contracted[0] != '\0' && w.line_x.contracted[0] != ' ' &&
                            w.line_x.contracted[0] != 'N';
    int sequence = 0;
    int existing = 0;
    if (using_project("DA0514", 0) || using_da0619()) {
        sequence = using_da0619() ? w.insert_switch : 0;
        existing = w.read_row == -1 && blank(field_text(w.line.bundle_link));
    }
    oi_line_fkey_sets(stock_on(c) ? -1 : 0, c.mode, 2, c.price_list_mandatory, bundle_component, w.pick_new_line,
                      contracted, sequence, existing);
}

// What the key loop ended with.
struct screen_key {
    int key = 0;
    bool from_move_list = false;
    bool backwards = false;  // key 33 in a toggle view
};

// The move list: a key of the list, or 0 when it was cancelled.
int move_list() {
    allowkey({1, 3, 4, 7, 9, 14, 0});
    const int k = poplist({fmsg("f1_abandon"), fmsg("f3"), fmsg("f4_end_line"), fmsg("f9_next_line"), fmsg("f7"),
                           fmsg("f14_previous_line")});
    allowkey({0});
    switch (k) {
    case 3:
        return 3;
    case 4:
        return 6;
    case 7:
        return 13;
    case 9:
        return 7;
    case 14:
        return 14;
    default:
        return 0;
    }
}

// The keys the line array accepts.
std::vector<int> array_keys() {
    std::vector<int> k{1, 2, 3, 4, 5, 6, 7, 9, 13, 14};
    if (using_da0619()) k.push_back(8);
    if (using_da0282()) k.push_back(10);
    if (using_da0723()) k.push_back(11);
    if (toggles_on()) k.push_back(12);
    k.push_back(0);
    return k;
}

// Reads the row until a key that leaves it.
screen_key key_loop(order_entry_context& c, line_entry_work& w, int bundle_component) {
    const bool pick = (c.mode & OPMODE_PICK_CONFIRM) != 0;
    const bool foc_line = using_project("DA0514", 0) && w.read_row == -1 && opdeth_exists(w.line_key) != 0;
    const char* form = oi_line_form_name();
    const int row = w.current_row;
    for (;;) {
        screen_key out;
        if (w.view != 1 && toggles_on()) {
            if (c.formats) refill_from_row_1(c, w);
            allowkey({3, 6, 12, 33, 34, 0});
            const int k = getkey();
            allowkey({0});
            if (k == 3 || k == 6) {
                out.key = k;
            } else {
                out.key = 12;
                out.backwards = k == 33;
            }
            fnkey = out.key;
            if (out.key == 6) {
                const int m = move_list();
                if (!m) continue;
                out.key = m;
                out.from_move_list = true;
                fnkey = m;
            }
            return out;
        }
        const std::vector<int> keys = array_keys();
        allowkey(keys.data());
        const bool contracted = w.line_x.contracted[0] != '\0' && w.line_x.contracted[0] != ' ' &&
                                w.line_x.contracted[0] != 'N';
        const bool display_only = ((c.mode & OPMODE_DIRECT) && using_rb() && contracted) ||
                                  (pick && w.read_row == -1) || foc_line;
        useform(form);
        if (display_only) {
            usefield(1, "description", row, field_ref(w.line.description), "-S20");
            newget(1, 0);
        } else {
            usefield(1, "warehouse", row, field_ref(w.line.warehouse), "S2");
            usefield(2, "product", row, field_ref(w.line.product), "S20");
            const char status = c.header->status[0];
            if (using_pr_da0558() && (status == '5' || status == '7' || status == 'S' || status == '2') &&
                w.line.sell_ordered_qty == 0 && w.line.sell_despatched_qty == 0)
                usefield(3, "proj_code", row, field_ref(w.project), "S20");
            newget(1, 0);
        }
        allowkey({0});
        out.key = fnkey;
        if (out.key == 0) continue;  // Enter on the last field: read the row again
        if (out.key == 6) {
            const int m = move_list();
            if (!m) continue;
            out.key = m;
            out.from_move_list = true;
            fnkey = m;
        }
        if (out.key == 13) return out;
        if (out.key == 5 && foc_line) continue;
        if (w.read_row == 0) {
            if (out.key == 5 || out.key == 7) continue;
            if (out.from_move_list && (out.key == 6 || out.key == 7)) continue;
        }
        if ((c.mode & OPMODE_DIRECT) && using_rb() && contracted && w.line.net_price == 0) {
            if (out.key == 9) {
                fpopmsg("contract_line");
                continue;
            }
            if (out.key != 1 && out.key != 3 && out.key != 6 && out.key != 7) continue;
        }
        if (pick) {
            const bool ok = out.key == 1 || out.key == 9 || out.key == 3 || out.key == 6 || out.key == 10 ||
                            out.key == 7 || (w.read_row == 0 && out.key == 2);
            if (!ok) continue;
        }
        if (out.key == 4 && (bundle_component || !stock_on(c))) continue;
        return out;
    }
}

// The go-to-line form: the line number typed, or 0 after F1.
int ask_line_number(const char* order) {
    const int count = g_original && g_original->count ? g_original->count(order) : 0;
    openform("goto_line");
    fkeys(fmsg("list_19"));
    char text[8] = {};
    int number = 0;
    for (;;) {
        allowkey({1, 9, 0});
        useform("goto_line");
        usefield(1, "line_no", 0, field_ref(text), "S4");
        const int k = newget(1, 0);
        allowkey({0});
        if (k == 1) {
            number = 0;
            break;
        }
        if (k != 9) continue;
        number = std::atoi(text);
        if (number < 1) continue;
        if (number > count) number = count;
        break;
    }
    closform("goto_line");
    return number;
}

// The fiscal product code of the line's legal-paper row.
std::string fiscal_code(const line_entry_work& w) {
    return std::string(rtrim(std::string_view(w.line_legal.gap_151, sizeof w.line_legal.gap_151)));
}

void set_fiscal_code(line_entry_work& w, std::string_view code) {
    std::memset(w.line_legal.gap_151, 0, sizeof w.line_legal.gap_151);
    std::memcpy(w.line_legal.gap_151, code.data(), std::min(code.size(), sizeof w.line_legal.gap_151 - 1));
}

// With legal-paper documents a product typed without a warehouse is a
// fiscal product code: kept on the legal-paper row when it names a stock
// record, whose warehouse and product the line then takes; otherwise the
// row's fiscal code is cleared.
void take_fiscal_product(line_entry_work& w) {
    const std::string typed(rtrim(field_text(w.line.product)));
    char warehouse[3] = {};
    char product[21] = {};
    if (op_is_blank_wh(w.line.warehouse) && !typed.empty() &&
        oi_fiscal_product_stock(typed.c_str(), warehouse, product) == -1) {
        set_fiscal_code(w, typed);
        field_set(w.line.warehouse, std::string_view(warehouse, std::strlen(warehouse)));
        field_set(w.line.product, rtrim(product));
        return;
    }
    set_fiscal_code(w, "");
}

}  // namespace

int opdet_line_tax_geography(const order_entry_context& c, line_entry_work& w, int kind) {
    if (!using_da0263() || kind == LINE_KIND_COMMENT) return -1;
    const errcode_kept kept;
    if (kind == LINE_KIND_SERVICE) {
        if (w.read_row != 0 || !c.header_x) return -1;
        const ophead_x& h = *c.header_x;
        const bool ship_to = rtrim(syskey_get("OPSERVDEF", "00")) == "SHIPTO";
        field_set(w.line_x.ship_from, field_text(ship_to ? h.ship_to : h.order_acceptance, 11));
        w.line_x.ship_from_ici[0] = (ship_to ? h.ship_to_in_city : h.ord_acc_in_city)[0];
        w.line_x.ship_from_ici[1] = '\0';
        return -1;
    }
    constexpr int WAREHOUSE_TAX_FILE = 1014;  // stkwhus.m
    constexpr int ADDRESS_TAX_FILE = 1012;    // ceaddru.m
    char key[RECORD_KEY_MAX + 1] = {};
    std::snprintf(key, sizeof key, "%-2.2s", w.line.warehouse);
    stkwhus_row warehouse{};
    if (!FileRead(WAREHOUSE_TAX_FILE, 1, 'D', 1, key, 0, &warehouse, 0)) {
        fpopmsg("unable_to_get_ici");
        return -1;
    }
    ceaddru_row address{};
    const std::string address_key(trim(field_text(warehouse.address_code)));
    if (!address_key.empty()) {
        std::snprintf(key, sizeof key, "%-10.10s", address_key.c_str());
        if (!FileRead(ADDRESS_TAX_FILE, 1, 'D', 1, key, 0, &address, 0)) {
            fpopmsg("vst_bad_usga");
            return 0;
        }
    }
    field_set(w.line_x.ship_from, field_text(address.geo_code, 11));
    w.line_x.ship_from_ici[0] = address.in_city_ind[0];
    w.line_x.ship_from_ici[1] = '\0';
    const std::string ship_to(c.header_x ? trim(field_text(c.header_x->ship_to, 11)) : std::string_view());
    if (!ship_to.empty() && ship_to != trim(field_text(w.line_x.ship_from))) {
        fpopmsg("vst_bad_ship");
        return 0;
    }
    return -1;
}

namespace {

// On a credit note whose lines move stock a new row must be a comment
// and an existing line keeps its warehouse and product: true after the
// refusal.
bool credit_stock_refused(const order_entry_context& c, const line_entry_work& w, int kind) {
    if (!((using_project("DA0611", 0) || using_da0263()) && (c.mode & OPMODE_CREDIT_STOCK))) return false;
    if (w.read_row == 0) {
        if (kind == LINE_KIND_COMMENT) return false;
        fpopmsg("comment_lines_only");
        return true;
    }
    char key[LINE_STOCK_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%-2.2s%-20.20s", w.line.warehouse, w.line.product);
    char loaded[LINE_STOCK_KEY_SIZE] = {};
    std::snprintf(loaded, sizeof loaded, "%-22.22s", w.image.stock_key);
    if (std::strcmp(key, loaded) == 0) return false;
    fpopmsg("cannot_change_whprod");
    return true;
}

}  // namespace

void opdet_set_original_line_services(const opdet_original_line_services* services) {
    hook_note("opdet_set_original_line_services", services != nullptr);
    g_original = services;
}

void opdet_set_line_template_hooks(const opdet_line_template_hooks* hooks) {
    hook_note("opdet_set_line_template_hooks", hooks != nullptr);
    g_templates = hooks;
}

int opdet_next_view(int view, bool backwards) {
    if (using_da0730() && !using_da0431()) return view == 1 ? 2 : 1;
    view += backwards ? -1 : 1;
    return view < 1 || view > 4 ? 1 : view;
}

namespace {

// The lots of the line for its quantity: what is picked at pick
// confirmation, what leaves on a direct invoice, else what is ordered.
void line_lots(const order_entry_context& c, const line_entry_work& w, bool pick) {
    order_lot_context context;
    std::snprintf(context.stock_key, sizeof context.stock_key, "%-2.2s%-20.20s", w.line.warehouse, w.line.product);
    double qty = pick ? w.line.allocated_qty : (c.mode & OPMODE_INVOICE) ? w.line.despatched_qty : 0;
    if (qty == 0) qty = w.line.ordered_qty;
    context.line_qty = qty;
    field_set(context.base_date, datconv(today()));
    lot_maintenance(context, w.line.line_key);
}

}  // namespace

namespace {

// The row of the line screen in hand: the order, the line's work areas and
// what the row started with.
struct line_screen_row {
    order_entry_context& c;
    line_entry_work& w;
    product_work& product;
    bool pick = false;
    char key_text[LINE_STOCK_KEY_SIZE] = {};
    int bundle_component = 0;
};

// Every start of the row: the product work cleared, the stock let go and
// the legend shown.
void row_start(line_screen_row& r) {
    r.product = product_work{};
    r.w.deleted_switch = 0;
    unlock_stock(r.c);
    r.bundle_component = std::tolower(static_cast<unsigned char>(r.w.line.line_type[0])) == 'b' ||
                                 !blank(field_text(r.w.line.bundle_link))
                             ? -1
                             : 0;
    if (using_legal_paper_doc() && !fiscal_code(r.w).empty()) {
        field_set(r.w.line.warehouse, "");
        field_set(r.w.line.product, fiscal_code(r.w));
    }
    if (r.pick) r.w.pick_new_line = r.w.read_row == -1 ? 0 : -1;
    if (using_da0432()) r.w.cost_option = oi_cost_option(r.c);
    if (r.w.view < 1) r.w.view = 1;
    show_legend(r.c, r.w, r.bundle_component);
    fnkey = 0;
}

// F13 (or the notes and lots key): the line's notes, or its lots where the
// order picks or invoices.
void row_notes_and_lots(line_screen_row& r) {
    bool notes = using_da0720() != 0;
    const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(r.w.line.line_type[0])));
    if (using_da0740() && (r.pick || (r.c.mode & OPMODE_INVOICE)) && (type == 'P' || type == 'B') &&
        !r.bundle_component) {
        std::vector<std::string> lines;
        if (using_da0720()) lines.push_back(fmsg("f13_Notes"));
        lines.push_back(fmsg("f4_Lot"));
        allowkey(using_da0720() ? std::initializer_list<int>{4, 13, 1, 0} : std::initializer_list<int>{4, 1, 0});
        const int choice = poplist(lines);
        allowkey({0});
        notes = choice == 13;
        if (choice == 4) line_lots(r.c, r.w, r.pick);
    }
    if (notes && r.w.read_row == -1) xtext_maintenance(7, r.w.line_key, 0);
    fnkey = 0;
}

// F1: the row left, unless the order's lots do not agree with its lines.
// The screen's result, or none when the row is offered again.
std::optional<int> row_leave(line_screen_row& r) {
    if (using_da0740() && (r.pick || (r.c.mode & OPMODE_INVOICE)) &&
        !lot_check_order(std::string(field_text(r.c.header->order_number, 10)).c_str(), r.pick)) {
        fnkey = 0;
        return std::nullopt;
    }
    if (using_da0619() && r.w.insert_switch) {
        if (opdet_delete_here(r.c, r.w) == -1) r.w.insert_switch = 0;
        return 1;
    }
    return 0;
}

// F2: the browse of the field, where the line may be browsed.
void row_browse(line_screen_row& r) {
    if (reclaim_locked(r.c, r.w)) {
        fpopmsg("cr_no_stock_browse");
    } else if (using_pr_da0558() && fieldnum == 3) {
        oi_project_code_browse(r.w.project);
    } else if ((using_project("DA0611", 0) || using_da0263()) && (r.c.mode & OPMODE_CREDIT_STOCK)) {
        fpopmsg(r.w.read_row == 0 ? "comment_lines_only" : "cannot_change_whprod");
    } else {
        oi_line_browse(r.c, r.w, r.product, r.w.current_row, fieldnum, r.key_text);
    }
}

// The keys of the row other than processing the line: the screen's result,
// or none when the row is offered again; processing is for the caller
// (process set).
std::optional<int> row_key(line_screen_row& r, const screen_key& k, bool& process) {
    process = false;
    if (k.key == 13 && (using_da0720() || using_da0740())) {
        row_notes_and_lots(r);
        return std::nullopt;
    }
    if (k.key == 1) return row_leave(r);
    if (k.key == 2) {
        row_browse(r);
        return std::nullopt;
    }
    if (k.key == 3) {
        oi_line_context_init(r.w, r.c.handles ? r.c.handles->line : 0, r.c.header->order_number);
        return 1;
    }
    if (k.key == 6 || k.key == 7) {
        reload_row(r.c, r.w);
        if (k.key == 6) r.w.amend = -1;
        return 1;
    }
    if (k.key == 8 && using_da0619() && !r.w.insert_switch) {
        if (r.w.read_row == 0) return std::nullopt;
        if (r.w.current_row == 1 && r.w.page <= 1) {
            fpopmsg("no_insert_on_p1_l1");
            return std::nullopt;
        }
        if (opdet_insert_here(r.c, r.w) == -1) r.w.insert_switch = -1;
        return 1;
    }
    if (k.key == 10 && using_da0282()) {
        if (!r.c.original_orders || !g_original) return 1;
        const int number = ask_line_number(r.c.header->order_number);
        if (number > 0 && g_original->position) {
            g_original->position(r.c, r.w, number);
            fnkey = 8;
        }
        return 1;
    }
    if (k.key == 11 && using_da0723()) {
        r.c.leave = -1;
        return 0;
    }
    if (k.key == 14 && using_da0659() && !k.from_move_list) {
        opdet_alt_currency_totals(&r.c, r.w.page);
        return std::nullopt;
    }
    if (k.key == 12 && toggles_on()) {
        if (r.w.view > 1) {
            char name[24];
            std::snprintf(name, sizeof name, "toggle_%1d", r.w.view - 1);
            closform(name);
        }
        r.w.view = opdet_next_view(r.w.view, k.backwards);
        if (r.w.view == 1) {
            refill_from_row_1(r.c, r.w);
            oi_load_current_line(r.c, r.w);
        } else {
            char name[24];
            std::snprintf(name, sizeof name, "toggle_%1d", r.w.view - 1);
            openform(name);
        }
        return std::nullopt;
    }
    if (k.key == 14 || k.key == 13) {
        r.w.amend = k.key == 13 ? -1 : 0;
        reload_row(r.c, r.w);
        return -1;
    }
    if (k.key == 5) {
        if (reclaim_locked(r.c, r.w)) {
            fpopmsg("cr_no_delete_detail");
            return std::nullopt;
        }
        if (oi_delete_line(r.c, r.w, r.product) == 0) return std::nullopt;
        if (using_da0619()) {
            refill_from_row_1(r.c, r.w);
            r.w.deleted_switch = -1;
        }
        return 1;
    }
    process = k.key == 9 || k.key == 4 || (k.key == 8 && r.w.insert_switch);
    return std::nullopt;
}

// The checks before the line's steps run: a line of an original order
// chosen first, a reclaim that holds the stock, the line's kind, project,
// sites, tax geography, legal paper and credit stock. The kind, or
// LINE_KIND_REFUSED when the row is to be offered again.
int line_kind_to_process(line_screen_row& r, const screen_key& k) {
    if (k.key == 9 && r.c.original_orders && g_original && g_original->browse && r.w.read_row == -1 &&
        !blank(field_text(r.w.line.line_key)) && g_original->browse(r.c, r.w) == 0) {
        fnkey = 0;
        return LINE_KIND_REFUSED;
    }
    if (reclaim_locked(r.c, r.w)) {
        fpopmsg("cr_no_process_detail");
        fnkey = 0;
        return LINE_KIND_REFUSED;
    }
    r.product.field = 1;
    const int kind = opdet_check_line_type(r.c, r.w, r.product, r.w.pick_new_line);
    r.product.kind = kind;
    if (opdet_check_project_code(r.w) == 0 || kind == LINE_KIND_REFUSED) return LINE_KIND_REFUSED;
    if (kind == LINE_KIND_PRODUCT &&
        opdet_sites_differ(r.c.same_site, r.c.header->ship_site, r.w.line.warehouse, 1) == 0)
        return LINE_KIND_REFUSED;
    if (opdet_line_tax_geography(r.c, r.w, kind) == 0) return LINE_KIND_REFUSED;
    if (using_legal_paper_doc() && kind != LINE_KIND_SERVICE && kind != LINE_KIND_COMMENT && r.c.legal_header &&
        reinterpret_cast<const char*>(r.c.legal_header)[298] == 'n') {
        fpopmsg("no_post_no_stock");
        return LINE_KIND_REFUSED;
    }
    if (credit_stock_refused(r.c, r.w, kind)) return LINE_KIND_REFUSED;
    return kind;
}

// The line's steps run for its kind, and what follows them: the screen's
// result, or none when the row is offered again with its stored line.
std::optional<int> line_process(line_screen_row& r, int kind) {
    const bool new_line = r.w.read_row == 0;
    const int index = opdet_run_line_steps(r.c, r.w, r.product, opdet_step_table(r.c.mode), opdet_step_column(kind));
    const bool carried =
        index != -1 && r.c.original_orders && g_original && g_original->carry && g_original->carry(r.c, r.w) == -1;

    closform(r.pick && r.w.pick_new_line ? "details_2" : "details");
    if (r.w.unit_screen) {
        closform("mult_unit_screen");
        r.w.unit_screen = 0;
    }
    closform("discounts");

    if (line_run().fixed_assets && g_templates) {
        if (r.w.read_row == 0 && index == -1) {
            if (g_templates->erase) g_templates->erase(r.c, r.w);
        } else if (r.w.line_x.templates_attached[0] == 'Y' && g_templates->update) {
            g_templates->update(r.c, r.w);
        }
    }

    // A carried line stands on another row now: the driver draws the
    // page again where the context was positioned.
    if (carried) {
        fnkey = 8;
        return 1;
    }
    if (index < -2) {
        if (r.c.formats)
            oi_put_line_array(r.c.selling_units, r.w.line, *r.c.formats, r.w.current_row, r.c.margins,
                              r.c.header->status[0], r.w.line_legal, r.w.view, r.w.line_x, r.c.original_orders);
        // Lines in sequence order, or a line inserted before others:
        // the page is drawn again around the line.
        const bool inserted = using_da0619() && r.w.insert_switch;
        if (inserted) {
            finish_inserted_line(r.c, r.w);
        } else if (using_project("DA0514", 0)) {
            refill_from_row_1(r.c, r.w);
            r.w.insert_switch = 0;
        } else if (new_line && !using_da0619() && (r.w.line.line_type[0] == 'B' || r.w.line.line_type[0] == 'b')) {
            show_new_components(r.c, r.w, opdet_line_number(r.w.line));
        }
        return 1;
    }
    // Abandoned: the row shows its stored line again.
    reload_row(r.c, r.w);
    return std::nullopt;
}

}  // namespace

int opdet_line_screen(order_entry_context& context, line_entry_work& work, product_work& product) {
    line_screen_row r{.c = context, .w = work, .product = product};
    r.pick = (context.mode & OPMODE_PICK_CONFIRM) != 0;
    int result = 1;
    for (;;) {
        row_start(r);
        const screen_key k = key_loop(r.c, r.w, r.bundle_component);
        if (using_legal_paper_doc()) take_fiscal_product(r.w);
        std::snprintf(r.key_text, sizeof r.key_text, "%-2.2s%-20.20s", r.w.line.warehouse, r.w.line.product);
        r.w.step_switch = 0;
        bool process = false;
        if (const std::optional<int> ended = row_key(r, k, process)) {
            result = *ended;
            break;
        }
        if (!process) continue;
        const int kind = line_kind_to_process(r, k);
        if (kind == LINE_KIND_REFUSED) continue;
        if (const std::optional<int> ended = line_process(r, kind)) {
            result = *ended;
            break;
        }
    }
    unlock_stock(context);
    return result;
}
