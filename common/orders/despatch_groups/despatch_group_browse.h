// The browse of a despatch group's details: one line per order, section
// or line put on the group, with its totals and status; F5 erases the
// detail under the cursor and F4 opens the detail entry screen.
#pragma once

struct ll_list;
struct lb_browse;
struct opdespd_row;

// One line of the browse (106 bytes): key 2 of the detail (its order,
// section or line and type), its key 1, then the columns.
struct dg_detail_line {
    char key[22];
    char detail_key[32];
    char order[12];
    char line[12];
    char type[2];
    char value[12];
    char weight[12];
    char status[2];
};
static_assert(sizeof(dg_detail_line) == 106);

// Remembers the group for the actions, builds the list of its details and
// runs the browse (form "details" of the current application). The chosen
// detail is read by its key 1 through read_handle into detail. -1 when
// the clerk ended with F9, else 0; 0 at once without the switch DA0282.
int dg_details_browse(dg_detail_line* row, lb_browse* browse, ll_list* list, int read_handle, int build_handle,
                      const char* group, opdespd_row* detail, int actions);
// Builds the list of the group's details (one line each, in key order)
// and sets the browse's columns; with actions -1, F5 erases and F4
// enters details. The number of lines; 0 at once without DA0282 (the list
// is then not made).
int dg_details_build(dg_detail_line* row, lb_browse* browse, ll_list* list, int handle, const char* group,
                     int actions);
// F5: asks "curr_erase" for the detail under the cursor and, when the
// clerk confirms, erases it (a failed erase is shown and changes
// nothing), takes its line out of the list and shows the first page.
int dg_detail_delete_key(lb_browse* browse, void* data);
// F4: the detail entry screen of the remembered group; the details it
// writes join the list and the browse shows its first page again.
int dg_detail_entry(lb_browse* browse, void* data);
// The columns of a detail: order and section code or line number (12
// bytes each), type (2), value with 2 decimals and weight with 3 (12
// each), status letter (2).
void dg_detail_format(const opdespd_row& detail, char* order, char* line, char* type, char* value, char* weight,
                      char* status);
