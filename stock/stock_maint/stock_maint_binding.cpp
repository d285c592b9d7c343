// Between the stock record and its forms: the display strings of the
// numeric fields, the binding of every field in one fixed order (whose
// numbers validation returns to), the enquiry texts and the stock value;
// and the updates run from the save: the EC mass, the cost copy to a
// family variant and the obsolescence of a family.
#include <cstdio>
#include <cstring>
#include <string>

#include "common/stock/free_quantity/free_quantity.h"
#include "common/stock/stock_allocations/stock_allocations.h"
#include "common/stock/units/units.h"
#include "common/tax/australian_tax/australian_tax.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/process.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/screen.h"
#include "records/access/record_access.h"
#include "records/access/waiting_read.h"
#include "records/catalogue/catalogue.h"
#include "records/catalogue/system_keys.h"
#include "records/screen_helpers/screen_forms.h"
#include "records/screen_helpers/screen_helpers.h"
#include "records/services/narrative_codes.h"
#include "records/services/using.h"
#include "stock/packaging/packaging.h"
#include "stock/stock_maint/stock_maint_binding.h"
#include "stock/stock_maint/stock_maint_internal.h"
#include "stock/stock_maint/stock_maint_state.h"
#include "tables/stock_queue.h"

namespace {

// The number under which calc_value and is_on_queue open the stock queue file. Both pass it to
// FileOpen and treat a negative handle as an empty queue, so a queue that cannot be opened raises
// no message from either of them.
constexpr int FILE_STQUE = 65;

// Prints a number right-aligned in a field of the given width: 12.5 with 2 decimals and the
// default width of 20 becomes 15 blanks and "12.50". The buffer needs width + 1 bytes, because
// snprintf cuts at the right and a shorter one would lose the last digits. A number longer than
// the width is not cut by the width, only by the buffer.
template <size_t N>
void fmt_num(char (&out)[N], double value, int decimals, int width = 20) {
    std::snprintf(out, N, "%*.*f", width, decimals, value);
}

template <size_t N>
void put_text(char (&out)[N], std::string_view text) {
    field_set(out, N, text);
}

// A stock key split into a warehouse (3 bytes) and a product (21) text.
void split_key(std::string_view key, char* warehouse, char* product) {
    std::snprintf(warehouse, 3, "%s", std::string(rtrim(key.substr(0, 2))).c_str());
    std::snprintf(product, 21, "%s", std::string(rtrim(key.substr(2, 20))).c_str());
}

// The date text of a record's date slot ("" when blank).
std::string date_of(const char* slot, size_t width) { return std::string(trim(field_text(slot, width))); }

}  // namespace

// ---------------------------------------------------------------- strings

