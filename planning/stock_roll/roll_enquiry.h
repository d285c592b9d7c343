// The time-phased stock roll-on enquiry of a product: as the planning
// program (products one after another, under the planning lock), nested in
// the pegging enquiry, or for one product from another program.
#pragma once
#include <string>

#include "planning/stock_roll/stock_roll.h"
#include "tables/stock.h"

// Where a roll page stood, so that the source display and the pegging
// enquiry can bring the clerk back to it.
struct mr_roll_context {
    std::string application = "mr_stock_roll";
    std::string module = "st";
    stock_row stock{};
    int work = -1;
    char first_key[36] = {};  // MRP result key of the first row of the page
    int row = 0;
    mr_roll_options options;
};

// The enquiry; module blank or "mr" is a planning entry. depth 1 or more
// when nested in pegging; standalone when that pegging was not opened from
// a roll. 1 unless the clerk left with key 5 (0), or the order raised
// with key 11 answered otherwise.
int mr_stock_roll(const char* module, const char* application, const char* stock_key, int depth, int standalone);

// The stock figures on "main" and, unless fields_only, the options asked;
// true when the roll is to be shown.
bool mr_roll_stock_details(const stock_row& stock, mr_roll_options& options, int fields_only);
// Shows the page the context stood on again.
void mr_roll_stock_text(mr_roll_context* context);
// Opens the document behind a roll line by its kind; 0 asks the caller to
// unwind (the pegging enquiry was left at all levels).
int mr_roll_show_source(char kind, const char* reference, const char* mrp_key, int depth, mr_roll_context* context,
                        int row, const char* line);

// Raising the order of one recommendation belongs to the MRP orders run:
// until it is registered the raise is refused. The run answers 2 created,
// 1 amended, 0 nothing done, and in reply the kind and number raised.
struct mr_orders_run_hook {
    int (*run)(const char* mode, void* recommendation, int handle, char* reply) = nullptr;
    void (*message)(int result, const char* reply) = nullptr;
};
void mr_roll_set_orders_run(const mr_orders_run_hook& hook);
