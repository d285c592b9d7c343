// The work block of one run of the configuration maintenance, shared by
// the program's steps and its lines screen.
#pragma once
#include <string>
#include <vector>

#include "extensions/sales.h"
#include "tables/configurations.h"

struct config_work {
    // Settings, read once at start.
    bool stock = false;       // ST_INSTAL begins with 'Y'
    bool multi_unit = false;  // OPMULTUNIT MULTIPLE or YES (with stock only)
    int qty_dp = 0;           // STQTYDEC
    bool extended = false;    // DA0431: the attachment code of comment lines
    // Handles.
    int header_h = -1;
    int line_h = -1;
    int service_h = -1;
    int comment_h = -1;
    int warehouse_h = -1;
    int stock_h = -1;
    // The header and its state.
    ophdcon_row header{};
    bool new_config = false;
    bool enquiry = false;
    int lock = 1;
    char code[21] = {};      // the code field (and the parameter in enquiry)
    std::string walked;      // the last header a blank code walked to
    // The lines screen.
    int rows = 0;            // rows per page
    int lines = 0;           // lines of the configuration
    int highest = 0;         // highest line number in use
    int page = 1;
    int pages = 1;
    int row = 1;             // current row, 1 to rows
    char slots[20][25] = {};  // keys of the lines shown on the page
    opdtcon_row line{};
    opdtcon_x line_x{};
    opdtcon_row as_read{};
    opdtcon_x as_read_x{};
    bool new_row = true;
    bool page_empty = false;
    int dp = 0;              // quantity decimals of the current row
};

// The configuration code of the header padded to 20.
std::string config_code_key(const char* code);
// The lines screen of the configuration in w.header, until F1.
void config_lines_screen(config_work& w);
// Counts the lines of the configuration and keeps the highest number.
void config_count_lines(config_work& w);
// Shows the page numbers and the rows of the current page.
void config_show_page(config_work& w);
// Reads a line by its 24-character key (with its extension under DA0431).
bool config_read_line(config_work& w, const char* key, opdtcon_row& row, opdtcon_x& x, int lock);
// The keys of every line of the code, in key order.
std::vector<std::string> config_line_keys(int line_handle, const std::string& code);
int config_row_decimals(const config_work& w, const opdtcon_row& line);
