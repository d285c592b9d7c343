#include "purchasing/contracts/contract_line_detail.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_browses.h"
#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/contracts/contract_header_view.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_settings/purchase_settings.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/tech_pages/tech_pages.h"
#include "common/stock/units/units.h"
#include "extensions/purchasing.h"
#include "extensions/purchasing_stock.h"
#include "extensions/stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_checks.h"
#include "purchasing/contracts/contract_line_entry.h"
#include "purchasing/requisition_line_browses/requisition_line_browses.h"
#include "purchasing/requisition_line_entry/requisition_line_entry.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/stock.h"
#include "tables/stock_groups.h"

namespace {

constexpr int STKPG_FILE = 447;
constexpr int STKPGTX_FILE = 531;
// The narrative type of the reasons a contract line is suspended for.
constexpr const char* REASON_TYPE = "058";

std::string text(std::string_view v) { return std::string(trim(v)); }

std::string number_text(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

int quantity_decimals(const contract_line& line) {
    const char c = line.unit_qty_decimals[0];
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

template <size_t N>
void copy(char (&out)[N], const std::string& value) {
    std::snprintf(out, N, "%s", value.c_str());
}

bool projects_installed() {
    return ponl_nominal_installed() && syskey_yes("PR_INSTAL", "00");
}

// The six product group codes of the line's item: false when its record
// is not on file.
bool item_groups(const contract_line& line, std::string (&groups)[6]) {
    const std::string product(rtrim(field_text(line.product)));
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        stock_x x{};
        po_stock_record_read(std::string(field_text(line.warehouse)).c_str(), product.c_str(), &stock, &x);
        if (errcode < 0) return false;
        const char* codes[6] = {stock.pgroup_a, stock.pgroup_b, stock.pgroup_c, x.stanald, x.stanale, x.stanalf};
        for (int k = 0; k < 6; ++k) groups[k] = std::string(rtrim(field_text(codes[k], 11)));
        return true;
    }
    poserv_row service{};
    poserv_x x{};
    po_service_record_read(product.c_str(), &service, &x);
    if (errcode < 0) return false;
    // A service carries only the groups D to F.
    groups[3] = std::string(rtrim(field_text(x.pgroupd)));
    groups[4] = std::string(rtrim(field_text(x.pgroupe)));
    groups[5] = std::string(rtrim(field_text(x.pgroupf)));
    return true;
}

std::string group_description(const std::string& code) {
    stkpg_row row{};
    stkpg_x x{};
    char key[sizeof row.code];
    std::snprintf(key, sizeof key, "%s", code.c_str());
    FXMarkColumns(STKPG_FILE, STKPGTX_FILE);
    FileReadx(STKPG_FILE, 1, -1, 'D', 1, key, 0, &row, &x, 0, sizeof row, sizeof x);
    if (errcode < 0) return fmsg("missing");
    return std::string(rtrim(field_text(row.description)));
}

// The stock unit of the line's item: the product's, or for a service the
// unit the service is bought in.
std::string item_stock_unit(const contract_line& line) {
    const std::string product(rtrim(field_text(line.product)));
    if (line.line_type[0] == 'P') {
        stock_row stock{};
        if (po_stock_read(std::string(field_text(line.warehouse)).c_str(), product.c_str(), &stock) != 1) return "";
        return std::string(rtrim(field_text(stock.unit_code)));
    }
    poserv_row service{};
    if (po_service_read(product.c_str(), &service) != 1) return "";
    return std::string(rtrim(field_text(service.unit)));
}

// ------------------------------------------------------------ tolerances

contract_line_tolerances tolerances_of(const contract_line_terms& t) {
    auto get = [](const auto& f) { return std::string(rtrim(field_text(f))); };
    return {get(t.contract_call_off_to), get(t.delivery_qty_tol), get(t.invoice_value_tol), get(t.invoice_price_tol),
            get(t.invoice_quantity_tol)};
}

void tolerances_to(const contract_line_tolerances& v, contract_line_terms& t) {
    field_set(t.contract_call_off_to, v.call_off);
    field_set(t.delivery_qty_tol, v.delivery_qty);
    field_set(t.invoice_value_tol, v.invoice_value);
    field_set(t.invoice_price_tol, v.invoice_price);
    field_set(t.invoice_quantity_tol, v.invoice_quantity);
}

contract_line_tolerances item_tolerances(const contract_line& line) {
    contract_line_terms d{};
    contract_line_tol_defaults(line, d);
    return tolerances_of(d);
}

void tolerance_defaults_show(const char* form, const contract_line_tolerances& d) {
    putfield(form, "call_off_tol_def", d.call_off);
    putfield(form, "delivery_qty_tol_def", d.delivery_qty);
    putfield(form, "invoice_val_tol_def", d.invoice_value);
    putfield(form, "inv_price_tol_def", d.invoice_price);
    putfield(form, "invoice_qty_tol_def", d.invoice_quantity);
}

// ------------------------------------------------------------ the values typed

struct detail_values {
    char warehouse[3] = {};
    char product[21] = {};
    char unit[11] = {};
    char analysis[3][11] = {};
    char max_qty[21] = {};
    char max_action[21] = {};
    char price[21] = {};
    char discount[21] = {};
    char start[9] = {};
    char end[9] = {};
    char suspended[2] = {};
    char reason[11] = {};
    char complete[2] = {};
    char call_off[31] = {};
    char delivery[31] = {};
    char inv_value[31] = {};
    char inv_price[31] = {};
    char inv_qty[31] = {};
    contract_line_coding coding;
};

void tolerances_typed(detail_values& v, const contract_line_tolerances& t) {
    copy(v.call_off, t.call_off);
    copy(v.delivery, t.delivery_qty);
    copy(v.inv_value, t.invoice_value);
    copy(v.inv_price, t.invoice_price);
    copy(v.inv_qty, t.invoice_quantity);
}

void values_of(detail_values& v, const contract_line& line, const contract_line_terms& terms) {
    const int qd = quantity_decimals(line);
    copy(v.warehouse, std::string(rtrim(field_text(line.warehouse))));
    copy(v.product, std::string(rtrim(field_text(line.product))));
    copy(v.unit, std::string(rtrim(field_text(line.unit_code))));
    copy(v.analysis[0], std::string(rtrim(field_text(line.analysis_a))));
    copy(v.analysis[1], std::string(rtrim(field_text(line.analysis_b))));
    copy(v.analysis[2], std::string(rtrim(field_text(line.analysis_c))));
    copy(v.max_qty, number_text(line.max_qty, qd));
    copy(v.max_action, number_text(line.max_qty_action, qd));
    copy(v.price, text(contract_price_text(line)));
    copy(v.discount, number_text(line.discount, contract_value_decimals()));
    copy(v.start, datconv(terms.line_start_date));
    copy(v.end, datconv(terms.line_end_date));
    v.suspended[0] = terms.suspended[0] ? terms.suspended[0] : 'N';
    copy(v.reason, std::string(rtrim(field_text(terms.status_reason))));
    v.complete[0] = terms.complete[0] ? terms.complete[0] : 'N';
    tolerances_typed(v, tolerances_of(terms));
}

// The coding the line has: its account (or "many"), project and expense.
void coding_of(detail_values& v, const contract_line& line) {
    char coding_key[PONL_LINE_KEY + 1];
    std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
    char category[4] = {};
    std::memcpy(category, line.nominal_category, 3);
    char analysis[33];
    std::memcpy(analysis, line.analysis_a, sizeof analysis);
    v.coding = contract_line_coding{};
    copy(v.coding.account,
         text(ponl_code_find(coding_key, category, analysis, "", nullptr, 'S', v.coding.project, v.coding.exprev)));
    v.coding.apportioned = trim(v.coding.account) == trim(fmsg("many"));
}

// The key line of the detail: the keys that work, each with its label.
std::string key_line(const std::vector<std::string>& labels) {
    std::string line;
    for (const std::string& l : labels) {
        if (l.empty()) continue;
        if (!line.empty()) line += "  ";
        line += l;
    }
    return line;
}

void tech_pages(const contract_line& line) {
    screen_aside aside;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse).substr(0, 2), rtrim(field_text(line.product)));
    techdesc_pages(key, 0, 1, 9999, "pq", "schedule_entry", 0);
}

