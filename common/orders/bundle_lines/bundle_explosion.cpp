// The explosion of a bundle into its components (see bundle_explosion.h).
#include "common/orders/bundle_lines/bundle_explosion.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/line_values/line_values.h"
#include "common/stock/stock_access/stock_access.h"
#include "common/stock/stock_record/stock_record.h"
#include "platform/base/dates.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/db/dbi.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "records/catalogue/system_keys.h"
#include "tables/bundle_structures.h"
#include "tables/common_browses.h"
#include "tables/stock.h"

namespace {

constexpr int BMASSD_FILE = 52;
constexpr int OPSERV_FILE = 7;
constexpr int POSITION_LENGTH = 25;   // parent key and position
constexpr int VERSION_LENGTH = 26;    // and the alternative digit

// 0 until a valid date is given; bundle_explosion_date then answers with today.
long explosion_day = 0;
// The costing of the latest explosion, kept because bundle_alternative_apply receives none and
// must cost the replacement in the same way.
bundle_costing last_costing;

// The parents of the levels being exploded, newest last.
std::vector<std::string> path_stack;

// Only the first character of the setting counts: "3" gives 3, and an empty or non-digit text
// gives 2.
int qty_decimals_default() {
    const char* text = syskey_get("STQTYDEC", "00");
    return (text && *text >= '0' && *text <= '9') ? *text - '0' : 2;
}


// Takes the first 33 bytes of the record as they lie in memory, so the key fields must stay at the
// front of bmassd_row.
std::string row_key(const bmassd_row& row) {
    return std::string(reinterpret_cast<const char*>(&row), 33);
}

// Reads the row with key (or the first after it) into row; true when one
// was read whose first prefix characters are those of key.
bool read_from(const std::string& key, size_t prefix, bmassd_row& row) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    if (!FileRead(BMASSD_FILE, 1, 'D', 1, k, 0, &row, 0) && !FileRead(BMASSD_FILE, 1, 'N', 1, k, 0, &row, 0))
        return false;
    // The next read may run on into another position or parent; the prefix tells. When this is
    // false, row can hold that foreign record and must not be used.
    return row_key(row).compare(0, prefix, key, 0, prefix) == 0;
}

// The version of the position and alternative of key (its first 26
// characters) in force on the explosion day: the first whose expiry day is
// not before it.
bool version_in_force(const std::string& key, bmassd_row& row) {
    char k[40];
    // The day is padded with zeros so that text order is day order. With versions expiring on
    // 045000 and 046000, day 45500 finds the second; day 46001 runs past both and the result is
    // false.
    std::snprintf(k, sizeof k, "%-26.26s%06ld", key.c_str(), bundle_explosion_date());
    return read_from(k, VERSION_LENGTH, row);
}

// Looks only at the levels now open, so a product may occur in two separate branches but not
// inside itself. The comparison includes trailing spaces, which is why explode stores its keys
// padded to 22.
bool on_path(const std::string& key) {
    for (const std::string& k : path_stack)
        if (k == key) return true;
    return false;
}

bool read_stock(const std::string& key, stock_row& stock) {
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%s", key.c_str());
    return FileRead(STOCK_FILE, 1, 'D', 1, k, 0, &stock, 0) != 0;
}

bool is_bundle(const stock_row& stock) { return stock.stock_type[0] == 'B' || stock.stock_type[0] == 'b'; }

std::string component_key(const bmassd_row& row) {
    char key[STOCK_KEY_LENGTH + 1];
    stock_key(key, field_text(row.comp_warehouse, 2), field_text(row.comp_product));
    return key;
}

