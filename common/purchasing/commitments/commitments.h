// Commitment settings and the small routines every commitment posting
// shares: when a document commits (the commitment mode and point), whether
// a requisition status change crosses that point, the opening of a
// document's commitment tables, the commitment period and the stamp of a
// requisition header. The commitment tables themselves are nlcohis.m /
// nlcohisg.m (history in current and gross terms), prco.m / prcog.m
// (project commitments) and the project summary tables.
#pragma once

struct po_settings;

// Commitment modes and points.
constexpr int PONLCOM_NONE = 0;
constexpr int PONLCOM_NLCODE = 4;  // requisition status 4: coding complete
constexpr int PONLCOM_FINAL = 5;   // requisition status 5: order raised
constexpr int PONLCOM_PORDER = 6;  // order lines commit when written

// The commitment mode: 4 for POCOMMST "NLCODE", 5 "FINAL", 6 "PORDER",
// 0 for anything else, for a blank or missing POCOMMST and whenever
// NL_INSTAL is not "YES". Read at every call. errcode unchanged.
int ponlcom_mode();

// The commitment point of requisitions: 4 for "NLCODE", 5 for "FINAL",
// otherwise 0 ("PORDER" commits no requisition). NL_INSTAL is not asked.
// errcode unchanged.
int ponlcom_commit_point();

// 1 when a requisition status change from old_status to new_status ('0' to
// '5') crosses the commitment point (either way), else 0. The point is read
// once for the company open. errcode unchanged.
int ponlcom_status_crosses(char old_status, char new_status);

// Opens the commitment tables of a document, given its header row behind a
// one-letter prefix ('R' requisition, 'O' purchase order). Each handle
// asked for (non-null) is set when its table is opened; one not opened
// stays as the caller left it, except *vote, which is -1 unless the vote
// ledger is installed and its nlcohis.m opened. With PR_INSTAL "YES" the
// project commitment tables of the terms in use are opened in slot 2 too.
// The caller closes what it asked for (vote only when not -1). errcode: the
// status of the last open.
void ponlcom_open_tables(const char* prefixed_header, int* current, int* vote, int* gross);

// The commitment period into period (5 bytes): "YYPP" from the settings'
// purchasing year and period; with PR_INSTAL "YES" the project period
// PRPERIOD instead when it starts later in the financial calendar.
// errcode: as the calendar left it.
void ponlcom_period(const po_settings* settings, char* period);

// Stamps a requisition header row (poreq.m, 595 bytes) with today's day
// number at offset 550 and the user id (8 characters) at offset 407 before
// its commitments are posted. errcode unchanged.
void ponlcom_stamp_header(char* requisition, const char* user);
