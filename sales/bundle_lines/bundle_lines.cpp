// Bundle lines of sales orders (see bundle_lines.h).
#include "sales/bundle_lines/bundle_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_allocation.h"
#include "common/orders/bundle_lines/bundle_explosion.h"
#include "common/orders/forward_orders/line_stock_reads.h"
#include "common/orders/line_values/line_values.h"
#include "common/orders/order_line_erase/order_line_erase.h"
#include "common/orders/order_records/order_records.h"
#include "common/orders/order_sections/order_sections.h"
#include "common/orders/order_stock/line_work.h"
#include "common/orders/order_stock/order_stock.h"
#include "common/orders/original_orders/original_orders.h"
#include "common/orders/order_values/order_values.h"
#include "common/stock/allocation/allocation.h"
#include "common/stock/allocation_enquiry/allocation_enquiry.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_settings/stock_settings.h"
#include "common/stock/stock_record/stock_record.h"
#include "common/stock/units/units.h"
#include "common/orders/order_tax/aus_order_tax.h"
#include "common/tax/brazil_taxes/legal_paper.h"
#include "platform/base/globals.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "records/services/using.h"
#include "sales/line_checks/line_checks.h"
#include "sales/line_details/line_details.h"
#include "sales/line_entry/line_entry.h"
#include "sales/line_entry/line_step.h"
#include "sales/line_insert/line_insert.h"
#include "sales/line_insert/line_sequence.h"
#include "sales/line_price/line_price.h"
#include "sales/line_price/price_support.h"
#include "sales/line_product/line_product.h"
#include "sales/line_save/line_save.h"
#include "sales/line_screen/line_screen.h"
#include "tables/cost_helpers.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

namespace {

std::string order_of(const opdet_row& line) { return std::string(field_text(line.line_key, 10)); }

bool linked(const opdet_row& line) { return !trim(field_text(line.bundle_link)).empty(); }

int bundle_line_stock_qty_decimals() {
    const char* text = syskey_get("STQTYDEC", "00");
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : 2;
}

int value_decimals() {
    const char* text = syskey_get("STVALDEC", "00");
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : 2;
}

// A discount scheme's bundle line is exploded without the review and the
// shortfall question.
bool quiet(const opdet_row& bundle) { return bundle.line_type[0] == 'b' && using_project("DA0729", 0); }

int line_handle(order_entry_context& context) { return context.handles ? context.handles->line : -1; }

int stock_handle() { return FileOpenx(STOCK_FILE, 2, FileSlotMode(2)); }

// Adds change (stock units) to the back-order quantity of the component's
// stock record, and takes allocated off its allocated quantity. False
// when the record could not be read or rewritten.
bool stock_change(const opdet_row& line, double back_order_change, double allocated_change) {
    if (line.line_type[0] != 'P') return true;
    if (!bundle_qty_nonzero(back_order_change) && !bundle_qty_nonzero(allocated_change)) return true;
    const int h = stock_handle();
    if (h < 0) return false;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product));
    stock_row stock{};
    if (oi_stock_read_waiting(h, key, stock, nullptr) < 0) return false;
    const int dp = stock_qty_decimals(stock);
    stock.back_order_qty = pellround(stock.back_order_qty + back_order_change, dp);
    stock.allocated_qty = pellround(stock.allocated_qty + allocated_change, dp);
    const bool done = oi_stock_rewrite(h, stock) >= 0;
    dbi_unlock(h, 0);
    return done;
}

double outstanding(const opdet_row& line) { return line.ordered_qty - line.allocated_qty; }

// The quantities of a new component line from its node. back_pick is the
// allocation's back-pick mode.
void component_quantities(opdet_row& line, opdet_x& line_x, const bundle_node& node, int mode, int back_pick) {
    if (node.type == 'C') {
        field_set(line.long_description, field_text(node.description));
        return;
    }
    field_set(line.unit, field_text(node.unit));
    if (mode & OPMODE_ORDER_ENTRY) {
        line.sell_ordered_qty = node.required;
        line.sell_allocated_qty = node.allocated;
        line_x.dttrpick = 0;
        if (bundle_back_pick_lines()) {
            if (back_pick == 2) line_x.dttrpick = node.required - node.allocated;
            else if (back_pick == 1) line_x.dttrpick = node.back_pick;
        }
    } else {
        const double q = (mode & OPMODE_INVOICE) ? node.allocated : node.required;
        line.sell_despatched_qty = line.sell_ordered_qty = q;
        if (mode & OPMODE_CREDIT) line.unit_cost = line.sell_unit_cost = node.cost;
    }
    line.ordered_qty = bundle_line_stock_qty(line, line.sell_ordered_qty);
    line.allocated_qty = bundle_line_stock_qty(line, line.sell_allocated_qty);
    line.despatched_qty = bundle_line_stock_qty(line, line.sell_despatched_qty);
    line_x.dtpick = bundle_line_stock_qty(line, line_x.dttrpick);
}