void orders_browse(const contract_line& line) {
    screen_aside aside;
    char number[5];
    std::snprintf(number, sizeof number, "%4.4s", line.line_number);
    contract_po_link link{};
    contract_line_po_browse(line, number, link);
}

// Read-only: the fields only shown; a contract line's item pages and the
// orders raised from it until F1, a schedule line one key.
void detail_view(const char* form, const contract_line_detail_call& call, const contract_line& line,
                 const detail_values& v) {
    putfield(form, "unit_code", v.unit);
    putfield(form, "analysis_a", v.analysis[0]);
    putfield(form, "analysis_b", v.analysis[1]);
    putfield(form, "analysis_c", v.analysis[2]);
    putfield(form, "max_qty", v.max_qty);
    putfield(form, "max_qty_action", v.max_action);
    putfield(form, "price", v.price);
    putfield(form, "discount", v.discount);
    putfield(form, "nl_code", v.coding.account);
    putfield(form, "pr_proj_code", v.coding.project);
    putfield(form, "pr_exprev_code", v.coding.exprev);
    if (call.contracts) {
        putfield(form, "line_start_date", v.start);
        putfield(form, "line_end_date", v.end);
        putfield(form, "suspended", v.suspended);
        putfield(form, "status_reason", v.reason);
        putfield(form, "complete", v.complete);
        putfield(form, "call_off_tol", v.call_off);
        putfield(form, "delivery_qty_tol", v.delivery);
        putfield(form, "invoice_value_tol", v.inv_value);
        putfield(form, "invoice_price_tol", v.inv_price);
        putfield(form, "invoice_quantity_tol", v.inv_qty);
        const bool product = line.line_type[0] == 'P';
        for (;;) {
            fkeys(key_line({fmsg("detail_keys_view"), product ? fmsg("tech_desc") : "", fmsg("view_orders")}));
            if (product) allowkey({1, 4, 6, 0});
            else allowkey({1, 6, 0});
            const int k = getkey();
            if (k == 4 && product) {
                tech_pages(line);
            } else if (k == 6) {
                orders_browse(line);
            } else if (k == 1 || k < 0) {
                break;
            }
            useform(form);
        }
        return;
    }
    fkeys(fmsg("press_label", getlabel(31)));
    allowkey({31, 0});
    getkey();
}