void set_strings(stkcr_state& st) {
    gosub(st.stack, "set_strings", [&] {
        stkcr_strings& s = st.s;
        // Everything starts empty, so a string that is not formatted below, such as the price of a
        // new record, shows as blank and not as 0.00. take_initial_values writes some of these
        // strings later and does it once per key, so clearing them again after that would lose the
        // form's initial values.
        s = stkcr_strings{};
        const stock_row& r = st.rec;
        const stock_x& x = st.x;
        // The article numbers are prepared from the key for new and existing records alike,
        // because bind_eans takes their codes and check digits from st.eans in both cases. Reading
        // them from file follows only for a record that exists.
        ean_init_all(st.key_warehouse, st.key_product, &st.eans);
        const int vdp = st.value_decimals;
        const int wdp = st.weight_decimals;
        if (st.exists) {
            ean_read_all(0, &st.eans);
            // Quantities are shown with the decimals of this product, while money and weights use
            // the decimals kept in the state. The formats in stkcr_visit_fields are built from the
            // same sources, so text and field format agree.
            const int dp = stkcr_qty_decimals(st);
            fmt_num(s.on_order, r.on_order_qty, dp);
            fmt_num(s.std_price, r.price, vdp);
            fmt_num(s.weight, r.weight, wdp);
            fmt_num(s.weight_lo, r.low_weight, wdp);
            fmt_num(s.standard_cost, r.standard_cost, vdp);
            fmt_num(s.last_cost, r.current_cost, vdp);
            fmt_num(s.expected_cost, r.expected_cost, vdp);
            fmt_num(s.econ_order_qty, r.economic_reorder, dp);
            fmt_num(s.level, r.minimum_stock, dp);
            fmt_num(s.warning_level, r.warning_stock, dp);
            fmt_num(s.max_level, r.maximum_stock, dp);
            fmt_num(s.reorder_rounding, r.reorder_rounding, dp);
            fmt_num(s.lead_time, r.manufactured_lead, 5);
            fmt_num(s.shelf_life, r.shelf_life, 5);
            // Printed with at least two digits, so level 3 shows as "03".
            std::snprintf(s.lowest_level, sizeof s.lowest_level, "%2.2d", r.lowest_level);
            fmt_num(s.std_mat_cost, r.std_mat_cost, vdp);
            fmt_num(s.std_oh_cost, r.standard_ohead, vdp);
            fmt_num(s.std_lab_cost, r.standard_labour, vdp);
            fmt_num(s.std_sub_cost, r.standard_subcon, vdp);
            fmt_num(s.cur_mat_cost, r.current_material, vdp);
            fmt_num(s.cur_oh_cost, r.current_overhead, vdp);
            fmt_num(s.cur_lab_cost, r.current_labour, vdp);
            fmt_num(s.cur_sub_cost, r.current_subcontrac, vdp);
            // The on-costs are printed 9 wide with 2 decimals to fit the "N9.2" fields they are
            // bound to in bind_costs.
            fmt_num(s.std_mat_oncost, r.std_mat_oncost, 2, 9);
            fmt_num(s.std_oh_oncost, r.std_oh_oncost, 2, 9);
            fmt_num(s.std_lab_oncost, r.std_lab_oncost, 2, 9);
            fmt_num(s.std_subcon_oncost, r.std_subcon_oncost, 2, 9);
            if (using_da0483()) fmt_num(s.assess_value, x.assess_value, vdp);
            if (using_da0418()) fmt_num(s.wholesale_price, r.wholesale_price, vdp);
            if (using_da0740()) std::snprintf(s.xtern_life, sizeof s.xtern_life, "%10.0f", x.exp_days);
            split_key(stock_super_key(r), s.super_ware, s.super_prod);
            put_text(s.super_date, date_of(r.super_date, sizeof r.super_date));
            if (using_da0650()) {
                split_key(std::string_view(x.stsup2, 22), s.super_ware2, s.super_prod2);
                put_text(s.super_date2, date_of(x.stesupdt, sizeof x.stesupdt));
                put_text(s.super_date3, date_of(x.stsup2dt, sizeof x.stsup2dt));
                put_text(s.super_date4, date_of(x.stesup2dt, sizeof x.stesup2dt));
            }
            // Numbers the alternatives that are filled in, in slot order and without gaps: with
            // slots 1 and 3 in use, row 1 shows "1" and row 3 shows "2". The count stops at 9
            // because the field holds one digit, so a tenth alternative shows no priority.
            int priority = 0;
            for (int j = 0; j < 10; ++j) {
                split_key(stock_alt_key(r, j + 1), s.alt_wh[j], s.alt_prod[j]);
                if (using_da0650() && !trim(stock_alt_key(r, j + 1)).empty() && priority < 9)
                    std::snprintf(s.alt_priority[j], sizeof s.alt_priority[j], "%1d", ++priority);
            }
            // A record without a positive revaluation date keeps an empty text, and datconv is not
            // called for it.
            if (r.last_revalued > 0) put_text(s.reval_date, datconv(r.last_revalued));
            std::snprintf(s.width, sizeof s.width, "%.9f", r.width);
            std::snprintf(s.length, sizeof s.length, "%.9f", r.length_);
            std::snprintf(s.height, sizeof s.height, "%.9f", r.height);
            std::snprintf(s.safety_days, sizeof s.safety_days, "%-20.0f", r.safety_days);
            std::snprintf(s.reorder_days, sizeof s.reorder_days, "%-20.0f", r.purchase_lead);
            std::snprintf(s.review_time, sizeof s.review_time, "%-20.0f", r.review_time);
            fmt_num(s.holding_cost, r.holding_cost, vdp);
            fmt_num(s.setup_cost, r.setup_cost, vdp);
            fmt_num(s.inspection_qty, r.uninspected, dp);
            // The spare arrays count from 0, but stock_series_get numbers its elements from 1,
            // hence k + 1. The loops over months, periods and demand below shift in the same way.
            for (int k = 0; k < 5; ++k) {
                fmt_num(s.qty_spare[k], stock_series_get(r, stock_series::qty_spare, k + 1), dp);
                fmt_num(s.val_spare[k], stock_series_get(r, stock_series::val_spare, k + 1), vdp);
            }
            const double allocated = spall_allocated_total(r);
            fmt_num(s.physical, r.units, dp);
            fmt_num(s.allocated, allocated, dp);
            fmt_num(s.back, r.back_order_qty, dp);
            fmt_num(s.forward, r.forward_order_qty, dp);
            // With project reservations on, the reserved figure comes from proj_res_qty, otherwise
            // from reserved_qty. The two are alternatives and are never added together.
            const bool project_res = using_pr_da0558() != 0;
            const double reserved = project_res ? x.proj_res_qty : x.reserved_qty;
            if (using_da0481() || project_res) fmt_num(s.reserved_qty, reserved, dp);
            // Free stock is the physical quantity less what is allocated, less uninspected stock
            // when that may not be used, less one of the two reserved figures. With 100 units, 30
            // allocated, 10 uninspected and forbidden, and 5 reserved for projects, 55 are free.
            // The result may be negative and is shown as such.
            double free = r.units - allocated;
            if (st.inspect_forbidden) free -= r.uninspected;
            if (project_res) free -= x.proj_res_qty;
            else if (using_da0481()) free -= x.reserved_qty;
            fmt_num(s.free, free, dp);
            // The site's own free-stock formula works on the stock row alone. The reserved
            // quantity lives in the extension row, so it is added or subtracted afterwards
            // according to its own sign in res_formula; any other sign leaves it out.
            if (*st.formula) {
                double f = fqty_formula_eval(st.formula_letters, st.formula_signs, r);
                if (using_da0481() && st.res_formula == '+') f += x.reserved_qty;
                if (using_da0481() && st.res_formula == '-') f -= x.reserved_qty;
                fmt_num(s.formula_free, f, dp);
            }
            // The value is worked out for an enquiry only, because calc_value may have to read all
            // queue rows of the item.
            if (st.enquiry) calc_value(st);
            fmt_num(s.average_sales, r.average_sales, dp);
            // A negative tolerance leaves the text empty, while 0 shows as "0.00", so the two can
            // be told apart on the screen.
            if (r.stock_take_tolerance >= 0)
                std::snprintf(s.stock_take_tolerance, sizeof s.stock_take_tolerance, "%-20.2f", r.stock_take_tolerance);
            for (int k = 0; k < 3; ++k) fmt_num(s.month_sales[k], stock_series_get(r, stock_series::month_sales, k + 1), dp);
            // The rows on the form do not follow the order in which the categories are stored. Row
            // 3 shows category 6 and row 6 shows category 3, and rows 7 and 8 show categories 8
            // and 7; the other rows match. Month and year figures use the same table, so a row
            // always speaks of one category.
            static constexpr int category_of_row[10] = {1, 2, 6, 4, 5, 3, 8, 7, 9, 10};
            for (int k = 0; k < 10; ++k) {
                fmt_num(s.month_to_date[k], stock_series_get(r, stock_series::month_to_date, category_of_row[k]), dp);
                fmt_num(s.year_to_date[k], stock_series_get(r, stock_series::year_to_date, category_of_row[k]), dp);
            }
            for (int p = 0; p < 13; ++p) {
                fmt_num(s.demand[p], stock_series_get(r, stock_series::period_demand, p + 1), dp);
                fmt_num(s.issues[p], stock_series_get(r, stock_series::issues, p + 1), dp);
                fmt_num(s.issues_value[p], stock_series_get(r, stock_series::issues_value, p + 1), vdp);
            }
        }
        // Both: the figures that a new record shows from its defaults.
        fmt_num(s.purchase_factor, r.purchase_factor, 9);
        fmt_num(s.selling_factor, r.selling_factor, 9);
        std::snprintf(s.expected_yield, sizeof s.expected_yield, "%6.2f", r.expected_yield);
        std::snprintf(s.inspection_yield, sizeof s.inspection_yield, "%6.2f", r.inspection_yield);
        std::snprintf(s.batches_received, sizeof s.batches_received, "%10d", r.batches_received);
        std::snprintf(s.inspection_cycle, sizeof s.inspection_cycle, "%-10d", r.inspection_cycle);
        if (using_da0199()) {
            std::snprintf(s.sample_percent, sizeof s.sample_percent, "%6.2f", x.percent);
            std::snprintf(s.batches_passed, sizeof s.batches_passed, "%10.0f", x.batpass);
            fmt_num(s.quantity_passed, x.qtypass, stkcr_qty_decimals(st));
        }
        // getinitval reads from the form in use, so the main form is selected first. A unit
        // already in the record is kept, and an initial value that is missing or empty changes
        // nothing.
        if (!st.exists) {
            // The initial values of the form for the units and traceability.
            useform(stkcr_main_form(st));
            char init[24];
            if (trim(field_text(st.rec.unit_code)).empty() && getinitval("unit", init) == 0 && *init)
                field_set(st.rec.unit_code, init);
            if (trim(field_text(st.rec.purchase_units)).empty() && getinitval("purchase_units", init) == 0 && *init)
                field_set(st.rec.purchase_units, init);
            if (trim(field_text(st.rec.selling_units)).empty() && getinitval("selling_units", init) == 0 && *init)
                field_set(st.rec.selling_units, init);
        }
        // The last resort for the unit, reached by existing records as well as new ones. For a new
        // record the order is therefore the value already in the row, then the form's initial
        // value, then the default code. The default goes into the row in memory; nothing is
        // written to file here.
        if (trim(field_text(st.rec.unit_code)).empty()) {
            char unit[8] = {};
            unit_default_code(unit);
            field_set(st.rec.unit_code, rtrim(unit));
        }
        // The four amounts and four numbers are separate columns of the site row. They are
        // gathered into small arrays so that one index serves the column and its text. Without a
        // site row the texts stay empty.
        if (st.site_ext && st.site_exists) {
            for (int k = 0; k < 4; ++k) {
                const double money[4] = {st.site.money1, st.site.money2, st.site.money3, st.site.money4};
                const int number[4] = {st.site.number1, st.site.number2, st.site.number3, st.site.number4};
                std::snprintf(s.money[k], sizeof s.money[k], "%12.2f", money[k]);
                std::snprintf(s.number[k], sizeof s.number[k], "%6d", number[k]);
            }
        }
        if (using_da0618()) std::snprintf(st.batw_max_order, sizeof st.batw_max_order, "%7.0f", st.batw.max_order_qty);
        // All period marks are cleared before the current one is set, so at most one period
        // carries the "*". Period 5 marks element 4, and a current period outside 1 to 13 marks
        // none.
        for (auto& a : s.period_asteroid) a[0] = '\0';
        if (st.current_period >= 1 && st.current_period <= 13) field_set(s.period_asteroid[st.current_period - 1], "*");

        // The remembered values of the validation.
        stkcr_remembered& m = st.memo;
        field_set(m.bin, rtrim(field_text(r.standard_bin)));
        field_set(m.traceability, field_text(r.traceability));
        for (int j = 0; j < 10; ++j) field_set(m.alternatives[j], stock_alt_key(r, j + 1));
        field_set(m.super_key, stock_super_key(r));
        field_set(m.super_key2, std::string_view(x.stsup2, 22));
        // Both cost arrays use the same order: labour, material, overhead, subcontract and then
        // the total. Index 4 is thus standard_cost in one and current_cost in the other. A change
        // to this order has to be made wherever the arrays are read.
        m.standard[0] = r.standard_labour;
        m.standard[1] = r.std_mat_cost;
        m.standard[2] = r.standard_ohead;
        m.standard[3] = r.standard_subcon;
        m.standard[4] = r.standard_cost;
        m.current[0] = r.current_labour;
        m.current[1] = r.current_material;
        m.current[2] = r.current_overhead;
        m.current[3] = r.current_subcontrac;
        m.current[4] = r.current_cost;
        return gosub_return(st.stack);
    });
}