// The quantity texts of a new component line, as the clerk would have
// typed them: the checks of line entry read the quantities from them.
void component_texts(line_entry_work& copy, int mode) {
    const opdet_row& line = copy.line;
    const int dp = (line.sell_qty_decs[0] >= '0' && line.sell_qty_decs[0] <= '9') ? line.sell_qty_decs[0] - '0' : 0;
    const auto put = [&](char* text, size_t size, double value) {
        std::snprintf(text, size, "%s", encnum(value, dp).c_str());
    };
    if (mode & OPMODE_ORDER_ENTRY) {
        put(copy.qty_text, sizeof copy.qty_text, line.sell_ordered_qty);
        put(copy.alloc_text, sizeof copy.alloc_text, line.sell_allocated_qty);
        put(copy.pick_text, sizeof copy.pick_text, copy.line_x.dttrpick);
    } else {
        put(copy.qty_text, sizeof copy.qty_text, line.sell_despatched_qty);
        copy.alloc_text[0] = copy.pick_text[0] = '\0';
    }
}

// The share of the component's cost in one unit of the bundle.
double cost_share(const opdet_row& component, const opdet_row& bundle, bool ordered) {
    const double b = ordered ? bundle.ordered_qty : bundle.despatched_qty;
    const double c = ordered ? component.ordered_qty : component.despatched_qty;
    return b != 0 ? component.unit_cost * (c / b) : 0;
}

void bundle_selling_cost(opdet_row& bundle) {
    const double factor = bundle.unit_factor != 0 ? bundle.unit_factor : 1.0;
    bundle.sell_unit_cost = unit_qty_unapply(bundle.unit_cost, value_decimals(), factor, bundle.unit_operator);
    if (bundle.unit_operator[0] != '/' && factor == 1.0) bundle.sell_unit_cost = pellround(bundle.unit_cost, value_decimals());
}

// The first step of a component line by its type, as line entry runs it
// for a new row: a product's validation (product and price), a service's
// product and price steps, a comment's reset. False when a step refused.
bool first_step(char type, order_entry_context& context, line_entry_work& copy, product_work& product) {
    switch (type) {
        case 'P':
            return opdet_validate_line(context, copy, product) != STEP_BACK;
        case 'S':
            return opdet_service_first_step(context, copy, product) != STEP_BACK &&
                   opdet_price_step(context, copy, product) != STEP_BACK;
        default:
            return opdet_comment_first_step(context, copy, product) != STEP_BACK;
    }
}

// The steps of line entry after the quantities: the checks of every
// detail (not for comments), the price acceptance and pricing, the unit
// refresh, the repricing, the values and tax, the discount step and the
// default nominal codes. False when a step refused.
bool remaining_steps(char type, order_entry_context& context, line_entry_work& copy, product_work& product) {
    if (type != 'C' && opdet_line_checks_all(context, copy, product) != 0) return false;
    if (opdet_accept_price(context, copy, product) == STEP_BACK) return false;
    if (!opdet_price_line(context, copy, product, 0)) return false;
    opdet_price_save_step(context, copy, product);
    oi_line_work unit_work = lp_line_work(context, copy, product);
    oi_reprice_line(unit_work);
    opdet_price_values(context, copy, product);
    opdet_discount_step(context, copy, product);
    const int system_handle = context.handles && context.handles->sysdir ? *context.handles->sysdir : -1;
    line_nominal_defaults(&copy.line, 0, 0, "", "", "", system_handle, -1, "");
    return true;
}

// The asset templates of a product component where fixed assets are
// integrated (DA0476): a product whose templates are always needed ('Y')
// is refused when they cannot be settled; one that takes them on request
// ('V') goes on without.
bool component_templates(order_entry_context& context, line_entry_work& copy, product_work& product) {
    if (!using_da0476() || (context.mode & OPMODE_CREDIT)) return true;
    const char code = product.stock_ext.fa_integration[0];
    if (code != 'Y' && code != 'V') return true;
    const opdet_template_services* templates = opdet_template_services_in_use();
    if (!templates || !templates->settle) {
        if (code == 'V') return true;
        fpopmsg("fa_templates_unavailable");
        return false;
    }
    return templates->settle(context, copy, product, code) != 0 || code == 'V';
}

