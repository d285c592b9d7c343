// The state of one run of the purchase order enquiry, shared by its
// program, searches, order screen and print (internal to the unit).
#pragma once
#include <string>

#include "common/screens/edition/edition_config.h"
#include "tables/purchase_orders.h"
#include "extensions/purchasing_stock.h"

// A table handle that closes itself; a close by anyone else leaves it
// holding none.
class poenq_table {
public:
    poenq_table() = default;
    ~poenq_table() { close(); }
    poenq_table(const poenq_table&) = delete;
    poenq_table& operator=(const poenq_table&) = delete;
    // Opens the table at path read-only under view (null: the path's own
    // description). A table that is not there is not made: false.
    bool open(const char* path, const char* view = nullptr, bool writable = false);
    // Takes an open handle over.
    void adopt(int handle);
    void close();
    int get() const { return handle_; }

private:
    int handle_ = -1;
};

struct poenq_state {
    // The parameters.
    bool archive = false;    // mode "ARCHIVE"
    bool external = false;   // mode "EXTERNAL"
    std::string param_order, param_supplier, company;
    bool skip_completed = false;
    bool newest_first = false;
    bool started_with_key = false;

    // The settings.
    int unit_mode = 0;
    int qty_decimals = 2;
    int value_decimals = 2;
    char qty_format[16] = "%20.2f";
    char cost_format[16] = "%20.2f";
    bool stock_installed = false;
    bool projects = false;
    bool mrp = false;
    bool mrp_text = false;
    bool currency_costs = false;  // POCURECDEC
    bool multi_company = false;
    bool single_company = false;
    bool ship_date = false;
    bool order_types = false;     // DA0569
    bool project_option = false;  // DA0930 with projects
    bool nonrecov_vat = false;    // DA0361 with DA0370
    vestra_code_config config{};
    char work_dir[160] = {};
    char stock_dir[160] = {};

    // The archive set.
    char archive_dir[160] = {};
    char archive_set[16] = {};

    // The tables: headers, the lines of an order (key 1), the lines of a
    // search (key 2), the coding tables, the work tables.
    // header_reads reads an order by number without moving a walk.
    poenq_table headers, header_reads, lines, search_lines, nominal, nominal_ext, types;
    poenq_table seen;
    char seen_path[200] = {};
    poenq_table index;
    char index_path[200] = {};

    // The menu.
    std::string labels[7];
    char kinds[8] = {};
    int options = 0;

    // The search.
    char kind = 'o';
    std::string label;  // the option's menu text
    char key[32] = {};
    char saved_key[32] = {};
    char start_key[32] = {};
    int keyno = 1;
    bool type_mode = false;
    bool project_mode = false;
    char type_key[11] = {};
    char next_supplier[12] = {};
    bool first_read = false;
    bool redisplay = false;
    int shown = 0;
    std::string last_shown;

    pohead_row header{};
    pohead_x header_x{};
};

poenq_state& poenq_now();

// The text of a fixed-width field, trailing blanks cut.
std::string poenq_text(const char* field, size_t width);
template <size_t N>
std::string poenq_text(const char (&field)[N]) {
    return poenq_text(field, N);
}
// A number in format; a value that is not finite shows as 0.
std::string poenq_num(const char* format, double value);

// Reads the order's header (with its extension columns) into s.header;
// false when it is not there.
bool poenq_read_header(poenq_state& s, const char* order);

// The order screen of the header in s.header; true when it was left with
// F9 (the next order), also after F14 (shown again: s.redisplay).
bool poenq_order_screen(poenq_state& s);
// Prints the order of s.header (F10).
void poenq_print_order(poenq_state& s, const char* value_format);

// Opens the line table again for a print: the archive set's or the
// company's. False when it does not open.
bool poenq_open_lines(const poenq_state& s, poenq_table& lines);

// The searches, from the key entry of the kind in s.kind.
void poenq_header_search(poenq_state& s);
void poenq_product_search(poenq_state& s);
void poenq_family_search(poenq_state& s);

// A fatal end: the work tables go, the program ends with the message.
[[noreturn]] void poenq_fatal(const std::string& text);
// Drops the work tables (every way out).
void poenq_drop_work_tables();