// ---------------------------------------------------------------- binding

namespace {

// Takes the initial values of the forms for a new record, once per key.
void take_initial_values(stkcr_state& st) {
    if (st.exists || st.initial_values_taken) return;
    stock_row& r = st.rec;
    stock_x& x = st.x;
    char v[48];
    // Copies one initial value from the form in use. A field for which the form has none, or an
    // empty one, is left as it is, which is why fixed defaults can be applied after the form has
    // been asked. All calls share the buffer v, so the value is copied out at once.
    auto init = [&](const char* field, char* out, size_t size) {
        if (getinitval(field, v) == 0 && *v) field_set(out, size, v);
    };
    const std::string main = stkcr_main_form(st);
    // When the main form is not open its fields are passed over, but the other forms and the fixed
    // defaults below still apply.
    const bool main_open = useform(main) == 0;
    if (main_open) {
        init("bin", r.standard_bin, sizeof r.standard_bin);
        init("product_group_1", r.pgroup_a, sizeof r.pgroup_a);
        init("product_group_2", r.pgroup_b, sizeof r.pgroup_b);
        init("product_group_3", r.pgroup_c, sizeof r.pgroup_c);
        init("product_group_4", x.stanald, sizeof x.stanald);
        init("product_group_5", x.stanale, sizeof x.stanale);
        init("product_group_6", x.stanalf, sizeof x.stanalf);
        init("st_nl_cat", r.st_nl_cat, sizeof r.st_nl_cat);
        init("sales_cat", r.sales_cat, sizeof r.sales_cat);
        init("purch_cat", r.purch_cat, sizeof r.purch_cat);
        init("vat_type", r.vat_type, sizeof r.vat_type);
        init("discount_code", r.discount_code, sizeof r.discount_code);
        init("pop_discount_code", r.pop_discount_code, sizeof r.pop_discount_code);
        // Goes into the display string and not into the number in the row, because the string is
        // what the field is bound to. The external life, lead time, inspection cycle, order
        // quantity and rounding are treated the same way.
        init("shelf_life", st.s.shelf_life, sizeof st.s.shelf_life);
        init("bulk_issue", r.bulk_issue, sizeof r.bulk_issue);
        if (using_da0533()) init("delivery_qty_tol", x.delivery_qty_tol, sizeof x.delivery_qty_tol);
        if (using_da0534_alias()) init("call_off_qty_tol", x.call_off_qty_tol, sizeof x.call_off_qty_tol);
        if (using_da0740()) init("xtern_life", st.s.xtern_life, sizeof st.s.xtern_life);
    }
    // A fixed default for a form that gives no initial value. The same pattern follows for the
    // planning codes, and it works only after the forms have been asked, since a default set
    // earlier would be replaced or would hide an empty field.
    if (rtrim(field_text(r.bulk_issue)).empty()) field_set(r.bulk_issue, "N");
    // The other pages' initial values, each form opened for it and closed.
    auto from_form = [&](const char* form, auto&& take) {
        const bool was_open = std::strcmp(st.page_form, form) == 0;
        if (openform(form) != 0) return;
        take();
        if (!was_open) closform(form);
    };
    if (using_da0199())
        from_form("alternatives", [&] { init("revision_num", x.revision, sizeof x.revision); });
    from_form("bom_details", [&] {
        init("std_price", st.s.std_price, sizeof st.s.std_price);
        // The price is also turned into a number at once, so the row already holds it before the
        // page with this field has been shown. With no initial value the string is still empty and
        // numval is given an empty text.
        r.price = numval(trim(st.s.std_price));
    });
    from_form("mrp_details", [&] {
        init("lead_time", st.s.lead_time, sizeof st.s.lead_time);
        init("inspection_cycle", st.s.inspection_cycle, sizeof st.s.inspection_cycle);
        init("mrp_batching_mode", r.mrp_batching, sizeof r.mrp_batching);
        init("mrp_safe", r.mrp_safety, sizeof r.mrp_safety);
        init("make_or_buy", r.make_or_buy, sizeof r.make_or_buy);
        init("econ_order_qty", st.s.econ_order_qty, sizeof st.s.econ_order_qty);
        init("reorder_rounding", st.s.reorder_rounding, sizeof st.s.reorder_rounding);
        if (using_da0199()) init("approved_suppliers", x.approved, sizeof x.approved);
    });
    // These defaults stand outside the form's block, so they hold even when mrp_details cannot be
    // opened.
    if (rtrim(field_text(r.mrp_batching)).empty()) field_set(r.mrp_batching, "Q");
    if (rtrim(field_text(r.mrp_safety)).empty()) field_set(r.mrp_safety, "R");
    if (rtrim(field_text(r.make_or_buy)).empty()) field_set(r.make_or_buy, "A");
    if (using_da0199() && rtrim(field_text(x.approved)).empty()) field_set(x.approved, "N");
    if (st.wp) wp_default_structure(&r, &x);
    // from_form has made other forms current in the meantime, so the main form is selected again.
    if (main_open) useform(main);
    // Set at the very end and not reset in this function, so the next key needs it cleared before
    // its own initial values can be taken.
    st.initial_values_taken = true;
}

}  // namespace

// Decides whether the serial number indicator may be typed. Records with 'S' always show it, and
// those with 'P' do while serial numbers on purchase orders are in use. Otherwise the item must be
// kept on a queue and have no stock; then it is shown if no queue row remains or if traceability
// is 'B' or 'F'. The last path runs is_on_queue and so changes errcode.
bool stkcr_serial_bindable(stkcr_state& st) {
    const char serial = st.rec.serial_numbered[0];
    if (serial == 'S') return true;
    if (serial == 'P' && stock_po_serials_on()) return true;
    if (st.queue_letter == ' ' || st.rec.units != 0) return false;
    is_on_queue(st);
    const char trace = st.rec.traceability[0];
    // is_on_queue answers through errcode: 0 means that a row was found, so a non-zero value here
    // means that the queue holds nothing for the item.
    return errcode != 0 || trace == 'B' || trace == 'F';
}