// A set sold at one price is priced on its bundle line alone: the lines of
// its components carry no price, value or tax of their own, so that no
// screen, document or total that adds lines up counts the set twice. (The
// components of a discount scheme's bundle, 'b', keep theirs: they are its
// value.)
void unpriced(opdet_row& line) {
    line.list_price = line.net_price = line.discount = line.net_value = line.margin_percent = 0;
    line.vat_amount = line.second_vat_amount = 0;
    line.sell_list_price = line.sell_net_price = line.sell_discount = 0;
    line.price_list_price = line.price_net_price = line.price_discount = 0;
}

// Builds the component line of node in the copy of the work area.
bool component_line(const bundle_node& node, order_entry_context& context, line_entry_work& copy,
                    product_work& product, const opdet_row& bundle, const opdet_x& bundle_x, int number,
                    int back_pick) {
    char stock_unit[8] = {};
    std::snprintf(stock_unit, sizeof stock_unit, "%.6s", node.stock_unit);
    // The sales-tax geography follows the bundle's order type.
    char order_type[sizeof copy.line_x.order_type];
    std::memcpy(order_type, copy.line_x.order_type, sizeof order_type);
    if (opdet_new_line(copy.line, copy.line_x, order_of(bundle).c_str(), number, stock_unit) < 0) return false;
    // The defaults line entry gives a new row; the partial release is the
    // bundle's.
    if (context.header) oi_line_defaults(context, copy);
    if (using_op_partrel())
        std::memcpy(copy.line_x.partial_release, bundle_x.partial_release, sizeof copy.line_x.partial_release);
    std::memset(copy.line.no_of_labels, ' ', 5);
    opdet_bundle_link(copy.line.bundle_link, bundle);
    std::memcpy(copy.line.warehouse, node.code, 2);
    copy.line.warehouse[2] = '\0';
    field_set(copy.line.product, node.type == 'C' ? std::string_view() : rtrim(field_text(node.code + 2, 20)));
    copy.line.line_type[0] = node.type;
    copy.line.line_state[0] = ' ';
    copy.line.stock_qty_decs[0] = static_cast<char>('0' + node.decimals);
    copy.line.sell_qty_decs[0] = static_cast<char>('0' + node.decimals);
    copy.read_row = 0;
    copy.amend = 0;
    copy.display_off = -1;
    field_set(product.stock_key, field_text(node.code, STOCK_KEY_LENGTH));
    if (!first_step(node.type, context, copy, product)) return false;
    std::memcpy(copy.line.ship_date, bundle.ship_date, sizeof copy.line.ship_date);
    std::memcpy(copy.line.supplier_code, bundle.supplier_code, sizeof copy.line.supplier_code);
    if (using_da0263()) {
        std::memcpy(copy.line_x.order_type, order_type, sizeof order_type);
        const int kind = node.type == 'S' ? LINE_KIND_SERVICE : node.type == 'C' ? LINE_KIND_COMMENT : LINE_KIND_PRODUCT;
        if (opdet_line_tax_geography(context, copy, kind) == 0) return false;
    }
    component_quantities(copy.line, copy.line_x, node, context.mode, back_pick);
    if (node.type != 'C') component_texts(copy, context.mode);
    if (node.type == 'P' && copy.line.unit_cost == 0) copy.line.unit_cost = node.cost;
    if ((context.mode & OPMODE_ORDER_ENTRY) && node.type != 'C' &&
        bundle_qty_nonzero(copy.line.sell_ordered_qty - copy.line.sell_allocated_qty))
        copy.line.line_state[0] = 'B';
    if (!remaining_steps(node.type, context, copy, product)) return false;
    if (bundle.line_type[0] == 'B') unpriced(copy.line);
    return node.type != 'P' || component_templates(context, copy, product);
}

// The line-history row of a component just written (DA0514, or DA0619
// without the insert): its key at the start and from the 16th byte; an
// existing row is rewritten.
bool write_history_row(const char* key) {
    opdeth_row row{};
    field_set(row.link_key, std::string_view(key, std::min<size_t>(std::strlen(key), 14)));
    field_set(row.line_key, key);
    if (FileWrite(OPDETH_FILE, 1, &row, 0)) return true;
    opdeth_row held{};
    char k[RECORD_KEY_MAX] = {};
    std::snprintf(k, sizeof k, "%s", key);
    if (!FileRead(OPDETH_FILE, 1, 'D', 1, k, 1, &held, 0)) return false;
    const bool done = FileRewrite(OPDETH_FILE, 1, &row) != 0;
    FileUnlock(OPDETH_FILE, 1);
    return done;
}

