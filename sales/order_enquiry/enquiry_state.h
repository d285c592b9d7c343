// The state of one run of the order enquiry, shared by its units: the
// settings read at start, the open handles, the order and line shown, the
// search and the counters of the walk.
#pragma once
#include <string>
#include <vector>

#include "common/screens/edition/edition_config.h"
#include "tables/sales_ledger.h"
#include "tables/sales_orders.h"

// A read-only handle opened by path, closed with its guard.
class openq_handle {
public:
    openq_handle() = default;
    ~openq_handle() { close(); }
    openq_handle(const openq_handle&) = delete;
    openq_handle& operator=(const openq_handle&) = delete;
    // Opens the table at path (for reading unless writable); false when
    // it cannot.
    bool open(const char* path, bool writable = false, const char* view = nullptr);
    int get() const { return handle_; }
    void close();

private:
    int handle_ = -1;
};

struct opdet_x;

// The keys that end the order pages.
enum class openq_exit { leave, next };

struct openq_state {
    // Mode.
    bool called = false;        // CK_INSTAL YES and a second parameter
    bool direct = false;        // one order named on the command line
    bool archive = false;       // an archive set's tables
    std::string archive_heading;
    std::string set_name;       // the archive set, named in the heading
    std::string header_path;    // the header table read (the company's or the set's)

    // Settings read at start.
    vestra_code_config config{};
    char op_dir[64] = {};
    bool stock_installed = true;
    bool multi_unit = false;
    bool margin_shown = false;      // OPORDMARG
    bool pl_price = false;          // OPPLPRICE with multi-unit
    bool consolidation = false;     // OPCONINV
    bool price_currency_decs = false;  // OPCURECDEC
    bool ship_date = false;         // OPSHIPDATE
    int qty_decimals = 2;           // STQTYDEC
    int value_decimals = 2;         // STVALDEC
    int local_decimals = 2;         // LOCALDEC
    bool line_pages_431 = false;    // four line-detail pages
    bool line_pages_730 = false;    // two line-detail pages (extended texts)
    bool legal_papers = false;
    bool excise = false;            // Indian legal papers: the lines' excise
    bool discount_project = false;  // DA0514: the order's discount charges, lines through their links
    bool discount_schemes = false;  // DA0514 with DA0864: the discount schemes' charge lists
    bool discounts_told = false;    // "discount_charges_not_shown" said once a run

    // Handles.
    openq_handle headers;       // the walk over headers, and headers by number
    openq_handle lines;         // an order's lines
    openq_handle walk_lines;    // the walk over lines by product
    openq_handle customers;
    openq_handle price_audit;   // oppaud.m; closed on an archive set
    openq_handle line_texts;    // opxtxt.m, where it exists
    openq_handle origins;       // oporigx.m, the original-order records (DA0277)
    openq_handle line_extensions;  // the lines again, read with their extension columns
    openq_handle line_links;    // opdeth.m, the lines in their sequence (DA0514)
    openq_handle work;          // the family work table
    char work_path[128] = {};

    // The search.
    char letter = 'o';          // o a c p f
    char key[24] = {};
    char chosen_order[11] = {};  // the order chosen in the alpha browse
    std::string labels[5];      // order_number order_alpha customer_number item_code prod_family

    // The order shown.
    ophead_row header{};
    slcust_row customer{};
    bool customer_found = false;
    int money_decimals = 2;
    char money_format[16] = "%20.2f";
    char value_format[16] = "%20.2f";
    bool alt_shown = false;     // F14: the page in the alternative currency

    // The totals of the order shown.
    double value = 0, gross = 0, vat = 0, supvat = 0, cost = 0, weight = 0;
    double duty = 0, assessable = 0, surcharge = 0, excise_total = 0;
    double order_base = 0, product_base = 0;  // the bases of the discount schemes
    double order_charges = 0;   // the order's discount charges (DA0514 alone)
    double page_discounts = 0;  // the line discounts of the schemes found on the pages
    int line_count = 0;
    int pages = 1;
    int rows = 8;               // line rows per page
};

openq_state& openq_now();

// ---------------------------------------------------------------- units

// The table path of name in the order directory.
std::string openq_order_table(const char* name);

// Reads the header of order into s.header (by number); true when found.
bool openq_read_header(openq_state& s, const char* order);
// Reads the extension columns of line (its excise among them) into x;
// false (x blank) when they cannot be read.
bool openq_line_extension(const openq_state& s, const opdet_row& line, opdet_x& x);
// Reads the customer of the header shown; takes the order's money decimals.
void openq_take_currency(openq_state& s);

// The walks of the search form: order number, alpha, customer and product
// (F9), the family walk, and one order (direct and called modes). Each
// shows the order pages; false when nothing was shown.
bool openq_walk(openq_state& s);
bool openq_family_walk(openq_state& s);
void openq_one_order(openq_state& s, const char* order);

// The pages of the order in s.header; how they were left.
openq_exit openq_order_pages(openq_state& s);

// The quantity and order number a line had on its original order, as
// the rows and the print show them (blank when it has none).
struct openq_original {
    std::string quantity, order;
};
openq_original openq_original_of(const openq_state& s, const opdet_row& line);

// The order print of the order shown.
void openq_print_order(openq_state& s);

// F11 of a called enquiry: the invoice of the order shown printed at once
// by the invoice engine, which numbers, prints and posts it as the
// invoice run would (the one way the enquiry changes company tables).
void openq_instant_invoice(openq_state& s);
// Opens again the tables of the enquiry that were closed under it; false
// after "enquiry_open_failed".
bool openq_tables_reopen(openq_state& s);

// The summaries (F7): customer, alpha, product and family.
bool openq_summary(openq_state& s);
bool openq_family_summary(openq_state& s);

// The program heading (after a screen of another program stood there).
void openq_show_heading(const openq_state& s);

// F5 on the pages: the grid of a family of the order shown.
void openq_family_matrix(openq_state& s);

// The family work table: emptied before each family walk or summary.
void openq_work_clear(openq_state& s);

// "header_system_error": a line whose header cannot be read. A run of its
// own ends with it; a called enquiry is shown it as a pop-up and answered
// false, for the walk to stop at once and the caller to come back.
bool openq_header_error(openq_state& s, int status);

// A pop-up of lines answered with F1 or F9; true for F9.
bool openq_ask_f9(const std::vector<std::string>& lines);

// Text helpers.
std::string openq_text(const char* field, size_t width);
template <size_t N>
std::string openq_text(const char (&field)[N]) {
    return openq_text(field, N);
}
// A number in the format ("%20.2f"), blanks in front removed.
std::string openq_num(const char* format, double value);
std::string openq_num(int decimals, double value);
// True for an order number that begins "CN" (a credit note).
bool openq_credit_note(const ophead_row& header);
// The number of rows of an array field of the current form (at most cap).
int openq_array_rows(const char* field, int cap);