// The unit the clerk chose with F3 (or typed) against the item: the unit
// check of the stock unit, or of the unit a service is bought in.
// The unit checked against the line's item, its conversion settled into
// line; an empty unit is the item's own.
bool unit_valid(contract_line& line, const std::string& unit) {
    if (!unit.empty() && unit != item_stock_unit(line) && unit_exists(1, unit.c_str()) == 0) return false;
    field_set(line.unit_code, unit);
    return contract_line_unit_settle(line, false);
}

// A new line whose product gave way to its successor takes the
// successor's defaults as a line typed for it would: its unit (the row
// named none), conversion and category, the supplier's unit and prices
// while the line has no price. The quantities and price typed are kept per
// stock unit and shown in the successor's unit. line: in its unit, naming
// the successor; typed: the values typed, in the unit line was settled in.
// false after "product_invalid" (line names its old product again).
bool successor_defaults(const contract_line_detail_call& call, contract_line& line, const contract_line& typed) {
    contract_line next = typed;
    std::memcpy(next.warehouse, line.warehouse, sizeof next.warehouse);
    std::memcpy(next.product, line.product, sizeof next.product);
    std::memcpy(next.unit_code, line.unit_code, sizeof next.unit_code);
    contract_line_to_stock_unit(next);
    contract_line_place place;
    place.header = call.header;
    place.header_terms = call.header_terms;
    place.contract_mode = call.contracts;
    if (!contract_line_product_defaults(place, next, false)) {
        std::memcpy(line.warehouse, typed.warehouse, sizeof line.warehouse);
        std::memcpy(line.product, typed.product, sizeof line.product);
        return false;
    }
    contract_line_to_line_unit(next);
    line = next;
    return true;
}

}  // namespace

std::string contract_line_item_description(const contract_line& line) {
    const std::string warehouse(field_text(line.warehouse));
    const std::string product(rtrim(field_text(line.product)));
    if (!trim(warehouse).empty()) {
        stock_row stock{};
        if (po_stock_read(warehouse.c_str(), product.c_str(), &stock) != 1) return "";
        return std::string(rtrim(field_text(stock.description)));
    }
    poserv_row service{};
    if (po_service_read(product.c_str(), &service) != 1) return "";
    return std::string(rtrim(field_text(service.description)));
}

void contract_line_show(const char* form, const contract_line_detail_call& call, const contract_line& line) {
    const int qd = quantity_decimals(line);
    putfield(form, "line", std::to_string(contract_line_number(line)));
    putfield(form, "warehouse", std::string(rtrim(field_text(line.warehouse))));
    putfield(form, "product", std::string(rtrim(field_text(line.product))));
    putfield(form, "description", contract_line_item_description(line));
    putfield(form, "quantity", number_text(line.quantity, qd));
    // What is left to order is told only where the line is looked at: while
    // it is changed the maximum it is worked out from is still open.
    const bool remaining = call.contracts && call.read_only;
    putfield(form, "remaining", remaining ? number_text(line.max_qty - line.quantity, qd) : std::string());
    putfield(form, "remaining_msg", remaining ? fmsg("remaining_msg") : std::string());
    putfield(form, "stock_unit_code", item_stock_unit(line));
    std::string groups[6];
    item_groups(line, groups);
    const bool six = using_project("DA0512", 0) != 0;
    const char* fields[6] = {"prod_grp_a", "prod_grp_b", "prod_grp_c", "prod_grp_d", "prod_grp_e", "prod_grp_f"};
    for (int k = 0; k < 6; ++k) putfield(form, fields[k], k < 3 || six ? groups[k] : "");
    putfield(form, "D_msg", six ? fmsg("D_msg") : "", "E_msg", six ? fmsg("E_msg") : "", "F_msg",
             six ? fmsg("F_msg") : "");
    plsupp_row supplier{};
    posched_supplier_read(*call.header, supplier);
    putfield(form, "currency_code", std::string(rtrim(field_text(supplier.currency))));
    if (call.contracts) tolerance_defaults_show(form, item_tolerances(line));
}

