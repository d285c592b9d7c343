// The review browse of an explosion list (see bundle_explosion.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/orders/bundle_lines/bundle_explosion.h"
#include "platform/base/globals.h"
#include "platform/base/messages.h"
#include "platform/base/numbers.h"
#include "platform/base/strings.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/input.h"
#include "platform/screen/popups.h"
#include "records/access/record_access.h"
#include "tables/bundle_structures.h"

namespace {

constexpr int KEY_LENGTH = 6;  // the node's place in the list, "%06d"

// What the read routines and function keys share while a review runs. head is the address of the
// caller's list pointer, not a copy of it: an alternative chosen for the first component can put a
// new node in front, and the caller must see that too.
struct browse_state {
    bundle_node** head = nullptr;
    int cost_decimals = 2;
};
browse_state state;
bundle_node row;  // the row buffer the columns show

// Walks from the head each time, so a place holds only until the list changes: when a bundle
// alternative of three components replaces place 2, the old place 3 becomes 5. Past the end the
// result is null.
bundle_node* node_at(int place) {
    bundle_node* node = *state.head;
    for (int i = 0; node && i < place; ++i) node = node->next;
    return node;
}

// Serves the list to the browse like a keyed file: mode 1 reads the place in key, 2 the next, 3
// the previous, 4 the first and 5 the last. An empty key counts as place 0. key and buffer are
// written only on success, so stepping off either end keeps the last good place.
int read_node(int mode, char* key, int key_length, void* buffer, int, void*) {
    int place = key && *key ? std::atoi(key) : 0;
    switch (mode) {
        case 1: break;
        case 2: ++place; break;
        case 3: --place; break;
        case 4: place = 0; break;
        case 5: place = bundle_list_count(*state.head) - 1; break;
        default: return ENDFILE;
    }
    // Place -1 comes from stepping back from the first row or asking for the last of an empty
    // list. node_at would answer it with the head, hence the test here.
    bundle_node* node = place >= 0 ? node_at(place) : nullptr;
    if (!node) return mode == 1 ? MISSING : ENDFILE;
    // The copy carries the links too but serves display only; changes go to the node itself, found
    // again by its place.
    std::memcpy(buffer, node, sizeof(bundle_node));
    // snprintf counts the closing null, so a key_length of 6 leaves five digits: place 12 becomes
    // "00012".
    std::snprintf(key, key_length, "%05d", place);
    return 0;
}

char current_key[KEY_LENGTH + 1] = {};

// Points at the vector local to choose_alternative, so read_alternative may run only during the
// browse started there.
const std::vector<bmassd_row>* alt_rows = nullptr;
bmassd_row alt_row{};

int read_alternative(int mode, char* key, int key_length, void* buffer, int, void*) {
    int place = key && *key ? std::atoi(key) : 0;
    const int count = static_cast<int>(alt_rows->size());
    switch (mode) {
        case 1: break;
        case 2: ++place; break;
        case 3: --place; break;
        case 4: place = 0; break;
        case 5: place = count - 1; break;
        default: return ENDFILE;
    }
    if (place < 0 || place >= count) return mode == 1 ? MISSING : ENDFILE;
    std::memcpy(buffer, &(*alt_rows)[place], sizeof(bmassd_row));
    std::snprintf(key, key_length, "%05d", place);
    return 0;
}

// F4: the alternatives of the component under the cursor; the one chosen
// replaces it (a bundle alternative by its own components).
int choose_alternative() {
    const int place = std::atoi(current_key);
    bundle_node* node = node_at(place);
    if (!node) return 0;
    if (node->alternative_mark[0] != 'A') {
        fpopmsg("no_alternatives");
        return 0;
    }
    // The rows of the position other than the one in use, main component first.
    std::vector<bmassd_row> rows;
    // The 25 characters of parent and position are the start of a longer key; when the exact read
    // misses, the next read lands on the first row at or after them. The loop ends at another
    // position's row or with ten rows collected.
    char k[RECORD_KEY_MAX + 1] = {};
    std::snprintf(k, sizeof k, "%-25.25s", node->structure_key);
    bmassd_row r{};
    for (int ok = FileRead(52, 1, 'D', 1, k, 0, &r, 0) || FileRead(52, 1, 'N', 1, k, 0, &r, 0);
         ok && std::memcmp(&r, node->structure_key, 25) == 0 && rows.size() < 10;
         ok = FileRead(52, 1, 'N', 1, k, 0, &r, 0))
        if (std::memcmp(&r, node->structure_key, 33) != 0) rows.push_back(r);
    if (rows.empty()) {
        fpopmsg("no_alternatives");
        return 0;
    }
    alt_rows = &rows;
    BrFormat(1, fmsg("bundle_product"), BR_TEXT, 22, 0, alt_row.comp_warehouse);
    BrFormat(2, fmsg("bundle_description"), BR_TEXT, 41, 0, alt_row.description);
    char key[KEY_LENGTH + 1] = {};
    if (browse_records(2, read_alternative, nullptr, key, KEY_LENGTH, &alt_row, sizeof alt_row) != 9) return 0;
    // The chosen row is taken from alt_row, the browse's buffer, not from key. A bundle
    // alternative deletes node, so node must not be used after this call.
    bundle_alternative_apply(*state.head, node, alt_row);
    return 0;
}

// F8 on a credit note: the cost of the product component under the cursor.
int change_cost() {
    bundle_node* node = node_at(std::atoi(current_key));
    if (!node || node->type != 'P') return 0;
    app_context_scope scope("op", "bundle_lines", 0);
    char text[21];
    std::snprintf(text, sizeof text, "%.*f", state.cost_decimals, node->cost);
    for (;;) {
        const int key = getfield("credit_notes", 0, {{"component", "", field_ref(node->code)}, {"cost", "", field_ref(text)}});
        if (key != 9) return 0;
        char* end = nullptr;
        const std::string typed(trim(text));
        const double value = std::strtod(typed.c_str(), &end);
        const char* point = std::strchr(typed.c_str(), '.');
        const int decimals = point ? static_cast<int>(std::strlen(point + 1)) : 0;
        // The whole text must be a number with no more decimals than allowed: with 2 decimals
        // "12.50" passes, while "12.505", "12x" and an empty field are refused and asked again.
        if (!typed.empty() && end && *end == '\0' && decimals <= state.cost_decimals) {
            node->cost = value;
            node->cost_selling = value;
            // The cost column shows this text, not the number, so both have to change together.
            std::snprintf(node->cost_text, sizeof node->cost_text, "%*.*f", BUNDLE_FIGURE_WIDTH, state.cost_decimals, value);
            return 0;
        }
        fpopmsg("bundle_cost_invalid", state.cost_decimals);
    }
}

}  // namespace

