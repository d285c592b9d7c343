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

bool contract_line_edit(const contract_line_detail_call& call, contract_line& line, contract_line_terms& terms) {
    const char* form = call.contracts ? "contract_line_entry" : "product_entry";
    // The detail takes the list's place; the list comes back when it is
    // shown or read again.
    if (!call.back.empty()) hideform(call.back);
    if (openform(form) != 0) {
        useform(call.back);
        return false;
    }
    const po_settings* settings = po_settings_load();
    const contract_line_terms terms_before = terms;
    contract_line_show(form, call, line);
    detail_values v;
    values_of(v, line, terms);
    if (call.coding)
        v.coding = *call.coding;
    else
        coding_of(v, line);
    contract_line_tolerances defaults = item_tolerances(line);
    // A new contract line starts as the form's "suspended" starts.
    bool first_read = !call.existing && call.contracts;
    if (first_read) v.suspended[0] = '\0';

    // An ordered schedule line stays as it was ordered against.
    const bool ordered_schedule = !call.contracts && line.quantity > 0;
    if (call.read_only || ordered_schedule) {
        if (ordered_schedule && !call.read_only) fpopmsg("cannot_amend_line", contract_line_number(line));
        detail_view(form, call, line, v);
        closform(form);
        useform(call.back);
        return false;
    }

    const bool projects = projects_installed();
    const bool ordered = line.quantity != 0;
    const bool complete_line = call.contracts && call.existing && terms.complete[0] == 'Y';
    const bool new_item = !call.existing;
    const bool multi_unit = settings->multi_unit == 'Y';
    const bool units_key = multi_unit && !(call.contracts && ordered);
    bool saved = false;
    std::string cursor;
    std::string supersession_offered;  // the item whose successors were offered
    for (;;) {
        int n = 0;
        std::vector<const char*> order;  // the fields in the order they are bound
        auto bind = [&](const char* name, const field_ref& ref, const char* format) {
            usefield(++n, name, 0, ref, format);
            order.push_back(name);
        };
        if (complete_line) {
            bind("complete", field_ref(v.complete), "U1");
        } else {
            if (new_item) {
                if (settings->st_installed == 'Y') bind("warehouse", field_ref(v.warehouse), "S2");
                bind("product", field_ref(v.product), "S20");
            }
            bind("unit_code", field_ref(v.unit), multi_unit ? "-S6" : "S10");
            bind("analysis_a", field_ref(v.analysis[0]), "S10");
            bind("analysis_b", field_ref(v.analysis[1]), "S10");
            bind("analysis_c", field_ref(v.analysis[2]), "S10");
            // Numbers are taken only as numbers of the decimals the line
            // keeps: a quantity, price or discount typed with a letter or
            // too many places is refused on the field, not read as far as
            // it parses.
            const std::string qty_format = "N20." + std::to_string(quantity_decimals(line));
            const std::string price_format = "N20." + std::to_string(contract_price_decimals(line));
            const std::string discount_format = "N20." + std::to_string(contract_value_decimals());
            bind("max_qty", field_ref(v.max_qty), qty_format.c_str());
            if (!(call.contracts && ordered)) bind("max_qty_action", field_ref(v.max_action), qty_format.c_str());
            else putfield(form, "max_qty_action", v.max_action);
            if (!ordered) {
                bind("price", field_ref(v.price), price_format.c_str());
                bind("discount", field_ref(v.discount), discount_format.c_str());
                bind("nl_code", field_ref(v.coding.account), v.coding.apportioned ? "-S16" : "S16");
            } else {
                putfield(form, "price", v.price, "discount", v.discount, "nl_code", v.coding.account);
            }
            if (call.contracts) {
                bind("line_start_date", field_ref(v.start), "S8");
                bind("line_end_date", field_ref(v.end), "S8");
                // Once ordered against, the call-off tolerance stays.
                if (!ordered) bind("call_off_tol", field_ref(v.call_off), "S30");
                else putfield(form, "call_off_tol", v.call_off);
                bind("delivery_qty_tol", field_ref(v.delivery), "S30");
                bind("invoice_value_tol", field_ref(v.inv_value), "S30");
                bind("invoice_price_tol", field_ref(v.inv_price), "S30");
                bind("invoice_quantity_tol", field_ref(v.inv_qty), "S30");
                bind("suspended", field_ref(v.suspended), "U1");
                bind("status_reason", field_ref(v.reason), "S10");
                bind("complete", field_ref(v.complete), "U1");
            }
            if (projects) {
                bind("pr_proj_code", field_ref(v.coding.project), "S20");
                bind("pr_exprev_code", field_ref(v.coding.exprev), "S20");
            }
        }
        int start = 1;
        for (size_t i = 0; i < order.size(); ++i)
            if (cursor == order[i]) start = static_cast<int>(i) + 1;
        // A schedule line's account is browsed only where it may be typed:
        // not apportioned, not a VAT-account line, not in error.
        const bool browse_key = call.contracts || (ponl_nominal_installed() && !v.coding.apportioned &&
                                                   v.coding.vat_type[0] != 'V' && !v.coding.error);
        const bool product_line = line.line_type[0] == 'P';
        std::vector<int> keys = {1, 9};
        if (browse_key) keys.push_back(2);
        if (units_key) keys.push_back(3);
        if (product_line) keys.push_back(4);
        keys.push_back(6);
        keys.push_back(0);
        fkeys(key_line({fmsg("detail_keys"), browse_key ? fmsg(projects ? "browse_pa" : "browse_nl") : "",
                        units_key ? fmsg("browse_units") : "", product_line ? fmsg("tech_desc") : "",
                        fmsg("product_groups")}));
        allowkey(keys.data());
        const int k = newget(start, first_read ? 1 : 0);
        first_read = false;
        if (!v.suspended[0]) v.suspended[0] = 'N';
        const char* on = fieldnum >= 1 && static_cast<size_t>(fieldnum) <= order.size()
                             ? order[static_cast<size_t>(fieldnum - 1)]
                             : "";
        cursor = on;
        if (k == 1 || k < 0) break;
        if (k == 2) {
            const std::string field(on);
            if (field == "status_reason") {
                char code[11];
                copy(code, text(v.reason));
                if (narr_code_browse(REASON_TYPE, code, nullptr) == -1) copy(v.reason, text(code));
            } else if (field == "nl_code" && !v.coding.apportioned) {
                ponl_code_browse(v.coding.account);
            } else if (field == "pr_proj_code") {
                poreq_project_choose(v.coding.project);
            } else if (field == "pr_exprev_code") {
                poreq_service_check(v.coding.exprev);
            } else {
                fpopmsg("no_browse");
            }
            useform(form);
            continue;
        }
        if (k == 3) {
            char unit[7];
            copy(unit, text(v.unit));
            if (poreq_unit_browse(unit) == 1) {
                contract_line to = line;
                field_set(to.unit_code, text(unit));
                if (!unit_valid(to, text(unit))) {
                    fpopmsg("missing_unit", text(unit));
                    cursor = "unit_code";
                } else {
                    // The new unit's conversion is settled by the builder's
                    // unit check; a price typed carries over with it.
                    if (!text(v.price).empty()) {
                        to.price = contract_line_price_reunit(line, to, std::atof(v.price));
                        copy(v.price, text(contract_price_text(to)));
                    }
                    copy(v.unit, text(unit));
                    line = to;
                    // The quantities are typed in the new unit's decimals:
                    // what stands in them must pass as such.
                    const int qd = quantity_decimals(line);
                    copy(v.max_qty, number_text(std::atof(v.max_qty), qd));
                    copy(v.max_action, number_text(std::atof(v.max_action), qd));
                    putfield(form, "quantity", number_text(line.quantity, qd));
                }
            }
            useform(form);
            continue;
        }
        if (k == 4) {
            if (product_line) tech_pages(line);
            useform(form);
            continue;
        }
        if (k == 6) {
            contract_line_groups_show(line);
            useform(form);
            continue;
        }
        if (k != 9 && k != 0) continue;

        // A new line whose item was typed again is built afresh for it,
        // and shown before it is accepted.
        if (new_item && (text(v.warehouse) != text(field_text(line.warehouse)) ||
                         text(v.product) != text(field_text(line.product)))) {
            contract_line rebuilt = line;
            contract_line_terms rebuilt_terms = terms;
            if (!call.rebuild || !call.rebuild(text(v.warehouse), text(v.product), rebuilt, rebuilt_terms)) {
                copy(v.warehouse, std::string(rtrim(field_text(line.warehouse))));
                copy(v.product, std::string(rtrim(field_text(line.product))));
                cursor = "product";
                continue;
            }
            line = rebuilt;
            terms = rebuilt_terms;
            values_of(v, line, terms);
            contract_line_show(form, call, line);
            defaults = item_tolerances(line);
            cursor = "unit_code";
            continue;
        }

        // Values as typed.
        contract_line l = line;
        contract_line_terms t = terms;
        field_set(l.unit_code, text(v.unit));
        field_set(l.analysis_a, text(v.analysis[0]));
        field_set(l.analysis_b, text(v.analysis[1]));
        field_set(l.analysis_c, text(v.analysis[2]));
        l.max_qty = std::atof(v.max_qty);
        l.max_qty_action = std::atof(v.max_action);
        const bool price_typed = !text(v.price).empty();
        l.price = price_typed ? std::atof(v.price) : -1;
        l.discount = std::atof(v.discount);
        if (call.contracts) {
            const long sd = datchk(text(v.start));
            const long ed = datchk(text(v.end));
            if (sd < 0 || ed < 0) {
                fpopmsg("invalid_date");
                cursor = sd < 0 ? "line_start_date" : "line_end_date";
                continue;
            }
            t.line_start_date = static_cast<int32_t>(sd);
            t.line_end_date = static_cast<int32_t>(ed);
            t.suspended[0] = v.suspended[0];
            field_set(t.status_reason, text(v.reason));
            t.complete[0] = v.complete[0];
        }
        contract_line_check_context context;
        context.contract_mode = call.contracts;
        context.price_typed = price_typed;
        context.header_max_value = call.header->max_value;
        std::string field;
        const std::string refusal = contract_line_values_check(l, context, field);
        // The quantities are checked before the item, the price after it.
        if (!refusal.empty() && (field == "max_qty" || field == "max_qty_action")) {
            fpopmsg(refusal);
            cursor = field;
            continue;
        }
        if (l.line_type[0] == 'P') {
            stock_row stock{};
            if (po_stock_read(std::string(field_text(l.warehouse)).c_str(),
                              std::string(rtrim(field_text(l.product))).c_str(), &stock) != 1) {
                fpopmsg("product_invalid", text(field_text(l.warehouse)) + text(field_text(l.product)));
                cursor = new_item ? "product" : "";
                continue;
            }
        }
        // A new product line of a contract is offered the product that
        // supersedes it; the clerk sees the line again with it.
        const std::string item = text(field_text(line.warehouse)) + "|" + text(field_text(line.product));
        const bool offer = call.contracts && new_item && l.line_type[0] == 'P' && item != supersession_offered;
        if (offer) supersession_offered = item;
        if (offer && stock_supersession_check(line, t.line_end_date)) {
            // The product taken is not offered its own successors again.
            supersession_offered = text(field_text(line.warehouse)) + "|" + text(field_text(line.product));
            if (!successor_defaults(call, line, l)) {
                cursor = "product";
                continue;
            }
            copy(v.warehouse, std::string(rtrim(field_text(line.warehouse))));
            copy(v.product, std::string(rtrim(field_text(line.product))));
            copy(v.unit, std::string(rtrim(field_text(line.unit_code))));
            copy(v.max_qty, number_text(line.max_qty, quantity_decimals(line)));
            copy(v.max_action, number_text(line.max_qty_action, quantity_decimals(line)));
            copy(v.price, text(contract_price_text(line)));
            contract_line_show(form, call, line);
            defaults = item_tolerances(line);
            tolerances_typed(v, defaults);
            char category[4] = {};
            std::memcpy(category, line.nominal_category, 3);
            char analysis[33];
            std::memcpy(analysis, line.analysis_a, sizeof analysis);
            v.coding.account[0] = '\0';
            if (ponl_nominal_installed()) ponl_default_account(v.coding.account, category, analysis, "");
            // The warning stands over the line as it now is.
            putfield(form, "unit_code", v.unit, "max_qty", v.max_qty, "max_qty_action", v.max_action, "price", v.price,
                     "nl_code", v.coding.account);
            fpopmsg("supersede_warn", std::string(rtrim(field_text(line.warehouse))) +
                                          std::string(rtrim(field_text(line.product))));
            cursor = "product";
            continue;
        }
        if (l.line_type[0] == 'S') {
            poserv_row service{};
            if (po_service_read(std::string(rtrim(field_text(l.product))).c_str(), &service) != 1) {
                fpopmsg("service_invalid", text(field_text(l.product)));
                cursor = new_item ? "product" : "";
                continue;
            }
        }
        // A refused price stops here; the discount is checked against the
        // price the clerk accepts.
        if (!refusal.empty() && field == "price") {
            fpopmsg(refusal);
            cursor = field;
            continue;
        }
        if (l.price > 0) {
            const double back = contract_line_price_reunit(l, l.price);
            if (back != l.price) {
                allowkey({1, 9, 0});
                const int answer = poplist({fmsg("stock_price_change", number_text(back, contract_price_decimals(l))),
                                            fmsg("accept_price", number_text(back, contract_price_decimals(l)))});
                if (answer != 9) {
                    cursor = "price";
                    continue;
                }
                l.price = back;
                copy(v.price, text(contract_price_text(l)));
            }
        }
        // Again on the price taken: one that came back as 0 is refused too.
        if (const std::string after = contract_line_values_check(l, context, field); !after.empty()) {
            fpopmsg(after);
            cursor = field;
            continue;
        }
        // A project or expense code must take postings today; the
        // project's own account replaces the one typed.
        if (projects && (!text(v.coding.project).empty() || !text(v.coding.exprev).empty())) {
            char posting[17];
            copy(posting, text(v.coding.account));
            if (ponl_project_check(text(v.coding.project).c_str(), text(v.coding.exprev).c_str(), posting, nullptr) <
                1) {
                cursor = "pr_proj_code";
                continue;
            }
            if (!text(posting).empty() && text(posting) != text(v.coding.account) && !v.coding.apportioned) {
                if (!text(v.coding.account).empty())
                    fpopmsg("warn_diff_code", text(v.coding.account), text(posting));
                copy(v.coding.account, text(posting));
            }
        }
        if (text(v.unit) != text(field_text(line.unit_code))) {
            if (!unit_valid(l, text(v.unit))) {
                fpopmsg("missing_unit", text(v.unit));
                cursor = "unit_code";
                continue;
            }
        }
        if (call.contracts) {
            // An empty tolerance takes its default; the dates are checked
            // against the terms as the clerk left them, before the buyer's
            // own tolerance groups replace his texts and each must parse.
            contract_line_tolerances typed{text(v.call_off), text(v.delivery), text(v.inv_value), text(v.inv_price),
                                           text(v.inv_qty)};
            contract_line_fill_tolerances(typed, defaults);
            tolerances_typed(v, typed);
            tolerances_to(typed, t);
            std::vector<std::string> warnings;
            const std::string terms_refusal =
                contract_line_terms_check(*call.header, t, terms_before, today(), field, warnings);
            for (const std::string& w : warnings) fpopmsg(w);
            if (!terms_refusal.empty() && (field == "line_start_date" || field == "line_end_date")) {
                fpopmsg(terms_refusal);
                cursor = field;
                continue;
            }
            const std::string flag_field = field;
            if (using_project("DA0616", 0)) {
                tol_record groups{};
                tol_user_groups(groups);
                contract_line_user_tolerances(typed, groups);
                tolerances_typed(v, typed);
                tolerances_to(typed, t);
            }
            std::string bad;
            if (const char* bad_field = contract_line_tolerance_syntax(typed, bad)) {
                fpopmsg("tolerance_syntax", bad);
                cursor = bad_field;
                continue;
            }
            if (terms_refusal == "invalid_complete") {
                fpopmsg(terms_refusal);
                cursor = flag_field;
                continue;
            }
            if (const std::string under = contract_line_under_tolerance_check(l, t, field); !under.empty()) {
                fpopmsg(under);
                cursor = field;
                continue;
            }
            // A line that is not held has no reason to be held for.
            if (t.suspended[0] != 'Y') std::memset(t.status_reason, 0, sizeof t.status_reason);
            // The reason a line is held for is a narrative code.
            if (!narr_code_check(REASON_TYPE, std::string(rtrim(field_text(t.status_reason))).c_str(), 1, 1)) {
                cursor = "status_reason";
                continue;
            }
            if (!terms_refusal.empty()) {
                fpopmsg(terms_refusal);
                cursor = flag_field;
                continue;
            }
            // Already ordered up to the call-off tolerance: the line is
            // only kept open when the clerk says so.
            if (t.complete[0] != 'Y' && contract_line_reaches_tolerance(l, t)) {
                allowkey({1, 9, 0});
                if (poplist({fmsg("setting_to_complete", contract_line_number(l)), fmsg("confirm_complete")}) != 9) {
                    cursor = "complete";
                    continue;
                }
                t.complete[0] = 'Y';
                v.complete[0] = 'Y';
            }
        }
        // The line goes back in the form it is stored in by the builder's
        // unit conversion: quantities per stock unit, the price per stock
        // unit at the cost decimals.
        line = l;
        terms = t;
        if (call.amend || !call.save) break;
        saved = call.save(line, terms, v.coding);
        if (!saved) {
            cursor = "nl_code";
            continue;
        }
        break;
    }
    closform(form);
    useform(call.back);
    return saved;
}
