// The later loaders of the stock roll (forecasts, schedules and MRP
// recommendations), registered with the roll as its later loaders; the
// header screens of forecasts and schedules; the way into pegging.
#pragma once

#include "planning/stock_roll/roll_enquiry.h"
#include "planning/stock_roll/stock_roll.h"

// Gross requirements, forecasts and the master schedule of the product.
// The options only decide whether a table that cannot be opened is told.
void mr_roll_load_forecast(int roll, int* sequence, const char* warehouse, const char* product, int gr_option,
                           int mps_option);
// MRP recommendations of the product as signed entries (moves as pairs).
void mr_roll_load_mrp(int roll, int* sequence, const char* warehouse, const char* product, int mr_option,
                      const stock_row& stock);
// Lets the entries of type (and 'J' for 'S') in the window of days from
// day (backwards for days below 1), of customer when one is given, take up
// quantity; answers what they took.
double mr_roll_consume(int roll, char type, const char* warehouse, const char* product, const char* customer,
                       long day, int days, double quantity);

void mr_mps_header_show(const char* reference);
void mr_grp_header_show(const char* reference);

// With MRTAGGING 'Y' the pegging enquiry of the recommendation key (35),
// gotkey cleared after; otherwise the bell and 1.
int mr_tag_enquiry_if_on(const char* key, int roll_level, mr_roll_context* context);