namespace {

// The walk over the record's fields in the form's order: each is numbered
// and handed to the visitor with its buffer and format.
struct field_binder {
    stkcr_state& st;
    const stkcr_field_visitor& visit;
    // Counts the fields handed out so far. The first add makes it 1, so 0 is never the number of a
    // field.
    int n = 0;
    char qf[12] = {};  // quantities, at the product's decimals
    const char* vf = "";
    const char* wf = "";
    const char* unit_fmt = "";
    // The next field: its number.
    int add(const char* name, const field_ref& ref, const char* fmt, int row = 0) {
        ++n;
        visit(n, name, row, ref, fmt);
        return n;
    }
};

// The product's description, units, weights, levels, due date, bin and
// costs.
void bind_product_and_levels(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stock_x& x = b.st.x;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    const char* qf = b.qf;
    const char* vf = b.vf;
    const char* wf = b.wf;
    const char* unit_fmt = b.unit_fmt;
    f.description = b.add("description", r.description, "S20");
    b.add("long_description", r.long_description, "S40");
    // Optional fields take a number only when their module is on, and this moves all fields after
    // them. The unit is field 3 with neither of these two, 4 with one of them and 5 with both.
    // Code that needs a field must therefore use the number kept in st.f, never a constant.
    if (st.pr) f.pr_expense_code = b.add("pr_expense_code", st.prex.expense_code, "S20");
    if (using_bm_prpost()) f.pr_category_code = b.add("pr_category_code", x.material_category, "S10");
    f.unit = b.add("unit", r.unit_code, unit_fmt);
    b.add("alpha_code", r.alpha_code, "S10");
    f.weight = b.add("weight", s.weight, wf);
    f.weight_lo = b.add("weight_lo", s.weight_lo, wf);
    f.number_of_dp = b.add("number_of_dp", r.number_of_dp, "S1");
    f.lead_time = b.add("lead_time", s.lead_time, "N20.5");
    f.level = b.add("level", s.level, qf);
    f.warning_level = b.add("warning_level", s.warning_level, qf);
    f.max_level = b.add("max_level", s.max_level, qf);
    f.econ_order_qty = b.add("econ_order_qty", s.econ_order_qty, qf);
    // With purchase orders in use the quantity on order cannot be typed here; enquire_flds still
    // shows it in either case.
    if (!st.po) b.add("on_order", s.on_order, qf);
    f.date_due = b.add("date_due", r.delivery_date, "D8");
    f.bin = b.add("bin", r.standard_bin, "S10");
    b.add("expected_cost", s.expected_cost, vf);
    f.last_cost = b.add("last_cost", s.last_cost, vf);
    b.add("std_price", s.std_price, vf);
    if (using_da0418()) f.wholesale_price = b.add("wholesale_price", s.wholesale_price, vf);
}

// Its product groups, the units it is sold, bought and despatched in, and
// its buyer.
void bind_groups_and_units(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stock_x& x = b.st.x;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    const char* vf = b.vf;
    const char* unit_fmt = b.unit_fmt;
    f.product_group[0] = b.add("product_group_1", r.pgroup_a, "S10");
    f.product_group[1] = b.add("product_group_2", r.pgroup_b, "S10");
    f.product_group[2] = b.add("product_group_3", r.pgroup_c, "S10");
    // Groups 4 to 6 are stored in the extension row, unlike the first three, and are bound when
    // either option is on. Without both options their numbers in f are not set by this walk.
    if (using_da0512() || using_da0263()) {
        f.product_group[3] = b.add("product_group_4", x.stanald, "S10");
        f.product_group[4] = b.add("product_group_5", x.stanale, "S10");
        f.product_group[5] = b.add("product_group_6", x.stanalf, "S10");
    }
    f.selling_units = b.add("selling_units", r.selling_units, unit_fmt);
    f.selling_factor = b.add("selling_factor", s.selling_factor, "N20.9");
    if (using_da0483()) b.add("assess_value", s.assess_value, vf);
    f.purchase_units = b.add("purchase_units", r.purchase_units, unit_fmt);
    f.purchase_factor = b.add("purchase_factor", s.purchase_factor, "N20.9");
    f.despatch_units = b.add("despatch_units", r.despatch_units, unit_fmt);
    f.despatch_unit_usage = b.add("despatch_unit_usage", r.despatch_unit_usage, "U1");
    if (st.po) {
        f.buyid = b.add("buyid", r.buyer, "S8");
        f.showdet = b.add("showdet", r.showdet, "S1");
    }
}

// Its categories, VAT type and discount codes, shelf life, traceability,
// stock type and serial numbers.
void bind_categories(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    f.st_nl_cat = b.add("st_nl_cat", r.st_nl_cat, "S3");
    b.add("sales_cat", r.sales_cat, "S3");
    b.add("purch_cat", r.purch_cat, "S3");
    f.vat_type = b.add("vat_type", r.vat_type, narr_code_fmt("005"));
    b.add("abc_cat", r.abc_category, "U1");
    b.add("discount_code", r.discount_code, "S8");
    b.add("pop_discount_code", r.pop_discount_code, "S8");
    f.shelf_life = b.add("shelf_life", s.shelf_life, "N20.5");
    f.bulk_issue = b.add("bulk_issue", r.bulk_issue, "U1");
    f.traceability = b.add("traceability", r.traceability, "U1");
    if (using_da0740()) f.xtern_life = b.add("xtern_life", s.xtern_life, "N10");
    // The stock type can be entered only while the record is being created. For an existing record
    // the field gets no number, and those after it move up by one.
    if (!st.exists) f.stock_type = b.add("stock_type", r.stock_type, "S1");
    // The answer depends on the record's units, traceability and queue at this moment, so the
    // numbers after this field can differ between two walks for the same key.
    if (stkcr_serial_bindable(st)) f.serial_ind = b.add("serial_ind", r.serial_numbered, "U1");
}

// The products that supersede it and its alternatives.
void bind_supersession(field_binder& b) {
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    f.super_ware = b.add("super_ware", s.super_ware, "S2");
    b.add("super_prod", s.super_prod, "S20");
    f.super_date = b.add("super_date", s.super_date, "D8");
    if (using_da0650()) {
        f.super_date2 = b.add("super_date2", s.super_date2, "D8");
        f.super_ware2 = b.add("super_ware2", s.super_ware2, "S2");
        b.add("super_prod2", s.super_prod2, "S20");
        f.super_date3 = b.add("super_date3", s.super_date3, "D8");
        f.super_date4 = b.add("super_date4", s.super_date4, "D8");
    }
    // Warehouse and product alternate, so with alt_wh of row 1 as field n, its product is n + 1
    // and the warehouse of row 2 is n + 2. The cursor thus moves through one alternative before
    // the next. The buffer size is passed explicitly for each array element.
    for (int j = 0; j < 10; ++j) {
        f.alt_wh[j] = b.add("alt_wh", field_ref(s.alt_wh[j], sizeof s.alt_wh[j]), "S2", j + 1);
        f.alt_prod[j] = b.add("alt_prod", field_ref(s.alt_prod[j], sizeof s.alt_prod[j]), "S20", j + 1);
    }
    // The priorities come in a loop of their own, so their numbers follow those of all ten pairs
    // and do not fall between them.
    if (using_da0650())
        for (int j = 0; j < 10; ++j)
            f.alt_priority[j] = b.add("alt_priority", field_ref(s.alt_priority[j], sizeof s.alt_priority[j]), "S1", j + 1);
}

// Its dimensions, drawing, catalogue, model, package and shipping
// category.
void bind_dimensions(field_binder& b) {
    stock_row& r = b.st.rec;
    stock_x& x = b.st.x;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    f.width = b.add("width", s.width, "N20.");
    b.add("width_unit", r.width_units, "S4");
    f.length = b.add("length", s.length, "N20.");
    b.add("length_unit", r.length_units, "S4");
    f.height = b.add("height", s.height, "N20.");
    b.add("height_unit", r.height_units, "S4");
    b.add("drawing", r.drawing_no, "S20");
    b.add("catalogue", r.catalogue_no, "S20");
    if (using_rb() || using_da0476()) f.model_number = b.add("model_number", x.model_number, "S10");
    if (using_da0476()) f.fa_integration = b.add("fa_integration", x.fa_integration, "S1");
    f.package = b.add("package", r.package, narr_code_fmt("019"));
    b.add("shipcat", r.shipcat, "S10");
    if (using_da0199()) b.add("revision_num", x.revision, "S10");
}

// Its standard and current costs with their on-costs, and how it is
// taxed.
void bind_costs(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    const char* vf = b.vf;
    // With weighted costs the standard costs are not offered for entry, and the same test removes
    // std_freeze in bind_planning_and_inspection. The current costs below stay open to entry.
    if (!st.weighted_cost) {
        f.std_mat_cost = b.add("std_mat_cost", s.std_mat_cost, vf);
        f.std_oh_cost = b.add("std_oh_cost", s.std_oh_cost, vf);
        f.std_lab_cost = b.add("std_lab_cost", s.std_lab_cost, vf);
        f.std_sub_cost = b.add("std_sub_cost", s.std_sub_cost, vf);
        f.standard_cost = b.add("standard_cost", s.standard_cost, vf);
    }
    if (!using_da0263()) f.vat_ind = b.add("vat_ind", r.vat_ind, "U1");
    // The tax basis has no buffer in the state, because aus_stock_tax handles it. It takes its
    // number by hand and is passed with an empty reference; set_flds recognises it by name and
    // enquire_flds puts its text separately. A new visitor has to allow for this field.
    if (using_da0418()) {
        ++b.n;
        f.tax_basis = b.n;
        b.visit(b.n, "tax_basis", 0, field_ref(), "");
    }
    f.cur_mat_cost = b.add("cur_mat_cost", s.cur_mat_cost, vf);
    f.cur_oh_cost = b.add("cur_oh_cost", s.cur_oh_cost, vf);
    f.cur_lab_cost = b.add("cur_lab_cost", s.cur_lab_cost, vf);
    f.cur_sub_cost = b.add("cur_sub_cost", s.cur_sub_cost, vf);
    b.add("std_mat_oncost", s.std_mat_oncost, "N9.2");
    b.add("std_oh_oncost", s.std_oh_oncost, "N9.2");
    b.add("std_lab_oncost", s.std_lab_oncost, "N9.2");
    b.add("std_subcon_oncost", s.std_subcon_oncost, "N9.2");
}

// How it is planned and reordered, inspected, its spare quantities and
// values, and its tolerances.
void bind_planning_and_inspection(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stock_x& x = b.st.x;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    const char* qf = b.qf;
    const char* vf = b.vf;
    f.make_or_buy = b.add("make_or_buy", r.make_or_buy, "U1");
    f.mrp_batching_mode = b.add("mrp_batching_mode", r.mrp_batching, "U1");
    f.reorder_rounding = b.add("reorder_rounding", s.reorder_rounding, qf);
    f.mrp_safe = b.add("mrp_safe", r.mrp_safety, "U1");
    f.pref_supplier = b.add("pref_supplier", r.prefered_supplier, "S8");
    f.last_supplier = b.add("last_supplier", r.last_supplier, "S8");
    if (using_da0199()) f.approved_suppliers = b.add("approved_suppliers", x.approved, "U1");
    b.add("safety_days", s.safety_days, "N20.0");
    b.add("reorder_days", s.reorder_days, "N20.0");
    b.add("review_time", s.review_time, "N20.0");
    b.add("holding_cost", s.holding_cost, vf);
    b.add("inspection_qty", s.inspection_qty, qf);
    f.expected_yield = b.add("expected_yield", s.expected_yield, "N6.2");
    f.setup_cost = b.add("setup_cost", s.setup_cost, vf);
    f.inspection_cycle = b.add("inspection_cycle", s.inspection_cycle, "N6.2");
    // These DA0199 fields lie on both sides of inspection_yield, so the option is tested twice to
    // keep the order of entry.
    if (using_da0199()) {
        f.batches_passed = b.add("batches_passed", s.batches_passed, "N10.0");
        f.quantity_passed = b.add("quantity_passed", s.quantity_passed, qf);
    }
    f.inspection_yield = b.add("inspection_yield", s.inspection_yield, "N6.2");
    if (using_da0199()) {
        b.add("sample_plan", x.plan, "S20");
        f.sample_percent = b.add("sample_percent", s.sample_percent, "N6.2");
    }
    // All five quantities come before the five values, and not in pairs as the alternatives do, so
    // quantity 1 and value 1 lie five numbers apart.
    for (int k = 0; k < 5; ++k) b.add("qty_spare", field_ref(s.qty_spare[k], sizeof s.qty_spare[k]), qf, k + 1);
    for (int k = 0; k < 5; ++k) b.add("val_spare", field_ref(s.val_spare[k], sizeof s.val_spare[k]), vf, k + 1);
    f.reorder_freeze = b.add("reorder_freeze", r.reorder_freeze, "U1");
    if (!st.weighted_cost) f.std_freeze = b.add("std_freeze", r.freeze_standard, "U1");
    f.stock_take_tolerance = b.add("stock_take_tolerance", s.stock_take_tolerance, "N20.2");
    if (using_da0533()) f.delivery_qty_tol = b.add("delivery_qty_tol", x.delivery_qty_tol, "S30");
    if (using_da0534_alias()) f.call_off_qty_tol = b.add("call_off_qty_tol", x.call_off_qty_tol, "S30");
}

// Its MPS type and article numbers.
void bind_eans(field_binder& b) {
    stkcr_state& st = b.st;
    stock_row& r = b.st.rec;
    stock_x& x = b.st.x;
    stkcr_fields& f = b.st.f;
    const char* unit_fmt = b.unit_fmt;
    b.add("mps_type", r.MPS_type, "S1");
    if (using_da0658()) {
        // Each article number is followed directly by its check digit, whose name is the field's
        // own with "_chk" added. Only the number of the code is kept in f; the check digit is
        // always the next one. The name is built in a buffer that lasts for one turn of the loop,
        // so a visitor that wants it later must copy it.
        ean_entry* eans[4] = {&st.eans.receipt, &st.eans.stock, &st.eans.despatch, &st.eans.consumer};
        for (int k = 0; k < 4; ++k) {
            char check[32];
            std::snprintf(check, sizeof check, "%s_chk", ean_field_name(eans[k]->type));
            f.ean[k] = b.add(ean_field_name(eans[k]->type), eans[k]->code, "S13");
            b.add(check, eans[k]->check_digit, "S1");
        }
        f.consumer_unit = b.add("consumer_unit", x.consumer_unit, unit_fmt);
    }
}

// The batch details of DA0618.
void bind_batch_details(field_binder& b) {
    stkcr_state& st = b.st;
    stkcr_fields& f = b.st.f;
    if (using_da0618()) {
        stbatw_row& batch = st.batw;
        b.add("rel_memo", batch.rel_memo, "S10");
        b.add("rel_date", batch.rel_date, "S8");
        b.add("ECN_issue_memo", batch.ECN_issue_memo, "S10");
        b.add("ECN_issue_date", batch.ECN_issue_date, "S8");
        b.add("ECN_can_memo", batch.ECN_can_memo, "S10");
        b.add("ECN_can_date", batch.ECN_can_date, "S8");
        b.add("exp_asset", batch.exp_asset, "S1");
        b.add("file_letter", batch.file_letter, "S1");
        f.item_stat = b.add("item_stat", batch.item_stat, "S2");
        b.add("plant_in_date", batch.plant_in_date, "S8");
        b.add("plant_out_date", batch.plant_out_date, "S8");
        b.add("pref_part", batch.pref_part, "S2");
        b.add("ECCN", batch.ECCN, "S5");
        b.add("proc_cntl", batch.proc_cntl, "S2");
        b.add("para_code", batch.para_code, "S6");
        b.add("freq_item", batch.freq_item, "S1");
        b.add("GVT_comm", batch.GVT_comm, "S5");
        b.add("import_code", batch.import_code, "S10");
        b.add("trace_loc", batch.trace_loc, "S2");
        b.add("date_last_cycle", batch.date_last_cycle, "S8");
        b.add("date_next_cycle", batch.date_next_cycle, "S8");
        b.add("issue_code", batch.issue_code, "S1");
        // The batch row holds this quantity as a number, so the field is bound to the text that
        // set_strings made of it. The other batch fields are bound to the row directly.
        b.add("max_order_qty", st.batw_max_order, "N7");
    }
}

// Its packaging and the site's own extension of the record.
void bind_site_extension(field_binder& b) {
    stkcr_state& st = b.st;
    stock_x& x = b.st.x;
    stkcr_strings& s = b.st.s;
    stkcr_fields& f = b.st.f;
    if (st.wp) {
        f.recover = b.add("recover_packaging", x.recover, "S1");
        f.default_structure = b.add("default_structure", x.structure, "S10");
    }
    if (st.site_ext) {
        bsstockext_row& e = st.site;
        b.add("obsolete", e.obsolete, "U1");
        b.add("master_prod", e.master_prod, "U1");
        // The numbered columns are separate members of the row, and the pointers let one loop bind
        // them. The size of the first column is given for all six, in the dates and in the spares,
        // so the columns of a group have to stay equally wide.
        char* dates[6] = {e.date_field1, e.date_field2, e.date_field3, e.date_field4, e.date_field5, e.date_field6};
        char* spares[6] = {e.spare1, e.spare2, e.spare3, e.spare4, e.spare5, e.spare6};
        for (int k = 0; k < 6; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "date_field%d", k + 1);
            b.add(name, field_ref(dates[k], sizeof e.date_field1), "D8");
        }
        for (int k = 0; k < 6; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "spare%d", k + 1);
            b.add(name, field_ref(spares[k], sizeof e.spare1), "S10");
        }
        // Amounts and numbers are bound to the texts in st.s, whose "%12.2f" and "%6d" match the
        // widths of the formats here.
        for (int k = 0; k < 4; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "money%d", k + 1);
            b.add(name, field_ref(s.money[k], sizeof s.money[k]), "N12.2");
        }
        for (int k = 0; k < 4; ++k) {
            char name[16];
            std::snprintf(name, sizeof name, "number%d", k + 1);
            b.add(name, field_ref(s.number[k], sizeof s.number[k]), "N6.0");
        }
    }
}

}  // namespace