void contract_line_groups_show(const contract_line& line) {
    std::string groups[6];
    if (!item_groups(line, groups)) {
        fpopmsg("pg_error", std::string(rtrim(field_text(line.product))));
        return;
    }
    const std::string back = _useform;
    if (openform("product_groups") != 0) return;
    for (int k = 0; k < 6; ++k) {
        putarray("product_groups", "product_group", k + 1, groups[k]);
        putarray("product_groups", "product_group_desc", k + 1, groups[k].empty() ? "" : group_description(groups[k]));
    }
    fkeys(fmsg("detail_keys_view"));
    allowkey({1, 31, 0});
    getkey();
    closform("product_groups");
    if (!back.empty()) useform(back);
}

int stock_supersession_check(contract_line& line, long end_date) {
    int taken = 0;
    std::string warehouse(field_text(line.warehouse));
    std::string product(rtrim(field_text(line.product)));
    stock_row stock{};
    if (po_stock_read(warehouse.c_str(), product.c_str(), &stock) != 1) return 0;
    // A chain that comes back on itself ends where it started.
    for (int guard = 0; guard < 100; ++guard) {
        const std::string next(stock_super_key(stock));
        if (trim(next).empty()) break;
        const std::string date(trim(field_text(stock.super_date)));
        if (!date.empty()) {
            const long day = datchk(date);
            if (day <= 0 || (end_date > 0 && day > end_date)) break;
        }
        const std::string next_warehouse = next.substr(0, 2);
        const std::string next_product(rtrim(next.size() > 2 ? next.substr(2) : ""));
        stock_row next_row{};
        if (po_stock_read(next_warehouse.c_str(), next_product.c_str(), &next_row) != 1) {
            fpopmsg("missing_super", next_warehouse + next_product);
            break;
        }
        const int key = poplist_keys({fmsg("superseded", warehouse + product, next_warehouse + next_product,
                                           std::string(rtrim(field_text(next_row.description))))},
                                     {1, 9});
        if (key != 9) break;
        warehouse = next_warehouse;
        product = next_product;
        stock = next_row;
        ++taken;
    }
    if (taken) {
        field_set(line.warehouse, warehouse);
        field_set(line.product, product);
    }
    return taken;
}

