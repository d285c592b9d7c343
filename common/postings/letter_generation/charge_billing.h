// Billing of the bank charges that a letter run collected in its charge
// work table (one row per payment type, charge lines each followed by
// their VAT line): as service lines of the sales order before it is
// invoiced.
//
// Every reader stops a work row at its first line with an empty nominal
// code or an amount of 0 or less.
#pragma once

// Appends the charges of the work table at work_handle to the order as
// service lines on its line table (order_lines, an open opdet.m handle): a
// charge line becomes a new line of the order, its VAT line is folded
// into it (VAT-inclusive). An order without a line receives none. The
// number of lines written; -1 when a write failed (errcode holds the
// status, the caller's transaction is to be aborted).
int cm_charge_order_lines(int work_handle, const char* order_number, int order_lines, int decimals);
