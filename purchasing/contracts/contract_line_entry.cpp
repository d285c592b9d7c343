#include "purchasing/contracts/contract_line_entry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/purchasing/contracts/contract_entry.h"
#include "common/purchasing/po_line_coding/po_line_coding.h"
#include "common/purchasing/purchase_enquiry/purchase_enquiry.h"
#include "common/purchasing/requisition_checks/requisition_checks.h"
#include "common/purchasing/tolerances/tolerances.h"
#include "common/stock/stock_record/stock_record.h"
#include "extensions/purchasing_stock.h"
#include "platform/base/dates.h"
#include "platform/base/form_fields.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/appctx.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "purchasing/contracts/contract_line_build.h"
#include "purchasing/contracts/contract_line_checks.h"
#include "purchasing/contracts/contract_line_copy.h"
#include "records/access/extension_engine.h"
#include "records/access/record_access.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/using.h"
#include "tables/common_browses.h"
#include "tables/purchase_users.h"
#include "tables/stock.h"

namespace {

// The list's own handle of poschedd.m; the copies and comments use theirs.
constexpr int LIST_SLOT = 0;

std::string text(std::string_view v) { return std::string(trim(v)); }

std::string number_text(double value, int decimals) {
    char out[40];
    std::snprintf(out, sizeof out, "%.*f", decimals < 0 ? 0 : decimals, value);
    return out;
}

bool read_line(int handle, const std::string& key, contract_line& line, contract_line_terms& terms) {
    char k[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    contract_line_x_init(terms);
    if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
    FileReadx(POSCHEDD_FILE, 0, handle, 'D', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
    return errcode >= 0;
}

// Walks the lines of a contract (all schedule dates) with their terms.
template <class F>
void each_line(const char* contract, F&& f) {
    const int h = FileOpen(POSCHEDD_FILE, 3);
    if (h < 0) return;
    const std::string prefix = contract_number_key(contract);
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", prefix.c_str());
    contract_line line{};
    contract_line_terms terms{};
    ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    for (;;) {
        contract_line_x_init(terms);
        if (using_da0534_alias()) FXMarkColumns(POSCHEDD_FILE, POSCHDDC_FILE);
        FileReadx(POSCHEDD_FILE, 0, h, 'N', 1, k, 0, &line, &terms, 0, sizeof line, sizeof terms);
        if (errcode < 0 || std::memcmp(&line, prefix.data(), 10) != 0) return;
        f(line, terms);
        std::snprintf(k, sizeof k, "%s", contract_line_key_of(line).c_str());
        ARead(h, DBI_EQUAL, k, 1, 0, nullptr, 0);
    }
}

std::string item_description(const contract_line& line) {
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

struct list_state {
    std::string form;
    std::string form2;
    std::string shown;  // the list form on screen
    contract_header* header = nullptr;
    contract_header_terms* terms = nullptr;
    bool enquiry = false;
    bool amend = false;
    bool contracts = false;
    bool complete = false;  // the contract is complete: only comments go on
    int handle = -1;
    int rows = 0;
    std::string schedule_date = "000000";  // a blanket schedule's date line
    contract_line_page page;
    contract_line_coding coding;  // the nominal coding the detail starts from
};

void row_clear(const list_state& s, int row) {
    for (const char* f : {"line", "warehouse", "product", "description", "max_qty", "unit_code", "price",
                          "discount", "value", "remaining", "comment_text", "line_start_date", "line_end_date",
                          "complete", "suspended"})
        if (getfieldno(f, row) > 0) putarray(s.shown, f, row, "");
}

void row_show(const list_state& s, int row) {
    row_clear(s, row);
    const std::string& key = s.page.keys[static_cast<size_t>(row - 1)];
    if (key.empty()) return;
    contract_line line{};
    contract_line_terms terms{};
    if (!read_line(s.handle, key, line, terms)) return;
    const double value = contract_line_value(line);
    contract_line_to_line_unit(line);
    const int qd = line.unit_qty_decimals[0] >= '0' && line.unit_qty_decimals[0] <= '9' ? line.unit_qty_decimals[0] - '0' : 0;
    putarray(s.shown, "line", row, std::to_string(contract_line_number(line)));
    putarray(s.shown, "warehouse", row, std::string(rtrim(field_text(line.warehouse))));
    if (s.contracts && line.line_type[0] == 'C') {
        putarray(s.shown, "comment_text", row, std::string(rtrim(field_text(terms.description))));
        if (getfieldno("comment_text", row) <= 0) putarray(s.shown, "description", row, std::string(rtrim(field_text(terms.description))));
        return;
    }
    putarray(s.shown, "product", row, std::string(rtrim(field_text(line.product))));
    putarray(s.shown, "description", row, item_description(line));
    putarray(s.shown, "max_qty", row, number_text(line.max_qty, qd));
    putarray(s.shown, "unit_code", row, std::string(rtrim(field_text(line.unit_code))));
    putarray(s.shown, "price", row, text(contract_price_text(line)));
    putarray(s.shown, "discount", row, number_text(line.discount, contract_value_decimals()));
    if (s.contracts) {
        putarray(s.shown, "value", row, number_text(value, contract_value_decimals()));
        putarray(s.shown, "remaining", row, number_text(line.max_qty - line.quantity, qd));
        putarray(s.shown, "line_start_date", row, datconv(terms.line_start_date));
        putarray(s.shown, "line_end_date", row, datconv(terms.line_end_date));
        putarray(s.shown, "complete", row, std::string(1, terms.complete[0] ? terms.complete[0] : 'N'));
        putarray(s.shown, "suspended", row, std::string(1, terms.suspended[0] ? terms.suspended[0] : 'N'));
    }
}

void page_show(const list_state& s) {
    for (int r = 1; r <= s.rows; ++r) row_show(s, r);
    putfield(s.shown, "page", std::to_string(s.page.page));
}

// ------------------------------------------------------------ the detail

struct detail_values {
    char unit[11] = {};
    char max_qty[21] = {};
    char max_action[21] = {};
    char price[21] = {};
    char discount[21] = {};
    char start[9] = {};
    char end[9] = {};
    char suspended[2] = {};
    char reason[11] = {};
    char complete[2] = {};
    char account[17] = {};
    char call_off[31] = {};
    char delivery[31] = {};
    char inv_value[31] = {};
    char inv_price[31] = {};
    char inv_qty[31] = {};
};

// The texts that stand for each of a line's tolerances.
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

// The tolerance texts into the detail's typed fields.
void tolerances_typed(detail_values& v, const contract_line_tolerances& t) {
    std::snprintf(v.call_off, sizeof v.call_off, "%s", t.call_off.c_str());
    std::snprintf(v.delivery, sizeof v.delivery, "%s", t.delivery_qty.c_str());
    std::snprintf(v.inv_value, sizeof v.inv_value, "%s", t.invoice_value.c_str());
    std::snprintf(v.inv_price, sizeof v.inv_price, "%s", t.invoice_price.c_str());
    std::snprintf(v.inv_qty, sizeof v.inv_qty, "%s", t.invoice_quantity.c_str());
}

void tolerance_defaults_show(const char* form, const contract_line_tolerances& d) {
    putfield(form, "call_off_tol_def", d.call_off);
    putfield(form, "delivery_qty_tol_def", d.delivery_qty);
    putfield(form, "invoice_val_tol_def", d.invoice_value);
    putfield(form, "inv_price_tol_def", d.invoice_price);
    putfield(form, "invoice_qty_tol_def", d.invoice_quantity);
}

// A new line built from what was typed on the row. false after the
// refusal of an item that is not on file.
bool line_build(const list_state& s, char type, const std::string& warehouse, const std::string& product, int number,
                contract_line& line, contract_line_terms& terms) {
    contract_line_place place;
    place.header = s.header;
    place.header_terms = s.terms;
    place.schedule_date = s.schedule_date;
    place.number = number;
    place.contract_mode = s.contracts;
    contract_line_entry_buffer entry;
    entry.warehouse = warehouse;
    entry.product = product;
    if (type == 'C') {
        contract_line_new_comment(place, entry, line, terms);
        return true;
    }
    return type == 'P' ? contract_line_new_product(place, entry, line, terms)
                       : contract_line_new_service(place, entry, line, terms);
}

// The comment text of a comment line ("comment_entry"): true when stored.
bool contract_comment_entry(contract_line_terms& terms, bool read_only, const std::string& back) {
    openform("comment_entry");
    char comment[41] = {};
    std::snprintf(comment, sizeof comment, "%s", std::string(rtrim(field_text(terms.description))).c_str());
    putfield("comment_entry", "comment_text", comment);
    fkeys(fmsg(read_only ? "detail_keys_view" : "detail_keys"));
    int k;
    if (read_only) {
        allowkey({1, 9, 0});
        k = getkey();
    } else {
        allowkey({1, 9, 0});
        k = getfield("comment_entry", 0, {{"comment_text", "S40", field_ref(comment)}});
    }
    closform("comment_entry");
    useform(back);
    if (read_only || k == 1 || k < 0) return false;
    field_set(terms.description, comment);
    return true;
}

// Writes a line with its coding in one transaction and moves the running
// total from the old value to the new. slot: empty for a new line.
bool line_save(list_state& s, const contract_line& in_line_unit, const contract_line_terms& terms,
               const std::string& slot, double old_value, const char* typed_account = nullptr) {
    // The detail works in the line's unit; the table holds the stock unit,
    // and the running total loses what the row held.
    contract_line line = in_line_unit;
    contract_line_to_stock_unit(line);
    if (!slot.empty()) {
        contract_line stored{};
        contract_line_terms stored_terms{};
        if (read_line(s.handle, slot, stored, stored_terms)) old_value = contract_line_value(stored);
    }
    dbi_transaction tx;
    if (tx.status() < 0) return false;
    char key[CONTRACT_LINE_KEY + 1] = {};
    std::snprintf(key, sizeof key, "%s", slot.c_str());
    if (line.line_type[0] != 'C') {
        char coding_key[PONL_LINE_KEY + 1];
        std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
        char account[17] = {};
        char category[4] = {};
        std::memcpy(category, line.nominal_category, 3);
        char analysis[33];
        std::memcpy(analysis, line.analysis_a, sizeof analysis);
        char project[21] = {};
        char exprev[21] = {};
        const std::string found = ponl_code_find(coding_key, category, analysis, "", account, 'S', project, exprev);
        if (typed_account) std::snprintf(account, sizeof account, "%s", typed_account);
        if (trim(found) != trim(fmsg("many"))) {
            const double value = line.price < 0 ? 0 : line.price * line.max_qty;
            if (!ponl_enter_code(coding_key, account, value, analysis, "", contract_value_decimals(),
                                 ponl_nominal_installed() ? 0 : 1, 'S', 0, project, exprev, ""))
                return false;
        }
    }
    if (contract_line_write(s.handle, key, line, terms) < 0) {
        fpopmsg("write_failed", contract_line_key_of(line));
        return false;
    }
    if (tx.commit() < 0) return false;
    contract_total_add(contract_line_value(line) - old_value);
    contract_lines_changed_set(true);
    return true;
}

// Follows the product's chain of superseding products while each is in
// force by the line's end date and the clerk takes it (F9 on
// "superceded"); a superseding product not on file ends the chain. The
// number taken; the line then names the product last taken.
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
        const int key = poplist_keys({fmsg("superceded", warehouse + product, next_warehouse + next_product,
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

// The detail of a product or service line on its form: true when saved.
bool detail_entry(list_state& s, contract_line& line, contract_line_terms& terms, bool read_only, bool existing,
                  const std::string& slot) {
    const char* form = s.contracts ? "contract_line_entry" : "product_entry";
    openform(form);
    const contract_line before = line;
    const contract_line_terms terms_before = terms;
    const double old_value = existing ? contract_line_value(before) : 0;
    const int qd = line.unit_qty_decimals[0] >= '0' && line.unit_qty_decimals[0] <= '9' ? line.unit_qty_decimals[0] - '0' : 0;
    putfield(form, "line", std::to_string(contract_line_number(line)));
    putfield(form, "warehouse", std::string(rtrim(field_text(line.warehouse))));
    putfield(form, "product", std::string(rtrim(field_text(line.product))));
    putfield(form, "description", item_description(line));
    putfield(form, "quantity", number_text(line.quantity, qd));
    putfield(form, "remaining", number_text(line.max_qty - line.quantity, qd));
    detail_values v;
    std::snprintf(v.unit, sizeof v.unit, "%s", std::string(rtrim(field_text(line.unit_code))).c_str());
    std::snprintf(v.max_qty, sizeof v.max_qty, "%s", number_text(line.max_qty, qd).c_str());
    std::snprintf(v.max_action, sizeof v.max_action, "%s", number_text(line.max_qty_action, qd).c_str());
    std::snprintf(v.price, sizeof v.price, "%s", text(contract_price_text(line)).c_str());
    std::snprintf(v.discount, sizeof v.discount, "%s", number_text(line.discount, contract_value_decimals()).c_str());
    std::snprintf(v.start, sizeof v.start, "%s", datconv(terms.line_start_date).c_str());
    std::snprintf(v.end, sizeof v.end, "%s", datconv(terms.line_end_date).c_str());
    v.suspended[0] = terms.suspended[0] ? terms.suspended[0] : 'N';
    std::snprintf(v.reason, sizeof v.reason, "%s", std::string(rtrim(field_text(terms.status_reason))).c_str());
    v.complete[0] = terms.complete[0] ? terms.complete[0] : 'N';
    contract_line_tolerances defaults;
    if (s.contracts) {
        tolerances_typed(v, tolerances_of(terms));
        contract_line_terms d{};
        contract_line_tol_defaults(line, d);
        defaults = tolerances_of(d);
        tolerance_defaults_show(form, defaults);
    }
    {
        char coding_key[PONL_LINE_KEY + 1];
        std::snprintf(coding_key, sizeof coding_key, "%-22.22s", contract_line_key_of(line).c_str());
        char category[4] = {};
        std::memcpy(category, line.nominal_category, 3);
        char analysis[33];
        std::memcpy(analysis, line.analysis_a, sizeof analysis);
        char project[21] = {};
        char exprev[21] = {};
        std::snprintf(v.account, sizeof v.account, "%s",
                      text(ponl_code_find(coding_key, category, analysis, "", nullptr, 'S', project, exprev)).c_str());
    }
    const bool apportioned = trim(v.account) == trim(fmsg("many"));
    bool saved = false;
    const bool complete_line = s.contracts && existing && terms.complete[0] == 'Y';
    std::string cursor;
    std::string supersession_offered;  // the item whose successors were offered
    for (;;) {
        int n = 0;
        const bool ro = read_only;
        // Read-only, the values are only shown: nothing reads them.
        auto bind = [&](const char* name, const field_ref& ref, const char* format) {
            ++n;
            if (ro)
                putfield(form, name, static_cast<const char*>(ref.ptr));
            else
                usefield(n, name, 0, ref, format);
        };
        int start = 1;
        if (complete_line && !ro) {
            bind("complete", field_ref(v.complete), "U1");
        } else {
            bind("unit_code", field_ref(v.unit), "S10");
            bind("max_qty", field_ref(v.max_qty), "S20");
            bind("max_qty_action", field_ref(v.max_action), "S20");
            bind("price", field_ref(v.price), "S20");
            bind("discount", field_ref(v.discount), "S20");
            bind("nl_code", field_ref(v.account), apportioned ? "-S16" : "S16");
            if (s.contracts) {
                bind("line_start_date", field_ref(v.start), "S8");
                bind("line_end_date", field_ref(v.end), "S8");
                bind("suspended", field_ref(v.suspended), "U1");
                bind("status_reason", field_ref(v.reason), "S10");
                bind("complete", field_ref(v.complete), "U1");
                // Once ordered against, the call-off tolerance stays.
                if (line.quantity == 0) bind("call_off_tol", field_ref(v.call_off), "S30");
                else putfield(form, "call_off_tol", v.call_off);
                bind("delivery_qty_tol", field_ref(v.delivery), "S30");
                bind("invoice_value_tol", field_ref(v.inv_value), "S30");
                bind("invoice_price_tol", field_ref(v.inv_price), "S30");
                bind("invoice_quantity_tol", field_ref(v.inv_qty), "S30");
            }
            // The fields in the order they were bound, to put the cursor
            // back on one.
            std::vector<const char*> order = {"unit_code", "max_qty", "max_qty_action", "price", "discount", "nl_code"};
            if (s.contracts) {
                for (const char* f : {"line_start_date", "line_end_date", "suspended", "status_reason", "complete"})
                    order.push_back(f);
                if (line.quantity == 0) order.push_back("call_off_tol");
                for (const char* f : {"delivery_qty_tol", "invoice_value_tol", "invoice_price_tol", "invoice_quantity_tol"})
                    order.push_back(f);
            }
            for (size_t i = 0; i < order.size(); ++i)
                if (cursor == order[i]) start = static_cast<int>(i) + 1;
        }
        fkeys(fmsg(ro ? "detail_keys_view" : "detail_keys"));
        allowkey({1, 9, 0});
        const int k = ro ? getkey() : newget(start, 0);
        if (k == 1 || ro) break;
        if (k != 9 && k != 0) continue;
        // Values as typed.
        contract_line l = line;
        contract_line_terms t = terms;
        field_set(l.unit_code, text(v.unit));
        l.max_qty = std::atof(v.max_qty);
        l.max_qty_action = std::atof(v.max_action);
        const bool price_typed = !text(v.price).empty();
        l.price = price_typed ? std::atof(v.price) : -1;
        l.discount = std::atof(v.discount);
        if (s.contracts) {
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
            // An empty tolerance takes its default, then each must parse.
            contract_line_tolerances typed{text(v.call_off), text(v.delivery), text(v.inv_value), text(v.inv_price),
                                           text(v.inv_qty)};
            contract_line_fill_tolerances(typed, defaults);
            if (using_project("DA0616", 0)) {
                tol_record groups{};
                tol_user_groups(groups);
                contract_line_user_tolerances(typed, groups);
            }
            tolerances_typed(v, typed);
            std::string bad;
            const char* bad_field = contract_line_tolerance_syntax(typed, bad);
            if (bad_field) {
                fpopmsg("tolerance_syntax", bad);
                cursor = bad_field;
                continue;
            }
            tolerances_to(typed, t);
        }
        contract_line_check_context context;
        context.contract_mode = s.contracts;
        context.price_typed = price_typed;
        context.header_max_value = s.header->max_value;
        std::string field;
        std::string refusal = contract_line_values_check(l, context, field);
        if (!refusal.empty()) {
            fpopmsg(refusal);
            cursor = field;
            continue;
        }
        // A new product line of a contract is offered the product that
        // supersedes it; the clerk sees the line again with it.
        const std::string item = text(field_text(line.warehouse)) + "|" + text(field_text(line.product));
        const bool offer = s.contracts && !existing && l.line_type[0] == 'P' && item != supersession_offered;
        if (offer) supersession_offered = item;
        if (offer && stock_supersession_check(line, t.line_end_date)) {
            // The product taken is not offered its own successors again.
            supersession_offered = text(field_text(line.warehouse)) + "|" + text(field_text(line.product));
            putfield(form, "warehouse", std::string(rtrim(field_text(line.warehouse))));
            putfield(form, "product", std::string(rtrim(field_text(line.product))));
            putfield(form, "description", item_description(line));
            contract_line_terms d{};
            contract_line_tol_defaults(line, d);
            defaults = tolerances_of(d);
            tolerances_typed(v, defaults);
            tolerance_defaults_show(form, defaults);
            char category[4] = {};
            std::memcpy(category, line.nominal_category, 3);
            char analysis[33];
            std::memcpy(analysis, line.analysis_a, sizeof analysis);
            v.account[0] = '\0';
            if (ponl_nominal_installed()) ponl_default_account(v.account, category, analysis, "");
            fpopmsg("supersede_warn", std::string(rtrim(field_text(line.warehouse))) +
                                          std::string(rtrim(field_text(line.product))));
            cursor.clear();
            continue;
        }
        if (l.price > 0) {
            const double back = contract_line_price_reunit(l, l.price);
            if (back != l.price) {
                allowkey({1, 9, 0});
                const int answer = poplist({fmsg("stock_price_change", number_text(back, contract_price_decimals(l))),
                                            fmsg("accept_price")});
                if (answer != 9) {
                    cursor = "price";
                    continue;
                }
                l.price = back;
                std::snprintf(v.price, sizeof v.price, "%s", text(contract_price_text(l)).c_str());
            }
        }
        if (s.contracts) {
            std::vector<std::string> warnings;
            refusal = contract_line_terms_check(*s.header, t, terms_before, today(), field, warnings);
            for (const std::string& w : warnings) fpopmsg(w);
            if (refusal.empty()) refusal = contract_line_under_tolerance_check(l, t, field);
            if (!refusal.empty()) {
                fpopmsg(refusal);
                cursor = field;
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
        line = l;
        terms = t;
        if (s.amend) break;
        saved = line_save(s, line, terms, slot, old_value, apportioned ? nullptr : v.account);
        if (!saved) {
            cursor = "nl_code";
            continue;
        }
        break;
    }
    closform(form);
    useform(s.shown);
    return saved;
}

// F9 on a row: the line of the row (or a new one from the typed codes)
// through its detail. True when a line was written.
bool line_detail(list_state& s, int row, const std::string& warehouse, const std::string& product) {
    const std::string slot = s.page.keys[static_cast<size_t>(row - 1)];
    const bool existing = !slot.empty();
    char type = 'P';
    if (trim(warehouse).empty())
        type = 'S';
    else if (s.contracts && contract_comment_marker(warehouse))
        type = 'C';
    contract_line line{};
    contract_line_terms terms{};
    if (existing) {
        if (!read_line(s.handle, slot, line, terms)) {
            fpopmsg("record_gone", slot);
            return false;
        }
    } else {
        if (text(product).empty() && type != 'C') {
            bell();
            return false;
        }
        const std::string refusal = contract_line_add_check(s.complete, type);
        if (!refusal.empty()) {
            fpopmsg(refusal);
            return false;
        }
        const int number = contract_line_next_number(s.handle, s.header->schedule, s.schedule_date.c_str());
        if (number == 0) return false;
        if (!line_build(s, type, warehouse, product, number, line, terms)) return false;
    }
    const bool read_only = s.enquiry || (s.complete && type != 'C');
    if (type == 'C') {
        if (!existing && !text(product).empty()) {
            if (read_only || s.amend) return false;
            return contract_comment_expand(false, false, *s.header, line, terms);
        }
        if (!contract_comment_entry(terms, read_only, s.shown) || s.amend) return false;
        return line_save(s, line, terms, slot, existing ? contract_line_value(line) : 0);
    }
    if (!contract_line_nominal_setup(*s.header, *s.terms, line, existing, s.coding)) return false;
    contract_line_to_line_unit(line);
    return detail_entry(s, line, terms, read_only, existing, slot);
}

int first_empty(const list_state& s) {
    for (int r = 1; r <= s.rows; ++r)
        if (s.page.keys[static_cast<size_t>(r - 1)].empty()) return r;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- pages

int contract_line_page::filled() const {
    int n = 0;
    for (const std::string& k : keys) n += k.empty() ? 0 : 1;
    return n;
}

int contract_lines_load_page(int handle, const char* contract, const char* schedule_date, contract_page_load type,
                             contract_line_page& page) {
    const size_t size = page.keys.size();
    for (std::string& k : page.keys) k.clear();
    char prefix[17];
    std::snprintf(prefix, sizeof prefix, "%-10.10s%-6.6s", contract, schedule_date && *schedule_date ? schedule_date : "000000");
    if (type == PAGE_NEXT && page.last_key.empty()) type = PAGE_PREVIOUS;
    if (type == PAGE_PREVIOUS && page.first_key.empty()) type = PAGE_RELOAD;
    if (type == PAGE_RELOAD && page.first_key.empty()) type = PAGE_FIRST;
    std::string start;
    switch (type) {
    case PAGE_FIRST:
        start = prefix;
        page.page = 1;
        page.first_key.clear();
        page.last_key.clear();
        break;
    case PAGE_NEXT:
        start = page.last_key;
        ++page.page;
        break;
    case PAGE_PREVIOUS:
        start = page.first_key;
        if (page.page > 1) --page.page;
        break;
    case PAGE_RELOAD:
        start = page.first_key;
        break;
    }
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", start.c_str());
    contract_line row{};
    const int found_equal = ARead(handle, DBI_EQUAL, k, 1, 0, &row, sizeof row);
    std::vector<std::string> found;
    auto take = [&](const contract_line& r) {
        if (std::memcmp(&r, prefix, 16) != 0 || found.size() >= size) return false;
        found.push_back(contract_line_key_of(r));
        return true;
    };
    if (type == PAGE_RELOAD && found_equal >= 0 && !take(row)) found.clear();
    const int direction = type == PAGE_PREVIOUS ? DBI_PREVIOUS : DBI_NEXT;
    if (type != PAGE_RELOAD || found_equal >= 0) {
        // A reload whose first key is gone reads on from where it was.
        for (int st = ARead(handle, direction, k, 1, 0, &row, sizeof row); st >= 0 && take(row);
             st = ARead(handle, direction, k, 1, 0, &row, sizeof row)) {
        }
    } else {
        for (int st = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row); st >= 0 && take(row);
             st = ARead(handle, DBI_NEXT, k, 1, 0, &row, sizeof row)) {
        }
    }
    if (type == PAGE_PREVIOUS) std::reverse(found.begin(), found.end());
    for (size_t i = 0; i < found.size(); ++i) page.keys[i] = found[i];
    if (!found.empty()) {
        page.first_key = found.front();
        page.last_key = found.back();
    } else if (type == PAGE_NEXT) {
        char empty[CONTRACT_LINE_KEY + 8];
        const int last = page.last_key.size() >= 20 ? std::atoi(page.last_key.substr(16, 4).c_str()) : 0;
        std::snprintf(empty, sizeof empty, "%s%4.4d", prefix, (last + 1) % 10000);
        page.first_key = empty;
    } else if (type == PAGE_PREVIOUS) {
        page.last_key = prefix;
    }
    return static_cast<int>(found.size());
}

// ---------------------------------------------------------------- helpers

bool contract_comment_marker(std::string_view warehouse) {
    const std::string w(rtrim(warehouse));
    return w == "d" || w == "dx" || w == "dd" || w == "dr";
}

bool contract_all_lines_complete(const char* contract) {
    bool any = false;
    bool open = false;
    each_line(contract, [&](const contract_line& l, const contract_line_terms& t) {
        if (l.line_type[0] == 'C') return;
        any = true;
        if (t.complete[0] != 'Y') open = true;
    });
    return any && !open;
}

double contract_lines_total(const char* contract) {
    double total = 0;
    each_line(contract, [&](const contract_line& l, const contract_line_terms&) {
        if (l.line_type[0] != 'C') total += contract_line_value(l);
    });
    return pellround(total, contract_value_decimals(), 0);
}

// ---------------------------------------------------------------- the list

void contract_line_tol_defaults(const contract_line& line, contract_line_terms& terms) {
    // The product's call-off and receipt texts (its group's, else the
    // system's), the invoice ones of the system. A service or a product
    // not on file has only the system's.
    stock_row stock{};
    const bool product_line =
        line.line_type[0] == 'P' && po_stock_read(std::string(field_text(line.warehouse)).c_str(),
                                                  std::string(rtrim(field_text(line.product))).c_str(), &stock) == 1;
    field_set(terms.contract_call_off_to,
              trim(product_line ? tol_calloff_text(0, &stock, nullptr, nullptr) : syskey_get("POCALLTOLQ", "00")));
    field_set(terms.delivery_qty_tol,
              trim(product_line ? tol_receipt_text(0, &stock, nullptr, nullptr) : syskey_get("PORECTOLQ", "00")));
    field_set(terms.invoice_value_tol, trim(syskey_get("POINVTOLL", "00")));
    field_set(terms.invoice_quantity_tol, trim(syskey_get("POINVTOLQ", "00")));
    field_set(terms.invoice_price_tol, trim(syskey_get("POINVTOLP", "00")));
}

bool contract_grown_past_user_limit(const contract_header& header) {
    if (!posched_over_user_limit(header)) return false;
    return (header.max_value > 0 && header.max_value > posched_old_max_value()) ||
           (posched_total_at_load() > 0 && contract_total() > posched_total_at_load());
}

namespace {

// The entry program's own line header stands over these lines (a blanket
// schedule's date lines have the date-line screen's).
bool schedule_date_is_header(const list_state& s) { return s.schedule_date == "000000"; }

int lines_entry(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                const char* schedule_date, const char* user, contract_header_terms& terms) {
    list_state s;
    if (schedule_date && *schedule_date) s.schedule_date = schedule_date;
    s.form = form;
    s.form2 = form2 ? form2 : form;
    s.shown = s.form;
    s.header = &header;
    s.terms = &terms;
    s.enquiry = enquiry;
    s.amend = amend;
    s.contracts = header.kind == 'A';
    s.complete = s.contracts && terms.complete[0] == 'Y';
    s.handle = FileOpen(POSCHEDD_FILE, LIST_SLOT);
    if (s.handle < 0) {
        fpopmsg("open_failed", "poschedd.m");
        return 0;
    }
    if (openform(s.shown) < 0) {
        fpopmsg("open_failed", s.shown);
        return 0;
    }
    s.rows = arraylim("line");
    if (s.rows <= 0) {
        fpopmsg("alloc_failed");
        closform(s.shown);
        return 0;
    }
    s.page.keys.assign(static_cast<size_t>(s.rows), "");
    if (!enquiry) ponl_setup(std::string(field_text(header.pl_company)).c_str(), 1.0);
    if (s.contracts) posched_user_load(user);
    contract_total_set(contract_lines_total(header.schedule));
    contract_lines_changed_set(false);
    contract_page_load load = PAGE_FIRST;
    int row = 1;
    bool refresh = true;
    for (;;) {
        if (refresh) {
            // A buyer may grow a contract only up to his own limit: past it,
            // the contract waits suspended for someone who may authorise it.
            if (s.contracts && !enquiry && header.suspended == 'N' && posched_over_user_limit(header)) {
                posched_total_recompute(header);
                if (contract_grown_past_user_limit(header)) {
                    fpopmsg("suspending_contract", text(field_text(header.schedule)));
                    header.suspended = 'Y';
                }
            }
            if (schedule_date_is_header(s)) posched_summary_show(s.contracts ? "contract_line_header" : "sched_line_header", header, terms);
            contract_lines_load_page(s.handle, header.schedule, s.schedule_date.c_str(), load, s.page);
            if (enquiry && s.page.filled() == 0 && s.page.page > 1) {
                bell();
                contract_lines_load_page(s.handle, header.schedule, s.schedule_date.c_str(), PAGE_PREVIOUS, s.page);
            }
            page_show(s);
            if (load != PAGE_RELOAD) row = 1;
            refresh = false;
        }
        load = PAGE_RELOAD;
        const std::string key = s.page.keys[static_cast<size_t>(row - 1)];
        std::string keys = fmsg("lines_keys");
        // F5 is taken in enquiry too, to say why nothing is deleted.
        std::vector<int> allowed = {1, 3, 5, 6, 7, 9, 11, 12};
        if (!enquiry) keys += "  " + fmsg("lines_keys_entry");
        if (s.contracts) {
            keys += "  " + fmsg("lines_keys_toggle");
            allowed.push_back(8);
        }
        contract_line current{};
        contract_line_terms current_terms{};
        const bool has_line = !key.empty() && read_line(s.handle, key, current, current_terms);
        if (!enquiry && s.contracts && !s.complete && has_line && current.line_type[0] != 'C') {
            keys += "  " + fmsg("lines_keys_copy");
            allowed.push_back(4);
        }
        fkeys(keys);
        allowed.push_back(0);
        char warehouse[3] = {};
        char product[21] = {};
        if (has_line) {
            std::snprintf(warehouse, sizeof warehouse, "%s", std::string(rtrim(field_text(current.warehouse))).c_str());
            std::snprintf(product, sizeof product, "%s", std::string(rtrim(field_text(current.product))).c_str());
        }
        int k;
        if (enquiry) {
            if (s.page.filled() == 0 && s.page.page == 1) {
                fpopmsg("no_schedule_lines");
                break;
            }
            char number[8] = {};
            std::snprintf(number, sizeof number, "%d", has_line ? contract_line_number(current) : 0);
            usefield(1, "line", row, field_ref(number), "-S4");
            allowkey(allowed.data());
            k = newget(1, 0);
        } else {
            usefield(1, "warehouse", row, field_ref(warehouse), "S2");
            usefield(2, "product", row, field_ref(product), "S20");
            allowkey(allowed.data());
            k = newget(1, 0);
        }
        if (k == 1) break;
        switch (k) {
        case 3:
            if (s.page.page != 1) {
                load = PAGE_FIRST;
                refresh = true;
            } else if (row != 1) {
                row = 1;
            } else {
                bell();
            }
            break;
        case 4:
            if (has_line && contract_line_copy(key.c_str(), header)) refresh = true;
            useform(s.shown);
            page_show(s);
            break;
        case 5:
            if (amend || enquiry) {
                fpopmsg("cannot_delete_mode");
            } else if (has_line && current.quantity != 0) {
                fpopmsg("cannot_delete_act");
            } else if (has_line && AConfirmErase(s.handle, 0, 0) != 0) {
                if (!contract_line_delete(key.c_str())) fpopmsg("delete_failed", key);
                contract_lines_changed_set(true);
                refresh = true;
            }
            break;
        case 6: {
            const int empty = enquiry ? 0 : first_empty(s);
            if (empty) {
                row = empty;
            } else if (s.page.filled() == s.rows) {
                load = PAGE_NEXT;
                refresh = true;
            } else {
                bell();
            }
            break;
        }
        case 7:
            if (s.page.page > 1) {
                load = PAGE_PREVIOUS;
                refresh = true;
            } else {
                bell();
            }
            break;
        case 8:
            if (s.contracts && s.form2 != s.form) {
                // One list form at a time: the other's columns would show
                // through.
                closform(s.shown);
                s.shown = s.shown == s.form ? s.form2 : s.form;
                openform(s.shown);
                page_show(s);
            }
            break;
        case 9:
        case 0: {
            if (!enquiry && has_line &&
                (text(warehouse) != text(field_text(current.warehouse)) || text(product) != text(field_text(current.product)))) {
                fpopmsg("invalid_amend");
                row_show(s, row);
                break;
            }
            if (!has_line && text(warehouse).empty() && text(product).empty() && k == 0) {
                row = row < s.rows ? row + 1 : 1;
                break;
            }
            if (line_detail(s, row, warehouse, product)) {
                if (row < s.rows) {
                    ++row;
                    refresh = true;
                } else {
                    contract_lines_load_page(s.handle, header.schedule, s.schedule_date.c_str(), PAGE_RELOAD, s.page);
                    load = PAGE_NEXT;
                    refresh = true;
                }
            }
            break;
        }
        case 11:
            if (enquiry)
                row = row < s.page.filled() ? row + 1 : 1;
            else
                row = (has_line && row < s.rows) ? row + 1 : 1;
            break;
        case 12:
            if (row > 1) {
                --row;
            } else {
                const int empty = enquiry ? 0 : first_empty(s);
                row = empty ? empty : (s.page.filled() > 0 ? s.page.filled() : 1);
            }
            break;
        default:
            break;
        }
    }
    if (!enquiry) ponl_close();
    closform(s.shown);
    if (!enquiry && s.contracts && terms.complete[0] != 'Y' && contract_lines_changed() &&
        contract_all_lines_complete(header.schedule)) {
        fpopmsg("contract_complete", text(field_text(header.schedule)));
        terms.complete[0] = 'Y';
    }
    if (!enquiry && s.contracts && contract_grown_past_user_limit(header)) header.suspended = 'Y';
    return contract_lines_changed() ? 1 : 0;
}

}  // namespace

int contract_lines_entry(const char* form, const char* form2, contract_header& header, bool enquiry, bool amend,
                         const char* user, contract_header_terms& terms) {
    return lines_entry(form, form2, header, enquiry, amend, "000000", user, terms);
}

int contract_date_lines_entry(const char* form, contract_header& schedule, bool enquiry, const char* date6,
                              const char* user, contract_header_terms& terms) {
    // The line forms and texts are those of the schedule entry, whichever
    // screen the date line stands on.
    app_context_scope scope("pq", "schedule_entry", 10);
    return lines_entry(form, form, schedule, enquiry, false, date6, user, terms);
}

// ---------------------------------------------------------------- locations

void posched_location_default(char* location_out, const contract_header&, const contract_header_terms& terms,
                              bool existing, const char* user) {
    std::string location;
    if (existing) {
        location = std::string(rtrim(field_text(terms.location)));
    } else {
        pouser_row row{};
        pouser_x x{};
        FXMarkColumns(26, -1);
        if (pouser_read_ext(user ? user : "", &row, &x) == 1) location = std::string(rtrim(field_text(x.location)));
    }
    std::snprintf(location_out, 11, "%s", location.c_str());
}
