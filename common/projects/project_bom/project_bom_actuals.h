// Booking project actuals on the project's bill of materials: when the
// project posting posts an amount and quantity for a project and a
// resource (an expense code of prer.m of type 'E' or 'B'), the booking
// adds them to an actuals line (a detail of kind '0') of that resource and
// of the ledger's expense code (system key "PBPOST" + ledger), found in
// the tree or made for it.
//
// A booking is one unit of work (project_bom_edit_scope.h): when it fails
// nothing of it stays, and a caller's transaction goes on (the posting
// still posts its line, without link). Failures after the version check
// are written to the run log, each with the posting's project, resource,
// ledger, amount and quantity.
#pragma once

struct pblink_object;

// The resource an actuals line is kept for (20 characters and a NUL), in
// the detail row after its unit code.
constexpr int PBD_RESOURCE = 513;

// Books amount and quantity for project (20), resource (20) and the
// source ledger (4: "PBPOST%-4.4s" names the expense code): on target_link
// when that is an actuals line of the posting the booking may go to
// directly, else on the actuals line found from start_link or from the top
// of the project's latest version, or on one added there. -1 when booked,
// 0 when not (a project without version logs nothing). Either link may be
// null or blank.
int pb_actuals_post(const char* project, const char* resource, const char* ledger_code, const char* target_link,
                    const char* start_link, double amount, double quantity);
// The id (9 characters) of the link the last booking handled, "" before
// any: the posting keeps it with its transaction.
const char* pb_actuals_last_link();

// The steps of a booking, for the posting values of the current call.
// Whether link is a detail of the posting's project and resource, valid
// at the version, not of kind '5' and on a level without a parent level:
// -1 or 0.
int pb_actuals_target_ok(const char* link);
// Finds (or makes) the actuals line from start_link or top_link (9
// characters each, null or blank for none) in the version of version_row
// and books on it. -1 or 0.
int pb_actuals_place(const char* start_link, const char* top_link, const char* version_row);
// Makes an actuals line for the expense code: after the last element of
// the level of walk, under start, or as a new tree that becomes the top
// link of the version (walk and start may be null). -1 when made and
// booked on.
int pb_actuals_new_detail(const char* expense, pblink_object* walk, pblink_object* start, const char* version_row);
// Adds the posting to the detail (its key names it): the first pair of
// totals always, the second pair on an actuals line. -1 or 0.
int pb_actuals_add(const char* detail);
// -1 when the detail is in use: a posted value or a project transaction
// that names its link.
int pb_detail_has_actuals(const char* detail);
// Writes the failure with message (and its argument) to the run log.
void pb_actuals_log(const char* message, const char* argument);

// Forgets what a booking keeps for the run (PREXPSTR, the last link).
void pb_actuals_forget();
