// The capital-allowance module of the asset register (its screens under
// the application "ca"): the module's switch, the asset and category
// browses of its enquiries and the totals and header lines of its reports.
#pragma once

// 1 when CCA_INSTAL is "YES", else 0: read at the first call and kept
// while the company stays open.
int cca_installed();

// An asset code (15 bytes) as the browses by number take it: with
// FANUMBERS "YES" the first ten characters become the ten-digit number
// and characters 11 to 14 the four-digit suffix, blank for a suffix below
// 1. Unchanged without FANUMBERS, for a blank code or a number of zero.
void cca_asset_number_form(char* asset);

// The browses of the asset enquiry: by number (key 1) and by short name
// (key 2) of famast.m through handle; true on F9 with the chosen code in
// asset (15 bytes), which otherwise keeps the caller's code. The enquiry
// offers the choice of the two: 1 chosen by number, 2 by short name, 0
// none.
bool cca_browse_by_number(int handle, char* asset);
bool cca_browse_by_alpha(int handle, char* asset);
int cca_asset_enquiry(int handle, char* asset);
// The category browse (66-byte rows: category, description, type); true on
// F9 with the category (4 bytes) in category.
bool cca_category_browse(int handle, char* category);

// A totals line of a report. layout 1 to 5 chooses the amounts printed;
// level 11 marks the grand totals; a blank analysis code prints a blank
// line.
struct cca_totals_record {
    int layout = 1;
    char analysis_code[3] = {};
    char sort_text[22] = {};
    char mark[2] = {};
    char analysis_key[14] = {};
    double period_count = 0;
    double amounts[7] = {};
    char format[30] = {};
    int level = 0;
    int last_level = 0;
};
void cca_totals_clear(cca_totals_record& r);
void cca_totals_new(cca_totals_record& r, char mark, const char* format, int last_level, int layout);
void cca_totals_fill(cca_totals_record& r, const char* code, const char* sort_text, const char* analysis_key,
                     double period_count, const double (&amounts)[7], int level);
// Prints the totals line on the current print form ("blank_line",
// "grand_total" for level 11, otherwise "sort_seq_total").
void cca_print_totals(const cca_totals_record& r);

// A header line of a report: indented by five blanks a level; at level 0
// with new_page -1 and a count it starts a new page with the sub-header.
struct cca_header_record {
    char code[3] = {};
    char name[12] = {};
    char text[14] = {};
    int new_page = 0;
    int count = 0;
    int level = 0;
};
void cca_header_clear(cca_header_record& r);
void cca_header_new(cca_header_record& r, int new_page);
void cca_header_fill(cca_header_record& r, const char* code, const char* text, const char* name, int count,
                     int level);
void cca_print_header(const cca_header_record& r);

// The tick of the depreciation calculation: the first call (opened 0)
// opens the form "tick_form" and sets opened; every call shows message.
// Closing closes the form when it is open.
void cca_tick_show(int& opened, const char* message);
void cca_tick_close(int& opened);

// The run log of a report on the system log: stage 1 its start with the
// options chosen (report_type -1 year to date, 0 period; blank options
// and selection bounds are left out), stage 2 its end.
void cca_run_log(int stage, const char* title, int report_type, const char* sort_sequence, const char* summary,
                 const char* background, const char* print_zeroes, const char* consolidate,
                 const char* selection_start, const char* selection_end);

// The progress form: six lines of text, then the clerk's F1 or F9 (the key
// is the result).
int cca_progress(const char* m1, const char* m2, const char* m3, const char* m4, const char* m5, const char* m6);
// The "creating_report" notice naming the report, and its close.
void cca_report_notice(const char* text);
void cca_report_notice_close();