// The one place where the order of the fields is fixed. Entry and enquiry both pass through it,
// and each pass sets the numbers in st.f and the count again. A field added in the middle moves
// all later ones, which is harmless to code that takes its numbers from st.f. The visitor is
// called during the walk and must not keep the binder's format texts, as qf ends with this
// function.
void stkcr_visit_fields(stkcr_state& st, const stkcr_field_visitor& visit) {
    field_binder b{.st = st, .visit = visit};
    // Three decimals give "N20.3", matching the width of 20 and the decimals with which
    // set_strings prints the quantities.
    std::snprintf(b.qf, sizeof b.qf, "N20.%d", stkcr_qty_decimals(st));
    b.vf = st.val_field;
    b.wf = st.wgt_field;
    b.unit_fmt = st.multi_unit ? "S6" : "S10";
    bind_product_and_levels(b);
    bind_groups_and_units(b);
    bind_categories(b);
    bind_supersession(b);
    bind_dimensions(b);
    bind_costs(b);
    bind_planning_and_inspection(b);
    bind_eans(b);
    bind_batch_details(b);
    bind_site_extension(b);
    // Fields are numbered without gaps, so the last number is also how many were bound.
    st.bind_count = b.n;
}

// Binds the record to the form in use for entry. set_strings has to run first, because most
// numeric fields are bound to the texts it fills, and the initial values of a new record are
// written over those texts here, before any field is bound.
void set_flds(stkcr_state& st) {
    gosub(st.stack, "set_flds", [&] {
        // A copy of the form's name, taken before take_initial_values selects other forms. Without
        // putting it back the fields would be bound on whichever form was used last.
        const std::string form = _useform;
        take_initial_values(st);
        if (!form.empty()) useform(form);
        stkcr_visit_fields(st, [&](int n, const char* name, int row, const field_ref& ref, const char* fmt) {
            // aus_stock_tax binds its own field under the number that the walk reserved, so
            // validation can still return to it by f.tax_basis.
            if (std::strcmp(name, "tax_basis") == 0) {
                aus_stock_tax(st.key, AUS_BIND, nullptr, n);
                return;
            }
            usefield(n, name, row, ref, fmt);
        });
        return gosub_return(st.stack);
    });
}

