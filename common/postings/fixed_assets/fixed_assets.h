// The fixed-asset register as the order, invoicing and posting programs
// feed it: the integration settings read from the system keys, the register
// tables opened by path from the directory of FAFILESDD, the check of an
// order's asset templates before it is invoiced, and the carrying out of
// pending templates (fatemp.m) against the asset master (famast.m):
// additions, add-ons, disposals and adjustments, with asset numbering
// (FALASTNO), the asset history, the change audit and the run report
// "fai_creation".
//
// Every change of one template (the asset row, the template marked done,
// its history and audit rows and FALASTNO) is written in one transaction,
// which joins the caller's when one is open; the text files faauda.m and
// faaudd.m gain their line only once that transaction has committed.
//
// Print targets: a log print or report print is a spool handle of
// spoolopn, SYSTEM_LOG for the run log, or -1 for none.
#pragma once
#include <string>

struct fatemp_row;
struct fatemp_x;
struct famast_row;
struct fadeftp_row;

// The integration settings, filled once per run by fa_int_init. Switches
// are -1 yes / 0 no, except ledger_entry (1 / 0).
struct fa_context {
    int rdg = 0;              // FARDG
    int nl_installed = 0;     // NL_INSTAL
    int take_on = 0;          // FATAKEON
    int numeric_numbers = 0;  // FANUMBERS
    int history = 0;          // FAHISTORY
    int value_decimals = 0;   // FAVALDEC
    int periods = 0;          // FAPERIODS, periods in a year
    int ledger_entry = 0;     // FAIGLENT
    double period = 0;        // current period (FAPERIOD "PP/YY")
    double year = 0;          // its two-digit year
    char value_format[10] = {};   // "%20.<dec>f"
    char screen_format[10] = {};  // "N20.<dec>"
    char fa_dir[32] = {};         // FAFILESDD
    char work_dir[32] = {};       // WORKDD
    char pl_dir[32] = {};         // PLFILESDD
    char pl_invoices[32] = {};    // FAIPLINV
    char analysis_titles[9][32] = {};  // FAANAL1..9, "%-13.12s"
    char dep_method[4] = {};      // FADEPCAT, three characters
    char nl_category[32] = {};    // FANLCAT, four characters
    char last_run[32] = {};       // FALASTRUN
    char status[32] = {};         // FASTATUS ("NOMA" stops the postings)
    char period_text[12] = {};    // PP/YY
    char history_period[12] = {}; // YY/PP
    char sl_dir[32] = {};         // SLFILESDD
    char op_dir[32] = {};         // OPFILESDD
    char sl_invoices[32] = {};    // FAISLINV (only with project DA0476)
};

// The register tables a run keeps open (read only): famast.m, fadep.m and,
// with the nominal ledger, fanlcat.m.
struct fa_table_handles {
    int master = -1;
    int methods = -1;
    int categories = -1;
};

// Catalogue numbers of the register tables.
constexpr int FA_MASTER_FILE = 149;
constexpr int FA_CONTRACT_FILE = 600;
constexpr int FA_TEMPLATE_FILE = 623;
constexpr int FA_TEMPLATE_EXT_FILE = 624;
constexpr int FA_METHOD_FILE = 675;
constexpr int FA_CATEGORY_FILE = 676;
constexpr int FA_DEFAULT_TEMPLATE_FILE = 595;
// opdettp.m: the links of sales order lines to their templates.
constexpr int FA_ORDER_LINK_FILE = 632;

// Template link kinds (fatemp.m link_kind).
constexpr int FA_LINK_NEW = 0;
constexpr int FA_LINK_ADD_ON = 1;
constexpr int FA_LINK_ADJUST = 2;
constexpr int FA_LINK_DISPOSE = 3;

// ---------------------------------------------------------------- set-up and tables

// Fills the context from the system keys; 1. FAPERIODS of zero or less
// cannot give a start period: the program ends with "syskey_invalid"
// (a fatal end, non-zero status).
int fa_int_init(fa_context& ctx);

// The path of a register file in the directory text ("" when the name is
// not a plain file name or does not fit).
std::string fa_path(const char* directory, const char* name);

// Opens fatemp.m (famast.m) of the directory in mode 0 read or 1 update
// into *handle. With report set a failed open shows the list line
// "<open_error_template> [<dir>fatemp.m] Error: (<status>)" and answers 0;
// otherwise 1 (without report always 1: the handle tells).
int fa_template_open(int* handle, int mode, const char* directory, int report);
int fa_master_open(int* handle, int mode, const char* directory, int report);
// Opens famast.m and fadep.m read only, and fanlcat.m with the nominal
// ledger.
void fa_tables_open(fa_table_handles& handles, const fa_context& ctx);
void fa_tables_close(fa_table_handles& handles);

// Reads the template of code with lock, waiting while another user holds
// it ("template_locked"; a run without a user gives up after about a
// minute with that message in the run log). Not found: "read_err_temp"
// with report set, and the record zeroed. x, when given, receives the
// template's fatempa.m extension. True when read; the row stays locked.
bool fa_template_read(int handle, const char* code, fatemp_row* record, int report, fatemp_x* x = nullptr);
// The next template after code with lock, wrapping to the first; code
// becomes its code. True when a row was read.
bool fa_template_next(int handle, char* code, fatemp_row* record, fatemp_x* x);
// Writes a new template row (with its extension when given); true when
// written.
bool fa_template_write(int handle, const fatemp_row& record, const fatemp_x* x = nullptr);

