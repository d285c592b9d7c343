// The browse menu of the product field of the line array and the
// function-key legends of the line array and the line details form.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct order_entry_context;
struct line_entry_work;
struct product_work;

// The browses the menu of the product field can offer.
enum line_browse_action {
    LINE_BROWSE_NONE = 1,
    LINE_BROWSE_STOCK = 2,
    LINE_BROWSE_ALPHA = 3,
    LINE_BROWSE_SERVICE = 4,
    LINE_BROWSE_COMMENT = 5,
    LINE_BROWSE_PRICE_LIST = 6,
    LINE_BROWSE_CONFIGURATION = 7,
    LINE_BROWSE_CUSTOMER_INFO = 8,
    LINE_BROWSE_LONG_DESC = 9,
    LINE_BROWSE_ALPHA_LONG_DESC = 10,
    LINE_BROWSE_STORE = 11,
    LINE_BROWSE_FAMILY = 12,
};

struct line_browse_entry {
    const char* message;  // message key of the menu text
    int action;           // line_browse_action
};

// The menu entries, in order, for the mode flags, whether stock control
// is installed, the order context's folio switch, the runtime's legend
// answer, and whether the legal-paper documents and project DA0432 are in
// use. Leaves errcode alone.
std::vector<line_browse_entry> oi_line_browse_menu(int mode, bool stock_installed, bool folio, bool legend,
                                                   bool legal_paper, bool da0432);

// Runs the browse menu of the product field for row. key_text holds
// warehouse (2) + product (20) and gets the choice, as do the line's
// warehouse, product and description and the row's fields. When nothing
// was chosen gotkey is 1. field is the field the cursor was on (1 the
// warehouse). errcode: that of the last table call.
void oi_line_browse(order_entry_context& context, line_entry_work& work, product_work& product, int row, int field,
                    char* key_text);

// The configuration browse of the menu: from the code in code (size
// bytes), -1 with the chosen code in it, else 0. With nothing registered
// the entry answers "browse_not_available".
using line_config_browse_fn = int (*)(char* code, size_t size);
void opdet_set_config_browse(line_config_browse_fn fn);

// What the legend of the line details form depends on.
struct line_details_legend_inputs {
    int mode = 0;
    int stock_item_flags = 0;   // bit 2: the product is a stocked item
    bool stock_installed = false;  // ST_INSTAL
    bool bom_installed = false;    // BM_INSTAL
    bool trial_kit = false;        // a trial kit enquiry answers F4
    bool stock_roll = false;       // a stock roll enquiry answers F8
    int units_switch = 0;
    bool multi_unit = false;
    bool alt_units = false;
    bool unit_line = false;
    bool browse = true;          // the caller's browse switch
    int pick_new_line = 0;
    bool contract_allowed = false;
    int unit_details_fields = 0;  // how often "unit_details" stands on the form
    char transport_status = ' ';  // header offset 518
    bool ec_trade = false;        // EC trade details of lines are in use
};

// The two legend rows (message keys, at most 6 each) and the keys they
// allow.
struct line_details_legend {
    std::vector<std::string> row_a;
    std::vector<std::string> row_b;
    std::vector<int> keys;
};

// Builds the legend of the line details form. Leaves errcode alone.
line_details_legend oi_line_details_legend(const line_details_legend_inputs& in);
// Builds it, allows its keys and shows it.
void oi_line_fkey_legend(const line_details_legend_inputs& in);

// Builds both legend lines of the line array (texts, kept for the
// process) and shows them: type 0 the second line alone, 1 the first line
// with an empty second one, 2 both (with "f14_currtoggle" when
// using_da0659). bundle_line is -1 for a bundle line.
void oi_line_fkey_sets(int stock_installed, int mode, int type, int folio_switch, int bundle_line,
                       int pick_new_line, int contract_line, int sequence_line, int existing_line);
// The legend lines last built: n 1 or 2.
const char* oi_line_legend_text(int n);
