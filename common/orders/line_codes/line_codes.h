// The nominal accounts and job-cost codes of sales order lines: the
// posting settings a program loads once per run, the forms on which a
// line's codes are seen and changed, the job codes of a line, and the copy
// of a line's project codes into a back order.
//
// Flags are -1 for yes and 0 for no.
#pragma once
#include "tables/line_codes.h"
#include "tables/sales_orders.h"

struct nl_valid_context;

// The posting settings of a run (nljc_load_settings).
struct nljc_settings {
    char discount_account[32];
    char further_account[32];  // cleared, set by no one here
    char goods_account[32];
    char sales_account[32];
    char stock_account[32];
    char cost_account[32];
    int nominal_access;
    int cost_of_sales;
    int service_cost_of_sales;
    int nominal_ledger;
    int job_costing;
};

// The tables the settings open for the run, or -1.
struct nljc_handles {
    int opcos = -1;
    int jcmast = -1;
    int jcexps = -1;
};

// The job and expense codes of a line (opdet.m) for its sales, stock and
// cost postings: jobs at 563, 575, 587 and expenses at 611, 623, 635, ten
// characters in fields of twelve.
constexpr int NLJC_JOB_OFFSET = 563;
constexpr int NLJC_EXPENSE_OFFSET = 611;
constexpr int NLJC_CODE_FIELD = 12;
constexpr int NLJC_CODE_WIDTH = 10;
constexpr int NLJC_CODE_ROWS = 3;

// Loads the settings from the system keys (sysdir.m through sysdir, -1 for
// the current company's): the nominal ledger and job costing (opening
// jcmast.m and jcexps.m in the JCFILESDD directory), with cost of sales
// (OPCOS) the sales, stock and cost accounts and opcos.m from order_dir
// (blank: the order tables' directory), then the goods and discount
// accounts. With the nominal ledger every account read is validated: an
// invalid one shows its pop-up ("invalid_cos_acc", "invalid_st_acc",
// "invalid_sal_acc", "invalid_gds_acc", "invalid_disc_acc") and ends the
// program through the fatal end (status 1). 0.
int nljc_load_settings(nljc_settings* settings, int sysdir, nljc_handles* handles, const char* order_dir);

// Copies the project row (opdetpr.m) of the line of new_line_key's line
// number on the source order (header offset 652; the order itself when
// blank) to new_line_key, unless new_line_key has a row already. A locked
// source row shows "nl_ext_rec_locked" with lock_text and is read again.
// 1 when a row was written; 0 when the order number or the text is empty,
// the source has no row, the new key has one, or the write failed (its
// status in errcode).
int nljc_copy_line_codes(const char* order_number, const char* lock_text, const char* new_line_key,
                         const ophead_row* order);

// The checks of the job codes of line for rows first to rows - 1 (one row
// without job cost access, else NLJC_CODE_ROWS): a non-blank expense code
// must be in jcexps.m and, unless SLJCEXP is YES, a revenue code ('R')
// ("exp_code_not_on_file"); a non-blank job must be in jcmast.m
// ("job_code_not_on_file") and not complete ("job_complete"). -1 when all
// pass; else 0 after the pop-up, with the failing field (1 job, 2 expense
// of row 1; 3, 4 of row 2; ...) in field.
int nljc_job_codes_check(const opdet_row* line, int jcmast, int jcexps, int job_cost_access, int* field);

// The job codes form ("job_codes") of a line: with job cost access the
// sales, stock and cost rows are entered, else the first only. F2 browses
// jobs or expense codes, F9 accepts after nljc_job_codes_check, F1 leaves
// the line as it came. -1 when accepted with F9, else 0.
int nljc_job_codes(opdet_row* line, int jcmast, int jcexps, int job_cost_access);

// The line's codes on the nominal or the project form (see the .cpp).
// Mode -2 checks the sales account and opens a form only when it is
// invalid; mode -1 opens a form; any other mode only fills the defaults.
// 1 when the user accepted the codes with F9, else -2.
int nljc_code_screen(int sysdir, int opcos, int validate, int cost_of_sales, int mode, const char* sales_default,
                     const char* goods_default, const char* cost_default, const char* stock_default, int skip_defaults,
                     opdet_row* line, void* line_extension, nl_valid_context* context, int service_cost,
                     int job_costing, int jcmast, int jcexps, const char* order_number, int line_number,
                     const char* source_order, void* posting_data, int project_editable, const char* default_project);

// Browse of the project expense and revenue codes from code on, revenue
// codes only ('R') when project DA0588 is installed, whole codes (both
// levels); -1 when one was chosen with F9 (then in code, 21 bytes), else 0.
int nljc_revenue_browse(char* code);

// The revenue code of a service product (21 bytes, a text of this unit
// valid until the next call): the expense/revenue code the service keeps
// where DA0588 is installed, blank when none. errcode: the status of the
// service's read.
const char* nljc_service_revenue(const char* product);

// Browse of the projects for a line's project field (project, 21 bytes),
// only open and pending ones ("OoPp") when DA0588 and the project ledger
// are installed. True with the chosen project after F9.
bool nljc_project_browse(char* project);