// The rows that hang off a component line just written: its
// original-order link, its EC trade statistics, its place in the line
// sequence after the line before it (DA0619 with the insert switch), its
// line-history row, the free-quantity line of a discount scheme's bundle
// (DA0514) and its Australian taxable value. False when one could not be
// kept (its pop-up shown).
bool component_rows(order_entry_context& context, line_entry_work& copy, const char* previous_key) {
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", copy.line.line_key);
    const opdet_save_services* services = opdet_save_services_in_use();
    if (context.original_orders) {
        const int status = services->original_order(context, copy, 4);
        if (status != 0) {
            fpopmsg("companion_write_failed", status);
            return false;
        }
    }
    opdet_ec_stats(context, copy);
    const bool inserted = using_da0619() && copy.insert_switch;
    if (inserted && opdet_sequence_shift(previous_key, key, 0, 1) == 1) {
        fpopmsg("companion_write_failed", errcode);
        return false;
    }
    if ((using_project("DA0514", 0) || (using_da0619() && !inserted)) && !write_history_row(key)) {
        fpopmsg("companion_write_failed", errcode);
        return false;
    }
    if (using_project("DA0514", 0) && copy.line.bundle_link[0] == 'b') {
        const int status = services->free_of_charge(context, copy, 1);
        if (status != 0) {
            fpopmsg("companion_write_failed", status);
            return false;
        }
    }
    if (using_da0418() && copy.line.line_type[0] != 'C') {
        aus_line_tax(key, AUS_ADD, 0);
        if (aus_line_tax_failed()) {
            fpopmsg("companion_write_failed", errcode);
            return false;
        }
    }
    // A component is a line of the order's legal papers as any new line
    // is: its row is read when the bundle is processed and erased with it.
    if (using_legal_paper_doc()) {
        std::memcpy(copy.line_legal.line_key, key, std::min(sizeof copy.line_legal.line_key, sizeof key));
        if (!lp_record_write(LP_WRITE_ADD, 1, &copy.line_legal, LP_ORDER_LINE)) {
            fpopmsg("companion_write_failed", errcode < 0 ? errcode : DBI_ERROR);
            return false;
        }
    }
    return true;
}

// The services a component's rows need and only a registered service
// keeps (original-order links; free-quantity lines of a discount scheme's
// bundle under DA0514): false after "feature_not_available" while one is
// in force without its service, before anything is written.
bool component_services_present(const order_entry_context& context, const opdet_row& bundle) {
    const opdet_save_services* services = opdet_save_services_in_use();
    const bool original = context.original_orders && !(services && services->original_order);
    const bool free_lines =
        using_project("DA0514", 0) && bundle.line_type[0] == 'b' && !(services && services->free_of_charge);
    if (!original && !free_lines) return true;
    fpopmsg("feature_not_available");
    return false;
}

// True when the stock queue is kept (STLIFOFIFO): allocations of order
// lines are then tied to the queue's layers.
bool queue_kept(const order_entry_context& context) {
    const char rule = context.settings ? context.settings->lifo_fifo : st_settings().lifo_fifo;
    return rule == 'L' || rule == 'F';
}

// The component's stock record, read without lock. False when it is not
// there.
bool component_stock(const opdet_row& line, stock_row& stock) {
    const int h = stock_handle();
    if (h < 0) return false;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product));
    char k[RECORD_KEY_MAX + 1];
    std::snprintf(k, sizeof k, "%s", key);
    return dbi_read(h, DBI_EQUAL, k, 1, 0, &stock, sizeof stock) >= 0;
}

// Ties a new product component's allocation to the layers of the stock
// queue, as line entry's stock step does for a new line.
void component_queue_allocate(const order_entry_context& context, const opdet_row& line, int number) {
    if (line.line_type[0] != 'P' || !queue_kept(context) || !(line.allocated_qty > 0)) return;
    stock_row stock{};
    if (!component_stock(line, stock)) return;
    const std::string order = order_of(line);
    const std::string due = context.header ? std::string(rtrim(field_text(context.header->date_required))) : "";
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product));
    opdet_row copy = line;
    oi_line_queue_allocate(copy, stock, order.c_str(), -1, 0, number - 1, line.allocated_qty - line.despatched_qty, 0,
                           key, key, due.c_str());
}

// Gives the layers of the stock queue back what a component line holds
// of them.
void component_queue_return(const opdet_row& line) {
    if (line.line_type[0] != 'P') return;
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    char reference[ALLOC_REF_LENGTH + 1] = {};
    fifo_order_ref(reference, 'S', key);
    const double held = sum_allocations(reference);
    if (!(held > 0)) return;
    stock_row stock{};
    if (!component_stock(line, stock)) return;
    fifo_auto_return(reference, "op", stock, 0, held, "", "", -1, -1);
}

