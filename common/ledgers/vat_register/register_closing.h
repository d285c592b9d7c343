// The closing date of a VAT register: no document dated on or before it
// may be entered into the register.
#pragma once

// -1 when the register (its first 3 characters) is closed for the date
// ("DD/MM/YY"): the pop-up "vat_reg_close" has then been shown. 0 when it
// is open: an empty code or date, no closing date, a date after it, or no
// cevregc.m table or row. Any other read fault refuses the document with
// the table's read-error pop-up and answers -1. The table is opened and
// closed within the call. errcode: the status of the read.
int vat_register_closed(const char* register_code, const char* date);