// Fills node from the structure row for quantity of the level above.
bool node_fill(bundle_node& node, const bmassd_row& row, const stock_row* stock, const opserv_row* service,
               double quantity, const bundle_costing& costing) {
    const std::string key = component_key(row);
    // A comment line has no product, so only the first two characters of the key, the warehouse,
    // are kept.
    field_set(node.code, row.comp_type[0] == 'C' ? key.substr(0, 2) : key);
    field_set(node.description, field_text(row.description));
    field_set(node.unit, rtrim(field_text(row.unit)));
    node.type = row.comp_type[0];
    // Kept so that the browse can find the other rows of this position later and leave out the one
    // in use.
    std::memcpy(node.structure_key, &row, 33);
    // The quantity of the level directly above, not of the whole order line;
    // bundle_alternative_apply works out the replacement from it.
    node.multiplier = quantity;
    const double per = row.qty_per_bundle;
    // Comments end here with their figures and texts still at their initial values.
    if (node.type == 'C') return true;
    if (stock) {
        node.decimals = stock_qty_decimals(*stock);
        node.required = pellround(quantity * per, node.decimals);
        node.free_qty = stock_free_qty(*stock, nullptr, node.decimals);
        field_set(node.stock_unit, rtrim(field_text(stock->unit_code)));
        node.cost = pellround(cost_by_cost_type(stock, costing.elements, ' '), costing.decimals);
        std::snprintf(node.cost_text, sizeof node.cost_text, "%*.*f", BUNDLE_FIGURE_WIDTH, costing.decimals, node.cost);
        std::snprintf(node.free_text, sizeof node.free_text, "%*.*f", BUNDLE_FIGURE_WIDTH, node.decimals, node.free_qty);
    } else {
        // Without a stock record the decimals come from the system setting and the unit from the
        // service row, so service must not be null here; cost and free stock stay unset.
        node.decimals = qty_decimals_default();
        node.required = pellround(quantity * per, node.decimals);
        field_set(node.stock_unit, rtrim(field_text(service->unit)));
    }
    std::snprintf(node.required_text, sizeof node.required_text, "%*.*f", BUNDLE_FIGURE_WIDTH, node.decimals,
                  node.required);
    // Taken from the rounded requirement, not from the structure row: 3 bundles at 0.333 with 2
    // decimals require 1.00, which gives 0.3333 each. A quantity of 0 gives 0 instead of a
    // division by zero.
    node.per_unit = quantity != 0 ? node.required / quantity : 0;
    if (bundle_has_alternatives(node.structure_key)) field_set(node.alternative_mark, "A");
    return true;
}

// Declared ahead because explode and explode_component call each other.
int explode(std::string_view parent, bundle_node*& head, double quantity, const bundle_costing& costing);

// One position of a level: its main component (or the alternative the
// clerk chose) exploded or appended.
int explode_component(const bmassd_row& row, bundle_node*& head, double quantity, const bundle_costing& costing) {
    const std::string key = component_key(row);
    const char type = row.comp_type[0];
    // Comments are exempt because they are never exploded. The test comes before the stock read,
    // so a bundle that contains itself is stopped before it can recurse.
    if (type != 'C' && on_path(key)) {
        fpopmsg("recursive_inclusion", rtrim(key));
        return BUNDLE_RECURSIVE;
    }
    const double per = row.qty_per_bundle;
    stock_row stock{};
    const bool stocked = type == 'P' && read_stock(key, stock);
    // Whether a product is itself a bundle is decided by its stock record, not by the structure
    // row. It gets no node of its own, only its components do: 5 bundles with 2 inner bundles each
    // pass 10 down, and a component used 3 times there requires 30.
    if (stocked && is_bundle(stock)) return explode(key, head, quantity * per, costing);
    opserv_row service{};
    if (type == 'P' && !stocked) {
        fpopmsg("item_not_on_file", rtrim(key));
        return BUNDLE_ITEM_NOT_ON_FILE;
    }
    if (type == 'S') {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-20.20s", std::string(field_text(row.comp_product)).c_str());
        if (!FileRead(OPSERV_FILE, 1, 'D', 1, k, 0, &service, 0)) {
            fpopmsg("service_not_on_file", rtrim(key));
            return BUNDLE_SERVICE_NOT_ON_FILE;
        }
    }
    bundle_node* node = bundle_node_new(head);
    if (!node_fill(*node, row, stocked ? &stock : nullptr, &service, quantity, costing)) return BUNDLE_NO_CONVERSION;
    return 0;
}

// Goes through the positions under parent in key order and appends their components to head,
// recursing through explode_component. The parent stays on path_stack while its level is open. The
// first nonzero result ends the loop, and nodes appended by then stay for bundle_explode_level to
// free.
int explode(std::string_view parent, bundle_node*& head, double quantity, const bundle_costing& costing) {
    const std::string parent_key = std::string(parent).append(22 - std::min<size_t>(22, parent.size()), ' ');
    // Bounds the nesting even where no key repeats. It returns before the push, so nothing has to
    // be popped.
    if (static_cast<int>(path_stack.size()) >= BUNDLE_DEPTH_LIMIT) {
        fpopmsg("recursive_inclusion", rtrim(parent_key));
        return BUNDLE_RECURSIVE;
    }
    path_stack.push_back(parent_key.substr(0, 22));
    bmassd_row row{};
    std::string position_key = parent_key.substr(0, 22);
    int result = 0;
    while (result == 0 && read_from(position_key, 22, row)) {
        const std::string position = row_key(row).substr(0, POSITION_LENGTH);
        bmassd_row main{};
        // "0" is the main component. A position whose main component has no version in force that
        // day is passed over without an error.
        if (version_in_force(position + "0", main)) result = explode_component(main, head, quantity, costing);
        // The high character sorts after the alternative digits, so the next read skips all other
        // rows of this position and lands on the following one.
        position_key = position + HighChar();
    }
    path_stack.pop_back();
    return result;
}

}  // namespace