// Carries a change of an existing product component's allocation (stock
// units) to the layers of the stock queue: an increase is allocated from
// them, a decrease given back.
void component_queue_change(const order_entry_context& context, const opdet_row& line, double change) {
    if (line.line_type[0] != 'P' || !queue_kept(context) || !bundle_qty_nonzero(change)) return;
    stock_row stock{};
    if (!component_stock(line, stock)) return;
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", line.line_key);
    char project[ALLOC_PROJECT_SIZE] = {};
    std::snprintf(project, sizeof project, "%-20.20s", oi_detpr_text(key));
    const std::string due = context.header ? std::string(rtrim(field_text(context.header->date_required))) : "";
    char spare[2] = "";
    fifo_allocate_select('S', "op", stock, 0, change, due.c_str(), key, spare, project);
}

// Gives back what one component line holds and erases it.
bool erase_component(int handle, const opdet_row& line) {
    const double back_ordered = line.line_state[0] == 'B' ? outstanding(line) : 0;
    if (!stock_change(line, -back_ordered, -line.allocated_qty)) return false;
    return opdet_erase(handle, order_of(line).c_str(), opdet_line_number(line)) != 0 || errcode >= 0;
}

int decimals_of(const char* digit) {
    return (*digit >= '0' && *digit <= '9') ? *digit - '0' : bundle_line_stock_qty_decimals();
}

// qty += amount, at the line's selling-unit decimals.
void qty_add(double& qty, double amount, const opdet_row& line) { qty = pellround(qty + amount, decimals_of(line.sell_qty_decs)); }

void stock_forms(opdet_row& line) {
    line.ordered_qty = bundle_line_stock_qty(line, line.sell_ordered_qty);
    line.allocated_qty = bundle_line_stock_qty(line, line.sell_allocated_qty);
    line.despatched_qty = bundle_line_stock_qty(line, line.sell_despatched_qty);
}

struct component {
    opdet_row line{};
    opdet_x x{};
    double ratio = 0;
};

// The components of the bundle line as they stand on file.
std::vector<component> components_of(int handle, const opdet_row& bundle, double old_ordered) {
    std::vector<component> out;
    const std::string order = order_of(bundle);
    int after = opdet_line_number(bundle);
    component c;
    while (opdet_next(handle, order.c_str(), after, c.line, c.x) && linked(c.line)) {
        after = opdet_line_number(c.line);
        c.ratio = c.line.line_type[0] == 'C' || old_ordered == 0 ? 0 : c.line.sell_ordered_qty / old_ordered;
        out.push_back(c);
    }
    return out;
}

// The back-order pick quantity of a component after its bundle changed:
// the whole shortfall (mode 2), its own with its share of the change of
// the bundle's (1), or none (0).
void back_pick_quantity(component& c, int mode, double pick_change) {
    if (mode == 1) {
        if (!bundle_qty_nonzero(pick_change)) return;
        double pick = c.x.dttrpick;
        qty_add(pick, pick_change * c.ratio, c.line);
        c.x.dttrpick = pick;
    } else {
        c.x.dttrpick = mode == 2 ? c.line.sell_ordered_qty - c.line.sell_allocated_qty : 0;
    }
    c.x.dtpick = bundle_line_stock_qty(c.line, c.x.dttrpick);
}

// A node of the list that allocates an increase of the bundle for the
// component line.
void node_from_line(bundle_node*& list, const opdet_row& line, double change, double ratio) {
    bundle_node* node = bundle_node_new(list);
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(line.warehouse, 2), field_text(line.product));
    field_set(node->code, key);
    node->type = line.line_type[0];
    node->required = change * ratio;
    node->per_unit = ratio;
    node->decimals = decimals_of(line.sell_qty_decs);
    node->factor = line.unit_factor != 0 ? line.unit_factor : 1.0;
    node->op[0] = line.unit_operator[0] == '/' ? '/' : '*';
}

// Rewrites a line read earlier: read again with lock, it becomes the
// handle's current row.
bool rewrite_held(int handle, const opdet_row& line, const opdet_x& x) {
    opdet_row row{};
    opdet_x row_x{};
    if (!opdet_read(handle, order_of(line).c_str(), opdet_line_number(line), 1, row, row_x)) return false;
    return opdet_rewrite(handle, line, x) != 0 && errcode >= 0;
}

