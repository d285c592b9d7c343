// The project reservation routines of the stock issue: whether a
// project may draw its reserved stock, how much of a layer it holds, the
// check of a reserved layer before it is issued, the taking of a
// reservation with its audit row, bringing a project's reservation up to
// date after a taking, and the clerk's choice of another project whose
// reserved stock may be taken ("steal"). The lock prompt, the audit row
// writer and the lowering of the product's reserved total are shared
// with the allocation (common/stock/stock_reservations/reservation_issue.h).
//
// Everything runs inside the caller's transaction; reservation rows and
// layers are read with lock just before they change.
#pragma once
#include "common/stock/stock_reservations/reservation_issue.h"

struct stock_row;
struct stque_row;
struct stresrv_row;

constexpr int FIFO_RESV_PROJECT_SIZE = 21;  // project code (20) and NUL

// Keeps the mode and the reference of the issue for the audit rows that
// fifo_resv_reduce writes; fifo_issue calls it at its start. Texts are
// cut to 16 characters.
void fifo_resv_issue_texts(const char* mode, const char* reference);

// -1 when the project may draw reserved stock: always while DA0555 is
// off; under DA0555 when the project authority check (registered with
// st_resv_set_project_authority) sets the draw bit for the project. 0
// otherwise, also when no authority check is registered. errcode kept.
int fifo_resv_check(const char* project);

// The project's reserved quantity on the layer; 0 when DA0558 is off, the
// project is blank or the lookup fails. errcode kept.
double fifo_reserved_qty(const stque_row& layer, const char* project);

// Decides whether the reservation row may be issued now. The row must be
// the project's with a quantity above 0. Its layer is read with lock
// through queue_handle into layer ("bat_rec_locked" through
// fifo_lock_prompt while another process holds it; "queue_gone" when it
// is missing). Letters other than N, T and X pass over a held layer; on
// the first pass letters other than B, K, N, T and X pass over an
// uninspected layer and set *uninspected_seen, on the second pass only
// uninspected layers are taken; with expiry set, a layer whose expiry day
// is before today asks "use_expired" with its batch (key 9 takes it; in a
// run without pop-ups it is passed over). -1 with the layer read and
// locked, else 0 with no lock held on it.
int fifo_resv_layer_check(const stresrv_row& resv, int queue_handle, stque_row& layer, int* uninspected_seen,
                          const char* project, int first_pass, char letter, int expiry, long today);

// Takes qty (rounded to decimals) off the reservation row, read with lock
// through resv_handle (stresrv.m): writes the audit row under project
// ("FIFO_OUT", the issue's mode and reference, before and after; the
// other project only when stolen is set), then erases the row when
// nothing is left or rewrites it. After an erase the handle is set back
// at key (the row's index-1 key, 48 characters) and one row before it so
// that a walk by NEXT goes on with the following row. A qty of 0 or less
// does nothing. -1 when done; 0 when the erase or rewrite failed (errcode
// holds the status): the caller fails the issue.
int fifo_resv_reduce(stresrv_row& resv, const stque_row& layer, const char* project, const char* other_project,
                     char* key, int resv_handle, double qty, char letter, int decimals, int stolen);

// After reserved stock of the product was taken: brings the project's
// bill-of-materials commitments down to what it still holds reserved of
// the product. -1 when done, also without DA0558 or with a blank
// project; 0 after st_resv_message told why the remaining reservation
// could not be found.
int fifo_project_resv_take(const char* project, const stock_row& stock);

// Lets the clerk choose another project whose reservations of the
// product may be taken: a browse "projects_with_res" of every project
// that holds some of the product and passes fifo_resv_check, with its
// total. -1 with the chosen code in project (FIFO_RESV_PROJECT_SIZE
// bytes); 0 with project blanked when there is none ("no_projects_to_steal"),
// the work table cannot be made ("bad_work_file") or the clerk leaves the
// browse without a choice. The work table is named from uniqueno in
// WORKDD and dropped on every way out.
int fifo_steal_reservation(char* project, const stock_row& stock, int decimals);

// Registers these routines as the allocation's reservation services
// (fifo_set_resv_services); the bundles' start-up calls it.
void fifo_resv_services_register();
