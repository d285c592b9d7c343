// Helpers shared by the units of stock record maintenance: the hooks as
// registered, and the services the frame, the pages and the deletion call
// through one place each.
#pragma once
#include <cstddef>
#include <string>

#include "stock/stock_maint/stock_maint.h"

struct stkcr_state;

// The registered hooks (null when none).
st_repro_fn stkcr_repro_hook();
const st_ec_services* stkcr_ec();
st_usage_fn stkcr_usage_hook();
st_model_check_fn stkcr_model_check_hook();
st_model_browse_fn stkcr_model_browse_hook();
st_techdesc_fn stkcr_techdesc_hook();

// The item's EC row (70 bytes) into row: -1 when it has one.
int stkcr_ec_read(const char* stock_key, char* row);

// The page list of the run's option (and STSTOCKSEQ for "ALL").
void stkcr_page_list(stkcr_state& st);
// Clears the description fields of page one.
void stkcr_clear_description(stkcr_state& st);
// While a screen of its own stands over a page of the record (the EC
// details, the technical pages, the foreign descriptions), the page is off
// the screen, so that nothing of it shows between that screen's items; at
// the guard's end the page stands again, current.
class stkcr_page_aside {
public:
    explicit stkcr_page_aside(const char* form);
    ~stkcr_page_aside();
    stkcr_page_aside(const stkcr_page_aside&) = delete;
    stkcr_page_aside& operator=(const stkcr_page_aside&) = delete;

private:
    std::string form_;
};
// The next automatic product number into product (size bytes): true when
// one was given.
bool stkcr_next_product_number(char* product, size_t size);
// The product search from the prompt's key: true when a record was chosen
// (its warehouse and product are then in the prompt's fields).
bool stkcr_browse_key(stkcr_state& st);
// Removes what was written on the way for a new record that is abandoned:
// its technical pages, its EC row and its foreign descriptions.
void stkcr_remove_new_record_rows(stkcr_state& st);
// Shows a failed write of a side row (the status in errcode) with the
// record's key; the stock record stays saved.
void stkcr_side_failed_status(const stkcr_state& st, const char* what);

// The services of the other stock units, called from one place each.
// -1/true when the group code passes its letter's check.
bool stkcr_group_check(char letter, const char* code);
// True when the cross-reference allows code under parent (letter 'A': B
// under A, 'B': C under B).
bool stkcr_group_xref_exists(char letter, const char* parent, const char* code);
// The product group checks of the first page: true when they pass;
// otherwise index is the failing group (0 to 5).
bool stkcr_groups_valid(stkcr_state& st, int* index);
// True when the record's project expense code is valid (its description
// is then kept for the page).
bool stkcr_expense_code_ok(stkcr_state& st);
// True when a receipt or call-off tolerance text is well formed.
bool stkcr_tolerance_ok(const char* text);
// Erases the technical description pages and the unit conversions of
// the record.
void stkcr_erase_technical_pages(stkcr_state& st);
void stkcr_erase_conversions(stkcr_state& st);

// The start of a run without its screens: options, page list, settings
// and tables, as the program's set-up makes them.
void stkcr_start(stkcr_state& st, const char* option, const char* mode);
// Takes the record of warehouse and product as the dialogue does: read
// with lock (a new one cleared with its defaults when missing), its side
// rows and strings filled and its fields numbered. False when it cannot
// be read (errcode holds the status).
bool stkcr_take_record(stkcr_state& st, const char* warehouse, const char* product);

// True when the unit of measure is on file (or blank); its description
// (31 bytes) in description when given.
bool stkcr_unit_known(const char* code, char* description = nullptr);