// The bundle line, held with lock, becomes the handle's current row again
// (its caller rewrites it), after the components were read through it.
bool reposition(int handle, const opdet_row& bundle) {
    opdet_row row{};
    opdet_x x{};
    return opdet_read(handle, order_of(bundle).c_str(), opdet_line_number(bundle), 1, row, x) != 0;
}

// The original-order handle where the order is cut into sections
// (DA0277), -1 elsewhere.
int section_handle_of(const order_entry_context& context) {
    if (!using_da0277() || !context.original_orders || !context.handles) return -1;
    return context.handles->original_order > 0 ? context.handles->original_order : -1;
}

// True when the section the clerk gave the bundle line differs from the
// one its original-order record holds: its components are to follow it.
bool section_moved(const order_entry_context& context, const line_entry_work& work) {
    const int oo = section_handle_of(context);
    if (oo < 0) return false;
    char code[SECT_CODE_SIZE] = {};
    std::snprintf(code, sizeof code, "%-10.10s", work.section);
    char key[OPDET_KEY_SIZE] = {};
    std::snprintf(key, sizeof key, "%.14s", work.line.line_key);
    return oo_section_differs(code, oo, key, 0) == -1;
}

// Moves each component's original-order record into the bundle's
// section; the section's status follows its lines. False when a record
// could not be rewritten (errcode).
bool components_to_section(const order_entry_context& context, const line_entry_work& work,
                           const std::vector<component>& components) {
    const int oo = section_handle_of(context);
    const int sect = context.handles->section > 0 ? context.handles->section : -1;
    char code[SECT_CODE_SIZE] = {};
    std::snprintf(code, sizeof code, "%-10.10s", work.section);
    for (const component& c : components) {
        char key[OPDET_KEY_SIZE] = {};
        std::snprintf(key, sizeof key, "%.14s", c.line.line_key);
        if (oo_link_write(5, oo, c.line, "", key, sect, code, -1) != -1) return false;
    }
    return true;
}

}  // namespace

int bundle_make_details(bundle_node* list, order_entry_context& context, line_entry_work& work,
                        product_work& product) {
    opdet_row& bundle = work.line;
    const int mode = context.mode;
    if (!component_services_present(context, bundle)) return 0;
    int back_pick = 0;
    if (mode & (OPMODE_SALES_ORDER | OPMODE_INVOICE)) {
        const int allocated = bundle_allocate_components(mode, context.back_orders != 0, list, bundle, 0, true,
                                                         !quiet(bundle), &back_pick, &work.line_x);
        if (allocated != -1) {
            bundle_release_allocations(list);
            return 0;
        }
    }
    const bool ordered = (mode & (OPMODE_SALES_ORDER | OPMODE_STANDARD | OPMODE_QUOTATION)) != 0;
    bundle.unit_cost = 0;
    int number = work.last_line;
    // The components are built in copies of the work areas: the bundle
    // line stays the work area's current line.
    auto copy = std::make_unique<line_entry_work>(work);
    auto product_copy = std::make_unique<product_work>(product);
    char previous_key[OPDET_KEY_SIZE] = {};
    std::snprintf(previous_key, sizeof previous_key, "%.14s", bundle.line_key);
    for (const bundle_node* node = list; node; node = node->next) {
        *copy = work;
        // A new line's key follows the work area's last line number.
        copy->last_line = number;
        *product_copy = product;
        bool made = component_line(*node, context, *copy, *product_copy, bundle, work.line_x, number + 1, back_pick);
        if (made && node->type == 'P' && ordered && copy->line.line_state[0] == 'B')
            made = stock_change(copy->line, outstanding(copy->line), 0);
        if (made) made = opdet_write(line_handle(context), copy->line, copy->line_x) != 0 && errcode >= 0;
        if (made) made = component_rows(context, *copy, previous_key);
        if (made && (mode & OPMODE_SALES_ORDER)) component_queue_allocate(context, copy->line, number + 1);
        if (made) std::snprintf(previous_key, sizeof previous_key, "%.14s", copy->line.line_key);
        if (!made) {
            fpopmsg("cant_make_details", rtrim(node->code));
            bundle_undo_details(list, bundle, line_handle(context));
            bundle.unit_cost = 0;
            return 0;
        }
        ++number;
        if (node->type != 'C') bundle.unit_cost += cost_share(copy->line, bundle, ordered);
        if (!quiet(bundle)) opdet_line_totals(context, *copy, product_copy->kind);
    }
    bundle.unit_cost = pellround(bundle.unit_cost, value_decimals());
    bundle_selling_cost(bundle);
    work.read_row = -1;
    work.last_line = number;
    if (mode & OPMODE_ORDER_ENTRY)
        bundle.line_state[0] = bundle_qty_nonzero(bundle.sell_ordered_qty - bundle.sell_allocated_qty) ? 'B' : ' ';
    // Direct invoices keep no allocations.
    if (mode & OPMODE_INVOICE) bundle_release_allocations(list);
    return 1;
}

