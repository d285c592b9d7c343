// The browse of the order lines behind one original line (the line on the
// base order and its parts on the derived orders), from which line entry
// takes the order line to work on, and the original-order services of the
// line screen: the go-to-line key over original lines and the browse of
// the current line.
#pragma once

struct opdet_row;
struct opdetl_row;
struct oporigx_row;
struct ll_list;
struct lb_browse;
struct line_image;
struct line_entry_work;
struct order_entry_context;

// One row of the browse: 202 bytes, the despatch number first (the
// list's key, 4 characters).
#pragma pack(push, 1)
struct oo_original_row {
    char despatch[4];          // "%3d": the order's numeric suffix, 0 for the base order
    char date[10];             // of the order header, as its status says
    char status[4];            // "%-2.2s"
    char line_key[16];
    char ordered[12];          // "%10.*f" by the line's quantity decimals
    char allocated[12];
    char despatched[12];
    char section[12];
    char description[62];      // section description line 1
    char section_status[2];
    char promise[10];          // section promise date
    char due[10];
    char shipped[10];
    char despatch_group[12];
    char despatch_status[2];
    char despatch_pick[12];
};
#pragma pack(pop)
static_assert(sizeof(oo_original_row) == 202);

// The despatch group of an order line of an original line: the group
// number, the group's status and the picking list of its despatch order,
// given the line's original-order record, its despatch number (4
// characters) and section code. Registered by the despatch groups; with
// nothing registered the browse shows no group.
using oo_despatch_group_fn = void (*)(const oporigx_row& record, const char* despatch, const char* section,
                                      char* group, char* status, char* pick);
void oo_set_despatch_group_lookup(oo_despatch_group_fn fn);

// The browse of the order lines of the original line of line_key (15
// bytes, in/out) in application "op"/"original_browse" on form
// "formbrowse" (browse field "desp"): the base order's line first, then
// the derived orders' by suffix. With check -1 the line's warehouse and
// product must still be those on file when the original line lies on
// several orders (0 after "oo_no_amend_m"). A line without a record gives
// 0. Without OPORIGBROW YES a line on one order only opens no browse: the
// line is read again into line, row gets its section code and required
// ship date, and the answer is -1. Otherwise -1 when the clerk chose a
// line with F9: its key goes into line_key and the line into line (a
// warehouse and product the clerk had changed are kept); 0 after F1. A
// record without its first line or order header ends the program. The
// application context is as it was on return.
int oo_original_browse(oo_original_row* row, ll_list* list, lb_browse* browse, int line_handle, int oo_handle,
                       int sect_handle, char* line_key, opdet_row& line, int check);

// The amounts of line (and the difference of its legal-paper amounts)
// into the line image that line entry keeps of the line.
void oo_amounts_from_line(line_image& image, const opdet_row& line, const opdetl_row& legal);

// The line screen's services over the original lines of an order (see
// opdet_original_line_services of the line screen):
// the number of original lines of the order's original order;
int oo_line_count(const char* order);
// the line context positioned on original line n of the order, whose
// header (with its extension columns) is read again with lock under its
// original order number;
void oo_line_position(order_entry_context& context, line_entry_work& work, int n);
// the browse of the current line's order lines: 0 when the clerk left it
// (the line as it was); otherwise -1 with the chosen line in the work area,
// the header of its order (with its extension columns) read again with
// lock, the chosen section kept
// (its promise date the line's required ship date) and the line image
// taken from the chosen line.
int oo_line_browse(order_entry_context& context, line_entry_work& work);
// After the steps of a line of a derived order whose allocated quantity no
// longer is what was ordered when the line was loaded: what is not
// allocated goes back to the original order (into the back-order section
// when the line keeps an allocation in a section; a bundle's components
// with it), or, for a line of a section that allocates nothing, the clerk
// may take the whole section out of the derived orders (F5 to
// "os_remove_section"). The derived order's header follows its lines and
// the line context is positioned on the carried line's original line. -1
// when the line was carried, 0 when nothing was to be done or the move
// failed (every row then as it was).
int oo_line_carry(order_entry_context& context, line_entry_work& work);
