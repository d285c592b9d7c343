// The explosion of a bundle (a product of kind 'B' whose structure lists
// its components in bmassd.m) into the list of its components for a
// quantity: bundles within the bundle are exploded in their turn, the
// quantities multiplied down the levels, the structure rows in force on
// the explosion date taken, and a bundle that contains itself refused.
// The list is the caller's: a chain of nodes freed with bundle_list_free.
#pragma once
#include <string_view>

// One component of an explosion, in structure order. Quantities are in
// the component's unit as the structure names it; factor and op convert
// them into its stock unit.
struct bundle_node {
    char code[23] = {};           // stock key (warehouse 2 + product 20); a comment: the warehouse
    char description[42] = {};
    char unit[12] = {};           // the component's unit of the structure row
    char stock_unit[12] = {};     // the unit of its stock record (service: the service's)
    char alternative_mark[2] = {};// "A" when the component has alternatives
    char type = ' ';              // 'P' product, 'S' service, 'C' comment
    char structure_key[34] = {};  // the key of the structure row used
    char free_text[22] = {};      // the figures as the review shows them,
    char required_text[22] = {};  // right-aligned in BUNDLE_FIGURE_WIDTH
    char op[2] = {'*', 0};        // unit conversion into the stock unit
    double factor = 1.0;
    int decimals = 0;             // the component's quantity decimals
    double free_qty = 0;
    double required = 0;          // bundle quantity x quantity per bundle
    double allocated = 0;         // set by the whole-bundle allocation
    double per_unit = 0;          // quantity per bundle unit
    double back_pick = 0;
    double multiplier = 0;        // the quantity of the level above
    double cost = 0;              // of one component unit
    double cost_selling = 0;      // of one selling unit
    char cost_text[22] = {};
    bundle_node* next = nullptr;
    bundle_node* previous = nullptr;
};

// The width of the review's figures (free stock, required, cost): the
// review's columns fit a line of 80 with them.
constexpr int BUNDLE_FIGURE_WIDTH = 10;

// Results of bundle_explode_level below 0.
constexpr int BUNDLE_ITEM_NOT_ON_FILE = -1;
constexpr int BUNDLE_SERVICE_NOT_ON_FILE = -2;
constexpr int BUNDLE_RECURSIVE = -3;
constexpr int BUNDLE_NO_CONVERSION = -4;
constexpr int BUNDLE_NO_COST_SOURCE = -5;

// Bundles within bundles deeper than this are refused as a recursion.
constexpr int BUNDLE_DEPTH_LIMIT = 16;

// With a date text ("DD/MM/YY"), keeps its day number as the explosion
// date; returns the kept day number (today's until one is set).
long bundle_explosion_date(const char* date = nullptr);

// The costs the explosion gives its product components: the stock cost by
// cost type with these elements (OPCOSBRK-like letters; empty: the whole
// cost), rounded to decimals.
struct bundle_costing {
    const char* elements = "";
    int decimals = 2;
};

// Explodes the bundle of parent_key (22 characters) for quantity, appending
// one node per component to head (null: a new list). 0 when done (head
// null when the bundle has no components), or a BUNDLE_* result after its
// pop-up ("item_not_on_file", "service_not_on_file", "recursive_inclusion"
// with the component's key); on a failure the whole list is freed and
// head is null. Nothing is written.
int bundle_explode_level(std::string_view parent_key, bundle_node*& head, double quantity,
                         const bundle_costing& costing = {});

// Appends a zeroed node to the list (the head when the list is empty).
bundle_node* bundle_node_new(bundle_node*& head);

// Frees every node of the list and leaves head null.
void bundle_list_free(bundle_node*& head);

// The number of nodes of the list.
int bundle_list_count(const bundle_node* head);

// True when the position of the structure row key (its first 25
// characters) has an alternative ('1' to '9').
bool bundle_has_alternatives(std::string_view structure_key);

// The review browse "bundle_browse" of the list for the order number:
// columns "bundle_product", "bundle_description", "bundle_unit",
// "alternative", "bundle_free_stock", "req_stock", and "bundle_cost" on a
// credit note (an order number beginning with "CN"), all within a line of
// 80, where F8 "change_cost" changes a product component's cost; F4
// "choose_alts" shows a component's alternatives ("no_alternatives" when
// it has none). True when the clerk accepted the list with F9, false for
// F1.
bool bundle_components_browse(bundle_node*& head, const char* order_number);

struct bmassd_row;
// Puts the alternative structure row in the place of node: a product or
// service alternative refills the node for its multiplier, a bundle
// alternative is exploded and its components take the node's place (the
// node is freed; head stays the list's head). False when the alternative
// cannot be read or exploded: the list is as it was.
bool bundle_alternative_apply(bundle_node*& head, bundle_node* node, const bmassd_row& alternative);