int bundle_explode(order_entry_context& context, line_entry_work& work, product_work& product) {
    opdet_row& bundle = work.line;
    if (context.header) bundle_explosion_date(std::string(rtrim(field_text(context.header->due_date))).c_str());
    const double quantity = (context.mode & OPMODE_ORDER_ENTRY) ? bundle.ordered_qty : bundle.despatched_qty;
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(bundle.warehouse, 2), field_text(bundle.product));
    bundle_node* list = nullptr;
    const int exploded = bundle_explode_level(key, list, quantity);
    if (exploded < 0) return 0;
    if (!list) {
        fpopmsg("no_bundle_details");
        return 0;
    }
    int result = 0;
    const std::string order = context.header ? std::string(field_text(context.header->order_number)) : order_of(bundle);
    if (quiet(bundle) || bundle_components_browse(list, order.c_str())) result = bundle_make_details(list, context, work, product);
    bundle_list_free(list);
    return result;
}

void bundle_undo_details(bundle_node* list, const opdet_row& bundle, int handle) {
    const std::string order = order_of(bundle);
    opdet_row line{};
    opdet_x x{};
    int after = opdet_line_number(bundle);
    while (opdet_next(handle, order.c_str(), after, line, x) && opdet_in_bundle(line, bundle)) {
        after = opdet_line_number(line);
        component_queue_return(line);
        // The stock record's allocation of the line is the list's: released below.
        const opdet_row held = [&] {
            opdet_row l = line;
            l.allocated_qty = 0;
            return l;
        }();
        if (erase_component(handle, held)) {
            char key[OPDET_KEY_SIZE] = {};
            std::snprintf(key, sizeof key, "%.14s", held.line_key);
            lp_record_erase(1, key, LP_ORDER_LINE);
        }
    }
    bundle_release_allocations(list);
}

bool bundle_update_components(int handle, const opdet_row& bundle) {
    const std::string order = order_of(bundle);
    opdet_row line{};
    opdet_x x{};
    int after = opdet_line_number(bundle);
    while (opdet_next(handle, order.c_str(), after, line, x) && linked(line)) {
        after = opdet_line_number(line);
        std::memcpy(line.ship_date, bundle.ship_date, sizeof line.ship_date);
        std::memcpy(line.supplier_code, bundle.supplier_code, sizeof line.supplier_code);
        if (!opdet_rewrite(handle, line, x) || errcode < 0) return false;
    }
    return reposition(handle, bundle);
}

int bundle_erase(order_entry_context& context, line_entry_work& work, product_work& product) {
    const int handle = line_handle(context);
    const opdet_row current = work.line;
    const std::string order = order_of(current);
    int bundle_number = opdet_line_number(current);
    if (linked(current)) bundle_number = std::atoi(field_text(current.bundle_link).substr(1).data());
    fpopmsg("bundle_erase");
    // The group as it stands on file: the bundle line and its components.
    std::vector<component> group;
    {
        component c;
        if (!opdet_read(handle, order.c_str(), bundle_number, 0, c.line, c.x)) {
            fpopmsg("line_write_failed", errcode);
            return 0;
        }
        group.push_back(c);
        const opdet_row bundle = c.line;
        int after = bundle_number;
        while (opdet_next(handle, order.c_str(), after, c.line, c.x) && opdet_in_bundle(c.line, bundle)) {
            after = opdet_line_number(c.line);
            group.push_back(c);
        }
    }
    dbi_transaction transaction;
    for (const component& c : group) {
        // Each line leaves through line entry's own delete: its stock given
        // back, its values off the order's totals, its row erased.
        work.line = c.line;
        work.line_x = c.x;
        work.read_row = -1;
        work.amend = -1;
        oi_take_line_image(work.image, c.line, context.mode, work.line_legal, c.x);
        std::memset(work.line.bundle_link, ' ', sizeof work.line.bundle_link - 1);
        if (!oi_erase_line(context, work, product)) return 0;
        work.step_switch = -1;
        const int step = (context.mode & OPMODE_ORDER_ENTRY) ? opdet_complete_order_line(context, work, product)
                                                             : opdet_finish_line(context, work, product);
        work.step_switch = 0;
        if (step != STEP_FINISHED) return 0;
    }
    if (transaction.commit() < 0) {
        fpopmsg("line_write_failed", errcode);
        return 0;
    }
    oi_line_context_init(work, handle, order.c_str());
    return 1;
}