// The first depreciation period ("PP/YY") of an asset of the method
// acquired in the current period; out (6 bytes) untouched when the method
// is not on file.
void fa_dep_start_period(const char* method, char* out, const fa_context& ctx);

// The text of "addition" ('N'), "adjustment" ('A') or "disposal" ('D'),
// trailing blanks removed; "" for any other type. One shared buffer.
const char* fa_trans_type_text(char type);

// Erases the asset's famastc.m row (under its lock); a missing row is no
// error. errcode: the status of the erase, or 0.
int famastc_erase(const char* asset_no);

// ---------------------------------------------------------------- template codes and defaults

// The next free template code "T%05d" into out (9 bytes): FATEMPLATE is
// read with lock through a sysdir.m handle of its own in a discrete
// transaction, so that two clerks never get the same code, advanced past
// the codes that templates (of the open handle templates, or of the
// register when it is -1) already carry, 99999 wrapping to 1, and written
// back. A missing key shows "syskey_not_found"; every code taken shows
// "numbers_exhausted"; the clerk leaving the lock wait gives up. 1, or 0
// with nothing written.
int fa_template_code_next(char* out, int templates);

// The default template of an order line: the first of the seven keys
// (code, customer, product), (code, customer, blank), (code, blank,
// product), (code, blank, blank), (blank, customer, product), (blank,
// customer, blank), (blank, blank, product) that exists. -1 found; 0 with
// the record cleared.
int fa_default_template_find(const char* fa_code, const char* customer, const char* product, fadeftp_row* record);

// The next asset number after FALASTNO that neither a template (any
// status) nor an asset of the register carries ("%010d" into out, 11
// bytes), written back as "%010d" and 20 blanks. 1, or 0 (missing key,
// the clerk gave up, or the ten digits exhausted: "numbers_exhausted",
// nothing written).
int fa_next_number_unused(char* out, const fa_context& ctx);

// ---------------------------------------------------------------- order lines

// -1 when every asset template of every line of the order (its header row,
// first ten characters the order number) passes the checks, 0 when one
// fails (each failure shows its pop-up) or a table cannot be opened.
int fa_order_templates_check(const char* order_header, const fa_context& ctx);
// The checks of one template of an order line: true when it passes.
bool fa_order_line_template_check(int templates, int assets, const char* order_no, const char* code);

// Carries out the templates of one invoiced order line (line key of 14
// characters); the number carried out. Each template gets its report line
// on report_print ("fai_creation"); headings is cleared once the headings
// are printed.
int fa_create_from_invoice(int log_print, int templates, int report_print, const char* line_key,
                           const fa_context& ctx, fatemp_row* record, int* headings);
// The number of template links (opdettp.m rows) of an order line.
int fa_line_template_count(const char* line_key);

// Prints the report line of one template: code 0 addition failed, 1 added,
// 2 transferred to account, 3 disposed, 4 adjusted, -1 disposal failed, -2
// adjustment failed. 1.
int fa_report_line(int code, const char* template_code, int templates, const char* reference,
                   const char* account, int report_print = 0);

// ---------------------------------------------------------------- register changes

// Carries out an addition template: a new asset, or with a link kind other
// than 0 an add-on under the asset it names. reference is the order-line
// key (module "op") or the invoice row (its number in the ten characters
// from offset 14). Values are divided by divisor unless it is 0 or 1. 1
// when the asset was written, 0 otherwise (every failure shows its pop-up).
int fa_asset_add(const char* code, const char* reference, double divisor, const fa_context& ctx, int log_print);
// Carries out a disposal or an adjustment template; 1 when done, else 0.
int fa_asset_dispose(const char* code, const char* reference, const fa_context& ctx, const char* module,
                     int log_print);
int fa_asset_adjust(const char* code, const char* reference, const fa_context& ctx, const char* module,
                    int log_print);

// The next add-on sub-number of a main asset ("%04d" into out, 5 bytes),
// advancing its counter; 1, or 0 when the asset cannot be read.
int fa_sub_number_next(const char* main_asset, char* out, const fa_context& ctx);
// Takes the next asset number from FALASTNO that no other pending template
// carries ("%010.0f" into out, 11 bytes) and writes it back; 1, or 0 when
// the key is missing, the user gave up or the numbers are exhausted.
int fa_next_number_take(char* out, const fatemp_row* own, const fa_context& ctx);
// The number FALASTNO would give next, without writing it; 1 or 0.
int fa_next_number_peek(char* out);
// True when a pending template of the directory carries the asset number;
// with exclude_own the template of own's code does not count.
bool fa_template_number_used(const fatemp_row* own, int exclude_own, const char* number, const char* directory);
// The next number that no template at all carries, written back to
// FALASTNO; 1, or 0.
int fa_next_number_template_free(char* out);

// One block of the log print: kind 'n' addition, 'd' disposal, 'a'
// adjustment (with the three texts: field, old, new).
void fa_log_line(int log_print, const char* asset_no, const char* code, const char* reference, char kind,
                 const char* module, const char* const* texts = nullptr);

// Additions for every unit of a purchase-order line (its row and its
// extension: asset flag at 66, template code at 68, quantity at 106 of the
// line); the number of assets written.
int fa_create_from_po_line(int log_print, int templates, int report_print, const char* po_line, const fa_context& ctx,
                           fatemp_row* record, const char* line_x, int* headings);
