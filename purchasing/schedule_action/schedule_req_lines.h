// The lines of a requisition raised from a purchase schedule: free entry
// when the schedule has no lines for the date, every schedule line in key
// order, or the lines chosen in a browse (at most 200); each line held
// against the quantity limits of its schedule line and the value limits of
// the schedule (or of the blanket date line), and added to what has been
// actioned; comment lines after a line under DA0388.
#pragma once

#include "common/purchasing/contracts/contract_records.h"
#include "purchasing/schedule_action/schedule_dates.h"
#include "tables/requisitions.h"

struct poreq_row;
struct poreq_x;

// The most lines the chosen-lines browse lets the clerk mark.
constexpr int POSCHED_CHOOSE_MAX = 200;

// The value raised by the running action (grows while POACTVAL is "REQ").
void posched_action_total_set(double value);
double posched_action_total();

// 1 when the line keeps to the limits of its schedule line, the date line
// (blanket schedules; the schedule itself is then not tested) or the
// schedule; 0 after "qty_action_limit", "qty_max_limit",
// "value_action_limit" or "value_max_limit". A limit of 0 is no limit.
int posched_limits_check(const poreqd_row& line, const contract_header* schedule, const blanket_date_line* date,
                         const contract_line* schedule_line);
// Adds the line to the quantity actioned of its schedule line and to the
// value of the date line or, without one, of the schedule (and to the
// action total while POACTVAL is "REQ").
void posched_actioned_add(const poreqd_row& line, contract_header* schedule, blanket_date_line* date,
                          contract_line* schedule_line);

// A comment block: its type and six texts.
struct posched_comment_block {
    char type[3] = {};
    char text[6][41] = {};
};
// 1 when the block may be written: no text, or a description type.
int posched_req_comment_check(const posched_comment_block& block);

// The look-up (F2) of three analysis fields numbered from first: with ABC
// analysis each field browses its own analysis type, else the department
// field (PODEPTCODE) browses the departments. 1 when the cursor (current)
// was on one of them, its number then in *field; else 0.
int posched_analysis_lookup(char (*codes)[11], int first, int current, int* field);
// 1 when the ABC analysis codes are valid for their types and the
// department code is a department; else 0 after the message, with *field
// the number of the first field refused.
int posched_analysis_check(char (*codes)[11], int first, int* field);

// Raises the lines of the requisition (header written and locked) from the
// schedule and date line (blanket schedules). choose: the clerk picks the
// lines. The number of lines written; -1 when a write failed (the caller
// aborts the action).
int posched_req_lines(contract_header& schedule, blanket_date_line* date, poreq_row& header, bool choose,
                      int poreq_handle, poreq_x& ext);