// Shows the record without binding anything for entry. The walk puts the fields that entry would
// have, and the calls after it add the figures that cannot be typed, such as free stock, and those
// whose binding depends on an option. A field put twice ends with the later text. set_strings must
// have run with st.enquiry set, or the stock value stays empty.
void enquire_flds(stkcr_state& st) {
    gosub(st.stack, "enquire_flds", [&] {
        const char* form = st.page_form;
        stkcr_visit_fields(st, [&](int, const char* name, int row, const field_ref& ref, const char*) {
            // Passes over references without a text buffer, which is how the tax basis arrives; it
            // is put further down.
            if (ref.kind != field_ref::text || !ref.ptr) return;
            // The size goes with the pointer because the fields of a row need not end with a zero
            // byte. Only trailing blanks are removed, so numbers keep the leading blanks that
            // align them.
            const std::string text(field_text(static_cast<const char*>(ref.ptr), ref.size));
            if (row > 0)
                putarray(form, name, row, rtrim(text));
            else
                putfield(form, name, rtrim(text));
        });
        const stkcr_strings& s = st.s;
        putfield(form, "physical", s.physical, "allocated", s.allocated, "back", s.back, "forward", s.forward,
                 "on_order", s.on_order);
        putfield(form, "uninspected", s.inspection_qty, "reserved_qty", s.reserved_qty, "free", s.free, "formula",
                 st.formula, "formula_free", s.formula_free);
        putfield(form, "value", s.value, "last_checked", date_of(st.rec.stock_take_date, 9), "last_issued",
                 date_of(st.rec.last_issue_date, 9), "next_receipt", date_of(st.rec.delivery_date, 9));
        putfield(form, "stock_take_tolerance", s.stock_take_tolerance, "reorder_freeze",
                 field_text(st.rec.reorder_freeze), "std_freeze", field_text(st.rec.freeze_standard));
        putfield(form, "average_sales", s.average_sales);
        if (using_da0658()) putfield(form, "consumer_unit", field_text(st.x.consumer_unit));
        if (using_da0533()) putfield(form, "delivery_qty_tol", field_text(st.x.delivery_qty_tol));
        if (using_da0534_alias()) putfield(form, "call_off_qty_tol", field_text(st.x.call_off_qty_tol));
        if (using_da0418()) {
            putfield(form, "wholesale_price", s.wholesale_price, "whprice_label", fmsg("whprice_label"));
            putfield(form, "tax_basis", aus_stock_tax(st.key, AUS_GET, nullptr, 0));
        } else {
            // With the option off the field is emptied explicitly, so it does not keep a text from
            // before. The second set of supersession fields is treated the same way below.
            putfield(form, "tax_basis", "");
        }
        if (using_da0199()) putfield(form, "revision_num", field_text(st.x.revision));
        if (using_da0545()) putfield(form, "held_stock_prompt", fmsg("held_stock_prompt"), "held_stock", s.held_stock);
        // The queue's own value is shown beside the main one only with weighted costs. Without
        // them calc_value already gives the queue's total as the stock value, and the two figures
        // would be the same.
        if (st.queue_letter != ' ' && st.weighted_cost)
            putfield(form, "lf_value_msg", fmsg("lf_value_msg"), "lf_value", s.lf_value);
        if (st.po)
            putfield(form, "buyid", field_text(st.rec.buyer), "showdet", field_text(st.rec.showdet), "buyid_prompt",
                     fmsg("buyer_id"), "showdet_prompt", fmsg("level_of_detail"));
        if (using_da0476()) putfield(form, "fa_integration", field_text(st.x.fa_integration));
        if (!using_da0650())
            putfield(form, "super_date2", "", "super_ware2", "", "super_prod2", "", "super_date3", "", "super_date4", "");
        for (int k = 0; k < 3; ++k) putarray(form, "month_sales", k + 1, trim(s.month_sales[k]));
        for (int k = 0; k < 10; ++k) {
            putarray(form, "month_to_date", k + 1, trim(s.month_to_date[k]));
            putarray(form, "year_to_date", k + 1, trim(s.year_to_date[k]));
        }
        // Shows the periods that the year uses. set_strings fills 13 of them, so last_period must
        // not be higher than that.
        for (int p = 0; p < st.last_period; ++p) {
            putarray(form, "demand", p + 1, trim(s.demand[p]));
            putarray(form, "issues", p + 1, trim(s.issues[p]));
            putarray(form, "issues_value", p + 1, trim(s.issues_value[p]));
            putarray(form, "period_asteroid", p + 1, s.period_asteroid[p]);
            char no[4];
            // The remainder keeps the period to two digits, which fit the buffer with their
            // closing zero.
            std::snprintf(no, sizeof no, "%2d", (p + 1) % 100);
            putarray(form, "period_no", p + 1, no);
        }
        for (int k = 0; k < 10; ++k) {
            putarray(form, "alt_wh", k + 1, s.alt_wh[k]);
            putarray(form, "alt_prod", k + 1, s.alt_prod[k]);
        }
        if (st.site_ext) {
            const bsstockext_row& e = st.site;
            putfield(form, "obsolete", field_text(e.obsolete), "master_prod", field_text(e.master_prod));
        }
        return gosub_return(st.stack);
    });
}