int bundle_process(order_entry_context& context, line_entry_work& work, product_work&) {
    opdet_row& bundle = work.line;
    const int mode = context.mode;
    const bool order_mode = (mode & OPMODE_SALES_ORDER) != 0;
    const double old_processed = work.image.sell_second_qty;
    const double old_ordered = work.image.sell_ordered_qty;
    const auto processed = [&] { return order_mode ? bundle.sell_allocated_qty : bundle.sell_despatched_qty; };
    double change = processed() - old_processed;
    const double ordered_change = order_mode ? bundle.sell_ordered_qty - old_ordered : 0;
    // Where back orders are picked by line, the bundle's pick quantity is
    // carried to its components as its quantities are.
    const bool pick_lines = order_mode && bundle_back_pick_lines();
    const double pick_change = pick_lines ? work.line_x.dttrpick - work.image.transfer_pick_qty : 0;
    const int handle = line_handle(context);
    // The release run works without a clerk at each bundle: it neither
    // asks about a shortfall nor shows its progress in a pop-up, and its
    // allocation has moved the back orders of the stock records already.
    const bool stock_run = (mode & BUNDLE_MODE_STOCK_RUN) != 0;
    // A bundle moved to another section is processed without a change of
    // quantity, so that its components follow it.
    const bool moved = section_moved(context, work);
    // The ship date and supplier of the bundle are its components' too.
    if (!moved && !bundle_qty_nonzero(change) && !bundle_qty_nonzero(ordered_change) &&
        !bundle_qty_nonzero(pick_change))
        return bundle_update_components(handle, bundle) ? 1 : 0;
    std::vector<component> components = components_of(handle, bundle, old_ordered);
    const bool allocate = change > 0 && !(mode & OPMODE_CREDIT);
    // Without an allocation to choose otherwise, the components' pick
    // quantities follow the bundle's in proportion.
    int back_pick = 1;
    if (allocate) {
        bundle_node* list = nullptr;
        for (const component& c : components) node_from_line(list, c.line, change, c.ratio);
        const int allocated = bundle_allocate_components(mode, context.back_orders != 0, list, bundle, old_processed,
                                                         false, !stock_run, &back_pick, &work.line_x);
        if (allocated != -1) {
            bundle_release_allocations(list);
            bundle_list_free(list);
            bundle.sell_allocated_qty = old_processed;
            bundle.allocated_qty = bundle_line_stock_qty(bundle, old_processed);
            return 0;
        }
        bundle_list_free(list);
        change = processed() - old_processed;
    }
    if (!stock_run) fpopmsg("processing_bundle");
    bundle.unit_cost = 0;
    for (component& c : components) {
        if (c.line.line_type[0] == 'C') continue;
        const opdet_row before = c.line;
        qty_add(c.line.sell_ordered_qty, ordered_change * c.ratio, c.line);
        if (order_mode)
            qty_add(c.line.sell_allocated_qty, change * c.ratio, c.line);
        else
            qty_add(c.line.sell_despatched_qty, change * c.ratio, c.line);
        stock_forms(c.line);
        if (pick_lines) back_pick_quantity(c, back_pick, pick_change);
        if (order_mode) {
            c.line.line_state[0] = bundle_qty_nonzero(c.line.sell_ordered_qty - c.line.sell_allocated_qty) ? 'B' : ' ';
            const double held_before = before.line_state[0] == 'B' ? outstanding(before) : 0;
            const double held_after = c.line.line_state[0] == 'B' ? outstanding(c.line) : 0;
            // An increase was put on the stock records by the allocation,
            // in a stock run with what it took off their back orders.
            const double allocated_change = allocate ? 0 : c.line.allocated_qty - before.allocated_qty;
            const double back_order_change = allocate && stock_run ? 0 : held_after - held_before;
            if (!stock_change(c.line, back_order_change, allocated_change)) return 0;
            component_queue_change(context, c.line, c.line.allocated_qty - before.allocated_qty);
        }
        if (!rewrite_held(handle, c.line, c.x)) return 0;
        bundle.unit_cost += cost_share(c.line, bundle, order_mode);
    }
    bundle.unit_cost = pellround(bundle.unit_cost, value_decimals());
    bundle_selling_cost(bundle);
    if (order_mode)
        bundle.line_state[0] = bundle_qty_nonzero(bundle.sell_ordered_qty - bundle.sell_allocated_qty) ? 'B' : ' ';
    if (moved && !components_to_section(context, work, components)) {
        fpopmsg("companion_write_failed", errcode);
        return 0;
    }
    return bundle_update_components(handle, bundle) ? 1 : 0;
}