// Both sets and reads the day: a valid date is remembered for later explosions, while a null,
// empty or invalid one leaves the day as it was.
long bundle_explosion_date(const char* date) {
    if (date && *date) {
        const long day = valdat(date);
        if (day > 0) explosion_day = day;
    }
    return explosion_day > 0 ? explosion_day : today();
}

// Appends to whatever head already holds, but a negative result frees the whole list, earlier
// nodes included, and leaves head null. A parent without structure rows gives 0 and adds nothing,
// so callers that need components must check the list.
int bundle_explode_level(std::string_view parent_key, bundle_node*& head, double quantity,
                         const bundle_costing& costing) {
    last_costing = costing;
    const int result = explode(parent_key, head, quantity, costing);
    if (result < 0) {
        bundle_list_free(head);
        path_stack.clear();
    }
    return result;
}

// Appends at the end, which keeps components in the order they were exploded. The list owns the
// node.
bundle_node* bundle_node_new(bundle_node*& head) {
    auto* node = new bundle_node{};
    if (!head) {
        head = node;
        return node;
    }
    bundle_node* last = head;
    while (last->next) last = last->next;
    last->next = node;
    node->previous = last;
    return node;
}

void bundle_list_free(bundle_node*& head) {
    while (head) {
        bundle_node* next = head->next;
        delete head;
        head = next;
    }
}

int bundle_list_count(const bundle_node* head) {
    int n = 0;
    for (; head; head = head->next) ++n;
    return n;
}

// Looks for a row with digit 1 to 9 at the position, whatever its expiry. A node that is itself an
// alternative finds its own row, so its mark stays and the clerk can go back to the main
// component.
bool bundle_has_alternatives(std::string_view structure_key) {
    std::string key(structure_key.substr(0, std::min<size_t>(POSITION_LENGTH, structure_key.size())));
    key.append(POSITION_LENGTH - key.size(), ' ');
    bmassd_row row{};
    if (!read_from(key + "1", POSITION_LENGTH, row)) return false;
    return row.alternative >= '1' && row.alternative <= '9';
}

// On false the list is unchanged. On true a bundle alternative has deleted node and put its
// components in that place, while any other alternative has overwritten node, whose address stays
// good.
bool bundle_alternative_apply(bundle_node*& head, bundle_node* node, const bmassd_row& alternative) {
    const std::string key = component_key(alternative);
    const double quantity = node->multiplier;
    stock_row stock{};
    const bool stocked = alternative.comp_type[0] == 'P' && read_stock(key, stock);
    if (stocked && is_bundle(stock)) {
        // Exploded into a list of its own, because a failure frees the list it was given and the
        // order's components must survive that.
        bundle_node* list = nullptr;
        if (bundle_explode_level(key, list, quantity * alternative.qty_per_bundle, last_costing) < 0) return false;
        if (!list) {
            fpopmsg("no_bundle_details");
            return false;
        }
        // Joins the new list in at both ends. Without a previous node the new list becomes the
        // head, so head must be the caller's own pointer.
        bundle_node* last = list;
        while (last->next) last = last->next;
        last->next = node->next;
        if (node->next) node->next->previous = last;
        if (node->previous) {
            node->previous->next = list;
            list->previous = node->previous;
        } else {
            head = list;
        }
        delete node;
        return true;
    }
    opserv_row service{};
    if (alternative.comp_type[0] == 'S') {
        char k[RECORD_KEY_MAX + 1] = {};
        std::snprintf(k, sizeof k, "%-20.20s", std::string(field_text(alternative.comp_product)).c_str());
        if (!FileRead(OPSERV_FILE, 1, 'D', 1, k, 0, &service, 0)) return false;
    } else if (alternative.comp_type[0] == 'P' && !stocked) {
        return false;
    }
    // Filled apart from the list, so a failure leaves the old component whole and no figure of it
    // lingers in the new one. node_fill does not set the links, so they are carried over before
    // the copy.
    bundle_node refilled{};
    if (!node_fill(refilled, alternative, stocked ? &stock : nullptr, &service, quantity, last_costing)) return false;
    refilled.next = node->next;
    refilled.previous = node->previous;
    *node = refilled;
    return true;
}
