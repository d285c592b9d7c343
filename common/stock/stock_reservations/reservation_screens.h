// The screens of project stock reservations: four views of the
// reservations (the items a project holds, the projects holding an item,
// the batches of an item for a project, the projects holding a batch),
// the quantity forms that add, change and take over reservations, the
// project code prompt of goods receipt, and the browses of stock items,
// batches and projects. Everything runs under application
// st/st_reserve_stock; the caller's context comes back when a screen ends.
//
// Mode 'E' is enquiry: no view then offers to add, release or change.
#pragma once

struct stque_row;

// The stock-item view (form "stk_summary") of stock_key.
void st_resv_screen(const char* stock_key, char mode);
// The project view (form "prj_summary").
void st_resv_project_screen(const char* project, char mode);
// The project-batch view (form "prj_stk_summary"): the layers of the item
// with this project's reservations. A target above 0 is shown and, when
// the project's total differs from it as the view closes, "incorrect_qty"
// says so. *reserved (may be null) receives the project's total on the
// item. 0, or 105 when project reservations are not in use.
int st_resv_project_stock_screen(const char* stock_key, const char* project, double target, double* reserved,
                                 char mode);
// The batch view (form "batch_summary") of the layer of layer_key.
void st_resv_batch_screen(const char* layer_key, char mode);

// The quantity form "res_quantity" (item level) or "res_btch_qty" (batch
// level) for project, stock_key and the batch (sequence and batch number;
// blank ones are asked for first, in that order: stock item, project,
// batch). quantity_format is the "%-10.Nf" format of the item's
// quantities. The change made to the project's reservation, 0 when none.
double st_resv_qty_form(const char* form, const char* project, const char* stock_key, const char* sequence,
                        const char* batch, const char* quantity_format);

// -1 when the user may change the project's reservations, else 0: always
// without project DA0555, otherwise when the project authority check
// leaves bit 17 (131072) set in its flags for the project.
int st_resv_project_authorised(const char* project);
// The project authority check of the projects module: the authority flags
// of the current user for the project. Registered by the projects module;
// with none registered, a project under DA0555 is not authorised.
using pr_auth_check_fn = long (*)(const char* project);
void st_resv_set_project_authority(pr_auth_check_fn fn);

// Asks for a project code (21 bytes in and out) on form of the current
// application unless, under DA0555, the code given is already a project
// the user may change. F2 browses the projects; F9 with a blank code ends
// the prompt, with a code when it is a project ("bad_projcode") the user
// may change ("proj_not_auth"); F1 ends it with whatever was typed.
void st_resv_project_prompt(char* project, const char* form);

// Browses; each answers the key that ended it and, on F9, the choice in
// its buffer. Stock items (key 23 bytes: only queue-tracked items with
// stock may be chosen), the layers of an item (layer key 29 bytes in and
// out; batch 12 bytes out; the free quantity shown with decimals), and
// projects (21 bytes).
int st_resv_stock_browse(char* stock_key);
int st_resv_batch_browse(char* layer_key, char* batch, int decimals);
int st_resv_project_browse(char* project);
