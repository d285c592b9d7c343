#include "sales/line_screen/line_browse.h"

#include "platform/base/globals.h"

std::vector<line_browse_entry> oi_line_browse_menu(int, bool, bool, bool, bool, bool) { return {}; }  // not built yet
void oi_line_browse(order_entry_context&, line_entry_work&, product_work&, int, int, char*) {
    errcode = -1;  // not built yet
    gotkey = 1;
}
line_details_legend oi_line_details_legend(const line_details_legend_inputs&) { return {}; }  // not built yet
void oi_line_fkey_legend(const line_details_legend_inputs&) {}                              // not built yet
void oi_line_fkey_sets(int, int, int, int, int, int, int, int, int) {}                      // not built yet
const char* oi_line_legend_text(int) { return ""; }                                         // not built yet