// True when the clerk leaves with key 9, false with key 1 or when the list is empty. After any
// other key the columns and function keys are set again, since choose_alternative gives columns 1
// and 2 its own formats.
bool bundle_components_browse(bundle_node*& head, const char* order_number) {
    if (!head) return false;
    state.head = &head;
    const bool credit_note = order_number && std::strncmp(order_number, "CN", 2) == 0;
    for (;;) {
        // Every column within a line of 80, the figures whole: on a credit
        // note the description gives way to the cost.
        BrFormat(1, fmsg("bundle_product"), BR_TEXT, 22, 0, row.code);
        BrFormat(2, fmsg("bundle_description"), BR_TEXT, credit_note ? 11 : 20, 0, row.description);
        BrFormat(3, fmsg("bundle_unit"), BR_TEXT, 6, 0, row.unit);
        BrFormat(4, fmsg("alternative"), BR_TEXT, 1, 0, row.alternative_mark);
        BrFormat(5, fmsg("bundle_free_stock"), BR_TEXT, BUNDLE_FIGURE_WIDTH, 0, row.free_text);
        BrFormat(6, fmsg("req_stock"), BR_TEXT, BUNDLE_FIGURE_WIDTH, 0, row.required_text);
        if (credit_note) BrFormat(7, fmsg("bundle_cost"), BR_TEXT, BUNDLE_FIGURE_WIDTH, 0, row.cost_text);
        brmsg(1, fmsg(credit_note ? "bundle_browse_cn" : "bundle_browse"));
        brfunc(4, [] {
            choose_alternative();
            return 0;
        });
        if (credit_note) brfunc(8, [] {
            change_cost();
            return 0;
        });
        // An empty key reads as place 0, so the browse starts again from the first component.
        std::memset(current_key, 0, sizeof current_key);
        const int key = browse_records(credit_note ? 7 : 6, read_node, nullptr, current_key, KEY_LENGTH, &row,
                                       sizeof row);
        if (key == 9) return true;
        if (key == 1) return false;
    }
}