namespace {

// One edit of a contract or schedule line's details: the line and terms
// edited, the fields the form is bound to, and the line as the clerk last
// typed it (entered) while its checks run.
struct line_edit {
    const contract_line_detail_call& call;
    contract_line& line;
    contract_line_terms& terms;
    const char* form = "";
    const po_settings* settings = nullptr;
    contract_line_terms terms_before{};
    detail_values v{};
    contract_line_tolerances defaults{};
    bool first_read = false;
    bool projects = false;
    bool ordered = false;
    bool complete_line = false;
    bool new_item = false;
    bool multi_unit = false;
    bool units_key = false;
    std::string cursor{};
    std::string supersession_offered{};  // the item whose successors were offered
    std::vector<const char*> order{};    // the fields in the order they are bound
    contract_line entered{};
    contract_line_terms entered_terms{};
    bool price_typed = false;
    contract_line_check_context context{};
    std::string field{};    // the field the last check refused
    std::string refusal{};  // the first check's refusal of the values typed
};

// Binds the fields the line may be changed in, in their order.
void line_edit_bind(line_edit& e) {
    int n = 0;
    e.order.clear();
    auto bind = [&](const char* name, const field_ref& ref, const char* format) {
        usefield(++n, name, 0, ref, format);
        e.order.push_back(name);
    };
    if (e.complete_line) {
        bind("complete", field_ref(e.v.complete), "U1");
    } else {
        if (e.new_item) {
            if (e.settings->st_installed == 'Y') bind("warehouse", field_ref(e.v.warehouse), "S2");
            bind("product", field_ref(e.v.product), "S20");
        }
        bind("unit_code", field_ref(e.v.unit), e.multi_unit ? "-S6" : "S10");
        bind("analysis_a", field_ref(e.v.analysis[0]), "S10");
        bind("analysis_b", field_ref(e.v.analysis[1]), "S10");
        bind("analysis_c", field_ref(e.v.analysis[2]), "S10");
        // Numbers are taken only as numbers of the decimals the line
        // keeps: a quantity, price or discount typed with a letter or
        // too many places is refused on the field, not read as far as
        // it parses.
        const std::string qty_format = "N20." + std::to_string(quantity_decimals(e.line));
        const std::string price_format = "N20." + std::to_string(contract_price_decimals(e.line));
        const std::string discount_format = "N20." + std::to_string(contract_value_decimals());
        bind("max_qty", field_ref(e.v.max_qty), qty_format.c_str());
        if (!(e.call.contracts && e.ordered)) bind("max_qty_action", field_ref(e.v.max_action), qty_format.c_str());
        else putfield(e.form, "max_qty_action", e.v.max_action);
        if (!e.ordered) {
            bind("price", field_ref(e.v.price), price_format.c_str());
            bind("discount", field_ref(e.v.discount), discount_format.c_str());
            bind("nl_code", field_ref(e.v.coding.account), e.v.coding.apportioned ? "-S16" : "S16");
        } else {
            putfield(e.form, "price", e.v.price, "discount", e.v.discount, "nl_code", e.v.coding.account);
        }
        if (e.call.contracts) {
            bind("line_start_date", field_ref(e.v.start), "S8");
            bind("line_end_date", field_ref(e.v.end), "S8");
            // Once ordered against, the call-off tolerance stays.
            if (!e.ordered) bind("call_off_tol", field_ref(e.v.call_off), "S30");
            else putfield(e.form, "call_off_tol", e.v.call_off);
            bind("delivery_qty_tol", field_ref(e.v.delivery), "S30");
            bind("invoice_value_tol", field_ref(e.v.inv_value), "S30");
            bind("invoice_price_tol", field_ref(e.v.inv_price), "S30");
            bind("invoice_quantity_tol", field_ref(e.v.inv_qty), "S30");
            bind("suspended", field_ref(e.v.suspended), "U1");
            bind("status_reason", field_ref(e.v.reason), "S10");
            bind("complete", field_ref(e.v.complete), "U1");
        }
        if (e.projects) {
            bind("pr_proj_code", field_ref(e.v.coding.project), "S20");
            bind("pr_exprev_code", field_ref(e.v.coding.exprev), "S20");
        }
    }
}

// The clerk's answer to the form from the field the cursor was left on:
// the key, with the cursor on the field the clerk ended on.
int line_edit_ask(line_edit& e) {
    int start = 1;
    for (size_t i = 0; i < e.order.size(); ++i)
        if (e.cursor == e.order[i]) start = static_cast<int>(i) + 1;
    // A schedule line's account is browsed only where it may be typed:
    // not apportioned, not a VAT-account line, not in error.
    const bool browse_key = e.call.contracts || (ponl_nominal_installed() && !e.v.coding.apportioned &&
                                                 e.v.coding.vat_type[0] != 'V' && !e.v.coding.error);
    const bool product_line = e.line.line_type[0] == 'P';
    std::vector<int> keys = {1, 9};
    if (browse_key) keys.push_back(2);
    if (e.units_key) keys.push_back(3);
    if (product_line) keys.push_back(4);
    keys.push_back(6);
    keys.push_back(0);
    fkeys(key_line({fmsg("detail_keys"), browse_key ? fmsg(e.projects ? "browse_pa" : "browse_nl") : "",
                    e.units_key ? fmsg("browse_units") : "", product_line ? fmsg("tech_desc") : "",
                    fmsg("product_groups")}));
    allowkey(keys.data());
    const int k = newget(start, e.first_read ? 1 : 0);
    e.first_read = false;
    if (!e.v.suspended[0]) e.v.suspended[0] = 'N';
    const char* on = fieldnum >= 1 && static_cast<size_t>(fieldnum) <= e.order.size()
                         ? e.order[static_cast<size_t>(fieldnum - 1)]
                         : "";
    e.cursor = on;
    return k;
}

// F2 on the field the cursor is on: its browse, where it has one.
void line_edit_browse(line_edit& e) {
    const std::string on(e.cursor);
    if (on == "status_reason") {
        char code[11];
        copy(code, text(e.v.reason));
        if (narr_code_browse(REASON_TYPE, code, nullptr) == -1) copy(e.v.reason, text(code));
    } else if (on == "nl_code" && !e.v.coding.apportioned) {
        ponl_code_browse(e.v.coding.account);
    } else if (on == "pr_proj_code") {
        poreq_project_choose(e.v.coding.project);
    } else if (on == "pr_exprev_code") {
        poreq_service_check(e.v.coding.exprev);
    } else {
        fpopmsg("no_browse");
    }
}

// F3: a unit chosen from the browse, the price and quantities carried
// over into it.
void line_edit_unit_browse(line_edit& e) {
    char unit[7];
    copy(unit, text(e.v.unit));
    if (poreq_unit_browse(unit) == 1) {
        contract_line to = e.line;
        field_set(to.unit_code, text(unit));
        if (!unit_valid(to, text(unit))) {
            fpopmsg("missing_unit", text(unit));
            e.cursor = "unit_code";
        } else {
            // The new unit's conversion is settled by the builder's
            // unit check; a price typed carries over with it.
            if (!text(e.v.price).empty()) {
                to.price = contract_line_price_reunit(e.line, to, std::atof(e.v.price));
                copy(e.v.price, text(contract_price_text(to)));
            }
            copy(e.v.unit, text(unit));
            e.line = to;
            // The quantities are typed in the new unit's decimals:
            // what stands in them must pass as such.
            const int qd = quantity_decimals(e.line);
            copy(e.v.max_qty, number_text(std::atof(e.v.max_qty), qd));
            copy(e.v.max_action, number_text(std::atof(e.v.max_action), qd));
            putfield(e.form, "quantity", number_text(e.line.quantity, qd));
        }
    }
}

// The keys that show or choose something and go back to the form; false
// for any other key.
bool line_edit_key(line_edit& e, int k) {
    if (k == 2) {
        line_edit_browse(e);
    } else if (k == 3) {
        line_edit_unit_browse(e);
    } else if (k == 4) {
        if (e.line.line_type[0] == 'P') tech_pages(e.line);
    } else if (k == 6) {
        contract_line_groups_show(e.line);
    } else {
        return false;
    }
    useform(e.form);
    return true;
}

// A new line whose item was typed again is built afresh for it, and shown
// before it is accepted: true when the clerk is to see the form again.
bool line_edit_item_retyped(line_edit& e) {
    if (e.new_item && (text(e.v.warehouse) != text(field_text(e.line.warehouse)) ||
                       text(e.v.product) != text(field_text(e.line.product)))) {
        contract_line rebuilt = e.line;
        contract_line_terms rebuilt_terms = e.terms;
        if (!e.call.rebuild || !e.call.rebuild(text(e.v.warehouse), text(e.v.product), rebuilt, rebuilt_terms)) {
            copy(e.v.warehouse, std::string(rtrim(field_text(e.line.warehouse))));
            copy(e.v.product, std::string(rtrim(field_text(e.line.product))));
            e.cursor = "product";
            return true;
        }
        e.line = rebuilt;
        e.terms = rebuilt_terms;
        values_of(e.v, e.line, e.terms);
        contract_line_show(e.form, e.call, e.line);
        e.defaults = item_tolerances(e.line);
        e.cursor = "unit_code";
        return true;
    }
    return false;
}

// The values as typed, with the first check of them: false (the cursor on
// the field) when a date cannot be read.
bool line_edit_values_typed(line_edit& e) {
    e.entered = e.line;
    e.entered_terms = e.terms;
    field_set(e.entered.unit_code, text(e.v.unit));
    field_set(e.entered.analysis_a, text(e.v.analysis[0]));
    field_set(e.entered.analysis_b, text(e.v.analysis[1]));
    field_set(e.entered.analysis_c, text(e.v.analysis[2]));
    e.entered.max_qty = std::atof(e.v.max_qty);
    e.entered.max_qty_action = std::atof(e.v.max_action);
    e.price_typed = !text(e.v.price).empty();
    e.entered.price = e.price_typed ? std::atof(e.v.price) : -1;
    e.entered.discount = std::atof(e.v.discount);
    if (e.call.contracts) {
        const long sd = datchk(text(e.v.start));
        const long ed = datchk(text(e.v.end));
        if (sd < 0 || ed < 0) {
            fpopmsg("invalid_date");
            e.cursor = sd < 0 ? "line_start_date" : "line_end_date";
            return false;
        }
        e.entered_terms.line_start_date = static_cast<int32_t>(sd);
        e.entered_terms.line_end_date = static_cast<int32_t>(ed);
        e.entered_terms.suspended[0] = e.v.suspended[0];
        field_set(e.entered_terms.status_reason, text(e.v.reason));
        e.entered_terms.complete[0] = e.v.complete[0];
    }
    e.context = contract_line_check_context{};
    e.context.contract_mode = e.call.contracts;
    e.context.price_typed = e.price_typed;
    e.context.header_max_value = e.call.header->max_value;
    e.field.clear();
    e.refusal = contract_line_values_check(e.entered, e.context, e.field);
    return true;
}

// The quantities, the item and, for a new product line of a contract, the
// product that supersedes it. True when they pass.
bool line_edit_item_passes(line_edit& e) {
    // The quantities are checked before the item, the price after it.
    if (!e.refusal.empty() && (e.field == "max_qty" || e.field == "max_qty_action")) {
        fpopmsg(e.refusal);
        e.cursor = e.field;
        return false;
    }
    if (e.entered.line_type[0] == 'P') {
        stock_row stock{};
        if (po_stock_read(std::string(field_text(e.entered.warehouse)).c_str(),
                          std::string(rtrim(field_text(e.entered.product))).c_str(), &stock) != 1) {
            fpopmsg("product_invalid", text(field_text(e.entered.warehouse)) + text(field_text(e.entered.product)));
            e.cursor = e.new_item ? "product" : "";
            return false;
        }
    }
    // A new product line of a contract is offered the product that
    // supersedes it; the clerk sees the line again with it.
    const std::string item = text(field_text(e.line.warehouse)) + "|" + text(field_text(e.line.product));
    const bool offer =
        e.call.contracts && e.new_item && e.entered.line_type[0] == 'P' && item != e.supersession_offered;
    if (offer) e.supersession_offered = item;
    if (offer && stock_supersession_check(e.line, e.entered_terms.line_end_date)) {
        // The product taken is not offered its own successors again.
        e.supersession_offered = text(field_text(e.line.warehouse)) + "|" + text(field_text(e.line.product));
        if (!successor_defaults(e.call, e.line, e.entered)) {
            e.cursor = "product";
            return false;
        }
        copy(e.v.warehouse, std::string(rtrim(field_text(e.line.warehouse))));
        copy(e.v.product, std::string(rtrim(field_text(e.line.product))));
        copy(e.v.unit, std::string(rtrim(field_text(e.line.unit_code))));
        copy(e.v.max_qty, number_text(e.line.max_qty, quantity_decimals(e.line)));
        copy(e.v.max_action, number_text(e.line.max_qty_action, quantity_decimals(e.line)));
        copy(e.v.price, text(contract_price_text(e.line)));
        contract_line_show(e.form, e.call, e.line);
        e.defaults = item_tolerances(e.line);
        tolerances_typed(e.v, e.defaults);
        char category[4] = {};
        std::memcpy(category, e.line.nominal_category, 3);
        char analysis[33];
        std::memcpy(analysis, e.line.analysis_a, sizeof analysis);
        e.v.coding.account[0] = '\0';
        if (ponl_nominal_installed()) ponl_default_account(e.v.coding.account, category, analysis, "");
        // The warning stands over the line as it now is.
        putfield(e.form, "unit_code", e.v.unit, "max_qty", e.v.max_qty, "max_qty_action", e.v.max_action, "price",
                 e.v.price, "nl_code", e.v.coding.account);
        fpopmsg("supersede_warn",
                std::string(rtrim(field_text(e.line.warehouse))) + std::string(rtrim(field_text(e.line.product))));
        e.cursor = "product";
        return false;
    }
    if (e.entered.line_type[0] == 'S') {
        poserv_row service{};
        if (po_service_read(std::string(rtrim(field_text(e.entered.product))).c_str(), &service) != 1) {
            fpopmsg("service_invalid", text(field_text(e.entered.product)));
            e.cursor = e.new_item ? "product" : "";
            return false;
        }
    }
    return true;
}

// The price, the project coding and the unit. True when they pass.
bool line_edit_price_passes(line_edit& e) {
    // A refused price stops here; the discount is checked against the
    // price the clerk accepts.
    if (!e.refusal.empty() && e.field == "price") {
        fpopmsg(e.refusal);
        e.cursor = e.field;
        return false;
    }
    if (e.entered.price > 0) {
        const double back = contract_line_price_reunit(e.entered, e.entered.price);
        if (back != e.entered.price) {
            allowkey({1, 9, 0});
            const int answer =
                poplist({fmsg("stock_price_change", number_text(back, contract_price_decimals(e.entered))),
                         fmsg("accept_price", number_text(back, contract_price_decimals(e.entered)))});
            if (answer != 9) {
                e.cursor = "price";
                return false;
            }
            e.entered.price = back;
            copy(e.v.price, text(contract_price_text(e.entered)));
        }
    }
    // Again on the price taken: one that came back as 0 is refused too.
    if (const std::string after = contract_line_values_check(e.entered, e.context, e.field); !after.empty()) {
        fpopmsg(after);
        e.cursor = e.field;
        return false;
    }
    // A project or expense code must take postings today; the
    // project's own account replaces the one typed.
    if (e.projects && (!text(e.v.coding.project).empty() || !text(e.v.coding.exprev).empty())) {
        char posting[17];
        copy(posting, text(e.v.coding.account));
        if (ponl_project_check(text(e.v.coding.project).c_str(), text(e.v.coding.exprev).c_str(), posting, nullptr) <
            1) {
            e.cursor = "pr_proj_code";
            return false;
        }
        if (!text(posting).empty() && text(posting) != text(e.v.coding.account) && !e.v.coding.apportioned) {
            if (!text(e.v.coding.account).empty()) fpopmsg("warn_diff_code", text(e.v.coding.account), text(posting));
            copy(e.v.coding.account, text(posting));
        }
    }
    if (text(e.v.unit) != text(field_text(e.line.unit_code))) {
        if (!unit_valid(e.entered, text(e.v.unit))) {
            fpopmsg("missing_unit", text(e.v.unit));
            e.cursor = "unit_code";
            return false;
        }
    }
    return true;
}

// A contract line's terms: tolerances, dates, the reason it is held and
// whether it is complete. True when they pass.
bool line_edit_terms_pass(line_edit& e) {
    if (!e.call.contracts) return true;
    // An empty tolerance takes its default; the dates are checked
    // against the terms as the clerk left them, before the buyer's
    // own tolerance groups replace his texts and each must parse.
    contract_line_tolerances typed{text(e.v.call_off), text(e.v.delivery), text(e.v.inv_value), text(e.v.inv_price),
                                   text(e.v.inv_qty)};
    contract_line_fill_tolerances(typed, e.defaults);
    tolerances_typed(e.v, typed);
    tolerances_to(typed, e.entered_terms);
    std::vector<std::string> warnings;
    const std::string terms_refusal =
        contract_line_terms_check(*e.call.header, e.entered_terms, e.terms_before, today(), e.field, warnings);
    for (const std::string& w : warnings) fpopmsg(w);
    if (!terms_refusal.empty() && (e.field == "line_start_date" || e.field == "line_end_date")) {
        fpopmsg(terms_refusal);
        e.cursor = e.field;
        return false;
    }
    const std::string flag_field = e.field;
    if (using_project("DA0616", 0)) {
        tol_record groups{};
        tol_user_groups(groups);
        contract_line_user_tolerances(typed, groups);
        tolerances_typed(e.v, typed);
        tolerances_to(typed, e.entered_terms);
    }
    std::string bad;
    if (const char* bad_field = contract_line_tolerance_syntax(typed, bad)) {
        fpopmsg("tolerance_syntax", bad);
        e.cursor = bad_field;
        return false;
    }
    if (terms_refusal == "invalid_complete") {
        fpopmsg(terms_refusal);
        e.cursor = flag_field;
        return false;
    }
    if (const std::string under = contract_line_under_tolerance_check(e.entered, e.entered_terms, e.field);
        !under.empty()) {
        fpopmsg(under);
        e.cursor = e.field;
        return false;
    }
    // A line that is not held has no reason to be held for.
    if (e.entered_terms.suspended[0] != 'Y')
        std::memset(e.entered_terms.status_reason, 0, sizeof e.entered_terms.status_reason);
    // The reason a line is held for is a narrative code.
    if (!narr_code_check(REASON_TYPE, std::string(rtrim(field_text(e.entered_terms.status_reason))).c_str(), 1, 1)) {
        e.cursor = "status_reason";
        return false;
    }
    if (!terms_refusal.empty()) {
        fpopmsg(terms_refusal);
        e.cursor = flag_field;
        return false;
    }
    // Already ordered up to the call-off tolerance: the line is
    // only kept open when the clerk says so.
    if (e.entered_terms.complete[0] != 'Y' && contract_line_reaches_tolerance(e.entered, e.entered_terms)) {
        allowkey({1, 9, 0});
        if (poplist({fmsg("setting_to_complete", contract_line_number(e.entered)), fmsg("confirm_complete")}) != 9) {
            e.cursor = "complete";
            return false;
        }
        e.entered_terms.complete[0] = 'Y';
        e.v.complete[0] = 'Y';
    }
    return true;
}

}  // namespace

