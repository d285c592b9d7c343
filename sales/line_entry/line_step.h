// What every step of a line shares: the one signature of a line step, the
// moves it answers, the kind word of a line and the values line entry sets
// once per call for all steps to read.
//
// A step takes the order context, the line-entry work area and the product
// work area and answers how far to move in its step table: the line screen
// adds the answer to the step index and runs steps while the index is 0 or
// more. Nothing is written to the tables before the completion step.
#pragma once
#include <cstdint>

struct order_entry_context;
struct line_entry_work;
struct product_work;

using line_step = int (*)(order_entry_context& context, line_entry_work& work, product_work& product);

// Moves a step answers.
constexpr int STEP_NEXT = 1;
constexpr int STEP_SAME = 0;
constexpr int STEP_BACK = -1;
constexpr int STEP_BACK_2 = -2;        // from step 0 or 1: the line is abandoned
constexpr int STEP_BACK_3 = -3;
constexpr int STEP_BACK_TO_DETAILS = -4;  // the completion steps: the store was refused
constexpr int STEP_FINISHED = -99;     // the line is finished

// The kind word of a line, set by the line-type check from the warehouse
// and product entered (product_work::kind).
constexpr int LINE_KIND_REFUSED = -1;
constexpr int LINE_KIND_SERVICE = 1;
constexpr int LINE_KIND_PRODUCT = 2;
constexpr int LINE_KIND_COMMENT = 4;
constexpr int LINE_KIND_CONFIGURATION = 8;
constexpr int LINE_KIND_BUNDLE = 16;             // with PRODUCT: the product is a bundle
constexpr int LINE_KIND_BUNDLE_COMPONENT = 32;   // with PRODUCT: the line belongs to a bundle
constexpr int LINE_KIND_FREE_OF_CHARGE = 0x40;   // with PRODUCT: the line carries free-of-charge records

// Values line entry sets once per call and every step reads; they keep
// their last values after the call.
struct line_run_values {
    int32_t fixed_assets;          // asset templates are in use
    char fixed_price;              // the fixed-price rule's answer for the mode
    char service_cost_text[23];    // the service cost as the clerk last typed it
    char cost_option;              // 'Y': the rows show the line's cost as its value
    // Set to 1 before the service details, the list price and discount
    // entry and the net price entry run when the clerk came back to them
    // (the previous step's answer was not 1), else 0: such a step shows its
    // form even when it has no field to enter.
    int32_t back_into_service_details;
    int32_t back_into_list_price;
    int32_t back_into_net_price;
};

// The run values of this process.
line_run_values& line_run();

// True when the warehouse and product of the current line differ from the
// stock key the line was loaded with (a new line's image is blank),
// trailing blanks aside.
bool opdet_stock_key_changed(const line_entry_work& work);
