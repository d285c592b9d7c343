// The fixed-asset transaction entry of a document line: the clerk names
// the asset of one template (a new asset, an add-on, an adjustment or a
// disposal), its description, codes, dates and values on the pages
// "fa_fat1" (the asset), "fa_fat2" (analysis and memo) and "fa_disposal",
// and saves it pending in fatemp.m with its extension. Nothing is written
// before the save; every check that fails names its field and shows its
// message.
#pragma once

struct fa_context;
struct fa_table_handles;
struct famast_row;
struct famast_x;
struct fadep_row;

// What the calling line hands to the entry (and what comes back).
struct fa_line_data {
    char batch[7] = {};        // batch reference, or the line number of an order line
    char invoice[12] = {};     // invoice number, or the order number of an order line
    char account[9] = {};      // supplier or customer
    char kind = '9';           // '9' order line, '8' sales invoice, '1' purchase invoice, '3' purchase order, 'a' adjustment
    double value = 0;          // the line's value; the template's cost (or proceeds) on return
    char category[5] = {};     // the template's category on return
    char reference[11] = {};
    char date[9] = {};
    int capital_entered = 0;   // 1: the capital cost is asked for
    char type = 'N';           // 'N' addition, 'A' adjustment, 'D' disposal (also returned)
    // The defaults of an order line's default template.
    int defaults = 0;
    char short_name[9] = {};
    char description[21] = {};
    char method[4] = {};
    char post_flag = 'Y';
    double wdv = 0;
    double reval = 0;
    double insured = 0;
    char category_default[5] = {};
    char analysis[9][11] = {};
    char memo[5][39] = {};
    int dates_given = 0;       // the dates and start period are neither asked nor tested
};

// Runs the entry for the template of code (9 bytes; blank for a new one,
// whose code is taken at the start). True when the clerk saved it with
// F9: code holds its code, data its category, type and value. False when
// the clerk left, the register is not in use (none of DA0237, DA0476 or
// DA0617) or a table could not be had; nothing is written then.
bool fa_trans_entry(char* code, fa_line_data& data);

// The screen header of the entry: the current period, or with FASTATUS
// "READY" the period the register starts.
void fa_entry_header(const fa_context& ctx);

// The first depreciation period ("PP/YY" into out, 6 bytes) of a template
// of the method acquired now; out untouched when the method is not on
// file.
void fa_start_period(const char* method, char* out, const fa_table_handles& handles, const fa_context& ctx);

// Plain reads through the register handles (no lock): the asset of
// number with its contract columns (x may be null), the method of code.
// True when found.
bool fa_asset_read(const char* number, famast_row& record, famast_x* x, const fa_table_handles& handles);
bool fa_dep_read(const char* method, fadep_row& record, const fa_table_handles& handles);

// -1 when another pending disposal template (not code) names the asset.
int fa_template_disposal_pending(int templates, const char* code, const char* asset_no);

// The run log of a saved template: new or existing.
void fa_entry_log(const char* code, bool existing);

// The look-ups of the entry: assets by number, categories (those of more
// than two characters) and methods. True on F9 with the choice in out
// (asset 15 bytes, category 5, method 4); out untouched otherwise.
bool fa_asset_list(int handle, char* out);
bool fa_category_list(int handle, char* out);
bool fa_method_list(int handle, char* out);