bool contract_line_edit(const contract_line_detail_call& call, contract_line& line, contract_line_terms& terms) {
    line_edit e{.call = call, .line = line, .terms = terms};
    e.form = call.contracts ? "contract_line_entry" : "product_entry";
    const char* form = e.form;
    // The detail takes the list's place; the list comes back when it is
    // shown or read again.
    if (!call.back.empty()) hideform(call.back);
    if (openform(form) != 0) {
        useform(call.back);
        return false;
    }
    e.settings = po_settings_load();
    e.terms_before = terms;
    contract_line_show(form, call, line);
    values_of(e.v, line, terms);
    if (call.coding) e.v.coding = *call.coding;
    else coding_of(e.v, line);
    e.defaults = item_tolerances(line);
    // A new contract line starts as the form's "suspended" starts.
    e.first_read = !call.existing && call.contracts;
    if (e.first_read) e.v.suspended[0] = '\0';

    // An ordered schedule line stays as it was ordered against.
    const bool ordered_schedule = !call.contracts && line.quantity > 0;
    if (call.read_only || ordered_schedule) {
        if (ordered_schedule && !call.read_only) fpopmsg("cannot_amend_line", contract_line_number(line));
        detail_view(form, call, line, e.v);
        closform(form);
        useform(call.back);
        return false;
    }

    e.projects = projects_installed();
    e.ordered = line.quantity != 0;
    e.complete_line = call.contracts && call.existing && terms.complete[0] == 'Y';
    e.new_item = !call.existing;
    e.multi_unit = e.settings->multi_unit == 'Y';
    e.units_key = e.multi_unit && !(call.contracts && e.ordered);
    bool saved = false;
    for (;;) {
        line_edit_bind(e);
        const int k = line_edit_ask(e);
        if (k == 1 || k < 0) break;
        if (line_edit_key(e, k)) continue;
        if (k != 9 && k != 0) continue;
        if (line_edit_item_retyped(e)) continue;
        if (!line_edit_values_typed(e) || !line_edit_item_passes(e) || !line_edit_price_passes(e) ||
            !line_edit_terms_pass(e))
            continue;
        // The line goes back in the form it is stored in by the builder's
        // unit conversion: quantities per stock unit, the price per stock
        // unit at the cost decimals.
        line = e.entered;
        terms = e.entered_terms;
        if (call.amend || !call.save) break;
        saved = call.save(line, terms, e.v.coding);
        if (!saved) {
            e.cursor = "nl_code";
            continue;
        }
        break;
    }
    closform(form);
    useform(call.back);
    return saved;
}