// Leaves the stock value in s.value and the queue's total in s.lf_value. Take 10 units at a
// standard cost of 2.00 with queue rows of 4 at 1.50 and 6 at 1.75: the queue comes to 6.00 +
// 10.50 = 16.50. That is the value shown without weighted costs; with them the value is 20.00 and
// 16.50 appears separately.
void calc_value(stkcr_state& st) {
    gosub(st.stack, "calc_value", [&] {
        const stock_row& r = st.rec;
        double lf = 0;
        if (st.queue_letter != ' ') {
            const int h = FileOpen(FILE_STQUE, 1);
            char key[40];
            std::snprintf(key, sizeof key, "%s", st.key);
            stque_row q{};
            if (h >= 0) {
                // This read passes no buffer and its status is not looked at: it only places the
                // file at the bare stock key, and the rows themselves come from the next reads.
                // The loop ends at the first row whose leading bytes belong to another item, or
                // when a read fails.
                ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
                while (ARead(h, DBI_NEXT, key, 1, 0, &q, sizeof q) >= 0 &&
                       std::memcmp(q.stock_key, st.key, STOCK_KEY_LENGTH) == 0)
                    lf += pellround(q.unit_cost, st.value_decimals) * pellround(q.quantity, stkcr_qty_decimals(st));
            }
        }
        // Without a queue there are no cost layers to add up, and with weighted costs the standard
        // cost is the one that counts, so both take units times standard cost.
        const double value = st.queue_letter == ' ' || st.weighted_cost ? r.units * r.standard_cost : lf;
        fmt_num(st.s.value, value, st.value_decimals);
        fmt_num(st.s.lf_value, lf, st.value_decimals);
        return gosub_return(st.stack);
    });
}

// Answers in errcode: 0 when the item has at least one queue row, -1 when it has none, when the
// record uses no queue or when the queue cannot be opened. One row is enough, so it stops after
// the first and does not look at quantities.
void is_on_queue(stkcr_state& st) {
    gosub(st.stack, "is_on_queue", [&] {
        int answer = -1;
        if (st.queue_letter != ' ') {
            const int h = FileOpen(FILE_STQUE, 1);
            char key[40];
            std::snprintf(key, sizeof key, "%s", st.key);
            stque_row q{};
            if (h >= 0) {
                ARead(h, DBI_EQUAL, key, 1, 0, nullptr, 0);
                if (ARead(h, DBI_NEXT, key, 1, 0, &q, sizeof q) >= 0 &&
                    std::memcmp(q.stock_key, st.key, STOCK_KEY_LENGTH) == 0)
                    answer = 0;
            }
        }
        // The answer is held in a local variable and stored last, so whatever the reads leave in
        // errcode cannot replace it.
        errcode = answer;
        return gosub_return(st.stack);
    });
}

// ---------------------------------------------------------------- updates

void update_ec(stkcr_state& st) {
    gosub(st.stack, "update_ec", [&] {
        const st_ec_services* ec = stkcr_ec();
        if (!ec || !ec->decimals || !ec->item_read || !ec->item_save) return gosub_return(st.stack);
        int mass_decimals = 0, weight_option = 0;
        ec->decimals(&mass_decimals, &weight_option);
        if (!weight_option) return gosub_return(st.stack);
        char row[80] = {};
        if (!ec->item_read(st.key, row)) return gosub_return(st.stack);
        // Two settings with similar names meet here: the service's flag above says whether weights
        // are carried over at all, and this letter from the state says which weight.
        const char option = st.weight_option;
        // 'H' takes the weight, 'L' the low weight and any other letter the mean of both, so 3.0
        // and 2.0 give 2.5. If only one of them is filled in, the mean is half of it.
        const double mass = option == 'H' ? st.rec.weight
                            : option == 'L' ? st.rec.low_weight
                                            : (st.rec.weight + st.rec.low_weight) / 2;
        const double rounded = pellround(mass, mass_decimals);
        // The mass lies at byte 54 of the row and takes 8 bytes. It is copied bytewise because
        // that offset is not a multiple of 8, so the row cannot simply be addressed as a double
        // there. The other bytes go back as they were read.
        std::memcpy(row + 54, &rounded, sizeof rounded);
        if (!ec->item_save(row, 'R')) stkcr_side_failed_status(st, "row_ec");
        return gosub_return(st.stack);
    });
}

