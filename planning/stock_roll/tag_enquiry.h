// The pegging enquiry of an MRP recommendation: its tags (the demands and
// supplies it is pegged to) page by page, drilling into the
// recommendations they name, opening their documents, or the stock roll.
#pragma once

#include "planning/stock_roll/roll_enquiry.h"

// key: the recommendation's 35-character key; roll_level the caller's
// roll level (0 from the roll program's page), level 0 from outside. 1
// back one level or nothing shown, 0 all levels left.
int mr_tag_enquiry(const char* key, int roll_level, int level, mr_roll_context* context);
