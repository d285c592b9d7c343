// The stock roll's work table and its lines: opening and dropping the
// table, loading a product once per run, and turning its entries into the
// lines of a page (and of the print) with the running free balance, the
// planning fences and the shortage mark.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "planning/stock_roll/stock_roll.h"
#include "tables/stock.h"

inline constexpr int MR_ROLL_PAGE_MAX = 12;

// The column texts of one roll line (or fence), field name and text; a
// blank text is not written.
using mr_roll_fields = std::vector<std::pair<std::string, std::string>>;

// The state of the details page: the roll key (22, a blank warehouse in a
// multi-warehouse roll), the key of the line placed last, the fences
// placed since the first page, the page memory of each row and the
// balance carried from page to page.
struct mr_roll_page {
    int size = MR_ROLL_PAGE_MAX;
    char roll_key[23] = {};
    char last_key[34] = {};
    bool fence_placed[4] = {};
    double balance = 0;
    bool ended = false;  // the roll ended on the page shown last
    struct row {
        char key[34];
        char reference[12];
        char kind;       // line kind, or the fence digit '1'..'4'
        char mrp_key[36];
        char date[11];   // the line's own date of kinds 'J' and 'Z'
        mr_roll_fields fields;
    } rows[MR_ROLL_PAGE_MAX] = {};
};

// Opens stock.m when *stock is not open, and the work table (creating it
// and registering its drop at the end of the program) when *work is not;
// *second is the second handle for reading the row of a chosen line.
// false when the work table cannot be made or opened.
bool mr_roll_open_tables(int* stock, int* work, int* second);
// Closes and drops the work table and marks the settings unread.
void mr_roll_drop_work();
// The product's quantity decimals (STQTYDEC when blank) into the settings.
void mr_roll_product_setup(const stock_row& stock);
// On hand, allocated, due in and uninspected of the record replaced by
// their totals over every warehouse of the product.
void mr_roll_warehouse_totals(int stock_handle, stock_row& stock);
// Erases the entries of the roll key (22) so that they load again. The
// work table's writes are stored at once (a discrete transaction), apart
// from any transaction of the caller, here and in mr_roll_load.
void mr_roll_clear_lines(int work, const char* roll_key);
// Loads the product of the roll key unless its entries are there already.
void mr_roll_load(int work, const stock_row& stock, const mr_roll_options& options);
// The roll key of a stock record under the settings.
std::string mr_roll_key_of(const stock_row& stock);
// STDEFLTWH.
std::string mr_roll_default_warehouse();
// The rows of a page: the array size of the form's "order", at most 12.
int mr_roll_page_size(const char* form);
// The balance the roll starts from.
double mr_roll_opening_balance(const stock_row& stock);

// Reads the next entry of the work table that the options show; false at
// the end of the table.
bool mr_roll_next_line(int work, const mr_roll_options& options, mrroll_row& entry);
// The fields of one line and the balance moved by it (for the screen;
// print true gives the print's fields).
mr_roll_fields mr_roll_line(const mrroll_row& entry, const stock_row& stock, double& balance, bool print);
// The fence text of kind '1'..'4', blank otherwise.
std::string mr_roll_fence_text(char kind);
// The action mark of an MRP line.
const char* mr_roll_action_mark(char action);
// Which fence (0..3) falls before a line of day for the options, not yet
// placed; -1 for none. The fence's day into *fence_day.
int mr_roll_fence_due(const stock_row& stock, const mr_roll_options& options, const bool (&placed)[4], long day,
                      long* fence_day);

// Starts the roll again from its first page.
void mr_roll_first_page(int work, mr_roll_page& page, const stock_row& stock);
// Fills the next page from the work table (and, with form non-null, puts
// it on the form's arrays). The rows used.
int mr_roll_fill_page(int work, mr_roll_page& page, const stock_row& stock, const mr_roll_options& options,
                      const char* form);

// Prints the whole roll of the roll key on the spool.
void mr_roll_print(int work, const stock_row& stock, const mr_roll_options& options, const char* roll_key);
