// Sales order enquiry (vstr_openq): finds orders by number, alpha code,
// customer, product or product family and shows them page by page, with
// their lines, totals, summaries, a family's size by colour grid and a
// print. It reads only: no company table is ever written; the one table it
// makes is its family work table in the work directory, dropped on every
// way out.
//
// Parameters: none for the menu; "ARCHIVE" for the menu over an archive
// set; an order number to show that order alone; an empty first and an
// order number as second parameter when another program calls it (system
// key CK_INSTAL YES): the caller's screen and application come back.
//
// The small helpers below are what the pages and the summaries share, and
// what the tests measure directly.
#pragma once
#include <cstddef>
#include <string>

#include "common/orders/archive_sets/archive_sets.h"

struct ophead_row;
struct opdet_row;

// The quantity that the pages show for a line of an order at header
// status: ordered for forward orders, quotations, standard orders and
// back-order ('B') lines; allocated for lines still open (blank state);
// else despatched. Selling-unit quantities when selling is set.
double openq_line_quantity(const ophead_row& header, const opdet_row& line, bool selling);

// The margin percent of a value over its cost: (base - cost) x 100 / base,
// 0 when the base is zero or negative.
double openq_margin(double base, double cost);

// The index of a header status among the summaries' fourteen status texts
// ('1'..'8' 0..7, a credit note's '7' 9 and '8' 10, '9' 8, 'S' 11, 'Q' 12,
// 'C' 13); -1 for any other status.
int openq_status_index(const char* order_number, char status);

// Quantity decimals of a line: its own decimals text when not blank; the
// default without stock; else the stock record's decimals (warehouse and
// product, stock directory stock_dir) when its unit is the line's unit.
int openq_qty_decimals(const char* warehouse, const char* product, const char* line_unit, const char* line_decimals,
                       int default_decimals, bool stock_installed, const char* stock_dir);
// Quantity decimals of a product's stock record (the default when stock
// is not installed, the record is missing or its decimals are blank).
int openq_stock_qty_decimals(const char* warehouse, const char* product, int default_decimals, bool stock_installed,
                             const char* stock_dir);

// The page list of the summaries: asks for a page (form "get_page") until
// F1 or F9 with a page from 1 to count; true with the page for F9.
bool openq_page_choose(int* page, int count);

// ---------------------------------------------------------------- later services
//
// The enquiry calls into units that later work builds; each is a hook
// with an honest default until its unit registers it.

// The archive sets of a module: its archive settings (directory and
// current set; false when the module does not archive), the choice of one
// set by the clerk, and the path of one of its tables ("o" headers, "l"
// lines). By default the company's archive sets; a module that does not
// archive makes an archive enquiry say that archive sets are not in use
// and end.
struct openq_archive_services {
    bool (*set_dir)(const char* module, char* dir, size_t dir_size, char* set, size_t set_size) = archive_set_dir;
    // false when the clerk gives up (the enquiry then ends quietly).
    bool (*set_choose)(const char* module, char* dir, size_t dir_size, char* set, size_t set_size,
                       int mode) = archive_set_choose;
    std::string (*table_name)(const char* dir, const char* set, const char* code) = archive_table_name;
    // The set's name for the heading; null: the set as it stands.
    std::string (*set_name)(const char* dir, const char* set) = nullptr;
};
void openq_set_archive_services(const openq_archive_services* services);
const openq_archive_services* openq_archive();

// The other later services. Nulls keep the defaults.
struct openq_later_services {
    // Transport planning of an order (F13); without it F13 says that
    // transport planning is not in use.
    void (*transport_menu)(const ophead_row& header) = nullptr;
    // Orders with sections (DA0277): the section text of a line (its
    // section record's characters 11 to 20), read through the
    // original-order records table (handle, -1 when it is not there).
    // Without it the section is blank.
    std::string (*section_text)(const opdet_row& line, int origins) = nullptr;
    // Original orders (DA0282): true with the quantity and order number
    // that the line had on its original order. Without it (and for a line
    // without one) both stay blank.
    bool (*original_of)(const opdet_row& line, double* quantity, std::string* order) = nullptr;

    // Discount charges. Project DA0514 alone: the sum of the order's
    // discount charges in the charge repository.
    double (*order_discount_charges)(const ophead_row& header) = nullptr;
    // With the discount schemes of DA0514 and DA0864: the order's charge
    // lists emptied before its lines are totalled, each line's discount
    // entries taken into them, the order's charges listed once the bases
    // are known (order base: every line's value; product base: that of
    // the lines that are not services), whether a line bears a discount,
    // the discount of a line (a value taken off the line), and the lists
    // let go when the order's pages are left. Without them the enquiry
    // tells the clerk once that discount charges are not shown, and shows
    // the lines' values as they stand.
    void (*order_begin)(const ophead_row& header) = nullptr;
    void (*line_entries)(const ophead_row& header, const opdet_row& line) = nullptr;
    void (*order_charges)(const ophead_row& header, double order_base, double product_base) = nullptr;
    bool (*line_discountable)(const ophead_row& header, const opdet_row& line) = nullptr;
    double (*line_discount)(const ophead_row& header, const opdet_row& line, double order_base, double product_base) =
        nullptr;
    void (*order_end)() = nullptr;
};
void openq_set_later_services(const openq_later_services* services);
const openq_later_services& openq_later();

// Puts the defaults back (tests).
void openq_services_forget();
