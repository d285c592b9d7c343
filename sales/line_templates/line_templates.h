// The fixed-asset templates of sales order lines (project DA0476): one
// template (fatemp.m, with its fatempa.m extension) per unit of a line,
// linked to the line by opdettp.m rows ("%-14.14s%-8.8s": line key and
// template code). Line entry settles them when a line is accepted (made
// from the default template, entered by the clerk, reduced to the
// quantity), keeps them in step with the line and erases them with it;
// despatch and the back-order split move and trim them.
//
// Every write, rewrite and erase is checked: a function that changes rows
// answers 0 done or the failing status (also in errcode) and runs inside
// the caller's transaction, so that the caller's abort leaves nothing of
// it. Locked templates and links are waited for behind "order_temp_locked"
// (or "template_locked"); a run without a clerk gives up after about a
// minute with the message in the run log.
#pragma once
#include <string>
#include <vector>

struct order_entry_context;
struct line_entry_work;
struct product_work;
struct opdet_row;
struct opdet_x;
struct opdettp_row;
struct fadeftp_row;
struct fatemp_row;
struct fatemp_x;

constexpr int OPDET_TEMPLATE_LINK_FILE = 632;

// The template count of a line's extension (an integer kept in its four
// bytes at 279) and its setting, which also sets the templates-attached
// flag ('Y' above zero, else 'N').
int opdet_template_count(const opdet_x& x);
void opdet_template_count_set(opdet_x& x, int count);

// The templates table of the register, through a catalogue slot of its
// own (a negative status when it cannot be had).
int opdet_templates_handle();
// Reads the template of code with lock and its extension, waiting behind
// message while another user holds it. The status (MISSING: not on file).
int opdet_template_read_locked(const std::string& code, fatemp_row& t, fatemp_x& x, const char* message);
// Rewrites the template read with lock with its extension and releases
// it. 0 or the failing status.
int opdet_template_rewrite(const fatemp_row& t, const fatemp_x& x);
// Erases the link of line key and code and its template with its
// extension rows (a template not on file leaves only the link), waiting
// behind message for either. 0 or the failing status.
int opdet_template_link_erase(const std::string& line_key, const std::string& code, const char* message);
// Writes the link of line key and code. 0 or the failing status.
int opdet_template_link_write(const std::string& line_key, const std::string& code);

// The template codes ("%-8.8s") linked to the line key, in key order.
std::vector<std::string> opdet_line_template_codes(const char* line_key);

// The product's template setting from its stock extension: 'Y' templates
// always, 'V' on request; blank without a stock record. The stock key is
// warehouse (2) and product (20).
char opdet_stock_fa_code(const char* stock_key);
// The first field of the product's stock extension (its model code) into
// out (11 bytes); blank without a stock record.
void opdet_stock_ext_code(const char* stock_key, char* out);

// The menu "template_type_menu": true on F9 with 'N', 'A' or 'D' in type.
bool opdet_template_menu(char* type);
// The pop-up "templates_required" naming text: true on F9.
bool opdet_templates_required(const char* text);

// The next template code "T%05d" (out, 9 bytes) and the next asset number
// (ten zero-filled digits, out 11 bytes); 1, or 0 when none could be had.
int opdet_next_template_no(char* out);
int opdet_next_asset_no(char* out);

// Creates quantity templates of the work area's line from the default
// template: each with a new code and asset number, the line's unit cost
// in base currency as its value, the status of FATPSTATUS, and its link.
// 0, or the failing status (nothing counted after a failed write).
int opdet_templates_auto_create(line_entry_work& work, const fadeftp_row& defaults, int quantity,
                                order_entry_context& context);

// Runs the fixed-asset transaction entry for every template of the line
// and asks for new ones until there are quantity of them. The clerk
// leaving the entry answers 0 (the templates saved before stay counted);
// otherwise 1.
int opdet_asset_template_line(order_entry_context& context, line_entry_work& work, char type, int quantity,
                              const fadeftp_row* defaults);

// The form "copy_templates": how many copies of a template to make, at
// most maximum; 0 on F1.
int opdet_copy_count_prompt(int maximum);
// Copies the template of code for the line key as often as the clerk
// asks (at most maximum): each copy a new code (left in code, 9 bytes)
// and asset number, written with its extension and linked to the line.
// The number of copies made, or the failing status (below zero, also in
// errcode) when a number could not be had or a write failed.
int opdet_templates_copy(char* code, const char* line_key, int maximum);
// With an adjustment of an installed asset: the asset's component in its
// system that stands at status 'T' gets today's install date. 0 (also
// when the template names no such component) or the failing status.
int opdet_asset_component_date(const char* code);

// True when the line has templates and more than quantity of them.
bool opdet_templates_over(int quantity, const line_entry_work& work);
// Shows "too_many_templates" and lets the clerk mark templates to delete
// until no more than quantity remain; 1 when they fit, 0 when the clerk
// left first or an erase failed (errcode).
int opdet_templates_reduce(int quantity, line_entry_work& work);
// Erases one link and its template; the line's count falls by one. 0 or
// the failing status.
int opdet_template_delete(const opdettp_row& link, line_entry_work& work);

// Erases every link of the line and its template; flag 'N', count 0 in
// x. 0 or the failing status.
int opdet_templates_delete_line(const char* line_key, opdet_x& x);
// Erases every link of the order with its template and rewrites each
// line that had templates with flag 'N' and count 0. 0 or the status.
int opdet_templates_reset_order(const char* order_number);
// Erases every link of the line and its template, waiting for each
// behind "order_temp_locked". 0 or the failing status.
int opdet_templates_erase(const char* line_key);
// Rewrites the line's templates with its contract data (with contract
// billing: contract, model and serial number; otherwise the product's
// stock-extension code as model). 0 or the failing status.
int opdet_templates_update(line_entry_work& work);

// The settling of a line's templates when it is accepted (the template
// service of line details): 1 settled, 0 the clerk left without settling
// them or a write failed.
int opdet_templates_settle(order_entry_context& context, line_entry_work& work, product_work& product,
                           char asset_code);

// Registers the template services of line entry, the line screen and the
// line erase.
void opdet_line_templates_register();
