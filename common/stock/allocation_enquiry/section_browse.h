// The sections of an order (delivery sections with their own status and
// dates) in a browse, so that the clerk can choose the section of a line,
// move the line to another section (F5) or open the sections screen of one
// (F13). The order sections themselves and the original-order records are
// kept by the order sections services, which register themselves here;
// until they do, and while order sections are not in use (DA0277), no
// browse is shown and the answer is 0.
#pragma once
#include <cstddef>
#include <vector>

struct ll_list;
struct lb_browse;

// One row of the browse: 122 bytes, the section code first (the list's
// key, 12 characters).
#pragma pack(push, 1)
struct section_row {
    char section[12];
    char description[62];
    char status[2];
    char promised[10];
    char due[10];
    char ship[10];
    char hdkey[12];    // characters 1 to 10 of the original-order record in the section
    char despatch[4];  // characters 8 and 9 of that record
};
#pragma pack(pop)
static_assert(sizeof(section_row) == 122);

// The services of the order sections, registered by their owner.
struct section_services {
    // The sections of the order of the line: their number.
    int (*count_for_line)(const char* oo_key, const void* line) = nullptr;
    // -1 when the original-order record of oo_key is there, else 0.
    int (*oo_exists)(int oo_handle, const char* oo_key) = nullptr;
    // The sections of the order (the first 10 characters of oo_key) in key
    // order, each with the header key and despatch of the original-order
    // record that lies in it (blank when none does).
    std::vector<section_row> (*sections)(int sect_handle, int oo_handle, const char* oo_key) = nullptr;
    // Moves the line's original-order record to the section.
    int (*move)(int sect_handle, int oo_handle, const section_row& row, const char* oo_key, const void* line) = nullptr;
    // Shows the sections screen of the section.
    int (*screen)(int sect_handle, int oo_handle, const section_row& row, const char* oo_key, const void* line) = nullptr;
};
void section_set_services(const section_services& services);

// The browse of the sections of the line's order in application
// "op"/"section_browse" on the form "formbrowse" (browse field
// "section"). actions -1 counts the sections first (none: 0 at once) and
// offers F5 (move the line to the section under the cursor) and F13 (its
// sections screen), after either of which the browse is built again. -1
// when the clerk chose a section with F9 (row then holds it), 0 after F1,
// when order sections are not in use or the order has no section. A
// missing original-order record of the line ends the program through the
// fatal end with "no_oo_order". The application context is as it was on return.
int section_browse(section_row* row, lb_browse* browse, ll_list* list, int unused, int oo_handle, int sect_handle,
                   const char* oo_key, const void* line, int actions);
// Builds the list and sets up the browse; the number of rows.
int section_browse_build(section_row* row, lb_browse* browse, ll_list* list, int oo_handle, int sect_handle,
                         const char* oo_key, int actions);
// The key actions of F5 and F13: the browse ends with the row under the
// cursor in the row buffer.
int section_browse_move_key(lb_browse* browse, void* data);
int section_browse_screen_key(lb_browse* browse, void* data);