// Gives the record under target_key the prices and costs of the current one. Returns -1 when the
// target was rewritten and 0 otherwise, after a message or a reported failure, so the caller
// cannot tell the reasons for a 0 apart.
int copy_cost(stkcr_state& st, const char* target_key) {
    int done = 0;
    gosub(st.stack, "copy_cost", [&] {
        char key[32];
        std::snprintf(key, sizeof key, "%s", st.key);
        stock_row source{};
        // The source is read from file under st.key and not taken from st.rec, so changes that are
        // still unsaved in the state are not copied. The record has to be saved first.
        if (ARead(st.stock_read, DBI_EQUAL, key, 1, 0, &source, sizeof source) < 0) {
            fpopmsg("record_not_found", rtrim(st.key));
            return gosub_return(st.stack);
        }
        // Brings the target key to exactly 22 characters, blank-filled or cut, as the key of a
        // stock row needs. "01ABC" gets 17 blanks.
        std::snprintf(key, sizeof key, "%-22.22s", target_key);
        stock_row target{};
        // Read with a lock, because the whole row is written back and a change made by another
        // user in between would be lost. A locked target is reported and given up at once, without
        // the waiting that update_obs does.
        const int status = ARead(st.stock_update, DBI_EQUAL, key, 1, 1, &target, sizeof target);
        if (status == LOCKED) {
            fpopmsg("record_locked", rtrim(key));
            return gosub_return(st.stack);
        }
        if (status < 0) {
            fpopmsg("record_not_found", rtrim(key));
            return gosub_return(st.stack);
        }
        // Only prices, costs and on-costs are carried over. Quantities, levels and descriptions
        // stay those of the target, which is why its full row was read first. A new cost column in
        // the stock row has to be added to this list to be copied.
        target.price = source.price;
        target.standard_cost = source.standard_cost;
        target.current_cost = source.current_cost;
        target.expected_cost = source.expected_cost;
        target.standard_labour = source.standard_labour;
        target.standard_ohead = source.standard_ohead;
        target.std_mat_cost = source.std_mat_cost;
        target.standard_subcon = source.standard_subcon;
        target.current_material = source.current_material;
        target.current_labour = source.current_labour;
        target.current_overhead = source.current_overhead;
        target.current_subcontrac = source.current_subcontrac;
        target.std_mat_oncost = source.std_mat_oncost;
        target.std_lab_oncost = source.std_lab_oncost;
        target.std_oh_oncost = source.std_oh_oncost;
        target.std_subcon_oncost = source.std_subcon_oncost;
        target.setup_cost = source.setup_cost;
        target.holding_cost = source.holding_cost;
        target.wholesale_price = source.wholesale_price;
        if (ARewrite(st.stock_update, &target, sizeof target, 0) < 0) {
            stkcr_side_failed_status(st, "row_cost_copy");
            return gosub_return(st.stack);
        }
        // Reached only after the rewrite succeeded; every earlier exit leaves done at 0.
        done = -1;
        return gosub_return(st.stack);
    });
    return done;
}

// Asks whether the obsolete flag of this record should also be given to its family. It changes
// nothing itself. With no further family record after this one it returns false without asking, so
// false means either that there was nothing to ask about or that the clerk declined.
bool obs_family_confirmed(stkcr_state& st) {
    bool confirmed = false;
    gosub(st.stack, "update_obs", [&] {
        // A family is the warehouse plus the first family_length characters of the product: a
        // length of 6 compares the first 8 bytes of the key. The prefix is cut at 22, the length
        // of the whole key, and st.key must be filled with blanks up to that length since the
        // bytes are copied without looking for an end.
        const size_t prefix_length = 2 + static_cast<size_t>(st.family_length);
        const std::string prefix(st.key, prefix_length < 22 ? prefix_length : 22);
        const char flag = st.site.obsolete[0];
        // The records after the master that share its family.
        int count = 0;
        {
            char key[32];
            std::snprintf(key, sizeof key, "%s", st.key);
            stock_row row{};
            // Places the file on the current record, so the next reads begin behind it and it is
            // not counted itself. The records of a family lie together in key order, so the first
            // one with another prefix ends the count.
            ARead(st.stock_read, DBI_EQUAL, key, 1, 0, nullptr, 0);
            while (ARead(st.stock_read, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0 &&
                   std::memcmp(row.warehouse, prefix.data(), prefix.size()) == 0)
                ++count;
        }
        if (count == 0) return gosub_return(st.stack);
        // Only keys 1 and 9 are accepted while the question is shown, and 9 alone confirms; key 1
        // leaves the answer at false.
        keys_allow_only({1, 9});
        keys_apply();
        char text[64];
        std::snprintf(text, sizeof text, "%s", fmsg("obs_count", count).c_str());
        poplist({fmsg(flag == 'Y' ? "obs_mark_all" : "obs_unmark_all"), text, fnkey_prompt({"1", "9"})});
        confirmed = gotkey == 9;
        return gosub_return(st.stack);
    });
    return confirmed;
}

// Gives the obsolete flag of the current record to the site rows of its whole family, creating
// rows that do not exist yet. The walk uses stock_read with its own key, while locking goes
// through stock_update and the child's copy of the key, which keeps the two apart.
void update_obs(stkcr_state& st) {
    gosub(st.stack, "update_obs", [&] {
        const size_t prefix_length = 2 + static_cast<size_t>(st.family_length);
        const std::string prefix(st.key, prefix_length < 22 ? prefix_length : 22);
        const char flag = st.site.obsolete[0];
        // Every record of the family from its first, the master among them.
        char key[32];
        // Here the walk starts from the bare prefix and not from the current key as the count
        // does, so records that sort before the current one are reached too.
        std::snprintf(key, sizeof key, "%s", prefix.c_str());
        stock_row row{};
        // The mode tells the loop whether a row is already in hand. If a record has exactly the
        // prefix as its key, the first turn uses that row without reading; if not, the first turn
        // reads the next one. After a turn the mode is DBI_NEXT, so the same row is not handled
        // twice.
        int mode = DBI_EQUAL;
        if (ARead(st.stock_read, DBI_EQUAL, key, 1, 0, &row, sizeof row) < 0) mode = DBI_NEXT;
        for (; (mode == DBI_EQUAL || ARead(st.stock_read, DBI_NEXT, key, 1, 0, &row, sizeof row) >= 0) &&
               std::memcmp(row.warehouse, prefix.data(), prefix.size()) == 0;
             mode = DBI_NEXT) {
            char child[32];
            // The precision of 22 takes the warehouse and runs on into the product, which works
            // because the two stand next to each other at the start of the key. It also stops the
            // copy, as the row's fields have no closing zero to rely on.
            std::snprintf(child, sizeof child, "%.22s", row.warehouse);
            // The current record is left out of the locking, because its dialogue already holds
            // its lock from the key prompt. Its site row is still handled below with the others.
            if (std::memcmp(child, st.key, 22) != 0) {
                stock_row locked{};
                // The clerk is told before each new try; a run without one
                // gives up after about a minute.
                row_lock_policy policy;
                policy.pace = [&] {
                    keys_allow_only({});
                    keys_apply();
                    poplist({fmsg("obs_record_locked"), std::string(rtrim(child))});
                    return true;
                };
                policy.give_up = [&] { runlog_write(fmsg("obs_record_locked") + " " + std::string(rtrim(child))); };
                wait_for_row_lock(
                    [&] { return ARead(st.stock_update, DBI_EQUAL, child, 1, 1, &locked, sizeof locked); }, policy);
            }
            bsstockext_row ext{};
            char ekey[32];
            std::snprintf(ekey, sizeof ekey, "%s", child);
            const int h = st.site_ext_handle;
            int result = 0;
            // The site row is read with a lock because it is written back whole. When it exists,
            // only the obsolete flag changes and the other site fields keep their contents.
            if (ARead(h, DBI_EQUAL, ekey, 1, 1, &ext, sizeof ext) < 0) {
                // Starts again from an empty row, so nothing left in the buffer by the read gets
                // into the new one. The new row carries just its key, the flag and "N" for
                // master_prod.
                ext = bsstockext_row{};
                field_set(ext.stock_key, child);
                field_set(ext.master_prod, "N");
                ext.obsolete[0] = flag;
                result = AWrite(h, &ext, sizeof ext, 0);
            } else {
                // The flag is copied as it stands in the current record's site row, so the same
                // path marks a family as obsolete and removes the mark again.
                ext.obsolete[0] = flag;
                result = ARewrite(h, &ext, sizeof ext, 0);
            }
            if (result < 0) stkcr_side_failed_status(st, "row_site");
        }
        return gosub_return(st.stack);
    });
}
