// What the two halves of the cost variance history share; not for callers.
#pragma once

struct pohead_row;
struct povhst_row;
struct povhst_ext;
struct po_rate_group;
struct rate_record;

// Rule "rate of the receipt date" of a receipt entry: the purchase rate of
// the order's currency on date (DD/MM/YY or DD/MM/YYYY) for the order's
// company into the row's receipt rate (and receipt rate group with rate
// records). No rate: "rate_missing" and the row keeps the rate it had.
void receipt_date_rate(const pohead_row& header, const char* date, povhst_row& row, povhst_ext& ext);
// Reads the extension of the entry again (slot 3): 1 when read.
int entry_ext_read(const povhst_row& row, povhst_ext* ext);
// The rate group (rate, cross rate and their operators) of a rate record.
po_rate_group po_rate_group_of(const rate_record& r);
