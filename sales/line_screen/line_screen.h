// The line screen: one pass of line entry over the current row of the line
// array. It reads the row's warehouse and product with the keys of the
// array, then runs the line through the step table of the program's mode
// in the column of the line's kind, until the line is finished, abandoned
// or a navigation key leaves the row.
#pragma once
#include "sales/line_entry/line_step.h"

struct order_entry_context;
struct line_entry_work;
struct product_work;

// One row of a step table: the step of each kind column (service,
// product, comment, configuration, free-of-charge records). A row of five
// nulls ends a table.
constexpr int LINE_STEP_COLUMNS = 5;
using line_step_row = line_step[LINE_STEP_COLUMNS];

// The three step tables of line entry.
struct line_step_tables {
    const line_step_row* order_entry;  // mode flag 2
    const line_step_row* invoice;      // mode flag 4
    const line_step_row* credit;       // mode flag 8
};

// Runs one pass of the line screen on the work area's current row.
// Answers 1 (go on with the next line), -1 (the previous line or page) or
// 0 (leave line entry). The product work area is cleared on entry and
// left as the last step of the row left it. errcode: that of the last
// table call.
int opdet_line_screen(order_entry_context& context, line_entry_work& work, product_work& product);

// The step tables in use: the real ones, or those a test set.
const line_step_tables& opdet_step_tables();
// Puts tables in place of the real ones (a test scripts its steps with
// them); null puts the real ones back.
void opdet_set_step_tables(const line_step_tables* tables);

// The table of the mode flags (order entry, then credit notes, then
// invoices), or null when the mode runs no steps.
const line_step_row* opdet_step_table(int mode);
// The column (0 to 4) of a line kind word: bit 0x40 the free-of-charge
// column, else bit 2 product, bit 1 service, bit 8 configuration, anything
// else comment.
int opdet_step_column(int kind);
// Runs the steps of table's column from step 0 until the index turns
// negative and answers that index (-1 or -2 abandoned, below -2
// finished). The backward-entry flags of line_run() are set before the
// steps that read them. In credit reclaim a product line whose index falls
// below -50 goes to the changed-line comparison, whose answer becomes the
// index.
int opdet_run_line_steps(order_entry_context& context, line_entry_work& work, product_work& product,
                         const line_step_row* table, int column);

// The sales-tax geography a line is entered with (DA0263 sites): a new
// service line takes the ship-from geocode and inside-city flag of the
// order's ship-to pair when OPSERVDEF is "SHIPTO", else of its order
// acceptance pair; any other line but a comment takes those of its
// warehouse's tax address. Answers -1 to go on, 0 when the line may not
// be entered ("vst_bad_usga": the warehouse's address has no geocode row;
// "vst_bad_ship": the order ships to another geocode). A warehouse
// without a tax row is told ("unable_to_get_ici") and the line goes on as
// it is. Without DA0263 nothing changes. errcode is left as found.
int opdet_line_tax_geography(const order_entry_context& context, line_entry_work& work, int kind);

// The view F12 moves to from view: with DA0730 alone views 1 and 2
// alternate; otherwise the next view (the previous one when backwards),
// a view outside 1 to 4 becoming 1.
int opdet_next_view(int view, bool backwards);

// The configuration steps (column 4 of order entry and invoices) and the
// quantity-only entry of lines with free-of-charge records (column 5) are
// registered by their own units; with nothing registered the step shows
// "feature_not_available" and abandons the line (-2).
void opdet_set_configuration_step(int n, line_step step);  // n 1 to 4
void opdet_set_foc_qty_screen(line_step step);

// What the go-to-line key (F10) asks of the original-order records of an
// order: how many original lines it has, and positioning the line context
// on one of them. With nothing registered F10 goes on to the next line.
// F9 on a line on file first asks browse for the order line of its
// original line to work on: 0 when the clerk left the browse (the row is
// read again), -1 with the chosen line in the work area; with no browse
// registered the line is entered as it is. After the steps of a line that
// were not abandoned, carry takes what a line of a derived order no longer
// allocates back to its original order and positions the line context on
// it: -1 when it did (the screen then leaves the row with fnkey 8), 0 when
// the line stays as entered.
struct opdet_original_line_services {
    int (*count)(const char* order_number);
    void (*position)(order_entry_context& context, line_entry_work& work, int line_number);
    int (*browse)(order_entry_context& context, line_entry_work& work) = nullptr;
    int (*carry)(order_entry_context& context, line_entry_work& work) = nullptr;
};
void opdet_set_original_line_services(const opdet_original_line_services* services);

// The asset templates of a line when fixed assets are in use: erase those
// of a new line that was abandoned, bring those of a line with templates
// attached up to date once its steps ended. Registered by the asset
// templates; with nothing registered a line has no templates to settle.
struct opdet_line_template_hooks {
    void (*erase)(order_entry_context& context, line_entry_work& work);
    void (*update)(order_entry_context& context, line_entry_work& work);
};
void opdet_set_line_template_hooks(const opdet_line_template_hooks* hooks);
