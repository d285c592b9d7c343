// Small services of order input shared by order entry, direct invoice
// entry, the invoice run, the order browses and line entry.
#pragma once
#include <string>

struct ophead_row;
struct opdet_row;
struct stock_row;

// Ends the program through the fatal path with "lastcrn_too_big" or
// "lastinv_too_big" when OPLASTCRN or OPLASTINV (trailing blanks removed)
// is longer than 6 characters. OPLASTCRN missing or "INVOICE" skips both
// tests. sysdir_handle is kept for callers; the keys are read through the
// system key cache. Returns when the numbers fit.
void oi_check_last_numbers(int sysdir_handle);

// -1 when a line of the order has the status 'D' or 'P', else 0. The
// lines are read from the first 15 characters of order_key on while their
// order number (the first 10 characters of the line key) is the key's.
// errcode: the last read's status.
int oi_order_has_despatched_lines(const char* order_key);

// Copies the 11-character value into every line of the order and rewrites
// it and its legal-paper row. Result: the number of lines stamped, or the negative status of the
// first failed rewrite (the stamping stops there and the open transaction
// is aborted by the caller's guard).
int oi_lines_stamp(const char* order_key, const char* value);

// Sets (set non-zero) or clears the status filter of the order browse on
// the header handle, by the mode flags: 128 "6"; 16 "1" to "6"; 32 "S";
// 64 "Q"; 1 "7" to "P"; any other mode leaves the filter as it is.
// Result 0, or the runtime's status of a failed filter call.
int oi_status_filter(int mode, int header_handle, int set);
int oi_status_filter_set(int mode, int header_handle);
int oi_status_filter_clear(int mode, int header_handle);
// The status range of mode ("" when the mode filters nothing).
std::string oi_status_filter_range(int mode, std::string* to);

// True when the order list of the header has a row for the stock key
// (list code, stock key, customer).
bool oi_on_order_list(const ophead_row* header, const char* stock_key);

// Lets the clerk choose the fiscal product of a line in the legal-paper
// sales description browse (stsdescl_handle open): the chosen code
// becomes the line's product and the legal-paper row's fiscal code
// (offset 151, 21 characters), the warehouse is blanked, and the stock
// record named by the code's description row gives the description. True
// when a code was chosen.
bool oi_fiscal_product_choose(int stsdescl_handle, opdet_row* line, char* legal_paper_row);

// -1 with warehouse (3 bytes) and product (21 bytes) of the fiscal product
// code's description row, 0 when the code has no row.
int oi_fiscal_product_stock(const char* code, char* warehouse, char* product);

// The product of the three dimensions of stock (when given) or of the
// stock record of warehouse and product read through handle; 0 when the
// record is missing.
double oi_product_volume(const stock_row* stock, int handle, const char* warehouse, const char* product);

// Two amounts kept by the process: action 0 clears them, 1 fetches them
// into first and second, 2 stores first and second.
void oi_saved_totals(double* first, double* second, int action);

// The company address block of a calling program.
struct oi_address_block {
    char account[20];
    char code;
    char lines[5][34];
};
// Fills lines 1 to 5 from COMPADDR1..5 and, when OPORDACC is not blank,
// the account from all its characters but the last and code from the last.
void oi_order_address(oi_address_block* block);

// Asked for an empty postcode: -1 to accept, 0 to refuse, by POSTCODWRN
// ("MANDATORY" refuses with "error_postcode_empty"; "WARN" asks, F9
// accepts and F1 refuses; any other value accepts).
int oi_check_postcode();

// The section screen of a comment line: a hook registered by the order
// sections; with nothing registered F9 keeps the code without the screen.
using oi_sections_screen_fn = int (*)(const char* order, const char* section);
void oi_set_sections_screen(oi_sections_screen_fn fn);
// The next section code of the order (from the order sections); a hook,
// with nothing registered OPSECFIRST.
using oi_next_section_fn = bool (*)(const char* order, char* section);
void oi_set_next_section(oi_next_section_fn fn);

// Reads the section code of a comment line on form "section" into section
// (11 bytes): F6 proposes the next code, F9 with a code opens the sections
// screen; F1 or F9 ends. Result: the key that ended (1 or 9).
int oi_comment_section(const char* order, char* section);

// Key-field services of the invoice run's line record: its 35-character
// key field holds the line key (14), a code character and a number of 20.
// Rebuilds the key field from the record's own key (first 14 characters)
// and the old field's characters 15 to 35.
void oi_line_key_refresh(const char* record_key, char* key_field);
// The first 14 characters of the key field.
std::string oi_record_key14(const char* key_field);
// Rewrites the key field as its first 14 characters, code and number
// ("%-20.*f" with decimals).
void oi_line_key_set_qty(double number, char code, int decimals, char* key_field);
// The code character (into *code) and the number of the key field; 0 when
// the number is not a number or not above 0.
double oi_line_text_amount(int decimals, char* code, const char* key_field);
