// The work areas that order line entry hands to every line step and line
// service: the line-entry work area (one per call of line entry: the
// current line, its before-values and the switches of its pass) and the
// product work area (the stock record of the line's product and what the
// steps learn about it). Line entry fills them; the stock services of the
// line (allocation, reversal, changed quantities, direct-entry movements)
// read and change them.
#pragma once
#include <cstdint>

#include "common/ledgers/nominal_validation/nl_context.h"
#include "common/orders/order_values/order_values.h"
#include "extensions/sales.h"
#include "extensions/stock.h"
#include "tables/sales_legal_paper.h"
#include "tables/sales_orders.h"
#include "tables/stock.h"

constexpr int LINE_STOCK_KEY_SIZE = 23;  // warehouse (2), product (20), NUL

// The before-values of a loaded line, taken when it is loaded for
// amendment; a new line has them all zero and blank.
struct line_image {
    double ordered_qty;      // in stock units (202)
    double second_qty;       // allocated (210) in order entry, else invoiced (218)
    double unit_cost;        // 266
    double line_value;       // 250
    double sell_ordered_qty;  // 507
    double sell_second_qty;   // 515 in order entry, else 523
    double unit_factor;      // 467
    char unit_operator[2];   // 441
    char unit[7];            // first 6 characters of 66
    char line_type[2];       // 16
    char line_state[2];      // 78, 'B' back order
    char bundle_link[6];     // 732
    char stock_key[LINE_STOCK_KEY_SIZE];  // warehouse (18) and product (22)
    char return_code[2];     // extension column update_stk (347)
    char credited_order[11];  // 190, outside order entry
    double tax_amount;       // 443
    double second_vat_amount;  // 708
    double list_price;       // 226
    double net_price;        // 234
    double unit_weight;      // 274
    char stock_qty_decs[2];  // 495
    double sell_list_price;  // 531
    double sell_net_price;   // 539
    double sell_unit_cost;   // 555
    double price_list_price;  // 676, alternative currency
    double price_net_price;   // 684, alternative currency
    // Order entry with back-order pick quantities kept by line: the pick
    // quantities of the extension columns (216, 224).
    double pick_qty;
    double transfer_pick_qty;
    // Legal papers: the difference of the line's two legal-paper amounts;
    // with India legal papers the excise amount of the extension columns.
    double legal_difference;
    double excise_amount;
    // Transport planning: the line's ship date (738) and planned flag (x 409),
    // and its transport order details (opordtp.m, 145 bytes) in order entry.
    char ship_date[11];
    char planning_required[2];
    char transport_details[145];
};

// The line-entry work area.
struct line_entry_work {
    int32_t current_row;
    int32_t amend;           // non-zero while the loaded line is amended
    int32_t page;
    int32_t page_total;
    int32_t redraw_off;
    int32_t read_row;        // -1 the current row holds a line on file, 0 a new line
    int32_t first_field;
    int32_t last_line;       // last line number used; a new line takes the next
    int32_t caller_switch;
    int32_t step_switch;
    int32_t required_qty;
    int32_t unit_screen;
    char line_key[41];
    char cost_option;
    line_image image;
    char old_warehouse[3];
    char old_product[21];
    opdet_row line;          // the current line
    opdet_x line_x;
    opdetl_row line_legal;   // the line's legal-paper row
    int32_t display_off;     // -1 while a line is filled without the screen
    int32_t update_switch;   // demand log: -1 when the demand was updated
    int32_t ask_switch;      // demand log: -1 asks the clerk
    char preset_answer;      // demand log: a key chosen earlier in the pass (4, 8) or 0
    double saved_qty;
    char project[21];        // the line's project code
    // The texts the line's quantity, price, old price, cost, value and
    // weight fields show.
    char qty_text[24];
    char price_text[24];
    char old_price_text[24];
    char cost_text[24];
    char value_text[24];
    char weight_text[24];
    nl_valid_context nl_check;  // nominal tables held open for the line's codes
    int32_t nl_open;         // set while nl_check holds the tables open
    int32_t list_price_changed;
    int32_t net_price_changed;
    double kept_list_price;
    double kept_net_price;
    int32_t pick_new_line;   // pick confirmation: -1 a line added during confirmation
    int32_t view;            // toggle view of the line array, 1 the plain rows
    int32_t insert_switch;   // -1 after a line was inserted before the current one
    int32_t deleted_switch;  // -1 after the current line was deleted
    // line_product: the allocated and back-order pick quantity texts of
    // the details form, the unit text of the line's product and the
    // switch of its alternative unit.
    char alloc_text[24];
    char pick_text[24];
    char unit_text[7];
    int32_t alt_unit;        // set: the product has a second unit the clerk may use
    // line_price: the list price and discount texts of the details form
    // (the net price text is price_text), the discount shown beside the
    // prices (positive), the surcharge percent text, and the line's prices
    // as they stood at the price acceptance (first) and at the unit refresh
    // (second): what F1 of the list price entry and of the net price entry
    // put back.
    char list_price_text[24];
    char discount_text[24];
    double discount_shown;
    char surcharge_text[24];
    oi_saved_prices saved_prices[2];
    // Line completion (sales/line_save): the line as it stood on file when
    // the completion began, whose amounts leave the order totals.
    opdet_row stored_line;
    opdet_x stored_line_x;
    int32_t stored_line_held;  // set while stored_line holds the current line's row
    opdetl_row stored_line_legal;  // its legal-paper row (legal papers in use)
    // line_details: the discount text of the transaction-code discount the
    // comparison of a corrected line reads, and the discount it shows.
    char tran_discount_text[24];
    double discount_amount;
    // Line entry driver and paging (sales/line_entry).
    oi_line_texts texts;     // quantity, price and discount texts of the loaded line
    int32_t renumber_switch;  // set: a standard comment inserts only its first text
    int32_t renumber_count;  // back-order renumbering counter
    int32_t saved_contracted;  // contracted flag of the loaded line
    int32_t nl_segments[4];  // segment switches of the line's nominal-code check
    int32_t nl_counter;
    int32_t nl_switch;
    int32_t last_key;        // the key that ended the line array's read
    // Asset integration: the order type of the order's extension columns,
    // taken up as each line is entered.
    char order_type[12];
    // line_screen: the order section of a comment line as the clerk gave it.
    char section[11];
};

// The product work area.
struct product_work {
    stock_row stock;         // the line's product
    stock_x stock_ext;
    int32_t field;
    char stock_key[LINE_STOCK_KEY_SIZE];  // of the stock record held
    int32_t kind;            // line kind word: bit 2 a product line that moves stock
    int32_t partly_despatched;  // -1: the line's stock figures are not touched
    int32_t no_free_text;    // set: the free-stock text is not shown
    double free_qty;         // free stock of the product as last computed
    // line_product: the pack the product is sold in while the unit screen
    // is open (0: any quantity).
    double pack_qty;
    // -1 once the back-order rule made the line a back order because it
    // allocates less than it orders: the price of such a line is not
    // looked up again before its completion.
    int32_t back_order_set;
};
