// Small services of the purchasing programs: the purchase-order user and
// his rights on requisition states, the department mode, the current user
// id as a key, line-type and option tests and a code with its default; the
// supplier of another company, the decimals of a supplier's currency and
// today's rate of a currency; the parties of an order or requisition; the
// enquiry of the supplier invoices matched to an order.
#pragma once

struct rate_record;
struct current_rate_block;

constexpr int POUSER_ROW = 167;
constexpr int POUSER_EXT = 214;
constexpr int SUPPLIER_ROW = 919;

// 1 for ' ', 'N', 'T' and 'V', else 0.
int show_detail_valid(char c);

// Reads the purchase-order user of key (pouser.m, file 26, slot 1) into
// row (167 bytes, cleared first; null only tests) and, with
// pouser_read_ext, its extension struct (214 bytes, cleared first). 1 when
// found; errcode: the read status.
int pouser_read(const char* key, void* row);
int pouser_read_ext(const char* key, void* row, void* extension);

// 1 when the user may give a requisition status: '0', '1', '3', '4' and
// '5' by the user's flag for it ('Y' or 'y'), '2' when his authorisation
// limit is above 0, 'E', 'P' and 'R' always; a missing user and any other
// status: 0.
int pouser_status_allowed(const char* key, char status);

// The analysis code (0 to 2) that carries the user's department, from
// PODEPTCODE (1 to 3); -1 when the key is missing, blank or out of range.
// Asked once for the company open.
int po_dept_mode();

// The current user as exactly 8 characters, blank-padded or cut (a static
// buffer).
const char* user_id8();

// 1 for the description line types "d ", "dd", "dr" and "dx", else 0.
int is_desc_line_type(const char* type);

// "%-3.3s" of code when it is not blank, else of fallback (a static buffer).
const char* code3_or_default(const char* fallback, const char* code);

// Reads supplier (8 characters) into row (919 bytes; null only tests):
// from company's own plsupp.m when POPLMULTI is YES, else from plsupp.m in
// the directory of PLFILESDD. 1 when found, else 0. A table that cannot be
// opened: the pop-up "no_supp_for_comp" (company) and 0. The table is
// closed again; gotkey is kept. errcode: the last table status.
int supplier_for_company(const char* company, const char* supplier, void* row);

// 1 when today's rate of currency (blank: the base currency) against the
// purchase-ledger currency settings of company (POPLMULTI YES, else the
// current company's) exists, else 0. With DA0659 the rate comes from the
// conversion through the currency type and rate (when given) receives its
// rate record; without, from the rate tables and block (when given)
// receives the current-rate block, a missing rate of a named currency
// showing the pop-up "rate_missing". A failure clears what was given.
// gotkey is kept.
int currency_rate_for_company(const char* company, const char* currency, rate_record* rate,
                              current_rate_block* block);

// The decimals of the supplier's currency in company: the currency's own
// when the supplier has one and today's rate exists, else LOCALDEC. The
// answer for the last company and supplier asked is kept and given again
// without any read, until a company is opened.
int supplier_currency_decimals(const char* company, const char* supplier);

// "%-32.32s" of the supplier's name into name (33 bytes), blanks when the
// supplier is missing. Returns name.
char* supplier_name(const char* supplier, char* name);

// The parties of an order: with an order number, its header's requisition
// ("%-10.10s" into requisition, 11 bytes) or, without one, its supplier
// ("%-8.8s", 9 bytes), the supplier's name ("%-32.32s", 33 bytes) and the
// order's reference ("%-20.20s", 21 bytes). With a requisition number
// (given in requisition or found) supplier, name and reference are the
// requisition's. Missing records leave empty texts.
void po_enquiry_parties(const char* order, char* requisition, char* supplier, char* name, char* reference);

// The enquiry screen of the supplier invoice lines matched to an order:
// totals, pages of lines with their invoices, F3 first page, F6 next page,
// F1 ends. A form without rows shows "screen_invalid" and ends the
// program.
void linked_invoice_enquiry(const char* order);
